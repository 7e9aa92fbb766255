/*
 * Offers a locked gun for a rewarded video, and drives a sample menu whose buttons mostly pass
 * straight to the ad manager. Open either picks the next locked list position or, with
 * IsShowUnlockedPop set, shows the gun just won. The video callback saves the unlock first, then
 * sets that flag and calls Open again, so the congratulation follows a successful save.
 * SelectedUpgradeIndex carries the choice from the offer to the congratulation; it is a place in
 * the list, not a gun number.
 */
#include "engagement/watch_to_unlock.h"

#include <cassert>
#include <climits>
#include <string>

#include "ads/ad_manager.h"
#include "battle/saved_progress.h"
#include "engagement/gift_popups.h"
#include "engagement/popup_motion.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/scene_manager.h"
#include "platform/core/transform.h"
#include "platform/services/kv_store.h"
#include "platform/tween/tween.h"
#include "platform/ui/ui.h"

namespace engagement {

namespace log = platform::log;
using platform::PlayerPrefs;

namespace {

void SetOn(const platform::Ref<platform::GameObject>& go, bool on) {
  if (go) go->SetActive(on);
}

std::string ItemKey(int item) { return WatchToUnlockPopUp::kItemKeyPrefix + std::to_string(item); }

// An item is a gun: it is no longer on offer once its video flag is set or the player owns the
// gun some other way (bought on the upgrade page).
bool IsItemUnlocked(int item) {
  if (PlayerPrefs::GetInt(ItemKey(item), 0) != 0) return true;
  // The range check keeps numbers outside the gun list away from IsGunUnlocked; such an item can
  // be unlocked by its flag alone.
  return item >= 0 && item < battle::Upgradepage::kGunCount &&
         battle::Upgradepage::IsGunUnlocked(item);
}

void SetCamera(bool on) {
  if (auto* manager = ads::AdManager::instance.get(); manager && manager->Upgrades_N_Camera) {
    manager->Upgrades_N_Camera->SetActive(on);
  }
}

}  // namespace

void WatchToUnlockPopUp::Awake() {
  Popup::Awake();
  instance = platform::Ref<WatchToUnlockPopUp>(this);
  battle::Published<ads::WatchToUnlockPopUpLink>::Set(this, this);
}

// Withdraws the link and the instance before the base class cleans up, the reverse of the order in
// Awake. The instance is cleared only if it still names this popup.
void WatchToUnlockPopUp::OnDestroy() {
  battle::Published<ads::WatchToUnlockPopUpLink>::Clear(this);
  if (instance.get() == this) instance = {};
  Popup::OnDestroy();
}

// An empty list gives true, which makes Open return before it would ask for a position in that
// list.
bool WatchToUnlockPopUp::IsAllUpgradesUnLocked() const {
  for (int item : UnlockUpgradeIndexs) {
    if (!IsItemUnlocked(item)) return false;
  }
  return true;
}

// Callers must make sure that some listed item is locked. Where asserts are compiled out, an empty
// list would divide by zero and a fully unlocked one would loop forever; Open's first check rules
// out both.
int WatchToUnlockPopUp::GetLockedUpgradeIndex() {
  const int count = static_cast<int>(UnlockUpgradeIndexs.size());
  assert(count > 0 && !IsAllUpgradesUnLocked());
  int position = PlayerPrefs::GetInt(kOfferPositionKey, -1);
  // A stored position outside the list (a shorter list, a hand edit) starts again at its front.
  if (position < -1 || position >= count) position = -1;
  do {
    // Steps before testing, so each offer moves on from the last one. With three items, a stored 2
    // gives (2 + 1) % 3 = 0, and the initial -1 also gives 0.
    position = (position + 1) % count;
    PlayerPrefs::SetInt(kOfferPositionKey, position);
  } while (IsItemUnlocked(UnlockUpgradeIndexs[static_cast<size_t>(position)]));
  return position;
}

void WatchToUnlockPopUp::Open() {
  // The flag is tested too because winning the last locked gun makes the list fully unlocked while
  // its congratulation still has to show.
  if (IsAllUpgradesUnLocked() && !IsShowUnlockedPop) return;
  ++opening_;
  videoRefused_ = false;
  gameObject()->SetActive(true);
  SetOn(WatchTounlockPop, false);
  SetOn(CongratulationsPop, false);
  // Every model goes off first, so that ShowUpgrade leaves just the selected one on.
  for (auto& model : AllUpgrades) SetOn(model, false);
  if (IsShowUnlockedPop) {
    log::Info("-- watch to unlock success selectedgun={}", SelectedUpgradeIndex);
    PlayerPrefs::SetInt(kUnlockedOnceKey, 1);
    SetOn(CongratulationsPop, true);
    ShowUpgrade();
  } else {
    SetOn(WatchTounlockPop, true);
    // Chosen only for a new offer; the congratulation keeps the old position and so shows the
    // model that was offered.
    SelectedUpgradeIndex = GetLockedUpgradeIndex();
    ShowUpgrade();
    PopIn(NoThanksBtn, 0.5f, false);
  }
  SlideInFromY(PopUp, 1000.0f);
  if (auto label = Label()) {
    for (auto* graphic : label->GetComponents<platform::Graphic>()) graphic->SetAlpha(0.0f);
  }
  // A fade still pending from an earlier opening would bring the label in too soon, so the 2 s
  // wait starts afresh.
  CancelInvoke(&WatchToUnlockPopUp::FadeIn);
  Invoke(&WatchToUnlockPopUp::FadeIn, 2.0f);
}

void WatchToUnlockPopUp::ShowUpgrade() {
  log::Info("--- SelectedGunIndex={}", SelectedUpgradeIndex);
  SetCamera(true);
  // The models and the offered guns are separate lists, so a position valid in one is checked
  // again here; without a model the popup simply shows none.
  if (SelectedUpgradeIndex >= 0 && SelectedUpgradeIndex < static_cast<int>(AllUpgrades.size())) {
    SetOn(AllUpgrades[static_cast<size_t>(SelectedUpgradeIndex)], true);
  }
}

void WatchToUnlockPopUp::FadeIn() {
  if (auto label = Label()) {
    platform::Tween::FadeTo(label.get(), platform::TweenArgs().Set("alpha", 1.0f).Set("time", 2.0f));
  }
}

void WatchToUnlockPopUp::WatchToUnlockBtnClick() {
  log::Info("---- MenuWatchVideo Click");
  const int opening = opening_;
  platform::Ref<WatchToUnlockPopUp> self(this);
  WatchRewardedVideo(this, [self, opening](bool isRewarded) {
    // An outcome is dropped when the popup is gone, has been reopened since the click, or has
    // already turned to the congratulation.
    if (!self || self->opening_ != opening || self->IsShowUnlockedPop) return;
    if (!isRewarded) {
      // Lets NextButton name the decline button instead of sending the player to the same video
      // again; the next Open clears it.
      self->videoRefused_ = true;
      return;
    }
    const int position = self->SelectedUpgradeIndex;
    if (position < 0 || position >= static_cast<int>(self->UnlockUpgradeIndexs.size())) return;
    // Translates the list position into a gun number: with guns {4, 7} on the list, position 1 is
    // gun 7, whose flag is "Sportbike_7".
    const int item = self->UnlockUpgradeIndexs[static_cast<size_t>(position)];
    // The offer's flag, the gun and the end of the offers are saved together or not at all.
    const bool saved = PlayerPrefs::Transact([&](platform::PrefsTransaction& tx) {
      tx.SetInt(ItemKey(item), 1);
      tx.SetInt(kUnlockedOnceKey, 1);
      battle::Upgradepage::Unlockbikenow(tx, item);
    });
    if (!saved) {
      log::Error("watch to unlock: gun {} could not be saved; the offer stays", item);
      return;
    }
    // Must be set before Open, which would otherwise look for another offer. That call also raises
    // the opening number, so further outcomes of the old offer are stale.
    self->IsShowUnlockedPop = true;
    self->Open();
  });
}

void WatchToUnlockPopUp::ContinueBtnClick() { Close(); }

void WatchToUnlockPopUp::Close() {
  SetCamera(false);
  gameObject()->SetActive(false);
}

std::string WatchToUnlockPopUp::NextButton() const {
  if (IsShowUnlockedPop) {
    return Pressable(ContinueBtn);
  }
  return videoRefused_ ? Pressable(NoThanksBtn) : Pressable(WatchBtn);
}

std::string WatchToUnlockPopUp::NoVideoButton() const {
  return Pressable(IsShowUnlockedPop ? ContinueBtn : NoThanksBtn);
}

platform::Ref<platform::GameObject> WatchToUnlockPopUp::Label() const {
  // The label is the button's first child, so a button without children has none to fade, and both
  // callers skip an empty result.
  if (!NoThanksBtn || NoThanksBtn->transform().childCount() == 0) return {};
  return platform::Ref<platform::GameObject>(NoThanksBtn->transform().GetChild(0)->gameObject());
}

// ---------------------------------------------------------------- sample menu

void MenuSample::OnEnable() {
  // Being enabled again must neither reset the coin text nor schedule the page actions a second
  // time.
  if (enabledOnce_) return;
  enabledOnce_ = true;
  log::Flow("------------ menuSampel start");
  ShowCoins();
  const auto* manager = ads::AdManager::instance.get();
  // Without an ad manager the page actions are still scheduled, after 1 s.
  Invoke(&MenuSample::CallRunActions, manager ? manager->menuAdDelay : 1.0f);
}

void MenuSample::ShowCoins() {
  if (CoinsTxt) CoinsTxt->SetText("Coins:" + std::to_string(PlayerPrefs::GetInt(kCoinsKey, 100)));
}

void MenuSample::CallRunActions() {
  log::Flow("------------ menuSampel CallRunActions");
  if (auto* manager = battle::Published<battle::AdManagerLink>::Get()) {
    manager->RunActions(battle::PageType::Menu, 1, 0);
  }
}

void MenuSample::PlayClick() {
  log::Info("PlayClick");
  if (platform::SceneManager::GetBuildIndexByName(kLevelSelectionScene) < 0) {
    log::Info("PlayClick: the build list has no scene '{}'; staying on the sample menu",
              kLevelSelectionScene);
    return;
  }
  platform::SceneManager::LoadScene(kLevelSelectionScene);
}

void MenuSample::WatchVideo() {
  log::Info("---- MenuWatchVideo Click");
  platform::Ref<MenuSample> self(this);
  WatchRewardedVideo(this, [self](bool isRewarded) {
    // The page may be destroyed while the video runs; in that case no coins are added either.
    if (!isRewarded || !self) return;
    PlayerPrefs::Transact([](platform::PrefsTransaction& tx) {
      const int coins = tx.GetInt(kCoinsKey, 100);
      // Compared before adding, since signed overflow is undefined. A total of 100 becomes 1100,
      // while any total less than 1000 below INT_MAX is set to INT_MAX.
      if (coins > INT_MAX - 1000) {
        log::Warning("{}: {} coins + 1000 is beyond the storable total; the coins stay at {}",
                     kCoinsKey, coins, INT_MAX);
        tx.SetInt(kCoinsKey, INT_MAX);
        return;
      }
      tx.SetInt(kCoinsKey, coins + 1000);
    });
    // Reads the store again after the transaction, so the text shows the saved total rather than a
    // computed one.
    self->ShowCoins();
    log::Info("------ Menu Watched video successfully");
    if (CoinsAddedPopUp::instance) {
      CoinsAddedPopUp::instance->Open(1000,
                                      static_cast<int>(ads::AdManager::RewardDescType::WatchVideo));
    }
  });
}

void MenuSample::ShowRewardVideoAd() {
  // Captures no reference to the page, because the toast needs nothing from it.
  WatchRewardedVideo(this, [](bool isRewarded) {
    if (isRewarded) Toast(" Rewarded ");
  });
}

void MenuSample::ShowAd() {
  if (auto* m = ads::AdManager::instance.get()) m->ShowAd();
}
void MenuSample::RequestAd() {
  if (auto* m = ads::AdManager::instance.get()) m->RequestAd();
}
void MenuSample::MoreGamesClick() {
  if (auto* m = ads::AdManager::instance.get()) m->ShowMoreGames();
}
void MenuSample::LBClick() {
  if (auto* m = ads::AdManager::instance.get()) m->ShowLeaderBoards();
}
void MenuSample::ACHClick() {
  if (auto* m = ads::AdManager::instance.get()) m->ShowAchievements();
}
void MenuSample::FBShareClick() {
  if (auto* m = ads::AdManager::instance.get()) m->FacebookShare(0);
}
void MenuSample::SubmitScore() {
  if (auto* m = ads::AdManager::instance.get()) m->SubmitScore(1000);
}

}  // namespace engagement
