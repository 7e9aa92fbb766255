// Level 1 teaches the controls: flight hints around the jump and the landing, and a ground
// tutorial that unlocks one control at a time as the player performs the asked action.
#pragma once

#include <vector>

#include "platform/core/core.h"

namespace platform {
class Image;
}

namespace battle {

// Flight hints; switches itself off outside level 1.
class Tutorialnew : public platform::Component {
 public:
  static platform::Ref<Tutorialnew> Obj;
  platform::Ref<platform::GameObject> Flycontrolset;    // hint for the skydive controls
  platform::Ref<platform::GameObject> Shootcontrolset;  // hint for the shooting controls
  platform::Ref<platform::GameObject> Bgobj;            // dimmed background of the shooting hint
  void ShowFlycontrolset();
  void Hideflycontrolset();
  void Showshootcontrolset();
  void Hideshootcontrolset();

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  bool scheduled_ = false;
};

// The ground tutorial: a step machine over `count` (0..8, never going back).
class Tutorial : public platform::Component {
 public:
  static platform::Ref<Tutorial> Obj;  // published instance; nothing in the game sets it
  // A control is clickable when its image accepts touches; jump and crouch can also be
  // disabled as components.
  platform::Ref<platform::Image> Pausebtn, Joystickbtn, Shootbtn, Zoombtn, Crouchbtn, Jumpbtn;
  std::vector<platform::Ref<platform::GameObject>> Alltutorialtexts;  // 0..8 are used
  int count = 0;
  bool Disablejoystick = false;  // while true the stick reports no movement

  // Shows text Num alone; text 3 also makes the zoom button clickable.
  void Enabletexts(int Num);
  void Disablealltexts();
  void Enableshootnow();
  void Enablezoomoutbutton();
  void EnableCrouchbutton();
  void Enabelallbuttons();
  // Shows or hides the jump or crouch control: its image with the label and icon on it.
  static void Showcontrol(const platform::Ref<platform::Image>& image, bool on);

  // Step detectors called by the aim camera and the stick.
  void OnAimCameraMoved();  // count 0 -> 1
  void OnStickPressed();    // count 1: Enableshootnow after 3 s

 protected:
  void Awake() override;
  void OnEnable() override;

 private:
  bool firstEnable_ = true;
};

}  // namespace battle
