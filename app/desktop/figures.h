// The soldiers as a person sees them: a low-poly figure (legs and boots, belt, torso and vest,
// arms with squad armbands, head and helmet, the gun in his hands) built around each body
// part's hit box, so it follows the box wherever the game moves it, and posed in code (joint
// angles over time, no clip files) from the animation state the game already sets: idle, walk,
// run, crouch, aim, the shot's kick, a flinch when hit, reload, four death falls, the ragdoll,
// the dive and its turns, the canopy and the flare. Nothing here changes the game's objects.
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
  // A soft dark disc on the ground standing in for the figure's shadow: left out where the sun's
  // shadow map casts the real one.
  bool blobShadow = false;
};

// What a figure is doing, as the game's objects say it (read by AppendFigure each frame) or as
// a caller drawing a figure of its own sets it. Times are seconds, speeds metres per second.
struct FigureState {
  enum class Mode {
    kGround,   // standing, walking, running, crouching, fighting
    kDead,     // falling and lying in one of the death clips (deadClip)
    kRagdoll,  // dead or shot down, each part where its free body went
    kDive,     // free fall, belly to the wind
    kCanopy,   // hanging under the open canopy
  };
  Mode mode = Mode::kGround;
  bool armed = true;       // a gun in the hands (else the arms swing free)
  float speed = 0.0f;      // over the ground: a walk up to 3.5, a run above
  float phase = 0.0f;      // radians into the stride
  float clock = 0.0f;      // the breathing's clock
  bool crouch = false;
  bool aim = false;        // the gun raised to the eye
  float sinceShot = 1e6f;  // since the last shot: its kick lasts 0.15 s
  float sinceHit = 1e6f;   // since the last damage: the flinch lasts 0.35 s
  float reload = -1.0f;    // 0..1 through a reload; negative: not reloading
  int deadClip = 0;        // 1..4 for "Dead1".."Dead4" (backward, forward, side, knees)
  float sinceDeath = 0.0f;  // the death clip's time; it lies still after 1.05 s
  bool headDown = false;   // the dive's head-down lean
  float bank = 0.0f;       // -1..1 steering, positive to the right
  float flare = 0.0f;      // 0..1: both toggles pulled down before landing
};

// A posed skeleton. Every frame is in the figure's own space: origin between the soles of the
// standing figure, +y up, +z the way it faces; `body` carries the whole figure over its soles
// (a fall, the dive's belly-down). Limb frames start at their joint and run down their -y;
// index 0 is the left side, 1 the right.
struct FigurePose {
  platform::Matrix4 body{1.0f};
  platform::Matrix4 pelvis{1.0f}, chest{1.0f}, head{1.0f};
  platform::Matrix4 gun{1.0f};  // origin at the grip, the barrel along +z
  bool gunHeld = false;         // both hands on it
  platform::Matrix4 upperArm[2], foreArm[2], thigh[2], shin[2];
  platform::Vector3 hand[2], foot[2];  // where the hands and soles ended up, before `body`
};

// The pose for a state: a pure function, the same state giving the same pose.
FigurePose PoseFigure(const FigureState& state);

struct FigureColors {
  platform::Color uniform{0.35f, 0.4f, 0.3f, 1.0f};
  platform::Color legs{0.0f, 0.0f, 0.0f, 0.0f};  // transparent: the uniform's, darker
  platform::Color team{0.95f, 0.75f, 0.2f, 1.0f};  // armbands and helmet; the player's is yellow
  platform::Color skin{0.8f, 0.65f, 0.5f, 1.0f};
  bool soldier = true;  // vest, pack, armbands and helmet (else bare-headed, `team` the hair)
  bool gun = true;
};

// Appends a whole posed figure standing on `soles` (a world frame at the point between them).
void AppendPosedFigure(const platform::Matrix4& soles, const FigurePose& pose,
                       const FigureColors& colors, std::vector<FigureShape>& out);

// Whether the object is a body part drawn as part of a figure rather than as its own box: the
// hip, chest and head hit boxes of a soldier, his gun, and the player's skydiver model.
bool IsFigurePart(const platform::GameObject& go);

// The height of the ground at a point of the map, for shadows cast from the air.
using GroundHeight = float (*)(float x, float z);

// Appends the figure's shapes that belong to the body part `go` (one of IsFigurePart's), and
// a blob shadow under a soldier standing on the ground; with `ground`, one on the ground below a
// figure in the air too, smaller and fainter the higher he is. The pose comes from the game's
// state of the soldier (his animator's "Speed" and "Aim", its "Shoot" and "Dead1" to
// "Dead4" triggers, his health's last damage, the diver's "Jump", "Fly" and "Downlean", his open
// canopy, his sideways speed for the turn, the ground's nearness for the flare), read and posed
// once per soldier per frame and shared by his parts. Each part hangs its piece of the skeleton
// from its own hit box, so a ragdoll's parts go where their bodies fall; a death clip plays
// about the spot where the soldier stood.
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
// "uzzle") is a star of bright blades; an explosion (tag "Explosion") flashes white, its lumpy
// fireball dulls from yellow to red and dies away under smoke that climbs and spreads, debris and
// sparks fly out on falling paths and dust rolls out along the ground, over the seconds since
// the blast was first drawn. Where a shot struck: a puff of dust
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
