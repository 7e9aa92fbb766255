/*
 * Prints the pending reminders, as text or as one JSON object per line. The schedule is read
 * through the program-wide PlayerPrefs, so Run points that at the opened store just for the query
 * and then formats the copied result. A missing store is answered before opening, because opening
 * could create it.
 */
#include "notifications_command.h"

#include <fmt/format.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>

#include "platform/services/device_clock.h"
#include "platform/services/kv_store.h"
#include "platform/services/local_notifications.h"

namespace skydive {

NotificationsCommand::NotificationsCommand(CLI::App& app) {
  command_ = app.add_subcommand("notifications", "List the scheduled reminders");
  command_->add_flag("--json", json_, "One JSON object per line and reminder");
}

bool NotificationsCommand::Chosen() const { return command_->parsed(); }

int NotificationsCommand::Run(const std::filesystem::path& storeFile, std::ostream& out,
                              std::ostream& err) {
  std::error_code ec;
  // symlink_status does not follow links, so a dangling link counts as existing and goes on to the
  // open. The error_code overload reports failures without throwing.
  if (!std::filesystem::exists(std::filesystem::symlink_status(storeFile, ec))) {
    if (!json_) out << "no reminders scheduled (the store does not exist yet)\n";
    return 0;
  }
  std::shared_ptr<platform::KeyValueStore> store = platform::OpenSqliteStore(storeFile);
  // A MemoryStore here means the file could not be used; listing it would wrongly report an empty
  // schedule.
  if (dynamic_cast<platform::MemoryStore*>(store.get()) != nullptr) {
    err << "notifications: cannot use the store " << storeFile.string()
        << " (the log says why)\n";
    return 1;
  }
  platform::PlayerPrefs::Use(store);
  const auto pending = platform::LocalNotifications::Pending();
  platform::PlayerPrefs::Use(nullptr);
  const auto now = platform::DeviceClock::Now();
  if (pending.empty() && !json_) out << "no reminders scheduled\n";
  for (const auto& n : pending) {
    // Hours are negative for a reminder already past due: 90 minutes ago gives -1.5.
    const int64_t unix = platform::LocalNotifications::ToUnixSeconds(n.due);
    const double hours =
        std::chrono::duration<double, std::ratio<3600>>(n.due - now).count();
    const std::time_t seconds = static_cast<std::time_t>(unix);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    // tm counts years from 1900 and months from 0, hence the two additions.
    const std::string due =
        fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02} UTC", utc.tm_year + 1900, utc.tm_mon + 1,
                    utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    if (json_) {
      out << nlohmann::json{{"identifier", n.identifier}, {"due", due},       {"dueUnix", unix},
                            {"hoursFromNow", hours},      {"title", n.title}, {"message", n.message}}
                 .dump()
          << "\n";
    } else {
      out << fmt::format("{}  in {:7.1f} h  {:>10}  {}:{}\n", due, hours, n.identifier, n.title,
                         n.message);
    }
  }
  return 0;
}

}  // namespace skydive
