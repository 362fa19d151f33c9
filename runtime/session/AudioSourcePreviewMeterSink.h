#pragma once

// The sink an audio source preview's producer feeds: it holds each block back until
// its presentation time is due on the steady clock, meters it, keeps the preview's
// state for the host and hands the block on to the output sink that makes it audible.

#include "runtime/audio/AudioMeter.h"
#include "runtime/av/RuntimeAudioSink.h"
#include "runtime/media/providers/SourceProviderResult.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace Orvex::Native::Runtime
{

struct AudioSourcePreviewSnapshot
{
    std::wstring sourceId;
    Audio::AudioMeterSnapshot meter;
    std::uint64_t frameTotal = 0;
    std::uint64_t blockTotal = 0;
    // Blocks whose metering or forwarding failed.
    std::uint64_t failures = 0;
    bool active = false;
    bool degraded = false;
    std::uint32_t nativeCode = 0;
    std::wstring statusText;
    std::wstring detailText;
};

// A step back in media time larger than this (a seek or a loop) starts a new anchor.
inline constexpr std::int64_t kAudioPreviewReanchorNanoseconds = 250'000'000;

class AudioSourcePreviewMeterSink : public Av::IRuntimeAudioSink
{
public:
    explicit AudioSourcePreviewMeterSink(std::wstring sourceId);

    OrvexRuntimeQueueAdmission SubmitAudioBlock(const OrvexRuntimeAudioBlockView& block,
                                                const Av::AudioPlaybackPosition* position) override;

    // True when a block of this media time may proceed now; false when the preview
    // closed, before or while waiting. A time that cannot be converted is not paced.
    bool WaitForPreviewClock(const OrvexRuntimeMediaTime& time);

    // The previous output sink is released after the swap, outside the mutex.
    void SetOutputSink(std::shared_ptr<Av::IRuntimeAudioSink> output);

    // Every report starts the counts afresh with a silent meter.
    // Opening: blocks are taken again and the clock starts afresh.
    void ReportStarting();
    // Stopped, paused and failed close the preview: blocks are answered "closed".
    void ReportStopped();
    void ReportPaused();
    void ReportFailed(const Providers::SourceProviderResult& result);

    Audio::AudioMeterSnapshot MakeSilentMeter() const;
    AudioSourcePreviewSnapshot Snapshot() const;
    bool Closed() const;

private:
    // Caller holds the mutex.
    void CloseLocked(std::wstring statusText, bool degraded, std::uint32_t nativeCode);

    std::wstring sourceId_;
    // Used only by the producer's thread.
    Audio::AudioMeterCalculator calculator_;
    Audio::AudioMeterSnapshot workingMeter_;
    std::uint32_t meteredChannels_ = 0;
    mutable std::mutex mutex_;
    bool closed_ = false;
    bool clockAnchored_ = false;
    // The status already reads as playing: later blocks leave the text as it is.
    bool playingShown_ = false;
    std::int64_t anchorMediaTime_ = 0;
    std::int64_t lastMediaTime_ = 0;
    std::chrono::steady_clock::time_point anchorSteadyTime_{};
    AudioSourcePreviewSnapshot snapshot_;
    std::shared_ptr<Av::IRuntimeAudioSink> output_;
};

} // namespace Orvex::Native::Runtime
