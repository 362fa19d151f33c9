#include "runtime/motionsources/MotionGraphicsGpuFrameRenderer.h"

#include "runtime/graphics/GraphicsContracts.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/graphics/designer/MotionDesignerRenderStateBuilder.h"

namespace Orvex::Native::Runtime
{

Providers::SourceProviderResult MotionGraphicsGpuFrameRenderer::RenderAndSubmitMotionGraphicsFrame(
    const std::wstring& sourceId, const std::wstring& filterSourceId, const std::wstring& exporterText,
    Motion::MotionDesignerRenderSnapshot snapshot, Av::IRuntimeVideoSink& sink, std::uint64_t frameValue,
    std::uint64_t frameTimeNanoseconds, std::wstring& message)
{
    std::uint32_t submitted = 0;
    try
    {
        Graphics::MotionDesignerRenderState state = Graphics::BuildMotionDesignerRenderState(std::move(snapshot));
        // A source shows the document as an output shows it: no designer aids.
        state.designerDocumentFlag = false;
        state.selectedNodeIds.clear();
        for (auto& element : state.elements)
        {
            element.selected = false;
        }
        if (!state.valid)
        {
            return Providers::MakeLocalizedProviderResult(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                                                          L"native.0fef642f2947c617");
        }
        submitted = graphics_->SubmitMotionDesignerDocumentGpuFrame(sourceId, sink, std::move(state), frameValue,
                                                                    frameTimeNanoseconds, filterSourceId, exporterText);
    }
    catch (const Graphics::GraphicsException&)
    {
        return Providers::MakeLocalizedProviderResult(8, L"native.00061f3da4af9b07");
    }
    catch (const std::exception&)
    {
        return Providers::MakeLocalizedProviderResult(8, L"native.ApplicationSession.c5984fd21c8b");
    }
    if (submitted == 0)
    {
        message = L"Motion graphics frame submitted on the GPU render path.";
        return Providers::OkProviderResult();
    }
    if (submitted == 1)
    {
        message = L"Motion graphics preview is catching up.";
        return Providers::OkProviderResult();
    }
    return Providers::MakeLocalizedProviderResult(8, L"native.3f7ecf90bce91038");
}

} // namespace Orvex::Native::Runtime
