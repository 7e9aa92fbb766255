#include <gtest/gtest.h>

#include "bot_fixture.h"

namespace bots_test {

namespace {

class AirKill : public BotWorld {
 protected:
  bots::AIplayerflycontroller* Drop() {
    GameObject* bot = Instantiate(Resources::Load("InitialCharacter1"), {0, 300, 0});
    return bot->GetComponent<bots::AIplayerflycontroller>();
  }
};

}  // namespace

TEST_F(AirKill, ABotShotDownInTheAirEndsTheLevelAsADeathOnTheGroundWould) {
  struct Case {
    int enemies, target, killsBefore;
    bool complete, fail;
  };
  const Case cases[] = {
      {6, 3, 2, true, false},   // the kill that reaches the target: the complete page
      {2, 5, 1, false, true},   // the last enemy, below the target: the fail page
      {6, 5, 1, false, false},  // neither: the fight goes on
  };
  for (const Case& c : cases) {
    StartLevel(c.enemies, 30, c.target);
    Step();
    UIcontrol::Noofenemieskilled = c.killsBefore;
    UIcontrol::Numberofenemiesalive = c.enemies - c.killsBefore;
    auto* bot = Drop();
    Step();
    bot->CheckHealth(100);
    ASSERT_TRUE(bot->IsDead);
    EXPECT_EQ(UIcontrol::Noofenemieskilled, c.killsBefore + 1);
    EXPECT_EQ(ui->IsInvoking(&UIcontrol::ShowLevelComplete), c.complete) << c.target;
    EXPECT_EQ(ui->IsInvoking(&UIcontrol::ShowLevelFail), c.fail) << c.target;
    EXPECT_EQ(player->finalVictim, nullptr) << "no final-kill camera for a kill in the air";
    // Another bot shot down once the level is won adds no kill.
    if (c.complete) {
      auto* late = Drop();
      Step();
      late->CheckHealth(100);
      EXPECT_EQ(UIcontrol::Noofenemieskilled, c.target);
    }
    Destroy(ui->gameObject());
    Destroy(bot->gameObject());
    Step();
  }
}

}  // namespace bots_test
