/*
 * Moves a first-person character on foot or in a vehicle, from the keyboard. FPCharacter::Update
 * handles the enter and exit key first, then either follows the seat or walks with the
 * CharacterController. The link is kept on both sides, vehicle_ here and driver on the vehicle,
 * and EnterVehicle and ExitVehicle change the two together. DrivableVehicle::Update reads the same
 * movement keys and acts only while it has a driver.
 */
#include "sandbox/fp_character.h"

#include "platform/audio/audio.h"
#include "platform/input/input.h"
#include "platform/physics/character_controller.h"

namespace sandbox {

using namespace platform;

Ref<FPCharacter> FPCharacter::main;

namespace {
// Opposite keys cancel to 0, and holding both keys for one direction still gives 1.
float AxisFromKeys(KeyCode plus, KeyCode plusAlt, KeyCode minus, KeyCode minusAlt) {
  float v = 0.0f;
  if (Input::GetKey(plus) || Input::GetKey(plusAlt)) v += 1.0f;
  if (Input::GetKey(minus) || Input::GetKey(minusAlt)) v -= 1.0f;
  return v;
}
}  // namespace

void DrivableVehicle::Update() {
  if (!driver) return;
  const float dt = Time::deltaTime();
  const float throttle = AxisFromKeys(KeyCode::kW, KeyCode::kUpArrow, KeyCode::kS, KeyCode::kDownArrow);
  const float steer = AxisFromKeys(KeyCode::kD, KeyCode::kRightArrow, KeyCode::kA, KeyCode::kLeftArrow);
  transform()->Rotate(vec3::kUp, steer * turnRate * dt, Space::kWorld);
  Vector3 forward = transform()->forward();
  // Flattened and rescaled, so a tilted vehicle keeps its height and full speed. The length test
  // avoids normalizing a zero vector when it points straight up or down.
  forward.y = 0.0f;
  if (Magnitude(forward) > 0.0f) forward = Normalized(forward);
  transform()->SetPosition(transform()->position() + forward * (throttle * speed * dt));
}

void FPCharacter::Awake() {
  main = this;
  body_ = GetComponent<CharacterController>();
}

void FPCharacter::OnDestroy() {
  if (main == this) main = nullptr;
}

ControllableType FPCharacter::controllableType() const {
  return vehicle_ ? vehicle_->type : ControllableType::human;
}

void FPCharacter::EnterVehicle(DrivableVehicle* vehicle) {
  // One driver per vehicle and one vehicle per character; a null vehicle, as when none is near, is
  // ignored too.
  if (!vehicle || vehicle_ || vehicle->driver) return;
  vehicle_ = vehicle;
  vehicle->driver = this;
  // Off during the ride, because Update places the character directly on the seat.
  if (body_) body_->SetEnabled(false);
}

void FPCharacter::ExitVehicle() {
  DrivableVehicle* vehicle = vehicle_.get();
  if (!vehicle) return;
  vehicle->driver = nullptr;
  vehicle_ = nullptr;
  // Out on the driver's side.
  transform()->SetPosition(vehicle->transform()->position() - vehicle->transform()->right() * 2.0f +
                           vec3::kUp * 0.1f);
  if (body_) body_->SetEnabled(true);
  // Clears the speed left from before the ride, so the character does not step out already falling
  // or rising.
  verticalSpeed_ = 0.0f;
}

void FPCharacter::PlayFootsteps() {
  ++footsteps;
  if (footstepSound) footstepSound->Play();
}

void FPCharacter::Update() {
  const float dt = Time::deltaTime();
  if (Input::GetKeyDown(KeyCode::kE)) {
    if (vehicle_) {
      ExitVehicle();
    } else {
      DrivableVehicle* nearest = nullptr;
      float best = enterDistance;
      for (GameObject* go : Engine::Current().AllObjects()) {
        auto* v = go->activeInHierarchy() ? go->GetComponent<DrivableVehicle>() : nullptr;
        if (!v || v->driver) continue;
        const float d = Distance(v->transform()->position(), transform()->position());
        // The limit shrinks to each closer vehicle found. One exactly at enterDistance still
        // counts, and of two at equal distance the later wins.
        if (d <= best) {
          best = d;
          nearest = v;
        }
      }
      EnterVehicle(nearest);
    }
  }
  if (vehicle_) {
    isCrouching = isJumping = false;
    // Ride in the seat, looking where the vehicle goes.
    const Transform* seat = vehicle_->transform();
    transform()->SetPosition(seat->position() + vec3::kUp * vehicle_->seatHeight);
    transform()->SetRotation(quat::Euler(0.0f, seat->eulerAngles().y, 0.0f));
    return;
  }
  if (!body_ || !body_->enabled()) return;
  isCrouching = Input::GetKey(KeyCode::kC);
  const float forward = AxisFromKeys(KeyCode::kW, KeyCode::kUpArrow, KeyCode::kS, KeyCode::kDownArrow);
  const float side = AxisFromKeys(KeyCode::kD, KeyCode::kRightArrow, KeyCode::kA, KeyCode::kLeftArrow);
  const float speed = isCrouching ? crouchSpeed
                      : Input::GetKey(KeyCode::kLeftShift) ? runSpeed
                                                           : walkSpeed;
  Vector3 move = transform()->forward() * forward + transform()->right() * side;
  move.y = 0.0f;
  // Forward plus sideways has length 1.41 and is cut to 1, so diagonal walking is no faster.
  if (Magnitude(move) > 1.0f) move = Normalized(move);
  if (body_->isGrounded()) {
    verticalSpeed_ = -1.0f;  // keeps the capsule pressed onto the ground
    isJumping = false;
    if (Input::GetKeyDown(KeyCode::kSpace) && !isCrouching) {
      verticalSpeed_ = jumpSpeed;
      isJumping = true;
    }
  } else {
    // Gravity builds up while airborne; walking off an edge starts from the -1 set on the ground.
    verticalSpeed_ -= 9.81f * dt;
  }
  body_->Move(move * (speed * dt) + vec3::kUp * (verticalSpeed_ * dt));
}

}  // namespace sandbox
