#include "desktop/play.h"

#include <SDL.h>

#include <chrono>
#include <fstream>
#include <future>
#include <ostream>
#include <thread>
#include <vector>

#include "autoplay.h"
#include "desktop/controls.h"
#include "desktop/draw_list.h"
#include "desktop/gl_renderer.h"
#include "desktop/settings_apply.h"
#include "desktop/sound_out.h"
#include "desktop/ui_dump.h"
#include "desktop/window.h"
#include "menus/settings_page.h"
#include "scenes/page_opener.h"
#include "platform/core/core.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/services/application.h"
#include "platform/services/kv_store.h"
#include "platform/services/screen.h"
#include "scenes/build_list.h"

#ifndef SKYDIVE_FONT_FILE
#define SKYDIVE_FONT_FILE "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
#endif

namespace desktop {

using namespace platform;
using Clock = std::chrono::steady_clock;

namespace {

constexpr float kStep = 0.02f;  // seconds per frame of a recorded or piloted run
// An idle menu draws at kIdleRate frames a second once no input came for kIdleAfter: with
// software OpenGL each frame of a full window costs a large part of a core.
constexpr auto kIdleAfter = std::chrono::seconds(3);
constexpr int kIdleRate = 12;

// Thrown out of the engine's frame to end an autopilot run early (the window closed, the
// frames of a screenshot run are done); the frame has finished when it is thrown.
struct StopPlaying {};

// The picture a --screenshot run writes: the newest frame drawn until frame N is reached, so a
// run that ends early (the pilot finished, the window closed) still leaves its last frame.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  int frame = 0;  // the frame the pixels show, counted from 1; 0 before the first
  bool written = false;
  std::string interface;  // the last drawn frame's interface as --ui-dump writes it
};

// The window's part of each engine frame: after everything else, draw what the scene holds,
// show it, play the sounds, and take the window's events for the next frame.
class FrontEnd : public EngineSystem {
 public:
  FrontEnd(const PlayOptions& options, Window& window, GlRenderer& renderer, SoundOut* sound,
           std::ostream& err, bool& failed, Picture& picture)
      : options_(options), window_(window), renderer_(renderer), sound_(sound), err_(err),
        failed_(failed), picture_(picture), controls_(InputSystem::Get()),
        fullScreen_(options.windowedAsked) {
    last_ = Clock::now();
  }

  // The pages are laid out for 1280 x 720: every canvas, new ones too, scales with the window.
  void FrameStart(float) override { ScaleCanvasesToWindow(); }

  void EndFrame() override {
    ScaleCanvasesToWindow();  // canvases made during this frame draw scaled already
    window_.SetFullScreen(fullScreen_.Wanted(window_.fullScreen()));
    fullScreen_.Settle(window_.fullScreen());
    const menus::GameSettings& settings = menus::GameSettings::Current();
    if (settings.vsync != followedVsync_) {
      followedVsync_ = settings.vsync;
      window_.SetVsync(followedVsync_);
    }
    // The stored window size, unless the command line gave one or the window fills the screen.
    if (!options_.windowedAsked && !window_.fullScreen() && settings.windowSize != followedSize_) {
      followedSize_ = settings.windowSize;
      window_.SetSize(followedSize_.width, followedSize_.height);
    }
    if (options_.openSettings && !settingsOpened_ && menus::Settingsmenu::Obj) {
      settingsOpened_ = true;
      menus::Settingsmenu::Open();
      if (options_.openKeys) menus::Settingsmenu::Obj->Toggletab();
    }
    if (!options_.page.empty() && !pageOpened_) pageOpened_ = scenes::OpenPage(options_.page);
    std::vector<UiItem> ui = BuildInterface();
    if (HintsWanted()) AppendHints(ui, window_.width(), window_.height());
    frameCounter_.Frame(Clock::now());
    if (settings.frameCounter) frameCounter_.Append(ui, window_.width(), window_.height());
    renderer_.Draw(BuildWorld(), ui, window_.width(), window_.height());
    ++frames_;
    if (!options_.uiDump.empty()) picture_.interface = DumpInterface() + DumpItems(ui, kHintsSource);
    if (!options_.screenshot.empty() && !picture_.written) {
      picture_.width = window_.width();
      picture_.height = window_.height();
      picture_.rgba = GlRenderer::ReadPixels(picture_.width, picture_.height);
      picture_.frame = frames_;
    }
    if (options_.frames > 0 && frames_ >= options_.frames) {
      if (!options_.screenshot.empty() && !picture_.written) {
        picture_.written = true;
        std::string error;
        if (!WritePng(options_.screenshot, picture_.width, picture_.height, picture_.rgba,
                      error)) {
          err_ << "skydive: " << error << "\n";
          failed_ = true;
        }
      }
      stop_ = true;
    }
    window_.Swap();
    if (sound_) sound_->Update();
    // The pilot plays alone: the window's own keys and mouse only close it or switch full screen.
    if (!window_.Pump(controls_, !options_.autopilot)) stop_ = true;
    if (Application::IsQuitting()) stop_ = true;
    const auto now = Clock::now();
    const float dt = std::chrono::duration<float>(now - last_).count();
    last_ = now;
    if (!options_.autopilot) controls_.Update(dt);
    if (options_.autopilot && options_.frames == 0) Pace();
    if (stop_ && options_.autopilot) throw StopPlaying{};
  }

  bool stopped() const { return stop_; }
  // A menu or page nobody has touched for a while: its animations need not run at the
  // display's full rate. A level in play never idles.
  bool idle() const {
    return !InLevel() && Clock::now() - window_.lastInput() > kIdleAfter;
  }

 private:
  // Piloted frames are fixed steps of game time: hold each one to its share of real time.
  void Pace() {
    next_ += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<float>(kStep));
    const auto now = Clock::now();
    if (next_ < now - std::chrono::milliseconds(200)) next_ = now;  // fell behind: no catch-up rush
    if (next_ > now) std::this_thread::sleep_until(next_);
  }

  const PlayOptions& options_;
  Window& window_;
  GlRenderer& renderer_;
  SoundOut* sound_;
  std::ostream& err_;
  bool& failed_;  // the picture could not be written
  Picture& picture_;
  Controls controls_;
  FullScreenFollower fullScreen_;
  bool followedVsync_ = true;  // as the window opens; a stored "off" applies at the first frame
  bool settingsOpened_ = false;
  bool pageOpened_ = false;
  menus::WindowSize followedSize_;  // the default size, as the window opens without --windowed
  FrameCounter frameCounter_;
  int frames_ = 0;
  bool stop_ = false;
  Clock::time_point last_;
  Clock::time_point next_ = Clock::now();
};

// A --screenshot run that stopped before its last frame writes the newest frame it drew and
// says which; with none drawn it fails. False when nothing could be written.
bool WriteEarlyPicture(const PlayOptions& options, Picture& picture, std::ostream& err) {
  if (options.screenshot.empty() || picture.written) return true;
  picture.written = true;
  if (picture.frame == 0) {
    err << "skydive: the run ended before its first frame; no picture written to "
        << options.screenshot << "\n";
    return false;
  }
  std::string error;
  if (!WritePng(options.screenshot, picture.width, picture.height, picture.rgba, error)) {
    err << "skydive: " << error << "\n";
    return false;
  }
  err << "skydive: the run ended after frame " << picture.frame << " of " << options.frames
      << "; " << options.screenshot << " shows frame " << picture.frame << "\n";
  return true;
}

// Writes the interface of the last frame drawn; false with the reason on `err`.
bool WriteInterfaceDump(const PlayOptions& options, const Picture& picture, std::ostream& err) {
  if (options.uiDump.empty()) return true;
  std::ofstream file(options.uiDump, std::ios::binary | std::ios::trunc);
  file << picture.interface;
  file.close();
  if (!file) {
    err << "skydive: --ui-dump: cannot write " << options.uiDump << "\n";
    return false;
  }
  return true;
}

}  // namespace

int RunPlay(const PlayOptions& options, std::ostream& out, std::ostream& err) {
  std::string error;
  const std::string fontFile = options.fontFile.empty() ? SKYDIVE_FONT_FILE : options.fontFile;
  std::unique_ptr<Font> font = Font::Open(fontFile, error);
  if (!font) {
    err << "skydive: " << error << "\n";
    return 1;
  }
  Screen::fullScreen = options.fullScreen;
  // Bringing up the display and OpenGL (and compiling the interface's shaders) is most of the
  // wait for the first frame and must happen on this thread; meanwhile a worker reads what
  // needs no window: the prepared tables and, unless the pilot opens its own, the store.
  // Either is used only once the worker is done (get()).
  const bool openStore = !options.autopilot;
  std::future<std::unique_ptr<KeyValueStore>> prepared =
      std::async(std::launch::async, [&options, openStore]() -> std::unique_ptr<KeyValueStore> {
        if (options.prepare) options.prepare();
        return openStore ? OpenSqliteStore(options.storeFile) : nullptr;
      });
  const bool recording = options.frames > 0 && !options.screenshot.empty();
  std::unique_ptr<Window> window =
      Window::Open(options.width, options.height, options.fullScreen, recording, error);
  if (!window) {
    prepared.wait();
    err << "skydive: " << error << "\n";
    SDL_Quit();
    return 1;
  }
  int code = 0;
  bool pictureFailed = false;
  Picture picture;
  {
    GlRenderer renderer;
    if (!renderer.Init(font.get(), error)) {
      prepared.wait();
      err << "skydive: no OpenGL 3.3: " << error << "\n";
      return 1;
    }
    std::unique_ptr<KeyValueStore> store = prepared.get();
    if (options.shadows >= 0) renderer.SetShadows(options.shadows == 1);
    // A run of a set number of frames is a recording or a check: no sound. Live play has it
    // when a device is there.
    std::unique_ptr<SoundOut> sound = options.frames > 0 ? nullptr : SoundOut::Open();

    if (options.autopilot) {
      skydive::AutoplayOptions autoplay;
      autoplay.firstLevel = options.firstLevel;
      autoplay.lastLevel = options.lastLevel;
      autoplay.seed = options.seed;
      autoplay.storeFile = options.storeFile;
      FrontEnd* front = nullptr;
      autoplay.attach = [&](Engine& engine) {
        front = &engine.AddSystem<FrontEnd>(options, *window, renderer, sound.get(), err,
                                          pictureFailed, picture);
      };
      try {
        code = skydive::RunAutoplay(autoplay, out, err);
      } catch (const StopPlaying&) {
        code = 0;
      }
      if (!WriteEarlyPicture(options, picture, err)) pictureFailed = true;
      if (!WriteInterfaceDump(options, picture, err)) pictureFailed = true;
      if (front == nullptr || pictureFailed) code = 1;
      // The engine, and `front` with it, are gone here.
      PlayerPrefs::Use(nullptr);  // closes the store: every change is on disk
      return code;
    }

    EngineSettings settings;
    settings.seed = options.seed;
    Engine engine(settings);
    engine.AddSystem<InputSystem>();
    engine.AddSystem<PhysicsWorld>();
    FrontEnd& front =
        engine.AddSystem<FrontEnd>(options, *window, renderer, sound.get(), err, pictureFailed,
                                   picture);
    PlayerPrefs::Use(std::shared_ptr<KeyValueStore>(std::move(store)));
    menus::GameSettings::Reload();
    // The window mode chosen on the settings page, unless the command line chose one.
    if (!options.windowedAsked && !options.fullScreen && menus::GameSettings::Current().fullScreen) {
      Screen::fullScreen = true;
    }
    scenes::RegisterScenes();
    if (options.scene.empty()) {
      SceneManager::LoadScene(0);
    } else {
      SceneManager::LoadScene(options.scene);
      engine.Frame(kStep);
      if (SceneManager::GetActiveScene().name != options.scene) {
        err << "skydive: --scene: the build list holds no scene named '" << options.scene
            << "' (Startup, Menu, Ingame1, ...)\n";
        code = 2;
      }
    }
    // Without a set number of frames the loop holds each frame to the display's refresh, vsync
    // or not: an idle menu need not draw faster than anyone sees.
    const auto period = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(1.0 / window->refreshRate()));
    const auto idlePeriod = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(1.0 / kIdleRate));
    auto last = Clock::now();
    auto due = last;
    while (code == 0 && !front.stopped()) {
      const auto now = Clock::now();
      float dt = std::chrono::duration<float>(now - last).count();
      last = now;
      // A recording steps game time evenly whatever the drawing costs; live play follows the
      // clock, and the engine's fixed physics steps keep the simulation the same either way.
      if (options.frames > 0) dt = kStep;
      engine.Frame(dt);
      if (options.frames == 0) {
        due += front.idle() ? std::max(period, idlePeriod) : period;
        const auto after = Clock::now();
        if (due < after - period) due = after;  // fell behind: no rush of frames to catch up
        if (due > after) {
          // An idle menu wakes at once for the next event: the first click after a pause
          // waits for no slow frame.
          if (!front.idle()) {
            std::this_thread::sleep_until(due);
          } else if (window->WaitForEventUntil(due)) {
            due = Clock::now();
          }
        }
      }
    }
    if (code == 0 && !WriteEarlyPicture(options, picture, err)) pictureFailed = true;
    if (code == 0 && !WriteInterfaceDump(options, picture, err)) pictureFailed = true;
    if (code == 0 && pictureFailed) code = 1;
  }
  PlayerPrefs::Use(nullptr);  // closes the store: every change is on disk
  window.reset();
  SDL_Quit();
  return code;
}

}  // namespace desktop
