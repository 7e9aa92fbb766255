// The start-up scene's remote-configuration objects: the reader with its downloader, the menu
// ad page and the social buttons panel (both reachable while hidden), and the manager's page
// addresses and follow rewards from data/page_links.json. All of them outlive start-up. The
// menu scene's promotions are built into its main menu page.
#pragma once

namespace ads {
class AdManager;
}
namespace platform {
class GameObject;
}

namespace scenes {

// `manager`: the start-up scene's page-action manager, already created (not yet started).
void BuildConfigObjects(ads::AdManager* manager);

// The main menu's promotions, on the main menu page `mainMenu`: the more-games panel (the
// configuration's pictures of other apps, one per showing of the page) and the buttons for the
// publisher's store page, the follow panel and the privacy page. They reach the manager when
// pressed, so a menu without one stays quiet.
void BuildMenuPromotions(platform::GameObject* mainMenu);

}  // namespace scenes
