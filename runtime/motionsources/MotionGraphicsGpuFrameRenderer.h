#pragma once

#include "runtime/av/RuntimeVideoSink.h"
#include "runtime/media/providers/SourceProviderResult.h"
#include "runtime/motion/MotionDesignerRenderRecords.h"

#include <cstdint>
#include <string>

namespace Orvex::Native::Graphics
{
class GraphicsSession;
}

namespace Orvex::Native::Motion::Sources
{

// Draws a source's render snapshot and delivers it into the source's video sink.
class IMotionGraphicsGpuFrameRenderer
{
public:
    virtual ~IMotionGraphicsGpuFrameRenderer() = default;
    // `message` receives a status text on success and is left as it is on failure.
    virtual Runtime::Providers::SourceProviderResult
    RenderAndSubmitMotionGraphicsFrame(const std::wstring& sourceId, const std::wstring& filterSourceId,
                                       const std::wstring& exporterText, MotionDesignerRenderSnapshot snapshot,
                                       Runtime::Av::IRuntimeVideoSink& sink, std::uint64_t frameValue,
                                       std::uint64_t frameTimeNanoseconds, std::wstring& message) = 0;
};

} // namespace Orvex::Native::Motion::Sources

namespace Orvex::Native::Runtime
{

// The application session's renderer: the snapshot becomes a designer render state
// without the designer's selection marks and is drawn on the graphics session's render
// thread, which waits for it.
class MotionGraphicsGpuFrameRenderer final : public Motion::Sources::IMotionGraphicsGpuFrameRenderer
{
public:
    explicit MotionGraphicsGpuFrameRenderer(Graphics::GraphicsSession& graphics) : graphics_(&graphics) {}

    Providers::SourceProviderResult RenderAndSubmitMotionGraphicsFrame(
        const std::wstring& sourceId, const std::wstring& filterSourceId, const std::wstring& exporterText,
        Motion::MotionDesignerRenderSnapshot snapshot, Av::IRuntimeVideoSink& sink, std::uint64_t frameValue,
        std::uint64_t frameTimeNanoseconds, std::wstring& message) override;

private:
    Graphics::GraphicsSession* graphics_;
};

} // namespace Orvex::Native::Runtime
