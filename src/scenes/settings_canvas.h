// The settings page of a scene: its own canvas over the scene's pages.
#pragma once

namespace scenes {

// Builds the page (closed) on a new canvas drawn above every other; returns nothing, the page
// is reached through menus::Settingsmenu::Open().
void BuildSettingsPage();

}  // namespace scenes
