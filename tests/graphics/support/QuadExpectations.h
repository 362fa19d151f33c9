#pragma once

#include "runtime/graphics/composition/SceneItemPlacement.h"

#include <gtest/gtest.h>

#include <array>

// Checks of planner quads against pixel rectangles (y down) of a target.
namespace Orvex::Tests::Graphics
{

struct PixelRect
{
    double Left = 0.0;
    double Top = 0.0;
    double Right = 0.0;
    double Bottom = 0.0;
};

// The pixel rectangle a quad covers, read back from its top-left and bottom-right vertices.
inline PixelRect RectOf(const Orvex::Native::Graphics::Composition::QuadVertices& vertices, double width,
                        double height)
{
    return {(vertices[0] + 1.0) / 2.0 * width, (1.0 - vertices[1]) / 2.0 * height, (vertices[12] + 1.0) / 2.0 * width,
            (1.0 - vertices[13]) / 2.0 * height};
}

// The texture window: U and V at the top-left and bottom-right vertices.
inline std::array<float, 4> WindowOf(const Orvex::Native::Graphics::Composition::QuadVertices& vertices)
{
    return {vertices[2], vertices[3], vertices[14], vertices[15]};
}

// An axis-aligned quad: the corners agree with each other and cover the rectangle.
inline void ExpectQuad(const Orvex::Native::Graphics::Composition::QuadVertices& vertices, double width,
                       double height, PixelRect rect, std::array<float, 4> window = {0.0f, 0.0f, 1.0f, 1.0f},
                       double tolerance = 0.01)
{
    EXPECT_FLOAT_EQ(vertices[0], vertices[8]) << "left edge";
    EXPECT_FLOAT_EQ(vertices[4], vertices[12]) << "right edge";
    EXPECT_FLOAT_EQ(vertices[1], vertices[5]) << "top edge";
    EXPECT_FLOAT_EQ(vertices[9], vertices[13]) << "bottom edge";
    const PixelRect actual = RectOf(vertices, width, height);
    EXPECT_NEAR(actual.Left, rect.Left, tolerance);
    EXPECT_NEAR(actual.Top, rect.Top, tolerance);
    EXPECT_NEAR(actual.Right, rect.Right, tolerance);
    EXPECT_NEAR(actual.Bottom, rect.Bottom, tolerance);
    const std::array<float, 4> uv = WindowOf(vertices);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(uv[i], window[i], 1e-5) << "texture coordinate " << i;
    }
    EXPECT_EQ(vertices[6], vertices[14]) << "top-right U";
    EXPECT_EQ(vertices[7], vertices[3]) << "top-right V";
    EXPECT_EQ(vertices[10], vertices[2]) << "bottom-left U";
    EXPECT_EQ(vertices[11], vertices[15]) << "bottom-left V";
}

inline bool IsZeroQuad(const Orvex::Native::Graphics::Composition::QuadVertices& vertices)
{
    for (const float value : vertices)
    {
        if (value != 0.0f)
        {
            return false;
        }
    }
    return true;
}

} // namespace Orvex::Tests::Graphics
