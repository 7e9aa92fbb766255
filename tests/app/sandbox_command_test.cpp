#include "sandbox_command.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

namespace {

struct Outcome {
  int code = 0;
  std::string out, err;
};

Outcome RunSandboxCommand(std::vector<std::string> args) {
  CLI::App app;
  skydive::SandboxCommand command(app);
  args.insert(args.begin(), "skydive");
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  app.parse(static_cast<int>(argv.size()), argv.data());
  std::ostringstream out, err;
  Outcome o;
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
        {"sandbox", "--seed", "-1"}}) {
    const Outcome o = RunSandboxCommand(args);
    EXPECT_EQ(o.code, 2) << args.back();
    EXPECT_TRUE(o.out.empty()) << args.back();
    EXPECT_NE(o.err.find("skydive: "), std::string::npos) << args.back();
  }
}

TEST(SandboxCommand, PrintsOneJsonLineOfWhatTheTrafficDidTheSameForTheSameSeed) {
  const Outcome first = RunSandboxCommand({"sandbox", "--seconds", "20", "--seed", "3", "--json"});
  ASSERT_EQ(first.code, 0) << first.err;
  ASSERT_EQ(first.out.back(), '\n');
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
  EXPECT_EQ(RunSandboxCommand({"sandbox", "--seconds", "20", "--seed", "3", "--json"}).out, first.out);
  const Outcome text = RunSandboxCommand({"sandbox", "--seconds", "1"});
  EXPECT_EQ(text.out.rfind("sandbox: 1.00 s, cars on paths ", 0), 0u) << text.out;
}

}  // namespace
