/*
 * Converts the ad configuration between JSON text and an Ad_Configs record, and provides the
 * record parsed from the embedded JSON. ParseAdConfigs runs a document through a Reader whose
 * calls share one error string: the first mismatch fills it, later reads do nothing, and a single
 * check at the end decides whether the record is returned. The name tables serve both the parser
 * and the enumeration name functions. AdConfigsToJson writes the flags as bare booleans, whereas
 * the parser wants named objects, so its output cannot be parsed back.
 */
#include "ads/ad_configs.h"

#include <fmt/format.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/core/shipped_data.h"

namespace data {
// The extern is needed because a const array at namespace scope would otherwise be private to this
// source file.
extern const char kAdConfigsJson[];
}

namespace ads {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Indexed by the enumeration's value, so the order must follow battle::Actiontype. It is also the
// order in which the JSON must list its entries. A count raised without a new name would leave a
// null pointer at the end.
constexpr const char* kActionNames[kActionCount] = {
    "Launch_Ad", "Menu_Play",  "LvlSelection_Play", "Upgrade_Play", "Lvl_Win",
    "Lvl_Fail",  "Pause_Home", "Pause_Click",       "LC_Next"};
constexpr const char* kPageNames[kPageCount] = {"Menu",   "LvlSelection", "Upgrade", "InGame",
                                                "LCPage", "LFPage",       "Pause",   "Settings",
                                                "Store",  "Loading"};

// Field readers: each fills `error` with the field's name and returns false on a mismatch.
class Reader {
 public:
  // Keeps references, so both arguments must outlive the reader. `error` must start empty, or
  // every read is skipped.
  Reader(const json& doc, std::string& error) : doc_(doc), error_(error) {}

  // Returns the field's value if it exists and passes the type test `is`, else null. `what`
  // completes the message, as in: field "IsAdsOn" must be a whole number, not "yes".
  const json* Find(const char* field, bool (json::*is)() const noexcept, const char* what) {
    // Keeps the first error: without this, a later mismatch would overwrite it.
    if (!error_.empty()) return nullptr;
    auto it = doc_.find(field);
    if (it == doc_.end()) {
      error_ = fmt::format("field \"{}\" is missing", field);
      return nullptr;
    }
    if (!((*it).*is)()) {
      error_ = fmt::format("field \"{}\" must be {}, not {}", field, what, it->dump());
      return nullptr;
    }
    return &*it;
  }
  // Leaves `out` alone on failure. The limits of one billion either way fit a 32-bit int, so the
  // final cast loses nothing. A number written as 5.0 is a float to the JSON library and is
  // refused.
  void Int(const char* field, int& out, int min = -1000000000) {
    if (const json* v = Find(field, &json::is_number_integer, "a whole number")) {
      // Read as 64 bits so that 3000000000 reaches the range test as it is, not cut down to an
      // int.
      long long n = v->get<long long>();
      if (n < min || n > 1000000000) {
        error_ = fmt::format("field \"{}\" is {}, outside {}..1000000000", field, n, min);
        return;
      }
      out = static_cast<int>(n);
    }
  }
  void Float(const char* field, float& out) {
    // is_number accepts whole numbers too, so a plain 0 is valid here.
    if (const json* v = Find(field, &json::is_number, "a number")) out = v->get<float>();
  }
  void String(const char* field, std::string& out) {
    if (const json* v = Find(field, &json::is_string, "a string")) out = v->get<std::string>();
  }
  // Replaces the list, and an empty array gives an empty list. A bad entry stops the loop with the
  // earlier ones already in `out`; ParseAdConfigs then discards the whole record. Entries are
  // numbered from 0 in the message.
  void IntList(const char* field, std::vector<int>& out) {
    const json* v = Find(field, &json::is_array, "an array of whole numbers");
    if (!v) return;
    out.clear();
    for (size_t i = 0; i < v->size(); ++i) {
      const json& item = (*v)[i];
      if (!item.is_number_integer() || item.get<long long>() < -1000000000 ||
          item.get<long long>() > 1000000000) {
        error_ = fmt::format("field \"{}\" entry {} must be a whole number, not {}", field, i,
                             item.dump());
        return;
      }
      out.push_back(item.get<int>());
    }
  }
  void StringList(const char* field, std::vector<std::string>& out) {
    const json* v = Find(field, &json::is_array, "an array of strings");
    if (!v) return;
    out.clear();
    for (size_t i = 0; i < v->size(); ++i) {
      if (!(*v)[i].is_string()) {
        error_ =
            fmt::format("field \"{}\" entry {} must be a string, not {}", field, i, (*v)[i].dump());
        return;
      }
      out.push_back((*v)[i].get<std::string>());
    }
  }
  // An array with one {keyField: name, "IsActive": bool} entry per enumeration value, in
  // value order.
  template <size_t N>
  void Flags(const char* field, const char* keyField, const char* const (&names)[N],
             std::array<bool, N>& out) {
    // N comes from both the name table and `out`, so tables of different sizes do not compile.
    const json* v = Find(field, &json::is_array, "an array");
    if (!v) return;
    if (v->size() != N) {
      error_ = fmt::format("field \"{}\" must hold {} entries, one per value, not {}", field, N,
                           v->size());
      return;
    }
    for (size_t i = 0; i < N; ++i) {
      const json& item = (*v)[i];
      // An item that is not an object gets end() for both lookups, and the is_object test below
      // comes first, so neither iterator is read in that case.
      auto key = item.is_object() ? item.find(keyField) : item.end();
      auto active = item.is_object() ? item.find("IsActive") : item.end();
      // The name has to match the position: "Menu_Play" as entry 0 of the actions is refused
      // because names[0] is "Launch_Ad". Swapped entries therefore cannot set each other's flags.
      if (!item.is_object() || key == item.end() || !key->is_string() || *key != names[i]) {
        error_ = fmt::format("field \"{}\" entry {} must have \"{}\": \"{}\"", field, i, keyField,
                             names[i]);
        return;
      }
      if (active == item.end() || !active->is_boolean()) {
        error_ =
            fmt::format("field \"{}\" entry {} must have \"IsActive\": true or false", field, i);
        return;
      }
      out[i] = active->get<bool>();
    }
  }

 private:
  const json& doc_;
  std::string& error_;
};

}  // namespace

// A value outside the enumeration gives "?" instead of reading past the table.
const char* ActiontypeName(battle::Actiontype action) {
  return IsValidAction(action) ? kActionNames[static_cast<int>(action)] : "?";
}
const char* PageTypeName(battle::PageType page) {
  return IsValidPage(page) ? kPageNames[static_cast<int>(page)] : "?";
}
// An enumeration variable can hold a number that none of its names has, for instance after a cast
// from an int, so the range is tested on the number.
bool IsValidAction(battle::Actiontype action) {
  int v = static_cast<int>(action);
  return v >= 0 && v < kActionCount;
}
bool IsValidPage(battle::PageType page) {
  int v = static_cast<int>(page);
  return v >= 0 && v < kPageCount;
}

// Labels each slot with the value equal to its index. Other code here relies on this when it finds
// a slot by casting the enumeration value to an index.
Ad_Configs::Ad_Configs() {
  for (int i = 0; i < kActionCount; ++i) M_Ad_ButtonAction[i].CurrentAction = battle::Actiontype(i);
  for (int i = 0; i < kPageCount; ++i) M_Ad_BannerAtPage[i].CurrentPage = battle::PageType(i);
}

// Resets the record to built-in defaults, except CurrentVersion, GiftBoxCoinsList, AdPriorityList
// and AdStartFromlvl, which keep what they held.
void Ad_Configs::InitValues() {
  AdDelay = 0;
  LastAdShownTime = 0;
  IsDebugOn = 1;
  IsAdsOn = 1;
  IsMenuAdOn = 1;
  WatchToUnlockPopList_LC.clear();
  WatchToUnlockPopList_LF.clear();
  GiftPopInLevels.clear();
  RatingPopInLevels = {2, 5};
  SharingPopInLevels = {50};
  MenuAdImgLink.clear();
  MenuAdLinkTo.clear();
  ExitAdImgLink.clear();
  ExitAdLinkTo.clear();
  MenuAdUrl.clear();
  MgImgLinkList.clear();
  MgLinkToList.clear();
  // All flags are cleared first, so one set earlier does not survive beside the defaults.
  for (auto& entry : M_Ad_ButtonAction) entry.IsActive = false;
  M_Ad_ButtonAction[static_cast<int>(battle::Actiontype::Lvl_Win)].IsActive = true;
  M_Ad_ButtonAction[static_cast<int>(battle::Actiontype::Lvl_Fail)].IsActive = true;
  for (auto& entry : M_Ad_BannerAtPage) entry.IsActive = false;
  M_Ad_BannerAtPage[static_cast<int>(battle::PageType::Pause)].IsActive = true;
  RotationAdsList = {1, 2, 3};
  RotationVideoAdsList = {1, 2, 3};
  RotationBannerAdsList = {1, 2, 3};
}

// Every field read below is required, while fields with other names are ignored. On failure the
// result is empty and `error`, which may be null, gets the source name and the reason, such as:
// ad_configs.json (shipped): field "AdDelay" is missing. On success `error` is not touched.
std::optional<Ad_Configs> ParseAdConfigs(std::string_view text, std::string_view sourceName,
                                         std::string* error) {
  auto fail = [&](const std::string& message) -> std::optional<Ad_Configs> {
    if (error) *error = fmt::format("{}: {}", sourceName, message);
    return std::nullopt;
  };
  // With exceptions off, malformed text yields a discarded value, which the next line tests.
  json doc = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) return fail("not valid JSON");
  if (!doc.is_object()) return fail("the top level must be an object of fields");
  std::string message;
  Reader read(doc, message);
  Ad_Configs c;
  read.String("CurrentVersion", c.CurrentVersion);
  // The only number with its own lower limit: -1 is refused with "outside 0..1000000000".
  read.Int("AdDelay", c.AdDelay, 0);
  read.Float("LastAdShownTime", c.LastAdShownTime);
  read.Int("IsDebugOn", c.IsDebugOn);
  // The on/off numbers are checked only against the general range, so values other than 0 and 1
  // pass.
  read.Int("IsAdsOn", c.IsAdsOn);
  read.Int("IsMenuAdOn", c.IsMenuAdOn);
  read.IntList("WatchToUnlockPopList_LC", c.WatchToUnlockPopList_LC);
  read.IntList("WatchToUnlockPopList_LF", c.WatchToUnlockPopList_LF);
  read.IntList("RatingPopInLevels", c.RatingPopInLevels);
  read.IntList("SharingPopInLevels", c.SharingPopInLevels);
  read.IntList("GiftPopInLevels", c.GiftPopInLevels);
  read.IntList("GiftBoxCoinsList", c.GiftBoxCoinsList);
  read.String("MenuAdImgLink", c.MenuAdImgLink);
  read.String("MenuAdLinkTo", c.MenuAdLinkTo);
  read.String("ExitAdImgLink", c.ExitAdImgLink);
  read.String("ExitAdLinkTo", c.ExitAdLinkTo);
  read.String("MenuAdUrl", c.MenuAdUrl);
  read.StringList("MgImgLinkList", c.MgImgLinkList);
  read.StringList("MgLinkToList", c.MgLinkToList);
  // The record keeps each flag beside its enumeration value, so the flags are read into plain
  // arrays and copied over once the whole document has passed.
  std::array<bool, kActionCount> actions{};
  std::array<bool, kPageCount> pages{};
  read.Flags("M_Ad_ButtonAction", "CurrentAction", kActionNames, actions);
  read.Flags("M_Ad_BannerAtPage", "CurrentPage", kPageNames, pages);
  read.IntList("RotationAdsList", c.RotationAdsList);
  read.IntList("RotationVideoAdsList", c.RotationVideoAdsList);
  read.IntList("RotationBannerAdsList", c.RotationBannerAdsList);
  read.IntList("AdPriorityList", c.AdPriorityList);
  read.Int("AdStartFromlvl", c.AdStartFromlvl);
  // The one check for all the reads above; it must stay after the last of them.
  if (!message.empty()) return fail(message);
  for (int i = 0; i < kActionCount; ++i) c.M_Ad_ButtonAction[i].IsActive = actions[i];
  for (int i = 0; i < kPageCount; ++i) c.M_Ad_BannerAtPage[i].IsActive = pages[i];
  return c;
}

namespace {

// One true/false per entry, in value order.
ordered_json Flags(const auto& entries) {
  ordered_json list = ordered_json::array();
  for (const auto& e : entries) list.push_back(e.IsActive);
  return list;
}
}  // namespace

// ordered_json keeps the fields in the order written here, where the plain json type would sort
// them by name.
nlohmann::ordered_json AdConfigsToJson(const Ad_Configs& r) {
  return ordered_json{{"CurrentVersion", r.CurrentVersion},
                      {"AdDelay", r.AdDelay},
                      {"LastAdShownTime", r.LastAdShownTime},
                      {"IsDebugOn", r.IsDebugOn},
                      {"IsAdsOn", r.IsAdsOn},
                      {"IsMenuAdOn", r.IsMenuAdOn},
                      {"WatchToUnlockPopList_LC", r.WatchToUnlockPopList_LC},
                      {"WatchToUnlockPopList_LF", r.WatchToUnlockPopList_LF},
                      {"RatingPopInLevels", r.RatingPopInLevels},
                      {"SharingPopInLevels", r.SharingPopInLevels},
                      {"GiftPopInLevels", r.GiftPopInLevels},
                      {"GiftBoxCoinsList", r.GiftBoxCoinsList},
                      {"MenuAdImgLink", r.MenuAdImgLink},
                      {"MenuAdLinkTo", r.MenuAdLinkTo},
                      {"ExitAdImgLink", r.ExitAdImgLink},
                      {"ExitAdLinkTo", r.ExitAdLinkTo},
                      {"MenuAdUrl", r.MenuAdUrl},
                      {"MgImgLinkList", r.MgImgLinkList},
                      {"MgLinkToList", r.MgLinkToList},
                      {"M_Ad_ButtonAction", Flags(r.M_Ad_ButtonAction)},
                      {"M_Ad_BannerAtPage", Flags(r.M_Ad_BannerAtPage)},
                      {"RotationAdsList", r.RotationAdsList},
                      {"RotationVideoAdsList", r.RotationVideoAdsList},
                      {"RotationBannerAdsList", r.RotationBannerAdsList},
                      {"AdPriorityList", r.AdPriorityList},
                      {"AdStartFromlvl", r.AdStartFromlvl}};
}

// The text is parsed on the first call only; later calls return the same record, which lives until
// the program ends.
const Ad_Configs& ShippedAdConfigs() {
  static const Ad_Configs configs = platform::ParseShippedOrStop<Ad_Configs>(
      ParseAdConfigs, data::kAdConfigsJson, "ad_configs.json (shipped)");
  return configs;
}

}  // namespace ads
