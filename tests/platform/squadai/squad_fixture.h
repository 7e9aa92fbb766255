// A flat walkable floor with a nav mesh, and soldiers made of the package's components: body
// parts with hit boxes, a gun with its spawn point, perception and a navigation agent.
#pragma once

#include <string>
#include <vector>

#include "platform/nav/nav.h"
#include "platform/physics/physics.h"
#include "platform/squadai/squadai.h"
#include "support/test_world.h"

namespace squad_test {

using namespace platform;

// Gives guns bullets and counts what the package asks of the game.
class FakeGame : public Component, public SquadHooks {
 public:
  // Counts calls from all soldiers given this object as their hooks.
  int shots = 0, lethal = 0, deaths = 0;
  std::vector<int> entries;
  void OnLethalDamage(AIHealth& health, const HitBoxDamage& damage) override {
    ++lethal;
    // Die leads on to OnDeath, so one lethal hit raises both counters.
    health.Die(damage.causedByGrenade);
  }
  void OnDeath(AIHealth& health, bool) override {
    ++deaths;
    // The package's own death handling runs first, then FinishDeath ends it; a game could do its
    // own work at this point.
    health.RunPackageDeath();
    health.FinishDeath();
  }
  void OnShot(AIGun&) override { ++shots; }
  GameObject* TakePooled(AIGun&, int entry) override {
    // One entry is recorded for each bullet asked for, so a shot with 4 pellets adds 4.
    entries.push_back(entry);
    GameObject* bullet = CreateGameObject("Bullet");
    bullet->AddComponent<AIBullet>();
    return bullet;
  }
  void OnBulletHit(AIBullet& bullet, const RaycastHit& hit) override {
    // Body parts carry their own rigidbody and are found through it. A wall or floor has none, so
    // its own object is used, and without a hit box nothing is damaged.
    GameObject* body = hit.rigidbody ? hit.rigidbody->gameObject() : hit.gameObject();
    if (auto* box = body ? body->GetComponent<HitBox>() : nullptr) {
      box->Damage(bullet.damage, 5.0f, bullet.direction(), false, false);
    }
  }
};

// Shortcuts to parts that belong to the engine's objects. base stays null when the soldier is
// built without navigation.
struct Soldier {
  GameObject* root = nullptr;
  AIHealth* health = nullptr;
  AITarget* target = nullptr;
  AIGun* gun = nullptr;
  AIBase* base = nullptr;
  HitBox* head = nullptr;
  HitBox* torso = nullptr;
};

class SquadWorld : public testing_support::TestWorld {
 protected:
  void Floor(float halfSize = 30.0f) {
    GameObject* floor = Make("Floor");
    // The box is 1 m thick, so a centre at -0.5 puts the walking surface at y = 0.
    floor->transform().SetPosition({0, -0.5f, 0});
    auto* box = floor->AddComponent<BoxCollider>();
    box->SetSize({halfSize * 2, 1, halfSize * 2});
    box->SetWalkable(true);
  }
  void Bake() {
    // Must follow the placing of floors and walls: the bake works from physics shapes, which need
    // the current transforms. Walls added afterwards are not in the mesh.
    Physics::SyncTransforms();
    NavMeshBuildSettings settings;
    settings.cellSize = 0.4f;
    ASSERT_TRUE(NavMesh::Bake(settings));
  }
  GameObject* Wall(const Vector3& at, const Vector3& size) {
    GameObject* wall = Make("Wall");
    wall->transform().SetPosition(at);
    wall->AddComponent<BoxCollider>()->SetSize(size);
    return wall;
  }

  // A soldier of `team` fighting `enemies`, facing +z, with `hooks` (may be null).
  Soldier MakeSoldier(const std::string& name, const Vector3& at, int team, std::vector<int> enemies,
                      SquadHooks* hooks = nullptr, Component* hooksOwner = nullptr, bool navigate = true) {
    Soldier s;
    BuildScope scope;
    s.root = Make(name);
    s.root->transform().SetPosition(at);
    // Each part is a kinematic body with its own hit box, so a ray finds the part that was struck
    // and its multiplier. Being kinematic holds the parts in place until death releases them.
    auto part = [&](const char* partName, const Vector3& local, const Vector3& size, float multiplier) {
      GameObject* p = Make(partName, &s.root->transform());
      p->transform().SetLocalPosition(local);
      p->SetTag("HitBox");
      p->AddComponent<BoxCollider>()->SetSize(size);
      p->AddComponent<Rigidbody>()->SetIsKinematic(true);
      auto* box = p->AddComponent<HitBox>();
      box->damageMultiplier = multiplier;
      return box;
    };
    // Legs reach from 0 to 1.0 m, the torso from 0.975 to 1.525 and the head from 1.53 to 1.83.
    part("Legs", {0, 0.5f, 0}, {0.45f, 1.0f, 0.3f}, 0.5f);
    s.torso = part("Torso", {0, 1.25f, 0}, {0.5f, 0.55f, 0.3f}, 1.0f);
    s.head = part("NeckHead", {0, 1.68f, 0}, {0.3f, 0.3f, 0.3f}, 3.0f);
    s.health = s.root->AddComponent<AIHealth>();
    s.target = s.root->AddComponent<AITarget>();
    s.target->teamNumber = team;
    s.target->enemyTeams = std::move(enemies);
    GameObject* gun = Make("Gun", &s.root->transform());
    gun->transform().SetLocalPosition({0.2f, 1.35f, 0.3f});
    GameObject* spawn = Make("Spawn", &gun->transform());
    // The muzzle ends up 0.7 m ahead of the root and 1.35 m high, in front of the soldier's own
    // body parts.
    spawn->transform().SetLocalPosition({0, 0, 0.4f});
    s.gun = gun->AddComponent<AIGun>();
    s.gun->bulletSpawnPoint = spawn;
    // Callers pass the same object twice, once as the component that owns the hooks and once as
    // the hooks.
    if (hooks) {
      s.gun->SetHooks(hooksOwner, hooks);
      s.health->SetHooks(hooksOwner, hooks);
    }
    // Without this part the soldier has perception, health and a gun but neither moves nor fights
    // by itself, which suits tests that call those pieces directly.
    if (navigate) {
      s.root->AddComponent<NavMeshAgent>();
      s.root->AddComponent<AIRotateToAim>()->aimPivot = spawn;
      s.base = s.root->AddComponent<AIBase>();
    }
    return s;
  }
};

}  // namespace squad_test
