#include "runtime/audio/AudioEndpointCatalog.h"

#include "foundation/text/CodePointCase.h"
#include "foundation/text/TextEncoding.h"
#include "foundation/text/WideClasses.h"
#include "platform-linux/audio/AlsaConfiguration.h"
#include "platform-linux/capture/AlsaCapture.h"

#include <cerrno>
#include <string>
#include <utility>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace Orvex::Native::Audio
{
namespace
{

namespace Capture = Orvex::Platform::Capture;
namespace AlsaAudio = Orvex::Platform::Audio;

std::wstring Wide(const std::string& text)
{
    std::wstring wide;
    Core::Text::TryUtf8ToWide(text, wide);
    return wide;
}

// Marks the default endpoint of one direction: the PCM the configuration's "default"
// is (`defaultName`), else the first hardware PCM, else the first PCM of that direction.
void MarkDefault(std::vector<AudioEndpointInfo>& endpoints, const std::vector<Capture::AlsaPcmEndpoint>& pcms,
                 const std::wstring& defaultName, AudioEndpointFlow flow)
{
    AudioEndpointInfo* configured = nullptr;
    AudioEndpointInfo* hardware = nullptr;
    AudioEndpointInfo* first = nullptr;
    for (AudioEndpointInfo& endpoint : endpoints)
    {
        if (endpoint.flow != flow)
        {
            continue;
        }
        if (first == nullptr)
        {
            first = &endpoint;
        }
        if (configured == nullptr && !defaultName.empty() && endpoint.id == defaultName)
        {
            configured = &endpoint;
        }
        if (hardware == nullptr)
        {
            for (const Capture::AlsaPcmEndpoint& pcm : pcms)
            {
                if (Wide(pcm.name) == endpoint.id && pcm.name.rfind("hw:", 0) == 0)
                {
                    hardware = &endpoint;
                    break;
                }
            }
        }
    }
    AudioEndpointInfo* chosen = configured != nullptr ? configured : hardware != nullptr ? hardware : first;
    if (chosen != nullptr)
    {
        chosen->isDefault = true;
    }
}

// Whether an event of the watch `descriptor` is about a file that counts.
bool Relevant(const std::vector<std::pair<int, std::string>>& filters, const inotify_event& event)
{
    for (const auto& [descriptor, name] : filters)
    {
        if (descriptor == event.wd)
        {
            return name.empty() || (event.len > 0 && name == event.name);
        }
    }
    return false;
}

} // namespace

AudioEndpointCatalog::AudioEndpointCatalog(std::filesystem::path deviceFolder) : deviceFolder_(std::move(deviceFolder))
{
}

AudioEndpointCatalog::~AudioEndpointCatalog()
{
    Stop();
}

void AudioEndpointCatalog::Start()
{
    std::lock_guard lock(notificationMutex_);
    if (worker_.joinable())
    {
        return;
    }
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (watch < 0)
    {
        return;
    }
    // Cards and their PCM nodes come and go in the device folder; a changed
    // configuration file can add, remove or redirect PCMs, the default among them.
    std::vector<std::pair<int, std::string>> filters;
    const int devices =
        ::inotify_add_watch(watch, deviceFolder_.c_str(), IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO);
    if (devices >= 0)
    {
        filters.emplace_back(devices, std::string());
    }
    for (const AlsaAudio::AlsaConfigurationWatch& file : AlsaAudio::AlsaConfigurationWatches())
    {
        const int descriptor = ::inotify_add_watch(
            watch, file.folder.c_str(), IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE);
        if (descriptor >= 0)
        {
            filters.emplace_back(descriptor, file.name);
        }
    }
    if (filters.empty())
    {
        ::close(watch);
        return;
    }
    const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0)
    {
        ::close(watch);
        return;
    }
    watchDescriptor_ = watch;
    wakeDescriptor_ = wake;
    worker_ =
        std::thread([this, watch, wake, filters = std::move(filters)] { NotificationLoop(watch, wake, filters); });
}

void AudioEndpointCatalog::Stop()
{
    std::thread worker;
    int watch = -1;
    int wake = -1;
    {
        std::lock_guard lock(notificationMutex_);
        worker = std::move(worker_);
        watch = std::exchange(watchDescriptor_, -1);
        wake = std::exchange(wakeDescriptor_, -1);
    }
    if (!worker.joinable())
    {
        return;
    }
    const std::uint64_t one = 1;
    static_cast<void>(::write(wake, &one, sizeof(one)));
    worker.join();
    ::close(watch);
    ::close(wake);
}

void AudioEndpointCatalog::NotificationLoop(int watch, int wake,
                                            const std::vector<std::pair<int, std::string>>& filters)
{
    const auto drain = [watch]
    {
        alignas(inotify_event) char buffer[4096];
        while (::read(watch, buffer, sizeof(buffer)) > 0)
        {
        }
    };
    for (;;)
    {
        pollfd descriptors[2] = {{wake, POLLIN, 0}, {watch, POLLIN, 0}};
        if (::poll(descriptors, 2, -1) < 0)
        {
            if (errno == EINTR)
            {
                continue;
            }
            return;
        }
        if ((descriptors[0].revents & POLLIN) != 0)
        {
            return;
        }
        if ((descriptors[1].revents & POLLIN) == 0)
        {
            continue;
        }
        // The configuration folders hold other files too: only the watched names count.
        bool relevant = false;
        alignas(inotify_event) char events[4096];
        for (ssize_t length = 0; (length = ::read(watch, events, sizeof(events))) > 0;)
        {
            for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= length;)
            {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                relevant = relevant || Relevant(filters, *event);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        if (!relevant)
        {
            continue;
        }
        // A card arriving brings several nodes at once: wait for the burst to pass, then
        // refresh once for all of it.
        pollfd stop{wake, POLLIN, 0};
        int waited = 0;
        do
        {
            waited = ::poll(&stop, 1, 100);
        } while (waited < 0 && errno == EINTR);
        if (waited > 0)
        {
            return;
        }
        drain();
        try
        {
            RefreshInternal(true);
        }
        catch (...)
        {
            // A refresh that cannot be made now is made by the next change or request.
        }
    }
}

AudioEndpointCatalogSnapshot AudioEndpointCatalog::Refresh()
{
    return RefreshInternal(false);
}

AudioEndpointCatalogSnapshot AudioEndpointCatalog::RefreshInternal(bool notification)
{
    // Neither a changed user file nor a new default is announced by ALSA: every refresh
    // reads the configuration anew.
    AlsaAudio::AlsaReloadConfiguration();
    const std::vector<Capture::AlsaPcmEndpoint> pcms = Capture::EnumerateAlsaPcmEndpoints();
    AudioEndpointCatalogSnapshot fresh;
    fresh.enumerated = true;
    for (const Capture::AlsaPcmEndpoint& pcm : pcms)
    {
        const std::wstring id = Wide(pcm.name);
        if (id.empty())
        {
            continue;
        }
        const std::wstring name = Wide(pcm.description);
        if (pcm.playback)
        {
            fresh.endpoints.push_back({id, SafeAudioEndpointFriendlyName(AudioEndpointFlow::Output, name, id),
                                       AudioEndpointFlow::Output, true, false});
            ++fresh.outputCount;
        }
        if (pcm.capture)
        {
            fresh.endpoints.push_back({id, SafeAudioEndpointFriendlyName(AudioEndpointFlow::Input, name, id),
                                       AudioEndpointFlow::Input, true, false});
            ++fresh.inputCount;
        }
    }
    std::vector<std::string> names;
    names.reserve(pcms.size());
    for (const Capture::AlsaPcmEndpoint& pcm : pcms)
    {
        names.push_back(pcm.name);
    }
    const std::wstring defaultName = Wide(AlsaAudio::AlsaDefaultPcmName(names));
    MarkDefault(fresh.endpoints, pcms, defaultName, AudioEndpointFlow::Output);
    MarkDefault(fresh.endpoints, pcms, defaultName, AudioEndpointFlow::Input);
    std::lock_guard lock(mutex_);
    fresh.revision = ++revision_;
    if (notification)
    {
        ++notificationCount_;
    }
    fresh.notificationCount = notificationCount_;
    snapshot_ = fresh;
    return fresh;
}

AudioEndpointCatalogSnapshot AudioEndpointCatalog::Snapshot() const
{
    std::lock_guard lock(mutex_);
    return snapshot_;
}

std::uint64_t AudioEndpointCatalog::Revision() const
{
    std::lock_guard lock(mutex_);
    return revision_;
}

AudioCaptureAssociation AudioEndpointCatalog::FindCaptureEndpointForVideoDevice(const std::wstring& videoDeviceUid)
{
    if (videoDeviceUid.empty())
    {
        return {AudioCaptureAssociationStatus::NotFound, {}};
    }
    std::string uid;
    if (!Core::Text::TryWideToUtf8(videoDeviceUid, uid))
    {
        return {AudioCaptureAssociationStatus::NotFound, {}};
    }
    const std::string usb = Capture::UsbDevicePathOfVideoDevice(uid);
    if (usb.empty())
    {
        return {AudioCaptureAssociationStatus::NotFound, {}};
    }
    std::vector<AudioCaptureAssociationCandidate> candidates;
    for (const Capture::AlsaPcmEndpoint& pcm : Capture::EnumerateAlsaPcmEndpoints())
    {
        if (pcm.capture && !pcm.usbDevicePath.empty())
        {
            candidates.push_back({Wide(pcm.name), Wide(pcm.usbDevicePath)});
        }
    }
    return SelectUniqueCaptureAssociation(Wide(usb), candidates);
}

std::wstring SafeAudioEndpointFriendlyName(AudioEndpointFlow flow, std::wstring_view name, std::wstring_view id)
{
    const std::wstring_view trimmed = Core::Text::TrimWideSpace(name);
    if (!trimmed.empty() && Core::Text::LowerCodePoints(trimmed) != Core::Text::LowerCodePoints(id))
    {
        return std::wstring(trimmed);
    }
    switch (flow)
    {
    case AudioEndpointFlow::Output:
        return L"Audio output";
    case AudioEndpointFlow::Input:
        return L"Audio input";
    }
    return L"Audio device";
}

std::wstring ResolveAudioEndpointDisplayName(const AudioEndpointCatalogSnapshot& catalog, AudioEndpointFlow flow,
                                             const std::wstring& endpointId, std::wstring fallbackName)
{
    const std::wstring wanted = Core::Text::LowerCodePoints(endpointId);
    const bool defaultDevice = wanted.empty() || wanted == L"default";
    for (const AudioEndpointInfo& endpoint : catalog.endpoints)
    {
        if (endpoint.flow != flow || !endpoint.available)
        {
            continue;
        }
        if (defaultDevice ? endpoint.isDefault : Core::Text::LowerCodePoints(endpoint.id) == wanted)
        {
            return SafeAudioEndpointFriendlyName(flow, endpoint.displayName, endpoint.id);
        }
    }
    return SafeAudioEndpointFriendlyName(flow, fallbackName, endpointId);
}

AudioCaptureAssociation SelectUniqueCaptureAssociation(const std::wstring& linkedUid,
                                                       std::span<const AudioCaptureAssociationCandidate> candidates)
{
    if (linkedUid.empty())
    {
        return {AudioCaptureAssociationStatus::NotFound, {}};
    }
    const AudioCaptureAssociationCandidate* kept = nullptr;
    for (const AudioCaptureAssociationCandidate& candidate : candidates)
    {
        if (candidate.endpointId.empty() || candidate.deviceUid != linkedUid)
        {
            continue;
        }
        if (kept == nullptr)
        {
            kept = &candidate;
        }
        else if (kept->endpointId != candidate.endpointId)
        {
            return {AudioCaptureAssociationStatus::Ambiguous, {}};
        }
    }
    if (kept == nullptr)
    {
        return {AudioCaptureAssociationStatus::NotFound, {}};
    }
    return {AudioCaptureAssociationStatus::Found, kept->endpointId};
}

} // namespace Orvex::Native::Audio
