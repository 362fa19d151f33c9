#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

// The audio endpoints of this machine: the ALSA PCMs an application can open (the
// cards' hardware PCMs and the PCMs the configuration describes), one endpoint per PCM
// and direction, each refresh numbered by a revision.
namespace Orvex::Native::Audio
{

enum class AudioEndpointFlow : std::uint32_t
{
    Output = 1,
    Input = 2,
};

struct AudioEndpointInfo
{
    // The ALSA PCM name.
    std::wstring id;
    std::wstring displayName;
    AudioEndpointFlow flow = AudioEndpointFlow::Output;
    bool available = true;
    bool isDefault = false;
};

struct AudioEndpointCatalogSnapshot
{
    bool enumerated = false;
    std::int32_t status = 0;
    std::uint64_t revision = 0;
    std::uint64_t notificationCount = 0;
    std::uint32_t outputCount = 0;
    std::uint32_t inputCount = 0;
    // Per PCM, output before input.
    std::vector<AudioEndpointInfo> endpoints;
};

enum class AudioCaptureAssociationStatus : std::uint32_t
{
    QueryFailed = 0,
    NotFound = 1,
    Ambiguous = 2,
    Found = 3,
};

struct AudioCaptureAssociation
{
    AudioCaptureAssociationStatus status = AudioCaptureAssociationStatus::NotFound;
    std::wstring endpointId;
};

struct AudioCaptureAssociationCandidate
{
    std::wstring endpointId;
    std::wstring deviceUid;
};

class AudioEndpointCatalog
{
public:
    // Empty until the first refresh. Notifications watch the sound device folder (cards
    // and their PCM nodes appear and vanish there; tests name another folder) and the
    // ALSA configuration files.
    explicit AudioEndpointCatalog(std::filesystem::path deviceFolder = "/dev/snd");
    ~AudioEndpointCatalog();
    AudioEndpointCatalog(const AudioEndpointCatalog&) = delete;
    AudioEndpointCatalog& operator=(const AudioEndpointCatalog&) = delete;

    // Starts or stops refreshing on device notifications; both may be called again. A
    // burst of changes within 100 ms gives one refresh. With nothing to watch nothing
    // refreshes by itself.
    void Start();
    void Stop();

    // Enumerates now. The default of a direction is the listed PCM that the
    // configuration's "default" is defined as, else the first hardware PCM, else the
    // first PCM of that direction.
    AudioEndpointCatalogSnapshot Refresh();
    AudioEndpointCatalogSnapshot Snapshot() const;
    std::uint64_t Revision() const;

    // The input of the sound card on the same USB device as the V4L2 camera with this
    // unique id ("v4l2:<bus>:<card>").
    static AudioCaptureAssociation FindCaptureEndpointForVideoDevice(const std::wstring& videoDeviceUid);

private:
    AudioEndpointCatalogSnapshot RefreshInternal(bool notification);
    void NotificationLoop(int watch, int wake, const std::vector<std::pair<int, std::string>>& filters);

    mutable std::mutex mutex_;
    AudioEndpointCatalogSnapshot snapshot_;
    std::uint64_t revision_ = 0;
    std::uint64_t notificationCount_ = 0;

    std::filesystem::path deviceFolder_;
    std::mutex notificationMutex_;
    std::thread worker_;
    int watchDescriptor_ = -1;
    int wakeDescriptor_ = -1;
};

// `name` trimmed, unless that is empty or the id itself (ignoring case): then "Audio
// output", "Audio input" or, for another flow, "Audio device".
std::wstring SafeAudioEndpointFriendlyName(AudioEndpointFlow flow, std::wstring_view name, std::wstring_view id);

// The safe name of the present endpoint of this flow that `endpointId` names (ignoring
// case; empty or "default" names the one marked default), else of `fallbackName`.
std::wstring ResolveAudioEndpointDisplayName(const AudioEndpointCatalogSnapshot& catalog, AudioEndpointFlow flow,
                                             const std::wstring& endpointId, std::wstring fallbackName);

// The one candidate whose device is `linkedUid`: Found with its endpoint, NotFound, or
// Ambiguous when two different endpoints match.
AudioCaptureAssociation SelectUniqueCaptureAssociation(const std::wstring& linkedUid,
                                                       std::span<const AudioCaptureAssociationCandidate> candidates);

} // namespace Orvex::Native::Audio
