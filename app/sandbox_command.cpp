/*
 * Runs the Sandbox scene without a window for a set stretch of game time and boils the run down to
 * one line and an exit code. Control goes from the option check in Run to RunSandbox, which builds
 * an engine, steps it in fixed frames and copies the counters out while the scene's objects still
 * exist. FormatSandboxSummary then turns that plain struct into text or JSON and needs no engine.
 * Errors logged during the run don't stop it; they are counted at the end and decide between exit
 * codes 0 and 1.
 */
#include "sandbox_command.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <ostream>

#include "command_line.h"
#include "platform/core/core.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "sandbox/mission_files.h"
#include "sandbox/mission_kit.h"
#include "sandbox/mission_pilot.h"
#include "sandbox/traffic_handler.h"
#include "sandbox/traffic_path.h"
#include "scenes/build_list.h"
#include "scenes/sandbox.h"

namespace skydive {

using namespace platform;

namespace {
// Fifty frames make one game second, so the default 60 seconds is 3000 frames.
constexpr float kFrame = 0.02f;  // seconds per headless frame
constexpr float kLongestRun = 24.0f * 3600.0f;
}  // namespace

SandboxSummary RunSandbox(float seconds, uint64_t seed) {
  SandboxSummary summary;
  // Declared outside the engine's block, so errors logged while the engine is torn down are
  // captured and counted too.
  log::Capture capture;
  // The mission files are read afresh from this run's data folder, and forgotten after it.
  sandbox::MissionDiskSaver::Unload();
  sandbox::SavegamesHandler::Unload();
  {
    // The engine lives only in this block, so its destruction comes before the mission files are
    // forgotten below.
    EngineSettings settings;
    settings.seed = seed;
    Engine engine(settings);
    engine.AddSystem<InputSystem>();
    engine.AddSystem<PhysicsWorld>();
    scenes::RegisterScenes();
    bool loaded = false;
    // Added before LoadScene so that the load can't be missed. If the flag is still false after
    // the first frame, the loop below runs no frames and the summary reports 0 seconds.
    SceneManager::sceneLoaded().Add([&loaded](const Scene& scene) {
      if (scene.name == scenes::kSandbox) loaded = true;
    });
    SceneManager::LoadScene(scenes::kSandbox);
    // This frame comes before the counted ones and is not part of summary.seconds.
    engine.Frame(kFrame);
    sandbox::MissionPilot* pilot = nullptr;
    // Without a kit no pilot is made, and the mission and money fields keep their zeros.
    if (const sandbox::MissionKit* kit = scenes::SandboxMissionKit()) {
      pilot = CreateGameObject("MissionPilot")->AddComponent<sandbox::MissionPilot>();
      pilot->kit = *kit;
    }
    // Whole frames, counted rather than summed, so an hour's run ends on the hour.
    const int64_t frames = std::max<int64_t>(1, std::llround(seconds / kFrame));
    // 600 / 0.02 gives 30000 frames per window.
    const int64_t framesPerWindow = std::llround(kSandboxWindow / kFrame);
    auto metres = [] {
      auto* handler = sandbox::TrafficVehicleHandler::Instance.get();
      return handler ? handler->stats.metresTravelled : 0.0;
    };
    // Distance covered before the loop is left out of the windows but stays in metresTravelled, so
    // the windows can add up to less than the total.
    double windowStart = metres();
    int64_t frame = 0;
    for (; loaded && frame < frames; ++frame) {
      engine.Frame(kFrame);
      // A window closes on each 30000th frame and on the last one. A 1500 second run (75000
      // frames) closes at 30000, 60000 and 75000, the last covering 300 seconds; a run of exactly
      // 600 seconds gets one entry, since both conditions meet on the same frame.
      if ((frame + 1) % framesPerWindow == 0 || frame + 1 == frames) {
        summary.metresByWindow.push_back(metres() - windowStart);
        windowStart = metres();
      }
    }
    // Reports the time really run, not the time asked for: 0.005 seconds rounds to 0 frames, is
    // raised to 1 and shows as 0.02.
    summary.seconds = static_cast<float>(static_cast<double>(frame) * kFrame);
    // The counters belong to the handler, so they are copied out before the engine goes away.
    if (auto* handler = sandbox::TrafficVehicleHandler::Instance.get()) {
      const sandbox::TrafficStats& stats = handler->stats;
      summary.metresTravelled = stats.metresTravelled;
      summary.madeReal = stats.madeReal;
      summary.madeImpostor = stats.madeImpostor;
      summary.madeLoose = stats.madeLoose;
      summary.redLightStops = stats.redLightStops;
      summary.obstacleStops = stats.obstacleStops;
      summary.lightPhaseChanges = stats.lightPhaseChanges;
      summary.looseReturned = stats.looseReturned;
      summary.overlapFrames = stats.overlapFrames;
      summary.longestWait = stats.longestWait;
    }
    if (pilot) {
      const sandbox::MissionPilot::Report& report = pilot->report();
      summary.missionsStarted = report.missionsStarted;
      summary.missionsPaid = report.missionsPaid;
      summary.missionsFailed = report.missionsFailed;
      summary.moneyAtStart = report.moneyAtStart;
      summary.money = report.money;
    }
    // Counted after the last frame, so this is the occupancy at the end and not an average.
    for (GameObject* go : engine.AllObjects()) {
      if (auto* spline = go->GetComponent<sandbox::TrafficPathSpline>()) {
        for (const auto& slot : spline->slots()) {
          ++summary.slots;
          if (slot.linkedGenericTrafficVehicleList) ++summary.carsOnPaths;
        }
      }
    }
  }
  summary.missionFile = sandbox::MissionDiskSaver::FilePath().string();
  summary.savegameFile = sandbox::SavegamesHandler::FilePath().string();
  sandbox::MissionDiskSaver::Unload();
  sandbox::SavegamesHandler::Unload();
  for (const auto& line : capture.lines()) {
    if (line.level == log::Level::kError) ++summary.errors;
  }
  return summary;
}

std::string FormatSandboxSummary(const SandboxSummary& s, bool json) {
  if (json) {
    nlohmann::json windows = nlohmann::json::array();
    for (double m : s.metresByWindow) windows.push_back(std::round(m));
    nlohmann::json j = {{"seconds", std::round(static_cast<double>(s.seconds) * 100.0) / 100.0},
                        {"slots", s.slots},
                        {"cars_on_paths", s.carsOnPaths},
                        {"metres_travelled", std::round(s.metresTravelled)},
                        {"made_real", s.madeReal},
                        {"made_impostor", s.madeImpostor},
                        {"made_loose", s.madeLoose},
                        {"red_light_stops", s.redLightStops},
                        {"obstacle_stops", s.obstacleStops},
                        {"loose_returned", s.looseReturned},
                        {"light_phase_changes", s.lightPhaseChanges},
                        {"overlap_frames", s.overlapFrames},
                        {"longest_wait_seconds", std::round(s.longestWait * 10.0) / 10.0},
                        {"window_seconds", kSandboxWindow},
                        {"metres_by_window", windows},
                        {"missions_started", s.missionsStarted},
                        {"missions_paid", s.missionsPaid},
                        {"missions_failed", s.missionsFailed},
                        {"money_at_start", s.moneyAtStart},
                        {"money", s.money},
                        {"mission_file", s.missionFile},
                        {"savegame_file", s.savegameFile},
                        {"errors", s.errors}};
    return j.dump();
  }
  // The text form leaves out metresByWindow. Arguments are matched to placeholders by position, so
  // both must change together; swapping two counters would still compile.
  return fmt::format(
      "sandbox: {:.2f} s, cars on paths {}/{}, travelled {:.0f} m, made real {}, back to "
      "impostor {}, loose {}, back to pool {}, stops at red lights {}, stops behind cars or "
      "obstacles {}, light phase changes {}, overlapping frames {}, longest wait {:.1f} s, "
      "missions started {} paid {} failed {}, money {} -> {}, mission file {}, "
      "savegame file {}, errors {}",
      s.seconds, s.carsOnPaths, s.slots, s.metresTravelled, s.madeReal, s.madeImpostor,
      s.madeLoose, s.looseReturned, s.redLightStops, s.obstacleStops, s.lightPhaseChanges,
      s.overlapFrames, s.longestWait, s.missionsStarted,
      s.missionsPaid, s.missionsFailed, s.moneyAtStart, s.money, s.missionFile, s.savegameFile,
      s.errors);
}

// CLI11 keeps references to the member variables and fills them while parsing, so this object must
// not be moved or copied between construction and Run.
SandboxCommand::SandboxCommand(CLI::App& app) {
  command_ = app.add_subcommand("sandbox", "Run the Sandbox scene headless with a scripted player and summarise its traffic and missions");
  command_->add_option("--seconds", secondsText_,
                       "Game seconds to run, above 0 and at most 86400 (default 60)");
  // The option is kept so that Run can tell a seed left out from one given as empty text.
  seedOption_ = command_->add_option("--seed", seedText_, "Seed of every random choice (default 0)");
  command_->add_flag("--json", json_, "Print the summary as one JSON object");
}

bool SandboxCommand::Chosen() const { return command_->parsed(); }

int SandboxCommand::Run(std::ostream& out, std::ostream& err) {
  double seconds = 0;
  std::string error;
  if (!ParseDecimal(secondsText_, seconds, error)) {
    err << "skydive: --seconds: " << error << "\n";
    return 2;
  }
  // NaN would pass both comparisons, so the finite check is what refuses it. The upper bound
  // itself, 86400, is accepted.
  if (!std::isfinite(seconds) || seconds <= 0.0 || seconds > kLongestRun) {
    err << fmt::format("skydive: --seconds must be above 0 and at most {:.0f}\n", kLongestRun);
    return 2;
  }
  uint64_t seed = 0;
  // An empty seed is a mistake, not seed 0.
  if (seedOption_->count() > 0 && !ParseSeed(seedText_, seed, error)) {
    err << "skydive: " << error << "\n";
    return 2;
  }
  // Reached only with valid options, so a refusal with code 2 leaves `out` empty and the mission
  // files untouched.
  const SandboxSummary summary = RunSandbox(static_cast<float>(seconds), seed);
  out << FormatSandboxSummary(summary, json_) << "\n";
  // The summary has been printed by now, even when the code is 1.
  return summary.errors == 0 ? 0 : 1;
}

}  // namespace skydive
