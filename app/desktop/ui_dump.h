// The interface as data: one JSON object per line for every graphic on an active object of an
// enabled root canvas, in drawing order. The layout checks read it: where each control lies in
// the window, what it shows and whether it takes input.
#pragma once

#include <string>
#include <vector>

namespace desktop {

// Lines like
//   {"page":"Menupage","name":"Menuplaybutton","x":530,"y":210,"w":220,"h":70,
//    "kind":"image","icon":"Menuplaybutton","input":true,"visible":true}
// x, y: the top-left corner in window pixels (y down), w, h: the size in pixels. "page" is the
// group right under the root canvas that holds the element (the canvas itself for its own
// graphics). Texts carry "text" and "px", the pixel height of their font; images their sprite
// as "icon". "input": a control that takes touches now (enabled, interactable, hit-tested);
// "visible": drawn with some colour. "control": the nearest control (a button, slider, scroll bar
// or touch area) that holds the element or is the element itself, empty for none: a label on a
// button names that button.
std::string DumpInterface();

struct UiItem;
// The same lines for the drawn items of `items` whose source is `source` (the window's own
// panels over the canvases, such as the control hints): page and name are the source, no input.
std::string DumpItems(const std::vector<UiItem>& items, const std::string& source);

}  // namespace desktop
