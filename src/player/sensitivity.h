// The look-sensitivity setting: a slider whose whole-number step (0..10) is stored with the
// progress and kept in a static copy the look rules read.
#pragma once

#include "platform/core/core.h"

namespace platform {
class Slider;
class Text;
}

namespace player {

class Checkslidervalue : public platform::Component {
 public:
  static int Sensitivityvalue;  // the current step; 5 at process start
  platform::Ref<platform::Slider> _Slidervalue;
  // Optional: shows the slider's value (one decimal), also when the page opens on the stored step.
  platform::Ref<platform::Text> Valuetext;

  // Bound to the slider's value change: stores the value rounded up to a whole step.
  void CheckSlidervaluefunc();
  // Sensitivityvalue := the stored step. Run when a level starts, since the only slider sits on
  // a page that stays inactive (and its component uncreated) until the player opens it.
  static void Readstoredstep();

 protected:
  void Awake() override;
  void OnEnable() override;
};

}  // namespace player
