// The `skydive` program as users and scripts see it: command lines, exit codes and the lines
// they print, run as separate processes on fresh data folders.
#include "program.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/services/temp_folder.h"

namespace {

// Whether some whole line of `text` matches `pattern`.
bool HasLine(const std::string& text, const std::regex& pattern) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (std::regex_match(line, pattern)) return true;
  }
  return false;
}

// Escapes every character of `literal` that a regular expression treats specially.
std::string Literal(const std::string& literal) {
  static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
  return std::regex_replace(literal, special, R"(\$&)");
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

}  // namespace

TEST(Program, EachCommandLineEndsWithItsExitCodeAndPrintsItsLine) {
  // {dir} stands for the run's data folder. `line` is a regular expression one whole line of
  // `stream` must match; `literal` marks it as plain text. Failures print nothing on stdout.
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* stream;  // "out" or "err"
    std::string line;
    bool literal = false;
  };
  const std::string number = R"(\d+)";
  const std::vector<Case> cases{
      // Seed 1 wins level 1 at the first attempt and is paid its 100 coins; the first launch's
      // welcome gift has bought gun 1 on the way.
      {{"autoplay", "--levels", "1", "--seed", "1"},
       0,
       "out",
       R"(level  1  complete  kills 2/2  headshots \d+  deaths 0  reward 100  coins 100  )"
       R"(spent \d+  gun 1  coins_spent 500  waves 1  final-kill camera (yes|no)  rewarded 0  )"
       R"(revives 0  popups 1  popup_coins 1000  \d+\.\d s)"},
      {{"autoplay", "--levels", "1-2", "--seed", "1", "--json"},
       0,
       "out",
       R"(\{"level": 2, "outcome": "complete", "kills": 2, "target": 2, "headshots": \d+, )"
       R"("deaths": 0, "reward": 150, "coins": 250, "spent": \d+, "gun": 1, "coins_spent": 0, )"
       R"("waves": 1, )"
       R"("final_kill_camera": (true|false), "sim_seconds": \d+\.\d, )"
       R"("interstitials": \{"Admob": 2, "IronSource": 0, "Lumen": 0\}, "rewarded": 0, )"
       R"("revives": 0, "popups": 1, "popup_coins": 0\})"},
      {{"autoplay", "--levels", "1-2", "--seed", "1", "--json"},
       0,
       "err",
       "autoplay: level 2 (2 of 2)",
       true},
      // The run starts in the start-up scene, whose manager hears the pages and the launch.
      {{"autoplay", "--levels", "1-2", "--seed", "1", "--json"},
       0,
       "err",
       "autoplay: page reports InGame 2, LCPage 2, Menu 1; actions Launch_Ad 1, Lvl_Win 2",
       true},
      // The device reports a network unless the run goes without: the rating prompt after
      // level 2 opens only with one. The coins add up to what the store holds.
      {{"autoplay", "--levels", "1-2", "--seed", "1"},
       0,
       "err",
       "autoplay: popups 2 (RatePage 1, WelcomeGiftPage 1), 1000 coins paid by them",
       true},
      {{"autoplay", "--levels", "1-2", "--seed", "1"},
       0,
       "err",
       "autoplay: coins 0 at the start + 250 level rewards - 500 shop - 500 guns + 1000 popups "
       "and videos = 250; the store holds 250",
       true},
      // A run that stops at a locked level still counts the gun it bought on the way.
      {{"autoplay", "--levels", "2", "--seed", "1"},
       1,
       "err",
       "autoplay: coins 0 at the start + 0 level rewards - 0 shop - 500 guns + 1000 popups and "
       "videos = 500; the store holds 500",
       true},
      {{"--offline", "autoplay", "--levels", "1-2", "--seed", "1"},
       0,
       "err",
       "autoplay: popups 1 (WelcomeGiftPage 1), 1000 coins paid by them",
       true},
      // An empty store address turns the download off; the run goes on with the built-in
      // configuration.
      {{"--config-url", "", "autoplay", "--levels", "1", "--seed", "1"},
       0,
       "err",
       "autoplay: configuration none",
       true},
      {{"--config-url", "ftp://127.0.0.1/", "autoplay"},
       2,
       "err",
       "skydive: --config-url 'ftp://127.0.0.1/' must be an http:// or https:// address ending "
       "in '/', or '' for none",
       true},
      // A locked level: exit 1 and the command that opens it.
      {{"autoplay", "--levels", "5"},
       1,
       "err",
       "autoplay: level 5 is locked (unlocked: 1); `skydive --data-dir {dir} prefs set "
       "TotalmissionsunlockedNewBrightfield 5` opens it",
       true},
      // Bad options: exit 2 and what was wrong.
      {{"autoplay", "--levels", "0-3"},
       2,
       "err",
       "skydive: --levels: 0-3 is outside the levels 1-30 or runs backwards",
       true},
      {{"autoplay", "--seed", "-1"},
       2,
       "err",
       "skydive: --seed: '-1' is not a whole number from 0 to 18446744073709551615",
       true},
      {{"--ads", "/nonexistent/ads.json", "autoplay"},
       2,
       "err",
       "skydive: --ads: /nonexistent/ads.json: cannot be read (No such file or directory)",
       true},
      {{"--ads", "/", "autoplay"},
       2,
       "err",
       "skydive: --ads: /: is a folder; name a JSON file",
       true},
      {{"autoplay", "--fast"}, 2, "err", "The following argument was not expected: --fast", true},
      {{"autoplay", "--levels"}, 2, "err", "--levels: 1 required A-B missing", true},
      {{"fly"}, 2, "err", "The following argument was not expected: fly", true},
      {{"prefs"}, 2, "err", "A subcommand is required", true},
      {{"prefs", "get"}, 2, "err", "KEY is required", true},
      {{"prefs", "set", "--type", "bool", "Sound", "1"},
       2,
       "err",
       "--type: bool not in {int,float,string}",
       true},
      // prefs: 0 for a done action, 1 for a key or value it refuses.
      {{"prefs", "set", "Volume", "5"}, 0, "out", "Volume int 5", true},
      {{"prefs", "get", "Volume"},
       1,
       "err",
       "prefs: no key 'Volume' in {dir}/prefs.sqlite (the store does not exist yet)",
       true},
      {{"prefs", "set", "--type", "int", "Volume", "loud"},
       1,
       "err",
       "prefs: 'loud' is not an integer",
       true},
      {{"prefs", "reset"}, 0, "out", "deleted 0 keys", true},
      {{"--help"},
       0,
       "out",
       R"(\s*autoplay\s+Play levels headless through the on-screen controls)"},
  };
  int index = 0;
  for (const Case& c : cases) {
    testing_support::TempFolder folder;
    const std::string dir = (folder.path() / "data").string();
    std::vector<std::string> args{"--data-dir", dir};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::string shown;
    for (const std::string& a : args) shown += " " + a;
    const flows_support::Finished run =
        flows_support::Run(folder.path(), "run" + std::to_string(index++), args);
    SCOPED_TRACE("skydive" + shown + "\nstdout:\n" + run.out + "stderr:\n" + run.err);
    EXPECT_EQ(run.code, c.code);
    const std::string expected = ReplaceAll(c.line, "{dir}", dir);
    const std::regex pattern(c.literal ? Literal(expected) : expected);
    EXPECT_TRUE(HasLine(std::string(c.stream) == "out" ? run.out : run.err, pattern)) << expected;
    if (c.code != 0) {
      EXPECT_EQ(run.out, "");
    }
  }
}

TEST(Program, CoinsAtTheTopOfTheRangeAddUpToWhatTheStoreHolds) {
  testing_support::TempFolder folder;
  const std::string dir = (folder.path() / "data").string();
  ASSERT_EQ(flows_support::Run(folder.path(), "set",
                               {"--data-dir", dir, "prefs", "set", "TotalcashNewBrightfield",
                                "2147483647"})
                .code,
            0);
  const flows_support::Finished run = flows_support::Run(
      folder.path(), "autoplay", {"--data-dir", dir, "autoplay", "--levels", "1-2", "--seed", "1"});
  SCOPED_TRACE(run.err);
  EXPECT_EQ(run.code, 0);
  const std::regex sum(
      R"(autoplay: coins 2147483647 at the start \+ (\d+) level rewards - (\d+) shop - (\d+) guns )"
      R"(\+ (\d+) popups and videos = (\d+); the store holds (\d+))");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(run.err, m, sum));
  const long long total = 2147483647LL + std::stoll(m[1]) - std::stoll(m[2]) - std::stoll(m[3]) +
                          std::stoll(m[4]);
  EXPECT_EQ(std::stoll(m[5]), total);
  EXPECT_EQ(m[6], m[5]);
}

TEST(Program, EveryMalformedOptionValueIsRefusedWithExit2AndALineNamingTheOption) {
  // {dir} stands for the run's data folder; `error` is a part of stderr.
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const std::vector<Case> cases{
      {{"--clock-offset", "nan", "prefs", "list"},
       "--clock-offset: 'nan' is not a finite number of hours"},
      {{"--clock-offset", "inf", "prefs", "list"},
       "--clock-offset: 'inf' is not a finite number of hours"},
      {{"--clock-offset", "soon", "prefs", "list"},
       "--clock-offset: 'soon' is not a number of hours"},
      {{"--clock-offset", "0x10", "prefs", "list"},
       "--clock-offset: '0x10' is not a number of hours"},
      {{"--clock-offset", "876001", "prefs", "list"},
       "--clock-offset: '876001' is outside -876000 to 876000 hours"},
      // A folder that does not exist: a port the check lets through cannot start a server.
      {{"config", "serve", "{dir}/none", "--port", "0x50"},
       "--port: '0x50' is not a port number"},
      {{"config", "serve", "{dir}/none", "--port", ""}, "--port: '' is not a port number"},
      {{"config", "serve", "{dir}/none", "--port", "+18085"},
       "--port: '+18085' is not a port number"},
      {{"config", "serve", "{dir}/none", "--port", " 18080"},
       "--port: ' 18080' is not a port number"},
      {{"sandbox", "--seed", ""}, "--seed: '' is not a whole number"},
      {{"sandbox", "--seconds", "0x10"}, "--seconds: '0x10' is not a number"},
      {{"sandbox", "--seconds", "nan"}, "--seconds: 'nan' is not a finite number"},
      {{"--log", "", "prefs", "list"}, "--log is empty"},
  };
  int index = 0;
  for (const Case& c : cases) {
    testing_support::TempFolder folder;
    const std::string dir = (folder.path() / "data").string();
    std::vector<std::string> args{"--data-dir", dir};
    for (const std::string& a : c.args) args.push_back(ReplaceAll(a, "{dir}", dir));
    std::string shown;
    for (const std::string& a : args) shown += " '" + a + "'";
    const flows_support::Finished run =
        flows_support::Run(folder.path(), "run" + std::to_string(index++), args);
    SCOPED_TRACE("skydive" + shown + "\nstdout:\n" + run.out + "stderr:\n" + run.err);
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.err.find(c.error), std::string::npos) << c.error;
    EXPECT_EQ(run.out, "");
  }
  // The forms a person writes are taken.
  for (const char* hours : {"-1.5", "+2", "1e3", "0"}) {
    testing_support::TempFolder folder;
    const flows_support::Finished run = flows_support::Run(
        folder.path(), "hours",
        {"--data-dir", (folder.path() / "data").string(), "--clock-offset", hours, "prefs",
         "list"});
    EXPECT_EQ(run.code, 0) << hours << ": " << run.err;
  }
}

TEST(Program, AMalformedAdsFileStopsTheProgramNamingTheFileAndField) {
  testing_support::TempFolder folder;
  const std::string file = (folder.path() / "ads.json").string();
  testing_support::WriteFile(file, R"({"admob": {"fill_rate": 2}})");
  const flows_support::Finished run = flows_support::Run(
      folder.path(), "ads",
      {"--data-dir", (folder.path() / "data").string(), "--ads", file, "autoplay"});
  EXPECT_EQ(run.code, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("skydive: --ads: " + file + ": admob.fill_rate: must be from 0 to 1"),
            std::string::npos)
      << run.err;
}

TEST(Program, TheAdsProfilesDecideWhichNetworksAdsShowAndWithNoFillNoneShowsAndNothingIsPaid) {
  // Levels 1-2 with seed 1: the launch ad and level 2's win ad (level 1's comes within the
  // 90 s delay); the first network that fills shows them.
  struct Case {
    const char* profiles;
    const char* interstitials;
  };
  for (const Case& c :
       {Case{R"({})", R"("Admob": 2, "IronSource": 0, "Lumen": 0)"},
        Case{R"({"admob": {"fill_rate": 0}})", R"("Admob": 0, "IronSource": 0, "Lumen": 2)"},
        Case{R"({"admob": {"fill_rate": 0}, "lumen": {"fill_rate": 0}, )"
             R"("ironsource": {"fill_rate": 0}})",
             R"("Admob": 0, "IronSource": 0, "Lumen": 0)"}}) {
    SCOPED_TRACE(c.profiles);
    testing_support::TempFolder folder;
    const std::string file = (folder.path() / "ads.json").string();
    testing_support::WriteFile(file, c.profiles);
    const flows_support::Finished run = flows_support::Run(
        folder.path(), "ads",
        {"--data-dir", (folder.path() / "data").string(), "--ads", file, "autoplay", "--levels",
         "1-2", "--seed", "1", "--json"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find(std::string(R"("interstitials": {)") + c.interstitials + "}"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find(R"("level": 2, "outcome": "complete")"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(R"("coins": 250)"), std::string::npos) << "only the level rewards";
  }
}

TEST(Program, AWonAutoplayPrintsNoErrorLineAndItsFlowLinesGoToTheLogFileAtErrorLevel) {
  testing_support::TempFolder folder;
  // No server listens on port 1: the game runs on the configuration of its build, as it does
  // wherever no configuration store is running.
  const std::vector<std::string> common = {"--config-url", "http://127.0.0.1:1/", "--geo-url", "",
                                           "--data-dir", (folder.path() / "data").string()};
  std::vector<std::string> args = common;
  args.insert(args.end(), {"autoplay", "--levels", "1-3", "--seed", "1"});
  const flows_support::Finished quiet = flows_support::Run(folder.path(), "quiet", args);
  EXPECT_EQ(quiet.code, 0) << quiet.err;
  EXPECT_FALSE(HasLine(quiet.err, std::regex(R"(\[error\].*)"))) << quiet.err;
  EXPECT_TRUE(HasLine(quiet.err, std::regex("autoplay: level 3 \\(3 of 3\\)"))) << quiet.err;

  // With a log file the flow lines are there with their level and text; --verbose also shows
  // them on the console.
  const std::string log = (folder.path() / "skydive.log").string();
  args = common;
  args.insert(args.end(), {"--log", log, "--verbose", "autoplay", "--levels", "1", "--seed", "1"});
  const flows_support::Finished verbose = flows_support::Run(folder.path(), "verbose", args);
  EXPECT_EQ(verbose.code, 0) << verbose.err;
  const std::string file = testing_support::ReadFile(log);
  for (const char* line : {"[error] AdManager Start", "[error] LoadFirstscene 1111111",
                           "[error] ------- RunActions pageType=Menu Currentlevelnumber1"}) {
    EXPECT_TRUE(HasLine(file, std::regex(".*" + Literal(line)))) << line << "\n" << file;
    EXPECT_TRUE(HasLine(verbose.err, std::regex(Literal(line)))) << line << "\n" << verbose.err;
  }
}
