// The sound output on SDL's dummy audio device: it takes samples like a real one, silently.
#ifdef SKYDIVE_HAS_DESKTOP

#include "desktop/sound_out.h"

#include <SDL.h>
#include <gtest/gtest.h>

#ifdef SKYDIVE_HAS_ALSA
#include <alsa/asoundlib.h>
#endif

#include "platform/audio/audio.h"
#include "platform/core/log.h"
#include "support/test_world.h"

namespace {

using namespace platform;
using testing_support::TestWorld;

// Runs the sound output beside a test world. Sources change in the world, and the output learns of
// it in Update, so the tests call Frame before they look at voices or loudness.
class SoundOutput : public TestWorld {
 protected:
  void SetUp() override {
    // SDL reads the driver's name when its audio starts, so this has to come before Open.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    AudioListener::SetVolume(1.0f);
    sound = desktop::SoundOut::Open(8000);
    // A fatal failure in SetUp skips the test's body, so the tests can use the pointer unchecked.
    ASSERT_TRUE(sound) << "SDL's dummy audio driver is always there";
  }
  void TearDown() override {
    // The output goes before the SDL audio it plays through. The listener's volume is shared, and
    // one test sets it to 0, so it is put back as well.
    sound.reset();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    AudioListener::SetVolume(1.0f);
  }
  AudioSource* Source(const std::string& clip, float length, bool loop) {
    auto* source = Make(clip)->AddComponent<AudioSource>();
    source->SetClip(MakeAudioClip(clip, length));
    source->SetLoop(loop);
    return source;
  }
  void Frame() {
    // The world steps first, so that Update sees this frame's changes and not those of the frame
    // before.
    Step();
    sound->Update();
  }
  std::unique_ptr<desktop::SoundOut> sound;
};

TEST_F(SoundOutput, PlayedClipsAndOneShotsSoundUntilTheirSourceStops) {
  AudioSource* music = Source("Menu Music", 30.0f, true);
  AudioSource* gun = Source("AK47 fire", 0.25f, false);
  Frame();
  EXPECT_EQ(sound->VoiceCount(), 0) << "nothing plays before Play";
  music->Play();
  Frame();
  EXPECT_EQ(sound->VoiceCount(), 1);
  gun->PlayOneShot(MakeAudioClip("AK47 fire", 0.25f));
  gun->PlayOneShot(MakeAudioClip("AK47 fire", 0.25f));
  Frame();
  EXPECT_EQ(sound->VoiceCount(), 3) << "each one-shot is a voice of its own";
  music->Stop();
  Frame();
  EXPECT_EQ(sound->VoiceCount(), 2) << "the music stops with its source";
  music->Play();
  music->Play();  // a restart replaces the voice
  // Two voices were left, and two calls of Play add just one: 2 + 1 = 3, not 4.
  Frame();
  EXPECT_EQ(sound->VoiceCount(), 3);
  Destroy(music->gameObject());
  Frame();
  Frame();
  // The two left are the gun's one-shots of 0.25 seconds, which must still be sounding after these
  // few frames.
  EXPECT_EQ(sound->VoiceCount(), 2) << "a destroyed source's clip stops";
}

TEST_F(SoundOutput, TheListenersVolumeAndAMutedSourceSilenceTheVoices) {
  AudioSource* music = Source("Menu Music", 30.0f, true);
  music->Play();
  Frame();
  const float loud = sound->Loudness();
  // Without this check, the comparisons with zero below would also pass for an output that never
  // sounds.
  EXPECT_GT(loud, 0.0f);
  AudioListener::SetVolume(0.0f);  // the settings page's mute
  Frame();
  EXPECT_EQ(sound->Loudness(), 0.0f);
  // The listener is turned up again first, so the silence that follows can come only from the
  // mute.
  AudioListener::SetVolume(1.0f);
  music->SetMute(true);
  Frame();
  EXPECT_EQ(sound->Loudness(), 0.0f);
  EXPECT_EQ(sound->VoiceCount(), 1) << "a muted source plays on silently";
  music->SetMute(false);
  Frame();
  EXPECT_FLOAT_EQ(sound->Loudness(), loud);
}

// ALSA on a device that no machine has: the library reports it in lines of its own.
TEST(SoundLibraries, TheirOwnMessagesGoToTheLogAtDebugLevelAndOnlyTheSilentWarningIsShown) {
  setenv("SDL_AUDIODRIVER", "alsa", 1);
  setenv("AUDIODEV", "hw:29,0", 1);
  // Our own console sink is off, so whatever reaches stderr was written there by a library.
  log::SetConsole(false);
  // The library's lines are logged at debug level, and a higher minimum would keep them out of the
  // capture.
  log::SetMinimumLevel(log::Level::kDebug);
  std::unique_ptr<desktop::SoundOut> sound;
  log::Capture capture;
  testing::internal::CaptureStderr();
  sound = desktop::SoundOut::Open(8000);
#ifdef SKYDIVE_HAS_ALSA
  // As ALSA itself reports a missing card, whatever SDL's audio did above.
  snd_lib_error("confmisc.c", 855, "parse_card", 0, "cannot find card '%d'", 29);
#endif
  const std::string console = testing::internal::GetCapturedStderr();
  // Everything changed for the whole process is put back before the checks; the captured log lines
  // stay readable until the test ends.
  sound.reset();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  log::SetMinimumLevel(log::Level::kInfo);
  log::SetConsole(true);
  unsetenv("AUDIODEV");
  setenv("SDL_AUDIODRIVER", "dummy", 1);

  EXPECT_EQ(console.find("ALSA lib"), std::string::npos) << console;
  EXPECT_EQ(console.find("cannot find card"), std::string::npos) << console;
  EXPECT_TRUE(capture.Contains(log::Level::kWarning, "the game plays silent"));
#ifdef SKYDIVE_HAS_ALSA
  // The file, line and function become "confmisc.c:855:(parse_card)", and 29 fills the %d. The
  // error code 0 adds no text.
  EXPECT_TRUE(capture.Contains(log::Level::kDebug,
                               "ALSA lib confmisc.c:855:(parse_card) cannot find card '29'"));
#endif
}

}  // namespace

#endif
