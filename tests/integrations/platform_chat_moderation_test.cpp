/*
 * Runs moderation actions on a chat held in memory and checks three results: the returned status,
 * the exact request recorded by the API fixture, and the messages left in the local histories. A
 * test first calls ServeYouTubeChat or ServeXChat, which connect a source, apply messages and
 * store the ids that Moderate is then given. Refused actions must send nothing, and failed ones
 * must leave the local chat as it was.
 */
#include "runtime/integrations/chat/PlatformChatModeration.h"
#include "tests/integrations/platform_chat_api_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace Orvex::Tests::Integrations
{
namespace
{

using Native::Integrations::IntegrationStatus;
using Native::Integrations::IntegrationStatusCode;
using Action = Native::Integrations::PlatformChatModerationAction;

constexpr const wchar_t* kYouTubeScope = L"https://www.googleapis.com/auth/youtube.force-ssl";

class PlatformChatModeration : public PlatformChatApiFixture
{
protected:
    // Passes the fixture's own mutex and state, so tests can read the changed state directly
    // afterwards. The default empty collection doesn't restrict the lookup, whereas a name that
    // doesn't match the message's collection makes it unavailable.
    IntegrationStatus Moderate(const std::wstring& messageId, Action action, std::wstring_view collection = L"")
    {
        return Native::Integrations::ModeratePlatformChatMessage(mutex, state, messageId, action, collection);
    }

    // A connected YouTube source reading "live-chat-1" with three messages: two of Ann
    // (one of them paid) and one of Bo.
    void ServeYouTubeChat(std::wstring scopes = kYouTubeScope)
    {
        // The scopes are a parameter because moderation depends on them: the default permits it,
        // and a test passes the read-only scope to be refused.
        source_ = AddConnected({}, L"live-chat-1", std::move(scopes));
        // The Super Chat lands in the paid history and the other two messages in the free one.
        // That is why the front and back of chatHistory below are Ann's first message and Bo's.
        auto result = Result(source_, {Message(source_, L"m-ann-1", L"Ann", L"hello"),
                                       Message(source_, L"m-bo-1", L"Bo", L"hi"),
                                       Message(source_, L"m-ann-2", L"Ann", L"thanks",
                                               Native::Integrations::PlatformChatMessageKind::SuperChat)});
        result.resolvedChatId = L"live-chat-1";
        ASSERT_TRUE(Apply(std::move(result)));
        ann_ = state.chatHistory.front().messageId;
        bo_ = state.chatHistory.back().messageId;
    }

    // A connected X source on broadcast "1yNxaNvaOMDKj" with one message of user 42.
    void ServeXChat(std::wstring broadcast = L"1yNxaNvaOMDKj", std::wstring platformId = L"1001")
    {
        // The broadcast serves both as the configured broadcast and as the chat being read, and it
        // appears in the X request paths and bodies.
        source_ = AddConnected({.kind = Kind::X, .broadcastId = broadcast}, broadcast, L"broadcast.write");
        auto message = Message(source_, platformId, L"Cy", L"hey");
        // The id carries an "x:" prefix locally, while requests send the bare "42".
        message.authorId = L"x:42";
        auto result = Result(source_, {message});
        result.resolvedChatId = broadcast;
        ASSERT_TRUE(Apply(std::move(result)));
        ann_ = state.chatHistory.front().messageId;
    }

    // Lists the free history before the paid one, so the served YouTube chat reads Ann, Bo, Ann,
    // and the last entry is the paid message. Expected lists depend on this order.
    std::vector<std::wstring> Authors() const
    {
        std::vector<std::wstring> authors;
        for (const auto* history : {&state.chatHistory, &state.paidChatHistory})
        {
            for (const auto& message : *history)
            {
                authors.push_back(message.authorName);
            }
        }
        return authors;
    }

    std::wstring source_;
    // Message ids, not author ids. In the X chat this one holds the id of Cy's message, and bo_
    // stays empty.
    std::wstring ann_;
    std::wstring bo_;
};

// With the broadcast inactive, both calls have a reason to fail. Getting invalidAction for the
// first one shows that the action is checked before the chat is looked at.
TEST_F(PlatformChatModeration, RefusesAnUnknownActionBeforeAnyLookup)
{
    state.chatBroadcastActive = false;
    EXPECT_EQ(Moderate(L"whatever", static_cast<Action>(4)).localizationKey, L"platformChat.moderation.invalidAction");
    EXPECT_EQ(Moderate(L"whatever", Action::Delete).localizationKey, L"platformChat.moderation.unavailable");
}

// Bodies are compared as whole strings, so a changed key order or added space fails here even if
// the JSON means the same.
TEST_F(PlatformChatModeration, YouTubeRequestsAreWrittenExactly)
{
    ServeYouTubeChat();
    struct Case
    {
        Action action;
        std::wstring messageId;
        std::string method;
        std::string target;
        std::string body;
    };
    const Case cases[] = {
        // A moderator can no longer be timed out, so the time-out goes to Bo.
        {Action::AddModerator, ann_, "POST", "/youtube/v3/liveChat/moderators?part=snippet",
         R"({"snippet":{"liveChatId":"live-chat-1","moderatorDetails":{"channelId":"Ann"}}})"},
        {Action::Timeout, bo_, "POST", "/youtube/v3/liveChat/bans?part=snippet",
         R"({"snippet":{"liveChatId":"live-chat-1","bannedUserDetails":{"channelId":"Bo"},"type":"temporary",)"
         R"("banDurationSeconds":300}})"},
    };
    // The recorded requests pile up across the loop, so each pass expects exactly one more and
    // examines the last.
    std::size_t expected = 0;
    for (const Case& entry : cases)
    {
        const IntegrationStatus status = Moderate(entry.messageId, entry.action);
        EXPECT_EQ(status.code, IntegrationStatusCode::Ok);
        EXPECT_EQ(status.localizationKey, L"platformChat.moderation.applied");
        EXPECT_EQ(status.message, L"YouTube chat updated.");
        const auto requests = apis->Requests();
        ASSERT_EQ(requests.size(), ++expected);
        EXPECT_EQ(requests.back().method, entry.method);
        EXPECT_EQ(requests.back().target, entry.target);
        EXPECT_EQ(requests.back().body, entry.body);
    }
}

// One ban clears the author from both histories: Ann's free and paid messages go, although only
// the free one was named.
TEST_F(PlatformChatModeration, BanRemovesEveryMessageOfTheAuthorAtOnce)
{
    ServeYouTubeChat();
    // Read after the chat is served, so that the increase checked below comes from the ban and not
    // from applying the messages.
    const std::uint64_t revision = state.platformChatRevision;
    ASSERT_TRUE(Moderate(ann_, Action::Ban).Succeeded());
    ASSERT_EQ(apis->Requests().size(), 1U);
    EXPECT_EQ(apis->Requests()[0].body,
              R"({"snippet":{"liveChatId":"live-chat-1","bannedUserDetails":{"channelId":"Ann"},"type":"permanent"}})");
    EXPECT_EQ(Authors(), std::vector<std::wstring>{L"Bo"});
    EXPECT_GT(state.platformChatRevision, revision);
    // The source keeps its state.
    const auto& runtime = state.platformChatSources.at(source_);
    EXPECT_TRUE(runtime.connected);
    EXPECT_EQ(runtime.resolvedChatId, L"live-chat-1");
    EXPECT_EQ(runtime.statusMessage, L"Connected to chat.");
}

// The platform's own message id goes into the query, and the body stays empty. Ann's paid message
// remains, which sets a delete apart from a ban.
TEST_F(PlatformChatModeration, DeleteRemovesOnlyThatMessage)
{
    ServeYouTubeChat();
    ASSERT_TRUE(Moderate(ann_, Action::Delete).Succeeded());
    const auto requests = apis->Requests();
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(requests[0].method, "DELETE");
    EXPECT_EQ(requests[0].target, "/youtube/v3/liveChat/messages?id=m-ann-1");
    EXPECT_TRUE(requests[0].body.empty());
    EXPECT_EQ(Authors(), (std::vector<std::wstring>{L"Bo", L"Ann"}));
}

TEST_F(PlatformChatModeration, AddModeratorMarksTheAuthorsMessages)
{
    ServeYouTubeChat();
    ASSERT_TRUE(Moderate(ann_, Action::AddModerator).Succeeded());
    for (const auto* history : {&state.chatHistory, &state.paidChatHistory})
    {
        for (const auto& message : *history)
        {
            EXPECT_EQ(message.isModerator, message.authorName == L"Ann") << message.messageId;
            if (message.authorName == L"Ann")
            {
                // Checks both directions at once: Ann's free message takes the "Moderator" label,
                // while her paid one is marked as a moderator's but keeps another label.
                EXPECT_EQ(message.typeLabel == L"Moderator", !message.isPaid) << message.messageId;
            }
        }
    }
}

// A 403 is told apart by the reason in its body: quota and rate reasons count as limited, like a
// 429, and "forbidden" as a lack of permission. The status code is the same for all rows, so
// callers can tell the cases apart only by the key.
TEST_F(PlatformChatModeration, PlatformAnswersGiveTheirKeys)
{
    ServeYouTubeChat();
    struct Case
    {
        unsigned status;
        std::string body;
        std::wstring_view key;
    };
    const Case cases[] = {
        {401, "{}", L"platformChat.moderation.reconnect"},
        {429, "{}", L"platformChat.moderation.limited"},
        {403, R"({"error":{"errors":[{"reason":"quotaExceeded"}]}})", L"platformChat.moderation.limited"},
        {403, R"({"error":{"errors":[{"reason":"rateLimitExceeded"}]}})", L"platformChat.moderation.limited"},
        {403, R"({"error":{"errors":[{"reason":"forbidden"}]}})", L"platformChat.moderation.providerPermission"},
        {404, "{}", L"platformChat.moderation.httpFailed"},
    };
    for (const Case& entry : cases)
    {
        apis->Answer("/youtube/", {.status = entry.status, .headers = {}, .body = entry.body});
        // The same message can be used in every pass because a failed ban leaves it in the
        // history.
        const IntegrationStatus status = Moderate(ann_, Action::Ban);
        EXPECT_EQ(status.code, IntegrationStatusCode::ServiceUnavailable);
        EXPECT_EQ(status.localizationKey, entry.key) << entry.status << entry.body;
    }
    // Nothing changed locally.
    EXPECT_EQ(Authors(), (std::vector<std::wstring>{L"Ann", L"Bo", L"Ann"}));
}

TEST_F(PlatformChatModeration, PermissionsAndSourcesAreCheckedBeforeSending)
{
    // A read-only YouTube scope never moderates.
    ServeYouTubeChat(L"https://www.googleapis.com/auth/youtube.readonly");
    EXPECT_EQ(Moderate(ann_, Action::Delete).localizationKey, L"platformChat.moderation.permission");

    // The scope, but the source reads another chat now.
    auto& runtime = state.platformChatSources.at(source_);
    // Granting the scope gets the call past the permission check, so the next refusal comes from
    // the changed chat alone.
    runtime.config.providerAccountScope = kYouTubeScope;
    runtime.resolvedChatId = L"live-chat-2";
    EXPECT_EQ(Moderate(ann_, Action::Delete).localizationKey, L"platformChat.moderation.connectionUnavailable");
    // Put back so that the foreign collection is the one remaining reason to refuse.
    runtime.resolvedChatId = L"live-chat-1";
    EXPECT_EQ(Moderate(ann_, Action::Delete, L"other-collection").localizationKey,
              L"platformChat.moderation.unavailable");

    state.chatBroadcastActive = false;
    EXPECT_EQ(Moderate(ann_, Action::Delete).localizationKey, L"platformChat.moderation.unavailable");
    // Covers all four refusals above: none of them got as far as a request.
    EXPECT_TRUE(apis->Requests().empty());
}

// The platform accepted the ban, so the status is still "applied". The generation changed in the
// meantime, however, so the result no longer belongs to the current connection and the local
// messages stay.
TEST_F(PlatformChatModeration, ASourceThatReconnectsDuringTheRequestLeavesTheLocalChat)
{
    ServeYouTubeChat();
    apis->OnRequest([this](const Network::RecordedRequest&) {
        // The hook takes the state mutex while the request is under way, so the moderation call
        // must have released it before sending.
        std::lock_guard lock(mutex);
        ++state.platformChatSources.at(source_).generation;
    });
    const IntegrationStatus status = Moderate(ann_, Action::Ban);
    EXPECT_EQ(status.localizationKey, L"platformChat.moderation.applied");
    EXPECT_EQ(apis->Requests().size(), 1U);
    EXPECT_EQ(Authors(), (std::vector<std::wstring>{L"Ann", L"Bo", L"Ann"}));
}

TEST_F(PlatformChatModeration, XTimeoutEndsFiveMinutesAfterTheCurrentSecond)
{
    ServeXChat();
    // Moves the clock into the middle of a second to show that the end time counts from the whole
    // second. At 1000.750 seconds the end would be 1300000 milliseconds, not 1300750.
    clock.AdvanceMilliseconds(750);
    ASSERT_TRUE(Moderate(ann_, Action::Timeout).Succeeded());
    const auto requests = apis->Requests();
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(requests[0].target, "/x/2/broadcasts/chat/mutes");
    const std::string end = std::to_string(clock.NowSeconds() * 1000 + 300000);
    EXPECT_EQ(requests[0].body, R"({"user_id":"42","broadcast_id":"1yNxaNvaOMDKj","message_id":"1001","end_at_ms":")" +
                                    end + R"("})");
    // A time-out also removes the author's messages locally, and Cy's was the only one.
    EXPECT_TRUE(state.chatHistory.empty());
}

TEST_F(PlatformChatModeration, XRequestsOfOtherActions)
{
    ServeXChat();
    // Adding a moderator leaves the message in the history, so the same id still works for the
    // delete that follows. The delete has to come last.
    ASSERT_TRUE(Moderate(ann_, Action::AddModerator).Succeeded());
    ASSERT_TRUE(Moderate(ann_, Action::Delete).Succeeded());
    const auto requests = apis->Requests();
    ASSERT_EQ(requests.size(), 2U);
    EXPECT_EQ(requests[0].target, "/x/2/broadcasts/chat/moderators");
    EXPECT_EQ(requests[0].body, R"({"user_id":"42"})");
    EXPECT_EQ(requests[1].method, "DELETE");
    EXPECT_EQ(requests[1].target, "/x/2/broadcasts/1yNxaNvaOMDKj/chat/1001");
}

// Serving the chat succeeds with this broadcast, so the refusal comes from the moderation call
// itself, before it builds on the id in a request path. The 13-character broadcast of the other
// tests passes the same check.
TEST_F(PlatformChatModeration, XBroadcastOfTwentyFiveCharactersIsRefusedWithoutARequest)
{
    ServeXChat(std::wstring(25, L'a'));
    EXPECT_EQ(Moderate(ann_, Action::Delete).localizationKey, L"platformChat.moderation.invalidXMessage");
    EXPECT_TRUE(apis->Requests().empty());
}

} // namespace
} // namespace Orvex::Tests::Integrations
