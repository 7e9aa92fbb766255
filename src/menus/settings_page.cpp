/*
 * Reads, checks, caches and stores the game's settings, and runs the page that edits them.
 * Current() serves one cached copy, filled from the store on first use and again by Reload(). A
 * page handler copies that cache, changes the copy and passes it to Store(), which writes the keys
 * that need it, replaces the cache and hands the final-kill speed to its user; Refresh() then
 * draws from the cache. Look sensitivity goes straight to the store instead. The last part mirrors
 * a layout whenever the cached left-handed setting changes.
 */
#include "menus/settings_page.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <fmt/format.h>

#include "battle/finalbullet.h"
#include "battle/uicontrol.h"
#include "battle/saved_progress.h"
#include "platform/core/log.h"
#include "platform/services/kv_store.h"
#include "platform/services/screen.h"
#include "platform/ui/ui.h"
#include "player/sensitivity.h"

namespace menus {

using namespace platform;
using battle::Upgradepage;

namespace {

// Empty until the first read, which is how Current() knows that it still has to load.
std::optional<GameSettings>& Cached() {
  static std::optional<GameSettings> cached;
  return cached;
}

// The settings the game's own parts read from their fields.
void Apply(const GameSettings& s) { battle::Finalbullet::Playbackspeed = s.finalKillSpeed; }

// A missing key gives the fallback silently, while a stored 2 or a text gives it with a warning.
// Nothing is written back here.
bool ReadSwitch(const char* key, bool fallback) {
  const std::optional<PrefValue> v = PlayerPrefs::Get(key);
  if (!v) return fallback;
  if (v->type == PrefType::kInt && (v->i == 0 || v->i == 1)) return v->i == 1;
  log::Warning("settings: the stored {} is not 0 or 1; using {}", key, fallback ? 1 : 0);
  return fallback;
}

// A whole number 0 or 1 also counts as a volume. A stored NaN fails both range tests and so ends
// at the fallback.
float ReadVolume(const char* key, float fallback) {
  const std::optional<PrefValue> v = PlayerPrefs::Get(key);
  if (!v) return fallback;
  if (v->type == PrefType::kFloat && v->f >= 0.0f && v->f <= 1.0f) return v->f;
  if (v->type == PrefType::kInt && (v->i == 0 || v->i == 1)) return static_cast<float>(v->i);
  log::Warning("settings: the stored {} is not a volume from 0 to 1; using {}", key, fallback);
  return fallback;
}

// The text must match an offered size exactly, as SizeText writes it, so a size taken from the
// store is always an element of kWindowSizes.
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

// Any factor within the range is kept, not just the offered ones: 1.5 passes, so the label and the
// step button must cope with values between the list's entries.
float ReadFinalKillSpeed(const char* key, float fallback) {
  const std::optional<PrefValue> v = PlayerPrefs::Get(key);
  if (!v) return fallback;
  if (v->type == PrefType::kFloat && v->f >= 0.5f && v->f <= 2.0f) return v->f;
  if (v->type == PrefType::kInt && (v->i == 1 || v->i == 2)) return static_cast<float>(v->i);
  log::Warning("settings: the stored {} is not a speed from 0.5 to 2; using {}", key, fallback);
  return fallback;
}

KeyBindings ReadKeys(const char* key) {
  const std::optional<PrefValue> v = PlayerPrefs::Get(key);
  if (!v) return KeyBindings::Defaults();
  if (v->type == PrefType::kString) return KeyBindings::Parse(v->s);
  log::Warning("settings: the stored {} is not a text of key bindings; using the default keys",
               key);
  return KeyBindings::Defaults();
}

// A missing key is written even when the value is unchanged, so the first Store() fills in every
// absent key. A stored value that was refused on reading stays until the setting moves away from
// its fallback.
void StoreSwitch(const char* key, bool now, bool before) {
  if (now != before || !PlayerPrefs::HasKey(key)) PlayerPrefs::SetInt(key, now ? 1 : 0);
}

// Also stores the final-kill speed. It checks no range, so callers must pass a value that the
// matching reader will accept.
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
  s.finalKillSpeed = ReadFinalKillSpeed(kFinalKillSpeedKey, d.finalKillSpeed);
  s.keys = ReadKeys(kKeyBindingsKey);
  return s;
}

// The reference leads into the cache, which Store() and Reload() overwrite in place. Code that
// edits settings therefore takes a copy, and a held reference shows later changes.
const GameSettings& GameSettings::Current() {
  if (!Cached()) {
    Cached() = Read();
    Apply(*Cached());
  }
  return *Cached();
}

// Reads even when the cache is filled, and applies the result so that the final-kill speed follows
// a replaced store.
void GameSettings::Reload() {
  Cached() = Read();
  Apply(*Cached());
}

void GameSettings::Store(const GameSettings& next) {
  // Current() loads the cache if nothing has been read yet, so the comparisons below have real
  // stored values to work against.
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
  StoreVolume(kFinalKillSpeedKey, next.finalKillSpeed, before.finalKillSpeed);
  if (next.keys != before.keys || !PlayerPrefs::HasKey(kKeyBindingsKey)) {
    PlayerPrefs::SetString(kKeyBindingsKey, next.keys.Format());
  }
  Cached() = next;
  Apply(next);
}

std::string SwitchLabel(const std::string& name, bool on) {
  return name + (on ? ": ON" : ": OFF");
}

// Both the writer and ReadSize depend on this form; changing it would make sizes already stored
// unreadable.
std::string SizeText(WindowSize size) {
  return std::to_string(size.width) + "x" + std::to_string(size.height);
}

std::string SizeLabel(WindowSize size) {
  return "WINDOW " + std::to_string(size.width) + " x " + std::to_string(size.height);
}

// The names run in the order of kFinalKillSpeeds and must be changed along with it. Exact
// comparison works because 0.5, 1 and 2 have exact float values. Other factors get two significant
// digits, so 1.33 reads "FINAL KILL: 1.3X".
std::string FinalKillSpeedLabel(float speed) {
  const char* names[] = {"SLOW", "NORMAL", "FAST"};
  for (size_t i = 0; i < std::size(kFinalKillSpeeds); ++i) {
    if (speed == kFinalKillSpeeds[i]) return std::string("FINAL KILL: ") + names[i];
  }
  return fmt::format("FINAL KILL: {:.2g}X", speed);
}

// ---------------------------------------------------------------- the page

Ref<Settingsmenu> Settingsmenu::Obj;

// The page switches itself off, so Open() depends on Obj to reach it afterwards.
void Settingsmenu::Awake() {
  Obj = Ref<Settingsmenu>(this);
  gameObject()->SetActive(false);
}

void Settingsmenu::Open() {
  if (Obj) Obj->gameObject()->SetActive(true);
}

// Uses the state in the hierarchy, so a page below a switched-off parent counts as closed.
bool Settingsmenu::IsOpen() { return Obj && Obj->gameObject()->activeInHierarchy(); }

void Settingsmenu::Close() {
  capturing_ = false;
  gameObject()->SetActive(false);
}

void Settingsmenu::OnEnable() {
  // Comes first because the steps below compare with and draw from the cache.
  GameSettings::Reload();
  // The page opens on its first tab, waiting for nothing.
  capturing_ = false;
  status_.clear();
  // Toggletab() flips rather than selects, so it may be called only when the keys tab is the one
  // showing.
  if (KeysTabShown()) Toggletab();
  FollowScreen();
  Refresh();
}

void Settingsmenu::FollowScreen() {
  // The full-screen switch shows the window as it is, whichever way it got there (F11, the
  // command line), and keeps that for the next start.
  shownFullScreen_ = Screen::fullScreen;
  // Skips the copy and the store when the setting already agrees with the window.
  if (GameSettings::Current().fullScreen != Screen::fullScreen) {
    GameSettings next = GameSettings::Current();
    next.fullScreen = Screen::fullScreen;
    GameSettings::Store(next);
  }
}

// Compares each frame because the window can change its state without this page. Only the one
// label is redrawn, so a slider being dragged is left alone.
void Settingsmenu::Update() {
  if (Screen::fullScreen == shownFullScreen_) return;
  FollowScreen();
  SetLabel(Fullscreentext, "FULL SCREEN", shownFullScreen_);
}

void Settingsmenu::Refresh() {
  const GameSettings& s = GameSettings::Current();
  if (Sensitivityslider) {
    // The sliders are set without notifying. Otherwise Volumechanged(), run after the first volume
    // slider was set, would read the old positions of the other two and store them.
    Sensitivityslider->SetValueWithoutNotify(static_cast<float>(
        PlayerPrefs::GetInt(Upgradepage::Sensitivityvalue, Upgradepage::kDefaultSensitivity)));
  }
  if (Mastervolumeslider) Mastervolumeslider->SetValueWithoutNotify(s.masterVolume);
  if (Musicvolumeslider) Musicvolumeslider->SetValueWithoutNotify(s.musicVolume);
  if (Effectsvolumeslider) Effectsvolumeslider->SetValueWithoutNotify(s.effectsVolume);
  SetLabel(Invertytext, "INVERT Y", s.invertY);
  SetLabel(Vsynctext, "VSYNC", s.vsync);
  // Taken from the window itself and not from the setting, so the label shows the real state.
  SetLabel(Fullscreentext, "FULL SCREEN", Screen::fullScreen);
  SetLabel(Framecountertext, "FRAME RATE", s.frameCounter);
  SetLabel(Lefthandedtext, "LEFT-HANDED", s.leftHanded);
  if (Windowsizetext) Windowsizetext->SetText(SizeLabel(s.windowSize));
  if (Finalkillspeedtext) Finalkillspeedtext->SetText(FinalKillSpeedLabel(s.finalKillSpeed));
  RefreshKeys();
}

void Settingsmenu::RefreshKeys() {
  const KeyBindings& keys = GameSettings::Current().keys;
  for (int a = 0; a < kKeyActionCount; ++a) {
    for (int slot = 0; slot < kKeySlots; ++slot) {
      const Ref<Text>& text = Keytexts[static_cast<size_t>(a)][static_cast<size_t>(slot)];
      if (!text) continue;
      // The captured action and place count only while capturing_ is set; at other times they hold
      // leftovers of the last capture.
      const bool waiting =
          capturing_ && captureAction_ == static_cast<KeyAction>(a) && captureSlot_ == slot;
      const platform::KeyCode key = keys.Of(static_cast<KeyAction>(a))[static_cast<size_t>(slot)];
      text->SetText(waiting ? "PRESS A KEY" : key == platform::KeyCode::kNone ? "-" : KeyLabel(key));
      text->SetColor(waiting ? Color{1.0f, 0.85f, 0.3f, 1.0f} : Color{1.0f, 1.0f, 1.0f, 1.0f});
    }
  }
  if (Keystatustext) Keystatustext->SetText(status_);
}

void Settingsmenu::Toggletab() {
  const bool keys = !KeysTabShown();
  // A wait does not survive a change of tab, or the next key would be bound to a row the player no
  // longer sees. The status line is cleared only in that case; the result of a finished binding
  // stays.
  if (capturing_) {
    capturing_ = false;
    status_.clear();
  }
  if (Generaltab) Generaltab->SetActive(!keys);
  if (Keystab) Keystab->SetActive(keys);
  if (Tabtext) Tabtext->SetText(keys ? "GENERAL" : "KEYS");
  RefreshKeys();
}

// Reads the tab's own switch, which keeps its state while the page is closed; that lets OnEnable()
// find out which tab was left showing.
bool Settingsmenu::KeysTabShown() const { return Keystab && Keystab->activeSelf(); }

// A call during a wait moves the wait to the new place, and RefreshKeys() gives the former one its
// key label back. A slot outside the range is moved to the nearest valid one.
void Settingsmenu::Startrebind(KeyAction action, int slot) {
  capturing_ = true;
  captureAction_ = action;
  captureSlot_ = std::clamp(slot, 0, kKeySlots - 1);
  status_ = std::string("PRESS A KEY FOR ") + KeyActionLabel(action) + " (ESC CANCELS)";
  RefreshKeys();
}

// IsOpen() must be tested first, since it also makes sure that Obj is there to be read.
bool Settingsmenu::Capturing() { return IsOpen() && Obj->capturing_; }

// Returns true for every key that arrives during a wait, including Escape and a refused key, so
// the caller can treat it as used up.
bool Settingsmenu::Keypressed(platform::KeyCode key) {
  if (!Capturing()) return false;
  Settingsmenu& page = *Obj;
  const char* label = KeyActionLabel(page.captureAction_);
  // Tested before the reserved keys, so Escape always ends the wait and can never become a
  // binding.
  if (key == platform::KeyCode::kEscape) {
    page.capturing_ = false;
    page.status_ = std::string(label) + " KEEPS ITS KEY";
  } else if (IsReservedKey(key) || key == platform::KeyCode::kNone) {
    // Still waiting: the player picks another key.
    const bool digit = KeyToken(key).size() == 1 && KeyToken(key)[0] >= '0' && KeyToken(key)[0] <= '9';
    // A single digit or a token beginning with KP gives the gun wording, any other refused key the
    // movement wording. capturing_ stays set in this branch.
    const bool keypad = KeyToken(key).starts_with("KP");
    page.status_ = KeyLabel(key) + (digit || keypad ? " PICKS A GUN" : " MOVES") +
                   "; PRESS ANOTHER KEY";
  } else {
    page.capturing_ = false;
    GameSettings next = GameSettings::Current();
    // Must be read before Bind() changes the copy, because this is the key the other action
    // receives in a swap. If the place held R, the status line names the other action with R; if
    // it was empty, with NO KEY.
    const platform::KeyCode before =
        next.keys.Of(page.captureAction_)[static_cast<size_t>(page.captureSlot_)];
    const std::optional<KeyAction> other =
        next.keys.Bind(page.captureAction_, page.captureSlot_, key);
    GameSettings::Store(next);
    page.status_ = KeyLabel(key) + ": " + label;
    if (other) {
      page.status_ += std::string(", ") + KeyActionLabel(*other) + ": " +
                      (before == platform::KeyCode::kNone ? std::string("NO KEY") : KeyLabel(before));
    }
  }
  page.RefreshKeys();
  return true;
}

// Also ends a wait in progress. Only the bindings change; the other settings in the copy keep
// their values.
void Settingsmenu::Resetkeys() {
  capturing_ = false;
  GameSettings next = GameSettings::Current();
  next.keys = KeyBindings::Defaults();
  GameSettings::Store(next);
  status_ = "EVERY ACTION HAS ITS DEFAULT KEYS";
  RefreshKeys();
}

void Settingsmenu::Nextfinalkillspeed() {
  GameSettings next = GameSettings::Current();
  const auto* it =
      std::find(std::begin(kFinalKillSpeeds), std::end(kFinalKillSpeeds), next.finalKillSpeed);
  // A stored speed between the offered ones steps to the next one above it.
  if (it == std::end(kFinalKillSpeeds)) {
    // Needs kFinalKillSpeeds in ascending order: 1.5 is not found above, and the first entry
    // greater than it is 2.
    it = std::upper_bound(std::begin(kFinalKillSpeeds), std::end(kFinalKillSpeeds),
                          next.finalKillSpeed);
  } else {
    ++it;
  }
  // Running past the end wraps round, so 0.5, 1 and 2 lead to 1, 2 and 0.5.
  next.finalKillSpeed = it == std::end(kFinalKillSpeeds) ? kFinalKillSpeeds[0] : *it;
  GameSettings::Store(next);
  Refresh();
}

void Settingsmenu::Sensitivitychanged(float value) {
  // The same stored step as the pause page's slider, so either one moves the other.
  const int step = std::clamp(static_cast<int>(std::ceil(value)), 0, 10);
  // This value is not part of GameSettings, so it is saved here and copied into the player's own
  // field below.
  PlayerPrefs::SetInt(Upgradepage::Sensitivityvalue, step);
  player::Checkslidervalue::Sensitivityvalue = step;
  // The pause page stays open beneath: its slider must show the new step on return.
  if (battle::UIcontrol::Obj && battle::UIcontrol::Obj->Sensitivityslider) {
    battle::UIcontrol::Obj->Sensitivityslider->SetValueWithoutNotify(static_cast<float>(step));
  }
}

// Serves all three sliders by reading each of them; Store() then writes only the volumes that
// moved. A slider the scene lacks leaves its setting unchanged.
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
  // Flips the window's real state and not the stored flag, so a click does what the label promises
  // even if the two differ.
  next.fullScreen = !Screen::fullScreen;
  GameSettings::Store(next);
  // The window follows; should it refuse, the flag goes back and the label with it.
  Screen::fullScreen = next.fullScreen;
  // Marks the new state as already shown. If the window puts its flag back, Update() sees the
  // difference, stores the real state and corrects the label.
  shownFullScreen_ = next.fullScreen;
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
  // The end test comes first so that it + 1 is never formed from the end. 800x600 stands last in
  // the list, and from there the next size is 1280x720.
  it = it == std::end(kWindowSizes) || it + 1 == std::end(kWindowSizes) ? std::begin(kWindowSizes)
                                                                         : it + 1;
  next.windowSize = *it;
  GameSettings::Store(next);
  Refresh();
}

// The layouts need no call from here, since each Mirroredlayout compares the setting every frame.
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
    // The old values are all read before the first setter runs. Low and high anchors trade places
    // so that low stays below high: 0.1 to 0.3 becomes 0.7 to 0.9. A pivot of 0 becomes 1 and an
    // offset of 20 becomes -20. Doing it a second time leads back to the start, so the same
    // function also undoes the mirroring.
    const Vector2 lo = rect->anchorMin(), hi = rect->anchorMax(), pivot = rect->pivot();
    const Vector2 at = rect->anchoredPosition();
    rect->SetAnchorMin({1.0f - hi.x, lo.y});
    rect->SetAnchorMax({1.0f - lo.x, hi.y});
    rect->SetPivot({1.0f - pivot.x, pivot.y});
    rect->SetAnchoredPosition({-at.x, at.y});
  }
  // Children are placed relative to their parent, so each level has to be turned as well. An
  // object without a RectTransform is skipped, but those below it are still visited.
  for (Transform* child : go.transform().children()) Mirror(*child->gameObject());
}

}  // namespace

void Mirroredlayout::Follow() {
  // Mirror() flips whatever it finds, so it may run only when the setting and the present layout
  // disagree; without this test the controls would change sides every frame. mirrored_ starts
  // false, so the scene must supply the right-handed layout.
  if (GameSettings::Current().leftHanded == mirrored_) return;
  mirrored_ = !mirrored_;
  Mirror(*gameObject());
}

}  // namespace menus
