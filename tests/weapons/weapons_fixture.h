// A small shooting range: a physics world, a store in memory, a camera at the origin looking
// along +z with the hit scanner on it, and helpers for targets and guns.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "battle/uicontrol.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/services/kv_store.h"
#include "platform/squadai/hit_box.h"
#include "support/test_world.h"
#include "weapons/gun_catalogue.h"
#include "weapons/poolmanager.h"
#include "weapons/raycastfire.h"
#include "weapons/shooter.h"
#include "weapons/targets.h"
#include "weapons/weapon_kit.h"

namespace weapons_test {

using namespace platform;

// Records every hit that reaches the hit boxes it owns.
class RecordingOwner : public Component, public HitBoxOwner {
 public:
  struct Hit {
    std::string box;
    HitBoxDamage damage;
  };
  std::vector<Hit> hits;
  void OnHitBoxDamage(HitBox& box, const HitBoxDamage& damage) override {
    hits.push_back({box.gameObject()->name(), damage});
  }
};

// A falling bot's controller as the weapons see it.
class FakeSkydiver : public Component, public weapons::SkydiveTarget {
 public:
  std::vector<int> damages;
  void CheckHealth(int damage) override { damages.push_back(damage); }
};

class WeaponsWorld : public testing_support::TestWorld {
 protected:
  GameObject* cameraObject = nullptr;
  Camera* mainCamera = nullptr;
  Camera* weaponCamera = nullptr;
  weapons::raycastfire* scanner = nullptr;

  void SetUp() override {
    PlayerPrefs::Use(std::make_shared<MemoryStore>());
    engine.AddSystem<PhysicsWorld>();
    engine.AddSystem<InputSystem>();
    battle::UIcontrol::Noofheadshots = 0;
    battle::UIcontrol::Enableshoot = false;
    battle::UIcontrol::Enablezoom = false;
    weapons::raycastfire::IsShooting = false;
    BuildScope scope;
    cameraObject = Make("Camera");
    mainCamera = cameraObject->AddComponent<Camera>();
    scanner = weapons::MakeScanner(cameraObject);
    GameObject* gunCamera = Make("Weaponcamera", &cameraObject->transform());
    weaponCamera = gunCamera->AddComponent<Camera>();
  }

  // A solid box at `position` whose body is its own object (tag and name as given).
  GameObject* MakeTarget(const std::string& name, const std::string& tag, const Vector3& position,
                         Transform* parent = nullptr, const Vector3& size = Vector3(1.0f)) {
    GameObject* go = Make(name, parent);
    go->SetTag(tag);
    go->transform().SetPosition(position);
    go->AddComponent<BoxCollider>()->SetSize(size);
    return go;
  }

  // A bot: a root with a recording owner and hit boxes on the given child bodies.
  RecordingOwner* MakeBot(GameObject* root, const std::vector<GameObject*>& boxes) {
    auto* owner = root->AddComponent<RecordingOwner>();
    for (GameObject* part : boxes) part->AddComponent<HitBox>()->SetOwner(owner, owner);
    return owner;
  }

  weapons::GunWiring Wiring() {
    weapons::GunWiring w;
    w.holder = &cameraObject->transform();
    w.mainCamera = mainCamera;
    w.weaponCamera = weaponCamera;
    w.rayfirer = &cameraObject->transform();
    return w;
  }

  // Gun `index` of the shipped catalogue with `edit` applied, switched on.
  template <class Edit>
  weapons::Shooter* MakeShownGun(int index, Edit edit) {
    weapons::GunEntry gun = weapons::ShippedGunCatalogue()[static_cast<size_t>(index)];
    edit(gun);
    GameObject* entry = nullptr;
    {
      BuildScope scope;
      entry = weapons::MakeGun(gun, index, Wiring());
      entry->transform().SetLocalScale(vec3::kOne);
    }
    entry->SetActive(true);
    return weapons::ShooterOf(entry);
  }

  int CountNamed(const std::string& name, bool activeOnly = true) const {
    int n = 0;
    for (GameObject* go : engine.AllObjects()) {
      if (go->name() == name && (!activeOnly || go->activeInHierarchy())) ++n;
    }
    return n;
  }
};

inline constexpr int kFirstAssault = 0;
inline constexpr int kFirstRifle = 3;

}  // namespace weapons_test
