#pragma once

#include "foundation/threading/AtomicSharedPtr.h"
#include "runtime/media/providers/SourceProviderGuestServices.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{
class CoreSession;
}
namespace Orvex::Native::Graphics
{
class GraphicsSession;
}
namespace Orvex::Native::Guest
{
class GuestSession;
struct GuestSnapshot;
struct GuestCardIndex;
struct GuestParticipantRecord;
} // namespace Orvex::Native::Guest

namespace Orvex::Native::Runtime
{

using SharedGuestInfoGraphicSlot =
    Core::Threading::AtomicSharedPtr<const Providers::SourceProviderGuestInfoTemplateSettingsSnapshot>;

// The source id of a host feed a camera grid shows for a layout: empty when the trimmed
// feed kind or layout is empty.
std::wstring DynamicCameraGridHostFeedSourceId(std::wstring_view videoKind, std::wstring_view sceneId,
                                               std::wstring_view layoutId);

// The On Screen cards that are actually shown, in card order: the coordinated
// participant never, participants only of the active room, and while any card is
// spotlighted only the spotlighted ones.
std::vector<Guest::GuestCardIndex> GuestOnScreenCardOrder(const Guest::GuestSnapshot& snapshot);

// The On Screen card `target` names (a participant of its room, or a host input),
// whether or not the shown-card filter keeps it; none for another stage or kind.
std::optional<Guest::GuestCardIndex> FindOnScreenGuestSpotlightCard(const Guest::GuestSnapshot& snapshot,
                                                                    const Guest::GuestSpotlightTarget& target);

// What a camera grid reads of the guest room. Every answer comes from a fresh guest
// session snapshot; the adapter keeps only the participant sinks it registered for each
// owner (and the sinks themselves, which the guest session borrows). Made per provider
// session; it must not outlive the sessions it points to.
class SourceProviderGuestParticipantSource final : public Providers::ISourceProviderGuestParticipantSource
{
public:
    SourceProviderGuestParticipantSource(Guest::GuestSession* guest, const Core::CoreSession* core,
                                         const Graphics::GraphicsSession* graphics,
                                         const SharedGuestInfoGraphicSlot* sharedGraphic) noexcept
        : guest_(guest), core_(core), graphics_(graphics), sharedGraphic_(sharedGraphic)
    {
    }
    ~SourceProviderGuestParticipantSource() override;

    bool TryGetParticipant(const std::wstring& roomId, const std::wstring& participantId,
                           Providers::SourceProviderGuestParticipantSnapshot& out) const override;
    std::vector<Providers::SourceProviderGuestParticipantSnapshot>
    ListActiveParticipants(const std::wstring& roomId, std::size_t maxCount) const override;
    static Providers::SourceProviderGuestParticipantSnapshot
    MapParticipant(const Guest::GuestParticipantRecord& participant);

    std::vector<Providers::SourceProviderGuestOnScreenInputSnapshot>
    ListOnScreenInputs(const std::wstring& sourceId, const std::wstring& layoutId, std::size_t maxCount,
                       const std::optional<Guest::GuestSpotlightTarget>& target) const override;
    Providers::SourceProviderGuestTransitionSettings TransitionSettings() const override;
    Providers::SourceProviderGuestInfoPresentation GuestInfoPresentation() const override;
    std::shared_ptr<const Providers::SourceProviderGuestInfoTemplateSettingsSnapshot>
    SharedGuestInfoGraphic() const override;
    void RegisterParticipantVideoSink(const std::wstring& sourceId, const std::wstring& participantId,
                                      const std::wstring& videoSourceId,
                                      std::shared_ptr<Av::IRuntimeVideoSink> sink) override;
    void UnregisterParticipantVideoSinks(const std::wstring& sourceId) override;

private:
    Guest::GuestSession* const guest_;
    const Core::CoreSession* const core_;
    const Graphics::GraphicsSession* const graphics_;
    const SharedGuestInfoGraphicSlot* const sharedGraphic_;
    std::mutex registrationMutex_;
    // Owner key to sink key to the sink the guest session delivers into.
    std::map<std::wstring, std::map<std::wstring, std::shared_ptr<Av::IRuntimeVideoSink>>> registrations_;
};

} // namespace Orvex::Native::Runtime
