/*
 * Plays one gun through its states by scripted keys, mouse buttons and direct calls, and checks
 * its flags, ammunition, animator bools, crosshair and camera. The usual course is to make a gun,
 * step it or let its draw clip end, set the ammunition, then give input and step again. Some
 * effects come from the gun's own update, others from timed events of the clip being played, which
 * is why several tests wait for fixed spans. Flags are often set to the wrong value first, so that
 * a right value afterwards proves the gun wrote it.
 */
#include <gtest/gtest.h>

#include "gun_set_fixture.h"

namespace weapons_test {
namespace {

using weapons::Gun_Controller;

// A clip of 10 out of 30 wants 20 rounds. With 50 in reserve it gets them, giving 30 and 30; with
// 15 it gets only those, giving 25 and 0.
TEST_F(GunSetWorld, AFullReloadFillsTheClipAfterOneSecondAndPaysFromTheReserveOneSecondLater) {
  struct Case {
    int quantity, clip, reserve;
    int clipAfter, reserveAfter;
  };
  for (const Case& c : {Case{30, 10, 50, 30, 30}, Case{30, 10, 15, 25, 0}}) {
    SCOPED_TRACE(testing::Message() << c.quantity << "/" << c.clip << "/" << c.reserve);
    Gun_Controller* gun = MakeGun("Rifle");
    Step();
    gun->AmmoQuantity = c.quantity;
    gun->clip = c.clip;
    gun->AmmoReserve = c.reserve;
    gun->AddAmmo();
    // The checks fall at about 0.9, 1.1 and 2.1 s, either side of the two delayed steps. Between
    // them the clip is full but the reserve not yet charged: 30 and 50 in the first row. Code that
    // reads both in that second counts the new rounds twice.
    RunFor(0.9f);
    EXPECT_EQ(gun->clip, c.clip);
    RunFor(0.2f);
    EXPECT_EQ(gun->clip, c.clipAfter);
    EXPECT_EQ(gun->AmmoReserve, c.reserve);
    RunFor(1.0f);
    EXPECT_EQ(gun->clip, c.clipAfter);
    EXPECT_EQ(gun->AmmoReserve, c.reserveAfter);
    // Each row gets its own gun, so a reload still pending on the old one cannot reach the next
    // row.
    Destroy(gun->gameObject());
    Step();
  }
}

TEST_F(GunSetWorld, WithNoReserveTheReloadKeyDoesNothingAndIdleIsForcedEveryFrame) {
  Gun_Controller* gun = MakeGun("Rifle");
  Step();
  gun->clip = 5;
  gun->AmmoReserve = 0;
  for (int frame = 0; frame < 3; ++frame) {
    // Cleared before each frame, so finding it true after the Step shows it is set again that
    // frame and not merely left over.
    gun->Idle = false;
    input->TapKey(KeyCode::kR);
    Step();
    EXPECT_FALSE(gun->Reload);
    EXPECT_TRUE(gun->Idle);
    EXPECT_TRUE(gun->animator->GetBool("Idle"));
  }
  EXPECT_EQ(gun->clip, 5);
}

TEST_F(GunSetWorld, TheAutomaticCounterTakesARoundEverySecondCallAndTheSingleCounterEveryCall) {
  Gun_Controller* gun = MakeGun("Rifle");
  Step();
  // The counters only work while the button is held, so the press is stepped in before they are
  // called.
  Press(0);
  Step();
  // Set after the Step, and no frame runs until the counts are checked, so only the calls below
  // can change the clip.
  gun->clip = 10;
  gun->CounterSpeed = 2.0f;
  // At a CounterSpeed of 2, four calls take two rounds, 10 to 8; the three single calls below then
  // take one each, 8 to 5.
  for (int i = 0; i < 4; ++i) gun->AutoFireAmmoCounter();
  EXPECT_EQ(gun->clip, 8);
  for (int i = 0; i < 3; ++i) gun->SingleFireAmmoCounter();
  EXPECT_EQ(gun->clip, 5);
  Release(0);
  Step(2);
  gun->SingleFireAmmoCounter();
  gun->AutoFireAmmoCounter();
  gun->AutoFireAmmoCounter();
  EXPECT_EQ(gun->clip, 5) << "without the button held nothing is counted";
}

TEST_F(GunSetWorld, TheOnScreenFireButtonSetsFireEveryFrameWithoutAPointerButton) {
  Gun_Controller* gun = MakeGun("Rifle");
  Step();
  // A static switch shared by the whole program. The fixture clears it before and after each test,
  // so it does not stay on for the next one.
  battle::UIcontrol::Enableshoot = true;
  for (int frame = 0; frame < 3; ++frame) {
    // Both flags start each frame at the opposite of what is expected, and no mouse button is
    // pressed, so the on-screen button alone must account for the change.
    gun->Fire = false;
    gun->Select = true;
    Step();
    EXPECT_TRUE(gun->Fire);
    EXPECT_FALSE(gun->Select);
    EXPECT_TRUE(gun->animator->GetBool("Fire"));
  }
}

// Each row names a flag by member pointer, the animator bool it must raise and the bools it must
// lower. More than one bool is involved because a leftover one could keep the animator in its old
// state.
TEST_F(GunSetWorld, EachFlagSetsItsAnimatorBoolsAndClearsTheOthersOfItsRow) {
  struct Case {
    bool Gun_Controller::*flag;
    const char* on;
    std::vector<const char*> off;
  };
  const std::vector<Case> cases = {
      {&Gun_Controller::Idle, "Idle", {"Move", "Fire", "Select", "GrenadeThrow"}},
      {&Gun_Controller::Reload, "Reload", {"Move", "Idle", "ReloadLoop"}},
      {&Gun_Controller::Fire, "Fire", {"Move", "Idle", "Select", "Reload"}},
      {&Gun_Controller::ZoomMove, "ZoomMove", {"ZoomFire", "ZoomIdle", "Idle", "Move"}},
      {&Gun_Controller::PutAway, "PutAway", {"Fire", "Idle", "Select", "FastMove"}},
      {&Gun_Controller::AlternateTo, "AlternateFrom", {"Idle"}},
  };
  Gun_Controller* gun = MakeGun("Rifle");
  Step();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.on);
    // Deactivation clears the flags of the previous row but also switches the gun off, so it has
    // to be switched on again before it can update.
    gun->Deactivation();
    gun->gameObject()->SetActive(true);
    // Raised first, so that finding them false below proves the gun lowered them.
    for (const char* name : c.off) gun->animator->SetBool(name, true);
    gun->*c.flag = true;
    Step();
    EXPECT_TRUE(gun->animator->GetBool(c.on));
    for (const char* name : c.off) EXPECT_FALSE(gun->animator->GetBool(name)) << name;
  }
}

// The crosshair shows while walking and goes as soon as aiming starts, but the field of view moves
// over time. Hence the full second of waiting and the tolerance of half a degree in both
// directions.
TEST_F(GunSetWorld, WalkingShowsTheCrosshairAndAimingHidesItAndNarrowsTheGunCamera) {
  Gun_Controller* gun = MakeGun("Rifle");
  gun->zoom = 30;
  gun->normalFOV = 60;
  Step();
  input->KeyDown(KeyCode::kW);
  Step();
  EXPECT_TRUE(gun->Move);
  EXPECT_TRUE(crosshair->gameObject()->activeSelf());
  input->KeyUp(KeyCode::kW);
  Step();
  Press(1);
  Step();
  EXPECT_TRUE(gun->isZoomed);
  EXPECT_FALSE(crosshair->gameObject()->activeSelf());
  RunFor(1.0f);
  EXPECT_NEAR(gunCamera->fieldOfView(), 30.0f, 0.5f);
  Release(1);
  RunFor(1.0f);
  EXPECT_FALSE(gun->isZoomed);
  EXPECT_NEAR(gunCamera->fieldOfView(), 60.0f, 0.5f);
}

TEST_F(GunSetWorld, CrouchingOrJumpingHalvesTheAnimationSpeed) {
  Gun_Controller* gun = MakeGun("Rifle");
  Step();
  EXPECT_FLOAT_EQ(gun->animator->GetFloat("Speed"), 1.0f);
  movement->isCrouching = true;
  Step();
  EXPECT_FLOAT_EQ(gun->animator->GetFloat("Speed"), 0.5f);
  // Cleared before jumping is set, so the second half speed is due to jumping alone.
  movement->isCrouching = false;
  movement->isJumping = true;
  Step();
  EXPECT_FLOAT_EQ(gun->animator->GetFloat("Speed"), 0.5f);
}

// The button stays down throughout. At 0.1 s a round, five rounds last about half a second: some
// are left after 0.3 s, none after 0.8 s. The refill then moves 5 from the reserve, 10 to 5. The
// 2.1 s wait has to cover both delayed reload steps and still end before the next shot.
TEST_F(GunSetWorld, HeldFireEmptiesTheClipThroughTheClipEventsThenReloadsFromTheReserve) {
  Gun_Controller* gun = MakeGun("Rifle");
  RunFor(1.0f);  // the draw clip ends and the gun is idle
  gun->AmmoQuantity = 5;
  gun->clip = 5;
  gun->AmmoReserve = 10;
  Press(0);
  RunFor(0.3f);
  EXPECT_TRUE(gun->Fire);
  EXPECT_LT(gun->clip, 5);
  RunFor(0.5f);
  EXPECT_EQ(gun->clip, 0) << "one round per 0.1 s of the fire clip";
  EXPECT_TRUE(gun->EmptyReload);
  RunFor(2.1f);  // the empty-reload clip refills and pays, and firing has not resumed yet
  EXPECT_EQ(gun->clip, 5);
  EXPECT_EQ(gun->AmmoReserve, 5);
  Release(0);
  Step(2);
  EXPECT_FALSE(gun->EmptyReload);
}

TEST_F(GunSetWorld, AnEmptyGunWithoutReserveDryFires) {
  Gun_Controller* gun = MakeGun("Rifle");
  RunFor(1.0f);
  // The sound is put in place before the press, so the count of one belongs to this single attempt
  // to fire.
  gun->DryFireSound = gun->gameObject()->AddComponent<AudioSource>();
  gun->DryFireSound->SetClip(MakeAudioClip("DryFire", 0.2f));
  gun->clip = 0;
  gun->AmmoReserve = 0;
  Press(0);
  Step();
  EXPECT_TRUE(gun->DryFire);
  EXPECT_FALSE(gun->Fire);
  EXPECT_EQ(gun->DryFireSound->playCount(), 1);
}

// Holding G for 1.5 s outlasts a throw and would show a repeat if there were one. The second press
// is a new one with the count at 0, so it must neither start a throw nor take the count below 0.
TEST_F(GunSetWorld, TheGrenadeKeyThrowsOneGrenadeAndIsIgnoredWithNoneLeft) {
  Gun_Controller* gun = MakeGun("Rifle");
  RunFor(1.0f);
  grenades->grenadeQuantity = 1;
  input->KeyDown(KeyCode::kG);
  RunFor(1.5f);
  EXPECT_EQ(grenades->grenadeQuantity, 0) << "one throw per press, even while G is held";
  input->KeyUp(KeyCode::kG);
  Step(2);
  input->KeyDown(KeyCode::kG);
  Step();
  EXPECT_FALSE(gun->GrenadeThrow);
  input->KeyUp(KeyCode::kG);
  RunFor(1.5f);
  EXPECT_EQ(grenades->grenadeQuantity, 0);
}

TEST_F(GunSetWorld, TheHitRayBreaksADestructibleObjectAndPushesItsBody) {
  Gun_Controller* gun = MakeGun("Rifle");
  gun->damage = 40.0f;
  GameObject* crate = Make("Crate");
  crate->transform().SetPosition({0.0f, 0.0f, 10.0f});
  crate->AddComponent<BoxCollider>();
  auto* body = crate->AddComponent<Rigidbody>();
  // Without gravity the crate stays in the line of the ray during the Step between hits.
  body->SetUseGravity(false);
  auto* target = crate->AddComponent<weapons::DestructibleObject>();
  int debris = 0;
  // The factory counts its own calls, so the test can tell how often debris was made, even if the
  // pieces were gone again.
  target->destroyedObject = Prefab("Debris", [&debris] {
    ++debris;
    return CreateGameObject("Debris");
  });
  // Turns false once the crate is destroyed, which the plain pointers to the crate and its parts
  // cannot show.
  Ref<GameObject> crateRef(crate);
  Step();
  gun->HitRay();
  EXPECT_FLOAT_EQ(target->health, 60.0f);
  // The push reaches the body's velocity when physics runs, so a frame is needed, while the health
  // above changed at once.
  Step();
  EXPECT_GT(body->velocity().z, 0.0f) << "pushed along the ray, away from the gun";
  // Health goes 60, 20, then below zero, so the second of these three calls breaks the crate. It
  // is not removed until the Step, so the last call still finds it and must do nothing more.
  gun->HitRay();
  gun->HitRay();
  gun->HitRay();  // a third hit in the frame it broke makes no second debris
  Step();
  EXPECT_FALSE(crateRef);
  EXPECT_EQ(debris, 1);
}

// Four unrelated flags stand for the rest. Besides the gun, its shared crosshair and grenade
// counter must go off too, or they would stay on screen with no gun in hand.
TEST_F(GunSetWorld, DeactivationClearsEveryFlagAndSwitchesTheGunAndCounterOff) {
  Gun_Controller* gun = MakeGun("Rifle");
  RunFor(1.0f);
  gun->Fire = gun->isZoomed = gun->SwitchToAlt1 = gun->ReloadLoop = true;
  gun->Deactivation();
  EXPECT_FALSE(gun->Fire || gun->isZoomed || gun->SwitchToAlt1 || gun->ReloadLoop);
  EXPECT_FALSE(gun->gameObject()->activeSelf());
  EXPECT_FALSE(grenades->gameObject()->activeSelf());
  EXPECT_FALSE(crosshair->gameObject()->activeSelf());
}

TEST_F(GunSetWorld, TheAmmunitionAndGrenadeTextsSitAtTheirScreenCorners) {
  Gun_Controller* gun = MakeGun("Rifle");
  Step();
  gun->clip = 12;
  gun->AmmoReserve = 48;
  grenades->grenadeQuantity = 3;
  // The drawing is called directly and leaves its text, rectangle and style in fields, so they can
  // be checked without a screen. The tops are measured up from the view's height, which ties the
  // texts to the bottom edge at whatever size the view has.
  gun->OnGui();
  grenades->OnGui();
  const float h = static_cast<float>(ViewSize::height());
  EXPECT_EQ(gun->ammoText.text, "12/48");
  EXPECT_EQ(gun->ammoText.rect, (Rect{20.0f, h - 40.0f, 100.0f, 50.0f}));
  EXPECT_EQ(gun->ammoText.style.fontSize, 20);
  EXPECT_EQ(grenades->countText.text, "3");
  EXPECT_EQ(grenades->countText.rect, (Rect{45.0f, h - 95.0f, 100.0f, 50.0f}));
  gun->isUnarmed = true;
  // Emptied first, so that `drawn` can only be true if this second call drew the text.
  gun->ammoText = {};
  gun->OnGui();
  EXPECT_FALSE(gun->ammoText.drawn);
}

// Two shells are missing, so two loops run: the clip goes 6 to 8 and the reserve 10 to 8. The
// reserve still holds shells at the end, so it is the full clip that ends the loop and returns the
// gun to idle.
TEST_F(GunSetWorld, TheShotgunLoadsOneShellPerLoopUntilTheClipIsFull) {
  Gun_Controller* gun = MakeGun("Shotgun", "shotgun");
  gun->IsShotgun = true;
  RunFor(1.0f);
  gun->AmmoQuantity = 8;
  gun->clip = 6;
  gun->AmmoReserve = 10;
  input->TapKey(KeyCode::kR);
  RunFor(3.0f);
  EXPECT_EQ(gun->clip, 8);
  EXPECT_EQ(gun->AmmoReserve, 8);
  EXPECT_FALSE(gun->ReloadLoop);
  EXPECT_TRUE(gun->Idle);
}

}  // namespace
}  // namespace weapons_test

namespace weapons_test {
namespace {

TEST_F(GunSetWorld, TheInputStepsSetTheFlagsAPlayerExpects) {
  struct Case {
    std::string name;
    std::vector<KeyCode> held;
    bool crouching;
    bool reloading;
    bool Gun_Controller::*flag;
    bool expected;
  };
  // The two crouching rows belong together: crouching blocks the sprint but still lets the player
  // walk with shift held. Likewise the two aiming rows differ only in the reload flag.
  const std::vector<Case> cases = {
      {"sprint", {KeyCode::kLeftShift, KeyCode::kW}, false, false, &Gun_Controller::FastMove, true},
      {"no sprint while crouching", {KeyCode::kLeftShift, KeyCode::kW}, true, false,
       &Gun_Controller::FastMove, false},
      {"walk while crouching", {KeyCode::kLeftShift, KeyCode::kUpArrow}, true, false,
       &Gun_Controller::Move, true},
      {"melee", {KeyCode::kLeftAlt}, false, false, &Gun_Controller::MeleeAttack, true},
      {"put away", {KeyCode::kKeypad0}, false, false, &Gun_Controller::PutAway, true},
      {"no aiming while reloading", {KeyCode::kMouse1}, false, true, &Gun_Controller::isZoomed, false},
      {"aiming", {KeyCode::kMouse1}, false, false, &Gun_Controller::isZoomed, true},
      {"aimed walk", {KeyCode::kMouse1, KeyCode::kD}, false, false, &Gun_Controller::ZoomMove, true},
  };
  Gun_Controller* gun = MakeGun("Rifle");
  RunFor(1.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    movement->isCrouching = c.crouching;
    gun->Reload = c.reloading;
    for (KeyCode k : c.held) {
      // The mouse button is listed as a key code so one list can describe a row, but it has to be
      // sent through the mouse calls.
      if (k == KeyCode::kMouse1) {
        Press(1);
      } else {
        input->KeyDown(k);
      }
    }
    Step();
    EXPECT_EQ(gun->*c.flag, c.expected);
    for (KeyCode k : c.held) {
      if (k == KeyCode::kMouse1) {
        Release(1);
      } else {
        input->KeyUp(k);
      }
    }
    Step(2);
    // Clears what the row left behind, including a sprint, melee or put-away still in progress.
    // The gun is then switched on again and stepped so the next row starts from a running gun.
    gun->Deactivation();
    gun->gameObject()->SetActive(true);
    Step();
  }
}

// The alternate mode lasts until X is tapped again, while AltToAndFrom marks only the short switch
// and is gone a quarter of a second later. Exactly one icon is on in each mode.
TEST_F(GunSetWorld, XTogglesTheAlternateModeWithItsIconsAndEndsTheSwitchAfterAFifthOfASecond) {
  Gun_Controller* gun = MakeGun("Rifle");
  gun->HasAlternateFireMode = true;
  GameObject* icon1 = Make("Icon1");
  GameObject* icon2 = Make("Icon2");
  gun->AmmoIcon1 = icon1;
  gun->AmmoIcon2 = icon2;
  RunFor(1.0f);
  EXPECT_TRUE(icon1->activeSelf());
  EXPECT_FALSE(icon2->activeSelf());
  input->TapKey(KeyCode::kX);
  Step();
  EXPECT_TRUE(gun->SwitchToAlt1);
  EXPECT_TRUE(gun->AltToAndFrom);
  EXPECT_FALSE(icon1->activeSelf());
  EXPECT_TRUE(icon2->activeSelf());
  RunFor(0.25f);
  EXPECT_FALSE(gun->AltToAndFrom);
  gun->clip = 5;
  Press(0);
  Step();
  EXPECT_TRUE(gun->AltFire) << "alternate fire on the press";
  EXPECT_FALSE(gun->Fire);
  Release(0);
  // Gives the alternate shot time to finish before the mode is switched back.
  RunFor(1.0f);
  input->TapKey(KeyCode::kX);
  Step();
  EXPECT_FALSE(gun->SwitchToAlt1);
  EXPECT_TRUE(icon1->activeSelf());
  EXPECT_FALSE(icon2->activeSelf());
}

}  // namespace
}  // namespace weapons_test
