// Protected settings and the service API keys: the secrets go only to the core
// session's protected secret store.

#include "runtime/core/CoreSession.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/UiLocalization.h"

namespace Orvex::Native::Runtime
{

namespace
{

// Shared by both methods below, so a missing core session and one that is not open give the same
// answer.
RuntimeResult ProtectedSettingsUnavailable()
{
    return MakeResult(RuntimeCode::Failed, UiMessage(L"native.ApplicationSession.5bcaf35f19d5"));
}

} // namespace

// Hands the secret and the accompanying settings to the core in a single call. The caller gets
// back only an id for the secret.
RuntimeResult ApplicationSession::SetProtectedCoreSetting(const std::wstring& key, const std::wstring& purpose,
                                                          const std::wstring& value, std::wstring& secretId,
                                                          const std::vector<Core::SettingSnapshot>& settings)
{
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr || !core->IsOpen())
    {
        return ProtectedSettingsUnavailable();
    }
    // The id is received in a local first, so secretId keeps its old value when the core refuses.
    std::wstring stored;
    if (const Core::CoreResult set = core->SetProtectedSettingValue(key, purpose, value, stored, settings);
        set.Failed())
    {
        return CoreResultToRuntimeStatus(set);
    }
    secretId = std::move(stored);
    return RuntimeOk();
}

// Both pointers are passed on as they are, without a null check here, and either key may differ
// from the other in that respect.
RuntimeResult ApplicationSession::SetApiKeys(const std::wstring* giphyKey, const std::wstring* youtubeKey)
{
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr || !core->IsOpen())
    {
        return ProtectedSettingsUnavailable();
    }
    return CoreResultToRuntimeStatus(core->SetApiKeys(giphyKey, youtubeKey));
}

} // namespace Orvex::Native::Runtime
