#pragma once

#include "DynamicMotionFrame.h"
#include "runtime/av/MediaFrameOrigin.h"
#include "runtime/graphics/renderstate/SceneRecords.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

// The dynamic motion filter animates a source's picture inside its own frame (zoom,
// rotation, Ken Burns drift, pans and looping swing, pulse, shake or float) as a
// transform of texture coordinates; the scene item never moves.
namespace Orvex::Native::Graphics::FilterComposition
{

inline constexpr std::wstring_view kDynamicMotionFilterKind = L"orvex_dynamic_motion";

// M00, M01, M02, M10, M11, M12: u' = M00 u + M01 v + M02, v' = M10 u + M11 v + M12, from
// the drawn frame's texture coordinates to the coordinates sampled in the source.
using DynamicMotionMatrix = std::array<double, 6>;

// The source has an enabled dynamic motion node.
bool HasDynamicMotionFilter(const SceneRenderSource* source) noexcept;

// The first enabled dynamic motion node in stored order, or null.
const SceneRenderFilterNode* FirstDynamicMotionNode(const SceneRenderSource& source) noexcept;

// The eased progress 0..1 of the node for this frame, or none when no motion applies now.
std::optional<double> DynamicMotionProgress(const SceneRenderFilterNode& node, const DynamicMotionFrame& frame);

// The texture coordinate transform of the node for this frame on a source of the given
// pixel size (each raised to at least 1); none when no motion applies or the pose is the
// identity.
std::optional<DynamicMotionMatrix> ResolveDynamicMotionTransform(const SceneRenderFilterNode& node,
                                                                 const DynamicMotionFrame& frame, double width,
                                                                 double height);

// The value of a boolean, integer (two's complement) or double (its bits) setting; 0 for text.
std::uint64_t SettingNumericValue(const SceneRenderSourceSetting& setting) noexcept;

// A 64-bit identity of what the source shows: its type, the two content values and the
// frame origin's media and generation and, when neither the value nor the origin says
// anything, the source's identity settings ("filePath", "url", "text" and the like).
// Equal content gives equal values within one process; nothing stores them.
std::uint64_t DynamicMotionContentIdentity(const SceneRenderSource& source, const Core::MediaFrameOrigin& origin,
                                           std::uint64_t number, std::uint64_t value);

} // namespace Orvex::Native::Graphics::FilterComposition
