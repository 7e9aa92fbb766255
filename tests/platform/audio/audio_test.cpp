/*
 * Checks when a source counts as playing, how far its clip has advanced and how loud it comes out.
 * Sources advance in real time as frames are stepped, at a rate set by their pitch, and the static
 * listener can hold or quieten them. Steps last 0.02 s, and the step counts are chosen to fall
 * just before and after a clip's end.
 */
#include "platform/audio/audio.h"

#include "platform/core/log.h"
#include "support/test_world.h"

using namespace platform;
using testing_support::TestWorld;

namespace {
// The listener's pause and volume are static, so TearDown resets them or they would leak into the
// next test. The members are initialised after the TestWorld base, which is why Make can be used
// there.
class AudioTest : public TestWorld {
 protected:
  void TearDown() override {
    AudioListener::SetPause(false);
    AudioListener::SetVolume(1.0f);
  }
  AudioSource* source = Make("gun")->AddComponent<AudioSource>();
  std::shared_ptr<AudioClip> shot = MakeAudioClip("shot", 0.5f);
};
}  // namespace

TEST_F(AudioTest, ANonLoopingClipEndsOnceItsLengthHasPlayedAtThePitch) {
  source->SetClip(shot);
  source->SetPitch(2.0f);
  source->Play();
  // At pitch 2 the 0.5 s clip lasts 0.25 s; 0.24 s of real time has covered 0.48 s of it.
  Step(12);  // 0.24 s of 0.25
  EXPECT_TRUE(source->isPlaying());
  EXPECT_NEAR(source->time(), 0.48f, 1e-4f);
  Step();
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(source->time(), 0.0f);

  source->SetLoop(true);
  source->Play();
  RunFor(2.0f);
  EXPECT_TRUE(source->isPlaying());
}

TEST_F(AudioTest, SoundsPlayOnInRealTimeWhileTheGameIsPausedButStopForTheListenersPause) {
  source->SetClip(shot);
  source->Play();
  Time::SetTimeScale(0.0f);
  // 30 steps make 0.6 s, longer than the 0.5 s clip.
  Step(30);
  EXPECT_FALSE(source->isPlaying()) << "a time scale of 0 does not hold sounds";

  source->Play();
  AudioListener::SetPause(true);
  Step(30);
  // Under the listener's pause the source still reports playing, but its time stands at 0, so the
  // full 0.5 s remains for the 25 steps below.
  EXPECT_TRUE(source->isPlaying());
  EXPECT_EQ(source->time(), 0.0f);
  AudioListener::SetPause(false);
  Step(25);
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioTest, PlayStartsFromASetTimeAndOneShotsKeepTheSourceBusy) {
  auto reload = MakeAudioClip("reload", 2.0f);
  source->SetClip(reload);
  source->SetTime(1.5f);
  source->Play();
  // Starting at 1.5 of 2 s leaves 0.5 s: still busy at 0.48 s, finished at 0.52 s.
  Step(24);
  EXPECT_TRUE(source->isPlaying());
  Step(2);
  EXPECT_FALSE(source->isPlaying());

  source->PlayOneShot(shot);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_EQ(source->lastPlayedClip(), "shot");
  // A one-shot is recorded as the last played clip but does not replace the assigned one.
  EXPECT_EQ(source->clip(), reload);
  RunFor(0.5f);
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioTest, MutingAndTheListenerVolumeSilenceWithoutStopping) {
  source->SetClip(shot);
  source->SetVolume(0.5f);
  AudioListener::SetVolume(0.5f);
  EXPECT_EQ(source->effectiveVolume(), 0.25f);
  source->SetMute(true);
  source->Play();
  EXPECT_TRUE(source->isPlaying());
  EXPECT_EQ(source->effectiveVolume(), 0.0f);
  source->gameObject()->SetActive(false);
  EXPECT_FALSE(source->isPlaying()) << "switching the object off stops its sound";
}

TEST_F(AudioTest, BadClipsAndMissingClipsAreReported) {
  log::Capture capture;
  source->Play();
  EXPECT_FALSE(source->isPlaying());
  EXPECT_TRUE(capture.Contains(log::Level::kError, "AudioSource 'gun': Play without a clip"));
  // A negative length is logged and replaced by 0.1 s, so the caller still gets a usable clip.
  EXPECT_EQ(MakeAudioClip("empty", -1.0f)->length, 0.1f);
  EXPECT_TRUE(capture.Contains(log::Level::kError, "AudioClip 'empty'"));
}
