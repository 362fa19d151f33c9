// The host's window onto recording marks: the marks of a layout or of one output
// profile as flat views whose texts live in the snapshot's owner, and the manual mark
// of a layout read or toggled. Every call that reaches the session holds one of its
// operations open until it returns.

#include "runtime/abi/OutputMarkingExports.h"

#include "foundation/core/Export.h"
#include "foundation/text/Paths.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/abi/RuntimeStatus.h"
#include "runtime/abi/SnapshotDisposal.h"
#include "runtime/media/ffmpeg/FfmpegMediaProbe.h"
#include "runtime/media/ffmpeg/FfmpegRuntime.h"
#include "runtime/output/OutputMarkingCoordinator.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/UiLocalization.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

namespace Orvex::Native::Runtime
{
namespace
{

// Checks the host's C records, turns their texts into wide strings and hands them to the session,
// then turns session snapshots back into C records. A layout read copies the marks into a heap
// owner, Populate builds views that point into it, and the owner travels inside the host's record
// until the dispose export takes it back. A range update validates first, finds its range again
// through ReadBroadcastMarkSelection, and probes the media file just for a later end in a
// completed recording. TryBeginOperation has to succeed before an OperationScope is made. The C
// functions at the end run these bodies inside the guard wrappers.
constexpr std::size_t kMaximumIdLength = 512;
// The family number the host sees for a broadcasting profile, the same 2 that Populate writes. A
// live read accepts this or 0.
constexpr std::uint32_t kBroadcastingFamily = 2;

// These are keys for UiMessage, not finished texts. ManualMark uses one key for both a bad record
// and a closing session, so there the status code is what tells the two apart.
constexpr wchar_t kSnapshotRequestInvalid[] = L"native.f44393e92bcbc15f";
constexpr wchar_t kHistoryInvalid[] = L"automation.output.marking.history.invalid.RuntimeAbi.PrepareOutputControlsView";
constexpr wchar_t kHistoryCollectionMissing[] =
    L"automation.output.marking.history.invalid.RuntimeAbi.PrepareOutputControlsView2";
constexpr wchar_t kReadClosing[] = L"native.e8102a85c7cc8f40";
constexpr wchar_t kManualMarkInvalid[] =
    L"automation.output.marking.layoutUnavailable.RuntimeAbi.PrepareOutputControlsView";
constexpr wchar_t kToggleInvalid[] = L"native.f4b31bc86f1a54fe";
constexpr wchar_t kToggleClosing[] = L"native.RuntimeAbi.889c0b988eee";
constexpr wchar_t kRangeOutsideMedia[] = L"automation.output.marking.rangeOutsideMedia";
constexpr wchar_t kSelectionUnavailable[] = L"automation.output.marking.selectionUnavailable";
constexpr wchar_t kNotReady[] = L"native.ddb84345b3d271ac";
// The streamKind a file must contain before its duration counts.
constexpr std::uint32_t kVideoStream = 1;

// The heap block behind a filled snapshot. The host's record points straight into the two vectors,
// so they must not grow or shrink after Populate has run.
struct OwnedOutputMarkingLayoutSnapshot
{
    // Keeps the texts behind the views in both vectors, so it has to live as long as they do.
    RuntimeAbiTextOwner texts;
    Output::OutputMarkingLayoutSnapshot snapshot;
    std::vector<OrvexRuntimeOutputMarkArtifactView> artifacts;
    // The ranges of all artifacts in one flat list, tied back by artifact_id. Two artifacts with 2
    // and 3 ranges give five entries, the first two belonging to the first artifact.
    std::vector<OrvexRuntimeOutputMarkRangeView> ranges;
};

// The code is a parameter because refusals here differ in kind: bad argument, failed, closing or
// not found.
OrvexRuntimeStatus Refused(OrvexRuntimeStatusCode code, const wchar_t* key)
{
    return MakeStatus(code, UiMessage(key));
}

// The C records carry flags as 32-bit numbers, so a bool leaves here as exactly 0 or 1.
std::uint32_t Flag(bool value) noexcept
{
    return value ? 1u : 0u;
}

// Looks at the first unit alone, so a text of blanks counts as non-empty. Length limits have to
// wait until the text is converted.
bool NonEmpty(const OrvexRuntimeChar16* text) noexcept
{
    return text != nullptr && text[0] != u'\0';
}

// Ends the session operation begun for the call, whatever the outcome.
class OperationScope
{
public:
    // Begins nothing itself: TryBeginOperation must already have returned true, or the destructor
    // would end an operation that was never begun.
    explicit OperationScope(ApplicationSession& session) noexcept : session_(session) {}
    // Runs after the return value has been built, so a session call inside a return statement is
    // still covered by the operation.
    ~OperationScope() { session_.CompleteOperation(); }
    // A copy would complete the same operation a second time.
    OperationScope(const OperationScope&) = delete;
    OperationScope& operator=(const OperationScope&) = delete;

private:
    ApplicationSession& session_;
};

// Turns the session's rows into views and points `out` at them. It leaves `size` and `owner` of
// `out` alone; the caller deals with those.
void Populate(OwnedOutputMarkingLayoutSnapshot& owner, OrvexRuntimeOutputMarkingLayoutSnapshot& out)
{
    const Output::OutputMarkingLayoutSnapshot& s = owner.snapshot;
    RuntimeAbiTextOwner& texts = owner.texts;
    // Saves regrowth, nothing more: the data pointers are taken after the loops, so a reallocation
    // in between would do no harm.
    owner.artifacts.reserve(s.artifacts.size());
    for (const Core::PersistedOutputMarkArtifactRow& artifact : s.artifacts)
    {
        OrvexRuntimeOutputMarkArtifactView view{};
        view.size = sizeof(view);
        view.artifact_id = texts.View(artifact.artifactId);
        view.layout_id = texts.View(artifact.layoutId);
        view.layout_name = texts.View(artifact.layoutName);
        view.profile_id = texts.View(artifact.profileId);
        view.profile_name = texts.View(artifact.profileName);
        // A two-way choice: whatever is not Broadcasting is reported as 1.
        view.family = artifact.family == Core::PersistedOutputMarkFamily::Broadcasting ? 2u : 1u;
        view.media_path = texts.View(artifact.mediaPath);
        view.manual_sidecar_path = texts.View(artifact.manualSidecarPath);
        view.auto_sidecar_path = texts.View(artifact.autoSidecarPath);
        view.started_unix_ms = artifact.startedUnixMs;
        view.completed = Flag(artifact.completed);
        owner.artifacts.push_back(view);
        for (const Core::PersistedOutputMarkRangeRow& range : artifact.ranges)
        {
            OrvexRuntimeOutputMarkRangeView rangeView{};
            rangeView.size = sizeof(rangeView);
            // Reuses the artifact's own view, so the host can match a range to its artifact
            // without a second stored text.
            rangeView.artifact_id = view.artifact_id;
            rangeView.range_id = texts.View(range.rangeId);
            // The enum's number goes out unchanged, which makes its numbering part of the
            // interface.
            rangeView.category = static_cast<std::uint32_t>(range.category);
            rangeView.source_occurrence_id = texts.View(range.sourceOccurrenceId);
            rangeView.source_id = texts.View(range.sourceId);
            rangeView.source_name = texts.View(range.sourceName);
            // Copied without the in-before-out test of ReadBroadcastMarkSelection, so the host can
            // see a range here that an update would refuse.
            rangeView.in_timestamp_ns = range.inTimestampNs;
            rangeView.out_timestamp_ns = range.outTimestampNs;
            owner.ranges.push_back(rangeView);
        }
    }
    out.manual_enabled = Flag(s.manualEnabled);
    out.active = Flag(s.active);
    out.manual_open = Flag(s.manualOpen);
    // An empty vector's data() need not be null, so null is written explicitly to go with a count
    // of 0. Both pointers are taken after the last push_back, since growth moves the elements.
    out.artifacts = owner.artifacts.empty() ? nullptr : owner.artifacts.data();
    out.artifact_count = owner.artifacts.size();
    out.ranges = owner.ranges.empty() ? nullptr : owner.ranges.data();
    out.range_count = owner.ranges.size();
}

} // namespace

// Checks the record, then the live-read rules, then the id lengths, and resolves the runtime last.
// The result is built in a local copy, so a failure at any point leaves the host's snapshot as it
// came.
OrvexRuntimeStatus CopyOutputMarkingLayout(OrvexRuntimeHandle handle, const OrvexRuntimeOutputMarkingLayoutArgs* args,
                                           OrvexRuntimeOutputMarkingLayoutSnapshot* snapshot,
                                           const std::wstring& collectionId, bool requireFamily)
{
    // The snapshot has to arrive empty because its owner field is overwritten below; the owner of
    // an earlier read would be lost.
    if (args == nullptr || args->size != sizeof(OrvexRuntimeOutputMarkingLayoutArgs) || args->layout_id == nullptr ||
        !IsEmptyRecordOfSize(snapshot))
    {
        return Refused(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, kSnapshotRequestInvalid);
    }
    // A live read needs include_live to be exactly 1, a profile, a collection and family 0 or 2.
    // With include_live 1 and family 1 it is refused, and so is include_live 2 whatever else is
    // given. The plain layout export passes no collection, so it cannot ask for live marks.
    if (args->include_live != 0 && (args->include_live != 1 || !NonEmpty(args->profile_id) || collectionId.empty() ||
                                    (args->family != 0 && args->family != kBroadcastingFamily)))
    {
        return Refused(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, kSnapshotRequestInvalid);
    }
    const std::wstring layoutId = Abi::FromAbiText(args->layout_id);
    const std::wstring profileId = Abi::FromAbiText(args->profile_id);
    // These limits belong to reads within a collection: 512 characters pass, 513 are refused, and
    // an empty layout or profile is refused too.
    if (!collectionId.empty() && (layoutId.empty() || layoutId.size() > kMaximumIdLength || profileId.empty() ||
                                  profileId.size() > kMaximumIdLength || collectionId.size() > kMaximumIdLength))
    {
        return Refused(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, kHistoryInvalid);
    }
    return WithResolvedRuntime(handle,
                               [&](const std::shared_ptr<ApplicationSession>& session)
                               {
                                   // Has to come before the scope below: when this fails nothing
                                   // was begun, so nothing may be completed.
                                   if (!session->TryBeginOperation())
                                   {
                                       return Refused(ORVEX_RUNTIME_STATUS_FAILED, kReadClosing);
                                   }
                                   const OperationScope operation(*session);
                                   // Held by unique_ptr so that a failed copy or an exception in
                                   // Populate still frees it.
                                   auto owner = std::make_unique<OwnedOutputMarkingLayoutSnapshot>();
                                   // include_live is 0 or 1 by now, so the bit test merely turns
                                   // it into a bool.
                                   const RuntimeResult copied = session->CopyOutputMarkingLayoutSnapshot(
                                       layoutId, profileId, static_cast<Core::PersistedOutputMarkFamily>(args->family),
                                       collectionId, requireFamily, (args->include_live & 1u) != 0, owner->snapshot);
                                   if (copied.Failed())
                                   {
                                       return ToStatus(copied);
                                   }
                                   // Starts from the host's record to keep its size field; the
                                   // host sees the result at the single assignment below.
                                   OrvexRuntimeOutputMarkingLayoutSnapshot filled = *snapshot;
                                   Populate(*owner, filled);
                                   // From here the host's record owns the block, and it is freed
                                   // when the host passes the snapshot to the dispose export.
                                   filled.owner = owner.release();
                                   *snapshot = filled;
                                   return OkStatus();
                               });
}

namespace
{

// One entry for two actions: toggle 0 reads the three mark flags into `state`, toggle 1 flips the
// mark and returns nothing but a status.
OrvexRuntimeStatus ManualMark(OrvexRuntimeHandle handle, const OrvexRuntimeOutputManualMarkArgs* args,
                              OrvexRuntimeOutputManualMarkState* state)
{
    // `state` must fit the action: toggle 0 without a state is refused, so is toggle 1 with one,
    // and toggle 2 fails either way.
    const bool shapeValid =
        args != nullptr && args->size == sizeof(OrvexRuntimeOutputManualMarkArgs) && NonEmpty(args->layout_id) &&
        NonEmpty(args->collection_id) &&
        ((args->toggle == 0 && state != nullptr && state->size == sizeof(OrvexRuntimeOutputManualMarkState)) ||
         (args->toggle == 1 && state == nullptr));
    if (!shapeValid)
    {
        return Refused(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, kManualMarkInvalid);
    }
    return WithResolvedRuntime(handle,
                               [&](const std::shared_ptr<ApplicationSession>& session)
                               {
                                   const std::wstring layoutId = Abi::FromAbiText(args->layout_id);
                                   const std::wstring collectionId = Abi::FromAbiText(args->collection_id);
                                   // Checked before the operation begins, so this return has
                                   // nothing to complete.
                                   if (layoutId.size() > kMaximumIdLength || collectionId.size() > kMaximumIdLength)
                                   {
                                       return Refused(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, kManualMarkInvalid);
                                   }
                                   if (!session->TryBeginOperation())
                                   {
                                       return Refused(ORVEX_RUNTIME_STATUS_CLOSING, kManualMarkInvalid);
                                   }
                                   const OperationScope operation(*session);
                                   if (args->toggle == 1)
                                   {
                                       return ToStatus(session->ToggleOutputManualMark(layoutId, collectionId));
                                   }
                                   Output::OutputMarkingLayoutSnapshot snapshot;
                                   // The flags sit on the layout snapshot itself, so no profile is
                                   // named. The two false arguments switch off the family
                                   // condition and the live marks.
                                   const RuntimeResult copied = session->CopyOutputMarkingLayoutSnapshot(
                                       layoutId, {}, Core::PersistedOutputMarkFamily::Recording, collectionId, false,
                                       false, snapshot);
                                   // On failure the host's state record keeps the values it came
                                   // with.
                                   if (copied.Succeeded())
                                   {
                                       state->manual_enabled = Flag(snapshot.manualEnabled);
                                       state->active = Flag(snapshot.active);
                                       state->manual_open = Flag(snapshot.manualOpen);
                                   }
                                   return ToStatus(copied);
                               });
}

// The toggle without a collection. It borrows the layout read's record but uses layout_id alone;
// profile and family are ignored.
OrvexRuntimeStatus ToggleManualMark(OrvexRuntimeHandle handle, const OrvexRuntimeOutputMarkingLayoutArgs* args)
{
    // include_live has a meaning for reads and none for a toggle, so a value other than 0 is
    // refused.
    if (args == nullptr || args->size != sizeof(OrvexRuntimeOutputMarkingLayoutArgs) || args->layout_id == nullptr ||
        args->include_live != 0)
    {
        return Refused(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, kToggleInvalid);
    }
    return WithResolvedRuntime(handle,
                               [&](const std::shared_ptr<ApplicationSession>& session)
                               {
                                   if (!session->TryBeginOperation())
                                   {
                                       // Reports FAILED where ManualMark reports CLOSING for the
                                       // same condition, so a host that compares codes must know
                                       // both.
                                       return Refused(ORVEX_RUNTIME_STATUS_FAILED, kToggleClosing);
                                   }
                                   const OperationScope operation(*session);
                                   return ToStatus(
                                       session->ToggleOutputManualMark(Abi::FromAbiText(args->layout_id), {}));
                               });
}

// 1 to 512 characters.
bool ValidId(const OrvexRuntimeChar16* text)
{
    // The null test comes first and keeps a null pointer away from the conversion.
    return NonEmpty(text) && Abi::FromAbiText(text).size() <= kMaximumIdLength;
}

// Moves the start and end of one closed broadcast range. The host's idea of the range may be
// stale, so it is looked up again before the session is asked to change it.
OrvexRuntimeStatus UpdateRange(OrvexRuntimeHandle handle, const OrvexRuntimeOutputMarkRangeArgs* args,
                               const OrvexRuntimeChar16* collection)
{
    const std::wstring collectionId = Abi::FromAbiText(collection);
    // The selection check runs first because it also rules out null args, which the time tests
    // would dereference. A range needs some length: 0 to 1 ns passes, 5 s to 5 s does not.
    if (!ValidBroadcastMarkSelection(args, collectionId) || args->in_timestamp_ns < 0 ||
        args->out_timestamp_ns <= args->in_timestamp_ns)
    {
        return Refused(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, kRangeOutsideMedia);
    }
    return WithResolvedRuntime(
        handle,
        [&](const std::shared_ptr<ApplicationSession>& session)
        {
            if (!session->TryBeginOperation())
            {
                return Refused(ORVEX_RUNTIME_STATUS_CLOSING, kNotReady);
            }
            const OperationScope operation(*session);
            BroadcastMarkSelection selection;
            // A range deleted since the host last looked ends here with "not found".
            if (const OrvexRuntimeStatus read = ReadBroadcastMarkSelection(*session, *args, collectionId, selection);
                read.code != ORVEX_RUNTIME_STATUS_SUCCESS)
            {
                return read;
            }
            // Only a Mark Out beyond the saved one needs the file's real length.
            const std::int64_t duration =
                selection.artifact.completed && args->out_timestamp_ns > selection.range.outTimestampNs
                    ? ProbeBroadcastMarkMediaDuration(session->PayloadRoot(), selection.artifact.mediaPath)
                    : 0;
            // A duration of 0 stands for "no length known". With a saved end of 60 s, a new end of
            // 58 s passes 0, while 65 s on a completed recording passes the probed length, or 0 if
            // the probe fails. A running session passes 0 as well.
            return ToStatus(session->UpdateBroadcastMarkRange(
                Abi::FromAbiText(args->profile_id), Abi::FromAbiText(args->layout_id),
                Abi::FromAbiText(args->artifact_id), Abi::FromAbiText(args->range_id), args->in_timestamp_ns,
                args->out_timestamp_ns, collectionId, duration));
        });
}

} // namespace

// Judges the names alone; the time stamps are left to the caller. The collection comes already
// converted because it is not a field of the record.
bool ValidBroadcastMarkSelection(const OrvexRuntimeOutputMarkRangeArgs* args, const std::wstring& collectionId)
{
    return args != nullptr && args->size == sizeof(OrvexRuntimeOutputMarkRangeArgs) && !collectionId.empty() &&
           collectionId.size() <= kMaximumIdLength && ValidId(args->layout_id) && ValidId(args->profile_id) &&
           ValidId(args->artifact_id) && ValidId(args->range_id);
}

// The length of a recording with a video stream, 0 when it cannot be told.
std::int64_t ProbeBroadcastMarkMediaDuration(const std::filesystem::path& payloadRoot, const std::wstring& mediaPath)
{
    // Failures on the way, including exceptions derived from std::exception, end as 0, so the
    // caller cannot tell a missing tool from a file without video.
    try
    {
        std::filesystem::path toolsRoot;
        if (Media::ResolveLockedFfmpegToolsRoot(payloadRoot, toolsRoot).Failed())
        {
            return 0;
        }
        // A new runtime is built and loaded on each call, so probing is best kept to the cases
        // that need it.
        Media::FfmpegRuntime runtime(toolsRoot);
        if (runtime.Load().Failed())
        {
            return 0;
        }
        const Media::MediaProbeResult probe = runtime.ProbeMediaFile(Core::Paths::FromWideText(mediaPath));
        if (probe.result.Failed())
        {
            return 0;
        }
        // A file without a video stream gives 0 even if it has a duration. The length returned is
        // the whole file's, not the stream's.
        for (const Media::CodecStreamDescriptor& stream : probe.streams)
        {
            if (stream.streamKind == kVideoStream)
            {
                // A negative duration becomes 0 and so joins the "cannot be told" case.
                return std::max<std::int64_t>(probe.durationNanoseconds, 0);
            }
        }
        return 0;
    }
    catch (const std::exception&)
    {
        return 0;
    }
}

// Expects arguments that passed ValidBroadcastMarkSelection and an operation the caller already
// holds. `selection` is written just when a range matches.
OrvexRuntimeStatus ReadBroadcastMarkSelection(ApplicationSession& session, const OrvexRuntimeOutputMarkRangeArgs& args,
                                              const std::wstring& collectionId, BroadcastMarkSelection& selection)
{
    const std::wstring layoutId = Abi::FromAbiText(args.layout_id);
    const std::wstring artifactId = Abi::FromAbiText(args.artifact_id);
    const std::wstring rangeId = Abi::FromAbiText(args.range_id);
    Output::OutputMarkingLayoutSnapshot snapshot;
    // The family is a condition here and live marks are included, so a range of a session that is
    // still running can be found too.
    if (RuntimeResult copied =
            session.CopyOutputMarkingLayoutSnapshot(layoutId, Abi::FromAbiText(args.profile_id),
                                                    Core::PersistedOutputMarkFamily::Broadcasting, collectionId, true,
                                                    true, snapshot);
        copied.Failed())
    {
        return ToStatus(copied);
    }
    // Not const, because the matching row is moved out below.
    for (Core::PersistedOutputMarkArtifactRow& candidate : snapshot.artifacts)
    {
        if (candidate.artifactId != artifactId || candidate.layoutId != layoutId)
        {
            continue;
        }
        for (const Core::PersistedOutputMarkRangeRow& row : candidate.ranges)
        {
            // An end that is not after the start means the range is still open. It is passed over,
            // and the search ends in "not found".
            if (row.rangeId == rangeId && row.inTimestampNs < row.outTimestampNs)
            {
                // Copied before the artifact is moved, because `row` lives inside it.
                selection.range = row;
                // The lookup also has to precede the move, since it reads the candidate's id. No
                // entry means 0.
                const auto live = snapshot.liveRecordedNanoseconds.find(candidate.artifactId);
                // Capped before the cast: a count of 2^63 becomes 2^63 - 1 instead of a negative
                // number.
                selection.liveRecordedNanoseconds =
                    live == snapshot.liveRecordedNanoseconds.end()
                        ? 0
                        : static_cast<std::int64_t>(
                              std::min<std::uint64_t>(live->second, std::numeric_limits<std::int64_t>::max()));
                // Leaves the candidate emptied, which is fine because the return below ends both
                // loops.
                selection.artifact = std::move(candidate);
                return OkStatus();
            }
        }
    }
    return Refused(ORVEX_RUNTIME_STATUS_NOT_FOUND, kSelectionUnavailable);
}

} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;

// The empty collection makes this the read across the whole layout.
extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_output_get_marking_layout(OrvexRuntimeHandle runtime, const OrvexRuntimeOutputMarkingLayoutArgs* args,
                                        OrvexRuntimeOutputMarkingLayoutSnapshot* snapshot)
{
    return GuardStatusExport([&] { return CopyOutputMarkingLayout(runtime, args, snapshot, {}, false); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_output_get_marking_history(
    OrvexRuntimeHandle runtime, const OrvexRuntimeOutputMarkingLayoutArgs* args,
    const OrvexRuntimeChar16* collection_id, OrvexRuntimeOutputMarkingLayoutSnapshot* snapshot)
{
    return GuardStatusExport(
        [&]
        {
            const std::wstring collectionId = Orvex::Native::Abi::FromAbiText(collection_id);
            // Refused here because CopyOutputMarkingLayout takes an empty collection to mean no
            // limit and would answer with more than was asked for.
            if (collectionId.empty())
            {
                return Refused(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, kHistoryCollectionMissing);
            }
            return CopyOutputMarkingLayout(runtime, args, snapshot, collectionId, false);
        });
}

// The type named here must be the one CopyOutputMarkingLayout released into the record. Afterwards
// every pointer the host took from the snapshot is dangling.
extern "C" ORVEX_EXPORT void
orvex_runtime_output_marking_layout_snapshot_dispose(OrvexRuntimeOutputMarkingLayoutSnapshot* snapshot)
{
    GuardVoidExport([&] { DisposeOwnedRecord<OwnedOutputMarkingLayoutSnapshot>(snapshot); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_output_marking_range_update_in_collection(
    OrvexRuntimeHandle runtime, const OrvexRuntimeOutputMarkRangeArgs* args, const OrvexRuntimeChar16* collection_id)
{
    return GuardStatusExport([&] { return UpdateRange(runtime, args, collection_id); });
}

// `state` goes with toggle 0 and must be null for toggle 1.
extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_output_manual_mark(
    OrvexRuntimeHandle runtime, const OrvexRuntimeOutputManualMarkArgs* args, OrvexRuntimeOutputManualMarkState* state)
{
    return GuardStatusExport([&] { return ManualMark(runtime, args, state); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_output_toggle_manual_mark(OrvexRuntimeHandle runtime, const OrvexRuntimeOutputMarkingLayoutArgs* args)
{
    return GuardStatusExport([&] { return ToggleManualMark(runtime, args); });
}
