/*
 * Runs the analytics facade against a temporary data folder and checks which thread the dependency
 * check answers on, what reaches the event file and how failures are reported. The application's
 * data path decides where the events go, so the fixture sets it before each test and resets both
 * global services afterwards. The helper for the dependency check plays the main thread: it waits
 * for the background work, then drains the queue itself.
 */
#include "platform/services/analytics.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/services/application.h"
#include "platform/services/temp_folder.h"

namespace platform {
namespace {

using testing_support::ReadFile;
using testing_support::TempFolder;
using testing_support::WriteFile;

class AnalyticsTest : public testing::Test {
 protected:
  void SetUp() override { Application::SetDataPath(folder_.path() / "data"); }
  void TearDown() override {
    Analytics::Reset();
    Application::Reset();
  }
  // The status the check answers with, after running the main-thread queue.
  std::optional<AnalyticsDependencyStatus> Check() {
    auto queue = std::make_shared<MainThreadQueue>();
    std::optional<AnalyticsDependencyStatus> answer;
    std::thread::id answeredOn;
    auto done = Analytics::CheckDependenciesAsync(queue, [&](AnalyticsDependencyStatus status) {
      answer = status;
      answeredOn = std::this_thread::get_id();
    });
    // Waiting ends the background part of the check, so the answer is already queued when Drain
    // runs. Without the wait, Drain could find an empty queue and the answer would be missing.
    done.wait();
    EXPECT_FALSE(answer) << "the answer ran before the main thread drained its queue";
    queue->Drain();
    EXPECT_EQ(answeredOn, std::this_thread::get_id());
    return answer;
  }
  TempFolder folder_;
};

TEST_F(AnalyticsTest, TheDependencyCheckAnswersOnTheMainThreadWithAvailableForAWritableFolder) {
  EXPECT_EQ(Check(), AnalyticsDependencyStatus::kAvailable);
  EXPECT_STREQ(DependencyStatusName(AnalyticsDependencyStatus::kAvailable), "Available");
}

TEST_F(AnalyticsTest, TheDependencyCheckAnswersUnavailableWhenTheEventFileCannotBeCreated) {
  // The data folder's place is taken by a plain file, so nothing can be created inside it.
  WriteFile(folder_.path() / "data", "not a folder");
  EXPECT_EQ(Check(), AnalyticsDependencyStatus::kUnavailable);
  EXPECT_STREQ(DependencyStatusName(AnalyticsDependencyStatus::kUnavailable), "Unavailable");
}

TEST_F(AnalyticsTest, EventsAreAppendedAsJsonLinesOnlyWhileCollectionIsOn) {
  std::string error;
  // Nothing may be written for this event either: the count of two lines further down would be
  // three if it were.
  EXPECT_FALSE(Analytics::LogEvent("dropped", "p", "v", &error));
  EXPECT_EQ(error, "analytics collection is off");

  Analytics::SetAnalyticsCollectionEnabled(true);
  ASSERT_TRUE(Analytics::LogEvent("level_start", "level", "3"));
  // The newline in the name has to be escaped, or getline would cut this event in two. The byte
  // 0xff is not valid UTF-8, yet the event must still be logged as a line that parses.
  ASSERT_TRUE(Analytics::LogEvent("quote\"and\nnewline", "p", "\xff"));

  std::istringstream lines(ReadFile(Analytics::EventsFile()));
  std::vector<nlohmann::json> events;
  for (std::string line; std::getline(lines, line);) events.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]["name"], "level_start");
  EXPECT_EQ(events[0]["parameter"], "level");
  EXPECT_EQ(events[0]["value"], "3");
  // The time is the real one, so only its length of 20 characters can be compared.
  EXPECT_EQ(events[0]["time"].get<std::string>().size(),
            std::string("2026-01-01T00:00:00Z").size());
  EXPECT_EQ(events[1]["name"], "quote\"and\nnewline");
}

TEST_F(AnalyticsTest, AnUnwritableEventFileIsReportedWithItsPath) {
  WriteFile(folder_.path() / "data", "not a folder");
  Analytics::SetAnalyticsCollectionEnabled(true);
  std::string error;
  EXPECT_FALSE(Analytics::LogEvent("e", "p", "v", &error));
  EXPECT_NE(error.find("analytics.jsonl"), std::string::npos) << error;
}

}  // namespace
}  // namespace platform
