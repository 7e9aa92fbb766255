#include "weapons/effects.h"

namespace weapons {

using namespace platform;

void Destroy::Update() {
  transform()->Rotate(Vector3(static_cast<float>(Random::Range(0, 42)),
                              static_cast<float>(Random::Range(0, 46)),
                              static_cast<float>(Random::Range(0, 22))));
  // Only the first scheduled removal counts, so scheduling once is the same.
  if (!scheduled_) {
    scheduled_ = true;
    platform::Destroy(gameObject(), lifetime);
  }
}

void DestroyAfter::OnEnable() {
  // A pooled effect handed out again restarts its time.
  CancelInvoke(&DestroyAfter::Switchoff);
  Invoke(&DestroyAfter::Switchoff, destroyAfter);
}

void DestroyAfter::Switchoff() { gameObject()->SetActive(false); }

void DestroyExplosion::Update() {
  if (!scheduled_) {
    scheduled_ = true;
    platform::Destroy(gameObject(), lifetime);
  }
}

}  // namespace weapons
