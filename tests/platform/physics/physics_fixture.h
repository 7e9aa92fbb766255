// Small scenes for the physics tests.
#pragma once

#include <string>
#include <vector>

#include "platform/physics/physics.h"
#include "support/test_world.h"

namespace physics_test {

using namespace platform;

class PhysicsTest : public testing_support::TestWorld {
 protected:
  // pos is the centre of the box. No Rigidbody is added here, so a test that wants the box to fall
  // or be pushed adds one itself.
  GameObject* Box(const std::string& name, const Vector3& pos, const Vector3& size, int layer = 0) {
    GameObject* go = Make(name);
    go->transform().SetPosition(pos);
    go->SetLayer(layer);
    go->AddComponent<BoxCollider>()->SetSize(size);
    return go;
  }
  GameObject* Ball(const std::string& name, const Vector3& pos, float radius, bool body = true) {
    GameObject* go = Make(name);
    go->transform().SetPosition(pos);
    go->AddComponent<SphereCollider>()->SetRadius(radius);
    if (body) go->AddComponent<Rigidbody>();
    return go;
  }
  // y is the height of the top surface, not of the centre: with y = 0 the slab is centred at -0.5
  // and spans -1 to 0.
  GameObject* Floor(float y = 0.0f) { return Box("Floor", {0, y - 0.5f, 0}, {200, 1, 200}); }
};

// Records every contact call it receives.
class ContactLog : public Component {
 public:
  std::vector<std::string> calls;
  std::vector<Collision> collisions;
  void OnCollisionEnter(const Collision& c) override { Note("CollisionEnter", c); }
  void OnCollisionStay(const Collision& c) override { Note("CollisionStay", c); }
  void OnCollisionExit(const Collision& c) override { Note("CollisionExit", c); }
  void OnTriggerEnter(Collider& c) override { calls.push_back("TriggerEnter:" + c.gameObject()->name()); }
  void OnTriggerStay(Collider& c) override { calls.push_back("TriggerStay:" + c.gameObject()->name()); }
  void OnTriggerExit(Collider& c) override { calls.push_back("TriggerExit:" + c.gameObject()->name()); }
  // rfind with start 0 can match only at the beginning of the entry, so "TriggerEnter" counts that
  // call for every object and "TriggerEnter:Ball" narrows it to names that begin with Ball.
  int Count(const std::string& prefix) const {
    int n = 0;
    for (const auto& c : calls) n += c.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }

 private:
  // Only the collision calls also store their Collision, so once a trigger call is logged the
  // indexes of calls and collisions no longer line up.
  void Note(const char* what, const Collision& c) {
    calls.push_back(std::string(what) + ":" + (c.gameObject() ? c.gameObject()->name() : "?"));
    collisions.push_back(c);
  }
};

}  // namespace physics_test
