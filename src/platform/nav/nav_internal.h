// Private to the navigation library and its benchmark: the Detour objects behind NavWorld.
#pragma once

class dtNavMesh;

namespace platform {
class NavWorld;
namespace detail {
// The baked mesh, or nullptr. Owned by the world.
dtNavMesh* DetourMeshOf(NavWorld& world);
}  // namespace detail
}  // namespace platform
