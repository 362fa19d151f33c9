// The media file probe exports: each checks its records before it resolves the runtime
// handle and hands the work to the media and browser areas.

#include "runtime/abi/MediaProbeExports.h"

#include "foundation/core/Export.h"
#include "foundation/platform/ApplicationFolders.h"
#include "foundation/text/Paths.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/abi/RuntimeStatus.h"
#include "runtime/abi/SnapshotDisposal.h"
#include "runtime/abi/views/RuntimeAbiTextScope.h"
#include "runtime/browser/PresentationProbe.h"
#include "runtime/media/MediaResult.h"
#include "runtime/media/MediaTrackDescriptors.h"
#include "runtime/media/ffmpeg/FfmpegMediaProbe.h"
#include "runtime/media/ffmpeg/FfmpegRuntime.h"
#include "runtime/media/sources/DroppedMedia.h"
#include "runtime/media/sources/ImageMetadataProbe.h"
#include "runtime/media/sources/ImageSequenceSource.h"
#include "runtime/media/stingers/StingerDurations.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/UiLocalization.h"

#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <vector>

namespace Orvex::Native::Runtime
{
namespace
{

// Inspects media files and reports facts such as size, frame count, length and sound, or a
// waveform, in records the caller provides. Each implementation checks its arguments and then
// works inside WithResolvedRuntime; the session is not used, so the handle serves only as a gate.
// The four source probes fill a local record and copy it out on success, so a failed probe leaves
// the caller's record as it was. The dropped media snapshot alone hands over memory, which must go
// back through its dispose export.
constexpr std::uint32_t kMaximumPeaks = 4096;
// 599.75 seconds, or 9 minutes 59.75 seconds, and the limit itself is still allowed. It applies to
// stingers read through FFmpeg; the motion template branch returns before the test.
constexpr std::uint64_t kMaximumStingerNanoseconds = 599'750'000'000;

// Everything a dropped media snapshot points at, kept in one object so that a single dispose frees
// it all. The snapshot's items pointer leads straight into the views vector, so no vector here may
// change once the snapshot has been filled.
struct OwnedDroppedMediaSnapshot
{
    // The scope in the resolve implementation is opened on this owner while the path views are
    // made, so it has to live as long as those views.
    RuntimeAbiTextOwner texts;
    std::vector<Media::Sources::DroppedMediaRecord> records;
    // The wide form of each record's path, in record order. It stays here because the path views
    // are made from these strings and outlive the call.
    std::vector<std::wstring> paths;
    // The array the caller sees, with one view for each record in the same order.
    std::vector<OrvexRuntimeDroppedMediaView> views;
};

// The result's own message wins, and the fallback is used only when that message is empty. Detail
// and native code travel along in either case, so the caller's fallback need not repeat them.
OrvexRuntimeStatus MediaResultToRuntimeStatus(const Media::MediaResult& result, std::wstring_view fallback)
{
    if (result.Succeeded())
    {
        return OkStatus();
    }
    return MakeStatus(Media::ToRuntimeStatusCode(result.code),
                      result.message.empty() ? std::wstring(fallback) : result.message, result.detail,
                      result.nativeCode);
}

// Only the first character is looked at after the null test, so a text made of blanks counts as
// present and is left to the probe to reject.
bool IsPresentText(const OrvexRuntimeChar16* text) noexcept
{
    return text != nullptr && text[0] != 0;
}

// Shared by the image, image sequence and presentation probes, which use the same two records. The
// result is checked as an input too: the caller must set its size before the call, or the probe is
// refused.
bool ImageArgumentsFit(const OrvexRuntimeImageSourceProbeArgs* args, const OrvexRuntimeImageSourceProbeResult* result)
{
    return args != nullptr && result != nullptr && args->size == sizeof(OrvexRuntimeImageSourceProbeArgs) &&
           result->size == sizeof(OrvexRuntimeImageSourceProbeResult) && IsPresentText(args->path) && args->flags == 0;
}

// The braces zero every field, so whatever a probe does not fill goes out as 0; the sequence
// probe, for instance, reports no animation and no loop count. The size is set again because the
// whole record is later copied over the caller's.
OrvexRuntimeImageSourceProbeResult EmptyImageResult()
{
    OrvexRuntimeImageSourceProbeResult result{};
    result.size = sizeof(OrvexRuntimeImageSourceProbeResult);
    return result;
}

// Makes, loads and hands over an FFmpeg runtime of the verified tools below the payload
// root; the failure status otherwise.
OrvexRuntimeStatus LoadFfmpeg(std::unique_ptr<Media::FfmpegRuntime>& runtime, std::wstring_view missing,
                              std::wstring_view unloadable)
{
    std::filesystem::path tools;
    // The tools are looked up before a runtime is made, so a missing set of tools leaves the
    // pointer as the caller passed it and is reported with its own fallback text.
    if (const auto found =
            Media::ResolveLockedFfmpegToolsRoot(Platform::Foundation::ResolveRuntimePayloadRoot(), tools);
        found.Failed())
    {
        return MediaResultToRuntimeStatus(found, missing);
    }
    runtime = std::make_unique<Media::FfmpegRuntime>(tools);
    if (const auto loaded = runtime->Load(); loaded.Failed())
    {
        // Dropping the runtime here keeps the rule that callers get one only together with a
        // success status, never one that failed to load.
        runtime.reset();
        return MediaResultToRuntimeStatus(loaded, unloadable);
    }
    return OkStatus();
}

} // namespace

OrvexRuntimeStatus orvex_runtime_image_source_probe_implementation(OrvexRuntimeHandle handle,
                                                                   const OrvexRuntimeImageSourceProbeArgs* args,
                                                                   OrvexRuntimeImageSourceProbeResult* result)
{
    if (!ImageArgumentsFit(args, result))
    {
        return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                          L"Image source probe arguments did not match the Runtime ABI contract.");
    }
    return WithResolvedRuntime(
        handle,
        [&](const std::shared_ptr<ApplicationSession>&)
        {
            Media::Sources::ImageSourceFileProbe probe;
            if (const auto probed = Media::Sources::ProbeImageSourceFile(Abi::FromAbiText(args->path), probe);
                probed.Failed())
            {
                return MediaResultToRuntimeStatus(probed, L"Image source file could not be loaded.");
            }
            // The answer is built aside and copied in one step, so the caller never sees a half
            // filled record.
            OrvexRuntimeImageSourceProbeResult filled = EmptyImageResult();
            filled.width = probe.width;
            filled.height = probe.height;
            filled.frameCount = probe.frameCount;
            filled.animated = probe.animated ? 1 : 0;
            filled.loopCount = probe.loopCount;
            // For a single image this is the decoded size, not the length of the file on disk.
            filled.byteSize = probe.decodedBytes;
            *result = filled;
            return OkStatus();
        });
}

// Works like the image probe but looks at a sequence of files. Only the size, the frame count and
// the byte size are filled in.
OrvexRuntimeStatus orvex_runtime_image_sequence_source_probe_implementation(
    OrvexRuntimeHandle handle, const OrvexRuntimeImageSourceProbeArgs* args, OrvexRuntimeImageSourceProbeResult* result)
{
    if (!ImageArgumentsFit(args, result))
    {
        return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                          L"Image sequence source probe arguments did not match the Runtime ABI contract.");
    }
    return WithResolvedRuntime(
        handle,
        [&](const std::shared_ptr<ApplicationSession>&)
        {
            Media::Sources::ImageSequence::ImageSequenceSourceProbe probe;
            const auto path = Core::Paths::FromWideText(Abi::FromAbiText(args->path));
            if (const auto probed = Media::Sources::ImageSequence::ProbeImageSequenceSourceFile(path, probe);
                probed.Failed())
            {
                return MediaResultToRuntimeStatus(probed, L"Image sequence could not be loaded.");
            }
            OrvexRuntimeImageSourceProbeResult filled = EmptyImageResult();
            filled.width = probe.width;
            filled.height = probe.height;
            // The probe's count is held to the 32-bit field by clamping. A count of 5,000,000,000
            // goes out as 4,294,967,295, where a plain cast would wrap to 705,032,704 and look
            // like a real count.
            filled.frameCount = static_cast<std::uint32_t>(
                std::min<std::uint64_t>(probe.frameCount, std::numeric_limits<std::uint32_t>::max()));
            filled.byteSize = probe.byteSize;
            *result = filled;
            return OkStatus();
        });
}

// Reports a presentation through the image records: the slide count takes the place of the frame
// count, and the byte size stays 0.
OrvexRuntimeStatus orvex_runtime_presentation_source_probe_implementation(OrvexRuntimeHandle handle,
                                                                          const OrvexRuntimeImageSourceProbeArgs* args,
                                                                          OrvexRuntimeImageSourceProbeResult* result)
{
    if (!ImageArgumentsFit(args, result))
    {
        return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"Presentation probe arguments are invalid.");
    }
    return WithResolvedRuntime(handle,
                               [&](const std::shared_ptr<ApplicationSession>&)
                               {
                                   Browser::PresentationInfo info;
                                   const auto path = Core::Paths::FromWideText(Abi::FromAbiText(args->path));
                                   if (const auto probed = Browser::ProbePresentation(path, info); probed.Failed())
                                   {
                                       // Unlike the other probes, this one reports each probe
                                       // failure as an invalid argument and passes on just the
                                       // message, without a fallback text.
                                       return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, probed.message);
                                   }
                                   OrvexRuntimeImageSourceProbeResult filled = EmptyImageResult();
                                   filled.width = info.width;
                                   filled.height = info.height;
                                   filled.frameCount = info.slideCount;
                                   *result = filled;
                                   return OkStatus();
                               });
}

// Bit 0 of the flags asks for the stinger rules, and no other bit is accepted. With it set, a
// motion template is answered from the template alone and any other file must also have a usable
// length. Without it, a template path is treated like any media file.
OrvexRuntimeStatus orvex_runtime_video_source_probe_implementation(OrvexRuntimeHandle handle,
                                                                   const OrvexRuntimeVideoSourceProbeArgs* args,
                                                                   OrvexRuntimeVideoSourceProbeResult* result)
{
    if (args == nullptr || result == nullptr || args->size != sizeof(OrvexRuntimeVideoSourceProbeArgs) ||
        result->size != sizeof(OrvexRuntimeVideoSourceProbeResult) || !IsPresentText(args->path) || args->flags > 1)
    {
        return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                          L"Video source probe arguments did not match the Runtime ABI contract.");
    }
    return WithResolvedRuntime(
        handle,
        [&](const std::shared_ptr<ApplicationSession>&)
        {
            const std::wstring widePath = Abi::FromAbiText(args->path);
            // A motion template stinger has no media streams: its size and its fixed
            // length come from the template itself.
            if ((args->flags & 1) != 0 && Media::IsMotionTemplateStingerPath(widePath))
            {
                Media::StingerPreviewClipRequest request;
                request.runtimePayloadRoot = Platform::Foundation::ResolveRuntimePayloadRoot();
                request.mediaPath = widePath;
                std::uint32_t milliseconds = 0;
                // The request is read again after this call: the template looked at below was not
                // set here, so it is there only if the probe put it into the request.
                const Media::MediaResult probed = Media::ProbeStingerFixedDurationMilliseconds(request, milliseconds);
                if (probed.Failed())
                {
                    return MediaResultToRuntimeStatus(probed, L"Video source probe could not inspect the media file.");
                }
                OrvexRuntimeVideoSourceProbeResult filled{};
                filled.size = sizeof(OrvexRuntimeVideoSourceProbeResult);
                // Without a loaded template the size stays 0 by 0, while the call still succeeds
                // with the fixed length.
                if (request.templateStinger && request.templateStinger->stinger)
                {
                    // The template's size is taken from its state at time zero, its first moment.
                    const Graphics::MotionDesignerRenderState first = request.templateStinger->stinger->Evaluate(0.0);
                    filled.width = first.surfaceWidth;
                    filled.height = first.surfaceHeight;
                }
                filled.hasVideo = 1;
                filled.hasAudio = 0;
                // The cast has to come before the multiplication. 2,500 ms becomes 2,500,000,000
                // ns, but in 32 bits the product would already wrap from 4,295 ms on.
                filled.durationNanoseconds = static_cast<std::uint64_t>(milliseconds) * 1'000'000;
                *result = filled;
                return OkStatus();
            }
            std::unique_ptr<Media::FfmpegRuntime> ffmpeg;
            // LoadFfmpeg has already turned the failure into a full status with the fitting text,
            // so it is returned unchanged.
            if (auto loaded = LoadFfmpeg(ffmpeg, L"Video inspection tools are unavailable.",
                                         L"Video inspection tools could not start.");
                loaded.code != ORVEX_RUNTIME_STATUS_SUCCESS)
            {
                return loaded;
            }
            const Media::MediaProbeResult probe = ffmpeg->ProbeMediaFile(Core::Paths::FromWideText(widePath));
            // Unloading comes before the result is judged, so the failure returns below need no
            // cleanup of their own. From here on only the probe value is read.
            ffmpeg->Unload();
            if (probe.result.Failed())
            {
                return MediaResultToRuntimeStatus(probe.result,
                                                  L"Video source probe could not inspect the media file.");
            }
            // Points into the probe's stream list and is valid only as long as that list is
            // neither changed nor destroyed.
            const Media::CodecStreamDescriptor* video = nullptr;
            bool hasAudio = false;
            // The first video stream decides the size, while one audio stream anywhere is enough
            // for sound. With streams in the order audio, 1920x1080 video, 320x240 video, the
            // answer is 1920x1080 with sound.
            for (const auto& stream : probe.streams)
            {
                if (stream.streamKind == Media::MediaStreamKindVideo && video == nullptr)
                {
                    video = &stream;
                }
                hasAudio = hasAudio || stream.streamKind == Media::MediaStreamKindAudio;
            }
            // A file with sound only, or with a video stream of unknown size, is refused here.
            // That is why the result below can state that there is video without a test.
            if (video == nullptr || video->videoFormat.width == 0 || video->videoFormat.height == 0)
            {
                return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, UiMessage(L"native.RuntimeAbi.8a6b17c2a2f0"),
                                  widePath);
            }
            // A negative length becomes 0; cast directly, -1 would turn into an enormous unsigned
            // number.
            const auto duration = static_cast<std::uint64_t>(std::max<std::int64_t>(probe.durationNanoseconds, 0));
            // A length of 0 is acceptable for an ordinary video but not for a stinger. 599.75
            // seconds passes, 600 seconds is refused.
            if ((args->flags & 1) != 0 && (duration == 0 || duration > kMaximumStingerNanoseconds))
            {
                return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, UiMessage(L"native.6c56f4ea520a27c0"));
            }
            OrvexRuntimeVideoSourceProbeResult filled{};
            filled.size = sizeof(OrvexRuntimeVideoSourceProbeResult);
            filled.width = video->videoFormat.width;
            filled.height = video->videoFormat.height;
            filled.hasVideo = 1;
            filled.hasAudio = hasAudio ? 1 : 0;
            filled.durationNanoseconds = duration;
            *result = filled;
            return OkStatus();
        });
}

// The caller owns the peaks buffer, which must hold at least peakCount floats. The analysis gets
// that buffer itself, not a copy, so its content should be used only after a success status.
OrvexRuntimeStatus orvex_runtime_audio_waveform_implementation(OrvexRuntimeHandle handle,
                                                               const OrvexRuntimeChar16* path, float* peaks,
                                                               uint32_t peakCount, int64_t* durationNanoseconds)
{
    // From 1 to 4096 peaks may be asked for, both ends included. This runs before the duration is
    // zeroed, so a refused request leaves the caller's duration as it was.
    if (!IsPresentText(path) || peaks == nullptr || durationNanoseconds == nullptr || peakCount < 1 ||
        peakCount > kMaximumPeaks)
    {
        return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"Audio waveform request is invalid.");
    }
    *durationNanoseconds = 0;
    // The duration is already 0 at this point, so a handle that does not resolve or tools that do
    // not load leave no stale length behind.
    return WithResolvedRuntime(
        handle,
        [&](const std::shared_ptr<ApplicationSession>&)
        {
            std::unique_ptr<Media::FfmpegRuntime> ffmpeg;
            if (auto loaded = LoadFfmpeg(ffmpeg, L"Audio waveform is unavailable.", L"Audio waveform is unavailable.");
                loaded.code != ORVEX_RUNTIME_STATUS_SUCCESS)
            {
                return loaded;
            }
            std::int64_t duration = 0;
            // The span carries the length along with the pointer and so tells the analysis how
            // many peaks to produce. The length in time goes to a local first and reaches the
            // caller only on success.
            const auto analyzed = ffmpeg->AnalyzeAudioWaveform(Core::Paths::FromWideText(Abi::FromAbiText(path)),
                                                               std::span<float>(peaks, peakCount), duration);
            *durationNanoseconds = analyzed.Succeeded() ? duration : 0;
            return MediaResultToRuntimeStatus(analyzed, L"Audio waveform could not be loaded.");
        });
}

// Copies and checks the paths first, resolves them behind the handle, and then builds one owner
// object whose memory the snapshot exposes. The caller's snapshot is written only at the very end,
// so a failure leaves it as it was.
OrvexRuntimeStatus orvex_runtime_dropped_media_resolve_implementation(OrvexRuntimeHandle handle,
                                                                      const OrvexRuntimeDroppedMediaResolveArgs* args,
                                                                      OrvexRuntimeDroppedMediaSnapshot* snapshot)
{
    // At least one of bits 2 and 4 must be set, or nothing could be accepted: flags 1 is refused,
    // flags 3 means images including folder contents. The owner must be null because filling a
    // snapshot that still holds a result would lose that memory.
    if (args == nullptr || snapshot == nullptr || args->size != sizeof(OrvexRuntimeDroppedMediaResolveArgs) ||
        args->paths == nullptr || args->pathCount < 1 || args->pathCount > Media::Sources::kMaximumDroppedPaths ||
        args->flags > 7 || (args->flags & 6) == 0 || args->reserved != 0 ||
        snapshot->size != sizeof(OrvexRuntimeDroppedMediaSnapshot) || snapshot->owner != nullptr)
    {
        return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, UiMessage(L"native.RuntimeAbi.11d7ceaab3ab"));
    }
    Media::Sources::DroppedMediaResolveRequest request;
    request.paths.reserve(static_cast<std::size_t>(args->pathCount));
    for (std::uint64_t i = 0; i < args->pathCount; ++i)
    {
        const OrvexRuntimeTextView& view = args->paths[i];
        // Each path view carries its own size, and a mismatch gets a separate status so the caller
        // can tell a wrong nested layout from a bad path.
        if (view.size != sizeof(OrvexRuntimeTextView))
        {
            return MakeStatus(ORVEX_RUNTIME_STATUS_NESTED_RECORD_SIZE, L"A dropped media path could not be read.");
        }
        // The view is counted, not ended by a zero, so its length has to be passed along. Null
        // data or zero length becomes an empty text and is refused next.
        const std::wstring text = view.data == nullptr || view.length == 0
                                      ? std::wstring()
                                      : Abi::FromAbiText(std::u16string_view(view.data, view.length));
        // One empty path refuses the whole request; it is not skipped.
        if (text.empty())
        {
            return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"A dropped media path is invalid.");
        }
        request.paths.push_back(Core::Paths::FromWideText(text));
    }
    // Flags 5, for example, gives folder contents and video, with images and therefore
    // presentations off.
    request.includeFolderContents = (args->flags & 1) != 0;
    request.acceptImages = (args->flags & 2) != 0;
    request.acceptVideo = (args->flags & 4) != 0;
    // Presentations are reported as pictures, so they come with images.
    request.acceptPresentations = request.acceptImages;
    return WithResolvedRuntime(
        handle,
        [&](const std::shared_ptr<ApplicationSession>&)
        {
            Media::Sources::DroppedMediaResolveResult resolved = Media::Sources::ResolveDroppedMedia(request);
            if (resolved.result.Failed())
            {
                return MediaResultToRuntimeStatus(resolved.result, L"Dropped media files could not be inspected.");
            }
            // The unique pointer keeps the owner until the last step, so an exception while the
            // views are built frees everything.
            auto owner = std::make_unique<OwnedDroppedMediaSnapshot>();
            owner->records = std::move(resolved.records);
            // Reserving both vectors keeps their elements in place while the loop runs. Without
            // it, growth would move path strings from which views have already been made.
            owner->paths.reserve(owner->records.size());
            owner->views.reserve(owner->records.size());
            {
                // MakeTextView has to run while this scope is open, as the scope names the owner
                // the texts belong to. The inner block closes it as soon as the last view is made.
                const RuntimeAbiTextScope scope(owner->texts);
                for (const auto& record : owner->records)
                {
                    owner->paths.push_back(Core::Paths::ToWideText(record.path));
                    OrvexRuntimeDroppedMediaView view{};
                    view.size = sizeof(OrvexRuntimeDroppedMediaView);
                    view.path = MakeTextView(owner->paths.back());
                    // 2 means video and 1 means everything else, which is how a presentation comes
                    // to be reported as a picture.
                    view.kind = record.kind == Media::Sources::DroppedMediaKind::Video ? 2 : 1;
                    view.width = record.width;
                    view.height = record.height;
                    view.hasAudio = record.hasAudio ? 1 : 0;
                    // A negative length is reported as 0, as in the video probe.
                    view.durationNanoseconds =
                        static_cast<std::uint64_t>(std::max<std::int64_t>(record.durationNanoseconds, 0));
                    owner->views.push_back(view);
                }
            }
            snapshot->size = sizeof(OrvexRuntimeDroppedMediaSnapshot);
            // When nothing was accepted the call still succeeds, with null items and a count of 0.
            // The snapshot has an owner even then and needs disposing.
            snapshot->items = owner->views.empty() ? nullptr : owner->views.data();
            snapshot->itemCount = owner->views.size();
            // From here the snapshot holds the only pointer to the owner. Releasing last means
            // that no step that could fail follows the handover.
            snapshot->owner = owner.release();
            return OkStatus();
        });
}

} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_image_source_probe(OrvexRuntimeHandle runtime, const OrvexRuntimeImageSourceProbeArgs* args,
                                 OrvexRuntimeImageSourceProbeResult* result)
{
    return GuardStatusExport([&] { return orvex_runtime_image_source_probe_implementation(runtime, args, result); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_image_sequence_source_probe(OrvexRuntimeHandle runtime, const OrvexRuntimeImageSourceProbeArgs* args,
                                          OrvexRuntimeImageSourceProbeResult* result)
{
    return GuardStatusExport(
        [&] { return orvex_runtime_image_sequence_source_probe_implementation(runtime, args, result); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_presentation_source_probe(OrvexRuntimeHandle runtime, const OrvexRuntimeImageSourceProbeArgs* args,
                                        OrvexRuntimeImageSourceProbeResult* result)
{
    return GuardStatusExport([&]
                             { return orvex_runtime_presentation_source_probe_implementation(runtime, args, result); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_video_source_probe(OrvexRuntimeHandle runtime, const OrvexRuntimeVideoSourceProbeArgs* args,
                                 OrvexRuntimeVideoSourceProbeResult* result)
{
    return GuardStatusExport([&] { return orvex_runtime_video_source_probe_implementation(runtime, args, result); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_audio_waveform(OrvexRuntimeHandle runtime,
                                                                        const OrvexRuntimeChar16* path, float* peaks,
                                                                        uint32_t peakCount,
                                                                        int64_t* durationNanoseconds)
{
    return GuardStatusExport(
        [&]
        { return orvex_runtime_audio_waveform_implementation(runtime, path, peaks, peakCount, durationNanoseconds); });
}

// After a success the snapshot must be given to the dispose export below, and the item pointers
// must not be used after that.
extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_dropped_media_resolve(OrvexRuntimeHandle runtime, const OrvexRuntimeDroppedMediaResolveArgs* args,
                                    OrvexRuntimeDroppedMediaSnapshot* snapshot)
{
    return GuardStatusExport([&]
                             { return orvex_runtime_dropped_media_resolve_implementation(runtime, args, snapshot); });
}

extern "C" ORVEX_EXPORT void orvex_runtime_dropped_media_snapshot_dispose(OrvexRuntimeDroppedMediaSnapshot* snapshot)
{
    // The type named here must stay the one that the resolve implementation released into the
    // owner field, or the memory would be freed as the wrong type.
    DisposeOwnedRecord<OwnedDroppedMediaSnapshot>(snapshot);
}
