// The coin popups: the welcome gift (once, on the first launch), the gift box a completed
// level may offer (a rewarded video opens the coins popup with a random gift amount) and the
// coins popup (claim, or claim double by another video). Each publishes itself in `instance`
// when created.
#pragma once

#include <string>

#include "ads/ad_manager.h"
#include "ads/popup_links.h"
#include "engagement/popup.h"
#include "platform/core/object.h"

namespace platform {
class GameObject;
class Text;
}  // namespace platform

namespace engagement {

class WelcomeGiftPage : public Popup {
 public:
  static inline platform::Ref<WelcomeGiftPage> instance;
  platform::Ref<platform::GameObject> PopUp, ClaimBtn;
  platform::Ref<platform::Text> Desc;

  // True on the first launch: counting this launch (AdManager::CountLaunch, when this page is
  // created) found no launch before it ("SessionCount" missing or 0). Without a manager, the
  // stored count is only read.
  bool IsFirstLaunch() const { return firstLaunch_; }
  void Open();
  // Pays WelcomeGiftReward once: the claim button goes inert at once and the popup closes.
  void claimBtnClick();
  // Switches the popup off and hands over to the start-up flow (LoadFirstScene).
  void Close();

 protected:
  void Awake() override;
  void OnDestroy() override;
  std::string NextButton() const override { return Pressable(ClaimBtn); }

 private:
  bool firstLaunch_ = false;
};

// Opens the welcome gift when the start-up scene starts on the first launch. The gift's own
// object is off by then, so this sits on another object of the scene.
class WelcomeGiftOffer : public platform::Component {
 protected:
  void Start() override;
};

class GiftBoxPopUp : public Popup, public ads::GiftBoxPopUpLink {
 public:
  static inline platform::Ref<GiftBoxPopUp> instance;
  platform::Ref<platform::GameObject> PopUp, ContinueBtn, NoThanksBtn;

  void Open() override;
  // A rewarded video; watched to its reward, the box closes and the coins popup opens with a
  // gift amount drawn from the configured list (type Gift). Otherwise the box stays open.
  void ContinueBtnClick();
  void NoThanksBtnClick();
  void Close();

 protected:
  void Awake() override;
  void OnDestroy() override;
  std::string NextButton() const override;
  std::string NoVideoButton() const override;

 private:
  int opening_ = 0;
  bool videoRefused_ = false;  // a video of this opening ended without its reward
};

class CoinsAddedPopUp : public Popup {
 public:
  static inline platform::Ref<CoinsAddedPopUp> instance;
  platform::Ref<platform::GameObject> PopUp, ClaimBtn, Claim2XBtn;
  platform::Ref<platform::Text> Desc, RewardDesc;
  int gotCoins = 0;  // coins on offer

  // The thank-you line for a reward description type; nullptr where the line keeps its text
  // (WelcomeGift, or a value outside the enumeration).
  static const char* ThankYouLine(int rewardType);
  // Offers `Coins` (0 or more) with the line of `rewardType` (an ads::AdManager::RewardDescType
  // value).
  void Open(int Coins, int rewardType);
  // Pays RewardToWatchAnotherVideo + gotCoins and closes; once per opening.
  void ClaimBtnClick();
  // A rewarded video; watched to its reward, pays RewardToWatchAnotherVideo + 2 x gotCoins and
  // closes 0.5 s later. Otherwise nothing: both buttons stay.
  void Claim2XBtnClick();
  void Close();

 protected:
  void Awake() override;
  void OnDestroy() override;
  std::string NextButton() const override;
  std::string NoVideoButton() const override;

 private:
  void Pay(int coins);
  bool paid_ = false;
  int opening_ = 0;
  bool videoRefused_ = false;
};

}  // namespace engagement
