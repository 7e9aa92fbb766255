// A list of handlers for one kind of notification (button clicks, scene loaded, ...).
// A handler may be tied to an owner object: it is skipped and dropped once the owner is gone,
// so a destroyed component is never called back.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/object.h"

namespace platform {

template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  // Returns an id for Remove. `owner` may be null (the handler lives until removed).
  uint64_t Add(Handler handler, const Object* owner = nullptr) {
    Entry e;
    e.id = ++lastId_;
    e.handler = std::move(handler);
    if (owner) {
      e.owner = owner->LifeHandle();
      e.owned = true;
    }
    entries_.push_back(std::move(e));
    return lastId_;
  }
  void Remove(uint64_t id) {
    for (auto& e : entries_) {
      if (e.id == id) e.removed = true;
    }
  }
  void RemoveAll() {
    for (auto& e : entries_) e.removed = true;
  }
  // Calls every live handler in the order they were added. Handlers added during the call
  // are not called this time.
  void Invoke(Args... args) {
    size_t count = entries_.size();
    for (size_t i = 0; i < count; ++i) {
      if (entries_[i].removed) continue;
      if (entries_[i].owned && !(entries_[i].owner && entries_[i].owner->alive)) {
        entries_[i].removed = true;
        continue;
      }
      Handler h = entries_[i].handler;  // the entry may move while the handler runs
      h(args...);
    }
    std::erase_if(entries_, [](const Entry& e) { return e.removed; });
  }
  size_t size() const {
    size_t n = 0;
    for (auto& e : entries_) {
      if (!e.removed && (!e.owned || (e.owner && e.owner->alive))) ++n;
    }
    return n;
  }

 private:
  struct Entry {
    uint64_t id = 0;
    Handler handler;
    std::shared_ptr<LifeBlock> owner;
    bool owned = false;
    bool removed = false;
  };
  std::vector<Entry> entries_;
  uint64_t lastId_ = 0;
};

}  // namespace platform
