/*
 * Loads and shows interstitials and rewarded videos on three ad networks, with one request in
 * flight per kind and one ad on screen at a time. A request sets its kind's requested flag,
 * records the network and raises a loop counter; the Request_NextPossible methods read the last
 * two to choose the following network or to stop. A show is refused while an ad is on screen,
 * otherwise it uses the loaded ad or falls back to the first ready network in the preference
 * order. Rewarded shows are numbered by rewardShows_, and late or repeated notifications and
 * outcomes are dropped by comparing numbers. Awake has to run first, because it records the main
 * thread and the queue that off-thread notifications are sent to.
 */
#include "ads/ad_controller.h"

#include <algorithm>
#include <functional>

#include "ads/ad_controller_internal.h"
#include "ads/ad_manager.h"
#include "ads/ad_page.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/services/ad_network_system.h"

namespace ads {

using namespace controller_internal;

// These names are also the keys of shown_, which starts with one zero entry per network. Changing
// a spelling here alone would make Shown count under a new key and leave the old one at zero.
const char* AdController::AdTypeName(AdType type) {
  switch (type) {
    case AdType::Admob:
      return "Admob";
    case AdType::Lumen:
      return "Lumen";
    case AdType::IronSource:
      return "IronSource";
  }
  // Reached only for a value outside the enumeration, since the switch returns for each of the
  // three networks.
  return "?";
}

// ---------------------------------------------------------------- creation and start

void AdController::Awake() {
  Instance = platform::Ref<AdController>(this);
  self_ = platform::Ref<AdController>(this);
  // Awake must run on the main thread: whichever thread runs it becomes the one OnMainThread
  // compares against.
  mainThread_ = ThisThread();
  mainQueue_ = platform::Engine::Current().mainThread();
  Networks();
}

void AdController::OnDestroy() {
  // The ad objects go with the controller; their undelivered notifications are dropped.
  AdmobInterstitialAd.reset();
  AdmobRewardedAd.reset();
  closedRewardedAd_.reset();
  // Cleared only while it still names this controller, so destroying an old one does not
  // unregister a newer one that has taken its place.
  if (Instance.get() == this) Instance = {};
}

void AdController::Start() {
  IsInterstitialAdRequested = IsRewardAdRequested = false;
  IsInterstitialAdLoaded = IsRewardedAdLoaded = false;
  IsBannerAdRequested = IsAdmobBannerAdLoaded = IsShowingAdmobBannerAd = false;
  IsIronsourceBannerAdLoaded = IsShowingIronsourceBannerAd = false;
  IsVideoRewarded = false;
  // The test ids overwrite the settings themselves, so the requests below need no test switch of
  // their own. This has to happen before the first AdMob request, because the id is read when the
  // ad object is created.
  if (IsAdMobTest) {
    AdmobInterstialID = kAdmobTestInterstitialID;
    AdmobRewardedID = kAdmobTestRewardedID;
  }
  platform::AdMobService::RequestConfiguration configuration;
  configuration.childDirectedTreatmentUnspecified = true;
  configuration.testDeviceIds = AdmobTestDeviceIds;
  // Set before Initialize, so the test device list is already in place when the network starts.
  Admob().SetRequestConfiguration(configuration);
  Admob().Initialize(Notification<>(
      "AdMob start", [](AdController&) { log::Info("IIIIIIIIIIIII Admob Init Complete"); }));
}

// Handlers run game callbacks that touch the interface and the store, so they never run on a
// network's own thread.
bool AdController::OnMainThread(const char* what, std::function<void(AdController&)> again) {
  // True lets the calling handler go on. On false the handler must return at once, because `again`
  // does the work later from the main queue.
  if (ThisThread() == mainThread_) return true;
  ReportOffMainThread(what);
  // The queued task holds a Ref and not a bare pointer. If the controller is destroyed before the
  // queue gets to the task, get() yields null and the notification is dropped.
  mainQueue_->Post([self = self_, again = std::move(again)] {
    if (AdController* c = self.get()) again(*c);
  });
  return false;
}


// The tests run from never shown, to outdated, to repeated, and the flag is set only after the
// first two pass, so a rejected notification leaves the show's flags alone. The method can be
// const because it changes only the record passed in.
bool AdController::Belongs(AdType network, RewardShow& show, const char* what,
                           bool RewardShow::*once) const {
  if (show.serial == 0) {
    log::Warning("AdController: {} {} with no rewarded video of its own shown; ignored",
                 AdTypeName(network), what);
    return false;
  }
  // Serials grow by one per rewarded show on any network. If video 2 was on AdMob and video 3 has
  // since started on Lumen, a late AdMob notification holding serial 2 fails here, as 2 is not 3.
  if (show.serial != rewardShows_) {
    log::Warning(
        "AdController: {} {} of rewarded video {} came after that video ended (video {} on {} is "
        "the latest); ignored",
        AdTypeName(network), what, show.serial, rewardShows_, AdTypeName(rewardShowNetwork_));
    return false;
  }
  if (once) {
    // `once` is a pointer to a member, so one test serves both flags. AdMob's closed and
    // failed-to-show notifications both pass `ended`, so whichever comes first ends the show and
    // the other is ignored.
    if (show.*once) {
      log::Warning("AdController: {} {} of rewarded video {} came twice; ignored",
                   AdTypeName(network), what, show.serial);
      return false;
    }
    show.*once = true;
  }
  return true;
}

// Asks the hub shared by the networks, so an ad of one network also blocks a show on another.
bool AdController::AdOnScreen(const char* request) const {
  if (!Networks().hub().ShowInProgress()) return false;
  log::Warning("AdController: {} asked for while an ad is on screen; refused", request);
  return true;
}


void AdController::InitLumenAds() {
  // An empty id never counts as started, so a call with one always goes on to Initialize.
  if (lumenStartedWith_ == LumenGameID && !LumenGameID.empty()) {
    log::Info("Lumen Ads already started with game id {}", LumenGameID);
    return;
  }
  // Recorded before the network answers, so a second call with the same id during the start is
  // skipped as well. The failure handler below clears it again.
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
  // Set before the two Init calls; from here on IsIronsourceStarted reports true, whatever the
  // network answers later.
  ironsourceStartedWith_ = IronSourceID;
  // The rewarded and interstitial units are started separately with the same key. Interstitial
  // loads depend on the second call.
  IronSource().Init(IronSourceID, platform::IronSourceService::AdUnit::kRewardedVideo);
  IronSource().Init(IronSourceID, platform::IronSourceService::AdUnit::kInterstitial);
  SubscribeIronSource();
  IronSource().SetNetworkStateTracking(true);
}

void AdController::OnApplicationPause(bool paused) { IronSource().OnApplicationPause(paused); }

// ---------------------------------------------------------------- interstitial requests

void AdController::RequestAdmobInterstitial() {
  log::Info("IIIIIIIIIIIIII Request Admob Interstitial 1111111");
  // The flag covers both a load in flight and a loaded ad waiting to be shown; the second test
  // catches a loaded ad whose flag is already clear. Without this guard a repeated call would
  // destroy a usable ad in the reset below.
  if (IsInterstitialAdRequested || (AdmobInterstitialAd && AdmobInterstitialAd->IsLoaded())) {
    log::Info("IIIIIIIIIIIIII Admob Ad Ready Already(interstitial) so returning");
    return;
  }
  log::Info("IIIIIIIIIIIIII Request Admob Interstitial 22222");
  AdmobInterstitialAd.reset();
  // The flag, the network and the counter are set before Load, so that a failure handler moving
  // along the waterfall finds the state of this request and not of the one before it.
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
  // The handlers are handed over at creation, so they are all in place before Load starts.
  AdmobInterstitialAd = Admob().CreateAd(AdKind::kInterstitial, AdmobInterstialID, h);
  AdmobInterstitialAd->Load();
}

void AdController::LoadLumen_InterstitialAd() {
  log::Info("IIIIIIIIII Loading Lumen  1111111 Interstitial Ad: {}", LumenGameID);
  // Lumen has no ad object to ask, so IsInterstitialAdLoaded is the controller's own record of a
  // loaded interstitial. The show methods clear it when they use the ad.
  if (IsInterstitialAdRequested || IsInterstitialAdLoaded) {
    log::Info(
        "IIIIIIIIII LoadLumen_InterstitialAd 2222222 already requested or loaded so returning");
    return;
  }
  CurrentInterstitialAdType_Request = AdType::Lumen;
  ++RequestInterstitialLoopCheckCount;
  IsInterstitialAdRequested = true;
  // Rewarded loads use the same set of handlers; their notifications carry the placement id, which
  // tells the two kinds apart.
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
  // The subscription has to come first, because the result of this load arrives as a notification.
  IronSource().LoadInterstitial();
}

void AdController::Request_NextPossible_InterstitialAd() {
  log::Info(
      "IIIIIIIIIIIIII Request_NextPossible_InterstitialAd CurrentInterstitialAdType_Request={}",
      AdTypeName(CurrentInterstitialAdType_Request));
  // The counter goes up once per request actually sent. With a limit of 2 and the order Admob,
  // IronSource, a failed AdMob request leaves it at 1 and ironSource is tried; that raises it to
  // 2, and a further failure stops here.
  if (RequestInterstitialLoopCheckCount >= possibleInterstitialRequestTypeCount) {
    log::Info("IIIIIIIIIIIIII Request_NextPossible_InterstitialAd Loop Check Finished");
    return;
  }
  const auto& order = Interstital_Pref_Order;
  if (order.empty()) return;  // nothing to move on to (a count without an order)
  auto at = std::find(order.begin(), order.end(), CurrentInterstitialAdType_Request);
  // A network missing from the order gives -1, which the increment below turns into 0, the head of
  // the list. Lumen with the order Admob, IronSource therefore moves on to Admob.
  int i = at == order.end() ? -1 : static_cast<int>(at - order.begin());
  log::Info("IIIIIIIIII Request_NextPossible_InterstitialAd Index 111 ={}", i);
  i = i + 1;
  log::Info("IIIIIIIIII Request_NextPossible_InterstitialAd Index 222 ={}", i);
  // Wraps past the end: in a list of two, index 1 becomes 2 and then 0.
  i = i % static_cast<int>(order.size());
  log::Info("IIIIIIIIII Request_NextPossible_InterstitialAd Index 333 ={}", i);
  // The methods called here return without loading while IsInterstitialAdRequested is set, so the
  // failed request must have cleared it before this runs.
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
  // Only interstitials are counted here. Rewarded videos are counted in ReportRewardOutcome, once
  // their reward is known to be earned.
  if (opened && !rewarded) ++shown_[AdTypeName(network)];
}

void AdController::ShowAdmobInterstitial() {
  log::Info("IIIIIIIIIIIIII ShowAdmobInterstitial 111111111");
  if (AdOnScreen("ShowAdmobInterstitial")) return;
  if (AdmobInterstitialAd && AdmobInterstitialAd->IsLoaded()) {
    log::Info("IIIIIIIIIIIIII ShowAdmobInterstitial 22222");
    // The flag also stood for the loaded ad, which is now used up. Left set, it would make every
    // later interstitial request return early, on all three networks.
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
    // Both flags are cleared before the show, so this ad cannot be shown a second time and a new
    // request is possible.
    IsInterstitialAdLoaded = false;
    IsInterstitialAdRequested = false;
    // The null show marks the handlers as those of an interstitial, which has no serial and no
    // reward to track.
    Lumen().Show(Lumen_Interstitial_PlacementID, LumenShowHandlers(nullptr));
    Shown(AdType::Lumen, false);
  } else {
    log::Info("IIIIIIIIII Call Show_NextPossible_InterstitialAd");
    Show_NextPossible_InterstitialAd();
  }
}

void AdController::ShowIronSourceInterstitialAd() {
  // Read before the on-screen check only so that the log line shows it even when the show is
  // refused.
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
  // Checked again although the Show methods have done so, because this method is public and can be
  // called directly.
  if (AdOnScreen("Show_NextPossible_InterstitialAd")) return;
  // Only networks in the preference order are tried. With the order Admob, IronSource, a loaded
  // Lumen interstitial is not used here, though Show_LumenInterstitialAd would show it.
  for (AdType network : Interstital_Pref_Order) {
    switch (network) {
      case AdType::Admob:
        if (AdmobInterstitialAd && AdmobInterstitialAd->IsLoaded()) {
          IsInterstitialAdRequested = false;
          AdmobInterstitialAd->Show();
          Shown(network, false);
          return;
        }
        // Leaves the switch and not the loop, so the next network is tried after the log line
        // below. That line therefore appears once for each network passed over, not once per call.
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
  // The same guard as for interstitials, but on the rewarded flag, so a request of one kind never
  // blocks the other.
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
  // The handlers below and this member share one record. The serial is still 0, so a show
  // notification that arrives before the ad is shown is rejected by Belongs.
  admobRewardedShow_ = show;
  platform::AdMobService::Handlers h;
  h.loaded =
      Notification<>("HandleRewardedAdLoaded", [](AdController& c) { c.HandleRewardedAdLoaded(); });
  h.failedToLoad = Notification<const std::string&>(
      "HandleRewardedAdFailedToLoad",
      [](AdController& c, const std::string& error) { c.HandleRewardedAdFailedToLoad(error); });
  // Opening passes no flag and so is checked only against the latest serial; a repeated one is let
  // through.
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
  // The reward has its own flag, apart from `ended`, so hearing the close first does not by itself
  // block the reward of the same show.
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
  // The placement id alone makes this a rewarded load; the handlers are the ones used for
  // interstitials.
  Lumen().Load(Lumen_Rewarded_PlacementID, LumenLoadHandlers());
}

void AdController::Request_NextPossible_RewardedAd() {
  log::Info("RRRRRRRR Request_NextPossible_RewardedAd CurrentRewardAdType_Request={}",
            AdTypeName(CurrentRewardAdType_Request));
  // With the default limit of 1, the first request already brings the counter to 1, so a failed
  // rewarded load tries no other network until the limit is raised or the counter lowered.
  if (RequestRewardedLoopCheckCount >= possibleRewardedRequestTypeCount) {
    log::Info("RRRRRRRR Request_NextPossible_RewardedAd Loop Check Finished");
    return;
  }
  const auto& order = Rewarded_Pref_Order;
  if (order.empty()) return;
  auto at = std::find(order.begin(), order.end(), CurrentRewardAdType_Request);
  int i = at == order.end() ? -1 : static_cast<int>(at - order.begin());
  log::Info("RRRRRRRR Request_NextPossible_RewardedAd Index 11111 ={}", i);
  // The same step as for interstitials: not found gives -1 and then 0, and the last entry wraps to
  // 0. With the order Admob, IronSource, a failed AdMob request goes from 0 to 1, which is
  // ironSource.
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
  // Callers must have checked that AdmobRewardedAd exists and is loaded, since it is used below
  // without a test.
  RewardCheckCount = 0;
  IsVideoRewarded = false;
  ++rewardShows_;
  rewardShowNetwork_ = AdType::Admob;
  // Writes into the shared record instead of replacing the pointer: the ad's handlers hold that
  // same record, and a new one would leave them with serial 0. It comes before Show, so
  // notifications raised during the show already match, and it also resets `ended` and `earned`.
  if (admobRewardedShow_) *admobRewardedShow_ = RewardShow{rewardShows_};
  AdmobRewardedAd->Show();
  Shown(AdType::Admob, true);
}

void AdController::ShowLumenRewardedNow() {
  // Cleared before the show, so the same loaded video cannot be offered twice.
  IsRewardedAdLoaded = false;
  IsVideoRewarded = false;
  ++rewardShows_;
  rewardShowNetwork_ = AdType::Lumen;
  // These handlers are made at show time, so unlike AdMob's they can be given a record that
  // already has its serial.
  Lumen().Show(Lumen_Rewarded_PlacementID,
               LumenShowHandlers(std::make_shared<RewardShow>(RewardShow{rewardShows_})));
  Shown(AdType::Lumen, true);
}

void AdController::ShowIronSourceRewardedNow() {
  IsVideoRewarded = false;
  ++rewardShows_;
  rewardShowNetwork_ = AdType::IronSource;
  // ironSource has no ad object or per-show handlers here, so its current show is a plain member,
  // overwritten by each new one. It must be set before the video starts.
  ironsourceShow_ = RewardShow{rewardShows_};
  IronSource().ShowRewardedVideo();
  Shown(AdType::IronSource, true);
}

void AdController::ShowAdmobRewardedAd() {
  log::Info("RRRRR Show Admob reward ad 11111");
  // Refusing here matters for more than the screen: starting a new show would raise rewardShows_
  // and make the running video's notifications look outdated, losing its reward.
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
  // No loaded flag is kept for ironSource; the network itself is asked each time, as it loads its
  // own videos.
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
  // The first ready network wins, so list order is priority. A network that was asked for by name
  // and was not ready gets no special treatment here.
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
  // Reached only when no network in the order had a video. No show number was used and no outcome
  // is reported; the player just gets this message.
  if (auto* manager = AdManager::instance.get())
    manager->ShowToast("Reward Ad not available at this time");
}

void AdController::ReportRewardOutcome(bool isRewarded, const char* network) {
  // Drops an outcome that arrives before any video was shown, or a second one for the same video.
  // With rewardShows_ at 3 and outcomeReportedFor_ at 2 the outcome goes out and the latter
  // becomes 3, so a repeat stops here.
  if (rewardShows_ == 0 || outcomeReportedFor_ == rewardShows_) {
    log::Warning("AdController: a second {} outcome ({}) for rewarded video {} dropped", network,
                 Bool(isRewarded), rewardShows_);
    return;
  }
  // Set before the manager is called, so an outcome raised from inside that call is already seen
  // as a repeat.
  outcomeReportedFor_ = rewardShows_;
  if (isRewarded) ++rewardedCompleted_;
  // An unearned video is reported too, with false, so the manager hears of both endings.
  if (auto* manager = AdManager::instance.get()) manager->VideoWatchedSuccessfully(isRewarded);
}

void AdController::RequestNextRewardVideo() {
  // Goes through the manager instead of calling a load method directly, so the choice of network
  // is not made here. Without a live manager nothing is requested.
  if (auto* manager = AdManager::instance.get()) manager->RequestRewardVideo();
}
}  // namespace ads
