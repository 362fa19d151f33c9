// The media tool document exports. Each checks its records before it resolves the
// session, holds the session's lease until it returns, and lets no exception out.

#include "orvex/tools/tools.h"

#include "foundation/text/Paths.h"
#include "tools/src/MediaDocumentDescriptor.h"
#include "tools/src/MediaOutputPath.h"
#include "tools/src/ToolsAbiStatus.h"
#include "tools/src/ToolsSession.h"

#include <filesystem>
#include <vector>

namespace
{

using namespace Orvex::Native::Tools;

// Fallback for the paths that have no message to give. It is noexcept because Checked returns it
// from inside a catch block, where a second exception would have nowhere to go.
OrvexToolsStatus Failure() noexcept
{
    return MakeFailureStatus();
}

// Runs `action` with the handle's store while a lease holds the session.
template <typename Action> OrvexToolsStatus WithStore(OrvexToolsHandle handle, Action&& action) noexcept
{
    // The exports' lambdas capture by reference, which works because the action has finished by
    // the time this call returns. Building snapshots, strings and statuses can throw, and this
    // wrapper is noexcept, so whatever escaped WithToolsSession would end the process instead of
    // reaching the caller.
    return WithToolsSession(handle, [&](ToolsSession& session) { return action(session.MediaStore()); });
}

// Wraps the refusals made before any session is resolved. MakeStatus has to build a message and
// may throw, and at that point no WithStore call surrounds it, so a throw is turned into the plain
// failure status here.
template <typename Action> OrvexToolsStatus Checked(Action&& action) noexcept
{
    try
    {
        return action();
    }
    catch (...)
    {
        return Failure();
    }
}

bool IsDescriptorOfSize(const OrvexToolsMediaDocumentDescriptor* descriptor) noexcept
{
    // The null test must come first, since the size is read through the pointer. The match is
    // exact, so a caller has to set size before the call, and a record that is larger or smaller
    // than this build's struct is refused.
    return descriptor != nullptr && descriptor->size == sizeof(OrvexToolsMediaDocumentDescriptor);
}

// Success with an empty message. Not noexcept, so it belongs inside an action whose exceptions are
// dealt with, as in the lambdas below.
OrvexToolsStatus Ok()
{
    return MakeStatus(OrvexToolsStatusOk, {});
}

} // namespace

// Counts the entries of a fresh snapshot, and writes the output only once the session has been
// resolved. The number holds for that moment: orvex_tools_media_get_document takes its own
// snapshot, so a caller looping up to this count must be ready for a not-found answer if documents
// were removed meanwhile.
ORVEX_TOOLS_EXTERN_C OrvexToolsStatus orvex_tools_media_get_document_count(OrvexToolsHandle handle, uint32_t* count)
{
    if (count == nullptr)
    {
        return Checked(
            [] {
                return MakeStatus(OrvexToolsStatusInvalidArgument,
                                  L"Media tool document count requires an output pointer.");
            });
    }
    return WithStore(handle,
                     [&](MediaToolDocumentStore& store)
                     {
                         *count = static_cast<uint32_t>(store.Snapshot().size());
                         return Ok();
                     });
}

// Looks a document up by its position in a snapshot taken during this call. The same index can
// therefore name another document on a later call once the store has changed; the cancel, submit
// and remove exports go by document id instead.
ORVEX_TOOLS_EXTERN_C OrvexToolsStatus orvex_tools_media_get_document(OrvexToolsHandle handle, uint32_t index,
                                                                     OrvexToolsMediaDocumentDescriptor* descriptor)
{
    if (!IsDescriptorOfSize(descriptor))
    {
        return Checked(
            []
            {
                return MakeStatus(OrvexToolsStatusInvalidArgument,
                                  L"Media tool document descriptor output did not match the T1 ABI "
                                  L"contract.");
            });
    }
    return WithStore(handle,
                     [&](MediaToolDocumentStore& store)
                     {
                         // A local copy, so that the bounds test and the read below use the same
                         // list even if the store changes in between.
                         const std::vector<MediaToolDocumentSnapshot> documents = store.Snapshot();
                         // With three documents, indexes 0 to 2 pass and 3 is not found. An empty
                         // store refuses index 0 as well, so a caller can also walk upwards until
                         // it gets not found.
                         if (index >= documents.size())
                         {
                             return MakeStatus(OrvexToolsStatusNotFound,
                                               L"Media tool document index is outside the session snapshot.");
                         }
                         PopulateDescriptor(documents[index], *descriptor);
                         return Ok();
                     });
}

// Adds or updates a document from the caller's arguments and returns the stored result. The order
// of the checks matters: args must pass its size test before flags is read from it, and the
// descriptor is tested before the store is touched, so a bad output record cannot leave a changed
// document behind.
ORVEX_TOOLS_EXTERN_C OrvexToolsStatus orvex_tools_media_upsert_document(OrvexToolsHandle handle,
                                                                        const OrvexToolsMediaUpsertArgs* args,
                                                                        OrvexToolsMediaDocumentDescriptor* descriptor)
{
    if (args == nullptr || args->size != sizeof(OrvexToolsMediaUpsertArgs))
    {
        return Checked(
            []
            {
                return MakeStatus(OrvexToolsStatusInvalidArgument,
                                  L"Media tool upsert arguments did not match the T1 ABI contract.");
            });
    }
    if (!IsDescriptorOfSize(descriptor))
    {
        return Checked(
            []
            {
                return MakeStatus(OrvexToolsStatusInvalidArgument,
                                  L"Media tool upsert descriptor output did not match the T1 ABI "
                                  L"contract.");
            });
    }
    // No flag bits are defined for this call. Refusing nonzero values keeps callers from setting
    // bits that would be silently ignored.
    if (args->flags != 0)
    {
        return Checked(
            [] { return MakeStatus(OrvexToolsStatusInvalidArgument, L"Media tool upsert flags must be zero."); });
    }
    return WithStore(handle,
                     [&](MediaToolDocumentStore& store)
                     {
                         const std::uint32_t kind = args->kind;
                         // Accepts 1, 2, 3 and 5; the gap means that 4 is refused just like 0 or
                         // 6. The test runs inside the session, so a handle that does not resolve
                         // is reported ahead of a bad kind.
                         if (kind != 1 && kind != 2 && kind != 3 && kind != 5)
                         {
                             return MakeStatus(OrvexToolsStatusInvalidArgument,
                                               L"The requested media operation is unavailable.");
                         }
                         MediaToolDocumentSnapshot snapshot;
                         // The store reports through the status and fills snapshot on the side.
                         // The snapshot is used only after the status has been found good; on
                         // failure the store's own status is converted and the caller's descriptor
                         // stays as it was.
                         const ToolStatus status = store.UpsertDocument(MutationFromUpsertArgs(*args), snapshot);
                         if (!ToolStatusSucceeded(status))
                         {
                             return ConvertStatus(status);
                         }
                         PopulateDescriptor(snapshot, *descriptor);
                         return Ok();
                     });
}

// The id goes on as the raw pointer, where cancel and remove convert it with SafeString first.
// SubmitMediaDocument receives the descriptor by reference, which is why the pointer is checked
// beforehand.
ORVEX_TOOLS_EXTERN_C OrvexToolsStatus orvex_tools_media_submit_document(OrvexToolsHandle handle,
                                                                        const OrvexToolsChar16* documentId,
                                                                        OrvexToolsMediaDocumentDescriptor* descriptor)
{
    if (!IsDescriptorOfSize(descriptor))
    {
        return Checked(
            []
            {
                return MakeStatus(OrvexToolsStatusInvalidArgument,
                                  L"Media tool submit descriptor output did not match the T1 ABI "
                                  L"contract.");
            });
    }
    return WithStore(handle, [&](MediaToolDocumentStore& store)
                     { return SubmitMediaDocument(store, documentId, *descriptor, std::nullopt); });
}

// There is no output record to check, so the call goes straight to the session. The outcome for an
// id is decided by the store, whose status is converted and handed back.
ORVEX_TOOLS_EXTERN_C OrvexToolsStatus orvex_tools_media_cancel_document(OrvexToolsHandle handle,
                                                                        const OrvexToolsChar16* documentId)
{
    return WithStore(handle, [&](MediaToolDocumentStore& store)
                     { return ConvertStatus(store.CancelDocument(SafeString(documentId))); });
}

ORVEX_TOOLS_EXTERN_C OrvexToolsStatus orvex_tools_media_cancel_all(OrvexToolsHandle handle)
{
    return WithStore(handle, [&](MediaToolDocumentStore& store) { return ConvertStatus(store.CancelAll()); });
}

ORVEX_TOOLS_EXTERN_C OrvexToolsStatus orvex_tools_media_remove_document(OrvexToolsHandle handle,
                                                                        const OrvexToolsChar16* documentId)
{
    return WithStore(handle, [&](MediaToolDocumentStore& store)
                     { return ConvertStatus(store.RemoveDocument(SafeString(documentId))); });
}

// Lists the video inputs of a folder in three steps: the store collects paths, the paths become
// wide strings, and the strings are packed into the caller's list. The list is not touched until
// the last step, so a failed enumeration leaves it unchanged.
ORVEX_TOOLS_EXTERN_C OrvexToolsStatus orvex_tools_media_enumerate_video_inputs(OrvexToolsHandle handle,
                                                                               const OrvexToolsChar16* folder,
                                                                               OrvexToolsStringListDescriptor* list)
{
    if (list == nullptr || list->size != sizeof(OrvexToolsStringListDescriptor))
    {
        return Checked(
            []
            {
                return MakeStatus(OrvexToolsStatusInvalidArgument,
                                  L"Media video folder enumeration descriptor output did not match "
                                  L"the T1 ABI contract.");
            });
    }
    return WithStore(handle,
                     [&](MediaToolDocumentStore& store)
                     {
                         std::vector<std::filesystem::path> files;
                         const ToolStatus status = store.EnumerateVideoInputFiles(
                             Orvex::Native::Core::Paths::FromWideText(SafeString(folder)), files);
                         if (!ToolStatusSucceeded(status))
                         {
                             return ConvertStatus(status);
                         }
                         // The list descriptor is filled from strings, not paths, so the converted
                         // texts are kept together here until FillToolsStringList has run.
                         std::vector<std::wstring> texts;
                         texts.reserve(files.size());
                         for (const std::filesystem::path& file : files)
                         {
                             texts.push_back(Orvex::Native::Core::Paths::ToWideText(file));
                         }
                         // This helper reports failure as a bool without a reason, hence the
                         // general failure status instead of a converted one.
                         if (!FillToolsStringList(texts, *list))
                         {
                             return Failure();
                         }
                         return Ok();
                     });
}

// Takes no handle, so a descriptor can be released without resolving a session.
ORVEX_TOOLS_EXTERN_C void orvex_tools_media_document_descriptor_dispose(OrvexToolsMediaDocumentDescriptor* descriptor)
{
    DisposeMediaDocumentDescriptor(descriptor);
}

// Works out an output path without touching a document. Once the request passes its check, the
// result is cleared before the session is resolved, so later failures leave it empty. Whatever it
// held is overwritten, not released, so a caller reusing the variable must dispose of the old
// string first. A refused request leaves it alone.
ORVEX_TOOLS_EXTERN_C OrvexToolsStatus orvex_tools_media_resolve_output_path(OrvexToolsHandle handle,
                                                                            const OrvexToolsMediaOutputPathArgs* args,
                                                                            OrvexToolsOwnedString* result)
{
    if (args == nullptr || result == nullptr || args->size != sizeof(OrvexToolsMediaOutputPathArgs))
    {
        return Checked(
            [] { return MakeStatus(OrvexToolsStatusInvalidArgument, L"Media output path request is invalid."); });
    }
    *result = OrvexToolsOwnedString{};
    try
    {
        // The store parameter is unnamed because the path depends on the request alone. Going
        // through WithStore still makes a usable handle a condition of the call.
        return WithStore(handle,
                         [&](MediaToolDocumentStore&)
                         {
                             // Catching here, and not leaving it to the session wrapper, gives the
                             // caller a message about the output path and lets the result be
                             // cleaned up.
                             try
                             {
                                 MediaOutputPathRequest request;
                                 request.kind = args->kind;
                                 request.sourcePath = SafeString(args->sourcePath);
                                 request.outputFolder = SafeString(args->outputFolder);
                                 request.outputFormat = SafeString(args->outputFormat);
                                 request.sequencePrefix = SafeString(args->sequencePrefix);
                                 request.sequenceDigits = args->sequenceDigits;
                                 request.options = args->options;
                                 std::wstring path;
                                 const ToolStatus status = ResolveMediaOutputPath(request, path);
                                 if (!ToolStatusSucceeded(status))
                                 {
                                     return ConvertStatus(status);
                                 }
                                 *result = MakeOwnedToolsString(path);
                                 return Ok();
                             }
                             catch (...)
                             {
                                 // The result may already own a string, because building the Ok
                                 // status after the assignment can throw too. If the exception
                                 // came earlier, the string is still the empty one set at the
                                 // start.
                                 DisposeOwnedToolsString(result);
                                 return MakeStatus(OrvexToolsStatusFailed, L"Media output path could not be prepared.");
                             }
                         });
    }
    catch (...)
    {
        *result = OrvexToolsOwnedString{};
        return Checked([] { return MakeStatus(OrvexToolsStatusFailed, L"Media output path could not be prepared."); });
    }
}
