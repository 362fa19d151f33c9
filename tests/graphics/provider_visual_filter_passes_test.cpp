/*
 * Loads a small GPU filter provider module from a temporary folder and drives it through the
 * renderer's filter chain, then checks the output texture, the runtime kept per node and the
 * counters the module exports. A test builds a node, wraps it in a source and state, applies one
 * frame and finishes it before reading pixels or counters. The fixture owns the folder, the copied
 * module and its loading, so a test starts with a newly loaded provider. The cases cover output
 * size, instance reuse, input conversion, extra source textures and the errors raised when a step
 * fails.
 */
#include "runtime/core/filters/FilterProviderRegistry.h"
#include "runtime/graphics/composition/ProviderVisualFilters.h"
#include "tests/core/providers/provider_test_support.h"
#include "tests/graphics/support/FilterChainFixture.h"
#include "tests/support/TemporaryFolder.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

using namespace Orvex::Native::Graphics;
using namespace Orvex::Tests::Graphics;

namespace
{

namespace Core = Orvex::Native::Core;
namespace Gpu = Orvex::Platform::Gpu;
namespace fs = std::filesystem;

// The colour the provider clears its output to, as BGRA bytes.
constexpr std::array<std::uint8_t, 4> kProviderColour{191, 128, 64, 255};

// The id ends up as the last part of the key that RuntimeKey builds, so a test using another id
// must look its runtime up with that same id.
SceneRenderFilterNode ProviderNode(std::initializer_list<SceneRenderFilterParameter> parameters,
                                   std::wstring id = L"gpu")
{
    SceneRenderFilterNode node = FilterNode(L"test_gpu_colour", parameters, std::move(id));
    // These markings are set apart from the node kind, so a test can change the kind alone and
    // still have a node that claims to be a provider's visual effect.
    node.hasProviderEffect = true;
    node.isProviderVisualEffect = true;
    node.catalogFlags = ProviderVisualFilters::kProviderVisualCatalogFlag;
    return node;
}

// Joins the source part and the node id with the control character 0x1F. The default gives
// "source:src", the separator, then "gpu", which must match the backend's own key exactly for the
// map lookups to find anything.
std::wstring RuntimeKey(const std::wstring& nodeId = L"gpu")
{
    return std::wstring(L"source:src\x1F") + nodeId;
}

} // namespace

// The provider module loaded by the registry for the backend's device.
class ProviderVisualFilterPassesTest : public SourceFilterChainTest
{
protected:
    // The base fixture goes first because the device it supplies is needed for the GPU context.
    // The module must be in the provider directory before the registry is asked to load from it.
    void SetUp() override
    {
        SourceFilterChainTest::SetUp();
        const fs::path folder = Core::FilterProviderDirectory(root_.Path());
        fs::create_directories(folder);
        module_ = folder / "gpu_colour_provider.so";
        fs::copy_file(ORVEX_TEST_GPU_PROVIDER, module_);
        Core::FilterProviderBackendContext context;
        context.payloadRoot = root_.Path();
        context.providerDirectory = folder;
        context.gpu = device->AcquireNativeGpuContext(1).context;
        Core::FilterProviderRegistry::Instance().LoadProviderModules(context);
        // A fatal failure here keeps the test body from running, so a module that did not load is
        // reported once and not as a string of wrong counters.
        ASSERT_TRUE(Core::FilterProviderRegistry::Instance().IsVisualProviderFilter(L"test_gpu_colour"));
    }

    void TearDown() override
    {
        // Instances keep their module loaded until the backend drops them.
        backend.reset();
        Core::FilterProviderRegistry::Instance().UnloadProviderModules();
        SourceFilterChainTest::TearDown();
    }

    // Reads an exported value by its symbol name from the copied module, the same path the
    // registry loads from. The tests expect totals that start at zero, which relies on the load in
    // SetUp and the unload in TearDown.
    int Counter(const char* name) const { return ProviderTestSupport::MappedModule(module_).Counter(name); }

    // Makes the given source the whole state of one frame. Tests that need a second source, or
    // that expect an exception, call Apply and FinishFrame themselves.
    void Run(const SceneRenderSource& source, std::uint64_t frameNumber)
    {
        Apply(StateWith({source}, frameNumber), source);
        FinishFrame();
    }

    Orvex::Tests::TemporaryFolder root_;
    fs::path module_;
};

TEST_F(ProviderVisualFilterPassesTest, OneInstanceDrawsIntoAnOutputOfItsReportedSize)
{
    SetInput({10, 20, 30, 255}, 1, 1, 1920, 1080);
    // The requested 8 x 4 differs from the 1920 x 1080 input, so an output that merely copied the
    // input size would fail the checks below.
    const SceneRenderSource source = SourceWithFilters({ProviderNode({Real(L"width", 8), Real(L"height", 4)})});
    Run(source, 1);
    EXPECT_EQ(Counter("gc_create_count"), 1);
    EXPECT_EQ(Counter("gc_geometry_count"), 1);
    EXPECT_EQ(Counter("gc_process_count"), 1);
    EXPECT_EQ(Counter("gc_last_had_command_buffer"), 1);
    EXPECT_EQ(Counter("gc_last_input_width"), 1920);

    const SourceTextureResource& output = Output();
    ASSERT_TRUE(output.outputTarget);
    EXPECT_EQ(output.outputTarget->Format(), Gpu::kPixelFormatBGRA8Unorm);
    EXPECT_EQ(output.width, 8U);
    EXPECT_EQ(output.height, 4U);
    EXPECT_EQ(output.flags, 2U);
    EXPECT_EQ(output.planeCount, 1U);
    EXPECT_EQ(output.format.pixelFormat, 1U);
    EXPECT_TRUE(output.blendHint);
    const auto& runtime = backend->ProviderVisualRuntimes().at(RuntimeKey());
    EXPECT_EQ(runtime.inputWidth, 1920U);
    EXPECT_EQ(runtime.outputWidth, 8U);
    // What the provider recorded into the frame's command buffer.
    for (const auto& [x, y] : {std::pair{0U, 0U}, std::pair{7U, 3U}})
    {
        // The two points are opposite corners of the 8 x 4 output, so the clear has to reach its
        // full extent. The expected bytes follow from RGBA 0.25, 0.5, 0.75, 1: blue is 0.75 x 255
        // = 191, green 128 and red 64, stored in BGRA order.
        EXPECT_TRUE(NearPixel(OutputPixel(x, y), kProviderColour));
    }
}

TEST_F(ProviderVisualFilterPassesTest, TheInstanceIsUpdatedForNewParametersAndRemadeForANewInput)
{
    // The counts are running totals over the whole test, since the module does not reset them
    // between frames. A row therefore states the sum so far and depends on the rows before it.
    struct Step
    {
        const char* name;
        std::uint32_t inputWidth;
        std::uint32_t inputHeight;
        double outputWidth;
        int creates;
        int updates;
        int geometries;
        int destroys;
    };
    // In the third row the width goes from 8 to 6: one update and a second geometry query, with
    // the same instance. In the last row only the input size changes: a second create and a
    // destroy of the first instance, while updates stay at 1.
    const Step steps[] = {
        {"the first frame makes the instance", 1920, 1080, 8, 1, 0, 1, 0},
        {"unchanged parameters touch nothing", 1920, 1080, 8, 1, 0, 1, 0},
        {"a new parameter updates it", 1920, 1080, 6, 1, 1, 2, 0},
        {"a new input size makes another", 1280, 720, 6, 2, 1, 3, 1},
    };
    std::uint64_t frameNumber = 0;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        ++frameNumber;
        SetInput({10, 20, 30, 255}, frameNumber, frameNumber, step.inputWidth, step.inputHeight);
        Run(SourceWithFilters({ProviderNode({Real(L"width", step.outputWidth), Real(L"height", 2)})}), frameNumber);
        EXPECT_EQ(Counter("gc_create_count"), step.creates);
        EXPECT_EQ(Counter("gc_update_count"), step.updates);
        EXPECT_EQ(Counter("gc_geometry_count"), step.geometries);
        EXPECT_EQ(Counter("gc_destroy_count"), step.destroys);
        // Processing happens once in each frame, even when the parameters are unchanged and the
        // instance is reused.
        EXPECT_EQ(Counter("gc_process_count"), static_cast<int>(frameNumber));
        EXPECT_EQ(Output().width, static_cast<std::uint32_t>(step.outputWidth));
        EXPECT_TRUE(NearPixel(OutputPixel(1, 1), kProviderColour));
    }
}

TEST_F(ProviderVisualFilterPassesTest, AFloatInputIsNormalizedToBgraFirst)
{
    // The key is built in two steps: the runtime key is extended with the pass name, and the
    // result is turned into an output key. Both have to be repeated here to find the intermediate
    // texture.
    const std::wstring normalizedKey =
        MetalSceneRendererBackend::ProviderOutputKey(MetalSceneRendererBackend::FilterPassKey(RuntimeKey(), L"normalized"));
    // An 8-bit BGRA input goes to the provider as it is.
    Run(SourceWithFilters({ProviderNode({})}), 1);
    EXPECT_FALSE(backend->SourceTextures().contains(normalizedKey));

    // No pixels are uploaded. The provider clears its output without sampling the input, so only
    // the format of this texture matters.
    auto texture = Gpu::Texture::Create(device->Device(), Gpu::kPixelFormatRGBA16Float, 4, 2,
                                        Gpu::kTextureUsageShaderRead, Gpu::StorageMode::Private);
    ASSERT_TRUE(texture);
    backend->AcquireResource(L"in") = TextureResource(texture);
    // The revision is set after the assignment above, which replaces the whole resource and would
    // overwrite a value set earlier.
    backend->AcquireResource(L"in").contentRevision = 2;
    Run(SourceWithFilters({ProviderNode({})}), 2);
    ASSERT_TRUE(HasTexture(normalizedKey));
    EXPECT_EQ(backend->SourceTextures().at(normalizedKey).outputTarget->Format(), Gpu::kPixelFormatBGRA8Unorm);
    EXPECT_TRUE(NearPixel(OutputPixel(), kProviderColour));
}

TEST_F(ProviderVisualFilterPassesTest, ARequestedSourcePictureIsBoundWhenItExists)
{
    SceneRenderSource other;
    other.id = L"other";
    // The text of "source_a" is the id of another source. Both variants share the node id, so the
    // second frame changes the parameter of the same node.
    const SceneRenderSource source = SourceWithFilters({ProviderNode({Text(L"source_a", L"other")})});
    const SceneRenderSource missing = SourceWithFilters({ProviderNode({Text(L"source_a", L"nobody")})});

    // A source that is not in the state is skipped; the filter still runs.
    Apply(StateWith({missing, other}, 1), missing);
    FinishFrame();
    EXPECT_EQ(Counter("gc_last_binding_count"), 0);
    EXPECT_EQ(Counter("gc_process_count"), 1);

    // The texture is supplied only for the second frame, where the source is both named by the
    // parameter and present in the state. The binding count then goes from 0 to 1.
    backend->AcquireResource(L"other") = TextureResource(SolidTexture(2, 2, {1, 2, 3, 255}));
    Apply(StateWith({source, other}, 2), source);
    FinishFrame();
    EXPECT_EQ(Counter("gc_last_binding_count"), 1);
}

TEST_F(ProviderVisualFilterPassesTest, FailuresNameTheirStepAndLeaveNothingToDraw)
{
    // Processing fails: the output stays incomplete, so nothing draws it.
    const Thrown processing = ThrownBy(
        [&] { Apply(StateWith({SourceWithFilters({ProviderNode({Flag(L"fail", true)})})}, 1),
                    SourceWithFilters({ProviderNode({Flag(L"fail", true)})})); });
    EXPECT_EQ(processing, (Thrown{"The Metal provider visual filter could not process the GPU frame.", 5}));
    // The lookup throws if the key is absent, so the entry itself must remain after the failure,
    // only without a texture.
    const auto& out = backend->SourceTextures().at(MetalSceneRendererBackend::ProviderOutputKey(RuntimeKey()));
    EXPECT_FALSE(out.Texture());
    EXPECT_FALSE(backend->SourceTextures().contains(L"out"));
    FinishFrame();

    // A filter no module offers cannot be prepared; its runtime goes.
    SceneRenderFilterNode unknown = ProviderNode({}, L"nothing");
    unknown.nodeKind = L"test_not_loaded";
    const Thrown preparing =
        ThrownBy([&] { Apply(StateWith({SourceWithFilters({unknown})}, 2), SourceWithFilters({unknown})); });
    EXPECT_EQ(preparing, (Thrown{"The Metal provider visual filter could not be prepared.", 5}));
    EXPECT_FALSE(backend->ProviderVisualRuntimes().contains(RuntimeKey(L"nothing")));
    FinishFrame();

    // An input without a texture.
    const Thrown input = ThrownBy(
        [&]
        {
            // Calls the filter step directly with an empty resource, passing by the chain that
            // would otherwise supply an input. Code 2 tells this error from the provider failures
            // above, which carry 5.
            backend->ApplyProviderVisualFilters(*device, *frame, L"source:src", {ProviderNode({})},
                                                SourceTextureResource{}, StateWith({}), L"L");
        });
    EXPECT_EQ(input, (Thrown{"A Metal provider visual filter input is unavailable.", 2}));
}
