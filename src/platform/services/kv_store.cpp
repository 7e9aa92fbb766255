#include "platform/services/kv_store.h"

#include <sqlite3.h>

#include <cassert>
#include <cerrno>
#include <climits>
#include <cmath>
#include <ctime>
#include <system_error>

#include "platform/core/log.h"
#include "platform/services/printable.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// How long a write waits for another program (a second skydive, `skydive prefs`) that holds
// the store's lock before it gives up and reports the failure.
constexpr int kBusyTimeoutMs = 2000;

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " value NOT NULL CHECK (typeof(value) IN ('integer', 'real', 'text'))"
    ") WITHOUT ROWID";
constexpr const char* kSelect = "SELECT value FROM prefs WHERE key = ?1";
constexpr const char* kUpsert =
    "INSERT INTO prefs (key, value) VALUES (?1, ?2)"
    " ON CONFLICT (key) DO UPDATE SET value = excluded.value";
constexpr const char* kDelete = "DELETE FROM prefs WHERE key = ?1";
constexpr const char* kDeleteAll = "DELETE FROM prefs";
constexpr const char* kList = "SELECT key, value FROM prefs ORDER BY key";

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

template <class T>
std::optional<T> Typed(const std::optional<PrefValue>& v, PrefType type, T PrefValue::*field) {
  if (!v || v->type != type) {
    return std::nullopt;
  }
  return (*v).*field;
}

}  // namespace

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

// What a person can do about a failed write, by the system error when there is one, else by
// SQLite's primary result code.
std::string_view Advice(int rc, int systemError) {
  switch (systemError) {
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
      return "the disk is full or the file reached its size limit; free some space";
    case EROFS:
    case EACCES:
    case EPERM:
      return "the file or its folder is not writable; check their permissions";
    default:
      break;
  }
  switch (rc & 0xff) {
    case SQLITE_FULL:
      return "the disk is full or the file reached its size limit; free some space";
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

enum class Outcome { kOpened, kDamaged, kUnusable };

struct Attempt {
  Outcome outcome = Outcome::kUnusable;
  Db db;
  std::string reason;
};

Attempt Failed(Outcome outcome, std::string reason) {
  return Attempt{.outcome = outcome, .db = nullptr, .reason = std::move(reason)};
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

// Sorts a failure while opening into "the file is damaged" (move it aside) and "the file may
// be fine but cannot be used now" (locked, unwritable folder, out of memory: leave it alone).
Attempt Classify(int rc, sqlite3* db, std::string_view step, bool fileExisted) {
  const char* message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  std::string reason = (rc & 0xff) == SQLITE_NOTADB
                           ? fmt::format("it is not a SQLite database ({})", message)
                           : fmt::format("{} ({})", step, message);
  switch (rc & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
      return Failed(Outcome::kDamaged, std::move(reason));
    case SQLITE_CANTOPEN:
      return Failed(fileExisted ? Outcome::kDamaged : Outcome::kUnusable, std::move(reason));
    default:
      return Failed(Outcome::kUnusable, std::move(reason));
  }
}

// Checks that the database holds our table, or nothing yet.
Attempt CheckLayout(sqlite3* db) {
  sqlite3_stmt* raw = nullptr;
  int rc = sqlite3_prepare_v2(db, "SELECT name, type, pk FROM pragma_table_info('prefs')", -1, &raw,
                              nullptr);
  Stmt columns(raw);
  if (rc != SQLITE_OK) {
    return Classify(rc, db, "cannot read its layout", true);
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
    return Classify(rc, db, "cannot read its layout", true);
  }
  if (found.empty()) {
    std::vector<std::string> tables;
    rc = Query(db, "SELECT name FROM sqlite_schema", &tables);
    if (rc != SQLITE_OK) {
      return Classify(rc, db, "cannot read its layout", true);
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
  return Attempt{.outcome = Outcome::kOpened, .db = nullptr, .reason = {}};
}

Attempt TryOpen(const fs::path& file) {
  std::error_code ec;
  const bool existed = fs::exists(fs::symlink_status(file, ec));
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  Db db(raw);
  if (rc != SQLITE_OK) {
    return Classify(rc, raw, "cannot open it", existed);
  }
  sqlite3_extended_result_codes(raw, 1);
  sqlite3_busy_timeout(raw, kBusyTimeoutMs);

  // Read-only checks first, so a file found damaged is moved aside as it was.
  std::vector<std::string> problems;
  rc = Query(raw, "PRAGMA integrity_check", &problems);
  if (rc != SQLITE_OK) {
    return Classify(rc, raw, "it fails the integrity check", existed);
  }
  if (problems != std::vector<std::string>{"ok"}) {
    return Failed(Outcome::kDamaged,
                  fmt::format("it fails the integrity check ({}{})",
                              Printable(problems.empty() ? "no answer" : problems.front()),
                              problems.size() > 1 ? ", ..." : ""));
  }
  if (Attempt layout = CheckLayout(raw); layout.outcome != Outcome::kOpened) {
    return layout;
  }

  std::vector<std::string> mode;
  rc = Query(raw, "PRAGMA journal_mode=WAL", &mode);
  if (rc != SQLITE_OK) {
    return Classify(rc, raw, "cannot read it", existed);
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
    return Classify(rc, raw, "cannot configure it", existed);
  }

  rc = sqlite3_exec(raw, kCreateTable, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    return Classify(rc, raw, "cannot create its table", existed);
  }
  return Attempt{.outcome = Outcome::kOpened, .db = std::move(db), .reason = {}};
}

class SqliteStore final : public KeyValueStore {
 public:
  SqliteStore(fs::path file, Db db) : file_(std::move(file)), db_(std::move(db)) {
    select_ = Prepare(kSelect);
    upsert_ = Prepare(kUpsert);
    delete_ = Prepare(kDelete);
    deleteAll_ = Prepare(kDeleteAll);
    list_ = Prepare(kList);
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

  void SetInt(std::string_view key, int value) override {
    Write(key, [&](sqlite3_stmt* s) { return sqlite3_bind_int(s, 2, value); });
  }
  void SetFloat(std::string_view key, float value) override {
    if (RefuseNan(key, value)) {
      return;
    }
    Write(key, [&](sqlite3_stmt* s) { return sqlite3_bind_double(s, 2, value); });
  }
  void SetString(std::string_view key, std::string_view value) override {
    Write(key, [&](sqlite3_stmt* s) { return BindText(s, 2, value); });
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
      ReportWrite("delete '" + Printable(key) + "'", rc);
    }
  }

  void DeleteAll() override {
    std::lock_guard lock(mutex_);
    StmtUse use(deleteAll_.get());
    const int rc = sqlite3_step(deleteAll_.get());
    if (rc != SQLITE_DONE) {
      ReportWrite("delete all keys", rc);
    }
  }

  std::optional<PrefValue> Get(std::string_view key) override {
    std::lock_guard lock(mutex_);
    StmtUse use(select_.get());
    int rc = BindText(select_.get(), 1, key);
    if (rc == SQLITE_OK) {
      rc = sqlite3_step(select_.get());
    }
    if (rc == SQLITE_DONE) {
      return std::nullopt;
    }
    if (rc != SQLITE_ROW) {
      ReportRead(key, rc);
      return std::nullopt;
    }
    return Value(select_.get(), 0, key);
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
      ReportRead("(all keys)", rc);
    }
    return out;
  }

 private:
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

  template <class Bind>
  void Write(std::string_view key, Bind bind) {
    std::lock_guard lock(mutex_);
    StmtUse use(upsert_.get());
    int rc = BindText(upsert_.get(), 1, key);
    if (rc == SQLITE_OK) {
      rc = bind(upsert_.get());
    }
    if (rc == SQLITE_OK) {
      rc = sqlite3_step(upsert_.get());
    }
    if (rc != SQLITE_DONE) {
      ReportWrite("save '" + Printable(key) + "'", rc);
    }
  }

  // `what` names the change, e.g. "save 'Coins'".
  void ReportWrite(const std::string& what, int rc) {
    log::Error("prefs: could not {} in {}: {} ({}); the change was not saved", what, file_.string(),
               Advice(rc, sqlite3_system_errno(db_.get())), sqlite3_errmsg(db_.get()));
  }
  void ReportRead(std::string_view key, int rc) {
    log::Error("prefs: could not read '{}' from {}: {} ({}); using the default value",
               Printable(key), file_.string(), Advice(rc, sqlite3_system_errno(db_.get())),
               sqlite3_errmsg(db_.get()));
  }

  std::mutex mutex_;
  fs::path file_;
  Db db_;
  Stmt select_;
  Stmt upsert_;
  Stmt delete_;
  Stmt deleteAll_;
  Stmt list_;
};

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
  Attempt attempt = TryOpen(file);
  if (attempt.outcome == Outcome::kDamaged) {
    std::string error;
    const auto moved = MoveAside(file, &error);
    if (!moved) {
      return Unsaved(file, fmt::format("it is damaged: {}, and it could not be moved aside ({})",
                                       attempt.reason, error));
    }
    log::Error(
        "prefs: the store {} is damaged: {}; moved it to {} and starting from an empty "
        "store (the old values stay in the moved file)",
        file.string(), attempt.reason, moved->string());
    attempt = TryOpen(file);
  }
  if (attempt.outcome != Outcome::kOpened) {
    return Unsaved(file, attempt.reason);
  }
  return std::make_unique<SqliteStore>(file, std::move(attempt.db));
}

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

}  // namespace platform
