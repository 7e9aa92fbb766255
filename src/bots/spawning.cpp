/*
 * Brings the bots into the match, from helicopter to ground to map icon. CreateAIfromchopper reads
 * the level's enemy count, splits it into waves and drops skydiving bots through a chain of
 * delayed calls. Each drop hands a squad to the bot's CreateAIplayer, whose Createplayernow later
 * builds the ground bot with that squad and the level's health. CheckMapobject then keeps an icon
 * for the bot near the player. Createpoints stands apart and places AI points by mouse.
 */
#include "bots/spawning.h"

#include <algorithm>
#include <string>

#include "battle/uicontrol.h"
#include "bots/aiproperties.h"
#include "bots/player_side.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/render_state.h"
#include "player/chopper_drive.h"

namespace bots {

using namespace platform;
using battle::UIcontrol;

Ref<CreateAIfromchopper> CreateAIfromchopper::Obj;

namespace {
// Entry L - 1 of a level table, or `fallback` (with a log line) when it has none.
int LevelEntry(const std::vector<int>& table, const char* name, int fallback) {
  // Levels count from 1, so level 1 reads index 0. Level 0 or a level past the table's end gives
  // the fallback instead of reading outside it.
  const int index = UIcontrol::Levelselected - 1;
  if (index < 0 || index >= static_cast<int>(table.size())) {
    log::Error("bots: {} has no entry for level {} ({} entries); using {}", name,
               UIcontrol::Levelselected, table.size(), fallback);
    return fallback;
  }
  return table[static_cast<size_t>(index)];
}
}  // namespace

// ---------------------------------------------------------------- helicopter

namespace {

// The skydive sets the helicopter mover's speed after the jump and stops it; the mover lives
// here, above the player, so it is installed for him while the program starts.
class MoverDrive final : public player::ChopperDrive {
 public:
  void SetSpeed(GameObject* chopper, float speed) override {
    // A helicopter without the mover component is left alone.
    if (auto* mover = chopper->GetComponent<CreateAIfromchopper>()) mover->Speed = speed;
  }
  void Stop(GameObject* chopper) override {
    if (auto* mover = chopper->GetComponent<CreateAIfromchopper>()) mover->Movechopper = false;
  }
};

MoverDrive moverDrive;
// The initializer exists for its side effect: the comma expression installs the drive and yields
// true. moverDrive must stay defined above it, since objects in one source file are initialized in
// order of definition.
[[maybe_unused]] const bool kMoverDriveInstalled = (player::chopperdrive::Install(&moverDrive), true);

}  // namespace

void CreateAIfromchopper::Awake() {
  Obj = this;
  battle::Published<battle::HelicopterLink>::Set(this, this);
}

void CreateAIfromchopper::OnDestroy() { battle::Published<battle::HelicopterLink>::Clear(this); }

void CreateAIfromchopper::OnEnable() {
  // Enabling the helicopter again must not restart the first wave or overwrite the stored start
  // position.
  if (started_) return;
  started_ = true;
  UIcontrol* ui = UIcontrol::Obj.get();
  log::Info("---- UIControl obj={}", ui ? ui->gameObject()->name() + " (UIcontrol)" : std::string());
  const int enemies = ui ? LevelEntry(ui->LevelEnemycountvalues, "LevelEnemycountvalues", 0) : 0;
  Noofplayerstoinstantiate = enemies;
  // With 40 enemies, 15 drop now and 25 wait for later waves; with 12, all drop now and nothing
  // waits.
  if (enemies > kWaveSize) {
    Playerstogerneratefornextwave = enemies - kWaveSize;
    Noofplayerstoinstantiate = kWaveSize;
  }
  CreateAIplayersNow();
  // Stored before movement is switched on, so later waves return to the true starting point.
  Initilpos = transform()->position();
  Movechopper = true;
}

void CreateAIfromchopper::CreateAIplayersNow() {
  // Ends the chain: each call schedules the next, and the one that finds nothing left to drop
  // stops.
  if (Noofplayerstoinstantiate <= 0) return;
  // Points destroyed since the last drop are removed so the random pick can't land on an empty
  // reference. With none left, the bot drops from the helicopter itself.
  std::erase_if(Points, [](const Ref<GameObject>& p) { return !p; });
  const Transform& at = Points.empty()
                            ? *transform()
                            : Points[static_cast<size_t>(Random::Range(0, static_cast<int>(Points.size())))]
                                  ->transform();
  const int n = Random::Range(1, 11);
  GameObject* bot = Instantiate(Resources::Load("InitialCharacter" + std::to_string(n)), at.position(),
                                at.rotation());
  // The count goes down and the next call is scheduled before the bot is tested, so a template
  // that fails to load uses up its turn but doesn't halt the wave.
  --Noofplayerstoinstantiate;
  Invoke(&CreateAIfromchopper::CreateAIplayersNow, Random::Range(1.0f, 1.25f));
  if (!bot) return;
  if (auto* maker = bot->GetComponent<CreateAIplayer>()) {
    maker->_Currentplayerteamtype = count == 1 ? CreateAIplayer::PlayerTeam::AIplayerTeam1
                                               : CreateAIplayer::PlayerTeam::AIplayerTeam2;
    // Flips between 1 and 2 after each squad assignment, and carries over from wave to wave. A bot
    // without a CreateAIplayer doesn't use up a turn.
    count = count == 1 ? 2 : 1;
  }
}

void CreateAIfromchopper::FixedUpdate() {
  // Speed is added per physics step without a time factor, so changing the physics rate changes
  // how fast the helicopter flies.
  if (Movechopper) transform()->SetPosition(transform()->position() + transform()->forward() * Speed);
}

void CreateAIfromchopper::ResetChopperForMorePlayers() {
  if (Playerstogerneratefornextwave <= 0) return;
  log::Info("Exists in this...");
  // With 25 waiting, this call takes 15 and leaves 10; the next takes 10 and leaves 0; a further
  // call returns at once.
  Noofplayerstoinstantiate = std::min(kWaveSize, Playerstogerneratefornextwave);
  Playerstogerneratefornextwave -= Noofplayerstoinstantiate;
  // Back to the start first: the first bot of the wave would otherwise drop wherever the
  // helicopter has flown since the last wave, far from the drop zone and its ground.
  transform()->SetPosition(Initilpos);
  Movechopper = true;
  Speed = Nextwavespeed;
  CreateAIplayersNow();
}

// ---------------------------------------------------------------- ground bot

GameObject* CreateAIplayer::Createplayernow() {
  // The ground bot appears at this object's position and rotation, so the call belongs at the
  // moment of touchdown.
  GameObject* bot = Instantiate(Resources::Load("Character" + std::to_string(AIplayerIndexvalue)),
                                transform()->position(), transform()->rotation());
  if (!bot) return nullptr;
  auto* properties = bot->GetComponent<AIproperties>();
  if (!properties) return bot;  // keeps its template's team and health
  // The default, PlayerTeam, matches neither branch and leaves the team type set in the template.
  if (_Currentplayerteamtype == PlayerTeam::AIplayerTeam1) {
    properties->AIteamtype = AIproperties::Teamtype::AIteam1;
  } else if (_Currentplayerteamtype == PlayerTeam::AIplayerTeam2) {
    properties->AIteamtype = AIproperties::Teamtype::AIteam2;
  }
  // Must follow the team assignment, which it reads. It also derives bullet damage from the
  // template's health, before the level's health replaces that below: a template with 100 health
  // deals 5 per bullet whatever the level.
  properties->SetTeamsNow();
  if (UIcontrol::Obj) {
    // The current Healthvalue is the fallback, so a level missing from the table keeps this
    // component's own health.
    Healthvalue = LevelEntry(UIcontrol::Obj->LevelHealthvalues, "LevelHealthvalues", Healthvalue);
  }
  if (properties->_Healthscriptref) properties->_Healthscriptref->health = static_cast<float>(Healthvalue);
  return bot;
}

// ---------------------------------------------------------------- map icon

void CheckMapobject::OnEnable() {
  if (started_) return;
  started_ = true;
  if (Iconobj) Iconobj->transform().SetPosition(transform()->position());
  if (GameObject* player = playerside::GroundPlayerObject()) Playerobj = player;
  if (Iconobj) {
    // Detached from the bot, the icon no longer inherits its movement and rotation; LateUpdate
    // places it from then on.
    Iconobj->transform().SetParent(nullptr);
    if (auto* properties = GetComponent<AIproperties>()) {
      if (auto* sprite = Iconobj->GetComponent<Renderer>()) {
        const bool friendly = properties->AIteamtype == AIproperties::Teamtype::Playerteam;
        sprite->material().color = friendly ? Color{0, 1, 0, 1} : Color{1, 0, 0, 1};
      }
    }
  }
}

// Runs after the frame's ordinary updates, so the icon uses positions already moved this frame.
// Disablemapicon stops it through DontChecknow.
void CheckMapobject::LateUpdate() {
  if (DontChecknow) return;
  if (!Playerobj) {
    // The ground player appears at landing.
    if (GameObject* player = playerside::GroundPlayerObject()) Playerobj = player;
    if (!Playerobj) return;
  }
  playerpos = Playerobj->transform().position();
  currentpos = transform()->position();
  const Vector3 ground(currentpos.x, 0.0f, currentpos.z);
  // The offset from bot to player is cut to 38 units and subtracted from the player's position.
  // For a player at the origin and a bot at x = 100, the offset -100 becomes -38 and the icon sits
  // at x = 38; a bot at x = 20 is shown at 20.
  newpos = ClampMagnitude(playerpos - ground, kIconRange);
  if (Iconobj) Iconobj->transform().SetPosition(playerpos - newpos);
  auto* player = battle::Published<battle::GroundPlayerLink>::Get();
  // Once the player is dead the last direction is kept, so the name text stops turning after him.
  if (!player || !player->IsDead()) rot = playerpos - currentpos;
  // A zero direction has no rotation to look along, so the text keeps its angle when bot and
  // player coincide. Otherwise only the yaw is replaced.
  if (Nametext && SqrMagnitude(rot) > 1e-8f) {
    const Vector3 own = Nametext->transform().eulerAngles();
    Nametextrot = quat::EulerAngles(quat::LookRotation(rot));
    Nametext->transform().SetEulerAngles({own.x, Nametextrot.y, own.z});
  }
}

// ---------------------------------------------------------------- authoring aid

void Createpoints::Update() {
  auto place = [this](const Prefab& prefab, float height, std::vector<Ref<GameObject>>& list) {
    if (!Cam) return;
    const Ray ray = Cam->ScreenPointToRay(Input::mousePosition());
    if (!Physics::Raycast(ray.origin, ray.direction, hit, 1000.0f)) return;
    // The point is raised above the surface that was hit: 1 unit for sit points, 3 for stand
    // points.
    GameObject* point = Instantiate(prefab, hit.point + Vector3(0, height, 0), quat::kIdentity);
    if (!point) return;
    if (AIpointscontainer) point->transform().SetParent(&AIpointscontainer->transform());
    list.emplace_back(point);
  };
  if (Input::GetMouseButtonDown(0)) place(Sitpoint, 1.0f, Shortnodelist);
  if (Input::GetMouseButtonDown(1)) place(Standpoint, 3.0f, Heightnodelist);
  auto undo = [](std::vector<Ref<GameObject>>& list) {
    if (list.empty()) return false;
    if (list.back()) Destroy(list.back().get());
    // The entry is removed even if its object was already destroyed, so each key press shortens
    // the list by one.
    list.pop_back();
    return true;
  };
  // Pressing an undo key with nothing to undo ends this frame's update, including the movement
  // below.
  if (Input::GetKeyDown(KeyCode::kY) && !undo(Shortnodelist)) return;
  if (Input::GetKeyDown(KeyCode::kT) && !undo(Heightnodelist)) return;
  transform()->Translate(Vector3(Input::GetAxis("Horizontal"), 0.0f, Input::GetAxis("Vertical")),
                         Space::kWorld);
}

}  // namespace bots
