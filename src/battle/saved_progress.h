// Saved progress: the six progress keys, their defaults and the coin accessors. Nothing here
// is cached; every read goes to the key-value store so a value written by one page is seen by
// the next reader at once. Each read-modify-write runs in one store transaction, so several
// processes sharing a store never lose or double a change.
#pragma once

#include <string>

namespace platform {
class PrefsTransaction;
}

namespace battle {

class Upgradepage {
 public:
  // Store key names; constant for the life of the process.
  static const std::string Gunsunlocked;           // "0"/"1" per catalogue position
  static const std::string Totalcash;              // coins
  static const std::string Totalmissionsunlocked;  // highest playable level, from 1
  static const std::string Sensitivityvalue;       // look-sensitivity step 0..10
  static const std::string Grenadesavailable;      // hand grenades in stock
  static const std::string Launchersavailable;     // rockets in stock

  // Guns in the gun table: positions 0..kGunCount-1 of the stored gun string. The gun
  // catalogue holds at most this many guns.
  static constexpr int kGunCount = 44;

  // Defaults written by Initializedata.
  static const std::string kDefaultGuns;  // a 1 followed by 43 zeros (kGunCount characters)
  static constexpr int kDefaultCash = 0;
  static constexpr int kDefaultMissions = 1;
  static constexpr int kDefaultSensitivity = 5;
  static constexpr int kDefaultGrenades = 2;
  static constexpr int kDefaultLaunchers = 1;

  // Index of the gun selected on the upgrade page (not stored; 0 at process start).
  static int Gunindexvalue;

  // Writes each missing key with its default; an existing key is never touched.
  static void Initializedata();
  // Read-modify-write of the coin total. Neither guards against a negative total (callers
  // check CheckCash first); a total beyond the 32-bit range stays at its end
  // (2147483647 or -2147483648) with a logged warning.
  static void Addcash(int Cashvalue);
  static void Deductcash(int Cashvalue);
  // The payment for completing level `level` (from 1) with reward `reward` (coins): when the
  // level is at least the stored unlocked count, that count grows by 1 and the reward is added
  // to the coins, both in one transaction. Returns true when this call paid; false when the
  // level was completed before (or the store could not save, which it logs), and nothing
  // changed then. Two processes completing the same level at once pay it once.
  static bool PayFirstCompletion(int level, int reward);
  // A purchase of `count` items (grenades, rockets) stored under `itemkey` for `price` coins:
  // when the coins cover the price they are deducted and the count added (held at the 32-bit
  // maximum), both in one transaction. Returns true when it was bought; false when the coins
  // fall short (or the store could not save), and nothing changed then.
  static bool Buyitems(const std::string& itemkey, int count, int price);
  // The stored coin total, 0 when missing.
  static int CheckCash();
  // The stored unlocked-level count as the game uses it, 1 or more: a count below 1 (a hand
  // edit) reads as 1, with a warning naming the stored value; a missing key reads as 1.
  static int Unlockedlevelcount();

  // What this process has changed the stored coin total by, per cause, since it started.
  // Each change counts once its transaction is saved, as the amount the total really moved
  // (a change held at the end of the range counts only what was stored).
  struct CoinLedger {
    long long levelRewards = 0;  // PayFirstCompletion
    long long shop = 0;          // Buyitems: coins paid, 0 or more
    long long guns = 0;          // Buygun: coins paid, 0 or more
    long long other = 0;         // Addcash less Deductcash: popups, videos, gifts
  };
  static const CoinLedger& Ledger();
  // Marks gun `indexvalue` (0..kGunCount-1) unlocked in the stored gun string. A string
  // shorter than the gun table (an old or damaged store) is first padded with '0' up to
  // kGunCount characters; a longer one keeps its length. An index outside the gun table is
  // refused with a log line and the string is left as it is.
  static void Unlockbikenow(int indexvalue);
  // The same unlock as one write of a transaction the caller runs, so it can be saved
  // together with the caller's other writes. Returns false (logged, nothing written) for an
  // index outside the gun table.
  static bool Unlockbikenow(platform::PrefsTransaction& tx, int indexvalue);
  // True when character `indexvalue` of the stored gun string is '1'. Positions beyond a short
  // string read as locked (logged); an index outside the gun table is false (logged).
  static bool IsGunUnlocked(int indexvalue);
  // The gun a level is played with, in a gun table of `gunCount` guns (1..kGunCount) where gun
  // `neverMain` (-1 for none) is never a main gun: Gunindexvalue when the stored gun string
  // has it unlocked, otherwise the unlocked gun furthest along the table (the table runs from
  // the cheapest gun to the dearest), with a log line naming both; gun 0 when none is. A store
  // without a gun string is a fresh one: only gun 0 is unlocked.
  static int GunForLevel(int gunCount, int neverMain);
  // The purchase of gun `indexvalue` (0..kGunCount-1) for `price` coins (0 or more): when the
  // coins cover the price, the unlock is written and then the coins are deducted, both in one
  // transaction, so a crash leaves both or neither. A gun that is already unlocked costs
  // nothing and returns true. Returns whether the gun is unlocked now; false, with nothing
  // changed, when the coins fall short, the store could not save (logged), or the index or
  // price is out of range (logged).
  static bool Buygun(int indexvalue, int price);
};

}  // namespace battle
