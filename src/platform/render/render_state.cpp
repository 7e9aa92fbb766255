/*
 * Implements the state changes behind the render types: a renderer moves between a shared material
 * and a copy of its own, detail counts are held at 1 or more, and fog and ambient light live in
 * one record used by the whole process. Refused values are logged and the earlier state stays;
 * nothing is drawn here.
 */
#include "platform/render/render_state.h"

#include <cmath>

#include "platform/core/game_object.h"
#include "platform/core/log.h"

namespace platform {
namespace {
// The object's name, for log lines.
std::string OwnerName(const Component* c) {
  return c->gameObject() ? c->gameObject()->name() : std::string("?");
}
}  // namespace

// After the copy, sharedMaterial() returns the private material too. Do not hold the returned
// reference across SetSharedMaterial, which drops this renderer's share of the object it points
// to.
Material& Renderer::material() {
  if (!ownsMaterial_) {
    shared_ = std::make_shared<Material>(*shared_);
    ownsMaterial_ = true;
  }
  return *shared_;
}

void Renderer::SetSharedMaterial(std::shared_ptr<Material> material) {
  if (!material) {
    log::Error("Renderer '{}': a null material was given; the current one is kept",
               OwnerName(this));
    return;
  }
  shared_ = std::move(material);
  // Clearing the flag makes the next material() call copy again, so edits made through it do not
  // reach other users of this material.
  ownsMaterial_ = false;
}

void Renderer::SetShape(PrimitiveType shape, const Vector3& size) {
  shape_ = shape;
  size_ = size;
}

bool Renderer::isVisible() const {
  return enabled() && gameObject() && gameObject()->activeInHierarchy();
}

void LODGroup::SetLodCount(int count) {
  if (count < 1) {
    log::Error("LODGroup '{}': {} detail levels requested; at least 1 is kept", OwnerName(this),
               count);
    // A request for 0 or -3 ends up as 1, after the log line has reported the number asked for.
    count = 1;
  }
  lodCount_ = count;
}

namespace {

struct FogState {
  bool fog = false;
  FogMode mode = FogMode::kLinear;
  float start = 0.0f;
  float end = 300.0f;
  Color color{0.5f, 0.5f, 0.5f, 1.0f};
  float density = 0.01f;
  Color ambient{0.2f, 0.2f, 0.2f, 1.0f};
};
// The colour getters return references into this record, so a held reference sees later setter
// calls and Reset().
FogState gFog;

}  // namespace

bool RenderSettings::fog() { return gFog.fog; }
void RenderSettings::SetFog(bool on) { gFog.fog = on; }
FogMode RenderSettings::fogMode() { return gFog.mode; }
void RenderSettings::SetFogMode(FogMode mode) { gFog.mode = mode; }
float RenderSettings::fogStartDistance() { return gFog.start; }
float RenderSettings::fogEndDistance() { return gFog.end; }

void RenderSettings::SetFogStartDistance(float metres) {
  // NaN and both infinities stop here, and the earlier distance stays in force.
  if (!std::isfinite(metres)) {
    log::Error("RenderSettings: fog start {} is not a number; kept {}", metres, gFog.start);
    return;
  }
  gFog.start = metres;
}

void RenderSettings::SetFogEndDistance(float metres) {
  if (!std::isfinite(metres)) {
    log::Error("RenderSettings: fog end {} is not a number; kept {}", metres, gFog.end);
    return;
  }
  gFog.end = metres;
}

const Color& RenderSettings::fogColor() { return gFog.color; }
void RenderSettings::SetFogColor(const Color& c) { gFog.color = c; }
float RenderSettings::fogDensity() { return gFog.density; }
void RenderSettings::SetFogDensity(float density) { gFog.density = density; }
const Color& RenderSettings::ambientLight() { return gFog.ambient; }
void RenderSettings::SetAmbientLight(const Color& c) { gFog.ambient = c; }
void RenderSettings::Reset() { gFog = FogState{}; }

}  // namespace platform
