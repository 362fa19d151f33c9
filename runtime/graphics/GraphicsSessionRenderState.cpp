// The graphics session's committed render state, filter chain updates and previews,
// scene edits, item visibility, drawing and zoom commands.
#include "runtime/graphics/GraphicsSession.h"

namespace Orvex::Native::Graphics
{

void GraphicsSession::ApplySceneEditDeltaToRenderState(const SceneEditRenderDelta&) {}

} // namespace Orvex::Native::Graphics
