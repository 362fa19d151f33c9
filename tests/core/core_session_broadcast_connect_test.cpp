/*
 * Runs ConnectBroadcastAccount from the sign-in request to the stored record, with canned answers
 * in place of the broker. A test sets the answer first, then Connect runs the sign-in and leaves
 * the result in connected_, and the stored record, secret rows and revealed tokens are compared
 * with it. Some answers are handlers that close the session or edit a scene while the sign-in is
 * waiting, which shows how the session behaves in between. The failure cases check that neither a
 * record nor a secret is left behind.
 */
#include "tests/core/broadcast_account_session_fixture.h"

#include <gtest/gtest.h>

#include <cwctype>

namespace Orvex::Native::Core::Testing
{
namespace
{

// The token texts are distinctive, so a byte search can hardly find them by chance. The array has
// static storage, which lets the handlers below use it without capturing it.
constexpr char kTwitchAnswer[] =
    R"({"access_token":"tok-ACCESS-7f3a","refresh_token":"tok-REFRESH-91bc","scope":"channel:read:stream_key",)"
    R"("expires_in":3600,"accountId":"tw-1","accountHandle":"streamer","displayName":"Streamer"})";

// The byte forms a token could take in a file or a log.
std::vector<std::string> Encodings(const std::string& token)
{
    // Each character is followed by one or three zero bytes, which is little-endian UTF-16 and
    // UTF-32 for ASCII text: "ab" becomes a, 0, b, 0 in the first. Wide strings take one of these
    // forms, depending on the platform, and a search for the plain bytes would miss them.
    std::string utf16;
    std::string utf32;
    for (char c : token)
    {
        utf16 += c;
        utf16 += '\0';
        utf32 += c;
        utf32.append(3, '\0');
    }
    return {token, utf16, utf32};
}

class BroadcastConnectTest : public BroadcastAccountSessionTest
{
protected:
    // Setting a new answer replaces the earlier one for later sign-ins, so a test can sign in
    // twice with different results.
    void AnswerSignIn(std::string answer) { Answer("/api/desktopOAuthComplete", "", 200, std::move(answer)); }

    // An empty id asks for a sign-in of whichever account the answer names, while a given id asks
    // to reconnect that stored account. The last argument is the cancel check, left empty here.
    CoreResult Connect(const wchar_t* subtype, const std::wstring& id = L"")
    {
        return core_->ConnectBroadcastAccount(subtype, id, connected_, {});
    }

    // Overwritten by the next Connect, so tests that compare two sign-ins copy it first.
    BroadcastAccountRecord connected_;
};

TEST_F(BroadcastConnectTest, ATwitchSignInSealsItsTokensAndStoresTheRecord)
{
    AnswerSignIn(kTwitchAnswer);
    // The capture covers just the sign-in and is ended before the first assertion, because a
    // failing ASSERT returns at once and would leave standard error redirected.
    testing::internal::CaptureStderr();
    // The subtype is trimmed and brought to its canonical spelling on the way in, although the
    // subtype functions themselves do not trim.
    const CoreResult result = Connect(L"  twitchACCOUNT ");
    const std::string errors = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(Succeeds(result));

    ASSERT_EQ(connected_.id.size(), 6U + 32U);
    EXPECT_TRUE(connected_.id.starts_with(L"bacct_"));
    EXPECT_TRUE(std::all_of(connected_.id.begin() + 6, connected_.id.end(), [](wchar_t c) { return std::iswxdigit(c); }));
    EXPECT_EQ(connected_.subtype, L"TwitchAccount");
    EXPECT_EQ(connected_.name, L"Streamer");
    EXPECT_EQ(connected_.provider_account_id, L"tw-1");
    EXPECT_EQ(connected_.provider_account_handle, L"streamer");
    EXPECT_EQ(connected_.provider_account_scope, L"channel:read:stream_key");
    // The lifetime of 3600 seconds is added to the time of the sign-in: 08:00:00 becomes 09:00:00.
    EXPECT_EQ(connected_.provider_access_token_expires_utc, L"2027-01-15 09:00:00");
    EXPECT_EQ(connected_.provider_last_token_refresh_utc, L"2027-01-15 08:00:00");
    EXPECT_EQ(Stored(connected_.id), connected_);
    std::vector<std::string> expectedRows{
        BrokerRig::Narrow(connected_.provider_access_token_secret_id) + "|output.streaming.twitch-access-token",
        BrokerRig::Narrow(connected_.provider_refresh_token_secret_id) + "|output.streaming.twitch-refresh-token"};
    // Secret ids differ from run to run, so the order of the two rows is not fixed and the
    // expected list has to be sorted to match.
    std::sort(expectedRows.begin(), expectedRows.end());
    EXPECT_EQ(SecretRows(), expectedRows);
    EXPECT_EQ(Reveal(connected_.provider_access_token_secret_id, L"output.streaming.twitch-access-token"),
              L"tok-ACCESS-7f3a");
    EXPECT_EQ(Reveal(connected_.provider_refresh_token_secret_id, L"output.streaming.twitch-refresh-token"),
              L"tok-REFRESH-91bc");
    EXPECT_EQ(SecretRows().size(), 2U);

    // No copy of a token, the code or the verifier lands in the database, its journal
    // or standard error (where the broadcast diagnostics go).
    const std::vector<TestNet::RecordedRequest> requests = BrokerRequests();
    ASSERT_EQ(requests.size(), 1U);
    // The 16 skips the text "codeVerifier":" with its quotes and colon, and the next 64 characters
    // are the verifier. It is made afresh for a sign-in, so the test has to read it from the
    // request.
    const std::string verifier = requests[0].body.substr(requests[0].body.find("\"codeVerifier\":\"") + 16, 64);
    const std::string stored = DatabaseBytes();
    for (const std::string secret : {"tok-ACCESS-7f3a", "tok-REFRESH-91bc", "auth-code-1", verifier.c_str()})
    {
        for (const std::string& form : Encodings(secret))
        {
            EXPECT_EQ(stored.find(form), std::string::npos) << secret;
            EXPECT_EQ(errors.find(form), std::string::npos) << secret;
        }
    }
}

TEST_F(BroadcastConnectTest, TheSameAccountAgainKeepsItsIdAndDropsTheOldSecrets)
{
    AnswerSignIn(kTwitchAnswer);
    ASSERT_TRUE(Succeeds(Connect(L"TwitchAccount")));
    const BroadcastAccountRecord first = connected_;
    // "TW-1" must match the stored "tw-1", since platform ids are compared without regard to case.
    // The answer also leaves out the refresh token and gives a lifetime of 0.
    AnswerSignIn(R"({"access_token":"second-at","scope":"channel:read:stream_key","expires_in":0,)"
                 R"("accountId":"TW-1","displayName":"Renamed"})");
    ASSERT_TRUE(Succeeds(Connect(L"TwitchAccount")));
    EXPECT_EQ(connected_.id, first.id);
    EXPECT_EQ(connected_.name, L"Renamed");
    EXPECT_NE(connected_.provider_access_token_secret_id, first.provider_access_token_secret_id);
    // No refresh token and no lifetime: both fields empty, the old refresh secret gone.
    EXPECT_EQ(connected_.provider_refresh_token_secret_id, L"");
    EXPECT_EQ(connected_.provider_access_token_expires_utc, L"");
    EXPECT_EQ(core_->DomainState().broadcast_accounts.size(), 1U);
    // Three tokens were sealed over the two sign-ins, and just the newest access token may remain.
    EXPECT_EQ(SecretRows(), std::vector<std::string>{BrokerRig::Narrow(connected_.provider_access_token_secret_id) +
                                                     "|output.streaming.twitch-access-token"});
}

TEST_F(BroadcastConnectTest, AReconnectionMustSignInTheSameAccount)
{
    AnswerSignIn(kTwitchAnswer);
    ASSERT_TRUE(Succeeds(Connect(L"TwitchAccount")));
    const BroadcastAccountRecord first = connected_;
    AccountSeed other;
    // This name is taken on purpose: the reconnection further down returns it in another casing.
    other.name = L"Streamer (2)";
    other.platformId = L"tw-other";
    AddAccount(other);

    // The answer belongs to tw-2 while the stored account is tw-1. Accepting it would silently put
    // another person's tokens behind the existing record.
    AnswerSignIn(R"({"access_token":"x-at","scope":"channel:read:stream_key","accountId":"tw-2"})");
    const CoreResult wrong = Connect(L"TwitchAccount", first.id);
    EXPECT_EQ(wrong.messageKey, L"native.2fc8bbc3f07abd51");
    EXPECT_EQ(Stored(first.id), first);
    // Two accounts with two secrets each make four rows, so the token of the refused sign-in was
    // not kept.
    EXPECT_EQ(SecretRows().size(), 4U);

    // The same account under a new display name that another account holds.
    AnswerSignIn(R"js({"access_token":"y-at","refresh_token":"y-rt","scope":"channel:read:stream_key",)js"
                 R"js("accountId":"tw-1","displayName":"streamer (2)"})js");
    // The id is trimmed before the lookup. "streamer (2)" is taken by the other account, and
    // numbering starts from the whole wanted name, giving "streamer (2) (2)" and not "streamer
    // (3)".
    ASSERT_TRUE(Succeeds(Connect(L"TwitchAccount", L" " + first.id)));
    EXPECT_EQ(connected_.id, first.id);
    EXPECT_EQ(connected_.name, L"streamer (2) (2)");

    // The id exists but belongs to a Twitch account, so asking for it as Kick reports NotFound. An
    // unknown subtype is refused outright and does not fall back to YouTube.
    const CoreResult kind = Connect(L"KickAccount", first.id);
    EXPECT_EQ(kind.code, CoreErrorCode::NotFound);
    EXPECT_EQ(kind.messageKey, L"native.9e3e7a2b0de84319");
    EXPECT_EQ(Connect(L"MixerAccount").message, L"Select a supported broadcast account provider.");
}

TEST_F(BroadcastConnectTest, LinkedAccountsAreStoredBesideTheSignedInAccount)
{
    // One sign-in returns the user and two pages, each page with its own token.
    constexpr char kFacebook[] =
        R"({"access_token":"user-at","scope":"publish_video","accountId":"fb-user","displayName":"Me",)"
        R"("accounts":[{"accountId":"page-1","displayName":"Page One","access_token":"page1-at"},)"
        R"({"accountId":"page-2","displayName":"Page Two","access_token":"page2-at"}]})";
    AnswerSignIn(kFacebook);
    ASSERT_TRUE(Succeeds(Connect(L"FacebookAccount")));
    EXPECT_EQ(connected_.provider_account_id, L"fb-user");
    std::vector<std::wstring> platformIds;
    for (const BroadcastAccountRecord& account : core_->DomainState().broadcast_accounts)
    {
        platformIds.push_back(account.provider_account_id);
    }
    std::sort(platformIds.begin(), platformIds.end());
    EXPECT_EQ(platformIds, (std::vector<std::wstring>{L"fb-user", L"page-1", L"page-2"}));
    // This copy keeps the iterator to the page valid while the sign-ins below change the session's
    // own list.
    const DomainSnapshot snapshot = core_->DomainState();
    const auto page = std::find_if(snapshot.broadcast_accounts.begin(), snapshot.broadcast_accounts.end(),
                                   [](const BroadcastAccountRecord& a) { return a.provider_account_id == L"page-2"; });
    ASSERT_NE(page, snapshot.broadcast_accounts.end());
    EXPECT_EQ(Reveal(page->provider_access_token_secret_id, L"output.streaming.facebook-access-token"), L"page2-at");

    // Signing in again updates the three records; a reconnection of a page takes the
    // page's own token and stores no other account.
    ASSERT_TRUE(Succeeds(Connect(L"FacebookAccount")));
    EXPECT_EQ(core_->DomainState().broadcast_accounts.size(), 3U);
    ASSERT_TRUE(Succeeds(Connect(L"FacebookAccount", page->id)));
    EXPECT_EQ(connected_.id, page->id);
    EXPECT_EQ(Reveal(connected_.provider_access_token_secret_id, L"output.streaming.facebook-access-token"),
              L"page2-at");
    EXPECT_EQ(core_->DomainState().broadcast_accounts.size(), 3U);
    // Each of the three accounts has one access token and no refresh token, so repeated sign-ins
    // must still end at three rows.
    EXPECT_EQ(SecretRows().size(), 3U);
}

TEST_F(BroadcastConnectTest, ClosingDuringTheSignInCancelsIt)
{
    struct Case
    {
        const char* name;
        bool reopen;
    };
    for (const Case c : {Case{"closed", false}, Case{"closed and opened again", true}})
    {
        SCOPED_TRACE(c.name);
        // The first case leaves the session closed, so the second has to open it again.
        if (!core_->IsOpen())
        {
            ASSERT_TRUE(Succeeds(core_->Open(DatabaseFile())));
        }
        // The handler runs while the sign-in waits for its answer. In the second case the session
        // is open again when the answer arrives, so asking whether it is open would not reveal the
        // interruption.
        AnswerWith("/api/desktopOAuthComplete", "", [this, c](const TestNet::RecordedRequest&) {
            static_cast<void>(core_->Close());
            if (c.reopen)
            {
                static_cast<void>(core_->Open(DatabaseFile()));
            }
            return TestNet::CannedResponse{200, {}, kTwitchAnswer};
        });
        const CoreResult result = Connect(L"TwitchAccount");
        EXPECT_EQ(result.code, CoreErrorCode::InvalidArgument);
        EXPECT_EQ(result.message, L"Account sign-in was canceled.");
        EXPECT_EQ(connected_, BroadcastAccountRecord{});
        // Tokens arrived in the answer, yet none may be stored, not even in the database that was
        // opened again.
        EXPECT_TRUE(SecretRows().empty());
        EXPECT_EQ(Value("SELECT COUNT(*) FROM core_broadcast_accounts;"), "0");
    }
}

TEST_F(BroadcastConnectTest, TheSessionStaysFreeWhileTheBrowserSignInRuns)
{
    bool free = false;
    AnswerWith("/api/desktopOAuthComplete", "", [this, &free](const TestNet::RecordedRequest&) {
        // Never blocks: a held session mutex shows as a failed attempt.
        free = core_->SessionMutex().try_lock();
        if (free)
        {
            core_->SessionMutex().unlock();
            // A scene edit has to succeed while the sign-in waits, and the sign-in must not
            // overwrite it when it stores its account afterwards.
            free = Succeeds(core_->RenameScene(L"scn_main", L"Edited meanwhile"));
        }
        return TestNet::CannedResponse{200, {}, kTwitchAnswer};
    });
    ASSERT_TRUE(Succeeds(Connect(L"TwitchAccount")));
    EXPECT_TRUE(free);
    EXPECT_EQ(SceneName(core_->DomainState(), L"scn_main"), L"Edited meanwhile");

    // A cancel check that is true from the start gives the same message as closing the session.
    const CoreResult canceled = core_->ConnectBroadcastAccount(L"TwitchAccount", L"", connected_, [] { return true; });
    EXPECT_EQ(canceled.message, L"Account sign-in was canceled.");
}

TEST_F(BroadcastConnectTest, WithoutAConfiguredBrokerNothingIsRequested)
{
    // The empty configuration stays in force until the end of the test, so the calls after Close
    // run under it too.
    const BrokerRig::ScopedServicesConfig unconfigured{Security::BroadcastServicesConfig{}};
    const CoreResult result = Connect(L"TwitchAccount");
    EXPECT_EQ(result.code, CoreErrorCode::InvalidArgument);
    EXPECT_EQ(connected_, BroadcastAccountRecord{});
    EXPECT_TRUE(BrokerRequests().empty());
    EXPECT_TRUE(SecretRows().empty());
    EXPECT_TRUE(browser_.Visits().empty());
    ASSERT_TRUE(Succeeds(core_->Close()));
    // With the session closed the result is NotOpen and no longer InvalidArgument, so the open
    // check comes before the one for the configuration.
    EXPECT_EQ(Connect(L"TwitchAccount").code, CoreErrorCode::NotOpen);
}

TEST_F(BroadcastConnectTest, AFailedCommitDeletesTheNewSecretsAndKeepsTheOldOnes)
{
    AnswerSignIn(kTwitchAnswer);
    AnswerRefresh("broadcast-twitch", 200, R"({"access_token":"renewed-at","refresh_token":"renewed-rt"})");
    Answer("/api/desktopOAuthComplete", "broadcast-youtube", 200,
           R"({"access_token":"yt-at","refresh_token":"yt-rt","scope":""})");
    // The YouTube answer carries no account id, so the channel request has to supply it before
    // that sign-in can reach the failing write.
    Answer("/youtube/v3/channels", "", 200, R"({"items":[{"id":"UC1","snippet":{"title":"Chan"}}]})");
    AccountSeed seed;
    seed.name = L"Old";
    seed.platformId = L"tw-1";
    // With ten seconds of lifetime left, the renewal case has to fetch a new token and so reaches
    // the refused write.
    seed.expiresIn = 10;
    const BroadcastAccountRecord account = AddAccount(seed);
    const std::vector<std::string> before = SecretRows();
    // Just the account table refuses writes. New secrets can still be stored, so the cases show
    // that they are removed again when the record fails.
    RefuseWritesTo("core_broadcast_accounts");

    struct Case
    {
        const char* name;
        std::function<CoreResult()> run;
    };
    BroadcastAccountRecord out;
    std::wstring token;
    const Case cases[] = {
        {"sign-in of the same account", [&] { return Connect(L"TwitchAccount"); }},
        {"reconnection", [&] { return Connect(L"TwitchAccount", account.id); }},
        {"YouTube sign-in", [&] { return Connect(L"YouTubeAccount"); }},
        {"renewal", [&] { return core_->RefreshBroadcastAccountInternal(account.id, out, &token, false); }},
    };
    // The cases share one database, so whatever one of them left behind would also show up in the
    // comparison of the next.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.run().Failed());
        EXPECT_EQ(SecretRows(), before);
        EXPECT_EQ(Stored(account.id), account);
        EXPECT_EQ(token, L"");
    }
}

} // namespace
} // namespace Orvex::Native::Core::Testing
