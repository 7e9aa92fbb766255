// What the player's weapons need from the bots and the menus, as small interfaces the weapons
// define and those subsystems implement (the weapons never include their headers).
#pragma once

namespace weapons {

// A skydiving bot's controller. A ray or rocket that strikes an "AIhitbox" body looks for a
// component implementing this on the body's root object.
class SkydiveTarget {
 public:
  virtual ~SkydiveTarget() = default;
  // Takes `damage` health points (>= 0) from the falling bot.
  virtual void CheckHealth(int damage) = 0;
};

// The upgrade page's coin text, refreshed after a purchase in the shop. Published with
// battle::Published<weapons::CoinTextRefresher>::Set(owner, impl).
class CoinTextRefresher {
 public:
  virtual ~CoinTextRefresher() = default;
  virtual void CheckCashfunc() = 0;
};

}  // namespace weapons
