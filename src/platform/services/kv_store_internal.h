// Shared by the key-value store's own files only: the value helpers, the SQLite handles and
// statements, the failure log, and how opening hands a file to each kind of store.
//   kv_store.cpp           the interface's shortcuts, the memory store and PlayerPrefs
//   kv_store_sqlite.cpp    the SQLite store: reads, writes, transactions, failure advice
//   kv_store_open.cpp      opening a file: checks, waiting, moving a damaged file aside
//   kv_store_snapshot.cpp  the read-only store of a file whose device is full
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/core/log.h"
#include "platform/services/kv_store.h"

namespace platform::kv_internal {

namespace fs = std::filesystem;

// How long an open or a write waits for another program (a second skydive, `skydive prefs`)
// that holds the store's lock before it gives up and reports the failure.
inline constexpr int kBusyTimeoutMs = 5000;

// The check is spelled as comparisons rather than `typeof(value) IN (...)`: SQLite builds a
// temporary index for an IN list on every write it checks, which costs a write more CPU time
// than the statement itself. Files made with the IN form keep it and stay valid.
inline constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " value NOT NULL CHECK (typeof(value) = 'integer' OR typeof(value) = 'real'"
    " OR typeof(value) = 'text')"
    ") WITHOUT ROWID";
inline constexpr const char* kSelect = "SELECT value FROM prefs WHERE key = ?1";
inline constexpr const char* kUpsert =
    "INSERT INTO prefs (key, value) VALUES (?1, ?2)"
    " ON CONFLICT (key) DO UPDATE SET value = excluded.value";
inline constexpr const char* kDelete = "DELETE FROM prefs WHERE key = ?1";
inline constexpr const char* kDeleteAll = "DELETE FROM prefs";
inline constexpr const char* kList = "SELECT key, value FROM prefs ORDER BY key";
inline constexpr const char* kBegin = "BEGIN IMMEDIATE";
inline constexpr const char* kCommit = "COMMIT";
inline constexpr const char* kRollback = "ROLLBACK";

// Logs and returns true when `value` is NaN, which no store saves.
bool RefuseNan(std::string_view key, float value);
PrefValue IntValue(int v);
PrefValue FloatValue(float v);
PrefValue StringValue(std::string_view v);
// A copy of `v` with only the member its type names, so equal values compare equal.
PrefValue Normalized(const PrefValue& v);

template <class T>
std::optional<T> Typed(const std::optional<PrefValue>& v, PrefType type, T PrefValue::*field) {
  if (!v || v->type != type) {
    return std::nullopt;
  }
  return (*v).*field;
}

// Stages the writes so that an abandoned transaction leaves the values as they were.
class MemoryTransaction final : public PrefsTransaction {
 public:
  explicit MemoryTransaction(const std::map<std::string, PrefValue, std::less<>>& values)
      : values_(values) {}
  std::optional<PrefValue> Get(std::string_view key) override {
    if (auto it = staged_.find(key); it != staged_.end()) {
      return it->second;
    }
    if (auto it = values_.find(key); it != values_.end()) {
      return it->second;
    }
    return std::nullopt;
  }
  void Set(std::string_view key, const PrefValue& value) override {
    if (value.type == PrefType::kFloat && RefuseNan(key, value.f)) {
      abandoned_ = true;
      return;
    }
    staged_.insert_or_assign(std::string(key), Normalized(value));
  }
  bool abandoned() const { return abandoned_; }
  std::map<std::string, PrefValue, std::less<>>& staged() { return staged_; }

 private:
  const std::map<std::string, PrefValue, std::less<>>& values_;
  std::map<std::string, PrefValue, std::less<>> staged_;
  bool abandoned_ = false;
};

struct DbCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StmtFinalizer {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Db = std::unique_ptr<sqlite3, DbCloser>;
using Stmt = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

// True when the folder of `file` has (next to) no space left for it to grow.
bool DeviceFull(const fs::path& file);
// A failure that comes from a full device: by the system error, or, for SQLite's "full" and
// I/O errors that carry none, by the space left in the file's folder.
bool OutOfSpace(int rc, int systemError, const fs::path& file);
// What a person can do about a failed write, by the system error when there is one, else by
// SQLite's primary result code.
std::string_view Advice(int rc, int systemError, const fs::path& file);
// `file` with `suffix` appended to its name ("-wal", ".damaged-...").
fs::path WithSuffix(const fs::path& file, std::string_view suffix);

// Writes a store's failure lines to the log. A line identical to the one before it is only
// counted: the count is logged once, when another failure comes, a write succeeds again or the
// store closes, so a caller that tries again every frame cannot flood the log.
class FailureLog {
 public:
  FailureLog() = default;
  FailureLog(const FailureLog&) = delete;
  FailureLog& operator=(const FailureLog&) = delete;
  ~FailureLog() { LogRepeats(); }

  void Report(std::string line) {
    if (line == last_) {
      ++repeats_;
      return;
    }
    LogRepeats();
    log::Error("{}", line);
    last_ = std::move(line);
  }
  void Succeeded() {
    if (!last_.empty()) {
      LogRepeats();
      last_.clear();
    }
  }

 private:
  void LogRepeats() {
    if (repeats_ > 0) {
      log::Error("prefs: the failure above happened {} more time{} since it was logged", repeats_,
                 repeats_ == 1 ? "" : "s");
    }
    repeats_ = 0;
  }
  std::string last_;
  long long repeats_ = 0;
};

// The SQLite store over `db`, an open connection to `file` whose layout was checked.
std::unique_ptr<KeyValueStore> MakeSqliteStore(fs::path file, Db db);
// The store at `file`, whose device has no space left for opening it (`why`), for reading only.
std::unique_ptr<KeyValueStore> ReadOnly(const fs::path& file, const std::string& why);
// Logs why `file` cannot be used (`why`) and returns a MemoryStore, so play goes on unsaved.
std::unique_ptr<KeyValueStore> Unsaved(const fs::path& file, std::string_view why);

}  // namespace platform::kv_internal
