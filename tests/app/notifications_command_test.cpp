/*
 * Tests the command that lists scheduled reminders, as text and as JSON. The reminders are written
 * to a SQLite store through the platform's own scheduling calls, and the command then reads that
 * store by its path. The device clock is frozen, so due moments and the hours left come out as
 * exact strings.
 */
#include "notifications_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <sstream>

#include "platform/services/device_clock.h"
#include "platform/services/kv_store.h"
#include "platform/services/local_notifications.h"
#include "platform/services/temp_folder.h"

namespace skydive {
namespace {

using namespace std::chrono_literals;

class NotificationsCommandTest : public testing::Test {
 protected:
  void SetUp() override {
    now = platform::DeviceClock::TimePoint(std::chrono::seconds(1704067200));
    // The clock calls back into this fixture, so `TearDown` has to reset it before the fixture is
    // gone.
    platform::DeviceClock::SetForTests([this] { return now; });
  }
  void TearDown() override { platform::DeviceClock::Reset(); }
  // Runs `notifications args...` on the store in the temp folder.
  int Run(std::vector<std::string> args) {
    CLI::App app;
    NotificationsCommand command(app);
    args.insert(args.begin(), "notifications");
    // CLI11 consumes a vector from its back, hence the reversal after the command's name is put in
    // front.
    std::reverse(args.begin(), args.end());
    app.parse(args);
    EXPECT_TRUE(command.Chosen());
    // Clears the text of the previous run, so each check sees the output of one run; `err` is left
    // to accumulate.
    out.str("");
    return command.Run(folder.path() / "prefs.sqlite", out, err);
  }
  platform::DeviceClock::TimePoint now;
  testing_support::TempFolder folder;
  std::ostringstream out, err;
};

TEST_F(NotificationsCommandTest, ListsTheScheduleEarliestFirstWithDueMomentsAndTexts) {
  EXPECT_EQ(Run({}), 0);
  EXPECT_EQ(out.str(), "no reminders scheduled (the store does not exist yet)\n");
  // Listing must not create the store as a side effect of looking for it.
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "prefs.sqlite"));
  {
    std::shared_ptr<platform::KeyValueStore> store =
        platform::OpenSqliteStore(folder.path() / "prefs.sqlite");
    // `Schedule` takes no store, so the one to fill is first made the current one for
    // `PlayerPrefs`.
    platform::PlayerPrefs::Use(store);
    // Scheduled latest first, so the listing has to sort by due moment to pass.
    for (int i : {2, 1}) {
      platform::LocalNotification n;
      n.identifier = i;
      // Reminder 1 is due 72 h after 2024-01-01 00:00 UTC: 1704067200 + 259200 = 1704326400, which
      // is 2024-01-04.
      n.due = now + std::chrono::hours(72 * i);
      n.title = "skydive";
      // The leading space belongs to the message: the text listing shows it after "skydive:", and
      // the JSON keeps it inside the string.
      n.message = " text " + std::to_string(i);
      platform::LocalNotifications::Schedule(n);
    }
    // Drops the reference held by `PlayerPrefs`; the local one ends with this block, before the
    // command opens the same file.
    platform::PlayerPrefs::Use(nullptr);
  }
  EXPECT_EQ(Run({}), 0);
  EXPECT_EQ(out.str(),
            "2024-01-04 00:00:00 UTC  in    72.0 h           1  skydive: text 1\n"
            "2024-01-07 00:00:00 UTC  in   144.0 h           2  skydive: text 2\n");
  EXPECT_EQ(Run({"--json"}), 0);
  EXPECT_NE(out.str().find(R"({"due":"2024-01-04 00:00:00 UTC","dueUnix":1704326400,)"
                           R"("hoursFromNow":72.0,"identifier":1,"message":" text 1",)"
                           R"("title":"skydive"})"),
            std::string::npos)
      << out.str();
}

}  // namespace
}  // namespace skydive
