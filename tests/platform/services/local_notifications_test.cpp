/*
 * Checks that scheduled reminders survive in the preference store, are shown once when due, and
 * can be replaced, cancelled or recovered from damaged text. The fixture puts a memory store
 * behind PlayerPrefs and makes the device clock read a variable, so a test passes hours by adding
 * to it. Shown messages and complaints about the stored text are checked through captured log
 * output.
 */
#include "platform/services/local_notifications.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "platform/core/log.h"
#include "platform/services/kv_store.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

class LocalNotificationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PlayerPrefs::Use(std::make_shared<MemoryStore>());
    now = DeviceClock::TimePoint(std::chrono::seconds(1704067200));
    // The clock reads now through this fixture on each call, so TearDown must reset it before the
    // fixture is destroyed.
    DeviceClock::SetForTests([this] { return now; });
  }
  void TearDown() override {
    DeviceClock::Reset();
    PlayerPrefs::Use(nullptr);
  }
  LocalNotification Reminder(int32_t id, std::chrono::hours in, const char* text) {
    LocalNotification n;
    n.identifier = id;
    // Due times count from the clock at the moment of this call, so an equal reminder can be
    // rebuilt later only while now has not moved.
    n.due = now + in;
    n.title = "skydive";
    n.message = text;
    return n;
  }
  DeviceClock::TimePoint now;
};

TEST_F(LocalNotificationsTest, TheScheduleIsKeptInTheStoreEarliestFirstAndShownWhenDue) {
  LocalNotifications::Schedule(Reminder(2, 144h, " second"));
  LocalNotifications::Schedule(Reminder(1, 72h, " first"));
  // A second process reading the same store sees the same schedule.
  ASSERT_EQ(LocalNotifications::Pending().size(), 2u);
  EXPECT_EQ(LocalNotifications::Pending()[0], Reminder(1, 72h, " first"));
  now += 71h;
  EXPECT_TRUE(LocalNotifications::DeliverDue().empty());
  // 71 + 1 hours lands exactly on the due time, so a reminder is due at that instant and not just
  // after it. The one set for 144 hours stays pending.
  now += 1h;
  log::Capture capture;
  const auto shown = LocalNotifications::DeliverDue();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].message, " first");
  // The logged line joins the title, a colon and the message, whose own leading space separates
  // them.
  EXPECT_TRUE(capture.Contains("skydive: first"));
  ASSERT_EQ(LocalNotifications::Pending().size(), 1u);
  EXPECT_EQ(LocalNotifications::Pending()[0].identifier, 2);
  EXPECT_TRUE(LocalNotifications::DeliverDue().empty());  // shown once
}

TEST_F(LocalNotificationsTest, CancellingRemovesEverythingAndAnIdentifierScheduledAgainReplaces) {
  LocalNotifications::Schedule(Reminder(5, 1h, " old"));
  LocalNotifications::Schedule(Reminder(5, 2h, " new"));
  ASSERT_EQ(LocalNotifications::Pending().size(), 1u);
  EXPECT_EQ(LocalNotifications::Pending()[0].message, " new");
  LocalNotifications::CancelAll();
  EXPECT_TRUE(LocalNotifications::Pending().empty());
}

TEST_F(LocalNotificationsTest, ADamagedScheduleIsLoggedAndReadAsFarAsItIsWhole) {
  PlayerPrefs::SetString(LocalNotifications::kStoreKey, "{not json");
  log::Capture capture;
  EXPECT_TRUE(LocalNotifications::Pending().empty());
  EXPECT_TRUE(capture.Contains(log::Level::kError, "is not a JSON array"));
  // Scheduling over unreadable text starts a new array holding just this entry.
  LocalNotifications::Schedule(Reminder(1, 1h, " kept"));
  std::string text = PlayerPrefs::GetString(LocalNotifications::kStoreKey);
  // Position 1 is just after the opening bracket, so the bad entry gets index 0 and the whole one
  // moves to index 1.
  text.insert(1, R"({"identifier":"x"},)");
  PlayerPrefs::SetString(LocalNotifications::kStoreKey, text);
  ASSERT_EQ(LocalNotifications::Pending().size(), 1u);
  EXPECT_EQ(LocalNotifications::Pending()[0].message, " kept");
  EXPECT_TRUE(capture.Contains(log::Level::kError, "entry 0 of the stored schedule"));
}

}  // namespace
}  // namespace platform
