#include "battle/saved_progress.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstdint>

#include "platform/core/log.h"
#include "platform/services/kv_store.h"

namespace battle {

using platform::PlayerPrefs;
using platform::PrefsTransaction;

namespace {

// `coins` + `change`, held at the ends of the stored 32-bit range; `what` names the caller
// in the warning.
int CoinsAfter(int coins, int64_t change, const char* what) {
  const int64_t total = int64_t{coins} + change;
  if (total > INT_MAX || total < INT_MIN) {
    const int held = total > INT_MAX ? INT_MAX : INT_MIN;
    platform::log::Warning("{}: {} coins {} {} is beyond the storable total; the coins stay at {}",
                           what, coins, change < 0 ? "-" : "+", change < 0 ? -change : change,
                           held);
    return held;
  }
  return static_cast<int>(total);
}

// True for a position of the gun table; logs the refusal otherwise.
bool InGunTable(int indexvalue, const char* what) {
  if (indexvalue >= 0 && indexvalue < Upgradepage::kGunCount) return true;
  platform::log::Error("{}: gun {} is outside the gun table of {} guns; nothing done", what,
                       indexvalue, Upgradepage::kGunCount);
  return false;
}

// The stored gun string padded with '0' up to the gun table's length; a longer string is kept
// whole so a later write never drops what it holds.
std::string PaddedGuns(std::string guns, const char* what) {
  const auto count = static_cast<size_t>(Upgradepage::kGunCount);
  if (guns.size() < count) {
    platform::log::Warning(
        "{}: the stored gun string '{}' has {} characters, fewer than the {} guns; the missing "
        "guns count as locked",
        what, Upgradepage::Gunsunlocked, guns.size(), count);
    guns.resize(count, '0');
  }
  return guns;
}

Upgradepage::CoinLedger& MutableLedger() {
  static Upgradepage::CoinLedger ledger;
  return ledger;
}

// Below 1 the count would make every win of level 1 a first completion again.
int UsableUnlockedCount(int stored) {
  if (stored >= 1) return stored;
  platform::log::Warning("the stored unlocked-level count {} is {}, below 1; it counts as 1",
                         Upgradepage::Totalmissionsunlocked, stored);
  return 1;
}

void ChangeCoins(int64_t change, const char* what) {
  int64_t moved = 0;  // of the body's last run: the store may run it again after a busy wait
  const bool saved = PlayerPrefs::Transact([&](PrefsTransaction& tx) {
    const int coins = tx.GetInt(Upgradepage::Totalcash);
    const int after = CoinsAfter(coins, change, what);
    tx.SetInt(Upgradepage::Totalcash, after);
    moved = int64_t{after} - coins;
  });
  if (saved) MutableLedger().other += moved;
}

}  // namespace

const std::string Upgradepage::Gunsunlocked = "GunsunlockedBrightfield";
const std::string Upgradepage::Totalcash = "TotalcashNewBrightfield";
const std::string Upgradepage::Totalmissionsunlocked = "TotalmissionsunlockedNewBrightfield";
const std::string Upgradepage::Sensitivityvalue = "SensitivityvalueNewBrightfield";
const std::string Upgradepage::Grenadesavailable = "GrenadesavailableBrightfield";
const std::string Upgradepage::Launchersavailable = "LaunchersavailableBrightfield";
const std::string Upgradepage::kDefaultGuns = "1" + std::string(kGunCount - 1, '0');
int Upgradepage::Gunindexvalue = 0;

void Upgradepage::Initializedata() {
  if (!PlayerPrefs::HasKey(Gunsunlocked)) PlayerPrefs::SetString(Gunsunlocked, kDefaultGuns);
  if (!PlayerPrefs::HasKey(Totalcash)) PlayerPrefs::SetInt(Totalcash, kDefaultCash);
  if (!PlayerPrefs::HasKey(Totalmissionsunlocked)) {
    PlayerPrefs::SetInt(Totalmissionsunlocked, kDefaultMissions);
  }
  if (!PlayerPrefs::HasKey(Sensitivityvalue)) {
    PlayerPrefs::SetInt(Sensitivityvalue, kDefaultSensitivity);
  }
  if (!PlayerPrefs::HasKey(Grenadesavailable)) {
    PlayerPrefs::SetInt(Grenadesavailable, kDefaultGrenades);
  }
  if (!PlayerPrefs::HasKey(Launchersavailable)) {
    PlayerPrefs::SetInt(Launchersavailable, kDefaultLaunchers);
  }
}

void Upgradepage::Addcash(int Cashvalue) { ChangeCoins(Cashvalue, "Addcash"); }
void Upgradepage::Deductcash(int Cashvalue) { ChangeCoins(-int64_t{Cashvalue}, "Deductcash"); }
int Upgradepage::CheckCash() { return PlayerPrefs::GetInt(Totalcash); }
const Upgradepage::CoinLedger& Upgradepage::Ledger() { return MutableLedger(); }

int Upgradepage::Unlockedlevelcount() {
  return UsableUnlockedCount(PlayerPrefs::GetInt(Totalmissionsunlocked, kDefaultMissions));
}

bool Upgradepage::PayFirstCompletion(int level, int reward) {
  bool paid = false;
  int64_t moved = 0;
  // The check and both writes share one transaction: a crash between the unlock and the
  // payment, or a second process completing the same level, cannot split them.
  const bool saved = PlayerPrefs::Transact([&](PrefsTransaction& tx) {
    paid = false;
    const int unlocked =
        UsableUnlockedCount(tx.GetInt(Totalmissionsunlocked, kDefaultMissions));
    if (level < unlocked || unlocked == INT_MAX) {
      return;
    }
    tx.SetInt(Totalmissionsunlocked, unlocked + 1);
    const int coins = tx.GetInt(Totalcash);
    const int after = CoinsAfter(coins, reward, "level reward");
    tx.SetInt(Totalcash, after);
    moved = int64_t{after} - coins;
    paid = true;
  });
  if (saved && paid) MutableLedger().levelRewards += moved;
  return saved && paid;
}

bool Upgradepage::Buyitems(const std::string& itemkey, int count, int price) {
  bool bought = false;
  int64_t paid = 0;
  // The coin check, the deduction and the new stock share one transaction, so a second
  // process buying at the same time cannot spend the same coins twice.
  const bool saved = PlayerPrefs::Transact([&](PrefsTransaction& tx) {
    bought = false;
    const int coins = tx.GetInt(Totalcash);
    if (coins < price) return;
    const int after = CoinsAfter(coins, -int64_t{price}, "purchase");
    tx.SetInt(Totalcash, after);
    paid = int64_t{coins} - after;
    const int64_t stock = int64_t{tx.GetInt(itemkey)} + count;
    tx.SetInt(itemkey, static_cast<int>(std::clamp<int64_t>(stock, 0, INT_MAX)));
    bought = true;
  });
  if (saved && bought) MutableLedger().shop += paid;
  return saved && bought;
}

void Upgradepage::Unlockbikenow(int indexvalue) {
  if (!InGunTable(indexvalue, "Unlockbikenow")) return;
  PlayerPrefs::Transact([&](PrefsTransaction& tx) { Unlockbikenow(tx, indexvalue); });
}

bool Upgradepage::Unlockbikenow(PrefsTransaction& tx, int indexvalue) {
  if (!InGunTable(indexvalue, "Unlockbikenow")) return false;
  std::string guns = PaddedGuns(tx.GetString(Gunsunlocked), "Unlockbikenow");
  guns[static_cast<size_t>(indexvalue)] = '1';
  tx.SetString(Gunsunlocked, guns);
  return true;
}

bool Upgradepage::IsGunUnlocked(int indexvalue) {
  if (!InGunTable(indexvalue, "IsGunUnlocked")) return false;
  const std::string guns = PaddedGuns(PlayerPrefs::GetString(Gunsunlocked), "IsGunUnlocked");
  return guns[static_cast<size_t>(indexvalue)] == '1';
}

int Upgradepage::GunForLevel(int gunCount, int neverMain) {
  assert(gunCount >= 1 && gunCount <= kGunCount);
  const std::string guns = PlayerPrefs::HasKey(Gunsunlocked)
                               ? PaddedGuns(PlayerPrefs::GetString(Gunsunlocked), "GunForLevel")
                               : kDefaultGuns;
  auto playable = [&](int gun) {
    return gun >= 0 && gun < gunCount && gun != neverMain && guns[static_cast<size_t>(gun)] == '1';
  };
  const int selected = Gunindexvalue;
  if (playable(selected)) return selected;
  for (int gun = gunCount - 1; gun >= 0; --gun) {
    if (playable(gun)) {
      platform::log::Info("Level start: gun {} is not an unlocked main gun; the level is played with gun {}, "
                          "the best unlocked one", selected, gun);
      return gun;
    }
  }
  platform::log::Warning("Level start: the stored gun string '{}' unlocks no gun; the level is "
                         "played with gun 0", Gunsunlocked);
  return 0;
}

bool Upgradepage::Buygun(int indexvalue, int price) {
  if (!InGunTable(indexvalue, "Buygun")) return false;
  if (price < 0) {
    // A negative price would pay the player for the gun.
    platform::log::Error("Buygun: gun {} has the price {}, below 0; nothing bought", indexvalue,
                         price);
    return false;
  }
  bool unlocked = false;
  int64_t paid = 0;
  // The coin check, the unlock and the deduction share one transaction: a crash between the
  // two writes, or a second process buying at once, cannot unlock without paying or pay twice.
  const bool saved = PlayerPrefs::Transact([&](PrefsTransaction& tx) {
    unlocked = false;
    paid = 0;
    std::string guns = PaddedGuns(tx.GetString(Gunsunlocked), "Buygun");
    char& gun = guns[static_cast<size_t>(indexvalue)];
    if (gun == '1') {
      unlocked = true;
      return;
    }
    const int coins = tx.GetInt(Totalcash);
    if (coins < price) return;
    gun = '1';
    tx.SetString(Gunsunlocked, guns);
    const int after = CoinsAfter(coins, -int64_t{price}, "gun purchase");
    tx.SetInt(Totalcash, after);
    paid = int64_t{coins} - after;
    unlocked = true;
  });
  if (saved) MutableLedger().guns += paid;
  return saved && unlocked;
}

}  // namespace battle
