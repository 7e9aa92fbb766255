// The SQLite store: reads, writes and transactions on one open connection, and the advice its
// failure lines give.
#include <sqlite3.h>
#include <sys/statvfs.h>

#include <cassert>
#include <cerrno>
#include <climits>
#include <mutex>

#include "platform/core/log.h"
#include "platform/services/kv_store_internal.h"
#include "platform/services/printable.h"

namespace platform::kv_internal {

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

namespace {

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

}  // namespace

std::unique_ptr<KeyValueStore> MakeSqliteStore(fs::path file, Db db) {
  return std::make_unique<SqliteStore>(std::move(file), std::move(db));
}

}  // namespace platform::kv_internal
