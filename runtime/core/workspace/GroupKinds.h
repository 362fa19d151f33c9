#pragma once

#include "runtime/core/registries/SourceTypeRegistry.h"

#include <cstdint>

namespace Orvex::Native::Core
{

// The Boolean setting of a group-kind source: at most one member is shown at a time.
inline constexpr wchar_t kGroupSingleActiveSourceSetting[] = L"singleActiveSource";

constexpr std::uint32_t SourceTypeValue(SourceType type) noexcept
{
    return static_cast<std::uint32_t>(type);
}

// The source kinds whose scene items hold member items: Group, VirtualSet, Multilayer.
constexpr bool IsGroupKindSource(std::uint32_t type) noexcept
{
    return type == SourceTypeValue(SourceType::Group) || type == SourceTypeValue(SourceType::VirtualSet) ||
           type == SourceTypeValue(SourceType::Multilayer);
}

} // namespace Orvex::Native::Core
