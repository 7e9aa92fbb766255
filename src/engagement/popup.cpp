/*
 * Keeps one registry of live popups and answers from it which popup is open and which button comes
 * next. Popup::Awake adds the popup and switches it off; each later enabling stamps it with a
 * rising number, and the open popup with the highest number is the one asked for its button. The
 * remaining functions pay coins, keep a tally and reach the page-action manager, coping with its
 * absence.
 */
#include "engagement/popup.h"

#include <algorithm>
#include <vector>

#include "ads/ad_manager.h"
#include "battle/links.h"
#include "battle/saved_progress.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/transform.h"
#include "platform/ui/ui.h"

namespace engagement {
namespace {

std::vector<platform::Ref<Popup>>& Registry() {
  static std::vector<platform::Ref<Popup>> popups;
  return popups;
}
long& OpenCounter() {
  static long counter = 0;
  return counter;
}

PopupTally& MutableTally() {
  static PopupTally tally;
  return tally;
}

}  // namespace

const PopupTally& Tally() { return MutableTally(); }
void ResetTally() { MutableTally() = {}; }

void PayCoins(int coins) {
  battle::Upgradepage::Addcash(coins);
  MutableTally().coins += coins;
}

// An object switched on under a switched-off parent does not count as open.
bool Popup::IsOpen() const { return gameObject() && gameObject()->activeInHierarchy(); }

bool Popup::AnyOpen() {
  return std::any_of(Registry().begin(), Registry().end(),
                     [](const platform::Ref<Popup>& p) { return p && p->IsOpen(); });
}

const Popup* Popup::Latest() {
  const Popup* latest = nullptr;
  for (const auto& p : Registry()) {
    if (p && p->IsOpen() && (!latest || p->openedOrder_ > latest->openedOrder_)) latest = p.get();
  }
  return latest;
}

std::string Popup::ButtonToPress() {
  const Popup* latest = Latest();
  return latest ? latest->NextButton() : std::string();
}

std::string Popup::ButtonWithoutVideo() {
  const Popup* latest = Latest();
  return latest ? latest->NoVideoButton() : std::string();
}

void Popup::Awake() {
  auto& registry = Registry();
  // References to destroyed popups test false; they are dropped before the new one joins.
  std::erase_if(registry, [](const platform::Ref<Popup>& p) { return !p; });
  registry.emplace_back(this);
  gameObject()->SetActive(false);
}

void Popup::OnEnable() {
  // Counts from 1 and is never reset, so a popup opened again outranks those opened since its last
  // time.
  openedOrder_ = ++OpenCounter();
  // The popup opened last is drawn over the others and takes the touches there, so the one
  // the player answers next is the one they see.
  transform()->SetAsLastSibling();
  ++MutableTally().opened;
  ++MutableTally().openedByName[gameObject()->name()];
}

void Popup::OnDestroy() {
  std::erase_if(Registry(), [this](const platform::Ref<Popup>& p) { return !p || p.get() == this; });
}

// The fallback stands in only for a missing manager; a configured 0 comes back as 0.
int DailyBonus() { return ads::AdManager::instance ? ads::AdManager::instance->DailyBonus : 1000; }
int OfflineBonusPerHour() {
  return ads::AdManager::instance ? ads::AdManager::instance->OfflineBonus_Hour : 200;
}
int RewardToWatchAnotherVideo() {
  return ads::AdManager::instance ? ads::AdManager::instance->RewardToWatchAnotherVideo : 0;
}
int WelcomeGiftReward() {
  return ads::AdManager::instance ? ads::AdManager::instance->WelcomeGiftReward : 0;
}

void WatchRewardedVideo(platform::Component* owner, std::function<void(bool)> onOutcome) {
  auto* manager = battle::Published<battle::AdManagerLink>::Get();
  if (!manager) {
    platform::log::Warning("rewarded video asked for without a page-action manager; nothing shown");
    return;
  }
  // A video can outlast the popup that asked for it; this reference lets the outcome be dropped
  // once the owner is destroyed, before `onOutcome` could touch it.
  platform::Ref<platform::Component> alive(owner);
  manager->ShowRewardVideoWithCallback(
      [alive, onOutcome = std::move(onOutcome)](bool isRewarded) {
        if (alive) onOutcome(isRewarded);
      });
}

void Toast(const std::string& msg) {
  if (ads::AdManager::instance) {
    ads::AdManager::instance->ShowToast(msg);
  } else {
    platform::log::Info("toast (no page-action manager): {}", msg);
  }
}

std::string Pressable(const platform::Ref<platform::GameObject>& button) {
  if (!button || !button->activeInHierarchy()) return {};
  if (auto* b = button->GetComponent<platform::Button>(); b && !b->interactable()) return {};
  // A button growing in counts from half size on both axes: 0.4 is too small, 0.5 passes.
  const platform::Vector3& scale = button->transform().localScale();
  if (scale.x < 0.5f || scale.y < 0.5f) return {};
  return button->name();
}

}  // namespace engagement
