/*
 * Shows one gun at a time with its price and figures, sells it, and leads on to the mission, mode
 * or menu page. The selected index lives in the saved-progress class, here called Progress, so
 * every handler changes it there and then calls CheckGuns to redraw. LateUpdate follows the same
 * index by gliding the camera rig towards that gun's position. Closing takes two steps: touches
 * stop at once, and Disablenow switches the page off after a short delay. Opening cancels a close
 * that is still pending.
 */
#include "menus/gun_showroom.h"

#include <algorithm>
#include <string>

#include "battle/saved_progress.h"
#include "menus/pages.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/ui/graphic.h"
#include "weapons/gun_catalogue.h"

namespace menus {

using namespace platform;
using Progress = battle::Upgradepage;

namespace {
// Equal to kCloseDelay, so the next page is due at the same time as the showroom's switch-off;
// change the two together.
constexpr float kNextPageDelay = 0.15f;
constexpr float kCloseDelay = 0.15f;
constexpr float kGlideRate = 5.0f;  // per second: the share of the way the rig moves

void SetText(const Ref<Text>& text, int value) {
  if (text) text->SetText(std::to_string(value));
}
void SetActive(const Ref<GameObject>& go, bool on) {
  if (go) go->SetActive(on);
}
}  // namespace

Ref<Upgradepage> Upgradepage::Obj;
// This gun has a place in the index range but is not sold here, so selection, stepping and
// purchase each have to leave it out.
const int Upgradepage::kRocketGun = weapons::kLauncherGunIndex;

// Clears both lists first, so loading twice does not double them. They are filled in the same
// order, because one gun index reads both.
void Upgradepage::LoadCatalogue() {
  Gunprices.clear();
  UpgradeWeapons.clear();
  for (const weapons::GunEntry& gun : weapons::ShippedGunCatalogue()) {
    Gunprices.push_back(gun.price);
    UpgradeWeapons.push_back({gun.power, gun.damage, gun.bullets, gun.name});
  }
}

// Publishes the page before hiding it, so that other pages can reach it through Obj while it is
// off.
void Upgradepage::Awake() {
  Obj = Ref<Upgradepage>(this);
  gameObject()->SetActive(false);
  SetActive(Upgradecam, false);
}

bool Upgradepage::BuyGun(int index, int price) {
  // The unlock and the deduction share one store transaction, the unlock written first.
  return Progress::Buygun(index, price);
}

// Works on the saved index itself through a reference, so the correction to gun 0 outlasts this
// page. An empty catalogue is left alone, since there is no gun to fall back to.
void Upgradepage::KeepIndexOffered() {
  int& i = Progress::Gunindexvalue;
  const int count = GunCount();
  if (count == 0) return;
  if (i < 0 || i >= count || i == kRocketGun) {
    log::Warning(
        "Upgrade page: gun {} is not offered in the showroom (guns 0-{}, without {}); "
        "showing gun 0",
        i, count - 1, kRocketGun);
    i = 0;
  }
}

void Upgradepage::Upgradeup() {
  CancelInvoke(&Upgradepage::Disablenow);  // shown again before an earlier close came due
  SetActive(Allweapons, true);
  gameObject()->SetActive(true);
  PageTakesTouches(*this, true);
  if (Setanim) Setanim->SetTrigger("Setin");
  SetActive(Upgradecam, true);
  CheckGuns();
  CheckCashfunc();
  if (Menupage* menu = Menupage::Obj.get()) {
    // The showroom is seen instead of the background image.
    menu->ShowBackground(menu->Upgradebg);
    if (menu->Bgimage) menu->Bgimage->gameObject()->SetActive(false);
    menu->BganimStatus(false, Colorvalue);
    menu->MenuMusic(false);
  }
}

// Redraws everything that depends on the selected gun. The index is put in range first; if the
// catalogue is empty, the size checks below skip the price and figures, and a negative index fails
// them too because it turns into a huge unsigned value.
void Upgradepage::CheckGuns() {
  KeepIndexOffered();
  const int i = Progress::Gunindexvalue;
  const size_t at = static_cast<size_t>(i);
  SetActive(Buytbutton, false);
  SetActive(Playbutton, false);
  if (Progress::IsGunUnlocked(i)) {
    SetActive(Playbutton, true);
  } else {
    SetActive(Buytbutton, true);
    if (at < Gunprices.size()) SetText(_Pricetext, Gunprices[at]);
  }
  if (at < UpgradeWeapons.size()) {
    SetText(Assigndamage, UpgradeWeapons[at].Damage);
    SetText(Assignpower, UpgradeWeapons[at].Powervalue);
    SetText(Assignbullets, UpgradeWeapons[at].Bullets);
    if (Gunname) Gunname->SetText(UpgradeWeapons[at].Name);
  }
  if (Buymessage) Buymessage->SetText("");
  if (Previousbutton) {
    col = Previousbutton->color();
    // Full opacity is restored before the ends are dimmed, or a button dimmed for the first or
    // last gun would stay dim after moving away.
    col.a = 1.0f;
    Previousbutton->SetColor(col);
    if (Nextbutton) Nextbutton->SetColor(col);
    if (i <= 0) Previousbutton->SetAlpha(0.5f);
  }
  if (Nextbutton && i >= GunCount() - 1) Nextbutton->SetAlpha(0.5f);
  // Models of guns seen before stay on; only the rig's position tells which one is shown.
  if (at < Allguns.size() && Allguns[at]) Allguns[at]->SetActive(true);
  for (size_t k = 0; k < Gunpictures.size(); ++k) SetActive(Gunpictures[k], k == at);
}

void Upgradepage::CheckCashfunc() { SetText(Availablecahtext, Progress::CheckCash()); }

void Upgradepage::Nextbuttonclicked() {
  int& i = Progress::Gunindexvalue;
  if (i < GunCount() - 1) {
    ++i;
    // Steps over the launcher, or back if it is the last gun. If it were gun 3 of 8, pressing next
    // on gun 2 would give 4; if it were gun 7, pressing next on gun 6 would stay at 6.
    if (i == kRocketGun) i = i < GunCount() - 1 ? i + 1 : i - 1;
  }
  CheckGuns();
  Menupage::Playbuttonsound();
}

void Upgradepage::Prevbuttonclicked() {
  int& i = Progress::Gunindexvalue;
  if (i > 0) {
    --i;
    // The mirror case: if the launcher were gun 3, pressing back on gun 4 would give 2; if it were
    // gun 0, pressing back on gun 1 would stay at 1.
    if (i == kRocketGun) i = i > 0 ? i - 1 : i + 1;
  }
  CheckGuns();
  Menupage::Playbuttonsound();
}

void Upgradepage::Purchasegunnow() {
  const int i = Progress::Gunindexvalue;
  // The coin check belongs to the purchase's transaction: too few coins change nothing.
  bool bought = true;
  // For an index that is not on sale `bought` stays true, so no message appears and the price
  // lookup below is never made with a bad index.
  if (i >= 0 && i < GunCount() && i != kRocketGun) {
    bought = BuyGun(i, Gunprices[static_cast<size_t>(i)]);
  }
  // Must run before the message is set, because CheckGuns empties Buymessage. It also swaps the
  // buy button for the play button after a purchase.
  CheckGuns();
  if (!bought && Buymessage) {
    Buymessage->SetText("Not enough coins: this gun costs " +
                        std::to_string(Gunprices[static_cast<size_t>(i)]));
  }
  CheckCashfunc();
  Menupage::Playbuttonsound();
}

void Upgradepage::LateUpdate() {
  const int i = Progress::Gunindexvalue;
  if (!Camparentobj || i < 0 || static_cast<size_t>(i) >= Gunspositions.size()) return;
  pos = Gunspositions[static_cast<size_t>(i)];
  // The rig covers a share of the remaining way each frame: a 0.02 s frame moves it 10 percent,
  // and one of 0.2 s or more lands it exactly. Without the upper limit a long frame would
  // overshoot.
  const float f = std::clamp(Time::deltaTime() * kGlideRate, 0.0f, 1.0f);
  const Vector3 current = Camparentobj->position();
  Camparentobj->SetPosition(current + (pos - current) * f);
}

void Upgradepage::UpgradeDown() {
  SetActive(Allweapons, false);
  // Touches end now although the page stays on for the closing delay, so a second press cannot
  // start another purchase or page change while it animates out.
  PageTakesTouches(*this, false);
  if (Setanim) Setanim->SetTrigger("Setout");
  Closepopup();
}

void Upgradepage::Closepopup() {
  if (Menupage::Obj && Menupage::Obj->Fadeobj) Menupage::Obj->Fadeobj->SetActive(true);
  Invoke(&Upgradepage::Disablenow, kCloseDelay);
}

void Upgradepage::Disablenow() {
  SetActive(Upgradecam, false);
  gameObject()->SetActive(false);
  // Gives back the background image that Upgradeup hid.
  if (Menupage::Obj && Menupage::Obj->Bgimage) {
    Menupage::Obj->Bgimage->gameObject()->SetActive(true);
  }
}

void Upgradepage::Playbuttonclicked() {
  SetActive(Upgradecam, false);
  gameObject()->SetActive(false);
  UpgradeDown();
  if (Missionselectionpage::Obj) {
    // The timer is started on the page to be opened, not on this one, which is already switched
    // off.
    Missionselectionpage::Obj->Invoke(&Missionselectionpage::Missionselectionup, kNextPageDelay);
  }
  Menupage::Playbuttonsound();
  log::Info("Perv button clicked;;;");
}

void Upgradepage::ShowMenunow() {
  UpgradeDown();
  if (Menupage::Obj) Menupage::Obj->Invoke(&Menupage::Menupageup, kNextPageDelay);
  Menupage::Playbuttonsound();
}

void Upgradepage::Backbuttonclicked() {
  ShowMenunow();
  Menupage::Playbuttonsound();
}

void Upgradepage::ShowModeselectionpage() {
  UpgradeDown();
  if (Modeselectionpage::Obj) {
    Modeselectionpage::Obj->Invoke(&Modeselectionpage::Modeselectionup, kNextPageDelay);
  }
  Menupage::Playbuttonsound();
}

}  // namespace menus
