/*
 * Checks two save files, the list of 200 missions and the 53-line savegame, and the payment that
 * has to change both together. Tests write file contents, load them through LoadIfNotExists() and
 * compare the values in memory with the bytes on disk. Each saver keeps one shared instance, so
 * Unload() has to come before a load that should read the disk again. A payment is first recorded
 * in a journal, from which the next load can finish it; the payment tests block single paths, or
 * lay out the files as an interrupted run would leave them, and then reload.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/core/log.h"
#include "sandbox/mission_files.h"
#include "sandbox_fixture.h"

namespace sandbox_test {
namespace {

using sandbox::MissionDiskSaver;
using sandbox::SavegamesHandler;
namespace fs = std::filesystem;

std::string Repeat(const std::string& line, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += line;
  return out;
}

// The savegame a fresh game writes: eleven zeros, the four unlocked items and the locked fifth,
// 35 more locked items, the empty scene name and a starting point of 0.
const std::string kFreshSavegame =
    Repeat("0\n", 11) + "1\n1\n1\n1\n0\n" + Repeat("0\n", 35) + "\n" + "0\n";

using MissionFileTest = FilesTest;

TEST_F(MissionFileTest, AMissingOrEmptyFileIsWrittenWithTwoHundredMissionsToDo) {
  for (bool createEmpty : {false, true}) {
    SCOPED_TRACE(createEmpty ? "empty file" : "no file");
    // Without unloading, the second pass would get the instance of the first and never look at the
    // empty file.
    MissionDiskSaver::Unload();
    fs::remove(MissionDiskSaver::FilePath());
    if (createEmpty) WriteFile(MissionDiskSaver::FilePath(), "");
    MissionDiskSaver& saver = MissionDiskSaver::LoadIfNotExists();
    EXPECT_EQ(MissionDiskSaver::FilePath(),
              data.path() / "ZRK" / "[____SAVE]" / "Missions" / "_Missions.dat");
    EXPECT_EQ(ReadFile(MissionDiskSaver::FilePath()), MissionFileText());
    // In this list 1 means still to do and 0 means done. ASSERT stops at the first wrong entry
    // instead of reporting up to 200 of them.
    for (int v : saver.listOfMissionsToBeDone) ASSERT_EQ(v, 1);
  }
}

TEST_F(MissionFileTest, ADoneMissionStaysDoneAndIsWrittenBackByteForByte) {
  // The helper takes list indices while the file counts from one, so index 6 is the line for
  // Mission_7. Both neighbours are checked below to catch a shift by one.
  WriteFile(MissionDiskSaver::FilePath(), MissionFileText({6}));
  MissionDiskSaver& saver = MissionDiskSaver::LoadIfNotExists();
  EXPECT_EQ(saver.listOfMissionsToBeDone[6], 0);
  EXPECT_EQ(saver.listOfMissionsToBeDone[5], 1);
  EXPECT_EQ(saver.listOfMissionsToBeDone[7], 1);
  // 199 is the last index, so this also covers the final line of the file.
  saver.listOfMissionsToBeDone[199] = 0;
  ASSERT_TRUE(saver.SaveConfig());
  EXPECT_EQ(ReadFile(MissionDiskSaver::FilePath()), MissionFileText({6, 199}));
  // RestartMissions() writes the file itself; no SaveConfig() follows before the bytes are
  // compared.
  saver.RestartMissions();
  EXPECT_EQ(ReadFile(MissionDiskSaver::FilePath()), MissionFileText());
}

// One damaged mission file with the entry that should survive it. The name also becomes part of
// the test's name, and the content is compared byte for byte with the copy kept under ".damaged".
struct DamagedMissionCase {
  std::string name;
  std::string content;
  int doneIndex;         // the one readable done mission, -1 when none survives
  std::string complaint;  // part of the log line
};

class DamagedMissionFileTest : public FilesTest,
                               public ::testing::WithParamInterface<DamagedMissionCase> {};

TEST_P(DamagedMissionFileTest, KeepsWhatCanBeReadLogsTheLineAndRewritesTheFileClean) {
  const DamagedMissionCase& c = GetParam();
  WriteFile(MissionDiskSaver::FilePath(), c.content);
  // The capture has to exist before the load, because the complaints are logged while the file is
  // read.
  platform::log::Capture log;
  MissionDiskSaver& saver = MissionDiskSaver::LoadIfNotExists();
  EXPECT_TRUE(log.Contains(c.complaint)) << c.name;
  EXPECT_TRUE(log.Contains("_Missions.dat")) << c.name;
  // Whatever cannot be read falls back to 1, so a damaged line makes its mission playable again
  // and never marks it done.
  for (int i = 0; i < 200; ++i) {
    ASSERT_EQ(saver.listOfMissionsToBeDone[i], i == c.doneIndex ? 0 : 1) << c.name << " " << i;
  }
  // -1 only means that no done mission survives; it is not an index that may be passed to
  // MissionFileText().
  if (c.doneIndex >= 0) {
    EXPECT_EQ(ReadFile(MissionDiskSaver::FilePath()), MissionFileText({c.doneIndex}));
  } else {
    EXPECT_EQ(ReadFile(MissionDiskSaver::FilePath()), MissionFileText());
  }
  EXPECT_EQ(ReadFile(MissionDiskSaver::FilePath().string() + ".damaged"), c.content)
      << "the damaged bytes are kept beside the clean file";
}

TEST_F(FilesTest, AHealthyFileLeavesNoDamagedCopy) {
  WriteFile(MissionDiskSaver::FilePath(), MissionFileText({1}));
  // Spells out the same text as kFreshSavegame. Together with a mission file that has one mission
  // done, it shows that a valid file is not mistaken for a damaged one.
  WriteFile(SavegamesHandler::FilePath(), Repeat("0\n", 11) + "1\n1\n1\n1\n0\n" + Repeat("0\n", 35) + "\n0\n");
  MissionDiskSaver::LoadIfNotExists();
  SavegamesHandler::LoadIfNotExists();
  EXPECT_FALSE(fs::exists(MissionDiskSaver::FilePath().string() + ".damaged"));
  EXPECT_FALSE(fs::exists(SavegamesHandler::FilePath().string() + ".damaged"));
}

// Mission_4 is index 3, hence the 3 in all cases but the last. The binary case passes the length 9
// because the zero byte would otherwise end the string early. For a repeated key the first value
// holds, so Mission_4 stays 0. The last case is 10 * 1024 lines of 1024 bytes, which is 10 MiB,
// and expects the log to cut its list short.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedMissionFileTest,
    ::testing::Values(
        DamagedMissionCase{"binary", std::string("\x01\xff\x00\x7fjunk\n", 9) + "Mission_4 = 0\n",
                           3, "line 1:"},
        DamagedMissionCase{"no separator", "Mission_4 = 0\nMission_5=0\n", 3,
                           "line 2: \"Mission_5=0\" is not of the form"},
        DamagedMissionCase{"three parts", "Mission_4 = 0\nMission_5 = 0 = 1\n", 3, "line 2:"},
        DamagedMissionCase{"not a number", "Mission_4 = 0\nMission_5 = zero\n", 3,
                           "line 2: Mission_5 has no whole number"},
        DamagedMissionCase{"out of range", "Mission_4 = 0\nMission_5 = 7\n", 3,
                           "line 2: Mission_5 = 7 is neither 0"},
        DamagedMissionCase{"repeated key", "Mission_4 = 0\nMission_4 = 1\n", 3,
                           "line 2: Mission_4 appears again"},
        DamagedMissionCase{"stray key", "Mission_4 = 0\nMission_201 = 0\n", 3,
                           "\"Mission_201\" names no mission"},
        DamagedMissionCase{"missing lines", "Mission_4 = 0\n", 3,
                           "199 of 200 missions missing (first Mission_1)"},
        DamagedMissionCase{"ten megabytes", Repeat(std::string(1023, 'x') + "\n", 10 * 1024), -1,
                           "more damaged lines not listed"}),
    [](const auto& info) {
      // GoogleTest does not accept spaces in a parameter name, so "no separator" becomes
      // "no_separator".
      std::string name = info.param.name;
      for (char& c : name) c = c == ' ' ? '_' : c;
      return name;
    });

using SavegameFileTest = FilesTest;

// The 53 lines are money, record, nine placeholders, 40 items, the scene name and the starting
// point: 2 + 9 + 40 + 1 + 1.
TEST_F(SavegameFileTest, AMissingOrEmptyFileIsWrittenAsTheFreshFiftyThreeLines) {
  for (bool createEmpty : {false, true}) {
    SCOPED_TRACE(createEmpty ? "empty file" : "no file");
    SavegamesHandler::Unload();
    fs::remove(SavegamesHandler::FilePath());
    if (createEmpty) WriteFile(SavegamesHandler::FilePath(), "");
    SavegamesHandler& handler = SavegamesHandler::LoadIfNotExists();
    EXPECT_EQ(SavegamesHandler::FilePath(),
              data.path() / "ZRK" / "[____SAVE]" / "Config" / "____SaveGames.dat");
    EXPECT_EQ(ReadFile(SavegamesHandler::FilePath()), kFreshSavegame);
    EXPECT_EQ(handler.parameters.lastLoadedStartingPoint, 0);
  }
}

TEST_F(SavegameFileTest, EveryFieldIsWrittenInOrderAndReadBackUnchanged) {
  SavegamesHandler& handler = SavegamesHandler::LoadIfNotExists();
  auto& p = handler.parameters;
  // The fields get values that differ from one another, so two lines written in the wrong order
  // would show up in the comparison. The negative record checks that the sign survives.
  p.playerMoney = 1234;
  p.distanceRecord = -5;
  for (int i = 0; i < 9; ++i) p.placeHolder[i] = 100 + i;
  p.listOfItemsToUnlock[39] = 1;
  p.lastLoadedScene = "Sandbox";
  p.lastLoadedStartingPoint = 3;
  ASSERT_TRUE(handler.SaveConfig());
  // The item block is five fresh values, 34 zeros and the newly unlocked last item, which makes 5
  // + 34 + 1 = 40 lines.
  const std::string expected = "1234\n-5\n100\n101\n102\n103\n104\n105\n106\n107\n108\n" +
                               std::string("1\n1\n1\n1\n0\n") + Repeat("0\n", 34) + "1\n" +
                               "Sandbox\n3\n";
  EXPECT_EQ(ReadFile(SavegamesHandler::FilePath()), expected);

  SavegamesHandler::Unload();
  const auto& q = SavegamesHandler::LoadIfNotExists().parameters;
  EXPECT_EQ(q.playerMoney, 1234);
  EXPECT_EQ(q.distanceRecord, -5);
  EXPECT_EQ(q.placeHolder[8], 108);
  EXPECT_EQ(q.listOfItemsToUnlock[39], 1);
  EXPECT_EQ(q.lastLoadedScene, "Sandbox");
  EXPECT_EQ(q.lastLoadedStartingPoint, 3);
  // Reading a valid file back leaves its bytes as they were.
  EXPECT_EQ(ReadFile(SavegamesHandler::FilePath()), expected);
}

TEST_F(SavegameFileTest, DamagedLinesFallBackToZeroWithTheLineNamedAndTheRestKept) {
  // One savegame text, a part of the log line it should cause, and the three values to check after
  // loading.
  struct Case {
    std::string name, content, complaint;
    int32_t money, record;
    std::string scene;
  };
  const std::vector<Case> cases = {
      {"junk money", "12x\n7\n", "line 1: playerMoney \"12x\" is not a 32-bit whole number", 0, 7,
       ""},
      {"too large", "99999999999\n7\n", "line 1: playerMoney", 0, 7, ""},
      {"short file", "500\n7\n", "has 2 of 53 lines; placeHolder_1 onwards", 500, 7, ""},
      {"extra lines", "500\n7\n" + Repeat("0\n", 49) + "Town\n2\nmore\n", "the 1 after line 53",
       500, 7, "Town"},
      {"huge scene name", "500\n7\n" + Repeat("0\n", 49) + std::string(5000, 's') + "\n2\n",
       "line 52: lastLoadedScene is 5000 bytes long", 500, 7, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SavegamesHandler::Unload();
    WriteFile(SavegamesHandler::FilePath(), c.content);
    platform::log::Capture log;
    const auto& p = SavegamesHandler::LoadIfNotExists().parameters;
    EXPECT_TRUE(log.Contains(c.complaint));
    EXPECT_EQ(p.playerMoney, c.money);
    EXPECT_EQ(p.distanceRecord, c.record);
    EXPECT_EQ(p.lastLoadedScene, c.scene);
    const std::string written = ReadFile(SavegamesHandler::FilePath());
    // Whether the input was too short or too long, the rewritten file is back to its full 53
    // lines.
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 53);
    EXPECT_EQ(ReadFile(SavegamesHandler::FilePath().string() + ".damaged"), c.content);
  }
}

TEST_F(FilesTest, AFailedWriteLeavesThePreviousFileWholeAndKeepsTheValuesInMemory) {
  WriteFile(MissionDiskSaver::FilePath(), MissionFileText({2}));
  MissionDiskSaver& saver = MissionDiskSaver::LoadIfNotExists();
  SavegamesHandler& savegame = SavegamesHandler::LoadIfNotExists();
  savegame.parameters.playerMoney = 800;
  // This save succeeds and puts 800 on disk, the value the later failed save must not disturb.
  ASSERT_TRUE(savegame.SaveConfig());
  // Something in the way of the temporary files makes every write fail before the rename.
  fs::create_directories(MissionDiskSaver::FilePath().string() + ".tmp");
  fs::create_directories(SavegamesHandler::FilePath().string() + ".tmp");
  saver.listOfMissionsToBeDone[5] = 0;
  savegame.parameters.playerMoney = 900;
  platform::log::Capture log;
  EXPECT_FALSE(saver.SaveConfig());
  EXPECT_FALSE(savegame.SaveConfig());
  EXPECT_TRUE(log.Contains("Warning: reading mission saver is impossible, "));
  EXPECT_TRUE(log.Contains("Warning: reading savegame is impossible, "));
  // The new text goes to the temporary file first, so a failure there never touches the real file.
  EXPECT_EQ(ReadFile(MissionDiskSaver::FilePath()), MissionFileText({2}));
  EXPECT_EQ(ReadFile(SavegamesHandler::FilePath()).substr(0, 4), "800\n");
  // A failed save does not roll the values back: memory holds the new ones while the disk holds
  // the old, and a later save can still write them.
  EXPECT_EQ(saver.listOfMissionsToBeDone[5], 0);
  EXPECT_EQ(savegame.parameters.playerMoney, 900);
}

TEST_F(FilesTest, AFolderThatCannotBeWrittenLogsTheWarningAndTheGameGoesOnInMemory) {
  // The data folder is a plain file: nothing can be created below it.
  const fs::path blocked = data.path() / "blocked";
  WriteFile(blocked, "not a folder");
  // The save paths lie below the data path, so it has to change before either file is first
  // loaded.
  platform::Application::SetDataPath(blocked);
  platform::log::Capture log;
  MissionDiskSaver& saver = MissionDiskSaver::LoadIfNotExists();
  SavegamesHandler& savegame = SavegamesHandler::LoadIfNotExists();
  EXPECT_TRUE(log.Contains("Warning: reading mission saver is impossible, "));
  EXPECT_TRUE(log.Contains("Warning: reading savegame is impossible, "));
  // With nothing to read, both instances hold the values of a new game: the first mission to do
  // and the first item unlocked.
  EXPECT_EQ(saver.listOfMissionsToBeDone[0], 1);
  EXPECT_EQ(savegame.parameters.listOfItemsToUnlock[0], 1);
  savegame.parameters.playerMoney = 300;
  EXPECT_FALSE(savegame.SaveConfig());
  EXPECT_EQ(savegame.parameters.playerMoney, 300);
}

namespace payment {

// Puts a folder where `path` should be written, so a write there fails as a full or broken disk
// would: in place of the file itself, or in place of the temporary file written before it.
void Block(const fs::path& path) {
  // A file at this path has to go first, since no folder can be created in its place. The inner
  // folder keeps the blocker from being empty, so neither a plain remove nor a rename over it can
  // succeed.
  fs::remove(path);
  fs::create_directories(path / "in-the-way");
}
// remove_all is needed because the blocking folder has another folder inside it.
void Unblock(const fs::path& path) { fs::remove_all(path); }

std::string Tmp(const fs::path& path) { return path.string() + ".tmp"; }

// The money is the first line and std::stoi stops at the line break, so the whole file can be
// passed in: "600\n0\n..." gives 600. An empty file would make it throw.
int32_t MoneyOnDisk() { return std::stoi(ReadFile(SavegamesHandler::FilePath())); }

// Both instances read afresh, as at the next start of the game.
void Restart() {
  // Both instances are dropped before either is loaded, so neither load can meet values from the
  // previous run.
  MissionDiskSaver::Unload();
  SavegamesHandler::Unload();
  MissionDiskSaver::LoadIfNotExists();
  SavegamesHandler::LoadIfNotExists();
}

}  // namespace payment

using PaymentTest = FilesTest;

TEST_F(PaymentTest, AMissionIsPaidOnlyWhenItsCompletionCanBeKeptWhicheverWriteFails) {
  struct Case {
    std::string name;
    fs::path blocked;  // where a folder stands in the way
    bool paid;         // the completion is kept, so the money is too
  };
  // The first three cases stop something that is needed to keep the completion, so nothing is
  // paid. The last one stops only the savegame, and the journal holds the money until that file
  // can be written.
  const std::vector<Case> cases = {
      {"the mission file is a folder", MissionDiskSaver::FilePath(), false},
      {"the mission file's temporary file is a folder", payment::Tmp(MissionDiskSaver::FilePath()),
       false},
      {"the journal cannot be written", payment::Tmp(sandbox::PaymentJournalPath()), false},
      {"the savegame fails before its rename", payment::Tmp(SavegamesHandler::FilePath()), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the previous case left, journal included; Restart() then builds both files again
    // from nothing.
    fs::remove_all(data.path());
    payment::Restart();
    SavegamesHandler::Instance()->parameters.playerMoney = 100;
    ASSERT_TRUE(SavegamesHandler::Instance()->SaveConfig());
    payment::Block(c.blocked);
    // Three starts of the game, each finishing mission 3: it is paid at most once.
    for (int run = 0; run < 3; ++run) {
      SCOPED_TRACE(run);
      payment::Restart();
      MissionDiskSaver& missions = *MissionDiskSaver::Instance();
      SavegamesHandler& savegame = *SavegamesHandler::Instance();
      // Read before paying, since a successful payment sets this entry to 0.
      const bool offered = missions.listOfMissionsToBeDone[2] == 1;
      EXPECT_EQ(offered, run == 0 || !c.paid);
      // The paid case holds 100 + 500 = 600 from the second run on. As the savegame is still
      // blocked, that sum can only come from the journal.
      EXPECT_EQ(savegame.parameters.playerMoney, c.paid && run > 0 ? 600 : 100);
      if (!offered) continue;
      platform::log::Capture log;
      EXPECT_EQ(sandbox::PayMission(2, 500), c.paid);
      EXPECT_EQ(missions.listOfMissionsToBeDone[2], c.paid ? 0 : 1);
      EXPECT_EQ(savegame.parameters.playerMoney, c.paid ? 600 : 100);
      if (!c.paid) {
        EXPECT_TRUE(log.Contains("Mission_3 is not paid"));
        // A journal left behind by a refused payment would be carried out at the next start and
        // pay after all.
        EXPECT_FALSE(fs::exists(sandbox::PaymentJournalPath())) << "nothing left to replay";
        EXPECT_EQ(payment::MoneyOnDisk(), 100);
      }
    }
    // With the disk mended, the next start writes what the journal kept.
    payment::Unblock(c.blocked);
    payment::Restart();
    EXPECT_EQ(MissionDiskSaver::Instance()->listOfMissionsToBeDone[2], c.paid ? 0 : 1);
    EXPECT_EQ(payment::MoneyOnDisk(), c.paid ? 600 : 100);
    // The helper's argument is an index again: 2 stands for Mission_3.
    EXPECT_EQ(ReadFile(MissionDiskSaver::FilePath()), c.paid ? MissionFileText({2}) : MissionFileText());
    EXPECT_FALSE(fs::exists(sandbox::PaymentJournalPath()));
  }
}

TEST_F(PaymentTest, AKillAnywhereInAPaymentLeavesTheMissionDoneAndPaidOrNeither) {
  // The three files as they stand before mission 5 (index 4) pays 700 on top of 300 ...
  payment::Restart();
  SavegamesHandler::Instance()->parameters.playerMoney = 300;
  ASSERT_TRUE(SavegamesHandler::Instance()->SaveConfig());
  const std::string oldMissions = ReadFile(MissionDiskSaver::FilePath());
  const std::string oldSavegame = ReadFile(SavegamesHandler::FilePath());
  // ... and after: a payment whose savegame write fails stops just before its second file.
  payment::Block(payment::Tmp(SavegamesHandler::FilePath()));
  // The payment counts as made although the savegame could not be written, because the journal and
  // the mission file could. That leaves exactly the state between the two file writes.
  ASSERT_TRUE(sandbox::PayMission(4, 700));
  payment::Unblock(payment::Tmp(SavegamesHandler::FilePath()));
  // The journal is taken from a real payment, so the test does not depend on how its text is laid
  // out.
  const std::string journal = ReadFile(sandbox::PaymentJournalPath());
  const std::string newMissions = ReadFile(MissionDiskSaver::FilePath());
  ASSERT_EQ(newMissions, MissionFileText({4}));
  ASSERT_FALSE(journal.empty());

  struct Case {
    std::string name;
    std::string journal;  // empty: no journal
    std::string missions, savegame;
    bool paid;
    std::string logged;
  };
  // Cuts the journal in the middle, as a write that stopped halfway would.
  const std::string half = journal.substr(0, journal.size() / 2);
  // The cases follow the order of writing: journal, mission file, savegame. Once a whole journal
  // is in place the payment is completed; before that neither file changes. For the finished
  // savegame, substr(3) drops the old "300" and "1000" takes its place, as 300 + 700 = 1000.
  const std::vector<Case> cases = {
      {"before the journal", "", oldMissions, oldSavegame, false, ""},
      {"the journal half written, not renamed yet", "", oldMissions, oldSavegame, false, ""},
      {"after the journal", journal, oldMissions, oldSavegame, true, "was finished"},
      {"after the mission file", journal, newMissions, oldSavegame, true, "was finished"},
      {"after the savegame", journal, newMissions, "1000" + oldSavegame.substr(3), true, ""},
      {"a damaged journal", half, oldMissions, oldSavegame, false, "is not a whole mission payment"},
  };
  for (const Case& c : cases) {
    // Either file may be read first at the next start.
    for (bool missionsFirst : {true, false}) {
      SCOPED_TRACE(c.name + (missionsFirst ? ", missions read first" : ", savegame read first"));
      MissionDiskSaver::Unload();
      SavegamesHandler::Unload();
      // Removes the journal and its temporary file left by the previous round, so that only the
      // files written below decide the outcome.
      fs::remove(sandbox::PaymentJournalPath());
      fs::remove(payment::Tmp(sandbox::PaymentJournalPath()));
      if (!c.journal.empty()) WriteFile(sandbox::PaymentJournalPath(), c.journal);
      // The case is recognised by its name, so renaming it would silently stop the half-written
      // temporary file from being created.
      if (c.name.find("half written") != std::string::npos) {
        WriteFile(payment::Tmp(sandbox::PaymentJournalPath()), half);
      }
      WriteFile(MissionDiskSaver::FilePath(), c.missions);
      WriteFile(SavegamesHandler::FilePath(), c.savegame);
      platform::log::Capture log;
      // When this load is skipped, the savegame is read first and the missions after it. Otherwise
      // the last call finds the instance already loaded.
      if (missionsFirst) MissionDiskSaver::LoadIfNotExists();
      SavegamesHandler::LoadIfNotExists();
      MissionDiskSaver::LoadIfNotExists();
      EXPECT_EQ(MissionDiskSaver::Instance()->listOfMissionsToBeDone[4], c.paid ? 0 : 1);
      EXPECT_EQ(SavegamesHandler::Instance()->parameters.playerMoney, c.paid ? 1000 : 300);
      // Cases without an expected text make no statement about the log.
      if (!c.logged.empty()) {
        EXPECT_TRUE(log.Contains(c.logged));
      }
      // The disk is checked as well as memory: finishing a payment has to bring both files up to
      // date before the journal disappears.
      EXPECT_EQ(ReadFile(MissionDiskSaver::FilePath()), c.paid ? newMissions : oldMissions);
      EXPECT_EQ(payment::MoneyOnDisk(), c.paid ? 1000 : 300);
      EXPECT_FALSE(fs::exists(sandbox::PaymentJournalPath()));
    }
  }
}

TEST_F(PaymentTest, WhileAPaymentWaitsForItsSavegameLaterSavesKeepTheJournalCurrent) {
  payment::Restart();
  payment::Block(payment::Tmp(SavegamesHandler::FilePath()));
  ASSERT_TRUE(sandbox::PayMission(0, 500));
  // The savegame still cannot be written: the next start reads the money from the journal.
  payment::Restart();
  // A fresh savegame starts at 0 and this one could not be written, so the 500 comes from the
  // journal.
  EXPECT_EQ(SavegamesHandler::Instance()->parameters.playerMoney, 500);
  // A pickup and a second paid mission; then the missions are all restarted.
  SavegamesHandler::Instance()->parameters.playerMoney += 200;
  // The second payment has to take the pickup along: 500 + 200 + 500 = 1200.
  ASSERT_TRUE(sandbox::PayMission(1, 500));
  // The journal still records missions 1 and 2 as done at this point. Unless the restart reaches
  // it too, the next start would mark them done again.
  MissionDiskSaver::Instance()->RestartMissions();
  payment::Unblock(payment::Tmp(SavegamesHandler::FilePath()));
  payment::Restart();
  EXPECT_EQ(SavegamesHandler::Instance()->parameters.playerMoney, 1200);
  EXPECT_EQ(ReadFile(MissionDiskSaver::FilePath()), MissionFileText()) << "the restart holds";
  EXPECT_EQ(payment::MoneyOnDisk(), 1200);
  EXPECT_FALSE(fs::exists(sandbox::PaymentJournalPath()));
}

}  // namespace
}  // namespace sandbox_test
