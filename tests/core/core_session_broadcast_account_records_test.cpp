/*
 * Checks broadcast accounts at two levels. The name, subtype, timestamp and error-text functions
 * are called directly on hand-built values, with no session behind them. The
 * BroadcastAccountRecordTest cases instead drive core_ on the database the fixture prepares and
 * follow records through adding, provider saves, undo, redo, deletion and close. They compare what
 * the session reports with the account and secret rows, because a secret has to outlive its record
 * for as long as an undo can bring that record back.
 */
#include "tests/core/broadcast_account_session_fixture.h"

#include <gtest/gtest.h>

namespace Orvex::Native::Core::Testing
{
namespace
{

// Fills in just what the name and lookup functions are tested with; the remaining fields keep
// their defaults, so these records refer to no secrets.
BroadcastAccountRecord Named(const wchar_t* id, const wchar_t* name)
{
    BroadcastAccountRecord account;
    account.id = id;
    account.name = name;
    account.subtype = L"TwitchAccount";
    return account;
}

TEST(BroadcastAccountNames, UniqueNamesSkipTheOwnAccountAndNumberTheRest)
{
    DomainSnapshot snapshot;
    // Names are compared trimmed and without regard to case. "  Studio " meets "studio", then
    // finds "Studio (2)" taken and ends as "Studio (3)", in the caller's casing. With bacct_b as
    // the own id, "Studio" is still held by bacct_a, but "Studio (2)" is the account's own name
    // and therefore free.
    snapshot.broadcast_accounts = {Named(L"bacct_a", L"studio"), Named(L"bacct_b", L"Studio (2)"),
                                   Named(L"", L"Nameless")};
    struct Case
    {
        const wchar_t* wanted;
        const wchar_t* ownId;
        const wchar_t* expected;
    };
    // A blank wanted name becomes "YouTube Account" even though these records are Twitch accounts.
    // The nameless rows differ because an empty own id equals the empty id of that record, while
    // "bacct_a" does not.
    const Case cases[] = {
        {L"  Studio \t", L"", L"Studio (3)"},
        {L"Studio", L"BACCT_A", L"Studio"},
        {L"Studio", L"bacct_b", L"Studio (2)"},
        {L"Other", L"", L"Other"},
        {L"   ", L"", L"YouTube Account"},
        {L"", L"bacct_a", L"YouTube Account"},
        // An account without an id is skipped for a new account only.
        {L"nameless", L"", L"nameless"},
        {L"nameless", L"bacct_a", L"nameless (2)"},
        // Only A-Z fold: a differently cased non-ASCII letter is another name.
        {L"STUDIO", L"", L"STUDIO (3)"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(UniqueBroadcastAccountName(snapshot, c.wanted, c.ownId), c.expected) << BrokerRig::Narrow(c.wanted);
    }
    // These two characters are the upper and lower case of one letter, so a comparison that folded
    // more than ASCII would return the name with " (2)" added.
    snapshot.broadcast_accounts.push_back(Named(L"bacct_c", L"\u00C4rger"));
    EXPECT_EQ(UniqueBroadcastAccountName(snapshot, L"\u00E4rger", L""), L"\u00E4rger");
}

TEST(BroadcastAccountNames, AfterTheLastNumberANameGetsAFreshId)
{
    DomainSnapshot snapshot;
    snapshot.broadcast_accounts.push_back(Named(L"bacct_0", L"Live"));
    // Together with the plain "Live" this makes 9998 accounts and takes the numbers 2 to 9998,
    // which leaves 9999 as the next number to try.
    for (int n = 2; n <= 9998; ++n)
    {
        snapshot.broadcast_accounts.push_back(
            Named((L"bacct_" + std::to_wstring(n)).c_str(), (L"Live (" + std::to_wstring(n) + L")").c_str()));
    }
    EXPECT_EQ(UniqueBroadcastAccountName(snapshot, L"Live", L""), L"Live (9999)");
    // Taking 9999 as well exhausts the numbering. The name then gets a generated suffix, of which
    // the test can fix just the prefix and the length of 32 characters.
    snapshot.broadcast_accounts.push_back(Named(L"bacct_9999", L"Live (9999)"));
    const std::wstring name = UniqueBroadcastAccountName(snapshot, L"Live", L"");
    ASSERT_TRUE(name.starts_with(L"Live ytname_")) << BrokerRig::Narrow(name);
    EXPECT_EQ(name.size(), std::wstring(L"Live ytname_").size() + 32);
}

TEST(BroadcastAccountNames, EffectiveNamesFallBackThroughHandleToId)
{
    // The fields are platform id, handle and display name, tried from last to first. A blank entry
    // counts as absent, including one made of the ideographic space U+3000, and the chosen text is
    // returned trimmed.
    EXPECT_EQ(EffectiveBroadcastAccountName({L"42", L"chan", L" "}), L"chan");
    EXPECT_EQ(EffectiveBroadcastAccountName({L" 42 ", L"\u3000", L""}), L"42");
    EXPECT_EQ(EffectiveBroadcastAccountName({L"42", L"chan", L" Show\t"}), L"Show");
    // YouTube's fields are id, title and handle, so the order of preference is title, handle, id:
    // the middle field comes first here, unlike in the broadcast variant above.
    EXPECT_EQ(EffectiveYouTubeAccountName({L"UC1", L" \n ", L" @handle "}), L"@handle");
    EXPECT_EQ(EffectiveYouTubeAccountName({L" UC1 ", L"", L""}), L"UC1");
    EXPECT_EQ(EffectiveYouTubeAccountName({L"UC1", L"Title", L"@h"}), L"Title");
}

TEST(BroadcastAccountVocabulary, SubtypesMapToFlowsAndPurposes)
{
    using Flow = Security::DesktopOAuthFlow;
    struct Case
    {
        const wchar_t* subtype;
        Flow flow;
        const wchar_t* access;
        bool known;
        bool remote;
    };
    // Subtypes match without regard to case but are not trimmed, so " TwitchAccount" is unknown.
    // An unknown subtype still yields the YouTube flow and purpose, which means those two results
    // cannot tell whether a subtype is supported; IsBroadcastAccountSubtype answers that.
    const Case cases[] = {
        {L"twitchaccount", Flow::BroadcastTwitch, L"output.streaming.twitch-access-token", true, false},
        {L"YouTubeHlsAccount", Flow::BroadcastYouTube, L"output.streaming.youtube-access-token", true, false},
        {L"XACCOUNT", Flow::BroadcastX, L"output.streaming.x-access-token", true, true},
        {L"VimeoAccount", Flow::BroadcastVimeo, L"output.streaming.vimeo-access-token", true, true},
        {L"FacebookAccount", Flow::BroadcastFacebook, L"output.streaming.facebook-access-token", true, true},
        {L"LinkedInAccount", Flow::BroadcastLinkedIn, L"output.streaming.linkedin-access-token", true, true},
        {L"InstagramAccount", Flow::BroadcastInstagram, L"output.streaming.instagram-access-token", true, false},
        {L"KickAccount", Flow::BroadcastKick, L"output.streaming.kick-access-token", true, false},
        {L"RestreamAccount", Flow::BroadcastRestream, L"output.streaming.restream-access-token", true, false},
        {L"MixerAccount", Flow::BroadcastYouTube, L"output.streaming.youtube-access-token", false, false},
        {L" TwitchAccount", Flow::BroadcastYouTube, L"output.streaming.youtube-access-token", false, false},
        {L"", Flow::BroadcastYouTube, L"output.streaming.youtube-access-token", false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(BrokerRig::Narrow(c.subtype));
        EXPECT_EQ(BroadcastAccountFlow(c.subtype), c.flow);
        EXPECT_EQ(BroadcastAccountAccessPurpose(c.subtype), c.access);
        EXPECT_EQ(IsBroadcastAccountSubtype(c.subtype), c.known);
        EXPECT_EQ(IsRemoteProviderAccountSubtype(c.subtype), c.remote);
    }
    EXPECT_EQ(BroadcastAccountRefreshPurpose(L"kickaccount"), L"output.streaming.kick-refresh-token");
    EXPECT_EQ(BroadcastAccountRefreshPurpose(L"nothing"), L"output.streaming.youtube-refresh-token");
    // Matching ignores case, but the canonical form restores the exact spelling that records are
    // stored with.
    EXPECT_EQ(CanonicalBroadcastAccountSubtype(L"linkedinACCOUNT"), L"LinkedInAccount");

    BroadcastAccountRecord account;
    // Both YouTube subtypes count. The trailing space makes the third one unknown, and the
    // fallback to the YouTube flow does not turn it into a YouTube account.
    for (const auto& [subtype, youTube] : std::vector<std::pair<const wchar_t*, bool>>{
             {L"youtubeaccount", true}, {L"YOUTUBEHLSACCOUNT", true}, {L"YouTubeAccount ", false}, {L"YouTube", false}})
    {
        account.subtype = subtype;
        EXPECT_EQ(IsYouTubeAccount(account), youTube) << BrokerRig::Narrow(subtype);
    }
}

TEST(BroadcastAccountVocabulary, TimeStampsAndReauthenticationMarkers)
{
    // Zero and negative seconds stand for "no time" and give an empty string, so the earliest
    // instant that can be written is one second after the epoch.
    EXPECT_EQ(FormatUtcTimestamp(0), L"");
    EXPECT_EQ(FormatUtcTimestamp(-5), L"");
    EXPECT_EQ(FormatUtcTimestamp(1), L"1970-01-01 00:00:01");
    EXPECT_EQ(FormatUtcTimestamp(1714571100), L"2024-05-01 13:45:00");

    struct Case
    {
        const wchar_t* message;
        bool reauthenticate;
    };
    // The markers are found inside longer messages and in either case. The quota message must stay
    // false although it contains the word "request": signing in again would not restore a used-up
    // quota.
    const Case cases[] = {
        {L"Token has been EXPIRED or revoked.", true}, {L"INVALID_GRANT", true}, {L"please Reconnect", true},
        {L"reauthorize the app", true},             {L"unauthorized_client", true}, {L"invalid_request", true},
        {L"The request cannot be completed because you have exceeded your quota.", false}, {L"", false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(IsReauthenticationRequiredError(c.message), c.reauthenticate) << BrokerRig::Narrow(c.message);
    }

    DomainSnapshot snapshot;
    // Ids are looked up without regard to case but as given, so the trailing space in the second
    // lookup finds nothing.
    snapshot.broadcast_accounts = {Named(L"bacct_Ab", L"one")};
    ASSERT_NE(FindBroadcastAccount(snapshot, L"BACCT_aB"), nullptr);
    EXPECT_EQ(FindBroadcastAccount(snapshot, L"bacct_ab "), nullptr);
}

// Adds nothing to the fixture; it gives the session cases below a suite name of their own.
class BroadcastAccountRecordTest : public BroadcastAccountSessionTest
{
};

TEST_F(BroadcastAccountRecordTest, ANewAccountClearsTheHistoryAndGetsAnId)
{
    // The rename puts one step into the history first. Without it, the depth of 0 after adding the
    // account would prove nothing.
    ASSERT_TRUE(Succeeds(Rename(L"scn_main", L"Renamed")));
    ASSERT_EQ(UndoDepth(), 1);
    const BroadcastAccountRecord added = AddAccount({});
    EXPECT_TRUE(added.id.starts_with(L"bacct_"));
    EXPECT_EQ(added.id.size(), 6U + 32U);
    EXPECT_EQ(UndoDepth(), 0);
    // Reads the row itself, so the subtype is known to have reached the database and not just the
    // session's state.
    EXPECT_EQ(Value("SELECT subtype FROM core_broadcast_accounts WHERE id='" + BrokerRig::Narrow(added.id) + "';"),
              "TwitchAccount");
}

TEST_F(BroadcastAccountRecordTest, ProviderStateChangesSurviveUndoOfEarlierEdits)
{
    BroadcastAccountRecord account = AddAccount({});
    ASSERT_TRUE(Succeeds(Rename(L"scn_main", L"Renamed")));
    BroadcastAccountRecord changed = account;
    changed.provider_access_token_secret_id = Seal(L"output.streaming.twitch-access-token", L"newer");
    BroadcastAccountRecord saved;
    {
        // The provider save is called with the session mutex held by the caller. The block
        // releases it before the undo and redo calls, which are made without it.
        std::lock_guard lock(core_->SessionMutex());
        ASSERT_TRUE(Succeeds(core_->SaveBroadcastAccountProviderMutation(core_->Workspace().Snapshot(), changed, saved)));
    }
    // The depth is still 1: the provider save neither added a step nor dropped the rename, so the
    // undo below reverts the scene name.
    ASSERT_EQ(UndoDepth(), 1);
    ASSERT_TRUE(Succeeds(core_->UndoDomainMutation()));
    EXPECT_EQ(SceneName(core_->DomainState(), L"scn_main"), L"Scene");
    // Undo must not bring back the earlier secret id, or the account would return to a token that
    // has since been replaced. Redo is held to the same rule.
    EXPECT_EQ(Stored(account.id).provider_access_token_secret_id, changed.provider_access_token_secret_id);
    ASSERT_TRUE(Succeeds(core_->RedoDomainMutation()));
    EXPECT_EQ(Stored(account.id).provider_access_token_secret_id, changed.provider_access_token_secret_id);
}

TEST_F(BroadcastAccountRecordTest, AFailedProviderSaveRestoresTheWorkspace)
{
    const BroadcastAccountRecord account = AddAccount({});
    BroadcastAccountRecord changed = account;
    changed.provider_last_auth_error = L"failed";
    // Refusal starts after the account exists; set any earlier, it would make AddAccount fail
    // instead of the save under test.
    RefuseWritesTo("core_broadcast_accounts");
    BroadcastAccountRecord saved;
    {
        std::lock_guard lock(core_->SessionMutex());
        EXPECT_TRUE(core_->SaveBroadcastAccountProviderMutation(core_->Workspace().Snapshot(), changed, saved).Failed());
    }
    // A failed save leaves the output record empty, so the caller cannot mistake the attempted
    // change for a stored one.
    EXPECT_EQ(saved, BroadcastAccountRecord{});
    EXPECT_EQ(Stored(account.id), account);
    // The workspace and the published state must agree after the failure. Rolling back just one of
    // them would let a later save carry the refused change along.
    EXPECT_EQ(core_->Workspace().Snapshot().broadcast_accounts, core_->DomainState().broadcast_accounts);
}

TEST_F(BroadcastAccountRecordTest, DeletingKeepsTheSecretsForUndoUntilClose)
{
    const BroadcastAccountRecord account = AddAccount({});
    AccountSeed seed;
    seed.name = L"Other";
    seed.platformId = L"tw-2";
    seed.accessToken = L"other-access";
    // Without a refresh token this account owns one secret. With the two of the first account that
    // makes the three rows expected after the deletion.
    seed.refreshToken.clear();
    const BroadcastAccountRecord other = AddAccount(seed);
    ASSERT_TRUE(Succeeds(core_->DeleteBroadcastAccount(account.id)));
    EXPECT_EQ(Stored(account.id), BroadcastAccountRecord{});
    EXPECT_EQ(SecretRows().size(), 3U);
    ASSERT_TRUE(Succeeds(core_->UndoDomainMutation()));
    EXPECT_EQ(Reveal(Stored(account.id).provider_access_token_secret_id, L"output.streaming.twitch-access-token"),
              L"seed-access");
    // Redo deletes the account again, so that the close happens while no record refers to its two
    // secrets. Closing ends the undo history, and just the other account's access token remains.
    ASSERT_TRUE(Succeeds(core_->RedoDomainMutation()));
    ASSERT_TRUE(Succeeds(core_->Close()));
    const std::vector<std::string> rows = SecretRows();
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_EQ(rows[0], BrokerRig::Narrow(other.provider_access_token_secret_id) + "|output.streaming.twitch-access-token");
}

TEST_F(BroadcastAccountRecordTest, PlainEditsNeedAnOpenSessionAndRefuseUsedAccounts)
{
    const BroadcastAccountRecord account = AddAccount({});
    // The output refers to the account, which is what blocks the deletion below.
    AddAccountOutput(L"out_live", account.id);
    const CoreResult used = core_->DeleteBroadcastAccount(account.id);
    EXPECT_EQ(used.messageKey, L"broadcast.account.removeFromWorkspaceBlocked");
    BroadcastAccountRecord renamed = account;
    renamed.name = L"Renamed";
    // An invented secret id in a plain edit must be ignored while the new name is taken.
    renamed.provider_access_token_secret_id = L"sec_forged";
    BroadcastAccountRecord saved;
    ASSERT_TRUE(Succeeds(core_->UpsertBroadcastAccount(renamed, saved)));
    EXPECT_EQ(saved.name, L"Renamed");
    // The ordinary path keeps the stored provider state.
    EXPECT_EQ(saved.provider_access_token_secret_id, account.provider_access_token_secret_id);
    ASSERT_TRUE(Succeeds(core_->Close()));
    // Both calls run before the loop body. The deletion names an account that does not exist and
    // still reports NotOpen, so the open check comes before the lookup.
    for (const CoreResult& closed : {core_->UpsertBroadcastAccount(renamed, saved), core_->DeleteBroadcastAccount(L"x")})
    {
        EXPECT_EQ(closed.code, CoreErrorCode::NotOpen);
    }
}

} // namespace
} // namespace Orvex::Native::Core::Testing
