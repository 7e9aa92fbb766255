/*
 * Lights run a countdown that flips between green and red, and the subclass hooks turn the running
 * phase into a colour. Settings flow downwards: a zone writes its timings into groups when it
 * wakes, each group copies its own into its lights on the first update, and a light then restarts
 * its phase from them. Phase changes are counted in the traffic handler's statistics when a
 * handler exists.
 */
#include "sandbox/traffic_lights.h"

#include <cmath>
#include <string>

#include "sandbox/traffic_handler.h"

namespace sandbox {

using platform::Color;

void GenericTrafficLightBase::SetInitialState() {
  if (inversed) {
    state = kRed;
    actualStateTime = timeInRed;
  } else {
    // Keeps the configured state; only the countdown is reset to match it.
    actualStateTime = state == kGreen ? timeInGreen : timeInRed;
  }
}

void GenericTrafficLightBase::Awake() { SetInitialState(); }

void GenericTrafficLightBase::Update() {
  auto changed = [] {
    if (TrafficVehicleHandler* handler = TrafficVehicleHandler::Instance.get()) {
      ++handler->stats.lightPhaseChanges;
    }
  };
  if (state == kGreen) {
    if (actualStateTime > 0.0f) {
      GreenDisplay();
    } else {
      state = kRed;
      actualStateTime = timeInRed;
      changed();
    }
  } else {
    if (actualStateTime > 0.0f) {
      RedDisplay();
    } else {
      state = kGreen;
      actualStateTime = timeInGreen;
      changed();
    }
  }
  // Also runs in the frame that switches phase, so that frame calls neither display hook and the
  // new colour appears one update later. With 0.01 s left and a 0.02 s frame the countdown reaches
  // -0.01, and the next update switches.
  actualStateTime -= platform::Time::deltaTime();
}

void ComplexTrafficLight::Awake() {
  GenericTrafficLight::Awake();
  if (!actualRenderer) actualRenderer = GetComponent<platform::Renderer>();
  if (!TimeText) {
    if (platform::Transform* child = transform()->Find("TimeText")) {
      TimeText = child->gameObject()->GetComponent<platform::Text>();
    }
  }
}

bool ComplexTrafficLight::IsRed() const {
  return state == kRed || actualStateTime <= timeInOrange;
}

void ComplexTrafficLight::Update() {
  GenericTrafficLight::Update();
  if (TimeText) {
    // The cast drops the fraction, so 0.9 s left reads "0s"; max hides the small negative rest
    // before a switch.
    TimeText->SetText(std::to_string(static_cast<int>(std::max(0.0f, actualStateTime))) + "s");
  }
}

void ComplexTrafficLight::GreenDisplay() {
  // Repeated on each green frame because a group may overwrite both timings later. With 13 s of
  // green, an orange time of 20 becomes 12, leaving at least one second of real green.
  timeInOrange = platform::mathf::Clamp(timeInOrange, 0.0f, std::max(0.0f, timeInGreen - 1.0f));
  if (actualStateTime <= timeInOrange) {
    Show({1.0f, 0.5f, 0.0f, 0.9f});
  } else {
    Show({0.0f, 1.0f, 0.0f, 0.9f});
  }
}

void ComplexTrafficLight::RedDisplay() { Show({1.0f, 0.0f, 0.0f, 0.9f}); }

void ComplexTrafficLight::Show(const Color& color) {
  shown_ = color;
  if (actualRenderer) actualRenderer->material().color = color;
}

Color ComplexTrafficLight::shownColor() const { return shown_; }

void ComplexTrafficLightsGroup::Awake() {
  if (lights.empty()) {
    for (auto* light : GetComponentsInChildren<ComplexTrafficLight>(true)) lights.emplace_back(light);
  }
}

void ComplexTrafficLightsGroup::Update() {
  // Waiting for the first update lets the timings a zone writes in its Awake reach the lights.
  if (applied_) return;
  applied_ = true;
  for (const auto& light : lights) {
    if (!light) continue;
    light->inversed = inversed;
    light->timeInOrange = timeInOrange;
    light->timeInGreen = timeInGreen;
    light->timeInRed = timeInRed;
    // Must follow the copies, since the countdown is started from them.
    light->SetInitialState();
  }
}

void ComplexTrafficLightsZone::Awake() {
  if (groups.empty()) {
    for (auto* group : GetComponentsInChildren<ComplexTrafficLightsGroup>(true)) {
      groups.emplace_back(group);
    }
  }
  for (const auto& group : groups) {
    if (!group) continue;
    // Equal phases keep inversed and normal groups opposite. With 13 s green and 10 s red, both
    // would be green between seconds 10 and 13.
    group->timeInGreen = synchronizationTime;
    group->timeInRed = synchronizationTime;
    group->timeInOrange = timeInOrange;
  }
}

}  // namespace sandbox
