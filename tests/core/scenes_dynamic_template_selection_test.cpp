/*
 * Checks how a scene item made from a dynamic media template is traced back to its origin source
 * and template instance, and how selecting one such item marks its siblings. Both ids are settings
 * on the item's source, so a lookup goes from item id to item, then to its source, then to the
 * settings. The selection tests build on that lookup: two items belong together when both resolve
 * to the same origin. One shared snapshot supplies the good and the nearly good items.
 */
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/scenes/DynamicTemplateSelection.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

namespace Orvex::Native::Runtime
{
namespace
{

using Core::SettingValue;
using Core::SourceSettingRecord;
using Core::SourceType;

SourceSettingRecord Origin(const wchar_t* id)
{
    return {L"__orvexDynamicOriginSourceId", SettingValue::Text(id)};
}

SourceSettingRecord Instance(const wchar_t* id)
{
    return {L"__orvexDynamicTemplateInstanceId", SettingValue::Text(id)};
}

// Adds one source and one item, so both lists share indexes as long as they grow through this
// helper. The tests use the indexes 1 and 5, which come before the orphan that breaks the match.
void AddItem(Core::DomainSnapshot& snapshot, const wchar_t* itemId, const wchar_t* sceneId, const wchar_t* sourceId,
             SourceType type, std::vector<SourceSettingRecord> settings)
{
    Core::SourceDefinitionRecord source;
    source.id = sourceId;
    source.source_type_value = static_cast<std::uint32_t>(type);
    source.settings = std::move(settings);
    snapshot.source_definitions.push_back(source);
    Core::SceneItemRecord item;
    item.id = itemId;
    item.scene_id = sceneId;
    item.source_id = sourceId;
    snapshot.scene_items.push_back(item);
}

// Two template instances of the origin "dyn" in scene "scn", one of "dyn2", and
// sources that carry the settings without qualifying.
Core::DomainSnapshot Snapshot()
{
    Core::DomainSnapshot snapshot;
    AddItem(snapshot, L"tpl_a", L"scn", L"src_a", SourceType::MotionTemplate, {Origin(L"dyn"), Instance(L"inst_a")});
    // The two settings are in reverse order here, because they must be found by key and not by
    // position.
    AddItem(snapshot, L"tpl_b", L"scn", L"src_b", SourceType::MotionTemplate, {Instance(L"inst_b"), Origin(L"dyn")});
    AddItem(snapshot, L"tpl_c", L"scn", L"src_c", SourceType::MotionTemplate, {Origin(L"dyn2"), Instance(L"inst_c")});
    AddItem(snapshot, L"origin_only", L"scn", L"src_d", SourceType::MotionTemplate, {Origin(L"dyn")});
    AddItem(snapshot, L"instance_only", L"scn", L"src_e", SourceType::MotionTemplate, {Instance(L"inst_e")});
    AddItem(snapshot, L"image", L"scn", L"src_f", SourceType::Image, {Origin(L"dyn"), Instance(L"inst_f")});
    // The origin is a number, so it reads as absent while the instance beside it is still found.
    AddItem(snapshot, L"numeric", L"scn", L"src_g", SourceType::MotionTemplate,
            {{L"__orvexDynamicOriginSourceId", SettingValue::Int64(3)}, Instance(L"inst_g")});
    // An item without a source record: the lookup has to end without a result at that step.
    Core::SceneItemRecord orphan;
    orphan.id = L"orphan";
    orphan.scene_id = L"scn";
    orphan.source_id = L"gone";
    snapshot.scene_items.push_back(orphan);
    // A second item with an id already used: the first one answers.
    AddItem(snapshot, L"tpl_a", L"scn", L"src_h", SourceType::MotionTemplate, {Origin(L"late"), Instance(L"inst_h")});
    return snapshot;
}

TEST(DynamicTemplateSelectionTest, SyntheticItemsResolveToTheirOriginAndInstance)
{
    const Core::DomainSnapshot snapshot = Snapshot();
    struct Case
    {
        const wchar_t* itemId;
        bool resolved;
        const wchar_t* origin;
        const wchar_t* instance;
    };
    // Resolving takes both ids, yet a single one is still handed out with a false result, as for
    // "origin_only". Callers must go by the return value and not by a filled output. The image
    // yields neither id although it carries both settings, since the type is checked before they
    // are read. Item ids match case-sensitively.
    const Case cases[] = {
        {L"tpl_a", true, L"dyn", L"inst_a"},
        {L"tpl_b", true, L"dyn", L"inst_b"},
        {L"origin_only", false, L"dyn", L""},
        {L"instance_only", false, L"", L"inst_e"},
        {L"image", false, L"", L""},
        {L"numeric", false, L"", L"inst_g"},
        {L"orphan", false, L"", L""},
        {L"unknown", false, L"", L""},
        {L"TPL_A", false, L"", L""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.itemId, c.itemId + std::wcslen(c.itemId)));
        // The old text shows that the outputs are overwritten even when nothing resolves, so a
        // value from an earlier call cannot linger.
        std::wstring origin = L"stale";
        std::wstring instance = L"stale";
        EXPECT_EQ(ResolveDynamicMediaTemplateSyntheticItem(snapshot, c.itemId, origin, instance), c.resolved);
        EXPECT_EQ(origin, c.origin);
        EXPECT_EQ(instance, c.instance);
    }
}

TEST(DynamicTemplateSelectionTest, SelectingOneInstanceLightsUpTheOthersOfTheSameOrigin)
{
    const Core::DomainSnapshot snapshot = Snapshot();
    const Core::SceneItemRecord& target = snapshot.scene_items[1]; // tpl_b, origin "dyn"
    const Core::SourceDefinitionRecord& targetSource = snapshot.source_definitions[1];
    struct Case
    {
        const char* name;
        const wchar_t* sceneId;
        const wchar_t* editLayoutId;
        std::vector<std::wstring> selection;
        bool selected;
    };
    // The whole selection is searched, so entries that do not resolve are passed over.
    // "origin_only" shares the origin "dyn" but has no instance, and so lights up nothing.
    // Selecting the target itself also counts. The edit must be in the target's scene and in the
    // layout passed to the call.
    const Case cases[] = {
        {"another instance of the origin", L"scn", L"lay", {L"tpl_a"}, true},
        {"found after a selection that does not resolve", L"scn", L"lay", {L"image", L"origin_only", L"tpl_a"}, true},
        {"the item itself", L"scn", L"lay", {L"tpl_b"}, true},
        {"an instance of another origin", L"scn", L"lay", {L"tpl_c"}, false},
        {"an origin without instance", L"scn", L"lay", {L"origin_only"}, false},
        {"no selection", L"scn", L"lay", {}, false},
        {"the edit is in another scene", L"scn_other", L"lay", {L"tpl_a"}, false},
        {"the edit is in another layout", L"scn", L"lay_other", {L"tpl_a"}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Core::SceneEditSnapshot edit;
        edit.sceneId = c.sceneId;
        edit.layoutId = c.editLayoutId;
        edit.selectedItemIds = c.selection;
        EXPECT_EQ(IsEditSelectedThroughTemplate(snapshot, edit, L"lay", target, targetSource), c.selected);
    }

    // Only motion template items light up this way.
    Core::SceneEditSnapshot edit;
    edit.sceneId = L"scn";
    edit.layoutId = L"lay";
    edit.selectedItemIds = {L"tpl_a"};
    // Index 5 is the image, whose settings name the same origin as the selected tpl_a. Just its
    // type keeps it from matching.
    EXPECT_FALSE(IsEditSelectedThroughTemplate(snapshot, edit, L"lay", snapshot.scene_items[5],
                                               snapshot.source_definitions[5]));
}

} // namespace
} // namespace Orvex::Native::Runtime
