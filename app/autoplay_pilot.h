// A player made of code: it reads the world (where the bots are, its own height and heading)
// and acts only through touches and keys on the on-screen controls, as a person would.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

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
  // Takes every finger off without a release (no button clicks under it).
  void CancelAll();
  // Waves the helicopter has dropped in this level so far.
  int WavesDropped() const { return waves_; }

 private:
  bool ScreenPoint(const std::string& name, platform::Vector2& point) const;
  // Holds a finger on a control, `offset` pixels from its centre (moves it when held).
  void Hold(const std::string& name, bool down, platform::Vector2 offset = {0, 0});
  // Drags on open screen to turn the view by about these angles (clamped per frame).
  void Look(float yawDegrees, float pitchDegrees);
  void StopLooking();
  platform::Vector2 LookAnchor();
  void CountWaves();
  void ActInHelicopter();
  void ActInAir();
  void ActOnGround();
  // Buys rockets or grenades before the jump; true while the shop has the pilot's attention.
  bool Shop();

  // A live bot as the pilot sees it this frame.
  struct Bot {
    platform::Ref<platform::Component> owner;
    platform::Vector3 feet{0.0f};
    platform::Vector3 aim{0.0f};  // where the pilot's sight ray ends: 1.3 m above its feet
    float distance = 0.0f;        // from the pilot's eye to `aim`, metres
    bool visible = false;
  };
  void Perceive(const platform::Vector3& eye);
  int BotsNear(const platform::Vector3& point, float radius) const;
  bool CrosshairOnBot(const platform::Vector3& eye, const platform::Vector3& forward) const;
  bool FindCover(const platform::Vector3& here, platform::Vector3& spot) const;
  void WalkTowards(const platform::Vector3& direction, const platform::Vector3& forward);
  void AimAt(const platform::Vector3& eye, const platform::Vector3& forward,
             const platform::Vector3& point, float& yawErr, float& pitchErr);
  void SetCrouch(bool crouch);
  void SetZoom(bool zoom);
  bool CanTap() const { return tapFinger_ < 0; }

  // Stock the pilot buys up to before a level.
  static constexpr int kRocketStock = 6;
  static constexpr int kGrenadeStock = 3;
  // Follows the ground tutorial's hint on screen; true while the tutorial still runs.
  bool FollowTutorial();

  platform::ScriptedInput& input_;
  platform::RandomSource random_;
  std::map<std::string, int> held_;  // control name -> finger holding it
  int tapFinger_ = -1;               // a tap lifts at the next frame
  int lookFinger_ = -1;
  platform::Vector2 lookPoint_{0, 0};
  int frame_ = 0;
  int groundFrames_ = 0;
  int aimedFrames_ = 0;
  int nextGrenadeFrame_ = 0;
  int rocketState_ = 0;  // 0 none yet, 1 launcher up, 2 fired, 3 back to the gun
  int rocketFrames_ = 0;
  bool parachuteAsked_ = false;
  bool reviveAsked_ = false;  // the revive offer on screen has been tapped
  int waves_ = 0;
  int tutorialWait_ = 0;  // frames before the next tutorial action
  platform::Vector3 lastSpot_{0.0f};  // where it stood a second ago, to notice being stuck
  int sidestepFrames_ = 0;            // frames left of walking round an obstacle
  float sidestepSign_ = 1.0f;
  int lastWaveRest_ = -1;
  // Shop.
  bool shopDone_ = false;
  int shopStep_ = 0;
  int shopRounds_ = 0;
  int shopOffer_ = -1;
  std::string shopPanel_;
  // Fight.
  std::vector<Bot> seen_;
  platform::Ref<platform::Component> target_;
  platform::Vector3 targetLast_{0.0f};
  platform::Vector3 targetVelocity_{0.0f};  // metres per second
  float pendingYaw_ = 0.0f, pendingPitch_ = 0.0f;  // degrees of drag the camera has yet to follow
  int lastOnTargetFrame_ = -100;
  int throwFrames_ = 0;
  platform::Vector3 throwPoint_{0.0f};
  int coverFrames_ = 0;
  int nextCoverSearch_ = 0;
  platform::Vector3 coverSpot_{0.0f};
  int nextCrouchFrame_ = 0;
  int nextZoomFrame_ = 0;
  platform::Vector2 anchor_{640, 420};
  int anchorFrame_ = 0;
};

}  // namespace skydive
