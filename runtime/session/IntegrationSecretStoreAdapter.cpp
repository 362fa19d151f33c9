/*
 * Passes secret operations, keyed by purpose, to a core session that it points to but does not
 * own. Replace and TryReveal turn the session's results into the integration layer's status or a
 * plain bool, and both give up early when the session pointer is null. Delete hides the outcome,
 * so callers can't learn from it whether anything was removed.
 */
#include "runtime/session/IntegrationSecretStoreAdapter.h"

#include "foundation/security/EncodingHelpers.h"
#include "runtime/core/CoreSession.h"

namespace Orvex::Native::Runtime
{

IntegrationSecretStoreAdapter::IntegrationSecretStoreAdapter(Core::CoreSession* coreSession) noexcept
    : coreSession_(coreSession)
{
}

Integrations::IntegrationStatus IntegrationSecretStoreAdapter::Replace(std::wstring_view purpose,
                                                                       std::wstring_view secret)
{
    if (coreSession_ == nullptr)
    {
        return Integrations::MakeLocalizedIntegrationStatus(
            Integrations::IntegrationStatusCode::CredentialStorageUnavailable,
            L"native.ApplicationSession.1fbf43955d54");
    }
    std::wstring secretId;
    // The session fills secretId, but it goes no further: later calls find the secret by purpose
    // alone.
    const Core::CoreResult replaced = coreSession_->ReplaceSecretForPurpose(purpose, secret, secretId);
    if (replaced.Failed())
    {
        // The store's native code travels with the localized message, so the underlying cause is
        // still there for the caller.
        return Integrations::MakeLocalizedIntegrationStatus(Integrations::IntegrationStatusCode::StorageFailure,
                                                            L"native.51a1c6908ab79a61", {}, replaced.nativeCode);
    }
    return Integrations::IntegrationOk(L"");
}

bool IntegrationSecretStoreAdapter::TryReveal(std::wstring_view purpose, std::wstring& secret)
{
    // Clearing comes before the null check, so a secret left in the caller's buffer from earlier
    // is gone on every return path.
    Core::Security::SecureClear(secret);
    if (coreSession_ == nullptr)
    {
        return false;
    }
    std::wstring secretId;
    const Core::CoreResult revealed = coreSession_->RevealLatestSecretForPurpose(purpose, secret, secretId);
    if (revealed.Failed())
    {
        // The failed call was handed the caller's buffer directly, so anything it wrote there is
        // wiped before returning.
        Core::Security::SecureClear(secret);
        return false;
    }
    return !secret.empty();
}

Integrations::IntegrationStatus IntegrationSecretStoreAdapter::Delete(std::wstring_view purpose)
{
    if (coreSession_ != nullptr)
    {
        // Catching everything keeps a throwing store from breaking the promise of unconditional
        // success; a null session gets the same answer.
        try
        {
            (void)coreSession_->DeleteSecretPurpose(purpose);
        }
        catch (...)
        {
        }
    }
    return Integrations::IntegrationOk(L"");
}

} // namespace Orvex::Native::Runtime
