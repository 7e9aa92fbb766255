// What every engagement popup shares: it is created inactive (it switches its own object off
// when created), knows whether it is open, and can say which of its buttons a player would
// press next. It also holds the small calls the popups make on the page-action manager.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "platform/core/component.h"
#include "platform/core/object.h"

namespace platform {
class GameObject;
}

namespace engagement {

class Popup : public platform::Component {
 public:
  // The popup's object is switched on.
  bool IsOpen() const;
  // True while any engagement popup of the running scenes is open.
  static bool AnyOpen();
  // The name of the button object a player presses next on the open popup that was opened
  // last: a claim (by video when one is offered), the five stars and the store button of the
  // rating prompt, the share button, a watch-to-unlock offer's video button. Empty while no
  // popup is open or the open one waits for nothing from the player (a claim paid, closing).
  static std::string ButtonToPress();
  // The button a player presses on that popup who goes without its video (no network has one
  // to show): the plain claim, the decline or the continue button; ButtonToPress on a popup
  // that offers no video.
  static std::string ButtonWithoutVideo();

 protected:
  // Registers the popup and switches its object off. Derived classes call this first.
  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;
  // This popup's answer for ButtonToPress (empty: nothing to press now).
  virtual std::string NextButton() const { return {}; }
  // This popup's answer for ButtonWithoutVideo.
  virtual std::string NoVideoButton() const { return NextButton(); }

 private:
  // The open popup that was opened last, or null.
  static const Popup* Latest();
  long openedOrder_ = 0;
};

// What the popups did since the program started (or ResetTally): openings and coins paid.
struct PopupTally {
  int opened = 0;
  long long coins = 0;
  std::map<std::string, int> openedByName;  // openings per popup object name
};
const PopupTally& Tally();
void ResetTally();
// Adds `coins` to the player's coins and to the tally.
void PayCoins(int coins);

// Coins the page-action manager's settings name, with their defaults when no manager runs.
int DailyBonus();              // coins of the daily gift (1000)
int OfflineBonusPerHour();     // coins per whole hour away (200)
int RewardToWatchAnotherVideo();  // coins added on top of every claim (0)
int WelcomeGiftReward();       // coins of the welcome gift (0)

// Asks the page-action manager for a rewarded video. `onOutcome` is called at most once, with
// true when the video earned its reward, and only while `owner` lives; without a manager (or
// without a network that can show a video) it is not called at all.
void WatchRewardedVideo(platform::Component* owner, std::function<void(bool)> onOutcome);
// Shows `msg` as a toast through the page-action manager (only logged without one).
void Toast(const std::string& msg);
// The name of a button's object, or "" when the button is missing or not pressable (inactive,
// non-interactable, or still scaled to nothing by its pop-in).
std::string Pressable(const platform::Ref<platform::GameObject>& button);

}  // namespace engagement
