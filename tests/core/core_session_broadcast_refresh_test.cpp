/*
 * Checks when a broadcast account's stored access token is handed out, when the broker is asked
 * for a new one, and what a refusal leaves behind. A test seeds an account whose lifetime counts
 * from the rig clock, registers the broker's answer if it expects a request, and calls Refresh. It
 * then holds the outcome against the database, the broker requests made and the secret rows.
 */
#include "tests/core/broadcast_account_session_fixture.h"

#include <gtest/gtest.h>

namespace Orvex::Native::Core::Testing
{
namespace
{

constexpr wchar_t kReconnect[] = L"Reconnect the broadcast account and try again.";
constexpr wchar_t kRenewedAccess[] =
    L"The broadcast account needs renewed access. Reconnect it and approve the requested permissions.";

// The lifetime is in seconds from kRigNow: -500 has already run out, and nullopt gives a token
// without an expiry. What is not set here keeps the seed's defaults, among them the tokens
// seed-access and seed-refresh.
AccountSeed MakeSeed(const wchar_t* subtype, std::optional<std::int64_t> expiresIn, const wchar_t* scope)
{
    AccountSeed seed;
    seed.subtype = subtype;
    seed.expiresIn = expiresIn;
    seed.scope = scope;
    return seed;
}

class BroadcastRefreshTest : public BroadcastAccountSessionTest
{
protected:
    struct Outcome
    {
        CoreResult result;
        BroadcastAccountRecord account;
        std::wstring token;
    };

    // With askToken false the session gets a null pointer, and the token in the outcome keeps its
    // starting value.
    Outcome Refresh(const std::wstring& id, bool askToken = true, bool force = false)
    {
        Outcome outcome;
        // A failure that left the caller's token alone would show this value in the comparisons.
        outcome.token = L"stale";
        outcome.result =
            core_->RefreshBroadcastAccountInternal(id, outcome.account, askToken ? &outcome.token : nullptr, force);
        return outcome;
    }
};

TEST_F(BroadcastRefreshTest, TheStoredTokenServesUntil120SecondsBeforeItsExpiry)
{
    const BroadcastAccountRecord account = AddAccount(MakeSeed(L"TwitchAccount", 3600, L"channel:read:stream_key"));
    AnswerRefresh("broadcast-twitch", 200,
                  R"({"access_token":"renewed-at","scope":"channel:read:stream_key chat:read","expires_in":600})");

    // 121 seconds remain, one more than the limit, so the answer registered above goes unused.
    clock_.now = kRigNow + 3600 - 121;
    Outcome cached = Refresh(account.id);
    ASSERT_TRUE(Succeeds(cached.result));
    EXPECT_EQ(cached.token, L"seed-access");
    EXPECT_EQ(cached.account, account);
    EXPECT_TRUE(BrokerRequests().empty());

    // Exactly 120 seconds remain, which is already too few.
    clock_.now = kRigNow + 3600 - 120;
    // Read ahead of the renewal, because the renewed record no longer names the access secret that
    // has to be gone.
    const BroadcastAccountRecord before = Stored(account.id);
    Outcome renewed = Refresh(account.id);
    ASSERT_TRUE(Succeeds(renewed.result));
    EXPECT_EQ(BrokerRequestsTo("/api/desktopOAuthRefresh"), 1U);
    EXPECT_EQ(renewed.token, L"renewed-at");
    EXPECT_EQ(renewed.account.provider_account_scope, L"channel:read:stream_key chat:read");
    // The new lifetime counts from the moment of the renewal: 3480 + 600 puts the expiry at
    // kRigNow + 4080, not 600 seconds after the old one.
    EXPECT_EQ(renewed.account.provider_access_token_expires_utc, FormatUtcTimestamp(kRigNow + 3600 - 120 + 600));
    // No new refresh token: the old one and its id stay; the replaced access token goes.
    EXPECT_EQ(renewed.account.provider_refresh_token_secret_id, account.provider_refresh_token_secret_id);
    EXPECT_EQ(Reveal(account.provider_refresh_token_secret_id, L"output.streaming.twitch-refresh-token"),
              L"seed-refresh");
    EXPECT_EQ(Reveal(before.provider_access_token_secret_id, L"output.streaming.twitch-access-token"), L"<none>");
    EXPECT_EQ(SecretRows().size(), 2U);
    EXPECT_EQ(Stored(account.id), renewed.account);

    // Without a token wanted there is nothing to hand out: the valid token is renewed.
    ASSERT_TRUE(Succeeds(Refresh(account.id, false).result));
    EXPECT_EQ(BrokerRequestsTo("/api/desktopOAuthRefresh"), 2U);
}

TEST_F(BroadcastRefreshTest, ARenewalWithoutLifetimeExpiresAtOnceAndNewRefreshTokensReplaceTheOld)
{
    const BroadcastAccountRecord account = AddAccount(MakeSeed(L"KickAccount", 60, L"channel:read channel:write streamkey:read"));
    AnswerRefresh("broadcast-kick", 200, R"({"access_token":"k-at","refresh_token":"k-rt","expires_in":0})");
    Outcome renewed = Refresh(account.id);
    ASSERT_TRUE(Succeeds(renewed.result));
    EXPECT_EQ(renewed.account.provider_access_token_expires_utc, FormatUtcTimestamp(kRigNow));
    EXPECT_EQ(Reveal(renewed.account.provider_refresh_token_secret_id, L"output.streaming.kick-refresh-token"), L"k-rt");
    EXPECT_EQ(Reveal(account.provider_refresh_token_secret_id, L"output.streaming.kick-refresh-token"), L"<none>");
    EXPECT_EQ(SecretRows().size(), 2U);
    // The new token expired at the moment it arrived, so the next call must ask the broker again
    // instead of serving it.
    ASSERT_TRUE(Succeeds(Refresh(account.id).result));
    EXPECT_EQ(BrokerRequestsTo("/api/desktopOAuthRefresh"), 2U);
}

// No broker answer is registered, as each case has to be decided from the seed alone: either the
// stored token is still handed out, or the account is marked for a new sign-in.
TEST_F(BroadcastRefreshTest, AccountsThatCannotRenewUseTheirTokenOrAskForANewSignIn)
{
    struct Case
    {
        const char* name;
        AccountSeed seed;
        bool stored;
    };
    // The expiry passed 500 seconds ago and the token is still served; between these two cases it
    // is the missing token, not the expiry, that asks for a sign-in.
    AccountSeed vimeoExpired = MakeSeed(L"VimeoAccount", -500, L"public private create upload edit delete");
    AccountSeed vimeoNoToken = vimeoExpired;
    vimeoNoToken.accessToken.clear();
    // Having no expiry counts as valid, while 100 seconds are below the limit. The seed's refresh
    // token does not help here.
    AccountSeed facebookNoExpiry = MakeSeed(L"FacebookAccount", std::nullopt, L"publish_video");
    AccountSeed facebookSoon = MakeSeed(L"FacebookAccount", 100, L"publish_video");
    AccountSeed linkedInValid = MakeSeed(L"LinkedInAccount", 500, L"r_liteprofile r_member_live w_member_live");
    linkedInValid.refreshToken.clear();
    AccountSeed linkedInExpiring = linkedInValid;
    // 120 seconds fall on the failing side, the same edge as for an account that can renew.
    linkedInExpiring.expiresIn = 120;
    // 500 seconds remain, enough for the LinkedIn account above, yet a Twitch account without a
    // refresh token fails at once.
    AccountSeed twitchNoRefresh = MakeSeed(L"TwitchAccount", 500, L"channel:read:stream_key");
    twitchNoRefresh.refreshToken.clear();
    AccountSeed instagramRecent =
        MakeSeed(L"InstagramAccount", 500, L"instagram_business_basic instagram_business_manage_comments");
    // The last renewal lies 10 hours back. With 500 seconds left the token is served as it is;
    // with the 100 set below the account must sign in again.
    instagramRecent.lastRefreshUtc = FormatUtcTimestamp(kRigNow - 10 * 3600);
    AccountSeed instagramExpired = instagramRecent;
    instagramExpired.expiresIn = 100;
    const Case cases[] = {
        {"vimeo past its expiry", vimeoExpired, true},
        {"vimeo without a token", vimeoNoToken, false},
        {"facebook without expiry", facebookNoExpiry, true},
        {"facebook expiring", facebookSoon, false},
        {"linkedin without refresh token, valid", linkedInValid, true},
        {"linkedin without refresh token, expiring", linkedInExpiring, false},
        {"twitch without refresh token", twitchNoRefresh, false},
        {"instagram renewed today", instagramRecent, true},
        {"instagram renewed today but expiring", instagramExpired, false},
    };
    int n = 0;
    // Copied, since the table is const and each account needs a name and platform id of its own.
    for (Case c : cases)
    {
        SCOPED_TRACE(c.name);
        c.seed.name = L"Account " + std::to_wstring(++n);
        c.seed.platformId = L"id-" + std::to_wstring(n);
        const BroadcastAccountRecord account = AddAccount(c.seed);
        const Outcome outcome = Refresh(account.id);
        if (c.stored)
        {
            ASSERT_TRUE(Succeeds(outcome.result));
            EXPECT_EQ(outcome.token, L"seed-access");
            EXPECT_EQ(outcome.account, account);
        }
        else
        {
            EXPECT_EQ(outcome.result.code, CoreErrorCode::InvalidArgument);
            EXPECT_EQ(outcome.result.message, kReconnect);
            EXPECT_EQ(outcome.token, L"");
            EXPECT_EQ(outcome.account.provider_last_auth_error, kReconnect);
            EXPECT_EQ(outcome.account.provider_reauthentication_required_utc, FormatUtcTimestamp(kRigNow));
            EXPECT_EQ(Stored(account.id), outcome.account);
        }
        // A forced renewal of an account that cannot renew always asks for a sign-in.
        EXPECT_EQ(Refresh(account.id, true, true).result.message, kReconnect);
    }
    EXPECT_TRUE(BrokerRequests().empty());
}

// In these cases the broker is reached, and its answer is what fails.
TEST_F(BroadcastRefreshTest, RefusedRenewalsAreRecordedOnTheAccount)
{
    struct Case
    {
        unsigned status;
        const char* answer;
        const wchar_t* message;
        // Whether the failure also demands a new sign-in. A busy service does not, since waiting
        // may be enough.
        bool mark;
    };
    // The last answer has status 200 and a token, but its scope lacks channel:read:stream_key, so
    // the renewal is refused all the same.
    const Case cases[] = {
        {403, R"({"error":"invalid_grant"})", kRenewedAccess, true},
        {503, R"({"error":"busy"})",
         L"The broadcast service is temporarily unavailable. Wait a moment and try again.", false},
        {200, R"({"access_token":"at","scope":"chat:read"})",
         L"Allow access to your Twitch stream key to start broadcasting. Reconnect the account and approve the "
         L"requested access.",
         true},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.status);
        AccountSeed seed = MakeSeed(L"TwitchAccount", 10, L"channel:read:stream_key");
        seed.name = L"Account " + std::to_wstring(++n);
        seed.platformId = L"id-" + std::to_wstring(n);
        const BroadcastAccountRecord account = AddAccount(seed);
        AnswerRefresh("broadcast-twitch", c.status, c.answer);
        const Outcome outcome = Refresh(account.id);
        EXPECT_EQ(outcome.result.code, CoreErrorCode::InvalidArgument);
        EXPECT_EQ(outcome.result.message, c.message);
        EXPECT_EQ(outcome.result.messageKey, L"");
        EXPECT_EQ(outcome.account.provider_last_auth_error, c.message);
        EXPECT_EQ(outcome.account.provider_reauthentication_required_utc,
                  c.mark ? FormatUtcTimestamp(kRigNow) : std::wstring());
        // Holds for the 200 answer too: the token of a refused renewal does not replace the stored
        // one.
        EXPECT_EQ(outcome.account.provider_access_token_secret_id, account.provider_access_token_secret_id);
        EXPECT_EQ(Stored(account.id), outcome.account);
    }
    // Three accounts with two secrets each; the token of the third answer added no row.
    EXPECT_EQ(SecretRows().size(), 6U);
}

// The token has 3600 seconds left and would be served without the mark, so the mark alone forces
// the renewal.
TEST_F(BroadcastRefreshTest, AMarkedAccountRenewsAndASuccessClearsTheMarks)
{
    AccountSeed seed = MakeSeed(L"RestreamAccount", 3600, L"profile.read channels.read channels.write chat.read stream.read");
    seed.reauthenticationUtc = L"2027-01-01 00:00:00";
    const BroadcastAccountRecord account = AddAccount(seed);
    AnswerRefresh("broadcast-restream", 200, R"({"access_token":"fresh"})");
    const Outcome outcome = Refresh(account.id);
    ASSERT_TRUE(Succeeds(outcome.result));
    EXPECT_EQ(outcome.token, L"fresh");
    EXPECT_EQ(outcome.account.provider_reauthentication_required_utc, L"");
    EXPECT_EQ(outcome.account.provider_last_auth_error, L"");
    EXPECT_EQ(BrokerRequestsTo("/api/desktopOAuthRefresh"), 1U);
}

TEST_F(BroadcastRefreshTest, MissingPermissionsFailBeforeAnyRequest)
{
    // The token has 3600 seconds left, but the stored scope is too small, and that is enough to
    // mark the account.
    const BroadcastAccountRecord account = AddAccount(MakeSeed(L"XAccount", 3600, L"tweet.read users.read"));
    const Outcome outcome = Refresh(account.id);
    EXPECT_EQ(outcome.result.message,
              L"The X account needs updated permissions for account details, broadcast publishing, and continued "
              L"access. Reconnect it once and approve all requested access.");
    EXPECT_FALSE(outcome.account.provider_reauthentication_required_utc.empty());
    EXPECT_TRUE(BrokerRequests().empty());

    // This account exists, yet the refresh treats its id like an unknown one; YouTube accounts are
    // renewed through RefreshYouTubeAccountInternal.
    AccountSeed youTube = MakeSeed(L"YouTubeAccount", 3600, L"");
    youTube.name = L"Channel";
    youTube.platformId = L"UC1";
    const BroadcastAccountRecord channel = AddAccount(youTube);
    for (const std::wstring& id : {std::wstring(L"bacct_missing"), channel.id})
    {
        const Outcome missing = Refresh(id);
        EXPECT_EQ(missing.result.code, CoreErrorCode::NotFound);
        EXPECT_EQ(missing.result.messageKey, L"native.CoreSession.7fc831789ea0");
    }
    ASSERT_TRUE(Succeeds(core_->Close()));
    EXPECT_EQ(Refresh(account.id).result.code, CoreErrorCode::NotOpen);
}

} // namespace
} // namespace Orvex::Native::Core::Testing
