// The start-up scene (build index 0): the page-action manager, the configuration reader with
// the menu ad page and the social buttons (config_objects.h), the engagement popups that live
// for the whole run (engagement_popups.h), the ad controller, the loading panel ("Loading" with
// "LoadingBar" and "LoadingTxt"), the first-launch full-screen switch, the analytics starter and
// the scene's toast panel ("ToastPanel"; the menu and the level scene have their own). The
// manager opens the menu scene from here.
#pragma once

namespace scenes {

void BuildStartup();

}  // namespace scenes
