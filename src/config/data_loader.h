// The configuration downloader: first the location lookup, then the document named after the
// package identifier, then the country rule. Both requests run off the main thread with time
// and size limits; the result is handed back on the main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "platform/services/http.h"

namespace config {

// Limits of the two requests.
inline constexpr size_t kDocumentLimitBytes = 1024 * 1024;
inline constexpr size_t kLocationLimitBytes = 64 * 1024;
// The country whose devices a document can switch itself off for (ordinal substring of the
// raw location answer).
inline constexpr std::string_view kRuledCountry = "India";

inline platform::HttpLimits DefaultLimits(size_t maxBytes) {
  platform::HttpLimits limits;
  limits.connectMs = 5000;
  limits.totalMs = 10000;
  limits.maxBytes = maxBytes;
  return limits;
}

class DataHandler : public std::enable_shared_from_this<DataHandler> {
 public:
  std::string xmlUrl;  // base address ending in "/"; holds the full address once downloaded
  std::string geoUrl;  // the location lookup's address; empty: no lookup
  pugi::xml_node MyNode;                            // "GameData" of FinalXmlDoc
  std::shared_ptr<pugi::xml_document> FinalXmlDoc;  // the document handed on, or null
  bool IPIN = false;  // the location answer names the ruled country
  int IPCheck = 0;    // the document's country switch ("IP" "On")
  // Limits of the two requests: connect 5 s, whole request 10 s, 64 KiB and 1 MiB.
  platform::HttpLimits locationLimits = DefaultLimits(kLocationLimitBytes);
  platform::HttpLimits documentLimits = DefaultLimits(kDocumentLimitBytes);
  std::string failure;  // why there is no document, when there is none
  // The place of a refused value ("IP" "On"), when that is why there is no document.
  std::string failureSection, failureAttribute, failureValue;

  // Runs GetLocation, then DownloadTestXml, and calls `done` on the main thread when both
  // have finished (FinalXmlDoc then holds the document or null). The handler must be owned by
  // a shared_ptr; a handler destroyed meanwhile never calls `done`.
  void LoadData(std::function<void()> done);
  bool Finished() const { return finished_; }

  // The steps, also used directly by `skydive config check`.
  void GetLocation(std::function<void()> next);
  void DownloadTestXml(std::function<void()> next);
  // The location answer's text: IPIN = it contains the ruled country.
  void AcceptLocation(std::string_view answer);
  // Parses `text` into FinalXmlDoc and applies the country rule; false (with `failure` set and
  // FinalXmlDoc null) when the document is unreadable or ruled out.
  bool AcceptDocument(std::string_view text);
  // Reads "GameData"/"IP" "On" into IPCheck; false when "On" is not an integer.
  bool CheckIP();

 private:
  bool finished_ = false;
};

}  // namespace config
