#include "runtime/graphics/composition/DynamicMotionTimelines.h"

#include "support/FilterNodeBuilders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

using namespace Orvex::Native::Graphics;
using namespace Orvex::Native::Graphics::FilterComposition;
using namespace Orvex::Tests::Graphics;

// Elapsed seconds of the combined, instance and content clocks.
struct Clocks
{
    double combined;
    double instance;
    double content;
};

void ExpectClocks(const DynamicMotionFrame& frame, Clocks elapsed)
{
    ASSERT_TRUE(frame.Valid);
    ASSERT_TRUE(frame.HasAppearance);
    ASSERT_TRUE(frame.HasContent);
    EXPECT_DOUBLE_EQ(frame.ElapsedSeconds, elapsed.combined);
    EXPECT_DOUBLE_EQ(frame.AppearanceElapsedSeconds, elapsed.instance);
    EXPECT_DOUBLE_EQ(frame.ContentElapsedSeconds, elapsed.content);
}

} // namespace

TEST(DynamicMotionTimelines, ContentAndInstanceChangesRestartTheirClocks)
{
    DynamicMotionTimelines timelines;
    ExpectClocks(timelines.Observe(L"cam", 1, true, true, 10.0, 5), {0, 0, 0});
    ExpectClocks(timelines.Observe(L"cam", 1, true, true, 12.0, 5), {2, 2, 2});
    // New content: the content and combined clocks start again, the instance runs on.
    ExpectClocks(timelines.Observe(L"cam", 2, true, true, 13.0, 5), {0, 3, 0});
    // A new instance restarts the instance and combined clocks; instance 0 says nothing.
    ExpectClocks(timelines.Observe(L"cam", 2, true, true, 14.0, 6), {0, 0, 1});
    ExpectClocks(timelines.Observe(L"cam", 2, true, true, 15.0, 0), {1, 1, 2});
    // Time running backwards starts every clock over.
    ExpectClocks(timelines.Observe(L"cam", 2, true, true, 1.0, 0), {0, 0, 0});
    // Each id has its own clocks.
    ExpectClocks(timelines.Observe(L"other", 9, true, true, 20.0, 0), {0, 0, 0});
    EXPECT_EQ(timelines.Tracks().size(), 2U);
}

TEST(DynamicMotionTimelines, AnInactiveObservationMarksEveryClockOutUntilItRestarts)
{
    DynamicMotionTimelines timelines;
    timelines.Observe(L"cam", 1, true, true, 0.0, 0);
    const DynamicMotionFrame out = timelines.Observe(L"cam", 1, true, false, 2.0, 0);
    EXPECT_TRUE(out.Settled);
    EXPECT_TRUE(out.AppearanceSettled);
    EXPECT_TRUE(out.ContentSettled);
    EXPECT_DOUBLE_EQ(out.SettledSeconds, 0.0);
    EXPECT_DOUBLE_EQ(out.ElapsedSeconds, 2.0);

    // Active again: the clocks stay out, counting from when they went out.
    const DynamicMotionFrame later = timelines.Observe(L"cam", 1, true, true, 5.0, 0);
    EXPECT_TRUE(later.Settled);
    EXPECT_DOUBLE_EQ(later.SettledSeconds, 3.0);
    EXPECT_DOUBLE_EQ(later.ContentSettledSeconds, 3.0);

    // New content brings its clock and the combined one back in; the instance stays out.
    const DynamicMotionFrame changed = timelines.Observe(L"cam", 2, true, true, 6.0, 0);
    EXPECT_FALSE(changed.Settled);
    EXPECT_FALSE(changed.ContentSettled);
    EXPECT_TRUE(changed.AppearanceSettled);
    EXPECT_DOUBLE_EQ(changed.AppearanceSettledSeconds, 4.0);
}

TEST(DynamicMotionTimelines, NothingIsObservedWithoutAnIdWhileDisabledOrAtAnInvalidTime)
{
    DynamicMotionTimelines timelines;
    EXPECT_FALSE(timelines.Observe(L"", 1, true, true, 1.0, 0).Valid);
    EXPECT_FALSE(timelines.Observe(L"cam", 1, false, true, 1.0, 0).Valid);
    EXPECT_FALSE(timelines.Observe(L"cam", 1, true, true, std::numeric_limits<double>::quiet_NaN(), 0).Valid);
    EXPECT_FALSE(timelines.Observe(L"cam", 1, true, true, std::numeric_limits<double>::infinity(), 0).Valid);
    EXPECT_TRUE(timelines.Tracks().empty());
}

TEST(DynamicMotionTimelines, TheFrameOfASourceComesFromTheStateAndTheContent)
{
    const SceneRenderSource moving = SourceWithFilters({FilterNode(L"orvex_dynamic_motion")}, L"cam");
    const SceneRenderSource still = SourceWithFilters({FilterNode(L"orvex_opacity")}, L"cam");
    SceneRenderState state;
    state.identifierSet.insert(L"cam");
    state.sourceMotionAppearances[L"cam"] = 3;
    const Orvex::Native::Core::MediaFrameOrigin origin;
    DynamicMotionTimelines timelines;

    EXPECT_FALSE(ResolveDynamicMotionFrame(timelines, &still, origin, 0, {}, true, &state, 1.0, L"").Valid);
    EXPECT_FALSE(ResolveDynamicMotionFrame(timelines, nullptr, origin, 0, {}, true, &state, 1.0, L"").Valid);

    // Active through the state; the instance number restarts the instance clock.
    ResolveDynamicMotionFrame(timelines, &moving, origin, 0, {}, true, &state, 1.0, L"");
    EXPECT_EQ(timelines.Tracks().at(L"cam").instanceIdentity, 3U);
    state.sourceMotionAppearances[L"cam"] = 4;
    DynamicMotionFrame frame = ResolveDynamicMotionFrame(timelines, &moving, origin, 0, {}, true, &state, 2.0, L"");
    EXPECT_DOUBLE_EQ(frame.AppearanceElapsedSeconds, 0.0);
    EXPECT_DOUBLE_EQ(frame.ContentElapsedSeconds, 1.0);
    EXPECT_FALSE(frame.Settled);

    // Not in the state's active ids: out, unless the content is always active.
    state.identifierSet.clear();
    frame = ResolveDynamicMotionFrame(timelines, &moving, origin, 0, {7, true, true}, true, &state, 3.0, L"");
    EXPECT_FALSE(frame.Settled);
    EXPECT_DOUBLE_EQ(frame.ContentElapsedSeconds, 0.0) << "a new content value";
    frame = ResolveDynamicMotionFrame(timelines, &moving, origin, 0, {7, false, true}, true, &state, 4.0, L"");
    EXPECT_TRUE(frame.Settled);

    // Content that must not move, and an id of the caller's.
    EXPECT_FALSE(ResolveDynamicMotionFrame(timelines, &moving, origin, 0, {7, false, false}, true, &state, 5.0, L"")
                     .Valid);
    ResolveDynamicMotionFrame(timelines, &moving, origin, 0, {}, true, &state, 5.0, L"card");
    EXPECT_TRUE(timelines.Tracks().contains(L"card"));
    timelines.Retain({L"card"});
    EXPECT_FALSE(timelines.Tracks().contains(L"cam"));
}
