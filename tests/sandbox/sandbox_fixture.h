// A fresh data folder per test, with the mission and savegame instances forgotten, so each
// test reads the files it wrote itself.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/services/application.h"
#include "sandbox/mission_files.h"
#include "support/test_world.h"

namespace sandbox_test {

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteFile(const std::filesystem::path& path, const std::string& content) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// The mission file with every mission to do except the listed indices.
inline std::string MissionFileText(std::initializer_list<int> doneIndices = {}) {
  std::string text;
  for (int n = 1; n <= 200; ++n) {
    bool done = false;
    for (int i : doneIndices) done = done || i == n - 1;
    text += "Mission_" + std::to_string(n) + " = " + (done ? "0" : "1") + "\n";
  }
  return text;
}

class DataFolder {
 public:
  DataFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("skydive-sandbox-") + std::to_string(::getpid()) + "-" +
                       info->test_suite_name() + "-" + info->name();
    for (char& c : name) c = c == '/' ? '_' : c;
    path_ = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
    platform::Application::SetDataPath(path_);
    sandbox::MissionDiskSaver::Unload();
    sandbox::SavegamesHandler::Unload();
  }
  ~DataFolder() {
    sandbox::MissionDiskSaver::Unload();
    sandbox::SavegamesHandler::Unload();
    platform::Application::SetDataPath({});
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class FilesTest : public ::testing::Test {
 protected:
  DataFolder data;
};

class SandboxWorld : public testing_support::TestWorld {
 protected:
  DataFolder data;
};

}  // namespace sandbox_test
