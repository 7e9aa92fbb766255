// Where the window's eye stands, which is not always where the game's camera is. On the ground
// the game looks and aims through the player's own eyes; the window pulls its eye back over his
// right shoulder, so he is seen from behind holding his gun, and turns it to look at the point
// the game aims at a fight's distance, so that point stays under the crosshair at the screen's
// centre. While the player waits in the helicopter, the first seconds are seen from inside the
// cabin, out of its open door; in the free fall the eye comes nearer the jumper than the game's
// trailing camera. The scope and every other camera stay as the game has them.
// Nothing here changes the game's cameras, aim or objects: only what the window draws.
#pragma once

#include <vector>

#include "desktop/figures.h"
#include "platform/core/math.h"
#include "platform/physics/physics_types.h"

namespace platform {
class Camera;
class GameObject;
class Transform;
}  // namespace platform

namespace desktop {

struct CameraPass;

// How far the eye stands behind, right of and above the player's eyes, in metres along his
// look (behind: at the look's normal 60 degree view; a zoomed look pulls it back so his figure
// keeps its size on screen); and the distance (metres) at which the aim line crosses the centre
// of the view when it meets nothing within kAimReach (else the centre is where it meets
// something, never nearer than kNearestAimPoint).
inline constexpr float kEyeBack = 3.4f;
inline constexpr float kEyeRight = 0.7f;
inline constexpr float kEyeUp = 0.35f;
inline constexpr float kAimDistance = 20.0f;
inline constexpr float kAimReach = 300.0f;
inline constexpr float kNearestAimPoint = 1.0f;
// The eye keeps this far (metres) from walls, roofs and the ground between it and his head.
inline constexpr float kEyeClearance = 0.3f;
// Closer than this (metres) to his head the eye would look through his own figure: it is left
// out.
inline constexpr float kNearestFigureEye = 0.7f;
// What the eye may not pass: the scenery's layers (ground and walls 0, roofs 31).
inline constexpr platform::LayerMask kEyeBlockers{(1u << 0) | (1u << 31)};
// The helicopter's countdown values (seconds left) that are seen from inside its cabin.
inline constexpr int kCabinViewFrom = 12;
// The cabin's view is wider than the game's cameras (vertical, degrees).
inline constexpr float kCabinFieldOfView = 80.0f;
// The cabin's inside in the helicopter's own space (metres): its floor's height and its right
// wall's, the door's side, distance from the middle.
inline constexpr float kCabinFloor = -0.9f;
inline constexpr float kCabinX = 0.8f;
// In the free fall the eye keeps the game's line of sight to the jumper but stands at most this
// far (metres) from him: the game's camera trails far behind a fast fall. Under the canopy the
// fall is slow and the game's camera frames him and it.
inline constexpr float kDiveEyeDistance = 7.0f;

// The shoulder eye for a look camera at `head` turned `look` with a vertical view of
// `fieldOfView` degrees: pulled back toward kEyeBack (at 60 degrees) behind, kEyeRight right and kEyeUp above it, but stopped kEyeClearance short of anything on
// `blockers` between the head and there (a sphere cast), so it is never inside a wall or under
// the ground.
platform::Vector3 ShoulderEye(const platform::Vector3& head, const platform::Quaternion& look,
                              float fieldOfView = 60.0f,
                              platform::LayerMask blockers = kEyeBlockers);

// A camera-to-world frame at `eye` looking at `target` (+z forward, +y up as the engine's).
platform::Matrix4 LookFrame(const platform::Vector3& eye, const platform::Vector3& target);

// This frame's eye, read from the scene; its object pointers hold only for the frame it was
// read in.
struct ViewEye {
  enum class Mode {
    kGame,          // every camera as the game has it (menus, the scope, the dive, final kill)
    kBehindPlayer,  // on the ground, over the player's shoulder
    kCabin,         // inside the helicopter, looking out of its door
    kAir,           // in the free fall, nearer the jumper than the game's camera
  };
  Mode mode = Mode::kGame;
  // The camera-to-world frame the changed cameras draw from (valid unless kGame).
  platform::Matrix4 frame{1.0f};
  platform::Vector3 eye{0.0f};
  // Behind the player: his look camera's object (its cameras move with the eye; its gun is
  // carried into the figure's hands), his body, the look's own frame, and whether his figure
  // is drawn (the eye is not pressed into his head).
  const platform::GameObject* look = nullptr;
  const platform::GameObject* body = nullptr;
  platform::Matrix4 lookFrame{1.0f};
  bool figure = false;
  bool aim = false;  // he aims (his look is zoomed in)
  // In the cabin and in the air: the camera the game shows the skydive through.
  const platform::GameObject* cabinCamera = nullptr;
};

// Reads the eye from the scene: behind the player while his ground look camera draws and no
// scope is shown; in the cabin while the skydiver waits in the helicopter and its countdown
// still shows kCabinViewFrom or more; in the free fall, on the game's camera's line to the
// jumper but no further than kDiveEyeDistance from him, looking at him; else the game's own.
ViewEye ChooseEye();

// Sets the pass of `camera` to draw from the eye; false when the pass is not drawn at all (the
// camera that draws the first-person gun over the view, while the gun is in the figure's hands).
bool ApplyEye(const ViewEye& eye, const platform::Camera& camera, CameraPass& pass);

// Whether `go` is carried with the player's look (his gun, hands, grenade) and so is moved into
// his figure's hands behind him; `hidden` is set for the first-person hands the figure replaces.
bool CarriedByLook(const ViewEye& eye, const platform::GameObject& go, bool& hidden);

// The world move that carries `go`, one of CarriedByLook's, from before the eyes into the
// figure's hands: its gun's holder goes to where he holds it, whatever the look's own rig does
// with it (hip, sights, away).
platform::Matrix4 IntoHands(const ViewEye& eye, const platform::GameObject& go);

// The open doorway in the cabin's right wall, in the helicopter's own space: the corners of
// the opening from its sill at the back to its top at the front.
struct CabinDoor {
  platform::Vector3 low, high;
};
CabinDoor CabinDoorway();

// Appends the inside of the helicopter's cabin around its object (see AppendHelicopter) while
// the eye is in it: floor, ceiling, walls, the seats, the door's frame and handles with the
// opening between, the jump light over it, a squad mate crouched at the door. Nothing from any
// other eye, which sees the hull.
void AppendCabin(const ViewEye& eye, const platform::GameObject& chopper,
                 const platform::Color& paint, std::vector<FigureShape>& out);

// Appends the player's own figure behind whom the eye stands (nothing unless it is drawn).
void AppendOwnFigure(const ViewEye& eye, std::vector<FigureShape>& out);

}  // namespace desktop
