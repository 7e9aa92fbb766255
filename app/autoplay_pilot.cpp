#include "autoplay_pilot.h"

#include "battle/uicontrol.h"
#include "platform/ui/ui.h"

namespace skydive {

using namespace platform;

namespace {

// The shown object with this name (active in the hierarchy), anywhere.
GameObject* Shown(const std::string& name) { return GameObject::Find(name); }

}  // namespace

AutoplayPilot::AutoplayPilot(ScriptedInput& input, uint64_t seed) : input_(input), random_(seed) {}

bool AutoplayPilot::ScreenPoint(const std::string& name, Vector2& point) const {
  GameObject* go = Shown(name);
  if (!go) return false;
  RectTransform* rect = go->GetComponent<RectTransform>();
  if (!rect) return false;
  auto corners = rect->GetWorldCorners();
  Vector3 centre = (corners[0] + corners[2]) * 0.5f;
  if (corners[0] == corners[2]) return false;  // scaled to nothing
  point = {centre.x, centre.y};
  return true;
}

bool AutoplayPilot::TapByName(const std::string& name) {
  Vector2 point;
  if (!ScreenPoint(name, point)) return false;
  if (tapFinger_ >= 0) input_.Release(tapFinger_);
  tapFinger_ = input_.Press(point);
  return true;
}

void AutoplayPilot::Hold(const std::string& name, bool down) {
  auto it = held_.find(name);
  if (down && it == held_.end()) {
    Vector2 point;
    if (ScreenPoint(name, point)) held_[name] = input_.Press(point);
  } else if (!down && it != held_.end()) {
    input_.Release(it->second);
    held_.erase(it);
  }
}

void AutoplayPilot::ReleaseAll() {
  for (auto& [name, finger] : held_) input_.Release(finger);
  held_.clear();
  if (tapFinger_ >= 0) input_.Release(tapFinger_);
  tapFinger_ = -1;
}

int AutoplayPilot::WavesDropped() const { return 1; }

void AutoplayPilot::Act() {
  ++frame_;
  if (tapFinger_ >= 0) {
    input_.Release(tapFinger_);
    tapFinger_ = -1;
    return;  // one tap at a time: the release frame makes no other choice
  }
  if (Shown("Jumpbutton")) {
    ActInHelicopter();
  } else if (Shown("Shootingcontrolset")) {
    ActOnGround();
  } else {
    ActInAir();
  }
}

void AutoplayPilot::ActInHelicopter() {
  // A second after the controls appear, jump as a player would.
  if (frame_ > 4 * 50) TapByName("Jumpbutton");
}

void AutoplayPilot::ActInAir() {}

void AutoplayPilot::ActOnGround() {}

}  // namespace skydive
