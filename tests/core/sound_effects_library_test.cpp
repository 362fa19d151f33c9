// The sound effects library's state check and its sixteen edits: which requests are
// refused with which text, what each edit changes, and the ids new records get.

#include "runtime/core/sound/SoundEffectsLibrary.h"

#include "tests/core/support/N_SessionAssertions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Orvex::Native::Core::SoundEffects
{
namespace
{

using Testing::FailsWith;
using Testing::Succeeds;

// Feeds altered states and edit requests to the library and compares the answers with exact error
// keys or a full expected state. Library() is the common start: one table spoils it and calls
// ValidateState, another sends a Command from Make() through ApplyCommand. Table cases get a new
// state, so their order doesn't matter, but the removal test and the end of the import test run
// several edits on one state, where later steps rely on earlier ones. Positions in the fixture's
// lists serve as fixed indexes.
constexpr wchar_t kNotUpdated[] = L"sfx.native.library.de03edebc7";
constexpr wchar_t kLimit[] = L"sfx.native.library.d70f55d12f";
constexpr wchar_t kUniqueFolder[] = L"sfx.native.library.8255ac97d1";
// Renames are refused with this longer key for a taken name, a blank name and a missing folder
// alike; creating a folder uses the key without the suffix.
constexpr wchar_t kUniqueFolderRename[] = L"sfx.native.library.8255ac97d1.SoundEffectsLibrary1";
constexpr wchar_t kFolderKept[] = L"sfx.native.library.b8f14a7f58";
constexpr wchar_t kSoundName[] = L"sfx.native.library.c862db22b6";
constexpr wchar_t kPadEdit[] = L"sfx.native.library.6f68b1d237";

// Two folders, an imported, a bundled and a removed sound, the default pads with the
// first one playing "snd_a" and the second one with artwork, one favourite and one
// binding.
State Library()
{
    State state;
    // The folder with the id unfiled has to be present, or the state check refuses the state.
    // f_music stays last because the delete case takes it away with pop_back.
    state.folders = {{L"unfiled", L"Unfiled"}, {L"f_music", L"Music"}};
    // The cases reach these by position. The last two values of a row are the bundled and removed
    // flags. The removed sound is otherwise a valid record, so edits naming it are refused for its
    // flag alone.
    state.sounds = {{L"snd_a", L"Applause", L"f_music", L"applause.wav", 1200, false, false},
                    {L"snd_b", L"Bell", L"unfiled", L"bells/bell.wav", 800, true, false},
                    {L"snd_gone", L"Gone", L"f_music", L"gone.wav", 300, false, true}};
    // This has to run before the pads are indexed, since a new State has none; it adds
    // pad_default_1 to pad_default_10.
    AddDefaultPads(state);
    state.pads[0].soundId = L"snd_a";
    // Artwork on the pad that the edit case changes shows that editing a pad leaves its image
    // alone.
    state.pads[1].imageFile = L"pad_image_2";
    state.favourites = {L"snd_b"};
    state.transitionSounds = {{L"scene:scn_1", L"snd_b"}};
    return state;
}

// Other members keep their defaults, and some cases depend on that: a favourite request with the
// flag unset takes the favourite away, and a binding request with no sound id clears the binding.
Command Make(CommandKind kind, std::wstring target = {})
{
    Command command;
    // The kind travels as a plain number, so a request can hold a value outside the enum; the edit
    // table sends 16 and expects a refusal.
    command.kind = static_cast<std::uint32_t>(kind);
    command.targetId = std::move(target);
    return command;
}

// Empty text passes too, because there is no offending character to find, so callers check the
// full length of an id first.
bool IsLowerHex(std::wstring_view text)
{
    return text.find_first_not_of(L"0123456789abcdef") == std::wstring_view::npos;
}

// A count out of range, including zero folders, gives the limit key, while a bad single record
// gives the general one.
TEST(SoundEffectsLibrary, TheStateCheckNamesLimitsApartFromBrokenRecords)
{
    struct Case
    {
        const char* what;
        std::function<void(State&)> change;
        const wchar_t* key; // null: the state passes
    };
    // Counts are judged before records: 257 pads made by copying one pad repeat its id, yet the
    // limit key is expected. The case without unfiled also moves the bell to the renamed folder,
    // so no sound is left in a missing one. A pad may name a sound that doesn't exist, which is
    // why giving snd_a an id of 160 letters passes while the first pad still names the old one.
    const std::vector<Case> cases = {
        {"as built", [](State&) {}, nullptr},
        {"no folder", [](State& s) { s.folders.clear(); }, kLimit},
        {"257 folders",
         [](State& s) {
             // The loop is bounded by the list's size and not by i: with 2 folders at the start, i
             // runs from 0 to 254 and adds 255. The ids differ, so only the count is wrong.
             for (int i = 0; s.folders.size() < 257; ++i)
             {
                 s.folders.push_back({L"f_" + std::to_wstring(i), L"F"});
             }
         },
         kLimit},
        {"257 pads", [](State& s) { s.pads.resize(257, s.pads[1]); }, kLimit},
        {"4097 favourites", [](State& s) { s.favourites.resize(4097, L"snd_a"); }, kLimit},
        {"4097 sounds", [](State& s) { s.sounds.resize(4097, s.sounds[0]); }, kLimit},
        {"8193 bindings",
         [](State& s) {
             // One binding exists already, so i runs from 0 to 8191 to reach 8193. Each key has to
             // be new, as assigning to a key the map already holds would not make it grow.
             for (int i = 0; s.transitionSounds.size() < 8193; ++i)
             {
                 s.transitionSounds[L"scene:" + std::to_wstring(i)] = L"snd_a";
             }
         },
         kLimit},
        {"8192 bindings",
         [](State& s) {
             for (int i = 0; s.transitionSounds.size() < 8192; ++i)
             {
                 s.transitionSounds[L"scene:" + std::to_wstring(i)] = L"snd_a";
             }
         },
         nullptr},
        {"without unfiled", [](State& s) { s.folders[0].id = L"other"; s.sounds[1].folderId = L"other"; }, kNotUpdated},
        {"repeated folder id", [](State& s) { s.folders[1].id = L"unfiled"; }, kNotUpdated},
        {"folder name of 160", [](State& s) { s.folders[1].name.assign(160, L'x'); }, nullptr},
        {"folder name of 161", [](State& s) { s.folders[1].name.assign(161, L'x'); }, kNotUpdated},
        {"empty folder name", [](State& s) { s.folders[1].name.clear(); }, kNotUpdated},
        {"control in a name", [](State& s) { s.sounds[0].name = L"A\x1f"; }, kNotUpdated},
        {"delete in a name", [](State& s) { s.pads[0].name = L"A\x7f"; }, kNotUpdated},
        {"negative code unit", [](State& s) { s.sounds[0].name = std::wstring(1, static_cast<wchar_t>(-1)); },
         kNotUpdated},
        {"non-ASCII name", [](State& s) { s.sounds[0].name = L"Caf\u00e9"; }, nullptr},
        {"id of 160", [](State& s) { s.sounds[0].id.assign(160, L'a'); }, nullptr},
        {"id of 161", [](State& s) { s.sounds[0].id.assign(161, L'a'); }, kNotUpdated},
        {"id with a space", [](State& s) { s.sounds[0].id = L"snd a"; }, kNotUpdated},
        {"id with a slash", [](State& s) { s.folders[1].id = L"f/music"; }, kNotUpdated},
        {"sound in no folder", [](State& s) { s.sounds[0].folderId = L"f_none"; }, kNotUpdated},
        {"repeated sound id, one removed", [](State& s) { s.sounds[2].id = L"snd_a"; }, kNotUpdated},
        {"empty file", [](State& s) { s.sounds[0].file.clear(); }, kNotUpdated},
        {"file of 1024", [](State& s) { s.sounds[0].file.assign(1024, L'f'); }, nullptr},
        {"file of 1025", [](State& s) { s.sounds[0].file.assign(1025, L'f'); }, kNotUpdated},
        {"60000 ms", [](State& s) { s.sounds[0].durationMilliseconds = 60000; }, nullptr},
        {"60001 ms", [](State& s) { s.sounds[0].durationMilliseconds = 60001; }, kNotUpdated},
        {"repeated pad id", [](State& s) { s.pads[1].id = s.pads[0].id; }, kNotUpdated},
        {"pad sound id with a space", [](State& s) { s.pads[1].soundId = L"snd x"; }, kNotUpdated},
        {"pad naming a missing sound", [](State& s) { s.pads[1].soundId = L"snd_none"; }, nullptr},
        {"pad image in a folder", [](State& s) { s.pads[1].imageFile = L"img/a.png"; }, kNotUpdated},
        {"pad image file", [](State& s) { s.pads[1].imageFile = L"pad_image_1.png"; }, nullptr},
        {"repeated favourite", [](State& s) { s.favourites.push_back(L"snd_b"); }, kNotUpdated},
        {"empty favourite", [](State& s) { s.favourites.push_back(L""); }, kNotUpdated},
        {"context of 512", [](State& s) { s.transitionSounds[std::wstring(512, L'c')] = L"snd_a"; }, nullptr},
        {"context of 513", [](State& s) { s.transitionSounds[std::wstring(513, L'c')] = L"snd_a"; }, kNotUpdated},
        {"bound to an empty id", [](State& s) { s.transitionSounds[L"guest:in"] = L""; }, kNotUpdated},
    };
    for (const Case& c : cases)
    {
        State state = Library();
        c.change(state);
        if (c.key == nullptr)
        {
            EXPECT_TRUE(Succeeds(ValidateState(state))) << c.what;
        }
        else
        {
            EXPECT_TRUE(FailsWith(ValidateState(state), CoreErrorCode::InvalidArgument, c.key)) << c.what;
        }
    }
}

// A row with a key has to be refused with that key; a row without one describes the change, and
// the rest of the compared state has to match the untouched library.
TEST(SoundEffectsLibrary, EachEditChecksItsRequestAndChangesOnlyWhatItNames)
{
    struct Case
    {
        const char* what;
        Command command;
        const wchar_t* key; // null: the edit succeeds
        std::function<void(State&)> expected; // applied to Library() for the state expected after success
    };
    // The command comes in by value, so the setter works on a copy that is then returned, and a
    // row can build its whole request in one expression.
    const auto with = [](Command command, const std::function<void(Command&)>& set) {
        set(command);
        return command;
    };
    // Names are trimmed and compared without regard to case: unFILED collides with Unfiled, but
    // f_music may become MUSIC because a folder's own name doesn't count against it. The folder
    // unfiled can be renamed but not deleted. A bundled sound is refused in a removal list.
    // Clearing a binding that doesn't exist succeeds without a change, as does adding a favourite
    // twice.
    const std::vector<Case> cases = {
        {"rename folder in another case",
         with(Make(CommandKind::RenameFolder, L"f_music"), [](Command& c) { c.name = L"  MUSIC "; }), nullptr,
         [](State& s) { s.folders[1].name = L"MUSIC"; }},
        {"rename unfiled", with(Make(CommandKind::RenameFolder, L"unfiled"), [](Command& c) { c.name = L"Inbox"; }),
         nullptr, [](State& s) { s.folders[0].name = L"Inbox"; }},
        {"rename to another folder's name",
         with(Make(CommandKind::RenameFolder, L"f_music"), [](Command& c) { c.name = L"unFILED"; }),
         kUniqueFolderRename, nullptr},
        {"rename a missing folder", with(Make(CommandKind::RenameFolder, L"f_x"), [](Command& c) { c.name = L"X"; }),
         kUniqueFolderRename, nullptr},
        {"rename to blanks", with(Make(CommandKind::RenameFolder, L"f_music"), [](Command& c) { c.name = L" \t"; }),
         kUniqueFolderRename, nullptr},
        {"create a folder named unfiled",
         with(Make(CommandKind::CreateFolder), [](Command& c) { c.name = L" unfiled "; }), kUniqueFolder, nullptr},
        {"create a folder without name", Make(CommandKind::CreateFolder), kUniqueFolder, nullptr},
        {"delete unfiled", Make(CommandKind::DeleteFolder, L"unfiled"), kFolderKept, nullptr},
        {"delete a missing folder", Make(CommandKind::DeleteFolder, L"f_x"), kFolderKept, nullptr},
        {"delete a folder", Make(CommandKind::DeleteFolder, L"f_music"), nullptr,
         [](State& s) {
             s.folders.pop_back();
             // The folder's sounds fall back to unfiled. The removed one moves as well, so no
             // record is left naming a folder that is gone.
             s.sounds[0].folderId = L"unfiled";
             s.sounds[2].folderId = L"unfiled";
         }},
        {"move a sound", with(Make(CommandKind::MoveSound, L"snd_b"), [](Command& c) { c.folderId = L"f_music"; }),
         nullptr, [](State& s) { s.sounds[1].folderId = L"f_music"; }},
        {"move to a missing folder", with(Make(CommandKind::MoveSound, L"snd_b"), [](Command& c) { c.folderId = L"f"; }),
         kNotUpdated, nullptr},
        {"move a removed sound",
         with(Make(CommandKind::MoveSound, L"snd_gone"), [](Command& c) { c.folderId = L"unfiled"; }), kNotUpdated,
         nullptr},
        {"rename a sound", with(Make(CommandKind::RenameSound, L"snd_a"), [](Command& c) { c.name = L" Cheers "; }),
         nullptr, [](State& s) { s.sounds[0].name = L"Cheers"; }},
        {"rename a removed sound",
         with(Make(CommandKind::RenameSound, L"snd_gone"), [](Command& c) { c.name = L"Back"; }), kSoundName, nullptr},
        {"rename a sound to nothing", Make(CommandKind::RenameSound, L"snd_a"), kSoundName, nullptr},
        {"favourite twice", with(Make(CommandKind::SetFavourite, L"snd_b"), [](Command& c) { c.flag = true; }),
         nullptr, [](State&) {}},
        {"favourite a sound", with(Make(CommandKind::SetFavourite, L"snd_a"), [](Command& c) { c.flag = true; }),
         nullptr, [](State& s) { s.favourites.push_back(L"snd_a"); }},
        {"unfavourite", Make(CommandKind::SetFavourite, L"snd_b"), nullptr, [](State& s) { s.favourites.clear(); }},
        {"favourite a removed sound",
         with(Make(CommandKind::SetFavourite, L"snd_gone"), [](Command& c) { c.flag = true; }), kNotUpdated, nullptr},
        {"edit a pad",
         with(Make(CommandKind::EditPad, L"pad_default_2"),
              [](Command& c) {
                  // An edit replaces the name, sound and loop setting together, and the flag
                  // carries the loop setting. The name is required, as the case without one shows.
                  c.name = L"Horn";
                  c.soundId = L"snd_b";
                  c.flag = true;
              }),
         nullptr,
         [](State& s) {
             s.pads[1].name = L"Horn";
             s.pads[1].soundId = L"snd_b";
             s.pads[1].loop = true;
         }},
        {"edit a pad to a removed sound",
         with(Make(CommandKind::EditPad, L"pad_default_2"),
              [](Command& c) {
                  c.name = L"Horn";
                  c.soundId = L"snd_gone";
              }),
         kPadEdit, nullptr},
        {"edit a pad without name", Make(CommandKind::EditPad, L"pad_default_2"), kPadEdit, nullptr},
        {"edit a missing pad", with(Make(CommandKind::EditPad, L"pad_x"), [](Command& c) { c.name = L"X"; }), kPadEdit,
         nullptr},
        {"remove a pad", Make(CommandKind::RemovePad, L"pad_default_1"), nullptr,
         [](State& s) { s.pads.erase(s.pads.begin()); }},
        {"remove a missing pad", Make(CommandKind::RemovePad, L"pad_x"), kNotUpdated, nullptr},
        {"bind a target", with(Make(CommandKind::SetTransitionSound, L"guest:in"), [](Command& c) { c.soundId = L"snd_a"; }),
         nullptr, [](State& s) { s.transitionSounds[L"guest:in"] = L"snd_a"; }},
        {"rebind a target",
         with(Make(CommandKind::SetTransitionSound, L"scene:scn_1"), [](Command& c) { c.soundId = L"snd_a"; }), nullptr,
         [](State& s) { s.transitionSounds[L"scene:scn_1"] = L"snd_a"; }},
        {"clear a binding", Make(CommandKind::SetTransitionSound, L"scene:scn_1"), nullptr,
         [](State& s) { s.transitionSounds.clear(); }},
        {"clear an unbound target", Make(CommandKind::SetTransitionSound, L"guest:out"), nullptr, [](State&) {}},
        {"bind a removed sound",
         with(Make(CommandKind::SetTransitionSound, L"guest:in"), [](Command& c) { c.soundId = L"snd_gone"; }),
         kNotUpdated, nullptr},
        {"bind a target of 513", Make(CommandKind::SetTransitionSound, std::wstring(513, L'c')), kNotUpdated, nullptr},
        {"bind an empty target", with(Make(CommandKind::SetTransitionSound), [](Command& c) { c.soundId = L"snd_a"; }),
         kNotUpdated, nullptr},
        {"move two sounds",
         with(Make(CommandKind::MoveSounds),
              [](Command& c) {
                  c.folderId = L"f_music";
                  // snd_a is in f_music already; moving it there is accepted and changes nothing,
                  // so the expected state differs only for snd_b.
                  c.ids = {L"snd_b", L"snd_a"};
              }),
         nullptr, [](State& s) { s.sounds[1].folderId = L"f_music"; }},
        {"move a sound twice in one list",
         with(Make(CommandKind::MoveSounds),
              [](Command& c) {
                  c.folderId = L"unfiled";
                  c.ids = {L"snd_a", L"snd_a"};
              }),
         kNotUpdated, nullptr},
        {"move a list with a removed sound",
         with(Make(CommandKind::MoveSounds),
              [](Command& c) {
                  c.folderId = L"unfiled";
                  c.ids = {L"snd_a", L"snd_gone"};
              }),
         kNotUpdated, nullptr},
        {"move an empty list", with(Make(CommandKind::MoveSounds), [](Command& c) { c.folderId = L"unfiled"; }),
         kNotUpdated, nullptr},
        {"remove a list naming a bundled sound",
         with(Make(CommandKind::RemoveSounds), [](Command& c) { c.ids = {L"snd_a", L"snd_b"}; }), kNotUpdated, nullptr},
        {"set a pad image",
         with(Make(CommandKind::SetPadImage, L"pad_default_3"), [](Command& c) { c.file = L"pad_image_1"; }), nullptr,
         [](State& s) { s.pads[2].imageFile = L"pad_image_1"; }},
        {"set a pad image path",
         with(Make(CommandKind::SetPadImage, L"pad_default_3"), [](Command& c) { c.file = L"../x"; }), kNotUpdated,
         nullptr},
        {"an unknown kind", Make(static_cast<CommandKind>(16), L"snd_a"), kNotUpdated, nullptr},
    };
    for (const Case& c : cases)
    {
        State state = Library();
        // The edits that succeed here create no record, so the marker has to come through
        // unchanged; an empty string could not show that the argument had been cleared.
        std::wstring created = L"untouched";
        const CoreResult result = ApplyCommand(state, c.command, created);
        if (c.key != nullptr)
        {
            EXPECT_TRUE(FailsWith(result, CoreErrorCode::InvalidArgument, c.key)) << c.what;
            // A refused row has no expected change, and calling its empty function would throw.
            continue;
        }
        ASSERT_TRUE(Succeeds(result)) << c.what;
        // Starting again from the fixture and applying only the named change makes a stray change
        // elsewhere show up as a difference.
        State expected = Library();
        c.expected(expected);
        EXPECT_EQ(state.folders.size(), expected.folders.size()) << c.what;
        // The size check above doesn't stop the test, so the shorter list sets the bound and
        // neither index runs past its end.
        for (std::size_t i = 0; i < std::min(state.folders.size(), expected.folders.size()); ++i)
        {
            EXPECT_EQ(state.folders[i].id, expected.folders[i].id) << c.what;
            EXPECT_EQ(state.folders[i].name, expected.folders[i].name) << c.what;
        }
        ASSERT_EQ(state.sounds.size(), expected.sounds.size()) << c.what;
        for (std::size_t i = 0; i < state.sounds.size(); ++i)
        {
            EXPECT_EQ(state.sounds[i].name, expected.sounds[i].name) << c.what;
            EXPECT_EQ(state.sounds[i].folderId, expected.sounds[i].folderId) << c.what;
            EXPECT_EQ(state.sounds[i].removed, expected.sounds[i].removed) << c.what;
        }
        ASSERT_EQ(state.pads.size(), expected.pads.size()) << c.what;
        for (std::size_t i = 0; i < state.pads.size(); ++i)
        {
            EXPECT_EQ(state.pads[i].id, expected.pads[i].id) << c.what;
            EXPECT_EQ(state.pads[i].name, expected.pads[i].name) << c.what;
            EXPECT_EQ(state.pads[i].soundId, expected.pads[i].soundId) << c.what;
            EXPECT_EQ(state.pads[i].loop, expected.pads[i].loop) << c.what;
            EXPECT_EQ(state.pads[i].imageFile, expected.pads[i].imageFile) << c.what;
        }
        EXPECT_EQ(state.favourites, expected.favourites) << c.what;
        EXPECT_EQ(state.transitionSounds, expected.transitionSounds) << c.what;
        EXPECT_EQ(created, L"untouched") << c.what;
    }
}

// Removal keeps the record and marks it, then clears what pointed to it. The steps share one
// state, so by the end snd_a and snd_b are both marked removed and nothing refers to them.
TEST(SoundEffectsLibrary, RemovingASoundDropsEveryReferenceButKeepsItsIdTaken)
{
    State state = Library();
    // Three pads spread over the list, the last one included, show that clearing doesn't stop at
    // the first match.
    state.pads[1].soundId = L"snd_b";
    state.pads[4].soundId = L"snd_b";
    state.pads[9].soundId = L"snd_b";
    state.transitionSounds[L"guest:in"] = L"snd_b";
    state.transitionSounds[L"guest:out"] = L"snd_a";
    std::wstring created;
    // A bundled sound may be removed on its own though not in a list.
    ASSERT_TRUE(Succeeds(ApplyCommand(state, Make(CommandKind::RemoveSound, L"snd_b"), created)));
    EXPECT_TRUE(state.sounds[1].removed);
    // Lookup passes over removed sounds, although the record is still in the list.
    EXPECT_EQ(FindSound(state, L"snd_b"), nullptr);
    EXPECT_TRUE(state.favourites.empty());
    for (std::size_t i : {1u, 4u, 9u})
    {
        EXPECT_TRUE(state.pads[i].soundId.empty()) << i;
    }
    EXPECT_EQ(state.pads[0].soundId, L"snd_a");
    EXPECT_EQ(state.transitionSounds, (std::map<std::wstring, std::wstring>{{L"guest:out", L"snd_a"}}));

    // Everything but the id is acceptable, so the refusal shows that the removed sound still holds
    // snd_b.
    Command import = Make(CommandKind::ImportSound, L"snd_b");
    import.name = L"Bell again";
    import.folderId = L"unfiled";
    import.file = L"bell2.wav";
    import.durationMilliseconds = 500;
    EXPECT_TRUE(FailsWith(ApplyCommand(state, import, created), CoreErrorCode::InvalidArgument, kNotUpdated));
    // A removed sound may be removed again.
    EXPECT_TRUE(Succeeds(ApplyCommand(state, Make(CommandKind::RemoveSound, L"snd_gone"), created)));

    Command batch = Make(CommandKind::RemoveSounds);
    batch.ids = {L"snd_a"};
    ASSERT_TRUE(Succeeds(ApplyCommand(state, batch, created)));
    EXPECT_TRUE(state.sounds[0].removed);
    EXPECT_TRUE(state.pads[0].soundId.empty());
    EXPECT_TRUE(state.transitionSounds.empty());
    // An id the library has no record of is refused, unlike one already marked removed.
    EXPECT_TRUE(FailsWith(ApplyCommand(state, Make(CommandKind::RemoveSound, L"snd_none"), created),
                          CoreErrorCode::InvalidArgument, kNotUpdated));
}

// An import gets its own id back in the created argument, while a new folder or pad gets a
// generated one there. After the table one state is carried through, so pad numbers depend on
// earlier steps.
TEST(SoundEffectsLibrary, ImportsTakeTheirIdWhileFoldersAndPadsGetNewOnes)
{
    struct Case
    {
        std::uint32_t duration;
        std::wstring target;
        std::wstring folder;
        bool accepted;
        // Rows that leave this out get a plain name that is accepted, so their result rests on the
        // other values.
        std::wstring file = L"horn.m4a";
    };
    // Durations are tried at both edges, 1 and 60000. An import file has narrower rules than the
    // state check: 181 characters or a folder part are refused here, although the state check
    // accepts bells/bell.wav and a length of 1024. snd_gone is refused because a removed sound
    // keeps its id.
    for (const Case& c : std::vector<Case>{{60000, L"sound_1", L"f_music", true},
                                           {1, L"sound_1", L"unfiled", true},
                                           {0, L"sound_1", L"unfiled", false},
                                           {60001, L"sound_1", L"unfiled", false},
                                           {500, L"snd_gone", L"unfiled", false},
                                           {500, L"sound 1", L"unfiled", false},
                                           {500, L"sound_1", L"f_none", false},
                                           // Files the stored library could not be read back with.
                                           {500, L"sound_1", L"unfiled", false, L"sub/horn.m4a"},
                                           {500, L"sound_1", L"unfiled", false, L".."},
                                           {500, L"sound_1", L"unfiled", false, std::wstring(181, L'h')},
                                           {500, L"sound_1", L"unfiled", true, std::wstring(180, L'h')}})
    {
        State state = Library();
        Command import = Make(CommandKind::ImportSound, c.target);
        import.name = L" Horn ";
        import.folderId = c.folder;
        import.file = c.file;
        import.durationMilliseconds = c.duration;
        std::wstring created;
        const CoreResult result = ApplyCommand(state, import, created);
        if (!c.accepted)
        {
            EXPECT_TRUE(FailsWith(result, CoreErrorCode::InvalidArgument, kNotUpdated)) << c.duration;
            continue;
        }
        ASSERT_TRUE(Succeeds(result));
        EXPECT_EQ(created, c.target);
        const Sound& added = state.sounds.back();
        EXPECT_EQ(added.name, L"Horn");
        EXPECT_EQ(added.folderId, c.folder);
        EXPECT_EQ(added.file, c.file);
        EXPECT_EQ(added.durationMilliseconds, c.duration);
        EXPECT_FALSE(added.bundled);
        EXPECT_FALSE(added.removed);
    }

    State state = Library();
    Command folder = Make(CommandKind::CreateFolder);
    folder.name = L" Jingles ";
    std::wstring created;
    ASSERT_TRUE(Succeeds(ApplyCommand(state, folder, created)));
    // Seven characters of prefix and 32 hex digits make 39. A wrong length ends the test here,
    // before substr, which throws when asked to start past the end.
    ASSERT_EQ(created.size(), 39u);
    EXPECT_EQ(created.substr(0, 7), L"folder_");
    EXPECT_TRUE(IsLowerHex(created.substr(7)));
    EXPECT_EQ(state.folders.back().id, created);
    EXPECT_EQ(state.folders.back().name, L"Jingles");

    Command pad = Make(CommandKind::AddPad);
    pad.soundId = L"snd_a";
    pad.flag = true;
    ASSERT_TRUE(Succeeds(ApplyCommand(state, pad, created)));
    ASSERT_EQ(created.size(), 36u);
    EXPECT_EQ(created.substr(0, 4), L"pad_");
    EXPECT_TRUE(IsLowerHex(created.substr(4)));
    EXPECT_EQ(state.pads.back().id, created);
    // The request has no name, so the pad is numbered; with the ten default pads present it
    // becomes the eleventh.
    EXPECT_EQ(state.pads.back().name, L"Pad 11");
    EXPECT_EQ(state.pads.back().soundId, L"snd_a");
    EXPECT_TRUE(state.pads.back().loop);
    pad.name = L"Drums";
    pad.soundId = L"snd_gone";
    EXPECT_TRUE(FailsWith(ApplyCommand(state, pad, created), CoreErrorCode::InvalidArgument, kNotUpdated));
    // The same request goes through once it names no sound, so a pad may be created unassigned and
    // the refusal came from the removed sound.
    pad.soundId.clear();
    ASSERT_TRUE(Succeeds(ApplyCommand(state, pad, created)));
    EXPECT_EQ(state.pads.back().name, L"Drums");

    // The 257th pad is made, then refused by the final check.
    state.pads.resize(256, state.pads[1]);
    // Resizing fills the list with copies that share one id. New ids p_0 to p_255 leave the count
    // as the only reason to refuse.
    for (std::size_t i = 0; i < state.pads.size(); ++i)
    {
        state.pads[i].id = L"p_" + std::to_wstring(i);
    }
    pad.name.clear();
    EXPECT_TRUE(FailsWith(ApplyCommand(state, pad, created), CoreErrorCode::InvalidArgument, kLimit));

    // Two ids with the same prefix have to differ, or new records could collide.
    EXPECT_NE(NewId(L"sound"), NewId(L"sound"));
}

// An edit answers for the whole state it leaves, not just the part it touches, while a read
// succeeds even on a state that ValidateState would refuse.
TEST(SoundEffectsLibrary, ReadingChecksNothingAndEditsCheckTheWholeState)
{
    State broken = Library();
    broken.folders.clear();
    std::wstring created;
    EXPECT_TRUE(Succeeds(ApplyCommand(broken, Make(CommandKind::Read), created)));
    // An edit that is fine on its own fails on a state that was broken before.
    State state = Library();
    // 70000 is over the 60000 limit, and it sits on the removed sound, so removed records are
    // checked too and not only those in use.
    state.sounds[2].durationMilliseconds = 70000;
    Command bind = Make(CommandKind::SetTransitionSound, L"guest:in");
    // The edit table accepts this same request on an intact library.
    bind.soundId = L"snd_a";
    EXPECT_TRUE(FailsWith(ApplyCommand(state, bind, created), CoreErrorCode::InvalidArgument, kNotUpdated));
}

} // namespace
} // namespace Orvex::Native::Core::SoundEffects
