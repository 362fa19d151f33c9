/*
 * Runs YouTube chat refreshes against canned HTTP answers and checks the requests sent, the
 * batches published and the final result. A work item without a chat id first goes through
 * broadcast lookups; with an id, the refresh goes straight to the message stream. Each readable
 * stream object reaches the publish callback as a batch, and the returned result carries the
 * status, the page to resume from and the next refresh time. The later tests go through a whole
 * session instead, where a refused token can be renewed and shared between sources. Serve has to
 * set up the answers before a refresh starts.
 */
#include "runtime/integrations/chat/PlatformChatSources.h"
#include "runtime/integrations/chat/youtube/YouTubeLiveChat.h"
#include "tests/integrations/integrations_session_fixture.h"
#include "tests/integrations/youtube_chat_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <limits>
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

// Keeps the two outputs of a refresh apart: the result it returns at the end, and the batches it
// handed over on the way.
struct StreamRun
{
    PlatformChatRefreshResult result;
    std::vector<PlatformChatRefreshResult> batches;
};

// The accept flag is the callback's answer to each batch, where false stands for a batch that
// could not be saved. Without a shouldStop function the refresh is never asked to stop.
StreamRun Refresh(const PlatformChatRefreshWorkItem& item, bool accept = true, std::function<bool()> shouldStop = {})
{
    StreamRun run;
    run.result = RefreshYouTubeChatSource(
        item, shouldStop ? shouldStop : [] { return false; },
        [&](PlatformChatRefreshResult batch)
        {
            // The batch is recorded before the answer is given, so a refused batch still shows up
            // in the count.
            run.batches.push_back(std::move(batch));
            return accept;
        });
    return run;
}

TEST_F(YouTubeChat, ASourceWithoutTokenAsksForTheAccountAgainWithoutARequest)
{
    VirtualClock clock;
    Serve([](const RecordedRequest&) { return Broadcasts("chat-1"); }, {});
    PlatformChatRefreshWorkItem item = WorkItem(L"");
    // A token of only blanks counts as no token. The lookup would have found a chat, so the empty
    // request list proves that the refresh gave up before asking.
    item.config.accessToken = L" \t";
    const StreamRun run = Refresh(item);
    EXPECT_TRUE(run.result.authenticationExpired);
    EXPECT_EQ(run.result.statusMessage, L"Reconnect YouTube account to read live chat.");
    EXPECT_EQ(run.result.statusKey, L"native.IntegrationsSession.30e04098fc2b");
    EXPECT_EQ(run.result.nextRefreshAt, clock.NowSeconds() + 5);
    EXPECT_TRUE(Requests().empty());
}

// Lookups go on only while the answers are readable but hold no chat: first by broadcast id, last
// by upcoming status, three at most. An error status or an unreadable body ends the search after
// one request. Both 401 and 403 ask for a reconnect, but only 401 marks the authentication as
// expired.
TEST_F(YouTubeChat, TheLiveChatIsLookedUpByBroadcastThenActiveThenUpcoming)
{
    struct Case
    {
        const char* name;
        std::function<CannedResponse(const RecordedRequest&)> lookup;
        std::wstring chatId;
        std::wstring text;
        std::wstring key;
        bool expired;
        std::size_t lookups;
    };
    // Gives no chat until the request asks for upcoming broadcasts, which forces the search
    // through all three lookups.
    const auto onUpcoming = [](const RecordedRequest& request)
    { return Broadcasts(request.target.find("broadcastStatus=upcoming") != std::string::npos ? "chat-up" : ""); };
    const std::vector<Case> cases = {
        {"by broadcast", [](const RecordedRequest&) { return Broadcasts("chat-b"); }, L"chat-b", L"", L"", false, 1},
        {"upcoming last", onUpcoming, L"chat-up", L"", L"", false, 3},
        {"none", [](const RecordedRequest&) { return Broadcasts(""); }, L"",
         L"Select an active or upcoming YouTube broadcast with live chat.", L"native.946864b789875e35", false, 3},
        {"401", [](const RecordedRequest&) { return CannedResponse{.status = 401, .headers = {}, .body = "{}"}; },
         L"", L"Reconnect YouTube account to read live chat.", L"native.IntegrationsSession.ba4a7f1437ca", true, 1},
        {"403", [](const RecordedRequest&) { return CannedResponse{.status = 403, .headers = {}, .body = "{}"}; },
         L"", L"Reconnect YouTube account to read live chat.", L"native.IntegrationsSession.ba4a7f1437ca", false, 1},
        {"500", [](const RecordedRequest&) { return CannedResponse{.status = 500, .headers = {}, .body = "{}"}; },
         L"", L"YouTube live chat is not available yet.", L"native.77a60c2b1d8cce27", false, 1},
        {"not json", [](const RecordedRequest&) { return CannedResponse{.status = 200, .headers = {}, .body = "nope"}; },
         L"", L"Chat provider returned an unreadable response.", L"", false, 1},
        {"no items", [](const RecordedRequest&) { return CannedResponse{.status = 200, .headers = {}, .body = "{}"}; },
         L"", L"YouTube did not return readable broadcast details.", L"", false, 1},
    };
    for (const Case& test : cases)
    {
        VirtualClock clock;
        Serve(test.lookup, [](const RecordedRequest&) { return Stream({}); });
        const StreamRun run = Refresh(WorkItem(L""));
        const std::vector<RecordedRequest> requests = Requests();
        std::size_t lookups = 0;
        // A chat that is found also opens a stream, so the requests are filtered by path before
        // they are counted.
        for (const RecordedRequest& request : requests)
        {
            if (request.target.starts_with("/youtube/v3/liveBroadcasts?"))
            {
                EXPECT_EQ(request.Values("Authorization"), std::vector<std::string>{std::string("Bearer ") + kToken});
                ++lookups;
            }
        }
        EXPECT_EQ(lookups, test.lookups) << test.name;
        ASSERT_FALSE(requests.empty()) << test.name;
        EXPECT_EQ(requests[0].target, "/youtube/v3/liveBroadcasts?part=snippet,status&id=b-1") << test.name;
        // Three lookups mean that the last one must be the upcoming search, at index 2.
        if (test.lookups == 3)
        {
            EXPECT_EQ(requests[2].target, "/youtube/v3/liveBroadcasts?part=snippet,status&broadcastType=all"
                                          "&broadcastStatus=upcoming&maxResults=50")
                << test.name;
        }
        EXPECT_EQ(run.result.resolvedChatId, test.chatId) << test.name;
        // Once a chat is found, the stream decides the status and the retry time. The lookup's own
        // texts and its 10 second wait can therefore be checked only where no chat was found.
        if (test.chatId.empty())
        {
            EXPECT_EQ(run.result.statusMessage, test.text) << test.name;
            EXPECT_EQ(run.result.statusKey, test.key) << test.name;
            EXPECT_EQ(run.result.authenticationExpired, test.expired) << test.name;
            EXPECT_EQ(run.result.nextRefreshAt, clock.NowSeconds() + 10) << test.name;
        }
        // Each case needs its own answers, so the server is dropped before the next Serve. The
        // requests were copied out earlier.
        server_.reset();
    }
}

TEST_F(YouTubeChat, TheStreamAsksFromTheLastPageWithTheToken)
{
    VirtualClock clock;
    Serve({}, [](const RecordedRequest&)
          { return Stream({R"({"nextPageToken":"p2","items":[)" + TextItem("m1", "hi") + "]}"}); });
    const StreamRun run = Refresh(WorkItem(L"chat 1", L"p/1"));
    const std::vector<RecordedRequest> requests = Requests();
    // The work item already names its chat, so no lookup comes before the stream request.
    ASSERT_EQ(requests.size(), 1U);
    // The chat id and page token are percent-encoded: the space in "chat 1" becomes %20 and the
    // slash in "p/1" becomes %2F. A raw slash or space would not match here.
    EXPECT_EQ(requests[0].target, "/youtube/v3/liveChat/messages/stream?part=id,snippet,authorDetails&maxResults=200"
                                  "&profileImageSize=88&liveChatId=chat%201&pageToken=p%2F1");
    EXPECT_EQ(requests[0].Values("Authorization"), std::vector<std::string>{std::string("Bearer ") + kToken});
    ASSERT_EQ(run.batches.size(), 1U);
    ASSERT_EQ(run.batches[0].messages.size(), 1U);
    EXPECT_EQ(run.batches[0].messages[0].text, L"hi");
    EXPECT_EQ(run.batches[0].generation, 3U);
    EXPECT_EQ(run.batches[0].readCursor, L"p2");
    EXPECT_TRUE(run.batches[0].connected);
    // A clean end keeps the last batch's status and reconnects 2 s later from its page.
    EXPECT_TRUE(run.result.connected);
    EXPECT_EQ(run.result.statusMessage, L"YouTube chat connected.");
    EXPECT_EQ(run.result.statusKey, L"native.93c4f851fac01cde");
    EXPECT_EQ(run.result.readCursor, L"p2");
    EXPECT_EQ(run.result.nextRefreshAt, clock.NowSeconds() + 2);
    // Messages travel only in the batches; the final result does not repeat them.
    EXPECT_TRUE(run.result.messages.empty());
}

TEST_F(YouTubeChat, EveryStreamEndHasItsStatusAndRetryTime)
{
    // Marks a stream end after which no retry is planned, such as a chat that has ended.
    constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();
    struct Case
    {
        const char* name;
        CannedResponse stream;
        std::uint64_t wait;
        std::wstring text;
        std::wstring key;
        bool expired;
        std::wstring cursor;
        std::size_t batches;
    };
    const std::wstring interrupted = L"This chat connection was interrupted. Retrying.";
    const std::wstring limited = L"YouTube is temporarily limiting chat requests. Chat will retry automatically.";
    // The wait depends on the reason: 3600 s for a used-up quota, 60 s for a rate limit, 10 s for
    // a lost login or an interruption. A 401 code wins over an ended reason in the same error. The
    // cursor column shows where the retry resumes: a cut stream keeps p1 from its last whole
    // object, while an invalid page token clears the cursor, so the retry does not send the bad
    // token again. A stream without objects counts as interrupted, not as a clean end.
    const std::vector<Case> cases = {
        {"quota anywhere",
         Stream({R"({"error":{"code":403,"errors":[{"message":"x","reason":"quotaExceeded"}]}})"}), 3600, limited,
         L"native.e6d605c0402ec45d", false, L"p0", 0},
        {"daily limit", Stream({R"({"error":{"code":403,"message":"dailyLimitExceeded"}})"}), 3600, limited,
         L"native.e6d605c0402ec45d", false, L"p0", 0},
        {"rate limit", Stream({R"({"error":{"code":403,"errors":[{"reason":"rateLimitExceeded"}]}})"}), 60, limited,
         L"native.e6d605c0402ec45d", false, L"p0", 0},
        {"429 without reason", Stream({R"({"error":{"code":429}})"}), 60, limited, L"native.e6d605c0402ec45d", false,
         L"p0", 0},
        {"401 wins over ended", Stream({R"({"error":{"code":401,"errors":[{"reason":"liveChatEnded"}]}})"}), 10,
         L"Reconnect YouTube account to read live chat.", L"native.IntegrationsSession.011d71ad4394", true, L"p0", 0},
        {"HTTP 401", CannedResponse{.status = 401, .headers = {}, .body = ""}, 10,
         L"Reconnect YouTube account to read live chat.", L"native.IntegrationsSession.011d71ad4394", true, L"p0", 0},
        {"ended", Stream({R"({"error":{"code":403,"errors":[{"reason":"liveChatDisabled"}]}})"}), kNever,
         L"This YouTube chat has ended or is unavailable. Select another broadcast to reconnect.",
         L"chat.youtube.stream.unavailable", false, L"p0", 0},
        {"offline", Stream({R"({"offlineAt":"2024-05-01T13:00:00Z"})", TextItem("never", "x")}), kNever,
         L"This YouTube chat has ended or is unavailable. Select another broadcast to reconnect.",
         L"chat.youtube.stream.unavailable", false, L"p0", 1},
        {"page token invalid", Stream({R"({"error":{"code":400,"errors":[{"reason":"pageTokenInvalid"}]}})"}), 10,
         interrupted, L"chat.youtube.stream.interrupted", false, L"", 0},
        {"cut stream", CannedResponse{.status = 200, .headers = {}, .body = R"([{"nextPageToken":"p1","items":[]},{"ite)"},
         10, interrupted, L"chat.youtube.stream.interrupted", false, L"p1", 1},
        {"unreadable object", Stream({R"({"items":[],"nextPageToken":"p1"})", R"({"nextPageToken":""})"}), 10,
         interrupted, L"chat.youtube.stream.interrupted", false, L"p1", 1},
        {"too many items", Stream({R"({"nextPageToken":"p1","items":[)" + [] {
                                       // Builds 2001 entries, the first 0 plus 2000 more. The
                                       // whole object is turned down: no batch is published and
                                       // its token p1 is not taken over, so the cursor stays at
                                       // p0.
                                       std::string items = "0";
                                       for (int i = 0; i < 2000; ++i)
                                       {
                                           items += ",0";
                                       }
                                       return items;
                                   }() + "]}"}),
         10, interrupted, L"chat.youtube.stream.interrupted", false, L"p0", 0},
        {"empty stream", Stream({}), 10, interrupted, L"chat.youtube.stream.interrupted", false, L"p0", 0},
        {"server error", CannedResponse{.status = 503, .headers = {}, .body = ""}, 10, interrupted,
         L"chat.youtube.stream.interrupted", false, L"p0", 0},
    };
    for (const Case& test : cases)
    {
        VirtualClock clock;
        // The answer is copied into the handler, so the server does not depend on the case table.
        Serve({}, [stream = test.stream](const RecordedRequest&) { return stream; });
        const StreamRun run = Refresh(WorkItem(L"chat-1", L"p0"));
        const std::uint64_t now = clock.NowSeconds();
        // Adding the current time to the largest value would wrap around to a small one, so the
        // no-retry case is compared directly.
        EXPECT_EQ(run.result.nextRefreshAt, test.wait == kNever ? kNever : now + test.wait) << test.name;
        EXPECT_EQ(run.result.statusMessage, test.text) << test.name;
        EXPECT_EQ(run.result.statusKey, test.key) << test.name;
        EXPECT_EQ(run.result.authenticationExpired, test.expired) << test.name;
        EXPECT_FALSE(run.result.connected) << test.name;
        EXPECT_EQ(run.result.readCursor, test.cursor) << test.name;
        EXPECT_EQ(run.batches.size(), test.batches) << test.name;
        server_.reset();
    }
}

// A batch that was not saved must be fetched again. The refresh therefore returns p1, the page it
// started from, although the batch itself already carried p2. The refusal also ends the stream:
// the second object with p3 is never published.
TEST_F(YouTubeChat, ARefusedBatchReturnsThePageTokenItStartedFrom)
{
    VirtualClock clock;
    Serve({}, [](const RecordedRequest&)
          {
              return Stream({R"({"nextPageToken":"p2","items":[)" + TextItem("m1", "hi") + "]}",
                             R"({"nextPageToken":"p3","items":[]})"});
          });
    const StreamRun run = Refresh(WorkItem(L"chat-1", L"p1"), /*accept=*/false);
    ASSERT_EQ(run.batches.size(), 1U);
    EXPECT_EQ(run.batches[0].readCursor, L"p2");
    EXPECT_EQ(run.result.readCursor, L"p1");
    EXPECT_FALSE(run.result.connected);
    EXPECT_EQ(run.result.statusMessage, L"Chat messages could not be saved.");
    EXPECT_EQ(run.result.statusKey, L"native.34718e9187c4125a");
    EXPECT_EQ(run.result.nextRefreshAt, clock.NowSeconds() + 10);
}

TEST_F(YouTubeChat, StreamedObjectsArePublishedBeforeTheStreamEnds)
{
    VirtualClock clock;
    // Two objects, then the stream stays open far longer than the test waits.
    const std::string objects = R"([{"nextPageToken":"p1","items":[)" + TextItem("m1", "one") + "]}" +
                                R"(,{"nextPageToken":"p2","items":[)" + TextItem("m2", "two") + "]}";
    // Padding the closing bracket with spaces to the length of the objects makes the body exactly
    // two pieces. The first piece holds both objects and the second only the bracket and blanks,
    // so the long pause falls between them. Blanks after the bracket are still valid JSON.
    std::string closing = "]";
    closing.resize(objects.size(), ' ');
    Serve({}, [body = objects + closing, piece = objects.size()](const RecordedRequest&)
          { return CannedResponse{.status = 200, .headers = {}, .body = body, .pieceBytes = piece,
                                  .pauseMilliseconds = 60'000}; });
    // Links the two callbacks: publishing raises the count, and the stop check ends the refresh
    // once it reaches two.
    std::atomic<std::size_t> published{0};
    const auto started = std::chrono::steady_clock::now();
    PlatformChatRefreshResult result = RefreshYouTubeChatSource(
        WorkItem(), [&] { return published.load() >= 2; },
        [&](const PlatformChatRefreshResult& batch)
        {
            // The two objects arrive in one piece of the body but are still published as separate
            // batches of one message.
            EXPECT_EQ(batch.messages.size(), 1U);
            ++published;
            return true;
        });
    // The closing piece was never sent: both objects arrived while the stream was open.
    EXPECT_EQ(published.load(), 2U);
    // The pause before the second piece is 60 s, so finishing in under 50 s shows that the refresh
    // did not wait for it.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(50));
    EXPECT_EQ(result.readCursor, L"p2") << "a stop keeps the result as it stood";
}

} // namespace
} // namespace Orvex::Tests::Integrations

namespace Orvex::Tests::Integrations
{
namespace
{

using namespace Orvex::Native::Integrations;
using Network::CannedResponse;
using Network::RecordedRequest;

// A session that runs no threads, with four YouTube sources: two of one account sharing
// its token, one of that account holding another token, and one of another account that
// happens to hold the same text.
struct RenewalSession
{
    // The sources differ only where the renewal must tell them apart: a and b match in account and
    // token, c has the same token under another account, and d has the same account with another
    // token. An empty refresher is allowed and stands for a session that cannot renew.
    explicit RenewalSession(std::function<bool(const PlatformChatSourceConfig&, std::wstring&)> refresher)
    {
        IntegrationsSessionConfig config;
        config.accessTokenRefresher = std::move(refresher);
        IntegrationsSessionTestAccess::Configure(session, std::move(config));
        std::vector<PlatformChatSourceConfig> sources;
        for (const auto& [layout, account] :
             {std::pair{L"a", L"UCme"}, {L"b", L"UCme"}, {L"c", L"UCother"}, {L"d", L"UCme"}})
        {
            // The reference is used only within this pass, because the next emplace_back may move
            // the elements.
            PlatformChatSourceConfig& source = sources.emplace_back();
            source.sourceId = std::wstring(layout) + L"|out";
            source.layoutId = layout;
            source.layoutName = layout;
            source.kind = PlatformChatProviderKind::YouTube;
            source.providerAccountId = account;
            source.broadcastId = L"b-1";
            // The layout is a plain character pointer, so it is wrapped in a wstring to compare
            // the text and not the address.
            source.accessToken = std::wstring(layout) == L"d" ? L"yt-older-token" : L"yt-secret-token-91c";
            source.broadcastId = std::wstring(layout) == L"d" ? L"b-2" : L"b-1";
        }
        session.ConfigurePlatformChatSources(std::move(sources));
    }

    // Marks the chat broadcast as active, asks for the sources that are due now and keeps a copy
    // of the one for a|out, so that it can be used after the callback returns. If that source is
    // not due, the caller gets a default item.
    PlatformChatRefreshWorkItem Item()
    {
        PlatformChatRefreshWorkItem item;
        IntegrationsSessionTestAccess::WithPlatformChat(session,
                                                        [&](PlatformChatState& chat)
                                                        {
                                                            chat.chatBroadcastActive = true;
                                                            for (auto& due : DuePlatformChatSourcesLocked(
                                                                     chat, clock.NowSeconds(), std::nullopt))
                                                            {
                                                                if (due.sourceId == L"a|out")
                                                                {
                                                                    item = due;
                                                                }
                                                            }
                                                        });
        return item;
    }

    // The id must belong to a configured source, because at throws for an unknown one.
    std::wstring TokenOf(const std::wstring& sourceId)
    {
        std::wstring token;
        IntegrationsSessionTestAccess::WithPlatformChat(
            session, [&](PlatformChatState& chat) { token = chat.platformChatSources.at(sourceId).config.accessToken; });
        return token;
    }

    // Declared before the session, so the clock exists when the session is built and is destroyed
    // after it.
    VirtualClock clock;
    IntegrationsSession session;
};

TEST_F(YouTubeChat, ARefusedLookupRenewsTheAccountTokenOnceAndRepeats)
{
    // Accepts only the renewed token and answers 401 to any other, so a chat can be found only if
    // the repeated lookup really carries the new token.
    Serve(
        [](const RecordedRequest& request)
        {
            return request.Values("Authorization") == std::vector<std::string>{"Bearer yt-renewed-token"}
                       ? Broadcasts("chat-9")
                       : CannedResponse{.status = 401, .headers = {}, .body = "{}"};
        },
        [](const RecordedRequest&) { return Stream({R"({"nextPageToken":"p1","items":[]})"}); });
    // Declared before the session because the refresher holds a reference to it.
    int calls = 0;
    RenewalSession renewal(
        [&](const PlatformChatSourceConfig& source, std::wstring& token)
        {
            ++calls;
            EXPECT_EQ(source.providerAccountId, L"UCme");
            // The refresher gets an empty token to fill in, not the refused one.
            EXPECT_TRUE(token.empty());
            token = L"yt-renewed-token";
            return true;
        });
    const PlatformChatRefreshResult result = renewal.session.RefreshPlatformChatSource(renewal.Item());
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(result.authenticationExpired);
    EXPECT_EQ(result.resolvedChatId, L"chat-9");
    // The refusal leaves no trace in the result: the same call renews the token, repeats the
    // lookup and reads the stream.
    EXPECT_TRUE(result.connected);
    EXPECT_EQ(result.statusMessage, L"YouTube chat connected.");
    const std::vector<RecordedRequest> requests = Requests();
    ASSERT_EQ(requests.size(), 3U) << "the refused lookup, the repeated one and the stream";
    EXPECT_EQ(requests[0].Values("Authorization"), std::vector<std::string>{std::string("Bearer ") + kToken});
    EXPECT_EQ(requests[2].Values("Authorization"), std::vector<std::string>{"Bearer yt-renewed-token"});
    // Both the account and the old token must match for a source to switch. That holds for a and
    // b; c keeps its token because of its account, and d because its token was not the one
    // refused.
    EXPECT_EQ(renewal.TokenOf(L"a|out"), L"yt-renewed-token");
    EXPECT_EQ(renewal.TokenOf(L"b|out"), L"yt-renewed-token") << "every source of the account switches";
    EXPECT_EQ(renewal.TokenOf(L"c|out"), L"yt-secret-token-91c");
    EXPECT_EQ(renewal.TokenOf(L"d|out"), L"yt-older-token") << "only the refused token is replaced";
}

// When no new token can be had, the result of the first lookup stands, the stored token stays as
// it was and the lookup is not repeated.
TEST_F(YouTubeChat, AFailingRenewalLeavesTheRefusalToShow)
{
    Serve([](const RecordedRequest&) { return CannedResponse{.status = 401, .headers = {}, .body = "{}"}; }, {});
    using Refresher = std::function<bool(const PlatformChatSourceConfig&, std::wstring&)>;
    // Covers four ways to fail: no refresher at all, one that returns false, one that reports
    // success but leaves the token empty, and one that throws. An empty token counts as a failure
    // despite the true, and the exception must not leave the refresh.
    const std::vector<std::pair<const char*, Refresher>> cases = {
        {"none", Refresher{}},
        {"declines", [](const PlatformChatSourceConfig&, std::wstring&) { return false; }},
        {"empty", [](const PlatformChatSourceConfig&, std::wstring& token) { token.clear(); return true; }},
        {"throws", [](const PlatformChatSourceConfig&, std::wstring&) -> bool { throw std::runtime_error("x"); }},
    };
    for (const auto& [name, refresher] : cases)
    {
        // A new session for each case starts again with the original token.
        RenewalSession renewal(refresher);
        // One server answers all the cases and its request list keeps growing, so each case is
        // measured from the count before it. One more request is the refused lookup alone.
        const std::size_t before = Requests().size();
        const PlatformChatRefreshResult result = renewal.session.RefreshPlatformChatSource(renewal.Item());
        EXPECT_TRUE(result.authenticationExpired) << name;
        EXPECT_EQ(result.statusMessage, L"Reconnect YouTube account to read live chat.") << name;
        EXPECT_EQ(Requests().size(), before + 1) << name << ": no second attempt";
        EXPECT_EQ(renewal.TokenOf(L"a|out"), L"yt-secret-token-91c") << name;
    }
}

} // namespace
} // namespace Orvex::Tests::Integrations
