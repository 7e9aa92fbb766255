/*
 * Puts objects together in code and wires them up: each builder creates a canvas or panel, adds
 * its controller component and stores the images, panels and buttons in that controller's fields.
 * A press then runs a small lambda that calls a method of the controller or of the ad manager.
 * BuildConfigObjects is handed the manager and fills it at once, while buttons that need the
 * manager later look it up through AdManager::instance when pressed. The start-up objects carry
 * PersistAcrossScenes; the promotions hang under the main menu page and share its life.
 */
#include "scenes/config_objects.h"

#include "ads/ad_manager.h"
#include "config/page_links.h"
#include "config/promo_panels.h"
#include "config/xml_reader.h"
#include "menus/pages.h"
#include "platform/core/core.h"
#include "platform/ui/ui.h"
#include "scenes/ui_kit.h"

namespace scenes {

using platform::GameObject;

void BuildConfigObjects(ads::AdManager* manager) {
  const config::PageLinkSettings& links = config::ShippedPageLinks();
  manager->PageLinks = links.pages;

  GameObject* reader = platform::CreateGameObject("XMLReader");
  reader->AddComponent<ads::PersistAcrossScenes>();
  reader->AddComponent<config::XMLReader>();

  GameObject* menuAd = MakeCanvas("MenuAdPage", 90);
  menuAd->AddComponent<ads::PersistAcrossScenes>();
  // The component sits on the canvas object, not on MenuAdPanel, so hiding the panel leaves the
  // component's own object active. SocialBtnsController below is placed the same way.
  auto* page = menuAd->AddComponent<config::MenuAdPage>();
  GameObject* panel = MakeGroup(menuAd, "MenuAdPanel", false);
  GameObject* picture = MakeGroup(panel, "MenuAdImg");
  auto* image = picture->AddComponent<platform::RawImage>();
  // The picture is the button's touch area, so it must take ray casts for presses to arrive.
  image->SetRaycastTarget(true);
  platform::Button* open = picture->AddComponent<platform::Button>();
  open->SetTargetGraphic(image);
  open->onClick.Add([page] { page->MenuAdClick(); }, open);
  platform::Button* close =
      MakeButton(panel, "MenuAdCloseBtn", {{0.95f, 0.92f}, {0, 0}, {64, 64}}, [page] { page->Close(); });
  page->Panel = panel;
  page->MenuAdImg = image;
  LabelControl(close, "X", 30);
  page->CloseBtn = close->gameObject();

  GameObject* social = MakeCanvas("SocialBtns", 80);
  social->AddComponent<ads::PersistAcrossScenes>();
  auto* buttons = social->AddComponent<config::SocialBtnsController>();
  GameObject* row = MakeGroup(social, "SocialBtnsPanel", false);
  buttons->Panel = row;
  LabelControl(MakeButton(row, "SocialBtnsCloseBtn", {{0.1f, 0.1f}, {100, 0}, {48, 48}}, [] {
                 // The manager is looked up at the press, not captured, so the button does nothing
                 // when there is no instance.
                 if (auto* m = ads::AdManager::instance.get()) m->HideSocialBtns();
               }),
               "X", 24);
  buttons->FBRewardCoins = links.facebookCoins;
  buttons->YoutubeRewardCoins = links.youtubeCoins;
  buttons->TwitterRewardCoins = links.twitterCoins;
  buttons->InstagramRewardCoins = links.instagramCoins;
  // One row per network: the button's name, the method its press calls, and the two controller
  // fields that receive the button and its coin text. A new network needs a row here and matching
  // members in the controller.
  struct Entry {
    const char* name;
    void (config::SocialBtnsController::*click)();
    platform::Ref<GameObject> config::SocialBtnsController::*button;
    platform::Ref<platform::Text> config::SocialBtnsController::*coins;
  };
  const Entry entries[] = {
      {"FacebookBtn", &config::SocialBtnsController::FacebookBtnClick,
       &config::SocialBtnsController::FacebookBtn, &config::SocialBtnsController::FBCoinsTxt},
      {"YoutubeBtn", &config::SocialBtnsController::YoutubeBtnClick,
       &config::SocialBtnsController::YoutubeBtn, &config::SocialBtnsController::YoutubeCoinsTxt},
      {"TwitterBtn", &config::SocialBtnsController::TwitterBtnClick,
       &config::SocialBtnsController::TwitterBtn, &config::SocialBtnsController::TwitterCoinsTxt},
      {"InstagramBtn", &config::SocialBtnsController::InstagramBtnClick,
       &config::SocialBtnsController::InstagramBtn,
       &config::SocialBtnsController::InstagramCoinsTxt},
  };
  for (const Entry& e : entries) {
    // A copy of the member pointer, so the lambda does not refer to the local table, which is gone
    // once this function returns.
    auto click = e.click;
    platform::Button* b = MakeButton(row, e.name, {{0.1f, 0.1f}, {0, 0}, {120, 48}},
                                     [buttons, click] { (buttons->*click)(); });
    // Starts hidden; the controller gets the reference it needs to show it on the next line.
    b->gameObject()->SetActive(false);
    // Writes through the member pointer: for the "FacebookBtn" row this sets buttons->FacebookBtn,
    // and the next statement sets buttons->FBCoinsTxt.
    buttons->*e.button = b->gameObject();
    buttons->*e.coins = MakeText(b->gameObject(), std::string(e.name) + "Coins",
                                 {{0.5f, 0.5f}, {0, 0}, {120, 48}});
  }
}

namespace {

// A labelled main-menu button that plays the menu's click and then calls the manager.
void ManagerButton(GameObject* parent, const std::string& name, const Place& place,
                   const std::string& label, void (ads::AdManager::*action)()) {
  // The click sound plays even without a manager; only the action is skipped then.
  platform::Button* button = MakeButton(parent, name, place, [action] {
    menus::Menupage::Playbuttonsound();
    if (auto* m = ads::AdManager::instance.get()) (m->*action)();
  });
  MakeText(button->gameObject(), name + "label", {{0.5f, 0.5f}, {0, 0}, place.size}, label);
}

}  // namespace

void BuildMenuPromotions(GameObject* mainMenu) {
  // The panel to the right of the menu's column of buttons. It is switched on below and at
  // every showing of the page, and hides itself while its picture has not arrived.
  GameObject* panel = MakeImage(mainMenu, "OtherGamePanel", {{0.5f, 0.5f}, {420, -20}, {320, 190}},
                                {0.1f, 0.1f, 0.1f, 0.8f}, true)
                          ->gameObject();
  // Kept off while it is put together, so that by the time it is switched on at the end the
  // controller has its image and MenuPromotions has its panel.
  panel->SetActive(false);
  auto* more = panel->AddComponent<config::OtherGameController>();
  // The press handlers hold this Ref and test it, so a press after the controller is destroyed
  // does nothing.
  platform::Ref<config::OtherGameController> ref(more);
  GameObject* picture = MakeGroup(panel, "OtherGameImage");
  auto* image = picture->AddComponent<platform::RawImage>();
  image->SetRaycastTarget(true);
  platform::Button* open = picture->AddComponent<platform::Button>();
  open->SetTargetGraphic(image);
  open->onClick.Add([ref] {
    if (ref) ref->MGBtnClick();
  }, open);
  more->OtherGameImage = image;
  LabelControl(MakeButton(panel, "OtherGameCloseBtn", {{1, 1}, {-18, -18}, {36, 36}}, [ref] {
                 if (ref) ref->Close();
               }),
               "X", 20);
  // Placed on the page and not on the panel, so it stays active while the panel hides itself.
  mainMenu->AddComponent<config::MenuPromotions>()->MoreGamesPanel = panel;
  panel->SetActive(true);

  ManagerButton(mainMenu, "Menumoregamesbutton", Pinned(560, -300, {90, 90}), "MORE",
                &ads::AdManager::ShowMoreGames);
  ManagerButton(mainMenu, "Menufollowbutton", Pinned(450, -300, {90, 90}), "FOLLOW",
                &ads::AdManager::ShowSocialBtns);
  ManagerButton(mainMenu, "Menuprivacybutton", Pinned(-560, 300, {90, 90}), "PRIVACY",
                &ads::AdManager::PrivayPolicyClick);
}

}  // namespace scenes
