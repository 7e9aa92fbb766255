// The menu scene. Until its pages are built it holds what a level start needs from it: the
// progress defaults written when it is entered, a plain level list and the loading overlay.
//
// The level list stands in for the level selection page: for each level k (1 to the level
// count) a button "Levelbutton<k>", shown when k is unlocked (1 to the saved unlocked count,
// at least 1), and a lock "Levellock<k>", shown otherwise. Clicking an unlocked level's button
// selects that level, names "Ingame1" as the scene to load and switches the loading overlay
// "Loadingset" on, as the level selection page does; a locked level starts nothing.
#pragma once

namespace scenes {

void BuildMenu();

}  // namespace scenes
