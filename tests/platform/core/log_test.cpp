// Flow lines versus failures on the console and in the log file.
#include "platform/core/log.h"

#include <gtest/gtest.h>

#include "platform/services/temp_folder.h"

namespace platform::log {
namespace {

// What stderr shows while `write` runs.
template <class F>
std::string Stderr(F write) {
  testing::internal::CaptureStderr();
  write();
  return testing::internal::GetCapturedStderr();
}

// The level, the console switches and the file are set through free functions and are not tied to
// a fixture object, so SetUp sets what the tests rely on and TearDown resets the file and the flow
// switch.
class LogSinks : public testing::Test {
 protected:
  void SetUp() override {
    SetMinimumLevel(Level::kInfo);
    SetConsole(true);
    SetFile(file_.string());
  }
  void TearDown() override {
    SetFile("");
    SetConsoleFlow(false);
  }
  testing_support::TempFolder folder_;
  // Built from folder_, so it must stay declared after it: members are initialised in the order of
  // their declaration.
  std::filesystem::path file_ = folder_.path() / "skydive.log";
};

TEST_F(LogSinks, FlowLinesStayOffTheConsoleButKeepTheirErrorLevelAndTextInTheFileAndCaptures) {
  Capture capture;
  const std::string console = Stderr([] {
    Flow("LoadFirstscene {}", 1111111);
    Error("prefs: could not save 'Totalcash'");
    Warning("no audio device: the game plays silent");
  });
  EXPECT_EQ(console.find("LoadFirstscene"), std::string::npos) << console;
  EXPECT_NE(console.find("[error] prefs: could not save 'Totalcash'"), std::string::npos) << console;
  EXPECT_NE(console.find("[warning] no audio device"), std::string::npos) << console;

  const std::string file = testing_support::ReadFile(file_);
  // The flow line that was kept off the console carries the error level here, with its placeholder
  // filled in and nothing after the number.
  EXPECT_NE(file.find("[error] LoadFirstscene 1111111\n"), std::string::npos) << file;
  EXPECT_NE(file.find("[error] prefs: could not save"), std::string::npos) << file;
  EXPECT_TRUE(capture.Contains(Level::kError, "LoadFirstscene 1111111"));
}

TEST_F(LogSinks, AskedForTheConsoleShowsFlowLinesAsErrorsAndASwitchedOffLogShowsNothing) {
  SetConsoleFlow(true);
  EXPECT_NE(Stderr([] { Flow("AdManager Start"); }).find("[error] AdManager Start"),
            std::string::npos);
  SetEnabled(false);
  EXPECT_EQ(Stderr([] { Flow("AdManager Start"); }), "");
  // TearDown does not switch the log on again, so without this line later tests would run with it
  // off.
  SetEnabled(true);
}

}  // namespace
}  // namespace platform::log
