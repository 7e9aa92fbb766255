/*
 * Runs the pages of the menu scene and the moves between them. A page publishes itself through its
 * static Obj in Awake; a move hides the current page and queues the show method of the next one
 * with a short delay, so both are on screen for a moment. Show and Hide hold the steps common to
 * these pages, while Menupage owns the background, music and loading overlay the others borrow.
 * Choosing an unlocked level stores its number and scene name, then switches the overlay on. The
 * level grid, sound switch and small helpers below work on their own.
 */
#include "menus/pages.h"

#include <algorithm>
#include <cmath>

#include "battle/links.h"
#include "battle/loadinganim.h"
#include "battle/uicontrol.h"
#include "battle/saved_progress.h"
#include "menus/gun_showroom.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/services/kv_store.h"
#include "platform/services/screen.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/widgets.h"

namespace menus {

using namespace platform;

namespace {

// Shorter than both close delays, so the next page slides in while the old one is still sliding
// out.
constexpr float kNextPageDelay = 0.15f;  // seconds from a page's hide to the next page's show
constexpr float kCloseDelay = 1.0f;      // seconds a hidden page stays on while it slides out
constexpr float kModeCloseDelay = 0.5f;
constexpr int kLevelCount = 30;
constexpr const char* kLevelScene = "Ingame1";

void Fire(const Ref<Animator>& anim, const char* trigger) {
  if (anim) anim->SetTrigger(trigger);
}

// Reads the balance at the moment of the call; the text does not follow later changes, so pages
// call this on each opening.
void SetCoins(const Ref<Text>& text) {
  if (text) text->SetText(std::to_string(battle::Upgradepage::CheckCash()));
}

void ShowFade() {
  if (Menupage::Obj && Menupage::Obj->Fadeobj) Menupage::Obj->Fadeobj->SetActive(true);
}

// Calls `show` of the live page `T` after `seconds`, by name; a page missing from the scene is
// logged and skipped.
template <class T>
void OpenLater(void (T::*show)(), float seconds, const char* what) {
  if (!T::Obj) {
    log::Error("Menu: there is no {} in this scene; it cannot be opened", what);
    return;
  }
  // Queued on the page being opened, which is often still switched off, since most pages here turn
  // themselves off in Awake. Opening therefore relies on Invoke also running for an inactive
  // object.
  T::Obj->Invoke(show, seconds);
}

void OpenMenu(float seconds) { OpenLater(&Menupage::Menupageup, seconds, "main menu"); }
void OpenUpgrade() { OpenLater(&Upgradepage::Upgradeup, kNextPageDelay, "upgrade page"); }

// Does nothing when no ad manager is published, so pages can report without checking.
void Report(battle::PageType page, int level) {
  if (auto* ads = battle::Published<battle::AdManagerLink>::Get()) ads->RunActions(page, level, 0);
}

// The show steps every page shares: on, a close still pending from an earlier hide cancelled,
// taking touches, sliding in.
template <class T>
void Show(T& page) {
  // Example: a page hidden at 0 s and shown again at 0.4 s would otherwise be switched off at 1.0
  // s by the earlier hide.
  page.CancelInvoke(&T::Disablenow);
  page.gameObject()->SetActive(true);
  PageTakesTouches(page, true);
  Fire(page.Setanim, "Setin");
}

// The hide steps every page shares: no more touches, sliding out, switched off after `delay`.
template <class T>
void Hide(T& page, float delay) {
  // Touches stop at once although the page stays active for `delay` seconds; a second click on a
  // page sliding out would start another move.
  PageTakesTouches(page, false);
  Fire(page.Setanim, "Setout");
  page.Invoke(&T::Disablenow, delay);
}

}  // namespace

void PageTakesTouches(Component& page, bool on) {
  auto* canvas = page.GetComponent<Canvas>();
  if (!canvas) {
    if (on) return;  // without a canvas of its own the page takes touches already
    // Added on the first hide and kept, so the next show finds it and turns touches back on.
    canvas = page.gameObject()->AddComponent<Canvas>();
  }
  canvas->SetRaycasterEnabled(on);
}

// ---------------------------------------------------------------- main menu

Ref<Menupage> Menupage::Obj;
// Static, so it survives loading another scene and tells the first start of the menu from a return
// to it.
bool Menupage::Isstarted = false;

void Menupage::Playbuttonsound() {
  if (Obj && Obj->Butttonsound) Obj->Butttonsound->Play();
}

void Menupage::Awake() {
  Obj = Ref<Menupage>(this);
  // Prepares the saved progress before a page opens and reads coins or unlocked levels from it.
  battle::Upgradepage::Initializedata();
  Screen::sleepTimeout = Screen::kNeverSleep;
}

void Menupage::OnEnable() {
  // Hide and Show switch this object off and on, and each time would run the start-up again. This
  // flag belongs to the object while Isstarted belongs to the program: after a level a new object
  // has enabledBefore_ false and Isstarted true, which leads to the upgrade page.
  if (enabledBefore_) return;
  enabledBefore_ = true;
  if (Bgimage) Bgimage->SetSprite(Normlabg);
  if (Isstarted) {
    // Back from a level: the player lands on the upgrade page.
    MenupageDown();
    Invoke(&Menupage::OpenUpgradepage, kNextPageDelay);
  } else {
    Isstarted = true;
  }
  // Both tracks start together and MenuMusic mutes one of them, so changing pages swaps the sound
  // without restarting either track.
  if (AudiosourceMenu) AudiosourceMenu->Play();
  if (Selectionaudiosource) Selectionaudiosource->Play();
  if (Loadingset) Loadingset->SetActive(false);
  MenuMusic(true);
  Report(battle::PageType::Menu, 1);
}

void Menupage::OpenUpgradepage() {
  // Looked up only when the delay is over, unlike OpenUpgrade, which needs Obj at once. While
  // OnEnable runs, the upgrade page may not have published itself yet.
  if (Upgradepage::Obj) {
    Upgradepage::Obj->Upgradeup();
  } else {
    log::Error("Menu: there is no upgrade page in this scene; it cannot be opened");
  }
}

void Menupage::MenuMusic(bool menu) {
  if (AudiosourceMenu) AudiosourceMenu->SetMute(!menu);
  if (Selectionaudiosource) Selectionaudiosource->SetMute(menu);
}

void Menupage::ShowBackground(const std::shared_ptr<Sprite>& sprite) {
  if (!Bgimage) return;
  Bgimage->gameObject()->SetActive(true);
  Bgimage->SetSprite(sprite);
}

void Menupage::BganimStatus(bool status, Color colour) {
  if (!Bganim) return;
  Bganim->SetEnabled(status);
  // The colour is set even when `status` is false: the level page stops the background animation
  // and puts its own colour on the image.
  if (auto* image = Bganim->GetComponent<Image>()) image->SetColor(colour);
}

void Menupage::Menupageup() {
  Show(*this);
  // Other pages change the background, its animation and the music, and do not put them back when
  // they close, so all three are restored here.
  ShowBackground(Normlabg);
  BganimStatus(true, Colorvalue);
  MenuMusic(true);
}

void Menupage::MenupageDown() {
  Hide(*this, kCloseDelay);
  ShowFade();
}

void Menupage::Disablenow() { gameObject()->SetActive(false); }

void Menupage::ShowModeselectionpage() {
  MenupageDown();
  OpenLater(&Modeselectionpage::Modeselectionup, kNextPageDelay, "mode selection page");
  Playbuttonsound();
}

// The number passed in is ignored; every caller lands on the same upgrade page.
void Menupage::ShowUpgradenow(int) {
  MenupageDown();
  OpenUpgrade();
  Playbuttonsound();
}

void Menupage::ShowMissionsspage() {
  MenupageDown();
  OpenLater(&Missionselectionpage::Missionselectionup, kNextPageDelay, "level selection page");
  Playbuttonsound();
}

void Menupage::ShowSettingsnow() {
  // Settings opens over the main menu, which is not hidden; that is why closing it opens no other
  // page.
  if (Settingspage::Obj) Settingspage::Obj->Settingsup();
  Playbuttonsound();
}

void Menupage::ShowTeamselecionpage() {
  MenupageDown();
  Playbuttonsound();
}

// The page-action manager offers these entries but has no service behind them.
void Menupage::Showachievements() {}
void Menupage::Showleaderboard() {}

// ---------------------------------------------------------------- mode selection

Ref<Modeselectionpage> Modeselectionpage::Obj;

void Modeselectionpage::Awake() {
  // Published before the object is switched off, so OpenLater can find the page while it is
  // inactive. The zone, level and settings pages use the same order.
  Obj = Ref<Modeselectionpage>(this);
  gameObject()->SetActive(false);
}

void Modeselectionpage::Modeselectionup() {
  Show(*this);
  if (Menupage::Obj) Menupage::Obj->ShowBackground(Menupage::Obj->Teamselecitonbg);
  SetCoins(Storetext);
}

// The mode page slides out quickly and without the fade overlay.
void Modeselectionpage::ModeselectionDown() { Hide(*this, kModeCloseDelay); }

void Modeselectionpage::Disablenow() { gameObject()->SetActive(false); }

void Modeselectionpage::Singmodesleected() {
  ModeselectionDown();
  OpenUpgrade();
  Menupage::Playbuttonsound();
}

void Modeselectionpage::ShowTeammode() { Singmodesleected(); }

void Modeselectionpage::ShowMenunow() {
  ModeselectionDown();
  OpenMenu(kNextPageDelay);
  Menupage::Playbuttonsound();
}

// ---------------------------------------------------------------- zone selection

Ref<Zoneselectionpage> Zoneselectionpage::Obj;

void Zoneselectionpage::Awake() {
  Obj = Ref<Zoneselectionpage>(this);
  gameObject()->SetActive(false);
}

void Zoneselectionpage::Zoneselectionup() {
  Show(*this);
  if (Menupage::Obj) {
    Menupage::Obj->ShowBackground(Menupage::Obj->Levelsbg);
    Menupage::Obj->MenuMusic(false);
  }
  SetCoins(Availablecash);
  // Reports the level chosen last, since no level has been picked on this page.
  Report(battle::PageType::LvlSelection, battle::UIcontrol::Levelselected);
}

void Zoneselectionpage::ZoneselectionDown() {
  Hide(*this, kCloseDelay);
  ShowFade();
}

void Zoneselectionpage::Disablenow() { gameObject()->SetActive(false); }

void Zoneselectionpage::ShowUpgradepage() {
  ZoneselectionDown();
  OpenUpgrade();
  Menupage::Playbuttonsound();
}

void Zoneselectionpage::ShowMenunow() {
  ZoneselectionDown();
  OpenMenu(kNextPageDelay);
  Menupage::Playbuttonsound();
}

void Zoneselectionpage::Showmodenow() {
  ZoneselectionDown();
  // Leads to the main menu, like ShowMenunow, but after 0.5 s instead of 0.15 s.
  OpenMenu(kModeCloseDelay);
  Menupage::Playbuttonsound();
}

void Zoneselectionpage::ShoTeamselectionnow() {
  ZoneselectionDown();
  Menupage::Playbuttonsound();
}

void Zoneselectionpage::Zoneclicked(int) { Menupage::Playbuttonsound(); }

// ---------------------------------------------------------------- level selection

Ref<Missionselectionpage> Missionselectionpage::Obj;

void Missionselectionpage::Awake() {
  Obj = Ref<Missionselectionpage>(this);
  gameObject()->SetActive(false);
}

int Missionselectionpage::UnlockedLevels() {
  return battle::Upgradepage::Unlockedlevelcount();
}

void Missionselectionpage::Missionselectionup() {
  Show(*this);
  if (Menupage::Obj) {
    Menupage::Obj->ShowBackground(Menupage::Obj->Levelsbg);
    Menupage::Obj->BganimStatus(false, Colorvalue);
    Menupage::Obj->MenuMusic(false);
  }
  CheckAllLevels();
  const int unlocked = UnlockedLevels();
  // With 15 levels unlocked the bar goes to 15 / 30 = 0.5. Below four unlocked levels it stays
  // where it was.
  if (unlocked >= 4 && _scrollrectref) {
    _scrollrectref->SetValue(static_cast<float>(unlocked) / static_cast<float>(kLevelCount));
  }
  SetCoins(Availablecash);
}

void Missionselectionpage::MissionselectionDown() {
  Hide(*this, kCloseDelay);
  ShowFade();
}

void Missionselectionpage::Disablenow() { gameObject()->SetActive(false); }

void Missionselectionpage::CheckAllLevels() {
  const int unlocked = UnlockedLevels();
  for (size_t i = 0; i < Totallocks.size(); ++i) {
    // The lists count from 0 and levels from 1: with three unlocked, indexes 0 to 2 are open,
    // which are levels 1 to 3.
    const bool open = static_cast<int>(i) < unlocked;
    if (Totallocks[i]) Totallocks[i]->SetActive(!open);
    // Totalunlocks may be shorter than Totallocks; entries beyond the length of Totallocks are not
    // touched.
    if (i < Totalunlocks.size() && Totalunlocks[i]) Totalunlocks[i]->SetActive(open);
  }
}

void Missionselectionpage::Challengeclicked(int Number) {
  Menupage::Playbuttonsound();
  const int unlocked = UnlockedLevels();
  // Checked apart from the lock, so a button with a wrong number is logged as an error and a
  // locked level only as information. Levelselected changes only after both checks pass.
  if (Number < 1 || Number > kLevelCount) {
    log::Error("Level selection: level {} is outside the levels 1-{}; nothing starts", Number,
               kLevelCount);
    return;
  }
  if (Number > unlocked) {
    log::Info("Level selection: level {} is locked (unlocked: {}); nothing starts", Number,
              unlocked);
    return;
  }
  battle::UIcontrol::Levelselected = Number;
  GotoIngame("");
}

void Missionselectionpage::GotoIngame(const std::string&) {
  // Written before the overlay is switched on, so whatever starts with the overlay finds the scene
  // name already set. The text argument is not used.
  battle::Loadinganim::Levelname = kLevelScene;
  if (Menupage::Obj && Menupage::Obj->Loadingset) Menupage::Obj->Loadingset->SetActive(true);
}

void Missionselectionpage::ShowUpgradepage() {
  MissionselectionDown();
  OpenUpgrade();
  Menupage::Playbuttonsound();
}

void Missionselectionpage::ShowMenunow() {
  MissionselectionDown();
  OpenMenu(kNextPageDelay);
  Menupage::Playbuttonsound();
}

void Missionselectionpage::Showmodenow() { ShowMenunow(); }

void Missionselectionpage::ShoTeamselectionnow() {
  MissionselectionDown();
  Menupage::Playbuttonsound();
}

// ---------------------------------------------------------------- settings

Ref<Settingspage> Settingspage::Obj;
// Shared with Soundswitch, so a choice made on one control shows on the other. The flag silences
// nothing by itself: whoever changes it must also set the listener's volume.
bool Settingspage::IsMute = false;

void Settingspage::Awake() {
  Obj = Ref<Settingspage>(this);
  gameObject()->SetActive(false);
}

void Settingspage::Settingsup() {
  Show(*this);
  CheckSoundStatus();
}

void Settingspage::SettingsDown() {
  Hide(*this, kCloseDelay);
  ShowFade();
  Menupage::Playbuttonsound();
}

void Settingspage::Disablenow() { gameObject()->SetActive(false); }

void Settingspage::ShowMenunow() { SettingsDown(); }

void Settingspage::Soundonfunc() {
  IsMute = false;
  CheckSoundStatus();
  AudioListener::SetVolume(1.0f);
}

void Settingspage::Soundofffunc() {
  IsMute = true;
  AudioListener::SetVolume(0.0f);
  CheckSoundStatus();
}

void Settingspage::CheckSoundStatus() {
  // Both buttons go off first, so at most one is on afterwards whatever the state was before.
  if (Soundoff) Soundoff->SetActive(false);
  if (Soundon) Soundon->SetActive(false);
  // The button offers the opposite of the present state.
  if (IsMute) {
    if (Soundon) Soundon->SetActive(true);
  } else if (Soundoff) {
    Soundoff->SetActive(true);
  }
  // Played from here, so opening the settings page clicks as well as pressing one of its buttons.
  Menupage::Playbuttonsound();
}

// ---------------------------------------------------------------- level grid scroll

int Levelsgrid::Visiblecolumns() const {
  const int count = static_cast<int>(Columns.size());
  // Leaves before the clamp below, whose upper bound must not be under its lower bound of 1.
  if (count == 0) return 0;
  const float width = RectTransform::Of(gameObject())->rect().width;
  // A width of 1000 with columns of 300 fits 3. The small addition keeps an exact fit from
  // rounding down when the division lands just under a whole number.
  const int fits = static_cast<int>(std::floor(width / Columnwidth + 1e-3f));
  return std::clamp(fits, 1, count);
}

int Levelsgrid::Hiddencolumns() const {
  return static_cast<int>(Columns.size()) - Visiblecolumns();
}

int Levelsgrid::Firstcolumn() const {
  const int hidden = Hiddencolumns();
  if (hidden <= 0 || !Bar) return 0;
  // The bar's value is the only record of the scroll position. With 10 columns and 4 shown, 6 are
  // hidden, so a value of 0.5 means column 3 comes first.
  return std::clamp(static_cast<int>(std::lround(Bar->value() * static_cast<float>(hidden))), 0,
                    hidden);
}

int Levelsgrid::Columnholding(const std::string& name) const {
  for (size_t k = 0; k < Columns.size(); ++k) {
    // The first column containing the name wins, empty entries are skipped, and -1 means no column
    // has it.
    if (Columns[k] && Columns[k]->transform().Find(name)) return static_cast<int>(k);
  }
  return -1;
}

void Levelsgrid::Scrollby(int columns) {
  const int hidden = Hiddencolumns();
  if (hidden <= 0 || !Bar) return;
  const int first = std::clamp(Firstcolumn() + columns, 0, hidden);
  // Stored as a fraction that Firstcolumn rounds back to the same column: one step on from column
  // 2 of 6 hidden gives 3 / 6 = 0.5, read again as 3.
  Bar->SetValue(static_cast<float>(first) / static_cast<float>(hidden));
  Arrange();
}

void Levelsgrid::OnBeginDrag(PointerEventData& data) {
  (void)data;
  dragStart_ = Firstcolumn();
  dragPixels_ = 0.0f;
}

void Levelsgrid::OnDrag(PointerEventData& data) {
  const int hidden = Hiddencolumns();
  if (hidden <= 0 || !Bar) return;
  // Summed over the whole drag and applied to the column where it began, because the movement of a
  // single frame often rounds to no column at all.
  dragPixels_ += data.delta.x;
  // Pixels on the screen per reference pixel of the grid: the canvas's scale.
  RectTransform* rect = RectTransform::Of(gameObject());
  const auto corners = rect->GetWorldCorners();
  const float width = rect->rect().width;
  const float scale = width > 0.0f ? (corners[2].x - corners[0].x) / width : 1.0f;
  // The strip follows the finger: dragging to the left brings later levels in.
  const float moved = -dragPixels_ / (Columnwidth * std::max(scale, 1e-3f));
  // Example: at scale 1.5 a column of 300 covers 450 screen pixels, so a drag of 450 to the left
  // moves one column on from dragStart_.
  const int first = std::clamp(dragStart_ + static_cast<int>(std::lround(moved)), 0, hidden);
  Bar->SetValue(static_cast<float>(first) / static_cast<float>(hidden));
  Arrange();
}

void Levelsgrid::OnEndDrag(PointerEventData& data) { (void)data; }

void Levelsgrid::LateUpdate() {
  // Only the direction counts, so the grid moves at most one column a frame however far the wheel
  // turned.
  const float wheel = Input::mouseScrollDelta().y;
  if (wheel > 0.0f) Scrollby(-1);  // the wheel turned up: back towards level 1
  if (wheel < 0.0f) Scrollby(1);
  // Repeated every frame, because the bar's value and the grid's width can change without passing
  // through Scrollby or OnDrag.
  Arrange();
}

void Levelsgrid::Arrange() {
  const int count = static_cast<int>(Columns.size());
  const int shown = Visiblecolumns();
  const int first = Firstcolumn();
  for (int k = 0; k < count; ++k) {
    GameObject* column = Columns[static_cast<size_t>(k)].get();
    if (!column) continue;
    const bool inside = k >= first && k < first + shown;
    column->SetActive(inside);
    // Centres the visible columns around 0. With 4 shown, first 2 and a width of 300, column 2
    // sits at -450 and column 5 at 450; the height is left alone.
    const float x = (static_cast<float>(k - first) - static_cast<float>(shown - 1) / 2.0f) * Columnwidth;
    RectTransform* rect = RectTransform::Of(column);
    rect->SetAnchoredPosition({x, rect->anchoredPosition().y});
  }
  const bool scrolls = shown < count;
  const float share = count > 0 ? static_cast<float>(shown) / static_cast<float>(count) : 1.0f;
  if (Bar) Bar->SetSize(share);
  if (Bar && Barhandle) {
    const float track = RectTransform::Of(Bar->gameObject())->rect().width;
    const float width = track * share;
    // The check on `scrolls` avoids dividing by zero when all columns fit.
    const float along = scrolls ? static_cast<float>(first) / static_cast<float>(count - shown) : 0.0f;
    RectTransform* handle = RectTransform::Of(Barhandle.get());
    handle->SetSizeDelta({width, handle->sizeDelta().y});
    // The handle can travel only the track minus its own width. On a track of 500 with 4 of 10
    // columns shown it is 200 wide and moves between -150 and 150, so its edges stay inside the
    // track.
    handle->SetAnchoredPosition({(along - 0.5f) * (track - width), 0.0f});
  }
  // A bar with nothing to scroll would read as a control that does nothing.
  if (Bar && Bar->gameObject()->activeSelf() != scrolls) Bar->gameObject()->SetActive(scrolls);
  // Each arrow disappears at the end it points to, and both do when everything fits.
  if (Previousarrow) Previousarrow->SetActive(scrolls && first > 0);
  if (Nextarrow) Nextarrow->SetActive(scrolls && first < count - shown);
}

// ---------------------------------------------------------------- sound switch on a level page

void Soundswitch::OnEnable() { Show(); }

void Soundswitch::Toggle() {
  Settingspage::IsMute = !Settingspage::IsMute;
  // The volume changes together with the flag, which the settings page reads the next time it
  // opens.
  AudioListener::SetVolume(Settingspage::IsMute ? 0.0f : 1.0f);
  Show();
}

void Soundswitch::Show() {
  // Also run from OnEnable, so the label is right when the sound was switched elsewhere while this
  // object was off.
  if (Label) Label->SetText(Settingspage::IsMute ? "SOUND: OFF" : "SOUND: ON");
}

// ---------------------------------------------------------------- helpers

void Canvashandler::OnEnable() {
  // Canvas, touches and scaling follow this component's own state; OnDisable turns the same three
  // off, so a change to one list belongs in both.
  if (auto* canvas = GetComponent<Canvas>()) {
    canvas->SetEnabled(true);
    canvas->SetRaycasterEnabled(true);
    canvas->SetScalerEnabled(true);
  }
}

void Canvashandler::OnDisable() {
  if (auto* canvas = GetComponent<Canvas>()) {
    canvas->SetEnabled(false);
    canvas->SetRaycasterEnabled(false);
    canvas->SetScalerEnabled(false);
  }
}

void ControlsInfo::Update() {
  // True only in the frame the key goes down, so holding Tab switches once. The key is fixed here
  // and does not follow the player's key bindings.
  if (!Input::GetKeyDown(KeyCode::kTab)) return;
  if (!ShowHide) {
    ShowHide = true;
    if (Text01) Text01->SetActive(false);
    if (Text02) Destroy(Text02.get());
  } else {
    ShowHide = false;
    if (Text01) Text01->SetActive(true);
    if (Text02) Text02->SetActive(true);
  }
}

void Fadeout::OnEnable() {
  // If the object is switched off and on again before Timedelay has passed, the earlier call would
  // otherwise cut the new fade short.
  CancelInvoke(&Fadeout::Disableobjnow);
  Invoke(&Fadeout::Disableobjnow, Timedelay);
}

void Fadeout::Disableobjnow() { gameObject()->SetActive(false); }

}  // namespace menus
