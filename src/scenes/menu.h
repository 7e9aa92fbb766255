// The menu scene: one canvas with the main menu, the mode, zone and level selection pages, the
// upgrade page and the settings overlay over a shared background image and animation, the fade
// overlay, the loading overlay, and the 3D showroom of the upgrade page.
//
// Object names others use (the autoplay driver presses them like a player):
//   main menu "Menupage": "Menuplaybutton" (to the mode page), "Menuupgradebutton",
//     "Menulevelsbutton", "Menusettingsbutton", "Menuachievementsbutton",
//     "Menuleaderboardbutton";
//   "Modeselectionpage": "Singlemodebutton", "Teammodebutton", "Modebackbutton", "Storetext";
//   "Zoneselectionpage": "Zonebutton1".."Zonebutton3", "Zoneupgradebutton", "Zonebackbutton";
//   "Missionselectionpage": "Levelbutton<k>" and "Levellock<k>" for k = 1..30 (element k-1 of
//     the page's lists), "Levelscrollbar", "Levelsupgradebutton", "Levelsbackbutton";
//   "Upgradepage": "Gunbuybutton" (with "Pricetext"), "Gunplaybutton", "Gunnextbutton",
//     "Gunprevbutton", "Upgradebackbutton", "Upgrademodebutton", "Upgradecoinstext";
//   "Settingspage": "Soundon", "Soundoff", "Settingsclosebutton";
//   "Fadeobj", "Loadingset" (the loading overlay), "Bgimage", "Bganim";
//   the showroom: "Allweapons" with "Gunmodel<i>" per gun, "Camparentobj" with "Upgradecam".
#pragma once

namespace scenes {

void BuildMenu();

}  // namespace scenes
