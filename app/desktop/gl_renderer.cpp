#include "desktop/gl_renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/core/log.h"
#include "platform/physics/collider.h"

namespace desktop {

using namespace platform;

namespace {

// The world's shaders come in variants, chosen by defines put before them: FOG_MODE (0 none,
// 1 linear, 2 exponential, 3 exponential squared), SHADOWS (1: the sun's shadow map decides
// where the sun lights) and FOG_AT_VERTEX (1: the fog is worked out at the vertices). A
// software OpenGL pays for every input a pixel interpolates and runs both sides of every branch,
// so each variant carries only what it uses. The light is worked out at the vertices: the shapes
// are small or flat, and the terrain's smooth normals change little across a cell, so this looks
// as lighting each pixel does. So is the fog on triangles up to kVertexFogSpan across, where the
// distance to the eye varies nearly linearly; larger ones interpolate their offset from the eye
// and take the fog per pixel.
constexpr const char* kFogKeep = R"(
#if FOG_MODE != 0
uniform vec3 uFog;  // linear: the scale and offset of the share kept; else x y unused, z density
uniform vec3 uFogColor;
// The share of a surface's colour the fog keeps at `d` metres from the eye.
float FogKeep(float d) {
#if FOG_MODE == 1
  return clamp(d * uFog.x + uFog.y, 0.0, 1.0);
#elif FOG_MODE == 2
  return exp(-uFog.z * d);
#else
  return exp(-(uFog.z * d) * (uFog.z * d));
#endif
}
uniform float uFogFloor;  // the height the haze lies on (the ground's)
// The metres the fog works with for a point `toEye` from an eye at `eyeY` (see FogDistance).
float FogDistance(vec3 toEye, float eyeY) {
  float high = max(eyeY - uFogFloor, 0.0), low = max(eyeY - toEye.y - uFogFloor, 0.0);
  float rise = high - low;
  float share = abs(rise) > 0.5 ? FOG_THIN * (exp(-low / FOG_THIN) - exp(-high / FOG_THIN)) / rise
                                : exp(-0.5 * (high + low) / FOG_THIN);
  return length(toEye) * share;
}
#endif
)";

// The defines every fogged shader starts with.
std::string FogDefines(int fog) {
  return "#version 330 core\n#define FOG_MODE " + std::to_string(fog) +
         "\n#define FOG_THIN " + std::to_string(kFogThinning) + "\n";
}

constexpr const char* kWorldVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in mat4 aModel;
layout(location = 6) in vec4 aColor;
uniform mat4 uViewProj;
uniform vec3 uTowardsSun;
uniform vec3 uSun;
uniform vec3 uAmbient;
uniform vec3 uEye;
out vec4 vColor;  // lit by the sky, and by the sun unless a shadow map decides that
#if SHADOWS
uniform mat4 uLightViewProj;
out vec4 vLight;
out vec3 vSun;    // what the sun adds where it is not in shadow
#endif
#if FOG_MODE != 0 && !FOG_AT_VERTEX
out vec3 vToEye;
#endif
void main() {
  vec4 world = aModel * vec4(aPos, 1.0);
  // The models carry no shear, so the inverse transpose is the matrix over its squared scales.
  mat3 m = mat3(aModel);
  vec3 n = normalize(m * (aNormal / vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2]))));
  float sun = max(dot(n, uTowardsSun), 0.0);
  float up = 0.5 + 0.5 * n.y;
  // Sky light from above, a little bounce from below: shaded sides keep their shape.
  vec3 ambient = max(uAmbient, vec3(0.38)) * (0.8 + 0.5 * up) + vec3(0.10, 0.11, 0.14) * up;
#if SHADOWS
  vColor = vec4(aColor.rgb * ambient, aColor.a);
  vSun = aColor.rgb * uSun * (sun * 0.85);
  vLight = uLightViewProj * world;
#else
  vColor = vec4(aColor.rgb * (ambient + uSun * (sun * 0.85)), aColor.a);
#endif
#if FOG_MODE != 0 && FOG_AT_VERTEX
  // mix(fog, lit + sun, keep) = mix(fog, lit, keep) + sun * keep
  float keep = FogKeep(FogDistance(uEye - world.xyz, uEye.y));
  vColor.rgb = mix(uFogColor, vColor.rgb, keep);
#if SHADOWS
  vSun *= keep;
#endif
#elif FOG_MODE != 0
  vToEye = uEye - world.xyz;
#endif
  gl_Position = uViewProj * world;
}
)";

constexpr const char* kWorldFragment = R"(
in vec4 vColor;
#if SHADOWS
in vec4 vLight;
in vec3 vSun;
uniform sampler2DShadow uShadow;
#endif
#if FOG_MODE != 0 && !FOG_AT_VERTEX
in vec3 vToEye;
uniform vec3 uEye;
#endif
out vec4 fragColor;
void main() {
  vec3 color = vColor.rgb;
#if FOG_MODE != 0 && !FOG_AT_VERTEX
  float keep = FogKeep(FogDistance(vToEye, uEye.y));
#else
  float keep = 1.0;
#endif
#if SHADOWS
  // The sun's shadow map (the linear compare filter softens its edge); outside it all is lit.
  vec3 p = vLight.xyz / vLight.w * 0.5 + 0.5;
  float lit = 1.0;
  if (p.x > 0.0 && p.x < 1.0 && p.y > 0.0 && p.y < 1.0 && p.z < 1.0) lit = texture(uShadow, p);
  color += vSun * lit;
#endif
#if FOG_MODE != 0 && !FOG_AT_VERTEX
  color = mix(uFogColor, color, keep);
#endif
  fragColor = vec4(color, vColor.a);
}
)";

// Triangles longer than this (metres) take the fog per pixel.
constexpr float kVertexFogSpan = 100.0f;

// The sky: a grid over the view; each point's direction picks its colour, the horizon's at and
// below eye level, blending into the overhead colour within about 20 degrees; under the horizon,
// the level ground past the map's edge, fogged by its distance. For a given eye that colour
// depends on the direction's height alone, so it is worked out once a frame for kSkyTexels
// heights (SkyColour); the grid's points look theirs up and the pixels between blend them, as
// the world's shapes carry their light and fog. A software OpenGL would otherwise pay the fog's
// exponentials, or a texture's filtering, on every pixel of sky.
constexpr const char* kSkyVertex = R"(#version 330 core
layout(location = 0) in vec2 aPos;
uniform mat4 uInvViewProj;
uniform vec3 uEye;
uniform sampler2D uSky;
out vec3 vColor;
void main() {
  vec4 far = uInvViewProj * vec4(aPos, 1.0, 1.0);
  vec3 dir = far.xyz / far.w - uEye;
  float y = dir.y * inversesqrt(dot(dir, dir));
  // The table's texel for a height y (-1..1) lies at 0.5 + 0.5 sign(y) sqrt(|y|): the most
  // texels go to the heights near the horizon, where the colours change fastest.
  vColor = textureLod(uSky, vec2(0.5 + 0.5 * sign(y) * sqrt(abs(y)), 0.5), 0.0).rgb;
  gl_Position = vec4(aPos, 1.0, 1.0);
}
)";

constexpr const char* kSkyFragment = R"(#version 330 core
in vec3 vColor;
out vec4 fragColor;
void main() { fragColor = vec4(vColor, 1.0); }
)";

// The sky's grid: rows a few pixels high, so the blend near the horizon keeps its curve.
constexpr int kSkyColumns = 4, kSkyRows = 48;
constexpr int kSkyTexels = 2048;

// Uses the same locations for position and model matrix as the world shader, so the same vertex
// arrays serve both passes; the normal and colour attributes are simply not read.
constexpr const char* kShadowVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 2) in mat4 aModel;
uniform mat4 uLightViewProj;
void main() { gl_Position = uLightViewProj * aModel * vec4(aPos, 1.0); }
)";

// Empty because the shadow framebuffer has no colour attachment: the depth written by the fixed
// pipeline is the whole result.
constexpr const char* kShadowFragment = R"(#version 330 core
void main() {}
)";

constexpr int kShadowSize = 2048;        // texels of the sun's depth map on each side
// Half the width of the square the map covers: 140 metres over 1024 texels is about 0.14 metres a
// texel. Raising it without raising kShadowSize makes shadows coarser.
constexpr float kShadowReach = 70.0f;    // metres around the point the camera looks at
constexpr float kShadowDepth = 500.0f;   // metres along the sun's rays the map spans

}  // namespace

float FogDistance(const Vector3& toEye, float eyeHeight) {
  const float high = std::max(eyeHeight, 0.0f), low = std::max(eyeHeight - toEye.y, 0.0f);
  const float rise = high - low;
  const float share =
      std::fabs(rise) > 0.5f
          ? kFogThinning * (std::exp(-low / kFogThinning) - std::exp(-high / kFogThinning)) / rise
          : std::exp(-0.5f * (high + low) / kFogThinning);
  return glm::length(toEye) * share;
}

const CameraPass* ShadowCamera(const World& world) {
  const CameraPass* busiest = nullptr;
  for (const CameraPass& pass : world.cameras) {
    if (pass.orthographic || pass.instanceCount == 0) continue;
    if (!busiest || pass.instanceCount > busiest->instanceCount) busiest = &pass;
  }
  return busiest;
}

bool InShadowMap(const Matrix4& lightViewProj, const Vector3& point) {
  // A margin inside the map's edge, where its filter still softens real shadows.
  constexpr float kInside = 0.9f;
  const Vector4 p = lightViewProj * Vector4(point, 1.0f);
  return std::fabs(p.x) < kInside * p.w && std::fabs(p.y) < kInside * p.w && std::fabs(p.z) < p.w;
}

Vector3 SkyColour(const Lighting& l, const CameraPass& pass, const Vector3& groundLit, float y) {
  const Vector3 zenith{pass.background.r, pass.background.g, pass.background.b};
  const Vector3 horizon{pass.horizon.r, pass.horizon.g, pass.horizon.b};
  const Vector3 sky = glm::mix(horizon, zenith, std::sqrt(std::clamp(y * 2.857f, 0.0f, 1.0f)));
  if (y >= 0.0f || !pass.ground || pass.eye.y <= pass.groundHeight) return sky;
  // The level ground under the horizon, `d` metres along the look, faded by the fog.
  const float d = (pass.groundHeight - pass.eye.y) / std::min(y, -1e-6f);
  const Vector3 toEye = Vector3(std::sqrt(std::max(1.0f - y * y, 0.0f)), -y, 0.0f) * d;
  float keep = 1.0f;
  if (l.fog) {
    const float f = FogDistance(toEye, pass.eye.y - l.fogFloor);
    const float span = std::max(l.fogEnd - l.fogStart, 0.001f);
    switch (l.fogMode) {
      case FogMode::kLinear: keep = std::clamp((l.fogEnd - f) / span, 0.0f, 1.0f); break;
      case FogMode::kExponential: keep = std::exp(-l.fogDensity * f); break;
      default: keep = std::exp(-(l.fogDensity * f) * (l.fogDensity * f)); break;
    }
  }
  return glm::mix(horizon, groundLit, keep);
}

namespace {

// Maps view pixels to clip space with the origin at the bottom-left: in a view 800 wide, x = 0
// becomes -1, 400 becomes 0 and 800 becomes 1.
constexpr const char* kUiVertex = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uView;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = vec4(aPos / uView * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Only the red channel is sampled, as coverage that scales the item's alpha. Glyph textures and
// the one-texel white texture are both single-channel, so texts and plain quads share this
// program.
constexpr const char* kUiFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 fragColor;
void main() { fragColor = vec4(vColor.rgb, vColor.a * texture(uTex, vUv).r); }
)";

// Returns 0 on failure, with the compiler's log in error; on success error is left untouched. The
// caller owns the shader it gets back.
unsigned Compile(GLenum type, const char* source, std::string& error) {
  const GLuint shader = glCreateShader(type);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    error = std::string("shader did not compile: ") + log;
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

unsigned Link(const char* vertex, const char* fragment, std::string& error) {
  const unsigned vs = Compile(GL_VERTEX_SHADER, vertex, error);
  if (!vs) return 0;
  const unsigned fs = Compile(GL_FRAGMENT_SHADER, fragment, error);
  if (!fs) {
    glDeleteShader(vs);
    return 0;
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // Deleting an attached shader only marks it; OpenGL frees it together with the program, so
  // nothing is left to clean up on either path below.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    error = std::string("shaders did not link: ") + log;
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

// Vertices are position and normal, six floats each.
void Push(std::vector<float>& v, Vector3 p, Vector3 n) {
  v.insert(v.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
}

// Each face has its own four corners, 24 vertices in all, because a corner shared between faces
// could carry only one normal and the edges would look rounded.
void CubeData(std::vector<float>& v, std::vector<unsigned>& idx) {
  const Vector3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const Vector3& n : normals) {
    // Picks an axis at right angles to the normal, so that a, b and n form a right-handed set and
    // the corners below run counter-clockwise seen from outside. For n = (0, 1, 0), a is (1, 0, 0)
    // and b is (0, 0, -1), and a cross b gives n back. DrawWorld culls by this winding.
    const Vector3 a = std::fabs(n.y) > 0.5f ? Vector3(1, 0, 0) : Vector3(0, 1, 0);
    const Vector3 b = glm::cross(n, a);
    // Six floats make a vertex, so this is the index of the face's first corner: after one face,
    // 24 / 6 = 4.
    const auto base = static_cast<unsigned>(v.size() / 6);
    for (const auto& [s, t] : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}) {
      Push(v, (n + a * static_cast<float>(s) + b * static_cast<float>(t)) * 0.5f, n);
    }
    idx.insert(idx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
}

void SphereData(std::vector<float>& v, std::vector<unsigned>& idx, const int kSegments = 18,
                const int kRings = 10) {
  for (int r = 0; r <= kRings; ++r) {
    const float phi = mathf::kPi * static_cast<float>(r) / kRings;
    for (int s = 0; s <= kSegments; ++s) {
      const float theta = 2 * mathf::kPi * static_cast<float>(s) / kSegments;
      const Vector3 n{std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta)};
      Push(v, n * 0.5f, n);
    }
  }
  for (int r = 0; r < kRings; ++r) {
    for (int s = 0; s < kSegments; ++s) {
      const auto a = static_cast<unsigned>(r * (kSegments + 1) + s), b = a + kSegments + 1;
      idx.insert(idx.end(), {a, a + 1, b, a + 1, b + 1, b});
    }
  }
}

void CylinderData(std::vector<float>& v, std::vector<unsigned>& idx) {
  constexpr int kSegments = 18;
  for (int s = 0; s <= kSegments; ++s) {
    const float theta = 2 * mathf::kPi * static_cast<float>(s) / kSegments;
    const Vector3 n{std::cos(theta), 0, std::sin(theta)};
    // Bottom and top vertices alternate, so segment s starts at index 2s, and its quad uses that
    // pair and the next.
    Push(v, n * 0.5f + Vector3(0, -0.5f, 0), n);
    Push(v, n * 0.5f + Vector3(0, 0.5f, 0), n);
  }
  for (unsigned s = 0; s < kSegments; ++s) {
    const unsigned a = s * 2;
    idx.insert(idx.end(), {a, a + 1, a + 2, a + 2, a + 1, a + 3});
  }
  // The caps repeat the rim vertices because their normals point along y and not outwards. y * 2
  // turns -0.5 and 0.5 into the unit normals -1 and 1.
  for (float y : {-0.5f, 0.5f}) {
    const auto centre = static_cast<unsigned>(v.size() / 6);
    Push(v, {0, y, 0}, {0, y * 2, 0});
    for (int s = 0; s <= kSegments; ++s) {
      const float theta = 2 * mathf::kPi * static_cast<float>(s) / kSegments;
      Push(v, {0.5f * std::cos(theta), y, 0.5f * std::sin(theta)}, {0, y * 2, 0});
    }
    for (unsigned s = 0; s < kSegments; ++s) {
      // The rim runs in the same direction on both caps, so the top one swaps its last two indices
      // to face up instead of into the cylinder.
      if (y > 0.0f) {
        idx.insert(idx.end(), {centre, centre + 2 + s, centre + 1 + s});
      } else {
        idx.insert(idx.end(), {centre, centre + 1 + s, centre + 2 + s});
      }
    }
  }
}

void PlaneData(std::vector<float>& v, std::vector<unsigned>& idx) {
  for (const auto& [x, z] : {std::pair{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}}) {
    Push(v, {x, 0, z}, {0, 1, 0});
  }
  // This order makes the plane face +y. Culling in DrawWorld hides it from below.
  idx.insert(idx.end(), {0, 2, 1, 0, 3, 2});
}

}  // namespace

GlRenderer::GlRenderer() = default;

GlRenderer::~GlRenderer() {
  auto drop = [](Model& m) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ebo);
  };
  for (auto& [shape, model] : shapes_) drop(model);
  for (auto& [key, entry] : meshes_) drop(entry.model);
  for (auto& byShadow : worldPrograms_) {
    for (auto& variants : byShadow) {
      for (unsigned program : variants) {
        if (program && program != kFailedProgram) glDeleteProgram(program);
      }
    }
  }
  if (uiProgram_) glDeleteProgram(uiProgram_);
  if (shadowProgram_ && shadowProgram_ != kFailedProgram) glDeleteProgram(shadowProgram_);
  if (skyProgram_ && skyProgram_ != kFailedProgram) glDeleteProgram(skyProgram_);
  if (skyTexture_) glDeleteTextures(1, &skyTexture_);
  if (skyVao_) glDeleteVertexArrays(1, &skyVao_);
  if (skyVbo_) glDeleteBuffers(1, &skyVbo_);
  if (skyEbo_) glDeleteBuffers(1, &skyEbo_);
  if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
  if (shadowTexture_) glDeleteTextures(1, &shadowTexture_);
  if (instanceVbo_) glDeleteBuffers(1, &instanceVbo_);
  if (uiVbo_) glDeleteBuffers(1, &uiVbo_);
  if (uiVao_) glDeleteVertexArrays(1, &uiVao_);
  if (whiteTexture_) glDeleteTextures(1, &whiteTexture_);
}

unsigned GlRenderer::Compiled(unsigned& slot, const std::string& vertex,
                              const std::string& fragment, const char* what) {
  if (slot == kFailedProgram) return 0;
  if (slot) return slot;
  std::string error;
  slot = Link(vertex.c_str(), fragment.c_str(), error);
  if (!slot) {
    log::Error("the {} shader cannot be used, so it is not drawn: {}", what, error);
    slot = kFailedProgram;
    return 0;
  }
  ++programsLinked_;
  return slot;
}

unsigned GlRenderer::WorldProgram(int fog, bool shadow, bool atVertex) {
  unsigned& slot = worldPrograms_[fog][shadow ? 1 : 0][atVertex ? 1 : 0];
  if (slot) return slot == kFailedProgram ? 0 : slot;
  const std::string defines = FogDefines(fog) + "#define SHADOWS " + (shadow ? "1" : "0") +
                              "\n#define FOG_AT_VERTEX " + (atVertex ? "1" : "0") + "\n" +
                              kFogKeep;
  return Compiled(slot, defines + kWorldVertex, defines + kWorldFragment, "world");
}

unsigned GlRenderer::SkyProgram() {
  return Compiled(skyProgram_, kSkyVertex, kSkyFragment, "sky");
}

unsigned GlRenderer::ShadowProgram() {
  return Compiled(shadowProgram_, kShadowVertex, kShadowFragment, "shadow map");
}

bool GlRenderer::Init(Font* font, std::string& error) {
  font_ = font;
  // The interface's program is made now: every frame draws it, and a driver that cannot
  // compile it cannot show the game. The world's, sky's and shadow map's many variants are
  // compiled the first time a frame needs each (a menu needs few of them), so the window
  // shows its first frame sooner.
  uiProgram_ = Link(kUiVertex, kUiFragment, error);
  if (!uiProgram_) return false;
  ++programsLinked_;
  glGenTextures(1, &skyTexture_);
  glBindTexture(GL_TEXTURE_2D, skyTexture_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSkyTexels, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  {
    std::vector<float> grid;
    std::vector<unsigned> cells;
    for (int r = 0; r <= kSkyRows; ++r) {
      for (int c = 0; c <= kSkyColumns; ++c) {
        grid.push_back(-1.0f + 2.0f * static_cast<float>(c) / kSkyColumns);
        grid.push_back(-1.0f + 2.0f * static_cast<float>(r) / kSkyRows);
      }
    }
    for (int r = 0; r < kSkyRows; ++r) {
      for (int c = 0; c < kSkyColumns; ++c) {
        const auto a = static_cast<unsigned>(r * (kSkyColumns + 1) + c), b = a + kSkyColumns + 1;
        cells.insert(cells.end(), {a, a + 1, b + 1, a, b + 1, b});
      }
    }
    glGenVertexArrays(1, &skyVao_);
    glBindVertexArray(skyVao_);
    glGenBuffers(1, &skyVbo_);
    glBindBuffer(GL_ARRAY_BUFFER, skyVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(grid.size() * sizeof(float)),
                 grid.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
    glGenBuffers(1, &skyEbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, skyEbo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(cells.size() * sizeof(unsigned)),
                 cells.data(), GL_STATIC_DRAW);
    skyIndexCount_ = static_cast<int>(cells.size());
    glBindVertexArray(0);
  }
  // A software OpenGL spends more on the shadow map than on the rest of the frame.
  const std::string renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  shadows_ = renderer.find("llvmpipe") == std::string::npos &&
             renderer.find("softpipe") == std::string::npos &&
             renderer.find("SWR") == std::string::npos;
  glGenBuffers(1, &instanceVbo_);
  std::vector<float> v;
  std::vector<unsigned> i;
  CubeData(v, i);
  shapes_[Shape::kCube] = MakeModel(v, i);
  v.clear(), i.clear();
  SphereData(v, i);
  shapes_[Shape::kSphere] = MakeModel(v, i);
  v.clear(), i.clear();
  SphereData(v, i, 8, 5);
  shapes_[Shape::kBall] = MakeModel(v, i);
  v.clear(), i.clear();
  CylinderData(v, i);
  shapes_[Shape::kCylinder] = MakeModel(v, i);
  v.clear(), i.clear();
  PlaneData(v, i);
  shapes_[Shape::kPlane] = MakeModel(v, i);

  glGenVertexArrays(1, &uiVao_);
  glGenBuffers(1, &uiVbo_);
  glBindVertexArray(uiVao_);
  glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
  constexpr GLsizei kStride = 8 * sizeof(float);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, kStride, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, kStride, reinterpret_cast<void*>(2 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, kStride, reinterpret_cast<void*>(4 * sizeof(float)));
  glBindVertexArray(0);

  const uint8_t white = 255;
  glGenTextures(1, &whiteTexture_);
  glBindTexture(GL_TEXTURE_2D, whiteTexture_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, 1, 1, 0, GL_RED, GL_UNSIGNED_BYTE, &white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  const GLenum status = glGetError();
  if (status != GL_NO_ERROR) {
    error = "OpenGL reported error " + std::to_string(status) + " while setting up";
    return false;
  }
  return true;
}

GlRenderer::Model GlRenderer::MakeModel(const std::vector<float>& vertices,
                                        const std::vector<unsigned>& indices) {
  Model m;
  glGenVertexArrays(1, &m.vao);
  glGenBuffers(1, &m.vbo);
  glGenBuffers(1, &m.ebo);
  glBindVertexArray(m.vao);
  glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)),
               vertices.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                        reinterpret_cast<void*>(3 * sizeof(float)));
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(unsigned)),
               indices.data(), GL_STATIC_DRAW);
  m.indexCount = static_cast<int>(indices.size());
  m.bytes = vertices.size() * sizeof(float) + indices.size() * sizeof(unsigned);
  for (size_t t = 0; t + 2 < indices.size(); t += 3) {
    for (int e = 0; e < 3; ++e) {
      const size_t a = indices[t + static_cast<size_t>(e)] * 6u, b = indices[t + static_cast<size_t>((e + 1) % 3)] * 6u;
      const Vector3 pa{vertices[a], vertices[a + 1], vertices[a + 2]};
      const Vector3 pb{vertices[b], vertices[b + 1], vertices[b + 2]};
      m.longestEdge = std::max(m.longestEdge, glm::distance(pa, pb));
    }
  }
  BindInstances(m);
  glBindVertexArray(0);
  return m;
}

// Per-instance attributes: the model matrix in four columns, then the colour.
void GlRenderer::BindInstances(Model& m) {
  glBindVertexArray(m.vao);
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
  // Twenty floats an instance: column c starts at byte 16c, so the colour (c = 4) sits at byte 64
  // and goes to location 6. DrawBatch must pack in the same layout. The vertex array remembers the
  // buffer's name, so DrawBatch can refill the buffer without setting these pointers again.
  constexpr GLsizei kStride = 20 * sizeof(float);
  for (int c = 0; c < 5; ++c) {
    const auto location = static_cast<GLuint>(2 + c);
    glEnableVertexAttribArray(location);
    glVertexAttribPointer(location, 4, GL_FLOAT, GL_FALSE, kStride,
                          reinterpret_cast<void*>(static_cast<size_t>(c) * 4 * sizeof(float)));
    // Advances the attribute once per instance instead of once per vertex.
    glVertexAttribDivisor(location, 1);
  }
}

GlRenderer::Model& GlRenderer::MeshModel(const std::shared_ptr<const MeshData>& mesh) {
  auto it = meshes_.find(mesh.get());
  if (it != meshes_.end() && it->second.data.lock() == mesh) return it->second.model;
  if (it != meshes_.end()) {
    glDeleteVertexArrays(1, &it->second.model.vao);
    glDeleteBuffers(1, &it->second.model.vbo);
    glDeleteBuffers(1, &it->second.model.ebo);
    meshes_.erase(it);
  }
  // Smooth normals: each vertex takes the area-weighted normals of its triangles. The
  // triangles go tile by tile, so a view draws only the runs of the tiles it sees.
  TiledMesh tiled = TileMesh(*mesh);
  const size_t count = mesh->vertices.size();
  std::vector<Vector3> normals(count, Vector3(0.0f));
  for (size_t t = 0; t + 2 < tiled.indices.size(); t += 3) {
    const Vector3& a = mesh->vertices[tiled.indices[t]];
    const Vector3 n = glm::cross(mesh->vertices[tiled.indices[t + 1]] - a,
                                 mesh->vertices[tiled.indices[t + 2]] - a);
    for (size_t k = t; k < t + 3; ++k) normals[tiled.indices[k]] += n;
  }
  std::vector<float> v;
  v.reserve(count * 6);
  for (size_t k = 0; k < count; ++k) {
    const float len = glm::length(normals[k]);
    Push(v, mesh->vertices[k], len > 0.0f ? normals[k] / len : Vector3(0, 1, 0));
  }
  std::vector<unsigned> indices = std::move(tiled.indices);
  tiled.indices.clear();
  MeshEntry entry{mesh, MakeModel(v, indices)};
  entry.model.tiled = std::move(tiled);
  return meshes_.emplace(mesh.get(), std::move(entry)).first->second.model;
}

// Null only for a triangle batch without a mesh; callers skip such a batch.
GlRenderer::Model* GlRenderer::ModelOf(const Batch& batch) {
  if (batch.shape != Shape::kTriangles) return &shapes_[batch.shape];
  return batch.mesh ? &MeshModel(batch.mesh) : nullptr;
}

float GlRenderer::TriangleSpan(const Model& model, const Matrix4& m) {
  const float stretch = std::max({glm::length(Vector3(m[0])), glm::length(Vector3(m[1])),
                                  glm::length(Vector3(m[2]))});
  return model.longestEdge * stretch;
}

int GlRenderer::DrawInstances(const Instance* instances, size_t count, Model& model,
                              const std::vector<IndexRange>* ranges) {
  scratch_.resize(count * 20);
  float* out = scratch_.data();
  for (size_t k = 0; k < count; ++k) {
    const Instance& inst = instances[k];
    std::memcpy(out, glm::value_ptr(inst.model), 16 * sizeof(float));
    out[16] = inst.color.r;
    out[17] = inst.color.g;
    out[18] = inst.color.b;
    out[19] = inst.color.a;
    out += 20;
  }
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(scratch_.size() * sizeof(float)),
               scratch_.data(), GL_STREAM_DRAW);
  instanceBytes_ = std::max(instanceBytes_, scratch_.size() * sizeof(float));
  glBindVertexArray(model.vao);
  if (!ranges) {
    glDrawElementsInstanced(GL_TRIANGLES, model.indexCount, GL_UNSIGNED_INT, nullptr,
                            static_cast<GLsizei>(count));
    return 1;
  }
  for (const IndexRange& r : *ranges) {
    glDrawElementsInstanced(GL_TRIANGLES, r.count, GL_UNSIGNED_INT,
                            reinterpret_cast<void*>(static_cast<size_t>(r.first) * sizeof(unsigned)),
                            static_cast<GLsizei>(count));
  }
  return static_cast<int>(ranges->size());
}

int GlRenderer::DrawMeshInView(const Instance* instances, size_t count, Model& model,
                               const Matrix4& viewProj) {
  int calls = 0;
  for (size_t k = 0; k < count; ++k) {
    const std::vector<IndexRange> ranges = VisibleRanges(model.tiled, viewProj * instances[k].model);
    if (!ranges.empty()) calls += DrawInstances(instances + k, 1, model, &ranges);
  }
  return calls;
}

bool GlRenderer::ShadowMapReady() {
  if (shadowFbo_) return true;
  if (shadowFailed_) return false;
  // Made on first use: 16 MB of depth that a software OpenGL, which leaves it off, never needs.
  glGenTextures(1, &shadowTexture_);
  glBindTexture(GL_TEXTURE_2D, shadowTexture_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowSize, kShadowSize, 0,
               GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glBindTexture(GL_TEXTURE_2D, 0);
  glGenFramebuffers(1, &shadowFbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture_, 0);
  glDrawBuffer(GL_NONE);
  glReadBuffer(GL_NONE);
  const bool ready = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!ready) {
    log::Warning("the sun's shadow map is not available on this OpenGL; drawing blob shadows");
    glDeleteFramebuffers(1, &shadowFbo_);
    glDeleteTextures(1, &shadowTexture_);
    shadowFbo_ = shadowTexture_ = 0;
    shadowFailed_ = true;
  }
  return ready;
}

bool GlRenderer::DrawShadowMap(const World& world, Matrix4& lightViewProj, DrawStats& stats) {
  if (!shadows_ || !ShadowMapReady()) return false;
  // The sun's view around the point the eye's camera looks at.
  const CameraPass* busiest = ShadowCamera(world);
  if (!busiest) return false;
  const Vector3 towards = glm::normalize(world.lighting.towardsSun);
  if (towards.y <= 0.05f) return false;  // a sun at or under the horizon casts nothing useful
  const Matrix4 cameraWorld = glm::inverse(busiest->view);
  const Vector3 forward = -Vector3(cameraWorld[2]);
  const Vector3 centre = busiest->eye + forward * (kShadowReach * 0.5f);
  const Vector3 up = std::fabs(towards.y) > 0.99f ? Vector3(0, 0, 1) : Vector3(0, 1, 0);
  const Matrix4 lightView =
      glm::lookAt(centre + towards * (kShadowDepth * 0.5f), centre, up);
  const Matrix4 lightProjection =
      glm::ortho(-kShadowReach, kShadowReach, -kShadowReach, kShadowReach, 0.0f, kShadowDepth);
  lightViewProj = lightProjection * lightView;

  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  glViewport(0, 0, kShadowSize, kShadowSize);
  glDisable(GL_SCISSOR_TEST);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  glDisable(GL_CULL_FACE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(2.0f, 4.0f);  // keeps lit surfaces from shadowing themselves
  const unsigned shadowProgram = ShadowProgram();
  glUseProgram(shadowProgram);
  glUniformMatrix4fv(glGetUniformLocation(shadowProgram, "uLightViewProj"), 1, GL_FALSE,
                     glm::value_ptr(lightViewProj));
  for (const Batch& batch : busiest->batches) {
    // The terrain only receives: its gentle hills would cost the whole map's area to cast.
    if (batch.instances.empty() || batch.transparent || batch.shape == Shape::kTriangles) continue;
    Model* model = ModelOf(batch);
    if (!model) continue;
    DrawInstances(batch.instances.data(), batch.instances.size(), *model);
    ++stats.drawCalls;
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return true;
}

void GlRenderer::DrawWorld(const World& world, DrawStats& stats) {
  const Lighting& l = world.lighting;
  Matrix4 lightViewProj(1.0f);
  const bool shadows = DrawShadowMap(world, lightViewProj, stats);
  const int fogMode = !l.fog ? 0 : l.fogMode == FogMode::kLinear ? 1
                                 : l.fogMode == FogMode::kExponential ? 2 : 3;
  // [0]: fog per pixel, [1]: fog at the vertices. A frame without cameras (pages alone) needs
  // neither compiled.
  const bool cameras = !world.cameras.empty();
  const unsigned programs[2] = {cameras ? WorldProgram(fogMode, shadows, false) : 0u,
                                cameras ? WorldProgram(fogMode, shadows, true) : 0u};
  // Linear fog keeps (end - d) / (end - start) of a colour: d times a scale plus an offset.
  const float span = std::max(l.fogEnd - l.fogStart, 0.001f);
  for (unsigned program : programs) {
    if (!program) continue;
    glUseProgram(program);
    if (shadows) {
      glUniform1i(glGetUniformLocation(program, "uShadow"), 1);
      glUniformMatrix4fv(glGetUniformLocation(program, "uLightViewProj"), 1, GL_FALSE,
                         glm::value_ptr(lightViewProj));
    }
    glUniform3f(glGetUniformLocation(program, "uTowardsSun"), l.towardsSun.x, l.towardsSun.y,
                l.towardsSun.z);
    glUniform3f(glGetUniformLocation(program, "uSun"), l.sun.r, l.sun.g, l.sun.b);
    glUniform3f(glGetUniformLocation(program, "uAmbient"), l.ambient.r, l.ambient.g, l.ambient.b);
    glUniform3f(glGetUniformLocation(program, "uFog"), -1.0f / span, l.fogEnd / span, l.fogDensity);
    glUniform1f(glGetUniformLocation(program, "uFogFloor"), l.fogFloor);
    glUniform3f(glGetUniformLocation(program, "uFogColor"), l.fogColor.r, l.fogColor.g,
                l.fogColor.b);
  }
  if (shadows) {
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowTexture_);
    glActiveTexture(GL_TEXTURE0);
  }

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  // Every model turns its triangles counter-clockwise seen from outside (by the right-hand
  // rule); the engine's mirrored z axis shows them clockwise. Only outsides are drawn, so a
  // camera inside a shape (the helicopter's cabin) sees out.
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CW);
  std::vector<Instance> small, large, outside;
  // Points the programs at a pass's view.
  auto begin = [&](const CameraPass& pass) {
    glViewport(pass.x, pass.y, pass.width, pass.height);
    const Matrix4 vp = pass.projection * pass.view;
    for (unsigned program : programs) {
      glUseProgram(program);
      glUniformMatrix4fv(glGetUniformLocation(program, "uViewProj"), 1, GL_FALSE,
                         glm::value_ptr(vp));
      glUniform3f(glGetUniformLocation(program, "uEye"), pass.eye.x, pass.eye.y, pass.eye.z);
    }
    return vp;
  };
  unsigned current = programs[1];
  auto use = [&](unsigned program) {
    if (program == current) return;
    glUseProgram(program);
    current = program;
  };
  // The pass's opaque batches, or its blended ones.
  auto drawBatches = [&](const CameraPass& pass, bool blended) {
    current = programs[1];
    glUseProgram(current);
    for (const Batch& batch : pass.batches) {
      if (batch.transparent != blended || batch.instances.empty()) continue;
      Model* model = ModelOf(batch);
      if (!model) continue;
      if (batch.transparent) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
      } else {
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
      }
      const std::vector<Instance>* source = &batch.instances;
      if (shadows && batch.blobShadow) {
        // Where the shadow map reaches, it casts the figures' shadows; the blobs stay outside.
        outside.clear();
        for (const Instance& inst : batch.instances) {
          if (!InShadowMap(lightViewProj, Vector3(inst.model[3]))) outside.push_back(inst);
        }
        source = &outside;
        if (outside.empty()) continue;
      }
      // Instances whose triangles span more than the vertex fog's reach take it per pixel.
      // Blended ones keep their back-to-front order, so they are never split.
      large.clear();
      const Instance* first = source->data();
      size_t count = source->size();
      small.clear();
      if (fogMode != 0) {
        bool anyLarge = false;
        for (const Instance& inst : *source) {
          if (TriangleSpan(*model, inst.model) > kVertexFogSpan) anyLarge = true;
        }
        if (anyLarge && batch.transparent) {
          count = 0;
          large = *source;
        } else if (anyLarge) {
          for (const Instance& inst : *source) {
            (TriangleSpan(*model, inst.model) > kVertexFogSpan ? large : small).push_back(inst);
          }
          first = small.data();
          count = small.size();
        }
      }
      // A scene mesh draws only its tiles in the pass's view.
      const Matrix4 vp = pass.projection * pass.view;
      auto draw = [&](const Instance* from, size_t n) {
        stats.drawCalls += batch.shape == Shape::kTriangles ? DrawMeshInView(from, n, *model, vp)
                                                            : DrawInstances(from, n, *model);
      };
      if (count > 0) {
        use(programs[1]);
        draw(first, count);
      }
      if (!large.empty()) {
        use(programs[0]);
        draw(large.data(), large.size());
      }
      stats.instances += static_cast<int>(source->size());
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  };
  const std::vector<CameraPass>& passes = world.cameras;
  for (size_t head = 0; head < passes.size();) {
    // A pass that clears, and the passes after it that draw over the same rectangle (a
    // distant-scenery camera under the main one): each later one must cover the ones before
    // it. Drawn the other way round, the last first, each in its own slice of the depth range
    // nearer than the earlier ones', a pass only fills the pixels the later ones left empty:
    // the same picture, but the distant pass and the sky no longer shade the pixels the near
    // world hides.
    size_t end = head + 1;
    while (end < passes.size() && !passes[end].clearColor && passes[end].x == passes[head].x &&
           passes[end].y == passes[head].y && passes[end].width == passes[head].width &&
           passes[end].height == passes[head].height) {
      ++end;
    }
    const CameraPass& first = passes[head];
    const auto slices = static_cast<double>(end - head);
    auto slice = [&](size_t k) {  // the earliest pass the farthest slice, ending at 1
      const double index = static_cast<double>(k - head);
      glDepthRange((slices - 1.0 - index) / slices, (slices - index) / slices);
    };
    glEnable(GL_SCISSOR_TEST);
    glScissor(first.x, first.y, first.width, first.height);
    glDepthMask(GL_TRUE);
    if (first.clearColor) {
      glClearColor(first.background.r, first.background.g, first.background.b, 1.0f);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else {
      glClear(GL_DEPTH_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);
    for (size_t k = end; k-- > head;) {
      slice(k);
      begin(passes[k]);
      drawBatches(passes[k], false);
    }
    // The sky on the pixels no pass drew on, at the far end of the first pass's slice; then
    // the blended shapes, the earliest pass's first, each over what lies in front of it.
    slice(head);
    const Matrix4 vp = begin(first);
    if (first.sky) DrawSky(world, first, vp, stats);
    for (size_t k = head; k < end; ++k) {
      slice(k);
      begin(passes[k]);
      drawBatches(passes[k], true);
    }
    head = end;
  }
  glDepthRange(0.0, 1.0);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glBindVertexArray(0);
}

void GlRenderer::DrawSky(const World& world, const CameraPass& pass, const Matrix4& viewProj,
                         DrawStats& stats) {
  const Lighting& l = world.lighting;
  const unsigned program = SkyProgram();
  if (!program) return;
  // Level ground lit as the world's shader lights a surface facing straight up.
  const Vector3 ambient = glm::max(Vector3(l.ambient.r, l.ambient.g, l.ambient.b), Vector3(0.38f)) * 1.3f +
                          Vector3(0.10f, 0.11f, 0.14f);
  const float sun = std::max(glm::normalize(l.towardsSun).y, 0.0f) * 0.85f;
  const Vector3 light = ambient + Vector3(l.sun.r, l.sun.g, l.sun.b) * sun;
  const Vector3 groundLit = Vector3(pass.groundColor.r, pass.groundColor.g, pass.groundColor.b) * light;
  skyTexels_.resize(static_cast<size_t>(kSkyTexels) * 4);
  for (int i = 0; i < kSkyTexels; ++i) {
    const float s = 2.0f * (static_cast<float>(i) + 0.5f) / kSkyTexels - 1.0f;
    const Vector3 c = SkyColour(l, pass, groundLit, s * std::fabs(s));
    for (int k = 0; k < 3; ++k) {
      skyTexels_[static_cast<size_t>(i) * 4 + static_cast<size_t>(k)] =
          static_cast<uint8_t>(std::lround(std::clamp(c[k], 0.0f, 1.0f) * 255.0f));
    }
    skyTexels_[static_cast<size_t>(i) * 4 + 3] = 255;
  }
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, skyTexture_);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kSkyTexels, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                  skyTexels_.data());
  glUseProgram(program);
  glUniform1i(glGetUniformLocation(program, "uSky"), 0);
  const Matrix4 inverse = glm::inverse(viewProj);
  glUniformMatrix4fv(glGetUniformLocation(program, "uInvViewProj"), 1, GL_FALSE,
                     glm::value_ptr(inverse));
  glUniform3f(glGetUniformLocation(program, "uEye"), pass.eye.x, pass.eye.y, pass.eye.z);
  // At the far plane, only where the depth is still the cleared one; nothing written.
  glDepthMask(GL_FALSE);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glBindVertexArray(skyVao_);
  glDrawElements(GL_TRIANGLES, skyIndexCount_, GL_UNSIGNED_INT, nullptr);
  ++stats.drawCalls;
  glEnable(GL_CULL_FACE);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
}

// Uploads a glyph set's coverage once and stores the handle in the set itself, so later calls
// return at once. A first call binds the new texture, which does not disturb a pending batch,
// since flush binds its own.
unsigned GlRenderer::TextureOf(GlyphSet& glyphs) {
  if (glyphs.texture) return glyphs.texture;
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  // The rows are tightly packed single bytes; the default alignment of 4 would skew any atlas
  // whose width is not a multiple of 4.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, glyphs.width, glyphs.height, 0, GL_RED, GL_UNSIGNED_BYTE,
               glyphs.alpha.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glyphs.texture = texture;
  return texture;
}

// Paints in list order without a depth test, so later items cover earlier ones and must not be
// reordered to save draws. A quad, two texts of one size and another quad take three draws.
void GlRenderer::DrawInterface(const std::vector<UiItem>& ui, int width, int height,
                               DrawStats& stats) {
  glViewport(0, 0, width, height);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(uiProgram_);
  glUniform2f(glGetUniformLocation(uiProgram_, "uView"), static_cast<float>(width),
              static_cast<float>(height));
  glUniform1i(glGetUniformLocation(uiProgram_, "uTex"), 0);
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(uiVao_);
  glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);

  // Consecutive items with one texture go in one draw.
  std::vector<float>& v = scratch_;
  // scratch_ is shared with DrawBatch to reuse its memory; each fills it afresh, so nothing
  // carries over.
  v.clear();
  unsigned current = whiteTexture_;
  auto flush = [&]() {
    // Happens when the texture changes before anything was collected, for example when the first
    // item is a text.
    if (v.empty()) return;
    glBindTexture(GL_TEXTURE_2D, current);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(),
                 GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(v.size() / 8));
    ++stats.drawCalls;
    v.clear();
  };
  auto vertex = [&](Vector2 p, float u, float t, const Color& c) {
    v.insert(v.end(), {p.x, p.y, u, t, c.r, c.g, c.b, c.a});
  };
  for (const UiItem& item : ui) {
    ++stats.uiItems;
    if (item.kind == UiItem::Kind::kQuad) {
      if (current != whiteTexture_) {
        flush();
        current = whiteTexture_;
      }
      const auto& c = item.corners;
      // Two triangles, corners 0-1-2 and 0-2-3. Any texture coordinate would do, since the white
      // texture has a single texel.
      vertex(c[0], 0, 0, item.color);
      vertex(c[1], 0, 0, item.color);
      vertex(c[2], 0, 0, item.color);
      vertex(c[0], 0, 0, item.color);
      vertex(c[2], 0, 0, item.color);
      vertex(c[3], 0, 0, item.color);
      continue;
    }
    if (!font_) continue;
    GlyphSet& glyphs = font_->Glyphs(item.pixelSize);
    const unsigned texture = TextureOf(glyphs);
    // Flushing must come before the switch, as the vertices collected so far belong to the old
    // texture.
    if (texture != current) {
      flush();
      current = texture;
    }
    for (const GlyphQuad& q : LayoutText(glyphs, item.text, item.pixelSize, item.corners, item.alignment)) {
      // The y0 edge takes v1 and the y1 edge v0, because the texture's v runs opposite to the
      // interface's y.
      vertex({q.x0, q.y0}, q.u0, q.v1, item.color);
      vertex({q.x0, q.y1}, q.u0, q.v0, item.color);
      vertex({q.x1, q.y1}, q.u1, q.v0, item.color);
      vertex({q.x0, q.y0}, q.u0, q.v1, item.color);
      vertex({q.x1, q.y1}, q.u1, q.v0, item.color);
      vertex({q.x1, q.y0}, q.u1, q.v1, item.color);
    }
  }
  flush();
  glBindVertexArray(0);
  glDisable(GL_BLEND);
}

DrawStats GlRenderer::Draw(const World& world, const std::vector<UiItem>& ui, int viewWidth,
                           int viewHeight) {
  DrawStats stats;
  glViewport(0, 0, viewWidth, viewHeight);
  if (world.cameras.empty()) {
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  DrawWorld(world, stats);
  DrawInterface(ui, viewWidth, viewHeight, stats);
  // Hands the frame to the driver. A window's swap would do it, but a hidden one's swap (SDL's
  // offscreen driver, an EGL pbuffer) hands over nothing, and a software OpenGL then keeps
  // every frame's commands and buffers: 2 GB over a level's 3000 frames.
  glFlush();
  return stats;
}

size_t GlRenderer::ModelBytes() const {
  size_t bytes = instanceBytes_;
  for (const auto& [shape, model] : shapes_) bytes += model.bytes;
  for (const auto& [key, entry] : meshes_) bytes += entry.model.bytes;
  return bytes;
}

// Returns tightly packed RGBA rows, top row first, from the framebuffer currently bound for
// reading.
std::vector<uint8_t> GlRenderer::ReadPixels(int width, int height) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  // OpenGL's rows start at the bottom; pictures start at the top.
  const size_t row = static_cast<size_t>(width) * 4;
  std::vector<uint8_t> flipped(pixels.size());
  for (int y = 0; y < height; ++y) {
    // For a height of 600, output row 0 comes from OpenGL's row 599.
    std::memcpy(flipped.data() + static_cast<size_t>(y) * row,
                pixels.data() + static_cast<size_t>(height - 1 - y) * row, row);
  }
  // Blending also changes the framebuffer's alpha, so it is overwritten to make the picture
  // opaque.
  for (size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
  return flipped;
}

}  // namespace desktop
