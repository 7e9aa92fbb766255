/*
 * Fires two ray scanners at targets placed by hand and checks the damage, counters, markers, blood
 * and bullet marks that follow. The first scanner comes from the fixture and deals damage; the
 * second, built by a helper here, scatters its rays and only leaves marks. Several tests loop over
 * cases, moving 10 m along x each time so that earlier targets are out of the line of fire. After
 * moving anything they call Physics::SyncTransforms, because fire() follows without a physics
 * step. Pool tests cover the objects that effects are drawn from.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "battle/finalbullet.h"
#include "battle/saved_progress.h"
#include "player/playercontroller.h"
#include "weapons_fixture.h"

namespace weapons_test {
namespace {

using battle::Finalbullet;
using weapons::Poolmanager;
using weapons::RayCastFire_Assault;
using weapons::raycastfire;

using HitDetection = WeaponsWorld;

TEST_F(HitDetection, ThreeRaysAtANeckCountOneHeadshotAndDamageThreeTimes) {
  // No ground controller in this range: the damage unit stays 10, a hit box takes twice that.
  GameObject* bot = Make("Bot");
  // The root stands at z = 8 and the neck at z = 5, so the position recorded below shows which of
  // the two was used.
  bot->transform().SetPosition({0, 0, 8});
  GameObject* neck = MakeTarget("NeckHead", "HitBox", {0, 0, 5}, &bot->transform());
  RecordingOwner* owner = MakeBot(bot, {neck});
  scanner->projectilecount = 3;
  Step();
  scanner->fire();
  // Each of the three rays deals its own damage and leaves its own blood, while the headshot
  // counter goes up by one for the whole shot.
  ASSERT_EQ(owner->hits.size(), 3u);
  for (const auto& h : owner->hits) {
    EXPECT_FLOAT_EQ(h.damage.amount, 20.0f);
    EXPECT_FLOAT_EQ(h.damage.force, 50.0f);
    EXPECT_EQ(h.damage.direction, Vector3(0, 0, 1)) << "along the scanner's forward axis";
    EXPECT_TRUE(h.damage.shotByPlayer);
    EXPECT_FALSE(h.damage.causedByGrenade);
  }
  EXPECT_EQ(battle::UIcontrol::Noofheadshots, 1);
  EXPECT_EQ(neck->name(), "NeckHeadshot");
  EXPECT_EQ(Finalbullet::Finalcharacterpos, Vector3(0, 0, 8)) << "the root of the body hit";
  EXPECT_EQ(CountNamed("Blood"), 3);
}

TEST_F(HitDetection, AHitOnABodyFlashesTheHitMarkerAndAHeadshotItsOwnRedMarkerAndWord) {
  auto* ui = Make("Ui")->AddComponent<battle::UIcontrol>();
  ui->Hitmarker = Make("Hitmarker");
  ui->Headshotmarker = Make("Headshotmarker");
  ui->Headshotobj = Make("Headshotobj");
  // All markers start switched off, so any that is on after a shot was turned on by that shot.
  for (GameObject* marker : {ui->Hitmarker.get(), ui->Headshotmarker.get(), ui->Headshotobj.get()}) {
    marker->SetActive(false);
  }
  scanner->UIcontrolref = ui;
  struct Case {
    const char* part;
    bool hit, headshot;
  };
  float x = 0;
  Step();
  // The chest case has to come first: Headshotobj is not reset between cases, so a body hit after
  // the headshot would still find it on.
  for (const Case& c : {Case{"Chest", true, false}, Case{"NeckHead", false, true}}) {
    SCOPED_TRACE(c.part);
    x += 10;
    GameObject* bot = Make("Bot");
    bot->transform().SetPosition({x, 0, 8});
    GameObject* part = MakeTarget(c.part, "HitBox", {x, 0, 5}, &bot->transform());
    MakeBot(bot, {part});
    cameraObject->transform().SetPosition({x, 0, 0});
    Physics::SyncTransforms();
    ui->Hitmarker->SetActive(false);
    ui->Headshotmarker->SetActive(false);
    scanner->fire();
    EXPECT_EQ(ui->Hitmarker->activeSelf(), c.hit);
    EXPECT_EQ(ui->Headshotmarker->activeSelf(), c.headshot);
    EXPECT_EQ(ui->Headshotobj->activeSelf(), c.headshot);
  }
}

TEST_F(HitDetection, TheGunInHandSetsTheDamageUnitThatEachKindOfTargetTakes) {
  // The ground controller's damage table by gun index, with gun 3 in hand.
  const int gunBefore = battle::Upgradepage::Gunindexvalue;
  // The index is static and outlives this test, so the old value is saved above and put back once
  // the controller has been created.
  battle::Upgradepage::Gunindexvalue = 3;
  GameObject* player = Make("Player");
  // The object stays inactive while its damage table is filled, so that the controller finds the
  // table complete when it is switched on.
  player->SetActive(false);
  player->AddComponent<player::playercontroller>()->WeaponDamagevalues = {10, 12, 14, 49};
  player->SetActive(true);  // created now: it takes the damage of the gun in hand
  battle::Upgradepage::Gunindexvalue = gunBefore;

  // With gun 3 the unit is 49. A hit box takes twice the unit times its multiplier: 49 * 2 * 2 =
  // 196, 49 * 2 * 1 = 98 and 49 * 2 * 0.5 = 49. A falling bot takes the bare unit, 49.
  struct Case {
    const char* what;
    float multiplier;  // of the hit box; unused for the falling bot
    bool skydiver;
    float taken;
  };
  const Case cases[] = {
      {"a neck box that doubles", 2.0f, false, 196.0f},
      {"a chest box", 1.0f, false, 98.0f},
      {"a leg box that halves", 0.5f, false, 49.0f},
      {"a falling bot", 1.0f, true, 49.0f},
  };
  Step();  // the scanner starts and reads the damage unit
  float x = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    x += 10;
    GameObject* bot = Make("Bot");
    bot->transform().SetPosition({x, 0, 8});
    GameObject* part = MakeTarget("Part", c.skydiver ? "AIhitbox" : "HitBox", {x, 0, 5},
                                  &bot->transform());
    // Exactly one of skydiver and owner is set in each case, and the checks below branch on which
    // one it is.
    FakeSkydiver* skydiver = c.skydiver ? bot->AddComponent<FakeSkydiver>() : nullptr;
    RecordingOwner* owner = c.skydiver ? nullptr : MakeBot(bot, {part});
    if (owner) part->GetComponent<HitBox>()->damageMultiplier = c.multiplier;
    cameraObject->transform().SetPosition({x, 0, 0});
    Physics::SyncTransforms();
    scanner->fire();
    if (skydiver) {
      ASSERT_EQ(skydiver->damages.size(), 1u);
      EXPECT_EQ(static_cast<float>(skydiver->damages[0]), c.taken);
    } else {
      ASSERT_EQ(owner->hits.size(), 1u);
      EXPECT_FLOAT_EQ(owner->hits[0].damage.amount, c.taken);
    }
  }
}

TEST_F(HitDetection, WithTheLauncherShownRaysAtAHitBoxDoNothingAtAll) {
  GameObject* bot = Make("Bot");
  GameObject* neck = MakeTarget("NeckHead", "HitBox", {0, 0, 5}, &bot->transform());
  RecordingOwner* owner = MakeBot(bot, {neck});
  // A value no target here could produce, so finding it unchanged at the end proves the shot did
  // not write a position.
  Finalbullet::Finalcharacterpos = Vector3(7, 7, 7);
  scanner->CheckIsLauncher = true;
  Step();
  scanner->fire();
  EXPECT_TRUE(owner->hits.empty());
  EXPECT_EQ(battle::UIcontrol::Noofheadshots, 0);
  // A counted headshot renames the neck, as the first test shows, so the old name is a further
  // sign that the hit was ignored.
  EXPECT_EQ(neck->name(), "NeckHead");
  EXPECT_EQ(CountNamed("Blood"), 0);
  EXPECT_EQ(Finalbullet::Finalcharacterpos, Vector3(7, 7, 7));
}

TEST_F(HitDetection, TheFirstMatchingRowDecidesWhatAHitDoes) {
  // The last three numbers are what one shot must add. The rows differ in the collider's tag, its
  // layer and whether the root has a falling bot's controller; water gets neither blood nor a
  // mark.
  struct Case {
    const char* what;
    std::string tag;
    int layer;
    bool skydiver;  // the root carries a falling bot's controller
    int blood, marks, skydiveDamage;
  };
  const Case cases[] = {
      {"scenery", "Untagged", 0, false, 0, 1, 0},
      {"a head collider", "Head", 0, false, 1, 0, 0},
      {"a body on layer 10", "Player", 10, false, 1, 0, 0},
      {"a falling bot", "AIhitbox", 0, true, 1, 0, 10},
      {"a falling bot's part without its controller", "AIhitbox", 0, false, 1, 0, 0},
      {"water", "Water", 0, false, 0, 0, 0},
  };
  float x = 0;
  Step();  // the scanner fills its effect pools
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    x += 10;
    GameObject* root = Make("Root");
    root->transform().SetPosition({x, 0, 0});
    GameObject* target = MakeTarget("Target", c.tag, {x, 0, 5}, &root->transform());
    target->SetLayer(c.layer);
    FakeSkydiver* skydiver = c.skydiver ? root->AddComponent<FakeSkydiver>() : nullptr;
    cameraObject->transform().SetPosition({x, 0, 0});
    Physics::SyncTransforms();
    // Effects from earlier cases are still in the scene, so each case compares counts before and
    // after its own shot.
    const int bloodBefore = CountNamed("Blood");
    const int marksBefore = CountNamed("Bullethole");
    scanner->fire();
    EXPECT_EQ(CountNamed("Blood") - bloodBefore, c.blood);
    EXPECT_EQ(CountNamed("Bullethole") - marksBefore, c.marks);
    if (skydiver) {
      // No ground controller exists here, so the falling bot takes the default unit of 10, not
      // doubled.
      ASSERT_EQ(skydiver->damages.size(), 1u);
      EXPECT_EQ(skydiver->damages[0], c.skydiveDamage);
    }
  }
}

TEST_F(HitDetection, TheEleventhImpactIsSkippedWhileAllTenMarksAreStillOn) {
  MakeTarget("WallA", "Untagged", {0, 0, 5});
  MakeTarget("WallB", "Untagged", {20, 0, 5});
  Step();
  // No frame runs between the shots, so no mark has time to switch off and the pool of ten is used
  // up.
  for (int i = 0; i < 10; ++i) scanner->fire();
  EXPECT_EQ(CountNamed("Bullethole"), 10);
  EXPECT_EQ(CountNamed("Impactdust"), 10);
  cameraObject->transform().SetPosition({20, 0, 0});
  Physics::SyncTransforms();
  scanner->fire();
  // Wall A is at x = 0 and wall B at x = 20, so a mark reused for the eleventh shot would show an
  // x near 20.
  for (const auto& mark : scanner->Allbulletshots) {
    EXPECT_LT(mark->transform().position().x, 1.0f) << "no mark appears on the second wall";
  }
  // The impact effects run out in the same way: with all of them on, the request gives null.
  EXPECT_EQ(scanner->Poolimpactobjs(), nullptr);
}

TEST_F(HitDetection, ASecondShotAtOnePointFourKeepsTheShootingFlagUntilTwoPointNine) {
  Step();
  scanner->fire();
  const float first = Time::time();
  EXPECT_TRUE(raycastfire::IsShooting);
  while (Time::time() < first + 1.4f) Step();
  // The flag holds for 1.5 s from the latest shot, so this one moves its end from 1.5 to 1.4 + 1.5
  // = 2.9 s. The checks at 2.8 and 3.0 s sit five frames either side of that.
  scanner->fire();
  while (Time::time() < first + 2.8f) Step();
  EXPECT_TRUE(raycastfire::IsShooting);
  while (Time::time() < first + 3.0f) Step();
  EXPECT_FALSE(raycastfire::IsShooting);
}

TEST_F(HitDetection, APoolEntryHandsOutAtMostItsMaximumAndThenOnlySwitchedOffObjects) {
  GameObject* host = Make("Pool");
  auto* pool = host->AddComponent<Poolmanager>();
  pool->Allbulletobjects.resize(1);
  pool->Allbulletobjects[0].Objecttoinstantiate = Prefab("Spark", [] { return CreateGameObject("Spark"); });
  // The first three requests each create an object. After that the entry can only hand out one
  // that has been switched off.
  pool->Allbulletobjects[0].Maximumvalue = 3;
  GameObject* a = pool->GetPoolobject(0);
  GameObject* b = pool->GetPoolobject(0);
  GameObject* c = pool->GetPoolobject(0);
  ASSERT_TRUE(a && b && c);
  EXPECT_TRUE(a != b && b != c && a != c);
  EXPECT_EQ(pool->GetPoolobject(0), nullptr) << "all three are on";
  b->SetActive(false);
  // The same object comes back, already switched on again, so the caller does not have to activate
  // it.
  EXPECT_EQ(pool->GetPoolobject(0), b);
  EXPECT_TRUE(b->activeSelf());
}

TEST_F(HitDetection, APoolRequestForAMissingEntryIsRefusedWithAReason) {
  GameObject* host = Make("Pool");
  auto* pool = host->AddComponent<Poolmanager>();
  pool->Allbulletobjects.resize(2);  // entry 1 has no template
  // The capture must exist before the requests, since it is what the logged reasons are looked up
  // in.
  log::Capture capture;
  // Entry 5 is past the end of the two and -1 is before the start, while entry 1 exists but has
  // nothing to copy. All three give null, and the log tells a missing entry from a missing
  // template.
  EXPECT_EQ(pool->GetPoolobject(5), nullptr);
  EXPECT_EQ(pool->GetPoolobject(-1), nullptr);
  EXPECT_EQ(pool->GetPoolobject(1), nullptr);
  EXPECT_TRUE(capture.Contains(log::Level::kError, "entry 5 does not exist"));
  EXPECT_TRUE(capture.Contains(log::Level::kError, "entry 1 has no template"));
}

TEST_F(HitDetection, TheLevelPoolHasATemplateForEveryEntryItsUsersName) {
  GameObject* host = Make("Pool");
  Poolmanager* pool = weapons::MakePool(host);
  ASSERT_EQ(pool->Allbulletobjects.size(), static_cast<size_t>(weapons::pool::kEntryCount));
  for (int entry = 0; entry < weapons::pool::kEntryCount; ++entry) {
    SCOPED_TRACE(entry);
    // A null here means an entry that effects can ask for but that has no template to create from.
    EXPECT_NE(pool->GetPoolobject(entry), nullptr);
  }
  // MakePool also has to publish the pool, since other code reaches it through this static
  // reference.
  EXPECT_EQ(Poolmanager::Obj.get(), pool);
}

// The spread scanner at the origin with a plain mark template, looking along +z.
RayCastFire_Assault* MakeSpreadScanner(int rays, float inaccuracy) {
  // The tests call fire() straight after this without running a frame, so everything the scanner
  // needs is set here.
  GameObject* host = CreateGameObject("Spreadscanner");
  auto* spread = host->AddComponent<RayCastFire_Assault>();
  spread->impactnormal = Prefab("Mark", [] { return CreateGameObject("Mark"); });
  // An inaccuracy of 0 sends all the rays down the same line; a larger one scatters them.
  spread->projectilecount = rays;
  spread->inaccuracy = inaccuracy;
  return spread;
}

// The marks the spread scanner left on `body`.
std::vector<GameObject*> MarksOn(const Engine& engine, const GameObject* body) {
  std::vector<GameObject*> marks;
  for (GameObject* go : engine.AllObjects()) {
    // The template is called Mark, but a placed mark is recognised by the name BulletShot and by
    // having the hit body as its parent, so marks on other bodies are not counted.
    if (go->name() == "BulletShot" && go->transform().parent() == &body->transform()) {
      marks.push_back(go);
    }
  }
  return marks;
}

TEST_F(HitDetection, TheSpreadScannerMarksOnlySceneryBodiesWithinFiveHundredMetresAndHarmsNothing) {
  RayCastFire_Assault* spread = MakeSpreadScanner(3, 0.0f);
  struct Case {
    const char* what;
    std::string bodyTag;
    std::string colliderTag;  // empty: the collider is the body's own
    float front;              // metres from the scanner to the face hit
    int marks;
  };
  // The two distance cases sit one metre either side of the 500 m range. In the last case the
  // collider is tagged as scenery but its body is not, and the expected zero shows that the body's
  // tag decides.
  const Case cases[] = {
      {"scenery", "Untagged", "", 10, 3},
      {"scenery at 499 m", "Untagged", "", 499, 3},
      {"scenery at 501 m", "Untagged", "", 501, 0},
      {"a bot's hit box", "HitBox", "", 10, 0},
      {"a head", "Head", "", 10, 0},
      {"scenery collider on a falling bot's body", "AIhitbox", "Untagged", 10, 0},
  };
  float x = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    x += 10;
    // The target is one metre deep, so its centre lies half a metre behind the face: a front of
    // 499 puts the centre at 499.5.
    const Vector3 centre{x, 0, c.front + 0.5f};
    GameObject* body = nullptr;
    if (c.colliderTag.empty()) {
      body = MakeTarget("Body", c.bodyTag, centre);
    } else {
      body = Make("Body");
      body->SetTag(c.bodyTag);
      body->transform().SetPosition(centre);
      // The parent gets its own kinematic body, so the child collider belongs to it and the two
      // tags can differ.
      body->AddComponent<Rigidbody>()->SetIsKinematic(true);
      MakeTarget("Part", c.colliderTag, centre, &body->transform());
    }
    // Even scenery gets a recording owner, so that any damage dealt would be noticed in every
    // case.
    RecordingOwner* owner = MakeBot(body, {body});
    spread->transform()->SetPosition({x, 0, 0});
    Physics::SyncTransforms();
    spread->fire();
    EXPECT_TRUE(owner->hits.empty());
    const std::vector<GameObject*> marks = MarksOn(engine, body);
    EXPECT_EQ(marks.size(), static_cast<size_t>(c.marks));
    for (GameObject* mark : marks) {
      // With no scatter all three rays land on the same point, straight ahead on the face.
      EXPECT_LT(Distance(mark->transform().position(), Vector3(x, 0, c.front)), 0.01f);
      EXPECT_LT(Distance(mark->transform().up(), Vector3(0, 0, -1)), 0.01f) << "along the normal";
    }
  }
  EXPECT_EQ(CountNamed("Blood"), 0);
  EXPECT_EQ(battle::UIcontrol::Noofheadshots, 0);
}

TEST_F(HitDetection, TheSpreadScannerScattersEachRayIndependentlyAlongItsOwnUpAndRightAxes) {
  RayCastFire_Assault* spread = MakeSpreadScanner(200, 0.1f);
  // Turned this way, the scanner's up offset shows as y on the wall and its right offset as z, so
  // the two can be measured apart.
  spread->transform()->SetEulerAngles({0, 90, 0});  // looking along +x
  // One metre thick and centred at x = 10, the wall has its face at 9.5; at 40 m wide and high it
  // catches every scattered ray.
  GameObject* wall = MakeTarget("Wall", "Untagged", {10, 0, 0}, nullptr, {1, 40, 40});
  Physics::SyncTransforms();
  spread->gameObject()->SendMessage("fire");  // as a gun fires it
  const std::vector<GameObject*> marks = MarksOn(engine, wall);
  ASSERT_EQ(marks.size(), 200u);
  // At the face 9.5 m ahead an offset of at most 0.1 per metre of forward is 0.95 m.
  float widestUp = 0, widestRight = 0, mostUneven = 0;
  for (GameObject* mark : marks) {
    const Vector3 p = mark->transform().position();
    EXPECT_NEAR(p.x, 9.5f, 1e-3f);
    // The extra 0.001 over 0.95 leaves room for rounding.
    EXPECT_LE(std::abs(p.y), 0.951f);
    EXPECT_LE(std::abs(p.z), 0.951f);
    widestUp = std::max(widestUp, std::abs(p.y));
    widestRight = std::max(widestRight, std::abs(p.z));
    // If one random number served both axes, |y| and |z| would be equal for every mark and this
    // would stay near zero.
    mostUneven = std::max(mostUneven, std::abs(std::abs(p.y) - std::abs(p.z)));
  }
  // These lower bounds check that the scatter uses most of its 0.95 m reach on both axes, which
  // the upper limits alone would not show.
  EXPECT_GT(widestUp, 0.8f);
  EXPECT_GT(widestRight, 0.8f);
  EXPECT_GT(mostUneven, 0.3f) << "the two offsets are drawn apart";
}

}  // namespace
}  // namespace weapons_test
