/*
 * Rewrites the preview record in place for one new preview, reading its old from-slide and output
 * settings before overwriting them. The raw kind decides whether the preview is a cut, while the
 * record stores the normalized kind.
 */
#include "runtime/graphics/TransitionPreviewSlides.h"

#include "runtime/graphics/composition/OutputFrameDescription.h"

#include <string>

namespace Orvex::Native::Graphics
{
namespace
{

constexpr std::int32_t kCut = 1;

void Override(std::uint32_t& stored, std::uint32_t given) noexcept
{
    if (given != 0)
    {
        stored = given;
    }
}

} // namespace

void BeginTransitionPreviewRecord(SceneRenderTransitionState& record, const GraphicsTransitionStart& start)
{
    const std::wstring slideA(kTransitionPreviewSlideASceneId);
    const std::wstring slideB(kTransitionPreviewSlideBSceneId);
    // An empty from-slide counts as slide A, and a scene id that is neither slide leads to A.
    std::wstring prev = record.fromSceneId.empty() ? slideA : record.fromSceneId;
    std::wstring next = prev == slideA ? slideB : slideA;

    record.sequence = start.generation;
    record.running = start.kind != kCut;
    record.option = start.manual;
    record.kind = NormalizeSceneTransitionKind(start.kind);

    TransitionPreviewRenderSettings settings = TransitionPreviewSettingsOf(record);
    if (start.previewWidth != 0 && start.previewHeight != 0)
    {
        settings.width = start.previewWidth;
        settings.height = start.previewHeight;
    }
    Override(settings.pixelFormat, start.previewPixelFormat);
    Override(settings.colorSpace, start.previewColorSpace);
    Override(settings.colorRange, start.previewColorRange);
    Override(settings.transferFunction, start.previewTransferFunction);
    SetTransitionPreviewSettings(record, settings);

    if (start.kind == kCut)
    {
        // Nothing will animate, so the other slide goes straight into from: with A shown, the
        // record becomes from B, to A.
        record.fromSceneId = std::move(next);
        record.toSceneId = std::move(prev);
    }
    else
    {
        record.fromSceneId = std::move(prev);
        record.toSceneId = std::move(next);
    }
}

} // namespace Orvex::Native::Graphics
