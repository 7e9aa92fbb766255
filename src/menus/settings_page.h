// The game's settings page: look sensitivity and invert Y, the three volumes, the window's
// vsync and full screen, and a frame-rate counter. Every value lives in the store under its own
// key; the window front end reads them through GameSettings::Current() each frame.
#pragma once

#include <array>
#include <string>

#include "menus/key_bindings.h"
#include "platform/core/core.h"

namespace platform {
class Slider;
class Text;
}  // namespace platform

namespace menus {

inline constexpr const char* kInvertYKey = "SettingsInvertY";            // 0 or 1
inline constexpr const char* kMasterVolumeKey = "SettingsMasterVolume";  // 0..1
inline constexpr const char* kMusicVolumeKey = "SettingsMusicVolume";    // 0..1
inline constexpr const char* kEffectsVolumeKey = "SettingsEffectsVolume";  // 0..1
inline constexpr const char* kVsyncKey = "SettingsVsync";                // 0 or 1
inline constexpr const char* kFullScreenKey = "SettingsFullScreen";      // 0 or 1
inline constexpr const char* kFrameCounterKey = "SettingsFrameCounter";  // 0 or 1
inline constexpr const char* kLeftHandedKey = "SettingsLeftHanded";      // 0 or 1
inline constexpr const char* kWindowSizeKey = "SettingsWindowSize";      // one of kWindowSizes
// How fast the final-kill camera runs: a factor of game time from 0.5 to 2 (1 the normal pace).
inline constexpr const char* kFinalKillSpeedKey = "SettingsFinalKillSpeed";
inline constexpr float kFinalKillSpeeds[] = {0.5f, 1.0f, 2.0f};  // SLOW, NORMAL, FAST

struct WindowSize {
  int width = 1280, height = 720;
  bool operator==(const WindowSize&) const = default;
};
// The sizes the page offers for a window (not full screen), stored as "1280x720".
inline constexpr WindowSize kWindowSizes[] = {{1280, 720}, {1600, 900}, {1920, 1080}, {800, 600}};

struct GameSettings {
  bool invertY = false;
  float masterVolume = 1.0f, musicVolume = 1.0f, effectsVolume = 1.0f;
  bool vsync = true;
  bool fullScreen = false;
  bool frameCounter = false;
  bool leftHanded = false;
  WindowSize windowSize;
  float finalKillSpeed = 1.0f;
  KeyBindings keys = KeyBindings::Defaults();

  // Every setting from the store. A stored value of another type or out of its range gives the
  // default, with a warning naming the key; the stored value is left as it is.
  static GameSettings Read();
  // The values last read or stored; read from the store at the first call.
  static const GameSettings& Current();
  // Reads the store again (a scene opens, or the store was replaced).
  static void Reload();
  // Stores every value that differs from Current() and makes `next` current.
  static void Store(const GameSettings& next);

  bool operator==(const GameSettings&) const = default;
};

// The page. It sits on its own canvas above the scene's pages with a backdrop that takes every
// touch, so nothing beneath it reacts while it is open.
class Settingsmenu : public platform::Component {
 public:
  static platform::Ref<Settingsmenu> Obj;

  platform::Ref<platform::Slider> Sensitivityslider;  // the look step 0..10, as the pause page's
  platform::Ref<platform::Slider> Mastervolumeslider, Musicvolumeslider, Effectsvolumeslider;
  platform::Ref<platform::Text> Invertytext, Vsynctext, Fullscreentext, Framecountertext,
      Windowsizetext, Lefthandedtext, Finalkillspeedtext;
  // The two tabs: the settings above, and the key of every action.
  platform::Ref<platform::GameObject> Generaltab, Keystab;
  platform::Ref<platform::Text> Tabtext;  // the tab button's label: the other tab's name
  // The KEYS tab: per action its main and spare place's label, and the line that says what
  // happens ("PRESS A KEY FOR FIRE", a swap, a refused key).
  std::array<std::array<platform::Ref<platform::Text>, kKeySlots>, kKeyActionCount> Keytexts;
  platform::Ref<platform::Text> Keystatustext;

  // Opens the page of the active scene; nothing when the scene has none.
  static void Open();
  static bool IsOpen();
  void Close();

  void Sensitivitychanged(float value);
  void Volumechanged();
  void Toggleinverty();
  void Togglevsync();
  void Togglefullscreen();
  void Toggleframecounter();
  // The next of kWindowSizes, after the last the first.
  void Nextwindowsize();
  void Togglelefthanded();
  // The next of kFinalKillSpeeds, after the last the first.
  void Nextfinalkillspeed();
  // Shows the other tab.
  void Toggletab();
  bool KeysTabShown() const;

  // Starts waiting for the key of `action`'s place `slot`; the row says "PRESS A KEY".
  void Startrebind(KeyAction action, int slot);
  // The page of the active scene is waiting for a key (the window hands it every key and
  // mouse button then, and nothing else sees them).
  static bool Capturing();
  // The key or mouse button pressed while waiting: Escape cancels, a reserved key is refused
  // with the reason on the status line, anything else becomes the binding (a key another action
  // held swaps places with it). False when the page was not waiting.
  static bool Keypressed(platform::KeyCode key);
  // Every action back to its default keys.
  void Resetkeys();

 protected:
  void Awake() override;
  void OnEnable() override;
  void Update() override;

 private:
  void Refresh();
  void FollowScreen();
  bool shownFullScreen_ = false;
  void RefreshKeys();

  bool capturing_ = false;
  KeyAction captureAction_ = KeyAction::kFire;
  int captureSlot_ = 0;
  std::string status_;
};

// Mirrors the touch controls below its object left for right while the left-handed setting is
// on, and back when it goes off.
class Mirroredlayout : public platform::Component {
 protected:
  void OnEnable() override { Follow(); }  // a control set shown mirrored from its first frame
  void Update() override { Follow(); }

 private:
  void Follow();
  bool mirrored_ = false;
};

// The label of a switch: "INVERT Y: ON".
std::string SwitchLabel(const std::string& name, bool on);
// "1280x720", as stored; "WINDOW 1280 x 720", as the page shows it.
std::string SizeText(WindowSize size);
std::string SizeLabel(WindowSize size);
// "FINAL KILL: SLOW" / "NORMAL" / "FAST", or the factor ("FINAL KILL: 1.5X") for a stored value
// between them.
std::string FinalKillSpeedLabel(float speed);

}  // namespace menus
