#include "platform/services/analytics.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>
#include <system_error>
#include <utility>

#include "platform/services/application.h"

namespace platform {
namespace {

bool analyticsOn = false;
bool crashReportsOn = false;

// Opens `file` for appending, creating it and its folder; null with the reason on failure.
std::FILE* OpenForAppend(const std::filesystem::path& file, std::string* error) {
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  std::FILE* out = std::fopen(file.c_str(), "ab");
  if (!out && error) *error = "cannot open " + file.string() + " for appending";
  return out;
}

// True when `file` could be appended to: it exists and is writable, or the nearest existing
// folder on its path is. Creates nothing, so a check leaves no trace.
bool CanAppend(const std::filesystem::path& file) {
  std::error_code ec;
  if (std::filesystem::exists(file, ec)) {
    return std::filesystem::is_regular_file(file, ec) && access(file.c_str(), W_OK) == 0;
  }
  std::filesystem::path folder = file.parent_path();
  while (!folder.empty() && !std::filesystem::exists(folder, ec) &&
         folder != folder.parent_path()) {
    folder = folder.parent_path();
  }
  return std::filesystem::is_directory(folder, ec) && access(folder.c_str(), W_OK) == 0;
}

std::string UtcNow() {
  std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

}  // namespace

const char* DependencyStatusName(AnalyticsDependencyStatus status) {
  return status == AnalyticsDependencyStatus::kAvailable ? "Available" : "Unavailable";
}

std::filesystem::path Analytics::EventsFile() {
  return Application::DataPath() / "analytics.jsonl";
}

std::future<void> Analytics::CheckDependenciesAsync(
    std::shared_ptr<MainThreadQueue> queue, std::function<void(AnalyticsDependencyStatus)> done) {
  // The path is read here: the data folder setting belongs to the main thread.
  std::filesystem::path file = Application::DataFolder() / "analytics.jsonl";
  return std::async(std::launch::async, [queue = std::move(queue), done = std::move(done), file] {
    auto status = CanAppend(file) ? AnalyticsDependencyStatus::kAvailable
                                  : AnalyticsDependencyStatus::kUnavailable;
    queue->Post([done, status] { done(status); });
  });
}

void Analytics::SetAnalyticsCollectionEnabled(bool enabled) { analyticsOn = enabled; }
bool Analytics::IsAnalyticsCollectionEnabled() { return analyticsOn; }
void Analytics::SetCrashReportCollectionEnabled(bool enabled) { crashReportsOn = enabled; }
bool Analytics::IsCrashReportCollectionEnabled() { return crashReportsOn; }

bool Analytics::LogEvent(std::string_view name, std::string_view parameter, std::string_view value,
                         std::string* error) {
  if (!analyticsOn) {
    if (error) *error = "analytics collection is off";
    return false;
  }
  nlohmann::json event = {{"name", std::string(name)},
                          {"parameter", std::string(parameter)},
                          {"value", std::string(value)},
                          {"time", UtcNow()}};
  // Invalid UTF-8 is replaced rather than thrown on: event texts may come from anywhere.
  std::string line = event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  std::FILE* out = OpenForAppend(EventsFile(), error);
  if (!out) return false;
  bool written = std::fwrite(line.data(), 1, line.size(), out) == line.size();
  written = (std::fclose(out) == 0) && written;
  if (!written && error) *error = "cannot write " + EventsFile().string();
  return written;
}

void Analytics::Reset() {
  analyticsOn = false;
  crashReportsOn = false;
}

}  // namespace platform
