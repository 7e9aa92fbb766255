/*
 * Runs missions as small state machines and lets one handler decide which markers stand in the
 * world. A trigger contact refreshes a short timer, a button or key release during that time
 * registers the mission with the handler, and each frame's update then moves it from starting
 * through working, ending and paying to done. The handler collects and sorts the missions, then
 * switches their objects on or off from the saved to-do list and the state of the enabled mission.
 * Both sides meet in the shared handler instance, which may be absent, as may the HUD.
 */
#include "sandbox/mission.h"

#include <algorithm>

#include "ads/ad_manager.h"
#include "platform/input/input.h"
#include "platform/physics/collider.h"
#include "platform/render/render_state.h"
#include "sandbox/hud.h"
#include "sandbox/mission_files.h"

namespace sandbox {

using namespace platform;

Ref<MissionHandler> MissionHandler::instance;

namespace {
bool IsMainCharacter(const Collider& c) {
  const std::string& name = c.gameObject()->name();
  return name == "MainCharacter" || name == "CharacterRigidBody";
}
// Null while no HUD exists, so callers test the result before they use it.
MainHUD* Hud() { return MainHUD::instance.get(); }
}  // namespace

// ------------------------------------------------------------------ GenericMission

bool GenericMission::GetToDoMission() const {
  // Without a loaded mission file, or with an index outside the list (such as -1), the mission
  // counts as not to do and so cannot be started.
  const MissionDiskSaver* saver = MissionDiskSaver::Instance();
  if (!saver || index < 0 || index >= BasicDefines::MAX_MISSIONS) return false;
  return saver->listOfMissionsToBeDone[static_cast<size_t>(index)] == 1;
}

bool GenericMission::GetActualMissionWorking() const {
  return state != cState::inactive && state != cState::done;
}

bool GenericMission::VisibleInMap() const {
  return missionEnabled && state == cState::inactive && gameObject()->activeInHierarchy();
}

void GenericMission::OnEnable() {
  // The handler switches the object on many times; the one-time setup must run only at the first.
  if (!loaded_) FirstEnable();
}

void GenericMission::FirstEnable() {
  loaded_ = true;
  if (!mapIndicator) {
    mapIndicator = gameObject()->AddComponent<MapIndicator>();
    mapIndicator->textureName = markerTexture;
    mapIndicator->pivot = {0.5f, 0.5f};
    mapIndicator->pixelsPerUnit = 100.0f;
  }
  // Seen from above by the map and the player alike.
  transform()->SetRotation(quat::Euler(90.0f, 0.0f, 0.0f));
  if (auto* look = GetComponent<Renderer>()) {
    look->material().textureName = markerTexture;
    look->material().color.a = fade_;
  }
  // Reset comes last so that it can work with what the two load steps prepared.
  LoadGenericSpecifics();
  LoadSpecifics();
  Reset();
}

void GenericMission::OnTriggerStay(Collider& other) {
  if (!IsMainCharacter(other) || state != cState::inactive) return;
  if (missionEnabled && cantBeStarted && Hud()) Hud()->ShowMissionDescription(missionText, 0.2f);
  // Refreshed on every contact while the mission is inactive. Update counts it down, so a release
  // shortly after the last contact still counts.
  weAreInsideMissionTriggerCounter = 0.5f;
}

void GenericMission::InitialiseMissionWhenItsPossible(bool force) {
  MissionHandler* handler = MissionHandler::instance.get();
  if (!GetToDoMission() || state != cState::inactive || !handler) return;
  if (handler->GetActualMissionWorking() && !force) return;
  // Registering first makes the handler count this mission as the running one as soon as the state
  // changes. The start itself happens in the next RunStateMachine call.
  handler->SetActualEnabledMission(this);
  if (Hud()) Hud()->ClearMissionDescription();
  state = cState::initialising;
}

void GenericMission::Finish() {
  state = cState::finishing;
  counterFinishingAndPaying = 2.0f;
}

void GenericMission::Fail() {
  if (Hud()) Hud()->ShowMinimalInformation("Mission failed", 4.0f);
  Reset();
  state = cState::inactive;
}

void GenericMission::Update() {
  const float dt = Time::deltaTime();
  // Sampled before the countdown below, so the fade uses the value left by the last contact.
  const bool inside = weAreInsideMissionTriggerCounter > 0.0f;
  // Four units a second give a full fade in a quarter of a second: with dt = 0.05 each frame moves
  // 0.2. The marker fades out when the character is inside or the mission is under way.
  fade_ = mathf::Clamp01(fade_ + ((!inside && state == cState::inactive) ? dt * 4.0f : -dt * 4.0f));
  if (auto* look = GetComponent<Renderer>()) look->material().color.a = fade_;
  weAreInsideMissionTriggerCounter -= dt;
  if (weAreInsideMissionTriggerCounter > 0.0f) {
    const bool button = Hud() && Hud()->missionButtonReleased();
    if (button || Input::GetKeyUp(KeyCode::kM)) InitialiseMissionWhenItsPossible(false);
  }
  RunStateMachine(dt);
}

void GenericMission::RunStateMachine(float dt) {
  MissionHandler* handler = MissionHandler::instance.get();
  switch (state) {
    case cState::inactive:
    case cState::done:
      break;
    case cState::initialising:
      if (startingSoundOn && handler) handler->PlayMissionStartedSound();
      if (startingTextOn && Hud()) Hud()->ShowMinimalInformation("Mission starting", 2.0f);
      // Runs at each start, so a mission played again after a failure begins from fresh values.
      Reset();
      state = cState::working;
      break;
    case cState::working:
      DoWorkingThings();
      break;
    case cState::finishing:
      // The end text waits until the counter from Finish has run out. With dt = 0.5 the 2 seconds
      // take four frames and the fifth enters paying, which gets 2 seconds of its own.
      if (counterFinishingAndPaying <= 0.0f) {
        if (endingTextOn && Hud()) Hud()->ShowMinimalInformation("Well done", 4.0f);
        if (endingSoundOn && handler) handler->PlayMissionCompletedSound();
        state = cState::paying;
        counterFinishingAndPaying = 2.0f;
      } else {
        counterFinishingAndPaying -= dt;
      }
      break;
    case cState::paying:
      if (counterFinishingAndPaying > 0.0f) {
        counterFinishingAndPaying -= dt;
        break;
      }
      // The completion and the money are saved together; a completion that cannot be kept
      // is not paid (the next start would offer and pay the mission again), so it fails.
      if (!PayMission(index, missionPayment)) {
        // Fail returns the state to inactive; the to-do entry is still set, so the handler can
        // offer the mission again.
        Fail();
        break;
      }
      if (missionPayment > 0) {
        if (handler) handler->PlayGetMoneySoundSound();
        if (Hud()) Hud()->ShowMinimalInformation("You win " + std::to_string(missionPayment) + "$", 4.0f);
      }
      state = cState::done;
      // Done is set before this call, so the handler no longer counts this mission as running when
      // the linked one registers itself.
      if (linkedMission) linkedMission->InitialiseMissionWhenItsPossible(true);
      if (showAdsOnEnd) {
        if (ads::AdManager::instance) {
          log::Info("Rewarded video asked for, zone \"paying\"");
          ads::AdManager::instance->ShowRewardVideoAd();
        }
      }
      break;
  }
}

// ------------------------------------------------------------------ MissionHandler

void MissionHandler::Awake() {
  instance = this;
  MissionDiskSaver::LoadIfNotExists();
  SavegamesHandler::LoadIfNotExists();
  Reset();
}

void MissionHandler::OnDestroy() {
  // A handler that has already been replaced must not clear its successor's entry.
  if (instance == this) instance = nullptr;
}

void MissionHandler::Reset() {
  missionList.clear();
  actualEnabledMission = nullptr;
  std::vector<GenericMission*> found;
  for (GameObject* go : Engine::Current().AllObjects()) {
    for (GenericMission* m : go->GetComponents<GenericMission>()) found.push_back(m);
  }
  // The order decides which missions are offered first; missions with equal indices keep the order
  // in which they were found.
  std::stable_sort(found.begin(), found.end(),
                   [](const GenericMission* a, const GenericMission* b) { return a->index < b->index; });
  for (GenericMission* m : found) missionList.emplace_back(m);
}

void MissionHandler::IncreasePlayerMoney(int amount) {
  SavegamesHandler::LoadIfNotExists().parameters.playerMoney += amount;
}

int MissionHandler::playerMoney() const {
  const SavegamesHandler* s = SavegamesHandler::Instance();
  return s ? s->parameters.playerMoney : 0;
}

bool MissionHandler::GetActualMissionWorking() const {
  return actualEnabledMission && actualEnabledMission->GetActualMissionWorking();
}

void MissionHandler::Update() {
  if (!MissionDiskSaver::Instance()) return;
  if (MainHUD::instance) MainHUD::instance->SetScoreText(std::to_string(playerMoney()) + "$");
  // The icons use the offers of the previous pass, because missionEnabled is only renewed in the
  // loop below.
  for (const auto& m : missionList) {
    if (m && m->mapIndicator) m->mapIndicator->SetVisible(m->VisibleInMap());
  }
  int j = 0;
  const bool working = GetActualMissionWorking();
  for (const auto& ref : missionList) {
    GenericMission* m = ref.get();
    if (!m || m->index == -1) continue;
    // Offers go to the lowest indices first. With a maximum of 1, mission 0 done and missions 1
    // and 2 to do, mission 1 is offered and mission 2 is hidden.
    if (!working && m->state == cState::inactive && m->GetToDoMission() &&
        j < maxMissionsAtTheSameTime) {
      m->missionEnabled = true;
      m->gameObject()->SetActive(true);
      ++j;
    } else {
      m->missionEnabled = false;
      // The enabled mission keeps its object on, otherwise its own Update would stop. This also
      // switches on a linked mission that was hidden when it was started.
      m->gameObject()->SetActive(actualEnabledMission == m);
    }
  }
}

}  // namespace sandbox
