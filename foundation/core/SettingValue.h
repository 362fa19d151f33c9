#pragma once

#include "foundation/core/Export.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Orvex::Native::Core
{

enum class SettingValueKind : std::uint32_t
{
    Boolean = 1,
    Int64 = 2,
    Double = 3,
    Text = 4,
    // `textValue` holds the identifier of a protected secret, never the secret itself.
    SecretReference = 5,
};

// The one typed value of the system (settings, source settings, filter parameters,
// command parameters). Only the payload field of `kind` carries meaning; the factories
// leave every other payload zero or empty.
struct SettingValue
{
    SettingValueKind kind = SettingValueKind::Boolean;
    bool booleanValue = false;
    std::int64_t int64Value = 0;
    double doubleValue = 0.0;
    std::wstring textValue;

    ORVEX_EXPORT static SettingValue Boolean(bool value);
    ORVEX_EXPORT static SettingValue Int64(std::int64_t value);
    ORVEX_EXPORT static SettingValue Double(double value);
    ORVEX_EXPORT static SettingValue Text(std::wstring value);
    ORVEX_EXPORT static SettingValue SecretReference(std::wstring secretId);

    // Equal only when the kinds are equal and known and the payloads are equal: IEEE
    // equality for doubles (NaN never equals NaN, 0.0 equals -0.0), code-unit equality
    // for texts.
    ORVEX_EXPORT bool Equals(const SettingValue& other) const noexcept;
};

// Decimal text of a number: no padding, no grouping, "-" for negative values.
ORVEX_EXPORT std::wstring ToWide(std::uint32_t value);
ORVEX_EXPORT std::wstring ToWide(std::int64_t value);

// Lowers ASCII A-Z only; every other character (non-ASCII letters included) stays, so
// the result never depends on the user's locale.
ORVEX_EXPORT std::wstring ToLowerInvariant(std::wstring text);

// The current system time in UTC, whole seconds: "2026-03-07T09:05:03Z".
ORVEX_EXPORT std::wstring UtcTimestampNow();

namespace Platform
{

// `prefix` (or "id" when empty), "_", and 32 lower-case hexadecimal digits of a random
// version-4 UUID. False, with `out` empty, when the secure random source fails.
bool TryCreateRandomIdentifier(std::wstring_view prefix, std::wstring& out);

} // namespace Platform

} // namespace Orvex::Native::Core
