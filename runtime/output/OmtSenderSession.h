#pragma once

// Publishes one output feed as an OMT source through the OMT runtime, built like the
// NDI sender session: the same pacer, states, failure recording and stop protocol,
// without timing diagnostics or a retained frame; the sender's network address goes
// into the snapshot.
#include "orvex/runtime/media_records.h"
#include "runtime/media/ndi/RuntimeFileVerification.h"
#include "runtime/output/OutputResult.h"
#include "runtime/output/OutputSenderCallbacks.h"
#include "runtime/output/OutputSenderLifecycle.h"
#include "runtime/output/OutputSessionRecords.h"
#include "runtime/output/OutputVideoFrameCapture.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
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
class OmtRuntime;
struct OmtSenderHandle;
} // namespace Orvex::Native::Media

namespace Orvex::Native::Output
{

struct OmtSenderSessionStartConfig
{
    OutputSessionSnapshot snapshot;
    std::function<void(const OutputSessionSnapshot&, bool republish)> stateObserver;
    Media::OmtRuntimePaths runtimePaths;
    std::function<OutputVideoFrameCapture(std::vector<std::byte>&)> captureVideoFrame;
    OutputFrameWait waitForPublishedFrame;
    OutputGpuContextSource acquireGpuContext;
    std::wstring audioRouteKey;
    OrvexRuntimeAudioFormatDescriptor audioFormat{};
    OutputAudioBlockReader readAudioBlock;
};

// "BGRA" for 8-bit BGRA and BGRX, "NV12" for NV12, 0 for every other format.
std::uint32_t ResolveOmtVideoCodec(OrvexRuntimePixelFormat format) noexcept;

class OmtSenderSession
{
public:
    explicit OmtSenderSession(OmtSenderSessionStartConfig config);
    ~OmtSenderSession();
    OmtSenderSession(const OmtSenderSession&) = delete;
    OmtSenderSession& operator=(const OmtSenderSession&) = delete;

    OutputResult Start();
    OutputResult Stop(std::int64_t timeoutMilliseconds);
    void RequestStopForShutdown();
    void PublishState() const;
    OutputSessionSnapshot Snapshot() const;

    std::uint64_t FrameInterval() const noexcept;
    OutputResult ValidateStartConfig() const;
    void MakePlanarAudio(const Audio::AudioOutputTapBlock& block, std::vector<float>& planar) const;

private:
    OutputResult SendSessionMetadata();
    OutputResult SendAudioBlocks(Audio::AudioOutputTapBlock& block, std::vector<float>& planar);
    void WorkerMain();
    void AudioWorkerMain();
    void VideoWorkerLoop();
    void AudioWorkerLoop();

    OmtSenderSessionStartConfig config_;
    OutputSenderLifecycle lifecycle_;
    std::unique_ptr<Media::OmtRuntime> runtime_;
    std::unique_ptr<Media::OmtSenderHandle> senderHandle_;
    std::thread videoWorker_;
    std::thread audioWorker_;
    std::atomic<std::uint64_t> videoFramesSent_{0};
    std::atomic<std::uint64_t> audioFramesSent_{0};
    std::atomic<std::uint64_t> videoBytesSent_{0};
    OutputVideoCaptureCounters captureCounters_;
    std::atomic<std::uint64_t> audioBytesSent_{0};
    std::atomic<std::uint64_t> metadataFramesSent_{0};
    std::atomic<std::uint32_t> connectionCount_{0};
};

} // namespace Orvex::Native::Output
