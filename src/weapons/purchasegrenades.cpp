/*
 * Both shops follow one path: an offer index goes to Buy, which checks it against the price and
 * count lists and hands the pair to Upgradepage::Buyitems. The panel texts are then read again
 * from the stored values, so they are right whether or not the purchase went through. A bought
 * grenade offer also updates the count shown by the level, while a bought rocket offer signals the
 * launchers.
 */
#include "weapons/purchasegrenades.h"

#include <string>

#include "battle/links.h"
#include "battle/uicontrol.h"
#include "battle/saved_progress.h"
#include "platform/services/kv_store.h"
#include "platform/ui/graphic.h"
#include "weapons/shooter.h"
#include "weapons/targets.h"

namespace weapons {

using namespace platform;
using battle::Upgradepage;

namespace {

void SetText(const Ref<Text>& text, int value) {
  if (text) text->SetText(std::to_string(value));
}

void SetShown(const Ref<GameObject>& panel, bool shown) {
  if (panel) panel->SetActive(shown);
}

// Buys offer `index` of (prices, counts) into the stored count `key`; true when it was bought.
bool Buy(const std::vector<int>& prices, const std::vector<int>& counts, int index,
         const std::string& key, const char* shop) {
  // The two lists are filled separately and may differ in length, so the index has to fit both:
  // with 3 prices and 2 counts, offer 2 is refused.
  if (index < 0 || index >= static_cast<int>(prices.size()) ||
      index >= static_cast<int>(counts.size())) {
    log::Error("Purchasegrenades: the {} shop has no offer {} ({} prices, {} counts)", shop,
               index, prices.size(), counts.size());
    return false;
  }
  return Upgradepage::Buyitems(key, counts[static_cast<size_t>(index)],
                               prices[static_cast<size_t>(index)]);
}

void RefreshUpgradePage() {
  if (auto* page = battle::Published<CoinTextRefresher>::Get()) page->CheckCashfunc();
}

}  // namespace

void Purchasegrenades::Awake() {
  // Closing also refreshes the texts, so both panels start hidden with their numbers already
  // filled in.
  CloseGreandepoupup();
  CloseLauncherpoupup();
}

void Purchasegrenades::RefreshGrenadeTexts() {
  SetText(Availabetext1, Upgradepage::CheckCash());
  SetText(Availablegrenadestext, PlayerPrefs::GetInt(Upgradepage::Grenadesavailable));
}

void Purchasegrenades::RefreshLauncherTexts() {
  SetText(Availabletext2, Upgradepage::CheckCash());
  SetText(Availablelaunchertext, PlayerPrefs::GetInt(Upgradepage::Launchersavailable));
}

void Purchasegrenades::OpenGreandepoupup() {
  RefreshGrenadeTexts();
  SetShown(Granadepopup, true);
}

void Purchasegrenades::CloseGreandepoupup() {
  SetShown(Granadepopup, false);
  RefreshGrenadeTexts();
}

void Purchasegrenades::Purchasegrenadesnow(int indexvalue) {
  if (Buy(Grenadesprices, Assigngrenades, indexvalue, Upgradepage::Grenadesavailable, "grenade")) {
    // The level's grenade button shows the stored count too.
    battle::UIcontrol* level = battle::UIcontrol::Obj.get();
    if (level && level->Availablegrenadestext) {
      SetText(level->Availablegrenadestext, PlayerPrefs::GetInt(Upgradepage::Grenadesavailable));
    }
  }
  RefreshGrenadeTexts();
  RefreshUpgradePage();
}

void Purchasegrenades::OpenLauncherpoupup() {
  RefreshLauncherTexts();
  SetShown(Launcherpopup, true);
}

void Purchasegrenades::CloseLauncherpoupup() {
  SetShown(Launcherpopup, false);
  RefreshLauncherTexts();
  log::Info("Exists... in ...this...");
}

void Purchasegrenades::PurchaseLaunchersnow(int indexvalue) {
  if (Buy(Launcherprices, AssignLauncher, indexvalue, Upgradepage::Launchersavailable, "rocket")) {
    // A launcher shoots from its own reserve field, not from the stored count, so it has to be
    // told of the rise; a refused purchase sends no signal.
    GenericShooter_Assault::RocketsStocked();
  }
  RefreshLauncherTexts();
  RefreshUpgradePage();
}

}  // namespace weapons
