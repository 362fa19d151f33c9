/*
 * Checks the store that holds the chat messages of one broadcast in a temporary SQLite file.
 * BeginNewBroadcast opens it empty, AppendMessage and RemoveMessage work on it, and
 * CloseKeepingData or DeleteBroadcastData ends it. The tests act through the store but read the
 * tables through a separate read-only connection, so they see what was really committed. Beyond
 * plain storage they cover duplicates, the cap on unpaid messages, and starts and deletions in
 * unusual states.
 */
#include "runtime/core/persistence/PlatformChatTemporaryStore.h"
#include "tests/core/persistence_test_support.h"
#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Core;
using Orvex::Tests::ScopedEnvironment;
using Orvex::Tests::TemporaryFolder;
using namespace Orvex::Tests::Persistence;
namespace fs = std::filesystem;

// Only the part at index 1 is an image with an address. The default of two parts therefore gives
// one text and one image, and zero parts gives a message that writes nothing to the parts table.
PlatformChatTemporaryMessageRecord Message(std::wstring id, bool paid = false, std::size_t parts = 2)
{
    PlatformChatTemporaryMessageRecord record;
    record.messageId = std::move(id);
    record.author = L"viewer";
    record.messageText = L"hello";
    record.platformName = L"Stream";
    record.isPaid = paid;
    record.messageKind = 3;
    record.createdUnixSeconds = 1700000000;
    for (std::size_t i = 0; i < parts; ++i)
    {
        record.parts.push_back({L"part" + std::to_wstring(i), i == 1 ? L"https://img.invalid/e.png" : L"", L"",
                                i == 1});
    }
    return record;
}

// Members are destroyed in reverse order: the store goes first, while the environment setting and
// the folder it works in still exist.
class PlatformChatStoreTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Has to come before the broadcast begins, so that a lookup of the XDG data folder leads
        // into the temporary folder.
        environment.Set("XDG_DATA_HOME", folder.Path().string());
        ASSERT_TRUE(store.BeginNewBroadcast().Succeeded());
    }

    // Reads the store's file through a connection of its own.
    std::vector<std::string> Rows(const std::string& sql)
    {
        // Opened anew for each query, so it also works after the store has closed, as long as
        // DatabasePath still names the file.
        SQLiteConnection reader;
        EXPECT_TRUE(reader.OpenReadOnly(store.DatabasePath()).Succeeded());
        return QueryRows(reader, sql);
    }

    TemporaryFolder folder;
    ScopedEnvironment environment;
    PlatformChatTemporaryStore store;
};

TEST_F(PlatformChatStoreTest, TheDatabaseLivesInTheTemporaryChatFolder)
{
    EXPECT_TRUE(store.IsOpen());
    EXPECT_EQ(store.DatabasePath(), PlatformChatTemporaryStore::ResolveDatabasePath());
    // Folder and file name are fixed, so successive broadcasts share one path. Starting a new one
    // must therefore empty what the last one left.
    EXPECT_EQ(store.DatabasePath().parent_path().filename(), "PlatformChat");
    EXPECT_EQ(store.DatabasePath().filename(), "current.db");
    EXPECT_TRUE(fs::exists(store.DatabasePath()));
}

TEST_F(PlatformChatStoreTest, AMessageIsStoredWithItsPartsAndADuplicateChangesNothing)
{
    PlatformChatTemporaryMessageRecord record = Message(L"m1");
    // SQLite integers are signed 64-bit, so the largest unsigned value cannot be stored as it is.
    // It is held at 9223372036854775807, the largest signed one, rather than wrapping to a
    // negative time.
    record.createdUnixSeconds = std::numeric_limits<std::uint64_t>::max();
    ASSERT_TRUE(store.AppendMessage(record).Succeeded());
    ASSERT_TRUE(store.AppendMessage(Message(L"m2", false, 0)).Succeeded());
    EXPECT_EQ(Rows("SELECT message_id, is_paid, author, message_kind, created_unix_seconds FROM "
                   "platform_chat_messages ORDER BY sequence_number;"),
              (std::vector<std::string>{"m1|0|viewer|3|9223372036854775807", "m2|0|viewer|3|1700000000"}));
    // Part order counts from 0. Message m2 was added with no parts and so has no row here.
    EXPECT_EQ(Rows("SELECT message_id, part_order, part_text, image_url, is_image FROM platform_chat_message_parts "
                   "ORDER BY 1, 2;"),
              (std::vector<std::string>{"m1|0|part0||0", "m1|1|part1|https://img.invalid/e.png|1"}));

    // The repeat brings three parts instead of two. Both counts stay at 2 below, which shows that
    // the refusal left no extra part behind.
    PlatformChatTemporaryMessageRecord again = Message(L"m1", false, 3);
    EXPECT_EQ(store.AppendMessage(again).code, CoreErrorCode::InvalidState);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM platform_chat_message_parts;"), (std::vector<std::string>{"2"}));
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM platform_chat_messages;"), (std::vector<std::string>{"2"}));

    // Removal takes the parts and keeps the id as seen; the id can then come again.
    ASSERT_TRUE(store.RemoveMessage(L"m1").Succeeded());
    ASSERT_TRUE(store.RemoveMessage(L"unknown").Succeeded());
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM platform_chat_message_parts;"), (std::vector<std::string>{"0"}));
    // The seen table still lists m1, yet the append below accepts it: a duplicate is refused
    // because its message is stored, not because its id was seen.
    EXPECT_EQ(Rows("SELECT message_id FROM platform_chat_seen_messages ORDER BY 1;"),
              (std::vector<std::string>{"m1", "m2"}));
    ASSERT_TRUE(store.AppendMessage(Message(L"m1")).Succeeded());
    // The returning m1 gets a new sequence number and so sorts after m2, although it first arrived
    // before it.
    EXPECT_EQ(Rows("SELECT message_id FROM platform_chat_messages ORDER BY sequence_number;"),
              (std::vector<std::string>{"m2", "m1"}));
}

TEST_F(PlatformChatStoreTest, UnpaidMessagesAreCappedAtTheNewestTwoThousandAndPaidOnesStay)
{
    ASSERT_TRUE(store.AppendMessage(Message(L"paid-old", true)).Succeeded());
    // The loop runs from 0 to 2000, which is 2,001 unpaid messages, one above the cap. Only free-0
    // and free-1 carry parts, enough to show that trimming takes the parts of the dropped message
    // and leaves those of the next one.
    for (int i = 0; i <= 2000; ++i)
    {
        ASSERT_TRUE(store.AppendMessage(Message(L"free-" + std::to_wstring(i), false, i < 2 ? 2 : 0)).Succeeded());
    }
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM platform_chat_messages WHERE is_paid = 0;"),
              (std::vector<std::string>{"2000"}));
    // free-0 is the oldest unpaid message and goes. paid-old is older still but stays, as paid
    // messages are outside the cap.
    EXPECT_EQ(Rows("SELECT message_id FROM platform_chat_messages WHERE message_id IN ('free-0', 'free-1', "
                   "'free-2000', 'paid-old') ORDER BY 1;"),
              (std::vector<std::string>{"free-1", "free-2000", "paid-old"}));
    EXPECT_EQ(Rows("SELECT DISTINCT message_id FROM platform_chat_message_parts ORDER BY 1;"),
              (std::vector<std::string>{"free-1", "paid-old"}));
    // A paid message prunes nothing.
    ASSERT_TRUE(store.AppendMessage(Message(L"paid-new", true)).Succeeded());
    // 2,000 unpaid messages plus the two paid ones.
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM platform_chat_messages;"), (std::vector<std::string>{"2002"}));
}

// Removals, refused duplicates and a new broadcast all keep the cap at exactly 2,000
// stored unpaid messages.
TEST_F(PlatformChatStoreTest, TheCapCountsRemovalsDuplicatesAndNewBroadcasts)
{
    // Fills the store to exactly the cap, so that one miscounted message in the steps below would
    // change what gets trimmed.
    for (int i = 0; i < 2000; ++i)
    {
        ASSERT_TRUE(store.AppendMessage(Message(L"free-" + std::to_wstring(i), false, 0)).Succeeded());
    }
    // If this refused duplicate were counted, the later append of after-remove would trim free-0
    // too early.
    EXPECT_TRUE(store.AppendMessage(Message(L"free-5", false, 0)).Failed());
    ASSERT_TRUE(store.AppendMessage(Message(L"paid", true, 0)).Succeeded());
    ASSERT_TRUE(store.RemoveMessage(L"paid").Succeeded());
    ASSERT_TRUE(store.RemoveMessage(L"free-7").Succeeded());
    // The second removal finds nothing and must not count. Stored unpaid messages go from 2,000 to
    // 1,999 and back to 2,000 with after-remove; counting 1,998 here would let one-more in without
    // trimming.
    ASSERT_TRUE(store.RemoveMessage(L"free-7").Succeeded());
    ASSERT_TRUE(store.AppendMessage(Message(L"after-remove", false, 0)).Succeeded());
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM platform_chat_messages WHERE is_paid = 0;"),
              (std::vector<std::string>{"2000"}));
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM platform_chat_messages WHERE message_id = 'free-0';"),
              (std::vector<std::string>{"1"}))
        << "the removal made room, so nothing was trimmed";
    // This would be unpaid message 2,001, so the oldest, free-0, now has to go.
    ASSERT_TRUE(store.AppendMessage(Message(L"one-more", false, 0)).Succeeded());
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM platform_chat_messages WHERE message_id = 'free-0';"),
              (std::vector<std::string>{"0"}));
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM platform_chat_messages WHERE is_paid = 0;"),
              (std::vector<std::string>{"2000"}));

    // The count must start from zero with the new broadcast. Carrying over the old 2,000 would
    // trim these three messages as they arrive.
    ASSERT_TRUE(store.BeginNewBroadcast().Succeeded());
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(store.AppendMessage(Message(L"next-" + std::to_wstring(i), false, 0)).Succeeded());
    }
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM platform_chat_messages;"), (std::vector<std::string>{"3"}));
}

TEST_F(PlatformChatStoreTest, ABroadcastStartsEmptyAndItsDataIsKeptOrDeletedAtTheEnd)
{
    ASSERT_TRUE(store.AppendMessage(Message(L"m1")).Succeeded());
    store.CloseKeepingData();
    EXPECT_FALSE(store.IsOpen());
    // The path stays known after closing, so the kept message can still be read from the file.
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM platform_chat_messages;"), (std::vector<std::string>{"1"}));
    EXPECT_EQ(store.AppendMessage(Message(L"m2")).messageKey, L"native.71f5e85b096ea309");
    EXPECT_TRUE(store.RemoveMessage(L"m1").Failed());

    ASSERT_TRUE(store.BeginNewBroadcast().Succeeded());
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM platform_chat_messages;"), (std::vector<std::string>{"0"}));
    // The seen ids are emptied along with the messages.
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM platform_chat_seen_messages;"), (std::vector<std::string>{"0"}));
    ASSERT_TRUE(store.AppendMessage(Message(L"m1")).Succeeded());

    const fs::path path = store.DatabasePath();
    store.DeleteBroadcastData();
    EXPECT_FALSE(store.IsOpen());
    // The empty suffix is the database itself; the other two are the files SQLite puts beside it
    // in write-ahead log mode.
    for (const char* suffix : {"", "-wal", "-shm"})
    {
        EXPECT_FALSE(fs::exists(path.native() + suffix)) << suffix;
    }
}

TEST(PlatformChatStoreLifecycleTest, DeletingBeforeAnyBroadcastUsesTheDefaultLocation)
{
    TemporaryFolder folder;
    ScopedEnvironment environment;
    environment.Set("XDG_DATA_HOME", folder.Path().string());
    const fs::path path = PlatformChatTemporaryStore::ResolveDatabasePath();
    fs::create_directories(path.parent_path());
    for (const char* suffix : {"", "-wal", "-shm"})
    {
        // One byte is not a database, so the deletion has to work by path and cannot depend on
        // opening the file.
        WriteBytes(path.native() + suffix, {'x'});
    }
    PlatformChatTemporaryStore store;
    EXPECT_EQ(store.DatabasePath(), path);
    // The store was never started, yet the message differs from the one a closed store gives for a
    // good id: an empty id has a refusal of its own.
    EXPECT_EQ(store.AppendMessage(Message(L"")).messageKey, L"native.0bb553b7c1feea74");
    store.DeleteBroadcastData();
    for (const char* suffix : {"", "-wal", "-shm"})
    {
        EXPECT_FALSE(fs::exists(path.native() + suffix)) << suffix;
    }
}

TEST(PlatformChatStoreLifecycleTest, AFolderThatCannotBeCreatedFailsTheStart)
{
    TemporaryFolder folder;
    ScopedEnvironment environment;
    environment.Set("XDG_DATA_HOME", folder.Path().string());
    const fs::path path = PlatformChatTemporaryStore::ResolveDatabasePath();
    // Creates only the level above the chat folder, which leaves the folder's own name free for
    // the file written next.
    fs::create_directories(path.parent_path().parent_path());
    WriteBytes(path.parent_path(), {'x'}); // a file where the folder must be
    PlatformChatTemporaryStore store;
    const CoreResult result = store.BeginNewBroadcast();
    EXPECT_EQ(result.code, CoreErrorCode::NotOpen);
    EXPECT_EQ(result.messageKey, L"native.c944a2cecee7cb58");
    EXPECT_FALSE(store.IsOpen());
}

} // namespace
