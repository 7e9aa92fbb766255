// Turns a frame's draw lists into OpenGL 3.3 core draw calls: one instanced call per kind of
// shape and camera, lit by the scene's sun (with a shadow map around where the main camera
// looks) and a sky/ground ambient, fogged as the scene says; then the interface over it. Needs
// a current OpenGL 3.3 context on the calling thread.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "desktop/draw_list.h"
#include "desktop/mesh_tiles.h"
#include "desktop/text_atlas.h"

namespace desktop {

struct DrawStats {
  int drawCalls = 0;
  int instances = 0;
  int uiItems = 0;
};

// The haze lies low: it thins by e every kFogThinning metres over the ground (Lighting's
// fogFloor), so a look steeply down from high up (out of the helicopter, in the dive) crosses
// less of it than one as long along the ground, and the ground far below stays readable. A
// look along the ground, and the horizon from any height, are fogged as the scene says.
inline constexpr float kFogThinning = 200.0f;

// The metres the fog works with for a point `toEye` (metres from it to the eye) seen from an
// eye `eyeHeight` metres over the haze's floor: its distance times the haze's mean thickness
// along the way.
float FogDistance(const platform::Vector3& toEye, float eyeHeight);

// Whether `point` lies well inside the sun's shadow map of `lightViewProj` (its clip space), so
// the map casts the shadow there and a blob shadow is not wanted.
bool InShadowMap(const platform::Matrix4& lightViewProj, const platform::Vector3& point);

// The camera whose view the sun's shadow map covers and whose shapes cast into it: the busiest
// perspective one (a flat top-down map would centre the map elsewhere and cast its markers'
// shadows); null when no perspective camera sees anything.
const CameraPass* ShadowCamera(const World& world);

// The colour the sky shows in a pass's view for a look whose direction rises `y` (-1 straight
// down .. 1 straight up): the horizon's colour at and below eye level, blending into the
// overhead one within about 20 degrees; under the horizon, where the pass has level ground
// running on past the map, that ground (lit to `groundLit`) fogged by its distance.
platform::Vector3 SkyColour(const Lighting& lighting, const CameraPass& pass,
                            const platform::Vector3& groundLit, float y);

class GlRenderer {
 public:
  GlRenderer();
  ~GlRenderer();
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  // Compiles the interface's shaders and makes the shape models; false with `error` saying what
  // failed. The world's shader variants are compiled by the first frame that needs each (one
  // that cannot be is logged once and not drawn). `font` (may be null: texts are then not
  // drawn) must outlive the renderer.
  bool Init(Font* font, std::string& error);

  // Draws into the current framebuffer of `viewWidth` x `viewHeight` pixels.
  DrawStats Draw(const World& world, const std::vector<UiItem>& ui, int viewWidth, int viewHeight);

  // The sun's shadow map: on by default with a hardware OpenGL, off with a software one (Mesa's
  // llvmpipe), where it costs more than the rest of the frame; with it off, figures and the
  // helicopter have blob shadows (and keep them where the map does not reach).
  bool shadows() const { return shadows_; }
  void SetShadows(bool on) { shadows_ = on; }

  // Bytes of the models the renderer keeps in OpenGL buffers: the shapes' and the scene meshes'
  // vertices and indices, and the instance buffer at its largest.
  size_t ModelBytes() const;

  // The shader programs compiled so far: the interface's from Init, then each variant the
  // frames drawn have needed, each once.
  int ProgramsLinked() const { return programsLinked_; }

  // The framebuffer's pixels as RGBA rows, top row first, alpha 255.
  static std::vector<uint8_t> ReadPixels(int width, int height);

 private:
  struct Model {
    unsigned vao = 0, vbo = 0, ebo = 0;
    int indexCount = 0;
    size_t bytes = 0;  // of its vertex and index buffers
    float longestEdge = 0.0f;  // of its triangles, in the model's own units
    TiledMesh tiled;  // a scene mesh's tiles (their indices live in the buffer only)
  };
  Model MakeModel(const std::vector<float>& vertices, const std::vector<unsigned>& indices);
  void BindInstances(Model& model);
  Model& MeshModel(const std::shared_ptr<const platform::MeshData>& mesh);
  Model* ModelOf(const Batch& batch);
  // Uploads `count` instances and draws them with the bound program; the whole model, or only
  // the index runs in `ranges`. Returns the draw calls made.
  int DrawInstances(const Instance* instances, size_t count, Model& model,
                    const std::vector<IndexRange>* ranges = nullptr);
  // Draws a scene mesh's instances one by one, each only its tiles in the view of `viewProj`.
  int DrawMeshInView(const Instance* instances, size_t count, Model& model,
                     const platform::Matrix4& viewProj);
  // The longest edge of the model's triangles in the world, metres, under `m`.
  static float TriangleSpan(const Model& model, const platform::Matrix4& m);
  // Makes the shadow map's texture and framebuffer the first time; false when this OpenGL
  // cannot have them (said once in the log).
  bool ShadowMapReady();
  // Renders the sun's depth map; false when there is nothing to shadow or no map.
  bool DrawShadowMap(const World& world, platform::Matrix4& lightViewProj, DrawStats& stats);
  void DrawWorld(const World& world, DrawStats& stats);
  // Paints the pass's sky (and the ground past the map under its horizon) on the pixels of its
  // view that nothing has been drawn on; leaves the sky program bound.
  void DrawSky(const World& world, const CameraPass& pass, const platform::Matrix4& viewProj,
               DrawStats& stats);
  void DrawInterface(const std::vector<UiItem>& ui, int width, int height, DrawStats& stats);
  unsigned TextureOf(GlyphSet& glyphs);
  // The variant's program, compiled into `slot` on first use; 0 when it cannot be (said once).
  unsigned Compiled(unsigned& slot, const std::string& vertex, const std::string& fragment,
                    const char* what);
  unsigned WorldProgram(int fog, bool shadow, bool atVertex);
  unsigned SkyProgram();
  unsigned ShadowProgram();
  static constexpr unsigned kFailedProgram = ~0u;  // a slot whose variant did not compile

  Font* font_ = nullptr;
  // The world's shader variants by fog mode (none, linear, exponential, squared), shadow map,
  // and where the fog is worked out (per pixel, at the vertices).
  unsigned worldPrograms_[4][2][2] = {};
  unsigned uiProgram_ = 0, shadowProgram_ = 0, skyVao_ = 0;
  // The sky and its colours by the height of the look (see SkyColour), made each frame.
  unsigned skyProgram_ = 0, skyTexture_ = 0, skyVbo_ = 0, skyEbo_ = 0;
  int skyIndexCount_ = 0;
  std::vector<uint8_t> skyTexels_;
  unsigned shadowFbo_ = 0, shadowTexture_ = 0;
  bool shadowFailed_ = false;
  bool shadows_ = true;
  unsigned instanceVbo_ = 0;
  std::map<Shape, Model> shapes_;
  // Static meshes by their data; the weak pointer notices a mesh that went away.
  struct MeshEntry {
    std::weak_ptr<const platform::MeshData> data;
    Model model;
  };
  std::map<const platform::MeshData*, MeshEntry> meshes_;
  unsigned uiVao_ = 0, uiVbo_ = 0, whiteTexture_ = 0;
  std::vector<float> scratch_;
  size_t instanceBytes_ = 0;  // the instance buffer's largest upload
  int programsLinked_ = 0;
};

}  // namespace desktop
