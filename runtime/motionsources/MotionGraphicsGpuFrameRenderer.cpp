/*
 * Turns a motion snapshot into a render state, submits it to the graphics session and maps the
 * outcome to a provider result. Each submission borrows a state from the idle list, or makes one
 * when the list is empty, and a local guard hands it back on every way out. The mutex covers only
 * that list; a borrowed state belongs to one submission alone.
 */
#include "runtime/motionsources/MotionGraphicsGpuFrameRenderer.h"

#include "runtime/graphics/GraphicsContracts.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/graphics/designer/MotionDesignerRenderStateBuilder.h"

namespace Orvex::Native::Runtime
{

// The session is not owned and must outlive the renderer.
MotionGraphicsGpuFrameRenderer::MotionGraphicsGpuFrameRenderer(Graphics::GraphicsSession& graphics)
    : graphics_(&graphics)
{
}

// Defined here because the header only declares MotionDesignerRenderState, and destroying the kept
// states needs its full type.
MotionGraphicsGpuFrameRenderer::~MotionGraphicsGpuFrameRenderer() = default;

// The state returned last is reused first and still holds its previous frame, so the caller must
// rebuild it before use. A new one is made outside the lock.
std::unique_ptr<Graphics::MotionDesignerRenderState> MotionGraphicsGpuFrameRenderer::TakeState()
{
    {
        std::lock_guard lock(statesMutex_);
        if (!idleStates_.empty())
        {
            std::unique_ptr<Graphics::MotionDesignerRenderState> state = std::move(idleStates_.back());
            idleStates_.pop_back();
            return state;
        }
    }
    return std::make_unique<Graphics::MotionDesignerRenderState>();
}

void MotionGraphicsGpuFrameRenderer::ReturnState(std::unique_ptr<Graphics::MotionDesignerRenderState> state)
{
    std::lock_guard lock(statesMutex_);
    idleStates_.push_back(std::move(state));
}

Providers::SourceProviderResult MotionGraphicsGpuFrameRenderer::RenderAndSubmitMotionGraphicsFrame(
    const std::wstring& sourceId, const std::wstring& filterSourceId, const std::wstring& exporterText,
    Motion::MotionDesignerRenderSnapshot snapshot, Av::IRuntimeVideoSink& sink, std::uint64_t frameValue,
    std::uint64_t frameTimeNanoseconds, std::wstring& message)
{
    std::uint32_t submitted = 0;
    // Declared before the guard, so it is destroyed after it and the guard's reference stays
    // valid. It is null until TakeState succeeds, which the guard checks.
    std::unique_ptr<Graphics::MotionDesignerRenderState> kept;
    // The state goes back for the next frame however this one ends.
    struct Return
    {
        MotionGraphicsGpuFrameRenderer& renderer;
        std::unique_ptr<Graphics::MotionDesignerRenderState>& state;
        ~Return()
        {
            if (state)
            {
                renderer.ReturnState(std::move(state));
            }
        }
    } giveBack{*this, kept};
    try
    {
        kept = TakeState();
        Graphics::MotionDesignerRenderState& state = *kept;
        Graphics::BuildMotionDesignerRenderState(std::move(snapshot), state);
        // A source shows the document as an output shows it: no designer aids.
        state.designerDocumentFlag = false;
        // Selection is held twice, in the id list and on each element, and both must be cleared.
        state.selectedNodeIds.clear();
        for (auto& element : state.elements)
        {
            element.selected = false;
        }
        // An invalid state ends the call before anything is submitted.
        if (!state.valid)
        {
            return Providers::MakeLocalizedProviderResult(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                                                          L"native.0fef642f2947c617");
        }
        submitted = graphics_->SubmitMotionDesignerDocumentGpuFrameFrom(sourceId, sink, state, frameValue,
                                                                        frameTimeNanoseconds, filterSourceId,
                                                                        exporterText);
    }
    catch (const Graphics::GraphicsException&)
    {
        return Providers::MakeLocalizedProviderResult(8, L"native.00061f3da4af9b07");
    }
    catch (const std::exception&)
    {
        return Providers::MakeLocalizedProviderResult(8, L"native.ApplicationSession.c5984fd21c8b");
    }
    // 0 and 1 both count as success and differ only in the message; a frame reported as 1 is no
    // error to the caller. Other values fall through to the failure below.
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
