/*
 * Keeps one process-wide log state and sends each line to the live captures, to stderr and to an
 * optional file. The setters change that state, and Write reads it to decide where a line goes.
 * Both take the same mutex, as do the Capture constructor and destructor, which add and remove the
 * capture in the list Write walks. The two spdlog loggers only format and output; filtering by
 * level happens in Write.
 */
#include "platform/core/log.h"

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>

namespace platform::log {
namespace {

// The sinks used here are spdlog's single-threaded `_st` kind, so `mutex` is also what keeps two
// threads from writing to one sink at once.
struct State {
  std::mutex mutex;
  bool enabled = true;
  bool console = true;
  bool consoleFlow = false;
  Level minimum = Level::kInfo;
  std::shared_ptr<spdlog::logger> consoleLogger;
  std::shared_ptr<spdlog::logger> fileLogger;
  bool fileFailed = false;  // a write to the file failed; it is reported once and left alone
  std::vector<Capture*> captures;
};

// Built on the first call, so static initialisers in other source files can already log.
State& GetState() {
  static State state;
  return state;
}

spdlog::level::level_enum ToSpd(Level level) {
  switch (level) {
    case Level::kDebug: return spdlog::level::debug;
    case Level::kInfo: return spdlog::level::info;
    case Level::kWarning: return spdlog::level::warn;
    case Level::kError: return spdlog::level::err;
  }
  return spdlog::level::info;
}

// Call with the state's mutex held: this creates the logger on first use and does not lock by
// itself.
std::shared_ptr<spdlog::logger> ConsoleLogger(State& s) {
  if (!s.consoleLogger) {
    s.consoleLogger = std::make_shared<spdlog::logger>(
        "skydive", std::make_shared<spdlog::sinks::stderr_sink_st>());
    s.consoleLogger->set_pattern("[%l] %v");
    // A new spdlog logger starts at info and would drop kDebug lines that `minimum` lets through.
    s.consoleLogger->set_level(spdlog::level::trace);
  }
  return s.consoleLogger;
}

}  // namespace

void SetEnabled(bool enabled) {
  std::lock_guard lock(GetState().mutex);
  GetState().enabled = enabled;
}
bool IsEnabled() {
  std::lock_guard lock(GetState().mutex);
  return GetState().enabled;
}
void SetMinimumLevel(Level level) {
  std::lock_guard lock(GetState().mutex);
  GetState().minimum = level;
}
void SetConsole(bool enabled) {
  std::lock_guard lock(GetState().mutex);
  GetState().console = enabled;
}
void SetConsoleFlow(bool shown) {
  std::lock_guard lock(GetState().mutex);
  GetState().consoleFlow = shown;
}
void SetFile(const std::string& path) {
  State& s = GetState();
  std::lock_guard lock(s.mutex);
  // Dropping the old logger first means that an empty path or a failed open leaves no file logger,
  // and a new file starts without the earlier failure mark.
  s.fileLogger.reset();
  s.fileFailed = false;
  if (path.empty()) return;
  try {
    s.fileLogger = std::make_shared<spdlog::logger>(
        "skydive-file", std::make_shared<spdlog::sinks::basic_file_sink_st>(path, false));
    s.fileLogger->set_pattern("%Y-%m-%d %H:%M:%S.%e [%l] %v");
    s.fileLogger->set_level(spdlog::level::trace);
    s.fileLogger->flush_on(spdlog::level::trace);
    // Runs inside Write, under the state's lock. A full disk would otherwise print a library
    // error line for every log line; one line says what was lost, whatever the console setting.
    s.fileLogger->set_error_handler([path](const std::string& message) {
      // No lock here: Write already holds this non-recursive mutex. `path` is captured by value
      // because the handler outlives SetFile's argument.
      State& state = GetState();
      if (state.fileFailed) return;
      state.fileFailed = true;
      std::fprintf(stderr, "skydive: cannot write the log file %s (%s); later log lines are lost\n",
                   path.c_str(), message.c_str());
    });
  } catch (const spdlog::spdlog_ex& e) {
    // Goes straight to the console logger, since Write would lock the mutex again. The message
    // therefore appears even with the console or the log switched off.
    ConsoleLogger(s)->error("cannot open log file {}: {}", path, e.what());
  }
}

void Write(Level level, std::string_view text, bool flow) {
  State& s = GetState();
  std::lock_guard lock(s.mutex);
  // Relies on the order of the Level enumerators: with a minimum of kWarning (2), kInfo (1) is
  // dropped and kError (3) passes.
  if (!s.enabled || level < s.minimum) return;
  for (Capture* c : s.captures) c->lines_.push_back({level, std::string(text)});
  // The text is passed as an argument to "{}", so braces inside it are not parsed as a format.
  if (s.console && (!flow || s.consoleFlow)) ConsoleLogger(s)->log(ToSpd(level), "{}", text);
  if (s.fileLogger && !s.fileFailed) s.fileLogger->log(ToSpd(level), "{}", text);
}

Capture::Capture() {
  std::lock_guard lock(GetState().mutex);
  GetState().captures.push_back(this);
}
Capture::~Capture() {
  std::lock_guard lock(GetState().mutex);
  auto& v = GetState().captures;
  // Searches the whole list, so captures may be destroyed in any order.
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
}
bool Capture::Contains(std::string_view fragment) const { return Count(fragment) > 0; }
bool Capture::Contains(Level level, std::string_view fragment) const {
  return std::any_of(lines_.begin(), lines_.end(), [&](const Line& l) {
    return l.level == level && l.text.find(fragment) != std::string::npos;
  });
}
// Counts matching lines, not occurrences: a line holding the fragment twice adds one.
size_t Capture::Count(std::string_view fragment) const {
  return static_cast<size_t>(std::count_if(lines_.begin(), lines_.end(), [&](const Line& l) {
    return l.text.find(fragment) != std::string::npos;
  }));
}

}  // namespace platform::log
