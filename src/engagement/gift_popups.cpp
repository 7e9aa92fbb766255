/*
 * Runs three popups that lead to coins. Awake publishes each one and leaves it switched off; its
 * Open switches it on and slides the panel in. A claim on the welcome gift pays directly, while
 * the gift box pays nothing itself: a watched video closes it and passes a drawn amount to the
 * coins popup, which pays when claimed. Video outcomes arrive through callbacks, so the two popups
 * that use videos number their openings and drop an outcome that belongs to an earlier one.
 */
#include "engagement/gift_popups.h"

#include <string>

#include "battle/saved_progress.h"
#include "engagement/popup_motion.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/transform.h"
#include "platform/services/kv_store.h"
#include "platform/tween/tween.h"
#include "platform/ui/ui.h"

namespace engagement {

namespace log = platform::log;
using platform::Vector3;

namespace {

void DropIn(const platform::Ref<platform::GameObject>& panel, Vector3 rest) {
  SlideInFromY(panel, 1000.0f, rest);
}

}  // namespace

// ---------------------------------------------------------------- welcome gift

void WelcomeGiftPage::Awake() {
  // The gift belongs to the launch that counted none before it: of several first launches at
  // once, the store's count gives exactly one of them 0.
  if (auto* manager = ads::AdManager::instance.get()) {
    firstLaunch_ = manager->CountLaunch() == 0;
  } else {
    firstLaunch_ = platform::PlayerPrefs::GetInt("SessionCount", 0) == 0;
  }
  Popup::Awake();
  instance = platform::Ref<WelcomeGiftPage>(this);
}

void WelcomeGiftPage::OnDestroy() {
  // A newer page may have taken over `instance`; only the page still published there clears it.
  if (instance.get() == this) instance = {};
  Popup::OnDestroy();
}

void WelcomeGiftOffer::Start() {
  // The page's Awake must have run by now: it publishes the page and decides whether this is a
  // first launch.
  WelcomeGiftPage* page = WelcomeGiftPage::instance.get();
  if (page && page->IsFirstLaunch()) page->Open();
}

void WelcomeGiftPage::Open() {
  log::Flow("----------- welcomegift open");
  gameObject()->SetActive(true);
  DropIn(PopUp, Vector3(0.0f));
}

void WelcomeGiftPage::claimBtnClick() {
  auto* button = ClaimBtn ? ClaimBtn->GetComponent<platform::Button>() : nullptr;
  // The inert button is the record that the gift was paid, so a second click before the popup is
  // gone pays nothing.
  if (button && !button->interactable()) return;
  PayCoins(WelcomeGiftReward());
  if (button) button->SetInteractable(false);
  Close();
}

void WelcomeGiftPage::Close() {
  gameObject()->SetActive(false);
  if (auto* manager = ads::AdManager::instance.get()) manager->LoadFirstScene();
}

// ---------------------------------------------------------------- gift box

void GiftBoxPopUp::Awake() {
  Popup::Awake();
  instance = platform::Ref<GiftBoxPopUp>(this);
  battle::Published<ads::GiftBoxPopUpLink>::Set(this, this);
}

void GiftBoxPopUp::OnDestroy() {
  battle::Published<ads::GiftBoxPopUpLink>::Clear(this);
  if (instance.get() == this) instance = {};
  Popup::OnDestroy();
}

void GiftBoxPopUp::Open() {
  log::Flow("----------- welcomegift open");
  gameObject()->SetActive(true);
  // Numbers this opening: if the box is closed while a video of opening 1 is pending and opened
  // again as 2, the late outcome still carries 1 and is dropped.
  ++opening_;
  videoRefused_ = false;
  // A slide left over from the last opening would go on moving the same panel against the new one.
  if (PopUp) platform::Tween::Stop(PopUp.get());
  DropIn(PopUp, Vector3(0.0f));
  PopIn(NoThanksBtn, 1.5f, true);
}

void GiftBoxPopUp::ContinueBtnClick() {
  const int opening = opening_;
  platform::Ref<GiftBoxPopUp> self(this);
  WatchRewardedVideo(this, [self, opening](bool isRewarded) {
    // An outcome for an opening that has already closed opens nothing.
    if (!self || self->opening_ != opening || !self->IsOpen()) return;
    if (!isRewarded) {
      self->videoRefused_ = true;
      return;
    }
    log::Info("------ GiftBox Watched video successfully");
    self->Close();
    const auto* manager = ads::AdManager::instance.get();
    const std::vector<int>* list = manager ? &manager->M_Ad_Configs.GiftBoxCoinsList : nullptr;
    // The box is already closed here, so an empty list ends the offer; the test also keeps the
    // draw below from indexing an empty vector.
    if (!list || list->empty()) {
      log::Error("gift box: the configuration lists no gift amounts (GiftBoxCoinsList); no "
                 "coins popup");
      return;
    }
    const int amount =
        (*list)[static_cast<size_t>(platform::Random::Range(0, static_cast<int>(list->size())))];
    if (CoinsAddedPopUp::instance) {
      CoinsAddedPopUp::instance->Open(amount,
                                      static_cast<int>(ads::AdManager::RewardDescType::Gift));
    }
  });
}

void GiftBoxPopUp::NoThanksBtnClick() { Close(); }

std::string GiftBoxPopUp::NextButton() const {
  // After a video without its reward a player takes no for an answer.
  return videoRefused_ ? Pressable(NoThanksBtn) : Pressable(ContinueBtn);
}
std::string GiftBoxPopUp::NoVideoButton() const { return Pressable(NoThanksBtn); }
void GiftBoxPopUp::Close() { gameObject()->SetActive(false); }

// ---------------------------------------------------------------- coins popup

void CoinsAddedPopUp::Awake() {
  Popup::Awake();
  instance = platform::Ref<CoinsAddedPopUp>(this);
}

void CoinsAddedPopUp::OnDestroy() {
  if (instance.get() == this) instance = {};
  Popup::OnDestroy();
}

const char* CoinsAddedPopUp::ThankYouLine(int rewardType) {
  using Type = ads::AdManager::RewardDescType;
  switch (static_cast<Type>(rewardType)) {
    case Type::WatchVideo:
      return "Thank you for Watching!";
    case Type::Sharing:
      return "Thank you for Sharing!";
    case Type::Rating:
      return "Thank you for Rating!";
    case Type::Notification:
    case Type::Other:
      return "";
    case Type::Gift:
      return "Claim your gift.";
    default:
      return nullptr;
  }
}

void CoinsAddedPopUp::Open(int Coins, int rewardType) {
  gotCoins = Coins;
  paid_ = false;
  videoRefused_ = false;
  ++opening_;
  gameObject()->SetActive(true);
  if (const char* line = ThankYouLine(rewardType); line && Desc) Desc->SetText(line);
  if (RewardDesc) RewardDesc->SetText(std::to_string(Coins));
  DropIn(PopUp, Vector3(0.0f, -20.0f, 0.0f));
  GrowIn(Claim2XBtn, 0.4f);
  GrowIn(ClaimBtn, 2.5f);
}

void CoinsAddedPopUp::Pay(int coins) {
  // Set before paying; both claim paths test `paid_` and come through here, so one opening pays
  // once.
  paid_ = true;
  PayCoins(coins);
  Toast(std::to_string(coins) + " coins added successfully");
}

void CoinsAddedPopUp::ClaimBtnClick() {
  if (paid_) return;
  Pay(RewardToWatchAnotherVideo() + gotCoins);
  Close();
}

void CoinsAddedPopUp::Claim2XBtnClick() {
  if (paid_) return;
  const int opening = opening_;
  platform::Ref<CoinsAddedPopUp> self(this);
  WatchRewardedVideo(this, [self, opening](bool isRewarded) {
    // The plain claim stays usable while the video is pending, so `paid_` is tested again:
    // whichever claim comes first pays, and the other does nothing.
    if (!self || self->opening_ != opening || self->paid_) return;
    if (!isRewarded) {
      self->videoRefused_ = true;
      return;
    }
    // Only the offer doubles, not the extra: with 300 on offer and an extra of 50 this pays 650,
    // against 350 for the plain claim.
    self->Pay(RewardToWatchAnotherVideo() + 2 * self->gotCoins);
    self->Invoke(&CoinsAddedPopUp::Close, 0.5f);
  });
}

void CoinsAddedPopUp::Close() { gameObject()->SetActive(false); }

std::string CoinsAddedPopUp::NextButton() const {
  // After a video claim the popup stays open for half a second with its coins paid, and no button
  // is wanted then.
  if (paid_) return {};
  if (videoRefused_) return Pressable(ClaimBtn);
  // The video button gives no name while it is still growing in, so the plain claim is the
  // fallback.
  std::string button = Pressable(Claim2XBtn);
  return button.empty() ? Pressable(ClaimBtn) : button;
}

std::string CoinsAddedPopUp::NoVideoButton() const {
  return paid_ ? std::string() : Pressable(ClaimBtn);
}

}  // namespace engagement
