/*
 * Decides which of two render state records comes first, and sorts scene items by that answer. The
 * comparisons end in one shared rule: the lower display order wins and the identifiers settle a
 * tie. Records equal in every compared value answer false both ways round, as std::sort requires.
 * Sorting items has two phases: their positions are sorted while the items stay still, then the
 * items are moved along the resulting permutation.
 */
#include "RenderStateOrder.h"

#include "runtime/core/domain/FilterRecords.h"

#include <algorithm>
#include <numeric>

namespace Orvex::Native::Graphics
{

namespace
{

// Display order first, the identifier between equal display orders.
bool OrderThenId(std::int64_t aOrder, std::wstring_view aId, std::int64_t bOrder, std::wstring_view bId) noexcept
{
    if (aOrder != bOrder)
    {
        return aOrder < bOrder;
    }
    return IdentifierLess(aId, bId);
}

} // namespace

bool IdentifierLess(std::wstring_view a, std::wstring_view b) noexcept
{
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t index = 0; index < common; ++index)
    {
        // wchar_t is signed on some platforms; the cast keeps large values after small ones there
        // too.
        const auto left = static_cast<std::uint32_t>(a[index]);
        const auto right = static_cast<std::uint32_t>(b[index]);
        if (left != right)
        {
            return left < right;
        }
    }
    return a.size() < b.size();
}

bool RenderItemComesBefore(const SceneRenderItem& a, const SceneRenderItem& b) noexcept
{
    return OrderThenId(a.displayOrder, a.id, b.displayOrder, b.id);
}

void SortRenderItems(std::vector<SceneRenderItem>& items)
{
    // std::sort's steps depend on nothing but the comparisons' answers, so sorting the
    // positions takes the same steps and ends in the same order as sorting the items.
    std::vector<std::size_t> order(items.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // The comparison reads items through these positions, so no item may move until the sort has
    // finished.
    std::sort(order.begin(), order.end(),
              [&items](std::size_t a, std::size_t b) { return RenderItemComesBefore(items[a], items[b]); });
    // order[k] is the position of the item that belongs at k; each cycle of that
    // permutation is walked once, with one item held aside.
    for (std::size_t start = 0; start < order.size(); ++start)
    {
        if (order[start] == start)
        {
            continue;
        }
        SceneRenderItem held = std::move(items[start]);
        std::size_t at = start;
        // With order {2, 0, 1}, item 0 is held, item 2 moves to 0 and item 1 to 2; order[1] is 0,
        // the start, so the held item lands at 1.
        while (order[at] != start)
        {
            const std::size_t from = order[at];
            items[at] = std::move(items[from]);
            // Marks the place as settled, so the outer loop skips it later. The source position
            // must be read first, as this overwrites it.
            order[at] = at;
            at = from;
        }
        items[at] = std::move(held);
        order[at] = at;
    }
}

bool MultiviewSceneComesBefore(const MultiviewRenderScene& a, const MultiviewRenderScene& b) noexcept
{
    return OrderThenId(a.displayOrder, a.sceneId, b.displayOrder, b.sceneId);
}

bool MultiviewSourceComesBefore(const MultiviewRenderSource& a, const MultiviewRenderSource& b) noexcept
{
    return OrderThenId(a.displayOrder, a.sourceId, b.displayOrder, b.sourceId);
}

bool MultiviewComesBefore(const MultiviewRenderDefinition& a, const MultiviewRenderDefinition& b) noexcept
{
    return OrderThenId(a.displayOrder, a.id, b.displayOrder, b.id);
}

bool ChannelLayerComesBefore(const ChannelLayerRenderDefinition& a, const ChannelLayerRenderDefinition& b) noexcept
{
    // Comparing the enum values directly would put overlays first, since Overlay is 1 and Underlay
    // is 2.
    const bool aUnderlay = a.kind == ChannelLayerRenderKind::Underlay;
    const bool bUnderlay = b.kind == ChannelLayerRenderKind::Underlay;
    if (aUnderlay != bUnderlay)
    {
        return aUnderlay;
    }
    if (a.layoutId != b.layoutId)
    {
        return IdentifierLess(a.layoutId, b.layoutId);
    }
    return OrderThenId(a.channelDisplayOrder, a.layerId, b.channelDisplayOrder, b.layerId);
}

bool ChannelSceneComesBefore(std::int64_t aDisplayOrder, std::wstring_view aSceneId, std::int64_t bDisplayOrder,
                             std::wstring_view bSceneId) noexcept
{
    return OrderThenId(aDisplayOrder, aSceneId, bDisplayOrder, bSceneId);
}

// Both overloads apply the same rule, so equal orders and ids sort alike in either node type.
bool FilterNodeComesBefore(const Core::FilterNodeRecord& a, const Core::FilterNodeRecord& b) noexcept
{
    return OrderThenId(a.display_order, a.id, b.display_order, b.id);
}

bool FilterNodeComesBefore(const SceneRenderFilterNode& a, const SceneRenderFilterNode& b) noexcept
{
    return OrderThenId(a.displayOrder, a.id, b.displayOrder, b.id);
}

} // namespace Orvex::Native::Graphics
