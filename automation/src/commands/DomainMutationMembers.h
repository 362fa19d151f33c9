#pragma once

// The members of a core domain mutation by the names the workspace command model
// gives them, over the record's layout: the flag is the first value word, integers 1
// to 9 follow it, and the list action is the word after the six numbers.

#include "orvex/automation/automation.h"

#include <cstdint>

namespace Orvex::Native::Automation
{

inline std::uint32_t MutationFlag(const OrvexAutomationCoreDomainMutationPayload& payload) noexcept
{
    return payload.value1;
}

inline std::uint32_t* MutationIntegerSlot(OrvexAutomationCoreDomainMutationPayload& payload, int index) noexcept
{
    std::uint32_t* words[] = {&payload.value2, &payload.value3, &payload.value4,
                              &payload.value5, &payload.value6, &payload.value7,
                              &payload.value8, &payload.value9, &payload.reserved1};
    return index >= 1 && index <= 9 ? words[index - 1] : nullptr;
}

// 0 for an index outside 1 to 9.
inline std::uint32_t MutationInteger(const OrvexAutomationCoreDomainMutationPayload& payload, int index) noexcept
{
    const std::uint32_t words[] = {payload.value2, payload.value3, payload.value4, payload.value5, payload.value6,
                                   payload.value7, payload.value8, payload.value9, payload.reserved1};
    return index >= 1 && index <= 9 ? words[index - 1] : 0;
}

inline std::uint32_t MutationListAction(const OrvexAutomationCoreDomainMutationPayload& payload) noexcept
{
    return payload.flags;
}

} // namespace Orvex::Native::Automation
