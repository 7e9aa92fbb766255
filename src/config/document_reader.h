// The remote configuration document's reader: applies the root element "GameData" of a parsed
// document to the configuration record and, through ReaderTargets, to the ad controller, the
// manager and the more-games pictures. The game's XMLReader and `skydive config check` both
// read with it, so a designer sees exactly what the game would apply.
//
// Values are attributes. Integers are decimal, parsed as a whole ("90abc" is refused); lists
// are integers joined by "_" and hold at least one; texts are well-formed UTF-8. Sections are applied in a fixed order;
// the first failing value stops the reading, the sections before it stay applied.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "ads/ad_configs.h"

namespace config {

// Where and why the reading stopped, or an attribute was refused.
struct ReadProblem {
  std::string section;    // "AdIn", "moregames", ...
  std::string attribute;  // empty when the section's element itself is missing
  std::string value;      // the text found as it is, empty when missing (show it Printable)
  std::string message;
};

// What the reader drives besides the record. Every call happens on the reading thread, in
// document order.
class ReaderTargets {
 public:
  virtual ~ReaderTargets() = default;
  // The rotation lists changed: rebuild the network preference orders.
  virtual void SetInitialAdIndex() = 0;
  virtual void StartLumen(const std::string& gameId) = 0;
  virtual void StartIronSource(const std::string& appKey) = 0;
  // Interstitials or the menu ad were switched off: open the menu with no wait.
  virtual void RestartMenuOpening() = 0;
  // The document's debug switch: the log on (true) or off.
  virtual void SetLogOutput(bool on) = 0;
  // A draw from 1..9 for one gift amount.
  virtual int GiftStep() = 0;
  // The more-games picture list is rebuilt with `count` empty entries; when count > 0 the
  // fetch of picture 0 starts.
  virtual void ResetMoreGamesPictures(int count) = 0;
};

struct ReadOutcome {
  bool complete = false;                // read to the end
  std::optional<ReadProblem> stop;      // why the reading stopped
  std::vector<ReadProblem> refused;     // attributes left out; the reading went on
  bool lumenStarted = false;
  bool ironSourceStarted = false;
};

// Applies `root` (the "GameData" element) to `record` in section order; every failure is also
// written to the log with its section, attribute and value.
ReadOutcome ReadAllCommonXmlData(const pugi::xml_node& root, ads::Ad_Configs& record,
                                 ReaderTargets& targets);

// Strict value readers, shared with the downloader's country switch.
bool ParseWholeInt(const char* text, int& value);
bool ParseIntList(const char* text, std::vector<int>& values);

}  // namespace config
