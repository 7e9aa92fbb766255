/*
 * Sets up a ground bot and applies the game's rules while it fights. Awake finds the squad
 * components under the bot and hooks this object into its gun and health, so shots, bullet hits
 * and deaths arrive at the On... methods here. OnEnable registers the bot with UIcontrol once.
 * SetTeamsNow has to run after Awake and after the team is chosen, because it copies team and
 * damage into the components Awake found. A lethal hit is reported to UIcontrol, while
 * Deathhandling and FinishDeath hold the bot's own part of dying. Freezing and resuming share
 * frozen_ and the saved navigation speed.
 */
#include "bots/aiproperties.h"

#include <string>

#include "battle/uicontrol.h"
#include "bots/player_side.h"
#include "bots/spawning.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/nav/nav.h"
#include "platform/physics/nearest_ray.h"
#include "platform/physics/physics.h"
#include "weapons/poolmanager.h"

namespace bots {

using namespace platform;
using battle::UIcontrol;

// The table is indexed by the enum's numeric value, so its order must follow Bullettype: Sniper
// (2) gives entry 3, Shotgun (3) gives 1 and DroneDualbullet (11) gives 20. A new bullet type
// needs a new element here, or it yields nullopt.
std::optional<int> AIproperties::PoolEntryOf(Bullettype type) {
  static constexpr int kEntries[] = {0, 2, 3, 1, 11, 4, 5, 6, 7, 19, 8, 20};
  const int index = static_cast<int>(type);
  if (index < 0 || index >= static_cast<int>(std::size(kEntries))) return std::nullopt;
  return kEntries[index];
}

// The searches start at the bot's object and cover its children. A missing component leaves its
// reference empty, which is why the other methods test each reference before using it.
void AIproperties::Awake() {
  GameObject* bot = gameObject();
  _Basescriptref = bot->GetComponentInChildren<AIBase>(true);
  _Rotatetoaimref = bot->GetComponentInChildren<AIRotateToAim>(true);
  _Soundscriptref = bot->GetComponentInChildren<AISound>(true);
  _Coverfinderref = bot->GetComponentInChildren<AICoverFinder>(true);
  _Gunscript = bot->GetComponentInChildren<AIGun>(true);
  _Animationscriptref = bot->GetComponentInChildren<AIAnimation>(true);
  _Targetscriptref = bot->GetComponentInChildren<AITarget>(true);
  _Healthscriptref = bot->GetComponentInChildren<AIHealth>(true);
  if (!_Basescriptref || !_Gunscript || !_Targetscriptref || !_Healthscriptref) {
    log::Error("AIproperties '{}': the bot lacks its base AI, gun, target or health component; "
               "it will not fight",
               bot->name());
  }
  if (_Gunscript) {
    // A bullet type outside the table leaves the gun with the pool entry it already had.
    if (auto entry = PoolEntryOf(_Currentbullettype)) _Gunscript->Bullettypevalue = *entry;
    _Gunscript->AIpropertiesref = this;
    _Gunscript->homing = _Currentbullettype == Bullettype::Missile2;
    // From here the gun calls OnShot, TakePooled and OnBulletHit on this object; the health
    // component gets the same hooks below for OnLethalDamage and OnDeath.
    _Gunscript->SetHooks(this, this);
  }
  if (_Healthscriptref) _Healthscriptref->SetHooks(this, this);
  if (_Basescriptref) {
    _Basescriptref->OffsetXvalue = 0.0f;
    _Basescriptref->OffsetZvalue = 0.0f;
    _Basescriptref->Runnow = false;
    _Thisagent = _Basescriptref->GetComponent<NavMeshAgent>();
  }
  // Picks this bot's footstep clip once. With no clips the number is no valid index, so
  // CheckBotMoveSound tests it against the list before use.
  Randomnum = Random::Range(0, static_cast<int>(Movesounds.size()));
  if (_Thisagent) {
    // Varies the distance from bot to bot: the default of 8 gives a value between 8 and 13. The
    // wander distance stays 2 above it, so a bot stopping at 10 uses 12.
    const float stopping = Random::Range(Stopingdistance, Stopingdistance + 5.0f);
    _Thisagent->SetStoppingDistance(stopping);
    if (_Basescriptref) _Basescriptref->newWanderPointDistance = stopping + 2.0f;
  }
}

void AIproperties::OnEnable() {
  // A component can be enabled many times; without this guard the bot would be added to UIcontrol
  // again and a second repeating footstep check would start.
  if (registered_) return;
  registered_ = true;
  if (UIcontrol::Obj) {
    UIcontrol::Obj->AddAgent(this, this);
    // Landing while the revive offer holds every bot still: this one waits with them.
    if (UIcontrol::Obj->Isresumepageopened) Disableallcomponents();
  }
  if (!IsHuman) {
    InvokeRepeating(&AIproperties::CheckBotMoveSound, 2.0f, 2.0f);
    if (BotAudiosource) {
      BotAudiosource->SetVolume(0.1f);
      BotAudiosource->SetMinDistance(5.0f);
      BotAudiosource->SetMaxDistance(10.0f);
    }
  }
}

void AIproperties::SetTeamsNow() {
  AIHealth* health = _Healthscriptref.get();
  AITarget* target = _Targetscriptref.get();
  // A Playerteam bot skips this block and keeps the flags and team lists of its template, but
  // still gets its damage values and search behaviour below.
  if (AIteamtype != Teamtype::Playerteam) {
    if (_Gunscript) _Gunscript->IsAITeam = true;
    if (health) {
      health->CheckIsAIteam = true;
      // OnBulletHit requires the flag on the hit box it strikes, so every body collider that has a
      // HitBox must be marked along with the gun.
      for (const Ref<Collider>& c : health->bodyColliders) {
        if (!c) continue;
        if (auto* box = c->GetComponent<HitBox>()) box->IsAITeam = true;
      }
    }
    if (target) {
      const bool first = AIteamtype == Teamtype::AIteam1;
      // AIteam1 becomes team 2 and lists team 1 as an enemy; AIteam2 becomes team 1 and lists team
      // 2. The two squads therefore fight each other, and both also list 0 and 3.
      target->teamNumber = first ? 2 : 1;
      target->alliedTeams = {target->teamNumber};
      target->enemyTeams = first ? std::vector<int>{1, 0, 3} : std::vector<int>{0, 2, 3};
    }
  }
  if (target) target->SetTeamNumber(target->teamNumber);
  // Bullet damage is a twentieth of the health held at this moment: 100 health gives 5 per bullet.
  // Health written after this call doesn't change it.
  if (health) Damagevalue = health->health / 20.0f;
  if (_Gunscript) {
    _Gunscript->Applydamagevalue = Damagevalue;
    _Gunscript->Applydamagetoplayer = Damagetoplayer;
  }
  // The switch to searching waits two seconds. Deathhandling cancels it if the bot dies sooner.
  Invoke(&AIproperties::SetSearchbehaviournow, 2.0f);
}

void AIproperties::SetSearchbehaviournow() {
  AIBase* base = _Basescriptref.get();
  if (!base) return;
  // The override is dropped before the idle behaviour is chosen, and the defaults are reloaded
  // after it. SetWanderNow and SetPatrolbehaviournow keep the same order.
  base->CancelOverrideBehaviour();
  base->SetIdleBehaviour(IdleBehaviour::kMoveToKeyObject);
  base->ReloadDefaultBehaviours();
  // Before the player has a ground controller there may be no object to give, and the key object
  // then stays as it was.
  if (GameObject* player = playerside::GroundPlayerObject()) base->SetKeyObject(player);
}

void AIproperties::SetWanderNow() {
  if (IsDrone || !_Basescriptref) return;
  _Basescriptref->CancelOverrideBehaviour();
  _Basescriptref->SetIdleBehaviour(IdleBehaviour::kWander);
  _Basescriptref->ReloadDefaultBehaviours();
}

void AIproperties::SetPatrolbehaviournow() {
  if (!_Basescriptref) return;
  _Basescriptref->CancelOverrideBehaviour();
  _Basescriptref->SetIdleBehaviour(IdleBehaviour::kPatrol);
  _Basescriptref->ReloadDefaultBehaviours();
  log::Info("Patrol");
}

void AIproperties::SetSearchnow() {
  if (_Basescriptref) _Basescriptref->SetIdleBehaviour(IdleBehaviour::kSearch);
}

void AIproperties::SetEngageNow() {
  if (_Basescriptref) _Basescriptref->StartEngaging();
}

namespace {
template <class T>
void Switch(const Ref<T>& component, bool on) {
  if (component) component->SetEnabled(on);
}
}  // namespace

// Holds the bot still without destroying anything. The base AI is stopped through its speed
// instead of being switched off, and the health component is left untouched.
void AIproperties::Disableallcomponents() {
  // A second freeze keeps the speed saved by the first (it would otherwise save the 0).
  if (_Basescriptref && !frozen_) {
    StoreNavigationspeed = _Basescriptref->navigationSpeed();
    _Basescriptref->SetNavigationSpeed(0.0f);
  }
  frozen_ = true;
  Switch(_Rotatetoaimref, false);
  Switch(_Soundscriptref, false);
  Switch(_Coverfinderref, false);
  Switch(_Gunscript, false);
  Switch(_Animationscriptref, false);
  Switch(_Targetscriptref, false);
  Switch(AIanim, false);
  if (Guneffects) Guneffects->SetActive(false);
}

void AIproperties::Enableallcomponents() {
  // Only a frozen bot has a saved speed: a bot that came down while the others were frozen
  // keeps its own.
  if (_Basescriptref && frozen_) _Basescriptref->SetNavigationSpeed(StoreNavigationspeed);
  frozen_ = false;
  // Guneffects is not switched back on here; the next OnShot does that.
  Switch(_Rotatetoaimref, true);
  Switch(_Soundscriptref, true);
  Switch(_Coverfinderref, true);
  Switch(_Gunscript, true);
  Switch(_Animationscriptref, true);
  Switch(_Targetscriptref, true);
  Switch(AIanim, true);
}

void AIproperties::Disablemapicon() {
  if (auto* icon = GetComponent<CheckMapobject>()) {
    if (icon->Iconobj) icon->Iconobj->SetActive(false);
    icon->DontChecknow = true;
  }
  if (Guneffects) Guneffects->SetActive(false);
  // Pairs with AddAgent in OnEnable, so UIcontrol no longer counts this bot among its agents.
  if (UIcontrol::Obj) UIcontrol::Obj->RemoveAgent(this);
}

// Runs every two seconds for bots that are not human, so footsteps can start or stop up to two
// seconds late. The limit is half the idle speed: with an idle speed of 3, the sound plays above
// 1.5.
void AIproperties::CheckBotMoveSound() {
  if (!BotAudiosource || !_Thisagent || !_Basescriptref) return;
  const float speed = Magnitude(_Thisagent->velocity());
  if (speed > _Basescriptref->idleSpeed / 2.0f) {
    if (Randomnum >= 0 && Randomnum < static_cast<int>(Movesounds.size()) &&
        BotAudiosource->clip() != Movesounds[static_cast<size_t>(Randomnum)]) {
      BotAudiosource->SetClip(Movesounds[static_cast<size_t>(Randomnum)]);
    }
    // Playing again only when the source is silent keeps a running clip from restarting at each
    // check.
    if (!BotAudiosource->isPlaying() && BotAudiosource->clip()) BotAudiosource->Play();
  } else {
    BotAudiosource->Stop();
  }
}

// ---------------------------------------------------------------- kill accounting's view

bool AIproperties::CheckIsAIteam() const { return _Healthscriptref && _Healthscriptref->CheckIsAIteam; }
// A bot without a health component counts as dead, in line with the 0 that CurrentHealth returns
// for it.
bool AIproperties::Isdead() const { return !_Healthscriptref || _Healthscriptref->Isdead; }
float AIproperties::CurrentHealth() const { return _Healthscriptref ? _Healthscriptref->health : 0.0f; }

// Takes the bot off the map and out of UIcontrol's agents first, then starts the animation, then
// runs the package's death. deathAnimated has to be set before RunPackageDeath for that step to
// see it.
void AIproperties::Deathhandling() {
  Disablemapicon();
  if (Botdeadparticle) Botdeadparticle->SetActive(true);
  if (_Animationscriptref && _Animationscriptref->Botfireanimator1) {
    if (_Healthscriptref) _Healthscriptref->deathAnimated = true;
    if (AIanim) {
      // A freeze may have switched the animator off, so it is enabled before the pose is reset and
      // the death trigger fired.
      AIanim->SetEnabled(true);
      AIanim->Rebind();
      AIanim->SetBool("Dead", true);
      AIanim->SetTrigger("Dead" + std::to_string(Random::Range(1, 5)));
    }
    if (Botdeadparticle) Botdeadparticle->SetActive(true);
    log::Info("Exist in dead trigger...");
  }
  DisablePlayerIcon();
  if (_Healthscriptref) _Healthscriptref->RunPackageDeath();
  // Ends the repeating footstep check and any search switch still pending from SetTeamsNow.
  CancelInvoke();
}

void AIproperties::FinishDeath() {
  if (_Healthscriptref) _Healthscriptref->FinishDeath();
}

// ---------------------------------------------------------------- the package's steps

void AIproperties::OnLethalDamage(AIHealth&, const HitBoxDamage& damage) {
  // Death is handed to UIcontrol instead of being handled here; the bot's own steps are reached
  // through the BotLink methods above.
  UIcontrol::ReportBotKilled(*this, damage.shotByPlayer, damage.causedByGrenade);
}

void AIproperties::OnDeath(AIHealth&, bool causedByGrenade) {
  UIcontrol::ProcessBotDeath(*this, causedByGrenade);
}

namespace {
// Prefers the object carrying the rigidbody, so a hit on a child collider resolves to the body
// that owns it; static geometry falls back to the collider's object.
GameObject* BodyOf(const RaycastHit& hit) {
  if (Rigidbody* body = hit.rigidbody.get()) return body->gameObject();
  return hit.gameObject();
}

void ShowEffect(int entry, const Vector3& position, const Quaternion& rotation) {
  if (!weapons::Poolmanager::Obj) return;
  if (GameObject* effect = weapons::Poolmanager::Obj->GetPoolobject(entry)) {
    effect->transform().SetPositionAndRotation(position, rotation);
  }
}
}  // namespace

// The player is hurt by this instant ray, not by the flying bullet. A wall or another bot nearer
// than the player takes the hit and protects him.
void AIproperties::OnShot(AIGun& gun) {
  Transform& spawn = gun.bulletSpawnPoint ? gun.bulletSpawnPoint->transform() : *gun.transform();
  // Only the first body on the line that is not the bot's own matters.
  const auto notOwnBody = [this](const Collider& c) {
    const GameObject* body = c.attachedRigidbody() ? c.attachedRigidbody()->gameObject() : c.gameObject();
    // Without this test one of the bot's own colliders could be the nearest hit and block the
    // shot.
    return body && !body->transform().IsChildOf(*transform());
  };
  RaycastHit hit;
  if (RaycastNearestAccepted(spawn.position(), spawn.forward(), 1000.0f, kDefaultRaycastLayers,
                             QueryTriggerInteraction::kIgnore, notOwnBody, &hit)) {
    GameObject* body = BodyOf(hit);
    if (body && body->CompareTag("Player")) {
      playerside::DamagePlayer(body, gun.Applydamagetoplayer, spawn.position());
      log::Info("Exists in shooting....");
    }
  }
  if (Guneffects) Guneffects->SetActive(true);
}

GameObject* AIproperties::TakePooled(AIGun&, int entry) {
  return weapons::Poolmanager::Obj ? weapons::Poolmanager::Obj->GetPoolobject(entry) : nullptr;
}

void AIproperties::OnBulletHit(AIBullet& bullet, const RaycastHit& hit) {
  GameObject* body = BodyOf(hit);
  if (!body) return;
  if (body->CompareTag(bullet.hitTag)) {
    // Bots cannot hurt each other until the player is on the ground, so a squad isn't thinned out
    // while he is still falling.
    if (!playerside::PlayerHasLanded()) return;
    HitBox* box = body->GetComponent<HitBox>();
    // Both the bullet and the struck box must carry the computer-team flag; otherwise the hit ends
    // here without damage or effect.
    if (!box || !bullet.IsAITeam || !box->IsAITeam) return;
    const Vector3 direction = bullet.direction();
    box->Damage(bullet.damage, 5.0f, direction, false, false);
    if (body->layer() == 21) {
      box->Damage(bullet.damage, 5.0f, direction, false, false);
      ShowEffect(weapons::pool::kBotArmourHit, hit.point, quat::LookRotation(hit.normal));
    } else if (auto* rigidbody = body->GetComponent<Rigidbody>()) {
      // The second argument grows with the body's mass: a mass of 2 passes 6.
      box->Damage(bullet.damage, 3.0f * rigidbody->mass(), direction, false, false);
      ShowEffect(weapons::pool::kBotBulletMiss, hit.point, quat::LookRotation(hit.normal));
    }
    return;
  }
  // OnShot's ray has already dealt the player's damage, so the bullet adds neither damage nor
  // effect.
  if (body->CompareTag("Player")) return;
  // A missile's miss shows an explosion; other bullets a small impact.
  const bool missile = _Currentbullettype == Bullettype::Missile2;
  ShowEffect(missile ? weapons::pool::kGrenadeExplosion : weapons::pool::kBotMuzzleFlash,
             hit.point + hit.normal * 0.05f, quat::LookRotation(hit.normal));
}

// ---------------------------------------------------------------- small components

void SquadMemberSetter::Awake() {
  if (captain) captain->SetMembers(squadMembers);
}

// The message goes to the root of the entering object, since the collider may sit on a child deep
// in the hierarchy.
void CheckAIplayeralert::OnTriggerEnter(Collider& other) {
  if (other.gameObject()->layer() != 10) return;
  other.transform()->root()->gameObject()->SendMessage("Alertplayernow");
}

}  // namespace bots
