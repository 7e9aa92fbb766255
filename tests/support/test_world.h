// The smallest world a test needs: a fresh engine, stepped with a fixed frame length.
#pragma once

#include <gtest/gtest.h>

#include "platform/core/core.h"

namespace testing_support {

inline constexpr float kFrame = 0.02f;  // seconds per test frame: one physics step each

class TestWorld : public ::testing::Test {
 protected:
  platform::Engine engine;

  void Step(int frames = 1) { engine.RunFrames(frames, kFrame); }
  // Frames until `seconds` of unscaled time have passed.
  void RunFor(float seconds) { engine.RunFor(seconds, kFrame); }
  platform::GameObject* Make(const std::string& name, platform::Transform* parent = nullptr) {
    return platform::CreateGameObject(name, parent);
  }
};

}  // namespace testing_support
