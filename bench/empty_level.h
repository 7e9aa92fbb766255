// Level set-up shared by the benchmarks that place their own bots in "Ingame1".
#pragma once

#include "bots/aiplayerflycontroller.h"
#include "bots/spawning.h"
#include "platform/core/core.h"

namespace bench_support {

// Stops the helicopter's drops and removes the bots already dropped, one frame of `frame`
// seconds later. `from` and `ahead` get the helicopter's start on the ground and its heading
// (flat, unit length); they keep their values when the level has no helicopter.
inline void ClearHelicopterBots(platform::Engine& engine, float frame, platform::Vector3& from,
                                platform::Vector3& ahead) {
  if (bots::CreateAIfromchopper* chopper = bots::CreateAIfromchopper::Obj.get()) {
    chopper->CancelInvoke();
    chopper->Noofplayerstoinstantiate = 0;
    chopper->Playerstogerneratefornextwave = 0;
    chopper->Movechopper = false;
    from = chopper->Initilpos;
    ahead = chopper->transform()->forward();
    from.y = 0;
    ahead.y = 0;
    ahead = platform::Normalized(ahead);
  }
  for (platform::GameObject* o : engine.AllObjects()) {
    if (o->GetComponent<bots::AIplayerflycontroller>()) platform::Destroy(o);
  }
  engine.Frame(frame);
}

}  // namespace bench_support
