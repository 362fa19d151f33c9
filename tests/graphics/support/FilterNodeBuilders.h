/*
 * Builds filter nodes, and sources that carry them, in single expressions, filling in the ids a
 * test does not care about.
 */
#pragma once

#include "SourceSettingBuilders.h"

#include "runtime/graphics/renderstate/SceneRecords.h"

#include <cstdint>
#include <initializer_list>
#include <string>

// Filter nodes and sources for filter composition tests; parameters come from
// SourceSettingBuilders.h (Int, Real, Text, Flag).
namespace Orvex::Tests::Graphics
{

inline Orvex::Native::Graphics::SceneRenderFilterNode FilterNode(
    std::wstring filterId, std::initializer_list<Orvex::Native::Graphics::SceneRenderFilterParameter> parameters = {},
    std::wstring id = {}, std::int64_t order = 0)
{
    Orvex::Native::Graphics::SceneRenderFilterNode node;
    // The id copies filterId, so this must come before filterId is moved from below. Nodes of one
    // kind share an id unless the test names them.
    node.id = id.empty() ? filterId : std::move(id);
    node.nodeKind = std::move(filterId);
    node.displayOrder = order;
    node.parameters = parameters;
    return node;
}

// The default id matches the "source:src" scope that SourceFilterChainTest applies its chain
// under.
inline Orvex::Native::Graphics::SceneRenderSource SourceWithFilters(
    std::initializer_list<Orvex::Native::Graphics::SceneRenderFilterNode> filters, std::wstring id = L"src")
{
    Orvex::Native::Graphics::SceneRenderSource source;
    source.id = std::move(id);
    source.filters = filters;
    return source;
}

} // namespace Orvex::Tests::Graphics
