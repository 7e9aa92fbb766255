/*
 * Shows one message at a time on a panel that hides itself after a fixed stretch of unscaled time.
 * BuildToastPanel creates the canvas, panel and text and hands the last two to the handler.
 * ShowToast then sets the text and a deadline, and Update switches the panel off once that
 * deadline is reached.
 */
#include "ads/toast_handler.h"

#include <memory>

#include "platform/core/game_object.h"
#include "platform/core/time.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace ads {

void ToastHandler::Awake() {
  Instance = platform::Ref<ToastHandler>(this);
  if (Panel) Panel->SetActive(false);
}

void ToastHandler::OnDestroy() {
  if (Instance.get() == this) Instance = {};
}

void ToastHandler::ShowToast(const std::string& msg) {
  if (ToastTxt) ToastTxt->SetText(msg);
  if (!Panel) return;
  // Off and at once on again: a message shown while another is visible restarts the panel.
  Panel->SetActive(false);
  Panel->SetActive(true);
  // A later message replaces the deadline: one at 10.0 would hide at 12.0, but another at 11.5
  // moves that to 13.5.
  hideAt_ = platform::Time::unscaledTime() + kVisibleSeconds;
}

void ToastHandler::Update() {
  if (Panel && Panel->activeSelf() && platform::Time::unscaledTime() >= hideAt_) {
    Panel->SetActive(false);
  }
}

ToastHandler* BuildToastPanel() {
  using platform::RectTransform;
  platform::GameObject* root = platform::CreateGameObject("ToastCanvas");
  RectTransform::Of(root);
  root->AddComponent<platform::Canvas>()->SetSortingOrder(1100);  // above the ad page
  platform::GameObject* panel = platform::CreateGameObject("ToastPanel", &root->transform());
  RectTransform* rect = RectTransform::Of(panel);
  // Anchor and pivot match, so in a canvas 720 high the panel's lower edge sits at 0.15 * (720 -
  // 56) = 99.6.
  rect->SetAnchors({0.5f, 0.15f});
  rect->SetPivot({0.5f, 0.15f});
  rect->SetSize({820, 56});
  rect->SetAnchoredPosition({0, 0});
  auto* backdrop = panel->AddComponent<platform::Image>();
  backdrop->SetColor({0, 0, 0, 0.75f});
  backdrop->SetRaycastTarget(false);  // a message never takes a touch meant for the game
  backdrop->SetSprite(std::make_shared<platform::Sprite>(
      platform::Sprite{"ToastPanel", {820, 56}, {0, 0, 0, 0.75f}}));
  platform::GameObject* text = platform::CreateGameObject("ToastText", &panel->transform());
  RectTransform* textRect = RectTransform::Of(text);
  textRect->SetAnchorMin({0, 0});
  textRect->SetAnchorMax({1, 1});
  textRect->SetSizeDelta({0, 0});
  textRect->SetAnchoredPosition({0, 0});
  auto* label = text->AddComponent<platform::Text>();
  label->SetRaycastTarget(false);
  label->SetAlignment(platform::TextAnchor::kMiddleCenter);
  // The handler sits on the root, so switching the panel off and on leaves the handler itself
  // active.
  auto* toast = root->AddComponent<ToastHandler>();
  toast->Panel = platform::Ref<platform::GameObject>(panel);
  toast->ToastTxt = platform::Ref<platform::Text>(label);
  panel->SetActive(false);  // also when built outside a scene load, where Awake came first
  return toast;
}

}  // namespace ads
