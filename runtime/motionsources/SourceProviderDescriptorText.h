#pragma once

#include "runtime/media/providers/SourceProvider.h"

#include <cstdint>
#include <string>
#include <string_view>

// The descriptor a video-only source instance gives of itself, over the UTF-16 copies of
// its id and provider key that the instance keeps for as long as it lives.
namespace Orvex::Native::Motion::Sources
{

// Throws std::invalid_argument for text that is no valid Unicode.
std::u16string SourceProviderAbiText(std::wstring_view text);

Runtime::Providers::SourceProviderDescriptor DescribeVideoSourceProvider(const std::u16string& sourceId,
                                                                         const std::u16string& providerKey,
                                                                         std::uint32_t sourceType,
                                                                         std::uint32_t videoDeliveryFlags);

} // namespace Orvex::Native::Motion::Sources
