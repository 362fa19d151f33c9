/*
 * Keeps a persistent drawing per source and replays queued commands onto it whenever the source is
 * prepared. A state machine turns the settings and commands into actions, and PrepareDraw carries
 * these out in order on textures held in sourceTextures_ under keys made from the source id. A
 * draw pass reads the canvas and writes a scratch entry, and the two entries then trade places.
 * Undo and redo work by the same trade with history entries, whose keys move between two deques.
 * At the end the canvas and the live preview are drawn together into the caller's key.
 */
#include "runtime/graphics/GraphicsContracts.h"
#include "runtime/graphics/backend/MetalSceneRendererBackend.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <cstring>
#include <utility>
#include <vector>

namespace Orvex::Native::Graphics
{

namespace Gpu = Platform::Gpu;

namespace
{

std::wstring CanvasTextureKey(const std::wstring& sourceId, std::wstring_view name)
{
    return MetalSceneRendererBackend::FilterPassKey(sourceId, name);
}

// A canvas picture: BGRA, sRGB, full range, one plane, drawn without a blend hint.
void DescribeCanvas(SourceTextureResource& resource, std::uint32_t width, std::uint32_t height)
{
    DescribeRenderedPicture(resource, width, height, false);
}

// A view, not a copy: the constants must stay alive for as long as the span is used.
std::span<const std::uint8_t> ConstantBytes(const DrawSources::DrawConstants& constants)
{
    return {reinterpret_cast<const std::uint8_t*>(&constants), sizeof(constants)};
}

// The steady clock does not follow changes to the wall clock, so the preview's time cannot run
// backwards.
std::uint64_t SteadyNanoseconds()
{
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

} // namespace

// Copies the canvas with one full-quad pass at opacity 1 and at the canvas's own size. The pass
// has to leave an entry under key, because the at() that follows throws for a missing one.
void MetalSceneRendererBackend::CopyDrawCanvas(const GraphicsDevice& device, const RenderTarget& frameTarget,
                                               const SourceTextureResource& canvas, const std::wstring& key)
{
    static constexpr float kOpaque = 1.0F;
    const std::span<const std::uint8_t> opacity{reinterpret_cast<const std::uint8_t*>(&kOpaque), sizeof(kOpaque)};
    RenderFilterPass(device, frameTarget, canvas, key, kBasicTexturedPixelShader, opacity, 0, canvas.width,
                     canvas.height, kFilterPassQuad, 1, nullptr, nullptr, nullptr, nullptr,
                     Gpu::kPixelFormatBGRA8Unorm);
    DescribeCanvas(sourceTextures_.at(key), canvas.width, canvas.height);
}

void MetalSceneRendererBackend::PrepareDraw(const GraphicsDevice& device, const RenderTarget& frameTarget,
                                            const std::wstring& key, const SceneRenderSource& source)
{
    DrawSourceRuntime& runtime = drawSourceRuntimes_[source.id];
    // An empty canvasKey marks a runtime that has not been set up. The keys are built once and
    // stay the same while the entries behind them are swapped.
    if (runtime.canvasKey.empty())
    {
        runtime.canvasKey = CanvasTextureKey(source.id, L"draw-canvas");
        runtime.scratchKey = CanvasTextureKey(source.id, L"draw-scratch");
        runtime.temporaryKey = CanvasTextureKey(source.id, L"draw-temporary");
    }

    // The settings go through the state machine ahead of the queued commands, so the commands are
    // applied under this frame's settings.
    DrawSources::Command configure;
    configure.Kind = DrawSources::UpdateSettings;
    configure.SourceId = source.id;
    configure.Settings = DrawSources::BuildSettings(source);
    std::vector<DrawSources::Action> actions = runtime.stateMachine.Apply(configure);
    // Drains the queue in arrival order and appends the resulting actions, since the order of
    // strokes, clears and undo steps decides the picture.
    while (!runtime.commands.empty())
    {
        const DrawSources::Command command = std::move(runtime.commands.front());
        runtime.commands.pop_front();
        std::vector<DrawSources::Action> more = runtime.stateMachine.Apply(command);
        actions.insert(actions.end(), more.begin(), more.end());
    }

    const DrawSources::Settings& settings = runtime.stateMachine.CurrentSettings();
    if (!DrawSources::IsValid(settings))
    {
        return;
    }
    const std::uint32_t width = settings.Width;
    const std::uint32_t height = settings.Height;
    // ResetCanvas is handled here, once and ahead of the whole batch, which is why the switch
    // below leaves it to the default case.
    const bool reset = std::any_of(actions.begin(), actions.end(), [](const DrawSources::Action& action) {
        return action.Kind == DrawSources::ActionKind::ResetCanvas;
    });
    // A new size counts as a reset, because the swaps below exchange whole entries and rely on the
    // canvas, scratch and history pictures having one size.
    if (reset || width != runtime.canvasWidth || height != runtime.canvasHeight)
    {
        ClearDrawSourceRuntime(runtime);
        // The size is recorded after the runtime is cleared, so the next frame with equal settings
        // finds a match and keeps its drawing.
        runtime.canvasWidth = width;
        runtime.canvasHeight = height;
    }

    FrameEncoder& encoder = Encoder(device);
    // The canvas target may have been made in an earlier frame: it joins this frame's
    // command buffer before it is cleared.
    const auto clearCanvas = [&](SourceTextureResource& canvas) {
        EnsureOutputTarget(device, frameTarget, canvas, width, height, Gpu::kPixelFormatBGRA8Unorm);
        try
        {
            encoder.Begin(*canvas.outputTarget, {0, 0, 0, 0});
            encoder.Submit();
        }
        catch (...)
        {
            // Gives up the begun frame before the error travels on, so the shared encoder is not
            // left in the middle of it.
            encoder.Cancel();
            throw;
        }
    };
    {
        SourceTextureResource& canvas = AcquireResource(runtime.canvasKey);
        // A canvas of the right size is left untouched, and that is what carries the drawing from
        // one frame to the next.
        if (!canvas.Texture() || canvas.width != width || canvas.height != height)
        {
            clearCanvas(canvas);
        }
        DescribeCanvas(canvas, width, height);
    }
    // Both entries must exist before the actions run, because the lookups and swaps below use
    // at().
    AcquireResource(runtime.scratchKey);
    AcquireResource(key);

    const StaticAssetResource* toolImage = nullptr;
    const StaticAssetResource* cursorImage = nullptr;
    if (!settings.ToolImagePath.empty())
    {
        toolImage = staticAssets_.Load(device, settings.ToolImagePath, false, 0, source.id, L"draw-tool", L"draw");
    }
    if (!settings.CursorImagePath.empty())
    {
        cursorImage =
            staticAssets_.Load(device, settings.CursorImagePath, false, 0, source.id, L"draw-cursor", L"draw");
    }
    // Works on a copy of the constants. The flags tell the shader whether an image is bound, since
    // an empty path leaves the pointer null.
    const auto withAssets = [&](DrawSources::DrawConstants constants) {
        constants.HasToolImage = toolImage != nullptr ? 1U : 0U;
        constants.HasCursorImage = cursorImage != nullptr ? 1U : 0U;
        return constants;
    };
    const auto drawPass = [&](const DrawSources::DrawConstants& constants, const std::wstring& output) {
        // A copy of the entry, so the input stays fixed while the pass updates the map.
        const SourceTextureResource canvas = sourceTextures_.at(runtime.canvasKey);
        RenderFilterPass(device, frameTarget, canvas, output, kDrawSourcePixelShader, ConstantBytes(constants), 1,
                         width, height, kFilterPassQuad, 3, toolImage, cursorImage, nullptr, nullptr,
                         Gpu::kPixelFormatBGRA8Unorm);
        DescribeCanvas(sourceTextures_.at(output), width, height);
    };
    // Exchanges the map entries, not the pixels, so it costs no GPU work and the keys keep their
    // roles.
    const auto swapWithCanvas = [&](const std::wstring& other) {
        std::swap(sourceTextures_.at(runtime.canvasKey), sourceTextures_.at(other));
    };

    for (const DrawSources::Action& action : actions)
    {
        switch (action.Kind)
        {
        // A new step ends the redo branch, so its pictures are erased first. The counter is raised
        // before use: at 4, the snapshot is named draw-history-5, and no live history key is
        // reused.
        case DrawSources::ActionKind::SaveUndoState: {
            for (const std::wstring& redo : runtime.redoKeys)
            {
                sourceTextures_.erase(redo);
            }
            runtime.redoKeys.clear();
            std::wstring history = CanvasTextureKey(source.id, L"draw-history-" +
                                                                   std::to_wstring(++runtime.historyCounter));
            CopyDrawCanvas(device, frameTarget, sourceTextures_.at(runtime.canvasKey), history);
            runtime.undoKeys.push_back(std::move(history));
            const std::uint32_t limit = DrawSources::RetainedUndoLimit(settings);
            // Drops the oldest snapshots from the front. With a limit of 3 and four keys one goes;
            // with a limit of 0 even the snapshot just made is dropped.
            while (runtime.undoKeys.size() > limit)
            {
                sourceTextures_.erase(runtime.undoKeys.front());
                runtime.undoKeys.pop_front();
            }
            break;
        }
        case DrawSources::ActionKind::DrawPass:
            // The canvas cannot be both input and target of one pass. After the swap canvasKey
            // holds the new picture and scratchKey the old one, which the next pass overwrites.
            drawPass(withAssets(action.Constants), runtime.scratchKey);
            swapWithCanvas(runtime.scratchKey);
            ++runtime.canvasRevision;
            break;
        case DrawSources::ActionKind::ClearCanvas:
            clearCanvas(sourceTextures_.at(runtime.canvasKey));
            ++runtime.canvasRevision;
            break;
        case DrawSources::ActionKind::Undo:
        case DrawSources::ActionKind::Redo: {
            const bool undo = action.Kind == DrawSources::ActionKind::Undo;
            std::deque<std::wstring>& from = undo ? runtime.undoKeys : runtime.redoKeys;
            std::deque<std::wstring>& to = undo ? runtime.redoKeys : runtime.undoKeys;
            if (from.empty())
            {
                break;
            }
            // With canvas C and undo pictures A and B, undo puts B on the canvas and C into B's
            // old entry, and that key moves to the redo list. Redo runs the same steps the other
            // way.
            swapWithCanvas(from.back());
            to.push_back(std::move(from.back()));
            from.pop_back();
            ++runtime.canvasRevision;
            break;
        }
        case DrawSources::ActionKind::BeginTemporaryStroke:
            // Drops a picture saved by an earlier stroke, so the copy goes into a fresh entry.
            sourceTextures_.erase(runtime.temporaryKey);
            AcquireResource(runtime.temporaryKey);
            CopyDrawCanvas(device, frameTarget, sourceTextures_.at(runtime.canvasKey), runtime.temporaryKey);
            runtime.temporaryDrawing = true;
            break;
        case DrawSources::ActionKind::EndTemporaryStroke: {
            const auto canvas = sourceTextures_.find(runtime.canvasKey);
            const auto saved = sourceTextures_.find(runtime.temporaryKey);
            if (runtime.temporaryDrawing && canvas != sourceTextures_.end() && saved != sourceTextures_.end())
            {
                // Puts back the canvas saved at the beginning, so what was drawn in between
                // disappears. Without a matching begin only the flag is cleared.
                canvas->second = std::move(saved->second);
                sourceTextures_.erase(saved);
                ++runtime.canvasRevision;
            }
            runtime.temporaryDrawing = false;
            break;
        }
        default:
            break;
        }
    }

    // The preview is drawn from the canvas into key and not swapped back, so it does not become
    // part of the drawing.
    drawPass(withAssets(runtime.stateMachine.PreviewConstants(SteadyNanoseconds())), key);
    SourceTextureResource& rendered = sourceTextures_.at(key);
    rendered.contentRevision = runtime.canvasRevision;
    rendered.textureIdentity = runtime.canvasRevision;
}

} // namespace Orvex::Native::Graphics
