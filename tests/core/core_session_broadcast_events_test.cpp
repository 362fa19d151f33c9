/*
 * Drives listing, reading, editing and scheduling of broadcast events through core_, against
 * broker answers scripted per operation. A test seeds accounts with AddAccount, sets the broker's
 * answer before the call that needs it, and then compares the returned event with the request that
 * reached the broker. Refusals are checked from both sides: the output argument must be emptied or
 * the message exact, and where the refusal is local the request log must still be empty. The
 * fixture members events_ and event_ are reused between calls, so stale values are planted in them
 * to prove the clearing.
 */
#include "tests/core/broadcast_event_session_fixture.h"

#include <gtest/gtest.h>

namespace Orvex::Native::Core::Testing
{
namespace
{

using Security::BroadcastEventRequest;
using Security::BroadcastEventSummary;

// Every scope the platform's sign-in asks for.
std::wstring ScopeOf(std::wstring_view subtype)
{
    // Keys and values are views of string literals, which live as long as the program, so the
    // static map never holds a dangling view.
    static const std::map<std::wstring_view, std::wstring_view> scopes = {
        {L"XAccount", L"tweet.read users.read broadcast.read broadcast.write offline.access"},
        {L"VimeoAccount", L"public private create upload edit delete"},
        {L"FacebookAccount", L"publish_video"},
        {L"LinkedInAccount", L"r_liteprofile r_member_live w_member_live"},
        {L"TwitchAccount", L"channel:read:stream_key"},
        {L"KickAccount", L"channel:read channel:write streamkey:read"},
        {L"RestreamAccount", L"profile.read channels.read channels.write chat.read stream.read"},
        {L"YouTubeAccount", L"https://www.googleapis.com/auth/youtube.force-ssl"},
    };
    // A subtype that is not in the table, such as the InstagramAccount used below, gets an empty
    // scope instead of an error.
    const auto found = scopes.find(subtype);
    return std::wstring(found != scopes.end() ? found->second : std::wstring_view());
}

// Builds a seed with its table scope and leaves the remaining fields, such as expiresIn, at their
// defaults. The subtype doubles as the account name, so two accounts of one subtype differ only by
// platform id and token.
AccountSeed AccountOf(const wchar_t* subtype, const wchar_t* platformId)
{
    AccountSeed seed;
    seed.subtype = subtype;
    seed.name = subtype;
    seed.platformId = platformId;
    seed.scope = ScopeOf(subtype);
    // The token is derived from the platform id, so vm-1 gives at-vm-1 and a request body shows
    // whose token was sent.
    seed.accessToken = std::wstring(L"at-") + platformId;
    return seed;
}

// A request that passes validation as it stands. Mode, event id and start time keep their
// defaults, and each test changes just the field it is about.
BroadcastEventRequest Details()
{
    BroadcastEventRequest request;
    request.title = L"Launch day";
    request.description = L"We go live";
    request.privacyStatus = L"public";
    return request;
}

// 2027-01-15 08:00:00 UTC is the rig's current second.
constexpr wchar_t kRigNowText[] = L"2027-01-15T08:00:00Z";
// The earliest start that still counts as future. Cases using it cannot be refused because of
// their time, so the platform or the mode must be the cause.
constexpr wchar_t kOneSecondLater[] = L"2027-01-15T08:00:01Z";

class BroadcastEventsTest : public BroadcastEventSessionTest
{
protected:
    // Returns an empty string when nothing was sent, because back() on an empty vector is
    // undefined. The body is copied out, since the request list is local to this call.
    std::string LastBrokerBody() const
    {
        const std::vector<TestNet::RecordedRequest> requests = BrokerRequests();
        return requests.empty() ? std::string() : requests.back().body;
    }

    std::vector<BroadcastEventSummary> events_;
    BroadcastEventSummary event_;
};

TEST_F(BroadcastEventsTest, ProviderEventsComeBackInTheBrokersOrder)
{
    const BroadcastAccountRecord vimeo = AddAccount(AccountOf(L"VimeoAccount", L"vm-1"));
    // The ids and titles run backwards (z9 Zeta, then a1 Alpha), so a sort by either one would
    // swap the entries and fail the checks below.
    AnswerOperation("list-events", 200,
                    R"({"events":[{"eventId":"z9","title":"Zeta","status":"ready"},)"
                    R"({"eventId":"a1","title":"Alpha","scheduledStartUtc":"2027-03-01T10:00:00Z",)"
                    R"("privacyStatus":"unlisted","warning":"Shortened."}]})");
    // Surrounding spaces do not hide the account.
    ASSERT_TRUE(Succeeds(core_->ListBroadcastEvents(L"  " + vimeo.id + L"\t", events_)));
    // Must be an ASSERT, because the next lines index both elements and would read past the end of
    // a shorter list.
    ASSERT_EQ(events_.size(), 2U);
    EXPECT_EQ(events_[0].eventId, L"z9");
    EXPECT_EQ(events_[0].status, L"ready");
    EXPECT_EQ(events_[1].eventId, L"a1");
    EXPECT_EQ(events_[1].scheduledStartUtc, L"2027-03-01T10:00:00Z");
    EXPECT_EQ(events_[1].privacyStatus, L"unlisted");
    EXPECT_EQ(events_[1].warning, L"Shortened.");
    // The stored token went out with a default request.
    const std::string body = LastBrokerBody();
    EXPECT_NE(body.find(R"("accessToken":"at-vm-1")"), std::string::npos);
    // The empty event id and title show that the operation sends a request even though the caller
    // supplied none.
    EXPECT_NE(body.find(R"("existingEventId":"","title":"")"), std::string::npos) << body;
    EXPECT_EQ(BrokerRequestsTo("/api/desktopOAuthRefresh"), 0U);
}

TEST_F(BroadcastEventsTest, ReadingSendsTheEventIdAsGiven)
{
    const BroadcastAccountRecord facebook = AddAccount(AccountOf(L"FacebookAccount", L"fb-1"));
    AnswerOperation("get-event", 200, R"({"eventId":"ev 7","title":"Found","description":"Text"})");
    // The account id is trimmed before lookup, as the listing test shows, but an event id belongs
    // to the platform and goes out with its spaces. The ev 7 checked next comes from the answer,
    // not from this argument.
    ASSERT_TRUE(Succeeds(core_->GetBroadcastEvent(facebook.id, L" ev 7 ", event_)));
    EXPECT_EQ(event_.eventId, L"ev 7");
    EXPECT_EQ(event_.title, L"Found");
    EXPECT_EQ(event_.description, L"Text");
    EXPECT_NE(LastBrokerBody().find(R"("existingEventId":" ev 7 ")"), std::string::npos) << LastBrokerBody();
}

// An unknown account id and four subtypes without event support must all be refused in the same
// way, before the broker is contacted.
TEST_F(BroadcastEventsTest, AccountsWithoutEventsCannotListOrRead)
{
    const wchar_t* const subtypes[] = {L"TwitchAccount", L"RestreamAccount", L"KickAccount", L"InstagramAccount"};
    std::vector<std::wstring> ids{L"bacct_missing"};
    for (const wchar_t* subtype : subtypes)
    {
        ids.push_back(AddAccount(AccountOf(subtype, subtype)).id);
    }
    for (const std::wstring& id : ids)
    {
        SCOPED_TRACE(BrokerRig::Narrow(id));
        // Two blank entries are planted so that the empty() check proves the list was cleared
        // rather than never filled.
        events_.resize(2);
        const CoreResult listed = core_->ListBroadcastEvents(id, events_);
        EXPECT_EQ(listed.code, CoreErrorCode::InvalidArgument);
        EXPECT_EQ(listed.message, L"Select a connected YouTube account.");
        EXPECT_EQ(listed.messageKey, L"native.f110f614c09ff76f");
        EXPECT_TRUE(events_.empty());
        event_.title = L"stale";
        const CoreResult read = core_->GetBroadcastEvent(id, L"e1", event_);
        EXPECT_EQ(read.code, CoreErrorCode::InvalidArgument);
        EXPECT_EQ(read.message, L"Select a connected YouTube account.");
        // Listing and reading share the message text but not the key, so the key tells which call
        // refused.
        EXPECT_EQ(read.messageKey, L"native.CoreSession.38d79acf129f");
        EXPECT_EQ(event_.title, L"");
    }
    EXPECT_TRUE(BrokerRequests().empty());
}

TEST_F(BroadcastEventsTest, RefusedOperationsAreRecordedOnTheAccount)
{
    struct Case
    {
        unsigned status;
        const char* answer;
        const wchar_t* message;
        // Whether the failure must also flag the account as needing a new sign-in.
        bool mark;
    };
    // A 401 flags the account whatever its error text says, and so does a 403 with invalid_grant.
    // A 503 gets a general message and no flag, while the 400 passes the broker's own message
    // through to the user.
    const Case cases[] = {
        {403, R"({"error":"invalid_grant"})",
         L"The broadcast account needs renewed access. Reconnect it and approve the requested permissions.", true},
        {401, R"({"error":"whatever"})",
         L"The broadcast account needs renewed access. Reconnect it and approve the requested permissions.", true},
        {503, R"({"error":"busy"})", L"The broadcast service is temporarily unavailable. Wait a moment and try again.",
         false},
        {400, R"({"error":"x-no-event","message":"That event was removed."})", L"That event was removed.", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.status);
        // Every pass adds the same li-1 account and deletes it at the end, so an error or flag
        // recorded by one case cannot leak into the next.
        const BroadcastAccountRecord account = AddAccount(AccountOf(L"LinkedInAccount", L"li-1"));
        AnswerOperation("get-event", c.status, c.answer);
        event_.title = L"stale";
        const CoreResult failed = core_->GetBroadcastEvent(account.id, L"e1", event_);
        EXPECT_EQ(failed.code, CoreErrorCode::InvalidArgument);
        EXPECT_EQ(failed.message, c.message);
        EXPECT_EQ(failed.messageKey, L"");
        EXPECT_EQ(event_.title, L"");
        const BroadcastAccountRecord stored = Stored(account.id);
        EXPECT_EQ(stored.provider_last_auth_error, c.message);
        // Compares two booleans: with 503 mark is false, so the timestamp must be empty, and with
        // 401 mark is true, so it must be filled.
        EXPECT_EQ(stored.provider_reauthentication_required_utc.empty(), !c.mark);
        ASSERT_TRUE(Succeeds(core_->DeleteBroadcastAccount(account.id)));
    }
}

TEST_F(BroadcastEventsTest, AFailedRenewalStopsBeforeTheOperation)
{
    AccountSeed seed = AccountOf(L"XAccount", L"x-2");
    // The token has a minute left, yet that is already too little: the listing has to renew it
    // first.
    seed.expiresIn = 60;
    const BroadcastAccountRecord x = AddAccount(seed);
    AnswerRefresh("broadcast-x", 503, R"({"error":"busy"})");
    // The listing would succeed if it were sent, so a core that ignored the failed renewal would
    // be caught by the checks below.
    AnswerOperation("list-events", 200, R"({"events":[]})");
    const CoreResult failed = core_->ListBroadcastEvents(x.id, events_);
    EXPECT_EQ(failed.message, L"The broadcast service is temporarily unavailable. Wait a moment and try again.");
    EXPECT_EQ(BrokerRequestsTo("/api/desktopOAuthRefresh"), 1U);
    EXPECT_EQ(OperationsSent("list-events"), 0U);
}

// Walks the refusals in the order the checks run: unknown account, account without editing, then
// invalid request. One edit that goes through closes the test.
TEST_F(BroadcastEventsTest, EditingChoosesByAccountAndValidatesFirst)
{
    const BroadcastAccountRecord kick = AddAccount(AccountOf(L"KickAccount", L"kk-1"));
    const BroadcastAccountRecord youTube = AddAccount(AccountOf(L"YouTubeAccount", L"UC1"));
    const BroadcastAccountRecord facebook = AddAccount(AccountOf(L"FacebookAccount", L"fb-1"));
    BroadcastEventRequest request = Details();
    request.mode = 3;
    request.existingEventId = L"e1";

    const CoreResult unknown = core_->UpdateBroadcastEvent(L"bacct_nobody", request, event_);
    EXPECT_EQ(unknown.message, L"Select a connected broadcast account.");
    EXPECT_EQ(unknown.messageKey, L"native.efb983d6bceb7bbe");
    // The request itself is valid, so the refusal can come only from the Kick account.
    const CoreResult noEdits = core_->UpdateBroadcastEvent(kick.id, request, event_);
    EXPECT_EQ(noEdits.message, L"Editing is not available for this broadcast account.");
    EXPECT_EQ(noEdits.messageKey, L"native.8ced491398f2759f");

    // Works on a copy, because the unchanged request is needed for the successful edit at the end.
    BroadcastEventRequest badLatency = request;
    badLatency.latency = L"instant";
    const CoreResult invalid = core_->UpdateBroadcastEvent(youTube.id, badLatency, event_);
    EXPECT_EQ(invalid.messageKey, L"native.5acd05618d80e800");
    BroadcastEventRequest noId = request;
    noId.existingEventId.clear();
    EXPECT_EQ(core_->UpdateBroadcastEvent(facebook.id, noId, event_).message, L"Select a broadcast event.");
    // Both logs are checked because YouTube accounts are served by a separate endpoint from the
    // broker.
    EXPECT_TRUE(BrokerRequests().empty());
    EXPECT_TRUE(YouTubeRequests().empty());

    AnswerOperation("update-event", 200, R"({"eventId":"e1","title":"Launch day","privacyStatus":"public"})");
    ASSERT_TRUE(Succeeds(core_->UpdateBroadcastEvent(facebook.id, request, event_)));
    EXPECT_EQ(event_.eventId, L"e1");
    EXPECT_EQ(event_.title, L"Launch day");
    // The match spans three adjacent fields, so it also fixes their order in the JSON.
    EXPECT_NE(LastBrokerBody().find(R"("existingEventId":"e1","title":"Launch day","description":"We go live")"),
              std::string::npos)
        << LastBrokerBody();
}

// Each refused case must leave event_ blank and send nothing. The start has to be strictly later
// than the current second: 08:00:00 is refused and 08:00:01 is accepted.
TEST_F(BroadcastEventsTest, SchedulingNeedsAnEventPlatformANewEventAndALaterSecond)
{
    const BroadcastAccountRecord x = AddAccount(AccountOf(L"XAccount", L"x-1"));
    const BroadcastAccountRecord vimeo = AddAccount(AccountOf(L"VimeoAccount", L"vm-1"));
    const BroadcastAccountRecord twitch = AddAccount(AccountOf(L"TwitchAccount", L"tw-1"));
    struct Case
    {
        const char* name;
        std::wstring accountId;
        std::int32_t mode;
        const wchar_t* title;
        const wchar_t* start;
        const wchar_t* message;
    };
    const wchar_t* unavailable = L"Scheduling is unavailable for this destination.";
    const wchar_t* future = L"Choose a future date and time for the scheduled broadcast.";
    // The first five cases carry a good title and start, so only account or mode can refuse them.
    // "validation first" breaks both title and start and expects the title message, which fixes
    // the order of those checks. Starts that cannot be read, or that lack a zone, get the same
    // message as past ones.
    const Case cases[] = {
        {"x", x.id, 1, L"Launch day", kOneSecondLater, unavailable},
        {"twitch", twitch.id, 1, L"Launch day", kOneSecondLater, unavailable},
        {"unknown", L"bacct_nobody", 1, L"Launch day", kOneSecondLater, unavailable},
        {"use an event", vimeo.id, 2, L"Launch day", kOneSecondLater, unavailable},
        {"update an event", vimeo.id, 3, L"Launch day", kOneSecondLater, unavailable},
        {"validation first", vimeo.id, 1, L"  ", kRigNowText, L"Enter a broadcast title."},
        {"current second", vimeo.id, 1, L"Launch day", kRigNowText, future},
        {"a second earlier", vimeo.id, 1, L"Launch day", L"2027-01-15T07:59:59Z", future},
        {"no zone", vimeo.id, 1, L"Launch day", L"2027-02-01T10:00:00", future},
        {"empty", vimeo.id, 1, L"Launch day", L"", future},
        {"not a date", vimeo.id, 1, L"Launch day", L"tomorrow", future},
        {"lone surrogate", vimeo.id, 1, L"Launch day", L"2027-02-01T10:00:00Z\xD800", future},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BroadcastEventRequest request = Details();
        request.mode = c.mode;
        request.existingEventId = L"e1";
        request.title = c.title;
        request.scheduledStartUtc = c.start;
        event_.title = L"stale";
        const CoreResult refused = core_->ScheduleBroadcastEvent(c.accountId, request, event_);
        EXPECT_EQ(refused.code, CoreErrorCode::InvalidArgument);
        EXPECT_EQ(refused.message, c.message);
        EXPECT_EQ(event_.title, L"");
    }
    EXPECT_TRUE(BrokerRequests().empty());

    AnswerOperation("create-event", 200, R"({"eventId":"new-1","title":"Launch day","status":"scheduled"})");
    BroadcastEventRequest request = Details();
    // One second from now, in another zone and with spaces around it.
    request.scheduledStartUtc = L" 2027-01-15T09:00:01+01:00 ";
    ASSERT_TRUE(Succeeds(core_->ScheduleBroadcastEvent(vimeo.id, request, event_)));
    EXPECT_EQ(event_.eventId, L"new-1");
    EXPECT_EQ(event_.status, L"scheduled");
    // The start is trimmed and converted only for the comparison; the broker receives the caller's
    // text unchanged.
    EXPECT_NE(LastBrokerBody().find(R"("scheduledStartUtc":" 2027-01-15T09:00:01+01:00 ")"), std::string::npos)
        << LastBrokerBody();
}

} // namespace
} // namespace Orvex::Native::Core::Testing
