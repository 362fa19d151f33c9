#pragma once

#include "runtime/motion/MotionResult.h"
#include "runtime/motion/document/MotionTemplateDocument.h"
#include "runtime/motion/render/MotionDocumentRenderOrder.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Orvex::Native::Motion
{

// The handle or gesture under the pointer; the values travel to the host and back.
enum class MotionTemplateDesignerDragRole : std::uint32_t
{
    None = 0,
    Move = 1,
    ResizeLeft = 2,
    ResizeTop = 3,
    ResizeRight = 4,
    ResizeBottom = 5,
    ResizeTopLeft = 6,
    ResizeTopRight = 7,
    ResizeBottomLeft = 8,
    ResizeBottomRight = 9,
    Rotate = 10,
};

struct MotionTemplateDesignerHitTestArgs
{
    double X = 0.0;
    double Y = 0.0;
    // Handle radius and box margin in canvas pixels; normalized by the hit test.
    double Tolerance = 0.0;
    std::uint32_t Flags = 0;
};

struct MotionTemplateDesignerHitTestResult
{
    MotionResult Result;
    std::wstring NodeId;
    MotionTemplateDesignerDragRole Role = MotionTemplateDesignerDragRole::None;
    bool Hit = false;
    bool Editable = false;
    bool Visible = false;
    bool Locked = false;
};

struct MotionTemplateDesignerDragBeginArgs
{
    std::wstring NodeId;
    MotionTemplateDesignerDragRole Role = MotionTemplateDesignerDragRole::None;
    double X = 0.0;
    double Y = 0.0;
    // The host's flags; the begin does not read them.
    std::uint32_t Flags = 0;
};

// Flag value 1: corner handles do not keep the aspect ratio. Flag value 4: no snapping,
// no 15 degree rotation steps, and resizing is symmetric about the start centre.
struct MotionTemplateDesignerDragUpdateArgs
{
    double X = 0.0;
    double Y = 0.0;
    std::uint32_t Flags = 0;
};

struct MotionTemplateDesignerPoint
{
    double X = 0.0;
    double Y = 0.0;
};

// A node's rectangle in canvas pixels with its rotated corners (top-left, top-right,
// bottom-right, bottom-left).
struct MotionTemplateDesignerBox
{
    double X = 0.0;
    double Y = 0.0;
    double Width = 1.0;
    double Height = 1.0;
    double RotationDegrees = 0.0;
    std::array<MotionTemplateDesignerPoint, 4> Corners{};
};

// The elements back-most first, in the order the render walk draws them.
using Sources::MotionDocumentNodesInDesignerRenderOrder;

// False for a top-level layer and for a container without visible elements below it.
bool TryBuildDesignerBoxForNode(const MotionTemplateDocumentSnapshot& document,
                                const MotionTemplateDocumentNodeRecord& node, MotionTemplateDesignerBox& box);

bool DesignerBoxContainsPoint(const MotionTemplateDesignerBox& box, MotionTemplateDesignerPoint point,
                              double tolerance);

// Not a positive finite number gives 8; otherwise clamped to 2 .. 64.
double NormalizeDesignerHitTolerance(double tolerance);

} // namespace Orvex::Native::Motion
