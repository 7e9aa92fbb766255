// Pages the page-action manager opens, each published by its own component when created
// (battle::Published<...>); the manager skips a page whose slot is empty.
#pragma once

namespace ads {

class PopupLink {
 public:
  virtual ~PopupLink() = default;
  virtual void Open() = 0;
};

// One slot type per page, so each page has its own published instance.
class MenuAdPageLink : public PopupLink {};
class RatePageLink : public PopupLink {};
class SharePageLink : public PopupLink {};
class GiftBoxPopUpLink : public PopupLink {};
class WatchToUnlockPopUpLink : public PopupLink {};

// The remote configuration reader.
class XMLReaderLink {
 public:
  virtual ~XMLReaderLink() = default;
  // The remote configuration has been applied to the configuration record.
  virtual bool IsXmlDataLoaded() const = 0;
};

}  // namespace ads
