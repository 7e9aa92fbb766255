#include "scenes/ingame1.h"

namespace scenes {

// Placeholder until this rig is built; replaced by its issue's work.
void BuildPlayerRig(Ingame1Refs&) {}

}  // namespace scenes
