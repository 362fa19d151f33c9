#include "foundation/platform/PlatformFeatures.h"

namespace Orvex::Platform::Features
{

PlatformFeatureCatalog QueryPlatformFeatureCatalog() noexcept
{
    // X11 has no way to keep a window out of other programs' screen capture, so the
    // feature is clear here (the surface layer answers ENOTSUP for it).
    return PlatformFeatureCatalog{};
}

} // namespace Orvex::Platform::Features
