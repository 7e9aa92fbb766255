// The manager's social follow, store and privacy operations.
#include "ads/ad_manager.h"
#include "ads/social_links.h"
#include "platform/core/log.h"
#include "platform/services/application.h"
#include "platform/services/kv_store.h"

namespace ads {
namespace {

namespace log = platform::log;

// The single way out to a page for the follow, store and privacy operations. `what` appears only
// in the warning, so it should read well after "for the".
void Open(const char* what, const std::string& address) {
  if (address.empty()) {
    log::Warning("AdManager: no address set for the {}; nothing opened", what);
    return;
  }
  platform::Application::OpenURL(address);
}

}  // namespace

void AdManager::ShowSocialBtns() {
  if (auto* panel = battle::Published<SocialBtnsLink>::Get()) panel->Open();
}

void AdManager::HideSocialBtns() {
  if (auto* panel = battle::Published<SocialBtnsLink>::Get()) panel->Close();
}

namespace {

// Shared body of the four follow operations. FBLike(500) opens the page, stores "FacebookUsed" as
// "true" and has 500 coins credited 2 seconds later; with 0 or less no routine starts. The key is
// written but not read here, so each call with coins starts a payment of its own.
void Follow(AdManager& manager, const char* network, const std::string& address,
            const char* key, int rewardCoins) {
  Open(network, address);
  platform::PlayerPrefs::SetString(key, "true");
  if (rewardCoins > 0) {
    // Started on the manager, which owns the routine, so a payment still waiting ends with it.
    manager.StartRoutine(
        manager.AddCoinsWithDelay(2, rewardCoins, AdManager::RewardDescType::Sharing));
  }
}

}  // namespace

void AdManager::FBLike(int rewardCoins) {
  Follow(*this, "Facebook page", PageLinks.FacebookPage, "FacebookUsed", rewardCoins);
}
void AdManager::TwitterFollow(int rewardCoins) {
  Follow(*this, "Twitter page", PageLinks.TwitterPage, "TwitterUsed", rewardCoins);
}
void AdManager::InstagramFollow(int rewardCoins) {
  Follow(*this, "Instagram page", PageLinks.InstagramPage, "InstagramUsed", rewardCoins);
}
void AdManager::YoutubeSubscribe(int rewardCoins) {
  Follow(*this, "YouTube channel", PageLinks.YoutubePage, "YoutubeUsed", rewardCoins);
}

void AdManager::ShowMoreGames() {
  // A two-way choice: any publisher other than the first gets the second one's page, so a new
  // enumerator needs its own branch here and in PrivayPolicyClick.
  const bool korvel = m_publisher == e_publisher::Korvel;
  Open("publisher's store page", korvel ? PageLinks.KorvelStorePage : PageLinks.DunmoorStorePage);
}

void AdManager::PrivayPolicyClick() {
  const bool korvel = m_publisher == e_publisher::Korvel;
  Open("publisher's privacy page",
       korvel ? PageLinks.KorvelPrivacyPage : PageLinks.DunmoorPrivacyPage);
}

}  // namespace ads
