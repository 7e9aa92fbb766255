// The coin shop for hand grenades and launcher rockets: two panels, each with a list of
// offers (price in coins and number of items, same index). A purchase succeeds only with
// enough coins; it lowers the coins and raises the stored count.
#pragma once

#include <vector>

#include "platform/core/core.h"

namespace platform {
class Text;
}

namespace weapons {

class Purchasegrenades : public platform::Component {
 public:
  platform::Ref<platform::GameObject> Granadepopup, Launcherpopup;  // the two panels
  std::vector<int> Grenadesprices, Assigngrenades;  // coins and grenades per offer
  std::vector<int> Launcherprices, AssignLauncher;  // coins and rockets per offer
  platform::Ref<platform::Text> Availabetext1, Availabletext2;  // coins, on each panel
  platform::Ref<platform::Text> Availablegrenadestext, Availablelaunchertext;  // stored counts

  void OpenGreandepoupup();
  void CloseGreandepoupup();
  // Buys offer `indexvalue`; an index outside the offers logs an error and buys nothing.
  void Purchasegrenadesnow(int indexvalue);
  void OpenLauncherpoupup();
  void CloseLauncherpoupup();
  void PurchaseLaunchersnow(int indexvalue);

 protected:
  void Awake() override;

 private:
  void RefreshGrenadeTexts();
  void RefreshLauncherTexts();
};

}  // namespace weapons
