#include "platform/services/ad_network_system.h"

namespace platform {

AdNetworkSystem::AdNetworkSystem(const std::shared_ptr<MainThreadQueue>& queue,
                                 const AdProfiles& profiles, std::uint64_t seed)
    : hub_(queue, profiles, seed) {}

AdNetworkSystem& AdNetworkSystem::Of(Engine& engine) {
  if (auto* system = engine.GetSystem<AdNetworkSystem>()) return *system;
  // A copy of the source: the fill draws follow the run's seed but never shift the game's own
  // random choices.
  const std::uint64_t seed = RandomSource(engine.random()).NextU32();
  return engine.AddSystem<AdNetworkSystem>(engine.mainThread(), ActiveAdProfiles(), seed);
}

void AdNetworkSystem::FrameStart(float unscaledDelta) {
  hub_.Advance(unscaledDelta);
  hub_.Settle();
}

}  // namespace platform
