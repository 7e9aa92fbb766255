/*
 * Checks the timing of traffic lights by running game time to chosen moments and reading colour,
 * red state and countdown. The fixture builds a zone whose two groups run in opposite phase; the
 * zone hands its times to the lights, and the handler counts their changes. Two further tests use
 * lights outside the zone: plain ones without orange, and a single complex one with times of its
 * own.
 */
#include "sandbox/traffic_lights.h"

#include <gtest/gtest.h>

#include "sandbox/traffic_handler.h"
#include "support/test_world.h"

using namespace platform;
using sandbox::ComplexTrafficLight;
using sandbox::ComplexTrafficLightsGroup;
using sandbox::ComplexTrafficLightsZone;
using sandbox::GenericTrafficLight;
using testing_support::kFrame;
using testing_support::TestWorld;

namespace {

const Color kGreen{0.0f, 1.0f, 0.0f, 0.9f};
const Color kOrange{1.0f, 0.5f, 0.0f, 0.9f};
const Color kRed{1.0f, 0.0f, 0.0f, 0.9f};

class Lights : public TestWorld {
 protected:
  sandbox::TrafficVehicleHandler* handler = nullptr;
  ComplexTrafficLight* ahead = nullptr;    // in the group that starts green
  ComplexTrafficLight* crossed = nullptr;  // in the inversed group

  // A zone of 13 s with 3 s of orange and two groups of one light each.
  void SetUp() override {
    BuildScope scope;
    handler = Make("Handler")->AddComponent<sandbox::TrafficVehicleHandler>();
    Make("Camera")->SetTag("MainCamera");
    GameObject::Find("Camera")->AddComponent<Camera>();
    GameObject* zone = Make("Zone");
    GameObject* first = Make("GroupA", &zone->transform());
    GameObject* second = Make("GroupB", &zone->transform());
    first->AddComponent<ComplexTrafficLightsGroup>();
    second->AddComponent<ComplexTrafficLightsGroup>()->inversed = true;
    ahead = MakeLight(first, "LightA");
    crossed = MakeLight(second, "LightB");
    auto* z = zone->AddComponent<ComplexTrafficLightsZone>();
    z->synchronizationTime = 13.0f;
    z->timeInOrange = 3.0f;
  }
  ComplexTrafficLight* MakeLight(GameObject* group, const std::string& name) {
    GameObject* go = Make(name, &group->transform());
    go->AddComponent<MeshRenderer>();
    Make("TimeText", &go->transform())->AddComponent<Text>();
    return go->AddComponent<ComplexTrafficLight>();
  }
};

TEST_F(Lights, TheLastSecondsOfGreenShowOrangeAndAlreadyReadRed) {
  Step(1);
  // The lights were given no times of their own; the 13 s come from the zone's
  // synchronizationTime.
  EXPECT_FLOAT_EQ(ahead->timeInGreen, 13.0f);
  EXPECT_FLOAT_EQ(crossed->timeInRed, 13.0f);
  struct Moment {
    float at;  // seconds since the start
    Color a;
    bool aRed;
    Color b;
    bool bRed;
    std::string aText;
  };
  // A green of 13 s with 3 s of orange shows green to 10 s, orange to 13 s and red to 26 s; the
  // other group is 13 s behind. The text is the time left in the phase, cut to whole seconds: at
  // 1.5 s, 13 - 1.5 = 11.5 gives "11s", and at 23.5 s, 26 - 23.5 = 2.5 gives "2s". Moments on the
  // half second stay clear of the switches.
  const std::vector<Moment> moments = {
      {1.5f, kGreen, false, kRed, true, "11s"},
      {9.5f, kGreen, false, kRed, true, "3s"},
      {10.5f, kOrange, true, kRed, true, "2s"},
      {13.5f, kRed, true, kGreen, false, "12s"},
      {23.5f, kRed, true, kOrange, true, "2s"},
      {26.5f, kGreen, false, kRed, true, "12s"},
  };
  // Step(1) above has already used one frame, so the first wait is shorter by that much.
  float now = kFrame;
  for (const Moment& m : moments) {
    RunFor(m.at - now);
    now = m.at;
    EXPECT_EQ(ahead->shownColor(), m.a) << m.at;
    EXPECT_EQ(ahead->IsRed(), m.aRed) << m.at;
    EXPECT_EQ(ahead->actualRenderer->material().color, m.a) << m.at;
    EXPECT_EQ(crossed->shownColor(), m.b) << m.at;
    EXPECT_EQ(crossed->IsRed(), m.bRed) << m.at;
    EXPECT_EQ(ahead->TimeText->text(), m.aText) << m.at;
  }
  // Both lights switch at 13 s and at 26 s, which makes 4. The turns to orange at 10 s and 23 s
  // are not counted.
  EXPECT_EQ(handler->stats.lightPhaseChanges, 4);
}

TEST_F(Lights, PlainLightsRunThirtySecondsEachStartingGreenOrRedWhenInversed) {
  GameObject* go = Make("Plain");
  auto* plain = go->AddComponent<GenericTrafficLight>();
  GameObject* other = Make("PlainInversed");
  GenericTrafficLight* inversed = nullptr;
  {
    // The flag has to be set before the light chooses its first state, which it has done by the
    // end of the scope. The plain light keeps the default and needs no scope.
    BuildScope scope;
    inversed = other->AddComponent<GenericTrafficLight>();
    inversed->inversed = true;
  }
  EXPECT_EQ(plain->state, GenericTrafficLight::kGreen);
  EXPECT_FLOAT_EQ(plain->actualStateTime, 30.0f);
  EXPECT_EQ(inversed->state, GenericTrafficLight::kRed);
  EXPECT_FLOAT_EQ(inversed->actualStateTime, 30.0f);
  RunFor(29.0f);
  EXPECT_FALSE(plain->IsRed());  // a plain light has no orange end
  // 30.1 s in all, just past the 30 s of the first phase.
  RunFor(1.1f);
  EXPECT_TRUE(plain->IsRed());
  EXPECT_FALSE(inversed->IsRed());
}

TEST_F(Lights, AnOrangeTimeLongerThanTheGreenIsKeptOneSecondShortOfIt) {
  ComplexTrafficLight* solo = nullptr;
  {
    BuildScope scope;
    solo = Make("Solo")->AddComponent<ComplexTrafficLight>();
    solo->timeInGreen = 13.0f;
    solo->timeInOrange = 20.0f;
  }
  Step(1);
  // 20 s of orange do not fit into 13 s of green, so 13 - 1 = 12 remain and the light still starts
  // with a green second.
  EXPECT_FLOAT_EQ(solo->timeInOrange, 12.0f);
  EXPECT_FALSE(solo->IsRed());
  EXPECT_EQ(solo->shownColor(), kGreen);
  // With the frame stepped before, slightly more than that one green second has passed.
  RunFor(1.0f);
  EXPECT_TRUE(solo->IsRed());
  EXPECT_EQ(solo->shownColor(), kOrange);
}

}  // namespace
