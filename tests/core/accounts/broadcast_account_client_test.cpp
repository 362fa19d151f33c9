/*
 * Checks the broadcast account client against a fake broker: what it sends, how it reads the
 * answers, and which text and failure kind the user gets. A test sets the broker's reply with
 * Answer, calls a fresh client through a helper, and then looks at the output arguments and, where
 * it matters, at the recorded request body. A reply stays in force for later calls until the next
 * Answer. Output arguments are often filled with a marker first, so that a value left alone can be
 * told from one that was reset or written. Refusals that must happen locally are proved by a
 * broker connection count of zero.
 */
#include "runtime/core/accounts/BroadcastAccountClient.h"

#include "tests/support/BrokerFixture.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace
{

using namespace Orvex::Native::Core::Security;
using namespace Orvex::Native::Core::Security::Testing;
using Flow = DesktopOAuthFlow;
using Kind = BroadcastAccountFailureKind;
using Operation = BroadcastEventOperation;

// Expected wherever Twitch access falls short: a sign-in or refresh whose scope lacks the stream
// key permission, and a broker message about an expired token.
const std::wstring kTwitchPermission =
    L"Allow access to your Twitch stream key to start broadcasting. Reconnect the account and approve the requested "
    L"access.";
// Expected when fitting changed a text before sending. It follows a warning from the platform
// after one space, or stands alone when there is none.
const std::wstring kAdapted = L"Broadcast text was adjusted to fit this platform. Your saved form is unchanged.";
// Expected when an answer has no complete stream target, meaning that the address or the key is
// missing or empty.
const std::wstring kIncomplete =
    L"The broadcast request could not be completed. Check the broadcast settings and try again.";
const std::wstring kOutputProfile = L"This account uses the stream address and key saved in its output profile.";

// The error body the broker uses to pass on a platform's own message. The text is pasted in
// without escaping, so it must hold no quotes or backslashes.
std::string ProviderError(const std::string& message)
{
    return R"({"error":"broadcast-provider-error","providerMessage":true,"message":")" + message + "\"}";
}

class AccountClientTest : public BrokerSuite
{
protected:
    // Resolves the broker configuration on each call, so the client uses the settings in force at
    // that moment and carries no state from one call to the next.
    static BroadcastAccountClient Accounts() { return BroadcastAccountClient(ResolveDesktopOAuthBrokerRuntimeConfig()); }

    // The "request" value of the last resolve call the broker received.
    std::string SentRequest(const std::string& operation)
    {
        const auto requests = Requests();
        if (requests.empty())
        {
            return {};
        }
        const std::string& body = requests.back().body;
        // The fixed token "at" matches the one that Execute, Prepare and the identity test pass
        // in, so finding this text also checks the operation name and the token.
        const std::string head = R"("operation":")" + operation + R"(","accessToken":"at","request":)";
        const auto start = body.find(head);
        EXPECT_NE(start, std::string::npos) << body;
        // An ASSERT cannot be used in a function that returns a value, so the failure is recorded
        // above and this return keeps substr from throwing.
        if (start == std::string::npos)
        {
            return {};
        }
        // Takes the rest of the body less one character, the closing brace of the outer object. A
        // body ending in "request":{}} gives {}. This relies on "request" being the last member.
        return body.substr(start + head.size(), body.size() - start - head.size() - 1);
    }

    struct EventOutcome
    {
        bool succeeded = false;
        BroadcastEventResult result;
        std::wstring error;
        Kind kind = Kind::None;
    };

    EventOutcome Execute(Flow flow, Operation operation, const BroadcastEventRequest& request = {})
    {
        EventOutcome outcome;
        // Success and some refusals must leave the error text alone; the marker tells that apart
        // from a text that was cleared.
        outcome.error = L"untouched";
        outcome.succeeded =
            Accounts().ExecuteEvent(flow, L"at", operation, request, outcome.result, outcome.error, outcome.kind);
        return outcome;
    }

    struct TargetOutcome
    {
        bool succeeded = false;
        BroadcastAccountStreamTarget target;
        std::wstring error;
        Kind kind = Kind::None;
    };

    TargetOutcome Prepare(Flow flow, const BroadcastEventRequest& request = {})
    {
        TargetOutcome outcome;
        // A leftover key that a failed call has to wipe; the tests for refused and incomplete
        // targets expect an empty key afterwards.
        outcome.target.streamKey = L"stale-key";
        outcome.succeeded =
            Accounts().PrepareStreamTarget(flow, L"at", request, outcome.target, outcome.error, outcome.kind);
        return outcome;
    }
};

TEST_F(AccountClientTest, ConnectReadsTheTokenScopesAndIdentity)
{
    FakeBrowser browser;
    // Covers the loose forms in one answer: a scope array with an empty string and a number, of
    // which just the real name survives, and a lifetime sent as the string "90". There is no
    // display name, so the handle is expected in its place.
    Answer(200, R"({"access_token":"at-1","refresh_token":"rt-1","scope":["channel:read:stream_key","",5],)"
                R"("expires_in":"90","accountId":"tw-1","accountHandle":"streamer",)"
                // Only Facebook sign-ins bring linked accounts.
                R"("accounts":[{"accountId":"page","access_token":"page-at"}]})");
    BroadcastAccountConnectResult result;
    std::wstring error;
    ASSERT_TRUE(Accounts().Connect(Flow::BroadcastTwitch, result, error, {})) << Narrow(error);
    EXPECT_EQ(result.token.accessToken, L"at-1");
    EXPECT_EQ(result.token.refreshToken, L"rt-1");
    EXPECT_EQ(result.token.scope, L"channel:read:stream_key");
    EXPECT_EQ(result.token.expiresInSeconds, 90);
    EXPECT_EQ(result.identity.accountId, L"tw-1");
    EXPECT_EQ(result.identity.displayName, L"streamer");
    EXPECT_TRUE(result.linkedAccounts.empty());
}

TEST_F(AccountClientTest, ConnectRefusesYouTubeWithoutTraffic)
{
    FakeBrowser browser;
    BroadcastAccountConnectResult result;
    // An old token that the refused call must clear, which shows that the result is reset even
    // when nothing is sent.
    result.token.accessToken = L"old";
    std::wstring error;
    EXPECT_FALSE(Accounts().Connect(Flow::BroadcastYouTube, result, error, {}));
    EXPECT_EQ(error, L"This broadcast account is not supported.");
    EXPECT_EQ(result.token.accessToken, L"");
    // Neither side of the sign-in may start: no browser visit and no broker connection.
    EXPECT_TRUE(browser.Visits().empty());
    EXPECT_EQ(broker_->Connections(), 0u);
}

TEST_F(AccountClientTest, FailedSignInsAreRewordedForThePlatform)
{
    // The callback query is what the fake browser brings back from the sign-in page; the broker
    // message is used when the code is then exchanged for a token.
    struct Case
    {
        Flow flow;
        std::string callbackQuery;
        std::string brokerMessage;
        std::wstring error;
    };
    // The words in the message choose the text. An expired token in any letter case, a missing
    // scope or "Forbidden." asks for new permissions, worded for the platform. Trouble with the
    // service or the connection says that the platform could not be reached. "Channel banned."
    // fits neither group and falls back to the general sign-in failure, as does a sign-in refused
    // in the browser.
    const Case cases[] = {
        {Flow::BroadcastTwitch, "error=access_denied", "", L"Twitch account sign-in could not be completed. Try again."},
        {Flow::BroadcastTwitch, "code=c", "Your TOKEN has expired.", kTwitchPermission},
        {Flow::BroadcastTwitch, "code=c", "Service unavailable.", L"Twitch could not be reached. Check your connection and try again."},
        {Flow::BroadcastKick, "code=c", "Connection reset by the platform.", L"Kick could not be reached. Check your connection and try again."},
        {Flow::BroadcastRestream, "code=c", "Missing scope.",
         L"The Restream account needs updated permissions for its stream target, channels, and chat. Reconnect it "
         L"once and approve all requested access."},
        {Flow::BroadcastVimeo, "code=c", "Forbidden.",
         L"The broadcast account needs updated permissions. Reconnect it once and approve all requested access."},
        {Flow::BroadcastLinkedIn, "code=c", "Channel banned.", L"LinkedIn account sign-in could not be completed. Try again."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.brokerMessage);
        // Made anew for each case, so the callback query of one case cannot reach the next.
        FakeBrowser browser;
        browser.callbackQuery = c.callbackQuery;
        Answer(400, ProviderError(c.brokerMessage));
        BroadcastAccountConnectResult result;
        std::wstring error;
        EXPECT_FALSE(Accounts().Connect(c.flow, result, error, {}));
        EXPECT_EQ(error, c.error);
    }
}

TEST_F(AccountClientTest, ConnectAnswersThatFallShortLeaveAResetResult)
{
    struct Case
    {
        Flow flow;
        std::string answer;
        std::wstring error;
    };
    // All of these arrive with status 200, so the client itself must find the gap. In order: no
    // scope, a scope without the stream key permission, an empty access token, an account without
    // an id, an array instead of an object, and a Facebook scope that does not allow publishing.
    const Case cases[] = {
        {Flow::BroadcastTwitch, R"({"access_token":"at","accountId":"id"})", kTwitchPermission},
        {Flow::BroadcastTwitch, R"({"access_token":"at","scope":"chat:read","accountId":"id"})", kTwitchPermission},
        {Flow::BroadcastTwitch, R"({"access_token":"","scope":"channel:read:stream_key","accountId":"id"})",
         L"Reconnect the broadcast account and try again."},
        {Flow::BroadcastTwitch, R"({"access_token":"at","scope":"channel:read:stream_key","accountHandle":"h"})",
         L"The broadcast account could not be identified."},
        {Flow::BroadcastTwitch, R"(["access_token"])", L"The broadcast account returned an unreadable response."},
        {Flow::BroadcastFacebook, R"({"access_token":"at","scope":"public_profile","accountId":"id"})",
         L"The broadcast account needs updated permissions. Reconnect it once and approve all requested access."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.answer);
        FakeBrowser browser;
        Answer(200, c.answer);
        BroadcastAccountConnectResult result;
        std::wstring error;
        EXPECT_FALSE(Accounts().Connect(c.flow, result, error, {}));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(result.token.accessToken, L"");
        EXPECT_EQ(result.token.scope, L"");
        // A reset token has the default lifetime of 3600 seconds, not zero. The checks around it
        // show that nothing read before the failure stays in the result.
        EXPECT_EQ(result.token.expiresInSeconds, 3600);
        EXPECT_EQ(result.identity.accountId, L"");
    }
}

TEST_F(AccountClientTest, FacebookSignInAlsoYieldsThePagesThatCarryATokenOfTheirOwn)
{
    FakeBrowser browser;
    // Three linked entries, of which one qualifies: page-1 has both an id and a token, page-2 has
    // no token, and the last has a token but no id.
    Answer(200, R"({"access_token":"user-at","scope":"publish_video,pages_show_list","accountId":"fb-1",)"
                R"("displayName":"Me","accounts":[{"accountId":"page-1","accountHandle":"pageone","access_token":"page-at"},)"
                R"({"accountId":"page-2","displayName":"Page Two"},{"access_token":"orphan-at"}]})");
    BroadcastAccountConnectResult result;
    std::wstring error;
    ASSERT_TRUE(Accounts().Connect(Flow::BroadcastFacebook, result, error, {})) << Narrow(error);
    EXPECT_EQ(result.identity.displayName, L"Me");
    ASSERT_EQ(result.linkedAccounts.size(), 1u);
    const BroadcastLinkedAccount& page = result.linkedAccounts[0];
    EXPECT_EQ(page.token.accessToken, L"page-at");
    EXPECT_EQ(page.token.refreshToken, L"");
    // The page takes over the scope of the user's sign-in, since its entry brings none. It gets no
    // refresh token, and its lifetime is 0 instead of the usual default of 3600.
    EXPECT_EQ(page.token.scope, L"publish_video,pages_show_list");
    EXPECT_EQ(page.token.expiresInSeconds, 0);
    EXPECT_EQ(page.identity.accountId, L"page-1");
    EXPECT_EQ(page.identity.accountHandle, L"pageone");
    // No display name fallback for linked pages.
    EXPECT_EQ(page.identity.displayName, L"");
}

TEST_F(AccountClientTest, RefreshReadsTheLifetimeInEveryFormTheBrokerSends)
{
    struct Case
    {
        std::string expiresIn;
        std::int64_t seconds;
    };
    // Strings are read up to the first character that is not part of the number, so "12 seconds"
    // gives 12, while "-" and "soon" hold no number and give the default of 3600. Negative values
    // become 0, fractions are cut (7200.9 gives 7200), and true or null counts as absent. The
    // member name matches in any letter case, and a value too large for 64 bits stops at the
    // maximum.
    const Case cases[] = {
        {"", 3600},
        {R"(,"expires_in":"90")", 90},
        {R"(,"expires_in":"12 seconds")", 12},
        {R"(,"expires_in":"-")", 3600},
        {R"(,"expires_in":"soon")", 3600},
        {R"(,"expires_in":"-30")", 0},
        {R"(,"expires_in":-5)", 0},
        {R"(,"expires_in":0)", 0},
        {R"(,"expires_in":1)", 1},
        {R"(,"expires_in":7200.9)", 7200},
        {R"(,"expires_in":0.5)", 0},
        {R"(,"expires_in":true)", 3600},
        {R"(,"expires_in":null)", 3600},
        {R"(,"Expires_In":45)", 45},
        {R"(,"expires_in":"99999999999999999999999")", std::numeric_limits<std::int64_t>::max()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expiresIn);
        // The case text brings its own leading comma, so the empty case yields a valid object with
        // no lifetime at all.
        Answer(200, R"({"access_token":"at")" + c.expiresIn + "}");
        BroadcastAccountTokenResponse token;
        std::wstring error;
        // Starts as a failure, so the check for None shows that success writes the kind too.
        Kind kind = Kind::Rejected;
        ASSERT_TRUE(Accounts().RefreshAccessToken(Flow::BroadcastKick, L"rt", token, error, kind)) << Narrow(error);
        EXPECT_EQ(kind, Kind::None);
        EXPECT_EQ(token.expiresInSeconds, c.seconds);
        // No scope on refresh is accepted.
        EXPECT_EQ(token.scope, L"");
    }
}

TEST_F(AccountClientTest, RefreshFailuresCarryTheirKind)
{
    struct Case
    {
        Flow flow;
        unsigned status;
        std::string answer;
        Kind kind;
        std::wstring error;
    };
    // The kind tells the caller what can help. A scope that is present but too small needs a new
    // sign-in, although a refresh with no scope is accepted. A missing token or unreadable text is
    // a plain rejection even with status 200. Status 403 with invalid_grant asks for a reconnect,
    // and 503 suggests waiting.
    const Case cases[] = {
        {Flow::BroadcastTwitch, 200, R"({"access_token":"at","scope":"chat:read"})", Kind::ReconnectRequired,
         kTwitchPermission},
        {Flow::BroadcastTwitch, 200, R"({"refresh_token":"rt"})", Kind::Rejected,
         L"Reconnect the broadcast account and try again."},
        {Flow::BroadcastTwitch, 200, "not json", Kind::Rejected,
         L"The broadcast account returned an unreadable response."},
        {Flow::BroadcastTwitch, 403, R"({"error":"invalid_grant"})", Kind::ReconnectRequired,
         L"The broadcast account needs renewed access. Reconnect it and approve the requested permissions."},
        {Flow::BroadcastTwitch, 503, "", Kind::Unavailable,
         L"The broadcast service is temporarily unavailable. Wait a moment and try again."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.answer);
        Answer(c.status, c.answer);
        BroadcastAccountTokenResponse token;
        std::wstring error;
        Kind kind = Kind::None;
        EXPECT_FALSE(Accounts().RefreshAccessToken(c.flow, L"rt", token, error, kind));
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(error, c.error);
        // A failed refresh hands back a reset token, even in the first case, where the answer did
        // contain an access token.
        EXPECT_EQ(token.accessToken, L"");
        EXPECT_EQ(token.expiresInSeconds, 3600);
    }
}

TEST_F(AccountClientTest, RefreshOfYouTubeOrWithoutATokenSendsNothing)
{
    struct Case
    {
        Flow flow;
        std::wstring refreshToken;
        Kind kind;
        std::wstring error;
    };
    // Two refusals made before sending, with different kinds: an unsupported platform cannot be
    // helped by signing in again, an empty refresh token can.
    const Case cases[] = {
        {Flow::BroadcastYouTube, L"rt", Kind::Rejected, L"This broadcast account is not supported."},
        {Flow::BroadcastTwitch, L"", Kind::ReconnectRequired, L"Reconnect the broadcast account and try again."},
    };
    for (const Case& c : cases)
    {
        BroadcastAccountTokenResponse token;
        std::wstring error;
        Kind kind = Kind::None;
        EXPECT_FALSE(Accounts().RefreshAccessToken(c.flow, c.refreshToken, token, error, kind));
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(error, c.error);
    }
    // Checked after the loop, so it covers both cases.
    EXPECT_EQ(broker_->Connections(), 0u);
}

TEST_F(AccountClientTest, IdentityFallsBackToTheHandleAndNeedsAnId)
{
    // The display name falls back in steps: first to the handle, then to the account id. The id
    // itself has no substitute.
    Answer(200, R"({"accountId":"k-1","accountHandle":"kicker"})");
    BroadcastAccountIdentity identity;
    std::wstring error;
    Kind kind = Kind::Rejected;
    ASSERT_TRUE(Accounts().GetIdentity(Flow::BroadcastKick, L"at", identity, error, kind));
    EXPECT_EQ(identity.displayName, L"kicker");
    EXPECT_EQ(kind, Kind::None);
    // Asking for the identity needs no details, so an empty object is sent.
    EXPECT_EQ(SentRequest("identity"), "{}");

    Answer(200, R"({"accountId":"k-1"})");
    ASSERT_TRUE(Accounts().GetIdentity(Flow::BroadcastKick, L"at", identity, error, kind));
    // The same identity object is passed again, so this also shows that "kicker" from the call
    // before does not linger.
    EXPECT_EQ(identity.displayName, L"k-1");

    Answer(200, R"({"accountHandle":"kicker"})");
    // A handle alone is not enough, because the id is what identifies the account.
    EXPECT_FALSE(Accounts().GetIdentity(Flow::BroadcastKick, L"at", identity, error, kind));
    EXPECT_EQ(kind, Kind::Rejected);
    EXPECT_EQ(error, L"The broadcast account could not be identified.");
}

TEST_F(AccountClientTest, EventOperationsSendTheirNameAndTheFittedDetails)
{
    // The names are part of the exchange with the broker, so renaming an enumerator must not
    // change them.
    const std::pair<Operation, std::string> names[] = {
        {Operation::ListEvents, "list-events"},     {Operation::GetEvent, "get-event"},
        {Operation::CreateEvent, "create-event"},   {Operation::UpdateEvent, "update-event"},
        {Operation::StreamTarget, "stream-target"}, {Operation::ActivateEvent, "activate-event"},
        {Operation::CompleteEvent, "complete-event"}, {Operation::DeleteEvent, "delete-event"},
    };
    BroadcastEventRequest request;
    request.existingEventId = L"ev-1";
    request.title = L"Say \"hi\"\x01";
    request.description = L"line\nnext";
    request.privacyStatus = L"private";
    request.scheduledStartUtc = L"2026-03-01T12:00:00Z";
    request.providerStreamId = L"stream-9";
    request.sourceReference = L"output-3";
    // Tags are not sent for X, so this field must be missing from the expected body below.
    request.tagsOrKeywords = L"ignored";
    // The calls may fail, as just the requests are examined. One reply serves all eight of them.
    Answer(500, "");
    std::size_t sent = 0;
    for (const auto& [operation, name] : names)
    {
        SCOPED_TRACE(name);
        Execute(Flow::BroadcastX, operation, request);
        // One request per operation, although the answer is a server error: the client must not
        // retry by itself.
        EXPECT_EQ(Requests().size(), ++sent);
        // X publishes publicly whatever the form says.
        EXPECT_EQ(SentRequest(name),
                  R"({"existingEventId":"ev-1","title":"Say \"hi\"\u0001","description":"line\nnext",)"
                  R"("privacyStatus":"public","scheduledStartUtc":"2026-03-01T12:00:00Z","providerStreamId":"stream-9",)"
                  R"("sourceReference":"output-3"})");
    }
}

TEST_F(AccountClientTest, AnOperationOutsideTheListIsRefusedWithoutTraffic)
{
    // The value 8 belongs to none of the named operations. The refusal sets the kind but writes no
    // message, so the marker survives.
    const EventOutcome outcome = Execute(Flow::BroadcastTwitch, static_cast<Operation>(8));
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_EQ(outcome.kind, Kind::Rejected);
    EXPECT_EQ(outcome.error, L"untouched");
    EXPECT_EQ(broker_->Connections(), 0u);
}

TEST_F(AccountClientTest, ListingNeedsAnEventsArrayOfIdentifiedEvents)
{
    struct Case
    {
        std::string answer;
        bool succeeded;
        std::size_t events;
        std::wstring error;
    };
    // An empty list is a success, but a missing or differently typed "events" is not. Unlike the
    // token lifetime, this name is matched with its exact letter case. One event without an id
    // fails the whole list, and the good event before it is not handed out.
    const Case cases[] = {
        {R"({"events":[]})", true, 0, L"untouched"},
        {R"({"Events":[]})", false, 0, L"Broadcast events could not be loaded. Try again."},
        {R"({"events":{}})", false, 0, L"Broadcast events could not be loaded. Try again."},
        {R"({"events":[{"eventId":"a","title":"A"},{"eventId":"b","status":"live"}]})", true, 2, L"untouched"},
        {R"({"events":[{"eventId":"a"},{"title":"no id"}]})", false, 0,
         L"The broadcast event could not be loaded. Try again."},
        {R"([])", false, 0, L"The broadcast account returned an unreadable response."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.answer);
        Answer(200, c.answer);
        const EventOutcome outcome = Execute(Flow::BroadcastKick, Operation::ListEvents);
        EXPECT_EQ(outcome.succeeded, c.succeeded);
        EXPECT_EQ(outcome.result.events.size(), c.events);
        EXPECT_EQ(outcome.error, c.error);
        EXPECT_EQ(outcome.kind, c.succeeded ? Kind::None : Kind::Rejected);
    }
    Answer(200, R"({"events":[{"eventId":"a","title":"A"},{"eventId":"b","status":"live"}]})");
    const EventOutcome outcome = Execute(Flow::BroadcastKick, Operation::ListEvents);
    ASSERT_EQ(outcome.result.events.size(), 2u);
    EXPECT_EQ(outcome.result.events[0].eventId, L"a");
    EXPECT_EQ(outcome.result.events[0].title, L"A");
    EXPECT_EQ(outcome.result.events[1].status, L"live");
    // The answer names no latency, so the default is expected.
    EXPECT_EQ(outcome.result.events[1].latency, L"normal");
}

TEST_F(AccountClientTest, XActivationMayAnswerReadyWithoutAnEvent)
{
    struct Case
    {
        Flow flow;
        Operation operation;
        std::string answer;
        bool succeeded;
        std::wstring status;
    };
    // The exception needs three things at once: X, activation, and the exact word "ready". Only
    // then may the event id be missing or empty. "Ready" with a capital, another operation or
    // another platform falls back to the rule that an event needs an id.
    const Case cases[] = {
        {Flow::BroadcastX, Operation::ActivateEvent, R"({"status":"ready"})", true, L"ready"},
        {Flow::BroadcastX, Operation::ActivateEvent, R"({"status":"ready","eventId":""})", true, L"ready"},
        {Flow::BroadcastX, Operation::ActivateEvent, R"({"status":"live","eventId":"x-1"})", true, L"live"},
        {Flow::BroadcastX, Operation::ActivateEvent, R"({"status":"Ready"})", false, L"Ready"},
        {Flow::BroadcastX, Operation::GetEvent, R"({"status":"ready"})", false, L"ready"},
        {Flow::BroadcastVimeo, Operation::ActivateEvent, R"({"status":"ready"})", false, L"ready"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.answer);
        Answer(200, c.answer);
        const EventOutcome outcome = Execute(c.flow, c.operation);
        EXPECT_EQ(outcome.succeeded, c.succeeded);
        // The status is filled in even when the call fails, so a caller must look at the success
        // value and not at the status alone.
        EXPECT_EQ(outcome.result.event.status, c.status);
        EXPECT_EQ(outcome.error, c.succeeded ? L"untouched" : L"The broadcast event could not be loaded. Try again.");
    }
}

TEST_F(AccountClientTest, AdaptedTextsAddANoticeAfterThePlatformsWarning)
{
    BroadcastEventRequest request;
    // Twitch titles are cut to 140 characters, so 200 is enough to bring the notice.
    request.title = std::wstring(200, L't');
    Answer(200, R"({"eventId":"e-1","warning":"Category kept."})");
    EventOutcome outcome = Execute(Flow::BroadcastTwitch, Operation::CreateEvent, request);
    ASSERT_TRUE(outcome.succeeded);
    EXPECT_EQ(outcome.result.event.warning, L"Category kept. " + kAdapted);
    // The closing quote and comma after the 140 letters prove the exact length; a longer title
    // would not match.
    EXPECT_NE(SentRequest("create-event").find("\"title\":\"" + std::string(140, 't') + "\","), std::string::npos);

    // A description that only LinkedIn cuts.
    request.title = L"short";
    // One character more than 3000 is enough for LinkedIn to cut it. The answer has no warning of
    // its own, so the notice stands alone.
    request.description = std::wstring(3001, L'd');
    Answer(200, R"({"eventId":"e-1"})");
    outcome = Execute(Flow::BroadcastLinkedIn, Operation::UpdateEvent, request);
    ASSERT_TRUE(outcome.succeeded);
    EXPECT_EQ(outcome.result.event.warning, kAdapted);

    // Nothing changed: no notice; delete reads nothing.
    outcome = Execute(Flow::BroadcastTwitch, Operation::GetEvent, request);
    // The same long description passes unchanged on Twitch, so there is no notice. The reply set
    // for the LinkedIn call is still in force here.
    EXPECT_EQ(outcome.result.event.warning, L"");
    Answer(200, "{}");
    EXPECT_TRUE(Execute(Flow::BroadcastTwitch, Operation::DeleteEvent, request).succeeded);
}

TEST_F(AccountClientTest, EventStreamTargetNeedsAddressAndKeyAndComesBackEmptyWithout)
{
    Answer(200, R"({"ingestUrl":"rtmp://ingest.example/app","streamKey":"sk-1","providerStreamId":"ps-1"})");
    EventOutcome outcome = Execute(Flow::BroadcastRestream, Operation::StreamTarget);
    ASSERT_TRUE(outcome.succeeded);
    EXPECT_EQ(outcome.result.streamTarget.ingestUrl, L"rtmp://ingest.example/app");
    EXPECT_EQ(outcome.result.streamTarget.streamKey, L"sk-1");
    EXPECT_EQ(outcome.result.streamTarget.providerStreamId, L"ps-1");

    // Has the address and the stream id but no key. The target must come back wholly empty, so
    // that a caller cannot start with half of one.
    Answer(200, R"({"ingestUrl":"rtmp://ingest.example/app","providerStreamId":"ps-1"})");
    outcome = Execute(Flow::BroadcastRestream, Operation::StreamTarget);
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_EQ(outcome.error, kIncomplete);
    EXPECT_EQ(outcome.result.streamTarget.ingestUrl, L"");
    EXPECT_EQ(outcome.result.streamTarget.providerStreamId, L"");
}

TEST_F(AccountClientTest, OnlyTwitchRestreamAndKickHandOutStreamTargets)
{
    // These platforms are refused before any traffic, with a text that sends the user to the
    // output profile. YouTube gets the same text here, not the "not supported" one used for
    // sign-in and refresh.
    for (const Flow flow : {Flow::BroadcastX, Flow::BroadcastVimeo, Flow::BroadcastFacebook, Flow::BroadcastLinkedIn,
                            Flow::BroadcastInstagram, Flow::BroadcastYouTube})
    {
        const TargetOutcome outcome = Prepare(flow);
        EXPECT_FALSE(outcome.succeeded);
        EXPECT_EQ(outcome.error, kOutputProfile);
        EXPECT_EQ(outcome.kind, Kind::Rejected);
        EXPECT_EQ(outcome.target.streamKey, L"");
    }
    EXPECT_EQ(broker_->Connections(), 0u);
}

TEST_F(AccountClientTest, StreamTargetSendsFittedDetailsAndCollectsNotices)
{
    const std::wstring metadata =
        L"Streaming started, but the requested Twitch channel details could not be applied. Check the title, "
        L"category and tags in your Twitch dashboard. Reconnect the account if publishing permission is missing.";
    BroadcastEventRequest request;
    request.title = std::wstring(200, L't');
    request.description = L"desc";
    // The spaces around the category id are kept in the request, so fitting does not trim this
    // field.
    request.categoryId = L" 509658 ";
    // Commas and semicolons both separate tags. "Speed Run" loses its space, "speedrun" and
    // "gaming" repeat earlier tags in another letter case and are dropped, and "ok!" loses its
    // mark. That leaves SpeedRun,Gaming,ok, with the first spelling kept.
    request.tagsOrKeywords = L"Speed Run,speedrun;Gaming,gaming,ok!";
    Answer(200, R"({"ingestUrl":"rtmp://live.example/app","streamKey":"live_1","metadataWarning":"tags"})");
    const TargetOutcome outcome = Prepare(Flow::BroadcastTwitch, request);
    ASSERT_TRUE(outcome.succeeded) << Narrow(outcome.error);
    EXPECT_EQ(outcome.kind, Kind::None);
    EXPECT_EQ(outcome.target.ingestUrl, L"rtmp://live.example/app");
    EXPECT_EQ(outcome.target.streamKey, L"live_1");
    // The platform's own trouble comes first and the notice about fitted text second. The broker's
    // value "tags" is not shown to the user.
    EXPECT_EQ(outcome.target.warning, metadata + L" " + kAdapted);
    // Fields left empty in the form are not sent at all; the comparison of the full text also
    // fixes the order of the members.
    EXPECT_EQ(SentRequest("stream-target"), R"({"title":")" + std::string(140, 't') +
                                                R"(","description":"desc","categoryId":" 509658 ",)"
                                                R"("tagsOrKeywords":"SpeedRun,Gaming,ok"})");

    struct Case
    {
        Flow flow;
        std::string answer;
        BroadcastEventRequest request;
        std::wstring warning;
    };
    BroadcastEventRequest plain;
    plain.title = L"Live";
    BroadcastEventRequest longDescription = plain;
    // Long enough to be cut where a platform limits descriptions; for Restream it must bring no
    // notice.
    longDescription.description = std::wstring(6000, L'd');
    BroadcastEventRequest kickTags = plain;
    kickTags.tagsOrKeywords = L"a, b";
    // The metadata warning counts when it is a string with content, so true and an empty string
    // bring nothing. A separate message from the broker replaces the standard text. Kick ignores
    // the warning, but its form with the tags "a, b" does bring the notice about adjusted text.
    const Case cases[] = {
        {Flow::BroadcastTwitch, R"({"ingestUrl":"u","streamKey":"k","metadataWarning":true})", plain, L""},
        {Flow::BroadcastTwitch, R"({"ingestUrl":"u","streamKey":"k","metadataWarning":""})", plain, L""},
        {Flow::BroadcastTwitch, R"({"ingestUrl":"u","streamKey":"k","metadataWarning":"x","metadataWarningMessage":"Tags refused."})",
         plain, L"Tags refused."},
        {Flow::BroadcastKick, R"({"ingestUrl":"u","streamKey":"k","metadataWarning":"x"})", plain, L""},
        {Flow::BroadcastRestream, R"({"ingestUrl":"u","streamKey":"k"})", longDescription, L""},
        {Flow::BroadcastKick, R"({"ingestUrl":"u","streamKey":"k"})", kickTags, kAdapted},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.answer);
        Answer(200, c.answer);
        const TargetOutcome fitted = Prepare(c.flow, c.request);
        ASSERT_TRUE(fitted.succeeded);
        EXPECT_EQ(fitted.target.warning, c.warning);
    }
}

TEST_F(AccountClientTest, AnIncompleteStreamTargetComesBackEmpty)
{
    // Lacks the key, lacks the address, and has an empty key, which counts the same as a missing
    // one.
    const char* answers[] = {
        R"({"ingestUrl":"rtmp://live.example/app"})",
        R"({"streamKey":"live_1"})",
        R"({"ingestUrl":"rtmp://live.example/app","streamKey":""})",
    };
    for (const char* answer : answers)
    {
        SCOPED_TRACE(answer);
        Answer(200, answer);
        const TargetOutcome outcome = Prepare(Flow::BroadcastKick);
        EXPECT_FALSE(outcome.succeeded);
        EXPECT_EQ(outcome.kind, Kind::Rejected);
        EXPECT_EQ(outcome.error, kIncomplete);
        // The part that did arrive is cleared too, and so is the marker key that Prepare put in.
        EXPECT_EQ(outcome.target.ingestUrl, L"");
        EXPECT_EQ(outcome.target.streamKey, L"");
    }
}

} // namespace
