/*
 * Turns test data into byte vectors and back, so that expected values can be written as plain text
 * or as hex. The conversions keep no state and return new objects.
 */
#pragma once

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <unistd.h>

#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

namespace Orvex::Tests::C
{

using Orvex::Tests::TemporaryFolder;

using Orvex::Tests::ScopedEnvironment;

inline std::vector<std::byte> Bytes(std::string_view text)
{
    const auto* begin = reinterpret_cast<const std::byte*>(text.data());
    return std::vector<std::byte>(begin, begin + text.size());
}

inline std::vector<std::byte> FromHex(std::string_view hex)
{
    std::vector<std::byte> bytes;
    // The bound keeps each pair whole: "0aff" gives 0x0a and 0xff, while an odd last digit is
    // ignored. A pair that does not start with a hex digit makes stoi throw.
    for (std::size_t index = 0; index + 1 < hex.size(); index += 2)
    {
        bytes.push_back(static_cast<std::byte>(std::stoi(std::string(hex.substr(index, 2)), nullptr, 16)));
    }
    return bytes;
}

inline std::string ToHex(const std::vector<std::byte>& bytes)
{
    constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const std::byte value : bytes)
    {
        text.push_back(kDigits[std::to_integer<unsigned>(value) >> 4]);
        text.push_back(kDigits[std::to_integer<unsigned>(value) & 0x0F]);
    }
    return text;
}

} // namespace Orvex::Tests::C
