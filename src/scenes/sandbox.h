// The scene "Sandbox": a flat open world for the sandbox kits, reached by no game page. A
// closed ring road and a rectangular avenue (each with two lanes) cross once at a crossing run
// by traffic lights and once on an overpass; traffic cars of two kinds (with and without a
// physics body) drive them; a thrower of vehicle killers stands by the ring. Inside the ring
// the mission kit stands ready: the first-person character (its camera is the scene's main
// camera, the one the traffic is measured from), the gun set, one mission of each kind, money,
// a car, pedestrians, a gang and crates.
#pragma once

#include "platform/core/core.h"
#include "sandbox/sandbox_site.h"

namespace sandbox {
struct MissionKit;
}

namespace scenes {

inline constexpr const char* kSandbox = "Sandbox";

// Scene-editor values of the world, metres.
inline constexpr float kSandboxGroundSize = 600.0f;  // square ground around the origin
inline constexpr float kRingRadius = 80.0f;          // centre line of the ring road
inline constexpr float kLaneOffset = 3.0f;           // lane centre from the road's centre line
inline constexpr float kAvenueEast = 150.0f;         // the avenue runs x 0..150, z -150..150
inline constexpr float kAvenueHalfLength = 150.0f;
inline constexpr float kOverpassHeight = 6.0f;       // deck of the avenue over the ring's north

// The places a mission kit needs (see sandbox::SandboxSite).
inline const platform::Vector3 kSandboxCrossing{0.0f, 0.0f, -kRingRadius};
inline const platform::Vector3 kSandboxRoadPoint{kAvenueEast - kLaneOffset, 0.0f, 100.0f};
inline const platform::Vector3 kSandboxPickupSpot{-40.0f, 0.0f, 10.0f};
inline const platform::Vector3 kSandboxPlayerStart{-30.0f, 0.0f, 20.0f};

// Builds the scene's objects (called with lifecycle calls held back) and returns its places.
sandbox::SandboxSite BuildSandbox();
// Handles to the mission kit of the loaded Sandbox scene; nullptr when none is loaded. Valid
// while that scene lives.
const sandbox::MissionKit* SandboxMissionKit();

}  // namespace scenes
