// A render thread drawing the same scene frame after frame: after its first frames,
// every frame is one submission, with no device memory allocated and nothing read back
// to the CPU, whether the layers hold still pictures or receive new ones every frame;
// and it records only the work the frame needs: pictures that did not change are
// neither uploaded nor converted again.

#include "foundation/image/PngWriter.h"
#include "tests/graphics/support/BackendFixture.h"
#include "tests/graphics/support/LayeredScene.h"
#include "tests/support/TemporaryFolder.h"

#include <functional>
#include <span>
#include <string>
#include <vector>

using namespace Orvex::Native::Graphics;
using namespace Orvex::Tests::Graphics;
namespace Gpu = Orvex::Platform::Gpu;

namespace
{

constexpr std::uint32_t kWidth = 320;
constexpr std::uint32_t kHeight = 180;
constexpr double kOpacity = 0.7;

// Layer colours (BGRA, opaque) of layer i in frame f.
std::array<std::uint8_t, 4> LayerColour(std::size_t layer, std::uint64_t frame)
{
    return {static_cast<std::uint8_t>(20 + 23 * layer + (frame % 2) * 40), static_cast<std::uint8_t>(200 - 17 * layer),
            static_cast<std::uint8_t>(60 + 31 * layer), 255};
}

// Normal blending of opaque layers at an opacity over opaque black, on the CPU.
std::array<std::uint8_t, 4> Composed(std::size_t layers, std::uint64_t frame, bool changing)
{
    std::array<double, 3> colour{0, 0, 0};
    for (std::size_t i = 0; i < layers; ++i)
    {
        const auto layer = LayerColour(i, changing ? frame : 0);
        for (std::size_t c = 0; c < 3; ++c)
        {
            colour[c] = colour[c] * (1 - kOpacity) + layer[c] / 255.0 * kOpacity;
        }
    }
    return {static_cast<std::uint8_t>(std::lround(colour[0] * 255)),
            static_cast<std::uint8_t>(std::lround(colour[1] * 255)),
            static_cast<std::uint8_t>(std::lround(colour[2] * 255)), 255};
}

struct Activity
{
    std::uint64_t submissions = 0;
    std::uint64_t allocations = 0;
    std::uint64_t readbacks = 0;
    std::uint64_t renderPasses = 0;
    std::uint64_t draws = 0;
    std::uint64_t uploads = 0;
    bool operator==(const Activity&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Activity& activity)
{
    return out << activity.submissions << " submissions, " << activity.allocations << " allocations, "
               << activity.readbacks << " readbacks, " << activity.renderPasses << " render passes, " << activity.draws
               << " draws, " << activity.uploads << " uploads";
}

class SteadyFrameWork : public GraphicsDeviceTest
{
protected:
    Activity Since(const Gpu::DeviceActivity& before) const
    {
        const Gpu::DeviceActivity now = device->Device()->Activity();
        return {now.submissions - before.submissions,
                now.allocations - before.allocations,
                now.readbacks - before.readbacks,
                now.renderPasses - before.renderPasses,
                now.draws - before.draws,
                now.uploads - before.uploads};
    }
};

} // namespace

TEST_F(SteadyFrameWork, AfterWarmUpAFrameIsOneSubmissionThatRedoesNoWorkOfAnUnchangedPicture)
{
    constexpr std::size_t kLayers = 4;
    struct Case
    {
        const char* name;
        // New pictures every frame, else one set before the first frame only.
        bool changing;
        OrvexRuntimePixelFormat format;
        // Image sources: PNG files loaded once as static assets.
        bool images = false;
    };
    const std::vector<Case> cases{
        {"image sources loaded once", false, ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, true},
        {"still BGRA pictures handed over once", false, ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8},
        {"a new BGRA picture every frame", true, ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8},
        {"a new NV12 picture every frame, converted", true, ORVEX_RUNTIME_PIXEL_FORMAT_NV12},
    };
    // The program is composed in one pass (the clear colour fill and one draw per layer)
    // that the display, as large as the canvas, takes by a copy; a new picture adds the
    // upload of each of its planes, and an NV12 one a conversion pass of one draw (a BGRA
    // upload is its own picture).
    const auto expectedWork = [&](const Case& c) {
        const bool converted = c.format == ORVEX_RUNTIME_PIXEL_FORMAT_NV12;
        const std::uint64_t planes = converted ? 2 : 1;
        const std::uint64_t newPictures = c.changing ? kLayers : 0;
        const std::uint64_t conversions = converted ? newPictures : 0;
        return Activity{1, 0, 0, 1 + conversions, kLayers + 1 + conversions, newPictures * planes};
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SourceFrameCache cache;
        Orvex::Tests::TemporaryFolder folder;
        std::vector<SceneRenderSource> sources;
        std::vector<std::shared_ptr<SourceVideoSink>> sinks;
        std::vector<std::wstring> ids;
        for (std::size_t i = 0; i < kLayers; ++i)
        {
            const std::wstring id = L"layer-source-" + std::to_wstring(i);
            ids.push_back(id);
            if (c.images)
            {
                const auto path = folder.Path() / ("layer-" + std::to_string(i) + ".png");
                const auto pixels = SolidBgra(kWidth, kHeight, LayerColour(i, 0));
                ASSERT_TRUE(Orvex::Native::Core::Image::WriteBgra8Atomically(
                                path, std::as_bytes(std::span(pixels)), kWidth, kHeight, kWidth * 4)
                                .succeeded);
                sources.push_back(LayerImageSource(id, path.wstring()));
                continue;
            }
            sources.push_back(LayerFrameSource(id));
            sinks.push_back(cache.CreateVideoSink(id, 4, nullptr));
        }
        SceneRenderState state = LayeredSceneState(kWidth, kHeight, sources, kOpacity);
        const auto submit = [&](std::uint64_t frame) {
            if (c.images)
            {
                return;
            }
            for (std::size_t i = 0; i < kLayers; ++i)
            {
                const auto bgra = LayerColour(i, frame);
                if (c.format == ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8)
                {
                    ASSERT_EQ(SubmitCpuFrame(*sinks[i], c.format, kWidth, kHeight, {SolidBgra(kWidth, kHeight, bgra)},
                                             {kWidth * 4}, frame + 1),
                              0u);
                }
                else
                {
                    // Grey levels only, so the full-range conversion keeps the byte.
                    const std::vector<std::uint8_t> luma(kWidth * kHeight, bgra[0]);
                    const std::vector<std::uint8_t> chroma(kWidth * kHeight / 2, 128);
                    ASSERT_EQ(SubmitCpuFrame(*sinks[i], c.format, kWidth, kHeight, {luma, chroma}, {kWidth, kWidth},
                                             frame + 1),
                              0u);
                }
            }
        };
        ProgramFrameLoop loop(*device, kWidth, kHeight);
        if (c.images)
        {
            ASSERT_TRUE(loop.Renderer().PrepareStillImages(*device, state, ids));
        }
        constexpr std::uint64_t kWarmUpFrames = 3;
        constexpr std::uint64_t kFrames = 8;
        for (std::uint64_t frame = 0; frame < kFrames; ++frame)
        {
            if (frame == 0 || c.changing)
            {
                submit(frame);
            }
            const Gpu::DeviceActivity before = device->Device()->Activity();
            ASSERT_TRUE(loop.Render(state, &cache).Resolved);
            if (frame >= kWarmUpFrames)
            {
                EXPECT_EQ(Since(before), expectedWork(c)) << "frame " << frame;
            }
        }
        // The picture is the last frame's, blended as the CPU does.
        const auto pixels = loop.Target().Texture()->ReadBack();
        std::array<std::uint8_t, 4> expected = Composed(kLayers, kFrames - 1, c.changing);
        if (c.format == ORVEX_RUNTIME_PIXEL_FORMAT_NV12)
        {
            // Grey layers: every channel follows the luma byte (the blue one).
            double grey = 0;
            for (std::size_t i = 0; i < kLayers; ++i)
            {
                grey = grey * (1 - kOpacity) + LayerColour(i, kFrames - 1)[0] / 255.0 * kOpacity;
            }
            const auto level = static_cast<std::uint8_t>(std::lround(grey * 255));
            expected = {level, level, level, 255};
        }
        for (const auto& [x, y] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 0}, {160, 90}, {319, 179}})
        {
            const std::size_t at = (static_cast<std::size_t>(y) * kWidth + x) * 4;
            EXPECT_TRUE(NearPixel({pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]}, expected, 2))
                << x << "," << y;
        }
    }
}
