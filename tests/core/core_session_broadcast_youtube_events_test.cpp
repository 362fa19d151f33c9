/*
 * Schedules, lists, reads and edits YouTube broadcasts through the session, and checks what a
 * failure leaves on the account. One fixture talks to a stateful mock, so that a broadcast created
 * by one call is found by the next; the other scripts single answers for failures and odd lists.
 * The seeded token normally has an hour left, which sends the calls straight to YouTube, and a
 * short lifetime puts a broker renewal in front.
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

constexpr wchar_t kForceSsl[] = L"https://www.googleapis.com/auth/youtube.force-ssl";

// A test that wants a renewal passes less than the limit of 120 seconds.
AccountSeed Channel(std::optional<std::int64_t> expiresIn = 3600)
{
    AccountSeed seed;
    seed.subtype = L"YouTubeAccount";
    seed.name = L"My Channel";
    seed.platformId = L"UC1";
    seed.scope = kForceSsl;
    // Has to equal the token given to the mock in SetUp, or the mock refuses the requests.
    seed.accessToken = L"yt-current";
    seed.expiresIn = expiresIn;
    return seed;
}

// Leaves the mode at its default, which schedules a new broadcast; selecting or editing needs mode
// and existingEventId as well.
BroadcastEventRequest Show(const wchar_t* title, const wchar_t* start)
{
    BroadcastEventRequest request;
    request.title = title;
    request.description = L"All about it";
    request.tagsOrKeywords = L"speed, run";
    request.privacyStatus = L"unlisted";
    request.categoryId = L"20";
    request.latency = L"low";
    request.scheduledStartUtc = start;
    return request;
}

// The account's broadcasts live on the stateful loopback YouTube API.
class YouTubeEventsTest : public BroadcastEventSessionTest
{
protected:
    void SetUp() override
    {
        BroadcastAccountSessionTest::SetUp();
        UseYouTubeApi(api_, "yt-current");
        account_ = AddAccount(Channel());
    }

    // A failure is reported without stopping the test, so a caller that builds on the event
    // asserts its id first.
    BroadcastEventSummary Schedule(const BroadcastEventRequest& request)
    {
        BroadcastEventSummary event;
        EXPECT_TRUE(Succeeds(core_->ScheduleBroadcastEvent(account_.id, request, event)));
        return event;
    }

    Security::Testing::MockYouTubeApi api_;
    BroadcastAccountRecord account_;
    std::vector<BroadcastEventSummary> events_;
    BroadcastEventSummary event_;
};

TEST_F(YouTubeEventsTest, ScheduledBroadcastsAreListedReadAndEdited)
{
    const BroadcastEventSummary early = Schedule(Show(L"Early show", L"2027-01-20T10:00:00Z"));
    const BroadcastEventSummary late = Schedule(Show(L"Late show", L"2027-01-21T10:00:00Z"));
    ASSERT_FALSE(early.eventId.empty());
    ASSERT_NE(early.eventId, late.eventId);
    EXPECT_EQ(early.title, L"Early show");
    // Looks past the session into the mock, to show that the fields arrived there and were not
    // just copied from the request.
    const auto created = api_.FindBroadcast(BrokerRig::Narrow(early.eventId));
    ASSERT_TRUE(created.has_value());
    EXPECT_EQ(created->title, "Early show");
    EXPECT_EQ(created->privacy, "unlisted");
    EXPECT_EQ(created->latency, "low");
    // The category belongs to the video, which has the same id as its broadcast.
    EXPECT_EQ(api_.FindVideo(created->id)->categoryId, "20");

    // Listing: the later start first, without the video's category and tags.
    ASSERT_TRUE(Succeeds(core_->ListBroadcastEvents(L" " + account_.id + L" ", events_)));
    ASSERT_EQ(events_.size(), 2U);
    EXPECT_EQ(events_[0].eventId, late.eventId);
    EXPECT_EQ(events_[1].eventId, early.eventId);
    EXPECT_EQ(events_[1].title, L"Early show");
    EXPECT_EQ(events_[1].privacyStatus, L"unlisted");
    EXPECT_EQ(events_[1].latency, L"low");
    EXPECT_EQ(events_[1].categoryId, L"");
    EXPECT_EQ(events_[1].tagsOrKeywords, L"");
    EXPECT_EQ(events_[1].warning, L"");
    EXPECT_EQ(events_[1].extraText, L"");

    // Reading one broadcast brings its video's details.
    ASSERT_TRUE(Succeeds(core_->GetBroadcastEvent(account_.id, early.eventId, event_)));
    EXPECT_EQ(event_.eventId, early.eventId);
    EXPECT_EQ(event_.categoryId, L"20");
    EXPECT_EQ(event_.tagsOrKeywords, L"speed, run");
    EXPECT_FALSE(event_.thumbnailUrl.empty());

    BroadcastEventRequest edit = Show(L"Renamed show", L"2027-01-22T10:00:00Z");
    // Mode 3 edits the broadcast named by existingEventId. The id must come back unchanged, or the
    // edit would have made a second broadcast.
    edit.mode = 3;
    edit.existingEventId = early.eventId;
    ASSERT_TRUE(Succeeds(core_->UpdateBroadcastEvent(account_.id, edit, event_)));
    EXPECT_EQ(event_.eventId, early.eventId);
    EXPECT_EQ(event_.title, L"Renamed show");
    EXPECT_EQ(api_.FindBroadcast(created->id)->title, "Renamed show");
    // Nothing of it is kept in the workspace.
    EXPECT_EQ(Stored(account_.id), account_);
}

// Both failures reach the caller as InvalidArgument, with the same text kept on the account. The
// first sets no mark, as a missing broadcast says nothing about the sign-in.
TEST_F(YouTubeEventsTest, ClientRefusalsAreRecordedOnTheAccount)
{
    // A broadcast the platform no longer has.
    const CoreResult gone = core_->GetBroadcastEvent(account_.id, L"b-missing", event_);
    EXPECT_EQ(gone.code, CoreErrorCode::InvalidArgument);
    EXPECT_EQ(gone.message, L"The selected YouTube broadcast is no longer available.");
    EXPECT_EQ(gone.messageKey, L"");
    BroadcastAccountRecord stored = Stored(account_.id);
    EXPECT_EQ(stored.provider_last_auth_error, gone.message);
    EXPECT_EQ(stored.provider_reauthentication_required_utc, L"");

    // The platform no longer takes the stored token; its echo never reaches the user.
    api_.SetToken("yt-other");
    const CoreResult refused = core_->ListBroadcastEvents(account_.id, events_);
    EXPECT_EQ(refused.code, CoreErrorCode::InvalidArgument);
    EXPECT_EQ(refused.message.find(L"yt-current"), std::wstring::npos);
    stored = Stored(account_.id);
    EXPECT_EQ(stored.provider_last_auth_error, refused.message);
    EXPECT_TRUE(events_.empty());
}

TEST_F(YouTubeEventsTest, SchedulingIsCheckedBeforeAnythingIsSent)
{
    // The start equals the rig clock, and it has to lie after the clock, not on it.
    BroadcastEventRequest request = Show(L"Show", L"2027-01-15T08:00:00Z");
    EXPECT_EQ(core_->ScheduleBroadcastEvent(account_.id, request, event_).messageKey,
              L"broadcast.schedule.futureRequired");
    // Now both start and latency are wrong and the latency's key comes back, so the request's own
    // rules run before the comparison with the clock.
    request.latency = L"instant";
    EXPECT_EQ(core_->ScheduleBroadcastEvent(account_.id, request, event_).messageKey, L"native.5acd05618d80e800");
    request = Show(L"Show", L"2027-01-20T10:00:00Z");
    // Selecting an existing broadcast is no scheduling, even with a start in the future.
    request.mode = 2;
    request.existingEventId = L"b1";
    EXPECT_EQ(core_->ScheduleBroadcastEvent(account_.id, request, event_).messageKey,
              L"broadcast.schedule.unavailable");
    EXPECT_TRUE(api_.Calls().empty());
    // Spaces around the start do not make it unreadable.
    request = Show(L"Show", L" 2027-01-20T10:00:00Z ");
    ASSERT_TRUE(Succeeds(core_->ScheduleBroadcastEvent(account_.id, request, event_)));
    // The start reaches the platform without the spaces.
    EXPECT_EQ(api_.FindBroadcast(BrokerRig::Narrow(event_.eventId))->scheduledStart, "2027-01-20T10:00:00Z");
}

// Scripted answers for the platform's failure shapes.
class YouTubeEventFailuresTest : public BroadcastAccountSessionTest
{
};

// The mark follows the wording and not the status: 403 sets it for revoked access and leaves it
// off for an exceeded quota. An answer without a text gets the session's own message.
TEST_F(YouTubeEventFailuresTest, PlatformTextsDecideTheReconnectionMark)
{
    struct Case
    {
        const char* name;
        unsigned status;
        const char* answer;
        const wchar_t* message;
        bool mark;
    };
    const Case cases[] = {
        {"revoked", 403, R"({"error":{"message":"Access was revoked by the user."}})",
         L"Access was revoked by the user.", true},
        {"needs reconnecting", 401, R"({"error":{"message":"Reconnect this channel."}})", L"Reconnect this channel.",
         true},
        {"quota", 403, R"({"error":{"message":"Quota exceeded."}})", L"Quota exceeded.", false},
        {"no text", 500, R"({})", L"YouTube broadcasts could not be loaded. Try again.", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const BroadcastAccountRecord account = AddAccount(Channel());
        Answer("/youtube/v3/liveBroadcasts", "", c.status, c.answer);
        // Starts with one entry, so that the check below proves the list is cleared on failure.
        std::vector<BroadcastEventSummary> events(1);
        const CoreResult failed = core_->ListBroadcastEvents(account.id, events);
        EXPECT_EQ(failed.code, CoreErrorCode::InvalidArgument);
        EXPECT_EQ(failed.message, c.message);
        EXPECT_TRUE(events.empty());
        const BroadcastAccountRecord stored = Stored(account.id);
        EXPECT_EQ(stored.provider_last_auth_error, c.message);
        EXPECT_EQ(stored.provider_reauthentication_required_utc.empty(), !c.mark);
        // The next case seeds the same channel and must not meet this account with its error and
        // mark.
        ASSERT_TRUE(Succeeds(core_->DeleteBroadcastAccount(account.id)));
    }
}

TEST_F(YouTubeEventFailuresTest, ListingKeepsBroadcastsWithAnIdTitledByTheirId)
{
    const BroadcastAccountRecord account = AddAccount(Channel());
    // An entry without an id could not be read or edited later. It is dropped, and the listing
    // still succeeds.
    Answer("/youtube/v3/liveBroadcasts", "", 200, R"({"items":[{"snippet":{"title":"No id"}}]})");
    std::vector<BroadcastEventSummary> events;
    ASSERT_TRUE(Succeeds(core_->ListBroadcastEvents(account.id, events)));
    EXPECT_TRUE(events.empty());
    // Of the two entries the one with an id stays, and b2 serves as its title too.
    Answer("/youtube/v3/liveBroadcasts", "", 200,
           R"({"items":[{"snippet":{"title":"No id"}},{"id":"b2","snippet":{"title":""}}]})");
    ASSERT_TRUE(Succeeds(core_->ListBroadcastEvents(account.id, events)));
    ASSERT_EQ(events.size(), 1U);
    EXPECT_EQ(events[0].eventId, L"b2");
    EXPECT_EQ(events[0].title, L"b2");
}

TEST_F(YouTubeEventFailuresTest, ARefusedRenewalComesBackUnchanged)
{
    // 30 seconds are below the limit, so the listing has to renew the token first.
    const BroadcastAccountRecord account = AddAccount(Channel(30));
    AnswerRefresh("broadcast-youtube", 503, R"({"error":"busy"})");
    std::vector<BroadcastEventSummary> events;
    const CoreResult failed = core_->ListBroadcastEvents(account.id, events);
    // The renewal's code and key pass through, unlike YouTube's own refusals, which become
    // InvalidArgument.
    EXPECT_EQ(failed.code, CoreErrorCode::DependencyUnavailable);
    EXPECT_EQ(failed.messageKey, L"native.broadcastBroker.unavailable.CoreSession1");
    // The listing stops at the failed renewal and does not try the expiring token.
    EXPECT_TRUE(YouTubeRequests().empty());
}

} // namespace
} // namespace Orvex::Native::Core::Testing
