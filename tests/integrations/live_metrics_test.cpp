/*
 * Drives the live-metrics worker by hand against a fake HTTPS server and checks when it polls,
 * what it stores and how it recovers. A test fills sources_, sets canned answers, moves the
 * virtual clock and runs a cycle; the worker then takes its channels from the sources callback,
 * sends its requests and updates the rows in the fixture's state. The schedule is judged by
 * counting the requests the server recorded, the results by reading the rows back. A cycle acts on
 * the clock as it stands, so the clock has to be advanced before the cycle that should see the new
 * time.
 */
#include "runtime/integrations/metrics/LiveBroadcastMetrics.h"
#include "runtime/integrations/metrics/LiveMetricsWorker.h"
#include "tests/integrations/platform_chat_api_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace Orvex::Tests::Integrations
{
namespace
{

using Native::Integrations::LiveBroadcastMetrics;
using Native::Integrations::PlatformChatProviderKind;
using Native::Integrations::PlatformChatSourceConfig;

// The worker's cycles against fake platform APIs, stepping the virtual clock between
// them; each channel's polls are counted at the fake.
class LiveMetrics : public PlatformChatApiFixture
{
protected:
    // The base set-up goes first because it starts the fake server and points the service
    // addresses at it. The sources callback returns a copy of sources_ as it is when called, so a
    // test can change the list between cycles and keep the same worker.
    void SetUp() override
    {
        PlatformChatApiFixture::SetUp();
        worker_ = std::make_unique<Native::Integrations::LiveMetricsWorker>(mutex, state, stop_);
        callbacks_.sources = [this] { return sources_; };
    }

    // The default layout and output put configurations on one destination; a test passes another
    // layout to get a separate row. The token equals the fake's initial currentToken, without
    // which requests would be answered 401.
    static PlatformChatSourceConfig Config(PlatformChatProviderKind kind, std::wstring accountId,
                                           std::wstring broadcastId, std::wstring layout = L"layout-a",
                                           std::wstring output = L"profile-a")
    {
        PlatformChatSourceConfig config;
        config.kind = kind;
        config.providerAccountId = std::move(accountId);
        config.broadcastId = std::move(broadcastId);
        config.layoutId = std::move(layout);
        config.outputProfileId = std::move(output);
        config.sourceName = L"Main";
        config.accessToken = L"secret-token-7f3a";
        return config;
    }

    // ASSERT_TRUE returns from this helper alone, so the calling test carries on after a failed
    // cycle.
    void Cycle() { ASSERT_TRUE(worker_->RunCycle(callbacks_)); }

    std::size_t Count(const std::string& prefix) const { return RequestsTo(prefix).size(); }

    // The channel is not polled before `seconds` and is polled at `seconds`.
    void ExpectNextPollAfter(std::uint64_t seconds, const std::string& prefix)
    {
        // The interval counts from the clock's present reading, so the previous poll must have
        // happened at this very moment. For 15 the clock moves 14 s, where the count must stand
        // still, then 1 s, where it must rise by exactly one. The call ends on a poll, which is
        // why calls can be chained.
        const std::size_t before = Count(prefix);
        clock.AdvanceSeconds(seconds - 1);
        Cycle();
        EXPECT_EQ(Count(prefix), before) << "polled before " << seconds << " s";
        clock.AdvanceSeconds(1);
        Cycle();
        EXPECT_EQ(Count(prefix), before + 1) << "not polled at " << seconds << " s";
    }

    // Takes the mutex itself, so the caller must not hold it. EXPECT_LT does not stop the
    // function: a missing row is reported and an empty value returned in place of a read past the
    // end.
    LiveBroadcastMetrics Row(std::size_t index = 0)
    {
        std::lock_guard lock(mutex);
        EXPECT_LT(index, state.liveMetrics.size());
        return index < state.liveMetrics.size() ? state.liveMetrics[index] : LiveBroadcastMetrics{};
    }

    static Network::CannedResponse Json(std::string body, unsigned status = 200)
    {
        return {.status = status, .headers = {}, .body = std::move(body)};
    }

    // Declared before worker_, which is given it at construction, so it is still there when the
    // worker is destroyed.
    std::atomic<bool> stop_{false};
    std::unique_ptr<Native::Integrations::LiveMetricsWorker> worker_;
    Native::Integrations::LiveMetricsCallbacks callbacks_;
    std::vector<PlatformChatSourceConfig> sources_;
};

// The counts are quoted strings, so the tests also cover their conversion: "12" has to arrive as
// 12.
constexpr const char* kYouTubeVideos =
    R"({"items":[{"id":"vid-1","statistics":{"likeCount":"12","dislikeCount":"1","viewCount":"340"},)"
    R"("liveStreamingDetails":{"concurrentViewers":"57"}}]})";

TEST_F(LiveMetrics, YouTubeIsPolledEveryFifteenSecondsAndBacksOffAfterFailures)
{
    sources_ = {Config(PlatformChatProviderKind::YouTube, L"UCme", L"vid-1")};
    apis->Answer("/youtube/v3/videos", Json(kYouTubeVideos));
    Cycle();
    ASSERT_EQ(Count("/youtube/v3/videos"), 1U);
    EXPECT_EQ(RequestsTo("/youtube/v3/videos")[0].target,
              "/youtube/v3/videos?part=statistics,liveStreamingDetails&id=vid-1");
    // A copy from the first poll, kept so that the time of the second can be compared with it.
    const LiveBroadcastMetrics row = Row();
    EXPECT_EQ(row.concurrentViewers, 57U);
    EXPECT_EQ(row.likes, 12U);
    EXPECT_EQ(row.dislikes, 1U);
    EXPECT_EQ(row.views, 340U);
    // The field is optional, and comparing it with true fails for an unset value as well as for
    // false.
    EXPECT_EQ(row.live, true);
    EXPECT_FALSE(row.subscribers.has_value());
    EXPECT_EQ(row.updatedUnixSeconds, static_cast<std::int64_t>(clock.NowSeconds()));
    EXPECT_EQ(row.title, L"Main");

    ExpectNextPollAfter(15, "/youtube/v3/videos");
    const std::int64_t lastUpdate = Row().updatedUnixSeconds;
    EXPECT_EQ(lastUpdate, row.updatedUnixSeconds + 15);
    // Replaces the stored answer for this prefix, so the fake returns 500 until the next Answer
    // call.
    apis->Answer("/youtube/v3/videos", Json("{}", 500));
    // The poll at 15 s succeeded; the next ones fail.
    ExpectNextPollAfter(15, "/youtube/v3/videos");
    // The wait doubles from 15 s with each failure and stops growing at 120 s. Counted from the
    // first cycle, the failing polls fall at 30, 60, 120, 240 and 360 s.
    for (const std::uint64_t interval : {30, 60, 120, 120})
    {
        ExpectNextPollAfter(interval, "/youtube/v3/videos");
    }
    // A failed poll keeps the last figures and their time.
    EXPECT_EQ(Row().concurrentViewers, 57U);
    EXPECT_EQ(Row().updatedUnixSeconds, lastUpdate);
    apis->Answer("/youtube/v3/videos", Json(kYouTubeVideos));
    // The wait set by the last failure still runs out in full, so the new answer is seen at 480 s.
    // That success resets the interval, and the next poll comes at 495 s.
    ExpectNextPollAfter(120, "/youtube/v3/videos");
    ExpectNextPollAfter(15, "/youtube/v3/videos");
}

TEST_F(LiveMetrics, XBacksOffFromOneMinuteAndATimedOutBroadcastEndsForGood)
{
    sources_ = {Config(PlatformChatProviderKind::X, L"42", L"1yNxaNvaOMDKj")};
    apis->Answer("/x/2/broadcasts/", Json("{}", 500));
    Cycle();
    EXPECT_EQ(RequestsTo("/x/2/broadcasts/")[0].target,
              "/x/2/broadcasts/1yNxaNvaOMDKj?broadcast.fields=id,state,total_watching,total_watched");
    // The very first poll failed, so the first wait is already twice the ordinary 60 s; the
    // doubling then stops at 480 s.
    for (const std::uint64_t interval : {120, 240, 480, 480})
    {
        ExpectNextPollAfter(interval, "/x/2/broadcasts/");
    }

    // One count is a bare number and the other a quoted string; both forms must be read.
    apis->Answer("/x/2/broadcasts/",
                 Json(R"({"data":{"id":"1yNxaNvaOMDKj","state":"RUNNING","total_watching":9,"total_watched":"80"}})"));
    ExpectNextPollAfter(480, "/x/2/broadcasts/");
    EXPECT_EQ(Row().concurrentViewers, 9U);
    EXPECT_EQ(Row().views, 80U);
    EXPECT_EQ(Row().live, true);

    // The changed case of "DATA", "ID" and "State" is deliberate: the keys must be matched without
    // regard to case.
    apis->Answer("/x/2/broadcasts/",
                 Json(R"({"DATA":{"ID":"1yNxaNvaOMDKj","State":"TIMED_OUT","total_watching":3,"total_watched":90}})"));
    ExpectNextPollAfter(60, "/x/2/broadcasts/");
    const LiveBroadcastMetrics ended = Row();
    EXPECT_TRUE(ended.ended);
    EXPECT_EQ(ended.live, false);
    EXPECT_EQ(ended.views, 90U);
    // Never polled again while its configuration lasts.
    const std::size_t polls = Count("/x/2/broadcasts/");
    // Ten minutes is longer than the longest backoff of 480 s, so a merely delayed poll would show
    // up in the count.
    for (int minute = 0; minute < 10; ++minute)
    {
        clock.AdvanceSeconds(60);
        Cycle();
    }
    EXPECT_EQ(Count("/x/2/broadcasts/"), polls);
    EXPECT_TRUE(Row().ended);
}

TEST_F(LiveMetrics, TwitchOfflineIsASuccessAndKickWithoutItsChannelIsAFailure)
{
    // Both platforms are asked by account id, as the request targets below show, so the broadcast
    // ids stay empty. The second layout gives Kick its own row.
    sources_ = {Config(PlatformChatProviderKind::Twitch, L"1001", L""),
                Config(PlatformChatProviderKind::Kick, L"77", L"", L"layout-b")};
    apis->Answer("/twitch/helix/streams", Json(R"({"data":[]})"));
    apis->Answer("/kick/public/v1/channels", Json(R"({"data":[]})"));
    Cycle();
    const auto streams = RequestsTo("/twitch/helix/streams");
    ASSERT_EQ(streams.size(), 1U);
    EXPECT_EQ(streams[0].target, "/twitch/helix/streams?user_id=1001");
    EXPECT_EQ(streams[0].Values("Client-Id"), std::vector<std::string>{"client-1"});
    EXPECT_EQ(RequestsTo("/kick/public/v1/channels")[0].target, "/kick/public/v1/channels?broadcaster_user_id=77");

    // Rows are in creation order: Twitch first (its key "2|1001" sorts first too).
    const LiveBroadcastMetrics twitch = Row(0);
    EXPECT_EQ(twitch.kind, PlatformChatProviderKind::Twitch);
    EXPECT_EQ(twitch.live, false);
    EXPECT_FALSE(twitch.concurrentViewers.has_value());
    // A time other than zero marks a successful poll: the empty list was accepted as "offline",
    // which also sets live to false.
    EXPECT_NE(twitch.updatedUnixSeconds, 0);
    EXPECT_FALSE(twitch.isYouTube);
    const LiveBroadcastMetrics kick = Row(1);
    // For Kick the same empty list is a failure. The row exists, but its time stays zero and live
    // stays unset, which means unknown and not offline.
    EXPECT_EQ(kick.updatedUnixSeconds, 0);
    EXPECT_FALSE(kick.live.has_value());

    apis->Answer("/twitch/helix/streams", Json(R"({"data":[{"user_id":"1001","type":"live","viewer_count":31}]})"));
    // The numeric id 77 has to match the configured text "77", and the quoted subscriber count has
    // to become 5.
    apis->Answer("/kick/public/v1/channels",
                 Json(R"({"data":[{"broadcaster_user_id":77,"active_subscribers_count":"5",)"
                      R"("stream":{"is_live":true,"viewer_count":12}}]})"));
    // After 30 s both channels are due again, the one that succeeded and the one that failed.
    clock.AdvanceSeconds(30);
    Cycle();
    EXPECT_EQ(Row(0).concurrentViewers, 31U);
    EXPECT_EQ(Row(0).live, true);
    EXPECT_EQ(Row(1).concurrentViewers, 12U);
    EXPECT_EQ(Row(1).subscribers, 5U);
    EXPECT_EQ(Row(1).live, true);
}

TEST_F(LiveMetrics, APlainHttpPictureIsRefusedAndRetriedAfterTwoMinutes)
{
    sources_ = {Config(PlatformChatProviderKind::Twitch, L"1001", L"")};
    apis->Answer("/twitch/helix/streams", Json(R"({"data":[]})"));
    apis->Answer("/twitch/helix/users", Json(R"({"data":[{"id":"1001","profile_image_url":"http://img.test/a"}]})"));
    // The resolver answers with an empty URL, so a picture seen below can come only from the
    // platform's answer.
    state.profileImageResolver = [](const std::wstring&) { return std::wstring(); };
    Cycle();
    EXPECT_EQ(RequestsTo("/twitch/helix/users")[0].target, "/twitch/helix/users?id=1001");
    EXPECT_TRUE(Row().channelImageUrl.empty());
    // Seven steps of 15 s reach 105 s, short of the two minutes; the step after the loop reaches
    // 120 s and brings the second request.
    for (int poll = 0; poll < 7; ++poll)
    {
        clock.AdvanceSeconds(15);
        Cycle();
    }
    EXPECT_EQ(Count("/twitch/helix/users"), 1U);

    apis->Answer("/twitch/helix/users", Json(R"({"data":[{"id":"1001","profile_image_url":"https://img.test/a"}]})"));
    clock.AdvanceSeconds(15);
    Cycle();
    EXPECT_EQ(Count("/twitch/helix/users"), 2U);
    EXPECT_EQ(Row().channelImageUrl, L"https://img.test/a");
    {
        // The queue is read directly, so the lock is taken here, and it is released before the
        // next cycle because the worker shares this mutex.
        std::lock_guard lock(mutex);
        EXPECT_EQ(state.chatImageQueue, std::deque<std::wstring>{L"https://img.test/a"});
    }
    // Known now: the next request waits an hour.
    clock.AdvanceSeconds(3599);
    Cycle();
    EXPECT_EQ(Count("/twitch/helix/users"), 2U);
    // The cycle before this stood one second short of the hour; this step goes to 3614 s, past it.
    clock.AdvanceSeconds(15);
    Cycle();
    EXPECT_EQ(Count("/twitch/helix/users"), 3U);
}

TEST_F(LiveMetrics, ARefusedTokenIsRenewedOnceAndTheRequestRepeatedOnce)
{
    sources_ = {Config(PlatformChatProviderKind::YouTube, L"UCme", L"vid-1")};
    apis->Answer("/youtube/v3/videos", Json(kYouTubeVideos));
    // The source still carries the old token, so the first request gets a 401 and the worker has
    // to call the refresher.
    apis->currentToken = "renewed-token-4d";
    int refreshes = 0;
    std::wstring renewed = L"renewed-token-4d";
    // Captures by reference, so clearing `renewed` later changes what the next refresh hands out.
    callbacks_.accessTokenRefresher = [&](const PlatformChatSourceConfig& config, std::wstring& token) {
        EXPECT_EQ(config.providerAccountId, L"UCme");
        ++refreshes;
        token = renewed;
        return true;
    };
    Cycle();
    EXPECT_EQ(refreshes, 1);
    const auto requests = RequestsTo("/youtube/v3/videos");
    ASSERT_EQ(requests.size(), 2U);
    EXPECT_EQ(requests[1].Values("Authorization"), std::vector<std::string>{"Bearer renewed-token-4d"});
    EXPECT_EQ(Row().concurrentViewers, 57U);
    // The renewed token stays with this request: the next poll starts from the old one.
    apis->currentToken = "another-token";
    // The refresher will now report success with an empty token. There is nothing to repeat the
    // request with, so the count below rises by one, to 3, and not by two.
    renewed.clear();
    clock.AdvanceSeconds(15);
    Cycle();
    EXPECT_EQ(refreshes, 2);
    EXPECT_EQ(Count("/youtube/v3/videos"), 3U);
}

TEST_F(LiveMetrics, RowsFollowTheLiveBroadcasts)
{
    // The first two share account, layout and output and so share one row, which takes the first
    // listed, vid-1. The third has its own layout and row.
    sources_ = {Config(PlatformChatProviderKind::YouTube, L"UCme", L"vid-1"),
                Config(PlatformChatProviderKind::YouTube, L"UCme", L"vid-2"),
                Config(PlatformChatProviderKind::YouTube, L"UCme", L"vid-3", L"layout-b")};
    // No answer is set, so the fake returns "{}": the rows come from the configured sources and do
    // not depend on figures arriving.
    Cycle();
    {
        std::lock_guard lock(mutex);
        ASSERT_EQ(state.liveMetrics.size(), 2U);
        EXPECT_EQ(state.liveMetrics[0].broadcastId, L"vid-1");
        EXPECT_EQ(state.liveMetrics[1].broadcastId, L"vid-3");
    }
    // One channel, one batch of the three ids.
    ASSERT_EQ(Count("/youtube/v3/videos"), 1U);
    EXPECT_TRUE(RequestsTo("/youtube/v3/videos")[0].target.ends_with("&id=vid-1,vid-2,vid-3"));

    // A new broadcast on a destination replaces its row in the same cycle and makes the
    // channel due at once.
    sources_[0].broadcastId = L"vid-9";
    // One second is far below the 15 s interval, so a second request can only be due to the new
    // broadcast id.
    clock.AdvanceSeconds(1);
    Cycle();
    EXPECT_EQ(Count("/youtube/v3/videos"), 2U);
    {
        std::lock_guard lock(mutex);
        ASSERT_EQ(state.liveMetrics.size(), 2U);
        // The replacement row is created anew and goes to the end, which moves vid-3 to the front.
        EXPECT_EQ(state.liveMetrics[0].broadcastId, L"vid-3");
        EXPECT_EQ(state.liveMetrics[1].broadcastId, L"vid-9");
    }

    sources_.clear();
    // Two rows disappear in the next cycle, but the revision must rise by one for the whole
    // change.
    const std::uint64_t revision = state.liveMetricsRevision;
    Cycle();
    EXPECT_TRUE(state.liveMetrics.empty());
    EXPECT_EQ(state.liveMetricsRevision, revision + 1);
}

TEST_F(LiveMetrics, ChannelAnswersAreRead)
{
    using Native::Integrations::ParseBroadcastChannelImage;
    // The prefix has 17 characters, so the URL is 4097 long; the table expects it to be refused.
    const std::string longUrl = "https://img.test/" + std::string(4080, 'a');
    struct Case
    {
        PlatformChatProviderKind platform;
        std::string body;
        std::wstring expected;
    };
    // An empty thumbnail URL is passed over for the next size, while a foreign id, an overlong URL
    // or an incomplete "https:/" gives an empty result. The X entry gives nothing even with a
    // matching id and an https picture.
    const Case cases[] = {
        {PlatformChatProviderKind::YouTube,
         R"({"items":[{"id":"UCme","snippet":{"thumbnails":{"default":{"url":""},"medium":{"url":"https://m.test/1"}}}}]})",
         L"https://m.test/1"},
        {PlatformChatProviderKind::YouTube,
         R"({"items":[{"id":"UCme","snippet":{"thumbnails":{"high":{"url":"https://h.test/1"}}}}]})",
         L"https://h.test/1"},
        {PlatformChatProviderKind::YouTube, R"({"items":[{"id":"UCother","snippet":{"thumbnails":{"high":{"url":"https://h.test/1"}}}}]})", L""},
        {PlatformChatProviderKind::Kick, R"({"data":[{"user_id":77,"profile_picture":"https://k.test/p"}]})", L""},
        {PlatformChatProviderKind::Twitch, R"({"data":[{"id":"UCme","profile_image_url":")" + longUrl + R"("}]})", L""},
        {PlatformChatProviderKind::Twitch, R"({"data":[{"id":"UCme","profile_image_url":"https:/"}]})", L""},
        {PlatformChatProviderKind::X, R"({"data":[{"id":"UCme","profile_image_url":"https://x.test/p"}]})", L""},
    };
    for (const Case& entry : cases)
    {
        EXPECT_EQ(ParseBroadcastChannelImage(entry.platform, L"UCme", entry.body), entry.expected) << entry.body;
    }
    // The same Kick body as in the table, now with the matching account, shows that the id alone
    // made the difference.
    EXPECT_EQ(ParseBroadcastChannelImage(PlatformChatProviderKind::Kick, L"77",
                                         R"({"data":[{"user_id":77,"profile_picture":"https://k.test/p"}]})"),
              L"https://k.test/p");

    Native::Integrations::ChannelLiveStatistics statistics;
    using Native::Integrations::ParseChannelLiveStatistics;
    // is_live must be a JSON boolean; the number 1 makes the whole answer a failure.
    EXPECT_FALSE(ParseChannelLiveStatistics(PlatformChatProviderKind::Kick, L"77",
                                            R"({"data":[{"broadcaster_user_id":77,"stream":{"is_live":1}}]})",
                                            statistics));
    // An offline channel is a valid answer, but its viewer count of 4 is dropped and left unset.
    EXPECT_TRUE(ParseChannelLiveStatistics(PlatformChatProviderKind::Kick, L"77",
                                           R"({"data":[{"broadcaster_user_id":77,"stream":{"is_live":false,"viewer_count":4}}]})",
                                           statistics));
    EXPECT_FALSE(statistics.live);
    EXPECT_FALSE(statistics.viewerCount.has_value());
    EXPECT_FALSE(ParseChannelLiveStatistics(PlatformChatProviderKind::Twitch, L"1001",
                                            R"({"data":[{"user_id":"1002","type":"live"}]})", statistics));
    // The right user with a type other than "live" is a failure and is not taken for offline.
    EXPECT_FALSE(ParseChannelLiveStatistics(PlatformChatProviderKind::Twitch, L"1001",
                                            R"({"data":[{"user_id":"1001","type":"rerun"}]})", statistics));
    // An empty list means offline for Twitch, but this parser refuses YouTube whatever the body.
    EXPECT_FALSE(ParseChannelLiveStatistics(PlatformChatProviderKind::YouTube, L"1001", R"({"data":[]})", statistics));
}

} // namespace
} // namespace Orvex::Tests::Integrations
