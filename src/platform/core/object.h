// Base of everything that lives in a scene and can die, and the weak handle to it.
#pragma once

#include <cassert>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

namespace platform {

// Shared between an object and every handle to it; `alive` turns false when the object is
// destroyed (at the end of the frame Destroy was called in, or at once on scene unload).
struct LifeBlock {
  bool alive = true;
};

class Object {
 public:
  Object() : life_(std::make_shared<LifeBlock>()) {}
  virtual ~Object() { life_->alive = false; }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  const std::string& name() const { return name_; }
  void SetName(std::string name) {
    if (name == name_) return;
    const std::string before = std::exchange(name_, std::move(name));
    NameChanged(before);
  }
  // False once the object has been destroyed. Read from the object itself: the engine asks
  // this of every component every phase, and the shared block is one more cache line.
  bool IsAlive() const { return alive_; }
  const std::shared_ptr<LifeBlock>& LifeHandle() const { return life_; }

 protected:
  // After a rename, with the name before it (objects keep an index by name).
  virtual void NameChanged(const std::string& before) { (void)before; }

 private:
  friend struct EngineAccess;
  void MarkDead() {
    life_->alive = false;
    alive_ = false;
  }

  std::shared_ptr<LifeBlock> life_;
  bool alive_ = true;  // mirrors life_->alive while the object exists
  std::string name_;
};

// Weak handle to an object, a component or a transform. Tests false once its target is gone;
// never dereference it without testing it in code that can outlive the target.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}  // NOLINT(google-explicit-constructor)
  Ref(T* target) {        // NOLINT(google-explicit-constructor)
    if (target) {
      life_ = target->LifeHandle();
      ptr_ = target;
    }
  }
  template <class U>
    requires std::is_convertible_v<U*, T*>
  Ref(const Ref<U>& other) : life_(other.life_), ptr_(other.ptr_) {}  // NOLINT

  T* get() const { return (life_ && life_->alive) ? ptr_ : nullptr; }
  explicit operator bool() const { return get() != nullptr; }
  T* operator->() const {
    T* p = get();
    assert(p && "dereferenced an empty or dead Ref");
    return p;
  }
  T& operator*() const { return *operator->(); }
  void Reset() {
    life_.reset();
    ptr_ = nullptr;
  }
  // Two handles are equal when they name the same live target, or are both empty/dead.
  template <class U>
  bool operator==(const Ref<U>& other) const {
    return static_cast<const void*>(get()) == static_cast<const void*>(other.get());
  }
  bool operator==(const T* other) const { return get() == other; }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }

 private:
  template <class U>
  friend class Ref;
  std::shared_ptr<LifeBlock> life_;
  T* ptr_ = nullptr;
};

// Ref to a derived type when the target is one, an empty Ref otherwise.
template <class To, class From>
Ref<To> RefCast(const Ref<From>& from) {
  return Ref<To>(dynamic_cast<To*>(from.get()));
}

}  // namespace platform
