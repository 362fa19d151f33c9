#pragma once

// The real module in a temporary payload root, loaded through the runtime's filter
// provider registry for the test device, and filter nodes that name its effects.
#include "runtime/core/filters/FilterProviderRegistry.h"
#include "runtime/graphics/composition/ProviderVisualFilters.h"
#include "tests/graphics/support/FilterChainFixture.h"
#include "tests/support/TemporaryFolder.h"

#include <dlfcn.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Orvex::Tests::ShaderFilters
{

inline Native::Graphics::SceneRenderFilterNode
ShaderNode(std::wstring filterId, std::initializer_list<Native::Graphics::SceneRenderFilterParameter> parameters)
{
    Native::Graphics::SceneRenderFilterNode node = Graphics::FilterNode(std::move(filterId), parameters, L"shader");
    node.hasProviderEffect = true;
    node.isProviderVisualEffect = true;
    node.catalogFlags = Native::Graphics::ProviderVisualFilters::kProviderVisualCatalogFlag;
    return node;
}

// BGRA bytes of a width x height picture whose every pixel differs.
inline std::vector<std::uint8_t> GradientBytes(std::uint32_t width, std::uint32_t height)
{
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t y = 0; y < height; ++y)
    {
        for (std::uint32_t x = 0; x < width; ++x)
        {
            bytes.push_back(static_cast<std::uint8_t>(x * 255 / (width - 1)));
            bytes.push_back(static_cast<std::uint8_t>(y * 255 / (height - 1)));
            bytes.push_back(static_cast<std::uint8_t>((x * 7 + y * 13) % 256));
            bytes.push_back(255);
        }
    }
    return bytes;
}

class ShaderFilterRenderTest : public Graphics::SourceFilterChainTest
{
protected:
    void SetUp() override
    {
        SourceFilterChainTest::SetUp();
        const std::filesystem::path folder = Native::Core::FilterProviderDirectory(root_.Path());
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(ModulePath(), folder / "Orvex.Native.ShaderFilters.so");
        Native::Core::FilterProviderBackendContext context;
        context.payloadRoot = root_.Path();
        context.providerDirectory = folder;
        context.gpu = device->AcquireNativeGpuContext(1).context;
        Native::Core::FilterProviderRegistry::Instance().LoadProviderModules(context);
        ASSERT_TRUE(Native::Core::FilterProviderRegistry::Instance().IsVisualProviderFilter(L"orvex_shader_filter"));
        // shaderc allocates one process-wide mutex it never frees; with the module
        // unloaded, the leak checker of sanitizer builds would count it. A reference kept
        // to the end of the process keeps the module's globals, and so the mutex, in reach.
        const std::string loaded = (folder / "Orvex.Native.ShaderFilters.so").string();
        ASSERT_NE(dlopen(loaded.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
    }

    // The plug-in build the test loads.
    virtual std::filesystem::path ModulePath() const { return ORVEX_TEST_SHADER_FILTERS_MODULE; }

    void TearDown() override
    {
        backend.reset();
        Native::Core::FilterProviderRegistry::Instance().UnloadProviderModules();
        SourceFilterChainTest::TearDown();
    }

    void SetPicture(std::vector<std::uint8_t> bgra, std::uint32_t width, std::uint32_t height,
                    std::uint64_t revision = 1)
    {
        auto texture =
            Platform::Gpu::Texture::Create(device->Device(), Platform::Gpu::kPixelFormatBGRA8Unorm, width, height,
                                           Platform::Gpu::kTextureUsageShaderRead, Platform::Gpu::StorageMode::Private);
        ASSERT_TRUE(texture);
        ASSERT_TRUE(texture->Replace(bgra, width * 4));
        Native::Graphics::SourceTextureResource input = TextureResource(texture);
        input.contentRevision = revision;
        input.textureIdentity = revision;
        backend->AcquireResource(L"in") = input;
    }

    void SetSolid(std::array<std::uint8_t, 4> bgra, std::uint32_t width, std::uint32_t height)
    {
        std::vector<std::uint8_t> bytes;
        for (std::uint32_t i = 0; i < width * height; ++i)
        {
            bytes.insert(bytes.end(), bgra.begin(), bgra.end());
        }
        SetPicture(std::move(bytes), width, height);
    }

    // Draws the source with its filters into "out" and waits for the frame.
    void Render(Native::Graphics::SceneRenderFilterNode node, std::uint64_t frameNumber = 1)
    {
        const Native::Graphics::SceneRenderSource source = Graphics::SourceWithFilters({std::move(node)});
        Apply(Graphics::StateWith({source}, frameNumber), source);
        FinishFrame();
    }

    std::vector<std::uint8_t> OutputBytes() { return Output().Texture()->ReadBack(); }

    TemporaryFolder root_;
};

// The rounded 8-bit value of a unit value.
inline std::uint8_t Byte(double value)
{
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255.0));
}

} // namespace Orvex::Tests::ShaderFilters
