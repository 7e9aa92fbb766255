#include "autoplay.h"

#include <fmt/format.h>

#include <memory>
#include <ostream>

#include "autoplay_pilot.h"
#include "battle/finalbullet.h"
#include "battle/level_data.h"
#include "battle/loadinganim.h"
#include "battle/uicontrol.h"
#include "battle/upgradepage.h"
#include "platform/core/core.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/services/kv_store.h"
#include "platform/ui/ui.h"
#include "scenes/build_list.h"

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

// Frames until `done` holds or `seconds` of game time pass; false on time out.
template <class Done>
bool RunUntil(Engine& engine, Done done, float seconds) {
  const int frames = static_cast<int>(seconds / kFrame);
  for (int i = 0; i < frames; ++i) {
    if (done()) return true;
    engine.Frame(kFrame);
  }
  return done();
}

}  // namespace

std::string FormatResult(const LevelResult& r, bool json) {
  if (json) {
    return fmt::format(
        R"({{"level": {}, "outcome": "{}", "kills": {}, "target": {}, "headshots": {}, )"
        R"("deaths": {}, "reward": {}, "coins": {}, "waves": {}, "final_kill_camera": {}, )"
        R"("sim_seconds": {:.1f}}})",
        r.level, r.outcome, r.kills, r.target, r.headshots, r.deaths, r.reward, r.coins, r.waves,
        r.finalKillCamera ? "true" : "false", r.simSeconds);
  }
  return fmt::format(
      "level {:>2}  {:<8}  kills {}/{}  headshots {}  deaths {}  reward {}  coins {}  waves {}  "
      "final-kill camera {}  {:.1f} s",
      r.level, r.outcome, r.kills, r.target, r.headshots, r.deaths, r.reward, r.coins, r.waves,
      r.finalKillCamera ? "yes" : "no", r.simSeconds);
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
  EngineSettings settings;
  settings.seed = options.seed;
  Engine engine(settings);
  engine.AddSystem<InputSystem>();
  engine.AddSystem<PhysicsWorld>();
  PlayerPrefs::Use(options.storeFile.empty()
                       ? std::shared_ptr<KeyValueStore>(std::make_shared<MemoryStore>())
                       : std::shared_ptr<KeyValueStore>(OpenSqliteStore(options.storeFile)));
  scenes::RegisterScenes();
  ScriptedInput input;

  // Start-up, then the menu, which writes the progress defaults.
  SceneManager::LoadScene(0);
  engine.Frame(kFrame);
  SceneManager::LoadScene("Menu");
  engine.Frame(kFrame);

  const int levelCount = battle::ShippedLevelTables().LevelCount();
  const int total = options.lastLevel - options.firstLevel + 1;
  int exitCode = 0;
  int level = options.firstLevel;
  int attempt = 0;
  bool first = true;
  while (level <= options.lastLevel) {
    if (total > 1 || attempt > 0) {
      err << fmt::format("autoplay: level {} ({} of {}){}\n", level, level - options.firstLevel + 1,
                         total, attempt > 0 ? fmt::format(", retry {}", attempt) : "");
    }
    const UIcontrol* previous = UIcontrol::Obj.get();
    if (first) {
      // As the level selection does: choose the level, name the scene, show the overlay.
      UIcontrol::Levelselected = level;
      battle::Loadinganim::Levelname = "Ingame1";
      GameObject* overlay = GameObject::Find("Menuloading");
      if (!overlay) {
        for (GameObject* o : engine.AllObjects()) {
          if (o->name() == "Loadingset") overlay = o;
        }
      }
      if (!overlay) {
        err << "autoplay: the menu has no loading overlay to start a level with\n";
        return 1;
      }
      overlay->SetActive(true);
      first = false;
    }
    bool loaded = RunUntil(
        engine, [&] { return UIcontrol::Obj && UIcontrol::Obj.get() != previous; }, 30.0f);
    if (!loaded) {
      err << fmt::format("autoplay: level {} did not load within 30 s\n", level);
      return 1;
    }
    UIcontrol::Levelselected = level;  // the result button moved it; keep our own count
    const float start = Time::time();
    const int sequencesBefore = battle::Finalbullet::SequencesStarted();
    AutoplayPilot pilot(input, options.seed + static_cast<uint64_t>(level * 7 + attempt));
    bool ended = RunUntil(
        engine,
        [&] {
          if (!UIcontrol::Obj) return false;
          UIcontrol& ui = *UIcontrol::Obj;
          if (ui.Levelcompleteset && ui.Levelcompleteset->activeInHierarchy() &&
              ui.Nextbuttontext && !ui.Nextbuttontext->text().empty()) {
            return true;
          }
          pilot.Act();
          return false;
        },
        options.levelTimeLimit);
    if (!ended) {
      int agents = UIcontrol::Obj ? static_cast<int>(UIcontrol::Obj->AllAIagents.size()) : 0;
      err << fmt::format(
          "autoplay: level {} reached no result page within {:.0f} simulated seconds "
          "(kills {}/{}, {} bots on the ground, {} alive by the count, {} deaths)\n",
          level, options.levelTimeLimit, UIcontrol::Noofenemieskilled, UIcontrol::Leveltarget,
          agents, UIcontrol::Numberofenemiesalive, UIcontrol::Noofenemiesdead);
      if (GameObject* me = GameObject::FindWithTag("Player")) {
        err << "autoplay: the player stands at " << ToString(me->transform().position());
        if (UIcontrol::Obj) {
          for (auto& agent : UIcontrol::Obj->AllAIagents) {
            if (agent.owner) err << "; a bot at " << ToString(agent.owner->transform()->position());
          }
        }
        err << "\n";
      }
      exitCode = 1;
      break;
    }
    // Let the page settle (the final-kill camera shows it a second time after 3 s).
    // Fingers still down from the fight come off without a release, so nothing under them
    // (the result page's buttons now) is clicked by accident.
    pilot.CancelAll();
    for (int i = 0; i < 10; ++i) engine.Frame(kFrame);
    UIcontrol& ui = *UIcontrol::Obj;
    LevelResult r;
    r.level = level;
    r.outcome = ui.Nextbuttontext->text() == "NEXT" ? "complete" : "fail";
    r.kills = UIcontrol::Noofenemieskilled;
    r.target = UIcontrol::Leveltarget;
    r.headshots = UIcontrol::Noofheadshots;
    r.deaths = ui.Resumecount;
    r.reward = TextNumber(ui.Totalreward);
    r.coins = battle::Upgradepage::CheckCash();
    r.waves = pilot.WavesDropped();
    r.finalKillCamera = battle::Finalbullet::SequencesStarted() > sequencesBefore;
    r.simSeconds = Time::time() - start;
    out << FormatResult(r, options.json) << std::endl;
    if (results) results->push_back(r);

    bool retry = r.outcome == "fail" && attempt < options.retries;
    bool next = r.outcome == "complete" && level < options.lastLevel && level < levelCount;
    if (r.outcome == "fail" && !retry && level < options.lastLevel) {
      // Out of retries: go on with the next requested level, as a player picking it would.
      UIcontrol::Levelselected = level + 1;
      battle::Loadinganim::Levelname = "Ingame1";
      GameObject* loading = GameObject::Find("Levelloadingset");
      if (!loading) {
        for (GameObject* o : engine.AllObjects()) {
          if (o->name() == "Levelloadingset") loading = o;
        }
      }
      if (loading) loading->SetActive(true);
      ++level;
      attempt = 0;
      continue;
    }
    if (!retry && !next) break;
    // The result page's main button: NEXT goes on, RETRY replays.
    if (!pilot.TapByName("Nextbutton")) {
      GameObject* button = GameObject::Find("Nextbutton");
      err << "autoplay: the result page has no main button to press"
          << (button ? " (it is there but covers no screen)" : " (it is not shown)") << "\n";

      return 1;
    }
    engine.Frame(kFrame);  // the press
    pilot.ReleaseAll();    // and the release over the button: the click
    if (retry) {
      ++attempt;
    } else {
      ++level;
      attempt = 0;
    }
  }
  return exitCode;
}

}  // namespace skydive
