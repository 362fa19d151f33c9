#include "runtime/core/persistence/ProtectedSecretStore.h"

#include "foundation/core/SettingValue.h"
#include "foundation/security/CryptoPrimitives.h"
#include "foundation/security/SecureErase.h"
#include "foundation/security/SecretProtection.h"
#include "foundation/text/TextEncoding.h"
#include "runtime/core/persistence/PersistenceSession.h"
#include "runtime/core/persistence/WipedBuffers.h"

#include <vector>

namespace Orvex::Native::Core
{
namespace
{

CoreResult OpenRow(const PersistedSecretRow& row, std::wstring_view purpose, std::wstring& secret)
{
    if (row.purpose != purpose)
    {
        return CoreFailure(CoreErrorCode::SecurityFailed, L"Core protected secret belongs to another purpose.");
    }
    WipedBytes plain;
    if (!::Orvex::Platform::SecretProtection::Unprotect(row.protectedBlob, purpose, plain.bytes).succeeded)
    {
        return CoreFailure(CoreErrorCode::SecurityFailed, L"Core protected secret could not be opened.");
    }
    const std::string_view utf8(reinterpret_cast<const char*>(plain.bytes.data()), plain.bytes.size());
    if (!Text::TryUtf8ToWide(utf8, secret))
    {
        return CoreFailure(CoreErrorCode::SecurityFailed, L"Core protected secret could not be opened.");
    }
    return CoreOk();
}

} // namespace

CoreResult ProtectedSecretStore::Store(std::wstring_view purpose, std::wstring_view secret, std::wstring& secretId)
{
    secretId.clear();
    if (purpose.empty() || secret.empty())
    {
        return CoreFailure(CoreErrorCode::InvalidArgument,
                           L"Core protected secret storage requires a purpose and a secret.");
    }
    WipedText utf8;
    if (!Text::TryWideToUtf8(secret, utf8.text))
    {
        return CoreFailure(CoreErrorCode::InvalidArgument, L"Core protected secret is not valid text.");
    }
    std::vector<std::byte> sealed;
    const auto* first = reinterpret_cast<const std::byte*>(utf8.text.data());
    if (!::Orvex::Platform::SecretProtection::Protect(std::span(first, utf8.text.size()), purpose, sealed).succeeded)
    {
        return CoreFailure(CoreErrorCode::SecurityFailed, L"Core protected secret could not be sealed.");
    }
    std::wstring id;
    if (!Platform::TryCreateRandomIdentifier(L"sec", id))
    {
        return CoreFailure(CoreErrorCode::SecurityFailed, L"Core protected secret id could not be created.");
    }
    if (CoreResult stored = session_.StoreSecret(id, purpose, sealed); stored.Failed())
    {
        return stored;
    }
    secretId = std::move(id);
    return CoreOk();
}

CoreResult ProtectedSecretStore::Reveal(std::wstring_view secretId, std::wstring_view purpose, std::wstring& secret)
{
    secret.clear();
    PersistedSecretRow row;
    if (CoreResult loaded = session_.LoadSecret(secretId, row); loaded.Failed())
    {
        return loaded;
    }
    return OpenRow(row, purpose, secret);
}

CoreResult ProtectedSecretStore::RevealLatest(std::wstring_view purpose, std::wstring& secret)
{
    secret.clear();
    PersistedSecretRow row;
    if (CoreResult loaded = session_.LoadLatestSecretByPurpose(purpose, row); loaded.Failed())
    {
        return loaded;
    }
    return OpenRow(row, purpose, secret);
}

CoreResult ProtectedSecretStore::Replace(std::wstring_view purpose, std::wstring_view secret, std::wstring& secretId)
{
    std::wstring id;
    if (CoreResult stored = Store(purpose, secret, id); stored.Failed())
    {
        secretId.clear();
        return stored;
    }
    if (CoreResult pruned = session_.DeleteSecretsByPurpose(purpose, id); pruned.Failed())
    {
        session_.DeleteSecret(id);
        secretId.clear();
        return pruned;
    }
    secretId = std::move(id);
    return CoreOk();
}

CoreResult ProtectedSecretStore::Delete(std::wstring_view secretId)
{
    return session_.DeleteSecret(secretId);
}

CoreResult ProtectedSecretStore::DeletePurpose(std::wstring_view purpose)
{
    return session_.DeleteSecretsByPurpose(purpose, {});
}

} // namespace Orvex::Native::Core
