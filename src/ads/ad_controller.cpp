#include "ads/ad_controller.h"

#include "platform/core/log.h"

namespace ads {

const char* AdController::AdTypeName(AdType type) {
  switch (type) {
    case AdType::Admob:
      return "Admob";
    case AdType::Lumen:
      return "Lumen";
    case AdType::IronSource:
      return "IronSource";
  }
  return "?";
}

void AdController::Awake() { Instance = platform::Ref<AdController>(this); }

void AdController::OnDestroy() {
  if (Instance.get() == this) Instance = {};
}

void AdController::InitLumenAds() {
  platform::log::Info("Lumen: no network connected, game id {} kept", LumenGameID);
}

void AdController::InitIronsource() {
  platform::log::Info("ironSource: no network connected, app key {} kept", IronSourceID);
}

// No network is connected: a request is recorded in the loop count and nothing loads.
void AdController::RequestAdmobInterstitial() {
  platform::log::Info("IIIIIIIIIIIIII Request Admob Interstitial 1111111");
  ++RequestInterstitialLoopCheckCount;
  platform::log::Info("Admob interstitial: no network connected, nothing loaded");
}

void AdController::LoadLumen_InterstitialAd() {
  platform::log::Info("IIIIIIIIII Loading Lumen  1111111 Interstitial Ad: ");
  ++RequestInterstitialLoopCheckCount;
  platform::log::Info("Lumen interstitial: no network connected, nothing loaded");
}

void AdController::RequestIronSourceInterstitialAd() {
  platform::log::Info("IIIIIIIIIIIIII Request IS Interstitial 111111");
  ++RequestInterstitialLoopCheckCount;
  platform::log::Info("IronSource interstitial: no network connected, nothing loaded");
}

void AdController::ShowAdmobInterstitial() {
  platform::log::Info("IIIIIIIIIIIIII ShowAdmobInterstitial 111111111");
  platform::log::Info("IIIIIIIIIIIIII Call Show_NextPossible_InterstitialAd");
  Show_NextPossible_InterstitialAd();
}

void AdController::Show_LumenInterstitialAd() {
  platform::log::Info("IIIIIIIIII Show_LumenInterstitialAd 111111 GameID=");
  platform::log::Info("IIIIIIIIII Call Show_NextPossible_InterstitialAd");
  Show_NextPossible_InterstitialAd();
}

void AdController::ShowIronSourceInterstitialAd() {
  platform::log::Info("IIIIIIIII Show IronSource Interstitial is Available=False");
  platform::log::Info(
      "IIIIIIIII Show IronSource Interstitial Call Show_NextPossible_InterstitialAd");
  Show_NextPossible_InterstitialAd();
}

void AdController::Show_NextPossible_InterstitialAd() {
  platform::log::Info("----- IIIIIIIII Show_NextPossible_InterstitialAd");
  // Nothing is loaded on any network, so no entry of the order can show.
  for (size_t i = 0; i < Interstital_Pref_Order.size(); ++i) {
    platform::log::Info("----- IIIIIIIII Interstital ad not available");
  }
}

}  // namespace ads
