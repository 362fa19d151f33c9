/*
 * Checks what studio mode hands to the renderer: the live workspace as it is, or a workspace with
 * a frozen copy of the program scenes added under generated ids. A session is configured, enabled
 * and then asked for render snapshots, while the tests edit the live domain in between to show
 * what stays frozen. Copied ids carry the capture's generation number, which must be read from the
 * session after the step that captures. The last two tests cover presentation flags and the
 * renaming of preset placements.
 */
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/scenes/SourcePresentation.h"
#include "runtime/core/scenes/StudioTransitionSession.h"
#include "runtime/core/virtualsets/VirtualSetPresets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace Orvex::Native::Core
{
namespace
{

SourceSettingRecord Setting(const wchar_t* key, SettingValue value)
{
    SourceSettingRecord setting;
    setting.key = key;
    setting.value = std::move(value);
    return setting;
}

// The type is stored as a raw number, since a record may hold any value; tests also write such
// numbers directly.
SourceDefinitionRecord Source(const wchar_t* id, SourceType type)
{
    SourceDefinitionRecord source;
    source.id = id;
    source.collection_id = L"col";
    source.source_type_value = static_cast<std::uint32_t>(type);
    return source;
}

SceneItemRecord Item(const wchar_t* id, const wchar_t* scene, const wchar_t* source)
{
    SceneItemRecord item;
    item.id = id;
    item.scene_id = scene;
    item.source_id = source;
    return item;
}

// Preview P, program Q; Q holds a browser item, a scene item showing P and an item
// whose parent group lies in another collection's scene.
DomainSnapshot Workspace()
{
    DomainSnapshot domain;
    CollectionRecord collection;
    collection.id = L"col";
    collection.is_active = true;
    collection.preview_scene_id = L"P";
    collection.program_scene_id = L"Q";
    domain.collections.push_back(collection);
    for (const wchar_t* id : {L"P", L"Q"})
    {
        SceneRecord scene;
        scene.id = id;
        scene.collection_id = L"col";
        domain.scenes.push_back(scene);
    }
    SceneRecord foreign;
    foreign.id = L"X";
    foreign.collection_id = L"other";
    domain.scenes.push_back(foreign);

    // The flag sits on the source, yet the copied items must report it, even after this source has
    // been deleted from the live workspace.
    SourceDefinitionRecord browser = Source(L"browser", SourceType::Browser);
    browser.settings.push_back(Setting(L"behavior.spotlight", SettingValue::Boolean(true)));
    SourceDefinitionRecord nested = Source(L"nested", SourceType::Scene);
    // Makes P reachable from the program scene Q, so copying Q has to copy P too.
    nested.settings.push_back(Setting(L"sceneId", SettingValue::Text(L"P")));
    // No item places the image source, which lets a test show that only sources in use are copied.
    domain.source_definitions = {browser, nested, Source(L"unused", SourceType::Image)};

    // The parent lives in scene X, which is never reached from Q, so a copy of this item cannot
    // keep its group.
    SceneItemRecord orphan = Item(L"i-orphan", L"Q", L"browser");
    orphan.parent_group_item_id = L"i-foreign";
    domain.scene_items = {Item(L"i-browser", L"Q", L"browser"), Item(L"i-nested", L"Q", L"nested"), orphan,
                          Item(L"i-foreign", L"X", L"browser")};
    // State and filter both hang on i-browser alone, so each list must grow by exactly one row
    // when the program is copied.
    SceneItemLayoutStateRecord state;
    state.layout_id = L"lay";
    state.scene_item_id = L"i-browser";
    domain.scene_item_layout_states.push_back(state);
    FilterNodeRecord filter;
    filter.id = L"f1";
    filter.owner_kind = FilterNodeOwnerKinds::SceneItem;
    filter.owner_id = L"i-browser";
    domain.filter_nodes.push_back(filter);
    return domain;
}

// Returns null for an unknown id. The pointer leads into the vector and ends with it, for example
// when the render snapshot is assigned anew.
template <typename Record>
const Record* ById(const std::vector<Record>& records, const std::wstring& id)
{
    const auto found = std::find_if(records.begin(), records.end(), [&](const Record& r) { return r.id == id; });
    return found == records.end() ? nullptr : &*found;
}

TEST(StudioRenderSnapshotTest, WithoutDuplicateSceneTheLiveWorkspaceIsRendered)
{
    const DomainSnapshot domain = Workspace();
    // Without ConfigureOptions no duplication is asked for, so nothing is renamed and both origin
    // maps stay empty.
    StudioTransitionSession session;
    ASSERT_TRUE(session.EnableStudioMode(domain).Succeeded());
    const StudioRenderSnapshot render = session.RenderSnapshot(domain, {});
    EXPECT_TRUE(render.domain == domain);
    EXPECT_TRUE(render.duplicatedItemOrigins.empty());
    EXPECT_TRUE(render.duplicatedSourceOrigins.empty());
    EXPECT_EQ(render.studio.programSceneId, L"Q");
}

TEST(StudioRenderSnapshotTest, DuplicatesTheFrozenProgramScenes)
{
    DomainSnapshot domain = Workspace();
    StudioTransitionSession session;
    // The first flag asks for a duplicate of the program scenes, the second for duplicated sources
    // as well. Here the sources stay shared where that is possible.
    ASSERT_TRUE(session.ConfigureOptions(domain, true, false).Succeeded());
    ASSERT_TRUE(session.EnableStudioMode(domain).Succeeded());
    // Read after studio mode is enabled, so it is the number used in the ids of this capture.
    const std::wstring gen = std::to_wstring(session.ProgramSnapshotGeneration());

    // Edits after the capture show on preview only.
    domain.source_definitions.erase(domain.source_definitions.begin()); // the browser source is deleted live
    // Item 0 is i-browser. Its copy must still show the empty parent that it had when the program
    // was captured.
    domain.scene_items[0].parent_group_item_id = L"changed";

    StudioRenderSnapshot render = session.RenderSnapshot(domain, {});
    const std::wstring program = L"orvex-studio-program:scene:" + gen + L":Q";
    EXPECT_EQ(render.domain.collections[0].program_scene_id, program);
    EXPECT_EQ(render.studio.programSceneId, program);
    // The preview is not duplicated: it keeps pointing at the live scene and shows the edits.
    EXPECT_EQ(render.studio.previewSceneId, L"P");
    ASSERT_NE(ById(render.domain.scenes, program), nullptr);
    // The copy is added to the workspace only for rendering and is marked hidden.
    EXPECT_TRUE(ById(render.domain.scenes, program)->is_hidden);
    // P is copied because the nested scene source in Q shows it. X belongs to another collection
    // and is not shown by Q, so it has no copy.
    EXPECT_NE(ById(render.domain.scenes, L"orvex-studio-program:scene:" + gen + L":P"), nullptr);
    EXPECT_EQ(ById(render.domain.scenes, L"orvex-studio-program:scene:" + gen + L":X"), nullptr);

    // A browser source is shared without Duplicate Sources; being gone live, it is
    // brought back from the program copy.
    const SceneItemRecord* browserItem = ById(render.domain.scene_items, L"orvex-studio-program:item:" + gen +
                                                                             L":i-browser");
    ASSERT_NE(browserItem, nullptr);
    EXPECT_EQ(browserItem->source_id, L"browser");
    EXPECT_EQ(browserItem->scene_id, program);
    EXPECT_EQ(browserItem->parent_group_item_id, L"");
    EXPECT_NE(ById(render.domain.source_definitions, L"browser"), nullptr);
    EXPECT_TRUE(render.duplicatedItemPresentation.at(browserItem->id).spotlight);

    const SceneItemRecord* orphan =
        ById(render.domain.scene_items, L"orvex-studio-program:item:" + gen + L":i-orphan");
    ASSERT_NE(orphan, nullptr);
    EXPECT_EQ(orphan->parent_group_item_id, L"") << "its parent lies outside the copied scenes";
    // This map leads from the copied id back to the live one.
    EXPECT_EQ(render.duplicatedItemOrigins.at(orphan->id), L"i-orphan");

    // The core-composed scene source is duplicated and points at the duplicate of P.
    const std::wstring nestedId = L"orvex-studio-program:source:" + gen + L":nested";
    const SourceDefinitionRecord* nested = ById(render.domain.source_definitions, nestedId);
    ASSERT_NE(nested, nullptr);
    // A shared source would still name the live P, and preview edits would reach the program
    // picture. The copy is therefore pointed at the frozen P.
    EXPECT_EQ(nested->settings[0].value.textValue, L"orvex-studio-program:scene:" + gen + L":P");
    EXPECT_EQ(render.duplicatedSourceOrigins.at(nestedId), L"nested");
    EXPECT_EQ(ById(render.domain.scene_items, L"orvex-studio-program:item:" + gen + L":i-nested")->source_id,
              nestedId);
    EXPECT_EQ(ById(render.domain.source_definitions, L"orvex-studio-program:source:" + gen + L":unused"), nullptr);

    // Live rows come first and copies follow, so index 0 is the untouched original and index 1 the
    // copy with its renamed item.
    ASSERT_EQ(render.domain.scene_item_layout_states.size(), 2u);
    EXPECT_EQ(render.domain.scene_item_layout_states[1].scene_item_id, browserItem->id);
    ASSERT_EQ(render.domain.filter_nodes.size(), 2u);
    // The filter needs a new id as well as a new owner, since the original stays in the same list.
    EXPECT_EQ(render.domain.filter_nodes[1].id, L"orvex-studio-program:filter:" + gen + L":f1");
    EXPECT_EQ(render.domain.filter_nodes[1].owner_id, browserItem->id);

    // With Duplicate Sources and the browser type allowed, the browser is copied too.
    domain = Workspace();
    ASSERT_TRUE(session.ConfigureOptions(domain, true, true).Succeeded());
    // Read again after the options changed, because the ids to be checked carry the generation
    // that is current now.
    const std::wstring gen2 = std::to_wstring(session.ProgramSnapshotGeneration());
    // The set lists the source types that may be copied. The assignment replaces the whole render,
    // so browserItem, orphan and nested must not be used from here on.
    render = session.RenderSnapshot(domain, {static_cast<std::uint32_t>(SourceType::Browser)});
    EXPECT_EQ(ById(render.domain.scene_items, L"orvex-studio-program:item:" + gen2 + L":i-browser")->source_id,
              L"orvex-studio-program:source:" + gen2 + L":browser");
}

TEST(StudioRenderSnapshotTest, PreviewChangeKeepsTheIdsProgramChangeRenews)
{
    DomainSnapshot domain = Workspace();
    StudioTransitionSession session;
    ASSERT_TRUE(session.ConfigureOptions(domain, true, false).Succeeded());
    ASSERT_TRUE(session.EnableStudioMode(domain).Succeeded());
    const std::wstring first = session.RenderSnapshot(domain, {}).studio.programSceneId;

    // Only the preview moves, so the program copy and its ids have to survive. New ids would make
    // the running program look like different scenes and items.
    domain.collections[0].preview_scene_id = L"Q";
    session.SynchronizeDomain(domain, false);
    EXPECT_EQ(session.RenderSnapshot(domain, {}).studio.programSceneId, first);

    // A different program scene needs a new capture, which brings a new generation and with it new
    // ids.
    domain.collections[0].program_scene_id = L"P";
    session.SynchronizeDomain(domain, false);
    const std::wstring renewed = session.RenderSnapshot(domain, {}).studio.programSceneId;
    EXPECT_NE(renewed, first);
    EXPECT_EQ(renewed, L"orvex-studio-program:scene:" + std::to_wstring(session.ProgramSnapshotGeneration()) + L":P");
}

// Rendering over a snapshot that holds an earlier render gives what a fresh one gives:
// nothing of the earlier workspace, program copy or maps is left behind.
TEST(StudioRenderSnapshotTest, RenderingOverAnEarlierRenderGivesTheFreshResult)
{
    // Compares the domain, the studio state and all three maps, so a leftover in one of them shows
    // up.
    const auto expectSame = [](const StudioRenderSnapshot& reused, const StudioRenderSnapshot& fresh)
    {
        EXPECT_TRUE(reused.domain == fresh.domain);
        EXPECT_TRUE(reused.studio == fresh.studio);
        EXPECT_EQ(reused.duplicatedSourceOrigins, fresh.duplicatedSourceOrigins);
        EXPECT_EQ(reused.duplicatedItemOrigins, fresh.duplicatedItemOrigins);
        EXPECT_EQ(reused.duplicatedItemPresentation, fresh.duplicatedItemPresentation);
    };
    DomainSnapshot domain = Workspace();
    StudioTransitionSession session;
    ASSERT_TRUE(session.ConfigureOptions(domain, true, true).Succeeded());
    ASSERT_TRUE(session.EnableStudioMode(domain).Succeeded());
    const std::set<std::uint32_t> browsers = {static_cast<std::uint32_t>(SourceType::Browser)};
    StudioRenderSnapshot reused;
    session.RenderSnapshotInto(domain, browsers, reused);
    // Guards the test itself: without entries in these maps, the later check that they are cleared
    // would prove nothing.
    ASSERT_FALSE(reused.duplicatedItemOrigins.empty());
    ASSERT_FALSE(reused.duplicatedSourceOrigins.empty());
    // Both renders come from the same session and generation, so their ids agree and can be
    // compared directly.
    expectSame(reused, session.RenderSnapshot(domain, browsers));

    // A smaller workspace without duplication over the duplicated render.
    domain.scene_items.pop_back();
    domain.source_definitions.pop_back();
    domain.collections[0].preview_scene_id = L"Q";
    ASSERT_TRUE(session.ConfigureOptions(domain, false, false).Succeeded());
    session.RenderSnapshotInto(domain, browsers, reused);
    EXPECT_TRUE(reused.duplicatedItemOrigins.empty());
    expectSame(reused, session.RenderSnapshot(domain, browsers));

    // And a larger one with duplication again over that.
    domain = Workspace();
    domain.scene_items.push_back(Item(L"i-extra", L"Q", L"nested"));
    ASSERT_TRUE(session.ConfigureOptions(domain, true, false).Succeeded());
    session.RenderSnapshotInto(domain, {}, reused);
    // i-browser, i-nested, i-orphan and i-extra all lie in Q. i-foreign lies in X and is not
    // copied.
    EXPECT_EQ(reused.duplicatedItemOrigins.size(), 4u);
    expectSame(reused, session.RenderSnapshot(domain, {}));
}

TEST(SourcePresentationFlagsTest, FirstTrueFlagDecidesAndTypesAreExcluded)
{
    SourceDefinitionRecord source = Source(L"s", SourceType::Browser);
    // A false entry does not settle the flag; the search goes on to the later entry that is true.
    source.settings = {Setting(L"behavior.gerro", SettingValue::Boolean(false)),
                       Setting(L"behavior.gerro", SettingValue::Text(L"true")),
                       Setting(L"behavior.gerro", SettingValue::Boolean(true)),
                       Setting(L"behavior.spotlight", SettingValue::Boolean(true))};
    EXPECT_EQ(GetSourcePresentationFlags(source), (SourcePresentationFlags{true, true}));
    source.source_type_value = static_cast<std::uint32_t>(SourceType::DynamicCameraGrid);
    // The settings are unchanged, so the lost flag is due to the type alone.
    EXPECT_EQ(GetSourcePresentationFlags(source), (SourcePresentationFlags{false, true}));
    // These types never get the spotlight flag, although the setting is true, while gerro is still
    // read from the settings.
    for (const std::uint32_t type : {6u, 7u, 35u, 38u, 77u, 78u})
    {
        source.source_type_value = type;
        EXPECT_FALSE(GetSourcePresentationFlags(source).spotlight) << type;
        EXPECT_TRUE(GetSourcePresentationFlags(source).gerro) << type;
    }
    // Leaves just the first entry, gerro set to false, which gives the same result as having no
    // settings.
    source.settings.resize(1);
    source.source_type_value = static_cast<std::uint32_t>(SourceType::Browser);
    EXPECT_EQ(GetSourcePresentationFlags(source), SourcePresentationFlags{});
}

TEST(VirtualSetPresetsTest, RemapPresetPlacementsRewritesOwnerAndOptionKeys)
{
    SourceDefinitionRecord source = Source(L"ml", SourceType::Multilayer);
    // The item id is the part of the key between multilayer.preset. and the next dot. The entries
    // cover mapped ids, the unmapped z, a key without that dot and an unrelated key.
    source.settings = {Setting(L"multilayer.presetOwner", SettingValue::Text(L"a")),
                       Setting(L"multilayer.preset.a.active", SettingValue::Text(L"b")),
                       Setting(L"multilayer.preset.a.duration", SettingValue::Text(L"500")),
                       Setting(L"multilayer.preset.z.active", SettingValue::Text(L"b")),
                       Setting(L"multilayer.preset.nodot", SettingValue::Text(L"a")),
                       Setting(L"other", SettingValue::Text(L"a"))};
    const std::unordered_map<std::wstring, std::wstring> map{{L"a", L"A2"}, {L"b", L"B2"}};
    // Copied before the remap, so both types start from the same settings and differ only in how
    // they are treated.
    SourceDefinitionRecord virtualSet = source;
    virtualSet.source_type_value = static_cast<std::uint32_t>(SourceType::VirtualSet);

    VirtualSets::RemapPresetPlacements(source, map);
    EXPECT_EQ(source.settings[0].value.textValue, L"A2");
    EXPECT_EQ(source.settings[1].key, L"multilayer.preset.A2.active");
    // In a multilayer source the active value is itself an item id and is mapped like the key.
    EXPECT_EQ(source.settings[1].value.textValue, L"B2");
    EXPECT_EQ(source.settings[2].key, L"multilayer.preset.A2.duration");
    // Other options get a new key, but their value is left alone.
    EXPECT_EQ(source.settings[2].value.textValue, L"500");
    EXPECT_EQ(source.settings[3].key, L"multilayer.preset.z.active") << "unmapped items stay";
    EXPECT_EQ(source.settings[4].key, L"multilayer.preset.nodot");
    // The value equals a mapped id, yet the key is not a preset key, so it must stay.
    EXPECT_EQ(source.settings[5].value.textValue, L"a");

    VirtualSets::RemapPresetPlacements(virtualSet, map);
    EXPECT_EQ(virtualSet.settings[1].key, L"multilayer.preset.A2.active");
    EXPECT_EQ(virtualSet.settings[1].value.textValue, L"b") << "virtual set active values are zoom preset ids";
    // The owner is mapped for a virtual set as well; only its active values are exempt.
    EXPECT_EQ(VirtualSets::ReadPresetSetting(virtualSet, L"multilayer.presetOwner"), L"A2");
    // A key that does not exist reads as an empty string, the same as one stored without text.
    EXPECT_EQ(VirtualSets::ReadPresetSetting(virtualSet, L"missing"), L"");
}

} // namespace
} // namespace Orvex::Native::Core
