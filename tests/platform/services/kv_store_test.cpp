/*
 * Pins down the preferences store: one set of rules is run on both the memory and the SQLite
 * store, then the SQLite file is put through killed writers, damage, read-only and full folders,
 * and several processes at once. Tests that need a crash, a size limit, dropped rights or a
 * private mount do it in a forked child, so the change ends with that process. Such a child
 * reports through its exit status, with a separate code for each check, because a gtest failure
 * recorded there would not reach the parent. Plain sqlite3 connections inspect the file
 * independently of the store.
 */
#include "platform/services/kv_store.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <regex>
#include <stdexcept>

#include "platform/core/log.h"
#include "platform/services/temp_folder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::TempFolder;
using testing_support::WriteFile;

// First column of every row of `sql` run on `file` through a plain SQLite connection.
std::vector<std::string> RawQuery(const fs::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  std::vector<std::string> rows;
  // Opened without SQLITE_OPEN_CREATE, so a missing file is not created by looking at it. A failed
  // open or query raises no error here; it shows as missing rows in the caller's comparison.
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_exec(
        db, sql.c_str(),
        [](void* out, int, char** values, char**) {
          static_cast<std::vector<std::string>*>(out)->emplace_back(values[0] ? values[0] : "NULL");
          return 0;
        },
        &rows, nullptr);
  }
  sqlite3_close(db);
  return rows;
}

// Leaves the type untouched and so relies on a new PrefValue being an int; the two helpers below
// set theirs.
PrefValue Int(int v) {
  PrefValue p;
  p.i = v;
  return p;
}
PrefValue Float(float v) {
  PrefValue p;
  p.type = PrefType::kFloat;
  p.f = v;
  return p;
}
PrefValue String(std::string v) {
  PrefValue p;
  p.type = PrefType::kString;
  p.s = std::move(v);
  return p;
}

// ---- Rules every store keeps, run on the memory store and the SQLite store ----

class KeyValueStoreContract : public testing::TestWithParam<const char*> {
 protected:
  // For SQLite a second call opens the same file and sees what was saved; for the memory store it
  // gives a new, empty store. The parameter is a char pointer, hence the string_view for comparing
  // text and not addresses.
  std::unique_ptr<KeyValueStore> Open() {
    if (std::string_view(GetParam()) == "Memory") {
      return std::make_unique<MemoryStore>();
    }
    return OpenSqliteStore(folder_.path() / "prefs.sqlite");
  }
  TempFolder folder_;
};

TEST_P(KeyValueStoreContract, EachKeyHoldsOneTypeAndGettersOfOtherTypesGiveTheDefault) {
  auto store = Open();
  store->SetInt("Coins", 7);
  store->SetFloat("Sensitivity", 2.5f);
  store->SetString("Gun", "1_0_0");

  EXPECT_EQ(store->GetInt("Coins", -1), 7);
  // A getter of another type does not convert: the stored 7 is not handed out as 7.0 or "7".
  EXPECT_EQ(store->GetFloat("Coins", -1), -1);
  EXPECT_EQ(store->GetString("Coins", "none"), "none");
  EXPECT_EQ(store->GetFloat("Sensitivity", -1), 2.5f);
  EXPECT_EQ(store->GetInt("Sensitivity", -1), -1);
  EXPECT_EQ(store->GetString("Gun", "none"), "1_0_0");
  EXPECT_EQ(store->GetInt("Gun", -1), -1);

  // Setting with another type replaces the value and its type.
  store->SetString("Coins", "many");
  EXPECT_EQ(store->Get("Coins"), String("many"));
  EXPECT_EQ(store->GetInt("Coins", -1), -1);

  // A missing key: defaults, no value.
  EXPECT_FALSE(store->HasKey("Missing"));
  EXPECT_EQ(store->Get("Missing"), std::nullopt);
  EXPECT_EQ(store->GetInt("Missing", 42), 42);
  EXPECT_EQ(store->GetString("Missing", "dflt"), "dflt");

  // An empty string is a value, not a missing key.
  store->SetString("Empty", "");
  EXPECT_TRUE(store->HasKey("Empty"));
  EXPECT_EQ(store->GetString("Empty", "dflt"), "");
}

TEST_P(KeyValueStoreContract, DeleteRemovesOnlyTheNamedKeyAndDeleteAllEmptiesTheStore) {
  auto store = Open();
  store->SetInt("a", 1);
  store->SetInt("b", 2);
  store->DeleteKey("a");
  store->DeleteKey("never-set");
  EXPECT_FALSE(store->HasKey("a"));
  EXPECT_EQ(store->GetInt("b"), 2);
  store->DeleteAll();
  EXPECT_TRUE(store->List().empty());
}

TEST_P(KeyValueStoreContract, ValuesComeBackExactlyAtTheEdgesOfTheirTypes) {
  auto store = Open();
  // The string with the embedded nul is built with its length, 3, since a plain literal would end
  // at the nul. The key and value that look like SQL must come back as ordinary text and leave the
  // table whole.
  const std::vector<std::pair<std::string, PrefValue>> cases = {
      {"int min", Int(INT_MIN)},
      {"int max", Int(INT_MAX)},
      {"tenth", Float(0.1f)},
      {"negative zero", Float(-0.0f)},
      {"smallest subnormal", Float(std::numeric_limits<float>::denorm_min())},
      {"largest float", Float(std::numeric_limits<float>::max())},
      {"infinity", Float(std::numeric_limits<float>::infinity())},
      {"embedded nul", String(std::string("a\0b", 3))},
      {"utf-8", String("Größe ✓")},
      {"long", String(std::string(100000, 'x'))},
      {"x'); DROP TABLE prefs; --", String("'; DELETE FROM prefs; --")},
      {"", String("empty key")},
  };
  for (const auto& [key, v] : cases) {
    switch (v.type) {
      case PrefType::kInt:
        store->SetInt(key, v.i);
        break;
      case PrefType::kFloat:
        store->SetFloat(key, v.f);
        break;
      case PrefType::kString:
        store->SetString(key, v.s);
        break;
    }
  }
  if (std::string_view(GetParam()) != "Memory") {
    // Open() runs before the assignment destroys the old store, so for a moment two stores have
    // the file open.
    store = Open();  // read back from the file
  }
  for (const auto& [key, v] : cases) {
    SCOPED_TRACE(key);
    const auto got = store->Get(key);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, v);
    if (v.type == PrefType::kFloat) {
      // -0.0f == 0.0f is true, so the comparison above would not notice a lost sign on zero.
      EXPECT_EQ(std::signbit(got->f), std::signbit(v.f));
    }
  }
  EXPECT_EQ(store->List().size(), cases.size());
}

TEST_P(KeyValueStoreContract, ListIsSortedByUnsignedKeyBytes) {
  auto store = Open();
  // The first byte of the last expected key is 0xC3, 195 unsigned but -61 as a signed char.
  // Compared as signed it would sort ahead of "B" (0x42); as unsigned it comes after "b" (0x62).
  for (const char* key : {"b", "\xC3\x84pfel", "a0", "B", "a", ""}) {
    store->SetInt(key, 1);
  }
  std::vector<std::string> keys;
  for (const auto& [k, v] : store->List()) {
    keys.push_back(k);
  }
  EXPECT_THAT(keys, testing::ElementsAre("", "B", "a", "a0", "b", "\xC3\x84pfel"));
}

TEST_P(KeyValueStoreContract, NanIsRefusedWithALogLineAndTheKeyKeepsItsValue) {
  auto store = Open();
  store->SetFloat("Sensitivity", 1.5f);
  log::Capture capture;
  // SQLite stores a NaN as NULL, so it could not be read back as a float; the store has to turn it
  // down beforehand.
  store->SetFloat("Sensitivity", std::nanf(""));
  EXPECT_TRUE(capture.Contains(log::Level::kError, "not saving 'Sensitivity'"));
  EXPECT_EQ(store->GetFloat("Sensitivity"), 1.5f);
}

TEST_P(KeyValueStoreContract, ATransactionSeesItsOwnWritesAndSavesThemAllOrNone) {
  auto store = Open();
  store->SetInt("Coins", 100);
  // The second GetInt must see the 150 just set and not yet committed: 100 + 50 + 1 = 151. Reading
  // the committed value instead would give 101.
  EXPECT_TRUE(store->Transact([](PrefsTransaction& tx) {
    tx.SetInt("Coins", tx.GetInt("Coins") + 50);
    tx.SetInt("Coins", tx.GetInt("Coins") + 1);
    tx.SetString("Guns", "11");
  }));
  EXPECT_EQ(store->GetInt("Coins"), 151);
  EXPECT_EQ(store->GetString("Guns"), "11");

  log::Capture capture;
  // The NaN sits between two good writes, so both the one before it and the one after it have to
  // be dropped.
  EXPECT_FALSE(store->Transact([](PrefsTransaction& tx) {
    tx.SetInt("Coins", 0);
    tx.Set("Speed", Float(std::nanf("")));
    tx.SetString("Guns", "00");
  })) << "a NaN abandons the whole transaction";
  // An exception from the body also abandons the changes, and it reaches the caller instead of
  // becoming a false result.
  EXPECT_THROW(store->Transact([](PrefsTransaction& tx) {
    tx.SetInt("Coins", 0);
    throw std::runtime_error("body failed");
  }),
               std::runtime_error);
  EXPECT_EQ(store->GetInt("Coins"), 151);
  EXPECT_EQ(store->GetString("Guns"), "11");
  EXPECT_FALSE(store->HasKey("Speed"));

  store->SetInt("Coins", 7);  // the store is usable after an abandoned transaction
  EXPECT_EQ(store->GetInt("Coins"), 7);
}

INSTANTIATE_TEST_SUITE_P(Stores, KeyValueStoreContract, testing::Values("Memory", "Sqlite"),
                         [](const auto& info) { return std::string(info.param); });

// ---- The SQLite file ----

// Runs `body` in a child process and gives its exit status; the child never returns to gtest.
// In a child: files may not grow past 64 KiB from here on, so a large value cannot be
// written (and a write past it fails rather than killing the process).
bool LimitFileSize() {
  signal(SIGXFSZ, SIG_IGN);
  // Lowers the hard limit as well as the soft one, and an ordinary process cannot raise a hard
  // limit again. Called in the test process itself, it would hamper every later test.
  const rlimit limit{rlim_t{64} * 1024, rlim_t{64} * 1024};
  return setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

// Gives the raw waitpid status, not the exit code: callers take it apart with WIFEXITED and
// WEXITSTATUS, or WIFSIGNALED for a child that was killed.
int InChild(const std::function<int()>& body) {
  const pid_t pid = fork();
  if (pid == 0) {
    // _exit keeps the child out of the rest of the test: returning would run the remaining checks
    // and destructors a second time, and exit would run atexit handlers and flush stdio buffers
    // copied from the parent.
    _exit(body());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

TEST(KeyValueStore, ValuesWrittenByAnotherProcessAreReadBackWithTheirTypes) {
  TempFolder folder;
  const fs::path file = folder.path() / "prefs.sqlite";
  // The child leaves without closing the store: a returned set is already on disk.
  const int status = InChild([&] {
    auto store = OpenSqliteStore(file);
    store->SetInt("Coins", 1250);
    store->SetFloat("Sensitivity", 0.75f);
    store->SetString("Gun", "1_1_0");
    return 0;
  });
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  // The WAL mode is recorded in the database file, so a separate plain connection can see that the
  // store chose it.
  EXPECT_THAT(RawQuery(file, "PRAGMA journal_mode"), testing::ElementsAre("wal"));
  // typeof gives SQLite's own storage class, which shows that ints, floats and strings are kept
  // apart in the file itself.
  EXPECT_THAT(RawQuery(file, "SELECT key || ':' || typeof(value) FROM prefs ORDER BY key"),
              testing::ElementsAre("Coins:integer", "Gun:text", "Sensitivity:real"));
  auto store = OpenSqliteStore(file);
  EXPECT_EQ(store->GetInt("Coins"), 1250);
  EXPECT_EQ(store->GetFloat("Sensitivity"), 0.75f);
  EXPECT_EQ(store->GetString("Gun"), "1_1_0");
}

TEST(KeyValueStore, KillingTheWriterMidLoopLosesNoAcknowledgedWriteAndLeavesASoundFile) {
  TempFolder folder;
  const fs::path file = folder.path() / "prefs.sqlite";
  // Depends on i alone, so the parent can rebuild what the child wrote. For i = 725 that is 2025
  // characters (2000 + 25) of 'x', as 725 % 26 is 23.
  auto bigValue = [](int i) {
    return std::string(2000 + i % 700, static_cast<char>('a' + i % 26));
  };
  std::vector<int> acked;
  // Several rounds on one file, each killed after a different number of acknowledgements.
  for (int round = 0; round < 3; ++round) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // Gives each round its own range of keys, from 0, 100000 and 200000, so a later round cannot
    // overwrite and thereby hide a loss from an earlier one.
    const int first = round * 100000;
    const pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      auto store = OpenSqliteStore(file);
      for (int i = first; i < first + 100000; ++i) {
        store->SetInt("n" + std::to_string(i), i);
        store->SetString("s" + std::to_string(i), bigValue(i));
        // Sent after both sets have returned, so one number in the pipe vouches for both keys. A
        // write this small goes into a pipe whole, so the parent does not read half a number.
        if (write(fds[1], &i, sizeof i) != sizeof i) {
          _exit(3);
        }
      }
      _exit(0);
    }
    // The parent has to give up its copy of the write end, or the draining loop below would wait
    // forever for an end of file after the child's death.
    close(fds[1]);
    const size_t before = acked.size();
    int i = 0;
    // Kills the writer after 40, 65 and 90 acknowledgements in the three rounds.
    while (acked.size() - before < 40u + 25u * round && read(fds[0], &i, sizeof i) == sizeof i) {
      acked.push_back(i);
    }
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    // Acknowledgements still in the pipe count too.
    while (read(fds[0], &i, sizeof i) == sizeof i) {
      acked.push_back(i);
    }
    close(fds[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer finished before it was killed";
  }

  // Comes before the store opens the file, so the check sees the state the killed writers left and
  // not one the store might have replaced.
  EXPECT_THAT(RawQuery(file, "PRAGMA integrity_check"), testing::ElementsAre("ok"));
  log::Capture capture;
  auto store = OpenSqliteStore(file);
  EXPECT_FALSE(capture.Contains("damaged"));
  // Only acknowledged writes are demanded. The writer may have been killed between a set and its
  // acknowledgement, so further keys may be present too.
  for (int i : acked) {
    ASSERT_EQ(store->GetInt("n" + std::to_string(i), -1), i) << "lost acknowledged write " << i;
    ASSERT_EQ(store->GetString("s" + std::to_string(i)), bigValue(i));
  }
}

struct DamageCase {
  const char* name;
  std::function<void(const fs::path&)> make;
  const char* reason;  // what the log line must say was wrong
};
// Lets gtest name the case in its messages; without it, it would print the raw bytes of the
// struct.
void PrintTo(const DamageCase& c, std::ostream* out) { *out << c.name; }

// Returns void because the ASSERT macros need it. A failed ASSERT leaves this helper only, and the
// calling test goes on.
void MakeDatabase(const fs::path& file, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

const DamageCase kDamageCases[] = {
    {"NotADatabase",
     [](const fs::path& file) {
       std::string text;
       for (int i = 0; i < 50; ++i) {
         text += "this is not a database\n";
       }
       WriteFile(file, text);
     },
     "not a database"},
    {"FailsTheIntegrityCheck",
     [](const fs::path& file) {
       {
         // The inner block closes the store before the file is read as bytes: closing the last
         // connection folds the log into the main file, so the pages are there to be spoiled.
         auto store = OpenSqliteStore(file);
         for (int i = 0; i < 300; ++i) {
           store->SetString("key" + std::to_string(i), std::string(200, 'v'));
         }
       }
       std::string bytes = ReadFile(file);
       constexpr std::ptrdiff_t kPage = 4096;
       // 300 values of 200 characters are 60000 bytes, well past the 16384 required here, so page
       // 3 lies inside the file.
       ASSERT_GT(bytes.size(), 4 * kPage);
       // Pages count from 1, so page 3 is bytes 8192 to 12287. Page 1 with the file header stays
       // intact, so the file still passes for a database and the damage is left for the integrity
       // check to find.
       std::fill(bytes.begin() + 2 * kPage, bytes.begin() + 3 * kPage, '\xff');  // page 3
       WriteFile(file, bytes);
     },
     "integrity check"},
    {"OfAnotherLayout",
     [](const fs::path& file) { MakeDatabase(file, "CREATE TABLE scores (name, points)"); },
     "another layout"},
    {"WithOtherColumns",
     [](const fs::path& file) {
       // The table has the expected name, so looking at names alone would accept this file; its
       // columns give it away.
       MakeDatabase(file, "CREATE TABLE prefs (name TEXT, points INTEGER)");
     },
     "other columns"},
    {"ThatCannotBeOpened", [](const fs::path& file) { fs::create_directory(file); }, "cannot open"},
};

class DamagedStore : public testing::TestWithParam<DamageCase> {};

TEST_P(DamagedStore, IsMovedAsideAndPlayStartsFromDefaults) {
  TempFolder folder;
  const fs::path file = folder.path() / "prefs.sqlite";
  GetParam().make(file);
  // One case puts a directory in the file's place, which has no bytes to compare; for it only the
  // move itself is checked.
  const bool wasFile = fs::is_regular_file(file);
  const std::string original = wasFile ? ReadFile(file) : "";

  log::Capture capture;
  auto store = OpenSqliteStore(file);
  ASSERT_EQ(dynamic_cast<MemoryStore*>(store.get()), nullptr) << "fell back to memory";
  EXPECT_TRUE(store->List().empty());

  // The damaged file sits beside the fresh store under the new name.
  std::vector<fs::path> moved;
  for (const auto& entry : fs::directory_iterator(folder.path())) {
    // regex_match takes the whole name, so a companion file with something after the time stamp is
    // not counted as a second move.
    if (std::regex_match(entry.path().filename().string(),
                         std::regex(R"(prefs\.sqlite\.damaged-\d{8}T\d{6}Z)"))) {
      moved.push_back(entry.path());
    }
  }
  ASSERT_EQ(moved.size(), 1u);
  if (wasFile) {
    // Compared inside EXPECT_TRUE, so a failure prints the message and not two binary files.
    EXPECT_TRUE(ReadFile(moved[0]) == original) << "the moved file was changed";
  }

  const auto line = std::find_if(capture.lines().begin(), capture.lines().end(), [](auto& l) {
    return l.level == log::Level::kError && l.text.find("damaged") != std::string::npos;
  });
  ASSERT_NE(line, capture.lines().end());
  EXPECT_THAT(line->text, testing::HasSubstr(file.string() + " is damaged"));
  EXPECT_THAT(line->text, testing::HasSubstr(GetParam().reason));
  EXPECT_THAT(line->text, testing::HasSubstr("moved it to " + moved[0].string()));

  // The fresh store is a real one: what is set now survives.
  store->SetInt("Coins", 3);
  // Closes the store first, so the value read next comes from the file through a new connection.
  store.reset();
  EXPECT_EQ(OpenSqliteStore(file)->GetInt("Coins"), 3);
}

INSTANTIATE_TEST_SUITE_P(Kinds, DamagedStore, testing::ValuesIn(kDamageCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KeyValueStore, AFailingWriteLogsWhatToDoAndThePlayGoesOn) {
  TempFolder folder;
  const fs::path file = folder.path() / "prefs.sqlite";
  // The child's files may not grow past 64 KiB, so a large value cannot be written.
  const int status = InChild([&] {
    auto store = OpenSqliteStore(file);
    store->SetInt("Coins", 5);
    // Set after the store is open and "Coins" is saved, so the limit is met by the large write and
    // not by the setup.
    if (!LimitFileSize()) {
      return 10;
    }
    log::Capture capture;
    // 1 << 20 bytes is 1 MiB, sixteen times the limit.
    store->SetString("Big", std::string(1 << 20, 'x'));
    const bool logged = std::any_of(capture.lines().begin(), capture.lines().end(), [&](auto& l) {
      return l.level == log::Level::kError &&
             l.text.find("could not save 'Big' in " + file.string()) != std::string::npos &&
             l.text.find("free space") != std::string::npos;
    });
    if (!logged) {
      return 11;
    }
    if (store->GetString("Big", "none") != "none") {
      return 12;
    }
    if (store->GetInt("Coins") != 5) {
      return 13;
    }
    return 0;
  });
  ASSERT_TRUE(WIFEXITED(status)) << "the writer crashed";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(KeyValueStore, AnUnusableFolderFallsBackToMemoryWithAnErrorLine) {
  TempFolder folder;
  const fs::path blocker = folder.path() / "not-a-folder";
  // A plain file stands where the store's folder would have to be, so the folder cannot be
  // created; the file's contents must survive the attempt.
  WriteFile(blocker, "x");
  log::Capture capture;
  auto store = OpenSqliteStore(blocker / "prefs.sqlite");
  EXPECT_NE(dynamic_cast<MemoryStore*>(store.get()), nullptr);
  EXPECT_TRUE(capture.Contains(log::Level::kError, "playing on without saving"));
  EXPECT_EQ(ReadFile(blocker), "x");
  store->SetInt("Coins", 1);
  EXPECT_EQ(store->GetInt("Coins"), 1);
}

// ---- Several processes on one file ----

// Forks one child per body, lets them all go at once and gives their exit statuses.
std::vector<int> AllAtOnce(const std::vector<std::function<int()>>& bodies) {
  int gate[2];
  if (pipe(gate) != 0) {
    return {};
  }
  std::vector<pid_t> children;
  for (const auto& body : bodies) {
    const pid_t pid = fork();
    if (pid == 0) {
      // Every child inherits the write end. If one kept it open, the parent's close would not end
      // the pipe, and all the children would stay blocked in read.
      close(gate[1]);
      char c;
      // Blocks until the parent closes its end: every child starts together.
      [[maybe_unused]] const ssize_t n = read(gate[0], &c, 1);
      _exit(body());
    }
    children.push_back(pid);
  }
  close(gate[0]);
  close(gate[1]);
  std::vector<int> statuses;
  // Waits in the order of forking, so statuses[i] belongs to bodies[i] whichever child ends first.
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    statuses.push_back(status);
  }
  return statuses;
}

// WEXITSTATUS has a meaning only after a normal exit, so a child ended by a signal matches no
// code, not even 0.
bool ExitedWith(int status, int code) { return WIFEXITED(status) && WEXITSTATUS(status) == code; }

TEST(KeyValueStore, FourProcessesOpeningAFreshStoreAtOnceKeepEveryKeyAndMoveNothingAside) {
  constexpr int kProcesses = 4;
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    TempFolder folder;
    const fs::path data = folder.path() / "data";  // missing: the first process creates it
    const fs::path file = data / "prefs.sqlite";
    std::vector<std::function<int()>> bodies;
    for (int p = 0; p < kProcesses; ++p) {
      // p is copied because the loop changes it before the body runs; the rest is captured by
      // reference and outlives the children's start.
      bodies.push_back([&, p] {
        log::Capture capture;
        auto store = OpenSqliteStore(file);
        if (dynamic_cast<MemoryStore*>(store.get()) != nullptr) {
          return 10;  // fell back to memory: the open failed
        }
        store->SetInt("key" + std::to_string(p), p);
        if (store->GetInt("key" + std::to_string(p), -1) != p) {
          return 11;
        }
        // An open that succeeded but logged an error on the way counts as a failure too.
        return capture.Contains(log::Level::kError, "prefs:") ? 12 : 0;
      });
    }
    const std::vector<int> statuses = AllAtOnce(bodies);
    for (int p = 0; p < kProcesses; ++p) {
      EXPECT_TRUE(ExitedWith(statuses[p], 0))
          << "process " << p << " exit " << WEXITSTATUS(statuses[p]);
    }
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(data)) {
      names.push_back(entry.path().filename().string());
    }
    EXPECT_THAT(names, testing::Each(testing::Not(testing::HasSubstr("damaged"))));
    EXPECT_THAT(RawQuery(file, "SELECT key FROM prefs ORDER BY key"),
                testing::ElementsAre("key0", "key1", "key2", "key3"));
    // Stops at the first bad round, so the output shows one failure and not up to 30 like it.
    if (HasFailure()) {
      break;
    }
  }
}

TEST(KeyValueStore, FourProcessesFindingOneDamagedStoreMoveItAsideOnceAndKeepEveryKey) {
  constexpr int kProcesses = 4;
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    TempFolder folder;
    const fs::path file = folder.path() / "prefs.sqlite";
    // Text instead of a database header, so each process that opens it first finds damage. The
    // risk is a slow process moving aside the fresh store that a faster one has just put there.
    WriteFile(file, std::string(4096, 'x'));
    std::vector<std::function<int()>> bodies;
    for (int p = 0; p < kProcesses; ++p) {
      bodies.push_back([&, p] {
        auto store = OpenSqliteStore(file);
        if (dynamic_cast<MemoryStore*>(store.get()) != nullptr) {
          return 10;
        }
        store->SetInt("key" + std::to_string(p), p);
        return 0;
      });
    }
    for (int status : AllAtOnce(bodies)) {
      EXPECT_TRUE(ExitedWith(status, 0)) << "child exit " << WEXITSTATUS(status);
    }
    int moved = 0;
    for (const auto& entry : fs::directory_iterator(folder.path())) {
      // Counts a file by its name and its original contents together. If a fresh store were moved
      // aside instead, its keys would be missing from the query below.
      moved += entry.path().filename().string().find("damaged") != std::string::npos &&
               ReadFile(entry.path()) == std::string(4096, 'x');
    }
    EXPECT_EQ(moved, 1);
    EXPECT_THAT(RawQuery(file, "SELECT key FROM prefs ORDER BY key"),
                testing::ElementsAre("key0", "key1", "key2", "key3"));
    if (HasFailure()) {
      break;
    }
  }
}

TEST(KeyValueStore, ReadModifyWritesOfFourProcessesAtOnceLoseNoChange) {
  TempFolder folder;
  const fs::path file = folder.path() / "prefs.sqlite";
  // The temporary store is closed at the end of this statement, before any fork; a SQLite
  // connection must not be carried into a child process.
  OpenSqliteStore(file)->SetInt("Counter", 0);
  constexpr int kProcesses = 4;
  constexpr int kEach = 50;
  std::vector<std::function<int()>> bodies(kProcesses, [&] {
    auto store = OpenSqliteStore(file);
    for (int i = 0; i < kEach; ++i) {
      // The read and the write have to happen under one lock. If two processes both read 10 and
      // then wrote 11, one change would be lost and the total would fall short of 4 * 50 = 200.
      if (!store->Transact(
              [](PrefsTransaction& tx) { tx.SetInt("Counter", tx.GetInt("Counter") + 1); })) {
        return 10;
      }
    }
    return 0;
  });
  for (int status : AllAtOnce(bodies)) {
    EXPECT_TRUE(ExitedWith(status, 0)) << "child exit " << WEXITSTATUS(status);
  }
  EXPECT_EQ(OpenSqliteStore(file)->GetInt("Counter"), kProcesses * kEach);
}

TEST(KeyValueStore, AWriteThatFailsInsideATransactionSavesNoneOfIt) {
  TempFolder folder;
  const fs::path file = folder.path() / "prefs.sqlite";
  const int status = InChild([&] {
    auto store = OpenSqliteStore(file);
    store->SetInt("Coins", 5);
    if (!LimitFileSize()) {
      return 10;
    }
    log::Capture capture;
    // The small write comes first and would succeed alone, so seeing 5 afterwards shows that it
    // was undone along with the failed one.
    const bool saved = store->Transact([](PrefsTransaction& tx) {
      tx.SetInt("Coins", 6);
      tx.SetString("Big", std::string(1 << 20, 'x'));
    });
    if (saved) {
      return 11;
    }
    if (!capture.Contains(log::Level::kError, "none of the changes made together with it")) {
      return 12;
    }
    if (store->GetInt("Coins") != 5 || store->HasKey("Big")) {
      return 13;
    }
    // The store's kept statements are ready again: the next transaction saves.
    const bool next = store->Transact([](PrefsTransaction& tx) {
      tx.SetInt("Coins", tx.GetInt("Coins") + 2);
      tx.SetString("Gun", "1_1_0");
    });
    // 5 + 2 = 7; an 8 would mean that the 6 from the failed transaction had leaked through.
    return next && store->GetInt("Coins") == 7 && store->GetString("Gun") == "1_1_0" ? 0 : 14;
  });
  ASSERT_TRUE(WIFEXITED(status)) << "the writer crashed";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(OpenSqliteStore(file)->GetInt("Coins"), 7);
}

// The opcodes SQLite runs for `sql` on `db`.
std::vector<std::string> Opcodes(sqlite3* db, const std::string& sql) {
  std::vector<std::string> ops;
  sqlite3_stmt* s = nullptr;
  // EXPLAIN returns one row per instruction of the compiled statement, with the opcode in column
  // 1, and does not run the statement. SQL that does not compile gives an empty list.
  if (sqlite3_prepare_v2(db, ("EXPLAIN " + sql).c_str(), -1, &s, nullptr) == SQLITE_OK) {
    while (sqlite3_step(s) == SQLITE_ROW) {
      ops.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 1)));
    }
  }
  sqlite3_finalize(s);
  return ops;
}

TEST(KeyValueStore, TheTableRefusesOtherTypesFromOtherProgramsWithoutATemporaryIndexPerWrite) {
  TempFolder folder;
  const fs::path file = folder.path() / "prefs.sqlite";
  OpenSqliteStore(file)->SetInt("Coins", 5);

  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  struct {
    const char* value;
    bool accepted;
  } const cases[] = {{"1", true}, {"0.5", true}, {"'text'", true}, {"x'00'", false},
                     {"NULL", false}};
  for (const auto& c : cases) {
    const std::string sql =
        std::string("INSERT OR REPLACE INTO prefs (key, value) VALUES ('k', ") + c.value + ")";
    // Integers, reals and text are the kinds the store writes; a blob and a NULL must be refused
    // by the table itself, as these inserts bypass the store's code.
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK, c.accepted)
        << c.value;
  }
  // A check that builds a temporary index on every write costs more than the write itself.
  for (const char* sql : {"INSERT INTO prefs (key, value) VALUES ('k', 1)"
                          " ON CONFLICT (key) DO UPDATE SET value = excluded.value",
                          "UPDATE prefs SET value = 2 WHERE key = 'k'"}) {
    // The demand for a non-empty list matters: a statement that failed to compile has no opcodes
    // and would otherwise pass.
    EXPECT_THAT(Opcodes(db, sql), testing::AllOf(testing::Not(testing::IsEmpty()),
                                                  testing::Not(testing::Contains("OpenEphemeral"))))
        << sql;
  }
  sqlite3_close(db);
  EXPECT_EQ(OpenSqliteStore(file)->GetInt("Coins"), 5);
}

// In a child process: gives up root's right to write anywhere, so permission bits count as
// they do for a player. False when that is impossible here.
bool WithoutRootRights() {
  // The group ids go first, because after the user id is given up the process may no longer change
  // them. Setting the real, effective and saved ids together leaves no way back to root.
  return geteuid() != 0 ||
         (setresgid(65534, 65534, 65534) == 0 && setresuid(65534, 65534, 65534) == 0);
}

TEST(KeyValueStore, AReadOnlyStoreIsReportedAsReadOnlyAndLeftAsItIs) {
  struct Case {
    const char* name;
    fs::perms file;
    fs::perms folder;
  };
  const Case cases[] = {
      {"read-only file", fs::perms(0444), fs::perms(0755)},
      {"read-only folder", fs::perms(0666), fs::perms(0555)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const fs::path data = folder.path() / "data";
    const fs::path file = data / "prefs.sqlite";
    // The temporary store closes here and folds its log into the file, so the bytes read next are
    // the complete store and no companion files are left beside it.
    OpenSqliteStore(file)->SetInt("Coins", 5);
    const std::string before = ReadFile(file);
    fs::permissions(file, c.file);
    fs::permissions(data, c.folder);
    const int status = InChild([&] {
      if (!WithoutRootRights()) {
        return 30;
      }
      log::Capture capture;
      auto store = OpenSqliteStore(file);
      // Here the fallback to memory is the expected result: the file is sound, so it must be
      // neither replaced nor moved.
      if (dynamic_cast<MemoryStore*>(store.get()) == nullptr) {
        return 20;
      }
      if (!capture.Contains(log::Level::kError, "it is read-only")) {
        return 21;
      }
      if (capture.Contains("integrity") || capture.Contains("damaged")) {
        return 22;
      }
      return 0;
    });
    // Undone before any check or skip can leave the test, so the folder can be cleaned up in every
    // case.
    fs::permissions(data, fs::perms(0755));
    fs::permissions(file, fs::perms(0644));
    if (ExitedWith(status, 30)) {
      GTEST_SKIP() << "cannot drop root rights here";
    }
    EXPECT_TRUE(ExitedWith(status, 0)) << "child exit " << WEXITSTATUS(status);
    EXPECT_EQ(ReadFile(file), before);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(data)) {
      names.push_back(entry.path().filename().string());
    }
    // The store's own file must be alone: no log left behind and nothing moved aside.
    EXPECT_THAT(names, testing::ElementsAre("prefs.sqlite"));
  }
}

// In a child: mounts a 2 MiB memory file system on `folder`, seen by this process only. False
// when this process may not mount one.
bool MountSmallDevice(const fs::path& folder) {
  // The steps depend on their order: a separate mount namespace first, then private propagation so
  // that mounts do not spread back to the parent's namespace, and the small file system last. The
  // chain stops at the first refusal.
  return unshare(CLONE_NEWNS) == 0 &&
         mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=2m") == 0;
}

// Fills the device of `folder` to its last byte.
void FillDevice(const fs::path& folder) {
  const int fd = open((folder / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const std::string block(4096, 'f');
  // Whole blocks go in until one is refused, then single bytes use up whatever a block could not.
  while (write(fd, block.data(), block.size()) > 0) {
  }
  while (write(fd, block.data(), 1) > 0) {
  }
  close(fd);
}

TEST(KeyValueStore, AStoreOnAFullDeviceIsReadAsItStandsAndEveryWriteIsRefusedWithTheReason) {
  enum class Left { kClosed, kChangesInTheLog };
  for (Left left : {Left::kClosed, Left::kChangesInTheLog}) {
    SCOPED_TRACE(left == Left::kClosed ? "closed" : "changes in the log");
    TempFolder folder;
    const fs::path file = folder.path() / "prefs.sqlite";
    const int status = InChild([&] {
      if (!MountSmallDevice(folder.path())) {
        return 30;
      }
      {
        // The inner block closes this store, so both keys are in the main file before the two
        // cases part.
        auto store = OpenSqliteStore(file);
        store->SetInt("Levels", 1);
        store->SetInt("Coins", 5000);
      }
      if (left == Left::kChangesInTheLog) {
        // A writer killed before it could fold its log into the file; its shared-memory index
        // goes, as it does when the machine restarts.
        const int writer = InChild([&] {
          auto store = OpenSqliteStore(file);
          store->SetInt("Levels", 2);
          raise(SIGKILL);
          return 0;
        });
        // A non-empty log proves that the writer's change is still waiting there, which is the
        // state this case is about.
        if (!WIFSIGNALED(writer) || fs::file_size(file.string() + "-wal") == 0) {
          return 31;
        }
        fs::remove(file.string() + "-shm");
      } else {
        auto store = OpenSqliteStore(file);
        store->SetInt("Levels", 2);
      }
      FillDevice(folder.path());
      log::Capture capture;
      // The store has to open and read even though the device has no room left for anything it
      // might want to write.
      auto store = OpenSqliteStore(file);
      if (dynamic_cast<MemoryStore*>(store.get()) != nullptr) {
        return 10;  // played on from nothing
      }
      if (!capture.Contains(log::Level::kError, "no space left on the device") ||
          capture.Contains("integrity")) {
        return 11;
      }
      // "Levels" must be 2 in both cases. In the log case a 1 would mean that the file was read
      // without its log.
      if (store->GetInt("Levels") != 2 || store->GetInt("Coins") != 5000 ||
          store->List().size() != 2) {
        return 12;
      }
      // Writes change nothing, and say why; the same failure again is only counted.
      capture.Clear();
      // 3000 refusals must give one full line and a count of the other 2999.
      for (int i = 0; i < 3000; ++i) {
        store->SetInt("Coins", i);
      }
      if (store->Transact([](PrefsTransaction& tx) { tx.SetInt("Levels", 3); })) {
        return 13;
      }
      if (store->GetInt("Coins") != 5000 || store->GetInt("Levels") != 2) {
        return 14;
      }
      // The store is destroyed before the log is examined, so lines it writes on closing are
      // included.
      store.reset();
      if (capture.Count("could not save 'Coins'") != 1 ||
          !capture.Contains(log::Level::kError, "happened 2999 more times") ||
          !capture.Contains(log::Level::kError, "could not save several keys together")) {
        return 15;
      }
      return 0;
    });
    if (ExitedWith(status, 30)) {
      GTEST_SKIP() << "cannot mount a small device here";
    }
    EXPECT_TRUE(ExitedWith(status, 0)) << "child exit " << WEXITSTATUS(status);
  }
}

TEST(KeyValueStore, AWriteThatKeepsFailingIsLoggedOnceWithItsCount) {
  TempFolder folder;
  const fs::path file = folder.path() / "prefs.sqlite";
  const int status = InChild([&] {
    auto store = OpenSqliteStore(file);
    if (!LimitFileSize()) {
      return 10;
    }
    log::Capture capture;
    for (int i = 0; i < 100; ++i) {
      store->SetString("Big", std::string(1 << 20, 'x'));
    }
    // The repeats must stay silent while they happen; the remaining 99 are reported when the run
    // of failures ends.
    if (capture.Count("could not save 'Big'") != 1) {
      return 11;
    }
    store->SetInt("Coins", 5);  // a write that succeeds ends the run of failures
    if (!capture.Contains(log::Level::kError, "happened 99 more times")) {
      return 12;
    }
    // The successful write closed the earlier run, so the same failure now starts a new one and is
    // logged in full again, making two lines.
    store->SetString("Big", std::string(1 << 20, 'x'));
    return capture.Count("could not save 'Big'") == 2 ? 0 : 13;
  });
  ASSERT_TRUE(WIFEXITED(status)) << "the writer crashed";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// ---- The global facade ----

TEST(PlayerPrefs, UsesTheInstalledStoreAndAFreshMemoryStoreAfterUseOfNull) {
  TempFolder folder;
  std::shared_ptr<KeyValueStore> file = OpenSqliteStore(folder.path() / "prefs.sqlite");
  PlayerPrefs::Use(file);
  PlayerPrefs::SetInt("Coins", 5);
  EXPECT_EQ(file->GetInt("Coins"), 5);
  EXPECT_EQ(&PlayerPrefs::Store(), file.get());

  // A null store does not leave the facade empty: a new memory store takes its place and carries
  // nothing over from the file. It also keeps later tests from writing into this test's folder.
  PlayerPrefs::Use(nullptr);
  EXPECT_FALSE(PlayerPrefs::HasKey("Coins"));
  EXPECT_NE(dynamic_cast<MemoryStore*>(&PlayerPrefs::Store()), nullptr);
}

}  // namespace
}  // namespace platform
