/*
 * Checks the counter that records how often a motion source newly comes into view. Each Update
 * call compares what the next state shows with what the tracker remembers from its previous call,
 * takes the counts over from the committed state and writes the new ones into the next state. The
 * tracker's memory and the committed counts therefore have to advance together, one Update for
 * each state in order.
 */
#include "runtime/graphics/SourceMotionAppearances.h"

#include "support/FilterNodeBuilders.h"
#include "support/SceneItemBuilders.h"
#include "support/SceneStateBuilders.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

namespace
{

using namespace Orvex::Native::Graphics;
using namespace Orvex::Tests::Graphics;
using Ids = std::unordered_set<std::wstring>;

SceneRenderSource Motion(std::wstring id)
{
    // The filter node is what makes a source count as a motion source; a source of the same id
    // without it is used further down to empty the tracker.
    return SourceWithFilters({FilterNode(L"orvex_dynamic_motion")}, std::move(id));
}

SceneRenderItem Shows(std::wstring item, std::wstring source, bool visible = true, double opacity = 1.0)
{
    SceneRenderItem shown = PlacedItem(std::move(item), std::move(source), 0, 0, 0);
    shown.visible = visible;
    shown.opacity = opacity;
    return shown;
}

// Program "main" shows m1 unless told otherwise; preview "side" shows m2.
SceneRenderState StateShowing(std::vector<SceneRenderItem> program, bool studio = false,
                              std::vector<SceneRenderItem> preview = {Shows(L"p", L"m2")})
{
    // Both sources exist in every state built here, so only the items, the studio switch and any
    // transition decide which of them is in view.
    SceneRenderState state =
        StateWith({Motion(L"m1"), Motion(L"m2")}, {Scene(L"main", std::move(program)), Scene(L"side", std::move(preview))});
    state.previewSceneId = L"side";
    state.studioMode = studio;
    return state;
}

// Commits the states in order and returns the counts of the last.
std::unordered_map<std::wstring, std::uint64_t> CountsAfter(std::vector<SceneRenderState> states)
{
    // One tracker lives through the whole sequence and starts with nothing in view, so a source
    // shown in the first state already counts once.
    SourceMotionAppearances appearances;
    SceneRenderState committed;
    for (SceneRenderState& next : states)
    {
        // Update has to run before the move: it reads the old counts from committed, and the next
        // state then becomes the committed one for the following round.
        appearances.Update(next, committed);
        committed = std::move(next);
    }
    return committed.sourceMotionAppearances;
}

TEST(SourceMotionAppearances, ASourceIsCountedEachTimeItNewlyShows)
{
    using Counts = std::unordered_map<std::wstring, std::uint64_t>;
    const auto program = [] { return std::vector<SceneRenderItem>{Shows(L"a", L"m1")}; };
    const auto none = [] { return std::vector<SceneRenderItem>{}; };
    struct Case
    {
        const char* name;
        std::vector<SceneRenderState> states;
        Counts counts;
    };
    std::vector<Case> cases;
    cases.push_back({"stays on program", {StateShowing(program()), StateShowing(program())}, {{L"m1", 1}}});
    cases.push_back({"hidden and shown again",
                     {StateShowing(program()), StateShowing(none()), StateShowing(program())},
                     {{L"m1", 2}}});
    cases.push_back({"preview only counts in studio mode", {StateShowing(none(), false)}, {}});
    cases.push_back({"program and preview at once",
                     {StateShowing({Shows(L"a", L"m1")}, true, {Shows(L"p", L"m1")})},
                     {{L"m1", 1}}});
    // The preview is empty at first, so m1 counts once for program and again when preview picks it
    // up. Had both begun together, as in the case above, it would count once.
    cases.push_back({"on program, then also on preview",
                     {StateShowing(program(), true, {}), StateShowing(program(), true, {Shows(L"p", L"m1")})},
                     {{L"m1", 2}}});
    cases.push_back({"program and preview apart", {StateShowing(program(), true)}, {{L"m1", 1}, {L"m2", 1}}});
    for (Case& test : cases)
    {
        EXPECT_EQ(CountsAfter(std::move(test.states)), test.counts) << test.name;
    }
}

TEST(SourceMotionAppearances, ARunningTransitionCountsItsTargetScene)
{
    SceneRenderState state = StateShowing({Shows(L"a", L"m1")});
    state.transition.running = true;
    state.transition.toSceneId = L"side";
    SourceMotionAppearances appearances;
    // The same state serves as next and as committed, so the counts are read from and written to
    // one map.
    appearances.Update(state, state);
    EXPECT_EQ(appearances.ProgramSources(), Ids{L"m2"});
    EXPECT_EQ(state.sourceMotionAppearances.at(L"m2"), 1u);
    EXPECT_FALSE(state.sourceMotionAppearances.contains(L"m1"));
}

TEST(SourceMotionAppearances, CountsLiveOnButLeaveWithTheirSources)
{
    SceneRenderState committed = StateShowing({Shows(L"a", L"m1")});
    // Showing m1 raises 4 to 5. The entry for gone is dropped because no such source exists, while
    // m2 keeps its 7 although it is not in view with studio mode off.
    committed.sourceMotionAppearances = {{L"m1", 4}, {L"gone", 2}, {L"m2", 7}};
    SceneRenderState next = StateShowing({Shows(L"a", L"m1")});
    SourceMotionAppearances appearances;
    appearances.Update(next, committed);
    EXPECT_EQ(next.sourceMotionAppearances,
              (std::unordered_map<std::wstring, std::uint64_t>{{L"m1", 5}, {L"m2", 7}}));

    // Without any motion source the sets empty, so the next appearance counts again.
    SceneRenderState still = StateWith({Source(L"m1")}, {Scene(L"main", {Shows(L"a", L"m1")})});
    appearances.Update(still, next);
    EXPECT_TRUE(appearances.ProgramSources().empty());
    SceneRenderState back = StateShowing({Shows(L"a", L"m1")});
    // Had the tracker still remembered m1 as being on program, the count would stay at 5 and not
    // reach 6.
    back.sourceMotionAppearances = {{L"m1", 5}};
    appearances.Update(back, back);
    EXPECT_EQ(back.sourceMotionAppearances.at(L"m1"), 6u);
}

} // namespace
