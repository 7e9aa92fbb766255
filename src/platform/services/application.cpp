/*
 * Holds the program's settings, recorded addresses and quit flag in one State object that the
 * static accessors share without locking. DataFolder works out a path from the override or the
 * environment, and DataPath adds the creation step. OpenURL passes an address through
 * RefusalReason, then through Launch when a launcher is set, and records it only after both
 * succeed.
 */
#include "platform/services/application.h"

#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "platform/core/log.h"
#include "platform/services/printable.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDefaultIdentifier = "com.brightfield.skydive";
constexpr std::string_view kDefaultProductName = "skydive";
constexpr std::string_view kDataFolderName = "skydive";

struct State {
  std::string identifier{kDefaultIdentifier};
  std::string productName{kDefaultProductName};
  fs::path dataPathOverride;
  std::string urlLauncher;
  std::vector<std::string> openedUrls;
  bool quitting = false;
};

// Built on the first call, so code that runs during static initialization can use it in any order.
State& GetState() {
  static State state;
  return state;
}

// A HOME that is set but empty counts as unset and falls through to the password database. The
// result is an empty path when neither source names a folder.
fs::path HomeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    return home;
  }
  // The strings in entry point into this buffer, so pw_dir has to be copied into the returned path
  // before the function ends.
  std::array<char, 4096> buffer{};
  passwd entry{};
  passwd* found = nullptr;
  // getpwuid_r also returns 0 when the user has no entry; only a null found tells that case apart.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr) {
    return found->pw_dir;
  }
  return {};
}

fs::path DefaultDataPath() {
  // The XDG rules ignore a relative XDG_DATA_HOME.
  if (const char* xdg = std::getenv("XDG_DATA_HOME");
      xdg != nullptr && fs::path(xdg).is_absolute()) {
    return fs::path(xdg) / kDataFolderName;
  }
  const fs::path home = HomeFolder();
  if (home.empty()) {
    log::Warning(
        "Application: neither HOME nor a home folder is known; keeping data in "
        "./{} (set XDG_DATA_HOME or use --data-dir)",
        kDataFolderName);
    // This path is relative, so the data lands under whatever the current directory is at the time
    // of use.
    return fs::path(kDataFolderName);
  }
  return home / ".local" / "share" / kDataFolderName;
}

// Plain ASCII ranges keep the answer independent of the locale. A scheme starts with a letter:
// "h2" passes, "2h" does not.
bool IsSchemeChar(char c, bool first) {
  const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  if (first) {
    return alpha;
  }
  return alpha || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return out;
}

// Empty when `url` may be opened; otherwise why not.
std::string RefusalReason(std::string_view url) {
  if (url.empty()) {
    return "the address is empty";
  }
  // Runs before the parsing below, so an accepted address holds only bytes 0x21 to 0x7e. OpenURL
  // and Launch rely on this when they log it without Printable.
  for (char c : url) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte >= 0x7f) {
      return "it contains a space, control or non-ASCII character (write those as %XX)";
    }
  }
  const size_t colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) {
    return "it has no scheme";
  }
  for (size_t i = 0; i < colon; ++i) {
    if (!IsSchemeChar(url[i], i == 0)) {
      return "it has no scheme";
    }
  }
  const std::string scheme = Lower(url.substr(0, colon));
  if (scheme != "http" && scheme != "https" && scheme != "market") {
    return "only http, https and market addresses are opened";
  }
  // The colon was found, so colon + 1 is at most the length and substr cannot throw; "http:"
  // leaves an empty rest and is refused next.
  const std::string_view rest = url.substr(colon + 1);
  if (rest.substr(0, 2) != "//") {
    return "it has no '//' after the scheme";
  }
  std::string_view authority = rest.substr(2);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  if (const size_t at = authority.rfind('@'); at != std::string_view::npos) {
    authority = authority.substr(at + 1);
  }
  const std::string_view host = authority.substr(0, authority.find(':'));
  if (host.empty()) {
    return "it names no host";
  }
  return {};
}

// Starts `program` with `url` as its one argument; no shell sees the address.
bool Launch(const std::string& program, const std::string& url) {
  // The argv array needs writable char pointers, hence the copies. They only have to last until
  // posix_spawnp returns.
  std::string arg0 = program;
  std::string arg1 = url;
  char* argv[] = {arg0.data(), arg1.data(), nullptr};
  pid_t pid = 0;
  // The error comes back as the return value, not in errno, so the message is built from rc.
  // Success means the launcher started; its exit status is not looked at.
  const int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
  if (rc != 0) {
    log::Error("Application.OpenURL: could not start '{}' for {}: {}; check the launcher setting",
               Printable(program), url, std::generic_category().message(rc));
    return false;
  }
  // Reap the launcher without blocking the frame.
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return true;
}

}  // namespace

// The reference is to the live setting, so a later SetIdentifier or Reset changes what it reads.
const std::string& Application::Identifier() { return GetState().identifier; }
void Application::SetIdentifier(std::string identifier) {
  GetState().identifier = std::move(identifier);
}
const std::string& Application::ProductName() { return GetState().productName; }
void Application::SetProductName(std::string name) { GetState().productName = std::move(name); }
std::string_view Application::Version() { return SKYDIVE_VERSION; }

// The default is worked out again on each call, so a change to the environment shows up at once.
fs::path Application::DataFolder() {
  State& s = GetState();
  return s.dataPathOverride.empty() ? DefaultDataPath() : s.dataPathOverride;
}
fs::path Application::DataPath() {
  fs::path folder = DataFolder();
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    log::Error(
        "Application: cannot create the data folder {} ({}); saving will fail until it "
        "can be created (choose another with --data-dir)",
        folder.string(), ec.message());
  }
  return folder;
}
void Application::SetDataPath(fs::path folder) { GetState().dataPathOverride = std::move(folder); }

bool Application::OpenURL(std::string_view url) {
  State& s = GetState();
  if (const std::string why = RefusalReason(url); !why.empty()) {
    log::Warning("Application.OpenURL: refused '{}': {}", Printable(url), why);
    return false;
  }
  std::string accepted(url);
  // Launching comes before recording, so an address whose launcher failed to start never appears
  // in OpenedUrls.
  if (!s.urlLauncher.empty() && !Launch(s.urlLauncher, accepted)) {
    return false;
  }
  log::Info("Application.OpenURL: {}", accepted);
  s.openedUrls.push_back(std::move(accepted));
  return true;
}
// The next accepted address can reallocate this vector, so don't keep references to its elements
// across OpenURL or Reset.
const std::vector<std::string>& Application::OpenedUrls() { return GetState().openedUrls; }
void Application::SetUrlLauncher(std::string program) {
  GetState().urlLauncher = std::move(program);
}

void Application::Quit() { GetState().quitting = true; }
bool Application::IsQuitting() { return GetState().quitting; }

// Assigns into the existing object, so references handed out earlier stay valid and read the
// defaults.
void Application::Reset() { GetState() = State{}; }

}  // namespace platform
