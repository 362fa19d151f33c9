/*
 * Turns guest session snapshots into the plain records a camera grid draws from, and hands
 * participant video sinks to the guest session. A listing takes one snapshot and works on it to
 * the end, because the card indexes it uses are positions within that snapshot. A null session, a
 * missing record or an exception gives an empty, default or false answer instead of an error. The
 * sinks are the one piece of changing state: registration stores a shared reference under a mutex
 * before the guest session gets the raw pointer, and removal keeps that reference until the guest
 * session has let go.
 */
#include "runtime/session/SourceProviderGuestParticipantSource.h"

#include "foundation/platform/ProcessIdentity.h"
#include "foundation/text/Ascii.h"
#include "runtime/core/CoreSession.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/graphics/composition/TextureKeys.h"
#include "runtime/guest/GuestSession.h"
#include "runtime/media/providers/SourceIdentityTexts.h"

#include <algorithm>
#include <array>
#include <utility>

namespace Orvex::Native::Runtime
{
namespace
{

using Guest::GuestParticipantStage;

// The age limit passed to the graphics session when a card's videoFlowing flag is worked out.
constexpr std::uint32_t kRecentVideoMilliseconds = 3000;
// Ten minutes. A stored 900000 is cut to 600000 and a stored -5 becomes 0, so the later narrowing
// to 32 unsigned bits loses nothing.
constexpr std::int64_t kLongestGuestTransitionMilliseconds = 600000;

// A room that is listed but inactive does not count, and neither does an id no room has, so
// participants of such rooms drop out of the card order.
bool ActiveRoomHolds(const Guest::GuestSnapshot& snapshot, const std::wstring& roomId)
{
    return std::any_of(snapshot.rooms.begin(), snapshot.rooms.end(),
                       [&](const Guest::GuestRoomRecord& room) { return room.active && room.id == roomId; });
}

// The one On Screen card a spotlight target names; the shown-card filter does not apply.
std::vector<Guest::GuestCardIndex> SpotlightedCard(const Guest::GuestSnapshot& snapshot,
                                                   const Guest::GuestSpotlightTarget& target)
{
    // The optional becomes a list of one or none, so that ListOnScreenInputs runs the same loop
    // with and without a target.
    const std::optional<Guest::GuestCardIndex> card = FindOnScreenGuestSpotlightCard(snapshot, target);
    return card ? std::vector<Guest::GuestCardIndex>{*card} : std::vector<Guest::GuestCardIndex>{};
}

// Where the grid finds a host input's picture: its raw camera, or a host feed rendered
// for the grid's layout.
std::wstring HostInputVideoSourceId(const Guest::GuestHostInputRecord& input, const std::wstring& layoutId)
{
    const std::wstring& mode = input.videoFeedMode;
    // An empty id means there is no picture to look for. The stage is tested as well as the video
    // switch, so an input waiting in another stage gets no id.
    if (input.stage != GuestParticipantStage::OnScreen || !input.videoEnabled || TextEqualsInvariant(mode, L"none"))
    {
        return {};
    }
    if (TextEqualsInvariant(mode, L"camera"))
    {
        // A camera id made of blanks counts as no camera.
        const std::wstring camera = Guest::TrimGuestText(input.cameraId);
        return camera.empty() ? std::wstring{} : GuestHostRawCameraSourceId(camera);
    }
    // A host feed id is empty without a layout to render the feed for.
    const std::wstring feedKey = Guest::TrimGuestText(layoutId);
    if (TextEqualsInvariant(mode, L"return_scene"))
    {
        // The scene is tested here because DynamicCameraGridHostFeedSourceId rejects an empty kind
        // or layout but accepts an empty scene.
        const std::wstring scene = Guest::TrimGuestText(input.returnSceneId);
        return scene.empty() ? std::wstring{} : DynamicCameraGridHostFeedSourceId(L"return_scene", scene, feedKey);
    }
    if (TextEqualsInvariant(mode, L"program") || TextEqualsInvariant(mode, L"preview"))
    {
        // These two feeds carry no scene, so that part of the id stays empty. The spelling of the
        // mode does not matter, since the id function lowers it.
        return DynamicCameraGridHostFeedSourceId(mode, {}, feedKey);
    }
    // A mode that matches none of the names above is treated like no video.
    return {};
}

// Kind 1 marks a host input in the entry, while GuestCardIndex and GuestSpotlightTarget use 2 for
// host inputs and 1 for participants. The two numberings are opposite, so a kind must not be
// copied from one to the other.
Providers::SourceProviderGuestOnScreenInputSnapshot HostInputEntry(const Guest::GuestHostInputRecord& input,
                                                                   const std::wstring& layoutId, bool anyRoomActive)
{
    Providers::SourceProviderGuestOnScreenInputSnapshot entry;
    entry.kind = 1;
    entry.id = input.id;
    entry.displayName = input.name.empty() ? std::wstring(L"Host") : input.name;
    entry.title = input.headline;
    entry.imagePath = input.image;
    entry.videoSourceId = HostInputVideoSourceId(input, layoutId);
    entry.state = 0; // host inputs have no guest stage
    // A host input is routable whatever its record says; a participant's flag follows its
    // connection.
    entry.mediaRoutable = true;
    // No room is read from a host input, so it takes the flag of the whole snapshot: one active
    // room is enough.
    entry.roomActive = anyRoomActive;
    // The switch alone is not enough; an input without a chosen audio device has nothing to
    // deliver.
    entry.audioAvailable = input.audioEnabled && !input.audioInputId.empty();
    // This follows the switch and the mode, not the id found above. With mode "camera" and a blank
    // camera id it is true while videoSourceId is empty.
    entry.cameraEnabled = input.videoEnabled && !TextEqualsInvariant(input.videoFeedMode, L"none");
    entry.displayOrder = input.displayOrder;
    return entry;
}

// Kind 2 marks a participant. The room id travels in identityText beside the participant id,
// because lookups tell participants apart by both.
Providers::SourceProviderGuestOnScreenInputSnapshot ParticipantEntry(const Guest::GuestParticipantRecord& participant,
                                                                     const std::wstring& ownerSourceId, bool roomActive)
{
    Providers::SourceProviderGuestOnScreenInputSnapshot entry;
    entry.kind = 2;
    entry.id = participant.id;
    entry.identityText = participant.roomId;
    entry.participantId = participant.id;
    entry.displayName = participant.name.empty() ? participant.id : participant.name;
    entry.title = participant.headline;
    entry.imagePath = participant.image;
    if (participant.connected && participant.videoEnabled)
    {
        // The owner is part of the id, so two grids showing one participant use two ids: owner
        // "grid1" and participant "p7" give "grid1:guest-grid-video:p7". Without a connection or
        // video the id stays empty, which also keeps videoFlowing false.
        entry.videoSourceId = ownerSourceId + L":guest-grid-video:" + participant.id;
    }
    entry.state = static_cast<std::int32_t>(participant.stage);
    entry.mediaRoutable = participant.connected;
    entry.roomActive = roomActive;
    entry.audioAvailable = participant.audioEnabled;
    entry.cameraEnabled = participant.videoEnabled;
    entry.videoActivity = static_cast<std::uint64_t>(participant.videoActivity);
    entry.audioActivity = static_cast<std::uint64_t>(participant.audioActivity);
    entry.displayOrder = participant.displayOrder;
    return entry;
}

// The returned pointer is the caller's own `value`, or null without a core session or after a
// failed read. It is good as long as that variable lives, and a second read into the same variable
// overwrites what the first one found.
const Core::SettingValue* ReadSetting(const Core::CoreSession* core, std::wstring_view key, Core::SettingValue& value)
{
    if (core == nullptr || core->GetSettingValue(key, value).Failed())
    {
        return nullptr;
    }
    return &value;
}

} // namespace

// The kind is trimmed and lowered, so " Program " and "program" name the same feed. The scene is
// trimmed but may be empty, as it is for the program and preview feeds.
std::wstring DynamicCameraGridHostFeedSourceId(std::wstring_view videoKind, std::wstring_view sceneId,
                                               std::wstring_view layoutId)
{
    const std::wstring kind = Core::Text::AsciiLowered(Guest::TrimGuestText(videoKind));
    const std::wstring layout = Guest::TrimGuestText(layoutId);
    if (kind.empty() || layout.empty())
    {
        return {};
    }
    // The control character between kind and scene keeps the two texts apart; without it, "ab"
    // with "c" and "a" with "bc" would give the same id. The layout is added last, so one feed has
    // a separate id per layout.
    return Graphics::LayoutScopedSourceFrameId(
        L"__orvex_dynamic_camera_grid_host_feed__" + kind + L'\x1F' + Guest::TrimGuestText(sceneId), layout);
}

// The first record with the target's identity decides. If it is in another stage the search ends
// with none and does not go on to a later record of the same id. The returned index is a position
// in this snapshot and means nothing in another one.
std::optional<Guest::GuestCardIndex> FindOnScreenGuestSpotlightCard(const Guest::GuestSnapshot& snapshot,
                                                                    const Guest::GuestSpotlightTarget& target)
{
    if (target.kind == 1)
    {
        for (std::size_t index = 0; index < snapshot.participants.size(); ++index)
        {
            const Guest::GuestParticipantRecord& participant = snapshot.participants[index];
            // Room and id must both match, since the same participant id may occur in two rooms.
            if (participant.id == target.id && participant.roomId == target.roomId)
            {
                return participant.stage == GuestParticipantStage::OnScreen
                           ? std::optional<Guest::GuestCardIndex>(Guest::GuestCardIndex{1, index})
                           : std::nullopt;
            }
        }
    }
    else if (target.kind == 2)
    {
        for (std::size_t index = 0; index < snapshot.hostInputs.size(); ++index)
        {
            const Guest::GuestHostInputRecord& input = snapshot.hostInputs[index];
            // The target's room plays no part for a host input.
            if (input.id == target.id)
            {
                return input.stage == GuestParticipantStage::OnScreen
                           ? std::optional<Guest::GuestCardIndex>(Guest::GuestCardIndex{2, index})
                           : std::nullopt;
            }
        }
    }
    return std::nullopt;
}

// Starts from the guest code's own card order for the On Screen stage and erases from it, so the
// cards that remain keep their relative order.
std::vector<Guest::GuestCardIndex> GuestOnScreenCardOrder(const Guest::GuestSnapshot& snapshot)
{
    std::vector<Guest::GuestCardIndex> cards =
        Guest::BuildGuestCardOrder(snapshot.hostInputs, snapshot.participants, GuestParticipantStage::OnScreen);
    // While this is set, a card without its own spotlight mark is dropped, whichever kind it is.
    const bool anySpotlighted = snapshot.spotlightInUse;
    std::erase_if(cards,
                  [&](const Guest::GuestCardIndex& card)
                  {
                      if (card.kind == 2)
                      {
                          // Host inputs face the spotlight test alone: the room and coordinator
                          // tests apply to participants.
                          return anySpotlighted && !snapshot.hostInputs[card.index].spotlighted;
                      }
                      const Guest::GuestParticipantRecord& participant = snapshot.participants[card.index];
                      // One reason is enough to drop the card. A spotlighted participant whose
                      // room is inactive still goes.
                      return participant.coordinator || (anySpotlighted && !participant.spotlighted) ||
                             !ActiveRoomHolds(snapshot, participant.roomId);
                  });
    return cards;
}

SourceProviderGuestParticipantSource::~SourceProviderGuestParticipantSource()
{
    // The guest session only borrows the sinks this adapter holds: none may stay
    // registered once they are released.
    std::vector<std::wstring> owners;
    {
        // The owner names are copied first because UnregisterParticipantVideoSinks locks this same
        // mutex, which is not recursive, and erases from the map being walked here.
        std::lock_guard lock(registrationMutex_);
        for (const auto& entry : registrations_)
        {
            owners.push_back(entry.first);
        }
    }
    for (const std::wstring& owner : owners)
    {
        UnregisterParticipantVideoSinks(owner);
    }
}

// Both participant queries go through this mapping, so a participant looks the same whether asked
// for alone or in a list. A participant without a name is shown by its id.
Providers::SourceProviderGuestParticipantSnapshot
SourceProviderGuestParticipantSource::MapParticipant(const Guest::GuestParticipantRecord& participant)
{
    Providers::SourceProviderGuestParticipantSnapshot mapped;
    mapped.roomId = participant.roomId;
    mapped.participantId = participant.id;
    mapped.displayName = participant.name.empty() ? participant.id : participant.name;
    mapped.headline = participant.headline;
    mapped.stageText = Guest::ToDisplayText(participant.stage);
    mapped.stage = participant.stage;
    mapped.connected = participant.connected;
    mapped.audioEnabled = participant.audioEnabled;
    mapped.videoEnabled = participant.videoEnabled;
    mapped.videoActivity = static_cast<std::uint64_t>(participant.videoActivity);
    mapped.audioActivity = static_cast<std::uint64_t>(participant.audioActivity);
    mapped.displayOrder = participant.displayOrder;
    return mapped;
}

// Finds a participant in any stage by room and id. When nobody matches, `out` is left as it was;
// an exception counts as not found.
bool SourceProviderGuestParticipantSource::TryGetParticipant(
    const std::wstring& roomId, const std::wstring& participantId,
    Providers::SourceProviderGuestParticipantSnapshot& out) const
{
    if (guest_ == nullptr || roomId.empty() || participantId.empty())
    {
        return false;
    }
    try
    {
        const Guest::GuestSnapshot snapshot = guest_->Snapshot();
        for (const Guest::GuestParticipantRecord& participant : snapshot.participants)
        {
            if (participant.roomId == roomId && participant.id == participantId)
            {
                out = MapParticipant(participant);
                return true;
            }
        }
    }
    catch (...)
    {
    }
    return false;
}

// Filters by room and stage, sorts, and then cuts to maxCount. The cut has to come last: applied
// while collecting, it would keep whoever comes first in the snapshot and not the ones ranked
// highest.
std::vector<Providers::SourceProviderGuestParticipantSnapshot>
SourceProviderGuestParticipantSource::ListActiveParticipants(const std::wstring& roomId, std::size_t maxCount) const
{
    if (guest_ == nullptr || maxCount == 0 || roomId.empty())
    {
        return {};
    }
    try
    {
        const Guest::GuestSnapshot snapshot = guest_->Snapshot();
        std::vector<Providers::SourceProviderGuestParticipantSnapshot> listed;
        // Bounded by the number of participants, so a very large maxCount does not cause a very
        // large allocation.
        listed.reserve(std::min(maxCount, snapshot.participants.size()));
        for (const Guest::GuestParticipantRecord& participant : snapshot.participants)
        {
            if (participant.roomId == roomId && (participant.stage == GuestParticipantStage::Joined ||
                                                 participant.stage == GuestParticipantStage::Backstage ||
                                                 participant.stage == GuestParticipantStage::OnScreen))
            {
                listed.push_back(MapParticipant(participant));
            }
        }
        // The higher stage value comes first, then the lower display order, then the name. Within
        // one stage, display orders 5 and 2 come out as 2, 5. Entries equal in all three have no
        // fixed order, because std::sort is not stable.
        std::sort(listed.begin(), listed.end(),
                  [](const Providers::SourceProviderGuestParticipantSnapshot& a,
                     const Providers::SourceProviderGuestParticipantSnapshot& b)
                  {
                      if (a.stage != b.stage)
                      {
                          return a.stage > b.stage;
                      }
                      if (a.displayOrder != b.displayOrder)
                      {
                          return a.displayOrder < b.displayOrder;
                      }
                      return a.displayName < b.displayName;
                  });
        if (listed.size() > maxCount)
        {
            listed.resize(maxCount);
        }
        return listed;
    }
    catch (...)
    {
        return {};
    }
}

// With a target the list holds that one card or nothing, and the spotlight, room and coordinator
// filters are skipped. Without one it holds the shown cards in card order, up to maxCount.
std::vector<Providers::SourceProviderGuestOnScreenInputSnapshot>
SourceProviderGuestParticipantSource::ListOnScreenInputs(const std::wstring& sourceId, const std::wstring& layoutId,
                                                         std::size_t maxCount,
                                                         const std::optional<Guest::GuestSpotlightTarget>& target) const
{
    if (guest_ == nullptr || maxCount == 0)
    {
        return {};
    }
    try
    {
        const Guest::GuestSnapshot snapshot = guest_->Snapshot();
        const std::vector<Guest::GuestCardIndex> cards =
            target ? SpotlightedCard(snapshot, *target) : GuestOnScreenCardOrder(snapshot);
        // Worked out once for the whole list, as the host input entries share the answer.
        const bool anyRoomActive = std::any_of(snapshot.rooms.begin(), snapshot.rooms.end(),
                                               [](const Guest::GuestRoomRecord& room) { return room.active; });
        std::vector<Providers::SourceProviderGuestOnScreenInputSnapshot> inputs;
        inputs.reserve(std::min(maxCount, cards.size()));
        for (const Guest::GuestCardIndex& card : cards)
        {
            if (inputs.size() >= maxCount)
            {
                break;
            }
            // The card's kind says which list its index belongs to: 2 means hostInputs, otherwise
            // participants.
            Providers::SourceProviderGuestOnScreenInputSnapshot entry =
                card.kind == 2 ? HostInputEntry(snapshot.hostInputs[card.index], layoutId, anyRoomActive)
                               : ParticipantEntry(snapshot.participants[card.index], sourceId,
                                                  ActiveRoomHolds(snapshot, snapshot.participants[card.index].roomId));
            // An id says where a picture would be found, not that one is arriving, so the graphics
            // session is asked about recent frames. Without a graphics session or an id the answer
            // is false.
            entry.videoFlowing = graphics_ != nullptr && !entry.videoSourceId.empty() &&
                                 graphics_->HasRecentSourceVideoFrame(entry.videoSourceId, kRecentVideoMilliseconds);
            inputs.push_back(std::move(entry));
        }
        return inputs;
    }
    catch (...)
    {
        return {};
    }
}

// The settings are read one by one, and one that is missing or of another kind leaves the default
// of its field in place. A null core session therefore gives defaults throughout.
Providers::SourceProviderGuestTransitionSettings SourceProviderGuestParticipantSource::TransitionSettings() const
{
    Providers::SourceProviderGuestTransitionSettings settings;
    // The pointers lead into the local `settings`, which lets one loop fill the three members.
    const std::array<std::pair<Providers::SourceProviderGuestTransitionSetting*, std::wstring_view>, 3> entries = {{
        {&settings.enter, L"in"},
        {&settings.exit, L"out"},
        {&settings.shift, L"shift"},
    }};
    try
    {
        for (const auto& [entry, name] : entries)
        {
            // For the first entry this gives the keys "guest.transition.in.id" and
            // "guest.transition.in.durationMilliseconds".
            const std::wstring prefix = L"guest.transition." + std::wstring(name);
            // Both reads of a round share this variable. That works because the id is finished
            // with before the duration is read into it.
            Core::SettingValue value;
            if (const Core::SettingValue* id = ReadSetting(core_, prefix + L".id", value);
                id != nullptr && id->kind == Core::SettingValueKind::Text)
            {
                // A stored id of blanks counts as unset and keeps the default.
                if (std::wstring trimmed = Guest::TrimGuestText(id->textValue); !trimmed.empty())
                {
                    entry->transitionId = std::move(trimmed);
                }
            }
            if (const Core::SettingValue* duration = ReadSetting(core_, prefix + L".durationMilliseconds", value);
                duration != nullptr && duration->kind == Core::SettingValueKind::Int64)
            {
                entry->durationMilliseconds = static_cast<std::uint32_t>(
                    std::clamp<std::int64_t>(duration->int64Value, 0, kLongestGuestTransitionMilliseconds));
            }
        }
    }
    catch (...)
    {
        // Entries already read are dropped too, so the result is not a mix of stored and default
        // values caused by an exception.
        return {};
    }
    return settings;
}

// Needs both sessions and both settings; if one of them is absent the default presentation is
// returned.
Providers::SourceProviderGuestInfoPresentation SourceProviderGuestParticipantSource::GuestInfoPresentation() const
{
    if (guest_ == nullptr || core_ == nullptr)
    {
        return {};
    }
    try
    {
        // Two variables are needed here, because both values are used together in the call below.
        Core::SettingValue interval;
        Core::SettingValue duration;
        if (ReadSetting(core_, L"guest.info.autoShowIntervalMinutes", interval) == nullptr ||
            ReadSetting(core_, L"guest.info.autoHideDurationSeconds", duration) == nullptr)
        {
            return {};
        }
        // The guest session derives the phase from the time passed in. The clock is monotonic, so
        // setting the system clock does not make the presentation jump.
        const Guest::GuestInfoPresentationState state = guest_->GuestInfoPresentation(
            Orvex::Platform::Foundation::MonotonicNanosecondsNow(), static_cast<std::uint32_t>(interval.int64Value),
            static_cast<std::uint32_t>(duration.int64Value));
        // The members are filled by position, so this order has to match their declaration.
        return {state.active, state.visible, state.phaseSeconds, state.elapsedSeconds};
    }
    catch (...)
    {
        return {};
    }
}

std::shared_ptr<const Providers::SourceProviderGuestInfoTemplateSettingsSnapshot>
SourceProviderGuestParticipantSource::SharedGuestInfoGraphic() const
{
    // The load is atomic, and the returned reference keeps its graphic alive even if the slot is
    // given another one meanwhile.
    return sharedGraphic_ != nullptr ? sharedGraphic_->load() : nullptr;
}

// Sinks are grouped by the owning source, so that one call can remove them together, and keyed by
// video source id, the key the guest session is given for them. An empty id or a null guest
// session registers nothing.
void SourceProviderGuestParticipantSource::RegisterParticipantVideoSink(const std::wstring& sourceId,
                                                                        const std::wstring& participantId,
                                                                        const std::wstring& videoSourceId,
                                                                        std::shared_ptr<Av::IRuntimeVideoSink> sink)
{
    if (guest_ == nullptr || sourceId.empty() || participantId.empty() || videoSourceId.empty())
    {
        return;
    }
    try
    {
        // Recorded first: the guest session borrows the sink, so it must be held before
        // the first frame can arrive.
        {
            // The lock covers the map alone and is released before the guest session is called.
            std::lock_guard lock(registrationMutex_);
            registrations_[sourceId].insert_or_assign(videoSourceId, sink);
        }
        Guest::GuestMediaSinkBinding binding;
        binding.sourceId = videoSourceId;
        binding.participantId = participantId;
        // A raw pointer that owns nothing; the entry in registrations_ is what keeps the sink
        // alive.
        binding.videoSink = sink.get();
        (void)guest_->RegisterMediaSinks(std::move(binding));
    }
    catch (...)
    {
    }
}

// Takes the owner's sinks out of the map under the lock and unregisters them without it, so that
// waiting for a running delivery does not hold up other registrations. A second call for the same
// owner finds nothing and returns.
void SourceProviderGuestParticipantSource::UnregisterParticipantVideoSinks(const std::wstring& sourceId)
{
    if (guest_ == nullptr || sourceId.empty())
    {
        return;
    }
    std::map<std::wstring, std::shared_ptr<Av::IRuntimeVideoSink>> owned;
    {
        std::lock_guard lock(registrationMutex_);
        const auto found = registrations_.find(sourceId);
        if (found == registrations_.end())
        {
            return;
        }
        // From here `owned` holds the references. They last until the method returns, after the
        // guest session has been told about each key.
        owned = std::move(found->second);
        registrations_.erase(found);
    }
    for (const auto& entry : owned)
    {
        // Guarded one by one, so that a failure on one key does not leave the remaining ones
        // registered.
        try
        {
            // Returns once no delivery into the sink runs, so it may be released after.
            guest_->UnregisterMediaSinks(entry.first);
        }
        catch (...)
        {
        }
    }
}

} // namespace Orvex::Native::Runtime
