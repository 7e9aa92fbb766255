// The skydive: the player sits in the helicopter, jumps (button, 15 s countdown or the
// helicopter's position), falls as a physics body steered with the skydive stick, opens the
// parachute over anything that is not open ground, and hands over to the ground controller on
// the first contact below.
#pragma once

#include <memory>
#include <vector>

#include "battle/links.h"
#include "platform/core/core.h"
#include "platform/physics/physics_types.h"

namespace platform {
class Animator;
class Rigidbody;
class AudioSource;
struct AudioClip;
class Text;
class MeshRenderer;
struct Material;
}  // namespace platform
namespace battle {
class Enableallgraphics;
}

namespace player {

class Flycontroljoystick;
class playercontroller;

class Playerflycontroller : public platform::Component, public battle::SkydiveLink {
 public:
  static platform::Ref<Playerflycontroller> Obj;  // kept after the hand-over
  // Layer of the helicopters and the skydiver's own colliders: every probe ignores it.
  static constexpr int kOwnLayer = 27;
  static constexpr float kDeadZone = 0.15f;
  static constexpr float kSpeedLimit = 70.0f;  // metres per second

  platform::Ref<platform::Animator> Playeranim;      // skydiver poses
  platform::Ref<platform::Animator> Cameraanimator;  // trigger "Idle"
  platform::Ref<platform::Rigidbody> Playerrigidbody;
  platform::Ref<platform::GameObject> prachuteobj;  // hidden by scale 0, shown by scale 1
  platform::Ref<platform::GameObject> Camfollowobj;
  platform::Ref<platform::GameObject> Camerobj;
  platform::Ref<platform::GameObject> Mapcamera;
  platform::Ref<Flycontroljoystick> _Joystick;
  platform::Ref<platform::AudioSource> _Thissource;      // looping wind
  platform::Ref<platform::AudioSource> _Jumpsoundsource;
  std::vector<std::shared_ptr<platform::AudioClip>> Clips;  // wind: 0 normal fall, 1 dive
  std::vector<std::shared_ptr<platform::AudioClip>> Jumpsounds;
  std::shared_ptr<platform::AudioClip> Parachuteopendclip;
  platform::Ref<playercontroller> _playercontroller;
  platform::Ref<platform::Text> _Autodivetext;
  // Height and fall speed while in the air after the jump; hidden before it and once landed.
  platform::Ref<platform::Text> _Divereadout;
  platform::Ref<platform::GameObject> Targetobj;  // landing marker, destroyed on landing
  std::vector<platform::Ref<platform::GameObject>> Allguns;
  std::vector<std::shared_ptr<platform::Material>> Allparachutemats;
  platform::Ref<platform::MeshRenderer> Parachuterenderobj;
  platform::Ref<platform::GameObject> Windobj;
  platform::Ref<platform::GameObject> Chopper;
  platform::Ref<battle::Enableallgraphics> _Enableallgraphicsref;
  platform::LayerMask _layermaskval = platform::LayerMask::All();

  // The helicopter's speed per physics step once the player has left (scene data; a scene sized
  // for a slower flight sets it so the bots still land on its map).
  float Chopperspeedafterjump = 8.0f;
  bool IsJumped = false;
  bool Isreachedground = false;
  int Flycount = 0;  // 0 free fall, 1 parachute phase
  float diff = kDeadZone;
  float dragvalue = 0.5f;  // drag held below the speed limit, set by the pose
  int temptimercont = 15;  // seconds left before the automatic jump
  bool Iscontinuenow = false, Isbooster = false;
  bool IsEnabledgraphics = false;
  float vertical = 0.0f, horizontal = 0.0f;
  platform::RaycastHit hit;

  void Jumpnow() override;
  void Flynow();
  void CheckDivetext();
  void Movechopperfalse();
  void Openparachute();
  // Animation events of the skydiver's clips.
  void Makeidlenow();
  void Makecontinuenow();
  void Setdirectionobj(float) {}
  void Makecamstable() {}

  void OnCollisionEnter(const platform::Collision& collision) override;

 protected:
  void Awake() override;
  void Start() override;
  void FixedUpdate() override;
  void LateUpdate() override;
  void ShowDivereadout(const platform::Vector3& here);
  void OnDestroy() override;

 private:
  void FreeFallSteering();
  void ParachuteSteering();
  void ResetPoses();
  void WindLoop(int n);
  void Groundreached();
  void Handover();
  bool handedOver_ = false;
};

}  // namespace player
