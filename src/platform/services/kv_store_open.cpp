// Opening a store file: the checks that tell a damaged file from a busy or unusable one, the
// wait for another process, moving a damaged file aside, and the folder lock that keeps
// processes opening one store from interleaving.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/core/log.h"
#include "platform/services/kv_store_internal.h"
#include "platform/services/printable.h"

namespace platform {
namespace kv_internal {

fs::path WithSuffix(const fs::path& file, std::string_view suffix) {
  fs::path p = file;
  p += std::string(suffix);
  return p;
}

std::unique_ptr<KeyValueStore> Unsaved(const fs::path& file, std::string_view why) {
  log::Error(
      "prefs: cannot use the store {}: {}; playing on without saving, progress made now "
      "is lost when the game closes",
      file.string(), why);
  return std::make_unique<MemoryStore>();
}

}  // namespace kv_internal

using namespace kv_internal;

namespace {

std::string UtcStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &tm);
  return text;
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
  return MakeSqliteStore(file, std::move(attempt.db));
}

}  // namespace platform
