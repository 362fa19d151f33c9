#pragma once

#include "orvex/runtime/media_records.h"
#include "runtime/av/RuntimeAudioSink.h"
#include "runtime/media/capture/CaptureSettings.h"
#include "runtime/media/providers/SourceProviderResult.h"

#include <atomic>
#include <cstdint>
#include <functional>

// One physical audio capture of one endpoint until it is told to stop: an input device
// through ALSA, or the system output or one application's sound through the PulseAudio
// server. Every buffer becomes a block of 32-bit float interleaved samples with a
// monotonic time, handed to the callbacks' sink.
namespace Orvex::Native::Media::Capture
{

// Where the audio goes and how the capture talks back.
struct AudioCaptureCallbacks
{
    Runtime::Av::IRuntimeAudioSink* sink = nullptr;
    std::function<bool()> shouldStop;
    std::function<std::uint64_t()> nextFrameSequence;
    std::function<void(OrvexRuntimeQueueAdmission, std::uint32_t)> admissionReport;
    std::function<void(const Runtime::Providers::SourceProviderResult&)> degraded;
    std::function<void()> recovered;
};

// Block discontinuity flags: 4 and 8 together on the first block of an attempt, 8 after
// blocks that were lost or refused.
inline constexpr std::uint32_t kAudioBlockFirstOfAttempt = 12;
inline constexpr std::uint32_t kAudioBlockDiscontinuity = 8;

// Platform statuses kept as the native code of a failure.
inline constexpr std::int32_t kAudioStatusBadParameter = -50;
inline constexpr std::int32_t kAudioStatusFormatNotSupported = -10868;
inline constexpr std::int32_t kAudioStatusCannotRender = -10863;
inline constexpr std::int32_t kAudioStatusBadDevice = 0x21646576;   // '!dev'
inline constexpr std::int32_t kAudioStatusUnspecified = 0x77686174; // 'what'

// Dates, numbers and hands captured blocks to the callbacks' sink, and keeps what the
// sink's answers mean for the next block. Used from one delivering thread; the attempt
// that owns it reads ErrorStatus and Finished while it polls.
class CapturedAudioDelivery
{
public:
    explicit CapturedAudioDelivery(const AudioCaptureCallbacks& callbacks) noexcept : callbacks_(&callbacks) {}

    // `samples` holds `frames` interleaved frames of `channels` floats that began at
    // `time` (monotonic nanoseconds). A frame count outside 1..48,000 is refused with
    // status -50; so is a block whose sink or callbacks fail. After the sink closed or a
    // failure, blocks are dropped.
    void Deliver(const float* samples, std::uint32_t frames, std::uint32_t channels, std::uint32_t rate,
                 std::uint32_t nominalFrames, std::int64_t time) noexcept;
    // Adds the discontinuity flag to the next block (frames were lost).
    void MarkDiscontinuity() noexcept { flags_ |= kAudioBlockDiscontinuity; }
    void Fail(std::int32_t status) noexcept { errorStatus_.store(status); }

    std::int32_t ErrorStatus() const noexcept { return errorStatus_.load(); }
    // The sink answered that it is closed.
    bool Finished() const noexcept { return finished_.load(); }

private:
    const AudioCaptureCallbacks* callbacks_;
    std::atomic<std::int32_t> errorStatus_{0};
    std::atomic<bool> finished_{false};
    std::uint32_t flags_ = kAudioBlockFirstOfAttempt;
    std::int64_t lastTime_ = -1;
    std::int64_t lastDuration_ = 0;
};

// A time on CLOCK_MONOTONIC_RAW (the clock device time stamps use) on the monotonic
// clock of the foundation; throws std::overflow_error when it is out of range.
std::int64_t HostNanosecondsToMonotonic(std::int64_t hostNanoseconds);

// Checks the kind and puts the id of the endpoint the catalog finds in place of the
// requested one (the default device for an empty or "default" id).
Runtime::Providers::SourceProviderResult
ResolvePlatformAudioCaptureSettings(const AudioEndpointCaptureSettings& requested,
                                    AudioEndpointCaptureSettings& resolved);

// Runs attempts on the calling thread until should stop answers true or the sink
// closed; failed attempts are reported through degraded and retried after 500 ms.
Runtime::Providers::SourceProviderResult RunPlatformAudioCaptureWorker(const AudioEndpointCaptureSettings& settings,
                                                                       const AudioCaptureCallbacks& callbacks);

// One attempt of each path, as the worker runs them.
Runtime::Providers::SourceProviderResult RunAlsaInputAttempt(const AudioEndpointCaptureSettings& settings,
                                                             const AudioCaptureCallbacks& callbacks);
Runtime::Providers::SourceProviderResult RunPulseAudioAttempt(const AudioEndpointCaptureSettings& settings,
                                                              const AudioCaptureCallbacks& callbacks);

} // namespace Orvex::Native::Media::Capture
