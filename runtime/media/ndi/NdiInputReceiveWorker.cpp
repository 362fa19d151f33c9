/*
 * Carries one receive session from bridge load to receiver teardown and turns what the bridge
 * captures into the runtime's video and audio views. The run works from a copy of the settings
 * taken under stateMutex_, then sorts each capture by its frame kind. Video gets its timestamp on
 * the capture thread and is validated, rate-limited and described at delivery, while audio is
 * validated and submitted straight from the loop. Both draw sequence numbers from the same
 * counter. The dispatch must be stopped before the receiver is destroyed, and FinishWorker comes
 * last.
 */
#include "runtime/media/ndi/LatestVideoDispatch.h"
#include "runtime/media/ndi/NdiInputSourceProviderInstance.h"
#include "runtime/media/ndi/RecycledFrameBuffers.h"

#include "runtime/av/RuntimeAudioSink.h"
#include "runtime/av/RuntimeVideoSink.h"
#include "runtime/av/VideoFormat.h"
#include "runtime/av/VisualFrameDiagnostics.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

// The NDI input's worker: one receiver per run, captured in a loop until a stop, a
// failure or the "Disconnect" time-out behaviour. Audio goes to the audio sink on this
// thread; video goes through a one-slot dispatch with its own delivery thread, so a
// slow video sink never holds up capture and sees only the newest frames.
namespace Orvex::Native::Media::Sources::Ndi
{

using Runtime::Providers::SourceProviderHealthState;
using Runtime::Providers::SourceProviderResult;

namespace
{

// The first character lands in the lowest byte, so 'B', 'G', 'R', 'A' gives 0x41524742.
constexpr std::uint32_t FourCc(char a, char b, char c, char d)
{
    // Going through unsigned char keeps a character with its top bit set from sign-extending over
    // the bytes above it.
    return static_cast<std::uint32_t>(static_cast<unsigned char>(a)) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 8) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(d)) << 24);
}

constexpr std::uint32_t kBgra = FourCc('B', 'G', 'R', 'A');
constexpr std::uint32_t kBgrx = FourCc('B', 'G', 'R', 'X');
constexpr std::uint32_t kRgba = FourCc('R', 'G', 'B', 'A');
constexpr std::uint32_t kRgbx = FourCc('R', 'G', 'B', 'X');
constexpr std::uint32_t kUyvy = FourCc('U', 'Y', 'V', 'Y');
// The last letter is lower case and the comparison is exact. This is the one audio layout
// DeliverAudio accepts.
constexpr std::uint32_t kPlanarFloat = FourCc('F', 'L', 'T', 'p');
// NDI's receive format that gives UYVY for opaque frames and BGRA for frames with alpha.
constexpr std::int32_t kUyvyBgraColorFormat = 1;
constexpr std::uint32_t kHostMonotonicTime = 8;
constexpr std::uint32_t kOrdinaryFrame = ORVEX_RUNTIME_VIDEO_PRESENTATION_CLASSIFIED_CPU;
// RGBX is passed on under the same pixel format as RGBA, so this flag is what tells the sink to
// ignore its fourth byte.
constexpr std::uint32_t kOpaqueFrame =
    ORVEX_RUNTIME_VIDEO_PRESENTATION_CLASSIFIED_CPU | ORVEX_RUNTIME_VIDEO_PRESENTATION_OPAQUE;
// Goes with a view that has a format but no plane data.
constexpr std::uint32_t kClearFrame =
    ORVEX_RUNTIME_VIDEO_PRESENTATION_CLEAR | ORVEX_RUNTIME_VIDEO_PRESENTATION_PREMULTIPLIED;

// A video frame, or an order to blank the picture, on its way from the capture thread to delivery.
// It owns its bytes, so it does not depend on bridge memory or on the next capture. When clear is
// set, deliver reads only the width and height.
struct PendingVideo
{
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t fourCc = 0;
    std::int32_t frameRateN = 0;
    std::int32_t frameRateD = 0;
    std::int32_t frameFormat = 0;
    std::int64_t timecode = 0;
    std::int64_t timestamp = 0;
    std::int32_t lineStride = 0;
    std::vector<std::uint8_t> data;
    std::string metadata;
    bool clear = false;
    // Resolved before publishing, so time spent waiting in the slot does not shift it. The frame
    // rate gate treats its value as 100-nanosecond units.
    OrvexRuntimeMediaTime time{};
};

// Remembers the time of the last frame let through when the frame rate is overridden. While valid
// is false the next frame passes whatever its time.
struct FrameRateGate
{
    std::int64_t lastTime = 0;
    bool valid = false;
};

// The host's steady clock in 100-nanosecond units.
std::int64_t SteadyHundredNanoseconds()
{
    // Integer division drops the remainder: 1,234,567 ns becomes 12,345 units.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
               .count() /
           100;
}

// The numerator is fixed at 1, so the time in seconds is value / denominator: 33,333,333 over
// 1,000,000,000 is about 33.3 ms, and 1001 over 30,000 is about 33.37 ms.
OrvexRuntimeMediaTime MakeTime(std::int64_t value, std::uint32_t denominator, std::uint32_t flags = 0)
{
    OrvexRuntimeMediaTime time{};
    time.size = sizeof(OrvexRuntimeMediaTime);
    time.value = value;
    time.timebaseNumerator = 1;
    time.timebaseDenominator = denominator;
    time.flags = flags;
    return time;
}

// Returns false for any other code and leaves format untouched; deliver then drops the frame.
bool PixelFormatOf(std::uint32_t fourCc, OrvexRuntimePixelFormat& format)
{
    switch (fourCc)
    {
    case kBgra:
        format = ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8;
        return true;
    case kBgrx:
        format = ORVEX_RUNTIME_PIXEL_FORMAT_BGRX8;
        return true;
    case kRgba:
    case kRgbx:
        format = ORVEX_RUNTIME_PIXEL_FORMAT_RGBA8;
        return true;
    case kUyvy:
        format = ORVEX_RUNTIME_PIXEL_FORMAT_UYVY;
        return true;
    default:
        return false;
    }
}

SourceProviderResult ProcessingFailure()
{
    return Runtime::Providers::MakeLocalizedProviderResult(ORVEX_RUNTIME_STATUS_FAILED,
                                                           L"native.ndi.input.processing.failed");
}

} // namespace

// Being noexcept, an exception escaping from here would end the process. The load and capture
// stages therefore turn exceptions into a recorded failure, and the teardown swallows them.
void NdiInputSourceProviderInstance::RunNdiInput() noexcept
{
    // Copied once under the lock and used without it afterwards, so a change to settings_ during
    // the run has no effect on this run.
    NdiInputSourceSettings settings;
    std::filesystem::path bridgePath;
    std::filesystem::path runtimePath;
    {
        std::lock_guard lock(stateMutex_);
        settings = settings_;
        bridgePath = bridgePath_;
        runtimePath = runtimePath_;
    }
    // For ends before the capture stage is reached. These return without FinishWorker, so the
    // failure is recorded and active_ cleared here, under one lock.
    const auto endWithoutReceiver = [this](const SourceProviderResult& failure)
    {
        std::lock_guard lock(stateMutex_);
        // Declared after the lock, so it is destroyed while stateMutex_ is still held.
        Observation observation(*this, false);
        MarkFailedLocked(failure);
        active_ = false;
    };
    if (bridgePath.empty() || runtimePath.empty())
    {
        endWithoutReceiver(Runtime::Providers::MakeProviderResult(
            ORVEX_RUNTIME_STATUS_CLOSING, L"NDI input runtime paths were closed before receiver activation."));
        return;
    }

    // The runtime has no default constructor. The optional lets it be built inside the try, where
    // a throw is caught, and still live until the receiver is destroyed at the end.
    std::optional<NdiBridgeRuntime> bridge;
    NdiBridgeReceiverHandle receiver;
    try
    {
        bridge.emplace(bridgePath, runtimePath);
        MediaResult loaded = bridge->Load();
        // The receiver is created only after a successful load. Both results land in loaded, so
        // the one check below covers either failure.
        if (loaded.Succeeded())
        {
            NdiBridgeReceiverSettings receiverSettings;
            receiverSettings.sourceName = settings.sourceName;
            receiverSettings.sourceUrl = settings.sourceUrl;
            receiverSettings.bandwidth = NdiBandwidthModeValue(settings.bandwidth);
            receiverSettings.colorFormat = kUyvyBgraColorFormat;
            receiverSettings.allowVideoFields = settings.allowVideoFields;
            loaded = bridge->CreateReceiver(receiverSettings, receiver);
        }
        if (loaded.Failed())
        {
            endWithoutReceiver(FromMediaResult(loaded));
            return;
        }
    }
    catch (...)
    {
        endWithoutReceiver(ProcessingFailure());
        return;
    }

    try
    {
        // A refused tally does not end the run. It only adds a note to the health detail, and only
        // while the state is Visible or Live, so the detail of another state is left alone.
        if (bridge->SetTally(receiver, false, false).Failed())
        {
            std::lock_guard lock(stateMutex_);
            if (health_.state == SourceProviderHealthState::Visible || health_.state == SourceProviderHealthState::Live)
            {
                if (!health_.detail.empty())
                {
                    health_.detail += L' ';
                }
                health_.detail += L"NDI tally is unavailable until the receiver has an active source connection.";
            }
        }

        FrameRateGate gate;
        // Delivered frames' buffers take the copies of the frames captured after them; a
        // buffer goes back only once the sink has returned, as the planes stay valid only
        // for the call. Three cover the frame being captured, the pending one and the one
        // being delivered.
        RecycledFrameBuffers buffers(3);
        // Returning early drops the frame. Sequence numbers are taken only just before a submit,
        // so dropped frames use none.
        const auto deliver = [this, &settings, &gate](PendingVideo& item)
        {
            Runtime::Av::IRuntimeVideoSink* sink = nullptr;
            {
                // The lock covers only reading the sink pointer. Holding it during the submit
                // would make a slow sink block everything else that needs stateMutex_.
                std::lock_guard lock(stateMutex_);
                sink = frameDeliveryEnabled_ ? videoSink_ : nullptr;
            }
            if (sink == nullptr)
            {
                return;
            }
            OrvexRuntimeVideoFrameView view{};
            view.size = sizeof(OrvexRuntimeVideoFrameView);
            if (item.clear)
            {
                // The clamp to 1 keeps the described picture from having a zero or negative size
                // that would wrap when cast to unsigned.
                view.format = Runtime::Av::DescribeVideoFormat(
                    ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, static_cast<std::uint32_t>(std::max(item.width, 1)),
                    static_cast<std::uint32_t>(std::max(item.height, 1)), ORVEX_RUNTIME_COLOR_SPACE_REC709,
                    ORVEX_RUNTIME_COLOR_RANGE_LIMITED, ORVEX_RUNTIME_TRANSFER_FUNCTION_STANDARD);
                // A blank has no source timestamp, so it takes the host clock at delivery and is
                // flagged as such.
                view.presentationTime = MakeTime(SteadyHundredNanoseconds(), 10'000'000, kHostMonotonicTime);
                view.duration = MakeTime(33'333'333, 1'000'000'000);
                view.sequenceNumber = frameSequence_.fetch_add(1);
                view.presentationFlags = kClearFrame;
                static_cast<void>(sink->SubmitVideoFrame(view, nullptr));
                // Lets the first frame after a blank through at once, even if it falls within the
                // interval of the last one shown.
                gate.valid = false;
                return;
            }
            if (settings.overrideFrameRate)
            {
                // The shortest gap between frames in 100-nanosecond units: 30 fps gives 333,333.
                // Anything below 2 counts as 1 fps, or 10,000,000, which also avoids dividing by
                // zero.
                const std::int64_t interval =
                    std::max<std::int64_t>(10'000'000 / (settings.fps >= 2 ? settings.fps : 1), 1);
                const std::int64_t t = item.time.value;
                // With a 30 fps limit, frames at 0, 166,667 and 333,334 pass, drop and pass. A
                // time earlier than the last one also passes, so a source clock that jumps back
                // does not stall the picture.
                if (gate.valid && t >= gate.lastTime && t - gate.lastTime < interval)
                {
                    return;
                }
                gate.lastTime = t;
                gate.valid = true;
            }
            OrvexRuntimePixelFormat pixelFormat = ORVEX_RUNTIME_PIXEL_FORMAT_NONE;
            // The size and stride must be positive here because they are cast to unsigned below.
            if (!PixelFormatOf(item.fourCc, pixelFormat) || item.width <= 0 || item.height <= 0 ||
                item.lineStride <= 0 || item.data.empty())
            {
                return;
            }
            view.format = DescribeNdiInputVideoFormat(settings, pixelFormat, static_cast<std::uint32_t>(item.width),
                                                      static_cast<std::uint32_t>(item.height));
            // One plane is enough, as each format PixelFormatOf accepts is packed.
            view.planes[0].size = sizeof(OrvexRuntimeVideoPlaneView);
            view.planes[0].data = item.data.data();
            view.planes[0].byteCount = item.data.size();
            view.planes[0].rowStride = static_cast<std::uint32_t>(item.lineStride);
            view.presentationTime = item.time;
            // The duration is the rate turned upside down: 30000/1001 fps gives 1001/30000 s.
            // Without a usable rate it falls back to about 33.3 ms.
            view.duration = item.frameRateN > 0 && item.frameRateD > 0
                                ? MakeTime(item.frameRateD, static_cast<std::uint32_t>(item.frameRateN))
                                : MakeTime(33'333'333, 1'000'000'000);
            view.sequenceNumber = frameSequence_.fetch_add(1);
            view.presentationFlags = (item.fourCc == kRgbx || item.fourCc == kBgrx) ? kOpaqueFrame : kOrdinaryFrame;
            // Diagnostics are optional: a throw here must not cost the frame its submit.
            try
            {
                Runtime::Diagnostics::VisualFrameDiagnostics::Instance().Record(
                    Runtime::Diagnostics::VisualFrameBoundaryKind::ExternalCpu,
                    static_cast<Runtime::Diagnostics::VisualFramePathKind>(2), sourceText1_, sourceText2_,
                    L"NDI SDK video frame CPU ingress", 1, item.data.size(), 0, false,
                    L"NDI bridge receiver exposes video payload bytes to this provider; renderer upload and "
                    L"presentation remain GPU-owned.");
            }
            catch (...)
            {
            }
            static_cast<void>(sink->SubmitVideoFrame(view, nullptr));
        };
        // Declared after deliver, gate and buffers, so it is destroyed before the objects its
        // callback refers to, also when an exception unwinds this block.
        LatestVideoDispatch<PendingVideo> dispatch(
            [&deliver, &buffers](PendingVideo&& item)
            {
                deliver(item);
                buffers.Give(std::move(item.data));
            });

        const std::int32_t captureTimeout = NdiInputCaptureTimeoutMs(settings);
        const std::int32_t budget = NdiInputEmptyCaptureBudget(settings);
        std::int32_t emptyCaptures = 0;
        bool cleared = false;
        // The size of a blank published before any video has arrived; each captured frame with a
        // valid size replaces it.
        std::int32_t lastWidth = settings.overrideFrameSize ? settings.width : 1280;
        std::int32_t lastHeight = settings.overrideFrameSize ? settings.height : 720;
        // Already due, so the first successful capture is followed by a statistics read.
        auto nextStatsRead = std::chrono::steady_clock::now();

        // False means the failure has been recorded and the caller must leave the loop.
        const auto readStats = [&]() -> bool
        {
            NdiBridgeReceiverStatsSnapshot snapshot;
            const MediaResult read = bridge->GetReceiverStats(receiver, snapshot);
            if (read.Failed())
            {
                MarkFailure(FromMediaResult(read));
                return false;
            }
            RecordBridgeStats(snapshot);
            return true;
        };

        // The stop flag is looked at between captures, so a stop can wait for the capture in
        // progress.
        while (!stopRequested_.load())
        {
            // Brings a delivery failure over to this thread, where the outer catch records it and
            // the receiver is still destroyed.
            dispatch.RethrowFailure();
            NdiBridgeCaptureResult captured = bridge->Capture(receiver, captureTimeout, buffers);
            if (captured.result.Failed())
            {
                MarkFailure(FromMediaResult(captured.result));
                break;
            }
            const auto now = std::chrono::steady_clock::now();
            if (now >= nextStatsRead)
            {
                if (!readStats())
                {
                    break;
                }
                nextStatsRead = now + std::chrono::seconds(1);
            }
            // A break inside the switch leaves only the switch, so the cases set this flag to end
            // the loop.
            bool leave = false;
            switch (captured.frameKind)
            {
            case 0:
                ++emptyCaptures;
                // Only a video frame resets the count; audio, metadata and status captures leave
                // it as it is. Past the budget this stays true on each further empty capture, so
                // cleared limits ClearContent to one blank per gap. With a budget of 5, the fifth
                // empty capture publishes it and the sixth does not. Other behaviours keep
                // capturing and leave the last picture alone.
                if (emptyCaptures >= budget)
                {
                    if (NdiOptionEquals(settings.timeoutBehavior, L"Fail"))
                    {
                        SourceProviderResult failure = Runtime::Providers::MakeLocalizedProviderResult(
                            ORVEX_RUNTIME_STATUS_FAILED, L"native.59cee30d29ee588b");
                        failure.technicalDetail = settings.sourceName;
                        MarkFailure(failure);
                        leave = true;
                    }
                    else if (NdiOptionEquals(settings.timeoutBehavior, L"Disconnect"))
                    {
                        leave = true;
                    }
                    else if (NdiOptionEquals(settings.timeoutBehavior, L"ClearContent") && !cleared)
                    {
                        PendingVideo blank;
                        blank.width = lastWidth;
                        blank.height = lastHeight;
                        blank.clear = true;
                        dispatch.Publish(std::move(blank));
                        cleared = true;
                    }
                }
                break;
            case 1:
            {
                // A frame without a valid size keeps the previous one. The members are shared and
                // need the lock; the locals serve the next blank.
                if (captured.videoWidth > 0 && captured.videoHeight > 0)
                {
                    std::lock_guard lock(stateMutex_);
                    lastVideoWidth_ = captured.videoWidth;
                    lastVideoHeight_ = captured.videoHeight;
                    lastWidth = captured.videoWidth;
                    lastHeight = captured.videoHeight;
                }
                PendingVideo item;
                item.width = captured.videoWidth;
                item.height = captured.videoHeight;
                item.fourCc = captured.videoFourCc;
                item.frameRateN = captured.videoFrameRateN;
                item.frameRateD = captured.videoFrameRateD;
                item.frameFormat = captured.videoFrameFormat;
                item.timecode = captured.videoTimecode;
                item.timestamp = captured.videoTimestamp;
                item.lineStride = captured.videoLineStride;
                // Moved, not copied: the buffer travels through the dispatch to delivery and from
                // there back into buffers for a later capture.
                item.data = std::move(captured.videoData);
                item.metadata = std::move(captured.videoMetadata);
                item.time = ResolveNdiInputTimestamp(settings.syncMode, item.timecode, item.timestamp,
                                                     SteadyHundredNanoseconds());
                dispatch.Publish(std::move(item));
                emptyCaptures = 0;
                cleared = false;
                break;
            }
            case 2:
                if (settings.audioEnabled)
                {
                    // Runs on this thread, so the next capture waits until the audio sink returns.
                    DeliverAudio(settings, captured);
                }
                break;
            case 3:
            {
                std::lock_guard lock(stateMutex_);
                ++metadataFrames_;
                RefreshNdiDetailLocked();
                break;
            }
            case 100:
            {
                {
                    // The inner scope releases the lock before readStats calls the bridge.
                    std::lock_guard lock(stateMutex_);
                    ++statusChanges_;
                    RefreshNdiDetailLocked();
                }
                leave = !readStats();
                break;
            }
            default:
                break;
            }
            if (leave)
            {
                break;
            }
        }
        // Stopping first means a failure in the last delivery is seen by the rethrow that follows.
        dispatch.Stop();
        dispatch.RethrowFailure();
    }
    catch (...)
    {
        MarkFailure(ProcessingFailure());
    }

    try
    {
        // The result is ignored because the run is ending either way, and a failure already
        // recorded should stay the one reported.
        static_cast<void>(bridge->DestroyReceiver(receiver));
    }
    catch (...)
    {
    }
    // Reached by each run that got a receiver, whether it ended by a stop, a time-out or a
    // failure.
    FinishWorker(L"status.995f0fecddada15c", L"status.da79598f49d7e2f5");
}

// The block borrows the captured bytes without copying them, which works because the submit
// happens before the capture result goes out of scope.
void NdiInputSourceProviderInstance::DeliverAudio(const NdiInputSourceSettings& settings,
                                                  const NdiBridgeCaptureResult& captured)
{
    Runtime::Av::IRuntimeAudioSink* sink = nullptr;
    {
        std::lock_guard lock(stateMutex_);
        sink = frameDeliveryEnabled_ ? audioSink_ : nullptr;
    }
    if (sink == nullptr)
    {
        return;
    }
    const OrvexRuntimeMediaTime presentation = ResolveNdiInputTimestamp(
        settings.syncMode, captured.audioTimecode, captured.audioTimestamp, SteadyHundredNanoseconds());
    // Taken before the checks below, so a refused block leaves a gap in the numbering. Video uses
    // the same counter, so neither stream's numbers are consecutive on their own.
    const std::uint64_t sequence = frameSequence_.fetch_add(1);
    const std::int32_t channels = captured.audioChannels;
    if (captured.audioFourCc != kPlanarFloat || captured.audioSampleRate <= 0 || channels < 1 || channels > 8 ||
        channels == 7 || captured.audioSamples <= 0 || captured.audioChannelStride <= 0 || captured.audioData.empty())
    {
        return;
    }
    OrvexRuntimeAudioBlockView block{};
    block.size = sizeof(OrvexRuntimeAudioBlockView);
    block.format.size = sizeof(OrvexRuntimeAudioFormatDescriptor);
    block.format.sampleFormat = ORVEX_RUNTIME_AUDIO_SAMPLE_FORMAT_FLOAT32_PLANAR;
    // The channel count is used directly as the layout value, so the check above admits only 1 to
    // 6 and 8.
    block.format.speakerLayout = static_cast<OrvexRuntimeSpeakerLayout>(channels);
    block.format.sampleRate = static_cast<std::uint32_t>(captured.audioSampleRate);
    block.format.channelCount = static_cast<std::uint32_t>(channels);
    block.format.planeCount = static_cast<std::uint32_t>(channels);
    block.format.bytesPerSample = 4;
    const std::size_t stride = static_cast<std::size_t>(captured.audioChannelStride);
    for (std::int32_t c = 0; c < channels; ++c)
    {
        // Channels lie one stride apart. With 2 channels, a stride of 4096 and 6000 bytes, the
        // planes start at 0 and 4096 and hold 4096 and 1904 bytes. With only 4096 bytes the second
        // channel would start at the end, and the whole block is dropped.
        const std::size_t offset = static_cast<std::size_t>(c) * stride;
        if (offset >= captured.audioData.size())
        {
            return;
        }
        OrvexRuntimeAudioPlaneView& plane = block.planes[c];
        plane.size = sizeof(OrvexRuntimeAudioPlaneView);
        plane.data = captured.audioData.data() + offset;
        plane.byteLength = std::min(stride, captured.audioData.size() - offset);
        plane.planeIndex = static_cast<std::uint32_t>(c);
        // The distance between samples of one channel: planar data puts them side by side, 4 bytes
        // each.
        plane.strideBytes = 4;
    }
    block.presentationTime = presentation;
    // Samples over sample rate: 1600 samples at 48,000 Hz last 1/30 s.
    block.duration = MakeTime(captured.audioSamples, static_cast<std::uint32_t>(captured.audioSampleRate));
    block.frameCount = static_cast<std::uint64_t>(captured.audioSamples);
    block.sequenceNumber = sequence;
    block.targetLatencyFrames =
        NdiInputAudioLatencyFrames(settings, static_cast<std::uint32_t>(captured.audioSampleRate));
    static_cast<void>(sink->SubmitAudioBlock(block, nullptr));
}

} // namespace Orvex::Native::Media::Sources::Ndi
