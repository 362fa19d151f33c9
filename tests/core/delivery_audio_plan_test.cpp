/*
 * Checks how audio routes become a delivery plan for a destination. Routes are put in track order,
 * duplicates are dropped and the rest are numbered from 1; then the kind of destination, and for
 * kind 2 its format, choose the mode, the reason and the track limit. Mode 2 gives a stream to
 * each route, mode 3 interleaves the routes in one stream, and mode 1 delivers a single mix. Too
 * many routes for mode 2 or 3 turn the plan into mode 1 but leave its route list whole.
 */
#include "runtime/core/delivery/OutputAudioDeliveryPlan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Core;

// The delay comes from the original track number, so a route can still be recognised after
// renumbering: track 3 carries 30.
AudioTrackRouteRecord Route(std::int32_t track, std::int32_t kind, const wchar_t* id, const wchar_t* name = L"")
{
    AudioTrackRouteRecord route;
    route.track_number = track;
    route.assignment_kind = kind;
    route.assignment_id = id;
    route.name = name;
    route.delay_ms = track * 10;
    return route;
}

// Input routes with ids source-0, source-1 and so on. None is a duplicate and none is a mix route,
// so the count reaches the plan unchanged and mixRouteAmongSeveral stays false.
std::vector<AudioTrackRouteRecord> DistinctRoutes(int count)
{
    std::vector<AudioTrackRouteRecord> routes;
    for (int i = 0; i < count; ++i)
    {
        routes.push_back(Route(i + 1, kAudioTrackAssignmentInput, (L"source-" + std::to_wstring(i)).c_str()));
    }
    return routes;
}

// Routes are duplicates when their kind and id agree, with the id trimmed and its case ignored;
// two master routes are duplicates whatever their ids. So " a\t" repeats bus A, "MIC " repeats mic
// and the second master goes, which drops 3 of 7. The input called A stays, because its kind
// differs from that of bus A.
TEST(OutputAudioDeliveryPlan, SortsDropsDuplicatesAndRenumbers)
{
    const std::vector<AudioTrackRouteRecord> routes = {
        Route(3, kAudioTrackAssignmentInput, L"mic", L"third"),
        Route(2, kAudioTrackAssignmentFixedBus, L"A", L"second-a"),
        Route(1, kAudioTrackAssignmentMaster, L"master", L"first"),
        Route(2, kAudioTrackAssignmentFixedBus, L" a\t", L"second-b"),
        Route(4, kAudioTrackAssignmentMaster, L"other", L"master again"),
        Route(5, kAudioTrackAssignmentInput, L"A", L"source a"),
        Route(6, kAudioTrackAssignmentInput, L"MIC ", L"mic again"),
    };
    const OutputAudioDeliveryPlan plan = ResolveOutputAudioDeliveryPlan(4, L"", routes);
    EXPECT_EQ(plan.requestedRouteCount, 7U);
    EXPECT_EQ(plan.duplicateRouteCount, 3U);
    EXPECT_EQ(plan.routeCount, 4U);
    ASSERT_EQ(plan.routes.size(), 4U);
    const std::vector<std::wstring> names = {plan.routes[0].name, plan.routes[1].name, plan.routes[2].name,
                                             plan.routes[3].name};
    // Of the two routes on track 2 the one given first survives, so equal track numbers keep their
    // given order.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"first", L"second-a", L"third", L"source a"}));
    for (std::size_t i = 0; i < plan.routes.size(); ++i)
    {
        // The numbers have no gaps after duplicates are dropped: the last route came in as track 5
        // and leaves as 4.
        EXPECT_EQ(plan.routes[i].track_number, static_cast<std::int32_t>(i + 1));
    }
    // Everything but the number is copied unchanged.
    EXPECT_EQ(plan.routes[1].assignment_id, L"A");
    EXPECT_EQ(plan.routes[2].delay_ms, 30);
    EXPECT_TRUE(plan.mixRouteAmongSeveral);
    EXPECT_EQ(plan.maximumRouteCount, 64U);
}

TEST(OutputAudioDeliveryPlan, ChoosesTheModeOfEachDestination)
{
    struct Case
    {
        std::int32_t kind;
        const wchar_t* format;
        std::uint32_t mode;
        std::uint32_t reason;
        std::uint32_t trackLimit;
    };
    // Kind 2 is decided by its format, trimmed and with case ignored, so " MP4 " counts as mp4.
    // Kinds 3 and 7 stay in mode 1 even with mp4. The unknown kinds 0 and 13 get mode 1 with
    // reason 8, as kind 2 does for flv or no format.
    const std::vector<Case> cases = {
        {1, L"", 1, 1, 1},        {2, L" MP4 ", 2, 3, 6}, {2, L"mkv", 2, 3, 6},    {2, L"WAV", 1, 2, 1},
        {2, L"yuv", 1, 2, 1},     {2, L"flv", 1, 8, 1},   {2, L"", 1, 8, 1},       {3, L"mp4", 1, 2, 1},
        {6, L"", 1, 2, 1},        {4, L"", 2, 4, 6},      {9, L"", 2, 4, 6},       {10, L"", 2, 4, 6},
        {11, L"", 2, 4, 6},       {12, L"", 2, 4, 6},     {5, L"", 3, 5, 8},       {8, L"", 3, 5, 8},
        {7, L"mp4", 1, 8, 1},     {0, L"", 1, 8, 1},      {13, L"", 1, 8, 1},
    };
    for (const Case& item : cases)
    {
        const OutputAudioDeliveryPlan plan = ResolveOutputAudioDeliveryPlan(item.kind, item.format, DistinctRoutes(2));
        EXPECT_EQ(plan.mode, item.mode) << item.kind;
        EXPECT_EQ(plan.reason, item.reason) << item.kind;
        EXPECT_EQ(plan.trackLimit, item.trackLimit) << item.kind;
        // Two routes exceed the limit of 1 that comes with mode 1, yet that is no fallback, since
        // mode 1 was the choice from the start.
        EXPECT_FALSE(plan.fellBackToMasterMix) << item.kind;
        EXPECT_EQ(plan.streamCount, item.mode == 2 ? 2U : 1U) << item.kind;
        EXPECT_EQ(plan.interleavedRouteCount, item.mode == 3 ? 2U : 0U) << item.kind;
        EXPECT_FALSE(plan.mixRouteAmongSeveral);
    }
}

TEST(OutputAudioDeliveryPlan, FallsBackToTheMasterMixBeyondTheTrackLimit)
{
    struct Case
    {
        std::int32_t kind;
        int routes;
        std::uint32_t mode;
        std::uint32_t reason;
        std::uint32_t trackLimit;
        std::uint32_t streams;
        std::uint32_t interleaved;
        bool fellBack;
    };
    // The limit is inclusive: 6 routes keep mode 2 and 7 lose it, 8 keep mode 3 and 9 lose it. The
    // reason tells which mode was given up, 6 for mode 2 and 7 for mode 3, and the limit reported
    // is still that of the abandoned mode.
    for (const Case item : {Case{4, 6, 2, 4, 6, 6, 0, false}, Case{4, 7, 1, 6, 6, 1, 0, true},
                            Case{2, 7, 1, 6, 6, 1, 0, true}, Case{5, 8, 3, 5, 8, 1, 8, false},
                            Case{5, 9, 1, 7, 8, 1, 0, true}, Case{8, 9, 1, 7, 8, 1, 0, true}})
    {
        const OutputAudioDeliveryPlan plan = ResolveOutputAudioDeliveryPlan(item.kind, L"mov", DistinctRoutes(item.routes));
        const std::string label = std::to_string(item.kind) + " with " + std::to_string(item.routes);
        EXPECT_EQ(plan.mode, item.mode) << label;
        EXPECT_EQ(plan.reason, item.reason) << label;
        EXPECT_EQ(plan.trackLimit, item.trackLimit) << label;
        EXPECT_EQ(plan.streamCount, item.streams) << label;
        EXPECT_EQ(plan.interleavedRouteCount, item.interleaved) << label;
        EXPECT_EQ(plan.fellBackToMasterMix, item.fellBack) << label;
        // The routes are still the full list.
        EXPECT_EQ(plan.routeCount, static_cast<std::uint32_t>(item.routes)) << label;
        EXPECT_EQ(plan.routes.size(), static_cast<std::size_t>(item.routes)) << label;
    }
}

TEST(OutputAudioDeliveryPlan, NoRoutesDeliverNoStream)
{
    // These kinds lead to modes 1, 2 and 3, so the zero counts hold in each of them.
    for (const std::int32_t kind : {1, 4, 5})
    {
        const OutputAudioDeliveryPlan plan = ResolveOutputAudioDeliveryPlan(kind, L"", {});
        EXPECT_EQ(plan.routeCount, 0U);
        EXPECT_EQ(plan.streamCount, 0U);
        EXPECT_EQ(plan.interleavedRouteCount, 0U);
        EXPECT_EQ(plan.requestedRouteCount, 0U);
    }
    // The mode is still chosen by the kind when there is nothing to deliver.
    EXPECT_EQ(ResolveOutputAudioDeliveryPlan(5, L"", {}).mode, 3U);
    // One mix route alone is not "among several".
    EXPECT_FALSE(ResolveOutputAudioDeliveryPlan(4, L"", {Route(1, kAudioTrackAssignmentMaster, L"")}).mixRouteAmongSeveral);
    // A fixed bus counts as a mix route just as the master does, and one is enough beside an
    // input.
    EXPECT_TRUE(ResolveOutputAudioDeliveryPlan(
                    4, L"", {Route(1, kAudioTrackAssignmentFixedBus, L"B"), Route(2, kAudioTrackAssignmentInput, L"x")})
                    .mixRouteAmongSeveral);
}

} // namespace
