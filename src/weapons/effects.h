// Clean-up of short-lived effect objects: removal after a lifetime, or a delayed switch-off
// for pooled effects that are handed out again.
#pragma once

#include "platform/core/core.h"

namespace weapons {

// Tumbles the object and removes it `lifetime` seconds after its first frame.
class Destroy : public platform::Component {
 public:
  float lifetime = 2.0f;  // seconds

 protected:
  void Update() override;

 private:
  bool scheduled_ = false;
};

// Switches the object off `destroyAfter` seconds after each time it is switched on.
class DestroyAfter : public platform::Component {
 public:
  float destroyAfter = 0.15f;  // seconds

  void Switchoff();

 protected:
  void OnEnable() override;
};

// Removes the object `lifetime` seconds after its first frame.
class DestroyExplosion : public platform::Component {
 public:
  float lifetime = 5.0f;  // seconds

 protected:
  void Update() override;

 private:
  bool scheduled_ = false;
};

}  // namespace weapons
