/*
 * Checks how an output frame's pixel format, size and colour settings are derived from the active
 * layout, and how the transition preview slides are put into a scene state. LayoutState gives a
 * layout whose pixel format is the one thing that varies. A requested format is used if it can be
 * captured, and format 0 means that the layout decides. The failing calls are compared by message,
 * because the message tells which check refused the input. The slide test runs the same call twice
 * on a state that already holds outdated slides.
 */
#include "runtime/graphics/composition/OutputFrameDescription.h"
#include "tests/graphics/support/GraphicsTestSupport.h"

#include <gtest/gtest.h>

namespace
{

using namespace Orvex::Native::Graphics;
using Orvex::Tests::Graphics::Thrown;
using Orvex::Tests::Graphics::ThrownBy;

SceneRenderState LayoutState(std::uint32_t pixelFormat)
{
    SceneRenderState state;
    state.layoutId = L"L1";
    state.canvasWidth = 1920;
    state.canvasHeight = 1080;
    // The values after the pixel format are all nonzero, which makes the colour settings count as
    // resolved. Tests that need unresolved settings set one of them to 0.
    state.colorProfile = {pixelFormat, 3, 1, 1};
    return state;
}

TEST(OutputFrameDescription, CapturablePixelFormats)
{
    const Thrown requested{"Graphics output frame capture requested an unsupported packed output pixel format.", 0};
    const Thrown layout{"Graphics output frame capture received an unsupported active layout pixel format.", 0};
    // The layout has format 4 throughout, so getting the requested format back shows that the
    // request takes precedence.
    for (OrvexRuntimePixelFormat format : {1u, 2u, 3u, 10u, 11u, 12u, 13u})
    {
        EXPECT_EQ(ResolveCapturablePixelFormatForActiveLayout(LayoutState(4), format), format);
    }
    for (OrvexRuntimePixelFormat format : {4u, 5u, 9u, 14u, 20u})
    {
        // Layout format 1 could be captured by itself, so the error can come from nothing but the
        // requested format. There is no silent fallback to the layout.
        EXPECT_EQ(ThrownBy([&] { ResolveCapturablePixelFormatForActiveLayout(LayoutState(1), format); }), requested)
            << format;
    }
    struct Case
    {
        std::uint32_t layoutFormat;
        OrvexRuntimePixelFormat readback;
    };
    // With no format requested, layouts that can be captured directly keep their format. The
    // others are mapped to a packed one: 4 becomes 1, 8 becomes 10 and 9 becomes 11.
    for (const Case& c : {Case{1, 1}, Case{2, 2}, Case{3, 3}, Case{4, 1}, Case{8, 10}, Case{9, 11}, Case{10, 10},
                          Case{11, 11}, Case{12, 12}, Case{13, 13}})
    {
        EXPECT_EQ(ResolveCapturablePixelFormatForActiveLayout(LayoutState(c.layoutFormat), 0), c.readback);
    }
    // These layout formats have no packed counterpart, so the call throws the layout message and
    // not the request message.
    for (std::uint32_t format : {0u, 5u, 6u, 7u, 14u})
    {
        EXPECT_EQ(ThrownBy([&] { ResolveCapturablePixelFormatForActiveLayout(LayoutState(format), 0); }), layout);
    }
}

TEST(OutputFrameDescription, DescriptionsAndBytesPerPixel)
{
    // The size differs from the 1920 × 1080 of the layout, which shows that the size comes from
    // the arguments while the colour settings come from the layout.
    const OrvexRuntimeVideoFormatDescriptor nv12 = DescribeOutputFrameForActiveLayout(LayoutState(4), 1280, 720, 0);
    EXPECT_EQ(nv12.pixelFormat, 1u);
    EXPECT_EQ(nv12.width, 1280u);
    EXPECT_EQ(nv12.colorSpace, 3u);
    EXPECT_EQ(nv12.colorRange, 1u);
    EXPECT_EQ(OutputCaptureBytesPerPixel(nv12.pixelFormat), 4u);

    SceneRenderState unresolved = LayoutState(1);
    // A single zero is enough to make the profile unresolved. The requested format 4 is also
    // unsupported, so the message shows which check ran first.
    unresolved.colorProfile.transferFunction = 0;
    // The colour check comes before the pixel format is looked at.
    EXPECT_EQ(ThrownBy([&] { DescribeOutputFrameForActiveLayout(unresolved, 8, 8, 4); }).message,
              "Graphics output frame capture requires resolved active layout video color settings.");
    EXPECT_EQ(ThrownBy([&] { DescribeOutputFrameForActiveLayout(LayoutState(1), 8, 8, 4); }).message,
              "Graphics output frame capture requested an unsupported packed output pixel format.");

    GraphicsOutputFrameRequest request;
    request.width = 640;
    request.height = 360;
    request.pixelFormat = 12;
    // Feed kind 1 gets range 2 regardless of the layout, while kind 12 further down keeps the
    // layout's range of 1.
    request.feed.kind = 1;
    EXPECT_EQ(DescribeCompositedOutputFrame(LayoutState(4), request).colorRange, 2u);
    request.feed.kind = 12;
    EXPECT_EQ(DescribeCompositedOutputFrame(LayoutState(4), request).colorRange, 1u);

    struct Case
    {
        OrvexRuntimePixelFormat format;
        std::uint32_t bytes;
    };
    for (const Case& c : {Case{1, 4}, Case{2, 4}, Case{3, 4}, Case{10, 4}, Case{11, 8}, Case{12, 8}, Case{13, 16}})
    {
        EXPECT_EQ(OutputCaptureBytesPerPixel(c.format), c.bytes);
    }
    // Formats 4 and 8 are accepted as layout formats, but as they are mapped to others before the
    // readback, they have no pixel size here.
    for (OrvexRuntimePixelFormat format : {0u, 4u, 8u, 14u})
    {
        // The extra parentheses are needed because the macro would otherwise split its arguments
        // at the comma inside the braces.
        EXPECT_EQ(ThrownBy([&] { OutputCaptureBytesPerPixel(format); }),
                  (Thrown{"Graphics output frame capture received an unsupported CPU-readback pixel format.", 0}));
    }
}

TEST(TransitionPreviewSlides, AddsTwoSlidesOnceOnThePreviewContract)
{
    SceneRenderState state = LayoutState(1);
    // Width and height come first, then the four values of the colour profile that the state must
    // have taken over in the end.
    SetTransitionPreviewSettings(state.transition, {1280, 720, 12, 4, 2, 3});
    SceneRenderSource stale;
    stale.id = std::wstring(kTransitionPreviewSlideBSourceId);
    stale.sourceType = 9;
    stale.textureHold = 5;
    stale.displayedSceneId = L"x";
    stale.filters.emplace_back();
    // This setting is not part of what the call resets and must survive it.
    stale.settings.push_back({L"kept", SceneRenderValueText, false, 0, 0.0, L"v"});
    state.sources.push_back(stale);
    SceneRenderScene staleScene;
    staleScene.id = std::wstring(kTransitionPreviewSlideASceneId);
    staleScene.editScene = true;
    staleScene.isProgram = true;
    // Three items, so that the single item expected later proves that the list is replaced and not
    // extended.
    staleScene.items.resize(3);
    state.scenes.push_back(staleScene);

    AddOrReplaceTransitionPreviewSlideState(state);
    // The second call must find both slides by their ids and update them in place; adding them
    // again would give three or more entries.
    AddOrReplaceTransitionPreviewSlideState(state);
    EXPECT_EQ(state.canvasWidth, 1280u);
    EXPECT_EQ(state.canvasHeight, 720u);
    EXPECT_EQ(state.colorProfile, (ResolvedLayoutRenderColorConfig{12, 4, 2, 3}));
    ASSERT_EQ(state.sources.size(), 2u);
    ASSERT_EQ(state.scenes.size(), 2u);

    // The outdated B source keeps its place at index 0 and A is appended after it. In the scenes
    // it is the other way round, because there A existed first.
    const SceneRenderSource& b = state.sources[0];
    EXPECT_EQ(b.id, kTransitionPreviewSlideBSourceId);
    EXPECT_EQ(b.providerKey, kTransitionPreviewSlideProviderKey);
    EXPECT_EQ(b.name, L"B");
    EXPECT_EQ(b.sourceType, 0);
    EXPECT_EQ(b.textureHold, 0u);
    EXPECT_TRUE(b.displayedSceneId.empty());
    EXPECT_TRUE(b.filters.empty());
    EXPECT_EQ(b.settings.size(), 1u); // every other field keeps its value
    EXPECT_EQ(state.sources[1].id, kTransitionPreviewSlideASourceId);

    const SceneRenderScene& a = state.scenes[0];
    EXPECT_EQ(a.layoutId, L"L1");
    EXPECT_EQ(a.name, L"A");
    EXPECT_EQ(a.width, 1280u);
    EXPECT_FALSE(a.editScene);
    EXPECT_FALSE(a.isProgram);
    EXPECT_EQ(a.colorProfile.pixelFormat, 12u);
    ASSERT_EQ(a.items.size(), 1u);
    EXPECT_EQ(a.items[0].id, std::wstring(kTransitionPreviewSlideASceneId) + L":item");
    EXPECT_EQ(a.items[0].sourceId, kTransitionPreviewSlideASourceId);
    // The scales are in pixels and equal the preview size, so the slide fills the canvas.
    EXPECT_EQ(a.items[0].horizontalScale, 1280.0);
    EXPECT_EQ(a.items[0].verticalScale, 720.0);
    EXPECT_EQ(state.scenes[1].items[0].sourceId, kTransitionPreviewSlideBSourceId);

    // Without configured preview settings the active contract stays.
    SceneRenderState plain = LayoutState(1);
    plain.canvasWidth = 0;
    AddOrReplaceTransitionPreviewSlideState(plain);
    EXPECT_EQ(plain.canvasWidth, 0u);
    // The slide scene raises a width of 0 to 1, while the canvas width of the state itself stays
    // untouched.
    EXPECT_EQ(plain.scenes[0].width, 1u);
    EXPECT_EQ(plain.scenes[0].height, 1080u);
}

} // namespace
