#include "scenes/menu.h"

#include "battle/loadinganim.h"
#include "battle/upgradepage.h"
#include "platform/core/core.h"
#include "scenes/ui_kit.h"

namespace scenes {

using namespace platform;

namespace {
// Writes the missing progress keys each time the menu is entered, as the menu page does.
class Menuentry : public Component {
 protected:
  void Awake() override { battle::Upgradepage::Initializedata(); }
};
}  // namespace

void BuildMenu() {
  GameObject* canvas = MakeCanvas("Menucanvas");
  canvas->AddComponent<Menuentry>();
  GameObject* loading = MakeGroup(canvas, "Loadingset", false);
  auto* loader = loading->AddComponent<battle::Loadinganim>();
  const Vector2 mid{0.5f, 0.5f};
  loader->_ProgressBarSlider = MakeImage(loading, "Progressbar", {mid, {0, -60}, {600, 30}});
  loader->_ProgressBarSlider->SetType(ImageType::kFilled);
  loader->_Loadingnumbertext = MakeText(loading, "Loadingnumbertext", {mid, {0, -100}, {200, 30}});
}

}  // namespace scenes
