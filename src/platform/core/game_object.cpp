/*
 * Ties scene objects to the running engine's shared lists. Creating an object lists it, gives it a
 * serial and indexes its name; attaching a component registers it, then activates it or holds it
 * back until the build scope ends. Destroy only queues its target, so the object is still there
 * when the call returns. Changes to layers and component lists move version counters that caches
 * compare. Nearly everything here goes through Engine::Current(), so an engine has to exist first.
 */
#include "platform/core/game_object.h"

#include <cassert>

#include "platform/core/engine_impl.h"
#include "platform/core/log.h"

namespace platform {

GameObject::GameObject(std::string name, int sceneHandle)
    : transform_(this), sceneHandle_(sceneHandle) {
  SetName(std::move(name));
}

GameObject::~GameObject() = default;

void GameObject::SetLayer(int layer) {
  assert(layer >= 0 && layer < 32 && "layers are numbered 0..31");
  if (layer != layer_) ++sceneChanges_;
  layer_ = layer;
}

int GameObject::sceneHandle() const {
  const Transform* t = &transform_;
  while (t->parent()) t = t->parent();
  // Only the root's field counts: moving a child under another root changes its scene, while the
  // child's own field keeps its old value.
  return t->gameObject()->sceneHandle_;
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  bool parentActive = transform_.parent() ? transform_.parent()->gameObject()->activeInHierarchy_
                                          : true;
  // Switching on a child of an inactive parent stops here: `now` is false, as the hierarchy flag
  // already was. The child's own flag is kept, and PropagateActive picks it up when the parent
  // goes on.
  bool now = active && parentActive;
  if (now != activeInHierarchy_) Engine::Current().impl().PropagateActive(this, now);
}

void GameObject::Attach(std::unique_ptr<Component> component) {
  Component* c = component.get();
  c->gameObject_ = this;
  c->SetName(name());  // a component goes by its object's name, as in the engine
  components_.push_back(std::move(component));
  // Moved before activation, so an Awake that looks up this type is not given a remembered "none".
  ++componentsVersion_;
  ++componentChanges_;
  NoteShapeChange();
  auto& impl = Engine::Current().impl();
  impl.Register(c);
  // Inside a build scope Awake waits for EndBuildScope, so it can find components added later in
  // the same build. On an inactive object neither branch runs, and SetActive wakes the component
  // later.
  if (impl.buildDepth > 0) {
    c->heldBack_ = true;
    impl.heldBack.emplace_back(c);
  } else if (activeInHierarchy_) {
    impl.ActivateComponent(c);
  }
}

void GameObject::SendMessage(std::string_view message, const std::any& argument) {
  if (!activeInHierarchy_) return;
  // Handlers may add components; walk by index over the ones present now.
  size_t count = components_.size();
  for (size_t i = 0; i < count; ++i) {
    Component* c = components_[i].get();
    if (c->IsAlive()) c->ReceiveMessage(message, argument);
  }
}

void GameObject::NameChanged(const std::string& before) {
  if (serial_ == 0) return;  // not listed yet: the constructor names it
  auto& impl = Engine::Current().impl();
  // The name has changed already, so the old entry can only be found under `before`.
  impl.UnindexName(this, before);
  impl.IndexName(this);
}

GameObject* GameObject::Find(std::string_view name) {
  auto& byName = Engine::Current().impl().byName;
  auto it = byName.find(name);
  if (it == byName.end()) return nullptr;
  for (GameObject* o : it->second) {
    if (o->activeInHierarchy_ && o->IsAlive()) return o;
  }
  return nullptr;
}
GameObject* GameObject::FindWithTag(std::string_view tag) {
  for (auto& o : Engine::Current().impl().objects) {
    if (o->IsAlive() && o->activeInHierarchy_ && o->tag_ == tag) return o.get();
  }
  return nullptr;
}
std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
  std::vector<GameObject*> out;
  for (auto& o : Engine::Current().impl().objects) {
    if (o->IsAlive() && o->activeInHierarchy_ && o->tag_ == tag) out.push_back(o.get());
  }
  return out;
}

void GameObject::NoteShapeChange() {
  GameObject* root = this;
  while (Transform* up = root->transform_.parent()) root = up->gameObject();
  ++root->shapeVersion_;
}

GameObject* CreateGameObject(std::string name, Transform* parent) {
  auto& impl = Engine::Current().impl();
  int scene = parent ? parent->gameObject()->sceneHandle() : impl.active.handle;
  impl.objects.emplace_back(EngineAccess::NewObject(std::move(name), scene));
  GameObject* go = impl.objects.back().get();
  // The serial comes before indexing, because IndexName sorts by it.
  EngineAccess::serial(go) = ++impl.lastObjectSerial;
  impl.IndexName(go);
  if (parent) go->transform().SetParent(parent, false);
  return go;
}

void Destroy(GameObject* object, float delay) {
  if (!object || !object->IsAlive()) return;
  auto& impl = Engine::Current().impl();
  if (delay > 0.0f) {
    // With the clock at 10 and a delay of 2.5 this is due at 12.5. The pending flag stays clear,
    // so a plain Destroy can still come first.
    impl.delayedDestroys.push_back({impl.time + delay, Ref<GameObject>(object), {}});
    return;
  }
  if (EngineAccess::objectDestroyPending(object)) return;
  EngineAccess::objectDestroyPending(object) = true;
  impl.destroyObjects.emplace_back(object);
}

void Destroy(Component* component, float delay) {
  if (!component || !component->IsAlive()) return;
  auto& impl = Engine::Current().impl();
  if (delay > 0.0f) {
    impl.delayedDestroys.push_back({impl.time + delay, {}, Ref<Component>(component)});
    return;
  }
  if (EngineAccess::destroyPending(component)) return;
  EngineAccess::destroyPending(component) = true;
  impl.destroyComponents.emplace_back(component);
}

void DontDestroyOnLoad(GameObject* object) {
  if (!object) return;
  Transform* root = object->transform().root();
  if (root != &object->transform()) {
    log::Warning("DontDestroyOnLoad: '{}' is not a root object; keeping its root '{}'",
                 object->name(), root->name());
  }
  // Children need no mark, since sceneHandle() reads the root's.
  EngineAccess::sceneHandle(root->gameObject()) = kPersistentScene;
}

}  // namespace platform
