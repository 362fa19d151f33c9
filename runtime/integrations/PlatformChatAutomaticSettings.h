#pragma once

#include "runtime/integrations/IntegrationTypes.h"

#include <cstdint>
#include <string>
#include <vector>

// How the automatic platform chat mode puts messages on air: whether it runs, how long
// each message stays, which messages it takes and from which chat sources.
namespace Orvex::Native::Integrations
{

struct PlatformChatAutomaticSettings
{
    bool automatic = false;
    std::uint32_t showSeconds = 5;
    // 0 every message, 1 paid messages only, 2 member messages only.
    std::uint32_t messageType = 0;
    // Filter labels of the chat sources the mode takes; empty means every source.
    std::vector<std::wstring> platformFilters;

    // Filters compared position by position, exactly.
    bool operator==(const PlatformChatAutomaticSettings& other) const;

    // Against the filter labels of the configured chat sources: filters naming a label
    // that is not available (or with none available) fall back to every source;
    // otherwise they are sorted and their duplicates removed.
    void NormalizePlatforms(const std::vector<std::wstring>& availableLabels);
};

inline constexpr std::size_t MaxAutomaticChatFilters = 1024;
inline constexpr std::size_t MaxAutomaticChatFilterLength = 1024;

// Show seconds from 5 to 600 in steps of 5, message type at most 2, at most 1,024
// filters of 1 to 1,024 characters; anything else is code 1 with
// "platformChat.auto.invalidSettings".
IntegrationStatus ValidateAutomaticChatSettings(const PlatformChatAutomaticSettings& settings);

} // namespace Orvex::Native::Integrations
