// Level placement and the small scene switches of the level scene: the helicopter moved to the
// selected level's marker, the descent switch to full ground graphics, deferred one-by-one
// activation of a theme's objects, and the level-of-detail tools driven by editor check boxes.
#pragma once

#include <vector>

#include "platform/core/core.h"

namespace platform {
class LODGroup;
}

namespace battle {

// Moves the helicopter to the marker of UIcontrol::Levelselected when it is created.
class Levelshandler : public platform::Component {
 public:
  static platform::Ref<Levelshandler> Obj;
  std::vector<platform::Ref<platform::GameObject>> Alllevels;  // element k-1 starts level k
  platform::Ref<platform::GameObject> Level1players;           // opponents of level 1
  platform::Ref<platform::GameObject> Chopperobj;              // the player's helicopter

 protected:
  void Awake() override;
};

// Switches the full ground graphics on once the player is low enough.
class Enableallgraphics : public platform::Component {
 public:
  platform::Ref<platform::GameObject> Enableset;
  platform::Ref<platform::GameObject> Disableset;
  void Showgraphicsnow();
};

// Switches another object on whenever this component is enabled (never off).
class Enabledependecy : public platform::Component {
 public:
  platform::Ref<platform::GameObject> Objecttoenable;

 protected:
  void OnEnable() override;
};

// Switches its own object off Timedelay seconds after each time it is enabled.
class Disableit : public platform::Component {
 public:
  float Timedelay = 0.15f;  // seconds
  void Disableobjnow();

 protected:
  void OnEnable() override;
};

// Activates Allthemeobjs one per call, 0.01 s apart, in list order.
class Enablethemeobjects : public platform::Component {
 public:
  std::vector<platform::Ref<platform::GameObject>> Allthemeobjs;
  int count = 0;  // index of the next object to switch on; only grows
  void Enablenow();
};

// Level-of-detail tool over the objects below it that carry a group.
class Lodhandler : public platform::Component {
 public:
  std::vector<platform::Ref<platform::GameObject>> Alllodobjects;
  bool Disableobjects = false;  // keep only each object's "Low" child visible
  bool Disablelods = false;
  bool Enablelods = false;

 protected:
  void OnEnable() override;
  void Update() override;

 private:
  bool collected_ = false;
};

// Level-of-detail groups switched in bulk, and handed to a theme activator.
class Lodstatus : public platform::Component {
 public:
  std::vector<platform::Ref<platform::LODGroup>> Alllodobjs;
  bool Enablenow = false;
  bool Disablenow = false;
  bool Getnow = false;
  bool Assignallobjectstoenabletheme = false;
  platform::Ref<Enablethemeobjects> _Enablethemeref;
  void Getobjs();

 protected:
  void Update() override;
};

}  // namespace battle
