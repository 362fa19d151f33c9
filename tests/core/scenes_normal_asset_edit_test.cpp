/*
 * Checks the predicates that decide which scenes count as assets and whether an item is selected
 * or has an active card edit. The first test asks the same ids of one workspace at two
 * functionality levels. The second keeps one item fixed and changes one edit snapshot step by
 * step, so each expectation depends on the values left by the steps before it.
 */
#include "runtime/core/scenes/NormalAssetEdit.h"

#include <gtest/gtest.h>

#include <string>

namespace Orvex::Native::Core
{
namespace
{

// Builds one collection "col" at the given level. The last three scenes are near misses: an
// asset-like name without the managed flag, a managed scene with another name, and a plain one.
DomainSnapshot Workspace(std::int32_t level)
{
    DomainSnapshot snapshot;
    CollectionRecord collection;
    collection.id = L"col";
    collection.functionality_level = level;
    snapshot.collections.push_back(collection);
    const auto addScene = [&](const wchar_t* id, const wchar_t* name, bool managed, bool background) {
        SceneRecord scene;
        scene.id = id;
        scene.collection_id = L"col";
        scene.name = name;
        scene.managed_by_system = managed;
        scene.normal_background = background;
        snapshot.scenes.push_back(scene);
    };
    addScene(L"scn_background", L"Background", false, true);
    addScene(L"scn_master", L"content_master", true, false);
    addScene(L"scn_overlay_e", L"overls_assets_e", true, false);
    addScene(L"scn_named_like_asset", L"underlay_assets", false, false);
    addScene(L"scn_managed_other", L"replay", true, false);
    addScene(L"scn_user", L"Intro", false, false);
    return snapshot;
}

TEST(NormalAssetEdit, AssetScenesAreBackgroundsAndTheSystemAssetScenesOfTheReducedLevel)
{
    // At level 0 the background flag alone is enough, while a named asset scene must also be
    // managed. At level 2 no id qualifies, not even the background.
    const struct
    {
        const wchar_t* sceneId;
        bool reduced;
        bool full;
    } cases[] = {
        {L"scn_background", true, false},  {L"scn_master", true, false},       {L"scn_overlay_e", true, false},
        {L"scn_named_like_asset", false, false}, {L"scn_managed_other", false, false}, {L"scn_user", false, false},
        {L"scn_missing", false, false},
    };
    const DomainSnapshot reduced = Workspace(0);
    const DomainSnapshot full = Workspace(2);
    for (const auto& c : cases)
    {
        EXPECT_EQ(NormalAssetEdit::IsAssetScene(reduced, c.sceneId), c.reduced) << std::string(c.sceneId, c.sceneId + 4);
        EXPECT_EQ(NormalAssetEdit::IsAssetScene(full, c.sceneId), c.full);
    }
    // A name is no id.
    EXPECT_FALSE(NormalAssetEdit::IsAssetScene(reduced, L"content_master"));
}

TEST(NormalAssetEdit, SelectionAndActiveCardEditsFollowTheEditState)
{
    SceneItemRecord item;
    item.id = L"itm";
    item.scene_id = L"scn_master";

    SceneEditSnapshot edit;
    edit.sceneId = L"scn_master";
    edit.assetEditItemId = L"scn_master";
    edit.layoutId = L"lay";
    EXPECT_FALSE(NormalAssetEdit::IsSelected(edit, item));
    edit.selectedItemIds = {L"itm_other", L"itm"};
    EXPECT_TRUE(NormalAssetEdit::IsSelected(edit, item));

    // Selected, but the asset edit holds no state of the item on the edited layout.
    EXPECT_FALSE(NormalAssetEdit::IsActiveCardEdit(edit, item));
    SceneItemLayoutStateRecord state;
    state.scene_item_id = L"itm";
    state.layout_id = L"lay_other";
    edit.assetEditLayoutStates.push_back(state);
    // The state belongs to the right item but to "lay_other", while the edit is on "lay"; both ids
    // have to match.
    EXPECT_FALSE(NormalAssetEdit::IsActiveCardEdit(edit, item));
    edit.assetEditLayoutStates.back().layout_id = L"lay";
    EXPECT_TRUE(NormalAssetEdit::IsActiveCardEdit(edit, item));

    // Another asset-edit scene, or a selection in another scene, ends it.
    edit.assetEditItemId = L"scn_other";
    EXPECT_FALSE(NormalAssetEdit::IsActiveCardEdit(edit, item));
    // Normal scene editing names a collection, not the asset-edit scene.
    edit.normalSceneId = L"scn_master";
    EXPECT_FALSE(NormalAssetEdit::IsActiveCardEdit(edit, item));
    // Puts the matching asset-edit scene back, so the differing sceneId is what makes the next two
    // checks fail.
    edit.assetEditItemId = L"scn_master";
    edit.sceneId = L"scn_other";
    EXPECT_FALSE(NormalAssetEdit::IsSelected(edit, item));
    EXPECT_FALSE(NormalAssetEdit::IsActiveCardEdit(edit, item));
}

} // namespace
} // namespace Orvex::Native::Core
