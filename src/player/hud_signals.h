// The level HUD's signals of the player's own state, beside what the level controller shows:
// marks around the crosshair pointing at whoever just hurt him, a red tint of the screen's
// edges while his health is low, the crosshair opening while he moves or fires, and the rounds
// and rockets he has left. Each component sits on an object that stays active and switches the
// pictures it drives on and off itself; all of them hide while a page lies over the HUD. The
// markers of the nearest enemies show where the fight is.
#pragma once

#include <vector>

#include "platform/core/core.h"

namespace platform {
class Image;
class Text;
class RectTransform;
}  // namespace platform

namespace player {

// Where `source` lies around a view at `eye` looking along `forward` with `right` to its
// right, in degrees clockwise as seen from above: 0 straight ahead, 90 to the right, 180
// behind, -90 to the left (always -180..180). Only the horizontal parts count; a source right
// above or below the eye, or a view looking straight down, gives 0.
float DamageMarkAngle(const platform::Vector3& eye, const platform::Vector3& forward,
                      const platform::Vector3& right, const platform::Vector3& source);

// Health below which the screen's edges turn red, in hit points (full health is 100).
inline constexpr float kLowHealth = 30.0f;
// How strongly the edges are tinted, 0..1, at `hitpoints` and game time `seconds`: nothing at
// or above kLowHealth, a faint edge just below it growing to full strength at 0, with a light
// pulse of about one beat a second (at most 15% of the strength).
float LowHealthTint(float hitpoints, float seconds);

// The level's pages that lie over the HUD (pause, revive, result, the shops, settings): while
// one is open the HUD's signals hide, and so do the window's control hints.
class Hudpages : public platform::Component {
 public:
  static platform::Ref<Hudpages> Obj;  // the live level's
  std::vector<platform::Ref<platform::GameObject>> Pages;

  // Any of Pages is open (active in the hierarchy).
  bool AnyOpen() const;
  // The live level has a page open; false outside a level.
  static bool PageOpen() { return Obj && Obj->AnyOpen(); }

 protected:
  void Awake() override;
};

// Marks that point from the crosshair towards the shooters that hurt the player in the last
// second. Each of `Marks` is a group centred on the crosshair whose picture lies straight above
// its centre; turning the group points the picture. A hit from near where a live mark points
// (within kSameSource metres) renews that mark, so one shooter's burst shows one mark; more
// shooters than marks take over the oldest.
class Damagemarks : public platform::Component {
 public:
  static constexpr float kFadeSeconds = 1.0f;  // a mark fades out over this long
  static constexpr float kSameSource = 3.0f;   // metres

  // Switched off when not showing; the images inside each fade out with it.
  std::vector<platform::Ref<platform::GameObject>> Marks;
  platform::Ref<platform::GameObject> View;  // the player's look camera; empty: the main camera

  // The player was hurt by something at `source` (world position).
  void Report(const platform::Vector3& source);
  // How many marks show now.
  int MarksShown() const;

 protected:
  void LateUpdate() override;

 private:
  struct Hit {
    platform::Vector3 source{0.0f};
    float age = kFadeSeconds;  // seconds since the hit; kFadeSeconds or more: gone
  };
  std::vector<Hit> hits_;  // one per mark
};

// The red edges while health is low. `Bands` are pictures along the screen's edges, drawn over
// each other so the tint is deepest at the edge; each shows the strength times its own alpha
// (its colour's alpha when the scene built it). `Tint` is their group, off at full strength 0.
class Lowhealthtint : public platform::Component {
 public:
  platform::Ref<platform::GameObject> Tint;
  std::vector<platform::Ref<platform::Image>> Bands;

  float strength() const { return strength_; }

 protected:
  void Start() override;
  void LateUpdate() override;

 private:
  std::vector<float> alphas_;  // each band's alpha at full strength
  float strength_ = 0.0f;
};

// How far the crosshair's arms stand out from their rest, in reference pixels, for a player
// moving at `speed` metres per second (horizontally) and firing or not: 0 at rest, up to 10
// from moving (reached at the running speed of 8) and 10 more from firing.
float CrosshairOpening(float speed, bool firing);

// Opens the crosshair: moves each of `Arms` (left, right, bottom, top, in that order) out
// from where the scene put it by the opening above, eased over about a tenth of a second.
class Crosshairspread : public platform::Component {
 public:
  std::vector<platform::Ref<platform::RectTransform>> Arms;
  float opening() const { return opening_; }

 protected:
  void Start() override;
  void LateUpdate() override;

 private:
  std::vector<platform::Vector2> rest_;
  float opening_ = 0.0f;
};

// The rounds in the gun in hand, as "clip / reserve" (the launcher's too), and the rockets in
// stock. Both texts show "-" while no gun is in hand. The stock is read from the store a few
// times a second, not every frame. `Reloading` shows while the gun in hand reloads, and `Norockets`
// for a few seconds after the launcher was taken with no rocket in stock.
class Ammoreadout : public platform::Component {
 public:
  static constexpr float kNoRocketsSeconds = 2.5f;
  platform::Ref<platform::Text> Cliptext, Rockettext;
  platform::Ref<platform::GameObject> Reloading, Norockets;

 protected:
  void Start() override;
  void LateUpdate() override;

 private:
  void ReadRocketStock();
  int rockets_ = -1;
  const void* lastGun_ = nullptr;
  float noRocketsLeft_ = 0.0f;  // seconds the no-rockets line still shows
};

// Where the marker of an enemy stands on the HUD. `viewport` is his point as the view projects
// it: x and y 0..1 across the view from its bottom-left corner, z the depth ahead of the eye
// (negative behind). `inset` is the share of the view (0..0.5) kept clear at each edge and
// `aspect` the view's width over its height.
struct EnemyMarkPlace {
  bool onScreen = false;  // in the view: the marker stands over him, pointing down at him
  // From the view's centre in shares of its width and height; an enemy out of the view has his
  // marker on the edge of the inset area in his direction.
  platform::Vector2 offset{0.0f};
  float degrees = 0.0f;  // where the marker points on screen, clockwise from up (-180..180)
};
EnemyMarkPlace EnemyMarkOf(const platform::Vector3& viewport, float inset, float aspect);

// Markers for the nearest live enemies of the level while the player dives or fights: one
// over each enemy in the view, an arrow on the screen's edge towards each one out of it, each
// with his distance in metres. Dead bots and the player's own side get none. Nearest first, one
// enemy per mark; an enemy whose mark would lie on a nearer one's gets none (the group shows as
// one mark with the nearest distance).
class Enemymarkers : public platform::Component {
 public:
  static constexpr float kInset = 0.07f;  // share of the view kept clear at each edge
  static constexpr float kApart = 60.0f;  // reference pixels: closer marks would cover each other
  struct Mark {
    platform::Ref<platform::GameObject> root;    // placed; switched off when unused
    platform::Ref<platform::GameObject> arrow;   // turned to point; its picture points up
    platform::Ref<platform::Text> distance;      // "42 m"
  };
  std::vector<Mark> Marks;
  platform::Ref<platform::GameObject> Area;  // the full-screen holder the marks stand in

  int MarksShown() const;

 protected:
  void LateUpdate() override;
};

// The scope picture: a dark rim with a ring and cross hairs, the view outside it darkened.
// It shows while the scope image is up (the scoped rifles and the launcher while aiming) and
// while the player aims any other gun down its sights (the aim key held or the zoom switch on),
// so every zoom reads as a look through a scope; never under a page.
class Scopepicture : public platform::Component {
 public:
  platform::Ref<platform::GameObject> Picture;  // switched on and off here
  // Shows now (read by the window, which then looks through the player's own eyes).
  static bool Shown();

 protected:
  void LateUpdate() override;
  void OnDestroy() override;
};

}  // namespace player
