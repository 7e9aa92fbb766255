/*
 * Turns the current settings into a sound gain, a look direction and a window mode, and measures
 * and draws the frame rate. Settings are read afresh on each call, so a change acts at the next
 * one; FullScreenFollower alone remembers a value, to tell a new switch from a repeated one.
 * FrameCounter takes its time from the caller and never reads a clock.
 */
#include "desktop/settings_apply.h"

#include <fmt/format.h>

#include "desktop/synth.h"
#include "menus/settings_page.h"
#include "platform/services/screen.h"

namespace desktop {

using namespace platform;

float SettingsGain(std::string_view clipName) {
  const menus::GameSettings& s = menus::GameSettings::Current();
  const float part = KindOfClip(clipName) == SoundKind::kMusic ? s.musicVolume : s.effectsVolume;
  return s.masterVolume * part;
}

Vector2 LookMotion(Vector2 motion) {
  if (menus::GameSettings::Current().invertY) motion.y = -motion.y;
  return motion;
}

bool FullScreenFollower::Wanted(bool windowFullScreen) {
  const bool setting = menus::GameSettings::Current().fullScreen;
  bool players = false;
  // The first call just records the stored setting, so a value present at start-up does not count
  // as the player's switch.
  if (!seen_) {
    seen_ = true;
    followedSetting_ = setting;
  } else if (setting != followedSetting_) {
    // The player switched it on the settings page: that holds whatever the command line said.
    followedSetting_ = setting;
    Screen::fullScreen = setting;
    players = true;
  }
  // Echoing the window's own mode leaves it alone, so a player's switch lasts beyond the one frame
  // that reports it.
  if (windowedAsked_ && !players) return windowFullScreen;
  return Screen::fullScreen;
}

void FullScreenFollower::Settle(bool windowFullScreen) { Screen::fullScreen = windowFullScreen; }

void FrameCounter::Frame(Clock::time_point now) {
  // The first frame opens the interval uncounted, so frames_ counts the gaps between frames.
  if (!started_) {
    started_ = true;
    start_ = now;
    return;
  }
  ++frames_;
  const std::chrono::duration<double> passed = now - start_;
  if (passed >= std::chrono::seconds(1)) {
    // Adding 0.5 before the cast rounds to nearest: 60 frames in 1.004 s give 59.76, shown as 60.
    rate_ = static_cast<int>(static_cast<double>(frames_) / passed.count() + 0.5);
    start_ = now;
    frames_ = 0;
  }
}

void FrameCounter::Append(std::vector<UiItem>& items, int width, int height) const {
  const float mid = static_cast<float>(width) * 0.5f, top = static_cast<float>(height) - 4.0f;
  UiItem item;
  item.kind = UiItem::Kind::kText;
  item.corners = {Vector2{mid - 70.0f, top - 22.0f}, Vector2{mid - 70.0f, top},
                  Vector2{mid + 70.0f, top}, Vector2{mid + 70.0f, top - 22.0f}};
  item.color = {1.0f, 1.0f, 0.6f, 0.95f};
  item.text = fmt::format("{} FPS", rate_);
  item.pixelSize = 16.0f;
  item.alignment = TextAnchor::kUpperCenter;
  item.source = "Framecounter";
  items.push_back(std::move(item));
}

}  // namespace desktop
