// The ground-bot templates a designer tunes in data/bots.json: one object per template,
// "template" 1, 2, ... in order (the ground template "Character" + that number), with
//   "bullet"            bullet type name ("Rifle", "Smg", ... as AIproperties::Bullettype)
//   "fire_interval"     seconds between the shots of a burst (>= 0)
//   "burst_shots"       shots per burst (1..100)
//   "burst_pause"       seconds between bursts (>= 0)
//   "pellets"           bullets per shot (1..20)
//   "spread"            degrees of random deviation of each pellet (0..60)
//   "range"             metres: the bot fires only at enemies this close (1..1000)
//   "damage_to_player"  health the player loses per shot that hits him (>= 0)
//   "shields"           shield points taken before health (>= 0)
//   "cover"             bool: the bot looks for cover when hurt
//   "armour"            bool: the torso is an armoured part
//   "death_animation"   bool: the bot plays a death animation
//   "uniform"           [r, g, b], each 0..1
//   "reaction_time"     seconds from first seeing a target to the first shot (0..10)
//   "aim_error"         metres of aim error at any distance (0..10)
//   "aim_error_per_metre"  metres of error per metre of distance (0..1)
//   "aim_error_per_speed"  metres of error per metre per second of the target's speed (0..5)
//   "aim_settle_time"   seconds of steady aim for the error to shrink most of the way (0..30)
//   "aim_settled"       share of the error left after long aiming (0..1)
//   "recoil_per_shot"   share of the error each shot of a burst adds (0..5)
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bots/aiproperties.h"
#include "platform/core/math.h"

namespace bots {

struct BotTemplate {
  AIproperties::Bullettype bullet = AIproperties::Bullettype::Rifle;
  float fireInterval = 0.25f;
  int burstShots = 3;
  float burstPause = 1.4f;
  int pellets = 1;
  float spread = 2.0f;
  float range = 45.0f;
  float damageToPlayer = 1.0f;
  float shields = 0.0f;
  bool cover = false;
  bool armour = false;
  bool animated = false;
  platform::Color uniform{0.35f, 0.4f, 0.25f, 1.0f};
  float reactionTime = 0.6f;
  float aimError = 0.3f;
  float aimErrorPerMetre = 0.03f;
  float aimErrorPerSpeed = 0.3f;
  float aimSettleTime = 1.5f;
  float aimSettled = 0.5f;
  float recoilPerShot = 0.3f;
};

// Parses and checks a template table. On a broken table returns nothing and sets `error` to a
// line naming the source, the template and the field ("bots.json: template 3: "range" ...").
std::optional<std::vector<BotTemplate>> ParseBotTemplates(std::string_view json,
                                                          std::string_view sourceName,
                                                          std::string* error);
// The templates shipped inside the program (data/bots.json at build time), index n - 1.
const std::vector<BotTemplate>& ShippedBotTemplates();

}  // namespace bots
