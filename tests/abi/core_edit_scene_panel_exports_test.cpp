// The scene panel and the dynamic source groups as a host meets them: id arrays read
// before the handle, scenes grouped and dragged before, after or into groups, and
// dynamic source groups with their behaviour, guard and "Default" group.

#include "orvex/runtime/core_edits.h"
#include "tests/abi/core_edit_collection_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using namespace OrvexLifecycleTest;
using OrvexCoreEditTest::Narrow;
using OrvexCoreEditTest::ViewText;

namespace
{

struct PanelScene
{
    std::u16string id;
    std::u16string name;
    std::u16string groupId;
    std::int64_t order = 0;
};

struct Panel
{
    std::vector<PanelScene> scenes;
    std::vector<std::pair<std::u16string, std::u16string>> groups;       // id, name
    std::vector<std::pair<std::u16string, std::uint32_t>> dynamicGroups; // name, behaviour
    std::vector<std::pair<std::u16string, std::u16string>> sourceGroups; // source name, its "group"

    std::u16string SceneId(const std::u16string& name) const
    {
        for (const PanelScene& scene : scenes)
        {
            if (scene.name == name)
            {
                return scene.id;
            }
        }
        return {};
    }
    std::u16string GroupId(const std::u16string& name) const
    {
        for (const auto& [id, groupName] : groups)
        {
            if (groupName == name)
            {
                return id;
            }
        }
        return {};
    }
    // The names of the top-level scenes in panel order.
    std::vector<std::u16string> TopLevelNames() const
    {
        std::vector<PanelScene> top;
        std::copy_if(scenes.begin(), scenes.end(), std::back_inserter(top),
                     [](const PanelScene& scene) { return scene.groupId.empty(); });
        std::stable_sort(top.begin(), top.end(),
                         [](const PanelScene& a, const PanelScene& b) { return a.order < b.order; });
        std::vector<std::u16string> names;
        for (const PanelScene& scene : top)
        {
            names.push_back(scene.name);
        }
        return names;
    }
};

class ScenePanelExports : public OrvexCoreEditTest::CollectionRuntime
{
protected:
    void SetUp() override
    {
        CollectionRuntime::SetUp();
        if (HasFatalFailure())
        {
            return;
        }
        for (const char16_t* name : {u"A", u"B", u"C"})
        {
            OrvexRuntimeCoreChildNameArgs scene{};
            scene.size = sizeof(scene);
            scene.parentId = collectionId.c_str();
            scene.name = name;
            ASSERT_EQ(Code(orvex_runtime_core_create_scene(runtime, &scene)), ORVEX_RUNTIME_STATUS_SUCCESS);
        }
        stateChanges = 0;
    }

    Panel Read()
    {
        Panel panel;
        OrvexRuntimeCoreDomainSnapshot snapshot{};
        snapshot.size = sizeof(snapshot);
        EXPECT_EQ(Code(orvex_runtime_core_get_domain_snapshot(runtime, &snapshot)), ORVEX_RUNTIME_STATUS_SUCCESS);
        for (std::uint64_t index = 0; index < snapshot.sceneCount; ++index)
        {
            const OrvexRuntimeCoreSceneView& view = snapshot.scenes[index];
            if (ViewText(view.collectionId) == collectionId)
            {
                panel.scenes.push_back(
                    {ViewText(view.id), ViewText(view.name), ViewText(view.parentGroupId), view.displayOrder});
            }
        }
        for (std::uint64_t index = 0; index < snapshot.sceneGroupCount; ++index)
        {
            panel.groups.emplace_back(ViewText(snapshot.sceneGroups[index].id),
                                      ViewText(snapshot.sceneGroups[index].name));
        }
        for (std::uint64_t index = 0; index < snapshot.dynamicSourceGroupCount; ++index)
        {
            panel.dynamicGroups.emplace_back(ViewText(snapshot.dynamicSourceGroups[index].name),
                                             snapshot.dynamicSourceGroups[index].behavior);
        }
        for (std::uint64_t index = 0; index < snapshot.sourceCount; ++index)
        {
            const OrvexRuntimeCoreSourceView& source = snapshot.sources[index];
            for (std::uint64_t setting = 0; setting < source.settingCount; ++setting)
            {
                if (ViewText(source.settings[setting].key) == u"group")
                {
                    panel.sourceGroups.emplace_back(ViewText(source.name),
                                                    ViewText(source.settings[setting].textValue));
                }
            }
        }
        orvex_runtime_core_domain_snapshot_dispose(&snapshot);
        return panel;
    }

    Outcome Group(const std::u16string& name, const std::vector<std::u16string>& scenes)
    {
        std::vector<const OrvexRuntimeChar16*> ids;
        for (const std::u16string& scene : scenes)
        {
            ids.push_back(scene.c_str());
        }
        OrvexRuntimeCoreScenesGroupArgs args{};
        args.size = sizeof(args);
        args.groupName = name.c_str();
        args.sceneIds = ids.data();
        args.sceneCount = ids.size();
        return Take(orvex_runtime_core_group_scenes(runtime, &args));
    }

    Outcome Reorder(const std::vector<std::u16string>& dragged, const std::u16string& target, std::uint32_t placement)
    {
        std::vector<const OrvexRuntimeChar16*> ids;
        for (const std::u16string& id : dragged)
        {
            ids.push_back(id.c_str());
        }
        OrvexRuntimeCoreScenePanelItemsReorderArgs args{};
        args.size = sizeof(args);
        args.draggedItemIds = ids.data();
        args.draggedCount = ids.size();
        args.targetItemId = target.c_str();
        args.placement = placement;
        return Take(orvex_runtime_core_reorder_scene_panel_items(runtime, &args));
    }

    Outcome CreateDynamicGroup(const char16_t* name, std::uint32_t options)
    {
        OrvexRuntimeCoreChildNameArgs args{};
        args.size = sizeof(args);
        args.parentId = collectionId.c_str();
        args.name = name;
        args.options = options;
        return Take(orvex_runtime_core_create_dynamic_source_group(runtime, &args));
    }
};

TEST_F(ScenePanelExports, IdArraysAreReadBeforeTheHandleAndBadRecordsChangeNothing)
{
    const OrvexRuntimeHandle stale{runtime.id, runtime.generation + 7, runtime.kind, 0};
    const Panel before = Read();
    const std::u16string a = before.SceneId(u"A");
    const OrvexRuntimeChar16* withNull[] = {a.c_str(), nullptr};
    OrvexRuntimeCoreScenesGroupArgs group{};
    group.size = sizeof(group);
    group.groupName = u"Block";
    group.sceneIds = withNull;
    group.sceneCount = 1;
    OrvexRuntimeCoreScenePanelItemsReorderArgs reorder{};
    reorder.size = sizeof(reorder);
    reorder.draggedItemIds = withNull;
    reorder.draggedCount = 1;
    reorder.targetItemId = a.c_str();
    reorder.placement = ORVEX_RUNTIME_SCENE_PANEL_DROP_AFTER;

    struct Case
    {
        const char* name;
        const char16_t* message; // null: any contract text
        std::function<OrvexRuntimeStatus(OrvexRuntimeHandle)> call;
    };
    const std::vector<Case> cases = {
        {"group without scenes", nullptr,
         [&](OrvexRuntimeHandle h)
         {
             auto args = group;
             args.sceneCount = 0;
             return orvex_runtime_core_group_scenes(h, &args);
         }},
        {"group without a name", nullptr,
         [&](OrvexRuntimeHandle h)
         {
             auto args = group;
             args.groupName = nullptr;
             return orvex_runtime_core_group_scenes(h, &args);
         }},
        {"group with a null second scene", u"Core scene grouping arguments contained a null scene id.",
         [&](OrvexRuntimeHandle h)
         {
             auto args = group;
             args.sceneCount = 2;
             return orvex_runtime_core_group_scenes(h, &args);
         }},
        {"reorder with placement 0", nullptr,
         [&](OrvexRuntimeHandle h)
         {
             auto args = reorder;
             args.placement = 0;
             return orvex_runtime_core_reorder_scene_panel_items(h, &args);
         }},
        {"reorder with placement 4", nullptr,
         [&](OrvexRuntimeHandle h)
         {
             auto args = reorder;
             args.placement = 4;
             return orvex_runtime_core_reorder_scene_panel_items(h, &args);
         }},
        {"reorder without a target", nullptr,
         [&](OrvexRuntimeHandle h)
         {
             auto args = reorder;
             args.targetItemId = nullptr;
             return orvex_runtime_core_reorder_scene_panel_items(h, &args);
         }},
        {"reorder with a null second dragged id",
         u"Core scene-panel reorder arguments contained a null dragged item id.",
         [&](OrvexRuntimeHandle h)
         {
             auto args = reorder;
             args.draggedCount = 2;
             return orvex_runtime_core_reorder_scene_panel_items(h, &args);
         }},
        {"dynamic group create one byte short", nullptr,
         [&](OrvexRuntimeHandle h)
         {
             OrvexRuntimeCoreChildNameArgs args{};
             args.size = sizeof(args) - 1;
             args.parentId = collectionId.c_str();
             args.name = u"Lower thirds";
             return orvex_runtime_core_create_dynamic_source_group(h, &args);
         }},
        {"dynamic group rename without a name", nullptr,
         [&](OrvexRuntimeHandle h)
         {
             OrvexRuntimeCoreEntityNameArgs args{};
             args.size = sizeof(args);
             args.id = u"dsg";
             return orvex_runtime_core_rename_dynamic_source_group(h, &args);
         }},
        {"dynamic group delete without an id", nullptr,
         [&](OrvexRuntimeHandle h)
         {
             OrvexRuntimeCoreEntityIdArgs args{};
             args.size = sizeof(args);
             return orvex_runtime_core_delete_dynamic_source_group(h, &args);
         }},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        for (const OrvexRuntimeHandle handle : {runtime, stale})
        {
            const Outcome outcome = Take(test.call(handle));
            EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
            if (test.message != nullptr)
            {
                EXPECT_EQ(outcome.message, test.message);
            }
        }
    }
    EXPECT_EQ(Read().groups.size(), before.groups.size());
    EXPECT_EQ(Read().TopLevelNames(), before.TopLevelNames());
    EXPECT_EQ(stateChanges.load(), 0);
}

TEST_F(ScenePanelExports, DraggedScenesLandInTheirOrderBeforeOrAfterTheTargetAndGroupsDoNotNest)
{
    const Panel panel = Read();
    const std::u16string a = panel.SceneId(u"A");
    const std::u16string b = panel.SceneId(u"B");
    const std::u16string c = panel.SceneId(u"C");
    const auto order = [&]
    {
        std::vector<std::u16string> names;
        for (const std::u16string& name : Read().TopLevelNames())
        {
            if (name == u"A" || name == u"B" || name == u"C")
            {
                names.push_back(name);
            }
        }
        return names;
    };
    ASSERT_EQ(Reorder({a, b}, c, ORVEX_RUNTIME_SCENE_PANEL_DROP_AFTER).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(order(), (std::vector<std::u16string>{u"C", u"A", u"B"}));
    ASSERT_EQ(Reorder({a, b}, c, ORVEX_RUNTIME_SCENE_PANEL_DROP_BEFORE).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(order(), (std::vector<std::u16string>{u"A", u"B", u"C"}));
    EXPECT_EQ(stateChanges.load(), 2);

    // Scenes by name go into a new group; a second group cannot be dropped into it.
    ASSERT_EQ(Group(u"Block", {u"A", b}).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    Panel grouped = Read();
    const std::u16string block = grouped.GroupId(u"Block");
    ASSERT_FALSE(block.empty());
    for (const PanelScene& scene : grouped.scenes)
    {
        if (scene.name == u"A" || scene.name == u"B")
        {
            EXPECT_EQ(scene.groupId, block);
        }
    }
    ASSERT_EQ(Group(u"Other", {c}).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    const std::u16string other = Read().GroupId(u"Other");
    const Outcome nested = Reorder({other}, block, ORVEX_RUNTIME_SCENE_PANEL_DROP_INTO);
    EXPECT_EQ(nested.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    for (const PanelScene& scene : Read().scenes)
    {
        if (scene.name == u"C")
        {
            EXPECT_EQ(scene.groupId, other);
        }
    }

    // A scene dropped into a group joins it.
    ASSERT_EQ(Reorder({c}, block, ORVEX_RUNTIME_SCENE_PANEL_DROP_INTO).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    for (const PanelScene& scene : Read().scenes)
    {
        if (scene.name == u"C")
        {
            EXPECT_EQ(scene.groupId, block);
        }
    }
    EXPECT_EQ(stateChanges.load(), 5);

    // A scene in a group cannot be grouped again.
    const Outcome again = Group(u"Third", {u"A"});
    EXPECT_EQ(again.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_TRUE(Read().GroupId(u"Third").empty());
}

TEST_F(ScenePanelExports, DynamicSourceGroupsKeepTheirNamesUniqueAndTheDefaultGroup)
{
    struct Refusal
    {
        const char16_t* name;
        std::uint32_t options;
        std::uint32_t code;
        const char16_t* message;
    };
    const std::size_t groupsBefore = Read().dynamicGroups.size();
    const std::vector<Refusal> refusals = {
        // The core's own sentences reach the host masked.
        {u"default", 0, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, u"Check the selected options and try again."},
        {u"  ", 0, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, u"Check the selected options and try again."},
        {u"Lower thirds", 3, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, u"Choose a valid group behavior."},
    };
    for (const Refusal& refusal : refusals)
    {
        SCOPED_TRACE(Narrow(refusal.name));
        const Outcome outcome = CreateDynamicGroup(refusal.name, refusal.options);
        EXPECT_EQ(outcome.code, refusal.code);
        EXPECT_EQ(outcome.message, refusal.message);
    }
    EXPECT_EQ(Read().dynamicGroups.size(), groupsBefore);
    EXPECT_EQ(stateChanges.load(), 0);

    // Bit 8 is the guard, the rest the behaviour: the active collection passes it.
    ASSERT_EQ(CreateDynamicGroup(u"Lower thirds", 0x102).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(stateChanges.load(), 1);
    std::u16string groupId;
    {
        OrvexRuntimeCoreDomainSnapshot snapshot{};
        snapshot.size = sizeof(snapshot);
        ASSERT_EQ(Code(orvex_runtime_core_get_domain_snapshot(runtime, &snapshot)), ORVEX_RUNTIME_STATUS_SUCCESS);
        for (std::uint64_t index = 0; index < snapshot.dynamicSourceGroupCount; ++index)
        {
            if (ViewText(snapshot.dynamicSourceGroups[index].name) == u"Lower thirds")
            {
                groupId = ViewText(snapshot.dynamicSourceGroups[index].id);
                EXPECT_EQ(snapshot.dynamicSourceGroups[index].behavior, 2u);
            }
        }
        orvex_runtime_core_domain_snapshot_dispose(&snapshot);
    }
    ASSERT_FALSE(groupId.empty());

    // A member source follows its group to "Default" when the group is deleted.
    OrvexRuntimeCoreSourceSettingArg member{};
    member.size = sizeof(member);
    member.key = u"group";
    member.kind = ORVEX_RUNTIME_CORE_SETTING_TEXT;
    member.textValue = u"Lower thirds";
    OrvexRuntimeCoreSourceCreateSettingsArgs source{};
    source.size = sizeof(source);
    source.typeName = u"DynamicText";
    source.name = u"Guest name";
    source.settings = &member;
    source.settingCount = 1;
    const Outcome created = Take(orvex_runtime_core_create_source_with_settings(runtime, &source));
    ASSERT_EQ(created.code, ORVEX_RUNTIME_STATUS_SUCCESS) << Narrow(created.message);

    OrvexRuntimeCoreEntityIdArgs remove{};
    remove.size = sizeof(remove);
    remove.id = groupId.c_str();
    remove.flags = ORVEX_RUNTIME_DYNAMIC_SOURCE_GROUP_ACTIVE_COLLECTION_ONLY;
    ASSERT_EQ(Code(orvex_runtime_core_delete_dynamic_source_group(runtime, &remove)), ORVEX_RUNTIME_STATUS_SUCCESS);
    const Panel after = Read();
    EXPECT_TRUE(std::none_of(after.dynamicGroups.begin(), after.dynamicGroups.end(),
                             [](const auto& group) { return group.first == u"Lower thirds"; }));
    EXPECT_NE(std::find(after.sourceGroups.begin(), after.sourceGroups.end(),
                        std::make_pair(std::u16string(u"Guest name"), std::u16string(u"Default"))),
              after.sourceGroups.end());
}

} // namespace
