/*
 * Plays missions in a small simulated world, from being offered through progress to payment or
 * failure, and checks the HUD texts shown along the way. The tests build a scene inside a
 * BuildScope, step frames so the components react, then read mission states, HUD strings and save
 * files. A handler picks the mission to offer by its index and the done list on disk. A mission
 * moves from inactive through initialising, working and finishing to done, and falls back to
 * inactive when it fails or its completion cannot be saved.
 */
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "sandbox/mission_files.h"
#include "sandbox_fixture.h"

namespace sandbox_test {
namespace {

using sandbox::cState;
using sandbox::ControllableType;
using sandbox::GenericMission;
using sandbox::MissionDiskSaver;
using sandbox::SavegamesHandler;
namespace fs = std::filesystem;

// Returns the string the label holds without looking at its fade or active state, so a message
// that is no longer visible still compares equal.
std::string Minimal(sandbox::MainHUD* hud) { return hud->minimalInformation().text->text(); }
std::string Specific(sandbox::MainHUD* hud) { return hud->specificInformation().text->text(); }

TEST_F(MissionWorld, TheHandlerOffersTheFirstMissionStillToDoAndHidesTheOthers) {
  WriteFile(MissionDiskSaver::FilePath(), MissionFileText({6}));  // Mission_7 = 0
  GenericMission *six, *seven, *eight, *outside;
  {
    // The missions are created out of order, with Eight first, so that the sorted list cannot be
    // an accident of creation order.
    BuildScope scope;
    MakeHud();
    eight = MakeMission<sandbox::Mission_Story>("Eight", 8, {20, 0, 0});
    six = MakeMission<sandbox::Mission_Story>("Six", 6, {0, 0, 0});
    seven = MakeMission<sandbox::Mission_Story>("Seven", 7, {10, 0, 0});
    outside = MakeMission<sandbox::Mission_Story>("Outside", -1, {30, 0, 0});
    MakeHandler();
  }
  Step(2);  // the map icons follow the offers a frame later
  ASSERT_EQ(sandbox::MissionHandler::instance->missionList.size(), 4u);
  // Outside has index -1 and sorts first, which puts Six in second place.
  EXPECT_EQ(sandbox::MissionHandler::instance->missionList[1].get(), six) << "sorted by index";
  EXPECT_FALSE(six->GetToDoMission());
  EXPECT_FALSE(six->missionEnabled);
  EXPECT_FALSE(six->gameObject()->activeSelf());
  EXPECT_TRUE(seven->missionEnabled);
  EXPECT_TRUE(seven->gameObject()->activeSelf());
  EXPECT_TRUE(seven->mapIndicator->visible());
  EXPECT_FALSE(eight->missionEnabled) << "one mission at a time";
  EXPECT_FALSE(eight->gameObject()->activeSelf());
  EXPECT_TRUE(outside->gameObject()->activeSelf()) << "index -1 is left alone";
  // The argument forces a start, yet even that does not bring back a mission the file records as
  // done.
  six->InitialiseMissionWhenItsPossible(true);
  EXPECT_EQ(six->state, cState::inactive) << "a done mission never starts";
}

TEST_F(MissionWorld, WhileAMissionRunsNoOtherIsOfferedOrStartedUnlessForced) {
  sandbox::Mission_GetCash* cash;
  sandbox::Mission_Story* story;
  {
    BuildScope scope;
    MakeHud();
    cash = MakeMission<sandbox::Mission_GetCash>("Cash", 0, {0, 0, 0});
    story = MakeMission<sandbox::Mission_Story>("Story", 1, {10, 0, 0});
    MakeHandler();
  }
  Step();
  cash->InitialiseMissionWhenItsPossible(false);
  Step(3);
  EXPECT_EQ(cash->state, cState::working);
  // The running mission blocks the next one in line, although that one is still to do.
  EXPECT_FALSE(story->missionEnabled);
  EXPECT_FALSE(story->gameObject()->activeSelf());
  EXPECT_TRUE(cash->gameObject()->activeSelf()) << "the running mission keeps its marker";
  story->InitialiseMissionWhenItsPossible(false);
  EXPECT_EQ(story->state, cState::inactive);
  // Forcing skips the check for a running mission. No frame is stepped afterwards, so the state is
  // still initialising and not yet working.
  story->InitialiseMissionWhenItsPossible(true);
  EXPECT_EQ(story->state, cState::initialising);
}

TEST_F(MissionWorld, StandingInAnOfferedMarkerShowsItsTextAndTheMKeyStartsIt) {
  sandbox::MainHUD* hud;
  sandbox::Mission_GetCash* cash;
  {
    BuildScope scope;
    hud = MakeHud();
    cash = MakeMission<sandbox::Mission_GetCash>("Cash", 0, {0, 0, 0});
    // The character stands at the same spot as the marker, so it is inside from the first frames
    // on.
    MakeCharacter({0, 0, 0});
    MakeHandler();
  }
  Step(5);
  EXPECT_GT(cash->weAreInsideMissionTriggerCounter, 0.0f);
  EXPECT_EQ(hud->description().text->text(), "Cash text");
  EXPECT_GT(hud->description().fade, 0.0f);
  EXPECT_LT(cash->markerFade(), 0.1f) << "the marker fades out while the character is inside";
  input->TapKey(KeyCode::kM);
  Step(2);
  EXPECT_EQ(cash->state, cState::working);
  EXPECT_EQ(Minimal(hud), "Mission starting");
  // Starting the mission ends the description at once instead of letting its time run out.
  EXPECT_LE(hud->description().timer, 0.0f);
}

TEST_F(MissionWorld, TheOnScreenStartButtonStartsTheMissionOnlyWhileTheCharacterIsInItsMarker) {
  sandbox::Mission_GetCash* cash;
  sandbox::FPCharacter* character;
  {
    BuildScope scope;
    MakeHud();
    cash = MakeMission<sandbox::Mission_GetCash>("Cash", 0, {0, 0, 0});
    character = MakeCharacter({10, 0, 0});
    MakeHandler();
  }
  Step(2);
  Button* start = GameObject::Find("MainHUD")->transform().Find("MissionsContainer/MissionStartingButton")
                      ->gameObject()->GetComponent<Button>();
  ASSERT_NE(start, nullptr);
  // Invokes the click handler directly, whether or not the button is on screen, so the position
  // check has to lie behind the button.
  start->onClick.Invoke();
  Step(2);
  EXPECT_EQ(cash->state, cState::inactive) << "outside the marker";
  // Moves the character from x = 10 to the marker at 0; the steps after it let the marker notice.
  character->GetComponent<CharacterController>()->Move({-10.0f, 0.0f, 0.0f});
  Step(3);
  start->onClick.Invoke();
  Step(2);
  EXPECT_EQ(cash->state, cState::working);
}

TEST_F(MissionWorld, ADriveMissionFinishesWithinFourUnitsAndItsTextsComeTwoSecondsApart) {
  sandbox::MainHUD* hud;
  sandbox::Mission_DriveToPlace* drive;
  sandbox::FPCharacter* character;
  sandbox::DrivableVehicle* car;
  {
    BuildScope scope;
    hud = MakeHud();
    drive = MakeMission<sandbox::Mission_DriveToPlace>("Drive", 0, {0, 0, 0});
    GameObject* target = Make("Target");
    // The target is at z = 50 and the car at z = 40, which gives the "10 yards left" expected
    // below.
    target->transform().SetPosition({0, 0, 50});
    drive->placeToGo = target;
    character = MakeCharacter({30, 0, 0});
    car = MakeVehicle({0, 0, 40}, ControllableType::land);
    MakeHandler();
  }
  Step();
  drive->InitialiseMissionWhenItsPossible(false);
  Step(3);
  EXPECT_EQ(Specific(hud), "Take a car");
  // The target stays hidden until the character sits in a suitable vehicle.
  EXPECT_FALSE(drive->placeToGo->activeSelf());
  character->EnterVehicle(car);
  Step(2);
  EXPECT_EQ(Specific(hud), "10 yards left");
  EXPECT_TRUE(drive->placeToGo->activeSelf());
  // On the ground the distance is sqrt(2.1² + 2.8²) = 3.5, inside the limit of four. With the
  // height of 5 included it would be about 6.1, so the mission can finish only if height is left
  // out.
  car->transform()->SetPosition({2.1f, 5.0f, 47.2f});  // 3.5 units away on the ground plane
  StepUntil([&] { return drive->state == cState::finishing; }, 1.0f);
  ASSERT_EQ(drive->state, cState::finishing);
  EXPECT_FALSE(drive->placeToGo->activeSelf());
  // StepUntil() gives the number of frames it took; multiplied by the length of a frame, that
  // becomes seconds. The second count starts when "Well done" appears, so each wait is measured by
  // itself.
  const int toWellDone = StepUntil([&] { return Minimal(hud) == "Well done"; }, 5.0f);
  const int toPaid = StepUntil([&] { return Minimal(hud) == "You win 500$"; }, 5.0f);
  EXPECT_NEAR(toWellDone * testing_support::kFrame, 2.0f, 0.05f);
  EXPECT_NEAR(toPaid * testing_support::kFrame, 2.0f, 0.05f);
  EXPECT_EQ(drive->state, cState::done);
  EXPECT_EQ(SavegamesHandler::Instance()->parameters.playerMoney, 500);
  EXPECT_EQ(ReadFile(MissionDiskSaver::FilePath()), MissionFileText({0}));
  EXPECT_EQ(ReadFile(SavegamesHandler::FilePath()).substr(0, 4), "500\n");
  // The score label shows the new money a frame later.
  Step();
  EXPECT_EQ(hud->scoreText()->text(), "500$");

  // The next run reads the files: the paid mission is not offered again.
  MissionDiskSaver::Unload();
  SavegamesHandler::Unload();
  EXPECT_EQ(MissionDiskSaver::LoadIfNotExists().listOfMissionsToBeDone[0], 0);
  EXPECT_EQ(SavegamesHandler::LoadIfNotExists().parameters.playerMoney, 500);
}

TEST_F(MissionWorld, TheDriveMissionNamesTheWrongVehicleAndFailsWhenLeftAfterASecondInIt) {
  struct Case {
    std::string name;
    bool car, bike, plane, helicopter;
    ControllableType type;
    std::string text;
  };
  // When two kinds of vehicle are allowed, the text names just one of them: the plane rather than
  // the car, and the helicopter rather than the plane.
  const std::vector<Case> cases = {
      {"car wanted, in a plane", true, false, false, false, ControllableType::air,
       "This is not a car"},
      {"car or plane wanted, on a boat", true, false, true, false, ControllableType::sea,
       "This is not a plane"},
      {"anything flying wanted, in a car", false, false, true, true, ControllableType::land,
       "This is not an helicopter"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Gives each case a new mission file with every mission to do.
    MissionDiskSaver::Unload();
    fs::remove(MissionDiskSaver::FilePath());
    sandbox::MainHUD* hud;
    sandbox::Mission_DriveToPlace* drive;
    sandbox::FPCharacter* character;
    sandbox::DrivableVehicle* vehicle;
    {
      BuildScope scope;
      hud = MakeHud();
      drive = MakeMission<sandbox::Mission_DriveToPlace>("Drive", 0, {0, 0, 0});
      drive->weCanUseACar = c.car;
      drive->weCanUseABike = c.bike;
      drive->weCanUseAPlane = c.plane;
      drive->weCanUseAnHelicopter = c.helicopter;
      drive->placeToGo = Make("Target");
      character = MakeCharacter({30, 0, 0});
      vehicle = MakeVehicle({40, 0, 0}, c.type);
      MakeHandler();
    }
    Step();
    drive->InitialiseMissionWhenItsPossible(false);
    Step(2);
    character->EnterVehicle(vehicle);
    // 1.2 seconds takes the driving counter past the one second after which leaving the vehicle
    // means failure.
    RunFor(1.2f);
    EXPECT_EQ(Specific(hud), c.text);
    EXPECT_FALSE(drive->placeToGo->activeSelf());
    EXPECT_GT(drive->counterDriving, 1.0f);
    character->ExitVehicle();
    Step(2);
    EXPECT_EQ(Specific(hud), "You need to drive more time");
    EXPECT_EQ(Minimal(hud), "Mission failed");
    // A failed mission returns to inactive, from where it can be started again.
    EXPECT_EQ(drive->state, cState::inactive);
    // Clears the HUD, handler and actors so the next case does not find two of each. Only the
    // ground is kept, as the cases do not build it themselves.
    for (GameObject* go : engine.AllObjects()) {
      if (go->name() != "Ground") Destroy(go);
    }
    Step();
  }
}

TEST_F(MissionWorld, AKillMissionFailsWhenABystanderDiesAndPaysOnceEveryEnemyIsDead) {
  sandbox::MainHUD* hud;
  sandbox::Mission_KillSomeone* kill;
  std::vector<sandbox::MissionEnemy*> enemies;
  sandbox::Pedestrian* bystander;
  {
    BuildScope scope;
    hud = MakeHud();
    kill = MakeMission<sandbox::Mission_KillSomeone>("Kill", 0, {0, 0, 0});
    for (int i = 0; i < 2; ++i) {
      GameObject* e = Make("Enemy" + std::to_string(i));
      e->transform().SetPosition({10.0f + i, 0, 10});
      enemies.push_back(e->AddComponent<sandbox::MissionEnemy>());
      // The mission knows its enemies only through this list, which has to be filled before the
      // handler and the mission start.
      kill->enemyList.emplace_back(enemies.back());
    }
    GameObject* b = Make("Bystander");
    b->transform().SetPosition({-10, 0, 10});
    bystander = b->AddComponent<sandbox::Pedestrian>();
    kill->crowdList.emplace_back(bystander);
    MakeHandler();
  }
  Step();
  // The mission moves its actors under a common parent object and keeps them switched off until it
  // runs.
  EXPECT_EQ(enemies[0]->transform()->parent()->name(), "_MISSIONS_STUFF");
  EXPECT_FALSE(enemies[0]->gameObject()->activeSelf()) << "off until the mission starts";
  kill->InitialiseMissionWhenItsPossible(false);
  Step(4);
  EXPECT_TRUE(enemies[1]->gameObject()->activeSelf());
  EXPECT_EQ(Specific(hud), "2 ENEMIES STILL ALIVE!");
  EXPECT_NE(enemies[0]->GetComponent<sandbox::MapIndicator>(), nullptr);

  // One bystander's death is enough to fail the mission, even with both enemies alive. The damage
  // of 1000 is meant to kill with a single hit.
  bystander->TakeGunHit(1000.0f, {});
  Step(2);
  EXPECT_EQ(Minimal(hud), "Mission failed");
  EXPECT_EQ(kill->state, cState::inactive);
  EXPECT_FALSE(enemies[0]->gameObject()->activeSelf());
  EXPECT_FALSE(bystander->gameObject()->activeSelf());

  // The second attempt uses the same objects, so the mission has to revive the bystander and
  // switch the actors on again.
  kill->InitialiseMissionWhenItsPossible(false);
  Step(4);
  EXPECT_EQ(kill->state, cState::working);
  EXPECT_FALSE(bystander->GetDead()) << "resurrected for the new attempt";
  enemies[0]->TakeGunHit(1000.0f, {});
  Step(2);
  // The text changes to the singular for the last enemy.
  EXPECT_EQ(Specific(hud), "1 ENEMY STILL ALIVE!");
  EXPECT_EQ(enemies[0]->GetComponent<sandbox::MapIndicator>(), nullptr) << "its map icon is gone";
  enemies[1]->TakeGunHit(1000.0f, {});
  // 3.9 seconds is just short of the four-second wait and the next 0.2 just past it, so the two
  // checks enclose the moment of change.
  RunFor(3.9f);
  EXPECT_EQ(kill->state, cState::working) << "four seconds pass before the end";
  RunFor(0.2f);
  EXPECT_EQ(kill->state, cState::finishing);
  EXPECT_FALSE(enemies[0]->gameObject()->activeSelf());
  // Finishing shows two texts two seconds apart, so 4.2 seconds covers both with a little to
  // spare.
  RunFor(4.2f);
  EXPECT_EQ(kill->state, cState::done);
}

TEST_F(MissionWorld, AnEarnMoneyMissionShowsTheMoneyStillMissingUntilItIsThere) {
  sandbox::MainHUD* hud;
  sandbox::Mission_GetCash* cash;
  sandbox::MissionHandler* handler;
  {
    BuildScope scope;
    hud = MakeHud();
    cash = MakeMission<sandbox::Mission_GetCash>("Cash", 0, {0, 0, 0});
    cash->cashTarget = 1000;
    handler = MakeHandler();
  }
  Step();
  // This money is earned before the start and does not count towards the target: the display below
  // still begins at the full 1000.
  handler->IncreasePlayerMoney(250);
  cash->InitialiseMissionWhenItsPossible(false);
  RunFor(1.5f);
  EXPECT_EQ(Minimal(hud), "Mission starting") << "two seconds before counting";
  // 1.5 + 0.7 = 2.2 seconds, just past the two-second start text.
  RunFor(0.7f);
  EXPECT_EQ(Minimal(hud), "1000$ left!");
  handler->IncreasePlayerMoney(300);
  Step();
  EXPECT_EQ(Minimal(hud), "700$ left!");
  // 300 + 700 reaches the target of 1000 exactly, which is enough to finish.
  handler->IncreasePlayerMoney(700);
  Step(3);
  EXPECT_EQ(cash->state, cState::finishing);
  RunFor(4.2f);
  EXPECT_EQ(cash->state, cState::done);
  // The money earned on the way is kept and the mission's reward of 500 comes on top, 1750 in all.
  EXPECT_EQ(handler->playerMoney(), 250 + 300 + 700 + 500);
}

TEST_F(MissionWorld, ALinkedStoryStepStartsByItselfPaysNothingAndIsMarkedDone) {
  sandbox::MainHUD* hud;
  sandbox::Mission_GetCash* first;
  sandbox::Mission_Story* story;
  {
    BuildScope scope;
    hud = MakeHud();
    first = MakeMission<sandbox::Mission_GetCash>("First", 0, {0, 0, 0});
    // Nothing in this test starts the story step; it is reached only through the link from the
    // first mission.
    story = MakeMission<sandbox::Mission_Story>("Story", 5, {10, 0, 0});
    first->linkedMission = story;
    MakeHandler();
  }
  Step();
  first->InitialiseMissionWhenItsPossible(false);
  Step(3);
  // Ends the mission directly, without earning its target first.
  first->Finish();
  RunFor(4.1f);
  ASSERT_EQ(first->state, cState::done);
  EXPECT_EQ(Minimal(hud), "You win 500$");
  EXPECT_NE(story->state, cState::inactive);
  RunFor(4.2f);
  EXPECT_EQ(story->state, cState::done);
  EXPECT_EQ(Minimal(hud), "You win 500$") << "the story step shows nothing";
  // The total stays at 500: the linked step is recorded as done but adds no second reward.
  EXPECT_EQ(sandbox::MissionHandler::instance->playerMoney(), 500);
  EXPECT_EQ(ReadFile(MissionDiskSaver::FilePath()), MissionFileText({0, 5}));
}

TEST_F(MissionWorld, AMissionWhoseCompletionCannotBeSavedIsNotPaidAndCanBePlayedAgain) {
  sandbox::MainHUD* hud;
  sandbox::Mission_GetCash* cash;
  {
    BuildScope scope;
    hud = MakeHud();
    cash = MakeMission<sandbox::Mission_GetCash>("Cash", 0, {0, 0, 0});
    MakeHandler();
  }
  Step();
  // A folder stands where the mission file should be written.
  fs::remove(MissionDiskSaver::FilePath());
  // The inner folder keeps the blocking one from being empty, so the mission file cannot simply
  // take its place.
  fs::create_directories(MissionDiskSaver::FilePath() / "in-the-way");
  cash->InitialiseMissionWhenItsPossible(false);
  Step(3);
  cash->Finish();
  // The payment comes at the end of the finishing texts, so a capture opened after Finish() still
  // catches its message.
  platform::log::Capture log;
  RunFor(4.1f);
  // The refused payment sends the mission back to inactive instead of done, and its entry stays to
  // do, so the player can earn the reward later.
  EXPECT_EQ(cash->state, cState::inactive);
  EXPECT_EQ(Minimal(hud), "Mission failed");
  EXPECT_TRUE(log.Contains("Mission_1 is not paid"));
  EXPECT_EQ(sandbox::MissionHandler::instance->playerMoney(), 0);
  EXPECT_EQ(ReadFile(SavegamesHandler::FilePath()).substr(0, 2), "0\n");
  EXPECT_TRUE(cash->GetToDoMission());
  // Once the folder is gone the same mission pays, once.
  fs::remove_all(MissionDiskSaver::FilePath());
  Step();
  cash->InitialiseMissionWhenItsPossible(false);
  Step(3);
  cash->Finish();
  RunFor(4.1f);
  EXPECT_EQ(cash->state, cState::done);
  EXPECT_EQ(Minimal(hud), "You win 500$");
  EXPECT_EQ(ReadFile(MissionDiskSaver::FilePath()), MissionFileText({0}));
  // The savegame holds one reward only, so the refused attempt left no money behind.
  EXPECT_EQ(ReadFile(SavegamesHandler::FilePath()).substr(0, 4), "500\n");
}

TEST_F(MissionWorld, HudTextsFadeInAndOutAroundTheirTimeAndNeedAllFiveObjects) {
  sandbox::MainHUD* hud;
  {
    BuildScope scope;
    hud = MakeHud();
  }
  Step();
  hud->ShowMinimalInformation("Hello", 1.0f);
  Step();
  EXPECT_TRUE(hud->minimalInformation().text->gameObject()->activeSelf());
  // The text is shown for one second; after about 0.3 of it the fade-in is complete.
  RunFor(0.3f);
  EXPECT_FLOAT_EQ(hud->minimalInformation().fade, 1.0f);
  EXPECT_FLOAT_EQ(hud->minimalInformation().text->color().a, 1.0f);
  // At about 1.1 seconds the time is up and the text is fading, but its object must stay active or
  // the fade could not be seen.
  RunFor(0.8f);
  EXPECT_LT(hud->minimalInformation().fade, 1.0f);
  EXPECT_TRUE(hud->minimalInformation().text->gameObject()->activeSelf());
  // At about 1.4 seconds the fade has reached zero, and only then is the object switched off.
  RunFor(0.3f);
  EXPECT_FLOAT_EQ(hud->minimalInformation().fade, 0.0f);
  EXPECT_FALSE(hud->minimalInformation().text->gameObject()->activeSelf());

  hud->ShowMissionDescription("Here", 0.2f);
  Step();
  // The description fades together with two companions, which have to be switched on along with
  // the text.
  EXPECT_TRUE(hud->description().companions[0]->gameObject()->activeSelf()) << "its background";
  EXPECT_TRUE(hud->description().companions[1]->gameObject()->activeSelf()) << "the start button";

  platform::log::Capture log;
  sandbox::MainHUD* broken;
  {
    BuildScope scope;
    // The argument names the object this HUD is built without, and one missing object is enough to
    // turn the mission texts off.
    broken = MakeHud("MissionStartingButton");
  }
  EXPECT_FALSE(broken->missionTextsWork());
  EXPECT_TRUE(log.Contains("the mission texts are off"));
  // Nothing is checked after this call: the test passes if showing a text on the incomplete HUD
  // returns normally.
  broken->ShowMinimalInformation("ignored", 1.0f);
}

}  // namespace
}  // namespace sandbox_test
