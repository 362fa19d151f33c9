#pragma once

#include "runtime/graphics/renderstate/SceneRenderState.h"

#include <string>
#include <string_view>

namespace Orvex::Native::Graphics
{

inline constexpr std::wstring_view kVisualFilterEdgeReferenceSetting = L"filters.visual.edgeReference";
inline constexpr std::wstring_view kVisualFilterOriginalEdges = L"original";
inline constexpr std::wstring_view kVisualFilterCurrentEdges = L"current";

} // namespace Orvex::Native::Graphics

namespace Orvex::Native::Graphics::Composition
{

// The key of an item's solo instance: the layout id's length, ":", the layout id and the
// item id ("2:L1item7").
std::wstring SoloInstanceKey(std::wstring_view layoutId, std::wstring_view itemId);

// Points every item with soloed visual filters at a private copy of its source
// ("solo-source:" key) that carries the item's filters, and copies the scene such a
// source shows ("solo-scene:" key). Running it again adds nothing.
void ApplySoloFilterRenderInstances(SceneRenderState& state);

} // namespace Orvex::Native::Graphics::Composition
