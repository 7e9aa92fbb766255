#include "weapons/poolmanager.h"

#include <algorithm>

namespace weapons {

using namespace platform;

Ref<Poolmanager> Poolmanager::Obj;

void Poolmanager::Awake() {
  Obj = this;
  battle::Published<battle::PoolLink>::Set(this, this);  // the final-kill camera's impact
}

GameObject* Poolmanager::GetPoolobject(int indexvalue) {
  if (indexvalue < 0 || indexvalue >= static_cast<int>(Allbulletobjects.size())) {
    log::Error("Poolmanager: entry {} does not exist (the pool has entries 0..{})", indexvalue,
               static_cast<int>(Allbulletobjects.size()) - 1);
    return nullptr;
  }
  TypeofBullets& entry = Allbulletobjects[static_cast<size_t>(indexvalue)];
  // An object someone else destroyed can never be handed out again: drop it so the entry can
  // make a replacement instead of losing that place for the rest of the scene.
  std::erase_if(entry.Objectpool, [](const Ref<GameObject>& o) { return !o; });
  if (static_cast<int>(entry.Objectpool.size()) < entry.Maximumvalue) {
    if (!entry.Objecttoinstantiate) {
      log::Error("Poolmanager: entry {} has no template to make objects from", indexvalue);
      return nullptr;
    }
    GameObject* made = nullptr;
    {
      BuildScope scope;  // the template's own pose; lifecycle calls once it is built
      made = entry.Objecttoinstantiate.builder()();
    }
    if (!made) {
      log::Error("Poolmanager: the template of entry {} built nothing", indexvalue);
      return nullptr;
    }
    entry.Objectpool.emplace_back(made);
    return made;
  }
  for (const Ref<GameObject>& o : entry.Objectpool) {
    if (!o->activeSelf()) {
      o->SetActive(true);
      return o.get();
    }
  }
  return nullptr;
}

}  // namespace weapons
