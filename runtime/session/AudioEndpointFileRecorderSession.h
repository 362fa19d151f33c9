#pragma once

// Recording one audio input device straight to a WAV file, outside the mix: every
// block of 32-bit float stereo at 48 kHz is written as it comes; other formats are
// refused. The file's size fields are 32-bit, so a recording ends at 4 GiB.

#include "runtime/av/RuntimeAudioSink.h"
#include "runtime/media/providers/SourceProviderResult.h"
#include "runtime/session/RuntimeResult.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace Orvex::Native::Runtime
{

inline constexpr std::uint32_t kWaveFloatHeaderBytes = 44;

// A status with what the host never sees but a report may: the detail and the system's
// own error value.
struct AudioEndpointRecordingStatus
{
    RuntimeResult result;
    std::wstring detail;
    std::uint32_t nativeCode = 0;

    bool Failed() const noexcept { return result.Failed(); }
};

class AudioEndpointFileRecorderSession
{
public:
    class WaveFloatSink : public Av::IRuntimeAudioSink
    {
    public:
        explicit WaveFloatSink(std::filesystem::path path);

        // Creates the missing folders, truncates the file and writes a header that
        // describes no samples yet.
        AudioEndpointRecordingStatus Open();
        OrvexRuntimeQueueAdmission SubmitAudioBlock(const OrvexRuntimeAudioBlockView& block,
                                                    const Av::AudioPlaybackPosition* position) override;
        // Rewrites the header with the final size and closes the file.
        AudioEndpointRecordingStatus Close();

        std::uint32_t DataBytes() const;
        // Tests start a file near the size limit this way.
        void SetDataBytesForTesting(std::uint32_t dataBytes);

    private:
        // Caller holds the mutex.
        void WriteHeader(std::uint32_t dataBytes);

        std::filesystem::path path_;
        mutable std::mutex mutex_;
        std::ofstream file_;
        std::uint32_t dataBytes_ = 0;
    };

    AudioEndpointFileRecorderSession(std::wstring recordingId, std::wstring endpointId,
                                     std::filesystem::path outputPath, bool captureOption);
    ~AudioEndpointFileRecorderSession();

    AudioEndpointFileRecorderSession(const AudioEndpointFileRecorderSession&) = delete;
    AudioEndpointFileRecorderSession& operator=(const AudioEndpointFileRecorderSession&) = delete;

    // Opens the file and starts the capture; no worker starts when the file fails.
    AudioEndpointRecordingStatus Start();
    // Joins the worker and finalizes the file: the first failure of the recording, else
    // the result of closing.
    AudioEndpointRecordingStatus Stop();
    // The worker's body.
    void Run();

    // Keeps the first failure; a success is ignored.
    void SetFailure(AudioEndpointRecordingStatus status);
    // The kept failure, or a success.
    AudioEndpointRecordingStatus FailureStatus() const;

    const std::wstring& RecordingId() const noexcept { return recordingId_; }
    bool Running() const noexcept { return running_.load(); }
    WaveFloatSink& Sink() noexcept { return sink_; }

private:
    std::wstring recordingId_;
    std::wstring endpointId_;
    std::filesystem::path outputPath_;
    bool captureOption_ = false;
    WaveFloatSink sink_;
    std::thread worker_;
    std::atomic<bool> running_{false};
    std::atomic<bool> stopRequested_{false};
    std::atomic<std::uint64_t> sequence_{0};
    mutable std::mutex failureMutex_;
    std::optional<AudioEndpointRecordingStatus> failure_;
};

} // namespace Orvex::Native::Runtime
