// The graphics session's channel layer, guest screen and spotlight transitions.
#include "runtime/graphics/GraphicsSession.h"

namespace Orvex::Native::Graphics
{

void GraphicsSession::ApplyChannelLayerVisibilityTransitions(std::uint64_t) {}

void GraphicsSession::ApplyGuestScreenVisibilityTransition(std::uint64_t) {}

void GraphicsSession::ApplySpotlightTransitions(std::uint64_t) {}

} // namespace Orvex::Native::Graphics
