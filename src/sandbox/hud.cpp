/*
 * Finds the mission and score objects by name once, in Awake, and from then on shows timed texts
 * in them. The Show calls only set a text and its timer; Update runs the fades, which also switch
 * the objects on and off. A click on the start button leaves its frame number behind for the
 * missions to poll. If a required object is missing, the mission texts stay off while the score
 * text works on its own.
 */
#include "sandbox/hud.h"

#include "platform/ui/widgets.h"

namespace sandbox {

using namespace platform;

Ref<MainHUD> MainHUD::instance;

namespace {
// Depth first: a child is tested before its descendants, and its whole branch before the next
// sibling, so the first match in that order wins. The root itself is not tested.
Transform* FindBelow(Transform* root, std::string_view name) {
  for (Transform* child : root->children()) {
    if (child->name() == name) return child;
    if (Transform* found = FindBelow(child, name)) return found;
  }
  return nullptr;
}
}  // namespace

void MainHUD::Awake() {
  instance = this;
  Transform* root = transform();
  Transform* descriptionText = FindBelow(root, "MissionDescriptionText");
  Transform* descriptionBg = FindBelow(root, "MissionDescriptionBG");
  Transform* button = FindBelow(root, "MissionStartingButton");
  Transform* minimal = FindBelow(root, "MissionMinimalInformationText");
  Transform* specific = FindBelow(root, "MisisionSpecificInformationText");
  missionTextsWork_ = descriptionText && descriptionBg && button && minimal && specific;
  if (missionTextsWork_) {
    description_.text = descriptionText->gameObject()->GetComponent<Text>();
    description_.companions = {descriptionBg->gameObject()->GetComponent<Graphic>(),
                               button->gameObject()->GetComponent<Graphic>()};
    minimal_.text = minimal->gameObject()->GetComponent<Text>();
    specific_.text = specific->gameObject()->GetComponent<Text>();
    // Only the three Text components are required; the background and button graphics may be null,
    // since Fade skips them.
    missionTextsWork_ = description_.text && minimal_.text && specific_.text;
    if (Button* b = button->gameObject()->GetComponent<Button>()) {
      b->onClick.Add([this] { buttonReleasedFrame_ = Time::frameCount(); buttonReleasedSeen_ = true; },
                     this);
    }
  }
  if (!missionTextsWork_) {
    log::Warning("{}: the mission texts are off: one of MissionDescriptionText, MissionDescriptionBG, "
                 "MissionStartingButton, MissionMinimalInformationText, "
                 "MisisionSpecificInformationText is missing",
                 gameObject()->name());
  }
  if (Transform* container = FindBelow(root, "MissionsContainer")) {
    container->SetLocalPosition(vec3::kZero);
  }
  if (Transform* score = FindBelow(root, "ScoreText")) scoreText_ = score->gameObject()->GetComponent<Text>();
  if (Transform* container = FindBelow(root, "ScoresContainer")) {
    container->SetLocalPosition(vec3::kZero);
  }
  // With no time passing and every fade at 0, this only hides the objects until their first Show.
  for (HudFadingText* t : {&description_, &minimal_, &specific_}) Fade(*t, 0.0f);
}

void MainHUD::OnDestroy() {
  if (instance == this) instance = nullptr;
}

bool MainHUD::missionButtonReleased() const {
  // The click arrives during the interface pass of one frame; the missions read it in the next.
  return buttonReleasedSeen_ && Time::frameCount() <= buttonReleasedFrame_ + 1;
}

void MainHUD::Show(HudFadingText& t, const std::string& text, float seconds) {
  if (!missionTextsWork_ || !t.text) return;
  t.text->SetText(text);
  t.timer = seconds;
}

void MainHUD::ShowMissionDescription(const std::string& text, float seconds) {
  Show(description_, text, seconds);
}
void MainHUD::ShowMinimalInformation(const std::string& text, float seconds) {
  Show(minimal_, text, seconds);
}
void MainHUD::ShowSpecificInformation(const std::string& text, float seconds) {
  Show(specific_, text, seconds);
}
void MainHUD::SetScoreText(const std::string& text) {
  if (scoreText_) scoreText_->SetText(text);
}

void MainHUD::Fade(HudFadingText& t, float dt) {
  // A full fade takes a quarter of a second: at dt 0.05 the step is 0.2, so five frames lead from
  // 0 to 1. A text shown for 2 seconds begins to fade out when its timer runs out.
  t.fade = mathf::Clamp01(t.fade + (t.timer > 0.0f ? dt * 4.0f : -dt * 4.0f));
  auto apply = [&](Graphic* g) {
    if (!g) return;
    g->SetAlpha(t.fade);
    g->gameObject()->SetActive(t.fade > 0.0f);
  };
  apply(t.text.get());
  for (const auto& c : t.companions) apply(c.get());
  t.timer -= dt;
}

void MainHUD::Update() {
  if (!missionTextsWork_) return;
  const float dt = Time::deltaTime();
  for (HudFadingText* t : {&description_, &minimal_, &specific_}) Fade(*t, dt);
}

}  // namespace sandbox
