// The ad controller: the one component that talks to the three ad networks (AdMob, Lumen,
// ironSource). It loads and shows interstitials and rewarded videos for the page-action
// manager. A failed load moves on along a preference order (request waterfall); a show with
// nothing loaded on the chosen network shows the first network of the order that has something
// (show fallback). Rewarded outcomes go back to the manager's VideoWatchedSuccessfully, at most
// once per shown video. Every network notification reaches the controller on the main thread.
// A shown ad covers the current scene with a full-screen ad page until it ends.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/services/ad_sdks.h"

namespace ads {

class AdController : public platform::Component {
 public:
  enum class AdType { Admob = 0, Lumen = 1, IronSource = 2 };
  static const char* AdTypeName(AdType type);

  // AdMob's published test ad units, used instead of the settings when IsAdMobTest is on.
  static constexpr const char* kAdmobTestInterstitialID = "ca-app-pub-3940256099942544/1033173712";
  static constexpr const char* kAdmobTestRewardedID = "ca-app-pub-3940256099942544/5224354917";

  // The live controller; empty while none exists.
  static inline platform::Ref<AdController> Instance;

  // Settings. Network ids are settings, not secrets. The configuration document replaces the
  // Lumen game id and the ironSource app key before it starts those networks.
  std::string AdmobInterstialID = "ca-app-pub-5521734390610273/8301627741";
  std::string AdmobRewardedID = "ca-app-pub-5521734390610273/4193058275";
  bool IsAdMobTest = false;  // use the network's published test ad units instead
  std::string IronSourceID = "1a9e4c27d";
  std::string LumenGameID = "1234567A";
  std::string Lumen_Interstitial_PlacementID = "Interstitial_Android";
  std::string Lumen_Rewarded_PlacementID = "Rewarded_Android";
  // Devices that get AdMob's test ads: the emulator marker and six device ids.
  std::vector<std::string> AdmobTestDeviceIds{"EMULATOR",
                                              "3F8A1C0D9B2E4F67A1C3E5D7092B4D6F",
                                              "7C2D9E4A1B6F3085C7E9A2D4B6F81C3E",
                                              "A04E7B2C9D1F3A5E7C9B0D2F4A6C8E1B",
                                              "5D9F1B3E7A2C4E6081A3C5E7D9B2F4A6",
                                              "E2B4D6F8A1C3E5079B1D3F5A7C9E2B4D",
                                              "0B7E3A9C5D1F2E4A6C8B0D2F4E6A8C1D"};

  // Network state.
  std::unique_ptr<platform::AdMobService::Ad> AdmobInterstitialAd;  // none or the current one
  std::unique_ptr<platform::AdMobService::Ad> AdmobRewardedAd;
  bool IsInterstitialAdRequested = false;  // in flight, or loaded and waiting to be shown
  bool IsRewardAdRequested = false;
  bool IsInterstitialAdLoaded = false;  // Lumen has an interstitial
  bool IsRewardedAdLoaded = false;      // Lumen has a rewarded video
  bool IsVideoRewarded = false;         // the video being shown earned its reward
  int RewardCheckCount = 0;             // AdMob reward notifications for the video being shown

  int possibleInterstitialRequestTypeCount = 2;
  int possibleRewardedRequestTypeCount = 1;
  int possibleBannerRequestTypeCount = 1;
  int RequestInterstitialLoopCheckCount = 0;
  int RequestRewardedLoopCheckCount = 0;
  AdType CurrentInterstitialAdType_Request = AdType::Admob;
  AdType CurrentRewardAdType_Request = AdType::Admob;
  std::vector<AdType> Interstital_Pref_Order{AdType::Admob, AdType::IronSource};
  std::vector<AdType> Rewarded_Pref_Order{AdType::Admob, AdType::IronSource};
  std::vector<AdType> Banner_Pref_Order{AdType::Admob, AdType::IronSource};

  // Banner state: reset at start; no banner is ever loaded.
  bool IsBannerAdRequested = false;
  bool IsAdmobBannerAdLoaded = false;
  bool IsShowingAdmobBannerAd = false;
  bool IsIronsourceBannerAdLoaded = false;
  bool IsShowingIronsourceBannerAd = false;

  // Interstitials.
  void RequestAdmobInterstitial();
  void LoadLumen_InterstitialAd();
  void RequestIronSourceInterstitialAd();
  void ShowAdmobInterstitial();
  void Show_LumenInterstitialAd();
  void ShowIronSourceInterstitialAd();
  void Request_NextPossible_InterstitialAd();
  void Show_NextPossible_InterstitialAd();

  // Rewarded videos (ironSource loads its own).
  void RequestAdmobRewardedAd();
  void LoadLumen_RewardedAd();
  void ShowAdmobRewardedAd();
  void Show_LumenRewardedAd();
  void ShowIronSourceRewardedVideo();
  void Request_NextPossible_RewardedAd();
  void Show_NextPossible_RewardAd();

  bool IsIronSourceInterstitialAdAvailable() const;
  bool IsIronSourceRewardedVideoAvailable() const;

  // Start the Lumen and ironSource networks with `LumenGameID` / `IronSourceID`. A second call
  // with the same id does nothing; one with another id starts the network again with it.
  void InitLumenAds();
  void InitIronsource();
  bool IsLumenStarted() const { return !lumenStartedWith_.empty(); }
  bool IsIronsourceStarted() const { return !ironsourceStartedWith_.empty(); }

  // Interstitials shown in this run, per network name ("Admob", "Lumen", "IronSource").
  const std::map<std::string, int>& InterstitialsShown() const { return shown_; }
  // Rewarded videos whose outcome reached the manager as earned, in this run.
  int RewardedVideosCompleted() const { return rewardedCompleted_; }

  // Network notifications. Each belongs to the show that raised it: one of an ended show
  // (raised twice, or late) is logged and ignored, and an outcome is reported at most once per
  // shown video. One called on another thread is handed to the main thread's queue.
  // AdMob.
  void HandleAdLoaded();
  void HandleFailedToReceiveAd(const std::string& error);
  void HandleAdOpened();
  void HandleAdClosed();
  void HandleRewardedAdLoaded();
  void HandleRewardedAdFailedToLoad(const std::string& error);
  void HandleRewardedAdOpening();
  void HandleRewardedAdFailedToShow(const std::string& error);
  void HandleUserEarnedReward();
  void HandleRewardedAdClosed();
  // Lumen.
  void OnLumenAdsLoaded(const std::string& placement);
  void OnLumenAdsFailedToLoad(const std::string& placement, const std::string& error,
                              const std::string& message);
  void OnLumenAdsShowFailure(const std::string& placement, const std::string& error,
                             const std::string& message);
  void OnLumenAdsShowComplete(const std::string& placement,
                              platform::LumenService::ShowCompletionState state);
  // ironSource: the rewarded video earned its reward / closed (the outcome is read here).
  void RewardedVideoAdRewardedEvent();
  void RewardedVideoAdClosedEvent();

  // The application was paused or resumed: passed on to ironSource.
  void OnApplicationPause(bool paused) override;

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  // Runs `step` and logs a failure it raises as `what` + "Exception e=" + its text.
  template <class F>
  void Guarded(const char* what, F step);
  // Whether this runs on the main thread. Game state is touched there only: a notification
  // raised on another thread stops at a debug assertion, else is logged and `again` runs from
  // the main thread's queue.
  bool OnMainThread(const char* what, std::function<void(AdController&)> again);
  // A network notification for `body`, run on the main thread while the controller lives.
  template <class... Args, class F>
  std::function<void(Args...)> Notification(const char* what, F body);
  // One rewarded show, as its notifications see it.
  struct RewardShow {
    std::uint64_t serial = 0;  // 0 until shown
    bool ended = false;        // its closed, completion or show failure was heard
    bool earned = false;       // its reward was heard
  };
  // Whether a notification of `show` from `network` belongs to the latest rewarded show and,
  // when `once` names one of its flags, is the first of its kind (the flag is then set). One
  // that is not is logged and ignored.
  bool Belongs(AdType network, RewardShow& show, const char* what,
               bool RewardShow::*once = nullptr) const;
  // A show is asked for while an ad is on screen: true, with a log line; the show is refused.
  bool AdOnScreen(const char* request) const;
  // The network's page covers the scene while its ad shows; `network` names it on the page.
  void Shown(AdType network, bool rewarded);
  void ShowAdmobRewardedNow();
  void ShowLumenRewardedNow();
  void ShowIronSourceRewardedNow();
  // Reports the outcome of the rewarded video being shown, once; a second outcome for the same
  // show is dropped with a log line.
  void ReportRewardOutcome(bool isRewarded, const char* network);
  void RequestNextRewardVideo();
  void SubscribeIronSource();

  platform::LumenService::LoadHandlers LumenLoadHandlers();
  // `rewardShow` is the rewarded show the handlers belong to; none for an interstitial.
  platform::LumenService::ShowHandlers LumenShowHandlers(std::shared_ptr<RewardShow> rewardShow);

  std::unique_ptr<platform::AdMobService::Ad> closedRewardedAd_;
  std::map<std::string, int> shown_{{"Admob", 0}, {"IronSource", 0}, {"Lumen", 0}};
  std::uint64_t rewardShows_ = 0;             // rewarded videos shown in this run
  std::uint64_t outcomeReportedFor_ = 0;      // the show whose outcome went out last
  AdType rewardShowNetwork_ = AdType::Admob;  // network of the latest rewarded show
  // The show of AdmobRewardedAd (serial 0 until shown); the ad's notifications hold it.
  std::shared_ptr<RewardShow> admobRewardedShow_;
  RewardShow ironsourceShow_;  // the latest rewarded show on ironSource
  int rewardedCompleted_ = 0;
  std::string lumenStartedWith_, ironsourceStartedWith_;
  bool ironsourceSubscribed_ = false;
  std::size_t mainThread_ = 0;  // hash of the thread that created the controller
  std::shared_ptr<platform::MainThreadQueue> mainQueue_;
  platform::Ref<AdController> self_;
};

}  // namespace ads
