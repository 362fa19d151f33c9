#pragma once

// The compiled table of host page ids and their labels, sorted by id.

#include <array>
#include <cstdint>
#include <string_view>

namespace Orvex::Native::Runtime::Ops::Detail
{

struct UsagePageRow
{
    std::uint32_t pageId;
    std::string_view label;
};

extern const std::array<UsagePageRow, 328> kUsagePageRows;

} // namespace Orvex::Native::Runtime::Ops::Detail
