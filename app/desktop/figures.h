// The soldiers as a person sees them: a low-poly figure (legs and boots, belt, torso and vest,
// arms with squad armbands, head and helmet) built around each body part's hit box, so it
// follows the box wherever the game moves it (walking, aiming, falling as a ragdoll, the dive).
// The pose comes from the animator's parameters the game already sets; nothing here changes the
// game's objects.
#pragma once

#include <vector>

#include "desktop/draw_list.h"

namespace platform {
class GameObject;
}

namespace desktop {

struct FigureShape {
  Shape shape = Shape::kCube;
  platform::Matrix4 model{1.0f};  // unit shape to world
  platform::Color color;
};

// Whether the object is a body part drawn as part of a figure rather than as its own box: the
// hip, chest and head hit boxes of a soldier, and the player's skydiver model.
bool IsFigurePart(const platform::GameObject& go);

// The height of the ground at a point of the map, for shadows cast from the air.
using GroundHeight = float (*)(float x, float z);

// Appends the figure's shapes that belong to the body part `go` (one of IsFigurePart's), and
// a blob shadow under a soldier standing on the ground; with `ground`, one on the ground below a
// figure in the air too, smaller and fainter the higher he is.
void AppendFigure(const platform::GameObject& go, std::vector<FigureShape>& out,
                  GroundHeight ground = nullptr);

// Appends the player's own soldier, who has no hit boxes: `body` is his 1.8 m body's frame
// (its centre, +z his heading), walking at `speed` metres a second or aiming, in the player's
// colours, with a blob shadow at his feet.
void AppendPlayerFigure(const platform::Matrix4& body, float speed, bool aim,
                        std::vector<FigureShape>& out);

// Whether the object is the helicopter, drawn as body, tail, skids and rotors rather than as
// its capsule.
bool IsHelicopter(const platform::GameObject& go);

// Appends the helicopter's shapes around its object (its capsule is 3 x 3 x 12 m, nose +z),
// painted `paint`, the rotors turned by the clock: cabin with an open side door, tail boom and
// fin, skids, the main and tail rotors; with `ground`, its shadow on the ground below, fading
// out as it climbs.
void AppendHelicopter(const platform::GameObject& go, const platform::Color& paint,
                      std::vector<FigureShape>& out, GroundHeight ground = nullptr);

// Whether the object is a parachute canopy (the player's "Parachute", a bot's "parachute").
bool IsCanopy(const platform::GameObject& go);

// Appends the canopy's shapes: a row of cells arched over the jumper in `paint` and a lighter
// tone by turns, lines from the cells' edges down to two risers at his shoulders. Nothing while
// the canopy is still folded (scaled to nothing).
void AppendCanopy(const platform::GameObject& go, const platform::Vector3& size,
                  const platform::Color& paint, std::vector<FigureShape>& out);

// Effects drawn bigger and brighter than the small shapes the game keeps for them: a flying
// bullet (an object with a bot bullet) trails a tracer 3 m long; a muzzle flash (a name with
// "uzzle") is a star of bright blades; an explosion (tag "Explosion") a white core in its
// fireball under a smoke cloud, with debris thrown out. Where a shot struck: a puff of dust
// with chips off the ground or a wall, sparks fanned off a bot's armour, a spray of blood, a
// dark mark flat on the surface; spent cases as brass, larger than life; the final-kill bullet
// as case, nose and wake for its camera. False: not an effect; drawn as it is.
bool AppendEffect(const platform::GameObject& go, const platform::Vector3& size,
                  const platform::Color& paint, std::vector<FigureShape>& out);

// The town's street: a car or van's box (its shell, the mission car) as body, cabin with
// windows, bumpers and lamps on four wheels; a car's own wheels turned onto their axles; a traffic
// light's lamp as pole and housing with red, amber and green, the colour the light shows lit; the
// town's people (pedestrians, bystanders, the mission's enemies) as the soldier's figure in
// everyday clothes of their colour; a mission's marker as a bright ring round a faint disc.
// False: not one of these.
bool AppendStreet(const platform::GameObject& go, const platform::Vector3& size,
                  const platform::Color& paint, std::vector<FigureShape>& out);

}  // namespace desktop
