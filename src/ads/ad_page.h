// The full-screen page of an ad being shown: it covers the current scene, names the network and
// offers a close control ("Adclosebutton"). It closes itself when the ad ends (after the ad's
// length of unscaled time, or when the network reports it closed). The game stands still while
// it shows: the time scale is 0 until the page closes, then back to what it was. When the ad
// ends by itself the page vanishes at once, but for kClosingSeconds its close control's place
// still takes the presses (as "Adpageclosing"): a click aimed at the close control as the ad ended
// must not press whatever lies under it.
#pragma once

#include <string>

#include "platform/core/component.h"
#include "platform/core/object.h"

namespace platform {
class Text;
}

namespace ads {

class AdPage : public platform::Component {
 public:
  // Opens the page in the current scene when a network is showing an ad, naming `network`
  // ("Admob", "Lumen", "IronSource"); a page already open is reused. Returns the page, or
  // nullptr when nothing is showing.
  static AdPage* Open(const std::string& network, bool rewarded);
  // The open page; empty while none is shown.
  static inline platform::Ref<AdPage> Current;
  static constexpr float kClosingSeconds = 0.4f;  // unscaled

  // The close control was pressed: the network ends the ad with what the viewer earned.
  void Closebuttonclicked();

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void Finish(bool byItself);
  platform::Ref<platform::Text> label_;
  float closingLeft_ = -1.0f;  // unscaled seconds the closing page still blocks; < 0 none
  float timeScaleBefore_ = 1.0f;
  bool finished_ = false;
};

}  // namespace ads
