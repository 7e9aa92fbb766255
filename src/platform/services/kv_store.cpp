/*
 * Turns typed reads and writes of preferences into tagged PrefValue entries, keeps them in a
 * locked map, and forwards the global PlayerPrefs calls to whichever store is installed. A write
 * builds its PrefValue first and then replaces the map entry under the mutex; a typed read goes
 * through Get, which copies the entry out under that mutex, and then has its type checked. The
 * mutex is not recursive, so code already holding it must not call another locking method.
 */
#include "platform/services/kv_store.h"

#include <cmath>
#include <map>

#include "platform/core/log.h"
#include "platform/services/kv_store_internal.h"
#include "platform/services/printable.h"

namespace platform {

namespace kv_internal {

// True means the value was refused and logged, so the caller must return without writing. NaN is
// unequal even to itself, so an entry holding one would not compare equal to its own copy.
bool RefuseNan(std::string_view key, float value) {
  if (!std::isnan(value)) {
    return false;
  }
  log::Error("prefs: not saving '{}': the value is NaN (not a number); the key keeps its old value",
             Printable(key));
  return true;
}

// Leaves `type` alone and so relies on PrefValue defaulting to kInt.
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
  // A kInt value with i = 5 and a leftover f = 2.5 comes back as i = 5, f = 0 and an empty string.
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


}  // namespace kv_internal

using namespace kv_internal;

// ---- PrefsTransaction ----

int PrefsTransaction::GetInt(std::string_view key, int defaultValue) {
  // Only an empty result gives way to the default: a stored 0 is returned even when the default is
  // 5.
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
  // Takes no lock here because Get locks for itself.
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
  // Replaces the whole entry, type included, so an int set over a string leaves no trace of the
  // string.
  values_.insert_or_assign(std::string(key), IntValue(value));
}
void MemoryStore::SetFloat(std::string_view key, float value) {
  // Runs before the lock is taken, so logging doesn't hold up other threads.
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
  // The copy is made before the lock is released, so the caller never holds a reference into the
  // map.
  return it->second;
}
std::vector<std::pair<std::string, PrefValue>> MemoryStore::List() {
  std::lock_guard lock(mutex_);
  return {values_.begin(), values_.end()};
}

bool MemoryStore::Transact(const std::function<void(PrefsTransaction&)>& body) {
  std::lock_guard lock(mutex_);
  MemoryTransaction tx(values_);
  body(tx);
  if (tx.abandoned()) {
    return false;
  }
  // Writes reach the map only after the body has returned; if it throws, this loop is skipped and
  // the lock is released on unwinding.
  for (auto& [key, value] : tx.staged()) {
    values_.insert_or_assign(key, std::move(value));
  }
  return true;
}

// ---- PlayerPrefs ----

namespace {
std::shared_ptr<KeyValueStore>& Installed() {
  static std::shared_ptr<KeyValueStore> store = std::make_shared<MemoryStore>();
  return store;
}
}  // namespace

void PlayerPrefs::Use(std::shared_ptr<KeyValueStore> store) {
  // Null is swapped for a fresh store, which is what lets Store() dereference without a check.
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
// The body must not call PlayerPrefs either, since those calls land on the same store.
bool PlayerPrefs::Transact(const std::function<void(PrefsTransaction&)>& body) {
  return Store().Transact(body);
}

}  // namespace platform
