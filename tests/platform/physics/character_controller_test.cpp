#include <gtest/gtest.h>

#include <cmath>

#include "physics_fixture.h"

namespace physics_test {
namespace {

class HitLog : public Component {
 public:
  std::vector<ControllerColliderHit> hits;
  void OnControllerColliderHit(const ControllerColliderHit& hit) override { hits.push_back(hit); }
  bool Touched(const std::string& name) const {
    for (const auto& h : hits) {
      if (h.gameObject() && h.gameObject()->name() == name) return true;
    }
    return false;
  }
};

class Mover : public PhysicsTest {
 protected:
  CharacterController* Player(const Vector3& feet) {
    GameObject* go = Make("Player");
    go->transform().SetPosition(feet);
    auto* cc = go->AddComponent<CharacterController>();
    cc->SetCenter({0, 1, 0});
    log_ = go->AddComponent<HitLog>();
    return cc;
  }
  // Walks with the caller's own gravity, as game code does; one Move per frame.
  void Walk(CharacterController* cc, const Vector3& velocity, int frames) {
    for (int i = 0; i < frames; ++i) {
      fall_ = cc->isGrounded() ? -1.0f : fall_ - 9.81f * 0.02f;
      cc->Move((velocity + Vector3(0, fall_, 0)) * 0.02f);
      Step();
    }
  }
  float fall_ = 0.0f;
  HitLog* log_ = nullptr;
};

TEST_F(Mover, ReportsGroundedOnlyAfterTouchingBelow) {
  Floor();
  CharacterController* cc = Player({0, 1.0f, 0});
  EXPECT_FALSE(cc->isGrounded());
  cc->Move({0, -0.5f, 0});  // still in the air
  EXPECT_FALSE(cc->isGrounded());
  EXPECT_EQ(cc->collisionFlags(), kCollisionNone);
  cc->Move({0, -1.0f, 0});  // lands
  EXPECT_TRUE(cc->isGrounded());
  EXPECT_TRUE(cc->collisionFlags() & kCollisionBelow);
  EXPECT_NEAR(cc->transform()->position().y, 0.08f, 0.03f);  // rests a skin width above
  EXPECT_TRUE(log_->Touched("Floor"));
  EXPECT_NEAR(log_->hits.back().normal.y, 1.0f, 1e-3f);
  cc->Move({0, 0.2f, 0});  // a jump leaves the ground
  EXPECT_FALSE(cc->isGrounded());
}

TEST_F(Mover, WalksUpAGentleSlope) {
  Floor();
  // A 20° ramp whose foot meets the floor near z = 4.4 and whose top is at z = 15.6.
  GameObject* ramp = Box("Ramp", {0, 2.05f, 10}, {6, 0.5f, 12});
  ramp->transform().SetRotation(quat::Euler(-20, 0, 0));  // rises towards +z
  CharacterController* cc = Player({0, 0.1f, 0});
  Walk(cc, {0, 0, 4}, 125);  // 10 m
  const Vector3 p = cc->transform()->position();
  const float surface = 2.05f + (p.z - 10) * std::tan(20 * mathf::kDeg2Rad) + 0.25f / std::cos(20 * mathf::kDeg2Rad);
  EXPECT_GT(p.z, 8.0f);
  EXPECT_GT(p.y, 1.5f);  // climbed
  EXPECT_NEAR(p.y, surface, 0.2f);  // and stays on the surface
  EXPECT_TRUE(cc->isGrounded());
}

TEST_F(Mover, IsBlockedByAWallAndSlidesAlongIt) {
  Floor();
  Box("Wall", {0, 2, 5}, {20, 4, 1});  // face at z = 4.5
  CharacterController* cc = Player({0, 0.1f, 0});
  Walk(cc, {3, 0, 3}, 150);  // diagonally into the wall
  const Vector3 p = cc->transform()->position();
  EXPECT_LT(p.z, 4.5f - 0.5f + 0.01f);  // capsule radius 0.5 keeps it out
  EXPECT_GT(p.z, 3.5f);
  EXPECT_GT(p.x, 7.0f);  // kept sliding along x
  EXPECT_TRUE(log_->Touched("Wall"));
  cc->Move({0, 0, 0.5f});
  EXPECT_TRUE(cc->collisionFlags() & kCollisionSides);
}

TEST_F(Mover, StepsUpALowLedgeButNotATallOne) {
  Floor();
  Box("Kerb", {0, 0.1f, 4}, {10, 0.2f, 2});  // 0.2 high, below the 0.3 step offset
  Box("Block", {0, 0.5f, 10}, {10, 1.0f, 2});  // 1 m high
  CharacterController* cc = Player({0, 0.1f, 0});
  Walk(cc, {0, 0, 3}, 80);  // 4.8 m
  EXPECT_GT(cc->transform()->position().z, 4.5f);
  EXPECT_NEAR(cc->transform()->position().y, 0.28f, 0.05f);  // on the kerb
  Walk(cc, {0, 0, 3}, 100);
  EXPECT_LT(cc->transform()->position().z, 9.0f - 0.49f);  // stopped by the block
}

TEST_F(Mover, FallsOffALedge) {
  Box("Roof", {0, 4.5f, 0}, {4, 1, 4});  // top at 5, edge at x = 2
  CharacterController* cc = Player({0, 5.1f, 0});
  Walk(cc, {0, 0, 0}, 5);
  EXPECT_TRUE(cc->isGrounded());
  Walk(cc, {4, 0, 0}, 80);  // off the edge after about 31 frames
  EXPECT_FALSE(cc->isGrounded());
  EXPECT_LT(cc->transform()->position().y, 3.0f);
  EXPECT_LT(cc->velocity().y, -3.0f);
}

TEST_F(Mover, IsHitByRaysAndEntersTriggers) {
  GameObject* zone = Box("Zone", {0, 1, 6}, {4, 2, 2});
  zone->GetComponent<BoxCollider>()->SetIsTrigger(true);
  auto* zoneLog = zone->AddComponent<ContactLog>();
  CharacterController* cc = Player({0, 0, 0});
  cc->gameObject()->SetLayer(10);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 1, -10}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.collider.get(), cc);
  cc->Move({0, 0, 6});
  Step(2);
  EXPECT_EQ(zoneLog->Count("TriggerEnter:Player"), 1);
  EXPECT_FALSE(log_->Touched("Zone"));  // triggers never block the mover
}

TEST_F(Mover, DisabledControllerDoesNotMove) {
  CharacterController* cc = Player({0, 0, 0});
  cc->SetEnabled(false);
  log::Capture capture;
  EXPECT_EQ(cc->Move({1, 0, 0}), kCollisionNone);
  EXPECT_FLOAT_EQ(cc->transform()->position().x, 0);
  EXPECT_TRUE(capture.Contains("disabled or inactive"));
}

TEST_F(Mover, DetectCollisionsOffLetsBodiesPassThrough) {
  CharacterController* cc = Player({0, 0, 0});
  GameObject* ball = Ball("Ball", {0, 4, 0}, 0.3f);
  cc->SetDetectCollisions(false);
  Step(60);
  EXPECT_LT(ball->transform().position().y, -1.0f);
}

}  // namespace
}  // namespace physics_test
