/*
 * Pins the rules by which ValidVideoFrameLayout accepts or rejects a layout for a given frame
 * width and height. Small builders make layouts with only regions or only slots, so a result can
 * be traced to one list. The tables hold valid rows and rows that break a single rule, while
 * uniqueness and the limit on the number of entries need several entries and are checked
 * separately. Regions have whole-number bounds; slots have floating-point bounds with a small
 * tolerance at the far edge.
 */
#include "runtime/av/VideoFrameValidation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace
{

using Orvex::Native::Runtime::Av::CameraGridFrameSlot;
using Orvex::Native::Runtime::Av::ValidVideoFrameLayout;
using Orvex::Native::Runtime::Av::VideoFrameLayout;
using Orvex::Native::Runtime::Av::VideoFrameRegion;

constexpr std::uint32_t kWidth = 1920;
constexpr std::uint32_t kHeight = 1080;

VideoFrameLayout WithRegions(std::initializer_list<VideoFrameRegion> regions)
{
    VideoFrameLayout layout;
    // The slot list stays empty, and an empty list passes, so the regions alone decide the result.
    layout.regions = regions;
    return layout;
}

CameraGridFrameSlot Slot(std::wstring key, double x, double y, double width, double height)
{
    CameraGridFrameSlot slot;
    slot.Key = std::move(key);
    slot.X = x;
    slot.Y = y;
    slot.Width = width;
    slot.Height = height;
    return slot;
}

VideoFrameLayout WithSlots(std::initializer_list<CameraGridFrameSlot> slots)
{
    VideoFrameLayout layout;
    layout.cameraGridSlots = slots;
    return layout;
}

TEST(ValidVideoFrameLayout, AnEmptyLayoutIsValid)
{
    EXPECT_TRUE(ValidVideoFrameLayout(VideoFrameLayout{}, kWidth, kHeight));
    // With no entries there is nothing that has to fit, so even a 0 by 0 frame passes.
    EXPECT_TRUE(ValidVideoFrameLayout(VideoFrameLayout{}, 0, 0));
}

TEST(ValidVideoFrameLayout, RegionsMustBeNamedNonEmptyInsideTheFrameAndUnique)
{
    struct Case
    {
        const char* name;
        VideoFrameRegion region;
        bool valid;
    };
    // Region values are id, x, y, width, height. A region may end exactly on the frame's edge: x
    // 1919 with width 1 ends at 1920 and passes, while width 2 ends at 1921 and fails.
    const Case cases[] = {
        {"whole frame", {1, 0, 0, kWidth, kHeight}, true},
        {"last column", {1, kWidth - 1, 0, 1, 1}, true},
        {"last row", {1, 0, kHeight - 1, 1, 1}, true},
        {"two columns from the last", {1, kWidth - 1, 0, 2, 1}, false},
        {"two rows from the last", {1, 0, kHeight - 1, 1, 2}, false},
        {"x at the width", {1, kWidth, 0, 1, 1}, false},
        {"y at the height", {1, 0, kHeight, 1, 1}, false},
        {"id 0", {0, 0, 0, 10, 10}, false},
        {"width 0", {1, 0, 0, 0, 10}, false},
        {"height 0", {1, 0, 0, 10, 0}, false},
        {"width that wraps around", {1, 10, 0, 0xFFFFFFFFu - 5, 1}, false},
    };
    // The last row guards against overflow: 10 + 0xFFFFFFFA is 4 in 32-bit arithmetic, which would
    // seem to lie inside the frame.
    for (const Case& entry : cases)
    {
        EXPECT_EQ(ValidVideoFrameLayout(WithRegions({entry.region}), kWidth, kHeight), entry.valid) << entry.name;
    }
    // Regions may overlap, even completely, as long as their ids differ. The case after it has
    // separate areas but shares id 7.
    EXPECT_TRUE(ValidVideoFrameLayout(WithRegions({{1, 0, 0, 10, 10}, {2, 0, 0, 10, 10}}), kWidth, kHeight));
    EXPECT_FALSE(ValidVideoFrameLayout(WithRegions({{7, 0, 0, 10, 10}, {7, 20, 20, 10, 10}}), kWidth, kHeight));
}

TEST(ValidVideoFrameLayout, SlotsMustBeNamedFiniteInsideTheFrameAndUnique)
{
    // Comparisons with NaN are false, so a check that only looks for values out of range would let
    // it through.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* name;
        CameraGridFrameSlot slot;
        bool valid;
    };
    // The tolerance applies to the sum: 0.0005 + 1920 is accepted and 0.002 + 1920 is not.
    const Case cases[] = {
        {"whole frame", Slot(L"a", 0, 0, kWidth, kHeight), true},
        {"within the edge tolerance", Slot(L"a", 0.0005, 0, kWidth, kHeight), true},
        {"past the edge tolerance", Slot(L"a", 0.002, 0, kWidth, kHeight), false},
        {"past the bottom", Slot(L"a", 0, 1, 10, kHeight), false},
        {"no key", Slot(L"", 0, 0, 10, 10), false},
        {"negative x", Slot(L"a", -1, 0, 10, 10), false},
        {"negative y", Slot(L"a", 0, -1, 10, 10), false},
        {"width 0", Slot(L"a", 0, 0, 0, 10), false},
        {"height 0", Slot(L"a", 0, 0, 10, 0), false},
        {"x not a number", Slot(L"a", nan, 0, 10, 10), false},
        {"y not a number", Slot(L"a", 0, nan, 10, 10), false},
        {"infinite width", Slot(L"a", 0, 0, infinity, 10), false},
        {"infinite height", Slot(L"a", 0, 0, 10, infinity), false},
    };
    for (const Case& entry : cases)
    {
        EXPECT_EQ(ValidVideoFrameLayout(WithSlots({entry.slot}), kWidth, kHeight), entry.valid) << entry.name;
    }
    EXPECT_TRUE(
        ValidVideoFrameLayout(WithSlots({Slot(L"a", 0, 0, 10, 10), Slot(L"b", 0, 0, 10, 10)}), kWidth, kHeight));
    EXPECT_FALSE(
        ValidVideoFrameLayout(WithSlots({Slot(L"a", 0, 0, 10, 10), Slot(L"a", 20, 20, 10, 10)}), kWidth, kHeight));
}

TEST(ValidVideoFrameLayout, TakesAtMostAHundredOfEach)
{
    VideoFrameLayout layout;
    // Ids start at 1 because 0 is rejected. Their decimal text gives each slot a non-empty key of
    // its own.
    for (std::uint64_t id = 1; id <= 100; ++id)
    {
        layout.regions.push_back({id, 0, 0, 1, 1});
        layout.cameraGridSlots.push_back(Slot(std::to_wstring(id), 0, 0, 1, 1));
    }
    // The limit holds for each list by itself: 100 regions and 100 slots pass together.
    EXPECT_TRUE(ValidVideoFrameLayout(layout, kWidth, kHeight));

    // Each copy exceeds the limit in one list only, with the unused id or key 101, so a duplicate
    // cannot be what causes the rejection.
    VideoFrameLayout moreRegions = layout;
    moreRegions.regions.push_back({101, 0, 0, 1, 1});
    EXPECT_FALSE(ValidVideoFrameLayout(moreRegions, kWidth, kHeight));

    VideoFrameLayout moreSlots = layout;
    moreSlots.cameraGridSlots.push_back(Slot(L"101", 0, 0, 1, 1));
    EXPECT_FALSE(ValidVideoFrameLayout(moreSlots, kWidth, kHeight));
}

} // namespace
