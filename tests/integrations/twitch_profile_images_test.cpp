/*
 * Checks how author pictures are looked up through Helix and kept in the cache. Each test starts
 * the fake endpoint, creates authors and calls Resolve once or more, then judges by the number of
 * requests, the messages with a picture and the cache entries. Moving the virtual clock shows when
 * an entry has to be asked for again.
 */
#include "tests/integrations/twitch_chat_fixture.h"

#include <gtest/gtest.h>


namespace Orvex::Tests::Integrations
{
namespace
{

using namespace Orvex::Native::Integrations;
using Network::RecordedRequest;

TEST_F(TwitchChat, NewAuthorsAreLookedUpAHundredAtATime)
{
    StartHelix();
    Authors(150);
    Resolve();
    std::vector<RecordedRequest> requests = server_->Requests();
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_TRUE(requests[0].target.starts_with("/helix/users?id=u000&id=u001&"));
    // Each id brings one '=', so this counts the ids in the request: 100 of the 150 authors.
    EXPECT_EQ(std::count(requests[0].target.begin(), requests[0].target.end(), '='), 100);
    EXPECT_EQ(requests[0].Values("Client-Id"), std::vector<std::string>{"client-1"});
    EXPECT_EQ(requests[0].Values("Authorization"), std::vector<std::string>{"Bearer token-1"});
    EXPECT_EQ(WithPicture(), 100U);
    EXPECT_EQ(messages_[7].authorProfileImageUrl, L"https://img.test/u007");
    EXPECT_TRUE(messages_[120].authorProfileImageUrl.empty());
    // The answer also held an entry for "x", which was not asked for and must not be stored.
    EXPECT_EQ(cache_->entries.count(L"x"), 0U);

    // The next pass asks only for the rest; the first hundred come from the cache.
    Resolve();
    requests = server_->Requests();
    ASSERT_EQ(requests.size(), 2U);
    EXPECT_TRUE(requests[1].target.starts_with("/helix/users?id=u100&"));
    EXPECT_EQ(WithPicture(), 150U);
    // All 150 are cached by now, so no third request goes out.
    Resolve();
    EXPECT_EQ(server_->Requests().size(), 2U);

    // A day later the pictures are looked up again.
    clock_.AdvanceSeconds(86400);
    Resolve();
    // All the entries have run out, but one pass still sends a single request.
    EXPECT_EQ(server_->Requests().size(), 3U);
}

TEST_F(TwitchChat, AFailedLookupIsRetriedAfterFiveMinutes)
{
    StartHelix();
    failing_ = true;
    Authors(3);
    Resolve();
    EXPECT_EQ(server_->Requests().size(), 1U);
    EXPECT_EQ(WithPicture(), 0U);
    // Failures are stored too, and that is what holds back the next request.
    ASSERT_EQ(cache_->entries.size(), 3U);
    failing_ = false;
    // At 299 seconds the failure still counts; at 300 the ids are asked for again.
    clock_.AdvanceSeconds(299);
    Resolve();
    EXPECT_EQ(server_->Requests().size(), 1U);
    clock_.AdvanceSeconds(1);
    Resolve();
    EXPECT_EQ(server_->Requests().size(), 2U);
    EXPECT_EQ(WithPicture(), 3U);

    // References outside the message list and without an id are passed over.
    references_.push_back({99, L"u999"});
    references_.push_back({0, L""});
    Resolve();
    EXPECT_EQ(server_->Requests().size(), 2U);
}

TEST_F(TwitchChat, OnlySecurePicturesAreKept)
{
    plainId_ = "u001";
    StartHelix();
    Authors(2);
    Resolve();
    EXPECT_EQ(messages_[0].authorProfileImageUrl, L"https://img.test/u000");
    EXPECT_TRUE(messages_[1].authorProfileImageUrl.empty());
}

TEST_F(TwitchChat, TheCacheKeepsTheMostRecentlyUsed2048)
{
    StartHelix();
    for (std::size_t i = 0; i < 2100; ++i)
    {
        // The last value is the time of use, so old0 is the one unused for longest.
        cache_->entries[L"old" + std::to_wstring(i)] = {L"https://img.test/o", INT64_MAX, i};
    }
    // Continues after the highest use so far; from 0, the new u000 would rank among the oldest.
    cache_->useCounter = 2100;
    // Lifts one of the oldest entries to the top, so it must survive.
    cache_->entries[L"old5"].lastUse = 5000;
    Authors(1);
    Resolve();
    // With u000 there are 2101 entries, so 53 must go: old0 to old53 without old5. That makes
    // old54 the oldest one left.
    EXPECT_EQ(cache_->entries.size(), 2048U);
    EXPECT_EQ(cache_->entries.count(L"u000"), 1U);
    EXPECT_EQ(cache_->entries.count(L"old5"), 1U);
    EXPECT_EQ(cache_->entries.count(L"old0"), 0U);
    EXPECT_EQ(cache_->entries.count(L"old53"), 0U);
    EXPECT_EQ(cache_->entries.count(L"old54"), 1U);
}

} // namespace
} // namespace Orvex::Tests::Integrations
