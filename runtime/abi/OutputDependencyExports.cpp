// The output dependency view: a copy of what the outputs last found about their
// runtimes, with the four status texts sanitized and the DeckLink device names as
// text views. The record's owner keeps every text and array until it is disposed.

#include "orvex/runtime/output.h"

#include "foundation/core/Export.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/abi/RuntimeStatus.h"
#include "runtime/abi/SnapshotDisposal.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/output/OutputCoordinator.h"
#include "runtime/session/RuntimeResult.h"

#include <memory>
#include <vector>

namespace Orvex::Native::Runtime
{

namespace
{

// The heap block behind the record's owner pointer. The views handed to the host point into texts
// and deckLinkDevices, so these must live, unmodified, as long as the record does.
struct OwnedOutputDependencySnapshot
{
    RuntimeAbiTextOwner texts;
    Output::OutputDependencySnapshot snapshot;
    std::vector<OrvexRuntimeTextView> deckLinkDevices;
};

std::uint32_t Flag(bool value) noexcept
{
    return value ? 1u : 0u;
}

// Fills the record only once everything is built, so a failure midway leaves it
// owning nothing.
void FillDependencySnapshot(Output::OutputDependencySnapshot snapshot, OrvexRuntimeOutputDependencySnapshot& out)
{
    auto owner = std::make_unique<OwnedOutputDependencySnapshot>();
    // The parameter is moved into the owner first, and everything below reads it through s.
    // Reading the parameter itself after this line would see moved-from data.
    owner->snapshot = std::move(snapshot);
    const Output::OutputDependencySnapshot& s = owner->snapshot;
    RuntimeAbiTextOwner& texts = owner->texts;

    // Built in a local record, so the caller's one stays untouched while the allocations below can
    // still throw.
    OrvexRuntimeOutputDependencySnapshot view{};
    view.size = sizeof(OrvexRuntimeOutputDependencySnapshot);
    view.dependency_flag_1 = Flag(s.ffmpegAvailable);
    view.dependency_flag_2 = Flag(s.ffmpegSrtAvailable);
    view.dependency_flag_3 = Flag(s.ffmpegRistAvailable);
    view.dependency_flag_4 = Flag(s.ndiAvailable);
    view.dependency_flag_5 = Flag(s.omtAvailable);
    view.deck_link_available = Flag(s.deckLinkOutputAvailable);
    view.status_text_1 = texts.View(SanitizeUserVisibleRuntimeText(s.ffmpegResult.message));
    view.status_text_2 = texts.View(SanitizeUserVisibleRuntimeText(s.ndiResult.message));
    view.status_text_3 = texts.View(SanitizeUserVisibleRuntimeText(s.omtResult.message));
    view.status_text_4 = texts.View(SanitizeUserVisibleRuntimeText(s.deckLinkResult.message));
    // Sized up front, so the loop fills the array without regrowing it. The pointer to it is taken
    // only after the last push_back, as growth would move the elements.
    owner->deckLinkDevices.reserve(s.deckLinkDevices.size());
    for (const std::wstring& device : s.deckLinkDevices)
    {
        owner->deckLinkDevices.push_back(texts.View(device));
    }
    // With no devices the host gets a null pointer and a count of 0, never a pointer to an empty
    // array.
    view.deck_link_devices = owner->deckLinkDevices.empty() ? nullptr : owner->deckLinkDevices.data();
    view.deck_link_device_count = owner->deckLinkDevices.size();
    // From here the unique_ptr no longer frees the block and the record is its sole holder. Keep
    // this next to the final assignment: anything that threw in between would leak the block.
    view.owner = owner.release();
    out = view;
}

OrvexRuntimeStatus orvex_runtime_output_get_dependencies_implementation(OrvexRuntimeHandle handle,
                                                                        OrvexRuntimeOutputDependencySnapshot* snapshot)
{
    // Has to precede the fill, which overwrites the whole record, owner pointer included. It also
    // comes before the runtime lookup, so a wrong record is reported first.
    if (!IsEmptyRecordOfSize(snapshot))
    {
        return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                          L"Output dependency snapshot output did not match the O0 ABI contract.");
    }
    return WithResolvedRuntime(handle,
                               [&](const std::shared_ptr<ApplicationSession>& session)
                               {
                                   // Reached only when the runtime was resolved; on other paths
                                   // the host's record is not written by this function.
                                   FillDependencySnapshot(session->OutputDependencySnapshot(), *snapshot);
                                   return OkStatus();
                               });
}

} // namespace

} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_output_get_dependencies(OrvexRuntimeHandle runtime, OrvexRuntimeOutputDependencySnapshot* snapshot)
{
    // The implementation runs entirely inside the guard, including its argument check and the
    // allocations of the fill.
    return GuardStatusExport([&] { return orvex_runtime_output_get_dependencies_implementation(runtime, snapshot); });
}

// The counterpart of the getter: each record it filled has to come back here once the host is done
// with its texts and device array, which become invalid with this call.
extern "C" ORVEX_EXPORT void
orvex_runtime_output_dependency_snapshot_dispose(OrvexRuntimeOutputDependencySnapshot* snapshot)
{
    // The template argument must name the very type that FillDependencySnapshot released into
    // owner, since that type decides how the block is destroyed. Change both together.
    GuardVoidExport([&] { DisposeOwnedRecord<OwnedOutputDependencySnapshot>(snapshot); });
}
