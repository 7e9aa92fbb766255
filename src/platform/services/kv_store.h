// The persistent key-value store that holds saved progress and settings: integers, floats and
// strings under string keys. Every set is durable when it returns. Bad data never throws: a
// failed read gives the caller's default, a failed write logs an actionable line.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

enum class PrefType { kInt, kFloat, kString };

// One stored value; only the member named by `type` is meaningful.
struct PrefValue {
  PrefType type = PrefType::kInt;
  int i = 0;
  float f = 0;
  std::string s;
  bool operator==(const PrefValue&) const = default;
};

// The reads and writes of one read-modify-write (see KeyValueStore::Transact). Reads see the
// writes made earlier in the same transaction. Valid only inside the body it is passed to.
class PrefsTransaction {
 public:
  virtual std::optional<PrefValue> Get(std::string_view key) = 0;
  // Stores `value` under `key` when the transaction commits. A NaN float abandons the
  // transaction (logged): nothing of it is saved.
  virtual void Set(std::string_view key, const PrefValue& value) = 0;

  // Typed shortcuts over Get and Set; a missing key or one of another type gives the default.
  int GetInt(std::string_view key, int defaultValue = 0);
  std::string GetString(std::string_view key, std::string_view defaultValue = "");
  void SetInt(std::string_view key, int value);
  void SetString(std::string_view key, std::string_view value);

 protected:
  ~PrefsTransaction() = default;
};

// A key holds exactly one type at a time; setting a key with another type replaces it. Keys
// are arbitrary bytes (outside input is fine). Implementations are safe to call from any
// thread. A NaN float is refused with a logged error and the key keeps its old value.
class KeyValueStore {
 public:
  virtual ~KeyValueStore() = default;
  // Each getter gives `defaultValue` when the key is missing or holds another type.
  virtual int GetInt(std::string_view key, int defaultValue = 0) = 0;
  virtual float GetFloat(std::string_view key, float defaultValue = 0) = 0;
  virtual std::string GetString(std::string_view key, std::string_view defaultValue = "") = 0;
  // Durable when they return (for a file-backed store: on disk, synced).
  virtual void SetInt(std::string_view key, int value) = 0;
  virtual void SetFloat(std::string_view key, float value) = 0;
  virtual void SetString(std::string_view key, std::string_view value) = 0;
  virtual bool HasKey(std::string_view key) = 0;
  virtual void DeleteKey(std::string_view key) = 0;  // no-op for a missing key
  virtual void DeleteAll() = 0;
  virtual std::optional<PrefValue> Get(std::string_view key) = 0;
  // Every entry, sorted by key bytes (unsigned byte order).
  virtual std::vector<std::pair<std::string, PrefValue>> List() = 0;
  // Runs `body` as one read-modify-write of any number of keys: no other writer, in this
  // process or another one sharing the file, changes the store between its reads and its
  // writes, and its writes are saved together or not at all (a crash cannot split them).
  // Returns true when the writes are durable; false (logged, nothing saved) when the store is
  // busy for longer than its wait, a read or write fails, or the body set a NaN. `body` must
  // use only the transaction it is given: a call on the store itself from inside deadlocks.
  virtual bool Transact(const std::function<void(PrefsTransaction&)>& body) = 0;
};

// Keeps values in memory only; for tests, and the fallback when no file can be used.
class MemoryStore final : public KeyValueStore {
 public:
  int GetInt(std::string_view key, int defaultValue = 0) override;
  float GetFloat(std::string_view key, float defaultValue = 0) override;
  std::string GetString(std::string_view key, std::string_view defaultValue = "") override;
  void SetInt(std::string_view key, int value) override;
  void SetFloat(std::string_view key, float value) override;
  void SetString(std::string_view key, std::string_view value) override;
  bool HasKey(std::string_view key) override;
  void DeleteKey(std::string_view key) override;
  void DeleteAll() override;
  std::optional<PrefValue> Get(std::string_view key) override;
  std::vector<std::pair<std::string, PrefValue>> List() override;
  // Holds the store's lock for the whole body, so other threads wait.
  bool Transact(const std::function<void(PrefsTransaction&)>& body) override;

 private:
  std::mutex mutex_;
  std::map<std::string, PrefValue, std::less<>> values_;
};

// Opens (creating it and its folder if needed) the SQLite store at `file`. Several processes
// may open and use one file at once: its table is created in one immediate transaction, a
// store that another process is creating counts as empty, and a busy store is waited on for a
// few seconds. A damaged file (not a database, failing its integrity check, of another layout,
// or impossible to open) is renamed with its -wal and -shm companions to
// "<file>.damaged-<UTC time>", an error line says why and where it went, and a fresh empty
// store is opened in its place. Processes opening one store take turns (an flock of its
// folder held from the first look to the fresh store), so no process meets a file another is
// moving aside or creating. When the device has no space left for opening the store, the
// error says so and a read-only store of the values the file holds is returned: reads give
// them, every write is refused with a logged error. When no file can be used at all (the
// file or its folder is read-only, the store stays locked by another program), the error is
// logged and a MemoryStore is returned so play goes on; nothing is saved then. A failure that
// repeats is logged once, with its count. Never returns null.
std::unique_ptr<KeyValueStore> OpenSqliteStore(const std::filesystem::path& file);

// Global access for game code: every call goes to the installed store, which is a MemoryStore
// until Use() installs another. Use() shares ownership of the store.
class PlayerPrefs {
 public:
  // Installs `store`; null goes back to a new, empty MemoryStore.
  static void Use(std::shared_ptr<KeyValueStore> store);
  // The installed store; valid until the next Use().
  static KeyValueStore& Store();

  static int GetInt(std::string_view key, int defaultValue = 0);
  static float GetFloat(std::string_view key, float defaultValue = 0);
  static std::string GetString(std::string_view key, std::string_view defaultValue = "");
  static void SetInt(std::string_view key, int value);
  static void SetFloat(std::string_view key, float value);
  static void SetString(std::string_view key, std::string_view value);
  static bool HasKey(std::string_view key);
  static void DeleteKey(std::string_view key);
  static void DeleteAll();
  static std::optional<PrefValue> Get(std::string_view key);
  static std::vector<std::pair<std::string, PrefValue>> List();
  static bool Transact(const std::function<void(PrefsTransaction&)>& body);
};

}  // namespace platform
