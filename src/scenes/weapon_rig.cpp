/*
 * Builds a level's armament in one pass: the object pool, the grenade and rocket shop, then the
 * guns, the hit scanner and the grenade thrower around the player's look camera. BuildWeaponRig is
 * the entry point and records most of what it makes in the shared Ingame1Refs. Shop offers and
 * guns come from shipped tables, and a table position doubles as the index given to a purchase or
 * a gun, so table order matters. The guns must exist before the final-kill camera's list is
 * filled, because that list is copied from refs.guns.
 */
#include <string>

#include "battle/uicontrol.h"
#include "platform/render/camera.h"
#include "platform/ui/graphic.h"
#include "player/playercontroller.h"
#include "scenes/ingame1.h"

#include "battle/finalbullet.h"
#include "scenes/ui_kit.h"
#include "weapons/explosives.h"
#include "weapons/gun_catalogue.h"
#include "weapons/poolmanager.h"
#include "weapons/purchasegrenades.h"
#include "weapons/raycastfire.h"
#include "weapons/shooter.h"
#include "weapons/weapon_kit.h"

namespace scenes {

using namespace platform;

namespace {

// The grenade and rocket shop: two panels on the HUD, opened from the pause page.
weapons::Purchasegrenades* BuildShop(Ingame1Refs& refs) {
  const Vector2 mid{0.5f, 0.5f};
  GameObject* host = CreateGameObject("Purchasegrenades");
  auto* shop = host->AddComponent<weapons::Purchasegrenades>();
  const weapons::ShopOffers& offers = weapons::ShippedShopOffers();
  shop->Grenadesprices = offers.Grenadesprices;
  shop->Assigngrenades = offers.Assigngrenades;
  shop->Launcherprices = offers.Launcherprices;
  shop->AssignLauncher = offers.AssignLauncher;
  // The button callbacks run long after this function has returned, so they copy this Ref and test
  // it on each press instead of keeping the raw pointer.
  Ref<weapons::Purchasegrenades> shopRef(shop);

  // Builds one shop page and returns it. `coins` and `stored` are outputs: they are bound to the
  // shop's own text fields, and the labels start empty here. `counts` needs at least as many
  // entries as `prices`, because counts[i] is read for each price without a check. The button
  // callbacks capture by value, since the locals of this lambda are gone when a button is pressed.
  auto panel = [&](const std::string& name, const std::vector<int>& prices,
                   const std::vector<int>& counts, const char* item, bool rockets,
                   Ref<Text>& coins, Ref<Text>& stored) {
    GameObject* page = MakeGroup(refs.hud, name, false);
    MakeBackdrop(page, name + "backdrop");
    MakeImage(page, name + "background", {mid, {0, 0}, {900, 520}}, {0.16f, 0.2f, 0.27f, 1});
    MakeText(page, name + "title", {mid, {0, 210}, {600, 50}}, std::string("Buy ") + item)
        ->SetFontSize(36);
    // What the player has: coins on the left, the item on the right, each with its name.
    const Color gold{1, 0.85f, 0.3f, 1};
    MakeLabel(page, name + "coinslabel", {mid, {-330, 150}, {110, 40}}, "COINS", 20, gold);
    MakeIcon(page, name + "coinsicon", Icon::kCoin, {mid, {-256, 150}, {28, 28}}, {1, 0.8f, 0.15f, 1});
    coins = MakeLabel(page, name + "coins", {mid, {-180, 150}, {120, 40}}, "", 22);
    coins->SetAlignment(TextAnchor::kMiddleLeft);
    MakeLabel(page, name + "storedlabel", {mid, {170, 150}, {160, 40}},
              std::string("YOU HAVE"), 20, gold);
    stored = MakeLabel(page, name + "stored", {mid, {300, 150}, {100, 40}}, "", 22);
    stored->SetAlignment(TextAnchor::kMiddleLeft);
    for (size_t i = 0; i < prices.size(); ++i) {
      const int index = static_cast<int>(i);
      // Centres the row with a step of 260: three offers sit at -260, 0 and 260, two at -130 and
      // 130. The division is done in float to keep that half step. A button is 220 wide, so three
      // offers reach 370 from the centre, inside the panel's 450, while a fourth would reach 500.
      const float x = (static_cast<float>(i) - static_cast<float>(prices.size() - 1) / 2) * 260;
      Button* buy = MakeButton(page, name + "offer" + std::to_string(i), {mid, {x, 0}, {220, 160}},
                               [shopRef, index, rockets] {
                                 if (!shopRef) return;
                                 if (rockets) {
                                   shopRef->PurchaseLaunchersnow(index);
                                 } else {
                                   shopRef->Purchasegrenadesnow(index);
                                 }
                               });
      buy->targetGraphic()->SetColor({0.3f, 0.36f, 0.46f, 1});
      MakeText(buy->gameObject(), name + "offertext" + std::to_string(i), {mid, {0, 20}, {220, 60}},
               std::to_string(counts[i]) + " " + item)
          ->SetFontSize(22);
      MakeIcon(buy->gameObject(), name + "offercoin" + std::to_string(i), Icon::kCoin,
               {mid, {-40, -30}, {28, 28}}, {1, 0.8f, 0.15f, 1});
      MakeLabel(buy->gameObject(), name + "offerprice" + std::to_string(i), {mid, {20, -30}, {100, 40}},
                std::to_string(prices[i]), 24, {1, 0.85f, 0.3f, 1});
    }
    LabelControl(MakeButton(page, name + "close", {mid, {0, -200}, {220, 70}}, [shopRef, rockets] {
                   if (!shopRef) return;
                   if (rockets) {
                     shopRef->CloseLauncherpoupup();
                   } else {
                     shopRef->CloseGreandepoupup();
                   }
                 }),
                 "CLOSE", 24);
    return page;
  };
  refs.grenadeshop = panel("Granadepopup", offers.Grenadesprices, offers.Assigngrenades,
                           "grenades", false, shop->Availabetext1, shop->Availablegrenadestext);
  refs.rocketshop = panel("Launcherpopup", offers.Launcherprices, offers.AssignLauncher,
                          "rockets", true, shop->Availabletext2, shop->Availablelaunchertext);
  // The shop and refs share the same two page objects, so either side can show or hide a page.
  shop->Granadepopup = refs.grenadeshop;
  shop->Launcherpopup = refs.rocketshop;

  // The pause page carries the two shop buttons (the game stands still while buying).
  if (Transform* pause = refs.hud->transform().Find("Pauseset")) {
    // A HUD without a "Pauseset" child gets neither button, but the shop and its pages are still
    // built. At 260 wide and 150 off centre, the two buttons leave a gap of 40 between them.
    LabelControl(MakeButton(pause->gameObject(), "Grenadeshopbutton", {mid, {-150, -140}, {260, 70}},
                            [shopRef] {
                              if (shopRef) shopRef->OpenGreandepoupup();
                            }),
                 "BUY GRENADES", 22);
    LabelControl(MakeButton(pause->gameObject(), "Rocketshopbutton", {mid, {150, -140}, {260, 70}},
                            [shopRef] {
                              if (shopRef) shopRef->OpenLauncherpoupup();
                            }),
                 "BUY ROCKETS", 22);
  }
  return shop;
}

// One gun per catalogue entry under the player's arms rig, the hit scanner on his look
// camera, and the grenade thrower; the ground controller's gun list and damage table are
// filled here (it shows the selected gun when it is created).
void BuildGuns(Ingame1Refs& refs, player::playercontroller& ground) {
  GameObject* look = ground.mycamera.get();
  if (!look) {
    log::Error("BuildWeaponRig: the ground controller has no look camera; no guns are built");
    return;
  }
  Camera* mainCamera = look->GetComponent<Camera>();
  // A camera object without a Camera component counts as no camera, so a new one is made under the
  // look camera and follows the player's view.
  Camera* weaponCamera = refs.weaponcamera ? refs.weaponcamera->GetComponent<Camera>() : nullptr;
  if (!weaponCamera) {
    GameObject* gunView = CreateGameObject("Weaponcamera", &look->transform());
    weaponCamera = gunView->AddComponent<Camera>();
    weaponCamera->SetFieldOfView(32.0f);
    weaponCamera->SetDepth(1.0f);
  }
  // An existing scanner is reused, so the look camera does not end up with two.
  auto* scanner = look->GetComponent<weapons::raycastfire>();
  if (!scanner) scanner = weapons::MakeScanner(look);
  refs.scanner = scanner;

  weapons::GunWiring wiring;
  // Without a weapon root the guns hang directly on the look camera, and wiring.weaponRoot is
  // passed on as null.
  wiring.holder = ground.weaponRoot ? &ground.weaponRoot->transform() : &look->transform();
  wiring.player = ground.transform();
  wiring.weaponRoot = ground.weaponRoot ? &ground.weaponRoot->transform() : nullptr;
  wiring.mainCamera = mainCamera;
  wiring.weaponCamera = weaponCamera;
  wiring.rayfirer = &look->transform();
  const auto& catalogue = weapons::ShippedGunCatalogue();
  // Both lists are emptied and refilled together, so that position i in each describes catalogue
  // entry i. Adding to one without the other would give guns the wrong damage.
  ground.Allguns.clear();
  ground.WeaponDamagevalues.clear();
  for (size_t i = 0; i < catalogue.size(); ++i) {
    GameObject* gun = weapons::MakeGun(catalogue[i], static_cast<int>(i), wiring);
    ground.Allguns.emplace_back(gun);
    ground.WeaponDamagevalues.push_back(catalogue[i].damage_value);
    refs.guns.push_back(gun);
  }
  // A thrower already set on the controller is kept. The release point sits ahead of the look
  // camera and is turned 20 degrees about its x axis, and its forward direction is the throw. The
  // controller stores the thrower's object, not the component, because switching that object on is
  // what throws a grenade.
  if (!ground.Grenadescriptref) {
    GameObject* hand = CreateGameObject("Grenadestartpoint", &look->transform());
    hand->transform().SetLocalPosition({0.3f, -0.2f, 0.8f});
    hand->transform().SetLocalEulerAngles({-20.0f, 0.0f, 0.0f});
    ground.Grenadescriptref =
        weapons::MakeGrenadeThrower(&look->transform(), &hand->transform())->gameObject();
  }
}

}  // namespace

void BuildWeaponRig(Ingame1Refs& refs) {
  // The hit scanner wakes only when the player lands; the last level's shooting flag must not
  // reach this level in the meantime.
  weapons::raycastfire::IsShooting = false;
  refs.pool = weapons::MakePool(CreateGameObject("Poolmanager"));
  refs.shop = BuildShop(refs);
  // A level without a ground controller still gets its pool and shop; the guns, scanner and
  // thrower are left out and an error is logged.
  if (refs.ground) {
    BuildGuns(refs, *refs.ground);
    // The final-kill camera shows the selected gun while its bullet flies.
    if (refs.finalset) {
      if (auto* rig = refs.finalset->GetComponent<battle::Finalbullet>()) {
        for (GameObject* gun : refs.guns) rig->Allweapons.emplace_back(gun);
      }
    }
  } else {
    log::Error("BuildWeaponRig: the level has no ground controller; no guns are built");
  }
}

}  // namespace scenes
