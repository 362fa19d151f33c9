// Operations run on the tools' control worker instead of the caller's thread: begin
// copies the request, the job runs the same export a direct caller would and keeps its
// result in an operation slot, and take hands that result out once.

#include "orvex/tools/tools.h"

#include "tools/src/MediaDocumentDescriptor.h"
#include "tools/src/ToolsAbiStatus.h"
#include "tools/src/ToolsSession.h"

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Tools;

constexpr std::size_t kMaximumTextUnits = 32768;
constexpr std::size_t kMaximumListedDocuments = 4096;
constexpr std::size_t kMaximumListItems = 16384;
constexpr std::size_t kMaximumResultBytes = 2 * 1024 * 1024;

// The kinds whose operations this library offers: the media document family. The
// others are refused at begin like a kind outside the range.
bool IsOfferedKind(std::uint32_t kind) noexcept
{
    return kind >= 1 && kind <= 8;
}

bool IsPriorityKind(std::uint32_t kind) noexcept
{
    return kind == 4 || kind == 5;
}

// A null text is empty; false when no terminator lies within the longest text accepted.
bool CopyControlText(const OrvexToolsChar16* text, std::u16string& out)
{
    out.clear();
    if (text == nullptr)
    {
        return true;
    }
    for (std::size_t index = 0; index <= kMaximumTextUnits; ++index)
    {
        if (text[index] == u'\0')
        {
            out.assign(text, index);
            return true;
        }
    }
    return false;
}

struct ControlInput
{
    std::uint32_t kind = 0;
    std::u16string text;
    std::u16string secondText;
    std::optional<MediaToolDocumentKind> expected;
    OrvexToolsMediaUpsertArgs upsert{};
    std::u16string upsertTexts[7];
    OrvexToolsMediaOutputPathArgs outputPath{};
    std::u16string outputPathTexts[4];
};

struct ControlResult
{
    ControlResult() = default;
    ControlResult(const ControlResult&) = delete;
    ControlResult& operator=(const ControlResult&) = delete;
    ~ControlResult()
    {
        DisposeToolsStatus(&status);
        for (OrvexToolsMediaDocumentDescriptor& descriptor : documents)
        {
            DisposeMediaDocumentDescriptor(&descriptor);
        }
        DisposeToolsStringList(&list);
        DisposeOwnedToolsString(&path);
    }

    std::uint32_t kind = 0;
    std::uint32_t value = 0;
    OrvexToolsStatus status{};
    std::vector<OrvexToolsMediaDocumentDescriptor> documents;
    OrvexToolsStringListDescriptor list{};
    OrvexToolsOwnedString path{};
};

// What a taken result's owner holds: one more reference to the result.
struct ResultHolder
{
    std::shared_ptr<ControlResult> result;
};

std::size_t TextBytes(const OrvexToolsOwnedString& text) noexcept
{
    return sizeof(text) + 2 * static_cast<std::size_t>(text.length);
}

// Record sizes plus two bytes a UTF-16 code unit of every text they hold.
std::size_t EstimatedBytes(const ControlResult& result) noexcept
{
    std::size_t bytes = sizeof(ControlResult);
    for (const OrvexToolsMediaDocumentDescriptor& d : result.documents)
    {
        bytes += sizeof(d);
        for (const OrvexToolsOwnedString* text : {&d.documentId, &d.name, &d.inputPath, &d.outputPath, &d.subtitlePath,
                                                  &d.outputFormat, &d.aspectRatio, &d.statusText, &d.statusDetail})
        {
            bytes += 2 * static_cast<std::size_t>(text->length);
        }
    }
    for (std::uint32_t index = 0; index < result.list.count; ++index)
    {
        bytes += TextBytes(result.list.items[index]);
    }
    return bytes + TextBytes(result.path);
}

OrvexToolsStatus Refused()
{
    return MakeStatus(OrvexToolsStatusInvalidArgument, L"Check the selected options and try again.");
}

OrvexToolsStatus Failure() noexcept
{
    try
    {
        return MakeStatus(OrvexToolsStatusFailed, L"Tool operation could not be completed.");
    }
    catch (...)
    {
        OrvexToolsStatus status{};
        status.size = sizeof(OrvexToolsStatus);
        status.code = OrvexToolsStatusFailed;
        return status;
    }
}

// A tool status for the interface; an empty message takes its code's plain sentence.
OrvexToolsStatus Converted(const ToolStatus& status)
{
    if (status.message.empty() && status.messageKey.empty())
    {
        return ConvertStatus(MakeToolStatus(status.code, {}));
    }
    return ConvertStatus(status);
}

OrvexToolsMediaDocumentDescriptor EmptyDescriptor()
{
    OrvexToolsMediaDocumentDescriptor descriptor{};
    descriptor.size = sizeof(descriptor);
    return descriptor;
}

void RunMediaOperation(const ControlInput& input, OrvexToolsHandle handle, MediaToolDocumentStore& store,
                       ControlResult& result)
{
    const OrvexToolsChar16* text = input.text.c_str();
    switch (input.kind)
    {
    case 1:
    {
        const std::vector<MediaToolDocumentSnapshot> documents = store.Snapshot();
        if (documents.size() > kMaximumListedDocuments)
        {
            result.status = Failure();
            return;
        }
        result.documents.reserve(documents.size());
        for (const MediaToolDocumentSnapshot& document : documents)
        {
            result.documents.push_back(EmptyDescriptor());
            PopulateDescriptor(document, result.documents.back());
        }
        result.status = MakeStatus(OrvexToolsStatusOk, {});
        return;
    }
    case 2:
        result.documents.push_back(EmptyDescriptor());
        result.status = orvex_tools_media_upsert_document(handle, &input.upsert, &result.documents.back());
        break;
    case 3:
        result.documents.push_back(EmptyDescriptor());
        result.status = input.expected ? SubmitMediaDocument(store, text, result.documents.back(), input.expected)
                                       : orvex_tools_media_submit_document(handle, text, &result.documents.back());
        break;
    case 4:
        result.status = input.expected ? ConvertStatus(store.CancelDocument(SafeString(text), input.expected))
                                       : orvex_tools_media_cancel_document(handle, text);
        return;
    case 5:
        result.status = orvex_tools_media_cancel_all(handle);
        return;
    case 6:
        result.status = input.expected ? ConvertStatus(store.RemoveDocument(SafeString(text), input.expected))
                                       : orvex_tools_media_remove_document(handle, text);
        return;
    case 7:
        result.list.size = sizeof(result.list);
        result.status = orvex_tools_media_enumerate_video_inputs(handle, text, &result.list);
        return;
    case 8:
        result.status = orvex_tools_media_resolve_output_path(handle, &input.outputPath, &result.path);
        return;
    default:
        result.status = Failure();
        return;
    }
    // A single descriptor the export left unfilled holds nothing to describe.
    if (result.status.code != OrvexToolsStatusOk)
    {
        result.documents.clear();
    }
}

// The expected document kind of kinds 3, 4 and 6: none, or one u32 of the allowed kinds.
bool ReadExpectedKind(const OrvexToolsControlArgs& args, ControlInput& input)
{
    if (args.payload == nullptr)
    {
        return args.payloadSize == 0;
    }
    if (args.payloadSize != sizeof(std::uint32_t))
    {
        return false;
    }
    std::uint32_t kind = 0;
    std::memcpy(&kind, args.payload, sizeof(kind));
    if (kind == 1 || kind == 2 || kind == 3 || (args.kind == 6 && kind == 5))
    {
        input.expected = static_cast<MediaToolDocumentKind>(kind);
        return true;
    }
    return false;
}

bool CopyUpsertArgs(const OrvexToolsMediaUpsertArgs* upsert, ControlInput& input)
{
    if (upsert == nullptr || upsert->size != sizeof(OrvexToolsMediaUpsertArgs) || upsert->flags != 0)
    {
        return false;
    }
    input.upsert = *upsert;
    const OrvexToolsChar16** texts[7] = {
        &input.upsert.documentId,   &input.upsert.name,         &input.upsert.inputPath,  &input.upsert.outputPath,
        &input.upsert.subtitlePath, &input.upsert.outputFormat, &input.upsert.aspectRatio};
    for (std::size_t index = 0; index < 7; ++index)
    {
        if (!CopyControlText(*texts[index], input.upsertTexts[index]))
        {
            return false;
        }
        *texts[index] = input.upsertTexts[index].c_str();
    }
    return true;
}

bool CopyOutputPathArgs(const void* record, ControlInput& input)
{
    const auto* args = static_cast<const OrvexToolsMediaOutputPathArgs*>(record);
    if (args == nullptr || args->size != sizeof(OrvexToolsMediaOutputPathArgs))
    {
        return false;
    }
    input.outputPath = *args;
    const OrvexToolsChar16** texts[4] = {&input.outputPath.sourcePath, &input.outputPath.outputFolder,
                                         &input.outputPath.outputFormat, &input.outputPath.sequencePrefix};
    for (std::size_t index = 0; index < 4; ++index)
    {
        if (!CopyControlText(*texts[index], input.outputPathTexts[index]))
        {
            return false;
        }
        *texts[index] = input.outputPathTexts[index].c_str();
    }
    return true;
}

OrvexToolsStatus Begin(OrvexToolsHandle handle, const OrvexToolsControlArgs* args, std::uint64_t* jobId)
{
    if (args == nullptr || jobId == nullptr || args->size != sizeof(OrvexToolsControlArgs) || args->kind < 1 ||
        args->kind > 52)
    {
        return Refused();
    }
    *jobId = 0;
    ToolsSessionLease lease;
    OrvexToolsStatus resolved = ToolsSessionRegistry::ResolveSession(handle, lease);
    if (resolved.code != OrvexToolsStatusOk)
    {
        return resolved;
    }
    DisposeToolsStatus(&resolved);
    if (!IsOfferedKind(args->kind))
    {
        return Refused();
    }
    auto input = std::make_shared<ControlInput>();
    input->kind = args->kind;
    if (!CopyControlText(args->text, input->text) || !CopyControlText(args->secondText, input->secondText))
    {
        return Refused();
    }
    if (args->kind == 2 && !CopyUpsertArgs(args->upsertArgs, *input))
    {
        return Refused();
    }
    if (args->kind == 8 && !CopyOutputPathArgs(args->outputPathArgs, *input))
    {
        return Refused();
    }
    if ((args->kind == 3 || args->kind == 4 || args->kind == 6) && !ReadExpectedKind(*args, *input))
    {
        return MakeStatus(OrvexToolsStatusInvalidArgument, {});
    }
    MediaToolDocumentStore& store = lease.Session()->MediaStore();
    MediaToolOperationSlots* slots = store.OperationSlots();
    if (slots == nullptr)
    {
        return Failure();
    }
    // The store outlives every job of its queue: the queue is drained before it goes.
    MediaToolDocumentStore* storeForJob = &store;
    auto work = [input, handle, storeForJob](std::shared_ptr<void>& payload) -> ToolStatus
    {
        auto result = std::make_shared<ControlResult>();
        result->kind = input->kind;
        RunMediaOperation(*input, handle, *storeForJob, *result);
        if (result->list.count > kMaximumListItems || EstimatedBytes(*result) > kMaximumResultBytes)
        {
            return MakeToolStatus(ToolStatusCode::Busy, {});
        }
        payload = std::move(result);
        return {};
    };
    const ToolStatus queued =
        slots->EnqueueControlOperation(std::move(work), *jobId, ToolJobKind::Control, IsPriorityKind(args->kind));
    return ToolStatusSucceeded(queued) ? MakeStatus(OrvexToolsStatusOk, {}) : Converted(queued);
}

OrvexToolsStatus Take(OrvexToolsHandle handle, std::uint64_t jobId, std::uint32_t* completed,
                      OrvexToolsControlResult* out)
{
    if (completed == nullptr || out == nullptr || out->size != sizeof(OrvexToolsControlResult))
    {
        return Refused();
    }
    *completed = 0;
    ToolsSessionLease lease;
    OrvexToolsStatus resolved = ToolsSessionRegistry::ResolveSession(handle, lease);
    if (resolved.code != OrvexToolsStatusOk)
    {
        return resolved;
    }
    DisposeToolsStatus(&resolved);
    MediaToolOperationSlots* slots = lease.Session()->MediaStore().OperationSlots();
    if (slots == nullptr)
    {
        return Failure();
    }
    bool done = false;
    std::shared_ptr<void> payload;
    const ToolStatus taken = slots->TakeControlOperation(jobId, done, payload);
    *completed = done ? 1u : 0u;
    if (!done)
    {
        if (taken.code == ToolStatusCode::NotFound)
        {
            return MakeStatus(OrvexToolsStatusNotFound, L"The requested item could not be found.");
        }
        return ToolStatusSucceeded(taken) ? MakeStatus(OrvexToolsStatusOk, {}) : Converted(taken);
    }
    if (!ToolStatusSucceeded(taken))
    {
        return Converted(taken);
    }
    auto result = std::static_pointer_cast<ControlResult>(payload);
    if (result == nullptr)
    {
        return Failure();
    }
    OrvexToolsStatus status = result->status;
    result->status = OrvexToolsStatus{};
    if (status.code != OrvexToolsStatusOk)
    {
        return status;
    }
    auto holder = std::make_unique<ResultHolder>();
    holder->result = result;
    out->kind = result->kind;
    out->value = result->value;
    switch (result->kind)
    {
    case 1:
        out->items = result->documents.empty() ? nullptr : result->documents.data();
        out->count = static_cast<std::uint32_t>(result->documents.size());
        break;
    case 2:
    case 3:
        out->items = result->documents.empty() ? nullptr : result->documents.data();
        out->count = result->documents.empty() ? 0u : 1u;
        break;
    case 7:
        out->items = result->list.items;
        out->count = result->list.count;
        break;
    case 8:
        out->items = &result->path;
        out->count = 1;
        break;
    default:
        break;
    }
    out->owner = holder.release();
    return status;
}

} // namespace

ORVEX_TOOLS_EXTERN_C OrvexToolsStatus orvex_tools_control_begin(OrvexToolsHandle handle,
                                                                const OrvexToolsControlArgs* args, uint64_t* jobId)
{
    try
    {
        return Begin(handle, args, jobId);
    }
    catch (...)
    {
        return Failure();
    }
}

ORVEX_TOOLS_EXTERN_C OrvexToolsStatus orvex_tools_control_take(OrvexToolsHandle handle, uint64_t jobId,
                                                               uint32_t* completed, OrvexToolsControlResult* result)
{
    try
    {
        return Take(handle, jobId, completed, result);
    }
    catch (...)
    {
        return Failure();
    }
}

ORVEX_TOOLS_EXTERN_C void orvex_tools_control_result_dispose(OrvexToolsControlResult* result)
{
    if (result == nullptr)
    {
        return;
    }
    delete static_cast<ResultHolder*>(result->owner);
    std::memset(static_cast<void*>(result), 0, sizeof(*result));
}
