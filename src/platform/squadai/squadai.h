// The squad-combat AI package: perception, navigation, cover, aiming, firing, animation values,
// health with hit boxes, and formations.
#pragma once

#include "platform/squadai/ai_base.h"
#include "platform/squadai/ai_gun.h"
#include "platform/squadai/ai_health.h"
#include "platform/squadai/ai_target.h"
#include "platform/squadai/formation.h"
#include "platform/squadai/hit_box.h"
#include "platform/squadai/squad_hooks.h"
