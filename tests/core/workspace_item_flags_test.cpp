#include "tests/core/support/N_SessionFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace Orvex::Native::Core
{
namespace
{

using Testing::FailsWith;
using Testing::Generic;

class ItemFlags : public Testing::SessionTest
{
protected:
    void SetUp() override
    {
        AddSource(L"src_a", 0);
        AddSource(L"src_b", 0);
        AddScene(L"scn_two", L"Two", 3);
        AddItem(L"itm_a1", L"src_a");
        AddItem(L"itm_b1", L"src_b", L"scn_main", 1);
        AddItem(L"itm_a2", L"src_a", L"scn_two");
        AddItem(L"itm_b2", L"src_b", L"scn_two", 1).is_enabled = false;
        Load();
    }

    bool Enabled(const wchar_t* item) const { return Find(State().scene_items, item)->is_enabled; }
};

TEST_F(ItemFlags, EnabledAndToggleCheckTheLayoutAndRunTheSceneRules)
{
    ASSERT_TRUE(session_.SetSceneItemEnabled(L"Scene", L"lay_main", L"itm_a1", false).Succeeded());
    EXPECT_FALSE(Enabled(L"itm_a1"));
    ASSERT_TRUE(session_.ToggleSceneItemEnabled(L"scn_main", L"lay_main", L"itm_a1").Succeeded());
    ASSERT_TRUE(session_.ToggleSceneItemEnabled(L"scn_main", L"lay_main", L"itm_a1").Succeeded());
    EXPECT_FALSE(Enabled(L"itm_a1"));
    EXPECT_TRUE(FailsWith(session_.SetSceneItemEnabled(L"scn_main", L"lay_gone", L"itm_a1", true),
                          CoreErrorCode::InvalidState, Generic(CoreErrorCode::InvalidState)));
    EXPECT_EQ(session_.ToggleSceneItemEnabled(L"scn_main", L"lay_main", L"itm_a2").code, CoreErrorCode::NotFound);

    // In a single-visible-source scene showing one item hides the others.
    snapshot_ = State();
    snapshot_.scenes.front().scene_type = kSceneTypeSingleVisibleSource;
    Load();
    ASSERT_TRUE(session_.SetSceneItemEnabled(L"scn_main", L"lay_main", L"itm_a1", true).Succeeded());
    EXPECT_TRUE(Enabled(L"itm_a1"));
    EXPECT_FALSE(Enabled(L"itm_b1"));
}

TEST_F(ItemFlags, OneSourceOfASetIsShownInEveryScene)
{
    bool changed = false;
    ASSERT_TRUE(Testing::Succeeds(
        session_.SetSourceVisibilityAcrossActiveCollectionLayouts({L" src_a ", L"src_b", L"src_a"}, L"src_b", changed)));
    EXPECT_TRUE(changed);
    EXPECT_FALSE(Enabled(L"itm_a1"));
    EXPECT_FALSE(Enabled(L"itm_a2"));
    EXPECT_TRUE(Enabled(L"itm_b1"));
    EXPECT_TRUE(Enabled(L"itm_b2"));
    ASSERT_TRUE(session_.SetSourceVisibilityAcrossActiveCollectionLayouts({L"src_a", L"src_b"}, L"src_b", changed)
                    .Succeeded());
    EXPECT_FALSE(changed);
    ASSERT_TRUE(session_.SetSourceVisibilityAcrossActiveCollectionLayouts({L"src_a", L"src_b"}, L"", changed)
                    .Succeeded());
    EXPECT_FALSE(Enabled(L"itm_b1"));

    snapshot_ = State();
    EXPECT_TRUE(session_.SetSourceVisibilityAcrossActiveCollectionLayouts({}, L"", changed).Succeeded());
    const struct
    {
        std::vector<std::wstring> ids;
        const wchar_t* visible;
        CoreErrorCode code;
        const wchar_t* key;
    } cases[] = {
        {{L"src_a", L"  "}, L"", CoreErrorCode::InvalidArgument, L"native.45d947608ddb2c5f"},
        {{}, L"src_a", CoreErrorCode::InvalidArgument, L"native.824a769f650e6e3c"},
        {{L"src_a", L"src_unplaced"}, L"src_a", CoreErrorCode::NotFound, L"native.03fe2894ba562cf3"},
    };
    for (const auto& c : cases)
    {
        changed = true;
        EXPECT_TRUE(FailsWith(session_.SetSourceVisibilityAcrossActiveCollectionLayouts(c.ids, c.visible, changed),
                              c.code, c.key));
        EXPECT_FALSE(changed);
        EXPECT_TRUE(Unchanged());
    }
}

TEST_F(ItemFlags, MixerVisibilityFollowsItemsAndSources)
{
    ASSERT_TRUE(session_.SetSourceHiddenInMixer(L"src_a", true).Succeeded());
    DomainSnapshot state = State();
    EXPECT_TRUE(Find(state.source_definitions, L"src_a")->hidden_in_mixer);
    EXPECT_TRUE(Find(state.scene_items, L"itm_a1")->hide_in_mixer);
    EXPECT_TRUE(Find(state.scene_items, L"itm_a2")->hide_in_mixer);
    ASSERT_TRUE(session_.SetSceneItemHideInMixer(L"scn_main", L"itm_a1", true).Succeeded());
    EXPECT_TRUE(Find(State().source_definitions, L"src_a")->hidden_in_mixer);
    ASSERT_TRUE(session_.SetSceneItemHideInMixer(L"scn_main", L"itm_a1", false).Succeeded());
    EXPECT_FALSE(Find(State().source_definitions, L"src_a")->hidden_in_mixer);
    EXPECT_TRUE(Find(State().scene_items, L"itm_a2")->hide_in_mixer);
    ASSERT_TRUE(session_.SetSourceHiddenInMixer(L"src_replay_a", true).Succeeded());
    ASSERT_TRUE(session_.UnhideAllMixerSources().Succeeded());
    state = State();
    for (const SourceDefinitionRecord& source : state.source_definitions)
    {
        EXPECT_FALSE(source.hidden_in_mixer);
    }
    for (const SceneItemRecord& item : state.scene_items)
    {
        EXPECT_FALSE(item.hide_in_mixer);
    }
    EXPECT_EQ(session_.SetSourceHiddenInMixer(L"src_gone", true).code, CoreErrorCode::NotFound);

    snapshot_ = State();
    snapshot_.collections.front().is_active = false;
    Load();
    EXPECT_TRUE(FailsWith(session_.SetSourceHiddenInMixer(L"src_a", true), CoreErrorCode::InvalidState,
                          L"This source is not available in this collection."));
    EXPECT_TRUE(FailsWith(session_.UnhideAllMixerSources(), CoreErrorCode::NotFound, L"Open a collection first."));
}

TEST_F(ItemFlags, ListColorsAreNormalized)
{
    const struct
    {
        const wchar_t* given;
        const wchar_t* stored;
    } accepted[] = {{L"", L""}, {L"   ", L""}, {L"ab12cd", L"#FFAB12CD"}, {L" #ab12cd ", L"#FFAB12CD"},
                    {L"80ab12cd", L"#80AB12CD"}};
    for (const auto& c : accepted)
    {
        ASSERT_TRUE(session_.SetSceneItemListColor(L"scn_main", L"itm_a1", c.given).Succeeded()) << c.given;
        EXPECT_EQ(Find(State().scene_items, L"itm_a1")->list_color, c.stored);
    }
    snapshot_ = State();
    for (const wchar_t* bad : {L"abc", L"ab12cg", L"##ab12cd"})
    {
        EXPECT_TRUE(FailsWith(session_.SetSceneItemListColor(L"scn_main", L"itm_a1", bad),
                              CoreErrorCode::InvalidArgument, Generic(CoreErrorCode::InvalidArgument)));
    }
    EXPECT_TRUE(Unchanged());
}

TEST_F(ItemFlags, RenderOptionsAreRangeCheckedFirst)
{
    using Setter = CoreResult (WorkspaceSession::*)(std::wstring_view, std::wstring_view, std::uint32_t);
    const struct
    {
        Setter set;
        std::uint32_t highest;
        std::int32_t SceneItemRecord::*field;
    } options[] = {
        {&WorkspaceSession::SetSceneItemScaleFiltering, 5, &SceneItemRecord::scale_filtering},
        {&WorkspaceSession::SetSceneItemBlendingMode, 6, &SceneItemRecord::blending_mode},
        {&WorkspaceSession::SetSceneItemBlendingMethod, 1, &SceneItemRecord::blending_method},
        {&WorkspaceSession::SetSceneItemDeinterlacingMode, 8, &SceneItemRecord::deinterlacing_mode},
        {&WorkspaceSession::SetSceneItemDeinterlacingFieldOrder, 1, &SceneItemRecord::deinterlacing_field_order},
    };
    for (const auto& option : options)
    {
        ASSERT_TRUE((session_.*option.set)(L"scn_main", L"itm_a1", option.highest).Succeeded());
        EXPECT_EQ(Find(State().scene_items, L"itm_a1")->*option.field, static_cast<std::int32_t>(option.highest));
        EXPECT_EQ((session_.*option.set)(L"scn_gone", L"itm_a1", option.highest + 1).code,
                  CoreErrorCode::InvalidArgument);
        EXPECT_EQ((session_.*option.set)(L"scn_gone", L"itm_a1", option.highest).code, CoreErrorCode::NotFound);
    }
}

TEST_F(ItemFlags, LockingIsAlwaysAllowed)
{
    ASSERT_TRUE(session_.SetSceneItemLocked(L"scn_main", L"lay_main", L"itm_a1", true).Succeeded());
    EXPECT_TRUE(Find(State().scene_items, L"itm_a1")->is_locked);
    ASSERT_TRUE(session_.SetSceneItemLocked(L"scn_main", L"lay_main", L"itm_a1", false).Succeeded());
    EXPECT_FALSE(Find(State().scene_items, L"itm_a1")->is_locked);
    EXPECT_EQ(session_.SetSceneItemLocked(L"scn_main", L"lay_main", L"itm_gone", true).code, CoreErrorCode::NotFound);
}

} // namespace
} // namespace Orvex::Native::Core
