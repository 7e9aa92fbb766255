// The platform log. Game code writes free-text lines; one global switch turns the whole log
// on or off (the remote configuration's debug flag drives it). Many lines of the game's flow
// are written at error level although nothing failed ("LoadFirstscene 1111111"); they are
// written with Flow, keep their level and text in a log file and in captures, and stay off
// the console unless SetConsoleFlow asks for them, so a player's console shows only failures.
#pragma once

#include <fmt/format.h>

#include <string>
#include <string_view>
#include <vector>

namespace platform::log {

enum class Level { kDebug, kInfo, kWarning, kError };

// Turns every log line on or off. Default: on.
void SetEnabled(bool enabled);
bool IsEnabled();
// Lines below this level are dropped. Default: kInfo.
void SetMinimumLevel(Level level);
// Also write lines to this file (appending); empty path stops writing to a file. The first
// write that fails (a full disk) is reported once on stderr and the file gets no more lines.
void SetFile(const std::string& path);
// Stop or restart writing to stderr (the CLI quiets the log for clean output).
void SetConsole(bool enabled);
// Also show the flow lines on stderr. Default: off.
void SetConsoleFlow(bool shown);

// `flow`: a flow line (see Flow), not a failure.
void Write(Level level, std::string_view text, bool flow = false);

template <class... Args>
void Debug(fmt::format_string<Args...> format, Args&&... args) {
  Write(Level::kDebug, fmt::format(format, std::forward<Args>(args)...));
}
template <class... Args>
void Info(fmt::format_string<Args...> format, Args&&... args) {
  Write(Level::kInfo, fmt::format(format, std::forward<Args>(args)...));
}
template <class... Args>
void Warning(fmt::format_string<Args...> format, Args&&... args) {
  Write(Level::kWarning, fmt::format(format, std::forward<Args>(args)...));
}
template <class... Args>
void Error(fmt::format_string<Args...> format, Args&&... args) {
  Write(Level::kError, fmt::format(format, std::forward<Args>(args)...));
}

// A flow line at error level: in the log file and captures as an error, on the console only
// with SetConsoleFlow(true).
template <class... Args>
void Flow(fmt::format_string<Args...> format, Args&&... args) {
  Write(Level::kError, fmt::format(format, std::forward<Args>(args)...), true);
}

struct Line {
  Level level;
  std::string text;
};

// Records every line written while it lives (tests assert on log lines with it). Captures
// nest; each sees the lines written during its own lifetime. Lines are recorded even when
// the console is off, but not while the log is switched off.
class Capture {
 public:
  Capture();
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;
  const std::vector<Line>& lines() const { return lines_; }
  // True when some recorded line contains `fragment` (at `level`, if given).
  bool Contains(std::string_view fragment) const;
  bool Contains(Level level, std::string_view fragment) const;
  size_t Count(std::string_view fragment) const;
  void Clear() { lines_.clear(); }

 private:
  friend void Write(Level, std::string_view, bool);
  std::vector<Line> lines_;
};

}  // namespace platform::log
