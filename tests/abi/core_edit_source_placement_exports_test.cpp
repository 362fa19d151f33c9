// Placing sources in scenes as a host meets it: new sources with first settings and a
// transform, a source's settings changed with one item's transform, and existing
// sources placed again, with the records judged before the handle and each committed
// edit raising one state change.

#include "orvex/runtime/core_domain.h"
#include "orvex/runtime/core_edits.h"
#include "orvex/runtime/core_settings.h"
#include "orvex/runtime/lifecycle.h"
#include "tests/abi/core_edit_collection_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using namespace OrvexLifecycleTest;
using OrvexCoreEditTest::Narrow;
using OrvexCoreEditTest::ViewText;

namespace
{

// One scene item copied out of a domain snapshot. The strings are owned, so an item stays readable
// after the snapshot is disposed. The transform fields stay 0 when no stored state matches the
// fixture's layout, so a missing state shows up as a scale of 0 where the tests expect 1 or more.
struct PlacedItem
{
    std::u16string id;
    std::u16string sceneId;
    bool visible = false;
    // The stored layout state in the fixture's layout.
    double x = 0.0;
    double y = 0.0;
    double scaleX = 0.0;
    double scaleY = 0.0;
    double rotation = 0.0;
};

// A source joined with the scene items that show it. An empty item list means the source is placed
// nowhere, which is how the tests tell a refused add from a stored one. Settings of other kinds
// than integers are dropped while reading.
struct PlacedSource
{
    std::u16string id;
    std::u16string name;
    std::vector<std::pair<std::u16string, std::int64_t>> integers;
    std::vector<PlacedItem> items;

    // An absent key gives nullopt rather than 0. Compared with a plain number, as in
    // Integer(u"width") == 640, nullopt is unequal, so a check fails for a missing setting as well
    // as for a wrong value.
    std::optional<std::int64_t> Integer(const std::u16string& key) const
    {
        for (const auto& [name, value] : integers)
        {
            if (name == key)
            {
                return value;
            }
        }
        return std::nullopt;
    }
};

// The record borrows the key pointer, so the key must outlive the setting; the callers pass
// literals. Value initialisation leaves the text pointer null, and the kind tells the runtime
// which value field to read.
OrvexRuntimeCoreSourceSettingArg IntegerSetting(const char16_t* key, std::int64_t value)
{
    OrvexRuntimeCoreSourceSettingArg setting{};
    setting.size = sizeof(setting);
    setting.key = key;
    setting.kind = ORVEX_RUNTIME_CORE_SETTING_INT64;
    setting.int64Value = value;
    return setting;
}

// Both the key and the text are borrowed. A caller with a computed text, such as the image path in
// the last test, has to keep that string alive until the call that takes the setting has returned.
OrvexRuntimeCoreSourceSettingArg TextSetting(const char16_t* key, const char16_t* text)
{
    OrvexRuntimeCoreSourceSettingArg setting{};
    setting.size = sizeof(setting);
    setting.key = key;
    setting.kind = ORVEX_RUNTIME_CORE_SETTING_TEXT;
    setting.textValue = text;
    return setting;
}

// A PNG that ends after its header: the image checks read the header only.
void WritePngHeader(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height)
{
    std::vector<unsigned char> bytes = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (const std::uint32_t value : {width, height})
    {
        // PNG stores its numbers with the high byte first, so the shifts run 24, 16, 8, 0. A width
        // of 640 is 0x00000280 and is written as the bytes 00 00 02 80; the cast keeps the low
        // eight bits of the shifted value.
        for (int shift = 24; shift >= 0; shift -= 8)
        {
            bytes.push_back(static_cast<unsigned char>(value >> shift));
        }
    }
    bytes.insert(bytes.end(), {8, 6, 0, 0, 0, 0, 0, 0, 0});
    // Binary mode is needed because the signature holds line-ending bytes: on Windows a text
    // stream would write an extra 0x0D before each 0x0A and the file would no longer start like a
    // PNG.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A runtime over a fresh database with one collection and a scene "Interview" in it,
// counting "committed state changed" events.
class SourcePlacementExports : public OrvexCoreEditTest::CollectionRuntime
{
protected:
    void SetUp() override
    {
        CollectionRuntime::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function. Without this check
        // the code below would go on with a runtime that may never have been set up.
        if (HasFatalFailure())
        {
            return;
        }
        OrvexRuntimeCoreChildNameArgs scene{};
        scene.size = sizeof(scene);
        scene.parentId = collectionId.c_str();
        scene.name = u"Interview";
        ASSERT_EQ(Code(orvex_runtime_core_create_scene(runtime, &scene)), ORVEX_RUNTIME_STATUS_SUCCESS);
        // The id is not taken from the create call, so it is looked up by the name just given. An
        // empty id means the scene is not in the snapshot and ends the set-up here.
        sceneId = SceneId(u"Interview");
        ASSERT_FALSE(sceneId.empty());
        // Creating the collection and the scene are edits too. Resetting the counter last lets a
        // test that makes no further preparations count its own changes from 0.
        stateChanges = 0;
    }

    // Looks a scene up by its exact name and returns an empty string when there is none. The loop
    // does not stop at a match, so of two scenes with one name the later in the snapshot would
    // win.
    std::u16string SceneId(const std::u16string& name)
    {
        std::u16string id;
        OrvexRuntimeCoreDomainSnapshot snapshot{};
        snapshot.size = sizeof(snapshot);
        // EXPECT is used because the ASSERT macros return without a value and so cannot be used in
        // a function that returns one. On failure the test is marked as failed and the loop runs
        // over whatever counts the snapshot holds.
        EXPECT_EQ(Code(orvex_runtime_core_get_domain_snapshot(runtime, &snapshot)), ORVEX_RUNTIME_STATUS_SUCCESS);
        for (std::uint64_t index = 0; index < snapshot.sceneCount; ++index)
        {
            if (ViewText(snapshot.scenes[index].name) == name)
            {
                id = ViewText(snapshot.scenes[index].id);
            }
        }
        // The id was copied into an owned string above, so the snapshot can be given back before
        // the function returns.
        orvex_runtime_core_domain_snapshot_dispose(&snapshot);
        return id;
    }

    // Every source with its integer settings and its items with their state in the
    // fixture's layout.
    std::vector<PlacedSource> Sources()
    {
        // Each call takes a fresh snapshot and returns a full copy, so a result kept from before
        // an edit can be compared with one read after it.
        std::vector<PlacedSource> sources;
        OrvexRuntimeCoreDomainSnapshot snapshot{};
        snapshot.size = sizeof(snapshot);
        EXPECT_EQ(Code(orvex_runtime_core_get_domain_snapshot(runtime, &snapshot)), ORVEX_RUNTIME_STATUS_SUCCESS);
        for (std::uint64_t index = 0; index < snapshot.sourceCount; ++index)
        {
            const OrvexRuntimeCoreSourceView& view = snapshot.sources[index];
            // The reference into the vector stays valid for this pass of the loop, because the
            // next element is added only when the next pass begins.
            PlacedSource& source = sources.emplace_back();
            source.id = ViewText(view.id);
            source.name = ViewText(view.name);
            for (std::uint64_t setting = 0; setting < view.settingCount; ++setting)
            {
                if (view.settings[setting].kind == ORVEX_RUNTIME_CORE_SETTING_INT64)
                {
                    source.integers.emplace_back(ViewText(view.settings[setting].key),
                                                 view.settings[setting].int64Value);
                }
            }
            // The snapshot keeps sources, items and layout states in separate flat lists. They are
            // joined here by id: items to their source, then states to their item. A source placed
            // twice therefore gets two entries in its item list.
            for (std::uint64_t item = 0; item < snapshot.sceneItemCount; ++item)
            {
                const OrvexRuntimeCoreSceneItemView& itemView = snapshot.sceneItems[item];
                if (ViewText(itemView.sourceId) != source.id)
                {
                    continue;
                }
                PlacedItem& placed = source.items.emplace_back();
                placed.id = ViewText(itemView.id);
                placed.sceneId = ViewText(itemView.sceneId);
                placed.visible = itemView.visible != 0;
                for (std::uint64_t state = 0; state < snapshot.sceneItemLayoutStateCount; ++state)
                {
                    const OrvexRuntimeCoreSceneItemLayoutStateView& stateView = snapshot.sceneItemLayoutStates[state];
                    // Both ids have to match. A state belongs to an item in one particular layout,
                    // so matching the item alone could pick up its position from a layout other
                    // than the fixture's.
                    if (ViewText(stateView.layoutId) == layoutId && ViewText(stateView.sceneItemId) == placed.id)
                    {
                        placed.x = stateView.transform.x;
                        placed.y = stateView.transform.y;
                        placed.scaleX = stateView.transform.scaleX;
                        placed.scaleY = stateView.transform.scaleY;
                        placed.rotation = stateView.transform.rotationDegrees;
                    }
                }
            }
        }
        orvex_runtime_core_domain_snapshot_dispose(&snapshot);
        return sources;
    }

    // Finds a source by name in a fresh snapshot and returns a copy. A name that no source bears
    // gives nullopt, which is how the tests show that a refused create stored nothing.
    std::optional<PlacedSource> Source(const std::u16string& name)
    {
        for (PlacedSource& source : Sources())
        {
            if (source.name == name)
            {
                return source;
            }
        }
        return std::nullopt;
    }

    // A source outside any scene.
    std::u16string CreateSource(const char16_t* type, const char16_t* name,
                                const std::vector<OrvexRuntimeCoreSourceSettingArg>& settings = {})
    {
        // Creates the source, then finds its id through its name, so a test should give its
        // sources different names: the first match is the one returned. Refusals are printed with
        // the runtime's own message.
        OrvexRuntimeCoreSourceCreateSettingsArgs args{};
        args.size = sizeof(args);
        args.typeName = type;
        args.name = name;
        // data() of an empty vector may or may not be null, so null is passed explicitly with a
        // count of 0 to keep the record the same on every platform.
        args.settings = settings.empty() ? nullptr : settings.data();
        args.settingCount = settings.size();
        const Outcome created = Take(orvex_runtime_core_create_source_with_settings(runtime, &args));
        EXPECT_EQ(created.code, ORVEX_RUNTIME_STATUS_SUCCESS) << Narrow(created.message);
        const std::optional<PlacedSource> source = Source(name);
        // An empty id stands for a failed create or a source that is not in the snapshot; the
        // tests assert on it before they build records from it.
        return source ? source->id : std::u16string();
    }

    // Builds a valid record for adding an existing source, with a transform of all zeros, which
    // asks for the natural size. The record points into the caller's string and the fixture's ids,
    // so a temporary must not be passed as sourceId if the record outlives the statement.
    OrvexRuntimeCoreSceneItemSourceConfiguredArgs Configured(const std::u16string& sourceId) const
    {
        OrvexRuntimeCoreSceneItemSourceConfiguredArgs args{};
        args.size = sizeof(args);
        args.sceneId = sceneId.c_str();
        args.layoutId = layoutId.c_str();
        args.sourceId = sourceId.c_str();
        args.enabled = 1;
        args.transformSize = 48;
        return args;
    }

    // Builds a valid create record without settings (null list, count 0), without a preview
    // identity and with a zero transform. Tests then fill in only the fields they are about. The
    // ids are borrowed from the fixture's members.
    OrvexRuntimeCoreSourceInSceneCreateSettingsTransformArgs CreateWithTransform(const char16_t* type,
                                                                                 const char16_t* name) const
    {
        OrvexRuntimeCoreSourceInSceneCreateSettingsTransformArgs args{};
        args.size = sizeof(args);
        args.sceneId = sceneId.c_str();
        args.layoutId = layoutId.c_str();
        args.sourceType = type;
        args.name = name;
        args.enabled = 1;
        args.transformSize = 48;
        return args;
    }

    // The drawn size of the item as the transform read-back reports it.
    std::pair<double, double> DrawnSize(const std::u16string& itemId)
    {
        // Only items in the scene "Interview" can be asked for, as the scene and layout come from
        // the fixture. The size returned here is the one drawn, which need not equal the numbers
        // passed in with a transform: a solid of 800 by 600 given a size of 1 by 1 reads back as
        // 800 by 600.
        OrvexRuntimeCoreSceneItemTransformArgs transform{};
        transform.size = sizeof(transform);
        transform.sceneId = sceneId.c_str();
        transform.layoutId = layoutId.c_str();
        transform.sceneItemId = itemId.c_str();
        transform.transformSize = 48;
        EXPECT_EQ(Code(orvex_runtime_core_get_scene_item_transform(runtime, &transform)), ORVEX_RUNTIME_STATUS_SUCCESS);
        return {transform.sizeX, transform.sizeY};
    }

    // The records made by the helpers hold a pointer into this string, so it must not be assigned
    // again while such a record is in use.
    std::u16string sceneId;
};

// Runs a table of malformed records against a live and a stale handle. The stale handle gives the
// order away: were the handle checked first, it would answer STALE_HANDLE, so INVALID_ARGUMENT
// from both shows that the record is judged before it.
TEST_F(SourcePlacementExports, RecordsOutsideTheirContractAreRefusedBeforeTheHandleAndChangeNothing)
{
    const std::u16string existing = CreateSource(u"Solid", u"Backdrop");
    ASSERT_FALSE(existing.empty());
    const std::size_t sourcesBefore = Sources().size();
    // Creating "Backdrop" was a committed edit of its own. The reset makes the final check count
    // only what the refused calls did.
    stateChanges = 0;
    // Keeps the id and kind of the live handle and changes the generation alone, so that the
    // generation is the only ground for refusing it.
    const OrvexRuntimeHandle stale{runtime.id, runtime.generation + 7, runtime.kind, 0};

    // The records from here on are baselines. Apart from the cases that pass no record, a case
    // copies one and spoils a single field, so the refusal can be put down to that field. The
    // settings pointer is left null and the count 0.
    OrvexRuntimeCoreSourceInSceneCreateSettingsArgs withSettings{};
    withSettings.size = sizeof(withSettings);
    withSettings.sceneId = sceneId.c_str();
    withSettings.layoutId = layoutId.c_str();
    withSettings.sourceType = u"Solid";
    withSettings.name = u"New";
    const OrvexRuntimeCoreSourceInSceneCreateSettingsTransformArgs withTransform =
        CreateWithTransform(u"Solid", u"New");
    OrvexRuntimeCoreSourceSettingsSceneItemTransformArgs update{};
    update.size = sizeof(update);
    update.sourceId = existing.c_str();
    update.layoutId = layoutId.c_str();
    update.sceneId = sceneId.c_str();
    // This id is made up. That does no harm, since the update cases are to be refused for the
    // shape of their record, before an item would have to be found.
    update.sceneItemId = u"item";
    update.transformSize = 48;
    OrvexRuntimeCoreSceneItemSourceArgs add{};
    add.size = sizeof(add);
    add.sceneId = sceneId.c_str();
    add.layoutId = layoutId.c_str();
    add.sourceId = existing.c_str();
    const OrvexRuntimeCoreSceneItemSourceConfiguredArgs configured = Configured(existing);
    // Complete in its size, key and value, so the kind is the only thing wrong with it. It lives
    // outside the table because the lambda hands out its address.
    OrvexRuntimeCoreSourceSettingArg kindZero = IntegerSetting(u"width", 10);
    kindZero.kind = 0;

    // The call takes the handle as a parameter so that one entry can be run with more than one
    // handle.
    struct Case
    {
        const char* name;
        std::function<OrvexRuntimeStatus(OrvexRuntimeHandle)> call;
    };
    // The lambdas capture the baselines by reference and change a local copy. A case runs twice,
    // so changing a baseline itself would spoil the second run and the cases after it.
    const std::vector<Case> cases = {
        {"create with settings without a record",
         [&](OrvexRuntimeHandle h) { return orvex_runtime_core_create_source_in_scene_with_settings(h, nullptr); }},
        {"create with settings one byte long",
         [&](OrvexRuntimeHandle h)
         {
             auto args = withSettings;
             // A record that is too long is refused, just as the one that is a byte short further
             // down: the size has to match exactly and is not a minimum.
             args.size += 1;
             return orvex_runtime_core_create_source_in_scene_with_settings(h, &args);
         }},
        {"create with settings without a layout",
         [&](OrvexRuntimeHandle h)
         {
             auto args = withSettings;
             args.layoutId = nullptr;
             return orvex_runtime_core_create_source_in_scene_with_settings(h, &args);
         }},
        {"create with two settings at null",
         [&](OrvexRuntimeHandle h)
         {
             auto args = withSettings;
             // The baseline's settings pointer is still null here, so the record claims two
             // settings and gives no list to read them from.
             args.settingCount = 2;
             return orvex_runtime_core_create_source_in_scene_with_settings(h, &args);
         }},
        {"create with a setting of kind 0",
         [&](OrvexRuntimeHandle h)
         {
             auto args = withSettings;
             args.settings = &kindZero;
             args.settingCount = 1;
             return orvex_runtime_core_create_source_in_scene_with_settings(h, &args);
         }},
        {"create with a transform block of 40",
         [&](OrvexRuntimeHandle h)
         {
             auto args = withTransform;
             // 40 and the next case's 56 lie eight bytes to either side of the accepted 48, so the
             // block size is tested from below and from above.
             args.transformSize = 40;
             return orvex_runtime_core_create_source_in_scene_with_settings_and_transform(h, &args);
         }},
        {"create with a transform block of 56",
         [&](OrvexRuntimeHandle h)
         {
             auto args = withTransform;
             args.transformSize = 56;
             return orvex_runtime_core_create_source_in_scene_with_settings_and_transform(h, &args);
         }},
        {"create with a transform without a name",
         [&](OrvexRuntimeHandle h)
         {
             auto args = withTransform;
             args.name = nullptr;
             return orvex_runtime_core_create_source_in_scene_with_settings_and_transform(h, &args);
         }},
        {"settings and transform without an item",
         [&](OrvexRuntimeHandle h)
         {
             auto args = update;
             args.sceneItemId = nullptr;
             return orvex_runtime_core_set_source_settings_and_scene_item_transform(h, &args);
         }},
        {"settings and transform with a block of 0",
         [&](OrvexRuntimeHandle h)
         {
             auto args = update;
             // A block size of 0 is refused as well; it is not read as a request to leave the
             // transform alone.
             args.transformSize = 0;
             return orvex_runtime_core_set_source_settings_and_scene_item_transform(h, &args);
         }},
        {"settings and transform with one setting at null",
         [&](OrvexRuntimeHandle h)
         {
             auto args = update;
             args.settingCount = 1;
             return orvex_runtime_core_set_source_settings_and_scene_item_transform(h, &args);
         }},
        {"add without a record",
         [&](OrvexRuntimeHandle h) { return orvex_runtime_core_add_source_to_scene(h, nullptr); }},
        {"add one byte short",
         [&](OrvexRuntimeHandle h)
         {
             auto args = add;
             args.size -= 1;
             return orvex_runtime_core_add_source_to_scene(h, &args);
         }},
        {"add without a source",
         [&](OrvexRuntimeHandle h)
         {
             auto args = add;
             args.sourceId = nullptr;
             return orvex_runtime_core_add_source_to_scene(h, &args);
         }},
        {"configured add without a scene",
         [&](OrvexRuntimeHandle h)
         {
             auto args = configured;
             args.sceneId = nullptr;
             return orvex_runtime_core_add_source_to_scene_configured(h, &args);
         }},
        {"configured add with a block of 40",
         [&](OrvexRuntimeHandle h)
         {
             auto args = configured;
             args.transformSize = 40;
             return orvex_runtime_core_add_source_to_scene_configured(h, &args);
         }},
    };
    for (const Case& test : cases)
    {
        // Names the case in the output of a failing check, since the checks below share the same
        // lines for the whole table.
        SCOPED_TRACE(test.name);
        for (const OrvexRuntimeHandle handle : {runtime, stale})
        {
            const Outcome outcome = Take(test.call(handle));
            EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
            EXPECT_FALSE(outcome.message.empty());
        }
    }
    // The refused creates would show up as a larger number of sources, the refused adds as items
    // of "Backdrop", and a commit of either kind as a state change.
    EXPECT_EQ(Sources().size(), sourcesBefore);
    EXPECT_TRUE(Source(u"Backdrop")->items.empty());
    EXPECT_EQ(stateChanges.load(), 0);

    // A well-formed record reaches the handle: a stale one is then reported as such, and
    // no settings may come with a null list.
    auto args = withSettings;
    EXPECT_EQ(Code(orvex_runtime_core_create_source_in_scene_with_settings(stale, &args)),
              ORVEX_RUNTIME_STATUS_STALE_HANDLE);
    EXPECT_EQ(Code(orvex_runtime_core_create_source_in_scene_with_settings(runtime, &args)),
              ORVEX_RUNTIME_STATUS_SUCCESS);
    // The same add record whose copies were refused above now gets as far as the handle. That
    // proves the baseline itself well formed, so those refusals came from the spoiled fields.
    EXPECT_EQ(Code(orvex_runtime_core_add_source_to_scene(stale, &add)), ORVEX_RUNTIME_STATUS_STALE_HANDLE);
}

// Follows the state change count through the test: 1 after the create with settings, 2 after the
// create with a transform, and still 2 after the refused types. The undo at the end relies on the
// refused creates having left no step of their own.
TEST_F(SourcePlacementExports, NewSourcesTakeTheirSettingsAndTransformAndTheTypeIsJudgedFirst)
{
    const std::vector<OrvexRuntimeCoreSourceSettingArg> settings = {IntegerSetting(u"width", 640),
                                                                    IntegerSetting(u"height", 360)};
    OrvexRuntimeCoreSourceInSceneCreateSettingsArgs plain{};
    plain.size = sizeof(plain);
    plain.sceneId = sceneId.c_str();
    plain.layoutId = layoutId.c_str();
    plain.sourceType = u"Solid";
    plain.name = u"Card";
    plain.enabled = 1;
    plain.settings = settings.data();
    plain.settingCount = settings.size();
    ASSERT_EQ(Code(orvex_runtime_core_create_source_in_scene_with_settings(runtime, &plain)),
              ORVEX_RUNTIME_STATUS_SUCCESS);
    // The source, its settings and its item in the scene arrive together, so a host is told once
    // and not three times.
    EXPECT_EQ(stateChanges.load(), 1);
    const std::optional<PlacedSource> card = Source(u"Card");
    ASSERT_TRUE(card);
    EXPECT_EQ(card->Integer(u"width"), 640);
    EXPECT_EQ(card->Integer(u"height"), 360);
    ASSERT_EQ(card->items.size(), 1u);
    EXPECT_EQ(card->items.front().sceneId, sceneId);
    EXPECT_TRUE(card->items.front().visible);
    // This kind of record carries no transform, so the item is expected at scale 1, which leaves
    // the 640 by 360 solid at its own size.
    EXPECT_EQ(card->items.front().scaleX, 1.0);
    EXPECT_EQ(card->items.front().scaleY, 1.0);

    OrvexRuntimeCoreSourceInSceneCreateSettingsTransformArgs placed = CreateWithTransform(u"Solid", u"Lower third");
    placed.enabled = 0;
    placed.x = 100;
    placed.y = 50;
    placed.sizeX = 2;
    placed.sizeY = 3;
    placed.rotationDegrees = 45;
    ASSERT_EQ(Code(orvex_runtime_core_create_source_in_scene_with_settings_and_transform(runtime, &placed)),
              ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(stateChanges.load(), 2);
    const std::optional<PlacedSource> lowerThird = Source(u"Lower third");
    ASSERT_TRUE(lowerThird);
    ASSERT_EQ(lowerThird->items.size(), 1u);
    const PlacedItem& item = lowerThird->items.front();
    EXPECT_FALSE(item.visible);
    EXPECT_EQ(item.x, 100.0);
    EXPECT_EQ(item.y, 50.0);
    EXPECT_EQ(item.rotation, 45.0);
    // The size is checked through the transform read-back instead of the stored scale, because a
    // size passed in and a scale stored for it need not be the same number.
    EXPECT_EQ(DrawnSize(item.id), std::make_pair(2.0, 3.0));

    // A null message means that only the status code is compared.
    struct Refusal
    {
        const char16_t* type;
        std::uint32_t code;
        const char16_t* message;
    };
    // Type names are case sensitive: "Solid" and "Image" are accepted in these tests, while
    // "solid" and "image" are not found. "GuestMedia" gets a different code and a message of its
    // own, so a host can tell a type that is managed elsewhere from one that does not exist.
    const std::vector<Refusal> refusals = {
        {u"solid", ORVEX_RUNTIME_STATUS_NOT_FOUND, nullptr},
        {u"image", ORVEX_RUNTIME_STATUS_NOT_FOUND, nullptr},
        {u"GuestMedia", ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, u"Guest media is managed from the Guest panel."},
    };
    for (const Refusal& refusal : refusals)
    {
        SCOPED_TRACE(Narrow(refusal.type));
        // The copy keeps the width and height that were accepted for "Card", so the type is what
        // the refusal must come from. The second call below sends no settings and has to give the
        // same code.
        auto args = plain;
        args.sourceType = refusal.type;
        args.name = u"Refused";
        const Outcome outcome = Take(orvex_runtime_core_create_source_in_scene_with_settings(runtime, &args));
        EXPECT_EQ(outcome.code, refusal.code);
        if (refusal.message != nullptr)
        {
            EXPECT_EQ(outcome.message, refusal.message);
        }
        auto transformed = CreateWithTransform(refusal.type, u"Refused");
        EXPECT_EQ(Code(orvex_runtime_core_create_source_in_scene_with_settings_and_transform(runtime, &transformed)),
                  refusal.code);
    }
    EXPECT_FALSE(Source(u"Refused"));
    EXPECT_EQ(stateChanges.load(), 2);

    // The provider judges the settings: a solid without a valid size is never stored.
    const std::vector<OrvexRuntimeCoreSourceSettingArg> tooWide = {IntegerSetting(u"width", 100000)};
    // Only the name and the settings differ from the record that worked for "Card". The check
    // accepts whatever error code comes back, as long as the create fails and nothing is stored.
    auto invalid = plain;
    invalid.name = u"Too wide";
    invalid.settings = tooWide.data();
    invalid.settingCount = tooWide.size();
    EXPECT_NE(Code(orvex_runtime_core_create_source_in_scene_with_settings(runtime, &invalid)),
              ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_FALSE(Source(u"Too wide"));

    // Undo steps back over the placement as one change.
    ASSERT_EQ(Code(orvex_runtime_core_undo_domain(runtime)), ORVEX_RUNTIME_STATUS_SUCCESS);
    // The latest committed edit is the creation of "Lower third", since the refused creates after
    // it committed nothing. One undo therefore removes that source with its item and leaves the
    // older "Card" in place.
    EXPECT_FALSE(Source(u"Lower third"));
    EXPECT_TRUE(Source(u"Card"));
}

// Tests both conditions for a preview identity: the type and the length. A solid is refused even
// with the longest length allowed, and an SRT input is refused at 513 characters but accepted at
// 512.
TEST_F(SourcePlacementExports, OnlyANetworkSourceMayTakeAPreviewIdentity)
{
    const std::u16string longest(512, u'p');
    const std::u16string tooLong(513, u'p');
    // The two refusals share this one message, so a host cannot tell from the text which condition
    // failed.
    const std::u16string commitFailed = u"The source could not be saved. Close its settings and try again.";
    struct Case
    {
        const char16_t* type;
        const std::u16string* identity;
    };
    // The cases hold pointers to the two strings above, which live until the end of the test.
    for (const Case& test : {Case{u"Solid", &longest}, Case{u"SrtInput", &tooLong}})
    {
        SCOPED_TRACE(Narrow(test.type));
        auto args = CreateWithTransform(test.type, u"Preview");
        args.enabled = 0;
        args.previewIdentity = test.identity->c_str();
        const Outcome outcome =
            Take(orvex_runtime_core_create_source_in_scene_with_settings_and_transform(runtime, &args));
        EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
        EXPECT_EQ(outcome.message, commitFailed);
    }
    EXPECT_FALSE(Source(u"Preview"));
    EXPECT_EQ(stateChanges.load(), 0);

    // Without an open preview the source simply takes the identity as its id.
    auto args = CreateWithTransform(u"SrtInput", u"Preview");
    args.enabled = 0;
    args.previewIdentity = longest.c_str();
    const Outcome created = Take(orvex_runtime_core_create_source_in_scene_with_settings_and_transform(runtime, &args));
    ASSERT_EQ(created.code, ORVEX_RUNTIME_STATUS_SUCCESS) << Narrow(created.message);
    const std::optional<PlacedSource> preview = Source(u"Preview");
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->id, longest);
    EXPECT_EQ(stateChanges.load(), 1);

    // The id is taken now.
    args.name = u"Second";
    // The record differs from the accepted one in its name alone, so the clash is over the
    // identity and not the name. The refusal also shows that the source already stored under that
    // id is not replaced.
    EXPECT_NE(Code(orvex_runtime_core_create_source_in_scene_with_settings_and_transform(runtime, &args)),
              ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_FALSE(Source(u"Second"));
}

// Checks that the settings of a source and the transform of one of its items are a single edit:
// committed with one event, undone with one step, and refused as a whole when either the source or
// its settings are not acceptable.
TEST_F(SourcePlacementExports, SettingsAndAnItemTransformChangeTogether)
{
    const std::vector<OrvexRuntimeCoreSourceSettingArg> first = {IntegerSetting(u"width", 640),
                                                                 IntegerSetting(u"height", 360)};
    OrvexRuntimeCoreSourceInSceneCreateSettingsArgs create{};
    create.size = sizeof(create);
    create.sceneId = sceneId.c_str();
    create.layoutId = layoutId.c_str();
    create.sourceType = u"Solid";
    create.name = u"Card";
    create.enabled = 1;
    create.settings = first.data();
    create.settingCount = first.size();
    ASSERT_EQ(Code(orvex_runtime_core_create_source_in_scene_with_settings(runtime, &create)),
              ORVEX_RUNTIME_STATUS_SUCCESS);
    // Kept as a copy from before the update. It supplies the values that undo must bring back, and
    // the update record below points into its id strings, so it has to live as long as that
    // record.
    const PlacedSource card = *Source(u"Card");
    stateChanges = 0;

    const std::vector<OrvexRuntimeCoreSourceSettingArg> next = {IntegerSetting(u"width", 800),
                                                                IntegerSetting(u"height", 600)};
    OrvexRuntimeCoreSourceSettingsSceneItemTransformArgs update{};
    update.size = sizeof(update);
    update.sourceId = card.id.c_str();
    update.layoutId = layoutId.c_str();
    update.sceneId = u"Interview"; // by name
    update.sceneItemId = card.items.front().id.c_str();
    update.settings = next.data();
    update.settingCount = next.size();
    update.transformSize = 48;
    update.x = 30;
    update.y = 40;
    update.sizeX = 1;
    update.sizeY = 1;
    const Outcome changed = Take(orvex_runtime_core_set_source_settings_and_scene_item_transform(runtime, &update));
    ASSERT_EQ(changed.code, ORVEX_RUNTIME_STATUS_SUCCESS) << Narrow(changed.message);
    // Two settings and a transform changed, yet the host hears of one change.
    EXPECT_EQ(stateChanges.load(), 1);
    const PlacedSource after = *Source(u"Card");
    EXPECT_EQ(after.Integer(u"width"), 800);
    EXPECT_EQ(after.Integer(u"height"), 600);
    EXPECT_EQ(after.items.front().x, 30.0);
    EXPECT_EQ(after.items.front().y, 40.0);
    // A size of 1 by 1 leaves the solid at its natural extent, and that extent comes from the new
    // settings: 800 by 600 and not the former 640 by 360. The check thus proves that both halves
    // of the edit work together.
    EXPECT_EQ(DrawnSize(after.items.front().id), std::make_pair(800.0, 600.0));

    // One undo takes both back.
    ASSERT_EQ(Code(orvex_runtime_core_undo_domain(runtime)), ORVEX_RUNTIME_STATUS_SUCCESS);
    const PlacedSource undone = *Source(u"Card");
    EXPECT_EQ(undone.Integer(u"width"), 640);
    EXPECT_EQ(undone.items.front().x, card.items.front().x);

    // The item, scene and layout ids stay valid, so the unknown source is the only thing left to
    // be reported.
    auto unknown = update;
    unknown.sourceId = u"missing-source";
    const Outcome missing = Take(orvex_runtime_core_set_source_settings_and_scene_item_transform(runtime, &unknown));
    EXPECT_EQ(missing.code, ORVEX_RUNTIME_STATUS_NOT_FOUND);
    EXPECT_EQ(missing.message, u"Core source definition was not found for source settings update.");

    // The provider judges the new settings before anything changes.
    const std::vector<OrvexRuntimeCoreSourceSettingArg> tooWide = {IntegerSetting(u"width", 100000)};
    auto invalid = update;
    invalid.settings = tooWide.data();
    invalid.settingCount = tooWide.size();
    // A new position goes along with the width that will be refused. Had the transform been
    // applied before the settings were judged, the item would now sit at 999.
    invalid.x = 999;
    EXPECT_NE(Code(orvex_runtime_core_set_source_settings_and_scene_item_transform(runtime, &invalid)),
              ORVEX_RUNTIME_STATUS_SUCCESS);
    // The expected values are those from before the update, because the undo above already took
    // 800 and the new position back.
    EXPECT_EQ(Source(u"Card")->Integer(u"width"), 640);
    EXPECT_EQ(Source(u"Card")->items.front().x, card.items.front().x);
}

// Covers the add that takes no transform: the item is visible, at 0,0, at scale 1 and not rotated.
TEST_F(SourcePlacementExports, AnExistingSourceIsPlacedAgainAtTheOriginAtItsNaturalSize)
{
    const std::u16string solid = CreateSource(u"Solid", u"Backdrop");
    ASSERT_FALSE(solid.empty());
    stateChanges = 0;
    OrvexRuntimeCoreSceneItemSourceArgs add{};
    add.size = sizeof(add);
    add.sceneId = sceneId.c_str();
    add.layoutId = layoutId.c_str();
    add.sourceId = solid.c_str();
    ASSERT_EQ(Code(orvex_runtime_core_add_source_to_scene(runtime, &add)), ORVEX_RUNTIME_STATUS_SUCCESS);
    // The same record is sent a second time on purpose. A source may stand in one scene more than
    // once, and the second add makes an item of its own instead of returning the first; each add
    // raises its own event.
    ASSERT_EQ(Code(orvex_runtime_core_add_source_to_scene(runtime, &add)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(stateChanges.load(), 2);
    const PlacedSource placed = *Source(u"Backdrop");
    ASSERT_EQ(placed.items.size(), 2u);
    for (const PlacedItem& item : placed.items)
    {
        EXPECT_EQ(item.sceneId, sceneId);
        EXPECT_TRUE(item.visible);
        EXPECT_EQ(item.x, 0.0);
        EXPECT_EQ(item.y, 0.0);
        EXPECT_EQ(item.scaleX, 1.0);
        EXPECT_EQ(item.scaleY, 1.0);
        EXPECT_EQ(item.rotation, 0.0);
    }

    // The scene and layout remain valid, so the result speaks for the source alone. The event
    // count below stays at 2, as a refused add commits nothing.
    add.sourceId = u"missing-source";
    const Outcome missing = Take(orvex_runtime_core_add_source_to_scene(runtime, &add));
    EXPECT_EQ(missing.code, ORVEX_RUNTIME_STATUS_NOT_FOUND);
    EXPECT_EQ(missing.message, u"Source was not found.");
    EXPECT_EQ(stateChanges.load(), 2);
}

// Separates three kinds of transform: all zeros, which is replaced by the natural extent; real
// values, which are kept; and a NaN, which is refused. Only the first two add an item, hence the
// final count of 2 events.
TEST_F(SourcePlacementExports, AConfiguredAddWithAZeroTransformIsSizedFromTheSourcesNaturalExtent)
{
    // A dynamic text box without an aspect ratio is 16:9 around 320 pixels of text.
    const std::u16string text = CreateSource(u"DynamicText", u"Ticker");
    ASSERT_FALSE(text.empty());
    stateChanges = 0;
    OrvexRuntimeCoreSceneItemSourceConfiguredArgs zero = Configured(text);
    zero.enabled = 0;
    const Outcome added = Take(orvex_runtime_core_add_source_to_scene_configured(runtime, &zero));
    ASSERT_EQ(added.code, ORVEX_RUNTIME_STATUS_SUCCESS) << Narrow(added.message);
    EXPECT_EQ(stateChanges.load(), 1);
    const PlacedSource ticker = *Source(u"Ticker");
    ASSERT_EQ(ticker.items.size(), 1u);
    EXPECT_FALSE(ticker.items.front().visible);
    // The box gets its size through the scale: 320 across and 320 * 9 / 16 = 180 down. The item is
    // hidden, which shows that the size is worked out whether or not the item is shown.
    EXPECT_EQ(ticker.items.front().scaleX, 320.0);
    EXPECT_EQ(ticker.items.front().scaleY, 180.0);

    // A given transform is stored as it is.
    OrvexRuntimeCoreSceneItemSourceConfiguredArgs given = Configured(text);
    given.x = 12;
    given.y = 34;
    given.sizeX = 1;
    given.sizeY = 1;
    given.rotationDegrees = 90;
    ASSERT_EQ(Code(orvex_runtime_core_add_source_to_scene_configured(runtime, &given)), ORVEX_RUNTIME_STATUS_SUCCESS);
    const PlacedSource twice = *Source(u"Ticker");
    ASSERT_EQ(twice.items.size(), 2u);
    // The order of the items in the snapshot is not relied upon. The second item is the one whose
    // id differs from the item read before this add.
    const PlacedItem& second =
        twice.items.front().id == ticker.items.front().id ? twice.items.back() : twice.items.front();
    EXPECT_TRUE(second.visible);
    EXPECT_EQ(second.x, 12.0);
    EXPECT_EQ(second.y, 34.0);
    EXPECT_EQ(second.rotation, 90.0);

    // A NaN is not a zero transform: the core refuses it and nothing is added.
    OrvexRuntimeCoreSceneItemSourceConfiguredArgs notANumber = Configured(text);
    // The other transform fields are still 0, so this single value decides. NaN compares unequal
    // to 0, which keeps the record from counting as a zero transform.
    notANumber.x = std::numeric_limits<double>::quiet_NaN();
    EXPECT_NE(Code(orvex_runtime_core_add_source_to_scene_configured(runtime, &notANumber)),
              ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(Source(u"Ticker")->items.size(), 2u);

    // A zero transform needs the layout and the source to measure.
    OrvexRuntimeCoreSceneItemSourceConfiguredArgs unknownLayout = Configured(text);
    unknownLayout.layoutId = u"missing-layout";
    const Outcome noLayout = Take(orvex_runtime_core_add_source_to_scene_configured(runtime, &unknownLayout));
    // The transform is zero here, so a size has to be worked out, and that fails for a layout that
    // does not exist. The message is about the placement geometry and does not name the layout.
    EXPECT_EQ(noLayout.code, ORVEX_RUNTIME_STATUS_NOT_FOUND);
    EXPECT_EQ(noLayout.message, u"Source placement geometry is unavailable.");
    EXPECT_EQ(Source(u"Ticker")->items.size(), 2u);
    EXPECT_EQ(stateChanges.load(), 2);
}

// Shows that accepted settings are not accepted for good: the same add succeeds while the image
// file exists and fails once it has been removed, although neither the record nor the stored
// source has changed.
TEST_F(SourcePlacementExports, AProviderJudgesTheStoredSettingsAgainWhenASourceIsPlacedOnceMore)
{
    const std::filesystem::path image = std::filesystem::path(database.Folder()) / "logo.png";
    WritePngHeader(image, 640, 480);
    // Kept in a variable because the setting only stores a pointer to the text, which must stay
    // valid during the create call.
    const std::u16string path = std::filesystem::path(image).u16string();
    const std::u16string logo = CreateSource(u"Image", u"Logo", {TextSetting(u"filePath", path.c_str())});
    ASSERT_FALSE(logo.empty());
    stateChanges = 0;

    OrvexRuntimeCoreSceneItemSourceArgs add{};
    add.size = sizeof(add);
    add.sceneId = sceneId.c_str();
    add.layoutId = layoutId.c_str();
    add.sourceId = logo.c_str();
    ASSERT_EQ(Code(orvex_runtime_core_add_source_to_scene(runtime, &add)), ORVEX_RUNTIME_STATUS_SUCCESS);

    // An image placed at its own size is left to the core, which draws it as the file.
    OrvexRuntimeCoreSceneItemSourceConfiguredArgs zero = Configured(logo);
    ASSERT_EQ(Code(orvex_runtime_core_add_source_to_scene_configured(runtime, &zero)), ORVEX_RUNTIME_STATUS_SUCCESS);
    // One event for the plain add and one for the configured add. Together they make the two items
    // that must still be there after the refusal.
    EXPECT_EQ(stateChanges.load(), 2);

    // Once its file is gone, the provider refuses the stored settings and nothing is added.
    std::filesystem::remove(image);
    // The record is the one that succeeded above, unchanged, so the missing file is the only
    // difference. The exact error code is left open; what counts is that the item and event counts
    // stay at 2.
    const Outcome refused = Take(orvex_runtime_core_add_source_to_scene(runtime, &add));
    EXPECT_NE(refused.code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(Source(u"Logo")->items.size(), 2u);
    EXPECT_EQ(stateChanges.load(), 2);
}

} // namespace
