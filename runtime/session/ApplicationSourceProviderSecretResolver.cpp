/*
 * Passes a source provider's request for a secret to the core session and turns the core's result
 * into a provider result. A null core session yields a failure result instead of a call. The
 * resolver keeps a plain pointer and does not own the session, which must outlive it.
 */
#include "runtime/session/ApplicationSourceProviderSecretResolver.h"

#include "runtime/core/CoreSession.h"

namespace Orvex::Native::Runtime
{

OrvexRuntimeStatusCode SecretRevealStatusCode(Core::CoreErrorCode code) noexcept
{
    switch (code)
    {
    case Core::CoreErrorCode::Ok:
        return ORVEX_RUNTIME_STATUS_SUCCESS;
    case Core::CoreErrorCode::InvalidArgument:
    case Core::CoreErrorCode::InvalidState:
        return ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT;
    case Core::CoreErrorCode::NotFound:
        return ORVEX_RUNTIME_STATUS_NOT_FOUND;
    // Any code not listed above, including one added later, is reported as a general failure.
    default:
        return ORVEX_RUNTIME_STATUS_FAILED;
    }
}

ApplicationSourceProviderSecretResolver::ApplicationSourceProviderSecretResolver(
    Core::CoreSession* coreSession) noexcept
    : coreSession_(coreSession)
{
}

Providers::SourceProviderResult ApplicationSourceProviderSecretResolver::RevealSecret(std::wstring purpose,
                                                                                      std::wstring secretId,
                                                                                      std::wstring& revealed)
{
    if (coreSession_ == nullptr)
    {
        return Providers::MakeProviderResult(ORVEX_RUNTIME_STATUS_FAILED, L"Native Core secret owner is unavailable.");
    }
    // The core takes the id before the purpose, the reverse of this method's parameters. Both are
    // wide strings, so the compiler would not notice a swap.
    const Core::CoreResult core = coreSession_->RevealSecret(secretId, purpose, revealed);
    if (core.Succeeded())
    {
        return Providers::OkProviderResult();
    }
    Providers::SourceProviderResult result =
        Providers::MakeProviderResult(SecretRevealStatusCode(core.code), core.message, core.detail, core.nativeCode);
    // The key only names the sentence the filter left unchanged.
    if (result.message == core.message)
    {
        // When the message was altered, the key is left unset, since it would lead to a different
        // sentence from the one carried here.
        result.messageKey = core.messageKey;
    }
    return result;
}

} // namespace Orvex::Native::Runtime
