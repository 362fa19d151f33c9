/*
 * Tests how a session reads, upserts, batch-sets and deletes the states that place a dynamic media
 * assignment on a layout, with one state for each triple of layout, source and assignment. A test
 * first fills snapshot_, then hands it to session_ through LoadValid() or Load(), and from then on
 * compares what the calls return with what State() gives, so snapshot_ has to be complete before
 * the load. The refusal tables contain rows that break several rules at once; the expected error
 * key then shows which check runs first.
 */
#include "tests/core/support/N_SessionFixture.h"

#include "runtime/core/workspace/rules/ChannelDesignerLayers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Testing::FailsWith;
using Testing::Succeeds;

// kMissing is expected for an id or triple that is not there. kConflict is expected for ids that
// exist but do not fit, such as a source of the wrong type, an assignment of another source or a
// triple given twice in one batch.
constexpr CoreErrorCode kInvalid = CoreErrorCode::InvalidArgument;
constexpr CoreErrorCode kConflict = CoreErrorCode::InvalidState;
constexpr CoreErrorCode kMissing = CoreErrorCode::NotFound;

constexpr std::uint32_t kDynamicMedia = static_cast<std::uint32_t>(SourceType::DynamicMedia);
constexpr std::uint32_t kDynamicText = static_cast<std::uint32_t>(SourceType::DynamicText);

// NaN compares false with both ends of a range, so a check written as "below the minimum or above
// the maximum" would let it through. The transform table therefore needs it besides infinity.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Two dynamic media sources ("src_media" with the assignments "dmt_b" and "dmt_a",
// "src_second" with "dmt_other"), a dynamic text source, and a second layout "lay_second"
// of the main collection.
class TemplateLayoutStates : public Testing::SessionTest
{
protected:
    TemplateLayoutStates()
    {
        AddSource(L"src_media", kDynamicMedia);
        AddSource(L"src_second", kDynamicMedia);
        AddSource(L"src_text", kDynamicText);
        // dmt_b is added before dmt_a so that creation order and id order differ; otherwise a read
        // in creation order could pass for one sorted by id.
        AddAssignment(L"dmt_b", L"src_media", L"Bee");
        AddAssignment(L"dmt_a", L"src_media", L"Ay");
        AddAssignment(L"dmt_other", L"src_second", L"Other");

        // Starting from a copy keeps the new layout in the same collection as the first one, so
        // only the id, name and active flag have to change.
        LayoutRecord second = snapshot_.layouts.front();
        second.id = L"lay_second";
        second.name = L"Second";
        second.is_active = false;
        snapshot_.layouts.push_back(second);
        // The loop appends to the vector its entries come from, so it walks a copy: push_back
        // could reallocate the original and invalidate the iterators. From n states it makes 2n,
        // the second half under lay_second.
        const std::vector<SceneItemLayoutStateRecord> states = snapshot_.scene_item_layout_states;
        for (SceneItemLayoutStateRecord state : states)
        {
            state.layout_id = second.id;
            snapshot_.scene_item_layout_states.push_back(state);
        }
        // ASSERT_TRUE returns from the function and cannot be used in a constructor, so a failure
        // here is recorded and the test body still runs.
        EXPECT_TRUE(Succeeds(EnsureDorezuzOvezorovLayers(snapshot_)));
    }

    void AddAssignment(const wchar_t* id, const wchar_t* source, const wchar_t* name)
    {
        DynamicMediaTemplateRecord assignment;
        assignment.id = id;
        assignment.source_id = source;
        assignment.template_id = L"tpl_lower_third";
        assignment.name = name;
        snapshot_.dynamic_media_templates.push_back(assignment);
    }

    // The fields not set here keep the record's defaults. The "stale" time stamp is a marker: a
    // state the session has written must show another value, and one it left alone must still show
    // this one.
    static DynamicMediaTemplateLayoutStateRecord Placed(const wchar_t* layout, const wchar_t* source,
                                                       const wchar_t* assignment, double x = 0.0)
    {
        DynamicMediaTemplateLayoutStateRecord state;
        state.layout_id = layout;
        state.source_id = source;
        state.template_instance_id = assignment;
        state.x = x;
        state.updated_utc = L"stale";
        return state;
    }

    // "layout/assignment@x" of every layout state in model order.
    std::vector<std::wstring> States() const
    {
        std::vector<std::wstring> shown;
        for (const DynamicMediaTemplateLayoutStateRecord& state : State().dynamic_media_template_layout_states)
        {
            // The cast drops the fraction towards zero, so -7.5 shows as -7. Converting a value
            // outside the range of int is undefined, so a test that calls States() needs a small
            // x; the 1e300 in the upsert test is a y.
            shown.push_back(state.layout_id + L"/" + state.template_instance_id + L"@" +
                            std::to_wstring(static_cast<int>(state.x)));
        }
        return shown;
    }
};

TEST_F(TemplateLayoutStates, ReadingGivesTheSourcesStatesOnTheLayoutByAssignmentId)
{
    // The states of src_media on lay_main stand at index 0 (dmt_b) and index 3 (dmt_a), with one
    // of another layout and one of another source between them. Filtering leaves those two, and
    // ordering by assignment id turns them round, so index 3 is read first.
    snapshot_.dynamic_media_template_layout_states = {
        Placed(L"lay_main", L"src_media", L"dmt_b", 1),      Placed(L"lay_second", L"src_media", L"dmt_a", 2),
        Placed(L"lay_main", L"src_second", L"dmt_other", 3), Placed(L"lay_main", L"src_media", L"dmt_a", 4),
    };
    LoadValid();
    // The bogus entry shows that the call replaces the vector's contents: appending would give a
    // size of 3.
    std::vector<DynamicMediaTemplateLayoutStateRecord> read{Placed(L"stale", L"stale", L"stale")};
    ASSERT_TRUE(Succeeds(session_.ReadDynamicMediaTemplateLayoutStates(L"lay_main", L"src_media", read)));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0], snapshot_.dynamic_media_template_layout_states[3]);
    EXPECT_EQ(read[1], snapshot_.dynamic_media_template_layout_states[0]);
    // lay_second has a state, but for src_media. A known layout and source without a state of
    // their own are no error, and the two entries of the previous read must be gone.
    ASSERT_TRUE(Succeeds(session_.ReadDynamicMediaTemplateLayoutStates(L"lay_second", L"src_second", read)));
    EXPECT_TRUE(read.empty());
}

TEST_F(TemplateLayoutStates, ReadingChecksTheLayoutBeforeTheSource)
{
    snapshot_.dynamic_media_template_layout_states = {Placed(L"lay_main", L"src_media", L"dmt_a")};
    LoadValid();
    // In row 0 both ids are unknown and the layout's key wins. Row 1 differs from lay_main only in
    // case, so ids match case-sensitively. In row 3 the source exists but is a text source, hence
    // a conflict.
    const struct
    {
        const wchar_t* layout;
        const wchar_t* source;
        CoreErrorCode code;
        const wchar_t* key;
    } refused[] = {
        {L"lay_gone", L"src_gone", kMissing, L"native.2c23dd3c9032b8c4"},
        {L"LAY_MAIN", L"src_media", kMissing, L"native.2c23dd3c9032b8c4"},
        {L"lay_main", L"src_gone", kMissing, L"native.WorkspaceSession.d94f2a47eb20"},
        {L"lay_main", L"src_text", kConflict, L"native.WorkspaceSession.a0a4f5fc6919"},
    };
    // c has to be a reference: &c - refused gives the row number only while c is the array's own
    // element, not a copy.
    for (const auto& c : refused)
    {
        std::vector<DynamicMediaTemplateLayoutStateRecord> read{Placed(L"stale", L"stale", L"stale")};
        EXPECT_TRUE(FailsWith(session_.ReadDynamicMediaTemplateLayoutStates(c.layout, c.source, read), c.code, c.key))
            << static_cast<int>(&c - refused);
        EXPECT_TRUE(read.empty());
    }
}

TEST_F(TemplateLayoutStates, AnUpsertAppendsANewStateAndOverwritesAnExistingOneInPlace)
{
    snapshot_.dynamic_media_template_layout_states = {Placed(L"lay_main", L"src_media", L"dmt_a", 1),
                                                      Placed(L"lay_main", L"src_media", L"dmt_b", 2)};
    LoadValid();
    DynamicMediaTemplateLayoutStateRecord stored;
    // dmt_a already has a state on lay_main, but none on lay_second. The layout is part of the
    // key, so this call appends instead of moving the existing state.
    ASSERT_TRUE(Succeeds(session_.UpsertDynamicMediaTemplateLayoutState(
        L"lay_second", L"src_media", L"dmt_a", DomainTransform{5, 6, 2, 3, 45}, false, stored)));
    EXPECT_EQ(stored, State().dynamic_media_template_layout_states.back());
    EXPECT_EQ(stored.layout_id, L"lay_second");
    EXPECT_EQ(stored.template_instance_id, L"dmt_a");
    EXPECT_FALSE(stored.is_visible);
    EXPECT_NE(stored.updated_utc, L"stale");
    EXPECT_FALSE(stored.updated_utc.empty());

    // The values are x, y, both scales and the rotation, and they must be stored as given: 720
    // degrees is not wrapped to 0, and the negative scale keeps its sign.
    ASSERT_TRUE(Succeeds(session_.UpsertDynamicMediaTemplateLayoutState(
        L"lay_main", L"src_media", L"dmt_a", DomainTransform{-7.5, 1e300, -1, 1000000, 720}, true, stored)));
    // The overwritten state keeps slot 0, ahead of dmt_b, and the state appended before stays
    // last.
    EXPECT_EQ(States(), (std::vector<std::wstring>{L"lay_main/dmt_a@-7", L"lay_main/dmt_b@2", L"lay_second/dmt_a@5"}));
    const DynamicMediaTemplateLayoutStateRecord overwritten = State().dynamic_media_template_layout_states.front();
    EXPECT_EQ(stored, overwritten);
    EXPECT_EQ(overwritten.y, 1e300);
    EXPECT_EQ(overwritten.scale_x, -1.0);
    EXPECT_EQ(overwritten.scale_y, 1000000.0);
    EXPECT_EQ(overwritten.rotation_degrees, 720.0);
    EXPECT_TRUE(overwritten.is_visible);
    EXPECT_NE(overwritten.updated_utc, L"stale");
}

TEST_F(TemplateLayoutStates, ATransformNeedsFiniteNumbersAndScalesWithinTheirRange)
{
    LoadValid();
    // The size of a scale must lie between 0.0001 and 1000000, both ends included, with either
    // sign. So -0.0001 passes while 0.00009 and -1000000.5 fail. Position and rotation have no
    // such range and only need to be finite, as the row with 1e308 shows.
    const struct
    {
        DomainTransform transform;
        bool accepted;
    } cases[] = {
        {{0, 0, -1, -1, 0}, true},
        {{0, 0, 0.0001, -0.0001, 0}, true},
        {{0, 0, 1000000, -1000000, 0}, true},
        {{-1e308, 1e308, 1, 1, -1e308}, true},
        {{0, 0, 0, 1, 0}, false},
        {{0, 0, 1, 0.00009, 0}, false},
        {{0, 0, -1000000.5, 1, 0}, false},
        {{0, 0, 1, 1e7, 0}, false},
        {{kNaN, 0, 1, 1, 0}, false},
        {{0, kInfinity, 1, 1, 0}, false},
        {{0, 0, 1, 1, -kInfinity}, false},
        {{0, 0, kNaN, 1, 0}, false},
    };
    for (const auto& c : cases)
    {
        // Taken anew for each row, because accepted rows leave their states behind and the
        // comparison must cover only this row's two calls.
        const DomainSnapshot before = State();
        DynamicMediaTemplateLayoutStateRecord stored;
        const CoreResult single =
            session_.UpsertDynamicMediaTemplateLayoutState(L"lay_main", L"src_media", L"dmt_a", c.transform, true, stored);
        // The batch writes to lay_second and the single upsert to lay_main, so each path has its
        // own triple and neither hides the other's result.
        DynamicMediaTemplateLayoutStateRecord batched = Placed(L"lay_second", L"src_media", L"dmt_a");
        batched.x = c.transform.x;
        batched.y = c.transform.y;
        batched.scale_x = c.transform.scale_x;
        batched.scale_y = c.transform.scale_y;
        batched.rotation_degrees = c.transform.rotation_degrees;
        const CoreResult batch = session_.SetDynamicMediaTemplateLayoutStates({batched});
        const int row = static_cast<int>(&c - cases);
        if (c.accepted)
        {
            EXPECT_TRUE(Succeeds(single)) << row;
            EXPECT_TRUE(Succeeds(batch)) << row;
            EXPECT_EQ(stored.scale_x, c.transform.scale_x) << row;
        }
        else
        {
            // The single upsert calls an invalid transform a conflict, the batch invalid input.
            EXPECT_TRUE(FailsWith(single, kConflict, L"native.145a1ebc40990b3a")) << row;
            EXPECT_TRUE(FailsWith(batch, kInvalid, L"native.WorkspaceSession.5808af567f8b")) << row;
            EXPECT_EQ(stored, DynamicMediaTemplateLayoutStateRecord{}) << row;
            EXPECT_EQ(State(), before) << row;
        }
    }
}

TEST_F(TemplateLayoutStates, AnUpsertRefusesWhatItCannotPlace)
{
    snapshot_.dynamic_media_template_layout_states = {Placed(L"lay_main", L"src_media", L"dmt_a")};
    LoadValid();
    // The rows follow the order of the checks: layout, source, source type, assignment, owner. Row
    // 2 pairs the text source with an assignment that belongs to src_media, and the key must be
    // the one for the type, not the owner's key from the last row.
    const struct
    {
        const wchar_t* layout;
        const wchar_t* source;
        const wchar_t* assignment;
        CoreErrorCode code;
        const wchar_t* key;
    } refused[] = {
        {L"lay_gone", L"src_gone", L"dmt_gone", kMissing, L"native.WorkspaceSession.9cf7b7f3bb53"},
        {L"lay_main", L"src_gone", L"dmt_a", kMissing, L"native.WorkspaceSession.83124bd81005"},
        {L"lay_main", L"src_text", L"dmt_a", kConflict, L"native.WorkspaceSession.eca6c93d01c2"},
        {L"lay_main", L"src_media", L"dmt_gone", kMissing, L"native.WorkspaceSession.4167d38912d8"},
        {L"lay_main", L"src_media", L"dmt_other", kConflict, L"native.377fcfb8e199d9f3"},
    };
    for (const auto& c : refused)
    {
        // Filled beforehand so that the comparison below proves a refused call resets the output
        // record rather than leaving it alone.
        DynamicMediaTemplateLayoutStateRecord stored = Placed(L"stale", L"stale", L"stale", 9);
        // The transform is invalid too: the placement is checked first.
        EXPECT_TRUE(FailsWith(session_.UpsertDynamicMediaTemplateLayoutState(c.layout, c.source, c.assignment,
                                                                              DomainTransform{}, true, stored),
                              c.code, c.key))
            << static_cast<int>(&c - refused);
        EXPECT_EQ(stored, DynamicMediaTemplateLayoutStateRecord{});
    }
    EXPECT_TRUE(Unchanged());
}

TEST_F(TemplateLayoutStates, ABatchOverwritesInPlaceAppendsTheRestAndKeepsOtherTriples)
{
    snapshot_.dynamic_media_template_layout_states = {Placed(L"lay_main", L"src_media", L"dmt_a", 1),
                                                      Placed(L"lay_main", L"src_media", L"dmt_b", 2),
                                                      Placed(L"lay_main", L"src_second", L"dmt_other", 3)};
    LoadValid();
    DynamicMediaTemplateLayoutStateRecord moved = Placed(L"lay_main", L"src_media", L"dmt_b", 20);
    moved.is_visible = false;
    moved.rotation_degrees = -30;
    // The new triple comes first in the batch and the existing one second. The result does not
    // follow that order: dmt_b changes in slot 1, and the new state lands behind the three old
    // ones.
    ASSERT_TRUE(Succeeds(
        session_.SetDynamicMediaTemplateLayoutStates({Placed(L"lay_second", L"src_second", L"dmt_other", 40), moved})));
    EXPECT_EQ(States(), (std::vector<std::wstring>{L"lay_main/dmt_a@1", L"lay_main/dmt_b@20", L"lay_main/dmt_other@3",
                                                   L"lay_second/dmt_other@40"}));
    const std::vector<DynamicMediaTemplateLayoutStateRecord> states = State().dynamic_media_template_layout_states;
    EXPECT_FALSE(states[1].is_visible);
    EXPECT_EQ(states[1].rotation_degrees, -30.0);
    // The given time stamps are ignored; untouched states keep theirs.
    EXPECT_NE(states[1].updated_utc, L"stale");
    EXPECT_NE(states[3].updated_utc, L"stale");
    EXPECT_FALSE(states[3].updated_utc.empty());
    EXPECT_EQ(states[0].updated_utc, L"stale");
}

TEST_F(TemplateLayoutStates, ABatchIsAllOrNothing)
{
    snapshot_.dynamic_media_template_layout_states = {Placed(L"lay_main", L"src_media", L"dmt_a", 1)};
    LoadValid();
    // Applied alone, fresh would append a state and existing would move x from 1 to 6. They stand
    // before the faulty entry in the rows below, so a batch applied entry by entry would leave a
    // trace.
    const auto fresh = Placed(L"lay_second", L"src_media", L"dmt_b", 5);
    const auto existing = Placed(L"lay_main", L"src_media", L"dmt_a", 6);
    // An empty batch is refused as invalid input, not accepted as a no-op. In the last row fresh
    // and the third entry name the same triple with x 5 and 7; the batch is refused instead of
    // letting the later one win.
    const struct
    {
        std::vector<DynamicMediaTemplateLayoutStateRecord> batch;
        CoreErrorCode code;
        const wchar_t* key;
    } refused[] = {
        {{}, kInvalid, L"native.1fb4593375847de9"},
        {{fresh, Placed(L"lay_gone", L"src_media", L"dmt_a")}, kMissing, L"native.WorkspaceSession.49a348a8ca97"},
        {{existing, Placed(L"lay_main", L"src_gone", L"dmt_a")}, kMissing, L"native.WorkspaceSession.03380295ce33"},
        {{fresh, Placed(L"lay_main", L"src_text", L"dmt_a")}, kConflict, L"native.WorkspaceSession.be9146037942"},
        {{fresh, Placed(L"lay_main", L"src_media", L"dmt_gone")}, kMissing, L"native.WorkspaceSession.171be0bf56f7"},
        {{fresh, Placed(L"lay_main", L"src_media", L"dmt_other")}, kConflict, L"native.WorkspaceSession.5381b982353d"},
        {{existing, fresh, Placed(L"lay_second", L"src_media", L"dmt_b", 7)}, kConflict, L"native.7ac2ca8e12cea033"},
    };
    for (const auto& c : refused)
    {
        EXPECT_TRUE(FailsWith(session_.SetDynamicMediaTemplateLayoutStates(c.batch), c.code, c.key))
            << static_cast<int>(&c - refused);
    }
    EXPECT_TRUE(Unchanged());
}

TEST_F(TemplateLayoutStates, DeletingRemovesOnlyTheTriplesState)
{
    snapshot_.dynamic_media_template_layout_states = {Placed(L"lay_main", L"src_media", L"dmt_a", 1),
                                                      Placed(L"lay_second", L"src_media", L"dmt_a", 2),
                                                      Placed(L"lay_main", L"src_media", L"dmt_b", 3)};
    LoadValid();
    ASSERT_TRUE(Succeeds(session_.DeleteDynamicMediaTemplateLayoutState(L"lay_second", L"src_media", L"dmt_a")));
    EXPECT_EQ(States(), (std::vector<std::wstring>{L"lay_main/dmt_a@1", L"lay_main/dmt_b@3"}));
    // The baseline is taken after the successful deletion, since only the refused calls below must
    // leave the state alone.
    const DomainSnapshot before = State();
    // Row 0 repeats the deletion just made, so deleting twice is an error. In row 1 layout and
    // assignment have a state together, but under another source, so all three ids must match. Row
    // 2 shows that unknown ids get the same answer as an absent state.
    const struct
    {
        const wchar_t* layout;
        const wchar_t* source;
        const wchar_t* assignment;
    } absent[] = {
        {L"lay_second", L"src_media", L"dmt_a"},
        {L"lay_main", L"src_second", L"dmt_a"},
        {L"lay_gone", L"src_gone", L"dmt_gone"},
    };
    for (const auto& c : absent)
    {
        EXPECT_TRUE(FailsWith(session_.DeleteDynamicMediaTemplateLayoutState(c.layout, c.source, c.assignment),
                              kMissing, L"native.59a9dc82bd47a90e"));
    }
    EXPECT_EQ(State(), before);
}

TEST_F(TemplateLayoutStates, AnEditOfAWorkspaceThatFailsItsCheckLeavesItAsItWas)
{
    snapshot_.dynamic_media_template_layout_states = {Placed(L"lay_main", L"src_media", L"dmt_a", 1)};
    // A broken rule elsewhere in the workspace: the whole check refuses every edit.
    snapshot_.dynamic_media_templates.back().template_id.clear();
    Load();
    // The three edits below are sound in themselves and touch dmt_a and dmt_b, while the cleared
    // template id belongs to dmt_other, the assignment the fixture adds last. Only a check of the
    // whole workspace can refuse them.
    DynamicMediaTemplateLayoutStateRecord stored;
    EXPECT_TRUE(session_.UpsertDynamicMediaTemplateLayoutState(L"lay_main", L"src_media", L"dmt_a",
                                                               DomainTransform{3, 3, 1, 1, 0}, true, stored)
                    .Failed());
    EXPECT_EQ(stored, DynamicMediaTemplateLayoutStateRecord{});
    EXPECT_TRUE(session_.SetDynamicMediaTemplateLayoutStates({Placed(L"lay_second", L"src_media", L"dmt_b", 4)}).Failed());
    EXPECT_TRUE(session_.DeleteDynamicMediaTemplateLayoutState(L"lay_main", L"src_media", L"dmt_a").Failed());
    EXPECT_TRUE(Unchanged());
}

} // namespace
} // namespace Orvex::Native::Core
