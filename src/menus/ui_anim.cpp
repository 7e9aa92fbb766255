/*
 * Turns the enable, update and disable callbacks of interface components into tweens or direct
 * changes to scale, position, text or material. A "From" tween ends at the value the object has
 * when the tween is started, so the resting value has to be in place before MoveFrom or ScaleFrom
 * is called. PageSlide starts its tweens from Animator triggers read in LateUpdate, while the
 * other tweened components start theirs from enabling.
 */
#include "menus/ui_anim.h"

#include <algorithm>

#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/render/render_state.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace menus {

using platform::Tween;
using platform::TweenArgs;
using platform::Vector3;

void MoveTweenAnim::OnEnable() {
  platform::Transform& tr = *transform();
  if (!recorded_) {
    // The origin doubles as "not set", so a zero value takes the object's current place. recorded_
    // keeps a later enabling from recording again when the true resting place is the origin.
    if (_InitialPosition == Vector3(0.0f)) _InitialPosition = tr.localPosition();
    recorded_ = true;
  }
  // Stopped before the position is written, so that an older slide cannot move the object off its
  // resting place again.
  Tween::Stop(gameObject());
  tr.SetLocalPosition(_InitialPosition);

  // The start is measured in the space the slide runs in, so the element comes from
  // defaultValue away wherever its parent stands.
  const bool isUi = GetComponent<platform::RectTransform>() != nullptr;
  // Read after the reset above, so p is the resting place and not a point half-way through a
  // slide. With p.y = 200 and defaultValue = 1000, Up starts at y = 1200 and ends at 200.
  const Vector3 p = isUi ? tr.localPosition() : tr.position();
  TweenArgs args;
  switch (_moveMode) {
    case Up:
      args.Set("y", p.y + defaultValue);
      break;
    case Down:
      args.Set("y", p.y - defaultValue);
      break;
    case Left:
      args.Set("x", p.x - defaultValue);
      break;
    case Right:
      args.Set("x", p.x + defaultValue);
      break;
    default:
      // MoveMode is a plain enum, so a stored number outside 0 to 3 can get here; it is handled
      // like Up.
      platform::log::Error("MoveTweenAnim on '{}': unknown move mode {}; it slides in from above",
                           gameObject()->name(), static_cast<int>(_moveMode));
      args.Set("y", p.y + defaultValue);
      break;
  }
  // islocal has to agree with the space p was read in, or the start would be off by the parent's
  // position.
  args.Set("time", moveTime)
      .Set("delay", moveDelay)
      .Set("islocal", isUi)
      .Set("easetype", tweenType);
  Tween::MoveFrom(gameObject(), args);
}

void ScaleTweenAnim::OnEnable() {
  // Returns before the stop and the reset, so a skipped enabling leaves the scale as it is.
  if (IsAnimOncePerSceneActive && Animcount > 0) return;
  Tween::Stop(gameObject());
  // Sets the end of the growth: ScaleFrom takes the current scale as its target. Only x and y are
  // tweened, so z has its final value from the start.
  transform()->SetLocalScale(DefaultScaleValue);
  Tween::ScaleFrom(gameObject(), TweenArgs()
                                     .Set("x", 0.0f)
                                     .Set("y", 0.0f)
                                     .Set("time", AnimTime)
                                     .Set("delay", AnimDelay)
                                     .Set("islocal", true)
                                     .Set("easetype", tweenType));
  // Counted with IsAnimOncePerSceneActive off too, so setting that flag after an earlier pop-in
  // suppresses the next one.
  ++Animcount;
}

void LoopScaleTweenAnim::OnEnable() {
  // Drops a start still pending from an earlier enabling, which would otherwise begin the pulse
  // before the new delay is over.
  CancelInvoke(&LoopScaleTweenAnim::StartAnim);
  transform()->SetLocalScale(Vector3(1.0f));
  Invoke(&LoopScaleTweenAnim::StartAnim, _delay);
}

void LoopScaleTweenAnim::StartAnim() {
  Tween::Stop(gameObject());
  // The pulse runs between the scale at this moment and the target, so starting from anything but
  // 1 would shift its near end. With the defaults it goes from 1 to 1.1 in 0.5 s and back in the
  // next 0.5 s.
  transform()->SetLocalScale(Vector3(1.0f));
  Tween::ScaleTo(gameObject(), TweenArgs()
                                   .Set("x", _xx)
                                   .Set("y", _yy)
                                   .Set("time", _time)
                                   .Set("easetype", _easetype)
                                   .Set("looptype", _looptype));
}

void Buttonanim::Awake() { Initialscale = transform()->localScale(); }

void Buttonanim::OnEnable() {
  // Needs no reset first: the target is the current scale, which OnDisable has put back to
  // Initialscale. Without that, a pop cut off at half size would make half size the next target.
  Tween::ScaleFrom(gameObject(), TweenArgs()
                                     .Set("x", 0.0f)
                                     .Set("y", 0.0f)
                                     .Set("time", 0.5f)
                                     .Set("delay", delayvalue)
                                     .Set("easetype", "easeoutback"));
}

void Buttonanim::OnDisable() {
  transform()->SetLocalScale(Initialscale);
  Tween::Stop(gameObject());
}

void BlinkingText::Awake() {
  text_ = GetComponent<platform::Text>();
  if (!text_) {
    platform::log::Error("BlinkingText on '{}': the object has no Text; nothing blinks",
                         gameObject()->name());
  }
}

void BlinkingText::Update() {
  // Without a Text the component does nothing further, so the error from Awake is logged once and
  // not every frame.
  if (!text_) return;
  timer += platform::Time::deltaTime();
  // Frame times summed in float fall a hair short of whole seconds (60 × 1/60 < 1), which
  // would stretch every blink by a frame.
  constexpr float kSlack = 1e-4f;
  if (timer + kSlack >= 0.5f) text_->SetEnabled(true);
  // Tested after the switch-on, so in a frame that passes both marks the text ends up off. At 60
  // frames per second it goes on at frame 30 and off at frame 60.
  if (timer + kSlack >= 1.0f) {
    text_->SetEnabled(false);
    timer = 0.0f;
  }
}

// A change to direction while the object is on waits for the next enabling, whereas speed is read
// every frame.
void Rotateobject::OnEnable() { directionmodifier = direction ? -1.0f : 1.0f; }

void Rotateobject::Update() {
  // Scaling by the frame time keeps the rate independent of the frame rate: at speed 5, a 0.02 s
  // frame turns it by 0.1 degrees.
  transform()->Rotate(platform::vec3::kForward *
                      (speed * directionmodifier * platform::Time::deltaTime()));
}

void FadeAway::OnEnable() {
  // The flag is set before the renderer is looked up, so a missing renderer is reported once, and
  // a later enabling carries on with the same material.
  if (materialTaken_) return;
  materialTaken_ = true;
  auto* renderer = GetComponent<platform::MeshRenderer>();
  if (!renderer) {
    platform::log::Error("FadeAway on '{}': the object has no MeshRenderer; nothing fades",
                         gameObject()->name());
    return;
  }
  renderer->material();  // makes the renderer's own copy, so its other users keep theirs
  mat = renderer->sharedMaterial();
}

void FadeAway::Update() {
  // An alpha of 1 reaches 0 after 10 s, the same span as kLifetime, so the two numbers have to
  // change together. An alpha that starts at 0.5 is gone after 5 s, and the object stays invisible
  // until it is destroyed.
  if (mat) mat->color.a = std::max(0.0f, mat->color.a - platform::Time::deltaTime() / 10.0f);
  // One request is enough: the first one due wins.
  if (!destroyRequested_) {
    destroyRequested_ = true;
    platform::Destroy(gameObject(), kLifetime);
  }
}

namespace {
// These names serve both the trigger reads and the history search, and must match exactly what is
// passed to SetTrigger.
constexpr const char* kSetin = "Setin";
constexpr const char* kSetout = "Setout";
}  // namespace

void PageSlide::Awake() {
  anim_ = GetComponent<platform::Animator>();
  if (!anim_) {
    platform::log::Error("PageSlide on '{}': the object has no Animator; the page does not slide",
                         gameObject()->name());
  }
  // Taken once, before a slide can move the page; both slides and OnDisable measure from it.
  rest_ = platform::RectTransform::Of(gameObject())->anchoredPosition();
}

void PageSlide::LateUpdate() {
  if (!anim_) return;
  // Both triggers are consumed before either is acted on, so the losing one does not stay set and
  // start a slide in a later frame.
  const bool in = anim_->ConsumeTrigger(kSetin);
  const bool out = anim_->ConsumeTrigger(kSetout);
  if (!in && !out) return;
  // This also decides the case where both are pending but the history holds neither name, for
  // instance after it was cleared: the page then slides in.
  bool slideIn = in;
  if (in && out) {
    // Shown and hidden since the last frame: the later call wins.
    const auto& history = anim_->triggerHistory();
    // Searched from the newest entry back, passing over other triggers. Setin followed by Setout
    // meets Setout first, so the page slides out.
    for (auto it = history.rbegin(); it != history.rend(); ++it) {
      if (it->name == kSetin || it->name == kSetout) {
        slideIn = it->name == kSetin;
        break;
      }
    }
  }
  if (slideIn) {
    SlideIn();
  } else {
    SlideOut();
  }
}

void PageSlide::SlideIn() {
  Tween::Stop(gameObject());
  auto* rect = platform::RectTransform::Of(gameObject());
  // The tween works on the local position while rest_ is an anchored one, so the page is put at
  // rest first and its local x read from there. With a resting x of 0 and a width of 1080 it
  // starts at 1080.
  rect->SetAnchoredPosition(rest_);
  const float x = transform()->localPosition().x;
  Tween::MoveFrom(gameObject(), TweenArgs()
                                    .Set("x", x + rect->rect().width)
                                    .Set("time", slideTime)
                                    .Set("islocal", true)
                                    .Set("easetype", platform::EaseType::kEaseOutCubic));
}

void PageSlide::SlideOut() {
  Tween::Stop(gameObject());
  auto* rect = platform::RectTransform::Of(gameObject());
  // From wherever it is (a page hidden while it slides in), to one width left of its rest.
  const float restX = transform()->localPosition().x - (rect->anchoredPosition().x - rest_.x);
  // With rest_.x = 0, an anchored x of 300 and a local x of 340, restX is 340 - 300 = 40; a width
  // of 1000 gives a target of -960, the same as from any other point of the slide.
  Tween::MoveTo(gameObject(), TweenArgs()
                                  .Set("x", restX - rect->rect().width)
                                  .Set("time", slideTime)
                                  .Set("islocal", true)
                                  .Set("easetype", platform::EaseType::kEaseInCubic));
}

void PageSlide::OnDisable() {
  // The tween is stopped first so that it cannot move the page away from rest_ again.
  Tween::Stop(gameObject());
  platform::RectTransform::Of(gameObject())->SetAnchoredPosition(rest_);
}

}  // namespace menus
