// The two small text files the mission system keeps next to the application's data:
//
//   <data>/ZRK/[____SAVE]/Missions/_Missions.dat      200 lines "Mission_n = v" (1 to do, 0 done)
//   <data>/ZRK/[____SAVE]/Config/____SaveGames.dat    53 lines: money, distance record, nine
//                                                      reserved values, 40 unlock flags, the last
//                                                      scene's name and its starting point
//
// Both are read once, when their single instance is made (LoadIfNotExists), and rewritten whole
// by SaveConfig. A rewrite goes to a temporary file beside the real one, is flushed to disk and
// then renamed over it, so a crash or a full disk mid-write leaves the previous file whole. The
// paths are built from the data folder only; nothing read from a file ever names a path.
//
// A paid mission changes both files (its done flag and the money), so PayMission first writes
// the new contents of both into one journal, <data>/ZRK/[____SAVE]/_MissionPayment.journal,
// then the two files, then removes the journal. The journal's rename is the moment the payment
// happens: whichever instance loads first finishes a journal left by a crash (or by a file that
// could not be written) before reading its own file, so a kill at any point leaves the mission
// either done and paid or neither. Files written before the journal existed load as they did.
//
// Damaged content (lines without " = ", values that are not numbers, numbers out of range, stray
// keys) is logged with the file, the line number and what was wrong; the value falls back to its
// default, the readable rest is kept, the old bytes are kept as "<file>.damaged", and the file
// is written back clean.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace sandbox {

struct BasicDefines {
  static constexpr int MAX_MISSIONS = 200;
  static constexpr int MAX_ITEMS_TO_SAVE = 40;
};

// The mission file: one to-do flag per mission, in mission order.
class MissionDiskSaver {
 public:
  // The single instance; made (and its file read and rewritten) on the first call. Never null.
  static MissionDiskSaver& LoadIfNotExists();
  // The instance when one was made, else null.
  static MissionDiskSaver* Instance();
  // Drops the instance, so the next LoadIfNotExists reads the file again (a new data folder).
  static void Unload();

  // <data folder>/ZRK/[____SAVE]/Missions/_Missions.dat
  static std::filesystem::path FilePath();

  // Writes the 200 lines. Returns false (after the warning line) when the file could not be
  // written; the values stay in memory and the old file is left as it was.
  bool SaveConfig();
  // Marks every mission to do and saves.
  void RestartMissions();

  // Entry i is the mission with index i: 1 still to do, 0 done.
  std::array<int, BasicDefines::MAX_MISSIONS> listOfMissionsToBeDone{};

 private:
  MissionDiskSaver();
  void Read();
};

// The savegame record, in file order.
struct ConfigurationType {
  int32_t playerMoney = 0;
  int32_t distanceRecord = 0;
  std::array<int32_t, 9> placeHolder{};  // placeHolder_1 .. placeHolder_9, kept unchanged
  std::array<int32_t, BasicDefines::MAX_ITEMS_TO_SAVE> listOfItemsToUnlock{};  // 1 unlocked
  std::string lastLoadedScene;           // empty by default
  int32_t lastLoadedStartingPoint = -1;  // -1 by default
};

class SavegamesHandler {
 public:
  // The single instance; made (and its file read and rewritten) on the first call. Never null.
  static SavegamesHandler& LoadIfNotExists();
  static SavegamesHandler* Instance();
  static void Unload();

  // <data folder>/ZRK/[____SAVE]/Config/____SaveGames.dat
  static std::filesystem::path FilePath();

  // Writes the 53 lines; false (after the warning line) when the file could not be written.
  bool SaveConfig();

  ConfigurationType parameters;

 private:
  SavegamesHandler();
  void Read();
};

// Pays a finished mission: marks mission `index` done (an index outside 0..MAX_MISSIONS-1 marks
// nothing) and adds `payment` to playerMoney (held within the 32-bit range), in both files and
// in memory, both or neither. Loads both instances when needed. Returns false, with the warning
// logged and nothing changed, when the mission file cannot take the completion: a mission whose
// completion cannot be kept is not paid, or every start would pay it again. Returns true once
// the completion is kept; a savegame that cannot be written then keeps the money in the journal
// (logged), and the next start writes it.
bool PayMission(int index, int32_t payment);

// <data folder>/ZRK/[____SAVE]/_MissionPayment.journal: present only while a payment is being
// written or could not be finished. One header line, the mission file's 200 lines, the
// savegame's 53 lines, one end line.
std::filesystem::path PaymentJournalPath();

// Replaces `path` with `content` through a temporary file, a flush to disk and a rename.
// Returns an empty text on success, else what went wrong (the old file is untouched then).
std::string WriteFileAtomically(const std::filesystem::path& path, const std::string& content);

}  // namespace sandbox
