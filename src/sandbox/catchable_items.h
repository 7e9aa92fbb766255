// Pickups: money that pedestrians drop (a ring of 9 pooled items, reused oldest first) and
// items placed in the scene. The main character catches one by touching it.
#pragma once

#include <vector>

#include "platform/core/core.h"

namespace sandbox {

enum class ItemType { money = 0, firstaidkit = 1, ammunition = 2 };

class CatchableItem : public platform::Component {
 public:
  ItemType itemType = ItemType::money;
  platform::Ref<platform::GameObject> thrower;  // the item falls through its thrower
  float restHeight = 0.25f;  // metres above the ground the item settles at

  // Drops from where it is placed onto the ground below.
  void Drop();

  void OnTriggerEnter(platform::Collider& other) override;
  void OnTriggerStay(platform::Collider& other) override;

 protected:
  void Update() override;

 private:
  void Catch(platform::Collider& other);
  float fallSpeed_ = 0.0f;
  bool falling_ = false;
};

class CatchableItemsHandler : public platform::Component {
 public:
  static platform::Ref<CatchableItemsHandler> instance;
  static constexpr int kRingSize = 9;

  int probabilityToThrowSomething = 30;  // per cent chance that a thrower drops money
  std::vector<platform::Ref<CatchableItem>> items;  // the ring, under "_CATCHABLE_ITEMS"
  int nextItem = 0;

  // With probabilityToThrowSomething per cent, puts the next ring item 2 units above and 2 in
  // front of `thrower` and drops it.
  void ThrowNewCatchableItemMoney(platform::GameObject* thrower);

  // Money for a draw r in 0..99: 100 below 40, 200 below 70, 300 below 90, else 500.
  static int MoneyForDraw(int r);

 protected:
  void Awake() override;
  void OnDestroy() override;
};

// Builds one money item (a small yellow box with a trigger) under `parent`, switched off.
platform::GameObject* MakeMoneyItem(const std::string& name, platform::Transform* parent);

}  // namespace sandbox
