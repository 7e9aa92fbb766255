// Private helpers shared by the gun controller's source files; not for other callers.
#pragma once

#include "platform/core/core.h"

namespace weapons::gun_detail {

// Switches `go` on or off while it still exists.
inline void SetActive(const platform::Ref<platform::GameObject>& go, bool on) {
  if (go) go->SetActive(on);
}

}  // namespace weapons::gun_detail
