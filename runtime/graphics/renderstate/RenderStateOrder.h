#pragma once

#include "ChannelLayerRecords.h"
#include "SceneRecords.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace Orvex::Native::Core
{
struct FilterNodeRecord;
}

// The orders the render state's lists stand in. Each is a strict comes-before relation
// usable by an in-place sort; each ends with an identifier, so entries with distinct
// identifiers sort the same whatever order they were collected in.
namespace Orvex::Native::Graphics
{

// Code point by code point as unsigned 32-bit numbers; a proper prefix comes first. No
// case folding, collation or normalisation: "I" before "i", "itm_10" before "itm_9".
bool IdentifierLess(std::wstring_view a, std::wstring_view b) noexcept;

// Display order, then id.
bool RenderItemComesBefore(const SceneRenderItem& a, const SceneRenderItem& b) noexcept;
// Display order, then scene id.
bool MultiviewSceneComesBefore(const MultiviewRenderScene& a, const MultiviewRenderScene& b) noexcept;
// Display order, then source id; the name never decides.
bool MultiviewSourceComesBefore(const MultiviewRenderSource& a, const MultiviewRenderSource& b) noexcept;
// Sorts `items` by `RenderItemComesBefore` into exactly the order `std::sort` gives,
// also among items of one display order and id, while moving each item at most once:
// an item is large, and sorting them moved each many times.
void SortRenderItems(std::vector<SceneRenderItem>& items);
// Display order, then multiview id.
bool MultiviewComesBefore(const MultiviewRenderDefinition& a, const MultiviewRenderDefinition& b) noexcept;
// Underlays first, then layout id, channel display order and layer id.
bool ChannelLayerComesBefore(const ChannelLayerRenderDefinition& a, const ChannelLayerRenderDefinition& b) noexcept;
// Panel display order, then scene id.
bool ChannelSceneComesBefore(std::int64_t aDisplayOrder, std::wstring_view aSceneId, std::int64_t bDisplayOrder,
                             std::wstring_view bSceneId) noexcept;
// Display order, then node id.
bool FilterNodeComesBefore(const Core::FilterNodeRecord& a, const Core::FilterNodeRecord& b) noexcept;
bool FilterNodeComesBefore(const SceneRenderFilterNode& a, const SceneRenderFilterNode& b) noexcept;

} // namespace Orvex::Native::Graphics
