/*
 * Takes frames from an OMT receiver and hands them to the video and audio sinks as views that
 * point into the received bytes, without converting pixels or samples. RunOmtInput is the thread
 * body: it loads the runtime, creates and publishes the receiver, runs the loops, then withdraws
 * the receiver before destroying it. Inside RunReceiveLoops a picture goes through DeliverVideo,
 * which lays out the planes first and chooses colours second, while RunAudio does the same work
 * for one audio block. stateMutex_ guards settings, sinks and counters; receiverMutex_ guards the
 * published runtime and handle. Both streams number their output from one shared counter.
 */
#include "runtime/media/ndi/OmtInputSourceProviderInstance.h"

#include "runtime/av/RuntimeAudioSink.h"
#include "runtime/av/RuntimeVideoSink.h"
#include "runtime/av/VideoFormat.h"
#include "runtime/av/VisualFrameDiagnostics.h"
#include "runtime/media/ndi/OmtLibraryDeclarations.h"
#include "runtime/media/ndi/RecycledFrameBuffers.h"

#include <chrono>
#include <thread>

// The media transport input's worker: one receiver per run, video and metadata received
// on the worker thread and audio on a second thread it owns. Video frames are checked
// and described in place (the planes point into the received bytes); a failure of
// either loop ends both.
namespace Orvex::Native::Media::Sources::Omt
{

using OmtLibrary::FourCc;
using Runtime::Providers::SourceProviderHealthState;
using Runtime::Providers::SourceProviderResult;

namespace
{

// Upper limit asked of each receive call. It also sets how soon the loops look at stopRequested_
// and audioFailed again, so a larger value makes stopping slower.
constexpr std::int32_t kReceiveTimeoutMs = 100;
// Flag put on a media time taken from the local steady clock, so that it can be told apart from a
// time given by the sender.
constexpr std::uint32_t kHostMonotonicTime = 8;
// Largest width or height accepted. The check runs before any plane arithmetic, so a BGRA row
// needs at most 4 * 16384 = 65536 bytes and the 64-bit products stay far from overflow.
constexpr std::int64_t kMaximumSide = 16384;

// A view into bytes owned by the received frame, so it must not outlive that frame. The length
// runs from the first byte to the last used byte of the last row, without the padding after it.
// The defaults mean unset, and DeliverVideo drops a frame with such a plane.
struct PreparedPlane
{
    const std::uint8_t* data = nullptr;
    std::uint64_t length = 0;
    std::uint32_t stride = 0;
};

// Description of one picture, filled in stages: DeliverVideo sets the size, LayOutPlanes the
// format and planes, SetPreparedColor the colours. Only the first planeCount entries of planes are
// meaningful.
struct PreparedOmtVideoFrame
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    OrvexRuntimePixelFormat pixelFormat = ORVEX_RUNTIME_PIXEL_FORMAT_NONE;
    OrvexRuntimeColorSpace colorSpace = ORVEX_RUNTIME_COLOR_SPACE_REC709;
    OrvexRuntimeColorRange colorRange = ORVEX_RUNTIME_COLOR_RANGE_LIMITED;
    OrvexRuntimeTransferFunction transferFunction = ORVEX_RUNTIME_TRANSFER_FUNCTION_STANDARD;
    OrvexRuntimeMediaTime presentationTime{};
    OrvexRuntimeMediaTime duration{};
    std::uint32_t planeCount = 0;
    PreparedPlane planes[4];
};

// Builds a time of value / denominator seconds; for example 15000000 with a denominator of
// 10000000 is 1.5 s.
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

// The sender's time in 100-nanosecond units, or the host's steady clock when unknown.
OrvexRuntimeMediaTime PresentationTime(std::int64_t timestamp)
{
    // Zero counts as a valid sender time; only negative values fall back to the host clock.
    if (timestamp >= 0)
    {
        return MakeTime(timestamp, 10'000'000);
    }
    const auto now =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    // Nanoseconds divided by 100 give the same unit as the sender's time: 1000000000 ns becomes
    // 10000000 ticks, or one second. The flag marks the different clock, because the two time
    // lines need not share a starting point.
    return MakeTime(now / 100, 10'000'000, kHostMonotonicTime);
}

// Lays out the planes of a received picture; false drops the frame. Chroma planes
// start after the whole luma plane (h rows of the stride), not at the end of its last
// row: a stride wider than the row leaves padding there.
bool LayOutPlanes(const OmtVideoFrame& frame, PreparedOmtVideoFrame& prepared)
{
    // Everything is widened to 64 bits before multiplying, so that h * s is not computed in a
    // narrower type. The caller has already made sure that width, height and stride are at least 1
    // and that there is data.
    const std::int64_t w = frame.width;
    const std::int64_t h = frame.height;
    const std::int64_t s = frame.stride;
    const std::int64_t n = static_cast<std::int64_t>(frame.data.size());
    const std::uint8_t* bytes = frame.data.data();
    // Each plane gets the frame's single stride; no format handled here has a separate chroma
    // stride.
    const auto plane = [&](std::uint32_t index, std::int64_t offset, std::int64_t length) {
        prepared.planes[index] = {bytes + offset, static_cast<std::uint64_t>(length), static_cast<std::uint32_t>(s)};
    };
    switch (frame.codec)
    {
    case FourCc('N', 'V', '1', '2'):
    {
        // Interleaved chroma holds one pair of bytes for two pixels, so an odd width is rounded
        // up: 5 pixels need 6 chroma bytes. The stride must hold that wider row, not just the luma
        // row.
        const std::int64_t evenWidth = (w + 1) / 2 * 2;
        if (s < evenWidth)
        {
            return false;
        }
        // The last row counts only its used bytes, so a sender may leave out the final padding.
        // For 5x3 with stride 8, luma is 2 * 8 + 5 = 21 bytes, chroma is 1 * 8 + 6 = 14 bytes for
        // two rows, and chroma starts at 24, so the frame needs at least 38 bytes.
        const std::int64_t luma = (h - 1) * s + w;
        const std::int64_t chroma = ((h + 1) / 2 - 1) * s + evenWidth;
        if (luma > n || h * s + chroma > n)
        {
            return false;
        }
        prepared.pixelFormat = ORVEX_RUNTIME_PIXEL_FORMAT_NV12;
        prepared.planeCount = 2;
        plane(0, 0, luma);
        plane(1, h * s, chroma);
        return true;
    }
    case FourCc('P', '2', '1', '6'):
    case FourCc('P', 'A', '1', '6'):
    {
        // Samples take two bytes each, so a row of w luma samples is 2 * w bytes.
        if (s < 2 * w)
        {
            return false;
        }
        // The alpha plane of 'PA16' is not read.
        const std::int64_t luma = (h - 1) * s + 2 * w;
        // Chroma has as many rows and bytes per row as luma, hence one length for both planes. For
        // 4x2 with stride 16 that length is 16 + 8 = 24; the second plane starts at 32 and the
        // frame needs 56 bytes.
        if (luma > n || h * s + luma > n)
        {
            return false;
        }
        prepared.pixelFormat = ORVEX_RUNTIME_PIXEL_FORMAT_P216;
        prepared.planeCount = 2;
        plane(0, 0, luma);
        plane(1, h * s, luma);
        return true;
    }
    case FourCc('B', 'G', 'R', 'A'):
    case FourCc('B', 'G', 'R', 'X'):
    {
        // The length is computed before the stride is checked, but it is used only if both tests
        // pass, so a stride shorter than four bytes per pixel never yields a plane.
        const std::int64_t length = (h - 1) * s + 4 * w;
        if (s < 4 * w || length > n)
        {
            return false;
        }
        prepared.pixelFormat = frame.codec == FourCc('B', 'G', 'R', 'A') ? ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8
                                                                         : ORVEX_RUNTIME_PIXEL_FORMAT_BGRX8;
        prepared.planeCount = 1;
        plane(0, 0, length);
        return true;
    }
    case FourCc('U', 'Y', 'V', 'Y'):
    case FourCc('Y', 'U', 'Y', '2'):
    {
        // Two pixels share a four-byte group, so the row is rounded up to whole groups: width 4
        // gives 10 / 4 * 4 = 8 bytes and width 5 gives 12 / 4 * 4 = 12.
        const std::int64_t row = (2 * w + 2) / 4 * 4;
        const std::int64_t length = (h - 1) * s + row;
        if (s < row || length > n)
        {
            return false;
        }
        prepared.pixelFormat = frame.codec == FourCc('U', 'Y', 'V', 'Y') ? ORVEX_RUNTIME_PIXEL_FORMAT_UYVY
                                                                         : ORVEX_RUNTIME_PIXEL_FORMAT_YUYV;
        prepared.planeCount = 1;
        plane(0, 0, length);
        return true;
    }
    // A codec without a case above drops the frame; the receive loop goes on with the next one.
    default:
        return false;
    }
}

void SetPreparedColor(const OmtInputSourceSettings& settings, std::int32_t frameColorSpace,
                      PreparedOmtVideoFrame& prepared)
{
    // A colour space chosen in the settings wins over what the frame states. The frame's own value
    // matters only for "Default", where 601 selects REC601; other frame values, like other setting
    // names, end in REC709.
    const bool pq = OmtOptionEquals(settings.colorSpace, L"BT2100_PQ_P010");
    const bool hlg = OmtOptionEquals(settings.colorSpace, L"BT2100_HLG_P010");
    if (OmtOptionEquals(settings.colorSpace, L"BT601"))
    {
        prepared.colorSpace = ORVEX_RUNTIME_COLOR_SPACE_REC601;
    }
    else if (pq || hlg)
    {
        prepared.colorSpace = ORVEX_RUNTIME_COLOR_SPACE_REC2020;
    }
    else
    {
        prepared.colorSpace = OmtOptionEquals(settings.colorSpace, L"Default") && frameColorSpace == 601
                                  ? ORVEX_RUNTIME_COLOR_SPACE_REC601
                                  : ORVEX_RUNTIME_COLOR_SPACE_REC709;
    }
    prepared.colorRange = ORVEX_RUNTIME_COLOR_RANGE_LIMITED;
    prepared.transferFunction = pq    ? ORVEX_RUNTIME_TRANSFER_FUNCTION_PQ
                                : hlg ? ORVEX_RUNTIME_TRANSFER_FUNCTION_HLG
                                      : ORVEX_RUNTIME_TRANSFER_FUNCTION_STANDARD;
    // RGB pictures are marked full range whatever colour space was chosen. This test reads
    // pixelFormat, so LayOutPlanes must have run before this function.
    if (prepared.pixelFormat == ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8 ||
        prepared.pixelFormat == ORVEX_RUNTIME_PIXEL_FORMAT_BGRX8)
    {
        prepared.colorRange = ORVEX_RUNTIME_COLOR_RANGE_FULL;
    }
}

SourceProviderResult ProcessingFailure(std::wstring_view key)
{
    return Runtime::Providers::MakeLocalizedProviderResult(ORVEX_RUNTIME_STATUS_FAILED, key);
}

} // namespace

// Body of the worker thread. It is noexcept, so an exception that got out would end the process;
// the setup, the loops and the final destroy therefore each have their own catch. Failures during
// setup return early through endWithoutReceiver, while later ones still pass through the common
// teardown.
void OmtInputSourceProviderInstance::RunOmtInput() noexcept
{
    // Setup works on copies, so stateMutex_ is not held during the library calls and the control
    // methods can go on changing settings_.
    OmtInputSourceSettings settings;
    OmtRuntimePaths paths;
    {
        std::lock_guard lock(stateMutex_);
        settings = settings_;
        paths = runtimePaths_;
    }
    // Ends a run that never got as far as the loops. StartWorker had already set active_, so it
    // must be cleared here, or a later StartWorker would return OK without starting a thread.
    const auto endWithoutReceiver = [this](const SourceProviderResult& failure)
    {
        std::lock_guard lock(stateMutex_);
        Observation observation(*this, false);
        MarkFailedLocked(failure);
        active_ = false;
    };
    if (paths.runtimeLibrary.empty())
    {
        endWithoutReceiver(Runtime::Providers::MakeProviderResult(
            ORVEX_RUNTIME_STATUS_CLOSING, L"OMT input runtime paths were closed before receiver activation."));
        return;
    }

    std::shared_ptr<OmtRuntime> runtime;
    OmtReceiverHandle receiver;
    try
    {
        runtime = std::make_shared<OmtRuntime>(paths);
        MediaResult ready = runtime->Load();
        if (ready.Succeeded())
        {
            OmtReceiverSettings receiverSettings;
            receiverSettings.address = settings.sourceAddress;
            receiverSettings.frameTypes = kOmtFrameMetadata | kOmtFrameVideo | kOmtFrameAudio;
            // The colour space setting decides the format asked for at creation, which is why
            // changing it needs a new receiver.
            receiverSettings.preferredVideoFormat = OmtPreferredVideoFormatValue(settings.colorSpace);
            receiverSettings.flags = settings.previewMode ? 1u : 0u;
            receiverSettings.suggestedQuality = static_cast<OmtQuality>(OmtQualityValue(settings.quality));
            ready = runtime->CreateReceiver(receiverSettings, receiver);
        }
        if (ready.Failed())
        {
            endWithoutReceiver(FromMediaResult(ready));
            return;
        }
        static_cast<void>(runtime->SetReceiverTally(receiver, false, false));
        {
            // Changes made while the receiver was being created that need no new
            // receiver are taken over.
            std::lock_guard lock(stateMutex_);
            // If the address or colour space changed meanwhile, the old copy is kept, because this
            // receiver was created for it and UpdateSettings asks for a restart in that case.
            if (!RequiresReceiverRestart(settings, settings_))
            {
                settings = settings_;
            }
        }
        // Quality and preview flag are set again after creation, since the copy taken over just
        // above may differ from the values the receiver was created with.
        ready =
            runtime->SetReceiverSuggestedQuality(receiver, static_cast<OmtQuality>(OmtQualityValue(settings.quality)));
        if (ready.Succeeded())
        {
            ready = runtime->SetReceiverFlags(receiver, settings.previewMode ? 1u : 0u);
        }
        if (ready.Failed())
        {
            // The receiver has not been published yet, so no other method can hold this handle and
            // it is destroyed directly.
            static_cast<void>(runtime->DestroyReceiver(receiver));
            endWithoutReceiver(FromMediaResult(ready));
            return;
        }
        {
            // From here on ApplyActiveReceiverSettings can reach the receiver from another thread.
            // It is published only after its settings were accepted.
            std::lock_guard lock(receiverMutex_);
            runtime_ = runtime;
            receiver_ = receiver;
            activeReceiverSettings_ = settings;
        }
        {
            std::lock_guard lock(stateMutex_);
            Observation observation(*this, false);
            active_ = true;
        }
    }
    catch (...)
    {
        // The exception may have come before the runtime or the receiver existed, so both are
        // tested before there is anything to destroy.
        if (runtime && receiver)
        {
            static_cast<void>(runtime->DestroyReceiver(receiver));
        }
        endWithoutReceiver(ProcessingFailure(L"native.omt.input.processing.failed"));
        return;
    }

    try
    {
        RunReceiveLoops(runtime, receiver);
    }
    catch (...)
    {
        MarkFailure(ProcessingFailure(L"native.omt.input.processing.failed"));
    }

    {
        // Withdraws the receiver before it is destroyed. ApplyActiveReceiverSettings holds this
        // mutex throughout its library calls, so taking it waits for such a call to end, and later
        // calls find no receiver. The handles are compared because ReleaseReceiver may already
        // have cleared the fields.
        std::lock_guard lock(receiverMutex_);
        if (receiver_.value == receiver.value)
        {
            runtime_.reset();
            receiver_ = {};
            activeReceiverSettings_ = {};
        }
    }
    try
    {
        static_cast<void>(runtime->DestroyReceiver(receiver));
    }
    catch (...)
    {
    }
    // Reached after both a requested stop and a failed loop, but not by the early returns above,
    // which have cleared active_ themselves.
    FinishWorker(L"status.4c25ca5c5497bc67", L"status.b37d100695e2bd7a");
}

void OmtInputSourceProviderInstance::RunReceiveLoops(const std::shared_ptr<OmtRuntime>& runtime,
                                                     OmtReceiverHandle receiver)
{
    // One copy serves the whole run. SetPreparedColor needs only its colour space, and a change of
    // that calls for a new receiver and so a new run.
    OmtInputSourceSettings settings;
    {
        std::lock_guard lock(stateMutex_);
        settings = settings_;
    }
    // Declared before the audio thread, which refers to it: locals are destroyed in reverse order,
    // so the flag is still there while the thread is being joined.
    std::atomic<bool> audioFailed{false};
    // Joined when this scope ends, also when the video loop throws.
    std::jthread audio(
        [this, &runtime, receiver, &audioFailed](std::stop_token stop)
        {
            while (!stop.stop_requested() && !audioFailed.load())
            {
                if (stopRequested_.load())
                {
                    return;
                }
                RunAudio(runtime, receiver, audioFailed);
            }
        });
    // Starting at the current time makes the first pass read the statistics at once; after that
    // they are read about once a second, on the video thread.
    auto nextStatistics = std::chrono::steady_clock::now();
    // The delivered frame's bytes take the next frame's copy: the sink reads the planes
    // only while it is called, and the same allocation stays in use from frame to frame.
    RecycledFrameBuffers videoBuffers(1);
    while (!stopRequested_.load() && !audioFailed.load())
    {
        OmtReceiveResult received =
            runtime->Receive(receiver, kOmtFrameMetadata | kOmtFrameVideo, kReceiveTimeoutMs, videoBuffers);
        if (received.result.Failed())
        {
            MarkFailure(FromMediaResult(received.result));
            // Leaving the loop is enough to end the audio thread too, through the stop request
            // after the loop.
            break;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= nextStatistics)
        {
            OmtReceiverStatsSnapshot snapshot;
            const MediaResult read = runtime->GetReceiverStats(receiver, snapshot);
            if (read.Failed())
            {
                MarkFailure(FromMediaResult(read));
                break;
            }
            std::lock_guard lock(stateMutex_);
            statistics_ = snapshot;
            RefreshDetailLocked();
            nextStatistics = now + std::chrono::seconds(1);
        }
        if (received.frameKind == static_cast<std::int32_t>(kOmtFrameMetadata))
        {
            std::lock_guard lock(stateMutex_);
            ++metadataFrames_;
            RefreshDetailLocked();
        }
        else if (received.frameKind == static_cast<std::int32_t>(kOmtFrameVideo))
        {
            DeliverVideo(settings, received.video);
            // The buffer goes back only after DeliverVideo has returned, since the submitted
            // planes point into it. This also happens when the frame was dropped, so the
            // allocation is not lost.
            videoBuffers.Give(std::move(received.video.data));
        }
    }
    audio.request_stop();
}

void OmtInputSourceProviderInstance::DeliverVideo(const OmtInputSourceSettings& settings, const OmtVideoFrame& frame)
{
    Runtime::Av::IRuntimeVideoSink* sink = nullptr;
    {
        std::lock_guard lock(stateMutex_);
        // The size is recorded before the sink is checked, so a playback snapshot shows the
        // picture size even while delivery is switched off.
        if (frame.width > 0 && frame.height > 0)
        {
            lastVideoWidth_ = static_cast<std::uint32_t>(frame.width);
            lastVideoHeight_ = static_cast<std::uint32_t>(frame.height);
        }
        // The pointer is read under the lock but used after it is released, so a slow sink does
        // not block the other methods that need stateMutex_.
        sink = frameDeliveryEnabled_ ? videoSink_ : nullptr;
    }
    if (sink == nullptr)
    {
        return;
    }
    if (frame.width < 1 || frame.width > kMaximumSide || frame.height < 1 || frame.height > kMaximumSide ||
        frame.stride < 1 || frame.data.empty())
    {
        return;
    }
    PreparedOmtVideoFrame prepared;
    prepared.width = static_cast<std::uint32_t>(frame.width);
    prepared.height = static_cast<std::uint32_t>(frame.height);
    if (!LayOutPlanes(frame, prepared))
    {
        return;
    }
    prepared.presentationTime = PresentationTime(frame.timestamp);
    // The duration is the inverse of the frame rate: 30000/1001 frames per second gives 1001/30000
    // s, about 33.4 ms. Without a usable rate, one thirtieth of a second is assumed.
    prepared.duration = frame.frameRateN > 0 && frame.frameRateD > 0
                            ? MakeTime(frame.frameRateD, static_cast<std::uint32_t>(frame.frameRateN))
                            : MakeTime(33'333'333, 1'000'000'000);
    SetPreparedColor(settings, frame.colorSpace, prepared);
    // RunAudio draws from the same counter, so video may carry 0 and 2 while audio carries 1.
    // Frames rejected above use no number, but one rejected below leaves a gap.
    const std::uint64_t sequence = frameSequence_.fetch_add(1);
    if (prepared.pixelFormat == ORVEX_RUNTIME_PIXEL_FORMAT_NONE || prepared.planeCount < 1 || prepared.planeCount > 4)
    {
        return;
    }
    OrvexRuntimeVideoFrameView view{};
    view.size = sizeof(OrvexRuntimeVideoFrameView);
    view.format = Runtime::Av::DescribeVideoFormat(prepared.pixelFormat, prepared.width, prepared.height,
                                                   prepared.colorSpace, prepared.colorRange, prepared.transferFunction);
    // The layout made here and the format description must agree on the number of planes;
    // otherwise the sink would be given a view that contradicts its own format.
    if (view.format.planeCount != prepared.planeCount)
    {
        return;
    }
    // Total of the plane lengths, used only for the diagnostics record.
    std::uint64_t bytes = 0;
    for (std::uint32_t p = 0; p < prepared.planeCount; ++p)
    {
        const PreparedPlane& plane = prepared.planes[p];
        if (plane.data == nullptr || plane.length == 0 || plane.stride == 0)
        {
            return;
        }
        view.planes[p].size = sizeof(OrvexRuntimeVideoPlaneView);
        view.planes[p].data = plane.data;
        view.planes[p].byteCount = plane.length;
        view.planes[p].rowStride = plane.stride;
        view.planes[p].planeIndex = p;
        bytes += plane.length;
    }
    view.presentationTime = prepared.presentationTime;
    view.duration = prepared.duration;
    view.sequenceNumber = sequence;
    view.presentationFlags = ORVEX_RUNTIME_VIDEO_PRESENTATION_CLASSIFIED_CPU;
    // Recording is optional: an exception from it is swallowed so that the frame still reaches the
    // sink.
    try
    {
        Runtime::Diagnostics::VisualFrameDiagnostics::Instance().Record(
            Runtime::Diagnostics::VisualFrameBoundaryKind::ExternalCpu,
            static_cast<Runtime::Diagnostics::VisualFramePathKind>(2), sourceText1_, sourceText2_,
            L"OMT SDK video frame CPU ingress", 1, bytes, 0, false,
            L"OMT runtime receiver exposes video payload bytes to this provider; renderer upload and presentation "
            L"remain GPU-owned.");
    }
    catch (...)
    {
    }
    // The result is ignored, so a sink that refuses a frame does not end the receive loop.
    static_cast<void>(sink->SubmitVideoFrame(view, nullptr));
}

// One audio receive and its delivery; sets `audioFailed` when the receiver fails.
void OmtInputSourceProviderInstance::RunAudio(const std::shared_ptr<OmtRuntime>& runtime, OmtReceiverHandle receiver,
                                              std::atomic<bool>& audioFailed) noexcept
{
    // Runs on the audio thread, where an escaping exception would end the process; the catch turns
    // it into a reported failure and the flag that stops both loops.
    try
    {
        const OmtReceiveResult received = runtime->Receive(receiver, kOmtFrameAudio, kReceiveTimeoutMs);
        if (received.result.Failed())
        {
            MarkFailure(FromMediaResult(received.result));
            audioFailed.store(true);
            return;
        }
        // The wait can end without an audio frame; that is no failure, and the audio loop simply
        // calls again.
        if (received.frameKind != static_cast<std::int32_t>(kOmtFrameAudio))
        {
            return;
        }
        Runtime::Av::IRuntimeAudioSink* sink = nullptr;
        {
            std::lock_guard lock(stateMutex_);
            sink = frameDeliveryEnabled_ ? audioSink_ : nullptr;
        }
        if (sink == nullptr)
        {
            return;
        }
        const std::uint64_t sequence = frameSequence_.fetch_add(1);
        const std::int32_t channels = received.audioChannels;
        const std::int32_t samples = received.audioSamplesPerChannel;
        // Channel counts 1 to 6 and 8 pass. The count is later cast straight to the speaker
        // layout, so this test also decides which layout values reach the sink. The size test
        // needs four bytes per sample and channel: 480 samples in 2 channels take 3840 bytes.
        if (received.audioCodec != OmtLibrary::kPlanarFloatAudio || received.audioSampleRate <= 0 || channels < 1 ||
            channels > 8 || channels == 7 || samples <= 0 || received.audioData.empty() ||
            static_cast<std::uint64_t>(samples) * 4u * static_cast<std::uint64_t>(channels) > received.audioData.size())
        {
            return;
        }
        const std::uint64_t planeBytes = static_cast<std::uint64_t>(samples) * 4u;
        OrvexRuntimeAudioBlockView block{};
        block.size = sizeof(OrvexRuntimeAudioBlockView);
        block.format.size = sizeof(OrvexRuntimeAudioFormatDescriptor);
        block.format.sampleFormat = ORVEX_RUNTIME_AUDIO_SAMPLE_FORMAT_FLOAT32_PLANAR;
        block.format.speakerLayout = static_cast<OrvexRuntimeSpeakerLayout>(channels);
        block.format.sampleRate = static_cast<std::uint32_t>(received.audioSampleRate);
        block.format.channelCount = static_cast<std::uint32_t>(channels);
        block.format.planeCount = static_cast<std::uint32_t>(channels);
        block.format.bytesPerSample = 4;
        for (std::int32_t c = 0; c < channels; ++c)
        {
            OrvexRuntimeAudioPlaneView& plane = block.planes[c];
            plane.size = sizeof(OrvexRuntimeAudioPlaneView);
            // Channels lie one after another without gaps. With 480 samples a plane is 1920 bytes,
            // so channel 1 starts at byte 1920.
            plane.data = received.audioData.data() + static_cast<std::uint64_t>(c) * planeBytes;
            plane.byteLength = planeBytes;
            plane.planeIndex = static_cast<std::uint32_t>(c);
            plane.strideBytes = 4;
        }
        block.presentationTime = PresentationTime(received.audioTimestamp);
        // Samples over sample rate: 480 at 48000 Hz is 10 ms.
        block.duration = MakeTime(samples, static_cast<std::uint32_t>(received.audioSampleRate));
        block.frameCount = static_cast<std::uint64_t>(samples);
        block.sequenceNumber = sequence;
        // A tenth of a second in frames, rounded up: 48000 Hz gives 4800 and 11025 Hz gives 1103.
        block.targetLatencyFrames = (static_cast<std::uint32_t>(received.audioSampleRate) + 9) / 10;
        static_cast<void>(sink->SubmitAudioBlock(block, nullptr));
    }
    catch (...)
    {
        MarkFailure(ProcessingFailure(L"native.omt.input.audio.processing.failed"));
        audioFailed.store(true);
    }
}

} // namespace Orvex::Native::Media::Sources::Omt
