// The core session's face of the protected secret store: revealing and replacing
// secrets, and protected settings (the API keys among them), whose secret and setting
// row change in one transaction.

#include "runtime/core/CoreSession.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/security/SecureErase.h"
#include "runtime/core/persistence/ProtectedSecretStore.h"
#include "runtime/core/settings/CoreSettingsCatalog.h"

#include <cstddef>

namespace Orvex::Native::Core
{
namespace
{

constexpr wchar_t kSecretsNotOpenForReveal[] = L"Core secrets cannot be revealed before Core opens.";
constexpr wchar_t kSecretsNotOpenForChange[] = L"Core secrets cannot be changed before Core opens.";

// Ties a setting key to the one purpose its secret may carry and to the localization key of its
// refusal. The views point at string literals, so the constants below own nothing and stay valid
// for the whole run.
struct ApiKeySetting
{
    std::wstring_view key;
    std::wstring_view purpose;
    std::wstring_view invalidKey;
};

constexpr ApiKeySetting kGiphyKey{L"api.giphyKeySecretId", L"Orvex.Api.Giphy", L"native.ApiSettings.InvalidGiphyKey"};
constexpr ApiKeySetting kYouTubeKey{L"api.youtubeKeySecretId", L"Orvex.Api.YouTube",
                                    L"native.ApiSettings.InvalidYouTubeKey"};

// Null is an ordinary answer: the key is then no API key, and SetProtectedSettingValues applies
// just its general checks. A found entry is a namespace constant, so the pointer never dangles.
const ApiKeySetting* FindApiKeySetting(std::wstring_view key)
{
    for (const ApiKeySetting* setting : {&kGiphyKey, &kYouTubeKey})
    {
        if (setting->key == key)
        {
            return setting;
        }
    }
    return nullptr;
}

// Pasted keys are printable ASCII without spaces or line breaks.
bool IsValidApiKey(std::wstring_view value)
{
    // 4096 characters still pass, 4097 do not. An empty value passes this test and the loop below,
    // and it has to: an empty value is how a caller clears a stored key.
    if (value.size() > 4096)
    {
        return false;
    }
    for (const wchar_t c : value)
    {
        // The range runs from '!' to '~'. Space (0x20), tab, line breaks, DEL (0x7F) and non-ASCII
        // letters fall outside, so a key pasted with a trailing newline is refused, not trimmed.
        if (c < 0x21 || c > 0x7E)
        {
            return false;
        }
    }
    return true;
}

// A sealed secret waiting for its transaction; the blob is wiped however it ends.
struct PreparedSecret
{
    // Stays empty when the change clears the setting; the transaction then stores nothing for it.
    std::wstring secretId;
    std::vector<std::byte> blob;

    PreparedSecret() = default;
    // A moved-from vector is empty, so the source's destructor has nothing left to erase and the
    // bytes live in one buffer. Declaring the move also removes the implicit copy, which would
    // duplicate the blob.
    PreparedSecret(PreparedSecret&&) noexcept = default;
    // A defaulted move assignment could release the target's old buffer without passing through
    // the erasing destructor.
    PreparedSecret& operator=(PreparedSecret&&) = delete;
    ~PreparedSecret() { ::Orvex::Platform::Foundation::SecureErase(blob.data(), blob.size()); }
};

} // namespace

CoreResult CoreSession::RevealSecret(std::wstring_view secretId, std::wstring_view purpose, std::wstring& value)
{
    if (!IsOpen())
    {
        return CoreFailure(CoreErrorCode::NotOpen, kSecretsNotOpenForReveal);
    }
    return ProtectedSecretStore(persistence_).RevealSecret(secretId, purpose, value);
}

CoreResult CoreSession::RevealLatestSecretForPurpose(std::wstring_view purpose, std::wstring& value,
                                                     std::wstring& secretId)
{
    if (!IsOpen())
    {
        return CoreFailure(CoreErrorCode::NotOpen, kSecretsNotOpenForReveal);
    }
    return ProtectedSecretStore(persistence_).RevealLatestSecretForPurpose(purpose, value, secretId);
}

// Works on the store without going through settings_. A secret that a setting row names should
// change through SetProtectedSettingValues, which moves the secret and the row together.
CoreResult CoreSession::ReplaceSecretForPurpose(std::wstring_view purpose, std::wstring_view value,
                                                std::wstring& secretId)
{
    if (!IsOpen())
    {
        return CoreFailure(CoreErrorCode::NotOpen, kSecretsNotOpenForChange);
    }
    return ProtectedSecretStore(persistence_).ReplaceSecretForPurpose(purpose, value, secretId);
}

CoreResult CoreSession::DeleteSecretPurpose(std::wstring_view purpose)
{
    if (!IsOpen())
    {
        return CoreFailure(CoreErrorCode::NotOpen, kSecretsNotOpenForChange);
    }
    return ProtectedSecretStore(persistence_).DeletePurpose(purpose);
}

// Works in two phases: every change is checked and sealed first, then one commit stores the new
// secrets, drops the replaced ones and writes the rows. On success secretIds matches changes by
// index, with an empty string for each cleared setting; on failure it stays empty.
CoreResult CoreSession::SetProtectedSettingValues(const std::vector<ProtectedSettingChange>& changes,
                                                  const std::vector<SettingSnapshot>& updates,
                                                  std::vector<std::wstring>& secretIds)
{
    // Cleared before the open check, so a refused call cannot leave the ids of an earlier one
    // behind.
    secretIds.clear();
    if (!IsOpen())
    {
        return Localization::Failure(CoreErrorCode::NotOpen, L"native.e02e9a111709efd2");
    }

    // The caller's plain updates come first, then one secret reference row per change.
    std::vector<SettingSnapshot> batch = updates;
    // Filled in the order of changes, one entry each; storeAndReplace pairs the two lists by
    // index.
    std::vector<PreparedSecret> prepared;
    prepared.reserve(changes.size());
    ProtectedSecretStore store(persistence_);
    for (const ProtectedSettingChange& change : changes)
    {
        const SettingDescriptor* descriptor = FindCoreSettingDescriptor(change.key);
        // A null value is refused, while a pointer to an empty string is a request to clear. The
        // descriptor must also mark the setting as a secret reference, or an id could land in an
        // ordinary setting.
        if (change.value == nullptr || change.purpose.empty() || descriptor == nullptr ||
            descriptor->kind != SettingValueKind::SecretReference || !descriptor->isSecret)
        {
            return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.d28c5d3e39f1557e");
        }
        if (const ApiKeySetting* api = FindApiKeySetting(change.key);
            api != nullptr && (change.purpose != api->purpose || !IsValidApiKey(*change.value)))
        {
            return Localization::Failure(CoreErrorCode::InvalidArgument, api->invalidKey);
        }
        PreparedSecret secret;
        // For an empty value nothing is sealed and the id stays empty, so the row becomes an empty
        // reference and the old secret is still considered for deletion.
        if (!change.value->empty())
        {
            if (CoreResult sealed = store.PrepareSecret(change.purpose, *change.value, secret.secretId, secret.blob);
                sealed.Failed())
            {
                return sealed;
            }
        }
        SettingSnapshot update;
        update.key = change.key;
        // The id is needed twice, in the row and in the prepared entry, so it is read here before
        // secret is moved away.
        update.value = SettingValue::SecretReference(secret.secretId);
        batch.push_back(std::move(update));
        prepared.push_back(std::move(secret));
    }

    // Runs inside the settings transaction before the rows are written. The old secret
    // is the one the committed row names (a draft is not what the database refers to),
    // and it goes only when it was stored for this setting's purpose: a setting may have
    // been pointed at a secret another owner keeps (an account token), which stays.
    const auto storeAndReplace = [&]() -> CoreResult
    {
        // The lambda captures by reference, so it may run only while this call is active, as it
        // does inside ApplyAndCommit.
        for (std::size_t index = 0; index < changes.size(); ++index)
        {
            const ProtectedSettingChange& change = changes[index];
            const PreparedSecret& secret = prepared[index];
            SettingValue current;
            if (CoreResult read = settings_.GetCommittedValue(change.key, current); read.Failed())
            {
                return read;
            }
            if (!secret.secretId.empty())
            {
                if (CoreResult stored = persistence_.StoreSecret(secret.secretId, change.purpose, secret.blob);
                    stored.Failed())
                {
                    return stored;
                }
            }
            const std::wstring& oldId = current.textValue;
            // Nothing to remove when the row held no reference or an empty one. Equal ids are
            // skipped because the deletion would take away the secret stored just above.
            if (current.kind != SettingValueKind::SecretReference || oldId.empty() || oldId == secret.secretId)
            {
                continue;
            }
            PersistedSecretRow row;
            // Only the row's purpose is wanted. The blob is wiped before the result code is looked
            // at, so each exit below leaves it erased.
            CoreResult loaded = persistence_.LoadSecret(oldId, row);
            ::Orvex::Platform::Foundation::SecureErase(row.protectedBlob.data(), row.protectedBlob.size());
            // An old secret that is already gone is the wanted end state, not an error.
            if (loaded.code == CoreErrorCode::NotFound)
            {
                continue;
            }
            if (loaded.Failed())
            {
                return loaded;
            }
            if (row.purpose != change.purpose)
            {
                continue;
            }
            if (CoreResult deleted = persistence_.DeleteSecret(oldId); deleted.Failed())
            {
                return deleted;
            }
        }
        return CoreOk();
    };
    if (CoreResult committed = settings_.ApplyAndCommit(persistence_, batch, storeAndReplace); committed.Failed())
    {
        return committed;
    }
    // Ids are handed out after the commit has succeeded, so the caller never learns an id whose
    // secret was not kept.
    secretIds.reserve(prepared.size());
    for (PreparedSecret& secret : prepared)
    {
        secretIds.push_back(std::move(secret.secretId));
    }
    return CoreOk();
}

CoreResult CoreSession::SetProtectedSettingValue(std::wstring_view key, std::wstring_view purpose,
                                                 const std::wstring& value, std::wstring& secretId,
                                                 const std::vector<SettingSnapshot>& updates)
{
    secretId.clear();
    std::vector<std::wstring> ids;
    // The change holds the address of value, which outlives the call as the caller's argument.
    const std::vector<ProtectedSettingChange> changes{
        ProtectedSettingChange{std::wstring(key), std::wstring(purpose), &value}};
    if (CoreResult result = SetProtectedSettingValues(changes, updates, ids); result.Failed())
    {
        return result;
    }
    // front() is valid here because a successful call returns one id per change, and one change
    // was passed.
    secretId = std::move(ids.front());
    return CoreOk();
}

// A null pointer leaves that key as it is; a pointer to an empty string clears it. Given both, the
// two keys change in one transaction, so an invalid YouTube key also keeps the Giphy key from
// changing.
CoreResult CoreSession::SetApiKeys(const std::wstring* giphyKey, const std::wstring* youtubeKey)
{
    std::vector<ProtectedSettingChange> changes;
    if (giphyKey != nullptr)
    {
        changes.push_back({std::wstring(kGiphyKey.key), std::wstring(kGiphyKey.purpose), giphyKey});
    }
    if (youtubeKey != nullptr)
    {
        changes.push_back({std::wstring(kYouTubeKey.key), std::wstring(kYouTubeKey.purpose), youtubeKey});
    }
    std::vector<std::wstring> ids;
    return SetProtectedSettingValues(changes, {}, ids);
}

} // namespace Orvex::Native::Core
