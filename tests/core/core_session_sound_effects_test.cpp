// The sound effects state through the core session: the built-in library read once,
// the two stored documents, commands checked against the active collection and the
// targets of a family, and what is stored when a command succeeds or fails.

#include "tests/core/core_session_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using SoundEffects::Command;
using SoundEffects::CommandKind;
using SoundEffects::State;
using SoundEffects::TransitionSoundFamily;
using SoundEffects::TransitionSoundTarget;
using Testing::CoreSessionTest;
using Testing::FailsWith;
using Testing::Succeeds;

constexpr wchar_t kCollectionChanged[] = L"sfx.native.persistence.7df2d49551";
// This key and the next differ only in a trailing 2. The first is expected when a favourite
// command comes with a family, the second when the target is not one of that family's.
constexpr wchar_t kWrongKind[] = L"automation.transitionSound.unavailable.CoreSession.SoundEffects.MutateSoundEffects";
constexpr wchar_t kUnknownTarget[] =
    L"automation.transitionSound.unavailable.CoreSession.SoundEffects.MutateSoundEffects2";

// The minimal workspace with the inactive collection "col_other" beside "col_main".
DomainSnapshot TwoCollections()
{
    DomainSnapshot snapshot = Testing::MinimalValidWorkspace();
    Testing::AddLeadingCollection(snapshot);
    return snapshot;
}

// Gives each test a core session, two library folders with one sound each, and the two outputs of
// a command, state_ and created_. The folders lie below root_, which the base class has already
// set up, so the paths are ready before the constructor body writes the manifests.
class CoreSoundEffectsTest : public CoreSessionTest
{
protected:
    CoreSoundEffectsTest()
    {
        WriteLibrary(library_, "b_bell");
        WriteLibrary(otherLibrary_, "b_horn");
    }

    // Writes a manifest with a single sound; for b_bell its file name is bells/b_bell.wav. No such
    // audio file is made, and the reads below succeed without it.
    static void WriteLibrary(const std::filesystem::path& folder, const std::string& id)
    {
        std::filesystem::create_directories(folder);
        // The stream is a temporary that closes at the end of the statement, so the whole manifest
        // is written out before a test reads the folder.
        std::ofstream(folder / "manifest.json", std::ios::binary)
            << "{\"sounds\":[{\"license_id\":\"CC0-1.0\",\"category\":\"Bells\",\"relative_filename\":\"bells/" + id +
                   ".wav\",\"id\":\"" + id + "\",\"display_name\":\"" + id + "\",\"duration_ms\":700}]}";
    }

    // The command carries its kind as a plain number. The collection defaults to col_main, the
    // active one, so a test names a collection only to have the command refused.
    static Command Make(CommandKind kind, std::wstring target, std::wstring collection = L"col_main")
    {
        Command command;
        command.kind = static_cast<std::uint32_t>(kind);
        command.collectionId = std::move(collection);
        command.targetId = std::move(target);
        return command;
    }

    // Presets created_ with a marker, so a test can tell whether the command wrote an id: binding
    // a sound leaves "untouched" in place, creating a folder replaces it. state_ is not reset here
    // and carries over from one call to the next.
    CoreResult Mutate(const Command& command, std::optional<TransitionSoundFamily> family = std::nullopt)
    {
        created_ = L"untouched";
        return core_->MutateSoundEffects(Folder(library_), command, state_, created_, family);
    }

    static std::wstring Folder(const std::filesystem::path& path) { return path.wstring(); }

    // The stored sound effects documents: the library by key, the collection's by
    // collection and key.
    std::vector<std::string> Stored() const
    {
        // Both tables are read into one list, and ORDER BY 1 sorts it by the text built here, so
        // the result can be compared as a whole: col_main:soundEffects.collection comes before
        // soundEffects.library.
        return Rows("SELECT key FROM core_settings WHERE key LIKE 'soundEffects.%' UNION ALL SELECT collection_id "
                    "|| ':' || key FROM core_guest_settings WHERE key LIKE 'soundEffects.%' ORDER BY 1;");
    }

    // The stored documents themselves.
    std::vector<std::string> StoredTexts() const
    {
        // Compares contents where Stored() shows only which documents exist, so a refused command
        // that rewrote an existing document would be noticed.
        return Rows("SELECT text_value FROM core_settings WHERE key LIKE 'soundEffects.%' UNION ALL SELECT text_value "
                    "FROM core_guest_settings WHERE key LIKE 'soundEffects.%' ORDER BY 1;");
    }

    std::filesystem::path library_ = root_.Path() / "sfx";
    std::filesystem::path otherLibrary_ = root_.Path() / "sfx-other";
    State state_;
    std::wstring created_;
};

TEST_F(CoreSoundEffectsTest, TheBuiltInLibraryIsReadOnceAndAFailedReadIsTriedAgain)
{
    EXPECT_EQ(core_->ReadSoundEffects(Folder(library_), state_).code, CoreErrorCode::NotOpen);
    OpenSeeded();
    // The failed read must leave nothing cached. If it did, the next read with the proper folder
    // would not yield b_bell.
    EXPECT_TRUE(FailsWith(core_->ReadSoundEffects(Folder(root_.Path() / "missing"), state_),
                          CoreErrorCode::InvalidArgument, L"sfx.native.library.5f6cec85cc"));
    ASSERT_TRUE(Succeeds(core_->ReadSoundEffects(Folder(library_), state_)));
    ASSERT_EQ(state_.sounds.size(), 1u);
    EXPECT_EQ(state_.sounds[0].id, L"b_bell");
    // Nothing has been stored yet, so the ten pads are what a session starts with. The check on
    // Stored() at the end shows that reading does not write them out.
    EXPECT_EQ(state_.pads.size(), 10u);
    // Another folder later on changes nothing: the first library is kept.
    ASSERT_TRUE(Succeeds(core_->ReadSoundEffects(Folder(otherLibrary_), state_)));
    ASSERT_EQ(state_.sounds.size(), 1u);
    EXPECT_EQ(state_.sounds[0].id, L"b_bell");
    EXPECT_TRUE(Stored().empty());
}

TEST_F(CoreSoundEffectsTest, ACommandForAnotherCollectionStoresNothing)
{
    OpenSeeded(TwoCollections());
    // An inactive collection, an empty id and the active id in other letter case are all refused,
    // so the comparison is exact.
    for (const wchar_t* collection : {L"col_other", L"", L"COL_MAIN"})
    {
        Command bind = Make(CommandKind::SetTransitionSound, L"guest:in", collection);
        bind.soundId = L"b_bell";
        // The marker shows that this refusal comes before state_ is filled. A refusal for an
        // unknown sound, tested further down, does replace the caller's state.
        state_.favourites = {L"kept"};
        EXPECT_TRUE(FailsWith(Mutate(bind), CoreErrorCode::InvalidArgument, kCollectionChanged));
        EXPECT_EQ(state_.favourites, std::vector<std::wstring>{L"kept"});
        EXPECT_EQ(created_, L"untouched");
    }
    EXPECT_TRUE(Stored().empty());
}

TEST_F(CoreSoundEffectsTest, OnlyTheDocumentsAnEditChangesAreStored)
{
    OpenSeeded();
    Command bind = Make(CommandKind::SetTransitionSound, L"guest:in");
    bind.soundId = L"b_bell";
    ASSERT_TRUE(Succeeds(Mutate(bind)));
    EXPECT_EQ(state_.transitionSounds.at(L"guest:in"), L"b_bell");
    EXPECT_EQ(created_, L"untouched");
    EXPECT_EQ(Stored(), std::vector<std::string>{"col_main:soundEffects.collection"});

    Command folder = Make(CommandKind::CreateFolder, L"");
    folder.name = L"Jingles";
    ASSERT_TRUE(Succeeds(Mutate(folder)));
    EXPECT_EQ(created_.rfind(L"folder_", 0), 0u);
    EXPECT_EQ(state_.folders.back().id, created_);
    EXPECT_EQ(Stored(), (std::vector<std::string>{"col_main:soundEffects.collection", "soundEffects.library"}));

    // A command that changes nothing stores nothing and still succeeds.
    RefuseWritesTo("core_settings");
    RefuseWritesTo("core_guest_settings");
    ASSERT_TRUE(Succeeds(Mutate(Make(CommandKind::Read, L""))));
    AllowWritesTo("core_guest_settings");
    AllowWritesTo("core_settings");

    // Both documents come back in a new session.
    core_ = MakeCore();
    ASSERT_TRUE(Succeeds(core_->Open(DatabaseFile())));
    State read;
    ASSERT_TRUE(Succeeds(core_->ReadSoundEffects(Folder(library_), read)));
    EXPECT_EQ(read.transitionSounds.at(L"guest:in"), L"b_bell");
    ASSERT_EQ(read.folders.size(), 3u);
    EXPECT_EQ(read.folders.back().name, L"Jingles");
}

TEST_F(CoreSoundEffectsTest, ARefusedCommandOrStoreKeepsTheStateThatWasRead)
{
    OpenSeeded();
    Command bind = Make(CommandKind::SetTransitionSound, L"guest:in");
    bind.soundId = L"b_none";
    // This refusal happens after the current state was read into state_, so the stale favourite is
    // gone and the ten pads are there, but no binding.
    state_.favourites = {L"stale"};
    EXPECT_TRUE(FailsWith(Mutate(bind), CoreErrorCode::InvalidArgument, L"sfx.native.library.de03edebc7"));
    EXPECT_TRUE(state_.favourites.empty());
    EXPECT_TRUE(state_.transitionSounds.empty());
    EXPECT_EQ(state_.pads.size(), 10u);

    // A text that is not Unicode is refused, not thrown.
    Command pad = Make(CommandKind::AddPad, L"");
    // 0xDC00 is a low surrogate, and without its high half it cannot be turned into valid UTF-8.
    pad.name = std::wstring(1, static_cast<wchar_t>(0xDC00));
    EXPECT_TRUE(FailsWith(Mutate(pad), CoreErrorCode::InvalidArgument, L"sfx.native.library.de03edebc7"));
    EXPECT_EQ(state_.pads.size(), 10u);

    bind.soundId = L"b_bell";
    // This time the command is valid and only the store fails. The new binding must then show up
    // neither in state_ nor in the session's own copy, which the fresh read further down checks.
    RefuseWritesTo("core_guest_settings");
    EXPECT_TRUE(Mutate(bind).Failed());
    EXPECT_TRUE(state_.transitionSounds.empty());
    EXPECT_TRUE(Stored().empty());
    AllowWritesTo("core_guest_settings");
    State read;
    ASSERT_TRUE(Succeeds(core_->ReadSoundEffects(Folder(library_), read)));
    EXPECT_TRUE(read.transitionSounds.empty());
}

TEST_F(CoreSoundEffectsTest, WithAFamilyOnlyItsOwnTargetsMayBeBound)
{
    OpenSeeded();
    // family is kept as a number so that 3, which is no known family, can be passed through the
    // cast as well.
    struct Case
    {
        const char* what;
        Command command;
        std::uint32_t family;
        const wchar_t* key; // null: bound
    };
    Command listed = Make(CommandKind::SetTransitionSound, L"guest:shift");
    listed.soundId = L"b_bell";
    Command replay = listed;
    replay.targetId = L"replay:event";
    Command other = listed;
    other.targetId = L"guest:other";
    Command scene = listed;
    scene.targetId = L"scene:scn_main";
    Command favourite = Make(CommandKind::SetFavourite, L"b_bell");
    favourite.flag = true;
    const std::vector<Case> cases = {
        {"a guest target", listed, 1, nullptr},
        {"a replay target", replay, 2, nullptr},
        {"a scene of the collection", scene, 0, nullptr},
        {"a replay target as a guest one", replay, 1, kUnknownTarget},
        {"a target no family lists", other, 1, kUnknownTarget},
        {"another command kind", favourite, 1, kWrongKind},
        {"an unknown family", listed, 3,
         L"automation.transitionSound.unavailable.CoreSession.SoundEffects.SelectTransitionSoundTargets"},
    };
    for (const Case& c : cases)
    {
        // Taken anew for each case, since the accepted cases before have already stored bindings
        // that a refusal must leave alone.
        const std::vector<std::string> before = StoredTexts();
        const auto bindings = state_.transitionSounds;
        const CoreResult result = Mutate(c.command, static_cast<TransitionSoundFamily>(c.family));
        if (c.key == nullptr)
        {
            ASSERT_TRUE(Succeeds(result)) << c.what;
            EXPECT_EQ(state_.transitionSounds.at(c.command.targetId), L"b_bell") << c.what;
            continue;
        }
        EXPECT_TRUE(FailsWith(result, CoreErrorCode::InvalidArgument, c.key)) << c.what;
        EXPECT_EQ(StoredTexts(), before) << c.what;
        EXPECT_EQ(state_.transitionSounds, bindings) << c.what;
    }
    // Without a family any target may be bound.
    ASSERT_TRUE(Succeeds(Mutate(other)));
    EXPECT_EQ(state_.transitionSounds.at(L"guest:other"), L"b_bell");
}

TEST_F(CoreSoundEffectsTest, ScopedReadsNameTheActiveCollection)
{
    std::vector<TransitionSoundTarget> targets;
    OpenSeeded(TwoCollections());
    EXPECT_TRUE(FailsWith(
        core_->ReadScopedTransitionSounds(Folder(library_), L"col_other", TransitionSoundFamily::Guests, L"", state_,
                                          targets),
        CoreErrorCode::InvalidArgument,
        L"automation.transitionSound.unavailable.CoreSession.SoundEffects.ReadScopedTransitionSounds"));
    // state_ was never filled before, so empty pads show that the refused read did not write to
    // it.
    EXPECT_TRUE(state_.pads.empty());
    ASSERT_TRUE(Succeeds(core_->ReadScopedTransitionSounds(Folder(library_), L"col_main", TransitionSoundFamily::Guests,
                                                           L"", state_, targets)));
    ASSERT_EQ(targets.size(), 3u);
    EXPECT_EQ(targets[0].key, L"guest:in");
    EXPECT_EQ(targets[2].key, L"guest:shift");
    EXPECT_EQ(state_.pads.size(), 10u);
    EXPECT_EQ(state_.sounds.size(), 1u);
}

} // namespace
} // namespace Orvex::Native::Core
