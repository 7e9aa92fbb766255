/*
 * Shows the menu ad, rotates one more-games picture per opening and offers one follow button at a
 * time, taking pictures, links and follow actions from the ad manager. Pictures travel by name:
 * the manager holds the name and XMLReader::Picture turns it into a texture. The positions of both
 * rotations live in PlayerPrefs, so they carry on across launches. The menu ad and the social
 * panel publish themselves as links in Awake and withdraw in OnDestroy. The manager may be absent,
 * so it is checked at each use.
 */
#include "config/promo_panels.h"

#include "ads/ad_manager.h"
#include "battle/links.h"
#include "config/xml_reader.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/services/application.h"
#include "platform/services/kv_store.h"
#include "platform/services/printable.h"
#include "platform/tween/tween.h"
#include "platform/ui/graphic.h"

namespace config {
namespace {

namespace log = platform::log;
using platform::PlayerPrefs;
using platform::Tween;
using platform::TweenArgs;

void Show(const platform::Ref<platform::GameObject>& object, bool on) {
  if (object) object->SetActive(on);
}

}  // namespace

// ---------------------------------------------------------------- menu ad

void MenuAdPage::Awake() {
  instance = platform::Ref<MenuAdPage>(this);
  battle::Published<ads::MenuAdPageLink>::Set(this, this);
}

// Only the page that is still registered clears `instance`; a newer page that replaced it in Awake
// stays reachable.
void MenuAdPage::OnDestroy() {
  battle::Published<ads::MenuAdPageLink>::Clear(this);
  if (instance.get() == this) instance = {};
}

void MenuAdPage::Open() {
  auto* manager = ads::AdManager::instance.get();
  Invoke(&MenuAdPage::showMenuAd, manager ? manager->menuAdDelay : 1.0f);
}

void MenuAdPage::showMenuAd() {
  Show(Panel, true);
  if (MenuAdImg) {
    if (auto* manager = ads::AdManager::instance.get()) {
      MenuAdImg->SetTexture(XMLReader::Picture(manager->MenuAdTexture));
    }
    // The fade runs up to alpha 1, so the image has to start at 0 on each showing. It ignores the
    // time scale and so plays while the game is paused.
    MenuAdImg->SetAlpha(0);
    Tween::FadeTo(MenuAdImg->gameObject(),
                  TweenArgs().Set("alpha", 1.0f).Set("time", 1.0f).Set("ignoretimescale", true));
  }
  if (CloseBtn) {
    // ScaleFrom ends at the scale the button has when it is called, so full size is set first. The
    // button springs up from 0 after 2.5 seconds and is whole at about 2.9.
    CloseBtn->transform().SetLocalScale({1, 1, 1});
    Tween::ScaleFrom(CloseBtn.get(), TweenArgs()
                                         .Set("x", 0.0f)
                                         .Set("y", 0.0f)
                                         .Set("time", 0.4f)
                                         .Set("delay", 2.5f)
                                         .Set("easetype", "spring"));
  }
}

// Leaves through Close, so a click runs the same menu actions as closing the page without
// following the ad.
void MenuAdPage::MenuAdClick() {
  auto* manager = ads::AdManager::instance.get();
  const std::string target = manager ? manager->M_Ad_Configs.MenuAdLinkTo : std::string();
  log::Info("MenuAdLink={}", platform::Printable(target));
  platform::Application::OpenURL(target);
  Close();
}

void MenuAdPage::Close() {
  Show(Panel, false);
  if (auto* manager = ads::AdManager::instance.get()) {
    manager->RunActions(ads::AdManager::PageType::Menu, 1, 0);
  }
}

// ---------------------------------------------------------------- more games

void OtherGameController::OnEnable() {
  auto* manager = ads::AdManager::instance.get();
  bool shown = false;
  if (manager && !manager->M_Ad_Configs.MgImgLinkList.empty() && !manager->MgImgList.empty()) {
    // The stored position's successor; a stored position outside the list (a shorter list
    // this launch, the largest integer) starts again at 0.
    const long long next = PlayerPrefs::GetInt("LastShownMGIndex", -1) + 1LL;
    // With three pictures a stored 0 gives 1, while a stored 2 gives 3, which is past the end and
    // becomes 0. With nothing stored, -1 + 1 gives 0 too.
    int i = next >= 0 && next < static_cast<long long>(manager->MgImgList.size())
                ? static_cast<int>(next)
                : 0;
    // Stored before the picture is checked, so a picture that has not arrived uses up its turn and
    // the next opening tries the one after it.
    PlayerPrefs::SetInt("LastShownMGIndex", i);
    OtherGameIndex = i;
    const std::string& name = manager->MgImgList[static_cast<size_t>(i)];
    if (!name.empty()) {
      if (OtherGameImage) OtherGameImage->SetTexture(XMLReader::Picture(name));
      gameObject()->transform().SetLocalScale({0, 0, 0});
      Tween::ScaleTo(gameObject(), TweenArgs()
                                       .Set("scale", platform::Vector3(1, 1, 1))
                                       .Set("time", 1.0f)
                                       .Set("delay", 0.3f)
                                       .Set("islocal", true)
                                       .Set("easetype", "spring"));
      shown = true;
    }
  }
  if (!shown) gameObject()->SetActive(false);
}

void OtherGameController::MGBtnClick() {
  auto* manager = ads::AdManager::instance.get();
  const auto* targets = manager ? &manager->M_Ad_Configs.MgLinkToList : nullptr;
  // Targets are indexed by picture position but their list can be shorter than the picture list,
  // so the index is checked against the targets themselves.
  if (targets && OtherGameIndex >= 0 && OtherGameIndex < static_cast<int>(targets->size())) {
    const std::string& target = (*targets)[static_cast<size_t>(OtherGameIndex)];
    log::Info("MGBtnClick url={}", platform::Printable(target));
    platform::Application::OpenURL(target);
  } else {
    log::Warning("MGBtnClick: picture {} has no link target in the configuration", OtherGameIndex);
  }
  gameObject()->SetActive(false);
}

void OtherGameController::Close() { gameObject()->SetActive(false); }

// ---------------------------------------------------------------- the main menu's slot

void MenuPromotions::OnEnable() { Show(MoreGamesPanel, true); }

void MenuPromotions::OnDisable() {
  if (auto* manager = ads::AdManager::instance.get()) manager->HideSocialBtns();
}

// ---------------------------------------------------------------- social buttons

void SocialBtnsController::Awake() {
  instance = platform::Ref<SocialBtnsController>(this);
  battle::Published<ads::SocialBtnsLink>::Set(this, this);
}

void SocialBtnsController::OnDestroy() {
  battle::Published<ads::SocialBtnsLink>::Clear(this);
  if (instance.get() == this) instance = {};
}

void SocialBtnsController::Open() {
  Show(Panel, true);
  if (FBCoinsTxt) FBCoinsTxt->SetText(std::to_string(FBRewardCoins));
  if (YoutubeCoinsTxt) YoutubeCoinsTxt->SetText(std::to_string(YoutubeRewardCoins));
  if (TwitterCoinsTxt) TwitterCoinsTxt->SetText(std::to_string(TwitterRewardCoins));
  if (InstagramCoinsTxt) InstagramCoinsTxt->SetText(std::to_string(InstagramRewardCoins));
  BtnType = PlayerPrefs::GetInt("ScocialBtnType", 0);
  hideAllBtns();
  GetBtnDisplay();
}

void SocialBtnsController::Close() { Show(Panel, false); }

void SocialBtnsController::hideAllBtns() {
  Show(FacebookBtn, false);
  Show(YoutubeBtn, false);
  Show(TwitterBtn, false);
  Show(InstagramBtn, false);
}

// Shows the first network not yet followed, starting at the stored position, and stores the
// position after it. The store holds the loop's state: each pass reads it and either shows a
// button or moves on, wrapping to 0. With 1 stored and YouTube and Twitter followed, it passes 1
// and 2, shows Instagram at 3 and stores 4; the next call turns 4 into 0 and tries Facebook.
void SocialBtnsController::GetBtnDisplay() {
  static constexpr const char* kKeys[4] = {"FacebookUsed", "YoutubeUsed", "TwitterUsed",
                                           "InstagramUsed"};
  // Same order as kKeys: BtnType indexes both, so a new network needs the same place in each, and
  // the 0..3 bounds have to grow with them.
  const platform::Ref<platform::GameObject>* buttons[4] = {&FacebookBtn, &YoutubeBtn, &TwitterBtn,
                                                           &InstagramBtn};
  hideAllBtns();
  IsFoundPossibility = false;
  auto unused = [](int k) { return PlayerPrefs::GetString(kKeys[k], "false") == "false"; };
  // With every network followed the loop below would never end; returning here leaves all buttons
  // hidden and IsFoundPossibility false.
  if (!unused(0) && !unused(1) && !unused(2) && !unused(3)) return;
  // At least one network is open, so this ends within five steps.
  while (true) {
    BtnType = PlayerPrefs::GetInt("ScocialBtnType", 0);
    if (BtnType >= 0 && BtnType <= 3 && unused(BtnType)) {
      Show(*buttons[BtnType], true);
      IsFoundPossibility = true;
      PlayerPrefs::SetInt("ScocialBtnType", BtnType + 1);
      return;
    }
    // Any stored value outside 0..3 (a damaged store too) starts the round again.
    BtnType = (BtnType < 0 || BtnType >= 3) ? 0 : BtnType + 1;
    PlayerPrefs::SetInt("ScocialBtnType", BtnType);
  }
}

// The manager acts first, so a key it changes during the call already counts when the button is
// chosen. The stored position has moved on, so the search continues with the network after this
// one.
void SocialBtnsController::FacebookBtnClick() {
  if (auto* manager = ads::AdManager::instance.get()) manager->FBLike(FBRewardCoins);
  GetBtnDisplay();
}
void SocialBtnsController::YoutubeBtnClick() {
  if (auto* manager = ads::AdManager::instance.get()) manager->YoutubeSubscribe(YoutubeRewardCoins);
  GetBtnDisplay();
}
void SocialBtnsController::TwitterBtnClick() {
  if (auto* manager = ads::AdManager::instance.get()) manager->TwitterFollow(TwitterRewardCoins);
  GetBtnDisplay();
}
void SocialBtnsController::InstagramBtnClick() {
  if (auto* manager = ads::AdManager::instance.get())
    manager->InstagramFollow(InstagramRewardCoins);
  GetBtnDisplay();
}

}  // namespace config
