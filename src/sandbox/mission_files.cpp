/*
 * Stores mission completion and the player's values in two line-based text files, and uses a third
 * file, the payment journal, to change both together. Loading first finishes any payment left in
 * the journal, then parses the file with a fallback for each damaged value and writes the cleaned
 * result back. PayMission writes the complete new contents of both files to the journal, then the
 * mission file, then the savegame, and removes the journal last. The in-memory copies are two
 * instances created on first use. All writes go through one function that replaces a file as a
 * whole, so a reader finds either the old or the new contents.
 */
#include "sandbox/mission_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <system_error>
#include <vector>

#include "platform/core/log.h"
#include "platform/services/application.h"

namespace sandbox {

namespace fs = std::filesystem;
using platform::log::Warning;

namespace {

// Files this size or larger are read only up to here: both files hold a few kilobytes.
constexpr std::streamsize kMaxReadBytes = 16 << 20;
// The scene name is a short identifier; longer text is damage.
constexpr size_t kMaxSceneName = 256;
// After this many detailed complaints about one file, the rest are only counted.
constexpr int kMaxLoggedProblems = 20;

fs::path SaveFolder() { return platform::Application::DataFolder() / "ZRK" / "[____SAVE]"; }

// Collects the complaints about one file so a badly damaged file gives a readable log.
class ProblemLog {
 public:
  explicit ProblemLog(const fs::path& path) : path_(path.string()) {}
  // The summary comes when the log goes out of scope: with 25 damaged lines, 20 are listed and
  // this reports 5 more.
  ~ProblemLog() {
    if (count_ > kMaxLoggedProblems) {
      Warning("{}: {} more damaged lines not listed", path_, count_ - kMaxLoggedProblems);
    }
  }
  void Line(size_t number, const std::string& what) {
    // Counts past the limit as well, because both the summary and damaged() depend on the full
    // number.
    if (++count_ <= kMaxLoggedProblems) Warning("{}: line {}: {}", path_, number, what);
  }
  void File(const std::string& what) {
    // Complaints about the whole file are always logged and do not use up the limit for lines.
    damaged_ = true;
    Warning("{}: {}", path_, what);
  }
  bool damaged() const { return damaged_ || count_ > 0; }

 private:
  std::string path_;
  int count_ = 0;
  bool damaged_ = false;
};

// Before a damaged file is written back clean, its old bytes are kept beside it (one copy, the
// latest), so what the fallbacks replaced can still be looked at or recovered by hand.
void KeepDamagedCopy(const fs::path& path) {
  const fs::path copy = path.string() + ".damaged";
  std::error_code ec;
  // A failed copy is only logged; the caller goes on and may replace the damaged file.
  fs::copy_file(path, copy, fs::copy_options::overwrite_existing, ec);
  if (ec) {
    Warning("{}: cannot keep the damaged file as {}: {}", path.string(), copy.string(), ec.message());
  } else {
    Warning("{}: the damaged file is kept as {}", path.string(), copy.string());
  }
}

// The file's lines without their terminators (a trailing "\r" is dropped too). False when the
// file could not be opened.
bool ReadLines(const fs::path& path, std::vector<std::string>& lines, ProblemLog& problems) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  std::streamsize want = kMaxReadBytes;
  // If the size cannot be read, the full limit is requested and the buffer is cut to what arrived.
  if (!ec && size < static_cast<uintmax_t>(kMaxReadBytes)) want = static_cast<std::streamsize>(size);
  std::string content(static_cast<size_t>(want), '\0');
  in.read(content.data(), want);
  content.resize(static_cast<size_t>(in.gcount()));
  // A short read has already set the end state, so peek finds a further byte only when the file
  // goes on past the requested amount.
  if (in.peek() != std::char_traits<char>::eof()) {
    problems.File(fmt::format("larger than {} bytes; the rest is ignored", kMaxReadBytes));
  }
  size_t start = 0;
  // Empty lines inside the file are kept, since the savegame identifies values by position. A
  // final line break adds no extra line: "a\n" gives one line, and so does "a".
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    std::string line = content.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return true;
}

// A whole decimal 32-bit integer (an optional minus sign, digits, nothing else).
bool ParseInt32(std::string_view text, int32_t& value) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // Both tests are needed: "2147483648" fails with a range error, while "12x" converts to 12 but
  // stops before the end. In the second case value has already changed, so callers must ignore it
  // on false.
  return ec == std::errc() && ptr == end;
}

std::string Quoted(std::string_view text) {
  constexpr size_t kShown = 40;
  std::string out;
  for (char c : text.substr(0, kShown)) {
    const auto u = static_cast<unsigned char>(c);
    // Bytes outside printable ASCII become '?', so damaged contents cannot garble the log.
    out += (u >= 0x20 && u < 0x7f) ? c : '?';
  }
  if (text.size() > kShown) out += "...";
  return "\"" + out + "\"";
}

void MakeFolder(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  // Not fatal here: the write that follows fails by itself and returns its own error.
  if (ec) Warning("Cannot create the folder {}: {}", folder.string(), ec.message());
}

}  // namespace

std::string WriteFileAtomically(const fs::path& path, const std::string& content) {
  // The temporary file lies beside its target because rename can only replace a file within one
  // file system. Returns an empty string on success, otherwise the step and the system's error
  // text.
  const fs::path temporary = path.string() + ".tmp";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return temporary.string() + ": " + std::strerror(errno);
  auto fail = [&](const char* step) {
    // The text is built before close and unlink, since either may overwrite errno.
    const std::string error = temporary.string() + ": " + step + ": " + std::strerror(errno);
    ::close(fd);
    ::unlink(temporary.c_str());
    return error;
  };
  size_t written = 0;
  // write may take fewer bytes than asked. If 60 of 100 are accepted, the next round sends the
  // remaining 40 from offset 60.
  while (written < content.size()) {
    const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
    if (n < 0) {
      // An interrupted call wrote nothing and is simply repeated.
      if (errno == EINTR) continue;
      return fail("write");
    }
    written += static_cast<size_t>(n);
  }
  // The data must be on disk before the rename; otherwise a power loss could leave the final name
  // pointing at incomplete contents.
  if (::fsync(fd) != 0) return fail("fsync");
  // Does not use fail(), which would close the descriptor a second time.
  if (::close(fd) != 0) {
    const std::string error = temporary.string() + ": close: " + std::strerror(errno);
    ::unlink(temporary.c_str());
    return error;
  }
  // Up to this point the old file is untouched, so every earlier error leaves it as it was.
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const std::string error = path.string() + ": rename: " + std::strerror(errno);
    ::unlink(temporary.c_str());
    return error;
  }
  // The rename itself must reach the disk too.
  const int dir = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The new contents are already in place, so a folder that cannot be opened is not reported as an
  // error.
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

// ------------------------------------------------------------------ file contents

namespace {

// Two leading numbers, nine placeholders, 40 items, then the scene name and the starting point.
constexpr int kSavegameLines = 2 + 9 + BasicDefines::MAX_ITEMS_TO_SAVE + 2;  // 53
constexpr const char* kJournalHeader = "skydive mission payment 1";
// Marks the end of the journal, so one that was cut off can be recognised.
constexpr const char* kJournalEnd = "end";
constexpr int kJournalLines = 1 + BasicDefines::MAX_MISSIONS + kSavegameLines + 1;

using MissionList = std::array<int, BasicDefines::MAX_MISSIONS>;

std::string FieldName(int line) {
  if (line == 1) return "playerMoney";
  if (line == 2) return "distanceRecord";
  if (line <= 11) return "placeHolder_" + std::to_string(line - 2);
  if (line <= 51) return "listOfItemsToUnlock[" + std::to_string(line - 12) + "]";
  if (line == 52) return "lastLoadedScene";
  return "lastLoadedStartingPoint";
}

std::string MissionContent(const MissionList& list) {
  std::string content;
  content.reserve(BasicDefines::MAX_MISSIONS * 18);
  // Names count from 1 while the list counts from 0: list[4] is written as "Mission_5 = ...".
  for (int n = 1; n <= BasicDefines::MAX_MISSIONS; ++n) {
    content += "Mission_" + std::to_string(n) + " = " + std::to_string(list[n - 1]) + "\n";
  }
  return content;
}

std::string SavegameContent(const ConfigurationType& p) {
  // The lines carry no names, so their order is the format: it must match ParseSavegame and
  // FieldName. The scene name must be a single line, or everything after it would shift.
  std::string content;
  auto line = [&](const std::string& text) { content += text + "\n"; };
  line(std::to_string(p.playerMoney));
  line(std::to_string(p.distanceRecord));
  for (int32_t v : p.placeHolder) line(std::to_string(v));
  for (int32_t v : p.listOfItemsToUnlock) line(std::to_string(v));
  line(p.lastLoadedScene);
  line(std::to_string(p.lastLoadedStartingPoint));
  return content;
}

// The mission file's lines into `list` (every mission missing from them stays to do).
void ParseMissions(const std::vector<std::string>& lines, ProblemLog& problems, MissionList& list) {
  // Values are gathered by name first, so the order of the lines does not matter. A rejected line
  // adds nothing here and its mission later falls back to 1, unless another line supplies it.
  std::map<std::string, int32_t, std::less<>> values;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.empty()) continue;
    const size_t at = line.find(" = ");
    // Exactly one separator is accepted; "Mission_3 = 1 = 0" is refused rather than guessed at.
    if (at == std::string::npos || line.find(" = ", at + 3) != std::string::npos) {
      problems.Line(i + 1, Quoted(line) + " is not of the form \"Mission_n = v\"; ignored");
      continue;
    }
    const std::string key = line.substr(0, at);
    int32_t value = 0;
    if (!ParseInt32(std::string_view(line).substr(at + 3), value)) {
      problems.Line(i + 1, key + " has no whole number; the mission counts as still to do");
      continue;
    }
    if (value != 0 && value != 1) {
      problems.Line(i + 1, fmt::format("{} = {} is neither 0 (done) nor 1 (to do); the mission "
                                       "counts as still to do", key, value));
      continue;
    }
    // emplace leaves an existing entry alone, which is what keeps the first value.
    if (!values.emplace(key, value).second) {
      problems.Line(i + 1, key + " appears again; the first value is kept");
    }
  }
  int missing = 0;
  std::string firstMissing;
  for (int n = 1; n <= BasicDefines::MAX_MISSIONS; ++n) {
    const std::string key = "Mission_" + std::to_string(n);
    auto it = values.find(key);
    if (it == values.end()) {
      if (missing++ == 0) firstMissing = key;
      list[n - 1] = 1;
    } else {
      list[n - 1] = it->second;
      // Found entries are taken out, so what remains after the loop has no matching mission.
      // "Mission_007" ends up there, while Mission_7 counts as missing.
      values.erase(it);
    }
  }
  for (const auto& [key, value] : values) {
    problems.File(Quoted(key) + " names no mission; ignored");
  }
  // A new or emptied file has no values at all; anything in between lost some.
  const bool hadContent =
      std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return !l.empty(); });
  if (hadContent && missing > 0) {
    problems.File(fmt::format("{} of {} missions missing (first {}); they count as still to do",
                              missing, BasicDefines::MAX_MISSIONS, firstMissing));
  }
}

// The savegame's lines into `p`, in table order; what is missing or damaged takes 0 (empty for
// the scene name).
void ParseSavegame(const std::vector<std::string>& lines, ProblemLog& problems,
                   ConfigurationType& p) {
  const bool hadContent = !lines.empty();
  if (hadContent && static_cast<int>(lines.size()) < kSavegameLines) {
    problems.File(fmt::format("has {} of {} lines; {} onwards take their defaults (0, empty)",
                              lines.size(), kSavegameLines,
                              FieldName(static_cast<int>(lines.size()) + 1)));
  } else if (static_cast<int>(lines.size()) > kSavegameLines) {
    problems.File(fmt::format("has {} lines; the {} after line {} are ignored", lines.size(),
                              lines.size() - kSavegameLines, kSavegameLines));
  }
  auto integer = [&](int line) -> int32_t {
    // Lines past the end give 0 silently, because the short file has already been reported as a
    // whole.
    if (line > static_cast<int>(lines.size())) return 0;
    int32_t value = 0;
    if (ParseInt32(lines[line - 1], value)) return value;
    problems.Line(line, FieldName(line) + " " + Quoted(lines[line - 1]) +
                            " is not a 32-bit whole number; it is reset to 0");
    return 0;
  };
  p.playerMoney = integer(1);
  p.distanceRecord = integer(2);
  for (int i = 0; i < 9; ++i) p.placeHolder[i] = integer(3 + i);
  for (int i = 0; i < BasicDefines::MAX_ITEMS_TO_SAVE; ++i) p.listOfItemsToUnlock[i] = integer(12 + i);
  p.lastLoadedScene = lines.size() >= 52 ? lines[51] : std::string();
  // A name of exactly 256 bytes is kept; a longer one is dropped completely, not shortened.
  if (p.lastLoadedScene.size() > kMaxSceneName) {
    problems.Line(52, fmt::format("lastLoadedScene is {} bytes long; it is reset to empty",
                                  p.lastLoadedScene.size()));
    p.lastLoadedScene.clear();
  }
  p.lastLoadedStartingPoint = integer(53);
}

// ------------------------------------------------------------------ payment journal

std::string JournalContent(const std::string& missions, const std::string& savegame) {
  // Both parts end with a line break, so they can be joined without a separator and split again by
  // their fixed line counts.
  return std::string(kJournalHeader) + "\n" + missions + savegame + kJournalEnd + "\n";
}

// A journal read back: the two files' new contents, as lines and as text.
struct Journal {
  // The lines feed the parsers when values are taken from the journal; the texts are what gets
  // written to the two files.
  std::vector<std::string> missionLines, savegameLines;
  std::string missions, savegame;
};

// Reads the journal when there is one. A journal that is not exactly what PayMission writes
// (damaged by hand or by the disk) is logged, kept as "<journal>.damaged" and removed: the two
// files then stand as they are.
std::optional<Journal> ReadJournal() {
  const fs::path path = PaymentJournalPath();
  std::error_code ec;
  // Does not follow links, so a symbolic link in the journal's place is refused below as not being
  // a regular file.
  const fs::file_status status = fs::symlink_status(path, ec);
  if (ec || !fs::exists(status)) return std::nullopt;
  std::vector<std::string> lines;
  ProblemLog problems(path);
  if (!fs::is_regular_file(status) || !ReadLines(path, lines, problems)) {
    Warning("{}: not a readable file; the payment it would hold is ignored", path.string());
    return std::nullopt;
  }
  Journal journal;
  // The line count is tested first; only then are a first and a last line sure to exist.
  bool whole = static_cast<int>(lines.size()) == kJournalLines && lines.front() == kJournalHeader &&
               lines.back() == kJournalEnd;
  if (whole) {
    const auto missionsBegin = lines.begin() + 1;
    const auto savegameBegin = missionsBegin + BasicDefines::MAX_MISSIONS;
    journal.missionLines.assign(missionsBegin, savegameBegin);
    journal.savegameLines.assign(savegameBegin, savegameBegin + kSavegameLines);
    // Only what PayMission writes is trusted: each part must read back to its own text.
    ProblemLog parts(path);
    MissionList list{};
    ConfigurationType parameters;
    ParseMissions(journal.missionLines, parts, list);
    ParseSavegame(journal.savegameLines, parts, parameters);
    // Writing the parsed values again exposes forms that the parser accepts but PayMission never
    // produces: "007" reads as 7 and comes back as "7", so the texts differ and the journal is
    // refused.
    journal.missions = MissionContent(list);
    journal.savegame = SavegameContent(parameters);
    std::string original;
    for (const std::string& line : journal.missionLines) original += line + "\n";
    whole = !parts.damaged() && original == journal.missions;
    original.clear();
    for (const std::string& line : journal.savegameLines) original += line + "\n";
    whole = whole && original == journal.savegame;
  }
  if (!whole) {
    problems.File("is not a whole mission payment; ignored, the two files stand as they are");
    // The copy has to be made before the removal, which would otherwise destroy the only record of
    // the contents.
    KeepDamagedCopy(path);
    fs::remove(path, ec);
    return std::nullopt;
  }
  return journal;
}

// Finishes a payment a crash or a failed write left behind: writes both files from the
// journal and removes it. When a file still cannot be written, the journal stays and is
// returned, so the readers take their values from it.
std::optional<Journal> FinishPendingPayment() {
  std::optional<Journal> journal = ReadJournal();
  if (!journal) return std::nullopt;
  const fs::path missionPath = MissionDiskSaver::FilePath();
  const fs::path savegamePath = SavegamesHandler::FilePath();
  MakeFolder(missionPath.parent_path());
  MakeFolder(savegamePath.parent_path());
  // The journal holds final contents, not amounts to add, so repeating this is harmless. If 700
  // grew to 1200, a second run writes 1200 again, not 1700.
  std::string error = WriteFileAtomically(missionPath, journal->missions);
  if (error.empty()) error = WriteFileAtomically(savegamePath, journal->savegame);
  if (!error.empty()) {
    Warning("{}: the mission payment it holds cannot be finished yet ({}); its values are used "
            "and it is kept for the next start", PaymentJournalPath().string(), error);
    // A returned journal tells the reader to use its lines instead of the file, which may still
    // hold older values.
    return journal;
  }
  platform::log::Info("{}: a mission payment interrupted before was finished",
                      PaymentJournalPath().string());
  std::error_code ec;
  // Removed only after both files are written; a crash before this point just repeats the two
  // writes at the next start.
  fs::remove(PaymentJournalPath(), ec);
  return std::nullopt;
}

// While a journal waits to be finished it is the newest record of both files: a file saved
// on its own updates its part, or the next start would put the older values back.
void UpdatePendingJournal(bool missionPart, const std::string& content) {
  std::error_code ec;
  if (!fs::exists(PaymentJournalPath(), ec)) return;
  // Reading it back supplies the other file's part, which must be carried over unchanged.
  std::optional<Journal> journal = ReadJournal();
  if (!journal) return;
  (missionPart ? journal->missions : journal->savegame) = content;
  const std::string error =
      WriteFileAtomically(PaymentJournalPath(), JournalContent(journal->missions, journal->savegame));
  if (!error.empty()) Warning("Cannot update the mission payment journal: {}", error);
}

}  // namespace

fs::path PaymentJournalPath() { return SaveFolder() / "_MissionPayment.journal"; }

// ------------------------------------------------------------------ mission file

namespace {
std::unique_ptr<MissionDiskSaver>& MissionInstance() {
  static std::unique_ptr<MissionDiskSaver> instance;
  return instance;
}
std::unique_ptr<SavegamesHandler>& SavegameInstance() {
  static std::unique_ptr<SavegamesHandler> instance;
  return instance;
}
}  // namespace

MissionDiskSaver& MissionDiskSaver::LoadIfNotExists() {
  // Holds the reference to the owning pointer itself, so the reset below fills the shared
  // instance.
  auto& instance = MissionInstance();
  if (!instance) {
    instance.reset(new MissionDiskSaver());
    instance->Read();
  }
  return *instance;
}

// Null until LoadIfNotExists has run, and again after Unload.
MissionDiskSaver* MissionDiskSaver::Instance() { return MissionInstance().get(); }
void MissionDiskSaver::Unload() { MissionInstance().reset(); }

MissionDiskSaver::MissionDiskSaver() { listOfMissionsToBeDone.fill(1); }

fs::path MissionDiskSaver::FilePath() { return SaveFolder() / "Missions" / "_Missions.dat"; }

void MissionDiskSaver::Read() {
  const fs::path path = FilePath();
  MakeFolder(path.parent_path());
  // Must come before the file is read, because finishing the payment may replace that file.
  // Whichever of the two loaders runs first settles it for both.
  const std::optional<Journal> pending = FinishPendingPayment();
  {
    ProblemLog problems(path);
    std::vector<std::string> lines;
    if (pending) {
      lines = pending->missionLines;
    } else {
      // The result is not needed: a file that cannot be opened gives no lines, and all missions
      // then count as to do.
      ReadLines(path, lines, problems);
    }
    ParseMissions(lines, problems, listOfMissionsToBeDone);
    // Has to happen before SaveConfig below, which overwrites the damaged bytes.
    if (problems.damaged()) KeepDamagedCopy(path);
  }
  // Writes the file back in its regular form, which also creates it on a first start.
  SaveConfig();
}

bool MissionDiskSaver::SaveConfig() {
  const std::string content = MissionContent(listOfMissionsToBeDone);
  // The journal is updated before the file. If the program stops in between, the next start writes
  // these newer values from the journal.
  UpdatePendingJournal(true, content);
  const fs::path path = FilePath();
  MakeFolder(path.parent_path());
  const std::string error = WriteFileAtomically(path, content);
  if (!error.empty()) Warning("Warning: reading mission saver is impossible, {}", error);
  // Reports only the write of the mission file itself; a failed journal update is logged but does
  // not change the result.
  return error.empty();
}

void MissionDiskSaver::RestartMissions() {
  listOfMissionsToBeDone.fill(1);
  SaveConfig();
}

// ------------------------------------------------------------------ savegame file

SavegamesHandler& SavegamesHandler::LoadIfNotExists() {
  auto& instance = SavegameInstance();
  if (!instance) {
    instance.reset(new SavegamesHandler());
    instance->Read();
  }
  return *instance;
}

SavegamesHandler* SavegamesHandler::Instance() { return SavegameInstance().get(); }
void SavegamesHandler::Unload() { SavegameInstance().reset(); }

SavegamesHandler::SavegamesHandler() = default;

fs::path SavegamesHandler::FilePath() { return SaveFolder() / "Config" / "____SaveGames.dat"; }

void SavegamesHandler::Read() {
  const fs::path path = FilePath();
  MakeFolder(path.parent_path());
  // Returns a journal only if the payment still cannot be completed; otherwise the savegame on
  // disk is current and is read normally.
  const std::optional<Journal> pending = FinishPendingPayment();
  {
    ProblemLog problems(path);
    std::vector<std::string> lines;
    if (pending) {
      lines = pending->savegameLines;
    } else if (!ReadLines(path, lines, problems)) {
      platform::log::Info("Create file in {}", path.string());
    }
    ParseSavegame(lines, problems, parameters);
    if (problems.damaged()) KeepDamagedCopy(path);
  }
  for (int i = 0; i < 4; ++i) parameters.listOfItemsToUnlock[i] = 1;
  parameters.listOfItemsToUnlock[4] = 0;
  SaveConfig();
}

bool SavegamesHandler::SaveConfig() {
  const std::string content = SavegameContent(parameters);
  // Same order as for the mission file: a waiting journal must not keep an older savegame than the
  // one written next.
  UpdatePendingJournal(false, content);
  const fs::path path = FilePath();
  MakeFolder(path.parent_path());
  const std::string error = WriteFileAtomically(path, content);
  if (!error.empty()) Warning("Warning: reading savegame is impossible, {}", error);
  return error.empty();
}

// ------------------------------------------------------------------ paying a mission

bool PayMission(int index, int32_t payment) {
  // All changes are prepared on copies, so the values in memory stay as they were on each path
  // that returns false.
  MissionDiskSaver& missions = MissionDiskSaver::LoadIfNotExists();
  SavegamesHandler& savegame = SavegamesHandler::LoadIfNotExists();
  MissionList list = missions.listOfMissionsToBeDone;
  // 0 means done. An index outside the list marks no mission, but the payment is still added.
  if (index >= 0 && index < BasicDefines::MAX_MISSIONS) list[static_cast<size_t>(index)] = 0;
  ConfigurationType parameters = savegame.parameters;
  // Added in 64 bits and then limited: 2147483600 + 500 gives 2147484100, which is stored as
  // 2147483647 instead of wrapping round.
  const int64_t money = int64_t{parameters.playerMoney} + payment;
  parameters.playerMoney = static_cast<int32_t>(std::clamp<int64_t>(money, INT32_MIN, INT32_MAX));
  const std::string missionText = MissionContent(list);
  const std::string savegameText = SavegameContent(parameters);

  const fs::path journal = PaymentJournalPath();
  // A journal an earlier start could not finish is put back if this payment is undone.
  std::optional<std::string> earlier;
  // Read before the new journal overwrites it.
  if (std::optional<Journal> pending = ReadJournal()) {
    earlier = JournalContent(pending->missions, pending->savegame);
  }
  MakeFolder(journal.parent_path());
  const int number = index + 1;  // the mission's line in the mission file
  // This write decides the payment. Before it nothing has changed; once it succeeds, a start after
  // a crash would complete both files from it.
  std::string error = WriteFileAtomically(journal, JournalContent(missionText, savegameText));
  if (!error.empty()) {
    Warning("Mission_{} is not paid: its completion cannot be saved ({}); it stays to do", number,
            error);
    return false;
  }
  error = WriteFileAtomically(MissionDiskSaver::FilePath(), missionText);
  const bool missionWritten = error.empty();
  if (!missionWritten) {
    Warning("Warning: reading mission saver is impossible, {}", error);
    std::string undo;
    // The new journal must go before false is returned, or the next start would pay a mission that
    // this run reports as failed.
    if (earlier) {
      undo = WriteFileAtomically(journal, *earlier);
    } else if (::unlink(journal.c_str()) != 0) {
      undo = journal.string() + ": unlink: " + std::strerror(errno);
    }
    if (undo.empty()) {
      Warning("Mission_{} is not paid: the mission file cannot keep its completion; it stays to "
              "do", number);
      return false;
    }
    // The journal stands, so the next start completes and pays the mission: so does this one.
    Warning("Mission_{}: the payment cannot be undone ({}); it is kept in {}", number, undo,
            journal.string());
  }
  // Memory follows only now, when the completion is recorded in the mission file or in a journal
  // that could not be withdrawn.
  missions.listOfMissionsToBeDone = list;
  savegame.parameters = parameters;
  error = WriteFileAtomically(SavegamesHandler::FilePath(), savegameText);
  if (!error.empty()) {
    Warning("Warning: reading savegame is impossible, {}; the money is kept in {} until the "
            "savegame can be written", error, journal.string());
    // Counts as paid although the savegame is old: the journal stays and holds the new amount, and
    // later saves keep it up to date.
    return true;
  }
  // If the mission file was not written, the journal is the only lasting record of the completion
  // and has to stay.
  if (missionWritten) {
    std::error_code ec;
    // A failed removal is ignored, since the journal then only repeats contents that both files
    // already have.
    fs::remove(journal, ec);
  }
  return true;
}

}  // namespace sandbox
