#pragma once

// Effect bodies rendered straight through the plug-in's state and GPU runtime on the
// test device, for definitions the tests build themselves: a definition lists its
// parameters in a shuffled order (behind a leading unused one), so a body that read a
// fixed slot instead of its own parameter would draw something else.
#include "runtime/av/GpuContextLease.h"
#include "shader-filters/ShaderFilterDefinitions.h"
#include "shader-filters/ShaderFilterGpuRuntime.h"
#include "shader-filters/ShaderFilterState.h"
#include "tests/graphics/support/BackendFixture.h"
#include "tests/shader_filters/support/ShaderFilterConfigs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace Orvex::Tests::ShaderFilters
{

// BGRA bytes, premultiplied, row by row.
struct Picture
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> bgra;

    std::array<std::uint8_t, 4> At(std::uint32_t x, std::uint32_t y) const
    {
        const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 4;
        return {bgra[at], bgra[at + 1], bgra[at + 2], bgra[at + 3]};
    }
};

// A picture of width x height whose pixel (x, y) is colour(x, y) as BGRA bytes.
template <typename F> Picture MakePicture(std::uint32_t width, std::uint32_t height, F&& colour)
{
    Picture picture{width, height, {}};
    for (std::uint32_t y = 0; y < height; ++y)
    {
        for (std::uint32_t x = 0; x < width; ++x)
        {
            const std::array<std::uint8_t, 4> bgra = colour(x, y);
            picture.bgra.insert(picture.bgra.end(), bgra.begin(), bgra.end());
        }
    }
    return picture;
}

inline Picture SolidPicture(std::uint32_t width, std::uint32_t height, std::array<std::uint8_t, 4> bgra)
{
    return MakePicture(width, height, [&](std::uint32_t, std::uint32_t) { return bgra; });
}

// The rounded 8-bit value of a unit value.
inline std::uint8_t UnitByte(double value)
{
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255.0));
}

// A number parameter without bounds worth testing.
inline Orvex::ShaderFilters::ShaderFilterParameter N(const char* id, const char* defaultText = "0")
{
    return Orvex::ShaderFilters::Number(id, id, defaultText, -1.0e9, 1.0e9, 0.01);
}

// The definition of `id` with the given parameters in a fixed shuffled order behind one
// unused parameter.
inline Orvex::ShaderFilters::ShaderFilterDefinition
TestDefinition(const char* id, std::vector<Orvex::ShaderFilters::ShaderFilterParameter> parameters,
               bool expansion = false)
{
    std::mt19937 random(static_cast<std::uint32_t>(parameters.size()) * 7919U + 17U);
    std::shuffle(parameters.begin(), parameters.end(), random);
    std::reverse(parameters.begin(), parameters.end());
    Orvex::ShaderFilters::ShaderFilterDefinition definition = Orvex::ShaderFilters::Effect(id, id, "", 901, {});
    definition.expansionEnabled = expansion;
    definition.parameters.push_back(N("unused_leading_parameter", "0.37"));
    for (auto& parameter : parameters)
    {
        definition.parameters.push_back(std::move(parameter));
    }
    return definition;
}

inline ConfigBuilder ConfigFor(const Orvex::ShaderFilters::ShaderFilterDefinition& definition, std::uint32_t width,
                               std::uint32_t height)
{
    return ConfigBuilder(definition.id, width, height);
}

struct FrameTiming
{
    std::uint64_t frameIndex = 1;
    double timeSeconds = 0.0;
    std::uint64_t sourceSequence = 1;
    std::uint32_t inputFlags = 1; // premultiplied
    std::array<float, 2> audioLevels{0.0F, 0.0F};
};

class BodyRenderTest : public Graphics::GraphicsDeviceTest
{
protected:
    void SetUp() override
    {
        GraphicsDeviceTest::SetUp();
        lease_ = device->AcquireNativeGpuContext(1);
        ASSERT_NE(lease_.context.device, nullptr);
    }

    void TearDown() override
    {
        runtime_.reset();
        if (device && device->Device())
        {
            device->Device()->WaitUntilIdle();
        }
        Orvex::ShaderFilters::ReleaseAllGpuObjects();
        GraphicsDeviceTest::TearDown();
    }

    // Makes the instance: state and GPU runtime for the definition with these values.
    void Create(const Orvex::ShaderFilters::ShaderFilterDefinition& definition, ConfigBuilder& config)
    {
        config.Gpu(lease_.context);
        OrvexFilterProviderVisualInstanceConfig& record = config.Config();
        state_ = Orvex::ShaderFilters::BuildShaderFilterState(&record, definition);
        runtime_.reset();
        runtime_ = Orvex::ShaderFilters::CreateShaderFilterGpuRuntime(definition, record);
    }

    void Create(const Orvex::ShaderFilters::ShaderFilterDefinition& definition, ConfigBuilder&& config)
    {
        Create(definition, config);
    }

    // Draws one frame of the instance from `input` and reads the output back; each
    // auxiliary picture is bound under its id (the id of the image parameter it feeds).
    Picture Frame(const Picture& input, FrameTiming timing = {},
                  const std::vector<std::pair<std::u16string, Picture>>& auxiliary = {})
    {
        namespace Gpu = Platform::Gpu;
        auto in = Gpu::Texture::Create(device->Device(), Gpu::kPixelFormatBGRA8Unorm, input.width, input.height,
                                       Gpu::kTextureUsageShaderRead, Gpu::StorageMode::Private);
        EXPECT_TRUE(in && in->Replace(input.bgra, input.width * 4));
        auto out = Gpu::Texture::Create(
            device->Device(), Gpu::kPixelFormatBGRA8Unorm, state_.outputWidth, state_.outputHeight,
            Gpu::kTextureUsageShaderRead | Gpu::kTextureUsageRenderTarget, Gpu::StorageMode::Private);
        EXPECT_TRUE(out);
        auto commands = Gpu::CommandBuffer::Create(device->Device());
        OrvexFilterProviderVisualFrame frame{};
        frame.size = sizeof(frame);
        frame.gpu = lease_.context;
        frame.gpu.commandBuffer = commands->NativeHandle();
        frame.inputTexture = in->NativeImage();
        frame.inputTextureView = in->NativeView();
        frame.outputTexture = out->NativeImage();
        frame.outputTextureView = out->NativeView();
        frame.inputWidth = input.width;
        frame.inputHeight = input.height;
        frame.pixelFormat = 1;
        frame.inputFlags = timing.inputFlags;
        frame.sourceSequence = timing.sourceSequence;
        frame.resourceGeneration = 1;
        frame.frameIndex = timing.frameIndex;
        frame.timeSeconds = timing.timeSeconds;
        frame.audioLevels[0] = timing.audioLevels[0];
        frame.audioLevels[1] = timing.audioLevels[1];
        std::vector<std::shared_ptr<Gpu::Texture>> reads = {in};
        std::vector<OrvexFilterProviderVisualTextureBinding> bindings;
        for (const auto& [id, picture] : auxiliary)
        {
            auto texture =
                Gpu::Texture::Create(device->Device(), Gpu::kPixelFormatBGRA8Unorm, picture.width, picture.height,
                                     Gpu::kTextureUsageShaderRead, Gpu::StorageMode::Private);
            EXPECT_TRUE(texture && texture->Replace(picture.bgra, picture.width * 4));
            OrvexFilterProviderVisualTextureBinding binding{};
            binding.size = sizeof(binding);
            binding.bindingId = id.c_str();
            binding.texture = texture->NativeImage();
            binding.textureView = texture->NativeView();
            binding.width = picture.width;
            binding.height = picture.height;
            binding.pixelFormat = 1;
            binding.sequence = 1;
            bindings.push_back(binding);
            reads.push_back(std::move(texture));
        }
        frame.auxiliaryTextures = bindings.empty() ? nullptr : bindings.data();
        frame.auxiliaryTextureCount = bindings.size();
        commands->BeginLending(reads, out);
        try
        {
            // As the provider does: bindings move into their parameters' slots.
            OrvexFilterProviderVisualTextureBinding slots[3];
            OrvexFilterProviderVisualFrame normalized{};
            Orvex::ShaderFilters::NormalizeAuxiliaryTextureSlots(frame, state_, slots, normalized);
            runtime_->Process(normalized, state_);
        }
        catch (const std::exception& error)
        {
            ADD_FAILURE() << error.what();
        }
        commands->EndLending(reads, out);
        commands->Commit();
        commands->WaitUntilCompleted();
        Orvex::ShaderFilters::CollectRetiredGpuObjects();
        return Picture{state_.outputWidth, state_.outputHeight, out->ReadBack()};
    }

    // Creates the instance and draws one frame.
    Picture Render(const Orvex::ShaderFilters::ShaderFilterDefinition& definition, ConfigBuilder config,
                   const Picture& input, FrameTiming timing = {},
                   const std::vector<std::pair<std::u16string, Picture>>& auxiliary = {})
    {
        Create(definition, config);
        return Frame(input, timing, auxiliary);
    }

    Native::Core::GpuContextLease lease_;
    Orvex::ShaderFilters::ShaderFilterState state_;
    std::unique_ptr<Orvex::ShaderFilters::ShaderFilterGpuRuntime> runtime_;
};

// The worst channel difference between two pictures of one size.
inline int WorstDifference(const Picture& a, const Picture& b)
{
    int worst = a.bgra.size() == b.bgra.size() ? 0 : 1000;
    for (std::size_t i = 0; i < std::min(a.bgra.size(), b.bgra.size()); ++i)
    {
        worst = std::max(worst, std::abs(int(a.bgra[i]) - int(b.bgra[i])));
    }
    return worst;
}

} // namespace Orvex::Tests::ShaderFilters
