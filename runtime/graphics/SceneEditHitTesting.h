#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Which scene item, and which of its handles, lies under the pointer on an edit display,
// and how far the item's position is from snapping to the canvas and the other items.
namespace Orvex::Native::Graphics
{

// Modifier bits of a hit test.
enum SceneEditHitTestFlags : std::uint32_t
{
    SkipLockedItems = 1,
    SelectBelowTarget = 2,   // with unselected items allowed: the first item below the target
    TargetHandlesFirst = 4,
};

struct SceneEditHitTestRequest
{
    std::wstring SceneId; // when not empty, boxes without an item id are ignored
    std::wstring TargetItemId;
    std::vector<std::wstring> SelectedItemIds;
    bool AllowUnselectedItems = false;
    double X = 0.0; // the point in scene pixels
    double Y = 0.0;
    double CanvasWidth = 0.0;
    double CanvasHeight = 0.0;
    double Scale = 0.0; // target pixels per scene pixel
    bool SnapEnabled = false;
    bool SnapScreenEdges = false;
    bool SnapOtherSources = false;
    bool SnapCenterLines = false;
    double SnapSensitivity = 0.0; // scene pixels
    std::uint32_t Flags = 0;
};

// One editable item of the scene, in scene space, with the meanings of the render item's fields.
struct SceneEditItemBox
{
    std::wstring ItemId;
    std::wstring SourceId;
    std::uint32_t SourceType = 0;
    std::wstring SourceName;
    std::int64_t DisplayOrder = 0;
    bool Enabled = true;       // the item and its groups are enabled and it can be edited
    bool Locked = false;       // the item or a group above it is locked
    bool AutoArranged = false; // the scene's automatic arrangement places it
    double X = 0.0;
    double Y = 0.0;
    double ScaleX = 1.0;
    double ScaleY = 1.0;
    double SourceWidth = 0.0;
    double SourceHeight = 0.0;
    double Rotation = 0.0; // degrees
    double CropLeft = 0.0;
    double CropTop = 0.0;
    double CropRight = 0.0;
    double CropBottom = 0.0;
    std::uint32_t Alignment = 5; // 1 left, 2 right, 4 top, 8 bottom
    bool HasBounds = false;
    double BoundsWidth = 0.0;
    double BoundsHeight = 0.0;
};

enum class SceneEditInteractionRole : std::uint32_t
{
    None = 0,
    Move = 1,
    Rotate = 2,
    ResizeTopLeft = 3,
    ResizeTop = 4,
    ResizeTopRight = 5,
    ResizeLeft = 6,
    ResizeRight = 7,
    ResizeBottomLeft = 8,
    ResizeBottom = 9,
    ResizeBottomRight = 10,
};

struct SceneEditHitTestResult
{
    std::wstring EditContextId; // filled by the application session
    bool AllowUnselectedItems = false;
    bool HasSourceDimensions = false; // filled by the application session
    bool IsEditTarget = false;        // filled by the application session
    bool Hit = false;
    bool Editable = false; // neither locked nor auto-arranged
    bool Enabled = false;
    bool Locked = false;
    std::int64_t DisplayOrder = 0;
    std::uint64_t CandidateCount = 0; // boxes that passed the filters, also without a hit
    std::wstring ItemId;
    std::wstring SourceId;
    double Left = 0.0; // the unrotated box in scene pixels
    double Top = 0.0;
    double Width = 0.0;
    double Height = 0.0;
    double Rotation = 0.0;
    double SnapDeltaX = 0.0; // the move that snaps the item on that axis
    double SnapDeltaY = 0.0;
    bool SnappedX = false;
    bool SnappedY = false;
    SceneEditInteractionRole Role = SceneEditInteractionRole::None;
};

class SceneEditViewService
{
public:
    // The topmost matching item under the point with its role and snapping; the empty
    // result for an unusable point, canvas or scale. Never throws on bad input.
    SceneEditHitTestResult HitTest(const SceneEditHitTestRequest& request,
                                   const std::vector<SceneEditItemBox>& boxes) const;
};

} // namespace Orvex::Native::Graphics
