/*
 * Drives the parts around a gun frame by frame and checks what each leaves behind: the shown
 * weapon, ammunition, crosshair spread and boxes, light toggles and ejected casings. Input is
 * queued or pressed first and takes effect in the next Step, so the tests alternate between the
 * two. Timings are counted in frames of 0.02 s, and most allow a small tolerance for the frame in
 * which an effect begins. The last test needs no engine: it parses clip tables from text and
 * checks the error messages.
 */
#include <gtest/gtest.h>

#include "gun_set_fixture.h"

namespace weapons_test {
namespace {

// Holds raw pointers to the set under test. MakeSet appends to guns without clearing it, so a test
// that builds a second set must clear the list first.
class WeaponSelectionTest : public GunSetWorld {
 protected:
  weapons::WeaponSelection* selection = nullptr;
  std::vector<weapons::Gun_Controller*> guns;

  void MakeSet(int count) {
    GameObject* set = nullptr;
    {
      // The guns become children before the selection component is added, and the first frame runs
      // after this scope has closed, so that frame sees the complete set.
      BuildScope scope;
      set = Make("Weapons", gunCamera->transform());
      for (int i = 0; i < count; ++i) {
        guns.push_back(MakeGun("Gun" + std::to_string(i), i == 0 ? "unarmed" : "rifle",
                               &set->transform()));
      }
      selection = set->AddComponent<weapons::WeaponSelection>();
    }
    Step();
  }
  // Gives the index of the gun whose own active flag is set, or -1 when none is. If several are on
  // it records a failure and returns the highest index.
  int Shown() const {
    int shown = -1;
    for (size_t i = 0; i < guns.size(); ++i) {
      if (guns[i]->gameObject()->activeSelf()) {
        EXPECT_EQ(shown, -1) << "two guns shown";
        shown = static_cast<int>(i);
      }
    }
    return shown;
  }
};

TEST_F(WeaponSelectionTest, StartsUnarmedAndTheWheelWrapsAtBothEnds) {
  MakeSet(3);
  EXPECT_EQ(selection->selectedWeapon, 0);
  EXPECT_EQ(Shown(), 0);
  struct Turn {
    float notches;
    int expected;
  };
  // With three guns, one notch up from 0 wraps to 2, and one notch down wraps back to 0. Further
  // notches down give 1, 2 and 0 again, so up means the previous gun and down the next.
  for (const Turn& t : {Turn{1.0f, 2}, Turn{-1.0f, 0}, Turn{-1.0f, 1}, Turn{-1.0f, 2},
                        Turn{-1.0f, 0}}) {
    input->system().Scroll(t.notches);
    Step();
    EXPECT_EQ(selection->selectedWeapon, t.expected) << t.notches;
    EXPECT_EQ(Shown(), t.expected);
  }
}

TEST_F(WeaponSelectionTest, NumberKeysPickOnlyExistingGunsAndNothingChangesWhileFiring) {
  MakeSet(3);
  // The digit is the child index itself, so key 2 picks the third gun and key 0 the unarmed one.
  input->TapKey(KeyCode::kAlpha2);
  Step();
  EXPECT_EQ(Shown(), 2);
  input->TapKey(KeyCode::kAlpha3);  // there is no child 3: the gun stays
  Step();
  EXPECT_EQ(selection->selectedWeapon, 2);
  EXPECT_EQ(Shown(), 2);
  Press(0);
  Step();
  EXPECT_TRUE(selection->keyIsPressed);
  // A number key and the wheel are both tried in one frame while fire is held; gun 2 must stay
  // through both.
  input->TapKey(KeyCode::kKeypad1);
  input->system().Scroll(-1.0f);
  Step();
  EXPECT_EQ(Shown(), 2);
  Release(0);
  Step();
  input->TapKey(KeyCode::kKeypad1);
  Step();
  EXPECT_EQ(Shown(), 1);
  input->TapKey(KeyCode::kAlpha0);
  Step();
  EXPECT_EQ(Shown(), 0);
}

TEST_F(WeaponSelectionTest, ARiflePutAwayDuringItsReloadChangesClipAndReserveTogetherOrNotAtAll) {
  // Leaving at 1.0 s comes before both events, so 10 and 50 stay. At 1.6 s the clip is already
  // full but the reserve is unpaid, so putting the rifle away must still take the 20 rounds: 50 -
  // 20 = 30. At 2.5 s both events have run.
  struct Case {
    float switchAfter;  // seconds from the reload key to key 2
    int clip, reserve;  // what the rifle holds after
  };
  // The reload clip fills the magazine 1.3 s in and takes from the reserve 2.3 s in.
  for (const Case& c : {Case{1.0f, 10, 50}, Case{1.6f, 30, 30}, Case{2.5f, 30, 30}}) {
    SCOPED_TRACE(c.switchAfter);
    // The previous case destroyed its set, so the old pointers must go before new guns are
    // appended.
    guns.clear();
    MakeSet(3);
    input->TapKey(KeyCode::kAlpha1);
    RunFor(1.0f);
    weapons::Gun_Controller* rifle = guns[1];
    ASSERT_TRUE(rifle->gameObject()->activeSelf());
    rifle->AmmoQuantity = 30;
    rifle->clip = 10;
    rifle->AmmoReserve = 50;
    input->TapKey(KeyCode::kR);
    RunFor(c.switchAfter);
    input->TapKey(KeyCode::kAlpha2);
    Step();
    ASSERT_FALSE(rifle->gameObject()->activeSelf());
    EXPECT_EQ(rifle->clip, c.clip);
    EXPECT_EQ(rifle->AmmoReserve, c.reserve);
    // Taken out again later, it neither pays twice nor finishes the interrupted reload.
    RunFor(2.0f);
    input->TapKey(KeyCode::kAlpha1);
    // Three seconds outlast the whole 2.3 s reload, so a reload that carried on would show up in
    // the numbers.
    RunFor(3.0f);
    EXPECT_EQ(rifle->clip, c.clip);
    EXPECT_EQ(rifle->AmmoReserve, c.reserve);
    // Removes this set so that the next case has a single selection answering the keys.
    Destroy(selection->gameObject());
    Step();
  }
}

TEST_F(GunSetWorld, TheCrosshairOpensInAbout027SecondsOfFireAndClosesInAbout032) {
  crosshair->gameObject()->SetActive(true);
  Step();
  ASSERT_FLOAT_EQ(crosshair->spread.spread, 20.0f);
  Press(0);
  Step();
  int frames = 0;
  // The limit of 100 frames, two seconds, ends the loop if the spread never gets there.
  while (crosshair->spread.spread < 60.0f && frames < 100) {
    Step();
    ++frames;
  }
  // The extra frame is the Step made right after the press, before counting began. The tolerance
  // of 0.03 s is one and a half frames.
  EXPECT_NEAR((frames + 1) * testing_support::kFrame, 0.27f, 0.03f);
  Release(0);
  Step();
  frames = 0;
  while (crosshair->spread.spread > 20.0f && frames < 100) {
    Step();
    ++frames;
  }
  EXPECT_NEAR((frames + 1) * testing_support::kFrame, 0.32f, 0.03f);
}

TEST_F(GunSetWorld, TheCrosshairDrawsFourBoxesAroundTheScreenCentre) {
  crosshair->gameObject()->SetActive(true);
  crosshair->spread.spread = 30.0f;
  // Called directly with no frame in between, so the spread is still exactly the 30 set above.
  crosshair->OnGui();
  const float cx = ViewSize::width() / 2.0f, cy = ViewSize::height() / 2.0f;
  ASSERT_TRUE(crosshair->drawn);
  // Each box is 20 long and 3 thick, with its inner end 30 from the centre: this one runs from cy
  // - 50 to cy - 30, and the 1.5 centres its thickness.
  EXPECT_EQ(crosshair->boxes[0], (Rect{cx - 1.5f, cy - 50.0f, 3.0f, 20.0f}));
  EXPECT_EQ(crosshair->boxes[1], (Rect{cx - 1.5f, cy + 30.0f, 3.0f, 20.0f}));
  EXPECT_EQ(crosshair->boxes[2], (Rect{cx + 30.0f, cy - 1.5f, 20.0f, 3.0f}));
  EXPECT_EQ(crosshair->boxes[3], (Rect{cx - 50.0f, cy - 1.5f, 20.0f, 3.0f}));
  crosshair->drawCrosshair = false;
  crosshair->OnGui();
  EXPECT_FALSE(crosshair->drawn);
}

TEST_F(GunSetWorld, TheLightFlickersWithinItsWaitsAndStopsWithItsObject) {
  GameObject* go = Make("Flash");
  auto* light = go->AddComponent<Light>();
  auto* flicker = go->AddComponent<weapons::LightFlickering>();
  // Equal bounds take the chance out of the wait: one toggle every 0.1 s makes ten in the 50
  // frames below.
  flicker->minWaitTime = 0.1f;
  flicker->maxWaitTime = 0.1f;
  int toggles = 0;
  bool last = light->enabled();
  for (int i = 0; i < 50; ++i) {  // one second
    Step();
    if (light->enabled() != last) ++toggles;
    last = light->enabled();
  }
  EXPECT_NEAR(toggles, 10, 1);
  go->SetActive(false);
  go->SetActive(true);
  Step();
  go->SetActive(false);
  // The state is read after the object goes off; a flicker still running would toggle about ten
  // times in the next second.
  const bool frozen = light->enabled();
  RunFor(1.0f);
  EXPECT_EQ(light->enabled(), frozen);
}

TEST_F(GunSetWorld, TheShellEjectorThrowsOneCasingPerFireRateWhileFireIsHeld) {
  GameObject* go = Make("Ejector");
  auto* eject = go->AddComponent<weapons::ShellEject>();
  int casings = 0;
  // The lambda runs for each casing made, which is how they are counted; the zero check below
  // shows that setting the template up makes none.
  eject->bulletCasing = Prefab("Casing", [&casings] {
    ++casings;
    GameObject* c = CreateGameObject("Casing");
    c->AddComponent<SphereCollider>()->SetRadius(0.01f);
    c->AddComponent<Rigidbody>()->SetUseGravity(false);
    return c;
  });
  eject->fireRate = 0.1f;
  Step();
  EXPECT_EQ(casings, 0);
  Press(0);
  RunFor(0.5f);
  // Half a second at one casing per 0.1 s gives five, give or take the one at either end.
  EXPECT_NEAR(casings, 5, 1);
  Release(0);
  RunFor(0.5f);
  EXPECT_NEAR(casings, 5, 1);
}

TEST(GunClips, TheShippedClipsParseAndBadTablesNameTheField) {
  const weapons::GunClipSets& sets = weapons::ShippedGunClips();
  for (const char* set : {"rifle", "shotgun", "unarmed"}) EXPECT_TRUE(sets.contains(set)) << set;
  struct Case {
    // The text has one fault, and field is how the message must go on after the file name and
    // colon.
    std::string text, field;
  };
  const std::vector<Case> cases = {
      {"[]", "document"},
      {R"({"a": {"clips": []}})", "a: \"entry\""},
      {R"({"a": {"entry": "Idle", "clips": [{"state": "Dance", "length": 1, "loop": true, "events": []}]}})",
       "a.clips[0].state: unknown state Dance"},
      {R"({"a": {"entry": "Idle", "clips": [{"state": "Idle", "length": 0, "loop": true, "events": []}]}})",
       "a.clips[0].length"},
      {R"({"a": {"entry": "Idle", "clips": [{"state": "Idle", "length": 1, "loop": true, "events": [[0.5, "Jump"]]}]}})",
       "a.clips[0].events[0]: unknown operation Jump"},
      {R"({"a": {"entry": "Idle", "clips": [{"state": "Idle", "length": 1, "loop": true, "events": [[2, "AddAmmo"]]}]}})",
       "a.clips[0].events[0]: time"},
      {R"({"a": {"entry": "Fire", "clips": [{"state": "Idle", "length": 1, "loop": true, "events": []}]}})",
       "a.entry: names no clip"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(weapons::ParseGunClips(c.text, "clips.json", &error)) << c.text;
    EXPECT_NE(error.find("clips.json: " + c.field), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace weapons_test
