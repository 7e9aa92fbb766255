/*
 * Small scene components that move the helicopter to its level's marker and switch objects or LOD
 * groups on and off. The flags of Lodhandler and Lodstatus work as one-shot requests: Update
 * clears a raised flag, then does its work once. Both gather their targets through CollectActive.
 * Lodstatus can also pass its objects to Enablethemeobjects, which switches them on one after
 * another.
 */
#include "battle/level_placement.h"

#include "battle/uicontrol.h"
#include "platform/render/render_state.h"

namespace battle {

using platform::GameObject;
using platform::Ref;
using platform::Transform;

Ref<Levelshandler> Levelshandler::Obj;

void Levelshandler::Awake() {
  Obj = this;
  const int k = UIcontrol::Levelselected;
  // Levels count from 1 and markers from 0, so level 3 reads Alllevels[2]. The k < 1 test must
  // come before the cast, where k - 1 = -1 would become a huge index.
  if (k < 1 || k > static_cast<int>(Alllevels.size()) || !Alllevels[static_cast<size_t>(k - 1)]) {
    platform::log::Error("Levelshandler: level {} has no marker (the scene holds {}); the "
                         "helicopter stays where it is",
                         k, Alllevels.size());
    return;
  }
  if (!Chopperobj) return;
  // Only the position is copied; the helicopter keeps its rotation.
  Chopperobj->transform().SetPosition(
      Alllevels[static_cast<size_t>(k - 1)]->transform().position());
}

void Enableallgraphics::Showgraphicsnow() {
  if (Enableset) Enableset->SetActive(true);
  if (Disableset) Disableset->SetActive(false);
}

void Enabledependecy::OnEnable() {
  if (Objecttoenable) Objecttoenable->SetActive(true);
}

void Disableit::OnEnable() { Invoke(&Disableit::Disableobjnow, Timedelay); }
void Disableit::Disableobjnow() { gameObject()->SetActive(false); }

// Switches on one object per call and reschedules itself. With three objects the calls see count
// 0, 1 and 2, and the fourth finds 3 and stops; an empty slot is passed over but still counted.
void Enablethemeobjects::Enablenow() {
  if (count >= static_cast<int>(Allthemeobjs.size())) {
    CancelInvoke(&Enablethemeobjects::Enablenow);
    return;
  }
  if (auto& obj = Allthemeobjs[static_cast<size_t>(count)]) obj->SetActive(true);
  ++count;
  Invoke(&Enablethemeobjects::Enablenow, 0.01f);
}

namespace {

// This object and its active descendants in hierarchy order.
void CollectActive(Transform& t, std::vector<GameObject*>& out) {
  out.push_back(t.gameObject());
  for (Transform* child : t.children()) {
    if (child->gameObject()->activeInHierarchy()) CollectActive(*child, out);
  }
}

}  // namespace

void Lodhandler::OnEnable() {
  if (collected_) return;
  collected_ = true;
  std::vector<GameObject*> all;
  CollectActive(*transform(), all);
  for (GameObject* go : all) {
    if (go->GetComponent<platform::LODGroup>()) Alllodobjects.emplace_back(go);
  }
}

void Lodhandler::Update() {
  if (Disableobjects) {
    Disableobjects = false;
    for (auto& obj : Alllodobjects) {
      if (!obj) continue;
      Transform& t = obj->transform();
      for (int i = 0; i < 2 && i < t.childCount(); ++i) t.GetChild(i)->gameObject()->SetActive(false);
      // A separate pass once both are off: of Tree_High and Tree_Low, just Tree_Low ends up on.
      for (int i = 0; i < 2 && i < t.childCount(); ++i) {
        GameObject* child = t.GetChild(i)->gameObject();
        if (child->name().find("Low") != std::string::npos) child->SetActive(true);
      }
    }
  }
  if (Disablelods) {
    Disablelods = false;
    for (auto& obj : Alllodobjects) {
      if (obj) {
        if (auto* lod = obj->GetComponent<platform::LODGroup>()) lod->SetEnabled(false);
      }
    }
  }
  // Handled after Disablelods, so with both flags raised in one frame the groups end up enabled;
  // Lodstatus works in the opposite order.
  if (Enablelods) {
    Enablelods = false;
    for (auto& obj : Alllodobjects) {
      if (obj) {
        if (auto* lod = obj->GetComponent<platform::LODGroup>()) lod->SetEnabled(true);
      }
    }
  }
}

void Lodstatus::Getobjs() {
  Alllodobjs.clear();
  std::vector<GameObject*> all;
  CollectActive(*transform(), all);
  for (GameObject* go : all) {
    if (auto* lod = go->GetComponent<platform::LODGroup>()) Alllodobjs.emplace_back(lod);
  }
}

void Lodstatus::Update() {
  if (Enablenow) {
    Enablenow = false;
    for (auto& lod : Alllodobjs) {
      if (lod) lod->SetEnabled(true);
    }
  }
  if (Disablenow) {
    Disablenow = false;
    for (auto& lod : Alllodobjs) {
      if (lod) lod->SetEnabled(false);
    }
  }
  if (Getnow) {
    Getnow = false;
    Getobjs();
  }
  if (Assignallobjectstoenabletheme) {
    Assignallobjectstoenabletheme = false;
    for (auto& lod : Alllodobjs) {
      if (!lod) continue;
      GameObject* go = lod->gameObject();
      if (_Enablethemeref) _Enablethemeref->Allthemeobjs.emplace_back(go);
      // Once off, the object is left out by a later Getobjs, as CollectActive skips inactive
      // children.
      go->SetActive(false);
    }
  }
}

}  // namespace battle
