#pragma once

#include "runtime/graphics/renderstate/ChannelLayerRecords.h"
#include "runtime/graphics/renderstate/DisplayRecords.h"
#include "runtime/graphics/renderstate/SceneRecords.h"
#include "runtime/graphics/renderstate/SceneRenderState.h"

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// Which items of a scene are drawn, in which order and where: the textured quad of one
// item, viewports, the output transform picture, blend modes, grouped items in scene
// space and the channel layers of a channel. Scene space is canvas pixels, origin top
// left, y down; quads are in normalised device coordinates (x -1 left, y +1 top).
namespace Orvex::Native::Graphics::Composition
{

// Four vertices top-left, top-right, bottom-left, bottom-right; each X, Y (NDC), U, V.
using QuadVertices = std::array<float, 16>;

struct SceneItemQuad
{
    QuadVertices Vertices{};
    double Opacity = 0.0;
    bool Valid = false;
};

// Where a scene's picture lies in a target.
struct SceneViewport
{
    std::uint32_t X = 0;
    std::uint32_t Y = 0;
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    double ScaleX = 0.0; // target pixels per canvas pixel
    double ScaleY = 0.0;
};

// An item's rectangle in canvas pixels before rotation.
struct ResolvedRect
{
    double X = 0.0;
    double Y = 0.0;
    double Width = 0.0;
    double Height = 0.0;
    bool FlipX = false;
    bool FlipY = false;
};

struct ChannelLayerQuad
{
    QuadVertices Vertices{};
    double Opacity = 0.0;
    double ColorOpacity = 0.0; // strength of a fade-to-colour cover over the layer
    std::uint32_t RenderWidth = 1;
    std::uint32_t RenderHeight = 1;
    bool Valid = false;
};

// The drawable top-level items of the scene in draw order (first drawn first).
std::vector<const SceneRenderItem*> OrderedVisibleItems(const SceneRenderScene& scene);

// The item and every group above it are visible; false for a missing parent or a cycle.
bool ParentChainVisible(const SceneRenderItem& item,
                        const std::unordered_map<std::wstring, const SceneRenderItem*>& itemsById);

// The item's quad in the scene's own NDC for a texture of the given size.
SceneItemQuad ResolveSceneItemQuad(const SceneRenderScene& scene, const SceneRenderItem& item,
                                   std::uint32_t sourceWidth, std::uint32_t sourceHeight, bool mirrorHorizontally,
                                   bool mirrorVertically, bool textureFlippedVertically, double opacity,
                                   double offsetX, double offsetY);

ResolvedRect ResolveItemRect(const SceneRenderItem& item, double x, double y, double width, double height,
                             double sourceWidth, double sourceHeight);

// The geometric part of a running show or hide transition (the last argument is unused).
void ApplyVisibilityGeometry(const SceneRenderItem::VisibilityTransition& transition, ResolvedRect& rect,
                             double& opacity, std::uint32_t sceneWidth, std::uint32_t sceneHeight, double unused);

// The horizontal and vertical source inset of a fill-bounds item.
std::pair<double, double> FillSourceInsets(const SceneRenderItem& item, double croppedWidth, double croppedHeight);

SceneViewport FullTargetViewport(const SceneRenderScene& scene, std::uint32_t targetWidth,
                                 std::uint32_t targetHeight);

SceneItemQuad TransformQuadToViewport(SceneItemQuad quad, const SceneViewport& viewport, std::uint32_t targetWidth,
                                      std::uint32_t targetHeight);

QuadVertices OutputTransformVertices(const GraphicsOutputTransform& transform, std::uint32_t targetWidth,
                                     std::uint32_t targetHeight);

// Premultiplied red, green, blue and alpha of an ARGB colour.
std::array<float, 4> OutputPaddingColor(std::uint32_t argb);

// Blending modes 1..6 give compositor blend modes 2..7; anything else normal (0).
std::int32_t ResolveBlendMode(std::int32_t blendingMode);

// A copy of the item with its direct group's placement applied.
SceneRenderItem ResolveItemInSceneSpace(const SceneRenderScene& scene, const SceneRenderItem& item);

std::vector<const ChannelLayerRenderDefinition*> OrderedActiveChannelLayers(const SceneRenderState& state,
                                                                             const std::wstring& channelId,
                                                                             ChannelLayerRenderKind kind);

ChannelLayerQuad ResolveChannelLayerQuad(const ChannelLayerRenderDefinition& layer, ChannelLayerRenderKind kind,
                                         std::uint32_t targetWidth, std::uint32_t targetHeight);

} // namespace Orvex::Native::Graphics::Composition
