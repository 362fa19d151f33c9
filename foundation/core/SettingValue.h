#pragma once

#include "foundation/core/Export.h"
// Scalar text, timestamps and random identifiers have headers of their own; these
// includes keep older users compiling until they name the header they need.
#include "foundation/core/RandomIdentifier.h"
#include "foundation/core/ScalarText.h"
#include "foundation/core/Timestamps.h"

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

} // namespace Orvex::Native::Core
