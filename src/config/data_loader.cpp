/*
 * Chains two asynchronous requests and turns the second answer into a parsed document or a failure
 * text. The location comes first because AcceptDocument needs IPIN to apply the country rule. A
 * failed request is logged and the chain still goes on, so the caller learns the result from
 * FinalXmlDoc and failure. Callbacks hold the handler weakly and end quietly when it is gone.
 */
#include "config/data_loader.h"

#include <fmt/format.h>

#include "config/document_reader.h"
#include "platform/core/log.h"
#include "platform/services/application.h"
#include "platform/services/printable.h"

namespace config {
namespace {

namespace log = platform::log;

}  // namespace

void DataHandler::LoadData(std::function<void()> done) {
  finished_ = false;
  std::weak_ptr<DataHandler> self = weak_from_this();
  // The lambda is mutable so that done can be moved into the inner one; in a const closure the
  // move would turn into a copy.
  GetLocation([self, done = std::move(done)]() mutable {
    auto handler = self.lock();
    if (!handler) return;
    handler->DownloadTestXml([self, done = std::move(done)] {
      auto again = self.lock();
      if (!again) return;
      // Set before the call, so that done already sees Finished() as true.
      again->finished_ = true;
      done();
    });
  });
}

void DataHandler::GetLocation(std::function<void()> next) {
  if (geoUrl.empty()) {
    log::Info("DataHandler: no location lookup address set; the country rule cannot apply");
    // With no address, next runs inside this call rather than later, and IPIN keeps its value.
    next();
    return;
  }
  std::weak_ptr<DataHandler> self = weak_from_this();
  platform::Http::Get(geoUrl, locationLimits,
                      [self, next = std::move(next)](platform::HttpResult result) {
                        auto handler = self.lock();
                        if (!handler) return;
                        if (!result.ok) {
                          // IPIN stays false: the rule cannot discard the document.
                          log::Warning("DataHandler: location lookup {} failed: {}",
                                       handler->geoUrl, result.error);
                        } else {
                          handler->AcceptLocation(result.body);
                        }
                        next();
                      });
}

void DataHandler::AcceptLocation(std::string_view answer) {
  // The comparison is case-sensitive, and an answer without the name clears an IPIN set earlier.
  IPIN = answer.find(kRuledCountry) != std::string_view::npos;
}

void DataHandler::DownloadTestXml(std::function<void()> next) {
  // MyNode points into this document's tree, so the two are dropped together.
  FinalXmlDoc.reset();
  MyNode = {};
  if (xmlUrl.empty()) {
    failure = "no configuration address is set (--config-url)";
    log::Info("DataHandler: {}; the build's configuration stays in force", failure);
    next();
    return;
  }
  xmlUrl += platform::Application::Identifier() + ".xml";
  std::weak_ptr<DataHandler> self = weak_from_this();
  platform::Http::Get(xmlUrl, documentLimits,
                      [self, next = std::move(next)](platform::HttpResult result) {
                        auto handler = self.lock();
                        if (!handler) return;
                        if (!result.ok) {
                          handler->failure = fmt::format("the document {} could not be fetched: {}",
                                                         handler->xmlUrl, result.error);
                          // No server is no failure of the game: the reader's warning says
                          // it once, with this text, and the build's values stay in force.
                          log::Info("DataHandler: {}", handler->failure);
                        } else if (!handler->AcceptDocument(result.body)) {
                          log::Error("DataHandler: {}: {}", handler->xmlUrl, handler->failure);
                        }
                        next();
                      });
}

bool DataHandler::AcceptDocument(std::string_view text) {
  auto doc = std::make_shared<pugi::xml_document>();
  const pugi::xml_parse_result parsed =
      doc->load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
  // Stored before the checks because CheckIP reads its root from FinalXmlDoc; the refusals below
  // take it away again.
  FinalXmlDoc = doc;
  MyNode = {};
  const bool readable = static_cast<bool>(parsed);
  // A document that does not parse never reaches CheckIP, so MyNode stays empty.
  const bool switchOk = readable && CheckIP();
  if (IPCheck == 1 && IPIN) {
    FinalXmlDoc.reset();
    MyNode = {};
    failure = fmt::format("the document is switched off for devices located in {}", kRuledCountry);
    return false;
  }
  if (!readable) {
    FinalXmlDoc.reset();
    failure = fmt::format("the document is not well-formed XML: {} at byte {}",
                          parsed.description(), parsed.offset);
    return false;
  }
  // CheckIP accepts a document without a root, since it finds no "IP" element there, so the root
  // needs this test of its own.
  if (!MyNode) {
    FinalXmlDoc.reset();
    failure = "the document has no root element \"GameData\"";
    return false;
  }
  if (!switchOk) {
    FinalXmlDoc.reset();
    MyNode = {};
    failureSection = "IP";
    failureAttribute = "On";
    // The local doc still owns the tree after FinalXmlDoc is reset, which keeps this lookup valid.
    failureValue = doc->child("GameData").child("IP").attribute("On").value();
    failure = fmt::format("section \"IP\" attribute \"On\" value \"{}\": not a whole decimal integer",
                          platform::Printable(failureValue));
    return false;
  }
  return true;
}

bool DataHandler::CheckIP() {
  MyNode = FinalXmlDoc ? FinalXmlDoc->child("GameData") : pugi::xml_node();
  pugi::xml_node ip = MyNode.child("IP");
  if (!ip) return true;
  int value = 0;
  // A missing "On" becomes a null pointer, which ParseWholeInt refuses. So an "IP" element must
  // carry the switch, while a document without the element passes and leaves IPCheck alone.
  if (!ParseWholeInt(ip.attribute("On").as_string(nullptr), value)) return false;
  IPCheck = value;
  return true;
}

}  // namespace config
