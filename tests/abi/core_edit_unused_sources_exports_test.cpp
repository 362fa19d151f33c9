// Unused sources and the settings that travel outside the workspace, as a host meets
// them: results zeroed before the handle, unused sources counted and deleted as one
// change, preset CSV files written and read back, and guest info overrides encoded and
// decoded through a settings snapshot.

#include "orvex/runtime/core_edits.h"
#include "tests/abi/core_edit_collection_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace OrvexLifecycleTest;
using OrvexCoreEditTest::Narrow;
using OrvexCoreEditTest::ViewText;

namespace
{

// The key is borrowed and not copied, so it has to outlive the record; the tests pass literals.
// The text pointer stays null for this kind.
OrvexRuntimeCoreSourceSettingArg Integer(const char16_t* key, std::int64_t value)
{
    OrvexRuntimeCoreSourceSettingArg setting{};
    setting.size = sizeof(setting);
    setting.key = key;
    setting.kind = ORVEX_RUNTIME_CORE_SETTING_INT64;
    setting.int64Value = value;
    return setting;
}

// Key and text are both borrowed pointers. The integer field stays 0 for this kind.
OrvexRuntimeCoreSourceSettingArg TextArg(const char16_t* key, const char16_t* text)
{
    OrvexRuntimeCoreSourceSettingArg setting{};
    setting.size = sizeof(setting);
    setting.key = key;
    setting.kind = ORVEX_RUNTIME_CORE_SETTING_TEXT;
    setting.textValue = text;
    return setting;
}

// An owned copy of one setting from a snapshot, used to compare a whole list at once. Both value
// fields are kept whatever the kind, so a row also records that the field not in use is 0 or
// empty.
struct SettingRow
{
    std::u16string key;
    std::uint32_t kind = 0;
    std::int64_t integer = 0;
    std::u16string text;

    // Compares all four fields. Expected rows must therefore spell out the unused one too: 0 for a
    // text setting, an empty string for an integer.
    bool operator==(const SettingRow&) const = default;
};

// Keeps the order of the snapshot, so comparing two lists also compares their order. It has to be
// called before the snapshot is disposed, as it reads the views the snapshot holds.
std::vector<SettingRow> Rows(const OrvexRuntimeCoreSourceSettingsSnapshot& snapshot)
{
    std::vector<SettingRow> rows;
    for (std::uint64_t index = 0; index < snapshot.count; ++index)
    {
        const OrvexRuntimeCoreSourceSettingView& view = snapshot.items[index];
        rows.push_back({ViewText(view.key), view.kind, view.int64Value, ViewText(view.textValue)});
    }
    return rows;
}

class UnusedSourceExports : public OrvexCoreEditTest::CollectionRuntime
{
protected:
    // Makes a solid that stands in no scene, which is what the tests need for an unused source.
    // The id is found by name in a fresh snapshot, so names must differ within a test; an empty
    // string means that no source was found.
    std::u16string CreateSource(const char16_t* name)
    {
        OrvexRuntimeCoreSourceCreateArgs args{};
        args.size = sizeof(args);
        args.typeName = u"Solid";
        args.name = name;
        EXPECT_EQ(Code(orvex_runtime_core_create_source(runtime, &args)), ORVEX_RUNTIME_STATUS_SUCCESS);
        std::u16string id;
        OrvexRuntimeCoreDomainSnapshot snapshot{};
        snapshot.size = sizeof(snapshot);
        EXPECT_EQ(Code(orvex_runtime_core_get_domain_snapshot(runtime, &snapshot)), ORVEX_RUNTIME_STATUS_SUCCESS);
        for (std::uint64_t index = 0; index < snapshot.sourceCount; ++index)
        {
            if (ViewText(snapshot.sources[index].name) == name)
            {
                id = ViewText(snapshot.sources[index].id);
            }
        }
        orvex_runtime_core_domain_snapshot_dispose(&snapshot);
        return id;
    }

    std::uint64_t CountUnused()
    {
        // Starts at a value that is not 0, so a call that reports success without writing a result
        // would not pass for an empty count.
        std::uint64_t count = 99;
        EXPECT_EQ(Code(orvex_runtime_core_count_unused_existing_sources(runtime, &count)),
                  ORVEX_RUNTIME_STATUS_SUCCESS);
        return count;
    }

    std::uint32_t IsUnused(const std::u16string& id)
    {
        OrvexRuntimeCoreEntityIdArgs args{};
        args.size = sizeof(args);
        args.id = id.c_str();
        // The result is 0 or 1; starting at 7 makes a result that was never written stand out from
        // both.
        std::uint32_t unused = 7;
        EXPECT_EQ(Code(orvex_runtime_core_is_existing_source_unused(runtime, &args, &unused)),
                  ORVEX_RUNTIME_STATUS_SUCCESS);
        return unused;
    }
};

// Fixes the order of the checks: the record first, then the result pointer, then the handle.
// Results are set to 0 even when the handle is refused, so a host that overlooks the status does
// not act on an old number.
TEST_F(UnusedSourceExports, ResultsAreZeroedAndRecordsJudgedBeforeTheHandle)
{
    // Same id and kind as the live handle with another generation. In the loop below it must give
    // the same answer as the live one, because the missing pointer is found before the handle is
    // looked at.
    const OrvexRuntimeHandle stale{runtime.id, runtime.generation + 7, runtime.kind, 0};
    for (const OrvexRuntimeHandle handle : {runtime, stale})
    {
        EXPECT_EQ(Code(orvex_runtime_core_count_unused_existing_sources(handle, nullptr)),
                  ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
        EXPECT_EQ(Code(orvex_runtime_core_count_unused_existing_sources_by_type(handle, 12, nullptr)),
                  ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
        EXPECT_EQ(Code(orvex_runtime_core_delete_unused_existing_sources(handle, nullptr)),
                  ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
        EXPECT_EQ(Code(orvex_runtime_core_delete_unused_existing_sources_by_type(handle, 12, nullptr)),
                  ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
        // Unlike the calls above, this one returns no number: the null here is the record that
        // names the source.
        EXPECT_EQ(Code(orvex_runtime_core_delete_unused_existing_source(handle, nullptr)),
                  ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    }
    // The record is judged before the result pointer.
    const Outcome both = Take(orvex_runtime_core_is_existing_source_unused(stale, nullptr, nullptr));
    EXPECT_EQ(both.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    // With the record and the result both missing, the message is about the request, which shows
    // that the record comes first.
    EXPECT_EQ(both.message, u"Source usage check request was incomplete.");
    OrvexRuntimeCoreEntityIdArgs id{};
    id.size = sizeof(id);
    id.id = u"source";
    // The record is complete this time, so the missing result pointer is what is refused, still
    // ahead of the stale handle.
    const Outcome noResult = Take(orvex_runtime_core_is_existing_source_unused(stale, &id, nullptr));
    EXPECT_EQ(noResult.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);

    // A stale handle leaves every result at 0.
    std::uint64_t count = 7;
    EXPECT_EQ(Code(orvex_runtime_core_count_unused_existing_sources(stale, &count)), ORVEX_RUNTIME_STATUS_STALE_HANDLE);
    EXPECT_EQ(count, 0u);
    // The call before left 0 here. Without a new value the next check would hold even if the
    // second call wrote nothing.
    count = 7;
    EXPECT_EQ(Code(orvex_runtime_core_delete_unused_existing_sources_by_type(stale, 12, &count)),
              ORVEX_RUNTIME_STATUS_STALE_HANDLE);
    EXPECT_EQ(count, 0u);
    std::uint32_t unused = 7;
    EXPECT_EQ(Code(orvex_runtime_core_is_existing_source_unused(stale, &id, &unused)),
              ORVEX_RUNTIME_STATUS_STALE_HANDLE);
    EXPECT_EQ(unused, 0u);
    EXPECT_EQ(stateChanges.load(), 0);
}

TEST_F(UnusedSourceExports, UnusedSourcesAreCountedAndDeletedAsOneChangeEach)
{
    // The counts below are relative to this number, so the test does not depend on whether the
    // fixture already holds unused sources.
    const std::uint64_t before = CountUnused();
    const std::u16string first = CreateSource(u"Spare one");
    const std::u16string second = CreateSource(u"Spare two");
    const std::u16string third = CreateSource(u"Spare three");
    EXPECT_EQ(CountUnused(), before + 3);
    std::uint64_t typed = 0;
    ASSERT_EQ(Code(orvex_runtime_core_count_unused_existing_sources_by_type(runtime, 12, &typed)),
              ORVEX_RUNTIME_STATUS_SUCCESS);
    // At least three and not exactly three, because sources of this type that were there before
    // would be counted as well.
    EXPECT_GE(typed, 3u);
    EXPECT_EQ(IsUnused(first), 1u);

    // Placed in a scene, a source is in use and is not deleted.
    OrvexRuntimeCoreSceneItemSourceArgs place{};
    place.size = sizeof(place);
    // Takes the first scene of the snapshot, as being placed in one scene is enough to put a
    // source in use. The count is checked before the first entry is read, and without a scene the
    // empty id stops the test.
    const std::u16string scenes = [&]
    {
        OrvexRuntimeCoreDomainSnapshot snapshot{};
        snapshot.size = sizeof(snapshot);
        EXPECT_EQ(Code(orvex_runtime_core_get_domain_snapshot(runtime, &snapshot)), ORVEX_RUNTIME_STATUS_SUCCESS);
        std::u16string id = snapshot.sceneCount == 0 ? std::u16string() : ViewText(snapshot.scenes[0].id);
        orvex_runtime_core_domain_snapshot_dispose(&snapshot);
        return id;
    }();
    ASSERT_FALSE(scenes.empty());
    place.sceneId = scenes.c_str();
    place.layoutId = layoutId.c_str();
    place.sourceId = first.c_str();
    ASSERT_EQ(Code(orvex_runtime_core_add_source_to_scene(runtime, &place)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(IsUnused(first), 0u);
    OrvexRuntimeCoreEntityIdArgs remove{};
    remove.size = sizeof(remove);
    remove.id = first.c_str();
    // The export does not trust the caller to have checked first: a source that is in use is
    // refused and stays.
    EXPECT_EQ(Code(orvex_runtime_core_delete_unused_existing_source(runtime, &remove)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);

    // The three creates and the placement were edits as well; from here only the deletes are
    // counted.
    stateChanges = 0;
    remove.id = second.c_str();
    ASSERT_EQ(Code(orvex_runtime_core_delete_unused_existing_source(runtime, &remove)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(stateChanges.load(), 1);
    // Three sources were added, one of them was placed and one deleted: before + 3 - 1 - 1 =
    // before + 1.
    EXPECT_EQ(CountUnused(), before + 1);

    std::uint64_t deleted = 0;
    ASSERT_EQ(Code(orvex_runtime_core_delete_unused_existing_sources(runtime, &deleted)), ORVEX_RUNTIME_STATUS_SUCCESS);
    // The call reports how many sources it deleted, here the third spare one and those that were
    // unused before the test. The event count goes up by one only, however many were taken.
    EXPECT_EQ(deleted, before + 1);
    EXPECT_EQ(CountUnused(), 0u);
    EXPECT_EQ(stateChanges.load(), 2);
    (void)third;

    // One undo brings back everything the delete-all took.
    ASSERT_EQ(Code(orvex_runtime_core_undo_domain(runtime)), ORVEX_RUNTIME_STATUS_SUCCESS);
    // The count returns to before + 1 and not before + 2, since the second source was deleted by
    // an earlier edit that this undo does not touch.
    EXPECT_EQ(CountUnused(), before + 1);
}

// Writes a preset list to a CSV file and reads it back, expecting the same settings with the same
// kinds in the same order. The workspace is not part of the trip, so no state change may be
// raised.
TEST_F(UnusedSourceExports, PresetsTravelThroughACsvFile)
{
    const OrvexRuntimeHandle stale{runtime.id, runtime.generation + 7, runtime.kind, 0};
    // The test does not create the folder "presets" itself; the refused exports must leave no file
    // in it and the successful one must write there.
    const std::filesystem::path file = std::filesystem::path(database.Folder()) / "presets" / "lower-third.csv";
    const std::u16string path = file.u16string();
    // Nested data laid out as flat keys: each list is announced by a count, and its entries are
    // numbered from 0, so two fields use the numbers 0 and 1. The comma in "News, at nine" makes
    // sure that a separator inside a value survives the file.
    const std::vector<OrvexRuntimeCoreSourceSettingArg> presets = {
        Integer(u"preset.count", 1),
        TextArg(u"preset.0.name", u"Evening"),
        Integer(u"preset.0.field.count", 2),
        TextArg(u"preset.0.field.0.key", u"title"),
        TextArg(u"preset.0.field.0.value", u"News, at nine"),
        TextArg(u"preset.0.field.1.key", u"subtitle"),
        TextArg(u"preset.0.field.1.value", u"Live"),
    };
    OrvexRuntimeCoreSourceSettingsCsvArgs write{};
    write.size = sizeof(write);
    write.path = path.c_str();
    write.settings = presets.data();
    write.settingCount = presets.size();

    // A setting of kind 6 is refused before the handle; no settings pass the contract and
    // the core finds no presets.
    std::vector<OrvexRuntimeCoreSourceSettingArg> kindSix = presets;
    kindSix[1].kind = 6;
    auto badKind = write;
    badKind.settings = kindSix.data();
    // The stale handle is used on purpose: INVALID_ARGUMENT instead of STALE_HANDLE shows that the
    // kinds of the settings are checked first.
    EXPECT_EQ(Code(orvex_runtime_core_export_motion_template_source_presets_csv(stale, &badKind)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    auto none = write;
    none.settings = nullptr;
    none.settingCount = 0;
    // The same empty record is sent twice. The stale handle is reported, so the record passed the
    // contract; with the live handle the refusal then comes from the core.
    EXPECT_EQ(Code(orvex_runtime_core_export_motion_template_source_presets_csv(stale, &none)),
              ORVEX_RUNTIME_STATUS_STALE_HANDLE);
    EXPECT_EQ(Code(orvex_runtime_core_export_motion_template_source_presets_csv(runtime, &none)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_FALSE(std::filesystem::exists(file));

    const Outcome written = Take(orvex_runtime_core_export_motion_template_source_presets_csv(runtime, &write));
    ASSERT_EQ(written.code, ORVEX_RUNTIME_STATUS_SUCCESS) << Narrow(written.message);
    ASSERT_TRUE(std::filesystem::exists(file));

    OrvexRuntimeCoreSourceSettingsCsvImportArgs read{};
    read.size = sizeof(read);
    read.path = path.c_str();
    // The size is left at 0, which is enough to have the snapshot refused although the file is
    // there and the path is right.
    OrvexRuntimeCoreSourceSettingsSnapshot wrongSize{};
    EXPECT_EQ(Code(orvex_runtime_core_import_motion_template_source_presets_csv(runtime, &read, &wrongSize)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(wrongSize.owner, nullptr);

    OrvexRuntimeCoreSourceSettingsSnapshot snapshot{};
    snapshot.size = sizeof(snapshot);
    const Outcome imported =
        Take(orvex_runtime_core_import_motion_template_source_presets_csv(runtime, &read, &snapshot));
    ASSERT_EQ(imported.code, ORVEX_RUNTIME_STATUS_SUCCESS) << Narrow(imported.message);
    // The counts come back as integers and the rest as text, although a CSV file holds nothing but
    // text, so the import has to restore the kinds.
    const std::vector<SettingRow> expected = {
        {u"preset.count", ORVEX_RUNTIME_CORE_SETTING_INT64, 1, u""},
        {u"preset.0.name", ORVEX_RUNTIME_CORE_SETTING_TEXT, 0, u"Evening"},
        {u"preset.0.field.count", ORVEX_RUNTIME_CORE_SETTING_INT64, 2, u""},
        {u"preset.0.field.0.key", ORVEX_RUNTIME_CORE_SETTING_TEXT, 0, u"title"},
        {u"preset.0.field.0.value", ORVEX_RUNTIME_CORE_SETTING_TEXT, 0, u"News, at nine"},
        {u"preset.0.field.1.key", ORVEX_RUNTIME_CORE_SETTING_TEXT, 0, u"subtitle"},
        {u"preset.0.field.1.value", ORVEX_RUNTIME_CORE_SETTING_TEXT, 0, u"Live"},
    };
    EXPECT_EQ(Rows(snapshot), expected);
    // Disposing frees what the snapshot owns and also clears the owner and the count, so the
    // record no longer refers to released memory.
    orvex_runtime_core_source_settings_snapshot_dispose(&snapshot);
    EXPECT_EQ(snapshot.owner, nullptr);
    EXPECT_EQ(snapshot.count, 0u);
    EXPECT_EQ(stateChanges.load(), 0);

    // A file that is gone leaves the snapshot as it was passed.
    std::filesystem::remove(file);
    OrvexRuntimeCoreSourceSettingsSnapshot missing{};
    missing.size = sizeof(missing);
    EXPECT_NE(Code(orvex_runtime_core_import_motion_template_source_presets_csv(runtime, &read, &missing)),
              ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(missing.owner, nullptr);
    EXPECT_EQ(missing.items, nullptr);
}

// Encodes a set of overrides to text, decodes that text and expects the original list. Along the
// way it checks what refused calls leave behind in their results, and that neither direction
// changes the workspace.
TEST_F(UnusedSourceExports, GuestInfoOverridesAreEncodedAndDecodedBack)
{
    const std::vector<OrvexRuntimeCoreSourceSettingArg> overrides = {
        Integer(u"templateOverride.element.count", 1),
        TextArg(u"templateOverride.element.0.nodeId", u"node-title"),
        Integer(u"templateOverride.element.0.key", 1),
        TextArg(u"templateOverride.element.0.value", u"Dr. Jane Example"),
        Integer(u"templateOverride.effect.count", 0),
    };
    OrvexRuntimeGuestInfoTemplateOverridesEncodeArgs encode{};
    encode.size = sizeof(encode);
    encode.settings = overrides.data();
    encode.settingCount = overrides.size();

    // A refused encode leaves the text zeroed with its size.
    OrvexRuntimeOwnedString text;
    // Filled with a pattern that is not zero, so that the cleared fields found afterwards can only
    // be the work of the call.
    std::memset(&text, 0xA5, sizeof(text));
    auto reserved = encode;
    // The rest of the record is valid, so a reserved field other than 0 is reason enough to refuse
    // it.
    reserved.reserved = 1;
    const Outcome refused = Take(orvex_runtime_core_encode_guest_info_template_overrides(runtime, &reserved, &text));
    EXPECT_EQ(refused.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(refused.message, u"Template settings could not be saved.");
    EXPECT_TRUE(OrvexAbiTest::IsClearedWithSize(text, sizeof(text)));
    std::vector<OrvexRuntimeCoreSourceSettingArg> invalid = overrides;
    invalid[2].int64Value = 500; // no such element key
    auto bad = encode;
    bad.settings = invalid.data();
    // The refused call above cleared the text, so the pattern is written again to make the next
    // check mean something.
    std::memset(&text, 0xA5, sizeof(text));
    EXPECT_EQ(Code(orvex_runtime_core_encode_guest_info_template_overrides(runtime, &bad, &text)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_TRUE(OrvexAbiTest::IsClearedWithSize(text, sizeof(text)));

    ASSERT_EQ(Code(orvex_runtime_core_encode_guest_info_template_overrides(runtime, &encode, &text)),
              ORVEX_RUNTIME_STATUS_SUCCESS);
    // The text belongs to the runtime and is released on the next line, so a copy is taken first;
    // the decode record below points into this copy.
    const std::u16string encoded = OrvexAbiTest::Text(text);
    orvex_runtime_owned_string_dispose(&text);
    // Only the presence of the node id is checked. The layout of the encoded text is left open,
    // and the decode below proves that it holds the full content.
    EXPECT_NE(encoded.find(u"node-title"), std::u16string::npos);

    OrvexRuntimeGuestInfoTemplateOverridesDecodeArgs decode{};
    decode.size = sizeof(decode);
    decode.overridesText = encoded.c_str();
    // A snapshot of size 31 is refused, its other fields cleared all the same.
    OrvexRuntimeCoreSourceSettingsSnapshot shortSnapshot{};
    shortSnapshot.size = 31;
    shortSnapshot.count = 5;
    // Lends its address as an owner that is not null, so that the clearing can be seen. The
    // pointer must be overwritten and not released, as it refers to a local variable.
    int marker = 0;
    shortSnapshot.owner = &marker;
    EXPECT_EQ(Code(orvex_runtime_core_decode_guest_info_template_overrides(runtime, &decode, &shortSnapshot)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    // The size is the one field kept as the caller passed it, while the count and the owner are
    // cleared.
    EXPECT_EQ(shortSnapshot.size, 31u);
    EXPECT_EQ(shortSnapshot.count, 0u);
    EXPECT_EQ(shortSnapshot.owner, nullptr);

    OrvexRuntimeCoreSourceSettingsSnapshot snapshot{};
    snapshot.size = sizeof(snapshot);
    ASSERT_EQ(Code(orvex_runtime_core_decode_guest_info_template_overrides(runtime, &decode, &snapshot)),
              ORVEX_RUNTIME_STATUS_SUCCESS);
    // The same five settings in the same order as the overrides, including the effect count of 0:
    // an empty list is written out and not dropped.
    const std::vector<SettingRow> expected = {
        {u"templateOverride.element.count", ORVEX_RUNTIME_CORE_SETTING_INT64, 1, u""},
        {u"templateOverride.element.0.nodeId", ORVEX_RUNTIME_CORE_SETTING_TEXT, 0, u"node-title"},
        {u"templateOverride.element.0.key", ORVEX_RUNTIME_CORE_SETTING_INT64, 1, u""},
        {u"templateOverride.element.0.value", ORVEX_RUNTIME_CORE_SETTING_TEXT, 0, u"Dr. Jane Example"},
        {u"templateOverride.effect.count", ORVEX_RUNTIME_CORE_SETTING_INT64, 0, u""},
    };
    EXPECT_EQ(Rows(snapshot), expected);
    orvex_runtime_core_source_settings_snapshot_dispose(&snapshot);
    // Encoding and decoding work on the records passed in and commit no edit, so the counter never
    // leaves 0 in this test.
    EXPECT_EQ(stateChanges.load(), 0);
}

} // namespace
