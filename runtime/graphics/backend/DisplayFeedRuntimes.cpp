/*
 * Brings the per-filter state kept between frames into line with the current scene. For each kept
 * runtime the source and filter node are looked up again, and state whose node has gone is cleared
 * and erased. Nodes that remain are treated by kind: recursion may have its history reset, a
 * disabled freeze loses its capture but keeps its entry, and temporal blur survives only while it
 * is enabled and still uses its algorithm.
 */
#include "runtime/graphics/backend/MetalSceneRendererBackend.h"

#include "runtime/graphics/composition/FilterParameterAccess.h"
#include "runtime/graphics/composition/FrameRegions.h"
#include "runtime/graphics/composition/ProviderVisualFilters.h"

#include <algorithm>

namespace Orvex::Native::Graphics
{
namespace
{

// Both the id and the kind must match, so a filter that kept its id but changed kind counts as
// gone. The pointer leads into the source's filter list and is valid only as long as that source.
const SceneRenderFilterNode* FindFilterNode(const SceneRenderSource* source, const std::wstring& filterId,
                                            std::wstring_view effectId)
{
    if (source == nullptr)
    {
        return nullptr;
    }
    const auto node = std::find_if(source->filters.begin(), source->filters.end(), [&](const SceneRenderFilterNode& n) {
        return n.id == filterId && n.nodeKind == effectId;
    });
    return node == source->filters.end() ? nullptr : &*node;
}

} // namespace

void MetalSceneRendererBackend::RetireFilterRuntimes(const SceneRenderState& state)
{
    const std::set<std::wstring> providerKeys = ProviderVisualFilters::ActiveRuntimeKeys(state);
    EraseProviderRuntimesIf([&providerKeys](const std::wstring& key) { return !providerKeys.contains(key); });

    for (auto it = recursionRuntimes_.begin(); it != recursionRuntimes_.end();)
    {
        RecursionFilterRuntime& runtime = it->second;
        const FrameRegions::RuntimeSource source = FrameRegions::ResolveRuntimeSource(state, runtime.sourceId);
        const SceneRenderFilterNode* node = FindFilterNode(source.get(), runtime.filterId, L"orvex_recursion_effect");
        if (node == nullptr)
        {
            // The history is released before the erase, which destroys the runtime that refers to
            // it.
            ClearRecursionFilterHistory(runtime);
            it = recursionRuntimes_.erase(it);
            continue;
        }
        // Values above 5 are capped, so a stored 9 acts as 5.
        runtime.resetTrigger = std::min(FilterComposition::EnumParameter(*node, L"reset_trigger", 0), 5u);
        // Advances the lifecycle once per call for each remaining runtime; a true result empties
        // the history but keeps the runtime.
        if (FilterComposition::AdvanceTemporalFilterLifecycle(runtime.lifecycle, source.get()->showing,
                                                              source.get()->active, node->enabled,
                                                              runtime.resetTrigger))
        {
            ClearRecursionFilterHistory(runtime);
        }
        ++it;
    }

    for (auto it = freezeRuntimes_.begin(); it != freezeRuntimes_.end();)
    {
        FreezeFilterRuntime& runtime = it->second;
        const FrameRegions::RuntimeSource source = FrameRegions::ResolveRuntimeSource(state, runtime.sourceId);
        const SceneRenderFilterNode* node = FindFilterNode(source.get(), runtime.filterId, L"orvex_freeze_filter");
        // Removed and disabled filters both give up the captured texture here; only removed ones
        // lose their runtime below.
        if (node == nullptr || !node->enabled)
        {
            if (!runtime.capturedKey.empty())
            {
                sourceTextures_.erase(runtime.capturedKey);
            }
            runtime.captured = false;
        }
        if (node == nullptr)
        {
            it = freezeRuntimes_.erase(it);
            continue;
        }
        if (!node->enabled)
        {
            // A disabled freeze holds nothing: enabling it again starts from the live picture.
            FilterComposition::FreezeFilterRuntimeState& frozen = runtime.state;
            frozen.WasEnabled = false;
            frozen.FreezeActive = false;
            frozen.HasCapture = false;
            frozen.PendingAction = 0;
            frozen.LastFrame = 0;
        }
        ++it;
    }

    for (auto it = temporalRuntimes_.begin(); it != temporalRuntimes_.end();)
    {
        CompositeBlurTemporalRuntime& runtime = it->second;
        const FrameRegions::RuntimeSource source = FrameRegions::ResolveRuntimeSource(state, runtime.sourceId);
        const SceneRenderFilterNode* node = FindFilterNode(source.get(), runtime.filterId, L"orvex_composite_blur");
        // Switching to another algorithm or disabling the blur drops the accumulated frame, so it
        // starts afresh when turned back on.
        if (node != nullptr && node->enabled && FilterComposition::EnumParameter(*node, L"blur_algorithm", 0) == 5)
        {
            ++it;
            continue;
        }
        ClearCompositeBlurTemporalFrame(runtime);
        it = temporalRuntimes_.erase(it);
    }
}

void MetalSceneRendererBackend::EraseProviderRuntimesIf(const std::function<bool(const std::wstring&)>& erase)
{
    for (auto it = providerRuntimes_.begin(); it != providerRuntimes_.end();)
    {
        // Erasing invalidates the current iterator, so the loop continues from the one erase
        // returns.
        it = erase(it->first) ? providerRuntimes_.erase(it) : std::next(it);
    }
}

} // namespace Orvex::Native::Graphics
