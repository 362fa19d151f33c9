// The subtitle document exports. Each checks its records and out pointers before it
// resolves the session, calls one store operation and fills its descriptor only when
// the store succeeded; no exception leaves an export.

#include "orvex/tools/subtitles.h"

#include "foundation/text/Paths.h"
#include "tools/src/FfmpegToolRunner.h"
#include "tools/src/ToolsAbiStatus.h"
#include "tools/src/ToolsSession.h"
#include "tools/src/subtitles/SubtitleDescriptors.h"

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Tools;
namespace Media = Orvex::Native::Tools::Media;

// Passed to ResolveToolUiText together with a plain English text when a clear succeeds; the other
// exports here report success with an empty message.
constexpr std::wstring_view kClearedKey = L"native.cddc6508533690a3";

// Success with an empty message. Unlike Refuse it is not noexcept, because it is called only
// inside the actions handed to WithStore.
OrvexToolsStatus Ok()
{
    return MakeStatus(OrvexToolsStatusOk, {});
}

// A refusal the export makes itself, before the session is looked at.
OrvexToolsStatus Refuse(OrvexToolsStatusCode code, const wchar_t* message) noexcept
{
    // Refusals are built outside WithStore, where no session wrapper stands around them. An
    // exception here would hit the noexcept boundary and end the process, hence
    // MakeStatusOrFailure instead of the plain MakeStatus used inside the actions.
    return MakeStatusOrFailure(code, message);
}

// Hands the session's subtitle store to the action and returns the action's status as the export's
// own. The actions capture the export's parameters by reference, so they must run before this call
// returns and must not be kept for later. Code that can throw belongs inside the action: this
// function is noexcept, so whatever got past WithToolsSession would terminate the process.
template <typename Action> OrvexToolsStatus WithStore(OrvexToolsHandle handle, Action&& action) noexcept
{
    return WithToolsSession(handle, [&](ToolsSession& session) { return action(session.SubtitleStore()); });
}

// Turns a caller's path text into a filesystem path, going through SafeString first. Both callers
// use it inside their action, so a failing conversion or allocation stays within the session
// wrapper.
std::filesystem::path PathOf(const OrvexToolsChar16* text)
{
    return Orvex::Native::Core::Paths::FromWideText(SafeString(text));
}

// Saturates instead of wrapping: a size of 3,000,000,000 gives 2,147,483,647, not a negative
// count. The comparison is made in size_t, before the narrowing cast.
std::int32_t CountOf(std::size_t size) noexcept
{
    return size > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())
               ? std::numeric_limits<std::int32_t>::max()
               : static_cast<std::int32_t>(size);
}

// Kinds 2 to 6 pass as they are; every other value is a filler removal.
Media::SubtitleTextEditOperation EditKindOf(std::int32_t kind) noexcept
{
    // Kind 4 is cast unchanged, while 1, 7 and -3 all become RemoveFillerWords, so this mapping
    // never produces an error. The cast relies on the enum giving 2 to 6 the same meaning as the
    // interface does; renumbering one side means renumbering the other.
    return kind >= 2 && kind <= 6 ? static_cast<Media::SubtitleTextEditOperation>(kind)
                                  : Media::SubtitleTextEditOperation::RemoveFillerWords;
}

// Formats 1 to 6 pass as they are; any other value becomes one the store refuses.
Media::SubtitleExportFormat FormatOf(std::uint32_t format) noexcept
{
    // Formats 0 and 7 both become 0xFFFFFFFF. The refusal therefore arrives as a store status
    // through ConvertStatus, after the session was resolved, and not as an early Refuse like a bad
    // descriptor.
    return format >= 1 && format <= 6 ? static_cast<Media::SubtitleExportFormat>(format)
                                      : static_cast<Media::SubtitleExportFormat>(0xFFFFFFFFu);
}

} // namespace

// Loads a subtitle file into the session's store and describes the resulting document to the
// caller. A descriptor filled here is released with
// orvex_tools_subtitle_document_descriptor_dispose.
ORVEX_TOOLS_EXTERN_C OrvexToolsStatus orvex_tools_subtitle_import(OrvexToolsHandle handle, const OrvexToolsChar16* path,
                                                                  OrvexToolsSubtitleDocumentDescriptor* descriptor)
{
    if (!HasSize(descriptor))
    {
        return Refuse(OrvexToolsStatusInvalidArgument,
                      L"Subtitle import descriptor output did not match the T1 ABI contract.");
    }
    return WithStore(handle,
                     [&](Media::SubtitleDocumentStore& store)
                     {
                         const std::filesystem::path file = PathOf(path);
                         // The store writes into this local snapshot, so a failed import leaves
                         // the caller's descriptor as it was.
                         Media::SubtitleDocumentSnapshot snapshot;
                         const ToolStatus status = store.ImportDocument(file, file, snapshot);
                         if (!ToolStatusSucceeded(status))
                         {
                             return ConvertStatus(status);
                         }
                         PopulateSubtitleDocumentDescriptor(snapshot, *descriptor);
                         return Ok();
                     });
}

// There is no record or out pointer to check, so the call goes straight to the session. The id is
// passed on through SafeString, and the store's status decides whether it was acceptable.
ORVEX_TOOLS_EXTERN_C OrvexToolsStatus orvex_tools_subtitle_clear(OrvexToolsHandle handle,
                                                                 const OrvexToolsChar16* document_id)
{
    return WithStore(handle,
                     [&](Media::SubtitleDocumentStore& store)
                     {
                         const ToolStatus status = store.ClearDocument(SafeString(document_id));
                         if (!ToolStatusSucceeded(status))
                         {
                             return ConvertStatus(status);
                         }
                         // The store keeps its outcome on the document; the host reads it here.
                         return MakeStatus(OrvexToolsStatusOk,
                                           Media::ResolveToolUiText(kClearedKey, L"Subtitle document cleared."));
                     });
}

// The count describes one moment only. Documents may be added or cleared before the next call, so
// a caller looping up to it must still handle a not-found status from
// orvex_tools_subtitle_get_document. On a failed call the output is not written.
ORVEX_TOOLS_EXTERN_C OrvexToolsStatus orvex_tools_subtitle_get_document_count(OrvexToolsHandle handle, int32_t* count)
{
    if (count == nullptr)
    {
        return Refuse(OrvexToolsStatusInvalidArgument, L"Subtitle document count requires an output pointer.");
    }
    return WithStore(handle,
                     [&](Media::SubtitleDocumentStore& store)
                     {
                         *count = CountOf(store.SnapshotDocuments().size());
                         return Ok();
                     });
}

ORVEX_TOOLS_EXTERN_C OrvexToolsStatus orvex_tools_subtitle_get_document(
    OrvexToolsHandle handle, uint32_t index, OrvexToolsSubtitleDocumentDescriptor* descriptor)
{
    if (!HasSize(descriptor))
    {
        return Refuse(OrvexToolsStatusInvalidArgument,
                      L"Subtitle document descriptor output did not match the T1 ABI contract.");
    }
    return WithStore(handle,
                     [&](Media::SubtitleDocumentStore& store)
                     {
                         // Each call takes a fresh snapshot, so an index refers to the list as it
                         // is now, not as it was when the count was read. The vector lives only
                         // until the action returns, so the descriptor has to be filled in here.
                         const std::vector<Media::SubtitleDocumentSnapshot> documents = store.SnapshotDocuments();
                         // With three documents, indexes 0 to 2 pass and 3 is not found; with
                         // none, every index is refused. The index is unsigned, so no negative
                         // check is needed.
                         if (index >= documents.size())
                         {
                             return MakeStatus(OrvexToolsStatusNotFound,
                                               L"Subtitle document index is outside the session snapshot.");
                         }
                         PopulateSubtitleDocumentDescriptor(documents[index], *descriptor);
                         return Ok();
                     });
}

// SnapshotCues returns a list and no status, so this export has no not-found answer of its own for
// the document id; it reports the size of whatever list comes back.
ORVEX_TOOLS_EXTERN_C OrvexToolsStatus orvex_tools_subtitle_get_cue_count(OrvexToolsHandle handle,
                                                                         const OrvexToolsChar16* document_id,
                                                                         int32_t* count)
{
    if (count == nullptr)
    {
        return Refuse(OrvexToolsStatusInvalidArgument, L"Subtitle cue count requires an output pointer.");
    }
    return WithStore(handle,
                     [&](Media::SubtitleDocumentStore& store)
                     {
                         *count = CountOf(store.SnapshotCues(SafeString(document_id)).size());
                         return Ok();
                     });
}

ORVEX_TOOLS_EXTERN_C OrvexToolsStatus orvex_tools_subtitle_get_cue(OrvexToolsHandle handle,
                                                                   const OrvexToolsChar16* document_id, uint32_t index,
                                                                   OrvexToolsSubtitleCueDescriptor* descriptor)
{
    if (!HasSize(descriptor))
    {
        return Refuse(OrvexToolsStatusInvalidArgument,
                      L"Subtitle cue descriptor output did not match the T1 ABI contract.");
    }
    return WithStore(
        handle,
        [&](Media::SubtitleDocumentStore& store)
        {
            const std::vector<Media::SubtitleCueSnapshot> cues = store.SnapshotCues(SafeString(document_id));
            // The cues are snapshotted again on each call, so the bound is tested against the
            // current list even if the caller has just asked for the count.
            if (index >= cues.size())
            {
                return MakeStatus(OrvexToolsStatusNotFound, L"Subtitle cue index is outside the document snapshot.");
            }
            PopulateSubtitleCueDescriptor(cues[index], *descriptor);
            return Ok();
        });
}

ORVEX_TOOLS_EXTERN_C OrvexToolsStatus orvex_tools_subtitle_update_cue(OrvexToolsHandle handle,
                                                                      const OrvexToolsSubtitleCueUpdateArgs* args,
                                                                      OrvexToolsSubtitleCueDescriptor* descriptor)
{
    if (!HasSize(args))
    {
        return Refuse(OrvexToolsStatusInvalidArgument,
                      L"Subtitle cue update arguments did not match the T1 ABI contract.");
    }
    if (!HasSize(descriptor))
    {
        return Refuse(OrvexToolsStatusInvalidArgument,
                      L"Subtitle cue update descriptor output did not match the T1 ABI contract.");
    }
    // Flags are read only after the size check has accepted the record; before that, the field
    // could not be relied on to be where this layout puts it.
    if (args->flags != 0)
    {
        return Refuse(OrvexToolsStatusInvalidArgument, L"Subtitle cue update flags must be zero.");
    }
    return WithStore(handle,
                     [&](Media::SubtitleDocumentStore& store)
                     {
                         // Every field is copied on each call and there is no marker for "leave
                         // unchanged", so the caller must send the complete cue, including the
                         // parts it did not edit. Times are passed on without a range check here.
                         Media::SubtitleCueMutation mutation;
                         mutation.documentId = SafeString(args->documentId);
                         mutation.cueId = SafeString(args->cueId);
                         mutation.startMilliseconds = args->startMilliseconds;
                         mutation.endMilliseconds = args->endMilliseconds;
                         mutation.text = SafeString(args->text);
                         // Any nonzero value counts as included, so 2 means the same as 1.
                         mutation.included = args->included != 0;
                         Media::SubtitleCueSnapshot cue;
                         const ToolStatus status = store.UpdateCue(mutation, cue);
                         if (!ToolStatusSucceeded(status))
                         {
                             return ConvertStatus(status);
                         }
                         // The caller gets the cue the store handed back, not an echo of its own
                         // arguments.
                         PopulateSubtitleCueDescriptor(cue, *descriptor);
                         return Ok();
                     });
}

ORVEX_TOOLS_EXTERN_C OrvexToolsStatus orvex_tools_subtitle_apply_text_edit(OrvexToolsHandle handle,
                                                                           const OrvexToolsSubtitleTextEditArgs* args,
                                                                           OrvexToolsSubtitleCueDescriptor* descriptor,
                                                                           int32_t* changed_count)
{
    if (!HasSize(args))
    {
        return Refuse(OrvexToolsStatusInvalidArgument,
                      L"Subtitle text edit arguments did not match the T1 ABI contract.");
    }
    if (changed_count == nullptr)
    {
        return Refuse(OrvexToolsStatusInvalidArgument, L"Subtitle text edit requires a changed-count output pointer.");
    }
    // The descriptor is optional here: null is accepted, and only a pointer that is given must
    // carry the exact record size.
    if (descriptor != nullptr && descriptor->size != sizeof(OrvexToolsSubtitleCueDescriptor))
    {
        return Refuse(OrvexToolsStatusInvalidArgument,
                      L"Subtitle text edit descriptor output did not match the T1 ABI contract.");
    }
    if (args->flags != 0)
    {
        return Refuse(OrvexToolsStatusInvalidArgument, L"Subtitle text edit flags must be zero.");
    }
    return WithStore(handle,
                     [&](Media::SubtitleDocumentStore& store)
                     {
                         Media::SubtitleTextEditRequest request;
                         request.documentId = SafeString(args->documentId);
                         request.cueId = SafeString(args->cueId);
                         request.operation = EditKindOf(args->editKind);
                         request.rangeStart = args->position;
                         request.rangeLength = args->length;
                         Media::SubtitleTextEditResult result;
                         const ToolStatus status = store.ApplyTextEdit(request, result);
                         if (!ToolStatusSucceeded(status))
                         {
                             return ConvertStatus(status);
                         }
                         // An edit can succeed without returning a cue. The descriptor then stays
                         // as the caller passed it, while the changed count is still written, so
                         // success alone does not mean the descriptor was filled.
                         if (descriptor != nullptr && result.hasCue)
                         {
                             PopulateSubtitleCueDescriptor(result.cue, *descriptor);
                         }
                         *changed_count = static_cast<std::int32_t>(result.changedCount);
                         return Ok();
                     });
}

ORVEX_TOOLS_EXTERN_C OrvexToolsStatus orvex_tools_subtitle_export(OrvexToolsHandle handle,
                                                                  const OrvexToolsChar16* document_id,
                                                                  const OrvexToolsChar16* output_path, uint32_t format,
                                                                  OrvexToolsSubtitleDocumentDescriptor* descriptor)
{
    if (!HasSize(descriptor))
    {
        return Refuse(OrvexToolsStatusInvalidArgument,
                      L"Subtitle export descriptor output did not match the T1 ABI contract.");
    }
    return WithStore(handle,
                     [&](Media::SubtitleDocumentStore& store)
                     {
                         Media::SubtitleDocumentSnapshot snapshot;
                         // The id, path and format are converted inside the action, and the
                         // snapshot reaches the caller's descriptor only after the store reports
                         // success.
                         const ToolStatus status = store.ExportDocument(SafeString(document_id), PathOf(output_path),
                                                                        FormatOf(format), snapshot);
                         if (!ToolStatusSucceeded(status))
                         {
                             return ConvertStatus(status);
                         }
                         PopulateSubtitleDocumentDescriptor(snapshot, *descriptor);
                         return Ok();
                     });
}

// Counterpart to the import, get-document and export calls, which fill this record. It takes no
// handle, so releasing a descriptor does not involve resolving a session.
ORVEX_TOOLS_EXTERN_C void
orvex_tools_subtitle_document_descriptor_dispose(OrvexToolsSubtitleDocumentDescriptor* descriptor)
{
    DisposeSubtitleDocumentDescriptor(descriptor);
}

// Counterpart to the get-cue, update-cue and text-edit calls.
ORVEX_TOOLS_EXTERN_C void orvex_tools_subtitle_cue_descriptor_dispose(OrvexToolsSubtitleCueDescriptor* descriptor)
{
    DisposeSubtitleCueDescriptor(descriptor);
}
