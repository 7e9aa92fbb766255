#include "scenes/ui_kit.h"

#include <cmath>

#include "platform/render/camera.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/rect_transform.h"

namespace scenes {

using namespace platform;

namespace {
void Layout(GameObject* go, const Place& place) {
  RectTransform* rect = RectTransform::Of(go);
  rect->SetAnchors(place.anchor);
  rect->SetPivot(place.anchor);
  rect->SetSize(place.size);
  rect->SetAnchoredPosition(place.offset);
}
}  // namespace

Place Pinned(float x, float y, Vector2 size) {
  const Vector2 anchor{std::fabs(x) >= 400.0f ? (x > 0.0f ? 1.0f : 0.0f) : 0.5f,
                       std::fabs(y) >= 250.0f ? (y > 0.0f ? 1.0f : 0.0f) : 0.5f};
  // The pivot sits at the anchor: the offset places that point of the control.
  return {anchor,
          {x + (anchor.x - 0.5f) * (size.x - 1280.0f), y + (anchor.y - 0.5f) * (size.y - 720.0f)},
          size};
}

GameObject* MakeCanvas(const std::string& name, int sortingOrder) {
  GameObject* go = CreateGameObject(name);
  RectTransform::Of(go);
  go->AddComponent<Canvas>()->SetSortingOrder(sortingOrder);
  if (!EventSystem::current() && !GameObject::Find("EventSystem")) {
    CreateGameObject("EventSystem")->AddComponent<EventSystem>();
  }
  return go;
}

namespace {
// Stretches `go` over its parent: anchors at both corners, no margin.
void Cover(GameObject* go) {
  RectTransform* rect = RectTransform::Of(go);
  rect->SetAnchorMin({0, 0});
  rect->SetAnchorMax({1, 1});
  rect->SetSizeDelta({0, 0});
  rect->SetAnchoredPosition({0, 0});
}
}  // namespace

GameObject* MakeGroup(GameObject* parent, const std::string& name, bool active) {
  GameObject* go = CreateGameObject(name, &parent->transform());
  Cover(go);
  go->SetActive(active);
  return go;
}

Image* MakeCoverImage(GameObject* parent, const std::string& name, Color color,
                      bool takesTouches) {
  GameObject* go = CreateGameObject(name, &parent->transform());
  Cover(go);
  Image* image = go->AddComponent<Image>();
  image->SetColor(color);
  image->SetRaycastTarget(takesTouches);
  image->SetSprite(std::make_shared<Sprite>(Sprite{name, {1280, 720}, color}));
  return image;
}

Image* MakeImage(GameObject* parent, const std::string& name, const Place& place, Color color,
                 bool takesTouches) {
  GameObject* go = CreateGameObject(name, &parent->transform());
  Layout(go, place);
  Image* image = go->AddComponent<Image>();
  image->SetColor(color);
  image->SetRaycastTarget(takesTouches);
  image->SetSprite(std::make_shared<Sprite>(Sprite{name, place.size, color}));
  return image;
}

Text* MakeText(GameObject* parent, const std::string& name, const Place& place,
               const std::string& text) {
  GameObject* go = CreateGameObject(name, &parent->transform());
  Layout(go, place);
  Text* label = go->AddComponent<Text>();
  label->SetText(text);
  label->SetRaycastTarget(false);
  label->SetAlignment(TextAnchor::kMiddleCenter);
  return label;
}

Button* MakeButton(GameObject* parent, const std::string& name, const Place& place,
                   std::function<void()> onClick) {
  Image* image = MakeImage(parent, name, place, {0.9f, 0.9f, 0.9f, 0.8f}, true);
  Button* button = image->gameObject()->AddComponent<Button>();
  button->SetTargetGraphic(image);
  button->onClick.Add([onClick = std::move(onClick)] { onClick(); }, button);
  return button;
}

EventTrigger* MakeHoldButton(GameObject* parent, const std::string& name, const Place& place,
                             std::function<void()> onDown, std::function<void()> onUp) {
  Image* image = MakeImage(parent, name, place, {0.9f, 0.9f, 0.9f, 0.8f}, true);
  EventTrigger* trigger = image->gameObject()->AddComponent<EventTrigger>();
  trigger->onPointerDown.Add([f = std::move(onDown)](const PointerEventData&) { f(); }, trigger);
  trigger->onPointerUp.Add([f = std::move(onUp)](const PointerEventData&) { f(); }, trigger);
  return trigger;
}

}  // namespace scenes
