#pragma once

#include <cstdint>
#include <memory>
#include <string>

// Recording from a PulseAudio-compatible server: the monitor of its default sink (what
// the system plays) or the sound one application plays. Blocks are 32-bit float,
// 48,000 Hz, interleaved stereo, handed over as the server delivered them.
namespace Orvex::Platform::Capture
{

// Receives the recorded audio on the connection's own thread.
class IPulseAudioBlockHandler
{
public:
    virtual ~IPulseAudioBlockHandler() = default;
    // `samples` holds `frames` interleaved stereo frames; valid during the call only.
    virtual void OnPulseAudioBlock(const float* samples, std::uint32_t frames) noexcept = 0;
};

// A connection to the server (threaded main loop, never spawning a server) with at
// most one recording stream. Status values are the library's error codes (positive);
// -1 means the time limit passed.
class PulseAudioRecorder
{
public:
    struct Impl;
    static constexpr int kTimedOut = -1;
    ~PulseAudioRecorder();

    // 0 and a connected recorder, or the failure's status.
    static int Connect(std::unique_ptr<PulseAudioRecorder>& recorder, std::uint32_t timeoutMilliseconds);

    // The monitor source of the server's default sink.
    int FindDefaultSinkMonitor(std::string& source, std::uint32_t timeoutMilliseconds);
    // The first sink input whose "application.process.id" is the process id; 0 when
    // found, else a failure status (PA_ERR_NOENTITY when there is none).
    int FindSinkInputOfProcess(std::uint32_t processId, std::uint32_t& sinkInput, std::uint32_t timeoutMilliseconds);

    // Starts recording `source` (or, with a sink input, that input alone) in 960-frame
    // fragments and waits until the stream is ready: 0, or the failure's status.
    int StartRecording(const std::string& source, std::uint32_t sinkInput, bool useSinkInput,
                       IPulseAudioBlockHandler& handler, std::uint32_t timeoutMilliseconds);
    // 0 while the stream delivers; the status that ended it otherwise (as when the
    // recorded application closed its stream).
    int StreamFailure() const noexcept;
    // Stops the stream; no block is handed over after it returns.
    void StopRecording() noexcept;

private:
    explicit PulseAudioRecorder(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// A server answers within the time limit.
bool IsPulseAudioServerAvailable(std::uint32_t timeoutMilliseconds);

} // namespace Orvex::Platform::Capture
