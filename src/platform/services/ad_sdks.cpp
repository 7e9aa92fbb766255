/*
 * Translates the events of simulated ad slots into the callbacks of three different ad kits. The
 * hub makes the slots, gives each its own seed and moves their clocks, while the services own them
 * and pass in a listener that maps each AdEvent to handlers. Advance is meant to run before Settle
 * in a frame, so that what the clocks raise is already queued when the queue drains. Answers that
 * need no slot, such as start results, are also posted to that queue, so a caller is not called
 * back from inside its own request. The services differ mainly in how they treat a show's number:
 * AdMob ignores it, Lumen looks up a receiver by it, and ironSource uses it to drop events of
 * replaced shows.
 */
#include "platform/services/ad_sdks.h"

#include <algorithm>

#include "platform/core/log.h"

namespace platform {

AdNetworkHub::AdNetworkHub(std::shared_ptr<MainThreadQueue> queue, AdProfiles profiles,
                           std::uint64_t seed)
    : queue_(std::move(queue)), profiles_(profiles), seed_(seed) {}

// The seed depends on creation order: with a hub seed of 7 the first slot gets 7000021 and the
// second 7000022. Making slots in another order therefore changes which fills each one draws, even
// with the same run seed. The unsigned arithmetic wraps on overflow.
std::shared_ptr<LocalAdNetwork> AdNetworkHub::MakeSlot(const AdNetworkProfile& profile,
                                                       LocalAdNetwork::Listener listener) {
  // Each slot draws from its own seed, so one network's loads never shift another's fills.
  auto slot = std::make_shared<LocalAdNetwork>(profile, queue_, seed_ * 1000003u + slotsMade_++,
                                               std::move(listener));
  // Goes in as a weak handle, so the returned pointer is what keeps the slot alive; a caller that
  // drops it ends the slot, and the next Advance removes the expired entry.
  slots_.push_back(slot);
  return slot;
}

void AdNetworkHub::Advance(double unscaled_seconds) {
  std::erase_if(slots_, [](const auto& slot) { return slot.expired(); });
  // A copy: a notification never runs here, but a slot may be made by a later call.
  const auto slots = slots_;
  // Locking holds the slot for the length of the call, even if its owner lets go meanwhile.
  for (const auto& weak : slots) {
    if (auto slot = weak.lock()) slot->Advance(unscaled_seconds);
  }
}

void AdNetworkHub::Settle() {
  for (const auto& weak : slots_) {
    if (auto slot = weak.lock()) slot->Settle();
  }
}

// Wider than Showing(): a slot can still be busy here after its ad has left the screen, so an
// empty Showing() does not mean that a new show may start.
bool AdNetworkHub::ShowInProgress() const {
  return std::any_of(slots_.begin(), slots_.end(), [](const auto& weak) {
    auto slot = weak.lock();
    return slot && slot->IsBusy();
  });
}

std::weak_ptr<LocalAdNetwork> AdNetworkHub::Showing() const {
  for (const auto& weak : slots_) {
    if (auto slot = weak.lock(); slot && slot->IsShowing()) return slot;
  }
  return {};
}

// AdMob

AdMobService::Ad::Ad(AdKind kind, std::string adUnitId, AdNetworkHub& hub, Handlers handlers)
    : kind_(kind), adUnitId_(std::move(adUnitId)) {
  const bool rewarded = kind == AdKind::kRewarded;
  // The handlers are copied into the listener and the Ad itself is not captured, so the slot never
  // points back at the object that owns it. The show number is left unnamed because an AdMob
  // handler has no use for it.
  slot_ = hub.MakeSlot(hub.Profiles().admob, [handlers, rewarded](AdEvent event, std::uint64_t) {
    // Calling an empty std::function throws, so unset handlers are skipped here once for all the
    // cases below.
    auto call = [](const auto& handler, auto... args) {
      if (handler) handler(args...);
    };
    switch (event) {
      case AdEvent::kLoaded:
        call(handlers.loaded);
        break;
      case AdEvent::kFailedToLoad:
        call(handlers.failedToLoad, std::string("No fill."));
        break;
      case AdEvent::kOpening:
        call(handlers.opening);
        break;
      case AdEvent::kClosed:
        call(handlers.closed);
        break;
      case AdEvent::kFailedToShow:
        if (rewarded) call(handlers.failedToShow, std::string("The ad is not ready."));
        break;
      case AdEvent::kEarnedReward:
        if (rewarded) call(handlers.userEarnedReward);
        break;
    }
  });
}

void AdMobService::Ad::Load() { slot_->Load(); }
bool AdMobService::Ad::IsLoaded() const { return slot_->IsLoaded(); }
void AdMobService::Ad::Show() { slot_->Show(); }

void AdMobService::SetRequestConfiguration(RequestConfiguration configuration) {
  configuration_ = std::move(configuration);
}

void AdMobService::Initialize(std::function<void()> done) {
  // The check comes before posting because an empty function would throw when the queue ran it.
  if (done) hub_.Queue()->Post(std::move(done));
}

std::unique_ptr<AdMobService::Ad> AdMobService::CreateAd(AdKind kind, const std::string& adUnitId,
                                                         Handlers handlers) {
  return std::make_unique<Ad>(kind, adUnitId, hub_, std::move(handlers));
}

// Lumen

struct LumenService::Placement {
  // One show of the placement: the receiver it was asked with, and whether it earned.
  struct Show {
    ShowHandlers handlers;
    bool earned = false;
  };
  // A late notification finds the receiver of its own show among the last few.
  static constexpr std::size_t kShowsKept = 8;
  std::string name;
  // Owned here, while the slot's listener refers back to the placement weakly.
  std::shared_ptr<LocalAdNetwork> slot;
  // One receiver per placement: a new Load replaces it, so a load still under way reports to the
  // latest caller.
  LoadHandlers load;
  // Keyed by the slot's show number, so the first entry is the one with the lowest number and is
  // dropped first.
  std::map<std::uint64_t, Show> shows;
};

void LumenService::Initialize(const std::string& gameId, bool /*testMode*/,
                              bool /*loadPerPlacement*/, InitHandlers handlers) {
  const bool ok = !gameId.empty();
  // Set at once, not when the callback runs, so a Load straight after a successful Initialize is
  // accepted. A later call with an empty id turns loads off again.
  initialized_ = ok;
  hub_.Queue()->Post([handlers, ok] {
    if (ok && handlers.complete) handlers.complete();
    if (!ok && handlers.failed) handlers.failed("INVALID_ARGUMENT", "the game id is empty");
  });
}

// Creates the placement and its slot on first use and returns the same one afterwards. The
// reference stays valid as the map grows, since the placement lives behind a shared pointer.
LumenService::Placement& LumenService::PlacementFor(const std::string& name) {
  auto& placement = placements_[name];
  if (!placement) {
    placement = std::make_shared<Placement>();
    placement->name = name;
    // The completion state needs the reward before the close, whatever the file says.
    AdNetworkProfile profile = hub_.Profiles().lumen;
    profile.reward_before_close = true;
    // A strong pointer in the listener would close a cycle from placement to slot to listener and
    // back, and neither would ever be freed.
    std::weak_ptr<Placement> weak = placement;
    placement->slot = hub_.MakeSlot(profile, [weak](AdEvent event, std::uint64_t show) {
      auto p = weak.lock();
      if (!p) return;
      // Load events are handled before the show lookup because they belong to the placement's load
      // receiver, not to a show.
      if (event == AdEvent::kLoaded) {
        if (p->load.loaded) p->load.loaded(p->name);
        return;
      }
      if (event == AdEvent::kFailedToLoad) {
        if (p->load.failed) p->load.failed(p->name, "NO_FILL", "No fill for the placement");
        return;
      }
      // A show's notifications go to the receiver that show was asked with.
      auto found = p->shows.find(show);
      if (found == p->shows.end()) {
        log::Warning("Lumen: {} of show {} of placement {} came after its receiver was dropped",
                     AdEventName(event), show, p->name);
        return;
      }
      Placement::Show& s = found->second;
      switch (event) {
        case AdEvent::kOpening:
          s.earned = false;
          if (s.handlers.started) s.handlers.started(p->name);
          break;
        case AdEvent::kEarnedReward:
          // Only remembered here; the kit has no reward callback. If the reward came before the
          // close, completed reports kCompleted, otherwise kSkipped.
          s.earned = true;
          break;
        case AdEvent::kClosed:
          if (s.handlers.completed)
            s.handlers.completed(p->name, s.earned ? ShowCompletionState::kCompleted
                                                   : ShowCompletionState::kSkipped);
          break;
        case AdEvent::kFailedToShow:
          if (s.handlers.failed)
            s.handlers.failed(p->name, "NOT_READY", "The placement is not ready");
          break;
        case AdEvent::kLoaded:
        case AdEvent::kFailedToLoad:
          break;
      }
    });
  }
  return *placement;
}

void LumenService::Load(const std::string& placement, LoadHandlers handlers) {
  if (!initialized_) {
    hub_.Queue()->Post([placement, handlers] {
      if (handlers.failed) handlers.failed(placement, "NOT_INITIALIZED", "Lumen is not started");
    });
    return;
  }
  Placement& p = PlacementFor(placement);
  p.load = std::move(handlers);
  if (p.slot->IsLoaded()) {
    // Already loaded: the kit answers at once.
    hub_.Queue()->Post([weak = std::weak_ptr<Placement>(placements_[placement])] {
      if (auto live = weak.lock(); live && live->load.loaded) live->load.loaded(live->name);
    });
    return;
  }
  p.slot->Load();
}

void LumenService::Show(const std::string& placement, ShowHandlers handlers) {
  Placement& p = PlacementFor(placement);
  // The slot must show first, because LastShow() then gives the number to file the receiver under.
  // Storing it afterwards is early enough, as notifications wait for the queue to drain. With
  // shows 1 to 9 filed, the loop below drops show 1 and keeps 2 to 9.
  p.slot->Show();
  p.shows[p.slot->LastShow()].handlers = std::move(handlers);
  while (p.shows.size() > Placement::kShowsKept) p.shows.erase(p.shows.begin());
}

// ironSource

void IronSourceService::SetHandlers(Handlers handlers) { *handlers_ = std::move(handlers); }

// Each unit's slot is made once; repeating the call for a started unit only posts the completion
// again. The listeners capture this, so a copied service would have slots reporting to the
// original.
void IronSourceService::Init(const std::string& appKey, AdUnit unit) {
  if (appKey.empty()) return;  // the kit stays unstarted without an app key
  if (unit == AdUnit::kInterstitial && !interstitial_) {
    interstitial_ =
        hub_.MakeSlot(hub_.Profiles().ironsource,
                      [this](AdEvent event, std::uint64_t show) { OnInterstitial(event, show); });
  }
  if (unit == AdUnit::kRewardedVideo && !rewarded_) {
    rewarded_ =
        hub_.MakeSlot(hub_.Profiles().ironsource,
                      [this](AdEvent event, std::uint64_t show) { OnRewarded(event, show); });
    rewarded_->Load();
  }
  // The weak handle makes the post do nothing once the service is gone. SetHandlers assigns into
  // the same shared object, so handlers replaced before the drain are the ones called.
  hub_.Queue()->Post([handlers = std::weak_ptr<Handlers>(handlers_)] {
    if (auto h = handlers.lock(); h && h->sdkInitializationCompleted)
      h->sdkInitializationCompleted();
  });
}

void IronSourceService::LoadInterstitial() {
  if (interstitial_) {
    interstitial_->Load();
  } else if (handlers_->interstitialLoadFailed) {
    hub_.Queue()->Post([handlers = std::weak_ptr<Handlers>(handlers_)] {
      // Checked again because the handlers may have been replaced between the post and the drain.
      if (auto h = handlers.lock(); h && h->interstitialLoadFailed)
        h->interstitialLoadFailed("the interstitial unit is not started");
    });
  }
}

bool IronSourceService::IsInterstitialReady() const {
  return interstitial_ && interstitial_->IsLoaded();
}

bool IronSourceService::IsRewardedVideoAvailable() const {
  return rewarded_ && rewarded_->IsLoaded();
}

void IronSourceService::ShowInterstitial() {
  if (interstitial_) interstitial_->Show();
}

void IronSourceService::ShowRewardedVideo() {
  if (rewarded_) rewarded_->Show();
}

// With show 3 the latest, an event of show 2 is logged and stopped, while events of show 3 or with
// number 0 pass. A reward that arrives after its close still passes until another show takes over
// as the latest.
bool IronSourceService::FromEndedShow(const LocalAdNetwork& unit, const char* unitName,
                                      AdEvent event, std::uint64_t show) {
  // The kit's notifications carry no show, so one of an earlier show stops here.
  if (show == 0 || show == unit.LastShow()) return false;
  log::Warning(
      "ironSource: {} {} of show {} came after that show ended (show {} is the latest); "
      "ignored",
      unitName, AdEventName(event), show, unit.LastShow());
  return true;
}

void IronSourceService::OnInterstitial(AdEvent event, std::uint64_t show) {
  // The slot pointer is set here, since this runs from the listener of the slot that Init stored
  // in it.
  if (FromEndedShow(*interstitial_, "interstitial", event, show)) return;
  const Handlers& h = *handlers_;
  switch (event) {
    case AdEvent::kLoaded:
      if (h.interstitialReady) h.interstitialReady();
      break;
    case AdEvent::kFailedToLoad:
      if (h.interstitialLoadFailed) h.interstitialLoadFailed("No fill");
      break;
    case AdEvent::kOpening:
      if (h.interstitialOpened) h.interstitialOpened();
      // The kit has separate opened and succeeded callbacks, and both come from the single opening
      // event, in this order.
      if (h.interstitialShowSucceeded) h.interstitialShowSucceeded();
      break;
    case AdEvent::kClosed:
      if (h.interstitialClosed) h.interstitialClosed();
      break;
    case AdEvent::kFailedToShow:
      if (h.interstitialShowFailed) h.interstitialShowFailed("No ads to show");
      break;
    case AdEvent::kEarnedReward:
      break;
  }
}

// Keeps the unit stocked: a failed load, a close and a failed show each end by asking for the next
// video. Opening asks for none, so the reload waits until the show is over. Availability is
// reported as true on a load and as false on a failed load or an opening.
void IronSourceService::OnRewarded(AdEvent event, std::uint64_t show) {
  if (FromEndedShow(*rewarded_, "rewarded video", event, show)) return;
  const Handlers& h = *handlers_;
  switch (event) {
    case AdEvent::kLoaded:
      if (h.rewardedVideoAvailabilityChanged) h.rewardedVideoAvailabilityChanged(true);
      break;
    case AdEvent::kFailedToLoad:
      if (h.rewardedVideoAvailabilityChanged) h.rewardedVideoAvailabilityChanged(false);
      rewarded_->Load();  // loads its own videos: tries again after its load time
      break;
    case AdEvent::kOpening:
      if (h.rewardedVideoAvailabilityChanged) h.rewardedVideoAvailabilityChanged(false);
      if (h.rewardedVideoOpened) h.rewardedVideoOpened();
      if (h.rewardedVideoStarted) h.rewardedVideoStarted();
      break;
    case AdEvent::kEarnedReward:
      // One reward event stands for both the end of the video and the reward, so a skipped video
      // raises neither.
      if (h.rewardedVideoEnded) h.rewardedVideoEnded();
      if (h.rewardedVideoRewarded) h.rewardedVideoRewarded();
      break;
    case AdEvent::kClosed:
      if (h.rewardedVideoClosed) h.rewardedVideoClosed();
      rewarded_->Load();
      break;
    case AdEvent::kFailedToShow:
      if (h.rewardedVideoShowFailed) h.rewardedVideoShowFailed("No ads to show");
      rewarded_->Load();
      break;
  }
}

}  // namespace platform
