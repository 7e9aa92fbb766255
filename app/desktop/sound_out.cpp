#include "desktop/sound_out.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <mutex>

#ifdef SKYDIVE_HAS_ALSA
#include <alsa/error.h>
#endif

#include "desktop/settings_apply.h"
#include "platform/core/core.h"
#include "platform/core/log.h"
#include "platform/render/camera.h"

namespace desktop {

using namespace platform;

namespace {
constexpr SoundKind kAllKinds[] = {SoundKind::kShot,  SoundKind::kExplosion, SoundKind::kClick,
                                   SoundKind::kMechanism, SoundKind::kHurt, SoundKind::kStep,
                                   SoundKind::kWind,  SoundKind::kMusic,     SoundKind::kTone};
constexpr size_t kMaxVoices = 48;

// The sound libraries speak on stderr of their own accord: a machine without a sound card
// gets several lines from ALSA ("cannot find card '0'", ...). They are the libraries' detail
// and go to the log at debug level; the one warning in Open says what they mean for the
// player.
#ifdef SKYDIVE_HAS_ALSA
__attribute__((format(printf, 5, 6))) void AlsaMessage(const char* file, int line,
                                                      const char* function, int err,
                                                      const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  log::Debug("ALSA lib {}:{}:({}) {}{}{}", file ? file : "?", line, function ? function : "?",
             text, err != 0 ? ": " : "", err != 0 ? snd_strerror(err) : "");
}
#endif

void SdlMessage(void*, int category, SDL_LogPriority priority, const char* message) {
  log::Debug("SDL (category {}, priority {}): {}", category, static_cast<int>(priority),
             message ? message : "");
}

void RouteLibraryMessages() {
  static std::once_flag once;
  std::call_once(once, [] {
    SDL_LogSetOutputFunction(&SdlMessage, nullptr);
#ifdef SKYDIVE_HAS_ALSA
    snd_lib_error_set_handler(&AlsaMessage);
#endif
  });
}

}  // namespace

std::unique_ptr<SoundOut> SoundOut::Open() { return Open(48000); }

std::unique_ptr<SoundOut> SoundOut::Open(int rate) {
  RouteLibraryMessages();
  if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    log::Warning("no audio device ({}): the game plays silent", SDL_GetError());
    return nullptr;
  }
  std::unique_ptr<SoundOut> out(new SoundOut());
  SDL_AudioSpec want{}, have{};
  want.freq = rate;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = 1024;
  want.callback = &SoundOut::Callback;
  want.userdata = out.get();
  out->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (out->device_ == 0) {
    log::Warning("no audio device ({}): the game plays silent", SDL_GetError());
    return nullptr;
  }
  out->rate_ = have.freq;
  for (SoundKind kind : kAllKinds) out->clips_[kind] = Synthesize(kind, out->rate_);
  SDL_PauseAudioDevice(out->device_, 0);
  return out;
}

SoundOut::~SoundOut() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);
}

void SoundOut::Callback(void* self, unsigned char* stream, int length) {
  static_cast<SoundOut*>(self)->Mix(reinterpret_cast<float*>(stream),
                                    length / static_cast<int>(sizeof(float)));
}

void SoundOut::Mix(float* out, int frames) {
  // SDL does not clear the buffer first, and the voices below add to what is in it.
  std::fill(out, out + frames, 0.0f);
  for (Voice& v : voices_) {
    const auto size = static_cast<double>(v.samples->size());
    for (int i = 0; i < frames; ++i) {
      // A loop keeps the fraction when it wraps (100.5 in 100 samples goes to 0.5); a finished
      // one-shot stays listed until Update removes it.
      if (v.position >= size) {
        if (!v.loop) break;
        v.position = std::fmod(v.position, size);
      }
      out[i] += (*v.samples)[static_cast<size_t>(v.position)] * v.gain;
      v.position += v.step;
    }
  }
  for (int i = 0; i < frames; ++i) out[i] = std::tanh(out[i]);  // soft limit, never clips hard
}

float SoundOut::GainOf(const AudioSource& source) const {
  float gain = source.effectiveVolume() * AudioListener::volume() *
               SettingsGain(source.lastPlayedClip());
  // Fades with distance from the camera that listens, between the source's two distances.
  if (const Camera* camera = Camera::main()) {
    const float d = Distance(camera->transform()->position(), source.transform()->position());
    const float lo = source.minDistance(), hi = std::max(source.maxDistance(), lo + 0.01f);
    if (d > lo) gain *= std::clamp(lo / d, 0.0f, 1.0f) * std::clamp((hi - d) / (hi - lo), 0.0f, 1.0f);
  }
  return gain;
}

void SoundOut::Update() {
  if (device_ == 0) return;
  std::vector<Voice> started;
  std::vector<Tracked> seen;
  // The sources of the scene, and which of them started something since the last frame.
  for (GameObject* go : Engine::Current().AllObjects()) {
    for (AudioSource* source : go->GetComponents<AudioSource>()) {
      Ref<AudioSource> ref(source);
      auto it = std::find_if(tracked_.begin(), tracked_.end(),
                             [&](const Tracked& t) { return t.source.get() == source; });
      // A source not seen before counts from 0, so one that played before its first Update is
      // still heard.
      const int before = it != tracked_.end() ? it->playCount : 0;
      seen.push_back({ref, source->playCount()});
      if (source->playCount() == before || !source->isPlaying()) continue;
      const std::string& name = source->lastPlayedClip();
      const bool main = source->clip() && source->clip()->name == name;
      Voice v;
      v.samples = &clips_[KindOfClip(name)];
      v.step = source->pitch();
      v.loop = main && source->loop();
      v.main = main;
      v.source = ref;
      v.gain = GainOf(*source);
      // Several one-shots in one frame are as many voices (a burst of fire); a few at most.
      const int starts = v.loop ? 1 : std::clamp(source->playCount() - before, 1, 4);
      if (!v.samples->empty()) started.insert(started.end(), static_cast<size_t>(starts), v);
    }
  }
  tracked_ = std::move(seen);
  SDL_LockAudioDevice(device_);
  // A source's own clip stops with it (and a restart replaces it); one-shots play out.
  std::erase_if(voices_, [](const Voice& v) {
    const bool ended = !v.loop && v.position >= static_cast<double>(v.samples->size());
    return ended || !v.source || (v.main && !v.source->isPlaying());
  });
  // A source that starts its own clip again cuts the last start short, as Play restarts it;
  // the starts of this frame all sound.
  for (const Voice& v : started) {
    if (v.main) {
      std::erase_if(voices_, [&](const Voice& o) { return o.main && o.source == v.source; });
    }
  }
  // Added after the erasing above, which would otherwise remove the voices just started.
  voices_.insert(voices_.end(), started.begin(), started.end());
  for (Voice& v : voices_) {
    // The factor leaves headroom: one voice at full gain peaks at 0.6 before Mix's tanh and about
    // 0.54 after it.
    if (v.source) v.gain = GainOf(*v.source) * 0.6f;
  }
  if (voices_.size() > kMaxVoices) {
    // New voices are appended, so the front holds the oldest: with 50 voices the first two go.
    voices_.erase(voices_.begin(), voices_.begin() + static_cast<long>(voices_.size() - kMaxVoices));
  }
  SDL_UnlockAudioDevice(device_);
}

int SoundOut::VoiceCount() const {
  SDL_LockAudioDevice(device_);
  const int n = static_cast<int>(voices_.size());
  SDL_UnlockAudioDevice(device_);
  return n;
}

float SoundOut::Loudness() const {
  SDL_LockAudioDevice(device_);
  float sum = 0.0f;
  for (const Voice& v : voices_) sum += v.gain;
  SDL_UnlockAudioDevice(device_);
  return sum;
}

}  // namespace desktop
