/*
 * Pays coins through two menu popups that follow the same path. Opening clears the paid mark,
 * takes a new opening number, puts an amount on offer and records the moment. Both claim buttons
 * end in Pay, which honours the first claim of an opening and schedules the close. A video claim
 * finishes later in a callback, which must find the same opening number and no payment yet. A page
 * therefore has to be opened again before it pays again.
 */
#include "engagement/timed_rewards.h"

#include <cmath>
#include <string>

#include "ads/ad_manager.h"
#include "battle/saved_progress.h"
#include "engagement/date_controller.h"
#include "engagement/popup_motion.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/ui/ui.h"

namespace engagement {

namespace log = platform::log;

namespace {

void SetOn(const platform::Ref<platform::GameObject>& go, bool on) {
  if (go) go->SetActive(on);
}

// Pays `coins` with the toast every claim shows.
void Credit(int coins) {
  PayCoins(coins);
  Toast(std::to_string(coins) + " coins added successfully");
}

void ParticlesCamera(bool on) {
  if (auto* manager = ads::AdManager::instance.get()) {
    on ? manager->EnableParticlesCamera() : manager->DisableParticlesCamera();
  }
}

}  // namespace

// ---------------------------------------------------------------- daily gift

void DailyGiftPage::Awake() {
  Popup::Awake();
  Instance = platform::Ref<DailyGiftPage>(this);
}

// Clears the published reference only while it still points here, so a page destroyed late does
// not withdraw the one that replaced it.
void DailyGiftPage::OnDestroy() {
  if (Instance.get() == this) Instance = {};
  Popup::OnDestroy();
}

void DailyGiftPage::Open() {
  gameObject()->SetActive(true);
  SetOn(CoinEffect, false);
  paid_ = false;
  // Makes the video callbacks of earlier openings stale: one started in opening 3 finds 4 here and
  // pays nothing.
  ++opening_;
  SlideInFromX(PopUp, -1000.0f);
  CoinsCount = DailyBonus();
  if (RewardValueTxt) RewardValueTxt->SetText(std::to_string(CoinsCount));
  PopIn(ClaimDouble, 0.6f, true);
  PopIn(Claim, 0.8f, true);
  PopIn(CloseBtn, 2.5f, false);
  // Stored at the opening rather than at the claim, so a gift closed unclaimed still counts as
  // shown.
  if (DateController::Instance) DateController::Instance->SetDailyGiftLastTime();
}

// The extra from RewardToWatchAnotherVideo is added once and is not doubled: if it were 20 with
// 100 on offer, a plain claim would pay 120 and a doubled one 220.
void DailyGiftPage::Pay(int count) {
  if (paid_) return;
  paid_ = true;
  const int coins = RewardToWatchAnotherVideo() + count;
  Credit(coins);
  ParticlesCamera(true);
  SetOn(CoinEffect, true);
  Invoke(&DailyGiftPage::Close, 1.5f);
}

void DailyGiftPage::ClaimBtnClick() { Pay(CoinsCount); }

void DailyGiftPage::ClaimVideoBtnClick() {
  if (paid_) return;
  const int opening = opening_;
  platform::Ref<DailyGiftPage> self(this);
  WatchRewardedVideo(this, [self, opening](bool isRewarded) {
    if (!self || self->opening_ != opening || self->paid_) return;
    // Doubling comes after the paid check, so two outcomes in one opening cannot turn 100 into
    // 400.
    if (isRewarded) self->CoinsCount *= 2;
    self->Pay(self->CoinsCount);
  });
}

void DailyGiftPage::Close() {
  ParticlesCamera(false);
  gameObject()->SetActive(false);
}

std::string DailyGiftPage::NextButton() const {
  if (paid_) return {};
  std::string button = Pressable(ClaimDouble);
  return button.empty() ? Pressable(Claim) : button;
}

std::string DailyGiftPage::NoVideoButton() const {
  return paid_ ? std::string() : Pressable(Claim);
}

// ---------------------------------------------------------------- offline earnings

void OfflineEarningsPage::Awake() {
  Popup::Awake();
  Instance = platform::Ref<OfflineEarningsPage>(this);
}

void OfflineEarningsPage::OnDestroy() {
  if (Instance.get() == this) Instance = {};
  Popup::OnDestroy();
}

// Cuts to whole hours, then caps them: at 100 coins per hour, 2.7 hours give 200 and 7.9 hours
// give 500.
int OfflineEarningsPage::EarningsFor(double Hours, int bonusPerHour) {
  // A clock that went back gives negative hours, and a damaged span may be anything: neither
  // pays.
  if (!(Hours >= 1.0)) return 0;
  // The cap must come before the integer conversion below, because converting a double too large
  // for the integer type is undefined.
  const double hours = std::min(std::trunc(Hours), static_cast<double>(kMaxPaidHours));
  const long long count = static_cast<long long>(bonusPerHour) * static_cast<long long>(hours);
  const long long cap = static_cast<long long>(kMaxPaidHours) * bonusPerHour;
  return static_cast<int>(std::min(count, cap));
}

void OfflineEarningsPage::Open(double Hours) {
  log::Info("Hours={}", Hours);
  gameObject()->SetActive(true);
  paid_ = false;
  ++opening_;
  offlineEarningcount = EarningsFor(Hours, OfflineBonusPerHour());
  if (CoinsTxt) CoinsTxt->SetText(std::to_string(offlineEarningcount));
  SlideInFromX(PopUp, -1000.0f);
  PopIn(ClaimDouble, 0.4f, true);
  PopIn(Claim, 0.6f, true);
  if (DateController::Instance) DateController::Instance->SetOfflineEarningLastTime();
}

void OfflineEarningsPage::Pay(int count) {
  if (paid_) return;
  // Set before the payment, so a second press or a video outcome during the 1.5 s before Close
  // finds the opening settled.
  paid_ = true;
  Credit(RewardToWatchAnotherVideo() + count);
  ParticlesCamera(true);
  SetOn(CoinsBlastEffect, true);
  Invoke(&OfflineEarningsPage::Close, 1.5f);
}

void OfflineEarningsPage::ClaimBtnClick() { Pay(offlineEarningcount); }

void OfflineEarningsPage::Claim_DoubleClick() {
  if (paid_) return;
  const int opening = opening_;
  platform::Ref<OfflineEarningsPage> self(this);
  WatchRewardedVideo(this, [self, opening](bool isRewarded) {
    // The page may be gone, reopened or already paid by the time the video ends; `self` has to be
    // tested first because the other two checks read through it.
    if (!self || self->opening_ != opening || self->paid_) return;
    if (isRewarded) self->offlineEarningcount *= 2;
    self->Pay(self->offlineEarningcount);
  });
}

void OfflineEarningsPage::Close() {
  ParticlesCamera(false);
  gameObject()->SetActive(false);
}

std::string OfflineEarningsPage::NextButton() const {
  if (paid_) return {};
  // An empty name means the video button cannot be offered, and the plain claim takes its place.
  std::string button = Pressable(ClaimDouble);
  return button.empty() ? Pressable(Claim) : button;
}

std::string OfflineEarningsPage::NoVideoButton() const {
  return paid_ ? std::string() : Pressable(Claim);
}

}  // namespace engagement
