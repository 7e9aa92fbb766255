/*
 * Builds a full-screen cover over the game while an ad runs, freezes game time and takes the cover
 * down when the ad ends. Open builds the objects once and hands back the page held in Current;
 * Awake registers it there and stops the clock. Update then polls the ad hub each frame, while a
 * press on the close control ends the ad through the same hub. Both paths meet in Finish, which
 * gives the time scale back once, and OnDestroy covers a page removed before Finish ran.
 */
#include "ads/ad_page.h"

#include <memory>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/services/ad_network_system.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/widgets.h"

namespace ads {
namespace {

using platform::GameObject;
using platform::RectTransform;

constexpr int kSortingOrder = 1000;  // above every page of the game

bool SomethingShowing() {
  return !platform::AdNetworkSystem::Of(platform::Engine::Current()).hub().Showing().expired();
}

void Cover(GameObject* go) {
  RectTransform* rect = RectTransform::Of(go);
  rect->SetAnchorMin({0, 0});
  rect->SetAnchorMax({1, 1});
  rect->SetSizeDelta({0, 0});
  rect->SetAnchoredPosition({0, 0});
}

// Anchor and pivot are the same point, which keeps the object inside its parent: on a 1280 wide
// parent, the 64 wide close control at 0.95 spans 1155.2 to 1219.2.
void Place(GameObject* go, platform::Vector2 anchor, platform::Vector2 size) {
  RectTransform* rect = RectTransform::Of(go);
  rect->SetAnchors(anchor);
  rect->SetPivot(anchor);
  rect->SetSize(size);
  rect->SetAnchoredPosition({0, 0});
}

}  // namespace

AdPage* AdPage::Open(const std::string& network, bool rewarded) {
  if (!SomethingShowing()) return nullptr;  // the show failed: the network says so itself
  AdPage* page = Current.get();
  if (!page) {
    if (!platform::EventSystem::current() && !GameObject::Find("EventSystem")) {
      platform::CreateGameObject("EventSystem")->AddComponent<platform::EventSystem>();
    }
    GameObject* root = platform::CreateGameObject("AdPage");
    RectTransform::Of(root);
    root->AddComponent<platform::Canvas>()->SetSortingOrder(kSortingOrder);
    // The backdrop takes every touch, so nothing of the game under it can be pressed.
    GameObject* backdrop = platform::CreateGameObject("Adbackdrop", &root->transform());
    Cover(backdrop);
    auto* image = backdrop->AddComponent<platform::Image>();
    image->SetColor({0.02f, 0.02f, 0.02f, 1});
    image->SetRaycastTarget(true);
    image->SetSprite(std::make_shared<platform::Sprite>(
        platform::Sprite{"Adbackdrop", {1280, 720}, {0.02f, 0.02f, 0.02f, 1}}));
    GameObject* text = platform::CreateGameObject("Adtext", &root->transform());
    Place(text, {0.5f, 0.5f}, {900, 60});
    auto* label = text->AddComponent<platform::Text>();
    label->SetRaycastTarget(false);
    label->SetAlignment(platform::TextAnchor::kMiddleCenter);
    GameObject* close = platform::CreateGameObject("Adclosebutton", &root->transform());
    Place(close, {0.95f, 0.92f}, {64, 64});
    auto* closeImage = close->AddComponent<platform::Image>();
    closeImage->SetColor({0.9f, 0.9f, 0.9f, 0.9f});
    closeImage->SetRaycastTarget(true);
    closeImage->SetSprite(std::make_shared<platform::Sprite>(
        platform::Sprite{"Adclosebutton", {64, 64}, {0.9f, 0.9f, 0.9f, 0.9f}}));
    GameObject* cross = platform::CreateGameObject("Adclosetext", &close->transform());
    Cover(cross);
    auto* crossLabel = cross->AddComponent<platform::Text>();
    crossLabel->SetText("X");
    // The cross lies over the close control, so it must let presses through to the image the
    // button listens on.
    crossLabel->SetRaycastTarget(false);
    crossLabel->SetAlignment(platform::TextAnchor::kMiddleCenter);
    auto* button = close->AddComponent<platform::Button>();
    button->SetTargetGraphic(closeImage);
    page = root->AddComponent<AdPage>();
    page->label_ = platform::Ref<platform::Text>(label);
    platform::Ref<AdPage> self(page);
    button->onClick.Add(
        [self] {
          if (self) self->Closebuttonclicked();
        },
        button);
  }
  // Runs for a reused page too, so the label follows the latest ad, for example "Lumen video" when
  // rewarded.
  if (page->label_) page->label_->SetText(network + (rewarded ? " video" : " ad"));
  platform::log::Info("AdPage: {} {} shown", network, rewarded ? "rewarded video" : "interstitial");
  return page;
}

// The old scale must be read before it is zeroed, or Finish would restore 0 and leave the game
// frozen.
void AdPage::Awake() {
  Current = platform::Ref<AdPage>(this);
  timeScaleBefore_ = platform::Time::timeScale();
  platform::Time::SetTimeScale(0.0f);
}

void AdPage::Closebuttonclicked() {
  auto& hub = platform::AdNetworkSystem::Of(platform::Engine::Current()).hub();
  if (finished_) return;  // closing already: the press only lands on the place it held
  if (auto showing = hub.Showing().lock()) showing->Close();
  Finish(false);
}

// Has two phases: until finished_ is set it waits for the ad to end, afterwards it counts down the
// closing time and destroys the page.
void AdPage::Update() {
  if (finished_) {
    closingLeft_ -= platform::Time::unscaledDeltaTime();
    if (closingLeft_ <= 0.0f) platform::Destroy(gameObject());
    return;
  }
  if (!SomethingShowing()) Finish(true);
}

void AdPage::Finish(bool byItself) {
  if (finished_) return;
  finished_ = true;
  platform::Time::SetTimeScale(timeScaleBefore_);
  // With Current emptied, an ad opened during the closing time gets a new page instead of this
  // fading one.
  if (Current.get() == this) Current = {};
  if (!byItself) {
    platform::Destroy(gameObject());  // the press that closed it was its own
    return;
  }
  // Nothing of it shows any more and the game goes on; only the close control's place keeps
  // taking presses for a moment.
  gameObject()->SetName("Adpageclosing");
  for (platform::Transform* child : transform()->children()) {
    platform::GameObject* go = child->gameObject();
    if (go->name() != "Adclosebutton") {
      go->SetActive(false);
      continue;
    }
    go->SetName("Adclosingbutton");
    for (platform::Transform* part : child->children()) part->gameObject()->SetActive(false);
    // Only the colour goes transparent; the image stays a raycast target and so still catches
    // presses, which Closebuttonclicked ignores once finished_ is set.
    if (auto* image = go->GetComponent<platform::Image>()) image->SetColor({0, 0, 0, 0});
  }
  closingLeft_ = kClosingSeconds;
}

void AdPage::OnDestroy() {
  // Unloaded with its scene while the ad still showed: the game must not stay frozen.
  if (!finished_) platform::Time::SetTimeScale(timeScaleBefore_);
  if (Current.get() == this) Current = {};
}

}  // namespace ads
