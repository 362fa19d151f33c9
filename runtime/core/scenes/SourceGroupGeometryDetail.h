#pragma once

// Building blocks of the source group geometry shared by its two source files.

#include "runtime/core/scenes/SourceGroupGeometry.h"

namespace Orvex::Native::Core::SourceGroups::Detail
{

inline constexpr double kRadiansPerDegree = 0.017453292519943295;
// A virtual set or multilayer group whose content bounds are its members' union.
inline constexpr wchar_t kLegacyExtentSetting[] = L"virtualSet.inheritedGroupExtent";

// Maps (u, v) to (a u + b v + tx, c u + d v + ty).
struct Matrix
{
    double a = 1.0;
    double b = 0.0;
    double c = 0.0;
    double d = 1.0;
    double tx = 0.0;
    double ty = 0.0;
};

// The fraction of the box left of (above) the anchor: 0, 1 or 0.5 for the centre.
double HorizontalFactor(std::int32_t alignment) noexcept;
double VerticalFactor(std::int32_t alignment) noexcept;
bool IsGroupLike(const SourceDefinitionRecord* source) noexcept;

const SceneItemRecord* FindItem(const DomainSnapshot& snapshot, std::wstring_view id);
const SourceDefinitionRecord* FindSource(const DomainSnapshot& snapshot, std::wstring_view id);
const LayoutRecord* FindLayout(const DomainSnapshot& snapshot, std::wstring_view id);
const SceneItemLayoutStateRecord* LayoutState(const DomainSnapshot& snapshot, std::wstring_view layoutId,
                                              std::wstring_view itemId);

// The matrix from a group's content space to its parent space, from the group's state
// and content size; the identity without a group or a group state.
Matrix ParentMatrixFrom(const SceneItemLayoutStateRecord& group, double contentWidth, double contentHeight);
Matrix ParentMatrix(const DomainSnapshot& snapshot, std::wstring_view layoutId, std::wstring_view groupItemId,
                    const FrameSizeCallback& frameSize);
Matrix Inverse(const Matrix& m);

// Rewrites the state so that its content's centre lands where the matrix maps it.
void MapPlacement(SceneItemLayoutStateRecord& state, const Matrix& m, double rotationDelta, double naturalWidth,
                  double naturalHeight);

} // namespace Orvex::Native::Core::SourceGroups::Detail
