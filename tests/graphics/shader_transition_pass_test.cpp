/*
 * Checks two steps behind drawing a scene transition: packing a transition snapshot into the
 * constant block a shader reads, and turning a video clip plus a progress value into a plan for
 * drawing one frame. The first group reads the block mostly by byte offset, so a moved field fails
 * even when its value is right, and feeds in NaN, infinite and out-of-range numbers. The second
 * group starts from a fixture clip with one valid frame, changes a little of it per case, and
 * compares the plan or the exception. The tests create no graphics device; the texture handle is
 * just a number.
 */
#include "runtime/graphics/composition/ShaderTransitionPass.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

namespace
{

using namespace Orvex::Native::Graphics;
using namespace Orvex::Native::Graphics::Composition;
using StingerComposition::BuildGpuFramePlan;
using StingerComposition::StingerGpuFramePlan;

// NaN fails every ordered comparison, so a clamp written with plain comparisons may let it
// through. The tests expect a definite number wherever it is fed in.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The float at a byte offset of the block, as the shader reads it.
float At(const ShaderTransitionConstants& constants, std::size_t offset)
{
    // Copying the bytes avoids reading the struct through an unrelated pointer type. The offset
    // must leave four bytes inside the block.
    float value = 0.0f;
    std::memcpy(&value, reinterpret_cast<const unsigned char*>(&constants) + offset, sizeof value);
    return value;
}

// Kinds 2, 3, 4 and 7 have a mode of their own even though a preset is set. Kind 9 passes the
// preset through, so 12 comes back as 12.
TEST(ShaderTransitionConstants, ModeByKindAndPreset)
{
    GraphicsTransitionSnapshot snapshot;
    snapshot.effect.shaderPreset = 12;
    for (const auto& [kind, mode] : {std::pair{2, 3.0f}, {3, 101.0f}, {4, 100.0f}, {7, 102.0f}, {9, 12.0f}})
    {
        snapshot.kind = kind;
        EXPECT_EQ(At(BuildShaderTransitionConstants(snapshot, 1920, 1080, 1.0), 4), mode) << kind;
    }
}

TEST(ShaderTransitionConstants, LayoutAndClamps)
{
    GraphicsTransitionSnapshot snapshot;
    snapshot.kind = 9;
    snapshot.progress = 0.25;
    snapshot.effect.swapReflection = 2.0;
    snapshot.effect.swapPerspective = -1.0;
    snapshot.effect.swapDepth = kNaN;
    snapshot.effect.pageTransparency = 0.75;
    snapshot.effect.pageColor = 0x80FF0000u;
    snapshot.effect.swapBackgroundColor = 0xFF00FF00u;
    snapshot.effect.pixelPower = kInf;
    snapshot.effect.pixelCenterX = 0.3;
    snapshot.effect.pixelCenterY = kNaN;
    snapshot.effect.zoomStrength = 4.0;
    snapshot.swipeIn = false;
    snapshot.switchPoint = kNaN;
    snapshot.fadeColorArgb = 0x00FFFFFFu;

    const ShaderTransitionConstants c = BuildShaderTransitionConstants(snapshot, 1920, 1080, 1.5);
    EXPECT_EQ(At(c, 0), 0.25f);
    // An opacity of 1.5, a reflection of 2 and a NaN depth all end at 1. The zero at offset 16 is
    // the perspective of -1 raised to its lower bound.
    EXPECT_EQ(At(c, 8), 1.0f);
    EXPECT_EQ(At(c, 12), 1.0f);
    EXPECT_EQ(At(c, 16), 0.0f);
    EXPECT_EQ(At(c, 20), 1.0f);
    EXPECT_EQ(At(c, 24), 10.0f); // the default diffuse samples
    EXPECT_EQ(At(c, 28), 0.75f);
    // Colours are stored red, green, blue, alpha, while the packed value has alpha in its top
    // byte. Opaque green therefore gives 0 and 1 here and its alpha of 1 at offset 44.
    EXPECT_EQ(At(c, 32), 0.0f);
    EXPECT_EQ(At(c, 36), 1.0f);
    EXPECT_EQ(At(c, 44), 1.0f);
    // The page colour is premultiplied: alpha 0x80 is 128 / 255 = 0.50196, and full red times that
    // gives the same number again.
    EXPECT_NEAR(At(c, 48), 0.50196f, 1e-5);
    EXPECT_EQ(At(c, 52), 0.0f);
    EXPECT_EQ(At(c, 56), 0.0f);
    EXPECT_NEAR(At(c, 60), 0.50196f, 1e-5);
    // An infinite pixel power falls back to 0.5, a NaN centre to 0, and a zoom strength of 4 is
    // capped at 1.5.
    EXPECT_EQ(At(c, 64), 0.5f);
    EXPECT_NEAR(At(c, 68), 0.3f, 1e-7);
    EXPECT_EQ(At(c, 72), 0.0f);
    EXPECT_EQ(At(c, 76), 1.5f);
    EXPECT_EQ(At(c, 80), 1.7777778f);
    EXPECT_EQ(At(c, 84), 1920.0f);
    EXPECT_EQ(At(c, 88), 1080.0f);
    EXPECT_EQ(At(c, 92), 0.0f);
    EXPECT_EQ(At(c, 104), 0.0f);
    // A NaN switch point lands on the lower bound. Together with the 0.99 expected further down
    // for an input of 1, this keeps the point strictly between 0 and 1.
    EXPECT_EQ(At(c, 108), 0.01f);
    for (const std::size_t offset : {112u, 116u, 120u, 124u})
    {
        EXPECT_EQ(At(c, offset), 1.0f) << offset; // white, alpha ignored, last 1
    }

    // These inputs are finite but too small, and must reach the same values as the infinite power
    // and the NaN depth did: 0.5 and 1.
    snapshot.effect.pixelPower = 0.2;
    snapshot.effect.swapDepth = 0.0;
    snapshot.switchPoint = 1.0;
    snapshot.swipeIn = true;
    // A zero size counts as 1 x 1, which keeps the aspect at 1 instead of dividing by zero. A NaN
    // opacity becomes 0, unlike a NaN depth, which becomes 1.
    const ShaderTransitionConstants d = BuildShaderTransitionConstants(snapshot, 0, 0, kNaN);
    EXPECT_EQ(d.PixelPower, 0.5f);
    EXPECT_EQ(d.SwapDepth, 1.0f);
    EXPECT_EQ(d.SwitchPoint, 0.99f);
    EXPECT_EQ(d.SwipeIn, 1.0f);
    EXPECT_EQ(d.Opacity, 0.0f);
    EXPECT_EQ(d.Width, 1.0f);
    EXPECT_EQ(d.Height, 1.0f);
    EXPECT_EQ(d.Aspect, 1.0f);
}

TEST(ShaderTransitionConstants, DiffuseSamplesAndDirections)
{
    GraphicsTransitionSnapshot snapshot;
    // The sample count is held within 2 to 100, so -4, 0 and 1 give 2, and 250 gives 100.
    for (const auto& [samples, expected] :
         {std::pair{0, 2.0f}, {1, 2.0f}, {2, 2.0f}, {3, 3.0f}, {100, 100.0f}, {250, 100.0f}, {-4, 2.0f}})
    {
        snapshot.effect.diffuseSamples = samples;
        EXPECT_EQ(BuildShaderTransitionConstants(snapshot, 16, 9, 1.0).DiffuseSamples, expected) << samples;
    }
    struct Case
    {
        std::int32_t direction;
        float x;
        float y;
    };
    // Directions 1 to 4 are the unit vectors right, left, +y and -y. The values on either side, 0
    // and 5, fall back to the first of them.
    for (const Case& c : {Case{0, 1, 0}, Case{1, 1, 0}, Case{2, -1, 0}, Case{3, 0, 1}, Case{4, 0, -1}, Case{5, 1, 0}})
    {
        snapshot.direction = c.direction;
        const ShaderTransitionConstants constants = BuildShaderTransitionConstants(snapshot, 16, 9, 1.0);
        EXPECT_EQ(At(constants, 96), c.x) << c.direction;
        EXPECT_EQ(At(constants, 100), c.y) << c.direction;
    }
}

// A clip of one GPU-decoded atlas frame: the fill on the left half, the matte on the right.
struct StingerFixture
{
    // Members are initialised before this body runs, although they are declared below it, so the
    // texture already exists when the frame shares it. The clip's matte is not switched on here; a
    // test that needs the matte region does that itself.
    StingerFixture()
    {
        GraphicsStingerVideoFrame frame;
        frame.AtlasWidth = 1920;
        frame.AtlasHeight = 1080;
        frame.FillWidth = 960;
        frame.FillHeight = 540;
        frame.MatteX = 960;
        frame.MatteWidth = 960;
        frame.MatteHeight = 540;
        frame.PixelFormat = 1;
        frame.ColorSpace = 3;
        frame.ColorRange = 2;
        frame.TransferFunction = 2;
        frame.FrameStamp = 77;
        frame.PresentationFlags = 0x2;
        frame.Texture.size = 264;
        frame.Texture.handle = 0x1234;
        frame.Synchronization.size = 48;
        frame.RetainedTexture = texture;
        clip.Frames.push_back(frame);
    }

    // The int only gives the reference count something to own. A shared_ptr<void> made this way
    // still destroys it as an int.
    std::shared_ptr<void> texture = std::make_shared<int>(5);
    GraphicsStingerVideoClip clip;
};

TEST(StingerGpuFramePlan, WrapsTheAtlasAndCutsItsRegions)
{
    StingerFixture fixture;
    fixture.clip.TrackMatteEnabled = true;
    const StingerGpuFramePlan plan = BuildGpuFramePlan(fixture.clip, 0.3);
    EXPECT_EQ(plan.Frame.kind, kCachedFrameGpu);
    EXPECT_EQ(plan.Frame.sourceId, L"stinger-transition");
    EXPECT_EQ(plan.Frame.format.size, 128u);
    EXPECT_EQ(plan.Frame.format.width, 1920u);
    EXPECT_EQ(plan.Frame.format.height, 1080u);
    EXPECT_EQ(plan.Frame.format.pixelFormat, 1u);
    EXPECT_EQ(plan.Frame.format.colorSpace, 3u);
    EXPECT_EQ(plan.Frame.format.colorRange, 2u);
    EXPECT_EQ(plan.Frame.format.transferFunction, 2u);
    EXPECT_EQ(plan.Frame.textureResource.handle, 0x1234u);
    EXPECT_EQ(plan.Frame.texture.resource.handle, 0x1234u);
    EXPECT_EQ(plan.Frame.frameStamp, 77u);
    EXPECT_EQ(plan.Frame.texture.frameStamp, 77u);
    EXPECT_EQ(plan.Frame.resourceKeepAlive, fixture.texture); // shared, not copied
    // The three owners are the fixture, the frame stored in the clip and the plan. The
    // constructor's local frame is already gone.
    EXPECT_EQ(fixture.texture.use_count(), 3);

    // Each corner is x, y, u, v, in the order top left, top right, bottom left, bottom right. The
    // fill's far edges are u = 960 / 1920 and v = 540 / 1080, both 0.5; the matte differs only in
    // u, which runs from 0.5 to 1.
    const QuadVertices fill{-1, 1, 0, 0, 1, 1, 0.5f, 0, -1, -1, 0, 0.5f, 1, -1, 0.5f, 0.5f};
    EXPECT_EQ(plan.FillVertices, fill);
    const QuadVertices matte{-1, 1, 0.5f, 0, 1, 1, 1, 0, -1, -1, 0.5f, 0.5f, 1, -1, 1, 0.5f};
    EXPECT_EQ(plan.MatteVertices, matte);
    EXPECT_EQ(plan.FillWidth, 960u);
    EXPECT_EQ(plan.FillHeight, 540u);
    EXPECT_EQ(plan.MatteWidth, 960u);
    EXPECT_TRUE(plan.HasContent);
    EXPECT_TRUE(plan.HasMatte);

    // With only the matte wanted there is no fill to draw, although the frame itself is still
    // valid.
    fixture.clip.MatteOnly = true;
    EXPECT_FALSE(BuildGpuFramePlan(fixture.clip, 0.3).HasContent);
}

TEST(StingerGpuFramePlan, ClipWithoutMatteIgnoresTheMatteRegion)
{
    StingerFixture fixture;
    // The frame does carry a matte rectangle, but the clip's switch decides, so the plan leaves it
    // empty.
    const StingerGpuFramePlan plan = BuildGpuFramePlan(fixture.clip, 2.0);
    EXPECT_EQ(plan.MatteVertices, QuadVertices{});
    EXPECT_EQ(plan.MatteWidth, 0u);
    EXPECT_EQ(plan.MatteHeight, 0u);
    EXPECT_FALSE(plan.HasMatte);
    EXPECT_TRUE(plan.HasContent);
}

TEST(StingerGpuFramePlan, FrameIndexFollowsProgress)
{
    StingerFixture fixture;
    // The copies get stamps 101 to 103 behind the original 77, so the stamp in the plan tells
    // which frame was picked.
    for (std::uint64_t stamp = 1; stamp < 4; ++stamp)
    {
        GraphicsStingerVideoFrame frame = fixture.clip.Frames.front();
        frame.FrameStamp = 100 + stamp;
        fixture.clip.Frames.push_back(frame);
    }
    // Four frames: floor(4 x progress), at most the last; outside 0..1 clamped.
    for (const auto& [progress, stamp] :
         {std::pair{0.0, 77u}, {0.24, 77u}, {0.25, 101u}, {0.74, 102u}, {0.99, 103u}, {1.0, 103u}, {-3.0, 77u},
          {kNaN, 77u}})
    {
        // For 0.74 the product is 2.96, which gives index 2 and stamp 102. For 1.0 it is 4, one
        // past the end, so the last frame is used; NaN picks the first.
        EXPECT_EQ(BuildGpuFramePlan(fixture.clip, progress).Frame.frameStamp, stamp) << progress;
    }
}

// Checks both the exception type and its exact text. The two caught types are siblings, so neither
// handler can take the other's exception; one of another type would escape and fail the calling
// test.
void ExpectThrows(const GraphicsStingerVideoClip& clip, const std::string& message, bool invalidArgument)
{
    try
    {
        BuildGpuFramePlan(clip, 0.5);
        ADD_FAILURE() << "no exception for " << message;
    }
    catch (const std::invalid_argument& error)
    {
        EXPECT_TRUE(invalidArgument) << message;
        EXPECT_EQ(error.what(), message);
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_FALSE(invalidArgument) << message;
        EXPECT_EQ(error.what(), message);
    }
}

TEST(StingerGpuFramePlan, RefusesUnusableFrames)
{
    ExpectThrows(GraphicsStingerVideoClip{}, "A Stinger transition frame is unavailable.", false);

    const std::string cpuFrame = "The Stinger transition requires a GPU-decoded video frame.";
    {
        StingerFixture fixture;
        fixture.clip.Frames[0].RetainedTexture.reset();
        ExpectThrows(fixture.clip, cpuFrame, false);
    }
    {
        StingerFixture fixture;
        fixture.clip.Frames[0].Texture.handle = 0;
        ExpectThrows(fixture.clip, cpuFrame, false);
    }
    {
        StingerFixture fixture;
        // The handle and the owner are both present here, so the declared size alone, 128 instead
        // of 264, causes the refusal.
        fixture.clip.Frames[0].Texture.size = 128;
        ExpectThrows(fixture.clip, cpuFrame, false);
    }
    {
        StingerFixture fixture;
        fixture.clip.Frames[0].FillHeight = 0;
        ExpectThrows(fixture.clip, "The Stinger GPU frame dimensions are invalid.", true);
    }
    {
        StingerFixture fixture;
        fixture.clip.Frames[0].FillX = 1000; // 1000 + 960 passes the 1920 edge
        ExpectThrows(fixture.clip, "A Stinger GPU atlas region is invalid.", true);
    }
    {
        StingerFixture fixture;
        fixture.clip.Frames[0].FillX = 960; // exactly to the edge
        EXPECT_NO_THROW(BuildGpuFramePlan(fixture.clip, 0.5));
        // The matte has to be switched on first, since its region is not checked for a clip
        // without one. The fill stays valid, so the errors below come from the matte.
        fixture.clip.TrackMatteEnabled = true;
        fixture.clip.Frames[0].MatteHeight = 0;
        ExpectThrows(fixture.clip, "A Stinger GPU atlas region is invalid.", true);
        fixture.clip.Frames[0].MatteHeight = 540;
        // Added in 32 bits, 4294967295 + 540 would wrap to 539 and seem to fit within the height
        // of 1080.
        fixture.clip.Frames[0].MatteY = 4294967295u; // no wrap-around in the edge test
        ExpectThrows(fixture.clip, "A Stinger GPU atlas region is invalid.", true);
    }
}

} // namespace
