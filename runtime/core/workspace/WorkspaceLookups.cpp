/*
 * Finds records in a domain snapshot by walking its vectors from the front, and answers simple
 * membership questions on top of those finders. Nothing is cached, so each call costs a linear
 * pass and sees the snapshot as it is. Where several records match, the first in vector order is
 * returned, and null means none. The pointers lead into the snapshot's own vectors, so they must
 * not be kept across a change to those vectors.
 */
#include "runtime/core/workspace/WorkspaceLookups.h"

#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/workspace/WorkspaceText.h"

#include <utility>

namespace Orvex::Native::Core
{
namespace
{

// The comparison is exact and an empty id gets no special treatment: it would find a record whose
// own id is empty.
template <typename Record> const Record* FirstWithId(const std::vector<Record>& records, std::wstring_view id) noexcept
{
    for (const Record& record : records)
    {
        if (record.id == id)
        {
            return &record;
        }
    }
    return nullptr;
}

} // namespace

const CollectionRecord* FindCollectionById(const DomainSnapshot& snapshot, std::wstring_view id) noexcept
{
    return FirstWithId(snapshot.collections, id);
}

// Nothing here requires a single active collection; if several carry the flag, the first one
// counts.
const CollectionRecord* FindActiveCollection(const DomainSnapshot& snapshot) noexcept
{
    for (const CollectionRecord& collection : snapshot.collections)
    {
        if (collection.is_active)
        {
            return &collection;
        }
    }
    return nullptr;
}

CollectionRecord* FindActiveCollection(DomainSnapshot& snapshot) noexcept
{
    // as_const selects the const overload; without it this function would call itself without end.
    // Casting the const away is sound because the caller passed a snapshot it may modify.
    return const_cast<CollectionRecord*>(FindActiveCollection(std::as_const(snapshot)));
}

// The search covers the layouts of all collections, so the result need not belong to the active
// collection.
const LayoutRecord* FindActiveLayout(const DomainSnapshot& snapshot) noexcept
{
    for (const LayoutRecord& layout : snapshot.layouts)
    {
        if (layout.is_active)
        {
            return &layout;
        }
    }
    return nullptr;
}

const SceneRecord* FindSceneById(const DomainSnapshot& snapshot, std::wstring_view sceneId) noexcept
{
    return FirstWithId(snapshot.scenes, sceneId);
}

const SceneRecord* FindSceneByIdOrName(const DomainSnapshot& snapshot, std::wstring_view key) noexcept
{
    // An empty key would otherwise match the first scene that has no name.
    if (key.empty())
    {
        return nullptr;
    }
    for (const SceneRecord& scene : snapshot.scenes)
    {
        // Id and name are tested together in one pass, so an id match has no priority. With a
        // first scene named "s2" and a second scene whose id is "s2", the key "s2" finds the
        // first.
        if (scene.id == key || scene.name == key)
        {
            return &scene;
        }
    }
    return nullptr;
}

const SceneGroupRecord* FindSceneGroupById(const DomainSnapshot& snapshot, std::wstring_view id) noexcept
{
    return FirstWithId(snapshot.scene_groups, id);
}

const SourceDefinitionRecord* FindSourceDefinition(const DomainSnapshot& snapshot, std::wstring_view sourceId) noexcept
{
    return FirstWithId(snapshot.source_definitions, sourceId);
}

const SceneItemRecord* FindSceneItemById(const DomainSnapshot& snapshot, std::wstring_view id) noexcept
{
    return FirstWithId(snapshot.scene_items, id);
}

const LayoutRecord* FindLayoutById(const DomainSnapshot& snapshot, std::wstring_view layoutId) noexcept
{
    return FirstWithId(snapshot.layouts, layoutId);
}

const SceneItemLayoutStateRecord* FindSceneItemLayoutStateForRenderContext(const DomainSnapshot& snapshot,
                                                                           std::wstring_view layoutId,
                                                                           std::wstring_view itemId) noexcept
{
    for (const SceneItemLayoutStateRecord& state : snapshot.scene_item_layout_states)
    {
        // Both ids must agree, since the same item can have a state in several layouts and a
        // layout has states for many items.
        if (state.layout_id == layoutId && state.scene_item_id == itemId)
        {
            return &state;
        }
    }
    return nullptr;
}

// Takes the first layout in vector order and ignores whether it is the active one.
const LayoutRecord* FirstLayoutForCollection(const DomainSnapshot& snapshot, std::wstring_view collectionId) noexcept
{
    for (const LayoutRecord& layout : snapshot.layouts)
    {
        if (layout.collection_id == collectionId)
        {
            return &layout;
        }
    }
    return nullptr;
}

const OverlayChannelRecord* FindOverlayChannelById(const DomainSnapshot& snapshot, std::wstring_view id) noexcept
{
    return FirstWithId(snapshot.overlay_channels, id);
}

const UnderlayChannelRecord* FindUnderlayChannelById(const DomainSnapshot& snapshot, std::wstring_view id) noexcept
{
    return FirstWithId(snapshot.underlay_channels, id);
}

const OutputProfileRecord* FindOutputProfileById(const DomainSnapshot& snapshot, std::wstring_view id) noexcept
{
    return FirstWithId(snapshot.output_profiles, id);
}

// An unknown scene belongs to no collection, so the answer is false rather than an error.
bool SceneBelongsToCollection(const DomainSnapshot& snapshot, std::wstring_view sceneId,
                              std::wstring_view collectionId) noexcept
{
    const SceneRecord* scene = FindSceneById(snapshot, sceneId);
    return scene != nullptr && scene->collection_id == collectionId;
}

// Scene and layout hold no reference to each other here; they belong together when both exist and
// name the same collection.
bool SceneBelongsToLayout(const DomainSnapshot& snapshot, std::wstring_view sceneId,
                          std::wstring_view layoutId) noexcept
{
    const SceneRecord* scene = FindSceneById(snapshot, sceneId);
    const LayoutRecord* layout = FindLayoutById(snapshot, layoutId);
    return scene != nullptr && layout != nullptr && scene->collection_id == layout->collection_id;
}

// An item is traced through its scene to the collection, so an item whose scene is gone yields
// false.
bool SceneItemBelongsToCollection(const DomainSnapshot& snapshot, std::wstring_view itemId,
                                  std::wstring_view collectionId) noexcept
{
    const SceneItemRecord* item = FindSceneItemById(snapshot, itemId);
    return item != nullptr && SceneBelongsToCollection(snapshot, item->scene_id, collectionId);
}

const SourceSettingRecord* FindSourceSetting(const std::vector<SourceSettingRecord>& settings,
                                             std::wstring_view key) noexcept
{
    for (const SourceSettingRecord& setting : settings)
    {
        if (setting.key == key)
        {
            return &setting;
        }
    }
    return nullptr;
}

// A missing setting, a setting of another kind and an empty text all give an empty view, so
// callers cannot tell them apart. The view reads the source's own setting, which must outlive it
// unchanged.
std::wstring_view SourceSettingText(const SourceDefinitionRecord& source, std::wstring_view key) noexcept
{
    const SourceSettingRecord* setting = FindSourceSetting(source.settings, key);
    if (setting == nullptr || setting->value.kind != SettingValueKind::Text)
    {
        return {};
    }
    return setting->value.textValue;
}

bool SourceAvailableInCollection(const SourceDefinitionRecord& source, std::wstring_view collectionId) noexcept
{
    constexpr std::uint32_t kReplaySourceType = static_cast<std::uint32_t>(SourceType::Replay);
    // Refused first, because an empty id would otherwise equal the collection id of every source
    // that has none.
    if (collectionId.empty())
    {
        return false;
    }
    // A Replay source without a collection is available in every collection; one that names a
    // collection is available only there, as with other types.
    return source.collection_id == collectionId ||
           (source.collection_id.empty() && source.source_type_value == kReplaySourceType);
}

// Dynamic content lookups.
const DynamicContentItemRecord* FindDynamicContentItem(const DomainSnapshot& snapshot, std::wstring_view id) noexcept
{
    return FirstWithId(snapshot.dynamic_content_items, id);
}

const DynamicMediaTemplateRecord* FindDynamicMediaTemplate(const DomainSnapshot& snapshot,
                                                           std::wstring_view id) noexcept
{
    return FirstWithId(snapshot.dynamic_media_templates, id);
}

// ---- Broadcast accounts ----
const BroadcastAccountRecord* FindBroadcastAccount(const DomainSnapshot& snapshot, std::wstring_view id) noexcept
{
    // Account ids are compared without regard to case, so the exact comparison of FirstWithId
    // cannot serve here.
    for (const BroadcastAccountRecord& account : snapshot.broadcast_accounts)
    {
        if (EqualIgnoreCase(account.id, id))
        {
            return &account;
        }
    }
    return nullptr;
}

} // namespace Orvex::Native::Core
