/*
 * Moves the selected designer node by one fixed step in the direction of the given deltas, then
 * records the result as a committed edit. The call first checks the input, the selection,
 * visibility and locks. It then gathers the elements to move, captures the committed document,
 * stops the preview and writes the new geometry. The refusals come before the capture, so a
 * refused nudge leaves the nodes as they were. The session mutex is held throughout, and the
 * recording step relies on that.
 */
#include "runtime/motion/session/MotionSession.h"
#include "runtime/motion/session/MotionSessionMutexScope.h"

#include <cmath>
#include <limits>
#include <vector>

namespace Orvex::Native::Motion
{
namespace
{

// Only the direction of a delta matters: 37.5 gives 1.0, -0.2 gives -1.0 and zero gives 0.0.
double Sign(double value)
{
    return value > 0.0 ? 1.0 : (value < 0.0 ? -1.0 : 0.0);
}

MotionResult Refusal(std::wstring_view key)
{
    return MakeLocalizedMotionResult(MotionErrorCode::InvalidArgument, key);
}

} // namespace

// The caller must hold the session mutex. The committed copy is taken last so that it carries the
// new revision, the unsaved flag and the OK result.
MotionResult MotionSession::RecordDesignerChangeLocked()
{
    document_.HasUnsavedChanges = true;
    ++document_.Revision;
    document_.LastResult = OkMotionResult();
    committedDocument_ = document_;
    return document_.LastResult;
}

MotionResult MotionSession::NudgeSelectedDesignerNode(double dx, double dy, std::uint32_t flags)
{
    MutexDiagnosticsScope scope(*this);
    // Counted before the checks, so refused nudges are included.
    ++diagnostics_.NudgeCount;
    // NaN would pass through Sign as 0.0 and look like no movement, and infinity would look like a
    // normal direction, so both are refused here.
    if (!std::isfinite(dx) || !std::isfinite(dy))
        return Refusal(L"native.24f5fc7767c11309");
    // Bit 2 wins over bit 1, so flags 3 gives the fine step of 0.25. With flags 1, dx -37 and dy 0
    // become an offset of -10 and 0.
    const double step = (flags & 2u) != 0 ? 0.25 : ((flags & 1u) != 0 ? 10.0 : 1.0);
    const double offsetX = step * Sign(dx);
    const double offsetY = step * Sign(dy);
    constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
    if (std::abs(offsetX) < kEpsilon && std::abs(offsetY) < kEpsilon)
        return Refusal(L"native.139a843cf1dd05b6");
    MotionTemplateDocumentNodeRecord* target = FindDocumentNode(document_, document_.SelectedNodeId);
    // A layer without a parent cannot be nudged, but a layer nested under another node can.
    if (target == nullptr || (target->Kind == MotionTemplateDocumentNodeKind::Layer && target->ParentId.empty()))
        return MotionFailure(MotionErrorCode::InvalidArgument,
                             L"Motion Template designer nudge requires a selected native element or group.");
    if (!DesignerNodeVisibleInHierarchy(document_, *target))
        return Refusal(L"native.c4926fb82dba5b73");
    if (DesignerNodeLockedInHierarchy(document_, *target))
        return Refusal(L"native.b4f89ed2c80858c7");
    const bool targetIsLayer = target->Kind == MotionTemplateDocumentNodeKind::Layer;
    const std::wstring targetId = target->Id;
    // Holds indices into Nodes for a later pass, so nothing is moved until it is known that at
    // least one element qualifies.
    std::vector<std::size_t> elements;
    for (std::size_t index = 0; index < document_.Nodes.size(); ++index)
    {
        const MotionTemplateDocumentNodeRecord& node = document_.Nodes[index];
        if (node.Kind != MotionTemplateDocumentNodeKind::Element)
            continue;
        if (node.Id != targetId && !DesignerNodeIsDescendantOf(document_, node, targetId))
            continue;
        // Locked elements stay put. Hidden ones are skipped when a group is nudged but move along
        // with a nested layer, which keeps the layer's content aligned when it is shown again.
        if (DesignerNodeLockedInHierarchy(document_, node) ||
            (!targetIsLayer && !DesignerNodeVisibleInHierarchy(document_, node)))
            continue;
        elements.push_back(index);
    }
    if (elements.empty())
        return Refusal(L"native.7fd22dbbe3e8dd2f");
    CaptureCommittedDocument();
    StopPreviewForDocumentMutation();
    for (std::size_t index : elements)
    {
        MotionTemplateDocumentNodeRecord& node = document_.Nodes[index];
        ApplyDesignerGeometryToNode(node, node.X + offsetX, node.Y + offsetY, node.Width, node.Height);
    }
    if (targetIsLayer)
    {
        // Looked up again by id after the capture and preview calls, and moved by the same offset
        // as its elements.
        MotionTemplateDocumentNodeRecord& layer = *FindDocumentNode(document_, targetId);
        ApplyDesignerGeometryToNode(layer, layer.X + offsetX, layer.Y + offsetY, layer.Width, layer.Height);
    }
    return RecordDesignerChangeLocked();
}

} // namespace Orvex::Native::Motion
