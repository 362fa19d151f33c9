// The broadcast account exports: connect (or reconnect), refresh, validate, disconnect
// and delete an account, and propose the name of a new broadcast output profile. Each
// clears its output, checks its record, resolves the handle and makes one session call.

#include "orvex/runtime/core_settings.h"

#include "foundation/core/Export.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/abi/RuntimeStatus.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/UiLocalization.h"

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace Orvex::Native::Runtime
{

namespace
{

// Takes the message by value so that both literals and looked-up texts can be moved into the
// status.
OrvexRuntimeStatus ContractFailure(std::wstring message)
{
    return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, std::move(message));
}

// Leaves a zeroed string record with a valid size, which is what the host finds after any failed
// call. It accepts null because callers run it before they check the pointer. It overwrites
// without releasing, so a string from an earlier call must be released before its record is passed
// in again.
void ClearOutput(OrvexRuntimeOwnedString* output) noexcept
{
    if (output != nullptr)
    {
        std::memset(static_cast<void*>(output), 0, sizeof(*output));
        output->size = OwnedStringSize;
    }
}

// Only a null id is refused; an empty one passes and reaches the session as an empty string.
bool ValidIdRecord(const OrvexRuntimeCoreEntityIdArgs* args) noexcept
{
    return args != nullptr && args->size == sizeof(OrvexRuntimeCoreEntityIdArgs) && args->id != nullptr;
}

// The host's callback as the sign-in's cancellation question; without one the sign-in
// is never cancelled from the host's side. A cancellation is final: once the callback
// has answered nonzero the question keeps answering so, because the sign-in asks again
// at several steps and must end as cancelled even when a host answers only once.
std::function<bool()> CancellationPredicate(OrvexRuntimeBroadcastSignInCancelledCallback callback)
{
    if (callback == nullptr)
    {
        return [] { return false; };
    }
    // The flag is shared because std::function copies its callable, and each copy must see the
    // same answer; a flag held by value would let the copies disagree, and an atomic cannot be
    // copied anyway. Being atomic, it can also be read and set from different threads.
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    return [callback, cancelled]
    {
        // The flag is tested first, so the host is not called again once it has cancelled. With
        // callback answers 0, 1, 0 the question gives false, then true, then true, and the third
        // callback call is never made.
        if (!cancelled->load() && callback() != 0)
        {
            cancelled->store(true);
        }
        return cancelled->load();
    };
}

// One account operation that hands back an account id.
template <typename Call>
OrvexRuntimeStatus AccountIdExport(OrvexRuntimeHandle handle, bool recordValid, OrvexRuntimeOwnedString* output,
                                   std::wstring_view contractKey, Call&& call)
{
    // Clearing comes before the check, so a refused record or a bad handle also leaves an empty
    // string and not stale data.
    ClearOutput(output);
    // The caller works out recordValid beforehand because the argument records differ in type. The
    // call reads its arguments only when it runs, past this point, so a null args pointer is never
    // followed.
    if (!recordValid || output == nullptr)
    {
        return ContractFailure(UiMessage(contractKey));
    }
    return WithResolvedRuntime(handle,
                               [&](const std::shared_ptr<ApplicationSession>& session)
                               {
                                   // The id is collected in a local and turned into an owned
                                   // string only on success. If the session writes an id and then
                                   // fails, the host still gets the cleared output along with the
                                   // failure status.
                                   std::wstring accountId;
                                   RuntimeResult result = call(*session, accountId);
                                   if (result.Succeeded())
                                   {
                                       *output = MakeOwnedString(accountId);
                                   }
                                   return ToStatus(result);
                               });
}

} // namespace

OrvexRuntimeStatus
orvex_runtime_core_connect_broadcast_account_implementation(OrvexRuntimeHandle handle,
                                                            const OrvexRuntimeCoreBroadcastAccountConnectArgs* args,
                                                            OrvexRuntimeOwnedString* accountId)
{
    // Both texts must be present, but either may be empty: an empty accountToReconnect is passed
    // on as an empty string, while null is refused here. The cancelled callback is not part of the
    // check, as null is a valid choice for it.
    const bool valid = args != nullptr && args->size == sizeof(OrvexRuntimeCoreBroadcastAccountConnectArgs) &&
                       args->provider != nullptr && args->accountToReconnect != nullptr;
    return AccountIdExport(handle, valid, accountId, L"native.71d693c8c7b7ffef",
                           [&](ApplicationSession& session, std::wstring& connected)
                           {
                               // A new predicate is built for each attempt, so a cancellation ends
                               // this connect and does not carry over to the next one.
                               return session.ConnectCoreBroadcastAccount(
                                   Abi::FromAbiText(args->provider), Abi::FromAbiText(args->accountToReconnect),
                                   connected, CancellationPredicate(args->cancelled));
                           });
}

OrvexRuntimeStatus orvex_runtime_core_refresh_broadcast_account_implementation(OrvexRuntimeHandle handle,
                                                                               const OrvexRuntimeCoreEntityIdArgs* args,
                                                                               OrvexRuntimeOwnedString* accountId)
{
    // The id handed back is the one the session writes to its output parameter, not an echo of the
    // id in args.
    return AccountIdExport(handle, ValidIdRecord(args), accountId, L"native.1faef2b49681c5ce",
                           [&](ApplicationSession& session, std::wstring& refreshed)
                           { return session.RefreshCoreBroadcastAccount(Abi::FromAbiText(args->id), refreshed); });
}

OrvexRuntimeStatus orvex_runtime_core_validate_broadcast_account_implementation(
    OrvexRuntimeHandle handle, const OrvexRuntimeCoreEntityIdArgs* args, OrvexRuntimeOwnedString* accountId)
{
    // Same record and same path as the refresh; just the contract message and the session call
    // differ.
    return AccountIdExport(handle, ValidIdRecord(args), accountId, L"native.6de81709ece32ee3",
                           [&](ApplicationSession& session, std::wstring& validated)
                           { return session.ValidateCoreBroadcastAccount(Abi::FromAbiText(args->id), validated); });
}

OrvexRuntimeStatus
orvex_runtime_core_disconnect_broadcast_account_implementation(OrvexRuntimeHandle handle,
                                                               const OrvexRuntimeCoreEntityIdArgs* args)
{
    // There is no output to clear or fill, so this skips AccountIdExport and does its own check.
    // The check has to precede the resolve, because the lambda reads args->id without testing it.
    if (!ValidIdRecord(args))
    {
        return ContractFailure(L"Broadcast account disconnect request was incomplete.");
    }
    return WithResolvedRuntime(handle,
                               [&](const std::shared_ptr<ApplicationSession>& session) {
                                   return ToStatus(session->DisconnectCoreBroadcastAccount(Abi::FromAbiText(args->id)));
                               });
}

OrvexRuntimeStatus orvex_runtime_core_delete_broadcast_account_implementation(OrvexRuntimeHandle handle,
                                                                              const OrvexRuntimeCoreEntityIdArgs* args)
{
    // As with disconnect, a malformed record is refused before the handle is looked at, so the
    // session sees no call for it.
    if (!ValidIdRecord(args))
    {
        return ContractFailure(L"Broadcast account delete arguments did not match the ABI contract.");
    }
    return WithResolvedRuntime(handle, [&](const std::shared_ptr<ApplicationSession>& session)
                               { return ToStatus(session->DeleteCoreBroadcastAccount(Abi::FromAbiText(args->id))); });
}

OrvexRuntimeStatus
orvex_runtime_core_suggest_broadcast_output_profile_name_implementation(OrvexRuntimeHandle handle,
                                                                        OrvexRuntimeOwnedString* name)
{
    // ClearOutput tolerates the null that the next test refuses, which lets the clearing come
    // first here as well.
    ClearOutput(name);
    if (name == nullptr)
    {
        return ContractFailure(UiMessage(L"native.7b82d2c68ef98afb"));
    }
    return WithResolvedRuntime(handle,
                               [&](const std::shared_ptr<ApplicationSession>& session)
                               {
                                   // The name reaches the output only when the session succeeds;
                                   // otherwise the status alone tells the host what happened and
                                   // the string stays empty.
                                   std::wstring suggested;
                                   RuntimeResult result = session->SuggestBroadcastOutputProfileName(suggested);
                                   if (result.Succeeded())
                                   {
                                       *name = MakeOwnedString(suggested);
                                   }
                                   return ToStatus(result);
                               });
}

} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;

// Defines one exported C function that runs its implementation inside GuardStatusExport. The
// implementation is found by pasting _implementation onto the export's name, so
// orvex_runtime_core_delete_broadcast_account calls
// orvex_runtime_core_delete_broadcast_account_implementation, and renaming one side alone stops
// the build. The parameter and argument lists are passed in their own parentheses so that their
// commas do not split them into further macro arguments.
#define ORVEX_BROADCAST_ACCOUNT_EXPORT(name, parameters, arguments)                                                    \
    extern "C" ORVEX_EXPORT OrvexRuntimeStatus name parameters                                                         \
    {                                                                                                                  \
        return GuardStatusExport([&] { return name##_implementation arguments; });                                     \
    }

// In each use the second list repeats the parameter names of the first, in the order the
// implementation takes them. A new export needs its implementation in the namespace above, which
// the using directive makes visible here, and one more entry in this list.
ORVEX_BROADCAST_ACCOUNT_EXPORT(orvex_runtime_core_connect_broadcast_account,
                               (OrvexRuntimeHandle runtime, const OrvexRuntimeCoreBroadcastAccountConnectArgs* args,
                                OrvexRuntimeOwnedString* accountId),
                               (runtime, args, accountId))
ORVEX_BROADCAST_ACCOUNT_EXPORT(orvex_runtime_core_refresh_broadcast_account,
                               (OrvexRuntimeHandle runtime, const OrvexRuntimeCoreEntityIdArgs* args,
                                OrvexRuntimeOwnedString* accountId),
                               (runtime, args, accountId))
ORVEX_BROADCAST_ACCOUNT_EXPORT(orvex_runtime_core_validate_broadcast_account,
                               (OrvexRuntimeHandle runtime, const OrvexRuntimeCoreEntityIdArgs* args,
                                OrvexRuntimeOwnedString* accountId),
                               (runtime, args, accountId))
ORVEX_BROADCAST_ACCOUNT_EXPORT(orvex_runtime_core_disconnect_broadcast_account,
                               (OrvexRuntimeHandle runtime, const OrvexRuntimeCoreEntityIdArgs* args), (runtime, args))
ORVEX_BROADCAST_ACCOUNT_EXPORT(orvex_runtime_core_delete_broadcast_account,
                               (OrvexRuntimeHandle runtime, const OrvexRuntimeCoreEntityIdArgs* args), (runtime, args))
ORVEX_BROADCAST_ACCOUNT_EXPORT(orvex_runtime_core_suggest_broadcast_output_profile_name,
                               (OrvexRuntimeHandle runtime, OrvexRuntimeOwnedString* name), (runtime, name))
