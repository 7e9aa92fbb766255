// Small builders for interface elements, so scene builders read like the scene editor's
// hierarchy: a name, a place on the screen, a size and what the element does.
#pragma once

#include <functional>
#include <string>

#include "platform/core/core.h"
#include "platform/ui/graphic.h"
#include "platform/ui/widgets.h"

namespace weapons {
struct GunEntry;
}

namespace scenes {

// A point of the screen (0..1 on each axis) and a pixel offset from it.
struct Place {
  platform::Vector2 anchor{0.5f, 0.5f};
  platform::Vector2 offset{0.0f, 0.0f};
  platform::Vector2 size{100.0f, 100.0f};
};

// A control that belongs to a corner or an edge of a page: given by its centre's position from
// the middle of a 1280 x 720 page, and held to the corner or edge nearest it (400 or more to a
// side: the left or right edge; 250 or more up or down: the top or bottom). At 1280 x 720 it
// lies where a middle-anchored place with that offset would; on other window shapes it keeps
// its distance to that corner instead of drifting inwards or off the page.
Place Pinned(float x, float y, platform::Vector2 size = {220.0f, 70.0f});

// A root overlay canvas with an event system beside it.
platform::GameObject* MakeCanvas(const std::string& name, int sortingOrder = 0);
// An empty group that covers its parent (switched on and off as a page).
platform::GameObject* MakeGroup(platform::GameObject* parent, const std::string& name,
                                bool active = true);
platform::Image* MakeImage(platform::GameObject* parent, const std::string& name,
                           const Place& place, platform::Color color = {1, 1, 1, 1},
                           bool takesTouches = false);
// An image that covers its parent at any screen size (overlays, backgrounds, flashes).
platform::Image* MakeCoverImage(platform::GameObject* parent, const std::string& name,
                                platform::Color color = {1, 1, 1, 1}, bool takesTouches = false);
platform::Text* MakeText(platform::GameObject* parent, const std::string& name,
                         const Place& place, const std::string& text = "");
// A button that calls `onClick` when released over itself.
platform::Button* MakeButton(platform::GameObject* parent, const std::string& name,
                             const Place& place, std::function<void()> onClick);
// A button held down: `onDown` at the press, `onUp` at the release.
platform::EventTrigger* MakeHoldButton(platform::GameObject* parent, const std::string& name,
                                       const Place& place, std::function<void()> onDown,
                                       std::function<void()> onUp);

// A label drawn over a control (or beside a value); touches pass through it to the control.
platform::Text* MakeLabel(platform::GameObject* parent, const std::string& name, const Place& place,
                          const std::string& text, int fontSize = 22,
                          platform::Color color = {1, 1, 1, 1});
// A label that fills a control.
platform::Text* LabelControl(platform::Component* control, const std::string& text,
                             int fontSize = 22);

// The small pictures drawn from bars on controls and pages.
enum class Icon {
  kPause, kLock, kCoin, kCrosshair, kPlay, kSound, kHitmarker,
  kBullet, kGrenade, kRocket,  // upright, as they stand beside their counts on the HUD
  kArrow,                      // a solid triangle pointing up
};
// Draws `icon` in a square of `side` pixels around `offset` from `anchor` of `parent`; its
// bars never take touches.
platform::GameObject* MakeIcon(platform::GameObject* parent, const std::string& name, Icon icon,
                               const Place& place, platform::Color color = {1, 1, 1, 1});

// An empty element at `place` of `parent`: a holder that lays out the elements put in it.
platform::GameObject* MakeEmpty(platform::GameObject* parent, const std::string& name,
                                const Place& place);

// The kinds of gun the armoury draws, each with its own outline.
enum class GunShape { kRifle, kPistol, kSniper, kShotgun, kMachinegun, kLauncher };
// The outline that fits a gun of the catalogue: the launcher, a scoped rifle (sniper), a gun
// firing several pellets a shot (shotgun), a machine gun, a one-handed gun (pistol), or else a
// rifle.
GunShape GunShapeOf(const weapons::GunEntry& gun);
// The side view of a gun of `shape`, drawn from bars in `place` of `parent` (muzzle to the
// right), in `color` with its darker parts in a shade of it. Takes no touches.
platform::GameObject* MakeGunPicture(platform::GameObject* parent, const std::string& name,
                                     GunShape shape, const Place& place,
                                     platform::Color color = {0.78f, 0.8f, 0.83f, 1});

// An opaque panel that hides what lies under a page and blocks touches to it. Made first in
// the page, so the page's own controls sit above it.
platform::Image* MakeBackdrop(platform::GameObject* page, const std::string& name,
                              platform::Color color = {0.06f, 0.08f, 0.11f, 0.96f});
// A page's heading: large, near the top, in the middle; short enough (560 reference pixels)
// to stay clear of the corner buttons.
platform::Text* MakeTitle(platform::GameObject* page, const std::string& name,
                          const std::string& text, float fromTop = 70.0f);

// Colours the controls share.
inline constexpr platform::Color kButtonColor{0.3f, 0.31f, 0.34f, 0.92f};
inline constexpr platform::Color kFireColor{0.85f, 0.12f, 0.1f, 0.9f};
inline constexpr platform::Color kGoColor{0.15f, 0.55f, 0.25f, 0.95f};

}  // namespace scenes
