/*
 * Takes YouTube accounts through sign-in, reconnection, renewal and refusal against scripted
 * broker and channel answers. The set-up registers a successful sign-in and the channel UC1, and a
 * test replaces an answer by registering the same path again. Connect goes from the broker through
 * the channel lookup to the stored account, while SeedChannel supplies an existing one without a
 * sign-in. Counting the secret rows shows whether replaced or rejected tokens were left behind.
 */
#include "tests/core/broadcast_account_session_fixture.h"

#include <gtest/gtest.h>

namespace Orvex::Native::Core::Testing
{
namespace
{

constexpr wchar_t kForceSsl[] = L"https://www.googleapis.com/auth/youtube.force-ssl";
constexpr char kYouTubeSignIn[] =
    R"({"access_token":"yt-ACCESS-55e1","refresh_token":"yt-REFRESH-0d2f","expires_in":3600,"scope":""})";

// The id and title go into the JSON unescaped, so a quote or backslash in them would break it. The
// fixed customUrl is where the handle @chan comes from.
std::string Channel(const std::string& id, const std::string& title)
{
    return R"({"items":[{"id":")" + id + R"(","snippet":{"title":")" + title + R"(","customUrl":"chan"}}]})";
}

class YouTubeAccountTest : public BroadcastAccountSessionTest
{
protected:
    void SetUp() override
    {
        BroadcastAccountSessionTest::SetUp();
        Answer("/api/desktopOAuthComplete", "broadcast-youtube", 200, kYouTubeSignIn);
        Answer("/youtube/v3/channels", "", 200, Channel("UC1", "My Channel"));
    }

    // Without an id the channel decides whether an account is added or updated; with one, the
    // sign-in has to match that account. The next call overwrites connected_, so a test that needs
    // the earlier record copies it first.
    CoreResult Connect(const wchar_t* subtype, const std::wstring& id = L"")
    {
        return core_->ConnectBroadcastAccount(subtype, id, connected_, {});
    }

    // Uses the channel id that SetUp answers with, so a test gets a mismatch by answering with
    // another channel.
    BroadcastAccountRecord SeedChannel(std::optional<std::int64_t> expiresIn)
    {
        AccountSeed seed;
        seed.subtype = L"YouTubeAccount";
        seed.name = L"My Channel";
        seed.platformId = L"UC1";
        seed.scope = kForceSsl;
        seed.expiresIn = expiresIn;
        return AddAccount(seed);
    }

    BroadcastAccountRecord connected_;
};

TEST_F(YouTubeAccountTest, ASignInStoresTheChannelWithSealedTokens)
{
    // The request diagnostics go to standard error; neither they nor the files of the
    // database may carry a token.
    environment_.Set("ORVEX_BROADCAST_DIAGNOSTICS", "1");
    testing::internal::CaptureStderr();
    const CoreResult connectedResult = Connect(L"YouTubeAccount");
    // Ends the capture before an assertion can leave the test, as gtest allows one capture of a
    // stream at a time.
    const std::string errors = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(Succeeds(connectedResult));
    EXPECT_EQ(errors.find("yt-ACCESS-55e1"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("yt-REFRESH-0d2f"), std::string::npos) << errors;
    EXPECT_EQ(connected_.subtype, L"YouTubeAccount");
    EXPECT_EQ(connected_.name, L"My Channel");
    EXPECT_EQ(connected_.provider_account_id, L"UC1");
    EXPECT_EQ(connected_.provider_account_handle, L"@chan");
    EXPECT_EQ(connected_.provider_account_scope, kForceSsl);
    // 3600 seconds after the rig clock, which therefore stands at 08:00:00.
    EXPECT_EQ(connected_.provider_access_token_expires_utc, L"2027-01-15 09:00:00");
    EXPECT_EQ(Reveal(connected_.provider_access_token_secret_id, L"output.streaming.youtube-access-token"),
              L"yt-ACCESS-55e1");
    EXPECT_EQ(Reveal(connected_.provider_refresh_token_secret_id, L"output.streaming.youtube-refresh-token"),
              L"yt-REFRESH-0d2f");
    // The channel is looked up once, with the token just received.
    const std::vector<TestNet::RecordedRequest> reads = YouTubeRequests();
    ASSERT_EQ(reads.size(), 1U);
    EXPECT_EQ(reads[0].Values("Authorization"), std::vector<std::string>{"Bearer yt-ACCESS-55e1"});
    const std::string stored = DatabaseBytes();
    EXPECT_EQ(stored.find("yt-ACCESS-55e1"), std::string::npos);
    EXPECT_EQ(stored.find("yt-REFRESH-0d2f"), std::string::npos);

    // The same channel in other letters updates the account; the other YouTube subtype
    // is another account.
    Answer("/youtube/v3/channels", "", 200, Channel("uc1", "Renamed"));
    const BroadcastAccountRecord first = connected_;
    ASSERT_TRUE(Succeeds(Connect(L"YouTubeAccount")));
    EXPECT_EQ(connected_.id, first.id);
    EXPECT_EQ(connected_.name, L"Renamed");
    // The copied record still names the first access secret, which the update must have removed.
    EXPECT_EQ(Reveal(first.provider_access_token_secret_id, L"output.streaming.youtube-access-token"), L"<none>");
    ASSERT_TRUE(Succeeds(Connect(L"YouTubeHlsAccount")));
    EXPECT_NE(connected_.id, first.id);
    // The first account already has the name, so a number is appended instead of refusing the
    // sign-in.
    EXPECT_EQ(connected_.name, L"Renamed (2)");
    EXPECT_EQ(core_->DomainState().broadcast_accounts.size(), 2U);
    // Two accounts with two secrets each, although three sign-ins took place.
    EXPECT_EQ(SecretRows().size(), 4U);
}

TEST_F(YouTubeAccountTest, AReconnectionToAnotherChannelStoresNothing)
{
    const BroadcastAccountRecord account = SeedChannel(3600);
    Answer("/youtube/v3/channels", "", 200, Channel("UC2", "Other"));
    // The account belongs to UC1 and the sign-in answers with UC2. Accepting it would turn the
    // record into another channel under the same id.
    const CoreResult wrong = Connect(L"YouTubeAccount", account.id);
    EXPECT_EQ(wrong.code, CoreErrorCode::InvalidArgument);
    EXPECT_EQ(wrong.messageKey, L"native.b59a1ff46d76917e");
    EXPECT_EQ(Stored(account.id), account);
    EXPECT_EQ(SecretRows().size(), 2U);
    // The subtype has to match as well, and a mismatch there has its own key.
    EXPECT_EQ(Connect(L"YouTubeHlsAccount", account.id).messageKey, L"native.2513a3fd0b20547f");

    // Closes the session from inside the broker's answer, so the tokens arrive when there is no
    // open database to take them.
    AnswerWith("/api/desktopOAuthComplete", "broadcast-youtube", [this](const TestNet::RecordedRequest&) {
        static_cast<void>(core_->Close());
        return TestNet::CannedResponse{200, {}, kYouTubeSignIn};
    });
    EXPECT_EQ(Connect(L"YouTubeAccount").message, L"Account sign-in was canceled.");
    // Reopened to count the rows: still two means that the canceled sign-in stored no token.
    ASSERT_TRUE(Succeeds(core_->Open(DatabaseFile())));
    EXPECT_EQ(SecretRows().size(), 2U);
}

TEST_F(YouTubeAccountTest, TheCachedTokenServesOnlyWhileMoreThan120SecondsRemain)
{
    const BroadcastAccountRecord account = SeedChannel(121);
    AnswerRefresh("broadcast-youtube", 200, R"({"access_token":"yt-renewed","expires_in":-20})");
    BroadcastAccountRecord record;
    std::wstring token;
    ASSERT_TRUE(Succeeds(core_->RefreshYouTubeAccountInternal(account.id, record, &token, false)));
    EXPECT_EQ(token, L"seed-access");
    EXPECT_TRUE(BrokerRequests().empty());

    // Now 120 seconds remain, and the same call renews.
    clock_.now = kRigNow + 1;
    ASSERT_TRUE(Succeeds(core_->RefreshYouTubeAccountInternal(account.id, record, &token, false)));
    EXPECT_EQ(token, L"yt-renewed");
    EXPECT_EQ(BrokerRequestsTo("/api/desktopOAuthRefresh"), 1U);
    // A lifetime below one second expires at the refresh time; the refresh secret stays.
    EXPECT_EQ(record.provider_access_token_expires_utc, FormatUtcTimestamp(kRigNow + 1));
    EXPECT_EQ(record.provider_refresh_token_secret_id, account.provider_refresh_token_secret_id);
    EXPECT_EQ(SecretRows().size(), 2U);
    // The expiry equals the clock, so the token just received is not served a second time.
    ASSERT_TRUE(Succeeds(core_->RefreshYouTubeAccountInternal(account.id, record, &token, false)));
    EXPECT_EQ(BrokerRequestsTo("/api/desktopOAuthRefresh"), 2U);
}

TEST_F(YouTubeAccountTest, RefusedRefreshesGiveTheirCodeAndMark)
{
    struct Case
    {
        unsigned status;
        const char* answer;
        // The code differs by the kind of refusal here, where the refresh of a Twitch account
        // gives InvalidArgument for the same 403 and 503 answers.
        CoreErrorCode code;
        const wchar_t* key;
        bool mark;
    };
    const Case cases[] = {
        {403, R"({"error":"invalid_grant"})", CoreErrorCode::SecurityFailed,
         L"native.broadcastBroker.reconnect.CoreSession4", true},
        {503, R"({"error":"busy"})", CoreErrorCode::DependencyUnavailable,
         L"native.broadcastBroker.unavailable.CoreSession1", false},
        {400, R"({"error":"x-bad","message":"Bad request text"})", CoreErrorCode::DependencyUnavailable,
         L"native.broadcastBroker.requestRejected", false},
    };
    const BroadcastAccountRecord account = SeedChannel(3600);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.status);
        AnswerRefresh("broadcast-youtube", c.status, c.answer);
        BroadcastAccountRecord record;
        // This call takes no token pointer and goes to the broker although 3600 seconds are left.
        const CoreResult refused = core_->RefreshYouTubeAccount(account.id, record);
        EXPECT_EQ(refused.code, c.code);
        EXPECT_EQ(refused.messageKey, c.key);
        EXPECT_EQ(record.provider_last_auth_error, refused.message);
        EXPECT_EQ(record.provider_reauthentication_required_utc.empty(), !c.mark);
        EXPECT_EQ(Stored(account.id), record);
        // The next case starts without the mark.
        Execute("UPDATE core_broadcast_accounts SET provider_reauthentication_required_utc='' WHERE id='" +
                BrokerRig::Narrow(account.id) + "';");
        // The row was changed behind the session's back. Reopening makes it read the account anew,
        // or the old mark could live on in its loaded state.
        ASSERT_TRUE(Succeeds(core_->Close()));
        ASSERT_TRUE(Succeeds(core_->Open(DatabaseFile())));
    }
}

TEST_F(YouTubeAccountTest, AMarkedAccountNeverUsesItsStoredToken)
{
    const BroadcastAccountRecord account = SeedChannel(3600);
    BroadcastAccountRecord record;
    AnswerRefresh("broadcast-youtube", 503, R"({"error":"busy"})");
    ASSERT_FALSE(core_->RefreshYouTubeAccount(account.id, record).Succeeded());
    // The text is trimmed, and true sets the mark that the busy answer above did not.
    ASSERT_TRUE(Succeeds(core_->SaveYouTubeAccountAuthFailure(account.id, L" revoked ", true, record)));
    EXPECT_EQ(record.provider_last_auth_error, L"revoked");
    AnswerRefresh("broadcast-youtube", 200, R"({"access_token":"after-mark"})");
    std::wstring token;
    // force is false and the lifetime is long enough, so the renewal comes from the mark alone.
    // Its success clears the mark.
    ASSERT_TRUE(Succeeds(core_->RefreshYouTubeAccountInternal(account.id, record, &token, false)));
    EXPECT_EQ(token, L"after-mark");
    EXPECT_EQ(record.provider_reauthentication_required_utc, L"");

    // Without a refresh secret the account must reconnect.
    AccountSeed bare;
    bare.subtype = L"YouTubeHlsAccount";
    bare.name = L"Bare";
    bare.platformId = L"UC9";
    bare.refreshToken.clear();
    // 10 seconds keep the stored token from being served, which leads the call to the missing
    // refresh secret.
    bare.expiresIn = 10;
    const BroadcastAccountRecord noRefresh = AddAccount(bare);
    const CoreResult missing = core_->RefreshYouTubeAccountInternal(noRefresh.id, record, &token, false);
    EXPECT_EQ(missing.code, CoreErrorCode::SecurityFailed);
    EXPECT_EQ(missing.messageKey, L"native.broadcastBroker.reconnect.CoreSession2");
    EXPECT_EQ(record.provider_last_auth_error, L"Refresh token is missing. Reconnect the account.");
    // The variable held after-mark from the call before, so a failed refresh has to reset it.
    EXPECT_EQ(token, L"");
    EXPECT_EQ(core_->RefreshYouTubeAccount(L"  ", record).messageKey, L"native.cd732fc447b384ad");
    EXPECT_EQ(core_->SaveYouTubeAccountAuthFailure(L"", L"x", false, record).messageKey,
              L"native.CoreSession.25521325cf61");
}

} // namespace
} // namespace Orvex::Native::Core::Testing
