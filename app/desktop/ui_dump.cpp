/*
 * Turns the live canvases, and a flat list of separately drawn items, into lines of JSON.
 * DumpInterface picks and orders the root canvases and hands each to Walk, which goes down the
 * object tree depth first, appending to one shared string and passing the page and control names
 * along. DumpItems builds its lines straight from the list. Both measure y down from the top by
 * subtracting from the view height.
 */
#include "desktop/ui_dump.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "desktop/draw_list.h"
#include "platform/core/core.h"
#include "platform/render/camera.h"
#include "platform/ui/ui.h"

namespace desktop {

using namespace platform;

namespace {

std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      default:
        // The cast keeps bytes of 0x80 and up, as in UTF-8 text, from counting as negative where
        // char is signed; they pass through unchanged.
        if (static_cast<unsigned char>(c) < 0x20) {
          out += fmt::format("\\u{:04x}", static_cast<unsigned>(c));
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

// Looks only at the graphic's own object, so a label on a child of a button gives false even
// though its line names that button as its control.
bool TakesInput(const GameObject& go, const Graphic& g, const Canvas& root) {
  if (!g.raycastTarget() || !root.raycasterEnabled()) return false;
  for (Selectable* s : go.GetComponents<Selectable>()) {
    if (s->enabled() && s->interactable()) return true;
  }
  return false;
}

bool IsControl(const GameObject& go) {
  return !go.GetComponents<Selectable>().empty() || go.GetComponent<EventTrigger>() != nullptr;
}

// The control name is passed by value: a control renames it for itself and its descendants, while
// its siblings still see the parent's.
void Walk(std::string& out, GameObject& go, const Canvas& root, const std::string& page,
          std::string control) {
  if (!go.activeInHierarchy() || ScaledToNothing(go)) return;
  if (IsControl(go)) control = go.name();
  // A disabled nested canvas drops its whole subtree. The root is exempt because DumpInterface has
  // already checked it.
  if (auto* sub = go.GetComponent<Canvas>(); sub && sub != &root && !sub->enabled()) return;
  const float viewHeight = static_cast<float>(ViewSize::height());
  for (Graphic* g : go.GetComponents<Graphic>()) {
    if (!g->enabled()) continue;
    RectTransform* rect = g->rectTransform();
    if (!rect) continue;
    // The box is the upright one around all four corners, so a rotated element reports its
    // enclosing size.
    const auto corners = rect->GetWorldCorners();
    float left = corners[0].x, right = corners[0].x, bottom = corners[0].y, top = corners[0].y;
    for (const Vector3& c : corners) {
      left = std::min(left, c.x);
      right = std::max(right, c.x);
      bottom = std::min(bottom, c.y);
      top = std::max(top, c.y);
    }
    std::string shown;
    bool visible = g->color().a > 0.0f;
    if (auto* text = dynamic_cast<Text*>(g)) {
      shown = fmt::format(R"("kind":"text","text":{},"px":{:.1f})", Quoted(text->text()),
                          TextPixelSize(*text));
      visible = visible && !text->text().empty();
    } else if (auto* image = dynamic_cast<Image*>(g)) {
      shown = fmt::format(R"("kind":"image","icon":{})", Quoted(image->spriteName()));
    } else {
      shown = R"("kind":"graphic")";
    }
    // World y runs up. In a view 720 high, a top of 510 and a bottom of 440 give y 210 and h 70.
    out += fmt::format(
        R"({{"page":{},"name":{},"x":{:.1f},"y":{:.1f},"w":{:.1f},"h":{:.1f},{},"input":{},"visible":{},"control":{}}})",
        Quoted(page), Quoted(go.name()), left, viewHeight - top, right - left, top - bottom, shown,
        TakesInput(go, *g, root) ? "true" : "false", visible ? "true" : "false", Quoted(control));
    out += '\n';
  }
  for (Transform* child : go.transform().children()) {
    GameObject& next = *child->gameObject();
    // Only the root's direct children start a new page; deeper objects inherit theirs.
    Walk(out, next, root, &go == root.gameObject() ? next.name() : page, control);
  }
}

}  // namespace

std::string DumpInterface() {
  std::vector<Canvas*> roots;
  for (Canvas* c : Canvas::all()) {
    if (c->IsAlive() && c->isRootCanvas() && c->enabled() && c->gameObject() &&
        c->gameObject()->activeInHierarchy()) {
      roots.push_back(c);
    }
  }
  // A stable sort keeps canvases of equal sorting order in the order Canvas::all() gave them.
  std::stable_sort(roots.begin(), roots.end(), [](const Canvas* a, const Canvas* b) {
    return a->sortingOrder() < b->sortingOrder();
  });
  std::string out;
  for (Canvas* c : roots) Walk(out, *c->gameObject(), *c, c->gameObject()->name(), "");
  return out;
}

std::string DumpItems(const std::vector<UiItem>& items, const std::string& source) {
  const float viewHeight = static_cast<float>(ViewSize::height());
  std::string out;
  for (const UiItem& item : items) {
    // Items of other sources are skipped, so no match gives an empty string.
    if (item.source != source) continue;
    float left = item.corners[0].x, right = left, bottom = item.corners[0].y, top = bottom;
    for (const Vector2& c : item.corners) {
      left = std::min(left, c.x);
      right = std::max(right, c.x);
      bottom = std::min(bottom, c.y);
      top = std::max(top, c.y);
    }
    const bool text = item.kind == UiItem::Kind::kText;
    const std::string shown =
        text ? fmt::format(R"("kind":"text","text":{},"px":{:.1f})", Quoted(item.text), item.pixelSize)
             : fmt::format(R"("kind":"image","icon":{})", Quoted(source));
    out += fmt::format(
        R"({{"page":{},"name":{},"x":{:.1f},"y":{:.1f},"w":{:.1f},"h":{:.1f},{},"input":false,"visible":{}}})",
        Quoted(source), Quoted(source), left, viewHeight - top, right - left, top - bottom, shown,
        item.color.a > 0.0f ? "true" : "false");
    out += '\n';
  }
  return out;
}

}  // namespace desktop
