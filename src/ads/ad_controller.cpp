/*
 * Loads and shows interstitials and rewarded videos over three ad networks that share one
 * "requested" flag per kind of ad. A request sets the flag, records its network and raises a loop
 * count; a failed AdMob or Lumen load clears the flag and tries the next network in the order
 * while the count allows it. Shows clear or keep that flag depending on the kind, and
 * notifications come back through handlers that test their controller reference first. Each
 * rewarded show gets a number, which ties an outcome to its show. Awake must run before
 * notifications arrive, because it records the thread they are checked against.
 */
#include "ads/ad_controller.h"

#include <algorithm>
#include <cassert>
#include <exception>
#include <functional>
#include <thread>

#include "ads/ad_manager.h"
#include "ads/ad_page.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/services/ad_network_system.h"

namespace ads {
namespace {

namespace log = platform::log;
using AdKind = platform::AdMobService::AdKind;
using CompletionState = platform::LumenService::ShowCompletionState;

const char* Bool(bool value) { return value ? "True" : "False"; }

// A thread id has no portable integer value, so its hash is what gets stored in mainThread_ and
// compared.
std::size_t ThisThread() { return std::hash<std::thread::id>{}(std::this_thread::get_id()); }

// The running engine's networks; they live as long as the engine, longer than any controller.
platform::AdNetworkSystem& Networks() {
  return platform::AdNetworkSystem::Of(platform::Engine::Current());
}
platform::AdMobService& Admob() { return Networks().admob(); }
platform::LumenService& Lumen() { return Networks().lumen(); }
platform::IronSourceService& IronSource() { return Networks().ironsource(); }

}  // namespace

// The names are more than log text: they are the keys of shown_ and the titles passed to
// AdPage::Open. Changing one here without changing the initial keys of shown_ would start a second
// counter beside the old one.
const char* AdController::AdTypeName(AdType type) {
  switch (type) {
    case AdType::Admob:
      return "Admob";
    case AdType::Lumen:
      return "Lumen";
    case AdType::IronSource:
      return "IronSource";
  }
  // Reached only for a value outside the three enumerators, such as a bad cast from an integer.
  return "?";
}

// ---------------------------------------------------------------- creation and start

void AdController::Awake() {
  // The latest controller to awake takes over Instance, even if an earlier one is still alive.
  Instance = platform::Ref<AdController>(this);
  // "Main thread" means whichever thread runs Awake; CheckMainThread compares later notifications
  // with it.
  mainThread_ = ThisThread();
  Networks();
}

void AdController::OnDestroy() {
  // The ad objects go with the controller; their undelivered notifications are dropped.
  AdmobInterstitialAd.reset();
  AdmobRewardedAd.reset();
  closedRewardedAd_.reset();
  // Cleared only when it still points here, so an old controller destroyed late does not wipe out
  // the reference to its successor.
  if (Instance.get() == this) Instance = {};
}

void AdController::Start() {
  // A request made before Start would lose its in-flight mark here. The loop counts, the ad
  // objects and the ids the networks were started with are left as they are.
  IsInterstitialAdRequested = IsRewardAdRequested = false;
  IsInterstitialAdLoaded = IsRewardedAdLoaded = false;
  IsBannerAdRequested = IsAdmobBannerAdLoaded = IsShowingAdmobBannerAd = false;
  IsIronsourceBannerAdLoaded = IsShowingIronsourceBannerAd = false;
  IsVideoRewarded = false;
  // The test ids overwrite the settings in place, and IsAdMobTest is read nowhere else, so turning
  // it on after Start has no effect on later requests.
  if (IsAdMobTest) {
    AdmobInterstialID = kAdmobTestInterstitialID;
    AdmobRewardedID = kAdmobTestRewardedID;
  }
  platform::AdMobService::RequestConfiguration configuration;
  configuration.childDirectedTreatmentUnspecified = true;
  configuration.testDeviceIds = AdmobTestDeviceIds;
  // Set before Initialize so that the test devices are already known when the first ad is
  // requested.
  Admob().SetRequestConfiguration(configuration);
  // The completion may arrive after the controller is gone; the reference then tests false and the
  // callback does nothing.
  platform::Ref<AdController> self(this);
  Admob().Initialize([self] {
    if (!self) return;
    self->CheckMainThread();
    log::Info("IIIIIIIIIIIII Admob Init Complete");
  });
}

void AdController::CheckMainThread() const {
  // Handlers run game callbacks that touch the interface and the store.
  assert(ThisThread() == mainThread_ && "an ad notification reached the game off the main thread");
  // With NDEBUG the assert above vanishes, and this log line is all that remains: the handler that
  // called the check still carries on.
  if (ThisThread() != mainThread_)
    log::Error("AdController: a notification arrived off the main thread");
}

// Keeps an exception from the game's reward code out of the ad kit that raised the notification.
// The steps after a guarded call still run, so the AdMob and Lumen handlers go on to ask for the
// next video. The template can be defined here because it is private and used only in this file.
template <class F>
void AdController::Guarded(const char* what, F step) {
  try {
    step();
  } catch (const std::exception& e) {
    log::Error("{} Exception e={}", what, e.what());
  } catch (...) {
    // Catches thrown values that do not derive from std::exception and so carry no text to log.
    log::Error("{} Exception e=unknown failure", what);
  }
}

void AdController::InitLumenAds() {
  // An empty id does not count as already started, so a call with one goes on to Initialize, and
  // IsLumenStarted stays false.
  if (lumenStartedWith_ == LumenGameID && !LumenGameID.empty()) {
    log::Info("Lumen Ads already started with game id {}", LumenGameID);
    return;
  }
  // Recorded before Initialize, for two reasons: a second call during start-up returns above, and
  // a failure reported early clears a value that is already in place. IsLumenStarted is therefore
  // true while start-up is still running.
  lumenStartedWith_ = LumenGameID;
  platform::Ref<AdController> self(this);
  platform::LumenService::InitHandlers handlers;
  handlers.complete = [self] {
    if (!self) return;
    self->CheckMainThread();
    log::Info("Lumen Ads initialization complete.");
  };
  handlers.failed = [self](const std::string& error, const std::string& message) {
    if (!self) return;
    self->CheckMainThread();
    self->lumenStartedWith_.clear();  // a later call may try again
    log::Info("Lumen Ads Initialization Failed: {} - {}", error, message);
  };
  Lumen().Initialize(LumenGameID, /*testMode=*/false, /*loadPerPlacement=*/true, handlers);
}

void AdController::InitIronsource() {
  if (IronSourceID.empty()) {
    log::Error("InitIronsource: no ironSource app key; the network stays unstarted");
    return;
  }
  // The key cannot be empty at this point, so equality alone means a repeated call.
  if (ironsourceStartedWith_ == IronSourceID) {
    log::Info("ironSource already started with app key {}", IronSourceID);
    return;
  }
  ironsourceStartedWith_ = IronSourceID;
  // The two ad units are started separately, with the same key.
  IronSource().Init(IronSourceID, platform::IronSourceService::AdUnit::kRewardedVideo);
  IronSource().Init(IronSourceID, platform::IronSourceService::AdUnit::kInterstitial);
  // Does nothing if an interstitial request or an earlier start has already set the handlers; a
  // restart with another key keeps the same ones.
  SubscribeIronSource();
  IronSource().SetNetworkStateTracking(true);
}

void AdController::OnApplicationPause(bool paused) { IronSource().OnApplicationPause(paused); }

// ---------------------------------------------------------------- interstitial requests

void AdController::RequestAdmobInterstitial() {
  log::Info("IIIIIIIIIIIIII Request Admob Interstitial 1111111");
  // The flag is shared by the three networks, so an interstitial pending on one holds back
  // requests to the others. The second test covers a loaded AdMob ad whose flag was cleared when
  // another network's ad was shown.
  if (IsInterstitialAdRequested || (AdmobInterstitialAd && AdmobInterstitialAd->IsLoaded())) {
    log::Info("IIIIIIIIIIIIII Admob Ad Ready Already(interstitial) so returning");
    return;
  }
  log::Info("IIIIIIIIIIIIII Request Admob Interstitial 22222");
  // Frees an ad left over from an earlier request, one that failed to load or was shown, before
  // its replacement is created.
  AdmobInterstitialAd.reset();
  // Flag, network and count are set before Load, so a failure that arrives early finds them in
  // place: its handler clears the flag and moves on from the right network.
  IsInterstitialAdRequested = true;
  CurrentInterstitialAdType_Request = AdType::Admob;
  ++RequestInterstitialLoopCheckCount;
  platform::Ref<AdController> self(this);
  platform::AdMobService::Handlers h;
  h.loaded = [self] {
    if (self) self->HandleAdLoaded();
  };
  h.failedToLoad = [self](const std::string& error) {
    if (self) self->HandleFailedToReceiveAd(error);
  };
  h.opening = [self] {
    if (self) self->HandleAdOpened();
  };
  h.closed = [self] {
    if (self) self->HandleAdClosed();
  };
  // An AdMob ad object serves one request: it is created with its handlers and unit id, then
  // stored in the field before Load, so that the readiness tests look at the new ad.
  AdmobInterstitialAd = Admob().CreateAd(AdKind::kInterstitial, AdmobInterstialID, h);
  AdmobInterstitialAd->Load();
}

void AdController::LoadLumen_InterstitialAd() {
  log::Info("IIIIIIIIII Loading Lumen  1111111 Interstitial Ad: {}", LumenGameID);
  // Lumen hands back no ad object; IsInterstitialAdLoaded, set by OnLumenAdsLoaded, takes the
  // place of the IsLoaded test used for AdMob.
  if (IsInterstitialAdRequested || IsInterstitialAdLoaded) {
    log::Info(
        "IIIIIIIIII LoadLumen_InterstitialAd 2222222 already requested or loaded so returning");
    return;
  }
  CurrentInterstitialAdType_Request = AdType::Lumen;
  ++RequestInterstitialLoopCheckCount;
  IsInterstitialAdRequested = true;
  Lumen().Load(Lumen_Interstitial_PlacementID, LumenLoadHandlers());
}

void AdController::RequestIronSourceInterstitialAd() {
  log::Info("IIIIIIIIIIIIII Request IS Interstitial 111111");
  // The kit itself is asked for readiness, since this class keeps no loaded flag for ironSource.
  if (IsInterstitialAdRequested || IsIronSourceInterstitialAdAvailable()) {
    log::Info("IIIIIIIIIIIIII Request IS Interstitial adrequesed or loaded so returning");
    return;
  }
  log::Info("IIIIIIIIIIIIII Request IS Interstitial 2222222");
  IsInterstitialAdRequested = true;
  CurrentInterstitialAdType_Request = AdType::IronSource;
  ++RequestInterstitialLoopCheckCount;
  // The kit loads once its interstitial unit is started; before that it answers with a
  // failed load, which ends the waterfall like any other ironSource failure.
  SubscribeIronSource();
  // The handlers have to be in place by now. A load failure that went unheard would leave the
  // shared flag set, and further interstitial requests on the three networks would be turned away.
  IronSource().LoadInterstitial();
}

void AdController::Request_NextPossible_InterstitialAd() {
  log::Info(
      "IIIIIIIIIIIIII Request_NextPossible_InterstitialAd CurrentInterstitialAdType_Request={}",
      AdTypeName(CurrentInterstitialAdType_Request));
  // The count rises only when a request really goes out, and it is compared only when moving on,
  // not on a first request. With the default limit of 2, AdMob raises it to 1, its failure passes
  // this test, and ironSource raises it to 2. This class does not lower the count, so whoever
  // begins a new round must set it back to 0 for the fallback to work again.
  if (RequestInterstitialLoopCheckCount >= possibleInterstitialRequestTypeCount) {
    log::Info("IIIIIIIIIIIIII Request_NextPossible_InterstitialAd Loop Check Finished");
    return;
  }
  const auto& order = Interstital_Pref_Order;
  if (order.empty()) return;  // nothing to move on to (a count without an order)
  auto at = std::find(order.begin(), order.end(), CurrentInterstitialAdType_Request);
  // A network missing from the order gives -1, which makes the step below start at the first
  // entry. With the order Admob, IronSource: after Admob 0 becomes 1, which is IronSource; after
  // Lumen -1 becomes 0, which is Admob.
  int i = at == order.end() ? -1 : static_cast<int>(at - order.begin());
  log::Info("IIIIIIIIII Request_NextPossible_InterstitialAd Index 111 ={}", i);
  i = i + 1;
  log::Info("IIIIIIIIII Request_NextPossible_InterstitialAd Index 222 ={}", i);
  // Wraps from the last entry to the first: in an order of two, index 2 becomes 0. The loop count,
  // not the end of the order, is what stops the waterfall.
  i = i % static_cast<int>(order.size());
  log::Info("IIIIIIIIII Request_NextPossible_InterstitialAd Index 333 ={}", i);
  switch (order[static_cast<size_t>(i)]) {
    case AdType::IronSource:
      RequestIronSourceInterstitialAd();
      break;
    case AdType::Lumen:
      LoadLumen_InterstitialAd();
      break;
    case AdType::Admob:
      RequestAdmobInterstitial();
      break;
  }
}

// ---------------------------------------------------------------- interstitial shows

void AdController::Shown(AdType network, bool rewarded) {
  // Rewarded videos are left out of this tally; rewardShows_ numbers them instead.
  if (!rewarded) ++shown_[AdTypeName(network)];
  AdPage::Open(AdTypeName(network), rewarded);
}

void AdController::ShowAdmobInterstitial() {
  log::Info("IIIIIIIIIIIIII ShowAdmobInterstitial 111111111");
  if (AdmobInterstitialAd && AdmobInterstitialAd->IsLoaded()) {
    log::Info("IIIIIIIIIIIIII ShowAdmobInterstitial 22222");
    // Cleared as the ad goes on screen, so the next interstitial can be requested while this one
    // is still open. HandleAdClosed relies on this to tell whether a newer request exists.
    IsInterstitialAdRequested = false;
    AdmobInterstitialAd->Show();
    Shown(AdType::Admob, false);
  } else {
    log::Info("IIIIIIIIIIIIII Call Show_NextPossible_InterstitialAd");
    // The fallback tests AdMob again along with the rest of its order. It starts the ads itself
    // rather than through these Show methods, so the calls cannot go round in a circle.
    Show_NextPossible_InterstitialAd();
  }
}

void AdController::Show_LumenInterstitialAd() {
  log::Info("IIIIIIIIII Show_LumenInterstitialAd 111111 GameID={}", LumenGameID);
  if (IsInterstitialAdLoaded) {
    log::Info("IIIIIIIIII Show_LumenInterstitialAd 2222222 GameID={}", LumenGameID);
    // One load pays for one show: the loaded flag is used up before Show, and a second show falls
    // through to the other networks until Lumen loads again.
    IsInterstitialAdLoaded = false;
    IsInterstitialAdRequested = false;
    Lumen().Show(Lumen_Interstitial_PlacementID, LumenShowHandlers());
    Shown(AdType::Lumen, false);
  } else {
    log::Info("IIIIIIIIII Call Show_NextPossible_InterstitialAd");
    Show_NextPossible_InterstitialAd();
  }
}

void AdController::ShowIronSourceInterstitialAd() {
  // Asked once and kept, so that the logged value and the branch taken agree even if the kit's
  // state changes in between.
  const bool ready = IsIronSourceInterstitialAdAvailable();
  log::Info("IIIIIIIII Show IronSource Interstitial is Available={}", Bool(ready));
  if (ready) {
    IsInterstitialAdRequested = false;
    IronSource().ShowInterstitial();
    Shown(AdType::IronSource, false);
  } else {
    log::Info("IIIIIIIII Show IronSource Interstitial Call Show_NextPossible_InterstitialAd");
    Show_NextPossible_InterstitialAd();
  }
}

void AdController::Show_NextPossible_InterstitialAd() {
  log::Info("----- IIIIIIIII Show_NextPossible_InterstitialAd");
  // The first network with something ready wins, and the walk ends there. A network absent from
  // the order is not considered, so with the default order a loaded Lumen interstitial is shown
  // only by Show_LumenInterstitialAd.
  for (AdType network : Interstital_Pref_Order) {
    switch (network) {
      case AdType::Admob:
        if (AdmobInterstitialAd && AdmobInterstitialAd->IsLoaded()) {
          IsInterstitialAdRequested = false;
          AdmobInterstitialAd->Show();
          Shown(network, false);
          return;
        }
        break;
      case AdType::Lumen:
        if (IsInterstitialAdLoaded) {
          IsInterstitialAdLoaded = false;
          IsInterstitialAdRequested = false;
          Lumen().Show(Lumen_Interstitial_PlacementID, LumenShowHandlers());
          Shown(network, false);
          return;
        }
        break;
      case AdType::IronSource:
        if (IsIronSourceInterstitialAdAvailable()) {
          IsInterstitialAdRequested = false;
          IronSource().ShowInterstitial();
          Shown(network, false);
          return;
        }
        break;
    }
    // Logged once for each network passed over: with the default order and nothing loaded, twice.
    // Unlike the rewarded fallback, this one shows the player no message.
    log::Info("----- IIIIIIIII Interstital ad not available");
  }
}

bool AdController::IsIronSourceInterstitialAdAvailable() const {
  return IronSource().IsInterstitialReady();
}

bool AdController::IsIronSourceRewardedVideoAvailable() const {
  return IronSource().IsRewardedVideoAvailable();
}

// ---------------------------------------------------------------- rewarded requests

void AdController::RequestAdmobRewardedAd() {
  log::Info("RRRRRRRR RequestAdmobRewardedAd 111111111");
  // For rewarded videos the flag stays set from the request until the video has closed, not just
  // until it is shown. This keeps the reset below from destroying a video that is on screen.
  if (IsRewardAdRequested || (AdmobRewardedAd && AdmobRewardedAd->IsLoaded())) {
    log::Info("RRRRRRRR RequestAdmobRewardedAd already requested or loaded so returning");
    return;
  }
  log::Info("RRRRRRRR RequestAdmobRewardedAd 2222222222");
  AdmobRewardedAd.reset();
  // As with interstitials, the state is set before Load so that an early failure can undo it and
  // move on.
  IsRewardAdRequested = true;
  CurrentRewardAdType_Request = AdType::Admob;
  ++RequestRewardedLoopCheckCount;
  platform::Ref<AdController> self(this);
  platform::AdMobService::Handlers h;
  h.loaded = [self] {
    if (self) self->HandleRewardedAdLoaded();
  };
  h.failedToLoad = [self](const std::string& error) {
    if (self) self->HandleRewardedAdFailedToLoad(error);
  };
  h.opening = [self] {
    if (self) self->HandleRewardedAdOpening();
  };
  h.closed = [self] {
    if (self) self->HandleRewardedAdClosed();
  };
  h.failedToShow = [self](const std::string& error) {
    if (self) self->HandleRewardedAdFailedToShow(error);
  };
  h.userEarnedReward = [self] {
    if (self) self->HandleUserEarnedReward();
  };
  AdmobRewardedAd = Admob().CreateAd(AdKind::kRewarded, AdmobRewardedID, h);
  AdmobRewardedAd->Load();
}

void AdController::LoadLumen_RewardedAd() {
  log::Info("RRRRRRR LoadLumen_RewardedAd 111111111 GameID= {}", LumenGameID);
  // The flag also covers a rewarded video pending on AdMob, so the two networks do not load one at
  // the same time.
  if (IsRewardAdRequested || IsRewardedAdLoaded) {
    log::Info("RRRRRRR LoadLumen_RewardedAd 2222222 already requested or loaded so returning");
    return;
  }
  ++RequestRewardedLoopCheckCount;
  IsRewardAdRequested = true;
  CurrentRewardAdType_Request = AdType::Lumen;
  Lumen().Load(Lumen_Rewarded_PlacementID, LumenLoadHandlers());
}

void AdController::Request_NextPossible_RewardedAd() {
  log::Info("RRRRRRRR Request_NextPossible_RewardedAd CurrentRewardAdType_Request={}",
            AdTypeName(CurrentRewardAdType_Request));
  // With the default limit of 1, the first request already brings the count to 1, so its failure
  // ends here and no second network is tried. A higher limit is needed for the order to matter,
  // and the count must be reset for each new round.
  if (RequestRewardedLoopCheckCount >= possibleRewardedRequestTypeCount) {
    log::Info("RRRRRRRR Request_NextPossible_RewardedAd Loop Check Finished");
    return;
  }
  const auto& order = Rewarded_Pref_Order;
  // An empty order would make the remainder below divide by zero.
  if (order.empty()) return;
  auto at = std::find(order.begin(), order.end(), CurrentRewardAdType_Request);
  // Same step as for interstitials: a network not in the order counts as -1 and leads to the first
  // entry.
  int i = at == order.end() ? -1 : static_cast<int>(at - order.begin());
  log::Info("RRRRRRRR Request_NextPossible_RewardedAd Index 11111 ={}", i);
  i = (i + 1) % static_cast<int>(order.size());
  log::Info("RRRRRRRR Request_NextPossible_RewardedAd Index 22222 ={}", i);
  switch (order[static_cast<size_t>(i)]) {
    case AdType::Lumen:
      LoadLumen_RewardedAd();
      break;
    case AdType::Admob:
      RequestAdmobRewardedAd();
      break;
    case AdType::IronSource:
      break;  // it loads its own videos: the waterfall ends here
  }
}

// ---------------------------------------------------------------- rewarded shows

// Every rewarded show starts with no reward earned: a reward earned by an earlier video, on
// any network, never counts for this one.
void AdController::ShowAdmobRewardedNow() {
  // Has to be zero before Show, because the notification that finds the count at 1 is taken as the
  // second of this video's earned and closed pair.
  RewardCheckCount = 0;
  IsVideoRewarded = false;
  // Gives this show its own number before Show, so that a notification raised from inside Show is
  // already credited to this video and not to the one before.
  ++rewardShows_;
  // The callers must have checked that the ad exists and is loaded; there is no test here.
  // IsRewardAdRequested is left set until HandleRewardedAdClosed.
  AdmobRewardedAd->Show();
  Shown(AdType::Admob, true);
}

void AdController::ShowLumenRewardedNow() {
  // Uses up the loaded video. RewardCheckCount is not touched, since Lumen delivers the whole
  // outcome in one notification and has no pair to count.
  IsRewardedAdLoaded = false;
  IsVideoRewarded = false;
  ++rewardShows_;
  Lumen().Show(Lumen_Rewarded_PlacementID, LumenShowHandlers());
  Shown(AdType::Lumen, true);
}

void AdController::ShowIronSourceRewardedNow() {
  // Cleared before the show because RewardedVideoAdClosedEvent reads it as the outcome; a value
  // left by an earlier video would be paid out again.
  IsVideoRewarded = false;
  ++rewardShows_;
  IronSource().ShowRewardedVideo();
  Shown(AdType::IronSource, true);
}

void AdController::ShowAdmobRewardedAd() {
  log::Info("RRRRR Show Admob reward ad 11111");
  if (AdmobRewardedAd && AdmobRewardedAd->IsLoaded()) {
    log::Info("RRRRR Show Admob reward ad 2222");
    ShowAdmobRewardedNow();
  } else {
    log::Info("RRRRR Show Admob reward ad not ready Call Show_NextPossible_RewardAd");
    Show_NextPossible_RewardAd();
  }
}

void AdController::Show_LumenRewardedAd() {
  log::Info("RRRRRRR Show_LumenRewardedAd 1111111 Ad: {}", LumenGameID);
  if (IsRewardedAdLoaded) {
    log::Info("RRRRRRR Showing _LumenRewardedAd 222222");
    ShowLumenRewardedNow();
  } else {
    log::Info("RRRRRRR Show_LumenRewardedAd not ready Call  Show_NextPossible_RewardAd");
    Show_NextPossible_RewardAd();
  }
}

void AdController::ShowIronSourceRewardedVideo() {
  log::Info("RRRRRR Show Ironsource reward video");
  if (IsIronSourceRewardedVideoAvailable()) {
    ShowIronSourceRewardedNow();
  } else {
    log::Info("RRRRRR Show Ironsource reward video not ready call Show_NextPossible_RewardAd");
    Show_NextPossible_RewardAd();
  }
}

void AdController::Show_NextPossible_RewardAd() {
  log::Info("RRRRR Show_NextPossible_RewardAd Rewarded_Pref_Order.Count={}",
            Rewarded_Pref_Order.size());
  // Goes through the order once and shows the first ready video through the same helpers as the
  // direct calls, so the reward state is reset on this path too.
  for (AdType network : Rewarded_Pref_Order) {
    log::Info("RRRR Show_NextPossible_RewardAd current type={}", AdTypeName(network));
    if (network == AdType::Admob && AdmobRewardedAd && AdmobRewardedAd->IsLoaded()) {
      ShowAdmobRewardedNow();
      return;
    }
    if (network == AdType::Lumen && IsRewardedAdLoaded) {
      ShowLumenRewardedNow();
      return;
    }
    if (network == AdType::IronSource && IsIronSourceRewardedVideoAvailable()) {
      ShowIronSourceRewardedNow();
      return;
    }
  }
  log::Info("RRRRRRR Rewarded ad not available");
  // The manager may be absent, in which case the player gets no message and only the log shows
  // that nothing was available.
  if (auto* manager = AdManager::instance.get())
    manager->ShowToast("Reward Ad not available at this time");
}

void AdController::ReportRewardOutcome(bool isRewarded, const char* network) {
  // Zero means no rewarded video has been shown yet, so there is nothing to report on. Otherwise
  // the show number decides: for the third video rewardShows_ is 3 and outcomeReportedFor_ is 2 at
  // most, so the first outcome passes and sets it to 3, and a repeat finds 3 equal to 3 and is
  // dropped.
  if (rewardShows_ == 0 || outcomeReportedFor_ == rewardShows_) {
    log::Warning("AdController: a second {} outcome ({}) for rewarded video {} dropped", network,
                 Bool(isRewarded), rewardShows_);
    return;
  }
  // Marked before the manager is called, so an outcome that comes in during that call, or after it
  // has thrown, is not reported a second time.
  outcomeReportedFor_ = rewardShows_;
  if (isRewarded) ++rewardedCompleted_;
  if (auto* manager = AdManager::instance.get()) manager->VideoWatchedSuccessfully(isRewarded);
}

void AdController::RequestNextRewardVideo() {
  if (auto* manager = AdManager::instance.get()) manager->RequestRewardVideo();
}

// ---------------------------------------------------------------- AdMob notifications

void AdController::HandleAdLoaded() {
  // No state changes on load: the requested flag stays set, now meaning loaded and waiting, and
  // the show methods ask the ad object itself whether it is ready.
  CheckMainThread();
  log::Info(" IIIIIIIII HandleAdLoaded event received");
}

void AdController::HandleFailedToReceiveAd(const std::string& error) {
  CheckMainThread();
  log::Info("IIIIIIIIIIIIII HandleFailedToReceiveAd event received with message: {}", error);
  // Must come before moving on, or the next network's request would see the flag and return
  // without loading.
  IsInterstitialAdRequested = false;
  Request_NextPossible_InterstitialAd();
}

void AdController::HandleAdOpened() {
  CheckMainThread();
  log::Info("IIIIIIIIIIIIII HandleAdOpened event received");
}

void AdController::HandleAdClosed() {
  CheckMainThread();
  log::Info("IIIIIIIIIIIIII HandleAdClosed event received");
  // A set flag means that another interstitial was requested after this one was shown, and the
  // field may already hold the new ad. In that case it is left alone, and the next AdMob request
  // replaces it.
  if (!IsInterstitialAdRequested) AdmobInterstitialAd.reset();
}

void AdController::HandleRewardedAdLoaded() {
  CheckMainThread();
  log::Info("RRRRRRRR admob HandleRewardedAdLoaded event received");
}

void AdController::HandleRewardedAdFailedToLoad(const std::string& error) {
  CheckMainThread();
  log::Info("RRRRRRRR admob HandleRewardedAdFailedToLoad event received with message: {}", error);
  // Cleared first for the same reason as with interstitials: the next request would otherwise turn
  // itself away.
  IsRewardAdRequested = false;
  Request_NextPossible_RewardedAd();
}

void AdController::HandleRewardedAdOpening() {
  CheckMainThread();
  log::Info("RRRRRRRR admob HandleRewardedAdOpening event received");
}

void AdController::HandleRewardedAdFailedToShow(const std::string& error) {
  CheckMainThread();
  log::Info("RRRRRRRR admob HandleRewardedAdFailedToShow event received with message: {}", error);
}

// Earned and closed may come in either order; whichever comes second reports the outcome.
void AdController::HandleUserEarnedReward() {
  CheckMainThread();
  // Set before the count is examined, so that a close arriving after this reads the reward as
  // earned.
  IsVideoRewarded = true;
  const int c = RewardCheckCount;
  RewardCheckCount = c + 1;
  // Finding 1 means closed came first, and the reward is now certain. Finding 0 means the video is
  // still open, and HandleRewardedAdClosed will report it.
  if (c == 1) Guarded("RRRRRRRR Admob", [&] { ReportRewardOutcome(true, "Admob"); });
}

void AdController::HandleRewardedAdClosed() {
  CheckMainThread();
  log::Info("RRRRRRRR admob HandleRewardedAdClosed event received");
  // Cleared before RequestNextRewardVideo at the end, since a request made from there is refused
  // while the flag is set.
  IsRewardAdRequested = false;
  // The field is cleared now, but the closed ad lives on until the next one closes: destroying
  // it here would drop an earned-reward notification the kit raises after closed.
  closedRewardedAd_ = std::move(AdmobRewardedAd);
  // Earned first: that handler takes the count from 0 to 1, and this one finds 1 and reports.
  // Closed first: this one finds 0 and leaves the report to the earned handler. A close with no
  // reward therefore leaves the count at 1 and reports nothing by itself.
  const int c = RewardCheckCount;
  RewardCheckCount = c + 1;
  if (c == 1) {
    Guarded("RRRRRRRR Admob reward", [&] { ReportRewardOutcome(IsVideoRewarded, "Admob"); });
  }
  // Stays last and outside the guard, so the next video is asked for even when reporting threw. By
  // now the closed ad has left AdmobRewardedAd, so a new request cannot destroy it.
  RequestNextRewardVideo();
}

// ---------------------------------------------------------------- Lumen notifications

platform::LumenService::LoadHandlers AdController::LumenLoadHandlers() {
  // One set of handlers serves both interstitial and rewarded loads; the placement id in each
  // notification tells them apart.
  platform::Ref<AdController> self(this);
  platform::LumenService::LoadHandlers h;
  h.loaded = [self](const std::string& placement) {
    if (self) self->OnLumenAdsLoaded(placement);
  };
  h.failed = [self](const std::string& placement, const std::string& error,
                    const std::string& message) {
    if (self) self->OnLumenAdsFailedToLoad(placement, error, message);
  };
  return h;
}

platform::LumenService::ShowHandlers AdController::LumenShowHandlers() {
  platform::Ref<AdController> self(this);
  platform::LumenService::ShowHandlers h;
  h.failed = [self](const std::string& placement, const std::string& error,
                    const std::string& message) {
    if (self) self->OnLumenAdsShowFailure(placement, error, message);
  };
  h.completed = [self](const std::string& placement, CompletionState state) {
    if (self) self->OnLumenAdsShowComplete(placement, state);
  };
  return h;  // show started and clicked: nothing
}

void AdController::OnLumenAdsLoaded(const std::string& placement) {
  CheckMainThread();
  // The two placement ids must differ: if they were equal, this branch would take the rewarded
  // notifications as well. A placement that matches neither is ignored.
  if (placement == Lumen_Interstitial_PlacementID) {
    log::Info("IIIIIIIIIIIIII Lumen InterstitalAd Loaded");
    IsInterstitialAdLoaded = true;
  } else if (placement == Lumen_Rewarded_PlacementID) {
    log::Info("RRRRRRR Lumen RewardedAd Loaded");
    IsRewardedAdLoaded = true;
  }
}

void AdController::OnLumenAdsFailedToLoad(const std::string& placement, const std::string& error,
                                          const std::string& message) {
  CheckMainThread();
  if (placement == Lumen_Interstitial_PlacementID) {
    log::Info(" IIIIIIIIIIIIII OnLumenAdsFailedToLoad Error loading Ad Unit: {} - {} - {}",
              placement, error, message);
    // The flag that belongs to the failed placement is cleared before moving on; the other kind of
    // ad is not affected.
    IsInterstitialAdRequested = false;
    Request_NextPossible_InterstitialAd();
  } else if (placement == Lumen_Rewarded_PlacementID) {
    log::Info(" RRRRRRR OnLumenAdsFailedToLoad Error loading Ad Unit: {} - {} - {}", placement,
              error, message);
    IsRewardAdRequested = false;
    Request_NextPossible_RewardedAd();
  }
}

void AdController::OnLumenAdsShowFailure(const std::string& placement, const std::string& error,
                                         const std::string& message) {
  CheckMainThread();
  log::Info("Error showing Ad Unit {}: {} - {}", placement, error, message);
}

void AdController::OnLumenAdsShowComplete(const std::string& placement, CompletionState state) {
  CheckMainThread();
  log::Info(" IIIIIIIIIIIIII RRRRRRR OnLumenAdsShowComplete 1111111 Ad: {}", placement);
  // Interstitials need nothing here, because their flags were already cleared when the show began.
  if (placement != Lumen_Rewarded_PlacementID) return;
  // Lumen states the result directly, so IsVideoRewarded is not consulted: kCompleted counts as
  // earned and any other state as not earned.
  Guarded("RRRRRRRR Lumen reward",
          [&] { ReportRewardOutcome(state == CompletionState::kCompleted, "Lumen"); });
  // Released only after the video has ended, and before the next request, which would otherwise be
  // refused.
  IsRewardAdRequested = false;
  RequestNextRewardVideo();
}

// ---------------------------------------------------------------- ironSource notifications

void AdController::SubscribeIronSource() {
  // Called both from InitIronsource and from each ironSource interstitial request, whichever comes
  // first; later calls leave the handlers as they are.
  if (ironsourceSubscribed_) return;
  ironsourceSubscribed_ = true;
  platform::Ref<AdController> self(this);
  // Each handler runs only while the controller lives, on the main thread.
  auto on = [self](auto body) {
    // The variadic arguments let one wrapper fit handlers with no parameters as well as those with
    // an error text. They are taken by value, and the controller is passed to the body in front of
    // them.
    return [self, body](auto... args) {
      if (!self) return;
      self->CheckMainThread();
      body(*self, args...);
    };
  };
  platform::IronSourceService::Handlers h;
  // Only logged, because readiness is asked of the kit at the moment of a request or a show and
  // not kept in a flag.
  h.interstitialReady =
      on([](AdController&) { log::Info("IIIIIIIIII Ironsource Interstitial ad ready event"); });
  h.interstitialLoadFailed = on([](AdController& c, const std::string&) {
    c.IsInterstitialAdRequested = false;  // the waterfall does not go on
  });
  h.interstitialShowSucceeded = on([](AdController&) {
    log::Info("IIIIIIIIII Ironsource Interstitial ad show succeeded event");
  });
  h.interstitialShowFailed = on([](AdController&, const std::string& error) {
    log::Info("IIIIIIIIII Ironsource Interstitial ad show failed event error={}", error);
  });
  h.interstitialClicked =
      on([](AdController&) { log::Info("IIIIIIIIII Ironsource Interstitial ad clicked event"); });
  h.interstitialOpened =
      on([](AdController&) { log::Info("IIIIIIIIII Ironsource Interstitial ad opened event"); });
  h.interstitialClosed =
      on([](AdController&) { log::Info("IIIIIIIIII Ironsource Interstitial ad closed event"); });
  h.rewardedVideoRewarded = on([](AdController& c) { c.RewardedVideoAdRewardedEvent(); });
  // Of the two rewarded events, this is the one that reports; the rewarded event before it only
  // sets the flag.
  h.rewardedVideoClosed = on([](AdController& c) { c.RewardedVideoAdClosedEvent(); });
  IronSource().SetHandlers(h);
}

void AdController::RewardedVideoAdRewardedEvent() {
  CheckMainThread();
  // Nothing is reported yet: the value waits for the closed event, and the next rewarded show on
  // any network clears it.
  IsVideoRewarded = true;
}

// The outcome is the reward state when closed arrives: a reward after it does not count.
void AdController::RewardedVideoAdClosedEvent() {
  CheckMainThread();
  Guarded("------- RRRRRRRRRRR Ironsoruce reward ", [&] {
    ReportRewardOutcome(IsVideoRewarded, "IronSource");
    IsRewardAdRequested = false;
    RequestNextRewardVideo();
  });
}

}  // namespace ads
