// The controller of one played level: the level's shared counters and control flags, the
// per-level tables, the in-level pages, the kill accounting that decides the end of a level,
// the revive offer and the result page with its payment.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "battle/links.h"
#include "platform/core/core.h"

namespace platform {
class Text;
class Image;
class Slider;
class AudioSource;
struct AudioClip;
struct Sprite;
}  // namespace platform

namespace battle {

class Tutorial;

class UIcontrol : public platform::Component {
 public:
  // Shared level state; reset when a level scene creates its controller (Levelselected and
  // CheckJump keep their values).
  static platform::Ref<UIcontrol> Obj;
  static int Levelselected;  // from 1; written by the level selection before the scene loads
  static int Leveltarget;
  static int Noofenemieskilled;
  static int Noofheadshots;
  static int Numberofenemiesalive;
  static int Noofenemiesdead;
  static bool Enableshoot;
  static bool Enablezoom;
  static bool CheckCrouch;
  static bool CheckJump;

  // Per-level tables: index L - 1, except the rewards (index L; entry 0 unused).
  std::vector<int> LevelTargetValues;
  std::vector<int> LevelEnemycountvalues;
  std::vector<int> LevelHealthvalues;
  std::vector<int> LevelRewardvalues;

  int Resumecount = 0;              // player deaths in this level
  bool Isresumepageopened = false;  // the revive offer is counting down
  float timervalue = 5.0f;          // seconds left on the revive offer
  platform::Ref<Tutorial> _Tutorialref;

  // Scene references.
  platform::Ref<platform::GameObject> Allcontrols, Flycontrolset, Shootingcontrolset, Jumpbutton,
      Pauseset, Resumepageset, Levelcompleteset, Levelcompletstarset, Levelfailstarset,
      Aliveenemieslesstext, Loadingset, Mapset, Launcherobj, Weaponobj, Chopperalertmessageobj,
      Headshotobj;
  // The loading overlay (with its loader) that the result page's main button switches on to
  // load the next level or to play this one again.
  platform::Ref<platform::GameObject> Levelloadingset;
  // The look-sensitivity slider of the pause page.
  platform::Ref<platform::Slider> Sensitivityslider;
  platform::Ref<platform::Text> Targettext, Alivetext, Totalkills, Totalheadshots, Totalreward,
      Nextbuttontext, Availablegrenadestext, Totalcoinstext, Loadingtext, Healthtext;
  platform::Ref<platform::Image> Crosshair, Sniperscope, Healthvalue, Hiteffect, Resumefillimg;
  // Flash around the crosshair when a shot hits a body, and (larger, red) the head.
  platform::Ref<platform::GameObject> Hitmarker, Headshotmarker;
  std::shared_ptr<platform::Sprite> Bloodlevel1, Bloodlevel2, Bloodlevel3;
  std::vector<std::shared_ptr<platform::Sprite>> Allsniperscopes;  // one per gun index
  platform::Ref<platform::AudioSource> Ambiencesource, Othersoundsource;
  // 0 zoom off, 1 zoom on, 2 level complete, 3 level fail, 4 revive offer, 5 crouch, 6 stand up.
  std::vector<std::shared_ptr<platform::AudioClip>> Othersoundclips;
  std::vector<std::string> RandomLoadingtexts;

  // Every live bot of the level, in the order they started.
  struct Agent {
    platform::Ref<platform::Component> owner;
    BotLink* bot;
  };
  std::vector<Agent> AllAIagents;
  void AddAgent(platform::Component* owner, BotLink* bot);
  void RemoveAgent(const BotLink* bot);

  // On-screen controls.
  void Jumpfromchopper();
  void Shootnow();
  void Stopshootnow();
  void CheckZoomstatus();
  void CheckCrouchStatus();
  void CheckJumpfunc();
  void DisableJumpe();
  void Throwgrenade();
  void EnableLauncher();
  void DisableLauncher();
  void Showpauseset();
  void Hidepauseset();
  void Gotohomenow();
  void Watchvideobuttonclicked();
  void WatchvideGetReward();
  void Showmoregamesfunc();
  // The result page's main button: "NEXT" loads the following level (home after the last one),
  // "RETRY" this level again. The page's buttons (this one and home) act once: taps while the
  // next scene loads are ignored.
  void Nextbuttonclicked();
  // The pause page's restart: the level being played loads again from its start, through the
  // loading overlay, with the game running again. Nothing is paid or taken: coins, guns and
  // unlocked levels stay as they are. Ignored once a result or home button is loading.
  void Restartlevel();
  // Bound to Sensitivityslider's value change: logs the value; stores nothing.
  void CheckSlidervalue();

  // Called by other parts of the game.
  void Settarget();
  void CheckAliveCountfunc();
  // A bot shot down while still in the air: one kill more (only while the level is still being
  // fought), the kill and alive texts, then the same end-of-level checks as a ground death.
  void Countairkill();
  void ShowResuemPage();
  void ShowLevelFail();
  void ShowLevelComplete();
  void ShowLiveplayersless();
  void Hidecontrols();
  void DisEngageallAgents();
  void EnableEngageallAgents();
  void HideResumepage();
  void Resumegame();
  void Playothersoundsource(int indexvalue);
  void CheckCash();
  // The health bar and its number show the player's hit points (0 to 100).
  void ShowHealth(float hitpoints);
  void ShowFlycontrolsnow();
  void CALL_LCAD();
  void CALL_LFAD();

  // Kill accounting, run by a bot's damage step when its health reaches 0 or below.
  // `Isshot`: a bullet fired by the player; `Isdamagecausebygrenades`: a player's explosion.
  static void ReportBotKilled(BotLink& bot, bool Isshot, bool Isdamagecausebygrenades);
  // Once the final kill is made or the level is decided, kills no longer count: further hits on
  // the final victim are ignored (its death step runs when the final-kill bullet lands) and other
  // deaths are processed without credit.
  // The death step: counters, second wave and the end-of-level checks. The final-kill camera
  // runs it for its victim with Deathbygrenades false.
  static void ProcessBotDeath(BotLink& bot, bool Deathbygrenades);
  // The player's health reached 0: the first two deaths offer a revive, the third fails. Once
  // the level is won a death changes nothing; once it is lost no revive is offered.
  void Playerdeath();

 protected:
  void Awake() override;
  void OnEnable() override;
  void FixedUpdate() override;

 private:
  // How far the level has been decided. Fighting until the final kill (Finalshot, the bullet
  // flies towards the victim) or until a result is decided; Won and Lost never change again.
  enum class Outcome { Fighting, Finalshot, Won, Lost };

  void SetTargetText();
  int TableEntry(const std::vector<int>& table, int index, const char* name) const;
  void Beginfinalshot(BotLink& victim);
  // The end-of-level checks after a death: kills at the target complete the level (the page
  // follows 2 s later); enemies run out below the target fail it (5 s later). Nothing once the
  // level is decided or while the final-kill bullet flies.
  void Checklevelend();
  bool Isfinalvictim(const BotLink& bot) const;
  void Decidelevelend();
  bool Iswon() const { return outcome_ == Outcome::Finalshot || outcome_ == Outcome::Won; }
  bool started_ = false;
  int playedlevel_ = 1;  // Levelselected when the level started; the result page pays this one
  Outcome outcome_ = Outcome::Fighting;
  bool completeshown_ = false;
  bool failreported_ = false;  // the fail page has been reported to the page-action manager
  bool leaving_ = false;  // a result or home button has started loading the next scene
  platform::Ref<platform::Component> finalvictimowner_;
  const BotLink* finalvictim_ = nullptr;
};

}  // namespace battle
