/*
 * Checks how a PersistenceSession keeps the assistant history and the desktop window sizes. The
 * tests share one fixture class, so each starts from a newly opened database with nothing saved.
 * History travels as one string that must come back unchanged, while sizes are written one window
 * at a time and read back together as a JSON object. Size entries live in core_metadata, which
 * lets the last test plant bad rows beside them.
 */
#include "runtime/core/persistence/PersistenceSession.h"

#include "tests/core/persistence_test_support.h"

#include <gtest/gtest.h>

namespace
{

using namespace Orvex::Native::Core;
using Orvex::Tests::TemporaryFolder;
using namespace Orvex::Tests::Persistence;

class PersistenceDesktopStateTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(session.Open(folder.Path() / "d.db").Succeeded()); }

    // Members are destroyed in reverse order, so the session goes before the folder that holds its
    // database.
    TemporaryFolder folder;
    PersistenceSession session;
};

TEST_F(PersistenceDesktopStateTest, HistoryIsStoredUnchangedUpToItsLimit)
{
    std::wstring history = L"x";
    ASSERT_TRUE(session.LoadAssistantHistory(history).Succeeded());
    EXPECT_EQ(history, L"");

    // The limit is 2^24 = 16,777,216 characters: exactly that many are accepted, and one more is
    // refused with a message.
    const std::wstring full(std::size_t{1} << 24, L'h');
    ASSERT_TRUE(session.SaveAssistantHistory(full).Succeeded());
    ASSERT_TRUE(session.LoadAssistantHistory(history).Succeeded());
    EXPECT_EQ(history.size(), full.size());

    const CoreResult tooLong = session.SaveAssistantHistory(full + L"!");
    EXPECT_EQ(tooLong.code, CoreErrorCode::InvalidArgument);
    EXPECT_EQ(tooLong.message, L"Conversation history is full. Remove an older conversation and try again.");

    const std::wstring text = L"{\"turns\":[\"gr\u00FC\u00DF\"]}";
    ASSERT_TRUE(session.SaveAssistantHistory(text).Succeeded());
    ASSERT_TRUE(session.LoadAssistantHistory(history).Succeeded());
    EXPECT_EQ(history, text);
}

TEST_F(PersistenceDesktopStateTest, WindowKeysAndSizesAreChecked)
{
    struct Case
    {
        std::wstring key;
        std::uint32_t width;
        std::uint32_t height;
        bool accepted;
    };
    // Limits are tried on both sides: keys of 160 and 161 characters, sizes of 4,194,304 (2^22)
    // and 4,194,305. Width and height are zero in separate cases, so each needs its own check.
    const Case cases[] = {
        {L"main", 800, 600, true},
        {L"Main.Settings_2", 1, 1, true},
        {L"a-b", 4194304, 4194304, true},
        {std::wstring(160, L'k'), 10, 10, true},
        {L"", 10, 10, false},
        {std::wstring(161, L'k'), 10, 10, false},
        {L"with blank", 10, 10, false},
        {L"a/b", 10, 10, false},
        {L"caf\u00E9", 10, 10, false},
        {L"zero", 0, 10, false},
        {L"zero", 10, 0, false},
        {L"huge", 4194305, 10, false},
    };
    for (const Case& c : cases)
    {
        const CoreResult result = session.SaveDesktopWindowSize(c.key, c.width, c.height);
        EXPECT_EQ(result.Succeeded(), c.accepted) << c.key.size();
        if (!c.accepted)
        {
            EXPECT_EQ(result.code, CoreErrorCode::InvalidArgument);
            EXPECT_EQ(result.messageKey, L"desktop.windowSize.invalid");
        }
    }
}

TEST_F(PersistenceDesktopStateTest, WindowSizesComeBackAsOneObject)
{
    std::wstring sizes;
    ASSERT_TRUE(session.LoadDesktopWindowSizes(sizes).Succeeded());
    EXPECT_EQ(sizes, L"{}");

    ASSERT_TRUE(session.SaveDesktopWindowSize(L"main", 800, 600).Succeeded());
    ASSERT_TRUE(session.SaveDesktopWindowSize(L"mixer", 300, 200).Succeeded());
    ASSERT_TRUE(session.SaveDesktopWindowSize(L"main", 1280, 720).Succeeded());
    // Neither planted row may reach the result: the first has the right prefix but no size in its
    // value, the second has a size but a capital D in its prefix.
    ASSERT_TRUE(session.UpsertMetadata(L"desktop.windowSize.x", L"not json").Succeeded());
    ASSERT_TRUE(session.UpsertMetadata(L"Desktop.windowSize.y", L"[1,2]").Succeeded());
    EXPECT_EQ(QueryText(session.Connection(), "SELECT value FROM core_metadata WHERE key = 'desktop.windowSize.main';"),
              "[1280,720]");
    ASSERT_TRUE(session.LoadDesktopWindowSizes(sizes).Succeeded());
    EXPECT_EQ(sizes, L"{\"main\":[1280,720],\"mixer\":[300,200]}");
}

} // namespace
