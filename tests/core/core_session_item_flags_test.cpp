// Scene item flags, render options, mixer visibility and synchronized source
// visibility through the core session: the active collection guard, what each edit
// stores, the refusals, and the commits that record a step or only store settings.

#include "tests/core/core_session_fixture.h"

#include "runtime/core/registries/SourceTypeRegistry.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Testing::CoreSessionTest;
using Testing::FailsWith;
using Testing::Succeeds;

// Sources P, Q and R with one item each in "scn_main" ("itm_p", "itm_q" hidden,
// "itm_r") and P once more in "scn_b" ("itm_p2").
DomainSnapshot FlagsWorkspace()
{
    DomainSnapshot snapshot = Testing::MinimalValidWorkspace();
    // Copying the existing scene carries over all its other fields, so the second scene differs
    // only in id, name and order.
    SceneRecord b = snapshot.scenes.front();
    b.id = L"scn_b";
    b.name = L"B";
    b.display_order = 1;
    snapshot.scenes.push_back(b);
    const struct
    {
        // A null source marks a further item of src_p. No source definition is added for it, which
        // gives src_p two items in two scenes.
        const wchar_t* source;
        const wchar_t* item;
        const wchar_t* scene;
        bool enabled;
    } items[] = {
        {L"src_p", L"itm_p", L"scn_main", true},
        {L"src_q", L"itm_q", L"scn_main", false},
        {L"src_r", L"itm_r", L"scn_main", true},
        {nullptr, L"itm_p2", L"scn_b", true},
    };
    for (const auto& entry : items)
    {
        if (entry.source != nullptr)
        {
            SourceDefinitionRecord source;
            source.id = entry.source;
            source.collection_id = L"col_main";
            source.name = entry.source;
            source.source_type_value = static_cast<std::uint32_t>(SourceType::Solid);
            // The provider key is looked up from the type value, so the two cannot drift apart.
            // The lookup result is used without a check, which requires the Solid type to be
            // registered.
            source.provider_key = std::wstring(SourceTypeRegistry::FindByValue(source.source_type_value)->name);
            source.settings = {{L"width", SettingValue::Int64(100)}, {L"height", SettingValue::Int64(50)}};
            snapshot.source_definitions.push_back(source);
        }
        SceneItemRecord item;
        item.id = entry.item;
        item.scene_id = entry.scene;
        item.source_id = entry.source != nullptr ? entry.source : L"src_p";
        item.is_enabled = entry.enabled;
        // The size is read before the item is added, so the orders run 0, 1, 2, 3 across both
        // scenes, and itm_p2 has order 3 although it is alone in scn_b.
        item.display_order = static_cast<std::int64_t>(snapshot.scene_items.size());
        snapshot.scene_items.push_back(item);
        SceneItemLayoutStateRecord state;
        state.layout_id = L"lay_main";
        state.scene_item_id = entry.item;
        state.scale_x = 1;
        state.scale_y = 1;
        snapshot.scene_item_layout_states.push_back(state);
    }
    return snapshot;
}

// Opening is a separate call and not part of the setup, because one test needs the core while it
// is still closed. The helpers read the core's domain state anew on every call, so they show the
// effect of the latest edit or undo.
class CoreItemFlagsTest : public CoreSessionTest
{
protected:
    void Open() { OpenSeeded(FlagsWorkspace()); }

    // Returns a copy, which stays valid after later edits. An unknown id records a test failure
    // and yields a default item, so the calling test goes on but is marked as failed.
    SceneItemRecord Item(const wchar_t* id) const
    {
        for (const SceneItemRecord& item : core_->DomainState().scene_items)
        {
            if (item.id == id)
            {
                return item;
            }
        }
        ADD_FAILURE() << "no item";
        return {};
    }

    // Reads the flag on the source definition. The items carry a hide_in_mixer flag of their own,
    // which the tests check separately.
    bool SourceHidden(const wchar_t* id) const
    {
        for (const SourceDefinitionRecord& source : core_->DomainState().source_definitions)
        {
            if (source.id == id)
            {
                return source.hidden_in_mixer;
            }
        }
        ADD_FAILURE() << "no source";
        return false;
    }

    // Enabled flags of itm_p, itm_q, itm_r and itm_p2, as "1" and "0".
    std::string Enabled() const
    {
        std::string flags;
        for (const wchar_t* id : {L"itm_p", L"itm_q", L"itm_r", L"itm_p2"})
        {
            // The order of the ids above fixes the meaning of each digit: the seeded workspace
            // gives "1011", since only itm_q starts hidden.
            flags += Item(id).is_enabled ? '1' : '0';
        }
        return flags;
    }
};

TEST_F(CoreItemFlagsTest, EveryEditIsRefusedBeforeOpening)
{
    // Open is not called here, so the closed core is the reason for every refusal. The calls run
    // while the array is built, in the order written.
    const CoreResult results[] = {
        core_->SetSceneItemEnabled(L"scn_main", L"lay_main", L"itm_p", false, false),
        core_->ToggleSceneItemEnabled(L"scn_main", L"lay_main", L"itm_p", false),
        core_->SetSceneItemLocked(L"scn_main", L"lay_main", L"itm_p", true, false),
        core_->SetSceneItemSourcePropertiesSolo(L"itm_p", true),
        core_->SetSceneItemVisualFilterSolo(L"itm_p", true),
        core_->SetSceneItemSoloFilterEdges(L"itm_p", true),
        core_->SetSceneItemHideInMixer(L"scn_main", L"itm_p", true),
        core_->SetSceneItemListColor(L"scn_main", L"itm_p", L"#FF0000"),
        core_->SetSceneItemScaleFiltering(L"scn_main", L"itm_p", SceneItemScaleFiltering::Area),
        core_->SetSceneItemBlendingMode(L"scn_main", L"itm_p", SceneItemBlendingMode::Darken),
        core_->SetSceneItemBlendingMethod(L"scn_main", L"itm_p", SceneItemBlendingMethod::SrgbOff),
        core_->SetSceneItemDeinterlacingMode(L"scn_main", L"itm_p", SceneItemDeinterlacingMode::Yadif),
        core_->SetSceneItemDeinterlacingFieldOrder(L"scn_main", L"itm_p",
                                                   SceneItemDeinterlacingFieldOrder::BottomFieldFirst),
        core_->ControlMixerVisibility(L"col_main", L"src_p", true),
        core_->SetSourceVisibilityAcrossActiveCollectionLayouts({L"src_p"}, L"src_p", {}),
    };
    for (const CoreResult& result : results)
    {
        EXPECT_EQ(result.code, CoreErrorCode::NotOpen);
    }
    // Index 3 is the source properties solo call, the one whose key is checked. An entry inserted
    // before it would shift the index.
    EXPECT_TRUE(FailsWith(results[3], CoreErrorCode::NotOpen, L"native.source.propertiesSolo.databaseUnavailable"));
}

TEST_F(CoreItemFlagsTest, TheActiveCollectionGuardWantsTheIdOfAnActiveScene)
{
    Open();
    const struct
    {
        const char* name;
        // The last argument switches the guard: true demands the id of a scene in the active
        // collection, false leaves the scene reference to the edit itself.
        std::function<CoreResult(CoreSession&, const wchar_t*, bool)> edit;
        const wchar_t* key;
    } cases[] = {
        {"enable", [](CoreSession& core, const wchar_t* scene,
                      bool only) { return core.SetSceneItemEnabled(scene, L"lay_main", L"itm_p", false, only); },
         L"automation.sceneItem.unavailable.CoreSession.SetSceneItemEnabled"},
        {"toggle", [](CoreSession& core, const wchar_t* scene,
                      bool only) { return core.ToggleSceneItemEnabled(scene, L"lay_main", L"itm_p", only); },
         L"automation.sceneItem.unavailable.CoreSession.ToggleSceneItemEnabled"},
        {"lock", [](CoreSession& core, const wchar_t* scene,
                    bool only) { return core.SetSceneItemLocked(scene, L"lay_main", L"itm_p", true, only); },
         L"automation.sceneItem.unavailable.CoreSession.SetSceneItemLocked"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The state is taken anew for each edit, and every edit is undone before the next, so all
        // three start from the same workspace.
        const DomainSnapshot before = core_->DomainState();
        // The scene's name, an unknown id and an empty id fail the guard; nothing changes.
        for (const wchar_t* scene : {L"Scene", L"scn_missing", L""})
        {
            EXPECT_TRUE(FailsWith(c.edit(*core_, scene, true), CoreErrorCode::NotFound, c.key));
            EXPECT_EQ(core_->DomainState(), before);
        }
        // Without the guard the name is accepted.
        ASSERT_TRUE(Succeeds(c.edit(*core_, L"Scene", false)));
        // Shows that the edit really changed something. Otherwise the undo that follows would have
        // no step of this edit to take back.
        EXPECT_NE(core_->DomainState(), before);
        // Without this undo the item would already be disabled or locked, and the guarded edit
        // below would set a value that is already there.
        ASSERT_TRUE(Succeeds(core_->UndoDomainMutation()));
        // The id passes the guard.
        ASSERT_TRUE(Succeeds(c.edit(*core_, L"scn_main", true)));
        EXPECT_NE(core_->DomainState(), before);
        ASSERT_TRUE(Succeeds(core_->UndoDomainMutation()));
        EXPECT_EQ(core_->DomainState(), before);
    }
    // The last undo must also reach the file: "1" for enabled and "0" for locked, the seeded
    // values.
    EXPECT_EQ(Value("SELECT is_enabled || is_locked FROM core_scene_items WHERE id = 'itm_p';"), "10");
}

TEST_F(CoreItemFlagsTest, RenderOptionsAreStoredWithinTheirRanges)
{
    Open();
    // Darken is stored as 6, so 7 is the first value past it. The refusal has to leave the seeded
    // 0 in place.
    EXPECT_EQ(core_->SetSceneItemBlendingMode(L"scn_main", L"itm_p", static_cast<SceneItemBlendingMode>(7)).code,
              CoreErrorCode::InvalidArgument);
    EXPECT_EQ(Item(L"itm_p").blending_mode, 0);
    ASSERT_TRUE(Succeeds(core_->SetSceneItemBlendingMode(L"scn_main", L"itm_p", SceneItemBlendingMode::Darken)));
    EXPECT_EQ(Item(L"itm_p").blending_mode, 6);
    EXPECT_EQ(Value("SELECT blending_mode FROM core_scene_items WHERE id = 'itm_p';"), "6");

    const struct
    {
        // Six digits get an opaque alpha in front, so 00ff7f becomes #FF00FF7F. Eight digits keep
        // their alpha, and both forms end in upper case with a leading hash. An empty or blank
        // text clears the colour.
        const wchar_t* color;
        const wchar_t* stored;
    } colors[] = {
        {L"00ff7f", L"#FF00FF7F"},
        {L"#80abcdef", L"#80ABCDEF"},
        {L"", L""},
        {L"   ", L""},
    };
    for (const auto& c : colors)
    {
        ASSERT_TRUE(Succeeds(core_->SetSceneItemListColor(L"scn_main", L"itm_p", c.color)));
        EXPECT_EQ(Item(L"itm_p").list_color, c.stored);
    }
    const DomainSnapshot before = core_->DomainState();
    // Five digits match neither accepted length. The colour was cleared by the last row of the
    // table, and the refusal must leave it so.
    EXPECT_EQ(core_->SetSceneItemListColor(L"scn_main", L"itm_p", L"#12345").code, CoreErrorCode::InvalidArgument);
    EXPECT_EQ(core_->DomainState(), before);
}

TEST_F(CoreItemFlagsTest, MixerVisibilityNeedsTheActiveCollection)
{
    Open();
    EXPECT_TRUE(FailsWith(core_->ControlMixerVisibility(L"col_other", L"src_p", true), CoreErrorCode::NotFound,
                          L"audio.collection.changed.CoreSession.ControlMixerVisibility"));
    // An empty collection id is not read as "the active one"; it fails in the same way as a wrong
    // id.
    EXPECT_TRUE(FailsWith(core_->ControlMixerVisibility(L"", L"src_p", true), CoreErrorCode::NotFound,
                          L"audio.collection.changed.CoreSession.ControlMixerVisibility"));
    // An empty source id is refused when hiding, while the same id with false is accepted further
    // down and shows every source again.
    EXPECT_TRUE(FailsWith(core_->ControlMixerVisibility(L"col_main", L"", true), CoreErrorCode::InvalidArgument,
                          L"automation.workspace.job.invalid.CoreSession.ControlMixerVisibility"));
    EXPECT_FALSE(SourceHidden(L"src_p"));

    ASSERT_TRUE(Succeeds(core_->ControlMixerVisibility(L"col_main", L"src_p", true)));
    ASSERT_TRUE(Succeeds(core_->ControlMixerVisibility(L"col_main", L"src_q", true)));
    EXPECT_TRUE(SourceHidden(L"src_p"));
    EXPECT_TRUE(Item(L"itm_p").hide_in_mixer);
    // itm_p2 lies in the other scene. Hiding a source marks its items in all scenes, not only in
    // the one shown.
    EXPECT_TRUE(Item(L"itm_p2").hide_in_mixer);
    EXPECT_FALSE(SourceHidden(L"src_r"));
    EXPECT_TRUE(core_->ControlMixerVisibility(L"col_main", L"src_missing", true).Failed());

    // Two sources were hidden above, so this one call has to clear both of them along with the
    // flags of their items.
    ASSERT_TRUE(Succeeds(core_->ControlMixerVisibility(L"col_main", L"", false)));
    for (const wchar_t* source : {L"src_p", L"src_q", L"src_r"})
    {
        EXPECT_FALSE(SourceHidden(source));
    }
    EXPECT_FALSE(Item(L"itm_p2").hide_in_mixer);
}

TEST_F(CoreItemFlagsTest, SynchronizedVisibilityShowsOneSourceOfTheSet)
{
    Open();
    // The source to show must belong to the given set. src_r does not, and the flags checked next
    // are still the seeded ones.
    EXPECT_TRUE(FailsWith(core_->SetSourceVisibilityAcrossActiveCollectionLayouts({L"src_p", L"src_q"}, L"src_r", {}),
                          CoreErrorCode::InvalidArgument, L"native.824a769f650e6e3c"));
    ASSERT_EQ(Enabled(), "1011");

    ASSERT_TRUE(
        Succeeds(core_->SetSourceVisibilityAcrossActiveCollectionLayouts({L"src_p", L"src_q", L"src_r"}, L"src_q", {})));
    // Showing src_q turns its hidden item on and switches off the items of src_p and src_r,
    // including itm_p2 in the second scene.
    EXPECT_EQ(Enabled(), "0100");
    // Sorted by id, itm_p2 comes before itm_q, so the same state reads "0010" here and "0100" from
    // the helper.
    EXPECT_EQ(Value("SELECT group_concat(is_enabled, '') FROM (SELECT is_enabled FROM core_scene_items WHERE id IN "
                    "('itm_p', 'itm_q', 'itm_r', 'itm_p2') ORDER BY id);"),
              "0010");
    // Again: nothing changes, nothing is committed; the settings alone are stored.
    const SettingSnapshot setting{L"studioMode.duplicateScene", SettingValue::Boolean(true)};
    // The depth is taken after the first change, so the checks below count only what the next two
    // calls add.
    const int depth = UndoDepth();
    ASSERT_TRUE(Succeeds(
        core_->SetSourceVisibilityAcrossActiveCollectionLayouts({L"src_p", L"src_q", L"src_r"}, L"src_q", {setting})));
    // Visibility already matches the request, so no undo step may appear, although the setting is
    // still written.
    EXPECT_EQ(UndoDepth(), depth);
    EXPECT_EQ(Value("SELECT boolean_value FROM core_settings WHERE key = 'studioMode.duplicateScene';"), "1");

    // A change with settings stores both in one undo step.
    const SettingSnapshot cleared{L"studioMode.duplicateScene", SettingValue::Boolean(false)};
    // src_r is not in this set, so its item stays as it was, hidden. The items of src_p come on
    // and that of src_q goes off, giving "1001".
    ASSERT_TRUE(Succeeds(
        core_->SetSourceVisibilityAcrossActiveCollectionLayouts({L"src_p", L"src_q"}, L"src_p", {cleared})));
    EXPECT_EQ(Enabled(), "1001");
    // One step for both parts means that the visibility change and its setting are not split into
    // two commits.
    EXPECT_EQ(UndoDepth(), depth + 1);
    EXPECT_EQ(Value("SELECT boolean_value FROM core_settings WHERE key = 'studioMode.duplicateScene';"), "0");
}

} // namespace
} // namespace Orvex::Native::Core
