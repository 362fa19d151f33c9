#pragma once

// The host's replay export arguments as the application session takes them: a session
// folder and targets named by the host, or the active collection's catalog with a
// recording output profile that names the folder.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Orvex::Native::Runtime
{

struct ReplayExportArguments
{
    std::uint32_t scope = 0;
    std::filesystem::path sessionFolder;
    std::filesystem::path outputFile;
    std::filesystem::path outputFolder;
    std::wstring outputName;
    std::wstring eventId;
    std::wstring clipId;
    std::wstring playlistId;
    std::wstring playlistItemId;
    std::wstring tagFilter;
    std::wstring profileId;
    std::uint32_t includeAudio = 1;
    std::uint32_t audioSource = 1;
    std::uint32_t audioChannels = 1;
    std::uint32_t overwrite = 0;
    std::uint32_t separateFiles = 0;
    std::uint32_t finishTimeoutMs = 0;
    std::uint32_t reserved = 0;
    // The selection; `eventIdCount` as the host gave it (the ids are copied only up to
    // the limit).
    std::vector<std::wstring> eventIds;
    std::uint64_t eventIdCount = 0;
    std::wstring collectionId;
    std::wstring savedSessionId;
};

} // namespace Orvex::Native::Runtime

namespace Orvex::Native::Runtime
{

// The host's one-button instant replay save: the layout whose instant replay buffer is
// cut, and the time allowed to finish the file (0: two minutes).
struct InstantReplaySaveArguments
{
    std::wstring layoutId;
    std::uint32_t finishTimeoutMs = 0;
    std::uint32_t reserved = 0;
};

} // namespace Orvex::Native::Runtime

#include "runtime/replay/ReplayExport.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace Orvex::Native::Runtime
{

// A background replay export's state as the host reads it.
enum class ReplayExportJobState : std::uint32_t
{
    Queued = 1,
    Running = 2,
    Complete = 3,
    Failed = 4,
    Canceled = 5,
};

struct ReplayExportJobSnapshotState
{
    std::uint64_t jobId = 0;
    std::uint32_t state = 0;
    std::uint64_t completedFiles = 0;
    std::uint64_t totalFiles = 0;
    std::filesystem::path currentFile;
    // The job's status sentence in the user's language.
    std::wstring statusText;
    Replay::ReplayExportResult result;
};

// The one background export of the application session. The session's job mutex is
// taken before `mutex`; the worker takes only `mutex`, and the export reads
// `cancelRequested` without either.
struct ReplayExportJobRecord
{
    std::uint64_t id = 0;
    // The host's collection id of the start; a non-empty scope of a later query must
    // equal it.
    std::wstring collectionId;
    std::atomic<bool> cancelRequested{false};
    std::mutex mutex;
    std::thread worker;
    std::uint32_t state = static_cast<std::uint32_t>(ReplayExportJobState::Queued);
    std::uint64_t completedFiles = 0;
    std::uint64_t totalFiles = 0;
    std::filesystem::path currentFile;
    Replay::ReplayExportResult result;

    ReplayExportJobRecord() = default;
    ReplayExportJobRecord(const ReplayExportJobRecord&) = delete;
    ReplayExportJobRecord& operator=(const ReplayExportJobRecord&) = delete;
    // Joins the worker: a record never outlives its export.
    ~ReplayExportJobRecord();
};

// The state of a job after its export returned: canceled when the export says so or a
// cancel was asked for, failed on any other failure, else complete with every written
// file counted.
void FinishReplayExportJob(ReplayExportJobRecord& job, Replay::ReplayExportResult result);

// The status sentence of a job state, "Canceling Replay export." while a cancel waits
// on a queued or running job; empty for an unknown state.
std::wstring ReplayExportJobStatusText(std::uint32_t state, bool cancelRequested);

// The share of the job's files that are done, as the host shows it: 100 once complete,
// else completed over total (at most 100), and without a total 100 as soon as a file is
// done.
std::uint32_t ReplayExportJobProgressPercent(std::uint32_t state, std::uint64_t completedFiles,
                                             std::uint64_t totalFiles) noexcept;

} // namespace Orvex::Native::Runtime
