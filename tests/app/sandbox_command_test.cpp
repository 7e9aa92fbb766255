/*
 * Runs the sandbox command inside the test process and checks its exit code, its output and error
 * texts, and the files it leaves behind. A helper builds a fresh parser and command for each run,
 * so what carries over between runs lies in the data folder or in process-wide state. Tests that
 * save progress set the data path before the first run, and at their end reset it and delete the
 * folder. Results are read back as JSON, which lets the tests compare one run with the next.
 */
#include "sandbox_command.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/services/application.h"

namespace {

namespace fs = std::filesystem;

// A data folder of the test's own; `fresh` empties it first.
fs::path DataFolder(const std::string& name, bool fresh = true) {
  // The process id keeps test processes running side by side apart; `name` separates the tests
  // within one process.
  const fs::path path = fs::temp_directory_path() /
                        ("skydive-sandbox-command-" + std::to_string(::getpid()) + "-" + name);
  // Removing a folder that does not exist is no error, so a first use works too. With `fresh`
  // false the files of the previous run stay for the next one to load.
  if (fresh) fs::remove_all(path);
  fs::create_directories(path);
  platform::Application::SetDataPath(path);
  return path;
}

// Counts newline characters, so a last line without one is not counted. A file that cannot be
// opened gives an empty text and 0 lines.
std::string ReadLines(const fs::path& path, int* lines) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  const std::string text = s.str();
  *lines = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  return text;
}

struct Outcome {
  int code = 0;
  std::string out, err;
};

Outcome RunSandboxCommand(std::vector<std::string> args) {
  CLI::App app;
  // The command gets the app before the parse, so its options are known by the time the arguments
  // are read.
  skydive::SandboxCommand command(app);
  // The parser takes argv[0] as the program name and skips it. `args` is a copy, so the caller's
  // list keeps its contents.
  args.insert(args.begin(), "skydive");
  std::vector<const char*> argv;
  // The pointers refer to the strings inside `args`, which must not change from here until the
  // parse is done.
  for (const auto& a : args) argv.push_back(a.c_str());
  // A parse error would leave as an exception, so the bad values tested below must pass the parser
  // and be refused by Run.
  app.parse(static_cast<int>(argv.size()), argv.data());
  std::ostringstream out, err;
  Outcome o;
  // The -1 marks a command line that did not choose the command; it matches neither the 0 nor the
  // 2 the tests expect.
  o.code = command.Chosen() ? command.Run(out, err) : -1;
  o.out = out.str();
  o.err = err.str();
  return o;
}

TEST(SandboxCommand, RefusesRunsOfNoTimeOrTooMuchTimeAndBadSeeds) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"sandbox", "--seconds", "0"},
        {"sandbox", "--seconds", "-3"},
        {"sandbox", "--seconds", "nan"},
        {"sandbox", "--seconds", "100000"},
        {"sandbox", "--seconds", "0x10"},
        {"sandbox", "--seconds", ""},
        {"sandbox", "--seed", "-1"},
        {"sandbox", "--seed", ""}}) {
    const Outcome o = RunSandboxCommand(args);
    EXPECT_EQ(o.code, 2) << args.back();
    EXPECT_TRUE(o.out.empty()) << args.back();
    EXPECT_NE(o.err.find("skydive: "), std::string::npos) << args.back();
  }
}

TEST(SandboxCommand, PrintsOneJsonLineOfWhatTheTrafficDidTheSameForTheSameSeed) {
  const fs::path data = DataFolder("same-seed");
  const Outcome first = RunSandboxCommand({"sandbox", "--seconds", "20", "--seed", "3", "--json"});
  ASSERT_EQ(first.code, 0) << first.err;
  ASSERT_EQ(first.out.back(), '\n');
  // The first newline is also the last character, so the output is exactly one line.
  EXPECT_EQ(first.out.find('\n'), first.out.size() - 1);
  const auto j = nlohmann::json::parse(first.out);
  EXPECT_NEAR(j["seconds"].get<double>(), 20.0, 0.05);
  EXPECT_EQ(j["slots"], 16);
  EXPECT_GT(j["cars_on_paths"].get<int>(), 0);
  EXPECT_GT(j["metres_travelled"].get<double>(), 500.0);
  EXPECT_GE(j["light_phase_changes"].get<int>(), 4);
  EXPECT_EQ(j["errors"], 0);
  for (const char* key : {"made_real", "made_impostor", "made_loose", "red_light_stops", "obstacle_stops"}) {
    EXPECT_TRUE(j.contains(key)) << key;
  }
  // The traffic's health: no overlaps, no long stands, the metres of each 10-minute window.
  EXPECT_EQ(j["overlap_frames"], 0);
  EXPECT_LT(j["longest_wait_seconds"].get<double>(), 60.0);
  EXPECT_EQ(j["window_seconds"], 600.0);
  // Twenty seconds fit in one 600-second window, so there is a single entry and it holds the whole
  // distance.
  ASSERT_EQ(j["metres_by_window"].size(), 1u);
  EXPECT_NEAR(j["metres_by_window"][0].get<double>(), j["metres_travelled"].get<double>(), 1.0);
  // Emptying the folder gives the second run the same starting state, so its output must match
  // byte for byte.
  DataFolder("same-seed");
  EXPECT_EQ(RunSandboxCommand({"sandbox", "--seconds", "20", "--seed", "3", "--json"}).out, first.out);
  const Outcome text = RunSandboxCommand({"sandbox", "--seconds", "1"});
  EXPECT_EQ(text.out.rfind("sandbox: 1.00 s, cars on paths ", 0), 0u) << text.out;
  platform::Application::SetDataPath({});
  fs::remove_all(data);
}

TEST(SandboxCommand, ThePlayerPaysMissionsIntoTheDataFolderAndASecondRunGoesOnFromThere) {
  const fs::path data = DataFolder("two-runs");
  const Outcome first = RunSandboxCommand({"sandbox", "--seconds", "120", "--json"});
  ASSERT_EQ(first.code, 0) << first.err;
  const auto one = nlohmann::json::parse(first.out);
  EXPECT_GE(one["missions_paid"].get<int>(), 2) << first.out;
  EXPECT_EQ(one["missions_failed"], 0) << first.out;
  EXPECT_GE(one["missions_started"].get<int>(), one["missions_paid"].get<int>());
  EXPECT_EQ(one["money_at_start"], 0);
  EXPECT_GT(one["money"].get<int>(), 0);
  // Both files lie in the data folder, in their line formats, the money saved.
  const fs::path missionFile = one["mission_file"].get<std::string>();
  const fs::path savegameFile = one["savegame_file"].get<std::string>();
  for (const fs::path& file : {missionFile, savegameFile}) {
    // A path outside the data folder would become relative with a leading "..".
    EXPECT_EQ(fs::relative(file, data).string().rfind("..", 0), std::string::npos) << file;
  }
  int lines = 0;
  const std::string missions = ReadLines(missionFile, &lines);
  EXPECT_EQ(lines, 200);
  EXPECT_EQ(missions.rfind("Mission_1 = 0\n", 0), 0u);
  const std::string savegame = ReadLines(savegameFile, &lines);
  EXPECT_EQ(lines, 53);
  EXPECT_EQ(savegame.rfind(std::to_string(one["money"].get<int>()) + "\n", 0), 0u);

  // The paid missions are not offered again; the money carries over.
  DataFolder("two-runs", false);
  const Outcome second = RunSandboxCommand({"sandbox", "--seconds", "20", "--json"});
  ASSERT_EQ(second.code, 0) << second.err;
  const auto two = nlohmann::json::parse(second.out);
  EXPECT_EQ(two["money_at_start"], one["money"]);
  // With 2 missions paid in the first run, for example, at most 4 - 2 = 2 may start in the second.
  EXPECT_LE(two["missions_started"].get<int>(), 4 - one["missions_paid"].get<int>()) << second.out;
  platform::Application::SetDataPath({});
  fs::remove_all(data);
}

TEST(SandboxCommand, OverFiveMinutesTheTrafficKeepsMovingWithoutOverlapsOrLongStands) {
  const fs::path data = DataFolder("five-minutes");
  const Outcome o = RunSandboxCommand({"sandbox", "--seconds", "300", "--seed", "3", "--json"});
  ASSERT_EQ(o.code, 0) << o.err;
  const auto j = nlohmann::json::parse(o.out);
  EXPECT_EQ(j["overlap_frames"], 0) << o.out;
  EXPECT_LT(j["longest_wait_seconds"].get<double>(), 60.0) << o.out;
  EXPECT_GT(j["metres_travelled"].get<double>(), 20000.0) << o.out;
  platform::Application::SetDataPath({});
  fs::remove_all(data);
}

}  // namespace
