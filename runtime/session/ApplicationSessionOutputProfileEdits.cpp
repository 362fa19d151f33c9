// Output profiles changed field by field and deleted. The core session checks the
// change against the stored profile; every change is completed as every core
// operation is, which rebuilds the render state and with it the output sessions.

#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/OutputProfileEditRecords.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/UiLocalization.h"

#include <mutex>

namespace Orvex::Native::Runtime
{

RuntimeResult ApplicationSession::EditCoreOutputProfile(const std::wstring& profileId, std::wstring_view collectionId,
                                                        const Core::OutputProfileEdit& edit)
{
    std::lock_guard<std::recursive_mutex> outputs(outputMutex);
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
    }
    return CompleteCoreOperation(core->EditOutputProfile(profileId, collectionId, edit));
}

RuntimeResult ApplicationSession::DeleteCoreOutputProfile(const std::wstring& profileId, std::wstring_view collectionId)
{
    std::lock_guard<std::recursive_mutex> outputs(outputMutex);
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
    }
    return CompleteCoreOperation(core->DeleteOutputProfile(profileId, collectionId));
}

RuntimeResult ApplicationSession::SuggestBroadcastOutputProfileName(std::wstring& name) const
{
    name.clear();
    const Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return MakeResult(RuntimeCode::Failed, UiMessage(L"native.ApplicationSession.60e2e9b758c1"));
    }
    return CoreResultToRuntimeStatus(core->SuggestBroadcastOutputProfileName(name));
}

} // namespace Orvex::Native::Runtime
