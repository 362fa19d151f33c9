/*
 * Exercises how a workspace session changes the settings of a collection: renaming, the full
 * editor update, the monitoring default and the replay settings. A test edits the fixture's
 * snapshot first, loads it into the session, calls one session method and then reads the resulting
 * state back, so edits to the snapshot have to come before the load. Refusal tests check the error
 * code together with its text and then that the state is unchanged. Several cases carry more than
 * one fault at once, so the error that comes back pins the order in which the session checks its
 * input.
 */
#include "tests/core/support/N_SessionFixture.h"

#include "runtime/core/workspace/WorkspaceLookups.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Testing::FailsWith;
using Testing::Generic;
using Testing::Succeeds;

// Source type numbers. The monitoring tests expect kVideo and kDynamicMedia sources to follow the
// collection's monitoring default and kDynamicText sources to be left alone.
constexpr std::uint32_t kVideo = 0;
constexpr std::uint32_t kDynamicText = 9;
constexpr std::uint32_t kDynamicMedia = 81;

// What the collection editor hands over.
struct CollectionEdit
{
    // The defaults form an edit that the session accepts for a Pro collection, so a test sets only
    // the fields it is about.
    std::wstring id = L"col_main";
    std::wstring name = L"Main";
    std::wstring primary = L"#FF0000";
    std::wstring secondary = L"#0000FF";
    std::wstring primaryText = L"#FFFFFF";
    std::wstring secondaryText = L"#FFFFFF";
    // A default profile carries the Pro level: sending it unchanged to a Normal collection is
    // refused as a level change, and setting it to Normal is refused for a Pro collection.
    CollectionProfileRecord profile;
    // 0 means keep the stored duration; 1 to 60000 replaces it, and 60001 is refused.
    std::uint32_t durationMs = 0;
};

class CollectionSettings : public Testing::SessionTest
{
protected:
    // Spreads the edit over the session's long parameter list. Six neighbouring arguments are
    // strings, so a swapped pair would still compile; keeping the order in this one place lets the
    // tests name the fields instead.
    CoreResult Update(const CollectionEdit& edit)
    {
        return session_.UpdateCollection(edit.id, edit.name, edit.primary, edit.secondary, edit.primaryText,
                                         edit.secondaryText, edit.profile, edit.durationMs);
    }

    // Returns a copy, which does not follow later updates, so tests call it again after each
    // change. It relies on "col_main" being the first collection in the state.
    CollectionRecord Main() const { return State().collections.front(); }

    // Looks up the source first and then the key in its settings, giving null when either is
    // absent. The result points into the given snapshot, so the caller has to keep that snapshot
    // in a variable while using it.
    const SourceSettingRecord* Setting(const DomainSnapshot& state, const wchar_t* sourceId, const wchar_t* key) const
    {
        const SourceDefinitionRecord* source = Find(state.source_definitions, sourceId);
        return source == nullptr ? nullptr : FindSourceSetting(source->settings, key);
    }

    // The replay suite on, with its channel scenes in preview and program.
    void AddReplayPreviewAndProgram()
    {
        // This edits only the snapshot, so it has no effect on the session until the test loads
        // it. Tests may override one of the two scene ids afterwards.
        snapshot_.collections.front().replay_suite_enabled = true;
        snapshot_.collections.front().preview_scene_id = L"scn_replay_a";
        snapshot_.collections.front().program_scene_id = L"scn_replay_b";
    }
};

// ---- Renaming -------------------------------------------------------------------------

TEST_F(CollectionSettings, RenameStoresTheNameAsGivenAndNormalisesTheStoredColours)
{
    // Neither colour is in the stored form. A rename is expected to rewrite them although it is
    // given no colours: "ff00ff" gains the hash and capitals, and "#80123456" loses its first two
    // digits and becomes "#123456".
    snapshot_.collections.front().brand_primary_color = L"ff00ff";
    snapshot_.collections.front().brand_secondary_text_color = L"#80123456";
    Load();
    // The surrounding blanks must survive. They count only when nothing else is in the name, which
    // is then refused as blank.
    ASSERT_TRUE(Succeeds(session_.RenameCollection(L"col_main", L" Late Show ")));
    const CollectionRecord main = Main();
    EXPECT_EQ(main.name, L" Late Show ");
    EXPECT_EQ(main.brand_primary_color, L"#FF00FF");
    EXPECT_EQ(main.brand_secondary_color, L"#0000FF");
    EXPECT_EQ(main.brand_secondary_text_color, L"#123456");
}

TEST_F(CollectionSettings, RenameRefusalsChangeNothing)
{
    LoadValid();
    EXPECT_TRUE(FailsWith(session_.RenameCollection(L"col_main", L" \t \t"), CoreErrorCode::InvalidArgument,
                          Generic(CoreErrorCode::InvalidArgument)));
    // The name is checked before the collection is looked up.
    EXPECT_TRUE(FailsWith(session_.RenameCollection(L"col_gone", L""), CoreErrorCode::InvalidArgument,
                          Generic(CoreErrorCode::InvalidArgument)));
    EXPECT_TRUE(FailsWith(session_.RenameCollection(L"col_gone", L"Show"), CoreErrorCode::NotFound,
                          Generic(CoreErrorCode::NotFound)));
    // Collection ids are compared case-sensitively, so "COL_MAIN" does not find "col_main".
    EXPECT_TRUE(FailsWith(session_.RenameCollection(L"COL_MAIN", L"Show"), CoreErrorCode::NotFound,
                          Generic(CoreErrorCode::NotFound)));
    EXPECT_TRUE(Unchanged());
}

// ---- The collection editor ------------------------------------------------------------

TEST_F(CollectionSettings, UpdateStoresTheNameColoursProfileAndDuration)
{
    // A stored value other than 0 is needed to show that the edit's duration of 0 keeps it rather
    // than overwriting it.
    snapshot_.collections.front().transition_duration_seed_ms = 450;
    LoadValid();
    CollectionEdit edit;
    edit.name = L"  Evening ";
    // Each colour takes a different path: a missing hash is added, the leading two of eight digits
    // are dropped, and both an unreadable colour and an empty one end up as "#FFFFFF".
    edit.primary = L"ff8800";
    edit.secondary = L"#CC1A2B3C";
    edit.primaryText = L"blue";
    edit.secondaryText = L"";
    edit.profile.brand_font = L"Inter";
    edit.profile.host_name = L"Ana";
    edit.profile.host_headline = L"Tonight";
    edit.profile.assets_directory = L"/Volumes/Show/Assets";
    edit.profile.use_floating_ui = true;
    edit.profile.use_glass_blur = true;
    edit.profile.show_overlay_preview = true;
    ASSERT_TRUE(Succeeds(Update(edit)));
    CollectionRecord main = Main();
    EXPECT_EQ(main.name, L"  Evening ");
    EXPECT_EQ(main.brand_primary_color, L"#FF8800");
    EXPECT_EQ(main.brand_secondary_color, L"#1A2B3C");
    EXPECT_EQ(main.brand_primary_text_color, L"#FFFFFF");
    EXPECT_EQ(main.brand_secondary_text_color, L"#FFFFFF");
    // The cast compares the profile part of the record in one step, leaving out the name, colours
    // and scene ids that are checked separately.
    EXPECT_EQ(static_cast<const CollectionProfileRecord&>(main), edit.profile);
    // A duration of 0 keeps the stored one.
    EXPECT_EQ(main.transition_duration_seed_ms, 450u);
    // A Pro collection keeps its own preview.
    EXPECT_EQ(main.preview_scene_id, L"scn_main");

    // 60000 is the largest duration accepted, and 1 below is the smallest that is stored, since 0
    // has the meaning of keeping the old value.
    edit.durationMs = 60000;
    ASSERT_TRUE(Succeeds(Update(edit)));
    EXPECT_EQ(Main().transition_duration_seed_ms, 60000u);
    edit.durationMs = 1;
    ASSERT_TRUE(Succeeds(Update(edit)));
    EXPECT_EQ(Main().transition_duration_seed_ms, 1u);
}

TEST_F(CollectionSettings, ANormalCollectionShowsItsProgramInPreview)
{
    snapshot_.collections.front().functionality_level = kNormalFunctionalityLevel;
    AddScene(L"scn_next", L"Next", 1);
    // Preview and program have to differ before the update, otherwise the test could not tell
    // whether preview was moved to the program scene.
    snapshot_.collections.front().preview_scene_id = L"scn_next";
    Load();
    CollectionEdit edit;
    // The level has to match the stored one. With the default Pro level the update would be
    // refused before preview could change.
    edit.profile.functionality_level = kNormalFunctionalityLevel;
    ASSERT_TRUE(Succeeds(Update(edit)));
    EXPECT_EQ(Main().preview_scene_id, L"scn_main");
    EXPECT_EQ(Main().program_scene_id, L"scn_main");
}

TEST_F(CollectionSettings, UpdateRefusalsChangeNothing)
{
    struct Case
    {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture anything and work
        // only on the edit they are handed.
        void (*change)(CollectionEdit&);
        CoreErrorCode code;
        std::wstring text;
    };
    const std::wstring invalidLevel = L"collection.functionality.invalid.WorkspaceSession.context2";
    // The cases with several faults fix the order: duration first, then the name, then the lookup
    // of the collection. A relative assets folder is reported ahead of a change of level. The
    // folder with a NUL is built with an explicit length of 4, because a string made from the bare
    // literal would end at the NUL and hold just "/a".
    const std::vector<Case> cases = {
        {"duration 60001", [](CollectionEdit& e) { e.durationMs = 60001; }, CoreErrorCode::InvalidArgument,
         L"collection.transition.invalidDuration.WorkspaceSession.UpdateCollection"},
        {"duration before the name",
         [](CollectionEdit& e)
         {
             // The blank name and the unknown id would each be refused too, so getting the
             // duration sentence shows that the duration is checked before both.
             e.durationMs = 60001;
             e.name = L" ";
             e.id = L"col_gone";
         },
         CoreErrorCode::InvalidArgument, L"collection.transition.invalidDuration.WorkspaceSession.UpdateCollection"},
        {"blank name", [](CollectionEdit& e) { e.name = L"\r\n\t "; }, CoreErrorCode::InvalidArgument,
         Generic(CoreErrorCode::InvalidArgument)},
        {"name before the collection",
         [](CollectionEdit& e)
         {
             e.name = L"";
             e.id = L"col_gone";
         },
         CoreErrorCode::InvalidArgument, Generic(CoreErrorCode::InvalidArgument)},
        {"unknown collection", [](CollectionEdit& e) { e.id = L"col_gone"; }, CoreErrorCode::NotFound,
         Generic(CoreErrorCode::NotFound)},
        // Level 1 is refused with the same sentence, before the level is compared.
        {"level 1", [](CollectionEdit& e) { e.profile.functionality_level = 1; }, CoreErrorCode::InvalidArgument,
         invalidLevel},
        {"level 5", [](CollectionEdit& e) { e.profile.functionality_level = 5; }, CoreErrorCode::InvalidArgument,
         invalidLevel},
        {"level -1", [](CollectionEdit& e) { e.profile.functionality_level = -1; }, CoreErrorCode::InvalidArgument,
         invalidLevel},
        {"floating UI at level 0",
         [](CollectionEdit& e)
         {
             // Level 0 alone would be refused here as a change from Pro. The invalid-level
             // sentence instead shows that the flags are checked against the requested level
             // before that level is compared with the stored one.
             e.profile.functionality_level = kNormalFunctionalityLevel;
             e.profile.use_floating_ui = true;
         },
         CoreErrorCode::InvalidArgument, invalidLevel},
        {"glass blur at level 0",
         [](CollectionEdit& e)
         {
             e.profile.functionality_level = kNormalFunctionalityLevel;
             e.profile.use_glass_blur = true;
         },
         CoreErrorCode::InvalidArgument, invalidLevel},
        // The assets sentence names a path, so the user sees the generic sentence.
        {"relative assets folder", [](CollectionEdit& e) { e.profile.assets_directory = L"media/assets"; },
         CoreErrorCode::InvalidArgument, Generic(CoreErrorCode::InvalidArgument)},
        {"assets folder with NUL", [](CollectionEdit& e) { e.profile.assets_directory = std::wstring(L"/a\0b", 4); },
         CoreErrorCode::InvalidArgument, Generic(CoreErrorCode::InvalidArgument)},
        {"assets before the level",
         [](CollectionEdit& e)
         {
             // Two faults again: the folder is relative and the level differs from the stored Pro.
             // The generic sentence means that the folder was judged first.
             e.profile.assets_directory = L"assets";
             e.profile.functionality_level = kNormalFunctionalityLevel;
         },
         CoreErrorCode::InvalidArgument, Generic(CoreErrorCode::InvalidArgument)},
        {"Pro to Normal", [](CollectionEdit& e) { e.profile.functionality_level = kNormalFunctionalityLevel; },
         CoreErrorCode::InvalidArgument, L"collection.functionality.immutable"},
    };
    snapshot_.collections.front().transition_duration_seed_ms = 450;
    LoadValid();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CollectionEdit edit;
        // The name and the monitoring flag differ from the stored values, so an update that wrote
        // some fields before refusing would show. They are set before the case's own change, which
        // may replace the name.
        edit.name = L"Changed";
        edit.profile.monitor_new_inputs = true;
        c.change(edit);
        EXPECT_TRUE(FailsWith(Update(edit), c.code, c.text));
        // Checked inside the loop because the cases share one session: each one counts on the
        // state still being as it was loaded.
        EXPECT_TRUE(Unchanged());
    }
}

TEST_F(CollectionSettings, ANormalCollectionCannotBecomePro)
{
    snapshot_.collections.front().functionality_level = kNormalFunctionalityLevel;
    LoadValid();
    CollectionEdit edit;
    EXPECT_TRUE(FailsWith(Update(edit), CoreErrorCode::InvalidArgument, L"collection.functionality.immutable"));
    EXPECT_TRUE(Unchanged());
}

TEST_F(CollectionSettings, AnUpdateTheWorkspaceRulesRefuseIsUndone)
{
    // A default transition duration of 0 is never valid; the edit keeps it and fails.
    snapshot_.collections.front().transition_duration_seed_ms = 0;
    // The snapshot breaks a workspace rule on purpose, so it is loaded with Load rather than
    // LoadValid.
    Load();
    CollectionEdit edit;
    edit.name = L"Changed";
    edit.primary = L"00ff00";
    // The text names ValidateState, while a duration of 60001 in the edit gives one that names
    // UpdateCollection. The edit therefore passed its own checks and failed on the workspace as a
    // whole, which is why the name and colour have to be undone.
    EXPECT_TRUE(FailsWith(Update(edit), CoreErrorCode::InvalidArgument,
                          L"collection.transition.invalidDuration.WorkspaceSession.ValidateState"));
    EXPECT_TRUE(Unchanged());
}

// ---- The monitoring default -----------------------------------------------------------

class MonitoringDefault : public CollectionSettings
{
protected:
    void SetUp() override
    {
        // Route 0 enabled and muted with solo, route 3 enabled, route 5 disabled and muted,
        // route 8 is no monitoring route.
        const auto media = [&](const wchar_t* id, std::uint32_t type, const wchar_t* collection)
        {
            SourceDefinitionRecord& source = AddSource(id, type, collection);
            source.settings = {
                {L"audio.route.monitor.0.enabled", SettingValue::Boolean(true)},
                {L"audio.route.monitor.0.muted", SettingValue::Boolean(true)},
                {L"audio.route.monitor.0.solo", SettingValue::Boolean(true)},
                {L"audio.route.monitor.3.enabled", SettingValue::Boolean(true)},
                {L"audio.route.monitor.5.enabled", SettingValue::Boolean(false)},
                {L"audio.route.monitor.5.muted", SettingValue::Boolean(true)},
                {L"audio.route.monitor.8.enabled", SettingValue::Boolean(true)},
            };
        };
        media(L"src_video", kVideo, L"col_main");
        media(L"src_media", kDynamicMedia, L"col_main");
        media(L"src_text", kDynamicText, L"col_main");
        // Adds the collection that "src_other_video" belongs to. "col_main" is still read as the
        // first collection afterwards.
        AddLeadingCollection();
        media(L"src_other_video", kVideo, L"col_other");
        LoadValid();
    }

    // The Boolean of the setting, or "missing".
    std::string Value(const DomainSnapshot& state, const wchar_t* source, const wchar_t* key) const
    {
        const SourceSettingRecord* setting = Setting(state, source, key);
        if (setting == nullptr)
        {
            return "missing";
        }
        return setting->value.booleanValue ? "true" : "false";
    }
};

TEST_F(MonitoringDefault, MonitoringUnmutesEveryEnabledRouteOfTheCollectionsMediaSources)
{
    ASSERT_TRUE(Succeeds(session_.SetCollectionMonitoringDefault(L"col_main", true)));
    // One snapshot is kept for the whole table, so the rows describe the same moment.
    const DomainSnapshot state = State();
    EXPECT_TRUE(state.collections.front().monitor_new_inputs);
    struct Row
    {
        const wchar_t* source;
        const wchar_t* key;
        const char* value;
    };
    // Unmuting writes both muted and solo as false on an enabled route: route 0 goes from true to
    // false for both, and route 3 gains both entries. The disabled route 5 keeps its muted value
    // and gains no solo, and route 8 gets no muted entry although it is marked enabled.
    const std::vector<Row> rows = {
        {L"src_video", L"audio.route.monitor.0.muted", "false"},
        {L"src_video", L"audio.route.monitor.0.solo", "false"},
        {L"src_video", L"audio.route.monitor.3.muted", "false"},
        {L"src_video", L"audio.route.monitor.3.solo", "false"},
        {L"src_video", L"audio.route.monitor.5.muted", "true"},
        {L"src_video", L"audio.route.monitor.5.solo", "missing"},
        {L"src_video", L"audio.route.monitor.8.muted", "missing"},
        {L"src_media", L"audio.route.monitor.0.muted", "false"},
        {L"src_media", L"audio.route.monitor.3.solo", "false"},
        // Other source types and other collections are not touched.
        {L"src_text", L"audio.route.monitor.0.muted", "true"},
        {L"src_text", L"audio.route.monitor.0.solo", "true"},
        {L"src_text", L"audio.route.monitor.3.muted", "missing"},
        {L"src_other_video", L"audio.route.monitor.0.muted", "true"},
        {L"src_other_video", L"audio.route.monitor.3.muted", "missing"},
    };
    for (const Row& row : rows)
    {
        // Narrows the wide key one character at a time, which works because the keys are plain
        // ASCII.
        SCOPED_TRACE(std::string(row.key, row.key + std::wcslen(row.key)));
        EXPECT_EQ(Value(state, row.source, row.key), row.value);
    }

    // Switching back mutes the enabled routes again but does not turn solo on: route 3 keeps the
    // false that the first call wrote.
    ASSERT_TRUE(Succeeds(session_.SetCollectionMonitoringDefault(L"col_main", false)));
    const DomainSnapshot muted = State();
    EXPECT_FALSE(muted.collections.front().monitor_new_inputs);
    EXPECT_EQ(Value(muted, L"src_video", L"audio.route.monitor.0.muted"), "true");
    EXPECT_EQ(Value(muted, L"src_video", L"audio.route.monitor.3.muted"), "true");
    EXPECT_EQ(Value(muted, L"src_media", L"audio.route.monitor.3.solo"), "false");
}

TEST_F(MonitoringDefault, TheSameDefaultAgainChangesNoSource)
{
    // The stored default is Mute; the muted route 0 keeps its solo.
    ASSERT_TRUE(Succeeds(session_.SetCollectionMonitoringDefault(L"col_main", false)));
    // Applying Mute to the sources would give route 3 a muted entry that it lacks when loaded, so
    // an unchanged state shows that the sources were skipped.
    EXPECT_TRUE(Unchanged());
}

TEST_F(MonitoringDefault, OnlyTheActiveCollectionsDefaultCanBeSet)
{
    // "col_other" exists but is not the active collection. It gets the same error as an unknown id
    // and an empty one.
    for (const wchar_t* id : {L"col_other", L"col_gone", L""})
    {
        EXPECT_TRUE(FailsWith(session_.SetCollectionMonitoringDefault(id, true), CoreErrorCode::NotFound,
                              L"automation.workspace.collection.monitoringDefault.stale"));
    }
    EXPECT_TRUE(Unchanged());
}

TEST_F(MonitoringDefault, TheCollectionEditorCarriesAChangedDefaultToTheSources)
{
    CollectionEdit edit;
    // The loaded default is false, so this is a real change, and the update has to reach the
    // sources just as the dedicated call does, again leaving the other collection alone.
    edit.profile.monitor_new_inputs = true;
    ASSERT_TRUE(Succeeds(Update(edit)));
    const DomainSnapshot state = State();
    EXPECT_TRUE(state.collections.front().monitor_new_inputs);
    EXPECT_EQ(Value(state, L"src_video", L"audio.route.monitor.0.muted"), "false");
    EXPECT_EQ(Value(state, L"src_media", L"audio.route.monitor.3.muted"), "false");
    EXPECT_EQ(Value(state, L"src_other_video", L"audio.route.monitor.0.muted"), "true");
}

// ---- Replay settings of the active collection -----------------------------------------

TEST_F(CollectionSettings, ReplaySettingsAreStoredWithATrimmedFolder)
{
    LoadValid();
    // Spaces, tabs and line breaks are trimmed from both ends of the folder. 600 is the largest
    // number of seconds accepted.
    ASSERT_TRUE(Succeeds(session_.UpdateActiveCollectionReplaySettings(true, true, L" \t/Volumes/Replays \n", 600)));
    CollectionRecord main = Main();
    EXPECT_TRUE(main.replay_suite_enabled);
    EXPECT_TRUE(main.instant_replay_enabled);
    EXPECT_EQ(main.instant_replay_output_folder, L"/Volumes/Replays");
    EXPECT_EQ(main.instant_replay_maximum_seconds, 600);

    // The length limit applies after trimming: with two blanks on each side the argument has 32771
    // characters, yet it is accepted because 32767 remain.
    const std::wstring longest(32767, L'f');
    ASSERT_TRUE(Succeeds(session_.UpdateActiveCollectionReplaySettings(true, false, L"  " + longest + L"  ", 1)));
    main = Main();
    EXPECT_FALSE(main.instant_replay_enabled);
    EXPECT_EQ(main.instant_replay_output_folder, longest);
    EXPECT_EQ(main.instant_replay_maximum_seconds, 1);

    // A folder of blanks only is trimmed to an empty one, which is allowed.
    ASSERT_TRUE(Succeeds(session_.UpdateActiveCollectionReplaySettings(false, false, L" \t ", 15)));
    main = Main();
    EXPECT_FALSE(main.replay_suite_enabled);
    EXPECT_TRUE(main.instant_replay_output_folder.empty());
    // Neither preview nor program showed a replay channel scene.
    EXPECT_EQ(main.preview_scene_id, L"scn_main");
    EXPECT_EQ(main.program_scene_id, L"scn_main");
}

TEST_F(CollectionSettings, ReplaySettingRefusalsChangeNothing)
{
    struct Case
    {
        const char* name;
        std::int64_t seconds;
        std::wstring folder;
        std::wstring key;
    };
    // Just outside the limits on both sides, given that 1 and 600 seconds and a folder of 32767
    // characters are accepted. The folder of 40000 characters is too long as well, so the seconds
    // error in that case shows that the seconds are checked first.
    const std::vector<Case> cases = {
        {"0 seconds", 0, L"", L"native.698ee596cae689b9"},
        {"601 seconds", 601, L"", L"native.698ee596cae689b9"},
        {"negative seconds", -15, L"", L"native.698ee596cae689b9"},
        {"seconds before the folder", 0, std::wstring(40000, L'f'), L"native.698ee596cae689b9"},
        {"folder of 32768", 15, std::wstring(32768, L'f'), L"native.67fe825730747e5c"},
    };
    LoadValid();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(FailsWith(session_.UpdateActiveCollectionReplaySettings(true, true, c.folder, c.seconds),
                              CoreErrorCode::InvalidArgument, c.key));
        EXPECT_TRUE(Unchanged());
    }
}

TEST_F(CollectionSettings, ReplaySettingsNeedAnActiveCollection)
{
    snapshot_.collections.front().is_active = false;
    Load();
    // 0 seconds would be refused as an invalid argument, so NotFound shows that the active
    // collection is looked up before the values are checked.
    EXPECT_TRUE(FailsWith(session_.UpdateActiveCollectionReplaySettings(true, true, L"", 0), CoreErrorCode::NotFound,
                          Generic(CoreErrorCode::NotFound)));
    EXPECT_TRUE(Unchanged());
}

// The choice compares visibility first, then display order, then position in the scene list. A
// visible scene of order 5 beats a hidden one of order 1; with two visible scenes of order 3, the
// one listed first wins.
TEST_F(CollectionSettings, SwitchingTheReplaySuiteOffMovesPreviewAndProgramToTheBestOtherScene)
{
    struct SceneRow
    {
        const wchar_t* id;
        std::int64_t order;
        bool hidden;
    };
    struct Case
    {
        const char* name;
        std::vector<SceneRow> scenes;
        // The scene expected in both preview and program, as both start on replay channel scenes.
        const wchar_t* expected;
    };
    // "scn_main" has order 0 and is visible unless a case hides it.
    const std::vector<Case> cases = {
        {"visible beats a lower hidden order", {{L"scn_main", 5, false}, {L"scn_low", 1, true}}, L"scn_main"},
        {"visible beats an earlier hidden scene", {{L"scn_main", 1, true}, {L"scn_visible", 5, false}}, L"scn_visible"},
        {"lowest visible order",
         {{L"scn_main", 5, false}, {L"scn_low", 2, false}, {L"scn_lower", 1, false}},
         L"scn_lower"},
        {"model order on equal orders", {{L"scn_main", 3, false}, {L"scn_same", 3, false}}, L"scn_main"},
        {"lowest hidden order when all are hidden",
         {{L"scn_main", 4, true}, {L"scn_low", 2, true}, {L"scn_lower", 3, true}},
         L"scn_low"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh workspace; otherwise scenes added by an earlier case would
        // still compete for the choice.
        snapshot_ = Testing::MinimalValidWorkspace();
        AddReplayPreviewAndProgram();
        for (const SceneRow& row : c.scenes)
        {
            // "scn_main" is already in the workspace and is only adjusted, while other ids are
            // added in row order, which is what the case with equal orders depends on.
            SceneRecord* scene = Find(snapshot_.scenes, row.id);
            if (scene == nullptr)
            {
                scene = &AddScene(row.id, row.id);
            }
            scene->display_order = row.order;
            scene->is_hidden = row.hidden;
        }
        Load();
        ASSERT_TRUE(Succeeds(session_.UpdateActiveCollectionReplaySettings(false, false, L"", 15)));
        const CollectionRecord main = Main();
        EXPECT_FALSE(main.replay_suite_enabled);
        EXPECT_EQ(main.preview_scene_id, c.expected);
        EXPECT_EQ(main.program_scene_id, c.expected);
    }
}

TEST_F(CollectionSettings, OnlyAReplayChannelSceneInPreviewOrProgramMoves)
{
    AddReplayPreviewAndProgram();
    AddScene(L"scn_next", L"Next", 1);
    // Replaces the replay scene in preview only. Program still shows one and goes to "scn_main",
    // whose order 0 is lower than the 1 of "scn_next".
    snapshot_.collections.front().preview_scene_id = L"scn_next";
    Load();
    // Instant replay is a separate switch: it is stored as on, along with its seconds, while the
    // suite goes off.
    ASSERT_TRUE(Succeeds(session_.UpdateActiveCollectionReplaySettings(false, true, L"", 30)));
    const CollectionRecord main = Main();
    EXPECT_EQ(main.preview_scene_id, L"scn_next");
    EXPECT_EQ(main.program_scene_id, L"scn_main");
    EXPECT_TRUE(main.instant_replay_enabled);
    EXPECT_EQ(main.instant_replay_maximum_seconds, 30);
}

TEST_F(CollectionSettings, TheReplaySuiteStaysOnWithoutAnotherScene)
{
    AddReplayPreviewAndProgram();
    // Takes away the scene that preview and program would otherwise fall back to.
    std::erase_if(snapshot_.scenes, [](const SceneRecord& scene) { return scene.id == L"scn_main"; });
    Load();
    // The arguments themselves are acceptable, so the error is InvalidState rather than
    // InvalidArgument. The suite cannot go off while preview and program have nowhere to move.
    EXPECT_TRUE(FailsWith(session_.UpdateActiveCollectionReplaySettings(false, false, L"", 15),
                          CoreErrorCode::InvalidState, L"native.c9cee26899c8596e"));
    EXPECT_TRUE(Unchanged());
    EXPECT_TRUE(Main().replay_suite_enabled);
}

} // namespace
} // namespace Orvex::Native::Core
