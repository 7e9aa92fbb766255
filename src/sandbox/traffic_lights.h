// Traffic lights: a cycle between green and red, the complex light whose orange end of green
// already counts as red, and the groups and zones that give the lights at a crossing shared
// timings. Times in seconds.
#pragma once

#include <vector>

#include "platform/render/render_state.h"
#include "platform/ui/graphic.h"
#include "sandbox/traffic_objects.h"

namespace sandbox {

class GenericTrafficLightBase : public GenericObject {
 public:
  static constexpr int kRed = 0, kGreen = 1;

  // Starts red (with timeInRed) instead of in its current state.
  bool inversed = false;
  float timeInGreen = 30.0f;
  float timeInRed = 30.0f;
  int state = kGreen;
  // Seconds left in the state.
  float actualStateTime = 0.0f;

  // Sets the initial state and its time from the current values.
  void SetInitialState();
  // Whether traffic must stop for it.
  virtual bool IsRed() const { return state == kRed; }

 protected:
  void Awake() override;
  void Update() override;
  bool RegistersForDistance() const override { return false; }
  virtual void GreenDisplay() {}
  virtual void RedDisplay() {}
};

// A plain light: 30 s green, 30 s red, starting green.
class GenericTrafficLight : public GenericTrafficLightBase {};

class ComplexTrafficLight : public GenericTrafficLight {
 public:
  // The end of green that shows orange and reads red; kept within 0..timeInGreen - 1.
  float timeInOrange = 3.0f;
  platform::Ref<platform::Renderer> actualRenderer;
  // Child "TimeText": the whole seconds left + "s".
  platform::Ref<platform::Text> TimeText;

  bool IsRed() const override;
  // The colour the light shows now.
  platform::Color shownColor() const;

 protected:
  void Awake() override;
  void Update() override;
  bool RegistersForDistance() const override { return true; }
  void GreenDisplay() override;
  void RedDisplay() override;

 private:
  void Show(const platform::Color& color);
  platform::Color shown_;
};

// The complex lights below it share its timings, copied on its first frame.
class ComplexTrafficLightsGroup : public platform::Component {
 public:
  bool inversed = false;
  float timeInGreen = 13.0f;
  float timeInRed = 13.0f;
  float timeInOrange = 3.0f;
  std::vector<platform::Ref<ComplexTrafficLight>> lights;

 protected:
  void Awake() override;
  void Update() override;

 private:
  bool applied_ = false;
};

// Gives every group below it green and red times of synchronizationTime and its orange time.
class ComplexTrafficLightsZone : public platform::Component {
 public:
  float synchronizationTime = 13.0f;
  float timeInOrange = 3.0f;
  std::vector<platform::Ref<ComplexTrafficLightsGroup>> groups;

 protected:
  void Awake() override;
};

}  // namespace sandbox
