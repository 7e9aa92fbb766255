/*
 * Runs the rating, share and exit prompts and the menu's rate button. The rating and share prompts
 * publish themselves in Awake and withdraw in OnDestroy, which is how the page-action manager
 * reaches them. A rating is first stored and then announced through RateSuccessCallBack, which
 * makes subscribed rate buttons inert. The exit prompt works apart from these: it listens for
 * Escape and holds the time scale at 0 while it is open.
 */
#include "engagement/prompts.h"

#include "ads/ad_manager.h"
#include "engagement/open_address.h"
#include "engagement/popup_motion.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/input/input.h"
#include "platform/services/android_activity.h"
#include "platform/services/kv_store.h"
#include "platform/ui/ui.h"

namespace engagement {

namespace log = platform::log;
using platform::PlayerPrefs;

namespace {

void SetOn(const platform::Ref<platform::GameObject>& go, bool on) {
  if (go) go->SetActive(on);
}

}  // namespace

// ---------------------------------------------------------------- rating prompt

void RatePage::Awake() {
  Popup::Awake();
  instance = platform::Ref<RatePage>(this);
  battle::Published<ads::RatePageLink>::Set(this, this);
}

void RatePage::OnDestroy() {
  battle::Published<ads::RatePageLink>::Clear(this);
  // Another page may have taken over `instance` in its own Awake; the test keeps this one from
  // wiping that newer reference.
  if (instance.get() == this) instance = {};
  Popup::OnDestroy();
}

// Stars, buttons and count are cleared before the object is switched on, so nothing of an earlier
// answer shows.
void RatePage::Open() {
  for (auto& star : FillStars) SetOn(star, false);
  SetOn(RateBtn, false);
  SetOn(ThankYouBtn, false);
  stars_ = 0;
  gameObject()->SetActive(true);
  SlideInFromY(PopUp, 1000.0f);
}

// Four stars fill indexes 0 to 3 and show RateBtn; three fill 0 to 2 and show ThankYouBtn. Both
// buttons go off first, so a changed answer never leaves the two showing together. The size test
// keeps a StarCount beyond the list from reading past its end.
void RatePage::StarClick(int StarCount) {
  SetOn(RateBtn, false);
  SetOn(ThankYouBtn, false);
  for (int i = 0; i < StarCount && i < static_cast<int>(FillStars.size()); ++i) {
    SetOn(FillStars[static_cast<size_t>(i)], true);
  }
  stars_ = StarCount;
  SetOn(StarCount > 3 ? RateBtn : ThankYouBtn, true);
}

void RatePage::Rated() {
  PlayerPrefs::SetString(kRatedKey, "true");
}

// The rating is stored before the subscribers run, so one that reads the key already finds "true".
void RatePage::RateClick() {
  Rated();
  OpenExternalAddress(StorePageAddress(), "RateClick");
  RateSuccessCallBack.Invoke();
  Close();
}

void RatePage::ThankYouClick() {
  Rated();
  RateSuccessCallBack.Invoke();
  Close();
}

void RatePage::Close() { gameObject()->SetActive(false); }

// Any count from 0 to 4 still asks for the top star; at 5 the answer is the store button, or empty
// while that cannot be pressed.
std::string RatePage::NextButton() const {
  // A player pleased with the game gives five stars, then goes to the store.
  if (stars_ < 5) return kTopStarButton;
  return Pressable(RateBtn);
}

// ---------------------------------------------------------------- share prompt

void SharePage::Awake() {
  Popup::Awake();
  instance = platform::Ref<SharePage>(this);
  battle::Published<ads::SharePageLink>::Set(this, this);
}

void SharePage::OnDestroy() {
  battle::Published<ads::SharePageLink>::Clear(this);
  if (instance.get() == this) instance = {};
  Popup::OnDestroy();
}

void SharePage::Open() {
  gameObject()->SetActive(true);
  SlideInFromY(PopUp, 1000.0f);
  PopIn(CloseBtn, 2.5f, false);
}

void SharePage::ShareClick() {
  // Records the tap itself: the key is written before the manager is asked, and also when there is
  // none.
  PlayerPrefs::SetString(kSharedKey, "true");
  if (auto* manager = ads::AdManager::instance.get()) manager->FacebookShare(0);
  Close();
}

void SharePage::Close() { gameObject()->SetActive(false); }

// ---------------------------------------------------------------- rate button

void RateBtnHandler::OnEnable() {
  platform::Ref<RateBtnHandler> self(this);
  // Renewed at each enabling because OnDisable removes it; the button set-up further down runs
  // only once.
  subscription_ = RatePage::RateSuccessCallBack.Add(
      [self] {
        if (self) self->OnRated();
      },
      this);
  // A second pass would add another click handler, and one press would then ask for the prompt
  // twice.
  if (enabledOnce_) return;
  enabledOnce_ = true;
  auto* button = GetComponent<platform::Button>();
  if (!button) {
    log::Error("RateBtnHandler on '{}': the object has no button", gameObject()->name());
    return;
  }
  // A key that was never written reads as "false", so a new player gets a working button.
  button->SetInteractable(PlayerPrefs::GetString(RatePage::kRatedKey, "false") != "true");
  button->onClick.Add(
      [] {
        if (auto* manager = ads::AdManager::instance.get()) manager->ShowRatePopUp();
      },
      this);
}

void RateBtnHandler::OnDisable() {
  RatePage::RateSuccessCallBack.Remove(subscription_);
  subscription_ = 0;
}

void RateBtnHandler::OnRated() {
  log::Info("-------------- InAppSuccessCallBack");
  if (auto* button = GetComponent<platform::Button>()) button->SetInteractable(false);
}

// ---------------------------------------------------------------- exit prompt

void ExitPopUp::Awake() {
  instance = platform::Ref<ExitPopUp>(this);
  SetOn(PopUp_NoAd, false);
}

void ExitPopUp::OnDestroy() {
  if (instance.get() == this) instance = {};
}

void ExitPopUp::Update() {
  if (!platform::Input::GetKeyDown(platform::KeyCode::kEscape)) return;
  // The flag decides, not the panel's state, so toggling and freezing work even when PopUp_NoAd is
  // not set.
  isNativeExtiOpened ? Hide() : Show();
}

void ExitPopUp::Show() {
  if (PopUp_NoAd) {
    PopUp_NoAd->SetActive(true);
    PopUp_NoAd->transform().SetLocalPosition(platform::Vector3(0.0f));
  }
  isNativeExtiOpened = true;
  // Remembers a freeze that someone else made. If the game was paused at 0, Hide leaves it at 0;
  // if it ran at 1, Hide brings back 1.
  if (platform::Time::timeScale() == 0.0f) {
    IsTimeScalezeroAlready = true;
  } else {
    platform::Time::SetTimeScale(0.0f);
  }
}

void ExitPopUp::Hide() {
  SetOn(PopUp_NoAd, false);
  isNativeExtiOpened = false;
  if (!IsTimeScalezeroAlready) platform::Time::SetTimeScale(1.0f);
  // Cleared only after the test above has used it, so the next Show judges the time scale afresh.
  IsTimeScalezeroAlready = false;
}

void ExitPopUp::NoClick() {
  // Without this test, a call while the prompt is closed would set the time scale to 1 and wake a
  // paused game.
  if (isNativeExtiOpened) Hide();
}

void ExitPopUp::YesClick() {
  auto& activity = platform::AndroidActivity::currentActivity();
  activity.moveTaskToBack(true);
  activity.finish();
}

void ExitPopUp::ExitAdClick() {
  const auto* manager = ads::AdManager::instance.get();
  // No manager and no configured link both end up as an empty string, so one test covers the two
  // cases.
  const std::string link = manager ? manager->M_Ad_Configs.ExitAdLinkTo : std::string();
  if (link.empty()) return;
  log::Info("ExitadLink={}", link);
  OpenExternalAddress(link, "ExitAdClick");
}

}  // namespace engagement
