// The promotional panels around the menu: the menu ad, the more-games panel and the social
// follow buttons. Every address they open goes through the application's OpenURL. Main thread.
#pragma once

#include <string>

#include "ads/popup_links.h"
#include "ads/social_links.h"
#include "platform/core/component.h"
#include "platform/core/object.h"

namespace platform {
class GameObject;
class RawImage;
class Text;
}  // namespace platform

namespace config {

// The full-screen menu ad. The component sits on an always-active holder; `Panel` is what
// shows and hides, so the page is reachable while hidden.
class MenuAdPage : public platform::Component, public ads::MenuAdPageLink {
 public:
  static inline platform::Ref<MenuAdPage> instance;
  platform::Ref<platform::GameObject> Panel;
  platform::Ref<platform::RawImage> MenuAdImg;  // shows the manager's MenuAdTexture
  platform::Ref<platform::GameObject> CloseBtn;

  // Shows the panel after the manager's menuAdDelay seconds.
  void Open() override;
  void showMenuAd();
  void Close();
  void MenuAdClick();
  void SetMenuAdTexture() {}

 protected:
  void Awake() override;
  void OnDestroy() override;
};

// The more-games panel: one picture of another app, the next one of the configuration's list
// each time the panel is switched on; it hides itself while that picture has not arrived.
class OtherGameController : public platform::Component {
 public:
  platform::Ref<platform::RawImage> OtherGameImage;
  int OtherGameIndex = 0;  // position in the manager's MgImgList shown now

  void MGBtnClick();
  void Close();

 protected:
  void OnEnable() override;
};

// Sits on the main menu page: each time the page shows, the more-games panel is switched on
// again (it then shows its next picture or hides itself), and when the page goes the social
// panel closes with it.
class MenuPromotions : public platform::Component {
 public:
  platform::Ref<platform::GameObject> MoreGamesPanel;  // holds the OtherGameController

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

// One follow button at a time for the four networks, in the order Facebook, YouTube,
// Twitter, Instagram, skipping networks the player already followed.
class SocialBtnsController : public platform::Component, public ads::SocialBtnsLink {
 public:
  static inline platform::Ref<SocialBtnsController> instance;
  platform::Ref<platform::GameObject> Panel;
  platform::Ref<platform::GameObject> FacebookBtn, YoutubeBtn, TwitterBtn, InstagramBtn;
  platform::Ref<platform::Text> FBCoinsTxt, YoutubeCoinsTxt, TwitterCoinsTxt, InstagramCoinsTxt;
  int FBRewardCoins = 0, YoutubeRewardCoins = 0, TwitterRewardCoins = 0,
      InstagramRewardCoins = 0;  // coins promised for following, at least 0
  int BtnType = 0;  // 0 Facebook, 1 YouTube, 2 Twitter, 3 Instagram
  bool IsFoundPossibility = false;

  void Open() override;
  void Close() override;
  void hideAllBtns();
  void GetBtnDisplay();
  void FacebookBtnClick();
  void YoutubeBtnClick();
  void TwitterBtnClick();
  void InstagramBtnClick();

 protected:
  void Awake() override;
  void OnDestroy() override;
};

}  // namespace config
