#pragma once

// Which picture of the graphics session an output's feed binding asks for.

#include "runtime/graphics/renderstate/DisplayRecords.h"
#include "runtime/output/OutputSessionRecords.h"

namespace Orvex::Native::Output
{

// The display feed of a binding: program, preview, a scene, a source, a multiview, a
// replay channel, a provider's source preview or the built-in browser's page, with the
// one target the kind needs and the binding's layout; kind 0 for an unknown binding.
Graphics::DisplayFeedDescriptor ToGraphicsDisplayFeed(const OutputFeedBinding& binding);

} // namespace Orvex::Native::Output
