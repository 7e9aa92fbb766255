/*
 * Drives an Animator's parameters and an Animation's clips in a test world and checks what they
 * read back. A parameter holds a value of a fixed kind, reached by name or by the id hashed from
 * it, and setting an unknown one creates it; Rebind keeps the declared ones and drops the rest.
 * Clip times advance in steps of 0.02 s.
 */
#include "platform/anim/animation.h"

#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "support/test_world.h"

using namespace platform;
using testing_support::TestWorld;

using AnimatorTest = TestWorld;
using AnimationTest = TestWorld;

TEST_F(AnimatorTest, ADampedFloatMovesByItsShareOfTheStep) {
  auto* a = Make("gun")->AddComponent<Animator>();
  a->SetFloat("speed", 10.0f, 2.0f, 0.2f);
  // Each call covers dt / (damping + dt) of the distance left: 0.2 / 2.2 of 10 is 0.909, then the
  // same share of the remaining 9.091 brings it to 1.736.
  EXPECT_NEAR(a->GetFloat("speed"), 10.0f * 0.2f / 2.2f, 1e-6f);
  a->SetFloat("speed", 10.0f, 2.0f, 0.2f);
  EXPECT_NEAR(a->GetFloat("speed"), 0.909091f + (10.0f - 0.909091f) * 0.2f / 2.2f, 1e-5f);
  // With no damping and no time the share would be 0 / 0, so here the value must simply become the
  // target.
  a->SetFloat("speed", 3.0f, 0.0f, 0.0f);
  EXPECT_EQ(a->GetFloat("speed"), 3.0f);
}

TEST_F(AnimatorTest, ATriggerStaysSetUntilConsumedOrResetAndEveryOneIsRecorded) {
  auto* a = Make("page")->AddComponent<Animator>();
  a->SetTrigger("Setin");
  Step(3);
  EXPECT_TRUE(a->IsTriggerSet("Setin"));
  EXPECT_TRUE(a->ConsumeTrigger("Setin"));
  EXPECT_FALSE(a->ConsumeTrigger("Setin"));
  a->SetTrigger("Setout");
  a->ResetTrigger("Setout");
  a->SetTrigger("Setin");
  // The history counts the calls, Setin, Setout, Setin; neither consuming nor resetting a trigger
  // takes it out.
  ASSERT_EQ(a->triggerHistory().size(), 3u);
  EXPECT_EQ(a->triggerHistory()[1].name, "Setout");
  EXPECT_FALSE(a->IsTriggerSet("Setout"));
}

TEST_F(AnimatorTest, ParametersKeepTheirKindAndRebindRestoresTheDeclaredDefaults) {
  auto* a = Make("skydiver")->AddComponent<Animator>();
  a->AddParameter("Fly", AnimatorParameterType::kBool, 1.0f);
  a->SetBool("Fly", false);
  a->SetInteger("AnimCount", 2);
  a->SetLayerWeight(1, 1.5f);
  log::Capture capture;
  a->SetFloat("AnimCount", 1.0f);
  EXPECT_TRUE(
      capture.Contains(log::Level::kError, "parameter 'AnimCount' is a integer, not a float"));
  EXPECT_EQ(a->GetInteger("AnimCount"), 2);
  EXPECT_EQ(a->GetLayerWeight(1), 1.0f);
  EXPECT_EQ(a->parameters().size(), 2u);

  // Fly was declared with 1 and returns to true. AnimCount came into being through SetInteger, so
  // it is dropped and reads as 0.
  a->Rebind();
  EXPECT_TRUE(a->GetBool("Fly"));
  EXPECT_EQ(a->GetInteger("AnimCount"), 0);
  EXPECT_EQ(a->parameters().size(), 1u);
  EXPECT_EQ(a->GetLayerWeight(1), 0.0f);
}

TEST_F(AnimatorTest, IdsReachTheSameParametersAsNamesAndRebindDropsWhatTheyHeld) {
  auto* a = Make("bot")->AddComponent<Animator>();
  const int speed = Animator::StringToHash("Speed");
  const int aim = Animator::StringToHash("Aim");
  EXPECT_EQ(Animator::StringToHash("Speed"), speed);
  EXPECT_NE(speed, aim);
  a->SetFloat(speed, 10.0f, 2.0f, 0.2f);  // made by id, read by name
  EXPECT_FLOAT_EQ(a->GetFloat("Speed"), 10.0f * 0.2f / 2.2f);
  a->SetFloat("Speed", 4.0f);  // set by name, read by id
  EXPECT_EQ(a->GetFloat(speed), 4.0f);
  a->SetBool(aim, true);
  EXPECT_TRUE(a->GetBool("Aim"));
  // Rebind removes undeclared parameters: the ids must not reach the old values.
  a->AddParameter("Aim", AnimatorParameterType::kBool, 0.0f);
  a->SetBool(aim, true);
  a->Rebind();
  EXPECT_EQ(a->GetFloat(speed), 0.0f);
  EXPECT_FALSE(a->GetBool(aim));
  // The id still works after Rebind removed its parameter: setting through it makes Speed anew,
  // and the name finds it.
  a->SetFloat(speed, 2.0f, 0.0f, 0.0f);
  EXPECT_EQ(a->GetFloat("Speed"), 2.0f);
  // Another kind is refused through an id as through a name.
  log::Capture capture;
  a->SetBool(speed, true);
  EXPECT_TRUE(capture.Contains(log::Level::kError, "parameter 'Speed' is a float, not a bool"));
  EXPECT_EQ(a->GetFloat(speed), 2.0f);
  EXPECT_FALSE(a->GetBool(speed));
}

TEST_F(AnimationTest, AClipPlaysForItsLengthDividedByItsSpeed) {
  auto* anim = Make("rifle")->AddComponent<Animation>();
  anim->AddClip("fire", 0.5f);
  anim->GetState("fire")->SetSpeed(1.1f);
  // The clip lasts 0.5 / 1.1 = 0.4545 s, which falls between 22 frames (0.44 s) and 23 (0.46 s).
  anim->Play("fire");
  Step(22);  // 0.44 s
  EXPECT_TRUE(anim->isPlaying());
  EXPECT_NEAR(anim->GetState("fire")->normalizedTime(), 0.44f * 1.1f / 0.5f, 1e-4f);
  Step();  // 0.46 s, past 0.4545
  EXPECT_FALSE(anim->isPlaying());
  EXPECT_EQ(anim->GetState("fire")->time(), 0.0f) << "an ended clip rewinds";
}

TEST_F(AnimationTest, PlayDoesNotRewindAndTheClipsStandStillWhilePaused) {
  auto* anim = Make("rifle")->AddComponent<Animation>();
  anim->AddClip("reload", 2.0f);
  anim->AddClip("ready", 1.0f);
  anim->GetState("reload")->SetTime(0.5f);
  anim->Play("reload");
  Step(10);
  anim->Play("reload");
  // 0.5 set before the first Play, plus 10 frames of 0.02 s. Had the first Play rewound the clip
  // this would be 0.2, and had the second, 0.
  EXPECT_NEAR(anim->GetState("reload")->time(), 0.7f, 1e-4f);
  Time::SetTimeScale(0.0f);
  Step(10);
  EXPECT_NEAR(anim->GetState("reload")->time(), 0.7f, 1e-4f);
  Time::SetTimeScale(1.0f);
  anim->Play("ready");
  EXPECT_FALSE(anim->IsPlaying("reload"));
  EXPECT_EQ(anim->GetState("reload")->time(), 0.0f);

  log::Capture capture;
  EXPECT_FALSE(anim->Play("melee"));
  EXPECT_TRUE(capture.Contains(log::Level::kError, "cannot play 'melee'"));
  anim->AddClip("broken", 0.0f);
  // A clip of no length is not added, so the count stays at 2.
  EXPECT_EQ(anim->GetClipCount(), 2);
}
