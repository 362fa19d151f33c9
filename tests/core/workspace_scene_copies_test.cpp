/*
 * Exercises the two ways a session copies a scene: a clone, which shows the original live through
 * one scene source, and a duplicate, which gets item rows of its own. The rows a test needs go
 * into snapshot_ first, then LoadValid runs, and only then are CloneScene or DuplicateScene
 * called. Successful copies are checked both through the returned record and through the rows
 * found in State(). Refused copies are checked for their exact error and, mostly, with Unchanged()
 * to show that nothing was left behind.
 */
#include "tests/core/support/N_SessionFixture.h"

#include <gtest/gtest.h>

#include "runtime/core/filters/FilterCatalog.h"
#include "runtime/core/workspace/SceneNameMarks.h"

#include <algorithm>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Testing::FailsWith;
using Testing::Generic;
using Testing::Succeeds;

// Source types as stored in source_type_value; AddSource takes the same numbers.
constexpr std::uint32_t kImage = 1;
constexpr std::uint32_t kCamera = 2;
constexpr std::uint32_t kScene = 14;
constexpr std::uint32_t kGroup = 15;

class SceneCopies : public Testing::SessionTest
{
protected:
    // Runs before the test body, so Intro and its group are already in snapshot_ when a test adds
    // rows. Intro sits inside a group so that the tests can see whether a copy lands in the same
    // group.
    SceneCopies()
    {
        AddScene(L"scn_intro", L"Intro", 1);
        SceneGroupRecord group;
        group.id = L"scg_shows";
        group.collection_id = L"col_main";
        group.name = L"Shows";
        group.display_order = 5;
        snapshot_.scene_groups.push_back(group);
        Find(snapshot_.scenes, L"scn_intro")->parent_group_id = L"scg_shows";
    }

    // Returns copies of the matching rows in their stored order, so the result stays usable apart
    // from the container it came from. No match gives an empty vector.
    template <typename Rows, typename Match> static std::vector<typename Rows::value_type> Where(const Rows& rows, Match match)
    {
        std::vector<typename Rows::value_type> found;
        std::copy_if(rows.begin(), rows.end(), std::back_inserter(found), match);
        return found;
    }

    // Keeps the order of scene_items, which the duplicate test relies on when it picks items by
    // index.
    static std::vector<SceneItemRecord> ItemsOf(const DomainSnapshot& state, std::wstring_view sceneId)
    {
        return Where(state.scene_items, [&](const SceneItemRecord& item) { return item.scene_id == sceneId; });
    }
};

TEST_F(SceneCopies, ACloneShowsTheOriginalLiveFromTheSameGroup)
{
    // Orders 0 and 1 are taken before the clone is made, so the row added for the clone must come
    // last with order 2. The underlay list starts without Intro and must not gain the clone.
    snapshot_.overlay_excluded_scenes.push_back({L"col_main", L"scn_main", 0, L""});
    snapshot_.overlay_excluded_scenes.push_back({L"col_main", L"scn_intro", 1, L""});
    LoadValid();
    SceneRecord clone;
    ASSERT_TRUE(Succeeds(session_.CloneScene(L"Intro", L"Intro", clone)));
    const DomainSnapshot state = State();
    EXPECT_EQ(clone.name, std::wstring(kSceneNameStarMark) + L"Intro");
    EXPECT_EQ(clone.scene_type, kSceneTypeSingleSource);
    EXPECT_EQ(clone.parent_group_id, L"scg_shows");
    EXPECT_EQ(*Find(state.scenes, clone.id), clone);
    const std::vector<SceneItemRecord> items = ItemsOf(state, clone.id);
    // Has to stop the test on failure, because items[0] is read next.
    ASSERT_EQ(items.size(), 1u);
    const SourceDefinitionRecord& shown = *Find(state.source_definitions, items[0].source_id);
    EXPECT_EQ(shown.source_type_value, kScene);
    EXPECT_EQ(shown.name, clone.name);
    // Each expected setting is looked up as a whole record, so their order and any further
    // settings don't matter. The scene is referenced by both id and name.
    for (const SourceSettingRecord& expected : std::vector<SourceSettingRecord>{
             {L"scene.liveClone", SettingValue::Boolean(true)},
             {L"sceneId", SettingValue::Text(L"scn_intro")},
             {L"sceneName", SettingValue::Text(L"Intro")}})
    {
        EXPECT_NE(std::find(shown.settings.begin(), shown.settings.end(), expected), shown.settings.end());
    }
    EXPECT_EQ(state.overlay_excluded_scenes.back(),
              (SceneChannelExcludedSceneRecord{L"col_main", clone.id, 2, L""}));
    EXPECT_TRUE(state.underlay_excluded_scenes.empty());
}

TEST_F(SceneCopies, OnlyVisibleUserScenesCanBeClonedButAnyButChannelScenesDuplicated)
{
    AddScene(L"scn_hidden", L"Hidden", 2).is_hidden = true;
    AddScene(L"scn_background", L"Background", 3).normal_background = true;
    AddSource(L"src_fixed", kImage);
    SceneRecord& fixed = AddScene(L"scn_fixed", L"Fixed", 4);
    fixed.fixed_source = L"src_fixed";
    fixed.scene_type = kSceneTypeSingleSource;
    AddItem(L"itm_fixed", L"src_fixed", L"scn_fixed");
    LoadValid();
    // Cloning gives the same error for a scene that exists but isn't eligible and for a key that
    // matches nothing. Duplicating tells these cases apart further down.
    for (const wchar_t* key : {L"Hidden", L"Background", L"Fixed", L"Replay Channel A", L"nowhere"})
    {
        SceneRecord created;
        EXPECT_TRUE(FailsWith(session_.CloneScene(key, L"Copy", created), CoreErrorCode::InvalidState,
                              L"scene.clone.unavailable"));
        // Checked inside the loop, before the duplicates below succeed and change the state.
        EXPECT_TRUE(Unchanged());
    }
    for (const wchar_t* key : {L"Hidden", L"Background", L"Fixed"})
    {
        SceneRecord created;
        EXPECT_TRUE(Succeeds(session_.DuplicateScene(key, key, created)));
        // Matters for Background: its copy must not become a second background scene.
        EXPECT_FALSE(created.normal_background);
    }
    SceneRecord created;
    EXPECT_TRUE(FailsWith(session_.DuplicateScene(L"Replay Channel A", L"X", created), CoreErrorCode::InvalidState,
                          L"Darara Didir scenes are managed automatically and can't be duplicated."));
    EXPECT_TRUE(FailsWith(session_.DuplicateScene(L"nowhere", L"X", created), CoreErrorCode::NotFound,
                          Generic(CoreErrorCode::NotFound)));
    // Intro itself can be duplicated, so the refusal comes from the requested name, which holds
    // nothing but the hash mark and spaces.
    EXPECT_TRUE(FailsWith(session_.DuplicateScene(L"Intro", L" # ", created), CoreErrorCode::InvalidArgument,
                          Generic(CoreErrorCode::InvalidArgument)));
}

// The check applies to the name after marking, not to the requested one. Asking for "Intro" is
// fine while a scene called Intro exists, as the other tests show, but here a clone would need the
// starred name and a duplicate "# Intro", and both are taken.
TEST_F(SceneCopies, TheMarkedNameMustBeFreeInTheCollection)
{
    AddScene(L"scn_starred", (std::wstring(kSceneNameStarMark) + L"Intro").c_str(), 2);
    AddScene(L"scn_hashed", L"# Intro", 3);
    LoadValid();
    SceneRecord created;
    EXPECT_TRUE(FailsWith(session_.CloneScene(L"scn_main", L"Intro", created), CoreErrorCode::InvalidState,
                          L"scene.clone.nameTaken"));
    EXPECT_TRUE(FailsWith(session_.DuplicateScene(L"scn_main", L"Intro", created), CoreErrorCode::InvalidState,
                          L"scene.clone.nameTaken"));
    EXPECT_TRUE(Unchanged());
}

TEST_F(SceneCopies, ACollectionWithoutLayoutsDuplicatesButDoesNotClone)
{
    AddLeadingCollection();
    LoadValid();
    SceneRecord created;
    EXPECT_TRUE(FailsWith(session_.CloneScene(L"scn_other", L"Copy", created), CoreErrorCode::InvalidState,
                          L"scene.clone.unavailableLayout"));
    // Must come before the duplicate, which does change the state.
    EXPECT_TRUE(Unchanged());
    ASSERT_TRUE(Succeeds(session_.DuplicateScene(L"scn_other", L"Copy", created)));
    // The copy stays in the collection of the scene it was made from.
    EXPECT_EQ(created.collection_id, L"col_other");
    EXPECT_EQ(created.display_order, 1);
}

TEST_F(SceneCopies, ADuplicateCopiesItemsStatesItemFiltersAndGroupsButSharesOrdinarySources)
{
    // These values differ from what the duplicate should hold, so a plain copy of the record would
    // be caught: transform_sync must be reset and duplicate_source must name Intro, not scn_main.
    // The note is the part that carries over.
    SceneRecord& intro = *Find(snapshot_.scenes, L"scn_intro");
    intro.transform_sync = true;
    intro.duplicate_source = L"scn_main";
    intro.note.plain_text = L"Opening";
    AddSource(L"src_camera", kCamera);
    AddSource(L"src_group", kGroup).settings = {{L"singleActiveSource", SettingValue::Boolean(false)}};
    AddItem(L"itm_group", L"src_group", L"scn_intro", 0);
    SceneItemRecord& member = AddItem(L"itm_member", L"src_camera", L"scn_intro", 1);
    member.parent_group_item_id = L"itm_group";
    SceneItemRecord& camera = AddItem(L"itm_camera", L"src_camera", L"scn_intro", 2);
    camera.hide_in_mixer = true;
    camera.gallery_group_id = L"dcg_intro";
    snapshot_.dynamic_content_groups.push_back({L"dcg_intro", L"scn_intro", L"Folder", 0});
    // Adds a filter with the default parameters of its kind, using the id as its name too. The
    // three calls below differ only in owner, which decides whether the filter is copied.
    const auto filter = [&](const wchar_t* id, FilterNodeOwnerKind kind, const wchar_t* owner)
    {
        FilterNodeRecord node;
        node.id = id;
        node.name = id;
        node.owner_kind = kind;
        node.owner_id = owner;
        node.node_kind = L"orvex_composite_blur";
        EXPECT_TRUE(Succeeds(BuildDefaultFilterParameterValues(node.node_kind, node.parameters)));
        snapshot_.filter_nodes.push_back(node);
    };
    filter(L"flt_item", FilterNodeOwnerKinds::SceneItem, L"itm_camera");
    filter(L"flt_scene", FilterNodeOwnerKinds::Scene, L"scn_intro");
    filter(L"flt_group_source", FilterNodeOwnerKinds::Source, L"src_group");
    snapshot_.overlay_excluded_scenes.push_back({L"col_main", L"scn_intro", 0, L""});
    LoadValid();

    SceneRecord duplicate;
    ASSERT_TRUE(Succeeds(session_.DuplicateScene(L"Intro", L"Intro", duplicate)));
    const DomainSnapshot state = State();
    EXPECT_EQ(duplicate.name, L"# Intro");
    // Points at the scene that was copied, not further back to the one Intro came from.
    EXPECT_EQ(duplicate.duplicate_source, L"scn_intro");
    EXPECT_FALSE(duplicate.transform_sync);
    EXPECT_EQ(duplicate.parent_group_id, L"scg_shows");
    EXPECT_EQ(duplicate.note.plain_text, L"Opening");
    EXPECT_EQ(*Find(state.scenes, duplicate.id), duplicate);

    const std::vector<SceneItemRecord> copies = ItemsOf(state, duplicate.id);
    ASSERT_EQ(copies.size(), 3u);
    // The copies follow the order of the originals: group 0, member 1, camera 2.
    const SceneItemRecord& groupCopy = copies[0];
    const SceneItemRecord& memberCopy = copies[1];
    const SceneItemRecord& cameraCopy = copies[2];
    // The copy remembers which item it was made from.
    EXPECT_EQ(groupCopy.transform_origin, L"itm_group");
    // The parent link must be moved to the copied group item; keeping itm_group would tie the
    // member to an item in another scene.
    EXPECT_EQ(memberCopy.parent_group_item_id, groupCopy.id);
    EXPECT_EQ(cameraCopy.source_id, L"src_camera");
    EXPECT_TRUE(cameraCopy.hide_in_mixer);
    EXPECT_EQ(cameraCopy.display_order, 2);
    // The group got a source of its own with a copy of its source filters.
    ASSERT_NE(groupCopy.source_id, L"src_group");
    const SourceDefinitionRecord& groupSource = *Find(state.source_definitions, groupCopy.source_id);
    EXPECT_EQ(groupSource.name, L"src_group Copy");
    // The single match is the copy of flt_group_source, now owned by the new source.
    EXPECT_EQ(Where(state.filter_nodes, [&](const FilterNodeRecord& node) { return node.owner_id == groupSource.id; })
                  .size(),
              1u);
    // The folder was copied and the camera item points at the copy.
    const std::vector<DynamicContentGroupRecord> folders =
        Where(state.dynamic_content_groups, [&](const DynamicContentGroupRecord& row) { return row.source_id == duplicate.id; });
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(cameraCopy.gallery_group_id, folders[0].id);
    // One layout state per copied item, item filters copied, scene filters not.
    for (const SceneItemRecord& copy : copies)
    {
        EXPECT_EQ(Where(state.scene_item_layout_states,
                        [&](const SceneItemLayoutStateRecord& row) { return row.scene_item_id == copy.id; })
                      .size(),
                  1u);
    }
    const std::vector<FilterNodeRecord> itemFilters =
        Where(state.filter_nodes, [&](const FilterNodeRecord& node) { return node.owner_id == cameraCopy.id; });
    ASSERT_EQ(itemFilters.size(), 1u);
    // The copied filter has an id of its own but the same parameters.
    EXPECT_NE(itemFilters[0].id, L"flt_item");
    EXPECT_EQ(itemFilters[0].parameters, Find(state.filter_nodes, L"flt_item")->parameters);
    EXPECT_TRUE(Where(state.filter_nodes, [&](const FilterNodeRecord& node) { return node.owner_id == duplicate.id; })
                    .empty());
    // Only Intro's own row remains: unlike a clone, a duplicate doesn't inherit the exclusion.
    EXPECT_EQ(state.overlay_excluded_scenes.size(), 1u);
}

TEST_F(SceneCopies, WithoutNewIdsNothingIsCopied)
{
    LoadValid();
    Testing::FailingRandomSource failing;
    // Swapped in after LoadValid, so the failing source is in place just for the copy calls. Both
    // calls use names that succeed elsewhere, which leaves the missing ids as the cause.
    session_.UseDomainIdRandomSource(failing);
    SceneRecord created;
    EXPECT_TRUE(FailsWith(session_.DuplicateScene(L"Intro", L"Intro", created), CoreErrorCode::InternalError,
                          Generic(CoreErrorCode::InternalError)));
    EXPECT_TRUE(FailsWith(session_.CloneScene(L"Intro", L"Intro", created), CoreErrorCode::InternalError,
                          Generic(CoreErrorCode::InternalError)));
    // One check covers both failed calls, since neither may leave a partly written scene.
    EXPECT_TRUE(Unchanged());
}

} // namespace
} // namespace Orvex::Native::Core
