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

std::size_t ThisThread() { return std::hash<std::thread::id>{}(std::this_thread::get_id()); }

void ReportOffMainThread(const char* what) {
  assert(false && "an ad notification reached the game off the main thread");
  log::Error("AdController: {} arrived off the main thread; handed to the main thread", what);
}

// The running engine's networks; they live as long as the engine, longer than any controller.
platform::AdNetworkSystem& Networks() {
  return platform::AdNetworkSystem::Of(platform::Engine::Current());
}
platform::AdMobService& Admob() { return Networks().admob(); }
platform::LumenService& Lumen() { return Networks().lumen(); }
platform::IronSourceService& IronSource() { return Networks().ironsource(); }

}  // namespace

const char* AdController::AdTypeName(AdType type) {
  switch (type) {
    case AdType::Admob:
      return "Admob";
    case AdType::Lumen:
      return "Lumen";
    case AdType::IronSource:
      return "IronSource";
  }
  return "?";
}

// ---------------------------------------------------------------- creation and start

void AdController::Awake() {
  Instance = platform::Ref<AdController>(this);
  self_ = platform::Ref<AdController>(this);
  mainThread_ = ThisThread();
  mainQueue_ = platform::Engine::Current().mainThread();
  Networks();
}

void AdController::OnDestroy() {
  // The ad objects go with the controller; their undelivered notifications are dropped.
  AdmobInterstitialAd.reset();
  AdmobRewardedAd.reset();
  closedRewardedAd_.reset();
  if (Instance.get() == this) Instance = {};
}

void AdController::Start() {
  IsInterstitialAdRequested = IsRewardAdRequested = false;
  IsInterstitialAdLoaded = IsRewardedAdLoaded = false;
  IsBannerAdRequested = IsAdmobBannerAdLoaded = IsShowingAdmobBannerAd = false;
  IsIronsourceBannerAdLoaded = IsShowingIronsourceBannerAd = false;
  IsVideoRewarded = false;
  if (IsAdMobTest) {
    AdmobInterstialID = kAdmobTestInterstitialID;
    AdmobRewardedID = kAdmobTestRewardedID;
  }
  platform::AdMobService::RequestConfiguration configuration;
  configuration.childDirectedTreatmentUnspecified = true;
  configuration.testDeviceIds = AdmobTestDeviceIds;
  Admob().SetRequestConfiguration(configuration);
  Admob().Initialize(Notification<>(
      "AdMob start", [](AdController&) { log::Info("IIIIIIIIIIIII Admob Init Complete"); }));
}

// Handlers run game callbacks that touch the interface and the store, so they never run on a
// network's own thread.
bool AdController::OnMainThread(const char* what, std::function<void(AdController&)> again) {
  if (ThisThread() == mainThread_) return true;
  ReportOffMainThread(what);
  mainQueue_->Post([self = self_, again = std::move(again)] {
    if (AdController* c = self.get()) again(*c);
  });
  return false;
}

template <class... Args, class F>
std::function<void(Args...)> AdController::Notification(const char* what, F body) {
  // Only copies made on the main thread are read off it: the controller itself is touched on
  // the main thread, once it is known to live.
  // The queue is held weakly: work waiting in it holds these wrappers.
  return [self = self_, weakQueue = std::weak_ptr(mainQueue_), main = mainThread_, what,
          body](Args... args) {
    auto run = [self, body, ... copies = std::decay_t<Args>(args)] {
      if (AdController* c = self.get()) body(*c, copies...);
    };
    if (ThisThread() == main) {
      run();
      return;
    }
    ReportOffMainThread(what);
    if (auto queue = weakQueue.lock()) queue->Post(std::move(run));
  };
}

bool AdController::Belongs(AdType network, RewardShow& show, const char* what,
                           bool RewardShow::*once) const {
  if (show.serial == 0) {
    log::Warning("AdController: {} {} with no rewarded video of its own shown; ignored",
                 AdTypeName(network), what);
    return false;
  }
  if (show.serial != rewardShows_) {
    log::Warning(
        "AdController: {} {} of rewarded video {} came after that video ended (video {} on {} is "
        "the latest); ignored",
        AdTypeName(network), what, show.serial, rewardShows_, AdTypeName(rewardShowNetwork_));
    return false;
  }
  if (once) {
    if (show.*once) {
      log::Warning("AdController: {} {} of rewarded video {} came twice; ignored",
                   AdTypeName(network), what, show.serial);
      return false;
    }
    show.*once = true;
  }
  return true;
}

bool AdController::AdOnScreen(const char* request) const {
  if (!Networks().hub().ShowInProgress()) return false;
  log::Warning("AdController: {} asked for while an ad is on screen; refused", request);
  return true;
}

template <class F>
void AdController::Guarded(const char* what, F step) {
  try {
    step();
  } catch (const std::exception& e) {
    log::Error("{} Exception e={}", what, e.what());
  } catch (...) {
    log::Error("{} Exception e=unknown failure", what);
  }
}

void AdController::InitLumenAds() {
  if (lumenStartedWith_ == LumenGameID && !LumenGameID.empty()) {
    log::Info("Lumen Ads already started with game id {}", LumenGameID);
    return;
  }
  lumenStartedWith_ = LumenGameID;
  platform::LumenService::InitHandlers handlers;
  handlers.complete = Notification<>(
      "Lumen start", [](AdController&) { log::Info("Lumen Ads initialization complete."); });
  handlers.failed = Notification<const std::string&, const std::string&>(
      "Lumen start failure",
      [](AdController& c, const std::string& error, const std::string& message) {
        c.lumenStartedWith_.clear();  // a later call may try again
        log::Info("Lumen Ads Initialization Failed: {} - {}", error, message);
      });
  Lumen().Initialize(LumenGameID, /*testMode=*/false, /*loadPerPlacement=*/true, handlers);
}

void AdController::InitIronsource() {
  if (IronSourceID.empty()) {
    log::Error("InitIronsource: no ironSource app key; the network stays unstarted");
    return;
  }
  if (ironsourceStartedWith_ == IronSourceID) {
    log::Info("ironSource already started with app key {}", IronSourceID);
    return;
  }
  ironsourceStartedWith_ = IronSourceID;
  IronSource().Init(IronSourceID, platform::IronSourceService::AdUnit::kRewardedVideo);
  IronSource().Init(IronSourceID, platform::IronSourceService::AdUnit::kInterstitial);
  SubscribeIronSource();
  IronSource().SetNetworkStateTracking(true);
}

void AdController::OnApplicationPause(bool paused) { IronSource().OnApplicationPause(paused); }

// ---------------------------------------------------------------- interstitial requests

void AdController::RequestAdmobInterstitial() {
  log::Info("IIIIIIIIIIIIII Request Admob Interstitial 1111111");
  if (IsInterstitialAdRequested || (AdmobInterstitialAd && AdmobInterstitialAd->IsLoaded())) {
    log::Info("IIIIIIIIIIIIII Admob Ad Ready Already(interstitial) so returning");
    return;
  }
  log::Info("IIIIIIIIIIIIII Request Admob Interstitial 22222");
  AdmobInterstitialAd.reset();
  IsInterstitialAdRequested = true;
  CurrentInterstitialAdType_Request = AdType::Admob;
  ++RequestInterstitialLoopCheckCount;
  platform::AdMobService::Handlers h;
  h.loaded = Notification<>("HandleAdLoaded", [](AdController& c) { c.HandleAdLoaded(); });
  h.failedToLoad = Notification<const std::string&>(
      "HandleFailedToReceiveAd",
      [](AdController& c, const std::string& error) { c.HandleFailedToReceiveAd(error); });
  h.opening = Notification<>("HandleAdOpened", [](AdController& c) { c.HandleAdOpened(); });
  h.closed = Notification<>("HandleAdClosed", [](AdController& c) { c.HandleAdClosed(); });
  AdmobInterstitialAd = Admob().CreateAd(AdKind::kInterstitial, AdmobInterstialID, h);
  AdmobInterstitialAd->Load();
}

void AdController::LoadLumen_InterstitialAd() {
  log::Info("IIIIIIIIII Loading Lumen  1111111 Interstitial Ad: {}", LumenGameID);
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
  IronSource().LoadInterstitial();
}

void AdController::Request_NextPossible_InterstitialAd() {
  log::Info(
      "IIIIIIIIIIIIII Request_NextPossible_InterstitialAd CurrentInterstitialAdType_Request={}",
      AdTypeName(CurrentInterstitialAdType_Request));
  if (RequestInterstitialLoopCheckCount >= possibleInterstitialRequestTypeCount) {
    log::Info("IIIIIIIIIIIIII Request_NextPossible_InterstitialAd Loop Check Finished");
    return;
  }
  const auto& order = Interstital_Pref_Order;
  if (order.empty()) return;  // nothing to move on to (a count without an order)
  auto at = std::find(order.begin(), order.end(), CurrentInterstitialAdType_Request);
  int i = at == order.end() ? -1 : static_cast<int>(at - order.begin());
  log::Info("IIIIIIIIII Request_NextPossible_InterstitialAd Index 111 ={}", i);
  i = i + 1;
  log::Info("IIIIIIIIII Request_NextPossible_InterstitialAd Index 222 ={}", i);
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
  // A show that failed opens no page and is no interstitial shown.
  const bool opened = AdPage::Open(AdTypeName(network), rewarded) != nullptr;
  if (opened && !rewarded) ++shown_[AdTypeName(network)];
}

void AdController::ShowAdmobInterstitial() {
  log::Info("IIIIIIIIIIIIII ShowAdmobInterstitial 111111111");
  if (AdOnScreen("ShowAdmobInterstitial")) return;
  if (AdmobInterstitialAd && AdmobInterstitialAd->IsLoaded()) {
    log::Info("IIIIIIIIIIIIII ShowAdmobInterstitial 22222");
    IsInterstitialAdRequested = false;
    AdmobInterstitialAd->Show();
    Shown(AdType::Admob, false);
  } else {
    log::Info("IIIIIIIIIIIIII Call Show_NextPossible_InterstitialAd");
    Show_NextPossible_InterstitialAd();
  }
}

void AdController::Show_LumenInterstitialAd() {
  log::Info("IIIIIIIIII Show_LumenInterstitialAd 111111 GameID={}", LumenGameID);
  if (AdOnScreen("Show_LumenInterstitialAd")) return;
  if (IsInterstitialAdLoaded) {
    log::Info("IIIIIIIIII Show_LumenInterstitialAd 2222222 GameID={}", LumenGameID);
    IsInterstitialAdLoaded = false;
    IsInterstitialAdRequested = false;
    Lumen().Show(Lumen_Interstitial_PlacementID, LumenShowHandlers(nullptr));
    Shown(AdType::Lumen, false);
  } else {
    log::Info("IIIIIIIIII Call Show_NextPossible_InterstitialAd");
    Show_NextPossible_InterstitialAd();
  }
}

void AdController::ShowIronSourceInterstitialAd() {
  const bool ready = IsIronSourceInterstitialAdAvailable();
  log::Info("IIIIIIIII Show IronSource Interstitial is Available={}", Bool(ready));
  if (AdOnScreen("ShowIronSourceInterstitialAd")) return;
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
  if (AdOnScreen("Show_NextPossible_InterstitialAd")) return;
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
          Lumen().Show(Lumen_Interstitial_PlacementID, LumenShowHandlers(nullptr));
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
  if (IsRewardAdRequested || (AdmobRewardedAd && AdmobRewardedAd->IsLoaded())) {
    log::Info("RRRRRRRR RequestAdmobRewardedAd already requested or loaded so returning");
    return;
  }
  log::Info("RRRRRRRR RequestAdmobRewardedAd 2222222222");
  AdmobRewardedAd.reset();
  IsRewardAdRequested = true;
  CurrentRewardAdType_Request = AdType::Admob;
  ++RequestRewardedLoopCheckCount;
  // The ad's show notifications count only while its show is the latest rewarded one.
  auto show = std::make_shared<RewardShow>();
  admobRewardedShow_ = show;
  platform::AdMobService::Handlers h;
  h.loaded =
      Notification<>("HandleRewardedAdLoaded", [](AdController& c) { c.HandleRewardedAdLoaded(); });
  h.failedToLoad = Notification<const std::string&>(
      "HandleRewardedAdFailedToLoad",
      [](AdController& c, const std::string& error) { c.HandleRewardedAdFailedToLoad(error); });
  h.opening = Notification<>("HandleRewardedAdOpening", [show](AdController& c) {
    if (c.Belongs(AdType::Admob, *show, "opening")) c.HandleRewardedAdOpening();
  });
  h.closed = Notification<>("HandleRewardedAdClosed", [show](AdController& c) {
    if (c.Belongs(AdType::Admob, *show, "closed", &RewardShow::ended)) c.HandleRewardedAdClosed();
  });
  h.failedToShow = Notification<const std::string&>(
      "HandleRewardedAdFailedToShow", [show](AdController& c, const std::string& error) {
        if (c.Belongs(AdType::Admob, *show, "failed to show", &RewardShow::ended))
          c.HandleRewardedAdFailedToShow(error);
      });
  h.userEarnedReward = Notification<>("HandleUserEarnedReward", [show](AdController& c) {
    if (c.Belongs(AdType::Admob, *show, "user earned reward", &RewardShow::earned))
      c.HandleUserEarnedReward();
  });
  AdmobRewardedAd = Admob().CreateAd(AdKind::kRewarded, AdmobRewardedID, h);
  AdmobRewardedAd->Load();
}

void AdController::LoadLumen_RewardedAd() {
  log::Info("RRRRRRR LoadLumen_RewardedAd 111111111 GameID= {}", LumenGameID);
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
  if (RequestRewardedLoopCheckCount >= possibleRewardedRequestTypeCount) {
    log::Info("RRRRRRRR Request_NextPossible_RewardedAd Loop Check Finished");
    return;
  }
  const auto& order = Rewarded_Pref_Order;
  if (order.empty()) return;
  auto at = std::find(order.begin(), order.end(), CurrentRewardAdType_Request);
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
  RewardCheckCount = 0;
  IsVideoRewarded = false;
  ++rewardShows_;
  rewardShowNetwork_ = AdType::Admob;
  if (admobRewardedShow_) *admobRewardedShow_ = RewardShow{rewardShows_};
  AdmobRewardedAd->Show();
  Shown(AdType::Admob, true);
}

void AdController::ShowLumenRewardedNow() {
  IsRewardedAdLoaded = false;
  IsVideoRewarded = false;
  ++rewardShows_;
  rewardShowNetwork_ = AdType::Lumen;
  Lumen().Show(Lumen_Rewarded_PlacementID,
               LumenShowHandlers(std::make_shared<RewardShow>(RewardShow{rewardShows_})));
  Shown(AdType::Lumen, true);
}

void AdController::ShowIronSourceRewardedNow() {
  IsVideoRewarded = false;
  ++rewardShows_;
  rewardShowNetwork_ = AdType::IronSource;
  ironsourceShow_ = RewardShow{rewardShows_};
  IronSource().ShowRewardedVideo();
  Shown(AdType::IronSource, true);
}

void AdController::ShowAdmobRewardedAd() {
  log::Info("RRRRR Show Admob reward ad 11111");
  if (AdOnScreen("ShowAdmobRewardedAd")) return;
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
  if (AdOnScreen("Show_LumenRewardedAd")) return;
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
  if (AdOnScreen("ShowIronSourceRewardedVideo")) return;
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
  if (AdOnScreen("Show_NextPossible_RewardAd")) return;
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
  if (auto* manager = AdManager::instance.get())
    manager->ShowToast("Reward Ad not available at this time");
}

void AdController::ReportRewardOutcome(bool isRewarded, const char* network) {
  if (rewardShows_ == 0 || outcomeReportedFor_ == rewardShows_) {
    log::Warning("AdController: a second {} outcome ({}) for rewarded video {} dropped", network,
                 Bool(isRewarded), rewardShows_);
    return;
  }
  outcomeReportedFor_ = rewardShows_;
  if (isRewarded) ++rewardedCompleted_;
  if (auto* manager = AdManager::instance.get()) manager->VideoWatchedSuccessfully(isRewarded);
}

void AdController::RequestNextRewardVideo() {
  if (auto* manager = AdManager::instance.get()) manager->RequestRewardVideo();
}

// ---------------------------------------------------------------- AdMob notifications

void AdController::HandleAdLoaded() {
  if (!OnMainThread("HandleAdLoaded", [](AdController& c) { c.HandleAdLoaded(); })) return;
  log::Info(" IIIIIIIII HandleAdLoaded event received");
}

void AdController::HandleFailedToReceiveAd(const std::string& error) {
  if (!OnMainThread("HandleFailedToReceiveAd",
                    [error](AdController& c) { c.HandleFailedToReceiveAd(error); }))
    return;
  log::Info("IIIIIIIIIIIIII HandleFailedToReceiveAd event received with message: {}", error);
  IsInterstitialAdRequested = false;
  Request_NextPossible_InterstitialAd();
}

void AdController::HandleAdOpened() {
  if (!OnMainThread("HandleAdOpened", [](AdController& c) { c.HandleAdOpened(); })) return;
  log::Info("IIIIIIIIIIIIII HandleAdOpened event received");
}

void AdController::HandleAdClosed() {
  if (!OnMainThread("HandleAdClosed", [](AdController& c) { c.HandleAdClosed(); })) return;
  log::Info("IIIIIIIIIIIIII HandleAdClosed event received");
  if (!IsInterstitialAdRequested) AdmobInterstitialAd.reset();
}

void AdController::HandleRewardedAdLoaded() {
  if (!OnMainThread("HandleRewardedAdLoaded", [](AdController& c) { c.HandleRewardedAdLoaded(); }))
    return;
  log::Info("RRRRRRRR admob HandleRewardedAdLoaded event received");
}

void AdController::HandleRewardedAdFailedToLoad(const std::string& error) {
  if (!OnMainThread("HandleRewardedAdFailedToLoad",
                    [error](AdController& c) { c.HandleRewardedAdFailedToLoad(error); }))
    return;
  log::Info("RRRRRRRR admob HandleRewardedAdFailedToLoad event received with message: {}", error);
  IsRewardAdRequested = false;
  Request_NextPossible_RewardedAd();
}

void AdController::HandleRewardedAdOpening() {
  if (!OnMainThread("HandleRewardedAdOpening",
                    [](AdController& c) { c.HandleRewardedAdOpening(); }))
    return;
  log::Info("RRRRRRRR admob HandleRewardedAdOpening event received");
}

void AdController::HandleRewardedAdFailedToShow(const std::string& error) {
  if (!OnMainThread("HandleRewardedAdFailedToShow",
                    [error](AdController& c) { c.HandleRewardedAdFailedToShow(error); }))
    return;
  log::Info("RRRRRRRR admob HandleRewardedAdFailedToShow event received with message: {}", error);
}

// Earned and closed may come in either order; whichever comes second reports the outcome.
void AdController::HandleUserEarnedReward() {
  if (!OnMainThread("HandleUserEarnedReward", [](AdController& c) { c.HandleUserEarnedReward(); }))
    return;
  IsVideoRewarded = true;
  const int c = RewardCheckCount;
  RewardCheckCount = c + 1;
  if (c == 1) Guarded("RRRRRRRR Admob", [&] { ReportRewardOutcome(true, "Admob"); });
}

void AdController::HandleRewardedAdClosed() {
  if (!OnMainThread("HandleRewardedAdClosed", [](AdController& c) { c.HandleRewardedAdClosed(); }))
    return;
  log::Info("RRRRRRRR admob HandleRewardedAdClosed event received");
  IsRewardAdRequested = false;
  // The field is cleared now, but the closed ad lives on until the next one closes: destroying
  // it here would drop an earned-reward notification the kit raises after closed.
  closedRewardedAd_ = std::move(AdmobRewardedAd);
  const int c = RewardCheckCount;
  RewardCheckCount = c + 1;
  if (c == 1) {
    Guarded("RRRRRRRR Admob reward", [&] { ReportRewardOutcome(IsVideoRewarded, "Admob"); });
  }
  RequestNextRewardVideo();
}

// ---------------------------------------------------------------- Lumen notifications

platform::LumenService::LoadHandlers AdController::LumenLoadHandlers() {
  using S = const std::string&;
  platform::LumenService::LoadHandlers h;
  h.loaded = Notification<S>("OnLumenAdsLoaded",
                             [](AdController& c, S placement) { c.OnLumenAdsLoaded(placement); });
  h.failed = Notification<S, S, S>("OnLumenAdsFailedToLoad",
                                   [](AdController& c, S placement, S error, S message) {
                                     c.OnLumenAdsFailedToLoad(placement, error, message);
                                   });
  return h;
}

platform::LumenService::ShowHandlers AdController::LumenShowHandlers(
    std::shared_ptr<RewardShow> rewardShow) {
  using S = const std::string&;
  platform::LumenService::ShowHandlers h;
  h.failed = Notification<S, S, S>(
      "OnLumenAdsShowFailure", [rewardShow](AdController& c, S placement, S error, S message) {
        if (!rewardShow ||
            c.Belongs(AdType::Lumen, *rewardShow, "show failure", &RewardShow::ended))
          c.OnLumenAdsShowFailure(placement, error, message);
      });
  h.completed = Notification<S, CompletionState>(
      "OnLumenAdsShowComplete", [rewardShow](AdController& c, S placement, CompletionState state) {
        if (!rewardShow ||
            c.Belongs(AdType::Lumen, *rewardShow, "show complete", &RewardShow::ended))
          c.OnLumenAdsShowComplete(placement, state);
      });
  return h;  // show started and clicked: nothing
}

void AdController::OnLumenAdsLoaded(const std::string& placement) {
  if (!OnMainThread("OnLumenAdsLoaded",
                    [placement](AdController& c) { c.OnLumenAdsLoaded(placement); }))
    return;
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
  if (!OnMainThread("OnLumenAdsFailedToLoad", [placement, error, message](AdController& c) {
        c.OnLumenAdsFailedToLoad(placement, error, message);
      }))
    return;
  if (placement == Lumen_Interstitial_PlacementID) {
    log::Info(" IIIIIIIIIIIIII OnLumenAdsFailedToLoad Error loading Ad Unit: {} - {} - {}",
              placement, error, message);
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
  if (!OnMainThread("OnLumenAdsShowFailure", [placement, error, message](AdController& c) {
        c.OnLumenAdsShowFailure(placement, error, message);
      }))
    return;
  log::Info("Error showing Ad Unit {}: {} - {}", placement, error, message);
}

void AdController::OnLumenAdsShowComplete(const std::string& placement, CompletionState state) {
  if (!OnMainThread("OnLumenAdsShowComplete", [placement, state](AdController& c) {
        c.OnLumenAdsShowComplete(placement, state);
      }))
    return;
  log::Info(" IIIIIIIIIIIIII RRRRRRR OnLumenAdsShowComplete 1111111 Ad: {}", placement);
  if (placement != Lumen_Rewarded_PlacementID) return;
  Guarded("RRRRRRRR Lumen reward",
          [&] { ReportRewardOutcome(state == CompletionState::kCompleted, "Lumen"); });
  IsRewardAdRequested = false;
  RequestNextRewardVideo();
}

// ---------------------------------------------------------------- ironSource notifications

void AdController::SubscribeIronSource() {
  if (ironsourceSubscribed_) return;
  ironsourceSubscribed_ = true;
  // Each handler runs only while the controller lives, on the main thread.
  auto on = [this](auto body) { return Notification<>("ironSource notification", body); };
  platform::IronSourceService::Handlers h;
  h.interstitialReady =
      on([](AdController&) { log::Info("IIIIIIIIII Ironsource Interstitial ad ready event"); });
  h.interstitialLoadFailed = Notification<const std::string&>(
      "ironSource interstitial load failed", [](AdController& c, const std::string&) {
        c.IsInterstitialAdRequested = false;  // the waterfall does not go on
      });
  h.interstitialShowSucceeded = on([](AdController&) {
    log::Info("IIIIIIIIII Ironsource Interstitial ad show succeeded event");
  });
  h.interstitialShowFailed = Notification<const std::string&>(
      "ironSource interstitial show failed", [](AdController&, const std::string& error) {
        log::Info("IIIIIIIIII Ironsource Interstitial ad show failed event error={}", error);
      });
  h.interstitialClicked =
      on([](AdController&) { log::Info("IIIIIIIIII Ironsource Interstitial ad clicked event"); });
  h.interstitialOpened =
      on([](AdController&) { log::Info("IIIIIIIIII Ironsource Interstitial ad opened event"); });
  h.interstitialClosed =
      on([](AdController&) { log::Info("IIIIIIIIII Ironsource Interstitial ad closed event"); });
  // The kit's rewarded notifications name no show: they belong to its latest one, and count
  // only while that is the latest rewarded show.
  h.rewardedVideoRewarded = on([](AdController& c) {
    if (c.Belongs(AdType::IronSource, c.ironsourceShow_, "rewarded"))
      c.RewardedVideoAdRewardedEvent();
  });
  h.rewardedVideoClosed = on([](AdController& c) {
    if (c.Belongs(AdType::IronSource, c.ironsourceShow_, "closed", &RewardShow::ended))
      c.RewardedVideoAdClosedEvent();
  });
  IronSource().SetHandlers(h);
}

void AdController::RewardedVideoAdRewardedEvent() {
  if (!OnMainThread("RewardedVideoAdRewardedEvent",
                    [](AdController& c) { c.RewardedVideoAdRewardedEvent(); }))
    return;
  IsVideoRewarded = true;
}

// The outcome is the reward state when closed arrives: a reward after it does not count.
void AdController::RewardedVideoAdClosedEvent() {
  if (!OnMainThread("RewardedVideoAdClosedEvent",
                    [](AdController& c) { c.RewardedVideoAdClosedEvent(); }))
    return;
  Guarded("------- RRRRRRRRRRR Ironsoruce reward ", [&] {
    ReportRewardOutcome(IsVideoRewarded, "IronSource");
    IsRewardAdRequested = false;
    RequestNextRewardVideo();
  });
}

}  // namespace ads
