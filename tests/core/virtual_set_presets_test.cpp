// Preset selections, stored presets and their order, zoom presets and their texts, and
// the preset descriptions handed to the host.

#include "runtime/core/virtualsets/PresetDescriptions.h"
#include "runtime/core/virtualsets/VirtualSetPresets.h"
#include "runtime/core/virtualsets/ZoomPresets.h"

#include "foundation/json/Json.h"
#include "tests/core/support/VirtualSetFixtures.h"
#include "tests/support/ScopedLocale.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

namespace Orvex::Native::Core::VirtualSets
{
namespace
{

using namespace Orvex::Tests::VirtualSetFixtures;

// The source stands outside any workspace: the functions given it can read its type and settings,
// but there is no item showing it and no other record to look up.
SourceDefinitionRecord SourceWith(std::uint32_t type, std::vector<SourceSettingRecord> settings)
{
    SourceDefinitionRecord source;
    source.id = L"src";
    source.source_type_value = type;
    source.settings = std::move(settings);
    return source;
}

// A text that does not parse is reported together with the JSON itself, but the test goes on,
// because gtest's fatal assertions cannot be used in a function that returns a value.
Security::JsonValue Parse(const std::string& json)
{
    Security::JsonValue value;
    std::wstring error;
    EXPECT_TRUE(Security::ParseJson(json, value, error, Security::kDefaultJsonMaxBytes)) << json;
    return value;
}

// A duration counts only when its text is one to five digits. The number is then capped at 60000,
// and a text of another shape gives the default of 2000 instead of a capped or partly read number.
TEST(VirtualSetPresets, DurationsOfOneToFiveDigitsAreReadAndCapped)
{
    struct Case
    {
        const wchar_t* text;
        std::uint32_t duration;
    };
    // The limit on length comes before the cap: "99999" has five digits and becomes 60000, while
    // "100000" has six and falls back to 2000. A sign or a leading space also spoils the text, and
    // "00000" is a real zero, not a missing value.
    const Case cases[] = {{L"00000", 0},     {L"60001", 60000}, {L"99999", 60000}, {L"1500", 1500},
                          {L"100000", 2000}, {L"-1", 2000},     {L" 5", 2000},     {L"", 2000}};
    for (const Case& entry : cases)
    {
        const SourceDefinitionRecord source =
            SourceWith(kMultilayerType, {TextSetting(PresetOptionKey(L"item", L"duration"), entry.text)});
        // The failure message narrows the wide text character by character, which is enough here
        // because the cases are plain ASCII.
        EXPECT_EQ(ReadPresetSelection(source, L"item").Duration, entry.duration)
            << std::string(entry.text, entry.text + std::wcslen(entry.text));
    }
    // With no settings stored, the active id is "original", so callers get a usable selection
    // without checking for absence.
    const SourceDefinitionRecord none = SourceWith(kMultilayerType, {});
    EXPECT_EQ(ReadPresetSelection(none, L"item").ActiveId, L"original");
}

// The same stored settings go through both kinds of layered source, so a difference in the result
// can only come from the source type.
TEST(VirtualSetPresets, AnActiveIdNamingNoPresetFallsBackByKind)
{
    WorkspaceBuilder w;
    w.Item(L"p1", L"x");
    w.Item(L"p2", L"x");
    // The pointers are taken after both items have been added, since a growing vector may move its
    // elements.
    const std::vector<const SceneItemRecord*> presets{&w.snapshot.scene_items[0], &w.snapshot.scene_items[1]};
    const std::vector<SourceSettingRecord> settings{TextSetting(PresetOptionKey(L"item", L"active"), L"gone"),
                                                    TextSetting(PresetOptionKey(L"item", L"duration"), L"700")};
    // A virtual set has no original to return to, so an unknown id gives the first preset in the
    // list passed in, here p1.
    const PresetSelection virtualSet = ResolvePresetSelection(SourceWith(kVirtualSetType, settings), L"item", presets);
    EXPECT_EQ(virtualSet.ActiveId, L"p1");
    // Falling back replaces only the active id; the stored 700 is kept.
    EXPECT_EQ(virtualSet.Duration, 700u);
    EXPECT_EQ(ResolvePresetSelection(SourceWith(kMultilayerType, settings), L"item", presets).ActiveId, L"original");
    // An id found in the list is kept wherever it stands, so p2 is not replaced by the first
    // preset or by "original".
    const std::vector<SourceSettingRecord> named{TextSetting(PresetOptionKey(L"item", L"active"), L"p2")};
    EXPECT_EQ(ResolvePresetSelection(SourceWith(kMultilayerType, named), L"item", presets).ActiveId, L"p2");
}

// An owner "own" showing set "set-a", with stored presets in two scenes.
WorkspaceBuilder PresetWorkspace()
{
    WorkspaceBuilder w;
    // The scene added first carries the higher order, 5 against 1, so the order of adding and the
    // scene order differ.
    w.Scene(L"s1", 5);
    w.Scene(L"s0", 1);
    w.Source(L"owner", kMultilayerType, {TextSetting(kSetId, L"set-a")});
    w.Item(L"own", L"owner");
    // Each preset gets a source of its own, named "src-" plus the item id, and all of them name
    // "own" as their owner. The import index is passed as text so that unreadable values can be
    // stored too.
    const auto preset = [&](const wchar_t* id, const wchar_t* index, const wchar_t* importSet, const wchar_t* scene,
                            const wchar_t* parent = L"")
    {
        w.Source(std::wstring(L"src-") + id, kMultilayerType,
                 {TextSetting(kPresetOwner, L"own"), TextSetting(kPresetImportIndex, index),
                  TextSetting(kPresetImportSet, importSet), TextSetting(kPresetName, std::wstring(L"Name ") + id)});
        w.Item(id, std::wstring(L"src-") + id, parent, 0, scene);
    };
    // Import indexes compare as numbers: as text, "10" would come before "2".
    preset(L"ten", L"10", L"set-a", L"s1");
    preset(L"two", L"2", L"", L"s1");
    // An index that is not a number does not drop the preset; it sorts after those with a readable
    // one, together with the preset that has none.
    preset(L"bad", L"abc", L"", L"s0");
    preset(L"none", L"", L"", L"s1");
    // This preset was imported for set-b while its owner shows set-a, so it is left out although
    // its index 1 would put it first.
    preset(L"other", L"1", L"set-b", L"s1");
    // A preset item inside a group is not a stored preset, even when the group is the owner
    // itself.
    preset(L"grouped", L"0", L"", L"s1", L"own");
    // The scene of this item is not in the workspace, which excludes the preset despite its index
    // 0.
    preset(L"lost", L"0", L"", L"missing-scene");
    // Leading zeros are accepted: "0003" reads as 3 and lands between 2 and 10.
    preset(L"zeros", L"0003", L"", L"s1");
    return w;
}

TEST(VirtualSetPresets, StoredPresetsSortByImportIndexThenSceneOrderAndId)
{
    const WorkspaceBuilder w = PresetWorkspace();
    std::vector<std::wstring> ids;
    for (const SceneItemRecord* item : StoredPresets(w.snapshot, L"own"))
    {
        ids.push_back(item->id);
    }
    // The readable indexes give 2, 3, 10, followed by the two presets without one. The presets
    // named other, grouped and lost are filtered out before sorting counts.
    EXPECT_EQ(ids, (std::vector<std::wstring>{L"two", L"zeros", L"ten", L"bad", L"none"}));
    // An empty owner id matches nothing, and neither does an id that no preset names.
    EXPECT_TRUE(StoredPresets(w.snapshot, L"").empty());
    EXPECT_TRUE(StoredPresets(w.snapshot, L"nobody").empty());
}

// One index answers for every owner as StoredPresets does for each alone: no preset of
// one owner shows up under another, and an owner's set filters only its own presets.
TEST(VirtualSetPresets, OneIndexKeepsTheStoredPresetsOfEachOwnerApart)
{
    WorkspaceBuilder w = PresetWorkspace();
    // This owner shows set-b, the import set of the preset "other", which belongs to "own".
    // Matching by set alone would therefore list "other" under the wrong owner.
    w.Source(L"owner-b", kMultilayerType, {TextSetting(kSetId, L"set-b")});
    w.Item(L"own-b", L"owner-b", L"", 0, L"s1");
    w.Source(L"src-b1", kMultilayerType,
             {TextSetting(kPresetOwner, L"own-b"), TextSetting(kPresetImportIndex, L"1"),
              TextSetting(kPresetImportSet, L"set-b")});
    w.Item(L"b1", L"src-b1", L"", 0, L"s1");
    // This preset carries the set of the first owner. It would pass if the filter used the wrong
    // owner's set, and with index 0 it would then come first.
    w.Source(L"src-b0", kMultilayerType,
             {TextSetting(kPresetOwner, L"own-b"), TextSetting(kPresetImportIndex, L"0"),
              TextSetting(kPresetImportSet, L"set-a")});
    w.Item(L"b0", L"src-b0", L"", 0, L"s1");
    const auto ids = [](const std::vector<const SceneItemRecord*>& items)
    {
        std::vector<std::wstring> found;
        for (const SceneItemRecord* item : items)
        {
            found.push_back(item->id);
        }
        return found;
    };
    // The index hands out pointers to the snapshot's own records, so the workspace is completed
    // before the index is built and is not changed while it is in use.
    const StoredPresetIndex index(w.snapshot);
    EXPECT_EQ(ids(index.For(L"own")), (std::vector<std::wstring>{L"two", L"zeros", L"ten", L"bad", L"none"}));
    // Each preset item with the first source of its id.
    std::vector<const SourceDefinitionRecord*> sources;
    // The optional second argument receives the sources in step with the returned items, so one
    // position addresses both lists.
    const std::vector<const SceneItemRecord*> presets = index.For(L"own", &sources);
    ASSERT_EQ(sources.size(), presets.size());
    for (std::size_t position = 0; position < presets.size(); ++position)
    {
        EXPECT_EQ(sources[position], &w.SourceAt(presets[position]->source_id));
    }
    EXPECT_EQ(ids(index.For(L"own-b")), (std::vector<std::wstring>{L"b1"}));
    EXPECT_EQ(ids(StoredPresets(w.snapshot, L"own-b")), (std::vector<std::wstring>{L"b1"}));
    // An item that is itself a preset has no presets of its own here, so its id gives an empty
    // list just as an unknown id does.
    EXPECT_TRUE(index.For(L"b1").empty());
    EXPECT_TRUE(index.For(L"nobody").empty());
}

// The pass that indexes the presets also lists the layered top-level items (with the
// first layered source of their source id, even behind another source of that id) and
// the grouped items, in workspace order; the index answers as the plain one does.
TEST(VirtualSetPresets, TheIndexScanListsLayeredTopLevelItemsAndGroupedItemsInOrder)
{
    WorkspaceBuilder w = PresetWorkspace();
    // Three records share one id: an image, then set-c, then set-d. The scan must pass over the
    // image and stop at set-c, the first layered one.
    w.Source(L"shared", kImageType, {});
    w.Source(L"shared", kMultilayerType, {TextSetting(kSetId, L"set-c")});
    w.Source(L"shared", kMultilayerType, {TextSetting(kSetId, L"set-d")});
    w.Item(L"behind", L"shared", L"", 0, L"s1");
    // A preset source behind another source of its id stores no preset.
    w.Source(L"src-hidden", kImageType, {});
    w.Source(L"src-hidden", kMultilayerType,
             {TextSetting(kPresetOwner, L"own"), TextSetting(kPresetImportIndex, L"0")});
    // This item separates two rules. Preset lookup sees only the first record of its id, the
    // image, while the layered scan looks further and finds the multilayer record.
    w.Item(L"hidden", L"src-hidden", L"", 0, L"s1");
    // No source record exists for this item, so it is not listed as layered, and having no parent
    // it joins no group run.
    w.Item(L"plain", L"no-such-source", L"", 0, L"s1");
    w.Item(L"child", L"shared", L"behind", 0, L"s1");
    // Neighbours of one group make one run; another group or a top-level item ends it.
    w.Item(L"child-2", L"shared", L"behind", 0, L"s1");
    w.Item(L"other-child", L"shared", L"hidden", 0, L"s1");
    w.Item(L"child-3", L"shared", L"behind", 0, L"s1");
    w.Item(L"between", L"no-such-source", L"", 0, L"s1");
    w.Item(L"child-4", L"shared", L"behind", 0, L"s1");
    StoredPresetIndex::ItemScan scan;
    // The scan is filled by the constructor in the same pass that collects the presets, so it must
    // be declared first and is ready once the index exists.
    const StoredPresetIndex index(w.snapshot, scan);
    std::vector<std::wstring> layered;
    for (const auto& [item, source] : scan.layeredItems)
    {
        layered.push_back(item->id);
        // The last five source records are the three named "shared" and the two named
        // "src-hidden". Counting back four from the end gives the set-c record, and the last one
        // is the multilayer "src-hidden".
        const SourceDefinitionRecord& expected = item->id == L"behind"   ? *(w.snapshot.source_definitions.end() - 4)
                                                 : item->id == L"hidden" ? w.snapshot.source_definitions.back()
                                                                         : w.SourceAt(item->source_id);
        EXPECT_EQ(source, &expected) << std::string(item->id.begin(), item->id.end());
    }
    // The scan applies none of the preset filters, so "other" and "lost" are listed although
    // neither is a stored preset. The grouped one is missing because it is not a top-level item.
    EXPECT_EQ(layered, (std::vector<std::wstring>{L"own", L"ten", L"two", L"bad", L"none", L"other", L"lost", L"zeros",
                                                  L"behind", L"hidden"}));
    std::vector<std::vector<std::wstring>> runs;
    for (const StoredPresetIndex::GroupRun& run : scan.groupRuns)
    {
        runs.emplace_back();
        // A run is a start position and a length within the snapshot's item list, so its end is
        // exclusive and it is valid only for that item order.
        for (std::size_t position = run.First; position < run.First + run.Count; ++position)
        {
            runs.back().push_back(w.snapshot.scene_items[position].id);
        }
    }
    // Runs are not merged by parent: child-3 has the same parent as child and child-2, but
    // other-child lies between them. In the same way the top-level item "between" cuts child-4 off
    // from child-3.
    EXPECT_EQ(runs, (std::vector<std::vector<std::wstring>>{
                        {L"grouped"}, {L"child", L"child-2"}, {L"other-child"}, {L"child-3"}, {L"child-4"}}));
    const auto ids = [](const std::vector<const SceneItemRecord*>& items)
    {
        std::vector<std::wstring> found;
        for (const SceneItemRecord* item : items)
        {
            found.push_back(item->id);
        }
        return found;
    };
    // The index built with a scan is compared with the direct lookup first and with the literal
    // order next, so both going wrong in the same way would still be noticed.
    EXPECT_EQ(ids(index.For(L"own")), ids(StoredPresets(w.snapshot, L"own")));
    EXPECT_EQ(ids(index.For(L"own")), (std::vector<std::wstring>{L"two", L"zeros", L"ten", L"bad", L"none"}));
    // Each preset item with the first source of its id.
    std::vector<const SourceDefinitionRecord*> sources;
    const std::vector<const SceneItemRecord*> presets = index.For(L"own", &sources);
    ASSERT_EQ(sources.size(), presets.size());
    for (std::size_t position = 0; position < presets.size(); ++position)
    {
        EXPECT_EQ(sources[position], &w.SourceAt(presets[position]->source_id));
    }

    // Without stored presets the scan still lists the layered items.
    WorkspaceBuilder bare;
    bare.Source(L"owner", kMultilayerType, {TextSetting(kSetId, L"set-a")});
    bare.Item(L"own", L"owner");
    StoredPresetIndex::ItemScan bareScan;
    const StoredPresetIndex bareIndex(bare.snapshot, bareScan);
    ASSERT_EQ(bareScan.layeredItems.size(), 1u);
    EXPECT_EQ(bareScan.layeredItems[0].first, &bare.ItemAt(L"own"));
    EXPECT_TRUE(bareIndex.For(L"own").empty());
}

// The lookup runs from a preset's source to the item of its owner, and each step below breaks one
// condition of that link.
TEST(VirtualSetPresets, APresetOwnerIsATopLevelLayeredItemOfTheSameCollection)
{
    WorkspaceBuilder w = PresetWorkspace();
    EXPECT_EQ(FindPresetOwner(w.snapshot, w.SourceAt(L"src-two")), &w.ItemAt(L"own"));
    // Only the preset's source moves to another collection. The owner id still matches, but an
    // owner in a different collection is not accepted.
    w.SourceAt(L"src-two").collection_id = L"other";
    EXPECT_EQ(FindPresetOwner(w.snapshot, w.SourceAt(L"src-two")), nullptr);
    // The owner's own source names no preset owner, so there is nothing to look up.
    EXPECT_EQ(FindPresetOwner(w.snapshot, w.SourceAt(L"owner")), nullptr);
    // Once the owner's source is an image, the item no longer counts as an owner. The check uses
    // src-ten because src-two has already been cut off by its collection.
    w.SourceAt(L"owner").source_type_value = kImageType;
    EXPECT_EQ(FindPresetOwner(w.snapshot, w.SourceAt(L"src-ten")), nullptr);
}

// German number formatting uses a decimal comma, so writing or reading through the current locale
// would break the JSON. The scoped locale covers both directions.
TEST(VirtualSetPresets, ZoomPosesAreWrittenWithSeventeenDigitsAndReadWithoutTiltOrCrop)
{
    Orvex::Tests::ScopedLocale german("de_DE.UTF-8");
    EXPECT_EQ(EncodeZoomPose(Pose{}), L"{\"X\":0,\"Y\":0,\"ZoomX\":1,\"ZoomY\":1,\"Rotation\":0}");
    Pose pose;
    // A double cannot hold 0.1 exactly. Seventeen significant digits are enough to read back the
    // same double, while values such as 0 and 1 still come out short.
    pose.X = 0.1;
    // A crop set on the pose does not reach the written text.
    pose.Crop = CropRect{0.0, 0.0, 1.0, 1.0};
    EXPECT_EQ(EncodeZoomPose(pose), L"{\"X\":0.10000000000000001,\"Y\":0,\"ZoomX\":1,\"ZoomY\":1,\"Rotation\":0}");

    Pose read;
    EXPECT_TRUE(DecodeZoomPose(L"{\"X\":0.25,\"Y\":-1,\"ZoomX\":2,\"ZoomY\":0.5,\"Rotation\":45}", read));
    EXPECT_DOUBLE_EQ(read.X, 0.25);
    Pose refused;
    // The mere presence of a crop key refuses the pose, even though this crop covers the full
    // picture.
    EXPECT_FALSE(
        DecodeZoomPose(L"{\"X\":0,\"Y\":0,\"ZoomX\":1,\"ZoomY\":1,\"Rotation\":0,\"Crop\":[0,0,1,1]}", refused));
    Pose tilted;
    // A tilt of zero would change nothing, yet the key alone is enough for refusal.
    EXPECT_FALSE(DecodeZoomPose(L"{\"X\":0,\"Y\":0,\"ZoomX\":1,\"ZoomY\":1,\"Rotation\":0,\"RotationX\":0}", tilted));
    const std::wstring head = L"{\"X\":0,\"Y\":0,\"ZoomX\":1,\"ZoomY\":1,\"Rotation\":0";
    // The padding fills the text to exactly 1025 characters: the head, the spaces, and one closing
    // brace. JSON allows the spaces, so only the length can cause the refusal.
    const std::wstring padded = head + std::wstring(1025 - head.size() - 1, L' ') + L"}";
    ASSERT_EQ(padded.size(), 1025u);
    Pose big;
    EXPECT_FALSE(DecodeZoomPose(padded, big));
    // Cutting to 1023 characters drops the brace and one space; adding the brace again gives 1024,
    // the longest text still accepted.
    EXPECT_TRUE(DecodeZoomPose(padded.substr(0, 1023) + L"}", big));
}

// One bad entry makes the whole list read as empty, so a caller never sees the good entries of a
// damaged list on their own.
TEST(VirtualSetPresets, ZoomPresetListsAreAllOrNothing)
{
    const auto read = [](const std::wstring& text)
    { return ReadZoomPresets(SourceWith(kVirtualSetType, {TextSetting(kZoomPresets, text)})); };
    const std::wstring pose = L"{\"X\":0,\"Y\":0,\"ZoomX\":1,\"ZoomY\":1,\"Rotation\":0}";
    const std::wstring cropped = L"{\"X\":0,\"Y\":0,\"ZoomX\":1,\"ZoomY\":1,\"Rotation\":0,\"Crop\":[0,0,1,1]}";
    // Two entries sharing an id void the list; neither the first nor the second is kept.
    EXPECT_EQ(read(L"[{\"Id\":\"a\",\"Name\":\"\",\"Zoom\":" + pose + L"},{\"Id\":\"a\",\"Name\":\"B\",\"Zoom\":" +
                   pose + L"}]")
                  .size(),
              0u);
    // The name must be present and must be a string, and the id must not be empty. An empty name
    // is fine, as the accepted list further down shows.
    EXPECT_EQ(read(L"[{\"Id\":\"a\",\"Zoom\":" + pose + L"}]").size(), 0u);
    EXPECT_EQ(read(L"[{\"Id\":\"a\",\"Name\":1,\"Zoom\":" + pose + L"}]").size(), 0u);
    EXPECT_EQ(read(L"[{\"Id\":\"\",\"Name\":\"x\",\"Zoom\":" + pose + L"}]").size(), 0u);
    EXPECT_EQ(read(L"{}").size(), 0u);

    // Inside a list the pose is read more leniently than by DecodeZoomPose: a crop is accepted
    // here, and an unknown key such as Extra is ignored.
    const std::vector<ZoomPreset> presets =
        read(L"[{\"Id\":\"a\",\"Name\":\"\",\"Zoom\":" + cropped +
             L",\"Extra\":1},{\"Id\":\"b\",\"Name\":\"B\",\"Zoom\":" + pose + L"}]");
    ASSERT_EQ(presets.size(), 2u);
    EXPECT_TRUE(presets[0].Zoom.Crop.has_value()) << "a stored crop is kept in memory";
    // Writing drops both the crop and the extra key, so reading a list and storing it again does
    // not give back the same text.
    EXPECT_EQ(EncodeZoomPresets(presets), L"[{\"Id\":\"a\",\"Name\":\"\",\"Zoom\":" + pose +
                                              L"},{\"Id\":\"b\",\"Name\":\"B\",\"Zoom\":" + pose + L"}]");
    EXPECT_EQ(EncodeZoomPresets({}), L"[]");

    const SourceDefinitionRecord original =
        SourceWith(kVirtualSetType, {TextSetting(PresetOptionKey(L"item", L"active"), L"original")});
    // The stored "original" is not the id of a zoom preset, so the first preset is chosen; only
    // with an empty list does "original" remain.
    EXPECT_EQ(ResolveZoomPresetSelection(original, L"item", presets).ActiveId, L"a");
    EXPECT_EQ(ResolveZoomPresetSelection(original, L"item", {}).ActiveId, L"original");
}

TEST(VirtualSetPresets, TheBaselineIsTheIdentityUnlessItDecodes)
{
    EXPECT_EQ(ReadZoomBaseline(SourceWith(kVirtualSetType, {})), Pose{});
    // The text is valid JSON but lacks the other four keys. The result is the plain identity, so
    // the X of 2 is not applied on its own.
    EXPECT_EQ(ReadZoomBaseline(SourceWith(kVirtualSetType, {TextSetting(kZoomBaseline, L"{\"X\":2}")})), Pose{});
    const Pose baseline = ReadZoomBaseline(SourceWith(
        kVirtualSetType, {TextSetting(kZoomBaseline, L"{\"X\":0.5,\"Y\":0,\"ZoomX\":2,\"ZoomY\":2,\"Rotation\":0}")}));
    EXPECT_DOUBLE_EQ(baseline.X, 0.5);
    EXPECT_DOUBLE_EQ(baseline.ZoomX, 2.0);
}

TEST(VirtualSetPresets, AVirtualSetDescribesItsZoomPresetsWithPreviewIds)
{
    WorkspaceBuilder w;
    const std::wstring pose = L"{\"X\":0,\"Y\":0,\"ZoomX\":1,\"ZoomY\":1,\"Rotation\":0}";
    // The zoom presets are the second setting, and the replacement further down relies on that
    // position.
    w.Source(L"vs", kVirtualSetType,
             {TextSetting(kSetId, L"set-1"),
              TextSetting(kZoomPresets, L"[{\"Id\":\"z1\",\"Name\":\"Wide \\\"A\\\"\","
                                        L"\"Zoom\":" +
                                            pose + L"}]"),
              TextSetting(kContentZoomInTransition, L"fade")});
    w.Item(L"item", L"vs");
    const Security::JsonValue one = Parse(DescribePresets(w.snapshot, w.ItemAt(L"item"), w.SourceAt(L"vs")));
    // No active id is stored, so the description names the first zoom preset, and the missing
    // duration shows as 2000.
    EXPECT_EQ(*Security::JsonString(one.Find("ActiveId")), "z1");
    EXPECT_EQ(*Security::JsonString(one.Find("ZoomInTransitionId")), "fade");
    EXPECT_EQ(*Security::JsonInteger(one.Find("Duration")), 2000);
    // The reference points into the parsed value, which therefore has to stay alive as long as the
    // entries are used.
    const auto& entries = *Security::JsonArrayValue(one.Find("Presets"));
    ASSERT_EQ(entries.size(), 1u);
    // The name holds quotation marks, so this also shows that the description escapes them again
    // when it is written.
    EXPECT_EQ(*Security::JsonString(entries[0].Find("Name")), "Wide \"A\"");
    // The preview id joins the item id and the preset id, which keeps equal preset ids on
    // different items apart.
    EXPECT_EQ(*Security::JsonString(entries[0].Find("PreviewSourceId")), "multilayer-preset-preview:item:z1");
    EXPECT_EQ(*Security::JsonString(entries[0].Find("SetId")), "set-1");
    // The last remaining zoom preset cannot be deleted; with two in the list, both can.
    EXPECT_FALSE(*Security::JsonBoolean(entries[0].Find("CanDelete")));

    w.SourceAt(L"vs").settings[1] =
        TextSetting(kZoomPresets, L"[{\"Id\":\"z1\",\"Name\":\"\",\"Zoom\":" + pose +
                                      L"},{\"Id\":\"z2\",\"Name\":\"\",\"Zoom\":" + pose + L"}]");
    const Security::JsonValue two = Parse(DescribePresets(w.snapshot, w.ItemAt(L"item"), w.SourceAt(L"vs")));
    for (const Security::JsonValue& entry : *Security::JsonArrayValue(two.Find("Presets")))
    {
        EXPECT_TRUE(*Security::JsonBoolean(entry.Find("CanDelete")));
    }
}

TEST(VirtualSetPresets, AMultilayerOwnerListsTheOriginalFirstThenItsStoredPresets)
{
    WorkspaceBuilder w = PresetWorkspace();
    const Security::JsonValue description = Parse(DescribePresets(w.snapshot, w.ItemAt(L"own"), w.SourceAt(L"owner")));
    EXPECT_EQ(*Security::JsonString(description.Find("ActiveId")), "original");
    const auto& entries = *Security::JsonArrayValue(description.Find("Presets"));
    // The six entries are the original plus the five stored presets in their sorted order.
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(*Security::JsonString(entries[0].Find("Id")), "original");
    // The original's preview id ends with the item id, without the preset part that stored zoom
    // presets have.
    EXPECT_EQ(*Security::JsonString(entries[0].Find("PreviewSourceId")), "multilayer-preset-preview:own");
    EXPECT_FALSE(*Security::JsonBoolean(entries[0].Find("CanDelete")));
    EXPECT_EQ(*Security::JsonString(entries[1].Find("Id")), "two");
    EXPECT_EQ(*Security::JsonString(entries[1].Find("Name")), "Name two");
    EXPECT_TRUE(*Security::JsonBoolean(entries[1].Find("CanDelete")));

    // A plain group is neither kind of layered source. It still gets a complete description with
    // default values, but its list is empty and does not even hold the original.
    WorkspaceBuilder group;
    group.Source(L"g", kGroupType);
    group.Item(L"gi", L"g");
    const std::string empty = DescribePresets(group.snapshot, group.ItemAt(L"gi"), group.SourceAt(L"g"));
    EXPECT_EQ(empty, "{\"ActiveId\":\"original\",\"ZoomInTransitionId\":\"\",\"ZoomOutTransitionId\":\"\","
                     "\"Duration\":2000,\"Presets\":[]}");
}

TEST(VirtualSetPresets, RemappingRewritesOwnersAndOptionKeysButVirtualSetActiveValuesStay)
{
    // Both the owner's id and the preset's id are in the map, so a value that stays unchanged
    // below was left alone on purpose and not for lack of a match.
    const std::unordered_map<std::wstring, std::wstring> ids{{L"old", L"new"}, {L"p-old", L"p-new"}};
    for (const std::uint32_t type : {kMultilayerType, kVirtualSetType})
    {
        SourceDefinitionRecord source =
            SourceWith(type, {TextSetting(kPresetOwner, L"old"), TextSetting(L"multilayer.preset.old", L"x"),
                              TextSetting(L"multilayer.preset.old.duration", L"500"),
                              TextSetting(L"multilayer.preset.old.active", L"p-old")});
        RemapPresetPlacements(source, ids);
        EXPECT_EQ(source.settings[0].value.textValue, L"new");
        // This key has an id but no option name after it, so it is not treated as an option key
        // and keeps the old id.
        EXPECT_EQ(source.settings[1].key, L"multilayer.preset.old");
        EXPECT_EQ(source.settings[2].key, L"multilayer.preset.new.duration");
        EXPECT_EQ(source.settings[3].key, L"multilayer.preset.new.active");
        // The active value of a multilayer source names a preset item, whose id changes with the
        // map. For a virtual set it names a zoom preset stored in the settings, so it stays
        // although the map has an entry for it.
        EXPECT_EQ(source.settings[3].value.textValue, type == kMultilayerType ? L"p-new" : L"p-old");
    }
}

} // namespace
} // namespace Orvex::Native::Core::VirtualSets
