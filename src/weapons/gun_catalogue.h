// The gun catalogue and the shop offers a designer tunes in data/guns.json and data/shop.json.
//
// guns.json is an array in gun-index order (entry 15 is the rocket launcher). Each object has
//   "name" (text), "price" (coins, >= 0), "power", "damage", "bullets" (the three statistics
//   the upgrade page shows, 0..100), "damage_value" (damage unit of the player's rays, >= 1),
//   "shooter" ("generic" scoped rifle, "assault", "machinegun" or "launcher"),
//   "normal_position", "aim_position", "retract_position" ([x, y, z] local metres),
//   "aim_fov", "normal_fov", "weapon_aim_fov", "weapon_normal_fov" (degrees, 1..179),
//   "aim_speed" (metres per second, > 0), "clip" (ammoToReload, >= 1), "clip_start"
//   (currentammo, 0..clip), "reserve" (ammo, >= 0), "projectilecount" (1..20),
//   "shoot_delay" (Shootdelay, seconds >= 0), "delay_for_shoot" (DelayForShoot, seconds >= 0),
//   "shell_eject_delay" (seconds >= 0), "reload_clip_time" and "reload_time" (assault-type
//   reload timings, seconds > 0), "fire_clip" and "reload_clip" (scoped-rifle clip lengths,
//   seconds > 0), "twohanded" (bool) and "scale" ([x, y, z], the shown gun's scale).
//
// shop.json is an object {"grenades": [offer...], "rockets": [offer...]} where an offer is
//   {"price": coins >= 0, "count": items >= 1}.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

namespace weapons {

enum class ShooterKind { kGeneric, kAssault, kMachinegun, kLauncher };

struct GunEntry {
  std::string name;
  int price = 0;
  int power = 0, damage = 0, bullets = 0;
  int damage_value = 10;
  ShooterKind shooter = ShooterKind::kAssault;
  platform::Vector3 normalPosition{0.0f}, aimPosition{0.0f}, retractPosition{0.0f};
  float aimFov = 45, normalFov = 65, weaponAimFov = 20, weaponNormalFov = 32;
  float aimSpeed = 1;
  int clip = 20, clipStart = 20, reserve = 200, projectilecount = 1;
  float shootDelay = 0.1f, delayForShoot = 0.1f, shellEjectDelay = 0.1f;
  float reloadClipTime = 0.75f, reloadTime = 1.35f;
  float fireClip = 1.0f, reloadClip = 2.0f;
  bool twohanded = true;
  platform::Vector3 scale{1.0f};
};

// The list entry of the rocket launcher.
inline constexpr int kLauncherGunIndex = 15;
// The upgrade page shows at least this many guns.
inline constexpr int kMinimumGunCount = 30;

// Parses and checks a catalogue. On a broken one returns nothing and sets `error` to a line
// naming the source, the gun and the field ("guns.json: gun 4 (\"Viper\"): \"clip\" ...").
std::optional<std::vector<GunEntry>> ParseGunCatalogue(std::string_view json,
                                                      std::string_view sourceName,
                                                      std::string* error);
// The catalogue shipped inside the program (data/guns.json at build time).
const std::vector<GunEntry>& ShippedGunCatalogue();

struct ShopOffers {
  std::vector<int> Grenadesprices, Assigngrenades;
  std::vector<int> Launcherprices, AssignLauncher;
};
std::optional<ShopOffers> ParseShopOffers(std::string_view json, std::string_view sourceName,
                                          std::string* error);
const ShopOffers& ShippedShopOffers();

}  // namespace weapons
