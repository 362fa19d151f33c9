// The chat store adapter: what of a chat message the temporary chat database keeps, and
// the integrations statuses its store answers become.

#include "runtime/core/persistence/SQLiteConnection.h"
#include "runtime/session/PlatformChatTemporaryStoreAdapter.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>

using Orvex::Native::Runtime::PlatformChatTemporaryStoreAdapter;
namespace Core = Orvex::Native::Core;
namespace Integrations = Orvex::Native::Integrations;

namespace
{

// Points the data folder of each test at a temporary one, so that the chat database of one test is
// not seen by another.
class PlatformChatTemporaryStoreAdapterTest : public testing::Test
{
protected:
    // Done in the constructor, so the variable is set before a test body creates its adapter.
    PlatformChatTemporaryStoreAdapterTest() { environment_.Set("XDG_DATA_HOME", folder_.Path().string()); }

    // The texts differ from one another, so a value copied into the wrong field of the record
    // shows up as a mismatch.
    static Integrations::PlatformChatMessageSnapshot Message(const std::wstring& id)
    {
        Integrations::PlatformChatMessageSnapshot message;
        message.messageId = id;
        message.authorName = L"Ann";
        message.text = L"hello";
        message.platformName = L"YouTube";
        message.sourceName = L"Main";
        message.sourceLabel = L"YouTube - Main";
        message.typeLabel = L"Super Sticker";
        message.paymentLabel = L"1.5 EUR";
        message.createdLabel = L"9:05 PM";
        message.authorProfileImageUrl = L"https://img.test/ann";
        message.mediaUrl = L"https://img.test/sticker";
        message.mediaAltText = L"A waving cat";
        // One text part and one image part. The values in the braces are text, image address,
        // alternative text, image flag and local file.
        message.parts = {{L"he", L"", L"", false, L""}, {L"", L"https://img.test/e", L":yt:", true, L"/cache/e.png"}};
        message.kind = Integrations::PlatformChatMessageKind::SuperSticker;
        message.createdAt = 1714566645;
        message.isPaid = true;
        // Kept only in memory.
        message.channelName = L"Channel";
        return message;
    }

    // Declared before the environment, so it exists when the constructor reads its path and is
    // removed after the variable was restored.
    Orvex::Tests::TemporaryFolder folder_;
    Orvex::Tests::ScopedEnvironment environment_;
};

TEST_F(PlatformChatTemporaryStoreAdapterTest, AMessageKeepsItsTwelveTextsPartsKindTimeAndPayment)
{
    // The conversion is static and needs no open store, so this test checks the mapping alone.
    // Some fields change their name on the way: authorName becomes author, text becomes
    // messageText.
    const Core::PlatformChatTemporaryMessageRecord record = PlatformChatTemporaryStoreAdapter::ToRecord(Message(L"m1"));
    EXPECT_EQ(record.messageId, L"m1");
    EXPECT_EQ(record.author, L"Ann");
    EXPECT_EQ(record.messageText, L"hello");
    EXPECT_EQ(record.platformName, L"YouTube");
    EXPECT_EQ(record.sourceName, L"Main");
    EXPECT_EQ(record.sourceLabel, L"YouTube - Main");
    EXPECT_EQ(record.typeLabel, L"Super Sticker");
    EXPECT_EQ(record.paymentLabel, L"1.5 EUR");
    EXPECT_EQ(record.createdLabel, L"9:05 PM");
    EXPECT_EQ(record.authorProfileImageUrl, L"https://img.test/ann");
    EXPECT_EQ(record.mediaUrl, L"https://img.test/sticker");
    // The alternative text of the media is kept under the sticker name, which is also the column
    // the next test reads.
    EXPECT_EQ(record.stickerAltText, L"A waving cat");
    ASSERT_EQ(record.parts.size(), 2U);
    EXPECT_EQ(record.parts[0].partText, L"he");
    EXPECT_FALSE(record.parts[0].isImage);
    EXPECT_EQ(record.parts[1].imageUrl, L"https://img.test/e");
    EXPECT_EQ(record.parts[1].altText, L":yt:");
    EXPECT_TRUE(record.parts[1].isImage);
    // SuperSticker is kept as the plain number 2, so renumbering the enumeration would change what
    // gets written.
    EXPECT_EQ(record.messageKind, 2U);
    EXPECT_EQ(record.createdUnixSeconds, 1714566645U);
    EXPECT_TRUE(record.isPaid);
}

// Takes one store through its states in order: not yet begun, open, closed with its data kept, and
// deleted. The order matters, since each step builds on what the one before left.
TEST_F(PlatformChatTemporaryStoreAdapterTest, StoreAnswersBecomeIntegrationsStatuses)
{
    PlatformChatTemporaryStoreAdapter adapter;
    // No broadcast has begun, so there is no database to write to. The caller gets a status with a
    // text and a localization key, not an exception.
    const Integrations::IntegrationStatus closed = adapter.AppendMessage(Message(L"m1"));
    EXPECT_EQ(closed.code, Integrations::IntegrationStatusCode::StorageFailure);
    EXPECT_EQ(closed.message, L"Platform Chat message could not be saved.");
    EXPECT_EQ(closed.localizationKey, L"native.2fbfc61c44f3f43a");
    EXPECT_EQ(adapter.RemoveMessage(L"m1").message,
              L"A chat message could not be removed. Chat will retry automatically.");

    ASSERT_TRUE(adapter.BeginNewBroadcast().Succeeded());
    EXPECT_TRUE(adapter.AppendMessage(Message(L"m1")).Succeeded());
    // The id is the identity of a message: a second m1 fails, and the first one stays and can be
    // removed on the next line.
    EXPECT_TRUE(adapter.AppendMessage(Message(L"m1")).Failed()) << "an identity is stored once";
    EXPECT_TRUE(adapter.RemoveMessage(L"m1").Succeeded());
    // Removing an id that is not stored succeeds, so repeating a removal that already went through
    // does no harm.
    EXPECT_TRUE(adapter.RemoveMessage(L"unknown").Succeeded());
    EXPECT_TRUE(adapter.AppendMessage(Message(L"m2")).Succeeded());

    // Read while the store is open, because the path is needed after the close and again after the
    // deletion.
    const std::filesystem::path path = adapter.Store().DatabasePath();
    adapter.CloseKeepingData();
    {
        // The block ends the reader before the data is deleted. The statement is declared after
        // the connection and is therefore destroyed before it.
        Core::SQLiteConnection reader;
        ASSERT_TRUE(reader.OpenReadOnly(path).Succeeded());
        Core::SQLiteStatement statement;
        ASSERT_TRUE(reader.Prepare("SELECT message_id, sticker_alt_text FROM platform_chat_messages", statement)
                        .Succeeded());
        Core::CoreResult result;
        ASSERT_TRUE(statement.StepRow(result));
        EXPECT_EQ(statement.ColumnUtf8(0), "m2");
        EXPECT_EQ(statement.ColumnUtf8(1), "A waving cat");
        // The second step finds nothing, so m2 is the only row: m1 was removed and its duplicate
        // never stored.
        EXPECT_FALSE(statement.StepRow(result));
    }
    // Closing left the file in place, as the reader has shown; this separate call is what removes
    // it, and it works on a closed store.
    adapter.DeleteBroadcastData();
    EXPECT_FALSE(std::filesystem::exists(path));
}

} // namespace
