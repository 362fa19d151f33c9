/*
 * Covers creating and renaming scenes and reading and writing notes through the session. Each test
 * prepares snapshot_, loads it and calls the session. An accepted edit is checked in the state
 * read back, while a refused one must return the expected failure and leave the workspace equal to
 * the loaded snapshot_, which is what Unchanged relies on.
 */
#include "tests/core/support/N_SessionFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace Orvex::Native::Core
{
namespace
{

using Testing::FailsWith;
using Testing::Generic;

// Adds nothing to the session fixture; the type gives these tests their suite name.
class SceneEdits : public Testing::SessionTest
{
};

// With preview and program both empty, the first new scene fills both. The second finds them taken
// and changes neither.
TEST_F(SceneEdits, TheFirstSceneBecomesPreviewAndProgramAndLaterOnesChangeNeither)
{
    snapshot_.collections.front().preview_scene_id.clear();
    snapshot_.collections.front().program_scene_id.clear();
    Load();
    SceneRecord first;
    ASSERT_TRUE(session_.CreateScene(L"col_main", L" Intro ", first).Succeeded());
    EXPECT_EQ(first.display_order, 3); // after the main and the two replay scenes
    // The name is stored as typed, with its outer spaces; a blank name is refused, but spaces
    // around text are kept.
    EXPECT_EQ(first.name, L" Intro ");
    EXPECT_TRUE(first.id.starts_with(L"scn_"));
    EXPECT_TRUE(first.accept_drop);
    // The duration used when the test sets no seed on the collection; the full form below shows a
    // seed of 850 replacing it.
    EXPECT_EQ(first.transition_duration_ms, 300u);
    SceneRecord second;
    // The same name is accepted twice, since scenes are told apart by id.
    ASSERT_TRUE(session_.CreateScene(L"col_main", L" Intro ", second).Succeeded());
    EXPECT_EQ(second.display_order, 4);
    const DomainSnapshot state = State();
    EXPECT_EQ(state.collections.front().preview_scene_id, first.id);
    EXPECT_EQ(state.collections.front().program_scene_id, first.id);
    // The record handed back must equal the stored one in every compared field, not just in its
    // id.
    EXPECT_EQ(state.scenes.back(), second);
}

// Preview and program are filled independently: here only preview is empty, so program stays on
// the main scene.
TEST_F(SceneEdits, OnlyTheEmptyOneOfPreviewAndProgramIsFilled)
{
    snapshot_.collections.front().preview_scene_id.clear();
    Load();
    SceneRecord created;
    ASSERT_TRUE(session_.CreateScene(L"col_main", L"Next", created).Succeeded());
    EXPECT_EQ(State().collections.front().preview_scene_id, created.id);
    EXPECT_EQ(State().collections.front().program_scene_id, L"scn_main");
}

TEST_F(SceneEdits, TheFullFormStoresItsOptionsTrimmedTransitionSpotlightAndExclusions)
{
    // This seed reaches both durations of the new scene, the normal one and the spotlight one.
    snapshot_.collections.front().transition_duration_seed_ms = 850;
    // Neither the arguments nor the options of the call name this transition, yet the new scene
    // must pick it as its spotlight transition.
    SavedSceneTransitionRecord zoom;
    zoom.id = L"trn_zoom";
    zoom.collection_id = L"col_main";
    zoom.name = L"Zoom Blur";
    zoom.transition_kind = TransitionKindValue(SceneTransitionKind::Shader);
    zoom.shader.shader_preset = 6;
    snapshot_.saved_scene_transitions.push_back(zoom);
    // The underlay list already has one entry and the overlay list none, so the new scene is
    // appended at 1 in the first and at 0 in the second.
    SceneChannelExcludedSceneRecord exclusion;
    exclusion.collection_id = L"col_main";
    exclusion.scene_id = L"scn_main";
    snapshot_.underlay_excluded_scenes.push_back(exclusion);
    Load();

    SceneCreateOptions options;
    options.exclude_from_overlays = true;
    options.exclude_from_underlays = true;
    options.flexy = true;
    options.center_and_fit = true;
    options.auto_arrange = 1;
    // Margin and padding stop at 2047: 5000 is lowered to it without an error, and 2047 itself is
    // kept.
    options.auto_arrange_margin = 5000;
    options.auto_arrange_padding = 2047;
    SceneRecord created;
    // The transition id is stored without its surrounding space and tab. The preview flags
    // alternate between false and true, so passing one on in its neighbour's place would show in
    // the checks below.
    ASSERT_TRUE(session_
                    .CreateScene(L"col_main", L"Stage", 2, L" trn_fade\t", false, true, false, true, created, options)
                    .Succeeded());
    EXPECT_EQ(created.scene_type, 2);
    EXPECT_EQ(created.transition_id, L"trn_fade");
    EXPECT_EQ(created.transition_duration_ms, 850u);
    EXPECT_EQ(created.spotlight_transition, L"trn_zoom");
    EXPECT_EQ(created.spotlight_transition_duration_ms, 850u);
    EXPECT_FALSE(created.allow_card_preview);
    EXPECT_TRUE(created.allow_hover_preview);
    EXPECT_FALSE(created.allow_source_card_preview);
    EXPECT_TRUE(created.flexy && created.center_and_fit);
    // The short form leaves accept_drop on; with the layout options chosen here it comes out off.
    EXPECT_FALSE(created.accept_drop);
    EXPECT_EQ(created.auto_arrange_margin, 2047u);
    EXPECT_EQ(created.auto_arrange_padding, 2047u);
    const DomainSnapshot state = State();
    ASSERT_EQ(state.overlay_excluded_scenes.size(), 1u);
    EXPECT_EQ(state.overlay_excluded_scenes[0].scene_id, created.id);
    EXPECT_EQ(state.overlay_excluded_scenes[0].display_order, 0);
    ASSERT_EQ(state.underlay_excluded_scenes.size(), 2u);
    EXPECT_EQ(state.underlay_excluded_scenes[1].display_order, 1);
}

TEST_F(SceneEdits, CreationRefusalsLeaveTheWorkspaceAlone)
{
    // An inactive transition is in the collection but can't be chosen: the cases expect the same
    // NotFound for it as for an id that doesn't exist.
    SavedSceneTransitionRecord inactive;
    inactive.id = L"trn_off";
    inactive.collection_id = L"col_main";
    inactive.name = L"Old Fade";
    inactive.is_active = false;
    snapshot_.saved_scene_transitions.push_back(inactive);
    Load();
    // A blank name, an unknown type and the managed type 3 are invalid arguments. A replay
    // channel's name is an invalid state and is matched without regard to case. An unknown
    // collection or transition is not found.
    const struct
    {
        const wchar_t* collection;
        const wchar_t* name;
        std::uint32_t type;
        const wchar_t* transition;
        CoreErrorCode code;
        std::wstring text;
    } cases[] = {
        {L"col_main", L"   ", 0, L"", CoreErrorCode::InvalidArgument, Generic(CoreErrorCode::InvalidArgument)},
        {L"col_main", L"Seven", 7, L"", CoreErrorCode::InvalidArgument, Generic(CoreErrorCode::InvalidArgument)},
        {L"col_main", L"Managed", 3, L"", CoreErrorCode::InvalidArgument, Generic(CoreErrorCode::InvalidArgument)},
        {L"col_main", L"replay channel b", 0, L"", CoreErrorCode::InvalidState, L"native.0a169a7200f508ce"},
        {L"col_none", L"Scene", 0, L"", CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)},
        {L"col_main", L"Scene", 0, L"trn_off", CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)},
        {L"col_main", L"Scene", 0, L"trn_other", CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)},
    };
    for (const auto& c : cases)
    {
        SceneRecord created;
        const CoreResult result =
            session_.CreateScene(c.collection, c.name, c.type, c.transition, true, true, true, true, created, {});
        EXPECT_TRUE(FailsWith(result, c.code, c.text)) << c.name << " " << c.type;
        // Checked after each case, as the session is loaded only once and a leftover from one case
        // would spoil the next.
        EXPECT_TRUE(Unchanged());
    }
    // Only the whole name is reserved, so a longer name that starts with a managed one is fine.
    SceneRecord created;
    EXPECT_TRUE(Testing::Succeeds(session_.CreateScene(L"col_main", L"Replay Channel BB", created)));
}

TEST_F(SceneEdits, AFailingIdSourceOrFinalCheckUndoesTheCreation)
{
    Load();
    // A new scene needs an id from the random source, so its failure must end the creation with
    // nothing added.
    Testing::FailingRandomSource failing;
    session_.UseDomainIdRandomSource(failing);
    SceneRecord created;
    EXPECT_EQ(session_.CreateScene(L"col_main", L"Scene", created).code, CoreErrorCode::InternalError);
    EXPECT_TRUE(Unchanged());
    // Without a working source the next creation would fail for want of an id, and the workspace
    // check would not be what is tested.
    session_.UseDomainIdRandomSource(SecureDomainIdRandomSource());

    // A workspace that fails its own check refuses every edit and keeps its state.
    snapshot_.collections.front().preview_scene_id.clear();
    snapshot_.layouts.front().is_active = false;
    Load();
    EXPECT_TRUE(session_.CreateScene(L"col_main", L"Scene", created).Failed());
    // The new scene would have filled the cleared preview, so this also shows that the selection
    // is taken back.
    EXPECT_TRUE(Unchanged());
}

// A name may begin with a star or hash mark, and the current mark wins over a typed one: the star
// scene renamed to "# New" becomes a star and "New", and "# Old" renamed to "Scene" becomes "#
// Scene". A name without a mark takes the typed text whole, hash included.
TEST_F(SceneEdits, RenameKeepsTheMarkOfTheCurrentName)
{
    AddScene(L"scn_star", L"\u2605 Old");
    AddScene(L"scn_hash", L"# Old");
    AddScene(L"scn_plain", L"Plain");
    Load();
    ASSERT_TRUE(session_.RenameScene(L"scn_star", L"# New").Succeeded());
    ASSERT_TRUE(session_.RenameScene(L"scn_plain", L"# Typed").Succeeded());
    // Nothing is left once the typed mark is taken off, so this counts as an empty name.
    EXPECT_TRUE(FailsWith(session_.RenameScene(L"scn_hash", L"\u2605 "), CoreErrorCode::InvalidArgument,
                          Generic(CoreErrorCode::InvalidArgument)));
    ASSERT_TRUE(session_.RenameScene(L"scn_hash", L"Scene").Succeeded()); // names need not be unique
    const DomainSnapshot state = State();
    EXPECT_EQ(Find(state.scenes, L"scn_star")->name, L"\u2605 New");
    EXPECT_EQ(Find(state.scenes, L"scn_plain")->name, L"# Typed");
    EXPECT_EQ(Find(state.scenes, L"scn_hash")->name, L"# Scene");
}

// The first scene's name equals the second one's id. The scenes are tried in list order against id
// and name together, so the earlier match by name beats the later match by id.
TEST_F(SceneEdits, RenameTakesTheFirstSceneByIdOrNameAndRefusesManagedNames)
{
    AddScene(L"scn_first", L"scn_second");
    AddScene(L"scn_second", L"Second");
    Load();
    ASSERT_TRUE(session_.RenameScene(L"scn_second", L"Renamed").Succeeded());
    EXPECT_EQ(Find(State().scenes, L"scn_first")->name, L"Renamed");
    EXPECT_EQ(Find(State().scenes, L"scn_second")->name, L"Second");

    // The rename above succeeded, so the current state becomes the new baseline; otherwise
    // Unchanged would compare with the names from before it.
    snapshot_ = State();
    // A managed scene refuses any new name. The next case is the reverse, an ordinary scene taking
    // a managed name, which is caught in capitals too.
    EXPECT_TRUE(FailsWith(session_.RenameScene(L"scn_replay_a", L"Anything"), CoreErrorCode::InvalidState,
                          L"Darara Didir channel scene names are managed by Orvex."));
    EXPECT_TRUE(FailsWith(session_.RenameScene(L"scn_main", L"REPLAY CHANNEL A"), CoreErrorCode::InvalidState,
                          L"native.WorkspaceSession.420752ace85a"));
    EXPECT_TRUE(FailsWith(session_.RenameScene(L"scn_gone", L"X"), CoreErrorCode::NotFound,
                          Generic(CoreErrorCode::NotFound)));
    EXPECT_TRUE(FailsWith(session_.RenameScene(L"scn_main", L" \t"), CoreErrorCode::InvalidArgument,
                          Generic(CoreErrorCode::InvalidArgument)));
    EXPECT_TRUE(Unchanged());
}

// The same note goes to a scene and to a source definition, to show that the owner kind selects
// the list searched for the id.
TEST_F(SceneEdits, NotesAreReadAndReplacedByOwnerKind)
{
    AddSource(L"src_cam", 2);
    Load();
    SceneSourceNoteRecord note;
    note.plain_text = L"cue the band";
    note.cursor_position = 3;
    for (const auto& [kind, owner] : {std::pair{kSceneSourceNoteOwnerScene, L"scn_main"},
                                      std::pair{kSceneSourceNoteOwnerSourceDefinition, L"src_cam"}})
    {
        ASSERT_TRUE(Testing::Succeeds(session_.SetSceneSourceNote(kind, owner, note)));
        SceneSourceNoteRecord read;
        ASSERT_TRUE(session_.ReadSceneSourceNote(kind, owner, read).Succeeded());
        EXPECT_EQ(read, note);
    }
    // Looks at the stored records themselves, as a write and a read that shared the same mistake
    // would still agree with each other.
    EXPECT_EQ(Find(State().scenes, L"scn_main")->note, note);
    EXPECT_EQ(Find(State().source_definitions, L"src_cam")->note, note);
}

// The first two cases use ids that exist, but under another kind, so a lookup must not stray into
// the other list. Kind 4 and a blank owner are invalid arguments, not missing owners. Reading and
// saving report the same failure under different keys.
TEST_F(SceneEdits, NoteOwnersThatAreMissingGiveTheirKindsKey)
{
    AddSource(L"src_cam", 2);
    Load();
    SceneSourceNoteRecord note;
    const struct
    {
        std::int32_t kind;
        const wchar_t* owner;
        CoreErrorCode code;
        const wchar_t* readKey;
        const wchar_t* saveKey;
    } cases[] = {
        {1, L"src_cam", CoreErrorCode::NotFound, L"native.8b595167a8fc6b0e", L"native.WorkspaceSession.a7d4bde21a81"},
        {2, L"scn_main", CoreErrorCode::NotFound, L"native.WorkspaceSession.77c45125fc76",
         L"native.WorkspaceSession.1936358ea3af"},
        {3, L"dci_gone", CoreErrorCode::NotFound, L"native.8d3cec3b84eea189", L"native.WorkspaceSession.fe61b06216cc"},
        {4, L"scn_main", CoreErrorCode::InvalidArgument, L"native.25518dca1a2ab886",
         L"native.WorkspaceSession.9cbd77897c13"},
        {1, L" \n", CoreErrorCode::InvalidArgument, L"native.5d563c5a495da543", L"native.192c397bcf3b6e78"},
    };
    for (const auto& c : cases)
    {
        EXPECT_TRUE(FailsWith(session_.ReadSceneSourceNote(c.kind, c.owner, note), c.code, c.readKey));
        EXPECT_TRUE(FailsWith(session_.SetSceneSourceNote(c.kind, c.owner, note), c.code, c.saveKey));
    }
    EXPECT_TRUE(Unchanged());
}

TEST_F(SceneEdits, ALockedNoteKeepsItsTextsButMayMoveAndUnlock)
{
    snapshot_.scenes.front().note.plain_text = L"fixed";
    snapshot_.scenes.front().note.is_locked = true;
    Load();
    // Starts from the stored locked note, so each call below differs from it only in the fields
    // changed here.
    SceneSourceNoteRecord note = snapshot_.scenes.front().note;
    note.cursor_position = 2;
    note.vertical_scroll_offset = 10.5;
    EXPECT_TRUE(session_.SetSceneSourceNote(1, L"scn_main", note).Succeeded());
    // One letter's case is enough to count as a change of text.
    note.plain_text = L"fixeD";
    EXPECT_TRUE(FailsWith(session_.SetSceneSourceNote(1, L"scn_main", note), CoreErrorCode::InvalidState,
                          L"native.bf6ae795622f809c"));
    // The plain text is put back so that the rich text alone causes the next refusal.
    note.plain_text = L"fixed";
    note.rich_text_rtf_base64 = L"e1xydGYx";
    EXPECT_TRUE(session_.SetSceneSourceNote(1, L"scn_main", note).Failed());
    note.rich_text_rtf_base64.clear();
    // Unlocking is accepted because both texts match the stored ones again; new text is then
    // allowed in the following call.
    note.is_locked = false;
    EXPECT_TRUE(session_.SetSceneSourceNote(1, L"scn_main", note).Succeeded());
    note.plain_text = L"free now";
    note.cursor_position = 0;
    EXPECT_TRUE(session_.SetSceneSourceNote(1, L"scn_main", note).Succeeded());
}

TEST_F(SceneEdits, NotesAreCheckedBeforeTheOwnerIsLookedUp)
{
    Load();
    // Builds exactly 2000 words, the most a note may hold. The text ends in a space, so the "x"
    // added later starts word 2001 and doesn't lengthen the last one.
    std::wstring words;
    for (int i = 0; i < 2000; ++i)
    {
        words += L"w ";
    }
    SceneSourceNoteRecord note;
    note.plain_text = words;
    EXPECT_TRUE(session_.SetSceneSourceNote(1, L"scn_main", note).Succeeded());
    note.plain_text += L"x";
    // The owner doesn't exist either, yet the word limit is reported and not NotFound, which shows
    // the order of the two checks.
    EXPECT_TRUE(FailsWith(session_.SetSceneSourceNote(1, L"scn_gone", note), CoreErrorCode::InvalidState,
                          L"native.d6355ad55fb5e050"));
}

// Needs no session, as the failure is built by a free function. Creating and renaming accept
// duplicate names, so this conflict doesn't come from them.
TEST(SceneNameTaken, IsTheKeyedConflict)
{
    EXPECT_TRUE(FailsWith(SceneNameAlreadyExistsFailure(), CoreErrorCode::InvalidState, L"scene.clone.nameTaken"));
}

} // namespace
} // namespace Orvex::Native::Core
