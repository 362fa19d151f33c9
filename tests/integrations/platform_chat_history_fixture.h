/*
 * Gives chat history tests a running broadcast backed by a real database, plus short ways to feed
 * it. SetUp points the data folder at a temporary one, opens the store and hands it to the state;
 * a test then calls AddSource, builds messages and results from that source's runtime, and passes
 * them to Apply. The store counts its calls and can fail on demand, and its rows can be read back
 * to compare disk with memory. TearDown searches the files that remain for the access token.
 */
#pragma once

#include "runtime/core/persistence/PlatformChatTemporaryStore.h"
#include "runtime/core/persistence/SQLiteConnection.h"
#include "runtime/integrations/chat/PlatformChatHistory.h"
#include "runtime/integrations/chat/PlatformChatMessage.h"
#include "tests/integrations/integrations_session_fixture.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Orvex::Tests::Integrations
{

// The temporary chat database, written through the chat store interface, with a
// switch that makes one chosen append or every removal fail as a full disk would.
class SqliteChatStore final : public Native::Integrations::IPlatformChatTemporaryStore
{
public:
    Native::Integrations::IntegrationStatus BeginNewBroadcast() override
    {
        return Status(store.BeginNewBroadcast().Succeeded());
    }
    Native::Integrations::IntegrationStatus AppendMessage(
        const Native::Integrations::PlatformChatMessageSnapshot& message) override
    {
        // Counted before the failure check, so a failed call uses up its number. With
        // failAppendCall at 2 the second append fails and the third goes through, which lets a
        // test apply the same page again without resetting the switch.
        ++appendCalls;
        if (failAppendCall && appendCalls == *failAppendCall)
        {
            return Status(false);
        }
        Native::Core::PlatformChatTemporaryMessageRecord record;
        record.messageId = message.messageId;
        record.author = message.authorName;
        record.messageText = message.text;
        record.platformName = message.platformName;
        record.sourceLabel = message.sourceLabel;
        record.messageKind = static_cast<std::uint32_t>(message.kind);
        record.createdUnixSeconds = message.createdAt;
        record.isPaid = message.isPaid;
        for (const auto& part : message.parts)
        {
            // The braces fill the stored part by position, so their order has to follow the fields
            // of the record's part type.
            record.parts.push_back({part.text, part.imageUrl, part.altText, part.isImage});
        }
        return Status(store.AppendMessage(record).Succeeded());
    }
    Native::Integrations::IntegrationStatus RemoveMessage(const std::wstring& messageId) override
    {
        ++removeCalls;
        // With failRemove set, the short circuit keeps the call from reaching the database, so the
        // row stays as it would after a failed write. The attempt is still counted.
        return Status(!failRemove && store.RemoveMessage(messageId).Succeeded());
    }
    void CloseKeepingData() override { store.CloseKeepingData(); }
    void DeleteBroadcastData() override
    {
        ++deleteCalls;
        store.DeleteBroadcastData();
    }

    // The stored identities, read through a connection of the test's own.
    std::set<std::string> StoredIds()
    {
        Native::Core::SQLiteConnection reader;
        // EXPECT is used because the ASSERT macros return without a value, which does not compile
        // in a function that returns a set.
        EXPECT_TRUE(reader.OpenReadOnly(store.DatabasePath()).Succeeded());
        Native::Core::SQLiteStatement statement;
        EXPECT_TRUE(reader.Prepare("SELECT message_id FROM platform_chat_messages", statement).Succeeded());
        std::set<std::string> ids;
        Native::Core::CoreResult result;
        while (statement.StepRow(result))
        {
            ids.insert(statement.ColumnUtf8(0));
        }
        return ids;
    }

    Native::Core::PlatformChatTemporaryStore store;
    // Number of the append that fails, counted from 1 over the life of the store; empty means none
    // is made to fail.
    std::optional<int> failAppendCall;
    bool failRemove = false;
    int appendCalls = 0;
    int removeCalls = 0;
    int deleteCalls = 0;

private:
    static Native::Integrations::IntegrationStatus Status(bool succeeded)
    {
        return succeeded ? Native::Integrations::IntegrationOk(L"")
                         : Native::Integrations::IntegrationFailure(Native::Integrations::IntegrationStatusCode::StorageFailure,
                                                                    L"Chat store write failed.");
    }
};

// Sources that differ only in layout and output profile share platform, account and broadcast, and
// so show one chat. Change accountId or broadcastId to get a source whose chat is separate.
struct ChatSourceOptions
{
    std::wstring layoutId = L"layout-a";
    std::wstring outputProfileId = L"profile-a";
    Native::Integrations::PlatformChatProviderKind kind = Native::Integrations::PlatformChatProviderKind::YouTube;
    std::wstring accountId = L"account-1";
    std::wstring broadcastId = L"broadcast-1";
    std::wstring collectionId = L"collection-1";
    std::wstring layoutName = L"Layout A";
    std::wstring sourceName = L"Main";
};

// A chat state with a running broadcast over the real temporary chat database in a
// temporary application data folder, and the virtual clock.
class PlatformChatFixture : public testing::Test
{
protected:
    using Kind = Native::Integrations::PlatformChatProviderKind;

    void SetUp() override
    {
        // Has to come before the store opens its database, so that the files land in the folder
        // that TearDown searches.
        environment.Set("XDG_DATA_HOME", folder.Path().string());
        store = std::make_shared<SqliteChatStore>();
        ASSERT_TRUE(store->BeginNewBroadcast().Succeeded());
        state.temporaryStore = store;
        state.chatBroadcastActive = true;
    }

    // No access token reaches the chat database or its write-ahead log.
    void TearDown() override
    {
        // The store is still held here, so its files are searched while the database is in use.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.Path()))
        {
            if (!entry.is_regular_file())
            {
                continue;
            }
            std::ifstream file(entry.path(), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            EXPECT_EQ(bytes.find(kAccessToken), std::string::npos) << entry.path();
        }
    }

    // Must stay equal to the wide literal in AddSource. If only one of them changed, the search in
    // TearDown would pass without looking for the token that the sources carry.
    static constexpr const char* kAccessToken = "secret-token-7f3a";

    // Adds a source runtime and returns its id.
    std::wstring AddSource(const ChatSourceOptions& options = {})
    {
        Native::Integrations::PlatformChatSourceConfig config;
        config.collectionId = options.collectionId;
        config.layoutId = options.layoutId;
        config.layoutName = options.layoutName;
        config.outputProfileId = options.outputProfileId;
        // The id doubles as the map key, so adding the same layout and profile twice replaces the
        // first runtime instead of adding a second.
        config.sourceId = options.layoutId + L"|" + options.outputProfileId;
        config.sourceName = options.sourceName;
        config.kind = options.kind;
        config.platformName = Native::Integrations::ProviderDisplayName(options.kind);
        config.providerAccountId = options.accountId;
        config.broadcastId = options.broadcastId;
        config.accessToken = L"secret-token-7f3a";
        Native::Integrations::PlatformChatSourceRuntime runtime;
        // Above zero, so that a test can subtract one and get an older generation without wrapping
        // round.
        runtime.generation = 7;
        runtime.config = config;
        // Differs from the cursor in Result, which shows whether an applied result moved the
        // reading position on.
        runtime.readCursor = L"cursor-before";
        state.platformChatSources[config.sourceId] = runtime;
        return config.sourceId;
    }

    // The source must have been added, because at() throws for an unknown id. Each kind but Text
    // is marked as paid, and the author id gets the youtube prefix whatever the source's platform
    // is. The creation time is fixed, so identities built from it are predictable.
    Native::Integrations::PlatformChatMessageSnapshot Message(const std::wstring& sourceId, const std::wstring& platformId,
                                                              const std::wstring& author, const std::wstring& text,
                                                              Native::Integrations::PlatformChatMessageKind kind =
                                                                  Native::Integrations::PlatformChatMessageKind::Text)
    {
        auto message = Native::Integrations::MakePlatformChatMessage(state.platformChatSources.at(sourceId).config,
                                                                    platformId, author, text, kind, 1'700'000'000);
        message.authorId = L"youtube:" + author;
        message.isPaid = kind != Native::Integrations::PlatformChatMessageKind::Text;
        return message;
    }

    Native::Integrations::PlatformChatRefreshResult Result(const std::wstring& sourceId,
                                                           std::vector<Native::Integrations::PlatformChatMessageSnapshot> messages = {})
    {
        Native::Integrations::PlatformChatRefreshResult result;
        result.sourceId = sourceId;
        // Taken from the runtime as it is now, so the result counts as current unless the test
        // alters it. nextRefreshAt is left unset, which leaves the next refresh time to the code
        // under test.
        result.generation = state.platformChatSources.at(sourceId).generation;
        result.messages = std::move(messages);
        result.connected = true;
        result.readCursor = L"cursor-after";
        result.statusMessage = L"Connected to chat.";
        return result;
    }

    // Takes the result by value, so a test can keep its own and apply it again. False covers both
    // a stale result and one whose changes could not be saved.
    bool Apply(Native::Integrations::PlatformChatRefreshResult result)
    {
        return Native::Integrations::ApplyPlatformChatRefreshResultLocked(state, std::move(result), clock.NowSeconds());
    }

    // Publishes every waiting ordinary message, as the scheduler would by stepping time.
    void PublishAll()
    {
        // Paid messages are left out because they do not wait in the display queue. Flags and
        // queue change together here, so no published message remains queued.
        for (auto& message : state.chatHistory)
        {
            if (message.isPendingDisplay)
            {
                message.isPendingDisplay = false;
                message.isPublished = true;
            }
        }
        state.displayQueue.Clear();
    }

    // Lists ordinary messages first and paid ones after them, so the order across the two groups
    // is not the order of arrival.
    std::vector<std::wstring> HistoryIds() const
    {
        std::vector<std::wstring> ids;
        for (const auto* history : {&state.chatHistory, &state.paidChatHistory})
        {
            for (const auto& message : *history)
            {
                ids.push_back(message.messageId);
            }
        }
        return ids;
    }

    // Members are destroyed in reverse order: the state and the store let go of the database
    // before the environment and the folder objects go. Moving the folder below the store would
    // reverse that.
    VirtualClock clock;
    TemporaryFolder folder;
    ScopedEnvironment environment;
    std::shared_ptr<SqliteChatStore> store;
    Native::Integrations::PlatformChatState state;
};

} // namespace Orvex::Tests::Integrations
