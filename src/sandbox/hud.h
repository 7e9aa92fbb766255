// The sandbox HUD: the mission texts with their timed fades, the money text, and the map
// indicators (icons the map draws for markers, targets and enemies).
#pragma once

#include <string>
#include <vector>

#include "platform/core/core.h"
#include "platform/ui/graphic.h"

namespace sandbox {

// An icon on the map for the object it sits on. Headless it is state the front end draws.
class MapIndicator : public platform::Component {
 public:
  std::string textureName;                        // the icon's picture
  platform::Vector2 pivot{0.5f, 0.5f};            // 0..1 within the picture
  float pixelsPerUnit = 100.0f;
  bool visible() const { return visible_; }
  void SetVisible(bool visible) { visible_ = visible; }
  // Takes the indicator off the map for good (removes the component at the end of the frame).
  void Remove() { platform::Destroy(this); }

 private:
  bool visible_ = true;
};

// One of the HUD's mission texts. The show operation sets the timer; every frame the text fades
// in (timer above 0) or out at frame time × 4, and its objects are on while the fade is above 0.
struct HudFadingText {
  platform::Ref<platform::Text> text;
  std::vector<platform::Ref<platform::Graphic>> companions;  // faded and switched with the text
  float timer = 0.0f;  // seconds still to show
  float fade = 0.0f;   // 0..1, the alpha
};

class MainHUD : public platform::Component {
 public:
  static platform::Ref<MainHUD> instance;  // the live HUD

  // Descriptions of the mission in reach (with its background and the start button).
  void ShowMissionDescription(const std::string& text, float seconds);
  void ClearMissionDescription() { description_.timer = 0.0f; }
  // One-line results and progress ("Mission starting", "Well done", "2500$ left!").
  void ShowMinimalInformation(const std::string& text, float seconds);
  // Task details ("Take a car", "120 yards left").
  void ShowSpecificInformation(const std::string& text, float seconds);
  void SetScoreText(const std::string& text);

  // True when all five mission objects were found; without them the show operations do nothing.
  bool missionTextsWork() const { return missionTextsWork_; }
  // True in the frame after "MissionStartingButton" was released over itself (a click).
  bool missionButtonReleased() const;

  const HudFadingText& description() const { return description_; }
  const HudFadingText& minimalInformation() const { return minimal_; }
  const HudFadingText& specificInformation() const { return specific_; }
  platform::Text* scoreText() const { return scoreText_.get(); }

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void Show(HudFadingText& t, const std::string& text, float seconds);
  static void Fade(HudFadingText& t, float dt);

  HudFadingText description_, minimal_, specific_;
  platform::Ref<platform::Text> scoreText_;
  bool missionTextsWork_ = false;
  uint64_t buttonReleasedFrame_ = 0;
  bool buttonReleasedSeen_ = false;
};

}  // namespace sandbox
