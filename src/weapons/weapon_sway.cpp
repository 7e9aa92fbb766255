// The gun's sway: it tilts against the look camera's turn and settles back.
#include "weapons/shooter.h"

#include "platform/render/camera.h"

namespace weapons {

using namespace platform;

void weaponSway::Awake() {
  originalLocalRot = transform()->localEulerAngles();
  // Without this first sample, the first LateUpdate would measure a turn from whatever
  // prevRotation held before.
  if (myCamera) prevRotation = myCamera->transform()->eulerAngles();
}

void weaponSway::LateUpdate() {
  const float dt = Time::deltaTime();
  clamp = doaim ? maxrotate / 6.0f : maxrotate;
  // A zero dt, as when time is stopped, would divide by zero below.
  if (myCamera && dt > 0.0f) {
    const Vector3 now = myCamera->transform()->eulerAngles();
    // DeltaAngle takes the short way round: 359 to 1 counts as 2 degrees, not -358.
    const float pitchRate = mathf::DeltaAngle(prevRotation.x, now.x) / dt;
    const float yawRate = mathf::DeltaAngle(prevRotation.y, now.y) / dt;
    prevRotation = now;
    // Floored, then limited: 50 degrees per second gives 2, -50 gives -3.
    Ytilt = mathf::Clamp(static_cast<float>(mathf::FloorToInt(yawRate / 20.0f)), -clamp, clamp);
    Xtilt = mathf::Clamp(static_cast<float>(mathf::FloorToInt(pitchRate / 20.0f)), -clamp, clamp);
  }
  if (dt != 0.0f) {
    // Built from the rest pose, so tilts don't add up and a still camera brings the gun back.
    const Quaternion target = quat::Euler(originalLocalRot.x - Xtilt, originalLocalRot.y - Ytilt,
                                          originalLocalRot.z);
    transform()->SetLocalRotation(
        quat::Slerp(transform()->localRotation(), target, smooth * dt * speed));
  }
}

}  // namespace weapons
