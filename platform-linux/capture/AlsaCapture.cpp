#include "platform-linux/capture/AlsaCapture.h"

#include <alsa/asoundlib.h>
#include <linux/videodev2.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>
#include <utility>

namespace Orvex::Platform::Capture
{
namespace
{

constexpr std::uint32_t kMinimumRate = 8000;
constexpr std::uint32_t kMaximumRate = 384000;

bool FileExists(const std::string& path)
{
    struct stat status
    {
    };
    return ::stat(path.c_str(), &status) == 0;
}

// The nearest folder at or above the device folder of a sysfs class entry that is a USB
// device (it has an idVendor file); empty otherwise.
std::string UsbDeviceAbove(const std::string& classEntry)
{
    char resolved[PATH_MAX];
    if (::realpath((classEntry + "/device").c_str(), resolved) == nullptr)
    {
        return {};
    }
    std::string folder = resolved;
    while (folder.size() > 1 && folder.rfind("/sys/devices", 0) == 0)
    {
        if (FileExists(folder + "/idVendor"))
        {
            return folder;
        }
        folder.resize(folder.rfind('/'));
    }
    return {};
}

std::string TrimmedDriverText(const __u8* text, std::size_t size)
{
    const auto* begin = reinterpret_cast<const char*>(text);
    return std::string(begin, strnlen(begin, size));
}

void AddHardwarePcms(std::vector<AlsaPcmEndpoint>& endpoints)
{
    int card = -1;
    while (snd_card_next(&card) == 0 && card >= 0)
    {
        const std::string control = "hw:" + std::to_string(card);
        snd_ctl_t* ctl = nullptr;
        if (snd_ctl_open(&ctl, control.c_str(), 0) < 0)
        {
            continue;
        }
        snd_ctl_card_info_t* info = nullptr;
        snd_ctl_card_info_alloca(&info);
        if (snd_ctl_card_info(ctl, info) < 0)
        {
            snd_ctl_close(ctl);
            continue;
        }
        const std::string cardId = snd_ctl_card_info_get_id(info);
        const std::string cardName = snd_ctl_card_info_get_name(info);
        const std::string usb = UsbDeviceAbove("/sys/class/sound/card" + std::to_string(card));
        int device = -1;
        while (snd_ctl_pcm_next_device(ctl, &device) == 0 && device >= 0)
        {
            AlsaPcmEndpoint endpoint;
            endpoint.name = "hw:CARD=" + cardId + ",DEV=" + std::to_string(device);
            endpoint.usbDevicePath = usb;
            snd_pcm_info_t* pcm = nullptr;
            snd_pcm_info_alloca(&pcm);
            for (snd_pcm_stream_t stream : {SND_PCM_STREAM_PLAYBACK, SND_PCM_STREAM_CAPTURE})
            {
                snd_pcm_info_set_device(pcm, static_cast<unsigned>(device));
                snd_pcm_info_set_subdevice(pcm, 0);
                snd_pcm_info_set_stream(pcm, stream);
                if (snd_ctl_pcm_info(ctl, pcm) < 0)
                {
                    continue;
                }
                (stream == SND_PCM_STREAM_CAPTURE ? endpoint.capture : endpoint.playback) = true;
                if (endpoint.description.empty())
                {
                    endpoint.description = cardName + ", " + snd_pcm_info_get_name(pcm);
                }
            }
            if (endpoint.capture || endpoint.playback)
            {
                endpoints.push_back(std::move(endpoint));
            }
        }
        snd_ctl_close(ctl);
    }
}

void AddHintedPcms(std::vector<AlsaPcmEndpoint>& endpoints, std::set<std::string>& names)
{
    void** hints = nullptr;
    if (snd_device_name_hint(-1, "pcm", &hints) < 0 || hints == nullptr)
    {
        return;
    }
    for (void** hint = hints; *hint != nullptr; ++hint)
    {
        char* name = snd_device_name_get_hint(*hint, "NAME");
        char* description = snd_device_name_get_hint(*hint, "DESC");
        char* direction = snd_device_name_get_hint(*hint, "IOID");
        if (name != nullptr && description != nullptr)
        {
            const std::string text = name;
            const bool alias = text == "default" || text == "sysdefault" || text.rfind("sysdefault:", 0) == 0;
            if (!alias && names.insert(text).second)
            {
                AlsaPcmEndpoint endpoint;
                endpoint.name = text;
                // Descriptions may run over lines; the first line names the PCM.
                endpoint.description = description;
                std::replace(endpoint.description.begin(), endpoint.description.end(), '\n', ' ');
                endpoint.capture = direction == nullptr || std::strcmp(direction, "Input") == 0;
                endpoint.playback = direction == nullptr || std::strcmp(direction, "Output") == 0;
                endpoints.push_back(std::move(endpoint));
            }
        }
        std::free(name);
        std::free(description);
        std::free(direction);
    }
    snd_device_name_free_hint(hints);
}

std::int64_t RawNanosecondsNow() noexcept
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC_RAW, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void SleepNanoseconds(std::int64_t nanoseconds) noexcept
{
    timespec pause{static_cast<time_t>(nanoseconds / 1000000000), static_cast<long>(nanoseconds % 1000000000)};
    while (::nanosleep(&pause, &pause) != 0 && errno == EINTR)
    {
    }
}

} // namespace

std::vector<AlsaPcmEndpoint> EnumerateAlsaPcmEndpoints()
{
    // The configuration is read again when its files changed since the last call.
    snd_config_update();
    std::vector<AlsaPcmEndpoint> endpoints;
    AddHardwarePcms(endpoints);
    std::set<std::string> names;
    for (const AlsaPcmEndpoint& endpoint : endpoints)
    {
        names.insert(endpoint.name);
    }
    AddHintedPcms(endpoints, names);
    return endpoints;
}

std::string UsbDevicePathOfVideoDevice(const std::string& uniqueId)
{
    DIR* folder = ::opendir("/sys/class/video4linux");
    if (folder == nullptr)
    {
        return {};
    }
    std::string found;
    while (dirent* entry = ::readdir(folder))
    {
        const std::string node = entry->d_name;
        if (node.rfind("video", 0) != 0)
        {
            continue;
        }
        const int descriptor = ::open(("/dev/" + node).c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (descriptor < 0)
        {
            continue;
        }
        v4l2_capability capability{};
        const bool queried = ::ioctl(descriptor, VIDIOC_QUERYCAP, &capability) == 0;
        ::close(descriptor);
        if (queried && "v4l2:" + TrimmedDriverText(capability.bus_info, sizeof capability.bus_info) + ":" +
                               TrimmedDriverText(capability.card, sizeof capability.card) ==
                           uniqueId)
        {
            found = UsbDeviceAbove("/sys/class/video4linux/" + node);
            break;
        }
    }
    ::closedir(folder);
    return found;
}

struct AlsaCaptureDevice::Impl
{
    snd_pcm_t* pcm = nullptr;
    std::uint32_t rate = 0;
    std::uint32_t deviceChannels = 0;
    std::uint32_t channels = 0;
    std::uint32_t blockFrames = 0;
    bool rawTimestamps = false;
    // Delivery pacing: a PCM that never blocks (ALSA's "null" plugin, a file) would hand
    // over blocks as fast as they are asked for; see HoldToRate.
    std::int64_t windowStartNanoseconds = 0;
    std::uint64_t windowFrames = 0;
    bool paced = false;
    // Blocks of a device with more than two channels, read before the first two are kept.
    std::vector<float> wide;

    ~Impl()
    {
        if (pcm != nullptr)
        {
            snd_pcm_drop(pcm);
            snd_pcm_close(pcm);
        }
    }
};

AlsaCaptureDevice::AlsaCaptureDevice(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
AlsaCaptureDevice::~AlsaCaptureDevice() = default;

int AlsaCaptureDevice::Open(const std::string& pcmName, std::unique_ptr<AlsaCaptureDevice>& device)
{
    device.reset();
    if (pcmName.empty() || pcmName.find('\0') != std::string::npos)
    {
        return kBadName;
    }
    auto impl = std::make_unique<Impl>();
    int status = snd_pcm_open(&impl->pcm, pcmName.c_str(), SND_PCM_STREAM_CAPTURE, 0);
    if (status < 0)
    {
        impl->pcm = nullptr;
        return status;
    }
    snd_pcm_t* pcm = impl->pcm;
    snd_pcm_hw_params_t* hw = nullptr;
    snd_pcm_hw_params_alloca(&hw);
    if ((status = snd_pcm_hw_params_any(pcm, hw)) < 0 ||
        (status = snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0 ||
        (status = snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_FLOAT_LE)) < 0)
    {
        return status;
    }
    unsigned minimumChannels = 0;
    unsigned maximumChannels = 0;
    if ((status = snd_pcm_hw_params_get_channels_min(hw, &minimumChannels)) < 0 ||
        (status = snd_pcm_hw_params_get_channels_max(hw, &maximumChannels)) < 0)
    {
        return status;
    }
    unsigned channels = std::max(minimumChannels, std::min(maximumChannels, 2u));
    if (channels == 0 || (status = snd_pcm_hw_params_set_channels(pcm, hw, channels)) < 0)
    {
        return status < 0 ? status : -EINVAL;
    }
    unsigned rate = 48000;
    int direction = 0;
    if ((status = snd_pcm_hw_params_set_rate_near(pcm, hw, &rate, &direction)) < 0)
    {
        return status;
    }
    if (rate < kMinimumRate || rate > kMaximumRate)
    {
        return kRateOutOfRange;
    }
    snd_pcm_uframes_t period = rate / 50;
    snd_pcm_uframes_t buffer = period * 8;
    snd_pcm_hw_params_set_period_size_near(pcm, hw, &period, &direction);
    snd_pcm_hw_params_set_buffer_size_near(pcm, hw, &buffer);
    if ((status = snd_pcm_hw_params(pcm, hw)) < 0)
    {
        return status;
    }
    snd_pcm_sw_params_t* sw = nullptr;
    snd_pcm_sw_params_alloca(&sw);
    if (snd_pcm_sw_params_current(pcm, sw) == 0)
    {
        snd_pcm_sw_params_set_tstamp_mode(pcm, sw, SND_PCM_TSTAMP_ENABLE);
        const bool raw = snd_pcm_sw_params_set_tstamp_type(pcm, sw, SND_PCM_TSTAMP_TYPE_MONOTONIC_RAW) == 0;
        impl->rawTimestamps = raw && snd_pcm_sw_params(pcm, sw) == 0;
    }
    if ((status = snd_pcm_prepare(pcm)) < 0 || (status = snd_pcm_start(pcm)) < 0)
    {
        return status;
    }
    impl->rate = rate;
    impl->deviceChannels = channels;
    impl->channels = std::min(channels, 2u);
    impl->blockFrames = rate / 50;
    if (channels > 2)
    {
        impl->wide.assign(static_cast<std::size_t>(impl->blockFrames) * channels, 0.0f);
    }
    device.reset(new AlsaCaptureDevice(std::move(impl)));
    return 0;
}

std::uint32_t AlsaCaptureDevice::SampleRate() const noexcept
{
    return impl_->rate;
}

std::uint32_t AlsaCaptureDevice::Channels() const noexcept
{
    return impl_->channels;
}

std::uint32_t AlsaCaptureDevice::BlockFrames() const noexcept
{
    return impl_->blockFrames;
}

// A real device cannot deliver more frames than it has captured: over any stretch it runs
// at its rate, give or take its clock's drift and the burst of a buffer that filled during
// a stall. One that delivers half as fast again as the wall clock allows (beyond a
// buffer's worth) is not a capture device in real time, and from then on it is held to its
// nominal rate, at most one buffer ahead; without that a recording of it grows by hundreds
// of megabytes a second. Real devices never meet the rule, so they are never slept on.
void AlsaCaptureDevice::HoldToRate(Impl& impl, std::uint32_t frames) noexcept
{
    const std::int64_t now = RawNanosecondsNow();
    if (impl.windowStartNanoseconds == 0 || (!impl.paced && now - impl.windowStartNanoseconds >= 1000000000))
    {
        impl.windowStartNanoseconds = now;
        impl.windowFrames = 0;
    }
    impl.windowFrames += frames;
    const std::int64_t delivered = static_cast<std::int64_t>(impl.windowFrames * 1000000000 / impl.rate);
    const std::int64_t elapsed = now - impl.windowStartNanoseconds;
    const std::int64_t buffer = static_cast<std::int64_t>(8) * impl.blockFrames * 1000000000 / impl.rate;
    if (!impl.paced && delivered - elapsed > buffer + elapsed / 2)
    {
        impl.paced = true;
    }
    if (impl.paced && delivered - elapsed > buffer)
    {
        SleepNanoseconds(delivered - elapsed - buffer);
    }
}

int AlsaCaptureDevice::Read(float* samples, Block& block) noexcept
{
    Impl& impl = *impl_;
    block = Block{};
    float* into = impl.wide.empty() ? samples : impl.wide.data();
    const snd_pcm_sframes_t read = snd_pcm_readi(impl.pcm, into, impl.blockFrames);
    if (read == -EPIPE || read == -ESTRPIPE)
    {
        // An overrun: the frames the device could not hand over are lost.
        const int recovered = snd_pcm_recover(impl.pcm, static_cast<int>(read), 1);
        if (recovered < 0 || snd_pcm_start(impl.pcm) < 0)
        {
            return recovered < 0 ? recovered : static_cast<int>(read);
        }
        block.lostFrames = impl.blockFrames;
        return 0;
    }
    if (read == -EAGAIN || read == -EINTR)
    {
        return 0;
    }
    if (read < 0)
    {
        return static_cast<int>(read);
    }
    block.frames = static_cast<std::uint32_t>(read);
    HoldToRate(impl, block.frames);
    if (!impl.wide.empty())
    {
        for (std::uint32_t frame = 0; frame < block.frames; ++frame)
        {
            samples[frame * 2] = impl.wide[frame * impl.deviceChannels];
            samples[frame * 2 + 1] = impl.wide[frame * impl.deviceChannels + 1];
        }
    }
    snd_pcm_uframes_t available = 0;
    snd_htimestamp_t stamp{};
    if (impl.rawTimestamps && block.frames > 0 && snd_pcm_htimestamp(impl.pcm, &available, &stamp) == 0 &&
        (stamp.tv_sec != 0 || stamp.tv_nsec != 0))
    {
        // The stamp dates the moment `available` frames were waiting after this block;
        // its first frame came that many frames, and the block itself, earlier.
        const std::int64_t stampNanoseconds = static_cast<std::int64_t>(stamp.tv_sec) * 1000000000 + stamp.tv_nsec;
        const std::int64_t back =
            static_cast<std::int64_t>(available + block.frames) * 1000000000 / static_cast<std::int64_t>(impl.rate);
        const std::int64_t first = stampNanoseconds - back;
        // A plugin that fills the stamp from another clock is not trusted.
        const std::int64_t now = RawNanosecondsNow();
        if (first > 0 && first <= now && now - first < 2000000000)
        {
            block.hostTimeValid = true;
            block.hostNanoseconds = first;
        }
    }
    return 0;
}

} // namespace Orvex::Platform::Capture
