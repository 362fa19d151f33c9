#pragma once

#include "runtime/graphics/composition/SceneItemPlacement.h"
#include "runtime/graphics/renderstate/DisplayRecords.h"
#include "runtime/graphics/renderstate/SceneRenderState.h"

#include <cstdint>
#include <vector>

// The schematic a scene display can show instead of the composed scene: a background in
// the theme's colour, one tile per visible item in its place and a glyph on each tile
// telling what kind of source it shows. Groups and nested scenes are drawn inside their
// item's tile. Also fits a scene's picture into a target rectangle.
namespace Orvex::Native::Graphics::Composition
{

// One solid quad of the schematic, in target NDC with the vertex layout of SceneItemQuad.
struct SimplifiedScenePreviewQuad
{
    QuadVertices Vertices{};
    std::uint32_t Color = 0; // opaque ARGB
};

// Display kind 5 showing a scene feed that asks for it, while the state allows it.
bool UsesSimplifiedScenePreview(const SceneRenderState& state, const DisplayFeedDescriptor& descriptor,
                                std::uint32_t displayKind) noexcept;

// The schematic's quads in draw order (later over earlier). Throws GraphicsException
// when a shown source group exceeds the supported composition extent.
std::vector<SimplifiedScenePreviewQuad> BuildSimplifiedScenePreview(const SceneRenderState& state,
                                                                    const SceneRenderScene& scene,
                                                                    std::uint32_t targetWidth,
                                                                    std::uint32_t targetHeight);

// The scene fitted into the target at a fraction (0..1] of the largest fit, centred. With
// the whole fit and `fillWhenWhole`, a fit within a pixel of the target fills it exactly.
SceneViewport FittedTargetViewport(const SceneRenderScene& scene, std::uint32_t targetWidth,
                                   std::uint32_t targetHeight, double fitScale, bool fillWhenWhole) noexcept;

} // namespace Orvex::Native::Graphics::Composition
