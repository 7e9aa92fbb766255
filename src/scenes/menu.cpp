#include "scenes/menu.h"

#include <algorithm>
#include <string>
#include <vector>

#include "battle/level_data.h"
#include "battle/loadinganim.h"
#include "battle/uicontrol.h"
#include "battle/upgradepage.h"
#include "platform/core/core.h"
#include "platform/core/log.h"
#include "platform/services/kv_store.h"
#include "scenes/ingame1.h"
#include "scenes/ui_kit.h"

namespace scenes {

using namespace platform;

namespace {
// Writes the missing progress keys each time the menu is entered, as the menu page does.
class Menuentry : public Component {
 protected:
  void Awake() override { battle::Upgradepage::Initializedata(); }
};

// The stand-in level list (see menu.h). Element k-1 of each list belongs to level k.
class Levellist : public Component {
 public:
  std::vector<Ref<GameObject>> Levellocks;
  std::vector<Ref<GameObject>> Levelbuttons;
  Ref<GameObject> Loadingset;

  // Starts level `number` (from 1) when it is unlocked.
  void Levelclicked(int number) {
    const int unlocked = Unlocked();
    if (number < 1 || number > unlocked || number > static_cast<int>(Levelbuttons.size())) {
      log::Info("Menu: level {} is locked (unlocked: {}); nothing starts", number, unlocked);
      return;
    }
    battle::UIcontrol::Levelselected = number;
    battle::Loadinganim::Levelname = kIngame1;
    if (Loadingset) Loadingset->SetActive(true);
  }

 protected:
  // Levels 1 to the unlocked count show their buttons, the rest their locks.
  void OnEnable() override {
    const int unlocked = Unlocked();
    for (size_t i = 0; i < Levelbuttons.size(); ++i) {
      const bool open = static_cast<int>(i) < unlocked;
      if (Levellocks[i]) Levellocks[i]->SetActive(!open);
      if (Levelbuttons[i]) Levelbuttons[i]->SetActive(open);
    }
  }

 private:
  static int Unlocked() {
    return std::max(1, PlayerPrefs::GetInt(battle::Upgradepage::Totalmissionsunlocked, 1));
  }
};
}  // namespace

void BuildMenu() {
  GameObject* canvas = MakeCanvas("Menucanvas");
  canvas->AddComponent<Menuentry>();
  const Vector2 mid{0.5f, 0.5f};

  // Ten levels a row, level 1 at the top left.
  GameObject* list = MakeGroup(canvas, "Levellist");
  auto* levels = list->AddComponent<Levellist>();
  Ref<Levellist> levelsRef(levels);
  const int count = battle::ShippedLevelTables().LevelCount();
  for (int k = 1; k <= count; ++k) {
    const int column = (k - 1) % 10, row = (k - 1) / 10;
    const Place place{mid, {-585.0f + 130.0f * static_cast<float>(column),
                            200.0f - 100.0f * static_cast<float>(row)},
                      {110, 80}};
    levels->Levellocks.push_back(
        MakeImage(list, "Levellock" + std::to_string(k), place, {0.3f, 0.3f, 0.3f, 1})
            ->gameObject());
    Button* button = MakeButton(list, "Levelbutton" + std::to_string(k), place, [levelsRef, k] {
      if (levelsRef) levelsRef->Levelclicked(k);
    });
    MakeText(button->gameObject(), "Levelnumber", {mid, {0, 0}, {110, 80}}, std::to_string(k));
    levels->Levelbuttons.push_back(button->gameObject());
  }

  GameObject* loading = MakeGroup(canvas, "Loadingset", false);
  levels->Loadingset = loading;
  auto* loader = loading->AddComponent<battle::Loadinganim>();
  loader->_ProgressBarSlider = MakeImage(loading, "Progressbar", {mid, {0, -60}, {600, 30}});
  loader->_ProgressBarSlider->SetType(ImageType::kFilled);
  loader->_Loadingnumbertext = MakeText(loading, "Loadingnumbertext", {mid, {0, -100}, {200, 30}});
}

}  // namespace scenes
