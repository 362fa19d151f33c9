// A scene's own transitions and settings, the Auto Switcher editors and the transition
// sounds through the exports, on a runtime set up with one collection.

#include "orvex/runtime/core_domain.h"
#include "orvex/runtime/core_edits.h"
#include "orvex/runtime/transitions.h"
#include "tests/abi/abi_test_support.h"
#include "tests/abi/core_edit_collection_fixture.h"
#include "tests/abi/saved_transition_record.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{

using OrvexCoreEditTest::Narrow;
using OrvexCoreEditTest::ViewText;
using OrvexLifecycleTest::Code;
using OrvexLifecycleTest::Take;

// Scene() fills this by position, so the field order must match the list there. Swapping two
// fields of the same type would still compile and would mix up the values.
struct SceneTransitions
{
    std::u16string transition;
    std::u16string content;
    std::u16string spotlight;
    std::uint32_t durationMs = 0;
    std::uint32_t spotlightMs = 0;
    std::uint32_t margin = 0;
    std::uint32_t padding = 0;
    std::u16string name;
    bool acceptDrop = false;
};

// Filled by position in Switchers(), so a new or moved field needs the same change there.
struct SwitcherItem
{
    std::u16string id;
    std::u16string scene;
    std::uint32_t durationMs = 0;
    std::uint32_t startingPositionMs = 0;
    std::uint32_t transitionKind = 0;
    std::uint32_t transitionMs = 0;
};

struct Switcher
{
    std::u16string id;
    std::u16string name;
    std::vector<SwitcherItem> items;
};

class TransitionConfigurationExports : public OrvexCoreEditTest::CollectionRuntime
{
protected:
    // A fatal failure in the base SetUp only returns from that function, so it has to be checked
    // here. Otherwise the scenes and the transition would be created on a runtime that is not
    // ready. The three ids are read back from snapshots and serve as the starting data of the
    // tests.
    void SetUp() override
    {
        CollectionRuntime::SetUp();
        if (HasFatalFailure())
        {
            return;
        }
        intro = CreateScene(u"Intro");
        outro = CreateScene(u"Outro");
        fade = CreateTransition(u"Soft", ORVEX_RUNTIME_TRANSITION_FADE, 800);
    }

    // Takes a fresh snapshot, lends it to the reader and disposes of it afterwards. The reader
    // must copy what it wants to keep, because views into the snapshot are not valid after the
    // dispose. The result goes through a callback because ASSERT_EQ needs a function that returns
    // void. When the snapshot fails, the reader is not called and the caller keeps its default
    // values.
    template <typename Read> void WithSnapshot(Read&& read)
    {
        OrvexRuntimeCoreDomainSnapshot snapshot{};
        snapshot.size = sizeof(snapshot);
        ASSERT_EQ(Code(orvex_runtime_core_get_domain_snapshot(runtime, &snapshot)), ORVEX_RUNTIME_STATUS_SUCCESS);
        read(snapshot);
        orvex_runtime_core_domain_snapshot_dispose(&snapshot);
    }

    // The create call hands back no id, so the new scene is looked up by name in a snapshot taken
    // afterwards. Names should be unique within a test, since the last match wins. The result is
    // empty when nothing matches.
    std::u16string CreateScene(const char16_t* name)
    {
        OrvexRuntimeCoreChildNameArgs create{};
        create.size = sizeof(create);
        create.parentId = collectionId.c_str();
        create.name = name;
        // EXPECT and not ASSERT, because a function that returns a value cannot use the fatal
        // form. After a failure the lookup still runs.
        EXPECT_EQ(Code(orvex_runtime_core_create_scene(runtime, &create)), ORVEX_RUNTIME_STATUS_SUCCESS);
        std::u16string id;
        WithSnapshot(
            [&](const OrvexRuntimeCoreDomainSnapshot& snapshot)
            {
                for (std::uint64_t index = 0; index < snapshot.sceneCount; ++index)
                {
                    if (ViewText(snapshot.scenes[index].name) == name)
                    {
                        id = ViewText(snapshot.scenes[index].id);
                    }
                }
            });
        return id;
    }

    // Works like CreateScene(): create first, then find the id by name. The duration given here
    // belongs to the saved transition, and a scene that uses it can store another one.
    std::u16string CreateTransition(const char16_t* name, std::uint32_t kind, std::uint32_t durationMs)
    {
        OrvexRuntimeCoreSavedSceneTransitionMutationArgs args =
            OrvexTransitionTest::SavedTransitionRecord(collectionId.c_str(), name, kind, durationMs);
        EXPECT_EQ(Code(orvex_runtime_core_create_saved_scene_transition(runtime, &args)), ORVEX_RUNTIME_STATUS_SUCCESS);
        std::u16string id;
        WithSnapshot(
            [&](const OrvexRuntimeCoreDomainSnapshot& snapshot)
            {
                for (std::uint64_t index = 0; index < snapshot.savedSceneTransitionCount; ++index)
                {
                    if (ViewText(snapshot.savedSceneTransitions[index].name) == name)
                    {
                        id = ViewText(snapshot.savedSceneTransitions[index].id);
                    }
                }
            });
        return id;
    }

    // Each call takes a new snapshot, so two calls around an edit show the state before and after
    // it. An id that matches no scene gives a default record with empty strings and zeros.
    SceneTransitions Scene(const std::u16string& id)
    {
        SceneTransitions read;
        WithSnapshot(
            [&](const OrvexRuntimeCoreDomainSnapshot& snapshot)
            {
                for (std::uint64_t index = 0; index < snapshot.sceneCount; ++index)
                {
                    const OrvexRuntimeCoreSceneView& scene = snapshot.scenes[index];
                    if (ViewText(scene.id) == id)
                    {
                        // The order here follows the fields of SceneTransitions. The core's
                        // acceptDrop number becomes a bool, so a value other than 0 counts as
                        // true.
                        read = {ViewText(scene.transitionId),
                                ViewText(scene.contentTransitionId),
                                ViewText(scene.spotlightTransitionId),
                                scene.durationMilliseconds,
                                scene.spotlightDurationMilliseconds,
                                scene.autoArrangeMargin,
                                scene.autoArrangePadding,
                                ViewText(scene.name),
                                scene.acceptDrop != 0};
                    }
                }
            });
        return read;
    }

    // Copies the switchers with their items, in the order of the snapshot, so the result stays
    // usable after the snapshot is gone. Tests that read index 0 first make sure that there is
    // just one switcher.
    std::vector<Switcher> Switchers()
    {
        std::vector<Switcher> switchers;
        WithSnapshot(
            [&](const OrvexRuntimeCoreDomainSnapshot& snapshot)
            {
                for (std::uint64_t index = 0; index < snapshot.autoSwitcherCount; ++index)
                {
                    const OrvexRuntimeCoreAutoSwitcherView& view = snapshot.autoSwitchers[index];
                    Switcher switcher{ViewText(view.id), ViewText(view.name), {}};
                    for (std::uint64_t item = 0; item < view.itemCount; ++item)
                    {
                        const OrvexRuntimeCoreAutoSwitcherItemView& row = view.items[item];
                        // The kind and duration come from the transition stored inside the row,
                        // not from the row's own duration, which is the time spent on the scene.
                        switcher.items.push_back({ViewText(row.id), ViewText(row.sceneId), row.durationMilliseconds,
                                                  row.startingPositionMilliseconds, row.transition.transitionKind,
                                                  row.transition.durationMilliseconds});
                    }
                    switchers.push_back(std::move(switcher));
                }
            });
        return switchers;
    }

    // Builds an item that the core accepts, so that a test can spoil or change one field at a
    // time. The item keeps a pointer into the scene string, so that string must stay alive and
    // unchanged until the export has been called. The display order stays 0.
    OrvexRuntimeCoreAutoSwitcherItemMutationArgs Item(const std::u16string& scene, std::uint32_t durationMs)
    {
        OrvexRuntimeCoreAutoSwitcherItemMutationArgs item{};
        item.size = sizeof(item);
        item.sceneId = scene.c_str();
        item.isEnabled = 1;
        item.durationMs = durationMs;
        // This is the duration the item asks for. The nested record below is created with 0, so
        // the two must not be confused when a test changes a transition's length.
        item.transitionDurationMs = 500;
        item.transition =
            OrvexTransitionTest::SavedTransitionRecord(collectionId.c_str(), nullptr, ORVEX_RUNTIME_TRANSITION_CUT, 0);
        // An item's nested transition has to be inactive. The refusal test sets this field back to
        // 1 and expects an invalid argument.
        item.transition.isActive = 0;
        item.displayType = 1;
        return item;
    }

    // The result borrows the name and the item array. Both must outlive the export call, and the
    // vector must not grow in between, because that could move its rows and leave the pointer
    // stale.
    OrvexRuntimeCoreAutoSwitcherMutationArgs
    Mutation(const char16_t* name, const std::vector<OrvexRuntimeCoreAutoSwitcherItemMutationArgs>& items)
    {
        OrvexRuntimeCoreAutoSwitcherMutationArgs args{};
        args.size = sizeof(args);
        args.collectionId = collectionId.c_str();
        args.name = name;
        // An empty list is passed as a null pointer with a count of 0, whatever data() would
        // return for an empty vector.
        args.items = items.empty() ? nullptr : items.data();
        args.itemCount = items.size();
        return args;
    }

    std::u16string intro;
    std::u16string outro;
    std::u16string fade;
};

// Starts from a record with no flags and no transition ids, so each test sets only the part it is
// about. The scene string must outlive the record, which holds a pointer into it.
OrvexRuntimeCoreSceneTransitionArgs SceneTransitionArgs(const std::u16string& scene)
{
    OrvexRuntimeCoreSceneTransitionArgs args{};
    args.size = sizeof(args);
    args.sceneId = scene.c_str();
    return args;
}

TEST_F(TransitionConfigurationExports, ASceneTransitionIsSetKeptAndClearedByTheRecordsRules)
{
    OrvexRuntimeCoreSceneTransitionArgs flagged = SceneTransitionArgs(intro);
    // The value 8 is not an accepted flag. The scene id is valid, so the flag is what gets the
    // record refused.
    flagged.flags = 8;
    const OrvexLifecycleTest::Outcome refused = Take(orvex_runtime_core_set_scene_transition(runtime, &flagged));
    EXPECT_EQ(refused.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(refused.message, u"Scene transition could not be changed.");

    // Blanks around the id are trimmed before it is looked up.
    const std::u16string padded = u"  " + fade + u" ";
    OrvexRuntimeCoreSceneTransitionArgs set = SceneTransitionArgs(intro);
    set.transitionId = padded.c_str();
    set.flags = ORVEX_RUNTIME_SCENE_TRANSITION_DURATION;
    // The fade was saved with 800 ms. The flag makes the scene store its own 1200 ms instead.
    set.transitionDurationMs = 1200;
    ASSERT_EQ(Code(orvex_runtime_core_set_scene_transition(runtime, &set)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(Scene(intro).transition, fade);
    EXPECT_EQ(Scene(intro).durationMs, 1200u);
    EXPECT_GT(stateChanges.load(), 0) << "a change is announced";
    EXPECT_EQ(Scene(intro).spotlightMs, 300u) << "a spotlight duration of 0 becomes 300 ms";

    // Both the scene transition id and the flags are empty here. Because a content transition is
    // given, the call does not count as a request to clear.
    OrvexRuntimeCoreSceneTransitionArgs contentOnly = SceneTransitionArgs(intro);
    contentOnly.contentTransitionId = fade.c_str();
    ASSERT_EQ(Code(orvex_runtime_core_set_scene_transition(runtime, &contentOnly)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(Scene(intro).content, fade);
    EXPECT_EQ(Scene(intro).transition, fade) << "a content transition alone leaves the scene transition";

    // Built by hand and not with CreateTransition(), because the record has to be made inactive
    // before it is sent. The core stores an inactive transition and lists it in the snapshot, but
    // does not let a scene use it.
    OrvexRuntimeCoreSavedSceneTransitionMutationArgs inactive =
        OrvexTransitionTest::SavedTransitionRecord(collectionId.c_str(), u"Gone", ORVEX_RUNTIME_TRANSITION_FADE, 500);
    inactive.isActive = 0;
    ASSERT_EQ(Code(orvex_runtime_core_create_saved_scene_transition(runtime, &inactive)), ORVEX_RUNTIME_STATUS_SUCCESS);
    std::u16string gone;
    WithSnapshot(
        [&](const OrvexRuntimeCoreDomainSnapshot& snapshot)
        {
            for (std::uint64_t index = 0; index < snapshot.savedSceneTransitionCount; ++index)
            {
                if (ViewText(snapshot.savedSceneTransitions[index].name) == u"Gone")
                {
                    gone = ViewText(snapshot.savedSceneTransitions[index].id);
                }
            }
        });
    // Without an id, the next call would test an empty transition id and not an inactive
    // transition.
    ASSERT_FALSE(gone.empty());
    OrvexRuntimeCoreSceneTransitionArgs toInactive = SceneTransitionArgs(intro);
    toInactive.transitionId = gone.c_str();
    const OrvexLifecycleTest::Outcome missing = Take(orvex_runtime_core_set_scene_transition(runtime, &toInactive));
    EXPECT_EQ(missing.code, ORVEX_RUNTIME_STATUS_NOT_FOUND);
    EXPECT_EQ(Scene(intro).transition, fade) << "a failed edit changes nothing";

    // Nothing but the scene (or only the scene transition's duration) clears it.
    OrvexRuntimeCoreSceneTransitionArgs durationOnly = SceneTransitionArgs(intro);
    durationOnly.flags = ORVEX_RUNTIME_SCENE_TRANSITION_DURATION;
    durationOnly.transitionDurationMs = 700;
    // With no transition id of either kind, the call clears the scene transition even though a
    // duration is given. The content transition set earlier stays, so clearing touches only one of
    // the two.
    ASSERT_EQ(Code(orvex_runtime_core_set_scene_transition(runtime, &durationOnly)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(Scene(intro).transition, u"");
    EXPECT_EQ(Scene(intro).content, fade);
}

TEST_F(TransitionConfigurationExports, SceneSettingsUnpackTheirSettingsWordAndRefuseOutOfRangeRecords)
{
    OrvexRuntimeCoreSceneSettingsArgs args{};
    args.size = sizeof(args);
    args.sceneId = intro.c_str();
    args.name = u"Opening";
    args.transitionId = fade.c_str();
    // One word carries the refuse-drops bit and both layout numbers. The number 2047 is eleven one
    // bits, so a field cut to ten bits would read back as 1023 and fail the checks below.
    args.flags = ORVEX_RUNTIME_SCENE_SETTINGS_REFUSE_DROPS | (2047u << ORVEX_RUNTIME_SCENE_SETTINGS_MARGIN_SHIFT) |
                 (2047u << ORVEX_RUNTIME_SCENE_SETTINGS_PADDING_SHIFT);

    // Each pass spoils one field: first scene type 4 with a valid duration switch, then type 0
    // with a switch of 2. The rest of the record is good, as the same args succeed further down.
    for (const auto& [type, has] : {std::pair<std::uint32_t, std::uint32_t>{4, 0}, {0, 2}})
    {
        OrvexRuntimeCoreSceneSettingsArgs bad = args;
        bad.sceneType = type;
        bad.hasContentTransitionDuration = has;
        EXPECT_EQ(Code(orvex_runtime_core_set_scene_settings(runtime, &bad)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT)
            << type << " " << has;
    }
    // The refused records carried the name "Opening", so the old name shows that none of their
    // fields were applied.
    EXPECT_EQ(Scene(intro).name, u"Intro");

    ASSERT_EQ(Code(orvex_runtime_core_set_scene_settings(runtime, &args)), ORVEX_RUNTIME_STATUS_SUCCESS);
    const SceneTransitions stored = Scene(intro);
    EXPECT_EQ(stored.name, u"Opening");
    EXPECT_EQ(stored.transition, fade);
    EXPECT_EQ(stored.margin, 2047u);
    EXPECT_EQ(stored.padding, 2047u);
    EXPECT_FALSE(stored.acceptDrop) << "the refuse-drops bit reaches the core inverted";

    // A null id clears the transition here. The scene transition export behaves differently:
    // there, a null id next to a content transition leaves the stored one alone.
    args.transitionId = nullptr;
    args.flags = 0;
    ASSERT_EQ(Code(orvex_runtime_core_set_scene_settings(runtime, &args)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(Scene(intro).transition, u"") << "the settings page always applies its transition";
    EXPECT_TRUE(Scene(intro).acceptDrop);
}

TEST_F(TransitionConfigurationExports, AutoSwitcherRecordsOutsideTheirContractAreRefused)
{
    const std::vector<OrvexRuntimeCoreAutoSwitcherItemMutationArgs> one{Item(intro, 1000)};
    // The update field picks the export and with it the expected message. The change function
    // receives a good record together with its items and breaks one rule.
    struct Case
    {
        const char* name;
        bool update;
        // The record already points at the vector's rows when this runs, so a change to a row
        // reaches the export. A change must not add or remove rows, as the pointer and the count
        // would no longer fit.
        std::function<void(OrvexRuntimeCoreAutoSwitcherMutationArgs&,
                           std::vector<OrvexRuntimeCoreAutoSwitcherItemMutationArgs>&)>
            change;
    };
    // No switcher has this id. The update cases still expect an invalid argument, so the answer
    // must come from the record and not from a failed lookup.
    const std::u16string someId = u"asw1";
    // The flag rows combine bits: 3 is 1 + 2 and 5 is 4 + 1. The size row spoils the second item,
    // which shows that the check goes past the first one. The row without items keeps its count of
    // 2, so a null array with a count above 0 is refused.
    const Case cases[] = {
        {"loop with a run trigger", false, [](auto& a, auto&) { a.loop = 1, a.runTrigger = 1; }},
        {"run trigger 3", false, [](auto& a, auto&) { a.runTrigger = 3; }},
        {"flags on create", false, [](auto& a, auto&) { a.flags = 1; }},
        {"null name", false, [](auto& a, auto&) { a.name = nullptr; }},
        {"update scope 3", true, [](auto& a, auto&) { a.flags = 3; }},
        {"update flag 8", true, [](auto& a, auto&) { a.flags = 8; }},
        {"restricted scope 1", true, [](auto& a, auto&) { a.flags = 5; }},
        {"items missing", false, [](auto& a, auto&) { a.items = nullptr; }},
        {"active item transition", false, [](auto&, auto& items) { items[0].transition.isActive = 1; }},
        {"display type 0", false, [](auto&, auto& items) { items[0].displayType = 0; }},
        {"display type 5", false, [](auto&, auto& items) { items[0].displayType = 5; }},
        {"item reserved", false, [](auto&, auto& items) { items[0].reserved = 1; }},
        {"second item size", false, [](auto&, auto& items) { items[1].size = 591; }},
        {"transition collection", false, [](auto&, auto& items) { items[0].transition.collectionId = nullptr; }},
        {"transition kind", false, [](auto&, auto& items) { items[0].transition.transitionKind = 11; }},
    };
    for (const Case& c : cases)
    {
        // The items and the record are built anew for each case, so one case's change does not
        // reach the next.
        std::vector<OrvexRuntimeCoreAutoSwitcherItemMutationArgs> items{Item(intro, 1000), Item(outro, 1000)};
        OrvexRuntimeCoreAutoSwitcherMutationArgs args = Mutation(u"Show", items);
        if (c.update)
        {
            args.autoSwitcherId = someId.c_str();
        }
        c.change(args, items);
        const OrvexLifecycleTest::Outcome outcome =
            Take(c.update ? orvex_runtime_core_update_auto_switcher(runtime, &args)
                          : orvex_runtime_core_create_auto_switcher(runtime, &args));
        EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT) << c.name;
        EXPECT_EQ(outcome.message,
                  c.update ? u"Auto Switcher could not be updated." : u"Auto Switcher could not be created.")
            << c.name;
    }
    EXPECT_TRUE(Switchers().empty());

    // The counterpart to the first case. Looping with the run trigger left at 0 is accepted, so it
    // is the combination with trigger 1 that is refused.
    OrvexRuntimeCoreAutoSwitcherMutationArgs manualLoop = Mutation(u"Loop", one);
    manualLoop.loop = 1;
    EXPECT_EQ(Code(orvex_runtime_core_create_auto_switcher(runtime, &manualLoop)), ORVEX_RUNTIME_STATUS_SUCCESS);
}

TEST_F(TransitionConfigurationExports, TheCoreKeepsItemDurationsScenesNamesAndTransitionsWithinTheirRules)
{
    struct Case
    {
        std::uint32_t durationMs;
        bool stored;
    };
    // Both ends of the range are allowed: 100 ms is 0.1 seconds and 3600000 ms is 3600 seconds.
    // One millisecond outside either end, 99 or 3600001, is refused.
    for (const Case c : {Case{99, false}, Case{3600001, false}, Case{100, true}, Case{3600000, true}})
    {
        const std::vector<OrvexRuntimeCoreAutoSwitcherItemMutationArgs> items{Item(intro, c.durationMs)};
        // Held in a variable because the record keeps only a pointer to the name. The duration
        // makes each name different.
        const std::u16string name = u"Hold " + OrvexLifecycleTest::U16(std::to_string(c.durationMs));
        OrvexRuntimeCoreAutoSwitcherMutationArgs args = Mutation(name.c_str(), items);
        const OrvexLifecycleTest::Outcome outcome = Take(orvex_runtime_core_create_auto_switcher(runtime, &args));
        if (c.stored)
        {
            EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_SUCCESS) << c.durationMs << Narrow(outcome.message);
        }
        else
        {
            EXPECT_EQ(outcome.message, u"Duration must be between 0.1 and 3600 seconds.") << c.durationMs;
        }
    }
    // Two of the four durations were in range, so the refused ones left nothing behind. The check
    // for two items on one scene below counts from this number.
    EXPECT_EQ(Switchers().size(), 2u);

    // The durations differ, so it is the repeated scene alone that makes the second item a
    // duplicate.
    const std::vector<OrvexRuntimeCoreAutoSwitcherItemMutationArgs> twice{Item(intro, 1000), Item(intro, 2000)};
    OrvexRuntimeCoreAutoSwitcherMutationArgs duplicated = Mutation(u"Twice", twice);
    EXPECT_NE(Code(orvex_runtime_core_create_auto_switcher(runtime, &duplicated)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(Switchers().size(), 2u) << "two items on one scene are refused";

    std::vector<OrvexRuntimeCoreAutoSwitcherItemMutationArgs> shaped{Item(intro, 1000), Item(outro, 1000)};
    shaped[0].startingPositionMs = 5000; // ignored without its switch
    // The item is a cut, so these 900 ms are not kept and 0 is stored.
    shaped[0].transitionDurationMs = 900;
    shaped[1].transition.transitionKind = ORVEX_RUNTIME_TRANSITION_BROWSER;
    // The value is above the limit for a browser transition. It is lowered to 30000 ms and the
    // record is still accepted.
    shaped[1].transitionDurationMs = 45000;
    // Item() gives both rows order 0. The second row gets 1 because the checks below tell the rows
    // apart by index.
    shaped[1].displayOrder = 1;
    OrvexRuntimeCoreAutoSwitcherMutationArgs blank = Mutation(u"   ", shaped);
    ASSERT_EQ(Code(orvex_runtime_core_create_auto_switcher(runtime, &blank)), ORVEX_RUNTIME_STATUS_SUCCESS);
    // The copy needs a name, because the iterator found next points into it and is used until the
    // last item check.
    const std::vector<Switcher> stored = Switchers();
    const auto found =
        std::find_if(stored.begin(), stored.end(), [](const Switcher& s) { return s.name == u"Auto Switcher"; });
    // Fatal, because the lines below read through the iterator, which must not be done at the end
    // position.
    ASSERT_NE(found, stored.end()) << "a blank name is stored as the default name";
    ASSERT_EQ(found->items.size(), 2u);
    EXPECT_EQ(found->items[0].startingPositionMs, 0u);
    EXPECT_EQ(found->items[0].transitionKind, static_cast<std::uint32_t>(ORVEX_RUNTIME_TRANSITION_CUT));
    EXPECT_EQ(found->items[0].transitionMs, 0u) << "a cut has no duration";
    EXPECT_EQ(found->items[1].transitionMs, 30000u) << "a web page transition is capped at 30 s";

    // A run trigger other than Manual belongs to one switcher of the collection.
    const std::vector<OrvexRuntimeCoreAutoSwitcherItemMutationArgs> one{Item(intro, 1000)};
    OrvexRuntimeCoreAutoSwitcherMutationArgs first = Mutation(u"Start A", one);
    first.runTrigger = ORVEX_RUNTIME_AUTO_SWITCHER_WITH_OUTPUT_START;
    ASSERT_EQ(Code(orvex_runtime_core_create_auto_switcher(runtime, &first)), ORVEX_RUNTIME_STATUS_SUCCESS);
    // The name differs from the first switcher's, and several switchers may use the same scene, as
    // the duration cases showed. That leaves the shared run trigger as the reason for the refusal.
    OrvexRuntimeCoreAutoSwitcherMutationArgs second = Mutation(u"Start B", one);
    second.runTrigger = ORVEX_RUNTIME_AUTO_SWITCHER_WITH_OUTPUT_START;
    EXPECT_EQ(Take(orvex_runtime_core_create_auto_switcher(runtime, &second)).message,
              u"Another Auto Switcher already uses this run trigger. Change that switcher to Manual first.");
}

TEST_F(TransitionConfigurationExports, TheSettingsAndItemEditorsCreateEditAndDeleteWithTheirOwnChecks)
{
    OrvexRuntimeOwnedString created{};
    OrvexRuntimeCoreAutoSwitcherSettingsArgs settings{};
    settings.size = sizeof(settings);
    settings.operation = ORVEX_RUNTIME_AUTO_SWITCHER_CREATE;
    settings.collectionId = collectionId.c_str();
    settings.name = u"Loop show";
    // The bits tell the editor which fields are given. Bit 1 stands for the name: the copy below
    // drops it while the name is still set, and is refused.
    settings.settingsFlags = 1u | 2u;
    settings.loop = 1;

    // A create must have somewhere to return the new id, so a null output is refused. The update
    // and delete calls further down pass null and succeed.
    const OrvexLifecycleTest::Outcome noOut =
        Take(orvex_runtime_core_edit_auto_switcher_settings(runtime, &settings, nullptr));
    EXPECT_EQ(noOut.message, u"Auto Switcher settings could not be saved.");
    OrvexRuntimeCoreAutoSwitcherSettingsArgs nameWithoutBit = settings;
    nameWithoutBit.settingsFlags = 2u;
    EXPECT_EQ(Code(orvex_runtime_core_edit_auto_switcher_settings(runtime, &nameWithoutBit, &created)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);

    ASSERT_EQ(Code(orvex_runtime_core_edit_auto_switcher_settings(runtime, &settings, &created)),
              ORVEX_RUNTIME_STATUS_SUCCESS);
    // The text is copied out before the owned string is disposed of. The same variable is then
    // free to take the item's id later.
    const std::u16string switcherId = OrvexAbiTest::Text(created);
    orvex_runtime_owned_string_dispose(&created);
    ASSERT_FALSE(switcherId.empty());
    // A count of 1 also shows that the two refused creates above stored nothing.
    ASSERT_EQ(Switchers().size(), 1u);

    OrvexRuntimeCoreAutoSwitcherSettingsArgs update = settings;
    update.operation = ORVEX_RUNTIME_AUTO_SWITCHER_UPDATE;
    update.autoSwitcherId = switcherId.c_str();
    // An update that marks no field is refused. The loop value is still 1 from the copied record,
    // but the next call succeeds with it, so the empty flags and not the loop value are the cause.
    update.settingsFlags = 0;
    update.name = nullptr;
    EXPECT_EQ(Code(orvex_runtime_core_edit_auto_switcher_settings(runtime, &update, nullptr)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    update.settingsFlags = 1u;
    update.name = u"Renamed";
    ASSERT_EQ(Code(orvex_runtime_core_edit_auto_switcher_settings(runtime, &update, nullptr)),
              ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(Switchers()[0].name, u"Renamed");

    OrvexRuntimeCoreAutoSwitcherItemEditArgs add{};
    add.size = sizeof(add);
    add.operation = ORVEX_RUNTIME_AUTO_SWITCHER_ITEM_ADD;
    add.collectionId = collectionId.c_str();
    add.autoSwitcherId = switcherId.c_str();
    add.sceneId = intro.c_str();
    add.transitionId = fade.c_str(); // given without its bit
    // The flags start at 33, which is 1 + 32, and leave out bit 2 for the transition. The
    // transition id is set all the same, so the record contradicts itself and is refused.
    add.itemFlags = 1u | 32u;
    add.durationMs = 2500;
    const OrvexLifecycleTest::Outcome stray = Take(orvex_runtime_core_edit_auto_switcher_item(runtime, &add, &created));
    EXPECT_EQ(stray.message, u"The Auto Switcher item options are invalid.");
    // Adding bit 2 gives 35, which makes the transition id valid. The transition duration then
    // comes with bit 64, for 99 in all.
    add.itemFlags |= 2u;
    add.transitionDurationMs = 650;
    add.itemFlags |= 64u;
    ASSERT_EQ(Code(orvex_runtime_core_edit_auto_switcher_item(runtime, &add, &created)), ORVEX_RUNTIME_STATUS_SUCCESS);
    // The id is copied before the dispose because the update below needs it to name the item.
    const std::u16string itemId = OrvexAbiTest::Text(created);
    orvex_runtime_owned_string_dispose(&created);
    ASSERT_EQ(Switchers()[0].items.size(), 1u);
    EXPECT_EQ(Switchers()[0].items[0].id, itemId);
    EXPECT_EQ(Switchers()[0].items[0].durationMs, 2500u);
    // The kind was not part of the request. The editor took it from the saved transition that the
    // id refers to.
    EXPECT_EQ(Switchers()[0].items[0].transitionKind, static_cast<std::uint32_t>(ORVEX_RUNTIME_TRANSITION_FADE));

    // Starts from an empty record and marks only the transition with bit 2. The scene and the
    // durations are left unset, and the update is accepted without them.
    OrvexRuntimeCoreAutoSwitcherItemEditArgs clear{};
    clear.size = sizeof(clear);
    clear.operation = ORVEX_RUNTIME_AUTO_SWITCHER_ITEM_UPDATE;
    clear.collectionId = collectionId.c_str();
    clear.autoSwitcherId = switcherId.c_str();
    clear.itemId = itemId.c_str();
    // An empty string together with its bit means no transition.
    clear.transitionId = u"";
    clear.itemFlags = 2u;
    ASSERT_EQ(Code(orvex_runtime_core_edit_auto_switcher_item(runtime, &clear, nullptr)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(Switchers()[0].items[0].transitionKind, static_cast<std::uint32_t>(ORVEX_RUNTIME_TRANSITION_CUT))
        << "an empty transition makes the item cut";

    // The copy keeps the switcher's id from the update record. A delete takes no settings, so the
    // name is removed and a leftover flag is refused.
    OrvexRuntimeCoreAutoSwitcherSettingsArgs remove = update;
    remove.operation = ORVEX_RUNTIME_AUTO_SWITCHER_DELETE;
    remove.name = nullptr;
    remove.settingsFlags = 1u;
    EXPECT_EQ(Code(orvex_runtime_core_edit_auto_switcher_settings(runtime, &remove, nullptr)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    // Flags of 0 are required here, although the same value was refused for an update. The
    // switcher still has an item at this point, which does not block the delete.
    remove.settingsFlags = 0;
    ASSERT_EQ(Code(orvex_runtime_core_edit_auto_switcher_settings(runtime, &remove, nullptr)),
              ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_TRUE(Switchers().empty());
}

TEST_F(TransitionConfigurationExports, TransitionSoundRecordsAreCheckedBeforeThePlayerAnswers)
{
    const std::u16string scope = collectionId;
    const auto view = [](const std::u16string& text)
    {
        OrvexRuntimeTextView v{};
        v.size = sizeof(v);
        // Empty text becomes a null pointer with length 0. The cases below use this to leave out a
        // target or a sound.
        v.data = text.empty() ? nullptr : text.data();
        v.length = text.size();
        return v;
    };
    const std::u16string target = u"program";
    const std::u16string longTarget(513, u'x');
    // Builds a record with the right size and the collection as its scope, so a case only has to
    // pass the command, target and sound it is about.
    const auto request = [&](std::uint32_t command, const std::u16string& t, const std::u16string& sound)
    {
        OrvexRuntimeSoundEffectArgs args{};
        args.size = sizeof(args);
        args.command = command;
        args.collectionId = view(scope);
        args.targetId = view(t);
        args.soundId = view(sound);
        return args;
    };
    // The family is kept next to the record because the export takes it as a separate argument.
    struct Case
    {
        const char* name;
        std::uint32_t family;
        OrvexRuntimeSoundEffectArgs args;
    };
    OrvexRuntimeSoundEffectArgs shortRecord = request(17, u"", u"");
    shortRecord.size = 183;
    OrvexRuntimeSoundEffectArgs noScope = request(17, u"", u"");
    noScope.collectionId = view(u"");
    OrvexRuntimeSoundEffectArgs badView = request(18, target, u"");
    // Only the size of the nested view is wrong and the outer record is correct, so the views
    // inside the record are checked too.
    badView.targetId.size = 16;
    // The rows show what each command takes: 17 lists and has no target, 18 reads and needs a
    // target but no sound, and 19 assigns and needs a target. A plain list request with family 0
    // succeeds further down, so the family, size and scope rows each fail for their one change.
    const Case cases[] = {
        {"family 3", 3, request(17, u"", u"")},
        {"size", 0, shortRecord},
        {"command 16", 0, request(16, u"", u"")},
        {"list with a target", 0, request(17, target, u"")},
        {"read without a target", 0, request(18, u"", u"")},
        {"read with a sound", 0, request(18, target, u"bell")},
        {"assign without a target", 0, request(19, u"", u"bell")},
        {"empty scope", 0, noScope},
        {"target too long", 0, request(19, longTarget, u"")},
        {"view size", 0, badView},
    };
    // A refused record is answered before the handle is looked at, so a stale handle
    // tells the record check from the player's own refusal.
    const OrvexRuntimeHandle stale{runtime.id, runtime.generation + 7, runtime.kind, 0};
    for (const Case& c : cases)
    {
        for (const OrvexRuntimeHandle handle : {runtime, stale})
        {
            // A new string for each call, so the null check below speaks for this call alone. A
            // refused call leaves nothing to dispose of.
            OrvexRuntimeOwnedString text{};
            const OrvexLifecycleTest::Outcome outcome =
                Take(orvex_runtime_core_transition_sound(handle, c.family, &c.args, &text));
            EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT) << c.name;
            EXPECT_EQ(outcome.message,
                      u"The transition sound is unavailable. Check the target and sound, then try again.")
                << c.name;
            EXPECT_EQ(text.data, nullptr) << c.name;
        }
    }
    const OrvexRuntimeSoundEffectArgs valid = request(18, target, u"");
    OrvexRuntimeOwnedString unused{};
    // Only a code other than invalid argument is asked for. That is enough to show that the record
    // passed its own check and the handle was refused instead.
    EXPECT_NE(Code(orvex_runtime_core_transition_sound(stale, 0, &valid, &unused)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT)
        << "a valid record reaches the handle";
    const OrvexRuntimeSoundEffectArgs list = request(17, u"", u"");
    EXPECT_EQ(Code(orvex_runtime_core_transition_sound(runtime, 0, &list, nullptr)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT)
        << "the owned string is required";

    // The runtime's player lists the family's targets; an unknown target is refused.
    OrvexRuntimeOwnedString text{};
    // Fatal, because the next line reads the returned text.
    ASSERT_EQ(Code(orvex_runtime_core_transition_sound(runtime, 0, &list, &text)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_NE(OrvexAbiTest::Text(text).find(u"\"targets\""), std::u16string::npos);
    // Releases the list before the same variable is passed to the read below. The last check
    // expects its data to be null, so no text from the list may remain and the refused read may
    // not add any.
    orvex_runtime_owned_string_dispose(&text);
    const std::u16string unknown = u"no-such-target";
    // The record itself is well formed, with a target and no sound, so it passes the record check
    // and it is the player that refuses it.
    const OrvexRuntimeSoundEffectArgs read = request(18, unknown, u"");
    EXPECT_NE(Code(orvex_runtime_core_transition_sound(runtime, 0, &read, &text)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(text.data, nullptr);
}

} // namespace
