#include "menus/settings_page.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "battle/uicontrol.h"
#include "battle/upgradepage.h"
#include "platform/core/log.h"
#include "platform/services/kv_store.h"
#include "platform/services/screen.h"
#include "platform/ui/ui.h"
#include "player/sensitivity.h"

namespace menus {

using namespace platform;
using battle::Upgradepage;

namespace {

std::optional<GameSettings>& Cached() {
  static std::optional<GameSettings> cached;
  return cached;
}

bool ReadSwitch(const char* key, bool fallback) {
  const std::optional<PrefValue> v = PlayerPrefs::Get(key);
  if (!v) return fallback;
  if (v->type == PrefType::kInt && (v->i == 0 || v->i == 1)) return v->i == 1;
  log::Warning("settings: the stored {} is not 0 or 1; using {}", key, fallback ? 1 : 0);
  return fallback;
}

float ReadVolume(const char* key, float fallback) {
  const std::optional<PrefValue> v = PlayerPrefs::Get(key);
  if (!v) return fallback;
  if (v->type == PrefType::kFloat && v->f >= 0.0f && v->f <= 1.0f) return v->f;
  if (v->type == PrefType::kInt && (v->i == 0 || v->i == 1)) return static_cast<float>(v->i);
  log::Warning("settings: the stored {} is not a volume from 0 to 1; using {}", key, fallback);
  return fallback;
}

WindowSize ReadSize(const char* key, WindowSize fallback) {
  const std::optional<PrefValue> v = PlayerPrefs::Get(key);
  if (!v) return fallback;
  if (v->type == PrefType::kString) {
    for (const WindowSize& size : kWindowSizes) {
      if (v->s == SizeText(size)) return size;
    }
  }
  log::Warning("settings: the stored {} is not one of the window sizes offered; using {}", key,
               SizeText(fallback));
  return fallback;
}

void StoreSwitch(const char* key, bool now, bool before) {
  if (now != before || !PlayerPrefs::HasKey(key)) PlayerPrefs::SetInt(key, now ? 1 : 0);
}

void StoreVolume(const char* key, float now, float before) {
  if (now != before || !PlayerPrefs::HasKey(key)) PlayerPrefs::SetFloat(key, now);
}

void SetLabel(const Ref<Text>& text, const std::string& name, bool on) {
  if (text) text->SetText(SwitchLabel(name, on));
}

}  // namespace

GameSettings GameSettings::Read() {
  const GameSettings d;
  GameSettings s;
  s.invertY = ReadSwitch(kInvertYKey, d.invertY);
  s.masterVolume = ReadVolume(kMasterVolumeKey, d.masterVolume);
  s.musicVolume = ReadVolume(kMusicVolumeKey, d.musicVolume);
  s.effectsVolume = ReadVolume(kEffectsVolumeKey, d.effectsVolume);
  s.vsync = ReadSwitch(kVsyncKey, d.vsync);
  s.fullScreen = ReadSwitch(kFullScreenKey, d.fullScreen);
  s.frameCounter = ReadSwitch(kFrameCounterKey, d.frameCounter);
  s.leftHanded = ReadSwitch(kLeftHandedKey, d.leftHanded);
  s.windowSize = ReadSize(kWindowSizeKey, d.windowSize);
  return s;
}

const GameSettings& GameSettings::Current() {
  if (!Cached()) Cached() = Read();
  return *Cached();
}

void GameSettings::Reload() { Cached() = Read(); }

void GameSettings::Store(const GameSettings& next) {
  const GameSettings before = Current();
  StoreSwitch(kInvertYKey, next.invertY, before.invertY);
  StoreVolume(kMasterVolumeKey, next.masterVolume, before.masterVolume);
  StoreVolume(kMusicVolumeKey, next.musicVolume, before.musicVolume);
  StoreVolume(kEffectsVolumeKey, next.effectsVolume, before.effectsVolume);
  StoreSwitch(kVsyncKey, next.vsync, before.vsync);
  StoreSwitch(kFullScreenKey, next.fullScreen, before.fullScreen);
  StoreSwitch(kFrameCounterKey, next.frameCounter, before.frameCounter);
  StoreSwitch(kLeftHandedKey, next.leftHanded, before.leftHanded);
  if (next.windowSize != before.windowSize || !PlayerPrefs::HasKey(kWindowSizeKey)) {
    PlayerPrefs::SetString(kWindowSizeKey, SizeText(next.windowSize));
  }
  Cached() = next;
}

std::string SwitchLabel(const std::string& name, bool on) {
  return name + (on ? ": ON" : ": OFF");
}

std::string SizeText(WindowSize size) {
  return std::to_string(size.width) + "x" + std::to_string(size.height);
}

std::string SizeLabel(WindowSize size) {
  return "WINDOW " + std::to_string(size.width) + " x " + std::to_string(size.height);
}

// ---------------------------------------------------------------- the page

Ref<Settingsmenu> Settingsmenu::Obj;

void Settingsmenu::Awake() {
  Obj = Ref<Settingsmenu>(this);
  gameObject()->SetActive(false);
}

void Settingsmenu::Open() {
  if (Obj) Obj->gameObject()->SetActive(true);
}

bool Settingsmenu::IsOpen() { return Obj && Obj->gameObject()->activeInHierarchy(); }

void Settingsmenu::Close() { gameObject()->SetActive(false); }

void Settingsmenu::OnEnable() {
  GameSettings::Reload();
  // The full-screen switch shows the window as it is, whichever way it got there.
  if (GameSettings::Current().fullScreen != Screen::fullScreen) {
    GameSettings next = GameSettings::Current();
    next.fullScreen = Screen::fullScreen;
    GameSettings::Store(next);
  }
  Refresh();
}

void Settingsmenu::Refresh() {
  const GameSettings& s = GameSettings::Current();
  if (Sensitivityslider) {
    Sensitivityslider->SetValueWithoutNotify(static_cast<float>(
        PlayerPrefs::GetInt(Upgradepage::Sensitivityvalue, Upgradepage::kDefaultSensitivity)));
  }
  if (Mastervolumeslider) Mastervolumeslider->SetValueWithoutNotify(s.masterVolume);
  if (Musicvolumeslider) Musicvolumeslider->SetValueWithoutNotify(s.musicVolume);
  if (Effectsvolumeslider) Effectsvolumeslider->SetValueWithoutNotify(s.effectsVolume);
  SetLabel(Invertytext, "INVERT Y", s.invertY);
  SetLabel(Vsynctext, "VSYNC", s.vsync);
  SetLabel(Fullscreentext, "FULL SCREEN", s.fullScreen);
  SetLabel(Framecountertext, "FRAME RATE", s.frameCounter);
  SetLabel(Lefthandedtext, "LEFT-HANDED", s.leftHanded);
  if (Windowsizetext) Windowsizetext->SetText(SizeLabel(s.windowSize));
}

void Settingsmenu::Sensitivitychanged(float value) {
  // The same stored step as the pause page's slider, so either one moves the other.
  const int step = std::clamp(static_cast<int>(std::ceil(value)), 0, 10);
  PlayerPrefs::SetInt(Upgradepage::Sensitivityvalue, step);
  player::Checkslidervalue::Sensitivityvalue = step;
  // The pause page stays open beneath: its slider must show the new step on return.
  if (battle::UIcontrol::Obj && battle::UIcontrol::Obj->Sensitivityslider) {
    battle::UIcontrol::Obj->Sensitivityslider->SetValueWithoutNotify(static_cast<float>(step));
  }
}

void Settingsmenu::Volumechanged() {
  GameSettings next = GameSettings::Current();
  if (Mastervolumeslider) next.masterVolume = std::clamp(Mastervolumeslider->value(), 0.0f, 1.0f);
  if (Musicvolumeslider) next.musicVolume = std::clamp(Musicvolumeslider->value(), 0.0f, 1.0f);
  if (Effectsvolumeslider) {
    next.effectsVolume = std::clamp(Effectsvolumeslider->value(), 0.0f, 1.0f);
  }
  GameSettings::Store(next);
}

void Settingsmenu::Toggleinverty() {
  GameSettings next = GameSettings::Current();
  next.invertY = !next.invertY;
  GameSettings::Store(next);
  Refresh();
}

void Settingsmenu::Togglevsync() {
  GameSettings next = GameSettings::Current();
  next.vsync = !next.vsync;
  GameSettings::Store(next);
  Refresh();
}

void Settingsmenu::Togglefullscreen() {
  GameSettings next = GameSettings::Current();
  next.fullScreen = !next.fullScreen;
  GameSettings::Store(next);
  Screen::fullScreen = next.fullScreen;  // the window follows the screen's switch
  Refresh();
}

void Settingsmenu::Toggleframecounter() {
  GameSettings next = GameSettings::Current();
  next.frameCounter = !next.frameCounter;
  GameSettings::Store(next);
  Refresh();
}

void Settingsmenu::Nextwindowsize() {
  GameSettings next = GameSettings::Current();
  const auto* it = std::find(std::begin(kWindowSizes), std::end(kWindowSizes), next.windowSize);
  it = it == std::end(kWindowSizes) || it + 1 == std::end(kWindowSizes) ? std::begin(kWindowSizes)
                                                                         : it + 1;
  next.windowSize = *it;
  GameSettings::Store(next);
  Refresh();
}

void Settingsmenu::Togglelefthanded() {
  GameSettings next = GameSettings::Current();
  next.leftHanded = !next.leftHanded;
  GameSettings::Store(next);
  Refresh();
}

namespace {

// Left becomes right for `go` and everything below it: anchors, pivot and offset.
void Mirror(GameObject& go) {
  if (auto* rect = go.GetComponent<RectTransform>()) {
    const Vector2 lo = rect->anchorMin(), hi = rect->anchorMax(), pivot = rect->pivot();
    const Vector2 at = rect->anchoredPosition();
    rect->SetAnchorMin({1.0f - hi.x, lo.y});
    rect->SetAnchorMax({1.0f - lo.x, hi.y});
    rect->SetPivot({1.0f - pivot.x, pivot.y});
    rect->SetAnchoredPosition({-at.x, at.y});
  }
  for (Transform* child : go.transform().children()) Mirror(*child->gameObject());
}

}  // namespace

void Mirroredlayout::Follow() {
  if (GameSettings::Current().leftHanded == mirrored_) return;
  mirrored_ = !mirrored_;
  Mirror(*gameObject());
}

}  // namespace menus
