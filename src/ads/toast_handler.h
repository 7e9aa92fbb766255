// A short message shown over the current scene ("Reward Ad not available at this time"): a small
// panel with one text line. The panel is hidden when created, shows for kVisibleSeconds of
// unscaled time after each message (so it also hides while the game is paused) and a message
// shown while another is visible restarts it.
#pragma once

#include <string>

#include "platform/core/component.h"
#include "platform/core/object.h"

namespace platform {
class GameObject;
class Text;
}  // namespace platform

namespace ads {

class ToastHandler : public platform::Component {
 public:
  static constexpr float kVisibleSeconds = 2.0f;

  // The toast of the current scene; empty while none exists.
  static inline platform::Ref<ToastHandler> Instance;

  platform::Ref<platform::GameObject> Panel;  // switched on to show a message
  platform::Ref<platform::Text> ToastTxt;     // the message

  void ShowToast(const std::string& msg);

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  float hideAt_ = 0;  // unscaled seconds
};

// Builds the toast of the current scene: a canvas "ToastCanvas" above the game's pages holding
// the hidden panel "ToastPanel" with its text "ToastText". One call per scene.
ToastHandler* BuildToastPanel();

}  // namespace ads
