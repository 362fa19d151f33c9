#pragma once

#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/workspace/MediaTemplateLookups.h"

#include <string_view>

namespace Orvex::Native::Core
{

// Linear lookups over one vector of the snapshot: the first record whose field equals
// the given text exactly, or null.
const CollectionRecord* FindCollectionById(const DomainSnapshot& snapshot, std::wstring_view id) noexcept;
const SceneRecord* FindSceneById(const DomainSnapshot& snapshot, std::wstring_view sceneId) noexcept;
// The first scene whose id or name equals the key; an empty key finds none.
const SceneRecord* FindSceneByIdOrName(const DomainSnapshot& snapshot, std::wstring_view key) noexcept;
const SceneGroupRecord* FindSceneGroupById(const DomainSnapshot& snapshot, std::wstring_view id) noexcept;
const SourceDefinitionRecord* FindSourceDefinition(const DomainSnapshot& snapshot, std::wstring_view sourceId) noexcept;
const SceneItemRecord* FindSceneItemById(const DomainSnapshot& snapshot, std::wstring_view id) noexcept;
const LayoutRecord* FindLayoutById(const DomainSnapshot& snapshot, std::wstring_view layoutId) noexcept;
// The first layout state of that layout and item, or null.
const SceneItemLayoutStateRecord* FindSceneItemLayoutStateForRenderContext(const DomainSnapshot& snapshot,
                                                                           std::wstring_view layoutId,
                                                                           std::wstring_view itemId) noexcept;
inline const SceneItemLayoutStateRecord* FindSceneItemLayoutStateForRenderContext(const DomainSnapshot& snapshot,
                                                                                  std::wstring_view layoutId,
                                                                                  const SceneItemRecord& item) noexcept
{
    return FindSceneItemLayoutStateForRenderContext(snapshot, layoutId, item.id);
}
const LayoutRecord* FirstLayoutForCollection(const DomainSnapshot& snapshot, std::wstring_view collectionId) noexcept;
const OverlayChannelRecord* FindOverlayChannelById(const DomainSnapshot& snapshot, std::wstring_view id) noexcept;
const UnderlayChannelRecord* FindUnderlayChannelById(const DomainSnapshot& snapshot, std::wstring_view id) noexcept;
const OutputProfileRecord* FindOutputProfileById(const DomainSnapshot& snapshot, std::wstring_view id) noexcept;

// The active collection: the first collection whose `is_active` is set, or null.
const CollectionRecord* FindActiveCollection(const DomainSnapshot& snapshot) noexcept;
CollectionRecord* FindActiveCollection(DomainSnapshot& snapshot) noexcept;
// The active layout: the first layout whose `is_active` is set, or null.
const LayoutRecord* FindActiveLayout(const DomainSnapshot& snapshot) noexcept;

inline bool CollectionExists(const DomainSnapshot& snapshot, std::wstring_view id) noexcept
{
    return FindCollectionById(snapshot, id) != nullptr;
}

// The first scene with that id exists and belongs to the collection.
bool SceneBelongsToCollection(const DomainSnapshot& snapshot, std::wstring_view sceneId,
                              std::wstring_view collectionId) noexcept;
// The first scene and the first layout with those ids exist and share a collection.
bool SceneBelongsToLayout(const DomainSnapshot& snapshot, std::wstring_view sceneId,
                          std::wstring_view layoutId) noexcept;
// The first scene item with that id exists and its scene belongs to the collection.
bool SceneItemBelongsToCollection(const DomainSnapshot& snapshot, std::wstring_view itemId,
                                  std::wstring_view collectionId) noexcept;

// The first setting with exactly that key, or null.
const SourceSettingRecord* FindSourceSetting(const std::vector<SourceSettingRecord>& settings,
                                             std::wstring_view key) noexcept;
// The text of the first setting with that key when it holds a text, otherwise empty.
std::wstring_view SourceSettingText(const SourceDefinitionRecord& source, std::wstring_view key) noexcept;

// A source is available in a collection when it belongs to it, or when it is one of the
// collection-less Replay sources the whole workspace shares.
bool SourceAvailableInCollection(const SourceDefinitionRecord& source, std::wstring_view collectionId) noexcept;

// Dynamic content lookups: the first row with that id, or null.
const DynamicContentItemRecord* FindDynamicContentItem(const DomainSnapshot& snapshot, std::wstring_view id) noexcept;
const DynamicMediaTemplateRecord* FindDynamicMediaTemplate(const DomainSnapshot& snapshot,
                                                           std::wstring_view id) noexcept;

// ---- Broadcast accounts ----
// The first account whose id equals `id` with A-Z ignored in letter case; null for none.
const BroadcastAccountRecord* FindBroadcastAccount(const DomainSnapshot& snapshot, std::wstring_view id) noexcept;

} // namespace Orvex::Native::Core
