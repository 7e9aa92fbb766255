// The start-up scene (build index 0): the page-action manager, the configuration reader with
// the menu ad page and the social buttons (config_objects.h), the ad controller, the loading
// panel ("Loading" with "LoadingBar" and "LoadingTxt"), the first-launch full-screen switch,
// the analytics starter and the toast panel ("ToastPanel"). The manager opens the menu scene
// from here.
#pragma once

namespace scenes {

void BuildStartup();

}  // namespace scenes
