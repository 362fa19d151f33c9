#pragma once

// Pieces of the render-state refresh that need no session: the conversion of workspace filter nodes into render filter nodes and the filter chain
// update of one owner.

#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/graphics/renderstate/SceneRecords.h"
#include "runtime/session/RenderStateStageTiming.h"
#include "runtime/session/RuntimeResult.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Orvex::Native::Graphics
{
class GraphicsException;
} // namespace Orvex::Native::Graphics

namespace Orvex::Native::Runtime
{

// A workspace filter parameter as a render parameter: Boolean, Int64, Double and Text
// keep their value; a secret reference keeps its identifier as kind 5; any other kind
// becomes a text.
Graphics::SceneRenderFilterParameter ToGraphicsFilterParameter(const Core::FilterParameterValueRecord& parameter);

// A workspace filter node as a render node, with what the built-in filter catalog tells
// about its kind (provider, provider visual filter, catalog flags; none for an unknown
// kind). Never fails.
Graphics::SceneRenderFilterNode ToGraphicsFilterNode(const Core::FilterNodeRecord& node);

// The edges a source's visual filters are drawn against: "original" when its
// "filters.visual.edgeReference" is exactly that text, "current" otherwise.
std::wstring_view VisualFilterEdgeReference(const Core::SourceDefinitionRecord& source);

// The filter chain update of one owner in `snapshot`: the visual filters of known kinds,
// in chain order (display order, then id), and for a source its edge reference. Owner
// kinds that carry no visual chain (audio inputs and mixes, unknown kinds) give code 1
// and leave `update` as it was.
RuntimeResult BuildGraphicsFilterChainUpdate(Core::FilterNodeOwnerKind ownerKind, const std::wstring& ownerId,
                                             const Core::DomainSnapshot& snapshot,
                                             const ChangedFilterParameters& changedParameters, std::uint64_t revision,
                                             Graphics::SceneRenderFilterChainUpdate& update);

// A graphics failure as a runtime result: code 8 with "Graphics operation could not be
// completed."
RuntimeResult GraphicsExceptionToRuntimeStatus(const Graphics::GraphicsException& exception);

} // namespace Orvex::Native::Runtime
