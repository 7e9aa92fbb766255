// The `play` subcommand: its options, their checks, and the run.
#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace desktop {

class PlayCommand {
 public:
  // Adds `play` and its options to the program's command line.
  explicit PlayCommand(CLI::App& app);
  bool Chosen() const;
  // Checks the options and plays; `storeFile` is the saved progress, `prepare` work done on a
  // worker thread while the window opens (PlayOptions::prepare). Returns the exit code:
  // 2 for a bad option, 1 when the window cannot run, 0 otherwise.
  int Run(const std::filesystem::path& storeFile, int levelCount, std::ostream& out,
          std::ostream& err, std::function<void()> prepare = {});

 private:
  CLI::App* command_ = nullptr;
  CLI::Option* windowed_ = nullptr;
  CLI::Option* levelsOption_ = nullptr;
  CLI::Option* seedOption_ = nullptr;
  CLI::Option* framesOption_ = nullptr;
  std::string windowedText_;
  std::string levels_ = "1";
  std::string seed_;
  std::string screenshot_;
  std::string scene_;
  std::string uiDump_;
  std::string shadows_ = "auto";
  int frames_ = 0;
  bool fullScreen_ = false;
  bool openSettings_ = false;
  bool openKeys_ = false;
  std::string page_;
  bool autopilot_ = false;
};

// Reads "WxH" (for example "1280x720"): whole numbers of pixels, each 64..16384. False with a
// message naming the text otherwise.
bool ParseWindowSize(const std::string& text, int& width, int& height, std::string& error);

}  // namespace desktop
