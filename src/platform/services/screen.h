// The screen as game code sees it. Plain state: the desktop front end reads it to size its
// window; headless runs keep the defaults. Main thread only.
//
// SetResolution and Reset also set the view size the cameras draw into and the interface
// canvases cover, so on-screen controls move to the new screen's corners by the next frame.
// Assigning width or height directly changes only the numbers game code reads.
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

  // Sets the size (each clamped to at least 1 pixel), the view size with it, and the
  // full-screen flag.
  static void SetResolution(int newWidth, int newHeight, bool newFullScreen);
  // Back to the defaults above, the view size too.
  static void Reset();
};

}  // namespace platform
