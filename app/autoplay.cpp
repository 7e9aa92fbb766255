#include "autoplay.h"

#include <fmt/format.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <memory>
#include <ostream>

#include "ads/ad_controller.h"
#include "ads/ad_manager.h"
#include "engagement/popup.h"
#include "autoplay_pilot.h"
#include "battle/finalbullet.h"
#include "battle/uicontrol.h"
#include "battle/saved_progress.h"
#include "bots/aiplayerflycontroller.h"
#include "bots/aiproperties.h"
#include "bots/spawning.h"
#include "battle/loadinganim.h"
#include "menus/pages.h"
#include "platform/audio/audio.h"
#include "platform/core/core.h"
#include "platform/nav/nav.h"
#include "platform/services/http.h"
#include "platform/physics/rigidbody.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/services/kv_store.h"
#include "platform/ui/ui.h"
#include "scenes/build_list.h"
#include "scenes/ingame1.h"
#include "weapons/gun_catalogue.h"

namespace skydive {

using namespace platform;
using battle::UIcontrol;

namespace {

constexpr float kFrame = 0.02f;  // seconds per headless frame: one physics step each

int TextNumber(const Ref<Text>& text) {
  if (!text) return 0;
  try {
    return std::stoi(text->text());
  } catch (...) {
    return 0;
  }
}

// Frames (each run by `frame`) until `done` holds or `seconds` of frames pass; false on time
// out.
template <class Frame, class Done>
bool RunUntil(Frame& frame, Done done, float seconds) {
  const int frames = static_cast<int>(seconds / kFrame);
  for (int i = 0; i < frames; ++i) {
    if (done()) return true;
    frame();
  }
  return done();
}

// Whether a full-screen ad covers the screen.
bool AdShown() {
  GameObject* page = GameObject::Find("AdPage");
  return page && page->activeInHierarchy();
}

// Meets the ads a player meets: an interstitial is looked at for a second and closed with its
// close control; a rewarded video is watched until it ends by itself.
class AdViewer {
 public:
  AdViewer(ScriptedInput& input, uint64_t seed) : hand_(input, seed) {}
  // Before each frame.
  void Look() {
    if (pressed_) {
      hand_.ReleaseAll();
      pressed_ = false;
    }
    if (!AdShown()) {
      seenFrames_ = 0;
      return;
    }
    ++seenFrames_;
    GameObject* label = GameObject::Find("Adtext");
    Text* text = label ? label->GetComponent<Text>() : nullptr;
    const bool video = text && text->text().ends_with(" video");
    if (!video && seenFrames_ == kReadFrames) pressed_ = hand_.TapByName("Adclosebutton");
  }

 private:
  static constexpr int kReadFrames = 50;  // one second
  AutoplayPilot hand_;
  int seenFrames_ = 0;
  bool pressed_ = false;
};

// One line per bot still alive: where it is and what holds it there, so a level that never
// ends says which bot keeps it open.
std::string DescribeLiveBots(Engine& engine) {
  std::string lines;
  int count = 0;
  auto add = [&](const GameObject& bot, const std::string& state) {
    lines += fmt::format("autoplay:   bot '{}' {} at {}\n", bot.name(), state,
                         ToString(bot.transform().position()));
    ++count;
  };
  using Sky = bots::AIplayerflycontroller;
  for (GameObject* o : engine.AllObjects()) {
    if (!o->activeInHierarchy()) continue;
    if (auto* sky = o->GetComponent<Sky>()) {
      if (sky->IsDead) continue;
      std::string state = sky->_Playeranimatestate == Sky::AIanimstate::Parachute
                              ? "in the air under its parachute"
                              : "in the air";
      // A body that has stopped with something just below it rests there.
      Rigidbody* body = sky->_Playerrigidbody.get();
      RaycastHit hit;
      if (body && Magnitude(body->velocity()) < 0.5f &&
          Physics::Raycast(o->transform().position(), Vector3(0, -1, 0), hit, 3.0f,
                           LayerMask::All().Without(27), QueryTriggerInteraction::kIgnore) &&
          hit.gameObject()) {
        GameObject* below = hit.gameObject();
        state = below->layer() == 31
                    ? fmt::format("on a roof ('{}', layer 31)", below->name())
                    : fmt::format("resting on '{}' (layer {})", below->name(), below->layer());
      }
      add(*o, state);
    } else if (auto* bot = o->GetComponent<bots::AIproperties>()) {
      if (bot->Isdead()) continue;
      NavMeshAgent* agent = bot->_Thisagent.get();
      add(*o, agent && agent->isOnNavMesh() ? "on the ground" : "on the ground, off the nav mesh");
    }
  }
  int waiting = 0;  // bots the helicopter has still to drop, in this wave and the next
  if (auto* chopper = bots::CreateAIfromchopper::Obj.get()) {
    waiting = std::max(0, chopper->Noofplayerstoinstantiate) +
              std::max(0, chopper->Playerstogerneratefornextwave);
  }
  return fmt::format("autoplay: {} bots alive, {} still in the helicopter{}\n", count, waiting,
                     count > 0 ? ":" : "") +
         lines;
}

// Quotes `word` for a shell when it holds anything but plain path characters.
std::string ShellWord(const std::string& word) {
  if (!word.empty() && word.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                              "0123456789_./-+=,:@") == std::string::npos) {
    return word;
  }
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// "a 1, b 2" (or with the given quote and separator, "\"a\": 1, \"b\": 2").
std::string Counts(const std::map<std::string, int>& counts, const char* quote = "",
                   const char* separator = " ") {
  std::string text;
  for (const auto& [name, count] : counts) {
    text += fmt::format("{}{}{}{}{}", text.empty() ? "" : ", ", quote, name, separator, count);
  }
  return text;
}

}  // namespace

std::string FormatResult(const LevelResult& r, bool json) {
  if (json) {
    return fmt::format(
        R"({{"level": {}, "outcome": "{}", "kills": {}, "target": {}, "headshots": {}, )"
        R"("deaths": {}, "reward": {}, "coins": {}, "spent": {}, "gun": {}, "coins_spent": {}, )"
        R"("waves": {}, "final_kill_camera": {}, "sim_seconds": {:.1f}, "interstitials": {{{}}}, )"
        R"("rewarded": {}, "revives": {}, "popups": {}, "popup_coins": {}}})",
        r.level, r.outcome, r.kills, r.target, r.headshots, r.deaths, r.reward, r.coins, r.spent,
        r.gun, r.coinsSpent, r.waves,
        r.finalKillCamera ? "true" : "false", r.simSeconds, Counts(r.interstitials, "\"", "\": "),
        r.rewarded, r.revives, r.popups, r.popupCoins);
  }
  return fmt::format(
      "level {:>2}  {:<8}  kills {}/{}  headshots {}  deaths {}  reward {}  coins {}  spent {}  "
      "gun {}  coins_spent {}  waves {}  final-kill camera {}  rewarded {}  revives {}  popups {}  "
      "popup_coins {}  {:.1f} s",
      r.level, r.outcome, r.kills, r.target, r.headshots, r.deaths, r.reward, r.coins, r.spent,
      r.gun, r.coinsSpent, r.waves,
      r.finalKillCamera ? "yes" : "no", r.rewarded, r.revives, r.popups, r.popupCoins,
      r.simSeconds);
}

bool ParseLevelRange(const std::string& text, int levelCount, int& first, int& last,
                     std::string& error) {
  auto parse = [](const std::string& s, int& out) {
    if (s.empty() || s.size() > 4 || s.find_first_not_of("0123456789") != std::string::npos) {
      return false;
    }
    out = std::stoi(s);
    return true;
  };
  size_t dash = text.find('-');
  bool ok = dash == std::string::npos
                ? parse(text, first) && parse(text, last)
                : parse(text.substr(0, dash), first) && parse(text.substr(dash + 1), last);
  if (!ok) {
    error = fmt::format("--levels: '{}' is not a level or a range like 1-5", text);
    return false;
  }
  if (first < 1 || last > levelCount || first > last) {
    error = fmt::format("--levels: {}-{} is outside the levels 1-{} or runs backwards", first,
                        last, levelCount);
    return false;
  }
  return true;
}

int RunAutoplay(const AutoplayOptions& options, std::ostream& out, std::ostream& err,
                std::vector<LevelResult>* results) {
  // Loads of the menu and the level scene, as the scene manager reports them. A new level
  // controller may take the memory the last one freed, so its address cannot tell whether a
  // level loaded.
  int menuLoads = 0;
  int levelLoads = 0;
  EngineSettings settings;
  settings.seed = options.seed;
  Engine engine(settings);
  engine.AddSystem<InputSystem>();
  engine.AddSystem<PhysicsWorld>();
  if (options.attach) options.attach(engine);
  engine.AddSystem<platform::HttpPacer>();
  PlayerPrefs::Use(options.storeFile.empty()
                       ? std::shared_ptr<KeyValueStore>(std::make_shared<MemoryStore>())
                       : std::shared_ptr<KeyValueStore>(OpenSqliteStore(options.storeFile)));
  scenes::RegisterScenes();
  // Each run is a start of the program: what a process keeps in memory between scenes starts
  // from its first values (a run inside a test process follows the same path as a new process).
  menus::Menupage::Isstarted = false;
  menus::Settingspage::IsMute = false;
  AudioListener::SetVolume(1.0f);
  battle::Upgradepage::Gunindexvalue = 0;
  battle::Loadinganim::Levelname.clear();
  // What the popups open and pay is counted from this start of the program.
  engagement::ResetTally();
  // The coins as this run finds them, and what this process has changed them by so far.
  const int coinsAtStart = battle::Upgradepage::CheckCash();
  const battle::Upgradepage::CoinLedger ledgerAtStart = battle::Upgradepage::Ledger();
  SceneManager::sceneLoaded().Add([&menuLoads, &levelLoads](const Scene& scene) {
    if (scene.name == "Menu") ++menuLoads;
    if (scene.name == scenes::kIngame1) ++levelLoads;
  });
  ScriptedInput input;
  AdViewer viewer(input, options.seed);
  auto frame = [&] {
    viewer.Look();
    engine.Frame(kFrame);
  };
  // From here on the game is played only by touching the screen and reading what it shows.
  // The game opens at its first scene, as when the program starts; start-up opens the menu.
  SceneManager::LoadScene(0);
  if (!RunUntil(frame, [&] { return menuLoads > 0; }, 30.0f)) {
    err << "autoplay: the menu did not open within 30 s\n";
    return 1;
  }
  // A player looks at the menu until its launch ad (3 s after it opened, when one is loaded)
  // has come and gone.
  if (RunUntil(frame, AdShown, 5.0f)) RunUntil(frame, [] { return !AdShown(); }, 15.0f);

  const std::string dataDirOption =
      options.storeFile.empty()
          ? std::string()
          : " --data-dir " + ShellWord(options.storeFile.parent_path().string());
  // A click: the press, one frame, the release over the control and the frame that reads it
  // (a finger put down in the frame another one lifts would not count).
  // An ad that opens under the finger takes the touch: the player waits for it to end and
  // taps again.
  auto click = [&](AutoplayPilot& hand, const std::string& name) {
    for (int tries = 0; tries < 2; ++tries) {
      RunUntil(frame, [] { return !AdShown(); }, 15.0f);
      if (!hand.TapByName(name)) return false;
      frame();
      hand.ReleaseAll();
      const bool interrupted = AdShown();
      frame();
      if (!interrupted) return true;
    }
    return false;
  };
  // A player taps a page's button once the page has slid in: a button still on the move leaves
  // the finger between its press and its lift. True once `name` stands where it stood when last
  // looked at (a frame ago, when asked every frame).
  std::map<std::string, Vector3> lastSeenAt;
  auto still = [&lastSeenAt](const std::string& name) {
    GameObject* go = GameObject::Find(name);
    if (!go) return false;
    const Vector3 at = go->transform().position();
    auto [seen, first] = lastSeenAt.try_emplace(name, at);
    const bool same = !first && seen->second == at;
    seen->second = at;
    return same;
  };
  // Chooses `level` in the menu's level list; false (with the reason on `err`) when the list
  // shows it locked or does not offer it.
  auto choose = [&](AutoplayPilot& hand, int level) {
    int unlocked = 0;  // the buttons the list shows
    while (GameObject::Find(fmt::format("Levelbutton{}", unlocked + 1))) ++unlocked;
    const std::string button = fmt::format("Levelbutton{}", level);
    // A level in a column scrolled out of view: the arrows bring it in, as a player's taps would.
    GameObject* gridObject = GameObject::Find("Levelsgrid");
    if (auto* grid = gridObject ? gridObject->GetComponent<menus::Levelsgrid>() : nullptr) {
      const int column = grid->Columnholding(button);
      for (int taps = 0; column >= 0 && taps < 2 * static_cast<int>(grid->Columns.size()); ++taps) {
        const int first = grid->Firstcolumn();
        if (column >= first && column < first + grid->Visiblecolumns()) break;
        if (!click(hand, column < first ? "Levelsprevbutton" : "Levelsnextbutton")) break;
      }
    }
    RunUntil(frame, [&] { return still(button); }, 2.0f);
    if (click(hand, button)) return true;
    GameObject* lock = GameObject::Find(fmt::format("Levellock{}", level));
    if (!lock) {
      err << fmt::format("autoplay: the menu offers no level {}\n", level);
      return false;
    }
    err << fmt::format("autoplay: level {} is locked (unlocked: {})", level, unlocked);
    if (!options.storeFile.empty()) {
      err << fmt::format("; `skydive{} prefs set {} {}` opens it", dataDirOption,
                         battle::Upgradepage::Totalmissionsunlocked, level);
    }
    err << "\n";
    return false;
  };

  // Presses `name` as soon as it is shown, at rest and free to touch (a page that slides in
  // takes a few frames); false when it does not come within 5 s.
  auto press = [&](AutoplayPilot& hand, const std::string& name) {
    return RunUntil(frame, [&] { return still(name) && click(hand, name); }, 5.0f);
  };
  auto shown = [](const std::string& name) {
    GameObject* go = GameObject::Find(name);
    return go && go->activeInHierarchy();
  };
  auto coinsShown = [](const char* name) {
    GameObject* go = GameObject::Find(name);
    return go ? TextNumber(Ref<Text>(go->GetComponent<Text>())) : 0;
  };
  // On the upgrade page: looks at every gun the arrows offer, then picks the best one the
  // player owns or can buy and still keep kShopReserve coins for the level shop, buys it when
  // needed and leaves with it selected.
  constexpr int kShopReserve = 300;  // one rocket in the level shop
  auto chooseGun = [&](AutoplayPilot& hand) {
    const int& index = battle::Upgradepage::Gunindexvalue;  // the page's selection, read only
    while (index > 0) {
      const int before = index;
      if (!click(hand, "Gunprevbutton") || index == before) break;
    }
    const int coins = coinsShown("Upgradecoinstext");
    int best = index;
    while (true) {
      const bool owned = shown("Gunplaybutton");
      const int price = coinsShown("Pricetext");
      if (owned || price + kShopReserve <= coins) best = index;
      const int before = index;
      if (!click(hand, "Gunnextbutton") || index == before) break;
    }
    while (index > best) {
      const int before = index;
      if (!click(hand, "Gunprevbutton") || index == before) break;
    }
    if (shown("Gunbuybutton")) click(hand, "Gunbuybutton");
  };
  // Answers the engagement popups open now (the welcome gift, the daily gift, the offline
  // earnings over the menu; the gift box, the coins popup, the rating and share prompts and the
  // watch-to-unlock offer after a level) through their own buttons, as a player would, until
  // none is open. False, with the popup named on `err`, when one is still open after 60 s.
  // A player who asked for a video and read that none is available goes without it: the plain
  // claim, the decline.
  auto noVideoShown = [] {
    GameObject* panel = GameObject::Find("ToastPanel");
    GameObject* label = GameObject::Find("ToastText");
    Text* text = label ? label->GetComponent<Text>() : nullptr;
    return panel && panel->activeInHierarchy() && text &&
           text->text() == "Reward Ad not available at this time";
  };
  auto answerPopups = [&](AutoplayPilot& hand) {
    constexpr float kPatience = 60.0f;  // two videos and every pop-in fit many times over
    bool withoutVideo = false;
    auto next = [&withoutVideo] {
      return withoutVideo ? engagement::Popup::ButtonWithoutVideo()
                          : engagement::Popup::ButtonToPress();
    };
    if (RunUntil(frame, [&] {
          const std::string button = next();
          if (button.empty()) return !engagement::Popup::AnyOpen();
          click(hand, button);
          if (noVideoShown()) withoutVideo = true;
          return false;
        }, kPatience)) {
      return true;
    }
    const std::string button = next();
    err << fmt::format("autoplay: an engagement popup stayed open for {:.0f} s ({})\n", kPatience,
                       button.empty() ? "it offered no button to press"
                                      : "its button '" + button + "' did not close it");
    return false;
  };
  // Walks the menu into `level` as a player does: main menu, mode selection, upgrade page (or
  // straight to the upgrade page when back from a level), play, the level's button.
  auto throughMenu = [&](AutoplayPilot& hand, int lvl) {
    // A menu entered again in this process opens the upgrade page 0.15 s after it appears.
    for (int i = 0; i < 15; ++i) frame();
    // ---- Engagement popups over the menu.
    if (!answerPopups(hand)) return false;
    const bool onUpgradePage = shown("Gunplaybutton") || shown("Gunbuybutton");
    if (!onUpgradePage && (!press(hand, "Menuplaybutton") || !press(hand, "Singlemodebutton"))) {
      err << "autoplay: the main menu did not lead to the mode selection page\n";
      return false;
    }
    if (!RunUntil(frame, [&] { return shown("Gunplaybutton") || shown("Gunbuybutton"); }, 5.0f)) {
      err << "autoplay: the upgrade page did not open\n";
      return false;
    }
    for (int i = 0; i < 40; ++i) frame();  // the page before it slides away
    chooseGun(hand);
    if (!press(hand, "Gunplaybutton")) {
      err << "autoplay: the upgrade page offers no play button for the chosen gun\n";
      return false;
    }
    if (!RunUntil(frame, [&] { return shown("Levelsbackbutton"); }, 5.0f)) {
      err << "autoplay: the level selection page did not open\n";
      return false;
    }
    return choose(hand, lvl);
  };

  // Whether `coins` buy a gun beyond the one in hand and still leave the shop reserve, as the
  // upgrade page's price list (the shipped gun table) tells a player who has seen it.
  auto betterGunAffordable = [&](int coins) {
    const auto& guns = weapons::ShippedGunCatalogue();
    for (size_t i = static_cast<size_t>(battle::Upgradepage::Gunindexvalue) + 1; i < guns.size();
         ++i) {
      if (static_cast<int>(i) == weapons::kLauncherGunIndex) continue;  // never on offer
      if (guns[i].price + kShopReserve <= coins) return true;
    }
    return false;
  };

  const int total = options.lastLevel - options.firstLevel + 1;
  // How the next level is started: from the menu's level list (the first level, and the next
  // one after a level that stayed failed), or by the result page's main button (NEXT or RETRY).
  enum class Start { kMenu, kNext, kRetry };
  Start start = Start::kMenu;
  auto pilot = std::make_unique<AutoplayPilot>(input, options.seed);
  int exitCode = 0;
  // The popup tally when the last result line was written.
  int popupsReported = 0;
  long long popupCoinsReported = 0;
  int rewardedReported = 0;
  int level = options.firstLevel;
  int attempt = 0;
  while (true) {
    if (total > 1 || attempt > 0) {
      err << fmt::format("autoplay: level {} ({} of {}){}\n", level, level - options.firstLevel + 1,
                         total, attempt > 0 ? fmt::format(", retry {}", attempt) : "");
    }
    const int loadsBefore = levelLoads;
    // The store's own account of this attempt: what the level paid and the shops took.
    const battle::Upgradepage::CoinLedger ledgerBefore = battle::Upgradepage::Ledger();
    if (start == Start::kMenu) {
      if (!throughMenu(*pilot, level)) {
        exitCode = 1;
        break;
      }
    } else if (!click(*pilot, "Nextbutton")) {
      GameObject* button = GameObject::Find("Nextbutton");
      err << "autoplay: the result page has no main button to press"
          << (button ? " (it is there but covers no screen)" : " (it is not shown)") << "\n";
      return 1;
    }
    bool loaded =
        RunUntil(frame, [&] { return levelLoads > loadsBefore && UIcontrol::Obj; }, 30.0f);
    if (!loaded) {
      err << fmt::format("autoplay: level {} did not load within 30 s\n", level);
      return 1;
    }
    // The level the game chose; a result button that chose another one is a fault to report.
    const int played = UIcontrol::Levelselected;
    if (played != level) {
      const std::string how =
          start == Start::kMenu    ? fmt::format("the menu's button of level {}", level)
          : start == Start::kNext  ? fmt::format("NEXT after level {}", level - 1)
                                   : fmt::format("RETRY of level {}", level);
      err << fmt::format("autoplay: {} started level {}\n", how, played);
      return 1;
    }
    const float startTime = Time::time();
    int revives = 0;
    bool offerShown = false;
    const int sequencesBefore = battle::Finalbullet::SequencesStarted();
    pilot = std::make_unique<AutoplayPilot>(
        input, options.seed + static_cast<uint64_t>(level * 7 + attempt));
    bool ended = RunUntil(
        frame,
        [&] {
          if (!UIcontrol::Obj) return false;
          UIcontrol& ui = *UIcontrol::Obj;
          const bool resultShown = ui.Levelcompleteset && ui.Levelcompleteset->activeInHierarchy();
          // A revive offer that closed with the level still on brought the pilot back.
          const bool offer = shown("Revivebutton");
          if (offerShown && !offer && !resultShown) ++revives;
          offerShown = offer;
          if (resultShown && ui.Nextbuttontext && !ui.Nextbuttontext->text().empty()) {
            return true;
          }
          if (AdShown()) return false;  // the ad has the screen
          pilot->Act();
          return false;
        },
        options.levelTimeLimit);
    if (!ended) {
      err << fmt::format(
          "autoplay: level {} reached no result page within {:.0f} simulated seconds "
          "(kills {}/{}, {} alive by the count, {} deaths)\n",
          level, options.levelTimeLimit, UIcontrol::Noofenemieskilled, UIcontrol::Leveltarget,
          UIcontrol::Numberofenemiesalive, UIcontrol::Noofenemiesdead);
      if (GameObject* me = GameObject::FindWithTag("Player")) {
        err << "autoplay: the player is at " << ToString(me->transform().position()) << "\n";
      }
      err << DescribeLiveBots(engine);
      exitCode = 1;
      break;
    }
    // Let the page settle (the final-kill camera shows it a second time after 3 s).
    // Fingers still down from the fight come off without a release, so nothing under them
    // (the result page's buttons now) is clicked by accident.
    pilot->CancelAll();
    for (int i = 0; i < 10; ++i) frame();
    const double simSeconds = Time::time() - startTime;
    // The result page reports itself to the page-action manager 1.5 s after it opened; a player
    // reads the page that long before pressing on.
    for (int i = 0; i < 70; ++i) frame();
    // An ad at the result (level won or lost) is met before pressing on.
    RunUntil(frame, [] { return !AdShown(); }, 15.0f);
    // The report is what the result page shows.
    UIcontrol& ui = *UIcontrol::Obj;
    LevelResult r;
    r.level = played;
    r.outcome = ui.Nextbuttontext->text() == "NEXT" ? "complete" : "fail";
    r.kills = TextNumber(ui.Totalkills);
    r.target = UIcontrol::Leveltarget;
    r.headshots = TextNumber(ui.Totalheadshots);
    r.deaths = ui.Resumecount;
    r.reward = TextNumber(ui.Totalreward);
    r.coins = TextNumber(ui.Totalcoinstext);
    const battle::Upgradepage::CoinLedger& ledger = battle::Upgradepage::Ledger();
    r.spent = static_cast<int>(ledger.shop - ledgerBefore.shop);
    r.gun = battle::Upgradepage::Gunindexvalue;
    r.coinsSpent = static_cast<int>(ledger.guns - ledgerBefore.guns);
    r.waves = pilot->WavesDropped();
    r.finalKillCamera = battle::Finalbullet::SequencesStarted() > sequencesBefore;
    r.simSeconds = simSeconds;
    r.revives = revives;
    r.rewardPaid = static_cast<int>(ledger.levelRewards - ledgerBefore.levelRewards);
    // The popups the result page brought (the configuration's level-end offers) are met before
    // anything on the page is pressed.
    if (!answerPopups(*pilot)) {
      exitCode = 1;
      break;
    }
    if (auto* controller = ads::AdController::Instance.get()) {
      r.interstitials = controller->InterstitialsShown();
      r.rewarded = controller->RewardedVideosCompleted() - rewardedReported;
      rewardedReported = controller->RewardedVideosCompleted();
    }
    r.popups = engagement::Tally().opened - popupsReported;
    r.popupCoins = static_cast<int>(engagement::Tally().coins - popupCoinsReported);
    popupsReported = engagement::Tally().opened;
    popupCoinsReported = engagement::Tally().coins;
    out << FormatResult(r, options.json) << std::endl;
    if (results) results->push_back(r);

    if (r.outcome == "fail" && attempt < options.retries) {
      ++attempt;  // RETRY replays this level
      start = Start::kRetry;
    } else if (level >= options.lastLevel) {
      break;
    } else if (r.outcome == "complete" && !betterGunAffordable(r.coins)) {
      ++level;  // NEXT goes on
      attempt = 0;
      start = Start::kNext;
    } else {
      // Out of retries, or coins for a better gun: home to the menu, which opens on the
      // upgrade page; the next requested level is chosen from there. A gun won by a video is
      // picked up there too.
      const int menusBefore = menuLoads;
      if (!click(*pilot, "Resulthomebutton") ||
          !RunUntil(frame, [&] { return menuLoads > menusBefore; }, 30.0f)) {
        err << fmt::format("autoplay: the home button of level {}'s result page did not open "
                           "the menu within 30 s\n", level);
        return 1;
      }
      ++level;
      attempt = 0;
      start = Start::kMenu;
    }
  }
  // What the popups did, and every change this process made to the coins beside what the
  // store holds: a difference is another process's (or program's) doing.
  const auto& tally = engagement::Tally();
  err << fmt::format("autoplay: popups {}{}, {} coins paid by them\n", tally.opened,
                     tally.opened > 0 ? " (" + Counts(tally.openedByName) + ")" : "", tally.coins);
  const battle::Upgradepage::CoinLedger& ledger = battle::Upgradepage::Ledger();
  const long long rewards = ledger.levelRewards - ledgerAtStart.levelRewards;
  const long long shop = ledger.shop - ledgerAtStart.shop;
  const long long guns = ledger.guns - ledgerAtStart.guns;
  const long long other = ledger.other - ledgerAtStart.other;
  const long long sum = coinsAtStart + rewards - shop - guns + other;
  const int held = battle::Upgradepage::CheckCash();
  err << fmt::format("autoplay: coins {} at the start + {} level rewards - {} shop - {} guns + {} "
                     "popups and videos = {}; the store holds {}{}\n",
                     coinsAtStart, rewards, shop, guns, other, sum, held,
                     held == sum ? std::string()
                                 : fmt::format(": something else changed it by {:+}",
                                               held - sum));
  // What the page-action manager heard during the run.
  if (auto* manager = ads::AdManager::instance.get()) {
    err << fmt::format("autoplay: page reports {}; actions {}\n",
                       manager->PagesSeen().empty() ? "none" : Counts(manager->PagesSeen()),
                       manager->ActionsSeen().empty() ? "none" : Counts(manager->ActionsSeen()));
  }
  // How fast the run went: the process's CPU time, all threads, against the frames' time.
  const double cpuSeconds = static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
  err << fmt::format("autoplay: simulated {:.0f} s in {:.1f} s of CPU time, {:.0f} simulated "
                     "seconds per CPU second\n",
                     Time::unscaledTime(), cpuSeconds,
                     cpuSeconds > 0 ? Time::unscaledTime() / cpuSeconds : 0.0);
  return exitCode;
}

}  // namespace skydive
