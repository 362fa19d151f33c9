/*
 * Measures an item's pixel geometry in a layout as a pose in the set's frame, and carries pose
 * changes back onto that geometry. CaptureLayoutPlacement does the measuring and CaptureLayerPose
 * adds range checks. ApplyLayerPoseEdit scales and turns the item, measures it again and shifts it
 * by the remaining gap; ApplyCameraZoom uses it to swap one camera for another.
 * EditableLayeredDraft goes the other way, taking the draft's camera off saved poses to refresh
 * the slots.
 */
#include "runtime/core/virtualsets/LayerPoses.h"

#include "runtime/core/domain/SourceSettingAccess.h"
#include "runtime/core/scenes/SourceDimensions.h"
#include "runtime/core/scenes/SourceGroupGeometry.h"
#include "runtime/core/virtualsets/SavedLayerMatching.h"
#include "runtime/core/virtualsets/VirtualSetAssignments.h"
#include "runtime/core/virtualsets/VirtualSetDrafts.h"
#include "runtime/core/virtualsets/VirtualSetPresets.h"

#include <cmath>

namespace Orvex::Native::Core::VirtualSets
{
namespace
{

constexpr double kRadiansPerDegree = 0.017453292519943295;

// Each axis falls back on its own: a source with a width of 1280 but a height of 0 gives 1280 by
// the layout's height.
std::pair<double, double> SourceSize(const SourceDefinitionRecord& source, const LayoutRecord& layout)
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    if (const auto dimensions = SourceDimensions::Read(source))
    {
        width = static_cast<std::uint32_t>(dimensions->width);
        height = static_cast<std::uint32_t>(dimensions->height);
    }
    else
    {
        std::tie(width, height) = SourceGroups::SavedVideoDimensions(source);
    }
    return {width == 0 ? static_cast<double>(layout.width) : static_cast<double>(width),
            height == 0 ? static_cast<double>(layout.height) : static_cast<double>(height)};
}

} // namespace

bool CaptureLayoutPlacement(Layer& layer, const LayoutRecord& layout, const SceneItemLayoutStateRecord& state,
                            const SourceDefinitionRecord& source)
{
    const auto [w0, h0] = SourceSize(source, layout);
    const double l = state.crop.left / w0;
    const double t = state.crop.top / h0;
    const double r = 1.0 - state.crop.right / w0;
    const double b = 1.0 - state.crop.bottom / h0;
    // Written as negations so that a NaN fails too. Passing this test makes r - l and b - t
    // positive, which the divisions below rely on.
    if (!(l < r) || !(t < b))
    {
        return false;
    }
    SceneItemLayoutStateRecord stretched = state;
    if (stretched.bounds.type == 2 || stretched.bounds.type == 7)
    {
        stretched.bounds.type = 1;
    }
    const SourceGroups::Rect rect = SourceGroups::ResolveItemPlacement(stretched, w0, h0);
    // Brings the angle into -180 to 180: 270 becomes -90, and the pose then gets 90.
    const double theta = std::remainder(state.rotation_degrees, 360.0);
    const double s = std::sin(theta * kRadiansPerDegree);
    const double c = std::cos(theta * kRadiansPerDegree);
    // The rect covers just the cropped part, so the whole source is larger. With l 0.25, r 1 and a
    // rect 720 wide, fw is 960 and ox is 0.125: without rotation, the whole source's centre lies
    // 120 pixels left of the rect's centre.
    const double fw = rect.width / (r - l);
    const double fh = rect.height / (b - t);
    const double ox = (l + r) / 2.0 - 0.5;
    const double oy = (t + b) / 2.0 - 0.5;
    const double cx = rect.left + rect.width / 2.0;
    const double cy = rect.top + rect.height / 2.0;
    // The crop offset runs along the item's own axes, so it is turned by theta before being taken
    // off.
    const double centreX = cx - fw * ox * c + fh * oy * s;
    const double centreY = cy - fw * ox * s - fh * oy * c;
    const double lw = static_cast<double>(layout.width);
    const double lh = static_cast<double>(layout.height);
    Pose pose;
    pose.X = 2.0 * centreX / lw - 1.0;
    pose.Y = 1.0 - 2.0 * centreY / lh;
    pose.ZoomX = fw / lw;
    pose.ZoomY = fh / lh;
    pose.Rotation = -theta;
    layer.Pose = pose;
    layer.Crop = {l, t, r, b};
    return true;
}

std::optional<Pose> CaptureLayerPose(const LayoutRecord& layout, const SceneItemLayoutStateRecord& state,
                                     const SourceDefinitionRecord& source)
{
    Layer layer;
    if (!CaptureLayoutPlacement(layer, layout, state, source))
    {
        return std::nullopt;
    }
    const Pose& pose = layer.Pose;
    // The lower zoom bound also turns away zero and negative zooms, so ApplyLayerPoseEdit can
    // divide by the pose that ApplyCameraZoom captures here.
    const bool inRange = std::isfinite(pose.X) && std::isfinite(pose.Y) && std::isfinite(pose.ZoomX) &&
                         std::isfinite(pose.ZoomY) && std::isfinite(pose.Rotation) && std::fabs(pose.X) <= 1000.0 &&
                         std::fabs(pose.Y) <= 1000.0 && pose.ZoomX >= 1e-6 && pose.ZoomX <= 1000.0 &&
                         pose.ZoomY >= 1e-6 && pose.ZoomY <= 1000.0;
    if (!inRange)
    {
        return std::nullopt;
    }
    return pose;
}

SceneItemLayoutStateRecord ApplyLayerPoseEdit(SceneItemLayoutStateRecord state, const LayoutRecord& layout,
                                              const SourceDefinitionRecord& source, const Pose& before,
                                              const Pose& after)
{
    const std::optional<Pose> start = CaptureLayerPose(layout, state, source);
    if (!start)
    {
        return state;
    }
    // The zooms in `before` must not be zero. Going from 0.5 to 0.75 gives 1.5, which multiplies
    // the bounds when a bounds type is set and the scale otherwise.
    const double rx = after.ZoomX / before.ZoomX;
    const double ry = after.ZoomY / before.ZoomY;
    if (state.bounds.type != 0)
    {
        state.bounds.width *= rx;
        state.bounds.height *= ry;
    }
    else
    {
        state.scale_x *= rx;
        state.scale_y *= ry;
    }
    // Pose rotation turns the opposite way to item rotation.
    state.rotation_degrees -= after.Rotation - before.Rotation;
    // Scaling and turning can move the source's centre, so it is measured again and only the gap
    // to the wanted centre is added. A layout spans 2 pose units, hence the half: 0.1 on a width
    // of 1920 is 96 pixels. If this measurement fails, the new size and rotation stand and the
    // position is not corrected.
    Layer moved;
    if (CaptureLayoutPlacement(moved, layout, state, source))
    {
        const Pose& now = moved.Pose;
        state.x += static_cast<double>(layout.width) * (start->X + after.X - before.X - now.X) * 0.5;
        state.y += static_cast<double>(layout.height) * -(start->Y + after.Y - before.Y - now.Y) * 0.5;
    }
    return state;
}

void ApplyCameraZoom(SceneItemLayoutStateRecord& state, const LayoutRecord& layout,
                     const SourceDefinitionRecord& source, const Pose& from, const Pose& to)
{
    if (from == to)
    {
        return;
    }
    const std::optional<Pose> captured = CaptureLayerPose(layout, state, source);
    if (!captured)
    {
        return;
    }
    const Pose target = ApplyZoom(RemoveZoom(*captured, from), to);
    state = ApplyLayerPoseEdit(state, layout, source, *captured, target);
}

std::optional<Draft> EditableLayeredDraft(const DomainSnapshot& snapshot, const Set& set, const SceneItemRecord& item,
                                          std::wstring_view layoutId)
{
    const SourceDefinitionRecord* source = nullptr;
    for (const SourceDefinitionRecord& candidate : snapshot.source_definitions)
    {
        if (candidate.id == item.source_id)
        {
            source = &candidate;
            break;
        }
    }
    if (source == nullptr || !MatchesKind(*source, set.Kind) || SourceSettingText(source->settings, kSetId) != set.Id)
    {
        return std::nullopt;
    }
    Draft draft;
    if (!DecodeStoredDraft(source->id, PresetSettingView(*source, kDraft), set.Layers.size(),
                           set.Zooms.size(), draft, set.Kind))
    {
        return std::nullopt;
    }
    // RecoverLayerPose reads the camera values set here, so this must come before the loop.
    ResolveDraftZoom(set, draft);
    for (const auto& [index, saved] : MatchSavedLayers(snapshot, item.id, set.Id, draft, layoutId))
    {
        if (!saved.Pose)
        {
            continue;
        }
        // Only the five placement values are copied, so the slot keeps its decoded crop, RotationX
        // and RotationY.
        const Pose recovered = RecoverLayerPose(*saved.Pose, draft);
        Pose& pose = draft.Slots[index].Pose;
        pose.X = recovered.X;
        pose.Y = recovered.Y;
        pose.ZoomX = recovered.ZoomX;
        pose.ZoomY = recovered.ZoomY;
        pose.Rotation = recovered.Rotation;
    }
    return draft;
}

} // namespace Orvex::Native::Core::VirtualSets
