// The pages of the menu scene: the main menu, the mode, zone and level selection pages and the
// settings overlay, plus two small interface helpers. Every page is a component on its own
// object and publishes itself in `Obj` when created; all but the main menu switch their object
// off at that moment, so the scene opens on the main menu alone.
//
// A page's show operation switches its object on, fires "Setin" on `Setanim` and does the
// page's own steps. Its hide operation fires "Setout", shows the main menu's fade overlay (not
// on the mode selection page) and calls the page's Disablenow after the close delay (1 s; 0.5 s
// on the mode selection page). Navigation hides the current page and calls the next page's
// show operation by name after 0.15 s (0.5 s for the zone page's Showmodenow). Operations
// marked "click" play the menu's button sound.
//
// A page takes touches from its show to its hide: while it slides out it is still drawn, but a
// tap on it must not open a second page. A show also cancels a close still pending from an
// earlier hide, so a page brought back quickly stays up.
//
// All of it runs on the main thread; the fields are wired by the scene builder.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/core.h"
#include "platform/core/math.h"
#include "platform/ui/event_system.h"

namespace platform {
class Animator;
class AudioSource;
class Image;
class Scrollbar;
class Text;
struct Sprite;
}  // namespace platform

namespace menus {

// Lets `page`'s object and everything on it take touches (on) or pass them through (off), by
// the ray caster of the object's own canvas (one is added when the scene gave it none).
void PageTakesTouches(platform::Component& page, bool on);

// The main menu and owner of the objects every page shares.
class Menupage : public platform::Component {
 public:
  static platform::Ref<Menupage> Obj;
  // True once the menu scene has been entered in this process; a later entry (back from a
  // level) opens the upgrade page instead of the main menu.
  static bool Isstarted;

  platform::Ref<platform::Animator> Setanim;
  platform::Ref<platform::Animator> Bganim;  // on the background animation's image
  platform::Ref<platform::GameObject> Fadeobj;
  platform::Ref<platform::AudioSource> AudiosourceMenu;
  platform::Ref<platform::AudioSource> Selectionaudiosource;
  platform::Ref<platform::AudioSource> Butttonsound;
  platform::Ref<platform::Image> Bgimage;
  std::shared_ptr<platform::Sprite> Normlabg, Levelsbg, Upgradebg, Teamselecitonbg;
  platform::Ref<platform::GameObject> Loadingset;  // carries the loading overlay
  platform::Color Colorvalue;

  // Plays the menu's click; nothing without a main menu.
  static void Playbuttonsound();

  void Menupageup();
  void MenupageDown();
  void Disablenow();
  // Switches the background animation on or off and tints its image.
  void BganimStatus(bool status, platform::Color colour);
  // Menu music on (true) or the selection pages' music on (false); the other one is muted.
  void MenuMusic(bool menu);
  // Switches the shared background image on with `sprite`.
  void ShowBackground(const std::shared_ptr<platform::Sprite>& sprite);

  void ShowModeselectionpage();
  void ShowUpgradenow(int unused);
  void ShowMissionsspage();
  void ShowSettingsnow();
  void ShowTeamselecionpage();
  // The achievements and leaderboard entries; the page-action manager has nothing behind them.
  void Showachievements();
  void Showleaderboard();

 protected:
  void Awake() override;
  void OnEnable() override;

 private:
  void OpenUpgradepage();
  bool enabledBefore_ = false;
};

class Modeselectionpage : public platform::Component {
 public:
  static platform::Ref<Modeselectionpage> Obj;
  platform::Ref<platform::Animator> Setanim;
  platform::Ref<platform::Text> Storetext;  // coins

  void Modeselectionup();
  void ModeselectionDown();
  void Disablenow();
  void Singmodesleected();
  void ShowTeammode();
  void ShowMenunow();

 protected:
  void Awake() override;
};

class Zoneselectionpage : public platform::Component {
 public:
  static platform::Ref<Zoneselectionpage> Obj;
  platform::Ref<platform::Animator> Setanim;
  platform::Ref<platform::Text> Availablecash;
  platform::Color Colorvalue;

  // Also reports the level selection page to the page-action manager, when there is one.
  void Zoneselectionup();
  void ZoneselectionDown();
  void Disablenow();
  void ShowUpgradepage();
  void ShowMenunow();
  void Showmodenow();
  void ShoTeamselectionnow();
  void Zoneclicked(int Number);

 protected:
  void Awake() override;
};

// The level selection page: element i of the lists belongs to level i+1.
class Missionselectionpage : public platform::Component {
 public:
  static platform::Ref<Missionselectionpage> Obj;
  platform::Ref<platform::Animator> Setanim;
  std::vector<platform::Ref<platform::GameObject>> Totallocks;
  std::vector<platform::Ref<platform::GameObject>> Totalunlocks;  // same length as Totallocks
  platform::Ref<platform::Scrollbar> _scrollrectref;              // 0..1
  platform::Color Colorvalue;
  platform::Ref<platform::Text> Availablecash;

  void Missionselectionup();
  void MissionselectionDown();
  void Disablenow();
  // Levels 1 to the saved unlocked count show their buttons, the rest their locks.
  void CheckAllLevels();
  // Starts level `Number` (1..30) when it is unlocked; a locked level or a number outside the
  // levels starts nothing (logged). Clicks in every case.
  void Challengeclicked(int Number);
  // Names "Ingame1" as the scene to load and brings up the loading overlay; the argument is
  // not used.
  void GotoIngame(const std::string& unused);
  void ShowUpgradepage();
  void ShowMenunow();
  void Showmodenow();
  void ShoTeamselectionnow();

  // The saved number of unlocked levels, at least 1.
  static int UnlockedLevels();

 protected:
  void Awake() override;
};

// The settings overlay. The sound choice lives in memory only: every process starts with sound
// on, and it survives re-entering the menu scene.
class Settingspage : public platform::Component {
 public:
  static platform::Ref<Settingspage> Obj;
  static bool IsMute;
  platform::Ref<platform::Animator> Setanim;
  platform::Ref<platform::GameObject> Soundon;   // shown while muted: offers sound on
  platform::Ref<platform::GameObject> Soundoff;  // shown while sounding: offers sound off

  void Settingsup();
  void SettingsDown();
  void Disablenow();
  void ShowMenunow();
  void Soundonfunc();
  void Soundofffunc();
  void CheckSoundStatus();

 protected:
  void Awake() override;
};

// The level grid's scroll. The levels stand in columns on a strip that may be wider than the
// grid's own rectangle; the grid shows the whole columns that fit and hides the others, so no
// part of the strip lies over the page's other controls. The strip follows the scroll bar's
// value (0: the first column at the left, 1: the last column at the right), and the bar moves
// with the mouse wheel (one column a notch), a drag across the grid and the two arrow buttons.
// The arrows are shown only while some columns are hidden. Works at any window size: the number
// of columns shown is worked out each frame from the grid's width.
class Levelsgrid : public platform::Component,
                   public platform::IBeginDragHandler,
                   public platform::IDragHandler,
                   public platform::IEndDragHandler {
 public:
  // Left to right; each a group holding one column of level buttons and locks.
  std::vector<platform::Ref<platform::GameObject>> Columns;
  platform::Ref<platform::Scrollbar> Bar;
  platform::Ref<platform::GameObject> Previousarrow, Nextarrow;
  // Drawn inside the bar where the shown columns lie along the strip (optional).
  platform::Ref<platform::GameObject> Barhandle;
  float Columnwidth = 150.0f;  // between the centres of two columns, reference pixels, > 0

  // Moves the strip by `columns` (positive: towards the last level), within its ends.
  void Scrollby(int columns);
  // The whole columns the grid's width holds (1 to the column count), and the leftmost shown.
  int Visiblecolumns() const;
  int Firstcolumn() const;
  // The column holding the element called `name` (a level's button or lock), -1 for none.
  int Columnholding(const std::string& name) const;

  void OnBeginDrag(platform::PointerEventData& data) override;
  void OnDrag(platform::PointerEventData& data) override;
  void OnEndDrag(platform::PointerEventData& data) override;

 protected:
  void LateUpdate() override;

 private:
  // Places the columns for the bar's value and the grid's width.
  void Arrange();
  int Hiddencolumns() const;

  int dragStart_ = 0;     // the first column shown when the drag began
  float dragPixels_ = 0;  // how far the pointer has moved along x since then
};

// A switch of the game's sound on a page of the level: its label reads "SOUND: ON" or
// "SOUND: OFF", and a click turns the sound the other way. It shares the menu's sound choice
// (Settingspage::IsMute), so it too lasts for the rest of the process.
class Soundswitch : public platform::Component {
 public:
  platform::Ref<platform::Text> Label;

  void Toggle();
  // Writes the present state on the label.
  void Show();

 protected:
  void OnEnable() override;
};

// Switches the canvas of its object, with its input ray caster and scaler, on and off with the
// object.
class Canvashandler : public platform::Component {
 protected:
  void OnEnable() override;
  void OnDisable() override;
};

// Keyboard help: Tab hides the two help texts and shows the first one again; the second one is
// destroyed at the first hide.
class ControlsInfo : public platform::Component {
 public:
  platform::Ref<platform::GameObject> Text01, Text02;
  bool ShowHide = false;

 protected:
  void Update() override;
};

// The main menu's fade overlay, switching itself off `Timedelay` seconds after each time it is
// shown.
class Fadeout : public platform::Component {
 public:
  float Timedelay = 1.0f;

 protected:
  void OnEnable() override;

 private:
  void Disableobjnow();
};

}  // namespace menus
