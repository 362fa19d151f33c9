// Drawing tool presets as a host meets them: records judged before the handle, a Draw
// source's tool saved under a name of at most 128 characters, and a preset given back to
// a Draw source with its alpha and size as numbers.

#include "orvex/runtime/core_edits.h"
#include "tests/abi/core_edit_collection_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace OrvexLifecycleTest;
using OrvexCoreEditTest::Narrow;
using OrvexCoreEditTest::ViewText;

namespace
{

// Holds copies of a preset's values, so a test can go on using them after the snapshot they came
// from is disposed.
struct Preset
{
    std::u16string id;
    std::u16string name;
    std::uint32_t tool = 0;
    std::uint32_t color = 0;
    double alpha = 0.0;
    double size = 0.0;
};

// Adds the scene "Lesson" and a Draw source "Whiteboard" without any settings to the collection,
// which gives each test a source it can save a preset from.
class DrawToolPresetExports : public OrvexCoreEditTest::CollectionRuntime
{
protected:
    void SetUp() override
    {
        CollectionRuntime::SetUp();
        // An ASSERT that failed in the base setup returned from that function alone; without this
        // check the lines below would run without a usable collection id.
        if (HasFatalFailure())
        {
            return;
        }
        OrvexRuntimeCoreChildNameArgs scene{};
        scene.size = sizeof(scene);
        scene.parentId = collectionId.c_str();
        scene.name = u"Lesson";
        ASSERT_EQ(Code(orvex_runtime_core_create_scene(runtime, &scene)), ORVEX_RUNTIME_STATUS_SUCCESS);
        drawId = CreateSource(u"Draw", u"Whiteboard", {});
        ASSERT_FALSE(drawId.empty());
        // Creating the scene and the source are changes too, so the count restarts here and a test
        // sees just its own events.
        stateChanges = 0;
    }

    // A source placed in the scene "Lesson": presets take their tool only from Draw
    // sources that a scene of the collection shows.
    std::u16string CreateSource(const char16_t* type, const char16_t* name,
                                const std::vector<OrvexRuntimeCoreSourceSettingArg>& settings)
    {
        OrvexRuntimeCoreSourceInSceneCreateSettingsArgs args{};
        args.size = sizeof(args);
        // The scene is addressed by the name it was created with, although the field is called an
        // id.
        args.sceneId = u"Lesson";
        args.layoutId = layoutId.c_str();
        args.sourceType = type;
        args.name = name;
        args.enabled = 1;
        // An empty list is passed as null with a count of 0, because the data pointer of an empty
        // vector may or may not be null.
        args.settings = settings.empty() ? nullptr : settings.data();
        args.settingCount = settings.size();
        const Outcome created = Take(orvex_runtime_core_create_source_in_scene_with_settings(runtime, &args));
        // ASSERT cannot be used in a function that returns a value. After a failure the lookup
        // below finds no such source and the caller receives an empty id.
        EXPECT_EQ(created.code, ORVEX_RUNTIME_STATUS_SUCCESS) << Narrow(created.message);
        std::u16string id;
        OrvexRuntimeCoreDomainSnapshot snapshot{};
        snapshot.size = sizeof(snapshot);
        EXPECT_EQ(Code(orvex_runtime_core_get_domain_snapshot(runtime, &snapshot)), ORVEX_RUNTIME_STATUS_SUCCESS);
        for (std::uint64_t index = 0; index < snapshot.sourceCount; ++index)
        {
            // The new id is looked up by name in a fresh snapshot. Names used in one test must
            // therefore differ: with two equal names the later source would win.
            if (ViewText(snapshot.sources[index].name) == name)
            {
                id = ViewText(snapshot.sources[index].id);
            }
        }
        orvex_runtime_core_domain_snapshot_dispose(&snapshot);
        return id;
    }

    // Reads the presets from a new snapshot on each call, so the result shows the state at that
    // moment and keeps the order of the snapshot.
    std::vector<Preset> Presets()
    {
        std::vector<Preset> presets;
        OrvexRuntimeCoreDomainSnapshot snapshot{};
        snapshot.size = sizeof(snapshot);
        EXPECT_EQ(Code(orvex_runtime_core_get_domain_snapshot(runtime, &snapshot)), ORVEX_RUNTIME_STATUS_SUCCESS);
        for (std::uint64_t index = 0; index < snapshot.drawToolPresetCount; ++index)
        {
            const OrvexRuntimeCoreDrawToolPresetView& view = snapshot.drawToolPresets[index];
            presets.push_back({ViewText(view.id), ViewText(view.name), view.tool, view.toolColorRgba,
                               view.toolAlphaPercent, view.toolSizePixels});
        }
        orvex_runtime_core_domain_snapshot_dispose(&snapshot);
        return presets;
    }

    // The kind and number of a setting of the source, if it has one.
    std::optional<std::pair<std::uint32_t, double>> Setting(const std::u16string& sourceId, const std::u16string& key)
    {
        // Stays empty when the source or the key is not found, which keeps a missing setting apart
        // from one whose value is 0.
        std::optional<std::pair<std::uint32_t, double>> found;
        OrvexRuntimeCoreDomainSnapshot snapshot{};
        snapshot.size = sizeof(snapshot);
        EXPECT_EQ(Code(orvex_runtime_core_get_domain_snapshot(runtime, &snapshot)), ORVEX_RUNTIME_STATUS_SUCCESS);
        for (std::uint64_t index = 0; index < snapshot.sourceCount; ++index)
        {
            const OrvexRuntimeCoreSourceView& source = snapshot.sources[index];
            if (ViewText(source.id) != sourceId)
            {
                continue;
            }
            for (std::uint64_t setting = 0; setting < source.settingCount; ++setting)
            {
                const OrvexRuntimeCoreSourceSettingView& view = source.settings[setting];
                if (ViewText(view.key) == key)
                {
                    // The kind is returned next to the number, because a stored integer 10 and a
                    // stored double 10.0 would look the same after the conversion. Kinds other
                    // than INT64 are read from the double field.
                    found = {view.kind, view.kind == ORVEX_RUNTIME_CORE_SETTING_INT64
                                            ? static_cast<double>(view.int64Value)
                                            : view.doubleValue};
                }
            }
        }
        orvex_runtime_core_domain_snapshot_dispose(&snapshot);
        return found;
    }

    // Returns the whole outcome, since the tests compare the message of a refusal as well as its
    // code.
    Outcome Create(const std::u16string& sourceId, const std::u16string& name)
    {
        OrvexRuntimeCoreDrawToolPresetCreateArgs args{};
        args.size = sizeof(args);
        args.collectionId = collectionId.c_str();
        args.sourceId = sourceId.c_str();
        args.name = name.c_str();
        return Take(orvex_runtime_core_create_draw_tool_preset(runtime, &args));
    }

    std::u16string drawId;
};

TEST_F(DrawToolPresetExports, RecordsOutsideTheirContractAreRefusedBeforeTheHandle)
{
    // Has the id and kind of the live handle but a generation 7 higher, so the runtime no longer
    // accepts it. With a faulty record the answer must still be about the record, which shows that
    // the record is judged first.
    const OrvexRuntimeHandle stale{runtime.id, runtime.generation + 7, runtime.kind, 0};
    OrvexRuntimeCoreDrawToolPresetCreateArgs create{};
    create.size = sizeof(create);
    create.collectionId = collectionId.c_str();
    create.sourceId = drawId.c_str();
    create.name = u"Pen";
    OrvexRuntimeCoreDrawToolPresetSourceArgs both{};
    both.size = sizeof(both);
    // No preset with this id exists. That does not matter, as each case using this record is
    // refused for a null field before a preset is needed.
    both.presetId = u"dtp";
    both.sourceId = drawId.c_str();
    struct Case
    {
        const char* name;
        const char16_t* message;
        std::function<OrvexRuntimeStatus(OrvexRuntimeHandle)> call;
    };
    // Each case copies a good record and spoils one thing in it, so the refusal can be traced to
    // that one fault. Create, update, apply and remove each have their own message.
    const std::vector<Case> cases = {
        {"create without a name", u"Drawing tool preset could not be created.",
         [&](OrvexRuntimeHandle h)
         {
             auto args = create;
             args.name = nullptr;
             return orvex_runtime_core_create_draw_tool_preset(h, &args);
         }},
        {"create one byte long", u"Drawing tool preset could not be created.",
         [&](OrvexRuntimeHandle h)
         {
             auto args = create;
             args.size += 1;
             return orvex_runtime_core_create_draw_tool_preset(h, &args);
         }},
        {"update without a source", u"Drawing tool preset could not be updated.",
         [&](OrvexRuntimeHandle h)
         {
             auto args = both;
             args.sourceId = nullptr;
             return orvex_runtime_core_update_draw_tool_preset(h, &args);
         }},
        {"apply without a preset", u"Drawing tool preset could not be applied.",
         [&](OrvexRuntimeHandle h)
         {
             auto args = both;
             args.presetId = nullptr;
             return orvex_runtime_core_apply_draw_tool_preset(h, &args);
         }},
        {"remove without a record", u"Drawing tool preset could not be removed.",
         [&](OrvexRuntimeHandle h) { return orvex_runtime_core_remove_draw_tool_preset(h, nullptr); }},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        // The live handle shows that the fault alone is enough for a refusal, the stale one that
        // the fault is reported ahead of the handle.
        for (const OrvexRuntimeHandle handle : {runtime, stale})
        {
            const Outcome outcome = Take(test.call(handle));
            EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
            EXPECT_EQ(outcome.message, test.message);
        }
    }
    // A refused call may leave neither a preset nor an event behind.
    EXPECT_TRUE(Presets().empty());
    EXPECT_EQ(stateChanges.load(), 0);
}

TEST_F(DrawToolPresetExports, PresetsAreNamedOnceAndGiveTheirToolBack)
{
    // A Draw source without tool settings gives the default tool.
    const Outcome longest = Create(drawId, std::u16string(128, u'n'));
    // 128 characters is the longest name accepted; the next attempt, with 129, is refused.
    ASSERT_EQ(longest.code, ORVEX_RUNTIME_STATUS_SUCCESS) << Narrow(longest.message);
    EXPECT_EQ(stateChanges.load(), 1);
    std::vector<Preset> presets = Presets();
    ASSERT_EQ(presets.size(), 1u);
    // The source has no tool settings, so the preset holds the defaults. Comparing the doubles
    // exactly works because 100.0 and 10.0 have exact binary forms.
    EXPECT_EQ(presets.front().tool, 1u);
    EXPECT_EQ(presets.front().color, 0xFF0000FFu);
    EXPECT_EQ(presets.front().alpha, 100.0);
    EXPECT_EQ(presets.front().size, 10.0);

    const Outcome tooLong = Create(drawId, std::u16string(129, u'n'));
    EXPECT_EQ(tooLong.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(tooLong.message, u"Drawing tool preset names are limited to 128 characters.");

    ASSERT_EQ(Create(drawId, u"pen").code, ORVEX_RUNTIME_STATUS_SUCCESS);
    // Differs from the existing "pen" in case alone and is still refused, so names are compared
    // without regard to case.
    const Outcome taken = Create(drawId, u"Pen");
    EXPECT_EQ(taken.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(taken.message, u"A drawing tool preset with this name already exists in this collection.");
    // Two of the four attempts succeeded, the 128-character name and "pen", and each raised one
    // event. The count has to be read before the next source is created, because that is a change
    // as well.
    EXPECT_EQ(stateChanges.load(), 2);
    const std::u16string solid = CreateSource(u"Solid", u"Backdrop", {});
    // A Solid source has no drawing tool to save, so the name "Marker" is not stored and the
    // number of presets stays at 2.
    EXPECT_EQ(Create(solid, u"Marker").code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(Presets().size(), 2u);

    // Given to a Draw source whose tool held integers, alpha and size come back as numbers.
    OrvexRuntimeCoreSourceSettingArg size{};
    size.size = sizeof(size);
    size.key = u"toolSize";
    size.kind = ORVEX_RUNTIME_CORE_SETTING_INT64;
    // The size is stored as the integer 40, so that applying the preset has to change both the
    // kind and the value.
    size.int64Value = 40;
    const std::u16string second = CreateSource(u"Draw", u"Second board", {size});
    ASSERT_FALSE(second.empty());
    std::u16string penId;
    for (const Preset& preset : Presets())
    {
        // The preset is found under the exact spelling it was created with. The id is kept in a
        // local string because the records below point into it.
        if (preset.name == u"pen")
        {
            penId = preset.id;
        }
    }
    OrvexRuntimeCoreDrawToolPresetSourceArgs apply{};
    apply.size = sizeof(apply);
    apply.presetId = penId.c_str();
    apply.sourceId = second.c_str();
    // Applying copies from the preset to the source. The update further down takes the same record
    // and copies the other way.
    ASSERT_EQ(Code(orvex_runtime_core_apply_draw_tool_preset(runtime, &apply)), ORVEX_RUNTIME_STATUS_SUCCESS);
    // The integer 40 has become the double 10.0, the default size that "pen" was saved with. The
    // second board had no alpha setting at all, and applying the preset added one.
    EXPECT_EQ(Setting(second, u"toolSize"), std::make_pair(ORVEX_RUNTIME_CORE_SETTING_DOUBLE, 10.0));
    EXPECT_EQ(Setting(second, u"toolAlpha"), std::make_pair(ORVEX_RUNTIME_CORE_SETTING_DOUBLE, 100.0));

    // Updating the preset from the second board takes its tool over.
    ASSERT_EQ(Code(orvex_runtime_core_update_draw_tool_preset(runtime, &apply)), ORVEX_RUNTIME_STATUS_SUCCESS);
    OrvexRuntimeCoreEntityIdArgs remove{};
    remove.size = sizeof(remove);
    remove.id = penId.c_str();
    ASSERT_EQ(Code(orvex_runtime_core_remove_draw_tool_preset(runtime, &remove)), ORVEX_RUNTIME_STATUS_SUCCESS);
    // What remains is the preset with the 128-character name.
    EXPECT_EQ(Presets().size(), 1u);
    // Removing the same id again reports that it is not there instead of succeeding a second time.
    EXPECT_EQ(Code(orvex_runtime_core_remove_draw_tool_preset(runtime, &remove)), ORVEX_RUNTIME_STATUS_NOT_FOUND);
}

} // namespace
