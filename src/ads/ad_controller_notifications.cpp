// What the three ad networks report back to the controller: loads, failures, opens, closes
// and earned rewards. Every handler runs on the main thread.
#include <string>

#include "ads/ad_controller.h"
#include "ads/ad_controller_internal.h"
#include "ads/ad_manager.h"
#include "ads/ad_page.h"
#include "platform/core/log.h"

namespace ads {

using namespace controller_internal;

// ---------------------------------------------------------------- AdMob notifications

void AdController::HandleAdLoaded() {
  // Like the other handlers here, this starts with OnMainThread: when it answers false the current
  // call ends at once, and the lambda it was given holds what is needed to make the same call
  // again on the controller it receives.
  if (!OnMainThread("HandleAdLoaded", [](AdController& c) { c.HandleAdLoaded(); })) return;
  log::Info(" IIIIIIIII HandleAdLoaded event received");
}

void AdController::HandleFailedToReceiveAd(const std::string& error) {
  // The lambda captures error by value because the parameter is a reference, and the caller's
  // string may be gone by the time the call is repeated.
  if (!OnMainThread("HandleFailedToReceiveAd",
                    [error](AdController& c) { c.HandleFailedToReceiveAd(error); }))
    return;
  log::Info("IIIIIIIIIIIIII HandleFailedToReceiveAd event received with message: {}", error);
  // The flag goes down before the follow-up request, not after it: clearing it afterwards would
  // wipe out a flag raised by that request. A failed load therefore moves on to the next possible
  // interstitial.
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
  // The ad object is released only when no interstitial request stands. If one was made before
  // this close arrived, the field may already hold the newly requested ad, and resetting it would
  // throw that one away.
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
  // Set before the count is looked at, so that a close arriving second finds the reward and
  // reports true.
  IsVideoRewarded = true;
  // The count before the increment tells which of the two notifications this is. Starting from 0,
  // an earned reward that comes first reads 0, leaves 1 and reports nothing; the close then reads
  // 1 and reports. A further notification reads 2 and stays silent, so the pair gives one outcome.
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
  // The same count as in HandleUserEarnedReward. If the close is first it reads 0 and leaves the
  // report to the reward, which passes true outright; if it is second it reads 1 and passes on
  // IsVideoRewarded.
  const int c = RewardCheckCount;
  RewardCheckCount = c + 1;
  if (c == 1) {
    // The guard catches an exception from the report, so the request for the next video below is
    // still made.
    Guarded("RRRRRRRR Admob reward", [&] { ReportRewardOutcome(IsVideoRewarded, "Admob"); });
  }
  RequestNextRewardVideo();
}

// ---------------------------------------------------------------- Lumen notifications

platform::LumenService::LoadHandlers AdController::LumenLoadHandlers() {
  using S = const std::string&;
  platform::LumenService::LoadHandlers h;
  // S is a reference type, but Notification decays its arguments to copies, so a call handed to
  // the main thread owns its strings. The wrapper also drops the call if the controller no longer
  // exists.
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
  // Both handlers share ownership of the show's record, so it stays alive as long as they do. A
  // null record means there is nothing to match and the notification goes straight through;
  // otherwise Belongs decides, and a notification it turns down does not reach the controller's
  // handler.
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
  // The placement tells which kind of ad loaded. One that equals neither id changes nothing.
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
  // Interstitial and rewarded requests fail independently: only the flag of the placement named
  // goes down, and only that kind is asked for again.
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
  // Only kCompleted earns the reward; any other completion state reports false. The guard ends
  // with the report, so an exception there neither keeps the flag raised nor stops the next video
  // from being requested.
  Guarded("RRRRRRRR Lumen reward",
          [&] { ReportRewardOutcome(state == CompletionState::kCompleted, "Lumen"); });
  IsRewardAdRequested = false;
  RequestNextRewardVideo();
}

// ---------------------------------------------------------------- ironSource notifications

void AdController::SubscribeIronSource() {
  if (ironsourceSubscribed_) return;
  // Raised before the handlers are built, so a second call returns at once and the handlers are
  // set one time.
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
    // ironsourceShow_ is read when the notification runs, not when the handlers are set, because
    // one set of handlers serves every show. Lumen's show handlers, in contrast, capture the
    // record of their own show. No ended member is passed here, as a reward does not finish the
    // show.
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
  // Only the flag changes here; RewardedVideoAdClosedEvent reads it and does the reporting, so no
  // count is needed as it is for AdMob.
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
