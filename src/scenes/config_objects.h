// The start-up scene's remote-configuration objects: the reader with its downloader, the menu
// ad page and the social buttons panel (both reachable while hidden), and the manager's page
// addresses and follow rewards from data/page_links.json. All of them outlive start-up.
#pragma once

namespace ads {
class AdManager;
}

namespace scenes {

// `manager`: the start-up scene's page-action manager, already created (not yet started).
void BuildConfigObjects(ads::AdManager* manager);

}  // namespace scenes
