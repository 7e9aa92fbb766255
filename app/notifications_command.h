// `skydive notifications [--json]`: lists the reminders the game has scheduled through the
// local notification service, earliest first, with their due moments and texts.
#pragma once

#include <CLI/CLI.hpp>
#include <filesystem>
#include <iosfwd>

namespace skydive {

class NotificationsCommand {
 public:
  // Registers `notifications` on `app`; `app` must outlive this object.
  explicit NotificationsCommand(CLI::App& app);
  bool Chosen() const;
  // Lists the schedule kept in the store at `storeFile` (a store that does not exist lists
  // nothing and is not created). Returns 0, or 1 when the store cannot be used.
  int Run(const std::filesystem::path& storeFile, std::ostream& out, std::ostream& err);

 private:
  CLI::App* command_;
  bool json_ = false;
};

}  // namespace skydive
