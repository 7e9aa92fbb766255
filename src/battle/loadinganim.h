// The loading overlay: switched on after Levelname is set, it loads that scene in the
// background and shows the progress as a bar and a whole-number percentage.
#pragma once

#include <memory>
#include <string>

#include "platform/core/core.h"

namespace platform {
class Image;
class Text;
}  // namespace platform

namespace battle {

class Loadinganim : public platform::Component {
 public:
  static std::string Levelname;  // scene to load; keeps its value across scene changes
  platform::Ref<platform::Image> _ProgressBarSlider;  // fill 0..1 is the bar
  platform::Ref<platform::Text> _Loadingnumbertext;   // digits only
  std::shared_ptr<platform::AsyncOperation> _async;   // the running load, once started

 protected:
  void OnEnable() override;
  void Update() override;

 private:
  platform::Routine LoadLevelRoutine();
};

}  // namespace battle
