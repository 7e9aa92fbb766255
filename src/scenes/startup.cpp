/*
 * Creates the long-lived objects of the program and links them: the loading panel comes first
 * because the manager is given its panel, text and bar, and the manager comes before the
 * engagement and configuration builders because both receive it. Objects that must survive the
 * change to the next scene each get PersistAcrossScenes.
 */
#include "scenes/startup.h"

#include "ads/ad_controller.h"
#include "ads/ad_manager.h"
#include "ads/startup_components.h"
#include "ads/toast_handler.h"
#include "platform/core/core.h"
#include "platform/ui/ui.h"
#include "scenes/engagement_popups.h"
#include "scenes/config_objects.h"
#include "scenes/ui_kit.h"

namespace scenes {

using platform::GameObject;

// The loading canvas sorts at 100, above the settings page's 98.
void BuildStartup() {
  // The loading panel outlives start-up: the manager hides it once the menu has loaded.
  GameObject* loading = MakeCanvas("Loading", 100);
  loading->AddComponent<ads::PersistAcrossScenes>();
  MakeImage(loading, "LoadingBg", {{0.5f, 0.5f}, {0, 0}, {1280, 720}}, {0.05f, 0.07f, 0.1f, 1});
  platform::Image* bar =
      MakeImage(loading, "LoadingBar", {{0.5f, 0.2f}, {0, 0}, {600, 24}}, {0.2f, 0.8f, 0.3f, 1});
  // As a filled image the bar shows progress through its fill amount, from 0 for empty, while its
  // size stays at 600.
  bar->SetType(platform::ImageType::kFilled);
  bar->SetFillAmount(0);
  platform::Text* text =
      MakeText(loading, "LoadingTxt", {{0.5f, 0.26f}, {0, 0}, {400, 40}}, "Loading 0%");
  loading->SetActive(false);

  GameObject* controller = platform::CreateGameObject("AdController");
  controller->AddComponent<ads::PersistAcrossScenes>();
  controller->AddComponent<ads::AdController>();

  GameObject* manager = platform::CreateGameObject("AdManagerObject");
  manager->AddComponent<ads::PersistAcrossScenes>();
  // This local hides the namespace name only for plain uses: before `::` the language looks up
  // just namespaces and types, so `ads::` below still compiles.
  auto* ads = manager->AddComponent<ads::AdManager>();
  ads->Loading = loading;
  ads->LoadingTxt = text;
  ads->LoadingBar = bar;
  BuildStartupEngagement(ads);
  BuildConfigObjects(ads);

  // Its call back to full screen comes a second after start, when the menu may already be up.
  GameObject* fullScreen = platform::CreateGameObject("FullScreenController");
  fullScreen->AddComponent<ads::PersistAcrossScenes>();
  fullScreen->AddComponent<ads::FullScreenController>();
  GameObject* analytics = platform::CreateGameObject("FirebaseController");
  analytics->AddComponent<ads::PersistAcrossScenes>();
  analytics->AddComponent<ads::FirebaseController>();

  ads::BuildToastPanel();
}

}  // namespace scenes
