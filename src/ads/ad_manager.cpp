/*
 * Takes the game from the loading screen to the menu scene, and turns page and button events into
 * ad requests, ad shows and popups. Pages request an interstitial ahead of time and actions show
 * it, so a request has to come first: the list positions stay at -1 until then and ShowAd refuses.
 * The configuration's rotation lists hold network codes, which are translated here into
 * AdController's preference orders; the controller does the network work. A rewarded show parks
 * its callback in RewardSuccessEvent until VideoWatchedSuccessfully hands it the outcome.
 */
#include "ads/ad_manager.h"

#include <algorithm>
#include <climits>
#include <exception>

#include "ads/ad_controller.h"
#include "ads/popup_links.h"
#include "ads/toast_handler.h"
#include "battle/saved_progress.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/time.h"
#include "platform/services/kv_store.h"
#include "platform/services/reachability.h"
#include "platform/services/screen.h"
#include "platform/ui/graphic.h"

namespace ads {
namespace {

using platform::PlayerPrefs;
namespace log = platform::log;

bool Contains(const std::vector<int>& list, int value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// Does nothing when no page of this kind is published, so callers need no check of their own.
template <class Link>
void OpenPopup() {
  if (auto* page = battle::Published<Link>::Get()) page->Open();
}

const char* Bool(bool value) { return value ? "True" : "False"; }

}  // namespace

// ---------------------------------------------------------------- creation and start

void AdManager::Awake() {
  if (!PlayerPrefs::HasKey("Version")) M_Ad_Configs.CurrentVersion = "0";
  instance = platform::Ref<AdManager>(this);
  battle::Published<battle::AdManagerLink>::Set(this, this);
  // The debug flag can switch the log off; it never overrides a log the command line switched
  // off.
  if (M_Ad_Configs.IsDebugOn != 1) log::SetEnabled(false);
  // Dated one full delay into the past so the first ad does not have to wait. With a delay of 30
  // this is -30, and the test in ShowAd, now >= -30 + 30, holds from time 0.
  M_Ad_Configs.LastAdShownTime = static_cast<float>(-M_Ad_Configs.AdDelay);
  InitValues();
}

void AdManager::InitValues() {
  log::Info("*** InitValues");
  IsMenuLoaded = false;
  IsMenuAdShown = false;
  // Until the remote configuration arrives, interstitials and rewarded videos use AdMob only.
  M_Ad_Configs.RotationAdsList = {1};
  M_Ad_Configs.RotationVideoAdsList = {1};
  if (Upgrades_N_Camera) Upgrades_N_Camera->SetActive(false);
}

void AdManager::OnEnable() {
  platform::Ref<AdManager> self(this);
  // The handler tests its own Ref to the manager before calling it. The returned id must be kept,
  // as OnDisable needs it to remove the handler again.
  sceneLoadedId_ = platform::SceneManager::sceneLoaded().Add(
      [self](const platform::Scene& scene) {
        if (self) self->OnSceneLoaded(scene);
      },
      this);
}

void AdManager::OnDisable() {
  platform::SceneManager::sceneLoaded().Remove(sceneLoadedId_);
  sceneLoadedId_ = 0;
}

void AdManager::OnDestroy() {
  battle::Published<battle::AdManagerLink>::Clear(this);
  // Cleared only if it still points here, so destroying an older manager does not unhook one that
  // has since taken its place.
  if (instance.get() == this) instance = {};
}

void AdManager::Start() {
  log::Flow("AdManager Start");
  platform::Screen::sleepTimeout = platform::Screen::kNeverSleep;
  SetInitialAdIndex();
  // The loading bar's stop comes from a source of its own, seeded from the game's first
  // value without drawing from it, so showing a loading bar never shifts the game's random
  // choices.
  platform::RandomSource loadingSource(
      platform::RandomSource(platform::Random::Source()).NextU32());
  // The made-up progress drawn by Update stops at this value, and real progress is drawn only once
  // it has passed it. It must be set before LoadFirstScene starts the loading.
  DummyLoadingvalue = loadingSource.Range(0.3f, 0.7f);
  DummyLoadingPercentage = 0;
  FinalLoadingPercentage = 0;
  if (Loading) Loading->SetActive(true);
  LoadFirstScene();
  // SessionCount is the number of launches before this one. If the launch could not be counted,
  // the stored number is used instead, or 0 when there is none.
  SessionCount = CountLaunch().value_or(PlayerPrefs::GetInt("SessionCount", 0));
  gameObject()->SetName("AdManager");
}

std::optional<int> AdManager::CountLaunch() {
  // One attempt per manager, whether it succeeds or not: later calls get the first answer, so the
  // same launch is not counted twice.
  if (launchCountTried_) return launchesBefore_;
  launchCountTried_ = true;
  int before = 0;
  const bool counted = PlayerPrefs::Transact([&](platform::PrefsTransaction& tx) {
    before = tx.GetInt("SessionCount", 0);
    if (before == INT_MAX) {
      log::Warning(
          "SessionCount: {} launches counted, the most the store holds; the count stays "
          "at {}",
          before, before);
      // Leaves without writing, because adding 1 to INT_MAX would overflow. The old count is still
      // returned as the launches before this one.
      return;
    }
    // With 4 stored, 5 is written and the caller gets 4.
    tx.SetInt("SessionCount", before + 1);
  });
  if (!counted) {
    log::Error("SessionCount: this launch could not be counted (the log above says why)");
    // Still empty at this point, which is how the caller learns that counting failed.
    return launchesBefore_;
  }
  launchesBefore_ = before;
  return launchesBefore_;
}

void AdManager::Update() {
  // Moves the bar by 0.001 a frame until it reaches the stop value or real progress takes over.
  // With a stop of 0.5 that is about 500 frames, so the speed follows the frame rate. Once
  // FinalLoadingPercentage reaches the stop, this branch no longer draws and cannot pull the bar
  // back.
  if (FinalLoadingPercentage < DummyLoadingvalue && DummyLoadingPercentage < DummyLoadingvalue) {
    DummyLoadingPercentage += 0.001f;
    ShowLoadingText(DummyLoadingPercentage);
  }
}

void AdManager::ShowLoadingText(float progress) {
  // The cast cuts off the fraction: a progress of 0.456 reads "Loading 45%". Text and bar are each
  // optional.
  if (LoadingTxt)
    LoadingTxt->SetText("Loading " + std::to_string(static_cast<int>(progress * 100)) + "%");
  if (LoadingBar) LoadingBar->SetFillAmount(progress);
}

// ---------------------------------------------------------------- opening the menu

void AdManager::LoadFirstScene() {
  log::Flow("LoadFirstscene 1111111");
  if (Loading) Loading->SetActive(false);
  // Once the menu has been opened, a further call only hides the loading panel. Before that, a
  // repeated call is allowed and replaces the pending one below.
  if (IsMenuLoaded) return;
  log::Flow("LoadFirstscene 2222");
  if (Loading) Loading->SetActive(true);
  // Stops an earlier wait so that two routines do not both try to open the menu. A call made after
  // the XML data has loaded thus swaps a running 3 second wait for one of 0.
  if (OpenMenuRoutine) StopRoutine(OpenMenuRoutine);
  auto* reader = battle::Published<XMLReaderLink>::Get();
  float wait = 3;
  if (reader && reader->IsXmlDataLoaded()) {
    log::Flow("LoadFirstscene 333333");
    wait = 0;
  } else {
    log::Flow("LoadFirstscene 444444");
  }
  OpenMenuRoutine = StartRoutine(OpenMenuScene(wait, false));
}

platform::Routine AdManager::OpenMenuScene(float waitTime, bool /*IsFromXml*/) {
  log::Flow("openmenuscene waitTime={}", waitTime);
  co_await platform::WaitForSeconds{waitTime};
  // Checked after the wait, since the menu may have been opened in the meantime.
  if (!IsMenuLoaded) {
    auto* reader = battle::Published<XMLReaderLink>::Get();
    // The reader is asked again because the data may have arrived during the wait. If it has not,
    // the shipped lists are put in place before the scene load starts, so the menu does not open
    // with the AdMob-only lists from InitValues.
    if (!reader || !reader->IsXmlDataLoaded()) UseNetworksWithoutConfiguration();
    log::Flow("------------- LoadScene call");
    StartRoutine(LoadScene());
    IsMenuLoaded = true;
  }
}

platform::Routine AdManager::LoadScene() {
  co_await platform::NextFrame{};
  std::shared_ptr<platform::AsyncOperation> load = platform::SceneManager::LoadSceneAsync(1);
  if (!load) co_return;
  log::Info("Pro :{}", load->progress);
  while (!load->isDone) {
    FinalLoadingPercentage = load->progress;
    // Real progress is drawn only above the stop value, so the bar does not jump between two
    // sources. With a stop of 0.5, a progress of 0.3 is stored but not drawn, and 0.6 is drawn
    // while Update falls silent.
    if (FinalLoadingPercentage > DummyLoadingvalue) ShowLoadingText(FinalLoadingPercentage);
    co_await platform::NextFrame{};
  }
}

void AdManager::OnSceneLoaded(const platform::Scene& scene) {
  // Build index 0 and below do not count, so this runs for the first later scene, and the flag
  // keeps it to one time. The launch ad follows 3 seconds after that scene has loaded.
  if (scene.buildIndex <= 0 || IsLaunchAdChecked) return;
  if (Loading) Loading->SetActive(false);
  IsForceHideBannerAd = false;
  Invoke(&AdManager::CallForLaunchAd, 3);
  IsLaunchAdChecked = true;
}

void AdManager::UseNetworksWithoutConfiguration() {
  log::Info(
      "No configuration applied: rotation lists from the shipped record, built-in network ids");
  M_Ad_Configs.RotationAdsList = ShippedAdConfigs().RotationAdsList;
  M_Ad_Configs.RotationVideoAdsList = ShippedAdConfigs().RotationVideoAdsList;
  // The preference orders and counts were built from the earlier lists, so they are rebuilt before
  // the controller initializes Lumen and ironSource.
  SetInitialAdIndex();
  if (AdController* controller = AdController::Instance.get()) {
    controller->InitLumenAds();
    controller->InitIronsource();
  }
}

void AdManager::CallForLaunchAd() { RunActions(Actiontype::Launch_Ad, 1, 0); }

bool AdManager::isWifi_OR_Data_Availble() const {
  auto state = platform::Reachability::internetReachability();
  return state == platform::NetworkReachability::ReachableViaCarrierDataNetwork ||
         state == platform::NetworkReachability::ReachableViaLocalAreaNetwork;
}

// ---------------------------------------------------------------- pages and actions

void AdManager::RunActions(PageType page, int LvlNo, int /*score*/) {
  // The value is used as an index into M_Ad_BannerAtPage below, so anything outside the enum has
  // to be turned away first.
  if (!IsValidPage(page)) {
    log::Error("RunActions: page value {} is not a page; ignored", static_cast<int>(page));
    return;
  }
  ++pagesSeen_[PageTypeName(page)];
  IsShowBannerAd = M_Ad_Configs.M_Ad_BannerAtPage[static_cast<int>(page)].IsActive;
  log::Flow("------- RunActions pageType={} Currentlevelnumber{}", PageTypeName(page), LvlNo);
  auto actionOn = [&](Actiontype a) {
    return M_Ad_Configs.M_Ad_ButtonAction[static_cast<int>(a)].IsActive;
  };
  switch (page) {
    case PageType::Menu:
      log::Info("BBBBBBB Menu");
      // The ad is requested here because the page's Play action will show it later. If that action
      // is switched off in the configuration, nothing would show the ad and it is not loaded.
      // LvlSelection and Upgrade follow the same rule.
      if (actionOn(Actiontype::Menu_Play)) RequestAd();
      log::Info("BBBBBBB Menu IsMenuAdOn =   {}::  IsMenuAdShown=  {}::  MenuAdTexture=  {}",
                M_Ad_Configs.IsMenuAdOn, Bool(IsMenuAdShown), MenuAdTexture);
      // The menu ad opens one time until InitValues resets the flag, and only if it has a texture.
      // The banner is forced off while it is chosen; a later visit to the menu takes the other
      // branch and allows the banner again.
      if (M_Ad_Configs.IsMenuAdOn == 1 && !IsMenuAdShown && !MenuAdTexture.empty()) {
        log::Info("BBBBBBB Menu show menu ad");
        IsForceHideBannerAd = true;
        OpenPopup<MenuAdPageLink>();
        IsMenuAdShown = true;
      } else {
        log::Info("BBBBBBB Menu check banner ad");
        IsForceHideBannerAd = false;
      }
      Invoke(&AdManager::CheckGoogleSignIn, 2);
      break;
    case PageType::LvlSelection:
      if (actionOn(Actiontype::LvlSelection_Play)) RequestAd();
      break;
    case PageType::Upgrade:
      if (actionOn(Actiontype::Upgrade_Play)) RequestAd();
      break;
    case PageType::InGame:
      // No button action is consulted here, unlike on the menu pages: ads being on is enough.
      if (M_Ad_Configs.IsAdsOn == 1) RequestAd();
      IsForceHideBannerAd = false;
      break;
    case PageType::LCPage:
      // The two checks are independent, so a level listed for both can open a rating or sharing
      // popup and a gift or unlock popup.
      CheckAndDisplayRateNSharePopUp(LvlNo);
      CheckAndDisplayLCpopUp(LvlNo);
      break;
    case PageType::LFPage:
      CheckAndDisplayLFpopUp(LvlNo);
      break;
    default:
      break;
  }
}

void AdManager::RunActions(Actiontype action, int LvlNo, int /*score*/) {
  if (!IsValidAction(action)) {
    log::Error("RunActions: action value {} is not an action; ignored", static_cast<int>(action));
    return;
  }
  ++actionsSeen_[ActiontypeName(action)];
  int index = static_cast<int>(action);
  log::Flow("------- RunActions ActionType={} Currentlevelnumber{}::currentActionindex={}",
             ActiontypeName(action), LvlNo, index);
  // The first valid action also requests the first rewarded video. This stands before the IsActive
  // test, so it happens even when the action itself shows no ad.
  if (!RequestRwdFirstTime) {
    RequestRewardVideo();
    RequestRwdFirstTime = true;
  }
  if (!M_Ad_Configs.M_Ad_ButtonAction[index].IsActive) return;
  ShowAd();
  // The launch ad is switched off after its first attempt, whether or not ShowAd let it through.
  if (action == Actiontype::Launch_Ad) M_Ad_Configs.M_Ad_ButtonAction[index].IsActive = false;
}

void AdManager::RequestAd() {
  log::Flow("-------- IIIIIIIIIIIII Request Ad 111111");
  if (M_Ad_Configs.IsAdsOn != 1) return;
  try {
    log::Flow("-------- IIIIIIIIIIIII Request Ad 2222222");
    // Back to the head of the list, which is also what lets ShowAd pass its test for a position of
    // 0 or more. The controller's loop count restarts with it, so each new request begins a fresh
    // round through the networks.
    AdIndexAtRAdsList = 0;
    AdController* controller = AdController::Instance.get();
    if (controller) controller->RequestInterstitialLoopCheckCount = 0;
    if (M_Ad_Configs.RotationAdsList.empty() || !controller) return;
    switch (M_Ad_Configs.RotationAdsList.front()) {
      case 1:
        controller->RequestAdmobInterstitial();
        break;
      case 2:
        controller->LoadLumen_InterstitialAd();
        break;
      case 3:
        controller->RequestIronSourceInterstitialAd();
        break;
      default:
        break;
    }
  } catch (const std::exception& failure) {
    log::Info("Request Ad With Delay exception={}", failure.what());
  }
}

void AdManager::ShowAd() {
  log::Info("IIIIIIIIIIIII ShowAd ");
  const auto& list = M_Ad_Configs.RotationAdsList;
  float now = platform::Time::time();
  // Three conditions: an ad has been requested since the last reset, the list has entries, and the
  // delay has run out. With a delay of 30 and the last ad at 100, the next may come at 130.
  if (AdIndexAtRAdsList >= 0 && !list.empty() &&
      now >= M_Ad_Configs.LastAdShownTime + static_cast<float>(M_Ad_Configs.AdDelay)) {
    AdController* controller = AdController::Instance.get();
    // The position is 0 after a request; a shorter list from a later configuration is refused.
    int code = AdIndexAtRAdsList < static_cast<int>(list.size()) ? list[AdIndexAtRAdsList] : 0;
    switch (code) {
      case 1:
        log::Info("IIIIIIIIIIIII Show Admob Interstitial Ad");
        if (controller) controller->ShowAdmobInterstitial();
        break;
      case 2:
        log::Info("IIIIIIIIIIIII Show Lumen interstitial Ad");
        if (controller) controller->Show_LumenInterstitialAd();
        break;
      case 3:
        log::Info("IIIIIIIIIIIII Show Ironsource interstitial Ad");
        if (controller) controller->ShowIronSourceInterstitialAd();
        break;
      default:
        log::Flow("----------- Ads Not Activated");
        break;
    }
    // The delay restarts from the attempt; the time at which an ad appears or closes plays no
    // part.
    M_Ad_Configs.LastAdShownTime = now;
  } else {
    log::Flow("------- Wait for addelay or Ads Not Activated");
  }
}

void AdManager::SetInitialAdIndex() {
  // Zeroes the request counts that the loops below add to. Without this, a second call would count
  // each network again.
  SetDefaultValues();
  AdController* controller = AdController::Instance.get();
  if (controller) {
    using AdType = AdController::AdType;
    controller->Interstital_Pref_Order.clear();
    controller->Rewarded_Pref_Order.clear();
    controller->Banner_Pref_Order.clear();
    for (int code : M_Ad_Configs.RotationAdsList) {
      // Unknown codes are skipped. A list of {2, 5, 1} gives the order Lumen, Admob and a count of
      // 2.
      if (code < 1 || code > 3) continue;
      controller->Interstital_Pref_Order.push_back(code == 1   ? AdType::Admob
                                                   : code == 2 ? AdType::Lumen
                                                               : AdType::IronSource);
      ++controller->possibleInterstitialRequestTypeCount;
    }
    for (int code : M_Ad_Configs.RotationVideoAdsList) {
      // The count covers only networks that can be asked for a video. A list of {1, 3, 2} gives an
      // order of three networks but a count of 2.
      if (code == 1 || code == 2) {
        controller->Rewarded_Pref_Order.push_back(code == 1 ? AdType::Admob : AdType::Lumen);
        ++controller->possibleRewardedRequestTypeCount;
      } else if (code == 3) {
        // That network loads rewarded videos by itself, so it is never requested.
        controller->Rewarded_Pref_Order.push_back(AdType::IronSource);
      }
    }
    for (int code : M_Ad_Configs.RotationBannerAdsList) {
      // Code 2 has no banner entry, so a list of {2, 3} gives IronSource alone and a count of 1.
      if (code == 1 || code == 3) {
        controller->Banner_Pref_Order.push_back(code == 1 ? AdType::Admob : AdType::IronSource);
        ++controller->possibleBannerRequestTypeCount;
      }
    }
  }
  AdIndexAtRAdsList = -1;
  AdIndexAtVideoRAdsList = -1;
  AdIndexAtBannerAdsList = -1;
  // Must follow the reset to -1: the step from there lands on position 0 when the banner list has
  // entries, and leaves -1 when it is empty.
  SetBannerAdIndex();
}

void AdManager::SetDefaultValues() {
  IsForceHideBannerAd = true;
  if (AdController* controller = AdController::Instance.get()) {
    controller->possibleInterstitialRequestTypeCount = 0;
    controller->possibleRewardedRequestTypeCount = 0;
    controller->possibleBannerRequestTypeCount = 0;
  }
  AdIndexAtRAdsList = -1;
  AdIndexAtVideoRAdsList = -1;
  AdIndexAtBannerAdsList = -1;
  // Worked out again because a newly applied configuration may have brought a different AdDelay.
  M_Ad_Configs.LastAdShownTime = static_cast<float>(-M_Ad_Configs.AdDelay);
}

void AdManager::SetBannerAdIndex() {
  int count = static_cast<int>(M_Ad_Configs.RotationBannerAdsList.size());
  // Steps round the list: with two entries the position goes from -1 to 0, 1 and back to 0. The
  // test for an empty list also prevents a modulo by zero.
  if (count > 0) AdIndexAtBannerAdsList = (AdIndexAtBannerAdsList + 1) % count;
}

bool AdManager::CheckAndDisplayRateNSharePopUp(int LvlNo) {
  log::Flow("---- Check And Display RatePopup Lvno={}", LvlNo);
  bool network = isWifi_OR_Data_Availble();
  // Rating comes before sharing. For a level in both lists, a player who has not rated sees the
  // rating popup; once "IsRated" holds something other than "false", the same level offers sharing
  // instead. A missing key counts as not rated.
  if (network && Contains(M_Ad_Configs.RatingPopInLevels, LvlNo) &&
      PlayerPrefs::GetString("IsRated", "false") == "false") {
    log::Flow("---- Check And Display RatePopup before check ratepop");
    ShowRatePopUp();
  } else if (network && Contains(M_Ad_Configs.SharingPopInLevels, LvlNo)) {
    ShowSharePopUp();
  }
  return false;
}

void AdManager::CheckAndDisplayLCpopUp(int LvlNo) {
  if (!isWifi_OR_Data_Availble()) return;
  // A gift takes precedence: on a level in both lists the unlock popup is not opened.
  if (Contains(M_Ad_Configs.GiftPopInLevels, LvlNo)) {
    OpenPopup<GiftBoxPopUpLink>();
    return;
  }
  if (Contains(M_Ad_Configs.WatchToUnlockPopList_LC, LvlNo) &&
      PlayerPrefs::GetInt("UpgradeSingleItemWatch", 0) == 0) {
    OpenPopup<WatchToUnlockPopUpLink>();
  }
}

void AdManager::CheckAndDisplayLFpopUp(int LvlNo) {
  if (!isWifi_OR_Data_Availble()) return;
  if (Contains(M_Ad_Configs.WatchToUnlockPopList_LF, LvlNo)) OpenPopup<WatchToUnlockPopUpLink>();
}

void AdManager::ShowRatePopUp() { OpenPopup<RatePageLink>(); }
void AdManager::ShowSharePopUp() { OpenPopup<SharePageLink>(); }

void AdManager::RequestRewardVideo() {
  log::Info("RRRRRRRRRRR  RequestRewardVideo");
  try {
    AdController* controller = AdController::Instance.get();
    if (controller) controller->RequestRewardedLoopCheckCount = 0;
    // Set before the early return below, so even a call that requests nothing marks the rewarded
    // rotation as started.
    AdIndexAtVideoRAdsList = 0;
    const auto& list = M_Ad_Configs.RotationVideoAdsList;
    if (list.empty() || !controller) return;
    switch (list.front()) {
      case 1:
        controller->RequestAdmobRewardedAd();
        break;
      case 2:
        controller->LoadLumen_RewardedAd();
        break;
      default:
        break;  // ironSource loads its own videos; other codes name no network
    }
  } catch (const std::exception& failure) {
    log::Info("Request Ad With Delay exception={}", failure.what());
  }
}

void AdManager::ShowRewardVideoWithCallback(battle::RewardVideoCallback callback) {
  log::Info("------------ ShowRewardVideoWithCallback Ad 111111");
  // Replaces a callback still waiting from an earlier call; that one will not be run.
  RewardSuccessEvent = std::move(callback);
  log::Info("------------ ShowRewardVideoWithCallback 22222");
  log::Info("------------ ShowRewardVideoWithCallback 33333");
  if (AdIndexAtVideoRAdsList < 0) {
    // Asked before the run's first rewarded request: request now and show from the first
    // network, which falls back to any network that already has a video.
    log::Info("ShowRewardVideoWithCallback: no rewarded video requested yet; requesting first");
    RequestRewardVideo();
    RequestRwdFirstTime = true;
  }
  AdController* controller = AdController::Instance.get();
  const auto& list = M_Ad_Configs.RotationVideoAdsList;
  // The list is read after the request above, which may have moved the position from -1 to 0. The
  // upper bound matters because the list can be replaced by a shorter one while the position
  // stays.
  if (!controller || AdIndexAtVideoRAdsList < 0 ||
      AdIndexAtVideoRAdsList >= static_cast<int>(list.size())) {
    return;
  }
  switch (list[static_cast<size_t>(AdIndexAtVideoRAdsList)]) {
    case 1:
      controller->ShowAdmobRewardedAd();
      break;
    case 2:
      controller->Show_LumenRewardedAd();
      break;
    case 3:
      controller->ShowIronSourceRewardedVideo();
      break;
    default:
      break;  // no network: nothing shown, no message
  }
}

void AdManager::ShowRewardVideoAd() {
  // One callback for every call.
  static const battle::RewardVideoCallback rewarded = [](bool isRewarded) {
    if (!isRewarded) return;
    // The manager is looked up when the outcome arrives rather than captured, since this static
    // callback can outlive the manager that asked for the video.
    if (auto* manager = AdManager::instance.get()) manager->ShowToast(" Rewarded ");
  };
  ShowRewardVideoWithCallback(rewarded);
}

void AdManager::VideoWatchedSuccessfully(bool isRewarded) {
  if (!RewardSuccessEvent) return;
  // Cleared before it runs, so a second outcome for the same show finds nothing to pay.
  auto callback = std::move(RewardSuccessEvent);
  // Emptied before the call, not after: a callback that asks for another video stores a new one
  // here, and clearing it afterwards would lose it.
  RewardSuccessEvent = nullptr;
  callback(isRewarded);
}

platform::Routine AdManager::AddCoinsWithDelay(float waitTime, int coins,
                                               RewardDescType TypeofDesc) {
  // The coins are credited only after the wait, through the same checks as a direct GrantReward.
  co_await platform::WaitForSeconds{waitTime};
  GrantReward(coins, TypeofDesc, RewardType::Coins);
}

void AdManager::GrantReward(int coins, RewardDescType TypeofDesc, RewardType type) {
  log::Info("GrantReward coins={} desc={} type={}", coins, RewardDescTypeName(TypeofDesc),
            RewardTypeName(type));
  // Zero is ignored quietly, while a negative amount is also logged as an error; neither reaches
  // Addcash, so a reward cannot take cash away. The description and type appear only in the log
  // and do not alter the amount.
  if (coins <= 0) {
    if (coins < 0) log::Error("GrantReward: {} coins is no reward; nothing credited", coins);
    return;
  }
  battle::Upgradepage::Addcash(coins);
}

void AdManager::ShowToast(const std::string& msg) {
  log::Info("--------------------- show msg 11111");
  if (ToastHandler* toast = ToastHandler::Instance.get()) {
    toast->ShowToast(msg);
  } else {
    log::Warning("ShowToast: no toast panel in this scene for \"{}\"", msg);
  }
}

// There is no default case, so a compiler that warns about unhandled enum values can point out a
// newly added one. A value outside the enum falls through to "?".
const char* AdManager::RewardTypeName(RewardType type) {
  switch (type) {
    case RewardType::WelcomeGift: return "WelcomeGift";
    case RewardType::Coins: return "Coins";
    case RewardType::DoubleCoins: return "DoubleCoins";
    case RewardType::Resume: return "Resume";
    case RewardType::WatchVideoAgain: return "WatchVideoAgain";
    case RewardType::Gift: return "Gift";
  }
  return "?";
}

const char* AdManager::RewardDescTypeName(RewardDescType type) {
  switch (type) {
    case RewardDescType::WelcomeGift: return "WelcomeGift";
    case RewardDescType::WatchVideo: return "WatchVideo";
    case RewardDescType::Sharing: return "Sharing";
    case RewardDescType::Rating: return "Rating";
    case RewardDescType::Notification: return "Notification";
    case RewardDescType::Gift: return "Gift";
    case RewardDescType::Other: return "Other";
  }
  return "?";
}

// Keeps the game object this sits on alive when another scene is loaded.
void PersistAcrossScenes::Awake() { platform::DontDestroyOnLoad(gameObject()); }

}  // namespace ads
