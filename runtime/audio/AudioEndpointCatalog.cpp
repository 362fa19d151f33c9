#include "runtime/audio/AudioEndpointCatalog.h"

#include "foundation/text/TextEncoding.h"
#include "platform-linux/capture/AlsaCapture.h"

namespace Orvex::Native::Audio
{
namespace
{

namespace Capture = Orvex::Platform::Capture;

std::wstring Wide(const std::string& text)
{
    std::wstring wide;
    Core::Text::TryUtf8ToWide(text, wide);
    return wide;
}

// Marks the default endpoint of one direction among the endpoints listed so far.
void MarkDefault(std::vector<AudioEndpointInfo>& endpoints, const std::vector<Capture::AlsaPcmEndpoint>& pcms,
                 AudioEndpointFlow flow)
{
    AudioEndpointInfo* pulse = nullptr;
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
        if (pulse == nullptr && endpoint.id == L"pulse")
        {
            pulse = &endpoint;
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
    AudioEndpointInfo* chosen = pulse != nullptr ? pulse : hardware != nullptr ? hardware : first;
    if (chosen != nullptr)
    {
        chosen->isDefault = true;
    }
}

} // namespace

AudioEndpointCatalogSnapshot AudioEndpointCatalog::Refresh()
{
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
        std::wstring name = Wide(pcm.description);
        if (name.empty())
        {
            name = id;
        }
        if (pcm.playback)
        {
            fresh.endpoints.push_back({id, name, AudioEndpointFlow::Output, true, false});
            ++fresh.outputCount;
        }
        if (pcm.capture)
        {
            fresh.endpoints.push_back({id, name, AudioEndpointFlow::Input, true, false});
            ++fresh.inputCount;
        }
    }
    MarkDefault(fresh.endpoints, pcms, AudioEndpointFlow::Output);
    MarkDefault(fresh.endpoints, pcms, AudioEndpointFlow::Input);
    std::lock_guard lock(mutex_);
    fresh.revision = ++revision_;
    fresh.notificationCount = snapshot_.notificationCount;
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
