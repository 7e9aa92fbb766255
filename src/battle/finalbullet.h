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

  // How fast the sequence runs, as a factor of game time (0.5 half speed, 2 twice): the rig
  // sets the time scale to it while it runs, and the complete page puts it back to 1. The
  // settings write it; 1, the normal pace, changes nothing.
  static float Playbackspeed;

  // A sequence of the active scene is on and its complete page not yet shown.
  static bool Running();
  // Skips the running sequence to its end: the bullet lands on the victim at once (its death
  // step runs as on a landing) and the complete page shows now instead of a few seconds later.
  // False, and nothing happens, when no sequence is running.
  static bool Skiprunning();
  void Skip();

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void FixedUpdate() override;
  void LateUpdate() override;

 private:
  void Impact(platform::GameObject* object, const platform::Vector3& point);
  void PaceBack();
  float flown_ = 0.0f;  // metres travelled, for the overshoot safety
  float paced_ = 0.0f;  // the time scale the rig set (0: none)
};

}  // namespace battle
