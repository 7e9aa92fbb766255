#include "platform/ui/event_system.h"

#include <algorithm>

#include "platform/core/game_object.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"

namespace platform {
namespace {

std::vector<EventSystem*>& Registry() {
  static std::vector<EventSystem*> systems;
  return systems;
}

// Handlers of kind I on one object; the engine only calls components that are active and
// enabled.
template <class I>
std::vector<I*> HandlersOn(GameObject* go) {
  // The list is complete before the first handler runs, so a handler that adds components does not
  // disturb the walk over them.
  std::vector<I*> out;
  if (!go) return out;
  for (const auto& c : go->components()) {
    if (!c->IsAlive() || !c->isActiveAndEnabled()) continue;
    if (auto* h = dynamic_cast<I*>(c.get())) out.push_back(h);
  }
  return out;
}

// The object itself or the nearest ancestor with a handler of kind I.
template <class I>
GameObject* HandlerObject(GameObject* go) {
  for (GameObject* g = go; g;
       g = g->transform().parent() ? g->transform().parent()->gameObject() : nullptr) {
    if (!HandlersOn<I>(g).empty()) return g;
  }
  return nullptr;
}

template <class I, class Fn>
void Execute(GameObject* go, Fn fn) {
  for (I* h : HandlersOn<I>(go)) fn(*h);
}

// The interface's touch targets, flattened: for every root canvas, each object below it whose
// subtree holds a graphic, depth first in drawing order, with the components a touch test reads.
// Only the shape is kept (parents, sibling order, component lists), which holds while the set
// of canvases and the shape versions of the hierarchies holding them do; whether an object is
// active, a canvas or graphic enabled, a root canvas's order and every rectangle are read at
// each query, so the walk answers as a full one over the hierarchy would.
struct TargetNode {
  Ref<GameObject> object;
  Ref<Canvas> canvas;  // the object's own first canvas, if any
  Ref<RectTransform> rect;
  std::vector<Ref<Graphic>> graphics;
  uint32_t end = 0;  // one past the last node of its subtree
  bool hasCanvas = false, hasRect = false;  // tell a dead one from none
};
struct TargetRoot {
  Ref<Canvas> canvas;
  uint32_t begin = 0, end = 0;
};
struct Tree {
  Ref<GameObject> root;
  uint64_t shape = 0;  // its shape version when built
};
struct TouchTargets {
  bool built = false;
  std::vector<Canvas*> canvases;  // Canvas::all() when built
  std::vector<Tree> trees;        // every hierarchy holding a live canvas
  std::vector<TargetNode> nodes;
  std::vector<TargetRoot> roots;  // in Canvas::all() order
};

TouchTargets& Targets() {
  static TouchTargets targets;
  return targets;
}

// Appends `go`'s subtree; false (and nothing appended) when no graphic lies in it.
bool Flatten(GameObject* go, std::vector<TargetNode>& nodes) {
  const size_t at = nodes.size();
  nodes.emplace_back();
  bool any = false;
  if (go->GetComponent<Graphic>()) {
    for (Graphic* g : go->GetComponents<Graphic>()) nodes[at].graphics.emplace_back(g);
    any = true;
  }
  for (Transform* child : go->transform().children()) {
    any = Flatten(child->gameObject(), nodes) || any;
  }
  if (!any) {
    nodes.resize(at);
    return false;
  }
  TargetNode& n = nodes[at];
  n.object = go;
  n.canvas = go->GetComponent<Canvas>();
  n.rect = go->GetComponent<RectTransform>();
  n.hasCanvas = n.canvas.get() != nullptr;
  n.hasRect = n.rect.get() != nullptr;
  n.end = static_cast<uint32_t>(nodes.size());
  return true;
}

void Rebuild(TouchTargets& t) {
  t.nodes.clear();
  t.roots.clear();
  t.trees.clear();
  t.canvases = Canvas::all();
  for (Canvas* c : t.canvases) {
    if (!c->IsAlive() || !c->gameObject()) continue;
    GameObject* top = c->gameObject();
    while (Transform* up = top->transform().parent()) top = up->gameObject();
    if (std::none_of(t.trees.begin(), t.trees.end(),
                     [top](const Tree& tree) { return tree.root.get() == top; })) {
      t.trees.push_back({top, top->shapeVersion()});
    }
    if (!c->isRootCanvas()) continue;
    TargetRoot root;
    root.canvas = c;
    root.begin = static_cast<uint32_t>(t.nodes.size());
    Flatten(c->gameObject(), t.nodes);
    root.end = static_cast<uint32_t>(t.nodes.size());
    t.roots.push_back(std::move(root));
  }
  t.built = true;
}

// A canvas's hierarchy can only change its root through a parent change, which moves the old
// root's version, so checking the kept roots covers every canvas.
bool StillShaped(const TouchTargets& t) {
  if (!t.built || t.canvases != Canvas::all()) return false;
  for (const Tree& tree : t.trees) {
    const GameObject* root = tree.root.get();
    if (!root || root->transform().parent() || root->shapeVersion() != tree.shape) return false;
  }
  return true;
}

TouchTargets& CurrentTargets() {
  TouchTargets& t = Targets();
  if (!StillShaped(t)) Rebuild(t);
  return t;
}

// Lists the hits under `point` in one root's subtree, counting every graphic passed in
// `depth`; false when a kept target has died unseen (the list is then out of date).
// `saved` is scratch space: where each sub-canvas's say ends, and the say before it.
bool Collect(const TouchTargets& t, const TargetRoot& root, Vector2 point, int& depth,
             std::vector<std::pair<uint32_t, bool>>& saved, std::vector<RaycastResult>& out) {
  bool raycasterOn = true;
  saved.clear();
  for (uint32_t i = root.begin; i < root.end;) {
    while (!saved.empty() && saved.back().first <= i) {
      raycasterOn = saved.back().second;
      saved.pop_back();
    }
    const TargetNode& n = t.nodes[i];
    GameObject* go = n.object.get();
    if (!go) return false;
    if (!go->activeInHierarchy()) {
      i = n.end;
      continue;
    }
    if (n.hasCanvas) {
      Canvas* canvas = n.canvas.get();
      if (!canvas) return false;
      if (!canvas->enabled()) {  // a switched-off canvas draws nothing
        i = n.end;
        continue;
      }
      saved.emplace_back(n.end, raycasterOn);
      raycasterOn = canvas->raycasterEnabled();
    }
    if (!raycasterOn) {  // its graphics only count towards the depth
      depth += static_cast<int>(n.graphics.size());
      ++i;
      continue;
    }
    for (const Ref<Graphic>& ref : n.graphics) {
      Graphic* g = ref.get();
      if (!g) return false;
      ++depth;
      if (!g->enabled() || !g->raycastTarget()) continue;
      RectTransform* rt = n.rect.get();
      if (n.hasRect && !rt) return false;
      if (!rt || !RectTransformUtility::RectangleContainsScreenPoint(*rt, point)) continue;
      RaycastResult r;
      r.gameObject = go;
      r.graphic = g;
      r.screenPosition = point;
      r.depth = depth;
      out.push_back(std::move(r));
    }
    ++i;
  }
  return true;
}

Camera* CameraOf(const RaycastResult& r) {
  Graphic* g = r.graphic.get();
  Canvas* c = g ? g->canvas() : nullptr;
  // The root canvas decides the camera; one set on a sub-canvas has no effect here.
  return c ? c->rootCanvas()->eventCamera() : nullptr;
}

}  // namespace

EventSystem::EventSystem() { Registry().push_back(this); }
EventSystem::~EventSystem() { std::erase(Registry(), this); }

EventSystem* EventSystem::current() {
  for (EventSystem* s : Registry()) {
    if (s->IsAlive() && s->gameObject() && s->isActiveAndEnabled()) return s;
  }
  return nullptr;
}

std::vector<RaycastResult> EventSystem::RaycastAll(Vector2 screenPoint) {
  for (int attempt = 0;; ++attempt) {
    TouchTargets& t = CurrentTargets();
    std::vector<const TargetRoot*> roots;
    for (const TargetRoot& root : t.roots) {
      Canvas* c = root.canvas.get();
      if (c && c->gameObject() && c->isActiveAndEnabled()) roots.push_back(&root);
    }
    std::stable_sort(roots.begin(), roots.end(), [](const TargetRoot* a, const TargetRoot* b) {
      return a->canvas->sortingOrder() < b->canvas->sortingOrder();
    });
    std::vector<RaycastResult> out;
    std::vector<std::pair<uint32_t, bool>> saved;
    int depth = 0;
    bool current = true;
    for (const TargetRoot* root : roots) {
      current = current && Collect(t, *root, screenPoint, depth, saved, out);
    }
    if (!current && attempt == 0) {
      t.built = false;  // something died without the counts moving: walk it again
      continue;
    }
    // Each hit is deeper than the one before it, so topmost first is the reverse order.
    std::reverse(out.begin(), out.end());
    return out;
  }
}

bool EventSystem::TouchPointOf(GameObject& go, Vector2& point) {
  RectTransform* rect = go.GetComponent<RectTransform>();
  if (!rect) return false;
  const auto corners = rect->GetWorldCorners();
  if (corners[0] == corners[2]) return false;  // scaled to nothing
  auto ours = [&go](Vector2 p) {
    const auto hits = RaycastAll(p);
    return !hits.empty() && hits.front().gameObject &&
           hits.front().gameObject->transform().IsChildOf(go.transform());
  };
  const Vector3 centre = (corners[0] + corners[2]) * 0.5f;
  point = {centre.x, centre.y};
  if (ours(point)) return true;
  // Steps 1 to 7 leave out the edges: a rectangle from x 0 to 80 is tried at 10, 20 and so on to
  // 70.
  for (int i = 1; i < 8; ++i) {
    for (int j = 1; j < 8; ++j) {
      const Vector2 p{mathf::Lerp(corners[0].x, corners[2].x, static_cast<float>(i) / 8.0f),
                      mathf::Lerp(corners[0].y, corners[2].y, static_cast<float>(j) / 8.0f)};
      if (ours(p)) {
        point = p;
        return true;
      }
    }
  }
  return false;
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
  if (pointerId == -1) {
    Vector3 p = Input::mousePosition();
    return !RaycastAll({p.x, p.y}).empty();
  }
  for (const Touch& t : Input::touches()) {
    if (t.fingerId == pointerId) return !RaycastAll(t.position).empty();
  }
  return false;
}

void EventSystem::Awake() { InputSystem::Get(); }

// Resets the press state because the mouse's entry is kept between presses and a drag receiver may
// have switched the threshold off last time.
void EventSystem::Press(PointerEventData& d, Vector2 position) {
  d.position = position;
  d.delta = Vector2(0.0f);
  d.pressPosition = position;
  d.eligibleForClick = true;
  d.dragging = false;
  d.useDragThreshold = true;
  d.clickCount = 1;
  std::vector<RaycastResult> hits = RaycastAll(position);
  d.pointerCurrentRaycast = hits.empty() ? RaycastResult{} : hits.front();
  d.pointerPressRaycast = d.pointerCurrentRaycast;
  GameObject* over = d.pointerCurrentRaycast.gameObject.get();
  d.pressEventCamera = CameraOf(d.pointerCurrentRaycast);
  d.rawPointerPress = over;
  GameObject* pressed = HandlerObject<IPointerDownHandler>(over);
  if (pressed) {
    d.pointerPress = pressed;
    Execute<IPointerDownHandler>(pressed, [&](IPointerDownHandler& h) { h.OnPointerDown(d); });
  } else {
    // An object with only a click handler is still remembered, without a call, because Release
    // compares it with the click object under the finger.
    d.pointerPress = HandlerObject<IPointerClickHandler>(over);
  }
  GameObject* drag = HandlerObject<IDragHandler>(over);
  d.pointerDrag = drag;
  if (drag) {
    Execute<IInitializePotentialDragHandler>(
        drag, [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(d); });
  }
}

void EventSystem::Drag(PointerEventData& d, Vector2 position, Vector2 delta) {
  d.position = position;
  d.delta = delta;
  std::vector<RaycastResult> hits = RaycastAll(position);
  d.pointerCurrentRaycast = hits.empty() ? RaycastResult{} : hits.front();
  GameObject* drag = d.pointerDrag.get();
  if (!drag) return;
  if (!d.dragging) {
    Vector2 moved = position - d.pressPosition;
    float threshold = static_cast<float>(pixelDragThreshold);
    // Compares squares, measured from the press point so slow motion adds up: with a threshold of
    // 10, a move of (6, 7) gives 85 and waits, (6, 8) gives 100 and starts.
    if (d.useDragThreshold && glm::dot(moved, moved) < threshold * threshold) return;
    d.dragging = true;
    Execute<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(d); });
    // The drag takes the touch over from a different pressed object.
    GameObject* pressed = d.pointerPress.get();
    // Clearing pointerPress keeps Release from sending a second up. When one object takes both
    // press and drag, nothing is cleared and it can still be clicked after the drag.
    if (pressed && pressed != drag) {
      Execute<IPointerUpHandler>(pressed, [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
      d.eligibleForClick = false;
      d.pointerPress.Reset();
      d.rawPointerPress.Reset();
    }
  }
  if (delta != Vector2(0.0f)) {
    if (GameObject* g = d.pointerDrag.get()) {
      Execute<IDragHandler>(g, [&](IDragHandler& h) { h.OnDrag(d); });
    }
  }
}

void EventSystem::Release(PointerEventData& d, Vector2 position, bool cancelled) {
  // Taken before position is overwritten; callers that pass the stored position get a zero delta.
  d.delta = position - d.position;
  d.position = position;
  std::vector<RaycastResult> hits = RaycastAll(position);
  d.pointerCurrentRaycast = hits.empty() ? RaycastResult{} : hits.front();
  GameObject* over = d.pointerCurrentRaycast.gameObject.get();
  GameObject* pressed = d.pointerPress.get();
  if (pressed) {
    Execute<IPointerUpHandler>(pressed, [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
    if (!cancelled && d.eligibleForClick && pressed == HandlerObject<IPointerClickHandler>(over)) {
      Execute<IPointerClickHandler>(pressed, [&](IPointerClickHandler& h) { h.OnPointerClick(d); });
    }
  }
  // A drag that never passed the threshold sent no begin, so it gets no end.
  if (GameObject* drag = d.pointerDrag.get(); drag && d.dragging) {
    Execute<IEndDragHandler>(drag, [&](IEndDragHandler& h) { h.OnEndDrag(d); });
  }
  d.dragging = false;
  d.eligibleForClick = false;
  d.pointerPress.Reset();
  d.rawPointerPress.Reset();
  d.pointerDrag.Reset();
}

void EventSystem::Update() {
  if (current() != this) return;
  Canvas::ForceUpdateCanvases();
  updating_ = true;
  Route();
  updating_ = false;
  if (letGoPending_) {
    letGoPending_ = false;
    LetGoOfAll();
  }
}

void EventSystem::Route() {
  const std::vector<Touch>& touches = Input::touches();
  if (touches.empty()) {
    // Fingers that vanished without ending (multi-touch switched off) are let go.
    for (auto it = pointers_.begin(); it != pointers_.end();) {
      if (it->first != -1) {
        if (it->second.down) Release(it->second.data, it->second.data.position, true);
        it = pointers_.erase(it);
      } else {
        ++it;
      }
    }
    ProcessMouse();
    return;
  }
  std::vector<int> seen;
  for (const Touch& t : touches) {
    seen.push_back(t.fingerId);
    Pointer& p = pointers_[t.fingerId];
    p.data.pointerId = t.fingerId;
    switch (t.phase) {
      case TouchPhase::kBegan:
        // A finger that begins while still marked down missed its end; the old press is cancelled
        // first so its receivers get their release.
        if (p.down) Release(p.data, p.data.position, true);
        Press(p.data, t.position);
        p.down = true;
        break;
      case TouchPhase::kMoved:
      case TouchPhase::kStationary:
        if (p.down) Drag(p.data, t.position, t.deltaPosition);
        break;
      case TouchPhase::kEnded:
      case TouchPhase::kCanceled:
        if (p.down) Release(p.data, t.position, t.phase == TouchPhase::kCanceled);
        p.down = false;
        break;
    }
  }
  // Drops ended fingers and cancels those missing from the list. The mouse's entry is not in seen
  // either, so a mouse press in progress is cancelled when touches arrive.
  for (auto it = pointers_.begin(); it != pointers_.end();) {
    bool present = std::find(seen.begin(), seen.end(), it->first) != seen.end();
    if (!present || !it->second.down) {
      if (!present && it->second.down) Release(it->second.data, it->second.data.position, true);
      it = pointers_.erase(it);
    } else {
      ++it;
    }
  }
}

void EventSystem::ProcessMouse() {
  Vector3 m = Input::mousePosition();
  Vector2 pos{m.x, m.y};
  Pointer& p = pointers_[-1];
  p.data.pointerId = -1;
  if (Input::GetMouseButtonDown(0) && !p.down) {
    Press(p.data, pos);
    p.down = true;
  } else if (p.down && Input::GetMouseButton(0)) {
    Drag(p.data, pos, pos - p.data.position);
  }
  // A separate test, so a press and release within one frame both get through.
  if (p.down && Input::GetMouseButtonUp(0)) {
    Release(p.data, pos, false);
    p.down = false;
  }
}

void EventSystem::OnDisable() {
  if (updating_) {
    letGoPending_ = true;  // the routing loop still holds pointers
    return;
  }
  LetGoOfAll();
}

void EventSystem::LetGoOfAll() {
  // Takes the entries out before calling handlers, so a Release that leads back here finds an
  // empty map; the clear is needed because a moved-from map has no guaranteed content.
  auto pointers = std::move(pointers_);
  pointers_.clear();
  for (auto& [id, p] : pointers) {
    if (p.down) Release(p.data, p.data.position, true);
  }
}

}  // namespace platform
