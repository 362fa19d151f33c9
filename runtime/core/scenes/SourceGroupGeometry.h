#pragma once

#include "runtime/core/domain/DomainSnapshot.h"

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

// The geometry of scene items inside source groups. A member's per-layout geometry is
// kept in its group's content space; the group item's geometry places that content in
// the group's parent space. Free functions over a snapshot; the caller holds its lock.
namespace Orvex::Native::Core::SourceGroups
{

// The current video frame size of a source by id; a 0 in either value means unknown.
using FrameSizeCallback = std::function<std::pair<std::uint32_t, std::uint32_t>(std::wstring_view)>;

struct Rect
{
    double left = 0.0;
    double top = 0.0;
    double width = 0.0;
    double height = 0.0;
};

// The rectangle the item's cropped content occupies in its parent space, unrotated.
Rect ResolveItemPlacement(const SceneItemLayoutStateRecord& state, double naturalWidth, double naturalHeight);

// The union of the members' rotated boxes in the group's content space for one layout;
// (0, 0, 1, 1) when no member contributes, the whole layout for a virtual set or
// multilayer group without the inherited-extent setting.
Rect ResolveContentBounds(const DomainSnapshot& snapshot, std::wstring_view layoutId, std::wstring_view groupItemId,
                          const FrameSizeCallback& frameSize);

// A group member as its group's content bounds measure it: its layout state in the
// layout (null when it has none) and its source (null when missing).
struct ContentMember
{
    const SceneItemLayoutStateRecord* state = nullptr;
    const SourceDefinitionRecord* source = nullptr;
};

// The same from the group's source (may be null), the layout (may be null) and its
// members, in model order, already looked up.
Rect ResolveContentBounds(const SourceDefinitionRecord* groupSource, const LayoutRecord* layout,
                          const std::vector<ContentMember>& members, const FrameSizeCallback& frameSize);

// Whether the content bounds of a group showing `groupSource` in `layout` read its
// members: not for a virtual set or multilayer source without the inherited-extent
// setting, which covers the whole layout. A caller may then pass no members.
bool ContentBoundsReadMembers(const SourceDefinitionRecord* groupSource, const LayoutRecord* layout);

// The natural width and height of the item's source for the layout.
std::pair<double, double> NaturalExtent(const DomainSnapshot& snapshot, std::wstring_view layoutId,
                                        const SceneItemRecord& item, const FrameSizeCallback& frameSize);
// The same for a source and layout already looked up; a null layout counts as 1 x 1.
std::pair<double, double> NaturalExtent(const LayoutRecord* layout, const SourceDefinitionRecord& source,
                                        const FrameSizeCallback& frameSize);

// Whether the source shows its content fitted inside its box ("behavior.flexy", or a Scene
// source showing a flexy scene).
bool UsesFlexyContainer(const DomainSnapshot& snapshot, const SourceDefinitionRecord& source);

// The bounds in force for the item: the flexy container's implicit fit-inside bounds, or
// the state's own.
DomainBounds ResolveFlexyContainerBounds(const DomainSnapshot& snapshot, const SceneItemLayoutStateRecord& state,
                                         double naturalWidth, double naturalHeight);

// Freezes, at their fitted size, the items of a source that stopped being a flexy
// container (with `force`, also those without bounds); true when a state changed.
bool ReleaseFlexyContainerBounds(DomainSnapshot& snapshot, std::wstring_view sourceId,
                                 const FrameSizeCallback& frameSize, bool force);

// The item is locked, follows a synchronised origin, or sits in a locked group.
bool IsEffectivelyLocked(const DomainSnapshot& snapshot, const SceneItemLayoutStateRecord& state);

// A member's state expressed one level up, in its group's parent space, with flexy bounds
// made explicit.
SceneItemLayoutStateRecord ToSceneGeometry(const DomainSnapshot& snapshot, SceneItemLayoutStateRecord state,
                                           double naturalWidth, double naturalHeight,
                                           const FrameSizeCallback& frameSize);
// The same mapping from given parent data.
SceneItemLayoutStateRecord ToSceneGeometry(SceneItemLayoutStateRecord state,
                                           const SceneItemLayoutStateRecord& parentState, double contentWidth,
                                           double contentHeight, double naturalWidth, double naturalHeight);
// The inverse of the first ToSceneGeometry: a state given in the group's parent space,
// expressed in the group's content space.
SceneItemLayoutStateRecord ToParentGeometry(const DomainSnapshot& snapshot, SceneItemLayoutStateRecord state,
                                            double naturalWidth, double naturalHeight,
                                            const FrameSizeCallback& frameSize);

// The saved video size of a source ("geometry.videoWidth" and "geometry.videoHeight"),
// (0, 0) when not both are saved.
std::pair<std::uint32_t, std::uint32_t> SavedVideoDimensions(const SourceDefinitionRecord& source);

// Keeps the source's saved video size in the settings about to replace its settings.
void PreserveVideoDimensions(const SourceDefinitionRecord& source, std::vector<SourceSettingRecord>& newSettings);

// Re-derives the stored geometry of grouped items after an edit: items that changed group
// keep their place on the canvas, and groups whose content moved follow it.
void ReconcileGeometry(const DomainSnapshot& previous, DomainSnapshot& current, const FrameSizeCallback& frameSize);

// Gives a new group item the geometry of its members' union and re-bases the members.
void InitializeGeometry(DomainSnapshot& snapshot, std::wstring_view groupItemId, const FrameSizeCallback& frameSize);

// Adapts the items of a source whose configured size changed; true when a state changed.
bool ReconcileConfiguredSourceDimensions(DomainSnapshot& snapshot, const SourceDefinitionRecord& previousSource,
                                         const FrameSizeCallback& frameSize);

// A measured change of a source's video size.
struct SourceVideoDimensionsChange
{
    std::wstring sourceId;
    std::uint32_t previousWidth = 0;
    std::uint32_t previousHeight = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Records a measured video size and adapts the source's items; true when changed.
bool ReconcileSourceVideoDimensions(DomainSnapshot& snapshot, const SourceVideoDimensionsChange& change,
                                    const FrameSizeCallback& frameSize);

// One projected state of a geometry edit in progress, with the content size of a group.
struct GeometryPreview
{
    SceneItemLayoutStateRecord state;
    double contentWidth = 0.0;
    double contentHeight = 0.0;
};

// What the edits would do to the geometry of the scene's groups on one layout.
std::vector<GeometryPreview> ProjectGeometryEdit(const DomainSnapshot& snapshot, std::wstring_view sceneId,
                                                 std::wstring_view layoutId,
                                                 const std::vector<SceneItemLayoutStateRecord>& edits,
                                                 const FrameSizeCallback& frameSize);

} // namespace Orvex::Native::Core::SourceGroups
