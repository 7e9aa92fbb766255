/*
 * Runs the start-up components against simulated game time: the switch out of and back to full
 * screen, the analytics dependency check, and the start-up scene up to the menu. Two tests
 * register the game's real scenes instead of using bare objects, so they also cover what has to
 * survive the change of scene. Preferences and files live in a store and a folder made for each
 * test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ads/ad_manager.h"
#include "ads/startup_components.h"
#include "platform/core/core.h"
#include "platform/core/log.h"
#include "platform/services/analytics.h"
#include "platform/services/application.h"
#include "platform/services/kv_store.h"
#include "platform/services/screen.h"
#include "platform/services/temp_folder.h"
#include "platform/ui/ui.h"
#include "scenes/build_list.h"
#include "support/test_world.h"

namespace ads {
namespace {

namespace log = platform::log;

class StartupTest : public testing_support::TestWorld {
 protected:
  void SetUp() override {
    platform::PlayerPrefs::Use(std::make_shared<platform::MemoryStore>());
    platform::Application::SetDataPath(folder_.path() / "data");
    platform::Screen::Reset();
  }
  void TearDown() override {
    platform::Analytics::Reset();
    platform::Application::Reset();
    platform::Screen::Reset();
    platform::PlayerPrefs::Use(nullptr);
  }
  void RunUntil(float seconds) {
    while (platform::Time::time() < seconds) Step();
  }
  testing_support::TempFolder folder_;
};

// EnableFullScreen in the store marks the switch as done. The first component leaves full screen
// as soon as it is added and schedules ShowFullScreen for one second later; the second finds the 1
// already stored, schedules nothing and leaves fullScreen as the test set it.
TEST_F(StartupTest, TheFirstLaunchLeavesFullScreenAndComesBackASecondLater) {
  platform::Screen::fullScreen = true;
  auto* first = Make("FullScreen")->AddComponent<FullScreenController>();
  EXPECT_FALSE(platform::Screen::fullScreen);
  RunUntil(0.9f);
  EXPECT_FALSE(platform::Screen::fullScreen);
  EXPECT_TRUE(first->IsInvoking(&FullScreenController::ShowFullScreen));
  RunUntil(1.1f);
  EXPECT_TRUE(platform::Screen::fullScreen);
  EXPECT_EQ(platform::PlayerPrefs::GetInt("EnableFullScreen"), 1);
  // A later launch leaves the display alone.
  platform::Screen::fullScreen = false;
  auto* later = Make("FullScreen2")->AddComponent<FullScreenController>();
  EXPECT_FALSE(later->IsInvoking(&FullScreenController::ShowFullScreen));
  RunUntil(2.5f);
  EXPECT_FALSE(platform::Screen::fullScreen);
}

// A configuration that arrives at once opens the menu well within the first second; the switch
// back to full screen must still come and be remembered.
TEST_F(StartupTest, TheFirstLaunchReturnsToFullScreenWhenTheMenuOpensWithinTheSecond) {
  scenes::RegisterScenes();
  platform::Screen::fullScreen = true;
  platform::SceneManager::LoadScene(0);
  Step(2);
  EXPECT_FALSE(platform::Screen::fullScreen);
  // Opening the menu after two frames replaces the start-up scene while the return to full screen
  // is still pending, so the pending call has to outlive that scene.
  platform::SceneManager::LoadScene("Menu");
  Step();
  ASSERT_EQ(platform::SceneManager::GetActiveScene().name, "Menu");
  RunUntil(1.2f);
  EXPECT_TRUE(platform::Screen::fullScreen);
  EXPECT_EQ(platform::PlayerPrefs::GetInt("EnableFullScreen"), 1);
}

TEST_F(StartupTest, AnalyticsStartsOnTheMainThreadAnswerAndThenWritesEvents) {
  auto* analytics = Make("Firebase")->AddComponent<FirebaseController>();
  log::Capture capture;
  // An event logged before initialisation is dropped, not queued: the file check at the end finds
  // no trace of it.
  analytics->LogFirebaseEvent("early", "p", "v");
  EXPECT_TRUE(capture.Contains("------ LogFirebaseEvent IsFirebaseInitialized=False"));
  Step();  // start: the check runs on its worker
  // Waiting for the worker makes the order certain: the check has finished, yet its answer sits in
  // the main-thread queue until the next Step, which is what sets IsFirebaseInitialized.
  analytics->WaitForDependencyCheck();
  EXPECT_FALSE(analytics->IsFirebaseInitialized) << "the answer ran off the main thread";
  Step();  // the answer runs from the main-thread queue
  ASSERT_TRUE(analytics->IsFirebaseInitialized);
  EXPECT_TRUE(capture.Contains("Firebase dependency status=Available"));
  EXPECT_TRUE(capture.Contains("------ InitializeFirebase"));
  analytics->LogFirebaseEvent("level_start", "level", "2");
  const std::string events = testing_support::ReadFile(platform::Analytics::EventsFile());
  EXPECT_NE(events.find("\"name\":\"level_start\""), std::string::npos) << events;
  EXPECT_EQ(events.find("early"), std::string::npos) << events;
}

TEST_F(StartupTest, AnUnwritableDataFolderLeavesAnalyticsOff) {
  // A plain file at the data path makes it impossible to create a folder there, which brings about
  // the Unavailable answer without touching permissions.
  testing_support::WriteFile(folder_.path() / "data", "not a folder");
  auto* analytics = Make("Firebase")->AddComponent<FirebaseController>();
  log::Capture capture;
  Step();
  analytics->WaitForDependencyCheck();
  Step();
  EXPECT_TRUE(capture.Contains(log::Level::kError,
                               "Could not resolve all Firebase dependencies: Unavailable"));
  EXPECT_FALSE(analytics->IsFirebaseInitialized);
}

TEST_F(StartupTest, TheStartUpSceneShowsTheLoadingPanelAndOpensTheMenuAfterThreeSeconds) {
  scenes::RegisterScenes();
  platform::SceneManager::LoadScene(0);
  Step(2);
  platform::GameObject* loading = platform::GameObject::Find("Loading");
  ASSERT_NE(loading, nullptr);
  EXPECT_TRUE(loading->activeInHierarchy());
  ASSERT_TRUE(AdManager::instance);
  EXPECT_EQ(AdManager::instance->gameObject()->name(), "AdManager");
  EXPECT_EQ(platform::PlayerPrefs::GetInt("SessionCount"), 1);
  auto* text = platform::GameObject::Find("LoadingTxt")->GetComponent<platform::Text>();
  RunUntil(2.9f);
  EXPECT_EQ(platform::SceneManager::GetActiveScene().buildIndex, 0);
  // rfind with position 0 can match at the very start only, so this is a starts-with test.
  EXPECT_EQ(text->text().rfind("Loading ", 0), 0u) << text->text();
  RunUntil(3.3f);
  EXPECT_EQ(platform::SceneManager::GetActiveScene().name, "Menu");
  EXPECT_FALSE(loading->activeInHierarchy());
  ASSERT_TRUE(AdManager::instance);
  EXPECT_TRUE(AdManager::instance->ActionsSeen().empty());
  // The menu opens at about 3 s and the launch action follows 3 s later, so it is absent at 3.3 s
  // and present once at 6.5 s.
  RunUntil(6.5f);
  EXPECT_EQ(AdManager::instance->ActionsSeen().at("Launch_Ad"), 1);
}

}  // namespace
}  // namespace ads
