// The two timed rewards of the menu: the daily gift (a fixed number of coins) and the offline
// earnings (coins per whole hour away, at most five hours' worth). Each popup offers a plain
// claim and a claim doubled by a rewarded video, pays once per opening, shows a toast and
// closes itself 1.5 s (game time) after the claim. Both publish themselves in `Instance` when
// created; the rule that opens them lives in opening_rule.h.
#pragma once

#include <string>

#include "engagement/popup.h"
#include "platform/core/object.h"

namespace platform {
class GameObject;
class Text;
}  // namespace platform

namespace engagement {

class DailyGiftPage : public Popup {
 public:
  static inline platform::Ref<DailyGiftPage> Instance;
  platform::Ref<platform::GameObject> PopUp;  // the panel that slides in
  platform::Ref<platform::GameObject> Claim, ClaimDouble, CloseBtn;
  int CoinsCount = 0;  // coins on offer
  platform::Ref<platform::Text> RewardValueTxt;
  platform::Ref<platform::GameObject> CoinEffect;

  // Opens with `DailyBonus` coins on offer and stores now as the moment it was last shown.
  void Open();
  // Pays RewardToWatchAnotherVideo + CoinsCount; a second claim of the same opening pays
  // nothing.
  void ClaimBtnClick();
  // A rewarded video: watched to its reward, the doubled count is paid; otherwise the single
  // count. An outcome that arrives after the opening was paid pays nothing.
  void ClaimVideoBtnClick();
  void Close();

 protected:
  void Awake() override;
  void OnDestroy() override;
  std::string NextButton() const override;
  std::string NoVideoButton() const override;

 private:
  void Pay(int count);
  bool paid_ = false;
  int opening_ = 0;  // counts openings, so a late video outcome knows its own
};

class OfflineEarningsPage : public Popup {
 public:
  static inline platform::Ref<OfflineEarningsPage> Instance;
  // Whole hours beyond this pay nothing more.
  static constexpr int kMaxPaidHours = 5;
  platform::Ref<platform::GameObject> PopUp, Claim, ClaimDouble;
  platform::Ref<platform::Text> CoinsTxt;
  int offlineEarningcount = 0;  // coins on offer
  platform::Ref<platform::GameObject> CoinsBlastEffect;

  // The coins for `Hours` away: OfflineBonus_Hour per whole hour (a negative or fractional
  // time pays for none of it), at most kMaxPaidHours hours' worth.
  static int EarningsFor(double Hours, int bonusPerHour);
  // Opens with the coins for `Hours` (the time away in hours) on offer and stores now as the
  // moment it was last shown.
  void Open(double Hours);
  void ClaimBtnClick();
  void Claim_DoubleClick();
  void Close();

 protected:
  void Awake() override;
  void OnDestroy() override;
  std::string NextButton() const override;
  std::string NoVideoButton() const override;

 private:
  void Pay(int count);
  bool paid_ = false;
  int opening_ = 0;
};

}  // namespace engagement
