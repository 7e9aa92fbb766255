/*
 * Drives the AdMob, Lumen and ironSource services through one AdNetworkHub on simulated time and
 * checks which callbacks arrive, in what order and on which thread. Handlers write text into
 * seen_; Run advances the hub, settles it, drains the main-thread queue and hands back the text,
 * so each expectation covers what came since the previous Run. Use replaces the hub, so tests call
 * it before building a service on *hub_.
 */
#include "platform/services/ad_sdks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace platform {
namespace {

// A hub whose notifications are written down as text, with the thread each ran on.
class AdSdksTest : public testing::Test {
 protected:
  // The new hub gets the same queue_, so Run goes on draining the queue that its notifications are
  // posted to.
  void Use(AdProfiles profiles) { hub_ = std::make_unique<AdNetworkHub>(queue_, profiles, 1); }
  // The callback holds a copy of the text but a bare pointer to the fixture, so it must not run
  // after the test has ended.
  std::function<void()> Note(std::string what) {
    return [this, what] { Seen(what); };
  }
  void Seen(const std::string& what) {
    seen_.push_back(what);
    EXPECT_EQ(std::this_thread::get_id(), mainThread_) << what << " ran off the main thread";
  }
  // Runs `seconds` of unscaled time in steps, delivering after each, and returns what arrived.
  std::vector<std::string> Run(double seconds) {
    // The first pass advances by 0, so Run(0) delivers what is already due without moving time,
    // and Run(1) makes three passes that add up to one second. Halves are exact in binary, so t
    // gathers no rounding error.
    for (double t = 0; t <= seconds; t += 0.5) {
      hub_->Advance(t == 0 ? 0 : 0.5);
      // The order matters: time moves, the hub settles, and then this thread drains the queue,
      // which is what makes the callbacks run on the main thread.
      hub_->Settle();
      queue_->Drain();
    }
    auto out = seen_;
    seen_.clear();
    return out;
  }
  using Strings = std::vector<std::string>;

  std::thread::id mainThread_ = std::this_thread::get_id();
  // Declared before hub_, whose initializer uses it: members are initialized in the order of
  // declaration.
  std::shared_ptr<MainThreadQueue> queue_ = std::make_shared<MainThreadQueue>();
  std::unique_ptr<AdNetworkHub> hub_ = std::make_unique<AdNetworkHub>(queue_, AdProfiles{}, 1);
  std::vector<std::string> seen_;
};

TEST_F(AdSdksTest, AnAdMobRewardedAdLoadsAfterASecondShowsAsAPageAndEarnsOnTheMainThread) {
  AdMobService admob(*hub_);
  admob.Initialize(Note("init"));
  AdMobService::Handlers h;
  h.loaded = Note("loaded");
  h.opening = Note("opening");
  h.closed = Note("closed");
  h.userEarnedReward = Note("earned");
  auto ad = admob.CreateAd(AdMobService::AdKind::kRewarded, "unit", h);
  ad->Load();
  EXPECT_EQ(Run(0.5), (Strings{"init"}));
  // The second half second completes the one-second load; the run before it saw only the
  // initialization.
  EXPECT_EQ(Run(0.5), (Strings{"loaded"}));
  ad->Show();
  EXPECT_EQ(Run(0), (Strings{"opening"}));
  auto page = hub_->Showing().lock();
  ASSERT_TRUE(page) << "a shown ad is the page being shown";
  page->Close();
  EXPECT_EQ(Run(0), (Strings{"earned", "closed"}));
  // The local page still owns the object, so an expired pointer here means that the hub has let go
  // of the page, not just that the page was destroyed.
  EXPECT_TRUE(hub_->Showing().expired());
  EXPECT_FALSE(ad->IsLoaded());
}

TEST_F(AdSdksTest, LumenReportsSkippedForAVideoClosedEarlyAndFailsLoadsBeforeItStarts) {
  AdProfiles profiles;
  // Makes the show end as closed early, which Lumen reports as skipped instead of completed.
  profiles.lumen.outcome = AdShowOutcome::kClosed;
  Use(profiles);
  LumenService lumen(*hub_);
  LumenService::LoadHandlers load{[this](const std::string& p) { Seen("loaded " + p); },
                                  [this](const std::string& p, const std::string& e,
                                         const std::string&) { Seen("failed " + p + " " + e); }};
  // Loaded before Initialize on purpose. The failure needs no time to pass, and the load is not
  // taken up again later: the next run hears one "loaded", from the second Load.
  lumen.Load("Rewarded_Android", load);
  EXPECT_EQ(Run(0), (Strings{"failed Rewarded_Android NOT_INITIALIZED"}));
  lumen.Initialize("1234567a", false, true, {Note("started"), {}});
  lumen.Load("Rewarded_Android", load);
  EXPECT_EQ(Run(1), (Strings{"started", "loaded Rewarded_Android"}));
  LumenService::ShowHandlers show;
  show.completed = [this](const std::string& p, LumenService::ShowCompletionState state) {
    Seen(p + (state == LumenService::ShowCompletionState::kCompleted ? " completed" : " skipped"));
  };
  lumen.Show("Rewarded_Android", show);
  EXPECT_EQ(Run(LocalAdNetwork::kAdLengthSeconds), (Strings{"Rewarded_Android skipped"}));
}

TEST_F(AdSdksTest, IronSourceLoadsItsOwnRewardedVideosAgainAfterEachShow) {
  AdProfiles profiles;
  // Turns the end of a show round: "closed" comes before "rewarded", the reverse of the AdMob test
  // above.
  profiles.ironsource.reward_before_close = false;
  Use(profiles);
  IronSourceService iron(*hub_);
  IronSourceService::Handlers h;
  h.rewardedVideoAvailabilityChanged = [this](bool a) { Seen(a ? "available" : "unavailable"); };
  h.rewardedVideoRewarded = Note("rewarded");
  h.rewardedVideoClosed = Note("closed");
  iron.SetHandlers(h);
  EXPECT_FALSE(iron.IsRewardedVideoAvailable());
  iron.Init("key", IronSourceService::AdUnit::kRewardedVideo);
  EXPECT_EQ(Run(1), (Strings{"available"}));
  ASSERT_TRUE(iron.IsRewardedVideoAvailable());
  iron.ShowRewardedVideo();
  EXPECT_EQ(Run(LocalAdNetwork::kAdLengthSeconds), (Strings{"unavailable", "closed", "rewarded"}));
  EXPECT_EQ(Run(1), (Strings{"available"})) << "a new video loads by itself after the show";
}

TEST_F(AdSdksTest,
       AnEarlierShowsLateNotificationsReachOnlyThatShowsLumenReceiverOrNoIronSourceHandler) {
  AdProfiles profiles;
  // Each show's end notifications come again 2 seconds later. Loading for show two takes 1 second
  // of that, so show one's repeats land 1 second into show two.
  profiles.lumen.repeat_seconds = profiles.ironsource.repeat_seconds = 2;
  Use(profiles);
  LumenService lumen(*hub_);
  lumen.Initialize("1234567a", false, true, {});
  IronSourceService iron(*hub_);
  IronSourceService::Handlers h;
  h.rewardedVideoRewarded = Note("iron rewarded");
  h.rewardedVideoClosed = Note("iron closed");
  iron.SetHandlers(h);
  iron.Init("key", IronSourceService::AdUnit::kRewardedVideo);
  // The show's name is captured by value, so a late notification still tells which show's receiver
  // heard it.
  auto receiver = [this](std::string show) {
    LumenService::ShowHandlers handlers;
    handlers.completed = [this, show](const std::string&, LumenService::ShowCompletionState) {
      Seen("lumen " + show);
    };
    return handlers;
  };
  // Two networks' workers race, so what a run hears is compared in sorted order.
  auto heard = [this](double seconds) {
    Strings out = Run(seconds);
    std::sort(out.begin(), out.end());
    return out;
  };
  const std::vector<std::pair<const char*, Strings>> shows = {
      {"one", {"iron closed", "iron rewarded", "lumen one"}},
      // Show one's ends come again during show two: its own Lumen receiver hears them, the
      // ironSource handlers do not.
      {"two", {"iron closed", "iron rewarded", "lumen one", "lumen two"}},
  };
  for (const auto& [show, expected] : shows) {
    SCOPED_TRACE(show);
    lumen.Load("Rewarded_Android", {});
    Run(1);
    lumen.Show("Rewarded_Android", receiver(show));
    iron.ShowRewardedVideo();
    EXPECT_TRUE(hub_->ShowInProgress());
    EXPECT_EQ(heard(LocalAdNetwork::kAdLengthSeconds), expected);
    EXPECT_FALSE(hub_->ShowInProgress());
  }
  // Show two's ends come again with no later show: they reach both.
  EXPECT_EQ(heard(2), (Strings{"iron closed", "iron rewarded", "lumen two"}));
}

TEST_F(AdSdksTest, AnIronSourceInterstitialUnitNotStartedFailsItsLoad) {
  IronSourceService iron(*hub_);
  IronSourceService::Handlers h;
  h.interstitialLoadFailed = [this](const std::string&) { Seen("load failed"); };
  h.interstitialReady = Note("ready");
  iron.SetHandlers(h);
  // Init has not been called for interstitials yet, so this load fails; the same call after Init
  // succeeds.
  iron.LoadInterstitial();
  EXPECT_EQ(Run(1), (Strings{"load failed"}));
  iron.Init("key", IronSourceService::AdUnit::kInterstitial);
  iron.LoadInterstitial();
  EXPECT_EQ(Run(1), (Strings{"ready"}));
  EXPECT_TRUE(iron.IsInterstitialReady());
}

}  // namespace
}  // namespace platform
