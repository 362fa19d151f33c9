/*
 * Prepares frames that hold several cards for filtering, one card at a time. The plan takes a
 * leading placement crop off the filter chain, asks the geometry plan for the cropped size and
 * moves each card into that smaller frame, dropping those cut away. A card can then be expressed
 * as a crop whose four margins leave only its rectangle. Card ids travel as decimal text inside
 * keys, and the retirement test parses them back. The source lookup returns a source of the state
 * or builds a copy for a live chat item.
 */
#include "FrameRegions.h"

#include "DisplayFeedResolution.h"
#include "FilterParameterAccess.h"
#include "SceneItemFilterPlan.h"
#include "SourceFilterGeometry.h"

#include <algorithm>
#include <cmath>
#include <cwctype>

namespace Orvex::Native::Graphics::FrameRegions
{

namespace
{

SceneRenderFilterParameter NumberValue(const wchar_t* key, double value)
{
    SceneRenderFilterParameter parameter;
    parameter.key = key;
    parameter.kind = SceneRenderValueDouble;
    parameter.doubleValue = value;
    return parameter;
}

} // namespace

FilterPlan BuildFilterPlan(const SceneRenderSource& source, const Runtime::Av::VideoFrameLayout& layout,
                           std::uint32_t width, std::uint32_t height)
{
    // Starts as a pass-through with the full source, the layout's regions and the given size. It
    // is returned like that unless the very first filter is a placement crop; one further down the
    // chain is not split off.
    FilterPlan plan{source, std::nullopt, layout.regions, width, height};
    if (source.filters.empty() || !source.filters.front().id.starts_with(kPlacementCropPrefix))
    {
        return plan;
    }
    // Refers to the caller's source, not to the plan's copy, so the erase below does not
    // invalidate it.
    const SceneRenderFilterNode& crop = source.filters.front();
    plan.source.filters.erase(plan.source.filters.begin());
    SceneRenderSource placement = source;
    placement.filters = {crop};
    const FilterComposition::SourceFilterGeometryPlan geometry = FilterComposition::BuildSourceFilterGeometryPlan(
        &placement, width, height, width, height, 0.0, FilterComposition::DynamicMotionFrame{});
    // Moved only after the geometry call, which reads placement through its address.
    plan.placementSource = std::move(placement);
    plan.width = FilterComposition::FilteredTextureSide(geometry.OutputWidth);
    plan.height = FilterComposition::FilteredTextureSide(geometry.OutputHeight);

    const double left = FilterComposition::NumberParameter(crop, L"left", 0.0);
    const double top = FilterComposition::NumberParameter(crop, L"top", 0.0);
    std::vector<Runtime::Av::VideoFrameRegion> kept;
    kept.reserve(plan.regions.size());
    for (const Runtime::Av::VideoFrameRegion& region : plan.regions)
    {
        // The far edges are 32-bit sums, as the producer's rectangles are.
        const double right = static_cast<double>(static_cast<std::uint32_t>(region.x + region.width));
        const double bottom = static_cast<double>(static_cast<std::uint32_t>(region.y + region.height));
        // Shifts the card by the crop and cuts it at the new frame. With left 150, a card at x 100
        // and 200 wide runs from -50 to 150, so x0 becomes 0 and 150 pixels remain.
        const double x0 = std::max(static_cast<double>(region.x) - left, 0.0);
        const double y0 = std::max(static_cast<double>(region.y) - top, 0.0);
        const double x1 = std::min(right - left, static_cast<double>(plan.width));
        const double y1 = std::min(bottom - top, static_cast<double>(plan.height));
        // Drops cards outside the crop and those that would be zero pixels wide or high once
        // truncated, such as 10.2 to 10.9. Whatever passes has 0 <= x0 < x1, so the unsigned
        // conversions below never see a negative number.
        if (!(x1 > x0) || !(y1 > y0) || std::trunc(x0) == std::trunc(x1) || std::trunc(y0) == std::trunc(y1))
        {
            continue;
        }
        const auto tx0 = static_cast<std::uint32_t>(std::trunc(x0));
        const auto ty0 = static_cast<std::uint32_t>(std::trunc(y0));
        const auto tx1 = static_cast<std::uint32_t>(std::trunc(x1));
        const auto ty1 = static_cast<std::uint32_t>(std::trunc(y1));
        kept.push_back({region.id, tx0, ty0, tx1 - tx0, ty1 - ty0});
    }
    plan.regions = std::move(kept);
    return plan;
}

SceneRenderSource CropSource(const SceneRenderSource& source, const Runtime::Av::VideoFrameRegion& region,
                             std::uint32_t frameWidth, std::uint32_t frameHeight)
{
    SceneRenderSource crop = source;
    SceneRenderFilterNode node;
    node.id = L"card-region-crop";
    node.nodeKind = L"orvex_crop";
    node.enabled = true;
    // The region must lie inside the frame, because these are unsigned differences. A card at x
    // 100, 200 wide, in a 1920 frame gets a right margin of 1620.
    const std::uint32_t right = frameWidth - (region.x + region.width);
    const std::uint32_t bottom = frameHeight - (region.y + region.height);
    node.parameters = {NumberValue(L"left", region.x), NumberValue(L"top", region.y), NumberValue(L"right", right),
                       NumberValue(L"bottom", bottom)};
    // Replaces the copied filters, so the crop is the only one left.
    crop.filters = {std::move(node)};
    return crop;
}

std::wstring Owner(std::wstring_view owner, std::uint64_t id)
{
    std::wstring text(owner);
    text.push_back(L'\x1E');
    text.append(L"card:");
    text.append(std::to_wstring(id));
    return text;
}

bool RetiredKey(std::wstring_view key, std::wstring_view prefix, const std::set<std::uint64_t>& activeIds)
{
    if (!key.starts_with(prefix))
    {
        return false;
    }
    std::wstring_view rest = key.substr(prefix.size());
    // Without a separator, find returns npos and the whole rest is kept.
    rest = rest.substr(0, rest.find(L'\x1F'));
    std::size_t at = 0;
    while (at < rest.size() && std::iswspace(rest[at]) != 0)
    {
        ++at;
    }
    if (at == rest.size() || rest[at] < L'0' || rest[at] > L'9')
    {
        return true;
    }
    std::uint64_t id = 0;
    // Stops at the first character that is not a digit, so "12abc" counts as id 12.
    for (; at < rest.size() && rest[at] >= L'0' && rest[at] <= L'9'; ++at)
    {
        const std::uint64_t digit = static_cast<std::uint64_t>(rest[at] - L'0');
        // Tested before multiplying, so the id cannot wrap round to an active one.
        // 18446744073709551615 still passes; a last digit of 6 is refused.
        if (id > (UINT64_MAX - digit) / 10)
        {
            return true;
        }
        id = id * 10 + digit;
    }
    return !activeIds.contains(id);
}

RuntimeSource ResolveRuntimeSource(const SceneRenderState& state, const std::wstring& id)
{
    if (const SceneRenderSource* source = Composition::FindSource(state, id))
    {
        return RuntimeSource(source);
    }
    for (const SceneRenderScene& scene : state.scenes)
    {
        for (const SceneRenderItem& item : scene.items)
        {
            if (item.id != id)
            {
                continue;
            }
            const SceneRenderSource* source = Composition::FindSource(state, item.sourceId);
            // The first item with this id settles the answer: if it is not a live chat, the search
            // ends with nothing.
            if (source == nullptr || source->sourceType != kLiveChatSourceType)
            {
                return {};
            }
            // Works on a copy, so the state's source keeps its own id and filters. The result owns
            // this copy, whereas the direct hit above only borrows a pointer.
            SceneRenderSource synthetic = *source;
            synthetic.id = item.id;
            synthetic.filters = FilterComposition::BuildCurrentFilterEdgesPlan(source, item).Filters;
            return RuntimeSource(std::move(synthetic));
        }
    }
    return {};
}

} // namespace Orvex::Native::Graphics::FrameRegions
