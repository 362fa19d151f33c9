// The graphics session's scene arrangement, item visibility, multilayer preset and
// program transitions.
#include "runtime/graphics/GraphicsSession.h"

namespace Orvex::Native::Graphics
{

void GraphicsSession::ApplySourceItemVisibilityTransitions(std::uint64_t) {}

void GraphicsSession::ApplySceneArrangementTransitions(std::uint64_t) {}

void GraphicsSession::ApplyMultilayerPresetTransitions(std::uint64_t) {}

} // namespace Orvex::Native::Graphics
