/*
 * Updates the shared screen values and passes the size on to the cameras' view, using the clamped
 * fields so both agree.
 */
#include "platform/services/screen.h"

#include <algorithm>

#include "platform/render/camera.h"

namespace platform {

void Screen::SetResolution(int newWidth, int newHeight, bool newFullScreen) {
  width = std::max(1, newWidth);
  height = std::max(1, newHeight);
  fullScreen = newFullScreen;
  ViewSize::Set(width, height);
}

void Screen::Reset() {
  width = 1280;
  height = 720;
  sleepTimeout = kSystemSetting;
  fullScreen = false;
  ViewSize::Reset();
}

}  // namespace platform
