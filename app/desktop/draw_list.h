// What one frame shows, read from the scene's state: for every camera the shapes it sees,
// grouped so each kind of shape is one instanced draw, and the interface as a list of coloured
// quads and texts in drawing order. Building it needs no window, so tests check it headless;
// the OpenGL renderer only turns it into draw calls.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/render_state.h"
#include "platform/ui/graphic.h"

namespace platform {
struct MeshData;
}

namespace desktop {

// The shapes the renderer keeps one model of. Capsules are drawn as a cylinder between two
// spheres, so their round ends stay round however long they are.
// kBall is a coarser sphere for small parts (heads, hands), where the round one's triangles
// would cost more than they show.
enum class Shape { kCube, kSphere, kCylinder, kPlane, kTriangles, kBall };

struct Instance {
  platform::Matrix4 model{1.0f};  // unit shape to world
  platform::Color color;
};

struct Batch {
  Shape shape = Shape::kCube;
  // The triangles of a kTriangles batch (in the object's own space), shared with its collider.
  std::shared_ptr<const platform::MeshData> mesh;
  bool transparent = false;  // alpha below 1: drawn after the opaque batches, blended
  // Blob shadows (FigureShape::blobShadow): the renderer leaves out those the sun's shadow map
  // covers.
  bool blobShadow = false;
  std::vector<Instance> instances;
};

// One camera's view. Pixel rectangles have their origin at the bottom-left of the view.
struct CameraPass {
  platform::Matrix4 view{1.0f};        // world to the camera's space (OpenGL's: looking down -z)
  platform::Matrix4 projection{1.0f};  // OpenGL clip space
  platform::Vector3 eye{0.0f};
  int x = 0, y = 0, width = 1, height = 1;
  bool clearColor = true;  // false: draws over the cameras before it, clearing depth only
  bool orthographic = false;  // a flat projection (the map's top-down camera)
  platform::Color background;
  // Perspective views that clear paint a sky: `background` overhead, fading to `horizon` (the
  // fog's colour when there is fog, so fogged ground meets the sky without an edge; else the
  // background paled).
  bool sky = false;
  platform::Color horizon;
  // With `sky`, the ground past the map's edge: a level plane at `groundHeight` in
  // `groundColor`, painted with the sky under the horizon and fogged like the world, so the
  // ground runs on into the fog and no edge of the map shows from any altitude.
  bool ground = false;
  float groundHeight = 0.0f;
  platform::Color groundColor;
  std::vector<Batch> batches;  // opaque ones first
  int instanceCount = 0;
};

struct Lighting {
  platform::Vector3 towardsSun{0.3f, 0.8f, 0.5f};  // unit vector from the ground to the light
  platform::Color sun{1.0f, 0.96f, 0.88f, 1.0f};   // colour times intensity
  platform::Color ambient{0.35f, 0.38f, 0.45f, 1.0f};
  bool fog = false;
  platform::FogMode fogMode = platform::FogMode::kLinear;
  float fogStart = 0.0f, fogEnd = 300.0f, fogDensity = 0.01f;
  float fogFloor = 0.0f;  // the height (metres) the haze lies on and thins above: the ground's
  platform::Color fogColor{0.5f, 0.5f, 0.5f, 1.0f};
};

struct World {
  Lighting lighting;
  std::vector<CameraPass> cameras;  // in drawing order (by depth)
};

// What of the world to draw, as bits: the scenery (ground, buildings and every shape not
// below), the figures (soldiers, canopies, the helicopter, the town's people and cars) and the
// effects (bullets, flashes, blasts, hits, cases). A frame draws them all; the bench draws one
// at a time to tell what each costs.
enum WorldParts : unsigned { kScenery = 1, kFigures = 2, kEffects = 4, kAllParts = 7 };

// Every enabled camera on an active object, by depth (then creation), each with the visible
// renderers on the layers of its culling mask that lie inside its view and are not too small
// there to see (TooSmallToSee).
World BuildWorld(unsigned parts = kAllParts);

// A shape whose bounding sphere spans less than this many pixels across is left out of a view:
// it would colour a pixel or two, and a software OpenGL pays for its triangles all the same
// (the small parts of distant soldiers, every soldier's parts on the top-down map).
inline constexpr float kSmallestShapePixels = 1.2f;

// Whether a bounding sphere at `centre` of `radius` (metres; negative: never left out) spans
// less than kSmallestShapePixels in a view of `viewProj`, where `pixelsPerUnit` turns clip-space
// units up the view into pixels (half the view's pixel height times projection[1][1]).
bool TooSmallToSee(const platform::Matrix4& viewProj, float pixelsPerUnit,
                   const platform::Vector3& centre, float radius);

// The interface, in drawing order.
struct UiItem {
  enum class Kind { kQuad, kText };
  Kind kind = Kind::kQuad;
  // Corners in view pixels: bottom-left, top-left, top-right, bottom-right.
  std::array<platform::Vector2, 4> corners{};
  platform::Color color;
  // Texts: the string, the pixel height of the font and the alignment within the corners.
  std::string text;
  float pixelSize = 14.0f;
  platform::TextAnchor alignment = platform::TextAnchor::kUpperLeft;
  std::string source;  // the element's object name, for tests and logs
};

// Every drawn interface element of every enabled root canvas, canvases by sorting order (then
// creation), inside each depth first in hierarchy order. Images show their colour times their
// sprite's; filled images only their filled part; controls look pressed or disabled as the
// engine's default colour tints do; sliders add their filled part and handle. Over them, the
// boxes and labels the last interface pass recorded (source "Gui"), in their order.
std::vector<UiItem> BuildInterface();

// The smallest font a text of the pages is drawn with, in window pixels: a small window shrinks
// the layout, never a text below what reads well.
inline constexpr float kMinimumTextPixels = 14.0f;

// The pixel height a text is drawn with: its font size times its canvas's scale, at least the
// minimum above.
float TextPixelSize(const platform::Text& text);

// True for an object scaled to nothing across the screen (a zero x or y scale): it and what
// lies under it are not drawn, since their texts would otherwise keep their least size and
// pile up on the point everything collapsed to.
bool ScaledToNothing(const platform::GameObject& go);

// The size the pages are laid out for. A window of another shape scales them by the log-average
// of its width and height ratios (matching both equally), so 1280 x 720 itself is unscaled.
inline const platform::Vector2 kReferenceResolution{1280.0f, 720.0f};

// Gives every root canvas that chose no reference resolution the one above, matching width and
// height equally, and lays them out again; true when any changed. The window calls it each
// frame, so canvases a scene makes later scale too; headless runs never do and keep the
// reference screen size's layout.
bool ScaleCanvasesToWindow();

// The control hints: a panel of the bindings at the left edge of a view of this size, between
// the move stick and the counts at the top, scaled with the canvases so it covers no control;
// nothing when the view is too low for it. Its items carry kHintsSource.
inline constexpr const char* kHintsSource = "Controlhints";
void AppendHints(std::vector<UiItem>& items, int viewWidth, int viewHeight);

// Whether the hints belong on screen now: the first level's scene is running and no page of it
// (pause, revive, result, the shops, settings) is open.
bool HintsWanted();

}  // namespace desktop
