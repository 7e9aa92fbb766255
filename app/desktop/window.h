// The desktop window: SDL video with an OpenGL 3.3 core context, its events turned into the
// controls' calls, full screen, and reading back a frame.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "desktop/controls.h"

struct SDL_Window;
typedef void* SDL_GLContext;
typedef struct _SDL_GameController SDL_GameController;

namespace desktop {

class Window {
 public:
  // Opens a window of `width` x `height` pixels (full screen when asked). Null with `error`
  // saying what is missing: no display ("no display available (set DISPLAY or use
  // SDL_VIDEODRIVER=offscreen)"), or no OpenGL 3.3 (with the driver's message).
  static std::unique_ptr<Window> Open(int width, int height, bool fullScreen, bool hidden,
                                      std::string& error);
  ~Window();

  // Handles every waiting event; false once the window was closed. Resizes update the
  // screen's size. With `feed` off, keys, mouse and pad are dropped (a piloted run).
  bool Pump(Controls& controls, bool feed);
  void Swap();
  // Waits until `deadline` or an event (not taken from the queue); true when an event came.
  bool WaitForEventUntil(std::chrono::steady_clock::time_point deadline);
  // When the last key, mouse or pad event arrived (the window's opening before any).
  std::chrono::steady_clock::time_point lastInput() const { return lastInput_; }
  // Whether Swap waits for the display's refresh (on for a shown window when the driver allows).
  bool vsync() const { return vsync_; }
  // The display's refresh rate in frames per second (24..360; 60 when the driver does not say).
  int refreshRate() const;
  // The settings page's switch; a hidden window keeps it off.
  void SetVsync(bool on);
  void SetFullScreen(bool on);
  // A window's size in screen points; nothing in full screen.
  void SetSize(int width, int height);
  bool fullScreen() const { return fullScreen_; }
  // Drawable size in pixels.
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  Window() = default;
  void Resized();

  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  SDL_GameController* pad_ = nullptr;
  int width_ = 0, height_ = 0;
  bool fullScreen_ = false;
  bool vsync_ = false;
  bool hidden_ = false;
  bool captured_ = false;  // relative mouse mode is on
  std::chrono::steady_clock::time_point lastInput_ = std::chrono::steady_clock::now();
};

// Writes RGBA rows (top first) as a PNG; false with `error` when the file cannot be written.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
              std::string& error);

}  // namespace desktop
