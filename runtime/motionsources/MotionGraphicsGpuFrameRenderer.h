#pragma once

#include "runtime/av/RuntimeVideoSink.h"
#include "runtime/media/providers/SourceProviderResult.h"
#include "runtime/motion/MotionDesignerRenderRecords.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Orvex::Native::Graphics
{
class GraphicsSession;
struct MotionDesignerRenderState;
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
// thread, which waits for it. The render states are kept and refilled frame after
// frame (one per submission running at once), so that a steady source's frames
// allocate nothing for them.
class MotionGraphicsGpuFrameRenderer final : public Motion::Sources::IMotionGraphicsGpuFrameRenderer
{
public:
    explicit MotionGraphicsGpuFrameRenderer(Graphics::GraphicsSession& graphics);
    ~MotionGraphicsGpuFrameRenderer() override;

    Providers::SourceProviderResult RenderAndSubmitMotionGraphicsFrame(
        const std::wstring& sourceId, const std::wstring& filterSourceId, const std::wstring& exporterText,
        Motion::MotionDesignerRenderSnapshot snapshot, Av::IRuntimeVideoSink& sink, std::uint64_t frameValue,
        std::uint64_t frameTimeNanoseconds, std::wstring& message) override;

private:
    std::unique_ptr<Graphics::MotionDesignerRenderState> TakeState();
    void ReturnState(std::unique_ptr<Graphics::MotionDesignerRenderState> state);

    Graphics::GraphicsSession* graphics_;
    std::mutex statesMutex_;
    std::vector<std::unique_ptr<Graphics::MotionDesignerRenderState>> idleStates_;
};

} // namespace Orvex::Native::Runtime
