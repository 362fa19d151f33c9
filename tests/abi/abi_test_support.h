#pragma once

// Helpers of the exported-interface tests: reading the texts of owned values and
// statuses, and checking what a dispose leaves behind.

#include "orvex/runtime/types.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace OrvexAbiTest
{

inline std::u16string Text(const OrvexRuntimeOwnedString& value)
{
    return value.data == nullptr ? std::u16string() : std::u16string(value.data, value.length);
}

// Every byte after the size field is zero and the size field holds expectedSize.
template <typename Record> bool IsClearedWithSize(const Record& record, std::uint32_t expectedSize)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
    std::uint32_t size = 0;
    std::memcpy(&size, bytes, sizeof(size));
    for (std::size_t index = sizeof(std::uint32_t); index < sizeof(Record); ++index)
    {
        if (bytes[index] != 0)
        {
            return false;
        }
    }
    return size == expectedSize;
}

// Takes a status, checks nothing, and frees it; returns its code.
inline std::uint32_t CodeOf(OrvexRuntimeStatus status)
{
    const std::uint32_t code = status.code;
    orvex_runtime_status_dispose(&status);
    return code;
}

// A record filled with a pattern, to show that a refused call left it untouched.
template <typename Record> Record Patterned(std::uint32_t size)
{
    Record record;
    std::memset(static_cast<void*>(&record), 0xA5, sizeof(record));
    record.size = size;
    return record;
}

template <typename Record> bool SameBytes(const Record& a, const Record& b)
{
    return std::memcmp(&a, &b, sizeof(Record)) == 0;
}

} // namespace OrvexAbiTest
