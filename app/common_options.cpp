#include "common_options.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>

#include "platform/core/log.h"
#include "platform/services/application.h"

namespace skydive {
namespace {

// Default: warnings and errors on stderr, so stdout carries only results. "off" silences the
// log; FILE takes every line from info up (appended) and stderr stays quiet.
bool ApplyLogOption(const std::string& target) {
  namespace log = platform::log;
  log::SetMinimumLevel(log::Level::kWarning);
  if (target.empty()) {
    return true;
  }
  if (target == "off") {
    log::SetEnabled(false);
    return true;
  }
  if (!std::ofstream(target, std::ios::app)) {
    std::cerr << "skydive: cannot write the log file " << target << ": " << std::strerror(errno)
              << "\n";
    return false;
  }
  log::SetMinimumLevel(log::Level::kInfo);
  log::SetConsole(false);
  log::SetFile(target);
  return true;
}

}  // namespace

void AddCommonOptions(CLI::App& app, CommonOptions& options) {
  options.dataDirOption =
      app.add_option("--data-dir", options.dataDir,
                     "Folder for saved data (default: $XDG_DATA_HOME/skydive or "
                     "~/.local/share/skydive)")
          ->type_name("DIR");
  options.logOption =
      app.add_option("--log", options.logTarget,
                     "Write the log to FILE instead of stderr, or 'off' to silence it (default: "
                     "warnings and errors on stderr)")
          ->type_name("FILE|off");
  app.add_flag("--verbose", options.verbose,
               "Also show the info lines and the game's flow lines on stderr (default: only "
               "warnings and errors)");
}

int ApplyCommonOptions(const CommonOptions& options) {
  // An empty name would quietly mean the default (stderr), not the file the caller meant.
  if (options.logOption->count() > 0 && options.logTarget.empty()) {
    std::cerr << "skydive: --log is empty; name a file, or 'off', or leave the option out to "
                 "log warnings and errors on stderr\n";
    return 2;
  }
  if (!ApplyLogOption(options.logTarget)) {
    return 1;
  }
  if (options.verbose) {
    platform::log::SetMinimumLevel(platform::log::Level::kInfo);
    platform::log::SetConsole(true);
    platform::log::SetConsoleFlow(true);
  }
  // An empty folder would silently mean the default one, holding the player's real progress.
  if (options.dataDirOption->count() > 0 && options.dataDir.empty()) {
    std::cerr << "skydive: --data-dir is empty; name a folder, or leave the option out to use "
                 "the default folder\n";
    return 2;
  }
  if (!options.dataDir.empty()) {
    platform::Application::SetDataPath(options.dataDir);
  }
  return 0;
}

int CheckOutput(int code) {
  std::cout.flush();
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  const int error = errno;
  if (flushed && !std::ferror(stdout) && std::cout.good()) {
    return code;
  }
  std::cerr << "skydive: could not write the output"
            << (error != 0 ? std::string(": ") + std::strerror(error) : std::string()) << "\n";
  return code != 0 ? code : 1;
}

}  // namespace skydive
