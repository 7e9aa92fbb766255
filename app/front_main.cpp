// The `skydive` program a user starts. It answers `skydive prefs ...` itself, since reading or
// writing one saved value should not wait for the window, sound, physics and network libraries
// to load (about 100 shared objects), and hands every other command line to `skydive-game`,
// which sits in the same folder and holds the whole game.

#include <CLI/CLI.hpp>
#include <cerrno>
#include <climits>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <unistd.h>

#include "common_options.h"
#include "platform/services/application.h"
#include "prefs_command.h"

namespace {

// True when the command line names `prefs` before any option the front does not know, and
// asks for no help or version text (those list every command, so the whole game answers).
bool IsPrefsCommand(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view token = argv[i];
    if (token == "--data-dir" || token == "--log") {
      ++i;  // its value
      continue;
    }
    if (token.rfind("--data-dir=", 0) == 0 || token.rfind("--log=", 0) == 0 ||
        token == "--verbose") {
      continue;
    }
    if (token != "prefs") {
      return false;
    }
    for (int j = i + 1; j < argc; ++j) {
      const std::string_view rest = argv[j];
      if (rest == "-h" || rest == "--help" || rest == "--version") {
        return false;
      }
    }
    return true;
  }
  return false;
}

std::filesystem::path GameProgram() {
  char self[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
  if (length <= 0) {
    return "skydive-game";
  }
  self[length] = '\0';
  return std::filesystem::path(self).parent_path() / "skydive-game";
}

[[noreturn]] void StartGame(char** argv) {
  const std::filesystem::path game = GameProgram();
  execv(game.c_str(), argv);
  std::cerr << "skydive: cannot start " << game.string() << ": " << std::strerror(errno) << "\n";
  std::exit(1);
}

// The same options and checks as the whole game's command line, for `prefs` alone. A line the
// front cannot parse (a game option after `prefs`, a mistake) goes to the game, so its answer
// and error text are the game's own.
int RunPrefs(int argc, char** argv) {
  CLI::App app{"skydive: a third-person shooter that drops you into a combat zone", "skydive"};
  skydive::CommonOptions common;
  skydive::AddCommonOptions(app, common);
  skydive::PrefsCommand prefs(app);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError&) {
    StartGame(argv);
  }
  if (const int code = skydive::ApplyCommonOptions(common); code != 0) {
    return code;
  }
  // DataFolder: an action that only reads must not create the folder.
  return prefs.Run(platform::Application::DataFolder() / "prefs.sqlite", std::cout, std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
  if (!IsPrefsCommand(argc, argv)) {
    StartGame(argv);
  }
  int code = 1;
  try {
    code = RunPrefs(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "skydive: " << e.what() << "\n";
  }
  return skydive::CheckOutput(code);
}
