/*
 * Checks the rules for the per-layout state of scene items and for groups that show one member at
 * a time. Most tests build a DomainSnapshot by hand, restore it into a WorkspaceSession, make one
 * call and inspect the snapshot that comes back; two others call the rule functions directly on
 * records. The helpers append sources, items and whole groups to the snapshot, and this must
 * happen before RestoreSnapshot, because the session is then read only through its own data. The
 * two subjects meet where ensuring a layout state also applies the group rule to the scene.
 */
#include "runtime/core/workspace/WorkspaceSession.h"

#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/rules/RecordRules.h"
#include "tests/core/support/N_SessionAssertions.h"
#include "tests/core/support/N_WorkspaceFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace Orvex::Native::Core
{
namespace
{

using Testing::MinimalValidWorkspace;

// The returned reference points into the vector, so it is good only until the next source is
// added. Callers use it within the same statement.
SourceDefinitionRecord& AddSource(DomainSnapshot& snapshot, const wchar_t* id, std::uint32_t type)
{
    SourceDefinitionRecord source;
    source.id = id;
    source.collection_id = L"col_main";
    source.source_type_value = type;
    snapshot.source_definitions.push_back(source);
    return snapshot.source_definitions.back();
}

// As with AddSource, adding another item may move the records and invalidate the returned
// reference. No layout state is created here; tests that need one ask the session for it or add it
// themselves.
SceneItemRecord& AddItem(DomainSnapshot& snapshot, const wchar_t* id, const wchar_t* sourceId,
                         const wchar_t* sceneId = L"scn_main")
{
    SceneItemRecord item;
    item.id = id;
    item.scene_id = sceneId;
    item.source_id = sourceId;
    snapshot.scene_items.push_back(item);
    return snapshot.scene_items.back();
}

// The id must exist, because the result of the lookup is dereferenced without a check. The
// reference lives as long as the snapshot passed in, so callers keep that in a local variable.
const SceneItemRecord& Item(const DomainSnapshot& snapshot, std::wstring_view id)
{
    return *FindSceneItemById(snapshot, id);
}

// A group item of the type in the scene with the "singleActiveSource" setting, holding two
// enabled members "<prefix>_a" (order 0) and "<prefix>_b" (order 1).
void AddSingleActiveGroup(DomainSnapshot& snapshot, const std::wstring& prefix, std::uint32_t type,
                          SettingValue setting, const wchar_t* sceneId = L"scn_main")
{
    // The prefix "here" gives the source src_here, the group item itm_here and the members
    // itm_here_a and itm_here_b.
    const std::wstring source = L"src_" + prefix;
    const std::wstring group = L"itm_" + prefix;
    AddSource(snapshot, source.c_str(), type).settings.push_back({L"singleActiveSource", setting});
    AddItem(snapshot, group.c_str(), source.c_str(), sceneId);
    // All groups share one member source. The check lets a test add several groups to a snapshot
    // without storing src_member twice.
    if (FindSourceDefinition(snapshot, L"src_member") == nullptr)
    {
        AddSource(snapshot, L"src_member", 0);
    }
    for (const auto& [suffix, order] : {std::pair{L"_a", 0}, std::pair{L"_b", 1}})
    {
        const std::wstring member = group + suffix;
        // The item is filled in before the next round of the loop, since adding the second member
        // may invalidate this reference.
        SceneItemRecord& item = AddItem(snapshot, member.c_str(), L"src_member", sceneId);
        item.parent_group_item_id = group;
        item.display_order = order;
    }
}

TEST(ItemLayoutStateRules, DrawGeometryMustFillTheLayoutExactly)
{
    // The baseline passes, and each case changes as little as possible, so a wrong result points
    // to a single condition.
    LayoutRecord layout;
    layout.width = 1280;
    layout.height = 720;
    SceneItemLayoutStateRecord full;
    full.alignment = 5;
    full.scale_x = 1280.0;
    full.scale_y = 720.0;

    // The comparison is exact. A scale of 1280.0001 fails against 1280, and a rotation of 360
    // fails although it looks the same as 0. The alignment inside the bounds is the one field that
    // may differ.
    const struct
    {
        const char* name;
        std::function<void(SceneItemLayoutStateRecord&, LayoutRecord&)> change;
        bool passes;
    } cases[] = {
        {"untouched", [](auto&, auto&) {}, true},
        {"bounds alignment is not looked at", [](auto& s, auto&) { s.bounds.alignment = 8; }, true},
        {"empty layout counts as 1 x 1",
         [](auto& s, auto& l)
         {
             // A layout side of 0 is raised to 1 before comparing, so a scale of 1 x 1 fills this
             // layout.
             l.width = 0;
             l.height = 0;
             s.scale_x = 1.0;
             s.scale_y = 1.0;
         },
         true},
        {"scale 0 on an empty layout",
         [](auto& s, auto& l)
         {
             // Only the width is 0. The height still matches with 720, so the case fails on x
             // alone: the width counts as 1 and the scale is 0.
             l.width = 0;
             s.scale_x = 0.0;
         },
         false},
        {"alignment", [](auto& s, auto&) { s.alignment = 0; }, false},
        {"x", [](auto& s, auto&) { s.x = 1.0; }, false},
        {"y", [](auto& s, auto&) { s.y = -0.5; }, false},
        {"scale x", [](auto& s, auto&) { s.scale_x = 1280.0001; }, false},
        {"scale y", [](auto& s, auto&) { s.scale_y = 1.0; }, false},
        {"rotation", [](auto& s, auto&) { s.rotation_degrees = 360.0; }, false},
        {"crop left", [](auto& s, auto&) { s.crop.left = 1.0; }, false},
        {"crop top", [](auto& s, auto&) { s.crop.top = 1.0; }, false},
        {"crop right", [](auto& s, auto&) { s.crop.right = 1.0; }, false},
        {"crop bottom", [](auto& s, auto&) { s.crop.bottom = 1.0; }, false},
        {"bounds type", [](auto& s, auto&) { s.bounds.type = 2; }, false},
        {"bounds width", [](auto& s, auto&) { s.bounds.width = 1280.0; }, false},
        {"bounds height", [](auto& s, auto&) { s.bounds.height = 720.0; }, false},
    };
    for (const auto& c : cases)
    {
        // Both records are copied for each case, which keeps one change from leaking into the
        // next.
        SceneItemLayoutStateRecord state = full;
        LayoutRecord target = layout;
        c.change(state, target);
        EXPECT_EQ(HasFullLayoutDrawGeometry(state, target), c.passes) << c.name;
    }
}

TEST(ItemLayoutStateRules, ASceneBelongsToALayoutOfItsOwnCollectionOnly)
{
    DomainSnapshot snapshot = MinimalValidWorkspace();
    LayoutRecord foreign;
    foreign.id = L"lay_foreign";
    foreign.collection_id = L"col_other";
    snapshot.layouts.push_back(foreign);
    // This scene keeps an empty id on purpose. It shows that an empty id is looked up like any
    // other and not treated as missing or as a wildcard.
    SceneRecord unnamed;
    unnamed.collection_id = L"col_other";
    snapshot.scenes.push_back(unnamed);

    // Both records must exist and name the same collection. The empty scene id therefore matches
    // lay_foreign, as both are in col_other, but not lay_main.
    const struct
    {
        const wchar_t* scene;
        const wchar_t* layout;
        bool belongs;
    } cases[] = {
        {L"scn_main", L"lay_main", true},     {L"scn_main", L"lay_foreign", false},
        {L"scn_missing", L"lay_main", false}, {L"scn_main", L"lay_missing", false},
        {L"", L"lay_foreign", true},          {L"", L"lay_main", false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(SceneBelongsToLayout(snapshot, c.scene, c.layout), c.belongs) << c.scene << " " << c.layout;
    }
}

TEST(ItemLayoutStateRules, ANewStateIsUntransformedAndADrawItemFillsItsLayout)
{
    DomainSnapshot snapshot = MinimalValidWorkspace();
    // The size differs from 1920 x 1080, so a state filled with fixed numbers instead of the
    // layout's own size would fail.
    snapshot.layouts.front().width = 1280;
    snapshot.layouts.front().height = 720;
    AddSource(snapshot, L"src_draw", 76);
    AddItem(snapshot, L"itm_draw", L"src_draw");
    WorkspaceSession session;
    session.RestoreSnapshot(snapshot);
    ASSERT_TRUE(Testing::Succeeds(session.EnsureSceneItemLayoutStateForLayout(L"lay_main", L"itm_draw")));

    // The snapshot is held in a variable because state refers into it. The new state is found at
    // the end of the list.
    const DomainSnapshot result = session.Snapshot();
    const SceneItemLayoutStateRecord& state = result.scene_item_layout_states.back();
    EXPECT_EQ(state.layout_id, L"lay_main");
    EXPECT_EQ(state.scene_item_id, L"itm_draw");
    EXPECT_EQ(state.y, 0.0);
    EXPECT_EQ(state.rotation_degrees, 0.0);
    EXPECT_EQ(state.crop, DomainCrop{});
    // For this layout the check requires alignment 5, position 0, scale 1280 x 720 and no bounds,
    // so it covers the fields not compared above.
    EXPECT_TRUE(HasFullLayoutDrawGeometry(state, result.layouts.front()));
}

TEST(ItemLayoutStateRules, CenterAndFitBoundsTakeTheLayoutSizeUnraised)
{
    DomainSnapshot snapshot = MinimalValidWorkspace();
    // A width of 0 shows the difference from the draw rule, which counts such a side as 1. Here
    // the bounds must carry the plain 0.
    snapshot.layouts.front().width = 0;
    snapshot.scenes.front().center_and_fit = true;
    AddSource(snapshot, L"src_item", 0);
    AddItem(snapshot, L"itm_new", L"src_item");
    WorkspaceSession session;
    session.RestoreSnapshot(snapshot);
    ASSERT_TRUE(Testing::Succeeds(session.EnsureSceneItemLayoutStateForLayout(L"lay_main", L"itm_new")));

    // Copied by value, since Snapshot() returns a temporary that is gone after this statement.
    const SceneItemLayoutStateRecord state = session.Snapshot().scene_item_layout_states.back();
    EXPECT_EQ(state.alignment, 5);
    // Type 2, alignment 0, then the layout's width of 0 and its height of 1080.
    EXPECT_EQ(state.bounds, (DomainBounds{2, 0, 0.0, 1080.0}));
}

TEST(ItemLayoutStateRules, EnsuringAStateAppliesTheGroupVisibilityRuleToItsScene)
{
    DomainSnapshot snapshot = MinimalValidWorkspace();
    AddSingleActiveGroup(snapshot, L"group", 15, SettingValue::Boolean(true));
    WorkspaceSession session;
    session.RestoreSnapshot(snapshot);
    // The state is requested for member b, yet a stays on and b is switched off. Being the item
    // asked for gives no priority; the lower display order wins.
    ASSERT_TRUE(Testing::Succeeds(session.EnsureSceneItemLayoutStateForLayout(L"lay_main", L"itm_group_b")));

    const DomainSnapshot result = session.Snapshot();
    EXPECT_TRUE(Item(result, L"itm_group_a").is_enabled);
    EXPECT_FALSE(Item(result, L"itm_group_b").is_enabled);
}

TEST(ItemLayoutStateRules, EnsuringASceneStopsAtTheFirstFailureKeepingEarlierStates)
{
    DomainSnapshot snapshot = MinimalValidWorkspace();
    // A layout of another collection, in which the items of scn_main must not get a state.
    LayoutRecord foreign;
    foreign.id = L"lay_foreign";
    foreign.collection_id = L"col_other";
    snapshot.layouts.push_back(foreign);
    SceneRecord other;
    other.id = L"scn_other";
    other.collection_id = L"col_main";
    snapshot.scenes.push_back(other);
    AddSource(snapshot, L"src_item", 0);
    // The order of these items matters. itm_first succeeds, itm_elsewhere belongs to another
    // scene, itm_orphan fails because its source does not exist, and itm_last stands behind the
    // failure.
    AddItem(snapshot, L"itm_first", L"src_item");
    AddItem(snapshot, L"itm_elsewhere", L"src_item", L"scn_other");
    AddItem(snapshot, L"itm_orphan", L"src_gone");
    AddItem(snapshot, L"itm_last", L"src_item");
    WorkspaceSession session;
    session.RestoreSnapshot(snapshot);

    const CoreResult result = session.EnsureSceneItemLayoutStatesForScene(L"scn_main");
    EXPECT_TRUE(Testing::FailsWith(result, CoreErrorCode::NotFound, L"native.d250be6038c27461"));
    // The call is not all or nothing: the state made before the failure remains, while the item
    // after it gets none.
    EXPECT_NE(session.FindSceneItemLayoutState(L"lay_main", L"itm_first"), nullptr);
    EXPECT_EQ(session.FindSceneItemLayoutState(L"lay_main", L"itm_orphan"), nullptr);
    EXPECT_EQ(session.FindSceneItemLayoutState(L"lay_main", L"itm_last"), nullptr);
    EXPECT_EQ(session.FindSceneItemLayoutState(L"lay_main", L"itm_elsewhere"), nullptr);
    EXPECT_EQ(session.FindSceneItemLayoutState(L"lay_foreign", L"itm_first"), nullptr);
}

TEST(ItemLayoutStateRules, FindingAStateReturnsTheFirstMatchInBothForms)
{
    DomainSnapshot snapshot = MinimalValidWorkspace();
    // Two states with the same layout and item can be told apart by x alone, so x shows which one
    // was found.
    for (const double x : {1.0, 2.0})
    {
        SceneItemLayoutStateRecord state;
        state.layout_id = L"lay_main";
        state.scene_item_id = L"itm_twice";
        state.x = x;
        snapshot.scene_item_layout_states.push_back(state);
    }
    WorkspaceSession session;
    session.RestoreSnapshot(snapshot);
    // The const reference selects the const overload, which must give the same answer as the other
    // one.
    const WorkspaceSession& constSession = session;

    ASSERT_NE(session.FindSceneItemLayoutState(L"lay_main", L"itm_twice"), nullptr);
    EXPECT_EQ(session.FindSceneItemLayoutState(L"lay_main", L"itm_twice")->x, 1.0);
    EXPECT_EQ(constSession.FindSceneItemLayoutState(L"lay_main", L"itm_twice")->x, 1.0);
    // The layout comes first and the item second. Both are strings, so swapped arguments compile
    // and simply find nothing.
    EXPECT_EQ(constSession.FindSceneItemLayoutState(L"itm_twice", L"lay_main"), nullptr);
    EXPECT_EQ(session.FindSceneItemLayoutState(L"lay_other", L"itm_twice"), nullptr);
}

TEST(ItemLayoutStateRules, OnlyGroupKindsWithABooleanTrueSettingAreConstrained)
{
    // Types 15, 85 and 86 count as groups, while 0 and 76 do not, even with the setting on. The
    // text "true" has no effect either, as the setting must be a boolean.
    const struct
    {
        std::uint32_t type;
        SettingValue setting;
        bool constrained;
    } cases[] = {
        {15, SettingValue::Boolean(true), true},  {85, SettingValue::Boolean(true), true},
        {86, SettingValue::Boolean(true), true},  {0, SettingValue::Boolean(true), false},
        {76, SettingValue::Boolean(true), false}, {15, SettingValue::Boolean(false), false},
        {15, SettingValue::Text(L"true"), false},
    };
    for (const auto& c : cases)
    {
        DomainSnapshot snapshot = MinimalValidWorkspace();
        AddSingleActiveGroup(snapshot, L"group", c.type, c.setting);
        WorkspaceSession session;
        session.RestoreSnapshot(snapshot);
        session.ApplySourceGroupVisibilityRulesLocked(L"scn_main", L"");
        const DomainSnapshot result = session.Snapshot();
        // Member a has order 0 and stays on in every case. Member b shows whether the rule was
        // applied: it is switched off exactly when the case is constrained.
        EXPECT_TRUE(Item(result, L"itm_group_a").is_enabled) << c.type;
        EXPECT_EQ(Item(result, L"itm_group_b").is_enabled, !c.constrained) << c.type;
    }
}

TEST(ItemLayoutStateRules, VisibilityRuleCoversTheNamedSceneOrEveryScene)
{
    DomainSnapshot snapshot = MinimalValidWorkspace();
    SceneRecord other;
    other.id = L"scn_other";
    other.collection_id = L"col_main";
    snapshot.scenes.push_back(other);
    AddSingleActiveGroup(snapshot, L"here", 15, SettingValue::Boolean(true));
    AddSingleActiveGroup(snapshot, L"there", 15, SettingValue::Boolean(true), L"scn_other");
    // A member of the same group id in another scene is not the group's member.
    AddItem(snapshot, L"itm_stray", L"src_member", L"scn_other").parent_group_item_id = L"itm_here";

    // The first round limits the rule to one scene, the second passes an empty id to cover them
    // all.
    for (const wchar_t* scene : {L"scn_main", L""})
    {
        WorkspaceSession session;
        session.RestoreSnapshot(snapshot);
        session.ApplySourceGroupVisibilityRulesLocked(scene, L"");
        const DomainSnapshot result = session.Snapshot();
        EXPECT_FALSE(Item(result, L"itm_here_b").is_enabled) << scene;
        // With scn_main the group in scn_other is untouched, so its member b stays on. With the
        // empty id the condition is false and b must be off.
        EXPECT_EQ(Item(result, L"itm_there_b").is_enabled, scene[0] != L'\0') << scene;
        EXPECT_TRUE(Item(result, L"itm_stray").is_enabled) << scene;
    }
}

TEST(ItemLayoutStateRules, AGroupWithoutAnEnabledMemberIsLeftAlone)
{
    DomainSnapshot snapshot = MinimalValidWorkspace();
    AddSingleActiveGroup(snapshot, L"group", 15, SettingValue::Boolean(true));
    // With both members off there is nothing to choose from. The rule limits a group to one
    // enabled member but does not switch one on.
    for (SceneItemRecord& item : snapshot.scene_items)
    {
        if (item.parent_group_item_id == L"itm_group")
        {
            item.is_enabled = false;
        }
    }
    WorkspaceSession session;
    session.RestoreSnapshot(snapshot);
    session.ApplySourceGroupVisibilityRulesLocked(L"scn_main", L"itm_group_a");
    // Compares the whole snapshot, so a change to any other record would be noticed too, even
    // though a member is named in the call.
    EXPECT_EQ(session.Snapshot(), Testing::HandedOut(snapshot));
}

TEST(ItemLayoutStateRules, MembersOfEqualOrderAreRankedById)
{
    DomainSnapshot snapshot = MinimalValidWorkspace();
    AddSingleActiveGroup(snapshot, L"group", 15, SettingValue::Boolean(true));
    // Equal display orders leave the id as the deciding value.
    for (SceneItemRecord& item : snapshot.scene_items)
    {
        if (item.parent_group_item_id == L"itm_group")
        {
            item.display_order = 3;
        }
    }
    // Stored after its sibling, yet its id ranks first.
    std::swap(snapshot.scene_items[snapshot.scene_items.size() - 1],
              snapshot.scene_items[snapshot.scene_items.size() - 2]);
    // The list now holds b before a. If storage order decided, b would stay on; ranking by id
    // keeps a.
    WorkspaceSession session;
    session.RestoreSnapshot(snapshot);
    session.ApplySourceGroupVisibilityRulesLocked(L"scn_main", L"");
    const DomainSnapshot result = session.Snapshot();
    EXPECT_TRUE(Item(result, L"itm_group_a").is_enabled);
    EXPECT_FALSE(Item(result, L"itm_group_b").is_enabled);
}

} // namespace
} // namespace Orvex::Native::Core
