// `skydive play`: the game in a desktop window, in real time, from the start-up scene on.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>

namespace desktop {

struct PlayOptions {
  int width = 1280, height = 720;  // window size in pixels
  bool fullScreen = false;
  bool windowedAsked = false;  // --windowed given: only the settings page's switch changes the mode
  bool autopilot = false;      // the autoplay pilot plays, a person watches
  int firstLevel = 1, lastLevel = 1;
  uint64_t seed = 1;
  std::string scene;       // the scene to open by name; empty for the start-up scene
  std::string screenshot;  // PNG of the last frame of a --frames run
  int frames = 0;          // frames to run, 0 for no limit
  bool openSettings = false;  // the settings page opens over the first scene (to look at it)
  bool openKeys = false;      // ... on its KEYS tab
  std::string page;           // a page of the first scene that has it, opened (to look at it)
  std::string uiDump;      // file for the last drawn frame's interface as JSON lines; empty none
  int shadows = -1;        // the sun's shadow map: 1 on, 0 off, -1 as the OpenGL suits
  std::filesystem::path storeFile;
  std::string fontFile;    // empty: the font the build names
  // Work the game needs before its first scene but not the window (reading the levels' baked
  // nav meshes): done on a worker thread while the window and OpenGL come up, and finished
  // before the first frame. It must not touch the engine, the store or the window. May be empty.
  std::function<void()> prepare;
};

// Runs the window until it is closed, the game quits, or `frames` frames were drawn. 0 on a
// normal end; 1 (with the reason on `err`) when there is no display, no OpenGL 3.3, no font,
// or the picture or the interface dump could not be written; 2 for a scene name the build list does not hold.
int RunPlay(const PlayOptions& options, std::ostream& out, std::ostream& err);

}  // namespace desktop
