// A local ad network: behaves like a remote one (loads take time, fill can fail, a shown ad
// completes, is closed early or fails to show) without leaving the machine. Its notifications
// are raised on a worker thread, as a network's own thread would, and handed to the main thread
// through a MainThreadQueue, so listeners only ever run on the main thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/main_thread_queue.h"

namespace platform {

enum class AdShowOutcome { kCompleted, kClosed, kFailed };

// How one network behaves.
struct AdNetworkProfile {
  double fill_rate = 1.0;     // chance a load fills, 0 to 1
  double load_seconds = 1.0;  // unscaled seconds from a load to its answer, >= 0
  AdShowOutcome outcome = AdShowOutcome::kCompleted;
  // For a completed video: the reward notification comes before closed (true) or after it.
  bool reward_before_close = true;
  // Unscaled seconds after a shown ad ends at which its end notifications are raised once
  // more, as a network that repeats itself late does; negative: never.
  double repeat_seconds = -1.0;
};

// One profile per network; any network missing from the file keeps the default.
struct AdProfiles {
  AdNetworkProfile admob;
  AdNetworkProfile lumen;
  AdNetworkProfile ironsource;
};

// Parses a profile file's text: an object with the optional keys "admob", "lumen" and
// "ironsource", each an object with the optional keys "fill_rate" (0 to 1), "load_seconds"
// (>= 0), "outcome" ("completed", "closed" or "failed"), "reward_first" (bool) and
// "repeat_seconds" (>= 0). Unknown keys are errors, and so are NUL bytes and a key given twice
// in one object. On failure returns nullopt with `*error` naming `source` and the field, or the
// line and column (from 1) of a syntax error.
std::optional<AdProfiles> ParseAdProfiles(std::string_view text, std::string_view source,
                                          std::string* error);
// The largest profile file LoadAdProfiles reads: 1 MiB.
inline constexpr size_t kAdProfilesLimitBytes = size_t{1} << 20;
// Reads and parses `file`, which must be a regular file of at most kAdProfilesLimitBytes
// (a folder, a FIFO, a device is refused without waiting on it). Errors name the file; a
// text that is not JSON also names the line and column, and NUL bytes and a key given twice in
// one object are refused.
std::optional<AdProfiles> LoadAdProfiles(const std::filesystem::path& file, std::string* error);

// The profiles the ad networks of this run use: the default until the program sets them from
// its --ads file at start. Main thread only.
void SetActiveAdProfiles(const AdProfiles& profiles);
const AdProfiles& ActiveAdProfiles();

enum class AdEvent { kLoaded, kFailedToLoad, kOpening, kClosed, kFailedToShow, kEarnedReward };
// "Loaded", "FailedToLoad", "Opening", "Closed", "FailedToShow", "EarnedReward".
const char* AdEventName(AdEvent event);

// One ad slot of a local network. Main thread only, except where a function says otherwise.
class LocalAdNetwork {
 public:
  // A shown ad closes itself after this many unscaled seconds.
  static constexpr double kAdLengthSeconds = 5.0;
  // `show` is the serial of the show a notification came from (see LastShow); 0 for the
  // answer to a load.
  using Listener = std::function<void(AdEvent, std::uint64_t show)>;

  // `seed` makes the fill draws repeatable. `listener` runs on the main thread when `queue`
  // drains.
  LocalAdNetwork(AdNetworkProfile profile, std::shared_ptr<MainThreadQueue> queue,
                 std::uint64_t seed, Listener listener);
  // Waits for notifications still being raised; undelivered ones are dropped with the queue's
  // owner, never run against a destroyed listener.
  ~LocalAdNetwork();
  LocalAdNetwork(const LocalAdNetwork&) = delete;
  LocalAdNetwork& operator=(const LocalAdNetwork&) = delete;

  // Starts a load unless one is running or an ad is already loaded; answered load_seconds of
  // Advance time later with kLoaded or kFailedToLoad.
  void Load();
  bool IsLoaded() const { return loaded_; }
  bool IsShowing() const { return showing_; }
  // Showing, or ended with its end notifications not yet run on the main thread.
  bool IsBusy() const { return showing_ || *endsInFlight_ > 0; }
  // Shows the loaded ad (kOpening), or answers kFailedToShow when none is loaded or the profile
  // fails shows. A shown ad ends after kAdLengthSeconds of Advance time or at Close(). Each
  // call is a new show, numbered from 1.
  void Show();
  // The serial of the latest show; 0 before the first.
  std::uint64_t LastShow() const { return shows_; }
  // The player pressed the ad's close control. The profile's outcome decides what the
  // network reports: a completed video earns its reward, a closed one does not.
  void Close();
  // Moves the network's clock on by `unscaled_seconds` (>= 0).
  void Advance(double unscaled_seconds);
  // Waits until every notification raised so far has been posted to the queue (tests, and the
  // frame loop when it needs a deterministic order).
  void Settle();

 private:
  struct Repeat {
    double left;
    std::vector<AdEvent> events;
    std::uint64_t show;
  };
  // `ends` marks a show's end notifications: the network stays busy until they have run.
  void Raise(std::vector<AdEvent> events, std::uint64_t show, bool ends = false);
  void FinishShow();

  AdNetworkProfile profile_;
  std::shared_ptr<MainThreadQueue> queue_;
  std::mt19937_64 random_;
  std::shared_ptr<Listener> listener_;
  // The last notification batch raised; each batch waits for the one before, so notifications
  // reach the queue in the order they were raised.
  std::shared_future<void> lastRaise_;
  bool loading_ = false;
  bool loaded_ = false;
  bool showing_ = false;
  double loadLeft_ = 0;
  double showLeft_ = 0;
  bool fillPending_ = false;
  std::uint64_t shows_ = 0;
  std::uint64_t onScreen_ = 0;  // the show on screen, or the last one
  std::vector<Repeat> repeats_;
  // End batches raised and not yet run on the main thread; shared with the posted work.
  std::shared_ptr<int> endsInFlight_ = std::make_shared<int>(0);
};

}  // namespace platform
