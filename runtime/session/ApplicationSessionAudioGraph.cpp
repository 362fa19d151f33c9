// The audio graph as the host reads it: the mix graph's own snapshot completed from
// the workspace, the settings and the source providers (states, fades, critical
// inputs and the inactive inputs scenes refer to), the audio inputs of every scene of
// the active collection, and the latest meter frame with its layout revision.

#include "runtime/session/ApplicationSessionAudioGraph.h"

#include "foundation/text/CodePointCase.h"
#include "foundation/text/WideClasses.h"
#include "runtime/audio/AudioException.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/settings/CoreSettingsCatalog.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/media/providers/SourceProviderSession.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/AudioFailureCode.h"
#include "runtime/session/PersistedAudioControls.h"
#include "runtime/session/UiLocalization.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace Orvex::Native::Runtime
{

namespace
{

// Builds the host's view of the audio graph in ordered passes over one snapshot. The graph's own
// inputs first receive a status class, activity and provider state; inactive sources are then
// appended, so that the later passes for fades, critical scope and alerts cover both groups.
// Lookups return pointers into the domain snapshot, which the calling method keeps alive through a
// shared pointer. Scene input lists are built separately, from the ids in a finished snapshot.
// Meter frames take their own path, where three revisions are folded into one layout revision
// guarded by a mutex.
constexpr std::uint32_t kFadeUseIn = 0x100;
constexpr std::uint32_t kFadeUseOut = 0x200;
constexpr std::uint32_t kFadeExcludeIn = 0x400;
constexpr std::uint32_t kFadeExcludeOut = 0x800;
// Set in each word FadeWord builds, so a source with all four switches off still yields a nonzero
// word and can be told apart from an input whose flags were not filled in.
constexpr std::uint32_t kFadeKnown = 0x1000;
// The two mixer bits are inverted: they are set when the mixer-wide default is off, so a mixer
// with both fades on adds nothing to the word.
constexpr std::uint32_t kMixerFadeInOff = 0x2000;
constexpr std::uint32_t kMixerFadeOutOff = 0x4000;

// These numbers differ from the provider health numbers that ApplyProviderState switches on.
// Health 3 becomes activity 1, 4 stays 4, 5 becomes 3, 6 becomes 5 and 7 becomes 2.
constexpr std::uint32_t kActivityActive = 1;
constexpr std::uint32_t kActivityInactive = 2;
constexpr std::uint32_t kActivityUnavailable = 3;
constexpr std::uint32_t kActivityStarting = 4;
constexpr std::uint32_t kActivityFailed = 5;

// The control policy of an entry that stands for a camera grid that is not running.
constexpr std::uint32_t kSceneReferencedGridPolicy = 5;

bool IsKind(const Core::SourceDefinitionRecord& source, Core::SourceType kind) noexcept
{
    // The record stores the kind as a plain number, so a value outside the enum simply matches no
    // kind.
    return source.source_type_value == static_cast<std::uint32_t>(kind);
}

const Core::SourceSettingRecord* FindSetting(const std::vector<Core::SourceSettingRecord>& settings,
                                             std::wstring_view key) noexcept
{
    // With duplicate keys the first one wins. The returned pointer refers into the vector and
    // lasts only as long as the vector is unchanged.
    const auto found = std::find_if(settings.begin(), settings.end(),
                                    [key](const Core::SourceSettingRecord& setting) { return setting.key == key; });
    return found == settings.end() ? nullptr : &*found;
}

bool SourceSettingBoolean(const std::vector<Core::SourceSettingRecord>& settings, std::wstring_view key) noexcept
{
    const Core::SourceSettingRecord* setting = FindSetting(settings, key);
    // A missing key, a value of another kind and a stored false all give false, so callers cannot
    // tell them apart.
    return setting != nullptr && setting->value.kind == Core::SettingValueKind::Boolean && setting->value.booleanValue;
}

std::wstring SourceSettingText(const std::vector<Core::SourceSettingRecord>& settings, std::wstring_view key)
{
    const Core::SourceSettingRecord* setting = FindSetting(settings, key);
    return setting != nullptr && setting->value.kind == Core::SettingValueKind::Text ? setting->value.textValue
                                                                                     : std::wstring();
}

const Core::SourceDefinitionRecord* FindSource(const Core::DomainSnapshot& domain, std::wstring_view id) noexcept
{
    // A linear scan whose result points into the snapshot; the caller must hold the snapshot for
    // as long as it uses the pointer.
    const auto found = std::find_if(domain.source_definitions.begin(), domain.source_definitions.end(),
                                    [id](const Core::SourceDefinitionRecord& source) { return source.id == id; });
    return found == domain.source_definitions.end() ? nullptr : &*found;
}

const Core::CollectionRecord* ActiveCollection(const Core::DomainSnapshot& domain) noexcept
{
    const auto found = std::find_if(domain.collections.begin(), domain.collections.end(),
                                    [](const Core::CollectionRecord& collection) { return collection.is_active; });
    return found == domain.collections.end() ? nullptr : &*found;
}

// Enabled itself and in every group item above it; a cycle of groups counts as off.
bool IsSceneItemEffectivelyEnabled(const Core::DomainSnapshot& domain, const Core::SceneItemRecord& item)
{
    // Climbs from the item to its outermost group. An enabled item inside a disabled group gives
    // false on the second turn.
    const Core::SceneItemRecord* current = &item;
    std::unordered_set<std::wstring> seen;
    while (current != nullptr)
    {
        // The insert fails when an id comes round again, which ends a cycle of groups that would
        // otherwise loop forever.
        if (!current->is_enabled || !seen.insert(current->id).second)
        {
            return false;
        }
        if (current->parent_group_item_id.empty())
        {
            return true;
        }
        // The parent is looked up by id among the items of the whole domain, not just those of the
        // item's own scene.
        const auto parent = std::find_if(domain.scene_items.begin(), domain.scene_items.end(),
                                         [&](const Core::SceneItemRecord& candidate)
                                         { return candidate.id == current->parent_group_item_id; });
        current = parent == domain.scene_items.end() ? nullptr : &*parent;
    }
    // Reached when a parent id names no existing item. The chain ends there and the item counts as
    // enabled, since everything found above it was on.
    return true;
}

std::uint32_t StatusClassOfOrigin(Audio::AudioInputOriginKind origin) noexcept
{
    // Origins 2 and 3 share class 3, 4 keeps its own class, 5 to 8 share class 2, and the rest, 1
    // included, fall to class 1. Entries appended for inactive sources use origin 1 with class 1,
    // in line with this mapping.
    switch (origin)
    {
    case 2:
    case 3:
        return 3;
    case 4:
        return 4;
    case 5:
    case 6:
    case 7:
    case 8:
        return 2;
    default:
        return 1;
    }
}

std::uint32_t ClampedScope(std::int64_t value) noexcept
{
    // The clamp runs on the 64-bit value before it is narrowed. A stored 4294967297 becomes 2,
    // where narrowing first would have wrapped it to 1; a stored -1 becomes 0.
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(value, 0, 2));
}

// The provider's word for the state, else the listed key's text.
std::wstring HealthText(const Providers::SourceProviderHealthSnapshot& health, const wchar_t* fallbackKey)
{
    // An empty status text selects the fallback even if the provider supplied a message key. With
    // a status text present, the key's localized message is preferred over the text itself.
    if (health.statusText.empty())
    {
        return UiMessage(fallbackKey);
    }
    return health.messageKey.empty() ? health.statusText : UiMessage(health.messageKey);
}

void ApplyProviderState(const Providers::SourceProviderSessionSnapshot& session, Audio::AudioInputGraphSnapshot& input)
{
    // Activity, presence and text are written together so that one case cannot leave a mix of old
    // and new values.
    const auto set = [&](std::uint32_t activity, bool available, std::wstring text)
    {
        input.activity = activity;
        input.present = available;
        input.state = std::move(text);
    };
    // Active is the one outcome that marks the input as present. Health 3 and 7 use a fixed text,
    // while 4, 5 and 6 let the provider's own wording through.
    switch (static_cast<std::uint32_t>(session.health.state))
    {
    case 3:
        set(kActivityActive, true, UiMessage(L"native.92340695899bd2d8"));
        break;
    case 4:
        set(kActivityStarting, false, HealthText(session.health, L"native.677042893b0ed93d"));
        break;
    case 5:
        set(kActivityUnavailable, false, HealthText(session.health, L"native.3da849afa5bf7071"));
        break;
    case 6:
        set(kActivityFailed, false, HealthText(session.health, L"native.c377c511e2f6820a"));
        break;
    case 7:
        set(kActivityInactive, false, UiMessage(L"native.ac7c949f1211b781"));
        break;
    // For other health values the session state decides: a live session counts as active, and a
    // session in another state is shown as starting.
    default:
        if (session.state == Providers::SourceProviderSessionState::Live)
        {
            set(kActivityActive, true, UiMessage(L"native.ApplicationSession.cba5bbc9f043"));
        }
        else
        {
            set(kActivityStarting, false, UiMessage(L"native.aeed4d26bb5f0c31"));
        }
        break;
    }
}

std::uint32_t FadeWord(Audio::SceneAudioFadeSettings fade, std::uint32_t defaultBits) noexcept
{
    // The mixer defaults arrive as ready-made bits and are merged unchanged. A source that uses
    // only fade-in, under a mixer whose fade-out default is off, gives 0x100 + 0x1000 + 0x4000 =
    // 0x5100.
    return (fade.useFadeIn ? kFadeUseIn : 0u) | (fade.useFadeOut ? kFadeUseOut : 0u) |
           (fade.excludeFadeIn ? kFadeExcludeIn : 0u) | (fade.excludeFadeOut ? kFadeExcludeOut : 0u) | kFadeKnown |
           defaultBits;
}

// Whether an endpoint of the flow that the entry's "endpointId" names is present.
bool EndpointAvailable(const Audio::AudioEndpointCatalogSnapshot& catalog, Audio::AudioEndpointFlow flow,
                       const std::wstring& endpointId)
{
    return std::any_of(catalog.endpoints.begin(), catalog.endpoints.end(),
                       [&](const Audio::AudioEndpointInfo& endpoint)
                       {
                           // An unplugged endpoint or one of the opposite flow is passed over even
                           // when its id matches.
                           if (endpoint.flow != flow || !endpoint.available)
                           {
                               return false;
                           }
                           // Only the catalog's id is lowered here, so the caller must pass an id
                           // that is already lower case. The word "default" is compared with the
                           // endpoint's default mark rather than its id.
                           return endpointId == L"default" ? endpoint.isDefault
                                                           : Core::Text::LowerCodePoints(endpoint.id) == endpointId;
                       });
}

} // namespace

std::int64_t SourceSettingInt64(const std::vector<Core::SourceSettingRecord>& settings, const std::wstring& key,
                                std::int64_t fallback)
{
    const Core::SourceSettingRecord* setting = FindSetting(settings, key);
    // Values are not converted between kinds: a number stored as text or as a double gives the
    // fallback.
    return setting != nullptr && setting->value.kind == Core::SettingValueKind::Int64 ? setting->value.int64Value
                                                                                      : fallback;
}

Audio::SceneAudioFadeSettings SourceSceneAudioFadeSettings(const Core::SourceDefinitionRecord& source)
{
    // Missing switches read as false, so a source that has no fade settings produces a word
    // holding just the known bit and the mixer bits.
    Audio::SceneAudioFadeSettings fade;
    fade.useFadeIn = SourceSettingBoolean(source.settings, L"audio.fade.useIn");
    fade.useFadeOut = SourceSettingBoolean(source.settings, L"audio.fade.useOut");
    fade.excludeFadeIn = SourceSettingBoolean(source.settings, L"audio.fade.excludeIn");
    fade.excludeFadeOut = SourceSettingBoolean(source.settings, L"audio.fade.excludeOut");
    return fade;
}

void CollectSceneAudioSourceIds(const Core::DomainSnapshot& domain, const std::wstring& layoutId,
                                const std::wstring& sceneId, std::set<std::wstring>& visitedScenes,
                                std::set<std::wstring>& sourceIds, const std::set<std::wstring>* knownInputIds)
{
    // This guard ends the recursion. An empty id, which is what a scene source without a "sceneId"
    // text yields, a scene already walked and an id with no scene record all add nothing.
    if (sceneId.empty() || visitedScenes.contains(sceneId) ||
        std::none_of(domain.scenes.begin(), domain.scenes.end(),
                     [&](const Core::SceneRecord& scene) { return scene.id == sceneId; }))
    {
        return;
    }
    // Marked before the items are walked, so a scene that contains itself, directly or through
    // another scene, is stopped by the guard instead of recursing without end.
    visitedScenes.insert(sceneId);
    for (const Core::SceneItemRecord& item : domain.scene_items)
    {
        // A disabled item does not lead into its nested scene, but it does not mark that scene as
        // visited either, so another enabled item can still bring it in.
        if (item.scene_id != sceneId || item.source_id.empty() || !IsSceneItemEffectivelyEnabled(domain, item))
        {
            continue;
        }
        const Core::SourceDefinitionRecord* source = FindSource(domain, item.source_id);
        // Groups are skipped as sources, while the items inside them are records of their own in
        // the same list and are judged in their own turn.
        if (source == nullptr || IsKind(*source, Core::SourceType::Group) ||
            IsKind(*source, Core::SourceType::VirtualSet) || IsKind(*source, Core::SourceType::Multilayer))
        {
            continue;
        }
        if (IsKind(*source, Core::SourceType::Scene))
        {
            // The same two sets go down the recursion, so nested results merge. A scene holding a
            // microphone and a nested scene with a camera yields both ids, and an id met twice is
            // kept once.
            CollectSceneAudioSourceIds(domain, layoutId, SourceSettingText(source->settings, L"sceneId"), visitedScenes,
                                       sourceIds, knownInputIds);
            continue;
        }
        if (knownInputIds == nullptr || knownInputIds->contains(item.source_id))
        {
            sourceIds.insert(item.source_id);
        }
    }
}

void AppendSceneReferencedInactiveAudioInputs(const Core::DomainSnapshot& domain,
                                              const std::vector<Providers::SourceProviderCatalogEntry>& providers,
                                              Audio::AudioGraphSnapshot& snapshot)
{
    // Capabilities are indexed once by provider key for the loop over sources below; if a key is
    // listed twice, the later entry counts.
    std::unordered_map<std::wstring, std::uint32_t> capabilities;
    for (const Providers::SourceProviderCatalogEntry& provider : providers)
    {
        capabilities[provider.providerKey] = provider.capabilities;
    }
    // Being placed means that some item in some scene names the source. Items that are turned off
    // count too, unlike in CollectSceneAudioSourceIds.
    std::unordered_set<std::wstring> placed;
    for (const Core::SceneItemRecord& item : domain.scene_items)
    {
        if (!item.source_id.empty())
        {
            placed.insert(item.source_id);
        }
    }
    // Ids the graph already reports are collected so that a running input does not get a second,
    // inactive entry.
    std::unordered_set<std::wstring> inputs;
    for (const Audio::AudioInputGraphSnapshot& input : snapshot.inputs)
    {
        inputs.insert(input.id);
    }

    for (const Core::SourceDefinitionRecord& source : domain.source_definitions)
    {
        if (source.id.empty() || inputs.contains(source.id))
        {
            continue;
        }
        // A source that no scene places is still listed when its critical scope is 2, because its
        // absence must be able to raise an alert.
        if (!placed.contains(source.id) && SourceSettingInt64(source.settings, L"audio.criticalScope", 0) != 2)
        {
            continue;
        }
        // A camera grid is admitted by its kind alone; other sources need a registered provider
        // with the audio capability, so an unknown provider key leaves them out.
        const bool grid = IsKind(source, Core::SourceType::DynamicCameraGrid);
        const auto provider = capabilities.find(source.provider_key);
        const bool producesAudio =
            provider != capabilities.end() && (provider->second & Providers::kSourceProviderProducesAudio) != 0;
        if (!grid && !producesAudio)
        {
            continue;
        }

        Audio::AudioInputGraphSnapshot entry;
        entry.id = source.id;
        entry.displayName = source.name.empty() ? std::wstring(L"Audio input") : source.name;
        entry.originKind = 1;
        entry.controlPolicy = 1;
        entry.statusClass = 1;
        // The entry starts as inactive yet present; the endpoint check below can still lower it to
        // unavailable.
        entry.activity = kActivityInactive;
        entry.state = UiMessage(L"native.ApplicationSession.7e3a9cedb0e9");
        // A source that is not running has no format of its own to report, so the graph's format
        // stands in.
        entry.format = snapshot.format;
        entry.present = true;

        const bool inputDevice = source.provider_key == L"AudioInput";
        if (inputDevice || source.provider_key == L"AudioOutput")
        {
            // Trimmed and lowered to meet the requirement of EndpointAvailable. A blank setting
            // then becomes the default endpoint of the matching flow.
            std::wstring endpoint = Core::Text::TrimLowerCodePoints(SourceSettingText(source.settings, L"endpointId"));
            if (endpoint.empty())
            {
                endpoint = L"default";
            }
            const Audio::AudioEndpointFlow flow =
                inputDevice ? Audio::AudioEndpointFlow::Input : Audio::AudioEndpointFlow::Output;
            if (!EndpointAvailable(snapshot.endpoints, flow, endpoint))
            {
                entry.present = false;
                entry.activity = kActivityUnavailable;
                entry.state = UiMessage(L"native.ca184496974204a0");
            }
        }
        // Must come before the grid block, which overwrites part of the stored controls, and
        // before the meter copies the mute state.
        PopulatePersistedAudioInputControls(source, entry);
        if (grid)
        {
            entry.controlPolicy = kSceneReferencedGridPolicy;
            entry.muted = SourceSettingBoolean(source.settings, L"audio.muted");
            for (Audio::AudioRouteSend& send : entry.routeSends)
            {
                send.muted = false;
                send.solo = false;
            }
            // All monitor sends are first closed and the first one is then reopened, so a grid
            // entry is heard through monitor 0 at most. Without a true "audio.grid.monitoring"
            // setting that send is enabled but muted.
            for (Audio::AudioMonitorSend& send : entry.monitorSends)
            {
                send.enabled = false;
                send.muted = true;
            }
            entry.monitorSends[0].enabled = true;
            entry.monitorSends[0].muted = !SourceSettingBoolean(source.settings, L"audio.grid.monitoring");
            entry.monitorRoutes.fill(false);
            entry.monitorRoutes[0] = true;
        }
        // Copied last, because the grid block may have replaced the mute state.
        entry.meter.muted = entry.muted;
        snapshot.inputs.push_back(std::move(entry));
    }
}

RuntimeResult ApplicationSession::CopyAudioGraphSnapshot(Audio::AudioGraphSnapshot& snapshot) const
{
    if (!audioGraphSession)
    {
        return MakeResult(RuntimeCode::Failed, L"Native Audio is unavailable.");
    }
    try
    {
        // The caller's snapshot is replaced here, before the later steps that can throw, so on a
        // failure result its contents may be only partly completed.
        snapshot = audioGraphSession->Snapshot();
        // Both states are held for the whole call. The source and collection pointers used below
        // refer into the domain state and would dangle if it were released earlier.
        std::shared_ptr<const Core::SettingSnapshotList> settings;
        std::shared_ptr<const Core::DomainSnapshot> domain;
        if (coreSession)
        {
            settings = coreSession->AcquireSettingsState();
            domain = coreSession->AcquireDomainState();
        }
        const std::uint32_t defaultBits =
            (SettingBooleanOrDefault(settings.get(), L"audio.mixer.useFadeIn") ? 0u : kMixerFadeInOff) |
            (SettingBooleanOrDefault(settings.get(), L"audio.mixer.useFadeOut") ? 0u : kMixerFadeOutOff);

        for (Audio::AudioInputGraphSnapshot& input : snapshot.inputs)
        {
            input.statusClass = StatusClassOfOrigin(input.originKind);
            // Active and present is the starting assumption for an input the graph is mixing; it
            // stands when no provider session exists for the id.
            input.activity = kActivityActive;
            input.state = UiMessage(L"native.ApplicationSession.b0af52fb56d3");
            input.present = true;
            if (sourceProviderCatalog)
            {
                if (const std::shared_ptr<Providers::SourceProviderSession> session =
                        sourceProviderCatalog->FindSession(input.id))
                {
                    ApplyProviderState(session->Snapshot(), input);
                }
            }
            // Echo trouble replaces just the text and leaves activity and presence alone, so it
            // raises no critical alert. It has to follow the provider step, which would overwrite
            // the text, and a failure outranks a missing reference.
            if (input.echoCleanupFailed)
            {
                input.state = UiMessage(L"native.echo.processing_failed");
            }
            else if (input.echoReferenceMissing)
            {
                input.state = UiMessage(L"native.echo.reference_unavailable");
            }
        }

        if (domain)
        {
            if (sourceProviderCatalog)
            {
                // Appending before the next loop lets the inactive entries receive fade flags,
                // critical scope and alerts like the running ones.
                AppendSceneReferencedInactiveAudioInputs(*domain, sourceProviderCatalog->RegisteredProviders(),
                                                         snapshot);
            }
            for (Audio::AudioInputGraphSnapshot& input : snapshot.inputs)
            {
                // An input without a source definition keeps the fade flags and critical scope it
                // came with from the graph.
                if (const Core::SourceDefinitionRecord* source = FindSource(*domain, input.id))
                {
                    input.fadeFlags = FadeWord(SourceSceneAudioFadeSettings(*source), defaultBits);
                    input.criticalScope = ClampedScope(SourceSettingInt64(source->settings, L"audio.criticalScope", 0));
                }
            }

            const Core::CollectionRecord* active = ActiveCollection(*domain);
            std::unordered_set<std::wstring> previewTree;
            // The preview tree matters just for scope 1, so the walk over scenes is skipped when
            // no input has that scope.
            const bool sceneScoped =
                std::any_of(snapshot.inputs.begin(), snapshot.inputs.end(),
                            [](const Audio::AudioInputGraphSnapshot& input) { return input.criticalScope == 1; });
            if (active != nullptr && sceneScoped)
            {
                // Walks the preview scene and its nested scenes with an explicit stack instead of
                // recursion; the visited set stops scenes that contain each other.
                std::vector<std::wstring> work{active->preview_scene_id};
                std::unordered_set<std::wstring> visited;
                while (!work.empty())
                {
                    const std::wstring sceneId = std::move(work.back());
                    work.pop_back();
                    if (!visited.insert(sceneId).second)
                    {
                        continue;
                    }
                    for (const Core::SceneItemRecord& item : domain->scene_items)
                    {
                        if (item.scene_id != sceneId)
                        {
                            continue;
                        }
                        // Items are added without checking whether they are enabled, so a scope 1
                        // source that is switched off in the preview scene still counts as used
                        // there.
                        previewTree.insert(item.source_id);
                        const Core::SourceDefinitionRecord* source = FindSource(*domain, item.source_id);
                        if (source != nullptr && IsKind(*source, Core::SourceType::Scene))
                        {
                            work.push_back(SourceSettingText(source->settings, L"sceneId"));
                        }
                    }
                }
            }
            for (Audio::AudioInputGraphSnapshot& input : snapshot.inputs)
            {
                // Cleared before the tests, so each input skipped below ends with no alert.
                input.criticalAlerts = 0;
                if (active == nullptr || input.criticalScope == 0 ||
                    (input.criticalScope == 1 && !previewTree.contains(input.id)))
                {
                    continue;
                }
                const Core::SourceDefinitionRecord* source = FindSource(*domain, input.id);
                // Sources of another collection raise no alerts. An input without a definition
                // passes, because there is no collection to compare.
                if (source != nullptr && source->collection_id != active->id)
                {
                    continue;
                }
                // Bit 1 means muted and bit 2 means not running. A muted input whose device is
                // missing gives 3; an unmuted inactive entry gives 2 even though it is marked
                // present.
                input.criticalAlerts =
                    (input.muted ? 1u : 0u) | (!input.present || input.activity != kActivityActive ? 2u : 0u);
            }
        }
        return RuntimeOk();
    }
    catch (const Audio::AudioException& failure)
    {
        return MakeResult(AudioFailureCode(failure), L"Audio operation could not be completed.");
    }
    catch (const std::exception&)
    {
        return MakeResult(RuntimeCode::Failed, L"Native Audio graph snapshot failed.");
    }
}

void ApplicationSession::CopySceneAudioInputs(const Audio::AudioGraphSnapshot& snapshot,
                                              std::vector<SceneAudioInputs>& scenes) const
{
    // Emptied first, so each early return hands back an empty list rather than the result of a
    // previous call.
    scenes.clear();
    if (!coreSession)
    {
        return;
    }
    const std::shared_ptr<const Core::DomainSnapshot> domain = coreSession->AcquireDomainState();
    if (!domain)
    {
        return;
    }
    const Core::CollectionRecord* active = ActiveCollection(*domain);
    if (active == nullptr)
    {
        return;
    }
    // Limits the result to ids in the given snapshot; a source that is placed in a scene but has
    // no entry there is not listed.
    std::set<std::wstring> known;
    for (const Audio::AudioInputGraphSnapshot& input : snapshot.inputs)
    {
        known.insert(input.id);
    }
    // One entry is made per pair of layout and scene of the active collection. Two layouts and
    // three scenes give up to six entries, fewer when some scenes have no audio.
    for (const Core::LayoutRecord& layout : domain->layouts)
    {
        if (layout.collection_id != active->id)
        {
            continue;
        }
        for (const Core::SceneRecord& scene : domain->scenes)
        {
            if (scene.collection_id != active->id)
            {
                continue;
            }
            // Both sets are new for each pair. A shared visited set would make a scene look empty
            // once it had been reached as a nested scene of another.
            std::set<std::wstring> visited;
            std::set<std::wstring> ids;
            CollectSceneAudioSourceIds(*domain, layout.id, scene.id, visited, ids, &known);
            if (!ids.empty())
            {
                scenes.push_back({scene.id, layout.id, std::vector<std::wstring>(ids.begin(), ids.end())});
            }
        }
    }
}

std::uint64_t ApplicationSession::AdvanceAudioMeterLayout(std::uint64_t configurationRevision,
                                                          std::uint64_t endpointRevision) const
{
    // Read before the lock is taken, so the catalog is not called while the layout mutex is held.
    const std::uint64_t presentation = sourceProviderCatalog ? sourceProviderCatalog->PresentationRevision() : 0;
    const std::lock_guard lock(audioMeterLayout.mutex);
    AudioMeterLayoutState& layout = audioMeterLayout;
    // The seen flag makes the first call count as a change even if the revisions passed in equal
    // the initial field values. Revisions are compared for equality, so a step backwards is a
    // change too.
    const bool same = layout.seen && layout.configurationRevision == configurationRevision &&
                      layout.endpointRevision == endpointRevision && layout.presentationRevision == presentation;
    if (!same)
    {
        layout.configurationRevision = configurationRevision;
        layout.endpointRevision = endpointRevision;
        layout.presentationRevision = presentation;
        layout.seen = true;
        // Stops at the largest value instead of wrapping to 0. Below that, (5, 2, 0) followed by
        // (5, 3, 0) raises the revision by one, and repeating (5, 3, 0) returns the same number.
        if (layout.revision != std::numeric_limits<std::uint64_t>::max())
        {
            ++layout.revision;
        }
    }
    return layout.revision;
}

RuntimeResult ApplicationSession::CopyAudioMeterFrame(Audio::AudioMeterFrameSnapshot& frame, bool& hasFrame) const
{
    hasFrame = false;
    if (!audioGraphSession)
    {
        return MakeResult(RuntimeCode::Failed, UiMessage(L"native.ApplicationSession.e9f970c6bde2"));
    }
    // Having no frame to read is not an error: the call still succeeds, with hasFrame false.
    hasFrame = audioGraphSession->TryReadMeterFrame(frame);
    if (hasFrame)
    {
        // The frame's configuration revision is replaced by the layout revision, so a reader can
        // watch this one field to notice a changed layout, endpoint catalog or provider
        // presentation.
        frame.configurationRevision =
            AdvanceAudioMeterLayout(frame.configurationRevision, frame.endpointCatalogRevision);
    }
    return RuntimeOk();
}

RuntimeResult ApplicationSession::VisitAudioMeterFrame(AudioMeterFrameVisitor visit, void* context, bool& hasFrame,
                                                       std::uint64_t& layoutRevision) const
{
    hasFrame = false;
    if (!audioGraphSession)
    {
        return MakeResult(RuntimeCode::Failed, UiMessage(L"native.ApplicationSession.e9f970c6bde2"));
    }
    // The callback captures nothing and receives a single pointer, so the visitor, its context and
    // the two revisions to bring back travel together in this local object.
    struct Forward
    {
        AudioMeterFrameVisitor visit;
        void* context;
        std::uint64_t configurationRevision = 0;
        std::uint64_t endpointRevision = 0;
    } forward{visit, context};
    hasFrame = audioGraphSession->TryVisitMeterFrame(
        [](const Audio::AudioMeterFrameSnapshot& frame, std::uint64_t endpointRevision, void* forwarded) noexcept
        {
            Forward& target = *static_cast<Forward*>(forwarded);
            // The revisions are copied out because the frame is reached only through this
            // callback. The visitor sees the graph's own configuration revision, not the layout
            // revision that CopyAudioMeterFrame writes into its frame.
            target.configurationRevision = frame.configurationRevision;
            target.endpointRevision = endpointRevision;
            target.visit(frame, target.context);
        },
        &forward);
    if (hasFrame)
    {
        // Worked out after the visit and written only when there was a frame; otherwise the
        // caller's value is left as it was.
        layoutRevision = AdvanceAudioMeterLayout(forward.configurationRevision, forward.endpointRevision);
    }
    return RuntimeOk();
}

} // namespace Orvex::Native::Runtime
