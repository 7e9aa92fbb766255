// A ground bot's own configuration on top of the squad package: its team and bullet type, its
// damage, footsteps, behaviour switches, freeze and resume, and the game's rules inside the
// package's damage, death and shot steps (the kill accounting, the death animation, the shot
// that hurts the player, bot bullets and their effects).
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "battle/links.h"
#include "platform/core/core.h"
#include "platform/squadai/squadai.h"

namespace platform {
class Animator;
class AudioSource;
struct AudioClip;
class NavMeshAgent;
}  // namespace platform

namespace bots {

class AIproperties : public platform::Component,
                     public platform::SquadHooks,
                     public battle::BotLink {
 public:
  // AIteam1: target team 2; AIteam2: target team 1; Playerteam keeps its template's teams.
  enum class Teamtype { AIteam1 = 0, AIteam2 = 1, Playerteam = 2 };
  enum class Bullettype {
    Rifle = 0, Smg = 1, Sniper = 2, Shotgun = 3, Missile2 = 4, Dualbullet1 = 5, Dualbullet2 = 6,
    Laserbullet = 7, Sixbulletset = 8, Eightbullet = 9, Machinebullet = 10, DroneDualbullet = 11
  };
  enum class Granadetype { Granade1 = 0, Granade2 = 1 };
  // The pool entry a bullet type's bullets come from; nothing for a value outside the table.
  static std::optional<int> PoolEntryOf(Bullettype type);

  Teamtype AIteamtype = Teamtype::AIteam1;
  Bullettype _Currentbullettype = Bullettype::Rifle;
  Granadetype _currentgranade = Granadetype::Granade1;
  platform::Ref<platform::Animator> AIanim;
  platform::Ref<platform::AIBase> _Basescriptref;
  platform::Ref<platform::AIRotateToAim> _Rotatetoaimref;
  platform::Ref<platform::AISound> _Soundscriptref;
  platform::Ref<platform::AICoverFinder> _Coverfinderref;  // may be absent
  platform::Ref<platform::AIGun> _Gunscript;
  platform::Ref<platform::AIAnimation> _Animationscriptref;
  platform::Ref<platform::AITarget> _Targetscriptref;
  platform::Ref<platform::AIHealth> _Healthscriptref;
  platform::Ref<platform::GameObject> Guneffects;
  platform::Ref<platform::GameObject> Botdeadparticle;
  float Stopingdistance = 8.0f;      // lower bound of the random stopping distance, metres
  float StoreNavigationspeed = 0.0f;  // navigation speed saved while frozen
  bool IsHuman = false;               // no footstep sounds
  bool IsDrone = false;               // never wanders
  float Damagevalue = 5.0f;           // damage of each bullet; set by SetTeamsNow
  float Damagetoplayer = 1.0f;        // damage of a shot that hits the player
  platform::Ref<platform::NavMeshAgent> _Thisagent;
  platform::Ref<platform::AudioSource> BotAudiosource;
  std::vector<std::shared_ptr<platform::AudioClip>> Movesounds;
  int Randomnum = 0;

  void SetTeamsNow();
  void SetSearchbehaviournow();
  void SetWanderNow();
  void SetPatrolbehaviournow();
  void SetSearchnow();
  void SetEngageNow();
  void Disableallcomponents() override;
  void Enableallcomponents() override;
  void Disablemapicon();
  void CheckBotMoveSound();
  void DisablePlayerIcon() {}
  void CheckCharacterproperties() {}
  void CheckBotMaterialsnow() {}

  // The kill accounting's view of the bot.
  bool CheckIsAIteam() const override;
  bool Isdead() const override;
  void Deathhandling() override;
  void FinishDeath() override;
  // Current health points of the bot (0 without a health component).
  float CurrentHealth() const;

  // The game's steps inside the package.
  void OnLethalDamage(platform::AIHealth& health, const platform::HitBoxDamage& damage) override;
  void OnDeath(platform::AIHealth& health, bool causedByGrenade) override;
  void OnShot(platform::AIGun& gun) override;
  platform::GameObject* TakePooled(platform::AIGun& gun, int entry) override;
  void OnBulletHit(platform::AIBullet& bullet, const platform::RaycastHit& hit) override;

 protected:
  void Awake() override;
  void OnEnable() override;

 private:
  bool registered_ = false;
  bool frozen_ = false;  // Disableallcomponents ran and no Enableallcomponents since
};

// Fills a squad leader's member list when created.
class SquadMemberSetter : public platform::Component {
 public:
  platform::Ref<platform::AIFormationCaptain> captain;
  std::vector<platform::Ref<platform::AIFormationFollower>> squadMembers;

 protected:
  void Awake() override;
};

// A trigger that tells the root of a player's collider (layer 10) entering it: the message
// "Alertplayernow" (nothing handles it yet).
class CheckAIplayeralert : public platform::Component {
 public:
  void OnTriggerEnter(platform::Collider& other) override;
};

}  // namespace bots
