#pragma once

#include "foundation/core/CoreResult.h"
#include "runtime/core/contentimport/ContentImportPlanner.h"

#include <cstdint>
#include <string>
#include <string_view>

// The texts content import shares between its commands and its presentation.
namespace Orvex::Native::Runtime::OBrowserContent
{

// The context command id the page's context menu uses for each kind.
std::uint32_t ContextCommandId(Core::ContentImportKind kind) noexcept;

// One action as compact JSON, every text quoted.
std::string ActionJson(const Core::ContentImportAction& action);

// A refused content import: code 1, the key's English message, no detail.
Core::CoreResult ImportError(std::wstring_view key);

// The monotonic nanoseconds a browser download may take (30 minutes).
inline constexpr std::int64_t kBrowserDownloadNanoseconds = 1'800'000'000'000;
inline constexpr std::size_t kMaxUnfinishedTransfers = 16;
inline constexpr std::size_t kMaxPendingCleanups = 16;

} // namespace Orvex::Native::Runtime::OBrowserContent
