// What the front end draws, kept as plain state: renderers with their material and primitive
// shape, lights, level-of-detail groups and the scene's fog. Headless runs only keep it.
#pragma once

#include <memory>
#include <string>

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace platform {

// A surface look: a name (for the front end and logs), a colour with alpha and an optional
// texture name.
struct Material {
  std::string name;
  Color color;
  std::string textureName;
};

// The shape a renderer draws: a primitive of a size in metres, or a named static mesh.
enum class PrimitiveType { kCube, kSphere, kCapsule, kCylinder, kPlane, kMesh };

// Base of the renderers. Disabled renderers (or renderers on inactive objects) draw nothing.
class Renderer : public Component {
 public:
  // The renderer's own material: the first call copies the shared one, so changing it (a fade,
  // a tint) affects this renderer only, as the engine's instanced materials do.
  Material& material();
  // The material possibly shared with other renderers; never null.
  const std::shared_ptr<Material>& sharedMaterial() const { return shared_; }
  // Uses `material` as is (shared); a null material is refused with a log line.
  void SetSharedMaterial(std::shared_ptr<Material> material);
  // Same as SetSharedMaterial: the next material() call makes this renderer's own copy.
  void SetMaterial(std::shared_ptr<Material> material) { SetSharedMaterial(std::move(material)); }

  PrimitiveType shape() const { return shape_; }
  // Size of the primitive in metres (box edges; diameter and height for round shapes).
  const Vector3& size() const { return size_; }
  void SetShape(PrimitiveType shape, const Vector3& size = vec3::kOne);
  // Name of the static mesh when shape() is kMesh.
  const std::string& meshName() const { return meshName_; }
  void SetMeshName(std::string name) { meshName_ = std::move(name); }

  // True when it would be drawn: enabled on an active object.
  bool isVisible() const;

 private:
  std::shared_ptr<Material> shared_ = std::make_shared<Material>();
  bool ownsMaterial_ = false;
  PrimitiveType shape_ = PrimitiveType::kCube;
  Vector3 size_{1.0f};
  std::string meshName_;
};

class MeshRenderer : public Renderer {};
// Draws an animated (skinned) model; headless it behaves as a mesh renderer.
class SkinnedMeshRenderer : public Renderer {};

enum class LightType { kDirectional, kPoint, kSpot };

class Light : public Component {
 public:
  LightType type = LightType::kDirectional;
  Color color;
  float intensity = 1.0f;   // multiplier of the colour
  float range = 10.0f;      // metres, point and spot lights
  float spotAngle = 30.0f;  // degrees, spot lights
};

// A level-of-detail group: the front end picks one of the object's detail models by distance
// while the group is enabled; switched off, every model keeps its own active flag.
class LODGroup : public Component {
 public:
  // Number of detail levels the group switches between (at least 1).
  int lodCount() const { return lodCount_; }
  void SetLodCount(int count);

 private:
  int lodCount_ = 1;
};

enum class FogMode { kLinear, kExponential, kExponentialSquared };

// The scene's fog and ambient light. Process-wide like the engine's; a scene builder sets the
// values of its scene, and Reset() brings back the defaults.
class RenderSettings {
 public:
  static bool fog();
  static void SetFog(bool on);
  static FogMode fogMode();
  static void SetFogMode(FogMode mode);
  // Linear fog: none before fogStartDistance metres, full from fogEndDistance on.
  static float fogStartDistance();
  static float fogEndDistance();
  // Each must be finite (refused with a log line otherwise).
  static void SetFogStartDistance(float metres);
  static void SetFogEndDistance(float metres);
  static const Color& fogColor();
  static void SetFogColor(const Color& c);
  // Density of the exponential modes.
  static float fogDensity();
  static void SetFogDensity(float density);
  static const Color& ambientLight();
  static void SetAmbientLight(const Color& c);
  static void Reset();
};

}  // namespace platform
