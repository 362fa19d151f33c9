// The family control and start-up progress exports: one view per output family, its
// status text kept by the snapshot's owner until it is disposed.

#include "orvex/runtime/output.h"

#include "foundation/core/Export.h"
#include "runtime/abi/OutputFamilyStartViews.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/abi/RuntimeStatus.h"
#include "runtime/abi/SnapshotDisposal.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/UiLocalization.h"

#include <memory>
#include <vector>

namespace Orvex::Native::Runtime
{
namespace
{

// Heap block behind one controls snapshot. The views hold text views obtained through texts, so
// both members have to live and die together; the dispose export releases them through the
// snapshot's owner pointer.
struct OwnedOutputFamilyControls
{
    RuntimeAbiTextOwner texts;
    std::vector<OrvexRuntimeOutputFamilyControlView> views;
};

// Builds one view from a session row. The message goes through SanitizeUserVisibleRuntimeText
// before it reaches the host, and its text view is obtained from the caller's texts, so the
// returned view is usable no longer than that owner.
OrvexRuntimeOutputFamilyControlView MakeView(const OutputFamilyControlSnapshot& row, RuntimeAbiTextOwner& texts)
{
    OrvexRuntimeOutputFamilyControlView view{};
    view.struct_size = sizeof(OrvexRuntimeOutputFamilyControlView);
    view.family = row.family;
    // Control states 2, 3 and 4 pass through unchanged and everything else is reported as 1. A row
    // with state 3 gives phase 3, while states 0 and 7 both give 1, so a new session state stays
    // hidden from the host until this range is widened.
    view.phase = row.controlState >= 2 && row.controlState <= 4 ? row.controlState : 1u;
    view.countdown_remaining_seconds = row.countdownRemainingSeconds;
    view.live_seconds = row.activeSeconds;
    view.start_generation = row.generation;
    view.control_flag = row.active ? 1u : 0u;
    view.status_text = texts.View(SanitizeUserVisibleRuntimeText(row.message));
    view.startup_phase = row.phase;
    view.confirmation_remaining_ms = row.phaseRemainingMilliseconds;
    view.confirming = row.phaseMarker;
    view.healthy_count = row.healthyCount;
    view.connecting_count = row.pendingCount;
    view.attention_count = row.warningCount;
    view.failed_count = row.failedCount;
    view.worst_health = row.worstHealth;
    return view;
}

} // namespace

OrvexRuntimeStatus PrepareOutputControlsView(ApplicationSession& session, bool progress,
                                             OrvexRuntimeOutputFamilyControlSnapshot& snapshot)
{
    // Both sources yield the same row type, so the flag picks just where the rows come from and
    // the rest of the build is shared.
    const std::vector<OutputFamilyControlSnapshot> rows =
        progress ? session.OutputFamilyStartupProgress() : session.OutputFamilyControlSnapshots();
    // Filled only once everything is built, so a failure midway leaves the record
    // owning nothing.
    auto owner = std::make_unique<OwnedOutputFamilyControls>();
    owner->views.reserve(rows.size());
    for (const OutputFamilyControlSnapshot& row : rows)
    {
        owner->views.push_back(MakeView(row, owner->texts));
    }
    OrvexRuntimeOutputFamilyControlSnapshot filled{};
    filled.size = sizeof(OrvexRuntimeOutputFamilyControlSnapshot);
    // An empty list is handed out as a null pointer with a count of 0. The owner is still set in
    // that case, so an empty snapshot needs its dispose call too.
    filled.items = owner->views.empty() ? nullptr : owner->views.data();
    filled.item_count = owner->views.size();
    // Releasing comes after the last step that can throw; what remains is a plain record
    // assignment. The views keep their addresses because the heap block itself doesn't move, only
    // its ownership does.
    filled.owner = owner.release();
    snapshot = filled;
    return OkStatus();
}

} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;

namespace
{

// The controls and the start-up progress share the record and its dispose.
OrvexRuntimeStatus FillControls(OrvexRuntimeHandle runtime, OrvexRuntimeOutputFamilyControlSnapshot* snapshot,
                                std::wstring_view contractKey, bool progress)
{
    // The record is checked before the runtime is resolved, so an unsuitable record is answered
    // with INVALID_ARGUMENT whatever the handle is. The contract key differs per export, which
    // lets the message tell the two callers apart.
    if (!IsEmptyRecordOfSize(snapshot))
    {
        return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, UiMessage(contractKey));
    }
    return WithResolvedRuntime(runtime, [&](const std::shared_ptr<ApplicationSession>& session)
                               { return PrepareOutputControlsView(*session, progress, *snapshot); });
}

} // namespace

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_output_get_family_controls(OrvexRuntimeHandle runtime, OrvexRuntimeOutputFamilyControlSnapshot* snapshot)
{
    return GuardStatusExport([&] { return FillControls(runtime, snapshot, L"native.e9619b6c035bc2ad", false); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_output_get_startup_progress(OrvexRuntimeHandle runtime, OrvexRuntimeOutputFamilyControlSnapshot* snapshot)
{
    return GuardStatusExport(
        [&]
        {
            return FillControls(runtime, snapshot,
                                L"native.RuntimeAbi.7759f8067649.RuntimeAbi.PrepareOutputControlsView", true);
        });
}

extern "C" ORVEX_EXPORT void
orvex_runtime_output_family_control_snapshot_dispose(OrvexRuntimeOutputFamilyControlSnapshot* snapshot)
{
    // The type named here has to be the one PrepareOutputControlsView released into the owner
    // field, since the record itself doesn't carry it. Both getters fill through that function, so
    // this one dispose serves both.
    GuardVoidExport([&] { DisposeOwnedRecord<OwnedOutputFamilyControls>(snapshot); });
}
