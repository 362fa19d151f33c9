/*
 * Runs output profiles through their edits in a session: adding, replacing, deleting and
 * suggesting a name, along with the normalising and name lookup functions underneath. Tests change
 * snapshot_ first and then load it, because the session works on what was loaded and State() reads
 * the session back. A refused edit must leave the session as loaded, and a refused upsert also
 * hands back an empty record. Ids are compared exactly after trimming, whereas names are compared
 * without regard to case.
 */
#include "tests/core/support/N_SessionFixture.h"
#include "tests/core/support/N_TriggerBuilders.h"

#include "runtime/core/workspace/WorkspaceText.h"
#include "runtime/core/workspace/rules/OutputProfileNormalization.h"
#include "runtime/core/workspace/rules/TriggerNormalization.h"
#include "runtime/core/workspace/rules/TriggerReferences.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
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
constexpr auto kBroadcast = static_cast<std::int32_t>(OutputProfileKind::Broadcast);
constexpr auto kSrt = static_cast<std::int32_t>(OutputProfileKind::Srt);

// A profile as an editor hands it in.
OutputProfileRecord Proposed(const wchar_t* id, const wchar_t* name, std::int32_t kind,
                             const wchar_t* collection = L"col_main")
{
    OutputProfileRecord input;
    input.id = id;
    input.collection_id = collection;
    input.name = name;
    input.kind = kind;
    // Any kind other than Broadcast gets the SRT fields, including a number that is no known kind.
    // One test relies on that to hand in kind 7.
    if (kind == kBroadcast)
    {
        input.broadcast_provider_subtype = L"CustomRtmp";
        input.target_url = L"rtmp://ingest.example.net/live";
    }
    else
    {
        input.srt_host = L"192.0.2.10";
        input.srt_port = 9000;
    }
    return input;
}

// The main collection with an inactive "col_other" (without layouts) beside it; SRT
// profiles "outp_a" "Studio" and "outp_b" "Backup" and the Broadcast "outp_live" "Live".
class OutputProfileEdits : public Testing::SessionTest
{
protected:
    OutputProfileEdits()
    {
        AddLeadingCollection();
        // The order of these calls fixes the positions: outp_a is at 0, outp_b at 1 and outp_live
        // at 2. Tests below index the vector by these numbers and expect the ids in this order.
        Store(Proposed(L"outp_a", L"Studio", kSrt));
        Store(Proposed(L"outp_b", L"Backup", kSrt));
        Store(Proposed(L"outp_live", L"Live", kBroadcast));
    }

    // A stored profile, normalised as an edit stores it.
    void Store(const OutputProfileRecord& input)
    {
        OutputProfileRecord stored;
        // A fatal assertion returns from the enclosing function, so this needs a void function and
        // could not stand in the constructor itself. A refused profile is not stored, and the test
        // is marked as failed.
        ASSERT_TRUE(Succeeds(NormalizeOutputProfile(snapshot_, input, input.id, stored)));
        snapshot_.output_profiles.push_back(stored);
    }

    static std::vector<std::wstring> Ids(const DomainSnapshot& state)
    {
        std::vector<std::wstring> ids;
        for (const OutputProfileRecord& profile : state.output_profiles)
        {
            ids.push_back(profile.id);
        }
        return ids;
    }
};

TEST_F(OutputProfileEdits, NewProfilesAreAppendedUnderANewOrTheGivenId)
{
    LoadValid();
    OutputProfileRecord out;
    // An id of nothing but whitespace counts as no id, so the session makes one up. The rfind call
    // from position 0 yields 0 only if the id starts with "outp_".
    ASSERT_TRUE(Succeeds(session_.UpsertOutputProfile(Proposed(L" \t\r\n", L" Fresh ", kSrt), out)));
    EXPECT_EQ(out.id.rfind(L"outp_", 0), 0u);
    EXPECT_EQ(out.name, L"Fresh");
    OutputProfileRecord chosen;
    // An id that no stored profile has is no error: it is trimmed and used for the new record.
    ASSERT_TRUE(Succeeds(session_.UpsertOutputProfile(Proposed(L"  outp_mine ", L"Mine", kSrt), chosen)));
    EXPECT_EQ(chosen.id, L"outp_mine");

    const DomainSnapshot state = State();
    EXPECT_EQ(Ids(state), (std::vector<std::wstring>{L"outp_a", L"outp_b", L"outp_live", out.id, L"outp_mine"}));
    EXPECT_EQ(state.output_profiles[3], out);
    EXPECT_EQ(state.output_profiles[4], chosen);
}

TEST_F(OutputProfileEdits, AReplacedProfileKeepsItsPlaceAndItsStoredFormIsNormal)
{
    LoadValid();
    // The blanks around the id must not turn this into a new profile: after trimming it names
    // outp_a, which is replaced at index 0. Port 9100 differs from the 9000 that Proposed sets, so
    // reading it back shows that the edit was taken over.
    OutputProfileRecord edit = Proposed(L" outp_a ", L" Studio Main ", kSrt);
    edit.srt_port = 9100;
    edit.target_url = L"left over";
    OutputProfileRecord out;
    ASSERT_TRUE(Succeeds(session_.UpsertOutputProfile(edit, out)));
    EXPECT_EQ(out.id, L"outp_a");
    EXPECT_EQ(out.name, L"Studio Main");
    EXPECT_EQ(out.srt_port, 9100);

    const DomainSnapshot state = State();
    EXPECT_EQ(Ids(state), (std::vector<std::wstring>{L"outp_a", L"outp_b", L"outp_live"}));
    EXPECT_EQ(state.output_profiles[0], out);
    EXPECT_TRUE(Testing::Valid(state));
    // Normalising a stored record once more must change nothing. Otherwise saving an untouched
    // profile would still alter the workspace.
    OutputProfileRecord again;
    ASSERT_TRUE(Succeeds(NormalizeOutputProfile(state, out, out.id, again)));
    EXPECT_EQ(again, out);
}

TEST_F(OutputProfileEdits, NamesAreUniquePerCollectionAndKindIgnoringCase)
{
    LoadValid();
    // An empty id stands for a new profile, so every stored name of that collection and kind
    // counts against it. With outp_a the profile's own name is left out of the comparison, which
    // is why it may change from "Studio" to "STUDIO".
    const struct
    {
        const char* name;
        OutputProfileRecord input;
        bool accepted;
    } cases[] = {
        {"rename onto another", Proposed(L"outp_b", L"Studio", kSrt), false},
        {"other letter case", Proposed(L"outp_b", L"sTUDIO", kSrt), false},
        {"new profile", Proposed(L"", L"STUDIO", kSrt), false},
        {"own name", Proposed(L"outp_a", L"STUDIO", kSrt), true},
        {"other kind", Proposed(L"", L"Studio", kBroadcast), true},
        {"other collection", Proposed(L"", L"Studio", kSrt, L"col_other"), true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Filled with a real record beforehand, so that finding it empty after a refusal proves
        // that the call cleared it.
        OutputProfileRecord out = snapshot_.output_profiles[2];
        const CoreResult result = session_.UpsertOutputProfile(c.input, out);
        if (c.accepted)
        {
            EXPECT_TRUE(Succeeds(result));
        }
        else
        {
            EXPECT_TRUE(FailsWith(result, kConflict, L"native.4b596fbe09fc2832"));
            EXPECT_EQ(out, OutputProfileRecord{});
            EXPECT_TRUE(Unchanged());
        }
        // Puts the fixture's state back into the session. Without this an accepted case would stay
        // in and take its name away from the cases after it.
        Load();
    }
}

TEST_F(OutputProfileEdits, NameTestComparesCollectionKindAndExcludedIdExactly)
{
    // Only the name ignores case. "COL_MAIN" finds nothing, and "Backup " with a blank is a
    // different name, so a caller has to trim before asking. Excluding outp_b hides the one
    // profile called "Backup", while excluding outp_a in the last row does not hide outp_live, and
    // "LIVE" is found.
    const struct
    {
        const wchar_t* collection;
        std::int32_t kind;
        const wchar_t* name;
        const wchar_t* exclude;
        bool exists;
    } cases[] = {
        {L"col_main", kSrt, L"backup", L"", true},
        {L"col_main", kSrt, L"Backup", L"outp_b", false},
        {L"col_main", kSrt, L"Backup ", L"", false},
        {L"COL_MAIN", kSrt, L"Backup", L"", false},
        {L"col_main", kBroadcast, L"Backup", L"", false},
        {L"col_main", kBroadcast, L"LIVE", L"outp_a", true},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(OutputProfileNameExists(snapshot_, c.collection, c.kind, c.name, c.exclude), c.exists)
            << static_cast<int>(c.kind) << " " << (c.exclude[0] == 0 ? "none" : "excluded");
    }
}

TEST_F(OutputProfileEdits, AFailedWholeModelCheckPutsThePreviousRecordBack)
{
    // The scene belongs to a collection that does not exist, so the whole-model check fails
    // whatever the edit does. The three edits below are acceptable in themselves and get as far as
    // that check, which means that a replaced, an added and a deleted record each have to be
    // undone. Load is used because this state could not pass as valid.
    SceneRecord stray;
    stray.id = L"scn_stray";
    stray.collection_id = L"col_gone";
    stray.name = L"Stray";
    snapshot_.scenes.push_back(stray);
    Load();
    OutputProfileRecord out = snapshot_.output_profiles[1];
    EXPECT_TRUE(session_.UpsertOutputProfile(Proposed(L"outp_a", L"Changed", kSrt), out).Failed());
    EXPECT_EQ(out, OutputProfileRecord{});
    EXPECT_TRUE(session_.UpsertOutputProfile(Proposed(L"", L"Added", kSrt), out).Failed());
    EXPECT_TRUE(session_.DeleteOutputProfile(L"outp_b").Failed());
    EXPECT_TRUE(Unchanged());
}

TEST_F(OutputProfileEdits, ARefusedNormalisationReachesTheCallerUnchanged)
{
    LoadValid();
    // Two inputs that the normaliser itself turns down: a kind it does not know, and a collection
    // that is not there.
    OutputProfileRecord unknownKind = Proposed(L"outp_a", L"Studio", 7);
    OutputProfileRecord foreign = Proposed(L"", L"Nowhere", kSrt, L"col_gone");
    for (const OutputProfileRecord* input : {&unknownKind, &foreign})
    {
        OutputProfileRecord out;
        OutputProfileRecord expected;
        // The direct call excludes the trimmed id from the name comparison and serves as the
        // yardstick: the session has to return the same code and the same text, not wrap them in
        // an error of its own.
        const CoreResult direct = NormalizeOutputProfile(snapshot_, *input, TrimWhitespaceView(input->id), expected);
        ASSERT_TRUE(direct.Failed());
        const CoreResult result = session_.UpsertOutputProfile(*input, out);
        EXPECT_EQ(result.code, direct.code);
        EXPECT_EQ(Testing::UserText(result), Testing::UserText(direct));
        EXPECT_TRUE(Unchanged());
    }
}

TEST_F(OutputProfileEdits, DeletionRefusals)
{
    // Refusals come before the whole-model check, so the layout needs no designer layers.
    LayoutRecord foreign = snapshot_.layouts.front();
    foreign.id = L"lay_foreign";
    foreign.collection_id = L"col_other";
    foreign.is_active = false;
    // outp_b belongs to col_main but is listed by a layout of col_other. The refusal therefore
    // shows that the layouts of all collections are searched, not just those of the profile's own
    // or the active one.
    foreign.destination_profile_ids = {L"outp_b"};
    snapshot_.layouts.push_back(foreign);
    Load();
    // "OUTP_A" is not found because ids, unlike names, are case-sensitive. " outp_b " gets as far
    // as the conflict, so the id is trimmed before the lookup.
    const struct
    {
        const wchar_t* id;
        CoreErrorCode code;
        std::wstring text;
    } cases[] = {
        {L" \n", kInvalid, Generic(kInvalid)},
        {L"outp_none", kMissing, Generic(kMissing)},
        {L"OUTP_A", kMissing, Generic(kMissing)},
        // Listed by the layout of another collection than the active one.
        {L" outp_b ", kConflict, L"native.211b2f55e3f1c1f4"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.code));
        EXPECT_TRUE(FailsWith(session_.DeleteOutputProfile(c.id), c.code, c.text));
        EXPECT_TRUE(Unchanged());
    }
}

TEST_F(OutputProfileEdits, AProfileTakenOffItsLayoutCanBeDeleted)
{
    snapshot_.layouts[0].destination_profile_ids = {L"outp_a", L"outp_live"};
    LoadValid();
    // A profile cannot be deleted while a layout lists it, and the deletion does not take it off
    // the list by itself. The destinations have to be set without it first; the same call then
    // succeeds.
    EXPECT_TRUE(FailsWith(session_.DeleteOutputProfile(L"outp_a"), kConflict, L"native.211b2f55e3f1c1f4"));
    ASSERT_TRUE(Succeeds(session_.SetLayoutDestinationProfiles(L"lay_main", {L"outp_live"})));
    ASSERT_TRUE(Succeeds(session_.DeleteOutputProfile(L"outp_a")));
    EXPECT_EQ(Ids(State()), (std::vector<std::wstring>{L"outp_b", L"outp_live"}));
}

TEST_F(OutputProfileEdits, DeletionDropsTheTriggerActionsThatNameTheProfile)
{
    TriggerRecord input;
    input.id = L"trg_outputs";
    input.collection_id = L"col_main";
    input.name = L"Outputs";
    input.scope_id = L"scn_main";
    for (const auto& [id, profile] : {std::tuple{L"act_a", L"outp_a"}, std::tuple{L"act_b", L"outp_b"}})
    {
        // The size is read before the action is appended, so act_a gets order 0 and act_b gets
        // order 1.
        input.actions.push_back(
            Testing::SceneSwitchAction(id, static_cast<std::int64_t>(input.actions.size()), L"outputProfileId", profile));
    }
    TriggerRecord trigger;
    // The trigger is normalised against the snapshot that already holds both profiles, and stored
    // in that form so that the state loads as valid.
    ASSERT_TRUE(Succeeds(NormalizeTrigger(snapshot_, input, trigger, input.id)));
    snapshot_.triggers.push_back(trigger);
    LoadValid();

    ASSERT_TRUE(Succeeds(session_.DeleteOutputProfile(L"outp_b")));
    const DomainSnapshot state = State();
    ASSERT_EQ(state.triggers.size(), 1u);
    // Just the action naming the deleted profile goes. The trigger stays, with act_a still
    // pointing at outp_a.
    ASSERT_EQ(state.triggers[0].actions.size(), 1u);
    EXPECT_EQ(state.triggers[0].actions[0].id, L"act_a");
}

TEST_F(OutputProfileEdits, SuggestedBroadcastNamesSkipTakenNumbers)
{
    const auto rename = [&](const wchar_t* id, const wchar_t* name)
    {
        // The result of Find is used without a check, so the id has to be one of the fixture's
        // profiles.
        Find(snapshot_.output_profiles, id)->name = name;
    };
    // The search starts at the number of Broadcast profiles in the active collection plus one, and
    // counts up until a name is free. With outp_live alone it starts at 2; if outp_live itself is
    // called "broadcast output 2", that name is taken despite its case and 3 is suggested.
    const struct
    {
        const char* name;
        std::vector<std::tuple<const wchar_t*, const wchar_t*>> names;
        const wchar_t* expected;
    } cases[] = {
        // One Broadcast profile: n is 2.
        {"one", {}, L"Broadcast Output 2"},
        {"two is taken", {{L"outp_live", L"broadcast output 2"}}, L"Broadcast Output 3"},
        // The SRT profile's name does not count, nor does it make n larger.
        {"other kind", {{L"outp_a", L"Broadcast Output 2"}}, L"Broadcast Output 2"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case renames profiles in snapshot_, so it is put back at the end of the round to
        // keep the renames from adding up.
        const DomainSnapshot saved = snapshot_;
        for (const auto& [id, name] : c.names)
        {
            rename(id, name);
        }
        Load();
        std::wstring name = L"stale";
        ASSERT_TRUE(Succeeds(session_.SuggestBroadcastOutputProfileName(name)));
        EXPECT_EQ(name, c.expected);
        snapshot_ = saved;
    }

    // Profiles named 1 and 3: n is 3 and 3 is taken.
    rename(L"outp_live", L"Broadcast Output 1");
    Store(Proposed(L"outp_third", L"Broadcast Output 3", kBroadcast));
    // This one is in col_other, so it neither raises the start nor blocks "Broadcast Output 4".
    // The two Broadcast profiles of col_main give a start of 3, which is taken, so the answer is
    // 4. Number 2 is free but lies below the start and is not tried.
    Store(Proposed(L"outp_foreign", L"Broadcast Output 4", kBroadcast, L"col_other"));
    Load();
    std::wstring name;
    ASSERT_TRUE(Succeeds(session_.SuggestBroadcastOutputProfileName(name)));
    EXPECT_EQ(name, L"Broadcast Output 4");
}

TEST_F(OutputProfileEdits, NoSuggestionWithoutAnActiveCollection)
{
    for (CollectionRecord& collection : snapshot_.collections)
    {
        collection.is_active = false;
    }
    Load();
    // The old text must be gone after the failure, so that a caller cannot mistake it for a
    // suggestion.
    std::wstring name = L"stale";
    EXPECT_TRUE(FailsWith(session_.SuggestBroadcastOutputProfileName(name), kMissing, L"native.44554037cf65f0a1"));
    EXPECT_TRUE(name.empty());
}

} // namespace
} // namespace Orvex::Native::Core
