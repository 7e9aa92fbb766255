/*
 * Runs single guns, and the component that makes a gun sway, frame by frame without a level.
 * MakeShownGun takes a catalogue index and a function that adjusts the gun's entry, so a test can
 * pick delays and clip sizes that isolate one rule. Firing and aiming are driven by the
 * Enableshoot and Enablezoom flags, which act like held buttons until they are cleared. Many
 * checks depend on time: Step and RunFor move the clock, and the waits are chosen to fall just
 * before or after a known moment.
 */
#include <gtest/gtest.h>

#include "battle/saved_progress.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/render/render_state.h"
#include "player/playercontroller.h"
#include "weapons_fixture.h"

namespace weapons_test {
namespace {

using weapons::GenericShooter_Assault;
using weapons::genericShooter;
using weapons::GunEntry;
using weapons::Shooter;
using weapons::weaponSway;

using Shooters = WeaponsWorld;

// The animator's number for what the gun is doing. In the assault reload below it is 2 at the
// start, 3 while the clip goes in and 0 once the gun is ready.
int AnimCount(Shooter* gun) { return gun->GetComponent<Animator>()->GetInteger("AnimCount"); }

TEST_F(Shooters, AReloadWithLessInReserveThanAClipLowersTheClipSizeInBothClasses) {
  struct Case {
    int gun;
    int clipBefore;
    int clipAfter;  // the assault gun sets the clip, the scoped rifle adds to it
  };
  for (Case c : {Case{kFirstAssault, 2, 5}, Case{kFirstRifle, 2, 7}}) {
    SCOPED_TRACE(c.gun);
    Shooter* gun = MakeShownGun(c.gun, [](GunEntry&) {});
    RunFor(0.5f);  // the rifle's ready clip ends
    // The reserve of 5 is less than a clip of 20, so all of it is used. With 2 rounds left in the
    // clip, the assault gun ends with 5 and the rifle with 2 + 5 = 7; in both, ammoToReload drops
    // to 5.
    gun->ammoToReload = 20;
    gun->ammo = 5;
    gun->currentammo = c.clipBefore;
    gun->reload();
    EXPECT_EQ(gun->currentammo, c.clipAfter);
    EXPECT_EQ(gun->ammo, 0);
    EXPECT_EQ(gun->ammoToReload, 5);
    RunFor(3.0f);
    // The reserve is now ample, so only the lowered clip size can limit the second reload to 5.
    gun->ammo = 100;
    gun->currentammo = 0;
    gun->reload();
    EXPECT_EQ(gun->ammoToReload, 5) << "the lowered clip size stays";
    EXPECT_EQ(gun->currentammo, 5);
  }
}

TEST_F(Shooters, TheAssaultGunIsReadyAgainOneSeventyFiveAfterTheReloadStartsNotAfterShootdelay) {
  // The cast is not checked at run time and relies on kFirstAssault being built as a
  // GenericShooter_Assault.
  auto* gun = static_cast<GenericShooter_Assault*>(MakeShownGun(kFirstAssault, [](GunEntry& s) {
    // A single round makes the first shot empty the clip. The delay of 0.1 s is well under the 0.3
    // s waited below, so rearming by that delay would show.
    s.clipStart = 1;
    s.shootDelay = 0.1f;
  }));
  Step();
  battle::UIcontrol::Enableshoot = true;
  Step();
  battle::UIcontrol::Enableshoot = false;
  ASSERT_EQ(gun->currentammo, 0);
  while (!gun->isreloading) Step();
  // Taken in the frame where the reload is first seen. The checks at 1.7 s and 1.8 s enclose the
  // moment of readiness at 1.75 s.
  const float start = Time::time();
  EXPECT_EQ(AnimCount(gun), 2);
  RunFor(0.3f);
  EXPECT_FALSE(gun->Is_ReadyToFire) << "Shootdelay does not rearm an empty gun";
  while (Time::time() < start + 0.8f) Step();
  EXPECT_EQ(AnimCount(gun), 3) << "clip going in";
  while (Time::time() < start + 1.7f) Step();
  // Two flags end at different times: isreloading clears at 1.35 s and Is_ReadyToFire returns at
  // 1.75 s, so at 1.7 s both are false.
  EXPECT_FALSE(gun->Is_ReadyToFire);
  EXPECT_FALSE(gun->isreloading) << "the reload blocks firing until 1.35 s only";
  while (Time::time() < start + 1.8f) Step();
  EXPECT_TRUE(gun->Is_ReadyToFire);
  EXPECT_EQ(AnimCount(gun), 0);
}

TEST_F(Shooters, TheLauncherWithNoStoredRocketsOnlyPlaysTheEmptySound) {
  // Set before the gun is made, because the launcher takes its ammunition from this count.
  PlayerPrefs::SetInt(battle::Upgradepage::Launchersavailable, 0);
  Shooter* gun = MakeShownGun(weapons::kLauncherGunIndex, [](GunEntry&) {});
  Step();
  EXPECT_EQ(gun->ammo, 0);
  EXPECT_EQ(gun->currentammo, 0);
  ScriptedInput input;
  input.TapKey(KeyCode::kLeftControl);  // "Fire1"
  battle::UIcontrol::Enableshoot = true;
  Step(2);
  EXPECT_EQ(gun->myAudioSource->lastPlayedClip(), gun->emptySound->name);
  // With nothing in reserve, the empty clip must not start a reload.
  EXPECT_FALSE(gun->isreloading);
  EXPECT_EQ(PlayerPrefs::GetInt(battle::Upgradepage::Launchersavailable), 0);
}

TEST_F(Shooters, EachLauncherShotLowersTheStoredCountButNeverBelowZero) {
  PlayerPrefs::SetInt(battle::Upgradepage::Launchersavailable, 2);
  Shooter* gun = MakeShownGun(weapons::kLauncherGunIndex, [](GunEntry&) {});
  Step(2);  // the first frame loads the launcher
  // Of the 2 stored rockets, one is in the clip and one remains in reserve.
  EXPECT_EQ(gun->currentammo, 1);
  EXPECT_EQ(gun->ammo, 1);
  RunFor(2.0f);  // loading is a reload: ready after 1.75 s
  gun->fire();
  EXPECT_EQ(PlayerPrefs::GetInt(battle::Upgradepage::Launchersavailable), 1);
  RunFor(2.0f);  // reloaded from the reserve
  ASSERT_EQ(gun->currentammo, 1);
  // Zeroes the stored count while a rocket is still in the clip. The shot goes off all the same,
  // and lowering the count must stop at 0 instead of reaching -1.
  PlayerPrefs::SetInt(battle::Upgradepage::Launchersavailable, 0);
  gun->fire();
  EXPECT_EQ(gun->currentammo, 0);
  EXPECT_EQ(PlayerPrefs::GetInt(battle::Upgradepage::Launchersavailable), 0);
}

TEST_F(Shooters, AGunRemovedMidReloadLeavesThePlayerNotReloading) {
  Shooter* gun = MakeShownGun(kFirstAssault, [](GunEntry&) {});
  Step();
  // An empty clip makes the gun start reloading by itself in the next frame.
  gun->currentammo = 0;
  Step();
  ASSERT_TRUE(player::playercontroller::IsReloading);
  Destroy(gun->gameObject());
  // Longer than the 1.75 s reload. IsReloading is static on the player and outlives the gun, so it
  // has to be cleared although the gun is gone.
  RunFor(2.0f);
  EXPECT_FALSE(player::playercontroller::IsReloading);
}

TEST_F(Shooters, AShootdelayBelowATenthStillFiresAtMostOncePerTenthOfASecond) {
  Shooter* gun = MakeShownGun(kFirstAssault, [](GunEntry& s) {
    // At this delay alone, one second could bring up to 50 shots; the floor of 0.1 s allows 10.
    // The clip of 100 keeps a reload from lowering the count.
    s.shootDelay = 0.02f;
    s.clip = s.clipStart = 100;
  });
  Step();
  battle::UIcontrol::Enableshoot = true;
  RunFor(1.0f);
  const int shots = 100 - gun->currentammo;
  EXPECT_LE(shots, 10);
  // The lower bound is looser because a shot can only happen on a frame, which stretches the gap
  // between shots.
  EXPECT_GE(shots, 7);
}

TEST_F(Shooters, ReleasingTheZoomDuringAReloadReturnsToTheHipAndBlocksAimingUntilItEnds) {
  Shooter* gun = MakeShownGun(kFirstAssault, [](GunEntry&) {});
  battle::UIcontrol::Enablezoom = true;
  RunFor(0.5f);
  // nextField is the view angle being aimed for; the camera's own fieldOfView is checked
  // separately at the end.
  EXPECT_FLOAT_EQ(gun->nextField, gun->aimFOV);
  gun->currentammo = 0;
  Step();
  ASSERT_TRUE(gun->isreloading);
  battle::UIcontrol::Enablezoom = false;
  RunFor(0.5f);
  EXPECT_FLOAT_EQ(gun->nextField, gun->normalFOV);
  // Aiming is asked for again 0.5 s into the reload and refused until 1.35 s. The check at about
  // 1.0 s still finds the hip view, the one at about 1.5 s the aimed view.
  battle::UIcontrol::Enablezoom = true;
  RunFor(0.5f);
  EXPECT_FLOAT_EQ(gun->nextField, gun->normalFOV) << "aiming waits for the reload";
  EXPECT_LT(Distance(gun->transform()->localPosition(), gun->normalposition), 0.05f);
  RunFor(0.5f);
  EXPECT_FLOAT_EQ(gun->nextField, gun->aimFOV);
  EXPECT_LT(mainCamera->fieldOfView(), gun->normalFOV);
}

TEST_F(Shooters, TheEleventhShotReusesTheFirstSwitchedOffCaseAndShowsNoneWhileAllAreOut) {
  Shooter* gun = MakeShownGun(kFirstAssault, [](GunEntry& s) {
    // Without an eject delay a case appears along with its shot, and the quick fire brings out all
    // ten before the first one switches off.
    s.shellEjectDelay = 0.0f;
    s.shootDelay = 0.1f;
    s.clip = s.clipStart = 100;
  });
  Step();
  battle::UIcontrol::Enableshoot = true;
  while (100 - gun->currentammo < 11) Step();
  // One more frame, so that a case for shot 11 would have had time to appear.
  Step();
  ASSERT_EQ(gun->Bulletshells.size(), 10u);
  for (const auto& c : gun->Bulletshells) EXPECT_TRUE(c->activeSelf()) << "no case for shot 11";
  GameObject* first = gun->Bulletshells[0].get();
  while (first->activeSelf()) Step();
  // Fire is still held, so the next change of the count is the first shot after a case became
  // free, and that shot has to take it.
  const int shots = 100 - gun->currentammo;
  while (100 - gun->currentammo == shots) Step();
  Step();
  EXPECT_EQ(gun->Bulletshells.size(), 10u);
  EXPECT_TRUE(first->activeSelf()) << "the first case that went off is used again";
}

TEST_F(Shooters, TheScopedRiflePacesItsShotsByTheFireClipAndHidesItselfWhileAiming) {
  Shooter* rifle = MakeShownGun(kFirstRifle, [](GunEntry& s) {
    // Played at 1.1 times its speed, the clip lasts about 0.45 s. Shots at 0, 0.45 and 0.91 s make
    // three in one second, or two if the first comes late.
    s.fireClip = 0.5f;
    s.clip = s.clipStart = 20;
  });
  battle::UIcontrol::Enablezoom = true;
  RunFor(0.5f);
  auto* model = rifle->GunMesh[0]->GetComponent<MeshRenderer>();
  EXPECT_FALSE(model->enabled()) << "aiming hides the gun";
  battle::UIcontrol::Enableshoot = true;
  RunFor(1.0f);
  const int shots = 20 - rifle->currentammo;
  EXPECT_GE(shots, 2);
  EXPECT_LE(shots, 3) << "one shot per fire clip (0.5 s / 1.1)";
  battle::UIcontrol::Enablezoom = false;
  battle::UIcontrol::Enableshoot = false;
  RunFor(0.2f);
  EXPECT_TRUE(model->enabled());
}

class Sway : public WeaponsWorld {
 protected:
  static constexpr float kPitch = 5, kYaw = 10;  // the gun's own local angles, degrees

  // A gun that sways behind the main camera; the camera looks along `look` (Euler angles)
  // when the gun is made.
  weaponSway* MakeSway(const Vector3& look) {
    // The camera is turned before the gun exists, so that the sway starts from this angle and does
    // not take it for a turn in the first frame.
    cameraObject->transform().SetEulerAngles(look);
    GameObject* gun = Make("Gun");
    gun->SetActive(false);  // wired first, created after
    gun->transform().SetLocalEulerAngles({kPitch, kYaw, 0});
    auto* sway = gun->AddComponent<weaponSway>();
    sway->myCamera = mainCamera;
    gun->SetActive(true);
    return sway;
  }
  void Look(const Vector3& angles) { cameraObject->transform().SetEulerAngles(angles); }
};

TEST_F(Sway, TheTiltIsTheCameraTurnRateOverTwentyRoundedDownWithinTheLimitOfItsStance) {
  // One 0.02 s frame: a turn of d degrees is a rate of 50 d per second, a tilt of 2.5 d.
  struct Case {
    const char* what;
    Vector3 from, to;  // camera Euler angles (pitch, yaw, roll)
    bool aiming;
    float xtilt, ytilt;
  };
  // A turn of 2.2 degrees gives 5.5, rounded down to 5, and -2.2 gives -5.5, rounded down to -6.
  // Ten degrees would give 25 and stop at 15, or at 15 / 6 = 2.5 while aiming; the limit comes
  // after the rounding, or 2.5 could not result. From 359 to 2 the turn is 3 degrees, not -357:
  // 7.5 becomes 7.
  const Case cases[] = {
      {"a slow turn right", {0, 100, 0}, {0, 102.2f, 0}, false, 0, 5},
      {"a slow turn left rounds down too", {0, 100, 0}, {0, 97.8f, 0}, false, 0, -6},
      {"a nod down", {0, 100, 0}, {2.2f, 100, 0}, false, 5, 0},
      {"a nod up through level", {1, 100, 0}, {-1.2f, 100, 0}, false, -6, 0},
      {"a fast turn stops at 15", {0, 100, 0}, {-10, 90, 0}, false, -15, -15},
      {"aiming stops at a sixth of that", {0, 100, 0}, {10, 110, 0}, true, 2.5f, 2.5f},
      {"aiming, a slow turn stays below the limit", {0, 100, 0}, {0, 100.6f, 0}, true, 0, 1},
      {"right across north", {0, 359, 0}, {0, 2, 0}, false, 0, 7},
      {"left across north", {0, 1, 0}, {0, 358, 0}, false, 0, -8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    weaponSway* sway = MakeSway(c.from);
    sway->doaim = c.aiming;
    Look(c.to);
    Step();
    EXPECT_FLOAT_EQ(sway->Xtilt, c.xtilt);
    EXPECT_FLOAT_EQ(sway->Ytilt, c.ytilt);
    // Removes this gun, so that the next case starts with a new one and no earlier tilt.
    Destroy(sway->gameObject());
  }
}

TEST_F(Sway, TheGunLagsASteadyTurnAcrossNorthAndSettlesBackWhenTheCameraStops) {
  weaponSway* sway = MakeSway({0, 350, 0});
  Transform& gun = *sway->transform();
  float yaw = 350;
  auto turn = [&] {
    yaw += 2.2f;  // a tilt of 5 every frame
    Look({0, yaw, 0});
    Step();
  };
  turn();
  // Each frame closes smooth × frame × speed = 0.3 × 0.02 × 2 = 1.2 % of the gap to the tilt.
  EXPECT_NEAR(gun.localEulerAngles().y, kYaw - 5 * 0.012f, 1e-3f);
  EXPECT_NEAR(gun.localEulerAngles().x, kPitch, 1e-3f);
  // After 500 frames 0.988^500, about 0.24 % of the gap, is left: 0.012 degrees of the 5, well
  // within the tolerance of 0.05.
  for (int frame = 0; frame < 500; ++frame) {
    turn();  // the camera crosses north three times
    ASSERT_FLOAT_EQ(sway->Ytilt, 5) << "at camera yaw " << yaw;
  }
  EXPECT_NEAR(gun.localEulerAngles().y, kYaw - 5, 0.05f);
  // With the camera still, the tilt is 0 and the same slow approach brings the gun back to its own
  // angles.
  Step(500);
  EXPECT_FLOAT_EQ(sway->Ytilt, 0);
  EXPECT_NEAR(gun.localEulerAngles().y, kYaw, 0.05f);
  EXPECT_NEAR(gun.localEulerAngles().x, kPitch, 0.05f);

  // While the game is paused a turn neither tilts nor moves the gun.
  const Quaternion before = gun.localRotation();
  // No game time passes in this frame, so there is no turn rate to compute. In a normal frame 30
  // degrees would reach the limit of 15.
  Time::SetTimeScale(0);
  Look({0, yaw + 30, 0});
  Step();
  // The scale belongs to Time and not to the gun, so it is put back before anything else runs.
  Time::SetTimeScale(1);
  EXPECT_FLOAT_EQ(sway->Ytilt, 0);
  EXPECT_EQ(gun.localRotation(), before);
}

}  // namespace
}  // namespace weapons_test
