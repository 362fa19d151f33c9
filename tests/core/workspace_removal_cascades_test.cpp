/*
 * Checks what else must leave a workspace when scenes or sources are removed, and which trigger
 * scopes and actions survive afterwards. The cascade functions change the snapshot in place or
 * append ids to a list given by the caller, so the tests compare whole snapshots, remaining rows
 * and list order. The trigger tests share a fixture with a valid workspace, add triggers to it and
 * run RemoveUnavailableTriggerReferences. Two collections appear in the data because a reference
 * to something that exists in another collection has to be treated like a reference to something
 * that is gone.
 */
#include "runtime/core/workspace/rules/RemovalCascades.h"
#include "runtime/core/workspace/rules/TriggerReferences.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Ids = std::vector<std::wstring>;

// The collection defaults to col_a, the one under test. Passing another collection makes the scene
// foreign to it.
SceneRecord Scene(const wchar_t* id, const wchar_t* collection = L"col_a")
{
    SceneRecord scene;
    scene.id = id;
    scene.collection_id = collection;
    return scene;
}

// The item carries no collection of its own, so it belongs to one through its scene.
SceneItemRecord Item(const wchar_t* id, const wchar_t* sceneId, const wchar_t* sourceId = L"src_a")
{
    SceneItemRecord item;
    item.id = id;
    item.scene_id = sceneId;
    item.source_id = sourceId;
    return item;
}

TEST(RemovalCascades, OnlyHiddenSingleSourceMirrorsOfTheCollectionAreCollected)
{
    DomainSnapshot snapshot;
    // Builds a scene that refers to another scene and to an item in it. The arguments are the
    // conditions that decide whether the scene is collected with its target.
    const auto mirror = [&](const wchar_t* id, bool hidden, std::int32_t type, const wchar_t* collection,
                            const wchar_t* sceneRef, const wchar_t* itemRef)
    {
        SceneRecord scene = Scene(id, collection);
        scene.is_hidden = hidden;
        scene.scene_type = type;
        scene.source_reference_scene_id = sceneRef;
        scene.source_reference_scene_item_id = itemRef;
        snapshot.scenes.push_back(scene);
    };
    // The first two rows qualify, one through the removed scene and one through the removed item.
    // Each row after them breaks a single condition: visibility, scene type, collection, or a
    // reference that lacks its item id.
    mirror(L"scn_of_scene", true, kSceneTypeSingleSource, L"col_a", L"scn_gone", L"itm_kept");
    mirror(L"scn_of_item", true, kSceneTypeSingleSource, L"col_a", L"scn_kept", L"itm_gone");
    mirror(L"scn_visible", false, kSceneTypeSingleSource, L"col_a", L"scn_gone", L"itm_kept");
    mirror(L"scn_ordinary", true, kSceneTypeOrdinary, L"col_a", L"scn_gone", L"itm_kept");
    mirror(L"scn_foreign", true, kSceneTypeSingleSource, L"col_b", L"scn_gone", L"itm_kept");
    mirror(L"scn_half", true, kSceneTypeSingleSource, L"col_a", L"scn_gone", L"");

    // The output list starts with ids already chosen for removal. The call must keep them, append
    // behind them and not add scn_of_item a second time.
    Ids scenes{L"scn_gone", L"scn_of_item"};
    AppendSingleSourceReferenceScenesForRemovedTargets(snapshot, L"col_a", L"scn_gone", {L"itm_gone"}, scenes);
    EXPECT_EQ(scenes, (Ids{L"scn_gone", L"scn_of_item", L"scn_of_scene"}));

    // An empty removed scene id matches only through items.
    Ids byItem;
    AppendSingleSourceReferenceScenesForRemovedTargets(snapshot, L"col_a", L"", {L"itm_gone"}, byItem);
    EXPECT_EQ(byItem, (Ids{L"scn_of_item"}));

    // itm_1 sits on a collected scene, itm_2 on a kept one, and itm_3 is on a collected scene but
    // already listed. The result therefore gains itm_1 alone, after itm_3.
    snapshot.scene_items = {Item(L"itm_1", L"scn_of_scene"), Item(L"itm_2", L"scn_kept"), Item(L"itm_3", L"scn_gone")};
    Ids items{L"itm_3"};
    AppendSceneItemsForScenes(snapshot, scenes, items);
    EXPECT_EQ(items, (Ids{L"itm_3", L"itm_1"}));
}

TEST(RemovalCascades, MultiviewsAndSwitchersLoseTheScenesAndAreRenumbered)
{
    DomainSnapshot snapshot;
    snapshot.scenes = {Scene(L"scn_1"), Scene(L"scn_3")};
    MultiviewRecord multiview;
    // The orders 3, 5 and 7 have gaps on purpose, so renumbering from 0 can be seen even in a
    // multiview that loses no scene.
    multiview.scenes = {{L"scn_1", 3}, {L"scn_2", 5}, {L"scn_3", 7}};
    MultiviewRecord untouched;
    untouched.scenes = {{L"scn_1", 3}, {L"scn_3", 7}};
    snapshot.multiviews = {multiview, untouched};
    AutoSwitcherRecord switcher;
    switcher.items.push_back(AutoSwitcherItemRecord{});
    switcher.items.back().scene_id = L"scn_2";
    snapshot.auto_switchers = {switcher};
    // No scene named scn_gone exists in the snapshot, and its id is not passed to the calls below
    // either. The trigger can thus disappear only through the general cleanup of triggers.
    TriggerRecord dangling;
    dangling.collection_id = L"col_a";
    dangling.scope_id = L"scn_gone";
    snapshot.triggers = {dangling};

    // An empty list changes nothing, not even the dangling trigger.
    DomainSnapshot unchanged = snapshot;
    RemoveSceneIdsFromMultiviews(unchanged, {});
    EXPECT_EQ(unchanged, snapshot);

    RemoveSceneIdsFromMultiviews(snapshot, {L"scn_2"});
    // With scn_2 gone, the orders 3 and 7 become 0 and 1. The second multiview never held scn_2
    // but ends up with the same rows.
    const std::vector<MultiviewSceneRecord> expected{{L"scn_1", 0}, {L"scn_3", 1}};
    EXPECT_EQ(snapshot.multiviews[0].scenes, expected);
    EXPECT_EQ(snapshot.multiviews[1].scenes, expected);
    // The switcher itself stays, although its last item named the removed scene and is gone.
    ASSERT_EQ(snapshot.auto_switchers.size(), 1u);
    EXPECT_TRUE(snapshot.auto_switchers[0].items.empty());
    EXPECT_TRUE(snapshot.triggers.empty());
}

TEST(RemovalCascades, ChannelStateNamingARemovedSceneGoes)
{
    DomainSnapshot snapshot;
    // The order is a parameter so that the check below can tell a kept order from a renumbered
    // one.
    const auto panelRow = [](const wchar_t* sceneId, std::int64_t order)
    {
        SceneChannelPanelSceneRecord row;
        row.collection_id = L"col_a";
        row.scene_id = sceneId;
        row.display_order = order;
        return row;
    };
    snapshot.overlay_panel_scenes = {panelRow(L"scn_gone", 0), panelRow(L"scn_kept", 1)};
    snapshot.underlay_panel_scenes = {panelRow(L"scn_gone", 4)};
    // An excluded row holds two scene ids, in its second and fourth fields. The first row goes
    // because of the fourth, although its second names a kept scene.
    snapshot.overlay_excluded_scenes = {{L"col_a", L"scn_kept", 0, L"scn_gone"},
                                        {L"col_a", L"scn_kept", 1, L"scn_kept"}};
    // This row goes through its second field, while its fourth is empty.
    snapshot.underlay_excluded_scenes = {{L"col_a", L"scn_gone", 0, L""}};
    snapshot.overlay_scene_channel_assignments = {{L"col_a", L"scn_gone", L"A"}, {L"col_a", L"scn_kept", L"A"}};
    snapshot.underlay_scene_channel_assignments = {{L"col_a", L"scn_gone", L"1"}};
    // The second field of a group holds a scene id here and a source id in the next test, so
    // groups are cleaned up for both kinds of owner.
    snapshot.dynamic_content_groups = {{L"dcg_1", L"scn_gone", L"F", 0}, {L"dcg_2", L"scn_kept", L"G", 0}};

    RemoveSceneChannelState(snapshot, {L"scn_gone"});
    EXPECT_EQ(snapshot.overlay_panel_scenes.size(), 1u);
    EXPECT_EQ(snapshot.overlay_panel_scenes[0].display_order, 1); // not renumbered here
    EXPECT_TRUE(snapshot.underlay_panel_scenes.empty());
    EXPECT_EQ(snapshot.overlay_excluded_scenes,
              (std::vector<SceneChannelExcludedSceneRecord>{{L"col_a", L"scn_kept", 1, L"scn_kept"}}));
    EXPECT_TRUE(snapshot.underlay_excluded_scenes.empty());
    EXPECT_EQ(snapshot.overlay_scene_channel_assignments.size(), 1u);
    EXPECT_TRUE(snapshot.underlay_scene_channel_assignments.empty());
    ASSERT_EQ(snapshot.dynamic_content_groups.size(), 1u);
    EXPECT_EQ(snapshot.dynamic_content_groups[0].id, L"dcg_2");
}

// Removal spreads in steps: groups, items, templates and layout states go by their source id, then
// field values and content states go when their item or template no longer exists.
TEST(RemovalCascades, DynamicContentOfRemovedSourcesGoesWithWhatDependsOnIt)
{
    DomainSnapshot snapshot;
    snapshot.dynamic_content_groups = {{L"dcg_gone", L"src_gone", L"F", 0}, {L"dcg_kept", L"src_kept", L"F", 0}};
    DynamicContentItemRecord gone;
    gone.id = L"dci_gone";
    gone.source_id = L"src_gone";
    // The kept record is a copy that differs in id and source alone, so nothing else can explain
    // why one goes and the other stays.
    DynamicContentItemRecord kept = gone;
    kept.id = L"dci_kept";
    kept.source_id = L"src_kept";
    snapshot.dynamic_content_items = {gone, kept};
    DynamicMediaTemplateRecord goneTemplate;
    goneTemplate.id = L"dmt_gone";
    goneTemplate.source_id = L"src_gone";
    DynamicMediaTemplateRecord keptTemplate = goneTemplate;
    keptTemplate.id = L"dmt_kept";
    keptTemplate.source_id = L"src_kept";
    snapshot.dynamic_media_templates = {goneTemplate, keptTemplate};
    const auto fieldValue = [](const wchar_t* item, const wchar_t* instance)
    {
        DynamicMediaTemplateFieldValueRecord value;
        value.content_item_id = item;
        value.template_instance_id = instance;
        return value;
    };
    // A field value needs both its content item and its template. The first row has both, the
    // second loses its item, the third loses its template, and the fourth names an item that never
    // existed.
    snapshot.dynamic_media_template_field_values = {fieldValue(L"dci_kept", L"dmt_kept"),
                                                    fieldValue(L"dci_gone", L"dmt_kept"),
                                                    fieldValue(L"dci_kept", L"dmt_gone"),
                                                    fieldValue(L"dci_dangling", L"dmt_kept")};
    DynamicMediaTemplateContentStateRecord state;
    // The item exists but the template does not, so this state is dangling from the start.
    state.content_item_id = L"dci_kept";
    state.template_instance_id = L"dmt_dangling";
    snapshot.dynamic_media_template_content_states = {state};
    DynamicMediaTemplateLayoutStateRecord layoutGone;
    layoutGone.source_id = L"src_gone";
    DynamicMediaTemplateLayoutStateRecord layoutKept;
    layoutKept.source_id = L"src_kept";
    snapshot.dynamic_media_template_layout_states = {layoutGone, layoutKept};

    DomainSnapshot untouched = snapshot;
    // An empty list returns before any cleanup, which leaves even the dangling rows in place.
    RemoveDynamicContentForSources(untouched, {});
    EXPECT_EQ(untouched, snapshot);

    // A list that matches nothing still clears the dangling template rows.
    DomainSnapshot cleaned = snapshot;
    RemoveDynamicContentForSources(cleaned, {L"src_none"});
    // Of the four field values the one naming dci_dangling goes, which leaves three. The rows of
    // src_gone stay, as that source was not in the list.
    EXPECT_EQ(cleaned.dynamic_media_template_field_values.size(), 3u);
    EXPECT_TRUE(cleaned.dynamic_media_template_content_states.empty());
    EXPECT_EQ(cleaned.dynamic_content_items.size(), 2u);

    RemoveDynamicContentForSources(snapshot, {L"src_gone"});
    EXPECT_EQ(snapshot.dynamic_content_groups.size(), 1u);
    EXPECT_EQ(snapshot.dynamic_content_items, (std::vector<DynamicContentItemRecord>{kept}));
    EXPECT_EQ(snapshot.dynamic_media_templates, (std::vector<DynamicMediaTemplateRecord>{keptTemplate}));
    EXPECT_EQ(snapshot.dynamic_media_template_field_values,
              (std::vector<DynamicMediaTemplateFieldValueRecord>{fieldValue(L"dci_kept", L"dmt_kept")}));
    EXPECT_EQ(snapshot.dynamic_media_template_layout_states,
              (std::vector<DynamicMediaTemplateLayoutStateRecord>{layoutKept}));
}

// A workspace of collection col_a with scene scn_a, its item itm_a placing src_a, a
// layout, an auto switcher with one item and a tab; collection col_b owns scn_b.
class TriggerReferences : public testing::Test
{
protected:
    // src_a and src_b have no source definition. They are known to the workspace solely through
    // the items that place them, which is what the source cases below rely on.
    TriggerReferences()
    {
        snapshot_.scenes = {Scene(L"scn_a"), Scene(L"scn_b", L"col_b")};
        snapshot_.scene_items = {Item(L"itm_a", L"scn_a"), Item(L"itm_b", L"scn_b", L"src_b")};
        SourceDefinitionRecord camera;
        camera.id = L"src_camera";
        camera.collection_id = L"col_a";
        camera.source_type_value = 2;
        SourceDefinitionRecord privateCamera = camera;
        privateCamera.id = L"src_private_camera";
        // This setting makes the camera a private one owned by itm_a. It is otherwise equal to
        // src_camera, so the differing results for the two come from this setting.
        privateCamera.settings.push_back({L"multilayer.presetOwner", SettingValue::Text(L"itm_a")});
        SourceDefinitionRecord network = camera;
        network.id = L"src_network";
        network.source_type_value = 50;
        snapshot_.source_definitions = {camera, privateCamera, network};
        LayoutRecord layout;
        layout.id = L"lay_a";
        layout.collection_id = L"col_a";
        snapshot_.layouts = {layout};
        AutoSwitcherRecord switcher;
        switcher.id = L"asw_a";
        switcher.collection_id = L"col_a";
        switcher.items.push_back(AutoSwitcherItemRecord{});
        switcher.items.back().id = L"asi_a";
        snapshot_.auto_switchers = {switcher};
        SceneTabRecord tab;
        tab.id = L"tab_a";
        tab.collection_id = L"col_a";
        snapshot_.scene_tabs = {tab};
    }

    // The trigger belongs to col_a whatever its scope names, so a scope in col_b is foreign to it.
    static TriggerRecord Trigger(const wchar_t* id, TriggerScopeKind kind, const wchar_t* scope)
    {
        TriggerRecord trigger;
        trigger.id = id;
        trigger.collection_id = L"col_a";
        trigger.scope_kind = static_cast<std::int32_t>(kind);
        trigger.scope_id = scope;
        return trigger;
    }

    // The key also serves as the action id. The parameter kind can be overridden to test how the
    // same text is treated under another kind.
    static TriggerActionRecord CommandAction(const wchar_t* key, const wchar_t* text,
                                             std::uint32_t kind = kTriggerParameterText)
    {
        TriggerActionRecord action;
        action.id = key;
        action.display_order = 9;
        TriggerCommandParameterRecord parameter;
        parameter.parameter_key = key;
        parameter.value = SettingValue::Text(text);
        // The kind is set after Text has filled the value, so the text stays while the kind
        // changes.
        parameter.value.kind = static_cast<SettingValueKind>(kind);
        action.command_parameters.push_back(parameter);
        return action;
    }

    // Whether a one-action trigger on scn_a keeps its action.
    bool Keeps(TriggerActionRecord action)
    {
        // Each call works on a copy of the fixture snapshot, so the cases in a table cannot affect
        // one another.
        DomainSnapshot snapshot = snapshot_;
        TriggerRecord trigger = Trigger(L"trg", TriggerScopeKind::Scene, L"scn_a");
        trigger.actions = {std::move(action)};
        snapshot.triggers = {trigger};
        RemoveUnavailableTriggerReferences(snapshot);
        // The size test comes first because the trigger may be gone, and indexing an empty list
        // would be undefined. The answer is false whether the trigger or just its action was
        // removed.
        return snapshot.triggers.size() == 1 && snapshot.triggers[0].actions.size() == 1;
    }

    DomainSnapshot snapshot_;
};

TEST_F(TriggerReferences, TriggersWhoseScopeLeftTheCollectionGo)
{
    // Each foreign scope names a record that does exist, but in col_b. An item counts as part of
    // the collection of its scene, so itm_b is foreign because scn_b is. Application scopes are
    // checked against known event names instead of records.
    snapshot_.triggers = {
        Trigger(L"trg_scene", TriggerScopeKind::Scene, L"scn_a"),
        Trigger(L"trg_foreign_scene", TriggerScopeKind::Scene, L"scn_b"),
        Trigger(L"trg_card", TriggerScopeKind::SourceCard, L"itm_a"),
        Trigger(L"trg_foreign_card", TriggerScopeKind::SourceCard, L"itm_b"),
        Trigger(L"trg_app", TriggerScopeKind::Application, L"collection.activated"),
        Trigger(L"trg_unknown_app", TriggerScopeKind::Application, L"collection.nothing"),
    };
    RemoveUnavailableTriggerReferences(snapshot_);
    std::vector<std::wstring> kept;
    for (const TriggerRecord& trigger : snapshot_.triggers)
    {
        kept.push_back(trigger.id);
    }
    EXPECT_EQ(kept, (std::vector<std::wstring>{L"trg_scene", L"trg_card", L"trg_app"}));
}

TEST_F(TriggerReferences, ActionsNamingWhatIsGoneAreDroppedAndTheRestRenumbered)
{
    TriggerRecord trigger = Trigger(L"trg", TriggerScopeKind::Scene, L"scn_a");
    // The field to fill is passed as a member pointer, so one helper covers the four target kinds.
    // A null pointer leaves every target empty, and such an action is kept.
    const auto action = [](const wchar_t* id, std::wstring TriggerActionRecord::*field, const wchar_t* target)
    {
        TriggerActionRecord row;
        row.id = id;
        // All rows start with order 7, so the final 0 to 4 can come from nothing but renumbering.
        row.display_order = 7;
        if (field != nullptr)
        {
            row.*field = target;
        }
        return row;
    };
    // Each kind of target has one valid id and one that is foreign or missing. Nine actions go in
    // and five remain, in their original relative order.
    trigger.actions = {
        action(L"act_plain", nullptr, L""),
        action(L"act_scene", &TriggerActionRecord::target_scene_id, L"scn_a"),
        action(L"act_foreign_scene", &TriggerActionRecord::target_scene_id, L"scn_b"),
        action(L"act_item", &TriggerActionRecord::target_scene_item_id, L"itm_a"),
        action(L"act_foreign_item", &TriggerActionRecord::target_scene_item_id, L"itm_b"),
        action(L"act_switcher", &TriggerActionRecord::target_auto_switcher_id, L"asw_a"),
        action(L"act_missing_switcher", &TriggerActionRecord::target_auto_switcher_id, L"asw_gone"),
        action(L"act_source", &TriggerActionRecord::target_source_definition_id, L"src_a"),
        action(L"act_foreign_source", &TriggerActionRecord::target_source_definition_id, L"src_b"),
    };
    snapshot_.triggers = {trigger};
    RemoveUnavailableTriggerReferences(snapshot_);
    std::vector<std::wstring> kept;
    std::vector<std::int64_t> orders;
    for (const TriggerActionRecord& row : snapshot_.triggers.at(0).actions)
    {
        kept.push_back(row.id);
        orders.push_back(row.display_order);
    }
    EXPECT_EQ(kept,
              (std::vector<std::wstring>{L"act_plain", L"act_scene", L"act_item", L"act_switcher", L"act_source"}));
    EXPECT_EQ(orders, (std::vector<std::int64_t>{0, 1, 2, 3, 4}));
}

// The key of a parameter decides which list its text is looked up in. An unknown key or an empty
// text is no reason to drop the action.
TEST_F(TriggerReferences, CommandParametersAreCheckedByTheirKey)
{
    const struct
    {
        const wchar_t* key;
        const wchar_t* text;
        // The value must be a scene id. Free text under sceneNameOrId is refused, since no scene
        // of the collection has it as its id.
        bool kept;
    } cases[] = {
        {L"sceneId", L"scn_a", true},
        {L"toSceneId", L"scn_b", false},
        {L"sceneNameOrId", L"A scene name", false},
        {L"targetTabId", L"tab_a", true},
        {L"tabId", L"tab_gone", false},
        {L"sceneItemId", L"itm_a", true},
        {L"targetSceneItemId", L"itm_b", false},
        {L"inputId", L"src_a", true},
        {L"sourceId", L"src_b", false},
        {L"cameraSourceId", L"src_camera", true},
        {L"cameraSourceId", L"src_private_camera", false},
        {L"ptzSourceId", L"src_camera", false},
        {L"networkInputSourceId", L"src_network", true},
        {L"switcherId", L"asw_a", true},
        {L"firstItemId", L"asi_a", true},
        {L"autoSwitcherItemId", L"asi_gone", false},
        {L"feedLayoutId", L"lay_a", true},
        {L"layoutId", L"lay_gone", false},
        {L"outputProfileId", L"outp_gone", false},
        {L"multiviewId", L"mvw_gone", false},
        {L"sceneGroupId", L"scg_gone", false},
        {L"dynamicSourceGroupId", L"dsg_gone", false},
        {L"ruleId", L"rule_gone", false},
        {L"spotlightTransitionId", L"trn_gone", false},
        {L"unknownKey", L"whatever", true},
        {L"sceneId", L"", true},
    };
    for (const auto& c : cases)
    {
        // The wide key is narrowed character by character for the failure message, which works
        // because the keys are plain ASCII.
        EXPECT_EQ(Keeps(CommandAction(c.key, c.text)), c.kept) << std::string(c.key, c.key + wcslen(c.key));
    }
    // Only text parameters are looked at.
    EXPECT_TRUE(Keeps(CommandAction(L"sceneId", L"scn_gone", 2)));
}

TEST_F(TriggerReferences, ReferencedSceneListsMustNameScenesOfTheCollection)
{
    const struct
    {
        // The text is a JSON array of scene ids. One foreign entry spoils the whole list, and an
        // empty list, an empty id, a non-string entry or text that is not JSON drops the action as
        // well.
        const wchar_t* text;
        bool kept;
    } cases[] = {
        {L"[\"scn_a\"]", true},
        {L"[\"scn_a\",\"scn_b\"]", false},
        {L"[]", false},
        {L"[\"\"]", false},
        {L"[1]", false},
        {L"not json", false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Keeps(CommandAction(L"referencedSceneIds", c.text, kTriggerParameterTextList)), c.kept);
    }
    TriggerCommandParameterRecord parameter;
    // The doubled backslash puts a JSON escape into the text, so the reader has to decode it to
    // the real character.
    parameter.value = SettingValue::Text(L"[\"scn_a\",\"scn_\\u00e9\"]");
    EXPECT_EQ(ReadReferencedSceneIds(parameter), (std::vector<std::wstring>{L"scn_a", L"scn_\u00e9"}));
    // A single 0xD800 is half of a surrogate pair and stands for no character. The reader must
    // answer with an empty list.
    parameter.value = SettingValue::Text(std::wstring(1, static_cast<wchar_t>(0xD800)));
    EXPECT_TRUE(ReadReferencedSceneIds(parameter).empty());
}

} // namespace
} // namespace Orvex::Native::Core
