/*
 * Checks how a saved-session id is turned back into a session folder. The fixture stores two
 * catalog rows in one collection, and the test resolves the id computed for the second. It then
 * sends ids that must be refused and looks at the code, the message and the output path. The id is
 * computed from the same collection, session key and buffer that were saved, so a change to any of
 * them breaks the match.
 */
#include "runtime/session/ApplicationSessionReplayCatalog.h"

#include "runtime/replay/ReplaySessionList.h"

#include "tests/core/core_session_fixture.h"

#include <gtest/gtest.h>

namespace Orvex::Native::Runtime
{
namespace
{

class ReplaySavedSessionResolution : public Core::Testing::CoreSessionTest
{
protected:
    void SetUp() override
    {
        OpenSeeded();
        for (const auto& [name, buffer] : {std::pair{"first", L"buffer-1"}, std::pair{"second", L"buffer-2"}})
        {
            Core::PersistedReplayCatalogRow row;
            row.collectionId = L"col_main";
            row.sessionKey = (root_.Path() / name).wstring();
            row.bufferId = buffer;
            ASSERT_TRUE(core_->SaveReplayCatalog(row).Succeeded());
        }
    }
};

TEST_F(ReplaySavedSessionResolution, AnIdNamesTheFolderOfTheCollectionsSessionThatGivesIt)
{
    // Both fields must repeat what SetUp saved for "second", the full folder path and buffer-2,
    // because the id is a hash over them.
    const Core::PersistedReplayCatalogSessionRow second{(root_.Path() / "second").wstring(), L"buffer-2"};
    std::filesystem::path folder;
    const RuntimeResult found =
        ResolveReplaySavedSession(*core_, L"col_main", Replay::ReplaySavedSessionId(L"col_main", second), folder);
    ASSERT_TRUE(found.Succeeded()) << std::string(found.message.begin(), found.message.end());
    EXPECT_EQ(folder, root_.Path() / "second");

    struct Case
    {
        const char* name;
        std::wstring collection;
        std::wstring id;
        RuntimeCode code;
    };
    std::wstring upper = Replay::ReplaySavedSessionId(L"col_main", second);
    for (wchar_t& c : upper)
    {
        c = (c >= L'a' && c <= L'f') ? static_cast<wchar_t>(c - L'a' + L'A') : c;
    }
    // Malformed ids give InvalidArgument: wrong length, a character outside hex, or upper-case
    // hex. Well-formed ids that no session of col_main gives get NotFound.
    const Case cases[] = {
        {"upper-case hex", L"col_main", upper, RuntimeCode::InvalidArgument},
        {"63 characters", L"col_main", std::wstring(63, L'a'), RuntimeCode::InvalidArgument},
        {"not hex", L"col_main", std::wstring(64, L'g'), RuntimeCode::InvalidArgument},
        {"no session gives it", L"col_main", std::wstring(64, L'a'), RuntimeCode::NotFound},
        {"another collection's id", L"col_main", Replay::ReplaySavedSessionId(L"col_other", second),
         RuntimeCode::NotFound},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A sentinel path, so that a refusal that still wrote to the output would show.
        std::filesystem::path untouched = "/kept";
        const RuntimeResult refused = ResolveReplaySavedSession(*core_, c.collection, c.id, untouched);
        EXPECT_EQ(refused.code, c.code);
        EXPECT_EQ(refused.message,
                  L"The saved Replay session is unavailable. Refresh the saved sessions and try again.");
        EXPECT_EQ(untouched, "/kept");
    }
}

} // namespace
} // namespace Orvex::Native::Runtime
