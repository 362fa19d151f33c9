#pragma once

#include "runtime/av/RuntimeAudioSink.h"
#include "runtime/av/RuntimeVideoSink.h"
#include "runtime/core/scenes/DynamicCameraGrids.h"
#include "runtime/media/providers/SourceProviderGuestInfoTemplateSettings.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// What a dynamic camera grid reads of the studio's guest room: the inputs on screen in
// card order, the guest transitions and the guest info graphic's show and hide cycle,
// and where the room delivers each guest's camera frames for the grid.
namespace Orvex::Native::Runtime::Providers
{

// One guest participant as a provider sees it.
struct SourceProviderGuestParticipantSnapshot
{
    std::wstring roomId;
    std::wstring participantId;
    // The name, or the participant id when the name is empty.
    std::wstring displayName;
    std::wstring headline;
    // "Waiting", "Joined", "Backstage", "On Screen", "Removed", "Disconnected".
    std::wstring stageText;
    Guest::GuestParticipantStage stage = Guest::GuestParticipantStage::Waiting;
    bool connected = false;
    bool audioEnabled = false;
    bool videoEnabled = false;
    // The media times of the newest video and audio the guest's peer delivered; 0 until
    // the first and again once the peer is gone.
    std::uint64_t videoActivity = 0;
    std::uint64_t audioActivity = 0;
    std::int64_t displayOrder = 0;
};

struct SourceProviderGuestOnScreenInputSnapshot
{
    // 1 host input, 2 guest participant.
    std::int32_t kind = 2;
    std::wstring id;
    std::wstring identityText;
    // A guest's participant id; empty for a host input.
    std::wstring participantId;
    std::wstring displayName;
    std::wstring title;
    // The picture shown when there is no video.
    std::wstring imagePath;
    std::wstring videoSourceId;
    // A guest's stage; 0 for a host input.
    std::int32_t state = 0;
    // Every host input; for a guest as its participant record says. A guest's camera is
    // routed into the grid only with it.
    bool mediaRoutable = false;
    // A guest's room is the active one; for a host input, some room is.
    bool roomActive = false;
    // A host input's audio needs an audio input besides being enabled.
    bool audioAvailable = false;
    // Shown as an identity card rather than as a camera picture.
    bool identityCard = false;
    // A frame arrived within the last 3,000 ms.
    bool videoFlowing = false;
    bool cameraEnabled = false;
    // A guest's as in its participant snapshot; 0 for a host input.
    std::uint64_t videoActivity = 0;
    std::uint64_t audioActivity = 0;
    std::int64_t displayOrder = 0;
};

struct SourceProviderGuestTransitionSetting
{
    std::wstring transitionId;
    std::uint32_t durationMilliseconds = 300;
};

struct SourceProviderGuestTransitionSettings
{
    SourceProviderGuestTransitionSetting enter;
    SourceProviderGuestTransitionSetting exit;
    SourceProviderGuestTransitionSetting shift;
};

// The guest info graphics' automatic show and hide cycle.
struct SourceProviderGuestInfoPresentation
{
    bool active = false;
    bool showing = false;
    double phaseSeconds = 0.0;
    double cycleSeconds = 0.0;
};

class ISourceProviderGuestParticipantSource
{
public:
    virtual ~ISourceProviderGuestParticipantSource() = default;
    // The participant of that room and id; false (and `out` untouched) without one.
    virtual bool TryGetParticipant(const std::wstring& roomId, const std::wstring& participantId,
                                   SourceProviderGuestParticipantSnapshot& out) const = 0;
    // At most `maxCount` participants of the room that are Joined, Backstage or On Screen:
    // the later stage first, then display order, then name.
    virtual std::vector<SourceProviderGuestParticipantSnapshot> ListActiveParticipants(const std::wstring& roomId,
                                                                                       std::size_t maxCount) const = 0;
    // At most `maxCount` inputs in card order; with a target only the card it names.
    virtual std::vector<SourceProviderGuestOnScreenInputSnapshot>
    ListOnScreenInputs(const std::wstring& sourceId, const std::wstring& layoutId, std::size_t maxCount,
                       const std::optional<Guest::GuestSpotlightTarget>& target) const = 0;
    virtual SourceProviderGuestTransitionSettings TransitionSettings() const = 0;
    virtual SourceProviderGuestInfoPresentation GuestInfoPresentation() const = 0;
    // Empty when the studio has no shared guest info graphic.
    virtual std::shared_ptr<const SourceProviderGuestInfoTemplateSettingsSnapshot> SharedGuestInfoGraphic() const = 0;
    virtual void RegisterParticipantVideoSink(const std::wstring& sourceId, const std::wstring& participantId,
                                              const std::wstring& videoSourceId,
                                              std::shared_ptr<Av::IRuntimeVideoSink> sink) = 0;
    virtual void UnregisterParticipantVideoSinks(const std::wstring& sourceId) = 0;
};

} // namespace Orvex::Native::Runtime::Providers
