/*
 * Builds the settings page as one object tree: a backdrop, a title, two corner buttons and two tab
 * groups laid over each other, of which only the general one starts active. Control runs both ways
 * through the Settingsmenu component: the builders store the sliders and labels in its fields so
 * that it can show values, and the controls call its methods when used. The component therefore
 * has to exist before the controls, because their callbacks capture it. Positions are pixel
 * offsets from the page's middle, except for the two pinned corner buttons.
 */
#include "scenes/settings_canvas.h"

#include <string>

#include "menus/settings_page.h"
#include "platform/core/core.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui.h"
#include "scenes/ui_kit.h"

namespace scenes {

using namespace platform;
using menus::Settingsmenu;

namespace {

// Above the pages, the pause page, the social buttons and the menu ad; the popups stay above.
constexpr int kSortingOrder = 98;
// Controls of the general tab are 420 wide, so the columns span -510..-90 and 90..510.
constexpr float kLeft = -300.0f, kRight = 300.0f;  // the two columns' centres
// Rows lie 95 apart: a 76 high button leaves a gap of 19 to the next one.
constexpr float kRows[] = {180.0f, 85.0f, -10.0f, -105.0f, -200.0f, -295.0f};
// The KEYS tab: two columns of six actions, each a name and its main and spare key.
constexpr float kKeyColumns[] = {-270.0f, 270.0f};
// Rows lie 75 apart, which leaves 13 between keys 62 high.
constexpr float kKeyRows[] = {190.0f, 115.0f, 40.0f, -35.0f, -110.0f, -185.0f};
constexpr Vector2 kKeySize{170.0f, 62.0f};
const Vector2 kMid{0.5f, 0.5f};

// The anchor is also the pivot (see Layout in ui_kit.cpp), so x and y give the control's centre
// measured from the parent's centre.
Place At(float x, float y, Vector2 size) { return {kMid, {x, y}, size}; }

// Makes a button that runs `action` on the page. The closure holds a Ref and tests it at each
// click, so a click that comes when the page is gone does nothing.
template <class F>
Button* Call(GameObject* parent, const std::string& name, const Place& place, Settingsmenu* page,
             F action) {
  Ref<Settingsmenu> ref(page);
  return MakeButton(parent, name, place, [ref, action] {
    if (ref) action(*ref);
  });
}

// A slider with its caption above it (a child, so the slider shows what it sets); `changed` runs
// with every new value.
template <class F>
Slider* AddSlider(GameObject* page, Settingsmenu* menu, const std::string& name,
                  const std::string& caption, float y, float max, F changed) {
  // The track is the part that takes touches. It sits 6 below the row and its caption 40 above the
  // track, so the pair spans from 24 below the row to 49 above it and fits the 95 step.
  Image* track = MakeImage(page, name, At(kLeft, y - 6.0f, {420, 36}), {1, 1, 1, 0.35f}, true);
  MakeText(track->gameObject(), name + "caption", At(0.0f, 40.0f, {420, 30}), caption);
  auto* slider = track->gameObject()->AddComponent<Slider>();
  // The range is set before the listener is added, so building the slider can't report a change to
  // the page.
  slider->SetMinValue(0.0f);
  slider->SetMaxValue(max);
  Ref<Settingsmenu> ref(menu);
  slider->onValueChanged.Add(
      [ref, changed](float value) {
        if (ref) changed(*ref, value);
      },
      menu);
  return slider;
}

// A switch button whose label says its state (`caption` until the page first shows it);
// `toggle` flips it.
template <class F>
Text* AddSwitch(GameObject* page, Settingsmenu* menu, const std::string& name,
                const std::string& caption, float y, F toggle) {
  // Goes in the right column whatever the row. The label is returned, not the button, because the
  // label is what the page rewrites when the state changes.
  Button* button = Call(page, name, At(kRight, y, {420, 76}), menu, toggle);
  return MakeText(button->gameObject(), name + "label", {kMid, {0, 0}, {420, 76}}, caption);
}

// Declared here and defined in the second unnamed namespace below, which is the same namespace
// within one source file.
void BuildGeneralTab(GameObject* page, Settingsmenu* menu);
void BuildKeysTab(GameObject* page, Settingsmenu* menu);

}  // namespace

void BuildSettingsPage() {
  GameObject* canvas = MakeCanvas("Settingscanvas", kSortingOrder);
  GameObject* page = MakeGroup(canvas, "Settingsmenu");
  // Opaque, and it takes every touch: nothing of the scene beneath reacts while it is open.
  MakeCoverImage(page, "Settingsbackdrop", {0.07f, 0.09f, 0.13f, 1.0f}, true);
  MakeText(page, "Settingstitle", At(0, 290, {600, 70}), "SETTINGS")->SetFontSize(40);
  // Added before the controls that capture it; its widget fields are filled in step by step from
  // here on.
  auto* menu = page->AddComponent<Settingsmenu>();
  // Pinned turns this into the top left corner, 35 in from the left edge and 22 down from the top.
  Button* back = Call(page, "Settingsbackbutton", Pinned(-520, 300, {170, 76}), menu,
                      [](Settingsmenu& m) { m.Close(); });
  MakeText(back->gameObject(), "Settingsbacklabel", {kMid, {0, 0}, {170, 76}}, "BACK");

  // One button switches both ways. Its label starts as KEYS because the general tab is the one
  // shown first.
  Button* tab = Call(page, "Settingstabbutton", Pinned(520, 300, {200, 76}), menu,
                     [](Settingsmenu& m) { m.Toggletab(); });
  menu->Tabtext =
      MakeText(tab->gameObject(), "Settingstablabel", {kMid, {0, 0}, {200, 76}}, "KEYS");
  GameObject* general = MakeGroup(page, "Settingsgeneral");
  menu->Generaltab = general;
  BuildGeneralTab(general, menu);
  // Made inactive, so the two groups, which cover the same area, don't show together.
  GameObject* keys = MakeGroup(page, "Settingskeys", false);
  menu->Keystab = keys;
  BuildKeysTab(keys, menu);
}

namespace {

void BuildGeneralTab(GameObject* page, Settingsmenu* menu) {
  menu->Sensitivityslider = AddSlider(page, menu, "Settingssensitivity", "LOOK SENSITIVITY",
                                      kRows[0], 10.0f,
                                      [](Settingsmenu& m, float v) { m.Sensitivitychanged(v); });
  // Shared by three sliders: Volumechanged is told neither the new value nor which slider moved.
  const auto volume = [](Settingsmenu& m, float) { m.Volumechanged(); };
  menu->Mastervolumeslider =
      AddSlider(page, menu, "Settingsmastervolume", "MASTER VOLUME", kRows[1], 1.0f, volume);
  menu->Musicvolumeslider =
      AddSlider(page, menu, "Settingsmusicvolume", "MUSIC VOLUME", kRows[2], 1.0f, volume);
  menu->Effectsvolumeslider =
      AddSlider(page, menu, "Settingseffectsvolume", "EFFECTS VOLUME", kRows[3], 1.0f, volume);

  menu->Invertytext = AddSwitch(page, menu, "Settingsinverty", "INVERT Y", kRows[0],
                                [](Settingsmenu& m) { m.Toggleinverty(); });
  menu->Vsynctext =
      AddSwitch(page, menu, "Settingsvsync", "VSYNC", kRows[1], [](Settingsmenu& m) { m.Togglevsync(); });
  menu->Fullscreentext = AddSwitch(page, menu, "Settingsfullscreen", "FULL SCREEN", kRows[2],
                                   [](Settingsmenu& m) { m.Togglefullscreen(); });
  menu->Framecountertext = AddSwitch(page, menu, "Settingsframecounter", "FRAME RATE", kRows[3],
                                     [](Settingsmenu& m) { m.Toggleframecounter(); });
  {
    // Built by hand because AddSwitch only places in the right column, while this one goes under
    // the four sliders on the left.
    Button* button = Call(page, "Settingslefthanded", At(kLeft, kRows[4], {420, 76}), menu,
                          [](Settingsmenu& m) { m.Togglelefthanded(); });
    menu->Lefthandedtext =
        MakeText(button->gameObject(), "Settingslefthandedlabel", {kMid, {0, 0}, {420, 76}},
                 "LEFT-HANDED");
  }
  menu->Windowsizetext = AddSwitch(page, menu, "Settingswindowsize", "WINDOW", kRows[4],
                                   [](Settingsmenu& m) { m.Nextwindowsize(); });
  {
    // The lowest row: centred at -295, it reaches down to -333, inside the -360 edge of a 720 high
    // page.
    Button* button = Call(page, "Settingsfinalkillspeed", At(kLeft, kRows[5], {420, 76}), menu,
                          [](Settingsmenu& m) { m.Nextfinalkillspeed(); });
    menu->Finalkillspeedtext = MakeText(button->gameObject(), "Settingsfinalkillspeedlabel",
                                        {kMid, {0, 0}, {420, 76}}, "FINAL KILL");
  }
}

// Fills the first column downwards, then the second. The position arrays hold 2 x 6 places, so
// kKeyActionCount must stay at 12 or below.
void BuildKeysTab(GameObject* page, Settingsmenu* menu) {
  for (int a = 0; a < menus::kKeyActionCount; ++a) {
    const auto action = static_cast<menus::KeyAction>(a);
    // Action 7, for example, gives column 1 and row 1: x 270, y 115.
    const float x = kKeyColumns[a / 6], y = kKeyRows[a % 6];
    const std::string name = std::string("Settingskey") + menus::KeyActionName(action);
    Text* label = MakeText(page, name + "name", At(x - 185.0f, y, {160, kKeySize.y}),
                           menus::KeyActionLabel(action));
    label->SetFontSize(20);
    label->SetAlignment(TextAnchor::kMiddleLeft);
    for (int slot = 0; slot < menus::kKeySlots; ++slot) {
      const std::string place = name + (slot == 0 ? "main" : "spare");
      // The two keys are centred 184 apart, a gap of 14 at 170 wide. The offsets serve two slots;
      // a third would land on the spare key. `action` and `slot` are captured by value since both
      // end with their loop pass.
      Button* button = Call(page, place, At(x + (slot == 0 ? -2.0f : 182.0f), y, kKeySize), menu,
                            [action, slot](Settingsmenu& m) { m.Startrebind(action, slot); });
      // The default key until the page first shows the player's.
      const KeyCode initial = menus::KeyBindings::Defaults().Of(action)[static_cast<size_t>(slot)];
      Text* key = MakeText(button->gameObject(), place + "label", {kMid, {0, 0}, kKeySize},
                           initial == KeyCode::kNone ? "-" : menus::KeyLabel(initial));
      key->SetFontSize(20);
      // Uses the same action and slot indices that the button passes to Startrebind, so the page
      // can find the label of the key being changed.
      menu->Keytexts[static_cast<size_t>(a)][static_cast<size_t>(slot)] = key;
    }
  }
  // Starts empty, in the strip between the last key row (bottom at -216) and the reset button (top
  // at -273).
  menu->Keystatustext = MakeText(page, "Settingskeystatus", At(0, -245, {1000, 40}), "");
  Button* reset = Call(page, "Settingsresetkeys", At(0, -305, {260, 64}), menu,
                       [](Settingsmenu& m) { m.Resetkeys(); });
  MakeText(reset->gameObject(), "Settingsresetkeyslabel", {kMid, {0, 0}, {260, 64}}, "RESET KEYS");
}

}  // namespace

}  // namespace scenes
