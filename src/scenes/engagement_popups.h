// The engagement popups as the scene editor would hold them: the start-up scene's persistent
// popup canvas (welcome gift, level-end offers, rate/share prompts, the back key's prompt,
// the timed rewards' clock and the reminders) and the menu's timed rewards and rate button.
#pragma once

namespace ads {
class AdManager;
}
namespace platform {
class GameObject;
}

namespace scenes {

// Builds the start-up scene's engagement objects; `manager` (may be null) gets the settings of
// data/engagement.json and the item camera.
void BuildStartupEngagement(ads::AdManager* manager);
// Builds the menu's daily gift and offline earnings popups, the rule that opens them, and a
// rate button on `menuPage`.
void BuildMenuEngagement(platform::GameObject* menuPage);

}  // namespace scenes
