// The social buttons panel as the page-action manager reaches it: published by the panel's
// component when created (battle::Published<SocialBtnsLink>); empty while none exists.
#pragma once

namespace ads {

class SocialBtnsLink {
 public:
  virtual ~SocialBtnsLink() = default;
  virtual void Open() = 0;
  virtual void Close() = 0;
};

}  // namespace ads
