// libFuzzer target: document text in, configuration record out, through the same parse,
// country switch and reader the game uses.
#include <cstddef>
#include <cstdint>
#include <pugixml.hpp>

#include "ads/ad_configs.h"
#include "config/document_reader.h"
#include "platform/core/log.h"

namespace {

// Drops the effects the reader asks for, so an input exercises only parsing and the record.
// GiftStep returns a constant, which keeps runs repeatable.
class Targets : public config::ReaderTargets {
 public:
  void SetInitialAdIndex() override {}
  void StartLumen(const std::string&) override {}
  void StartIronSource(const std::string&) override {}
  void RestartMenuOpening() override {}
  void SetLogOutput(bool) override {}
  int GiftStep() override { return 5; }
  void ResetMoreGamesPictures(int) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The static's initializer runs once, on the first input, and turns logging off for the whole
  // process.
  static const bool quiet = [] {
    platform::log::SetEnabled(false);
    return true;
  }();
  (void)quiet;
  pugi::xml_document doc;
  if (!doc.load_buffer(data, size, pugi::parse_default, pugi::encoding_utf8)) return 0;
  // A missing element or attribute gives pugixml's null handle, which can be queried further, so
  // without "On" ParseWholeInt receives a null pointer.
  pugi::xml_node root = doc.child("GameData");
  int ipOn = 0;
  config::ParseWholeInt(root.child("IP").attribute("On").as_string(nullptr), ipOn);
  ads::Ad_Configs record;
  Targets targets;
  config::ReadOutcome outcome = config::ReadAllCommonXmlData(root, record, targets);
  (void)outcome;
  return 0;
}
