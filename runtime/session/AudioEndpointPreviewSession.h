#pragma once

// Listening in on one audio endpoint outside the mix: an input device, what an output
// device plays, or one application's sound. The capture feeds the meter sink, which
// keeps the small snapshot the host polls; nothing is mixed, monitored or stored.

#include "runtime/audio/AudioEndpointCatalog.h"
#include "runtime/audio/AudioMeter.h"
#include "runtime/av/RuntimeAudioSink.h"
#include "runtime/media/providers/SourceProviderResult.h"
#include "runtime/session/RuntimeResult.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace Orvex::Native::Runtime
{

struct AudioEndpointPreviewSnapshot
{
    std::wstring previewId;
    Audio::AudioEndpointFlow flow = Audio::AudioEndpointFlow::Input;
    std::wstring endpointId;
    Audio::AudioMeterSnapshot meter;
    std::uint64_t frameTotal = 0;
    std::uint64_t blockTotal = 0;
    // Capture answers other than "accepted".
    std::uint64_t admissionEvents = 0;
    bool active = false;
    bool degraded = false;
    std::uint32_t nativeCode = 0;
    std::wstring statusText;
    std::wstring detailText;
};

// A clock observation of a block: the block's presentation time at the monotonic now.
OrvexRuntimeClockObservation MakeAudioBlockObservation(const OrvexRuntimeAudioBlockView& block);

// Two silent channels at -120 dB with a zero media time, for a meter that has not seen
// a block yet.
Audio::AudioMeterSnapshot MakeSilentPreviewMeter(const std::wstring& meterId);

class AudioEndpointPreviewSession
{
public:
    class MeterSink : public Av::IRuntimeAudioSink
    {
    public:
        MeterSink(std::wstring previewId, Audio::AudioEndpointFlow flow, std::wstring endpointId,
                  bool applicationAudio);

        OrvexRuntimeQueueAdmission SubmitAudioBlock(const OrvexRuntimeAudioBlockView& block,
                                                    const Av::AudioPlaybackPosition* position) override;

        void ReportStarting();
        void ReportStopped();
        void ReportRecovered();
        void ReportFailed(const Providers::SourceProviderResult& result);
        void ReportDegraded(const Providers::SourceProviderResult& result);
        // Called by the capture after each hand-over; 0 (accepted) changes nothing.
        void RecordAdmission(OrvexRuntimeQueueAdmission admission, std::uint32_t flags);

        std::wstring StartingStatusText() const;
        std::wstring ActiveStatusText() const;
        std::wstring StoppedStatusText() const;
        Audio::AudioMeterSnapshot MakeSilentMeter() const;

        AudioEndpointPreviewSnapshot Snapshot() const;

    private:
        std::wstring Label() const;

        std::wstring previewId_;
        Audio::AudioEndpointFlow flow_;
        std::wstring endpointId_;
        bool applicationAudio_ = false;
        // Touched only by the capture thread that delivers the blocks.
        Audio::AudioMeterCalculator calculator_;
        mutable std::mutex mutex_;
        AudioEndpointPreviewSnapshot snapshot_;
    };

    AudioEndpointPreviewSession(std::wstring previewId, Audio::AudioEndpointFlow flow, std::wstring endpointId,
                                bool captureOption, std::uint32_t processId);
    ~AudioEndpointPreviewSession();

    AudioEndpointPreviewSession(const AudioEndpointPreviewSession&) = delete;
    AudioEndpointPreviewSession& operator=(const AudioEndpointPreviewSession&) = delete;

    // Refused while a worker still runs.
    RuntimeResult Start();
    // Joins the worker; reports stopped once when it was running.
    void Stop();
    // The worker's body: one shared capture until stop is requested.
    void Run();

    const std::wstring& PreviewId() const noexcept { return previewId_; }
    bool Running() const noexcept { return running_.load(); }
    AudioEndpointPreviewSnapshot Snapshot() const { return sink_.Snapshot(); }

private:
    std::wstring previewId_;
    Audio::AudioEndpointFlow flow_;
    std::wstring endpointId_;
    bool captureOption_ = false;
    std::uint32_t processId_ = 0;
    MeterSink sink_;
    std::thread worker_;
    std::atomic<bool> running_{false};
    std::atomic<bool> stopRequested_{false};
    std::atomic<std::uint64_t> sequence_{0};
};

} // namespace Orvex::Native::Runtime
