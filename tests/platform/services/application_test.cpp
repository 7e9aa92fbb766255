/*
 * Checks which addresses the application agrees to open, how it hands them to an external
 * launcher, and where it keeps its data. Opened addresses, the launcher and the data path are
 * global state, so the fixture resets them before and after each test. The launcher test runs a
 * real script that records its arguments, and the data path test changes environment variables
 * through a guard that restores them.
 */
#include "platform/services/application.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

#include "platform/core/log.h"
#include "platform/services/temp_folder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::TempFolder;
using testing_support::WriteFile;

// Sets or clears an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    // The old value is copied before Set runs, because the pointer from getenv may no longer be
    // valid once the variable changes.
    if (const char* old = std::getenv(name)) {
      old_ = old;
    }
    Set(value);
  }
  ~ScopedEnv() { Set(old_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void Set(const std::optional<std::string>& value) {
    if (value) {
      setenv(name_, value->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  // Only the pointer is kept and the destructor uses it again, so the name must outlive this
  // object. String literals do.
  const char* name_;
  std::optional<std::string> old_;
};

class ApplicationTest : public testing::Test {
 protected:
  void SetUp() override { Application::Reset(); }
  void TearDown() override { Application::Reset(); }
};

TEST_F(ApplicationTest, OpenURLAcceptsOnlyWebAndStoreAddresses) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"http://example.com", true},
      {"https://example.com/path?q=1#top", true},
      {"HTTPS://EXAMPLE.COM", true},
      {"https://user@example.com:8443/", true},
      {"market://details?id=com.brightfield.skydive", true},
      {"", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ftp://example.com", false},
      {"intent://scan/#Intent;scheme=zxing;end", false},
      {"httpx://example.com", false},
      {"https:example.com", false},
      {"https://", false},
      {"https:///path", false},
      {"https://:80/", false},
      {"market:details?id=x", false},
      {"example.com", false},
      {" https://example.com", false},
      {"https://exa mple.com", false},
      {"https://example.com/\nSet-Cookie: x", false},
      {"https://example.com/caf\xC3\xA9", false},
      {"-https://example.com", false},
  };
  log::Capture capture;
  std::vector<std::string> accepted;
  for (const auto& [url, ok] : cases) {
    EXPECT_EQ(Application::OpenURL(url), ok) << url;
    if (ok) {
      accepted.push_back(url);
    }
  }
  EXPECT_EQ(Application::OpenedUrls(), accepted);
  // Each refusal logs exactly one line: 22 addresses less 5 accepted leaves 17.
  EXPECT_EQ(capture.Count("Application.OpenURL: refused"), cases.size() - accepted.size());
  // A refused address is logged on one line, its control characters escaped.
  EXPECT_TRUE(capture.Contains("refused 'https://example.com/\\nSet-Cookie: x'"));
}

TEST_F(ApplicationTest, OpenURLHandsTheAddressToTheLauncherAsOneArgumentWithoutAShell) {
  TempFolder folder;
  const fs::path launcher = folder.path() / "launcher";
  const fs::path received = folder.path() / "launcher.out";
  // The script writes the argument count and the first argument to a side file, then renames it.
  // The polling loop below therefore never sees a half-written result.
  WriteFile(launcher,
            "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0.out\"\n");
  fs::permissions(launcher, fs::perms::owner_all);
  Application::SetUrlLauncher(launcher.string());

  // Shell syntax is valid in an address; it must arrive as plain text.
  const std::string url = "https://example.com/a;b$(touch${IFS}pwned)`id`&c=1|d>e";
  ASSERT_TRUE(Application::OpenURL(url));
  // OpenURL can return before the script has finished, so the test polls for up to 1000 times 10
  // ms, about ten seconds.
  for (int i = 0; i < 1000 && !fs::exists(received); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The leading 1 is the argument count: the address was not split at the semicolon or the pipe
  // sign.
  EXPECT_EQ(ReadFile(received), "1|" + url);
  // Had a shell run the touch command, its file would lie in the working directory or beside the
  // launcher.
  EXPECT_FALSE(fs::exists("pwned"));
  EXPECT_FALSE(fs::exists(folder.path() / "pwned"));
}

TEST_F(ApplicationTest, OpenURLReportsALauncherThatCannotStart) {
  Application::SetUrlLauncher("skydive-no-such-launcher");
  log::Capture capture;
  EXPECT_FALSE(Application::OpenURL("https://example.com"));
  EXPECT_TRUE(capture.Contains(log::Level::kError, "could not start 'skydive-no-such-launcher'"));
  // An address counts as opened only once the launcher has started.
  EXPECT_TRUE(Application::OpenedUrls().empty());
}

TEST_F(ApplicationTest, DataPathFollowsTheXdgRulesAndIsCreatedOnDemand) {
  TempFolder folder;
  const fs::path home = folder.path() / "home";
  const fs::path xdg = folder.path() / "xdg";
  struct Case {
    const char* name;
    std::optional<std::string> xdgDataHome;
    fs::path chosen;  // empty: no override
    fs::path expected;
  };
  const Case cases[] = {
      {"XDG_DATA_HOME set", xdg.string(), {}, xdg / "skydive"},
      {"XDG_DATA_HOME unset", std::nullopt, {}, home / ".local/share/skydive"},
      {"XDG_DATA_HOME empty", "", {}, home / ".local/share/skydive"},
      {"XDG_DATA_HOME relative", "relative/data", {}, home / ".local/share/skydive"},
      {"override", xdg.string(), folder.path() / "chosen", folder.path() / "chosen"},
  };
  ScopedEnv homeEnv("HOME", home.string());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew in each pass, so every case starts from the value the test found, not from the
    // previous case's.
    ScopedEnv xdgEnv("XDG_DATA_HOME", c.xdgDataHome);
    // An empty path clears any override, which lets the environment decide.
    Application::SetDataPath(c.chosen);
    EXPECT_EQ(Application::DataPath(), c.expected);
    EXPECT_TRUE(fs::is_directory(c.expected));
    // Three cases expect the same folder, so it is removed to make the next one prove that
    // DataPath creates it.
    fs::remove_all(c.expected);
  }
}

}  // namespace
}  // namespace platform
