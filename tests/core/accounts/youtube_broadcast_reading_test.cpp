/*
 * Runs the YouTube client's read calls against a local HTTP server and checks both the decoded
 * result and the requests that were sent. The fixture starts the server, points the service
 * addresses at it and keeps one scripted answer, which the server's handler reads under a mutex. A
 * test sets the answer first, then calls the client or one of the mapping functions, then compares
 * the output and, where it matters, the recorded requests. Failure cases also pin what the output
 * arguments hold afterwards. The helper tests near the end parse or build JSON directly and need
 * no server.
 */
#include "runtime/core/accounts/YouTubeOAuthClient.h"

#include "tests/support/BrokerFixture.h"
#include "runtime/core/accounts/YouTubeClientTransport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Core::Security;
using namespace Orvex::Native::Core::Security::Testing;
namespace YT = Orvex::Native::Core::Security::YouTube;

// Expected when the broadcast list is empty, and also when the follow-up video answer holds no
// usable item. LoadVideoResource words its own version differently, so this constant doesn't fit
// there.
constexpr std::wstring_view kGone = L"The selected YouTube broadcast is no longer available.";

// The Data API on plain http://127.0.0.1; each test scripts the answer by request.
class YouTubeReadingTest : public ::testing::Test
{
protected:
    // The server has to exist before the config is built, because its port is part of the API base
    // address.
    void SetUp() override
    {
        api_ = std::make_unique<TestNetwork::TestHttpServer>(
            [this](const TestNetwork::RecordedRequest& request)
            {
                // Held while the scripted answer runs, so AnswerWith can't replace the function in
                // the middle of a call. A script must therefore not call Answer or AnswerWith
                // itself: the mutex isn't recursive.
                std::lock_guard lock(mutex_);
                // An empty std::function throws when called, so a test has to set an answer before
                // its first request.
                return answer_(request);
            });
        BroadcastServicesConfig services;
        services.youTubeApiBase = L"http://127.0.0.1:" + std::to_wstring(api_->Port()) + L"/youtube/v3";
        // No request is expected at this address or the next one; they only have to come back as
        // prefixes of the links in a mapped summary.
        services.youTubeStudioBase = L"https://studio.example.test";
        services.youTubeImageBase = L"https://img.example.test";
        config_ = std::make_unique<ScopedServicesConfig>(services);
    }

    // The config goes first, so it doesn't outlive the server it points to. The server is then
    // reset by hand because members are destroyed in reverse order: answer_ and mutex_ would
    // otherwise go before the server whose handler uses them.
    void TearDown() override
    {
        config_.reset();
        api_.reset();
    }

    // Gives the same answer to every request, whatever its target, until the next call replaces
    // it.
    void Answer(unsigned status, std::string body)
    {
        AnswerWith(
            [status, body](const TestNetwork::RecordedRequest&) {
                return TestNetwork::CannedResponse{status, {{"Content-Type", "application/json"}}, body};
            });
    }

    // Swaps the script only. Requests recorded so far stay, so a test that changes its answer
    // midway sees a running total.
    void AnswerWith(std::function<TestNetwork::CannedResponse(const TestNetwork::RecordedRequest&)> answer)
    {
        std::lock_guard lock(mutex_);
        answer_ = std::move(answer);
    }

    // Broadcasts for targets under "/liveBroadcasts", the video answer for "/videos".
    void AnswerBroadcastAndVideo(std::string broadcasts, unsigned videoStatus, std::string video)
    {
        // Captures by value, because the strings are parameters that are gone by the time a
        // request arrives.
        AnswerWith(
            [=](const TestNetwork::RecordedRequest& request)
            {
                const bool isVideo = request.target.starts_with("/youtube/v3/videos?");
                // The scripted status applies to the video request alone; the broadcast request
                // gets 200, so a failing status can only come from the second step.
                return TestNetwork::CannedResponse{isVideo ? videoStatus : 200u, {}, isVideo ? video : broadcasts};
            });
    }

    std::vector<TestNetwork::RecordedRequest> Requests() const { return api_->Requests(); }

    // A default config is enough here, since each read call is handed its access token as an
    // argument.
    static YouTubeOAuthClient Client() { return YouTubeOAuthClient(YouTubeOAuthRuntimeConfig{}); }

    std::unique_ptr<TestNetwork::TestHttpServer> api_;
    std::unique_ptr<ScopedServicesConfig> config_;
    std::mutex mutex_;
    // Guarded by mutex_, as both the test and the server's handler use it.
    std::function<TestNetwork::CannedResponse(const TestNetwork::RecordedRequest&)> answer_;
};

// Reduces a list to its titles, so that one comparison checks order, dropped entries and title
// fallbacks together.
std::vector<std::wstring> Titles(const std::vector<YouTubeBroadcastSummary>& broadcasts)
{
    std::vector<std::wstring> titles;
    for (const YouTubeBroadcastSummary& broadcast : broadcasts)
    {
        titles.push_back(broadcast.title);
    }
    return titles;
}

TEST_F(YouTubeReadingTest, ListOrdersLaterStartsFirstThenTitlesIgnoringCase)
{
    // "late" starts in February and leads. "beta" and "Alpha" share a start and arrive in the
    // wrong order, so the title has to decide. The entries without a start come last. The item
    // without an id is dropped, while the one with an empty title is kept and shows its id, "x".
    Answer(200, R"({"items":[
        {"id":"u1","snippet":{"title":"unscheduled"}},
        {"id":"b","snippet":{"title":"beta","scheduledStartTime":"2030-01-01T10:00:00Z"}},
        {"snippet":{"title":"no id"}},
        {"id":"a","snippet":{"title":"Alpha","scheduledStartTime":"2030-01-01T10:00:00Z"}},
        {"id":"late","snippet":{"title":"late","scheduledStartTime":"2030-02-01T10:00:00Z"}},
        {"id":"x","snippet":{"title":""}}]})");
    // Starts with three blank entries to show that the list is replaced, not appended to.
    std::vector<YouTubeBroadcastSummary> broadcasts(3);
    std::wstring error = L"untouched";
    ASSERT_TRUE(Client().ListBroadcasts(L"tok-1", broadcasts, error)) << Narrow(error);
    EXPECT_EQ(Titles(broadcasts), (std::vector<std::wstring>{L"late", L"Alpha", L"beta", L"unscheduled", L"x"}));
    // Success leaves the error text alone, so callers must go by the return value and not by an
    // empty error.
    EXPECT_EQ(error, L"untouched");
    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/youtube/v3/liveBroadcasts?part=id,snippet,status,contentDetails,"
                                  "monetizationDetails&mine=true&broadcastType=all&maxResults=50");
    EXPECT_EQ(requests[0].Values("Authorization"), std::vector<std::string>{"Bearer tok-1"});
}

TEST_F(YouTubeReadingTest, ListAnswersThatAreNotListsOfBroadcasts)
{
    // Each row holds status, body, expected success and expected message. Valid JSON without an
    // items array counts as an empty list, while a body that isn't JSON is a failure. For an error
    // status, the message in the body wins, and a fixed text stands in when there is none.
    const std::vector<std::tuple<unsigned, std::string, bool, std::wstring_view>> cases{
        {200, R"({"kind":"list"})", true, L""},
        {200, R"({"items":{}})", true, L""},
        {200, "not json", false, L"YouTube returned an unreadable broadcast list."},
        {403, R"({"error":{"message":"Live streaming is not enabled."}})", false, L"Live streaming is not enabled."},
        {500, "", false, L"YouTube broadcasts could not be loaded. Try again."},
    };
    for (const auto& [status, body, succeeds, message] : cases)
    {
        Answer(status, body);
        // The one blank entry must be gone afterwards, on failure as well as on success.
        std::vector<YouTubeBroadcastSummary> broadcasts(1);
        std::wstring error;
        EXPECT_EQ(Client().ListBroadcasts(L"tok-1", broadcasts, error), succeeds) << body;
        EXPECT_EQ(error, message) << body;
        EXPECT_TRUE(broadcasts.empty()) << body;
    }
    std::vector<YouTubeBroadcastSummary> broadcasts;
    std::wstring error;
    // An empty token has to be refused before anything is sent, so the request count must not
    // move.
    const std::size_t before = Requests().size();
    EXPECT_FALSE(Client().ListBroadcasts(L"", broadcasts, error));
    EXPECT_EQ(error, L"YouTube account needs to be reconnected.");
    EXPECT_EQ(Requests().size(), before);
}

TEST_F(YouTubeReadingTest, SummaryMappingReadsEveryField)
{
    JsonValue resource;
    std::wstring parseError;
    ASSERT_TRUE(ParseJson(R"({"id":"b1","snippet":{"title":"Show","description":"About",
        "scheduledStartTime":"2030-01-01T10:00:00Z"},
        "status":{"privacyStatus":"unlisted","lifeCycleStatus":"ready","selfDeclaredMadeForKids":true},
        "contentDetails":{"latencyPreference":"ultraLow","enableDvr":false,"enableAutoStart":true,
          "enableAutoStop":true,"monitorStream":{"enableMonitorStream":true},"projection":"360"},
        "monetizationDetails":{"cuepointSchedule":{"enabled":true,"ytOptimizedCuepointConfig":"MEDIUM"}}})",
                          resource, parseError, kDefaultJsonMaxBytes));
    YouTubeBroadcastSummary summary;
    // Filled beforehand to show that mapping clears it: a broadcast resource carries no tags, and
    // leftovers from an earlier use must not survive.
    summary.tags = L"kept out";
    ASSERT_TRUE(YT::MapBroadcastSummary(resource, summary));
    EXPECT_EQ(summary.broadcastId, L"b1");
    EXPECT_EQ(summary.title, L"Show");
    EXPECT_EQ(summary.description, L"About");
    EXPECT_EQ(summary.scheduledStartTime, L"2030-01-01T10:00:00Z");
    EXPECT_EQ(summary.privacyStatus, L"unlisted");
    EXPECT_EQ(summary.listedPrivacyStatus, L"unlisted");
    EXPECT_EQ(summary.lifeCycleStatus, L"ready");
    EXPECT_TRUE(summary.madeForKids);
    EXPECT_EQ(summary.latencyPreference, L"ultraLow");
    // A missing enableDvr maps to true, so only an explicit false proves that the member is read.
    EXPECT_FALSE(summary.enableDvr);
    EXPECT_TRUE(summary.enableAutoStart);
    EXPECT_TRUE(summary.enableAutoStop);
    EXPECT_TRUE(summary.enableMonitorStream);
    EXPECT_TRUE(summary.projection360);
    // The API's upper-case "MEDIUM" is stored in lower case.
    EXPECT_EQ(summary.adsCuepointSchedule, L"medium");
    EXPECT_EQ(summary.tags, L"");
    // Both links are made from the bases set in SetUp and the broadcast id.
    EXPECT_EQ(summary.studioUrl, L"https://studio.example.test/video/b1/livestreaming");
    EXPECT_EQ(summary.thumbnailUrl, L"https://img.example.test/vi/b1/hqdefault.jpg");
}

TEST_F(YouTubeReadingTest, SummaryMappingFallsBackWhereMembersAreMissing)
{
    struct Case
    {
        std::string json;
        std::wstring_view ads;
        bool dvr;
        std::wstring_view latency;
    };
    // An ads schedule needs both enabled set to true and a known setting: "high" while disabled
    // and "extreme" while enabled both give "none", and "Low" gives "low". An empty latency counts
    // as missing. The string "false" for enableDvr isn't a boolean, so the default of true stays.
    const std::vector<Case> cases{
        {R"({"id":"b1"})", L"none", true, L"normal"},
        {R"({"id":"b1","contentDetails":{"latencyPreference":""},
            "monetizationDetails":{"cuepointSchedule":{"enabled":false,"ytOptimizedCuepointConfig":"high"}}})",
         L"none", true, L"normal"},
        {R"({"id":"b1","contentDetails":{"enableDvr":"false"},
            "monetizationDetails":{"cuepointSchedule":{"enabled":true,"ytOptimizedCuepointConfig":"extreme"}}})",
         L"none", true, L"normal"},
        {R"({"id":"b1","monetizationDetails":{"cuepointSchedule":{"enabled":true,"ytOptimizedCuepointConfig":"Low"}}})",
         L"low", true, L"normal"},
    };
    for (const Case& c : cases)
    {
        JsonValue resource;
        std::wstring parseError;
        ASSERT_TRUE(ParseJson(c.json, resource, parseError, kDefaultJsonMaxBytes));
        YouTubeBroadcastSummary summary;
        ASSERT_TRUE(YT::MapBroadcastSummary(resource, summary)) << c.json;
        // With no snippet, the id serves as the title.
        EXPECT_EQ(summary.title, L"b1");
        EXPECT_EQ(summary.privacyStatus, L"unknown");
        EXPECT_EQ(summary.lifeCycleStatus, L"unknown");
        EXPECT_EQ(summary.adsCuepointSchedule, c.ads) << c.json;
        EXPECT_EQ(summary.enableDvr, c.dvr) << c.json;
        EXPECT_EQ(summary.latencyPreference, c.latency) << c.json;
        EXPECT_FALSE(summary.enableMonitorStream || summary.projection360 || summary.madeForKids);
    }
    JsonValue noId;
    std::wstring parseError;
    // A numeric id isn't accepted as text, so the resource is refused even though it has a title.
    ASSERT_TRUE(ParseJson(R"({"id":7,"snippet":{"title":"t"}})", noId, parseError, kDefaultJsonMaxBytes));
    YouTubeBroadcastSummary summary;
    EXPECT_FALSE(YT::MapBroadcastSummary(noId, summary));
    // The refused resource leaves no partial data behind, not even the title it did have.
    EXPECT_EQ(summary.title, L"");
}

TEST_F(YouTubeReadingTest, GetBroadcastAddsTheVideosCategoryTagsAndAudience)
{
    // The two resources disagree about the audience on purpose: the broadcast says false and the
    // video says true. The video's value must win.
    AnswerBroadcastAndVideo(
        R"({"items":[{"id":"b 1","snippet":{"title":"Show"},"status":{"selfDeclaredMadeForKids":false}}]})", 200,
        R"({"items":[{"snippet":{"categoryId":"20","tags":["one","",2,"two"]},
                                "status":{"selfDeclaredMadeForKids":true}}]})");
    YouTubeBroadcastSummary broadcast;
    std::wstring error;
    // The outer spaces of the id are trimmed, while the inner one is kept and goes out as %20 in
    // both requests.
    ASSERT_TRUE(Client().GetBroadcast(L"tok-1", L"  b 1 ", broadcast, error)) << Narrow(error);
    EXPECT_EQ(broadcast.broadcastId, L"b 1");
    EXPECT_EQ(broadcast.title, L"Show");
    EXPECT_EQ(broadcast.categoryId, L"20");
    // The empty tag and the number 2 are skipped, and the rest are joined into one string.
    EXPECT_EQ(broadcast.tags, L"one, two");
    EXPECT_TRUE(broadcast.madeForKids);
    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target,
              "/youtube/v3/liveBroadcasts?part=id,snippet,status,contentDetails,monetizationDetails&id=b%201");
    EXPECT_EQ(requests[1].target, "/youtube/v3/videos?part=snippet,status&id=b%201");
}

TEST_F(YouTubeReadingTest, GetBroadcastFailures)
{
    const std::string one = R"({"items":[{"id":"b1"}]})";
    // The filled member tells whether the broadcast was already stored when the call failed.
    struct Case
    {
        std::string broadcasts;
        unsigned videoStatus;
        std::string video;
        std::wstring_view error;
        bool filled;
    };
    // The first two rows fail on the broadcast request, so nothing is stored. The others fail on
    // the video request, after the broadcast was mapped. An item that isn't an object counts as no
    // item and gives kGone, whereas an object without a snippet is reported as unreadable.
    const std::vector<Case> cases{
        {R"({"items":[]})", 200, "{}", kGone, false},
        {"nonsense", 200, "{}", L"YouTube returned an unreadable broadcast list.", false},
        {one, 404, R"({"error":{"message":"Video not found."}})", L"Video not found.", true},
        {one, 500, "", L"YouTube video details could not be loaded. Try again.", true},
        {one, 200, "[]", L"YouTube returned unreadable broadcast details.", true},
        {one, 200, R"({"items":[]})", kGone, true},
        {one, 200, R"({"items":["x"]})", kGone, true},
        {one, 200, R"({"items":[{"status":{}}]})", L"YouTube returned unreadable video details.", true},
    };
    for (const Case& c : cases)
    {
        AnswerBroadcastAndVideo(c.broadcasts, c.videoStatus, c.video);
        YouTubeBroadcastSummary broadcast;
        std::wstring error;
        EXPECT_FALSE(Client().GetBroadcast(L"tok-1", L"b1", broadcast, error)) << c.video;
        EXPECT_EQ(error, c.error) << c.broadcasts << " " << c.video;
        // A failed call can leave a filled broadcast, so a set id doesn't mean that the read
        // succeeded.
        EXPECT_EQ(broadcast.broadcastId, c.filled ? L"b1" : L"") << c.video;
    }

    // A blank id and an empty token are both refused without a request.
    const std::size_t before = Requests().size();
    YouTubeBroadcastSummary broadcast;
    std::wstring error;
    EXPECT_FALSE(Client().GetBroadcast(L"tok-1", L"   ", broadcast, error));
    EXPECT_EQ(error, L"Select a YouTube broadcast.");
    EXPECT_FALSE(Client().GetBroadcast(L"", L"b1", broadcast, error));
    EXPECT_EQ(error, L"YouTube account needs to be reconnected.");
    EXPECT_EQ(Requests().size(), before);
}

TEST_F(YouTubeReadingTest, LiveStatisticsOfSeveralVideos)
{
    // Counts arrive as strings: "0300" reads as 300 and "-1" as no value. An actualEndTime marks
    // v2 as ended, and its viewer count of 9 is then dropped. The last two items have no usable
    // id, so four items give two results.
    Answer(200, R"({"items":[
        {"id":"v1","statistics":{"likeCount":"12","viewCount":"0300","dislikeCount":"-1"},
         "liveStreamingDetails":{"concurrentViewers":"41"}},
        {"id":"v2","liveStreamingDetails":{"actualEndTime":"2030-01-01T11:00:00Z","concurrentViewers":"9"}},
        {"id":""},{"statistics":{}}]})");
    std::vector<YouTubeLiveStatistics> statistics;
    std::uint32_t status = 0;
    ASSERT_TRUE(Client().GetLiveStatistics(L"tok-1", {L"v1", L"v 2"}, statistics, status, {}));
    EXPECT_EQ(status, 200u);
    ASSERT_EQ(statistics.size(), 2u);
    EXPECT_EQ(statistics[0].videoId, L"v1");
    EXPECT_FALSE(statistics[0].ended);
    EXPECT_EQ(statistics[0].concurrentViewers, 41u);
    EXPECT_EQ(statistics[0].likeCount, 12u);
    EXPECT_EQ(statistics[0].viewCount, 300u);
    EXPECT_EQ(statistics[0].dislikeCount, std::nullopt);
    EXPECT_TRUE(statistics[1].ended);
    EXPECT_EQ(statistics[1].concurrentViewers, std::nullopt);
    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 1u);
    // Each id is encoded on its own, so the space becomes %20 while the comma between ids stays
    // literal.
    EXPECT_EQ(requests[0].target, "/youtube/v3/videos?part=statistics,liveStreamingDetails&id=v1,v%202");

    Answer(503, "{}");
    EXPECT_FALSE(Client().GetLiveStatistics(L"tok-1", {L"v1"}, statistics, status, {}));
    // The HTTP status is handed out on failure too, so a caller can tell a refused request from
    // one that was not sent.
    EXPECT_EQ(status, 503u);
    // Unlike the broadcast list, an answer without an items array is a failure here.
    Answer(200, R"({"kind":"none"})");
    EXPECT_FALSE(Client().GetLiveStatistics(L"tok-1", {L"v1"}, statistics, status, {}));

    const std::vector<std::wstring> tooMany(51, L"v");
    // Set to a value no call would report, to show that it is reset to 0 when the call is refused
    // before sending.
    status = 7;
    EXPECT_FALSE(Client().GetLiveStatistics(L"tok-1", tooMany, statistics, status, {}));
    EXPECT_EQ(status, 0u);
    EXPECT_FALSE(Client().GetLiveStatistics(L"tok-1", {}, statistics, status, {}));
    EXPECT_FALSE(Client().GetLiveStatistics(L"", {L"v1"}, statistics, status, {}));
    // One successful read and two answered failures make three; the calls with 51 ids, no ids and
    // no token added none.
    EXPECT_EQ(Requests().size(), 3u);
}

TEST(YouTubeReadingHelpers, CountsAreNonNegativeWholeNumbers)
{
    JsonValue object;
    std::wstring parseError;
    // "max" is the largest 64-bit value, and "over" is one more, which must give no value instead
    // of wrapping to 0. Plain JSON numbers are accepted too, if whole and not negative. "Case" is
    // looked up as "case" to show that member names must match exactly.
    ASSERT_TRUE(ParseJson(R"({"zeros":"007","minus":"-1","letter":"12a","empty":"","real":1.5,"zero":0,
        "negative":-4,"max":"18446744073709551615","over":"18446744073709551616","space":" 5","Case":"3"})",
                          object, parseError, kDefaultJsonMaxBytes));
    const std::vector<std::pair<std::string_view, std::optional<std::uint64_t>>> cases{
        {"zeros", 7u},
        {"minus", std::nullopt},
        {"letter", std::nullopt},
        {"empty", std::nullopt},
        {"real", std::nullopt},
        {"zero", 0u},
        {"negative", std::nullopt},
        {"max", std::numeric_limits<std::uint64_t>::max()},
        {"over", std::nullopt},
        {"space", std::nullopt},
        {"case", std::nullopt},
        {"absent", std::nullopt},
    };
    for (const auto& [name, value] : cases)
    {
        EXPECT_EQ(ReadYouTubeCount(&object, name), value) << name;
    }
    // A null object is allowed and reads as no value, so callers can pass an optional section
    // without checking it first.
    EXPECT_EQ(ReadYouTubeCount(nullptr, "zero"), std::nullopt);
}

TEST(YouTubeReadingHelpers, PrivacyAdsAndTags)
{
    // Spaces and case are ignored, and unknown or empty text falls back to "private", so a bad
    // value doesn't make a broadcast visible.
    for (const auto& [text, privacy] :
         std::vector<std::pair<std::wstring_view, std::wstring_view>>{{L"  Public ", L"public"},
                                                                      {L"UNLISTED", L"unlisted"},
                                                                      {L"private", L"private"},
                                                                      {L"secret", L"private"},
                                                                      {L"", L"private"}})
    {
        EXPECT_EQ(YT::NormalizePrivacyStatus(text), privacy);
    }

    // The shared start of the JSON for schedules that turn ads on; each row adds the setting and
    // the closing braces.
    const std::string on =
        R"({"adsMonetizationStatus":"on","cuepointSchedule":{"enabled":true,"ytOptimizedCuepointConfig":)";
    // Names are matched exactly in lower case. Other text gives HIGH, including "None" and "LOW",
    // so callers must pass the lower-case form that summary mapping produces.
    for (const auto& [schedule, json] :
         std::vector<std::pair<std::wstring_view, std::string>>{{L"none", R"({"cuepointSchedule":{"enabled":false}})"},
                                                                {L"low", on + R"("LOW"}})"},
                                                                {L"medium", on + R"("MEDIUM"}})"},
                                                                {L"high", on + R"("HIGH"}})"},
                                                                {L"HiGh", on + R"("HIGH"}})"},
                                                                {L"None", on + R"("HIGH"}})"},
                                                                {L"LOW", on + R"("HIGH"}})"}})
    {
        EXPECT_EQ(YouTubeLiveAdsSchedule(schedule), json) << Narrow(std::wstring(schedule));
        // Parsing the expected text guards against a row whose hand-joined braces don't balance.
        JsonValue parsed;
        std::wstring parseError;
        EXPECT_TRUE(ParseJson(json, parsed, parseError, kDefaultJsonMaxBytes));
    }

    std::vector<std::wstring> tags;
    // Calls add to the same vector. Tags are trimmed, blank ones are skipped, and "A " is dropped
    // because "a" is already there: the first spelling stays.
    for (std::wstring_view tag : {L" a", L"b", L"A ", L"", L"\t", L" c"})
    {
        YT::ParseTags(tag, tags);
    }
    EXPECT_EQ(tags, (std::vector<std::wstring>{L"a", L"b", L"c"}));
}

TEST_F(YouTubeReadingTest, VideoLoadingRetriesWhileThePlatformPreparesIt)
{
    // With a step of 0, reading the clock uses up none of the 10 s budget.
    const SteppingClock clock(0);
    // Atomic because the server's handler changes it while the test reads it.
    std::atomic<int> attempts{0};
    AnswerWith(
        [&attempts](const TestNetwork::RecordedRequest&)
        {
            // Attempts 1 to 3 get a 404 and the fourth gets the video, so success proves that a
            // 404 is retried while budget remains.
            return ++attempts < 4 ? TestNetwork::CannedResponse{404, {}, "{}"}
                                  : TestNetwork::CannedResponse{
                                        200, {}, R"({"items":[{"id":"v1","snippet":{"categoryId":"22"}}]})"};
        });
    JsonValue video;
    std::wstring categoryId;
    std::wstring error = L"stale";
    ASSERT_TRUE(YT::LoadVideoResource(L"tok-1", L"v1", video, categoryId, error, 10000)) << Narrow(error);
    EXPECT_EQ(attempts.load(), 4);
    EXPECT_EQ(categoryId, L"22");
    // Success clears the old error text here, whereas ListBroadcasts leaves it as it was.
    EXPECT_EQ(error, L"");
    EXPECT_EQ(ReadString(video, "id"), L"v1");
}

TEST_F(YouTubeReadingTest, VideoLoadingGivesUpWhenTheBudgetIsSpent)
{
    // Every clock read moves on by 500 ms, so each attempt still has at least that long
    // to run and the budget ends after an answer, not inside a request.
    const SteppingClock clock(500);
    Answer(200, R"({"items":[]})");
    JsonValue video;
    std::wstring categoryId;
    std::wstring error;
    EXPECT_FALSE(YT::LoadVideoResource(L"tok-1", L"v1", video, categoryId, error, 10000));
    EXPECT_EQ(error, L"YouTube is still preparing the new broadcast. Try starting again shortly.");
    // Each attempt takes two clock reads and a 500 ms pause: 1.5 s of the 10 s.
    EXPECT_EQ(Requests().size(), 7u);

    Answer(404, "{}");
    // A budget of 0 still allows one attempt, which takes the running total from 7 to 8.
    EXPECT_FALSE(YT::LoadVideoResource(L"tok-1", L"v1", video, categoryId, error, 0));
    EXPECT_EQ(error, L"The selected YouTube broadcast is no longer available. Refresh the list and choose again.");
    EXPECT_EQ(Requests().size(), 8u);

    // These answers end with their own message although 10 s are available, not with the text
    // about a broadcast still being prepared. An error message at the top level of the body is
    // read as well, and an item without a snippet is unreadable.
    for (const auto& [status, body, message] : std::vector<std::tuple<unsigned, std::string, std::wstring_view>>{
             {500, R"({"message":"Backend error"})", L"Backend error"},
             {200, "nope", L"YouTube returned unreadable video details."},
             {200, R"({"items":[{"id":"v1"}]})", L"YouTube returned unreadable video details."}})
    {
        Answer(status, body);
        EXPECT_FALSE(YT::LoadVideoResource(L"tok-1", L"v1", video, categoryId, error, 10000)) << body;
        EXPECT_EQ(error, message) << body;
    }
}

} // namespace
