/*
 * Plays the rate, share and exit prompts of the start-up scene as a player would, with button
 * clicks, the Back key and taps at screen points. The fixture builds the scene, runs one frame and
 * keeps pointers to the three prompts; each test then opens one and reads what it left behind.
 * Those results live in process-wide state: saved preferences, opened addresses, the time scale
 * and the Android activity. Two tests also raycast the canvases to prove that the open popup is
 * the one a tap reaches.
 */
#include "engagement/prompts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engagement/gift_popups.h"
#include "engagement_fixture.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "platform/services/android_activity.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/widgets.h"
#include "platform/ui/event_system.h"
#include "platform/ui/rect_transform.h"
#include "scenes/engagement_popups.h"

namespace engagement {
namespace {

namespace log = platform::log;
using platform::Application;
using platform::PlayerPrefs;

class PromptsTest : public testing_support::EngagementWorld {
 protected:
  void SetUp() override {
    EngagementWorld::SetUp();
    // One stored session marks a returning player, so the welcome gift of a first launch does not
    // open over the prompts under test.
    PlayerPrefs::SetInt("SessionCount", 1);
    // The activity is shared by the whole process, and its counters are compared with exact
    // numbers, so calls from an earlier test must be gone first.
    platform::AndroidActivity::currentActivity().Reset();
    scenes::BuildStartupEngagement(manager);
    Step();
    rate = RatePage::instance.get();
    share = SharePage::instance.get();
    exit = ExitPopUp::instance.get();
    // A fatal failure in SetUp keeps the test body from running, so no test follows a null prompt
    // pointer.
    ASSERT_TRUE(rate && share && exit);
  }
  void TearDown() override {
    // The exit prompt holds the time scale at 0 while open, and a test may end before closing it.
    // The scale is global, so the next test would start frozen.
    platform::Time::SetTimeScale(1.0f);
    platform::AndroidActivity::currentActivity().Reset();
    EngagementWorld::TearDown();
  }
  void BackKey() {
    keys.TapKey(platform::KeyCode::kEscape);
    Step(2);  // down, then up
  }
  // A menu's rate button, created now.
  platform::Button* MakeRateButton() {
    platform::GameObject* go = Make("Ratebutton");
    auto* button = go->AddComponent<platform::Button>();
    // The handler has not run a frame when this returns; callers step once before they rely on the
    // button's state.
    go->AddComponent<RateBtnHandler>();
    return button;
  }
  platform::ScriptedInput keys;
  RatePage* rate = nullptr;
  SharePage* share = nullptr;
  ExitPopUp* exit = nullptr;
};

TEST_F(PromptsTest, ThreeStarsLeadToTheThankYouWhichStoresTheRatingWithoutTheStore) {
  rate->Open();
  rate->StarClick(3);
  EXPECT_TRUE(On(rate->ThankYouBtn));
  EXPECT_FALSE(On(rate->RateBtn));
  // Stars are counted from 1 but FillStars from 0: StarClick(3) fills up to index 2 and leaves
  // index 3, the fourth star, empty.
  EXPECT_TRUE(On(rate->FillStars[2]));
  EXPECT_FALSE(On(rate->FillStars[3]));
  Click(rate->ThankYouBtn);
  EXPECT_EQ(PlayerPrefs::GetString("IsRated"), "true");
  EXPECT_TRUE(Application::OpenedUrls().empty());
  EXPECT_FALSE(rate->IsOpen());
}

TEST_F(PromptsTest, FiveStarsLeadToTheStorePageOfThisApplication) {
  rate->Open();
  rate->StarClick(5);
  EXPECT_TRUE(On(rate->RateBtn));
  EXPECT_FALSE(On(rate->ThankYouBtn));
  Click(rate->RateBtn);
  // The store route keeps the same flag as the thank-you route, and keeps it as the text "true",
  // not as a number.
  EXPECT_EQ(PlayerPrefs::GetString("IsRated"), "true");
  EXPECT_EQ(Application::OpenedUrls(),
            std::vector<std::string>{"market://details?id=com.brightfield.skydive"});
  EXPECT_FALSE(rate->IsOpen());
}

TEST_F(PromptsTest, ARateButtonStartsInertAfterRatingAndTurnsInertWhenThePlayerRates) {
  platform::Button* before = MakeRateButton();
  Step();
  EXPECT_TRUE(before->interactable());
  before->onClick.Invoke();  // through the manager
  EXPECT_TRUE(rate->IsOpen());
  rate->StarClick(4);
  rate->RateClick();
  EXPECT_FALSE(before->interactable());
  // This button did not exist when the rating was given, so nobody could notify it; it has to find
  // out for itself when it starts.
  platform::Button* after = MakeRateButton();
  Step();
  EXPECT_FALSE(after->interactable());
}

TEST_F(PromptsTest, ADisabledRateButtonIsNotToldOfTheRating) {
  platform::Button* button = MakeRateButton();
  Step();
  // Only the handler is switched off. Its object and the button stay active, so the missing
  // notification can be due to nothing but the disabled component.
  button->GetComponent<RateBtnHandler>()->SetEnabled(false);
  log::Capture capture;
  rate->Open();
  rate->ThankYouClick();
  EXPECT_TRUE(button->interactable());
  EXPECT_FALSE(capture.Contains("InAppSuccessCallBack"));
}

TEST_F(PromptsTest, SharingStoresTheFlagAndCloses) {
  share->Open();
  Click(share->ShareBtn);
  EXPECT_EQ(PlayerPrefs::GetString("IsFBShared"), "true");
  EXPECT_FALSE(share->IsOpen());
}

TEST_F(PromptsTest, TheBackKeyFreezesPlayAndResumesItButLeavesAPauseAlone) {
  // The second case opens the prompt while time already stands at 0. Closing must then restore 0,
  // not 1, or the back key would end a pause that something else had begun.
  struct Case {
    float scaleBefore;
    float scaleAfterClose;
  };
  for (const Case c : {Case{1.0f, 1.0f}, Case{0.0f, 0.0f}}) {
    SCOPED_TRACE(c.scaleBefore);
    platform::Time::SetTimeScale(c.scaleBefore);
    BackKey();
    EXPECT_TRUE(exit->isNativeExtiOpened);
    EXPECT_TRUE(On(exit->PopUp_NoAd));
    EXPECT_EQ(platform::Time::timeScale(), 0.0f);
    BackKey();
    EXPECT_FALSE(exit->isNativeExtiOpened);
    EXPECT_FALSE(On(exit->PopUp_NoAd));
    EXPECT_EQ(platform::Time::timeScale(), c.scaleAfterClose);
    // The remembered pause is cleared on closing, so that it cannot carry over into the next
    // opening.
    EXPECT_FALSE(exit->IsTimeScalezeroAlready);
  }
  // "No" closes as the back key does.
  platform::Time::SetTimeScale(1.0f);
  BackKey();
  exit->NoClick();
  EXPECT_EQ(platform::Time::timeScale(), 1.0f);
}

// What lies under the prompt: a menu button as large as the screen on a canvas below.
TEST_F(PromptsTest, TheOpenExitPromptTakesEveryTapAndHidesWhatLiesUnderItsButtons) {
  platform::GameObject* below = Make("Menucanvas");
  below->AddComponent<platform::Canvas>();
  platform::GameObject* menuButton = Make("Menubutton", &below->transform());
  auto* rect = platform::RectTransform::Of(menuButton);
  // Anchors at opposite corners with a zero size delta stretch the button over its whole parent
  // canvas, so every point tested below lies on it.
  rect->SetAnchorMin({0, 0});
  rect->SetAnchorMax({1, 1});
  rect->SetSizeDelta({0, 0});
  menuButton->AddComponent<platform::Image>();
  int menuClicks = 0;
  menuButton->AddComponent<platform::Button>()->onClick.Add([&menuClicks] { ++menuClicks; });
  auto tap = [this](platform::Vector2 at) {
    // Press and release fall in separate frames, and the finger id ties the release to its own
    // press.
    const int finger = keys.Press(at);
    Step();
    keys.Release(finger);
    Step();
  };
  // Corners, the sides beside the panel, above and below it.
  const std::vector<platform::Vector2> beside{{4, 4},     {1276, 716}, {4, 716},  {1276, 4},
                                              {150, 360}, {1130, 360}, {640, 700}, {640, 30}};
  BackKey();
  ASSERT_TRUE(On(exit->PopUp_NoAd));
  for (const platform::Vector2 at : beside) {
    SCOPED_TRACE(testing::Message() << at.x << ", " << at.y);
    // Hits come topmost first. The raycast shows which element would take the tap, and the tap
    // that follows shows that the menu indeed gets nothing.
    const auto hits = platform::EventSystem::RaycastAll(at);
    ASSERT_FALSE(hits.empty());
    EXPECT_TRUE(hits.front().gameObject->transform().IsChildOf(exit->PopUp_NoAd->transform()))
        << "the topmost element is " << hits.front().gameObject->name();
    tap(at);
  }
  EXPECT_EQ(menuClicks, 0);
  // Right behind YES and NO lies the prompt's own panel, not the menu.
  for (const char* name : {"Exityesbutton", "Exitnobutton"}) {
    SCOPED_TRACE(name);
    auto corners = platform::RectTransform::Of(platform::GameObject::Find(name))->GetWorldCorners();
    // Corners 0 and 2 are diagonally opposite, so half their sum is the centre.
    const platform::Vector3 centre = (corners[0] + corners[2]) * 0.5f;
    const auto hits = platform::EventSystem::RaycastAll({centre.x, centre.y});
    ASSERT_GE(hits.size(), 2u);
    EXPECT_EQ(hits[1].gameObject->name(), "ExitPopUpPanel");
  }
  // Closed, the prompt lets the menu have its taps again.
  BackKey();
  // The same corner was tapped in vain while the prompt was open. One click now proves that the
  // zero above came from the prompt and not from taps that miss the menu button.
  tap(beside.front());
  EXPECT_EQ(menuClicks, 1);
}

TEST_F(PromptsTest, YesLeavesTheProgramThroughTheActivity) {
  BackKey();
  exit->YesClick();
  auto& activity = platform::AndroidActivity::currentActivity();
  // Each call is expected exactly once: the activity goes to the back and is also finished.
  EXPECT_EQ(activity.movedToBack(), 1);
  EXPECT_EQ(activity.finished(), 1);
  EXPECT_TRUE(Application::IsQuitting());
}

TEST_F(PromptsTest, TheExitAdOpensOnlyAConfiguredWebOrStoreAddress) {
  // The test has not set a link yet, and a click must then open nothing.
  exit->ExitAdClick();
  EXPECT_TRUE(Application::OpenedUrls().empty());
  log::Capture capture;
  manager->M_Ad_Configs.ExitAdLinkTo = "https://127.0.0.1/more-games";
  exit->ExitAdClick();
  EXPECT_TRUE(capture.Contains("ExitadLink=https://127.0.0.1/more-games"));
  // Refused in turn for a file scheme, a script scheme and a space inside an otherwise accepted
  // https address.
  for (const char* unsafe : {"file:///etc/passwd", "javascript:alert(1)", "https://a b"}) {
    manager->M_Ad_Configs.ExitAdLinkTo = unsafe;
    exit->ExitAdClick();
  }
  // Comparing the whole list shows both that the refused links were not opened and that the
  // earlier https link was not opened again.
  EXPECT_EQ(Application::OpenedUrls(),
            std::vector<std::string>{"https://127.0.0.1/more-games"});
}

}  // namespace
}  // namespace engagement

namespace engagement {
namespace {

// After a level the share prompt and the gift box may open together; the popup a player is
// asked to answer next must be the one drawn on top, or a tap on its button lands on the other.
TEST_F(PromptsTest, APopupOpenedOverAnotherIsDrawnOnTopSoATapReachesItsButton) {
  GiftBoxPopUp* box = GiftBoxPopUp::instance.get();
  ASSERT_TRUE(box);
  // The order matters: the gift box opens second, so it is the one that has to be on top and to
  // name the button to press.
  share->Open();
  box->Open();
  RunFor(2.1f);  // every button has popped in
  const std::string name = Popup::ButtonToPress();
  ASSERT_EQ(name, "Giftboxvideobutton");
  platform::GameObject* button = platform::GameObject::Find(name);
  ASSERT_TRUE(button);
  auto* rect = button->GetComponent<platform::RectTransform>();
  ASSERT_TRUE(rect);
  const auto corners = rect->GetWorldCorners();
  const platform::Vector3 centre = (corners[0] + corners[2]) * 0.5f;
  const auto hits = platform::EventSystem::RaycastAll({centre.x, centre.y});
  ASSERT_FALSE(hits.empty());
  // The topmost hit may be a graphic inside the button, so the check asks for descent from the
  // button, not for the button itself.
  EXPECT_TRUE(hits.front().gameObject->transform().IsChildOf(button->transform()))
      << "the topmost element there is " << hits.front().gameObject->name();
}

}  // namespace
}  // namespace engagement
