// A small template document drawn end to end: its render snapshot becomes the designer
// render state, which the graphics session draws on lavapipe and reads back.

#include "runtime/graphics/GraphicsSession.h"
#include "runtime/graphics/RenderThreadClock.h"
#include "runtime/graphics/designer/MotionDesignerRenderStateBuilder.h"
#include "runtime/motion/render/MotionDocumentRenderSnapshot.h"

#include <orvex/runtime/media_records.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

namespace
{

namespace M = Orvex::Native::Motion;
namespace G = Orvex::Native::Graphics;
using namespace Orvex::Native::Motion::Sources;
using FK = M::MotionTemplateEffectPropertyKey;
using NK = M::MotionTemplateDocumentNodeKind;

// The document, its output settings, the template settings and the capture all use this size, so a
// document coordinate is also the pixel coordinate that the test samples.
constexpr std::uint32_t kWidth = 64;
constexpr std::uint32_t kHeight = 32;

// Positions are canvas coordinates even for a child: the green rectangle passes x 32 although its
// group also starts at 32, and the test expects it at pixel 40, not further right. An empty parent
// leaves the node at the top level.
M::MotionTemplateDocumentNodeRecord Rectangle(std::wstring id, double x, double y, double width, double height,
                                              std::wstring parent = L"")
{
    M::MotionTemplateDocumentNodeRecord node;
    node.Id = std::move(id);
    node.Kind = NK::Element;
    node.ElementKind = L"Rectangle";
    node.ParentId = std::move(parent);
    node.X = x;
    node.Y = y;
    node.Width = width;
    node.Height = height;
    return node;
}

M::MotionTemplateDocumentEffectRecord Effect(std::wstring node, std::wstring kind,
                                             std::vector<M::MotionTemplateEffectPropertyRecord> properties)
{
    M::MotionTemplateDocumentEffectRecord effect;
    // The id has to be joined before the moves below, which leave both strings unspecified. One
    // node can carry several kinds, such as blue-Fill and blue-Reflection, but two effects of the
    // same kind on one node would share an id.
    effect.Id = node + L"-" + kind;
    effect.NodeId = std::move(node);
    effect.Kind = std::move(kind);
    effect.Properties = std::move(properties);
    return effect;
}

// A red square, a green rectangle cropped to its left half by its group, and a blue bar
// with its full reflection beneath it.
M::MotionTemplateDocumentSnapshot Document()
{
    M::MotionTemplateDocumentSnapshot document;
    document.Width = kWidth;
    document.Height = kHeight;
    // A reference, so the assignments below land in the document that is returned.
    M::MotionTemplateAuthoringRenderSettings& settings = document.AuthoringRenderSettings;
    settings.Configured = true;
    settings.OutputWidth = kWidth;
    settings.OutputHeight = kHeight;
    settings.FrameRateNumerator = 30;
    settings.FrameRateDenominator = 1;
    settings.FrameType = L"progressive";
    settings.PixelFormat = ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8;
    settings.ColorSpace = ORVEX_RUNTIME_COLOR_SPACE_SRGB;
    settings.ColorRange = ORVEX_RUNTIME_COLOR_RANGE_FULL;
    settings.TransferFunction = ORVEX_RUNTIME_TRANSFER_FUNCTION_SRGB;
    settings.SdrWhiteLevelNits = 203;
    settings.ResizePolicy = 1;
    settings.ScaleQuality = 1;

    M::MotionTemplateDocumentNodeRecord group;
    // The green rectangle and the Crop effect both name this id, which is how the crop reaches the
    // rectangle.
    group.Id = L"group";
    group.Kind = NK::Group;
    group.X = 32;
    group.Width = 32;
    group.Height = 16;
    // Red covers x 0 to 16 and y 0 to 16, blue x 16 to 32 and y 0 to 8, and the group with its
    // green child x 32 to 64 and y 0 to 16. Nothing overlaps, so each sample point below belongs
    // to one shape.
    document.Nodes = {Rectangle(L"red", 0, 0, 16, 16), group, Rectangle(L"green", 32, 0, 32, 16, L"group"),
                      Rectangle(L"blue", 16, 0, 16, 8)};
    // The colours put alpha before red, green and blue. Cropping 16 of the group's 32 from the
    // right leaves x 32 to 48. A full reflection of the 8 high bar fills y 8 to 16, and the
    // opacity of 100 without fade keeps it strong enough to measure.
    document.Effects = {
        Effect(L"red", L"Fill", {{FK::Color, L"#FFFF0000"}}),
        Effect(L"green", L"Fill", {{FK::Color, L"#FF00FF00"}}),
        Effect(L"group", L"Crop", {{FK::CropRight, L"16"}}),
        Effect(L"blue", L"Fill", {{FK::Color, L"#FF0000FF"}}),
        Effect(L"blue", L"Reflection",
               {{FK::ReflectionSize, L"Full"}, {FK::ReflectionOpacity, L"100"}, {FK::ReflectionFade, L"0"}}),
    };
    return document;
}

// Holds the channels in red, green, blue, alpha order, whereas the frame stores blue first.
struct Pixel
{
    int red = 0;
    int green = 0;
    int blue = 0;
    int alpha = 0;
};

TEST(MotionRenderDesignerFrame, FillsCropsAndReflectionsReachThePixels)
{
    const M::MotionTemplateDocumentSnapshot document = Document();
    MotionTemplateSettings settings;
    settings.templateWidth = kWidth;
    settings.templateHeight = kHeight;
    M::MotionDesignerRenderSnapshot snapshot =
        BuildMotionDocumentRenderSnapshot(document, settings, MotionGraphicsRuntimeContext{}, false, nullptr);
    // Has to come before the next step, which moves the snapshot away.
    ASSERT_FALSE(snapshot.Result.Failed());
    G::MotionDesignerRenderState state = G::BuildMotionDesignerRenderState(std::move(snapshot));
    ASSERT_TRUE(state.valid);

    G::GraphicsSession session(std::make_shared<G::VirtualRenderThreadClock>());
    G::GraphicsSessionConfig config;
    config.frameRateNumerator = 30;
    config.frameRateDenominator = 1;
    session.Start(config);
    // Asking for the document's own 64 x 32 means that the sample points need no scaling.
    const G::GraphicsOutputVideoFrame frame = session.CaptureMotionDesignerDocumentFrame(state, kWidth, kHeight);
    session.Stop();

    // Together these two assertions keep the lookup below inside the buffer: the last pixel (63,
    // 31) ends at 31 rows plus 256 bytes, which is at most the whole size. A row may be longer
    // than its 256 bytes of pixels.
    ASSERT_EQ(frame.cpuPixels.size(), std::size_t{frame.cpuRowBytes} * kHeight);
    ASSERT_GE(frame.cpuRowBytes, kWidth * 4);
    const auto at = [&](std::uint32_t x, std::uint32_t y)
    {
        // Steps by the frame's row size, not by the width, because of possible padding. With rows
        // of 256 bytes, (40, 8) starts at 8 * 256 + 160 = 2208.
        const std::uint8_t* p = frame.cpuPixels.data() + std::size_t{y} * frame.cpuRowBytes + x * 4;
        return Pixel{p[2], p[1], p[0], p[3]};
    };
    // The samples sit well inside their areas, and the limits are loose, so blended edges and
    // small rounding differences don't matter. (8, 8) is the middle of the red square.
    const Pixel red = at(8, 8);
    EXPECT_GT(red.red, 200);
    EXPECT_LT(red.green + red.blue, 40);
    // The middle of the half that the crop keeps, x 32 to 48; (56, 8) below is the middle of the
    // half that it removes.
    const Pixel green = at(40, 8);
    EXPECT_GT(green.green, 200);
    EXPECT_LT(green.red + green.blue, 40);
    // The group's crop keeps the right half of the green rectangle out.
    const Pixel cropped = at(56, 8);
    EXPECT_LT(cropped.green, 40);
    const Pixel bar = at(24, 4);
    EXPECT_GT(bar.blue, 200);
    // The reflection lies beneath the bar, where nothing else is drawn.
    const Pixel reflection = at(24, 12);
    // The limit is lower than the bar's 200, so the reflection may come out somewhat weaker than
    // its source.
    EXPECT_GT(reflection.blue, 100);
    EXPECT_LT(reflection.red + reflection.green, 40);
    // Below y 16, where the reflection ends, nothing may be blue: the bar is mirrored once and not
    // smeared down the frame.
    const Pixel empty = at(24, 24);
    EXPECT_LT(empty.blue, 40);
}

} // namespace
