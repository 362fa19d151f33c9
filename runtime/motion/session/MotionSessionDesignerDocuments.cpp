/*
 * Keeps one designer document live in the session's own fields and parks the others as full copies
 * in designerDocuments_, each under a normalized key. Activating another key parks the live
 * document together with its undo history, drag state and preview clock, then either copies the
 * parked state of the new key back or builds a new document through a reset. Parking files the
 * live state under the active key, so it has to happen before that key changes. The helpers whose
 * names end in Locked take no lock themselves and rely on the caller holding sessionMutex_.
 */
#include "foundation/text/Paths.h"
#include "runtime/motion/session/MotionSession.h"
#include "runtime/motion/vocabulary/MotionText.h"

#include <algorithm>
#include <utility>

namespace Orvex::Native::Motion
{
namespace
{

constexpr std::uint32_t kMaximumCanvasSide = 8192;

// Zero passes here because the callers read it as "use the default side". A side of 8192 is
// accepted and 8193 is refused.
bool CanvasSizeOutOfRange(std::uint32_t width, std::uint32_t height)
{
    return width > kMaximumCanvasSide || height > kMaximumCanvasSide;
}

MotionResult CanvasSizeOutOfRangeFailure()
{
    return MakeLocalizedMotionResult(MotionErrorCode::InvalidArgument, L"motion.canvas.sizeOutOfRange.context2");
}

// ASCII letters only: the kind words the host sends are ASCII.
std::wstring LowerAscii(std::wstring text)
{
    for (wchar_t& character : text)
    {
        if (character >= L'A' && character <= L'Z')
            character = static_cast<wchar_t>(character - L'A' + L'a');
    }
    return text;
}

} // namespace

// Both lookups and the active key depend on this one form, so two spellings meet only if they
// agree after trimming and slash replacement: " a\b " and "a/b" are the same document. Letter case
// is kept, so "A/b" is a different one.
std::wstring MotionSession::NormalizeDesignerDocumentKey(std::wstring_view key) const
{
    std::wstring normal = TrimWhitespace(key);
    std::replace(normal.begin(), normal.end(), L'\\', L'/');
    return normal;
}

MotionResult MotionSession::ResetDocument(std::wstring_view title, std::uint32_t width, std::uint32_t height,
                                          std::wstring_view sourceTemplateId, const std::filesystem::path& packagePath)
{
    std::lock_guard lock(sessionMutex_);
    if (CanvasSizeOutOfRange(width, height))
        return CanvasSizeOutOfRangeFailure();
    std::wstring identity;
    // The identity is obtained before document_ is touched, so a failure here leaves the current
    // document as it was.
    if (!identity_(L"motion-document", identity))
        return IdentityFailureLocked();
    MotionTemplateDocumentSnapshot document;
    document.DocumentId = std::move(identity);
    document.Title = std::wstring(title);
    document.SourceTemplateId = std::wstring(sourceTemplateId);
    document.PackagePath = packagePath.empty() ? std::wstring() : Core::Paths::ToWideText(packagePath);
    // Each side falls back on its own: 0 by 720 becomes 1920 by 720.
    document.Width = width == 0 ? 1920 : width;
    document.Height = height == 0 ? 1080 : height;
    document.HasUnsavedChanges = false;
    document.Revision = 1;
    document.LastResult = OkMotionResult();
    document_ = std::move(document);
    EnsureDefaultLayer();
    // The flag and the result are set again after the default layer is in place, so that the new
    // document starts as unchanged. The committed copy below has to be taken after this, or it
    // would lack the layer or carry other flags.
    document_.HasUnsavedChanges = false;
    document_.LastResult = OkMotionResult();
    committedDocument_ = document_;
    ClearDocumentHistory();
    return document_.LastResult;
}

// Must list the same fields as LoadDesignerDocumentLocked. A field missing from either one would
// leak from one document into the next on a switch.
MotionSession::DesignerDocumentState MotionSession::CaptureParkedStateLocked() const
{
    DesignerDocumentState state;
    state.Document = document_;
    state.CommittedDocument = committedDocument_;
    state.CurrentDelta = currentDelta_;
    state.LastChangeTime = lastChangeTime_;
    state.PreviewClockBaseSeconds = previewClockBaseSeconds_;
    state.PreviewClockAnchorSeconds = previewClockAnchorSeconds_;
    state.LastChangeReason = lastChangeReason_;
    state.UndoStack = undoStack_;
    state.RedoStack = redoStack_;
    state.UndoBytes = undoBytes_;
    state.RedoBytes = redoBytes_;
    state.DragState = dragState_;
    state.CropMode = cropMode_;
    return state;
}

void MotionSession::PersistActiveDesignerDocumentLocked()
{
    std::wstring key = NormalizeDesignerDocumentKey(activeDesignerDocumentKey_);
    // With no active key there is nothing to file the state under, so the live document is not
    // parked.
    if (key.empty())
        return;
    // The map takes its own copy of the key, which is why the key can be moved into the active
    // field afterwards but not before.
    designerDocuments_.insert_or_assign(key, CaptureParkedStateLocked());
    activeDesignerDocumentKey_ = std::move(key);
}

void MotionSession::LoadDesignerDocumentLocked(std::wstring_view key)
{
    // The state is copied out and the entry stays in the map. It goes stale as soon as the live
    // document is edited, and the next parking overwrites it.
    const auto found = designerDocuments_.find(NormalizeDesignerDocumentKey(key));
    if (found == designerDocuments_.end())
        return;
    const DesignerDocumentState& state = found->second;
    document_ = state.Document;
    committedDocument_ = state.CommittedDocument;
    currentDelta_ = state.CurrentDelta;
    lastChangeTime_ = state.LastChangeTime;
    previewClockBaseSeconds_ = state.PreviewClockBaseSeconds;
    previewClockAnchorSeconds_ = state.PreviewClockAnchorSeconds;
    lastChangeReason_ = state.LastChangeReason;
    undoStack_ = state.UndoStack;
    redoStack_ = state.RedoStack;
    undoBytes_ = state.UndoBytes;
    redoBytes_ = state.RedoBytes;
    dragState_ = state.DragState;
    cropMode_ = state.CropMode;
    if (currentDelta_.DocumentId.empty())
        currentDelta_ = CreateDocumentDeltaEnvelope(document_);
    RefreshHistoryDiagnosticsLocked();
}

MotionResult MotionSession::ActivateDesignerDocument(std::wstring_view key, std::wstring_view kind,
                                                     std::wstring_view title, std::uint32_t width, std::uint32_t height)
{
    std::lock_guard lock(sessionMutex_);
    std::wstring normal = NormalizeDesignerDocumentKey(key);
    if (normal.empty())
        return MakeLocalizedMotionResult(MotionErrorCode::InvalidArgument, L"native.e8a1ee6585c26009");
    // Activating the live document again must not reload it, since its parked entry may be older
    // than the edits made since.
    if (normal == activeDesignerDocumentKey_)
    {
        document_.LastResult = OkMotionResult();
        return OkMotionResult();
    }
    // For a parked document the width, height, title and kind arguments are ignored, as its own
    // state already holds them.
    const bool parked = designerDocuments_.contains(normal);
    // A new document's size is checked before anything is parked or switched, so a
    // refused activation leaves the working document under its own key.
    if (!parked && CanvasSizeOutOfRange(width, height))
        return CanvasSizeOutOfRangeFailure();
    PersistActiveDesignerDocumentLocked();
    activeDesignerDocumentKey_ = normal;
    if (parked)
    {
        LoadDesignerDocumentLocked(normal);
        document_.LastResult = OkMotionResult();
        // The delta that was parked describes an earlier change. It is replaced by one for the
        // whole document, marked as changed because the caller now sees another document.
        currentDelta_ = CreateDocumentDeltaEnvelope(document_);
        currentDelta_.DocumentChanged = true;
        return OkMotionResult();
    }
    const std::wstring kindWord = LowerAscii(TrimWhitespace(kind));
    const std::uint32_t effectiveWidth = width == 0 ? 1920 : width;
    const std::uint32_t effectiveHeight = height == 0 ? 1080 : height;
    MotionResult result;
    // Any kind that contains "subtitle" in any letter case takes this path, while the widget kind
    // below must match the whole word. Every other kind gives a plain template.
    if (kindWord.find(L"subtitle") != std::wstring::npos)
    {
        result = ResetSubtitleTemplateDocument(title, effectiveWidth, effectiveHeight);
    }
    else
    {
        // ResetDocument locks sessionMutex_ again on this thread, so the mutex has to be one that
        // allows recursive locking.
        result = ResetDocument(title.empty() ? std::wstring_view(L"Untitled Motion Template") : title, effectiveWidth,
                               effectiveHeight, {}, {});
        if (!result.Failed() && kindWord == L"widgettemplate")
        {
            document_.WidgetTemplate = true;
            // ResetDocument took the committed copy before the widget flag was set, so it is taken
            // again. Otherwise the two would differ by that flag in a document nobody has edited.
            committedDocument_ = document_;
        }
    }
    if (result.Failed())
        return result;
    currentDelta_ = CreateDocumentDeltaEnvelope(document_);
    currentDelta_.DocumentChanged = true;
    RefreshHistoryDiagnosticsLocked();
    return document_.LastResult;
}

bool MotionSession::IsDesignerDocumentActive(std::wstring_view key) const
{
    std::lock_guard lock(sessionMutex_);
    return NormalizeDesignerDocumentKey(key) == activeDesignerDocumentKey_;
}

} // namespace Orvex::Native::Motion
