#pragma once

#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/workspace/WorkspaceLookups.h"

#include <algorithm>
#include <string>

namespace Orvex::Native::Core::Testing
{

// An inactive HD layout with a default state for every item of its collection.
inline void AddLayoutWithItemStates(DomainSnapshot& snapshot, const wchar_t* id, const wchar_t* collection,
                                    const wchar_t* name)
{
    LayoutRecord layout;
    layout.id = id;
    layout.collection_id = collection;
    layout.name = name;
    snapshot.layouts.push_back(layout);
    for (const SceneItemRecord& item : snapshot.scene_items)
    {
        if (SceneBelongsToCollection(snapshot, item.scene_id, collection))
        {
            SceneItemLayoutStateRecord state;
            state.layout_id = id;
            state.scene_item_id = item.id;
            snapshot.scene_item_layout_states.push_back(state);
        }
    }
}

// The two replay channel scenes (with their items) that "col_other" of
// AddLeadingCollection needs once it has a layout: copies of the main collection's,
// their ids ending in "_other".
inline void AddLeadingCollectionReplayScenes(DomainSnapshot& snapshot)
{
    for (const wchar_t* scene : {L"scn_replay_a", L"scn_replay_b"})
    {
        SceneRecord copy = *FindSceneById(snapshot, scene);
        copy.id += L"_other";
        copy.collection_id = L"col_other";
        snapshot.scenes.push_back(copy);
        SceneItemRecord item = *std::find_if(snapshot.scene_items.begin(), snapshot.scene_items.end(),
                                             [&](const SceneItemRecord& row) { return row.scene_id == scene; });
        item.id += L"_other";
        item.scene_id = copy.id;
        snapshot.scene_items.push_back(item);
    }
}

} // namespace Orvex::Native::Core::Testing
