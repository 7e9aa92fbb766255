// The ad controller: the three network preference orders and the interstitial and rewarded
// request/show operations the page-action manager calls. No ad network is connected in this
// build, so every network reports nothing loaded: requests are logged and end there, shows log
// their fallback and show nothing.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/object.h"

namespace ads {

class AdController : public platform::Component {
 public:
  enum class AdType { Admob = 0, Lumen = 1, IronSource = 2 };
  static const char* AdTypeName(AdType type);

  // The live controller; empty while none exists.
  static inline platform::Ref<AdController> Instance;

  // Network ids. The configuration document replaces the Lumen game id and sets the
  // ironSource app key before it starts those networks.
  std::string AdmobInterstialID;
  std::string AdmobRewardedID;
  bool IsAdMobTest = false;  // use the network's published test ad units instead
  std::string IronSourceID;
  std::string LumenGameID = "1234567A";
  std::string Lumen_Interstitial_PlacementID = "Interstitial_Android";
  std::string Lumen_Rewarded_PlacementID = "Rewarded_Android";

  int possibleInterstitialRequestTypeCount = 2;
  int possibleRewardedRequestTypeCount = 1;
  int possibleBannerRequestTypeCount = 1;
  int RequestInterstitialLoopCheckCount = 0;
  int RequestRewardedLoopCheckCount = 0;
  std::vector<AdType> Interstital_Pref_Order{AdType::Admob, AdType::IronSource};
  std::vector<AdType> Rewarded_Pref_Order{AdType::Admob, AdType::IronSource};
  std::vector<AdType> Banner_Pref_Order{AdType::Admob, AdType::IronSource};

  void RequestAdmobInterstitial();
  void LoadLumen_InterstitialAd();
  void RequestIronSourceInterstitialAd();
  void ShowAdmobInterstitial();
  void Show_LumenInterstitialAd();
  void ShowIronSourceInterstitialAd();
  // Start the Lumen and ironSource networks with `LumenGameID` / `IronSourceID`.
  void InitLumenAds();
  void InitIronsource();

  // Interstitials shown in this run, per network name ("Admob", "Lumen", "IronSource").
  const std::map<std::string, int>& InterstitialsShown() const { return shown_; }

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void Show_NextPossible_InterstitialAd();
  std::map<std::string, int> shown_{{"Admob", 0}, {"IronSource", 0}, {"Lumen", 0}};
};

}  // namespace ads
