/*
 * Builds the list of keys, display names and label keys from which a transition sound target is
 * picked. TransitionSoundTargets walks the snapshot group by group; it first collects the
 * collection's scenes and sources in lookup maps, which the later groups use to resolve ids, to
 * drop entries whose scene or source does not qualify and to compose names.
 * SelectTransitionSoundTargets is the entry by family: it delegates the collection family to that
 * walk, writes out the fixed guest and replay targets, and asks the persistence session only for
 * replay playlist items. Keys built from ids pass through TargetList, which enforces the length
 * limit.
 */
#include "runtime/core/sound/TransitionSoundTargetList.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/persistence/PersistenceSession.h"
#include "runtime/core/virtualsets/VirtualSetAssignments.h"
#include "runtime/core/workspace/WorkspaceLookups.h"

#include <map>
#include <unordered_map>

namespace Orvex::Native::Core::SoundEffects
{

namespace
{

constexpr std::uint32_t kReplaySourceType = 21;
constexpr std::uint32_t kMultilayerSourceType = 85;
constexpr std::uint32_t kMultilayerSetSourceType = 86;
constexpr std::wstring_view kReplayItemPrefix = L"replay-item:";

// A scene that belongs to the collection, with its visibility worked out once. Hidden scenes are
// kept too, because board rules, panels and switcher items may still refer to them.
struct MappedScene
{
    // Points into the snapshot's scene list, so it is valid only while that list is unchanged.
    const SceneRecord* scene;
    bool shown;
};

// Appends to a vector owned by the caller, which must outlive this object.
class TargetList
{
public:
    explicit TargetList(std::vector<TransitionSoundTarget>& targets) : targets_(targets) {}

    void Add(std::wstring key, std::wstring name, std::wstring_view labelKey)
    {
        // A key of exactly 512 code units is kept and one of 513 is dropped without a report.
        // Names are not limited.
        if (key.size() <= kMaximumTransitionSoundTargetKey)
        {
            targets_.push_back({std::move(key), std::move(name), labelKey});
        }
    }

private:
    std::vector<TransitionSoundTarget>& targets_;
};

// Turns a zero-based display order into a one-based suffix: 0 gives " (#1)". It tells apart
// entries that would otherwise carry the same name, such as one source placed twice in a scene.
std::wstring Ordinal(std::int64_t displayOrder)
{
    return L" (#" + std::to_wstring(displayOrder + 1) + L")";
}

} // namespace

std::vector<TransitionSoundTarget> TransitionSoundTargets(const DomainSnapshot& snapshot,
                                                          const CollectionRecord& collection)
{
    std::vector<TransitionSoundTarget> targets;
    TargetList list(targets);
    const std::wstring& collectionId = collection.id;
    // Decides below which visibility flag of a scene counts and whether replay sources without a
    // collection are left out.
    const bool normal = collection.functionality_level == kNormalFunctionalityLevel;

    for (const LayoutRecord& layout : snapshot.layouts)
    {
        if (layout.collection_id == collectionId)
        {
            list.Add(L"workspace:" + layout.id, layout.name, L"automation.transitionSound.studio");
        }
    }

    // Must be filled before the groups below, which all look their scenes up here except for quick
    // transitions and channel layers.
    std::unordered_map<std::wstring, MappedScene> scenes;
    for (const SceneRecord& scene : snapshot.scenes)
    {
        if (scene.collection_id != collectionId || scene.managed_by_system ||
            scene.scene_type == kSceneTypeManagedChannel)
        {
            continue;
        }
        // The user panel flag is required at either level. The second condition depends on the
        // level: normal_panel_visible at the normal one, not being hidden at any other.
        const bool shown = scene.user_panel_visible && (normal ? scene.normal_panel_visible : !scene.is_hidden);
        scenes.emplace(scene.id, MappedScene{&scene, shown});
        if (shown)
        {
            list.Add(L"scene:" + scene.id, scene.name, L"automation.transitionSound.scene");
            list.Add(L"scene-content:" + scene.id, scene.name, L"automation.transitionSound.sceneContent");
            list.Add(L"scene-spotlight:" + scene.id, scene.name, L"automation.transitionSound.sceneSpotlight");
        }
    }
    // A mapped scene with a name, or null.
    const auto named = [&scenes](const std::wstring& id) -> const SceneRecord* {
        // Does not test `shown`, so a hidden scene still yields panel and switcher targets; only a
        // missing or unnamed scene gives null.
        const auto found = scenes.find(id);
        return found == scenes.end() || found->second.scene->name.empty() ? nullptr : found->second.scene;
    };

    for (const TransitionBoardRuleRecord& rule : snapshot.transition_board_rules)
    {
        if (rule.collection_id != collectionId)
        {
            continue;
        }
        std::wstring sides[2];
        bool mapped = true;
        const std::wstring* ids[2] = {&rule.from_scene_id, &rule.to_scene_id};
        for (int side = 0; side < 2; ++side)
        {
            // An empty scene id stands for any scene and shows as "*", as does a scene without a
            // name. A rule from an empty id to a scene named "Intro" reads "* → Intro".
            if (ids[side]->empty())
            {
                sides[side] = L"*";
                continue;
            }
            const auto found = scenes.find(*ids[side]);
            if (found == scenes.end())
            {
                // An id that is set but not among the mapped scenes drops the whole rule, rather
                // than showing it as a wildcard.
                mapped = false;
                break;
            }
            sides[side] = found->second.scene->name.empty() ? L"*" : found->second.scene->name;
        }
        if (mapped)
        {
            list.Add(L"board:" + rule.id, sides[0] + L" \u2192 " + sides[1], L"automation.transitionSound.board");
        }
    }

    for (const SavedSceneTransitionRecord& transition : snapshot.saved_scene_transitions)
    {
        if (transition.collection_id == collectionId && transition.is_active && transition.is_quick_transition)
        {
            list.Add(L"quick:" + transition.id, transition.name, L"automation.transitionSound.quick");
        }
    }

    // Holds the sources whose items may be listed. An item whose source is filtered out here fails
    // the lookup in the next loop and is left out.
    std::unordered_map<std::wstring, const SourceDefinitionRecord*> sources;
    for (const SourceDefinitionRecord& source : snapshot.source_definitions)
    {
        if (!SourceAvailableInCollection(source, collectionId) || VirtualSets::IsPrivateLayerSource(source))
        {
            continue;
        }
        if (normal && source.collection_id.empty() && source.source_type_value == kReplaySourceType)
        {
            continue;
        }
        sources.emplace(source.id, &source);
    }
    for (const SceneItemRecord& item : snapshot.scene_items)
    {
        const auto scene = scenes.find(item.scene_id);
        const auto source = sources.find(item.source_id);
        // Unlike panels and switchers, items need a scene that is shown, not just mapped.
        if (scene == scenes.end() || !scene->second.shown || source == sources.end())
        {
            continue;
        }
        // The third entry (order 2) of source "Cam" in scene "Main" is named "Main / Cam (#3)".
        const std::wstring name =
            scene->second.scene->name + L" / " + source->second->name + Ordinal(item.display_order);
        list.Add(L"item:" + item.id + L":show", name, L"automation.transitionSound.sourceShow");
        list.Add(L"item:" + item.id + L":hide", name, L"automation.transitionSound.sourceHide");
        const std::uint32_t type = source->second->source_type_value;
        // Items of these two types get content targets in addition to show and hide, so four
        // entries share one name and differ by key and label.
        if (type == kMultilayerSourceType || type == kMultilayerSetSourceType)
        {
            list.Add(L"multilayer:preset:" + item.id, name, L"multilayer.presets.contentIn");
            list.Add(L"multilayer:preset-out:" + item.id, name, L"multilayer.presets.contentOut");
        }
    }

    // Both panels have the same record type, so one loop serves them. The vectors are held by
    // reference to avoid copying them.
    const struct
    {
        const std::vector<SceneChannelPanelSceneRecord>& panel;
        const wchar_t* prefix;
        std::wstring_view inKey;
        std::wstring_view outKey;
    } panels[] = {
        {snapshot.overlay_panel_scenes, L"overlay-item:", L"automation.transitionSound.overlayIn",
         L"automation.transitionSound.overlayOut"},
        {snapshot.underlay_panel_scenes, L"underlay-item:", L"automation.transitionSound.underlayIn",
         L"automation.transitionSound.underlayOut"},
    };
    for (const auto& panel : panels)
    {
        for (const SceneChannelPanelSceneRecord& entry : panel.panel)
        {
            const SceneRecord* scene = entry.collection_id == collectionId ? named(entry.scene_id) : nullptr;
            if (scene != nullptr)
            {
                // The key carries the scene's id, not one of the panel entry, so the binding
                // belongs to the scene within that panel.
                list.Add(panel.prefix + entry.scene_id + L":in", scene->name, panel.inKey);
                list.Add(panel.prefix + entry.scene_id + L":out", scene->name, panel.outKey);
            }
        }
    }

    // Generic because it is called with both the overlay and the underlay records. A layer is
    // listed only if its channel is found in the same collection, since the channel supplies the
    // first half of the name.
    const auto addLayers = [&](const auto& channels, const auto& layers, const wchar_t* prefix,
                               std::wstring_view labelKey) {
        for (const auto& layer : layers)
        {
            if (layer.collection_id != collectionId)
            {
                continue;
            }
            for (const auto& channel : channels)
            {
                if (channel.id == layer.channel_entity_id && channel.collection_id == collectionId)
                {
                    list.Add(prefix + layer.id, channel.name + L" / " + layer.name, labelKey);
                    // Stops at the first matching channel so that a layer is listed at most once.
                    break;
                }
            }
        }
    };
    addLayers(snapshot.overlay_channels, snapshot.overlay_channel_layers, L"overlay-channel:",
              L"automation.transitionSound.overlayLayer");
    addLayers(snapshot.underlay_channels, snapshot.underlay_channel_layers, L"underlay-channel:",
              L"automation.transitionSound.underlayLayer");

    for (const AutoSwitcherRecord& switcher : snapshot.auto_switchers)
    {
        if (switcher.collection_id != collectionId)
        {
            continue;
        }
        for (const AutoSwitcherItemRecord& item : switcher.items)
        {
            if (const SceneRecord* scene = named(item.scene_id))
            {
                list.Add(L"auto-switcher:" + item.id, switcher.name + L" / " + scene->name + Ordinal(item.display_order),
                         L"automation.transitionSound.autoSwitcher");
            }
        }
    }
    return targets;
}

CoreResult SelectTransitionSoundTargets(const DomainSnapshot& snapshot, const CollectionRecord& collection,
                                        TransitionSoundFamily family, std::wstring_view selection,
                                        PersistenceSession& persistence, std::vector<TransitionSoundTarget>& targets)
{
    targets.clear();
    switch (family)
    {
    case TransitionSoundFamily::Collection:
        targets = TransitionSoundTargets(snapshot, collection);
        return CoreOk();
    case TransitionSoundFamily::Guests:
        targets = {
            {L"guest:in", {}, L"automation.transitionSound.guestIn"},
            {L"guest:out", {}, L"automation.transitionSound.guestOut"},
            {L"guest:shift", {}, L"automation.transitionSound.guestShift"},
        };
        return CoreOk();
    case TransitionSoundFamily::Replay:
    {
        // Built in a local list so that `targets` stays empty if the session fails further down.
        std::vector<TransitionSoundTarget> replay = {
            {L"replay:in", {}, L"automation.transitionSound.replayIn"},
            {L"replay:out", {}, L"automation.transitionSound.replayOut"},
            {L"replay:event", {}, L"automation.transitionSound.replayEvent"},
            {L"replay:playlist", {}, L"automation.transitionSound.replayPlaylist"},
        };
        const bool all = selection.empty();
        // The size test demands an id after the prefix. "replay-item:7" selects item "7", while
        // "replay-item:" alone selects no item and leaves just the four fixed targets.
        const bool one = selection.size() > kReplayItemPrefix.size() && selection.starts_with(kReplayItemPrefix);
        if (all || one)
        {
            std::map<std::wstring, std::wstring> items;
            // Stays empty when all items are wanted.
            const std::wstring itemId = one ? std::wstring(selection.substr(kReplayItemPrefix.size())) : std::wstring();
            CoreResult result = persistence.ListReplayPlaylistSoundTargets(collection.id, itemId, items);
            if (result.Failed())
            {
                return result;
            }
            TargetList list(replay);
            for (const auto& [id, name] : items)
            {
                // Checks the id again, so that a request for one item lists no other whatever the
                // session filled in. Entries with an empty id are skipped because their key would
                // name no item.
                if (!id.empty() && (all || id == itemId))
                {
                    // An unnamed item shows its id. Items follow the fixed targets in the map's
                    // order, by id.
                    list.Add(std::wstring(kReplayItemPrefix) + id, name.empty() ? id : name,
                             L"automation.transitionSound.replayItem");
                }
            }
        }
        targets = std::move(replay);
        return CoreOk();
    }
    }
    // Reached only by a family value outside the three enumerators, for example one cast from a
    // raw number.
    return Localization::Failure(
        CoreErrorCode::InvalidArgument,
        L"automation.transitionSound.unavailable.CoreSession.SoundEffects.SelectTransitionSoundTargets");
}

} // namespace Orvex::Native::Core::SoundEffects
