// The reduced level's program scene as it is edited: its banner or scroll template
// items shown and its overlay channel assignments left out, on the drawn copy only.

#include "runtime/core/scenes/NormalAssetEdit.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace Orvex::Native::Core::NormalAssetEdit
{
namespace
{

// Items start disabled, so one found enabled after the projection was switched on by it.
SceneItemRecord Item(const wchar_t* id, const wchar_t* scene, const wchar_t* source)
{
    SceneItemRecord item;
    item.id = id;
    item.scene_id = scene;
    item.source_id = source;
    item.is_enabled = false;
    return item;
}

// The active reduced-level collection "col" presents "scn_prog" with the banner
// template "src_banner"; "col2" is another collection.
DomainSnapshot Workspace()
{
    DomainSnapshot snapshot;
    CollectionRecord collection;
    collection.id = L"col";
    collection.is_active = true;
    // Level 0 is the reduced one; the full level row further down uses 1.
    collection.functionality_level = 0;
    collection.program_scene_id = L"scn_prog";
    snapshot.collections.push_back(collection);
    SceneRecord program;
    program.id = L"scn_prog";
    program.collection_id = L"col";
    program.fixed_source = L"src_banner";
    snapshot.scenes.push_back(program);
    // The copy keeps the collection and the fixed source and differs only in its id, so a
    // projection that chose scenes by fixed source would touch it and fail the test.
    SceneRecord other = program;
    other.id = L"scn_other";
    snapshot.scenes.push_back(other);
    SourceDefinitionRecord banner;
    banner.id = L"src_banner";
    banner.provider_key = L"MotionTemplate";
    // The role has to stay at index 1 and last, because the tests overwrite settings[1] or pop the
    // last entry.
    banner.settings = {{L"normal.title", SettingValue::Text(L"banner")}, {L"normal.assetRole", SettingValue::Text(L"banner")}};
    snapshot.source_definitions.push_back(banner);
    // The first and fourth items show the template in the program scene, the second shows another
    // source there, and the third shows the template in another scene.
    snapshot.scene_items = {Item(L"i_banner", L"scn_prog", L"src_banner"), Item(L"i_other", L"scn_prog", L"src_x"),
                            Item(L"i_elsewhere", L"scn_other", L"src_banner"),
                            Item(L"i_banner2", L"scn_prog", L"src_banner")};
    // The second and fourth match both the collection and the scene and are to be dropped; the
    // other two match in one of them alone.
    snapshot.overlay_scene_channel_assignments = {
        {L"col", L"scn_other", L"ch1"}, {L"col", L"scn_prog", L"ch1"}, {L"col2", L"scn_prog", L"ch2"},
        {L"col", L"scn_prog", L"ch3"}};
    snapshot.underlay_scene_channel_assignments = {{L"col", L"scn_prog", L"ch4", false}};
    return snapshot;
}

// normalSceneId is filled with a collection id here, and an empty one stands for no normal
// editing.
SceneEditSnapshot Editing(const wchar_t* collection = L"col")
{
    SceneEditSnapshot edit;
    edit.normalSceneId = collection;
    return edit;
}

TEST(NormalSceneProjection, TheProgramSceneShowsItsTemplateWithoutOverlayChannels)
{
    for (const wchar_t* role : {L"banner", L"scroll"})
    {
        DomainSnapshot workspace = Workspace();
        workspace.source_definitions[0].settings[1].value = SettingValue::Text(role);
        // Ends the test on null before the next line dereferences the result.
        ASSERT_NE(FindNormalScene(workspace, Editing()), nullptr);
        EXPECT_EQ(FindNormalScene(workspace, Editing())->id, L"scn_prog");
        ProjectNormalScene(workspace, Editing());
        EXPECT_TRUE(workspace.scene_items[0].is_enabled);
        EXPECT_FALSE(workspace.scene_items[1].is_enabled);
        EXPECT_FALSE(workspace.scene_items[2].is_enabled);
        // Both items of the template are shown, not just the first.
        EXPECT_TRUE(workspace.scene_items[3].is_enabled);
        // The assignments that stay keep their original order, since the vectors are compared
        // element by element.
        const std::vector<SceneChannelAssignmentRecord> kept = {{L"col", L"scn_other", L"ch1"},
                                                                {L"col2", L"scn_prog", L"ch2"}};
        EXPECT_EQ(workspace.overlay_scene_channel_assignments, kept);
        // Underlay channels are left alone even for the same collection and scene.
        EXPECT_EQ(workspace.underlay_scene_channel_assignments, Workspace().underlay_scene_channel_assignments);
    }
}

TEST(NormalSceneProjection, AnythingButAPresentedBannerOrScrollChangesNothing)
{
    struct Case
    {
        const char* what;
        std::function<void(DomainSnapshot&)> change;
        const wchar_t* editing;
    };
    // Each row breaks one link in the chain from the edited collection through its program scene
    // and fixed source to a template with a known role. Roles are matched exactly, so Banner with
    // a capital does not count.
    const std::vector<Case> cases = {
        {"another role", [](DomainSnapshot& w) { w.source_definitions[0].settings[1].value = SettingValue::Text(L"Banner"); },
         L"col"},
        {"no role", [](DomainSnapshot& w) { w.source_definitions[0].settings.pop_back(); }, L"col"},
        {"not a template", [](DomainSnapshot& w) { w.source_definitions[0].provider_key = L"Image"; }, L"col"},
        {"no fixed source", [](DomainSnapshot& w) { w.scenes[0].fixed_source.clear(); }, L"col"},
        {"a missing source", [](DomainSnapshot& w) { w.source_definitions.clear(); }, L"col"},
        {"a missing program scene", [](DomainSnapshot& w) { w.collections[0].program_scene_id = L"scn_none"; }, L"col"},
        {"an inactive collection", [](DomainSnapshot& w) { w.collections[0].is_active = false; }, L"col"},
        {"the full level", [](DomainSnapshot& w) { w.collections[0].functionality_level = 1; }, L"col"},
        {"no normal editing", [](DomainSnapshot&) {}, L""},
        {"another collection edited", [](DomainSnapshot&) {}, L"col2"},
    };
    for (const Case& c : cases)
    {
        DomainSnapshot workspace = Workspace();
        c.change(workspace);
        // Taken after the row's change, so the comparison shows only what the projection does.
        const DomainSnapshot before = workspace;
        EXPECT_EQ(FindNormalScene(workspace, Editing(c.editing)), nullptr) << c.what;
        ProjectNormalScene(workspace, Editing(c.editing));
        EXPECT_EQ(workspace, before) << c.what;
    }
}

} // namespace
} // namespace Orvex::Native::Core::NormalAssetEdit
