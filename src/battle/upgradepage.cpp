/*
 * Keeps the player's lasting progress, such as cash, unlocked guns and grenade stock, in
 * PlayerPrefs. Initializedata fills in missing keys and should run before the rest, which read and
 * write the store directly without a copy in memory. Gunindexvalue is a plain static that nothing
 * here saves.
 */
#include "battle/upgradepage.h"

#include "platform/core/log.h"
#include "platform/services/kv_store.h"

namespace battle {

using platform::PlayerPrefs;

// Changing the text of a key makes Initializedata see it as missing and start again from the
// default.
const std::string Upgradepage::Gunsunlocked = "GunsunlockedBrightfield";
const std::string Upgradepage::Totalcash = "TotalcashNewBrightfield";
const std::string Upgradepage::Totalmissionsunlocked = "TotalmissionsunlockedNewBrightfield";
const std::string Upgradepage::Sensitivityvalue = "SensitivityvalueNewBrightfield";
const std::string Upgradepage::Grenadesavailable = "GrenadesavailableBrightfield";
const std::string Upgradepage::Launchersavailable = "LaunchersavailableBrightfield";
// One character per gun, 44 in all, with only gun 0 unlocked.
const std::string Upgradepage::kDefaultGuns = "1" + std::string(43, '0');
int Upgradepage::Gunindexvalue = 0;

void Upgradepage::Initializedata() {
  // Each key is tested separately, so repeated runs leave saved values alone.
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

void Upgradepage::Addcash(int Cashvalue) {
  PlayerPrefs::SetInt(Totalcash, PlayerPrefs::GetInt(Totalcash) + Cashvalue);
}
// The balance is not checked: 100 less 150 stores -50, so callers need to compare with CheckCash
// first.
void Upgradepage::Deductcash(int Cashvalue) {
  PlayerPrefs::SetInt(Totalcash, PlayerPrefs::GetInt(Totalcash) - Cashvalue);
}
int Upgradepage::CheckCash() { return PlayerPrefs::GetInt(Totalcash); }

void Upgradepage::Unlockbikenow(int indexvalue) {
  std::string guns = PlayerPrefs::GetString(Gunsunlocked);
  // The string never grows here, so its stored length limits which guns can be unlocked.
  if (indexvalue < 0 || static_cast<size_t>(indexvalue) >= guns.size()) {
    platform::log::Error("Unlockbikenow: gun {} is outside the stored gun string of {} characters; "
                         "nothing unlocked",
                         indexvalue, guns.size());
    return;
  }
  guns[static_cast<size_t>(indexvalue)] = '1';
  PlayerPrefs::SetString(Gunsunlocked, guns);
}

bool Upgradepage::IsGunUnlocked(int indexvalue) {
  std::string guns = PlayerPrefs::GetString(Gunsunlocked);
  // The range tests come first, so an unknown gun reads as locked without touching the string.
  return indexvalue >= 0 && static_cast<size_t>(indexvalue) < guns.size() &&
         guns[static_cast<size_t>(indexvalue)] == '1';
}

}  // namespace battle
