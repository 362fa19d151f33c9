/*
 * Checks how the core session puts sources into scenes: media import, copying a catalog source,
 * placing one scene inside another, and creating a source directly in a scene. Each test opens a
 * seeded session, calls the session object, then compares the returned result with a fresh
 * workspace snapshot, the undo depth and, for credentials, the rows of the secrets table. Refused
 * calls are expected to leave the snapshot as it was, and a compound operation to add a single
 * undo step. The first fixture runs on the default seed and the second on a normal workspace,
 * because placing the content or background scene needs the latter. Helpers that add data commit
 * undo steps of their own, so they count in the absolute depths.
 */
#include "tests/core/core_session_fixture.h"
#include "tests/core/support/N_NormalWorkspaceFixture.h"

#include "runtime/core/domain/SourceSettingAccess.h"
#include "runtime/core/workspace/WorkspaceLookups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Testing::CoreSessionTest;
using Testing::FailsWith;
using Testing::Generic;
using Testing::Succeeds;

using Settings = std::vector<SourceSettingRecord>;

// Adds builders and snapshot queries to the session fixture. The builders go through the session,
// so what they make is committed before the call under test runs, and they must be called before a
// "before" snapshot is taken.
class CoreSourcePlacementTest : public CoreSessionTest
{
protected:
    void SetUp() override { OpenSeeded(); }

    // Returns the snapshot by value, so a result kept in a variable does not follow later edits;
    // call it again after each change. Where a test dereferences a lookup on the temporary, it
    // does so within the same full expression, while the snapshot still exists.
    DomainSnapshot Working() const { return core_->Workspace().Snapshot(); }

    // Returns the id that the session assigned. The check is an EXPECT because a fatal ASSERT can
    // only be used in a function returning void, so a failed creation is reported but the test
    // carries on with whatever id the record holds.
    std::wstring Create(const wchar_t* provider, const wchar_t* name, Settings settings = {})
    {
        SourceDefinitionRecord source;
        EXPECT_TRUE(Succeeds(core_->CreateSourceDefinition(provider, name, settings, source)));
        return source.id;
    }

    // A scene of the main collection, committed.
    std::wstring AddScene(const wchar_t* name, std::uint32_t type = 0)
    {
        SceneRecord created;
        EXPECT_TRUE(Succeeds(core_->RunDomainEdit(L"closed", [&](WorkspaceSession& workspace) {
            return workspace.CreateScene(L"col_main", name, type, L"", true, true, true, true, created,
                                         SceneCreateOptions{});
        })));
        return created.id;
    }

    // A second, inactive collection with a layout and one source named `sourceName`.
    void AddSecondCollection(const wchar_t* sourceName)
    {
        // An ASSERT in a helper leaves only the helper, not the calling test. The ids are stored
        // from inside the edit because the created records are local to the lambda.
        ASSERT_TRUE(Succeeds(core_->RunDomainEdit(L"closed", [&](WorkspaceSession& workspace) {
            CollectionRecord created;
            LayoutRecord layout;
            CoreResult result = workspace.CreateCollection(L"Second", created);
            if (result.Succeeded())
            {
                result = workspace.CreateLayout(created.id, L"Second layout", layout);
            }
            // Taken after the collection and layout exist, so that restoring it below keeps both.
            // Editing the snapshot lets the source get a fixed id and belong to a collection that
            // is not the active one.
            DomainSnapshot snapshot = workspace.Snapshot();
            SourceDefinitionRecord source;
            source.id = L"src_second";
            source.collection_id = created.id;
            source.provider_key = L"Video";
            source.name = sourceName;
            snapshot.source_definitions.push_back(source);
            workspace.RestoreSnapshot(snapshot);
            second_ = created.id;
            secondLayout_ = layout.id;
            return result;
        })));
        // The tests rely on the new collection staying inactive: they use it for foreign layouts,
        // for names in use elsewhere and as a refused target.
        ASSERT_EQ(ActiveCollectionId(Working()), L"col_main");
    }

    std::vector<std::wstring> SourceNames() const
    {
        std::vector<std::wstring> names;
        // Binding the loop to a member of the returned temporary keeps the whole snapshot alive
        // until the loop ends. Names from all collections are included, not just the active one.
        for (const SourceDefinitionRecord& source : Working().source_definitions)
        {
            names.push_back(source.name);
        }
        return names;
    }
    // Counts scene items, not distinct sources, so one source placed twice in a scene counts as
    // two.
    std::size_t ItemsIn(const std::wstring& sceneId) const
    {
        const DomainSnapshot snapshot = Working();
        return static_cast<std::size_t>(std::count_if(snapshot.scene_items.begin(), snapshot.scene_items.end(),
                                                      [&](const SceneItemRecord& item) { return item.scene_id == sceneId; }));
    }

    // Builds import records with just a provider and a name; ids, collection and settings keep
    // their defaults. Row order is kept, which matters where only the first record is taken.
    static std::vector<SourceDefinitionRecord> Media(std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> rows)
    {
        std::vector<SourceDefinitionRecord> records;
        for (const auto& [provider, name] : rows)
        {
            SourceDefinitionRecord record;
            record.provider_key = provider;
            record.name = name;
            records.push_back(record);
        }
        return records;
    }

    // Both ids stay empty until AddSecondCollection has run, so a test that uses them must call it
    // first.
    std::wstring second_;
    std::wstring secondLayout_;
};

// Each row breaks one condition and leaves the rest valid. In the row with three records the first
// two are acceptable media, so an unchanged snapshot shows that the list is refused as a whole,
// not stored up to the bad entry. The lower-case "image" row shows that provider keys are matched
// with regard to case.
TEST_F(CoreSourcePlacementTest, AnImportOfTheWrongSizeOrTargetStoresNothing)
{
    AddSecondCollection(L"Other");
    const DomainSnapshot before = Working();
    const struct
    {
        const char* name;
        std::wstring layout;
        std::vector<SourceDefinitionRecord> records;
        std::wstring text;
    } refusals[] = {
        {"empty", L"lay_main", {}, L"Invalid media import size."},
        {"257 records", L"lay_main", std::vector<SourceDefinitionRecord>(257, Media({{L"Image", L"Still"}}).front()),
         L"Invalid media import size."},
        {"foreign layout", secondLayout_, Media({{L"Image", L"Still"}}), Generic(CoreErrorCode::InvalidArgument)},
        {"third is no media", L"lay_main", Media({{L"Image", L"A"}, {L"Video", L"B"}, {L"Camera", L"C"}}),
         L"Unsupported media import provider."},
        {"unknown provider", L"lay_main", Media({{L"image", L"A"}}), L"Unsupported media import provider."},
    };
    for (const auto& test : refusals)
    {
        SCOPED_TRACE(test.name);
        // Starts at a nonzero value so that the zero expected below proves the call resets the
        // count even when it refuses.
        std::uint64_t imported = 5;
        EXPECT_TRUE(FailsWith(core_->ImportMediaSources(L"scn_main", test.layout, test.records, imported, nullptr, true),
                              CoreErrorCode::InvalidArgument, test.text));
        EXPECT_EQ(imported, 0u);
        EXPECT_EQ(Working(), before);
    }
}

// "CLIP" in the inactive collection already blocks "clip", which becomes "clip 2"; "Clip" then
// finds both taken and becomes "Clip 3". The record without a name falls back to "Image", which
// the created source holds, so it becomes "Image 2". Names stored earlier in the same import
// therefore count as used, and the spelling given is kept.
TEST_F(CoreSourcePlacementTest, ImportedNamesAvoidEveryNameInUseIgnoringCase)
{
    AddSecondCollection(L"CLIP");
    Create(L"Image", L"Image");
    std::uint64_t imported = 0;
    ASSERT_TRUE(Succeeds(core_->ImportMediaSources(
        L"scn_main", L"lay_main", Media({{L"Video", L"clip"}, {L"Video", L"Clip"}, {L"Image", L""}}), imported, nullptr,
        false)));
    EXPECT_EQ(imported, 3u);
    const std::vector<std::wstring> names = SourceNames();
    for (const wchar_t* expected : {L"clip 2", L"Clip 3", L"Image 2"})
    {
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << names.size();
    }
    EXPECT_EQ(ItemsIn(L"scn_main"), 3u);
    for (const SceneItemRecord& item : Working().scene_items)
    {
        // Reads as an implication: an item in the main scene must be disabled, while items of
        // other scenes are ignored. The false passed as the last import argument is what makes the
        // new items disabled.
        EXPECT_TRUE(item.scene_id != L"scn_main" || !item.is_enabled);
    }
    // Three steps: the second collection, the "Image" source and the import. The three imported
    // records share one step, so a single undo removes them together.
    EXPECT_EQ(UndoDepth(), 3);
}

// The second record has the Camera provider, which is refused in an ordinary import, yet this call
// succeeds. The list must therefore be cut to its first record before providers are checked;
// swapping those steps would turn this into a refusal.
TEST_F(CoreSourcePlacementTest, ASingleSourceSceneTakesOnlyTheFirstImport)
{
    const std::wstring single = AddScene(L"Single", 1);
    std::uint64_t imported = 0;
    ASSERT_TRUE(Succeeds(core_->ImportMediaSources(single, L"lay_main",
                                                   Media({{L"Image", L"A"}, {L"Camera", L"ignored"}}), imported,
                                                   nullptr, true)));
    EXPECT_EQ(imported, 1u);
    EXPECT_EQ(ItemsIn(single), 1u);
}

// The flag is already set when the call starts. Cancelling counts as success rather than an error,
// so callers have to read the imported count, reset here from 3 to 0, to learn that nothing was
// stored. No undo step is left either.
TEST_F(CoreSourcePlacementTest, ACancelledImportSucceedsAndKeepsNothing)
{
    const DomainSnapshot before = Working();
    std::atomic<bool> cancel{true};
    std::uint64_t imported = 3;
    EXPECT_TRUE(Succeeds(
        core_->ImportMediaSources(L"scn_main", L"lay_main", Media({{L"Image", L"A"}}), imported, &cancel, true)));
    EXPECT_EQ(imported, 0u);
    EXPECT_EQ(Working(), before);
    EXPECT_EQ(UndoDepth(), 0);
}

TEST_F(CoreSourcePlacementTest, ACatalogCopyIsRefusedForStaleOrUncopyableSources)
{
    const std::wstring logo = Create(L"Image", L"Logo", {{L"filePath", SettingValue::Text(L"/media/logo.png")}});
    const std::wstring owned = Create(L"Image", L"Layer", {{L"virtualSet.imageOwner", SettingValue::Text(L"src_vs")}});
    const std::wstring group = Create(L"Group", L"Plain group");
    const std::wstring other = AddScene(L"Other");
    const std::wstring sceneSource = Create(L"Scene", L"Shows other", {{L"sceneId", SettingValue::Text(other)}});
    const DomainSnapshot snapshot = Working();
    SourceDefinitionRecord stale = *FindSourceDefinition(snapshot, logo);
    // Alters one setting of a copied record, so it no longer matches the stored source with the
    // same id. The call receives the record as the caller last saw it and refuses when the two
    // differ. The front element exists because the logo was created with a setting.
    stale.settings.front().value = SettingValue::Text(L"/media/other.png");

    // Apart from the first row, the records are exactly as stored, so those refusals come from the
    // kind of source and not from a stale read. All five give the same message key.
    const struct
    {
        const char* name;
        SourceDefinitionRecord seen;
    } cases[] = {
        {"changed since read", stale},
        {"virtual set image", *FindSourceDefinition(snapshot, owned)},
        {"plain group", *FindSourceDefinition(snapshot, group)},
        {"scene source", *FindSourceDefinition(snapshot, sceneSource)},
        {"replay", *FindSourceDefinition(snapshot, L"src_replay_a")},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.name);
        EXPECT_TRUE(FailsWith(core_->DuplicateCatalogSource(L"col_main", L"scn_main", L"lay_main", test.seen, true, false),
                              CoreErrorCode::InvalidState, L"automation.sourceCatalogPlacement.sourceUnavailable"));
    }
    EXPECT_EQ(Working(), snapshot);
}

// The source record is current and of a kind that can be copied, so each refusal comes from the
// one argument that its row changes: collection, layout or scene.
TEST_F(CoreSourcePlacementTest, ACatalogCopyNeedsAPlacementSceneOfTheActiveCollection)
{
    AddSecondCollection(L"Other");
    const std::wstring logo = Create(L"Image", L"Logo");
    const SourceDefinitionRecord seen = *FindSourceDefinition(Working(), logo);
    const struct
    {
        const char* name;
        std::wstring collection;
        std::wstring scene;
        std::wstring layout;
        bool anyScene;
    } cases[] = {
        {"inactive collection", second_, L"scn_main", L"lay_main", false},
        {"foreign layout", L"col_main", L"scn_main", secondLayout_, false},
        {"unknown scene", L"col_main", L"scn_none", L"lay_main", false},
        {"managed scene", L"col_main", L"scn_replay_a", L"lay_main", false},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.name);
        EXPECT_TRUE(FailsWith(
            core_->DuplicateCatalogSource(test.collection, test.scene, test.layout, seen, true, test.anyScene),
            CoreErrorCode::NotFound, L"automation.sourceCatalogPlacement.unavailable.CoreSession.DuplicateCatalogSource"));
    }
    // With any scene allowed the managed scene passes the placement check (the workspace
    // may still refuse it, but not with the placement key).
    const CoreResult anyScene = core_->DuplicateCatalogSource(L"col_main", L"scn_replay_a", L"lay_main", seen, true, true);
    EXPECT_NE(anyScene.messageKey, L"automation.sourceCatalogPlacement.unavailable.CoreSession.DuplicateCatalogSource");
}

TEST_F(CoreSourcePlacementTest, AVirtualSetGroupIsCopied)
{
    const std::wstring group = Create(L"Group", L"Studio set", {{L"virtualSet.libraryId", SettingValue::Text(L"set-1")}});
    ASSERT_TRUE(Succeeds(core_->DuplicateCatalogSource(L"col_main", L"scn_main", L"lay_main",
                                                      *FindSourceDefinition(Working(), group), true, false)));
    const std::vector<std::wstring> names = SourceNames();
    EXPECT_NE(std::find(names.begin(), names.end(), L"Studio set 2"), names.end());
}

// "Logo" and "Logo 2" are both taken, so the copy of "Logo" becomes "Logo 3": the number goes up
// until a name is free.
TEST_F(CoreSourcePlacementTest, ACatalogCopyTakesTheNextFreeNameAndNoCredential)
{
    Create(L"Image", L"Logo 2");
    const std::wstring logo = Create(L"Image", L"Logo");
    ASSERT_TRUE(Succeeds(core_->DuplicateCatalogSource(L"col_main", L"scn_main", L"lay_main",
                                                      *FindSourceDefinition(Working(), logo), true, false)));
    const std::vector<std::wstring> names = SourceNames();
    EXPECT_NE(std::find(names.begin(), names.end(), L"Logo 3"), names.end());

    const std::wstring feed = Create(L"SrtInput", L"Feed", {{L"passphrase", SettingValue::Text(L"p4ss")}});
    ASSERT_TRUE(Succeeds(core_->DuplicateCatalogSource(L"col_main", L"scn_main", L"lay_main",
                                                      *FindSourceDefinition(Working(), feed), true, false)));
    const DomainSnapshot snapshot = Working();
    const auto copy = std::find_if(snapshot.source_definitions.begin(), snapshot.source_definitions.end(),
                                   [](const SourceDefinitionRecord& source) { return source.name == L"Feed 2"; });
    ASSERT_NE(copy, snapshot.source_definitions.end());
    // The copy has no reference to a stored secret, and the single row counted below belongs to
    // the original feed. Sharing the id instead would tie two sources to one credential.
    EXPECT_EQ(SourceSettingText(copy->settings, L"passphraseSecretId"), L"");
    EXPECT_EQ(Value("SELECT count(*) FROM core_secrets;"), "1");
}

// The default seed is not a normal collection, so the call is refused here. With the same
// arguments it succeeds on the normal workspace used by the second fixture.
TEST_F(CoreSourcePlacementTest, ANormalPlacementNeedsANormalCollection)
{
    EXPECT_TRUE(FailsWith(core_->AddNormalScenePlacement(L"col_main", L"scn_main", L"lay_main", false),
                          CoreErrorCode::InvalidState,
                          L"automation.sourceCatalogPlacement.unavailable.CoreSession.AddNormalScenePlacement2"));
}

TEST_F(CoreSourcePlacementTest, SettingsAndOneItemTransformChangeAsOneStep)
{
    SourceDefinitionRecord source;
    SceneItemRecord item;
    ASSERT_TRUE(Succeeds(core_->CreateSourceInScene(L"scn_main", L"lay_main", L"SrtInput", L"Feed", true,
                                                    {{L"passphrase", SettingValue::Text(L"one")}}, source, item)));
    // The passphrase is passed in as plain text, but the returned settings hold the id of a stored
    // secret in its place.
    const std::wstring firstId = SourceSettingText(source.settings, L"passphraseSecretId");
    const int depth = UndoDepth();
    ASSERT_TRUE(Succeeds(core_->SetSourceDefinitionSettingsAndSceneItemTransform(
        source.id, L"lay_main", L"scn_main", item.id, {{L"passphrase", SettingValue::Text(L"two")}},
        DomainTransform{40, 30, 1, 1, 0})));
    const DomainSnapshot snapshot = Working();
    const std::wstring secondId = SourceSettingText(FindSourceDefinition(snapshot, source.id)->settings,
                                                    L"passphraseSecretId");
    // A changed passphrase gets a new secret id instead of reusing the old one, so comparing the
    // ids is enough to see that the credential was replaced.
    EXPECT_TRUE(secondId.starts_with(L"sec_"));
    EXPECT_NE(secondId, firstId);
    // Position is kept per pair of item and layout, so both ids are needed to find the state that
    // the call changed.
    const auto state = std::find_if(snapshot.scene_item_layout_states.begin(), snapshot.scene_item_layout_states.end(),
                                    [&](const SceneItemLayoutStateRecord& candidate) {
                                        return candidate.scene_item_id == item.id && candidate.layout_id == L"lay_main";
                                    });
    ASSERT_NE(state, snapshot.scene_item_layout_states.end());
    EXPECT_EQ(state->x, 40.0);
    // Compared with the depth read just before the call, so the new credential and the move to x
    // 40 must undo together.
    EXPECT_EQ(UndoDepth(), depth + 1);
}

// The first attempt names a layout that makes it fail, and the secret count of 0 shows that no
// credential row is left behind without a source.
TEST_F(CoreSourcePlacementTest, CreatingInASceneSealsTheCredentialAndCleansUpOnFailure)
{
    SourceDefinitionRecord source;
    SceneItemRecord item;
    EXPECT_TRUE(core_->CreateSourceInScene(L"scn_main", L"lay_none", L"SrtInput", L"Feed", true,
                                           {{L"passphrase", SettingValue::Text(L"p4ss")}}, source, item)
                    .Failed());
    EXPECT_EQ(Value("SELECT count(*) FROM core_secrets;"), "0");

    int observed = 0;
    // Installed after the failed attempt, so the count covers the successful creation alone:
    // source, item, transform and credential reach the observer as one change.
    core_->SetDomainObserver([&](const DomainSnapshot&, const DomainSnapshot&) { ++observed; });
    ASSERT_TRUE(Succeeds(core_->CreateSourceInScene(L"scn_main", L"lay_main", L"SrtInput", L"Feed", true,
                                                    {{L"passphrase", SettingValue::Text(L"p4ss")}},
                                                    DomainTransform{10, 20, 1, 1, 0}, source, item, L"src_wanted")));
    // The last argument asks for a particular source id; both the source and the item that shows
    // it must carry it.
    EXPECT_EQ(source.id, L"src_wanted");
    EXPECT_EQ(item.source_id, L"src_wanted");
    EXPECT_EQ(observed, 1);
    EXPECT_EQ(Value("SELECT count(*) FROM core_secrets WHERE purpose = 'srt.input.passphrase';"), "1");
    // The stored settings must not contain the plain passphrase; one secret row with the matching
    // purpose holds it instead.
    EXPECT_EQ(SourceSettingText(FindSourceDefinition(*core_->AcquireDomainState(), L"src_wanted")->settings,
                                L"passphrase"),
              L"");

    SceneItemRecord placed;
    ASSERT_TRUE(Succeeds(core_->AddSourceToScene(L"scn_main", L"lay_main", L"src_wanted", placed)));
    EXPECT_EQ(ItemsIn(L"scn_main"), 2u);
    // One step for the creation and one for the second placement; the failed attempt added none.
    // Both items in the scene show the same source.
    EXPECT_EQ(UndoDepth(), 2);
}

} // namespace
} // namespace Orvex::Native::Core

namespace Orvex::Native::Core
{
namespace
{

// The reduced level's starting workspace, as its own tests build it.
struct NormalSeed : Testing::NormalWorkspaceTest
{
    using NormalWorkspaceTest::NewNormalWorkspace;
};

// Runs on a normal workspace, which has a managed content scene and a background scene. The
// lookups read snapshot_, so a test must fill it before calling Find.
class CoreNormalPlacementTest : public CoreSessionTest
{
protected:
    void SetUp() override { OpenSeeded(NormalSeed::NewNormalWorkspace()); }

    // Picks the background by its flag, and the content scene by being managed and having its
    // fixed name. The pointer leads into snapshot_ and is no longer usable once that is assigned
    // again; null means no scene matched.
    const SceneRecord* Find(bool background) const
    {
        for (const SceneRecord& scene : snapshot_.scenes)
        {
            if (background ? scene.normal_background : (scene.managed_by_system && scene.name == L"content_master"))
            {
                return &scene;
            }
        }
        return nullptr;
    }

    // The Scene source of the newest item of the main scene.
    const SourceDefinitionRecord* LastPlaced()
    {
        // Replaces the shared snapshot, so pointers obtained earlier from Find or from this method
        // must not be used afterwards.
        snapshot_ = core_->Workspace().Snapshot();
        const SceneItemRecord* last = nullptr;
        for (const SceneItemRecord& item : snapshot_.scene_items)
        {
            // Takes the highest display order as the newest. On a tie the later entry wins: with
            // orders 0, 1 and 1 the third item is chosen.
            if (item.scene_id == L"scn_main" && (last == nullptr || item.display_order >= last->display_order))
            {
                last = &item;
            }
        }
        return last == nullptr ? nullptr : FindSourceDefinition(snapshot_, last->source_id);
    }

    DomainSnapshot snapshot_;
};

TEST_F(CoreNormalPlacementTest, TheContentAndBackgroundScenesArePlacedThroughNamedSceneSources)
{
    snapshot_ = core_->Workspace().Snapshot();
    const SceneRecord* content = Find(false);
    const SceneRecord* background = Find(true);
    ASSERT_NE(content, nullptr);
    ASSERT_NE(background, nullptr);
    // Copied out as strings because LastPlaced reassigns snapshot_ and would leave content and
    // background dangling.
    const std::wstring contentId = content->id;
    const std::wstring backgroundId = background->id;
    const std::wstring backgroundName = background->name;

    ASSERT_TRUE(Succeeds(core_->AddNormalScenePlacement(L"col_main", L"scn_main", L"lay_main", false)));
    const SourceDefinitionRecord* first = LastPlaced();
    ASSERT_NE(first, nullptr);
    const std::wstring firstName = first->name;
    // The source gets the readable name "Content", while its sceneName setting keeps the scene's
    // real name, "content_master".
    EXPECT_EQ(firstName, L"Content");
    EXPECT_EQ(SourceSettingText(first->settings, L"sceneId"), contentId);
    EXPECT_EQ(SourceSettingText(first->settings, L"sceneName"), L"content_master");

    ASSERT_TRUE(Succeeds(core_->AddNormalScenePlacement(L"col_main", L"scn_main", L"lay_main", false)));
    const SourceDefinitionRecord* second = LastPlaced();
    ASSERT_NE(second, nullptr);
    // Placing the same scene again makes another source with the next free name, rather than a
    // second item on the first source.
    EXPECT_EQ(second->name, L"Content 2");

    // The last argument selects which scene is shown: true for the background, false for the
    // content.
    ASSERT_TRUE(Succeeds(core_->AddNormalScenePlacement(L"col_main", L"scn_main", L"lay_main", true)));
    const SourceDefinitionRecord* shown = LastPlaced();
    ASSERT_NE(shown, nullptr);
    // The collection's own Scene source of the background already has its name.
    EXPECT_EQ(shown->name, backgroundName + L" 2");
    EXPECT_EQ(SourceSettingText(shown->settings, L"sceneId"), backgroundId);
    // A scene the user cannot place into refuses.
    EXPECT_TRUE(FailsWith(core_->AddNormalScenePlacement(L"col_main", contentId, L"lay_main", false),
                          CoreErrorCode::InvalidState,
                          L"automation.sourceCatalogPlacement.unavailable.CoreSession.AddNormalScenePlacement2"));
}

// Uses the background scene as the batch's target, with the main scene's id in the list passed to
// it. The error is InvalidArgument with the batch's own key, unlike the InvalidState that a
// refused normal placement gives.
TEST_F(CoreNormalPlacementTest, AConfinedCatalogBatchRefusesTheBackgroundAsTarget)
{
    snapshot_ = core_->Workspace().Snapshot();
    const SceneRecord* background = Find(true);
    ASSERT_NE(background, nullptr);
    std::uint64_t processed = 0;
    EXPECT_TRUE(FailsWith(core_->MutateCatalogSources(background->id, L"lay_main", {L"scn_main"}, false, true, processed,
                                                      nullptr, true, false, L"col_main"),
                          CoreErrorCode::InvalidArgument, L"sourceCatalog.batch.invalid.CoreSession.context2"));
}

} // namespace
} // namespace Orvex::Native::Core
