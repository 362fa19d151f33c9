/*
 * Checks how a session adds, changes and deletes broadcast accounts and how it keeps undo and redo
 * history in step with them. The fixture only fills snapshot_ with two signed-in accounts; a test
 * finishes the snapshot and loads it, as a valid state or with a rule broken on purpose. Two
 * upsert calls are compared: the user's edit can keep the stored provider state, the
 * provider-state upsert takes the given one. The history fixture records states around the live
 * one and walks through them to see what the rebase and clear calls did.
 */
#include "tests/core/support/N_SessionFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Testing::FailsWith;
using Testing::Generic;
using Testing::Succeeds;

constexpr CoreErrorCode kInvalid = CoreErrorCode::InvalidArgument;
constexpr CoreErrorCode kConflict = CoreErrorCode::InvalidState;
constexpr CoreErrorCode kMissing = CoreErrorCode::NotFound;

// The suffix goes into the channel id, the handle and both secret ids, so two sign-ins under the
// same account id can be told apart. The record holds ids of the secrets and not the tokens.
BroadcastAccountRecord SignedIn(const wchar_t* id, const wchar_t* name, const wchar_t* subtype,
                                const wchar_t* tokenSuffix)
{
    BroadcastAccountRecord account;
    account.id = id;
    account.name = name;
    account.subtype = subtype;
    account.provider_account_id = std::wstring(L"channel-") + tokenSuffix;
    account.provider_account_handle = std::wstring(L"@handle-") + tokenSuffix;
    account.provider_account_scope = L"scope-kept";
    account.provider_access_token_secret_id = std::wstring(L"sec_access_") + tokenSuffix;
    account.provider_refresh_token_secret_id = std::wstring(L"sec_refresh_") + tokenSuffix;
    account.provider_access_token_expires_utc = L"2026-12-19T18:00:00Z";
    return account;
}

// The user's edit form of an account: everything but the provider state.
BroadcastAccountRecord Edited(const BroadcastAccountRecord& account)
{
    BroadcastAccountRecord edit;
    edit.id = account.id;
    edit.name = account.name;
    edit.subtype = account.subtype;
    return edit;
}

// A scene of a collection that does not exist: any edit's closing whole-model check fails.
void BreakTheModel(DomainSnapshot& snapshot)
{
    SceneRecord stray;
    stray.id = L"scn_stray";
    stray.collection_id = L"col_gone";
    stray.name = L"Stray";
    snapshot.scenes.push_back(stray);
}

// Two stored accounts: "bacct_yt" (YouTube) then "bacct_tw" (Twitch).
class BroadcastAccounts : public Testing::SessionTest
{
protected:
    BroadcastAccounts()
    {
        snapshot_.broadcast_accounts.push_back(SignedIn(L"bacct_yt", L"Main Channel", L"YouTubeAccount", L"yt"));
        snapshot_.broadcast_accounts.push_back(SignedIn(L"bacct_tw", L"Gaming", L"TwitchAccount", L"tw"));
    }

    const BroadcastAccountRecord& Stored(const DomainSnapshot& state, std::size_t index) const
    {
        // at() throws for a missing index, so a lost record fails the test at once. The reference
        // points into the given state, which has to outlive its use; a temporary State() serves
        // within one comparison.
        return state.broadcast_accounts.at(index);
    }
};

TEST_F(BroadcastAccounts, UserEditKeepsTheProviderStateOfAnUnchangedPlatform)
{
    LoadValid();
    BroadcastAccountRecord edit = Edited(snapshot_.broadcast_accounts[0]);
    edit.id = L"  bacct_yt\t";
    edit.name = L" Renamed ";
    // The platform is compared without regard to case, so this still counts as the same one and
    // the provider state is kept. The new spelling is stored as given.
    edit.subtype = L"youtubeaccount";
    BroadcastAccountRecord out;
    ASSERT_TRUE(Succeeds(session_.UpsertBroadcastAccount(edit, out)));

    BroadcastAccountRecord expected = snapshot_.broadcast_accounts[0];
    expected.name = L"Renamed";
    expected.subtype = L"youtubeaccount";
    EXPECT_EQ(out, expected);
    const DomainSnapshot state = State();
    ASSERT_EQ(state.broadcast_accounts.size(), 2u);
    EXPECT_EQ(Stored(state, 0), expected);
    EXPECT_EQ(Stored(state, 1), snapshot_.broadcast_accounts[1]);
}

TEST_F(BroadcastAccounts, ProviderStateUpsertTakesTheGivenStateEvenWhenItIsEmpty)
{
    LoadValid();
    BroadcastAccountRecord out = snapshot_.broadcast_accounts[1];
    EXPECT_TRUE(FailsWith(session_.UpsertBroadcastAccountProviderState(Edited(snapshot_.broadcast_accounts[0]), out),
                          kInvalid, L"native.bd3feb6b5f906cb6"));
    EXPECT_EQ(out, BroadcastAccountRecord{});
    EXPECT_TRUE(Unchanged());

    const BroadcastAccountRecord refreshed = SignedIn(L"bacct_yt", L"Main Channel", L"YouTubeAccount", L"new");
    ASSERT_TRUE(Succeeds(session_.UpsertBroadcastAccountProviderState(refreshed, out)));
    EXPECT_EQ(out, refreshed);
    EXPECT_EQ(Stored(State(), 0), refreshed);
}

TEST_F(BroadcastAccounts, ChangingThePlatformTakesTheCallersProviderState)
{
    LoadValid();
    BroadcastAccountRecord moved = SignedIn(L"bacct_yt", L"Main Channel", L"KickAccount", L"kick");
    // After a change of platform nothing of the old sign-in may remain. The cleared scope shows
    // this: it stays empty and does not fall back to the one stored for YouTube.
    moved.provider_account_scope.clear();
    BroadcastAccountRecord out;
    ASSERT_TRUE(Succeeds(session_.UpsertBroadcastAccount(moved, out)));
    EXPECT_EQ(out, moved);
    EXPECT_EQ(Stored(State(), 0), moved);

    // The same edit without sign-in data cannot keep the YouTube tokens for another platform.
    Load();
    // The bare edit would be accepted for an unchanged platform, where the stored sign-in fills
    // the gaps. With KickAccount there is nothing to fall back on, so the missing sign-in is
    // refused.
    BroadcastAccountRecord bare = Edited(snapshot_.broadcast_accounts[0]);
    bare.subtype = L"KickAccount";
    EXPECT_TRUE(FailsWith(session_.UpsertBroadcastAccount(bare, out), kInvalid, L"native.bd3feb6b5f906cb6"));
    EXPECT_TRUE(Unchanged());
}

TEST_F(BroadcastAccounts, NewAccountsAreAppendedUnderTheirOwnOrANewId)
{
    LoadValid();
    BroadcastAccountRecord out;
    BroadcastAccountRecord fresh = SignedIn(L" \t ", L"Clips", L"VimeoAccount", L"vm");
    ASSERT_TRUE(Succeeds(session_.UpsertBroadcastAccount(fresh, out)));
    EXPECT_EQ(out.id.rfind(L"bacct_", 0), 0u);
    BroadcastAccountRecord chosen = SignedIn(L" bacct_mine ", L"Mine", L"XAccount", L"x");
    BroadcastAccountRecord second;
    ASSERT_TRUE(Succeeds(session_.UpsertBroadcastAccount(chosen, second)));
    EXPECT_EQ(second.id, L"bacct_mine");

    const DomainSnapshot state = State();
    ASSERT_EQ(state.broadcast_accounts.size(), 4u);
    EXPECT_EQ(Stored(state, 2), out);
    EXPECT_EQ(Stored(state, 3), second);
}

TEST_F(BroadcastAccounts, YouTubeAccountsGetTheBroadcastScopeWhenTheyHaveNone)
{
    LoadValid();
    for (const wchar_t* subtype : {L"YouTubeAccount", L"YouTubeHlsAccount"})
    {
        // YouTube has seven letters, so index 7 is the first character after it: H for the HLS
        // subtype and A for the plain one.
        SCOPED_TRACE(testing::Message() << (subtype[7] == L'H' ? "hls" : "rtmp"));
        BroadcastAccountRecord input = SignedIn(L"bacct_new", L"New", subtype, L"n");
        input.provider_account_scope.clear();
        BroadcastAccountRecord out;
        ASSERT_TRUE(Succeeds(session_.UpsertBroadcastAccountProviderState(input, out)));
        EXPECT_FALSE(out.provider_account_scope.empty());
        // Puts the two stored accounts back. Otherwise the second pass would change the bacct_new
        // of the first pass instead of adding an account.
        Load();
    }
    // The counterpart: on another platform an empty scope is accepted and stays empty.
    BroadcastAccountRecord twitch = SignedIn(L"bacct_new", L"New", L"TwitchAccount", L"n");
    twitch.provider_account_scope.clear();
    BroadcastAccountRecord out;
    ASSERT_TRUE(Succeeds(session_.UpsertBroadcastAccountProviderState(twitch, out)));
    EXPECT_TRUE(out.provider_account_scope.empty());
}

TEST_F(BroadcastAccounts, RefusedUpsertsChangeNothing)
{
    LoadValid();
    const auto with = [](BroadcastAccountRecord account, auto change)
    {
        change(account);
        return account;
    };
    // A complete new account, so each row built on it fails on the one thing it changes. The last
    // row starts from a stored account instead, because it tests a rename.
    const BroadcastAccountRecord base = SignedIn(L"", L"Another", L"FacebookAccount", L"fb");
    // Names are compared trimmed and without regard to case, so gAMING and the padded GAMING both
    // clash with Gaming. Faults of the record itself give kInvalid, a clash with another record
    // gives kConflict.
    const struct
    {
        const char* name;
        BroadcastAccountRecord input;
        CoreErrorCode code;
        std::wstring text;
    } cases[] = {
        {"blank name", with(base, [](auto& a) { a.name = L" \r\n"; }), kInvalid, L"native.f83cdd921043b82f"},
        {"unknown platform", with(base, [](auto& a) { a.subtype = L"PeerTubeAccount"; }), kInvalid,
         L"Broadcast account provider is not supported."},
        {"no provider account", with(base, [](auto& a) { a.provider_account_id = L"  "; }), kInvalid,
         L"native.bd3feb6b5f906cb6"},
        {"no token", with(base, [](auto& a) { a.provider_access_token_secret_id = a.provider_refresh_token_secret_id = L""; }),
         kInvalid, L"native.bd3feb6b5f906cb6"},
        {"name of another account in other case", with(base, [](auto& a) { a.name = L"gAMING"; }), kConflict,
         L"native.85e6f2e2e1f96877"},
        {"rename onto another account",
         with(snapshot_.broadcast_accounts[0], [](auto& a) { a.name = L" GAMING "; }), kConflict,
         L"native.85e6f2e2e1f96877"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        BroadcastAccountRecord out = snapshot_.broadcast_accounts[0];
        EXPECT_TRUE(FailsWith(session_.UpsertBroadcastAccountProviderState(c.input, out), c.code, c.text));
        EXPECT_EQ(out, BroadcastAccountRecord{});
        EXPECT_TRUE(Unchanged());
    }
    // Keeping its own name, in any case, is no conflict.
    BroadcastAccountRecord own = snapshot_.broadcast_accounts[1];
    // The name check has to leave out the account being saved; otherwise no account could be saved
    // again under its own name.
    own.name = L"GAMING";
    BroadcastAccountRecord out;
    EXPECT_TRUE(Succeeds(session_.UpsertBroadcastAccount(own, out)));
}

TEST_F(BroadcastAccounts, AFailedWholeModelCheckRestoresEveryRecord)
{
    // The account edits in this test break no rule themselves. The stray scene makes the closing
    // check fail after the edit, so the session has to put the earlier state back.
    BreakTheModel(snapshot_);
    Load();
    BroadcastAccountRecord out;
    const CoreResult result =
        session_.UpsertBroadcastAccount(SignedIn(L"bacct_yt", L"Changed", L"YouTubeAccount", L"z"), out);
    EXPECT_TRUE(result.Failed());
    EXPECT_EQ(out, BroadcastAccountRecord{});
    EXPECT_TRUE(Unchanged());
    EXPECT_TRUE(session_.DeleteBroadcastAccount(L"bacct_tw").Failed());
    EXPECT_TRUE(Unchanged());
}

TEST_F(BroadcastAccounts, DeletionIsRefusedWhileAnOutputNamesTheAccount)
{
    OutputProfileRecord output;
    output.id = L"outp_live";
    output.broadcast_account_id = L"bacct_tw";
    snapshot_.output_profiles.push_back(output);
    output.id = L"outp_orphan";
    output.broadcast_account_id = L"bacct_gone";
    snapshot_.output_profiles.push_back(output);
    Load();
    // Blanks around the id are trimmed, but case counts for ids, unlike for names: BACCT_YT is not
    // found although bacct_yt is stored. An account that an output names is refused as a conflict
    // and stays stored.
    const struct
    {
        const wchar_t* id;
        CoreErrorCode code;
        const wchar_t* text;
    } cases[] = {
        {L" \t", kInvalid, L"native.ffc6a6d24958984d"},
        {L" bacct_tw ", kConflict, L"broadcast.account.removeFromWorkspaceBlocked"},
        // The use is found before the account is looked for.
        {L"bacct_gone", kConflict, L"broadcast.account.removeFromWorkspaceBlocked"},
        {L"bacct_none", kMissing, L"native.WorkspaceSession.fbc1137cecf6"},
        {L"BACCT_YT", kMissing, L"native.WorkspaceSession.fbc1137cecf6"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.code) << " " << static_cast<int>(c.text[0]));
        EXPECT_TRUE(FailsWith(session_.DeleteBroadcastAccount(c.id), c.code, c.text));
        EXPECT_TRUE(Unchanged());
    }
}

TEST_F(BroadcastAccounts, DeletionRemovesOnlyThatAccount)
{
    snapshot_.broadcast_accounts.push_back(SignedIn(L"bacct_fb", L"Page", L"FacebookAccount", L"fb"));
    LoadValid();
    ASSERT_TRUE(Succeeds(session_.DeleteBroadcastAccount(L" bacct_tw\n")));
    const DomainSnapshot state = State();
    ASSERT_EQ(state.broadcast_accounts.size(), 2u);
    EXPECT_EQ(Stored(state, 0).id, L"bacct_yt");
    EXPECT_EQ(Stored(state, 1).id, L"bacct_fb");
}

// History states recorded around the loaded state: two undo states, then one redo state.
class BroadcastAccountHistory : public BroadcastAccounts
{
protected:
    // Three recordings give three undo steps, and the undo turns the newest into a redo step,
    // which leaves two and one. The recorded states all equal snapshot_, so a difference found
    // later comes from the call under test. A failed assertion here ends only this method, not the
    // test that called it.
    void Record()
    {
        LoadValid();
        session_.RecordDomainMutation(snapshot_);
        session_.RecordDomainMutation(snapshot_);
        session_.RecordDomainMutation(snapshot_);
        ASSERT_TRUE(Succeeds(session_.UndoDomainMutation()));
    }

    // The history states: the `undos` undo states from the newest, then the `redos` redo
    // states from the oldest; the live state ends where it began. Step results are not
    // looked at (a step into a state that breaks a rule still takes place).
    std::vector<DomainSnapshot> History(std::size_t undos, std::size_t redos)
    {
        std::vector<DomainSnapshot> states;
        const DomainSnapshot live = State();
        // With 2 undo states this loop collects two states. A step that fails still adds the
        // current state, so the counts passed in must match what was recorded; the size of the
        // result does not reveal a mismatch.
        for (std::size_t i = 0; i < undos; ++i)
        {
            static_cast<void>(session_.UndoDomainMutation());
            states.push_back(State());
        }
        // For 2 and 1 this makes three redo steps: i = 0 and 1 lead back to the live state and are
        // skipped, i = 2 enters the redo state and is kept.
        for (std::size_t i = 0; i < undos + redos; ++i)
        {
            static_cast<void>(session_.RedoDomainMutation());
            if (i >= undos)
            {
                states.push_back(State());
            }
        }
        // After a redo state has been collected the session stands in it, so the live state saved
        // at the start is put back before callers compare it.
        session_.RestoreSnapshot(live);
        return states;
    }
};

TEST_F(BroadcastAccountHistory, RebasingWritesTheAccountIntoEveryHistoryStateOfTheSamePlatform)
{
    Record();
    // The odd spelling of the subtype still names the same platform. The history states take over
    // the whole record, spelling included, while the live state is left alone, as the last check
    // shows.
    const BroadcastAccountRecord refreshed = SignedIn(L"bacct_yt", L"Main Channel", L"youtubeACCOUNT", L"fresh");
    session_.RebaseBroadcastAccountProviderState(refreshed);
    const std::vector<DomainSnapshot> history = History(2, 1);
    ASSERT_EQ(history.size(), 3u);
    for (const DomainSnapshot& state : history)
    {
        EXPECT_EQ(Stored(state, 0), refreshed);
        EXPECT_EQ(Stored(state, 1), snapshot_.broadcast_accounts[1]);
    }
    EXPECT_TRUE(Unchanged());
}

TEST_F(BroadcastAccountHistory, RebasingSkipsStatesWhereTheAccountHasAnotherPlatform)
{
    Record();
    // The first call names a stored account on another platform, the second an id that no state
    // holds. Neither may write anything, and the second must not add an account.
    session_.RebaseBroadcastAccountProviderState(SignedIn(L"bacct_yt", L"Main Channel", L"KickAccount", L"k"));
    session_.RebaseBroadcastAccountProviderState(SignedIn(L"bacct_none", L"None", L"KickAccount", L"k"));
    for (const DomainSnapshot& state : History(2, 1))
    {
        EXPECT_EQ(state.broadcast_accounts, snapshot_.broadcast_accounts);
    }
}

TEST_F(BroadcastAccountHistory, ClearingTheHistoryLeavesNothingToUndoOrRedo)
{
    Record();
    session_.ClearDomainMutationHistory();
    EXPECT_TRUE(FailsWith(session_.UndoDomainMutation(), kMissing, Generic(kMissing)));
    EXPECT_TRUE(FailsWith(session_.RedoDomainMutation(), kMissing, Generic(kMissing)));
    EXPECT_TRUE(Unchanged());
}

TEST_F(BroadcastAccountHistory, AudioInputFiltersFollowTheLiveChainInEveryHistoryState)
{
    const auto node = [](const wchar_t* id, FilterNodeOwnerKind kind, const wchar_t* owner)
    {
        FilterNodeRecord record;
        record.id = id;
        record.owner_kind = kind;
        record.owner_id = owner;
        record.node_kind = L"gain";
        return record;
    };
    // What the history holds: an old chain of the input between two unrelated nodes.
    snapshot_.filter_nodes = {node(L"flt_other", FilterNodeOwnerKinds::AudioInput, L"mic_b"),
                              node(L"flt_old", FilterNodeOwnerKinds::AudioInput, L"mic_a"),
                              node(L"flt_source", FilterNodeOwnerKinds::Source, L"mic_a")};
    Load();
    session_.RecordDomainMutation(snapshot_);
    session_.RecordDomainMutation(snapshot_);
    session_.RecordDomainMutation(snapshot_);
    static_cast<void>(session_.UndoDomainMutation());
    DomainSnapshot live = snapshot_;
    // mic_a is the owner id of nodes of three kinds in this test: audio input, source and audio
    // mix. The id alone therefore does not pick a chain; the owner kind has to match as well.
    live.filter_nodes = {node(L"flt_new_1", FilterNodeOwnerKinds::AudioInput, L"mic_a"),
                         node(L"flt_mix", FilterNodeOwnerKinds::AudioMix, L"mic_a"),
                         node(L"flt_new_2", FilterNodeOwnerKinds::AudioInput, L"mic_a")};
    // Puts the new chain into the live state only, so the recorded states still hold flt_old when
    // the rebase runs.
    session_.RestoreSnapshot(live);
    session_.RebaseInitializedAudioInputFilters(L"mic_a");

    const std::vector<DomainSnapshot> history = History(2, 1);
    ASSERT_EQ(history.size(), 3u);
    for (const DomainSnapshot& state : history)
    {
        std::vector<std::wstring> ids;
        for (const FilterNodeRecord& record : state.filter_nodes)
        {
            ids.push_back(record.id);
        }
        // In each state flt_old is dropped, the unrelated nodes keep their order, and the live
        // input nodes of mic_a are appended in theirs. flt_mix is not copied because its owner
        // kind is the mix.
        EXPECT_EQ(ids, (std::vector<std::wstring>{L"flt_other", L"flt_source", L"flt_new_1", L"flt_new_2"}));
    }
    EXPECT_EQ(State().filter_nodes, live.filter_nodes);
}

// Each of the three calls has to cope with an empty history. The rebase must not fall back to the
// live account either: it is given bacct_yt with the new name X, and the live record stays as
// loaded.
TEST_F(BroadcastAccountHistory, MaintenanceWithoutHistoryChangesNothing)
{
    LoadValid();
    session_.RebaseBroadcastAccountProviderState(SignedIn(L"bacct_yt", L"X", L"YouTubeAccount", L"x"));
    session_.RebaseInitializedAudioInputFilters(L"mic_a");
    session_.ClearDomainMutationHistory();
    EXPECT_TRUE(Unchanged());
    EXPECT_TRUE(session_.UndoDomainMutation().Failed());
}

} // namespace
} // namespace Orvex::Native::Core
