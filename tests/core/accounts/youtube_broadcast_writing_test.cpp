/*
 * Runs the client's creation and update of live broadcasts against scripted HTTP answers and
 * compares the calls sent, their exact JSON bodies and the summary, warning and error handed back.
 * A test scripts its routes with On, makes a client call, then reads the recorded traffic through
 * Calls, BodyOf and CountOf, so the scripting has to come first. Creation undoes itself: a failure
 * after the broadcast exists triggers its deletion. An update keeps what it has written and turns
 * late failures into warnings, except for ads, which fail it. Several tests call SetUp again
 * between cases so that traffic is counted per case.
 */
#include "runtime/core/accounts/YouTubeOAuthClient.h"

#include "runtime/core/accounts/YouTubeClientTransport.h"
#include "tests/support/TemporaryFolder.h"
#include "youtube_api_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Core::Security;
using namespace Orvex::Native::Core::Security::Testing;
namespace YT = Orvex::Native::Core::Security::YouTube;

// These routes are scripted without the broadcast id, which the client appends, so a route matches
// by its beginning. Some begin alike: kUpdate is the start of kCreate, which is the start of
// kLoad, and kAdsWrite is the start of kAdsCheck. The HTTP method given beside the route keeps
// those apart.
constexpr const char* kCreate = "/liveBroadcasts?part=id,snippet,status,contentDetails";
constexpr const char* kAdsCheck = "/liveBroadcasts?part=monetizationDetails&id=";
constexpr const char* kAdsWrite = "/liveBroadcasts?part=monetizationDetails";
constexpr const char* kLoad = "/liveBroadcasts?part=id,snippet,status,contentDetails,monetizationDetails&id=";
constexpr const char* kUpdate = "/liveBroadcasts?part=id,snippet,status";
constexpr const char* kVideoRead = "/videos?part=snippet,status&id=";
constexpr const char* kVideoWrite = "/videos?part=snippet,status";
constexpr const char* kDelete = "/liveBroadcasts?id=";
constexpr const char* kThumbnail = "/upload/youtube/v3/thumbnails/set?";
constexpr std::wstring_view kAdapted = L"Broadcast text was adjusted to fit this platform. Your saved form is unchanged.";
// The leading space is part of the text, because it is appended straight after the error that
// caused the deletion. A failed ads step uses a longer ending, spelled out in the deletion test.
constexpr std::wstring_view kCleanup = L" The unused broadcast could not be removed. Remove it from YouTube Studio.";

const std::string kEligible = R"({"items":[{"id":"b1","monetizationDetails":{"eligibleForAdsMonetization":true}}]})";
const std::string kNotEligible =
    R"({"items":[{"id":"b1","monetizationDetails":{"eligibleForAdsMonetization":false}}]})";
// Category 20 and the creativeCommon licence differ from the fallbacks the video write uses, so
// finding them in a request or summary proves they were read from this answer.
const std::string kVideo = R"({"items":[{"id":"b1","snippet":{"categoryId":"20"},"status":{"license":"creativeCommon"}}]})";
// Eight bytes of PNG signature and six of filler make the 14. The content is no real picture, so a
// test that uploads it depends on the signature or file name being enough for the client.
const std::string kPng("\x89PNG\r\n\x1a\n-image", 14);

// Adds a complete form, a healthy set of answers for creation and real thumbnail files to the API
// suite. Tests start from these and change only what they are about.
class YouTubeWritingTest : public YouTubeApiSuite
{
protected:
    // Upper-case privacy is deliberate: the requests are expected to carry "unlisted". No
    // category, start time or thumbnail is set here, so the category has to come from the video
    // that is read back, and creation picks its own start.
    YouTubeBroadcastMetadata Metadata() const
    {
        YouTubeBroadcastMetadata metadata;
        metadata.title = L"Show";
        metadata.description = L"About";
        metadata.tags = L"live,music";
        metadata.privacyStatus = L"UNLISTED";
        metadata.madeForKids = true;
        metadata.latencyPreference = L"low";
        metadata.adsSchedule = L"none";
        return metadata;
    }

    // Everything a creation reaches answers as a healthy platform would.
    void HealthyCreation()
    {
        On("POST", kCreate, {Json(200, BroadcastResource("b1", "created"))});
        On("GET", kAdsCheck, {Json(200, kEligible)});
        On("PUT", kAdsWrite, {Json(200, "{}")});
        On("GET", kVideoRead, {Json(200, kVideo)});
        On("PUT", kVideoWrite, {Json(200, "{}")});
        On("POST", kThumbnail, {Json(200, "{}")});
        On("DELETE", kDelete, {Json(204, "")});
    }

    std::wstring ThumbnailFile(const std::string& name, const std::string& bytes)
    {
        const std::filesystem::path path = folder_.Path() / name;
        // Binary mode keeps the line-ending bytes of kPng from being translated on Windows, where
        // the upload would otherwise differ from the constant. The stream is a temporary, so it is
        // flushed and closed at the end of this statement, before the client opens the path.
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path.wstring();
    }

    Orvex::Tests::TemporaryFolder folder_;
};

TEST_F(YouTubeWritingTest, CreationWritesTheBroadcastItsAdsVideoAndThumbnail)
{
    // A step of zero freezes the clock. The expected times put it at 2027-01-15T08:00:00Z, which
    // makes the default start exactly 08:01:00.
    const SteppingClock clock(0);
    HealthyCreation();
    YouTubeBroadcastMetadata metadata = Metadata();
    // The angle brackets and outer spaces are dropped, giving "Show 1" in both the broadcast and
    // the video write. This is the change that raises the kAdapted warning below.
    metadata.title = L" Show <1> ";
    // Latency is matched without regard to case or the underscore, so this becomes "ultraLow".
    metadata.latencyPreference = L"Ultra_Low";
    metadata.adsSchedule = L"high";
    metadata.enableDvr = false;
    metadata.projection360 = true;
    // The spaces around the path must be trimmed before the file is opened, otherwise the creation
    // would be refused as a missing thumbnail.
    metadata.thumbnailPath = L"  " + ThumbnailFile("cover.png", kPng) + L" ";
    const YouTubeBroadcastMetadata original = metadata;
    YouTubeBroadcastSummary summary;
    std::wstring error = L"stale";
    ASSERT_TRUE(Client().CreateBroadcast(L"tok-1", metadata, summary, error)) << Narrow(error);
    EXPECT_EQ(error, L"");

    // The order matters as much as the set of calls. Ads are checked before they are written, the
    // video is read before it is written because its category and licence are sent back, and the
    // thumbnail goes last.
    EXPECT_EQ(Calls(), (std::vector<std::string>{std::string("POST ") + kCreate, std::string("GET ") + kAdsCheck + "b1",
                                                 std::string("PUT ") + kAdsWrite,
                                                 std::string("GET ") + kVideoRead + "b1",
                                                 std::string("PUT ") + kVideoWrite,
                                                 std::string("POST ") + kThumbnail + "videoId=b1&uploadType=media"}));
    // An empty scheduled start is one minute from now and lets the platform start it.
    EXPECT_EQ(BodyOf("POST", kCreate),
              R"({"snippet":{"title":"Show 1","description":"About","scheduledStartTime":"2027-01-15T08:01:00Z"},)"
              R"("status":{"privacyStatus":"unlisted","selfDeclaredMadeForKids":true},"contentDetails":)"
              R"({"enableDvr":false,"enableAutoStart":true,"enableAutoStop":true,"monitorStream":)"
              R"({"enableMonitorStream":false},"latencyPreference":"ultraLow","projection":"360"}})");
    // Switching ads on needs the monetization status as well as the schedule, and the lower-case
    // form value "high" is sent as "HIGH".
    EXPECT_EQ(BodyOf("PUT", kAdsWrite),
              R"({"id":"b1","monetizationDetails":{"adsMonetizationStatus":"on","cuepointSchedule":)"
              R"({"enabled":true,"ytOptimizedCuepointConfig":"HIGH"}}})");
    // The form has no category, so 20 comes from kVideo, as does the licence. That answer has no
    // embeddable or publicStatsViewable, so both fall back to true.
    EXPECT_EQ(BodyOf("PUT", kVideoWrite),
              R"({"id":"b1","snippet":{"title":"Show 1","description":"About","categoryId":"20","tags":)"
              R"(["live","music"]},"status":{"privacyStatus":"unlisted","embeddable":true,"license":)"
              R"("creativeCommon","publicStatsViewable":true,"selfDeclaredMadeForKids":true}})");
    const auto requests = Requests();
    // The thumbnail is the last call and its body is the raw file bytes, not JSON or a multipart
    // form; the content type names the image kind.
    EXPECT_EQ(requests.back().body, kPng);
    EXPECT_EQ(requests.back().Values("Content-Type"), std::vector<std::string>{"image/png"});
    EXPECT_EQ(requests.front().Values("Content-Type"), std::vector<std::string>{"application/json; charset=utf-8"});

    EXPECT_EQ(summary.broadcastId, L"b1");
    EXPECT_EQ(summary.lifeCycleStatus, L"created");
    EXPECT_EQ(summary.adsCuepointSchedule, L"high");
    EXPECT_EQ(summary.categoryId, L"20");
    EXPECT_EQ(summary.tags, L"live,music");
    EXPECT_EQ(summary.description, L"About");
    EXPECT_TRUE(summary.madeForKids);
    EXPECT_EQ(summary.warning, kAdapted);
    EXPECT_EQ(metadata.title, original.title) << "the caller's record is never changed";
}

// Covers how the latency and start fields of the form are normalised. A start that is given is
// trimmed but otherwise sent as typed, offset included, and turns automatic start off; an empty
// one becomes a minute from now with automatic start on.
TEST_F(YouTubeWritingTest, LatencyAndScheduleAsSent)
{
    const SteppingClock clock(0);
    struct Case
    {
        std::wstring latency;
        std::wstring start;
        std::string latencySent;
        std::string startSent;
        bool autoStart;
    };
    // "high" and an empty latency both end up as "normal". The third row is one second after the
    // frozen clock, the nearest start that still counts as the future; the refusal test covers the
    // current second itself.
    const std::vector<Case> cases{
        {L"ULTRALOW", L"", "ultraLow", "2027-01-15T08:01:00Z", true},
        {L" low ", L" 2030-05-06T07:08:09+02:00 ", "low", "2030-05-06T07:08:09+02:00", false},
        {L"high", L"2027-01-15T08:00:01Z", "normal", "2027-01-15T08:00:01Z", false},
        {L"", L"", "normal", "2027-01-15T08:01:00Z", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Narrow(c.latency + L"|" + c.start));
        // Starts the case with no earlier traffic, since BodyOf would otherwise have the creations
        // of previous rows to choose from. The answers are scripted again after it for the same
        // reason.
        SetUp();
        HealthyCreation();
        YouTubeBroadcastMetadata metadata = Metadata();
        metadata.latencyPreference = c.latency;
        metadata.scheduledStartTime = c.start;
        YouTubeBroadcastSummary summary;
        std::wstring error;
        ASSERT_TRUE(Client().CreateBroadcast(L"tok-1", metadata, summary, error)) << Narrow(error);
        const std::string body = BodyOf("POST", kCreate);
        EXPECT_NE(body.find("\"latencyPreference\":\"" + c.latencySent + "\""), std::string::npos) << body;
        EXPECT_NE(body.find("\"scheduledStartTime\":\"" + c.startSent + "\""), std::string::npos) << body;
        EXPECT_NE(body.find(std::string("\"enableAutoStart\":") + (c.autoStart ? "true" : "false")), std::string::npos)
            << body;
        // Normalising latency or start time is not reported to the user; the adjustment warning
        // concerns the broadcast's text.
        EXPECT_EQ(summary.warning, L"");
        TearDown();
    }
}

// The rows are checks that run before the first request. By then the summary has already been
// reset, so an old broadcast id must be gone even though nothing was sent.
TEST_F(YouTubeWritingTest, CreationRefusesBeforeSendingAnything)
{
    const SteppingClock clock(0);
    const std::wstring_view future = L"Choose a future date and time for the scheduled broadcast.";
    struct Case
    {
        const char* name;
        std::wstring token;
        std::wstring title;
        std::wstring start;
        std::wstring thumbnail;
        std::wstring_view message;
    };
    // The start has to be strictly later than now, so 08:00:00 against a clock at 08:00:00 is
    // refused. A time without a zone is refused too, although 2030 is well ahead, because it does
    // not name a definite moment. All four bad starts share one message.
    const std::vector<Case> cases{
        {"no token", L"", L"Show", L"", L"", L"YouTube account needs to be reconnected."},
        {"no title", L"tok-1", L" \t", L"", L"", L"Broadcast title is required."},
        {"the current second", L"tok-1", L"Show", L"2027-01-15T08:00:00Z", L"", future},
        {"in the past", L"tok-1", L"Show", L"2020-01-01T00:00:00Z", L"", future},
        {"no zone", L"tok-1", L"Show", L"2030-01-01T00:00:00", L"", future},
        {"not a time", L"tok-1", L"Show", L"tomorrow", L"", future},
        {"thumbnail of another kind", L"tok-1", L"Show", L"", ThumbnailFile("cover.gif", "GIF89a"),
         L"Choose a JPEG or PNG thumbnail image."},
        {"thumbnail missing", L"tok-1", L"Show", L"", (folder_.Path() / "gone.png").wstring(),
         L"The selected thumbnail is no longer available. Choose another image."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        YouTubeBroadcastMetadata metadata = Metadata();
        metadata.title = c.title;
        metadata.scheduledStartTime = c.start;
        metadata.thumbnailPath = c.thumbnail;
        YouTubeBroadcastSummary summary;
        summary.broadcastId = L"old";
        std::wstring error;
        EXPECT_FALSE(Client().CreateBroadcast(c.token, metadata, summary, error));
        EXPECT_EQ(error, c.message);
        EXPECT_EQ(summary.broadcastId, L"");
    }
    // Checked once after the loop, which works because this test does not call SetUp between rows:
    // a request from any row would still be recorded.
    EXPECT_TRUE(Requests().empty());
}

// The ads value is checked ahead of everything that touches the summary, for both creation and
// update, so a caller's summary survives this refusal and not the others.
TEST_F(YouTubeWritingTest, AnAdsValueOutsideTheFourIsRefusedBeforeTheSummaryIsReset)
{
    // Unlike latency, the ads value must match exactly: a capital letter, a trailing space or an
    // empty string is refused rather than corrected.
    for (const std::wstring& ads : {std::wstring(L"Low"), std::wstring(L"none "), std::wstring(L"")})
    {
        YouTubeBroadcastMetadata metadata = Metadata();
        metadata.adsSchedule = ads;
        YouTubeBroadcastSummary summary;
        summary.broadcastId = L"kept";
        std::wstring error;
        EXPECT_FALSE(Client().CreateBroadcast(L"tok-1", metadata, summary, error));
        EXPECT_EQ(error, L"Select a valid live ads option.");
        EXPECT_EQ(summary.broadcastId, L"kept");
        // Both calls give the same message, so it is cleared to prove that the update sets it
        // itself.
        error.clear();
        EXPECT_FALSE(Client().UpdateBroadcast(L"tok-1", L"b1", metadata, summary, error));
        EXPECT_EQ(error, L"Select a valid live ads option.");
        EXPECT_EQ(summary.broadcastId, L"kept");
    }
    EXPECT_TRUE(Requests().empty());
}

// Asking for ads on an ineligible channel is not an error. The creation goes on without the ads
// write, and the summary reports "none" instead of the "high" that was asked for, so the caller
// can see what was really applied.
TEST_F(YouTubeWritingTest, AChannelThatCannotRunAdsGetsItsBroadcastWithoutThem)
{
    HealthyCreation();
    On("GET", kAdsCheck, {Json(200, kNotEligible)});
    YouTubeBroadcastMetadata metadata = Metadata();
    metadata.adsSchedule = L"high";
    YouTubeBroadcastSummary summary;
    std::wstring error;
    ASSERT_TRUE(Client().CreateBroadcast(L"tok-1", metadata, summary, error)) << Narrow(error);
    EXPECT_EQ(summary.adsCuepointSchedule, L"none");
    EXPECT_EQ(CountOf("PUT", kAdsWrite), 0u);

    // "none" asks nothing about ads at all.
    SetUp();
    HealthyCreation();
    metadata.adsSchedule = L"none";
    ASSERT_TRUE(Client().CreateBroadcast(L"tok-1", metadata, summary, error)) << Narrow(error);
    EXPECT_EQ(CountOf("GET", kAdsCheck), 0u);
}

// Breaks creation one step at a time. Once the platform has returned an id, a failure must be
// followed by one deletion, and the error tells the user about a leftover broadcast only if that
// deletion failed as well.
TEST_F(YouTubeWritingTest, ACreationThatCannotBeCompletedDeletesTheBroadcast)
{
    struct Case
    {
        const char* name;
        // Runs after HealthyCreation and replaces the answer of the one step that is to fail.
        std::function<void(YouTubeWritingTest&)> script;
        // A 404 counts as success here: the broadcast is already gone, so no cleanup text is
        // added. A 500 means it may still exist, and the text is added.
        unsigned deleteStatus;
        std::wstring message;
        std::size_t deletes;
    };
    const std::wstring adsFailed =
        L"Live ads could not be applied. Check that your channel is eligible for monetization and try again.";
    const std::wstring adsCleanup =
        L" The unused broadcast could not be removed. Remove it from YouTube Studio before trying again.";
    // A failed ads write always gives the fixed ads message, while video and thumbnail failures
    // pass on the platform's own message and fall back to a fixed text if there is none. In the
    // unreadable check, "{}" and the space fill offsets 0 to 2, so the stray "x" is reported at
    // offset 3. The last row has no id to delete by, hence zero deletions and no cleanup text even
    // with a 500 scripted.
    const std::vector<Case> cases{
        {"ads refused", [](YouTubeWritingTest& t) { t.On("PUT", kAdsWrite, {Json(403, R"({"message":"No ads"})")}); },
         204, adsFailed, 1},
        {"ads refused, deletion too", [](YouTubeWritingTest& t) { t.On("PUT", kAdsWrite, {Json(500, "")}); }, 500,
         adsFailed + adsCleanup, 1},
        {"ads check unreadable", [](YouTubeWritingTest& t) { t.On("GET", kAdsCheck, {Json(200, "{} x")}); }, 204,
         L"JSON payload contains trailing data. Offset 3.", 1},
        {"broadcast gone before its ads", [](YouTubeWritingTest& t) { t.On("GET", kAdsCheck, {Json(200, "[]")}); }, 404,
         L"The selected YouTube broadcast is no longer available.", 1},
        {"video details refused", [](YouTubeWritingTest& t)
         { t.On("PUT", kVideoWrite, {Json(400, R"({"error":{"message":"Invalid category."}})")}); }, 404,
         L"Invalid category.", 1},
        {"video details refused without a message",
         [](YouTubeWritingTest& t) { t.On("PUT", kVideoWrite, {Json(400, "")}); }, 500,
         L"Some YouTube video details could not be saved. Try again." + std::wstring(kCleanup), 1},
        {"no category anywhere",
         [](YouTubeWritingTest& t) { t.On("GET", kVideoRead, {Json(200, R"({"items":[{"id":"b1","snippet":{}}]})")}); },
         204, L"Select a broadcast category and try again.", 1},
        {"thumbnail refused, deletion too",
         [](YouTubeWritingTest& t) { t.On("POST", kThumbnail, {Json(400, R"({"error":{"message":"Too big."}})")}); },
         500, L"Too big." + std::wstring(kCleanup), 1},
        {"creation answer without an id", [](YouTubeWritingTest& t)
         { t.On("POST", kCreate, {Json(200, R"({"snippet":{"title":"x"}})")}); }, 500,
         L"YouTube returned an unreadable broadcast response.", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetUp();
        HealthyCreation();
        c.script(*this);
        // Has to follow HealthyCreation, whose 204 it replaces. The refusal message in the body
        // must not reach the user; the errors compared below do not contain it.
        On("DELETE", kDelete, {Json(c.deleteStatus, R"({"error":{"message":"Deletion refused."}})")});
        YouTubeBroadcastMetadata metadata = Metadata();
        metadata.adsSchedule = L"medium";
        metadata.thumbnailPath = ThumbnailFile("cover.png", kPng);
        YouTubeBroadcastSummary summary;
        std::wstring error;
        EXPECT_FALSE(Client().CreateBroadcast(L"tok-1", metadata, summary, error));
        EXPECT_EQ(error, c.message);
        EXPECT_EQ(summary.broadcastId, L"");
        // In the video and thumbnail rows the ads write has already succeeded, yet the summary
        // must not show "medium", because the broadcast those ads belonged to is being discarded.
        EXPECT_EQ(summary.adsCuepointSchedule, L"none");
        EXPECT_EQ(CountOf("DELETE", std::string(kDelete) + "b1"), c.deletes);
        // The deletion is the last call, so no further step is tried once one has failed. In the
        // row without an id the last call is the creation itself.
        EXPECT_EQ(Calls().back().starts_with("DELETE"), c.deletes == 1);
        TearDown();
    }
}

// A new broadcast's video may not be readable at once, so creation retries the read until a
// deadline. Here it never turns up, and the broadcast is removed just as after an outright
// failure.
TEST_F(YouTubeWritingTest, ANewVideoThatNeverAppearsDeletesTheBroadcast)
{
    // Each clock read moves on by 500 ms, so every attempt still has that long to run.
    const SteppingClock clock(500);
    HealthyCreation();
    // The one scripted answer serves every attempt, so the count below reflects when the client
    // stops and not when the script runs out.
    On("GET", kVideoRead, {Json(404, "{}")});
    YouTubeBroadcastSummary summary;
    std::wstring error;
    EXPECT_FALSE(Client().CreateBroadcast(L"tok-1", Metadata(), summary, error));
    EXPECT_EQ(error, L"YouTube is still preparing the new broadcast. Try starting again shortly.");
    EXPECT_EQ(CountOf("DELETE", std::string(kDelete) + "b1"), 1u);
    // An attempt every 1.5 s of this clock while the 15 s last; none once the last
    // pause has reached the deadline.
    EXPECT_EQ(CountOf("GET", kVideoRead), 10u);
    EXPECT_EQ(CountOf("PUT", kVideoWrite), 0u);
}

// Calls the video write directly with a video resource already parsed. Writing a part replaces it
// as a whole, so values the form does not offer must be sent back as they were or the update would
// reset them.
TEST_F(YouTubeWritingTest, VideoDetailsSendTheCurrentValuesOfWhatTheClientDoesNotEdit)
{
    struct Case
    {
        const char* name;
        std::string video;
        std::string status;
    };
    const std::string fixed = R"("privacyStatus":"private",)";
    // The "License" key is found despite its capital, so names are matched without regard to case.
    // A value of the wrong type or an empty licence falls back to the default.
    // containsSyntheticMedia is sent only if the video has the field; the string "yes" then
    // becomes false.
    const std::vector<Case> cases{
        {"no status", R"({"id":"b1"})",
         fixed + R"("embeddable":true,"license":"youtube","publicStatsViewable":true,"selfDeclaredMadeForKids":false)"},
        {"current values kept",
         R"({"status":{"embeddable":false,"License":"creativeCommon","publicStatsViewable":false,)"
         R"("containsSyntheticMedia":true}})",
         fixed + R"("embeddable":false,"license":"creativeCommon","publicStatsViewable":false,)"
                 R"("selfDeclaredMadeForKids":false,"containsSyntheticMedia":true)"},
        {"values of other kinds", R"({"status":{"embeddable":"no","license":"","containsSyntheticMedia":"yes"}})",
         fixed + R"("embeddable":true,"license":"youtube","publicStatsViewable":true,"selfDeclaredMadeForKids":false,)"
                 R"("containsSyntheticMedia":false)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetUp();
        On("PUT", kVideoWrite, {Json(200, "{}")});
        JsonValue video;
        std::wstring parseError;
        ASSERT_TRUE(ParseJson(c.video, video, parseError, kDefaultJsonMaxBytes));
        YouTubeBroadcastMetadata metadata;
        metadata.title = L" Quote \" ";
        // Commas, semicolons and line breaks all separate tags. The pieces are "live", "Live",
        // "music" and blanks; blanks are dropped and "Live" repeats "live" apart from case, so the
        // first spelling stays and two tags are sent.
        metadata.tags = L"live, Live;music\r\n;\n ";
        metadata.categoryId = L" ";
        std::wstring error;
        // The blank category in the form gives way to the fallback argument, 22. The id in the
        // body comes from the "v 1" argument, not from the resource, whose first row says "b1".
        ASSERT_TRUE(YT::UpdateVideoMetadata(L"tok-1", L"v 1", metadata, video, L"22", error)) << Narrow(error);
        EXPECT_EQ(BodyOf("PUT", kVideoWrite),
                  R"({"id":"v 1","snippet":{"title":"Quote \"","description":"","categoryId":"22","tags":)"
                  R"(["live","music"]},"status":{)" +
                      c.status + "}}");
        TearDown();
    }

    SetUp();
    JsonValue video;
    YouTubeBroadcastMetadata metadata;
    std::wstring error;
    // With neither a form category nor a fallback the write is refused. No PUT has been scripted
    // at this point, so the refusal comes from the client's own check.
    EXPECT_FALSE(YT::UpdateVideoMetadata(L"tok-1", L"v1", metadata, video, L"", error));
    EXPECT_EQ(error, L"Select a broadcast category and try again.");
    metadata.categoryId = L"10";
    metadata.tags = L" ";
    On("PUT", kVideoWrite, {Json(500, "")});
    EXPECT_FALSE(YT::UpdateVideoMetadata(L"tok-1", L"v1", metadata, video, L"", error));
    EXPECT_EQ(error, L"Some YouTube video details could not be saved. Try again.");
    // Blank tags are sent as an empty array and not left out, which is what clears tags the video
    // had before.
    EXPECT_NE(BodyOf("PUT", kVideoWrite).find(R"("categoryId":"10","tags":[])"), std::string::npos);
}

// Adds the answers an update needs, built around the broadcast that is already there, since its
// current ads, schedule and settings decide what the update sends.
class YouTubeUpdateTest : public YouTubeWritingTest
{
protected:
    void HealthyUpdate(const std::string& existing)
    {
        On("GET", kLoad, {Json(200, Listed(existing))});
        On("GET", kVideoRead, {Json(200, kVideo)});
        On("PUT", kUpdate, {Json(200, BroadcastResource("b1", "ready"))});
        On("GET", kAdsCheck, {Json(200, kEligible)});
        On("PUT", kAdsWrite, {Json(200, "{}")});
        On("PUT", kVideoWrite, {Json(200, "{}")});
        On("POST", kThumbnail, {Json(200, "{}")});
    }

    // The snippet text is spliced in right after the title, so it must be empty or begin with a
    // comma. The ads text stands as a whole JSON value. Latency, DVR and projection are chosen to
    // differ from the form in Metadata().
    static std::string Existing(const std::string& snippet, const std::string& ads)
    {
        return R"({"id":"b1","snippet":{"title":"Old")" + snippet +
               R"(},"status":{"lifeCycleStatus":"ready"},"contentDetails":{"latencyPreference":"ultraLow",)"
               R"("enableDvr":false,"projection":"360"},"monetizationDetails":{"cuepointSchedule":)" +
               ads + "}}";
    }
};

// The broadcast and its video are both read before the first write, so a missing item or category
// is found while nothing has changed yet.
TEST_F(YouTubeUpdateTest, UpdateWritesTheBroadcastThenItsDetails)
{
    HealthyUpdate(Existing(R"(,"scheduledStartTime":"2030-01-01T10:00:00Z","scheduledEndTime":"2030-01-01T12:00:00Z")",
                           R"({"enabled":true,"ytOptimizedCuepointConfig":"HIGH"})"));
    YouTubeBroadcastMetadata metadata = Metadata();
    metadata.adsSchedule = L"high";
    metadata.categoryId = L" 27 ";
    YouTubeBroadcastSummary summary;
    std::wstring error = L"stale";
    ASSERT_TRUE(Client().UpdateBroadcast(L"tok-1", L" b1 ", metadata, summary, error)) << Narrow(error);
    EXPECT_EQ(error, L"");
    // The same ads as the broadcast has: nothing asked about ads.
    EXPECT_EQ(Calls(), (std::vector<std::string>{std::string("GET ") + kLoad + "b1",
                                                 std::string("GET ") + kVideoRead + "b1", std::string("PUT ") + kUpdate,
                                                 std::string("PUT ") + kVideoWrite}));
    // No new start: the existing one and its end go back.
    EXPECT_EQ(BodyOf("PUT", kUpdate),
              R"({"id":"b1","snippet":{"title":"Show","description":"About","scheduledStartTime":)"
              R"("2030-01-01T10:00:00Z","scheduledEndTime":"2030-01-01T12:00:00Z"},"status":)"
              R"({"privacyStatus":"unlisted","selfDeclaredMadeForKids":true}})");
    EXPECT_NE(BodyOf("PUT", kVideoWrite).find(R"("categoryId":"27")"), std::string::npos);
    EXPECT_EQ(summary.broadcastId, L"b1");
    EXPECT_EQ(summary.adsCuepointSchedule, L"high");
    // The form says "low", but the update sends no content details, so the summary has to show the
    // settings the broadcast already had.
    EXPECT_EQ(summary.latencyPreference, L"ultraLow");
    EXPECT_FALSE(summary.enableDvr);
    EXPECT_TRUE(summary.projection360);
    // The form's category, once trimmed, takes precedence over the 20 read from the video.
    EXPECT_EQ(summary.categoryId, L"27");
    EXPECT_EQ(summary.tags, L"live,music");
    EXPECT_EQ(summary.warning, L"");
}

// Compares the payload for thin or odd resources. Without a start in the form or the broadcast an
// empty string is sent, whereas an empty or missing end is left out. An id that is not a string
// becomes empty, and the unknown privacy "secret" falls back to "private", the least public
// choice.
TEST_F(YouTubeUpdateTest, UpdatePayloadTable)
{
    struct Case
    {
        const char* name;
        std::string existing;
        std::wstring start;
        // Includes the brace that closes the snippet, so each row fixes exactly where the snippet
        // ends.
        std::string snippetTail;
    };
    const std::vector<Case> cases{
        {"new start, no end", R"({"id":"b1","snippet":{"scheduledStartTime":"2030-01-01T10:00:00Z"}})",
         L" 2031-02-03T04:05:06Z ", R"(,"scheduledStartTime":"2031-02-03T04:05:06Z"})"},
        {"nothing scheduled", R"({"id":"b1","snippet":{"scheduledEndTime":""}})", L"",
         R"(,"scheduledStartTime":""})"},
        {"no snippet, id of another kind", R"({"id":7})", L"", R"(,"scheduledStartTime":""})"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        JsonValue broadcast;
        std::wstring parseError;
        ASSERT_TRUE(ParseJson(c.existing, broadcast, parseError, kDefaultJsonMaxBytes));
        YouTubeBroadcastMetadata metadata = Metadata();
        metadata.scheduledStartTime = c.start;
        metadata.privacyStatus = L"secret";
        metadata.madeForKids = false;
        const std::string id = c.existing.find("\"id\":7") != std::string::npos ? "" : "b1";
        EXPECT_EQ(YT::BuildUpdateBroadcastPayload(broadcast, metadata),
                  R"({"id":")" + id + R"(","snippet":{"title":"Show","description":"About")" + c.snippetTail +
                      R"(,"status":{"privacyStatus":"private","selfDeclaredMadeForKids":false}})");
    }
}

TEST_F(YouTubeUpdateTest, AdsChangesOnlyWhenTheValueDiffers)
{
    HealthyUpdate(Existing("", R"({"enabled":true,"ytOptimizedCuepointConfig":"HIGH"})"));
    YouTubeBroadcastMetadata metadata = Metadata();
    metadata.adsSchedule = L"none";
    YouTubeBroadcastSummary summary;
    std::wstring error;
    ASSERT_TRUE(Client().UpdateBroadcast(L"tok-1", L"b1", metadata, summary, error)) << Narrow(error);
    // Switching ads off sends only the disabled schedule; the monetization status that accompanies
    // switching on is absent.
    EXPECT_EQ(BodyOf("PUT", kAdsWrite), R"({"id":"b1","monetizationDetails":{"cuepointSchedule":{"enabled":false}}})");
    EXPECT_EQ(summary.adsCuepointSchedule, L"none");

    // A failed ads step fails the update, which keeps what was written.
    SetUp();
    HealthyUpdate(Existing("", R"({"enabled":false})"));
    On("PUT", kAdsWrite, {Json(400, R"({"message":"not allowed"})")});
    metadata.adsSchedule = L"low";
    EXPECT_FALSE(Client().UpdateBroadcast(L"tok-1", L"b1", metadata, summary, error));
    EXPECT_EQ(error, L"Live ads could not be applied. Check that your channel is eligible for monetization and try "
                     L"again.");
    // Unlike a failed creation, the id stays, because the broadcast exists and its main fields
    // have been saved. The ads value remains "none", the state the broadcast was loaded with.
    EXPECT_EQ(summary.broadcastId, L"b1");
    EXPECT_EQ(summary.adsCuepointSchedule, L"none");
    // Ads are written before the video details, so a failure there stops the update before the
    // video is touched.
    EXPECT_EQ(CountOf("PUT", kVideoWrite), 0u);
}

// Once the broadcast and its ads are settled, a refused video or thumbnail no longer fails the
// update. It succeeds with a warning, and a refused video does not stop the thumbnail from being
// tried.
TEST_F(YouTubeUpdateTest, FailedDetailsAfterTheWriteBecomeWarnings)
{
    struct Case
    {
        const char* name;
        bool videoRefused;
        bool thumbnailRefused;
        bool adaptedTitle;
        std::wstring warning;
    };
    const std::wstring details =
        L"The broadcast was updated, but some video details were not applied. Edit the broadcast to try those details "
        L"again.";
    const std::wstring thumbnail = L"Thumbnail too large.";
    // Refused video details give a fixed text and the platform's message is dropped, while a
    // refused thumbnail shows the platform's message. The warnings join in the order video,
    // thumbnail, adjusted text.
    const std::vector<Case> cases{
        {"video details", true, false, false, details},
        {"video details and adapted title", true, false, true, details + L" " + std::wstring(kAdapted)},
        {"thumbnail", false, true, false, thumbnail},
        {"all three in order", true, true, true, details + L" " + thumbnail + L" " + std::wstring(kAdapted)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetUp();
        HealthyUpdate(Existing("", R"({"enabled":false})"));
        if (c.videoRefused)
        {
            On("PUT", kVideoWrite, {Json(400, R"({"message":"Video details refused."})")});
        }
        if (c.thumbnailRefused)
        {
            On("POST", kThumbnail, {Json(400, R"({"message":"Thumbnail too large."})")});
        }
        YouTubeBroadcastMetadata metadata = Metadata();
        metadata.thumbnailPath = ThumbnailFile("cover.png", kPng);
        if (c.adaptedTitle)
        {
            // One character more than the 100 YouTube allows in a title, so the text has to be
            // adjusted.
            metadata.title = std::wstring(101, L'x');
        }
        YouTubeBroadcastSummary summary;
        std::wstring error = L"stale";
        EXPECT_TRUE(Client().UpdateBroadcast(L"tok-1", L"b1", metadata, summary, error));
        EXPECT_EQ(error, L"");
        EXPECT_EQ(summary.warning, c.warning);
        // The category is reported only if it was really written: 20 comes from the video that was
        // read, and a refused write leaves the field empty.
        EXPECT_EQ(summary.categoryId, c.videoRefused ? L"" : L"20");
        TearDown();
    }
}

// Everything that can fail ahead of the first write must leave the platform untouched and the
// summary reset. An empty item list means the broadcast is gone, whereas a bare array or an item
// without an id counts as unreadable, so the user gets different advice.
TEST_F(YouTubeUpdateTest, UpdateFailuresBeforeTheWriteChangeNothing)
{
    struct Case
    {
        const char* name;
        std::vector<TestNetwork::CannedResponse> load;
        std::vector<TestNetwork::CannedResponse> video;
        std::wstring category;
        std::wstring_view message;
    };
    const std::string existing = Listed(Existing("", R"({"enabled":false})"));
    const std::vector<Case> cases{
        {"load refused", {Json(500, R"({"error":{"message":"Backend error."}})")}, {}, L"",
         L"Backend error."},
        {"load refused without a message", {Json(500, "")}, {}, L"",
         L"The YouTube broadcast could not be loaded. Try again."},
        {"load unreadable", {Json(200, "[]")}, {}, L"", L"YouTube returned unreadable broadcast details."},
        {"broadcast gone", {Json(200, R"({"items":[]})")}, {}, L"",
         L"The selected YouTube broadcast is no longer available."},
        {"broadcast without an id", {Json(200, R"({"items":[{"snippet":{}}]})")}, {}, L"",
         L"YouTube returned unreadable broadcast details."},
        {"video gone", {Json(200, existing)}, {Json(404, "{}")}, L"",
         L"The selected YouTube broadcast is no longer available. Refresh the list and choose again."},
        {"no category", {Json(200, existing)}, {Json(200, R"({"items":[{"id":"b1","snippet":{}}]})")}, L" ",
         L"Select a broadcast category before updating."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetUp();
        On("GET", kLoad, c.load);
        On("GET", kVideoRead, c.video);
        YouTubeBroadcastMetadata metadata = Metadata();
        metadata.categoryId = c.category;
        YouTubeBroadcastSummary summary;
        summary.broadcastId = L"old";
        std::wstring error;
        EXPECT_FALSE(Client().UpdateBroadcast(L"tok-1", L"b1", metadata, summary, error));
        EXPECT_EQ(error, c.message);
        EXPECT_EQ(summary.broadcastId, L"");
        // The empty route matches every PUT, so this covers the broadcast, ads and video writes
        // together.
        EXPECT_EQ(CountOf("PUT", ""), 0u);
        TearDown();
    }

    SetUp();
    std::wstring error;
    YouTubeBroadcastSummary summary;
    EXPECT_FALSE(Client().UpdateBroadcast(L"tok-1", L" ", Metadata(), summary, error));
    EXPECT_EQ(error, L"Select a YouTube broadcast.");
    YouTubeBroadcastMetadata untitled = Metadata();
    untitled.title = L"  ";
    EXPECT_FALSE(Client().UpdateBroadcast(L"tok-1", L"b1", untitled, summary, error));
    EXPECT_EQ(error, L"Broadcast title is required.");
    EXPECT_FALSE(Client().UpdateBroadcast(L"", L"b1", Metadata(), summary, error));
    EXPECT_EQ(error, L"YouTube account needs to be reconnected.");
    EXPECT_TRUE(Requests().empty());
}

TEST(YouTubeWritingHelpers, WarningsJoinWithOneSpace)
{
    const std::vector<std::tuple<std::wstring, std::wstring, std::wstring>> cases{
        {L"", L"", L""}, {L"", L"A.", L"A."}, {L"A.", L"", L"A."}, {L"A.", L"B.", L"A. B."}};
    // Binds to a copy on purpose: AppendWarning changes its first argument in place, and the table
    // is const.
    for (auto [warning, text, joined] : cases)
    {
        YT::AppendWarning(warning, text);
        EXPECT_EQ(warning, joined);
    }
}

} // namespace

TEST(YouTubeJsonBody, WritesOneCompactObjectInTheOrderWrittenAndClosesWhatIsOpen)
{
    YT::JsonBodyWriter body;
    // The smallest 64-bit integer is written as a subtraction because its digits without the sign
    // do not fit a long long. "outer" and "inner" are left open deliberately: Finish has to close
    // both and then the root object.
    body.Text("id", L"b\u00e9\"1\"\x01")
        .Open("snippet")
        .Text("title", L"Line\nTwo\\")
        .TextArray("tags", {L"a", L"\"b\"", L"\u65e5"})
        .TextArray("none", {})
        .Close()
        .Utf8("license", "youtube\t")
        .Bool("yes", true)
        .Bool("no", false)
        .Integer("min", -9223372036854775807LL - 1)
        .Integer("count", 42)
        .Raw("raw", R"({"x":[1]})")
        .Open("outer")
        .Open("inner")
        .Bool("deep", true);
    EXPECT_EQ(body.Finish(), "{\"id\":\"b\xC3\xA9\\\"1\\\"\\u0001\",\"snippet\":{\"title\":\"Line\\nTwo\\\\\","
                             "\"tags\":[\"a\",\"\\\"b\\\"\",\"\xE6\x97\xA5\"],\"none\":[]},\"license\":\"youtube\\t\","
                             "\"yes\":true,\"no\":false,\"min\":-9223372036854775808,\"count\":42,"
                             "\"raw\":{\"x\":[1]},\"outer\":{\"inner\":{\"deep\":true}}}");

    YT::JsonBodyWriter empty;
    EXPECT_EQ(empty.Finish(), "{}");
    YT::JsonBodyWriter opened;
    // An object closed while empty must still be followed by a comma before the next member, and
    // one left open while empty must still be closed properly.
    opened.Open("a").Close().Open("b");
    EXPECT_EQ(opened.Finish(), R"({"a":{},"b":{}})");
}
