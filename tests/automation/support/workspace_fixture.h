/*
 * Builds a small but complete workspace in a live runtime and keeps the ids of its parts for
 * tests. SetUp starts the runtime through the base class, Build creates the collections and all
 * that hangs on them, and the command registry is made last, over the finished workspace. Most
 * helpers follow one pattern: convert the text to UTF-16 units, fill a sized argument struct, call
 * the export through Check, then take a new snapshot with Reader to find the id of what was made.
 * Exports that hand back an id as an owned string skip that lookup. A refused call surfaces as an
 * exception, which SetUp turns into a fatal test failure.
 */
#pragma once

// A runtime over a fresh database holding two collections built through the
// runtime's exports, as a host builds them: a Pro collection (active) and a Normal
// one, with layouts, scenes of every kind the command model tells apart, sources
// placed in them, groups and smart views. Tests read the command fields and payloads
// back from the runtime's real domain view.

#include "automation/src/CommandRegistry.h"

#include "orvex/runtime/core_domain.h"
#include "orvex/runtime/core_edits.h"
#include "orvex/runtime/core_settings.h"
#include "orvex/runtime/transitions.h"
#include "orvex/runtime/triggers.h"
#include "orvex/runtime/workspace_jobs.h"
#include "tests/abi/lifecycle_test_support.h"
#include "tests/abi/saved_transition_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace OrvexWorkspaceFixture
{

// Copies the text, so the result outlives the snapshot that the view points into. Each UTF-16 unit
// becomes one wchar_t without joining surrogate pairs, which lets Units turn the result back into
// the same units. A view with null data gives an empty string.
inline std::wstring Wide(const OrvexRuntimeTextView& view)
{
    std::wstring text;
    for (std::uint64_t index = 0; view.data != nullptr && index < view.length; ++index)
    {
        text.push_back(static_cast<wchar_t>(view.data[index]));
    }
    return text;
}

// The counterpart of Wide, one char16_t for each wchar_t. Callers must keep the result in a local
// variable while an argument struct points at its c_str().
inline std::u16string Units(const std::wstring& text)
{
    return std::u16string(text.begin(), text.end());
}

// Throws with the runtime's message when an export refuses.
inline void Check(OrvexRuntimeStatus status, const char* what)
{
    // Code and message are copied out first because the dispose call below releases the message.
    // The status is disposed on success too, so a caller hands it over and must not dispose it
    // again.
    const std::uint32_t code = status.code;
    std::string message;
    for (std::uint64_t index = 0; status.message.data != nullptr && index < status.message.length; ++index)
    {
        // Units beyond ASCII become "?", since the exception text is a narrow string.
        message.push_back(status.message.data[index] < 128 ? static_cast<char>(status.message.data[index]) : '?');
    }
    orvex_runtime_status_dispose(&status);
    if (code != 0)
    {
        // A code of 7 with the message "no" for "scene" reads "scene failed with code 7: no".
        throw std::runtime_error(std::string(what) + " failed with code " + std::to_string(code) + ": " + message);
    }
}

// The id members are filled by Build during SetUp, so tests can read them but constructors of
// derived fixtures cannot.
class WorkspaceRuntime : public OrvexLifecycleTest::LifecycleRuntime
{
protected:
    void SetUp() override
    {
        LifecycleRuntime::SetUp();
        // A fatal failure in the base SetUp does not stop this function by itself, and Build needs
        // a working runtime.
        if (HasFatalFailure())
        {
            return;
        }
        ASSERT_NO_THROW(Build());
        registry = std::make_unique<Orvex::Native::Automation::CommandRegistry>(runtime);
    }

    void TearDown() override
    {
        // The registry was made from the runtime handle, so it is destroyed before the base class
        // tears down.
        registry.reset();
        LifecycleRuntime::TearDown();
    }

    // Owns one domain snapshot for the length of a scope. It shows the state at construction, so
    // an edit made later needs a new Reader. Text views in it are valid only until the destructor
    // runs, hence the ids are copied with Wide. Do not copy a Reader: both copies would dispose
    // the same snapshot.
    struct Reader
    {
        OrvexRuntimeCoreDomainSnapshot view{};
        explicit Reader(OrvexRuntimeHandle runtime)
        {
            // The size has to be set before the call; the argument structs in the helpers below do
            // the same.
            view.size = sizeof(view);
            Check(orvex_runtime_core_get_domain_snapshot(runtime, &view), "domain snapshot");
        }
        ~Reader() { orvex_runtime_core_domain_snapshot_dispose(&view); }
    };

    // Finds the new collection by its name and returns the first match, so collection names must
    // differ within a test. The layout size makes the runtime start the collection with a layout,
    // which FirstLayout then picks up.
    std::wstring CreateCollection(const char16_t* name, std::uint32_t level, bool first)
    {
        OrvexRuntimeCoreCollectionCreateArgs args{};
        args.size = sizeof(args);
        args.name = name;
        args.brandPrimaryColor = args.brandSecondaryColor = args.brandPrimaryTextColor =
            args.brandSecondaryTextColor = u"#FFFFFF";
        args.flags = first ? ORVEX_RUNTIME_COLLECTION_FLAG_INITIAL_SETUP : 0u;
        args.initialLayoutWidth = 1280;
        args.initialLayoutHeight = 720;
        args.functionalityLevel = level;
        Check(orvex_runtime_core_create_collection(runtime, &args), "collection");
        const Reader reader(runtime);
        for (std::uint64_t index = 0; index < reader.view.collectionCount; ++index)
        {
            const std::wstring collection = Wide(reader.view.collections[index].id);
            // The name is widened unit by unit up to its terminator, so u"Pro studio" compares as
            // 10 characters.
            if (Wide(reader.view.collections[index].name) == std::wstring(name, name + std::char_traits<char16_t>::length(name)))
            {
                return collection;
            }
        }
        throw std::runtime_error("collection not found");
    }

    // The first layout of the collection.
    std::wstring FirstLayout(const std::wstring& collection)
    {
        // "First" means first in the snapshot's order, whatever the layout's name.
        const Reader reader(runtime);
        for (std::uint64_t index = 0; index < reader.view.layoutCount; ++index)
        {
            if (Wide(reader.view.layouts[index].collectionId) == collection)
            {
                return Wide(reader.view.layouts[index].id);
            }
        }
        throw std::runtime_error("layout not found");
    }

    // The id of the newest row named so whose collection matches.
    template <typename Row>
    std::wstring FindNamed(const Row* rows, std::uint64_t count, const std::wstring& collection, const std::wstring& name)
    {
        // The loop does not stop at a match, so a later row replaces an earlier one: with rows a
        // and b both named "Main" in the collection, the result is b. This relies on the snapshot
        // listing newer rows later. An id still empty at the end means that nothing matched, and
        // the method throws.
        std::wstring id;
        for (std::uint64_t index = 0; index < count; ++index)
        {
            if (Wide(rows[index].collectionId) == collection && Wide(rows[index].name) == name)
            {
                id = Wide(rows[index].id);
            }
        }
        if (id.empty())
        {
            throw std::runtime_error("row not found");
        }
        return id;
    }

    // The id comes from FindNamed, so a second scene of the same name in the collection returns
    // the later row. Names may repeat between collections because the collection is matched as
    // well.
    std::wstring CreateScene(const std::wstring& collection, const std::wstring& name, std::uint32_t type = 0)
    {
        // The argument struct stores pointers only, so these strings need to live until the export
        // has returned. A temporary passed straight to c_str() in an assignment would be gone by
        // then.
        const std::u16string collectionUnits = Units(collection);
        const std::u16string nameUnits = Units(name);
        OrvexRuntimeCoreSceneCreateArgs args{};
        args.size = sizeof(args);
        args.collectionId = collectionUnits.c_str();
        args.name = nameUnits.c_str();
        args.sceneType = type;
        args.allowCardPreview = args.allowSourceCardPreview = 1;
        Check(orvex_runtime_core_create_scene_configured(runtime, &args), "scene");
        const Reader reader(runtime);
        return FindNamed(reader.view.scenes, reader.view.sceneCount, collection, name);
    }

    void SetSceneHidden(const std::wstring& scene, bool hidden)
    {
        const std::u16string units = Units(scene);
        OrvexRuntimeCoreSceneBoolArgs args{sizeof(OrvexRuntimeCoreSceneBoolArgs), 0, units.c_str(), hidden ? 1u : 0u, 0};
        Check(orvex_runtime_core_set_scene_hidden(runtime, &args), "scene hidden");
    }

    // Places a new source of the provider in the scene; returns the scene item id.
    // Runs a workspace job to its end and releases it; its result code.
    std::uint32_t RunJob(const OrvexRuntimeWorkspaceJobArgs& args)
    {
        // The job signals its end through this promise: its address travels as the callback's
        // context, and the lambda captures nothing so that it converts to a plain function
        // pointer. The steps must keep their order of begin, wait, read and release, as the
        // outcome is read once the job has ended.
        std::promise<void> done;
        std::uint64_t job = 0;
        Check(orvex_runtime_workspace_job_begin(
                  runtime, &args, &job,
                  [](void* context) { static_cast<std::promise<void>*>(context)->set_value(); }, &done),
              "workspace job");
        // The limit of 10 seconds turns a job that never reports into a test failure instead of a
        // hang.
        if (done.get_future().wait_for(std::chrono::seconds(10)) != std::future_status::ready)
        {
            throw std::runtime_error("workspace job did not end");
        }
        OrvexRuntimeWorkspaceJobSnapshot outcome{};
        outcome.size = sizeof(outcome);
        Check(orvex_runtime_workspace_job_read(runtime, job, &outcome), "workspace job read");
        // The result code is returned and not checked, so a test can expect a job to fail. Only a
        // refused export throws here. The code is copied before the snapshot is disposed.
        const std::uint32_t code = outcome.resultCode;
        orvex_runtime_workspace_job_snapshot_dispose(&outcome);
        Check(orvex_runtime_workspace_job_release(runtime, job, 0), "workspace job release");
        return code;
    }

    // One export creates both the source and its scene item, and two lookups follow: the name
    // gives the source id, then scene and source together give the item. The result is the item
    // id; use SourceOf for the source behind it.
    std::wstring PlaceSource(const std::wstring& scene, const std::wstring& layout, const char16_t* provider,
                             const std::wstring& name)
    {
        const std::u16string sceneUnits = Units(scene);
        const std::u16string layoutUnits = Units(layout);
        const std::u16string nameUnits = Units(name);
        OrvexRuntimeCoreSourceInSceneCreateArgs args{};
        args.size = sizeof(args);
        args.sceneId = sceneUnits.c_str();
        args.layoutId = layoutUnits.c_str();
        args.sourceType = provider;
        args.name = nameUnits.c_str();
        args.enabled = 1;
        Check(orvex_runtime_core_create_source_in_scene(runtime, &args), "source in scene");
        const Reader reader(runtime);
        // Sources are searched across all collections and the last match wins, so a name used
        // before resolves to the later row.
        std::wstring source;
        for (std::uint64_t index = 0; index < reader.view.sourceCount; ++index)
        {
            if (Wide(reader.view.sources[index].name) == name)
            {
                source = Wide(reader.view.sources[index].id);
            }
        }
        for (std::uint64_t index = 0; index < reader.view.sceneItemCount; ++index)
        {
            const OrvexRuntimeCoreSceneItemView& item = reader.view.sceneItems[index];
            // Both ids have to match, so neither an item of another scene nor another source in
            // this scene is returned. If the name was not found, source is empty and the search
            // ends in the exception below.
            if (Wide(item.sceneId) == scene && Wide(item.sourceId) == source)
            {
                return Wide(item.id);
            }
        }
        throw std::runtime_error("scene item not found");
    }

    // Goes from a scene item id, as PlaceSource returns it, to the id of the source it shows.
    std::wstring SourceOf(const std::wstring& sceneItem)
    {
        const Reader reader(runtime);
        for (std::uint64_t index = 0; index < reader.view.sceneItemCount; ++index)
        {
            if (Wide(reader.view.sceneItems[index].id) == sceneItem)
            {
                return Wide(reader.view.sceneItems[index].sourceId);
            }
        }
        throw std::runtime_error("scene item not found");
    }

    // The export is passed in because layouts, scene groups and dynamic source groups share one
    // argument struct. The returned string is always empty; a caller that needs the id looks it up
    // afterwards with FindNamed, as Build does for "Second layout" and "Cameras".
    std::wstring CreateChild(OrvexRuntimeStatus (*create)(OrvexRuntimeHandle, const OrvexRuntimeCoreChildNameArgs*),
                             const std::wstring& collection, const std::wstring& name)
    {
        const std::u16string parent = Units(collection);
        const std::u16string units = Units(name);
        OrvexRuntimeCoreChildNameArgs args{sizeof(OrvexRuntimeCoreChildNameArgs), 0, parent.c_str(), units.c_str(), 0, 0};
        // The joined label is a temporary that lives until the end of the full statement, long
        // enough for Check to read it.
        Check(create(runtime, &args), ("child " + std::string(name.begin(), name.end())).c_str());
        return {};
    }

    // Preview and program are switched on for each view made here, so views differ only by the
    // arguments. The two in Build share showScenes 1 and differ in name and selection mode, 3
    // against 1.
    std::wstring CreateSmartView(const std::wstring& collection, const std::wstring& name, std::uint32_t showScenes,
                                 std::uint32_t selection)
    {
        const std::u16string parent = Units(collection);
        const std::u16string units = Units(name);
        OrvexRuntimeCoreMultiviewMutationArgs args{};
        args.size = sizeof(args);
        args.collectionId = parent.c_str();
        args.name = units.c_str();
        args.showPreview = args.showProgram = 1;
        args.showScenes = showScenes;
        args.sceneSelectionMode = selection;
        args.gridMode = 1;
        Check(orvex_runtime_core_create_multiview(runtime, &args), "smart view");
        const Reader reader(runtime);
        return FindNamed(reader.view.multiviews, reader.view.multiviewCount, collection, name);
    }

    // An output profile of the kind with the runtime's defaults; its id.
    std::wstring CreateOutputProfile(const std::wstring& collection, const std::wstring& name, std::uint32_t kind)
    {
        const std::u16string collectionUnits = Units(collection);
        const std::u16string nameUnits = Units(name);
        OrvexRuntimeCoreOutputProfileCreateArgs args{};
        args.size = sizeof(args);
        args.collectionId = collectionUnits.c_str();
        args.name = nameUnits.c_str();
        args.kind = kind;
        args.feedKind = 1;
        args.includeAudio = 1;
        OrvexRuntimeOwnedString made{};
        // The status is kept aside and checked only after the owned string has been copied and
        // disposed, because Check may throw and would skip the disposal. The struct starts zeroed,
        // so null data simply yields an empty id.
        const OrvexRuntimeStatus status = orvex_runtime_core_create_output_profile(runtime, &args, &made);
        std::wstring id;
        for (std::uint64_t index = 0; made.data != nullptr && index < made.length; ++index)
        {
            id.push_back(static_cast<wchar_t>(made.data[index]));
        }
        orvex_runtime_owned_string_dispose(&made);
        Check(status, "output profile");
        return id;
    }

    std::wstring CreateSavedTransition(const std::wstring& collection, const std::wstring& name, std::uint32_t kind,
                                       bool active)
    {
        const std::u16string collectionUnits = Units(collection);
        const std::u16string nameUnits = Units(name);
        // The shared record helper fills the whole struct, with 800 as its last argument; only the
        // active flag is then replaced.
        OrvexRuntimeCoreSavedSceneTransitionMutationArgs args =
            OrvexTransitionTest::SavedTransitionRecord(collectionUnits.c_str(), nameUnits.c_str(), kind, 800);
        args.isActive = active ? 1u : 0u;
        Check(orvex_runtime_core_create_saved_scene_transition(runtime, &args), "saved transition");
        const Reader reader(runtime);
        return FindNamed(reader.view.savedSceneTransitions, reader.view.savedSceneTransitionCount, collection, name);
    }

    // A board rule between two scenes (empty for any scene); its id.
    std::wstring CreateBoardRule(const std::wstring& collection, const std::wstring& from, const std::wstring& to,
                                 const std::wstring& transition)
    {
        const std::u16string collectionUnits = Units(collection), fromUnits = Units(from), toUnits = Units(to),
                             transitionUnits = Units(transition);
        OrvexRuntimeCoreTransitionBoardRuleMutationArgs args{};
        args.size = sizeof(args);
        args.collectionId = collectionUnits.c_str();
        // An empty id becomes a null pointer, which stands for any scene. CreateBoardRule(pro,
        // L"", main, ...) therefore sends a null fromSceneId and a set toSceneId. A scene id left
        // empty by mistake would widen the rule in the same way.
        args.fromSceneId = from.empty() ? nullptr : fromUnits.c_str();
        args.toSceneId = to.empty() ? nullptr : toUnits.c_str();
        args.transitionId = transitionUnits.c_str();
        args.durationMs = 1500;
        // Rules have no name to search by, so the new one is found by comparing ids before and
        // after the call. The inner block ends the first snapshot before the edit.
        std::vector<std::wstring> before;
        {
            const Reader reader(runtime);
            for (std::uint64_t index = 0; index < reader.view.transitionBoardRuleCount; ++index)
            {
                before.push_back(Wide(reader.view.transitionBoardRules[index].id));
            }
        }
        Check(orvex_runtime_core_upsert_transition_board_rule(runtime, &args), "board rule");
        const Reader reader(runtime);
        for (std::uint64_t index = 0; index < reader.view.transitionBoardRuleCount; ++index)
        {
            const std::wstring id = Wide(reader.view.transitionBoardRules[index].id);
            // With r1 known before and r1 and r2 listed after, r2 is returned. An upsert that only
            // changed an existing rule adds no id and ends in the exception below.
            if (std::find(before.begin(), before.end(), id) == before.end())
            {
                return id;
            }
        }
        throw std::runtime_error("board rule not found");
    }

    // Copies the text and releases the runtime's buffer in one step, so call it once for each
    // owned string and use the returned copy from then on.
    static std::wstring Owned(OrvexRuntimeOwnedString& owned)
    {
        std::wstring text;
        for (std::uint64_t index = 0; owned.data != nullptr && index < owned.length; ++index)
        {
            text.push_back(static_cast<wchar_t>(owned.data[index]));
        }
        orvex_runtime_owned_string_dispose(&owned);
        return text;
    }

    // A rule on a scene's activation with the given number of preview actions; its id.
    std::wstring CreateTrigger(const std::wstring& collection, const std::wstring& name, const std::wstring& scene,
                               int actions)
    {
        const std::u16string collectionUnits = Units(collection), nameUnits = Units(name), sceneUnits = Units(scene);
        OrvexRuntimeCoreTriggerRuleEditArgs rule{};
        rule.size = sizeof(rule);
        rule.operation = ORVEX_RUNTIME_TRIGGER_RULE_CREATE;
        rule.collectionId = collectionUnits.c_str();
        rule.ruleId = u"";
        rule.scopeId = sceneUnits.c_str();
        rule.scopeKind = ORVEX_RUNTIME_TRIGGER_SCOPE_SCENE;
        rule.name = nameUnits.c_str();
        // The flags name the fields that the edit applies. The event kind is flagged without being
        // assigned, so the zero value of the cleared struct is what gets sent.
        rule.flags = ORVEX_RUNTIME_TRIGGER_RULE_NAME | ORVEX_RUNTIME_TRIGGER_RULE_EVENT_KIND;
        OrvexRuntimeOwnedString made{};
        const OrvexRuntimeStatus status = orvex_runtime_core_edit_trigger_rule(runtime, &rule, &made);
        // Taken before the status is checked, so that the string is released even when Check
        // throws.
        const std::wstring id = Owned(made);
        Check(status, "trigger rule");
        const std::u16string idUnits = Units(id);
        for (int index = 0; index < actions; ++index)
        {
            OrvexRuntimeCoreTriggerActionEditArgs action{};
            action.size = sizeof(action);
            action.operation = ORVEX_RUNTIME_TRIGGER_ACTION_EDIT_CREATE;
            action.collectionId = collectionUnits.c_str();
            action.ruleId = idUnits.c_str();
            action.actionId = u"";
            // The action targets the same scene whose activation fires the rule.
            action.targetId = sceneUnits.c_str();
            action.flags = ORVEX_RUNTIME_TRIGGER_ACTION_FIELD_KIND;
            action.actionKind = ORVEX_RUNTIME_TRIGGER_ACTION_SET_PREVIEW_SCENE;
            OrvexRuntimeOwnedString actionId{};
            const OrvexRuntimeStatus actionStatus = orvex_runtime_core_edit_trigger_action(runtime, &action, &actionId);
            // Called only to release the string; the action's id is not kept.
            Owned(actionId);
            Check(actionStatus, "trigger action");
        }
        return id;
    }

    // The order matters because later steps use ids from earlier ones: collections, layouts,
    // scenes, then sources, transitions and rules. Moving a rule above its scene would pass an
    // empty id, which CreateBoardRule reads as any scene.
    void Build()
    {
        normal = CreateCollection(u"Normal studio", 0, true);
        pro = CreateCollection(u"Pro studio", 2, false);
        // Read before "Second layout" is added, so the only Pro layout it can find is one the
        // collection came with.
        proLayout = FirstLayout(pro);
        normalLayout = FirstLayout(normal);
        CreateChild(orvex_runtime_core_create_layout, pro, L"Second layout");
        {
            const Reader reader(runtime);
            secondLayout = FindNamed(reader.view.layouts, reader.view.layoutCount, pro, L"Second layout");
        }
        main = CreateScene(pro, L"Main");
        hidden = CreateScene(pro, L"Backstage");
        SetSceneHidden(hidden, true);
        highlights = CreateScene(pro, L"Highlights", 1);
        {
            // The collections' own scenes: replay channels (type 3) in both, the
            // system-managed scenes of the first collection's setup.
            const Reader reader(runtime);
            replayScene = FindNamed(reader.view.scenes, reader.view.sceneCount, pro, L"Replay Channel A");
            managedScene = FindNamed(reader.view.scenes, reader.view.sceneCount, normal, L"content_master");
        }
        normalScene = CreateScene(normal, L"Normal main");
        // Both sources go into the main scene on the first Pro layout.
        cameraItem = PlaceSource(main, proLayout, u"Solid", L"Camera");
        textItem = PlaceSource(main, proLayout, u"TextGdi", L"Lower third");
        solidSource = SourceOf(cameraItem);
        textSource = SourceOf(textItem);
        CreateChild(orvex_runtime_core_create_scene_group, pro, L"Cameras");
        CreateChild(orvex_runtime_core_create_scene_group, normal, L"Normal group");
        CreateChild(orvex_runtime_core_create_dynamic_source_group, pro, L"Guests");
        // Outputs: a live stream (kind 1) and a recording (kind 2) keep mark sessions,
        // the monitor (kind 3) does not. Profiles are made in the active collection only,
        // so the Normal collection has none.
        streamProfile = CreateOutputProfile(pro, L"Stream", 1);
        recordingProfile = CreateOutputProfile(pro, L"Recording", 2);
        monitorProfile = CreateOutputProfile(pro, L"Monitor", 3);
        // Saved transitions, one of them switched off, and board rules from any scene
        // and from a hidden one.
        fadeTransition = CreateSavedTransition(pro, L"Soft fade", 2, true);
        spareTransition = CreateSavedTransition(pro, L"Spare wipe", 3, false);
        // Both rules lead to the main scene with the same transition and a duration of 1500 ms, so
        // the starting scene is the only thing that tells them apart.
        anyToMainRule = CreateBoardRule(pro, L"", main, fadeTransition);
        hiddenToMainRule = CreateBoardRule(pro, hidden, main, fadeTransition);
        // Trigger rules with one action and with none (a rule takes at most one here).
        introTrigger = CreateTrigger(pro, L"Intro", main, 1);
        outroTrigger = CreateTrigger(pro, L"Outro", main, 0);
        customView = CreateSmartView(pro, L"Custom view", 1, 3);
        allView = CreateSmartView(pro, L"All view", 1, 1);
        {
            // The groups were created without getting an id back, so "Cameras" is looked up here;
            // the other groups are known to tests by name only.
            const Reader reader(runtime);
            sceneGroup = FindNamed(reader.view.sceneGroups, reader.view.sceneGroupCount, pro, L"Cameras");
        }
    }

    // Held by pointer because it can only be constructed once SetUp has a runtime.
    std::unique_ptr<Orvex::Native::Automation::CommandRegistry> registry;
    std::wstring pro, normal, proLayout, secondLayout, normalLayout;
    std::wstring main, hidden, highlights, replayScene, managedScene, normalScene;
    // The first two are scene item ids, the last two the ids of the sources behind them. They are
    // not interchangeable when calling an export.
    std::wstring cameraItem, textItem, solidSource, textSource;
    std::wstring sceneGroup, customView, allView;
    std::wstring streamProfile, recordingProfile, monitorProfile;
    std::wstring fadeTransition, spareTransition, anyToMainRule, hiddenToMainRule;
    std::wstring introTrigger, outroTrigger;
};

} // namespace OrvexWorkspaceFixture
