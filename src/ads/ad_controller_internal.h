// Shared by the ad controller's two files only: the running engine's networks, the main-thread
// check, and the wrappers every network callback goes through.
//   ad_controller.cpp                start, requests and shows, the rewarded outcome
//   ad_controller_notifications.cpp  what each network reports back
#pragma once

#include <cassert>
#include <exception>
#include <functional>
#include <memory>
#include <thread>
#include <type_traits>

#include "ads/ad_controller.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/services/ad_network_system.h"

namespace ads::controller_internal {

namespace log = platform::log;
using AdKind = platform::AdMobService::AdKind;
using CompletionState = platform::LumenService::ShowCompletionState;

inline const char* Bool(bool value) { return value ? "True" : "False"; }

inline std::size_t ThisThread() { return std::hash<std::thread::id>{}(std::this_thread::get_id()); }

inline void ReportOffMainThread(const char* what) {
  assert(false && "an ad notification reached the game off the main thread");
  log::Error("AdController: {} arrived off the main thread; handed to the main thread", what);
}

// The running engine's networks; they live as long as the engine, longer than any controller.
inline platform::AdNetworkSystem& Networks() {
  return platform::AdNetworkSystem::Of(platform::Engine::Current());
}
inline platform::AdMobService& Admob() { return Networks().admob(); }
inline platform::LumenService& Lumen() { return Networks().lumen(); }
inline platform::IronSourceService& IronSource() { return Networks().ironsource(); }

}  // namespace ads::controller_internal

namespace ads {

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
    if (controller_internal::ThisThread() == main) {
      run();
      return;
    }
    controller_internal::ReportOffMainThread(what);
    if (auto queue = weakQueue.lock()) queue->Post(std::move(run));
  };
}

template <class F>
void AdController::Guarded(const char* what, F step) {
  try {
    step();
  } catch (const std::exception& e) {
    platform::log::Error("{} Exception e={}", what, e.what());
  } catch (...) {
    platform::log::Error("{} Exception e=unknown failure", what);
  }
}

}  // namespace ads
