// Runs the real `skydive` program in new processes against a store in a temp folder.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "battle/saved_progress.h"
#include "platform/services/kv_store.h"
#include "platform/services/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::Not;
using testing_support::ReadFile;
using testing_support::TempFolder;
using testing_support::WriteFile;

// What one run left behind. exitCode stays -1 when the program could not be started, a value no
// real exit status (0 to 255) can take.
struct Result {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Each test gets its own fixture object, hence its own folder and store. Runs within one test
// share data_, so a value seen by a later run must have gone through the store on disk. Tests may
// point binary_ at another program between runs, because Start reads it on each call.
class SkydiveCli : public testing::Test {
 protected:
  // `skydive --data-dir <temp> args...`; stdout and stderr are kept apart.
  Result Run(std::vector<std::string> args, bool withDataDir = true,
             const fs::path& stdoutTo = {}) {
    // The default output files are reused by every Run in a test, so Wait copies their text into
    // the Result before the next run truncates them.
    const fs::path outFile = stdoutTo.empty() ? folder_.path() / "stdout" : stdoutTo;
    const fs::path errFile = folder_.path() / "stderr";
    return Wait(Start(std::move(args), withDataDir, outFile, errFile), outFile, errFile);
  }

  // Starts the program without waiting for it; -1 when it cannot start.
  pid_t Start(std::vector<std::string> args, bool withDataDir, const fs::path& outFile,
              const fs::path& errFile) {
    // Both inserts go to the front, so the folder option goes in first and the program's path
    // second: {"prefs", "list"} becomes skydive --data-dir <data> prefs list.
    if (withDataDir) {
      args.insert(args.begin(), {"--data-dir", data_.string()});
    }
    args.insert(args.begin(), binary_.string());
    // argv borrows the character buffers of args, so args must not grow or change from here until
    // posix_spawn returns.
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (auto& a : args) {
      argv.push_back(a.data());
    }
    // The argument array must end in a null pointer; it takes the extra slot reserved above.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The files are opened in the child, as its descriptors 1 and 2, which leaves the test's own
    // output alone. O_TRUNC drops what an earlier run wrote to the same path.
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = 0;
    // The path is used as given, without a PATH search. Passing environ hands on the test's
    // current environment, so a setenv made before Run reaches the program.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
      pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }

  static Result Wait(pid_t pid, const fs::path& outFile, const fs::path& errFile) {
    Result r;
    // A failed start must not reach waitpid: there a pid of -1 means any child, and it could reap
    // another process the test is still to wait for.
    if (pid > 0) {
      int status = 0;
      waitpid(pid, &status, 0);
      // Death by a signal is reported as a shell does, 128 plus the signal's number: a
      // segmentation fault, signal 11, gives 139. A crash therefore never looks like exit code 0.
      r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (fs::is_regular_file(outFile)) {  // not /dev/full, which reads without end
      r.out = ReadFile(outFile);
    }
    r.err = ReadFile(errFile);
    return r;
  }

  // Must stay declared before data_, whose initialiser uses it: members are initialised in the
  // order of their declaration.
  TempFolder folder_;
  fs::path binary_ = SKYDIVE_BINARY;
  // A path and no more: the fixture does not create the folder, so tests can check whether the
  // program does.
  fs::path data_ = folder_.path() / "data";
};

TEST_F(SkydiveCli, SetThenGetInANewProcessPrintsTheValue) {
  const Result set = Run({"prefs", "set", "Foo", "5"});
  EXPECT_EQ(set.exitCode, 0) << set.err;
  // A second process has no memory of the first, so the 5 can come from the file alone.
  const Result get = Run({"prefs", "get", "Foo"});
  EXPECT_EQ(get.exitCode, 0) << get.err;
  EXPECT_EQ(get.out, "5\n");
  EXPECT_EQ(get.err, "");
  EXPECT_TRUE(fs::exists(data_ / "prefs.sqlite"));
}

TEST_F(SkydiveCli, NewKeysAreIntThenFloatThenStringUnlessTypeIsGiven) {
  const std::vector<std::vector<std::string>> sets = {
      {"A", "5"},   {"B", "2.5"}, {"C", "hello world"}, {"D", "5", "--type", "string"}, {"E", "-3"},
      {"F", "1e3"}, {"G", "+7"},  {"H", "nan"},         {"I", "3", "--type", "float"},
  };
  for (const auto& s : sets) {
    std::vector<std::string> args = {"prefs", "set"};
    args.insert(args.end(), s.begin(), s.end());
    const Result r = Run(args);
    EXPECT_EQ(r.exitCode, 0) << s[0] << ": " << r.err;
  }
  const Result list = Run({"prefs", "list"});
  // Values are printed from their stored form, not as typed: "+7" comes back as 7 and "1e3" as
  // 1000.
  EXPECT_EQ(list.out,
            "A int 5\n"
            "B float 2.5\n"
            "C string hello world\n"
            "D string 5\n"
            "E int -3\n"
            "F float 1000\n"
            "G int 7\n"
            "H string nan\n"
            "I float 3\n");
}

TEST_F(SkydiveCli, AValueThatDoesNotFitTheKeysTypeIsAnErrorAndChangesNothing) {
  // Two keys with settled types; the cases below try to overwrite them or to add "New".
  ASSERT_EQ(Run({"prefs", "set", "Coins", "10"}).exitCode, 0);
  ASSERT_EQ(Run({"prefs", "set", "Speed", "1.5"}).exitCode, 0);
  struct Case {
    std::vector<std::string> args;
    const char* error;
  };
  // A number out of range is an error even for a new key, rather than falling through to the next
  // type. 3000000000 is past 2147483647; 1e39 is past the largest float, about 3.4e38; 1e-50 is
  // below the smallest, about 1.4e-45, and would turn into 0; 1e400 does not fit a double either.
  const Case cases[] = {
      {{"Coins", "abc"}, "prefs: Coins holds an integer; 'abc' is not an integer"},
      {{"Coins", "2.5"}, "prefs: Coins holds an integer; '2.5' is not an integer"},
      {{"Coins", "3000000000"}, "prefs: Coins holds an integer; '3000000000' is outside"},
      {{"Speed", "fast"}, "prefs: Speed holds a float; 'fast' is not a float"},
      {{"Speed", "inf"}, "prefs: Speed holds a float; 'inf' is not a float"},
      {{"New", "99999999999"}, "prefs: '99999999999' is outside the integer range"},
      {{"New", "x", "--type", "int"}, "prefs: 'x' is not an integer"},
      {{"New", "1e39"}, "prefs: '1e39' is outside the float range"},
      {{"New", "-1e39"}, "prefs: '-1e39' is outside the float range"},
      {{"New", "1e-50"}, "prefs: '1e-50' is outside the float range"},
      {{"New", "1e400"}, "prefs: '1e400' is outside the float range"},
      {{"Speed", "1e39"}, "prefs: Speed holds a float; '1e39' is outside the float range"},
      {{"New", "1e39", "--type", "float"}, "prefs: '1e39' is outside the float range"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"prefs", "set"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Result r = Run(args);
    EXPECT_NE(r.exitCode, 0) << c.args[1];
    EXPECT_THAT(r.err, HasSubstr(c.error));
    EXPECT_EQ(r.out, "");
  }
  // The old values are intact and "New" is absent, so no refused set left a partial entry.
  EXPECT_EQ(Run({"prefs", "list"}).out, "Coins int 10\nSpeed float 1.5\n");
  // An existing key keeps its type when the value fits it.
  EXPECT_EQ(Run({"prefs", "set", "Speed", "3"}).out, "Speed float 3\n");
}

TEST_F(SkydiveCli, AKeyTheGameReadsIsWrittenAsTheGamesTypeAndAValueTheGameWouldMisreadIsRefused) {
  // Stored as an integer, as an untyped key would be, the gun string reads as missing: every
  // gun locked, the starting gun too.
  platform::OpenSqliteStore(data_ / "prefs.sqlite")->SetInt("GunsunlockedBrightfield", 7);
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* line;  // stdout for 0, a part of stderr otherwise
  };
  // The cases run in order on one store. The first replaces the integer planted above with a
  // string, and the refused ones after it must leave that "1" in place for the checks at the end.
  const Case cases[] = {
      {{"GunsunlockedBrightfield", "1"}, 0, "GunsunlockedBrightfield string 1\n"},
      {{"GunsunlockedBrightfield", "1201"},
       1,
       "prefs: the game would misread '1201' in GunsunlockedBrightfield: it needs one character "
       "0 (locked) or 1 (unlocked) per gun"},
      {{"GunsunlockedBrightfield", ""}, 1, "prefs: the game would misread ''"},
      {{"--type", "int", "GunsunlockedBrightfield", "1"},
       1,
       "prefs: the game reads GunsunlockedBrightfield as a string; --type int would hide it"},
      {{"TotalcashNewBrightfield", "lots"},
       1,
       "prefs: the game reads TotalcashNewBrightfield as an integer; 'lots' is not an integer"},
      {{"TotalcashNewBrightfield", "250"}, 0, "TotalcashNewBrightfield int 250\n"},
      {{"IsRated", "yes"}, 1, "prefs: the game would misread 'yes' in IsRated: it needs \"true\""},
      {{"IsRated", "true"}, 0, "IsRated string true\n"},
      {{"DailyGiftLastTime", "5"}, 0, "DailyGiftLastTime string 5\n"},
      {{"Sportbike_3", "1"}, 0, "Sportbike_3 int 1\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"prefs", "set"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // In every case the key and value are the last two arguments, even where --type comes first.
    SCOPED_TRACE(args[args.size() - 2] + " " + args.back());
    const Result r = Run(args);
    EXPECT_EQ(r.exitCode, c.code) << r.err;
    if (c.code == 0) {
      EXPECT_EQ(r.out, c.line);
    } else {
      EXPECT_THAT(r.err, HasSubstr(c.line));
      EXPECT_EQ(r.out, "");
    }
  }
  // What the game reads from it now: the starting gun unlocked, the next one locked.
  platform::PlayerPrefs::Use(platform::OpenSqliteStore(data_ / "prefs.sqlite"));
  // The stored string is "1": gun 0 has its character, while gun 1 has none and so counts as
  // locked.
  EXPECT_TRUE(battle::Upgradepage::IsGunUnlocked(0));
  EXPECT_FALSE(battle::Upgradepage::IsGunUnlocked(1));
  EXPECT_EQ(battle::Upgradepage::CheckCash(), 250);
  // The store is chosen through a static call, so the choice would otherwise outlast this test.
  platform::PlayerPrefs::Use(nullptr);
}

TEST_F(SkydiveCli, ADataFolderThatIsAFileIsAnErrorForEveryActionAndNamesTheReason) {
  const fs::path file = folder_.path() / "file";
  WriteFile(file, "not a folder");
  // Neither a regular file nor a device can hold prefs.sqlite beneath it. Reads must fail as well
  // as writes, unlike on a folder that is merely missing, where list succeeds with no output.
  for (const std::string& dir : {file.string(), std::string("/dev/null")}) {
    for (const std::vector<std::string>& action :
         {std::vector<std::string>{"list"}, std::vector<std::string>{"get", "A"},
          std::vector<std::string>{"set", "A", "1"}, std::vector<std::string>{"reset"}}) {
      std::vector<std::string> args = {"--data-dir", dir, "prefs"};
      args.insert(args.end(), action.begin(), action.end());
      SCOPED_TRACE(dir + " " + action[0]);
      // The fixture's own --data-dir is left out, since args already carries the one under test.
      const Result r = Run(args, false);
      EXPECT_EQ(r.exitCode, 1);
      EXPECT_THAT(r.err, HasSubstr("prefs: cannot use the store " + dir + "/prefs.sqlite"));
      EXPECT_EQ(r.out, "");
    }
  }
  EXPECT_EQ(ReadFile(file), "not a folder");
}

TEST_F(SkydiveCli, GetOfAnUnknownKeyIsAnError) {
  const Result r = Run({"prefs", "get", "Nope"});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_THAT(r.err, HasSubstr("prefs: no key 'Nope' in " + (data_ / "prefs.sqlite").string()));
}

TEST_F(SkydiveCli, GetOfAKeyMissingFromAnExistingStoreFailsAndLeavesTheStoreAsItWas) {
  ASSERT_EQ(Run({"prefs", "set", "Coins", "10"}).exitCode, 0);
  const Result r = Run({"prefs", "get", "Nope"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  // The whole of stderr is compared, so a stray log line on this ordinary failure would show up
  // here.
  EXPECT_EQ(r.err, "prefs: no key 'Nope' in " + (data_ / "prefs.sqlite").string() + "\n");
  EXPECT_EQ(Run({"prefs", "list"}).out, "Coins int 10\n");
}

TEST_F(SkydiveCli, ResetDeletesEveryKey) {
  Run({"prefs", "set", "A", "1"});
  Run({"prefs", "set", "B", "x"});
  const Result r = Run({"prefs", "reset"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "deleted 2 keys\n");
  EXPECT_EQ(Run({"prefs", "list"}).out, "");
}

TEST_F(SkydiveCli, ListShowsEachEntryOnOneLine) {
  // The value holds a real line break. list writes it as a backslash and an n to keep one entry
  // per line, whereas get prints it raw and adds its own final newline.
  Run({"prefs", "set", "Note", "two\nlines"});
  EXPECT_EQ(Run({"prefs", "list"}).out, "Note string two\\nlines\n");
  EXPECT_EQ(Run({"prefs", "get", "Note"}).out, "two\nlines\n");
}

TEST_F(SkydiveCli, TheLogGoesToStderrByDefaultToAFileWithLogAndNowhereWithOff) {
  const fs::path logFile = folder_.path() / "skydive.log";
  struct Case {
    std::vector<std::string> options;
    bool onStderr;
    bool inFile;
  };
  const Case cases[] = {{{}, true, false},
                        {{"--log", logFile.string()}, false, true},
                        {{"--log", "off"}, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options.empty() ? "default" : c.options[1]);
    // The damaged store is written anew for each case, as the loop's end removes the folder; every
    // run then has the same thing to log.
    fs::create_directories(data_);
    WriteFile(data_ / "prefs.sqlite", std::string(200, 'x'));  // damaged: logged on open
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"prefs", "list"});
    const Result r = Run(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "") << "stdout carries only results";
    EXPECT_EQ(r.err.find("is damaged") != std::string::npos, c.onStderr) << r.err;
    EXPECT_EQ(ReadFile(logFile).find("is damaged") != std::string::npos, c.inFile);
    // Clearing the log as well keeps one case's message from being found by the next.
    fs::remove_all(data_);
    fs::remove(logFile);
  }
}

TEST_F(SkydiveCli, ALogFileThatCannotBeWrittenIsReportedOnceOnStderr) {
  fs::create_directories(data_);
  WriteFile(data_ / "prefs.sqlite", std::string(200, 'x'));  // damaged: several lines logged
  // /dev/full can be opened but every write to it fails with "no space left", so the fault shows
  // at the first write and not at opening.
  const Result r = Run({"--log", "/dev/full", "prefs", "list"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const std::string report = "skydive: cannot write the log file /dev/full";
  EXPECT_THAT(r.err, HasSubstr(report));
  // The first and last places the report is found are the same, so it appears exactly once
  // although several lines failed to be logged.
  EXPECT_EQ(r.err.find(report), r.err.rfind(report)) << r.err;
  EXPECT_EQ(r.err.find("LOG ERROR"), std::string::npos) << r.err;
}

TEST_F(SkydiveCli, AnEmptyDataDirIsRefusedAndNoStoreIsTouched) {
  // Were the empty folder taken as the default, it would land here and not in the real one.
  const fs::path home = folder_.path() / "xdg";
  // The spawned program inherits this variable, which redirects the default data folder into the
  // temp folder.
  ASSERT_EQ(setenv("XDG_DATA_HOME", home.c_str(), 1), 0);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--data-dir", "", "prefs", "list"},
        std::vector<std::string>{"--data-dir", "", "prefs", "set", "A", "1"}}) {
    SCOPED_TRACE(args[3]);
    const Result r = Run(args, false);
    // An unusable command line exits with 2, whereas a store that cannot be used exits with 1.
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_THAT(r.err, HasSubstr("--data-dir is empty"));
    EXPECT_EQ(r.out, "");
  }
  unsetenv("XDG_DATA_HOME");
  EXPECT_FALSE(fs::exists(home));
}

TEST_F(SkydiveCli, AutoplayRefusesASeedThatIsNotAWholeNumberInRange) {
  // 18446744073709551616 is 2^64, one past the top of the range. "-1" is there because C's
  // unsigned parsing would wrap it to the largest value instead of refusing it.
  for (const char* seed : {"-1", "", "18446744073709551616", "0x10"}) {
    SCOPED_TRACE(seed);
    const Result r = Run({"autoplay", "--levels", "99", "--seed", seed});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_THAT(r.err, HasSubstr("--seed: '" + std::string(seed) +
                                 "' is not a whole number from 0 to 18446744073709551615"));
  }
}

TEST_F(SkydiveCli, OutputThatCannotBeWrittenIsAFailure) {
  // Gives list and get something to print; an empty list would write nothing and so could not
  // fail.
  ASSERT_EQ(Run({"prefs", "set", "A", "1"}).exitCode, 0);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"prefs", "list"}, std::vector<std::string>{"prefs", "get", "A"},
        std::vector<std::string>{"--version"}}) {
    SCOPED_TRACE(args.back());
    const Result r = Run(args, true, "/dev/full");
    EXPECT_NE(r.exitCode, 0);
    EXPECT_THAT(r.err, HasSubstr("could not write the output"));
  }
}

TEST_F(SkydiveCli, ReadingAMissingStoreCreatesNothing) {
  const Result list = Run({"prefs", "list"});
  EXPECT_EQ(list.exitCode, 0) << list.err;
  EXPECT_EQ(list.out, "");
  const Result get = Run({"prefs", "get", "Coins"});
  EXPECT_EQ(get.exitCode, 1);
  EXPECT_THAT(get.err, HasSubstr("no key 'Coins'"));
  // Even the folder is not made by a read, though a set would create it.
  EXPECT_FALSE(fs::exists(data_));
  // A folder without a store stays without one.
  fs::create_directories(data_);
  EXPECT_EQ(Run({"prefs", "list"}).exitCode, 0);
  EXPECT_TRUE(fs::is_empty(data_));
}

TEST_F(SkydiveCli, FourSetsAtOnceOnAFreshFolderKeepEveryKeyAndMoveNothingAside) {
  constexpr int kProcesses = 4;
  // Whether the processes collide depends on timing, so the race is run five times, each on a
  // folder that does not exist yet: creating folder and store is part of what they compete for.
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    fs::remove_all(data_);
    std::vector<pid_t> pids;
    for (int p = 0; p < kProcesses; ++p) {
      const std::string name = std::to_string(p);
      // All four are started before the first is waited for, so that they overlap. Each has its
      // own output files, since a shared one would be truncated by the others.
      pids.push_back(Start({"prefs", "set", "Key" + name, name}, true,
                           folder_.path() / ("out" + name), folder_.path() / ("err" + name)));
    }
    for (int p = 0; p < kProcesses; ++p) {
      const std::string name = std::to_string(p);
      const Result r =
          Wait(pids[p], folder_.path() / ("out" + name), folder_.path() / ("err" + name));
      EXPECT_EQ(r.exitCode, 0) << r.err;
      EXPECT_EQ(r.err, "");
    }
    // The keys come in name order, whichever process finished first.
    EXPECT_EQ(Run({"prefs", "list"}).out, "Key0 int 0\nKey1 int 1\nKey2 int 2\nKey3 int 3\n");
    // A store taken for damaged while another process was still creating it would show up here as
    // a file with that word in its name.
    for (const auto& entry : fs::directory_iterator(data_)) {
      EXPECT_THAT(entry.path().filename().string(), testing::Not(HasSubstr("damaged")));
    }
  }
}

TEST_F(SkydiveCli, HelpAndVersionPrintToStdout) {
  const Result help = Run({"--help"}, false);
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_THAT(help.out, HasSubstr("prefs"));
  EXPECT_THAT(help.out, HasSubstr("--data-dir"));
  const Result version = Run({"--version"}, false);
  EXPECT_EQ(version.exitCode, 0);
  // MatchesRegex must match the whole text, so the version line has to be the entire output.
  EXPECT_THAT(version.out, testing::MatchesRegex("skydive [0-9]+\\.[0-9]+\\.[0-9]+\n"));
}

}  // namespace

// `skydive` answers `prefs` itself and hands every other command line to `skydive-game` beside
// it; a front without the game still reads and writes the store.
TEST_F(SkydiveCli, PrefsAnswersWithoutTheGameProgramAndEveryOtherCommandSaysItIsMissing) {
  const fs::path alone = folder_.path() / "alone";
  fs::create_directories(alone);
  // The copy stands in a folder with no skydive-game beside it.
  fs::copy_file(SKYDIVE_BINARY, alone / "skydive");
  binary_ = alone / "skydive";

  EXPECT_EQ(Run({"prefs", "set", "Coins", "40"}).exitCode, 0);
  // A global option before prefs must not send the line to the game program.
  const Result got = Run({"--verbose", "prefs", "get", "Coins"});
  EXPECT_EQ(got.exitCode, 0) << got.err;
  EXPECT_EQ(got.out, "40\n");

  const Result autoplay = Run({"autoplay"});
  EXPECT_EQ(autoplay.exitCode, 1);
  // The path in the message shows that the game is looked for beside the running program, not at a
  // fixed place.
  EXPECT_THAT(autoplay.err, HasSubstr("cannot start " + (alone / "skydive-game").string()));
}

TEST_F(SkydiveCli, ALinePrefsCannotParseGetsTheWholeGamesAnswer) {
  for (const std::vector<std::string>& line :
       {std::vector<std::string>{"prefs", "get", "Coins", "--offline"},
        std::vector<std::string>{"prefs", "bogus"}, std::vector<std::string>{"prefs", "--help"}}) {
    // Set again on each pass, because the previous one left binary_ on the game program. The same
    // line goes to both, and exit code, stdout and stderr must agree exactly.
    binary_ = SKYDIVE_BINARY;
    const Result front = Run(line);
    binary_ = SKYDIVE_GAME_BINARY;
    const Result game = Run(line);
    EXPECT_EQ(front.exitCode, game.exitCode) << line.back();
    EXPECT_EQ(front.out, game.out) << line.back();
    EXPECT_EQ(front.err, game.err) << line.back();
  }
}

// The HTTP library and the many it needs are loaded by the first request, not by every start:
// the loader's list of what the game program needs holds neither it nor its TLS library.
TEST_F(SkydiveCli, TheGameStartsWithoutLoadingTheHttpLibrary) {
  // The game is run directly; through the front the loader would list the front's libraries
  // instead.
  binary_ = SKYDIVE_GAME_BINARY;
  // With this set, the Linux dynamic loader prints the shared libraries the program needs and
  // exits without running it, so --version is never acted on.
  setenv("LD_TRACE_LOADED_OBJECTS", "1", 1);
  const Result loaded = Run({"--version"}, false);
  unsetenv("LD_TRACE_LOADED_OBJECTS");
  EXPECT_EQ(loaded.exitCode, 0) << loaded.err;
  // Guards the two checks below: on output that was not the loader's list they would pass without
  // proving anything.
  EXPECT_THAT(loaded.out, HasSubstr("libsqlite3")) << "the list is the loader's";
  EXPECT_THAT(loaded.out, Not(HasSubstr("libcurl")));
  EXPECT_THAT(loaded.out, Not(HasSubstr("libgnutls")));
}
