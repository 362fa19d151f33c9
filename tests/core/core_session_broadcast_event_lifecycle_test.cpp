/*
 * Runs a core session through preparing, activating, completing and deleting broadcast events, and
 * checks the result, the stored account and the requests that went out. A test adds an account
 * from a seed, sets up the answers, calls the session and then reads the out parameters and the
 * recorded requests. Answers have to be in place before the call they serve. The first fixture
 * scripts each answer by hand, for provider accounts behind the broker and for failing YouTube
 * calls; the derived one connects a YouTube API that remembers its broadcasts and streams between
 * calls.
 */
#include "runtime/core/CoreSessionBroadcastEvents.h"
#include "tests/core/broadcast_event_session_fixture.h"

#include <gtest/gtest.h>

namespace Orvex::Native::Core::Testing
{
namespace
{

using Security::BroadcastEventRequest;
using Security::BroadcastEventSummary;
using Security::BroadcastPreparedEvent;

constexpr wchar_t kForceSsl[] = L"https://www.googleapis.com/auth/youtube.force-ssl";
// Compared as a whole with the error stored on the account, so any change to the wording in the
// session has to be made here too.
constexpr wchar_t kRenewedAccess[] =
    L"The broadcast account needs renewed access. Reconnect it and approve the requested permissions.";

// The channel id becomes the account's platform id, which preparation compares with the channel
// YouTube reports. The token is the same one the derived fixture hands to its API, so the two have
// to change together.
AccountSeed YouTubeChannel(const wchar_t* channelId)
{
    AccountSeed seed;
    seed.subtype = L"YouTubeAccount";
    seed.name = L"My Channel";
    seed.platformId = channelId;
    seed.scope = kForceSsl;
    seed.accessToken = L"yt-current";
    return seed;
}

// Every provider seed shares the platform id p-1, and the identity answers in the tests name that
// same id. Changing it here means changing those answers as well.
AccountSeed Provider(const wchar_t* subtype, const wchar_t* scope)
{
    AccountSeed seed;
    seed.subtype = subtype;
    seed.name = subtype;
    seed.platformId = L"p-1";
    seed.scope = scope;
    return seed;
}

AccountSeed Facebook() { return Provider(L"FacebookAccount", L"publish_video"); }
AccountSeed Vimeo() { return Provider(L"VimeoAccount", L"public private create upload edit delete"); }
AccountSeed X() { return Provider(L"XAccount", L"tweet.read users.read broadcast.read broadcast.write offline.access"); }

// Mode 1 creates an event, 2 picks an existing one and 3 updates one. The existing event id is
// left alone, so tests that use modes 2 and 3 set it themselves.
BroadcastEventRequest Show(std::int32_t mode = 1)
{
    BroadcastEventRequest request;
    request.mode = mode;
    request.title = L"Morning show";
    request.description = L"Fresh news";
    request.privacyStatus = L"public";
    request.latency = L"normal";
    request.categoryId = L"25";
    return request;
}

class BroadcastEventLifecycleTest : public BroadcastEventSessionTest
{
protected:
    // The count runs over all YouTube requests recorded so far, so a test with several cases
    // subtracts the value it took before its call. Matching a part of the target also counts reads
    // that carry a query.
    std::size_t ChannelReads() const
    {
        std::size_t count = 0;
        for (const TestNet::RecordedRequest& request : YouTubeRequests())
        {
            count += request.target.find("/youtube/v3/channels") != std::string::npos ? 1 : 0;
        }
        return count;
    }

    // Out parameter of the preparation. It matters after a failure too: an event that was already
    // created stays in it so that the caller can remove it.
    BroadcastPreparedEvent prepared_;
    BroadcastEventSummary event_;
};

// An account of the wrong kind and an id that does not exist get the same answer, so callers
// cannot tell the two apart by code or message.
TEST_F(BroadcastEventLifecycleTest, OnlyYouTubeAndEventProviderAccountsPrepareEvents)
{
    // The default seed stands for an account that is connected but has no events to prepare.
    const BroadcastAccountRecord twitch = AddAccount(AccountSeed{});
    for (const std::wstring& id : {twitch.id, std::wstring(L"bacct_nobody")})
    {
        const CoreResult refused = core_->PrepareBroadcastEvent(id, Show(), prepared_);
        EXPECT_EQ(refused.code, CoreErrorCode::InvalidArgument);
        EXPECT_EQ(refused.message, L"Select a connected YouTube account.");
        EXPECT_EQ(refused.messageKey, L"native.CoreSession.1e16139c0c0d");
    }
    // Validation comes before any request.
    const BroadcastAccountRecord vimeo = AddAccount(Vimeo());
    BroadcastEventRequest untitled = Show();
    untitled.title.clear();
    EXPECT_EQ(core_->PrepareBroadcastEvent(vimeo.id, untitled, prepared_).message, L"Enter a broadcast title.");
    EXPECT_TRUE(BrokerRequests().empty());
}

// Preparation reads the channel before it creates anything. A rejected sign-in or a wrong channel
// marks the account for reconnection, while a service error leaves the account as it was.
TEST_F(BroadcastEventLifecycleTest, AYouTubeChannelThatCannotBeReadStopsThePreparation)
{
    struct Case
    {
        const char* name;
        unsigned status;
        std::string answer;
        CoreErrorCode code;
        const wchar_t* key;
        // True when the failure has to leave both the error text and the reconnection time on the
        // stored account.
        bool recorded;
        // Expected channel reads for this case, including the repeat after a renewed token.
        std::size_t reads;
    };
    // A 401 leads to one renewal and a second read with the new token, which is refused again, so
    // there are 2 reads. A 500 ends after 1 read without a renewal. A 200 that names UC-other
    // instead of UC1 also ends after 1 read, but counts as a security failure.
    const Case cases[] = {
        {"refused twice", 401, R"({"error":{"message":"Invalid credentials"}})", CoreErrorCode::SecurityFailed,
         L"native.broadcastBroker.reconnect.CoreSession1", true, 2},
        {"service error", 500, R"({"error":{"message":"Backend error"}})", CoreErrorCode::DependencyUnavailable, L"",
         false, 1},
        {"another channel", 200, R"({"items":[{"id":"UC-other","snippet":{"title":"Other"}}]})",
         CoreErrorCode::SecurityFailed, L"native.broadcastBroker.reconnect.CoreSession1", true, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case gets its own account and deletes it at the end, so an error recorded by one
        // case cannot show up in the next.
        const BroadcastAccountRecord account = AddAccount(YouTubeChannel(L"UC1"));
        const std::size_t readsBefore = ChannelReads();
        const std::size_t renewalsBefore = BrokerRequestsTo("/api/desktopOAuthRefresh");
        Answer("/youtube/v3/channels", "", c.status, c.answer);
        // The renewal is answered in all cases, so the count below shows whether the session chose
        // to renew and not whether it could.
        AnswerRefresh("broadcast-youtube", 200, R"({"access_token":"yt-forced","expires_in":3600})");
        const CoreResult failed = core_->PrepareBroadcastEvent(account.id, Show(), prepared_);
        EXPECT_EQ(failed.code, c.code);
        EXPECT_EQ(failed.messageKey, c.key);
        EXPECT_EQ(ChannelReads() - readsBefore, c.reads);
        EXPECT_EQ(BrokerRequestsTo("/api/desktopOAuthRefresh") - renewalsBefore, c.status == 401 ? 1U : 0U);
        const BroadcastAccountRecord stored = Stored(account.id);
        EXPECT_EQ(stored.provider_last_auth_error, c.recorded ? kRenewedAccess : L"");
        EXPECT_EQ(stored.provider_reauthentication_required_utc.empty(), !c.recorded);
        if (!c.recorded)
        {
            // The user sees a general text here; the service's own "Backend error" is not passed
            // on.
            EXPECT_EQ(failed.message, L"The broadcast service is temporarily unavailable. Wait a moment and try again.");
        }
        // Nothing was created on the platform.
        for (const TestNet::RecordedRequest& request : YouTubeRequests())
        {
            EXPECT_EQ(request.method, "GET");
        }
        ASSERT_TRUE(Succeeds(core_->DeleteBroadcastAccount(account.id)));
    }
}

// X has no separate event to create, so the event id stays empty and the created flag stays false,
// while the stream target is still filled in.
TEST_F(BroadcastEventLifecycleTest, AnXBroadcastGetsAStreamTargetWithoutAnEvent)
{
    const BroadcastAccountRecord x = AddAccount(X());
    AnswerOperation("identity", 200, R"({"accountId":"p-1"})");
    AnswerOperation("stream-target", 200,
                    R"({"ingestUrl":"rtmps://x.example/live","streamKey":"x-KEY-1","providerStreamId":"xs1"})");
    ASSERT_TRUE(Succeeds(core_->PrepareBroadcastEvent(x.id, Show(), prepared_)));
    EXPECT_EQ(prepared_.event.eventId, L"");
    // The stream target answer holds neither title nor visibility, so these two come from the
    // request.
    EXPECT_EQ(prepared_.event.title, L"Morning show");
    EXPECT_EQ(prepared_.event.privacyStatus, L"public");
    EXPECT_FALSE(prepared_.eventCreated);
    EXPECT_EQ(prepared_.streamTarget.ingestUrl, L"rtmps://x.example/live");
    EXPECT_EQ(prepared_.streamTarget.streamKey, L"x-KEY-1");
    EXPECT_EQ(prepared_.streamTarget.providerStreamId, L"xs1");
    EXPECT_EQ(OperationsSent("create-event"), 0U);
    // The stream key may be handed to the caller but must not appear as plain text in the
    // database.
    EXPECT_EQ(DatabaseBytes().find("x-KEY-1"), std::string::npos);
}

// The three modes differ in the operation that comes first; after it, all of them ask for a stream
// target. Only mode 1 reports the event as created, which tells the caller whether a later cleanup
// may delete it.
TEST_F(BroadcastEventLifecycleTest, ProviderEventsAreCreatedPickedOrUpdatedBeforeTheirStreamTarget)
{
    struct Case
    {
        std::int32_t mode;
        const char* operation;
        bool created;
    };
    const Case cases[] = {{1, "create-event", true}, {2, "get-event", false}, {3, "update-event", false}};
    const BroadcastAccountRecord facebook = AddAccount(Facebook());
    AnswerOperation("identity", 200, R"({"accountId":"p-1"})");
    AnswerOperation("stream-target", 200, R"({"ingestUrl":"rtmps://fb.example/rtmp","streamKey":"FB-KEY"})");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.operation);
        // The mode is built into the answered id, for example fb-ev-2 for mode 2, so a result left
        // over from an earlier case would not match.
        AnswerOperation(c.operation, 200, R"({"eventId":"fb-ev-)" + std::to_string(c.mode) + R"(","title":"Morning show"})");
        BroadcastEventRequest request = Show(c.mode);
        // Differs from the answered id on purpose: the stream target request has to carry the
        // answered id and not this one.
        request.existingEventId = L"picked";
        ASSERT_TRUE(Succeeds(core_->PrepareBroadcastEvent(facebook.id, request, prepared_)));
        EXPECT_EQ(prepared_.event.eventId, L"fb-ev-" + std::to_wstring(c.mode));
        EXPECT_EQ(prepared_.eventCreated, c.created);
        EXPECT_EQ(prepared_.streamTarget.streamKey, L"FB-KEY");
        EXPECT_EQ(OperationsSent(c.operation), 1U);
        // The stream target is asked for the event the preparation ended with.
        EXPECT_NE(LastOperationBody("stream-target").find("\"existingEventId\":\"fb-ev-" + std::to_string(c.mode)),
                  std::string::npos);
    }
}

// When the second step fails, the event from the first step already exists on the platform. Its id
// and the created flag have to survive the failure, or nobody could remove it.
TEST_F(BroadcastEventLifecycleTest, AFailedStreamTargetKeepsTheCreatedEventForItsRemoval)
{
    const BroadcastAccountRecord facebook = AddAccount(Facebook());
    AnswerOperation("identity", 200, R"({"accountId":"p-1"})");
    AnswerOperation("create-event", 200, R"({"eventId":"fb-new","title":"Morning show"})");
    AnswerOperation("stream-target", 503, R"({"error":"busy"})");
    const CoreResult failed = core_->PrepareBroadcastEvent(facebook.id, Show(), prepared_);
    EXPECT_EQ(failed.message, L"The broadcast service is temporarily unavailable. Wait a moment and try again.");
    EXPECT_EQ(prepared_.event.eventId, L"fb-new");
    EXPECT_TRUE(prepared_.eventCreated);
    // No stream target was obtained, so no key may be left in the result.
    EXPECT_EQ(prepared_.streamTarget.streamKey, L"");

    AnswerOperation("delete-event", 200, R"({})");
    ASSERT_TRUE(Succeeds(core_->DeleteBroadcastEvent(facebook.id, prepared_.event.eventId)));
    EXPECT_NE(LastOperationBody("delete-event").find(R"("existingEventId":"fb-new")"), std::string::npos);
}

// A "starting" answer makes the session wait and ask again, and "live" ends the polling.
TEST_F(BroadcastEventLifecycleTest, ProviderActivationPollsUntilLive)
{
    const BroadcastAccountRecord vimeo = AddAccount(Vimeo());
    std::atomic<int> asked{0};
    AnswerWith("/api/desktopBroadcastAccountResolve", "\"operation\":\"activate-event\"",
               [&](const TestNet::RecordedRequest&) {
                   // Requests 1 and 2 are answered with "starting" and request 3 with "live", so
                   // success takes exactly three requests.
                   const bool live = ++asked == 3;
                   return TestNet::CannedResponse{
                       200,
                       {},
                       live ? R"({"eventId":"v1","title":"On air","status":"live"})" : R"({"eventId":"v1","status":"starting"})"};
               });
    const std::int64_t before = clock_.steady.load();
    // The empty function means that there is no cancel check.
    ASSERT_TRUE(Succeeds(core_->ActivateBroadcastEvent(vimeo.id, L"v1", L"vs1", event_, {}, L"Morning show")));
    EXPECT_EQ(event_.status, L"live");
    // The title comes from the final answer and replaces the "Morning show" that was passed in.
    EXPECT_EQ(event_.title, L"On air");
    EXPECT_EQ(asked.load(), 3);
    // Two waits of 20 pauses of 100 ms between the three requests.
    EXPECT_GE(clock_.steady.load() - before, 4000);
    // The margin is below one further pause of 100 ms, so a single extra pause would fail the
    // test.
    EXPECT_LT(clock_.steady.load() - before, 4100);
    const std::string body = LastOperationBody("activate-event");
    // Searching for both fields in one piece also fixes their order in the body: the title
    // directly follows the event id.
    EXPECT_NE(body.find(R"("existingEventId":"v1","title":"Morning show")"), std::string::npos) << body;
    EXPECT_NE(body.find(R"("providerStreamId":"vs1")"), std::string::npos);
}

// Polling ends early on a status that can no longer become live, and otherwise when the time runs
// out. Both endings give the same code and message.
TEST_F(BroadcastEventLifecycleTest, ProviderActivationGivesUp)
{
    struct Case
    {
        const char* name;
        const char* answer;
        std::size_t requests;
    };
    // With a request at 0, 2, 4 and so on up to 88 seconds, 45 requests fit before the 90 second
    // limit.
    const Case cases[] = {
        {"ended at once", R"({"eventId":"v1","status":"complete"})", 1},
        // Asked about every two seconds until 90 s have passed.
        {"never live", R"({"eventId":"v1","status":"starting"})", 45},
    };
    const BroadcastAccountRecord vimeo = AddAccount(Vimeo());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AnswerOperation("activate-event", 200, c.answer);
        const std::size_t before = OperationsSent("activate-event");
        const CoreResult failed = core_->ActivateBroadcastEvent(vimeo.id, L"v1", L"", event_, {}, L"Show");
        EXPECT_EQ(failed.code, CoreErrorCode::InvalidArgument);
        EXPECT_EQ(failed.message, L"The connected service did not confirm that the broadcast is live.");
        EXPECT_EQ(OperationsSent("activate-event") - before, c.requests);
        // The answers did name v1, but a failed activation must not hand out an event.
        EXPECT_EQ(event_.eventId, L"");
    }
}

// For X, "ready" already counts as success, so one request is enough. The event id is empty
// because preparing an X broadcast does not yield one.
TEST_F(BroadcastEventLifecycleTest, AnXBroadcastReadyToGoLiveIsActivated)
{
    const BroadcastAccountRecord x = AddAccount(X());
    AnswerOperation("activate-event", 200, R"({"eventId":"","status":"ready"})");
    ASSERT_TRUE(Succeeds(core_->ActivateBroadcastEvent(x.id, L"", L"", event_, {}, L"Show")));
    EXPECT_EQ(event_.status, L"ready");
    EXPECT_EQ(OperationsSent("activate-event"), 1U);
}

TEST_F(BroadcastEventLifecycleTest, ACancelDuringTheWaitStopsWithinAPause)
{
    const BroadcastAccountRecord vimeo = AddAccount(Vimeo());
    AnswerOperation("activate-event", 200, R"({"eventId":"v1","status":"starting"})");
    // Zero means that the first request has not been seen yet.
    std::int64_t canceledAt = 0;
    // Returns false until the first request has gone out, notes the clock at that moment, and asks
    // for the cancel 300 ms later. This places the cancel inside the wait between two requests.
    const std::function<bool()> cancelAfterFirstRequest = [&] {
        if (OperationsSent("activate-event") == 0)
        {
            return false;
        }
        if (canceledAt == 0)
        {
            canceledAt = clock_.steady.load();
        }
        return clock_.steady.load() - canceledAt >= 300;
    };
    const CoreResult canceled =
        core_->ActivateBroadcastEvent(vimeo.id, L"v1", L"", event_, cancelAfterFirstRequest, L"Show");
    EXPECT_EQ(canceled.message, L"Broadcast startup was canceled.");
    EXPECT_EQ(OperationsSent("activate-event"), 1U);
    // The wait notices within one pause of 100 ms.
    EXPECT_LE(clock_.steady.load() - canceledAt, 410);
    // Canceled before the first request: nothing is sent.
    const CoreResult early = core_->ActivateBroadcastEvent(vimeo.id, L"v1", L"", event_, [] { return true; }, L"Show");
    EXPECT_EQ(early.message, L"Broadcast startup was canceled.");
    // The count still includes the request of the first activation, so 1 means that the second
    // call added none.
    EXPECT_EQ(OperationsSent("activate-event"), 1U);
}

// Apart from preparation, which refuses an unknown id as an invalid argument, these calls treat it
// as a YouTube account and report that it was not found.
TEST_F(BroadcastEventLifecycleTest, UnknownAccountsGoThroughTheYouTubeRenewal)
{
    const CoreResult activated = core_->ActivateBroadcastEvent(L"bacct_nobody", L"b1", L"s1", event_, {}, L"");
    EXPECT_EQ(activated.code, CoreErrorCode::NotFound);
    EXPECT_EQ(activated.message, L"YouTube account was not found.");
    EXPECT_EQ(core_->CompleteBroadcastEvent(L"bacct_nobody", L"b1", L"s1").code, CoreErrorCode::NotFound);
    EXPECT_EQ(core_->DeleteBroadcastEvent(L"bacct_nobody", L"b1").code, CoreErrorCode::NotFound);
    EXPECT_EQ(core_->DeleteYouTubeStream(L"bacct_nobody", L"s1").code, CoreErrorCode::NotFound);
    EXPECT_TRUE(YouTubeRequests().empty());
}

// A failed removal returns its own text and stores the same text on the account, without asking
// the user to reconnect.
TEST_F(BroadcastEventLifecycleTest, YouTubeEndingsRecordTheirOwnFallbacks)
{
    struct Case
    {
        const char* name;
        // Taking the session and the account id lets different calls share one set of checks.
        std::function<CoreResult(CoreSession&, const std::wstring&)> run;
        const wchar_t* message;
    };
    const Case cases[] = {
        {"delete broadcast", [](CoreSession& core, const std::wstring& id) { return core.DeleteBroadcastEvent(id, L"b1"); },
         L"The unused YouTube broadcast could not be removed. Remove it from YouTube Studio."},
        {"delete stream", [](CoreSession& core, const std::wstring& id) { return core.DeleteYouTubeStream(id, L"s1"); },
         L"Unused YouTube stream settings could not be removed."},
        {"empty broadcast id", [](CoreSession& core, const std::wstring& id) { return core.DeleteBroadcastEvent(id, L""); },
         L"Select a YouTube broadcast."},
    };
    Answer("/youtube/v3/liveBroadcasts", "", 500, "{}");
    Answer("/youtube/v3/liveStreams", "", 500, "{}");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const BroadcastAccountRecord account = AddAccount(YouTubeChannel(L"UC1"));
        const CoreResult failed = c.run(*core_, account.id);
        EXPECT_EQ(failed.code, CoreErrorCode::InvalidArgument);
        EXPECT_EQ(failed.message, c.message);
        EXPECT_EQ(Stored(account.id).provider_last_auth_error, c.message);
        EXPECT_EQ(Stored(account.id).provider_reauthentication_required_utc, L"");
        ASSERT_TRUE(Succeeds(core_->DeleteBroadcastAccount(account.id)));
    }
}

// The name is an out parameter that is overwritten either way: with a suggestion while the session
// is open, and with an empty text once it is closed.
TEST_F(BroadcastEventLifecycleTest, OutputNamesAreSuggestedOnlyWhileOpen)
{
    std::wstring name = L"stale";
    ASSERT_TRUE(Succeeds(core_->SuggestBroadcastOutputProfileName(name)));
    EXPECT_TRUE(name.starts_with(L"Broadcast Output ")) << BrokerRig::Narrow(name);
    ASSERT_TRUE(Succeeds(core_->Close()));
    const CoreResult closed = core_->SuggestBroadcastOutputProfileName(name);
    EXPECT_EQ(closed.code, CoreErrorCode::NotOpen);
    EXPECT_EQ(closed.messageKey, L"native.d839652ab89bd1c4");
    EXPECT_EQ(name, L"");
}

// A YouTube broadcast's whole life against the stateful loopback API.
class YouTubeEventLifecycleTest : public BroadcastEventLifecycleTest
{
protected:
    // The base setup comes first because the next two calls work on what it builds. The channel id
    // has to fit the channel the API reports, as preparation refuses an account whose channel
    // differs.
    void SetUp() override
    {
        BroadcastEventLifecycleTest::SetUp();
        UseYouTubeApi(api_, "yt-current");
        account_ = AddAccount(YouTubeChannel(L"UC-mock"));
    }

    Security::Testing::MockYouTubeApi api_;
    // A copy from setup time; later changes to the account are read through Stored.
    BroadcastAccountRecord account_;
};

// Follows one broadcast through all its stages. The ids b1 and s1 are the first ones the API gives
// out, and the later calls rely on them.
TEST_F(YouTubeEventLifecycleTest, ACreatedBroadcastGoesLiveAndEnds)
{
    // The leading space shows that the account id is trimmed before the lookup.
    ASSERT_TRUE(Succeeds(core_->PrepareBroadcastEvent(L" " + account_.id, Show(), prepared_)));
    EXPECT_EQ(prepared_.event.eventId, L"b1");
    EXPECT_EQ(prepared_.event.title, L"Morning show");
    EXPECT_TRUE(prepared_.eventCreated);
    EXPECT_EQ(prepared_.streamTarget.streamKey, L"key-1");
    EXPECT_EQ(prepared_.streamTarget.providerStreamId, L"s1");
    EXPECT_FALSE(prepared_.streamTarget.ingestUrl.empty());
    // Set when the preparation made a new stream; it is false when a stream that was already bound
    // is used again.
    EXPECT_TRUE(prepared_.streamTarget.flag);
    EXPECT_EQ(prepared_.streamTarget.warning, L"");
    EXPECT_EQ(api_.FindBroadcast("b1")->boundStreamId, "s1");

    // Activation needs the stream to be receiving data; without this step it is refused, as the
    // canceled activation test shows.
    api_.SetStreamStatus("s1", "active");
    ASSERT_TRUE(Succeeds(core_->ActivateBroadcastEvent(account_.id, L"b1", L"s1", event_, {}, L"Morning show")));
    EXPECT_EQ(event_.eventId, L"b1");
    EXPECT_EQ(event_.status, L"live");
    EXPECT_EQ(event_.title, L"Morning show");

    api_.SetStreamStatus("s1", "inactive");
    ASSERT_TRUE(Succeeds(core_->CompleteBroadcastEvent(account_.id, L"b1", L"s1")));
    EXPECT_EQ(api_.FindBroadcast("b1")->lifeCycle, "complete");
    EXPECT_EQ(DatabaseBytes().find("key-1"), std::string::npos);
}

// Mode 3 on YouTube selects the broadcast but leaves its details alone, so the new title in the
// request has no effect on the platform.
TEST_F(YouTubeEventLifecycleTest, AnExistingBroadcastIsPickedFromTheListUnchanged)
{
    // Creates b1 together with its bound stream, so that there is something to pick.
    ASSERT_TRUE(Succeeds(core_->PrepareBroadcastEvent(account_.id, Show(), prepared_)));
    const std::size_t streams = api_.StreamCount();
    BroadcastEventRequest update = Show(3);
    update.existingEventId = L"b1";
    update.title = L"Another title";
    ASSERT_TRUE(Succeeds(core_->PrepareBroadcastEvent(account_.id, update, prepared_)));
    EXPECT_EQ(prepared_.event.eventId, L"b1");
    EXPECT_FALSE(prepared_.eventCreated);
    EXPECT_EQ(api_.FindBroadcast("b1")->title, "Morning show");
    // The bound stream is reused.
    EXPECT_FALSE(prepared_.streamTarget.flag);
    EXPECT_EQ(api_.StreamCount(), streams);

    // Broadcast ids are case-sensitive, so B1 does not find b1.
    update.existingEventId = L"B1";
    const CoreResult missing = core_->PrepareBroadcastEvent(account_.id, update, prepared_);
    EXPECT_EQ(missing.messageKey, L"native.4b362c5d90d0ee92");
    EXPECT_EQ(missing.message, L"The selected YouTube broadcast is no longer available. Refresh the list and choose again.");
}

// A cancel is the user's choice and not an account problem, so it must leave no trace on the
// stored account.
TEST_F(YouTubeEventLifecycleTest, ACanceledActivationRecordsNothing)
{
    ASSERT_TRUE(Succeeds(core_->PrepareBroadcastEvent(account_.id, Show(), prepared_)));
    const BroadcastAccountRecord before = Stored(account_.id);
    const CoreResult canceled =
        core_->ActivateBroadcastEvent(account_.id, L"b1", L"s1", event_, [] { return true; }, L"Morning show");
    EXPECT_EQ(canceled.code, CoreErrorCode::InvalidArgument);
    EXPECT_EQ(canceled.message, L"Broadcast startup was canceled.");
    // Compares the whole record, so a change to any compared field would show and not just a new
    // error text.
    EXPECT_EQ(Stored(account_.id), before);

    // Without a cancel the refusal is recorded: the stream never arrived.
    const CoreResult inactive = core_->ActivateBroadcastEvent(account_.id, L"b1", L"s1", event_, {}, L"Morning show");
    EXPECT_EQ(inactive.message, L"YouTube did not begin receiving this stream. Check the connection and try again.");
    EXPECT_EQ(Stored(account_.id).provider_last_auth_error, inactive.message);
}

} // namespace
} // namespace Orvex::Native::Core::Testing
