/*
 * Builds the status values that runtime services return, filling in what the caller leaves open
 * and filtering the texts on the way. MakeResult takes the category from a table when asked to,
 * forces the severity and recoverability of a success, and picks a recoverability for a failure
 * that names none. Component, operation and message then go through
 * SanitizeUserVisibleRuntimeText, which applies the two wording rules below. There is no shared
 * mutable state.
 */
#include "runtime/session/RuntimeResult.h"

#include "foundation/text/WordingFilter.h"

#include <utility>

namespace Orvex::Native::Runtime
{

namespace
{

// Conflict, NotFound and Failed have no case and come out as Unclassified, as does a code added
// later without one.
ErrorCategory CategoryForCode(RuntimeCode code) noexcept
{
    switch (code)
    {
    case RuntimeCode::Success:
        return ErrorCategory::None;
    case RuntimeCode::InvalidArgument:
    case RuntimeCode::Unavailable:
        return ErrorCategory::InvalidRequest;
    case RuntimeCode::NestedRecordSize:
        return ErrorCategory::Contract;
    case RuntimeCode::StaleHandle:
    case RuntimeCode::TimedOut:
    case RuntimeCode::Closing:
        return ErrorCategory::Lifecycle;
    default:
        return ErrorCategory::Unclassified;
    }
}

// Technical wording that must not reach the user.
constexpr std::wstring_view kRequestFragments[] = {
    L"abi",
    L"typed runtime abi",
    L"native abi",
    L"contract",
    L"native domain",
    L"native",
    L"provider",
    L"provider abi",
    L"runtime",
    L"x0",
    L"g0",
    L"w1",
    L"w2",
    L"ops0",
    L"sha-256",
    L"dpapi",
    L"schema",
    L"payload",
    L"manifest",
    L"database",
    L"sqlite",
    L"secret",
    L"token",
    L"endpoint",
    L"url",
    L"http",
    L"winhttp",
    L"stack",
    L"ffmpeg",
    L"whisper",
    L"vosk",
    L"dll",
    L"sdk",
    L"admitted",
    L"atomically",
    L"hash",
    L"codec context",
    L"did not match the",
    L"handle pointer",
    L"handle has the wrong shape",
    L"stale handle",
    L"argument vector",
    L"output pointer",
    L"output flag",
};

// Wording that shows a file path, an address or a system error.
constexpr std::wstring_view kOperationFragments[] = {
    L":\\", L"\\\\", L"://", L"exception", L" path", L"path ", L"solution-local", L"getlasterror", L"hresult", L"win32",
};

constexpr Core::Text::WordingRule kRuntimeWording[] = {
    {kRequestFragments, L"Request could not be completed."},
    {kOperationFragments, L"The operation could not be completed."},
};

} // namespace

std::wstring SanitizeUserVisibleRuntimeText(std::wstring text)
{
    // An empty operation or message stays empty and never becomes one of the substitute sentences.
    if (text.empty())
    {
        return text;
    }
    return Core::Text::FilterWording(std::move(text), kRuntimeWording);
}

RuntimeResult MakeResult(RuntimeCode code, std::wstring message, ErrorCategory category, ErrorSeverity severity,
                         ErrorRecoverability recoverability, std::wstring component, std::wstring operation)
{
    RuntimeResult result;
    result.code = code;
    // DeriveCategory and Unclassified are the same value, so passing Unclassified with TimedOut
    // yields Lifecycle.
    result.category = category == DeriveCategory ? CategoryForCode(code) : category;
    if (code == RuntimeCode::Success)
    {
        result.severity = ErrorSeverity::Information;
        result.recoverability = ErrorRecoverability::None;
    }
    else
    {
        result.severity = severity;
        // The parameter defaults to AbandonOperation, so the choice by code below needs an
        // explicit None: Closing with None becomes Recoverable, while Closing with the argument
        // left out stays AbandonOperation.
        if (recoverability != ErrorRecoverability::None)
        {
            result.recoverability = recoverability;
        }
        else if (code == RuntimeCode::TimedOut || code == RuntimeCode::Closing)
        {
            result.recoverability = ErrorRecoverability::Recoverable;
        }
        else
        {
            result.recoverability = ErrorRecoverability::AbandonOperation;
        }
    }
    // Only a component given by the caller is filtered; the default name is set as it is.
    result.component =
        component.empty() ? std::wstring(L"Orvex") : SanitizeUserVisibleRuntimeText(std::move(component));
    result.operation = SanitizeUserVisibleRuntimeText(std::move(operation));
    result.message = SanitizeUserVisibleRuntimeText(std::move(message));
    return result;
}

} // namespace Orvex::Native::Runtime
