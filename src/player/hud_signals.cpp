#include "player/hud_signals.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "battle/uicontrol.h"
#include "battle/saved_progress.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/services/kv_store.h"
#include "platform/ui/ui.h"
#include "player/playercontroller.h"
#include "weapons/shooter.h"

namespace player {

using namespace platform;

namespace {
constexpr float kPi = 3.14159265358979f;

Vector2 Flat(const Vector3& v) { return {v.x, v.z}; }
}  // namespace

float DamageMarkAngle(const Vector3& eye, const Vector3& forward, const Vector3& right,
                      const Vector3& source) {
  const Vector2 toSource = Flat(source - eye);
  const Vector2 ahead = Flat(forward), side = Flat(right);
  const float along = glm::dot(toSource, ahead), across = glm::dot(toSource, side);
  if (std::fabs(along) < 1e-6f && std::fabs(across) < 1e-6f) return 0.0f;
  return std::atan2(across, along) * 180.0f / kPi;
}

float LowHealthTint(float hitpoints, float seconds) {
  if (!(hitpoints < kLowHealth)) return 0.0f;  // NaN health shows nothing rather than red
  const float depth = std::clamp((kLowHealth - hitpoints) / kLowHealth, 0.0f, 1.0f);
  const float strength = 0.35f + 0.65f * depth;
  const float pulse = 0.925f + 0.075f * std::sin(2.0f * kPi * 1.1f * seconds);
  return std::clamp(strength * pulse, 0.0f, 1.0f);
}

Ref<Hudpages> Hudpages::Obj;

bool Hudpages::AnyOpen() const {
  return std::any_of(Pages.begin(), Pages.end(),
                     [](const Ref<GameObject>& page) { return page && page->activeInHierarchy(); });
}

void Hudpages::Awake() { Obj = this; }

// ---------------------------------------------------------------- damage marks

void Damagemarks::Report(const Vector3& source) {
  if (Marks.empty()) return;
  hits_.resize(Marks.size());
  // The same shooter again: renew his mark.
  for (Hit& hit : hits_) {
    if (hit.age < kFadeSeconds && glm::distance(hit.source, source) <= kSameSource) {
      hit.source = source;
      hit.age = 0.0f;
      return;
    }
  }
  auto oldest = std::max_element(hits_.begin(), hits_.end(),
                                 [](const Hit& a, const Hit& b) { return a.age < b.age; });
  oldest->source = source;
  oldest->age = 0.0f;
}

int Damagemarks::MarksShown() const {
  return static_cast<int>(std::count_if(Marks.begin(), Marks.end(), [](const Ref<GameObject>& m) {
    return m && m->activeSelf();
  }));
}

void Damagemarks::LateUpdate() {
  hits_.resize(Marks.size());
  const float dt = Time::deltaTime();
  Transform* eye = View && View->activeInHierarchy() ? &View->transform() : nullptr;
  if (!eye) {
    if (Camera* main = Camera::main()) eye = main->transform();
  }
  const bool hidden = Hudpages::PageOpen() || !eye;
  for (size_t i = 0; i < Marks.size(); ++i) {
    Hit& hit = hits_[i];
    hit.age = std::min(kFadeSeconds, hit.age + dt);
    GameObject* mark = Marks[i].get();
    if (!mark) continue;
    const bool shown = !hidden && hit.age < kFadeSeconds;
    if (mark->activeSelf() != shown) mark->SetActive(shown);
    if (!shown) continue;
    const float angle =
        DamageMarkAngle(eye->position(), eye->forward(), eye->right(), hit.source);
    // Turning the group clockwise on screen moves its picture from above the centre to
    // the shooter's side.
    mark->transform().SetLocalEulerAngles({0.0f, 0.0f, -angle});
    const float alpha = 1.0f - hit.age / kFadeSeconds;
    for (Image* image : mark->GetComponentsInChildren<Image>()) {
      Color c = image->color();
      c.a = alpha;
      image->SetColor(c);
    }
  }
}

// ---------------------------------------------------------------- low-health tint

void Lowhealthtint::Start() {
  alphas_.clear();
  for (const Ref<Image>& band : Bands) alphas_.push_back(band ? band->color().a : 0.0f);
}

void Lowhealthtint::LateUpdate() {
  const playercontroller* ground = playercontroller::Obj.get();
  const bool fighting = ground && ground->gameObject()->activeInHierarchy() && !ground->IsDead;
  strength_ = fighting && !Hudpages::PageOpen() ? LowHealthTint(ground->hitpoints, Time::time())
                                               : 0.0f;
  if (Tint && Tint->activeSelf() != (strength_ > 0.0f)) Tint->SetActive(strength_ > 0.0f);
  if (strength_ <= 0.0f) return;
  for (size_t i = 0; i < Bands.size() && i < alphas_.size(); ++i) {
    Image* band = Bands[i].get();
    if (!band) continue;
    Color c = band->color();
    c.a = alphas_[i] * strength_;
    band->SetColor(c);
  }
}

// ---------------------------------------------------------------- crosshair

float CrosshairOpening(float speed, bool firing) {
  constexpr float kRunSpeed = 8.0f, kFromMoving = 10.0f, kFromFiring = 10.0f;
  const float moving = std::isfinite(speed) ? std::clamp(speed / kRunSpeed, 0.0f, 1.0f) : 0.0f;
  return moving * kFromMoving + (firing ? kFromFiring : 0.0f);
}

void Crosshairspread::Start() {
  rest_.clear();
  for (const Ref<RectTransform>& arm : Arms) {
    rest_.push_back(arm ? arm->anchoredPosition() : Vector2(0.0f));
  }
}

void Crosshairspread::LateUpdate() {
  float speed = 0.0f;
  if (const playercontroller* ground = playercontroller::Obj.get()) {
    if (const CharacterController* capsule = ground->controller.get()) {
      const Vector3 v = capsule->velocity();
      speed = std::hypot(v.x, v.z);
    }
  }
  const float target = CrosshairOpening(speed, battle::UIcontrol::Enableshoot);
  // Eased with unscaled time: the crosshair settles even while the game's clock stands still.
  const float ease = std::clamp(Time::unscaledDeltaTime() * 12.0f, 0.0f, 1.0f);
  opening_ += (target - opening_) * ease;
  static const Vector2 kOut[] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
  for (size_t i = 0; i < Arms.size() && i < rest_.size() && i < 4; ++i) {
    if (RectTransform* arm = Arms[i].get()) arm->SetAnchoredPosition(rest_[i] + kOut[i] * opening_);
  }
}

// ---------------------------------------------------------------- ammunition

void Ammoreadout::Start() {
  ReadRocketStock();
  InvokeRepeating(&Ammoreadout::ReadRocketStock, 0.25f, 0.25f);
}

void Ammoreadout::ReadRocketStock() {
  rockets_ = PlayerPrefs::GetInt(battle::Upgradepage::Launchersavailable);
}

void Ammoreadout::LateUpdate() {
  const playercontroller* ground = playercontroller::Obj.get();
  const weapons::Shooter* gun = ground ? ground->ShooterInHand() : nullptr;
  if (Cliptext) {
    Cliptext->SetText(gun ? std::to_string(std::max(0, gun->currentammo)) + " / " +
                                std::to_string(std::max(0, gun->ammo))
                          : "-");
  }
  if (Rockettext) Rockettext->SetText(rockets_ >= 0 ? std::to_string(rockets_) : "-");
}

}  // namespace player
