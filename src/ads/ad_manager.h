// The page-action manager: the one process-wide component that hears which page opened and
// which action the player took, and decides about interstitials and the promotional popups.
// It also runs start-up: it counts launches, shows the loading panel and opens the menu scene,
// then asks for the launch ad 3 seconds after the menu has loaded. Main thread only.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ads/ad_configs.h"
#include "battle/links.h"
#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/core/scene_manager.h"

namespace platform {
class GameObject;
class Image;
class Text;
}  // namespace platform

namespace ads {

class AdManager : public platform::Component, public battle::AdManagerLink {
 public:
  using PageType = battle::PageType;
  using Actiontype = battle::Actiontype;
  enum class RewardType {
    WelcomeGift = 0,
    Coins = 1,
    DoubleCoins = 2,
    Resume = 3,
    WatchVideoAgain = 4,
    Gift = 5
  };
  enum class RewardDescType {
    WelcomeGift = 0,
    WatchVideo = 1,
    Sharing = 2,
    Rating = 3,
    Notification = 4,
    Gift = 5,
    Other = 6
  };
  enum class e_publisher { Korvel = 0, Dunmoor = 1 };
  enum class GameCategory {
    Driving = 0,
    Simulation = 1,
    Action = 2,
    Racing = 3,
    Casual = 4,
    Tapping = 5,
    Match3 = 6,
    Other = 7
  };
  enum class Ad_Type { Admob = 0, IronSource = 1, Lumen = 2, FB = 3 };

  // The live manager; empty while none exists.
  static inline platform::Ref<AdManager> instance;

  // Settings.
  e_publisher m_publisher = e_publisher::Korvel;
  float menuAdDelay = 1;              // seconds
  int WelcomeGiftReward = 0;          // coins
  int RewardToWatchAnotherVideo = 0;  // coins
  int OfflineBonus_Hour = 200;        // coins per hour
  int DailyBonus = 1000;              // coins
  Ad_Configs M_Ad_Configs = ShippedAdConfigs();
  platform::Ref<platform::GameObject> Loading;  // the loading panel
  platform::Ref<platform::Text> LoadingTxt;
  platform::Ref<platform::Image> LoadingBar;  // fill 0..1
  platform::Ref<platform::GameObject> Upgrades_N_Camera;
  std::string MenuAdTexture;  // picture name; empty: no picture
  std::string ExitAdTexture;

  // Run-time state.
  std::vector<std::string> MgImgList;
  bool IsMenuLoaded = false;
  bool IsMenuAdShown = false;
  bool IsForceHideBannerAd = false;
  bool IsShowBannerAd = false;
  int AdIndexAtRAdsList = -1, AdIndexAtVideoRAdsList = -1, AdIndexAtBannerAdsList = -1;
  battle::RewardVideoCallback RewardSuccessEvent;
  bool RequestRwdFirstTime = false;
  platform::RoutineHandle OpenMenuRoutine;
  float DummyLoadingvalue = 0;       // 0..1
  float DummyLoadingPercentage = 0;  // 0..1
  float FinalLoadingPercentage = 0;  // 0..1
  bool IsLaunchAdChecked = false;
  int SessionCount = 0;  // launches before this one

  // Counts this launch: reads "SessionCount" and stores it plus one in one store transaction,
  // so launches at the same moment each count once (a count at the int limit stays there,
  // logged). The first call of a manager counts, later calls give its answer. Returns the
  // launches counted before this one, or nullopt when the store could not count (logged).
  std::optional<int> CountLaunch();

  // Start-up.
  void LoadFirstScene();
  platform::Routine OpenMenuScene(float waitTime, bool IsFromXml);
  platform::Routine LoadScene();
  void OnSceneLoaded(const platform::Scene& scene);
  void CallForLaunchAd();
  bool isWifi_OR_Data_Availble() const;
  void InitValues();

  // Pages and actions. A value outside its enumeration is refused with a log line.
  void RunActions(PageType CurrentPage, int LvlNo, int score) override;
  void RunActions(Actiontype CurrentAction, int LvlNo, int score) override;
  void RequestAd();
  void ShowAd();
  void SetInitialAdIndex();
  void SetDefaultValues();
  void SetBannerAdIndex();
  bool CheckAndDisplayRateNSharePopUp(int LvlNo);
  void CheckAndDisplayLCpopUp(int LvlNo);
  void CheckAndDisplayLFpopUp(int LvlNo);
  void ShowRatePopUp();
  void ShowSharePopUp();
  // Pre-loads a rewarded video on the first network of RotationVideoAdsList (ironSource loads
  // its own) and sets the rewarded position to 0.
  void RequestRewardVideo();
  // Shows a rewarded video from the rotation position, falling back to any network with a
  // video; `callback` becomes the one pending callback (replacing any other) and receives the
  // video's outcome at most once. With no video anywhere the toast "Reward Ad not available at
  // this time" shows and the callback stays pending. Asked before the run's first rewarded
  // request, it requests first and shows from position 0.
  void ShowRewardVideoWithCallback(battle::RewardVideoCallback callback) override;
  // A rewarded video bound to no page: on success the message " Rewarded " is shown.
  void ShowRewardVideoAd();
  // Called by the ad controller when a rewarded video ends with an outcome: the pending
  // callback, if any, is cleared and then told `isRewarded`. Without one nothing happens.
  void VideoWatchedSuccessfully(bool isRewarded);
  // Waits `waitTime` seconds of game time, then hands `coins` to GrantReward with the
  // description and the type Coins. The routine belongs to this manager and stops with it.
  platform::Routine AddCoinsWithDelay(float waitTime, int coins, RewardDescType TypeofDesc);
  // The reward-grant hook: credits `coins` (> 0) to the player's cash at once; the description
  // and the type are logged. A negative amount is refused with a log line.
  void GrantReward(int coins, RewardDescType TypeofDesc, RewardType type);
  // Shows a short message to the player on the current scene's toast panel.
  void ShowToast(const std::string& msg);
  static const char* RewardTypeName(RewardType type);
  static const char* RewardDescTypeName(RewardDescType type);
  void ShowMoreGames() override;

  // Hooks for callers that do nothing.
  void ShowLeaderBoards() {}
  void ShowAchievements() {}
  void SubmitScore(int) {}
  void UnlockAchievements(int) {}
  void FacebookShare(int) {}
  void EnableParticlesCamera() {}
  void DisableParticlesCamera() {}
  void CheckGoogleSignIn() {}

  // Reports heard in this run, by page or action name, for run summaries.
  const std::map<std::string, int>& PagesSeen() const { return pagesSeen_; }
  const std::map<std::string, int>& ActionsSeen() const { return actionsSeen_; }

  // Social follow, store and privacy pages (defined in ad_manager_social.cpp;
  // ShowMoreGames above opens the store's developer page of m_publisher there too).
  // Addresses the operations below open through the application's OpenURL; settings the
  // start-up scene fills from data/page_links.json. An empty one is logged and nothing opens.
  struct PageAddresses {
    std::string FacebookPage, YoutubePage, TwitterPage, InstagramPage;
    std::string KorvelStorePage, DunmoorStorePage;      // the publisher's developer page
    std::string KorvelPrivacyPage, DunmoorPrivacyPage;  // the publisher's privacy policy
  };
  PageAddresses PageLinks;
  // Open and close the social buttons panel (skipped while none exists).
  void ShowSocialBtns();
  void HideSocialBtns();
  // Open the studio's page on the network and store its "...Used" key as "true"; a reward
  // above 0 coins is credited 2 s later (AddCoinsWithDelay, Sharing).
  void FBLike(int rewardCoins);
  void TwitterFollow(int rewardCoins);
  void InstagramFollow(int rewardCoins);
  void YoutubeSubscribe(int rewardCoins);
  // Opens the privacy-policy page of m_publisher.
  void PrivayPolicyClick();

 protected:
  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void Update() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  bool launchCountTried_ = false;
  std::optional<int> launchesBefore_;

  void ShowLoadingText(float progress);
  // When the menu scene starts loading with no configuration applied: the shipped record's
  // rotation lists replace the start-up's AdMob-only lists, the preference orders are rebuilt
  // and Lumen and ironSource start with the controller's built-in ids. A configuration read
  // later replaces all of this.
  void UseNetworksWithoutConfiguration();
  uint64_t sceneLoadedId_ = 0;
  std::map<std::string, int> pagesSeen_, actionsSeen_;
};

// Marks its own scene object to survive scene loads, when created.
class PersistAcrossScenes : public platform::Component {
 protected:
  void Awake() override;
};

}  // namespace ads
