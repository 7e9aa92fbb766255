// The scene-wide object pool: numbered entries, each a bounded list of reusable objects made
// from one template. Shots, rockets, grenades, bot bullets and their effects take objects from
// it; an object switches itself off when done and is then handed out again.
#pragma once

#include "battle/links.h"

#include <vector>

#include "platform/core/core.h"

namespace weapons {

// Entry numbers fixed by their users.
namespace pool {
inline constexpr int kFinalKillImpact = 0;    // also the bots' "Rifle" bullets
inline constexpr int kBotMuzzleFlash = 12;    // bot muzzle flash; bot bullet hit effect
inline constexpr int kBotBulletMiss = 13;     // bot bullet miss and expiry effect
inline constexpr int kBotArmourHit = 14;      // bot bullet striking an armoured part
inline constexpr int kGrenadeExplosion = 15;  // player's and bots' grenades
inline constexpr int kPlayerGrenade = 18;
inline constexpr int kRocket = 19;            // also the bots' "Eightbullet"
inline constexpr int kRocketExplosion = 20;   // also the bots' "DroneDualbullet"
inline constexpr int kEntryCount = 21;        // entries 0..20
}  // namespace pool

class Poolmanager : public platform::Component, public battle::PoolLink {
 public:
  // One entry of the pool.
  struct TypeofBullets {
    platform::Prefab Objecttoinstantiate;  // what this entry makes
    int Maximumvalue = 10;                 // the most objects this entry ever has alive (>= 0)
    // Objects made so far, in making order. The pool owns none of them (the scene does).
    std::vector<platform::Ref<platform::GameObject>> Objectpool;
  };

  static platform::Ref<Poolmanager> Obj;  // the live pool of the scene
  std::vector<TypeofBullets> Allbulletobjects;  // indexed by entry number

  // A new object while the entry has fewer than Maximumvalue (made at the template's own pose,
  // active as the template builds it); else the first switched-off one, switched on; else
  // nullptr, and the caller skips its effect. An entry number outside the table or an entry
  // without a template logs an error and gives nullptr. Objects destroyed by someone else
  // leave the entry and free their place.
  platform::GameObject* GetPoolobject(int indexvalue) override;

 protected:
  void Awake() override;
};

}  // namespace weapons
