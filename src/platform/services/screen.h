// The screen as game code sees it. Plain state: the desktop front end reads it to size its
// window; headless runs keep the defaults. Main thread only.
#pragma once

namespace platform {

class Screen {
 public:
  // Values for sleepTimeout.
  static constexpr int kNeverSleep = -1;     // keep the display on while the game runs
  static constexpr int kSystemSetting = -2;  // leave it to the device's own setting

  // Size in pixels, both at least 1. Default 1280 x 720.
  static inline int width = 1280;
  static inline int height = 720;
  // Seconds without input before the display may sleep, or one of the constants above.
  static inline int sleepTimeout = kSystemSetting;
  static inline bool fullScreen = false;

  // Sets the size (each clamped to at least 1 pixel) and the full-screen flag together.
  static void SetResolution(int newWidth, int newHeight, bool newFullScreen);
  // Back to the defaults above.
  static void Reset();
};

}  // namespace platform
