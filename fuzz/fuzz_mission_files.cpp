// Fuzz target for the two mission save files: the input becomes the mission file, the
// savegame file and the payment journal in turn; each must load without a crash and the files
// be written back in their exact line format (200 "Mission_n = v" lines with v 0 or 1; 53 lines
// of which 52 are whole numbers), with no journal left behind.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/core/log.h"
#include "platform/services/application.h"
#include "sandbox/mission_files.h"

namespace {

namespace fs = std::filesystem;

// Never freed, so the clean-up at exit can still read it.
const fs::path& Folder() {
  static const fs::path* folder = [] {
    const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    auto* f = new fs::path(base / ("skydive-fuzz-missions-" + std::to_string(::getpid())));
    fs::create_directories(*f);
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(Folder(), ec);
    });
    platform::Application::SetDataPath(*f);
    platform::log::SetEnabled(false);
    return f;
  }();
  return *folder;
}

void Put(const fs::path& path, const uint8_t* data, size_t size) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

std::string Get(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Folder();
  using sandbox::MissionDiskSaver;
  using sandbox::SavegamesHandler;

  auto missionFileWritten = [&](const MissionDiskSaver& missions) {
    std::string expected;
    for (int n = 1; n <= 200; ++n) {
      const int v = missions.listOfMissionsToBeDone[n - 1];
      Check(v == 0 || v == 1);
      expected += "Mission_" + std::to_string(n) + " = " + std::to_string(v) + "\n";
    }
    Check(Get(MissionDiskSaver::FilePath()) == expected);
  };

  MissionDiskSaver::Unload();
  Put(MissionDiskSaver::FilePath(), data, size);
  missionFileWritten(MissionDiskSaver::LoadIfNotExists());

  SavegamesHandler::Unload();
  Put(SavegamesHandler::FilePath(), data, size);
  SavegamesHandler& savegame = SavegamesHandler::LoadIfNotExists();
  const std::string written = Get(SavegamesHandler::FilePath());
  std::istringstream lines(written);
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    ++count;
    if (count == 52) {
      Check(line == savegame.parameters.lastLoadedScene);
      continue;
    }
    Check(!line.empty());
    char* end = nullptr;
    const long long value = std::strtoll(line.c_str(), &end, 10);
    Check(*end == '\0' && value >= INT32_MIN && value <= INT32_MAX);
  }
  Check(count == 53);
  Check(savegame.parameters.listOfItemsToUnlock[0] == 1 && savegame.parameters.listOfItemsToUnlock[4] == 0);

  MissionDiskSaver::Unload();
  SavegamesHandler::Unload();
  Put(sandbox::PaymentJournalPath(), data, size);
  missionFileWritten(MissionDiskSaver::LoadIfNotExists());
  SavegamesHandler::LoadIfNotExists();
  Check(!fs::exists(sandbox::PaymentJournalPath()));
  return 0;
}
