/*
 * Checks the camera grid layout by comparing computed slot rectangles with coordinates worked out
 * by hand. Each test fills in a settings object, has the layout built from it, and looks at the
 * slots in row order. The expectations cover the choice of rows and columns, the 16:9 slot shape,
 * the centring of the grid and of a short last row, and the limits on counts, margins and padding.
 */
#include "runtime/graphics/composition/DynamicCameraGridLayout.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using namespace Orvex::Native::Core;

struct Rect
{
    double x, y, width, height;
};

// The size assertion leaves this helper on a mismatch, which keeps the loop from indexing past the
// shorter list. The tolerance of 1e-3 leaves room for expected values rounded to three decimals,
// such as 55.556.
void ExpectSlots(const std::vector<DynamicCameraGridSlotRect>& slots, const std::vector<Rect>& expected,
                 const char* label)
{
    ASSERT_EQ(slots.size(), expected.size()) << label;
    for (std::size_t index = 0; index < slots.size(); ++index)
    {
        EXPECT_NEAR(slots[index].X, expected[index].x, 1e-3) << label << " slot " << index;
        EXPECT_NEAR(slots[index].Y, expected[index].y, 1e-3) << label << " slot " << index;
        EXPECT_NEAR(slots[index].Width, expected[index].width, 1e-3) << label << " slot " << index;
        EXPECT_NEAR(slots[index].Height, expected[index].height, 1e-3) << label << " slot " << index;
    }
}

// Width and height set the canvas that the slots must fill, as the portrait case shows by using
// heights beyond 1080.
DynamicCameraGridSettings Settings(std::uint32_t count, std::uint32_t width = 1920, std::uint32_t height = 1080)
{
    DynamicCameraGridSettings settings;
    settings.ParticipantCount = count;
    settings.Width = width;
    settings.Height = height;
    return settings;
}

TEST(DynamicCameraGridLayout, GridShapesAndAlignment)
{
    std::vector<DynamicCameraGridSlotRect> one = BuildDynamicCameraGridSlotLayout(Settings(1), 1920, 1080);
    ExpectSlots(one, {{0, 0, 1920, 1080}}, "one");
    // The avatar takes 0.42 of the slot height: 0.42 * 1080 = 453.6.
    EXPECT_NEAR(one[0].AvatarSize, 453.6, 1e-9);
    ExpectSlots(BuildDynamicCameraGridSlotLayout(Settings(2), 1920, 1080), {{0, 270, 960, 540}, {960, 270, 960, 540}},
                "two");
    ExpectSlots(BuildDynamicCameraGridSlotLayout(Settings(3), 1920, 1080),
                {{0, 0, 960, 540}, {960, 0, 960, 540}, {480, 540, 960, 540}}, "three");
    // Three columns of 640 give slots 360 high. Two rows take 720, so the grid starts at (1080 -
    // 720) / 2 = 180, and the two slots of the last row start at (1920 - 1280) / 2 = 320.
    ExpectSlots(BuildDynamicCameraGridSlotLayout(Settings(5), 1920, 1080),
                {{0, 180, 640, 360}, {640, 180, 640, 360}, {1280, 180, 640, 360}, {320, 540, 640, 360},
                 {960, 540, 640, 360}},
                "five");
    DynamicCameraGridSettings left = Settings(5);
    // Zero aligns the short last row to the left, moving its start from 320 to 0.
    left.HorizontalAlignment = 0;
    const auto leftSlots = BuildDynamicCameraGridSlotLayout(left, 1920, 1080);
    EXPECT_NEAR(leftSlots[3].X, 0.0, 1e-9);
    EXPECT_NEAR(leftSlots[4].X, 640.0, 1e-9);

    // A count of zero still yields one slot, and a count of 20 is cut to 12.
    EXPECT_EQ(BuildDynamicCameraGridSlotLayout(Settings(0), 1920, 1080).size(), 1u);
    const auto twelve = BuildDynamicCameraGridSlotLayout(Settings(20), 1920, 1080);
    ASSERT_EQ(twelve.size(), 12u);
    EXPECT_NEAR(twelve[11].X, 1440.0, 1e-9);
    EXPECT_NEAR(twelve[11].Y, 675.0, 1e-9); // three rows of 270 centred
    EXPECT_NEAR(twelve[11].Width, 480.0, 1e-9);

    // A tall canvas stacks the slots in one column. Each is 1080 * 9 / 16 = 607.5 high, and the
    // leftover 97.5 is split above and below as 48.75.
    ExpectSlots(BuildDynamicCameraGridSlotLayout(Settings(3, 1080, 1920), 1920, 1080),
                {{0, 48.75, 1080, 607.5}, {0, 656.25, 1080, 607.5}, {0, 1263.75, 1080, 607.5}}, "portrait");
    ExpectSlots(BuildDynamicCameraGridSlotLayout(Settings(2, 1000, 1000), 1920, 1080),
                {{55.556, 0, 888.889, 500}, {55.556, 500, 888.889, 500}}, "square fit");
    DynamicCameraGridSettings fill = Settings(2, 1000, 1000);
    // Mode 0 stretches each slot over its whole 1000 x 500 cell, where the fitted slots above stop
    // at 500 * 16 / 9 = 888.889.
    fill.SlotFitMode = 0;
    ExpectSlots(BuildDynamicCameraGridSlotLayout(fill, 1920, 1080), {{0, 0, 1000, 500}, {0, 500, 1000, 500}},
                "square fill");
}

TEST(DynamicCameraGridLayout, MarginPaddingAndGap)
{
    DynamicCameraGridSettings spaced = Settings(4);
    spaced.Gap = 20;
    spaced.ContainerPadding = 10;
    const auto slots = BuildDynamicCameraGridSlotLayout(spaced, 1920, 1080);
    // Outer edges are inset by the padding of 10. Between slots lie 30 pixels, the gap of 20 plus
    // half the padding on either side: 10 + 935 + 30 + 935 + 10 = 1920.
    ExpectSlots(slots, {{10, 10, 935, 515}, {975, 10, 935, 515}, {10, 555, 935, 515}, {975, 555, 935, 515}},
                "spaced");
    for (const DynamicCameraGridSlotRect& slot : slots)
    {
        EXPECT_NEAR(slot.AvatarSize, 216.3, 1e-9);
    }

    DynamicCameraGridSettings margin = Settings(2);
    margin.ContainerMargin = 100;
    // The margin leaves 1720 of width, so each slot is 860 x 483.75, centred at (1080 - 483.75) /
    // 2 = 298.125.
    ExpectSlots(BuildDynamicCameraGridSlotLayout(margin, 1920, 1080),
                {{100, 298.125, 860, 483.75}, {960, 298.125, 860, 483.75}}, "margin");

    DynamicCameraGridSettings capped = Settings(12, 100, 100);
    capped.ContainerMargin = 512;
    const auto small = BuildDynamicCameraGridSlotLayout(capped, 1920, 1080);
    // Starts above any possible coordinate so that the first slot replaces it.
    double minX = 1e9;
    for (const auto& slot : small)
    {
        minX = std::min(minX, slot.X);
    }
    EXPECT_GE(minX, 44.0 - 1e-9); // the margin is capped at (100 - 12) / 2
    EXPECT_LT(minX, 50.0);

    // Insets never shrink a slot below one pixel.
    DynamicCameraGridSettings tiny = Settings(1, 4, 4);
    // The padding is far larger than the 4 x 4 canvas, so subtracting it unchecked would make the
    // width negative.
    tiny.ContainerPadding = 512;
    const auto kept = BuildDynamicCameraGridSlotLayout(tiny, 4, 4);
    EXPECT_GE(kept[0].Width, 1.0 - 1e-9);
}

} // namespace
