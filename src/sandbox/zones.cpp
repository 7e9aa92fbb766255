/*
 * Keeps scare zones out of ray casts and finds the main character by climbing the parents for a
 * name, then testing the object's own tag.
 */
#include "sandbox/zones.h"

namespace sandbox {

void ScaryZone::Awake() { gameObject()->SetLayer(kIgnoreRaycastLayer); }

bool IsMainCharacter(const platform::GameObject& object) {
  for (const platform::Transform* t = &object.transform(); t; t = t->parent()) {
    const std::string& name = t->name();
    if (name == kMainCharacterName || name == kCharacterRigidBodyName) return true;
  }
  return object.CompareTag("Player");
}

}  // namespace sandbox
