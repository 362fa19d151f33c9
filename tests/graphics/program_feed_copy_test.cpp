/*
 * Checks where a transfer copy or a plain upload replaces a draw, and that the pixels stay the
 * same. The first fixture renders a feed from a prepared program picture and counts passes, draws
 * and copied frames around that one render. The second sends CPU frames through a source sink and
 * looks at the picture the backend keeps for the source, either the upload itself or the output of
 * a conversion. In both, a frame in RGBA order, which has to be drawn, serves as the reference for
 * the shortcut.
 */
#include "runtime/graphics/backend/SourceTextureResource.h"
#include "runtime/graphics/SourceFrameCache.h"
#include "runtime/graphics/SourceVideoSink.h"
#include "tests/graphics/support/BackendFixture.h"
#include "tests/graphics/support/LayeredScene.h"
#include "tests/graphics/support/SceneStateBuilders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace Orvex::Native::Graphics;
using namespace Orvex::Tests::Graphics;
namespace Gpu = Orvex::Platform::Gpu;

namespace
{

constexpr std::uint32_t kWidth = 16;
constexpr std::uint32_t kHeight = 8;

// Every pixel different, with alphas from clear to opaque and colour above alpha, so a
// blend, a premultiply, a swizzle or a neighbour's sample changes some byte.
std::vector<std::uint8_t> ProgramBytes()
{
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t y = 0; y < kHeight; ++y)
    {
        for (std::uint32_t x = 0; x < kWidth; ++x)
        {
            bytes.push_back(static_cast<std::uint8_t>(x * 16 + y));
            bytes.push_back(static_cast<std::uint8_t>(255 - x * 13));
            bytes.push_back(static_cast<std::uint8_t>(y * 31 + x));
            // The alpha rises by 2 with each pixel, from 0 to 254. The first pixel has alpha 0 and
            // a green of 255, so a premultiply or a blend would visibly change it.
            bytes.push_back(static_cast<std::uint8_t>((x + y * kWidth) * 2));
        }
    }
    return bytes;
}

// Converts between BGRA and RGBA in either direction, because swapping twice restores the bytes.
std::vector<std::uint8_t> SwappedRedAndBlue(std::vector<std::uint8_t> bytes)
{
    for (std::size_t at = 0; at + 3 < bytes.size(); at += 4)
    {
        std::swap(bytes[at], bytes[at + 2]);
    }
    return bytes;
}

// The three counts are differences over a single render, not the running totals of the device and
// the encoder.
struct Rendered
{
    std::vector<std::uint8_t> pixels;
    std::uint64_t renderPasses = 0;
    std::uint64_t draws = 0;
    std::uint64_t copiedFrames = 0;
};

// The program feed drawn from a composed program picture, as an output's capture draws it.
class ProgramFeedCopy : public BackendTest
{
protected:
    // The defaults describe a feed that is copied: target and program agree in size and format,
    // and the transform is left as constructed. Each refused case departs from this.
    struct Case
    {
        std::uint32_t displayKind = 2;
        std::uint32_t feedKind = 2;
        std::uint32_t width = kWidth;
        std::uint32_t height = kHeight;
        std::uint32_t format = Gpu::kPixelFormatBGRA8Unorm;
        GraphicsOutputTransform transform;
        std::uint32_t flags = 0;
        bool empty = false;
    };

    // Makes the program picture straight from bytes, without running a composition, so a failure
    // here points to the feed and not to how its input was made.
    std::shared_ptr<SourceTextureResource> Program(const Case& c)
    {
        auto texture = Gpu::Texture::Create(device->Device(), Gpu::kPixelFormatBGRA8Unorm, kWidth, kHeight,
                                            Gpu::kTextureUsageShaderRead, Gpu::StorageMode::Private);
        // Rows are 64 bytes long, four for each of the 16 pixels.
        EXPECT_TRUE(texture->Replace(ProgramBytes(), kWidth * 4));
        auto program = std::make_shared<SourceTextureResource>(TextureResource(std::move(texture)));
        // As the composition leaves it.
        program->blendHint = true;
        program->flags = c.flags;
        program->empty = c.empty;
        return program;
    }

    // Renders one feed and reads the target back. The counters are read directly before and after,
    // so work done while the program was being prepared is not counted.
    Rendered Render(const Case& c)
    {
        // The scene is empty, so the expected pixels can come from nothing but the program
        // picture. It exists for the scene feed, which has to name a scene.
        SceneRenderState state = StateWith({}, {Scene(L"main", {})});
        DisplayFeedDescriptor feed;
        feed.kind = c.feedKind;
        if (c.feedKind == 3)
        {
            feed.sceneId = L"main";
        }
        const std::shared_ptr<SourceTextureResource> program = Program(c);
        auto target = FrameTarget(c.width, c.height, c.format);
        FrameEncoder& encoder = backend->Encoder(*device);
        const Gpu::DeviceActivity before = device->Device()->Activity();
        const std::uint64_t copiedBefore = encoder.CopiedFrames();
        // The transform is passed in every case, including those that leave it at its defaults, so
        // a pointer being present must not be enough to prevent the copy.
        const DisplayRenderState plan =
            backend->RenderDisplayFeed(*device, *target, c.width, c.height, c.displayKind, feed, state, nullptr,
                                       nullptr, nullptr, 1.0, program, &c.transform);
        EXPECT_TRUE(plan.Resolved);
        // A copy has to mark the target complete just as a draw does.
        EXPECT_TRUE(target->ContentComplete());
        // Waits for the GPU, since the target's bytes are read right after this.
        CommitAndWait(*target);
        const Gpu::DeviceActivity after = device->Device()->Activity();
        return {target->Texture()->ReadBack(), after.renderPasses - before.renderPasses, after.draws - before.draws,
                encoder.CopiedFrames() - copiedBefore};
    }
};

TEST_F(ProgramFeedCopy, AWholeSameFormatProgramIsCopiedWithThePixelsItsDrawGives)
{
    // An output and a display showing the program picture 1:1 take it by a transfer copy.
    for (const std::uint32_t displayKind : {2u, 1u, 3u})
    {
        Case c;
        c.displayKind = displayKind;
        const Rendered copied = Render(c);
        EXPECT_EQ(copied.copiedFrames, 1u) << displayKind;
        EXPECT_EQ(copied.renderPasses, 0u) << displayKind;
        EXPECT_EQ(copied.draws, 0u) << displayKind;
        // Every byte has to survive, including the colour of pixels whose alpha is 0.
        EXPECT_EQ(copied.pixels, ProgramBytes()) << displayKind;
    }

    // The same feed drawn (the target's byte order differs, so it cannot be copied): the
    // draw gives these very bytes in its own order.
    Case drawn;
    drawn.format = Gpu::kPixelFormatRGBA8Unorm;
    const Rendered reference = Render(drawn);
    EXPECT_EQ(reference.copiedFrames, 0u);
    EXPECT_EQ(reference.renderPasses, 1u);
    EXPECT_GE(reference.draws, 1u);
    // The draw wrote RGBA, so its bytes are swapped before they are compared with a newly copied
    // picture. Equality here is what allows the copy to replace the draw.
    EXPECT_EQ(SwappedRedAndBlue(reference.pixels), Render(Case{}).pixels);
}

TEST_F(ProgramFeedCopy, AFeedJustOutsideTheCopyStillDraws)
{
    Case transform;
    // The content has the size of the target, so this stretch would move no pixel, yet an enabled
    // transform still has to go through the draw.
    transform.transform.enabled = true;
    transform.transform.id = L"stretch";
    transform.transform.contentWidth = kWidth;
    transform.transform.contentHeight = kHeight;
    transform.transform.scaleMode = 3;
    Case smaller;
    // Half of each side, 8 x 4, so the program has to be scaled down.
    smaller.width = kWidth / 2;
    smaller.height = kHeight / 2;
    Case wider;
    // Two pixels more in one direction, with the height still equal: a check of the height alone
    // would let this through.
    wider.width = kWidth + 2;
    Case otherFormat;
    otherFormat.format = Gpu::kPixelFormatRGBA8Unorm;
    Case previewOfPreview; // fitted, with the preview's overlay
    previewOfPreview.displayKind = 1;
    previewOfPreview.feedKind = 1;
    Case effectShader;
    // The program's size and format still match; the flag on the picture is the one difference
    // from the copied case.
    effectShader.flags = kSourceTextureFastShader;
    Case empty;
    empty.empty = true;
    Case sceneFeed;
    sceneFeed.feedKind = 3;

    const struct
    {
        const char* name;
        Case c;
    } cases[] = {
        {"an output transform", transform},
        {"a smaller target", smaller},
        {"a wider target", wider},
        {"another target format", otherFormat},
        {"a preview of the preview", previewOfPreview},
        {"a program drawn by the source shader", effectShader},
        {"an empty program", empty},
        {"a scene feed", sceneFeed},
    };
    for (const auto& [name, c] : cases)
    {
        const Rendered rendered = Render(c);
        EXPECT_EQ(rendered.copiedFrames, 0u) << name;
        // Exactly one pass: the draw takes the place of the copy and adds no intermediate step.
        EXPECT_EQ(rendered.renderPasses, 1u) << name;
        EXPECT_GE(rendered.draws, 1u) << name;
    }
}

// Tests the encoder's own rules, below the decision of when to copy. A refused source throws
// before anything is opened, and an open copy frame rejects draws.
TEST_F(ProgramFeedCopy, ACopyFrameTakesOnlyASourceOfItsTargetsSizeAndFormatAndNoDraws)
{
    FrameEncoder& encoder = backend->Encoder(*device);
    auto target = FrameTarget(kWidth, kHeight);
    // Varies just size and format; usage and storage stay the same, so a refusal can come from
    // nothing else.
    const auto texture = [&](std::uint32_t width, std::uint32_t height, std::uint32_t format) {
        return Gpu::Texture::Create(device->Device(), format, width, height, Gpu::kTextureUsageShaderRead,
                                    Gpu::StorageMode::Private);
    };
    const struct
    {
        const char* name;
        std::shared_ptr<Gpu::Texture> source;
    } refused[] = {
        {"no source", nullptr},
        {"narrower", texture(kWidth - 1, kHeight, Gpu::kPixelFormatBGRA8Unorm)},
        {"taller", texture(kWidth, kHeight + 1, Gpu::kPixelFormatBGRA8Unorm)},
        {"another format", texture(kWidth, kHeight, Gpu::kPixelFormatRGBA8Unorm)},
    };
    for (const auto& [name, source] : refused)
    {
        EXPECT_EQ(ThrownBy([&] { encoder.BeginCopy(*target, source); }).message,
                  "The Metal compositor copy is invalid.")
            << name;
        // The failed start must leave the encoder idle, or the next BeginCopy on it would meet a
        // frame that is still open.
        EXPECT_FALSE(encoder.Active()) << name;
    }

    encoder.BeginCopy(*target, texture(kWidth, kHeight, Gpu::kPixelFormatBGRA8Unorm));
    // The target counts as complete after Submit and not when the copy begins.
    EXPECT_FALSE(target->ContentComplete());
    CompositorDrawRequest draw;
    draw.shader = kSolidColorPixelShader;
    // The rejected draw leaves the copy frame open, so the Submit that follows can still finish
    // it.
    EXPECT_EQ(ThrownBy([&] { encoder.Draw(draw); }).message, "The Metal compositor draw request is invalid.");
    encoder.Submit();
    EXPECT_TRUE(target->ContentComplete());
    CommitAndWait(*target);
}

// A source's CPU frame of the given format, converted into the source's picture.
class SourceFrameConversion : public BackendTest
{
protected:
    // Filled anew for each submitted frame, so it describes the last one.
    struct Converted
    {
        std::vector<std::uint8_t> pixels;
        std::uint64_t copiedFrames = 0;
        // The picture is the uploaded plane itself, with no conversion output.
        bool upload = false;
    };

    struct Frame
    {
        OrvexRuntimePixelFormat format;
        std::vector<std::uint8_t> bytes;
        OrvexRuntimeColorRange range = ORVEX_RUNTIME_COLOR_RANGE_FULL;
    };

    // The short form for a single frame; it runs through the same steps as a sequence of one.
    Converted Convert(OrvexRuntimePixelFormat format, const std::vector<std::uint8_t>& bytes,
                      OrvexRuntimeColorRange range = ORVEX_RUNTIME_COLOR_RANGE_FULL)
    {
        return ConvertInTurn({{format, bytes, range}});
    }

    // The frames handed to one source one after another, each shown in a frame of its
    // own; the source's picture after the last.
    Converted ConvertInTurn(const std::vector<Frame>& frames)
    {
        // A backend of its own, so no earlier picture of the source can stand in.
        backend = std::make_unique<MetalSceneRendererBackend>(kClear);
        // Cache and sink live through the whole sequence, so later frames meet the textures that
        // earlier ones left. That is what the test of alternating formats depends on.
        SourceFrameCache cache;
        auto sink = cache.CreateVideoSink(L"clip", 2, nullptr);
        SceneRenderState state = LayeredSceneState(kWidth, kHeight, {LayerFrameSource(L"clip")}, 1.0);
        DisplayFeedDescriptor feed;
        // The feed shows the source by its id. The same id has to be used for the sink and in the
        // scene state, or the frames would not reach the picture being shown.
        feed.kind = 4;
        feed.sourceId = L"clip";
        feed.layoutId = kLayeredLayout;
        FrameEncoder& encoder = backend->Encoder(*device);
        Converted converted;
        for (std::size_t i = 0; i < frames.size(); ++i)
        {
            // Frames are numbered from 1 and rise by one. The stride assumes four bytes a pixel,
            // which holds for the BGRA, RGBA and BGRX frames used here.
            EXPECT_EQ(SubmitCpuFrame(static_cast<SourceVideoSink&>(*sink), frames[i].format, kWidth, kHeight,
                                     {frames[i].bytes}, {kWidth * 4}, i + 1, frames[i].range),
                      0u);
            auto target = FrameTarget(kWidth, kHeight);
            const std::uint64_t copiedBefore = encoder.CopiedFrames();
            EXPECT_TRUE(backend
                            ->RenderDisplayFeed(*device, *target, kWidth, kHeight, 2, feed, state, &cache, nullptr,
                                                nullptr, 1.0, nullptr, nullptr)
                            .Resolved);
            CommitAndWait(*target);
            // Cleared before the search below, so that its check for empty pixels detects a second
            // picture in this round and not the result of the round before.
            converted = Converted{};
            converted.copiedFrames = encoder.CopiedFrames() - copiedBefore;
            for (const auto& [key, resource] : backend->SourceTextures())
            {
                if (resource.Texture())
                {
                    EXPECT_TRUE(converted.pixels.empty()) << "one source picture";
                    converted.pixels = resource.Texture()->ReadBack();
                    // A conversion draws into an output target, so its absence shows that the
                    // uploaded plane is used directly.
                    converted.upload = resource.outputTarget == nullptr;
                }
            }
        }
        return converted;
    }
};

TEST_F(SourceFrameConversion, AFullRangeBgraFrameIsItsUploadWithThePixelsItsConversionGives)
{
    const Converted uploaded = Convert(ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, ProgramBytes());
    EXPECT_TRUE(uploaded.upload);
    // No copy is counted either: the upload is used as it is, which differs from uploading it and
    // then copying it.
    EXPECT_EQ(uploaded.copiedFrames, 0u);
    EXPECT_EQ(uploaded.pixels, ProgramBytes());

    // The same picture as RGBA bytes has to be converted by a draw, into the same pixels.
    const Converted drawn = Convert(ORVEX_RUNTIME_PIXEL_FORMAT_RGBA8, SwappedRedAndBlue(ProgramBytes()));
    EXPECT_FALSE(drawn.upload);
    EXPECT_EQ(drawn.copiedFrames, 0u);
    EXPECT_EQ(drawn.pixels, uploaded.pixels);
}

TEST_F(SourceFrameConversion, BgraFramesThatTheConversionChangesAreStillDrawn)
{
    // Without alpha: the fourth byte becomes opaque.
    const Converted opaque = Convert(ORVEX_RUNTIME_PIXEL_FORMAT_BGRX8, ProgramBytes());
    EXPECT_FALSE(opaque.upload);
    EXPECT_EQ(opaque.copiedFrames, 0u);
    // Colour bytes stay as they are even where the alpha was 0, so the missing alpha is filled in
    // and does not scale the colour.
    std::vector<std::uint8_t> expected = ProgramBytes();
    for (std::size_t at = 3; at < expected.size(); at += 4)
    {
        expected[at] = 255;
    }
    EXPECT_EQ(opaque.pixels, expected);

    // Limited range: 16 becomes black and 235 white, alpha stays.
    std::vector<std::uint8_t> levels;
    for (std::uint32_t i = 0; i < kWidth * kHeight; ++i)
    {
        // The row length is even, so pixel (0, 0) is dark and pixel (1, 0) is light. Expanding the
        // range with (value - 16) x 255 / 219 gives 0 for 16 and 255 for 235.
        const std::uint8_t value = i % 2 == 0 ? 16 : 235;
        levels.insert(levels.end(), {value, value, value, 200});
    }
    const Converted limited = Convert(ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, levels, ORVEX_RUNTIME_COLOR_RANGE_LIMITED);
    EXPECT_FALSE(limited.upload);
    EXPECT_EQ(limited.copiedFrames, 0u);
    // Stops the test on a wrong size, because the two lookups below index into the pixels.
    ASSERT_EQ(limited.pixels.size(), levels.size());
    EXPECT_EQ(Pixel(limited.pixels, kWidth, 0, 0), (std::array<std::uint8_t, 4>{0, 0, 0, 200}));
    EXPECT_EQ(Pixel(limited.pixels, kWidth, 1, 0), (std::array<std::uint8_t, 4>{255, 255, 255, 200}));
}

TEST_F(SourceFrameConversion, ASourceTurningBetweenConvertedAndUploadedFramesShowsEachNewPicture)
{
    const std::vector<std::uint8_t> bgra = ProgramBytes();
    std::vector<std::uint8_t> other = ProgramBytes();
    // Reversing the whole byte list gives a second picture of the same size. It also moves alpha
    // bytes into colour places, so the two pictures are easy to tell apart.
    std::reverse(other.begin(), other.end());
    // Each case shows two frames through one source and expects the second. The danger in a change
    // of kind is an old conversion output that hides the new upload, or an old upload that is
    // taken for the converted picture.
    const struct
    {
        const char* name;
        std::vector<Frame> frames;
        std::vector<std::uint8_t> expected;
        bool upload;
    } cases[] = {
        {"converted, then its own upload",
         {{ORVEX_RUNTIME_PIXEL_FORMAT_RGBA8, SwappedRedAndBlue(other)}, {ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, bgra}},
         bgra,
         true},
        {"its own upload, then converted",
         {{ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, bgra}, {ORVEX_RUNTIME_PIXEL_FORMAT_RGBA8, SwappedRedAndBlue(other)}},
         other,
         false},
        {"two uploads of one shape",
         {{ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, other}, {ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, bgra}},
         bgra,
         true},
    };
    for (const auto& c : cases)
    {
        const Converted last = ConvertInTurn(c.frames);
        // The route is checked as well as the pixels, since a source could show the right picture
        // and still have gone through a needless conversion.
        EXPECT_EQ(last.upload, c.upload) << c.name;
        EXPECT_EQ(last.pixels, c.expected) << c.name;
    }
}

} // namespace
