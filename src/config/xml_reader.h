// The configuration reader of the start-up scene: once per launch it asks its downloader for
// the remote document, applies it to the manager's configuration record and the ad controller
// (see document_reader.h), and lets start-up open the menu at once. It also fetches the menu
// ad picture and the more-games pictures. Main thread only; it lives for the whole run.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include <pugixml.hpp>

#include "ads/popup_links.h"
#include "config/data_loader.h"
#include "config/document_reader.h"
#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/random.h"
#include "platform/core/routine.h"
#include "platform/services/pictures.h"

namespace platform {
struct Texture2D;
}

namespace config {

class XMLReader : public platform::Component, public ads::XMLReaderLink {
 public:
  static inline platform::Ref<XMLReader> Instance;

  std::shared_ptr<DataHandler> DataHandlerRef;  // created with the reader
  pugi::xml_node MainNode;       // "GameData" of the document being read
  pugi::xml_node MoreGamesNode;  // its "moregames" element, when present
  int NextMGIndex = 0;           // next more-games picture to fetch

  // Limits for the pictures (menu ad and more-games).
  static constexpr size_t kPictureLimitBytes = 2 * 1024 * 1024;
  platform::PictureLimits pictureLimits;

  // The document has been read to the end.
  bool IsXmlDataLoaded() const override { return isXmlDataLoaded_; }

  platform::Routine LoadAllCommonXMLNew();
  // Applies MainNode to the manager's record and the ad controller; the outcome says where a
  // reading stopped.
  ReadOutcome ReadAllCommonXmlData();
  // Fetches more-games picture `Index` from `url` (or reuses an equal address already
  // fetched), then the next one while link targets remain.
  platform::Routine DownloadImg(std::string url, int Index);
  // The first other position whose address equals that of `Index` and whose picture has
  // arrived; -1 when none.
  int IsFoundMGLink(int Index) const;
  // Fetches the menu ad picture (MenuAdImgLink of the record) into the manager's MenuAdTexture.
  platform::Routine LoadMenuAd();

  // A fetched picture by the name kept in the manager's lists; null when unknown.
  static std::shared_ptr<platform::Texture2D> Picture(const std::string& name);
  // The version of the last document applied whole in this process, "none" before.
  static const std::string& AppliedVersion();

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  struct Fetch;
  void FetchPicture(const std::string& url, const std::shared_ptr<Fetch>& fetch);
  bool isXmlDataLoaded_ = false;
  bool logAllowed_ = true;  // the log was on when the reader was made
  platform::RandomSource giftSource_;
};

}  // namespace config
