/*
 * Turns the `play` command line into a PlayOptions and starts the window with it. The constructor
 * registers the options and ties each to a member, the program's parse fills those members, and
 * Run then checks them, so Run makes sense only after the parse. Checks that span several options,
 * or need the level count or the page names, wait for Run, which prints one message and returns 2
 * at the first that fails. The checks come before the build switch, so a bad option gives the same
 * answer with or without a desktop front end.
 */
#include "desktop/play_command.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <ostream>

#include "autoplay.h"
#include "command_line.h"
#include "desktop/bindings.h"
#include "platform/services/printable.h"
#include "scenes/page_opener.h"

#ifdef SKYDIVE_HAS_DESKTOP
#include "desktop/play.h"
#endif

namespace desktop {

namespace {

// The digits-only test turns away signs and spaces; from_chars alone would accept "-5". Five
// digits reach at most 99999, which fits an int, so the range is left to the caller.
bool ParseSide(std::string_view text, int& value) {
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string_view::npos) {
    return false;
  }
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

// "mode, upgrade, ..., failed": the names --page takes.
std::string PageList() {
  std::string list;
  // std::string(name) makes the + a string concatenation; two bare literals could not be added.
  for (const char* name : scenes::PageNames()) list += (list.empty() ? "" : ", ") + std::string(name);
  return list;
}

}  // namespace

bool ParseWindowSize(const std::string& text, int& width, int& height, std::string& error) {
  // Splits at the first x only, so "1280x720x2" leaves "720x2" as the height, which ParseSide
  // refuses.
  const size_t x = text.find_first_of("xX");
  int w = 0, h = 0;
  // The npos test has to come first: without an x, x + 1 wraps to 0, both parts become the whole
  // text, and "800" would pass as 800x800. A trailing x, as in "800x", gives an empty height,
  // which is refused.
  if (x == std::string::npos || !ParseSide(std::string_view(text).substr(0, x), w) ||
      !ParseSide(std::string_view(text).substr(x + 1), h)) {
    error = fmt::format("--windowed: '{}' is not a size like 1280x720",
                        platform::Printable(text));
    return false;
  }
  if (w < 64 || h < 64 || w > 16384 || h > 16384) {
    error = fmt::format("--windowed: {}x{} is outside 64x64 .. 16384x16384", w, h);
    return false;
  }
  // Written only once both sides have passed, so a refused text leaves the caller's size as it
  // was.
  width = w;
  height = h;
  return true;
}

// CLI11 keeps references to the members bound here, so this object must stay alive and in place
// until the command line is parsed. The option pointers are kept where Run must tell an option
// that was given from one left at its default.
PlayCommand::PlayCommand(CLI::App& app) {
  command_ = app.add_subcommand(
      "play", "Play the game in a desktop window (SDL2 + OpenGL 3.3), from the start-up scene on");
  windowed_ = command_->add_option("--windowed", windowedText_,
                                   "Play in a window of this size (default 1280x720)")
                  ->type_name("WxH");
  command_->add_flag("--fullscreen", fullScreen_, "Start in full screen");
  command_->add_flag("--autopilot", autopilot_,
                     "The autoplay pilot plays in the window through the same controls");
  levelsOption_ = command_->add_option("--levels", levels_, "Levels the autopilot plays: A-B or A (default 1)")
                      ->type_name("A-B");
  seedOption_ = command_->add_option("--seed", seed_,
                                     "Seed of every random choice, 0 to 18446744073709551615 (default 1)");
  command_->add_option("--scene", scene_,
                       "Open this scene of the build list instead of the start-up scene "
                       "(Menu, Ingame1, ...)")
      ->type_name("NAME");
  command_->add_flag("--settings", openSettings_,
                     "Open the settings page over the first scene that has one");
  command_->add_flag("--settings-keys", openKeys_,
                     "Open the settings page on its KEYS tab over the first scene that has one");
  command_->add_option("--page", page_,
                       "Open this page of the first scene that has it, as its button would: " +
                           PageList())
      ->type_name("NAME");
  command_->add_option("--screenshot", screenshot_,
                       "Write the last frame of a --frames run to FILE as a PNG")
      ->type_name("FILE");
  command_->add_option("--ui-dump", uiDump_,
                       "When the run ends, write the interface of the last frame drawn to FILE: "
                       "one JSON object per line (page, name, rectangle in window pixels, text "
                       "or icon, takes input, visible)")
      ->type_name("FILE");
  command_->add_option("--shadows", shadows_,
                       "The sun's shadow map: auto (on with a hardware OpenGL, off with a "
                       "software one, which draws blob shadows), on or off")
      ->type_name("auto|on|off");
  framesOption_ = command_->add_option("--frames", frames_,
                                       "Run this many frames (of 1/50 s of game time each), then stop")
                      ->type_name("N");
  command_->footer("Controls:\n" + BindingsHelp() +
                   "\nWithout a display, run with SDL_VIDEODRIVER=offscreen (software OpenGL) or "
                   "under Xvfb.");
}

bool PlayCommand::Chosen() const { return command_->parsed(); }

int PlayCommand::Run(const std::filesystem::path& storeFile, int levelCount, std::ostream& out,
                     std::ostream& err, std::function<void()> prepare) {
  int width = 1280, height = 720;
  std::string error;
  // Without --windowed the text is empty and would be refused, so the count decides whether it is
  // parsed at all.
  if (windowed_->count() > 0 && !ParseWindowSize(windowedText_, width, height, error)) {
    err << "skydive: " << error << "\n";
    return 2;
  }
  if (windowed_->count() > 0 && fullScreen_) {
    err << "skydive: --windowed and --fullscreen exclude each other\n";
    return 2;
  }
  // 0 means no limit in PlayOptions, so a typed --frames 0 is refused here instead of running
  // without end.
  if (framesOption_->count() > 0 && frames_ < 1) {
    err << "skydive: --frames: " << frames_ << " is not a positive number of frames\n";
    return 2;
  }
  // A given --frames below 1 was refused above, so here this means that --frames is missing.
  if (!screenshot_.empty() && frames_ < 1) {
    err << "skydive: --screenshot needs --frames N: the frame to write is the last of N\n";
    return 2;
  }
  if (!scene_.empty() && autopilot_) {
    err << "skydive: --scene and --autopilot exclude each other: the pilot starts at start-up\n";
    return 2;
  }
  if (!page_.empty()) {
    const auto names = scenes::PageNames();
    if (std::find(names.begin(), names.end(), page_) == names.end()) {
      err << "skydive: --page: '" << platform::Printable(page_) << "' is not a page; the pages are "
          << PageList() << "\n";
      return 2;
    }
  }
  // Goes by the count, since levels_ holds "1" even when nobody typed it.
  if (levelsOption_->count() > 0 && !autopilot_) {
    err << "skydive: --levels is for --autopilot; a person chooses levels in the menu\n";
    return 2;
  }
  if (shadows_ != "auto" && shadows_ != "on" && shadows_ != "off") {
    err << "skydive: --shadows: '" << shadows_ << "' is not one of auto, on, off\n";
    return 2;
  }
  int first = 1, last = 1;
  if (!skydive::ParseLevelRange(levels_, levelCount, first, last, error)) {
    err << "skydive: " << error << "\n";
    return 2;
  }
  uint64_t seed = 1;
  if (seedOption_->count() > 0 && !skydive::ParseSeed(seed_, seed, error)) {
    err << "skydive: " << error << "\n";
    return 2;
  }
#ifdef SKYDIVE_HAS_DESKTOP
  PlayOptions options;
  options.width = width;
  options.height = height;
  options.fullScreen = fullScreen_;
  // The size cannot show this: a typed 1280x720 equals the default.
  options.windowedAsked = windowed_->count() > 0;
  options.autopilot = autopilot_;
  options.firstLevel = first;
  options.lastLevel = last;
  options.seed = seed;
  options.screenshot = screenshot_;
  options.scene = scene_;
  options.frames = frames_;
  options.uiDump = uiDump_;
  // --settings-keys alone is enough to open the page, since the tab needs it.
  options.openSettings = openSettings_ || openKeys_;
  options.openKeys = openKeys_;
  options.page = page_;
  // Only "auto" is left for -1, as other words were refused above.
  options.shadows = shadows_ == "on" ? 1 : shadows_ == "off" ? 0 : -1;
  options.storeFile = storeFile;
  options.prepare = std::move(prepare);
  return RunPlay(options, out, err);
#else
  (void)storeFile;
  (void)out;
  (void)prepare;
  // prepare is not run in this build.
  err << "skydive: this build has no desktop front end (configured with SKYDIVE_DESKTOP=OFF)\n";
  return 1;
#endif
}

}  // namespace desktop
