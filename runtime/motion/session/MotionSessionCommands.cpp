/*
 * Turns numbered document commands into calls on the session. Commands that save, export or write
 * to the library are routed first and manage the session mutex themselves, so slow work can run
 * without it. The remaining kinds run under one lock that spans the checks, the count and the
 * operation. A command that carries an expected document id is treated as automation: it must
 * match the open document and names its target nodes itself where a user command would use the
 * selection. The helpers ending in Locked expect the caller to hold the mutex.
 */
#include "foundation/text/Ascii.h"
#include "foundation/text/Paths.h"
#include "runtime/motion/packages/MotionTemplatePackageWriter.h"
#include "runtime/motion/session/MotionSession.h"
#include "runtime/motion/session/MotionSessionMutexScope.h"
#include "runtime/motion/vocabulary/MotionElementVocabulary.h"
#include "runtime/motion/vocabulary/MotionText.h"

#include <optional>
#include <string>
#include <vector>

namespace Orvex::Native::Motion
{
namespace
{

// Inclusive limit for either side of the canvas: 8192 is accepted and 8193 is refused.
constexpr std::uint32_t kMaximumCanvasSide = 8192;
// Highest kind with its own counter, so the per-kind array needs at least 79 entries, 0 to 78.
constexpr MotionTemplateDocumentCommandKind kLastCountedKind = 78;

MotionResult Refusal(std::wstring_view key)
{
    return MakeLocalizedMotionResult(MotionErrorCode::InvalidArgument, key);
}

// Kinds that add, edit, capture, play, stop or pause animation are refused while the master clock
// is paused. Kind 80 is left out on purpose of the rule: it is the one that resumes the clock.
bool PausedClockRefuses(MotionTemplateDocumentCommandKind kind)
{
    return (kind >= 42 && kind <= 49) || kind == 63 || (kind >= 52 && kind <= 54);
}

} // namespace

// Gives an empty optional when the text cannot be converted to a path, so callers can return a
// normal refusal instead of letting the exception escape.
std::optional<std::filesystem::path> MotionCommandPath(std::wstring_view text)
{
    try
    {
        return Core::Paths::FromWideText(text);
    }
    catch (const std::exception&)
    {
        return std::nullopt;
    }
}

// The caller must hold the session mutex, which guards the counters. Kinds above the last counted
// one add to the total but not to the array: kind 80 raises DocumentCommandCount alone, and the
// bound check keeps it from writing past the end.
void MotionSession::RecordDocumentCommandDispatchLocked(MotionTemplateDocumentCommandKind kind) const
{
    ++diagnostics_.DocumentCommandCount;
    if (kind <= kLastCountedKind)
        ++diagnostics_.DocumentCommandCountsByKind[kind];
}

// Takes the session mutex itself, even when the caller holds it already, as
// ExportDocumentPreviewPng does.
bool MotionSession::DocumentHasLayer() const
{
    std::lock_guard lock(sessionMutex_);
    for (const MotionTemplateDocumentNodeRecord& node : document_.Nodes)
    {
        if (node.Kind == MotionTemplateDocumentNodeKind::Layer)
            return true;
    }
    return false;
}

// The inner block ends before the path is converted, so the count is updated under the mutex and
// this function no longer holds it when the save starts. A command with an unusable path is still
// counted.
MotionResult MotionSession::ExecuteSaveDocumentPackageCommand(const MotionTemplateDocumentCommand& command)
{
    {
        MutexDiagnosticsScope scope(*this);
        RecordDocumentCommandDispatchLocked(command.Kind);
    }
    const std::optional<std::filesystem::path> target = MotionCommandPath(command.Argument);
    if (!target)
        return MakeLocalizedMotionResult(MotionErrorCode::InvalidArgument, kMotionGenericFailureKey);
    return SaveDocumentPackage(*target, command.TargetId);
}

// Counts under the mutex and releases it before the library save, as for a plain package save. The
// path text is passed on unconverted, and bit 1 of Flags becomes the boolean argument.
MotionResult MotionSession::ExecuteSaveDocumentPackageToLibraryCommand(const MotionTemplateDocumentCommand& command)
{
    {
        MutexDiagnosticsScope scope(*this);
        RecordDocumentCommandDispatchLocked(command.Kind);
    }
    return SaveDocumentPackageToLibrary(command.Value, command.Argument, command.TargetId, (command.Flags & 1u) != 0,
                                        command.ExpectedDocumentId);
}

// Works in three stages: check the path, copy the document under the mutex, then render and write
// from that copy. Edits made while the picture is being rendered therefore do not reach it.
MotionResult MotionSession::ExportDocumentPreviewPng(const MotionTemplateDocumentCommand& command)
{
    const std::optional<std::filesystem::path> target = MotionCommandPath(command.Argument);
    // The extension is compared in lower case, so "Shot.PNG" passes. A root directory is required
    // because a path without one would depend on the current directory: on Windows "C:shot.png"
    // names a drive but has no root directory and is refused.
    if (!target || !target->has_root_directory() || Core::Text::AsciiLowered(target->extension().wstring()) != L".png")
    {
        return Refusal(L"motion.png.invalidPath");
    }
    MotionTemplateDocumentSnapshot document;
    {
        std::lock_guard lock(sessionMutex_);
        // An empty expected id skips the check, so a caller that does not name a document exports
        // whichever one is open.
        if (!command.ExpectedDocumentId.empty() && command.ExpectedDocumentId != document_.DocumentId)
            return Refusal(L"native.6b1b3d54f336c62a");
        if (!DocumentHasLayer())
            return MakeLocalizedMotionResult(MotionErrorCode::UnsupportedContent, L"native.d5631c80b42afccb");
        document = document_;
    }
    // Rendering and writing run without the session mutex.
    if (!config_.PreviewRenderer)
        return MakeLocalizedMotionResult(MotionErrorCode::Unavailable, L"native.e3c7a8fbbea635d1");
    std::vector<std::uint8_t> png;
    // The document's own size is passed as the output size, so a 1920 by 1080 canvas asks for a
    // 1920 by 1080 picture.
    const MotionResult rendered = config_.PreviewRenderer(document, document.Width, document.Height, png);
    if (rendered.Failed())
        return rendered;
    // A renderer can report success and still return no bytes. Stopping here keeps an empty file
    // from being written over the target.
    if (png.empty())
        return MakeLocalizedMotionResult(MotionErrorCode::Unavailable, L"native.8ad6a27eaa9d12f4");
    return Packages::WriteAtomicBytes(*target, png);
}

MotionResult MotionSession::ExecuteLibraryWriteCommand(const MotionTemplateDocumentCommand& command)
{
    // These take the library write mutex, which comes before the session mutex: the
    // command is checked and counted under the session mutex, which is released
    // before the library operation runs.
    {
        MutexDiagnosticsScope scope(*this);
        // Checked before the count, so a command aimed at another document is refused without
        // being counted.
        if (!command.ExpectedDocumentId.empty() && command.ExpectedDocumentId != document_.DocumentId)
            return Refusal(L"automation.motion.execute.documentChanged");
        RecordDocumentCommandDispatchLocked(command.Kind);
    }
    // Kind 57 creates a folder from plain text values. The dispatcher sends one other kind here,
    // 74, which deletes a package and needs its path converted first.
    if (command.Kind == 57)
        return CreateTemplateLibraryFolder(command.Value, command.Argument);
    const std::optional<std::filesystem::path> packagePath = MotionCommandPath(command.Argument);
    if (!packagePath)
        return MakeLocalizedMotionResult(MotionErrorCode::InvalidArgument, kMotionGenericFailureKey);
    return DeleteTemplateLibraryPackage(command.TargetId, *packagePath);
}

// Dispatches in two passes. The first switch returns for kinds that must not run under a lock
// taken here. The rest pass the automation checks and the paused clock check, are counted, and
// then reach the second switch. The order matters: a command refused by one of those checks
// changes nothing and is not counted, while one refused inside the second switch has been counted.
MotionResult MotionSession::ExecuteDocumentCommand(const MotionTemplateDocumentCommand& command)
{
    // These kinds have to leave before the scope below is created. Library writes take the library
    // mutex first, so entering them with the session mutex held would reverse the lock order and
    // could deadlock.
    switch (command.Kind)
    {
    case 15:
        return ExecuteSaveDocumentPackageCommand(command);
    case 73:
        return ExecuteSaveDocumentPackageToLibraryCommand(command);
    case 79:
        return ExportDocumentPreviewPng(command);
    case 57:
    case 74:
        return ExecuteLibraryWriteCommand(command);
    case 76:
    case 77:
    case 78:
        return ExecuteLibraryPackageCommand(command);
    case 81:
    case 82:
        return ExecuteElementStyleCommand(command);
    default:
        break;
    }

    // Held until the function returns. Several methods called below lock the same mutex again on
    // this thread, so it has to stay re-entrant.
    MutexDiagnosticsScope scope(*this);
    // The expected document id doubles as the automation marker. Without it the command is taken
    // as a user action on the current selection.
    const bool automation = !command.ExpectedDocumentId.empty();
    const MotionTemplateDocumentCommandKind kind = command.Kind;
    if (automation)
    {
        if (command.ExpectedDocumentId != document_.DocumentId)
            return Refusal(L"automation.motion.execute.documentChanged");
        // Kinds 1 and 70 replace the open document, so automation may not discard unsaved edits
        // this way. A user command is not stopped here.
        if ((kind == 1 || kind == 70) && document_.HasUnsavedChanges)
            return Refusal(L"automation.motion.saveCurrentFirst");
        // Automation must name an existing, unlocked layer or group as parent. AddElementLocked
        // would otherwise fall back to the first layer, and the new node would end up somewhere
        // the caller did not ask for.
        if (kind == 5 || kind == 6)
        {
            const MotionTemplateDocumentNodeRecord* parent =
                command.TargetId.empty() ? nullptr : FindDocumentNode(document_, command.TargetId);
            if (parent == nullptr || parent->Kind == MotionTemplateDocumentNodeKind::Element ||
                DesignerNodeLockedInHierarchy(document_, *parent))
            {
                return Refusal(L"automation.motion.parentUnavailable");
            }
        }
        // Kind 55 passes Argument on as the last value of a property update. Automation has to
        // fill it in, while a user command may leave it empty.
        if (kind == 55 && command.Argument.empty())
            return Refusal(L"automation.motion.documentChanged.MotionSession.ExecuteDocumentCommand2");
    }
    // Placed before the count, so commands refused for a paused clock do not appear in the
    // dispatch figures.
    if (document_.MasterClockPaused && PausedClockRefuses(kind))
        return Refusal(L"motion.clock.resumeFirst");
    RecordDocumentCommandDispatchLocked(kind);

    // Replaces the command's node text for user commands. ExposeSelectedNodeData and
    // BindSelectedNodeData read empty text as the selected node, so a stray value in the command
    // cannot redirect them.
    const std::wstring noText;
    switch (kind)
    {
    case 1:
        return NewDocumentLocked(command);
    case 2:
        return OpenCatalogTemplateLocked(command);
    case 3:
        return SetCanvasSizeLocked(command.Width, command.Height);
    case 4:
        return AddLayerLocked(command);
    case 5:
        return AddElementLocked(command, automation);
    case 6:
        return AddGroupLocked(command, automation);
    case 7:
        return DeleteDocumentNodes(automation ? command.Value : noText);
    case 8:
        return DuplicateDocumentNode(command.TargetId);
    case 9:
        return MoveDocumentNode(command.TargetId, -1);
    case 10:
        return MoveDocumentNode(command.TargetId, 1);
    case 11:
        return ToggleDocumentNodeLock(command.TargetId);
    case 12:
        return ToggleDocumentNodeVisibility(command.TargetId);
    case 13:
        return SelectDocumentNode(command.Argument, command.Value);
    case 14:
    {
        // Converted here because OpenDocumentPackage takes a path. Text that cannot be converted
        // ends as a refusal and the open document stays in place.
        const std::optional<std::filesystem::path> packagePath = MotionCommandPath(command.Argument);
        if (!packagePath)
            return MakeLocalizedMotionResult(MotionErrorCode::InvalidArgument, kMotionGenericFailureKey);
        return OpenDocumentPackage(*packagePath);
    }
    case 16:
        return MoveDocumentNodeToEdge(command.TargetId, true);
    case 17:
        return MoveDocumentNodeToEdge(command.TargetId, false);
    case 18:
        return UndoDocumentEdit();
    case 19:
        return RedoDocumentEdit();
    case 20:
        return RenameDocumentNode(command.TargetId, command.Argument);
    // The six alignment kinds share one method, which receives the kind itself to tell them apart.
    case 21:
    case 22:
    case 23:
    case 24:
    case 25:
    case 26:
        return AlignDocumentNode(command.TargetId, kind);
    case 27:
        return RemoveDocumentNodeFromGroup(command.TargetId);
    case 28:
        return UngroupDocumentNode(command.TargetId);
    case 29:
        // Automation names the node to receive the effect, while a user command uses the selected
        // node.
        return AddDocumentEffect(command.Argument, automation ? command.TargetId : document_.SelectedNodeId);
    case 30:
        return ToggleDocumentEffect(command.Argument);
    case 31:
        return MoveDocumentEffect(command.Argument, -1);
    case 32:
        return MoveDocumentEffect(command.Argument, 1);
    case 33:
        return DuplicateDocumentEffect(command.Argument);
    case 34:
        return RemoveDocumentEffect(command.Argument);
    case 35:
        return ResetDocumentEffect(command.Argument);
    case 36:
        if (MotionDocumentIsSubtitleTemplate(document_))
            return SubtitleTemplateFixedDataFailure();
        return AddDataField(command.Argument, command.Value);
    case 37:
        return RemoveDataField(command.TargetId);
    case 38:
        return ToggleDataFieldVisibility(command.TargetId);
    case 39:
        return ExposeSelectedNodeData(automation ? command.Argument : noText);
    case 40:
        return BindSelectedNodeData(command.TargetId, automation ? command.Argument : noText);
    case 41:
        return UpdateDataField(command.TargetId, command.Argument, command.Value);
    case 42:
        return AddAnimation(command.TargetId, command.Argument, command.Value, command.DurationMilliseconds);
    case 43:
        // Only the exact text "all" turns this option on. Other text, including "All", counts as
        // false.
        return DuplicateAnimation(command.TargetId, command.Argument, command.Value == L"all");
    case 44:
        return RemoveAnimation(command.TargetId);
    case 45:
        return MoveAnimation(command.TargetId, -1);
    case 46:
        return MoveAnimation(command.TargetId, 1);
    case 47:
        return CaptureAnimationKeyframe(command.TargetId, true);
    case 48:
        return CaptureAnimationKeyframe(command.TargetId, false);
    case 49:
        return ClearAnimationKeyframes(command.TargetId);
    case 50:
        return ToggleSelectedMaskInvert(command.Argument);
    case 51:
        return ClearSelectedMask(command.Argument);
    case 52:
        return PlayPreviewAnimation(command.TargetId, (command.Flags & 1u) != 0);
    case 53:
    case 54:
        // Automation may stop or pause only the preview it names. If no preview is active or
        // another target is playing, the command is refused, so it cannot interrupt a preview
        // started since. A user command acts on whatever is playing.
        if (automation && (document_.PreviewState == 0 || command.TargetId != document_.PreviewTargetId))
            return Refusal(L"automation.motion.previewChanged.MotionSession.ExecuteDocumentCommand");
        return kind == 53 ? StopPreviewAnimation() : PausePreviewAnimation();
    case 55:
        // Width does not hold a size here. It is passed as the first argument of the property
        // update, as it is for effects in kind 56.
        return UpdateSelectedElementProperty(command.Width, command.Value, command.Argument);
    case 56:
        // Width carries the number of the effect property and is cast without a range check here,
        // so UpdateEffectProperty receives whatever number the command held.
        return UpdateEffectProperty(command.Argument, static_cast<MotionTemplateEffectPropertyKey>(command.Width),
                                    command.Value);
    case 58:
        // Import is refused for a widget document before either path is looked at.
        if (document_.WidgetTemplate)
            return Refusal(L"motion.widget.designerKindMismatch.MotionSession.ExecuteDocumentCommand2");
        {
            const std::optional<std::filesystem::path> psd = MotionCommandPath(command.Argument);
            const std::optional<std::filesystem::path> target = MotionCommandPath(command.Value);
            // Both paths must convert before the import starts, so a bad target does not leave a
            // half-finished import.
            if (!psd || !target)
                return MakeLocalizedMotionResult(MotionErrorCode::InvalidArgument, kMotionGenericFailureKey);
            return ImportPsdDocument(*psd, *target, command.TargetId);
        }
    case 59:
        return MoveDocumentNodeRelativeToTarget(command.Argument, command.Value);
    case 60:
        return GroupDocumentNodes(command.Argument, command.Value);
    case 61:
    case 62:
    {
        // The text is parsed before either setter runs. Text that is not a boolean is refused with
        // a message that depends on the kind, instead of being read as false.
        const std::optional<bool> value = ParseElementPropertyBool(command.Value);
        if (!value)
            return Refusal(kind == 61 ? L"native.ac63873268077606" : L"native.ce205c61af990d91");
        return kind == 61 ? SetDocumentNodesVisibility(command.Argument, *value)
                          : SetDocumentNodesLock(command.Argument, *value);
    }
    case 63:
        return UpdateAnimationProperty(command.TargetId, command.Argument, command.Value);
    case 64:
        return CopySelectedDesignerTransform();
    case 65:
        return PasteSelectedDesignerTransform();
    case 66:
        return CopySelectedDesignerSource();
    case 67:
        return PasteSelectedDesignerSource();
    case 68:
        return ToggleSelectedDesignerCropMode();
    case 69:
        return ToggleDesignerGuides();
    case 70:
        if (document_.WidgetTemplate)
            return Refusal(L"motion.widget.designerKindMismatch.MotionSession.ExecuteDocumentCommand");
        // The views refer to a literal or to the command's own string, both of which outlive the
        // call.
        return ResetSubtitleTemplateDocument(command.Argument.empty() ? std::wstring_view(L"Untitled Subtitle Template")
                                                                      : std::wstring_view(command.Argument),
                                             command.Width, command.Height);
    case 72:
        return RenameDocumentEffect(command.Argument, command.Value);
    case 75:
        return ActivateDesignerDocument(command.TargetId, command.Value, command.Argument, command.Width,
                                        command.Height);
    case 80:
        // Reachable while the clock is paused, because PausedClockRefuses does not list kind 80.
        // Adding it there would leave this command unable to resume the clock.
        return SetMasterClockPausedLocked(command.Value);
    default:
        // 0, 71 and every kind above 82.
        return Refusal(L"native.3aef775fc181fa0d");
    }
}

// Starts an empty document while staying in the same designer. A motion document refuses a request
// for "Widgets", and a widget document stays a widget document whatever Value says.
MotionResult MotionSession::NewDocumentLocked(const MotionTemplateDocumentCommand& command)
{
    // Read before the reset, since it decides whether the flag must be set again on the new
    // document.
    const bool widget = document_.WidgetTemplate;
    if (command.Value == L"Widgets" && !widget)
        return Refusal(L"motion.widget.designerKindMismatch");
    std::wstring title = command.Argument;
    if (title.empty())
        title = widget ? L"Untitled Widget Template" : L"Untitled Motion Template";
    // Width and height fall back separately: a request of 0 by 720 gives 1920 by 720, and 0 by 0
    // gives 1920 by 1080.
    const MotionResult reset = ResetDocument(title, command.Width == 0 ? 1920 : command.Width,
                                             command.Height == 0 ? 1080 : command.Height, {}, {});
    if (widget && !reset.Failed())
    {
        document_.WidgetTemplate = true;
        // The flag is set after the reset, so the committed copy is refreshed to keep it equal to
        // the working document.
        committedDocument_ = document_;
    }
    return reset;
}

// Opens a template only if the catalog knows this id and path together. The record is held by
// value, so the name, size and settings used below do not depend on the catalog staying unchanged.
MotionResult MotionSession::OpenCatalogTemplateLocked(const MotionTemplateDocumentCommand& command)
{
    const std::optional<std::filesystem::path> packagePath = MotionCommandPath(command.Argument);
    // An unusable path skips the lookup and ends in the same refusal as an unknown template.
    const std::optional<MotionTemplatePackageRecord> record =
        packagePath ? FindTemplate(command.TargetId, *packagePath) : std::nullopt;
    if (!record)
        return MotionFailure(MotionErrorCode::InvalidArgument,
                             L"Motion template package is not present in the native catalog.");
    const MotionResult reset = ResetDocument(record->Name.empty() ? std::wstring(L"Motion Template") : record->Name,
                                             record->Width, record->Height, record->TemplateId, record->PackagePath);
    if (reset.Failed())
        return reset;
    // Written after the reset, because the reset sets up the document these settings belong to.
    // The committed copy follows so that both documents start out equal.
    document_.AuthoringRenderSettings = record->AuthoringRenderSettings;
    document_.LastResult = OkMotionResult();
    committedDocument_ = document_;
    return document_.LastResult;
}

MotionResult MotionSession::SetCanvasSizeLocked(std::uint32_t width, std::uint32_t height)
{
    // Both sides are checked before either is written, so a bad height cannot leave a new width
    // behind. Zero is refused here, whereas NewDocumentLocked replaces it with a default.
    if (width < 1 || width > kMaximumCanvasSide || height < 1 || height > kMaximumCanvasSide)
        return Refusal(L"motion.canvas.sizeOutOfRange");
    document_.Width = width;
    document_.Height = height;
    document_.HasUnsavedChanges = true;
    MarkDocumentChanged(OkMotionResult(), {});
    return document_.LastResult;
}

// Subtitle templates have a fixed structure, so they refuse new layers, elements and groups alike.
// An empty name is replaced by a generated one.
MotionResult MotionSession::AddLayerLocked(const MotionTemplateDocumentCommand& command)
{
    if (MotionDocumentIsSubtitleTemplate(document_))
        return SubtitleTemplateFixedStructureFailure();
    AddDocumentNode(MotionTemplateDocumentNodeKind::Layer,
                    command.Argument.empty() ? NextLayerName() : command.Argument, {}, {});
    MarkDocumentChanged(OkMotionResult(), {});
    return document_.LastResult;
}

// Picks a parent, adds the node and then exposes its data if its kind carries text, an image or a
// QR code. The parent is the candidate node if that is a layer or group, otherwise the first layer
// in the document, otherwise a default layer.
MotionResult MotionSession::AddElementLocked(const MotionTemplateDocumentCommand& command, bool automation)
{
    if (MotionDocumentIsSubtitleTemplate(document_))
        return SubtitleTemplateFixedStructureFailure();
    const std::wstring kind = command.Argument.empty() ? std::wstring(L"Empty") : command.Argument;
    // Checked for automation only. The kind has already defaulted to "Empty" here if the command
    // gave none.
    if (automation && !IsCanonicalElementKind(kind))
        return Refusal(L"automation.motion.elementUnavailable");
    const std::wstring& candidate = automation ? command.TargetId : document_.SelectedNodeId;
    std::wstring parentId;
    const MotionTemplateDocumentNodeRecord* parent = FindDocumentNode(document_, candidate);
    if (parent != nullptr && parent->Kind != MotionTemplateDocumentNodeKind::Element)
    {
        // The id is copied out of the node, because adding to Nodes below may move the records and
        // leave the pointer dangling.
        parentId = parent->Id;
    }
    else
    {
        // Also reached when the selected node is an element, since an element cannot be a parent.
        // The new node then goes to the first layer, not next to the selected element.
        for (const MotionTemplateDocumentNodeRecord& node : document_.Nodes)
        {
            if (node.Kind == MotionTemplateDocumentNodeKind::Layer)
            {
                parentId = node.Id;
                break;
            }
        }
        if (parentId.empty())
            parentId = EnsureDefaultLayer().Id;
    }
    MotionTemplateDocumentNodeRecord& node =
        AddDocumentNode(MotionTemplateDocumentNodeKind::Element, NextDocumentNodeName(kind), parentId, kind);
    // The node reference must still be valid here. It is, because exposing data appends to
    // DataFields and leaves Nodes alone.
    const MotionResult exposed = ExposeDocumentNodeData(node);
    if (exposed.Failed())
        document_.LastResult = exposed;
    else
        MarkDocumentChanged(OkMotionResult(), {});
    return document_.LastResult;
}

// Automation supplies the parent, which ExecuteDocumentCommand has already checked. A user command
// puts the group inside the selected layer or group, or beside a selected element.
MotionResult MotionSession::AddGroupLocked(const MotionTemplateDocumentCommand& command, bool automation)
{
    if (MotionDocumentIsSubtitleTemplate(document_))
        return SubtitleTemplateFixedStructureFailure();
    std::wstring parentId;
    if (automation)
    {
        parentId = command.TargetId;
    }
    else if (const MotionTemplateDocumentNodeRecord* selected = FindDocumentNode(document_, document_.SelectedNodeId))
    {
        // An element cannot hold a group, so its own parent is used: with an element selected in
        // layer A, the new group goes into layer A as well.
        parentId = selected->Kind == MotionTemplateDocumentNodeKind::Element ? selected->ParentId : selected->Id;
    }
    // Covers a missing selection and an element without a parent. The new group then goes into the
    // default layer.
    if (parentId.empty())
        parentId = EnsureDefaultLayer().Id;
    AddDocumentNode(MotionTemplateDocumentNodeKind::Group,
                    command.Argument.empty() ? std::wstring(L"Group") : command.Argument, parentId, {});
    MarkDocumentChanged(OkMotionResult(), {});
    return document_.LastResult;
}

// Sets the state instead of toggling it, so sending the same value twice is harmless: the second
// call returns OK without changing the clock or the revision.
MotionResult MotionSession::SetMasterClockPausedLocked(std::wstring_view text)
{
    const std::optional<bool> paused = ParseElementPropertyBool(text);
    if (!paused)
        return Refusal(L"motion.clock.invalid");
    if (*paused != document_.MasterClockPaused)
    {
        document_.MasterClockPaused = *paused;
        // The preview time reached so far becomes the new base, and the old anchor is overwritten
        // with it. The two belong together: keeping the old anchor would pair the new base with a
        // start point from before the change.
        previewClockBaseSeconds_ = document_.PreviewTimeSeconds;
        previewClockAnchorSeconds_ = -1.0;
        // Observers see a new revision, but pausing is not an edit, so neither the unsaved flag
        // nor the committed copy is touched.
        ++document_.Revision;
    }
    return OkMotionResult();
}

} // namespace Orvex::Native::Motion
