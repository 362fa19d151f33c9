#pragma once

#include "orvex/runtime/media_records.h"

#include <cstdint>

namespace Orvex::Native::Runtime::Av
{

// The complete format record of a pixel format at a size: the values as given and
// one plane record per plane of the format (none for a value outside 1 to 20).
// Never fails and does not check the size.
OrvexRuntimeVideoFormatDescriptor DescribeVideoFormat(OrvexRuntimePixelFormat format, std::uint32_t width,
                                                      std::uint32_t height, OrvexRuntimeColorSpace colorSpace,
                                                      OrvexRuntimeColorRange colorRange,
                                                      OrvexRuntimeTransferFunction transferFunction) noexcept;

} // namespace Orvex::Native::Runtime::Av
