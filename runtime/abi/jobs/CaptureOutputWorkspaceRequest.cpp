// Output commands run as workspace jobs: a family start and an event selection talk to
// the broadcast platforms and wait for outputs and services far longer than a host call
// should block, so the host may queue them and read their snapshots from the job.

#include "runtime/abi/jobs/CaptureOutputWorkspaceRequest.h"

#include "runtime/abi/OutputFamilyStartViews.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/abi/RuntimeStatus.h"
#include "runtime/abi/views/WorkspaceJobSnapshot.h"
#include "runtime/session/ApplicationSession.h"

#include <memory>
#include <string>

namespace Orvex::Native::Runtime
{

namespace
{

// Widens the length to 64 bits before the sums below multiply it, so that they do not depend on
// the width of size_t.
std::uint64_t Units(const std::wstring& text)
{
    return static_cast<std::uint64_t>(text.size());
}

// What the copy keeps alive, as the job queue counts a request's retained size.
std::uint64_t RetainedBytes(const OutputFamilyStartRequest& start)
{
    // Fixed amounts stand for the objects and the rest grows with the texts. A layout id of 5
    // characters gives 112 + 20 = 132, and one profile id of 10 characters adds 24 + 20 = 44, for
    // 176 in total.
    std::uint64_t bytes = 112 + 4 * Units(start.selection.layoutId);
    for (const std::wstring& profileId : start.selection.profileIds)
    {
        bytes += 24 + 2 * Units(profileId);
    }
    for (const OutputFamilyBroadcastDetails& details : start.details)
    {
        // Live ads is optional and counts as an empty text when it is absent, so a details row
        // with no texts at all still adds 296.
        bytes += 296 + 4 * (Units(details.destinationId) + Units(details.eventId) + Units(details.title) +
                            Units(details.description) + Units(details.tagsOrKeywords) + Units(details.privacyStatus) +
                            Units(details.categoryId) + Units(details.latency) + Units(details.liveAds.value_or(L"")) +
                            Units(details.scheduledStartUtc) + Units(details.thumbnailFilePath));
    }
    return bytes;
}

// Hands a filled snapshot to the outcome; its dispose export frees what it owns.
template <typename Snapshot, void (*Dispose)(Snapshot*)> std::shared_ptr<void> Kept(std::unique_ptr<Snapshot> snapshot)
{
    // Ownership passes from the unique pointer to the shared one, whose deleter runs even if
    // creating the shared pointer itself throws. The type is erased to void, so the deleter has to
    // cast back.
    return std::shared_ptr<void>(snapshot.release(),
                                 [](void* view)
                                 {
                                     auto* owned = static_cast<Snapshot*>(view);
                                     // The dispose export must come first: it needs the struct to
                                     // find what the snapshot owns, and the delete then frees the
                                     // struct itself.
                                     Dispose(owned);
                                     delete owned;
                                 });
}

} // namespace

// Reads the host's record into a private copy, then installs a closure that works from that copy.
// Any sub-kind other than the event selection is read as a family start, so the caller should pass
// only those that IsCapturedOutputJob accepts.
OrvexRuntimeStatus CaptureOutputWorkspaceRequest(OrvexRuntimeHandle handle, const OrvexRuntimeWorkspaceJobArgs& job,
                                                 Jobs::WorkspaceJobRequest& request)
{
    auto copy = std::make_shared<OutputFamilyStartRequest>();
    const bool selection = job.subKind == kBroadcastEventSelectionJob;
    if (selection)
    {
        // A selection uses the family start request as its holder with exactly one details row,
        // which is why the job can later take `details.front()` without checking for an empty
        // list.
        OutputFamilyBroadcastDetails& details = copy->details.emplace_back();
        if (OrvexRuntimeStatus refused = ReadBroadcastSelectionDetails(
                static_cast<const OrvexRuntimeOutputFamilyBroadcastDetails*>(job.broadcastDetails), details);
            refused.code != ORVEX_RUNTIME_STATUS_SUCCESS)
        {
            return refused;
        }
    }
    else if (OrvexRuntimeStatus refused = ReadOutputFamilyStartArgs(
                 static_cast<const OrvexRuntimeOutputFamilyStartArgs*>(job.outputStart), *copy);
             refused.code != ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        return refused;
    }
    // Must come before the closure is built, because that moves `copy` away and leaves it null.
    request.outputJobBytes = RetainedBytes(*copy);
    // The copy becomes const here, so repeated copies of the closure can share it without one run
    // changing what another sees.
    request.outputJob = [handle, selection, copy = std::shared_ptr<const OutputFamilyStartRequest>(std::move(copy))](
                            Jobs::WorkspaceJobOutcome& outcome)
    {
        return ResultOf(WithResolvedRuntime(
            handle,
            [&](const std::shared_ptr<ApplicationSession>& session)
            {
                if (selection)
                {
                    auto snapshot = std::make_unique<OrvexRuntimeBroadcastEventSnapshot>();
                    snapshot->struct_size = sizeof(OrvexRuntimeBroadcastEventSnapshot);
                    OrvexRuntimeStatus selected =
                        PrepareBroadcastSelectionView(*session, copy->details.front(), *snapshot);
                    // Success alone is not enough: a snapshot without an owner is not stored, and
                    // the outcome's events stay as they were while the job still reports success.
                    if (selected.code == ORVEX_RUNTIME_STATUS_SUCCESS && snapshot->owner != nullptr)
                    {
                        outcome.broadcastEvents =
                            Kept<OrvexRuntimeBroadcastEventSnapshot, orvex_runtime_broadcast_event_snapshot_dispose>(
                                std::move(snapshot));
                    }
                    return selected;
                }
                auto snapshot = std::make_unique<OrvexRuntimeOutputFamilyStartSnapshot>();
                snapshot->struct_size = sizeof(OrvexRuntimeOutputFamilyStartSnapshot);
                OrvexRuntimeStatus started = PrepareOutputStartView(*session, *copy, *snapshot);
                // After a failed start the outcome gets no view, and the host has only the
                // returned status to go by.
                if (started.code == ORVEX_RUNTIME_STATUS_SUCCESS)
                {
                    outcome.outputView =
                        Kept<OrvexRuntimeOutputFamilyStartSnapshot, orvex_runtime_output_family_start_snapshot_dispose>(
                            std::move(snapshot));
                }
                return started;
            }));
    };
    return OkStatus();
}

} // namespace Orvex::Native::Runtime
