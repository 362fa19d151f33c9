/*
 * Turns a workspace snapshot and the source view flags into maps from fact to value text, and
 * sends a sink what differs between two such maps. The builders enter facts that are off as well
 * as those that are on, so a fact that turns off normally stays in the map as "false" and one
 * whose item is gone drops out. The comparison treats both as a return to the default. No state is
 * kept between calls: the caller passes in both the previous and the current map.
 */
#include "runtime/session/StateFacts.h"

#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/ops/CrashDumpService.h"
#include "runtime/session/PersistedAudioControls.h"

#include <charconv>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace Orvex::Native::Runtime
{
namespace
{

// A bit mask tested against a provider's capabilities: 3 passes because 3 & 2 is 2, while 5 does
// not because 5 & 2 is 0.
constexpr std::uint32_t kAudioProviderCapability = 2;

// The fact sets of one snapshot, with the layouts of each collection at hand.
class FactBuilder
{
public:
    explicit FactBuilder(const Core::DomainSnapshot& domain)
    {
        // Scopes are gathered before any fact is entered, because EnterWithLayouts looks them up
        // by collection. A layout "L1" of collection "A" adds "Layout:L1" to the list of "A".
        for (const Core::LayoutRecord& layout : domain.layouts)
        {
            layoutScopes_[layout.collection_id].push_back(StateFactScope(layout.id));
        }
    }

    // Entered with "Global" and once per layout of the collection; a later entry of the
    // same fact wins.
    void EnterWithLayouts(StateFactKind kind, const std::wstring& key, std::wstring_view value,
                          const std::wstring& collectionId)
    {
        Enter(kind, key, value, kGlobalStateScope);
        const auto layouts = layoutScopes_.find(collectionId);
        // A collection without layouts has no entry here, so its facts exist under "Global" alone.
        if (layouts == layoutScopes_.end())
        {
            return;
        }
        for (const std::wstring& scope : layouts->second)
        {
            Enter(kind, key, value, scope);
        }
    }

    void Enter(StateFactKind kind, const std::wstring& key, std::wstring_view value, std::wstring scope)
    {
        facts_.insert_or_assign(StateFactKey{static_cast<std::uint32_t>(kind), key, std::move(scope)},
                                std::wstring(value));
    }

    // Moves the map out of the builder, so it has to be the last call on it.
    StateFactSet Take() { return std::move(facts_); }

private:
    std::unordered_map<std::wstring, std::vector<std::wstring>> layoutScopes_;
    StateFactSet facts_;
};

using CollectionScenePair = std::pair<std::wstring, std::wstring>;

// A channel is on when at least one active assignment puts it in a scene that the panel lists for
// the same active collection. Pairs of collection and id are compared, so an assignment in
// collection "A" never turns on a channel with the same id in collection "B". Channels without
// such an assignment are still entered, as "false".
template <typename ChannelRecord>
void EnterChannels(FactBuilder& facts, StateFactKind kind, const std::unordered_set<std::wstring>& activeCollections,
                   const std::vector<Core::SceneChannelPanelSceneRecord>& panelScenes,
                   const std::vector<Core::SceneChannelAssignmentRecord>& assignments,
                   const std::vector<ChannelRecord>& channels)
{
    std::set<CollectionScenePair> panel;
    for (const Core::SceneChannelPanelSceneRecord& scene : panelScenes)
    {
        panel.emplace(scene.collection_id, scene.scene_id);
    }
    std::set<CollectionScenePair> occupied;
    for (const Core::SceneChannelAssignmentRecord& assignment : assignments)
    {
        if (assignment.is_active && activeCollections.contains(assignment.collection_id) &&
            panel.contains({assignment.collection_id, assignment.scene_id}))
        {
            occupied.emplace(assignment.collection_id, assignment.channel_id);
        }
    }
    for (const ChannelRecord& channel : channels)
    {
        if (activeCollections.contains(channel.collection_id))
        {
            facts.EnterWithLayouts(kind, channel.channel_id,
                                   StateFactBoolean(occupied.contains({channel.collection_id, channel.channel_id})),
                                   channel.collection_id);
        }
    }
}

// Empties the batch for reuse and adds its size to the count whether or not the sink accepted it.
// An empty batch never reaches the sink.
void Deliver(std::vector<StateFact>& batch, const std::wstring& context, const StateFactBatchSink& sink,
             std::size_t& delivered)
{
    if (batch.empty())
    {
        return;
    }
    if (!sink(batch, context))
    {
        Ops::CrashDumpService::AppendDiagnosticEvent(Ops::DiagnosticLogLevel::Warning, L"Signal",
                                                     L"State feedback could not be queued. Refresh Signal.");
    }
    delivered += batch.size();
    batch.clear();
}

} // namespace

std::wstring_view StateFactBoolean(bool value) noexcept
{
    return value ? std::wstring_view(L"true") : std::wstring_view(L"false");
}

std::wstring StateFactVolume(double volume)
{
    char digits[64];
    const auto written = std::to_chars(digits, digits + sizeof(digits), volume, std::chars_format::fixed, 6);
    // The buffer holds 64 characters, and the point with six decimals takes 7 of them. A value
    // such as 1e60 needs 61 digits before the point, so the conversion fails and the zero text
    // stands in.
    if (written.ec != std::errc{})
    {
        return L"0.000000";
    }
    return std::wstring(digits, written.ptr);
}

std::wstring_view StateFactDefault(std::uint32_t kind) noexcept
{
    return kind == static_cast<std::uint32_t>(StateFactKind::AudioVolume) ? std::wstring_view(L"0.000000")
                                                                          : std::wstring_view(L"false");
}

std::wstring StateFactScope(std::wstring_view layoutId)
{
    if (layoutId.empty())
    {
        return kGlobalStateScope;
    }
    return std::wstring(kLayoutStateScopePrefix) + std::wstring(layoutId);
}

// Active collections are gathered first, since the scene, item and channel steps all filter by
// them. Scenes then give each item its collection, and items in turn tell the audio step which
// sources are used.
StateFactSet DomainStateFacts(const Core::DomainSnapshot& domain,
                              const std::vector<Providers::SourceProviderCatalogEntry>& providers)
{
    FactBuilder facts(domain);

    std::unordered_set<std::wstring> activeCollections;
    std::unordered_map<std::wstring, const Core::CollectionRecord*> collections;
    for (const Core::CollectionRecord& collection : domain.collections)
    {
        if (collection.is_active)
        {
            activeCollections.insert(collection.id);
        }
        // The first record of an id is kept. The pointers lead into the snapshot and are used only
        // within this call.
        collections.try_emplace(collection.id, &collection);
    }

    // Scene id to collection id, the first scene of an id deciding.
    std::unordered_map<std::wstring, std::wstring> sceneCollections;
    for (const Core::SceneRecord& scene : domain.scenes)
    {
        const auto [known, inserted] = sceneCollections.try_emplace(scene.id, scene.collection_id);
        // The scene's collection is recorded even when it is inactive; only the facts are skipped.
        // A repeated scene id is skipped as well, so it cannot overwrite the facts of the first
        // one.
        if (!inserted || !activeCollections.contains(known->second))
        {
            continue;
        }
        // at() cannot fail here, because every id in activeCollections was also put in collections
        // by the loop above.
        const Core::CollectionRecord& collection = *collections.at(known->second);
        facts.EnterWithLayouts(StateFactKind::ProgramScene, scene.id,
                               StateFactBoolean(scene.id == collection.program_scene_id), collection.id);
        facts.EnterWithLayouts(StateFactKind::PreviewScene, scene.id,
                               StateFactBoolean(scene.id == collection.preview_scene_id), collection.id);
    }

    std::unordered_set<std::wstring> usedSources;
    for (const Core::SceneItemRecord& item : domain.scene_items)
    {
        // Noted before the collection check, so a source placed only in a scene of an inactive
        // collection still counts as used and can get audio facts.
        usedSources.insert(item.source_id);
        const auto scene = sceneCollections.find(item.scene_id);
        if (scene == sceneCollections.end() || !activeCollections.contains(scene->second))
        {
            continue;
        }
        facts.EnterWithLayouts(StateFactKind::SceneItemShown, item.id, StateFactBoolean(item.is_enabled),
                               scene->second);
        facts.EnterWithLayouts(StateFactKind::SceneItemLocked, item.id, StateFactBoolean(item.is_locked),
                               scene->second);
    }

    EnterChannels(facts, StateFactKind::OverlayChannelOn, activeCollections, domain.overlay_panel_scenes,
                  domain.overlay_scene_channel_assignments, domain.overlay_channels);
    EnterChannels(facts, StateFactKind::UnderlayChannelOn, activeCollections, domain.underlay_panel_scenes,
                  domain.underlay_scene_channel_assignments, domain.underlay_channels);

    std::unordered_set<std::wstring> audioProviders;
    for (const Providers::SourceProviderCatalogEntry& provider : providers)
    {
        if ((provider.capabilities & kAudioProviderCapability) != 0)
        {
            audioProviders.insert(provider.providerKey);
        }
    }
    for (const Core::SourceDefinitionRecord& source : domain.source_definitions)
    {
        if (!usedSources.contains(source.id) || !audioProviders.contains(source.provider_key))
        {
            continue;
        }
        const Audio::AudioInputControlState controls = PersistedSourceAudioControlState(source);
        // Audio facts belong to the source and not to a collection, so they have no copies per
        // layout. A gain of 0.5 becomes "0.500000".
        facts.Enter(StateFactKind::AudioMuted, source.id, StateFactBoolean(controls.muted), kGlobalStateScope);
        facts.Enter(StateFactKind::AudioVolume, source.id, StateFactVolume(controls.gain), kGlobalStateScope);
    }
    return facts.Take();
}

// Each entry yields both facts, with "false" for a flag that is clear. An entry with an empty
// layout id falls under "Global".
StateFactSet SourceViewStateFacts(const SourceViewActivityMap& views)
{
    StateFactSet facts;
    for (const auto& [entry, flags] : views)
    {
        const std::wstring scope = StateFactScope(entry.second);
        facts.insert_or_assign(
            StateFactKey{static_cast<std::uint32_t>(StateFactKind::SourceViewProgram), entry.first, scope},
            std::wstring(StateFactBoolean((flags & kSourceViewActivityProgram) != 0)));
        facts.insert_or_assign(
            StateFactKey{static_cast<std::uint32_t>(StateFactKind::SourceViewPreview), entry.first, scope},
            std::wstring(StateFactBoolean((flags & kSourceViewActivityPreview) != 0)));
    }
    return facts;
}

// Every changed key is sent by exactly one of the two loops. If the program scene moves from A to
// B, the first loop sends A as "false" and the second sends B as "true"; the second loop passes
// over A because its new value is the default.
std::size_t DispatchStateFactChanges(const StateFactSet& previous, const StateFactSet& current, bool initial,
                                     const std::wstring& context, const StateFactBatchSink& sink)
{
    std::vector<StateFact> batch;
    batch.reserve(kStateFactBatchLimit);
    std::size_t delivered = 0;
    const auto append = [&](const StateFactKey& key, std::wstring_view value)
    {
        batch.push_back(StateFact{key.kind, key.key, std::wstring(value), key.scope, initial});
        // A full batch goes out at once, so 300 changes leave as 128, 128 and 44, the last by the
        // closing call.
        if (batch.size() == kStateFactBatchLimit)
        {
            Deliver(batch, context, sink, delivered);
        }
    };

    // Removals and changes back to the default first, so a host that applies the records
    // in order never sees two facts of one kind set at once (the old and the new program
    // scene).
    for (const auto& [key, value] : previous)
    {
        const std::wstring_view fallback = StateFactDefault(key.kind);
        const auto now = current.find(key);
        if (now == current.end())
        {
            // A fact that vanished while at its default tells the receiver nothing new, so it is
            // not sent.
            if (value != fallback)
            {
                append(key, fallback);
            }
        }
        else if (now->second != value && now->second == fallback)
        {
            append(key, fallback);
        }
    }
    for (const auto& [key, value] : current)
    {
        const auto before = previous.find(key);
        // A fact missing from the previous map is sent even at its default. With an empty previous
        // map the whole current map therefore goes out, "false" values included.
        if (before == previous.end() || (before->second != value && value != StateFactDefault(key.kind)))
        {
            append(key, value);
        }
    }
    Deliver(batch, context, sink, delivered);
    return delivered;
}

} // namespace Orvex::Native::Runtime
