/*
 * Checks single polls of LinkedIn comments against a fake API that returns canned answers. A poll
 * without a resolved post searches the member's posts for the one announcing the live video, and a
 * poll with one reads that post's comments. Both phases carry their page offset in the read
 * cursor, so the tests pass a cursor in and check the one that comes back. Answers must be
 * registered before the poll that uses them.
 */
#include "runtime/integrations/chat/linkedin/LinkedInLiveComments.h"
#include "tests/integrations/platform_chat_api_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace Orvex::Tests::Integrations
{
namespace
{

using Native::Integrations::PlatformChatRefreshResult;
using Native::Integrations::PlatformChatRefreshWorkItem;

// Target prefixes that tell the two phases apart, both for registering answers and for picking out
// the requests that were made.
constexpr const char* kPosts = "/linkedin/v2/ugcPosts?";
constexpr const char* kComments = "/linkedin/rest/socialActions/";

// One poll at a time against the fake LinkedIn API.
class LinkedInChat : public PlatformChatApiFixture
{
protected:
    // An empty post selects the search and a given post selects the comments. The default video id
    // 777 is the one the announcing posts in the search test refer to.
    static PlatformChatRefreshWorkItem Item(std::wstring post = L"", std::wstring cursor = L"",
                                            std::wstring videoId = L"777")
    {
        PlatformChatRefreshWorkItem item;
        item.sourceId = L"layout-a|profile-a";
        item.config.kind = Native::Integrations::PlatformChatProviderKind::LinkedIn;
        item.config.platformName = L"LinkedIn";
        item.config.providerAccountId = L"abc";
        item.config.providerAccountScope = L"r_member_social_feed w_member_social_feed";
        item.config.broadcastId = std::move(videoId);
        item.config.accessToken = L"secret-token-7f3a";
        item.resolvedChatId = std::move(post);
        item.readCursor = std::move(cursor);
        return item;
    }

    static Network::CannedResponse Json(std::string body, unsigned status = 200)
    {
        return {.status = status, .headers = {}, .body = std::move(body)};
    }

    // `count` posts of the member, none announcing the live video.
    static std::string OtherPosts(int count)
    {
        // These posts have the right author but no media, so the search passes over them. Only
        // their number matters, as a full page of 100 makes it go on.
        std::string elements;
        for (int i = 0; i < count; ++i)
        {
            elements += std::string(i == 0 ? "" : ",") + R"({"author":"urn:li:person:abc","id":"urn:li:share:)" +
                        std::to_string(i) + R"("})";
        }
        return R"({"elements":[)" + elements + "]}";
    }

    static std::string Comments(int count)
    {
        std::string elements;
        for (int i = 0; i < count; ++i)
        {
            // The time is in milliseconds and the message should carry seconds: 1714566645123
            // becomes 1714566645.
            elements += std::string(i == 0 ? "" : ",") + R"({"commentUrn":"urn:li:comment:)" + std::to_string(i) +
                        R"(","actor":"urn:li:person:p)" + std::to_string(i) +
                        R"(","created":{"time":1714566645123},"message":{"text":"hi"}})";
        }
        return R"({"elements":[)" + elements + "]}";
    }
};

TEST_F(LinkedInChat, ScopeAndBroadcastIdAreCheckedBeforeAnyRequest)
{
    PlatformChatRefreshWorkItem unauthorized = Item();
    // Only the write scope is left, which is not enough to read comments. This waits 60 seconds,
    // whereas an unusable broadcast id is tried again after 5.
    unauthorized.config.providerAccountScope = L"w_member_social_feed";
    PlatformChatRefreshResult result = Native::Integrations::RefreshLinkedInChatSource(unauthorized);
    EXPECT_EQ(result.statusMessage,
              L"LinkedIn comments require approved member-comments access and account authorization.");
    EXPECT_EQ(result.nextRefreshAt, clock.NowSeconds() + 60);
    // One digit too many, empty, and not purely digits. The 64 digit id further down is accepted
    // and shows where the length limit lies.
    for (const std::wstring& id : {std::wstring(65, L'1'), std::wstring(), std::wstring(L"7a7")})
    {
        result = Native::Integrations::RefreshLinkedInChatSource(Item(L"", L"", id));
        EXPECT_EQ(result.statusMessage, L"Start a LinkedIn broadcast to read its comments.");
        EXPECT_EQ(result.nextRefreshAt, clock.NowSeconds() + 5);
    }
    EXPECT_TRUE(apis->Requests().empty());
    apis->Answer(kPosts, Json(OtherPosts(0)));
    Native::Integrations::RefreshLinkedInChatSource(Item(L"", L"", std::wstring(64, L'1')));
    EXPECT_EQ(RequestsTo(kPosts).size(), 1U);
}

TEST_F(LinkedInChat, TheSearchFindsTheAnnouncingPostAndWalksFullPages)
{
    apis->Answer(kPosts, Json(OtherPosts(100)));
    struct Case
    {
        std::wstring cursor;
        std::wstring next;
    };
    // Each answer is a full page, so the offset grows by 100. 9899 becomes 9999, but 9900 would
    // become 10000 and starts over at 0. The unreadable "12x" counts as 0 and gives 100.
    for (const Case& entry :
         {Case{L"9800", L"9900"}, Case{L"9899", L"9999"}, Case{L"9900", L"0"}, Case{L"12x", L"100"}})
    {
        const PlatformChatRefreshResult result = Native::Integrations::RefreshLinkedInChatSource(Item(L"", entry.cursor));
        EXPECT_EQ(result.readCursor, entry.next);
        EXPECT_EQ(result.statusMessage, L"LinkedIn broadcast announcement is not available yet.");
        EXPECT_TRUE(result.resolvedChatId.empty());
    }
    // The first recorded request belongs to the first case, hence start=9800. The colons of the
    // member's URN must arrive percent-encoded.
    const auto search = RequestsTo(kPosts).front();
    EXPECT_EQ(search.target, "/linkedin/v2/ugcPosts?q=authors&authors=List(urn%3Ali%3Aperson%3Aabc)"
                             "&sortBy=LAST_MODIFIED&count=100&start=9800");
    EXPECT_EQ(search.Values("X-RestLi-Protocol-Version"), std::vector<std::string>{"2.0.0"});
    EXPECT_EQ(search.Values("LinkedIn-Version"), std::vector<std::string>{"202608"});

    // The %d is a plain marker swapped by find and replace below, not a format specifier.
    const std::string announcing = R"({"author":"urn:li:person:abc","id":"urn:li:ugcPost:%d",)"
                                   R"("specificContent":{"com.linkedin.ugc.ShareContent":{"media":[{"media":"urn:li:liveVideo:777"}]}}})";
    std::string first = announcing;
    first.replace(first.find("%d"), 2, "1");
    std::string second = announcing;
    second.replace(second.find("%d"), 2, "2");
    // Posts 1 and 2 both announce video 777 for this member, and the later one in the list is
    // taken. Post 3 names the same video but has another author, so it must not win.
    apis->Answer(kPosts, Json(R"({"elements":[)" + first + "," + second +
                              R"(,{"author":"urn:li:person:other","id":"urn:li:ugcPost:3","specificContent":)"
                              R"({"com.linkedin.ugc.ShareContent":{"media":[{"media":"urn:li:liveVideo:777"}]}}}]})"));
    const PlatformChatRefreshResult found = Native::Integrations::RefreshLinkedInChatSource(Item(L"", L"300"));
    EXPECT_EQ(found.resolvedChatId, L"urn:li:ugcPost:2");
    // The search offset 300 is dropped, because the next poll uses the cursor as an offset into
    // the comments.
    EXPECT_EQ(found.readCursor, L"0");
    EXPECT_EQ(found.statusMessage, L"Connecting LinkedIn comments.");
    EXPECT_FALSE(found.connected);
    // Finding the post ends the poll. Comments are requested only by a later poll that is given
    // the resolved post.
    EXPECT_TRUE(RequestsTo(kComments).empty());
}

TEST_F(LinkedInChat, CommentsArePagedAndReadAsMessages)
{
    apis->Answer(kComments, Json(Comments(100)));
    PlatformChatRefreshResult result = Native::Integrations::RefreshLinkedInChatSource(Item(L"urn:li:ugcPost:2"));
    EXPECT_EQ(RequestsTo(kComments).back().target, "/linkedin/rest/socialActions/urn%3Ali%3AugcPost%3A2/comments"
                                                   "?count=100&start=0");
    ASSERT_EQ(result.messages.size(), 100U);
    // The canned comments hold no name, only the actor's URN, so a fixed name is used and the URN
    // goes into the id behind a prefix.
    EXPECT_EQ(result.messages[0].authorName, L"LinkedIn member");
    EXPECT_EQ(result.messages[0].authorId, L"linkedin:urn:li:person:p0");
    EXPECT_EQ(result.messages[0].text, L"hi");
    EXPECT_EQ(result.messages[0].createdAt, 1714566645U);
    // A full page of 100 moves the offset on by 100. The shorter page below sends it back to 0.
    EXPECT_EQ(result.readCursor, L"100");
    EXPECT_TRUE(result.connected);
    EXPECT_EQ(result.statusMessage, L"LinkedIn comments connected.");

    // The first element has no comment URN and is skipped. The other two are kept although actor,
    // text and time are absent: the author id is then just the prefix, and the time is that of the
    // poll.
    apis->Answer(kComments, Json(R"({"elements":[{"actor":"x"},{"commentUrn":"urn:li:comment:9"},)"
                                 R"({"commentUrn":"urn:li:comment:10","created":{}}]})"));
    result = Native::Integrations::RefreshLinkedInChatSource(Item(L"urn:li:ugcPost:2", L"100"));
    ASSERT_EQ(result.messages.size(), 2U);
    EXPECT_EQ(result.messages[0].authorId, L"linkedin:");
    EXPECT_EQ(result.messages[0].createdAt, clock.NowSeconds());
    EXPECT_EQ(result.readCursor, L"0");

    // An answer without an elements list is reported as unreadable and not taken for an empty
    // page.
    apis->Answer(kComments, Json(R"({"paging":{}})"));
    EXPECT_EQ(Native::Integrations::RefreshLinkedInChatSource(Item(L"urn:li:ugcPost:2")).statusMessage,
              L"LinkedIn returned unreadable comments.");
}

TEST_F(LinkedInChat, ARefusedTokenWaitsAMinute)
{
    // The fake API now expects a different token from the one in the work item, so it refuses the
    // request.
    apis->currentToken = "renewed";
    const PlatformChatRefreshResult result =
        Native::Integrations::RefreshLinkedInChatSource(Item(L"urn:li:ugcPost:2", L"100"));
    EXPECT_TRUE(result.authenticationExpired);
    EXPECT_EQ(result.nextRefreshAt, clock.NowSeconds() + 60);
    // The cursor is kept, so reading can resume at the same page once the token is renewed.
    EXPECT_EQ(result.readCursor, L"100");
    EXPECT_FALSE(result.connected);
}

} // namespace
} // namespace Orvex::Tests::Integrations
