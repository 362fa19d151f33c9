#include "runtime/core/persistence/ProtectedSecretStore.h"

#include "foundation/core/RandomIdentifier.h"
#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/security/SecretProtection.h"
#include "foundation/text/TextEncoding.h"
#include "runtime/core/persistence/PersistenceSession.h"
#include "runtime/core/persistence/WipedBuffers.h"

#include <span>

namespace Orvex::Native::Core
{
namespace
{

namespace Protection = ::Orvex::Platform::SecretProtection;

void EraseBytes(std::vector<std::byte>& bytes) noexcept
{
    ::Orvex::Platform::Foundation::SecureErase(bytes.data(), bytes.size());
    bytes.clear();
    bytes.shrink_to_fit();
}

CoreResult ProtectionFailure(std::wstring message, const ::Orvex::Platform::Foundation::OperationResult& operation)
{
    return CoreFailure(CoreErrorCode::SecurityFailed, std::move(message), {}, operation.nativeError);
}

} // namespace

std::wstring ProtectedSecretStore::ProtectionContext(std::wstring_view secretId, std::wstring_view purpose)
{
    std::wstring context = L"Orvex.Secret.v1\n";
    context.append(purpose);
    context.push_back(L'\n');
    context.append(secretId);
    return context;
}

CoreResult ProtectedSecretStore::PrepareSecret(std::wstring_view purpose, std::wstring_view value,
                                               std::wstring& secretId, std::vector<std::byte>& protectedBlob)
{
    secretId.clear();
    EraseBytes(protectedBlob);
    if (purpose.empty())
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.ab3c848d5ce6ac87");
    }
    if (value.empty())
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.b2ac6b21e0d8ffcf");
    }
    std::wstring id;
    if (!Platform::TryCreateRandomIdentifier(L"sec", id))
    {
        return Localization::Failure(CoreErrorCode::SecurityFailed, L"native.d73deea2aebeaeb6");
    }
    WipedBytes plain;
    {
        WipedText utf8;
        if (!Text::TryWideToUtf8(value, utf8.text))
        {
            return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.1e2c137ad85989fb");
        }
        const auto* first = reinterpret_cast<const std::byte*>(utf8.text.data());
        plain.bytes.assign(first, first + utf8.text.size());
    }
    std::vector<std::byte> blob;
    const auto sealed = Protection::Protect(plain.bytes, ProtectionContext(id, purpose), blob);
    ::Orvex::Platform::Foundation::SecureErase(plain.bytes.data(), plain.bytes.size());
    if (!sealed.succeeded)
    {
        return ProtectionFailure(L"The secret could not be protected on this device.", sealed);
    }
    secretId = std::move(id);
    protectedBlob = std::move(blob);
    return CoreOk();
}

CoreResult ProtectedSecretStore::StoreSecret(std::wstring_view purpose, std::wstring_view value, std::wstring& secretId)
{
    secretId.clear();
    std::wstring id;
    std::vector<std::byte> blob;
    CoreResult result = PrepareSecret(purpose, value, id, blob);
    if (result.Succeeded())
    {
        result = session_.StoreSecret(id, purpose, blob);
    }
    EraseBytes(blob);
    if (result.Succeeded())
    {
        secretId = std::move(id);
    }
    return result;
}

CoreResult ProtectedSecretStore::ReplaceSecretForPurpose(std::wstring_view purpose, std::wstring_view value,
                                                         std::wstring& secretId)
{
    secretId.clear();
    std::wstring id;
    if (CoreResult stored = StoreSecret(purpose, value, id); stored.Failed())
    {
        return stored;
    }
    if (CoreResult pruned = session_.DeleteSecretsByPurpose(purpose, id); pruned.Failed())
    {
        // The older rows stay as they were; the new one must not outlive the failure.
        (void)session_.DeleteSecret(id);
        return pruned;
    }
    secretId = std::move(id);
    return CoreOk();
}

CoreResult ProtectedSecretStore::RevealSecret(std::wstring_view secretId, std::wstring_view expectedPurpose,
                                              std::wstring& value)
{
    value.clear();
    if (secretId.empty() || expectedPurpose.empty())
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.b38ee9b31fd456b7");
    }
    PersistedSecretRow row;
    if (CoreResult loaded = session_.LoadSecret(secretId, row); loaded.Failed())
    {
        return loaded;
    }
    if (row.purpose != expectedPurpose)
    {
        EraseBytes(row.protectedBlob);
        return CoreFailure(CoreErrorCode::SecurityFailed,
                           L"Secret purpose did not match the native protected-storage contract.");
    }
    WipedBytes plain;
    const auto opened =
        Protection::Unprotect(row.protectedBlob, ProtectionContext(row.secretId, row.purpose), plain.bytes);
    EraseBytes(row.protectedBlob);
    if (!opened.succeeded)
    {
        return ProtectionFailure(L"The secret could not be unlocked on this device.", opened);
    }
    const std::string_view utf8(reinterpret_cast<const char*>(plain.bytes.data()), plain.bytes.size());
    std::wstring decoded;
    const bool valid = Text::TryUtf8ToWide(utf8, decoded);
    EraseBytes(plain.bytes);
    if (!valid)
    {
        ::Orvex::Platform::Foundation::SecureErase(decoded.data(), decoded.size() * sizeof(wchar_t));
        return CoreFailure(CoreErrorCode::InvalidData, L"The protected secret payload is invalid.");
    }
    value = std::move(decoded);
    return CoreOk();
}

CoreResult ProtectedSecretStore::RevealLatestSecretForPurpose(std::wstring_view purpose, std::wstring& value,
                                                              std::wstring& secretId)
{
    value.clear();
    secretId.clear();
    if (purpose.empty())
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.b38ee9b31fd456b7");
    }
    PersistedSecretRow row;
    if (CoreResult loaded = session_.LoadLatestSecretByPurpose(purpose, row); loaded.Failed())
    {
        return loaded;
    }
    EraseBytes(row.protectedBlob);
    if (CoreResult revealed = RevealSecret(row.secretId, purpose, value); revealed.Failed())
    {
        return revealed;
    }
    secretId = std::move(row.secretId);
    return CoreOk();
}

CoreResult ProtectedSecretStore::DeleteSecret(std::wstring_view secretId)
{
    return session_.DeleteSecret(secretId);
}

CoreResult ProtectedSecretStore::DeletePurpose(std::wstring_view purpose)
{
    return session_.DeleteSecretsByPurpose(purpose, {});
}

} // namespace Orvex::Native::Core
