// The running program as game code sees it: identity, data folder, opening addresses, quitting.
// Static state, used from the main thread only.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Application {
 public:
  // The package identifier, e.g. the name the remote configuration document is fetched under.
  // Default "com.brightfield.skydive".
  static const std::string& Identifier();
  static void SetIdentifier(std::string identifier);
  // Default "skydive".
  static const std::string& ProductName();
  static void SetProductName(std::string name);
  // The build's version, e.g. "0.1.0".
  static std::string_view Version();

  // The folder for saved data: the one set with SetDataPath, else "$XDG_DATA_HOME/skydive"
  // (when that variable holds an absolute path), else "$HOME/.local/share/skydive". Created on
  // first use; a folder that cannot be created is logged and its path still returned.
  static std::filesystem::path DataPath();
  // The same folder without creating it (for tools that only read).
  static std::filesystem::path DataFolder();
  // Overrides DataPath(); an empty path goes back to the default.
  static void SetDataPath(std::filesystem::path folder);

  // Opens an external address. Only http and https addresses with a host and the store's
  // "market://" addresses are accepted (scheme letters in any case; no spaces or control
  // characters); others are refused with a log line and false. An accepted address is recorded
  // in OpenedUrls() and, when a launcher is set, handed to it as its only argument.
  static bool OpenURL(std::string_view url);
  // Every address OpenURL accepted, oldest first.
  static const std::vector<std::string>& OpenedUrls();
  // The program that shows an accepted address (e.g. "xdg-open"), looked up on PATH and started
  // directly with the address as its single argument, never through a shell. Empty (the
  // default, right for headless runs and tests): addresses are only recorded.
  static void SetUrlLauncher(std::string program);

  // Asks the program to end after the current frame; the main loop polls IsQuitting().
  static void Quit();
  static bool IsQuitting();

  // Back to the defaults above: settings, data folder, launcher, recorded addresses, quit flag.
  static void Reset();
};

}  // namespace platform
