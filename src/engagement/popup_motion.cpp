/*
 * Builds the entrance animations of the popups from tween calls; a missing object is skipped. The
 * slides and PopIn animate from a given value to the one the object already has, so the resting
 * value has to be in place first, while GrowIn names its end value itself.
 */
#include "engagement/popup_motion.h"

#include "platform/core/game_object.h"
#include "platform/core/transform.h"
#include "platform/tween/tween.h"

namespace engagement {

using platform::EaseType;
using platform::Tween;
using platform::TweenArgs;
using platform::Vector3;

namespace {

void SlideIn(const platform::Ref<platform::GameObject>& panel, const char* axis, float from,
             Vector3 rest) {
  if (!panel) return;
  // The tween ends where the panel stands, so a panel caught halfway by an earlier slide must
  // return to rest first. SlideInFromX with -1000 then runs x from -1000 to 0.
  panel->transform().SetLocalPosition(rest);
  Tween::MoveFrom(panel.get(), TweenArgs()
                                   .Set(axis, from)
                                   .Set("time", 0.4f)
                                   .Set("islocal", true)
                                   .Set("easetype", EaseType::kSpring));
}

}  // namespace

void SlideInFromX(const platform::Ref<platform::GameObject>& panel, float from) {
  SlideIn(panel, "x", from, Vector3(0.0f));
}
void SlideInFromY(const platform::Ref<platform::GameObject>& panel, float from, Vector3 rest) {
  SlideIn(panel, "y", from, rest);
}

void PopIn(const platform::Ref<platform::GameObject>& button, float delay, bool reset) {
  if (!button) return;
  // A button interrupted at scale 0.3 would otherwise settle at 0.3, so the old tween stops before
  // the scale returns to 1.
  if (reset) {
    Tween::Stop(button.get());
    button->transform().SetLocalScale(Vector3(1.0f));
  }
  Tween::ScaleFrom(button.get(), TweenArgs()
                                     .Set("x", 0.0f)
                                     .Set("y", 0.0f)
                                     .Set("time", 0.5f)
                                     .Set("delay", delay)
                                     .Set("easetype", EaseType::kSpring));
}

void GrowIn(const platform::Ref<platform::GameObject>& button, float delay) {
  if (!button) return;
  Tween::Stop(button.get());
  // Set at once rather than by the tween, so the button stays invisible during the delay.
  button->transform().SetLocalScale(Vector3(0.0f));
  Tween::ScaleTo(button.get(), TweenArgs()
                                   .Set("scale", Vector3(1.0f))
                                   .Set("time", 0.5f)
                                   .Set("delay", delay)
                                   .Set("islocal", true)
                                   .Set("easetype", EaseType::kSpring));
}

}  // namespace engagement
