// How the device reaches the internet, as game code sees it. Plain state: a front end or a test
// sets it; headless runs report no network, so nothing offers what needs one. Main thread only.
#pragma once

namespace platform {

enum class NetworkReachability {
  NotReachable = 0,
  ReachableViaCarrierDataNetwork = 1,  // the carrier's data network
  ReachableViaLocalAreaNetwork = 2,    // Wi-Fi or cable
};

class Reachability {
 public:
  static NetworkReachability internetReachability() { return state_; }
  static void Set(NetworkReachability state) { state_ = state; }
  // Back to NotReachable.
  static void Reset() { state_ = NetworkReachability::NotReachable; }

 private:
  static inline NetworkReachability state_ = NetworkReachability::NotReachable;
};

}  // namespace platform
