/*
 * Polls a fake Facebook Graph API for live comments and checks what each poll hands to the next. A
 * poll first asks for the video until that yields a chat id, then reads comments from a time
 * window. The work item carries the state in and the result carries it out: the chat id, and a
 * read cursor made of the window's start, a bar and a page token. The tests also check when the
 * next poll is due and whether the access token counts as expired.
 */
#include "runtime/integrations/chat/facebook/FacebookLiveComments.h"
#include "tests/integrations/platform_chat_api_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace Orvex::Tests::Integrations
{
namespace
{

using Native::Integrations::PlatformChatRefreshResult;
using Native::Integrations::PlatformChatRefreshWorkItem;

constexpr const char* kVideo = "/facebook/v26.0/1234?fields=video{id}";
// Ends at the question mark because the real target goes on with the query; the canned answer and
// the request lookup work from this beginning.
constexpr const char* kComments = "/facebook/v26.0/1234/comments?";

// One poll at a time against the fake Graph API; the clock stands still unless a test
// moves it.
class FacebookChat : public PlatformChatApiFixture
{
protected:
    // The defaults describe a first poll: a valid video id, but no chat id or cursor yet. Tests of
    // later polls pass both.
    PlatformChatRefreshWorkItem Item(std::wstring videoId = L"1234", std::wstring chatId = L"",
                                     std::wstring cursor = L"")
    {
        PlatformChatRefreshWorkItem item;
        item.sourceId = L"layout-a|profile-a";
        item.config.kind = Kind::Facebook;
        item.config.platformName = L"Facebook";
        item.config.providerAccountId = L"page-1";
        item.config.broadcastId = std::move(videoId);
        item.config.accessToken = L"secret-token-7f3a";
        item.resolvedChatId = std::move(chatId);
        item.readCursor = std::move(cursor);
        return item;
    }

    static Network::CannedResponse Json(std::string body, unsigned status = 200)
    {
        return {.status = status, .headers = {}, .body = std::move(body)};
    }

    // Without a comments request this returns an empty string, so that a comparison fails instead
    // of back() being called on an empty list.
    std::string CommentsTarget() const
    {
        const auto requests = RequestsTo(kComments);
        return requests.empty() ? std::string() : requests.back().target;
    }

    std::uint64_t Now() { return clock.NowSeconds(); }
};

TEST_F(FacebookChat, AVideoIdThatIsNotDigitsIsRefusedBeforeAnyRequest)
{
    // A letter among the digits, 65 digits and an empty id are refused alike, with another try
    // after five seconds.
    for (const std::wstring& id : {std::wstring(L"12a4"), std::wstring(65, L'1'), std::wstring()})
    {
        const PlatformChatRefreshResult result = Native::Integrations::RefreshFacebookChatSource(Item(id));
        EXPECT_EQ(result.statusMessage, L"Start a Facebook broadcast to read its comments.");
        EXPECT_EQ(result.nextRefreshAt, Now() + 5);
        EXPECT_FALSE(result.connected);
    }
    PlatformChatRefreshWorkItem tokenless = Item();
    tokenless.config.accessToken.clear();
    const PlatformChatRefreshResult result = Native::Integrations::RefreshFacebookChatSource(tokenless);
    EXPECT_TRUE(result.authenticationExpired);
    EXPECT_EQ(result.statusMessage, L"Reconnect Facebook to read comments.");
    // Covers the call without a token as well as the three refused ids.
    EXPECT_TRUE(apis->Requests().empty());
}

TEST_F(FacebookChat, TheFirstPollWaitsForTheVideoThenReadsTwoMinutesBack)
{
    // The answer lacks the video object, so there is no chat id yet, and the comments must not be
    // requested.
    apis->Answer(kVideo, Json(R"({"id":"1234"})"));
    PlatformChatRefreshResult result = Native::Integrations::RefreshFacebookChatSource(Item());
    EXPECT_TRUE(result.resolvedChatId.empty());
    EXPECT_EQ(result.statusMessage, L"Facebook has not made this live video's comments available yet.");
    EXPECT_EQ(result.nextRefreshAt, Now() + 5);
    EXPECT_TRUE(RequestsTo(kComments).empty());

    // The upper-case keys must still be found. Once the id is known, the comments are read in the
    // same poll, and their path keeps the video id 1234 rather than 987.
    apis->Answer(kVideo, Json(R"({"VIDEO":{"ID":"987"}})"));
    apis->Answer(kComments,
                 Json(R"({"data":[{"id":"c1","message":"hi","created_time":"2024-05-01T12:30:45+0000",)"
                      R"("from":{"id":"42","name":"Ann","picture":{"data":{"url":"https://img.test/ann"}}}},)"
                      R"({"id":"c2","message":"anon"},{"message":"no id"}],"paging":{"cursors":{"after":"QVFI"}}})"));
    result = Native::Integrations::RefreshFacebookChatSource(Item());
    EXPECT_EQ(result.resolvedChatId, L"987");
    EXPECT_EQ(CommentsTarget(), "/facebook/v26.0/1234/comments?fields=id,message,created_time,from{id,name,picture}"
                                "&filter=stream&live_filter=no_filter&order=chronological&limit=100&since=" +
                                    std::to_string(Now() - 120));
    // Three entries were sent; the one without an id is dropped.
    ASSERT_EQ(result.messages.size(), 2U);
    EXPECT_EQ(result.messages[0].authorId, L"facebook:42");
    EXPECT_EQ(result.messages[0].authorName, L"Ann");
    EXPECT_EQ(result.messages[0].authorProfileImageUrl, L"https://img.test/ann");
    EXPECT_EQ(result.messages[0].createdAt, 1714566645U);
    // The second comment has no author, which leaves the bare prefix, and no time, for which the
    // current time stands in.
    EXPECT_EQ(result.messages[1].authorId, L"facebook:");
    EXPECT_TRUE(result.messages[1].authorProfileImageUrl.empty());
    EXPECT_EQ(result.messages[1].createdAt, Now());
    // The last page: the next window starts ten seconds before this request.
    EXPECT_TRUE(result.connected);
    EXPECT_EQ(result.statusMessage, L"Facebook comments connected.");
    // The answer holds an after token but no next link, so the token is not kept and nothing
    // follows the bar.
    EXPECT_EQ(result.readCursor, std::to_wstring(Now() - 10) + L"|");
    EXPECT_EQ(result.nextRefreshAt, Now() + 5);
}

TEST_F(FacebookChat, TheReadCursorCarriesTheWindowAndThePage)
{
    apis->Answer(kComments, Json(R"({"data":[]})"));
    struct Case
    {
        std::wstring cursor;
        std::string query;
    };
    // The time and the page are judged separately. "17145a6645" is not a number, so the window
    // falls back to two minutes, while the page token is still sent, its plus sign encoded because
    // a bare one can be read as a space. A number too large for 64 bits falls back the same way.
    const Case cases[] = {
        {L"1714566645|", "&since=1714566645"},
        {L"17145a6645|QVFI+x", "&since=" + std::to_string(Now() - 120) + "&after=QVFI%2Bx"},
        {L"99999999999999999999999|", "&since=" + std::to_string(Now() - 120)},
    };
    for (const Case& entry : cases)
    {
        Native::Integrations::RefreshFacebookChatSource(Item(L"1234", L"987", entry.cursor));
        EXPECT_TRUE(CommentsTarget().ends_with(entry.query)) << CommentsTarget();
    }
}

TEST_F(FacebookChat, PagesMoveTheCursorUnlessItStandsStill)
{
    // The next link marks a further page: A moves on to B, the window start 100 stays, and the
    // following poll is due after one second.
    apis->Answer(kComments, Json(R"({"data":[{"id":"c1","message":"hi"}],)"
                                 R"("paging":{"next":"https://graph.test/next","cursors":{"after":"B"}}})"));
    PlatformChatRefreshResult result = Native::Integrations::RefreshFacebookChatSource(Item(L"1234", L"987", L"100|A"));
    EXPECT_TRUE(result.connected);
    EXPECT_EQ(result.readCursor, L"100|B");
    EXPECT_EQ(result.nextRefreshAt, Now() + 1);

    // Now the answer's token equals the one already in the cursor. Going on would fetch the same
    // page every second, so the poll reports an error and waits five seconds, but still delivers
    // the message it read.
    result = Native::Integrations::RefreshFacebookChatSource(Item(L"1234", L"987", L"100|B"));
    EXPECT_EQ(result.statusMessage, L"Facebook returned an invalid comments cursor.");
    EXPECT_EQ(result.messages.size(), 1U);
    EXPECT_EQ(result.readCursor, L"100|B");
    EXPECT_FALSE(result.connected);
    EXPECT_EQ(result.nextRefreshAt, Now() + 5);
}

TEST_F(FacebookChat, GraphFailuresSetTheirRetryAndTokenState)
{
    struct Case
    {
        Network::CannedResponse answer;
        bool expired;
        std::uint64_t retry;
        std::wstring_view status;
    };
    // Code 190 is what marks the token as expired here, and the 429 answer earns the longest wait.
    // A failed request without readable JSON falls back to the HTTP status for its text. The last
    // two succeed as requests but lack a usable data list or object.
    const Case cases[] = {
        {Json(R"({"error":{"message":"Too many calls","code":4}})", 429), false, 60, L"Too many calls"},
        {Json(R"({"error":{"message":"Session has expired","code":190}})", 400), true, 10, L"Session has expired"},
        {Json("not json", 500), false, 10, L"Chat request failed (HTTP 500)."},
        {Json(R"({"paging":{}})"), false, 5, L"Facebook returned unreadable comments."},
        {Json(R"([1,2])"), false, 5, L"Chat provider returned an unreadable response."},
    };
    for (const Case& entry : cases)
    {
        apis->Answer(kComments, entry.answer);
        const PlatformChatRefreshResult result =
            Native::Integrations::RefreshFacebookChatSource(Item(L"1234", L"987", L"100|"));
        EXPECT_EQ(result.authenticationExpired, entry.expired) << entry.answer.body;
        EXPECT_EQ(result.nextRefreshAt, Now() + entry.retry) << entry.answer.body;
        EXPECT_EQ(result.statusMessage, entry.status);
        // The cursor survives a failure, so the next poll can read the same window again.
        EXPECT_EQ(result.readCursor, L"100|");
        EXPECT_FALSE(result.connected);
    }
    // A refused token at the fake.
    apis->currentToken = "renewed";
    const PlatformChatRefreshResult refused = Native::Integrations::RefreshFacebookChatSource(Item(L"1234", L"987"));
    EXPECT_TRUE(refused.authenticationExpired);
}

} // namespace
} // namespace Orvex::Tests::Integrations
