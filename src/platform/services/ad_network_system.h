// The ad networks of a running engine: one hub and one service per network, made on first use
// with the run's profiles. Each frame, before the main-thread queue drains, the hub's clocks move
// on by the frame's unscaled length and the notifications raised meanwhile are waited for, so a
// load that finishes in a frame is heard in that frame. Main thread only.
#pragma once

#include <cstdint>

#include "platform/core/engine.h"
#include "platform/services/ad_sdks.h"

namespace platform {

class AdNetworkSystem : public EngineSystem {
 public:
  AdNetworkSystem(const std::shared_ptr<MainThreadQueue>& queue, const AdProfiles& profiles,
                  std::uint64_t seed);
  // The running engine's networks, made with ActiveAdProfiles() and a seed taken from the
  // engine's random source without drawing from it. Lives as long as the engine.
  static AdNetworkSystem& Of(Engine& engine);

  void FrameStart(float unscaledDelta) override;

  AdNetworkHub& hub() { return hub_; }
  AdMobService& admob() { return admob_; }
  LumenService& lumen() { return lumen_; }
  IronSourceService& ironsource() { return ironsource_; }

 private:
  AdNetworkHub hub_;
  AdMobService admob_{hub_};
  LumenService lumen_{hub_};
  IronSourceService ironsource_{hub_};
};

}  // namespace platform
