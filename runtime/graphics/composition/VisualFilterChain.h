#pragma once

#include "DynamicMotionFrame.h"
#include "runtime/graphics/renderstate/SceneRecords.h"
#include "runtime/graphics/renderstate/SceneRenderState.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Which filter nodes of a source, scene or item count as active visual filters, their
// order, the identity of a chain (the cache key of a filtered picture), the other
// sources a chain reads and the texture keys of filter inputs and outputs.
namespace Orvex::Native::Graphics::FilterComposition
{

inline constexpr std::wstring_view kRenderDelayFilterKind = L"orvex_source_render_delay";
inline constexpr std::wstring_view kAsyncDelayFilterKind = L"orvex_async_delay_filter";
inline constexpr std::wstring_view kSelectedFaceBlurFilterKind = L"orvex_blur_selected_face";

// The two delay filters move a source in time and are never visual filters.
bool IsRenderDelayFilter(std::wstring_view filterId) noexcept;
// Enabled and not a delay filter.
bool IsActiveVisualFilter(const SceneRenderFilterNode& node) noexcept;

// False for a null source and for the dynamic camera grid, whatever its filters.
bool HasActiveVisualFilters(const SceneRenderSource* source) noexcept;
bool HasActiveVisualFilters(const std::vector<SceneRenderFilterNode>& nodes) noexcept;

// By Order, then Id in code point order (a prefix first): the order every filter chain runs in.
void SortInChainOrder(std::vector<const SceneRenderFilterNode*>& nodes);

// The active nodes but the selected-face blur, by Order then Id; the pointers stay valid
// while the vector is unchanged.
std::vector<const SceneRenderFilterNode*> OrderedActiveVisualFilters(const std::vector<SceneRenderFilterNode>& nodes);

// Changes whenever anything that affects the rendered result of the chain changes:
// the size, the layout's colour settings, and every active node in vector order.
std::uint64_t VisualFilterChainIdentity(const std::vector<SceneRenderFilterNode>& nodes, std::uint32_t width,
                                        std::uint32_t height, const SceneRenderState* state,
                                        const DynamicMotionFrame& frame);

// Other sources the chain reads, each once, in first-seen order. Lets the exception of
// a provider filter asking for too many auxiliary textures pass.
std::vector<std::wstring> ReferencedVisualSourceIds(const std::vector<SceneRenderFilterNode>& nodes);

std::wstring FilterInputTextureKey(std::wstring_view scope);
std::wstring FilterOutputTextureKey(std::wstring_view scope, std::wstring_view id);
std::wstring SceneFilterInputTextureKey(std::wstring_view scope, std::wstring_view id);
std::wstring SceneFilterOutputTextureKey(std::wstring_view scope, std::wstring_view id);
std::wstring ItemFilterOutputTextureKey(std::wstring_view scope, std::wstring_view id);

} // namespace Orvex::Native::Graphics::FilterComposition
