/*
 * Keeps the schedule as one JSON array in the key-value store and holds no copy in memory, so each
 * call works from what is stored. Changes to single entries read the array with Load, edit the
 * list and write it whole with Save inside one PlayerPrefs transaction. Replace skips the read and
 * overwrites, and CancelAll simply deletes the key. Moments are cut to whole seconds on the way
 * in, and order by due time is made on reading, not on writing.
 */
#include "platform/services/local_notifications.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <exception>

#include "platform/core/log.h"
#include "platform/services/kv_store.h"

namespace platform {
namespace {

using nlohmann::json;

// The key names and value types here must match what FromJson reads, or entries already written
// will be dropped on the next read. The due moment is stored as a whole number of seconds.
json ToJson(const LocalNotification& n) {
  return json{{"identifier", n.identifier},
              {"due", LocalNotifications::ToUnixSeconds(n.due)},
              {"title", n.title},
              {"message", n.message},
              {"ticker", n.ticker},
              {"smallIcon", n.smallIcon},
              {"largeIcon", n.largeIcon},
              {"colour", {n.colour[0], n.colour[1], n.colour[2], n.colour[3]}},
              {"sound", n.sound},
              {"vibrate", n.vibrate},
              {"light", n.light}};
}

// One stored entry; nullopt (logged by the caller) when a field is missing or of another type.
std::optional<LocalNotification> FromJson(const json& j) {
  // at() throws on an absent key and get() on a value it cannot convert. Both exceptions derive
  // from std::exception, so the single catch turns either into nullopt and the rest of the
  // schedule stays readable.
  try {
    LocalNotification n;
    n.identifier = j.at("identifier").get<int32_t>();
    n.due = DeviceClock::TimePoint(std::chrono::seconds(j.at("due").get<int64_t>()));
    n.title = j.at("title").get<std::string>();
    n.message = j.at("message").get<std::string>();
    n.ticker = j.at("ticker").get<std::string>();
    n.smallIcon = j.at("smallIcon").get<std::string>();
    n.largeIcon = j.at("largeIcon").get<std::string>();
    const json& colour = j.at("colour");
    for (size_t i = 0; i < 4; ++i) n.colour[i] = colour.at(i).get<float>();
    n.sound = j.at("sound").get<bool>();
    n.vibrate = j.at("vibrate").get<bool>();
    n.light = j.at("light").get<bool>();
    return n;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The stored schedule; a damaged one is logged and read as far as its entries are whole.
std::vector<LocalNotification> Load(PrefsTransaction& tx) {
  std::vector<LocalNotification> list;
  const std::string text = tx.GetString(LocalNotifications::kStoreKey, "[]");
  // With exceptions switched off, malformed text gives a discarded value, which is not an array
  // either, so the check below covers both bad syntax and a wrong top-level type.
  const json doc = json::parse(text, nullptr, false);
  if (!doc.is_array()) {
    log::Error("local notifications: the stored schedule under '{}' is not a JSON array; "
               "it is read as empty",
               LocalNotifications::kStoreKey);
    return list;
  }
  // Dropped entries are missing from the returned list, so the next Save of that list also removes
  // them from the store.
  for (size_t i = 0; i < doc.size(); ++i) {
    if (auto n = FromJson(doc[i])) {
      list.push_back(std::move(*n));
    } else {
      log::Error("local notifications: entry {} of the stored schedule under '{}' lacks a field "
                 "or has one of the wrong type; it is dropped",
                 i, LocalNotifications::kStoreKey);
    }
  }
  // Callers rely on this order, since Schedule appends without sorting. The sort is stable, so
  // entries due in the same second keep their stored order.
  std::stable_sort(list.begin(), list.end(),
                   [](const auto& a, const auto& b) { return a.due < b.due; });
  return list;
}

void Save(PrefsTransaction& tx, const std::vector<LocalNotification>& list) {
  json doc = json::array();
  for (const auto& n : list) doc.push_back(ToJson(n));
  tx.SetString(LocalNotifications::kStoreKey, doc.dump());
}

}  // namespace

// Compares the due moment at full clock precision, so a notification with a fraction of a second
// in it differs from its stored copy. Colours must match exactly, with no tolerance.
bool LocalNotification::operator==(const LocalNotification& o) const {
  return identifier == o.identifier && due == o.due && title == o.title &&
         message == o.message && ticker == o.ticker && smallIcon == o.smallIcon &&
         largeIcon == o.largeIcon && std::equal(colour, colour + 4, o.colour) &&
         sound == o.sound && vibrate == o.vibrate && light == o.light;
}

// Floors instead of truncating, so moments before 1970 also round towards the past: 12.9 s gives
// 12 and -0.5 s gives -1.
int64_t LocalNotifications::ToUnixSeconds(DeviceClock::TimePoint t) {
  return std::chrono::floor<std::chrono::seconds>(t.time_since_epoch()).count();
}

void LocalNotifications::CancelAll() {
  log::Info("local notifications: every scheduled notification cancelled");
  PlayerPrefs::DeleteKey(kStoreKey);
}

namespace {

// False (logged) for a notification the service cannot schedule.
bool Schedulable(const LocalNotification& n) {
  if (n.identifier >= 0) return true;
  log::Error(
      "local notifications: identifier {} is negative; the notification '{}' is not "
      "scheduled",
      n.identifier, n.message);
  return false;
}

// `n` as the schedule keeps it: whole seconds.
LocalNotification Stored(const LocalNotification& n) {
  // Cutting the fraction here makes the list in memory agree with what a later Load returns, and
  // an entry comes due up to a second early, never late.
  LocalNotification stored = n;
  stored.due =
      DeviceClock::TimePoint(std::chrono::seconds(LocalNotifications::ToUnixSeconds(n.due)));
  return stored;
}

// Adds `stored` to `list`, replacing an entry with its identifier.
void Put(std::vector<LocalNotification>& list, LocalNotification stored) {
  // Erasing first keeps identifiers unique among the entries passed through here. The replacement
  // goes to the end, so it also comes last among entries due in the same second.
  std::erase_if(list, [&](const auto& n) { return n.identifier == stored.identifier; });
  list.push_back(std::move(stored));
}

void LogScheduled(const LocalNotification& n) {
  log::Info("local notifications: {} scheduled for {} s after 1970: '{}'", n.identifier,
            LocalNotifications::ToUnixSeconds(n.due), n.message);
}

}  // namespace

void LocalNotifications::Schedule(const LocalNotification& notification) {
  if (!Schedulable(notification)) return;
  // Reading and writing share one transaction, so a change made by another process cannot be lost
  // between the two.
  PlayerPrefs::Transact([&](PrefsTransaction& tx) {
    std::vector<LocalNotification> list = Load(tx);
    Put(list, Stored(notification));
    Save(tx, list);
  });
  LogScheduled(notification);
}

bool LocalNotifications::Replace(const std::vector<LocalNotification>& series) {
  // The list is built and refused entries are logged before the transaction starts, so the store
  // is held only for the write. An empty series, or one refused entirely, still replaces the old
  // schedule with an empty array.
  std::vector<LocalNotification> list;
  for (const auto& n : series) {
    if (Schedulable(n)) Put(list, Stored(n));
  }
  const bool saved = PlayerPrefs::Transact([&](PrefsTransaction& tx) { Save(tx, list); });
  if (!saved) return false;
  log::Info("local notifications: every scheduled notification cancelled");
  for (const auto& n : list) LogScheduled(n);
  return true;
}

std::vector<LocalNotification> LocalNotifications::Pending() {
  std::vector<LocalNotification> list;
  PlayerPrefs::Transact([&](PrefsTransaction& tx) { list = Load(tx); });
  return list;
}

std::vector<LocalNotification> LocalNotifications::DeliverDue() {
  const DeviceClock::TimePoint now = DeviceClock::Now();
  std::vector<LocalNotification> due;
  // Taken off the schedule and shown in one step, so a second process never shows one twice.
  const bool saved = PlayerPrefs::Transact([&](PrefsTransaction& tx) {
    // The list lives outside the function passed to Transact, so it is emptied first. Were the
    // function run again, entries would otherwise be collected twice.
    due.clear();
    std::vector<LocalNotification> rest;
    // An entry due exactly now counts as due. With now at 130, entries due at 100 and 130 are
    // taken and one at 160 stays. Load's order carries over to both lists.
    for (auto& n : Load(tx)) (n.due <= now ? due : rest).push_back(std::move(n));
    // With nothing due the stored text is left untouched, so frequent polling causes no writes.
    if (!due.empty()) Save(tx, rest);
  });
  if (!saved) return {};  // still scheduled; shown at the next try
  for (const auto& n : due) {
    log::Info("local notification shown: {}:{}", n.title, n.message);
  }
  return due;
}

}  // namespace platform
