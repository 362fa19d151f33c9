#pragma once

// Publishes one output feed as an NDI source through the NDI bridge: a video worker
// that waits for rendered frames, brings them to CPU pixels and sends them at the
// output's own rate, an optional audio worker that sends the routed audio, one
// metadata frame describing the output, and a live snapshot with timing diagnostics.
#include "orvex/runtime/media_records.h"
#include "runtime/output/OutputResult.h"
#include "runtime/output/OutputSenderCallbacks.h"
#include "runtime/output/OutputSenderLifecycle.h"
#include "runtime/output/OutputSessionRecords.h"
#include "runtime/output/OutputVideoFrameCapture.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Orvex::Native::Audio
{
struct AudioOutputTapBlock;
}

namespace Orvex::Native::Media
{
class NdiBridgeRuntime;
struct NdiBridgeSenderHandle;
} // namespace Orvex::Native::Media

namespace Orvex::Native::Output
{

struct NdiSenderSessionStartConfig
{
    OutputSessionSnapshot snapshot;
    // Called under the state lock on every state change (republish false) and by
    // PublishState (true): it must not call back into the session.
    std::function<void(const OutputSessionSnapshot&, bool republish)> stateObserver;
    std::filesystem::path bridgeLibraryPath;
    std::filesystem::path ndiRuntimeLibraryPath;
    std::function<OutputVideoFrameCapture(std::vector<std::byte>&)> captureVideoFrame;
    OutputFrameWait waitForPublishedFrame;
    OutputGpuContextSource acquireGpuContext;
    std::wstring audioRouteKey;
    OrvexRuntimeAudioFormatDescriptor audioFormat{};
    OutputAudioBlockReader readAudioBlock;
};

class NdiSenderSession
{
public:
    explicit NdiSenderSession(NdiSenderSessionStartConfig config);
    ~NdiSenderSession();
    NdiSenderSession(const NdiSenderSession&) = delete;
    NdiSenderSession& operator=(const NdiSenderSession&) = delete;

    OutputResult Start();
    // A negative time-out waits without limit.
    OutputResult Stop(std::int64_t timeoutMilliseconds);
    void RequestStopForShutdown();
    void PublishState() const;
    OutputSessionSnapshot Snapshot() const;

    // max(1, the rounded frame length) with a zero rate term read as 1.
    std::uint64_t FrameInterval() const noexcept;
    OutputResult ValidateStartConfig() const;
    // Channel after channel: sample i of channel c at c x frames + i.
    void MakePlanarAudio(const Audio::AudioOutputTapBlock& block, std::vector<float>& planar) const;

private:
    struct AudioTimingState
    {
        bool hasPrevious = false;
        bool previousHadPosition = false;
        bool previousHadClockObservation = false;
        bool hasPreviousSend = false;
        std::uint64_t previousSequence = 0;
        long double expectedPosition = 0;
        std::uint32_t previousDiscontinuityCount = 0;
        std::uint64_t previousSendTime = 0;
        std::uint64_t loopIntervalNs = 0;
        std::uint64_t lastBlockFrames = 0;
    };

    OutputResult SendSessionMetadata();
    OutputResult SendAudioBlocks(Audio::AudioOutputTapBlock& block, std::vector<float>& planar,
                                 AudioTimingState& timing, std::uint32_t& blocksRead);
    void WorkerMain();
    void AudioWorkerMain();
    void VideoWorkerLoop();
    void AudioWorkerLoop();
    std::uint64_t SinceStart(std::uint64_t now) const noexcept;

    NdiSenderSessionStartConfig config_;
    OutputSenderLifecycle lifecycle_;
    mutable std::mutex diagnosticsMutex_;
    OutputNdiDiagnosticsSnapshot diagnostics_;
    std::uint64_t startTime_ = 0;
    std::int64_t utcOffset100ns_ = 0;
    std::unique_ptr<Media::NdiBridgeRuntime> runtime_;
    std::unique_ptr<Media::NdiBridgeSenderHandle> senderHandle_;
    std::thread videoWorker_;
    std::thread audioWorker_;
    std::atomic<std::uint64_t> videoFramesSent_{0};
    std::vector<std::byte> retainedFrame_;
    std::atomic<std::uint64_t> audioFramesSent_{0};
    std::atomic<std::uint64_t> videoBytesSent_{0};
    OutputVideoCaptureCounters captureCounters_;
    std::atomic<std::uint64_t> audioBytesSent_{0};
    std::atomic<std::uint64_t> metadataFramesSent_{0};
    std::atomic<std::int32_t> connectionCount_{0};
};

} // namespace Orvex::Native::Output
