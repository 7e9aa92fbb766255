// The analytics service: events are appended as JSON lines to "<data dir>/analytics.jsonl"
// (one object per line: name, parameter, value, time). Nothing is sent anywhere; the file is
// the whole record. Main thread only, except where a function says otherwise.
#pragma once

#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/main_thread_queue.h"

namespace platform {

enum class AnalyticsDependencyStatus { kAvailable, kUnavailable };

// "Available" or "Unavailable".
const char* DependencyStatusName(AnalyticsDependencyStatus status);

class Analytics {
 public:
  // The event file: Application::DataPath() / "analytics.jsonl".
  static std::filesystem::path EventsFile();

  // Checks on a worker thread that the event file could be appended to (it, or the folder it
  // would be created in, is writable; nothing is created) and posts `done(status)` to `queue`, so
  // the answer runs on the main thread at the start of a later frame. The returned future becomes
  // ready once the answer is posted; dropping it waits for the worker, so keep it for as long as
  // the check may run.
  static std::future<void> CheckDependenciesAsync(
      std::shared_ptr<MainThreadQueue> queue, std::function<void(AnalyticsDependencyStatus)> done);

  // Collection switches; both start off. Events are written only while analytics collection is
  // on. The crash-report switch is recorded only: crashes are reported by nothing here.
  static void SetAnalyticsCollectionEnabled(bool enabled);
  static bool IsAnalyticsCollectionEnabled();
  static void SetCrashReportCollectionEnabled(bool enabled);
  static bool IsCrashReportCollectionEnabled();

  // Appends one event. Returns false with the reason in `*error` (when given) if collection is
  // off or the file cannot be written; nothing is half-written then.
  static bool LogEvent(std::string_view name, std::string_view parameter, std::string_view value,
                       std::string* error = nullptr);

  // Both switches off again (tests).
  static void Reset();
};

}  // namespace platform
