/*
 * Turns the state of the fight into signals on the player's screen: hit directions, a low-health
 * tint, crosshair spread, ammunition, enemy markers and the scope picture. Free functions do the
 * arithmetic from plain values, and the components feed them live state in LateUpdate and write
 * the results to interface objects. The tint and the crosshair record their resting look in Start
 * and compute each frame from that record, so changes do not pile up. An open page hides the
 * marks, tint, notices and scope picture, while the crosshair and ammunition numbers keep
 * updating.
 */
#include "player/hud_signals.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "battle/links.h"
#include "battle/uicontrol.h"
#include "battle/saved_progress.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/services/kv_store.h"
#include "platform/ui/ui.h"
#include "player/playercontroller.h"
#include "player/playerflycontroller.h"
#include "weapons/shooter.h"

namespace player {

using namespace platform;

namespace {
constexpr float kPi = 3.14159265358979f;

// Drops the height, so a shooter on a roof and one at street level below him give the same
// bearing.
Vector2 Flat(const Vector3& v) { return {v.x, v.z}; }
}  // namespace

float DamageMarkAngle(const Vector3& eye, const Vector3& forward, const Vector3& right,
                      const Vector3& source) {
  const Vector2 toSource = Flat(source - eye);
  const Vector2 ahead = Flat(forward), side = Flat(right);
  const float along = glm::dot(toSource, ahead), across = glm::dot(toSource, side);
  // A source straight above, below or at the eye has no bearing; it reads as dead ahead.
  if (std::fabs(along) < 1e-6f && std::fabs(across) < 1e-6f) return 0.0f;
  // Zero is ahead, 90 right, -90 left and 180 behind: a source with along 0 and across 5 gives
  // atan2(5, 0), which is 90.
  return std::atan2(across, along) * 180.0f / kPi;
}

float LowHealthTint(float hitpoints, float seconds) {
  if (!(hitpoints < kLowHealth)) return 0.0f;  // NaN health shows nothing rather than red
  // Runs from 0 at the threshold to 1 at zero health; the clamp holds it at 1 for negative health.
  const float depth = std::clamp((kLowHealth - hitpoints) / kLowHealth, 0.0f, 1.0f);
  const float strength = 0.35f + 0.65f * depth;
  // Swings between 0.85 and 1.0, 1.1 times a second. At half of kLowHealth the strength is 0.675,
  // so the tint moves between about 0.57 and 0.675.
  const float pulse = 0.925f + 0.075f * std::sin(2.0f * kPi * 1.1f * seconds);
  return std::clamp(strength * pulse, 0.0f, 1.0f);
}

Ref<Hudpages> Hudpages::Obj;

bool Hudpages::AnyOpen() const {
  // A page counts when its parents are active too; empty entries are skipped.
  return std::any_of(Pages.begin(), Pages.end(),
                     [](const Ref<GameObject>& page) { return page && page->activeInHierarchy(); });
}

void Hudpages::Awake() { Obj = this; }

// ---------------------------------------------------------------- damage marks

void Damagemarks::Report(const Vector3& source) {
  if (Marks.empty()) return;
  // Keeps hits_ index for index with Marks, since a report can come before the first LateUpdate.
  hits_.resize(Marks.size());
  // The same shooter again: renew his mark.
  for (Hit& hit : hits_) {
    // A hit that has faded out is not renewed here, even from the same spot; it competes for a
    // slot below like a new one.
    if (hit.age < kFadeSeconds && glm::distance(hit.source, source) <= kSameSource) {
      hit.source = source;
      hit.age = 0.0f;
      return;
    }
  }
  // Ages stop at kFadeSeconds, so finished slots tie for oldest and the first of them is taken.
  // With every slot still live, the most faded mark gives way to the new hit.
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
  // The eye is View while it is active, otherwise the main camera; with neither, the marks are
  // hidden.
  Transform* eye = View && View->activeInHierarchy() ? &View->transform() : nullptr;
  if (!eye) {
    if (Camera* main = Camera::main()) eye = main->transform();
  }
  const bool hidden = Hudpages::PageOpen() || !eye;
  for (size_t i = 0; i < Marks.size(); ++i) {
    Hit& hit = hits_[i];
    // Hits age while hidden as well, so a mark covered by a page may have run out by the time the
    // page closes.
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
    // Fades in a straight line: halfway through kFadeSeconds the alpha is 0.5. It replaces the
    // alpha the images had.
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
  // An empty band still gets an entry, so that alphas_ and Bands share indices.
  for (const Ref<Image>& band : Bands) alphas_.push_back(band ? band->color().a : 0.0f);
}

void Lowhealthtint::LateUpdate() {
  const playercontroller* ground = playercontroller::Obj.get();
  const bool fighting = ground && ground->gameObject()->activeInHierarchy() && !ground->IsDead;
  strength_ = fighting && !Hudpages::PageOpen() ? LowHealthTint(ground->hitpoints, Time::time())
                                               : 0.0f;
  if (Tint && Tint->activeSelf() != (strength_ > 0.0f)) Tint->SetActive(strength_ > 0.0f);
  // The bands keep their last alpha while the tint is hidden; they are rewritten in the same frame
  // it shows again.
  if (strength_ <= 0.0f) return;
  for (size_t i = 0; i < Bands.size() && i < alphas_.size(); ++i) {
    Image* band = Bands[i].get();
    if (!band) continue;
    Color c = band->color();
    // Scales the recorded alpha, not the current one, which would shrink frame after frame. A band
    // resting at 0.8 with strength 0.5 shows at 0.4.
    c.a = alphas_[i] * strength_;
    band->SetColor(c);
  }
}

// ---------------------------------------------------------------- crosshair

float CrosshairOpening(float speed, bool firing) {
  constexpr float kRunSpeed = 8.0f, kFromMoving = 10.0f, kFromFiring = 10.0f;
  const float moving = std::isfinite(speed) ? std::clamp(speed / kRunSpeed, 0.0f, 1.0f) : 0.0f;
  // Moving and firing add up: speed 4 while firing gives 0.5 * 10 + 10 = 15, and the widest
  // opening is 20.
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
      // Horizontal speed alone counts, so falling or jumping straight up does not open the
      // crosshair.
      speed = std::hypot(v.x, v.z);
    }
  }
  const float target = CrosshairOpening(speed, battle::UIcontrol::Enableshoot);
  // Eased with unscaled time: the crosshair settles even while the game's clock stands still.
  const float ease = std::clamp(Time::unscaledDeltaTime() * 12.0f, 0.0f, 1.0f);
  // Closes part of the remaining gap each frame: a fifth at 60 frames a second. The clamp to 1
  // keeps a frame longer than 1/12 s from overshooting the target.
  opening_ += (target - opening_) * ease;
  // Fixes the order of Arms: left, right, bottom, top. Entries past the fourth are not moved.
  static const Vector2 kOut[] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
  for (size_t i = 0; i < Arms.size() && i < rest_.size() && i < 4; ++i) {
    if (RectTransform* arm = Arms[i].get()) arm->SetAnchoredPosition(rest_[i] + kOut[i] * opening_);
  }
}

// ---------------------------------------------------------------- ammunition

void Ammoreadout::Start() {
  ReadRocketStock();
  // The stock shown can lag by up to a quarter of a second, in exchange for not reading the store
  // for it every frame.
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
  const bool page = Hudpages::PageOpen();
  if (Reloading) {
    const bool shown = gun && gun->isreloading && !page;
    if (Reloading->activeSelf() != shown) Reloading->SetActive(shown);
  }
  // The launcher taken with nothing in it and nothing in stock: say why fire does nothing.
  const bool launcher = gun && ground->IsLauncherenabled;
  // Reads the stock afresh instead of using rockets_, which may be out of date just after a
  // purchase or a shot.
  const bool empty = launcher && gun->currentammo <= 0 && gun->ammo <= 0 &&
                     PlayerPrefs::GetInt(battle::Upgradepage::Launchersavailable) <= 0;
  // The notice starts when the empty launcher comes to hand and restarts while fire is held;
  // otherwise it runs down. lastGun_ must be updated after this test, or the change of weapon
  // would go unnoticed.
  if (empty && (gun != lastGun_ || battle::UIcontrol::Enableshoot)) noRocketsLeft_ = kNoRocketsSeconds;
  lastGun_ = gun;
  if (!empty) noRocketsLeft_ = 0.0f;
  noRocketsLeft_ = std::max(0.0f, noRocketsLeft_ - Time::deltaTime());
  if (Norockets) {
    const bool shown = noRocketsLeft_ > 0.0f && !page;
    if (Norockets->activeSelf() != shown) Norockets->SetActive(shown);
  }
}

// ---------------------------------------------------------------- enemy markers

EnemyMarkPlace EnemyMarkOf(const Vector3& viewport, float inset, float aspect) {
  EnemyMarkPlace place;
  Vector2 d{viewport.x - 0.5f, viewport.y - 0.5f};
  // Half the width of the allowed area in viewport units: an inset of 0.1 leaves 0.4 each side of
  // the centre. The cap of 0.49 keeps it above zero.
  const float half = 0.5f - std::clamp(inset, 0.0f, 0.49f);
  if (!std::isfinite(d.x) || !std::isfinite(d.y)) d = {0.0f, 0.0f};
  if (viewport.z > 0.0f && std::fabs(d.x) <= half && std::fabs(d.y) <= half) {
    place.onScreen = true;
    place.offset = d;
    // Degrees run clockwise from up, so 180 points the arrow down at the enemy beneath the mark.
    place.degrees = 180.0f;
    return place;
  }
  // Behind the eye the projection comes out mirrored through the centre; such an enemy is
  // marked on the bottom edge, to the side he stands.
  if (viewport.z <= 0.0f) {
    d = -d;
    // Pushes the direction at least half a screen down. For a viewport point (0.7, 0.6) behind the
    // eye, d becomes (-0.2, -0.6), which with half 0.4 lands at about (-0.13, -0.4).
    d.y = std::min(d.y, 0.0f) - 0.5f;
  }
  if (std::fabs(d.x) < 1e-6f && std::fabs(d.y) < 1e-6f) d = {0.0f, -1.0f};  // right behind
  const float tx = std::fabs(d.x) > 1e-6f ? half / std::fabs(d.x) : 1e30f;
  const float ty = std::fabs(d.y) > 1e-6f ? half / std::fabs(d.y) : 1e30f;
  // The smaller factor stops at the first edge reached, keeping the direction: d (0.8, 0.2) with
  // half 0.4 gives factors 0.5 and 2, so the mark sits at (0.4, 0.1).
  place.offset = d * std::min(tx, ty);
  // Viewport units are stretched by the screen's shape, so x is scaled by the aspect to get the
  // angle as seen.
  place.degrees = std::atan2(d.x * std::max(aspect, 1e-3f), d.y) * 180.0f / kPi;
  return place;
}

int Enemymarkers::MarksShown() const {
  return static_cast<int>(std::count_if(Marks.begin(), Marks.end(), [](const Mark& m) {
    return m.root && m.root->activeSelf();
  }));
}

void Enemymarkers::LateUpdate() {
  const playercontroller* ground = playercontroller::Obj.get();
  const Playerflycontroller* diver = Playerflycontroller::Obj.get();
  Camera* view = Camera::main();
  battle::UIcontrol* ui = battle::UIcontrol::Obj.get();
  // On the ground, and in the dive too, where the player steers towards the fight.
  const Transform* player = nullptr;
  // An active ground player rules out the diver even when dead, so his death clears the markers.
  if (ground && ground->gameObject()->activeInHierarchy()) {
    if (!ground->IsDead) player = ground->transform();
  } else if (diver && diver->gameObject()->activeInHierarchy()) {
    player = diver->transform();
  }
  // When this is false the enemy list stays empty and the last loop hides every mark.
  const bool fighting = player && ui && view && Area && !Hudpages::PageOpen();
  struct Enemy {
    Vector3 at;
    float metres;
  };
  std::vector<Enemy> enemies;
  if (fighting) {
    const Vector3 here = player->position();
    for (const battle::UIcontrol::Agent& agent : ui->AllAIagents) {
      if (!agent.owner || !agent.bot || !agent.bot->CheckIsAIteam() || agent.bot->Isdead()) continue;
      if (!agent.owner->gameObject()->activeInHierarchy()) continue;
      const Vector3 at = agent.owner->transform()->position();
      enemies.push_back({at, glm::distance(here, at)});
    }
    std::sort(enemies.begin(), enemies.end(),
              [](const Enemy& a, const Enemy& b) { return a.metres < b.metres; });
  }
  const Vector2 area = fighting ? RectTransform::Of(Area.get())->rect().size() : Vector2(0.0f);
  // Each enemy in turn, nearest first, takes the next mark unless a nearer one's mark already
  // stands where his would: a group reads as one mark with the nearest distance.
  std::vector<Vector2> taken;
  size_t next = 0;
  for (const Enemy& enemy : enemies) {
    if (next >= Marks.size()) break;
    // Over his head, where a standing soldier's marker reads clearly.
    const Vector3 point = view->WorldToViewportPoint(enemy.at + Vector3(0.0f, 2.4f, 0.0f));
    const EnemyMarkPlace place = EnemyMarkOf(point, kInset, view->aspect());
    // Turns the screen fraction into Area's units: 0.4 across a width of 1000 is 400.
    const Vector2 at = place.offset * area;
    const bool crowded = std::any_of(taken.begin(), taken.end(), [&at](const Vector2& other) {
      return std::fabs(other.x - at.x) < kApart && std::fabs(other.y - at.y) < kApart;
    });
    // A crowded enemy uses up no mark, leaving it for one farther off.
    if (crowded) continue;
    taken.push_back(at);
    // The slot is consumed even if its root is missing, so that enemy goes unmarked.
    const Mark& mark = Marks[next++];
    if (!mark.root) continue;
    if (!mark.root->activeSelf()) mark.root->SetActive(true);
    RectTransform::Of(mark.root.get())->SetAnchoredPosition(at);
    if (mark.arrow) mark.arrow->transform().SetLocalEulerAngles({0.0f, 0.0f, -place.degrees});
    if (mark.distance) {
      mark.distance->SetText(std::to_string(static_cast<int>(std::lround(enemy.metres))) + " m");
    }
  }
  // Switches off marks left over from earlier frames.
  for (size_t i = next; i < Marks.size(); ++i) {
    if (Marks[i].root && Marks[i].root->activeSelf()) Marks[i].root->SetActive(false);
  }
}

// ---------------------------------------------------------------- scope picture

namespace {
bool gScopeShown = false;
}  // namespace

bool Scopepicture::Shown() { return gScopeShown; }

// Clears the shared flag, which would otherwise keep its last value with no component left to
// update it.
void Scopepicture::OnDestroy() { gScopeShown = false; }

void Scopepicture::LateUpdate() {
  battle::UIcontrol* ui = battle::UIcontrol::Obj.get();
  const playercontroller* ground = playercontroller::Obj.get();
  bool shown = false;
  if (ui && !Hudpages::PageOpen() && ground && ground->gameObject()->activeInHierarchy() &&
      !ground->IsDead) {
    const Image* scope = ui->Sniperscope.get();
    const bool image = scope && scope->enabled() && scope->gameObject()->activeInHierarchy();
    const weapons::Shooter* gun = ground->ShooterInHand();
    // Reloading drops the aim even while the key or zoom is held.
    const bool aiming = gun && gun->canaim && !gun->isreloading &&
                        (Input::GetKey(KeyCode::kZ) || battle::UIcontrol::Enablezoom);
    shown = image || aiming;
  }
  // Set even when there is no Picture, so Shown() still answers for other code.
  gScopeShown = shown;
  if (Picture && Picture->activeSelf() != shown) Picture->SetActive(shown);
}

}  // namespace player
