// The upgrade page: the gun showroom of the menu scene. It shows the selected gun's model,
// statistics and either a buy button with its price or a play button, and glides the camera rig
// to the gun. The saved progress it reads and writes (unlock string, coins) and the selected
// gun index shared with the level live in battle::Upgradepage; this class is the page.
//
// The rocket launcher (gun kRocketGun) fires only the stored rockets when chosen as the main
// gun, so the showroom never sells or selects it: browsing steps over it.
#pragma once

#include <string>
#include <vector>

#include "platform/core/core.h"
#include "platform/core/math.h"

namespace platform {
class Animator;
class Image;
class Text;
}  // namespace platform

namespace menus {

class Upgradepage : public platform::Component {
 public:
  // Statistics of one gun, shown as text only.
  struct Weapons {
    int Powervalue = 0, Damage = 0, Bullets = 0;
    std::string Name;
  };

  static platform::Ref<Upgradepage> Obj;
  // The gun the showroom never offers.
  static const int kRocketGun;

  platform::Ref<platform::Animator> Setanim;
  platform::Ref<platform::GameObject> Upgradecam;            // on only while the page is up
  platform::Ref<platform::GameObject> Allweapons;            // optional
  std::vector<platform::Ref<platform::GameObject>> Allguns;  // one model per gun index
  // One drawing per gun index on the page; only the shown gun's is on (optional).
  std::vector<platform::Ref<platform::GameObject>> Gunpictures;
  std::vector<platform::Vector3> Gunspositions;              // rig position per gun index
  platform::Ref<platform::Transform> Camparentobj;
  std::vector<Weapons> UpgradeWeapons;
  std::vector<int> Gunprices;  // coins per gun index; its length is the number of guns
  platform::Ref<platform::GameObject> Buytbutton, Playbutton;
  platform::Ref<platform::Text> _Pricetext, Availablecahtext;
  platform::Ref<platform::Text> Assignpower, Assigndamage, Assignbullets;
  // The shown gun's name, and why a purchase did not happen (empty otherwise).
  platform::Ref<platform::Text> Gunname, Buymessage;
  platform::Ref<platform::Image> Nextbutton, Previousbutton;
  platform::Color Colorvalue;

  // Fills Gunprices and UpgradeWeapons from the shipped gun catalogue.
  void LoadCatalogue();

  void Upgradeup();
  void CheckGuns();
  void CheckCashfunc();
  void Nextbuttonclicked();
  void Prevbuttonclicked();
  // Buys the selected gun when the coins cover its price; too few coins change nothing.
  void Purchasegunnow();
  void Playbuttonclicked();
  void ShowMenunow();
  void Backbuttonclicked();
  void ShowModeselectionpage();
  void UpgradeDown();
  void Closepopup();
  void Disablenow();

  // The number of guns the page offers (the length of Gunprices).
  int GunCount() const { return static_cast<int>(Gunprices.size()); }

 protected:
  void Awake() override;
  // The camera glide, after the frame's updates.
  void LateUpdate() override;

 private:
  // Unlocks gun `index` and pays `price` for it; true when the gun is now bought.
  static bool BuyGun(int index, int price);
  // The selected index made valid for this page (inside the list, never the rocket gun).
  void KeepIndexOffered();

  platform::Vector3 pos{0.0f};
  platform::Color col;
};

}  // namespace menus
