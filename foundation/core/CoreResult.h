#pragma once

#include "foundation/core/Export.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Orvex::Native::Core
{

// Outcome codes of the core area (workspace model, persistence, settings, archives,
// localization lookups, export files).
enum class CoreErrorCode : std::uint32_t
{
    Ok = 0,
    InvalidArgument = 1,
    StorageFailed = 2,
    NotOpen = 3,
    UnsupportedVersion = 4,
    InvalidData = 5,
    InvalidState = 6,
    NotFound = 7,
    SecurityFailed = 8,
    DependencyUnavailable = 9,
    InternalError = 10,
};

// The result every core operation reports. A value-initialized result is success.
// Results built by CoreOk/CoreFailure never carry technical detail or native error
// numbers: the boundary shows `messageKey` in the interface language when it is set,
// and `message` otherwise.
struct CoreResult
{
    CoreErrorCode code = CoreErrorCode::Ok;
    std::uint32_t nativeCode = 0;
    std::wstring message;
    std::wstring detail;
    std::wstring messageKey;

    ORVEX_EXPORT bool Succeeded() const noexcept;
    ORVEX_EXPORT bool Failed() const noexcept;
};

// The success result: every field zero or empty.
ORVEX_EXPORT CoreResult CoreOk();

// Builds a failure. A message that contains technical wording (paths, library or
// component names) is replaced by the generic sentence of `code` and that sentence's
// localization key is attached. `detail` and `nativeCode` are accepted and dropped.
ORVEX_EXPORT CoreResult CoreFailure(CoreErrorCode code, std::wstring message, std::wstring detail = {},
                                    std::uint32_t nativeCode = 0);

// The generic user sentence and its localization key for a code (empty for Ok).
// Other result builders (the localization catalog's key-based failure) share these.
std::wstring_view GenericFailureMessage(CoreErrorCode code) noexcept;
std::wstring_view GenericFailureMessageKey(CoreErrorCode code) noexcept;

// True when `message` contains any of the technical fragments that must not reach
// the user (ASCII case is ignored).
bool ContainsTechnicalFragment(std::wstring_view message) noexcept;

} // namespace Orvex::Native::Core
