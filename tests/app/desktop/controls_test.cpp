/*
 * Feeds keys, mouse buttons, wheel and pad to desktop::Controls and checks which fingers, keys and
 * on-screen buttons the engine then sees. Events are given first and take effect in the next
 * frame, where controls.Update runs ahead of the engine step. The fixtures grow from a bare
 * canvas, through a small hand-built level, to the shipped first level. Input, stored settings,
 * time scale and the gun index are shared state, so tests that change them put them back.
 */
#include "desktop/controls.h"

#include <gtest/gtest.h>

#include <memory>

#include "battle/finalbullet.h"
#include "battle/tutorial.h"
#include "battle/uicontrol.h"
#include "battle/saved_progress.h"
#include "menus/settings_page.h"
#include "platform/core/log.h"
#include "platform/core/scene_manager.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/services/kv_store.h"
#include "platform/ui/ui.h"
#include "player/hud_signals.h"
#include "scenes/ingame1.h"
#include "support/level_scene.h"
#include "support/test_world.h"

namespace {

using namespace platform;
using desktop::Controls;
using testing_support::TestWorld;

// A canvas and an event system but no level scene, so the mouse stays a pointer here and mouse
// look does not come on.
class DesktopControls : public TestWorld {
 protected:
  void SetUp() override {
    ViewSize::Reset();
    // Raycasts and button presses go through the event system, so it has to exist before any
    // finger goes down.
    Make("EventSystem")->AddComponent<EventSystem>();
    canvas = Make("Canvas")->AddComponent<Canvas>();
  }

  // The position is in screen pixels and is also the point a finger aims for: the stick placed at
  // {200, 150} is touched at exactly that spot.
  Image* MakeImage(const std::string& name, Vector2 at, Vector2 size) {
    GameObject* go = Make(name, canvas->transform());
    auto* image = go->AddComponent<Image>();
    image->rectTransform()->SetSizeDelta(size);
    go->transform().SetPosition({at.x, at.y, 0});
    return image;
  }
  // The counter is captured by reference, so it must outlive every click the button may still
  // receive.
  Button* MakeButton(const std::string& name, Vector2 at, int& clicks) {
    auto* button = MakeImage(name, at, {120, 60})->gameObject()->AddComponent<Button>();
    button->onClick.Add([&clicks] { ++clicks; });
    return button;
  }
  // The one touch of this frame; fails the test when there is not exactly one.
  Touch Only() {
    // GoogleTest's ASSERT macros cannot be used in a function that returns a value, so a wrong
    // count is recorded here and a blank Touch is returned instead of reading a finger that is not
    // there.
    EXPECT_EQ(Input::touchCount(), 1);
    return Input::touchCount() > 0 ? Input::GetTouch(0) : Touch{};
  }
  // What the front end does around each engine frame.
  void Frame() {
    // Update goes first so that the fingers and keys it sets are seen by the engine step of the
    // same frame.
    controls.Update(0.02f);
    Step();
  }

  Canvas* canvas = nullptr;
  Controls controls{InputSystem::Get()};
};

// Follows one finger through its whole life, one phase a frame: Began at the stick's centre, Moved
// to the rim side, Stationary, Ended, gone.
TEST_F(DesktopControls, AHeldMoveKeyIsOneFingerOnTheStickPushedItsWayAndReleasingLiftsIt) {
  MakeImage("Joystick", {200, 150}, {200, 200});
  const struct {
    KeyCode key;
    Vector2 way;
  } cases[] = {{KeyCode::kW, {0, 1}},         {KeyCode::kS, {0, -1}},
               {KeyCode::kA, {-1, 0}},        {KeyCode::kD, {1, 0}},
               {KeyCode::kUpArrow, {0, 1}},   {KeyCode::kLeftArrow, {-1, 0}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.key));
    controls.KeyDown(c.key);
    Frame();
    Touch t = Only();
    EXPECT_EQ(t.fingerId, desktop::kStickFinger);
    EXPECT_EQ(t.phase, TouchPhase::kBegan);
    // The finger lands on the centre before it is pushed, so the stick sees a drag and not a touch
    // that starts off to one side.
    EXPECT_FLOAT_EQ(t.position.x, 200.0f);
    EXPECT_FLOAT_EQ(t.position.y, 150.0f);
    EXPECT_FALSE(Input::GetKey(c.key)) << "the stick carries the key, not the key axes";
    Frame();
    t = Only();
    EXPECT_EQ(t.phase, TouchPhase::kMoved);
    // The dot product measures the push along the key's own direction. For W it is the finger's y
    // minus 150, which must be over 50 pixels.
    EXPECT_GT(glm::dot(t.position - Vector2(200, 150), c.way), 50.0f);
    Frame();
    EXPECT_EQ(Only().phase, TouchPhase::kStationary) << "held still while the key stays down";
    controls.KeyUp(c.key);
    Frame();
    EXPECT_EQ(Only().phase, TouchPhase::kEnded);
    // A finger in its Ended phase still counts as a touch, so it takes one more frame for the
    // count to reach 0 and for the next key to start clean.
    Frame();
    EXPECT_EQ(Input::touchCount(), 0);
  }
}

TEST_F(DesktopControls, TwoMoveKeysShareOneFingerAndWithoutAStickTheKeysReachTheGame) {
  GameObject* stick = MakeImage("Joystick", {200, 150}, {200, 200})->gameObject();
  controls.KeyDown(KeyCode::kW);
  controls.KeyDown(KeyCode::kD);
  Frame();
  // The first frame only puts the finger on the centre; the second pushes it, and with W and D
  // held that is to the upper right.
  Frame();
  const Touch t = Only();
  EXPECT_GT(t.position.x, 200.0f);
  EXPECT_GT(t.position.y, 150.0f);
  controls.KeyUp(KeyCode::kW);
  Frame();
  EXPECT_NE(Only().phase, TouchPhase::kEnded) << "D still holds the finger";
  controls.KeyUp(KeyCode::kD);
  Frame();
  Frame();
  EXPECT_EQ(Input::touchCount(), 0);

  // With the stick hidden there is nothing to put a finger on, so the same key is passed to the
  // game as an ordinary key.
  stick->SetActive(false);
  controls.KeyDown(KeyCode::kW);
  Frame();
  EXPECT_EQ(Input::touchCount(), 0);
  EXPECT_TRUE(Input::GetKey(KeyCode::kW));
  controls.KeyUp(KeyCode::kW);
  Frame();
  EXPECT_FALSE(Input::GetKey(KeyCode::kW));
}

TEST_F(DesktopControls, WhenTheStickChangesTheHeldKeyMovesItsFingerToTheNewOneAFrameLater) {
  GameObject* air = MakeImage("Flyjoystick", {200, 150}, {200, 200})->gameObject();
  GameObject* ground = MakeImage("Joystick", {300, 200}, {200, 200})->gameObject();
  ground->SetActive(false);
  // The capture has to be in place before the first key, since it is searched for errors about a
  // finger pressed while already down.
  log::Capture log;
  controls.KeyDown(KeyCode::kW);
  Frame();
  Frame();
  EXPECT_EQ(Only().phase, TouchPhase::kMoved);
  // The player lands: the flight stick goes, the ground stick comes, in one frame.
  air->SetActive(false);
  ground->SetActive(true);
  // One finger id cannot end and begin in the same frame. This frame lifts it from the old stick,
  // and the next puts it down on the new one at x 300.
  Frame();
  EXPECT_EQ(Only().phase, TouchPhase::kEnded);
  Frame();
  const Touch again = Only();
  EXPECT_EQ(again.phase, TouchPhase::kBegan);
  EXPECT_FLOAT_EQ(again.position.x, 300.0f);
  EXPECT_FALSE(log.Contains(log::Level::kError, "already down")) << "never pressed twice";
  controls.KeyUp(KeyCode::kW);
  // Both events arrive while the finger is still down, so the new press must not put it down a
  // second time.
  controls.KeyDown(KeyCode::kW);  // a quick release and press before one frame
  Frame();
  Frame();
  EXPECT_FALSE(log.Contains(log::Level::kError, "already down"));
}

TEST_F(DesktopControls, AMouseClickOrABoundKeyPressesItsButtonOnce) {
  int playClicks = 0, jumpClicks = 0, crouchClicks = 0;
  MakeButton("Play", {640, 400}, playClicks);
  MakeButton("Jumpbutton", {1100, 200}, jumpClicks);
  MakeButton("Crouchbutton", {1100, 300}, crouchClicks);
  Step();
  controls.MouseButton(0, true, {640, 400});
  Frame();
  controls.MouseButton(0, false, {640, 400});
  // The press and the release each get a frame, and one more passes before the clicks are counted.
  Frame();
  Frame();
  EXPECT_EQ(playClicks, 1);

  const struct {
    KeyCode key;
    int* clicks;
  } keys[] = {{KeyCode::kSpace, &jumpClicks}, {KeyCode::kC, &crouchClicks}};
  for (const auto& k : keys) {
    controls.KeyDown(k.key);
    Frame();
    controls.KeyUp(k.key);
    Frame();
    Frame();
    // Exactly one, although two different keys and a click have been used on the same screen: each
    // count belongs to one button.
    EXPECT_EQ(*k.clicks, 1) << static_cast<int>(k.key);
  }
  EXPECT_EQ(playClicks, 1);
}

TEST_F(DesktopControls, WhileTheFinalKillCameraRunsAnyKeyOrClickSkipsItAndReachesNothingElse) {
  int clicks = 0;
  MakeButton("Play", {640, 400}, clicks);
  const struct {
    KeyCode key;  // kMouse0: a click on the button
  } cases[] = {{KeyCode::kSpace}, {KeyCode::kEscape}, {KeyCode::kReturn}, {KeyCode::kF},
               {KeyCode::kMouse0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(menus::KeyToken(c.key));
    // Every case gets its own sequence, because the input under test ends the one that is running.
    GameObject* set = Make("Finalset");
    auto* rig = set->AddComponent<battle::Finalbullet>();
    Step();
    ASSERT_TRUE(battle::Finalbullet::Running());
    const bool mouse = c.key == KeyCode::kMouse0;
    // The click is aimed right at the Play button, so any input that slipped through would raise
    // the click count.
    mouse ? controls.MouseButton(0, true, {640, 400}) : controls.KeyDown(c.key);
    Frame();
    EXPECT_TRUE(rig->Lookcharacternow) << "skipped to the landing";
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_FALSE(Input::GetKey(c.key));
    // The release has to be swallowed along with the press, hence the frames before the count is
    // checked.
    mouse ? controls.MouseButton(0, false, {640, 400}) : controls.KeyUp(c.key);
    Frame();
    Frame();
    EXPECT_EQ(clicks, 0);
    Destroy(set);
    // The step lets the destruction take effect, so the next case does not start with the old
    // sequence still around.
    Step();
  }
  // With no sequence running the same keys and clicks act again.
  controls.KeyDown(KeyCode::kSpace);
  Frame();
  EXPECT_TRUE(Input::GetKey(KeyCode::kSpace));
  controls.KeyUp(KeyCode::kSpace);
  controls.MouseButton(0, true, {640, 400});
  Frame();
  controls.MouseButton(0, false, {640, 400});
  Frame();
  Frame();
  EXPECT_EQ(clicks, 1);
}

TEST_F(DesktopControls, TheRightButtonLooksWithAFingerOnOpenScreenThatFollowsTheMouse) {
  MakeImage("Joystick", {200, 150}, {200, 200});
  // No button or stick lies at the pressed point, yet the finger is required to be the look finger
  // and not the pointer's, since the right button is for looking.
  controls.MouseButton(1, true, {640, 360});
  Frame();
  const Touch down = Only();
  EXPECT_EQ(down.fingerId, desktop::kLookFinger);
  EXPECT_TRUE(EventSystem::RaycastAll(down.position).empty()) << "not on a control";
  // The look finger follows the mouse pixel for pixel: a move of 10 and -5 arrives as a delta of
  // 10 and -5.
  controls.MouseMove({650, 355}, {10, -5});
  Frame();
  const Touch moved = Only();
  EXPECT_FLOAT_EQ(moved.deltaPosition.x, 10.0f);
  EXPECT_FLOAT_EQ(moved.deltaPosition.y, -5.0f);
  controls.MouseButton(1, false, {650, 355});
  Frame();
  EXPECT_EQ(Only().phase, TouchPhase::kEnded);
}

TEST_F(DesktopControls, WithInvertYOnTheLookFingerMovesUpWhenTheMouseMovesDown) {
  // The memory store goes in before anything is saved, so the test does not write into the
  // player's real settings.
  PlayerPrefs::Use(std::make_shared<MemoryStore>());
  menus::GameSettings inverted;
  inverted.invertY = true;
  menus::GameSettings::Store(inverted);
  MakeImage("Joystick", {200, 150}, {200, 200});
  controls.MouseButton(1, true, {640, 360});
  Frame();
  controls.MouseMove({650, 355}, {10, -5});
  Frame();
  const Touch moved = Only();
  EXPECT_FLOAT_EQ(moved.deltaPosition.x, 10.0f);
  // Only the vertical part changes sign: -5 becomes 5 while the horizontal 10 stays as it was.
  EXPECT_FLOAT_EQ(moved.deltaPosition.y, 5.0f);
  // The defaults are stored before the memory store is let go, so later tests do not look around
  // upside down.
  menus::GameSettings::Store(menus::GameSettings{});
  PlayerPrefs::Use(nullptr);
}

TEST_F(DesktopControls, OutsideALevelTabOnlyReachesTheGameAndTheMouseStaysAFinger) {
  int clicks = 0;
  MakeButton("Playbutton", {640, 360}, clicks);
  controls.KeyDown(KeyCode::kTab);
  Frame();
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::kTab)) << "the help reads the key";
  EXPECT_FALSE(controls.mouseLook());
  controls.KeyUp(KeyCode::kTab);
  controls.MouseButton(0, true, {640, 360});
  Frame();
  controls.MouseButton(0, false, {640, 360});
  Frame();
  EXPECT_EQ(clicks, 1) << "a click still presses the menu's buttons";
}

TEST_F(DesktopControls, ZTapsTheScopeButtonOncePerPress) {
  int zoomClicks = 0;
  MakeButton("Zoombutton", {1000, 150}, zoomClicks);
  for (int press = 1; press <= 2; ++press) {
    controls.KeyDown(KeyCode::kZ);
    Frame();
    // Z does two things at once: the game sees the key held and the on-screen button gets one tap.
    EXPECT_TRUE(Input::GetKey(KeyCode::kZ));
    controls.KeyUp(KeyCode::kZ);
    Frame();
    Frame();
    EXPECT_EQ(zoomClicks, press);
  }
}

TEST_F(DesktopControls, ADigitStepsTheUpgradePageToThatGunAndStopsAtTheEndOfTheList) {
  // The index is a static shared by the whole program, so it is set at the start and put back to 0
  // at the end.
  int& index = battle::Upgradepage::Gunindexvalue;
  index = 0;
  constexpr int kGuns = 4;
  int clicks = 0;
  // Two listeners run on each click: the counter from MakeButton and this one, which stands in for
  // the page and keeps the index within 0 to 3.
  MakeButton("Gunnextbutton", {1200, 360}, clicks)->onClick.Add([&] {
    if (index < kGuns - 1) ++index;
  });
  MakeButton("Gunprevbutton", {80, 360}, clicks)->onClick.Add([&] {
    if (index > 0) --index;
  });
  // Digits count from 1 and the index from 0, so 3 means index 2. The cases run on from one
  // another: 0 to 2, back to 0, up to 3, down to 1. A 9 asks for index 8, which the list does not
  // have, so the stepping has to give up at 3.
  const struct {
    KeyCode key;
    int gun;  // index the page ends on
  } cases[] = {{KeyCode::kAlpha3, 2}, {KeyCode::kKeypad1, 0}, {KeyCode::kAlpha9, kGuns - 1},
               {KeyCode::kAlpha2, 1}};
  for (const auto& c : cases) {
    controls.KeyDown(c.key);
    // The key is released before any frame runs, so the stepping must carry on by itself after a
    // short tap.
    controls.KeyUp(c.key);
    // Thirty frames leave room for several taps, each of which needs a press and a release.
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_EQ(index, c.gun) << static_cast<int>(c.key);
    EXPECT_EQ(Input::touchCount(), 0) << "no finger left on the page";
  }
  index = 0;
}

// The smallest level: a pause button and a pause page with its continue button, in a scene
// named as the level is.
class DesktopControlsInALevel : public TestWorld {
 protected:
  void SetUp() override {
    // The list of scenes outlasts a single test, so the scene is added only when the lookup gives
    // a negative index; the next tests find it there.
    if (SceneManager::GetBuildIndexByName(scenes::kIngame1) < 0) {
      SceneManager::AddToBuild(scenes::kIngame1, [](const Scene&) { BuildHud(); });
    }
    engine.AddSystem<PhysicsWorld>();
    PlayerPrefs::Use(std::make_shared<MemoryStore>());
    SceneManager::LoadScene(scenes::kIngame1);
    // The load is carried out during a step, and only then can the pause button be found.
    Step();
    ASSERT_TRUE(GameObject::Find("Pausebutton"));
  }
  // A test may end while paused, which would leave the time scale at 0 for the next one. The store
  // is dropped before the reload so that the settings are not read from it again.
  void TearDown() override {
    Time::SetTimeScale(1.0f);
    PlayerPrefs::Use(nullptr);
    menus::GameSettings::Reload();  // the default keys for the next test
  }

  static void BuildHud() {
    CreateGameObject("EventSystem")->AddComponent<EventSystem>();
    // The view looks along +z at a bot 10 m away.
    GameObject* eye = CreateGameObject("Eye");
    eye->AddComponent<Camera>();
    eye->SetTag("MainCamera");
    GameObject* bot = CreateGameObject("Bot");
    bot->transform().SetPosition({0, 0, 10});
    bot->AddComponent<BoxCollider>()->SetSize({1, 2, 1});
    bot->SetTag("AIhitbox");
    GameObject* canvas = CreateGameObject("HUD");
    canvas->AddComponent<Canvas>();
    auto button = [canvas](const char* name, Vector2 at) {
      GameObject* go = CreateGameObject(name, &canvas->transform());
      go->AddComponent<Image>()->rectTransform()->SetSizeDelta({100, 60});
      go->transform().SetPosition({at.x, at.y, 0});
      return go->AddComponent<Button>();
    };
    button("Shootbutton", {1100, 150});
    button("Reloadbutton", {1100, 300});
    // The gun in hand shows the launcher's button and the other way round.
    Button* launcher = button("Launcherbutton", {900, 150});
    Button* gun = button("Weaponbutton", {900, 150});
    // The listeners run long after BuildHud has returned, so they capture these references by
    // value instead of pointing at its local variables.
    Ref<GameObject> launcherRef(launcher->gameObject()), gunRef(gun->gameObject());
    // Both buttons sit at the same place and exactly one is active, so a finger at {900, 150}
    // changes hands whichever gun is held.
    launcher->onClick.Add([launcherRef, gunRef] {
      launcherRef->SetActive(false);
      gunRef->SetActive(true);
    });
    gun->onClick.Add([launcherRef, gunRef] {
      gunRef->SetActive(false);
      launcherRef->SetActive(true);
    });
    // The level starts with the gun in hand, so the launcher's button is the one showing.
    gun->gameObject()->SetActive(false);
    GameObject* page = CreateGameObject("Pauseset", &canvas->transform());
    Ref<GameObject> pageRef(page);
    button("Pausebutton", {1200, 680})->onClick.Add([pageRef] {
      Time::SetTimeScale(0.0f);
      pageRef->SetActive(true);
    });
    GameObject* go = CreateGameObject("Continuebutton", &page->transform());
    go->AddComponent<Image>()->rectTransform()->SetSizeDelta({200, 80});
    go->transform().SetPosition({640, 360, 0});
    go->AddComponent<Button>()->onClick.Add([pageRef] {
      Time::SetTimeScale(1.0f);
      pageRef->SetActive(false);
    });
    // Find passes over inactive objects, so the tests can use Find("Pauseset") to ask whether the
    // pause page is open.
    page->SetActive(false);
  }
  void Frame() {
    controls.Update(0.02f);
    Step();
    // Once set, the flag stays set, so a single frame in which Escape reached the game is enough
    // to be noticed at the end of a test.
    escapeSeen = escapeSeen || Input::GetKey(KeyCode::kEscape);
  }
  // One frame with the key down, one with it up, and a third so that the button tapped by it has
  // acted before the caller looks.
  void Press(KeyCode key) {
    controls.KeyDown(key);
    Frame();
    controls.KeyUp(key);
    Frame();
    Frame();
  }

  Controls controls{InputSystem::Get()};
  bool escapeSeen = false;
};

TEST_F(DesktopControlsInALevel, EscapePausesAndClosesThePauseAndTheMouseLooksOnlyInPlay) {
  Frame();
  EXPECT_TRUE(controls.mouseLook()) << "a level in play looks with the mouse";
  Press(KeyCode::kEscape);
  EXPECT_TRUE(GameObject::Find("Pauseset")) << "Escape opens the pause page";
  // Update runs once more with the page open before mouseLook is read.
  Frame();
  EXPECT_FALSE(controls.mouseLook()) << "the paused page gets the pointer back";
  Press(KeyCode::kEscape);
  EXPECT_FALSE(GameObject::Find("Pauseset")) << "Escape closes the page on top";
  Frame();
  EXPECT_TRUE(controls.mouseLook());
  EXPECT_FALSE(escapeSeen) << "the game never sees Escape in a level (no prompt to leave)";
  Press(KeyCode::kTab);
  EXPECT_FALSE(controls.mouseLook()) << "Tab frees the cursor in a level";
  Press(KeyCode::kTab);
  EXPECT_TRUE(controls.mouseLook());
}

TEST_F(DesktopControlsInALevel, TheShootingHintsOkFreesTheCursorForAClickAndEnterPressesIt) {
  GameObject* canvas = GameObject::Find("HUD");
  int pressed = 0;
  auto hint = [&] {
    GameObject* ok = CreateGameObject("Shoothintok", &canvas->transform());
    ok->AddComponent<Image>()->rectTransform()->SetSizeDelta({200, 70});
    ok->transform().SetPosition({640, 400, 0});
    Ref<GameObject> okRef(ok);
    ok->AddComponent<Button>()->onClick.Add([&pressed, okRef] {
      ++pressed;
      // The reference is tested first because the listener may outlive the object it hides.
      if (okRef) okRef->SetActive(false);
    });
  };
  hint();
  Frame();
  EXPECT_FALSE(controls.mouseLook()) << "the hint's OK needs the pointer";
  controls.MouseButton(0, true, {640, 400});
  Frame();
  controls.MouseButton(0, false, {640, 400});
  Frame();
  Frame();
  EXPECT_EQ(pressed, 1) << "a click on OK presses it";
  EXPECT_TRUE(controls.mouseLook()) << "once it is gone the mouse looks again";

  // A second hint of the same name is made; the first is only hidden, so Enter must reach the one
  // that is showing.
  hint();
  Frame();
  Press(KeyCode::kReturn);
  EXPECT_EQ(pressed, 2) << "Enter presses the hint's OK";
  EXPECT_TRUE(controls.mouseLook());
}

TEST_F(DesktopControlsInALevel, EscapePausesAfterTabFreedTheCursorAndADragTurnedTheView) {
  Frame();
  Press(KeyCode::kTab);
  ASSERT_FALSE(controls.mouseLook());
  controls.MouseButton(0, true, {700, 450});
  Frame();
  // Five moves, x being 720, 765, 810, 855 and 900, each with its own frame so that the drag
  // really turns the view before Escape is tried.
  for (float x = 720; x <= 900; x += 45) {
    controls.MouseMove({x, 450}, {45, 0});
    Frame();
  }
  controls.MouseButton(0, false, {900, 450});
  Frame();
  Press(KeyCode::kEscape);
  EXPECT_TRUE(GameObject::Find("Pauseset")) << "Escape opens the pause page";
}

TEST_F(DesktopControlsInALevel, MouseLookTurnsWithoutAButtonTheLeftButtonFiresAndTheRightOneAims) {
  Frame();
  ASSERT_TRUE(controls.mouseLook());
  Frame();
  // No button is held, yet one finger is down: in mouse look the look finger rests on the screen,
  // ready for the next movement.
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).fingerId, desktop::kLookFinger);
  EXPECT_TRUE(EventSystem::RaycastAll(Input::GetTouch(0).position).empty()) << "on open screen";
  controls.MouseMove({650, 355}, {10, -5});
  Frame();
  EXPECT_FLOAT_EQ(Input::GetTouch(0).deltaPosition.x, 10.0f) << "the mouse turns the view";
  const Button* fire = GameObject::Find("Shootbutton")->GetComponent<Button>();
  // The pointer is nowhere near the fire button at {1100, 150}; in mouse look the left button
  // holds that button wherever the mouse is.
  controls.MouseButton(0, true, {640, 360});
  Frame();
  EXPECT_TRUE(fire->isPressed());
  controls.MouseButton(0, false, {640, 360});
  Frame();
  EXPECT_FALSE(fire->isPressed());
  controls.MouseButton(1, true, {640, 360});
  Frame();
  EXPECT_TRUE(Input::GetKey(KeyCode::kZ)) << "the right button holds the scope";
  controls.MouseButton(1, false, {640, 360});
  Frame();
  EXPECT_FALSE(Input::GetKey(KeyCode::kZ));
}

// The player falls while holding fire: a page comes up over the HUD and the mouse becomes the
// pointer again, with the button still held. Its release and the next click must reach the page.
TEST_F(DesktopControlsInALevel, AClickOnAPageThatCameUpWhileFireWasHeldPressesItsButton) {
  Frame();
  ASSERT_TRUE(controls.mouseLook());
  controls.MouseButton(0, true, {640, 360});
  Frame();
  // The revive offer: a backdrop over everything, with its button in the middle.
  GameObject* page = CreateGameObject("Resumepageset", &GameObject::Find("HUD")->transform());
  // The backdrop fills the whole 1280x720 view, so a finger meets the page and not the fire button
  // beneath it.
  Image* backdrop = page->AddComponent<Image>();
  backdrop->rectTransform()->SetSizeDelta({1280, 720});
  page->transform().SetPosition({640, 360, 0});
  GameObject* go = CreateGameObject("Revivebutton", &page->transform());
  go->AddComponent<Image>()->rectTransform()->SetSizeDelta({300, 90});
  go->transform().SetPosition({640, 440, 0});
  int revived = 0;
  go->AddComponent<Button>()->onClick.Add([&revived] { ++revived; });
  // Listing the object in Pages is what makes it a page over the HUD here; the same object also
  // carries the list.
  page->AddComponent<player::Hudpages>()->Pages = {Ref<GameObject>(page)};
  log::Capture capture;
  Frame();
  Frame();
  ASSERT_FALSE(controls.mouseLook()) << "a page over the HUD frees the pointer";
  // The mouse moves while the button pressed in mouse look is still held, when the pointer has no
  // finger of its own down to move.
  controls.MouseMove({600, 300}, {-40, -60});
  Frame();
  controls.MouseButton(0, false, {600, 300});
  Frame();
  Frame();
  controls.MouseMove({640, 440}, {40, 140});
  Frame();
  controls.MouseButton(0, true, {640, 440});
  Frame();
  controls.MouseButton(0, false, {640, 440});
  Frame();
  Frame();
  // Exactly one: the release of the held fire button must not count as a click, and the full click
  // after it must.
  EXPECT_EQ(revived, 1);
  EXPECT_FALSE(Input::GetMouseButton(0)) << "nothing stays held";
  EXPECT_FALSE(capture.Contains(log::Level::kError, "not down")) << "no finger moved or lifted that was never put down";
}

TEST_F(DesktopControlsInALevel, TheWheelAndTheDigitsChangeBetweenTheGunAndTheLauncher) {
  Frame();
  // The test reads backwards at first sight: the button shows what can be switched to, so a
  // visible Weaponbutton means the launcher is in hand.
  auto inHand = [] { return GameObject::Find("Weaponbutton") ? "launcher" : "gun"; };
  EXPECT_STREQ(inHand(), "gun");
  controls.Scroll(1.0f);
  Frame();
  Frame();
  EXPECT_STREQ(inHand(), "launcher");
  controls.Scroll(-1.0f);
  Frame();
  Frame();
  EXPECT_STREQ(inHand(), "gun");
  // Each digit is pressed twice, because a digit names a weapon. The second press must leave it in
  // hand and not switch back as the button alone would.
  const struct {
    KeyCode key;
    const char* hand;
  } keys[] = {{KeyCode::kAlpha2, "launcher"}, {KeyCode::kAlpha2, "launcher"},
              {KeyCode::kAlpha1, "gun"},      {KeyCode::kAlpha1, "gun"}};
  for (const auto& k : keys) {
    Press(k.key);
    EXPECT_STREQ(inHand(), k.hand) << static_cast<int>(k.key);
  }
  EXPECT_EQ(Input::touchCount(), 1) << "only the look finger is left down";
}

TEST_F(DesktopControlsInALevel, ThePadTurnsSlowerOverABotUnlessTheAimAssistIsOff) {
  // How far one frame of full right stick drags the look finger.
  auto turn = [this] {
    controls.PadStick(1, {1, 0});
    Frame();  // the finger goes down
    Frame();
    // Read on the second frame, since the first only puts the finger down and has no movement to
    // measure.
    const float moved = Input::GetTouch(0).deltaPosition.x;
    // Centring the stick and waiting two frames lets the finger settle, so nothing is left over
    // for the next case.
    controls.PadStick(1, {0, 0});
    Frame();
    Frame();
    return moved;
  };
  Frame();
  Frame();  // the look finger is down: the mouse looks in a level
  const struct {
    bool botInSight;
    int assist;  // the store's switch
    float share;  // of the full turning speed
  } cases[] = {{true, 1, 0.4f}, {false, 1, 1.0f}, {true, 0, 1.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.botInSight) + " " + std::to_string(c.assist));
    PlayerPrefs::SetInt(desktop::kPadAimAssistKey, c.assist);
    // At 0 degrees the view looks straight at the bot; at 90 it looks past it, so full speed is
    // expected even with the assist on.
    GameObject::Find("Eye")->transform().SetEulerAngles({0, c.botInSight ? 0.0f : 90.0f, 0});
    Step();
    // Full speed is 900 pixels a second, and a frame is 0.02 seconds: 900 * 0.02 = 18 pixels. Over
    // the bot with the assist on it is 18 * 0.4 = 7.2.
    EXPECT_NEAR(turn(), 900.0f * 0.02f * c.share, 0.01f);
  }
}

TEST_F(DesktopControlsInALevel, AReboundKeyOrButtonActsAndTheOneItReplacedNoLongerDoes) {
  // Fire moves from F to K, reload from R to T; the mouse's two buttons swap fire and aim.
  menus::GameSettings settings = menus::GameSettings::Current();
  settings.keys.Bind(menus::KeyAction::kFire, 1, KeyCode::kK);
  settings.keys.Bind(menus::KeyAction::kReload, 0, KeyCode::kT);
  settings.keys.Bind(menus::KeyAction::kAim, 0, KeyCode::kMouse0);  // swaps with fire's left
  menus::GameSettings::Store(settings);
  Frame();
  ASSERT_TRUE(controls.mouseLook());
  const Button* fire = GameObject::Find("Shootbutton")->GetComponent<Button>();
  const Button* reload = GameObject::Find("Reloadbutton")->GetComponent<Button>();
  // The game goes on seeing its original key whatever the player pressed: K is reported as F and T
  // as R. The replaced keys, F and R, must then reach neither a button nor the game.
  const struct {
    KeyCode key;          // a key, or kMouse0/kMouse1 for the mouse's buttons
    const Button* press;  // the on-screen button it holds; nullptr for none
    KeyCode gameKey;      // the key the game sees held; kNone for none
  } cases[] = {
      {KeyCode::kK, fire, KeyCode::kF},        {KeyCode::kF, nullptr, KeyCode::kNone},
      {KeyCode::kT, reload, KeyCode::kR},      {KeyCode::kR, nullptr, KeyCode::kNone},
      {KeyCode::kMouse1, fire, KeyCode::kF},   {KeyCode::kMouse0, nullptr, KeyCode::kZ},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(menus::KeyToken(c.key));
    const bool mouse = c.key == KeyCode::kMouse0 || c.key == KeyCode::kMouse1;
    const int button = c.key == KeyCode::kMouse0 ? 0 : 1;
    mouse ? controls.MouseButton(button, true, {640, 360}) : controls.KeyDown(c.key);
    Frame();
    EXPECT_EQ(fire->isPressed(), c.press == fire);
    EXPECT_EQ(reload->isPressed(), c.press == reload);
    // All three game keys are checked in each case, so a press that triggers a second action as
    // well is noticed.
    for (KeyCode k : {KeyCode::kF, KeyCode::kR, KeyCode::kZ}) {
      EXPECT_EQ(Input::GetKey(k), k == c.gameKey) << menus::KeyToken(k);
    }
    mouse ? controls.MouseButton(button, false, {640, 360}) : controls.KeyUp(c.key);
    Frame();
    EXPECT_FALSE(fire->isPressed());
    // Rows without a game key check F instead, because asking about kNone would say nothing.
    EXPECT_FALSE(Input::GetKey(c.gameKey == KeyCode::kNone ? KeyCode::kF : c.gameKey));
  }
}

// The shipped first level on the ground, played with the keyboard and the mouse only.
class DesktopControlsInTheFirstLevel : public testing_support::LevelScene {
 protected:
  void SetUp() override {
    LevelScene::SetUp();
    ViewSize::Reset();
    // The level must be loaded and the player landed before the tutorial objects used below can be
    // relied on.
    Load(1);
    ASSERT_TRUE(Land());
    battle::UIcontrol::Obj->Jumpbutton->SetActive(false);  // the jump from the helicopter hid it
    tutorial = battle::UIcontrol::Obj->_Tutorialref.get();
    ASSERT_TRUE(tutorial);
    // The landing shows the shooting hint; its OK starts the ground tutorial.
    ASSERT_TRUE(battle::Tutorialnew::Obj);
    battle::Tutorialnew::Obj->Showshootcontrolset();
    // Two frames let the controls notice the hint, so that Enter goes to its OK button.
    Frames(2);
    Press(KeyCode::kReturn);
    ASSERT_EQ(Hint(), 0) << "the ground tutorial asks to look around first";
  }
  void TearDown() override {
    // The pause test can stop halfway with time at 0, so the scale is restored before the level is
    // taken down.
    Time::SetTimeScale(1.0f);
    menus::GameSettings::Reload();
    LevelScene::TearDown();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      controls.Update(testing_support::kFrame);
      Step();
    }
  }
  void Hold(KeyCode key, float seconds) {
    controls.KeyDown(key);
    // The division is cut down to whole frames, so a hold shorter than one frame would release the
    // key without any frame having seen it.
    Frames(static_cast<int>(seconds / testing_support::kFrame));
    controls.KeyUp(key);
    Frames(3);
  }
  void Press(KeyCode key) { Hold(key, 0.1f); }
  // The tutorial's shown hint: its number, or -1 when none shows.
  int Hint() const {
    // Returns the first active text. The number is its place in the list, which is not the order
    // in which the tutorial shows them.
    for (size_t i = 0; i < tutorial->Alltutorialtexts.size(); ++i) {
      if (tutorial->Alltutorialtexts[i]->activeSelf()) return static_cast<int>(i);
    }
    return -1;
  }

  battle::Tutorial* tutorial = nullptr;
  Controls controls{InputSystem::Get()};
};

// The steps build on each other, so they are ASSERTs: after a missed hint the later keys would be
// tried against the wrong one. The hints come in the order 0, 1, 2, 3, 4, 7, 5, 6, 8.
TEST_F(DesktopControlsInTheFirstLevel, TheKeysAndTheMouseAloneWalkTheWholeGroundTutorial) {
  ASSERT_TRUE(controls.mouseLook()) << "the mouse looks during the tutorial too";
  for (int i = 0; i < 5; ++i) {
    // The movements grow from 30 to 150 pixels, 450 in all, spread over five frames as a real turn
    // would be.
    controls.MouseMove({640, 360}, {30.0f * static_cast<float>(i + 1), 0});
    Frames(1);
  }
  ASSERT_EQ(Hint(), 1) << "moving the mouse looks around";

  const Vector3 start = player::playercontroller::Obj->transform()->position();
  Hold(KeyCode::kW, 1.0f);
  const Vector3 moved = player::playercontroller::Obj->transform()->position();
  // Only x and z are compared, so a change of height alone would not pass as walking.
  EXPECT_GT(glm::distance(Vector2(start.x, start.z), Vector2(moved.x, moved.z)), 0.5f)
      << "W walks the player";
  // The hint does not change at once after the walk, so three seconds of frames are run before it
  // is read.
  Frames(static_cast<int>(3.0f / testing_support::kFrame));
  ASSERT_EQ(Hint(), 2) << "the stick's step is done with the move keys";

  Hold(KeyCode::kF, 0.5f);
  ASSERT_EQ(Hint(), 3) << "F fires";
  Press(KeyCode::kZ);
  Frames(static_cast<int>(2.5f / testing_support::kFrame));
  ASSERT_EQ(Hint(), 4) << "Z zooms in";
  Press(KeyCode::kZ);
  ASSERT_EQ(Hint(), 7) << "Z zooms out; then the jump";
  Press(KeyCode::kSpace);
  ASSERT_EQ(Hint(), 5) << "Space jumps; then the crouch";
  Frames(static_cast<int>(1.5f / testing_support::kFrame));  // back on the ground
  Press(KeyCode::kC);
  ASSERT_EQ(Hint(), 6) << "C crouches";
  Press(KeyCode::kC);
  EXPECT_EQ(Hint(), 8) << "C stands up: the tutorial is over";
  EXPECT_EQ(tutorial->count, 8);
}

TEST_F(DesktopControlsInTheFirstLevel, EscapeAndPPauseDuringTheTutorialWhileThePauseButtonStaysLocked) {
  Image* pauseButton = GameObject::Find("Pausebutton")->GetComponent<Image>();
  // With raycastTarget off a finger does not hit the button, so the keys have to pause without
  // relying on a tap there.
  ASSERT_FALSE(pauseButton->raycastTarget()) << "the tutorial locks the on-screen pause";
  for (KeyCode key : {KeyCode::kEscape, KeyCode::kP}) {
    SCOPED_TRACE(menus::KeyToken(key));
    Press(key);
    EXPECT_TRUE(GameObject::Find("Pauseset")) << "the key pauses";
    EXPECT_EQ(Time::timeScale(), 0.0f);
    EXPECT_FALSE(controls.mouseLook()) << "the pause page gets the pointer";
    // Escape closes the page in both rounds, also after P opened it, so each key starts from a
    // running level.
    Press(KeyCode::kEscape);
    EXPECT_FALSE(GameObject::Find("Pauseset")) << "Escape resumes";
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_FALSE(pauseButton->raycastTarget()) << "the on-screen pause stays locked";
    Frames(1);
    EXPECT_TRUE(controls.mouseLook());
  }
  // A finger on the locked pause button still does nothing.
  Tap("Pausebutton");
  // Confirms that pausing by key twice has not unlocked the on-screen button for fingers.
  EXPECT_FALSE(GameObject::Find("Pauseset"));
  EXPECT_EQ(Hint(), 0) << "pausing changed nothing of the tutorial";
}

}  // namespace
