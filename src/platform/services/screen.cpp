#include "platform/services/screen.h"

#include <algorithm>

namespace platform {

void Screen::SetResolution(int newWidth, int newHeight, bool newFullScreen) {
  width = std::max(1, newWidth);
  height = std::max(1, newHeight);
  fullScreen = newFullScreen;
}

void Screen::Reset() {
  width = 1280;
  height = 720;
  sleepTimeout = kSystemSetting;
  fullScreen = false;
}

}  // namespace platform
