/*
 * Translates a failed replay result into a runtime result through a table indexed by the replay
 * code, with the text taken from the message key when one is set.
 */
#include "runtime/session/ReplayResultStatus.h"

#include "runtime/session/UiLocalization.h"

#include <array>

namespace Orvex::Native::Runtime
{

RuntimeResult ReplayResultToRuntimeStatus(const Replay::ReplayResult& result)
{
    if (result.Succeeded())
    {
        return RuntimeOk();
    }
    constexpr std::array<RuntimeCode, 9> kCodes = {
        RuntimeCode::Success,  RuntimeCode::InvalidArgument, RuntimeCode::Failed,
        RuntimeCode::NotFound, RuntimeCode::Conflict,        RuntimeCode::Failed,
        RuntimeCode::Failed,   RuntimeCode::Failed,          RuntimeCode::TimedOut,
    };
    // As an unsigned index, a negative code would become a huge number, so the single size check
    // covers both ends. Code 3 picks NotFound, code 9 falls back to Failed.
    const auto index = static_cast<std::size_t>(result.code);
    const RuntimeCode code = index < kCodes.size() ? kCodes[index] : RuntimeCode::Failed;
    std::wstring message = result.message_key.empty() ? result.message : UiMessage(result.message_key);
    return MakeResult(code, std::move(message), DeriveCategory, ErrorSeverity::Error,
                      ErrorRecoverability::AbandonOperation);
}

} // namespace Orvex::Native::Runtime
