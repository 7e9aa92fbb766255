// Operations of other subsystems that the level controller calls. Each subsystem publishes its
// live instance here when it is created; callers test the slot and skip the call while it is
// empty (a level scene started without the start-up scene has no page-action manager, level 2
// has no tutorial, ...). A slot empties by itself when its owner component is destroyed.
#pragma once

#include <functional>

#include "platform/core/component.h"
#include "platform/core/object.h"

namespace battle {

// One published instance of interface I, tied to the component that implements it.
template <class I>
class Published {
 public:
  static void Set(platform::Component* owner, I* instance) {
    owner_ = platform::Ref<platform::Component>(owner);
    instance_ = instance;
  }
  // Clears the slot only if `owner` still holds it.
  static void Clear(const platform::Component* owner) {
    if (owner_.get() == owner) Set(nullptr, nullptr);
  }
  // The live instance, or nullptr.
  static I* Get() { return owner_ ? instance_ : nullptr; }

 private:
  static inline platform::Ref<platform::Component> owner_;
  static inline I* instance_ = nullptr;
};

// Pages and actions reported to the page-action manager.
enum class PageType {
  Menu = 0, LvlSelection = 1, Upgrade = 2, InGame = 3, LCPage = 4, LFPage = 5, Pause = 6,
  Settings = 7, Store = 8, Loading = 9
};
enum class Actiontype {
  Launch_Ad = 0, Menu_Play = 1, LvlSelection_Play = 2, Upgrade_Play = 3, Lvl_Win = 4,
  Lvl_Fail = 5, Pause_Home = 6, Pause_Click = 7, LC_Next = 8
};
// Called at most once per request; true only when the reward was earned.
using RewardVideoCallback = std::function<void(bool isRewarded)>;

// The page-action manager with its rewarded videos and more-games link.
class AdManagerLink {
 public:
  virtual ~AdManagerLink() = default;
  virtual void RunActions(PageType page, int LvlNo, int score) = 0;
  virtual void RunActions(Actiontype action, int LvlNo, int score) = 0;
  virtual void ShowMoreGames() = 0;
  virtual void ShowRewardVideoWithCallback(RewardVideoCallback callback) = 0;
};

// A ground bot as the kill accounting sees it.
class BotLink {
 public:
  virtual ~BotLink() = default;
  // The bot belongs to the side the player must defeat: the player's kills of it count.
  virtual bool CheckIsAIteam() const = 0;
  // The death step has run.
  virtual bool Isdead() const = 0;
  // The bot's own death handling (map icon off, death animation, leaving the bot list,
  // behaviours stopped); runs before the counters move.
  virtual void Deathhandling() = 0;
  // Marks the death step done and switches the bot's health handling off.
  virtual void FinishDeath() = 0;
  // Freeze and resume the whole bot.
  virtual void Disableallcomponents() = 0;
  virtual void Enableallcomponents() = 0;
};

// The skydive controller.
class SkydiveLink {
 public:
  virtual ~SkydiveLink() = default;
  virtual void Jumpnow() = 0;
};

// The bot spawner on the player's helicopter.
class HelicopterLink {
 public:
  virtual ~HelicopterLink() = default;
  // Asks the helicopter to bring the next wave of bots.
  virtual void ResetChopperForMorePlayers() = 0;
};

// The player on foot.
class GroundPlayerLink {
 public:
  virtual ~GroundPlayerLink() = default;
  // Starts a grenade throw; false when none starts (a throw is already under way).
  virtual bool EnableGrenadeset() = 0;
  virtual void EnableLauncher() = 0;
  virtual void DisableLauncher() = 0;
  // Starts the final-kill camera towards `victim`.
  virtual void Enablefinalbulletnow(BotLink& victim) = 0;
  virtual bool IsDead() const = 0;
  virtual void SetIsDead(bool dead) = 0;
  virtual void SetHitpoints(float hitpoints) = 0;
  // Sets a trigger ("Crouchmode", "Normalmode") on the player's camera state machine.
  virtual void SetCameraTrigger(const char* trigger) = 0;
  // The fire button was released (true) or pressed (false).
  virtual void SetShootingStopped(bool stopped) = 0;
};

// The on-screen stick's record of the finger that holds the fire button.
class TouchInputLink {
 public:
  virtual ~TouchInputLink() = default;
  virtual void StoreFingerId1() = 0;
  virtual void ResetFingerId1() = 0;
};

// The object pool of the level scene.
class PoolLink {
 public:
  virtual ~PoolLink() = default;
  // A pooled object of entry `entry` switched on, or nullptr when the entry is exhausted.
  virtual platform::GameObject* GetPoolobject(int entry) = 0;
};

}  // namespace battle
