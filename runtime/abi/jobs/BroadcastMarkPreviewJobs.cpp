/*
 * Supplies the media and play range for previewing a marked part of a recording, and later gives
 * such a preview back. A completed artifact is played from its own media file with the marks as
 * positions. For one still being recorded, the range is first cut into a clip in a temporary
 * folder, which a local guard deletes on every exit until the session has retained the clip and
 * issued a token. Releasing only checks the record and passes its artifact_id text to the session.
 */
#include "runtime/abi/jobs/BroadcastMarkPreviewJobs.h"

#include "foundation/text/Paths.h"
#include "runtime/abi/OutputMarkingExports.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/abi/RuntimeStatus.h"
#include "runtime/abi/VideoMarkProcessing.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/UiLocalization.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <system_error>

namespace Orvex::Native::Runtime
{
namespace
{

namespace fs = std::filesystem;

constexpr wchar_t kPreviewUnavailable[] = L"automation.output.marking.previewUnavailable";
constexpr double kNanosecondsPerSecond = 1'000'000'000.0;

// Refusals decided in this code share one localized message, so only the status code tells a bad
// argument from a failed preparation. Statuses from called functions are passed on with their own
// text.
OrvexRuntimeStatus Unavailable(OrvexRuntimeStatusCode code)
{
    return MakeStatus(code, UiMessage(kPreviewUnavailable));
}

bool Empty(const OrvexRuntimeChar16* text)
{
    return text == nullptr || *text == 0;
}

// The folder a preview cuts its clip into, and the clip: both go again unless the
// session took the clip over.
struct PendingPreview
{
    // Doubles as the ownership flag: while it is empty the destructor removes nothing, not even a
    // clip that is set.
    fs::path folder;
    fs::path clip;

    PendingPreview() = default;
    // A copy would delete the same folder when it goes out of scope, while the other guard may
    // still need it.
    PendingPreview(const PendingPreview&) = delete;
    PendingPreview& operator=(const PendingPreview&) = delete;
    ~PendingPreview()
    {
        if (folder.empty())
        {
            return;
        }
        // The error_code overloads report a failed removal here instead of throwing
        // filesystem_error out of the destructor.
        std::error_code ignored;
        if (!clip.empty())
        {
            fs::remove(clip, ignored);
        }
        fs::remove_all(folder, ignored);
    }
};

} // namespace

OrvexRuntimeStatus PrepareBroadcastMarkPreview(OrvexRuntimeHandle handle, const OrvexRuntimeOutputMarkRangeArgs& args,
                                               const std::wstring& collectionId,
                                               OrvexRuntimeOutputMarkPreviewSnapshot& preview)
{
    // The marks are taken from the stored selection, so a caller that sends its own timestamps is
    // refused.
    if (!ValidBroadcastMarkSelection(&args, collectionId) || args.in_timestamp_ns != 0 || args.out_timestamp_ns != 0)
    {
        return Unavailable(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    }
    return WithResolvedRuntime(
        handle,
        [&](const std::shared_ptr<ApplicationSession>& session)
        {
            BroadcastMarkSelection selection;
            if (OrvexRuntimeStatus read = ReadBroadcastMarkSelection(*session, args, collectionId, selection);
                read.code != ORVEX_RUNTIME_STATUS_SUCCESS)
            {
                return read;
            }
            const std::int64_t markIn = selection.range.inTimestampNs;
            const std::int64_t markOut = selection.range.outTimestampNs;
            preview.recording_duration_ns = markOut;
            if (selection.artifact.completed)
            {
                // The larger value wins: with Mark Out at 40 s and a probe of 38 s, the reported
                // duration stays 40 s.
                const std::int64_t probed =
                    ProbeBroadcastMarkMediaDuration(session->PayloadRoot(), selection.artifact.mediaPath);
                preview.recording_duration_ns = std::max(markOut, probed);
                preview.media_path = MakeOwnedString(selection.artifact.mediaPath);
                preview.play_from_ns = markIn;
                preview.play_to_ns = markOut;
                return OkStatus();
            }

            preview.recording_duration_ns = std::max(markOut, selection.liveRecordedNanoseconds);
            const fs::path parent = Core::Paths::ResolveApplicationDataPath({L"Temp", L"BroadcastMarkPreviews"});
            std::error_code ignored;
            if (!parent.empty())
            {
                fs::create_directories(parent, ignored);
            }
            PendingPreview pending;
            // A missing parent also yields an empty folder, so both cases end in the one check
            // below and leave the guard nothing to remove.
            pending.folder = parent.empty() ? fs::path() : UniqueMarkedVideoTemporaryFolder(parent);
            if (pending.folder.empty())
            {
                return Unavailable(ORVEX_RUNTIME_STATUS_FAILED);
            }
            // Named strings, because the cut record keeps pointers into them that must last
            // through the processing call.
            const std::u16string source = Abi::ToAbiText(selection.artifact.mediaPath);
            const std::u16string output = Abi::ToAbiText(pending.folder.wstring());
            OrvexRuntimeVideoMarkProcessingArgs cut{};
            cut.struct_size = sizeof(cut);
            cut.kind = static_cast<OrvexRuntimeVideoMarkProcessingKind>(1);
            cut.source_path = source.c_str();
            cut.output_folder = output.c_str();
            cut.mark_in_seconds = static_cast<double>(markIn) / kNanosecondsPerSecond;
            cut.mark_out_seconds = static_cast<double>(markOut) / kNanosecondsPerSecond;
            // The recording is still being written: the cut refuses a range beyond its end.
            cut.growing_source = 1;
            OrvexRuntimeOwnedString clip = EmptyOwnedString();
            OrvexRuntimeStatus processed = ProcessVideoMarkArea(handle, &cut, &clip, nullptr);
            // Copied before the owned string is disposed, and ahead of the status check, so that
            // the string is released on failure too.
            const std::u16string clipText =
                clip.data == nullptr ? std::u16string() : std::u16string(clip.data, clip.length);
            DisposeOwnedString(clip);
            if (processed.code != ORVEX_RUNTIME_STATUS_SUCCESS)
            {
                return processed;
            }
            // A failed status goes to the caller undisposed; this successful one ends here, so it
            // is disposed.
            DisposeRuntimeStatus(processed);
            pending.clip = Core::Paths::FromWideText(Abi::FromAbiText(clipText));
            // An empty clip path counts as zero length and fails the same check as a clip without
            // a positive duration.
            const std::int64_t clipDuration =
                pending.clip.empty() ? 0 : ProbeBroadcastMarkMediaDuration(session->PayloadRoot(), pending.clip.wstring());
            if (clipDuration <= 0)
            {
                return Unavailable(ORVEX_RUNTIME_STATUS_FAILED);
            }
            std::wstring token;
            // If the session refuses the clip, the folder is still set and the guard deletes both.
            if (RuntimeResult retained = session->RetainBroadcastMarkPreview(pending.clip, token); retained.Failed())
            {
                return ToStatus(retained);
            }
            // The clip and its folder are the session's now.
            pending.folder.clear();
            preview.media_path = MakeOwnedString(pending.clip.wstring());
            preview.preview_token = MakeOwnedString(token);
            // The cut starts at a key frame before Mark In: the marked part is its end.
            preview.play_from_ns = std::max<std::int64_t>(clipDuration - (markOut - markIn), 0);
            // With marks at 10 s and 16 s and a clip of 8 s, play runs from 2 s to 8 s; a 5 s clip
            // would give -1 s, which is raised to 0.
            preview.play_to_ns = clipDuration;
            return OkStatus();
        });
}

OrvexRuntimeStatus ReleaseBroadcastMarkPreview(OrvexRuntimeHandle handle, const OrvexRuntimeOutputMarkRangeArgs& args,
                                               const std::wstring& jobCollectionId)
{
    return WithResolvedRuntime(
        handle,
        [&](const std::shared_ptr<ApplicationSession>& session)
        {
            // Release reuses the mark range record, but only artifact_id may carry a value;
            // anything else filled in is refused before the session is called.
            if (Empty(args.artifact_id) || !jobCollectionId.empty() || !Empty(args.layout_id) ||
                !Empty(args.profile_id) || !Empty(args.range_id) || args.in_timestamp_ns != 0 ||
                args.out_timestamp_ns != 0)
            {
                return Unavailable(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
            }
            return ToStatus(session->ReleaseBroadcastMarkPreview(Abi::FromAbiText(args.artifact_id)));
        });
}

} // namespace Orvex::Native::Runtime
