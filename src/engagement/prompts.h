// The rating, share and exit prompts and the menu's rate button. The rating and share prompts
// are opened by the page-action manager (through their published links) and by the rate
// button; the exit prompt answers the back key (Escape) in every scene.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ads/popup_links.h"
#include "engagement/popup.h"
#include "platform/core/event.h"
#include "platform/core/object.h"

namespace platform {
class GameObject;
}

namespace engagement {

class RatePage : public Popup, public ads::RatePageLink {
 public:
  static inline platform::Ref<RatePage> instance;
  // Run (without arguments) once the player has rated; a subscriber tied to an owner that is
  // gone is skipped.
  static inline platform::Event<> RateSuccessCallBack;
  static constexpr const char* kRatedKey = "IsRated";  // "true" once rated
  // The object name of the five-star button, which a player answering at once presses.
  static constexpr const char* kTopStarButton = "Ratestar5";

  platform::Ref<platform::GameObject> PopUp;
  std::vector<platform::Ref<platform::GameObject>> FillStars;  // star 1 first
  platform::Ref<platform::GameObject> RateBtn, ThankYouBtn;

  void Open() override;
  // `StarCount` counted from 1: fills the first StarCount stars and shows the store button
  // for more than three stars, otherwise the thank-you button.
  void StarClick(int StarCount);
  // Stores the rating, opens the store page of this application, tells the subscribers, closes.
  void RateClick();
  // Stores the rating, tells the subscribers, closes.
  void ThankYouClick();
  void Close();

 protected:
  void Awake() override;
  void OnDestroy() override;
  std::string NextButton() const override;

 private:
  void Rated();
  int stars_ = 0;
};

class SharePage : public Popup, public ads::SharePageLink {
 public:
  static inline platform::Ref<SharePage> instance;
  static constexpr const char* kSharedKey = "IsFBShared";
  platform::Ref<platform::GameObject> PopUp, CloseBtn, ShareBtn;

  void Open() override;
  // Stores "IsFBShared" = "true", calls the manager's share hook (which shares nothing in this
  // build) and closes.
  void ShareClick();
  void Close();

 protected:
  void Awake() override;
  void OnDestroy() override;
  std::string NextButton() const override { return Pressable(ShareBtn); }
};

// The rate button of a menu: inert once the player has rated, otherwise it opens the rating
// prompt through the page-action manager.
class RateBtnHandler : public platform::Component {
 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnRated();
  uint64_t subscription_ = 0;
  bool enabledOnce_ = false;
};

// The back key's prompt: each press toggles it. Opening freezes the game (time scale 0)
// unless it was frozen already; closing restores the time scale only when the prompt froze it.
class ExitPopUp : public platform::Component {
 public:
  static inline platform::Ref<ExitPopUp> instance;
  platform::Ref<platform::GameObject> PopUp_NoAd;
  bool isNativeExtiOpened = false;
  bool IsTimeScalezeroAlready = false;

  // Closes the prompt (as the back key does while it is open).
  void NoClick();
  // Leaves the program: the window goes to the back and the activity finishes, so the program
  // quits after this frame. Every store write is already durable, so nothing is half-written.
  void YesClick();
  // Opens the configured exit-ad link (ExitAdLinkTo) when there is one.
  void ExitAdClick();

 protected:
  // The prompt's own object stays on to hear the back key; only its panel switches.
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void Show();
  void Hide();
};

}  // namespace engagement
