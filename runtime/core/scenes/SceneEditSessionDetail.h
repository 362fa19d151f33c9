#pragma once

// Building blocks shared by the scene edit session's source files.

#include "runtime/core/scenes/SceneEditSession.h"

#include <string_view>

namespace Orvex::Native::Core::SceneEdit::Detail
{

inline constexpr double kRadiansPerDegree = 0.017453292519943295;
// Rotations closer to zero than this are treated as none.
inline constexpr double kRotationEpsilon = 0.001;

CoreResult Fail(CoreErrorCode code, std::wstring_view key, std::wstring_view detail = {});

// The box of an item in a gesture: the bounds when they are set and positive, else the
// scale magnitudes (at least 1).
PointD BoxSize(const DomainBounds& bounds, const DomainTransform& transform) noexcept;
bool HasPositiveBounds(const DomainBounds& bounds) noexcept;
// The box's top-left corner from the point its alignment names.
PointD TopLeft(double x, double y, double width, double height, std::uint32_t alignment) noexcept;
// The alignment point of a box with that top-left corner.
PointD AlignmentPoint(double left, double top, double width, double height, std::uint32_t alignment) noexcept;
// The rotated bounding box of an item's current geometry.
std::optional<SceneEditSnapReferenceBounds> CurrentBounds(const DomainTransform& transform,
                                                          const DomainBounds& bounds,
                                                          std::uint32_t alignment) noexcept;
// (x, y) turned about (cx, cy) by the angle.
PointD Rotate(double x, double y, double cx, double cy, double degrees) noexcept;

DomainTransform TransformOf(const SceneItemLayoutStateRecord& state) noexcept;
void WriteTransform(SceneItemLayoutStateRecord& state, const DomainTransform& transform) noexcept;

// An item's geometry at the start of a gesture, in the space of its group's parent,
// with resolved sizes.
struct SceneGeometry
{
    SceneItemLayoutStateRecord state;
    DomainTransform resolved;
    PointD natural;
};
SceneGeometry ComputeSceneGeometry(const DomainSnapshot& snapshot, const LayoutRecord& layout,
                                   const SceneItemRecord& item, const SceneItemLayoutStateRecord& layoutState,
                                   const std::vector<SceneEditItemExtent>& extents,
                                   const SceneEditSession::SourceSizeProvider& sourceSizeProvider);

} // namespace Orvex::Native::Core::SceneEdit::Detail
