// Offers after a level: one locked gun for a rewarded video. The offered numbers are gun
// indices of the showroom; an item counts as unlocked when its "Sportbike_" flag is set or the
// saved gun string has the gun (bought on the upgrade page), so an owned gun is never offered.
// A video unlock stores the offer's "Sportbike_" flag and unlocks that gun in the saved gun
// string in one store transaction, then shows a congratulation with the same model. Also the
// framework's sample menu page, kept as a component that no scene holds.
#pragma once

#include <string>
#include <vector>

#include "ads/popup_links.h"
#include "engagement/popup.h"
#include "platform/core/object.h"

namespace platform {
class GameObject;
class Text;
}  // namespace platform

namespace engagement {

class WatchToUnlockPopUp : public Popup, public ads::WatchToUnlockPopUpLink {
 public:
  static inline platform::Ref<WatchToUnlockPopUp> instance;
  // Store keys (integers).
  static constexpr const char* kItemKeyPrefix = "Sportbike_";  // + item number: 1 unlocked
  static constexpr const char* kOfferPositionKey = "CurrentUpgradeIndex";
  static constexpr const char* kUnlockedOnceKey = "UpgradeSingleItemWatch";

  platform::Ref<platform::GameObject> PopUp;
  platform::Ref<platform::GameObject> NoThanksBtn;  // its first child carries the label
  platform::Ref<platform::GameObject> WatchTounlockPop, CongratulationsPop;
  platform::Ref<platform::GameObject> WatchBtn;     // the offer's video button
  platform::Ref<platform::GameObject> ContinueBtn;  // the congratulation's continue button
  std::vector<platform::Ref<platform::GameObject>> AllUpgrades;  // one model per list position
  std::vector<int> UnlockUpgradeIndexs;  // gun indices that can be offered, in offer order
  int SelectedUpgradeIndex = 0;          // list position on offer
  bool IsShowUnlockedPop = false;        // the next opening shows the congratulation

  // Shows the next locked item (or the pending congratulation); nothing when every listed item
  // is unlocked and no congratulation is pending.
  void Open() override;
  // A rewarded video; watched to its reward, the item and its gun are unlocked and the
  // congratulation shows. Otherwise the offer stays.
  void WatchToUnlockBtnClick();
  // Declines or continues: closes without a change.
  void ContinueBtnClick();
  void Close();
  // Fades the decline label in over 2 s.
  void FadeIn();
  // True when every listed item is unlocked (by its flag or in the gun string).
  bool IsAllUpgradesUnLocked() const;
  // The next list position after the stored one (wrapping) whose item is locked; stores each
  // step. Only while some listed item is locked.
  int GetLockedUpgradeIndex();
  void ShowUpgrade();

 protected:
  void Awake() override;
  void OnDestroy() override;
  std::string NextButton() const override;
  std::string NoVideoButton() const override;

 private:
  platform::Ref<platform::GameObject> Label() const;
  int opening_ = 0;
  bool videoRefused_ = false;
};

// The framework's sample menu: a coin counter of its own ("MyCoins", default 100) and buttons
// that exercise the page-action manager.
class MenuSample : public platform::Component {
 public:
  static constexpr const char* kCoinsKey = "MyCoins";
  static constexpr const char* kLevelSelectionScene = "LevelSelectionSample";
  platform::Ref<platform::Text> CoinsTxt;

  void CallRunActions();
  // Loads "LevelSelectionSample" when the build list has it; otherwise logs that it is absent.
  void PlayClick();
  // A rewarded video; watched, 1000 coins go to "MyCoins" and the coins popup offers 1000.
  void WatchVideo();
  void ShowRewardVideoAd();
  void ShowAd();
  void RequestAd();
  void MoreGamesClick();
  void LBClick();
  void ACHClick();
  void FBShareClick();
  void SubmitScore();
  void FBLoginClick() {}
  void ValidateIronSource() {}
  void LoadIronSourceAd() {}
  void ShowIronSourceAd() {}
  void ShowIronSourceVideoAd() {}
  void AdsCheckButtonClick() {}

 protected:
  void OnEnable() override;

 private:
  void ShowCoins();
  bool enabledOnce_ = false;
};

}  // namespace engagement
