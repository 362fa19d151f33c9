#pragma once

// What the tools interface tests share: statuses read and freed in one step, owned
// texts read as UTF-16, and records made with their size set.

#include "orvex/tools/tools.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace OrvexToolsAbiTest
{

struct Outcome
{
    std::uint32_t code = 0;
    std::u16string message;
};

inline Outcome Take(OrvexToolsStatus status)
{
    Outcome outcome{status.code, {}};
    if (status.message.data != nullptr)
    {
        outcome.message.assign(status.message.data, status.message.length);
    }
    orvex_tools_status_dispose(&status);
    return outcome;
}

inline std::u16string Text(const OrvexToolsOwnedString& text)
{
    return text.data == nullptr ? std::u16string() : std::u16string(text.data, text.length);
}

template <typename Record> Record Sized()
{
    Record record{};
    record.size = sizeof(Record);
    return record;
}

template <typename Record> bool IsAllZero(const Record& record)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
    for (std::size_t index = 0; index < sizeof(Record); ++index)
    {
        if (bytes[index] != 0)
        {
            return false;
        }
    }
    return true;
}

} // namespace OrvexToolsAbiTest
