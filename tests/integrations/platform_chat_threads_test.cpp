/*
 * Runs a real IntegrationsSession against a temporary chat store and checks what its background
 * work does to the shared PlatformChatState. Tests configure sources, begin a broadcast and then
 * wait, either by pumping the virtual clock or by plain polling, until the expected state shows
 * up. Results are read in two ways: through the public snapshot, which holds what has been
 * published, and through direct access to the state, which also exposes cursors, queues and
 * revisions. The session must be started before sources are configured, and the broadcast begun
 * before any source is read.
 */
#include "runtime/integrations/IntegrationsSession.h"
#include "runtime/integrations/chat/PlatformChatMessage.h"
#include "runtime/integrations/chat/PlatformChatSources.h"
#include "tests/integrations/platform_chat_history_fixture.h"
#include "tests/integrations/youtube_chat_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Orvex::Tests::Integrations
{
namespace
{

using namespace Orvex::Native::Integrations;
using Network::CannedResponse;
using Network::RecordedRequest;

// A running session over the real temporary chat database, the virtual clock and, for
// YouTube sources, the fake YouTube service of the YouTube suite. Every test ends with
// a scan of the data folder for the access token.
class PlatformChatThreads : public YouTubeChat
{
protected:
    void SetUp() override
    {
        // The data folder is redirected before the store or a session exists, so that paths
        // derived from the variable fall inside the folder that TearDown scans.
        YouTubeChat::SetUp();
        environment.Set("XDG_DATA_HOME", folder.Path().string());
        store = std::make_shared<SqliteChatStore>();
    }
    void TearDown() override
    {
        // The session goes first so that the scan does not run beside its background work. The
        // store is still held by the fixture at this point, so its files are examined as they
        // stand while it is in use.
        session.reset();
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.Path()))
        {
            if (entry.is_regular_file())
            {
                // Binary mode and a raw byte search find the token inside database pages as well
                // as in text files.
                std::ifstream file(entry.path(), std::ios::binary);
                const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
                EXPECT_EQ(bytes.find(kToken), std::string::npos) << entry.path();
            }
        }
        YouTubeChat::TearDown();
    }

    // Whatever stores the caller put into the config are replaced, so secrets stay in memory and
    // chat goes to the store whose counters the tests read. A repeated call replaces the previous
    // session but keeps the same store.
    void Start(IntegrationsSessionConfig config = {})
    {
        config.secretStore = std::make_shared<MemorySecretStore>();
        config.temporaryChatStore = store;
        session = std::make_unique<IntegrationsSession>();
        ASSERT_TRUE(session->Start(std::move(config)).Succeeded());
    }

    // The layout alone tells two sources apart: L"a" gives the id "a|out" and L"b" gives "b|out",
    // while account, broadcast and token stay equal. The reader sharing test depends on that
    // equality.
    static PlatformChatSourceConfig Source(PlatformChatProviderKind kind, std::wstring layout = L"a")
    {
        PlatformChatSourceConfig config;
        config.sourceId = layout + L"|out";
        config.layoutId = layout;
        config.layoutName = L"Layout " + layout;
        config.sourceName = L"Main";
        config.kind = kind;
        config.providerAccountId = L"UCme";
        config.broadcastId = L"b-1";
        config.accessToken = L"yt-secret-token-91c";
        return config;
    }

    void WithChat(const std::function<void(PlatformChatState&)>& action)
    {
        IntegrationsSessionTestAccess::WithPlatformChat(*session, action);
    }

    // Returns a copy, so several assertions can look at one consistent moment while the session
    // goes on changing the original. The id must belong to a configured source, since at() throws
    // for an unknown one.
    PlatformChatSourceRuntime Runtime(const std::wstring& id)
    {
        PlatformChatSourceRuntime runtime;
        WithChat([&](PlatformChatState& chat) { runtime = chat.platformChatSources.at(id); });
        return runtime;
    }

    // Goes through the public snapshot instead of chatHistory, because a message can already be in
    // the history while it still waits to be published.
    std::vector<std::wstring> PublishedTexts()
    {
        std::vector<std::wstring> texts;
        for (const PlatformChatMessageSnapshot& message : session->PlatformChat(0, {}).messages)
        {
            texts.push_back(message.text);
        }
        return texts;
    }

    // Members are destroyed in reverse order: the session before the store, the store before the
    // environment and folder, and the clock last. Keep the session at the end when adding members.
    VirtualClock clock;
    TemporaryFolder folder;
    ScopedEnvironment environment;
    std::shared_ptr<SqliteChatStore> store;
    std::unique_ptr<IntegrationsSession> session;
};

TEST_F(PlatformChatThreads, AStreamedYouTubeChatReachesTheSnapshotWhileTheStreamIsOpen)
{
    // Two elements of a JSON array that is not closed yet. Each is a complete page with its own
    // token, so a reader can handle it without waiting for the end of the body.
    const std::string objects = R"([{"nextPageToken":"p1","items":[)" + TextItem("m1", "one") + "]}" +
                                R"(,{"nextPageToken":"p2","items":[)" + TextItem("m2", "two", "UCbo") + "]}";
    std::string closing = "]";
    // Padding makes the tail exactly as long as the pages. With pieces of objects.size() bytes,
    // 300 bytes of pages would give a 600 byte body in two pieces: first both pages, then the
    // bracket and blanks, which JSON ignores. The 60 second pause between them keeps the stream
    // open during the checks.
    closing.resize(objects.size(), ' ');
    Serve([](const RecordedRequest&) { return Broadcasts("chat-1"); },
          [body = objects + closing, piece = objects.size()](const RecordedRequest&)
          { return CannedResponse{.status = 200, .headers = {}, .body = body, .pieceBytes = piece,
                                  .pauseMilliseconds = 60'000}; });
    Start();
    // Two layouts on one account and broadcast share one reader.
    session->ConfigurePlatformChatSources({Source(PlatformChatProviderKind::YouTube),
                                           Source(PlatformChatProviderKind::YouTube, L"b")});
    EXPECT_TRUE(session->BeginPlatformChatBroadcast().Succeeded());

    EXPECT_TRUE(PumpUntil(clock, [&] { return PublishedTexts().size() == 2; }));
    EXPECT_EQ(PublishedTexts(), (std::vector<std::wstring>{L"one", L"two"}));
    const PlatformChatSourceRuntime reader = Runtime(L"a|out");
    EXPECT_TRUE(reader.connected);
    // The token of the second page, which shows that both pages were taken in and not just the
    // first.
    EXPECT_EQ(reader.readCursor, L"p2");
    EXPECT_EQ(reader.statusMessage, L"YouTube chat connected.");
    EXPECT_EQ(Runtime(L"b|out").readCursor, L"p2") << "the sibling mirrors the reader";
    // The request list also holds the broadcast lookup, so only stream requests are counted. A
    // second one would mean that each layout had opened its own reader.
    std::size_t streams = 0;
    for (const RecordedRequest& request : Requests())
    {
        streams += request.target.starts_with("/youtube/v3/liveChat/messages/stream?") ? 1 : 0;
    }
    EXPECT_EQ(streams, 1U);
    // Two ids for two configured sources: sharing the reader does not store m1 and m2 once per
    // layout.
    EXPECT_EQ(store->StoredIds().size(), 2U);
    // The stop ends the open stream through its cancel predicate.
    session->Shutdown();
}

TEST_F(PlatformChatThreads, APolledSourceIsReadOnlyDuringABroadcastAndAtItsOwnPace)
{
    Start();
    session->ConfigurePlatformChatSources({Source(PlatformChatProviderKind::Vimeo)});
    // Gives the scheduler thirty passes in which it could wrongly read the source before a
    // broadcast has begun.
    for (int pass = 0; pass < 30; ++pass)
    {
        clock.AdvanceSteadyPass();
    }
    EXPECT_EQ(Runtime(L"a|out").statusMessage, L"Chat connection is starting.") << "no broadcast, no read";

    const std::uint64_t begun = clock.NowSeconds();
    ASSERT_TRUE(session->BeginPlatformChatBroadcast().Succeeded());
    // Beginning the broadcast makes the source due at once, with nextRefreshAt equal to begun. The
    // value moving away from begun is therefore the sign that the read has finished.
    EXPECT_TRUE(PumpUntil(clock, [&] { return Runtime(L"a|out").nextRefreshAt != begun; }));
    const PlatformChatSourceRuntime read = Runtime(L"a|out");
    EXPECT_EQ(read.statusMessage, L"Vimeo live chat is available in Vimeo's event player; its public API does not "
                                  L"provide live chat messages.");
    // The next read is due 300 seconds on: a broadcast begun at second 1000 gives 1300.
    EXPECT_EQ(read.nextRefreshAt, begun + 300);
}

TEST_F(PlatformChatThreads, APictureUsedThriceIsResolvedOnceAndStoredEverywhere)
{
    Start();
    // Atomic because the resolver is called from the session's background work while the test
    // waits.
    std::atomic<int> resolved{0};
    session->SetPlatformChatProfileImageResolver(
        [&](const std::wstring& url)
        {
            ++resolved;
            return url == L"https://img.test/ann" ? std::wstring(L"/cache/ann.png") : std::wstring();
        });
    session->ConfigurePlatformChatSources({Source(PlatformChatProviderKind::Vimeo)});
    ASSERT_TRUE(session->BeginPlatformChatBroadcast().Succeeded());
    std::uint64_t revision = 0;
    std::uint64_t targetRevision = 0;
    // Everything is set up in one action, so the queue size and both revisions are taken before a
    // resolved picture can be stored.
    WithChat(
        [&](PlatformChatState& chat)
        {
            const PlatformChatSourceConfig& config = chat.platformChatSources.at(L"a|out").config;
            PlatformChatMessageSnapshot onAir =
                MakePlatformChatMessage(config, L"old", L"Ann", L"earlier", PlatformChatMessageKind::Text, 1);
            onAir.authorProfileImageUrl = L"https://img.test/ann";
            // Written straight into the map, so this use of the picture does not queue it. The
            // first added message does, and the second finds the address already queued, which
            // leaves one entry for three uses.
            chat.onAirMessages[L"target"] = onAir;
            for (const wchar_t* id : {L"m1", L"m2"})
            {
                PlatformChatMessageSnapshot message =
                    MakePlatformChatMessage(config, id, L"Ann", L"hi", PlatformChatMessageKind::Text, 1);
                message.authorProfileImageUrl = L"https://img.test/ann";
                bool added = false;
                EXPECT_TRUE(AddPlatformChatMessageLocked(chat, message, added, L"chat-1").Succeeded());
            }
            EXPECT_EQ(chat.chatImageQueue.size(), 1U);
            revision = chat.platformChatRevision;
            targetRevision = chat.targetRevisionCounter;
        });
    ASSERT_TRUE(WaitFor(
        [&]
        {
            bool stored = false;
            WithChat([&](PlatformChatState& chat)
                     { stored = chat.onAirMessages.at(L"target").authorProfileImagePath == L"/cache/ann.png"; });
            return stored;
        }));
    WithChat(
        [&](PlatformChatState& chat)
        {
            for (const PlatformChatMessageSnapshot& message : chat.chatHistory)
            {
                EXPECT_EQ(message.authorProfileImagePath, L"/cache/ann.png");
            }
            // One step for the whole result, not one per message. The target likewise takes the
            // next value of the shared counter.
            EXPECT_EQ(chat.platformChatRevision, revision + 1);
            EXPECT_EQ(chat.targetRevisions.at(L"target"), targetRevision + 1);
            EXPECT_TRUE(chat.queuedChatImageUrls.empty());
        });
    EXPECT_EQ(resolved.load(), 1);
}

TEST_F(PlatformChatThreads, TheSchedulerPacesMessagesIntoViewAndRunsTheAutomaticStep)
{
    std::atomic<int> steps{0};
    std::atomic<bool> failing{false};
    IntegrationsSessionConfig config;
    config.automaticChatAdvance = [&]
    {
        ++steps;
        if (failing.load())
        {
            // The exception leaves the callback and has to be caught by the session, which pauses
            // the automatic queue instead of ending its scheduler.
            throw std::runtime_error("scene change failed");
        }
    };
    config.automaticChatSettings = {.automatic = true, .showSeconds = 5, .messageType = 0, .platformFilters = {}};
    Start(std::move(config));
    session->ConfigurePlatformChatSources({Source(PlatformChatProviderKind::Vimeo)});
    ASSERT_TRUE(session->BeginPlatformChatBroadcast().Succeeded());
    WithChat(
        [&](PlatformChatState& chat)
        {
            chat.baseTargetId = L"target";
            const PlatformChatSourceConfig& config = chat.platformChatSources.at(L"a|out").config;
            for (int i = 0; i < 3; ++i)
            {
                const std::wstring id = L"m" + std::to_wstring(i);
                bool added = false;
                EXPECT_TRUE(AddPlatformChatMessageLocked(
                                chat,
                                MakePlatformChatMessage(config, id, L"viewer" + id, L"text " + id,
                                                        PlatformChatMessageKind::Text, 1),
                                added, L"chat")
                                .Succeeded());
            }
        });
    EXPECT_TRUE(PumpUntil(clock, [&] { return PublishedTexts().size() == 3; }));
    EXPECT_TRUE(WaitFor([&] { return steps.load() > 0; })) << "a pending message asks for the automatic step";

    // Switched on only after a step has succeeded, so the pause awaited below comes from the
    // thrown error and not from a queue that never ran.
    failing = true;
    std::uint64_t revision = 0;
    WithChat([&](PlatformChatState& chat) { revision = chat.platformChatRevision; });
    EXPECT_TRUE(PumpUntil(clock,
                          [&]
                          {
                              std::wstring paused;
                              WithChat([&](PlatformChatState& chat) { paused = chat.automaticQueue.PausedKey(); });
                              return paused == L"platformChat.auto.commandFailed";
                          }));
    // The pause must raise the revision too, since that is how a change of the chat state shows.
    WithChat([&](PlatformChatState& chat) { EXPECT_GT(chat.platformChatRevision, revision); });
}

TEST_F(PlatformChatThreads, ShutdownKeepsTheChatOfABroadcastOnAirAndDeletesItOtherwise)
{
    for (const bool onAir : {true, false})
    {
        Start();
        if (onAir)
        {
            ASSERT_TRUE(session->BeginPlatformChatBroadcast().Succeeded());
        }
        // Counted after the start and the broadcast, so deletions made by those do not matter.
        // Shutdown itself then adds none on air and exactly one otherwise.
        const int deletes = store->deleteCalls;
        session->Shutdown();
        EXPECT_EQ(store->deleteCalls, deletes + (onAir ? 0 : 1)) << onAir;
        WithChat([&](PlatformChatState& chat) { EXPECT_TRUE(chat.platformChatSources.empty()); });
    }
}

} // namespace
} // namespace Orvex::Tests::Integrations
