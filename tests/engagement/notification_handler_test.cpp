/*
 * Checks the series of reminders a handler schedules when its object becomes active, and the
 * settings that hold the texts and delays. Each start cancels what an earlier one left pending,
 * then schedules a reminder for each text that has a delay, counted from the current device clock.
 * The pending list is shared by all handlers in a test, which is how a second start can be seen to
 * replace the first.
 */
#include "engagement/notification_handler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "engagement/engagement_data.h"
#include "platform/services/local_notifications.h"
#include "support/stored_world.h"

namespace engagement {
namespace {

using namespace std::chrono_literals;
using platform::LocalNotifications;

class NotificationHandlerTest : public testing_support::StoredWorld {
 protected:
  void SetUp() override {
    StoredWorld::SetUp();
    now = platform::DeviceClock::TimePoint(std::chrono::seconds(1704067200));
    platform::DeviceClock::SetForTests([this] { return now; });
  }
  void TearDown() override {
    platform::DeviceClock::Reset();
    StoredWorld::TearDown();
  }
  // A start of the game with these reminder texts and the default delays.
  void StartWith(std::vector<std::string> texts, std::vector<int> delays = {}) {
    platform::GameObject* go = Make("NotificationHandler");
    // The object stays inactive while the handler is filled in, so its start-up code runs at
    // SetActive(true) with the texts and delays in place.
    go->SetActive(false);
    auto* handler = go->AddComponent<NotificationHandler>();
    handler->Allnotificaiontexts = std::move(texts);
    // An empty list keeps the defaults, so this helper cannot start a handler that has no delays.
    if (!delays.empty()) handler->AllTimervalueinhrs = std::move(delays);
    go->SetActive(true);
  }
  // Holds for the default delays only: three texts are due 72, 144 and 216 hours from now, in the
  // order of the texts.
  void ExpectSeries(const std::vector<std::string>& texts) {
    const auto pending = LocalNotifications::Pending();
    // A fatal check, because the loop indexes pending by the number of texts.
    ASSERT_EQ(pending.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(pending[i].due, now + std::chrono::hours(72 * (i + 1)));
      EXPECT_EQ(pending[i].message, " " + texts[i]);
      EXPECT_EQ(pending[i].title, "skydive");
      EXPECT_EQ(pending[i].ticker, "Ticker");
      EXPECT_EQ(pending[i].largeIcon, "app_icon");
      EXPECT_EQ(pending[i].colour[1], 0.5f);
      EXPECT_TRUE(pending[i].sound && pending[i].vibrate && pending[i].light);
      EXPECT_GE(pending[i].identifier, 0);
    }
  }
  platform::DeviceClock::TimePoint now;
};

TEST_F(NotificationHandlerTest, EachStartReplacesTheSeriesFromThatMoment) {
  const std::vector<std::string> texts{"one", "two", "three"};
  StartWith(texts);
  ExpectSeries(texts);
  now += 1h;
  StartWith(texts);
  // The count is still three and the due times run from the later clock, so the old series was
  // replaced and not added to.
  ExpectSeries(texts);
}

TEST_F(NotificationHandlerTest, OnlyTextsWithADelayAreScheduledAndNoTextsCancelTheOldSeries) {
  // Texts and delays pair up by position, so "c" has no delay and is left out.
  StartWith({"a", "b", "c"}, {72, 144});
  EXPECT_EQ(LocalNotifications::Pending().size(), 2u);
  StartWith({});
  EXPECT_TRUE(LocalNotifications::Pending().empty());
}

TEST_F(NotificationHandlerTest, TheShippedSettingsHoldFourteenRemindersSeventyTwoHoursApart) {
  const EngagementData& data = ShippedEngagementData();
  EXPECT_EQ(data.Allnotificaiontexts.size(), 14u);
  EXPECT_EQ(data.AllTimervalueinhrs, NotificationHandler::DefaultDelays());
  // The last of fourteen steps of 72 hours: 14 * 72 = 1008.
  EXPECT_EQ(NotificationHandler::DefaultDelays().back(), 1008);
}

TEST(EngagementData, AFaultySettingsFileNamesTheField) {
  std::string error;
  EXPECT_FALSE(ParseEngagementData(R"({"WelcomeGiftReward": -5})", "e.json", &error));
  EXPECT_EQ(error, "e.json: field 'WelcomeGiftReward' must be a whole number of coins from 0 to "
                   "1000000000");
  // 44 is one past the highest index accepted. The message gives the entry's position counted from
  // 0, not its value.
  EXPECT_FALSE(ParseEngagementData(
      R"({"WelcomeGiftReward": 1, "RewardToWatchAnotherVideo": 0, "UnlockUpgradeIndexs": [44],
          "AllTimervalueinhrs": [], "Allnotificaiontexts": []})",
      "e.json", &error));
  EXPECT_EQ(error, "e.json: entry 0 of 'UnlockUpgradeIndexs' must be a whole number from 0 to 43");
}

}  // namespace
}  // namespace engagement
