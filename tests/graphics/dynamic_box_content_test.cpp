/*
 * Draws a 16 x 8 box through RenderDynamicBoxContent and checks the pixels, texture records and
 * per-source state it leaves behind. The fixture's Render fills a small texture with one colour,
 * hands it over with an identity, a revision and a time in seconds, waits for the GPU and reads
 * the box output back. Calls on one backend build on each other: a changed identity can start a
 * transition from the old picture, while a changed revision alone refits the new one. Tests that
 * need a clean start inside a loop build a new backend.
 */
#include "foundation/core/CityHash.h"
#include "foundation/image/PngWriter.h"
#include "tests/graphics/support/BackendFixture.h"
#include "tests/graphics/support/FilterNodeBuilders.h"
#include "tests/graphics/support/SourceSettingBuilders.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Orvex::Native::Graphics;
using namespace Orvex::Tests::Graphics;

namespace
{

// The probes at columns 2 and 13 lie well to each side of the middle, column 8, where the edge of
// a half-finished slide falls.
constexpr std::uint32_t kBoxWidth = 16;
constexpr std::uint32_t kBoxHeight = 8;
using Bgra = std::array<std::uint8_t, 4>;
// Bytes run blue, green, red, alpha, so red has its 255 in the third place.
constexpr Bgra kRed{0, 0, 255, 255};
constexpr Bgra kGreen{0, 255, 0, 255};
constexpr Bgra kBlue{255, 0, 0, 255};

const std::wstring kOutput = L"box\x1Fimage";
// The literal is split after \x1F because a hex escape takes in all hex digits that follow, and
// the "c" of "content" is one. kOutput can stay in one piece since "i" is not a hex digit.
const std::wstring kFrom = kOutput + L"\x1F" L"content-transition-from";
const std::wstring kTo = kOutput + L"\x1F" L"content-transition-to";

// A box source whose content changes slide in from the left over `durationMs`.
SceneRenderSource BoxSource(std::int64_t durationMs, std::int64_t kind = 4)
{
    SceneRenderSource source;
    source.id = L"box";
    source.name = L"Box";
    // The duration is in milliseconds while Render takes seconds: 1000 with a start at 10.0 ends
    // at 11.0. The tests use kind 4 for the slide, 7 for the fade through a colour and 8 for the
    // luma wipe.
    source.settings = {Int(L"__orvexRuntimeContentTransitionDurationMs", durationMs),
                       Int(L"__orvexRuntimeContentTransitionKind", kind)};
    return source;
}

GeneratedSources::DynamicBoxPlan BoxPlan(std::uint32_t width = kBoxWidth, std::uint32_t height = kBoxHeight)
{
    GeneratedSources::DynamicBoxPlan plan;
    plan.Width = width;
    plan.Height = height;
    plan.Stretch = L"fill";
    return plan;
}

class CountingObserver : public SourceContentObserver
{
public:
    // Repeats are kept, so the list shows how often the observer was called as well as with what.
    void ContentShown(std::uint64_t content) override { shown.push_back(content); }
    std::vector<std::uint64_t> shown;
};

} // namespace

class DynamicBoxContentTest : public BackendTest
{
protected:
    // Renders the box for content of one colour and returns its output picture.
    std::vector<std::uint8_t> Render(const SceneRenderSource& source, Bgra color, const std::wstring& identity,
                                     std::uint64_t revision, double time,
                                     const GeneratedSources::DynamicBoxPlan& plan = BoxPlan())
    {
        // The content is 8 x 4, half the box in each direction, so a full box proves that the
        // picture was scaled.
        SourceTextureResource content = TextureResource(SolidTexture(8, 4, color));
        content.contentRevision = revision;
        auto frame = FrameTarget(4, 4);
        backend->RenderDynamicBoxContent(*device, *frame, kOutput, source, content, plan, identity, revision, time);
        // The GPU work has to be finished before the read-back, or the bytes could be those from
        // before the draw.
        CommitAndWait(*frame);
        return Output().Texture()->ReadBack();
    }

    // Looked up anew on each call, since several tests replace the backend. at() throws if the box
    // has not been drawn yet.
    const SourceTextureResource& Output() { return backend->SourceTextures().at(kOutput); }
    const MetalSceneRendererBackend::DynamicContentState& State()
    {
        // The state is kept under the source id, not under the longer key of the output texture.
        return backend->DynamicContentStates().at(L"box");
    }
};

TEST_F(DynamicBoxContentTest, TheFirstContentIsFittedStraightIntoTheOutput)
{
    const auto pixels = Render(BoxSource(1000), kRed, L"a", 3, 0.0);
    // The two probes sit one pixel in from opposite corners, so a picture fitted to a part of the
    // box would fail one of them.
    EXPECT_TRUE(NearPixel(Pixel(pixels, kBoxWidth, 1, 1), kRed));
    EXPECT_TRUE(NearPixel(Pixel(pixels, kBoxWidth, 14, 6), kRed));
    EXPECT_EQ(Output().width, kBoxWidth);
    EXPECT_EQ(Output().height, kBoxHeight);
    EXPECT_EQ(Output().contentRevision, 3U);
    EXPECT_EQ(Output().textureIdentity, 3U);
    EXPECT_TRUE(Output().blendHint);
    EXPECT_FALSE(State().transitioning);
    EXPECT_EQ(State().contentIdentity, L"a");
    EXPECT_FALSE(backend->SourceTextures().contains(kFrom)) << "the first content never transitions";
}

TEST_F(DynamicBoxContentTest, ANewContentSlidesInFromASnapshotOfTheBoxUntilTheTransitionEnds)
{
    const SceneRenderSource source = BoxSource(1000);
    // Drawn at 5.0 so that the start time checked below can come from the change at 10.0 and not
    // from the first picture.
    Render(source, kRed, L"a", 1, 5.0);

    // At the change the outgoing picture is the whole box.
    auto pixels = Render(source, kGreen, L"b", 2, 10.0);
    ASSERT_TRUE(backend->SourceTextures().contains(kFrom));
    EXPECT_TRUE(State().transitioning);
    EXPECT_DOUBLE_EQ(State().transitionStart, 10.0);
    EXPECT_TRUE(NearPixel(Pixel(pixels, kBoxWidth, 2, 4), kRed));
    EXPECT_TRUE(NearPixel(Pixel(pixels, kBoxWidth, 13, 4), kRed));
    // The snapshot keeps the revision of the output it was taken from, that of the red picture.
    EXPECT_EQ(backend->SourceTextures().at(kFrom).contentRevision, 1U);

    // Halfway the incoming picture fills the left half.
    pixels = Render(source, kGreen, L"b", 2, 10.5);
    // Half of the one second has passed, so the edge stands at 0.5 * 16 = column 8: column 2 is
    // green and column 13 still red.
    EXPECT_TRUE(NearPixel(Pixel(pixels, kBoxWidth, 2, 4), kGreen));
    EXPECT_TRUE(NearPixel(Pixel(pixels, kBoxWidth, 13, 4), kRed));
    // 2 ^ 500000 is 500002, which differs from the content's own revision 2, so whoever compares
    // revisions sees a change although the content stayed the same.
    EXPECT_EQ(Output().contentRevision, 2U ^ 500000U) << "every transition frame is new content";
    EXPECT_TRUE(backend->SourceTextures().at(kTo).contentRevision == 2U);

    // At the end the content is fitted straight into the output again.
    pixels = Render(source, kGreen, L"b", 2, 11.0);
    // An elapsed time equal to the duration already counts as finished, and the output goes back
    // to the plain revision 2.
    EXPECT_FALSE(State().transitioning);
    EXPECT_TRUE(NearPixel(Pixel(pixels, kBoxWidth, 13, 4), kGreen));
    EXPECT_EQ(Output().contentRevision, 2U);
}

TEST_F(DynamicBoxContentTest, AChangeCutsWhenThereIsNothingToTransitionFrom)
{
    struct Case
    {
        const char* name;
        std::int64_t duration;
        GeneratedSources::DynamicBoxPlan secondPlan;
    };
    // The first case has the same size but no time to transition in. The second has the time, but
    // the old 16 x 8 output does not match the new 8 x 8 box.
    const Case cases[] = {
        {"no duration", 0, BoxPlan()},
        {"a resized box", 1000, BoxPlan(8, 8)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Without a new backend the red picture of the second case would itself be a change from
        // the green one before it.
        backend = std::make_unique<MetalSceneRendererBackend>(kClear);
        const SceneRenderSource source = BoxSource(c.duration);
        Render(source, kRed, L"a", 1, 0.0);
        const auto pixels = Render(source, kGreen, L"b", 2, 0.0, c.secondPlan);
        EXPECT_FALSE(State().transitioning);
        EXPECT_FALSE(backend->SourceTextures().contains(kFrom)) << "no snapshot taken";
        // The row length must be that of the second plan. Reading the 8 pixel wide output with a
        // row length of 16 would look up the wrong pixel.
        EXPECT_TRUE(NearPixel(Pixel(pixels, c.secondPlan.Width, 1, 1), kGreen));
        EXPECT_EQ(Output().width, c.secondPlan.Width);
    }
}

TEST_F(DynamicBoxContentTest, ATimeBeforeTheStartOrNotANumberShowsTheOutgoingPicture)
{
    // 9.0 lies a second before the start at 10.0, which unclamped would give a progress of -1.
    // Comparisons with NaN are false, so it must neither end the transition nor reach the slide
    // position.
    for (const double time : {9.0, std::numeric_limits<double>::quiet_NaN()})
    {
        SCOPED_TRACE(time);
        backend = std::make_unique<MetalSceneRendererBackend>(kClear);
        const SceneRenderSource source = BoxSource(1000);
        Render(source, kRed, L"a", 1, 0.0);
        Render(source, kGreen, L"b", 2, 10.0);
        const auto pixels = Render(source, kGreen, L"b", 2, time);
        EXPECT_TRUE(State().transitioning);
        EXPECT_TRUE(NearPixel(Pixel(pixels, kBoxWidth, 2, 4), kRed));
        EXPECT_TRUE(NearPixel(Pixel(pixels, kBoxWidth, 13, 4), kRed));
    }
}

TEST_F(DynamicBoxContentTest, ASteadyBoxIsNotRedrawnAndANewRevisionRefitsItOnce)
{
    const SceneRenderSource source = BoxSource(1000);
    Render(source, kRed, L"a", 1, 0.0);
    // Kept so that the next call can be shown to leave the same target in place.
    const auto target = Output().outputTarget;
    // A different picture under the same revision is not looked at.
    auto pixels = Render(source, kBlue, L"a", 1, 1.0);
    // Identity and revision both match the last call, so the blue texture is ignored. A caller
    // that changes the pixels must change the revision too.
    EXPECT_TRUE(NearPixel(Pixel(pixels, kBoxWidth, 4, 4), kRed));
    EXPECT_EQ(Output().outputTarget, target);

    pixels = Render(source, kBlue, L"a", 2, 2.0);
    EXPECT_TRUE(NearPixel(Pixel(pixels, kBoxWidth, 4, 4), kBlue));
    EXPECT_EQ(Output().contentRevision, 2U);
    EXPECT_FALSE(State().transitioning) << "the same identity never transitions";
}

TEST_F(DynamicBoxContentTest, TheContentObserverHearsTheContentHashOnEveryCall)
{
    SceneRenderSource source = BoxSource(0);
    auto observer = std::make_shared<CountingObserver>();
    source.contentObserver = observer;
    Render(source, kRed, L"first", 1, 0.0);
    Render(source, kRed, L"first", 1, 0.1);
    Render(source, kGreen, L"second", 2, 0.2);
    // The observer gets the hash of the identity text, and the second call reports it again
    // although nothing changed.
    const std::vector<std::uint64_t> expected{Orvex::Native::Core::TextHash64(std::wstring_view(L"first")),
                                              Orvex::Native::Core::TextHash64(std::wstring_view(L"first")),
                                              Orvex::Native::Core::TextHash64(std::wstring_view(L"second"))};
    EXPECT_EQ(observer->shown, expected);
}

TEST_F(DynamicBoxContentTest, AMissingOutgoingPictureMidTransitionFailsAndKeepsTheOutput)
{
    const SceneRenderSource source = BoxSource(1000);
    Render(source, kRed, L"a", 1, 0.0);
    Render(source, kGreen, L"b", 2, 10.0);
    // Takes away the snapshot that the slide still needs at 10.5, half way through.
    backend->SourceTextures().erase(kFrom);
    const std::uint64_t before = Output().contentRevision;
    SourceTextureResource content = TextureResource(SolidTexture(8, 4, kGreen));
    auto frame = FrameTarget(4, 4);
    EXPECT_THROW(backend->RenderDynamicBoxContent(*device, *frame, kOutput, source, content, BoxPlan(), L"b", 2, 10.5),
                 std::out_of_range);
    // The frame can still be committed after the exception, and the encoder must not stay active,
    // since a later frame has to be able to begin on it.
    CommitAndWait(*frame);
    EXPECT_EQ(Output().contentRevision, before);
    EXPECT_FALSE(backend->Encoder(*device).Active());
}

TEST_F(DynamicBoxContentTest, RemovingTheSourceForgetsItsContentState)
{
    Render(BoxSource(1000), kRed, L"a", 1, 0.0);
    ASSERT_EQ(backend->DynamicContentStates().size(), 1U);
    backend->RemoveSourceTexture(L"box");
    EXPECT_TRUE(backend->DynamicContentStates().empty());
}

TEST_F(DynamicBoxContentTest, ADynamicMotionFilterSeesTheContentAndStaysActiveWhileTheBoxTransitions)
{
    SceneRenderSource source = BoxSource(1000);
    source.filters = {FilterNode(L"orvex_dynamic_motion", {})};
    Render(source, kRed, L"a", 1, 0.0);
    // This is the same hash of the identity text that a content observer receives.
    EXPECT_EQ(Output().dynamicMotion.Content, Orvex::Native::Core::TextHash64(std::wstring_view(L"a")));
    EXPECT_FALSE(Output().dynamicMotion.AlwaysActive);
    EXPECT_TRUE(Output().dynamicMotion.MotionEnabled);
    Render(source, kGreen, L"b", 2, 1.0);
    EXPECT_EQ(Output().dynamicMotion.Content, Orvex::Native::Core::TextHash64(std::wstring_view(L"b")));
    // Time 1.0 is the moment of the change, so the flag is set from the first frame of the
    // transition on.
    EXPECT_TRUE(Output().dynamicMotion.AlwaysActive);

    // Without the filter the output carries no motion content.
    backend = std::make_unique<MetalSceneRendererBackend>(kClear);
    Render(BoxSource(1000), kRed, L"a", 1, 0.0);
    EXPECT_EQ(Output().dynamicMotion.Content, 0U);
}

TEST_F(DynamicBoxContentTest, AFadeToColourCoversTheOutgoingPictureWithTheColour)
{
    // Fade to black with the switch at the middle: a quarter in, the black cover is at
    // half its opacity over the outgoing red.
    const SceneRenderSource source = BoxSource(1000, 7);
    Render(source, kRed, L"a", 1, 0.0);
    Render(source, kGreen, L"b", 2, 1.0);
    const auto pixels = Render(source, kGreen, L"b", 2, 1.25);
    // At 0.25 of the way to a switch at 0.5 the cover is at 0.25 / 0.5 = 0.5, which leaves 255 *
    // 0.5 = 127.5 of the red. The tolerance of 2 takes up rounding.
    EXPECT_TRUE(NearPixel(Pixel(pixels, kBoxWidth, 8, 4), {0, 0, 128, 255}, 2));
}

TEST_F(DynamicBoxContentTest, ALumaWipeRevealsTheIncomingPictureThroughItsPattern)
{
    Orvex::Tests::TemporaryFolder folder;
    // A custom pattern: a left-to-right ramp of grey.
    std::vector<std::byte> ramp;
    for (std::uint32_t y = 0; y < kBoxHeight; ++y)
    {
        for (std::uint32_t x = 0; x < kBoxWidth; ++x)
        {
            // 255 / 15 is exactly 17, so the columns run 0, 17, 34 and so on up to 255.
            const auto grey = static_cast<std::byte>(x * 255 / (kBoxWidth - 1));
            ramp.insert(ramp.end(), {grey, grey, grey, std::byte{255}});
        }
    }
    const auto rampPath = folder.Path() / "ramp.png";
    ASSERT_TRUE(Orvex::Native::Core::Image::WriteBgra8Atomically(rampPath, ramp, kBoxWidth, kBoxHeight, kBoxWidth * 4)
                    .succeeded);
    for (const bool custom : {false, true})
    {
        SCOPED_TRACE(custom ? "custom pattern" : "built-in pattern");
        backend = std::make_unique<MetalSceneRendererBackend>(kClear);
        SceneRenderSource source = BoxSource(1000, 8);
        if (custom)
        {
            // Pattern 100 selects the image at the given path. Without these two settings the
            // built-in pattern is used.
            source.settings.push_back(Int(L"__orvexRuntimeContentTransitionLumaPattern", 100));
            source.settings.push_back(Text(L"__orvexRuntimeContentTransitionLumaCustomImagePath", rampPath.wstring()));
        }
        Render(source, kRed, L"a", 1, 0.0);
        auto pixels = Render(source, kGreen, L"b", 2, 1.0);
        for (std::uint32_t x = 0; x < kBoxWidth; ++x)
        {
            EXPECT_TRUE(NearPixel(Pixel(pixels, kBoxWidth, x, 4), kRed, 2)) << "at the start, column " << x;
        }
        pixels = Render(source, kGreen, L"b", 2, 1.5);
        // Pixels are counted rather than probed because the built-in pattern need not split the
        // box at a known place. Blended pixels on a soft edge count for neither colour.
        std::size_t red = 0, green = 0;
        for (std::uint32_t y = 0; y < kBoxHeight; ++y)
        {
            for (std::uint32_t x = 0; x < kBoxWidth; ++x)
            {
                const Bgra p = Pixel(pixels, kBoxWidth, x, y);
                red += NearPixel(p, kRed, 8) ? 1 : 0;
                green += NearPixel(p, kGreen, 8) ? 1 : 0;
            }
        }
        EXPECT_GT(red, 0U) << "halfway part of the box still shows the outgoing picture";
        EXPECT_GT(green, 0U) << "and part the incoming one";
        if (custom)
        {
            EXPECT_NE(backend->StaticAssets().Find(rampPath.wstring(), false, 0), nullptr);
            // The ramp wipes by columns: whole columns change together.
            for (std::uint32_t x = 0; x < kBoxWidth; ++x)
            {
                // The ramp has equal rows, so the first and last row must match exactly, even in
                // columns that are partly blended.
                EXPECT_EQ(Pixel(pixels, kBoxWidth, x, 0), Pixel(pixels, kBoxWidth, x, kBoxHeight - 1)) << x;
            }
        }
    }
}
