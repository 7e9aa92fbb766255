// One durable single-key write through the store beside the same upsert on raw SQLite with
// the same settings (WAL, synchronous=FULL, one autocommit statement, kept prepared), and the
// raw upsert at synchronous=NORMAL to show what the power-loss guarantee costs. A level's
// payment (read two keys, write both in one immediate transaction) beside the same statements
// on raw SQLite. Both sides create the table the store creates and keep every statement
// prepared, the transaction's own included.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/services/kv_store.h"

namespace {

namespace fs = std::filesystem;

// A fresh folder beside the build (a real disk; /tmp may be memory-backed elsewhere).
class BenchFolder {
 public:
  // The process id keeps two runs started from one directory apart, and the removal clears
  // anything an earlier process with the same id left there, so each benchmark starts without a
  // database.
  BenchFolder() : path_(fs::current_path() / ("bench-store-" + std::to_string(getpid()))) {
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  // Removes the whole folder because in WAL mode SQLite keeps side files next to the database. The
  // folder must outlive whatever has the file open: the store benchmarks declare the store after
  // it, so the store goes first, and the raw ones close the connection by hand before the scope
  // ends.
  ~BenchFolder() { fs::remove_all(path_); }
  fs::path File() const { return path_ / "prefs.sqlite"; }

 private:
  fs::path path_;
};

// The value grows by one each pass, so no write repeats what is already stored.
void StoreSetInt(benchmark::State& state) {
  BenchFolder folder;
  auto store = platform::OpenSqliteStore(folder.File());
  int i = 0;
  for (auto _ : state) {
    store->SetInt("Coins", ++i);
  }
  state.SetItemsProcessed(state.iterations());
}

void StoreGetInt(benchmark::State& state) {
  BenchFolder folder;
  auto store = platform::OpenSqliteStore(folder.File());
  // Written once outside the timed loop so that the read has a key to find.
  store->SetInt("Coins", 5);
  for (auto _ : state) {
    benchmark::DoNotOptimize(store->GetInt("Coins"));
  }
  state.SetItemsProcessed(state.iterations());
}

// Both reads go through `tx`, so they belong to the same transaction as the writes that depend on
// them. RawPayment repeats this key order and these amounts; change them together.
void StorePayment(benchmark::State& state) {
  BenchFolder folder;
  auto store = platform::OpenSqliteStore(folder.File());
  for (auto _ : state) {
    store->Transact([](platform::PrefsTransaction& tx) {
      tx.SetInt("Unlocked", tx.GetInt("Unlocked") + 1);
      tx.SetInt("Coins", tx.GetInt("Coins") + 150);
    });
  }
  state.SetItemsProcessed(state.iterations());
}

// Returns an open connection that the caller must close.
sqlite3* RawStore(const fs::path& file, const char* synchronous) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
  sqlite3_exec(db, (std::string("PRAGMA synchronous=") + synchronous).c_str(), nullptr, nullptr,
               nullptr);
  // WITHOUT ROWID keeps each row in the primary key's own tree, so an upsert changes one tree
  // instead of a table and an index.
  sqlite3_exec(db,
               "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value NOT NULL CHECK "
               "(typeof(value) = 'integer' OR typeof(value) = 'real' OR typeof(value) = 'text'))"
               " WITHOUT ROWID",
               nullptr, nullptr, nullptr);
  return db;
}

// Compiling needs the table to exist, so call this after RawStore. A statement that does not
// compile comes back null; the caller finalizes the others.
sqlite3_stmt* Prepared(sqlite3* db, const char* sql) {
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
  return s;
}

constexpr const char* kRawUpsert =
    "INSERT INTO prefs (key, value) VALUES (?1, ?2)"
    " ON CONFLICT (key) DO UPDATE SET value = excluded.value";

// The first pass inserts the row and later ones take the conflict branch, so nearly all the time
// measured is that of updates.
void RawUpsert(benchmark::State& state, const char* synchronous) {
  BenchFolder folder;
  sqlite3* db = RawStore(folder.File(), synchronous);
  sqlite3_stmt* upsert = Prepared(db, kRawUpsert);
  int i = 0;
  for (auto _ : state) {
    // 5 is the byte length of "Coins". SQLITE_STATIC promises that the text stays in place, which
    // a literal does, so SQLite makes no copy.
    sqlite3_bind_text64(upsert, 1, "Coins", 5, SQLITE_STATIC, SQLITE_UTF8);
    sqlite3_bind_int(upsert, 2, ++i);
    // With no open transaction, this step also commits, so the wait for the disk falls inside it.
    if (sqlite3_step(upsert) != SQLITE_DONE) {
      state.SkipWithError(sqlite3_errmsg(db));
    }
    // A stepped statement refuses new bindings until it is reset.
    sqlite3_reset(upsert);
    sqlite3_clear_bindings(upsert);
  }
  state.SetItemsProcessed(state.iterations());
  // sqlite3_close refuses to close while prepared statements remain, so they are finalized first.
  sqlite3_finalize(upsert);
  sqlite3_close(db);
}

void RawPayment(benchmark::State& state) {
  BenchFolder folder;
  sqlite3* db = RawStore(folder.File(), "FULL");
  sqlite3_stmt* select = Prepared(db, "SELECT value FROM prefs WHERE key = ?1");
  sqlite3_stmt* upsert = Prepared(db, kRawUpsert);
  sqlite3_stmt* begin = Prepared(db, "BEGIN IMMEDIATE");
  sqlite3_stmt* commit = Prepared(db, "COMMIT");
  // Resets before returning, so the same statement can run again on the next pass.
  auto run = [](sqlite3_stmt* s) {
    const bool done = sqlite3_step(s) == SQLITE_DONE;
    sqlite3_reset(s);
    return done;
  };
  auto add = [&](const char* key, int amount) {
    sqlite3_bind_text64(select, 1, key, std::strlen(key), SQLITE_STATIC, SQLITE_UTF8);
    // A missing row counts as 0: the first pass stores Unlocked 1 and Coins 150, the second 2 and
    // 300.
    const int value = sqlite3_step(select) == SQLITE_ROW ? sqlite3_column_int(select, 0) : 0;
    sqlite3_reset(select);
    sqlite3_clear_bindings(select);
    sqlite3_bind_text64(upsert, 1, key, std::strlen(key), SQLITE_STATIC, SQLITE_UTF8);
    sqlite3_bind_int(upsert, 2, value + amount);
    const bool ok = sqlite3_step(upsert) == SQLITE_DONE;
    sqlite3_reset(upsert);
    sqlite3_clear_bindings(upsert);
    return ok;
  };
  for (auto _ : state) {
    // BEGIN IMMEDIATE takes the write lock before the first read, so no other writer can change a
    // value between reading and writing it. A failed step skips those after it, the commit
    // included.
    const bool ok = run(begin) && add("Unlocked", 1) && add("Coins", 150);
    if (!ok || !run(commit)) {
      // The message is taken before the ROLLBACK, which would replace it.
      state.SkipWithError(sqlite3_errmsg(db));
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
  }
  state.SetItemsProcessed(state.iterations());
  sqlite3_finalize(begin);
  sqlite3_finalize(commit);
  sqlite3_finalize(select);
  sqlite3_finalize(upsert);
  sqlite3_close(db);
}

}  // namespace

// Writes are timed by the wall clock because waiting for the disk uses almost no CPU time;
// StoreGetInt keeps the default CPU time.
BENCHMARK(StoreSetInt)->UseRealTime();
BENCHMARK_CAPTURE(RawUpsert, SynchronousFull, "FULL")->UseRealTime();
BENCHMARK_CAPTURE(RawUpsert, SynchronousNormal, "NORMAL")->UseRealTime();
BENCHMARK(StoreGetInt);
BENCHMARK(StorePayment)->UseRealTime();
BENCHMARK(RawPayment)->UseRealTime();
