/*
 * Applies one transform action, such as fit, centre, rotate, flip or align, to the layout state of
 * a scene item. The scene, layout and item are resolved first, then the natural size and the
 * action are checked. The action edits a working copy of the state, using sizes derived from the
 * crop, scale and bounds. The copy replaces the stored record only after its geometry has passed
 * validation, and the guard is then handed to the shared finishing step.
 */
#include "runtime/core/workspace/WorkspaceSessionEdit.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/scenes/SourceGroupGeometry.h"
#include "runtime/core/workspace/ItemGeometryFrame.h"
#include "runtime/core/virtualsets/VirtualSetAssignments.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/rules/RecordRules.h"

#include <algorithm>
#include <cmath>

namespace Orvex::Native::Core
{
namespace
{

namespace A = TransformActions;

// Bounds boxes made by the fit actions and extents of bounded items are never smaller.
constexpr double kReferenceResizeMinimumExtent = 24.0;
constexpr double kPi = 3.141592653589793;

// Filled by position, so the order of the texts must match the fields of the message structure.
constexpr ItemGeometryMessages kActionMessages{
    L"Core scene was not found for item transform action.",
    L"Core scene item transform action layout does not belong to the scene collection.",
    L"Core scene item was not found for transform action.",
    L"Core scene item layout state was not available for transform action.",
    L"virtualSet.assignment.transformLocked.WorkspaceSession.ApplySceneItemTransformAction",
    L"scene.transformSync.actionLocked",
    L"native.WorkspaceSession.9e1b71c55f1a",
    L"native.WorkspaceSession.2524bb121dff",
    L"native.WorkspaceSession.e1c272ff421b",
    L"native.WorkspaceSession.5b92c865a398"};

double Radians(double degrees) noexcept
{
    return degrees * kPi / 180.0;
}

// The angle in (-180, 180] after turning by `delta`; 0 when the sum is not finite.
double TurnedAngle(double degrees, double delta) noexcept
{
    const double sum = degrees + delta;
    if (!std::isfinite(sum))
    {
        return 0.0;
    }
    // fmod keeps the sign of the sum and stays within one full turn, so a single correction is
    // enough: 170 + 90 = 260 becomes -100, and -90 - 90 = -180 becomes 180.
    double turned = std::fmod(sum, 360.0);
    if (turned > 180.0)
    {
        turned -= 360.0;
    }
    else if (turned <= -180.0)
    {
        turned += 360.0;
    }
    return turned;
}

// The offset from the anchor to the centre of the box, in box sizes.
double AnchorToCentre(std::int32_t alignment, std::int32_t before, std::int32_t after) noexcept
{
    // The `before` flag wins if both are set. A box 400 wide anchored at its left has its centre
    // 0.5 * 400 = 200 to the right of the anchor; anchored at its right, 200 to the left.
    if ((alignment & before) != 0)
    {
        return 0.5;
    }
    return (alignment & after) != 0 ? -0.5 : 0.0;
}

// Where the anchor sits in the content, 0 at the left or top, 1 at the right or bottom.
double AnchorInContent(std::int32_t alignment, std::int32_t before, std::int32_t after) noexcept
{
    if ((alignment & before) != 0)
    {
        return 0.0;
    }
    return (alignment & after) != 0 ? 1.0 : 0.5;
}

// The aligned position of a box of `extent` in a layout side of `side`.
double AlignedPosition(std::int32_t alignment, std::int32_t before, std::int32_t after, double side, double extent)
{
    // For a side of 1920 and an extent of 400 the three results are 0, 1520 and, with neither flag
    // set, 760.
    if ((alignment & before) != 0)
    {
        return 0.0;
    }
    return (alignment & after) != 0 ? side - extent : (side - extent) / 2;
}

} // namespace

// Maps an alignment action to its flags by its distance from the first one. The remainder folds
// each further run of nine onto the same table, so distance 12 reads entry 3, as distance 3 does.
// Actions outside the range give no value.
std::optional<std::int32_t> AlignmentForTransformAction(DomainTransformAction action) noexcept
{
    if (action < A::AlignTopLeft || action > A::BoundsAlignBottomRight)
    {
        return std::nullopt;
    }
    static constexpr std::int32_t kAlignments[] = {5, 4, 6, 1, 0, 2, 9, 8, 10};
    return kAlignments[(action - A::AlignTopLeft) % 9];
}

CoreResult WorkspaceSession::ApplySceneItemTransformAction(std::wstring_view sceneIdOrName, std::wstring_view layoutId,
                                                           std::wstring_view itemId, DomainTransformAction action,
                                                           double naturalWidth, double naturalHeight)
{
    const StateLock lock(*this);
    DomainMutationGuard guard(state_);
    const SceneRecord* found = FindScene(sceneIdOrName);
    if (found == nullptr)
    {
        return CoreFailure(CoreErrorCode::NotFound, kActionMessages.sceneMissing, std::wstring(sceneIdOrName));
    }
    const SceneRecord scene = *found;
    const LayoutRecord* layoutRecord = FindLayoutById(state_, layoutId);
    if (layoutRecord == nullptr)
    {
        return CoreFailure(CoreErrorCode::NotFound, L"Core layout was not found for item transform action.");
    }
    if (layoutRecord->collection_id != scene.collection_id)
    {
        return CoreFailure(CoreErrorCode::InvalidState, kActionMessages.layoutForeign);
    }
    // Held as doubles, so halving an odd width keeps the fraction: 1365 / 2 gives 682.5.
    const double layoutWidth = layoutRecord->width;
    const double layoutHeight = layoutRecord->height;
    std::size_t index = 0;
    // `index` is an output and is used only once the call has succeeded.
    if (CoreResult result = ResolveGeometryTargetLocked(scene, layoutId, itemId, kActionMessages,
                                                        VirtualSets::ResolveAssignments(state_).LockedItems,
                                                        index);
        result.Failed())
    {
        return result;
    }
    // Infinite, NaN, zero and negative sizes are refused before anything is derived from them.
    if (!std::isfinite(naturalWidth) || !std::isfinite(naturalHeight) || !(naturalWidth > 0) || !(naturalHeight > 0))
    {
        return CoreFailure(CoreErrorCode::InvalidArgument,
                           L"Core scene item transform action requires valid natural source geometry.");
    }
    // The default case of the switch dereferences an optional alignment, so a new action must
    // either have its own case or lie in the alignment range.
    if (action == 0 || action > A::BoundsAlignBottomRight)
    {
        return CoreFailure(CoreErrorCode::InvalidArgument, L"Core scene item transform action is not supported.");
    }

    SceneItemLayoutStateRecord& stored = state_.scene_item_layout_states[index];
    // Edits go to this copy, so a check that fails below leaves the stored record as it was.
    SceneItemLayoutStateRecord s = stored;
    // The size left after cropping, at least 1: a width of 1920 with 100 cropped left and 20 right
    // gives 1800.
    const double visibleW = std::max(naturalWidth - s.crop.left - s.crop.right, 1.0);
    const double visibleH = std::max(naturalHeight - s.crop.top - s.crop.bottom, 1.0);
    // A scale with a magnitude above 1 is taken as the size itself, with its sign marking a flip:
    // -640 means 640 wide. Smaller magnitudes fall back to the visible size.
    const double sizeW = std::abs(s.scale_x) > 1.0 ? std::abs(s.scale_x) : visibleW;
    const double sizeH = std::abs(s.scale_y) > 1.0 ? std::abs(s.scale_y) : visibleH;
    const bool bounded = s.bounds.type != 0;
    // A bounded item occupies its bounds box rather than its scaled size, so a box of 300 by 10
    // counts as 300 by 24.
    const double extentW = bounded ? std::max(s.bounds.width, kReferenceResizeMinimumExtent) : sizeW;
    const double extentH = bounded ? std::max(s.bounds.height, kReferenceResizeMinimumExtent) : sizeH;
    const double fx = AnchorToCentre(s.alignment, kAlignmentLeft, kAlignmentRight);
    const double fy = AnchorToCentre(s.alignment, kAlignmentTop, kAlignmentBottom);
    // Width of the upright box around the turned item: 400 by 200 turned by 90 degrees is 200
    // wide.
    const auto rotatedWidth = [&](double degrees) {
        const double theta = Radians(degrees);
        return extentW * std::abs(std::cos(theta)) + extentH * std::abs(std::sin(theta));
    };
    const auto rotatedHeight = [&](double degrees) {
        const double theta = Radians(degrees);
        return extentW * std::abs(std::sin(theta)) + extentH * std::abs(std::cos(theta));
    };
    // Makes the bounds cover the layout from its top left corner. The positive scales also drop
    // any flip, while the crop is left alone.
    const auto fit = [&](std::int32_t boundsType) {
        s.bounds = DomainBounds{boundsType, 0, std::max(layoutWidth, kReferenceResizeMinimumExtent),
                                std::max(layoutHeight, kReferenceResizeMinimumExtent)};
        s.alignment = kAlignmentTopLeft;
        s.x = 0;
        s.y = 0;
        s.scale_x = visibleW;
        s.scale_y = visibleH;
        s.rotation_degrees = 0;
    };
    const auto rotate = [&](double delta) {
        const double turned = TurnedAngle(s.rotation_degrees, delta);
        s.x += (rotatedWidth(turned) - rotatedWidth(s.rotation_degrees)) / 2;
        s.y += (rotatedHeight(turned) - rotatedHeight(s.rotation_degrees)) / 2;
        // Stored last, because both shifts above still compare against the old angle.
        s.rotation_degrees = turned;
    };
    bool resetCrop = false;
    switch (action)
    {
    case A::ResetTransform:
        s.x = 0;
        s.y = 0;
        // Takes the full natural size instead of the visible one, because this action also clears
        // the crop at the end.
        s.scale_x = naturalWidth;
        s.scale_y = naturalHeight;
        s.rotation_degrees = 0;
        s.alignment = kAlignmentTopLeft;
        s.bounds = DomainBounds{};
        resetCrop = true;
        break;
    case A::FitToScreen:
    case A::InnerBounds:
        fit(2);
        break;
    case A::StretchToScreen:
    case A::StretchToBounds:
        fit(1);
        break;
    case A::FillScreen:
    case A::OuterBounds:
        fit(3);
        break;
    case A::CenterToScreen:
        // Puts the centre of the box, not its anchor, in the middle. In a layout 1920 wide, a box
        // of 400 gets x = 960 - 200 = 760 when anchored left and 960 + 200 = 1160 when anchored
        // right.
        s.x = layoutWidth / 2 - fx * extentW;
        s.y = layoutHeight / 2 - fy * extentH;
        break;
    case A::CenterVertically:
        s.y = layoutHeight / 2 - fy * extentH;
        break;
    case A::CenterHorizontally:
        s.x = layoutWidth / 2 - fx * extentW;
        break;
    case A::RotatePlus90:
        rotate(90);
        break;
    case A::RotateMinus90:
        rotate(-90);
        break;
    case A::Rotate180:
        rotate(180);
        break;
    case A::FlipHorizontal:
        // Toggles the sign and writes the resolved size, so a scale of 1 turns into minus the
        // visible width instead of -1.
        s.scale_x = s.scale_x >= 0 ? -sizeW : sizeW;
        break;
    case A::FlipVertical:
        s.scale_y = s.scale_y >= 0 ? -sizeH : sizeH;
        break;
    case A::NoBounds:
        if (bounded)
        {
            // Has to run while the bounds are still set, since they are cleared below. The
            // resolved content rectangle then becomes the item's own position and size, with the
            // anchor kept: content at 100 with width 400 gives x = 500 if anchored right and 300
            // if centred.
            const SourceGroups::Rect content = SourceGroups::ResolveItemPlacement(s, naturalWidth, naturalHeight);
            s.x = content.left + AnchorInContent(s.alignment, kAlignmentLeft, kAlignmentRight) * content.width;
            s.y = content.top + AnchorInContent(s.alignment, kAlignmentTop, kAlignmentBottom) * content.height;
            // The rectangle's size replaces the magnitude only, so a flipped item stays flipped.
            s.scale_x = s.scale_x < 0 ? -content.width : content.width;
            s.scale_y = s.scale_y < 0 ? -content.height : content.height;
        }
        s.bounds = DomainBounds{};
        break;
    default:
        // Actions up to this one move the whole item within the layout; the later ones change only
        // how content is aligned inside the bounds.
        if (action <= A::AlignBottomRight)
        {
            const std::int32_t alignment = *AlignmentForTransformAction(action);
            s.x = AlignedPosition(alignment, kAlignmentLeft, kAlignmentRight, layoutWidth, extentW);
            s.y = AlignedPosition(alignment, kAlignmentTop, kAlignmentBottom, layoutHeight, extentH);
            // The position just computed is that of the top left corner, so the anchor has to move
            // there as well.
            s.alignment = kAlignmentTopLeft;
        }
        else
        {
            s.bounds.alignment = *AlignmentForTransformAction(action);
        }
        break;
    }

    // Checks the result as a whole, whichever action produced it, before anything is written to
    // the state.
    if (!IsValidTransform({s.x, s.y, s.scale_x, s.scale_y, s.rotation_degrees}) || !ValidAlignment(s.alignment) ||
        !IsValidBounds(s.bounds))
    {
        return CoreFailure(CoreErrorCode::InvalidArgument, L"Core scene item transform action produced invalid geometry.");
    }
    if (CoreResult result = CheckGeometrySourceLocked(itemId, layoutId, s.scale_x, s.scale_y, kActionMessages);
        result.Failed())
    {
        return result;
    }
    if (resetCrop)
    {
        s.crop = DomainCrop{};
    }
    else
    {
        s.crop = stored.crop;
    }
    // The only write to the stored record, reached after every check above has passed.
    stored = s;
    return FinishGeometryEditLocked(guard);
}

} // namespace Orvex::Native::Core
