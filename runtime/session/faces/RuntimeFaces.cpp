/*
 * Finds the faces in media files and publishes one thumbnail per distinct person. A scan decodes
 * each asset frame by frame, submits the frame to a private scan source, detects its faces on the
 * GPU, recognizes them one at a time and matches each embedding to a known or new person. Previews
 * for a saved analysis skip detection and matching: they seek to each person's first appearance
 * and rerun only the recognition. Both paths reuse a single GPU operation, whose inputs must be
 * set before a step and left alone until that step ends. Failures and cancellation travel as
 * exceptions, and a scope object then withdraws whatever was published.
 */
#include "runtime/session/faces/RuntimeFaces.h"

#include "foundation/platform/ProcessIdentity.h"
#include "foundation/security/CryptoPrimitives.h"
#include "platform-linux/gpu/GpuLayer.h"
#include "runtime/av/VideoFormat.h"
#include "runtime/core/filters/FilterProviderRegistry.h"
#include "runtime/graphics/GraphicsFrameExporter.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/media/ffmpeg/FfmpegRuntime.h"
#include "runtime/media/ffmpeg/FfmpegVideoConversion.h"
#include "runtime/media/ffmpeg/FfmpegVideoDecodeCursor.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <system_error>
#include <thread>

namespace Orvex::Native::Runtime::Faces
{
namespace
{

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::wstring_view kStage = L"face-analysis";
constexpr std::uint32_t kSourcePreviewDisplay = 8;
constexpr std::uint32_t kProviderPreviewFeed = 8;
constexpr std::uint32_t kThumbnailEdge = 112;
constexpr std::uint64_t kSinkGeneration = 1;
constexpr float kMatchThreshold = 0.5F;
// Serves both as the duration of a still image's only frame and as that of a published thumbnail.
constexpr std::int64_t kStillImageDuration = std::numeric_limits<std::int64_t>::max();
// Least time between the starts of two frame reads, which limits a scan to about 62 frames a
// second.
constexpr auto kPacing = std::chrono::milliseconds(16);
constexpr auto kPollInterval = std::chrono::milliseconds(2);
// One budget for a whole GPU step: the wait for the frame's commands and the polling after it
// share these ten seconds.
constexpr auto kResultTimeout = std::chrono::seconds(10);

constexpr std::uint32_t kDetect = 0;
constexpr std::uint32_t kRecognize = 1;

// The GPU step of one detection or recognition, encoded on the captured frame by the
// render thread and read back there when polled.
class Operation final : public Graphics::GraphicsOutputGpuOperation
{
public:
    explicit Operation(std::shared_ptr<Core::FilterProviderFaceAnalysis> analysis) : faceAnalysis(std::move(analysis))
    {
        result.size = sizeof(result);
    }

    // Reads the mode and its inputs from the members when the frame is rendered, not when the
    // request is made. They must therefore be set before Execute and stay unchanged until it
    // returns. A mode other than the two records nothing.
    void Encode(void*, const OrvexFilterProviderVisualFrame& frame) override
    {
        if (mode == kDetect)
        {
            faceAnalysis->Detect(&frame.gpu, frame, confidence, minimumFace);
        }
        else if (mode == kRecognize)
        {
            faceAnalysis->Recognize(&frame.gpu, frame, detection);
        }
    }

    // Overwrites `result` on each poll, ready or not, so its content counts only after this has
    // returned true.
    bool PollResult(const OrvexNativeGpuContext& context) override
    {
        result = faceAnalysis->Read(&context, mode == kRecognize);
        return result.ready != 0;
    }

    std::shared_ptr<Core::FilterProviderFaceAnalysis> faceAnalysis;
    std::uint32_t mode = kDetect;
    // Input of a recognition: the face to recognize, copied from a detection or rebuilt from a
    // saved person.
    OrvexFilterProviderFaceDetection detection{};
    OrvexFilterProviderFaceAnalysisResult result{};
    // Used by detection only. Scan sets both limits from its request; BuildPreviews leaves them as
    // they are because it never detects.
    float confidence = 0.65F;
    float minimumFace = 16.0F;
};

// Throws rather than returns, so that unwinding runs the cleanup of ScanRun. Execute does not look
// at the flag, so a cancel during a GPU step takes effect only once that step has ended.
void CheckCancel(const std::atomic<bool>& cancel)
{
    if (cancel.load())
    {
        throw ScanError("Face scan was cancelled.");
    }
}

// Runs one GPU step against the current frame of the scan source.
OrvexFilterProviderFaceAnalysisResult Execute(Graphics::GraphicsSession& graphics,
                                              Graphics::GraphicsOutputFrameRequest request,
                                              const std::shared_ptr<Operation>& operation)
{
    // The request was passed by value, so the caller can use one request for several steps without
    // the operation staying attached to it.
    request.gpuOperation = operation;
    const Graphics::GraphicsOutputVideoFrame captured = graphics.CaptureOutputFrame(request, {});
    if (!captured.valid)
    {
        throw ScanError("The media frame could not be analyzed. Try scanning again.");
    }
    // The limit counts from here, after the capture call has returned.
    const Clock::time_point started = Clock::now();
    // The provider reads back what its step recorded, and may free or redraw what that
    // step wrote, only once the GPU has run the frame's commands: a plug-in cannot see
    // when our command buffer completes. The frame's publication is signalled after all
    // of them, the operation's included.
    std::shared_ptr<Platform::Gpu::SharedEvent> pending =
        captured.synchronization.kind == ORVEX_GPU_SYNCHRONIZATION_SHARED_EVENT
            ? Platform::Gpu::SharedEvent::FromHandle(captured.synchronization.waitEvent)
            : nullptr;
    // Without a shared event there is no way to tell when the GPU has run the frame, so any other
    // kind of synchronization is refused rather than read too early.
    if (!pending)
    {
        throw ScanError("The media frame could not be analyzed. Try scanning again.");
    }
    while (true)
    {
        std::this_thread::sleep_for(kPollInterval);
        if (pending)
        {
            // What is left of the ten seconds, for example about 9.998 s after the first 2 ms
            // sleep. It is clamped at zero because a negative count would turn into a huge
            // unsigned wait.
            const auto left =
                std::chrono::duration_cast<std::chrono::nanoseconds>(started + kResultTimeout - Clock::now());
            if (!pending->WaitForValue(captured.synchronization.waitValue,
                                       static_cast<std::uint64_t>(std::max<std::int64_t>(left.count(), 0))))
            {
                throw ScanError("Face analysis took too long. Stop other intensive tasks and try again.");
            }
            // The event needs to be waited for once; later rounds skip it and only poll.
            pending.reset();
        }
        // Polled before the time check, so a result that is ready right at the limit still counts.
        if (graphics.PollOutputGpuOperation(operation))
        {
            // Returned as a copy. ScanAsset depends on this: it walks the faces of a detection
            // while the recognitions in between overwrite the operation's result.
            return operation->result;
        }
        if (Clock::now() >= started + kResultTimeout)
        {
            throw ScanError("Face analysis took too long. Stop other intensive tasks and try again.");
        }
    }
}

// Publishes the recognition's thumbnail as the preview id's frame. The plug-in hands its
// image and view on the lent device; they are wrapped for the one borrowed-frame copy,
// which completes before the submission returns, so the plug-in may reuse them after.
void PublishThumbnail(Graphics::GraphicsSession& graphics, const OrvexNativeGpuContext& gpu,
                      const std::wstring& previewId, const OrvexFilterProviderFaceAnalysisResult& recognition)
{
    // The result carries the plug-in's texture and view as integers, which are turned back into
    // pointers here.
    const std::shared_ptr<Platform::Gpu::Texture> thumbnail =
        graphics.WrapPluginTexture(reinterpret_cast<void*>(static_cast<std::uintptr_t>(recognition.thumbnailTexture)),
                                   reinterpret_cast<void*>(static_cast<std::uintptr_t>(recognition.thumbnailView)),
                                   Platform::Gpu::kPixelFormatBGRA8Unorm, kThumbnailEdge, kThumbnailEdge);
    // A failed wrap leaves the sink null as well, so both failures end in the one check before the
    // submission.
    const std::shared_ptr<Runtime::Av::IRuntimeVideoSink> sink =
        thumbnail ? graphics.CreateSourceVideoSink(previewId, kSinkGeneration) : nullptr;
    OrvexRuntimeGpuTextureFrameView view{};
    view.size = sizeof(view);
    view.format = Runtime::Av::DescribeVideoFormat(ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, kThumbnailEdge, kThumbnailEdge,
                                                   ORVEX_RUNTIME_COLOR_SPACE_SRGB, ORVEX_RUNTIME_COLOR_RANGE_FULL,
                                                   ORVEX_RUNTIME_TRANSFER_FUNCTION_SRGB);
    OrvexGpuTextureResource& resource = view.resource;
    resource.size = sizeof(resource);
    resource.backend = gpu.backend;
    resource.handleKind = ORVEX_GPU_HANDLE_KIND_TEXTURE_OBJECTS;
    resource.handle = thumbnail ? thumbnail->Handle() : 0;
    resource.resourceIdentity = resource.handle;
    resource.deviceIdentity = gpu.adapter;
    resource.ownerProcessId = Platform::Foundation::CurrentProcessId();
    resource.planeCount = 1;
    resource.planes[0].size = sizeof(OrvexGpuTexturePlane);
    resource.planes[0].handle = resource.handle;
    // Four bytes per BGRA pixel: 112 * 4 = 448 bytes a row.
    resource.planes[0].bytesPerRow = kThumbnailEdge * 4;
    resource.flags = ORVEX_GPU_TEXTURE_FLAG_BORROWED;
    view.synchronization.size = sizeof(view.synchronization);
    // The recognition that drew it has completed: its result was read only after the
    // GPU had run the frame it was recorded on.
    view.synchronization.kind = ORVEX_GPU_SYNCHRONIZATION_PRODUCER_DONE;
    // A still picture: shown from time 0 for as long as the gallery is open.
    for (OrvexRuntimeMediaTime* time : {&view.presentationTime, &view.duration})
    {
        // A timebase of 1/1,000,000,000 makes one tick a nanosecond. The presentation time keeps
        // the value 0 from the view's initialization.
        time->size = sizeof(OrvexRuntimeMediaTime);
        time->timebaseNumerator = 1;
        time->timebaseDenominator = 1'000'000'000;
    }
    view.duration.value = kStillImageDuration;
    view.sequenceNumber = 1;
    if (!sink || sink->SubmitBorrowedGpuTextureFrame(view, nullptr, Runtime::Av::GpuFrameRegion{}, nullptr) != 0)
    {
        throw ScanError("A face preview could not be prepared. Try scanning again.");
    }
}

// The request that renders the scan source alone for a GPU operation.
Graphics::GraphicsOutputFrameRequest AnalysisRequest(const std::wstring& scanSourceId, std::uint32_t width,
                                                     std::uint32_t height)
{
    // Stream, requester and feed all name the scan source. The size is that of the decoded frame
    // in both a scan and a later preview, so a saved box is applied to a picture rendered the same
    // way.
    Graphics::GraphicsOutputFrameRequest request;
    request.streamId = scanSourceId;
    request.requesterId = scanSourceId;
    request.requesterArea = std::wstring(kStage);
    request.feed.kind = kProviderPreviewFeed;
    request.feed.sourceId = scanSourceId;
    request.displayKind = kSourcePreviewDisplay;
    request.width = width;
    request.height = height;
    request.canvasCoverage = 1.0;
    request.analysisCapture = true;
    return request;
}

// BuildPreviews writes a saved box back into a detection as left, top, right, bottom in slots 0 to
// 3, so the order here and there must stay in step.
Core::Faces::FaceBox BoxOf(const OrvexFilterProviderFaceDetection& face)
{
    return {face.box[0], face.box[1], face.box[2], face.box[3]};
}

// Uses the error-code overloads so that a missing or unreadable file gives false instead of an
// exception. The outputs are written only after all three queries have succeeded. The time counts
// from the file clock's epoch, so it serves to compare two readings, not as a calendar date.
bool StatFile(const fs::path& path, std::uint64_t& size, std::int64_t& written) noexcept
{
    std::error_code error;
    if (!fs::is_regular_file(path, error) || error)
    {
        return false;
    }
    const std::uintmax_t bytes = fs::file_size(path, error);
    if (error)
    {
        return false;
    }
    const fs::file_time_type time = fs::last_write_time(path, error);
    if (error)
    {
        return false;
    }
    size = bytes;
    written = std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
    return true;
}

// Everything one scan holds for its own duration, with the scan source's frames and
// the previews it published released when it ends without a result.
struct ScanRun
{
    // Used as a local object, declared after the vector that `published` points to, so that its
    // destructor runs while the vector still exists.
    Graphics::GraphicsSession& graphics;
    std::wstring scanSourceId;
    std::vector<std::wstring>* published = nullptr;
    // Set once nothing more can fail the run. Until then each exit, exceptions included, takes the
    // published previews back.
    bool succeeded = false;

    ~ScanRun()
    {
        // The scan source's frames go on success too; only the previews outlive a run.
        graphics.RemoveSourceFrames(scanSourceId);
        if (!succeeded && published != nullptr)
        {
            ReleasePreviews(graphics, *published);
        }
    }
};

// Appends one asset's frames, observations and new persons to the analysis shared by the whole
// scan. It returns normally only if the asset was read to its end and its file stayed the same;
// any other outcome throws and ends the entire scan, so no partial analysis results.
void ScanAsset(Graphics::GraphicsSession& graphics, Media::FfmpegRuntime& ffmpeg, const Core::GpuContextLease& lease,
               Runtime::Av::IRuntimeVideoSink& sink, const std::shared_ptr<Operation>& operation,
               const ScanRequest& request, const std::wstring& scanSourceId, std::uint32_t assetIndex,
               const std::atomic<bool>& cancel, const std::function<void(std::uint64_t)>& progress,
               std::uint64_t& submitted, Core::Faces::Analysis& analysis, std::vector<std::wstring>& previewIds)
{
    Core::Faces::Asset& asset = analysis.assets[assetIndex];
    const fs::path path(asset.path);
    // The size and time are recorded before the hashing and decoding, so that a change during
    // either shows up in the closing check.
    if (!StatFile(path, asset.fileSize, asset.lastWriteTime))
    {
        throw ScanError("The selected media is unavailable. Choose a local media file and try again.");
    }
    std::vector<std::byte> digest;
    // A SHA-256 digest has 32 bytes; any other length is refused before the copy below.
    if (!Platform::Security::Sha256File(path, digest).succeeded || digest.size() != 32)
    {
        throw ScanError("The selected media could not be checked. Try again.");
    }
    std::memcpy(asset.contentDigest.data(), digest.data(), asset.contentDigest.size());

    Media::FfmpegVideoDecodeOptions options;
    options.gpuContext = lease;
    options.hardwareMode = asset.stillImage ? Media::FfmpegVideoDecodeMemoryRequirement::SoftwareBgra
                                            : Media::FfmpegVideoDecodeMemoryRequirement::PreferHardware;
    Media::FfmpegVideoDecodeCursorOpenResult opened = ffmpeg.OpenVideoDecodeCursor(path, options);
    if (opened.result.Failed() || !opened.cursor)
    {
        throw ScanError("This media could not be opened for face analysis.");
    }
    // Run on both successful exits. It compares size and write time with the values recorded at
    // the start and does not hash the file again.
    const auto finish = [&]
    {
        if (!Unchanged(asset))
        {
            throw ScanError("The media changed during analysis. Scan it again.");
        }
    };

    // Starts below zero so that a first frame at time 0 passes the check for rising times. It is
    // local to the asset, so each asset's times start afresh.
    std::int64_t previousTime = -1;
    // An index rather than a pointer, because adding frames may move the vector's storage.
    std::size_t previousFrame = 0;
    // Tells media without frames from media that has ended, and keeps the first frame of a second
    // asset from shortening the last frame of the first.
    bool anyFrame = false;
    while (true)
    {
        CheckCancel(cancel);
        const Clock::time_point readStarted = Clock::now();
        Media::FfmpegVideoCursorRead read = opened.cursor->ReadNextFrame();
        if (read.endOfStream)
        {
            // Reaching the end without a single frame is an error, not an empty success.
            if (!anyFrame)
            {
                throw ScanError("This media contains no readable video frames.");
            }
            finish();
            return;
        }
        if (read.result.Failed())
        {
            throw ScanError("Part of this media could not be read. Face analysis was not saved.");
        }
        const Media::FfmpegDecodedVideoFrame& frame = read.frame;
        // A still image keeps time 0 and the longest duration; its decoded timestamps are not
        // read.
        std::int64_t time = 0;
        std::int64_t duration = kStillImageDuration;
        if (!asset.stillImage)
        {
            // Times must rise strictly: 0, 40 ms, 40 ms fails on the third frame. Equal times
            // would give the earlier frame a duration of zero when it is cut to the next start.
            if (!MediaTimeNanoseconds(frame.presentationTime, time) ||
                !MediaTimeNanoseconds(frame.duration, duration) || time < 0 || duration < 1 || time <= previousTime)
            {
                throw ScanError("The media timing could not be analyzed reliably. Convert the media and try again.");
            }
        }
        // The analysis is shared, so this limit applies to the assets together and not to each
        // one.
        if (analysis.frames.size() >= Core::Faces::kMaxFrames)
        {
            throw ScanError("This media is too long to analyze. Scan a shorter clip.");
        }
        // Rewritten for each frame, so the asset ends up with the size of its last decoded frame.
        asset.width = frame.width;
        asset.height = frame.height;
        OrvexRuntimeQueueAdmission admission = 0;
        // The assets share one sink, so the sequence number runs on across them: after 100 frames
        // of the first asset, the second begins at 101. The count rises only when a frame has been
        // accepted.
        if (!Media::SubmitDecodedVideoFrame(sink, scanSourceId, std::wstring(kStage), frame, submitted + 1, admission))
        {
            throw ScanError("The media frame could not be prepared for analysis.");
        }
        ++submitted;

        // One request serves the detection and the recognitions that follow, which keeps them on
        // the frame just submitted.
        const Graphics::GraphicsOutputFrameRequest capture = AnalysisRequest(scanSourceId, frame.width, frame.height);
        operation->mode = kDetect;
        const OrvexFilterProviderFaceAnalysisResult detection = Execute(graphics, capture, operation);
        // Any nonzero flag ends the scan before the face list is used.
        if (detection.detectorFlag != 0)
        {
            throw ScanError("A frame contains too many faces. Scan a less crowded clip.");
        }
        // A frame refers to its faces as a range in the shared observation list. With 10
        // observations so far and 3 faces here, the frame stores start 10 and count 3, so the loop
        // below must add exactly one observation per face.
        const auto firstObservation = static_cast<std::uint32_t>(analysis.observations.size());
        // The persons already given to faces of this frame. It starts empty for each frame and is
        // handed to MatchPerson along with each further face.
        std::vector<std::uint32_t> matched;
        for (std::uint32_t k = 0; k < detection.faceCount; ++k)
        {
            CheckCancel(cancel);
            const OrvexFilterProviderFaceDetection& face = detection.faces[k];
            operation->mode = kRecognize;
            operation->detection = face;
            const OrvexFilterProviderFaceAnalysisResult recognition = Execute(graphics, capture, operation);
            Core::Faces::Embedding embedding{};
            std::copy(std::begin(recognition.embedding), std::end(recognition.embedding), embedding.begin());
            // The count before matching tells a new person from a known one: with three persons, a
            // returned index of 3 means one was appended, while 0 to 2 are existing ones.
            const std::size_t before = analysis.persons.size();
            const std::uint32_t person = Core::Faces::MatchPerson(analysis, embedding, matched, kMatchThreshold);
            matched.push_back(person);
            if (person == before)
            {
                // First asset, time, box and landmarks are stored together because BuildPreviews
                // later needs them to find this face again and redraw its thumbnail.
                Core::Faces::Person& added = analysis.persons[person];
                added.firstAssetIndex = assetIndex;
                added.firstTime = time;
                added.box = BoxOf(face);
                std::copy(std::begin(face.landmarks), std::end(face.landmarks), added.landmarks.begin());
                added.confidence = face.score;
                // Persons are numbered across the whole scan, and a preview is added exactly when
                // a person is, so position n in the id list belongs to person n. GalleryEntries
                // relies on that.
                std::wstring previewId = request.previewPrefix + L"/face/" + std::to_wstring(person);
                // Noted before the publication, so that a failure halfway through it is cleaned up
                // as well.
                previewIds.push_back(previewId);
                // Must come before the next Execute, whose recognition may redraw the plug-in's
                // thumbnail.
                PublishThumbnail(graphics, lease.context, previewId, recognition);
            }
            if (analysis.observations.size() >= Core::Faces::kMaxObservations)
            {
                throw ScanError("This media contains too many face observations. Scan a shorter clip.");
            }
            analysis.observations.push_back({person, BoxOf(face), face.score});
        }
        // The previous frame is cut short where the next one starts, but never extended: 50 ms
        // followed by a frame 40 ms later becomes 40 ms, while 33 ms before a gap of 100 ms stays
        // 33 ms.
        if (anyFrame)
        {
            Core::Faces::Frame& previous = analysis.frames[previousFrame];
            previous.duration = std::min(previous.duration, time - previousTime);
        }
        previousFrame = analysis.frames.size();
        analysis.frames.push_back({assetIndex, time, duration, firstObservation, detection.faceCount});
        anyFrame = true;
        previousTime = time;
        if (progress)
        {
            // Reports the running total over the assets scanned so far, not the count within this
            // one.
            progress(submitted);
        }
        // One frame is enough for a still image, so the cursor is not read to its end.
        if (asset.stillImage)
        {
            finish();
            return;
        }
        // Measured from the start of the read: a frame that took 5 ms waits about 11 ms more, one
        // that took 20 ms does not wait at all.
        std::this_thread::sleep_until(readStarted + kPacing);
    }
}

} // namespace

// Computes value * numerator * 1e9 / denominator and rounds to the nearest nanosecond: value 3003
// in a timebase of 1/90000 is 33,366,666.67, stored as 33,366,667. On failure the output keeps its
// old value.
bool MediaTimeNanoseconds(const OrvexRuntimeMediaTime& time, std::int64_t& nanoseconds) noexcept
{
    // The size field must have been filled in, so a zero-initialized time is refused, as is a
    // timebase with a zero part.
    if (time.size != sizeof(OrvexRuntimeMediaTime) || time.timebaseNumerator == 0 || time.timebaseDenominator == 0)
    {
        return false;
    }
    // Worked out in floating point, since the product can exceed 64 bits even when the final
    // quotient fits.
    const long double exact =
        static_cast<long double>(time.value) * time.timebaseNumerator * 1e9L / time.timebaseDenominator;
    const long double rounded = std::round(exact);
    // 2^63 is exactly representable; anything from it up does not fit.
    constexpr long double kLimit = 9223372036854775808.0L;
    // Checked before the cast, because converting an out-of-range floating value to an integer is
    // undefined. The lower limit itself, -2^63, does fit.
    if (!std::isfinite(rounded) || rounded >= kLimit || rounded < -kLimit)
    {
        return false;
    }
    nanoseconds = static_cast<std::int64_t>(rounded);
    return true;
}

// A file that is gone or cannot be queried counts as changed. Building the path may throw, and the
// catch turns that into false so the function can be noexcept. An edit that keeps both size and
// write time is not noticed.
bool Unchanged(const Core::Faces::Asset& asset) noexcept
{
    std::uint64_t size = 0;
    std::int64_t written = 0;
    try
    {
        return StatFile(fs::path(asset.path), size, written) && size == asset.fileSize &&
               written == asset.lastWriteTime;
    }
    catch (...)
    {
        return false;
    }
}

// The selection holds one character per person, '1' for selected. A text that is too short leaves
// the rest unselected: three previews with "01" select only index 1. The length is tested first,
// so the text is never read past its end.
std::vector<FaceGalleryEntry> GalleryEntries(std::span<const std::wstring> previewIds, std::wstring_view selection)
{
    std::vector<FaceGalleryEntry> entries;
    entries.reserve(previewIds.size());
    for (std::uint32_t index = 0; index < previewIds.size(); ++index)
    {
        entries.push_back({index, index < selection.size() && selection[index] == L'1', previewIds[index]});
    }
    return entries;
}

// Marked noexcept because it also runs from ScanRun's destructor while an exception is unwinding.
// It leaves the id list itself as it is.
void ReleasePreviews(Graphics::GraphicsSession& graphics, std::span<const std::wstring> ids) noexcept
{
    for (const std::wstring& id : ids)
    {
        graphics.RemoveSourceFrames(id);
    }
}

// Redraws the thumbnails of a saved analysis in person order, so the returned ids match the person
// indexes just as a scan's do. The caller owns the previews after a normal return and releases
// them with ReleasePreviews; on an exception they are already gone.
std::vector<std::wstring> BuildPreviews(Graphics::GraphicsSession& graphics, const fs::path& ffmpegToolsRoot,
                                        const Core::Faces::Analysis& analysis, const std::wstring& previewPrefix,
                                        const std::atomic<bool>& cancel)
{
    // Done first, because the loop below uses each person's saved asset index to reach into the
    // asset list.
    Core::Faces::ValidateAnalysis(analysis);
    std::vector<std::wstring> previewIds;
    // A scan that found nobody is a valid result, and it needs neither a GPU context nor the
    // decoder.
    if (analysis.persons.empty())
    {
        return previewIds;
    }
    ScanRun run{graphics, previewPrefix + L"/scan", &previewIds};
    const Core::GpuContextLease lease = graphics.AcquireNativeGpuContext();
    if (!lease.Available())
    {
        throw ScanError("Face previews are unavailable. Try again.");
    }
    auto operation = std::make_shared<Operation>(std::make_shared<Core::FilterProviderFaceAnalysis>(
        Core::FilterProviderRegistry::Instance().CreateFaceAnalysis(L"orvex_face_blur", lease.context)));
    Media::FfmpegRuntime ffmpeg(ffmpegToolsRoot);
    if (ffmpeg.Load().Failed())
    {
        throw ScanError("Media previews are unavailable. Repair the application and try again.");
    }
    const std::shared_ptr<Runtime::Av::IRuntimeVideoSink> sink =
        graphics.CreateSourceVideoSink(run.scanSourceId, kSinkGeneration);
    if (!sink)
    {
        throw ScanError("The face preview could not be prepared.");
    }
    for (std::uint32_t index = 0; index < analysis.persons.size(); ++index)
    {
        CheckCancel(cancel);
        const Core::Faces::Person& person = analysis.persons[index];
        const Core::Faces::Asset& asset = analysis.assets[person.firstAssetIndex];
        // Checked for each person before opening the media, since the saved time and box apply
        // only to the file that was scanned.
        if (!Unchanged(asset))
        {
            throw ScanError("The media changed. Scan the faces again.");
        }
        Media::FfmpegVideoDecodeOptions options;
        options.gpuContext = lease;
        options.hardwareMode = asset.stillImage ? Media::FfmpegVideoDecodeMemoryRequirement::SoftwareBgra
                                                : Media::FfmpegVideoDecodeMemoryRequirement::PreferHardware;
        Media::FfmpegVideoDecodeCursorOpenResult opened = ffmpeg.OpenVideoDecodeCursor(fs::path(asset.path), options);
        if (opened.result.Failed() || !opened.cursor)
        {
            throw ScanError("The media is unavailable. Scan the faces again.");
        }
        // The seek takes seconds, so 1,500,000,000 ns becomes 1.5. A person who appears at time 0
        // needs no seek, as a new cursor starts at the beginning.
        if (person.firstTime > 0 && opened.cursor->SeekToSeconds(static_cast<double>(person.firstTime) / 1e9).Failed())
        {
            throw ScanError("The face preview could not be read. Scan again.");
        }
        Media::FfmpegVideoCursorRead read;
        while (true)
        {
            CheckCancel(cancel);
            read = opened.cursor->ReadNextFrame();
            // Running out of frames before the saved time is reached is a failure too, so the code
            // after the loop has a frame to work with.
            if (read.endOfStream || read.result.Failed())
            {
                throw ScanError("The face preview could not be read. Scan again.");
            }
            if (asset.stillImage)
            {
                break;
            }
            std::int64_t time = 0;
            if (!MediaTimeNanoseconds(read.frame.presentationTime, time))
            {
                throw ScanError("The face preview timing is unavailable.");
            }
            // A seek may land before the wanted frame, so earlier ones are read and dropped. Scan
            // used the same conversion for the stored time, so the same frame compares equal here.
            if (time >= person.firstTime)
            {
                break;
            }
        }
        OrvexRuntimeQueueAdmission admission = 0;
        // Each person submits a single frame, so index + 1 gives sequence numbers that start at 1
        // and rise within the shared sink.
        if (!Media::SubmitDecodedVideoFrame(*sink, run.scanSourceId, std::wstring(kStage), read.frame, index + 1,
                                            admission))
        {
            throw ScanError("The face preview could not be prepared.");
        }
        operation->mode = kRecognize;
        // Cleared first so that nothing of the previous person remains, then rebuilt from the
        // saved values in place of a new detection.
        operation->detection = {};
        operation->detection.box[0] = person.box.left;
        operation->detection.box[1] = person.box.top;
        operation->detection.box[2] = person.box.right;
        operation->detection.box[3] = person.box.bottom;
        operation->detection.score = person.confidence;
        std::copy(person.landmarks.begin(), person.landmarks.end(), std::begin(operation->detection.landmarks));
        const OrvexFilterProviderFaceAnalysisResult recognition =
            Execute(graphics, AnalysisRequest(run.scanSourceId, read.frame.width, read.frame.height), operation);
        // Added before publishing, so that ScanRun also withdraws a preview whose publication
        // fails.
        previewIds.push_back(previewPrefix + L"/face/" + std::to_wstring(index));
        PublishThumbnail(graphics, lease.context, previewIds.back(), recognition);
    }
    run.succeeded = true;
    return previewIds;
}

// Either returns a complete, validated result or throws with its previews withdrawn. After a
// normal return the caller has to release the previews in the result.
ScanResult Scan(Graphics::GraphicsSession& graphics, const fs::path& ffmpegToolsRoot, const ScanRequest& request,
                const std::atomic<bool>& cancel, const std::function<void(std::uint64_t)>& progress)
{
    // Wrong arguments raise std::invalid_argument instead of ScanError, so a handler for scan
    // failures does not show this text. Nothing has been acquired yet at this point.
    if (request.assets.empty() || request.assets.size() > Core::Faces::kMaxAssets || request.previewPrefix.empty())
    {
        throw std::invalid_argument("Choose media before scanning faces.");
    }
    Core::Faces::Analysis analysis;
    // A copy of the requested assets; ScanAsset fills in each one's size, write time, digest and
    // dimensions.
    analysis.assets = request.assets;
    std::vector<std::wstring> previewIds;
    ScanRun run{graphics, request.previewPrefix + L"/scan", &previewIds};

    const Core::GpuContextLease lease = graphics.AcquireNativeGpuContext();
    if (!lease.Available())
    {
        throw ScanError("Face analysis is unavailable. Restart the application and try again.");
    }
    auto operation = std::make_shared<Operation>(std::make_shared<Core::FilterProviderFaceAnalysis>(
        Core::FilterProviderRegistry::Instance().CreateFaceAnalysis(L"orvex_face_blur", lease.context)));
    operation->confidence = request.confidence;
    operation->minimumFace = request.minimumFace;

    Media::FfmpegRuntime ffmpeg(ffmpegToolsRoot);
    if (ffmpeg.Load().Failed())
    {
        throw ScanError("Media analysis is unavailable. Repair the application and try again.");
    }
    const std::shared_ptr<Runtime::Av::IRuntimeVideoSink> sink =
        graphics.CreateSourceVideoSink(run.scanSourceId, kSinkGeneration);
    if (!sink)
    {
        throw ScanError("The media frame could not be prepared for analysis.");
    }
    // Lives outside the loop because it numbers the frames of one sink and feeds the progress
    // total across the assets.
    std::uint64_t submitted = 0;
    for (std::uint32_t index = 0; index < analysis.assets.size(); ++index)
    {
        CheckCancel(cancel);
        ScanAsset(graphics, ffmpeg, lease, *sink, operation, request, run.scanSourceId, index, cancel, progress,
                  submitted, analysis, previewIds);
    }
    // Catches a cancel that arrived during the last frame, after the final check inside ScanAsset.
    CheckCancel(cancel);
    // Runs before the success mark, so an analysis that fails validation still has its previews
    // withdrawn.
    Core::Faces::ValidateAnalysis(analysis);
    // From here ScanRun leaves the previews alone, which must be settled before their ids are
    // moved into the result.
    run.succeeded = true;
    ScanResult result{std::move(analysis.assets), std::move(analysis.persons), std::move(analysis.frames),
                      std::move(analysis.observations), std::move(previewIds)};
    return result;
}

} // namespace Orvex::Native::Runtime::Faces
