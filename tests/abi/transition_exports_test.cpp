// Studio mode and scene selection through the exports, on a runtime set up with one
// collection.

#include "orvex/runtime/core_domain.h"
#include "orvex/runtime/core_edits.h"
#include "orvex/runtime/transitions.h"
#include "tests/abi/core_edit_collection_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{

using OrvexCoreEditTest::ViewText;
using OrvexLifecycleTest::Code;
using OrvexLifecycleTest::Take;

// Calls the studio mode and scene selection exports, then judges them by a snapshot read back
// afterwards instead of by their status alone. The tests share the runtime, collectionId and
// stateChanges counter that the base fixture provides. CreateScene supplies a second scene to
// select, and Read turns the exported snapshot into owned values. Refused calls must leave both
// the snapshot and the counter as they were.
class TransitionExports : public OrvexCoreEditTest::CollectionRuntime
{
protected:
    struct Studio
    {
        bool enabled = false;
        // Kept as the raw exported numbers, in the order auto transition, duplicate scene,
        // duplicate sources, swap, so a test can check all four in one loop.
        std::uint32_t options[4] = {};
        std::u16string preview;
        std::u16string program;
    };

    // Failures are recorded with EXPECT because gtest's ASSERT macros return without a value and
    // cannot be used in a function that returns one.
    Studio Read()
    {
        OrvexRuntimeStudioTransitionSnapshot snapshot{};
        snapshot.size = sizeof(snapshot);
        EXPECT_EQ(Code(orvex_runtime_studio_transition_snapshot(runtime, &snapshot)), ORVEX_RUNTIME_STATUS_SUCCESS);
        Studio studio;
        studio.enabled = snapshot.studioModeEnabled != 0;
        studio.options[0] = snapshot.autoTransitionEnabled;
        studio.options[1] = snapshot.duplicateScene;
        studio.options[2] = snapshot.duplicateSources;
        studio.options[3] = snapshot.swapPreviewProgramScenesAfterTransition;
        studio.preview = ViewText(snapshot.previewSceneId);
        studio.program = ViewText(snapshot.programSceneId);
        // Both ids are already copied into owned strings here, so the returned Studio does not
        // depend on the snapshot.
        orvex_runtime_studio_transition_snapshot_dispose(&snapshot);
        return studio;
    }

    // The create call yields only a status, so the id is found by looking the name up in a fresh
    // domain snapshot. The loop does not stop at a match: with duplicate names the last one wins,
    // and with no match the result is empty.
    std::u16string CreateScene(const char16_t* name)
    {
        OrvexRuntimeCoreChildNameArgs create{};
        create.size = sizeof(create);
        create.parentId = collectionId.c_str();
        create.name = name;
        EXPECT_EQ(Code(orvex_runtime_core_create_scene(runtime, &create)), ORVEX_RUNTIME_STATUS_SUCCESS);
        OrvexRuntimeCoreDomainSnapshot snapshot{};
        snapshot.size = sizeof(snapshot);
        EXPECT_EQ(Code(orvex_runtime_core_get_domain_snapshot(runtime, &snapshot)), ORVEX_RUNTIME_STATUS_SUCCESS);
        std::u16string id;
        for (std::uint64_t index = 0; index < snapshot.sceneCount; ++index)
        {
            if (ViewText(snapshot.scenes[index].name) == name)
            {
                id = ViewText(snapshot.scenes[index].id);
            }
        }
        orvex_runtime_core_domain_snapshot_dispose(&snapshot);
        return id;
    }
};

// Five faulty records each go to the live and the stale handle. Getting the same code and message
// from both shows that the record is judged before the handle.
TEST_F(TransitionExports, RecordsOutsideTheirContractAreRefusedBeforeTheHandle)
{
    // Same id and kind as the live handle, but another generation.
    const OrvexRuntimeHandle stale{runtime.id, runtime.generation + 7, runtime.kind, 0};
    OrvexRuntimeCoreSceneSelectArgs select{};
    select.size = sizeof(select);
    OrvexRuntimeCoreSceneSelectArgs wrongSize = select;
    wrongSize.size = 23;
    // A scene is filled in so that the size is the only fault.
    wrongSize.sceneId = u"scene";
    OrvexRuntimeStudioModeOptionsArgs reserved{};
    reserved.size = sizeof(reserved);
    reserved.reserved = 1;
    OrvexRuntimeStudioModeOptionsArgs shortOptions{};
    shortOptions.size = 20;
    struct Case
    {
        const char* name;
        const char16_t* message;
        std::function<OrvexRuntimeStatus(OrvexRuntimeHandle)> call;
    };
    // The contract sentences name the interface, so they reach the host masked.
    const char16_t* masked = u"Request could not be completed.";
    const Case cases[] = {
        {"preview null", masked, [](OrvexRuntimeHandle h) { return orvex_runtime_core_set_preview_scene(h, nullptr); }},
        {"preview no scene", masked,
         [&](OrvexRuntimeHandle h) { return orvex_runtime_core_set_preview_scene(h, &select); }},
        {"program size", masked,
         [&](OrvexRuntimeHandle h) { return orvex_runtime_core_set_program_scene(h, &wrongSize); }},
        {"options reserved", u"Studio Mode options could not be applied.",
         [&](OrvexRuntimeHandle h) { return orvex_runtime_studio_mode_options_set(h, &reserved); }},
        {"options size", u"Studio Mode options could not be applied.",
         [&](OrvexRuntimeHandle h) { return orvex_runtime_studio_mode_options_set(h, &shortOptions); }},
    };
    for (const Case& c : cases)
    {
        for (const OrvexRuntimeHandle handle : {runtime, stale})
        {
            const OrvexLifecycleTest::Outcome outcome = Take(c.call(handle));
            EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT) << c.name;
            EXPECT_EQ(outcome.message, c.message) << c.name;
        }
    }
    // Enabling takes no record, so here the handle itself has to cause the refusal.
    EXPECT_NE(Code(orvex_runtime_studio_mode_enable(stale)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_FALSE(Read().enabled);
    EXPECT_EQ(stateChanges.load(), 0);
}

TEST_F(TransitionExports, StudioModeGoesOnAndOffAndEachChangeIsAnnounced)
{
    ASSERT_EQ(Code(orvex_runtime_studio_mode_enable(runtime)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_TRUE(Read().enabled);
    // Read right after the call, so the announcement must have arrived by the time the export
    // returns.
    EXPECT_EQ(stateChanges.load(), 1);
    ASSERT_EQ(Code(orvex_runtime_studio_mode_disable(runtime)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_FALSE(Read().enabled);
    EXPECT_EQ(stateChanges.load(), 2);
}

TEST_F(TransitionExports, AnyNonZeroOptionIsOn)
{
    OrvexRuntimeStudioModeOptionsArgs options{};
    options.size = sizeof(options);
    options.autoTransition = 15;
    options.duplicateScene = 1;
    // This value and the 2 below have a clear lowest bit, so testing that bit alone would read
    // them as off.
    options.duplicateSources = 0x80000000u;
    options.swapAfterTransition = 2;
    ASSERT_EQ(Code(orvex_runtime_studio_mode_options_set(runtime, &options)), ORVEX_RUNTIME_STATUS_SUCCESS);
    Studio studio = Read();
    for (const std::uint32_t option : studio.options)
    {
        EXPECT_NE(option, 0u);
    }
    // Clearing after everything was on proves that zeros overwrite the earlier choice and are not
    // just the defaults.
    options = {};
    options.size = sizeof(options);
    ASSERT_EQ(Code(orvex_runtime_studio_mode_options_set(runtime, &options)), ORVEX_RUNTIME_STATUS_SUCCESS);
    studio = Read();
    for (const std::uint32_t option : studio.options)
    {
        EXPECT_EQ(option, 0u);
    }
}

TEST_F(TransitionExports, ProgramAndPreviewScenesAreChosen)
{
    const std::u16string intro = CreateScene(u"Intro");
    ASSERT_FALSE(intro.empty());
    const std::u16string before = Read().program;
    // If Intro were already the program, selecting it would change nothing and prove nothing.
    ASSERT_NE(before, intro);

    OrvexRuntimeCoreSceneSelectArgs select{};
    select.size = sizeof(select);
    select.sceneId = intro.c_str();
    // Drops whatever creating the scene announced, so the 1 expected below belongs to the program
    // change.
    stateChanges = 0;
    ASSERT_EQ(Code(orvex_runtime_core_set_program_scene(runtime, &select)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(Read().program, intro);
    EXPECT_EQ(stateChanges.load(), 1);

    // In studio mode a scene becomes the preview and the program stays.
    select.sceneId = before.c_str();
    ASSERT_EQ(Code(orvex_runtime_studio_mode_enable(runtime)), ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_EQ(Code(orvex_runtime_core_set_preview_scene(runtime, &select)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(Read().preview, before);
    EXPECT_EQ(Read().program, intro);

    // The record is well formed, so an unknown id gives NOT_FOUND, not INVALID_ARGUMENT.
    select.sceneId = u"no-such-scene";
    EXPECT_EQ(Code(orvex_runtime_core_set_program_scene(runtime, &select)), ORVEX_RUNTIME_STATUS_NOT_FOUND);
}

} // namespace
