#pragma once

#include <cstdint>
#include <memory>
#include <string>

// One ALSA PCM opened for playback of interleaved 32-bit float at a fixed rate and
// channel count, with a period of a given length and a buffer of four periods. Writes
// never block without bound: a device that stops pulling makes WaitWritable time out.
namespace Orvex::Platform::Audio
{

class AlsaPlaybackStream
{
public:
    struct Impl;
    ~AlsaPlaybackStream();
    AlsaPlaybackStream(const AlsaPlaybackStream&) = delete;
    AlsaPlaybackStream& operator=(const AlsaPlaybackStream&) = delete;

    // 0 and an open, prepared stream, or the library's negative error code.
    static int Open(const std::string& pcmName, std::uint32_t sampleRate, std::uint32_t channels,
                    std::uint32_t periodFrames, std::unique_ptr<AlsaPlaybackStream>& stream);

    std::uint32_t PeriodFrames() const noexcept;

    // True when a whole period can be written now; false after `timeoutMilliseconds`.
    bool WaitWritable(int timeoutMilliseconds) noexcept;

    struct WriteResult
    {
        // Frames the device took.
        std::uint32_t frames = 0;
        // An underrun or suspension happened and was recovered.
        bool recovered = false;
        // 0, or the library's negative error code when the device failed for good.
        int error = 0;
    };
    // Writes up to one period of frames.
    WriteResult Write(const float* samples, std::uint32_t frames) noexcept;

private:
    explicit AlsaPlaybackStream(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// Silences the library's messages on standard error for the whole process.
void QuietAlsaMessages() noexcept;

} // namespace Orvex::Platform::Audio
