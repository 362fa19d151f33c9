#pragma once

#include "runtime/core/domain/DynamicContentRecords.h"
#include "runtime/graphics/renderstate/SceneRenderState.h"
#include "runtime/output/OutputMarkingRecords.h"
#include "runtime/output/OutputSessionRecords.h"

#include <vector>

namespace Orvex::Native::Output
{

// Every markable source on air in the feed of one output, depth first in draw order,
// each under the key of the path that reaches it ("program/S1/I1", "layer/L1/S3/I7",
// "source/X", dynamic media followed by "/content/" and the active item's id). The
// same source reached by two paths gives two activities; a scene that shows itself is
// walked once per path. Throws the composition's GraphicsException when a source
// group has no scene in the layout.
std::vector<OutputMarkingActivity>
BuildOutputMarkingActivities(const Graphics::SceneRenderState& renderState, const OutputFeedBinding& feedBinding,
                             const std::vector<Core::DynamicContentItemRecord>& dynamicContentItems);

} // namespace Orvex::Native::Output
