/*
 * Runs an interstitial load through real engine frames with the time scale at zero, and checks
 * that it still ends after about one unscaled second and is announced on the main thread in that
 * same frame.
 */
#include "platform/services/ad_network_system.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/core/time.h"

namespace platform {
namespace {

TEST(AdNetworkSystem, ALoadIsHeardOnTheMainThreadInTheFrameItEndsAlsoWhileTheGameIsPaused) {
  Engine engine;
  AdNetworkSystem& networks = AdNetworkSystem::Of(engine);
  EXPECT_EQ(&AdNetworkSystem::Of(engine), &networks) << "one set of networks per engine";
  Time::SetTimeScale(0.0f);  // an ad page holds the game still; the networks' clocks run on
  uint64_t heardIn = 0;
  const std::thread::id mainThread = std::this_thread::get_id();
  AdMobService::Handlers handlers;
  handlers.loaded = [&] {
    heardIn = Time::frameCount();
    EXPECT_EQ(std::this_thread::get_id(), mainThread);
  };
  auto ad = networks.admob().CreateAd(AdMobService::AdKind::kInterstitial, "unit", handlers);
  ad->Load();
  uint64_t loadedIn = 0;
  // The limit of 200 frames ends the loop if the load never does; the clock would then read about
  // 4 s and fail the check for 1 s.
  while (loadedIn == 0 && Time::frameCount() < 200) {
    engine.Frame(0.02f);
    if (ad->IsLoaded()) loadedIn = Time::frameCount();
  }
  EXPECT_NEAR(Time::unscaledTime(), 1.0f, 0.03f);
  EXPECT_EQ(Time::time(), 0.0f);
  EXPECT_EQ(heardIn, loadedIn) << "the notification waited for a later frame";
}

}  // namespace
}  // namespace platform
