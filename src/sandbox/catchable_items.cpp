/*
 * Runs a pool of money pickups from throw to catch. The handler's Awake builds the ring switched
 * off; a successful throw places the next item, switches it on and calls Drop. Update then lets it
 * fall until it finds a surface, and trigger contact with the main character switches it off and
 * pays a random amount through MissionHandler.
 */
#include "sandbox/catchable_items.h"

#include "platform/physics/physics.h"
#include "platform/render/render_state.h"
#include "sandbox/mission.h"

namespace sandbox {

using namespace platform;

Ref<CatchableItemsHandler> CatchableItemsHandler::instance;

namespace {
bool IsMainCharacter(const Collider& c) {
  const std::string& name = c.gameObject()->name();
  return name == "MainCharacter" || name == "CharacterRigidBody";
}
}  // namespace

GameObject* MakeMoneyItem(const std::string& name, Transform* parent) {
  GameObject* go = CreateGameObject(name, parent);
  auto* look = go->AddComponent<MeshRenderer>();
  look->SetShape(PrimitiveType::kCube, {0.4f, 0.2f, 0.4f});
  look->material().color = {1.0f, 0.85f, 0.1f, 1.0f};
  look->material().name = "Money";
  auto* trigger = go->AddComponent<SphereCollider>();
  trigger->SetRadius(0.6f);
  trigger->SetIsTrigger(true);
  // Kinematic, because Update moves the item itself and physics forces must not.
  go->AddComponent<Rigidbody>()->SetIsKinematic(true);
  go->AddComponent<CatchableItem>();
  go->SetActive(false);
  return go;
}

void CatchableItem::Drop() {
  falling_ = true;
  fallSpeed_ = 0.0f;
}

void CatchableItem::Update() {
  if (!falling_) return;
  const float dt = Time::deltaTime();
  fallSpeed_ += 9.81f * dt;
  const float step = fallSpeed_ * dt;
  const Vector3 here = transform()->position();
  // The first solid surface below that is not the thrower's.
  for (const RaycastHit& hit : Physics::RaycastAll(here, vec3::kDown, step + restHeight,
                                                   kDefaultRaycastLayers,
                                                   QueryTriggerInteraction::kIgnore)) {
    GameObject* go = hit.gameObject();
    if (!go || (thrower && (go == thrower.get() || go->transform().IsChildOf(thrower->transform())))) {
      continue;
    }
    transform()->SetPosition(hit.point + vec3::kUp * restHeight);
    falling_ = false;
    return;
  }
  transform()->SetPosition(here + vec3::kDown * step);
  if (transform()->position().y < -100.0f) falling_ = false;  // fell off the world
}

void CatchableItem::OnTriggerEnter(Collider& other) { Catch(other); }
void CatchableItem::OnTriggerStay(Collider& other) { Catch(other); }

void CatchableItem::Catch(Collider& other) {
  // Enter and Stay both lead here; the active test stops a second call from paying again once the
  // item is switched off.
  if (!gameObject()->activeInHierarchy() || !IsMainCharacter(other)) return;
  gameObject()->SetActive(false);
  falling_ = false;
  // Other item types vanish on contact without paying anything.
  if (itemType != ItemType::money) return;
  const int amount = CatchableItemsHandler::MoneyForDraw(Random::Range(0, 100));
  if (MissionHandler::instance) MissionHandler::instance->IncreasePlayerMoney(amount);
}

// The bands give 40, 30, 20 and 10 per cent, an average of 210 per item.
int CatchableItemsHandler::MoneyForDraw(int r) {
  if (r < 40) return 100;
  if (r < 70) return 200;
  if (r < 90) return 300;
  return 500;
}

void CatchableItemsHandler::Awake() {
  instance = this;
  GameObject* container = GameObject::Find("_CATCHABLE_ITEMS");
  if (!container) container = CreateGameObject("_CATCHABLE_ITEMS");
  items.clear();
  for (int i = 0; i < kRingSize; ++i) {
    GameObject* go = MakeMoneyItem("Money_" + std::to_string(i), &container->transform());
    items.push_back(go->GetComponent<CatchableItem>());
  }
  nextItem = 0;
}

void CatchableItemsHandler::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void CatchableItemsHandler::ThrowNewCatchableItemMoney(GameObject* thrower) {
  if (!thrower || items.empty()) return;
  // With the default of 30, draws 0 to 29 throw and 30 to 99 do not.
  if (Random::Range(0, 100) >= probabilityToThrowSomething) return;
  CatchableItem* item = items[static_cast<size_t>(nextItem)].get();
  // Advances before the null test, so a destroyed item costs one throw and does not block the
  // ring. After index 8 comes 0, and an item still lying there is moved to the new thrower.
  nextItem = (nextItem + 1) % static_cast<int>(items.size());
  if (!item) return;
  const Transform& from = thrower->transform();
  item->transform()->SetPosition(from.position() + vec3::kUp * 2.0f + from.forward() * 2.0f);
  item->thrower = thrower;
  item->itemType = ItemType::money;
  item->gameObject()->SetActive(true);
  item->Drop();
}

}  // namespace sandbox
