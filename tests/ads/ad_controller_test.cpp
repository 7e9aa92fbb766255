#include "ads/ad_controller.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ads/ad_manager.h"
#include "ads/ad_page.h"
#include "ads/toast_handler.h"
#include "battle/saved_progress.h"
#include "platform/core/core.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/services/ad_network_system.h"
#include "platform/services/kv_store.h"
#include "platform/ui/ui.h"
#include "support/test_world.h"

namespace ads {
namespace {

using AdType = AdController::AdType;
using platform::AdProfiles;
using platform::AdShowOutcome;
namespace log = platform::log;

// A fill rate of 0 makes a network fail its requests and 1 makes it answer them; the other profile
// fields keep their defaults.
AdProfiles Profiles(double admobFill, double lumenFill, double ironsourceFill) {
  AdProfiles p;
  p.admob.fill_rate = admobFill;
  p.lumen.fill_rate = lumenFill;
  p.ironsource.fill_rate = ironsourceFill;
  return p;
}

// The controller and the manager on the local networks, with a toast panel, in a fresh engine
// per Make (the networks take the profiles of the engine's first controller). The manager
// never opens a menu here, so the rotation lists stay as a test sets them.
class AdControllerTest : public testing::Test {
 protected:
  void TearDown() override {
    engine.reset();
    platform::SetActiveAdProfiles({});
    platform::PlayerPrefs::Use(nullptr);
  }
  void NewEngine(const AdProfiles& profiles) {
    // Destroyed before the next one is built; assigning directly would construct the new engine
    // while the old one still lives.
    engine.reset();
    engine = std::make_unique<platform::Engine>();
    platform::PlayerPrefs::Use(std::make_shared<platform::MemoryStore>());
    platform::SetActiveAdProfiles(profiles);
  }
  void Step(int frames = 1) { engine->RunFrames(frames, testing_support::kFrame); }
  void RunFor(float seconds) { engine->RunFor(seconds, testing_support::kFrame); }
  // Creates everything on `profiles` with the rotation lists `interstitials` and `videos`,
  // starts Lumen and ironSource, and runs the first frame.
  void Make(const AdProfiles& profiles, std::vector<int> interstitials, std::vector<int> videos) {
    NewEngine(profiles);
    toast = BuildToastPanel();
    controller = platform::CreateGameObject("AdController")->AddComponent<AdController>();
    manager = platform::CreateGameObject("Ads")->AddComponent<AdManager>();
    // Marks the menu as loaded, so start-up does not go on to load a menu scene in these tests.
    manager->IsMenuLoaded = true;
    manager->M_Ad_Configs.RotationAdsList = std::move(interstitials);
    manager->M_Ad_Configs.RotationVideoAdsList = std::move(videos);
    controller->InitLumenAds();
    controller->InitIronsource();
    Step();
  }
  // A callback that writes down each outcome and checks it arrives on the test's thread.
  battle::RewardVideoCallback Recorder(std::vector<bool>& outcomes) {
    // The vector is held by reference, so it has to outlive the last frame in which the callback
    // can run.
    return [this, &outcomes](bool isRewarded) {
      outcomes.push_back(isRewarded);
      EXPECT_EQ(std::this_thread::get_id(), testThread) << "an outcome ran off the main thread";
    };
  }
  // Which request operations ran, in order, from their first log lines.
  static std::vector<std::string> Requests(const log::Capture& capture) {
    // Matches the log text exactly, double spaces included. A rewarded turn of ironSource has no
    // text here, so it leaves no entry in the result.
    std::vector<std::string> out;
    for (const log::Line& line : capture.lines()) {
      if (line.text.find("Request Admob Interstitial 1111111") != std::string::npos ||
          line.text.find("RequestAdmobRewardedAd 111111111") != std::string::npos)
        out.push_back("Admob");
      if (line.text.find("Loading Lumen  1111111") != std::string::npos ||
          line.text.find("LoadLumen_RewardedAd 111111111") != std::string::npos)
        out.push_back("Lumen");
      if (line.text.find("Request IS Interstitial 111111") != std::string::npos)
        out.push_back("IronSource");
    }
    return out;
  }
  bool PageShown() const { return static_cast<bool>(AdPage::Current); }

  std::unique_ptr<platform::Engine> engine;
  std::thread::id testThread = std::this_thread::get_id();
  ToastHandler* toast = nullptr;
  AdController* controller = nullptr;
  AdManager* manager = nullptr;
};

// A failed request moves on to the next network in the order until the count of possible requests
// is used up. With {2, 1} both Lumen and AdMob fail, the count of 2 is reached and the loop
// reports its end. An ironSource failure stops the chain at once: with {3, 1} AdMob is not asked
// although it would fill.
TEST_F(AdControllerTest, TheRequestWaterfallMovesAlongTheOrderUntilItsCountOrAnIronSourceFailure) {
  struct Case {
    const char* name;
    AdProfiles profiles;
    std::vector<int> rotation;
    bool rewarded;
    std::vector<std::string> requests;
    bool loopFinished;
  };
  // In the rewarded case {1, 3, 2} AdMob fails and ironSource comes next; it loads its own videos,
  // so the chain rests there and Lumen is not asked although it would fill.
  const std::vector<Case> cases = {
      {"AdMob fails, ironSource fills",
       Profiles(0, 1, 1),
       {1, 3},
       false,
       {"Admob", "IronSource"},
       false},
      {"AdMob fails, ironSource fails too",
       Profiles(0, 1, 0),
       {1, 3},
       false,
       {"Admob", "IronSource"},
       false},
      {"ironSource fails first", Profiles(1, 1, 0), {3, 1}, false, {"IronSource"}, false},
      {"Lumen fails, AdMob fails", Profiles(0, 0, 1), {2, 1}, false, {"Lumen", "Admob"}, true},
      {"rewarded: AdMob fails, ironSource is next",
       Profiles(0, 1, 1),
       {1, 3, 2},
       true,
       {"Admob"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Make(c.profiles, c.rotation, c.rotation);
    manager->SetInitialAdIndex();
    log::Capture capture;
    if (c.rewarded) {
      manager->RequestRewardVideo();
    } else {
      manager->RequestAd();
    }
    RunFor(3);
    EXPECT_EQ(Requests(capture), c.requests);
    EXPECT_EQ(capture.Contains("Loop Check Finished"), c.loopFinished);
  }
}

// AdMob sends the reward and the closing as two separate events, and the callback runs on the
// second one, in either order. A video closed without a reward sends one event, so nothing is
// reported at all.
TEST_F(AdControllerTest, AnAdMobVideoReportsOnceWhicheverOfEarnedAndClosedComesSecond) {
  struct Case {
    const char* name;
    AdShowOutcome outcome;
    bool rewardFirst;
    std::vector<bool> outcomes;
  };
  for (const Case& c : {Case{"earned then closed", AdShowOutcome::kCompleted, true, {true}},
                        Case{"closed then earned", AdShowOutcome::kCompleted, false, {true}},
                        Case{"closed alone", AdShowOutcome::kClosed, true, {}}}) {
    SCOPED_TRACE(c.name);
    AdProfiles profiles;
    profiles.admob.outcome = c.outcome;
    profiles.admob.reward_before_close = c.rewardFirst;
    Make(profiles, {1}, {1});
    manager->SetInitialAdIndex();
    manager->RequestRewardVideo();
    RunFor(1.1f);
    std::vector<bool> outcomes;
    manager->ShowRewardVideoWithCallback(Recorder(outcomes));
    ASSERT_TRUE(PageShown());
    RunFor(5.1f);  // the video runs its length and closes
    EXPECT_FALSE(PageShown());
    EXPECT_EQ(outcomes, c.outcomes);
    EXPECT_EQ(controller->RewardedVideosCompleted(), static_cast<int>(c.outcomes.size()));
  }
}

TEST_F(AdControllerTest, WithLumenEmptyTheLoadedAdMobVideoShowsAndReportsAgainAfterAnEarlierOne) {
  // Lumen never fills, so every request moves on to AdMob and every show falls back to it.
  Make(Profiles(1, 0, 0), {1}, {2, 1});
  manager->SetInitialAdIndex();
  manager->RequestRewardVideo();
  // Nothing is requested by hand for the second round: the end of the first video asks for the
  // next one.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    RunFor(1.5f);  // Lumen fails after 1 s, AdMob answers 1 s after it is asked
    RunFor(1.5f);
    std::vector<bool> outcomes;
    log::Capture capture;
    // Lumen heads the list {2, 1}, so the show tries it first, finds it empty and passes on to the
    // loaded AdMob video.
    manager->ShowRewardVideoWithCallback(Recorder(outcomes));
    EXPECT_TRUE(capture.Contains(
        "RRRRRRR Show_LumenRewardedAd not ready Call  Show_NextPossible_RewardAd"));
    EXPECT_TRUE(capture.Contains("RRRR Show_NextPossible_RewardAd current type=Admob"));
    RunFor(5.1f);
    EXPECT_EQ(outcomes, std::vector<bool>{true});
  }
}

// Unlike AdMob, these two networks report once at closing, with whatever is known then. A reward
// that ironSource sends after the closing comes too late: the outcome stays false and no second
// one follows.
TEST_F(AdControllerTest, IronSourceAndLumenReportTheirOutcomeWhenTheVideoCloses) {
  struct Case {
    const char* name;
    AdProfiles profiles;
    std::vector<int> videos;
    bool outcome;
  };
  AdProfiles ironLate, ironFirst, lumenSkipped, lumenDone;
  ironLate.ironsource.reward_before_close = false;
  lumenSkipped.lumen.outcome = AdShowOutcome::kClosed;
  for (const Case& c : {Case{"ironSource closed before rewarded", ironLate, {3}, false},
                        Case{"ironSource rewarded before closed", ironFirst, {3}, true},
                        Case{"Lumen skipped", lumenSkipped, {2}, false},
                        Case{"Lumen completed", lumenDone, {2}, true}}) {
    SCOPED_TRACE(c.name);
    Make(c.profiles, {1}, c.videos);
    manager->SetInitialAdIndex();
    manager->RequestRewardVideo();  // Lumen is asked; ironSource loads its own
    RunFor(1.1f);
    std::vector<bool> outcomes;
    manager->ShowRewardVideoWithCallback(Recorder(outcomes));
    ASSERT_TRUE(PageShown());
    RunFor(5.1f);
    EXPECT_EQ(outcomes, std::vector<bool>{c.outcome});
  }
}

// The manager keeps one callback, RewardSuccessEvent, and the second show replaces it while the
// same video plays. The first caller hears nothing, not even false.
TEST_F(AdControllerTest, OfTwoShowRequestsBeforeTheVideoEndsOnlyTheSecondCallbackHearsIt) {
  Make({}, {1}, {1});
  manager->SetInitialAdIndex();
  manager->RequestRewardVideo();
  RunFor(1.1f);
  std::vector<bool> first, second;
  manager->ShowRewardVideoWithCallback(Recorder(first));
  manager->ShowRewardVideoWithCallback(Recorder(second));
  RunFor(5.1f);
  EXPECT_TRUE(first.empty());
  EXPECT_EQ(second, std::vector<bool>{true});
}

TEST_F(AdControllerTest, WithNothingLoadedTheToastShowsAndALaterVideoPaysThatSameCallback) {
  AdProfiles slow;
  slow.admob.load_seconds = 3;
  Make(slow, {1}, {1});
  manager->SetInitialAdIndex();
  manager->RequestRewardVideo();
  RunFor(0.5f);
  std::vector<bool> outcomes;
  manager->ShowRewardVideoWithCallback(Recorder(outcomes));
  EXPECT_FALSE(PageShown());
  ASSERT_TRUE(toast->Panel->activeSelf());
  EXPECT_EQ(toast->ToastTxt->text(), "Reward Ad not available at this time");
  // Takes the clock to 3.5 s, past both the load and the time the message stays up.
  RunFor(3);
  EXPECT_FALSE(toast->Panel->activeSelf()) << "the message hides by itself";
  controller->ShowAdmobRewardedAd();  // the video loaded meanwhile is shown
  RunFor(5.1f);
  // No callback was passed to this last show; the one stored by the failed attempt is still
  // waiting and gets the outcome.
  EXPECT_EQ(outcomes, std::vector<bool>{true});
}

TEST_F(AdControllerTest, AShowBeforeTheFirstRewardedRequestRequestsAndShowsFromTheFirstNetwork) {
  Make({}, {1}, {1});
  manager->SetInitialAdIndex();
  // -1 means that no rewarded request has picked a network yet; the show has to make that first
  // request itself, which moves the index to 0.
  ASSERT_EQ(manager->AdIndexAtVideoRAdsList, -1);
  log::Capture capture;
  std::vector<bool> outcomes;
  // The request is started and the show tried in the same call, before an answer can arrive, so
  // the toast appears as well.
  manager->ShowRewardVideoWithCallback(Recorder(outcomes));
  EXPECT_EQ(manager->AdIndexAtVideoRAdsList, 0);
  EXPECT_TRUE(controller->IsRewardAdRequested);
  EXPECT_TRUE(capture.Contains("RRRRR Show Admob reward ad 11111"));
  EXPECT_EQ(toast->ToastTxt->text(), "Reward Ad not available at this time");
  // Nothing reaches the callback until a video completes.
  RunFor(1.1f);
  EXPECT_TRUE(outcomes.empty());
}

// Each network first plays a video that pays once, then its end is raised again through the
// controller's handlers. The repeat must not reach a callback that was stored in the meantime.
TEST_F(AdControllerTest, AnOutcomeRaisedTwiceOrLateIsDroppedAndNeverPaysTwice) {
  struct Case {
    const char* name;
    std::vector<int> videos;
    std::function<void(AdController&)> repeat;  // the network raises its end once more
    bool dropLine;  // the outcome itself comes twice (AdMob's counter already stops it)
  };
  const std::vector<Case> cases = {
      {"AdMob",
       {1},
       [](AdController& c) {
         c.HandleUserEarnedReward();
         c.HandleRewardedAdClosed();
       },
       false},
      {"ironSource",
       {3},
       [](AdController& c) {
         c.RewardedVideoAdRewardedEvent();
         c.RewardedVideoAdClosedEvent();
       },
       true},
      {"Lumen",
       {2},
       [](AdController& c) {
         c.OnLumenAdsShowComplete(c.Lumen_Rewarded_PlacementID,
                                  platform::LumenService::ShowCompletionState::kCompleted);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AdProfiles profiles;
    profiles.admob.load_seconds = profiles.lumen.load_seconds = profiles.ironsource.load_seconds =
        30;  // once the video has played, no other one is ready for a while
    // AdMob goes back to 1 s because its case waits just 1.1 s before the show; the other two wait
    // 31.1 s, past their load of 30 s.
    profiles.admob.load_seconds = 1;
    Make(profiles, {1}, c.videos);
    manager->SetInitialAdIndex();
    manager->RequestRewardVideo();
    RunFor(1.1f);
    if (c.videos[0] != 1) RunFor(30);
    std::vector<bool> paid;
    manager->ShowRewardVideoWithCallback(Recorder(paid));
    RunFor(5.1f);
    ASSERT_EQ(paid, std::vector<bool>{true});
    // A new offer waits with nothing to show; the repeated end of the old video must not pay it.
    std::vector<bool> next;
    // Stored directly, without a show, so a waiting offer exists and no video belongs to it.
    manager->RewardSuccessEvent = Recorder(next);
    log::Capture capture;
    c.repeat(*controller);
    EXPECT_TRUE(next.empty());
    EXPECT_EQ(controller->RewardedVideosCompleted(), 1);
    // With AdMob the repeat is stopped before an outcome is formed, so no such line appears; for
    // the other two the outcome is formed and then dropped with a warning.
    EXPECT_EQ(capture.Contains(log::Level::kWarning, "outcome (True) for rewarded video 1 dropped"),
              c.dropLine);
  }
}

TEST_F(AdControllerTest, AnAdMobVideoClosedEarlyNeverPaysWithTheRewardOfAnEarlierVideo) {
  AdProfiles closedEarly;
  closedEarly.admob.outcome = AdShowOutcome::kClosed;
  Make(closedEarly, {1}, {1});
  manager->SetInitialAdIndex();
  manager->RequestRewardVideo();
  RunFor(1.1f);
  controller->IsVideoRewarded = true;  // left by an ironSource video that earned its reward
  std::vector<bool> outcomes;
  manager->ShowRewardVideoWithCallback(Recorder(outcomes));
  RunFor(5.1f);
  // The early close was one event and reported nothing. This second one completes the pair, and
  // the outcome is false although IsVideoRewarded had been true before the show.
  controller->HandleRewardedAdClosed();  // the kit repeats its closed notification
  EXPECT_EQ(outcomes, std::vector<bool>{false});
}

TEST_F(AdControllerTest, ALateRepeatOfAnEndedVideosNotificationsIsIgnoredAndPaysNoLaterVideo) {
  using Show = std::function<void(AdController&, AdManager&, battle::RewardVideoCallback)>;
  const Show byManager = [](AdController&, AdManager& m, battle::RewardVideoCallback cb) {
    m.ShowRewardVideoWithCallback(std::move(cb));
  };
  struct Case {
    const char* name;
    AdProfiles profiles;
    std::vector<int> videos;
    Show second;                   // how the next video is shown, once the first has paid
    std::vector<bool> secondPays;  // what the next video's callback hears
  };
  // Each network repeats a video's end notifications 2 s after it ended: while the next plays.
  AdProfiles admobFirst, admobLate, lumen, iron, ironThenAdmobClosed;
  for (AdProfiles* p : {&admobFirst, &admobLate, &lumen, &iron, &ironThenAdmobClosed})
    p->admob.repeat_seconds = p->lumen.repeat_seconds = p->ironsource.repeat_seconds = 2;
  admobLate.admob.reward_before_close = false;
  ironThenAdmobClosed.admob.outcome = AdShowOutcome::kClosed;
  const std::vector<Case> cases = {
      {"AdMob, earned then closed", admobFirst, {1}, byManager, {true}},
      {"AdMob, closed then earned", admobLate, {1}, byManager, {true}},
      {"Lumen", lumen, {2}, byManager, {true}},
      {"ironSource", iron, {3}, byManager, {true}},
      {"ironSource, then AdMob closed early",
       ironThenAdmobClosed,
       {3},
       [](AdController& c, AdManager& m, battle::RewardVideoCallback cb) {
         m.RewardSuccessEvent = std::move(cb);
         c.ShowAdmobRewardedAd();
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Make(c.profiles, {1}, c.videos);
    manager->SetInitialAdIndex();
    manager->RequestRewardVideo();
    RunFor(1.1f);
    std::vector<bool> first, second, later;
    manager->ShowRewardVideoWithCallback(Recorder(first));
    RunFor(5.1f);
    ASSERT_EQ(first, std::vector<bool>{true});
    controller->RequestAdmobRewardedAd();  // for the last case; the others have it asked for
    RunFor(1.5f);                          // the next video loads
    log::Capture capture;
    c.second(*controller, *manager, Recorder(second));
    ASSERT_TRUE(PageShown());
    RunFor(1.5f);  // the first video's ends come again
    EXPECT_TRUE(capture.Contains(log::Level::kWarning, "came after that"));
    EXPECT_TRUE(second.empty()) << "paid while the next video still shows";
    RunFor(4);
    EXPECT_FALSE(PageShown());
    EXPECT_EQ(second, c.secondPays);
    EXPECT_EQ(controller->RewardedVideosCompleted(), 1 + static_cast<int>(c.secondPays.size()));
    // The next video's own ends, repeated, pay nobody either.
    manager->RewardSuccessEvent = Recorder(later);
    RunFor(2.5f);
    EXPECT_TRUE(later.empty());
    EXPECT_EQ(controller->RewardedVideosCompleted(), 1 + static_cast<int>(c.secondPays.size()));
  }
}

TEST_F(AdControllerTest, AShowRequestWhileAVideoShowsIsRefusedSoOneVideoPlaysAndPaysOnce) {
  Make({}, {1}, {1, 3});
  manager->SetInitialAdIndex();
  manager->RequestRewardVideo();
  RunFor(1.1f);
  ASSERT_TRUE(controller->IsIronSourceRewardedVideoAvailable());
  log::Capture capture;
  std::vector<bool> first, second, third, fourth;
  manager->ShowRewardVideoWithCallback(Recorder(first));
  manager->ShowRewardVideoWithCallback(Recorder(second));  // in the same frame
  EXPECT_TRUE(capture.Contains(log::Level::kWarning,
                               "ShowAdmobRewardedAd asked for while an ad is on screen; refused"));
  EXPECT_TRUE(controller->IsIronSourceRewardedVideoAvailable()) << "a second video started";
  RunFor(5.1f);
  EXPECT_TRUE(first.empty());
  EXPECT_EQ(second, std::vector<bool>{true});
  EXPECT_EQ(controller->RewardedVideosCompleted(), 1);
  // Once it has ended the next request shows, here the ironSource video by the fallback.
  manager->ShowRewardVideoWithCallback(Recorder(third));
  ASSERT_TRUE(PageShown());
  // Closed by its control, the video's ends are still on their way: a request now is refused
  // too, and the callback it left hears that video.
  platform::GameObject::Find("Adclosebutton")->GetComponent<platform::Button>()->onClick.Invoke();
  capture.Clear();
  manager->ShowRewardVideoWithCallback(Recorder(fourth));
  EXPECT_TRUE(capture.Contains(log::Level::kWarning, "asked for while an ad is on screen"));
  Step(2);
  EXPECT_TRUE(third.empty());
  EXPECT_EQ(fourth, std::vector<bool>{true});
  EXPECT_EQ(controller->RewardedVideosCompleted(), 2);
}

TEST_F(AdControllerTest, AnInterstitialThatFailsToShowOpensNoPageAndIsNotCounted) {
  struct Case {
    const char* network;
    int code;
    std::function<void(AdController&)> show;
  };
  AdProfiles failing;
  failing.admob.outcome = failing.lumen.outcome = failing.ironsource.outcome =
      AdShowOutcome::kFailed;
  const std::vector<Case> cases = {
      {"Admob", 1, [](AdController& c) { c.ShowAdmobInterstitial(); }},
      {"Lumen", 2, [](AdController& c) { c.Show_LumenInterstitialAd(); }},
      {"IronSource", 3, [](AdController& c) { c.ShowIronSourceInterstitialAd(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.network);
    Make(failing, {c.code}, {1});
    manager->SetInitialAdIndex();
    manager->RequestAd();
    RunFor(1.1f);
    c.show(*controller);
    Step();
    EXPECT_FALSE(PageShown());
    EXPECT_EQ(controller->InterstitialsShown().at(c.network), 0);
  }
}

TEST_F(AdControllerTest, ANotificationFromAnotherThreadIsHandedToTheMainThread) {
  Make({}, {1}, {3});
  manager->SetInitialAdIndex();
  manager->RequestRewardVideo();
  RunFor(1.1f);
  std::vector<bool> outcomes;
  manager->ShowRewardVideoWithCallback(Recorder(outcomes));
  ASSERT_TRUE(PageShown());
  // The kit reports the video closed on a thread of its own.
  auto fromKitThread = [this] {
    std::thread kit([this] { controller->RewardedVideoAdClosedEvent(); });
    kit.join();
  };
#ifndef NDEBUG
  // Debug builds stop at the assertion. The networks' workers may hold locks, so the dying
  // process starts afresh rather than as a fork of this one.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(fromKitThread(), "off the main thread");
#else
  log::Capture capture;
  fromKitThread();
  EXPECT_TRUE(outcomes.empty()) << "the game's callback ran on the kit's thread";
  EXPECT_TRUE(capture.Contains(
      log::Level::kError,
      "AdController: RewardedVideoAdClosedEvent arrived off the main thread; handed to the main "
      "thread"));
  Step();
  EXPECT_EQ(outcomes, std::vector<bool>{false});  // closed before its reward
#endif
}

TEST_F(AdControllerTest, AFailingCallbackIsLoggedWithTheNetworksLineAndTheGameGoesOn) {
  Make({}, {1}, {1});
  manager->SetInitialAdIndex();
  manager->RequestRewardVideo();
  RunFor(1.1f);
  // The exception is thrown while the video's end is handled; it has to be caught there, or it
  // would leave RunFor and end the test.
  manager->ShowRewardVideoWithCallback([](bool) { throw std::runtime_error("page gone"); });
  // Started after the show, so the RequestRewardVideo line found below is the one for the next
  // video, not the first.
  log::Capture capture;
  RunFor(5.1f);
  EXPECT_TRUE(capture.Contains(log::Level::kError, "RRRRRRRR Admob reward Exception e=page gone"));
  EXPECT_TRUE(capture.Contains("RRRRRRRRRRR  RequestRewardVideo")) << "the next video is asked for";
}

TEST_F(AdControllerTest,
       AnInterstitialFallsBackToALoadedNetworkAndItsPageFreezesTheGameUntilClosed) {
  Make(Profiles(0, 1, 1), {1, 2}, {1});
  manager->SetInitialAdIndex();
  manager->RequestAd();  // AdMob fails, Lumen fills
  RunFor(2.5f);
  ASSERT_TRUE(controller->IsInterstitialAdLoaded);
  log::Capture capture;
  controller->ShowAdmobInterstitial();
  EXPECT_TRUE(capture.Contains("IIIIIIIIIIIIII Call Show_NextPossible_InterstitialAd"));
  ASSERT_TRUE(PageShown());
  EXPECT_EQ(controller->InterstitialsShown().at("Lumen"), 1);
  // A time scale of 0 stops game time while the page is up; closing must set it back to 1 or the
  // game would stay frozen.
  EXPECT_EQ(platform::Time::timeScale(), 0.0f);
  // The page's close control ends the ad.
  platform::Button* close =
      platform::GameObject::Find("Adclosebutton")->GetComponent<platform::Button>();
  close->onClick.Invoke();
  Step(2);
  EXPECT_FALSE(PageShown());
  EXPECT_EQ(platform::Time::timeScale(), 1.0f);
  EXPECT_EQ(platform::GameObject::Find("AdPage"), nullptr);
  // Nothing loaded anywhere: nothing shows.
  capture.Clear();
  controller->Show_LumenInterstitialAd();
  EXPECT_EQ(capture.Count("----- IIIIIIIII Interstital ad not available"), 2u);
  EXPECT_FALSE(PageShown());
}

// An ad that ends by itself while the viewer reaches for its close control: the press lands
// where the control was, and must not press the game's button under it; a moment later the
// button takes presses again.
TEST_F(AdControllerTest, AClickAtTheCloseControlAsTheAdEndsByItselfPressesNothingUnderIt) {
  Make(Profiles(0, 1, 1), {1, 2}, {1});
  manager->SetInitialAdIndex();
  manager->RequestAd();
  RunFor(2.5f);
  ASSERT_TRUE(controller->IsInterstitialAdLoaded);
  controller->ShowAdmobInterstitial();
  ASSERT_TRUE(PageShown());
  Step();
  std::array<platform::Vector3, 4> corners =
      platform::RectTransform::Of(platform::GameObject::Find("Adclosebutton"))->GetWorldCorners();
  const platform::Vector2 atClose{(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2};
  // The game's own button, filling the screen under the ad.
  platform::GameObject* canvas = platform::CreateGameObject("Gamecanvas");
  canvas->AddComponent<platform::Canvas>();
  platform::GameObject* under = platform::CreateGameObject("Underbutton", &canvas->transform());
  platform::RectTransform* rect = platform::RectTransform::Of(under);
  rect->SetAnchorMin({0, 0});
  rect->SetAnchorMax({1, 1});
  rect->SetSizeDelta({0, 0});
  auto* image = under->AddComponent<platform::Image>();
  image->SetRaycastTarget(true);
  auto* button = under->AddComponent<platform::Button>();
  button->SetTargetGraphic(image);
  int pressed = 0;
  button->onClick.Add([&pressed] { ++pressed; }, button);

  platform::ScriptedInput hand;
  auto click = [&] {
    const int finger = hand.Press(atClose);
    Step();
    hand.Release(finger);
    Step();
  };
  while (PageShown()) Step();  // the ad's length runs out
  EXPECT_EQ(platform::Time::timeScale(), 1.0f) << "the game goes on at once";
  EXPECT_EQ(platform::GameObject::Find("AdPage"), nullptr) << "nothing of the ad shows";
  click();
  EXPECT_EQ(pressed, 0);
  RunFor(AdPage::kClosingSeconds + 0.1f);
  EXPECT_EQ(platform::GameObject::Find("Adpageclosing"), nullptr);
  click();
  EXPECT_EQ(pressed, 1);
}

TEST_F(AdControllerTest, StartUsesTheTestUnitsWhenAskedAndTheNetworksStartOnceEachId) {
  // Built by hand instead of through Make, because IsAdMobTest must be set before the first frame
  // runs Start.
  NewEngine({});
  controller = platform::CreateGameObject("AdController")->AddComponent<AdController>();
  controller->IsAdMobTest = true;
  log::Capture capture;
  Step(2);
  EXPECT_EQ(controller->AdmobInterstialID, AdController::kAdmobTestInterstitialID);
  EXPECT_EQ(controller->AdmobRewardedID, AdController::kAdmobTestRewardedID);
  auto& networks = platform::AdNetworkSystem::Of(*engine);
  EXPECT_EQ(networks.admob().GetRequestConfiguration().testDeviceIds.size(), 7u);
  EXPECT_TRUE(capture.Contains("IIIIIIIIIIIII Admob Init Complete"));
  controller->InitLumenAds();
  controller->InitIronsource();
  // Asked again before a frame has passed; the completion line must still come once.
  controller->InitLumenAds();
  Step();
  EXPECT_EQ(capture.Count("Lumen Ads initialization complete."), 1u);
  EXPECT_TRUE(networks.ironsource().NetworkStateTracking());
  controller->OnApplicationPause(true);
  EXPECT_TRUE(networks.ironsource().Paused());
  controller->OnApplicationPause(false);
  EXPECT_FALSE(networks.ironsource().Paused());
  // An empty game id fails with the network's reason.
  controller->LumenGameID.clear();
  controller->InitLumenAds();
  Step();
  EXPECT_TRUE(capture.Contains("Lumen Ads Initialization Failed: INVALID_ARGUMENT - "));
}

TEST_F(AdControllerTest, AddCoinsWithDelayCreditsTheCoinsAfterTwoSecondsOfGameTime) {
  Make({}, {1}, {1});
  log::Capture capture;
  const int before = battle::Upgradepage::CheckCash();
  // The routine starts close to time 0, so its 2 s wait is still open at 1.95 s and over by about
  // 2.05 s.
  manager->StartRoutine(manager->AddCoinsWithDelay(2, 50, AdManager::RewardDescType::Sharing));
  while (platform::Time::time() < 1.95f) Step();
  EXPECT_EQ(battle::Upgradepage::CheckCash(), before);
  RunFor(0.1f);
  EXPECT_EQ(battle::Upgradepage::CheckCash(), before + 50);
  EXPECT_TRUE(capture.Contains("GrantReward coins=50 desc=Sharing type=Coins"));
}

TEST_F(AdControllerTest, TheToastIsHiddenAtFirstRestartsForEachMessageAndRewardedShowsIt) {
  Make({}, {1}, {1});
  EXPECT_EQ(ToastHandler::Instance.get(), toast);
  EXPECT_FALSE(toast->Panel->activeSelf());
  manager->ShowToast("one");
  RunFor(1.5f);
  manager->ShowToast("two");  // restarts the panel's time
  RunFor(1.0f);
  // This is 2.5 s after the first message and 1 s after the second. Without the restart the first
  // message's time would have run out and hidden the panel.
  EXPECT_TRUE(toast->Panel->activeSelf());
  EXPECT_EQ(toast->ToastTxt->text(), "two");
  platform::Time::SetTimeScale(0);  // hides on unscaled time, also while paused
  RunFor(1.1f);
  EXPECT_FALSE(toast->Panel->activeSelf());
  platform::Time::SetTimeScale(1);
  // The built-in callback of ShowRewardVideoAd shows " Rewarded " for a completed video.
  manager->RequestRewardVideo();
  RunFor(1.1f);
  manager->ShowRewardVideoAd();
  RunFor(5.1f);
  EXPECT_EQ(toast->ToastTxt->text(), " Rewarded ");
}

}  // namespace
}  // namespace ads
