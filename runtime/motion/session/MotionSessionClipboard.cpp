/*
 * Copies position, size, rotation and some depth properties from one designer node to another
 * through a clipboard held in the session, and also switches the guides on or off. Copy stores the
 * whole node record, and paste later picks the transform parts out of it, so a copy must succeed
 * before a paste can. The methods lock the session mutex themselves, although the command
 * dispatcher already holds it when it calls them, so the mutex must allow its owner to lock it
 * again.
 */
#include "runtime/motion/session/MotionSession.h"
#include "runtime/motion/vocabulary/MotionElementVocabulary.h"

namespace Orvex::Native::Motion
{

MotionResult MotionSession::CopySelectedDesignerTransform()
{
    std::lock_guard lock(sessionMutex_);
    const MotionTemplateDocumentNodeRecord* node = FindDocumentNode(document_, document_.SelectedNodeId);
    if (node == nullptr || node->Kind == MotionTemplateDocumentNodeKind::Layer)
        return MotionFailure(MotionErrorCode::InvalidArgument,
                             L"Motion Template transform copy requires a selected native element or group.");
    // A full copy of the record, so editing or deleting the source node afterwards does not alter
    // what is pasted.
    transformClipboard_ = *node;
    document_.LastResult = OkMotionResult();
    return document_.LastResult;
}

MotionResult MotionSession::PasteSelectedDesignerTransform()
{
    std::lock_guard lock(sessionMutex_);
    if (!transformClipboard_)
        return MotionFailure(MotionErrorCode::InvalidArgument,
                             L"Motion Template transform paste requires a native transform clipboard value.");
    MotionTemplateDocumentNodeRecord* node = FindDocumentNode(document_, document_.SelectedNodeId);
    if (node == nullptr || node->Kind == MotionTemplateDocumentNodeKind::Layer)
        return MotionFailure(MotionErrorCode::InvalidArgument,
                             L"Motion Template transform paste requires a selected native element or group.");
    // Paste checks for locks because it writes to the node. Copy only reads, so a locked node can
    // still be a source.
    if (DesignerNodeLockedInHierarchy(document_, *node))
        return MakeLocalizedMotionResult(MotionErrorCode::InvalidArgument, L"native.41d63b0d9ca5c026");
    const MotionTemplateDocumentNodeRecord& copied = *transformClipboard_;
    ApplyDesignerGeometryToNode(*node, copied.X, copied.Y, copied.Width, copied.Height);
    ApplyDesignerRotationToNode(*node, copied.RotationDegrees);
    // Depth properties exist on elements only, so a group receives just the geometry and rotation
    // above.
    if (node->Kind == MotionTemplateDocumentNodeKind::Element)
    {
        for (const MotionTemplateElementPropertyKey key :
             {MotionTemplateElementPropertyKey::Z, MotionTemplateElementPropertyKey::RotationX,
              MotionTemplateElementPropertyKey::RotationY, MotionTemplateElementPropertyKey::ScaleZ})
        {
            // The target's kind decides, not the source's: a copied ScaleZ is dropped when the
            // target's element kind does not allow it.
            if (!MotionTemplateElementPropertyIsAllowedForElementKind(node->ElementKind, key))
                continue;
            // Takes the first record with this key. If the source has none, the target keeps its
            // present value instead of being reset.
            for (const MotionTemplateElementPropertyRecord& property : copied.Properties)
            {
                if (property.Key == key)
                {
                    UpsertElementProperty(node->Properties, property);
                    break;
                }
            }
        }
    }
    const std::wstring reason = L"designer-transform-paste:" + node->Id;
    MarkDocumentChanged(OkMotionResult(), reason);
    return document_.LastResult;
}

MotionResult MotionSession::ToggleDesignerGuides()
{
    std::lock_guard lock(sessionMutex_);
    // Guides count as a new revision but not as an unsaved change, so HasUnsavedChanges is left
    // alone.
    document_.GuidesVisible = !document_.GuidesVisible;
    ++document_.Revision;
    committedDocument_ = document_;
    document_.LastResult = OkMotionResult();
    return document_.LastResult;
}

} // namespace Orvex::Native::Motion
