#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// ALSA input devices and the PCMs an application can name: the hardware PCMs of the
// sound cards and the PCMs the configuration describes (name hints), with the USB
// device a card hangs on so that a camera's own microphone can be found.
namespace Orvex::Platform::Capture
{

struct AlsaPcmEndpoint
{
    std::string name;
    std::string description;
    bool capture = false;
    bool playback = false;
    // Hardware PCMs only: the card's sysfs USB device folder, empty otherwise.
    std::string usbDevicePath;
};

// Hardware PCMs first (card and device order), then the described PCMs of the name
// hints in their order; a name is listed once. The aliases of the default PCM itself
// ("default", "sysdefault") are left out: callers name the default device by its own id.
std::vector<AlsaPcmEndpoint> EnumerateAlsaPcmEndpoints();

// The sysfs USB device folder of a V4L2 capture node whose "v4l2:<bus>:<card>" id is
// given, empty when no node has that id or it is not on USB.
std::string UsbDevicePathOfVideoDevice(const std::string& uniqueId);

// One PCM opened for capture: float interleaved at the rate nearest 48,000 with at most
// two channels (the first two of a wider device), read in blocks of 20 ms.
class AlsaCaptureDevice
{
public:
    struct Impl;
    // Statuses of Open besides the library's negative error codes.
    static constexpr int kRateOutOfRange = 1;
    static constexpr int kBadName = 2;

    ~AlsaCaptureDevice();
    // 0 and an opened, started device; otherwise a status above.
    static int Open(const std::string& pcmName, std::unique_ptr<AlsaCaptureDevice>& device);

    std::uint32_t SampleRate() const noexcept;
    // 1 or 2.
    std::uint32_t Channels() const noexcept;
    // SampleRate() / 50.
    std::uint32_t BlockFrames() const noexcept;

    struct Block
    {
        // Frames read into the buffer, or 0 after an overrun whose frames were lost.
        std::uint32_t frames = 0;
        std::uint32_t lostFrames = 0;
        // The time of the block's first frame on CLOCK_MONOTONIC_RAW when the device
        // gave one.
        bool hostTimeValid = false;
        std::int64_t hostNanoseconds = 0;
    };
    // Reads one block into `samples` (room for BlockFrames() x Channels() floats);
    // 0, or the library's negative error code when the device failed.
    int Read(float* samples, Block& block) noexcept;

private:
    explicit AlsaCaptureDevice(std::unique_ptr<Impl> impl);
    static void HoldToRate(Impl& impl, std::uint32_t frames) noexcept;
    std::unique_ptr<Impl> impl_;
};

} // namespace Orvex::Platform::Capture
