#pragma once

// The size in layout pixels at which a source shows its content unscaled, from what the
// runtime knows about it: explicit dimensions, the last frame the renderer received, the
// provider's playback, saved geometry, the image file, the dynamic box or size settings.
// A new scene item asked to take "its own size" is drawn at this extent.

#include "runtime/core/domain/DomainSnapshot.h"

#include <utility>

namespace Orvex::Native::Graphics
{
class GraphicsSession;
} // namespace Orvex::Native::Graphics

namespace Orvex::Native::Runtime
{

namespace Providers
{
class SourceProviderCatalog;
} // namespace Providers

// The first fact that yields a size wins; a size found in a file or a setting that lies
// outside 1 to 16384 is replaced by the layout's (1 when the layout's is 0), axis by
// axis. `catalog` and `graphics` may be null. Never fails.
std::pair<double, double> ResolveSceneEditSourceNaturalExtent(const Core::LayoutRecord& layout,
                                                              const Core::SourceDefinitionRecord& source,
                                                              const Providers::SourceProviderCatalog* catalog,
                                                              const Graphics::GraphicsSession* graphics);

} // namespace Orvex::Native::Runtime
