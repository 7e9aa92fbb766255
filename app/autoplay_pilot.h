// A player made of code: it reads the world (where the bots are, its own height and heading)
// and acts only through touches on the on-screen controls, as a person would.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "platform/core/core.h"
#include "platform/input/input.h"

namespace skydive {

class AutoplayPilot {
 public:
  AutoplayPilot(platform::ScriptedInput& input, uint64_t seed);
  // One frame of decisions; called before each frame of the level.
  void Act();
  // Taps the named on-screen control if it is shown; false when it is not.
  bool TapByName(const std::string& name);
  // Lifts every finger the pilot holds down.
  void ReleaseAll();
  // Waves the helicopter has dropped in this level so far.
  int WavesDropped() const;

 private:
  // Screen centre of a shown control, or false.
  bool ScreenPoint(const std::string& name, platform::Vector2& point) const;
  void Hold(const std::string& name, bool down);
  void ActInHelicopter();
  void ActInAir();
  void ActOnGround();

  platform::ScriptedInput& input_;
  platform::RandomSource random_;
  std::map<std::string, int> held_;  // control name -> finger holding it
  int tapFinger_ = -1;               // a tap lifts at the next frame
  int frame_ = 0;
};

}  // namespace skydive
