// The settings page's values (menus/settings_page.h) as the window's parts use them: the sound
// out's loudness, mouse look's direction and the frame-rate counter drawn over the interface.
#pragma once

#include <chrono>
#include <string_view>
#include <vector>

#include "desktop/draw_list.h"
#include "platform/core/math.h"

namespace desktop {

// The loudness the volume settings give a clip: the master volume times the music volume for
// music ("menu_music"), times the effects volume for everything else.
float SettingsGain(std::string_view clipName);

// Mouse motion for the look finger: upside down with invert Y on.
platform::Vector2 LookMotion(platform::Vector2 motion);

// Keeps the window's mode and the game's full-screen flag (Screen::fullScreen, which the
// settings page shows) the same. Each frame the front end asks Wanted() which mode the window
// should take, switches it, and hands the outcome to Settle().
class FullScreenFollower {
 public:
  // `windowedAsked`: the command line chose a window (--windowed), so only the player's own
  // switch on the settings page changes the mode, not the start-up's or a stored one.
  explicit FullScreenFollower(bool windowedAsked) : windowedAsked_(windowedAsked) {}
  // The mode the window should be in, given the one it is in.
  bool Wanted(bool windowFullScreen);
  // The window's mode after the switch (a refused switch leaves it as it was): the flag says
  // that, so the page never shows a mode the window is not in.
  void Settle(bool windowFullScreen);

 private:
  bool windowedAsked_;
  bool seen_ = false;
  bool followedSetting_ = false;  // the stored switch as last seen
};

// Frames drawn in the last whole second, for the counter the settings switch on.
class FrameCounter {
 public:
  using Clock = std::chrono::steady_clock;
  void Frame(Clock::time_point now);
  // Frames counted over the last whole second; 0 until one has passed.
  int rate() const { return rate_; }
  // "60 FPS" at the top middle of a view of `width` x `height` pixels.
  void Append(std::vector<UiItem>& items, int width, int height) const;

 private:
  bool started_ = false;
  Clock::time_point start_{};
  int frames_ = 0;
  int rate_ = 0;
};

}  // namespace desktop
