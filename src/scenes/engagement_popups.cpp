/*
 * Builds the engagement popups from code and connects their controls to the popup components.
 * MakePopup creates the screen-wide shade with the component and an inner panel; each builder then
 * fills the panel, stores the parts in the component's fields, and uses Bind to turn presses into
 * calls on that component. BuildStartupEngagement also copies settings into the ad manager and
 * puts its popups on a canvas that survives scene changes. BuildMenuEngagement makes a separate
 * canvas without that persistence, so it has to run again for each new menu scene. The offer
 * components are added after the popups they sit beside are built.
 */
#include "scenes/engagement_popups.h"

#include <string>

#include "ads/ad_manager.h"
#include "engagement/date_controller.h"
#include "engagement/engagement_data.h"
#include "engagement/gift_popups.h"
#include "engagement/notification_handler.h"
#include "engagement/opening_rule.h"
#include "engagement/prompts.h"
#include "engagement/timed_rewards.h"
#include "engagement/watch_to_unlock.h"
#include "platform/core/core.h"
#include "platform/render/camera.h"
#include "platform/render/render_state.h"
#include "platform/ui/ui.h"
#include "scenes/ui_kit.h"

namespace scenes {

using namespace platform;
using namespace engagement;

namespace {

const Vector2 kMid{0.5f, 0.5f};
// Places a control by its offset from the parent's centre, so At(0, -140) lies 140 units below the
// middle of the panel.
Place At(float x, float y, Vector2 size = {220, 70}) { return {kMid, {x, y}, size}; }

// A popup: its object (covering the screen, taking every touch so nothing below reacts) and
// the panel that slides in.
template <class T>
T* MakePopup(GameObject* canvas, const std::string& name, GameObject*& panel) {
  // The component goes on the shade and the panel is its child, so switching the shade's object
  // off hides the whole popup. The panel is handed back through the reference parameter, and the
  // caller must store it in the component's PopUp field itself.
  Image* shade = MakeCoverImage(canvas, name, {0, 0, 0, 0.6f}, true);
  T* popup = shade->gameObject()->template AddComponent<T>();
  panel = MakeImage(shade->gameObject(), name + "Panel", At(0, 0, {700, 460}),
                    {0.15f, 0.18f, 0.25f, 1}, true)
              ->gameObject();
  return popup;
}

// Makes a labelled button whose press calls `action` with the popup. The popup is held as a Ref
// and tested at the press, so a button that outlives its popup does nothing. Buttons narrower than
// 100 get the larger font: a 70 wide "X" is drawn at 26, while a 100 wide star and the 220 wide
// default use 22.
template <class T, class F>
GameObject* Bind(GameObject* parent, const std::string& name, const Place& place, T* popup,
                 F action, const std::string& label) {
  Ref<T> ref(popup);
  Button* button = MakeButton(parent, name, place, [ref, action] {
    if (ref) action(*ref);
  });
  MakeLabel(button->gameObject(), name + "label", {kMid, {0, 0}, place.size}, label,
            place.size.x < 100 ? 26 : 22);
  return button->gameObject();
}

void BuildWelcomeGift(GameObject* canvas) {
  GameObject* panel = nullptr;
  auto* page = MakePopup<WelcomeGiftPage>(canvas, "WelcomeGiftPage", panel);
  page->PopUp = panel;
  MakeLabel(panel, "Welcometitle", At(0, 150, {500, 60}), "WELCOME, SOLDIER!", 34);
  // The amount is written into the text once, when the popup is built. It comes from the same
  // setting that BuildStartupEngagement copies into the manager, so change it in the data and not
  // here.
  page->Desc = MakeLabel(panel, "Welcomedesc", At(0, 40, {600, 60}),
                         std::to_string(ShippedEngagementData().WelcomeGiftReward) +
                             " coins to start your campaign",
                         26);
  page->ClaimBtn = Bind(
      panel, "Welcomeclaimbutton", At(0, -140), page, [](WelcomeGiftPage& p) { p.claimBtnClick(); },
      "CLAIM");
}

void BuildGiftBox(GameObject* canvas) {
  GameObject* panel = nullptr;
  auto* box = MakePopup<GiftBoxPopUp>(canvas, "GiftBoxPopUp", panel);
  box->PopUp = panel;
  MakeLabel(panel, "Giftboxtitle", At(0, 150, {500, 60}), "A GIFT FOR YOU", 34);
  box->ContinueBtn = Bind(
      panel, "Giftboxvideobutton", At(0, -60, {300, 80}), box,
      [](GiftBoxPopUp& p) { p.ContinueBtnClick(); }, "WATCH AND OPEN");
  box->NoThanksBtn = Bind(
      panel, "Giftboxnothanksbutton", At(0, -170), box,
      [](GiftBoxPopUp& p) { p.NoThanksBtnClick(); }, "NO THANKS");
}

void BuildCoinsAdded(GameObject* canvas) {
  GameObject* panel = nullptr;
  auto* coins = MakePopup<CoinsAddedPopUp>(canvas, "CoinsAddedPopUp", panel);
  coins->PopUp = panel;
  // Both texts are placeholders, since the amount is not known when the popup is built. The
  // component holds them so they can be filled in later.
  coins->Desc = MakeLabel(panel, "Coinsaddeddesc", At(0, 150, {600, 60}), "", 26);
  coins->RewardDesc = MakeLabel(panel, "Coinsaddedamount", At(0, 60, {600, 60}), "0", 26);
  coins->Claim2XBtn = Bind(
      panel, "Coinsaddeddoublebutton", At(0, -60, {300, 80}), coins,
      [](CoinsAddedPopUp& p) { p.Claim2XBtnClick(); }, "CLAIM 2X");
  coins->ClaimBtn = Bind(
      panel, "Coinsaddedclaimbutton", At(0, -170), coins,
      [](CoinsAddedPopUp& p) { p.ClaimBtnClick(); }, "CLAIM");
}

void BuildRate(GameObject* canvas) {
  GameObject* panel = nullptr;
  auto* rate = MakePopup<RatePage>(canvas, "RatePage", panel);
  rate->PopUp = panel;
  MakeLabel(panel, "Ratetitle", At(0, 160, {500, 60}), "ENJOYING THE GAME?", 34);
  for (int star = 1; star <= 5; ++star) {
    // Five stars centred on the panel, 120 apart: star 1 at -240, star 3 at 0, star 5 at 240. With
    // buttons 100 wide this leaves gaps of 20.
    const float x = -240.0f + 120.0f * static_cast<float>(star - 1);
    // The fifth star takes its name from RatePage's constant, so the two cannot drift apart; the
    // others are "Ratestar1" to "Ratestar4".
    const std::string name = star == 5 ? RatePage::kTopStarButton : "Ratestar" + std::to_string(star);
    // `star` is captured by value, so each button reports its own number from 1 to 5 and not the
    // loop's last value.
    GameObject* button =
        Bind(panel, name, At(x, 40, {100, 100}), rate, [star](RatePage& p) { p.StarClick(star); },
             "*");
    // Added in star order, so FillStars[0] is the fill of star 1 and FillStars[4] that of star 5.
    // The fill is a child of its button, slightly smaller than it.
    rate->FillStars.emplace_back(
        MakeImage(button, name + "fill", {kMid, {0, 0}, {90, 90}}, {1, 0.85f, 0.1f, 1})
            ->gameObject());
  }
  rate->RateBtn = Bind(
      panel, "Ratestorebutton", At(0, -140, {300, 80}), rate, [](RatePage& p) { p.RateClick(); },
      "RATE US");
  // Takes exactly the same place and size as the store button above, so the two cover each other
  // if both are shown at once.
  rate->ThankYouBtn = Bind(
      panel, "Ratethankyoubutton", At(0, -140, {300, 80}), rate,
      [](RatePage& p) { p.ThankYouClick(); }, "THANK YOU");
  Bind(panel, "Rateclosebutton", At(300, 190, {70, 70}), rate, [](RatePage& p) { p.Close(); },
       "X");
}

void BuildShare(GameObject* canvas) {
  GameObject* panel = nullptr;
  auto* share = MakePopup<SharePage>(canvas, "SharePage", panel);
  share->PopUp = panel;
  MakeLabel(panel, "Sharetitle", At(0, 150, {500, 60}), "TELL YOUR FRIENDS", 34);
  share->ShareBtn = Bind(
      panel, "Sharebutton", At(0, -60, {300, 80}), share, [](SharePage& p) { p.ShareClick(); },
      "SHARE");
  share->CloseBtn = Bind(
      panel, "Shareclosebutton", At(300, 190, {70, 70}), share, [](SharePage& p) { p.Close(); },
      "X");
}

void BuildWatchToUnlock(GameObject* canvas, ads::AdManager* manager) {
  GameObject* panel = nullptr;
  auto* offer = MakePopup<WatchToUnlockPopUp>(canvas, "WatchToUnlockPopUp", panel);
  offer->PopUp = panel;
  // Must be set before the model loop at the end of this function, which reads the list back from
  // the component.
  offer->UnlockUpgradeIndexs = ShippedEngagementData().UnlockUpgradeIndexs;
  // The offer and the congratulations are separate groups on one panel, so each can be switched
  // with its own title and button. NO THANKS hangs on the panel itself and is not hidden with
  // either group.
  GameObject* watch = MakeGroup(panel, "WatchTounlockPop");
  MakeLabel(watch, "Watchtounlocktitle", At(0, 170, {500, 50}), "UNLOCK THIS GUN FOR FREE", 34);
  offer->WatchBtn = Bind(
      watch, "Watchtounlockbutton", At(0, -120, {300, 80}), offer,
      [](WatchToUnlockPopUp& p) { p.WatchToUnlockBtnClick(); }, "WATCH VIDEO");
  offer->WatchTounlockPop = watch;
  GameObject* congrats = MakeGroup(panel, "CongratulationsPop");
  MakeLabel(congrats, "Congratulationstitle", At(0, 170, {500, 50}), "CONGRATULATIONS!", 34);
  offer->ContinueBtn = Bind(
      congrats, "Watchtounlockcontinuebutton", At(0, -120, {300, 80}), offer,
      [](WatchToUnlockPopUp& p) { p.ContinueBtnClick(); }, "CONTINUE");
  offer->CongratulationsPop = congrats;
  // Declining calls the same method as CONTINUE, so a change to ContinueBtnClick affects both ways
  // out.
  offer->NoThanksBtn = Bind(
      panel, "Watchtounlocknothanksbutton", At(0, -200), offer,
      [](WatchToUnlockPopUp& p) { p.ContinueBtnClick(); }, "NO THANKS");
  // The item camera renders the gun models in front of it.
  GameObject* camera = CreateGameObject("Upgrades_N_Camera", &canvas->transform());
  camera->AddComponent<Camera>()->SetFieldOfView(40.0f);
  // Set in world space, about a thousand units above the origin and so away from anything built
  // near it. If the parents add no rotation or scale, a model at local (0, -0.3, 4) ends up at (0,
  // 1001, 0).
  camera->transform().SetPosition({0, 1001.3f, -4.0f});
  camera->SetActive(false);
  // The camera starts switched off, and the manager receives the reference. Without a manager it
  // is still built, because the models below need it as their parent.
  if (manager) manager->Upgrades_N_Camera = camera;
  for (int gun : offer->UnlockUpgradeIndexs) {
    GameObject* model = CreateGameObject("Unlockgunmodel" + std::to_string(gun), &camera->transform());
    auto* renderer = model->AddComponent<MeshRenderer>();
    // The box's length grows with the gun's index so the models differ: index 0 gives 0.9, index 5
    // gives 1.0.
    renderer->SetShape(PrimitiveType::kCube, {0.9f + 0.02f * static_cast<float>(gun), 0.25f, 0.1f});
    model->transform().SetLocalPosition({0, -0.3f, 4.0f});
    model->SetActive(false);
    // Models follow the order of UnlockUpgradeIndexs, not the gun numbers. With a list of 3 and 7,
    // the model for gun 7 is AllUpgrades[1].
    offer->AllUpgrades.emplace_back(model);
  }
}

void BuildExit(GameObject* canvas) {
  // The holder covers the screen like its shade, so the shade takes every tap beside the panel
  // and the panel hides what lies under YES and NO.
  GameObject* holder = MakeGroup(canvas, "ExitPopUp");
  // Unlike the MakePopup popups, the component sits on a holder above the shade. Hiding the shade
  // therefore leaves the component's object active.
  auto* exit = holder->AddComponent<ExitPopUp>();
  Image* shade = MakeCoverImage(holder, "ExitPopUpShade", {0, 0, 0, 0.92f}, true);
  // This is the shade and not the panel, so switching it shows or hides the dimming, the panel and
  // the buttons together.
  exit->PopUp_NoAd = shade->gameObject();
  GameObject* panel = MakeImage(shade->gameObject(), "ExitPopUpPanel", At(0, 0, {700, 460}),
                                {0.15f, 0.18f, 0.25f, 1}, true)
                          ->gameObject();
  MakeText(panel, "Exittitle", At(0, 120, {500, 60}), "LEAVE THE GAME?")->SetFontSize(36);
  Bind(panel, "Exityesbutton", At(-150, -60), exit, [](ExitPopUp& p) { p.YesClick(); }, "YES");
  Bind(panel, "Exitnobutton", At(150, -60), exit, [](ExitPopUp& p) { p.NoClick(); }, "NO");
  Bind(panel, "Exitadbutton", At(0, -180, {400, 70}), exit, [](ExitPopUp& p) { p.ExitAdClick(); },
       "MORE GAMES");
}

}  // namespace

void BuildStartupEngagement(ads::AdManager* manager) {
  const EngagementData& data = ShippedEngagementData();
  // Without a manager these settings are skipped, but the popups are still built.
  if (manager) {
    manager->WelcomeGiftReward = data.WelcomeGiftReward;
    manager->RewardToWatchAnotherVideo = data.RewardToWatchAnotherVideo;
  }
  // The timed rewards' clock, kept for the whole run so the menu offers them once per launch.
  GameObject* clock = CreateGameObject("DateController");
  clock->AddComponent<ads::PersistAcrossScenes>();
  clock->AddComponent<DateController>();

  GameObject* reminders = CreateGameObject("NotificationHandler");
  auto* handler = reminders->AddComponent<NotificationHandler>();
  handler->Allnotificaiontexts = data.Allnotificaiontexts;
  handler->AllTimervalueinhrs = data.AllTimervalueinhrs;

  // Popups over every scene, under the toast.
  GameObject* canvas = MakeCanvas("EngagementPopups", 105);
  // The popups are children of this canvas, so this one component keeps them across scene changes.
  canvas->AddComponent<ads::PersistAcrossScenes>();
  BuildWelcomeGift(canvas);
  BuildGiftBox(canvas);
  BuildCoinsAdded(canvas);
  BuildRate(canvas);
  BuildShare(canvas);
  BuildWatchToUnlock(canvas, manager);
  BuildExit(canvas);
  // Created last, when the popup canvas is complete.
  CreateGameObject("WelcomeGiftOffer")->AddComponent<WelcomeGiftOffer>();
}

void BuildMenuEngagement(GameObject* menuPage) {
  // The order of 50 keeps these popups below the start-up popups' canvas, which uses 105.
  GameObject* canvas = MakeCanvas("Timedrewards", 50);
  {
    GameObject* panel = nullptr;
    auto* daily = MakePopup<DailyGiftPage>(canvas, "DailyGiftPage", panel);
    daily->PopUp = panel;
    MakeLabel(panel, "Dailygifttitle", At(0, 170, {500, 50}), "DAILY GIFT", 34);
    daily->RewardValueTxt = MakeLabel(panel, "Dailygiftcoins", At(0, 80, {600, 60}), "0", 26);
    // A translucent tint over the panel, switched off on the next line until the component shows
    // it through this field.
    daily->CoinEffect = MakeCoverImage(panel, "Dailygifteffect", {1, 0.85f, 0.1f, 0.3f})->gameObject();
    daily->CoinEffect->SetActive(false);
    daily->ClaimDouble = Bind(
        panel, "Dailygiftdoublebutton", At(0, -40, {300, 80}), daily,
        [](DailyGiftPage& p) { p.ClaimVideoBtnClick(); }, "CLAIM 2X");
    daily->Claim = Bind(
        panel, "Dailygiftclaimbutton", At(0, -150), daily, [](DailyGiftPage& p) { p.ClaimBtnClick(); },
        "CLAIM");
    daily->CloseBtn = Bind(
        panel, "Dailygiftclosebutton", At(300, 190, {70, 70}), daily,
        [](DailyGiftPage& p) { p.Close(); }, "X");
  }
  {
    GameObject* panel = nullptr;
    auto* offline = MakePopup<OfflineEarningsPage>(canvas, "OfflineEarningsPage", panel);
    offline->PopUp = panel;
    MakeLabel(panel, "Offlinetitle", At(0, 170, {500, 50}), "WHILE YOU WERE AWAY", 34);
    offline->CoinsTxt = MakeLabel(panel, "Offlinecoins", At(0, 80, {600, 60}), "0", 26);
    offline->CoinsBlastEffect =
        MakeCoverImage(panel, "Offlineeffect", {1, 0.85f, 0.1f, 0.3f})->gameObject();
    offline->CoinsBlastEffect->SetActive(false);
    offline->ClaimDouble = Bind(
        panel, "Offlinedoublebutton", At(0, -40, {300, 80}), offline,
        [](OfflineEarningsPage& p) { p.Claim_DoubleClick(); }, "CLAIM 2X");
    offline->Claim = Bind(
        panel, "Offlineclaimbutton", At(0, -150), offline,
        [](OfflineEarningsPage& p) { p.ClaimBtnClick(); }, "CLAIM");
  }
  // Added once both popups exist with their fields filled, so the opening rule does not meet a
  // half-built page.
  canvas->AddComponent<TimedRewardOffer>();
  // The rate button sits in the menu's top row, beside the settings button.
  Button* rate = MakeButton(menuPage, "Menuratebutton", Pinned(450, 300, {90, 90}), [] {});
  MakeLabel(rate->gameObject(), "Menuratebuttonlabel", {kMid, {0, 0}, {90, 90}}, "RATE", 17);
  // The button was made with an empty click action, so its behaviour has to come from this
  // component on the same object.
  rate->gameObject()->AddComponent<RateBtnHandler>();
}

}  // namespace scenes
