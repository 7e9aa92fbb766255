/*
 * Runs one level from scene start to the result page. Awake clears the static counters, and the
 * first OnEnable loads the level's target and enemy count from the tables. Bot deaths come in
 * through ReportBotKilled or Countairkill, move those counters and end in Decidelevelend, which
 * picks a win or a loss. outcome_ ties the parts together: it leaves Fighting once, may pass
 * through Finalshot, and settles on Won or Lost. Result pages can arrive by delayed Invoke as well
 * as directly, so they test outcome_ again when they run.
 */
#include "battle/uicontrol.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "battle/finalbullet.h"
#include "battle/loadinganim.h"
#include "battle/tutorial.h"
#include "battle/saved_progress.h"
#include "platform/audio/audio.h"
#include "platform/services/kv_store.h"
#include "platform/ui/graphic.h"
#include "platform/ui/widgets.h"

namespace battle {

using platform::GameObject;
using platform::log::Error;
using platform::PlayerPrefs;
using platform::Ref;

Ref<UIcontrol> UIcontrol::Obj;
int UIcontrol::Levelselected = 1;
int UIcontrol::Leveltarget = 0;
int UIcontrol::Noofenemieskilled = 0;
int UIcontrol::Noofheadshots = 0;
int UIcontrol::Numberofenemiesalive = 0;
int UIcontrol::Noofenemiesdead = 0;
bool UIcontrol::Enableshoot = false;
bool UIcontrol::Enablezoom = false;
bool UIcontrol::CheckCrouch = false;
bool UIcontrol::CheckJump = false;

namespace {

// An unset reference is skipped, so a scene may leave widgets out without each caller testing for
// them.
void SetActive(const Ref<GameObject>& object, bool on) {
  if (object) object->SetActive(on);
}
void SetText(const Ref<platform::Text>& text, const std::string& value) {
  if (text) text->SetText(value);
}
// Looked up afresh on each call instead of being cached, so callers have to test the pointer every
// time.
AdManagerLink* Ads() { return Published<AdManagerLink>::Get(); }
GroundPlayerLink* Player() { return Published<GroundPlayerLink>::Get(); }

}  // namespace

// A bad index is logged and answered with 0, so the level carries on. Callers must be able to live
// with that 0: as a target it is met by the first death that reaches Decidelevelend.
int UIcontrol::TableEntry(const std::vector<int>& table, int index, const char* name) const {
  if (index < 0 || index >= static_cast<int>(table.size())) {
    Error("UIcontrol: {} has no entry {} for level {} (it holds {}); using 0", name, index,
          Levelselected, table.size());
    return 0;
  }
  return table[static_cast<size_t>(index)];
}

void UIcontrol::Awake() {
  // Published first because the static kill functions find the controller only through Obj.
  Obj = this;
  // Levelselected changes when the player presses the result button, while this level is still on
  // screen. The copy keeps pages, payment and reports tied to the level really played.
  playedlevel_ = Levelselected;
  Leveltarget = 0;
  // These counters are static and outlive the scene, so without the reset the previous level's
  // kills would count towards this one.
  Noofenemieskilled = 0;
  Noofheadshots = 0;
  Numberofenemiesalive = 0;
  Noofenemiesdead = 0;
  CheckCrouch = false;
  Enablezoom = false;
  Enableshoot = false;
}

void UIcontrol::OnEnable() {
  if (started_) return;  // level start runs on the first enabling only
  started_ = true;
  const int L = Levelselected;
  playedlevel_ = L;
  if (Sniperscope) Sniperscope->SetEnabled(false);
  // Runs one second later, when Leveltarget has already been read from the table further down.
  Invoke(&UIcontrol::Settarget, 1.0f);
  const int gun = Upgradepage::Gunindexvalue;
  // A gun index with no matching sprite leaves the scope image as the scene set it.
  if (Sniperscope && gun >= 0 && gun < static_cast<int>(Allsniperscopes.size())) {
    Sniperscope->SetSprite(Allsniperscopes[static_cast<size_t>(gun)]);
    Sniperscope->SetNativeSize();
  }
  if (Tutorial::Obj) _Tutorialref = Tutorial::Obj;
  if (Ambiencesource) Ambiencesource->Play();
  SetActive(Chopperalertmessageobj, false);
  SetActive(Weaponobj, false);
  SetActive(Levelfailstarset, false);
  SetActive(Levelcompletstarset, false);
  SetActive(Launcherobj, true);
  SetText(Availablegrenadestext, std::to_string(PlayerPrefs::GetInt(Upgradepage::Grenadesavailable)));
  // Both control sets start hidden; ShowFlycontrolsnow brings the flying set back after three
  // seconds.
  SetActive(Flycontrolset, false);
  SetActive(Shootingcontrolset, false);
  Invoke(&UIcontrol::ShowFlycontrolsnow, 3.0f);
  // Levels count from 1 and this table from 0, so level 3 reads entry 2.
  Leveltarget = TableEntry(LevelTargetValues, L - 1, "LevelTargetValues");
  const int enemies = TableEntry(LevelEnemycountvalues, L - 1, "LevelEnemycountvalues");
  SetText(Alivetext, std::to_string(enemies));
  Numberofenemiesalive = enemies;
  if (auto* ads = Ads()) ads->RunActions(PageType::InGame, L, 0);
}

void UIcontrol::ShowFlycontrolsnow() { SetActive(Flycontrolset, true); }

void UIcontrol::SetTargetText() {
  SetText(Targettext, fmt::format("{} / {}", Noofenemieskilled, Leveltarget));
}
void UIcontrol::Settarget() { SetTargetText(); }

// Only lowers the count and its text. Reaching zero is acted on in Decidelevelend, so a caller
// that removes an enemy must run the level-end check afterwards.
void UIcontrol::CheckAliveCountfunc() {
  --Numberofenemiesalive;
  SetText(Alivetext, std::to_string(Numberofenemiesalive));
}

void UIcontrol::AddAgent(platform::Component* owner, BotLink* bot) {
  // The bot pointer is raw and owner is tested before it is used, so both must describe the same
  // object.
  AllAIagents.push_back({Ref<platform::Component>(owner), bot});
}
void UIcontrol::RemoveAgent(const BotLink* bot) {
  // Entries whose owner is gone are swept out in the same pass.
  std::erase_if(AllAIagents, [bot](const Agent& a) { return a.bot == bot || !a.owner; });
}
void UIcontrol::DisEngageallAgents() {
  auto agents = AllAIagents;  // a bot may leave the list while it is frozen
  for (auto& a : agents) {
    if (a.owner) a.bot->Disableallcomponents();
  }
}
void UIcontrol::EnableEngageallAgents() {
  // Looping over a copy keeps the iteration valid even if a call changes AllAIagents.
  auto agents = AllAIagents;
  for (auto& a : agents) {
    if (a.owner) a.bot->Enableallcomponents();
  }
}

// ---------------------------------------------------------------- kill accounting

void UIcontrol::ReportBotKilled(BotLink& bot, bool Isshot, bool Isdamagecausebygrenades) {
  UIcontrol* ui = Obj.get();
  // Another pellet or a held trigger hitting the final victim again: it was counted once and
  // stands until the final-kill bullet reaches it.
  if (ui && ui->Isfinalvictim(bot)) return;
  // With no controller in the scene, kills are still credited as in an undecided level.
  const bool fighting = !ui || ui->outcome_ == Outcome::Fighting;
  // Only shots are credited here; grenade kills get their credit in ProcessBotDeath. With a target
  // of 10, the tenth credited shot starts the final kill and returns early, so the dead and alive
  // counts wait until the bullet lands.
  if (fighting && bot.CheckIsAIteam() && Isshot) {
    ++Noofenemieskilled;
    // Only a bullet can start the final shot. A grenade kill that reaches the target goes through
    // ProcessBotDeath and wins at once, with no bullet camera.
    if (Noofenemieskilled == Leveltarget) {
      // The final kill: the final-kill camera processes this bot's death when its bullet lands.
      if (ui) ui->Beginfinalshot(bot);
      if (ui) ui->DisEngageallAgents();
      Enablezoom = false;
      Finalbullet::SetVictim(bot);
      if (auto* player = Player()) player->Enablefinalbulletnow(bot);
      platform::log::Info("11111");
      return;
    }
  }
  ProcessBotDeath(bot, Isdamagecausebygrenades);
}

void UIcontrol::Beginfinalshot(BotLink& victim) {
  // Set before anything else so that Shootnow and Checklevelend already refuse to act during the
  // calls that follow.
  outcome_ = Outcome::Finalshot;
  finalvictim_ = &victim;
  // Isfinalvictim needs this owner as well as the pointer, so a bot that is not also a Component
  // would not be recognised as the victim.
  finalvictimowner_ = Ref<platform::Component>(dynamic_cast<platform::Component*>(&victim));
  // The gun stops firing with the fire button still held; the button stays dead until the
  // result page (Shootnow refuses while the level is decided).
  if (auto* player = Player()) player->SetShootingStopped(true);
  Enableshoot = false;
  if (auto* touch = Published<TouchInputLink>::Get()) touch->ResetFingerId1();
  // A kill made while the revive offer counts down wins the level: the offer closes.
  if (Isresumepageopened) HideResumepage();
}

bool UIcontrol::Isfinalvictim(const BotLink& bot) const {
  // The stored pointer is only compared, not followed, and the match counts only while the owner
  // reference is still set.
  return outcome_ == Outcome::Finalshot && finalvictim_ == &bot && finalvictimowner_;
}

void UIcontrol::ProcessBotDeath(BotLink& bot, bool Deathbygrenades) {
  // Makes a death count once: a second call for the same bot returns before any counter moves.
  if (bot.Isdead()) return;
  UIcontrol* ui = Obj.get();
  // The final victim's death is the one that ends a final shot; every other death after the
  // final kill or a decided result only moves the death and alive counts.
  const bool victim = ui && ui->Isfinalvictim(bot);
  // Read before Deathhandling, so the credit depends on the state in which the bot died.
  const bool fighting = !ui || ui->outcome_ == Outcome::Fighting;
  bot.Deathhandling();
  ++Noofenemiesdead;
  // The final-kill camera passes false here because ReportBotKilled has already credited its
  // victim; passing true must not add a second kill either, which the fighting test ensures.
  if (Deathbygrenades && fighting) ++Noofenemieskilled;
  const int L = Levelselected;
  // With 16 or more enemies in the table the chopper is reset at the 10th, 20th and 30th death and
  // so on; a level of 15 never triggers it.
  if (Noofenemiesdead >= 1 && Noofenemiesdead % 10 == 0 && Obj &&
      Obj->TableEntry(Obj->LevelEnemycountvalues, L - 1, "LevelEnemycountvalues") >= 16) {
    platform::log::Info("Exists in second wave...");
    if (auto* chopper = Published<HelicopterLink>::Get()) chopper->ResetChopperForMorePlayers();
  }
  if (Obj) {
    UIcontrol& ui = *Obj;
    ui.SetTargetText();
    ui.CheckAliveCountfunc();
    // outcome_ is still Finalshot here, so Checklevelend would return without deciding. The
    // victim's death therefore calls Decidelevelend directly, after clearing the victim so that it
    // no longer matches.
    if (victim) {
      ui.finalvictim_ = nullptr;
      ui.finalvictimowner_ = nullptr;
      ui.Decidelevelend();
    } else {
      ui.Checklevelend();
    }
  }
  // The bot is used once more after the level-end checks, so nothing called above may destroy it.
  bot.FinishDeath();
}

void UIcontrol::Countairkill() {
  // After the final kill or a result the credit is withheld, but the alive count below still
  // drops. Noofenemiesdead is not touched, so air kills do not bring the next chopper reset
  // closer.
  if (outcome_ == Outcome::Fighting) ++Noofenemieskilled;
  Settarget();
  CheckAliveCountfunc();
  Checklevelend();
}

void UIcontrol::Checklevelend() {
  if (outcome_ != Outcome::Fighting) return;
  Decidelevelend();
}

void UIcontrol::Decidelevelend() {
  // The target is tested first, so the death of the last enemy can still win. With a target of 10,
  // ten kills and nobody alive is a win, nine kills and nobody alive is a loss, and nine kills
  // with enemies left changes nothing.
  if (Noofenemieskilled >= Leveltarget) {
    outcome_ = Outcome::Won;
    if (Isresumepageopened) HideResumepage();
    Hidecontrols();
    DisEngageallAgents();
    Invoke(&UIcontrol::ShowLevelComplete, 2.0f);
  } else if (Numberofenemiesalive <= 0) {
    // Set at once although the page follows five seconds later, so kills made in between earn no
    // credit and no revive is offered.
    outcome_ = Outcome::Lost;
    ShowLiveplayersless();
    Invoke(&UIcontrol::ShowLevelFail, 5.0f);
  }
}

// ---------------------------------------------------------------- player death and revive

void UIcontrol::Playerdeath() {
  // Iswon also covers Finalshot, so a death while the last bullet is flying cannot spoil the win.
  if (Iswon()) return;  // nothing fails a won level
  ++Resumecount;
  if (Resumecount > 2 || outcome_ == Outcome::Lost) {
    ShowLevelFail();
  } else {
    ShowResuemPage();
  }
}

void UIcontrol::ShowResuemPage() {
  // The bots stay frozen for the whole offer; Resumegame is what sets them going again.
  DisEngageallAgents();
  timervalue = 5.0f;
  SetActive(Resumepageset, true);
  Isresumepageopened = true;
  Playothersoundsource(4);
}

void UIcontrol::FixedUpdate() {
  if (!Isresumepageopened) return;
  timervalue -= platform::Time::deltaTime();
  // The bar shows the share of time left: 2.5 of 5 seconds gives 0.5.
  if (Resumefillimg) Resumefillimg->SetFillAmount(timervalue / 5.0f);
  if (timervalue <= 0.0f) {
    timervalue = 5.0f;
    // Clears the flag that keeps this countdown running, so a timeout asks for the fail page once.
    HideResumepage();
    ShowLevelFail();
  }
}

// Closes the offer without waking the bots, because a win or a failure also ends here and needs
// them to stay frozen.
void UIcontrol::HideResumepage() {
  SetActive(Resumepageset, false);
  Isresumepageopened = false;
}

void UIcontrol::Watchvideobuttonclicked() {
  AdManagerLink* ads = Ads();
  if (!ads) return;
  // The video may end after this controller is gone, so the callback holds a reference and tests
  // it before resuming.
  Ref<UIcontrol> self(this);
  ads->ShowRewardVideoWithCallback([self](bool isRewarded) {
    if (isRewarded && self) self->Resumegame();
  });
}

void UIcontrol::Resumegame() {
  if (outcome_ != Outcome::Fighting) return;  // a video that ends after the level was decided
  // Must come before play continues, or FixedUpdate would go on counting down and fail the level.
  // Resumecount is left alone, so a revived death still counts towards the limit.
  HideResumepage();
  EnableEngageallAgents();
  if (auto* player = Player()) {
    player->SetIsDead(false);
    player->SetHitpoints(50.0f);
  }
  // The display does not follow the player by itself here, so it gets the same 50 points: half a
  // bar and the number 50.
  ShowHealth(50.0f);
  if (auto* ads = Ads()) ads->RunActions(PageType::InGame, Levelselected, 0);
}

// ---------------------------------------------------------------- result pages

void UIcontrol::ShowLevelComplete() {
  if (outcome_ == Outcome::Lost) {
    platform::log::Warning("UIcontrol: level {} is already lost; no complete page", playedlevel_);
    return;
  }
  // The final shot asks for the page twice (the victim's death and the bullet camera); it is
  // shown, paid and reported once.
  if (completeshown_) return;
  completeshown_ = true;
  // Makes the result final for callers that arrive without going through Decidelevelend; from here
  // ShowLevelFail refuses.
  outcome_ = Outcome::Won;
  if (Isresumepageopened) HideResumepage();
  const int L = playedlevel_;
  SetActive(Levelfailstarset, false);
  SetActive(Levelcompletstarset, true);
  Hidepauseset();
  SetActive(Allcontrols, false);
  SetActive(Levelcompleteset, true);
  platform::log::Info("Show levelcomplete page...");
  SetText(Nextbuttontext, "NEXT");
  SetText(Totalkills, std::to_string(Noofenemieskilled));
  SetText(Totalheadshots, std::to_string(Noofheadshots));
  // Rewards are indexed by the level itself, unlike the other tables: level 3 reads entry 3.
  const int reward = TableEntry(LevelRewardvalues, L, "LevelRewardvalues");
  SetText(Totalreward, std::to_string(reward));
  Upgradepage::PayFirstCompletion(L, reward);
  Playothersoundsource(2);
  if (Ambiencesource) Ambiencesource->Stop();
  // Refreshed after the payment so that the coin text takes in whatever was added.
  CheckCash();
  Invoke(&UIcontrol::CALL_LCAD, 1.5f);
}

void UIcontrol::CALL_LCAD() {
  if (auto* ads = Ads()) ads->RunActions(PageType::LCPage, playedlevel_, Upgradepage::CheckCash());
  if (auto* ads = Ads()) ads->RunActions(Actiontype::Lvl_Win, playedlevel_, Upgradepage::CheckCash());
}

void UIcontrol::ShowLevelFail() {
  if (Iswon()) {
    platform::log::Info("UIcontrol: level {} is already won; it cannot fail", playedlevel_);
    return;
  }
  // A revive timeout or a third death arrives while the level is still Fighting, so the loss has
  // to be recorded here too.
  outcome_ = Outcome::Lost;
  if (Isresumepageopened) HideResumepage();
  SetActive(Levelfailstarset, true);
  SetActive(Levelcompletstarset, false);
  Hidepauseset();
  DisEngageallAgents();
  SetActive(Allcontrols, false);
  SetActive(Levelcompleteset, true);
  SetText(Nextbuttontext, "RETRY");
  SetText(Totalkills, std::to_string(Noofenemieskilled));
  SetText(Totalheadshots, std::to_string(Noofheadshots));
  SetText(Totalreward, "0");
  Playothersoundsource(3);
  if (Ambiencesource) Ambiencesource->Stop();
  CheckCash();
  // The page may be asked for again (a revive offer timing out before the delayed fail page of
  // exhausted enemies, a death while that page is pending); the failure is reported once.
  if (failreported_) return;
  failreported_ = true;
  Invoke(&UIcontrol::CALL_LFAD, 1.5f);
}

void UIcontrol::CALL_LFAD() {
  if (auto* ads = Ads()) ads->RunActions(PageType::LFPage, playedlevel_, 0);
  if (auto* ads = Ads()) ads->RunActions(Actiontype::Lvl_Fail, playedlevel_, 0);
}

void UIcontrol::Nextbuttonclicked() {
  if (leaving_) return;  // a second tap while the next scene loads
  const bool won = outcome_ == Outcome::Won;
  if (!won && outcome_ != Outcome::Lost) {
    Error("UIcontrol: the result button was pressed before level {} had a result; ignored",
          playedlevel_);
    return;
  }
  if (won && playedlevel_ >= static_cast<int>(LevelTargetValues.size())) {
    // Gotohomenow sets leaving_ itself and returns early if it is already set, so it has to run
    // before this method sets the flag. With 20 target rows, winning level 19 selects 20, while
    // winning 20 goes home.
    Gotohomenow();  // the last level: home
    return;
  }
  leaving_ = true;
  // The next scene's Awake reads Levelselected, so it is written before loading starts.
  Levelselected = won ? playedlevel_ + 1 : playedlevel_;
  // The name must be in place before the overlay, which carries the loader, is switched on.
  Loadinganim::Levelname = "Ingame1";
  SetActive(Levelloadingset, true);
}

void UIcontrol::Restartlevel() {
  if (leaving_) return;  // a second tap, or home or the next level already loading
  leaving_ = true;
  Hidepauseset();  // the reloaded level must not start paused
  Levelselected = playedlevel_;
  Loadinganim::Levelname = "Ingame1";
  SetActive(Levelloadingset, true);
}

void UIcontrol::CheckSlidervalue() {
  if (Sensitivityslider) platform::log::Info("Sensitivityvalue{}", Sensitivityslider->value());
}

// Fills the five seconds between Decidelevelend choosing a loss and the fail page opening.
void UIcontrol::ShowLiveplayersless() {
  Hidepauseset();
  DisEngageallAgents();
  SetActive(Allcontrols, false);
  SetActive(Aliveenemieslesstext, true);
}

void UIcontrol::Hidecontrols() { SetActive(Allcontrols, false); }

void UIcontrol::WatchvideGetReward() {
  AdManagerLink* ads = Ads();
  if (!ads) return;
  Ref<UIcontrol> self(this);
  ads->ShowRewardVideoWithCallback([self](bool isRewarded) {
    if (!isRewarded) return;
    // The reward is paid even if the controller is gone by then; only the text refresh depends on
    // it.
    Upgradepage::Addcash(1000);
    if (self) self->CheckCash();
  });
}

void UIcontrol::ShowHealth(float hitpoints) {
  if (Healthvalue) Healthvalue->SetFillAmount(hitpoints / 100.0f);
  // Rounded up so that a player with 0.4 points left reads 1 and not 0, while a negative value
  // such as -3 is held at 0.
  SetText(Healthtext, std::to_string(static_cast<int>(std::ceil(std::max(0.0f, hitpoints)))));
}

void UIcontrol::CheckCash() { SetText(Totalcoinstext, std::to_string(Upgradepage::CheckCash())); }

void UIcontrol::Playothersoundsource(int indexvalue) {
  if (!Othersoundsource) return;
  // A bad index or an empty slot is logged and leaves the source with the clip it had.
  if (indexvalue < 0 || indexvalue >= static_cast<int>(Othersoundclips.size()) ||
      !Othersoundclips[static_cast<size_t>(indexvalue)]) {
    Error("UIcontrol: no sound clip {} in Othersoundclips (it holds {})", indexvalue,
          Othersoundclips.size());
    return;
  }
  Othersoundsource->SetClip(Othersoundclips[static_cast<size_t>(indexvalue)]);
  Othersoundsource->Play();
}

// ---------------------------------------------------------------- pause and home

void UIcontrol::Showpauseset() {
  platform::Time::SetTimeScale(0.0f);
  SetActive(Pauseset, true);
}
// Result pages and Restartlevel call this whether or not the pause page is open, because a time
// scale left at 0 would hold up what follows.
void UIcontrol::Hidepauseset() {
  platform::Time::SetTimeScale(1.0f);
  SetActive(Pauseset, false);
}

void UIcontrol::Gotohomenow() {
  if (leaving_) return;  // home or the next level is already loading
  leaving_ = true;
  // Nothing holds unreferenced assets here, so there is nothing to release first.
  if (!RandomLoadingtexts.empty()) {
    SetText(Loadingtext, RandomLoadingtexts[static_cast<size_t>(platform::Random::Range(
                             0, static_cast<int>(RandomLoadingtexts.size())))]);
  }
  SetActive(Loadingset, true);
  platform::SceneManager::LoadSceneAsync("Menu");
}

// ---------------------------------------------------------------- controls

void UIcontrol::Jumpfromchopper() {
  // The button is hidden only when there is a skydive to act on, so an early press can be
  // repeated.
  if (auto* skydive = Published<SkydiveLink>::Get()) {
    skydive->Jumpnow();
    SetActive(Jumpbutton, false);
  }
}

void UIcontrol::Shootnow() {
  if (outcome_ != Outcome::Fighting) return;  // the gun stays silent from the final kill on
  Enableshoot = true;
  if (auto* touch = Published<TouchInputLink>::Get()) touch->StoreFingerId1();
  if (auto* player = Player()) player->SetShootingStopped(false);
}

// Not tied to outcome_, unlike Shootnow, so letting go of the button takes effect even after the
// level is decided.
void UIcontrol::Stopshootnow() {
  if (auto* player = Player()) player->SetShootingStopped(true);
  Enableshoot = false;
  if (auto* touch = Published<TouchInputLink>::Get()) touch->ResetFingerId1();
  // Matching the exact step and then moving it on means that later releases do not repeat this
  // tutorial stage.
  if (_Tutorialref && _Tutorialref->count == 2) {
    _Tutorialref->count = 3;
    if (_Tutorialref->Shootbtn) _Tutorialref->Shootbtn->SetRaycastTarget(false);
    _Tutorialref->Enabletexts(3);
  }
}

void UIcontrol::CheckZoomstatus() {
  Enablezoom = !Enablezoom;
  if (Enablezoom) {
    if (Crosshair) Crosshair->SetEnabled(false);
    Playothersoundsource(1);
  } else {
    Playothersoundsource(0);
    if (Crosshair) Crosshair->SetEnabled(true);
  }
  if (!_Tutorialref) return;
  Tutorial& t = *_Tutorialref;
  // Zooming in moves step 3 to 4 and the next press moves 4 to 5. Without the return below, the 4
  // set here would pass the second test within the same press.
  if (t.count == 3) {
    t.count = 4;
    if (t.Zoombtn) t.Zoombtn->SetRaycastTarget(false);
    t.Disablealltexts();
    t.Invoke(&Tutorial::Enablezoomoutbutton, 2.0f);
    return;  // one zoom hook per press
  }
  if (t.count == 4) {
    t.count = 5;
    if (t.Zoombtn) t.Zoombtn->SetRaycastTarget(false);
    if (t.Jumpbtn) {
      Tutorial::Showcontrol(t.Jumpbtn, true);
      t.Jumpbtn->SetRaycastTarget(true);
    }
    t.Enabletexts(7);
  }
}

void UIcontrol::CheckCrouchStatus() {
  CheckCrouch = !CheckCrouch;
  Tutorial* t = _Tutorialref.get();
  if (CheckCrouch) {
    if (auto* player = Player()) player->SetCameraTrigger("Crouchmode");
    // Crouching moves step 6 to 7 and standing up moves 7 to 8. The two sit in opposite branches,
    // so finishing the pair takes two presses.
    if (t && t->count == 6) {
      t->count = 7;
      t->Enabletexts(6);
    }
    Playothersoundsource(5);
  } else {
    if (auto* player = Player()) player->SetCameraTrigger("Normalmode");
    if (t && t->count == 7) {
      t->count = 8;
      t->Enabletexts(8);
      if (t->Crouchbtn) t->Crouchbtn->SetRaycastTarget(false);
      if (t->Jumpbtn) {
        Tutorial::Showcontrol(t->Jumpbtn, true);
        t->Jumpbtn->SetRaycastTarget(true);
      }
      t->Enabelallbuttons();
    }
    Playothersoundsource(6);
  }
}

void UIcontrol::CheckJumpfunc() {
  if (_Tutorialref && _Tutorialref->count == 5) {
    Tutorial& t = *_Tutorialref;
    if (t.Crouchbtn) {
      t.Crouchbtn->SetRaycastTarget(true);
      Tutorial::Showcontrol(t.Crouchbtn, true);
    }
    t.count = 6;
    t.Enabletexts(5);
  }
  // The tutorial step above has advanced by now even when the press only stands the player up.
  // CheckCrouchStatus then looks for step 7, finds 6 and leaves it there.
  if (CheckCrouch) {
    CheckCrouchStatus();  // the button stands the player up instead of jumping
  } else {
    // Stays set until DisableJumpe clears it.
    CheckJump = true;
  }
}

void UIcontrol::DisableJumpe() { CheckJump = false; }

void UIcontrol::Throwgrenade() {
  const int grenades = PlayerPrefs::GetInt(Upgradepage::Grenadesavailable);
  if (grenades <= 0) return;
  // A press during a throw (or with no player) throws nothing and so costs nothing.
  GroundPlayerLink* player = Player();
  if (!player || !player->EnableGrenadeset()) return;
  // Store and text both use the count read at the top, so 3 grenades become 2 in both places.
  PlayerPrefs::SetInt(Upgradepage::Grenadesavailable, grenades - 1);
  SetText(Availablegrenadestext, std::to_string(grenades - 1));
}

void UIcontrol::EnableLauncher() {
  if (auto* player = Player()) player->EnableLauncher();
  // The two objects swap so that one is shown at a time; OnEnable starts with the launcher one
  // visible, the same state DisableLauncher returns to.
  SetActive(Launcherobj, false);
  SetActive(Weaponobj, true);
}

void UIcontrol::DisableLauncher() {
  if (auto* player = Player()) player->DisableLauncher();
  SetActive(Launcherobj, true);
  SetActive(Weaponobj, false);
}

void UIcontrol::Showmoregamesfunc() {
  if (auto* ads = Ads()) ads->ShowMoreGames();
}

}  // namespace battle
