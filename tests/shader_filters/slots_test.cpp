/*
 * Drives a shader filter provider through its function table, using a real GPU device, and checks
 * status codes, rendered pixels and the number of retired GPU objects. A fixture owns the
 * textures, the created instances and one pending command buffer that successive recorded frames
 * share. A test creates an instance, records frames, submits them and waits, and only then reads
 * pixels back, because recorded work has no result before that. Updating or destroying an instance
 * while its frame is still pending is how the lifetime rules are exercised. The last test needs no
 * device: it checks on the CPU how face boxes are split into compute dispatches.
 */
#include "shader-filters/SelectedFaceMask.h"
#include "shader-filters/ShaderFilterGpuRuntime.h"
#include "shader-filters/ShaderFilterProvider.h"
#include "tests/graphics/support/BackendFixture.h"
#include "tests/shader_filters/support/ShaderFilterConfigs.h"
#include "tests/shader_filters/support/ShaderFilterRendering.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

using namespace Orvex::ShaderFilters;
using Orvex::Tests::Graphics::NearPixel;
using Orvex::Tests::ShaderFilters::ConfigBuilder;
namespace Gpu = Orvex::Platform::Gpu;

namespace
{

// Turns a status message into a string so that EXPECT_EQ compares characters, not addresses. A
// null message becomes a visible marker, since building a std::u16string from a null pointer is
// undefined.
std::u16string Text(const char16_t* text)
{
    return text == nullptr ? u"(null)" : std::u16string(text);
}

// The plug-in's slots (from the static library) driven with real frames of the test device.
class ShaderFilterSlots : public Orvex::Tests::Graphics::GraphicsDeviceTest
{
protected:
    // Width and height differ, so mixing up the two axes shows in the pixel checks; the last valid
    // pixel is (31, 17).
    static constexpr std::uint32_t kWidth = 32;
    static constexpr std::uint32_t kHeight = 18;

    // A fatal assertion here makes GoogleTest skip the test body, but TearDown still runs.
    void SetUp() override
    {
        GraphicsDeviceTest::SetUp();
        api_.size = sizeof(api_);
        ASSERT_EQ(GetProviderApi(ORVEX_FILTER_PROVIDER_API_VERSION, &api_).code, 0);
        lease_ = device->AcquireNativeGpuContext(1);
        input_ = Texture(Gpu::kTextureUsageShaderRead);
        output_ = Texture(Gpu::kTextureUsageShaderRead | Gpu::kTextureUsageRenderTarget);
        other_ = Texture(Gpu::kTextureUsageShaderRead | Gpu::kTextureUsageRenderTarget);
        // The row pitch is 32 * 4 = 128 bytes, four bytes for each BGRA pixel. A gradient makes
        // pixels differ by position, so a shifted or flipped copy can be noticed.
        ASSERT_TRUE(input_->Replace(Orvex::Tests::ShaderFilters::GradientBytes(kWidth, kHeight), kWidth * 4));
    }

    // Instances go first, even if a recorded frame still uses their objects, then the pending
    // buffer is submitted and awaited. Unloading comes after that wait, so no frame of this
    // fixture is still running when the provider is unloaded, and the base class is torn down
    // last.
    void TearDown() override
    {
        for (void* instance : instances_)
        {
            api_.destroyVisual(instance);
        }
        // Set when a test ended without Finish, for example because an assertion left it early.
        if (pending_)
        {
            pending_->Commit();
            pending_->WaitUntilCompleted();
        }
        api_.unload();
        GraphicsDeviceTest::TearDown();
    }

    std::shared_ptr<Gpu::Texture> Texture(std::uint64_t usage)
    {
        return Gpu::Texture::Create(device->Device(), Gpu::kPixelFormatBGRA8Unorm, kWidth, kHeight, usage,
                                    Gpu::StorageMode::Private);
    }

    // Gives the configuration the same leased context that Frame puts into each frame, so the two
    // agree unless a test changes one of them.
    ConfigBuilder Builder(std::u16string id)
    {
        ConfigBuilder builder(std::move(id), kWidth, kHeight);
        builder.Gpu(lease_.context);
        return builder;
    }

    // Creates an instance; the fixture destroys it.
    void* Create(ConfigBuilder& builder, OrvexFilterProviderStatus* status = nullptr)
    {
        void* instance = nullptr;
        const OrvexFilterProviderStatus result = api_.createVisual(&builder.Config(), &instance);
        if (status != nullptr)
        {
            *status = result;
        }
        // A refused creation leaves the pointer null, and nothing is queued for destruction.
        if (instance != nullptr)
        {
            instances_.push_back(instance);
        }
        return instance;
    }

    // Destroys an instance in the middle of a test. It is taken off the list first, otherwise
    // TearDown would destroy it a second time.
    void Destroy(void* instance)
    {
        std::erase(instances_, instance);
        api_.destroyVisual(instance);
    }

    // Builds a frame that the provider accepts for an instance made with Builder's defaults; tests
    // spoil single fields of it. It carries raw native handles, so the command buffer and the
    // textures must outlive its use.
    OrvexFilterProviderVisualFrame Frame(const std::shared_ptr<Gpu::CommandBuffer>& commandBuffer)
    {
        OrvexFilterProviderVisualFrame frame{};
        frame.size = sizeof(frame);
        frame.gpu = lease_.context;
        // Must follow the copy of the leased context, which would otherwise overwrite the command
        // buffer.
        frame.gpu.commandBuffer = commandBuffer->NativeHandle();
        frame.inputTexture = input_->NativeImage();
        frame.inputTextureView = input_->NativeView();
        frame.outputTexture = output_->NativeImage();
        frame.outputTextureView = output_->NativeView();
        frame.inputWidth = kWidth;
        frame.inputHeight = kHeight;
        frame.pixelFormat = 1;
        frame.resourceGeneration = 1;
        return frame;
    }

    // Records one frame, changed by `change`, into a new command buffer; the buffer is
    // submitted with the next Finish (or at the end of the test).
    OrvexFilterProviderStatus Record(void* instance,
                                     const std::function<void(OrvexFilterProviderVisualFrame&)>& change = {})
    {
        // Frames recorded before the next Finish share this buffer and draw to the same output, so
        // after Finish the pixels show the last successful one.
        if (!pending_)
        {
            pending_ = Gpu::CommandBuffer::Create(device->Device());
        }
        OrvexFilterProviderVisualFrame frame = Frame(pending_);
        if (change)
        {
            // Runs after the defaults are filled in, so a test can override any field, including
            // the handles.
            change(frame);
        }
        const std::shared_ptr<Gpu::Texture> reads[] = {input_};
        // The provider records through native handles, so the wrapper is told which textures are
        // lent for the call. The lending is ended with the same lists whatever the status, which
        // lets a refused frame be followed by another in the same buffer. It names the fixture's
        // own textures even if the change put other handles into the frame.
        pending_->BeginLending(reads, output_);
        const OrvexFilterProviderStatus status = api_.processVisual(instance, &frame);
        pending_->EndLending(reads, output_);
        return status;
    }

    // Blocks until the GPU is done, so pixels can be read right afterwards. Clearing the pointer
    // makes the next Record open a new buffer, as a committed one can't take more work.
    void Finish()
    {
        ASSERT_TRUE(pending_);
        pending_->Commit();
        pending_->WaitUntilCompleted();
        pending_.reset();
    }

    std::array<std::uint8_t, 4> OutputPixel(std::uint32_t x, std::uint32_t y)
    {
        return Pixel(output_->ReadBack(), kWidth, x, y);
    }

    std::array<std::uint8_t, 4> InputPixel(std::uint32_t x, std::uint32_t y)
    {
        return Pixel(input_->ReadBack(), kWidth, x, y);
    }

    // Finds a pixel in tightly packed rows and returns its bytes in B, G, R, A order. With width
    // 32, pixel (5, 7) starts at (7 * 32 + 5) * 4 = 916. Coordinates are not checked and must lie
    // inside the image.
    static std::array<std::uint8_t, 4> Pixel(const std::vector<std::uint8_t>& bytes, std::uint32_t width,
                                             std::uint32_t x, std::uint32_t y)
    {
        const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 4;
        return {bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3]};
    }

    OrvexFilterProviderApi api_{};
    Orvex::Native::Core::GpuContextLease lease_;
    std::shared_ptr<Gpu::Texture> input_;
    std::shared_ptr<Gpu::Texture> output_;
    std::shared_ptr<Gpu::Texture> other_;
    // Null means that nothing has been recorded since the last Finish.
    std::shared_ptr<Gpu::CommandBuffer> pending_;
    // Instances still to be destroyed by TearDown; Destroy removes its own entry.
    std::vector<void*> instances_;
};

using SelectedFaceBlurSlots = ShaderFilterSlots;

} // namespace

// The two kinds of refusal treat the out pointer differently: a wrong backend leaves it untouched,
// while an unknown effect sets it to null.
TEST_F(ShaderFilterSlots, CreationChecksTheDeviceBeforeTheEffect)
{
    ConfigBuilder direct3d = Builder(u"orvex_shader_filter");
    direct3d.Config().gpu.backend = ORVEX_GPU_BACKEND_DIRECT3D11;
    // A recognisable non-null value shows whether the call wrote to the pointer. The table is
    // called directly because Create starts from null, which would hide the difference, and would
    // also queue this fake address for destruction.
    void* untouched = reinterpret_cast<void*>(0x1234);
    OrvexFilterProviderStatus status = api_.createVisual(&direct3d.Config(), &untouched);
    EXPECT_EQ(status.code, 1);
    EXPECT_EQ(Text(status.message), u"Orvex shader effect settings are invalid.");
    EXPECT_EQ(untouched, reinterpret_cast<void*>(0x1234));

    for (const char16_t* id : {u"orvex_shader_nothing", u"orvex_face_blur"})
    {
        ConfigBuilder builder = Builder(id);
        void* instance = reinterpret_cast<void*>(0x1234);
        status = api_.createVisual(&builder.Config(), &instance);
        EXPECT_EQ(status.code, 3);
        EXPECT_EQ(Text(status.message), u"This Orvex shader effect is unavailable.");
        EXPECT_EQ(instance, nullptr);
    }
    ConfigBuilder badValue = Builder(u"orvex_shader_padding");
    // The effect and device are valid here, so the negative amount alone causes the refusal.
    badValue.Number(u"padding_amount", -1);
    EXPECT_EQ(Create(badValue, &status), nullptr);
    EXPECT_EQ(Text(status.message), u"Orvex shader effect settings are invalid.");
}

// Each case spoils one aspect of a good frame, and all of them must give the same code and
// message. The good frame that follows goes into the same command buffer, which proves that the
// refusals left both the instance and the buffer usable.
TEST_F(ShaderFilterSlots, AFrameThatDoesNotMatchIsRefusedAndTheNextOneRenders)
{
    ConfigBuilder builder = Builder(u"orvex_shader_filter");
    void* instance = Create(builder);
    ASSERT_NE(instance, nullptr);
    const OrvexFilterProviderVisualTextureBinding bindings[4]{};
    struct Case
    {
        const char* name;
        std::function<void(OrvexFilterProviderVisualFrame&)> change;
    };
    const Case cases[] = {
        {"one pixel wider", [](auto& frame) { frame.inputWidth += 1; }},
        {"four auxiliary textures",
         [&](auto& frame)
         {
             frame.auxiliaryTextures = bindings;
             frame.auxiliaryTextureCount = 4;
         }},
        {"another resource generation", [](auto& frame) { frame.resourceGeneration = 2; }},
        {"another pixel format", [](auto& frame) { frame.pixelFormat = 2; }},
        {"the input as output",
         [&](auto& frame)
         {
             frame.outputTexture = frame.inputTexture;
             frame.outputTextureView = frame.inputTextureView;
         }},
        {"no command buffer", [](auto& frame) { frame.gpu.commandBuffer = nullptr; }},
        {"an unknown auxiliary binding",
         [&](auto& frame)
         {
             // Static because the change function returns before processVisual reads the binding;
             // a local would be gone by then. Its fields are otherwise filled in, leaving the
             // unknown id as the reason for the refusal.
             static const OrvexFilterProviderVisualTextureBinding stray = [&]
             {
                 OrvexFilterProviderVisualTextureBinding binding{};
                 binding.size = sizeof(binding);
                 binding.bindingId = u"nobody";
                 binding.texture = frame.inputTexture;
                 binding.textureView = frame.inputTextureView;
                 binding.width = 1;
                 binding.height = 1;
                 binding.pixelFormat = 1;
                 return binding;
             }();
             frame.auxiliaryTextures = &stray;
             frame.auxiliaryTextureCount = 1;
         }},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        const OrvexFilterProviderStatus status = Record(instance, entry.change);
        EXPECT_EQ(status.code, 1);
        EXPECT_EQ(Text(status.message), u"Orvex shader effect frame is invalid.");
    }
    ASSERT_EQ(Record(instance).code, 0);
    Finish();
    // With no shader text set, this filter passes the input through. The second check takes the
    // far corner, which catches an output that covers only part of the texture.
    EXPECT_TRUE(NearPixel(OutputPixel(5, 7), InputPixel(5, 7)));
    EXPECT_TRUE(NearPixel(OutputPixel(31, 17), InputPixel(31, 17)));
}

TEST_F(ShaderFilterSlots, ACompleteModuleNeedsBothEntryPoints)
{
    // Ids 0, 1 and 2 give uv (0,0), (2,0) and (0,2), hence positions (-1,-1), (3,-1) and (-1,3).
    // That single triangle covers the whole target without a vertex buffer.
    const std::u16string vertex = u"struct VOut { float4 position : SV_Position; };\n"
                                  u"[shader(\"vertex\")]\nVOut orvexVertex(uint id : SV_VertexID)\n{\n    VOut o;\n"
                                  u"    float2 uv = float2(float((id << 1) & 2u), float(id & 2u));\n"
                                  u"    o.position = float4(uv * 2.0 - 1.0, 0.0, 1.0);\n    return o;\n}\n";
    const std::u16string fragment = u"[shader(\"fragment\")]\nfloat4 orvexFragment(VOut i) : SV_Target0\n{\n    return "
                                    u"float4(0.0, 1.0, 0.0, 1.0);\n}\n";
    ConfigBuilder lacking = Builder(u"orvex_shader_filter");
    // With this flag the text is taken as the whole module, so a vertex stage alone can't be
    // completed and creation fails with code 5.
    lacking.Flag(u"override_entire_effect", true).Text(u"shader_text", vertex);
    OrvexFilterProviderStatus status{};
    EXPECT_EQ(Create(lacking, &status), nullptr);
    EXPECT_EQ(status.code, 5);
    EXPECT_EQ(Text(status.message), u"Orvex shader effect could not be prepared.");

    ConfigBuilder complete = Builder(u"orvex_shader_filter");
    complete.Flag(u"override_entire_effect", true).Text(u"shader_text", vertex + fragment);
    void* instance = Create(complete, &status);
    ASSERT_NE(instance, nullptr) << status.code;
    ASSERT_EQ(Record(instance).code, 0);
    Finish();
    // Opaque green can't come from merely copying the input gradient, and opposite corners show
    // that the triangle reaches both ends.
    EXPECT_TRUE(NearPixel(OutputPixel(0, 0), {0, 255, 0, 255}));
    EXPECT_TRUE(NearPixel(OutputPixel(31, 17), {0, 255, 0, 255}));
}

// Follows the retired object count while one command buffer stays uncommitted. It must grow when a
// runtime that drew into the buffer is replaced or its instance destroyed, and drop to zero once
// the buffer has completed.
TEST_F(ShaderFilterSlots, ObjectsAPendingFrameUsesOutliveTheirRuntimeUntilItCompletes)
{
    ConfigBuilder builder = Builder(u"orvex_shader_filter");
    void* instance = Create(builder);
    ASSERT_NE(instance, nullptr);
    ASSERT_EQ(Record(instance).code, 0);

    // The same program and device keep the runtime.
    ASSERT_EQ(api_.updateVisual(instance, &builder.Config()).code, 0);
    EXPECT_EQ(RetiredGpuObjectCount(), 0U);
    // A new text makes a new runtime; the old one's objects wait for the pending frame.
    ConfigBuilder changed = Builder(u"orvex_shader_filter");
    changed.Text(u"shader_text", u"float4 OrvexApply(float2 uv) { return SampleInput(uv).bgra; }\n");
    ASSERT_EQ(api_.updateVisual(instance, &changed.Config()).code, 0);
    EXPECT_EQ(RetiredGpuObjectCount(), 1U);
    // So do a destroyed instance's, once it drew into the pending frame.
    ASSERT_EQ(Record(instance).code, 0);
    // The instance goes away before its second frame is even submitted, yet that frame must still
    // render correctly below.
    Destroy(instance);
    EXPECT_EQ(RetiredGpuObjectCount(), 2U);
    EXPECT_EQ(GpuDeviceContextCount(), 1U);

    Finish();
    OrvexFilterProviderVisualOutputGeometry geometry{};
    geometry.size = sizeof(geometry);
    // The counts are read after one more provider call, not straight after Finish, so the test
    // doesn't promise that GPU completion alone empties them.
    ASSERT_EQ(api_.getVisualOutputGeometry(&builder.Config(), &geometry).code, 0);
    EXPECT_EQ(RetiredGpuObjectCount(), 0U);
    // With nothing left on the device, its bookkeeping goes too, before the host could
    // destroy the device.
    EXPECT_EQ(GpuDeviceContextCount(), 0U);
    EXPECT_EQ(geometry.outputWidth, kWidth);
    // The last frame drew the swapped channels.
    const auto in = InputPixel(3, 4);
    // The shader's .bgra swaps red and blue, so stored bytes 0 and 2 trade places while green and
    // alpha stay.
    EXPECT_TRUE(NearPixel(OutputPixel(3, 4), {in[2], in[1], in[0], in[3]}));
}

// Covers updates that fail on checking the settings (code 1) and on compiling the text (code 5).
// The proof is the frame drawn afterwards, which must still use the program from creation.
TEST_F(ShaderFilterSlots, AFailedUpdateLeavesTheInstanceAsItWas)
{
    ConfigBuilder builder = Builder(u"orvex_shader_filter");
    builder.Text(u"shader_text", u"float4 OrvexApply(float2 uv) { return SampleInput(uv).bgra; }\n");
    void* instance = Create(builder);
    ASSERT_NE(instance, nullptr);
    struct Case
    {
        const char* name;
        ConfigBuilder config;
        std::int32_t code;
        const char16_t* message;
    };
    Case cases[] = {
        {"a value out of range", std::move(Builder(u"orvex_shader_filter").Number(u"expand_left", -1)), 1,
         u"Orvex shader effect settings are invalid."},
        {"another filter's configuration", Builder(u"orvex_shader_padding"), 1,
         u"Orvex shader effect settings are invalid."},
        {"a text that does not compile",
         std::move(Builder(u"orvex_shader_filter").Text(u"shader_text", u"float4 OrvexApply(float2 uv) { nope }")), 5,
         u"Orvex shader effect could not be updated."},
    };
    for (Case& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        const OrvexFilterProviderStatus status = api_.updateVisual(instance, &entry.config.Config());
        EXPECT_EQ(status.code, entry.code);
        EXPECT_EQ(Text(status.message), Text(entry.message));
    }
    EXPECT_EQ(RetiredGpuObjectCount(), 0U);
    ASSERT_EQ(Record(instance).code, 0);
    Finish();
    const auto in = InputPixel(9, 2);
    // Swapped channels mean the original text is still in use; had the first case's default
    // program taken effect, the colours would be unswapped.
    EXPECT_TRUE(NearPixel(OutputPixel(9, 2), {in[2], in[1], in[0], in[3]}));
}

// The advanced blur compiles its directions and rings into the program: a new count
// builds a new runtime (whose objects wait for the frame the old one recorded), any
// other value only refreshes the parameters.
TEST_F(ShaderFilterSlots, ANewCompiledLoopCountRebuildsTheRuntime)
{
    ConfigBuilder builder = Builder(u"orvex_shader_gaussian_blur_advanced");
    void* instance = Create(builder);
    ASSERT_NE(instance, nullptr);
    ASSERT_EQ(Record(instance).code, 0);
    ConfigBuilder larger = Builder(u"orvex_shader_gaussian_blur_advanced");
    // The same builder is changed step by step, so each update differs from the previous one in a
    // single value. Size is not compiled in, hence no retired runtime.
    larger.Number(u"Size", 3);
    ASSERT_EQ(api_.updateVisual(instance, &larger.Config()).code, 0);
    EXPECT_EQ(RetiredGpuObjectCount(), 0U);
    larger.Number(u"Directions", 5);
    ASSERT_EQ(api_.updateVisual(instance, &larger.Config()).code, 0);
    EXPECT_EQ(RetiredGpuObjectCount(), 1U);
    // Makes the rebuilt runtime part of the pending frame too, so that replacing it next has
    // something to wait for and the count reaches 2. Finish comes only at the end for the same
    // reason.
    ASSERT_EQ(Record(instance).code, 0);
    larger.Number(u"Quality", 2);
    ASSERT_EQ(api_.updateVisual(instance, &larger.Config()).code, 0);
    EXPECT_EQ(RetiredGpuObjectCount(), 2U);
    ASSERT_EQ(Record(instance).code, 0);
    Finish();
}

TEST_F(ShaderFilterSlots, ANewResourceGenerationRebuildsTheRuntime)
{
    ConfigBuilder builder = Builder(u"orvex_shader_padding");
    void* instance = Create(builder);
    ASSERT_NE(instance, nullptr);
    ASSERT_EQ(Record(instance).code, 0);
    ConfigBuilder again = Builder(u"orvex_shader_padding");
    // A changed or repeated parameter alone keeps the runtime, which separates its effect from
    // that of the generation below.
    again.Number(u"padding_amount", 0);
    ASSERT_EQ(api_.updateVisual(instance, &again.Config()).code, 0);
    EXPECT_EQ(RetiredGpuObjectCount(), 0U);
    // The only difference from the previous update, so the single retired runtime must come from
    // it.
    again.Config().resourceGeneration = 2;
    ASSERT_EQ(api_.updateVisual(instance, &again.Config()).code, 0);
    EXPECT_EQ(RetiredGpuObjectCount(), 1U);
    // Frames of the old generation are refused now.
    EXPECT_EQ(Record(instance).code, 1);
    // The frame has to carry the generation of the latest accepted update; the fixture's default
    // of 1 no longer fits.
    EXPECT_EQ(Record(instance, [](auto& frame) { frame.resourceGeneration = 2; }).code, 0);
    Finish();
}

// Checks both sides of the limit: 33 boxes are refused and 32 accepted. Both frames point to the
// same valid boxes, so only the count decides.
TEST_F(SelectedFaceBlurSlots, MoreThanThirtyTwoBoxesAreAnInvalidFrame)
{
    ConfigBuilder builder = Builder(u"orvex_blur_selected_face");
    void* instance = Create(builder);
    ASSERT_NE(instance, nullptr);
    std::vector<float> boxes;
    for (int i = 0; i < 33; ++i)
    {
        // Four floats make one box, while faceBoundCount counts boxes, not floats: 33 boxes take
        // 132 floats.
        boxes.insert(boxes.end(), {0.0F, 0.0F, 0.5F, 0.5F});
    }
    const OrvexFilterProviderStatus tooMany = Record(instance,
                                                     [&](auto& frame)
                                                     {
                                                         frame.faceBounds = boxes.data();
                                                         frame.faceBoundCount = 33;
                                                     });
    EXPECT_EQ(tooMany.code, 1);
    EXPECT_EQ(Text(tooMany.message), u"Orvex shader effect frame is invalid.");
    EXPECT_EQ(Record(instance,
                     [&](auto& frame)
                     {
                         frame.faceBounds = boxes.data();
                         frame.faceBoundCount = 32;
                     })
                  .code,
              0);
    Finish();
}

// Calls the preparation step directly with a frame that holds only face bounds, so neither a
// device nor textures are needed.
TEST(SelectedFaceBlurMask, BoxesAreDrawnFourPerDispatchIntoOneMask)
{
    ConfigBuilder builder(u"orvex_blur_selected_face");
    builder.Text(u"shape", u"0").Number(u"expansion", 50).Number(u"feather", 20);
    const ShaderFilterState state =
        BuildShaderFilterState(&builder.Config(), *FindShaderFilterDefinition(u"orvex_blur_selected_face"));
    std::vector<float> bounds;
    for (int i = 0; i < 9; ++i)
    {
        // Each box is two corners, and the left edge grows by 0.1 per box, so a constant reveals
        // which box it came from.
        bounds.insert(bounds.end(), {0.1F * i, 0.1F, 0.1F * i + 0.05F, 0.2F});
    }
    OrvexFilterProviderVisualFrame frame{};
    frame.faceBounds = bounds.data();
    frame.faceBoundCount = 9;
    const std::vector<FaceBlur::Dispatch> nine = FaceBlur::PrepareSelected(frame, state);
    ASSERT_EQ(nine.size(), 3U);
    // Nine boxes at four per dispatch split into 4 + 4 + 1.
    const float expectedCounts[] = {4, 4, 1};
    for (std::size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(nine[i].kernel, 4U);
        EXPECT_EQ(nine[i].groupsX, 40U);
        EXPECT_EQ(nine[i].constants[20], expectedCounts[i]);
        // Only the first clears the mask; the others add to it.
        EXPECT_EQ(nine[i].constants[21], i == 0 ? 1.0F : 0.0F);
        // Percentages arrive as fractions: expansion 50 becomes 0.5 and feather 20 becomes 0.2.
        // The next slot holds the shape, 0.
        EXPECT_FLOAT_EQ(nine[i].constants[24], 0.5F);
        EXPECT_FLOAT_EQ(nine[i].constants[25], 0.2F);
        EXPECT_FLOAT_EQ(nine[i].constants[26], 0.0F);
    }
    // The third dispatch starts with box 8, whose left edge is 0.1 * 8 = 0.8. Its second box slot,
    // starting at constant 4, must be zero and not hold values from an earlier batch.
    EXPECT_FLOAT_EQ(nine[2].constants[0], 0.8F);
    EXPECT_FLOAT_EQ(nine[2].constants[4], 0.0F);

    // Without faces there is still one dispatch, with no boxes but the clear flag set, so a mask
    // drawn earlier doesn't linger.
    frame.faceBoundCount = 0;
    const std::vector<FaceBlur::Dispatch> none = FaceBlur::PrepareSelected(frame, state);
    ASSERT_EQ(none.size(), 1U);
    EXPECT_EQ(none[0].constants[20], 0.0F);
    EXPECT_EQ(none[0].constants[21], 1.0F);

    // Index 5 is the second value of box 1 (1 * 4 + 1). The count goes back to 9 so that this box
    // is among those read.
    bounds[5] = std::numeric_limits<float>::quiet_NaN();
    frame.faceBoundCount = 9;
    EXPECT_THROW(FaceBlur::PrepareSelected(frame, state), std::invalid_argument);
    // A null pointer together with a nonzero count must throw instead of being read.
    frame.faceBounds = nullptr;
    frame.faceBoundCount = 1;
    EXPECT_THROW(FaceBlur::PrepareSelected(frame, state), std::invalid_argument);
}
