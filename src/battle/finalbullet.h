// The final-kill camera: when the player's shot brings the kills to the target, a visible
// bullet flies from the gun to the victim with a camera behind it, widening its view as it
// speeds up, then the camera looks at the victim while the complete page follows.
#pragma once

#include <memory>
#include <vector>

#include "battle/links.h"
#include "platform/core/core.h"
#include "platform/physics/physics_types.h"

namespace platform {
class Rigidbody;
class Camera;
class Animator;
class AudioSource;
struct AudioClip;
}  // namespace platform

namespace battle {

class Finalbullet : public platform::Component {
 public:
  // Written by the hit scanner on every hit of a bot: the last one names the victim.
  static platform::Vector3 Finalcharacterpos;
  static platform::Vector3 Finalcampos;
  static platform::Vector3 Finalcamrot;

  platform::Ref<platform::Rigidbody> Bulletobj;            // the flying bullet (this rig's body)
  platform::Ref<platform::GameObject> Bullettransform;     // its model, spun and then hidden
  platform::Ref<platform::Camera> Maincamera, Weaponcamera;  // blanked during the sequence
  platform::Ref<platform::Camera> Followcamera;            // the bullet camera
  std::vector<platform::Ref<platform::Animator>> Allanimators;  // entry 0 is hidden
  std::vector<platform::Ref<platform::GameObject>> Allweapons;  // gun models by gun index
  platform::Ref<platform::AudioSource> Source;
  std::vector<std::shared_ptr<platform::AudioClip>> Clips;  // 0 the shot, 1 the impact
  platform::Ref<platform::Transform> Player;  // the ground player, for the starting distance

  float speed = 0.5f;     // metres per second
  float distance = 0.0f;  // from the player to Finalcharacterpos at the start
  bool Movenow = false;
  bool Lookcharacternow = false;
  platform::Ref<platform::GameObject> Characterobj;
  platform::RaycastHit hit;

  // The victim of the final shot, handed over by the kill accounting; its death step runs
  // when the bullet lands.
  static void SetVictim(BotLink& victim);

  void Enablemovenow();
  void Enabletimescalenow();
  void Enablefinalbullet() {}

  void OnTriggerEnter(platform::Collider& other) override;

  // Whether a final-kill sequence has run in this process (autoplay reports it).
  static int SequencesStarted();

 protected:
  void OnEnable() override;
  void FixedUpdate() override;
  void LateUpdate() override;

 private:
  void Impact(platform::GameObject* object, const platform::Vector3& point);
  float flown_ = 0.0f;  // metres travelled, for the overshoot safety
};

}  // namespace battle
