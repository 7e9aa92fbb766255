#include "desktop/controls.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "battle/finalbullet.h"
#include "battle/uicontrol.h"
#include "battle/saved_progress.h"
#include "desktop/settings_apply.h"
#include "menus/settings_page.h"
#include "platform/core/core.h"
#include "platform/core/scene_manager.h"
#include "platform/physics/physics.h"
#include "platform/services/kv_store.h"
#include "scenes/ingame1.h"
#include "platform/render/camera.h"
#include "platform/ui/ui.h"
#include "player/hud_signals.h"

namespace desktop {

using namespace platform;

namespace {

// The on-screen controls a bound action taps or holds, in the order they are tried: the first
// one shown takes the finger.
std::vector<std::string> ButtonsOf(Action action) {
  switch (action) {
    case Action::kJump: return {"Jumpbutton", "Groundjumpbutton"};
    case Action::kCrouch: return {"Crouchbutton"};
    case Action::kGrenade: return {"Grenadebutton"};
    case Action::kLauncher: return {"Launcherbutton"};
    case Action::kPause: return {"Pausebutton"};
    case Action::kReload: return {"Reloadbutton"};
    case Action::kZoom: return {"Zoombutton"};
    case Action::kFire: return {"Shootbutton"};
    default: return {};
  }
}

bool IsMove(Action a) {
  return a == Action::kMoveUp || a == Action::kMoveDown || a == Action::kMoveLeft ||
         a == Action::kMoveRight;
}

constexpr int kGunPickFinger = kButtonFingerBase + 60;
constexpr float kLookSpan = 220.0f;      // pixels the look finger travels before it is re-placed
constexpr float kPadLookSpeed = 900.0f;  // pixels per second of look drag at full right stick
constexpr float kAimAssistSlowdown = 0.4f;  // share of the pad's turning speed over a bot
constexpr float kAimAssistReach = 300.0f;   // metres: farther bots get no help

// A point on open screen (no interface element under it) for the look finger: right of the
// centre first, where a phone player's thumb looks.
Vector2 FreeLookPoint() {
  const float w = static_cast<float>(ViewSize::width());
  const float h = static_cast<float>(ViewSize::height());
  const std::array<Vector2, 6> tries{Vector2{0.62f, 0.55f}, {0.5f, 0.5f}, {0.7f, 0.7f},
                                     {0.4f, 0.65f}, {0.75f, 0.4f}, {0.3f, 0.5f}};
  for (const Vector2& t : tries) {
    const Vector2 p{t.x * w, t.y * h};
    if (EventSystem::RaycastAll(p).empty()) return p;
  }
  return {tries[0].x * w, tries[0].y * h};
}

// The pages that Escape closes, each with the button that closes it, topmost first. The
// settings page opens over the menu too.
struct PageClose {
  const char* page;
  const char* button;
};
constexpr std::array<PageClose, 3> kEscapeCloses{PageClose{"Settingsmenu", "Settingsbackbutton"},
                                                 PageClose{"Pauseset", "Continuebutton"},
                                                 PageClose{"Resumepageset", "Noreviewbutton"}};

// Whether the middle of the view (where the crosshair is) lies on a bot's hit box.
bool CrosshairOnBot() {
  Camera* camera = Camera::main();
  if (!camera || !camera->gameObject()) return false;
  const Transform& eye = camera->gameObject()->transform();
  for (const RaycastHit& hit :
       Physics::RaycastAll(eye.position(), eye.forward(), kAimAssistReach, kDefaultRaycastLayers,
                           QueryTriggerInteraction::kCollide)) {
    GameObject* go = hit.collider ? hit.collider->gameObject() : nullptr;
    if (!go || go->CompareTag("Player")) continue;  // the player's own body around the eye
    return go->CompareTag("AIhitbox");
  }
  return false;
}

}  // namespace

bool PadAimAssistOn() { return PlayerPrefs::GetInt(kPadAimAssistKey, 1) != 0; }

bool InLevel() { return SceneManager::GetActiveScene().name == scenes::kIngame1; }

// The first level's shooting hint waits for its OK: the pointer is free to press it.
constexpr const char* kHintOkButton = "Shoothintok";

namespace {
// Whether the level's pause button shows with nothing over it, also while the first level's
// tutorial keeps it from taking touches (the keys pause all the same).
bool PauseButtonFree() {
  Vector2 point;
  if (ControlPoint("Pausebutton", point)) return true;
  GameObject* go = GameObject::Find("Pausebutton");
  Image* image = go && go->activeInHierarchy() ? go->GetComponent<Image>() : nullptr;
  if (!image || !image->enabled() || image->raycastTarget()) return false;
  // Locked: where would a finger land if it took touches? Restored before anyone looks.
  image->SetRaycastTarget(true);
  const bool free = ControlPoint("Pausebutton", point);
  image->SetRaycastTarget(false);
  return free;
}
}  // namespace

bool LevelInPlay() {
  Vector2 point;
  return InLevel() && Time::timeScale() > 0.0f && !player::Hudpages::PageOpen() &&
         PauseButtonFree() &&
         !ControlPoint(kHintOkButton, point);
}

bool ControlPoint(const std::string& name, Vector2& point) {
  GameObject* go = GameObject::Find(name);
  if (!go || !go->activeInHierarchy()) return false;
  return EventSystem::TouchPointOf(*go, point);
}

Controls::Controls(InputSystem& input) : input_(input) { input_.SetMouseAsFinger(true); }

void Controls::KeyDown(KeyCode key) {
  if (menus::Settingsmenu::Keypressed(key)) return;  // the settings page waits for a key
  if (battle::Finalbullet::Skiprunning()) return;     // any key skips the final-kill camera
  if ((key == KeyCode::kReturn || key == KeyCode::kSpace) && TapOnce(kHintOkButton)) return;
  Action action;
  const bool bound = ActionOfKey(key, action);
  if (bound && action == Action::kBack && (InLevel() || menus::Settingsmenu::IsOpen())) {
    // In a level Escape is the pause key and closes the page on top; the game never sees it,
    // so it cannot raise the prompt to leave the game. Over the menu it closes the settings.
    EscapeInLevel();
    return;
  }
  if (bound && IsMove(action)) {
    moveKeys_[key] = action;
    UpdateStick();
    if (stickDown_) return;  // the stick carries it
  }
  if (!keysFed_.count(key)) {
    // The game reads its own fixed keys: a rebound key reaches it as its action's key.
    const KeyCode game = GameKeyOf(key);
    keysFed_[key] = game;
    if (game != KeyCode::kNone) input_.KeyDown(game);
  }
  if (!bound || IsMove(action)) return;
  if (action == Action::kPickGun && InLevel()) {
    // A level carries the gun and the rocket launcher: 1 takes the gun, 2 the launcher.
    const int digit = DigitOfKey(key);
    if (digit == 1) TapOnce("Weaponbutton");
    if (digit == 2) TapOnce("Launcherbutton");
    return;
  }
  if (action == Action::kPickGun) {
    gunTarget_ = DigitOfKey(key) - 1;
    gunSteps_ = 40;
    gunLastIndex_ = -1;
    return;
  }
  Act(action, true);
}

void Controls::KeyUp(KeyCode key) {
  if (const auto fed = keysFed_.find(key); fed != keysFed_.end()) {
    if (fed->second != KeyCode::kNone) input_.KeyUp(fed->second);
    keysFed_.erase(fed);
  }
  Action action;
  if (!ActionOfKey(key, action)) return;
  if (action == Action::kBack) {
    if (buttonFingers_.erase(kEscapeFinger)) input_.TouchUp(kEscapeFinger);
    return;
  }
  if (IsMove(action)) {
    moveKeys_.erase(key);
    UpdateStick();
    return;
  }
  if (action != Action::kPickGun) Act(action, false);
}

void Controls::Act(Action action, bool down) {
  switch (action) {
    case Action::kMouseLookToggle:
      // Outside a level Tab only shows the help (the game reads the key); the pointer stays a
      // finger there, or nothing on the pages could be clicked.
      if (down && LevelInPlay()) {
        lookOff_ = mouseLook_;
        SetMouseLook(!mouseLook_);
      }
      return;
    case Action::kFullScreenToggle:
      if (down) fullScreenToggle_ = true;
      return;
    case Action::kBack:
      return;  // the game reads the key itself (the exit prompt on the menu)
    case Action::kAim:
      return;  // the game reads the aim key itself
    case Action::kPause:
      if (down && PauseLockedLevel()) return;
      HoldButton(action, down);
      return;
    case Action::kNextGun:
    case Action::kPreviousGun:
      // A level carries two weapons: either key takes the other one. The upgrade page steps.
      if (down && InLevel()) {
        if (!TapOnce("Weaponbutton")) TapOnce("Launcherbutton");
      } else if (down) {
        TapOnce(action == Action::kNextGun ? "Gunnextbutton" : "Gunprevbutton");
      }
      return;
    default: HoldButton(action, down);
  }
}

void Controls::EscapeInLevel() {
  if (buttonFingers_.count(kEscapeFinger)) return;
  Vector2 point;
  for (const PageClose& close : kEscapeCloses) {
    if (GameObject::Find(close.page) && ControlPoint(close.button, point)) {
      input_.TouchDown(kEscapeFinger, point);
      buttonFingers_.insert(kEscapeFinger);
      return;
    }
  }
  if (ControlPoint("Pausebutton", point)) {
    input_.TouchDown(kEscapeFinger, point);
    buttonFingers_.insert(kEscapeFinger);
    return;
  }
  PauseLockedLevel();
}

bool Controls::PauseLockedLevel() {
  Vector2 point;
  if (!InLevel() || Time::timeScale() <= 0.0f || ControlPoint("Pausebutton", point) ||
      !PauseButtonFree() || !battle::UIcontrol::Obj) {
    return false;
  }
  battle::UIcontrol::Obj->Showpauseset();  // what the button does
  return true;
}

void Controls::HoldButton(Action action, bool down) {
  const int finger = kButtonFingerBase + static_cast<int>(action);
  if (!down) {
    if (buttonFingers_.erase(finger)) input_.TouchUp(finger);
    return;
  }
  if (buttonFingers_.count(finger)) return;
  Vector2 point;
  for (const std::string& name : ButtonsOf(action)) {
    if (ControlPoint(name, point)) {
      input_.TouchDown(finger, point);
      buttonFingers_.insert(finger);
      return;
    }
  }
}

void Controls::MouseMove(Vector2 position, Vector2 motion) {
  input_.MouseMove(position);
  if (lookDown_) MoveLook(LookMotion(motion));
}

void Controls::MouseButton(int button, bool down, Vector2 position) {
  input_.MouseMove(position);
  const auto key = static_cast<KeyCode>(static_cast<int>(KeyCode::kMouse0) + std::clamp(button, 0, 2));
  // A press the settings page took as a new binding, or one that skipped the final-kill
  // camera: neither it nor its release is a click.
  if (down && (menus::Settingsmenu::Keypressed(key) || battle::Finalbullet::Skiprunning())) {
    mouseTaken_.insert(button);
    return;
  }
  if (!down && mouseTaken_.erase(button)) return;
  if (mouseLook_) MouseButtonInLook(button, key, down);
  if (button == 1) {
    rightHeld_ = down;
    if (mouseLook_) return;  // the view already follows the mouse
    lookWanted_ = rightHeld_ || mouseLook_;
    if (!lookWanted_) StopLook();
    return;
  }
  down ? input_.MouseButtonDown(button) : input_.MouseButtonUp(button);
}

void Controls::MouseButtonInLook(int button, KeyCode key, bool down) {
  // While the mouse looks its buttons act as the player bound them (by default the left one
  // fires and the right one aims).
  if (!down) {
    const auto held = mouseHeld_.find(button);
    if (held == mouseHeld_.end()) return;
    if (held->second.gameKey != KeyCode::kNone) input_.KeyUp(held->second.gameKey);
    Act(held->second.action, false);
    mouseHeld_.erase(held);
    return;
  }
  Action action;
  if (mouseHeld_.count(button) || !ActionOfKey(key, action)) return;
  const KeyCode game = GameKeyOf(key);
  mouseHeld_[button] = {action, game};
  if (game != KeyCode::kNone) input_.KeyDown(game);
  Act(action, true);
}

void Controls::ReleaseMouseHeld() {
  for (const auto& [button, held] : mouseHeld_) {
    if (held.gameKey != KeyCode::kNone) input_.KeyUp(held.gameKey);
    Act(held.action, false);
  }
  mouseHeld_.clear();
}

void Controls::Scroll(float notches) {
  input_.Scroll(notches);
  // In a level the wheel changes between the gun and the launcher, whichever is not in hand.
  if (notches != 0.0f && LevelInPlay() && !TapOnce("Weaponbutton")) TapOnce("Launcherbutton");
}

bool Controls::TapOnce(const std::string& name) {
  Vector2 point;
  if (tapDown_ || !ControlPoint(name, point)) return false;
  input_.TouchDown(kTapFinger, point);
  tapDown_ = true;
  return true;
}

void Controls::SetMouseLook(bool on) {
  if (!on && mouseLook_ && mouseHeld_.count(0)) {
    // The left button went down as the trigger and never as the pointer: it lets go of the
    // trigger now, and its release is no click on the page that came up.
    input_.KeyUp(KeyCode::kMouse0);
    mouseTaken_.insert(0);
  }
  if (!on) ReleaseMouseHeld();
  mouseLook_ = on;
  // With the mouse turning the view the pointer is no finger: the left button fires instead.
  input_.SetMouseAsFinger(!on);
  lookWanted_ = rightHeld_ || mouseLook_;
  if (!lookWanted_) StopLook();
}

void Controls::PadStick(int stick, Vector2 value) {
  value = {std::clamp(value.x, -1.0f, 1.0f), std::clamp(value.y, -1.0f, 1.0f)};
  if (glm::length(value) < 0.19f) value = Vector2(0.0f);  // the stick's rest wobble
  if (stick == 0) {
    padMove_ = value;
    UpdateStick();
  } else {
    padLook_ = value;
  }
}

void Controls::PadTrigger(int trigger, float value) {
  const bool down = value > 0.5f;
  if (trigger == 1 && down != padFire_) {
    padFire_ = down;
    down ? input_.KeyDown(KeyCode::kF) : input_.KeyUp(KeyCode::kF);
    HoldButton(Action::kFire, down);
  }
  if (trigger == 0 && down != padZoom_) {
    padZoom_ = down;
    down ? input_.KeyDown(KeyCode::kZ) : input_.KeyUp(KeyCode::kZ);
  }
}

void Controls::PadButton(Action action, bool down) {
  if (down && battle::Finalbullet::Skiprunning()) return;
  if (action == Action::kJump) down ? input_.KeyDown(KeyCode::kSpace) : input_.KeyUp(KeyCode::kSpace);
  if (action == Action::kBack) {
    down ? input_.KeyDown(KeyCode::kEscape) : input_.KeyUp(KeyCode::kEscape);
    return;
  }
  Act(action, down);
}

Vector2 Controls::StickPush() const {
  Vector2 push = padMove_;
  // Two keys of one direction (W and the up arrow) push no further than one.
  auto held = [this](Action a) {
    return std::any_of(moveKeys_.begin(), moveKeys_.end(),
                       [a](const auto& k) { return k.second == a; });
  };
  if (held(Action::kMoveUp)) push.y += 1.0f;
  if (held(Action::kMoveDown)) push.y -= 1.0f;
  if (held(Action::kMoveRight)) push.x += 1.0f;
  if (held(Action::kMoveLeft)) push.x -= 1.0f;
  const float length = glm::length(push);
  return length > 1.0f ? push / length : push;
}

void Controls::UpdateStick() {
  const Vector2 push = StickPush();
  if (glm::length(push) == 0.0f) {
    if (stickDown_) {
      input_.TouchUp(kStickFinger);
      stickLifted_ = true;
    }
    stickDown_ = false;
    return;
  }
  if (!stickDown_) {
    if (stickLifted_) return;  // the lift shows in the next frame; the new press after it
    for (const char* name : {"Joystick", "Flyjoystick"}) {
      Vector2 point;
      if (!ControlPoint(name, point)) continue;
      RectTransform* rect = GameObject::Find(name)->GetComponent<RectTransform>();
      const auto corners = rect->GetWorldCorners();
      const Vector3 centre = (corners[0] + corners[2]) * 0.5f;
      stickCentre_ = {centre.x, centre.y};
      stickRadius_ = std::max(40.0f, std::fabs(corners[2].x - corners[0].x) * 0.5f);
      stickName_ = name;
      input_.TouchDown(kStickFinger, point);
      stickDown_ = true;
      stickFresh_ = true;
      return;
    }
    return;
  }
  // Pushed from the frame after the press on: the press lands on the stick first.
  if (!stickFresh_) input_.TouchMove(kStickFinger, stickCentre_ + push * stickRadius_);
}

void Controls::StartLook() {
  if (lookLifted_) return;  // as for the stick: the lift first, the new press a frame later
  lookAnchor_ = FreeLookPoint();
  lookPoint_ = lookAnchor_;
  input_.TouchDown(kLookFinger, lookPoint_);
  lookDown_ = true;
}

void Controls::StopLook() {
  if (lookDown_) {
    input_.TouchUp(kLookFinger);
    lookLifted_ = true;
  }
  lookDown_ = false;
}

void Controls::MoveLook(Vector2 motion) {
  lookPoint_ += motion;
  if (glm::distance(lookPoint_, lookAnchor_) > kLookSpan) {
    // Lift and put the finger back at the anchor in the next frame, as a thumb does at the
    // edge of the screen.
    StopLook();
    return;
  }
  input_.TouchMove(kLookFinger, lookPoint_);
}

void Controls::UpdateGunPick() {
  if (gunTarget_ < 0) return;
  if (gunTapDown_) {
    input_.TouchUp(kGunPickFinger);
    gunTapDown_ = false;
    return;
  }
  const int index = battle::Upgradepage::Gunindexvalue;
  if (index == gunTarget_ || --gunSteps_ <= 0 || index == gunLastIndex_) {
    gunTarget_ = -1;  // reached, or the list ends before it
    return;
  }
  Vector2 point;
  if (!ControlPoint(index < gunTarget_ ? "Gunnextbutton" : "Gunprevbutton", point)) {
    gunTarget_ = -1;  // not on the upgrade page
    return;
  }
  gunLastIndex_ = index;
  input_.TouchDown(kGunPickFinger, point);
  gunTapDown_ = true;
}

void Controls::Update(float dt) {
  // A level in play looks with the mouse unless Tab turned it off; pages, menus and pauses get
  // the pointer back as a finger.
  const bool inPlay = LevelInPlay();
  if (!inPlay) lookOff_ = false;
  if (inPlay != mouseLook_ && !(inPlay && lookOff_)) SetMouseLook(inPlay);
  if (stickDown_ && !GameObject::Find(stickName_)) {
    // The stick went away (the level changed phase): lift and look for the new one.
    input_.TouchUp(kStickFinger);
    stickDown_ = false;
    stickLifted_ = true;
  }
  UpdateStick();
  stickFresh_ = false;
  const bool padLooking = glm::length(padLook_) > 0.0f;
  if ((lookWanted_ || padLooking) && !lookDown_) {
    StartLook();
  } else if (!lookWanted_ && !padLooking && lookDown_) {
    StopLook();
  } else if (padLooking && lookDown_) {
    // A light aim assist: the stick turns slower while the crosshair is on a bot.
    const float assist = InLevel() && PadAimAssistOn() && CrosshairOnBot() ? kAimAssistSlowdown : 1.0f;
    MoveLook(padLook_ * kPadLookSpeed * assist * dt);
  }
  UpdateGunPick();
  if (tapDown_) {
    input_.TouchUp(kTapFinger);  // pressed in the last frame, lifted in this one
    tapDown_ = false;
  }
  // What was lifted before this frame may be put down again after it.
  stickLifted_ = lookLifted_ = false;
}

void Controls::ReleaseAll() {
  for (const auto& [pressed, game] : keysFed_) {
    if (game != KeyCode::kNone) input_.KeyUp(game);
  }
  keysFed_.clear();
  for (int f : buttonFingers_) input_.TouchUp(f);
  buttonFingers_.clear();
  moveKeys_.clear();
  padMove_ = padLook_ = Vector2(0.0f);
  if (stickDown_) {
    input_.TouchUp(kStickFinger);
    stickLifted_ = true;
  }
  stickDown_ = false;
  rightHeld_ = false;
  ReleaseMouseHeld();
  lookWanted_ = mouseLook_;
  StopLook();
  if (tapDown_) input_.TouchUp(kTapFinger);
  tapDown_ = false;
  if (gunTapDown_) input_.TouchUp(kGunPickFinger);
  gunTapDown_ = false;
  gunTarget_ = -1;
}

bool Controls::TakeFullScreenToggle() {
  const bool t = fullScreenToggle_;
  fullScreenToggle_ = false;
  return t;
}

}  // namespace desktop
