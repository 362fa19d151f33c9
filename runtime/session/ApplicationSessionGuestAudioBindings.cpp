// The guests' and host inputs' audio as mix graph inputs: one input, one sink and one
// provider session for every demanded guest and for every microphone a needed host
// input uses, brought in line with the guest snapshot once per source pass. A binding
// whose session does not stop in time is kept retiring and retried later.

#include "runtime/session/ApplicationSession.h"

#include "runtime/audio/AudioException.h"
#include "runtime/audio/AudioGraphSession.h"
#include "runtime/core/CoreSession.h"
#include "runtime/guest/GuestRecords.h"
#include "runtime/guest/GuestSession.h"
#include "runtime/media/providers/AudioFilterChainBuilder.h"
#include "runtime/media/providers/RuntimeAudioGraphSink.h"
#include "runtime/media/providers/SourceIdentityTexts.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/ops/CrashDumpService.h"
#include "runtime/session/AudioFailureCode.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/GlobalAudioRuntimeBindings.h"
#include "runtime/session/PersistedAudioControls.h"
#include "runtime/session/SourceProviderRuntimeResult.h"
#include "runtime/session/UiLocalization.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>

namespace Orvex::Native::Runtime
{

namespace
{

namespace GuestArea = ::Orvex::Native::Guest;
using GuestArea::GuestParticipantStage;
using ParticipantBinding = ApplicationSession::GuestParticipantAudioRuntimeBinding;
using HostBinding = ApplicationSession::GuestHostAudioRuntimeBinding;

// Wait limit handed to DestroySession for one binding. Teardowns run one after another while
// guestAudioMutex is held, so the waits add up: an unhealthy binding that fails its teardown is
// tried again later in the same pass, and two full waits come to about 4 seconds.
constexpr std::chrono::milliseconds kGuestAudioDestroyTimeout{2000};
// A failed DestroySession with this code counts as done in TryDestroyGuestAudioProviderBinding,
// because there is no session left to stop. Any other failure code keeps the binding.
constexpr std::uint32_t kUnknownSessionCode = 4;
constexpr Audio::AudioInputOriginKind kGuestOrigin = 2;
constexpr Audio::AudioInputOriginKind kHostInputOrigin = 3;
constexpr Audio::AudioInputControlPolicy kGuestInputPolicy = 2;
constexpr std::uint32_t kGuestDeliveryFlags = 4;
constexpr std::uint32_t kHostDeliveryFlags = 8;
constexpr std::uint32_t kGuestMediaSourceType = 16;
constexpr std::uint32_t kAudioInputSourceType = 6;
constexpr Core::FilterNodeOwnerKind kGuestAudioFilterOwner = static_cast<Core::FilterNodeOwnerKind>(4);

// What one guest should have after this pass, worked out before anything is created. The map key
// is the audio source id; the room and participant ids are kept beside it so that two different
// guests ending up on one key are noticed instead of sharing a binding.
struct DesiredGuestBinding
{
    std::wstring roomId;
    std::wstring participantId;
    std::wstring displayName;
    Providers::GuestAudioRouteState route;
};

// What one microphone should have after this pass. Several host inputs can feed one entry: the
// texts come from the first input that claims the key, while the buses and the two flags are
// gathered over the inputs that the program hears.
struct DesiredHostBinding
{
    std::wstring endpointId;
    std::wstring normalizedEndpointId;
    std::wstring displayName;
    // Stays empty when the microphone is only recorded, or when the grid makes every input on it
    // inaudible. The binding then still captures but sends to no bus.
    std::set<Audio::AudioBusId> busIds;
    bool monitor = false;
    bool gridRouted = false;
};

RuntimeResult GuestAudioFailure(RuntimeCode code, std::wstring_view key)
{
    return MakeResult(code, UiMessage(key), DeriveCategory, ErrorSeverity::Error,
                      ErrorRecoverability::AbandonOperation);
}

// A participant has to pass both tests: a record can still be listed while disconnected, or be
// marked Removed while its connected flag is still set.
bool IsLiveParticipant(const GuestArea::GuestParticipantRecord& participant)
{
    return participant.connected && participant.stage != GuestParticipantStage::Removed;
}

// Host inputs whose microphone the program hears: demanded, audio on, backstage or on screen.
bool IsProgramHostInput(const GuestArea::GuestHostInputRecord& input, const SourceIdSet& onScreenHostInputIds)
{
    return onScreenHostInputIds.contains(input.id) && input.audioEnabled &&
           (input.stage == GuestParticipantStage::Backstage || input.stage == GuestParticipantStage::OnScreen);
}

// The binding key doubles as source id, so the provider session and the graph input answer to the
// same id. SessionIsHealthy, DestroySession and RemoveInput all rely on that, and changing the id
// here alone would break teardown and the health check.
Core::SourceDefinitionRecord ParticipantSource(const DesiredGuestBinding& desired, const std::wstring& key)
{
    Core::SourceDefinitionRecord source;
    source.id = key;
    source.source_type_value = kGuestMediaSourceType;
    source.provider_key = L"GuestMedia";
    source.name = L"Guest audio";
    source.hidden_in_mixer = true;
    source.settings = {TextSourceSetting(L"guestRoomId", desired.roomId),
                       TextSourceSetting(L"guestParticipantId", desired.participantId)};
    return source;
}

// Uses the trimmed endpoint id, not the normalized one, which serves for comparing devices. As for
// guests, the source id equals the binding key and graph input id.
Core::SourceDefinitionRecord HostSource(const DesiredHostBinding& desired, const std::wstring& key)
{
    Core::SourceDefinitionRecord source;
    source.id = key;
    source.source_type_value = kAudioInputSourceType;
    source.provider_key = L"AudioInput";
    source.name = L"Host audio input";
    source.hidden_in_mixer = true;
    source.settings = {TextSourceSetting(L"endpointId", desired.endpointId),
                       BooleanSourceSetting(L"useDeviceTimestamps", true)};
    return source;
}

// Monitor 0 of a new input follows the active collection's "assign new inputs to the
// monitor" flag, muted.
void ApplyMonitorDefault(Audio::AudioGraphSession& graph, const Core::DomainSnapshot& domain, const std::wstring& key)
{
    const auto active = std::find_if(domain.collections.begin(), domain.collections.end(),
                                     [](const Core::CollectionRecord& collection) { return collection.is_active; });
    // With no active collection no call is made, and the input keeps the monitor send it was
    // registered with.
    if (active != domain.collections.end())
    {
        graph.ConfigureInputMonitorSend(key, 0, 1.0f, active->auto_assign_monitoring_channel, true, false, 0.0f, true);
    }
}

// The guest's filter chain, seeded from the collection's guest preset on first use. A
// filter plug-in that cannot load leaves the guest without filters, with a warning;
// any other audio failure is thrown.
Core::CoreResult ApplyGuestAudioFilters(Audio::AudioGraphSession& graph, Core::CoreSession& core,
                                        const std::wstring& key)
{
    // Seeding has to come before DomainState is read below, or the chain built on a guest's first
    // use would miss the filters that were just seeded. A seeding failure is returned before the
    // graph is touched.
    Core::CoreResult seeded = core.InitializeGuestAudioInputFilters(key);
    if (seeded.Failed())
    {
        return seeded;
    }
    try
    {
        graph.ConfigureInputFilters(key, BuildAudioFilterChain(core.DomainState(), kGuestAudioFilterOwner, key));
    }
    catch (const Audio::AudioException& failure)
    {
        // Only Unavailable is tolerated. The function then goes on to return the successful
        // seeding result, so the caller starts the session as usual.
        if (failure.Code() != Audio::AudioErrorCode::Unavailable)
        {
            throw;
        }
        Ops::CrashDumpService::AppendDiagnosticEvent(
            Ops::DiagnosticLogLevel::Warning, L"Guest audio",
            L"Guest audio filters could not load. Audio continues without these filters. Open the guest's Audio "
            L"Filters to check its plug-ins.");
    }
    return seeded;
}

// A session that cannot be found, is not Live, or is Live with one of the three listed health
// values counts as unhealthy. The synchronizing pass tears such a binding down and builds it
// again, so a session still on its way to Live when a pass looks at it is replaced too.
bool SessionIsHealthy(const Providers::SourceProviderCatalog& catalog, const std::wstring& id)
{
    const std::shared_ptr<Providers::SourceProviderSession> session = catalog.FindSession(id);
    if (!session)
    {
        return false;
    }
    const Providers::SourceProviderSessionSnapshot snapshot = session->Snapshot();
    const auto health = static_cast<std::uint32_t>(snapshot.health.state);
    return snapshot.state == Providers::SourceProviderSessionState::Live && health != 5 &&
           snapshot.health.state != Providers::SourceProviderHealthState::Failed &&
           snapshot.health.state != Providers::SourceProviderHealthState::Closed;
}

} // namespace

// Has to run before the pass of the same generation, because a pass goes ahead only when its
// number equals the recorded one. With 7 recorded, a late call with 5 leaves 7 in place. The call
// waits while a pass runs, since both take guestAudioMutex.
void ApplicationSession::RecordGuestAudioGeneration(std::uint64_t generation)
{
    std::lock_guard lock(guestAudioMutex);
    latestGuestAudioGeneration = std::max(latestGuestAudioGeneration, generation);
}

// Copies the four maps under one lock, so they fit together. The excluded inputs have their own
// mutex, taken only after the first is released, so they can stem from a slightly later moment
// than the maps.
ApplicationSession::GuestAudioBindingTables ApplicationSession::GuestAudioBindingTablesSnapshot()
{
    GuestAudioBindingTables tables;
    {
        std::lock_guard lock(guestAudioBindingsMutex);
        tables.participants = guestParticipantAudioBindings;
        tables.hosts = guestHostAudioBindings;
        tables.retiringParticipants = retiringGuestParticipantAudioBindings;
        tables.retiringHosts = retiringGuestHostAudioBindings;
    }
    std::lock_guard lock(guestReturnAudioTapMutex);
    tables.excludedReturnCaptureInputs = guestReturnAudioExcludedInputIds;
    return tables;
}

// Stops the audio flow from the sink outwards: sink, bus sends, session, then graph input. False
// means the session may still be running; its input then stays registered, and the tearDown
// lambdas and the shutdown keep the binding with its sink for a retry. Expects
// guestAudioBindingsMutex not to be held, as the call can wait for the timeout.
bool ApplicationSession::TryDestroyGuestAudioProviderBinding(
    const std::wstring& id, const std::shared_ptr<Av::IRuntimeAudioSink>& audioSink) noexcept
{
    try
    {
        if (const auto graphSink = std::dynamic_pointer_cast<Providers::RuntimeAudioGraphSink>(audioSink))
        {
            // Shuts the sink before the session is asked to stop, so a session that outlasts the
            // timeout is left with a sink that has already been shut down.
            graphSink->Shutdown();
        }
        if (audioGraphSession)
        {
            try
            {
                // An empty bus set takes the input off its buses before the wait for the session
                // starts. An error here is swallowed, because it must not keep the session from
                // being destroyed.
                Providers::ConfigureExactAudioInputBusSends(*audioGraphSession, id, {});
            }
            catch (...)
            {
            }
        }
        if (sourceProviderCatalog)
        {
            const Providers::SourceProviderResult destroyed =
                sourceProviderCatalog->DestroySession(id, kGuestAudioDestroyTimeout);
            if (destroyed.Failed() && destroyed.code != kUnknownSessionCode)
            {
                return false;
            }
        }
        // Reached only when the session is gone or was not known. An error while removing the
        // input does not change the result, so the binding is still reported as destroyed.
        if (audioGraphSession)
        {
            try
            {
                audioGraphSession->RemoveInput(id);
            }
            catch (...)
            {
            }
        }
        return true;
    }
    catch (...)
    {
        return false;
    }
}

// Entry point of a pass. It holds guestAudioMutex throughout, so passes, shutdown and
// TakeStuckGuestAudioSinks exclude each other. If one of the four services is missing there is
// nothing to bind to, and the existing bindings are shut down instead.
RuntimeResult ApplicationSession::SynchronizeGuestAudioRuntimeBindings(
    const GuestArea::GuestSnapshot& guest, const SourceIdSet& participantAudioSourceIds,
    const SourceIdSet& onScreenHostInputIds, const SourceIdSet& recordedHostInputIds, std::uint64_t generation,
    const std::map<std::wstring, Lifecycle::GridAudioRoute>& participantGridAudioRoutes,
    const std::map<std::wstring, Lifecycle::GridAudioRoute>& hostInputGridAudioRoutes)
{
    {
        std::lock_guard passLock(guestAudioMutex);
        // Skips a pass that a newer one has overtaken. With 7 recorded, a pass for 6 returns
        // success and changes nothing; so does a pass for 8 that was not recorded first.
        if (generation != latestGuestAudioGeneration)
        {
            return RuntimeOk();
        }
        if (guestSession && audioGraphSession && coreSession && sourceProviderCatalog)
        {
            return SynchronizeGuestAudioRuntimeBindingsLocked(guest, participantAudioSourceIds, onScreenHostInputIds,
                                                              recordedHostInputIds, participantGridAudioRoutes,
                                                              hostInputGridAudioRoutes);
        }
    }
    // ShutdownGuestAudioRuntimeBindings takes guestAudioMutex itself, which is why the scope
    // holding it has ended by now.
    ShutdownGuestAudioRuntimeBindings();
    return RuntimeOk();
}

// Needs guestAudioMutex held and the graph, core session and catalog present, since they are
// dereferenced unchecked. Removal comes first, then the wanted state is computed, broken and
// retiring bindings are cleared away, missing ones are created, running ones updated, and
// monitoring and return exclusions set last. An early return keeps the removals already made.
RuntimeResult ApplicationSession::SynchronizeGuestAudioRuntimeBindingsLocked(
    const GuestArea::GuestSnapshot& guest, const SourceIdSet& participantAudioSourceIds,
    const SourceIdSet& onScreenHostInputIds, const SourceIdSet& recordedHostInputIds,
    const std::map<std::wstring, Lifecycle::GridAudioRoute>& participantGridAudioRoutes,
    const std::map<std::wstring, Lifecycle::GridAudioRoute>& hostInputGridAudioRoutes)
{
    Audio::AudioGraphSession& graph = *audioGraphSession;
    Core::CoreSession& core = *coreSession;
    Providers::SourceProviderCatalog& catalog = *sourceProviderCatalog;

    // A binding that does not stop goes back into the retiring map of its kind.
    const auto tearDownParticipant = [&](ParticipantBinding& binding) -> bool
    {
        if (TryDestroyGuestAudioProviderBinding(binding.sourceId, binding.audioSink))
        {
            return true;
        }
        // The bindings mutex is taken here after the teardown has failed, so a caller must not
        // hold it already. On false the binding has been moved from and must not be used again.
        std::lock_guard lock(guestAudioBindingsMutex);
        // Copied first, because the binding that owns this string is moved in the next statement.
        const std::wstring key = binding.sourceId;
        retiringGuestParticipantAudioBindings.insert_or_assign(key, std::move(binding));
        return false;
    };
    const auto tearDownHost = [&](HostBinding& binding) -> bool
    {
        if (TryDestroyGuestAudioProviderBinding(binding.bindingKey, binding.audioSink))
        {
            return true;
        }
        std::lock_guard lock(guestAudioBindingsMutex);
        const std::wstring key = binding.bindingKey;
        retiringGuestHostAudioBindings.insert_or_assign(key, std::move(binding));
        return false;
    };

    // Wanted ids: connected, present guests the demand names; host inputs recorded or heard.
    std::set<std::wstring> wantedParticipants;
    for (const GuestArea::GuestParticipantRecord& participant : guest.participants)
    {
        const std::wstring id = GuestParticipantAudioSourceId(participant.roomId, participant.id);
        if (!id.empty() && IsLiveParticipant(participant) && participantAudioSourceIds.contains(id))
        {
            wantedParticipants.insert(id);
        }
    }
    std::set<std::wstring> wantedHosts;
    for (const GuestArea::GuestHostInputRecord& input : guest.hostInputs)
    {
        // A recorded input is wanted even when it is off screen or has its audio off. Such an
        // input gets a binding here but adds no bus further down.
        if (recordedHostInputIds.contains(input.id) || IsProgramHostInput(input, onScreenHostInputIds))
        {
            // Keys are built from the microphone, so two host inputs on the same device leave one
            // entry in the set. An input without a usable microphone gives an empty key and is
            // passed over.
            if (std::wstring key = GuestHostAudioEndpointBindingKey(input.audioInputId); !key.empty())
            {
                wantedHosts.insert(std::move(key));
            }
        }
    }

    // Bindings no longer wanted go, running or retiring alike.
    bool stillStopping = false;
    {
        // Bindings are collected under the lock and torn down after it is released, because a
        // teardown may wait for the timeout and takes the same mutex when it fails.
        std::vector<ParticipantBinding> goneParticipants;
        std::vector<HostBinding> goneHosts;
        {
            std::lock_guard lock(guestAudioBindingsMutex);
            const auto sweep = [](auto& map, const std::set<std::wstring>& wanted, auto& out)
            {
                for (auto entry = map.begin(); entry != map.end();)
                {
                    if (wanted.contains(entry->first))
                    {
                        ++entry;
                        continue;
                    }
                    out.push_back(std::move(entry->second));
                    entry = map.erase(entry);
                }
            };
            sweep(guestParticipantAudioBindings, wantedParticipants, goneParticipants);
            // Taking the retiring map along gives every unwanted leftover another try in each
            // pass. If it fails again, tearDownParticipant puts it back into that map.
            sweep(retiringGuestParticipantAudioBindings, wantedParticipants, goneParticipants);
            sweep(guestHostAudioBindings, wantedHosts, goneHosts);
            sweep(retiringGuestHostAudioBindings, wantedHosts, goneHosts);
        }
        for (ParticipantBinding& binding : goneParticipants)
        {
            // The teardown stands to the left of the || so that it runs for each binding. The
            // other way round, one binding that fails to stop would short-circuit the teardown of
            // those after it.
            stillStopping = !tearDownParticipant(binding) || stillStopping;
        }
        for (HostBinding& binding : goneHosts)
        {
            stillStopping = !tearDownHost(binding) || stillStopping;
        }
    }

    // The three buses guests are heard on.
    Providers::GuestAudioRouteConfig config;
    {
        // Read after the sweep, so unwanted bindings are removed even if a bus setting cannot be
        // used.
        const std::wstring_view keys[] = {L"guest.audioRoute.backstageBusId", L"guest.audioRoute.onScreenBusId",
                                          L"guest.audioRoute.coordinatorBusId"};
        std::optional<std::uint32_t> buses[3];
        for (std::size_t index = 0; index < 3; ++index)
        {
            std::wstring text;
            if (RuntimeResult read = ReadCoreTextSetting(core, keys[index], text); read.Failed())
            {
                return read;
            }
            buses[index] = TryMapAudioBusText(text);
        }
        // All three buses have to map, even if no current guest needs one of them. Returning here
        // leaves the wanted bindings running with their previous routes.
        if (!buses[0] || !buses[1] || !buses[2])
        {
            return GuestAudioFailure(RuntimeCode::InvalidArgument, L"native.2f5da75c260cf92a");
        }
        config.backstageBusId = *buses[0];
        config.onScreenBusId = *buses[1];
        config.coordinatorBusId = *buses[2];
    }
    bool autoMonitor = false;
    if (RuntimeResult read = ReadCoreBooleanSetting(core, L"guest.audio.autoMonitorHosts", autoMonitor); read.Failed())
    {
        return read;
    }

    // Desired participants, and the guests whose return taps stay.
    std::map<std::wstring, DesiredGuestBinding> desiredParticipants;
    // Filled only while host audio is enabled. Otherwise it stays empty, and the call below is
    // told to keep no tap at all.
    std::set<std::wstring> keptTaps;
    for (const GuestArea::GuestParticipantRecord& participant : guest.participants)
    {
        const std::wstring id = GuestParticipantAudioSourceId(participant.roomId, participant.id);
        if (id.empty() || !IsLiveParticipant(participant))
        {
            continue;
        }
        if (guest.hostAudioEnabled)
        {
            // Comes before the demand check, so a connected guest keeps the return tap even when
            // nobody asks for that guest's own audio.
            keptTaps.insert(id);
        }
        if (!participantAudioSourceIds.contains(id))
        {
            continue;
        }
        DesiredGuestBinding desired;
        desired.roomId = participant.roomId;
        desired.participantId = participant.id;
        const std::wstring name = GuestArea::TrimGuestText(participant.name);
        // A name of blanks only becomes "Guest audio"; " Ann " becomes "Ann audio".
        desired.displayName = (name.empty() ? std::wstring(L"Guest") : name) + L" audio";
        desired.route.config = config;
        desired.route.stage = participant.stage;
        desired.route.audioEnabled = participant.audioEnabled;
        desired.route.coordinated = participant.coordinator;
        const auto gridRoute = participantGridAudioRoutes.find(id);
        // A guest without a grid route is neither audible nor monitored through the grid.
        // Monitoring also needs the guest's speakerEnabled flag.
        desired.route.gridAudible = gridRoute != participantGridAudioRoutes.end() && gridRoute->second.audible;
        desired.route.gridMonitor = gridRoute != participantGridAudioRoutes.end() &&
                                    gridRoute->second.gridMonitoring && participant.speakerEnabled;
        // A repeated record of the same guest is harmless and the first one wins. Two different
        // guests on one key fail the pass, since they would otherwise share one input and one
        // session.
        const auto [entry, inserted] = desiredParticipants.try_emplace(id, std::move(desired));
        if (!inserted && (entry->second.roomId != participant.roomId || entry->second.participantId != participant.id))
        {
            return GuestAudioFailure(RuntimeCode::Failed, L"native.d5be9617fbe84879");
        }
    }

    RemoveGuestHostReturnAudioTapsExcept(keptTaps);

    // Desired host devices: host inputs on one microphone share a binding.
    std::map<std::wstring, DesiredHostBinding> desiredHosts;
    for (const GuestArea::GuestHostInputRecord& input : guest.hostInputs)
    {
        const bool program = IsProgramHostInput(input, onScreenHostInputIds);
        if (!program && !recordedHostInputIds.contains(input.id))
        {
            continue;
        }
        const std::wstring endpoint = GuestArea::TrimGuestText(input.audioInputId);
        const std::wstring normalized = NormalizeGuestHostAudioEndpointId(endpoint);
        const std::wstring key = GuestHostAudioEndpointBindingKey(endpoint);
        if (normalized.empty() || key.empty())
        {
            continue;
        }
        // The first input on a microphone sets the entry's endpoint and name; later ones only add
        // to its buses and flags. The comparison below fails the pass if two different devices
        // arrive at one key.
        const auto [entry, inserted] = desiredHosts.try_emplace(
            key, DesiredHostBinding{endpoint, normalized, GuestArea::TrimGuestText(input.name), {}, false, false});
        if (!inserted && entry->second.normalizedEndpointId != normalized)
        {
            return GuestAudioFailure(RuntimeCode::Failed, L"native.06b03bd546edc5f2");
        }
        // A recorded-only input has secured its entry by now and must not add to what the program
        // hears or monitors.
        if (!program)
        {
            continue;
        }
        DesiredHostBinding& desired = entry->second;
        const auto route = hostInputGridAudioRoutes.find(input.id);
        const bool routed = route != hostInputGridAudioRoutes.end();
        desired.gridRouted = desired.gridRouted || routed;
        // One input that wants monitoring is enough for the shared microphone. An unrouted input
        // asks for it with speakerEnabled alone; a routed one also needs gridMonitoring, so a
        // routed input without it adds nothing but does not cancel another's wish.
        desired.monitor = desired.monitor || (input.speakerEnabled && (!routed || route->second.gridMonitoring));
        if (!routed || route->second.audible)
        {
            // Buses add up over the inputs: one input on screen and another backstage, both
            // unrouted, give the shared microphone both the on-screen and the backstage bus.
            desired.busIds.insert(input.stage == GuestParticipantStage::OnScreen ? config.onScreenBusId
                                                                                 : config.backstageBusId);
        }
    }

    // A wanted binding whose session is not live is replaced within this pass.
    {
        std::vector<ParticipantBinding> unhealthyParticipants;
        std::vector<HostBinding> unhealthyHosts;
        {
            std::lock_guard lock(guestAudioBindingsMutex);
            for (auto entry = guestParticipantAudioBindings.begin(); entry != guestParticipantAudioBindings.end();)
            {
                // Taking the binding out of the running map is what makes the creation loop below
                // open a new one for the same key.
                if (wantedParticipants.contains(entry->first) && !SessionIsHealthy(catalog, entry->first))
                {
                    unhealthyParticipants.push_back(std::move(entry->second));
                    entry = guestParticipantAudioBindings.erase(entry);
                    continue;
                }
                ++entry;
            }
            for (auto entry = guestHostAudioBindings.begin(); entry != guestHostAudioBindings.end();)
            {
                if (wantedHosts.contains(entry->first) && !SessionIsHealthy(catalog, entry->first))
                {
                    unhealthyHosts.push_back(std::move(entry->second));
                    entry = guestHostAudioBindings.erase(entry);
                    continue;
                }
                ++entry;
            }
        }
        for (ParticipantBinding& binding : unhealthyParticipants)
        {
            // The result can be ignored: a binding that did not stop is now in the retiring map,
            // where the next step finds it and decides whether the pass can go on.
            tearDownParticipant(binding);
        }
        for (HostBinding& binding : unhealthyHosts)
        {
            tearDownHost(binding);
        }
    }

    // A wanted id still retiring is retried before it is opened again.
    for (const std::wstring& key : wantedParticipants)
    {
        // Holds the binding while it is out of the map and the lock is released. If the teardown
        // fails, it goes back into the retiring map.
        std::optional<ParticipantBinding> retiring;
        {
            std::lock_guard lock(guestAudioBindingsMutex);
            if (auto found = retiringGuestParticipantAudioBindings.extract(key))
            {
                retiring = std::move(found.mapped());
            }
        }
        // The new binding would use the same id for its session and graph input, so the pass ends
        // here while the old one has not stopped. Bindings that are already running stay as they
        // are.
        if (retiring && !tearDownParticipant(*retiring))
        {
            return GuestAudioFailure(RuntimeCode::Failed, L"native.3e69bdff609a02ca");
        }
    }
    for (const std::wstring& key : wantedHosts)
    {
        std::optional<HostBinding> retiring;
        {
            std::lock_guard lock(guestAudioBindingsMutex);
            if (auto found = retiringGuestHostAudioBindings.extract(key))
            {
                retiring = std::move(found.mapped());
            }
        }
        if (retiring && !tearDownHost(*retiring))
        {
            return GuestAudioFailure(RuntimeCode::Failed, L"native.fbf7401155300355");
        }
    }

    // Creation and updates run with the maps locked; teardowns never do.
    std::map<std::wstring, ParticipantBinding> newParticipants;
    // New bindings stay in these local maps until creation and updates have both succeeded. That
    // lets a rollback remove just what this pass made and leave older bindings running.
    std::map<std::wstring, HostBinding> newHosts;
    std::unique_lock bindingsLock(guestAudioBindingsMutex);
    const auto rollBack = [&]
    {
        // failCreation has already unlocked by the time it calls this, and unlocking a unique_lock
        // that does not own its mutex throws. The lock has to be free because a failed teardown
        // takes it again.
        if (bindingsLock.owns_lock())
        {
            bindingsLock.unlock();
        }
        for (auto& [key, binding] : newParticipants)
        {
            tearDownParticipant(binding);
        }
        for (auto& [key, binding] : newHosts)
        {
            tearDownHost(binding);
        }
        newParticipants.clear();
        newHosts.clear();
    };
    // The session gets a plain pointer to the sink, so the shared pointer stored in the binding is
    // what keeps the sink alive. If activation fails, the session already exists; the caller's
    // failCreation destroys it.
    const auto startSession = [&](const Core::SourceDefinitionRecord& source, Av::IRuntimeAudioSink* sink)
    {
        Providers::SourceProviderSessionSnapshot created;
        Providers::SourceProviderResult started = catalog.CreateSession(
            source, Providers::ToProviderSettings(source.settings), nullptr, sink, created, {});
        if (started.Succeeded())
        {
            started = catalog.ActivateSession(source.id, Providers::kSourceProviderLiveView);
        }
        return started.Failed() ? SourceProviderResultToRuntime(started) : RuntimeOk();
    };
    // A creation that failed: what it made goes, the pass's new bindings with it.
    const auto failCreation = [&](RuntimeResult failure, const std::wstring& key,
                                  const std::shared_ptr<Av::IRuntimeAudioSink>& sink, bool registered)
    {
        bindingsLock.unlock();
        // The cleanup follows how far creation got. With a sink the full teardown runs, with only
        // a registered input that input is removed, and if RegisterInput itself threw there is
        // nothing of this key to take back.
        if (sink)
        {
            TryDestroyGuestAudioProviderBinding(key, sink);
        }
        else if (registered)
        {
            try
            {
                graph.RemoveInput(key);
            }
            catch (...)
            {
            }
        }
        rollBack();
        return failure;
    };

    // One copy serves the monitor defaults of the whole pass. The filter step reads the domain
    // state afresh, because seeding may have changed it in the meantime.
    const Core::DomainSnapshot domain = core.DomainState();
    for (const auto& [key, desired] : desiredParticipants)
    {
        if (const auto running = guestParticipantAudioBindings.find(key); running != guestParticipantAudioBindings.end())
        {
            // A running binding for the same guest is kept here and updated further down. The same
            // key held by another guest undoes the pass's new bindings and fails.
            if (running->second.roomId == desired.roomId && running->second.participantId == desired.participantId)
            {
                continue;
            }
            rollBack();
            return GuestAudioFailure(RuntimeCode::Failed, L"native.ApplicationSession.dba5f6b0b536");
        }
        bool registered = false;
        std::shared_ptr<Av::IRuntimeAudioSink> sink;
        try
        {
            // The input is registered first because the following steps address it by key. The
            // session starts last, so route, monitor send and filters are in place before its
            // audio arrives.
            graph.RegisterInput(MakeRuntimeAudioInput(key, desired.displayName, {}, kGuestOrigin, kGuestInputPolicy,
                                                      true, graph.Snapshot(), kGuestDeliveryFlags));
            registered = true;
            sink = std::make_shared<Providers::RuntimeAudioGraphSink>(&graph, key, desired.route);
            ApplyMonitorDefault(graph, domain, key);
            Core::CoreResult filtered;
            {
                // Held over both seeding and building the chain, so nobody else holding this mutex
                // can change filters in between. It is taken while guestAudioMutex and
                // guestAudioBindingsMutex are held; taking them in the opposite order elsewhere
                // could deadlock.
                std::lock_guard filterLock(filterEditMutex);
                filtered = ApplyGuestAudioFilters(graph, core, key);
            }
            if (filtered.Failed())
            {
                return failCreation(CoreResultToRuntimeStatus(filtered), key, sink, registered);
            }
            if (RuntimeResult started = startSession(ParticipantSource(desired, key), sink.get()); started.Failed())
            {
                return failCreation(std::move(started), key, sink, registered);
            }
            newParticipants.insert_or_assign(key, ParticipantBinding{desired.roomId, desired.participantId, key, sink});
        }
        catch (const Audio::AudioException& failure)
        {
            return failCreation(AudioFailureStatus(failure), key, sink, registered);
        }
        catch (...)
        {
            return failCreation(GuestAudioFailure(RuntimeCode::Failed, L"native.b08e5c43d3b063d1"), key, sink,
                                registered);
        }
    }

    for (const auto& [key, desired] : desiredHosts)
    {
        if (const auto running = guestHostAudioBindings.find(key); running != guestHostAudioBindings.end())
        {
            // The normalized ids are compared, so a different spelling of the same device does not
            // count as a change.
            if (running->second.normalizedEndpointId == desired.normalizedEndpointId)
            {
                continue;
            }
            rollBack();
            return GuestAudioFailure(RuntimeCode::Failed, L"native.ApplicationSession.5645b2ca287c");
        }
        bool registered = false;
        std::shared_ptr<Av::IRuntimeAudioSink> sink;
        try
        {
            // Taken before the input is registered and used both for resolving the device name and
            // for building the input, so both see the same state of the graph.
            const Audio::AudioGraphSnapshot snapshot = graph.Snapshot();
            graph.RegisterInput(MakeRuntimeAudioInput(
                key, ResolveCaptureEndpointDisplayName(snapshot, desired.endpointId, desired.displayName),
                ExplicitCapturePhysicalInputId(desired.endpointId), kHostInputOrigin, kGuestInputPolicy, true,
                snapshot, kHostDeliveryFlags));
            registered = true;
            ApplyMonitorDefault(graph, domain, key);
            // Set before the session starts, so the microphone is not heard on a wrong bus at
            // first. For a recorded-only microphone the set is empty.
            Providers::ConfigureExactAudioInputBusSends(graph, key, desired.busIds);
            sink = std::make_shared<Providers::RuntimeAudioGraphSink>(&graph, key);
            if (RuntimeResult started = startSession(HostSource(desired, key), sink.get()); started.Failed())
            {
                return failCreation(std::move(started), key, sink, registered);
            }
            newHosts.insert_or_assign(
                key, HostBinding{desired.endpointId, desired.normalizedEndpointId, key, desired.busIds, sink, false});
        }
        catch (const Audio::AudioException& failure)
        {
            return failCreation(AudioFailureStatus(failure), key, sink, registered);
        }
        catch (...)
        {
            return failCreation(GuestAudioFailure(RuntimeCode::Failed, L"native.b08e5c43d3b063d1"), key, sink,
                                registered);
        }
    }

    // Running bindings take the pass's names, routes and buses; a failure puts back
    // what was changed.
    {
        // Undo lists for the running bindings, holding the earlier routes and bus sets. Display
        // names are not listed; the next pass writes them again.
        std::vector<std::pair<std::shared_ptr<Providers::RuntimeAudioGraphSink>, Providers::GuestAudioRouteState>>
            changedRoutes;
        std::vector<std::pair<std::wstring, std::set<Audio::AudioBusId>>> changedBuses;
        try
        {
            for (const auto& [key, desired] : desiredParticipants)
            {
                // Bindings made in this pass are not in the running map yet, so they are passed
                // over. They were created with the current route already.
                const auto running = guestParticipantAudioBindings.find(key);
                if (running == guestParticipantAudioBindings.end())
                {
                    continue;
                }
                const auto sink = std::dynamic_pointer_cast<Providers::RuntimeAudioGraphSink>(running->second.audioSink);
                // Throwing leads into the same undo path as a graph failure, so routes changed
                // earlier in this loop are put back as well.
                if (!sink)
                {
                    throw Audio::AudioException("Guest audio sink ownership is invalid.",
                                                Audio::AudioErrorCode::InvalidState);
                }
                graph.SetInputDisplayName(key, desired.displayName);
                const Providers::GuestAudioRouteState applied = sink->GuestRouteState();
                if (!Providers::GuestAudioRouteStateEqual(applied, desired.route))
                {
                    // The old route is noted before the change, so a ConfigureGuestAudioRoute that
                    // throws halfway is undone too.
                    changedRoutes.emplace_back(sink, applied);
                    sink->ConfigureGuestAudioRoute(desired.route);
                }
            }
            const Audio::AudioGraphSnapshot snapshot = graph.Snapshot();
            for (const auto& [key, desired] : desiredHosts)
            {
                const auto running = guestHostAudioBindings.find(key);
                if (running == guestHostAudioBindings.end())
                {
                    continue;
                }
                graph.SetInputDisplayName(
                    key, ResolveCaptureEndpointDisplayName(snapshot, desired.endpointId, desired.displayName));
                if (running->second.busIds != desired.busIds)
                {
                    changedBuses.emplace_back(key, running->second.busIds);
                    Providers::ConfigureExactAudioInputBusSends(graph, key, desired.busIds);
                    // Stored only once the graph has accepted the sends, so that the comparison
                    // above works against what was really applied in the next pass.
                    running->second.busIds = desired.busIds;
                }
            }
        }
        catch (...)
        {
            // Kept aside because the undo steps below have try blocks of their own. It is rethrown
            // at the end only to tell audio failures from others when choosing the result.
            const std::exception_ptr failure = std::current_exception();
            for (const auto& [key, buses] : changedBuses)
            {
                try
                {
                    Providers::ConfigureExactAudioInputBusSends(graph, key, buses);
                }
                catch (...)
                {
                }
                // The record is set back even if the graph refused the old buses. The bindings
                // lock is still held here, which this map access needs.
                if (const auto running = guestHostAudioBindings.find(key); running != guestHostAudioBindings.end())
                {
                    running->second.busIds = buses;
                }
            }
            for (const auto& [sink, route] : changedRoutes)
            {
                try
                {
                    sink->ConfigureGuestAudioRoute(route);
                }
                catch (...)
                {
                }
            }
            // Comes after the undo because it releases the bindings lock. It removes the inputs
            // and sessions that this pass created.
            rollBack();
            try
            {
                std::rethrow_exception(failure);
            }
            catch (const Audio::AudioException& audioFailure)
            {
                return AudioFailureStatus(audioFailure);
            }
            catch (...)
            {
                return GuestAudioFailure(RuntimeCode::Failed, L"native.6611b3fa2b25851b");
            }
        }
    }

    for (auto& [key, binding] : newParticipants)
    {
        // The key cannot be taken: creation skipped keys that were already running, and the lock
        // has been held without a break since that check.
        guestParticipantAudioBindings.try_emplace(key, std::move(binding));
    }
    for (auto& [key, binding] : newHosts)
    {
        guestHostAudioBindings.try_emplace(key, std::move(binding));
    }
    newParticipants.clear();
    newHosts.clear();
    bindingsLock.unlock();

    // From here on nothing is rolled back. A failure is reported while the new bindings stay, and
    // the next pass sets monitoring and exclusions again.
    try
    {
        for (const auto& [key, desired] : desiredHosts)
        {
            std::lock_guard lock(guestAudioBindingsMutex);
            const auto running = guestHostAudioBindings.find(key);
            if (running == guestHostAudioBindings.end())
            {
                continue;
            }
            HostBinding& binding = running->second;
            // Grid routing and auto-monitoring own monitor 0; when both let go it is
            // switched off once and then left to the user.
            if (autoMonitor || desired.gridRouted || binding.monitorSendManaged)
            {
                // Example for grid routing with autoMonitor off: while the microphone is routed,
                // the send follows desired.monitor and the flag below is set. In the first pass
                // without a route the flag still leads in here and switches the send off; the flag
                // is then cleared, and the pass after that makes no call.
                graph.ConfigureInputMonitorSend(key, 0, 1.0f, (autoMonitor || desired.gridRouted) && desired.monitor,
                                                false, false, 0.0f, true);
            }
            binding.monitorSendManaged = desired.gridRouted;
        }

        // A microphone only host inputs with their audio off use is left out of every
        // guest's return.
        const Audio::AudioGraphSnapshot snapshot = graph.Snapshot();
        // A microphone can land in both sets, since each host input votes with its own audio flag.
        // All host inputs are counted, including those without a binding.
        std::set<std::wstring> enabled;
        std::set<std::wstring> disabled;
        for (const GuestArea::GuestHostInputRecord& input : guest.hostInputs)
        {
            std::wstring endpoint = input.audioInputId;
            // An unset microphone or "default" stands for the current default input device, so it
            // has to be resolved before it can be compared with explicitly chosen ones. If no
            // available default exists, the host input has no say.
            if (GuestArea::TrimGuestText(endpoint).empty() || TextEqualsInvariant(endpoint, L"default"))
            {
                const auto fallback =
                    std::find_if(snapshot.endpoints.endpoints.begin(), snapshot.endpoints.endpoints.end(),
                                 [](const Audio::AudioEndpointInfo& info)
                                 { return info.flow == Audio::AudioEndpointFlow::Input && info.available &&
                                          info.isDefault; });
                if (fallback == snapshot.endpoints.endpoints.end())
                {
                    continue;
                }
                endpoint = fallback->id;
            }
            std::wstring physical = ExplicitCapturePhysicalInputId(endpoint);
            // Empty ids must stay out of the sets. Otherwise graph inputs without a physical
            // device would match them and could be excluded by mistake.
            if (!physical.empty())
            {
                (input.audioEnabled ? enabled : disabled).insert(std::move(physical));
            }
        }
        std::set<std::wstring> excluded;
        for (const Audio::AudioInputGraphSnapshot& input : snapshot.inputs)
        {
            // If one host input has audio on and another has it off on the same microphone, it is
            // in both sets and stays in the return. If only the second uses it, each graph input
            // on that device is excluded, including inputs that do not belong to guest audio.
            if (disabled.contains(input.physicalInputId) && !enabled.contains(input.physicalInputId))
            {
                excluded.insert(input.id);
            }
        }
        ReplaceGuestReturnAudioExclusions(std::move(excluded));
    }
    catch (const Audio::AudioException& failure)
    {
        return AudioFailureStatus(failure);
    }
    catch (...)
    {
        return GuestAudioFailure(RuntimeCode::Failed, L"native.e6a1f1ec1fa0803c");
    }

    // Reported only now, so a leftover that is slow to stop does not hold up the wanted bindings.
    // They are all in place at this point, and the next pass tries the leftover again.
    if (stillStopping)
    {
        return GuestAudioFailure(RuntimeCode::Failed, L"native.ffc06b4af42d6c2d");
    }
    return RuntimeOk();
}

// Gives every retiring binding one last try and returns the sinks of those that still do not stop.
// They are no longer tracked here afterwards, so the caller has to keep the returned sinks alive
// for as long as their sessions may use them.
std::vector<std::pair<std::wstring, std::shared_ptr<Av::IRuntimeAudioSink>>>
ApplicationSession::TakeStuckGuestAudioSinks() noexcept
{
    std::vector<std::pair<std::wstring, std::shared_ptr<Av::IRuntimeAudioSink>>> stuck;
    try
    {
        std::lock_guard passLock(guestAudioMutex);
        std::vector<std::pair<std::wstring, std::shared_ptr<Av::IRuntimeAudioSink>>> retiring;
        {
            std::lock_guard lock(guestAudioBindingsMutex);
            // Only key and sink are needed for the retry. Both maps are emptied under the same
            // lock, before the teardowns run without it.
            for (auto& [key, binding] : retiringGuestParticipantAudioBindings)
            {
                retiring.emplace_back(key, std::move(binding.audioSink));
            }
            for (auto& [key, binding] : retiringGuestHostAudioBindings)
            {
                retiring.emplace_back(key, std::move(binding.audioSink));
            }
            retiringGuestParticipantAudioBindings.clear();
            retiringGuestHostAudioBindings.clear();
        }
        for (auto& [key, sink] : retiring)
        {
            if (!TryDestroyGuestAudioProviderBinding(key, sink))
            {
                stuck.emplace_back(key, std::move(sink));
            }
        }
    }
    catch (...)
    {
    }
    return stuck;
}

// Tears down running and retiring bindings alike. Those that do not stop end up in the retiring
// maps, where a later pass, another shutdown or TakeStuckGuestAudioSinks picks them up. Must not
// be called with guestAudioMutex held, as it takes that mutex itself.
void ApplicationSession::ShutdownGuestAudioRuntimeBindings() noexcept
{
    try
    {
        std::lock_guard passLock(guestAudioMutex);
        std::map<std::wstring, ParticipantBinding> participants;
        std::map<std::wstring, HostBinding> hosts;
        {
            std::lock_guard lock(guestAudioBindingsMutex);
            participants.swap(guestParticipantAudioBindings);
            hosts.swap(guestHostAudioBindings);
            // merge moves over only keys that are not present yet. A retiring entry whose key is
            // also running would stay behind in its own map.
            participants.merge(retiringGuestParticipantAudioBindings);
            hosts.merge(retiringGuestHostAudioBindings);
        }
        for (auto& [key, binding] : participants)
        {
            if (!TryDestroyGuestAudioProviderBinding(key, binding.audioSink))
            {
                // The lock is taken just for putting the binding back, so the maps stay readable
                // for others during the waits.
                std::lock_guard lock(guestAudioBindingsMutex);
                retiringGuestParticipantAudioBindings.insert_or_assign(key, std::move(binding));
            }
        }
        for (auto& [key, binding] : hosts)
        {
            if (!TryDestroyGuestAudioProviderBinding(key, binding.audioSink))
            {
                std::lock_guard lock(guestAudioBindingsMutex);
                retiringGuestHostAudioBindings.insert_or_assign(key, std::move(binding));
            }
        }
    }
    catch (...)
    {
    }
}

} // namespace Orvex::Native::Runtime
