// A scene object: name, tag, layer, active flag, transform and components. Objects are owned
// by the engine and belong to a scene (the scene of their root); create them with
// CreateGameObject or Instantiate, remove them with Destroy.
#pragma once

#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/transform.h"

namespace platform {

class Component;

class GameObject final : public Object {
 public:
  ~GameObject() override;

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  // Layer number, 0..31.
  int layer() const { return layer_; }
  void SetLayer(int layer);

  bool activeSelf() const { return activeSelf_; }
  // True when this object and every ancestor are active.
  bool activeInHierarchy() const { return activeInHierarchy_; }
  // Switching on runs Awake (first time) and OnEnable for the subtree's components that become
  // active; switching off runs OnDisable and stops their routines.
  void SetActive(bool active);

  // Handle of the scene the object belongs to (its root's scene).
  int sceneHandle() const;

  // Adds a component; on an active object outside scene building it gets Awake and OnEnable
  // at once. The object owns it.
  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = component.get();
    Attach(std::move(component));
    return raw;
  }
  // The first live component of type T (or derived from it), in the order they were added.
  template <class T>
  T* GetComponent() const {
    const void* key = &kLookupKey<T>;
    if (const Lookup* hit = FindLookup(key)) return static_cast<T*>(hit->result);
    for (size_t i = 0; i < components_.size(); ++i) {
      Component* c = components_[i].get();
      if (!c->IsAlive()) continue;
      if (auto* t = dynamic_cast<T*>(c)) {
        RememberLookup(key, c, const_cast<void*>(static_cast<const void*>(t)), static_cast<uint32_t>(i));
        return t;
      }
    }
    RememberLookup(key, nullptr, nullptr, kNoIndex);
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    T* first = GetComponent<T>();
    if (!first) return out;  // remembered: most objects lack most types
    out.push_back(first);
    // The scan goes on after the first match, which GetComponent has just remembered, unless
    // an earlier scan found nothing after it (most objects hold one of a type).
    Lookup* at = const_cast<Lookup*>(FindLookup(&kLookupKey<T>));
    if (at && at->later == Lookup::kNoneLater) return out;
    const size_t from = at ? at->index + 1 : 0;
    bool later = false;
    for (size_t i = from; i < components_.size(); ++i) {
      const auto& c = components_[i];
      if (!c->IsAlive()) continue;
      if (auto* t = dynamic_cast<T*>(c.get()); t && t != first) {
        out.push_back(t);
        later = true;
      }
    }
    if (at) at->later = later ? Lookup::kSomeLater : Lookup::kNoneLater;
    return out;
  }
  // Depth-first, this object first; inactive objects are skipped unless asked for.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (Transform* child : transform_.children()) {
      if (T* t = child->gameObject()->GetComponentInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren<T>(out, includeInactive);
    return out;
  }
  template <class T>
  T* GetComponentInParent() const {
    for (const Transform* t = &transform_; t; t = t->parent()) {
      if (T* c = t->gameObject()->GetComponent<T>()) return c;
    }
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  // Bumped whenever a component is added to this object or dies, so systems can cache what
  // they learn from the component list (physics: whether anything takes contact calls).
  uint64_t componentsVersion() const { return componentsVersion_; }
  // Bumped with every object's componentsVersion(): a cache over many objects' component lists
  // stays valid while this holds still.
  static uint64_t ComponentChangeCount() { return componentChanges_; }

  // Calls the handler named `message` on every live component of this object that declares one.
  // No receiver is not an error.
  void SendMessage(std::string_view message, const std::any& argument = {});

  // Bumped by every change of any object's transform (pose or parent) or layer, so systems
  // that mirror the scene (physics) can skip their walk over it while nothing moved.
  static uint64_t SceneChangeCount() { return sceneChanges_; }
  // Of the hierarchy this object heads, read on a root: moves on whenever an object in it gains
  // or loses a component or a child (on death too) or moves among its siblings, and when the
  // root itself gets a parent. While it holds, the hierarchy has the shape it had (the
  // interface keeps its touch targets on that).
  uint64_t shapeVersion() const { return shapeVersion_; }

  // First active object with this name, anywhere, in creation order; nullptr when none.
  static GameObject* Find(std::string_view name);
  static GameObject* FindWithTag(std::string_view tag);
  static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);

 private:
  friend class Engine;
  friend struct EngineAccess;
  friend class Transform;
  GameObject(std::string name, int sceneHandle);
  void NameChanged(const std::string& before) override;
  void Attach(std::unique_ptr<Component> component);
  // Moves the shape version of the root of the hierarchy this object is in.
  void NoteShapeChange();
  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (T* t : GetComponents<T>()) out.push_back(t);
    for (Transform* child : transform_.children()) {
      child->gameObject()->CollectInChildren<T>(out, includeInactive);
    }
  }

  // GetComponent's answers, good while the component list is unchanged: its version moves on
  // every add and death, and a hit is checked against the list entry it came from (the dead
  // are compacted away without a version change). This spares the type walk of dynamic_cast,
  // the cost of the interface's per-touch searches and the game's lookups by type.
  static constexpr uint32_t kNoIndex = 0xFFFFFFFFu;
  template <class T>
  static constexpr char kLookupKey = 0;
  struct Lookup {
    const void* key;
    uint64_t version;
    Component* component;  // the one found; nullptr: none of that type
    void* result;          // `component` as the type asked for
    uint32_t index;        // where `component` stood in the list; kNoIndex with none
    // Whether more of the type follow `component` in the list, once GetComponents has looked.
    enum Later : uint8_t { kUnknown, kNoneLater, kSomeLater } later = kUnknown;
  };
  const Lookup* FindLookup(const void* key) const {
    for (const Lookup& l : lookups_) {
      if (l.key != key || l.version != componentsVersion_) continue;
      if (l.index == kNoIndex) return &l;
      if (l.index < components_.size() && components_[l.index].get() == l.component) return &l;
    }
    return nullptr;
  }
  void RememberLookup(const void* key, Component* component, void* result, uint32_t index) const {
    const Lookup entry{key, componentsVersion_, component, result, index};
    for (Lookup& l : lookups_) {
      if (l.key == key) {
        l = entry;
        return;
      }
    }
    if (lookups_.size() < kMaxLookups) {
      lookups_.push_back(entry);
    } else {
      lookups_[nextLookup_++ % kMaxLookups] = entry;
    }
  }
  static constexpr size_t kMaxLookups = 8;

  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
  mutable std::vector<Lookup> lookups_;
  mutable uint8_t nextLookup_ = 0;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool destroyPending_ = false;
  bool hasDeadComponents_ = false;
  int sceneHandle_ = 0;  // meaningful on roots only
  uint64_t serial_ = 0;  // creation order among the engine's objects; 0 until it is listed
  uint64_t componentsVersion_ = 0;
  static inline uint64_t sceneChanges_ = 0;
  uint64_t shapeVersion_ = 0;
  static inline uint64_t componentChanges_ = 0;
};

// Creates an empty active object in the active scene (or under `parent`, in its scene).
GameObject* CreateGameObject(std::string name, Transform* parent = nullptr);

// Destroys an object (with its children) or a component at the end of the frame, or after
// `delay` game seconds.
void Destroy(GameObject* object, float delay = 0.0f);
void Destroy(Component* component, float delay = 0.0f);
// Keeps a root object (and its subtree) alive across scene loads.
void DontDestroyOnLoad(GameObject* object);

}  // namespace platform

namespace platform {
inline Transform* Component::transform() const { return &gameObject_->transform(); }
template <class T>
T* Component::GetComponent() const {
  return gameObject_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
  return gameObject_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent() const {
  return gameObject_->GetComponentInParent<T>();
}
template <class T>
std::vector<T*> Component::GetComponents() const {
  return gameObject_->GetComponents<T>();
}
template <class T>
std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
  return gameObject_->GetComponentsInChildren<T>(includeInactive);
}
}  // namespace platform
