#pragma once

// A program scene of full-canvas layers, each showing its own source, and the frame
// loop of a render thread that draws it: one command buffer per frame, committed and
// waited for. Shared by the renderer's frame work tests and its benchmark, so it has no
// test framework in it.

#include "orvex/runtime/media_records.h"
#include "platform-linux/gpu/GpuLayer.h"
#include "runtime/av/VideoFormat.h"
#include "runtime/graphics/GraphicsDevice.h"
#include "runtime/graphics/RenderTarget.h"
#include "runtime/graphics/SceneRenderer.h"
#include "runtime/graphics/SourceFrameCache.h"
#include "runtime/graphics/SourceVideoSink.h"
#include "runtime/graphics/renderstate/SceneRenderState.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace Orvex::Tests::Graphics
{

inline constexpr wchar_t kLayeredLayout[] = L"L";
inline constexpr wchar_t kLayeredScene[] = L"program";

// An image source (type 1) showing the file.
inline Native::Graphics::SceneRenderSource LayerImageSource(std::wstring id, const std::wstring& path)
{
    Native::Graphics::SceneRenderSource source;
    source.id = std::move(id);
    source.sourceType = 1;
    Native::Graphics::SceneRenderSourceSetting setting;
    setting.key = L"filePath";
    setting.kind = Native::Graphics::SceneRenderValueText;
    setting.textValue = path;
    source.settings.push_back(std::move(setting));
    return source;
}

// A source whose pictures come through the source frame cache.
inline Native::Graphics::SceneRenderSource LayerFrameSource(std::wstring id)
{
    Native::Graphics::SceneRenderSource source;
    source.id = std::move(id);
    return source;
}

// One scene of `width` × `height` whose items cover the whole canvas, first source at
// the bottom, each at `opacity` with normal blending; the program shows it.
inline Native::Graphics::SceneRenderState LayeredSceneState(std::uint32_t width, std::uint32_t height,
                                                           std::vector<Native::Graphics::SceneRenderSource> sources,
                                                           double opacity)
{
    Native::Graphics::SceneRenderScene scene;
    scene.id = kLayeredScene;
    scene.layoutId = kLayeredLayout;
    scene.width = width;
    scene.height = height;
    // BGRA, sRGB, full range, sRGB transfer.
    scene.colorProfile = {1, 1, 2, 2};
    for (std::size_t i = 0; i < sources.size(); ++i)
    {
        Native::Graphics::SceneRenderItem item;
        item.id = L"layer-" + std::to_wstring(i);
        item.sourceId = sources[i].id;
        item.displayOrder = static_cast<std::int64_t>(i);
        item.horizontalScale = width;
        item.verticalScale = height;
        item.referenceWidth = width;
        item.referenceHeight = height;
        item.alignment = 5;
        item.opacity = opacity;
        scene.items.push_back(std::move(item));
    }
    Native::Graphics::SceneRenderState state;
    state.generation = 1;
    state.generationSet = true;
    state.layoutId = kLayeredLayout;
    state.colorProfile = {1, 1, 2, 2};
    state.programSceneId = kLayeredScene;
    state.previewSceneId = kLayeredScene;
    Native::Graphics::SharedList<Native::Graphics::SceneRenderSource> sourceList;
    for (auto& source : sources)
    {
        sourceList.push_back(std::move(source));
    }
    state.sources = std::move(sourceList);
    Native::Graphics::SharedList<Native::Graphics::SceneRenderScene> scenes;
    scenes.push_back(std::move(scene));
    state.scenes = std::move(scenes);
    return state;
}

// Straight BGRA pixels of one colour.
inline std::vector<std::uint8_t> SolidBgra(std::uint32_t width, std::uint32_t height, std::array<std::uint8_t, 4> bgra)
{
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < pixels.size(); i += 4)
    {
        std::copy(bgra.begin(), bgra.end(), pixels.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return pixels;
}

// Hands one sRGB CPU frame (full range unless told) of tightly packed planes to the source's sink,
// with any further presentation flags.
inline OrvexRuntimeQueueAdmission
SubmitCpuFrame(Native::Graphics::SourceVideoSink& sink, OrvexRuntimePixelFormat pixelFormat, std::uint32_t width,
               std::uint32_t height, const std::vector<std::span<const std::uint8_t>>& planes,
               const std::vector<std::uint32_t>& strides, std::uint64_t sequence,
               OrvexRuntimeColorRange range = ORVEX_RUNTIME_COLOR_RANGE_FULL, std::uint32_t presentationFlags = 0)
{
    OrvexRuntimeVideoFrameView view{};
    view.size = sizeof(view);
    view.format = Native::Runtime::Av::DescribeVideoFormat(pixelFormat, width, height, ORVEX_RUNTIME_COLOR_SPACE_SRGB,
                                                           range,
                                                           ORVEX_RUNTIME_TRANSFER_FUNCTION_SRGB);
    for (std::size_t p = 0; p < planes.size(); ++p)
    {
        view.planes[p] = {sizeof(OrvexRuntimeVideoPlaneView), 0, planes[p].data(), planes[p].size(), strides[p],
                          static_cast<std::uint32_t>(p)};
    }
    view.presentationTime = {sizeof(OrvexRuntimeMediaTime), 0, static_cast<std::int64_t>(sequence) * 16'666'666, 1,
                             1'000'000'000, 0, 0};
    view.duration = {sizeof(OrvexRuntimeMediaTime), 0, 16'666'666, 1, 1'000'000'000, 0, 0};
    view.sequenceNumber = sequence;
    view.presentationFlags = ORVEX_RUNTIME_VIDEO_PRESENTATION_CLASSIFIED_CPU | presentationFlags;
    return sink.SubmitVideoFrame(view, nullptr);
}

// The render thread's frame: a fresh command buffer on the target, the program feed
// drawn by the renderer, committed and waited for. Throws what the renderer throws.
class ProgramFrameLoop
{
public:
    ProgramFrameLoop(Native::Graphics::GraphicsDevice& device, std::uint32_t width, std::uint32_t height)
        : device_(device), renderer_(std::array<float, 4>{0, 0, 0, 1})
    {
        target_.CreateOwned(device, Platform::Gpu::kPixelFormatBGRA8Unorm, width, height,
                            Platform::Gpu::kTextureUsageShaderRead | Platform::Gpu::kTextureUsageRenderTarget);
    }

    Native::Graphics::DisplayRenderState Render(Native::Graphics::SceneRenderState& state,
                                                Native::Graphics::SourceFrameCache* cache)
    {
        ++state.frameNumber;
        state.frameTimeSeconds = static_cast<double>(state.frameNumber) / 60.0;
        target_.SetCommandBuffer(Platform::Gpu::CommandBuffer::Create(device_.Device()));
        Native::Graphics::DisplayFeedDescriptor feed;
        feed.kind = 2;
        renderer_.BeginFrame(cache != nullptr ? cache->Revision() : 0);
        Native::Graphics::DisplayRenderState result;
        try
        {
            result = renderer_.RenderDisplayFeed(device_, target_, target_.Width(), target_.Height(), 2, feed, state,
                                                 cache, nullptr, nullptr, 1.0, nullptr);
        }
        catch (...)
        {
            renderer_.EndFrame();
            target_.CommandBuffer()->Commit();
            target_.CommandBuffer()->WaitUntilCompleted();
            throw;
        }
        renderer_.EndFrame();
        target_.CommandBuffer()->Commit();
        target_.CommandBuffer()->WaitUntilCompleted();
        return result;
    }

    Native::Graphics::SceneRenderer& Renderer() noexcept { return renderer_; }
    Native::Graphics::RenderTarget& Target() noexcept { return target_; }

private:
    Native::Graphics::GraphicsDevice& device_;
    Native::Graphics::SceneRenderer renderer_;
    Native::Graphics::RenderTarget target_;
};

} // namespace Orvex::Tests::Graphics
