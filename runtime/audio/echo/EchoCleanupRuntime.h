#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

// One echo cleanup engine of the guest WebRTC library. The library is loaded on the
// first construction, shared by every engine of the process and unloaded when the
// last one goes; a failed load is tried again by the next construction.
namespace Orvex::Native::Audio
{

class EchoCleanupRuntime
{
public:
    // Mode 0 cancels speaker echo against a reference, 1 reduces room echo, 2 both.
    // Throws AudioException: Unavailable when the library cannot be bound,
    // UnsupportedFormat when the engine refuses the format.
    EchoCleanupRuntime(std::uint32_t sampleRate, std::uint32_t channels, std::uint32_t mode);
    ~EchoCleanupRuntime();
    EchoCleanupRuntime(const EchoCleanupRuntime&) = delete;
    EchoCleanupRuntime& operator=(const EchoCleanupRuntime&) = delete;

    bool Matches(std::uint32_t sampleRate, std::uint32_t channels, std::uint32_t mode) const noexcept;
    std::uint32_t LatencyFrames() const noexcept { return latencyFrames_; }
    // Cleans `frames` interleaved frames in place; `reference` may be null. False when
    // the engine refused or failed the block. Never throws.
    bool Process(float* capture, const float* reference, std::uint32_t frames, std::uint32_t delayMs,
                 float strength) noexcept;

    struct Module;

private:
    std::shared_ptr<Module> module_;
    void* handle_ = nullptr;
    std::uint32_t sampleRate_ = 0;
    std::uint32_t channels_ = 0;
    std::uint32_t mode_ = 0;
    std::uint32_t latencyFrames_ = 0;
};

// <payload root>/Tools/webrtc/runtime/<architecture>/Orvex.Guest.WebRtc.Native<extension>.
std::filesystem::path DefaultEchoCleanupLibraryPath();
// Tests point the next loads at another file; an empty path restores the default.
void SetEchoCleanupLibraryPathOverride(std::filesystem::path path);

} // namespace Orvex::Native::Audio
