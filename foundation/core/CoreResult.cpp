/*
 * Builds the results that report success or failure, and keeps internal wording out of messages. A
 * failure's message is tested against a list of technical fragments; a clean one passes unchanged,
 * while a match is replaced by a fixed sentence chosen by the error code, together with a key for
 * that sentence. The sentence and key lookups are parallel switches over the same codes and must
 * be kept in step.
 */
#include "foundation/core/CoreResult.h"

#include "foundation/text/WordingFilter.h"

#include <array>
#include <utility>

namespace Orvex::Native::Core
{
namespace
{

// Wording that gives away paths, libraries, platform services or internal components.
// Matched as plain substrings of the ASCII-lowered message, so "metallic" is caught by
// "metal" on purpose: a false positive only costs a more generic sentence.
constexpr std::array<std::wstring_view, 36> kTechnicalFragments{
    L":\\",
    L"\\\\",
    L"://",
    L" path",
    L"path ",
    L"exception",
    L"getlasterror",
    L"hresult",
    L"win32",
    L"wayland",
    L"vulkan",
    L"metal",
    L"pipewire",
    L"dbus",
    L"/home/",
    L"/library/application support/",
    L".so",
    L".dylib",
    L"sha-256",
    L"dpapi",
    L"abi",
    L"schema",
    L"payload",
    L"manifest",
    L"database",
    L"sqlite",
    L"core ",
    L" core",
    L"native",
    L"runtime",
    L"catalog",
    L"secret id",
    L"protected secret",
    L"contract",
    L"admitted",
    L"atomically",
};

// Fragments have to be lower case, because the message is lowered before the comparison. Short
// ones reach far: "abi" also catches "availability".
constexpr Text::WordingRule kTechnicalWording[] = {{kTechnicalFragments, {}}};

constexpr std::wstring_view kCheckOptions = L"Check the selected options and try again.";
constexpr std::wstring_view kRequestFailed = L"Request could not be completed.";

} // namespace

bool CoreResult::Succeeded() const noexcept
{
    return code == CoreErrorCode::Ok;
}

bool CoreResult::Failed() const noexcept
{
    return code != CoreErrorCode::Ok;
}

// Success sets nothing, so it depends on a default-constructed result having the Ok code.
CoreResult CoreOk()
{
    return CoreResult{};
}

// The views point at string literals, so they stay valid for the whole run. Ok yields an empty
// view, and codes without their own case get the general request sentence.
std::wstring_view GenericFailureMessage(CoreErrorCode code) noexcept
{
    switch (code)
    {
    case CoreErrorCode::Ok:
        return {};
    case CoreErrorCode::InvalidArgument:
    case CoreErrorCode::InvalidState:
        return kCheckOptions;
    case CoreErrorCode::StorageFailed:
        return L"Project data could not be saved.";
    case CoreErrorCode::InvalidData:
        return L"Project data could not be loaded.";
    case CoreErrorCode::NotFound:
        return L"The requested item could not be found.";
    case CoreErrorCode::SecurityFailed:
        return L"The secure action could not be completed.";
    default:
        return kRequestFailed;
    }
}

// InvalidArgument and InvalidState share one sentence but have separate keys, so a key cannot be
// worked out from the sentence alone.
std::wstring_view GenericFailureMessageKey(CoreErrorCode code) noexcept
{
    switch (code)
    {
    case CoreErrorCode::Ok:
        return {};
    case CoreErrorCode::InvalidArgument:
        return L"native.257c98dc86fe44ca";
    case CoreErrorCode::StorageFailed:
        return L"native.3a417e7ad4141a0b";
    case CoreErrorCode::InvalidData:
        return L"native.f8dab3ff1637d67b";
    case CoreErrorCode::InvalidState:
        return L"native.CoreTypes.32c3a9ee6601";
    case CoreErrorCode::NotFound:
        return L"native.be51e069e257eb16";
    case CoreErrorCode::SecurityFailed:
        return L"native.0ce48fec4f604e49";
    default:
        return L"native.824316d6da10e30b";
    }
}

bool ContainsTechnicalFragment(std::wstring_view message) noexcept
{
    return Text::FirstMatchingWordingRule(message, kTechnicalWording) != nullptr;
}

CoreResult CoreFailure(CoreErrorCode code, std::wstring message, std::wstring /*detail*/, std::uint32_t /*nativeCode*/)
{
    CoreResult result;
    result.code = code;
    // Without a message the result carries just the code; no generic sentence is filled in.
    if (message.empty())
    {
        return result;
    }
    if (ContainsTechnicalFragment(message))
    {
        // For example, NotFound with "Database row missing" matches "database", so the message
        // becomes "The requested item could not be found." and the key is the NotFound one.
        const std::wstring_view generic = GenericFailureMessage(code);
        // With the Ok code the generic sentence is empty, so the key stays unset and the message
        // ends up empty.
        if (!generic.empty() && generic != message)
        {
            result.messageKey.assign(GenericFailureMessageKey(code));
        }
        result.message.assign(generic);
        return result;
    }
    result.message = std::move(message);
    return result;
}

} // namespace Orvex::Native::Core
