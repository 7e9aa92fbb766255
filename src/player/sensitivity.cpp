/*
 * Keeps the static sensitivity step equal to the stored one: it is read back at Awake, whenever
 * the component is enabled, and after each slider change.
 */
#include "player/sensitivity.h"

#include <cmath>
#include <cstdio>

#include "battle/saved_progress.h"
#include "platform/services/kv_store.h"
#include "platform/ui/ui.h"

namespace player {

using namespace platform;
using battle::Upgradepage;

int Checkslidervalue::Sensitivityvalue = 5;

namespace {

int StoredStep() {
  return PlayerPrefs::GetInt(Upgradepage::Sensitivityvalue, Upgradepage::kDefaultSensitivity);
}

}  // namespace

void Checkslidervalue::Readstoredstep() { Sensitivityvalue = StoredStep(); }

void Checkslidervalue::Awake() { Readstoredstep(); }

void Checkslidervalue::OnEnable() {
  const int stored = StoredStep();
  // Setting the value silently keeps opening the page from running CheckSlidervaluefunc and
  // writing the setting again.
  if (_Slidervalue) _Slidervalue->SetValueWithoutNotify(static_cast<float>(stored));
  Sensitivityvalue = stored;
  // The slider took the step without telling its listeners, so its shown value follows here.
  if (Valuetext) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%.1f", static_cast<float>(stored));
    Valuetext->SetText(digits);
  }
}

void Checkslidervalue::CheckSlidervaluefunc() {
  if (!_Slidervalue) return;
  const float value = _Slidervalue->value();
  // Rounding up means 6.2 is stored as 7, while an exact 6 stays 6. The static is then read back
  // from the store, so both agree.
  PlayerPrefs::SetInt(Upgradepage::Sensitivityvalue, static_cast<int>(std::ceil(value)));
  Sensitivityvalue = StoredStep();
  log::Info("_SLider value {} Sensitivity : {}", value, Sensitivityvalue);
}

}  // namespace player
