// The menu scene. Until its pages are built it holds what a level start needs from it: the
// progress defaults written when it is entered, and the loading overlay the level selection
// switches on after naming the scene to load.
#pragma once

namespace scenes {

void BuildMenu();

}  // namespace scenes
