#pragma once

// The result of an operations call. The operations area sees neither the session nor
// the public headers, so it answers with a code and either a localization key or a
// literal English text; the session turns it into a runtime result (category from
// the code, severity error, recoverability "abandon the operation").

#include <cstdint>
#include <string>

namespace Orvex::Native::Runtime::Ops
{

enum class OperationsCode : std::uint32_t
{
    Success = 0,
    InvalidArgument = 1,
    AlreadyRunning = 3,
    NotFound = 4,
    Stopped = 6,
    Closing = 7,
    Failed = 8,
};

// How a snapshot row or a memory judgement asks for the user's attention.
enum class OperationsSeverity : std::uint32_t
{
    Normal = 0,
    Attention = 1,
    Critical = 2,
};

struct OperationsResult
{
    OperationsCode code = OperationsCode::Success;
    // A localization key ("native....") resolved by the session, or empty.
    std::wstring messageKey;
    // Literal English text, used when there is no key.
    std::wstring message;

    bool Succeeded() const noexcept { return code == OperationsCode::Success; }
    bool Failed() const noexcept { return code != OperationsCode::Success; }

    static OperationsResult Ok() { return {}; }
    static OperationsResult Ok(std::wstring key) { return {OperationsCode::Success, std::move(key), {}}; }
    static OperationsResult Key(OperationsCode code, std::wstring key) { return {code, std::move(key), {}}; }
    static OperationsResult Text(OperationsCode code, std::wstring text) { return {code, {}, std::move(text)}; }
};

} // namespace Orvex::Native::Runtime::Ops
