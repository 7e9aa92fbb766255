// `skydive sandbox [--seconds N] [--seed N] [--json]`: runs the "Sandbox" scene headless for N
// seconds of game time while the scripted player plays its missions, and prints one summary
// line of what the traffic and the missions did. The mission and savegame files are read from
// and written to the data folder (`--data-dir`), so a second run goes on where the first ended.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace skydive {

// Seconds of game time per entry of SandboxSummary::metresByWindow.
inline constexpr float kSandboxWindow = 600.0f;

// What a sandbox run saw, for the summary line and for tests.
struct SandboxSummary {
  float seconds = 0.0f;          // game time run
  int slots = 0;                 // vehicle slots on all paths
  int carsOnPaths = 0;           // slots holding a vehicle at the end
  double metresTravelled = 0.0;  // by the slots that carried a vehicle
  int64_t madeReal = 0;
  int64_t madeImpostor = 0;
  int64_t madeLoose = 0;
  int64_t redLightStops = 0;
  int64_t obstacleStops = 0;
  int64_t looseReturned = 0;
  int64_t lightPhaseChanges = 0;
  // The traffic's health: frames in which two vehicles overlapped, the longest time a vehicle
  // stood still apart from red lights (seconds), and the metres travelled in each window of
  // kSandboxWindow seconds (the last one may be shorter).
  int64_t overlapFrames = 0;
  double longestWait = 0.0;
  std::vector<double> metresByWindow;
  // The missions the scripted player played.
  int missionsStarted = 0;
  int missionsPaid = 0;
  int missionsFailed = 0;
  int moneyAtStart = 0;  // the savegame's money when the run began
  int money = 0;         // and when it ended
  std::string missionFile, savegameFile;  // full paths, under the data folder
  size_t errors = 0;  // error lines logged during the run
};

// Runs the scene in a fresh engine with the scripted player; `seconds` > 0. Reads and writes
// the mission files under platform::Application::DataPath().
SandboxSummary RunSandbox(float seconds, uint64_t seed);
// The summary as one line: JSON, or "key value" pairs.
std::string FormatSandboxSummary(const SandboxSummary& summary, bool json);

class SandboxCommand {
 public:
  // Registers `sandbox` and its options on `app`; `app` must outlive this object.
  explicit SandboxCommand(CLI::App& app);
  bool Chosen() const;
  // Returns the exit code: 0, 1 when errors were logged during the run, 2 for bad options.
  int Run(std::ostream& out, std::ostream& err);

 private:
  CLI::App* command_;
  std::string secondsText_ = "60";  // read in Run, so every bad value gets the same refusal
  std::string seedText_;
  CLI::Option* seedOption_ = nullptr;
  bool json_ = false;
};

}  // namespace skydive
