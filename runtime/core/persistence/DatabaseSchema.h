#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// The schema of the workspace database: every table and named index, one statement
// each, in creation order (each index right after its table; the direct render
// settings last). Every statement is CREATE ... IF NOT EXISTS, so the list can run
// again on a complete database without effect.
namespace Orvex::Native::Core
{

// What the identity row of a database this build opens must hold.
inline constexpr std::wstring_view kCoreApplicationIdentity = L"Orvex.Native.CleanRebuild";
inline constexpr std::int32_t kCoreSchemaVersion = 131;

std::span<const std::string_view> BaselineSchemaStatements() noexcept;

} // namespace Orvex::Native::Core
