#include "scenes/menu.h"

#include <memory>
#include <string>

#include "ads/toast_handler.h"
#include "battle/loadinganim.h"
#include "menus/pages.h"
#include "menus/settings_page.h"
#include "menus/ui_anim.h"
#include "menus/gun_showroom.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/core/core.h"
#include "platform/render/camera.h"
#include "platform/render/render_state.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "scenes/config_objects.h"
#include "scenes/engagement_popups.h"
#include "scenes/settings_canvas.h"
#include "scenes/ui_kit.h"
#include "weapons/gun_catalogue.h"

namespace scenes {

using namespace platform;
using namespace menus;

namespace {

// Anchor in fractions of the parent: {0.5, 0.5} is its centre. The corner texts below use {1, 1}
// with negative offsets and {0, 0} with positive ones, so that they stay inside the screen.
const Vector2 kMid{0.5f, 0.5f};

// The sprites are shared pointers, so a page can keep several and swap them on one image without
// caring who frees them.
std::shared_ptr<Sprite> MakeSprite(const std::string& name, Color color) {
  return std::make_shared<Sprite>(Sprite{name, {1280, 720}, color});
}

// The page slide: the two triggers and the slide that plays them. The page's own canvas lets
// the page stop taking touches while it slides out.
Animator* AddSlide(GameObject* page) {
  page->AddComponent<Canvas>();
  auto* anim = page->AddComponent<Animator>();
  anim->AddParameter("Setin", AnimatorParameterType::kTrigger);
  anim->AddParameter("Setout", AnimatorParameterType::kTrigger);
  page->AddComponent<PageSlide>();
  return anim;
}

// A button on `page` calling `action` on the live component `T` of that page.
template <class T, class F>
Button* Bind(GameObject* parent, const std::string& name, const Place& place, T* page, F action,
             const std::string& label = "") {
  Ref<T> ref(page);
  Button* button = MakeButton(parent, name, place, [ref, action] {
    if (ref) action(*ref);
  });
  if (!label.empty()) {
    const int size = place.size.x < 100 && label.size() > 3 ? 17 : 24;
    MakeLabel(button->gameObject(), name + "label", {kMid, {0, 0}, place.size}, label, size);
  }
  return button;
}

// Offset from the parent's centre with y growing upwards: At(0, 120) lies above At(0, 30). Without
// a size the button is 220 by 70.
Place At(float x, float y, Vector2 size = {220, 70}) { return {kMid, {x, y}, size}; }

// A page's coin count in the top-right corner, read from the left after its coin mark.
Text* CoinCount(GameObject* page, const std::string& name) {
  Text* count = MakeLabel(page, name, {{1, 1}, {-20, -16}, {120, 40}}, "", 24);
  count->SetAlignment(TextAnchor::kMiddleLeft);
  return count;
}

// The coin mark left of a page's coin count in the top-right corner.
void CoinMark(GameObject* page, const std::string& name) {
  MakeIcon(page, name, Icon::kCoin, {{1, 1}, {-146, -22}, {28, 28}}, {1, 0.8f, 0.15f, 1});
}

// A page heading that slides in from `side` each time its page opens.
void SlideIn(Text* heading, MoveTweenAnim::MoveMode side) {
  auto* slide = heading->gameObject()->AddComponent<MoveTweenAnim>();
  slide->_moveMode = side;
  slide->defaultValue = 800.0f;
}

// Puts the looping track on a child object of its own, named after the clip, so one page can own
// several tracks. Playback isn't started here; the page that receives the source decides when it
// sounds.
AudioSource* Music(GameObject* owner, const std::string& clip, float length) {
  GameObject* go = CreateGameObject(clip, &owner->transform());
  auto* source = go->AddComponent<AudioSource>();
  source->SetClip(MakeAudioClip(clip, length));
  source->SetLoop(true);
  return source;
}

void BuildShowroom(Upgradepage* page) {
  GameObject* set = CreateGameObject("Allweapons");
  page->Allweapons = set;
  const int count = page->GunCount();
  for (int i = 0; i < count; ++i) {
    // One stand per gun, 3 m apart along x; the camera stands 4 m in front of it. The page
    // draws the gun itself over its backdrop, so the stands show nothing.
    GameObject* model = CreateGameObject("Gunmodel" + std::to_string(i), &set->transform());
    model->transform().SetPosition({3.0f * static_cast<float>(i), 1.0f, 0.0f});
    model->SetActive(false);  // shown once the page has offered it
    page->Allguns.push_back(model);
    page->Gunspositions.push_back({3.0f * static_cast<float>(i), 1.3f, -4.0f});
  }
  GameObject* rig = CreateGameObject("Camparentobj");
  rig->transform().SetPosition(page->Gunspositions.empty() ? Vector3(0.0f)
                                                           : page->Gunspositions.front());
  page->Camparentobj = &rig->transform();
  GameObject* cam = CreateGameObject("Upgradecam", &rig->transform());
  cam->AddComponent<Camera>()->SetFieldOfView(40.0f);
  page->Upgradecam = cam;
}

}  // namespace

void BuildMenu() {
  GameObject* canvas = MakeCanvas("Menucanvas");
  canvas->AddComponent<Canvashandler>();

  // Shared background, drawn under every page.
  Image* bg = MakeCoverImage(canvas, "Bgimage", {1, 1, 1, 1});
  Image* bganimImage = MakeCoverImage(canvas, "Bganim", {1, 1, 1, 0.1f});
  auto* bganim = bganimImage->gameObject()->AddComponent<Animator>();

  // The main menu: created first, so the progress defaults exist before any page reads them.
  GameObject* menuObj = MakeGroup(canvas, "Menupage");
  auto* menu = menuObj->AddComponent<Menupage>();
  menu->Setanim = AddSlide(menuObj);
  menu->Bganim = bganim;
  menu->Bgimage = bg;
  menu->Normlabg = MakeSprite("menu_background", {0.2f, 0.3f, 0.45f, 1});
  menu->Levelsbg = MakeSprite("levels_background", {0.25f, 0.35f, 0.25f, 1});
  menu->Upgradebg = MakeSprite("upgrade_background", {0.3f, 0.3f, 0.3f, 1});
  menu->Teamselecitonbg = MakeSprite("mode_background", {0.4f, 0.3f, 0.2f, 1});
  menu->Colorvalue = {0.6f, 0.8f, 1.0f, 0.1f};
  menu->AudiosourceMenu = Music(menuObj, "menu_music", 60.0f);
  menu->Selectionaudiosource = Music(menuObj, "selection_music", 60.0f);
  {
    GameObject* click = CreateGameObject("Buttonsound", &menuObj->transform());
    auto* source = click->AddComponent<AudioSource>();
    source->SetClip(MakeAudioClip("button_click", 0.2f));
    menu->Butttonsound = source;
  }
  {
    // The title grows in once per visit of the scene; the play button pulses to be pressed.
    auto* grow = MakeLabel(menuObj, "Menutitle", At(0, 250, {600, 90}), "SKYDIVE", 64)
                     ->gameObject()
                     ->AddComponent<ScaleTweenAnim>();
    grow->IsAnimOncePerSceneActive = true;
  }
  auto* pulse = Bind(
                    menuObj, "Menuplaybutton", At(0, 120), menu,
                    [](Menupage& m) { m.ShowModeselectionpage(); }, "PLAY")
                    ->gameObject()
                    ->AddComponent<LoopScaleTweenAnim>();
  pulse->_xx = pulse->_yy = 1.08f;
  pulse->_time = 0.6f;
  Bind(
      menuObj, "Menuupgradebutton", At(0, 30), menu, [](Menupage& m) { m.ShowUpgradenow(0); },
      "UPGRADE");
  Bind(
      menuObj, "Menulevelsbutton", At(0, -60), menu, [](Menupage& m) { m.ShowMissionsspage(); },
      "LEVELS");
  MakeLabel(MakeButton(menuObj, "Menugamesettingsbutton", At(0, -150),
                       [] { Settingsmenu::Open(); })
                ->gameObject(),
            "Menugamesettingslabel", {kMid, {0, 0}, {220, 70}}, "SETTINGS", 24);
  // The corner entry opens the small sound switch; the SETTINGS button above holds the rest.
  Bind(menuObj, "Menusettingsbutton", Pinned(560, 300, {90, 90}), menu,
       [](Menupage& m) { m.ShowSettingsnow(); }, "SOUND");
  // The corner entries pop in one after the other once the menu has settled.
  Bind(menuObj, "Menuachievementsbutton", Pinned(-560, -300, {90, 90}), menu,
       [](Menupage& m) { m.Showachievements(); }, "AWARDS")
      ->gameObject()
      ->AddComponent<Buttonanim>()
      ->delayvalue = 0.5f;
  Bind(menuObj, "Menuleaderboardbutton", Pinned(-450, -300, {90, 90}), menu,
       [](Menupage& m) { m.Showleaderboard(); }, "SCORES")
      ->gameObject()
      ->AddComponent<Buttonanim>()
      ->delayvalue = 0.6f;
  BuildMenuEngagement(menuObj);
  BuildMenuPromotions(menuObj);

  // Mode selection.
  GameObject* modeObj = MakeGroup(canvas, "Modeselectionpage");
  MakeBackdrop(modeObj, "Modebackdrop", {0.24f, 0.18f, 0.12f, 1});
  auto* mode = modeObj->AddComponent<Modeselectionpage>();
  mode->Setanim = AddSlide(modeObj);
  mode->Storetext = CoinCount(modeObj, "Storetext");
  CoinMark(modeObj, "Storetextcoin");
  SlideIn(MakeTitle(modeObj, "Modetitle", "CHOOSE A MODE"), MoveTweenAnim::Up);
  Bind(
      modeObj, "Singlemodebutton", At(-200, 0, {300, 200}), mode,
      [](Modeselectionpage& p) { p.Singmodesleected(); }, "SINGLE");
  Bind(
      modeObj, "Teammodebutton", At(200, 0, {300, 200}), mode,
      [](Modeselectionpage& p) { p.ShowTeammode(); }, "TEAM");
  Bind(modeObj, "Modebackbutton", Pinned(-560, 300, {90, 90}), mode,
       [](Modeselectionpage& p) { p.ShowMenunow(); }, "BACK");

  // Zone selection: reached only from buttons; its zones hold no logic.
  GameObject* zoneObj = MakeGroup(canvas, "Zoneselectionpage");
  MakeBackdrop(zoneObj, "Zonebackdrop", {0.12f, 0.2f, 0.14f, 1});
  MakeTitle(zoneObj, "Zonetitle", "CHOOSE A ZONE");
  auto* zone = zoneObj->AddComponent<Zoneselectionpage>();
  zone->Setanim = AddSlide(zoneObj);
  zone->Availablecash = CoinCount(zoneObj, "Availablecash");
  CoinMark(zoneObj, "Availablecashcoin");
  zone->Colorvalue = {0.7f, 1.0f, 0.7f, 0.3f};
  for (int z = 1; z <= 3; ++z) {
    Bind(zoneObj, "Zonebutton" + std::to_string(z), At(-350.0f + 350.0f * (z - 1), 0, {300, 200}),
         zone, [z](Zoneselectionpage& p) { p.Zoneclicked(z); }, "ZONE " + std::to_string(z));
  }
  Bind(zoneObj, "Zoneupgradebutton", Pinned(450, -300), zone,
       [](Zoneselectionpage& p) { p.ShowUpgradepage(); }, "UPGRADE");
  Bind(zoneObj, "Zonebackbutton", Pinned(-560, 300, {90, 90}), zone,
       [](Zoneselectionpage& p) { p.ShowMenunow(); }, "BACK");

  // The upgrade page with its showroom.
  GameObject* upObj = MakeGroup(canvas, "Upgradepage");
  MakeBackdrop(upObj, "Upgradebackdrop", {0.13f, 0.15f, 0.18f, 1});
  auto* up = upObj->AddComponent<Upgradepage>();
  up->Setanim = AddSlide(upObj);
  up->LoadCatalogue();
  up->Colorvalue = {1, 1, 1, 0};
  Button* buy = Bind(upObj, "Gunbuybutton", Pinned(400, -280, {260, 80}), up,
                     [](Upgradepage& p) { p.Purchasegunnow(); });
  up->Buytbutton = buy->gameObject();
  buy->targetGraphic()->SetColor(kGoColor);
  MakeLabel(buy->gameObject(), "Buylabel", {kMid, {-60, 0}, {100, 80}}, "BUY", 26);
  MakeIcon(buy->gameObject(), "Buycoin", Icon::kCoin, {kMid, {5, 0}, {26, 26}}, {1, 0.8f, 0.15f, 1});
  up->_Pricetext = MakeText(buy->gameObject(), "Pricetext", {kMid, {70, 0}, {120, 80}});
  up->_Pricetext->SetFontSize(26);
  up->Playbutton = Bind(
                       upObj, "Gunplaybutton", Pinned(400, -280, {260, 80}), up,
                       [](Upgradepage& p) { p.Playbuttonclicked(); }, "PLAY")
                       ->gameObject();
  up->Nextbutton = Bind(
                       upObj, "Gunnextbutton", Pinned(560, 0, {90, 120}), up,
                       [](Upgradepage& p) { p.Nextbuttonclicked(); }, ">")
                       ->gameObject()
                       ->GetComponent<Image>();
  up->Previousbutton = Bind(
                           upObj, "Gunprevbutton", Pinned(-560, 0, {90, 120}), up,
                           [](Upgradepage& p) { p.Prevbuttonclicked(); }, "<")
                           ->gameObject()
                           ->GetComponent<Image>();
  Bind(upObj, "Upgradebackbutton", Pinned(-560, 300, {90, 90}), up,
       [](Upgradepage& p) { p.Backbuttonclicked(); }, "BACK");
  Bind(upObj, "Upgrademodebutton", Pinned(-450, 300, {90, 90}), up,
       [](Upgradepage& p) { p.ShowModeselectionpage(); }, "MODE");
  up->Availablecahtext = CoinCount(upObj, "Upgradecoinstext");
  CoinMark(upObj, "Upgradecoinstextcoin");
  SlideIn(MakeTitle(upObj, "Upgradetitle", "ARMOURY"), MoveTweenAnim::Up);
  // The statistics come in from the left edge each time the page opens.
  SlideIn(MakeLabel(upObj, "Statisticstitle", {{0, 0}, {40, 180}, {200, 36}}, "STATS", 22),
          MoveTweenAnim::Left);
  const std::pair<const char*, float> stats[] = {{"POWER", 140}, {"DAMAGE", 100}, {"AMMO", 60}};
  for (const auto& [stat, y] : stats) {
    MakeLabel(upObj, std::string("Stat") + stat + "label", {{0, 0}, {40, y}, {120, 36}}, stat, 20,
              {1, 0.85f, 0.3f, 1});
  }
  up->Assignpower = MakeText(upObj, "Assignpower", {{0, 0}, {160, 140}, {80, 36}});
  up->Assigndamage = MakeText(upObj, "Assigndamage", {{0, 0}, {160, 100}, {80, 36}});
  up->Assignbullets = MakeText(upObj, "Assignbullets", {{0, 0}, {160, 60}, {80, 36}});
  for (Text* value : {up->Assignpower.get(), up->Assigndamage.get(), up->Assignbullets.get()}) {
    value->SetFontSize(22);
  }
  up->Gunname = MakeLabel(upObj, "Gunname", {{0.5f, 1}, {0, -115}, {600, 50}}, "", 34,
                          {1, 0.85f, 0.3f, 1});
  // Above the buy button, reading towards it.
  up->Buymessage = MakeLabel(upObj, "Buymessage", {{1, 0}, {-110, 130}, {640, 36}}, "", 22,
                             {1, 0.6f, 0.5f, 1});
  up->Buymessage->SetAlignment(TextAnchor::kMiddleRight);
  {
    // The shown gun drawn in the middle of the page, one picture per gun of the catalogue.
    GameObject* stand = MakeEmpty(upObj, "Gunpictures", At(0, 10, {560, 220}));
    const auto& guns = weapons::ShippedGunCatalogue();
    for (size_t i = 0; i < guns.size(); ++i) {
      GameObject* picture = MakeGunPicture(stand, "Gunpicture" + std::to_string(i),
                                           GunShapeOf(guns[i]), {kMid, {0, 0}, {560, 220}});
      picture->SetActive(false);
      up->Gunpictures.emplace_back(picture);
    }
  }
  BuildShowroom(up);

  // Level selection, drawn over the upgrade page it is opened from.
  GameObject* levelsObj = MakeGroup(canvas, "Missionselectionpage");
  MakeBackdrop(levelsObj, "Levelsbackdrop", {0.12f, 0.2f, 0.14f, 1});
  auto* levels = levelsObj->AddComponent<Missionselectionpage>();
  levels->Setanim = AddSlide(levelsObj);
  levels->Colorvalue = {0.7f, 1.0f, 0.7f, 0.3f};
  levels->Availablecash = CoinCount(levelsObj, "Levelscoinstext");
  CoinMark(levelsObj, "Levelscoinstextcoin");
  SlideIn(MakeTitle(levelsObj, "Levelstitle", "CHOOSE A LEVEL"), MoveTweenAnim::Left);
  // Why a locked level does not open, shown when one is tapped.
  Text* lockedWhy = MakeLabel(levelsObj, "Levellockedmessage", At(0, -215, {800, 36}), "", 22,
                              {1, 0.6f, 0.5f, 1});
  Ref<Text> lockedWhyRef(lockedWhy);
  // The grid spans the page between the two arrows; its columns scroll sideways when the
  // window is too narrow for all ten.
  GameObject* gridObj = CreateGameObject("Levelsgrid", &levelsObj->transform());
  {
    RectTransform* rect = RectTransform::Of(gridObj);
    rect->SetAnchorMin({0, 0.5f});
    rect->SetAnchorMax({1, 0.5f});
    rect->SetPivot(kMid);
    rect->SetSizeDelta({-240, 340});
    rect->SetAnchoredPosition({0, 0});
    // Clear, but it takes the presses between the levels so a drag there scrolls too.
    Image* surface = gridObj->AddComponent<Image>();
    surface->SetColor({0, 0, 0, 0});
    surface->SetRaycastTarget(true);
  }
  auto* grid = gridObj->AddComponent<Levelsgrid>();
  // Narrow enough that a row of ten fits between the arrows of a 1280 x 720 window.
  grid->Columnwidth = 102.0f;
  constexpr int kRows = 3, kColumns = 10;
  for (int c = 0; c < kColumns; ++c) {
    GameObject* column =
        MakeEmpty(gridObj, "Levelcolumn" + std::to_string(c + 1), {kMid, {0, 0}, {grid->Columnwidth, 340}});
    grid->Columns.emplace_back(column);
  }
  for (int k = 1; k <= kRows * kColumns; ++k) {
    // Level 1 at the top left, then down the column: the levels read left to right in rows.
    const int column = (k - 1) % kColumns, row = (k - 1) / kColumns;
    GameObject* holder = grid->Columns[static_cast<size_t>(column)].get();
    const Place place{kMid, {0.0f, 110.0f - 110.0f * static_cast<float>(row)}, {90, 96}};
    GameObject* lock =
        MakeImage(holder, "Levellock" + std::to_string(k), place, {0.22f, 0.24f, 0.26f, 1})->gameObject();
    MakeIcon(lock, "Levellockicon" + std::to_string(k), Icon::kLock, {kMid, {-20, 0}, {32, 32}},
             {0.8f, 0.8f, 0.8f, 1});
    MakeLabel(lock, "Levellocknumber" + std::to_string(k), {kMid, {18, 0}, {44, 44}},
              std::to_string(k), 26, {0.8f, 0.8f, 0.8f, 1});
    lock->GetComponent<Image>()->SetRaycastTarget(true);
    lock->AddComponent<Button>()->onClick.Add(
        [lockedWhyRef, k] {
          if (lockedWhyRef) {
            lockedWhyRef->SetText("Level " + std::to_string(k) + " opens when you win level " +
                                  std::to_string(k - 1));
          }
        },
        lock);
    levels->Totallocks.push_back(lock);
    Button* open = Bind(
        holder, "Levelbutton" + std::to_string(k), place, levels,
        [k](Missionselectionpage& p) { p.Challengeclicked(k); });
    open->targetGraphic()->SetColor(kGoColor);
    MakeLabel(open->gameObject(), "Levelbutton" + std::to_string(k) + "label", {kMid, {0, 0}, place.size},
              std::to_string(k), 34);
    levels->Totalunlocks.push_back(open->gameObject());
  }
  {
    Image* track = MakeImage(levelsObj, "Levelscrollbar", {kMid, {0, -185}, {480, 22}},
                             {0.5f, 0.5f, 0.5f, 1}, true);
    levels->_scrollrectref = track->gameObject()->AddComponent<Scrollbar>();
    grid->Bar = levels->_scrollrectref;
    grid->Barhandle = MakeImage(track->gameObject(), "Levelscrollhandle", {kMid, {0, 0}, {160, 22}},
                                {0.92f, 0.92f, 0.92f, 1})
                          ->gameObject();
  }
  Ref<Levelsgrid> gridRef(grid);
  grid->Previousarrow = MakeButton(levelsObj, "Levelsprevbutton", Pinned(-580, 0, {70, 120}), [gridRef] {
                          if (gridRef) gridRef->Scrollby(-1);
                        })->gameObject();
  MakeLabel(grid->Previousarrow.get(), "Levelsprevlabel", {kMid, {0, 0}, {70, 120}}, "<", 34);
  grid->Nextarrow = MakeButton(levelsObj, "Levelsnextbutton", Pinned(580, 0, {70, 120}), [gridRef] {
                      if (gridRef) gridRef->Scrollby(1);
                    })->gameObject();
  MakeLabel(grid->Nextarrow.get(), "Levelsnextlabel", {kMid, {0, 0}, {70, 120}}, ">", 34);
  Bind(levelsObj, "Levelsupgradebutton", Pinned(450, -300), levels,
       [](Missionselectionpage& p) { p.ShowUpgradepage(); }, "UPGRADE");
  Bind(levelsObj, "Levelsbackbutton", Pinned(-560, 300, {90, 90}), levels,
       [](Missionselectionpage& p) { p.ShowMenunow(); }, "BACK");

  // Settings overlay over the main menu.
  GameObject* settingsObj = MakeGroup(canvas, "Settingspage");
  auto* settings = settingsObj->AddComponent<Settingspage>();
  settings->Setanim = AddSlide(settingsObj);
  MakeBackdrop(settingsObj, "Settingsshade", {0, 0, 0, 0.9f});
  MakeImage(settingsObj, "Settingspanel", At(0, 0, {600, 400}), {0.1f, 0.12f, 0.16f, 1}, true);
  MakeLabel(settingsObj, "Settingstitle", At(0, 140, {500, 60}), "SOUND", 40);
  settings->Soundon = Bind(
                          settingsObj, "Soundon", At(0, 40), settings,
                          [](Settingspage& p) { p.Soundonfunc(); }, "SOUND ON")
                          ->gameObject();
  settings->Soundoff = Bind(
                           settingsObj, "Soundoff", At(0, 40), settings,
                           [](Settingspage& p) { p.Soundofffunc(); }, "SOUND OFF")
                           ->gameObject();
  Bind(
      settingsObj, "Settingsclosebutton", At(0, -100), settings,
      [](Settingspage& p) { p.SettingsDown(); }, "CLOSE");

  // Keyboard help in a corner of the screen.
  GameObject* help = MakeGroup(canvas, "ControlsInfo");
  auto* info = help->AddComponent<ControlsInfo>();
  // At the bottom in the middle, where no page keeps a control.
  info->Text01 = MakeLabel(help, "Controlstext1", {{0.5f, 0}, {0, 8}, {300, 26}}, "Tab: help", 18,
                           {0.85f, 0.85f, 0.85f, 1})
                     ->gameObject();
  info->Text02 = MakeLabel(help, "Controlstext2", {{0.5f, 0}, {0, 36}, {300, 26}},
                           "Mouse: choose", 18, {0.85f, 0.85f, 0.85f, 1})
                     ->gameObject();

  // The fade overlay takes no touches and goes off again by itself.
  Image* fade = MakeCoverImage(canvas, "Fadeobj", {0, 0, 0, 0.5f});
  fade->gameObject()->AddComponent<Fadeout>()->Timedelay = 1.0f;
  fade->gameObject()->SetActive(false);
  menu->Fadeobj = fade->gameObject();

  // The loading overlay, over everything.
  GameObject* loading = MakeGroup(canvas, "Loadingset", false);
  MakeCoverImage(loading, "Loadingbackground", {0, 0, 0, 1}, true);
  auto* loader = loading->AddComponent<battle::Loadinganim>();
  loader->_ProgressBarSlider = MakeImage(loading, "Progressbar", {kMid, {0, -60}, {600, 30}});
  loader->_ProgressBarSlider->SetType(ImageType::kFilled);
  loader->_Loadingnumbertext = MakeText(loading, "Loadingnumbertext", {kMid, {0, -100}, {200, 30}});
  {
    // A spinning ring and a blinking word while the level loads.
    Image* ring = MakeImage(loading, "Loadingring", {kMid, {0, 60}, {120, 120}}, {1, 1, 1, 0.8f});
    ring->gameObject()->AddComponent<Rotateobject>()->speed = 180.0f;
    Text* word = MakeText(loading, "Loadingword", {kMid, {0, -150}, {300, 40}}, "LOADING");
    word->gameObject()->AddComponent<BlinkingText>();
  }
  menu->Loadingset = loading;
  ads::BuildToastPanel();
  BuildSettingsPage();
}

}  // namespace scenes
