// The pilot in the shop before the jump.
#include "autoplay_pilot.h"
#include <algorithm>
#include <array>
#include <cmath>

#include "battle/uicontrol.h"
#include "battle/saved_progress.h"
#include "bots/spawning.h"
#include "platform/physics/physics.h"
#include "platform/services/kv_store.h"
#include "platform/ui/event_system.h"
#include "platform/ui/ui.h"
#include "player/cameras.h"
#include "player/playercontroller.h"
#include "player/playerflycontroller.h"
#include "scenes/ingame1.h"
#include "weapons/gun_catalogue.h"

namespace skydive {

using namespace platform;
using battle::UIcontrol;

// Before the jump, with the game paused: rockets first (one clears a group), then grenades,
// each time the best pack the coins allow while the stock is low.
bool AutoplayPilot::Shop() {
  if (shopDone_) return false;
  if (tapFinger_ >= 0) return true;  // the release frame of the last tap
  const int coins = battle::Upgradepage::CheckCash();
  switch (shopStep_) {
    case 0: {
      const auto& offers = weapons::ShippedShopOffers();
      const int rockets = PlayerPrefs::GetInt(battle::Upgradepage::Launchersavailable);
      const int grenades = PlayerPrefs::GetInt(battle::Upgradepage::Grenadesavailable);
      shopPanel_.clear();
      auto best = [&](const std::vector<int>& prices, int budget) {
        int pick = -1;
        for (size_t i = 0; i < prices.size(); ++i) {
          if (prices[i] <= budget && (pick < 0 || prices[i] > prices[static_cast<size_t>(pick)])) {
            pick = static_cast<int>(i);
          }
        }
        return pick;
      };
      if (rockets < kRocketStock) {
        shopOffer_ = best(offers.Launcherprices, coins);
        if (shopOffer_ >= 0) shopPanel_ = "Launcherpopup";
      }
      if (shopPanel_.empty() && grenades < kGrenadeStock) {
        shopOffer_ = best(offers.Grenadesprices, coins);
        if (shopOffer_ >= 0) shopPanel_ = "Granadepopup";
      }
      if (shopPanel_.empty() || !TapByName("Pausebutton")) {
        shopDone_ = true;
        return false;
      }
      shopStep_ = 1;
      return true;
    }
    case 1:
      if (!TapByName(shopPanel_ == "Launcherpopup" ? "Rocketshopbutton" : "Grenadeshopbutton")) break;
      shopStep_ = 2;
      return true;
    case 2:
      if (!TapByName(shopPanel_ + "offer" + std::to_string(shopOffer_))) break;
      shopStep_ = 3;
      return true;
    case 3:
      if (!TapByName(shopPanel_ + "close")) break;
      shopStep_ = 4;
      return true;
    case 4:
      if (!TapByName("Continuebutton")) break;
      ++shopRounds_;
      shopStep_ = 0;  // maybe a second item
      if (shopRounds_ >= 2) shopDone_ = true;
      return true;
    default: break;
  }
  // A page that is not there: leave the shop and go on playing.
  TapByName("Continuebutton");
  shopDone_ = true;
  return true;
}

}  // namespace skydive
