// The menu scene's pages: how the scene opens, the page changes with their delays and fade,
// the level list and its locks, the level start and the sound setting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/links.h"
#include "menu_fixture.h"
#include "platform/input/input.h"
#include "platform/services/kv_store.h"
#include "platform/services/screen.h"
#include "platform/ui/widgets.h"

using namespace menus;
using platform::PlayerPrefs;

namespace {

class MenuPages : public testing_support::MenuScene {
 protected:
  void SetUnlocked(int levels) {
    PlayerPrefs::SetInt(battle::Upgradepage::Totalmissionsunlocked, levels);
  }
  void OpenLevelPage() {
    Tap("Menulevelsbutton");
    RunFor(1.2f);
    ASSERT_TRUE(Shown("Missionselectionpage"));
  }
  // Switched on by the page, shown or in a column scrolled out of view.
  static bool SwitchedOn(const std::string& name) {
    for (platform::GameObject* go : platform::Engine::Current().AllObjects()) {
      if (go->name() == name) return go->activeSelf();
    }
    return false;
  }
  // The levels of the first row in view, left to right, from their buttons and locks.
  static std::vector<int> FirstRowShown() {
    std::vector<int> shown;
    for (int k = 1; k <= 10; ++k) {
      if (Shown("Levelbutton" + std::to_string(k)) || Shown("Levellock" + std::to_string(k))) {
        shown.push_back(k);
      }
    }
    return shown;
  }
};

TEST_F(MenuPages, TheFirstEntryStaysOnTheMainMenuAndAnEntryBackFromALevelOpensTheUpgradePage) {
  LoadMenu();
  EXPECT_TRUE(Menupage::Isstarted);
  EXPECT_EQ(platform::Screen::sleepTimeout, platform::Screen::kNeverSleep);
  // An entry back from a level opens the upgrade page after 0.15 s, so 1.5 s without it shows that
  // the first entry does not schedule it at all.
  RunFor(1.5f);
  EXPECT_TRUE(Shown("Menupage"));
  for (const char* page : {"Modeselectionpage", "Zoneselectionpage", "Missionselectionpage",
                           "Upgradepage", "Settingspage", "Loadingset"}) {
    EXPECT_FALSE(Shown(page)) << page;
  }

  // The same process enters the scene again, as "home" in a level does.
  LoadMenu();
  EXPECT_FALSE(Shown("Upgradepage"));
  // LoadMenu has already run one frame, and 0.1 s more is still short of 0.15 s. The next 0.1 s
  // crosses it, which brackets the delay from both sides.
  RunFor(0.1f);
  EXPECT_FALSE(Shown("Upgradepage")) << "before 0.15 s";
  RunFor(0.1f);
  EXPECT_TRUE(Shown("Upgradepage"));
  EXPECT_TRUE(Shown("Upgradecam"));
  // The main menu page may still be up while the upgrade page comes in. About 1.2 s after the
  // entry it has to be gone.
  RunFor(1.0f);
  EXPECT_FALSE(Shown("Menupage"));
}

TEST_F(MenuPages, TheModePageClosesAfterHalfASecondWithoutFadeAndTheOthersAfterOneSecondWithIt) {
  LoadMenu();
  struct Case {
    std::string button;  // leaves the page `page`, reached by `open`
    std::string page;
    std::vector<std::string> open;
    float closeDelay;
    bool fades;
  };
  const std::vector<Case> cases{
      {"Modebackbutton", "Modeselectionpage", {"Menuplaybutton"}, 0.5f, false},
      {"Levelsbackbutton", "Missionselectionpage", {"Menulevelsbutton"}, 1.0f, true},
      {"Menuplaybutton", "Menupage", {}, 1.0f, true},
      {"Settingsclosebutton", "Settingspage", {"Menusettingsbutton"}, 1.0f, true},
  };
  // The cases share one loaded scene, so each must leave the main menu page showing for the next
  // one's `open` steps.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    for (const std::string& step : c.open) {
      Tap(step);
      RunFor(1.5f);
    }
    ASSERT_TRUE(Shown(c.page));
    // A fade left over from the steps in `open` would make the check after the tap pass or fail
    // for the wrong reason.
    ASSERT_FALSE(Shown("Fadeobj"));
    Tap(c.button);
    EXPECT_EQ(Shown("Fadeobj"), c.fades);
    // Brackets the delay: a page that closes after 0.5 s is still there at 0.4 s and gone at 0.55
    // s, and one that closes after 1 s is there at 0.9 s and gone at 1.05 s.
    RunFor(c.closeDelay - 0.1f);
    EXPECT_TRUE(Shown(c.page)) << "it slides out first";
    RunFor(0.15f);
    EXPECT_FALSE(Shown(c.page));
    RunFor(1.5f);  // the fade has gone again; back to the main menu for the next case
    EXPECT_FALSE(Shown("Fadeobj"));
    // Menuplaybutton leads away from the main menu to the mode page, so that case has to be backed
    // out of before the settings case can tap Menusettingsbutton.
    if (!Shown("Menupage")) {
      if (Shown("Modeselectionpage")) Tap("Modebackbutton");
      RunFor(1.5f);
    }
  }
}

// A closing page is still drawn while it slides out; a second tap on it must not open a second
// page over the first one.
TEST_F(MenuPages, AClosingPageTakesNoTapsSoASecondQuickTapOpensNoSecondPage) {
  struct Case {
    bool onUpgradePage;  // else on the main menu
    std::string first, second;  // two buttons of that page, tapped one right after the other
    std::string closed, opened, notOpened;
  };
  const std::vector<Case> cases{
      {false, "Menuplaybutton", "Menulevelsbutton", "Menupage", "Modeselectionpage",
       "Missionselectionpage"},
      {false, "Menulevelsbutton", "Menuupgradebutton", "Menupage", "Missionselectionpage",
       "Upgradepage"},
      {true, "Upgradebackbutton", "Upgrademodebutton", "Upgradepage", "Menupage",
       "Modeselectionpage"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first + " then " + c.second);
    Menupage::Isstarted = false;
    LoadMenu();
    RunFor(1.5f);
    if (c.onUpgradePage) OpenUpgradePage();
    Tap(c.first);
    const int clicks = Clicks();
    Tap(c.second);
    EXPECT_EQ(Clicks(), clicks) << "the second tap reached a button";
    RunFor(1.5f);
    EXPECT_TRUE(Shown(c.opened));
    EXPECT_FALSE(Shown(c.notOpened));
    EXPECT_FALSE(Shown(c.closed));
  }
}

// "Setin" slides a page in from the right, "Setout" slides it off to the left; every show starts
// from the right again, also after a page was switched off half-way out.
TEST_F(MenuPages, PagesSlideInFromTheRightAndOutToTheLeft) {
  LoadMenu();
  RunFor(1.5f);
  auto x = [](const char* page) { return ScreenRect(platform::GameObject::Find(page)).x; };
  const float rest = x("Menupage");
  const float width = ScreenRect(platform::GameObject::Find("Menupage")).width;
  ASSERT_GT(width, 0.0f);
  Tap("Menuplaybutton");
  RunFor(0.1f);
  EXPECT_LT(x("Menupage"), rest) << "the main menu is on its way out";
  RunFor(0.08f);  // the mode page has just come
  ASSERT_TRUE(Shown("Modeselectionpage"));
  const float entering = x("Modeselectionpage");
  EXPECT_GT(entering, rest + width / 2) << "it comes from the right";
  // The heading's own slide runs inside the page: it drops in from above.
  platform::Transform& heading = platform::GameObject::Find("Modetitle")->transform();
  const float headingFrom = heading.localPosition().y;
  RunFor(0.1f);
  EXPECT_LT(x("Modeselectionpage"), entering);
  EXPECT_GT(x("Modeselectionpage"), rest);
  EXPECT_LE(x("Menupage"), rest - width) << "the main menu is out of sight";
  RunFor(0.3f);
  EXPECT_FLOAT_EQ(x("Modeselectionpage"), rest);
  EXPECT_LT(heading.localPosition().y, headingFrom - 100.0f);

  // On the upgrade page, PLAY switches the page off at once; back on it slides in anew.
  Tap("Singlemodebutton");
  RunFor(1.5f);
  Tap("Gunplaybutton");
  RunFor(0.5f);
  Tap("Levelsupgradebutton");
  RunFor(0.2f);
  ASSERT_TRUE(Shown("Upgradepage"));
  EXPECT_GT(x("Upgradepage"), rest);
  RunFor(0.3f);
  EXPECT_FLOAT_EQ(x("Upgradepage"), rest);
}

// A player who goes back before the page he left has closed finds it up and working.
TEST_F(MenuPages, APageShownAgainBeforeItsCloseStaysUpAndTakesTaps) {
  LoadMenu();
  RunFor(1.5f);
  Tap("Menuplaybutton");
  RunFor(0.5f);
  Tap("Modebackbutton");  // the main menu comes back at 0.65 s; its close was due at 1 s
  RunFor(1.5f);
  ASSERT_TRUE(Shown("Menupage"));
  EXPECT_FALSE(Shown("Modeselectionpage"));
  Tap("Menuplaybutton");
  RunFor(0.5f);
  EXPECT_TRUE(Shown("Modeselectionpage"));
}

TEST_F(MenuPages, TheLevelPageOpensTheUnlockedLevelsAndScrollsToThemFromFourOn) {
  struct Case {
    int unlocked;
    float scroll;  // expected value; the list starts at 0.5 to show an untouched position
  };
  for (const Case& c : std::vector<Case>{{1, 0.5f}, {3, 0.5f}, {4, 4.0f / 30.0f}, {30, 1.0f}}) {
    SCOPED_TRACE(c.unlocked);
    SetUnlocked(c.unlocked);
    LoadMenu();
    RunFor(1.5f);
    if (Shown("Upgradepage")) {  // every entry after the first lands here
      Tap("Upgradebackbutton");
      RunFor(1.5f);
    }
    Missionselectionpage::Obj->_scrollrectref->SetValue(0.5f);
    OpenLevelPage();
    for (int k = 1; k <= 30; ++k) {
      EXPECT_EQ(SwitchedOn("Levelbutton" + std::to_string(k)), k <= c.unlocked) << k;
      EXPECT_EQ(SwitchedOn("Levellock" + std::to_string(k)), k > c.unlocked) << k;
    }
    EXPECT_FLOAT_EQ(Missionselectionpage::Obj->_scrollrectref->value(), c.scroll);
  }
}

// At 1280 x 720 a row of ten levels fits between the arrows: no arrow and no bar show.
TEST_F(MenuPages, AtTheReferenceSizeTheLevelGridShowsAllTenColumnsWithNothingToScroll) {
  SetUnlocked(1);
  LoadMenu();
  RunFor(1.5f);
  OpenLevelPage();
  Levelsgrid* grid = platform::GameObject::Find("Levelsgrid")->GetComponent<Levelsgrid>();
  EXPECT_EQ(grid->Visiblecolumns(), 10);
  EXPECT_EQ(FirstRowShown(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_FALSE(Shown("Levelsprevbutton"));
  EXPECT_FALSE(Shown("Levelsnextbutton"));
  EXPECT_FALSE(Shown("Levelscrollbar"));
  // Every level of the row lies inside the window.
  for (int k = 1; k <= 10; ++k) {
    const auto corners = CornersOf((k == 1 ? "Levelbutton" : "Levellock") + std::to_string(k));
    EXPECT_GE(corners[0].x, 0.0f) << k;
    EXPECT_LE(corners[2].x, 1280.0f) << k;
  }
}

// A window too narrow for all ten (800 x 600) shows the whole columns its width
// holds; the arrows, the wheel and a drag across the levels move it a column at a time, never
// past either end.
TEST_F(MenuPages, TheLevelGridScrollsByArrowsWheelAndDragWithinItsEnds) {
  struct NarrowWindow {
    NarrowWindow() { platform::Screen::SetResolution(800, 600, false); }
    ~NarrowWindow() { platform::Screen::SetResolution(1280, 720, false); }
  } narrow;
  SetUnlocked(1);
  LoadMenu();
  RunFor(1.5f);
  OpenLevelPage();
  Levelsgrid* grid = platform::GameObject::Find("Levelsgrid")->GetComponent<Levelsgrid>();
  const int shown = grid->Visiblecolumns();
  ASSERT_GE(shown, 2);
  ASSERT_LE(shown, 8) << "ten do not fit";
  const int last = 10 - shown + 1;  // the first column shown at the far end
  auto row = [shown](int first) {
    std::vector<int> out;
    for (int k = first; k < first + shown; ++k) out.push_back(k);
    return out;
  };
  EXPECT_EQ(FirstRowShown(), row(1));
  EXPECT_FALSE(Shown("Levelsprevbutton")) << "nothing lies to the left";
  ASSERT_TRUE(Shown("Levelsnextbutton"));
  EXPECT_TRUE(Shown("Levelscrollbar"));

  Tap("Levelsnextbutton");
  EXPECT_EQ(FirstRowShown(), row(2));
  EXPECT_TRUE(Shown("Levelsprevbutton"));

  for (int k = 2; k < last; ++k) {
    platform::InputSystem::Get().Scroll(-1.0f);  // the wheel turned down: towards later levels
    Step();
    EXPECT_EQ(FirstRowShown(), row(k + 1));
  }
  EXPECT_FALSE(Shown("Levelsnextbutton")) << "nothing lies to the right";
  EXPECT_FLOAT_EQ(Missionselectionpage::Obj->_scrollrectref->value(), 1.0f);
  platform::InputSystem::Get().Scroll(-1.0f);
  Step();
  EXPECT_EQ(FirstRowShown(), row(last)) << "stops at its end";

  // A finger on a lock, dragged one column to the right, then far further: the grid stops at
  // its first column.
  const std::string held = "Levellock" + std::to_string(last + 1);
  const std::string next = "Levellock" + std::to_string(last + 2);
  const float column = CentreOf(next).x - CentreOf(held).x;
  const int finger = fingers.Press(CentreOf(held));
  Step();
  fingers.Move(finger, CentreOf(held) + platform::Vector2(column + 10.0f, 0.0f));
  Step();
  EXPECT_EQ(FirstRowShown(), row(last - 1));
  fingers.Move(finger, CentreOf(held) + platform::Vector2(12.0f * column, 0.0f));
  Step();
  fingers.Release(finger);
  Step();
  EXPECT_EQ(FirstRowShown(), row(1));
  EXPECT_FALSE(Shown("Levelsprevbutton")) << "nothing lies to the left";
  EXPECT_FLOAT_EQ(Missionselectionpage::Obj->_scrollrectref->value(), 0.0f);
  EXPECT_TRUE(platform::GameObject::Find("Levellockedmessage")->GetComponent<platform::Text>()->text().empty())
      << "the drag tapped no lock";
}

TEST_F(MenuPages, TappingALockedLevelSaysWhichWinOpensItAndStaysOnThePage) {
  SetUnlocked(3);
  LoadMenu();
  RunFor(1.5f);
  if (Shown("Upgradepage")) {
    Tap("Upgradebackbutton");
    RunFor(1.5f);
  }
  OpenLevelPage();
  Tap("Levellock5");
  const platform::Text* why =
      platform::GameObject::Find("Levellockedmessage")->GetComponent<platform::Text>();
  EXPECT_EQ(why->text(), "Level 5 opens when you win level 4");
  EXPECT_TRUE(Shown("Missionselectionpage"));
}

TEST_F(MenuPages, ALevelStartsOnlyWhenItIsUnlockedAndEveryTryClicks) {
  SetUnlocked(4);
  LoadMenu();
  OpenLevelPage();
  struct Case {
    int number;
    bool starts;
  };
  // The refused numbers come first: 5 is the first locked level, 0 and -3 lie below the range and
  // 31 above it. Level 4 must stay last, because the loop does not reset the scene name and
  // loading overlay that a successful start leaves behind.
  for (const Case& c :
       std::vector<Case>{{5, false}, {0, false}, {31, false}, {-3, false}, {4, true}}) {
    SCOPED_TRACE(c.number);
    battle::UIcontrol::Levelselected = 1;
    const int clicks = Clicks();
    Missionselectionpage::Obj->Challengeclicked(c.number);
    EXPECT_EQ(Clicks(), clicks + 1);
    EXPECT_EQ(battle::UIcontrol::Levelselected, c.starts ? c.number : 1);
    // Level 4 loads the scene "Ingame1", so the scene name does not tell the level. Levelselected
    // carries the number.
    EXPECT_EQ(battle::Loadinganim::Levelname, c.starts ? "Ingame1" : "");
    EXPECT_EQ(Shown("Loadingset"), c.starts);
  }
  EXPECT_TRUE(Shown("Missionselectionpage")) << "it stays under the loading overlay";
}

TEST_F(MenuPages, SoundOffLastsWhileTheProcessRunsAndIsNeverStored) {
  LoadMenu();
  const auto keys = PlayerPrefs::Store().List();
  Tap("Menusettingsbutton");
  EXPECT_TRUE(Shown("Soundoff")) << "sounding: the button offers sound off";
  EXPECT_FALSE(Shown("Soundon"));
  RunFor(0.3f);  // slid in
  Tap("Soundoff");
  EXPECT_TRUE(Settingspage::IsMute);
  EXPECT_FLOAT_EQ(platform::AudioListener::volume(), 0.0f);
  EXPECT_TRUE(Shown("Soundon"));

  LoadMenu();  // back from a level
  RunFor(1.5f);
  Settingspage::Obj->Settingsup();
  EXPECT_TRUE(Shown("Soundon"));
  EXPECT_FALSE(Shown("Soundoff"));
  EXPECT_FLOAT_EQ(platform::AudioListener::volume(), 0.0f);
  // Nothing of it went to the store, so the next process starts with sound on.
  EXPECT_EQ(PlayerPrefs::Store().List(), keys);
  RunFor(0.3f);

  Tap("Soundon");
  EXPECT_FALSE(Settingspage::IsMute);
  EXPECT_FLOAT_EQ(platform::AudioListener::volume(), 1.0f);
}

// A page-action manager that records what the pages report.
class RecordingAds : public platform::Component, public battle::AdManagerLink {
 public:
  // Page and level number in the order of the calls, so a repeated or extra report makes the
  // comparison fail.
  std::vector<std::pair<battle::PageType, int>> pages;
  void RunActions(battle::PageType page, int LvlNo, int) override {
    pages.emplace_back(page, LvlNo);
  }
  // Action reports are dropped, which keeps the recorded list to page reports.
  void RunActions(battle::Actiontype, int, int) override {}
  void ShowMoreGames() override {}
  void ShowRewardVideoWithCallback(battle::RewardVideoCallback) override {}

 protected:
  // Publishing in Awake makes the recorder available before the scene is loaded again.
  void Awake() override { battle::Published<battle::AdManagerLink>::Set(this, this); }
};

TEST_F(MenuPages, TheMenuAndTheZonePageReportToThePageActionManagerWhenThereIsOne) {
  LoadMenu();  // none yet: nothing to report to, nothing fails
  auto* ads = Make("Admanager")->AddComponent<RecordingAds>();
  // Without this the recorder would go with the old scene when LoadMenu runs again, and the
  // reports would be lost.
  platform::DontDestroyOnLoad(ads->gameObject());
  Step();
  // Makes the next load a first entry again, so the upgrade page does not open.
  Menupage::Isstarted = false;
  LoadMenu();
  // Differs from the 1 set in SetUp, so the expected {LvlSelection, 6} shows that the zone page
  // reports the selected level.
  battle::UIcontrol::Levelselected = 6;
  Zoneselectionpage::Obj->Zoneselectionup();
  using P = battle::PageType;
  EXPECT_EQ(ads->pages, (std::vector<std::pair<P, int>>{{P::Menu, 1}, {P::LvlSelection, 6}}));
}

TEST_F(MenuPages, TabHidesTheHelpAndBringsBackOnlyTheFirstText) {
  LoadMenu();
  // Looked up while the help is visible and kept, so its own active flag can still be read after
  // Tab hides it.
  platform::GameObject* first = platform::GameObject::Find("Controlstext1");
  ASSERT_TRUE(first && Shown("Controlstext2"));
  fingers.TapKey(platform::KeyCode::kTab);
  Step(2);
  EXPECT_FALSE(first->activeSelf());
  EXPECT_EQ(platform::GameObject::Find("Controlstext2"), nullptr);
  fingers.TapKey(platform::KeyCode::kTab);
  Step(2);
  EXPECT_TRUE(first->activeSelf());
}

TEST_F(MenuPages, TheCanvasGoesWithItsObject) {
  LoadMenu();
  platform::GameObject* canvasObj = platform::GameObject::Find("Menucanvas");
  auto* canvas = canvasObj->GetComponent<platform::Canvas>();
  canvasObj->SetActive(false);
  // With || a single part left on fails the check, and the && below fails if a single part stays
  // off.
  EXPECT_FALSE(canvas->enabled() || canvas->raycasterEnabled() || canvas->scalerEnabled());
  canvasObj->SetActive(true);
  EXPECT_TRUE(canvas->enabled() && canvas->raycasterEnabled() && canvas->scalerEnabled());
}

}  // namespace
