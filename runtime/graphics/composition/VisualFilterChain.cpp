#include "VisualFilterChain.h"

#include "DynamicMotionFilter.h"
#include "FilterParameterAccess.h"
#include "HashCombine.h"
#include "ProviderVisualFilters.h"
#include "TextureKeys.h"

#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/graphics/renderstate/RenderStateOrder.h"

#include <algorithm>
#include <bit>
#include <optional>

namespace Orvex::Native::Graphics::FilterComposition
{

namespace
{

constexpr std::uint32_t kSourceMaskType = 2;

class ChainHash
{
public:
    void Add(std::uint64_t value) noexcept { h_ = HashCombine(h_, value); }
    void Signed(std::int64_t value) noexcept { Add(static_cast<std::uint64_t>(value)); }
    void Real(double value) noexcept { Add(std::bit_cast<std::uint64_t>(value)); }
    void Text(std::wstring_view text) noexcept
    {
        Add(text.size());
        for (const wchar_t c : text)
        {
            // Characters as signed 32-bit values, sign-extended.
            Signed(static_cast<std::int32_t>(c));
        }
    }
    std::uint64_t Value() const noexcept { return h_; }

private:
    std::uint64_t h_ = kHashCombineBasis;
};

void AppendOnce(std::vector<std::wstring>& ids, std::wstring id)
{
    if (!id.empty() && std::find(ids.begin(), ids.end(), id) == ids.end())
    {
        ids.push_back(std::move(id));
    }
}

std::wstring JoinKey(std::initializer_list<std::wstring_view> parts)
{
    std::wstring key;
    bool first = true;
    for (const std::wstring_view part : parts)
    {
        if (!first)
        {
            key.push_back(kTextureKeySeparator);
        }
        key.append(part);
        first = false;
    }
    return key;
}

} // namespace

bool IsRenderDelayFilter(std::wstring_view filterId) noexcept
{
    return filterId == kRenderDelayFilterKind || filterId == kAsyncDelayFilterKind;
}

bool IsActiveVisualFilter(const SceneRenderFilterNode& node) noexcept
{
    return node.enabled && !IsRenderDelayFilter(node.nodeKind);
}

bool HasActiveVisualFilters(const SceneRenderSource* source) noexcept
{
    if (source == nullptr || source->sourceType == static_cast<std::int32_t>(Core::SourceType::DynamicCameraGrid))
    {
        return false;
    }
    return HasActiveVisualFilters(source->filters);
}

bool HasActiveVisualFilters(const std::vector<SceneRenderFilterNode>& nodes) noexcept
{
    return std::any_of(nodes.begin(), nodes.end(), IsActiveVisualFilter);
}

void SortInChainOrder(std::vector<const SceneRenderFilterNode*>& nodes)
{
    std::stable_sort(nodes.begin(), nodes.end(), [](const SceneRenderFilterNode* a, const SceneRenderFilterNode* b) {
        return FilterNodeComesBefore(*a, *b);
    });
}

std::vector<const SceneRenderFilterNode*> OrderedActiveVisualFilters(const std::vector<SceneRenderFilterNode>& nodes)
{
    std::vector<const SceneRenderFilterNode*> ordered;
    for (const SceneRenderFilterNode& node : nodes)
    {
        if (IsActiveVisualFilter(node) && node.nodeKind != kSelectedFaceBlurFilterKind)
        {
            ordered.push_back(&node);
        }
    }
    SortInChainOrder(ordered);
    return ordered;
}

std::uint64_t VisualFilterChainIdentity(const std::vector<SceneRenderFilterNode>& nodes, std::uint32_t width,
                                        std::uint32_t height, const SceneRenderState* state,
                                        const DynamicMotionFrame& frame)
{
    ChainHash hash;
    hash.Add(width);
    hash.Add(height);
    if (state != nullptr)
    {
        hash.Add(state->colorProfile.pixelFormat);
        hash.Add(state->colorProfile.colorSpace);
        hash.Add(state->colorProfile.colorRange);
        hash.Add(state->colorProfile.transferFunction);
    }
    hash.Add(static_cast<std::uint64_t>(std::count_if(nodes.begin(), nodes.end(), IsActiveVisualFilter)));
    // Vector order, not chain order: a reordered vector is a changed chain.
    for (const SceneRenderFilterNode& node : nodes)
    {
        if (!IsActiveVisualFilter(node))
        {
            continue;
        }
        hash.Text(node.id);
        hash.Text(node.nodeKind);
        if (const std::optional<double> progress = DynamicMotionProgress(node, frame))
        {
            hash.Real(*progress);
        }
        hash.Signed(node.displayOrder);
        hash.Add(node.hasProviderEffect ? 1 : 0);
        hash.Add(node.isProviderVisualEffect ? 1 : 0);
        hash.Text(node.providerEffectKey);
        hash.Add(node.catalogFlags);
        hash.Add(node.parameters.size());
        for (const SceneRenderFilterParameter& parameter : node.parameters)
        {
            hash.Text(parameter.key);
            hash.Signed(parameter.kind);
            switch (parameter.kind)
            {
            case SceneRenderValueBoolean:
                hash.Add(parameter.boolValue ? 1 : 0);
                break;
            case SceneRenderValueInt64:
                hash.Signed(parameter.int64Value);
                break;
            case SceneRenderValueDouble:
                hash.Real(parameter.doubleValue);
                break;
            case SceneRenderValueText:
                hash.Text(parameter.textValue);
                break;
            default:
                break;
            }
        }
    }
    return hash.Value();
}

std::vector<std::wstring> ReferencedVisualSourceIds(const std::vector<SceneRenderFilterNode>& nodes)
{
    std::vector<std::wstring> ids;
    for (const SceneRenderFilterNode* node : OrderedActiveVisualFilters(nodes))
    {
        if (ProviderVisualFilters::IsProviderNode(*node))
        {
            for (ProviderVisualFilters::TextureRequest& request : ProviderVisualFilters::TextureRequests(*node))
            {
                if (request.Kind == ProviderVisualFilters::TextureRequestSource)
                {
                    AppendOnce(ids, std::move(request.Value));
                }
            }
        }
        else if (node->nodeKind == L"orvex_composite_blur")
        {
            AppendOnce(ids, TextParameter(*node, L"background", {}));
            AppendOnce(ids, TextParameter(*node, L"vector_source", {}));
            AppendOnce(ids, TextParameter(*node, L"effect_mask_source_source", {}));
        }
        else if (node->nodeKind == L"orvex_source_advanced_mask" &&
                 EnumParameter(*node, L"mask_type", 1) == kSourceMaskType)
        {
            AppendOnce(ids, TextParameter(*node, L"mask_source_source", {}));
        }
    }
    return ids;
}

std::wstring FilterInputTextureKey(std::wstring_view scope)
{
    return JoinKey({L"source-filter", scope, L"input"});
}

std::wstring FilterOutputTextureKey(std::wstring_view scope, std::wstring_view id)
{
    return JoinKey({L"source-filter", scope, id, L"output"});
}

std::wstring SceneFilterInputTextureKey(std::wstring_view scope, std::wstring_view id)
{
    return JoinKey({L"scene-filter", scope, id, L"input"});
}

std::wstring SceneFilterOutputTextureKey(std::wstring_view scope, std::wstring_view id)
{
    return JoinKey({L"scene-filter", scope, id, L"output"});
}

std::wstring ItemFilterOutputTextureKey(std::wstring_view scope, std::wstring_view id)
{
    return JoinKey({L"item-filter-visual", scope, id});
}

} // namespace Orvex::Native::Graphics::FilterComposition
