// The workspace edit jobs as a host meets them: every refusal of their arguments comes
// before anything changes, a settings save with and without its scope, the service
// keys of the settings utility command, the filter commands of the filter editor, and
// the thumbnail of the file browser.

#include "orvex/runtime/core_edits.h"
#include "tests/abi/workspace_job_test_support.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace OrvexWorkspaceJobTest;

namespace
{

// Puts workspace edit jobs through a live runtime and compares the state before and after each
// one. ReadWorkspace, SettingText and ContentItems take snapshots and hand back owned copies,
// while UserSceneItem prepares a scene with two items. One table test feeds in arguments that must
// be refused. The others follow a job that succeeds and read the result back, often adding a
// refusal that must leave that result alone. The requests hold raw pointers, so the strings and
// records they name must live until the job has run, and a job that isn't released still occupies
// the queue.
const std::u16string NotAvailable = u"The requested operation is not available.";
// The catalog jobs answer with this text for both code 1 and code 4, so the table compares the
// code as well.
const std::u16string SelectionGone = u"The selection is no longer available. Reopen Create Source and try again.";
// The answer of a settings save whose scope mode is set while the scope itself is missing.
const std::u16string InvalidTarget = u"Choose a valid target and options for this workspace command.";
// Shared by the panel removal and panel toggle jobs, whichever part of the request is at fault.
const std::u16string ItemGone = u"This item is no longer available.";

// The parts of the active workspace the edit jobs name.
struct Workspace
{
    std::u16string collectionId;
    std::u16string layoutId;
    std::u16string sceneId;
    // The item everything else is taken from: sceneId, sourceId and the two solo flags all belong
    // to it.
    std::u16string itemId;
    std::u16string sourceId;
    bool itemSolo = false;
    bool itemSoloEdges = false;
    // Scene ids only, in the snapshot's order, without the layout each entry belongs to.
    std::vector<std::u16string> overlayPanelScenes;
    // Name and shown flag of each scene tab.
    std::vector<std::pair<std::u16string, bool>> sceneTabs;
    // The top-level items of the scene, and how many of them are shown.
    std::uint64_t sceneItems = 0;
    // Never more than sceneItems, as both count the same top-level items.
    std::uint64_t shownSceneItems = 0;
};

// With no item id the first item of the snapshot is used. With one, only that item matches, and if
// it is gone the item, scene and source ids stay empty. Tests that compare before and after pass
// the earlier item id, so both readings look at the same scene.
Workspace ReadWorkspace(OrvexRuntimeHandle runtime, const std::u16string& itemId = {})
{
    Workspace workspace;
    OrvexRuntimeOwnedString collection{};
    collection.size = sizeof(collection);
    OrvexRuntimeOwnedString layout{};
    layout.size = sizeof(layout);
    EXPECT_EQ(Code(orvex_runtime_core_get_active_workspace_ids(runtime, &collection, &layout)),
              ORVEX_RUNTIME_STATUS_SUCCESS);
    workspace.collectionId.assign(collection.data, collection.length);
    workspace.layoutId.assign(layout.data, layout.length);
    orvex_runtime_owned_string_dispose(&collection);
    orvex_runtime_owned_string_dispose(&layout);
    OrvexRuntimeCoreDomainSnapshot domain{};
    domain.size = sizeof(domain);
    EXPECT_EQ(Code(orvex_runtime_core_get_domain_snapshot(runtime, &domain)), ORVEX_RUNTIME_STATUS_SUCCESS);
    for (std::uint64_t index = 0; index < domain.sceneItemCount; ++index)
    {
        const OrvexRuntimeCoreSceneItemView& item = domain.sceneItems[index];
        // The conditional picks the rule for the whole loop: position 0 when no id was asked for,
        // equal ids otherwise.
        if (itemId.empty() ? index == 0 : Read(item.id) == itemId)
        {
            workspace.itemId = Read(item.id);
            workspace.sceneId = Read(item.sceneId);
            workspace.sourceId = Read(item.sourceId);
            workspace.itemSolo = item.visualFilterSolo != 0;
            workspace.itemSoloEdges = item.soloOriginalFilterEdges != 0;
        }
    }
    // A second pass is needed because the scene is known only after the first one has found the
    // item, which may come later in the list than other items of its scene.
    for (std::uint64_t index = 0; index < domain.sceneItemCount; ++index)
    {
        const OrvexRuntimeCoreSceneItemView& item = domain.sceneItems[index];
        // An item with a parent group is left out, so a group counts as one item however many it
        // holds.
        if (Read(item.sceneId) == workspace.sceneId && item.parentGroupId.length == 0)
        {
            ++workspace.sceneItems;
            workspace.shownSceneItems += item.visible != 0 ? 1 : 0;
        }
    }
    for (std::uint64_t index = 0; index < domain.sceneTabCount; ++index)
    {
        workspace.sceneTabs.emplace_back(Read(domain.sceneTabs[index].name), domain.sceneTabs[index].isVisible != 0);
    }
    for (std::uint64_t index = 0; index < domain.overlayPanelSceneCount; ++index)
    {
        workspace.overlayPanelScenes.push_back(Read(domain.overlayPanelScenes[index].sceneId));
    }
    // Nothing above keeps a view, so the snapshot can go here.
    orvex_runtime_core_domain_snapshot_dispose(&domain);
    return workspace;
}

// The text of a setting (a secret reference is its id), or a Boolean as "true" or
// "false"; empty when the setting is not there.
std::u16string SettingText(OrvexRuntimeHandle runtime, const std::u16string& key)
{
    // A missing setting and one with empty text both come back as an empty string. The service key
    // test relies on that to show that nothing was stored.
    OrvexRuntimeCoreSettingsSnapshot settings{};
    settings.size = sizeof(settings);
    std::u16string text;
    EXPECT_EQ(Code(orvex_runtime_core_get_settings_snapshot(runtime, &settings)), ORVEX_RUNTIME_STATUS_SUCCESS);
    for (std::uint64_t index = 0; index < settings.settingCount; ++index)
    {
        const OrvexRuntimeCoreSettingView& setting = settings.settings[index];
        if (Read(setting.key) == key)
        {
            // Kind 1 is the Boolean kind, the same number BooleanSetting writes. Other kinds are
            // read through their text.
            text = setting.kind == 1 ? (setting.booleanValue != 0 ? u"true" : u"false") : Read(setting.textValue);
        }
    }
    orvex_runtime_core_settings_snapshot_dispose(&settings);
    return text;
}

// A user scene of the active collection holding two shown solid sources, the second
// of them hidden again when `hideSecond`; the id of its first item.
std::u16string UserSceneItem(OrvexRuntimeHandle runtime, const Workspace& workspace, bool hideSecond = false)
{
    OrvexRuntimeCoreChildNameArgs create{};
    create.size = sizeof(create);
    create.parentId = workspace.collectionId.c_str();
    create.name = u"Interview";
    EXPECT_EQ(Code(orvex_runtime_core_create_scene(runtime, &create)), ORVEX_RUNTIME_STATUS_SUCCESS);
    std::u16string sceneId;
    OrvexRuntimeCoreDomainSnapshot domain{};
    domain.size = sizeof(domain);
    EXPECT_EQ(Code(orvex_runtime_core_get_domain_snapshot(runtime, &domain)), ORVEX_RUNTIME_STATUS_SUCCESS);
    // Creating a scene returns only a status, so its id is found by the name just given.
    for (std::uint64_t index = 0; index < domain.sceneCount; ++index)
    {
        if (Read(domain.scenes[index].name) == u"Interview")
        {
            sceneId = Read(domain.scenes[index].id);
        }
    }
    orvex_runtime_core_domain_snapshot_dispose(&domain);
    // Backdrop goes in before Logo. Both start enabled, so the scene has two shown items until one
    // is hidden below.
    for (const char16_t* name : {u"Backdrop", u"Logo"})
    {
        OrvexRuntimeCoreSourceInSceneCreateArgs place{};
        place.size = sizeof(place);
        place.sceneId = sceneId.c_str();
        place.layoutId = workspace.layoutId.c_str();
        place.sourceType = u"Solid";
        place.name = name;
        place.enabled = 1;
        EXPECT_EQ(Code(orvex_runtime_core_create_source_in_scene(runtime, &place)), ORVEX_RUNTIME_STATUS_SUCCESS);
    }
    std::vector<std::u16string> items;
    // The record is cleared before it is used again, so no pointer from the disposed snapshot is
    // carried into the next call, and its size is set anew.
    domain = {};
    domain.size = sizeof(domain);
    EXPECT_EQ(Code(orvex_runtime_core_get_domain_snapshot(runtime, &domain)), ORVEX_RUNTIME_STATUS_SUCCESS);
    for (std::uint64_t index = 0; index < domain.sceneItemCount; ++index)
    {
        if (Read(domain.sceneItems[index].sceneId) == sceneId)
        {
            items.push_back(Read(domain.sceneItems[index].id));
        }
    }
    orvex_runtime_core_domain_snapshot_dispose(&domain);
    // This function returns a value, so it can't use ASSERT. It records the failure and returns an
    // empty id, which also keeps items[1] from being read when it isn't there.
    EXPECT_EQ(items.size(), 2u);
    if (items.size() != 2)
    {
        return {};
    }
    // Hides the item at index 1 and leaves one of two shown, the mixed state the panel toggle test
    // starts from.
    if (hideSecond)
    {
        OrvexRuntimeCoreSceneItemBoolArgs hide{};
        hide.size = sizeof(hide);
        hide.sceneId = sceneId.c_str();
        hide.layoutId = workspace.layoutId.c_str();
        hide.sceneItemId = items[1].c_str();
        hide.value = 0;
        EXPECT_EQ(Code(orvex_runtime_core_set_scene_item_enabled(runtime, &hide)), ORVEX_RUNTIME_STATUS_SUCCESS);
    }
    return items[0];
}

// The key is kept as a pointer, so callers pass string literals, which live for the whole program.
OrvexRuntimeCoreSettingMutationArg BooleanSetting(const char16_t* key, bool value)
{
    OrvexRuntimeCoreSettingMutationArg setting{};
    setting.size = sizeof(setting);
    setting.key = key;
    setting.kind = 1;
    setting.booleanValue = value ? 1u : 0u;
    return setting;
}

// Only the parameter id and the number vary. The table needs two of these to show that a preview
// of two values is refused.
OrvexRuntimeCoreFilterParameterSetArgs RealValue(const char16_t* parameterId, double value)
{
    OrvexRuntimeCoreFilterParameterSetArgs parameter{};
    parameter.size = sizeof(parameter);
    parameter.nodeId = u"ignored";
    parameter.parameterId = parameterId;
    parameter.valueKind = ORVEX_RUNTIME_FILTER_PARAMETER_REAL;
    parameter.numberValue = value;
    return parameter;
}

// Each row starts from a blank request of its kind and fills in just what the case needs. All jobs
// must start, finish and report the expected code and text, and the workspace is read again at the
// end.
TEST_F(WorkspaceJobs, EditJobsRefuseTheirArgumentsBeforeTheOperationRuns)
{
    CreateCollection(runtime);
    const Workspace workspace = ReadWorkspace(runtime);
    // Many rows lend these ids. If they were empty, a row could be refused for a different reason
    // than the one it names.
    ASSERT_FALSE(workspace.layoutId.empty());
    ASSERT_FALSE(workspace.sourceId.empty());
    // A text view carries its length beside the pointer: "src-missing" has 11 characters.
    const OrvexRuntimeTextView missingId{sizeof(OrvexRuntimeTextView), 0, u"src-missing", 11};
    // The same scene twice. The rows choose with idCount whether the job sees one entry or both.
    const OrvexRuntimeTextView sceneIds[] = {
        {sizeof(OrvexRuntimeTextView), 0, workspace.sceneId.c_str(), workspace.sceneId.size()},
        {sizeof(OrvexRuntimeTextView), 0, workspace.sceneId.c_str(), workspace.sceneId.size()}};
    const OrvexRuntimeCoreFilterParameterSetArgs twoValues[] = {RealValue(u"brightness", 0.5),
                                                                RealValue(u"contrast", 0.5)};
    // The fill function changes only the arguments its row is about. It is a std::function because
    // some rows capture the workspace, some capture nothing and some reuse a named helper.
    struct Case
    {
        const char* name;
        std::uint32_t kind;
        std::uint32_t subKind;
        std::function<void(OrvexRuntimeWorkspaceJobArgs&)> fill;
        std::uint32_t code;
        std::u16string message;
    };
    // A complete target for the single-source jobs: collection, scene and layout. Rows that use it
    // are then refused for what they add or leave out.
    const auto single = [&](OrvexRuntimeWorkspaceJobArgs& args)
    {
        args.text40 = workspace.collectionId.c_str();
        args.text8 = workspace.sceneId.c_str();
        args.text24 = workspace.layoutId.c_str();
    };
    // Marks the request as a drop with a size. The row on deleting unused sources uses it as it
    // stands, because that job has no use for a drop point.
    const auto placed = [](OrvexRuntimeWorkspaceJobArgs& args)
    {
        args.hasPlacement = 1;
        args.placementWidth = 1280.0;
        args.placementHeight = 720.0;
    };
    const std::vector<Case> cases = {
        {"catalog batch with a third flag value", 28, 0, [](auto& args) { args.number64 = 2; }, 1, SelectionGone},
        {"unused source deletion at a drop point", 28, 1, placed, 1, SelectionGone},
        {"drop of a source that is gone", 28, 0,
         [&](auto& args)
         {
             // A valid drop with an id that doesn't exist gives code 4 instead of 1. The missing
             // layout of the action card row does the same, but missing ids in the ticker and
             // panel rows give code 1.
             placed(args);
             args.ids = &missingId;
             args.idCount = 1;
         },
         4, SelectionGone},
        {"duplicate without its source", 28, 4, single, 1, SelectionGone},
        {"scene placement without its flag", 28, 5, single, 1, SelectionGone},
        {"scene placement naming a source", 28, 5,
         [&](auto& args)
         {
             // Sets the flag that the row above lacks, which leaves the named source as the reason
             // for the refusal.
             single(args);
             args.number64 = 1;
             args.text16 = workspace.sourceId.c_str();
         },
         1, SelectionGone},
        {"placement mode past the last", 28, 7, single, 1, SelectionGone},
        {"save scoped to the mixer without a scope", 30, 0, [](auto& args) { args.number72 = 1; }, 1, InvalidTarget},
        {"save scoped to the preview lock without a scope", 30, 0, [](auto& args) { args.number72 = 2; }, 1,
         InvalidTarget},
        {"save scoped to the guest host without a scope", 30, 0, [](auto& args) { args.number72 = 3; }, 1,
         InvalidTarget},
        {"filter values without any value", 42, 5, [&](auto& args) { args.text8 = u"node"; }, 1, NotAvailable},
        {"filter preview of two values", 42, 6,
         [&](auto& args)
         {
             // The row above sends no value and this one sends two.
             args.filterParameters = twoValues;
             args.filterParameterCount = 2;
         },
         1, NotAvailable},
        {"quick filter with a fourth mode", 42, 17, [](auto& args) { args.number64 = 2; }, 1, NotAvailable},
        {"filter edges of a third owner", 42, 15, [](auto& args) { args.number72 = 2; }, 1, NotAvailable},
        {"filter sync with a third value", 42, 14, [](auto& args) { args.number64 = 3; }, 1, NotAvailable},
        {"service keys with a third bit", 73, 3, [](auto& args) { args.number64 = 4; }, 1, NotAvailable},
        {"service keys with a negative choice", 73, 3, [](auto& args) { args.number64 = -1; }, 1, NotAvailable},
        {"text set patch with a third choice", 57, 2, [](auto&) {}, 1,
         u"Settings could not be saved. Review your changes."},
        {"ticker option of a source that is gone", 78, 35,
         [](auto& args)
         {
             args.text8 = u"src-missing";
             args.number72 = 1;
         },
         1, u"The ticker options changed. Select the source again and retry."},
        {"ticker direction in lower case", 78, 33,
         [&](auto& args)
         {
             // This source exists, unlike the one in the row above, yet the host sees the same
             // message.
             args.text8 = workspace.sourceId.c_str();
             args.number72 = 1;
             args.text40 = u"left";
         },
         1, u"The ticker options changed. Select the source again and retry."},
        {"browser address of a source that is no browser", 79, 0,
         [&](auto& args)
         {
             args.text8 = workspace.sourceId.c_str();
             args.text24 = workspace.collectionId.c_str();
             args.text40 = u"https://example.invalid/";
         },
         1, u"The browser source is no longer available in this collection. Open the menu and choose a source again."},
        {"panel edit of a third panel", 83, 2, [&](auto& args) { args.text8 = workspace.layoutId.c_str(); }, 1,
         ItemGone},
        {"panel removal in a layout that is gone", 83, 0,
         [&](auto& args)
         {
             // The scene id is a real one, so the missing layout is what gets refused.
             args.text8 = u"lay-missing";
             args.ids = sceneIds;
             args.idCount = 1;
         },
         1, ItemGone},
        {"panel removal of no scene", 83, 0, [&](auto& args) { args.text8 = workspace.layoutId.c_str(); }, 1, ItemGone},
        {"panel removal of a scene outside the panel", 83, 1,
         [&](auto& args)
         {
             // The layout is real here, but the scene was never added to its panel.
             args.text8 = workspace.layoutId.c_str();
             args.ids = sceneIds;
             args.idCount = 2;
         },
         1, ItemGone},
        {"panel toggle of a scene outside the panel", 84, 0,
         [&](auto& args)
         {
             args.text8 = workspace.layoutId.c_str();
             args.text16 = workspace.sceneId.c_str();
         },
         1, ItemGone},
        {"action card channel in a layout that is gone", 87, 0, [](auto& args) { args.text8 = u"lay-missing"; }, 4,
         NotAvailable},
        {"action card channel with a third value", 87, 0,
         [&](auto& args)
         {
             // The layout exists, which separates this refusal from the row above: code 1 for a
             // bad value, code 4 for a layout that is gone.
             args.text8 = workspace.layoutId.c_str();
             args.number64 = 2;
         },
         1, NotAvailable},
        {"underlay action card channel switched off", 87, 1,
         [&](auto& args) { args.text8 = workspace.layoutId.c_str(); }, 1, NotAvailable},
    };
    Jobs jobs(runtime);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        OrvexRuntimeWorkspaceJobArgs args = Args(c.kind, c.subKind);
        c.fill(args);
        const std::uint64_t id = jobs.Run(args);
        // Even a request with bad arguments gets an id. The refusal is the outcome of a finished
        // job, not a failure to start one.
        ASSERT_NE(id, 0u);
        const Finished finished = jobs.ReadAndRelease(id);
        EXPECT_EQ(finished.state, ORVEX_RUNTIME_WORKSPACE_JOB_FINISHED);
        EXPECT_EQ(finished.code, c.code);
        EXPECT_EQ(finished.message, c.message);
    }
    // Nothing was placed, removed or switched by a refused job.
    const Workspace after = ReadWorkspace(runtime, workspace.itemId);
    // Read through the same item id as before, so these would come back empty if a refused job had
    // removed the item.
    EXPECT_EQ(after.sceneId, workspace.sceneId);
    EXPECT_EQ(after.sourceId, workspace.sourceId);
}

TEST_F(WorkspaceJobs, AnUnscopedSettingsSaveStoresTheSettingAndALockedPreviewRefusesTheSourceSizeToggle)
{
    CreateCollection(runtime);
    const Workspace workspace = ReadWorkspace(runtime);
    Jobs jobs(runtime);
    const OrvexRuntimeCoreSettingMutationArg locked = BooleanSetting(u"workspace.preview.locked", true);
    // This record is used twice: here without a scope, and at the end with a scope mode and the
    // opposite value.
    OrvexRuntimeWorkspaceJobArgs save = Args(30, ORVEX_RUNTIME_SETTINGS_SAVE_NOW);
    save.settingMutations = &locked;
    save.settingMutationCount = 1;
    // Confirms the starting value. Without it, the "true" below wouldn't prove that the save
    // stored anything.
    ASSERT_EQ(SettingText(runtime, u"workspace.preview.locked"), u"false");
    const Finished saved = jobs.ReadAndRelease(jobs.Run(save));
    ASSERT_EQ(saved.code, ORVEX_RUNTIME_STATUS_SUCCESS) << std::string(saved.message.begin(), saved.message.end());
    EXPECT_EQ(SettingText(runtime, u"workspace.preview.locked"), u"true");

    // The request names only the item. Its refusal follows from the lock saved just above, so the
    // save has to come first.
    OrvexRuntimeWorkspaceJobArgs toggle = Args(86);
    toggle.text16 = workspace.itemId.c_str();
    const Finished refused = jobs.ReadAndRelease(jobs.Run(toggle));
    EXPECT_EQ(refused.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(refused.message, u"Source dimensions cannot be edited for the current selection.");

    // A scope of mode 2 without its text is refused and stores nothing.
    const OrvexRuntimeCoreSettingMutationArg unlocked = BooleanSetting(u"workspace.preview.locked", false);
    // Points the same request at the opposite value. If the refused save stored anything, the
    // setting would read "false" at the end.
    save.settingMutations = &unlocked;
    save.number72 = 2;
    const Finished unscoped = jobs.ReadAndRelease(jobs.Run(save));
    EXPECT_EQ(unscoped.message, InvalidTarget);
    EXPECT_EQ(SettingText(runtime, u"workspace.preview.locked"), u"true");
}

TEST_F(WorkspaceJobs, TheServiceKeysChangeOnlyForTheChosenBits)
{
    CreateCollection(runtime);
    Jobs jobs(runtime);
    OrvexRuntimeWorkspaceJobArgs keys = Args(73, 3);
    keys.text40 = u"giphy-key-0123456789";
    keys.text32 = u"youtube-key-0123456789";
    // The bits choose which key is written: 1 for the Giphy key, 2 for the YouTube key. With 0
    // both texts are sent but neither is stored.
    keys.number64 = 0;
    ASSERT_EQ(jobs.ReadAndRelease(jobs.Run(keys)).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(SettingText(runtime, u"api.giphyKeySecretId"), u"");
    EXPECT_EQ(SettingText(runtime, u"api.youtubeKeySecretId"), u"");

    keys.number64 = 2;
    ASSERT_EQ(jobs.ReadAndRelease(jobs.Run(keys)).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(SettingText(runtime, u"api.giphyKeySecretId"), u"");
    // What is stored is a reference to the secret, not the key itself, so the test can only
    // compare references.
    const std::u16string youtube = SettingText(runtime, u"api.youtubeKeySecretId");
    EXPECT_FALSE(youtube.empty());

    // Both bits, 1 + 2. The Giphy text hasn't changed since the first request, but only now is its
    // bit set.
    keys.number64 = 3;
    keys.text32 = u"youtube-key-replaced-01";
    ASSERT_EQ(jobs.ReadAndRelease(jobs.Run(keys)).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_FALSE(SettingText(runtime, u"api.giphyKeySecretId").empty());
    // Replacing a key gives it a new reference, so the old id no longer appears in the settings.
    EXPECT_NE(SettingText(runtime, u"api.youtubeKeySecretId"), youtube);
}

TEST_F(WorkspaceJobs, SoloFilterJobsSwitchTheItemAndItsEdgesTheWayTheOwnerReadsThem)
{
    CreateCollection(runtime);
    const Workspace workspace = ReadWorkspace(runtime);
    Jobs jobs(runtime);
    // number64 carries the value and number72 the owner. The edge jobs below pass owner 1 for a
    // scene item, and the refusal table shows that 2 is not accepted.
    const auto run = [&](std::uint32_t subKind, std::int64_t number64, std::uint64_t number72)
    {
        OrvexRuntimeWorkspaceJobArgs args = Args(42, subKind);
        args.text8 = workspace.itemId.c_str();
        args.number64 = number64;
        args.number72 = number72;
        return jobs.ReadAndRelease(jobs.Run(args));
    };
    // Solo is switched on first and off last, so the edge changes in between are made while it is
    // active.
    ASSERT_EQ(run(16, 1, 0).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_TRUE(ReadWorkspace(runtime, workspace.itemId).itemSolo);
    // On a scene item, 0 keeps the original edges and 1 lets them go.
    ASSERT_EQ(run(15, 0, 1).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_TRUE(ReadWorkspace(runtime, workspace.itemId).itemSoloEdges);
    ASSERT_EQ(run(15, 1, 1).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_FALSE(ReadWorkspace(runtime, workspace.itemId).itemSoloEdges);
    ASSERT_EQ(run(16, 0, 0).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_FALSE(ReadWorkspace(runtime, workspace.itemId).itemSolo);
}

TEST_F(WorkspaceJobs, AThumbnailJobAlwaysSucceedsWithTheBytesTheReaderGives)
{
    Orvex::Tests::TemporaryFolder folder;
    // 300 equal bytes are no real PNG. Getting them back unchanged shows that a small file is
    // handed over as it is, without being decoded.
    const std::string picture(300, 'p');
    // Binary mode keeps the bytes exact, and the temporary stream closes the file before a job
    // opens it.
    std::ofstream(folder.Path() / "picture.png", std::ios::binary) << picture;
    std::ofstream(folder.Path() / "notes.txt") << "not a picture";
    struct Case
    {
        const char* file;
        std::string bytes;
    };
    // A picture small enough is its own thumbnail; anything unreadable gives none.
    const Case cases[] = {{"picture.png", picture}, {"notes.txt", ""}, {"missing.png", ""}};
    Jobs jobs(runtime);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        const std::string path = (folder.Path() / c.file).string();
        // Widens the path one byte at a time, which is right for ASCII paths.
        const std::u16string wide(path.begin(), path.end());
        OrvexRuntimeWorkspaceJobArgs args = Args(66);
        args.text32 = wide.c_str();
        const std::uint64_t id = jobs.Run(args);
        OrvexRuntimeWorkspaceJobSnapshot snapshot{};
        snapshot.size = sizeof(snapshot);
        ASSERT_EQ(Code(orvex_runtime_workspace_job_read(runtime, id, &snapshot)), ORVEX_RUNTIME_STATUS_SUCCESS);
        // The code is success for all three files. A host can tell that there is no thumbnail only
        // from the missing bytes.
        EXPECT_EQ(snapshot.resultCode, ORVEX_RUNTIME_STATUS_SUCCESS);
        // A null pointer becomes an empty string, because a std::string must not be built from
        // null.
        const std::string bytes =
            snapshot.resultBytes == nullptr
                ? std::string()
                : std::string(reinterpret_cast<const char*>(snapshot.resultBytes), snapshot.resultByteCount);
        EXPECT_EQ(bytes, c.bytes);
        orvex_runtime_workspace_job_snapshot_dispose(&snapshot);
        // The snapshot was read directly to get at its bytes, so this call is here for the
        // release. It also reads the job again, which is allowed until then.
        jobs.ReadAndRelease(id);
    }
}

// A note view counts what its texts keep alive: two kept reads of the largest note pass
// the budget of every kept job together, so the second one's outcome is dropped.
TEST_F(WorkspaceJobs, KeptNoteReadsCountTheirTextsAgainstTheQueueBudget)
{
    CreateCollection(runtime);
    const Workspace workspace = ReadWorkspace(runtime);
    // 4 * 1024 * 1024 characters. At two bytes each the text takes 8 MiB, so two kept copies need
    // 16 MiB. The length is a multiple of four, as Base64 requires.
    const std::u16string rich(4194304, u'A');
    OrvexRuntimeCoreSceneSourceNoteMutationArgs note{};
    note.size = sizeof(note);
    note.ownerKind = 1;
    note.ownerId = workspace.sceneId.c_str();
    note.richTextRtfBase64 = rich.c_str();
    note.plainText = u"Intro";
    Jobs jobs(runtime);
    OrvexRuntimeWorkspaceJobArgs write = Args(47, 1);
    write.text8 = workspace.sceneId.c_str();
    // The job takes the note by pointer, and the note points to the long text in turn, so both
    // must stay in place until the write is done.
    write.sceneSourceNote = &note;
    const Finished written = jobs.ReadAndRelease(jobs.Run(write));
    ASSERT_EQ(written.code, ORVEX_RUNTIME_STATUS_SUCCESS)
        << std::string(written.message.begin(), written.message.end());

    OrvexRuntimeWorkspaceJobArgs read = Args(46, 1);
    read.text8 = workspace.sceneId.c_str();
    // Neither read is released before the other has run. Releasing this one early would free its
    // share of the budget, and the second would succeed.
    const std::uint64_t first = jobs.Run(read);
    const std::uint64_t second = jobs.Run(read);
    OrvexRuntimeWorkspaceJobSnapshot snapshot{};
    snapshot.size = sizeof(snapshot);
    ASSERT_EQ(Code(orvex_runtime_workspace_job_read(runtime, first, &snapshot)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(snapshot.resultCode, ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_NE(snapshot.sceneSourceNote, nullptr);
    // Counts up to the terminator, which shows that the kept note is whole and not cut to fit.
    EXPECT_EQ(std::char_traits<char16_t>::length(snapshot.sceneSourceNote->richTextRtfBase64), rich.size());
    orvex_runtime_workspace_job_snapshot_dispose(&snapshot);
    // The later job gives way, while the outcome already kept stays readable. The dropped job
    // still has an id and must be released like any other.
    const Finished dropped = jobs.ReadAndRelease(second);
    EXPECT_EQ(dropped.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(dropped.message, u"Please finish the current operations and try again.");
    // Gives back the first note's share, which the last read below needs.
    jobs.ReadAndRelease(first);

    // Once the first read is released, the same read keeps its note.
    const Finished again = jobs.ReadAndRelease(jobs.Run(read));
    EXPECT_EQ(again.code, ORVEX_RUNTIME_STATUS_SUCCESS);
}

TEST_F(WorkspaceJobs, PanelJobsToggleAPanelScenesItemsAndRemoveItsScenesAllOrNone)
{
    CreateCollection(runtime);
    // Works from the inside out: the first reading supplies the collection and layout ids, the
    // helper builds the scene and hides its second item, and the outer reading describes that new
    // scene.
    const Workspace workspace = ReadWorkspace(runtime, UserSceneItem(runtime, ReadWorkspace(runtime), true));
    ASSERT_EQ(workspace.sceneItems, 2u);
    ASSERT_EQ(workspace.shownSceneItems, 1u);
    OrvexRuntimeCoreSceneChannelSceneArgs add{};
    add.size = sizeof(add);
    add.layoutId = workspace.layoutId.c_str();
    add.sceneId = workspace.sceneId.c_str();
    // The toggle and the removal accept only scenes that are in the panel; the refusal table shows
    // both turning down one that isn't.
    ASSERT_EQ(Code(orvex_runtime_core_add_overlay_panel_scene(runtime, &add)), ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_GT(workspace.shownSceneItems, 0u);

    Jobs jobs(runtime);
    OrvexRuntimeWorkspaceJobArgs toggle = Args(84, 0);
    toggle.text8 = workspace.layoutId.c_str();
    toggle.text16 = workspace.sceneId.c_str();
    toggle.text24 = workspace.collectionId.c_str();
    // Shown items are hidden first; with none shown, every item is shown.
    for (const bool shown : {false, true})
    {
        const std::uint64_t id = jobs.Run(toggle);
        OrvexRuntimeWorkspaceJobSnapshot snapshot{};
        snapshot.size = sizeof(snapshot);
        ASSERT_EQ(Code(orvex_runtime_workspace_job_read(runtime, id, &snapshot)), ORVEX_RUNTIME_STATUS_SUCCESS);
        EXPECT_EQ(snapshot.resultCode, ORVEX_RUNTIME_STATUS_SUCCESS) << Read(snapshot.message).size();
        // The first round hides the one shown item and counts 1. The second finds none shown, so
        // it shows both and counts 2, including the item that was hidden from the start.
        EXPECT_EQ(snapshot.affectedCount, shown ? workspace.sceneItems : workspace.shownSceneItems);
        orvex_runtime_workspace_job_snapshot_dispose(&snapshot);
        jobs.ReadAndRelease(id);
        EXPECT_EQ(ReadWorkspace(runtime, workspace.itemId).shownSceneItems, shown ? workspace.sceneItems : 0u);
    }

    const OrvexRuntimeTextView scene{sizeof(OrvexRuntimeTextView), 0, workspace.sceneId.c_str(),
                                     workspace.sceneId.size()};
    const OrvexRuntimeTextView twice[] = {scene, scene};
    OrvexRuntimeWorkspaceJobArgs remove = Args(83, 0);
    remove.text8 = workspace.layoutId.c_str();
    remove.ids = twice;
    remove.idCount = 2;
    // A list that names a scene twice is refused as a whole. The check below finds the scene still
    // in the panel, so not even the first entry was acted on.
    EXPECT_EQ(jobs.ReadAndRelease(jobs.Run(remove)).message, ItemGone);
    EXPECT_EQ(ReadWorkspace(runtime).overlayPanelScenes, std::vector<std::u16string>{workspace.sceneId});
    // The same array, but now only its first entry is seen, which makes the request valid.
    remove.idCount = 1;
    const std::uint64_t removed = jobs.Run(remove);
    OrvexRuntimeWorkspaceJobSnapshot snapshot{};
    snapshot.size = sizeof(snapshot);
    ASSERT_EQ(Code(orvex_runtime_workspace_job_read(runtime, removed, &snapshot)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(snapshot.resultCode, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(snapshot.affectedCount, 1u);
    orvex_runtime_workspace_job_snapshot_dispose(&snapshot);
    jobs.ReadAndRelease(removed);
    EXPECT_TRUE(ReadWorkspace(runtime).overlayPanelScenes.empty());
}

TEST_F(WorkspaceJobs, ACatalogJobPlacesAnExistingSourceAndATabJobAddsASceneTab)
{
    CreateCollection(runtime);
    // This time nothing is hidden, so the scene starts with two items, both shown.
    const Workspace workspace = ReadWorkspace(runtime, UserSceneItem(runtime, ReadWorkspace(runtime)));
    OrvexRuntimeCoreSourceCreateArgs spare{};
    spare.size = sizeof(spare);
    spare.typeName = u"Solid";
    spare.name = u"Spare";
    // Creates the source without placing it in a scene, so the catalog job is what puts it there.
    ASSERT_EQ(Code(orvex_runtime_core_create_source(runtime, &spare)), ORVEX_RUNTIME_STATUS_SUCCESS);
    const std::u16string spareId = SourceIdNamed(runtime, u"Spare");
    ASSERT_FALSE(spareId.empty());
    Jobs jobs(runtime);
    // The view borrows the characters of spareId, which has to outlive the job.
    const OrvexRuntimeTextView source{sizeof(OrvexRuntimeTextView), 0, spareId.c_str(), spareId.size()};
    OrvexRuntimeWorkspaceJobArgs place = Args(28, 0);
    place.text8 = workspace.sceneId.c_str();
    place.text24 = workspace.layoutId.c_str();
    place.number64 = 1;
    place.ids = &source;
    place.idCount = 1;
    const std::uint64_t placed = jobs.Run(place);
    OrvexRuntimeWorkspaceJobSnapshot snapshot{};
    snapshot.size = sizeof(snapshot);
    ASSERT_EQ(Code(orvex_runtime_workspace_job_read(runtime, placed, &snapshot)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(snapshot.resultCode, ORVEX_RUNTIME_STATUS_SUCCESS)
        << std::string(snapshot.message.data, snapshot.message.data + snapshot.message.length);
    EXPECT_EQ(snapshot.affectedCount, 1u);
    orvex_runtime_workspace_job_snapshot_dispose(&snapshot);
    jobs.ReadAndRelease(placed);
    const Workspace after = ReadWorkspace(runtime, workspace.itemId);
    // Two items become three. The next check expects the new one to be shown as well.
    EXPECT_EQ(after.sceneItems, workspace.sceneItems + 1);
    EXPECT_EQ(after.shownSceneItems, workspace.shownSceneItems + 1);

    OrvexRuntimeWorkspaceJobArgs tab = Args(89, 0);
    tab.text8 = workspace.collectionId.c_str();
    tab.text40 = u"Interviews";
    tab.number72 = 1;
    const Finished created = jobs.ReadAndRelease(jobs.Run(tab));
    ASSERT_EQ(created.code, ORVEX_RUNTIME_STATUS_SUCCESS)
        << std::string(created.message.begin(), created.message.end());
    const std::vector<std::pair<std::u16string, bool>> tabs = ReadWorkspace(runtime).sceneTabs;
    // Looks for the name and the shown flag together, so a hidden tab with the right name would
    // not pass.
    EXPECT_NE(std::find(tabs.begin(), tabs.end(), std::make_pair(std::u16string(u"Interviews"), true)), tabs.end());
}

struct ContentItem
{
    std::u16string id;
    std::u16string text;
    bool active = false;
};

// Returns the source's items in the snapshot's order. The test below relies on that being the
// order in which they were added.
std::vector<ContentItem> ContentItems(OrvexRuntimeHandle runtime, const std::u16string& sourceId)
{
    std::vector<ContentItem> items;
    OrvexRuntimeCoreDomainSnapshot domain{};
    domain.size = sizeof(domain);
    EXPECT_EQ(Code(orvex_runtime_core_get_domain_snapshot(runtime, &domain)), ORVEX_RUNTIME_STATUS_SUCCESS);
    for (std::uint64_t index = 0; index < domain.dynamicContent.itemCount; ++index)
    {
        const OrvexRuntimeDynamicContentItemView& item = domain.dynamicContent.items[index];
        if (Read(item.sourceId) == sourceId)
        {
            items.push_back({Read(item.id), Read(item.textContent), item.isActiveForSource != 0});
        }
    }
    orvex_runtime_core_domain_snapshot_dispose(&domain);
    return items;
}

TEST_F(WorkspaceJobs, DynamicContentJobsAddActivateAndRewriteItems)
{
    CreateCollection(runtime);
    OrvexRuntimeCoreSourceCreateArgs create{};
    create.size = sizeof(create);
    create.typeName = u"DynamicText";
    create.name = u"Ticker";
    ASSERT_EQ(Code(orvex_runtime_core_create_source(runtime, &create)), ORVEX_RUNTIME_STATUS_SUCCESS);
    const std::u16string sourceId = SourceIdNamed(runtime, u"Ticker");
    ASSERT_FALSE(sourceId.empty());
    Jobs jobs(runtime);

    // A text item takes the text, whatever paths the record carries.
    const OrvexRuntimeTextView ignored{sizeof(OrvexRuntimeTextView), 0, u"/no/such/picture.png", 20};
    OrvexRuntimeWorkspaceJobArgs add = Args(8, 1);
    add.text8 = sourceId.c_str();
    add.paths = &ignored;
    add.pathCount = 1;
    // One request is used for both items with only its text changed. The path in it leads nowhere,
    // so a job that tried to open it couldn't add these items.
    for (const char16_t* text : {u"Breaking news", u"Weather"})
    {
        add.text40 = text;
        const Finished added = jobs.ReadAndRelease(jobs.Run(add));
        ASSERT_EQ(added.code, ORVEX_RUNTIME_STATUS_SUCCESS) << std::string(added.message.begin(), added.message.end());
    }
    std::vector<ContentItem> items = ContentItems(runtime, sourceId);
    // Fatal, because the lines below index both items.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].text, u"Breaking news");
    EXPECT_EQ(items[1].text, u"Weather");

    // Makes the second item the active one, so that the rewrite of the first can be checked for
    // side effects.
    OrvexRuntimeWorkspaceJobArgs activate = Args(11);
    activate.text8 = sourceId.c_str();
    activate.text16 = items[1].id.c_str();
    ASSERT_EQ(jobs.ReadAndRelease(jobs.Run(activate)).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    OrvexRuntimeWorkspaceJobArgs update = Args(9, 1);
    // Names only the item, not its source. The pointer leads into the items list, so the job has
    // to finish before that list is read anew below.
    update.text16 = items[0].id.c_str();
    update.text40 = u"Sports";
    ASSERT_EQ(jobs.ReadAndRelease(jobs.Run(update)).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    items = ContentItems(runtime, sourceId);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].text, u"Sports");
    // Rewriting an item doesn't make it active: the second one keeps that role.
    EXPECT_FALSE(items[0].active);
    EXPECT_TRUE(items[1].active);

    // A batch import of files that are not there adds nothing and says so.
    OrvexRuntimeWorkspaceJobArgs batch = Args(8, 2);
    batch.text8 = sourceId.c_str();
    batch.paths = &ignored;
    batch.pathCount = 1;
    const std::uint64_t id = jobs.Run(batch);
    OrvexRuntimeWorkspaceJobSnapshot snapshot{};
    snapshot.size = sizeof(snapshot);
    ASSERT_EQ(Code(orvex_runtime_workspace_job_read(runtime, id, &snapshot)), ORVEX_RUNTIME_STATUS_SUCCESS);
    // The count tells the host that nothing was imported, and the reading below confirms that the
    // two earlier items are still the only ones.
    EXPECT_EQ(snapshot.affectedCount, 0u);
    orvex_runtime_workspace_job_snapshot_dispose(&snapshot);
    jobs.ReadAndRelease(id);
    EXPECT_EQ(ContentItems(runtime, sourceId).size(), 2u);
}

} // namespace
