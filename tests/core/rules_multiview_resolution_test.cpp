/*
 * Checks which scenes and sources a multiview shows and in what order. Model builds one collection
 * in which each scene or source stands for one reason to be kept or dropped, and the tests run
 * ResolveMultiviewScenes and ResolveMultiviewSources on it for each selection mode. EntriesOf
 * reduces the resulting records to pairs of id and order, so that a whole list is compared at
 * once. Scenes are renumbered from zero, while sources keep their stored orders. PresetLayerScenes
 * finds the scenes that hold layer copies of a preset, and its two forms must agree.
 */
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/workspace/rules/MultiviewResolution.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Entries = std::vector<std::pair<std::wstring, std::int64_t>>;

// Sources go into collection "col", the one that Multiview uses. The type is cast because the
// record stores it as a plain number.
SourceDefinitionRecord Source(const wchar_t* id, SourceType type, std::vector<SourceSettingRecord> settings = {})
{
    SourceDefinitionRecord source;
    source.id = id;
    source.collection_id = L"col";
    source.source_type_value = static_cast<std::uint32_t>(type);
    source.settings = std::move(settings);
    return source;
}

SourceSettingRecord TextSetting(const wchar_t* key, const wchar_t* value)
{
    return SourceSettingRecord{key, SettingValue::Text(value)};
}

// The other fields keep their defaults, which leave the scene eligible. A test then sets the one
// field that should make a difference.
SceneRecord Scene(const wchar_t* id, std::int64_t order, const wchar_t* collectionId = L"col")
{
    SceneRecord scene;
    scene.id = id;
    scene.collection_id = collectionId;
    scene.display_order = order;
    return scene;
}

void Place(DomainSnapshot& model, const wchar_t* sceneId, const wchar_t* sourceId)
{
    SceneItemRecord item;
    // The id comes from the number of items so far, such as "item_0" for the first, and stays
    // unique as long as items are only added.
    item.id = std::wstring(L"item_") + std::to_wstring(model.scene_items.size());
    item.scene_id = sceneId;
    item.source_id = sourceId;
    model.scene_items.push_back(item);
}

// One collection with a scene of every kind the multiview must tell apart.
DomainSnapshot Model()
{
    DomainSnapshot model;
    model.source_definitions = {
        Source(L"camera", SourceType::Camera),
        // A layer copy of a multilayer preset.
        Source(L"preset_layer", SourceType::Multilayer, {TextSetting(L"multilayer.presetOwner", L"owner")}),
        // A layered source of its own: no owner.
        Source(L"multilayer", SourceType::Multilayer, {TextSetting(L"multilayer.presetOwner", L"")}),
        // The owner setting on a source that is not layered does not make it a layer copy.
        Source(L"image", SourceType::Image, {TextSetting(L"multilayer.presetOwner", L"owner")}),
        // A virtual set image copy is private, but no preset's.
        Source(L"set_image", SourceType::Image, {TextSetting(L"virtualSet.imageOwner", L"set")}),
    };

    // Scene "a" is added first but has order 3, so a result in model order would differ from one
    // sorted by display order.
    model.scenes.push_back(Scene(L"a", 3));
    SceneRecord hidden = Scene(L"hidden", 1);
    hidden.is_hidden = true;
    model.scenes.push_back(hidden);
    SceneRecord offPanel = Scene(L"off_panel", 2);
    offPanel.user_panel_visible = false;
    model.scenes.push_back(offPanel);
    // The scenes that must be dropped have order 0. If one slipped through, it would land at the
    // front and shift the numbers of all that follow.
    SceneRecord managed = Scene(L"managed", 0);
    managed.managed_by_system = true;
    model.scenes.push_back(managed);
    SceneRecord channel = Scene(L"channel", 0);
    channel.scene_type = kSceneTypeManagedChannel;
    model.scenes.push_back(channel);
    SceneRecord reference = Scene(L"reference", 0);
    reference.scene_type = kSceneTypeSingleSource;
    // This id is what drops the scene. "single" below has the same type without the id and stays.
    reference.source_reference_scene_item_id = L"item_x";
    model.scenes.push_back(reference);
    SceneRecord single = Scene(L"single", 4);
    single.scene_type = kSceneTypeSingleSource;
    model.scenes.push_back(single);
    // Reference ids count only on a single-source scene.
    SceneRecord visibleSource = Scene(L"single_visible", 5);
    visibleSource.scene_type = kSceneTypeSingleVisibleSource;
    visibleSource.source_reference_scene_id = L"a";
    model.scenes.push_back(visibleSource);
    // This scene is dropped because one of its items is a layer copy, even though it also holds
    // the ordinary camera.
    model.scenes.push_back(Scene(L"preset", 0));
    // This scene stays, because each of its three sources misses a part of the layer copy rule:
    // "multilayer" has an empty owner, "image" is not layered, and "set_image" carries a different
    // owner key.
    model.scenes.push_back(Scene(L"layers", 6));
    model.scenes.push_back(Scene(L"elsewhere", 0, L"other"));

    Place(model, L"a", L"camera");
    Place(model, L"preset", L"camera");
    Place(model, L"preset", L"preset_layer");
    Place(model, L"layers", L"multilayer");
    Place(model, L"layers", L"image");
    Place(model, L"layers", L"set_image");
    return model;
}

// In the tests below, mode 1 lists all eligible scenes, 2 leaves out the hidden and off-panel
// ones, and 3 follows the configured list. An unknown mode such as 9 acts like 1.
MultiviewRecord Multiview(std::int32_t mode, bool showScenes = true)
{
    MultiviewRecord multiview;
    multiview.id = L"mvw";
    multiview.collection_id = L"col";
    multiview.scene_selection_mode = mode;
    multiview.show_scenes = showScenes;
    return multiview;
}

template <typename Record>
Entries EntriesOf(const std::vector<Record>& records)
{
    Entries entries;
    for (const Record& record : records)
    {
        // The two record types name their id field differently. With if constexpr, only the branch
        // that fits Record is compiled; an ordinary if would fail to compile for both types.
        if constexpr (std::is_same_v<Record, MultiviewSceneRecord>)
        {
            entries.emplace_back(record.scene_id, record.display_order);
        }
        else
        {
            entries.emplace_back(record.source_id, record.display_order);
        }
    }
    return entries;
}

TEST(MultiviewResolutionTest, ScenesFollowTheSelectionModeAndAreNumberedFromZero)
{
    const DomainSnapshot model = Model();
    struct Case
    {
        const char* name;
        std::int32_t mode;
        bool showScenes;
        Entries configured;
        Entries expected;
    };
    // The stored orders 1, 2, 3, 4, 5 and 6 of the eligible scenes become 0 to 5. Hidden and
    // off-panel scenes are part of this list.
    const Entries allScenes = {{L"hidden", 0}, {L"off_panel", 1}, {L"a", 2},
                               {L"single", 3}, {L"single_visible", 4}, {L"layers", 5}};
    const Case cases[] = {
        {"all", 1, true, {}, allScenes},
        {"unknown mode lists all", 9, true, {}, allScenes},
        {"visible", 2, true, {}, {{L"a", 0}, {L"single", 1}, {L"single_visible", 2}, {L"layers", 3}}},
        {"custom sorts by stored order, drops what is not shown, renumbers",
         3,
         true,
         {{L"a", 5},
          {L"managed", 0},
          {L"hidden", 2},
          {L"gone", 1},
          {L"elsewhere", 0},
          {L"preset", 3},
          {L"channel", 1},
          {L"reference", 1},
          {L"single_visible", -4}},
         {{L"single_visible", 0}, {L"hidden", 1}, {L"a", 2}}},
        {"custom keeps equal orders in stored order", 3, true, {{L"a", 7}, {L"off_panel", 7}, {L"layers", 7}},
         {{L"a", 0}, {L"off_panel", 1}, {L"layers", 2}}},
        {"custom without configured scenes", 3, true, {}, {}},
        {"all without scenes shown", 1, false, {}, {}},
        {"visible without scenes shown", 2, false, {}, {}},
        {"custom without scenes shown", 3, false, {{L"a", 0}}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MultiviewRecord multiview = Multiview(c.mode, c.showScenes);
        for (const auto& [id, order] : c.configured)
        {
            // The entries are added in the order of the table, unsorted, so sorting is left to the
            // resolver. In the long custom row "single_visible" at -4, "hidden" at 2 and "a" at 5
            // survive and are numbered 0, 1 and 2.
            multiview.scenes.push_back(MultiviewSceneRecord{id, order});
        }
        EXPECT_EQ(EntriesOf(ResolveMultiviewScenes(model, multiview)), c.expected);
    }
}

// Each item's source as a build finds it: the first record of its id, or null.
std::vector<const SourceDefinitionRecord*> ItemSources(const DomainSnapshot& model)
{
    std::vector<const SourceDefinitionRecord*> found;
    for (const SceneItemRecord& item : model.scene_items)
    {
        const auto source = std::find_if(model.source_definitions.begin(), model.source_definitions.end(),
                                         [&](const SourceDefinitionRecord& s) { return s.id == item.source_id; });
        // The result has one entry for each item, in item order, and null keeps the positions
        // aligned when a source is gone. The pointers lead into model.source_definitions, so that
        // vector must not change while the list is in use.
        found.push_back(source == model.source_definitions.end() ? nullptr : &*source);
    }
    return found;
}

// Sorting makes the comparison independent of the order in which the set yields its ids. Expected
// lists must therefore be written in sorted order.
std::vector<std::wstring> Sorted(const SceneIdSet& scenes)
{
    std::vector<std::wstring> ids(scenes.begin(), scenes.end());
    std::sort(ids.begin(), ids.end());
    return ids;
}

TEST(MultiviewResolutionTest, PresetLayerScenesAreTheSameThroughItemSources)
{
    struct Case
    {
        const char* name;
        void (*change)(DomainSnapshot&);
        std::vector<std::wstring> expected;
    };
    const Case cases[] = {
        {"the model", [](DomainSnapshot&) {}, {L"preset"}},
        {"an item whose source is gone", [](DomainSnapshot& model) { Place(model, L"a", L"gone"); }, {L"preset"}},
        {"no preset copy",
         [](DomainSnapshot& model) {
             // The item that names "preset_layer" stays in the model without its source, so no
             // scene counts as holding a layer copy.
             std::erase_if(model.source_definitions,
                           [](const SourceDefinitionRecord& s) { return s.id == L"preset_layer"; });
         },
         {}},
        // The id names a preset copy in a later record: the item counts, as it does
        // when ids are read.
        {"a repeated id whose later record is the preset copy",
         [](DomainSnapshot& model) {
             // The camera record comes first, so ItemSources hands out a pointer to it. The layer
             // copy stands in a later record, which that pointer alone would not reveal, and the
             // item must count all the same.
             model.source_definitions.insert(model.source_definitions.begin(), Source(L"preset_layer", SourceType::Camera));
             Place(model, L"layers", L"preset_layer");
         },
         {L"layers", L"preset"}},
        {"a repeated id whose first record is the preset copy",
         [](DomainSnapshot& model) {
             model.source_definitions.push_back(Source(L"preset_layer", SourceType::Camera));
             Place(model, L"a", L"preset_layer");
         },
         {L"a", L"preset"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DomainSnapshot model = Model();
        // The change must come before ItemSources is called, because adding or erasing sources
        // would invalidate its pointers.
        c.change(model);
        EXPECT_EQ(Sorted(PresetLayerScenes(model)), c.expected);
        EXPECT_EQ(Sorted(PresetLayerScenes(model, ItemSources(model))), c.expected);
        // Both forms leave the same scenes out of a multiview.
        EXPECT_EQ(EntriesOf(ResolveMultiviewScenes(model, Multiview(1), PresetLayerScenes(model, ItemSources(model)))),
                  EntriesOf(ResolveMultiviewScenes(model, Multiview(1))));
    }
}

TEST(MultiviewResolutionTest, ScenesOfEqualOrderKeepModelOrder)
{
    DomainSnapshot model;
    // "z", "m" and "y" share order 1 and must come out in that sequence. Breaking ties by id would
    // put "m" before "z".
    model.scenes = {Scene(L"z", 1), Scene(L"m", 1), Scene(L"b", 0), Scene(L"y", 1)};
    EXPECT_EQ(EntriesOf(ResolveMultiviewScenes(model, Multiview(1))),
              (Entries{{L"b", 0}, {L"z", 1}, {L"m", 2}, {L"y", 3}}));
}

TEST(MultiviewResolutionTest, SourcesAreTheExistingConfiguredOnesInStoredOrder)
{
    const DomainSnapshot model = Model();
    struct Case
    {
        const char* name;
        std::int32_t mode;
        bool showScenes;
        Entries configured;
        Entries expected;
    };
    // Sources appear only in custom mode and only while scenes are shown. Their orders pass
    // through unchanged, so -3, 2 and 5 are not turned into 0, 1 and 2.
    const Case cases[] = {
        {"sorted with their stored orders, gaps and negatives kept",
         3,
         true,
         {{L"camera", 5}, {L"multilayer", 2}, {L"image", -3}},
         {{L"image", -3}, {L"multilayer", 2}, {L"camera", 5}}},
        {"equal orders keep stored order",
         3,
         true,
         {{L"set_image", 1}, {L"camera", 1}, {L"image", 1}},
         {{L"set_image", 1}, {L"camera", 1}, {L"image", 1}}},
        {"deleted and preset-owned sources are dropped",
         3,
         true,
         {{L"gone", 0}, {L"preset_layer", 1}, {L"camera", 2}},
         {{L"camera", 2}}},
        {"not custom", 1, true, {{L"camera", 0}}, {}},
        {"visible selection", 2, true, {{L"camera", 0}}, {}},
        {"custom without scenes shown", 3, false, {{L"camera", 0}}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MultiviewRecord multiview = Multiview(c.mode, c.showScenes);
        for (const auto& [id, order] : c.configured)
        {
            multiview.sources.push_back(MultiviewSourceRecord{id, order});
        }
        EXPECT_EQ(EntriesOf(ResolveMultiviewSources(model, multiview)), c.expected);
    }
}

TEST(MultiviewResolutionTest, IdsCompareExactly)
{
    DomainSnapshot model;
    model.scenes = {Scene(L"Scene", 0)};
    model.source_definitions = {Source(L"Cam", SourceType::Camera)};
    MultiviewRecord multiview = Multiview(3);
    // "scene" differs in case and "Scene " has a trailing space, so just the third entry matches.
    // It is renumbered from 2 to 0, while the matching source "Cam" keeps its stored order 1.
    multiview.scenes = {{L"scene", 0}, {L"Scene ", 1}, {L"Scene", 2}};
    multiview.sources = {{L"cam", 0}, {L"Cam", 1}};
    EXPECT_EQ(EntriesOf(ResolveMultiviewScenes(model, multiview)), (Entries{{L"Scene", 0}}));
    EXPECT_EQ(EntriesOf(ResolveMultiviewSources(model, multiview)), (Entries{{L"Cam", 1}}));

    // A multiview of another collection sees none of this collection's scenes.
    multiview.collection_id = L"other";
    EXPECT_TRUE(ResolveMultiviewScenes(model, multiview).empty());
}

} // namespace
} // namespace Orvex::Native::Core
