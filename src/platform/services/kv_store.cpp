#include "platform/services/kv_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <ctime>
#include <map>
#include <system_error>
#include <thread>

#include "platform/core/log.h"
#include "platform/services/printable.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// How long an open or a write waits for another program (a second skydive, `skydive prefs`)
// that holds the store's lock before it gives up and reports the failure.
constexpr int kBusyTimeoutMs = 5000;

// The check is spelled as comparisons rather than `typeof(value) IN (...)`: SQLite builds a
// temporary index for an IN list on every write it checks, which costs a write more CPU time
// than the statement itself. Files made with the IN form keep it and stay valid.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " value NOT NULL CHECK (typeof(value) = 'integer' OR typeof(value) = 'real'"
    " OR typeof(value) = 'text')"
    ") WITHOUT ROWID";
constexpr const char* kSelect = "SELECT value FROM prefs WHERE key = ?1";
constexpr const char* kUpsert =
    "INSERT INTO prefs (key, value) VALUES (?1, ?2)"
    " ON CONFLICT (key) DO UPDATE SET value = excluded.value";
constexpr const char* kDelete = "DELETE FROM prefs WHERE key = ?1";
constexpr const char* kDeleteAll = "DELETE FROM prefs";
constexpr const char* kList = "SELECT key, value FROM prefs ORDER BY key";
constexpr const char* kBegin = "BEGIN IMMEDIATE";
constexpr const char* kCommit = "COMMIT";
constexpr const char* kRollback = "ROLLBACK";

bool RefuseNan(std::string_view key, float value) {
  if (!std::isnan(value)) {
    return false;
  }
  log::Error("prefs: not saving '{}': the value is NaN (not a number); the key keeps its old value",
             Printable(key));
  return true;
}

PrefValue IntValue(int v) {
  PrefValue p;
  p.i = v;
  return p;
}
PrefValue FloatValue(float v) {
  PrefValue p;
  p.type = PrefType::kFloat;
  p.f = v;
  return p;
}
PrefValue StringValue(std::string_view v) {
  PrefValue p;
  p.type = PrefType::kString;
  p.s = std::string(v);
  return p;
}

// A copy of `v` with only the member its type names, so equal values compare equal.
PrefValue Normalized(const PrefValue& v) {
  switch (v.type) {
    case PrefType::kInt:
      return IntValue(v.i);
    case PrefType::kFloat:
      return FloatValue(v.f);
    case PrefType::kString:
      return StringValue(v.s);
  }
  return v;
}

template <class T>
std::optional<T> Typed(const std::optional<PrefValue>& v, PrefType type, T PrefValue::*field) {
  if (!v || v->type != type) {
    return std::nullopt;
  }
  return (*v).*field;
}

}  // namespace

// ---- PrefsTransaction ----

int PrefsTransaction::GetInt(std::string_view key, int defaultValue) {
  return Typed(Get(key), PrefType::kInt, &PrefValue::i).value_or(defaultValue);
}
std::string PrefsTransaction::GetString(std::string_view key, std::string_view defaultValue) {
  auto s = Typed(Get(key), PrefType::kString, &PrefValue::s);
  return s ? *s : std::string(defaultValue);
}
void PrefsTransaction::SetInt(std::string_view key, int value) { Set(key, IntValue(value)); }
void PrefsTransaction::SetString(std::string_view key, std::string_view value) {
  Set(key, StringValue(value));
}

// ---- MemoryStore ----

int MemoryStore::GetInt(std::string_view key, int defaultValue) {
  return Typed(Get(key), PrefType::kInt, &PrefValue::i).value_or(defaultValue);
}
float MemoryStore::GetFloat(std::string_view key, float defaultValue) {
  return Typed(Get(key), PrefType::kFloat, &PrefValue::f).value_or(defaultValue);
}
std::string MemoryStore::GetString(std::string_view key, std::string_view defaultValue) {
  auto s = Typed(Get(key), PrefType::kString, &PrefValue::s);
  return s ? *s : std::string(defaultValue);
}
void MemoryStore::SetInt(std::string_view key, int value) {
  std::lock_guard lock(mutex_);
  values_.insert_or_assign(std::string(key), IntValue(value));
}
void MemoryStore::SetFloat(std::string_view key, float value) {
  if (RefuseNan(key, value)) {
    return;
  }
  std::lock_guard lock(mutex_);
  values_.insert_or_assign(std::string(key), FloatValue(value));
}
void MemoryStore::SetString(std::string_view key, std::string_view value) {
  std::lock_guard lock(mutex_);
  values_.insert_or_assign(std::string(key), StringValue(value));
}
bool MemoryStore::HasKey(std::string_view key) {
  std::lock_guard lock(mutex_);
  return values_.find(key) != values_.end();
}
void MemoryStore::DeleteKey(std::string_view key) {
  std::lock_guard lock(mutex_);
  if (auto it = values_.find(key); it != values_.end()) {
    values_.erase(it);
  }
}
void MemoryStore::DeleteAll() {
  std::lock_guard lock(mutex_);
  values_.clear();
}
std::optional<PrefValue> MemoryStore::Get(std::string_view key) {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  if (it == values_.end()) {
    return std::nullopt;
  }
  return it->second;
}
std::vector<std::pair<std::string, PrefValue>> MemoryStore::List() {
  std::lock_guard lock(mutex_);
  return {values_.begin(), values_.end()};
}

namespace {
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
}  // namespace

bool MemoryStore::Transact(const std::function<void(PrefsTransaction&)>& body) {
  std::lock_guard lock(mutex_);
  MemoryTransaction tx(values_);
  body(tx);
  if (tx.abandoned()) {
    return false;
  }
  for (auto& [key, value] : tx.staged()) {
    values_.insert_or_assign(key, std::move(value));
  }
  return true;
}

// ---- SQLite store ----

namespace {

struct DbCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StmtFinalizer {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Db = std::unique_ptr<sqlite3, DbCloser>;
using Stmt = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

// Leaves a kept statement ready for its next use, whatever happened during this one.
class StmtUse {
 public:
  explicit StmtUse(sqlite3_stmt* s) : s_(s) {}
  ~StmtUse() {
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
  }
  StmtUse(const StmtUse&) = delete;
  StmtUse& operator=(const StmtUse&) = delete;

 private:
  sqlite3_stmt* s_;
};

int BindText(sqlite3_stmt* s, int index, std::string_view text) {
  // A null pointer would bind SQL NULL; an empty key or value is an empty text.
  const char* data = text.data() != nullptr ? text.data() : "";
  return sqlite3_bind_text64(s, index, data, text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

// True when the folder of `file` has (next to) no space left for it to grow.
bool DeviceFull(const fs::path& file) {
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  struct statvfs st {};
  return statvfs(folder.c_str(), &st) == 0 &&
         static_cast<unsigned long long>(st.f_bavail) * st.f_frsize < 64 * 1024;
}

// A failure that comes from a full device: by the system error, or, for SQLite's "full" and
// I/O errors that carry none, by the space left in the file's folder.
bool OutOfSpace(int rc, int systemError, const fs::path& file) {
  if (systemError == ENOSPC || systemError == EDQUOT) {
    return true;
  }
  const int primary = rc & 0xff;
  return (primary == SQLITE_FULL || primary == SQLITE_IOERR) && DeviceFull(file);
}

// What a person can do about a failed write, by the system error when there is one, else by
// SQLite's primary result code.
std::string_view Advice(int rc, int systemError, const fs::path& file) {
  switch (systemError) {
    case ENOSPC:
    case EDQUOT:
      return "no space left on the device; free some space";
    case EFBIG:
      return "the file reached its size limit; free some space or raise the limit";
    case EROFS:
    case EACCES:
    case EPERM:
      return "the file or its folder is not writable; check their permissions";
    default:
      break;
  }
  switch (rc & 0xff) {
    case SQLITE_FULL:
      return DeviceFull(file) ? "no space left on the device; free some space"
                              : "the file reached its size limit; free some space";
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return "another program holds the store locked; close other copies of the game or "
             "`skydive prefs`";
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return "the file or its folder is not writable; check their permissions";
    case SQLITE_IOERR:
      return "writing to the disk failed; check that it has free space and works";
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return "the file is damaged; it is moved aside and replaced the next time the game starts";
    default:
      return "see the SQLite message";
  }
}

std::string UtcStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &tm);
  return text;
}

fs::path WithSuffix(const fs::path& file, std::string_view suffix) {
  fs::path p = file;
  p += std::string(suffix);
  return p;
}

// Renames `file` and whatever -wal/-shm companions SQLite left (it usually removes them when
// the checking connection closes) to "<file>.damaged-<UTC time>[-N]"; a stale WAL must never
// meet the fresh store.
std::optional<fs::path> MoveAside(const fs::path& file, std::string* error) {
  const std::string stamp = ".damaged-" + UtcStamp();
  fs::path target = WithSuffix(file, stamp);
  std::error_code ec;
  for (int n = 2; fs::exists(fs::symlink_status(target, ec)); ++n) {
    target = WithSuffix(file, stamp + "-" + std::to_string(n));
  }
  fs::rename(file, target, ec);
  if (ec) {
    *error = ec.message();
    return std::nullopt;
  }
  for (std::string_view companion : {"-wal", "-shm"}) {
    const fs::path from = WithSuffix(file, companion);
    if (!fs::exists(fs::symlink_status(from, ec))) {
      continue;
    }
    fs::rename(from, WithSuffix(target, companion), ec);
    if (ec) {
      // Removing it is the only way left to keep it out of the fresh store.
      log::Error("prefs: could not move {} aside ({}); removing it", from.string(), ec.message());
      fs::remove_all(from, ec);
    }
  }
  return target;
}

// Which file a path named at one moment, so a file found damaged is not confused with the
// fresh store another process put in its place.
struct FileId {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileId&) const = default;
};

std::optional<FileId> IdOf(const fs::path& file) {
  struct stat st {};
  if (stat(file.c_str(), &st) != 0) {
    return std::nullopt;
  }
  return FileId{st.st_dev, st.st_ino};
}

struct Move {
  std::optional<fs::path> target;  // where the damaged file went
  bool replaced = false;           // it was gone or another file stood in its place
};

// Moves the file found damaged (`found`) aside, unless another process starting at the same
// time already did and perhaps put a fresh store in its place. The check and the rename run
// under an exclusive flock of the damaged file (SQLite's own locks are fcntl locks, which
// flock does not touch), so of several processes finding it damaged exactly one moves it.
Move MoveAsideIfStillThere(const fs::path& file, const std::optional<FileId>& found,
                           std::string* error) {
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) {
      return Move{.target = std::nullopt, .replaced = true};
    }
    return Move{.target = MoveAside(file, error), .replaced = false};  // cannot lock: just move
  }
  Move move;
  struct stat locked {};
  if (flock(fd, LOCK_EX) == 0 && fstat(fd, &locked) == 0) {
    const FileId lockedId{locked.st_dev, locked.st_ino};
    move.replaced = IdOf(file) != lockedId || (found && *found != lockedId);
  }
  if (!move.replaced) {
    move.target = MoveAside(file, error);
  }
  close(fd);  // releases the flock
  return move;
}

// kBusy: another process holds the store's lock; the open is tried again for a while.
// kFull: the device holds no space for what opening must write (the shared-memory index).
enum class Outcome { kOpened, kDamaged, kBusy, kFull, kUnusable };

struct Attempt {
  Outcome outcome = Outcome::kUnusable;
  Db db;
  std::string reason;
  std::optional<FileId> id;  // the file this attempt looked at
};

Attempt Failed(Outcome outcome, std::string reason) {
  return Attempt{.outcome = outcome, .db = nullptr, .reason = std::move(reason), .id = {}};
}

Attempt Opened(Db db = nullptr) {
  return Attempt{.outcome = Outcome::kOpened, .db = std::move(db), .reason = {}, .id = {}};
}

std::string BusyReason(std::string_view message) {
  return fmt::format(
      "another program has held it locked for more than {} s ({}); close other copies of the "
      "game or `skydive prefs` and try again",
      kBusyTimeoutMs / 1000, message);
}

// Runs `sql` and collects the first column of every row as text.
int Query(sqlite3* db, const char* sql, std::vector<std::string>* rows) {
  sqlite3_stmt* raw = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
  Stmt stmt(raw);
  if (rc != SQLITE_OK) {
    return rc;
  }
  while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(raw, 0));
    if (rows != nullptr) {
      rows->emplace_back(text != nullptr ? text : "");
    }
  }
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Sorts a failure while opening into "the file is damaged" (move it aside), "another process
// holds it" (wait and try again) and "the file may be fine but cannot be used now" (read-only,
// out of memory: leave it alone).
Attempt Classify(int rc, sqlite3* db, std::string_view step, const fs::path& file) {
  const char* message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  if (OutOfSpace(rc, db != nullptr ? sqlite3_system_errno(db) : 0, file)) {
    return Failed(Outcome::kFull,
                  fmt::format("no space left on the device ({}); free some space", message));
  }
  switch (rc & 0xff) {
    case SQLITE_NOTADB:
      return Failed(Outcome::kDamaged, fmt::format("it is not a SQLite database ({})", message));
    case SQLITE_CORRUPT:
      return Failed(Outcome::kDamaged, fmt::format("{} ({})", step, message));
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return Failed(Outcome::kBusy, BusyReason(message));
    case SQLITE_READONLY:
    case SQLITE_PERM:
      return Failed(
          Outcome::kUnusable,
          fmt::format("it is read-only ({}); allow writing to the file and its folder", message));
    case SQLITE_CANTOPEN: {
      // Only something that is not a file at all (a folder in its place) counts as damaged: a
      // file that fails to open now may be fine and must not be moved away from its owner.
      std::error_code ec;
      const fs::file_status status = fs::status(file, ec);
      const bool notAFile = fs::exists(status) && !fs::is_regular_file(status);
      return Failed(notAFile ? Outcome::kDamaged : Outcome::kUnusable,
                    fmt::format("cannot open it ({})", message));
    }
    default:
      return Failed(Outcome::kUnusable, fmt::format("{} ({})", step, message));
  }
}

bool WriteDenied(int error) { return error == EACCES || error == EPERM || error == EROFS; }

// A store that cannot be written is reported as what it is before SQLite's own errors (which
// would call it unopenable or failing its checks) get a say.
std::optional<std::string> ReadOnlyReason(const fs::path& file) {
  std::error_code ec;
  if (fs::is_regular_file(file, ec) && access(file.c_str(), W_OK) != 0 && WriteDenied(errno)) {
    return fmt::format("it is read-only: the file cannot be written ({}); allow writing to it",
                       std::generic_category().message(errno));
  }
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  if (access(folder.c_str(), W_OK) != 0 && WriteDenied(errno)) {
    return fmt::format(
        "it is read-only: its folder {} cannot be written ({}); the store keeps companion "
        "files beside it, so allow writing to the folder",
        folder.string(), std::generic_category().message(errno));
  }
  return std::nullopt;
}

// Checks that the database holds our table, or nothing yet. Run inside a transaction, so the
// two reads see one state of the file even while another process creates the table.
Attempt CheckLayout(sqlite3* db, const fs::path& file) {
  sqlite3_stmt* raw = nullptr;
  int rc = sqlite3_prepare_v2(db, "SELECT name, type, pk FROM pragma_table_info('prefs')", -1, &raw,
                              nullptr);
  Stmt columns(raw);
  if (rc != SQLITE_OK) {
    return Classify(rc, db, "cannot read its layout", file);
  }
  std::vector<std::string> found;
  while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
    auto text = [&](int c) {
      const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(raw, c));
      return std::string(t != nullptr ? t : "");
    };
    found.push_back(fmt::format("{} {} {}", text(0), text(1), sqlite3_column_int(raw, 2)));
  }
  if (rc != SQLITE_DONE) {
    return Classify(rc, db, "cannot read its layout", file);
  }
  if (found.empty()) {
    std::vector<std::string> tables;
    rc = Query(db, "SELECT name FROM sqlite_schema", &tables);
    if (rc != SQLITE_OK) {
      return Classify(rc, db, "cannot read its layout", file);
    }
    if (!tables.empty()) {
      return Failed(Outcome::kDamaged,
                    fmt::format("it is a database of another layout (no 'prefs' table; it holds "
                                "'{}')",
                                Printable(tables.front())));
    }
  } else if (found != std::vector<std::string>{"key TEXT 1", "value  0"}) {
    return Failed(Outcome::kDamaged,
                  fmt::format("its 'prefs' table has other columns ({})",
                              Printable(fmt::format("{}", fmt::join(found, ", ")))));
  }
  return Opened();
}

// Runs CheckLayout, and then `create` when it is given, in one transaction that `begin`
// starts; the transaction is committed when all went well and rolled back otherwise.
Attempt CheckLayoutIn(sqlite3* db, const fs::path& file, const char* begin, const char* create) {
  int rc = sqlite3_exec(db, begin, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    return Classify(rc, db, "cannot read its layout", file);
  }
  Attempt layout = CheckLayout(db, file);
  if (layout.outcome == Outcome::kOpened && create != nullptr) {
    rc = sqlite3_exec(db, create, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
      layout = Classify(rc, db, "cannot create its table", file);
    }
  }
  if (layout.outcome == Outcome::kOpened) {
    rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
      layout = Classify(rc, db, "cannot create its table", file);
    }
  }
  if (!sqlite3_get_autocommit(db)) {
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  return layout;
}

Attempt TryOpenOnce(const fs::path& file) {
  if (auto why = ReadOnlyReason(file)) {
    return Failed(Outcome::kUnusable, std::move(*why));
  }
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  Db db(raw);
  if (rc != SQLITE_OK) {
    return Classify(rc, raw, "cannot open it", file);
  }
  sqlite3_extended_result_codes(raw, 1);
  sqlite3_busy_timeout(raw, kBusyTimeoutMs);
  if (sqlite3_db_readonly(raw, "main") == 1) {
    return Failed(Outcome::kUnusable,
                  "it is read-only: it opens only for reading; allow writing to the file and its "
                  "folder");
  }

  // Read-only checks first, so a file found damaged is moved aside as it was. A file another
  // process is creating reads as empty or as complete, never as half made.
  std::vector<std::string> problems;
  rc = Query(raw, "PRAGMA integrity_check", &problems);
  if (rc != SQLITE_OK) {
    return Classify(rc, raw, "it fails the integrity check", file);
  }
  if (problems != std::vector<std::string>{"ok"}) {
    return Failed(Outcome::kDamaged,
                  fmt::format("it fails the integrity check ({}{})",
                              Printable(problems.empty() ? "no answer" : problems.front()),
                              problems.size() > 1 ? ", ..." : ""));
  }
  if (Attempt layout = CheckLayoutIn(raw, file, "BEGIN", nullptr);
      layout.outcome != Outcome::kOpened) {
    return layout;
  }

  std::vector<std::string> mode;
  rc = Query(raw, "PRAGMA journal_mode=WAL", &mode);
  if (rc != SQLITE_OK) {
    return Classify(rc, raw, "cannot read it", file);
  }
  if (mode.empty() || mode.front() != "wal") {
    log::Warning(
        "prefs: {} cannot use write-ahead logging (journal mode '{}'); writes stay "
        "durable but are slower",
        file.string(), mode.empty() ? "" : mode.front());
  }
  // FULL: a set survives power loss once it returns, not only the game being killed.
  rc = sqlite3_exec(raw, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    return Classify(rc, raw, "cannot configure it", file);
  }

  // Checked again under the write lock: only one process creates the table, and it does so
  // in one step.
  if (Attempt layout = CheckLayoutIn(raw, file, "BEGIN IMMEDIATE", kCreateTable);
      layout.outcome != Outcome::kOpened) {
    return layout;
  }
  return Opened(std::move(db));
}

Attempt TryOpen(const fs::path& file) {
  const std::optional<FileId> id = IdOf(file);  // before SQLite opens whatever is there
  Attempt attempt = TryOpenOnce(file);
  attempt.id = id;
  return attempt;
}

// Tries again while another process holds the store, for at most the busy wait.
Attempt OpenWaiting(const fs::path& file) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
  Attempt attempt = TryOpen(file);
  while (attempt.outcome == Outcome::kBusy && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    attempt = TryOpen(file);
  }
  return attempt;
}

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

class SqliteStore final : public KeyValueStore {
 public:
  SqliteStore(fs::path file, Db db) : file_(std::move(file)), db_(std::move(db)) {
    select_ = Prepare(kSelect);
    upsert_ = Prepare(kUpsert);
    delete_ = Prepare(kDelete);
    deleteAll_ = Prepare(kDeleteAll);
    list_ = Prepare(kList);
    begin_ = Prepare(kBegin);
    commit_ = Prepare(kCommit);
    rollback_ = Prepare(kRollback);
  }

  int GetInt(std::string_view key, int defaultValue) override {
    return Typed(Get(key), PrefType::kInt, &PrefValue::i).value_or(defaultValue);
  }
  float GetFloat(std::string_view key, float defaultValue) override {
    return Typed(Get(key), PrefType::kFloat, &PrefValue::f).value_or(defaultValue);
  }
  std::string GetString(std::string_view key, std::string_view defaultValue) override {
    auto s = Typed(Get(key), PrefType::kString, &PrefValue::s);
    return s ? *s : std::string(defaultValue);
  }

  void SetInt(std::string_view key, int value) override { Set(key, IntValue(value)); }
  void SetFloat(std::string_view key, float value) override {
    if (RefuseNan(key, value)) {
      return;
    }
    Set(key, FloatValue(value));
  }
  void SetString(std::string_view key, std::string_view value) override {
    Set(key, StringValue(value));
  }

  bool HasKey(std::string_view key) override { return Get(key).has_value(); }

  void DeleteKey(std::string_view key) override {
    std::lock_guard lock(mutex_);
    StmtUse use(delete_.get());
    int rc = BindText(delete_.get(), 1, key);
    if (rc == SQLITE_OK) {
      rc = sqlite3_step(delete_.get());
    }
    if (rc != SQLITE_DONE) {
      ReportWrite("delete '" + Printable(key) + "'", rc, kNotSaved);
    } else {
      failures_.Succeeded();
    }
  }

  void DeleteAll() override {
    std::lock_guard lock(mutex_);
    StmtUse use(deleteAll_.get());
    const int rc = sqlite3_step(deleteAll_.get());
    if (rc != SQLITE_DONE) {
      ReportWrite("delete all keys", rc, kNotSaved);
    } else {
      failures_.Succeeded();
    }
  }

  std::optional<PrefValue> Get(std::string_view key) override {
    std::lock_guard lock(mutex_);
    bool failed = false;
    return Read(key, &failed, "using the default value");
  }

  std::vector<std::pair<std::string, PrefValue>> List() override {
    std::lock_guard lock(mutex_);
    StmtUse use(list_.get());
    std::vector<std::pair<std::string, PrefValue>> out;
    int rc;
    while ((rc = sqlite3_step(list_.get())) == SQLITE_ROW) {
      std::string key = Text(list_.get(), 0);
      if (auto v = Value(list_.get(), 1, key)) {
        out.emplace_back(std::move(key), std::move(*v));
      }
    }
    if (rc != SQLITE_DONE) {
      ReportRead("(all keys)", rc, "using the default value");
    }
    return out;
  }

  bool Transact(const std::function<void(PrefsTransaction&)>& body) override {
    std::lock_guard lock(mutex_);
    // IMMEDIATE takes the write lock before the first read (waiting up to the busy timeout),
    // so no other process can write between the body's reads and its writes.
    if (!Run(begin_.get(), "start changing several keys together")) {
      return false;
    }
    // Rolls back whatever is left open, also when the body throws.
    struct Ender {
      SqliteStore& store;
      ~Ender() {
        if (!sqlite3_get_autocommit(store.db_.get())) {
          StmtUse use(store.rollback_.get());
          sqlite3_step(store.rollback_.get());
        }
      }
    } ender{*this};
    Transaction tx(*this);
    body(tx);
    if (tx.failed()) {
      return false;
    }
    if (!Run(commit_.get(), "save several keys together")) {
      return false;
    }
    failures_.Succeeded();
    return true;
  }

 private:
  static constexpr const char* kNotSaved = "the change was not saved";
  static constexpr const char* kNothingSaved =
      "none of the changes made together with it were saved";

  // Runs on the store's connection while Transact holds the lock and the open transaction.
  class Transaction final : public PrefsTransaction {
   public:
    explicit Transaction(SqliteStore& store) : store_(store) {}
    std::optional<PrefValue> Get(std::string_view key) override {
      if (failed_) {
        return std::nullopt;
      }
      return store_.Read(key, &failed_, "nothing was changed");
    }
    void Set(std::string_view key, const PrefValue& value) override {
      if (failed_) {
        return;
      }
      if (value.type == PrefType::kFloat && RefuseNan(key, value.f)) {
        failed_ = true;
        return;
      }
      failed_ = !store_.Upsert(key, value, kNothingSaved);
    }
    bool failed() const { return failed_; }

   private:
    SqliteStore& store_;
    bool failed_ = false;
  };

  // Caller holds mutex_. Steps one of the kept transaction statements; false (logged as a
  // failure to `what`, nothing saved) when it failed.
  bool Run(sqlite3_stmt* s, const char* what) {
    StmtUse use(s);
    const int rc = sqlite3_step(s);
    if (rc != SQLITE_DONE) {
      ReportWrite(what, rc, kNothingSaved);
      return false;
    }
    return true;
  }

  Stmt Prepare(const char* sql) {
    sqlite3_stmt* s = nullptr;
    // Our own fixed statements against a table we just checked: failing here is a bug.
    [[maybe_unused]] const int rc =
        sqlite3_prepare_v3(db_.get(), sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
    assert(rc == SQLITE_OK && "prefs statement does not compile");
    return Stmt(s);
  }

  static std::string Text(sqlite3_stmt* s, int column) {
    const auto* data = static_cast<const char*>(sqlite3_column_blob(s, column));
    const int size = sqlite3_column_bytes(s, column);
    return data != nullptr ? std::string(data, static_cast<size_t>(size)) : std::string();
  }

  std::optional<PrefValue> Value(sqlite3_stmt* s, int column, std::string_view key) {
    switch (sqlite3_column_type(s, column)) {
      case SQLITE_INTEGER: {
        const sqlite3_int64 v = sqlite3_column_int64(s, column);
        if (v >= INT_MIN && v <= INT_MAX) {
          return IntValue(static_cast<int>(v));
        }
        break;
      }
      case SQLITE_FLOAT:
        return FloatValue(static_cast<float>(sqlite3_column_double(s, column)));
      case SQLITE_TEXT:
        return StringValue(Text(s, column));
      default:
        break;
    }
    log::Warning(
        "prefs: ignoring '{}' in {}: it holds a value this game cannot read ({}); "
        "setting the key again replaces it",
        Printable(key), file_.string(),
        sqlite3_column_type(s, column) == SQLITE_INTEGER ? "an integer beyond 32 bits"
                                                         : "not an integer, float or text");
    return std::nullopt;
  }

  // Caller holds mutex_. Sets *failed when the read itself failed (not for a missing key);
  // `fallback` tells the log what happens instead.
  std::optional<PrefValue> Read(std::string_view key, bool* failed, std::string_view fallback) {
    StmtUse use(select_.get());
    int rc = BindText(select_.get(), 1, key);
    if (rc == SQLITE_OK) {
      rc = sqlite3_step(select_.get());
    }
    if (rc == SQLITE_DONE) {
      return std::nullopt;
    }
    if (rc != SQLITE_ROW) {
      ReportRead(key, rc, fallback);
      *failed = true;
      return std::nullopt;
    }
    return Value(select_.get(), 0, key);
  }

  void Set(std::string_view key, const PrefValue& value) {
    std::lock_guard lock(mutex_);
    Upsert(key, value, kNotSaved);
  }

  // Caller holds mutex_. False (logged with `consequence`) when the write failed.
  bool Upsert(std::string_view key, const PrefValue& value, const char* consequence) {
    sqlite3_stmt* s = upsert_.get();
    StmtUse use(s);
    int rc = BindText(s, 1, key);
    if (rc == SQLITE_OK) {
      switch (value.type) {
        case PrefType::kInt:
          rc = sqlite3_bind_int(s, 2, value.i);
          break;
        case PrefType::kFloat:
          rc = sqlite3_bind_double(s, 2, value.f);
          break;
        case PrefType::kString:
          rc = BindText(s, 2, value.s);
          break;
      }
    }
    if (rc == SQLITE_OK) {
      rc = sqlite3_step(s);
    }
    if (rc != SQLITE_DONE) {
      ReportWrite("save '" + Printable(key) + "'", rc, consequence);
      return false;
    }
    failures_.Succeeded();
    return true;
  }

  // `what` names the change, e.g. "save 'Coins'".
  void ReportWrite(const std::string& what, int rc, std::string_view consequence) {
    failures_.Report(fmt::format("prefs: could not {} in {}: {} ({}); {}", what, file_.string(),
                                 Advice(rc, sqlite3_system_errno(db_.get()), file_),
                                 sqlite3_errmsg(db_.get()), consequence));
  }
  void ReportRead(std::string_view key, int rc, std::string_view fallback) {
    failures_.Report(fmt::format("prefs: could not read '{}' from {}: {} ({}); {}", Printable(key),
                                 file_.string(), Advice(rc, sqlite3_system_errno(db_.get()), file_),
                                 sqlite3_errmsg(db_.get()), fallback));
  }

  FailureLog failures_;

  std::mutex mutex_;
  fs::path file_;
  Db db_;
  Stmt select_;
  Stmt upsert_;
  Stmt delete_;
  Stmt deleteAll_;
  Stmt list_;
  Stmt begin_;
  Stmt commit_;
  Stmt rollback_;
};

// Held while this process opens the store: opening, checking, moving a damaged file aside and
// opening the fresh one are one step that no other process opening the same store interleaves
// with, so none meets a file that another is moving away or creating. An exclusive flock of
// the store's folder: it needs no companion file, and SQLite's own locks (fcntl locks on the
// files) do not see it.
class OpenStep {
 public:
  explicit OpenStep(const fs::path& file) {
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    fd_ = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) {
      return;  // the open itself reports what is wrong with the folder
    }
    // The holder's step ends within its own busy waits; past twice that, go on without it.
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(2 * kBusyTimeoutMs);
    while (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      if ((errno != EWOULDBLOCK && errno != EINTR) || Clock::now() >= deadline) {
        if (errno == EWOULDBLOCK) {
          log::Warning(
              "prefs: another process has been opening {} for more than {} s; opening "
              "it without waiting any longer",
              file.string(), 2 * kBusyTimeoutMs / 1000);
        }
        close(fd_);
        fd_ = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  ~OpenStep() {
    if (fd_ >= 0) {
      close(fd_);  // releases the flock
    }
  }
  OpenStep(const OpenStep&) = delete;
  OpenStep& operator=(const OpenStep&) = delete;

 private:
  int fd_ = -1;
};

// The values of a store that cannot be written because its device is full, read when it was
// opened. Reads answer from them; every write is refused with a logged error, so the game
// plays on with the progress the file holds and never reports a value the file does not hold.
class SnapshotStore final : public KeyValueStore {
 public:
  SnapshotStore(fs::path file, std::map<std::string, PrefValue, std::less<>> values)
      : file_(std::move(file)), values_(std::move(values)) {}

  int GetInt(std::string_view key, int defaultValue) override {
    return Typed(Get(key), PrefType::kInt, &PrefValue::i).value_or(defaultValue);
  }
  float GetFloat(std::string_view key, float defaultValue) override {
    return Typed(Get(key), PrefType::kFloat, &PrefValue::f).value_or(defaultValue);
  }
  std::string GetString(std::string_view key, std::string_view defaultValue) override {
    auto s = Typed(Get(key), PrefType::kString, &PrefValue::s);
    return s ? *s : std::string(defaultValue);
  }
  void SetInt(std::string_view key, int) override { Refuse(SaveOf(key), kNotSaved); }
  void SetFloat(std::string_view key, float value) override {
    if (!RefuseNan(key, value)) {
      Refuse(SaveOf(key), kNotSaved);
    }
  }
  void SetString(std::string_view key, std::string_view) override {
    Refuse(SaveOf(key), kNotSaved);
  }
  bool HasKey(std::string_view key) override { return Get(key).has_value(); }
  void DeleteKey(std::string_view key) override {
    Refuse("delete '" + Printable(key) + "'", kNotSaved);
  }
  void DeleteAll() override { Refuse("delete all keys", kNotSaved); }
  std::optional<PrefValue> Get(std::string_view key) override {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) {
      return std::nullopt;
    }
    return it->second;
  }
  std::vector<std::pair<std::string, PrefValue>> List() override {
    std::lock_guard lock(mutex_);
    return {values_.begin(), values_.end()};
  }
  // A body that only reads succeeds; one that writes saves nothing and fails.
  bool Transact(const std::function<void(PrefsTransaction&)>& body) override {
    std::lock_guard lock(mutex_);
    MemoryTransaction tx(values_);
    body(tx);
    if (tx.abandoned()) {
      return false;
    }
    if (!tx.staged().empty()) {
      Refuse("save several keys together", "none of the changes made together with it were saved");
      return false;
    }
    return true;
  }

 private:
  static constexpr const char* kNotSaved = "the change was not saved";
  static std::string SaveOf(std::string_view key) { return "save '" + Printable(key) + "'"; }
  void Refuse(const std::string& what, std::string_view consequence) {
    std::lock_guard lock(failuresMutex_);
    failures_.Report(
        fmt::format("prefs: could not {} in {}: no space was left on the device when the store was "
                    "opened; free some space and start the game again; {}",
                    what, file_.string(), consequence));
  }

  std::mutex mutex_;
  std::mutex failuresMutex_;
  fs::path file_;
  std::map<std::string, PrefValue, std::less<>> values_;
  FailureLog failures_;
};

// `file` as an SQLite URI path: the characters a URI gives a meaning are escaped.
std::string UriPath(const fs::path& file) {
  std::string uri = "file:";
  for (const char c : fs::absolute(file).string()) {
    if (c == '%' || c == '?' || c == '#') {
      uri += fmt::format("%{:02X}", static_cast<unsigned char>(c));
    } else {
      uri += c;
    }
  }
  return uri;
}

// Every entry of the store at `file`, read without anything new to write beside it: a store
// whose write-ahead log is empty is read as the file stands; one whose log holds changes is
// read by a connection that keeps its log index in memory (exclusive locking) instead of in
// the shared-memory file a full device cannot hold. Nullopt (with `*error` set) on failure.
std::optional<std::map<std::string, PrefValue, std::less<>>> ReadSnapshot(const fs::path& file,
                                                                          std::string* error) {
  std::error_code ec;
  const fs::path wal = WithSuffix(file, "-wal");
  const bool logHoldsChanges = fs::exists(wal, ec) && fs::file_size(wal, ec) > 0 && !ec;
  sqlite3* raw = nullptr;
  const std::string name = logHoldsChanges ? file.string() : UriPath(file) + "?immutable=1";
  const int flags =
      logHoldsChanges ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
  int rc = sqlite3_open_v2(name.c_str(), &raw, flags, nullptr);
  Db db(raw);
  if (rc == SQLITE_OK) {
    sqlite3_busy_timeout(raw, kBusyTimeoutMs);
    if (logHoldsChanges) {
      rc = sqlite3_exec(raw, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
    }
  }
  sqlite3_stmt* rawList = nullptr;
  if (rc == SQLITE_OK) {
    rc = sqlite3_prepare_v2(raw, kList, -1, &rawList, nullptr);
  }
  Stmt list(rawList);
  std::map<std::string, PrefValue, std::less<>> values;
  while (rc == SQLITE_OK && (rc = sqlite3_step(rawList)) == SQLITE_ROW) {
    const auto* data = static_cast<const char*>(sqlite3_column_blob(rawList, 0));
    std::string key(data != nullptr ? data : "",
                    static_cast<size_t>(sqlite3_column_bytes(rawList, 0)));
    switch (sqlite3_column_type(rawList, 1)) {
      case SQLITE_INTEGER: {
        const sqlite3_int64 v = sqlite3_column_int64(rawList, 1);
        if (v >= INT_MIN && v <= INT_MAX) {
          values.emplace(std::move(key), IntValue(static_cast<int>(v)));
        }
        break;
      }
      case SQLITE_FLOAT:
        values.emplace(std::move(key),
                       FloatValue(static_cast<float>(sqlite3_column_double(rawList, 1))));
        break;
      case SQLITE_TEXT: {
        const auto* text = static_cast<const char*>(sqlite3_column_blob(rawList, 1));
        values.emplace(std::move(key), StringValue(std::string_view(
                                           text != nullptr ? text : "",
                                           static_cast<size_t>(sqlite3_column_bytes(rawList, 1)))));
        break;
      }
      default:
        break;  // a value this game cannot read is left out, as a store opened normally does
    }
    rc = SQLITE_OK;
  }
  if (rc != SQLITE_DONE) {
    *error = raw != nullptr ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
    return std::nullopt;
  }
  return values;
}

// The store at `file`, whose device has no space left for opening it (`why`), for reading only.
std::unique_ptr<KeyValueStore> ReadOnly(const fs::path& file, const std::string& why);

std::unique_ptr<KeyValueStore> Unsaved(const fs::path& file, std::string_view why) {
  log::Error(
      "prefs: cannot use the store {}: {}; playing on without saving, progress made now "
      "is lost when the game closes",
      file.string(), why);
  return std::make_unique<MemoryStore>();
}

}  // namespace

std::unique_ptr<KeyValueStore> OpenSqliteStore(const fs::path& file) {
  std::error_code ec;
  if (file.has_parent_path()) {
    fs::create_directories(file.parent_path(), ec);
    if (ec) {
      return Unsaved(file, fmt::format("cannot create its folder {} ({})",
                                       file.parent_path().string(), ec.message()));
    }
  }
  const OpenStep step(file);
  Attempt attempt = OpenWaiting(file);
  for (int again = 0; again < 3 && attempt.outcome == Outcome::kDamaged; ++again) {
    std::string error;
    const auto move = MoveAsideIfStillThere(file, attempt.id, &error);
    if (move.replaced) {
      attempt = OpenWaiting(file);  // another process moved it; look at what is there now
      continue;
    }
    if (!move.target) {
      return Unsaved(file, fmt::format("it is damaged: {}, and it could not be moved aside ({})",
                                       attempt.reason, error));
    }
    log::Error(
        "prefs: the store {} is damaged: {}; moved it to {} and starting from an empty "
        "store (the old values stay in the moved file)",
        file.string(), attempt.reason, move.target->string());
    attempt = OpenWaiting(file);
    break;
  }
  if (attempt.outcome == Outcome::kFull) {
    return ReadOnly(file, attempt.reason);
  }
  if (attempt.outcome != Outcome::kOpened) {
    return Unsaved(file, attempt.reason);
  }
  return std::make_unique<SqliteStore>(file, std::move(attempt.db));
}

namespace {

std::unique_ptr<KeyValueStore> ReadOnly(const fs::path& file, const std::string& why) {
  std::string error;
  auto values = ReadSnapshot(file, &error);
  if (!values) {
    return Unsaved(file, fmt::format("{}, and reading what it holds failed too ({})", why, error));
  }
  log::Error(
      "prefs: cannot write to the store {}: {}; playing on with the {} values it holds, and "
      "nothing new is saved until the game starts again with space free",
      file.string(), why, values->size());
  return std::make_unique<SnapshotStore>(file, std::move(*values));
}

}  // namespace

// ---- PlayerPrefs ----

namespace {
std::shared_ptr<KeyValueStore>& Installed() {
  static std::shared_ptr<KeyValueStore> store = std::make_shared<MemoryStore>();
  return store;
}
}  // namespace

void PlayerPrefs::Use(std::shared_ptr<KeyValueStore> store) {
  Installed() = store ? std::move(store) : std::make_shared<MemoryStore>();
}
KeyValueStore& PlayerPrefs::Store() { return *Installed(); }
int PlayerPrefs::GetInt(std::string_view key, int defaultValue) {
  return Store().GetInt(key, defaultValue);
}
float PlayerPrefs::GetFloat(std::string_view key, float defaultValue) {
  return Store().GetFloat(key, defaultValue);
}
std::string PlayerPrefs::GetString(std::string_view key, std::string_view defaultValue) {
  return Store().GetString(key, defaultValue);
}
void PlayerPrefs::SetInt(std::string_view key, int value) { Store().SetInt(key, value); }
void PlayerPrefs::SetFloat(std::string_view key, float value) { Store().SetFloat(key, value); }
void PlayerPrefs::SetString(std::string_view key, std::string_view value) {
  Store().SetString(key, value);
}
bool PlayerPrefs::HasKey(std::string_view key) { return Store().HasKey(key); }
void PlayerPrefs::DeleteKey(std::string_view key) { Store().DeleteKey(key); }
void PlayerPrefs::DeleteAll() { Store().DeleteAll(); }
std::optional<PrefValue> PlayerPrefs::Get(std::string_view key) { return Store().Get(key); }
std::vector<std::pair<std::string, PrefValue>> PlayerPrefs::List() { return Store().List(); }
bool PlayerPrefs::Transact(const std::function<void(PrefsTransaction&)>& body) {
  return Store().Transact(body);
}

}  // namespace platform
