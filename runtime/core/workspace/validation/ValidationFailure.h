#pragma once

#include "foundation/core/CoreResult.h"

#include <optional>
#include <string>

namespace Orvex::Native::Core::Validation
{

// One broken workspace rule, kept apart from the user-facing result so that callers and
// tests can tell rules apart even when the shown sentence is the generic one.
struct RuleFailure
{
    CoreErrorCode code = CoreErrorCode::Ok;
    // The English message of a plain failure; empty for a keyed one.
    std::wstring message;
    // The localization key of a keyed failure; empty for a plain one.
    std::wstring key;
    std::wstring detail;
    // A called validator's own result, handed on unchanged.
    std::optional<CoreResult> forwarded;
};

using RuleOutcome = std::optional<RuleFailure>;

inline RuleFailure Plain(CoreErrorCode code, std::wstring message, std::wstring detail = {})
{
    return RuleFailure{code, std::move(message), {}, std::move(detail), std::nullopt};
}

inline RuleFailure Keyed(CoreErrorCode code, std::wstring key, std::wstring detail = {})
{
    return RuleFailure{code, {}, std::move(key), std::move(detail), std::nullopt};
}

// Wraps a validator's failed result; a successful one gives no failure.
inline RuleOutcome Forward(CoreResult result)
{
    if (result.Succeeded())
    {
        return std::nullopt;
    }
    RuleFailure failure;
    failure.code = result.code;
    failure.message = result.message;
    failure.key = result.messageKey;
    failure.forwarded = std::move(result);
    return failure;
}

// The result the user sees: CoreFailure for a plain message, the catalog's failure for a
// key, the forwarded result as it stands.
CoreResult ToCoreResult(const RuleFailure& failure);

} // namespace Orvex::Native::Core::Validation
