// The core session's layout operations on a real workspace database: the suggested
// name of a copy, the edits in the edit frame and the destination changes of a layout.

#include "tests/core/core_session_fixture.h"
#include "tests/core/support/N_LayoutFixture.h"
#include "tests/core/support/N_OutputProfileBuilders.h"
#include "tests/core/support/N_SessionFixture.h"

#include <algorithm>

namespace Orvex::Native::Core::Testing
{
namespace
{

// The message expected when adding or removing a single destination is refused, whatever the
// reason. Replacing a whole list reports the generic sentences instead.
constexpr wchar_t kUnavailable[] = L"automation.output.selection.unavailable";

// Tests change snapshot_ first and then seed the core with it. Results are checked on two sides:
// PublishedLayout reads the state the core has published, and the queries read what was saved.
class CoreSessionLayoutsTest : public CoreSessionTest
{
protected:
    CoreSessionLayoutsTest() : snapshot_(MinimalValidWorkspace()) {}

    void AddLayout(const wchar_t* id, const wchar_t* name, const wchar_t* collection = L"col_main")
    {
        // The helper takes the collection before the name, the reverse of the order used here.
        // Both are plain strings, so a swap would compile.
        AddLayoutWithItemStates(snapshot_, id, collection, name);
    }

    // Returns null when no published layout has the id. The pointer leads into the snapshot held
    // by layouts_, and the next call may release that snapshot, so use the result at once and do
    // not keep it.
    const LayoutRecord* PublishedLayout(std::wstring_view id) const
    {
        const auto published = core_->AcquireDomainState();
        // Without this copy the local shared pointer could be the last owner, and the returned
        // address would dangle as soon as the method ends.
        layouts_ = published;
        const auto found = std::find_if(published->layouts.begin(), published->layouts.end(),
                                        [&](const LayoutRecord& layout) { return layout.id == id; });
        return found == published->layouts.end() ? nullptr : &*found;
    }

    // Sorted by the stored order, so the result can be compared with destination_profile_ids
    // position by position.
    std::vector<std::string> StoredDestinations(const char* layoutId) const
    {
        return Rows(std::string("SELECT profile_id FROM core_layout_destination_profiles WHERE layout_id = '") +
                    layoutId + "' ORDER BY display_order");
    }

    DomainSnapshot snapshot_;
    // Mutable because the const lookup above has to store the snapshot it points into.
    mutable std::shared_ptr<const DomainSnapshot> layouts_;
};

TEST_F(CoreSessionLayoutsTest, TheSuggestedNameIsTheFirstFreeCopyName)
{
    snapshot_.layouts.front().name = L"Main";
    // Differs from the first candidate, Main Copy, in case alone, and still has to count as taken.
    AddLayout(L"lay_copy", L"main copy");
    AddLayout(L"lay_blank", L" \t ");
    // Another collection's names never count.
    AddLeadingCollection(snapshot_);
    AddLayoutWithItemStates(snapshot_, L"lay_other", L"col_other", L"Main Copy 2");
    AddLeadingCollectionReplayScenes(snapshot_);
    OpenSeeded(snapshot_);

    std::wstring name;
    ASSERT_TRUE(Succeeds(core_->SuggestDuplicateLayoutName(L"lay_main", name)));
    // Main Copy is taken by main copy, and numbering starts at 2. Main Copy 2 exists only in
    // col_other, so it is free here.
    EXPECT_EQ(name, L"Main Copy 2");
    ASSERT_TRUE(Succeeds(core_->SuggestDuplicateLayoutName(L"lay_blank", name)));
    // A name of nothing but white space gives no base for a copy name, so Layout stands in for it.
    EXPECT_EQ(name, L"Layout Copy");
    EXPECT_TRUE(FailsWith(core_->SuggestDuplicateLayoutName(L"lay_missing", name), CoreErrorCode::NotFound,
                          Generic(CoreErrorCode::NotFound)));
    // Asking for a suggestion changes nothing, so no undo step appears.
    EXPECT_EQ(UndoDepth(), 0);
}

TEST_F(CoreSessionLayoutsTest, WithEveryNumberTakenTheSuggestionCarriesATimeStamp)
{
    snapshot_.layouts.front().name = L"Main";
    AddLayout(L"lay_copy", L"Main Copy");
    std::vector<std::wstring> ids;
    // Together with Main Copy this takes each candidate up to Main Copy 999, the last number that
    // is tried.
    for (int n = 2; n <= 999; ++n)
    {
        ids.push_back(L"lay_n" + std::to_wstring(n));
        AddLayout(ids.back().c_str(), (L"Main Copy " + std::to_wstring(n)).c_str());
    }
    OpenSeeded(snapshot_);
    std::wstring name;
    ASSERT_TRUE(Succeeds(core_->SuggestDuplicateLayoutName(L"lay_main", name)));
    // Stops the test before the prefix is cut off. The prefix has ten characters, and substr would
    // throw on a shorter name.
    ASSERT_TRUE(name.starts_with(L"Main Copy "));
    // Not a number: the UTC time stamp of now.
    const std::wstring stamp = name.substr(10);
    // More than three characters rules out the numbers up to 999; the next check rules out a
    // longer plain number such as 1000.
    EXPECT_GT(stamp.size(), 3u);
    EXPECT_TRUE(std::any_of(stamp.begin(), stamp.end(), [](wchar_t c) { return c < L'0' || c > L'9'; }));
}

TEST_F(CoreSessionLayoutsTest, EveryOperationIsRefusedBeforeOpening)
{
    LayoutRecord layout;
    std::wstring name;
    // The calls run while the array is built, before any seeding. Empty records and an empty
    // collection id are passed on purpose: NotOpen must win over any complaint about them.
    const CoreResult results[] = {
        core_->CreateLayout(L"col_main", L"New", layout),
        core_->CreateLayout(L"col_main", LayoutRecord{}, layout),
        core_->SuggestDuplicateLayoutName(L"lay_main", name),
        core_->DuplicateLayout(L"lay_main", L"Copy", layout),
        core_->RenameLayout(L"lay_main", L"New"),
        core_->UpdateLayout(LayoutRecord{}),
        core_->DeleteLayout(L"lay_main"),
        core_->SetActiveLayout(L"lay_main"),
        core_->SetLayoutDestinationProfiles(L"lay_main", {}, LayoutDestinationChange::Replace, L""),
    };
    for (const CoreResult& result : results)
    {
        EXPECT_TRUE(FailsWith(result, CoreErrorCode::NotOpen, Generic(CoreErrorCode::NotOpen)));
    }
}

// Walks one layout through create, rename, activate, duplicate and delete, checking the published
// state and, for some steps, the stored row.
TEST_F(CoreSessionLayoutsTest, EditsCommitOneUndoStepEach)
{
    OpenSeeded(snapshot_);
    LayoutRecord created;
    ASSERT_TRUE(Succeeds(core_->CreateLayout(L"col_main", L"Vertical", created)));
    ASSERT_NE(PublishedLayout(created.id), nullptr);
    // A new layout does not become active by itself, and one created from just a name gets the
    // default size and video preset.
    EXPECT_FALSE(PublishedLayout(created.id)->is_active);
    EXPECT_EQ(PublishedLayout(created.id)->width, 1920u);
    EXPECT_EQ(PublishedLayout(created.id)->video_preset_id, kDefaultLayoutVideoPresetId);
    // Narrows the id character by character, which works because ids hold plain ASCII.
    const std::string createdId(created.id.begin(), created.id.end());
    EXPECT_EQ(Value("SELECT name FROM core_layouts WHERE id = '" + createdId + "'"), "Vertical");

    ASSERT_TRUE(Succeeds(core_->RenameLayout(created.id, L"Portrait")));
    EXPECT_EQ(Value("SELECT name FROM core_layouts WHERE id = '" + createdId + "'"), "Portrait");
    ASSERT_TRUE(Succeeds(core_->SetActiveLayout(created.id)));
    EXPECT_TRUE(PublishedLayout(created.id)->is_active);
    // Activating one layout must switch the former one off.
    EXPECT_FALSE(PublishedLayout(L"lay_main")->is_active);

    LayoutRecord copy;
    ASSERT_TRUE(Succeeds(core_->DuplicateLayout(created.id, L"Portrait Copy", copy)));
    // The original is active at this point, but the copy must not take that flag over, or two
    // layouts would be active.
    EXPECT_FALSE(PublishedLayout(copy.id)->is_active);
    // Layout names are compared without regard to case, so portrait copy clashes with Portrait
    // Copy.
    EXPECT_TRUE(FailsWith(core_->DuplicateLayout(created.id, L"portrait copy", copy), CoreErrorCode::InvalidState,
                          L"native.110b8ec2083bf421"));
    ASSERT_TRUE(Succeeds(core_->DeleteLayout(created.id)));
    EXPECT_EQ(PublishedLayout(created.id), nullptr);
    // The deleted layout was the active one. Another has to take over, and it is lay_main, not the
    // copy.
    EXPECT_TRUE(PublishedLayout(L"lay_main")->is_active);
    // Create, rename, activate, duplicate and delete; the refused duplicate adds no step.
    EXPECT_EQ(UndoDepth(), 5);

    ASSERT_TRUE(Succeeds(core_->UndoDomainMutation()));
    // Undoing the deletion brings back the active flag along with the layout.
    EXPECT_TRUE(PublishedLayout(created.id)->is_active);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM core_layouts WHERE id = '" + createdId + "'"), "1");
}

TEST_F(CoreSessionLayoutsTest, TheLastLayoutOfTheActiveCollectionStays)
{
    OpenSeeded(snapshot_);
    const auto published = core_->AcquireDomainState();
    EXPECT_TRUE(
        FailsWith(core_->DeleteLayout(L"lay_main"), CoreErrorCode::InvalidState, Generic(CoreErrorCode::InvalidState)));
    // Compares the shared pointers, not the contents: a refused deletion must not publish a new
    // snapshot, not even an equal one.
    EXPECT_EQ(core_->AcquireDomainState(), published);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM core_layouts"), "1");
    EXPECT_EQ(UndoDepth(), 0);
}

class LayoutDestinationsTest : public CoreSessionLayoutsTest
{
protected:
    // Leaves lay_main with out_a as its one destination, out_b free in the same collection and
    // out_other in col_other. A fatal failure in here keeps the test body from running, so no test
    // works on an invalid snapshot.
    void SetUp() override
    {
        snapshot_.output_profiles.push_back(BroadcastOutputProfile(L"out_a"));
        OutputProfileRecord second = BroadcastOutputProfile(L"out_b");
        second.name = L"Backup";
        second.destination_name = L"Backup";
        second.target_url = L"rtmp://ingest.example.net/second";
        snapshot_.output_profiles.push_back(second);
        snapshot_.layouts.front().destination_profile_ids = {L"out_a"};
        AddLeadingCollection(snapshot_);
        OutputProfileRecord foreign = BroadcastOutputProfile(L"out_other");
        foreign.collection_id = L"col_other";
        snapshot_.output_profiles.push_back(foreign);
        ASSERT_TRUE(Valid(snapshot_));
        OpenSeeded(snapshot_);
    }

    // The defaults name the active collection and its layout, so a test spells out just what it
    // varies.
    CoreResult Change(std::vector<std::wstring> ids, LayoutDestinationChange change,
                      std::wstring_view collection = L"col_main", const wchar_t* layout = L"lay_main")
    {
        return core_->SetLayoutDestinationProfiles(layout, ids, change, collection);
    }
};

TEST_F(LayoutDestinationsTest, ASingleChangeMustNameOneProfileOfTheActiveCollection)
{
    const auto published = core_->AcquireDomainState();
    const struct
    {
        std::vector<std::wstring> ids;
        std::wstring collection;
        const wchar_t* layout;
    } cases[] = {
        {{L"out_b", L"out_a"}, L"col_main", L"lay_main"},
        {{}, L"col_main", L"lay_main"},
        {{L"out_b"}, L"", L"lay_main"},
        {{L"out_b"}, L"col_other", L"lay_main"},
        {{L"out_b"}, L"col_missing", L"lay_main"},
        {{L"out_b"}, L"col_main", L"lay_missing"},
        {{L"out_missing"}, L"col_main", L"lay_main"},
        {{L"out_other"}, L"col_main", L"lay_main"},
    };
    // Removing out_b from lay_main would succeed without a change if it got that far, as the next
    // test shows. NotFound therefore proves that these checks run before the list is looked at.
    for (const LayoutDestinationChange change : {LayoutDestinationChange::Add, LayoutDestinationChange::Remove})
    {
        for (const auto& c : cases)
        {
            EXPECT_TRUE(
                FailsWith(Change(c.ids, change, c.collection, c.layout), CoreErrorCode::NotFound, kUnavailable));
            EXPECT_EQ(core_->AcquireDomainState(), published);
        }
    }
    EXPECT_EQ(UndoDepth(), 0);
}

TEST_F(LayoutDestinationsTest, AddingAndRemovingChangeTheListOnlyWhenNeeded)
{
    const auto published = core_->AcquireDomainState();
    // Already there, or not there: success without a commit.
    EXPECT_TRUE(Succeeds(Change({L"out_a"}, LayoutDestinationChange::Add)));
    EXPECT_TRUE(Succeeds(Change({L"out_b"}, LayoutDestinationChange::Remove)));
    EXPECT_TRUE(Succeeds(Change({L"out_b"}, static_cast<LayoutDestinationChange>(7))));
    // The same pointer means that nothing was published for the three calls.
    EXPECT_EQ(core_->AcquireDomainState(), published);
    EXPECT_EQ(UndoDepth(), 0);

    ASSERT_TRUE(Succeeds(Change({L"out_b"}, LayoutDestinationChange::Add)));
    // An added profile goes to the end of the list, and the stored order agrees.
    EXPECT_EQ(PublishedLayout(L"lay_main")->destination_profile_ids, (std::vector<std::wstring>{L"out_a", L"out_b"}));
    EXPECT_EQ(StoredDestinations("lay_main"), (std::vector<std::string>{"out_a", "out_b"}));
    // Any value past 1 removes.
    ASSERT_TRUE(Succeeds(Change({L"out_a"}, static_cast<LayoutDestinationChange>(7))));
    EXPECT_EQ(PublishedLayout(L"lay_main")->destination_profile_ids, (std::vector<std::wstring>{L"out_b"}));
    EXPECT_EQ(StoredDestinations("lay_main"), (std::vector<std::string>{"out_b"}));
    // The two calls that changed the list; the three without effect left no step.
    EXPECT_EQ(UndoDepth(), 2);
}

TEST_F(LayoutDestinationsTest, ReplacingChecksOnlyTheWorkspaceRules)
{
    // Neither the collection nor the count is checked for a whole list.
    ASSERT_TRUE(Succeeds(Change({L" out_b ", L"out_a", L"out_b"}, LayoutDestinationChange::Replace, L"")));
    // Ids are trimmed and repeats dropped, with the first place kept: the padded out_b becomes the
    // first entry, and the later out_b is ignored.
    EXPECT_EQ(PublishedLayout(L"lay_main")->destination_profile_ids, (std::vector<std::wstring>{L"out_b", L"out_a"}));
    ASSERT_TRUE(Succeeds(Change({}, LayoutDestinationChange::Replace, L"col_other")));
    // An empty list is valid and clears the destinations, even with a collection id that a single
    // change would refuse.
    EXPECT_TRUE(PublishedLayout(L"lay_main")->destination_profile_ids.empty());
    EXPECT_TRUE(StoredDestinations("lay_main").empty());

    const auto published = core_->AcquireDomainState();
    // A profile of another collection breaks a workspace rule and gives InvalidState, while an
    // unknown one gives NotFound.
    EXPECT_TRUE(FailsWith(Change({L"out_other"}, LayoutDestinationChange::Replace), CoreErrorCode::InvalidState,
                          Generic(CoreErrorCode::InvalidState)));
    EXPECT_TRUE(FailsWith(Change({L"out_missing"}, LayoutDestinationChange::Replace), CoreErrorCode::NotFound,
                          Generic(CoreErrorCode::NotFound)));
    EXPECT_EQ(core_->AcquireDomainState(), published);
    // The published pointer alone would not show an edit left behind in the workspace, so its
    // contents are compared as well.
    EXPECT_EQ(core_->Workspace().Snapshot(), *published);
}

} // namespace
} // namespace Orvex::Native::Core::Testing
