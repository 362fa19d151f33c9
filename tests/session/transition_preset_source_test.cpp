// The saved transitions source providers read by id, from the committed workspace.

#include "runtime/core/CoreSession.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/transitions/ApplicationSourceProviderTransitionPresetSource.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
namespace Core = Orvex::Native::Core;

// Creates two saved transitions, deletes one, and looks both up through the preset source. The
// lookup has to match the id exactly and skip the deleted record.
TEST(TransitionPresetSource, FindsAnActiveSavedTransitionOfAnyCollectionByItsExactId)
{
    Orvex::Tests::TemporaryFolder folder;
    ScopedCapture capture;
    ApplicationSessionTables tables;
    AppendCoreSessionRows(tables);
    ApplicationSession session(std::vector<std::wstring>{DatabaseArgument(folder)}, std::move(tables));
    Core::CoreSession* core = session.CoreSession();
    ASSERT_NE(core, nullptr);
    ASSERT_TRUE(CreateStudioCollection(session).Succeeded());
    const std::wstring collectionId = core->AcquireDomainState()->collections.front().id;

    Core::SavedSceneTransitionRecord record;
    record.collection_id = collectionId;
    record.name = L"Slow fade";
    record.duration_ms = 1800;
    Core::SavedSceneTransitionRecord created;
    // The call fills its second argument with the stored record. The id used for the lookup comes
    // from there, as the input record never sets one.
    ASSERT_TRUE(core->CreateSavedSceneTransition(record, created, false).Succeeded());
    Core::SavedSceneTransitionRecord gone;
    record.name = L"Gone";
    ASSERT_TRUE(core->CreateSavedSceneTransition(record, gone, false).Succeeded());
    // Leaves an id that was valid once, a different case from one that never existed.
    ASSERT_TRUE(core->DeleteSavedSceneTransition(gone.id, {}).Succeeded());

    const ApplicationSourceProviderTransitionPresetSource presets(core);
    Core::SavedSceneTransitionRecord found;
    ASSERT_TRUE(presets.TryGetTransitionPreset(created.id, found));
    EXPECT_EQ(found.name, L"Slow fade");
    EXPECT_EQ(found.duration_ms, 1800);

    // Raises the ASCII letters a to z and leaves other characters as they are, so the id differs
    // from the stored one in case alone.
    std::wstring upper = created.id;
    for (wchar_t& c : upper)
    {
        c = c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c;
    }
    for (const std::wstring& id : {gone.id, std::wstring(), upper, std::wstring(L"trn_missing")})
    {
        // The marker name shows that a failed lookup leaves the caller's record alone, so a caller
        // may fill in defaults beforehand.
        Core::SavedSceneTransitionRecord untouched;
        untouched.name = L"untouched";
        EXPECT_FALSE(presets.TryGetTransitionPreset(id, untouched));
        EXPECT_EQ(untouched.name, L"untouched");
    }
    // A source built on a null session reports not found instead of dereferencing the pointer.
    EXPECT_FALSE(ApplicationSourceProviderTransitionPresetSource(nullptr).TryGetTransitionPreset(created.id, found));
    session.BeginDestroy();
}

} // namespace
