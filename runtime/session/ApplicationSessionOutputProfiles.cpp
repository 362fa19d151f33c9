// Output profiles written as a whole. The core session validates and stores the
// profile; the change is completed as every core operation is.

#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/OutputProfileRecords.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/CoreSettingReaders.h"

namespace Orvex::Native::Runtime
{

RuntimeResult ApplicationSession::UpsertCoreOutputProfile(const Core::OutputProfileRecord& profile,
                                                          std::wstring_view secret, std::wstring& profileId,
                                                          bool secretSupplied, bool createInActiveCollection)
{
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
    }
    Core::OutputProfileRecord stored;
    const Core::CoreResult upserted =
        core->UpsertOutputProfile(profile, secret, stored, secretSupplied, createInActiveCollection);
    RuntimeResult completed = CompleteCoreOperation(upserted);
    if (upserted.Succeeded() && completed.Succeeded())
    {
        profileId = stored.id;
    }
    return completed;
}

} // namespace Orvex::Native::Runtime
