// The slide-ins and pop-ins the engagement popups share (tweening package values).
#pragma once

#include "platform/core/math.h"
#include "platform/core/object.h"

namespace platform {
class GameObject;
}

namespace engagement {

// Puts `panel` at local `rest` and springs it in from "x"/"y" = `from` over 0.4 s.
void SlideInFromX(const platform::Ref<platform::GameObject>& panel, float from);
void SlideInFromY(const platform::Ref<platform::GameObject>& panel, float from,
                  platform::Vector3 rest = platform::Vector3(0.0f));
// Scale-from (0, 0) over 0.5 s after `delay` s with the spring curve. With `reset` the
// button's running tweens stop and its scale is set to 1 first.
void PopIn(const platform::Ref<platform::GameObject>& button, float delay, bool reset);
// Scale-to (1, 1, 1) from 0 over 0.5 s after `delay` s (running tweens stopped first).
void GrowIn(const platform::Ref<platform::GameObject>& button, float delay);

}  // namespace engagement
