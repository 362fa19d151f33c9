// The release-update panel's exports. They answer for a live runtime through the
// session's release update service; while the session runs none, the panel reads as
// unavailable.

#include "orvex/runtime/platform.h"

#include "foundation/core/Export.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/abi/RuntimeStatus.h"
#include "runtime/abi/SnapshotDisposal.h"
#include "runtime/ops/ReleaseUpdate.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/UiLocalization.h"

#include <cstring>
#include <memory>

namespace Orvex::Native::Runtime
{

namespace
{

// The host writes this value into the record before it asks for a snapshot, and dispose writes it
// back.
constexpr std::uint32_t ReleaseUpdateSnapshotSize = sizeof(OrvexRuntimeReleaseUpdateSnapshot);

} // namespace

// The action is checked before the handle is resolved, so an unknown number is refused even when
// the handle is no good. The text is not checked here; it goes to the session as a wide string
// together with the command.
OrvexRuntimeStatus orvex_runtime_release_update_command_implementation(OrvexRuntimeHandle runtime, std::uint32_t action,
                                                                       const char16_t* text)
{
    // First and Last bound the accepted numbers, and both are accepted themselves. The cast to the
    // enum further down relies on this range, so a command added past Last would be refused until
    // Last moves with it.
    if (action < static_cast<std::uint32_t>(Ops::ReleaseUpdateCommand::First) ||
        action > static_cast<std::uint32_t>(Ops::ReleaseUpdateCommand::Last))
    {
        return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"The update action is unavailable.");
    }
    return WithResolvedRuntime(
        runtime,
        [&](const std::shared_ptr<ApplicationSession>& session)
        {
            const std::wstring argument = Abi::FromAbiText(text);
            return ToStatus(session->ExecuteReleaseUpdate(static_cast<Ops::ReleaseUpdateCommand>(action), argument));
        });
}

// The state is copied into a local record and handed over in one assignment at the end. A refusal,
// a handle that does not resolve or a failed text copy therefore leaves the host's record as it
// was. A record still holding texts from an earlier call should be disposed first, as that
// assignment drops them.
OrvexRuntimeStatus orvex_runtime_release_update_snapshot_implementation(OrvexRuntimeHandle runtime,
                                                                        OrvexRuntimeReleaseUpdateSnapshot* snapshot)
{
    // Only the size is read: the texts are written over whatever the record holds.
    if (snapshot == nullptr || snapshot->size != ReleaseUpdateSnapshotSize)
    {
        return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"Update information is unavailable.");
    }
    return WithResolvedRuntime(runtime,
                               [&](const std::shared_ptr<ApplicationSession>& session)
                               {
                                   // This is a copy taken once, so the flags and texts below all
                                   // come from the same state.
                                   const Ops::ReleaseUpdateSnapshot state = session->CopyReleaseUpdate();

                                   OrvexRuntimeReleaseUpdateSnapshot filled{};
                                   filled.size = ReleaseUpdateSnapshotSize;
                                   filled.flag1 = state.flags[0] ? 1u : 0u;
                                   filled.flag2 = state.flags[1] ? 1u : 0u;
                                   filled.flag3 = state.flags[2] ? 1u : 0u;
                                   // Each slot gets a valid empty string before the first real
                                   // text is made, so the cleanup below can dispose all slots,
                                   // including those the copy did not reach.
                                   for (auto& text : filled.texts)
                                   {
                                       text = EmptyOwnedString();
                                   }
                                   try
                                   {
                                       // The loop runs over the session's texts, so the record
                                       // must have at least as many slots as the state has texts.
                                       for (std::size_t index = 0; index < state.texts.size(); ++index)
                                       {
                                           filled.texts[index] = MakeOwnedString(state.texts[index]);
                                       }
                                   }
                                   catch (...)
                                   {
                                       // If the third text fails, the first two are already
                                       // allocated and no one else knows of them. They are
                                       // released here, and the exception goes on to the caller.
                                       for (auto& text : filled.texts)
                                       {
                                           DisposeOwnedString(text);
                                       }
                                       throw;
                                   }
                                   *snapshot = filled;
                                   return MakeStatus(ORVEX_RUNTIME_STATUS_SUCCESS, {});
                               });
}

// Frees the texts and leaves a zeroed record with its size set, which can be passed straight to
// the snapshot call again. The size is not checked first, so the record must be one that the
// snapshot call filled or one whose texts are empty.
void orvex_runtime_release_update_snapshot_dispose_implementation(OrvexRuntimeReleaseUpdateSnapshot* snapshot)
{
    if (snapshot == nullptr)
    {
        return;
    }
    for (auto& text : snapshot->texts)
    {
        DisposeOwnedString(text);
    }
    // The memset comes after the texts are disposed, since it wipes the pointers needed to free
    // them.
    std::memset(static_cast<void*>(snapshot), 0, sizeof(*snapshot));
    snapshot->size = ReleaseUpdateSnapshotSize;
}

} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_release_update_command(OrvexRuntimeHandle runtime,
                                                                                std::uint32_t action,
                                                                                const OrvexRuntimeChar16* text)
{
    return GuardStatusExport([&]
                             { return orvex_runtime_release_update_command_implementation(runtime, action, text); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_release_update_snapshot(OrvexRuntimeHandle runtime, OrvexRuntimeReleaseUpdateSnapshot* snapshot)
{
    return GuardStatusExport([&] { return orvex_runtime_release_update_snapshot_implementation(runtime, snapshot); });
}

extern "C" ORVEX_EXPORT void orvex_runtime_release_update_snapshot_dispose(OrvexRuntimeReleaseUpdateSnapshot* snapshot)
{
    GuardVoidExport([&] { orvex_runtime_release_update_snapshot_dispose_implementation(snapshot); });
}
