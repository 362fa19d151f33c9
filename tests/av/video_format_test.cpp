/*
 * Pins the descriptor that DescribeVideoFormat builds from a pixel format, a size and colour
 * settings. A table holds the expected plane geometry for format numbers 1 to 20, and one loop
 * compares each descriptor with its row, including the plane slots that the format leaves unused.
 * The other tests cover format numbers outside the table, which keep the given values but get no
 * planes, and a zero size, which is passed through as given.
 */
#include "runtime/av/VideoFormat.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace
{

using Orvex::Native::Runtime::Av::DescribeVideoFormat;

// A subsampling factor of 1 means full resolution. Size and stride are separate because they
// differ in formats 17 and 18, where an element of size 3 advances by 4.
struct Plane
{
    std::uint32_t horizontal;
    std::uint32_t vertical;
    std::uint32_t elementSize;
    std::uint32_t elementStride;
};

struct FormatCase
{
    OrvexRuntimePixelFormat format;
    std::uint32_t planeCount;
    // Rows with fewer than three planes leave the rest zero-initialised; the test does not read
    // those entries.
    std::array<Plane, 3> planes;
};

constexpr Plane kFull1{1, 1, 1, 1};
constexpr Plane kFull2{1, 1, 2, 2};
constexpr Plane kFull4{1, 1, 4, 4};

// The plane geometry every component must agree on, format by format.
const FormatCase kCases[] = {
    {1, 1, {kFull4}},
    {2, 1, {kFull4}},
    {3, 1, {kFull4}},
    {4, 2, {kFull1, Plane{2, 2, 2, 2}}},
    {5, 3, {kFull1, Plane{2, 2, 1, 1}, Plane{2, 2, 1, 1}}},
    {6, 3, {kFull1, Plane{2, 1, 1, 1}, Plane{2, 1, 1, 1}}},
    {7, 3, {kFull1, kFull1, kFull1}},
    {8, 2, {kFull2, Plane{2, 2, 4, 4}}},
    {9, 2, {kFull2, Plane{2, 2, 4, 4}}},
    {10, 1, {kFull4}},
    {11, 1, {Plane{1, 1, 8, 8}}},
    {12, 1, {Plane{1, 1, 8, 8}}},
    {13, 1, {Plane{1, 1, 16, 16}}},
    {14, 1, {Plane{2, 1, 4, 4}}},
    {15, 1, {Plane{2, 1, 4, 4}}},
    {16, 2, {kFull2, Plane{2, 1, 4, 4}}},
    {17, 1, {Plane{1, 1, 3, 4}}},
    {18, 1, {Plane{1, 1, 3, 4}}},
    {19, 1, {kFull2}},
    {20, 1, {kFull2}},
};

TEST(DescribeVideoFormat, EveryPixelFormatGetsItsPlaneGeometry)
{
    for (const FormatCase& entry : kCases)
    {
        // Names the format in each failure message, since the plane index alone would not tell
        // which row failed.
        SCOPED_TRACE(testing::Message() << "format " << entry.format);
        const OrvexRuntimeVideoFormatDescriptor descriptor =
            DescribeVideoFormat(entry.format, 1920, 1080, ORVEX_RUNTIME_COLOR_SPACE_REC709,
                                ORVEX_RUNTIME_COLOR_RANGE_LIMITED, ORVEX_RUNTIME_TRANSFER_FUNCTION_STANDARD);
        // A mismatch ends the whole test here, so the remaining formats are not tried.
        ASSERT_EQ(descriptor.planeCount, entry.planeCount);
        // Runs over four slots, not just planeCount, to catch leftovers. For format 4, slots 0 and
        // 1 are compared with the table, and slots 2 and 3 must have zero sizes.
        for (std::uint32_t index = 0; index < 4; ++index)
        {
            const OrvexRuntimeVideoPlaneFormat& plane = descriptor.planes[index];
            if (index >= entry.planeCount)
            {
                EXPECT_EQ(plane.size, 0u) << "plane " << index;
                EXPECT_EQ(plane.elementSize, 0u) << "plane " << index;
                // Without this skip, index 3 would read past the three entries of entry.planes.
                continue;
            }
            const Plane& expected = entry.planes[index];
            EXPECT_EQ(plane.size, 24u) << "plane " << index;
            EXPECT_EQ(plane.planeIndex, index);
            EXPECT_EQ(plane.horizontalSubsampling, expected.horizontal) << "plane " << index;
            EXPECT_EQ(plane.verticalSubsampling, expected.vertical) << "plane " << index;
            EXPECT_EQ(plane.elementSize, expected.elementSize) << "plane " << index;
            EXPECT_EQ(plane.elementStride, expected.elementStride) << "plane " << index;
        }
    }
}

TEST(DescribeVideoFormat, KeepsTheGivenValuesAndDescribesUnknownFormatsWithoutPlanes)
{
    // 0 and 21 lie just outside the table's range on either side, and 0xFFFFFFFF is the largest
    // 32-bit value.
    for (const OrvexRuntimePixelFormat format : {0u, 21u, 0xFFFFFFFFu})
    {
        const OrvexRuntimeVideoFormatDescriptor descriptor =
            DescribeVideoFormat(format, 640, 360, ORVEX_RUNTIME_COLOR_SPACE_REC2020, ORVEX_RUNTIME_COLOR_RANGE_FULL,
                                ORVEX_RUNTIME_TRANSFER_FUNCTION_PQ);
        EXPECT_EQ(descriptor.size, 128u);
        EXPECT_EQ(descriptor.pixelFormat, format);
        EXPECT_EQ(descriptor.colorSpace, ORVEX_RUNTIME_COLOR_SPACE_REC2020);
        EXPECT_EQ(descriptor.colorRange, ORVEX_RUNTIME_COLOR_RANGE_FULL);
        EXPECT_EQ(descriptor.transferFunction, ORVEX_RUNTIME_TRANSFER_FUNCTION_PQ);
        EXPECT_EQ(descriptor.width, 640u);
        EXPECT_EQ(descriptor.height, 360u);
        EXPECT_EQ(descriptor.planeCount, 0u);
        EXPECT_EQ(descriptor.planes[0].size, 0u);
    }
}

TEST(DescribeVideoFormat, DoesNotCheckTheSize)
{
    const OrvexRuntimeVideoFormatDescriptor descriptor =
        DescribeVideoFormat(ORVEX_RUNTIME_PIXEL_FORMAT_NV12, 0, 0, ORVEX_RUNTIME_COLOR_SPACE_REC601,
                            ORVEX_RUNTIME_COLOR_RANGE_LIMITED, ORVEX_RUNTIME_TRANSFER_FUNCTION_STANDARD);
    EXPECT_EQ(descriptor.width, 0u);
    EXPECT_EQ(descriptor.height, 0u);
    // The plane count depends on the pixel format, so a 0 by 0 frame still gets both planes.
    EXPECT_EQ(descriptor.planeCount, 2u);
    EXPECT_EQ(descriptor.colorSpace, ORVEX_RUNTIME_COLOR_SPACE_REC601);
}

} // namespace
