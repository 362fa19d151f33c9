#include "runtime/core/sound/TransitionSoundTargets.h"
#include "runtime/core/workspace/rules/DuplicatedIds.h"
#include "runtime/core/workspace/rules/TriggerReferences.h"
#include "runtime/core/virtualsets/VirtualSetAssignments.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

constexpr std::uint32_t kVirtualSet = 85;
constexpr std::uint32_t kImageSlideShow = 23;
constexpr std::uint32_t kDynamicMedia = 81;

std::wstring Setting(const SourceDefinitionRecord& source, std::wstring_view key)
{
    for (const SourceSettingRecord& setting : source.settings)
    {
        if (setting.key == key)
        {
            return setting.value.textValue;
        }
    }
    return L"<none>";
}

SourceDefinitionRecord SourceWith(std::uint32_t type, std::vector<SourceSettingRecord> settings)
{
    SourceDefinitionRecord source;
    source.id = L"src_a";
    source.source_type_value = type;
    source.settings = std::move(settings);
    return source;
}

SavedSceneTransitionRecord Transition(const wchar_t* id, bool active, bool isDefault, SceneTransitionKind kind)
{
    SavedSceneTransitionRecord transition;
    transition.id = id;
    transition.is_active = active;
    transition.is_default = isDefault;
    transition.transition_kind = TransitionKindValue(kind);
    return transition;
}

TriggerCommandParameterRecord TextParameter(const wchar_t* key, const wchar_t* value)
{
    TriggerCommandParameterRecord parameter;
    parameter.parameter_key = key;
    parameter.value.kind = static_cast<SettingValueKind>(kTriggerParameterText);
    parameter.value.textValue = value;
    return parameter;
}

TriggerCommandParameterRecord ListParameter(const wchar_t* value)
{
    TriggerCommandParameterRecord parameter = TextParameter(L"referencedSceneIds", value);
    parameter.value.kind = static_cast<SettingValueKind>(kTriggerParameterTextList);
    return parameter;
}

std::vector<TriggerRecord> OneAction(const wchar_t* commandId, std::vector<TriggerCommandParameterRecord> parameters)
{
    TriggerActionRecord action;
    action.command_id = commandId;
    action.command_parameters = std::move(parameters);
    TriggerRecord trigger;
    trigger.actions.push_back(std::move(action));
    return {trigger};
}

const std::wstring& ParameterText(const std::vector<TriggerRecord>& triggers, std::size_t index)
{
    return triggers.front().actions.front().command_parameters.at(index).value.textValue;
}

TEST(DuplicatedIdsTest, LookupTakesTheFirstPairAndNeverTheOldId)
{
    const DuplicatedIdMap map = {{L"a", L"a1"}, {L"b", L"b1"}, {L"a", L"a2"}, {L"", L"blank"}};
    EXPECT_EQ(MapDuplicatedId(map, L"a"), L"a1");
    EXPECT_EQ(MapDuplicatedId(map, L"b"), L"b1");
    EXPECT_EQ(MapDuplicatedId(map, L"A"), L"");
    EXPECT_EQ(MapDuplicatedId(map, L"unknown"), L"");
    EXPECT_EQ(MapDuplicatedId(map, L""), L"");
}

TEST(DuplicatedIdsTest, LayeredSourcesMapTheirZoomTransitionsAndKeepTheBuiltInOnes)
{
    const DuplicatedIdMap transitions = {{L"trn_old", L"sct_new"}};
    const struct
    {
        const wchar_t* zoomIn;
        const wchar_t* zoomOut;
        const wchar_t* expectedIn;
        const wchar_t* expectedOut;
    } cases[] = {
        {L"trn_shader_zoom_in", L"trn_unknown", L"trn_shader_zoom_in", L""},
        {L"trn_old", L"trn_shader_zoom_out", L"sct_new", L"trn_shader_zoom_out"},
        {L"", L"trn_old", L"", L"sct_new"},
    };
    for (const auto& c : cases)
    {
        SourceDefinitionRecord source =
            SourceWith(kVirtualSet, {{VirtualSets::kContentZoomInTransition, SettingValue::Text(c.zoomIn)},
                                     {VirtualSets::kContentZoomOutTransition, SettingValue::Text(c.zoomOut)}});
        RemapSourceContentTransition(source, transitions, {Transition(L"sct_default", true, true,
                                                                      SceneTransitionKind::Fade)});
        EXPECT_EQ(Setting(source, VirtualSets::kContentZoomInTransition), c.expectedIn) << c.zoomIn;
        EXPECT_EQ(Setting(source, VirtualSets::kContentZoomOutTransition), c.expectedOut) << c.zoomOut;
    }
    // A group made from a virtual set library entry is layered too.
    SourceDefinitionRecord group = SourceWith(15, {{L"virtualSet.libraryId", SettingValue::Text(L"lib")},
                                                   {VirtualSets::kContentZoomInTransition, SettingValue::Text(L"trn_x")}});
    RemapSourceContentTransition(group, transitions, {});
    EXPECT_EQ(Setting(group, VirtualSets::kContentZoomInTransition), L"");
}

TEST(DuplicatedIdsTest, ContentTransitionsFallBackToAnActiveNonStingerCopy)
{
    const DuplicatedIdMap transitions = {{L"trn_old", L"sct_new"}};
    const std::vector<SavedSceneTransitionRecord> full = {
        Transition(L"sct_stinger_default", true, true, SceneTransitionKind::Stinger),
        Transition(L"sct_inactive_default", false, true, SceneTransitionKind::Fade),
        Transition(L"sct_active", true, false, SceneTransitionKind::Cut),
        Transition(L"sct_default", true, true, SceneTransitionKind::Fade),
    };
    const std::vector<SavedSceneTransitionRecord> noDefault = {
        Transition(L"sct_stinger", true, true, SceneTransitionKind::Stinger),
        Transition(L"sct_active", true, false, SceneTransitionKind::Cut),
    };
    const std::vector<SavedSceneTransitionRecord> onlyStinger = {
        Transition(L"sct_stinger", true, true, SceneTransitionKind::Stinger)};
    const struct
    {
        std::uint32_t type;
        const wchar_t* key;
        const wchar_t* value;
        const std::vector<SavedSceneTransitionRecord>* copied;
        const wchar_t* expected;
    } cases[] = {
        {kImageSlideShow, L"transition", L"trn_old", &full, L"sct_new"},
        {kImageSlideShow, L"transition", L"trn_gone", &full, L"sct_default"},
        {kImageSlideShow, L"transition", L"trn_gone", &noDefault, L"sct_active"},
        {kImageSlideShow, L"transition", L"trn_gone", &onlyStinger, L"trn_gone"},
        {kDynamicMedia, L"contentTransition", L"trn_old", &full, L"sct_new"},
        {kDynamicMedia, L"contentTransition", L"", &full, L"sct_default"},
        // Other types, and another key of a slide show, are left alone.
        {kImageSlideShow, L"contentTransition", L"trn_old", &full, L"trn_old"},
        {14, L"transition", L"trn_old", &full, L"trn_old"},
    };
    for (const auto& c : cases)
    {
        SourceDefinitionRecord source = SourceWith(c.type, {{c.key, SettingValue::Text(c.value)}});
        RemapSourceContentTransition(source, transitions, *c.copied);
        EXPECT_EQ(Setting(source, c.key), c.expected) << c.type << " " << c.value;
    }
    // A slide show without the setting gains the fallback.
    SourceDefinitionRecord bare = SourceWith(kImageSlideShow, {});
    RemapSourceContentTransition(bare, transitions, full);
    EXPECT_EQ(Setting(bare, L"transition"), L"sct_default");
}

TEST(DuplicatedIdsTest, SceneTransitionsStopAtTheFirstUnmappedId)
{
    const DuplicatedIdMap transitions = {{L"t1", L"n1"}, {L"t2", L"n2"}, {L"t3", L"n3"}};
    SceneRecord scene;
    scene.id = L"scn_a";
    scene.transition_id = L"t1";
    scene.content_transition = L"t2";
    scene.spotlight_transition = L"t3";
    ASSERT_TRUE(RemapSceneTransitions(scene, transitions, CoreErrorCode::InvalidData, L"Core failed.").Succeeded());
    EXPECT_EQ(scene.transition_id, L"n1");
    EXPECT_EQ(scene.content_transition, L"n2");
    EXPECT_EQ(scene.spotlight_transition, L"n3");

    SceneRecord partial;
    partial.transition_id = L"t1";
    partial.content_transition = L"missing";
    partial.spotlight_transition = L"t3";
    const CoreResult result = RemapSceneTransitions(partial, transitions, CoreErrorCode::InvalidData, L"Core failed.");
    EXPECT_EQ(result.code, CoreErrorCode::InvalidData);
    EXPECT_EQ(partial.transition_id, L"n1");
    EXPECT_EQ(partial.content_transition, L"missing");
    EXPECT_EQ(partial.spotlight_transition, L"t3");

    SceneRecord empty;
    EXPECT_TRUE(RemapSceneTransitions(empty, {}, CoreErrorCode::NotFound, L"Core failed.").Succeeded());
}

TEST(DuplicatedIdsTest, SingleSourceReferenceMapsBothPartsOrNeither)
{
    const DuplicatedIdMap scenes = {{L"scn_old", L"scn_new"}};
    const DuplicatedIdMap items = {{L"itm_old", L"itm_new"}};
    const struct
    {
        const wchar_t* scene;
        const wchar_t* item;
        bool succeeds;
        const wchar_t* expectedScene;
        const wchar_t* expectedItem;
    } cases[] = {
        {L"", L"", true, L"", L""},
        {L"scn_old", L"itm_old", true, L"scn_new", L"itm_new"},
        {L"scn_old", L"", false, L"scn_old", L""},
        {L"", L"itm_old", false, L"", L"itm_old"},
        {L"scn_old", L"itm_gone", false, L"scn_old", L"itm_gone"},
        {L"scn_gone", L"itm_old", false, L"scn_gone", L"itm_old"},
    };
    for (const auto& c : cases)
    {
        SceneRecord scene;
        scene.source_reference_scene_id = c.scene;
        scene.source_reference_scene_item_id = c.item;
        const CoreResult result = RemapSingleSourceSceneReference(scene, scenes, items, CoreErrorCode::NotFound);
        EXPECT_EQ(result.Succeeded(), c.succeeds) << c.scene << "/" << c.item;
        if (!c.succeeds)
        {
            EXPECT_EQ(result.code, CoreErrorCode::NotFound);
        }
        EXPECT_EQ(scene.source_reference_scene_id, c.expectedScene);
        EXPECT_EQ(scene.source_reference_scene_item_id, c.expectedItem);
    }
    // An incomplete reference fails even when both maps are empty.
    SceneRecord incomplete;
    incomplete.source_reference_scene_id = L"scn_old";
    EXPECT_EQ(RemapSingleSourceSceneReference(incomplete, {}, {}, CoreErrorCode::InvalidData).code,
              CoreErrorCode::InvalidData);
}

TEST(DuplicatedIdsTest, ReferencedSceneListsMapInOrderOrBecomeEmpty)
{
    const DuplicatedIdMap scenes = {{L"a", L"x"}, {L"b", L"y\"q"}, {L"bad", std::wstring(1, wchar_t(0xD800))}};
    const struct
    {
        const wchar_t* input;
        const wchar_t* expected;
    } cases[] = {
        {L"[\"b\",\"a\"]", L"[\"y\\\"q\",\"x\"]"},
        {L"[\"a\",\"gone\"]", L"[]"},
        {L"not json", L"[]"},
        {L"[\"a\",3]", L"[]"},
        {L"[]", L"[]"},
        {L"{\"a\":1}", L"[]"},
        {L"[\"a\",\"bad\"]", L"[]"},
    };
    for (const auto& c : cases)
    {
        TriggerCommandParameterRecord parameter = ListParameter(c.input);
        RemapReferencedSceneIds(parameter, scenes);
        EXPECT_EQ(parameter.value.textValue, c.expected) << c.input;
        EXPECT_EQ(static_cast<std::uint32_t>(parameter.value.kind), kTriggerParameterTextList);
    }
}

TEST(DuplicatedIdsTest, TabTargetsStayWhenUnknownAndPresetTargetsClear)
{
    std::vector<TriggerRecord> triggers = OneAction(
        L"scene.tab.select", {TextParameter(L"tabId", L"tab_old"), TextParameter(L"targetTabId", L"tab_unknown"),
                              TextParameter(L"TabId", L"tab_old"), TextParameter(L"drawToolPresetId", L"dtp_old"),
                              TextParameter(L"drawToolPresetId", L"dtp_unknown")});
    TriggerCommandParameterRecord number;
    number.parameter_key = L"tabId";
    number.value.kind = static_cast<SettingValueKind>(3);
    number.value.textValue = L"tab_old";
    triggers.front().actions.front().command_parameters.push_back(number);

    RemapTriggerTabTargets(triggers, {{L"tab_old", L"tab_new"}});
    EXPECT_EQ(ParameterText(triggers, 0), L"tab_new");
    EXPECT_EQ(ParameterText(triggers, 1), L"tab_unknown");
    EXPECT_EQ(ParameterText(triggers, 2), L"tab_old");
    EXPECT_EQ(ParameterText(triggers, 5), L"tab_old");

    RemapTriggerDrawToolPresetTargets(triggers, {{L"dtp_old", L"dtp_new"}});
    EXPECT_EQ(ParameterText(triggers, 3), L"dtp_new");
    EXPECT_EQ(ParameterText(triggers, 4), L"");
    EXPECT_EQ(ParameterText(triggers, 0), L"tab_new");
}

TEST(DuplicatedIdsTest, SoundTargetsAreRewrittenOnlyInTransitionSoundActions)
{
    const DuplicatedIdTree ids = {{L"scn_old", L"scn_new"}};
    const struct
    {
        const wchar_t* command;
        const wchar_t* expected;
    } cases[] = {
        {L"transition.sound.set", L"scene:scn_new"},
        {L"guest.transition.sound.play", L"scene:scn_new"},
        {L"replay.transition.sound.", L"scene:scn_new"},
        {L"transition.soundXset", L"scene:scn_old"},
        {L"scene.switch", L"scene:scn_old"},
    };
    for (const auto& c : cases)
    {
        std::vector<TriggerRecord> triggers =
            OneAction(c.command, {TextParameter(L"targetId", L"scene:scn_old"), TextParameter(L"other", L"scene:scn_old")});
        RemapTriggerSoundTargets(triggers, ids);
        EXPECT_EQ(ParameterText(triggers, 0), c.expected) << c.command;
        EXPECT_EQ(ParameterText(triggers, 1), L"scene:scn_old") << c.command;
    }
    std::vector<TriggerRecord> unmapped = OneAction(L"transition.sound.set", {TextParameter(L"targetId", L"scene:gone")});
    RemapTriggerSoundTargets(unmapped, ids);
    EXPECT_EQ(ParameterText(unmapped, 0), L"");
}

TEST(DuplicatedIdsTest, SoundTargetFormsAndFixedTargets)
{
    const std::map<std::wstring, std::wstring> ids = {
        {L"itm_old", L"itm_new"}, {L"scn_old", L"scn_new"}, {L"empty", L""}, {L"long", std::wstring(600, L'x')},
        {L"ctl", L"a\x7F"}};
    const struct
    {
        const wchar_t* target;
        const wchar_t* expected;
    } cases[] = {
        {L"guest:in", L"guest:in"},
        {L"replay:playlist", L"replay:playlist"},
        {L"item:itm_old:show", L"item:itm_new:show"},
        {L"item:itm_old:hide", L"item:itm_new:hide"},
        {L"scene-content:scn_old", L"scene-content:scn_new"},
        {L"scene-spotlight:scn_old", L"scene-spotlight:scn_new"},
        {L"overlay-item:scn_old:out", L"overlay-item:scn_new:out"},
        {L"multilayer:preset-out:scn_old", L"multilayer:preset-out:scn_new"},
        {L"scene:", L""},
        {L"scene:gone", L""},
        {L"scene:empty", L""},
        {L"scene:long", L""},
        {L"scene:ctl", L""},
        {L"overlay-channel:scn_old", L""},
        {L"item:itm_old", L""},
        {L"", L""},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(SoundEffects::RemapTransitionSoundTarget(c.target, ids), c.expected) << c.target;
    }
}

TEST(DuplicatedIdsTest, LayoutPresetReferenceKindsByExactKey)
{
    EXPECT_EQ(LayoutPresetReferenceKind("videoPresetId"), LayoutPresetOptionKind::VideoPreset);
    EXPECT_EQ(LayoutPresetReferenceKind("audioPresetId"), LayoutPresetOptionKind::AudioPreset);
    EXPECT_EQ(LayoutPresetReferenceKind("codecProfileId"), LayoutPresetOptionKind::CodecProfile);
    EXPECT_EQ(LayoutPresetReferenceKind("videoColorProfileId"), LayoutPresetOptionKind::VideoColorProfile);
    EXPECT_EQ(LayoutPresetReferenceKind("resizePolicyId"), LayoutPresetOptionKind::ResizePolicy);
    for (const char* other : {"VideoPresetId", "videoPresetIds", "videoPreset", ""})
    {
        EXPECT_FALSE(LayoutPresetReferenceKind(other).has_value()) << other;
    }
}

} // namespace
} // namespace Orvex::Native::Core
