#pragma once

#include "SceneItemPlacement.h"
#include "runtime/graphics/renderstate/SceneRenderState.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Orvex::Native::Graphics
{

// One tile of a multiview, in canvas units.
struct MultiviewTilePlan
{
    std::int32_t Kind = 1; // 1 scene cell (or empty), 2 source cell, 3 preview, 4 program
    double X = 0.0;
    double Y = 0.0;
    double Width = 0.0;
    double Height = 0.0;
    double ContentX = 0.0;
    double ContentY = 0.0;
    double ContentWidth = 0.0;
    double ContentHeight = 0.0;
    const SceneRenderScene* Scene = nullptr;
    const MultiviewRenderSource* Source = nullptr;
    std::uint32_t FrameColor = 0xFF999999u;
    std::uint32_t LabelColor = 0xCC000000u;
    std::wstring Label;
    bool DrawChannelLayers = false;
    bool UsesProgramComposition = false;
    bool DrawSafeAreas = false;
    bool SourceTileOption = false;
};

// The multiview canvas fitted into a target, and its tiles.
struct MultiviewRenderPlan
{
    double CanvasWidth = 1.0;
    double CanvasHeight = 1.0;
    double OffsetX = 0.0;
    double OffsetY = 0.0;
    double Scale = 1.0;
    double TileInset = 6.0;
    double MainHeight = 0.0;
    double GridTop = 0.0;
    double CellWidth = 1.0;
    double CellHeight = 1.0;
    std::uint32_t Columns = 4;
    std::uint32_t TileCount = 8;
    std::vector<MultiviewTilePlan> Tiles; // grid cells, then preview, then program
};

// Fills the geometry fields of the plan.
void ComputeMultiviewGeometry(const SceneRenderState& state, const std::wstring& layoutId,
                              const MultiviewRenderDefinition& multiview, std::uint32_t targetWidth,
                              std::uint32_t targetHeight, MultiviewRenderPlan& plan);

} // namespace Orvex::Native::Graphics

namespace Orvex::Native::Graphics::Composition
{

struct ScopeMonitorRenderPlan
{
    QuadVertices Vertices{};
    std::array<float, 4> Constants{}; // mode, 1.25, 0.22, zoom
};

MultiviewRenderPlan BuildMultiviewRenderPlan(const SceneRenderState& state, const std::wstring& layoutId,
                                             const MultiviewRenderDefinition& multiview, std::uint32_t targetWidth,
                                             std::uint32_t targetHeight, std::uint32_t page, bool sourceTileOption);

// The canonical scope kind of a text: white space, '-' and '_' dropped, case ignored;
// "WaveformY" for anything unknown.
std::wstring NormalizeScopeMonitorKind(const std::wstring& kind);

// A scope kind text such as "RGB parade" to its plan; an unknown kind is the luma waveform.
ScopeMonitorRenderPlan BuildScopeMonitorRenderPlan(const std::wstring& kind);

} // namespace Orvex::Native::Graphics::Composition
