/*
 * Turns a short page name into a call on whichever controller is live, trying the menu's Menupage
 * first and the level's UIcontrol after it. Both are reached through their static Obj, so nothing
 * is kept here between calls.
 */
#include "scenes/page_opener.h"

#include <algorithm>
#include <array>
#include <cassert>

#include "battle/uicontrol.h"
#include "menus/pages.h"
#include "platform/core/core.h"
#include "weapons/purchasegrenades.h"

namespace scenes {

namespace {
constexpr std::array<const char*, 11> kNames{"mode",  "upgrade",  "levels",  "zone",
                                             "sound", "pause",    "grenades", "rockets",
                                             "revive", "complete", "failed"};
}  // namespace

std::span<const char* const> PageNames() { return kNames; }

bool OpenPage(const std::string& name) {
  // With asserts compiled out, an unknown name matches no branch and ends as false.
  assert(std::find(kNames.begin(), kNames.end(), name) != kNames.end());
  using namespace menus;
  if (Menupage* menu = Menupage::Obj.get()) {
    // The comma makes the result true once the call is made; it does not confirm that the page
    // came up.
    if (name == "mode") return menu->ShowModeselectionpage(), true;
    if (name == "upgrade") return menu->ShowUpgradenow(0), true;
    if (name == "levels") return menu->ShowMissionsspage(), true;
    if (name == "sound") return menu->ShowSettingsnow(), true;
    // Without a zone page the menu stays untouched and the name falls through to false.
    if (name == "zone" && Zoneselectionpage::Obj) {
      menu->MenupageDown();
      Zoneselectionpage::Obj->Zoneselectionup();
      return true;
    }
  }
  battle::UIcontrol* ui = battle::UIcontrol::Obj.get();
  if (!ui) return false;
  if (name == "pause") return ui->Showpauseset(), true;
  if (name == "revive") return ui->ShowResuemPage(), true;
  if (name == "complete") return ui->ShowLevelComplete(), true;
  if (name == "failed") return ui->ShowLevelFail(), true;
  if (name == "grenades" || name == "rockets") {
    platform::GameObject* host = platform::GameObject::Find("Purchasegrenades");
    auto* shop = host ? host->GetComponent<weapons::Purchasegrenades>() : nullptr;
    // Checked before pausing, so a failed try changes nothing and can be repeated.
    if (!shop) return false;
    ui->Showpauseset();  // the shops open from the pause page
    name == "grenades" ? shop->OpenGreandepoupup() : shop->OpenLauncherpoupup();
    return true;
  }
  return false;
}

}  // namespace scenes
