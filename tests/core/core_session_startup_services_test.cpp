// What the core session hands to the rules below it when it opens: the protected
// secret lookup of package imports and the transition sound services of shortcut
// checks and collection copies.

#include "foundation/shortcuts/ShortcutRules.h"
#include "tests/core/core_session_fixture.h"
#include "tests/core/support/N_OutputProfileBuilders.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace Orvex::Native::Core::Testing
{
namespace
{

// Both ids have the same form, "sec_" and 32 hexadecimal digits, so the import can tell them apart
// only by what the database holds.
constexpr wchar_t kStoredSecret[] = L"sec_0123456789abcdef0123456789abcdef";
constexpr wchar_t kMissingSecret[] = L"sec_fedcba9876543210fedcba9876543210";

// Exports the collection and imports it again into the same workspace. The imported profile keeps
// its secret id if the database has that secret; otherwise the id becomes empty, while the profile
// itself is still imported.
TEST_F(CoreSessionTest, AnImportedOutputKeepsOnlyTheSecretIdsTheDatabaseHolds)
{
    DomainSnapshot snapshot = MinimalValidWorkspace();
    OutputProfileRecord stored = BroadcastOutputProfile(L"out_stored");
    stored.secret_id = kStoredSecret;
    OutputProfileRecord missing = BroadcastOutputProfile(L"out_missing");
    missing.name = L"Backup";
    missing.destination_name = L"Backup";
    missing.target_url = L"rtmp://ingest.example.net/backup";
    missing.secret_id = kMissingSecret;
    snapshot.output_profiles = {stored, missing};
    OpenSeeded(snapshot);
    const std::array<std::byte, 4> sealed{std::byte{1}, std::byte{2}, std::byte{3}, std::byte{4}};
    // Stored through the core's own persistence, hence after opening. Only the first id gets a
    // secret; its four bytes are arbitrary, since the test compares ids and not contents.
    ASSERT_TRUE(Succeeds(core_->Persistence().StoreSecret(kStoredSecret, L"output.streaming.key", sealed)));

    DomainSnapshot package;
    ASSERT_TRUE(Succeeds(core_->Workspace().BuildCollectionPackageSnapshot(L"col_main", package)));
    CollectionRecord imported;
    ASSERT_TRUE(Succeeds(core_->Workspace().ImportCollectionPackageSnapshot(package, imported)));
    std::map<std::wstring, std::wstring> secretByName;
    for (const OutputProfileRecord& profile : core_->Workspace().Snapshot().output_profiles)
    {
        // The original profiles are still in the snapshot under the same names. Without this
        // filter they would land in the same map entries as the imported ones.
        if (profile.collection_id == imported.id)
        {
            secretByName[profile.name] = profile.secret_id;
        }
    }
    EXPECT_EQ(secretByName, (std::map<std::wstring, std::wstring>{{L"Live", kStoredSecret}, {L"Backup", L""}}));
}

TEST_F(CoreSessionTest, OpeningLetsShortcutsAndCopiesSeeTransitionSoundTargets)
{
    // Empty services give a known starting point. The assertion below proves that the command is
    // not yet tied to a collection, so the later true must come from opening the core.
    InstallShortcutReferenceServices({});
    ASSERT_FALSE(ShortcutRequiresCollection(L"transition.sound.assign"));

    DomainSnapshot snapshot = MinimalValidWorkspace();
    ShortcutBindingRecord binding;
    binding.bindingId = L"sound_on_scene";
    binding.commandId = L"transition.sound.assign";
    binding.controlId = L"Ctrl+T";
    binding.commandParameters = L"{\"targetId\":\"scene:scn_main\"}";
    binding.collectionId = L"col_main";
    snapshot.shortcut_bindings.push_back(binding);
    OpenSeeded(snapshot);
    EXPECT_TRUE(ShortcutRequiresCollection(L"transition.sound.assign"));
    EXPECT_TRUE(ShortcutRequiresCollection(L"guest.transition.sound.set"));

    CollectionRecord copy;
    ASSERT_TRUE(Succeeds(core_->DuplicateCollection(L"col_main", copy)));
    // Held in a local because the iterators found below point into this snapshot and need it to
    // stay alive.
    const auto published = core_->AcquireDomainState();
    const auto scene =
        std::find_if(published->scenes.begin(), published->scenes.end(),
                     [&](const SceneRecord& row) { return row.collection_id == copy.id && row.name == L"Scene"; });
    ASSERT_NE(scene, published->scenes.end());
    const auto copied =
        std::find_if(published->shortcut_bindings.begin(), published->shortcut_bindings.end(),
                     [&](const ShortcutBindingRecord& row)
                     { return row.collectionId == copy.id && row.commandId == L"transition.sound.assign"; });
    ASSERT_NE(copied, published->shortcut_bindings.end());
    // The target has to follow the copy: "scene:scn_main" becomes "scene:" plus the id of the
    // copied scene. An unchanged parameter would leave the copied shortcut pointing at the
    // original collection.
    EXPECT_EQ(copied->commandParameters, L"{\"targetId\":\"scene:" + scene->id + L"\"}");
}

} // namespace
} // namespace Orvex::Native::Core::Testing
