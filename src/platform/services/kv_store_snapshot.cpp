// The store of a file whose device had no space left for opening it: the values read once,
// every write refused.
#include <sqlite3.h>

#include <climits>
#include <mutex>
#include <system_error>

#include "platform/core/log.h"
#include "platform/services/kv_store_internal.h"
#include "platform/services/printable.h"

namespace platform::kv_internal {
namespace {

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

}  // namespace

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

}  // namespace platform::kv_internal
