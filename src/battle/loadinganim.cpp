#include "battle/loadinganim.h"

#include <cmath>

#include "platform/ui/graphic.h"

namespace battle {

std::string Loadinganim::Levelname;

void Loadinganim::OnEnable() {
  if (_ProgressBarSlider) _ProgressBarSlider->SetFillAmount(0.0f);
  StartRoutine(LoadLevelRoutine());
}

platform::Routine Loadinganim::LoadLevelRoutine() {
  if (Levelname.empty()) co_return;
  _async = platform::SceneManager::LoadSceneAsync(Levelname);
  if (!_async) co_return;  // unknown scene: the scene manager has said so in the log
  auto op = _async;
  platform::WaitUntil loaded{[op] { return op->isDone; }};  // named: see routine.h
  co_await loaded;
}

void Loadinganim::Update() {
  if (!_async) return;
  float fill = std::min(1.0f, _async->progress + 0.1f);  // the bar clamps at full
  if (_ProgressBarSlider) _ProgressBarSlider->SetFillAmount(fill);
  // A hair of slack so 0.7 does not print as 69.
  if (_Loadingnumbertext) {
    _Loadingnumbertext->SetText(std::to_string(static_cast<int>(std::floor(fill * 100.0f + 1e-3f))));
  }
}

}  // namespace battle
