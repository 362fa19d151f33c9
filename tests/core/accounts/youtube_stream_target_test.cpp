/*
 * Checks how PrepareStreamTarget turns a chosen broadcast into an ingest address and a stream key.
 * It first reads the broadcast's ending settings and switches automatic ending on if needed, then
 * reads the binding. A bound stream is loaded and judged; without one a new stream is created and
 * bound, and deleted again if it proves unusable or the binding fails. Each table row scripts the
 * API answers by method and path and compares the recorded calls, so the order of requests is
 * checked along with the result. Rows call SetUp and TearDown themselves to start with fresh
 * scripts and records.
 */
#include "runtime/core/accounts/YouTubeOAuthClient.h"

#include "youtube_api_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Core::Security;
using namespace Orvex::Native::Core::Security::Testing;

// These paths stop where the id would follow, so one script serves any broadcast or stream. The
// full targets are put together again where the calls are compared.
constexpr const char* kEnding = "/liveBroadcasts?part=id,status,contentDetails&id=";
constexpr const char* kEnableEnding = "/liveBroadcasts?part=contentDetails";
constexpr const char* kBinding = "/liveBroadcasts?part=id,contentDetails,monetizationDetails&id=";
constexpr const char* kStreamRead = "/liveStreams?part=id,snippet,cdn,status&id=";
constexpr const char* kStreamCreate = "/liveStreams?part=id,snippet,cdn,contentDetails,status";
constexpr const char* kBind = "/liveBroadcasts/bind?";
constexpr const char* kStreamDelete = "/liveStreams?id=";
// Expected for a newly created stream whose answer lacks ingestion details or cannot be read.
constexpr std::wstring_view kUnusable = L"YouTube did not return usable stream ingestion details.";
// One sentence for three findings on a bound stream: it has another type, it no longer exists, or
// it has no key.
constexpr std::wstring_view kIncompatible = L"The selected YouTube broadcast uses an incompatible stream type. "
                                            L"Choose a matching output or create a new broadcast.";

// The state is put in quotes, while details goes in as raw JSON, so a caller passes a whole
// object, or "true" to build a malformed answer.
std::string EndingAnswer(const std::string& lifeCycle, const std::string& details)
{
    return R"({"items":[{"id":"b1","status":{"lifeCycleStatus":")" + lifeCycle + R"("},"contentDetails":)" + details +
           "}]}";
}

// An empty id gives an empty boundStreamId, which the client treats as no stream bound.
std::string BoundAnswer(const std::string& boundStreamId)
{
    return R"({"items":[{"id":"b1","contentDetails":{"boundStreamId":")" + boundStreamId + R"("}}]})";
}

// The ingestion argument is raw JSON and must be a complete object; the other two are placed
// between quotes without escaping.
std::string StreamResource(const std::string& id, const std::string& type, const std::string& ingestion)
{
    return R"({"id":")" + id + R"(","snippet":{"title":"Main","isDefaultStream":true},"cdn":{"ingestionType":")" +
           type + R"(","ingestionInfo":)" + ingestion + "}}";
}

// Holds both addresses under different schemes, so a test can tell which of the two was picked.
const std::string kRtmpIngestion =
    R"({"streamName":"key-1","ingestionAddress":"rtmp://a.example.test/live2","rtmpsIngestionAddress":"rtmps://a.example.test/live2"})";

class YouTubeStreamTargetTest : public YouTubeApiSuite
{
protected:
    // A broadcast with automatic ending on, bound to `stream` (none when empty).
    void ReadyBroadcast(const std::string& boundStreamId)
    {
        // Automatic ending is already on, so no PUT is expected and the tests that use this go
        // straight to the binding.
        On("GET", kEnding, {Json(200, EndingAnswer("ready", R"({"enableAutoStop":true})"))});
        On("GET", kBinding, {Json(200, BoundAnswer(boundStreamId))});
    }

    bool Prepare(YouTubeIngestionProtocol protocol, YouTubeLiveStreamTarget& target, std::wstring& error,
                 const std::wstring& title = L"Show")
    {
        // The target starts with a stale key and a true flag, so a failure that leaves old data
        // behind is noticed.
        target.streamKey = L"stale-key";
        target.streamCreated = true;
        // The id has spaces around it, and the recorded calls end in plain "b1", so it is trimmed
        // before use.
        return Client().PrepareStreamTarget(L"tok-1", L" b1 ", title, protocol, target, error);
    }
};

TEST_F(YouTubeStreamTargetTest, TheBoundStreamIsReusedWhenItFits)
{
    struct Case
    {
        const char* name;
        std::string type;
        std::string ingestion;
        YouTubeIngestionProtocol protocol;
        std::wstring address;
    };
    // For RTMP the secure address wins, then the plain one, then the primary ingest. For HLS the
    // plain field is taken even though a secure one is present. The type is compared without
    // regard to case, and an empty type is accepted for RTMP.
    const std::vector<Case> cases{
        {"both addresses: the secure one", "rtmp", kRtmpIngestion, YouTubeIngestionProtocol::Rtmp,
         L"rtmps://a.example.test/live2"},
        {"only the plain address", "RTMP", R"({"streamName":"key-1","ingestionAddress":"rtmp://b.example.test/x"})",
         YouTubeIngestionProtocol::Rtmp, L"rtmp://b.example.test/x"},
        {"no address: the primary ingest", "", R"({"streamName":"key-1"})", YouTubeIngestionProtocol::Rtmp,
         std::wstring(kPrimaryIngest)},
        {"hls", "HLS", kRtmpIngestion, YouTubeIngestionProtocol::Hls, L"rtmp://a.example.test/live2"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The framework has already called SetUp once, and after the last row TearDown runs a
        // second time. Both must therefore stand being called twice in a row.
        SetUp();
        // The id has a space in it: the request must carry "s%201", while the target keeps the id
        // as the service gave it.
        ReadyBroadcast("s 1");
        On("GET", kStreamRead, {Json(200, R"({"items":[)" + StreamResource("s 1", c.type, c.ingestion) + "]}")});
        YouTubeLiveStreamTarget target;
        std::wstring error;
        ASSERT_TRUE(Prepare(c.protocol, target, error)) << Narrow(error);
        EXPECT_EQ(target.ingestionAddress, c.address);
        EXPECT_EQ(target.streamKey, L"key-1");
        EXPECT_EQ(target.streamId, L"s 1");
        EXPECT_FALSE(target.streamCreated);
        // Automatic ending already on: no change; a reused stream keeps its binding.
        EXPECT_EQ(Calls(), (std::vector<std::string>{std::string("GET ") + kEnding + "b1",
                                                     std::string("GET ") + kBinding + "b1",
                                                     std::string("GET ") + kStreamRead + "s%201"}));
        TearDown();
    }
}

TEST_F(YouTubeStreamTargetTest, AutomaticEndingIsSwitchedOnWithEveryOtherSettingKept)
{
    struct Case
    {
        const char* name;
        std::string details;
        std::string sent;
    };
    // Known settings go back only with the right type, so "true" as a string and 360 as a
    // projection are dropped. Low latency is sent only when latencyPreference is absent; even a
    // null preference keeps it out, as the last row shows. The monitorStream object is always
    // sent, with false when its switch is missing or not a boolean. Names are matched without
    // regard to case and sent in their usual spelling, as with EnableEmbed.
    const std::vector<Case> cases{
        {"latency preference wins over low latency",
         R"({"enableAutoStop":false,"enableDvr":true,"EnableEmbed":false,"latencyPreference":"ultraLow",)"
         R"("enableLowLatency":true,"projection":"rectangular","monitorStream":{"enableMonitorStream":true,)"
         R"("broadcastStreamDelayMs":3000}})",
         R"({"id":"b1","contentDetails":{"enableAutoStop":true,"enableDvr":true,"enableEmbed":false,)"
         R"("latencyPreference":"ultraLow","projection":"rectangular","monitorStream":{"enableMonitorStream":true,)"
         R"("broadcastStreamDelayMs":3000}}})"},
        {"low latency without a preference",
         R"({"enableLowLatency":false,"enableAutoStart":true,"startWithSlate":false,"closedCaptionsType":"x\"y"})",
         R"({"id":"b1","contentDetails":{"enableAutoStop":true,"enableAutoStart":true,"startWithSlate":false,)"
         R"("closedCaptionsType":"x\"y","enableLowLatency":false,"monitorStream":{"enableMonitorStream":false}}})"},
        {"only booleans and strings go back",
         R"({"enableDvr":"true","projection":360,"latencyPreference":null,"enableLowLatency":true,)"
         R"("monitorStream":{"enableMonitorStream":"yes","broadcastStreamDelayMs":"5"}})",
         R"({"id":"b1","contentDetails":{"enableAutoStop":true,"monitorStream":{"enableMonitorStream":false}}})"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetUp();
        // "Created" with a capital still counts as a state in which the setting may be changed.
        On("GET", kEnding, {Json(200, EndingAnswer("Created", c.details))});
        On("PUT", kEnableEnding, {Json(200, R"({"id":"b1","contentDetails":{"enableAutoStop":true}})")});
        On("GET", kBinding, {Json(200, BoundAnswer("s1"))});
        On("GET", kStreamRead, {Json(200, R"({"items":[)" + StreamResource("s1", "rtmp", kRtmpIngestion) + "]}")});
        YouTubeLiveStreamTarget target;
        std::wstring error;
        ASSERT_TRUE(Prepare(YouTubeIngestionProtocol::Rtmp, target, error)) << Narrow(error);
        // The body is compared as text, so the order of the fields and the escaping of the quote
        // in closedCaptionsType are fixed as well.
        EXPECT_EQ(BodyOf("PUT", kEnableEnding), c.sent);
        ASSERT_GE(Calls().size(), 2u);
        // The change comes directly after the first read, before the binding is looked at.
        EXPECT_EQ(Calls()[1], std::string("PUT ") + kEnableEnding);
        TearDown();
    }
}

TEST_F(YouTubeStreamTargetTest, AutomaticEndingFailures)
{
    struct Case
    {
        const char* name;
        std::vector<TestNetwork::CannedResponse> read;
        std::vector<TestNetwork::CannedResponse> write;
        std::wstring_view message;
        // The number of PUT requests expected: 0 when the failure comes before the change, 1 when
        // the change itself fails.
        std::size_t writes;
    };
    // Expected when ending is off and the state does not allow a change, as with testing, live, or
    // a state that is missing.
    const std::wstring_view beforeStart =
        L"Enable automatic ending in YouTube Studio before starting this broadcast. An already-live broadcast must be "
        L"ended in YouTube Studio after its final video plays.";
    // The write is not trusted on its status alone: a 200 that still says enableAutoStop false
    // fails as unconfirmed, and a 200 without the broadcast fails as unreadable. An empty message
    // in a row asks only that some error text is set.
    const std::vector<Case> cases{
        {"testing", {Json(200, EndingAnswer("testing", "{}"))}, {}, beforeStart, 0},
        {"live", {Json(200, EndingAnswer("live", R"({"enableAutoStop":false})"))}, {}, beforeStart, 0},
        {"no state", {Json(200, R"({"items":[{"id":"b1","contentDetails":{}}]})")}, {}, beforeStart, 0},
        {"read refused", {Json(500, "")}, {}, L"YouTube broadcast ending could not be prepared. Try again.", 0},
        {"read refused with a message", {Json(403, R"({"error":{"message":"Forbidden."}})")}, {}, L"Forbidden.", 0},
        {"read not JSON", {Json(200, "nope")}, {}, L"", 0},
        {"broadcast gone", {Json(200, R"({"items":[]})")}, {},
         L"The selected YouTube broadcast is no longer available.", 0},
        {"no content details", {Json(200, R"({"items":[{"id":"b1","contentDetails":true}]})")}, {},
         L"YouTube returned incomplete broadcast settings. Refresh and try again.", 0},
        {"change refused", {Json(200, EndingAnswer("ready", "{}"))}, {Json(400, "")},
         L"YouTube automatic ending could not be enabled. Enable it in YouTube Studio before starting.", 1},
        {"change not confirmed", {Json(200, EndingAnswer("ready", "{}"))},
         {Json(200, R"({"id":"b1","contentDetails":{"enableAutoStop":false}})")},
         L"YouTube did not confirm automatic ending. Enable it in YouTube Studio before starting.", 1},
        {"change answer unreadable", {Json(200, EndingAnswer("ready", "{}"))}, {Json(200, "{}")},
         L"YouTube returned an unreadable broadcast response.", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetUp();
        On("GET", kEnding, c.read);
        On("PUT", kEnableEnding, c.write);
        YouTubeLiveStreamTarget target;
        std::wstring error;
        EXPECT_FALSE(Prepare(YouTubeIngestionProtocol::Rtmp, target, error));
        if (!c.message.empty())
        {
            EXPECT_EQ(error, c.message);
        }
        else
        {
            EXPECT_FALSE(error.empty());
        }
        EXPECT_EQ(target.streamKey, L"");
        EXPECT_FALSE(target.streamCreated);
        EXPECT_EQ(CountOf("PUT", kEnableEnding), c.writes);
        // The binding is not read after any of these failures, so no stream can be created for a
        // broadcast that would not end by itself.
        EXPECT_EQ(CountOf("GET", kBinding), 0u);
        TearDown();
    }
}

TEST_F(YouTubeStreamTargetTest, ABroadcastWithoutAStreamGetsANewOneBoundToIt)
{
    // The title is trimmed and its quotes are escaped in the JSON. A title of spaces alone drops
    // the "for" part of the sentence.
    const std::vector<std::pair<std::wstring, std::string>> cases{
        {L" Show \"1\" ", "Stream generated by Orvex for Show \\\"1\\\"."},
        {L"   ", "Stream generated by Orvex."},
    };
    for (const auto& [title, description] : cases)
    {
        SCOPED_TRACE(description);
        SetUp();
        ReadyBroadcast("");
        On("POST", kStreamCreate,
           {Json(200, StreamResource("s-new", "hls", R"({"streamName":"key-2","ingestionAddress":"https://h/x"})"))});
        On("POST", kBind, {Json(200, "{}")});
        YouTubeLiveStreamTarget target;
        std::wstring error;
        ASSERT_TRUE(Prepare(YouTubeIngestionProtocol::Hls, target, error, title)) << Narrow(error);
        EXPECT_EQ(target.ingestionAddress, L"https://h/x");
        EXPECT_EQ(target.streamKey, L"key-2");
        EXPECT_EQ(target.streamId, L"s-new");
        EXPECT_TRUE(target.streamCreated);
        // The ingestion type follows the requested protocol, and the stream is created as not
        // reusable. Whole-text comparison fixes the field order too.
        EXPECT_EQ(BodyOf("POST", kStreamCreate),
                  R"({"snippet":{"title":"Orvex Default Stream","description":")" + description +
                      R"("},"cdn":{"frameRate":"variable","ingestionType":"hls","resolution":"variable"},)"
                      R"("contentDetails":{"isReusable":false}})");
        // The stream must exist before it can be bound, since the bind call carries the new id.
        // The created stream's details come from the POST answer, so there is no read in between.
        EXPECT_EQ(Calls(), (std::vector<std::string>{
                               std::string("GET ") + kEnding + "b1", std::string("GET ") + kBinding + "b1",
                               std::string("POST ") + kStreamCreate,
                               std::string("POST ") + kBind + "part=id,contentDetails,status&id=b1&streamId=s-new"}));
        TearDown();
    }
}

TEST_F(YouTubeStreamTargetTest, AStreamThatCannotBeUsedIsRefusedAndAnUnusedNewOneDeleted)
{
    struct Case
    {
        const char* name;
        // An empty id sends the row down the path that creates a stream; otherwise the bound
        // stream is read and nothing is created.
        std::string bound;
        std::vector<TestNetwork::CannedResponse> streamRead;
        std::vector<TestNetwork::CannedResponse> streamCreate;
        std::vector<TestNetwork::CannedResponse> bind;
        YouTubeIngestionProtocol protocol;
        std::wstring_view message;
        // The created stream that is removed again, when any.
        std::string deleted;
    };
    const auto created = [](const std::string& ingestion)
    { return std::vector{YouTubeApiSuite::Json(200, StreamResource("s-new", "rtmp", ingestion))}; };
    // Bound streams are refused but never deleted, because this call did not create them. A new
    // stream is deleted when it has an id but no usable details, or when binding fails. A refused
    // or unreadable creation gives no id, so there is nothing to delete.
    const std::vector<Case> cases{
        {"bound rtmp stream, hls output", "s1",
         {Json(200, R"({"items":[)" + StreamResource("s1", "rtmp", kRtmpIngestion) + "]}")}, {}, {},
         YouTubeIngestionProtocol::Hls, kIncompatible, ""},
        {"bound stream gone", "s1", {Json(200, R"({"items":[]})")}, {}, {}, YouTubeIngestionProtocol::Rtmp,
         kIncompatible, ""},
        {"bound stream without a key", "s1",
         {Json(200, R"({"items":[)" + StreamResource("s1", "rtmp", R"({"ingestionAddress":"rtmp://x"})") + "]}")}, {},
         {}, YouTubeIngestionProtocol::Rtmp, kIncompatible, ""},
        {"bound stream unreadable", "s1", {Json(200, "[]")}, {}, {}, YouTubeIngestionProtocol::Rtmp,
         L"YouTube returned an unreadable stream response.", ""},
        {"bound stream refused", "s1", {Json(500, "")}, {}, {}, YouTubeIngestionProtocol::Rtmp,
         L"The selected YouTube stream settings could not be loaded. Try again.", ""},
        {"new stream without ingestion info", "", {},
         {Json(200, R"({"id":"s-new","cdn":{"ingestionType":"rtmp"}})")}, {}, YouTubeIngestionProtocol::Rtmp,
         kUnusable, "s-new"},
        {"new stream refused", "", {}, {Json(403, R"({"message":"Limit reached."})")}, {},
         YouTubeIngestionProtocol::Rtmp, L"Limit reached.", ""},
        {"new stream unreadable", "", {}, {Json(200, "nope")}, {}, YouTubeIngestionProtocol::Rtmp, kUnusable, ""},
        {"binding refused", "", {}, created(kRtmpIngestion), {Json(400, R"({"error":{"message":"Bind failed."}})")},
         YouTubeIngestionProtocol::Rtmp, L"Bind failed.", "s-new"},
        {"binding refused without a message", "", {}, created(kRtmpIngestion), {Json(500, "")},
         YouTubeIngestionProtocol::Rtmp, L"The YouTube broadcast could not be linked to its stream. Try again.",
         "s-new"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetUp();
        ReadyBroadcast(c.bound);
        On("GET", kStreamRead, c.streamRead);
        On("POST", kStreamCreate, c.streamCreate);
        On("POST", kBind, c.bind);
        // The deletion itself is made to fail. The error compared below must still be the one that
        // caused the refusal, not that of the clean-up.
        On("DELETE", kStreamDelete, {Json(500, "")});
        YouTubeLiveStreamTarget target;
        std::wstring error;
        EXPECT_FALSE(Prepare(c.protocol, target, error));
        EXPECT_EQ(error, c.message);
        // The key and id are empty even when the stream was fully read or created before the
        // failure, so a caller cannot start sending to it by mistake.
        EXPECT_EQ(target.streamKey, L"");
        EXPECT_EQ(target.streamId, L"");
        EXPECT_EQ(CountOf("DELETE", ""), c.deleted.empty() ? 0u : 1u);
        if (!c.deleted.empty())
        {
            // The deletion is the last request, and it names the id from the creation answer.
            EXPECT_EQ(Calls().back(), std::string("DELETE ") + kStreamDelete + c.deleted);
        }
        TearDown();
    }
}

TEST_F(YouTubeStreamTargetTest, BindingAnswersThatAreNotUsable)
{
    // Messages from the service win over the fixed sentence here too. An object in place of the
    // items list is read as no broadcast found, the same as an empty list.
    const std::vector<std::tuple<const char*, TestNetwork::CannedResponse, std::wstring_view>> cases{
        {"refused", Json(500, R"({"error":{"message":"Backend error."}})"), L"Backend error."},
        {"refused without a message", Json(404, ""),
         L"The selected YouTube broadcast could not be loaded. Refresh it and try again."},
        {"unreadable", Json(200, "[1]"), L"YouTube returned an unreadable broadcast response."},
        {"gone", Json(200, R"({"items":{}})"),
         L"The selected YouTube broadcast is no longer available. Refresh the list and choose again."},
    };
    for (const auto& [name, answer, message] : cases)
    {
        SCOPED_TRACE(name);
        SetUp();
        ReadyBroadcast("");
        // ReadyBroadcast has already scripted this path, so the later script has to win for the
        // row's answer to be the one served.
        On("GET", kBinding, {answer});
        YouTubeLiveStreamTarget target;
        std::wstring error;
        EXPECT_FALSE(Prepare(YouTubeIngestionProtocol::Rtmp, target, error));
        EXPECT_EQ(error, message);
        // A binding that could not be read must not be taken for an empty one, or a second stream
        // would be created and bound in place of the first.
        EXPECT_EQ(CountOf("POST", ""), 0u);
        TearDown();
    }

    SetUp();
    YouTubeLiveStreamTarget target;
    std::wstring error;
    EXPECT_FALSE(Client().PrepareStreamTarget(L"", L"b1", L"Show", YouTubeIngestionProtocol::Rtmp, target, error));
    EXPECT_EQ(error, L"YouTube account needs to be reconnected.");
    // A line break alone is blank after trimming, so it is refused as a missing broadcast.
    EXPECT_FALSE(Client().PrepareStreamTarget(L"tok-1", L"\n", L"Show", YouTubeIngestionProtocol::Rtmp, target, error));
    EXPECT_EQ(error, L"YouTube broadcast is required before resolving the stream key.");
    // The token and the broadcast id are both checked before the first request, and SetUp above
    // has cleared the records of the earlier rows.
    EXPECT_TRUE(Requests().empty());
}

} // namespace
