// The core session's collection edits on a real workspace database: creation with and
// without an initial layout, activation, the monitoring default, deletion and
// duplication with the copied audio routing and transition sound settings.

#include "runtime/core/settings/SettingKeys.h"
#include "runtime/core/sound/SoundEffectsDocuments.h"
#include "tests/core/core_session_fixture.h"

#include <algorithm>
#include <cwchar>
#include <optional>

namespace Orvex::Native::Core::Testing
{
namespace
{

class CoreSessionCollectionsTest : public CoreSessionTest
{
protected:
    // Hands out shared ownership of the published state, so a test can hold it across later edits.
    // Comparing two of these pointers asks whether anything was published in between; comparing
    // the snapshots they point to asks whether the contents differ.
    std::shared_ptr<const DomainSnapshot> Published() const { return core_->AcquireDomainState(); }

    // Returns a pointer into the snapshot's own vector, or null for an unknown id. The snapshot
    // has to outlive the pointer, so tests that keep the result also keep the published state in a
    // variable.
    static const CollectionRecord* FindCollection(const DomainSnapshot& snapshot, std::wstring_view id)
    {
        const auto found = std::find_if(snapshot.collections.begin(), snapshot.collections.end(),
                                        [&](const CollectionRecord& collection) { return collection.id == id; });
        return found == snapshot.collections.end() ? nullptr : &*found;
    }

    static std::size_t BindingsOf(const DomainSnapshot& snapshot, std::wstring_view collectionId)
    {
        return static_cast<std::size_t>(
            std::count_if(snapshot.shortcut_bindings.begin(), snapshot.shortcut_bindings.end(),
                          [&](const ShortcutBindingRecord& binding) { return binding.collectionId == collectionId; }));
    }

    // The collections table is looked up by its own id, other tables by their collection_id
    // column. The id is narrowed character by character, which suits plain ASCII ids only.
    std::string StoredCount(const std::string& table, const std::wstring& collectionId) const
    {
        return Value("SELECT COUNT(*) FROM " + table + " WHERE " +
                     (table == "core_collections" ? "id" : "collection_id") + " = '" +
                     std::string(collectionId.begin(), collectionId.end()) + "'");
    }

    // The collection settings rows stored for a collection, "key=text" in key order,
    // without the preview lock, which the workspace save writes for every collection.
    std::vector<std::string> StoredSettings(const std::wstring& collectionId) const
    {
        // Only text_value is joined in, so a boolean row shows up as its key followed by an equals
        // sign and nothing more. Its value has to be read from boolean_value in a separate query.
        return Rows("SELECT key || '=' || text_value FROM core_guest_settings WHERE collection_id = '" +
                    std::string(collectionId.begin(), collectionId.end()) +
                    "' AND key <> 'workspace.preview.locked' ORDER BY key");
    }

    // Writes the row through the persistence layer and not as a domain edit, so it adds no undo
    // step and can address a collection that is not active.
    void StoreCollectionSetting(const std::wstring& collectionId, const wchar_t* key, SettingValue value)
    {
        ASSERT_TRUE(Succeeds(core_->Persistence().UpsertCollectionSetting(collectionId, SettingSnapshot{key, value})));
    }

    // A second collection with a layout, made active by its creation.
    CollectionRecord CreateWithLayout(const wchar_t* name)
    {
        CollectionRecord created;
        LayoutRecord layout;
        layout.name = L"Wide";
        // The result is only expected to succeed, since a fatal assertion cannot be used in a
        // method that returns a record. Callers that need a valid id have to check it themselves.
        EXPECT_TRUE(Succeeds(core_->CreateCollection(name, L"#112233", L"#445566", L"#FFFFFF", L"#000000", created,
                                                     CollectionProfileRecord{}, layout, true, 0)));
        return created;
    }
};

TEST_F(CoreSessionCollectionsTest, EveryOperationIsRefusedBeforeOpening)
{
    CollectionRecord record;
    // The core is never opened in this test, and the calls are made while the table is being
    // built. The message is the detailed sentence for each operation; it is not compared, but
    // printed to identify the row when a check fails.
    const struct
    {
        CoreResult result;
        const wchar_t* message;
    } cases[] = {
        {core_->CreateCollection(L"New", record), L"Core collections cannot be changed before Core opens."},
        {core_->RenameCollection(L"col_main", L"New"), L"Core collections cannot be changed before Core opens."},
        {core_->UpdateCollection(L"col_main", L"New", L"#FF0000", L"#0000FF", L"#FFFFFF", L"#FFFFFF",
                                 CollectionProfileRecord{}, 0),
         L"Core collections cannot be changed before Core opens."},
        {core_->SetCollectionMonitoringDefault(L"col_main", false),
         L"Core collections cannot be changed before Core opens."},
        {core_->DeleteCollection(L"col_main"), L"Core collections cannot be changed before Core opens."},
        {core_->SetActiveCollection(L"col_main"), L"Core active collection cannot be changed before Core opens."},
        {core_->DuplicateCollection(L"col_main", record), L"Core collections cannot be duplicated before Core opens."},
    };
    // Every message names the core, so the caller sees the generic sentence of code 3.
    for (const auto& c : cases)
    {
        EXPECT_TRUE(FailsWith(c.result, CoreErrorCode::NotOpen, Generic(CoreErrorCode::NotOpen)))
            << std::string(c.message, c.message + std::wcslen(c.message));
    }
}

TEST_F(CoreSessionCollectionsTest, AnInitialLayoutMakesTheNewCollectionActiveWithItsShortcutsInOneCommit)
{
    OpenSeeded();
    const CollectionRecord created = CreateWithLayout(L"Second");
    ASSERT_FALSE(created.id.empty());

    const auto published = Published();
    const CollectionRecord* stored = FindCollection(*published, created.id);
    ASSERT_NE(stored, nullptr);
    EXPECT_TRUE(stored->is_active);
    EXPECT_FALSE(FindCollection(*published, L"col_main")->is_active);
    // The shortcuts arrive with the collection itself; the next test finds the same ten for a
    // collection without a layout.
    EXPECT_EQ(BindingsOf(*published, created.id), 10u);
    const auto layout = std::find_if(published->layouts.begin(), published->layouts.end(),
                                     [&](const LayoutRecord& row) { return row.collection_id == created.id; });
    // Stops the test before the iterator is dereferenced if no layout was found.
    ASSERT_NE(layout, published->layouts.end());
    EXPECT_TRUE(layout->is_active);
    EXPECT_EQ(layout->name, L"Wide");
    EXPECT_EQ(StoredCount("core_collections", created.id), "1");
    EXPECT_EQ(StoredCount("core_layouts", created.id), "1");
    // The bindings are stored together in one settings value and not as rows of the collection, so
    // the test searches that text for a binding that ends in the new id.
    EXPECT_NE(Value("SELECT text_value FROM core_settings WHERE key = 'automation.localControls.bindings'")
                  .find("system:scene-position:1:" + std::string(created.id.begin(), created.id.end())),
              std::string::npos);
    EXPECT_EQ(ActiveCollectionId(*published), created.id);

    // One undo step takes everything back.
    ASSERT_TRUE(Succeeds(core_->UndoDomainMutation()));
    EXPECT_EQ(FindCollection(*Published(), created.id), nullptr);
    EXPECT_EQ(BindingsOf(*Published(), created.id), 0u);
    EXPECT_EQ(StoredCount("core_collections", created.id), "0");
    EXPECT_EQ(ActiveCollectionId(*Published()), L"col_main");
    // A second undo has nothing left to take back. This proves that the collection, its layout,
    // the activation and the shortcuts were a single step, and that seeding leaves none.
    EXPECT_FALSE(core_->UndoDomainMutation().Succeeded());
}

TEST_F(CoreSessionCollectionsTest, WithoutAnInitialLayoutTheCollectionStaysInactiveAndCannotBecomeActive)
{
    OpenSeeded();
    CollectionRecord created;
    ASSERT_TRUE(Succeeds(core_->CreateCollection(L"Plain", created)));
    const auto published = Published();
    const CollectionRecord* stored = FindCollection(*published, created.id);
    ASSERT_NE(stored, nullptr);
    EXPECT_FALSE(stored->is_active);
    // This overload takes only a name, so the colour, the host name and the duration of 300 are
    // defaults filled in by the core.
    EXPECT_EQ(stored->brand_primary_color, kDefaultCollectionBrandPrimaryColor);
    EXPECT_EQ(stored->host_name, L"Host");
    EXPECT_EQ(stored->transition_duration_seed_ms, 300u);
    EXPECT_TRUE(std::none_of(published->layouts.begin(), published->layouts.end(),
                             [&](const LayoutRecord& layout) { return layout.collection_id == created.id; }));
    EXPECT_EQ(BindingsOf(*published, created.id), 10u);
    EXPECT_EQ(ActiveCollectionId(*published), L"col_main");

    // Activation needs a layout, and this collection has none. The pointer comparison after it
    // shows that the refused switch published nothing.
    EXPECT_TRUE(
        FailsWith(core_->SetActiveCollection(created.id), CoreErrorCode::InvalidState, L"native.1ad99b4c23197d02"));
    EXPECT_EQ(Published(), published);
    // The monitoring default belongs to the active collection only.
    EXPECT_TRUE(FailsWith(core_->SetCollectionMonitoringDefault(created.id, false), CoreErrorCode::NotFound,
                          L"automation.workspace.collection.monitoringDefault.stale"));
    EXPECT_EQ(Published(), published);
    // Only the creation counts; the two refused calls leave no step behind.
    EXPECT_EQ(UndoDepth(), 1);
}

TEST_F(CoreSessionCollectionsTest, ARefusedInitialLayoutLeavesNoCollection)
{
    OpenSeeded();
    const auto published = Published();
    LayoutRecord tiny;
    tiny.name = L"Tiny";
    // A size of 8 by 8 is what gets the layout refused. The collection's own values are
    // acceptable, so a leftover collection would show that the two were not handled as one edit.
    tiny.width = 8;
    tiny.height = 8;
    CollectionRecord created;
    const CoreResult result = core_->CreateCollection(L"Second", L"#FF0000", L"#0000FF", L"#FFFFFF", L"#FFFFFF",
                                                      created, CollectionProfileRecord{}, tiny, true, 0);
    EXPECT_TRUE(result.Failed());
    EXPECT_EQ(Published(), published);
    // The working copy is checked apart from the published state, because an edit that stops
    // halfway could leave its first part there without ever being published.
    EXPECT_EQ(core_->Workspace().Snapshot(), *published);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM core_collections"), "1");
    EXPECT_EQ(UndoDepth(), 0);
}

TEST_F(CoreSessionCollectionsTest, ActivationSwitchesTheCollectionSettings)
{
    OpenSeeded();
    const CollectionRecord second = CreateWithLayout(L"Second");
    // Creating the second collection made it active, so this row is stored for an inactive
    // collection and can take effect only through the switch on the next line.
    StoreCollectionSetting(L"col_main", L"audio.bus.A.name", SettingValue::Text(L"Main Bus"));
    ASSERT_TRUE(Succeeds(core_->SetActiveCollection(L"col_main")));
    SettingValue value;
    ASSERT_TRUE(Succeeds(core_->GetSettingValue(L"audio.bus.A.name", value)));
    EXPECT_EQ(value.textValue, L"Main Bus");
    const auto published = Published();
    EXPECT_EQ(ActiveCollectionId(*published), L"col_main");
    for (const LayoutRecord& layout : published->layouts)
    {
        // Expects exactly one active layout across both collections, so the switch must also clear
        // the flag of the layout that belongs to the second one.
        EXPECT_EQ(layout.is_active, layout.id == L"lay_main") << std::string(layout.id.begin(), layout.id.end());
    }
    ASSERT_TRUE(Succeeds(core_->SetActiveCollection(second.id)));
    ASSERT_TRUE(Succeeds(core_->GetSettingValue(L"audio.bus.A.name", value)));
    // The test stored no bus name for the second collection, so the default appears again. The
    // Main Bus value did not stay behind from the collection that was active before.
    EXPECT_EQ(value.textValue, L"Bus A");
}

TEST_F(CoreSessionCollectionsTest, RenamesAndUpdatesAreStoredAsOneStepEach)
{
    OpenSeeded();
    ASSERT_TRUE(Succeeds(core_->RenameCollection(L"col_main", L"Studio")));
    EXPECT_EQ(Value("SELECT name FROM core_collections WHERE id = 'col_main'"), "Studio");
    CollectionProfileRecord profile;
    profile.host_name = L"Anchor";
    // The first colour is passed in lower case and read back as #00FF00, so the core normalises
    // colours before storing them.
    ASSERT_TRUE(Succeeds(core_->UpdateCollection(L"col_main", L"Studio B", L"#00ff00", L"#0000FF", L"#FFFFFF",
                                                 L"#FFFFFF", profile, 1200)));
    EXPECT_EQ(Value("SELECT name || '|' || brand_primary_color || '|' || host_name FROM core_collections"),
              "Studio B|#00FF00|Anchor");
    EXPECT_EQ(FindCollection(*Published(), L"col_main")->transition_duration_seed_ms, 1200u);

    const auto published = Published();
    // The rows are a name of blanks only, an unknown collection and a duration of 60001. All three
    // calls are made before the loop starts, so the loop checks the state that they left behind
    // together.
    const CoreResult refused[] = {
        core_->RenameCollection(L"col_main", L"  "),
        core_->RenameCollection(L"col_missing", L"Other"),
        core_->UpdateCollection(L"col_main", L"Studio C", L"#FF0000", L"#0000FF", L"#FFFFFF", L"#FFFFFF", profile,
                                60001),
    };
    for (const CoreResult& result : refused)
    {
        EXPECT_TRUE(result.Failed());
        EXPECT_EQ(Published(), published);
        EXPECT_EQ(core_->Workspace().Snapshot(), *published);
    }
    EXPECT_EQ(UndoDepth(), 2);
    ASSERT_TRUE(Succeeds(core_->UndoDomainMutation()));
    // The undo takes back the whole update, with name, colours, host and duration as one step, and
    // stops at the name given by the rename.
    EXPECT_EQ(Value("SELECT name FROM core_collections"), "Studio");
}

TEST_F(CoreSessionCollectionsTest, UndoingADeleteBringsBackTheRowsButNotTheSettings)
{
    OpenSeeded();
    const CollectionRecord second = CreateWithLayout(L"Second");
    // Stored for the collection that is active at this point, so a value that survived the
    // deletion would be served again after the undo.
    StoreCollectionSetting(second.id, L"audio.bus.A.name", SettingValue::Text(L"Kept?"));
    ASSERT_TRUE(Succeeds(core_->DeleteCollection(second.id)));
    EXPECT_EQ(StoredCount("core_collections", second.id), "0");
    EXPECT_TRUE(StoredSettings(second.id).empty());
    // Deleting the active collection makes the remaining one active.
    EXPECT_EQ(ActiveCollectionId(*Published()), L"col_main");

    ASSERT_TRUE(Succeeds(core_->UndoDomainMutation()));
    EXPECT_EQ(StoredCount("core_collections", second.id), "1");
    // Undo restores the active flag along with the rows, so the deleted collection is the active
    // one again.
    EXPECT_EQ(ActiveCollectionId(*Published()), second.id);
    EXPECT_TRUE(StoredSettings(second.id).empty());
    SettingValue value;
    ASSERT_TRUE(Succeeds(core_->GetSettingValue(L"audio.bus.A.name", value)));
    // The default is served instead of the stored text. Undo covers the domain rows, and the
    // settings removed with the collection are not part of it.
    EXPECT_EQ(value.textValue, L"Bus A");

    EXPECT_TRUE(
        FailsWith(core_->DeleteCollection(L"col_missing"), CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)));
}

// Seeds the source with five settings of different kinds: two of a bus, one of a monitor, a studio
// mode duration and the preview lock. A copy is expected to take over the first three and not the
// last two, which is why later tests count three rows.
class CoreSessionDuplicationTest : public CoreSessionCollectionsTest
{
protected:
    void SetUp() override
    {
        OpenSeeded();
        StoreCollectionSetting(L"col_main", L"audio.bus.A.name", SettingValue::Text(L"Voice"));
        StoreCollectionSetting(L"col_main", L"audio.bus.B.route.monitor.1.enabled", SettingValue::Boolean(true));
        StoreCollectionSetting(L"col_main", L"audio.monitor.1.name", SettingValue::Text(L"Booth"));
        StoreCollectionSetting(L"col_main", L"studioMode.transitionDurationMs", SettingValue::Int64(900));
        // Set to true so that the copy's own value, expected to be 0, cannot be mistaken for a
        // copied one.
        StoreCollectionSetting(L"col_main", L"workspace.preview.locked", SettingValue::Boolean(true));
    }

    void StoreSounds(const std::wstring& document)
    {
        StoreCollectionSetting(L"col_main", SoundEffects::kCollectionSetting, SettingValue::Text(document));
    }

    // Converts one character at a time, so it is meant for ASCII text such as ids and the sound
    // documents used here.
    static std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

    // The id of the copied collection's scene named "Scene".
    std::wstring CopiedSceneId(const std::wstring& collectionId) const
    {
        // Holds the published state for the whole loop, because the scenes being walked belong to
        // it.
        const auto published = Published();
        for (const SceneRecord& scene : published->scenes)
        {
            if (scene.collection_id == collectionId && scene.name == L"Scene")
            {
                return scene.id;
            }
        }
        return {};
    }
};

TEST_F(CoreSessionDuplicationTest, TheCopyBecomesActiveWithTheAudioRoutingRowsOnly)
{
    // Under the bus prefix, but no bus of a collection (the source could not become
    // active again with it, so only this test stores it).
    Execute("INSERT INTO core_guest_settings(collection_id, key, kind, text_value, updated_utc) "
            "VALUES ('col_main', 'audio.bus.Z.name', 4, 'Stray', '2026-01-01 00:00:00')");
    CollectionRecord copy;
    ASSERT_TRUE(Succeeds(core_->DuplicateCollection(L"col_main", copy)));
    ASSERT_FALSE(copy.id.empty());
    // The name is built from the source's name, here Main, with Copy added; the record passed in
    // is filled with the result.
    EXPECT_EQ(copy.name, L"Main Copy");
    EXPECT_EQ(ActiveCollectionId(*Published()), copy.id);
    EXPECT_EQ(StoredCount("core_collections", copy.id), "1");
    // Rows come back in key order. The stray bus Z is missing although it shares the prefix, and
    // so is the studio mode duration, so copying goes by known routing keys and not by prefix
    // alone.
    EXPECT_EQ(StoredSettings(copy.id),
              (std::vector<std::string>{"audio.bus.A.name=Voice",
                                        "audio.bus.B.route.monitor.1.enabled=", "audio.monitor.1.name=Booth"}));
    EXPECT_EQ(Value("SELECT boolean_value FROM core_guest_settings WHERE collection_id = '" + Narrow(copy.id) +
                    "' AND key = 'audio.bus.B.route.monitor.1.enabled'"),
              "1");
    // The copy's own preview lock, not the source's.
    EXPECT_EQ(Value("SELECT boolean_value FROM core_guest_settings WHERE collection_id = '" + Narrow(copy.id) +
                    "' AND key = 'workspace.preview.locked'"),
              "0");
    // The settings session serves the copied rows of the now active copy.
    SettingValue value;
    ASSERT_TRUE(Succeeds(core_->GetSettingValue(L"audio.monitor.1.name", value)));
    EXPECT_EQ(value.textValue, L"Booth");
    ASSERT_TRUE(Succeeds(core_->GetSettingValue(L"studioMode.transitionDurationMs", value)));
    // The source stored 900, so any other value shows that the duration was not carried over.
    EXPECT_NE(value.int64Value, 900);
}

TEST_F(CoreSessionDuplicationTest, AnInactiveSourceGivesAnActiveCopyToo)
{
    const CollectionRecord second = CreateWithLayout(L"Second");
    // Creating the second collection made it active, so the first one is activated again to get an
    // inactive source.
    ASSERT_TRUE(Succeeds(core_->SetActiveCollection(L"col_main")));
    CollectionRecord copy;
    ASSERT_TRUE(Succeeds(core_->DuplicateCollection(second.id, copy)));
    EXPECT_EQ(copy.name, L"Second Copy");
    EXPECT_EQ(ActiveCollectionId(*Published()), copy.id);
    // The source has no settings of its own. An empty list shows that the rows of col_main, active
    // at the time of the copy, did not slip in.
    EXPECT_TRUE(StoredSettings(copy.id).empty());
}

TEST_F(CoreSessionDuplicationTest, TheTransitionSoundsFollowTheCopiedIds)
{
    // The three sounds cover the three outcomes: the one for scn_main must be moved to the copied
    // scene's id, guest:in names no scene and is kept as it is, and the one for scn_elsewhere has
    // no copied scene and is dropped. The own pad and the favourite must not be copied.
    StoreSounds(L"{\"version\":1,\"pads\":[{\"id\":\"pad_own\",\"name\":\"Own\",\"soundId\":\"\",\"loop\":false}],"
                L"\"favourites\":[\"snd_fav\"],\"transitionSounds\":["
                L"{\"context\":\"scene:scn_main\",\"soundId\":\"snd_scene\"},"
                L"{\"context\":\"guest:in\",\"soundId\":\"snd_guest\"},"
                L"{\"context\":\"scene:scn_elsewhere\",\"soundId\":\"snd_gone\"}]}");
    CollectionRecord copy;
    ASSERT_TRUE(Succeeds(core_->DuplicateCollection(L"col_main", copy)));
    const std::wstring scene = CopiedSceneId(copy.id);
    ASSERT_FALSE(scene.empty());
    // If the copy kept the source's scene id, the remapping checked below would prove nothing.
    ASSERT_NE(scene, L"scn_main");

    SoundEffects::State expected;
    SoundEffects::AddDefaultPads(expected);
    // The order matters, because the documents are compared as encoded text: guest:in comes before
    // the scene entry, the reverse of the source document.
    expected.transitionSounds = {{L"guest:in", L"snd_guest"}, {L"scene:" + scene, L"snd_scene"}};
    const std::vector<std::string> stored = StoredSettings(copy.id);
    EXPECT_NE(std::find(stored.begin(), stored.end(),
                        "soundEffects.collection=" + Narrow(SoundEffects::EncodeCollection(expected))),
              stored.end());
    SettingValue value;
    // Checks the value a second time through the settings session, which must already serve the
    // copy because duplication made it active.
    ASSERT_TRUE(Succeeds(core_->GetSettingValue(SoundEffects::kCollectionSetting, value)));
    EXPECT_EQ(value.textValue, SoundEffects::EncodeCollection(expected));
}

TEST_F(CoreSessionDuplicationTest, SoundsThatAllDropOrAnEmptyDocumentWriteNoDocument)
{
    const std::wstring cases[] = {
        L"",
        L"{\"version\":1,\"pads\":[],\"favourites\":[],\"transitionSounds\":["
        L"{\"context\":\"scene:scn_elsewhere\",\"soundId\":\"snd_gone\"}]}",
    };
    for (const std::wstring& document : cases)
    {
        // Replaces the document left by the previous round, as the helper updates an existing row.
        StoreSounds(document);
        CollectionRecord copy;
        ASSERT_TRUE(Succeeds(core_->DuplicateCollection(L"col_main", copy)));
        // The three rows are the audio routing settings from SetUp, so a document would show up
        // here as a fourth.
        EXPECT_EQ(StoredSettings(copy.id).size(), 3u);
        EXPECT_EQ(Value("SELECT COUNT(*) FROM core_guest_settings WHERE collection_id = '" + Narrow(copy.id) +
                        "' AND key = 'soundEffects.collection'"),
                  "0");
        // The duplicate became active, so the source is activated again and each round starts from
        // the same active collection.
        ASSERT_TRUE(Succeeds(core_->SetActiveCollection(L"col_main")));
    }
}

TEST_F(CoreSessionDuplicationTest, ARefusedSoundDocumentLeavesNoCopy)
{
    const auto published = Published();
    // The first document has the lists but another version, the second has the right version but
    // lacks the lists. Each is refused with its own key.
    const struct
    {
        const wchar_t* document;
        const wchar_t* key;
    } cases[] = {
        {L"{\"version\":2,\"pads\":[],\"favourites\":[],\"transitionSounds\":[]}", L"sfx.native.library.de03edebc7"},
        {L"{\"version\":1}", L"sfx.native.library.22c0f9f17d"},
    };
    for (const auto& c : cases)
    {
        StoreSounds(c.document);
        CollectionRecord copy;
        // Gives the output record some content, so that the comparison with a default record
        // proves the failed call cleared it.
        copy.name = L"stale";
        EXPECT_TRUE(FailsWith(core_->DuplicateCollection(L"col_main", copy), CoreErrorCode::InvalidArgument, c.key));
        EXPECT_EQ(copy, CollectionRecord{});
        EXPECT_EQ(Published(), published);
        // Compares the working copy by content and the published state by pointer: the first must
        // be rolled back to equal values, the second must never have been replaced.
        EXPECT_EQ(core_->Workspace().Snapshot(), *published);
        EXPECT_EQ(Value("SELECT COUNT(*) FROM core_collections"), "1");
    }
    EXPECT_EQ(UndoDepth(), 0);
}

TEST_F(CoreSessionDuplicationTest, ARefusedSettingRowTakesTheWholeCopyBack)
{
    // Adds a sound that survives copying, so a successful duplicate would write four rows: three
    // for audio routing and one sound document.
    StoreSounds(L"{\"version\":1,\"pads\":[],\"favourites\":[],\"transitionSounds\":["
                L"{\"context\":\"guest:in\",\"soundId\":\"snd_guest\"}]}");
    const auto published = Published();
    SettingValue before;
    // Read before the attempt, so that the same value can be demanded from the settings session
    // after the rollback.
    ASSERT_TRUE(Succeeds(core_->GetSettingValue(L"audio.bus.A.name", before)));
    // Only the copy's last routing row is refused: the rows written before it in the
    // same transaction go back with it.
    Execute("CREATE TRIGGER refuse_copied_row BEFORE INSERT ON core_guest_settings "
            "WHEN NEW.collection_id <> 'col_main' AND NEW.key = 'audio.monitor.1.name' "
            "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;");
    CollectionRecord copy;
    EXPECT_TRUE(core_->DuplicateCollection(L"col_main", copy).Failed());
    EXPECT_EQ(Published(), published);
    EXPECT_EQ(core_->Workspace().Snapshot(), *published);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM core_collections"), "1");
    // Leaves out no key, unlike StoredSettings, so a preview lock row written for the copy would
    // be found as well.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM core_guest_settings WHERE collection_id <> 'col_main'"), "0");
    EXPECT_EQ(ActiveCollectionId(*Published()), L"col_main");
    // The settings session still serves the source collection.
    SettingValue after;
    ASSERT_TRUE(Succeeds(core_->GetSettingValue(L"audio.bus.A.name", after)));
    EXPECT_TRUE(after.Equals(before));
    EXPECT_EQ(UndoDepth(), 0);

    // With the trigger gone the same call succeeds and leaves all four rows. The trigger was
    // therefore the sole cause of the failure, and the failed attempt left nothing behind that
    // blocks a retry.
    Execute("DROP TRIGGER refuse_copied_row;");
    EXPECT_TRUE(Succeeds(core_->DuplicateCollection(L"col_main", copy)));
    EXPECT_EQ(StoredSettings(copy.id).size(), 4u);
}

TEST_F(CoreSessionDuplicationTest, AnUnknownSourceIsRefused)
{
    CollectionRecord copy;
    EXPECT_TRUE(FailsWith(core_->DuplicateCollection(L"col_missing", copy), CoreErrorCode::NotFound,
                          Generic(CoreErrorCode::NotFound)));
    // The settings stored by SetUp are not undo steps, so the depth is still 0 unless the refused
    // call added one.
    EXPECT_EQ(UndoDepth(), 0);
}

} // namespace
} // namespace Orvex::Native::Core::Testing
