// The bots' arrival: the helicopter drops skydiving bots in waves of at most 15, alternating
// between the two computer squads; at touchdown each becomes a ground bot of its squad with the
// level's health. Also the bots' map icons and the authoring aid for AI points.
#pragma once

#include <vector>

#include "battle/links.h"
#include "platform/core/core.h"
#include "platform/physics/physics_types.h"

namespace platform {
class Camera;
}

namespace bots {

// On the player's helicopter.
class CreateAIfromchopper : public platform::Component, public battle::HelicopterLink {
 public:
  static platform::Ref<CreateAIfromchopper> Obj;
  static constexpr int kWaveSize = 15;

  std::vector<platform::Ref<platform::GameObject>> Points;  // spawn points
  int Noofplayerstoinstantiate = 10;  // bots still to drop in this wave
  int count = 1;                      // squad of the next bot: 1 or 2
  float Speed = 2.0f;                 // forward movement per physics step, metres
  // Speed of the flight that drops each later wave (scene data; a level scene sized for a
  // slower flight sets it so a wave still lands on its map).
  float Nextwavespeed = 2.0f;
  bool Movechopper = false;
  platform::Vector3 Initilpos{0.0f};
  int Playerstogerneratefornextwave = 0;

  // Drops one bot and schedules the next.
  void CreateAIplayersNow();
  void ResetChopperForMorePlayers() override;

 protected:
  void Awake() override;
  void OnEnable() override;
  void FixedUpdate() override;
  void OnDestroy() override;

 private:
  bool started_ = false;
};

// On each skydiving-bot template: makes the ground bot at touchdown.
class CreateAIplayer : public platform::Component {
 public:
  enum class PlayerTeam { PlayerTeam = 0, AIplayerTeam1 = 1, AIplayerTeam2 = 2 };
  enum class AItype { Followplayer = 0, Tacticalplayer = 1 };

  int AIplayerIndexvalue = 1;  // ground template "Character" + this
  int Healthvalue = 100;
  platform::Ref<platform::GameObject> Patrolingnode;
  AItype Currentplayertype = AItype::Followplayer;
  PlayerTeam _Currentplayerteamtype = PlayerTeam::PlayerTeam;

  // Makes the ground bot here; returns it (nullptr when its template is missing).
  platform::GameObject* Createplayernow();
};

// A bot's icon on the map: at the bot's ground point, kept within 38 units of the player.
class CheckMapobject : public platform::Component {
 public:
  static constexpr float kIconRange = 38.0f;

  platform::Ref<platform::GameObject> Playerobj;
  platform::Ref<platform::GameObject> Iconobj;
  bool DontChecknow = false;
  platform::Ref<platform::GameObject> Nametext;
  platform::Ref<platform::Component> _playerref;
  platform::Vector3 playerpos{0.0f}, newpos{0.0f}, rot{0.0f, 0.0f, 1.0f}, Newdir{0.0f},
      Nametextrot{0.0f}, currentpos{0.0f};

 protected:
  void OnEnable() override;
  void LateUpdate() override;

 private:
  bool started_ = false;
};

// Authoring aid: clicks place sit points (left) and stand points (right) on what the camera
// sees; Y and T take the last of each back.
class Createpoints : public platform::Component {
 public:
  platform::Ref<platform::GameObject> AIpointscontainer;
  platform::Prefab Sitpoint, Standpoint;
  platform::Ref<platform::GameObject> Lodparent;
  platform::Ref<platform::Camera> Cam;
  std::vector<platform::Ref<platform::GameObject>> Shortnodelist, Heightnodelist;
  platform::RaycastHit hit;
  platform::Vector3 currentpos{0.0f};

 protected:
  void Update() override;
};

}  // namespace bots
