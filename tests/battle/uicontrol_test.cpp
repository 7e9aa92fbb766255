/*
 * Runs the level controller through whole levels: start, kills, deaths, result pages, rewards and
 * the way home. Bots report their deaths through static methods, the controller keeps static
 * counters, and those decide between the complete page, the fail page and the final-kill sequence.
 * Coins, unlocked levels and grenades live in PlayerPrefs, so tests set them there first and read
 * them back. Delays are checked by stopping shortly before and shortly after them. Tests that play
 * several levels destroy the old controller and step once before starting the next.
 */
#include <algorithm>

#include "battle_fixture.h"
#include "platform/ui/widgets.h"

using namespace battle_test;
using battle::Upgradepage;

namespace {
class LevelController : public BattleWorld {};
}  // namespace

TEST_F(LevelController, LevelStartReadsTheTablesAtLMinusOneAndShowsTheTargetASecondLater) {
  StartLevel(3);  // the level starts at game time 0
  Step();
  // Level 3 reads entry 2 of the tables: target 10 and 12 enemies.
  EXPECT_EQ(UIcontrol::Leveltarget, 10);
  EXPECT_EQ(UIcontrol::Numberofenemiesalive, 12);
  EXPECT_EQ(ui->Alivetext->text(), "12");
  // The fixture created both control sets switched on, so the controller has hidden them.
  EXPECT_FALSE(ui->Flycontrolset->activeSelf());
  EXPECT_FALSE(ui->Shootingcontrolset->activeSelf());
  EXPECT_EQ(ads->calls, (std::vector<std::string>{"page 3 L3 0"}));
  // One frame before and one frame after each delay: the target text at 1 s, the flying
  // controls at 3 s.
  RunFor(0.96f);
  EXPECT_EQ(ui->Targettext->text(), "") << "0.98 s: no target text yet";
  Step(2);
  EXPECT_EQ(ui->Targettext->text(), "0 / 10") << "1.02 s";
  RunFor(1.96f);
  EXPECT_FALSE(ui->Flycontrolset->activeSelf()) << "2.98 s: no flying controls yet";
  Step(2);
  EXPECT_TRUE(ui->Flycontrolset->activeSelf()) << "3.02 s: the flying controls are shown";
  EXPECT_FALSE(ui->Shootingcontrolset->activeSelf()) << "the shooting controls wait for landing";
}

TEST_F(LevelController, CompletingTheHighestUnlockedLevelPaysOnceAndUnlocksTheNext) {
  struct Case {
    int unlocked;
    int expectUnlocked;
    int expectCoins;
  };
  // Level 3 pays entry 3 of the rewards (200), but only while it is the highest unlocked.
  for (Case c : {Case{3, 4, 200}, Case{4, 4, 0}, Case{2, 3, 200}}) {
    PlayerPrefs::SetInt(Upgradepage::Totalmissionsunlocked, c.unlocked);
    PlayerPrefs::SetInt(Upgradepage::Totalcash, 0);
    StartLevel(3);
    Step();
    ui->ShowLevelComplete();
    // The page shows the level's reward of 200 even when none of it is paid.
    EXPECT_EQ(ui->Totalreward->text(), "200");
    EXPECT_EQ(ui->Nextbuttontext->text(), "NEXT");
    EXPECT_EQ(PlayerPrefs::GetInt(Upgradepage::Totalmissionsunlocked), c.expectUnlocked);
    EXPECT_EQ(Upgradepage::CheckCash(), c.expectCoins);
    EXPECT_EQ(ui->Totalcoinstext->text(), std::to_string(c.expectCoins));
    RunFor(1.5f);
    // The report comes 1.5 s after the page and carries the player's coin total, not the reward.
    EXPECT_EQ(ads->calls.back(), "action 4 L3 " + std::to_string(c.expectCoins));
    // The next pass builds its own controller and manager, so the old ones must be gone before
    // `StartLevel` runs again.
    Destroy(ui->gameObject());
    Destroy(ads->gameObject());
    Step();
  }
}

TEST_F(LevelController, FinalShotStartsTheFinalKillCameraWhileAnExplosionShowsTheCompletePage) {
  StartLevel(5);  // target 3
  std::vector<FakeBot*> bots;
  for (int i = 0; i < 4; ++i) bots.push_back(SpawnBot());
  Step();
  UIcontrol::ReportBotKilled(*bots[0], true, false);
  UIcontrol::ReportBotKilled(*bots[1], true, false);
  EXPECT_EQ(UIcontrol::Noofenemiesdead, 2);
  UIcontrol::ReportBotKilled(*bots[2], true, false);
  EXPECT_EQ(player->finalVictim, bots[2]) << "the final shot hands the victim to the camera";
  EXPECT_FALSE(bots[2]->dead) << "the victim stays standing until its death step runs";
  // Still 2, because the victim's death is processed only when the bullet lands.
  EXPECT_EQ(UIcontrol::Noofenemiesdead, 2);
  // The final kill freezes the bots still in the list once each: the victim and the bystander.
  for (FakeBot* b : bots) EXPECT_EQ(b->frozen, b == bots[0] || b == bots[1] ? 0 : 1);
  // Longer than the 2 s after which an explosion win shows its page, so the page is really being
  // held back.
  RunFor(3.0f);
  EXPECT_FALSE(ui->Levelcompleteset->activeSelf()) << "no complete page until the camera lands";

  // The explosion path: a fresh level where a grenade brings the kills to the target.
  Destroy(ui->gameObject());
  Step();
  StartLevel(5);
  std::vector<FakeBot*> more;
  for (int i = 0; i < 3; ++i) more.push_back(SpawnBot());
  Step();
  for (FakeBot* b : more) UIcontrol::ReportBotKilled(*b, false, true);
  // The counter is static and stood at 3 in the first half; reading 3 after three more kills shows
  // that a new level starts it from zero.
  EXPECT_EQ(UIcontrol::Noofenemieskilled, 3);
  EXPECT_FALSE(ui->Allcontrols->activeSelf());
  RunFor(1.9f);
  EXPECT_FALSE(ui->Levelcompleteset->activeSelf());
  RunFor(0.2f);
  EXPECT_TRUE(ui->Levelcompleteset->activeSelf()) << "complete page 2 s after the last kill";
}

TEST_F(LevelController, EnemiesRunningOutBeforeTheTargetFailTheLevelFiveSecondsLater) {
  StartLevel(1);  // target 5, 6 enemies
  std::vector<FakeBot*> bots;
  // Bots 0, 2 and 4 are on the AI team. Their three deaths count as kills, the other three only
  // lower the number alive, so the target of 5 is out of reach when the last bot falls.
  for (int i = 0; i < 6; ++i) bots.push_back(SpawnBot(i % 2 == 0));
  Step();
  for (FakeBot* b : bots) UIcontrol::ReportBotKilled(*b, true, false);  // 3 count as kills
  EXPECT_EQ(UIcontrol::Noofenemieskilled, 3);
  EXPECT_EQ(UIcontrol::Numberofenemiesalive, 0);
  EXPECT_TRUE(ui->Aliveenemieslesstext->activeSelf());
  // 4.9 s and then 5.1 s after the last death, on either side of the delay of the fail page.
  RunFor(4.9f);
  EXPECT_FALSE(ui->Levelcompleteset->activeSelf());
  RunFor(0.2f);
  EXPECT_TRUE(ui->Levelcompleteset->activeSelf());
  EXPECT_EQ(ui->Nextbuttontext->text(), "RETRY");
  EXPECT_EQ(ui->Totalreward->text(), "0");
}

TEST_F(LevelController, ADeadBotIsCountedOnceAndGrenadeKillsOfAnySideCount) {
  StartLevel(4);
  FakeBot* a = SpawnBot(false);
  FakeBot* b = SpawnBot(true);
  Step();
  UIcontrol::ReportBotKilled(*a, false, true);
  // The repeated report has to be ignored: one handled death for this bot, and two dead in all
  // together with the other one.
  UIcontrol::ReportBotKilled(*a, false, true);
  UIcontrol::ReportBotKilled(*b, false, false);
  EXPECT_EQ(a->deathHandled, 1);
  EXPECT_EQ(UIcontrol::Noofenemiesdead, 2);
  EXPECT_EQ(UIcontrol::Noofenemieskilled, 1) << "a grenade kill counts; a bot's own death does not";
  EXPECT_EQ(ui->Targettext->text(), "1 / 12");
}

TEST_F(LevelController, TwoDeathsOfferARevivePausedCountdownStandsStillAndTheThirdFails) {
  StartLevel(2);
  Step();
  ui->Playerdeath();
  EXPECT_TRUE(ui->Isresumepageopened);
  EXPECT_TRUE(ui->Resumepageset->activeSelf());
  ui->Showpauseset();
  // The pause stops the physics steps, so ten seconds of frames leave the countdown at its full 5
  // s.
  RunFor(10.0f);
  EXPECT_FLOAT_EQ(ui->timervalue, 5.0f) << "the countdown runs on physics steps";
  ui->Hidepauseset();
  RunFor(2.5f);
  // Half of the 5 s countdown has passed, so half of the bar is left.
  EXPECT_NEAR(ui->Resumefillimg->fillAmount(), 0.5f, 0.01f);
  // A revive by video: health back to half.
  ui->Watchvideobuttonclicked();
  // Ends the video as watched. The revive runs inside this call, so its effects can be checked at
  // once.
  ads->pending(true);
  EXPECT_FALSE(ui->Isresumepageopened);
  EXPECT_FLOAT_EQ(player->hitpoints, 50.0f);
  EXPECT_FLOAT_EQ(ui->Healthvalue->fillAmount(), 0.5f);
  // The second death, left alone, times out into the fail page.
  ui->Playerdeath();
  // The full 5 s plus one step.
  RunFor(5.02f);
  EXPECT_FALSE(ui->Isresumepageopened);
  EXPECT_TRUE(ui->Levelcompleteset->activeSelf());
  EXPECT_EQ(ui->Nextbuttontext->text(), "RETRY");
  // The third death fails at once.
  ui->Levelcompleteset->SetActive(false);
  ui->Playerdeath();
  EXPECT_FALSE(ui->Isresumepageopened);
  EXPECT_TRUE(ui->Levelcompleteset->activeSelf());
}

TEST_F(LevelController, ControlsCrouchJumpAndGrenades) {
  StartLevel(1);
  Step();
  ui->CheckCrouchStatus();
  EXPECT_TRUE(UIcontrol::CheckCrouch);
  // The first press while crouching is used up by standing up and does not start a jump; it takes
  // the second press below to do that.
  ui->CheckJumpfunc();
  EXPECT_FALSE(UIcontrol::CheckCrouch) << "jump while crouching stands the player up";
  EXPECT_FALSE(UIcontrol::CheckJump);
  EXPECT_EQ(player->triggers, (std::vector<std::string>{"Crouchmode", "Normalmode"}));
  ui->CheckJumpfunc();
  EXPECT_TRUE(UIcontrol::CheckJump);
  ui->DisableJumpe();
  EXPECT_FALSE(UIcontrol::CheckJump);

  PlayerPrefs::SetInt(Upgradepage::Grenadesavailable, 2);
  player->throwing = true;
  ui->Throwgrenade();
  EXPECT_EQ(PlayerPrefs::GetInt(Upgradepage::Grenadesavailable), 2)
      << "a press during a throw throws nothing and costs nothing";
  player->throwing = false;
  // Written to the store after the level has started. The controller goes by the stored number at
  // the moment of the press, so one throw takes it from 1 to 0.
  PlayerPrefs::SetInt(Upgradepage::Grenadesavailable, 1);
  ui->Throwgrenade();
  EXPECT_EQ(PlayerPrefs::GetInt(Upgradepage::Grenadesavailable), 0);
  EXPECT_EQ(ui->Availablegrenadestext->text(), "0");
  ui->Throwgrenade();
  EXPECT_EQ(player->grenadesets, 1) << "no grenade left: the button does nothing";
}

TEST_F(LevelController, WithoutThePageActionManagerOrPlayerEveryCallIsSkipped) {
  // 40 coins and level 1 as the highest unlocked: completing it adds its reward of 100, which
  // gives the 140 checked at the end.
  PlayerPrefs::SetInt(Upgradepage::Totalcash, 40);
  PlayerPrefs::SetInt(Upgradepage::Grenadesavailable, 2);
  PlayerPrefs::SetInt(Upgradepage::Totalmissionsunlocked, 1);
  StartLevel(1, /*withAds=*/false, /*withPlayer=*/false);
  Step();
  EXPECT_EQ(UIcontrol::Leveltarget, 5) << "the level starts without the page action";

  ui->Throwgrenade();
  EXPECT_EQ(PlayerPrefs::GetInt(Upgradepage::Grenadesavailable), 2) << "no player: nothing thrown";
  EXPECT_EQ(ui->Availablegrenadestext->text(), "2");

  ui->Playerdeath();
  ASSERT_TRUE(ui->Isresumepageopened) << "the first death still offers a revive";
  ui->Watchvideobuttonclicked();
  RunFor(1.0f);
  EXPECT_TRUE(ui->Isresumepageopened) << "no video, no revive: the countdown goes on";
  // One of the five seconds has run down. The video button has neither closed the offer nor
  // stopped the clock.
  EXPECT_NEAR(ui->timervalue, 4.0f, 0.03f);
  ui->Resumegame();
  EXPECT_FALSE(ui->Isresumepageopened);
  EXPECT_FALSE(ui->Resumepageset->activeSelf());
  EXPECT_FLOAT_EQ(ui->Healthvalue->fillAmount(), 0.5f) << "the health bar is refilled without a player";

  // With no manager present both calls have to return without effect; the second one opens
  // nothing.
  ui->WatchvideGetReward();
  ui->Showmoregamesfunc();
  EXPECT_EQ(Upgradepage::CheckCash(), 40) << "no video, no coins";

  ui->ShowLevelComplete();
  RunFor(2.0f);  // past the page report, which is skipped
  EXPECT_TRUE(ui->Levelcompleteset->activeSelf());
  EXPECT_EQ(Upgradepage::CheckCash(), 140) << "the level's reward is still paid";
  EXPECT_EQ(ui->Totalcoinstext->text(), "140");
  EXPECT_EQ(PlayerPrefs::GetInt(Upgradepage::Totalmissionsunlocked), 2);
}

TEST_F(LevelController, ASecondWaveIsCalledEveryTenthDeathOnlyWithSixteenEnemiesOrMore) {
  for (int level : {3, 4}) {  // 12 and 20 enemies
    StartLevel(level);
    FakeChopper* chopper = Make("Chopper")->AddComponent<FakeChopper>();
    Step();
    // Created anew for each level, so a message from one level cannot satisfy the check of the
    // other.
    log::Capture capture;
    // Eleven deaths pass the tenth by one, so a second call at the eleventh would be noticed. The
    // bots are not on the AI team and die by no one's shot, so no kill is credited and the target
    // cannot end the level early.
    for (int i = 0; i < 11; ++i) UIcontrol::ReportBotKilled(*SpawnBot(false), false, false);
    EXPECT_EQ(chopper->waves, level == 4 ? 1 : 0) << "level " << level;
    EXPECT_EQ(capture.Contains("Exists in second wave..."), level == 4);
    Destroy(ui->gameObject());
    Destroy(chopper->gameObject());
    Step();
  }
}

TEST_F(LevelController, TheFinalVictimIsCountedOnceAndTheGunFallsSilentUntilTheBulletLands) {
  PlayerPrefs::SetInt(Upgradepage::Totalcash, 0);
  StartLevel(5);  // target 3
  std::vector<FakeBot*> bots;
  for (int i = 0; i < 3; ++i) bots.push_back(SpawnBot());
  Step();
  // Set after the first step, because the level start writes the table's 16. With 3 alive, the
  // landing bullet brings the number to 0, the very condition that fails a level whose target has
  // not been reached.
  UIcontrol::Numberofenemiesalive = 3;  // the victim is the last enemy
  ui->Shootnow();  // the fire button held through the whole sequence
  UIcontrol::ReportBotKilled(*bots[0], true, false);
  UIcontrol::ReportBotKilled(*bots[1], true, false);
  UIcontrol::ReportBotKilled(*bots[2], true, false);  // the final kill
  EXPECT_FALSE(UIcontrol::Enableshoot) << "the gun stops firing when the sequence starts";
  EXPECT_TRUE(player->shootingStopped);
  ui->Shootnow();
  EXPECT_FALSE(UIcontrol::Enableshoot) << "the fire button stays dead during the sequence";
  // The other pellets of the same shot and the next shots of the held trigger.
  for (int i = 0; i < 3; ++i) UIcontrol::ReportBotKilled(*bots[2], true, false);
  EXPECT_EQ(UIcontrol::Noofenemieskilled, 3);
  EXPECT_FALSE(bots[2]->dead) << "the victim stands until the bullet reaches it";
  EXPECT_EQ(bots[2]->deathHandled, 0);
  // The first two deaths took the number from 3 to 1. The victim still counts as alive.
  EXPECT_EQ(UIcontrol::Numberofenemiesalive, 1);
  UIcontrol::ProcessBotDeath(*bots[2], false);  // the final-kill bullet lands
  EXPECT_TRUE(bots[2]->dead);
  EXPECT_EQ(UIcontrol::Numberofenemiesalive, 0);
  // Long enough for the complete page and for the fail page that would come 5 s after the last
  // enemy's death, so a late failure would show here.
  RunFor(10.0f);
  EXPECT_TRUE(ui->Levelcompleteset->activeSelf());
  EXPECT_EQ(ui->Nextbuttontext->text(), "NEXT") << "no fail page after the paid complete page";
  EXPECT_FALSE(ui->Levelfailstarset->activeSelf());
  EXPECT_FALSE(ui->Aliveenemieslesstext->activeSelf());
  EXPECT_EQ(ui->Totalkills->text(), "3");
  EXPECT_EQ(Upgradepage::CheckCash(), 300);
}

TEST_F(LevelController, KillsDuringTheFinalShotAreNotCreditedAndDoNotCutItShort) {
  StartLevel(5);  // target 3
  std::vector<FakeBot*> bots;
  for (int i = 0; i < 5; ++i) bots.push_back(SpawnBot());
  Step();
  for (int i = 0; i < 3; ++i) UIcontrol::ReportBotKilled(*bots[static_cast<size_t>(i)], true, false);
  // A pellet that spreads onto a bystander, and a grenade thrown before the final shot.
  UIcontrol::ReportBotKilled(*bots[3], true, false);
  UIcontrol::ReportBotKilled(*bots[4], false, true);
  EXPECT_TRUE(bots[3]->dead && bots[4]->dead) << "their deaths are processed";
  EXPECT_EQ(UIcontrol::Noofenemieskilled, 3);
  EXPECT_EQ(ui->Targettext->text(), "3 / 3");
  RunFor(5.0f);
  EXPECT_FALSE(ui->Levelcompleteset->activeSelf()) << "the page waits for the bullet";
  // The landing is simulated by this call, as the fixture has no bullet. The complete page follows
  // within 2.1 s of it.
  UIcontrol::ProcessBotDeath(*bots[2], false);
  RunFor(2.1f);
  EXPECT_TRUE(ui->Levelcompleteset->activeSelf());
  EXPECT_EQ(ui->Totalkills->text(), "3");
}

// The target can be reached in two ways while the revive offer counts down. Both must close the
// offer, since its timeout would otherwise open the fail page of a level that has been won.
TEST_F(LevelController, OnceTheLevelIsWonTheReviveOfferClosesAndNothingFailsIt) {
  enum class Win { Grenade, FinalShot };
  for (Win win : {Win::Grenade, Win::FinalShot}) {
    PlayerPrefs::SetInt(Upgradepage::Totalcash, 0);
    PlayerPrefs::SetInt(Upgradepage::Totalmissionsunlocked, 5);
    StartLevel(5);  // target 3
    std::vector<FakeBot*> bots;
    for (int i = 0; i < 3; ++i) bots.push_back(SpawnBot());
    Step();
    UIcontrol::ReportBotKilled(*bots[0], true, false);
    UIcontrol::ReportBotKilled(*bots[1], true, false);
    ui->Playerdeath();
    ASSERT_TRUE(ui->Isresumepageopened);
    RunFor(1.0f);
    // The kill that reaches the target, made while the offer counts down.
    UIcontrol::ReportBotKilled(*bots[2], win == Win::FinalShot, win == Win::Grenade);
    EXPECT_FALSE(ui->Isresumepageopened);
    EXPECT_FALSE(ui->Resumepageset->activeSelf());
    // After a final shot the level waits for this death; a grenade win has already processed it.
    if (win == Win::FinalShot) UIcontrol::ProcessBotDeath(*bots[2], false);
    // Outlasts the 4 s that were left on the offer as well as the delay of the complete page.
    RunFor(6.0f);
    EXPECT_TRUE(ui->Levelcompleteset->activeSelf());
    // Both requests arrive after the win and must change nothing: no new offer, no fail page, and
    // no "action 5" report after another 6 s.
    ui->Playerdeath();
    ui->ShowLevelFail();  // the revive offer's close button
    RunFor(6.0f);
    EXPECT_EQ(ui->Nextbuttontext->text(), "NEXT") << static_cast<int>(win);
    EXPECT_FALSE(ui->Levelfailstarset->activeSelf());
    EXPECT_FALSE(ui->Isresumepageopened);
    EXPECT_EQ(Upgradepage::CheckCash(), 300);
    EXPECT_EQ(std::count(ads->calls.begin(), ads->calls.end(), "action 5 L5 0"), 0);
    Destroy(ui->gameObject());
    Destroy(ads->gameObject());
    Destroy(player->gameObject());
    Step();
  }
}

TEST_F(LevelController, TheResultPagesButtonsActOnceAndPayThePlayedLevelOnce) {
  PlayerPrefs::SetInt(Upgradepage::Totalcash, 0);
  PlayerPrefs::SetInt(Upgradepage::Totalmissionsunlocked, 2);
  StartLevel(2);
  Step();
  ui->ShowLevelComplete();
  EXPECT_EQ(Upgradepage::CheckCash(), 150);
  ui->Nextbuttonclicked();
  ui->Nextbuttonclicked();  // a double tap while the next level loads
  ui->Gotohomenow();
  // Two taps move the level on by one, from 2 to 3.
  EXPECT_EQ(UIcontrol::Levelselected, 3);
  EXPECT_TRUE(ui->Levelloadingset->activeSelf());
  EXPECT_FALSE(ui->Loadingset->activeSelf()) << "home does nothing once the next level loads";
  // The final-kill camera's second request for the page arrives after NEXT.
  ui->ShowLevelComplete();
  RunFor(2.0f);
  EXPECT_EQ(Upgradepage::CheckCash(), 150);
  EXPECT_EQ(PlayerPrefs::GetInt(Upgradepage::Totalmissionsunlocked), 3);
  // The delayed report still names level 2, although NEXT was pressed before it was due.
  EXPECT_EQ(ads->calls, (std::vector<std::string>{"page 3 L2 0", "page 4 L2 150", "action 4 L2 150"}));

  // RETRY plays the same level again; the last level's NEXT goes home.
  for (int level : {2, 5}) {
    Destroy(ui->gameObject());
    Step();
    StartLevel(level);
    Step();
    if (level == 2) ui->ShowLevelFail(); else ui->ShowLevelComplete();
    ui->Nextbuttonclicked();
    ui->Nextbuttonclicked();
    EXPECT_EQ(UIcontrol::Levelselected, level);
    EXPECT_EQ(ui->Levelloadingset->activeSelf(), level == 2);
    EXPECT_EQ(ui->Loadingset->activeSelf(), level == 5);
  }
}

TEST_F(LevelController, ThePauseSlidersChangeIsLoggedAndNotStored) {
  StartLevel(1);
  auto* slider = Make("Sensitivityslider")->AddComponent<Slider>();
  // The range is widened so that the value of 7 fits.
  slider->SetMaxValue(10.0f);
  ui->Sensitivityslider = slider;
  Step();
  // A stored value that differs from the slider's 7 shows that moving the slider does not write to
  // the store.
  PlayerPrefs::SetInt(Upgradepage::Sensitivityvalue, 3);
  slider->SetValueWithoutNotify(7.0f);
  log::Capture capture;
  ui->CheckSlidervalue();
  EXPECT_TRUE(capture.Contains("Sensitivityvalue7"));
  EXPECT_EQ(PlayerPrefs::GetInt(Upgradepage::Sensitivityvalue), 3);
}

TEST_F(LevelController, TheResultPageIsReportedOnceOneAndAHalfSecondsAfterItIsShown) {
  struct Case {
    const char* name;
    bool won;
    std::vector<std::string> reports;
  };
  // 500 coins before; winning level 2 as the highest unlocked level pays 150 more. The fail
  // page reports no coins.
  const Case cases[] = {
      {"complete", true, {"page 4 L2 650", "action 4 L2 650"}},
      {"fail", false, {"page 5 L2 0", "action 5 L2 0"}},
  };
  for (const Case& c : cases) {
    PlayerPrefs::SetInt(Upgradepage::Totalcash, 500);
    PlayerPrefs::SetInt(Upgradepage::Totalmissionsunlocked, 2);
    StartLevel(2);
    Step();
    // Drops the report made at level start, leaving room for the result page's reports alone.
    ads->calls.clear();
    auto show = [&] { c.won ? ui->ShowLevelComplete() : ui->ShowLevelFail(); };
    show();
    RunFor(1.0f);
    // Asked again: the final-kill camera after the victim's death, or the delayed fail page of
    // exhausted enemies after the revive offer has timed out.
    show();
    // 1.48 s after the first request. The second request came at 1 s, so if it restarted the delay
    // the reports would still be missing at 1.52 s.
    RunFor(0.48f);
    EXPECT_TRUE(ads->calls.empty()) << c.name << " at 1.48 s";
    Step(2);
    EXPECT_EQ(ads->calls, c.reports) << c.name << " at 1.52 s";
    // Long past the time at which the second request could have produced reports of its own.
    RunFor(3.0f);
    EXPECT_EQ(ads->calls, c.reports) << c.name << ": reported once";
    EXPECT_TRUE(ui->Levelcompleteset->activeSelf());
    Destroy(ui->gameObject());
    Destroy(ads->gameObject());
    Destroy(player->gameObject());
    Step();
  }
}

// The reward must not depend on the controller that asked for the video: the callback can arrive
// after its level has been unloaded, and the coins still have to reach the store. A video that was
// not watched pays nothing.
TEST_F(LevelController, TheRewardVideoPaysAThousandCoinsOnlyWhenWatchedAlsoAfterTheLevelIsGone) {
  SceneManager::AddToBuild("Menu", [](const Scene&) {});
  struct Case {
    const char* name;
    bool watched;
    bool levelGone;  // the player went home before the video ended
    int coins;
  };
  for (Case c : {Case{"watched", true, false, 1250}, Case{"not watched", false, false, 250},
                 Case{"watched after the level is gone", true, true, 1250}}) {
    PlayerPrefs::SetInt(Upgradepage::Totalcash, 250);
    StartLevel(2);
    // Keeps the fake and the callback it holds alive while the menu replaces the level.
    DontDestroyOnLoad(ads->gameObject());  // the page-action manager outlives the level
    Step();
    ui->ShowLevelFail();
    ui->WatchvideGetReward();
    ASSERT_EQ(ads->calls.back(), "video") << c.name;
    EXPECT_EQ(Upgradepage::CheckCash(), 250) << c.name << ": nothing before the video ends";
    if (c.levelGone) {
      SceneManager::LoadScene("Menu");
      Step();
      ASSERT_FALSE(UIcontrol::Obj);
    }
    // Taken out of the fake before it is called, so the fake no longer holds on to it.
    battle::RewardVideoCallback callback = std::move(ads->pending);
    callback(c.watched);
    EXPECT_EQ(Upgradepage::CheckCash(), c.coins) << c.name;
    // After the menu has loaded, `ui` points to a destroyed controller, so the coin text can be
    // read only while the level still exists.
    if (!c.levelGone) {
      EXPECT_EQ(ui->Totalcoinstext->text(), std::to_string(c.coins)) << c.name;
    }
    // Removes the level in the cases where it is still running. The manager survives scene loads
    // and has to be destroyed separately.
    SceneManager::LoadScene("Menu");
    Destroy(ads->gameObject());
    Step();
  }
}

TEST_F(LevelController, HomeFromThePauseOrTheResultPageLoadsTheMenuOnceWithTheClockRunning) {
  int menuBuilds = 0;
  // The scene builder counts its own runs, which makes a second load of the menu visible.
  SceneManager::AddToBuild("Menu", [&menuBuilds](const Scene&) { ++menuBuilds; });
  const std::vector<std::string> tips = {"Tip one", "Tip two", "Tip three"};
  for (bool fromPause : {true, false}) {
    menuBuilds = 0;
    StartLevel(2);
    ui->RandomLoadingtexts = tips;
    ui->Loadingtext = Make("Loadingtext")->AddComponent<Text>();
    Step();
    if (fromPause) {
      ui->Showpauseset();
      ASSERT_FLOAT_EQ(Time::timeScale(), 0.0f);
      // The pause page's home button: continue first so that the menu does not start paused.
      ui->Hidepauseset();
      ui->Gotohomenow();
      EXPECT_FALSE(ui->Pauseset->activeSelf());
    } else {
      ui->ShowLevelFail();
      ui->Gotohomenow();
    }
    EXPECT_TRUE(ui->Loadingset->activeSelf()) << fromPause;
    // The tip is picked at random, so the check accepts any one of the three; as they differ,
    // exactly one can match.
    EXPECT_EQ(std::count(tips.begin(), tips.end(), ui->Loadingtext->text()), 1)
        << "a loading tip is shown: '" << ui->Loadingtext->text() << "'";
    // More taps while the menu loads: home again, and the result page's main button.
    ui->Gotohomenow();
    ui->Nextbuttonclicked();
    EXPECT_EQ(UIcontrol::Levelselected, 2);
    EXPECT_FALSE(ui->Levelloadingset->activeSelf()) << "no level load once home was chosen";
    // Gives the load time to finish. The menu then replaces the level scene, so this loop needs no
    // Destroy calls between its passes.
    Step(10);
    EXPECT_EQ(SceneManager::GetActiveScene().name, "Menu") << fromPause;
    EXPECT_EQ(menuBuilds, 1) << "the menu is loaded once";
    EXPECT_FALSE(UIcontrol::Obj) << "the level scene is gone";
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f) << fromPause;
  }
}
