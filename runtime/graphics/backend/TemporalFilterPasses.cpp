/*
 * Runs the filter passes that depend on earlier frames: recursion, freeze and temporal blur. Each
 * pass keeps a runtime record under a key made from the node, while its pictures live in
 * sourceTextures_ under keys derived from that one. Dropping a record therefore does not drop its
 * pictures. A pass takes node.current as input and leaves its result there for whatever runs next.
 * Recursion and blur render into a scratch entry and then swap it with a history entry, because
 * the history is an input of the same render.
 */
#include "runtime/graphics/backend/FilterNodePasses.h"
#include "runtime/graphics/composition/TemporalFilters.h"

#include <string>
#include <utility>

namespace Orvex::Native::Graphics
{

namespace Gpu = Platform::Gpu;
namespace Filters = FilterComposition;

namespace
{

// The entry's picture when it has one.
const SourceTextureResource* UsableEntry(const std::unordered_map<std::wstring, SourceTextureResource>& textures,
                                         const std::wstring& key)
{
    // The pointer leads into the map, so it stays valid when other keys are inserted but not once
    // this key is erased. Testing Texture() also rejects an entry whose output target is not
    // complete yet.
    const auto entry = textures.find(key);
    return entry != textures.end() && !entry->second.empty && entry->second.Texture() ? &entry->second : nullptr;
}

} // namespace

// Drops the pictures but keeps the record, its lifecycle and historySerial, so keys made
// afterwards do not repeat old names. RunRecursionPass refills the emptied queue on its next run.
void MetalSceneRendererBackend::ClearRecursionFilterHistory(RecursionFilterRuntime& runtime)
{
    for (const std::wstring& key : runtime.historyKeys)
    {
        sourceTextures_.erase(key);
    }
    if (!runtime.scratchKey.empty())
    {
        sourceTextures_.erase(runtime.scratchKey);
    }
    runtime.historyKeys.clear();
    runtime.historyWidth = 0;
    runtime.historyHeight = 0;
}

// Leaves the key strings in place; only the entries they name go. With the history entry gone, the
// next RunTemporalCompositeBlur starts without a previous picture.
void MetalSceneRendererBackend::ClearCompositeBlurTemporalFrame(CompositeBlurTemporalRuntime& runtime)
{
    if (!runtime.historyKey.empty())
    {
        sourceTextures_.erase(runtime.historyKey);
    }
    if (!runtime.scratchKey.empty())
    {
        sourceTextures_.erase(runtime.scratchKey);
    }
    runtime.width = 0;
    runtime.height = 0;
}

// Keeps the records whose source id passes the test. For the others the pictures must be erased
// before the record, because the record holds the keys needed to find them.
void MetalSceneRendererBackend::RetainFilterRuntimes(const std::function<bool(const std::wstring&)>& keep)
{
    for (auto it = recursionRuntimes_.begin(); it != recursionRuntimes_.end();)
    {
        if (keep(it->second.sourceId))
        {
            ++it;
            continue;
        }
        ClearRecursionFilterHistory(it->second);
        it = recursionRuntimes_.erase(it);
    }
    for (auto it = freezeRuntimes_.begin(); it != freezeRuntimes_.end();)
    {
        if (keep(it->second.sourceId))
        {
            ++it;
            continue;
        }
        if (!it->second.capturedKey.empty())
        {
            sourceTextures_.erase(it->second.capturedKey);
        }
        it = freezeRuntimes_.erase(it);
    }
    for (auto it = temporalRuntimes_.begin(); it != temporalRuntimes_.end();)
    {
        if (keep(it->second.sourceId))
        {
            ++it;
            continue;
        }
        ClearCompositeBlurTemporalFrame(it->second);
        it = temporalRuntimes_.erase(it);
    }
}

// Unlike RetainFilterRuntimes, this does not touch sourceTextures_; the pictures named by the
// dropped records stay there until that map is cleared as well.
void MetalSceneRendererBackend::ClearFilterRuntimes() const
{
    recursionRuntimes_.clear();
    freezeRuntimes_.clear();
    temporalRuntimes_.clear();
    providerRuntimes_.clear();
    dynamicMotionTimelines_.Clear();
}

void MetalSceneRendererBackend::RunRecursionPass(FilterNodePasses& node)
{
    const Filters::SourceFilterEffect& effect = node.Effect();
    const std::wstring runtimeKey = node.Key(L"recursion-runtime");
    // Created on first use. The source id stored next is what RetainFilterRuntimes later tests.
    RecursionFilterRuntime& runtime = recursionRuntimes_[runtimeKey];
    runtime.sourceId = node.source.id;
    runtime.filterId = node.node.id;
    runtime.resetTrigger = effect.RecursionResetTrigger;
    runtime.scratchKey = FilterPassKey(runtimeKey, L"scratch");
    if (!runtime.lifecycle.Initialized)
    {
        // Later advances, and the resets they ask for, run before each display feed.
        Filters::AdvanceTemporalFilterLifecycle(runtime.lifecycle, node.source.showing, node.source.active, true,
                                                runtime.resetTrigger);
    }
    // A history of another size does not match the new target, so feedback starts over. The
    // scratch key is already set here, so its entry goes too.
    if (runtime.historyWidth != node.width || runtime.historyHeight != node.height)
    {
        ClearRecursionFilterHistory(runtime);
        runtime.historyWidth = node.width;
        runtime.historyHeight = node.height;
    }

    // The queue holds one key per delayed frame; each frame the oldest key receives the
    // new output, so the effect reads the output of `length` frames ago.
    const std::uint32_t length = Filters::RecursionHistoryFrameCount(effect, node.state.frameRateNumerator,
                                                                     node.state.frameRateDenominator);
    // When the delay gets shorter, the oldest pictures go first and the most recent ones stay.
    while (runtime.historyKeys.size() > length)
    {
        sourceTextures_.erase(runtime.historyKeys.front());
        runtime.historyKeys.pop_front();
    }
    // New keys have no picture yet. With length 3, the first three runs find no history under
    // history-0 to history-2, and the fourth reads what the first run stored.
    while (runtime.historyKeys.size() < length)
    {
        runtime.historyKeys.push_back(FilterPassKey(runtimeKey, L"history-" + std::to_wstring(runtime.historySerial)));
        ++runtime.historySerial;
    }
    // Needs at least one key in the queue, so the frame count above must not be 0.
    std::wstring oldest = std::move(runtime.historyKeys.front());
    runtime.historyKeys.pop_front();

    const SourceTextureResource* history = UsableEntry(sourceTextures_, oldest);
    Filters::SourceFilterEffect passEffect = effect;
    passEffect.RecursionHistoryAvailable = history != nullptr;
    try
    {
        RenderEffectPass(node, node.current, runtime.scratchKey, passEffect, history, nullptr, node.width,
                         node.height, Gpu::kPixelFormatBGRA8Unorm, true);
    }
    catch (...)
    {
        // Without this the queue would be one key short and the picture under the lost key could
        // no longer be found for erasing. At the front, it is also the oldest again for the next
        // run.
        runtime.historyKeys.push_front(std::move(oldest));
        throw;
    }

    // The new frame moves under the oldest key; the old history texture becomes the next
    // frame's scratch target.
    SourceTextureResource& scratch = AcquireResource(runtime.scratchKey);
    SourceTextureResource& newest = AcquireResource(oldest);
    std::swap(scratch, newest);
    // Set after the swap, because the swap exchanges whole resources including these fields.
    newest.blendHint = true;
    newest.empty = false;
    newest.flags = kSourceTextureBlendHintA;
    node.current = newest;
    runtime.historyKeys.push_back(std::move(oldest));
}

void MetalSceneRendererBackend::RunFreezePasses(FilterNodePasses& node)
{
    const std::wstring runtimeKey = node.Key(L"freeze-runtime");
    FreezeFilterRuntime& runtime = freezeRuntimes_[runtimeKey];
    runtime.sourceId = node.source.id;
    runtime.filterId = node.node.id;
    runtime.capturedKey = FilterPassKey(runtimeKey, L"captured");

    const Filters::FreezeFilterDecision decision =
        Filters::AdvanceFreezeFilterRuntime(runtime.state, node.node, node.source.showing, node.source.active,
                                            node.state.frameNumber, node.state.frameTimeSeconds);
    // Release comes before capture, so a decision that asks for both replaces the held picture;
    // the other order would erase the new one.
    if (decision.Release)
    {
        sourceTextures_.erase(runtime.capturedKey);
        runtime.captured = false;
    }
    if (decision.CaptureNow)
    {
        // Rendered into an entry of its own, since a copied resource would share its textures and
        // change when they are written again. The default effect keeps this filter's settings out
        // of the held picture.
        RenderEffectPass(node, node.current, runtime.capturedKey, Filters::SourceFilterEffect{}, nullptr, nullptr,
                         node.width, node.height, Gpu::kPixelFormatBGRA8Unorm, false);
        runtime.captured = true;
    }
    if (!decision.Frozen)
    {
        return;
    }
    const SourceTextureResource* captured = UsableEntry(sourceTextures_, runtime.capturedKey);
    // Frozen without a usable capture: the live picture passes through unchanged.
    if (captured == nullptr)
    {
        return;
    }
    if (decision.MaskEnabled)
    {
        Filters::SourceFilterEffect effect = node.Effect();
        effect.FreezeCompositeEnabled = true;
        effect.FreezeMask = true;
        effect.FreezeMaskLeft = decision.MaskLeft;
        effect.FreezeMaskRight = decision.MaskRight;
        effect.FreezeMaskTop = decision.MaskTop;
        effect.FreezeMaskBottom = decision.MaskBottom;
        // The copy holds its own references, so the textures stay alive during the render whatever
        // happens to the map entry.
        const SourceTextureResource held = *captured;
        node.current = RenderEffectPass(node, node.current, node.Key(L"freeze-composite"), effect, &held, nullptr,
                                        node.width, node.height, Gpu::kPixelFormatBGRA8Unorm, true);
    }
    else
    {
        node.current = *captured;
    }
}

void MetalSceneRendererBackend::RunTemporalCompositeBlur(FilterNodePasses& node)
{
    const std::wstring runtimeKey = node.Key(L"composite-temporal-runtime");
    CompositeBlurTemporalRuntime& runtime = temporalRuntimes_[runtimeKey];
    runtime.sourceId = node.source.id;
    runtime.filterId = node.node.id;
    runtime.historyKey = FilterPassKey(runtimeKey, L"history");
    runtime.scratchKey = FilterPassKey(runtimeKey, L"scratch");
    // The keys are assigned before this check because the clearing finds its entries through them.
    if (runtime.width != node.width || runtime.height != node.height)
    {
        ClearCompositeBlurTemporalFrame(runtime);
        runtime.width = node.width;
        runtime.height = node.height;
    }

    const SourceTextureResource* previous = UsableEntry(sourceTextures_, runtime.historyKey);
    Filters::SourceFilterEffect effect = node.Effect();
    effect.CompositeBlurPassMode = 5;
    // False on the first run and after a size change, when there is no earlier result to blend in.
    effect.CompositeBlurUsesAuxiliary = previous != nullptr;
    RenderEffectPass(node, node.current, runtime.scratchKey, effect, previous, nullptr, node.width, node.height,
                     Gpu::kPixelFormatBGRA8Unorm, true);
    SourceTextureResource& scratch = AcquireResource(runtime.scratchKey);
    SourceTextureResource& history = AcquireResource(runtime.historyKey);
    // The two entries trade places each run: this result becomes the next run's history, and the
    // old history becomes the target that run overwrites. The stored picture is the blended
    // output, not the input, so earlier frames carry on through it.
    std::swap(scratch, history);
    node.current = history;
}

} // namespace Orvex::Native::Graphics
