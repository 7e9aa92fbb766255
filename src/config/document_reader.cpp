/*
 * Copies a parsed configuration document into the ad record, section by section in a fixed order,
 * and calls the targets where a section has an effect outside the record. SectionReader fetches
 * and checks attributes; a bad one throws Stop, which ReadAllCommonXmlData catches, logs and
 * returns in the outcome. Sections applied before the stop stay applied. Most sections read all
 * their values into locals before changing the record, so that a bad value does not leave them
 * half done.
 */
#include "config/document_reader.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/core/log.h"
#include "platform/services/printable.h"

namespace config {
namespace {

namespace log = platform::log;

// A failed step: the reading stops with this problem.
struct Stop {
  ReadProblem problem;
};

// Reads the attributes of one element and names the section in every problem. An empty result
// means just one thing, an optional attribute that is absent; a malformed value throws even when
// optional. That is why callers dereference required results without a test.
class SectionReader {
 public:
  SectionReader(std::string section, pugi::xml_node element)
      : section_(std::move(section)), element_(element) {}

  std::optional<std::string> Text(const char* name, bool required) const {
    pugi::xml_attribute attribute = element_.attribute(name);
    if (!attribute) {
      if (required) Fail(name, "", "the attribute is missing");
      return std::nullopt;
    }
    // An attribute that is present but empty comes back as an empty string, not as absent, so the
    // number and list readers then refuse it.
    std::string text = attribute.value();
    // The record's texts reach logs, listings and JSON output, which need whole characters.
    if (!platform::IsUtf8(text)) Fail(name, text, "not valid UTF-8 text");
    return text;
  }

  std::optional<int> Int(const char* name, bool required) const {
    auto text = Text(name, required);
    if (!text) return std::nullopt;
    int value = 0;
    if (!ParseWholeInt(text->c_str(), value)) {
      Fail(name, *text, "not a whole decimal integer");
    }
    return value;
  }

  std::optional<std::vector<int>> List(const char* name, bool required) const {
    auto text = Text(name, required);
    if (!text) return std::nullopt;
    std::vector<int> values;
    if (!ParseIntList(text->c_str(), values)) {
      Fail(name, *text, "not a list of integers joined by '_' (at least one)");
    }
    return values;
  }

  // Leaves the whole reading, not just this section. Being noreturn, it lets callers carry on
  // below as if the value were good.
  [[noreturn]] void Fail(const std::string& attribute, const std::string& value,
                         const std::string& message) const {
    throw Stop{ReadProblem{section_, attribute, value, message}};
  }

  const std::string& section() const { return section_; }

 private:
  std::string section_;
  pugi::xml_node element_;
};

void LogProblem(const ReadProblem& p, const char* what) {
  log::Error("configuration {}: section \"{}\" attribute \"{}\" value \"{}\": {}", what,
             p.section, p.attribute, platform::Printable(p.value), p.message);
}

// The element of a gated section: present only when the root names the section.
// Returns an empty node when the section is not gated in; stops when the root names it but
// the element is missing.
pugi::xml_node Gated(const pugi::xml_node& root, const char* name) {
  // The root's attribute only has to exist; its value is not looked at.
  if (!root.attribute(name)) return {};
  pugi::xml_node element = root.child(name);
  if (!element) {
    // The reader is built on the empty element just to put the section's name into the problem.
    SectionReader(name, element).Fail("", "", "the root names the section but has no such element");
  }
  return element;
}

// Flags for the first entries of `flags`; a longer list has no entries to go to and is refused.
template <class Array>
bool SetFlags(const SectionReader& reader, const char* name, Array& flags,
              std::vector<ReadProblem>& refused) {
  // Replaces the leading flags from a list: "1_0_1" switches the first and third on and the second
  // off, and flags past the list's end keep their state. A malformed list stops the reading, while
  // one that is too long is only logged and recorded in refused, with no flag touched.
  auto text = reader.Text(name, true);
  std::vector<int> values;
  if (!ParseIntList(text->c_str(), values)) {
    reader.Fail(name, *text, "not a list of integers joined by '_' (at least one)");
  }
  if (values.size() > flags.size()) {
    ReadProblem problem{reader.section(), name, *text,
                        "holds " + std::to_string(values.size()) + " flags, more than the " +
                            std::to_string(flags.size()) + " entries; the attribute is refused"};
    LogProblem(problem, "attribute refused");
    refused.push_back(std::move(problem));
    return false;
  }
  // Only the value 1 means on; 0, 2 or -1 all switch the entry off.
  for (size_t k = 0; k < values.size(); ++k) flags[k].IsActive = values[k] == 1;
  return true;
}

// Adds behind what the list already holds, unlike the lists that are replaced by assignment.
void Append(std::vector<int>& list, const std::vector<int>& more) {
  list.insert(list.end(), more.begin(), more.end());
}

}  // namespace

// Accepts an optional sign followed by digits up to the end, and leaves value untouched on
// failure. "+7" gives 7; null, "", "-", " 7" and "7.5" are refused.
bool ParseWholeInt(const char* text, int& value) {
  if (text == nullptr) return false;
  const char* p = text;
  if (*p == '-' || *p == '+') ++p;
  if (*p == '\0') return false;
  // Checked by hand because strtoll would skip leading spaces and stop quietly at the first
  // letter.
  for (const char* q = p; *q != '\0'; ++q) {
    if (*q < '0' || *q > '9') return false;
  }
  // strtoll sets errno only on overflow and does not clear it, so an older error would otherwise
  // be taken for this call's.
  errno = 0;
  char* end = nullptr;
  const long long parsed = std::strtoll(text, &end, 10);
  // Two limits apply: ERANGE catches what does not fit a long long, and the comparisons catch what
  // does not fit an int, such as 3000000000.
  if (errno == ERANGE || *end != '\0' || parsed < INT_MIN || parsed > INT_MAX) return false;
  value = static_cast<int>(parsed);
  return true;
}

// Splits at each '_' and needs a whole integer in every piece: "3_5_8" gives 3, 5, 8, while "3__5"
// and "3_" fail on their empty piece. On failure values is left empty, not partly filled.
bool ParseIntList(const char* text, std::vector<int>& values) {
  values.clear();
  if (text == nullptr || *text == '\0') return false;
  std::string_view rest(text);
  while (true) {
    const size_t cut = rest.find('_');
    const std::string piece(rest.substr(0, cut));
    int value = 0;
    if (!ParseWholeInt(piece.c_str(), value)) {
      values.clear();
      return false;
    }
    values.push_back(value);
    if (cut == std::string_view::npos) return true;
    rest.remove_prefix(cut + 1);
  }
}

// Fills the record and reports how far it got. An empty root passes the gated sections untouched
// and then stops at "AdType", which is required.
ReadOutcome ReadAllCommonXmlData(const pugi::xml_node& root, ads::Ad_Configs& record,
                                 ReaderTargets& targets) {
  ReadOutcome outcome;
  try {
    // 1. The interstitial delay.
    if (pugi::xml_node e = Gated(root, "Addelay")) {
      SectionReader r("Addelay", e);
      // Both numbers are read before the record changes, so a bad start level leaves the old delay
      // in force.
      const int delay = *r.Int("Addelay", true);
      const int startLevel = *r.Int("AdStartLvl", true);
      record.AdDelay = delay;
      // With a delay of 30 this is -30, so at time 0 the difference is already the full 30.
      record.LastAdShownTime = static_cast<float>(-delay);
      record.AdStartFromlvl = startLevel;
    }
    // 2. The document's version.
    if (pugi::xml_node e = Gated(root, "Version")) {
      SectionReader r("Version", e);
      std::string version = *r.Text("Version", true);
      // Equal versions are noted and the document is still applied whole.
      if (version == record.CurrentVersion) log::Flow("BothVersions are same so returning");
      record.CurrentVersion = std::move(version);
    }
    // 3. Popup levels and gift amounts.
    if (pugi::xml_node e = Gated(root, "PopUpLvls")) {
      SectionReader r("PopUpLvls", e);
      std::vector<int> rate = *r.List("RateInLvls", true);
      std::vector<int> share = *r.List("ShareInLvls", true);
      std::optional<std::vector<int>> gift = r.List("GiftInLvls", false);
      int coins = 0;
      // The coin amount is required only when gift levels are given, and it is read before any of
      // this section's lists are stored.
      if (gift) coins = *r.Int("GiftCoins", true);
      record.RatingPopInLevels = std::move(rate);
      record.SharingPopInLevels = std::move(share);
      if (gift) {
        Append(record.GiftPopInLevels, *gift);
        log::Flow("GiftCoins={}", coins);
        for (int i = 0; i < 20; ++i) {
          // The sum is made in 64 bits so that it can be compared with the limits. With 500 coins,
          // a step of 3 gives 800; the step is asked for anew in each of the twenty rounds.
          const long long amount = static_cast<long long>(coins) + 100LL * targets.GiftStep();
          // An amount outside the integers would wrap; it is held at the integer's limit.
          record.GiftBoxCoinsList.push_back(static_cast<int>(
              amount > INT_MAX ? INT_MAX : (amount < INT_MIN ? INT_MIN : amount)));
        }
      }
    }
    // 4. Watch-to-unlock levels; a root attribute without its element skips the section.
    if (root.attribute("WatchToUnlockPop")) {
      if (pugi::xml_node e = root.child("WatchToUnlockPop")) {
        SectionReader r("WatchToUnlockPop", e);
        std::vector<int> lc = *r.List("LCCount", true);
        std::vector<int> lf = *r.List("LFCount", true);
        Append(record.WatchToUnlockPopList_LC, lc);
        Append(record.WatchToUnlockPopList_LF, lf);
      }
    }
    // 5. Network rotations: always read.
    {
      pugi::xml_node e = root.child("AdType");
      SectionReader r("AdType", e);
      // The reader may be built on an empty node, and this test turns that into a clear problem
      // before any attribute is read.
      if (!e) r.Fail("", "", "the element is missing (it is always read)");
      log::Info("***** set ad types");
      std::vector<int> rotation = *r.List("RotationType", true);
      std::vector<int> reward = *r.List("RotationRewardType", true);
      std::optional<std::vector<int>> banner = r.List("RotationBannerType", false);
      std::optional<std::vector<int>> priority = r.List("AdPriority", false);
      record.RotationAdsList = std::move(rotation);
      record.RotationVideoAdsList = std::move(reward);
      // An absent optional list leaves the record's present one in force.
      if (banner) record.RotationBannerAdsList = std::move(*banner);
      if (priority) record.AdPriorityList = std::move(*priority);
      // Called once the new lists are in place, so that the index is chosen with them and not with
      // the old ones.
      targets.SetInitialAdIndex();
    }
    // 6. Which actions and pages may show ads.
    if (pugi::xml_node e = Gated(root, "AdIn")) {
      SectionReader r("AdIn", e);
      // Every value is checked before any is applied, so a bad one leaves the section whole.
      std::vector<int> probe;
      // This pass checks the form but not the length. A list that is too long is refused later by
      // SetFlags on its own, so the other list and both switches still apply.
      for (const char* name : {"pages", "BannerAdPages"}) {
        auto text = r.Text(name, true);
        if (!ParseIntList(text->c_str(), probe)) {
          r.Fail(name, *text, "not a list of integers joined by '_' (at least one)");
        }
      }
      const int adsOn = *r.Int("AdsOn", true);
      const int menuAdOn = *r.Int("MenuAdOn", true);
      SetFlags(r, "pages", record.M_Ad_ButtonAction, outcome.refused);
      log::Flow("befireset BannerAdsInpages={}",
                 platform::Printable(e.attribute("BannerAdPages").value()));
      SetFlags(r, "BannerAdPages", record.M_Ad_BannerAtPage, outcome.refused);
      record.IsAdsOn = adsOn;
      record.IsMenuAdOn = menuAdOn;
      if (adsOn == 0 || menuAdOn == 0) {
        log::Flow("xml load handler call menuscene medu ad disabled case");
        targets.RestartMenuOpening();
      }
    }
    // 7. The log switch.
    if (pugi::xml_node e = root.child("Debug")) {
      SectionReader r("Debug", e);
      record.IsDebugOn = *r.Int("IsOn", true);
      targets.SetLogOutput(record.IsDebugOn == 1);
    }
    // 8. and 9. The network keys; the networks start here only.
    if (pugi::xml_node e = root.child("LumenAds")) {
      SectionReader r("LumenAds", e);
      std::string id = *r.Text("ID", true);
      log::Info("LumenID={}", platform::Printable(id));
      targets.StartLumen(id);
      // Tells the caller that the network has been started, which holds even if a later section
      // stops the reading.
      outcome.lumenStarted = true;
    }
    if (pugi::xml_node e = root.child("IsAds")) {
      SectionReader r("IsAds", e);
      std::string id = *r.Text("ID", true);
      log::Info("Is ID={}", platform::Printable(id));
      targets.StartIronSource(id);
      outcome.ironSourceStarted = true;
    }
    // 10. The more-games panel's pictures and targets.
    if (pugi::xml_node e = root.child("moregames")) {
      SectionReader r("moregames", e);
      // A missing switch counts as 0, but a malformed one stops the reading before the lists are
      // cleared.
      const int on = r.Int("IsMgOn", false).value_or(0);
      record.MgImgLinkList.clear();
      record.MgLinkToList.clear();
      int count = 0;
      if (on == 1) {
        // Missing picture numbers are skipped, so the list closes up.
        for (int k = 1; k <= 10; ++k) {
          const std::string name = "mgImgLink" + std::to_string(k);
          if (auto link = r.Text(name.c_str(), false)) record.MgImgLinkList.push_back(*link);
        }
        count = static_cast<int>(record.MgImgLinkList.size());
        for (int k = 1; k <= count; ++k) {
          const std::string name = "mgLinkto" + std::to_string(k);
          if (auto link = r.Text(name.c_str(), false)) record.MgLinkToList.push_back(*link);
        }
      }
      log::Flow("--- xmlreader MGImglist setting null");
      // Also called when the panel is off; the lists are then empty and count is 0.
      targets.ResetMoreGamesPictures(count);
    }
    // Reached only when no section stopped. Refused flag lists do not prevent it, so a complete
    // outcome can still have entries in refused.
    outcome.complete = true;
  } catch (const Stop& stop) {
    LogProblem(stop.problem, "reading stopped");
    outcome.stop = stop.problem;
  }
  return outcome;
}

}  // namespace config
