// The three ad network services the game talks to, each shaped like its network's kit: AdMob
// (ad objects with their own notifications), Lumen (placements with load and show receivers)
// and ironSource (started per ad unit, asked whether an ad is ready, loads its own rewarded
// videos). Each is backed by local ad networks that follow the run's profiles. Every
// notification reaches its handler on the main thread, when the hub's queue drains. Main
// thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/services/local_ad_network.h"

namespace platform {

// What the three services share: the main-thread queue, the profiles, the seed of the fill
// draws and the clock of every ad. Outlives the services made on it.
class AdNetworkHub {
 public:
  AdNetworkHub(std::shared_ptr<MainThreadQueue> queue, AdProfiles profiles, std::uint64_t seed);
  // Moves every live ad's clock on by `unscaled_seconds`; call once a frame.
  void Advance(double unscaled_seconds);
  // Waits until every notification raised so far is in the queue.
  void Settle();
  // Whether an ad is showing, or has ended with its last notifications not yet run on the main
  // thread: a new show now would overlap it.
  bool ShowInProgress() const;
  // The ad being shown by any network, if any (the full-screen ad page reads and closes it);
  // a weak handle, as the service that owns the ad may go first.
  std::weak_ptr<LocalAdNetwork> Showing() const;

  const std::shared_ptr<MainThreadQueue>& Queue() const { return queue_; }
  const AdProfiles& Profiles() const { return profiles_; }
  // A new local ad slot on `profile`; the hub keeps only a weak handle.
  std::shared_ptr<LocalAdNetwork> MakeSlot(const AdNetworkProfile& profile,
                                           LocalAdNetwork::Listener listener);

 private:
  std::shared_ptr<MainThreadQueue> queue_;
  AdProfiles profiles_;
  std::uint64_t seed_;
  std::uint64_t slotsMade_ = 0;
  std::vector<std::weak_ptr<LocalAdNetwork>> slots_;
};

// AdMob-shaped service.
class AdMobService {
 public:
  enum class AdKind { kInterstitial, kRewarded };
  struct RequestConfiguration {
    bool childDirectedTreatmentUnspecified = true;
    std::vector<std::string> testDeviceIds;
  };
  // Each may be empty. Interstitials never raise failedToShow or userEarnedReward.
  struct Handlers {
    std::function<void()> loaded;
    std::function<void(const std::string& error)> failedToLoad;
    std::function<void()> opening;
    std::function<void()> closed;
    std::function<void(const std::string& error)> failedToShow;
    std::function<void()> userEarnedReward;
  };
  // One ad object. Destroying it drops notifications not yet delivered.
  class Ad {
   public:
    Ad(AdKind kind, std::string adUnitId, AdNetworkHub& hub, Handlers handlers);
    void Load();
    bool IsLoaded() const;
    void Show();
    const std::string& AdUnitId() const { return adUnitId_; }
    AdKind Kind() const { return kind_; }

   private:
    AdKind kind_;
    std::string adUnitId_;
    std::shared_ptr<LocalAdNetwork> slot_;
  };

  explicit AdMobService(AdNetworkHub& hub) : hub_(hub) {}
  void SetRequestConfiguration(RequestConfiguration configuration);
  const RequestConfiguration& GetRequestConfiguration() const { return configuration_; }
  // `done` runs on the main thread once started.
  void Initialize(std::function<void()> done);
  std::unique_ptr<Ad> CreateAd(AdKind kind, const std::string& adUnitId, Handlers handlers);

 private:
  AdNetworkHub& hub_;
  RequestConfiguration configuration_;
};

// Lumen-shaped service: ads are loaded and shown by placement name.
class LumenService {
 public:
  enum class ShowCompletionState { kCompleted, kSkipped };
  struct InitHandlers {
    std::function<void()> complete;
    std::function<void(const std::string& error, const std::string& message)> failed;
  };
  struct LoadHandlers {
    std::function<void(const std::string& placement)> loaded;
    std::function<void(const std::string& placement, const std::string& error,
                       const std::string& message)>
        failed;
  };
  struct ShowHandlers {
    std::function<void(const std::string& placement, const std::string& error,
                       const std::string& message)>
        failed;
    std::function<void(const std::string& placement)> started;
    std::function<void(const std::string& placement)> clicked;
    std::function<void(const std::string& placement, ShowCompletionState state)> completed;
  };

  explicit LumenService(AdNetworkHub& hub) : hub_(hub) {}
  // An empty game id fails the start ("INVALID_ARGUMENT").
  void Initialize(const std::string& gameId, bool testMode, bool loadPerPlacement,
                  InitHandlers handlers);
  bool IsInitialized() const { return initialized_; }
  // Before a successful start, loads fail with "NOT_INITIALIZED".
  void Load(const std::string& placement, LoadHandlers handlers);
  // Each show's notifications go to the `handlers` it was asked with, also when they come late.
  void Show(const std::string& placement, ShowHandlers handlers);

 private:
  struct Placement;
  Placement& PlacementFor(const std::string& name);

  AdNetworkHub& hub_;
  bool initialized_ = false;
  std::map<std::string, std::shared_ptr<Placement>> placements_;
};

// ironSource-shaped service.
class IronSourceService {
 public:
  enum class AdUnit { kRewardedVideo, kInterstitial };
  // Each may be empty.
  struct Handlers {
    std::function<void()> sdkInitializationCompleted;
    std::function<void()> interstitialReady;
    std::function<void(const std::string& error)> interstitialLoadFailed;
    std::function<void()> interstitialShowSucceeded;
    std::function<void(const std::string& error)> interstitialShowFailed;
    std::function<void()> interstitialClicked;
    std::function<void()> interstitialOpened;
    std::function<void()> interstitialClosed;
    std::function<void()> rewardedVideoRewarded;
    std::function<void()> rewardedVideoClosed;
    std::function<void()> rewardedVideoOpened;
    std::function<void()> rewardedVideoClicked;
    std::function<void()> rewardedVideoStarted;
    std::function<void()> rewardedVideoEnded;
    std::function<void(const std::string& error)> rewardedVideoShowFailed;
    std::function<void(bool available)> rewardedVideoAvailabilityChanged;
  };

  explicit IronSourceService(AdNetworkHub& hub) : hub_(hub) {}
  IronSourceService(const IronSourceService&) = delete;
  IronSourceService& operator=(const IronSourceService&) = delete;
  void SetHandlers(Handlers handlers);
  // Starts one ad unit. Once the rewarded-video unit is started, the service loads rewarded
  // videos by itself, again after each show or failed load. A notification of a show that an
  // unit's later show has replaced is logged and never reaches the handlers.
  void Init(const std::string& appKey, AdUnit unit);
  void SetNetworkStateTracking(bool on) { networkStateTracking_ = on; }
  bool NetworkStateTracking() const { return networkStateTracking_; }
  void LoadInterstitial();
  bool IsInterstitialReady() const;
  bool IsRewardedVideoAvailable() const;
  void ShowInterstitial();
  void ShowRewardedVideo();
  void OnApplicationPause(bool paused) { paused_ = paused; }
  bool Paused() const { return paused_; }

 private:
  // A notification of an earlier show than `unit`'s latest is logged and dropped.
  static bool FromEndedShow(const LocalAdNetwork& unit, const char* unitName, AdEvent event,
                            std::uint64_t show);
  void OnInterstitial(AdEvent event, std::uint64_t show);
  void OnRewarded(AdEvent event, std::uint64_t show);

  AdNetworkHub& hub_;
  std::shared_ptr<Handlers> handlers_ = std::make_shared<Handlers>();
  std::shared_ptr<LocalAdNetwork> interstitial_;
  std::shared_ptr<LocalAdNetwork> rewarded_;
  bool networkStateTracking_ = false;
  bool paused_ = false;
};

}  // namespace platform
