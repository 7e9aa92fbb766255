// A small traffic world for the sandbox tests: a traffic handler, a main camera, flat ground
// and helpers that lay out paths and car templates.
#pragma once

#include <string>
#include <vector>

#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "sandbox/traffic_handler.h"
#include "sandbox/traffic_path.h"
#include "sandbox/traffic_vehicle.h"
#include "support/test_world.h"

namespace testing_support {

class TrafficWorld : public TestWorld {
 protected:
  sandbox::TrafficVehicleHandler* handler = nullptr;
  platform::Camera* camera = nullptr;

  void SetUp() override {
    sandbox::TrafficVehiclePath::ResetShared();
    handler = Make("TrafficVehicleHandler")->AddComponent<sandbox::TrafficVehicleHandler>();
    platform::GameObject* eye = Make("Camera");
    eye->SetTag("MainCamera");
    camera = eye->AddComponent<platform::Camera>();
    platform::GameObject* ground = Make("Ground");
    ground->transform().SetPosition({0.0f, -1.0f, 0.0f});
    ground->AddComponent<platform::BoxCollider>()->SetSize({1000.0f, 2.0f, 1000.0f});
    platform::Physics::SyncTransforms();
  }
  void TearDown() override { sandbox::TrafficVehiclePath::ResetShared(); }

  // A car template: root with the car component, "Impostor" with its "CarBody" box and, when
  // asked, a "Real" physics car with its driver.
  static platform::Prefab Car(const std::string& name, bool withRealBody) {
    return platform::Prefab(name, [name, withRealBody] {
      using namespace platform;
      GameObject* root = CreateGameObject(name);
      root->AddComponent<sandbox::CarTrafficVehicle>();
      GameObject* impostor = CreateGameObject("Impostor", &root->transform());
      GameObject* body = CreateGameObject("CarBody", &impostor->transform());
      auto* box = body->AddComponent<BoxCollider>();
      box->SetSize({2.0f, 1.4f, 4.0f});
      box->SetCenter({0.0f, 1.0f, 0.0f});
      GameObject* wheel = CreateGameObject("Wheel", &body->transform());
      wheel->AddComponent<sandbox::CarTrafficVehicleWheelsRotator>()->forward = true;
      if (withRealBody) {
        GameObject* real = CreateGameObject("Real", &root->transform());
        auto* realBox = real->AddComponent<BoxCollider>();
        realBox->SetSize({2.0f, 1.4f, 4.0f});
        realBox->SetCenter({0.0f, 1.0f, 0.0f});
        auto* rb = real->AddComponent<Rigidbody>();
        rb->SetMass(1000.0f);
        rb->SetConstraints(RigidbodyConstraints::kFreezeRotationX |
                           RigidbodyConstraints::kFreezeRotationZ);
        real->AddComponent<sandbox::TrafficCarController>();
      }
      return root;
    });
  }

  struct Laid {
    sandbox::TrafficVehiclePath* path = nullptr;
    std::vector<sandbox::TrafficVehiclePathPoint*> points;
  };

  // A path through `positions` (each linked to the next, the last to the first), built with
  // lifecycle calls held back so `configure` can set its values before it starts.
  template <class Configure>
  Laid Lay(const std::string& name, const std::vector<platform::Vector3>& positions,
           Configure configure) {
    Laid laid;
    {
      platform::BuildScope scope;
      platform::GameObject* go = Make(name);
      laid.path = go->AddComponent<sandbox::TrafficVehiclePath>();
      for (size_t i = 0; i < positions.size(); ++i) {
        platform::GameObject* p = Make(name + "_" + std::to_string(i + 1), &go->transform());
        p->transform().SetPosition(positions[i]);
        laid.points.push_back(p->AddComponent<sandbox::TrafficVehiclePathPoint>());
      }
      for (size_t i = 0; i < laid.points.size(); ++i) {
        laid.points[i]->LinkedNormalPathPoint = laid.points[(i + 1) % laid.points.size()];
        laid.points[i]->LinkedNormalPathPointReverse = laid.points[i];
      }
      configure(laid);
    }
    return laid;
  }
  Laid Lay(const std::string& name, const std::vector<platform::Vector3>& positions) {
    return Lay(name, positions, [](Laid&) {});
  }

  // `count` points on a circle of `radius` metres around the origin, 1.5 m above the ground.
  static std::vector<platform::Vector3> Circle(int count, float radius) {
    std::vector<platform::Vector3> out;
    for (int k = 0; k < count; ++k) {
      const float a = 2.0f * platform::mathf::kPi * static_cast<float>(k) / static_cast<float>(count);
      out.emplace_back(std::cos(a) * radius, 1.5f, std::sin(a) * radius);
    }
    return out;
  }
  // A straight road along +z from the origin, `count` points `spacing` metres apart, 1.5 m
  // above the ground, and the same way back 10 m to the east: 2 × count points, starting at the
  // origin.
  static std::vector<platform::Vector3> Straight(int count, float spacing) {
    std::vector<platform::Vector3> out;
    for (int k = 0; k < count; ++k) out.emplace_back(0.0f, 1.5f, spacing * static_cast<float>(k));
    for (int k = count - 1; k >= 0; --k) out.emplace_back(10.0f, 1.5f, spacing * static_cast<float>(k));
    return out;
  }
};

}  // namespace testing_support
