// Opening one page of the running scene by a short name, the way its button would: for looking
// at a page (the window's --page option) without clicking through the pages before it.
#pragma once

#include <span>
#include <string>

namespace scenes {

// The names OpenPage knows, menu pages first: "mode", "upgrade", "levels", "zone", "sound",
// then the level's "pause", "grenades", "rockets", "revive", "complete", "failed".
std::span<const char* const> PageNames();

// Opens the page called `name` in the running scene. False while the scene holds no such page
// (another scene is up, or it is still loading), so a caller may try again next frame; an
// unknown name is a programmer error (check it against PageNames first).
bool OpenPage(const std::string& name);

}  // namespace scenes
