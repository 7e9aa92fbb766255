/*
 * Owns an SDL window with its OpenGL context and at most one open game pad, and turns SDL events
 * into calls on Controls. Open has to succeed before anything else can be used. Pump then drains
 * the event queue, while WaitForEventUntil only waits and leaves the events there for it. Resized
 * keeps width_ and height_ in drawable pixels, the units in which Pump reports the mouse, and
 * passes them on to Screen. WritePng stands apart and needs no window.
 */
#include "desktop/window.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/core/log.h"
#include "platform/services/screen.h"

namespace desktop {

using namespace platform;

namespace {

// Maps physical key positions, not the letters of the user's layout. The ranges rely on KeyCode
// numbering its letters and digits in the same unbroken order as SDL: SDL_SCANCODE_C is two past A
// and so becomes kA + 2. SDL places 0 after 9 in both digit rows, which is why the zeros are
// handled in the switch. Keys without an entry give kNone, which Pump ignores.
KeyCode KeyOf(SDL_Scancode s) {
  if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) {
    return static_cast<KeyCode>(static_cast<int>(KeyCode::kA) + (s - SDL_SCANCODE_A));
  }
  if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9) {
    return static_cast<KeyCode>(static_cast<int>(KeyCode::kAlpha1) + (s - SDL_SCANCODE_1));
  }
  if (s >= SDL_SCANCODE_KP_1 && s <= SDL_SCANCODE_KP_9) {
    return static_cast<KeyCode>(static_cast<int>(KeyCode::kKeypad1) + (s - SDL_SCANCODE_KP_1));
  }
  switch (s) {
    case SDL_SCANCODE_0: return KeyCode::kAlpha0;
    case SDL_SCANCODE_KP_0: return KeyCode::kKeypad0;
    case SDL_SCANCODE_SPACE: return KeyCode::kSpace;
    case SDL_SCANCODE_RETURN: return KeyCode::kReturn;
    case SDL_SCANCODE_ESCAPE: return KeyCode::kEscape;
    case SDL_SCANCODE_TAB: return KeyCode::kTab;
    case SDL_SCANCODE_BACKSPACE: return KeyCode::kBackspace;
    case SDL_SCANCODE_LSHIFT: return KeyCode::kLeftShift;
    case SDL_SCANCODE_RSHIFT: return KeyCode::kRightShift;
    case SDL_SCANCODE_LCTRL: return KeyCode::kLeftControl;
    case SDL_SCANCODE_RCTRL: return KeyCode::kRightControl;
    case SDL_SCANCODE_LALT: return KeyCode::kLeftAlt;
    case SDL_SCANCODE_RALT: return KeyCode::kRightAlt;
    case SDL_SCANCODE_UP: return KeyCode::kUpArrow;
    case SDL_SCANCODE_DOWN: return KeyCode::kDownArrow;
    case SDL_SCANCODE_LEFT: return KeyCode::kLeftArrow;
    case SDL_SCANCODE_RIGHT: return KeyCode::kRightArrow;
    default: return KeyCode::kNone;
  }
}

// Scales SDL's signed 16-bit reading so that 32767 becomes 1.0 and rest becomes 0.
float AxisValue(Sint16 v) { return static_cast<float>(v) / 32767.0f; }

}  // namespace

// Returns null with `error` filled in when there is no display, window or suitable context. A
// missing pad or refused vsync does not make it fail.
std::unique_ptr<Window> Window::Open(int width, int height, bool fullScreen, bool hidden,
                                     std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("no display available (set DISPLAY or use SDL_VIDEODRIVER=offscreen): ") +
            SDL_GetError();
    return nullptr;
  }
  // With no display SDL falls back to its offscreen driver: a window nobody sees. That is
  // only wanted when asked for by name (recordings, tests).
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  // With SDL_VIDEODRIVER unset, an offscreen or dummy driver is refused; with it set to that
  // driver's name, in upper or lower case, it is accepted.
  if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
      (!asked || SDL_strcasecmp(asked, driver) != 0)) {
    // No Window exists yet whose destructor would undo the initialisation, so it is undone here.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    error = "no display available (set DISPLAY or use SDL_VIDEODRIVER=offscreen)";
    return nullptr;
  }
  SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);  // no pad support is no reason to stop
  // SDL reads these attributes when it creates the window and the context, so they have to be set
  // before both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (fullScreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  if (hidden) flags |= SDL_WINDOW_HIDDEN;
  // From here on an early return destroys w, and the destructor releases whatever had been created
  // by then as well as the subsystems.
  std::unique_ptr<Window> w(new Window());
  w->window_ = SDL_CreateWindow("skydive", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                height, flags);
  if (!w->window_) {
    error = std::string("no display available (set DISPLAY or use SDL_VIDEODRIVER=offscreen): ") +
            SDL_GetError();
    return nullptr;
  }
  w->context_ = SDL_GL_CreateContext(w->window_);
  if (!w->context_) {
    error = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
    return nullptr;
  }
  // epoxy reports the version as ten times the major number plus the minor, so 3.3 is 33 and 31
  // would be reported as "3.1". It asks the current context, which SDL_GL_CreateContext has just
  // made current.
  if (epoxy_gl_version() < 33) {
    error = "no OpenGL 3.3 core context: the driver offers OpenGL " +
            std::to_string(epoxy_gl_version() / 10) + "." + std::to_string(epoxy_gl_version() % 10);
    return nullptr;
  }
  // A window a person looks at waits for the display's refresh; a hidden recording runs as fast
  // as it draws. Without vsync the loop still holds each frame to the display's rate.
  w->hidden_ = hidden;
  // SDL returns 0 when it accepts the interval, so vsync_ records what was really obtained rather
  // than what was wanted.
  w->vsync_ = !hidden && SDL_GL_SetSwapInterval(1) == 0;
  if (!w->vsync_) SDL_GL_SetSwapInterval(0);
  w->fullScreen_ = fullScreen;
  // Reads the real drawable size, which can differ from the requested one on a high-density
  // display or in full screen.
  w->Resized();
  // Joysticks that SDL has no controller mapping for are passed over, and the search ends at the
  // first pad that opens.
  for (int i = 0; i < SDL_NumJoysticks() && !w->pad_; ++i) {
    if (SDL_IsGameController(i)) w->pad_ = SDL_GameControllerOpen(i);
  }
  log::Info("window {} x {} on {} ({})", w->width_, w->height_, SDL_GetCurrentVideoDriver(),
            reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  return w;
}

// The context goes before the window it was made for, and the subsystems last. The null checks let
// a half-opened window from Open be destroyed too.
Window::~Window() {
  if (pad_) SDL_GameControllerClose(pad_);
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
}

void Window::Resized() {
  SDL_GL_GetDrawableSize(window_, &width_, &height_);
  // A size of zero is raised to 1, so code that divides by the width or height keeps working.
  width_ = std::max(1, width_);
  height_ = std::max(1, height_);
  // The cameras and canvases follow the window; the game's full-screen flag stays its own.
  const bool flag = Screen::fullScreen;
  Screen::SetResolution(width_, height_, flag);
}

// Falls back to an interval of 0 when vsync is turned off or the driver refuses it, leaving vsync_
// false in both cases.
void Window::SetVsync(bool on) {
  if (hidden_) return;  // a recording never waits
  vsync_ = on && SDL_GL_SetSwapInterval(1) == 0;
  if (!vsync_) SDL_GL_SetSwapInterval(0);
}

void Window::SetFullScreen(bool on) {
  if (on == fullScreen_) return;
  if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    log::Warning("full screen {}: {}", on ? "on" : "off", SDL_GetError());
    // fullScreen_ keeps its old value on failure, so it still matches the window and a later call
    // tries again.
    return;
  }
  fullScreen_ = on;
  Resized();
}

// Has no effect in full screen. Width and height are in window units; Resized then reads back the
// pixels they came to.
void Window::SetSize(int width, int height) {
  if (fullScreen_) return;
  SDL_SetWindowSize(window_, width, height);
  Resized();
}

void Window::Swap() { SDL_GL_SwapWindow(window_); }

// Returns true when an event is waiting. Passing null to SDL leaves that event in the queue, so
// the next Pump still receives it.
bool Window::WaitForEventUntil(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  // The time left is cut down to whole milliseconds, so with less than one remaining this only
  // polls and the wait does not run past the deadline.
  if (left.count() <= 0) return SDL_PollEvent(nullptr) == 1;
  return SDL_WaitEventTimeout(nullptr, static_cast<int>(left.count())) == 1;
}

int Window::refreshRate() const {
  SDL_DisplayMode mode;
  const int display = SDL_GetWindowDisplayIndex(window_);
  if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0 || mode.refresh_rate <= 0) {
    return 60;  // the driver does not say (offscreen, some virtual displays)
  }
  // Keeps odd reports usable for frame pacing: 500 Hz becomes 360 and 10 Hz becomes 24.
  return std::clamp(mode.refresh_rate, 24, 360);
}

// Handles all queued events and returns false once a quit request is among them. With `feed`
// false, input events are taken off the queue and dropped, while window events, pad connection and
// F11 still work.
bool Window::Pump(Controls& controls, bool feed) {
  SDL_Event e;
  bool open = true;
  // SDL's mouse y runs down; the interface's runs up.
  auto point = [this](int x, int y) {
    int ww = 1, wh = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    const float sx = static_cast<float>(width_) / static_cast<float>(std::max(1, ww));
    const float sy = static_cast<float>(height_) / static_cast<float>(std::max(1, wh));
    return Vector2(static_cast<float>(x) * sx, static_cast<float>(height_) - static_cast<float>(y) * sy);
  };
  // The cursor is captured while the mouse looks (a level in play) and free otherwise.
  const bool capture = feed && controls.mouseLook();
  // SDL is told only when the state changes. The choice is made before the events are read, so a
  // change of mouse look that they cause takes effect at the next Pump.
  if (capture != captured_) {
    captured_ = capture;
    SDL_SetRelativeMouseMode(capture ? SDL_TRUE : SDL_FALSE);
  }
  while (SDL_PollEvent(&e)) {
    // F11 is left out of the input events so that full screen can be switched even while input is
    // not fed. It does not count towards lastInput_ either.
    const bool input = e.type == SDL_MOUSEMOTION || e.type == SDL_MOUSEBUTTONDOWN ||
                       e.type == SDL_MOUSEBUTTONUP || e.type == SDL_MOUSEWHEEL ||
                       e.type == SDL_CONTROLLERAXISMOTION || e.type == SDL_CONTROLLERBUTTONDOWN ||
                       e.type == SDL_CONTROLLERBUTTONUP ||
                       ((e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) &&
                        e.key.keysym.scancode != SDL_SCANCODE_F11);
    if (input && !feed) continue;
    if (input) lastInput_ = std::chrono::steady_clock::now();
    switch (e.type) {
      case SDL_QUIT: open = false; break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) Resized();
        // Key releases go to another window once focus is lost, so everything held is let go here;
        // otherwise a key could stay down.
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) controls.ReleaseAll();
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        // SDL repeats key-down events while a key is held; only the first press is passed on.
        if (e.key.repeat) break;
        const bool down = e.type == SDL_KEYDOWN;
        if (e.key.keysym.scancode == SDL_SCANCODE_F11) {
          if (down) {
            SetFullScreen(!fullScreen_);
            // Copied from fullScreen_ after the attempt, so a refused switch leaves the flag
            // matching the window.
            Screen::fullScreen = fullScreen_;  // the game's flag follows the window
          }
          break;
        }
        const KeyCode key = KeyOf(e.key.keysym.scancode);
        if (key == KeyCode::kNone) break;
        down ? controls.KeyDown(key) : controls.KeyUp(key);
        break;
      }
      case SDL_MOUSEMOTION:
        controls.MouseMove(point(e.motion.x, e.motion.y),
                           {static_cast<float>(e.motion.xrel), -static_cast<float>(e.motion.yrel)});
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        const int button = e.button.button == SDL_BUTTON_LEFT    ? 0
                           : e.button.button == SDL_BUTTON_RIGHT ? 1
                           : e.button.button == SDL_BUTTON_MIDDLE ? 2 : -1;
        // Buttons other than left, right and middle map to -1 and are ignored.
        if (button >= 0) {
          controls.MouseButton(button, e.type == SDL_MOUSEBUTTONDOWN, point(e.button.x, e.button.y));
        }
        break;
      }
      case SDL_MOUSEWHEEL: controls.Scroll(static_cast<float>(e.wheel.y)); break;
      case SDL_CONTROLLERDEVICEADDED:
        // For this event `which` is a device index, the kind of number SDL_GameControllerOpen
        // expects. A second pad is ignored while one is open.
        if (!pad_) pad_ = SDL_GameControllerOpen(e.cdevice.which);
        break;
      case SDL_CONTROLLERAXISMOTION: {
        if (!pad_) break;
        auto axis = [this](SDL_GameControllerAxis a) {
          return AxisValue(SDL_GameControllerGetAxis(pad_, a));
        };
        switch (e.caxis.axis) {
          // An event reports one axis, but the stick is passed on as a pair, so both axes are read
          // afresh. SDL's stick y runs down, hence the minus sign.
          case SDL_CONTROLLER_AXIS_LEFTX:
          case SDL_CONTROLLER_AXIS_LEFTY:
            controls.PadStick(0, {axis(SDL_CONTROLLER_AXIS_LEFTX), -axis(SDL_CONTROLLER_AXIS_LEFTY)});
            break;
          case SDL_CONTROLLER_AXIS_RIGHTX:
          case SDL_CONTROLLER_AXIS_RIGHTY:
            controls.PadStick(1, {axis(SDL_CONTROLLER_AXIS_RIGHTX), -axis(SDL_CONTROLLER_AXIS_RIGHTY)});
            break;
          case SDL_CONTROLLER_AXIS_TRIGGERLEFT: controls.PadTrigger(0, axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT)); break;
          case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: controls.PadTrigger(1, axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT)); break;
          default: break;
        }
        break;
      }
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP: {
        const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
        switch (e.cbutton.button) {
          case SDL_CONTROLLER_BUTTON_A: controls.PadButton(Action::kJump, down); break;
          case SDL_CONTROLLER_BUTTON_B:
          case SDL_CONTROLLER_BUTTON_BACK: controls.PadButton(Action::kBack, down); break;
          case SDL_CONTROLLER_BUTTON_START: controls.PadButton(Action::kPause, down); break;
          case SDL_CONTROLLER_BUTTON_X: controls.PadButton(Action::kReload, down); break;
          case SDL_CONTROLLER_BUTTON_Y: controls.PadButton(Action::kGrenade, down); break;
          case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: controls.PadButton(Action::kCrouch, down); break;
          case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: controls.PadButton(Action::kLauncher, down); break;
          default: break;
        }
        break;
      }
      default: break;
    }
  }
  return open;
}

// Expects tightly packed rows of four bytes per pixel, so `rgba` must hold at least width * height
// * 4 bytes.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
              std::string& error) {
  // Cleared first so that an error left by some earlier call is not reported as the reason for
  // this failure. If errno is still 0 afterwards, the message gives the path alone.
  errno = 0;
  if (stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4) == 0) {
    error = "cannot write the picture " + path +
            (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string());
    return false;
  }
  return true;
}

}  // namespace desktop
