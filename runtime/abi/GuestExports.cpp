// The guest exports: the guest view with its dispose, and the links of a new remote
// source.

#include "orvex/runtime/guest.h"

#include "foundation/core/Export.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/abi/RuntimeStatus.h"
#include "runtime/abi/SnapshotDisposal.h"
#include "runtime/abi/views/GuestView.h"
#include "runtime/guest/RemoteSourceLinks.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionGuestSupport.h"
#include "runtime/session/UiLocalization.h"

#include <cstring>

namespace Orvex::Native::Runtime
{

namespace
{

constexpr std::uint32_t kGuestSnapshotSize = sizeof(OrvexRuntimeGuestSnapshot);

bool IsRemoteSourceKind(std::uint32_t kind) noexcept
{
    return kind >= 37 && kind <= 39;
}

bool IsEmptyOwnedString(const OrvexRuntimeOwnedString& value) noexcept
{
    return value.owner == nullptr;
}

} // namespace

OrvexRuntimeStatus orvex_runtime_guest_get_snapshot_implementation(OrvexRuntimeHandle runtime,
                                                                   OrvexRuntimeGuestSnapshot* snapshot)
{
    if (!IsEmptyRecordOfSize(snapshot))
    {
        return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                          L"Guest snapshot output did not match the W1 ABI contract.");
    }
    return WithResolvedRuntime(runtime,
                               [&](const std::shared_ptr<ApplicationSession>& session)
                               {
                                   try
                                   {
                                       return ToStatus(PrepareGuestView(*session, *snapshot));
                                   }
                                   catch (...)
                                   {
                                       // Nothing the record points to may outlive a failed fill.
                                       DeleteOwnedGuestSnapshot(*snapshot);
                                       std::memset(static_cast<void*>(snapshot), 0, sizeof(*snapshot));
                                       snapshot->size = kGuestSnapshotSize;
                                       throw;
                                   }
                               });
}

OrvexRuntimeStatus orvex_runtime_create_remote_source_link_implementation(OrvexRuntimeHandle runtime,
                                                                          const OrvexRuntimeRemoteSourceLinkArgs* args,
                                                                          OrvexRuntimeRemoteSourceLinkResult* result)
{
    if (args == nullptr || result == nullptr || args->size != sizeof(OrvexRuntimeRemoteSourceLinkArgs) ||
        result->size != sizeof(OrvexRuntimeRemoteSourceLinkResult) || args->sourceText == nullptr ||
        args->sourceText[0] == 0 || args->fourK > 1 || !IsEmptyOwnedString(result->shareLink) ||
        !IsEmptyOwnedString(result->receiverLink) || !IsEmptyOwnedString(result->streamKey) || result->reserved != 0)
    {
        return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                          L"Guest remote-source link arguments did not match the W2 ABI contract.");
    }
    if (!IsRemoteSourceKind(args->kind))
    {
        return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, UiMessage(L"native.9e089cc1fcab4641"));
    }
    return WithResolvedRuntime(runtime,
                               [&](const std::shared_ptr<ApplicationSession>&)
                               {
                                   Guest::RemoteSourceLinkRecord link;
                                   const Guest::GuestResult made = Guest::CreateRemoteSourceLink(
                                       static_cast<std::int32_t>(args->kind), Abi::FromAbiText(args->sourceText),
                                       (args->fourK & 1u) != 0, link);
                                   if (made.Failed())
                                   {
                                       return ToStatus(GuestResultToRuntimeStatus(made));
                                   }
                                   OrvexRuntimeOwnedString share = MakeOwnedString(link.shareUrl);
                                   OrvexRuntimeOwnedString receiver{};
                                   OrvexRuntimeOwnedString key{};
                                   try
                                   {
                                       receiver = MakeOwnedString(link.receiverUrl);
                                       key = MakeOwnedString(link.streamId);
                                   }
                                   catch (...)
                                   {
                                       DisposeOwnedString(share);
                                       DisposeOwnedString(receiver);
                                       throw;
                                   }
                                   result->shareLink = share;
                                   result->receiverLink = receiver;
                                   result->streamKey = key;
                                   return OkStatus();
                               });
}

} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_guest_get_snapshot(OrvexRuntimeHandle runtime,
                                                                            OrvexRuntimeGuestSnapshot* snapshot)
{
    return GuardStatusExport([&] { return orvex_runtime_guest_get_snapshot_implementation(runtime, snapshot); });
}

extern "C" ORVEX_EXPORT void orvex_runtime_guest_snapshot_dispose(OrvexRuntimeGuestSnapshot* snapshot)
{
    GuardVoidExport(
        [&]
        {
            if (snapshot == nullptr)
            {
                return;
            }
            DeleteOwnedGuestSnapshot(*snapshot);
            std::memset(static_cast<void*>(snapshot), 0, sizeof(*snapshot));
            snapshot->size = kGuestSnapshotSize;
        });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_create_remote_source_link(OrvexRuntimeHandle runtime, const OrvexRuntimeRemoteSourceLinkArgs* args,
                                        OrvexRuntimeRemoteSourceLinkResult* result)
{
    return GuardStatusExport([&]
                             { return orvex_runtime_create_remote_source_link_implementation(runtime, args, result); });
}
