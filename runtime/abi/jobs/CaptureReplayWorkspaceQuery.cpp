// Replay query jobs: the recorders' states, the playback channels, the replay settings
// with the default export folder, a replay catalog and the import of a tag file, read
// through the standalone replay exports when the job runs. Each record they fill is
// owned by the job's outcome and freed by its dispose when the job is released.

#include "runtime/abi/jobs/CaptureReplayWorkspaceQuery.h"

#include "orvex/runtime/replay.h"
#include "runtime/abi/RuntimeStatus.h"
#include "runtime/abi/jobs/OwnedJobRecord.h"
#include "runtime/abi/views/WorkspaceJobSnapshot.h"
#include "runtime/session/UiLocalization.h"
#include "runtime/session/jobs/WorkspaceJobOutcome.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Orvex::Native::Runtime
{

namespace
{

// Turns a replay query into a call that runs later. CaptureReplayWorkspaceQuery checks the
// sub-kind and numbers, copies the texts into a shared ReplayQuery and stores a lambda over it in
// the request. When that lambda is called, Run picks a reader by sub-kind, and the reader moves
// its result into the outcome after a successful call, so a failed read leaves its own outcome
// field alone. The sub-kinds form the closed range 100 to 106, and both the range check at begin
// and the default branch of Run depend on that.
constexpr std::uint32_t kAllStates = 100;
constexpr std::uint32_t kRecorderState = 101;
constexpr std::uint32_t kPlaybackState = 102;
constexpr std::uint32_t kCatalog = 103;
constexpr std::uint32_t kSettings = 104;
constexpr std::uint32_t kDefaultCatalog = 105;
constexpr std::uint32_t kTagFileImport = 106;

// One refusal serves every failed check at begin, so the host learns that the arguments were wrong
// but not which one.
OrvexRuntimeStatus Refused()
{
    return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                      UiMessage(L"native.259c8ef115213e74.RuntimeAbi.context11"));
}

// What the query reads when it runs, copied at begin.
struct ReplayQuery
{
    OrvexRuntimeHandle handle{};
    std::uint32_t subKind = 0;
    // The meaning follows the sub-kind: the recorder kind for 101, and for 103 a choice where 1
    // means the filtered catalog and 0 the plain one.
    std::int64_t number64 = 0;
    std::uint64_t number72 = 0;
    // Holds the buffer id for the default catalog, the session directory for the other catalogs
    // and the file path for a tag import.
    std::u16string text32;
    std::u16string text40;
    // Tag names for the filtered catalog, kept as UTF-16 strings because the request passes plain
    // pointers into them.
    std::vector<std::u16string> ids;
};

std::wstring TextOf(const OrvexRuntimeOwnedString& text)
{
    return text.data == nullptr ? std::wstring() : Abi::FromAbiText(std::u16string_view(text.data, text.length));
}

RuntimeResult ReadRecorder(const ReplayQuery& query, std::uint32_t recorderKind, std::shared_ptr<void>& slot)
{
    auto record = NewOwnedJobRecord<OrvexRuntimeReplayBufferSnapshot>(&orvex_runtime_replay_buffer_snapshot_dispose);
    // The record carries input as well as output, so the recorder kind has to be set before the
    // call.
    record->recorder_kind = recorderKind;
    RuntimeResult status = ResultOf(orvex_runtime_replay_get_buffer_snapshot(query.handle, record.get()));
    if (status.Succeeded())
    {
        // The slot is a void pointer, but the shared pointer keeps the dispose it was created
        // with, so the typed clean-up still happens.
        slot = std::move(record);
    }
    return status;
}

RuntimeResult ReadPlayback(const ReplayQuery& query, Jobs::WorkspaceJobOutcome& outcome)
{
    auto record =
        NewOwnedJobRecord<OrvexRuntimeReplayPlaybackSnapshot>(&orvex_runtime_replay_playback_snapshot_dispose);
    RuntimeResult status = ResultOf(orvex_runtime_replay_get_playback_snapshot(query.handle, record.get()));
    if (status.Succeeded())
    {
        outcome.replayPlayback = std::move(record);
    }
    return status;
}

RuntimeResult ReadSettings(const ReplayQuery& query, Jobs::WorkspaceJobOutcome& outcome)
{
    auto record =
        NewOwnedJobRecord<OrvexRuntimeReplaySettingsSnapshot>(&orvex_runtime_replay_settings_snapshot_dispose);
    RuntimeResult status = ResultOf(orvex_runtime_replay_get_settings(query.handle, record.get()));
    if (status.Succeeded())
    {
        outcome.replaySettings = std::move(record);
    }
    return status;
}

// A missing default export folder is not an error: the id stays as it was.
RuntimeResult ReadDefaultExportFolder(const ReplayQuery& query, Jobs::WorkspaceJobOutcome& outcome)
{
    OrvexRuntimeOwnedString folder = EmptyOwnedString();
    RuntimeResult status = ResultOf(orvex_runtime_replay_get_default_export_folder(query.handle, &folder));
    std::wstring text;
    try
    {
        // The conversion can throw and the owned string has no destructor to free it, hence the
        // dispose and rethrow below.
        text = TextOf(folder);
    }
    catch (...)
    {
        DisposeOwnedString(folder);
        throw;
    }
    // Noted before the dispose, because the data pointer must not be consulted afterwards.
    const bool filled = folder.data != nullptr;
    DisposeOwnedString(folder);
    if (status.Succeeded())
    {
        if (filled)
        {
            outcome.resultId = std::move(text);
        }
        return status;
    }
    // Only NotFound becomes a success; other failures still reach the host.
    return status.code == RuntimeCode::NotFound ? RuntimeOk() : status;
}

RuntimeResult ReadCatalog(const ReplayQuery& query, Jobs::WorkspaceJobOutcome& outcome)
{
    auto record = NewOwnedJobRecord<OrvexRuntimeReplayCatalogSnapshot>(&orvex_runtime_replay_catalog_snapshot_dispose);
    OrvexRuntimeStatus status{};
    // Tested before number64, which capture does not check for sub-kind 105; a 1 there must not
    // lead to the filter branch.
    if (query.subKind == kDefaultCatalog)
    {
        OrvexRuntimeReplayDefaultCatalogQuery request{};
        request.size = sizeof(request);
        request.buffer_id = query.text32.c_str();
        status = orvex_runtime_replay_get_default_catalog(query.handle, &request, record.get());
    }
    else if (query.number64 == 1)
    {
        // These pointers borrow from query.ids, which stays unchanged while the export call runs.
        std::vector<const OrvexRuntimeChar16*> tags;
        tags.reserve(query.ids.size());
        for (const std::u16string& id : query.ids)
        {
            tags.push_back(id.c_str());
        }
        OrvexRuntimeReplayCatalogFilterQuery request{};
        request.size = sizeof(request);
        request.session_directory = query.text32.c_str();
        request.search_text = query.text40.c_str();
        request.tag_names = tags.empty() ? nullptr : tags.data();
        request.tag_name_count = tags.size();
        request.include_disabled = query.number72 != 0 ? 1u : 0u;
        status = orvex_runtime_replay_filter_catalog(query.handle, &request, record.get());
    }
    else
    {
        OrvexRuntimeReplayCatalogQuery request{};
        request.size = sizeof(request);
        request.session_directory = query.text32.c_str();
        status = orvex_runtime_replay_get_catalog(query.handle, &request, record.get());
    }
    RuntimeResult result = ResultOf(status);
    if (result.Succeeded())
    {
        outcome.replayCatalog = std::move(record);
    }
    return result;
}

RuntimeResult ImportTagFile(const ReplayQuery& query, Jobs::WorkspaceJobOutcome& outcome)
{
    OrvexRuntimeReplayTagFileImportArgs request{};
    request.size = sizeof(request);
    request.file_path = query.text32.c_str();
    OrvexRuntimeOwnedString eventTags = EmptyOwnedString();
    OrvexRuntimeOwnedString playlistTags = EmptyOwnedString();
    RuntimeResult status =
        ResultOf(orvex_runtime_replay_import_tag_file(query.handle, &request, &eventTags, &playlistTags));
    std::wstring first;
    std::wstring second;
    try
    {
        // Both texts are converted before either is freed, so one handler can release the pair if
        // the second conversion throws.
        first = TextOf(eventTags);
        second = TextOf(playlistTags);
    }
    catch (...)
    {
        DisposeOwnedString(eventTags);
        DisposeOwnedString(playlistTags);
        throw;
    }
    // Freed whatever the status says, so a failed import that had already filled a text does not
    // leak it.
    DisposeOwnedString(eventTags);
    DisposeOwnedString(playlistTags);
    if (status.Succeeded())
    {
        outcome.replayText1 = std::move(first);
        outcome.replayText2 = std::move(second);
    }
    return status;
}

RuntimeResult Run(const ReplayQuery& query, Jobs::WorkspaceJobOutcome& outcome)
{
    switch (query.subKind)
    {
    case kAllStates:
    {
        // Each step's result stays in the outcome when a later step fails.
        RuntimeResult status = ReadRecorder(query, ORVEX_RUNTIME_REPLAY_RECORDER_REPLAY_SUITE, outcome.replayRecorder);
        if (status.Succeeded())
        {
            status = ReadRecorder(query, ORVEX_RUNTIME_REPLAY_RECORDER_INSTANT_REPLAY, outcome.replayRecorder2);
        }
        if (status.Succeeded())
        {
            status = ReadPlayback(query, outcome);
        }
        if (status.Succeeded())
        {
            status = ReadSettings(query, outcome);
        }
        // Read last, once the four records are in place; a missing folder does not fail the
        // combined query.
        return status.Succeeded() ? ReadDefaultExportFolder(query, outcome) : status;
    }
    case kRecorderState:
        // The cast loses nothing, since capture admits only 1 or 2 for this sub-kind.
        return ReadRecorder(query, static_cast<std::uint32_t>(query.number64), outcome.replayRecorder);
    case kPlaybackState:
        return ReadPlayback(query, outcome);
    case kSettings:
        return ReadSettings(query, outcome);
    case kCatalog:
    case kDefaultCatalog:
        return ReadCatalog(query, outcome);
    // Sub-kind 106 lands here, the one value of the accepted range without a case of its own.
    default:
        return ImportTagFile(query, outcome);
    }
}

} // namespace

OrvexRuntimeStatus CaptureReplayWorkspaceQuery(OrvexRuntimeHandle handle, const OrvexRuntimeWorkspaceJobArgs& job,
                                               Jobs::WorkspaceJobRequest& request)
{
    const std::uint32_t subKind = job.subKind;
    // These queries take no payload, so a pointer or a size alone is refused. Sub-kinds 99 and 107
    // fall outside the range.
    if (job.payload != nullptr || job.payloadSize != 0 || subKind < kAllStates || subKind > kTagFileImport ||
        (subKind == kRecorderState && job.number64 != 1 && job.number64 != 2) ||
        (subKind == kCatalog && (job.number64 < 0 || job.number64 > 1 || job.number72 > 1)))
    {
        return Refused();
    }
    auto query = std::make_shared<ReplayQuery>();
    query->handle = handle;
    query->subKind = subKind;
    query->number64 = job.number64;
    query->number72 = job.number72;
    // The texts come from the request, not the job record, so the request must have its texts and
    // ids filled before this is called.
    query->text32 = Abi::ToAbiText(request.text32);
    query->text40 = Abi::ToAbiText(request.text40);
    // Two bytes per UTF-16 unit. Texts of 10 and 4 units give 28; one id of 36 units then adds 72
    // + 24, for 124 in all.
    std::uint64_t bytes = 2 * static_cast<std::uint64_t>(query->text32.size() + query->text40.size());
    query->ids.reserve(request.ids.size());
    for (const std::wstring& id : request.ids)
    {
        bytes += 2 * static_cast<std::uint64_t>(query->ids.emplace_back(Abi::ToAbiText(id)).size()) + 24;
    }
    // Stored after all copying is done, so an exception while copying leaves the request unchanged
    // as well. The lambda shares ownership of the query, which keeps the pointers used by the
    // readers valid.
    request.replayJob = [query = std::move(query)](Jobs::WorkspaceJobOutcome& outcome) { return Run(*query, outcome); };
    request.replayJobBytes = bytes;
    return OkStatus();
}

} // namespace Orvex::Native::Runtime
