/*
 * Tests how the handler switches objects on and off by their distance from the main camera.
 * Objects register themselves when added; the handler then visits them in batches, and each visit
 * compares the camera's position with the object's working distance and height range. The tests
 * move the camera or the object, run frames or call the check directly, and read the active flag,
 * the working state and the recorded reasons.
 */
#include "sandbox/traffic_objects.h"

#include <gtest/gtest.h>

#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "sandbox/traffic_handler.h"
#include "sandbox/zones.h"
#include "support/test_world.h"

using namespace platform;
using sandbox::GenericObject;
using sandbox::GenericObjectBase;
using sandbox::TrafficVehicleHandler;
using testing_support::TestWorld;

namespace {

// Records why it was resurrected and does nothing else; the base version is not called.
class CountingObject : public GenericObject {
 public:
  std::vector<std::string> reasons;
  void Resurrect(const std::string& reason) override { reasons.push_back(reason); }
};

class DistanceManagement : public TestWorld {
 protected:
  TrafficVehicleHandler* handler = nullptr;
  Camera* camera = nullptr;
  // In order of registration, which is also the order of handling. An entry must not be read after
  // its object was destroyed.
  std::vector<CountingObject*> objects;

  void SetUp() override {
    handler = Make("Handler")->AddComponent<TrafficVehicleHandler>();
    // While this is on, the handler's 400 m replace the objects' own 40 m and nothing at 100 m
    // would be out of range.
    handler->forceCarsWorkingDistance = false;
    GameObject* eye = Make("Camera");
    eye->SetTag("MainCamera");
    camera = eye->AddComponent<Camera>();
  }
  // `count` objects 100 m from the camera, beyond their 40 m.
  void Register(int count) {
    for (int i = 0; i < count; ++i) {
      GameObject* go = Make("Object" + std::to_string(i + 1));
      go->transform().SetPosition({100.0f, 0.0f, static_cast<float>(i)});
      objects.push_back(go->AddComponent<CountingObject>());
    }
  }
  int OnCount() const {
    int on = 0;
    for (auto* o : objects) on += o->gameObject()->activeSelf() ? 1 : 0;
    return on;
  }
};

TEST_F(DistanceManagement, AfterTheFirstFrameTenObjectsAreHandledPerFrameInTurn) {
  Register(25);
  EXPECT_EQ(handler->genericObjectCount(), 25u);
  Step(1);  // the first frame handles everyone: all out of range
  EXPECT_EQ(OnCount(), 0);
  for (auto* o : objects) EXPECT_EQ(o->workingState, GenericObjectBase::kOff);
  // Level with the middle of the row: the ends at z = 0 and z = 24 are both 12 m away, so each
  // object is in range and only its turn delays it.
  camera->transform()->SetPosition({100.0f, 0.0f, 12.0f});
  // The 11th object comes on with the second batch, the 21st with the third.
  const std::vector<std::pair<int, int>> frames = {{10, 0}, {20, 10}, {25, 20}, {25, 0}};
  // 25 objects make batches of 10, 10 and 5. The fourth frame starts again at index 0 and changes
  // no count.
  for (auto [on, lastHandled] : frames) {
    Step(1);
    EXPECT_EQ(OnCount(), on);
    EXPECT_EQ(objects[static_cast<size_t>(lastHandled)]->workingState, GenericObjectBase::kOn);
  }
  EXPECT_EQ(objects[10]->reasons, std::vector<std::string>{"HandleWorkingState B"});
  // Objects that died leave the list when their batch comes round.
  Destroy(objects[3]->gameObject());
  // The batches now come round as second, third, first, second. Index 3 sits in the first, so the
  // third of these frames drops it.
  Step(4);
  EXPECT_EQ(handler->genericObjectCount(), 24u);
}

TEST_F(DistanceManagement, AnObjectIsInRangeBelowItsWorkingDistanceAndStrictlyInsideItsHeights) {
  Register(1);
  CountingObject& o = *objects[0];
  struct Case {
    Vector3 at;
    bool on;
  };
  o.heightWorkingRange = {-5.0f, 5.0f};
  // At 10 m sideways the distance is well below 40 m, so the last three cases are decided by
  // height alone; the bounds 5 and -5 themselves are outside.
  for (const Case& c : {Case{{39.0f, 0.0f, 0.0f}, true}, Case{{41.0f, 0.0f, 0.0f}, false},
                        Case{{10.0f, 5.0f, 0.0f}, false}, Case{{10.0f, 4.9f, 0.0f}, true},
                        Case{{10.0f, -5.0f, 0.0f}, false}}) {
    o.transform()->SetPosition(c.at);
    o.HandleWorkingState(Vector3(0.0f));
    EXPECT_EQ(o.gameObject()->activeSelf(), c.on) << ToString(c.at);
  }
  // The object comes on twice: from the undecided state at 39 m, giving A, and from off at height
  // 4.9, giving B. Going off records nothing.
  EXPECT_EQ(o.reasons, (std::vector<std::string>{"HandleWorkingState A", "HandleWorkingState B"}));
}

TEST_F(DistanceManagement, WorkingDistancesFollowTheHandlersRule) {
  Register(1);
  CountingObject& o = *objects[0];
  o.manualWorkingDistance = 40.0f;
  EXPECT_FLOAT_EQ(o.GetWorkingDistance(), 40.0f);
  // Reading the distance uses the flag up, so it lasts for one query.
  o.temporalInfiniteWorkingDistance = true;
  EXPECT_FLOAT_EQ(o.GetWorkingDistance(), 999999.0f);
  EXPECT_FLOAT_EQ(o.GetWorkingDistance(), 40.0f);  // once only
  // Zero means no distance of its own, and the handler's 400 m apply. The force flag below makes
  // them win over a set 40 m too.
  o.manualWorkingDistance = 0.0f;
  EXPECT_FLOAT_EQ(o.GetWorkingDistance(), 400.0f);
  o.manualWorkingDistance = 40.0f;
  handler->forceCarsWorkingDistance = true;
  EXPECT_FLOAT_EQ(o.GetWorkingDistance(), 400.0f);
  Destroy(handler->gameObject());
  Step(1);
  EXPECT_FLOAT_EQ(o.GetWorkingDistance(), 40.0f);
}

TEST_F(DistanceManagement, WithoutACameraNothingIsSwitchedAndWithoutAHandlerObjectsSayWhy) {
  Register(2);
  // Switched off before the first frame, so the objects have never been judged and stay undecided
  // and active.
  camera->gameObject()->SetActive(false);
  Step(3);
  EXPECT_EQ(OnCount(), 2);
  for (auto* o : objects) EXPECT_EQ(o->workingState, GenericObjectBase::kUndecided);
  Destroy(handler->gameObject());
  Step(1);
  log::Capture capture;
  Make("Late")->AddComponent<CountingObject>();
  EXPECT_TRUE(capture.Contains("Warning: There is no TrafficVehicleHandler in the scene!"));
}

TEST_F(DistanceManagement, AScaryZoneLeavesRayCastsUnaffected) {
  GameObject* go = Make("Scary");
  go->AddComponent<BoxCollider>()->SetSize({10.0f, 10.0f, 10.0f});
  go->AddComponent<sandbox::ScaryZone>();
  // No frame has run since the box was added, so physics is brought up to date by hand; otherwise
  // a miss would prove nothing. The ray runs from y = 20 to y = -20, right through the box.
  Physics::SyncTransforms();
  EXPECT_FALSE(Physics::Raycast({0.0f, 20.0f, 0.0f}, vec3::kDown, 40.0f));
  // No object was registered by the test, so the one counted is the zone.
  EXPECT_EQ(handler->genericObjectCount(), 1u);
}

}  // namespace
