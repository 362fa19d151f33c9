/*
 * Drives the account-level operations of core_: preparing a stream target, validating an identity
 * and disconnecting, with broker and YouTube answers scripted beforehand. The tests compare three
 * views of one call: what it returns, what the database then holds (through Stored, SecretRows and
 * DatabaseBytes) and which requests went out. Failures reported by a platform are recorded on the
 * account, and the flag for a new sign-in is expected only when access itself was rejected.
 * PrepareYouTubeStreamTarget differs from the other calls here in that the test holds the session
 * mutex around it.
 */
#include "tests/core/broadcast_account_session_fixture.h"

#include <gtest/gtest.h>

namespace Orvex::Native::Core::Testing
{
namespace
{

using Security::BroadcastEventRequest;

// Shared by the stream target and identity tests, since both must record the same text when a
// platform rejects the token.
constexpr wchar_t kRenewedAccess[] =
    L"The broadcast account needs renewed access. Reconnect it and approve the requested permissions.";
constexpr wchar_t kProfileAddress[] = L"This account uses the stream address and key saved in its output profile.";

// Tokens and expiresIn stay at the seed's defaults, so a test changes them only when they matter.
// The default access token shows up in requests as seed-access.
AccountSeed MakeSeed(const wchar_t* subtype, const wchar_t* name, const wchar_t* platformId, const wchar_t* scope)
{
    AccountSeed seed;
    seed.subtype = subtype;
    seed.name = name;
    seed.platformId = platformId;
    seed.scope = scope;
    return seed;
}

AccountSeed Twitch(const wchar_t* name = L"Streamer", const wchar_t* platformId = L"tw-1")
{
    return MakeSeed(L"TwitchAccount", name, platformId, L"channel:read:stream_key");
}

// Name and platform id are fixed, so a test that needs a second X account overwrites both.
AccountSeed X()
{
    return MakeSeed(L"XAccount", L"Poster", L"x-1", L"tweet.read users.read broadcast.read broadcast.write offline.access");
}

// Both members are reused across calls within a test, so a value left by an earlier call is
// visible if a later one fails to replace it.
class BroadcastIdentityTest : public BroadcastAccountSessionTest
{
protected:
    Security::BroadcastAccountStreamTarget target_;
    BroadcastAccountRecord account_;
};

TEST_F(BroadcastIdentityTest, AStreamTargetRenewsAnExpiredTokenFirst)
{
    AccountSeed seed = Twitch();
    // Thirty seconds of remaining life is treated like an expired token, so a refresh must come
    // before the operations.
    seed.expiresIn = 30;
    const BroadcastAccountRecord account = AddAccount(seed);
    AnswerRefresh("broadcast-twitch", 200, R"({"access_token":"renewed-at","expires_in":3600})");
    AnswerOperation("identity", 200, R"({"accountId":"tw-1","displayName":"Streamer"})");
    AnswerOperation("stream-target", 200, R"({"ingestUrl":"rtmp://live.example/app","streamKey":"live_KEY_1"})");
    // Capture starts just before the call, so the text searched below holds what the call itself
    // printed to stderr.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(Succeeds(core_->PrepareBroadcastAccountStreamTarget(account.id, {}, target_)));
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(target_.ingestUrl, L"rtmp://live.example/app");
    EXPECT_EQ(target_.streamKey, L"live_KEY_1");
    const std::vector<TestNet::RecordedRequest> requests = BrokerRequests();
    // One refresh plus the identity and stream-target operations make three. The ASSERT also
    // guards the indexing that follows.
    ASSERT_EQ(requests.size(), 3U);
    EXPECT_EQ(requests[0].target, "/api/desktopOAuthRefresh");
    // The last request must carry the renewed token; sending the seeded one would mean the refresh
    // result was not used.
    EXPECT_NE(requests[2].body.find(R"("accessToken":"renewed-at")"), std::string::npos);
    // The stream key is handed out in memory only.
    EXPECT_EQ(DatabaseBytes().find("live_KEY_1"), std::string::npos);
    // The new token does get kept for later use, but it must not be readable as plain text in the
    // database bytes.
    EXPECT_EQ(DatabaseBytes().find("renewed-at"), std::string::npos);
    EXPECT_EQ(errors.find("live_KEY_1"), std::string::npos);
}

TEST_F(BroadcastIdentityTest, StreamTargetFailuresAreRecordedOnTheAccount)
{
    struct Case
    {
        AccountSeed seed;
        unsigned status;
        const char* answer;
        const wchar_t* message;
        bool mark;
    };
    // A 200 answer is not enough. An empty object for Facebook leads to the profile address
    // message, and an ingest address without a stream key for Restream is a general failure.
    // Neither is a sign-in problem, so only the 401 sets the flag.
    const Case cases[] = {
        {MakeSeed(L"FacebookAccount", L"Page", L"fb-1", L"publish_video"), 200, "{}", kProfileAddress, false},
        {MakeSeed(L"RestreamAccount", L"Re", L"re-1", L"profile.read channels.read channels.write chat.read stream.read"),
         200, R"({"ingestUrl":"rtmp://re.example/live"})",
         L"The broadcast request could not be completed. Check the broadcast settings and try again.", false},
        {Twitch(), 401, R"({"error":"invalid_token"})", kRenewedAccess, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(BrokerRig::Narrow(c.seed.subtype));
        const BroadcastAccountRecord account = AddAccount(c.seed);
        // The identity answer echoes the seeded platform id, so an identity mismatch cannot be the
        // failure and the stream-target answer decides the result.
        AnswerOperation("identity", 200, R"({"accountId":")" + BrokerRig::Narrow(c.seed.platformId) + "\"}");
        AnswerOperation("stream-target", c.status, c.answer);
        BroadcastEventRequest request;
        request.title = L"Show";
        request.privacyStatus = L"public";
        const CoreResult failed = core_->PrepareBroadcastAccountStreamTarget(account.id, request, target_);
        EXPECT_EQ(failed.code, CoreErrorCode::InvalidArgument);
        EXPECT_EQ(failed.message, c.message);
        EXPECT_EQ(target_.streamKey, L"");
        const BroadcastAccountRecord stored = Stored(account.id);
        EXPECT_EQ(stored.provider_last_auth_error, c.message);
        EXPECT_EQ(stored.provider_reauthentication_required_utc.empty(), !c.mark);
    }
}

// Accounts that do not stream through the broker, and a mode that Kick cannot serve, are turned
// away before anything is sent.
TEST_F(BroadcastIdentityTest, OnlyBrokerStreamingAccountsPrepareTargets)
{
    AccountSeed youTube = MakeSeed(L"YouTubeAccount", L"Channel", L"UC1", L"");
    AccountSeed instagram = MakeSeed(L"InstagramAccount", L"Insta", L"ig-1",
                                 L"instagram_business_basic instagram_business_manage_comments");
    for (const AccountSeed& seed : {youTube, instagram})
    {
        const BroadcastAccountRecord account = AddAccount(seed);
        const CoreResult refused = core_->PrepareBroadcastAccountStreamTarget(account.id, {}, target_);
        EXPECT_EQ(refused.messageKey, L"native.9c5a1414a4e4f14a");
        // Compares the whole record: unlike a failure reported by a platform, this refusal must
        // not write an error to the account.
        EXPECT_EQ(Stored(account.id), account);
    }
    const BroadcastAccountRecord kick = AddAccount(MakeSeed(L"KickAccount", L"Kicker", L"k-1",
                                                        L"channel:read channel:write streamkey:read"));
    BroadcastEventRequest selecting;
    // Mode 2 asks to use an existing event, which Kick does not have. The subtype alone would have
    // been accepted.
    selecting.mode = 2;
    EXPECT_EQ(core_->PrepareBroadcastAccountStreamTarget(kick.id, selecting, target_).message,
              L"Kick uses the connected channel instead of separate events.");
    EXPECT_TRUE(BrokerRequests().empty());
}

TEST_F(BroadcastIdentityTest, ValidationReadsTheIdentityAndRenamesTheAccount)
{
    const BroadcastAccountRecord account = AddAccount(Twitch());
    // The handle is padded on purpose; the checks below expect it to be stored without the spaces.
    AnswerOperation("identity", 200, R"({"accountId":"tw-1","accountHandle":" new-handle ","displayName":"Fresh Name"})");
    ASSERT_TRUE(Succeeds(core_->ValidateBroadcastAccount(L" " + account.id, account_)));
    EXPECT_EQ(account_.name, L"Fresh Name");
    EXPECT_EQ(account_.provider_account_handle, L"new-handle");
    // The output record must equal the stored one in every field, so the caller sees exactly what
    // was saved.
    EXPECT_EQ(Stored(account.id), account_);

    // Another id, in letter case only too, needs a reconnection.
    int n = 0;
    // TW-1 differs from the seeded tw-1 only in case, which shows that platform ids are compared
    // exactly. Folding case would accept a different account.
    for (const char* other : {"TW-1", "tw-2"})
    {
        ++n;
        // Each pass gets its own account, so the error and flag checked below cannot come from the
        // previous pass.
        const BroadcastAccountRecord checked =
            AddAccount(Twitch((L"Checked " + std::to_wstring(n)).c_str(), L"tw-1"));
        AnswerOperation("identity", 200, R"({"accountId":")" + std::string(other) + "\"}");
        const CoreResult mismatch = core_->ValidateBroadcastAccount(checked.id, account_);
        EXPECT_EQ(mismatch.code, CoreErrorCode::SecurityFailed);
        EXPECT_EQ(mismatch.messageKey, L"native.broadcastBroker.reconnect.CoreSession5");
        EXPECT_EQ(Stored(checked.id).provider_last_auth_error, kRenewedAccess);
        EXPECT_FALSE(Stored(checked.id).provider_reauthentication_required_utc.empty());
        // The output is filled on failure too, and already includes the error and flag that were
        // just recorded.
        EXPECT_EQ(account_, Stored(checked.id));
    }
}

TEST_F(BroadcastIdentityTest, IdentityFailuresRetryOnceAfterARenewalWhenTheyCan)
{
    struct Case
    {
        bool refreshToken;
        unsigned status;
        const char* answer;
        CoreErrorCode code;
        const wchar_t* key;
        // Number of token refreshes this case alone may cause.
        std::size_t refreshes;
    };
    // Only a 401 is worth a renewal, and only with a refresh token: the first case has none and
    // expects 0. The second renews once, is rejected again and stops at 1 instead of looping. The
    // 400 and 503 cases say nothing about the token, so they expect 0.
    const Case cases[] = {
        {false, 401, R"({"error":"invalid_token"})", CoreErrorCode::SecurityFailed,
         L"native.broadcastBroker.reconnect.CoreSession5", 0},
        {true, 401, R"({"error":"invalid_token"})", CoreErrorCode::SecurityFailed,
         L"native.broadcastBroker.reconnect.CoreSession5", 1},
        {true, 400, R"({"error":"x-denied","message":"No"})", CoreErrorCode::DependencyUnavailable,
         L"native.broadcastBroker.requestRejected.CoreSession1", 0},
        {true, 503, R"({"error":"busy"})", CoreErrorCode::DependencyUnavailable,
         L"native.broadcastBroker.unavailable.CoreSession2", 0},
    };
    int n = 0;
    // The renewal itself succeeds, so the second case fails only because the identity operation
    // keeps answering 401.
    AnswerRefresh("broadcast-twitch", 200, R"({"access_token":"renewed"})");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(n);
        ++n;
        AccountSeed seed = Twitch((L"Account " + std::to_wstring(n)).c_str(), (L"tw-" + std::to_wstring(n)).c_str());
        // The case without a refresh token also switches to a Vimeo account, with the scope that
        // goes with that subtype.
        if (!c.refreshToken)
        {
            seed.refreshToken.clear();
            seed.subtype = L"VimeoAccount";
            seed.scope = L"public private create upload edit delete";
        }
        const BroadcastAccountRecord account = AddAccount(seed);
        AnswerOperation("identity", c.status, c.answer);
        // The request log grows over all cases, so each one is measured as a difference from this
        // count.
        const std::size_t before = BrokerRequestsTo("/api/desktopOAuthRefresh");
        const CoreResult failed = core_->ValidateBroadcastAccount(account.id, account_);
        EXPECT_EQ(failed.code, c.code);
        EXPECT_EQ(failed.messageKey, c.key);
        EXPECT_EQ(BrokerRequestsTo("/api/desktopOAuthRefresh") - before, c.refreshes);
        EXPECT_EQ(account_.provider_last_auth_error, failed.message);
        // The flag follows the error code: SecurityFailed needs a timestamp, while
        // DependencyUnavailable, as after the 503, must leave it empty.
        EXPECT_EQ(account_.provider_reauthentication_required_utc.empty(),
                  c.code != CoreErrorCode::SecurityFailed);
    }
}

// The seeded token is not close to expiry, yet one refresh is expected. The channel that comes
// back replaces the stored one, where a broker account with a different id is told to reconnect.
TEST_F(BroadcastIdentityTest, ValidatingAYouTubeAccountAlwaysRenewsAndTakesTheChannel)
{
    AccountSeed seed = MakeSeed(L"YouTubeAccount", L"Channel", L"UC1", L"");
    const BroadcastAccountRecord account = AddAccount(seed);
    AnswerRefresh("broadcast-youtube", 200, R"({"access_token":"yt-fresh"})");
    // The channel was seeded as UC1 and the answer says UC2, so both id and name have to change on
    // the account.
    Answer("/youtube/v3/channels", "", 200, R"({"items":[{"id":"UC2","snippet":{"title":"Moved"}}]})");
    ASSERT_TRUE(Succeeds(core_->ValidateBroadcastAccount(account.id, account_)));
    EXPECT_EQ(BrokerRequestsTo("/api/desktopOAuthRefresh"), 1U);
    EXPECT_EQ(account_.provider_account_id, L"UC2");
    EXPECT_EQ(account_.name, L"Moved");

    Answer("/youtube/v3/channels", "", 401, R"({"error":{"message":"Token expired"}})");
    const CoreResult failed = core_->ValidateBroadcastAccount(account.id, account_);
    // A rejected channel request gives InvalidArgument here, not the SecurityFailed of broker
    // accounts, but it still flags the account for a new sign-in.
    EXPECT_EQ(failed.code, CoreErrorCode::InvalidArgument);
    EXPECT_EQ(account_.provider_last_auth_error, failed.message);
    EXPECT_FALSE(account_.provider_reauthentication_required_utc.empty());
}

// Covers blocked, failed and successful removal in one database. The row count tracks the secrets:
// four accounts with two each give 8, then 6 after the Twitch account and 4 after the X account.
TEST_F(BroadcastIdentityTest, DisconnectingRemovesTheAccountAndThenItsSecrets)
{
    const BroadcastAccountRecord twitch = AddAccount(Twitch());
    const BroadcastAccountRecord used = AddAccount(Twitch(L"Used", L"tw-9"));
    // An output that refers to the account is what blocks its removal below.
    AddAccountOutput(L"out_live", used.id);
    const BroadcastAccountRecord x = AddAccount(X());
    AccountSeed xUsedSeed = X();
    xUsedSeed.name = L"Poster 2";
    xUsedSeed.platformId = L"x-2";
    const BroadcastAccountRecord xUsed = AddAccount(xUsedSeed);
    AddAccountOutput(L"out_x", xUsed.id);
    ASSERT_EQ(SecretRows().size(), 8U);

    EXPECT_EQ(core_->DisconnectBroadcastAccount(used.id).messageKey, L"broadcast.account.removeFromWorkspaceBlocked");
    // The block must be found before the platform is asked; otherwise the grant would be gone
    // while the account stays in use.
    const CoreResult xBlocked = core_->DisconnectBroadcastAccount(xUsed.id);
    EXPECT_EQ(xBlocked.code, CoreErrorCode::InvalidState);
    EXPECT_EQ(xBlocked.messageKey, L"native.6da676a104d02d14");
    EXPECT_TRUE(BrokerRequests().empty());

    RefuseWritesTo("core_broadcast_accounts");
    // RAISE(ABORT) makes SQLite fail the DELETE and undo that statement, which stands in for a
    // database that cannot remove the row.
    Execute("CREATE TRIGGER refuse_delete BEFORE DELETE ON core_broadcast_accounts BEGIN SELECT RAISE(ABORT, 'no'); END;");
    EXPECT_TRUE(core_->DisconnectBroadcastAccount(twitch.id).Failed());
    EXPECT_EQ(Stored(twitch.id), twitch);
    // Secrets may go only after the account row has gone. In the reverse order, this failure would
    // leave an account without its tokens.
    EXPECT_EQ(SecretRows().size(), 8U);
    Execute("DROP TRIGGER refuse_delete;");
    AllowWritesTo("core_broadcast_accounts");

    ASSERT_TRUE(Succeeds(core_->DisconnectBroadcastAccount(twitch.id)));
    // Stored gives back a blank record for an id that is no longer there.
    EXPECT_EQ(Stored(twitch.id), BroadcastAccountRecord{});
    EXPECT_EQ(SecretRows().size(), 6U);
    // Removal must not leave an undo step, because undoing it would bring back an account whose
    // secrets are gone.
    EXPECT_EQ(UndoDepth(), 0);

    // An X grant that is already gone still lets the account go.
    AnswerOperation("disconnect", 401, R"({"error":"invalid_token"})");
    ASSERT_TRUE(Succeeds(core_->DisconnectBroadcastAccount(x.id)));
    const std::vector<TestNet::RecordedRequest> requests = BrokerRequests();
    // The log covers the whole test, so a single request also proves that disconnecting the Twitch
    // account asked no platform.
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_NE(requests[0].body.find(R"("operation":"disconnect","accessToken":"seed-access","request":{})"),
              std::string::npos)
        << requests[0].body;
    EXPECT_EQ(SecretRows().size(), 4U);
    // A second attempt finds no account and reports that with a key of its own.
    EXPECT_EQ(core_->DisconnectBroadcastAccount(x.id).messageKey, L"native.CoreSession.f158c9b85b70");
}

// The two 503 answers lead to opposite results. When the platform refuses the disconnect, the
// account is kept so the user can try again; when the token renewal fails, there is nothing to ask
// the platform with, so the account is removed locally.
TEST_F(BroadcastIdentityTest, XAccountsStayWhenThePlatformRefusesAndGoWhenNoTokenCanBeHad)
{
    const BroadcastAccountRecord x = AddAccount(X());
    AnswerOperation("disconnect", 503, R"({"error":"busy"})");
    const CoreResult refused = core_->DisconnectBroadcastAccount(x.id);
    EXPECT_EQ(refused.code, CoreErrorCode::InvalidArgument);
    EXPECT_EQ(refused.message, L"The broadcast service is temporarily unavailable. Wait a moment and try again.");
    EXPECT_EQ(Stored(x.id).id, x.id);

    // The token cannot be renewed: no platform request, removed locally.
    AccountSeed expired = X();
    expired.name = L"Expired";
    expired.platformId = L"x-3";
    // A negative lifetime makes the token already expired by a minute, which forces a renewal
    // attempt.
    expired.expiresIn = -60;
    const BroadcastAccountRecord gone = AddAccount(expired);
    AnswerRefresh("broadcast-x", 503, R"({"error":"busy"})");
    // Counted first because the refused disconnect above has already used this endpoint.
    const std::size_t before = BrokerRequestsTo("/api/desktopBroadcastAccountResolve");
    ASSERT_TRUE(Succeeds(core_->DisconnectBroadcastAccount(gone.id)));
    EXPECT_EQ(BrokerRequestsTo("/api/desktopBroadcastAccountResolve"), before);
    EXPECT_EQ(Stored(gone.id), BroadcastAccountRecord{});
}

TEST_F(BroadcastIdentityTest, DisconnectingAYouTubeAccountAsksNoPlatform)
{
    const BroadcastAccountRecord channel = AddAccount(MakeSeed(L"YouTubeAccount", L"Channel", L"UC1", L""));
    // A blank id and an unknown id are told apart by their keys.
    EXPECT_EQ(core_->DisconnectYouTubeAccount(L" ").messageKey, L"native.cee479f11e67b701");
    EXPECT_EQ(core_->DisconnectYouTubeAccount(L"bacct_none").messageKey, L"native.CoreSession.08ed30d10aaa");
    // The general disconnect accepts a YouTube channel too and removes its secrets with it.
    ASSERT_TRUE(Succeeds(core_->DisconnectBroadcastAccount(channel.id)));
    EXPECT_TRUE(SecretRows().empty());
    EXPECT_TRUE(BrokerRequests().empty());
    EXPECT_TRUE(YouTubeRequests().empty());
    ASSERT_TRUE(Succeeds(core_->Close()));
    // The account no longer exists either, so NotOpen shows that the closed session is reported
    // before any lookup.
    EXPECT_EQ(core_->DisconnectYouTubeAccount(channel.id).code, CoreErrorCode::NotOpen);
}

TEST_F(BroadcastIdentityTest, YouTubeStreamTargetsAskForTheAccountsIngestion)
{
    // The streamName in this answer is what the target returns as its stream key.
    const std::string rtmpStream =
        R"({"items":[{"id":"s1","snippet":{"title":"Main"},"cdn":{"ingestionType":"rtmp","ingestionInfo":)"
        R"({"streamName":"yt-KEY-31","ingestionAddress":"rtmp://a.example.test/live2"}}}]})";
    // The next three answers form a chain: broadcast b1 is ready, its details name the bound
    // stream s1, and s1 supplies the key. The two broadcast queries are told apart by their part
    // lists.
    Answer("/liveBroadcasts?part=id,status,contentDetails&id=", "", 200,
           R"({"items":[{"id":"b1","status":{"lifeCycleStatus":"ready"},"contentDetails":{"enableAutoStop":true}}]})");
    Answer("/liveBroadcasts?part=id,contentDetails,monetizationDetails&id=", "", 200,
           R"({"items":[{"id":"b1","contentDetails":{"boundStreamId":"s1"}}]})");
    Answer("/liveStreams?part=id,snippet,cdn,status&id=", "", 200, rtmpStream);

    const BroadcastAccountRecord rtmp = AddAccount(MakeSeed(L"YouTubeAccount", L"Channel", L"UC1", L""));
    Security::YouTubeLiveStreamTarget target;
    target.streamKey = L"stale";
    {
        // The call expects its caller to hold the session mutex. The inner block releases it
        // before the second lock_guard further down takes it again.
        std::lock_guard lock(core_->SessionMutex());
        ASSERT_TRUE(Succeeds(core_->PrepareYouTubeStreamTarget(rtmp.id, L"b1", L"Show", target)));
    }
    EXPECT_EQ(target.streamKey, L"yt-KEY-31");
    EXPECT_EQ(target.streamId, L"s1");
    // The broadcast already had a bound stream, so that one is used and none is created.
    EXPECT_FALSE(target.streamCreated);
    // The first request carries the seeded token, so a token that is still valid is used without
    // renewal.
    EXPECT_EQ(YouTubeRequests().front().Values("Authorization"), std::vector<std::string>{"Bearer seed-access"});
    EXPECT_EQ(DatabaseBytes().find("yt-KEY-31"), std::string::npos);

    // The HLS account cannot stream into the bound RTMP stream; the failure is recorded.
    const BroadcastAccountRecord hls = AddAccount(MakeSeed(L"YouTubeHlsAccount", L"Hls", L"UC2", L""));
    // Held to the end of the test, so it covers both remaining calls.
    std::lock_guard lock(core_->SessionMutex());
    const CoreResult refused = core_->PrepareYouTubeStreamTarget(hls.id, L"b1", L"Show", target);
    EXPECT_EQ(refused.code, CoreErrorCode::InvalidArgument);
    EXPECT_EQ(refused.message, L"The selected YouTube broadcast uses an incompatible stream type. Choose a matching "
                               L"output or create a new broadcast.");
    // The target still held yt-KEY-31 from the first call; a refusal must not leave another
    // account's key behind.
    EXPECT_EQ(target.streamKey, L"");
    EXPECT_EQ(Stored(hls.id).provider_last_auth_error, refused.message);
    // The wrong stream type is recorded as an error, but signing in again would not cure it, so
    // the flag stays empty.
    EXPECT_EQ(Stored(hls.id).provider_reauthentication_required_utc, L"");

    // No usable token: the refresh's own failure.
    const CoreResult missing = core_->PrepareYouTubeStreamTarget(L"bacct_gone", L"b1", L"Show", target);
    EXPECT_EQ(missing.messageKey, L"native.CoreSession.775706e737e0");
}

} // namespace
} // namespace Orvex::Native::Core::Testing
