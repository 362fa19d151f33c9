#pragma once

#include "runtime/graphics/GraphicsFrameExporter.h"

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace Orvex::Native::Graphics
{

// At most this many display feeds are republished as sources at once.
inline constexpr std::size_t kMaxDisplayFeedSourcePublications = 64;

// The publications keyed by source id once every one is acceptable: a source id, a
// preview, program or scene feed (kinds 1 to 3) naming its layout, a size of 1 to 16384
// each way, all four format codes set, and no source id twice. Throws GraphicsException
// ("Graphics display-feed source publication capacity was exceeded." or "Graphics
// display-feed source publication settings are invalid.") otherwise.
std::map<std::wstring, GraphicsDisplayFeedSourcePublication>
ValidateDisplayFeedSourcePublications(std::vector<GraphicsDisplayFeedSourcePublication> publications);

} // namespace Orvex::Native::Graphics
