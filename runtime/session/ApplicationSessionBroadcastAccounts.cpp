// Broadcast accounts connected, refreshed, validated, disconnected and deleted. The
// core session does the sign-in, token and platform work and serialises it; these
// methods take no lock of their own, because connecting releases the core's lock while
// the browser sign-in runs and must not be held up behind another edit meanwhile.

#include "runtime/core/CoreSession.h"
#include "runtime/ops/CrashDumpService.h"
#include "runtime/session/ApplicationSession.h"

#include <utility>

namespace Orvex::Native::Runtime
{

namespace
{

RuntimeResult CoreUnavailable()
{
    return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
}

// A failed connection leaves a report behind: the sign-in may have run for minutes in
// the browser, and the host only shows its last status.
void ReportConnectionFailure(const Core::CoreResult& core, const RuntimeResult& status)
{
    Ops::CrashDiagnosticRecord record;
    record.category = L"Broadcast account";
    record.component = L"Account connection";
    record.operation = core.Failed() ? L"Connect account" : L"Apply connected account";
    record.message = core.Failed() ? core.message : status.message;
    record.technicalDetails = core.detail;
    record.nativeError = core.nativeCode;
    record.severity = static_cast<std::uint32_t>(status.severity);
    record.recoverability = static_cast<std::uint32_t>(status.recoverability);
    Ops::CrashDumpService::WriteDiagnosticReport(record);
}

} // namespace

RuntimeResult ApplicationSession::ConnectCoreBroadcastAccount(const std::wstring& subtype,
                                                              const std::wstring& accountId,
                                                              std::wstring& connectedAccountId,
                                                              const std::function<bool()>& cancelRequested)
{
    connectedAccountId.clear();
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    Core::BroadcastAccountRecord account;
    std::function<bool()> cancelled = cancelRequested;
    const Core::CoreResult connected = core->ConnectBroadcastAccount(subtype, accountId, account, std::move(cancelled));
    RuntimeResult status = CompleteCoreOperation(connected);
    if (status.Failed())
    {
        ReportConnectionFailure(connected, status);
        return status;
    }
    connectedAccountId = account.id;
    return status;
}

RuntimeResult ApplicationSession::RefreshCoreBroadcastAccount(const std::wstring& accountId,
                                                              std::wstring& refreshedAccountId)
{
    refreshedAccountId.clear();
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    Core::BroadcastAccountRecord account;
    RuntimeResult status = CompleteCoreOperation(core->RefreshBroadcastAccount(accountId, account));
    if (status.Succeeded())
    {
        refreshedAccountId = account.id;
    }
    return status;
}

RuntimeResult ApplicationSession::ValidateCoreBroadcastAccount(const std::wstring& accountId,
                                                               std::wstring& validatedAccountId)
{
    validatedAccountId.clear();
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    Core::BroadcastAccountRecord account;
    RuntimeResult status = CompleteCoreOperation(core->ValidateBroadcastAccount(accountId, account));
    if (status.Succeeded())
    {
        validatedAccountId = account.id;
    }
    return status;
}

// Platform chat keeps no per-account broadcast data in this build, so removing an
// account has nothing further to drop.
RuntimeResult ApplicationSession::DisconnectCoreBroadcastAccount(const std::wstring& accountId)
{
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    return CompleteCoreOperation(core->DisconnectBroadcastAccount(accountId));
}

RuntimeResult ApplicationSession::DeleteCoreBroadcastAccount(const std::wstring& accountId)
{
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    return CompleteCoreOperation(core->DeleteBroadcastAccount(accountId));
}

} // namespace Orvex::Native::Runtime
