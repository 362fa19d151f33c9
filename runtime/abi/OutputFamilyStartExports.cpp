// The family exports: start (or review) a family and hand out one view per output,
// cancel a countdown and stop a family. Every record is
// checked before the runtime is resolved; the views' texts live in the snapshot's owner
// until it is disposed.

#include "orvex/runtime/output.h"

#include "foundation/core/Export.h"
#include "runtime/abi/OutputFamilyBroadcastDetailsArgs.h"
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

// Heap block behind one start snapshot. Besides the item texts it keeps the summary text, so it is
// needed even when the result lists no items.
struct OwnedOutputFamilyStart
{
    RuntimeAbiTextOwner texts;
    std::vector<OrvexRuntimeOutputFamilyStartItemView> items;
};

// Shared refusal of this file's argument checks: the code stays INVALID_ARGUMENT and the key alone
// says which contract was broken.
OrvexRuntimeStatus Invalid(std::wstring_view key)
{
    return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, UiMessage(key));
}

// Accepts whole flag values, not single bits, so a combination not listed is refused even if its
// bits occur elsewhere. Families 2 and 3 may pass just 0 or 1. For example, 10 is accepted for
// family 1 and refused for family 2, and 4 or 8 alone is refused for all families.
bool AcceptedFlags(std::uint32_t family, std::uint32_t flags, std::uint64_t detailsCount) noexcept
{
    switch (flags)
    {
    case 0:
    case 1:
        return true;
    case 2:
    case 10:
        return family == 1;
    // These two values also require that no details records come along: family 1 with flags 5 and
    // one record is refused.
    case 5:
    case 13:
        return family == 1 && detailsCount == 0;
    default:
        return false;
    }
}

// Checks one details record before anything is copied from it. The flags are those of the whole
// start request, because a form entry is valid only together with a particular flag.
bool AcceptedDetails(const OrvexRuntimeOutputFamilyBroadcastDetails& details, std::uint32_t flags) noexcept
{
    const OrvexRuntimeChar16* const texts[] = {
        details.destination_profile_id, details.event_id,           details.title,       details.description,
        details.tags_or_keywords,       details.privacy_status,     details.category_id, details.latency,
        details.scheduled_start_utc,    details.thumbnail_file_path};
    // A field without a value must be an empty string, not null. The last check below relies on
    // this when it reads the first character of destination_profile_id.
    for (const OrvexRuntimeChar16* text : texts)
    {
        if (text == nullptr)
        {
            return false;
        }
    }
    if (details.struct_size != sizeof(OrvexRuntimeOutputFamilyBroadcastDetails) ||
        (details.event_mode != 1 && details.event_mode != 2) || details.remember_for_next > 1 ||
        details.is_form_entry > 1)
    {
        return false;
    }
    // An ordinary record needs nothing more. A form entry must come with the save flag and with an
    // empty destination profile id, so one that names a profile is refused.
    return details.is_form_entry == 0 ||
           ((flags & kOutputFamilyStartSaveBroadcastDetails) != 0 && details.destination_profile_id[0] == 0);
}

// Allows up to 128 profile ids. A count of 0 is fine with or without an array, but a count above 0
// needs the array, which ToSelection then indexes without checking again.
bool AcceptedSelection(const OrvexRuntimeOutputDestinationSelection& selection) noexcept
{
    return selection.profile_id_count <= 128 && (selection.profile_id_count == 0 || selection.profile_ids != nullptr);
}

// Copies the host's selection into session types. AcceptedSelection has to pass first, because the
// loop trusts the count and the pointer.
OutputDestinationSelection ToSelection(const OrvexRuntimeOutputDestinationSelection& selection)
{
    OutputDestinationSelection copy;
    copy.layoutId = Abi::FromAbiText(selection.layout_id);
    // Keeps the difference between no array and an empty one: a null pointer gives false, while a
    // non-null pointer with a count of 0 gives true and an empty id list.
    copy.profileIdsGiven = selection.profile_ids != nullptr;
    for (std::uint64_t index = 0; index < selection.profile_id_count; ++index)
    {
        copy.profileIds.push_back(Abi::FromAbiText(selection.profile_ids[index]));
    }
    return copy;
}

// Builds the view of one output. All its strings are viewed through the given texts, so they last
// as long as the snapshot's owner; the message is the one string that is sanitized for display
// first.
OrvexRuntimeOutputFamilyStartItemView MakeItemView(const OutputFamilyStartItemResult& item, RuntimeAbiTextOwner& texts)
{
    OrvexRuntimeOutputFamilyStartItemView view{};
    view.struct_size = sizeof(OrvexRuntimeOutputFamilyStartItemView);
    view.layout_id = texts.View(item.layoutId);
    view.layout_name = texts.View(item.layoutName);
    view.profile_id = texts.View(item.profileId);
    view.profile_name = texts.View(item.profileName);
    view.session_id = texts.View(item.runtimeSessionId);
    view.account_label = texts.View(item.accountDisplayName);
    view.account_id = texts.View(item.accountId);
    view.platform = item.provider;
    view.output_type = item.destinationKind;
    view.status_code = item.status;
    view.message = texts.View(SanitizeUserVisibleRuntimeText(item.message));
    view.flags = item.flags;
    return view;
}

// The part of the check that cancel and stop share: record size, family 1 to 3 and a zero reserved
// field. Timeout and selection are left to the callers, because the two operations want opposite
// things from them.
bool AcceptedControlArgs(const OrvexRuntimeOutputFamilyControlArgs* args) noexcept
{
    return args != nullptr && args->struct_size == sizeof(OrvexRuntimeOutputFamilyControlArgs) && args->family >= 1 &&
           args->family <= 3 && args->reserved == 0;
}

} // namespace

OrvexRuntimeStatus ReadOutputFamilyStartArgs(const OrvexRuntimeOutputFamilyStartArgs* args,
                                             OutputFamilyStartRequest& request)
{
    // The tests run left to right and stop at the first failure, so the null and size tests must
    // stay ahead of the field reads. Up to 129 details records are allowed, one more than the 128
    // ids of a selection, and the stop timeout must lie between 1 and 300000 ms.
    if (args == nullptr || args->struct_size != sizeof(OrvexRuntimeOutputFamilyStartArgs) || args->family < 1 ||
        args->family > 3 || args->details_count > 129 || (args->details_count != 0 && args->details == nullptr) ||
        !AcceptedSelection(args->selection) || args->stop_timeout_ms < 1 || args->stop_timeout_ms > 300000 ||
        !AcceptedFlags(args->family, args->flags, args->details_count))
    {
        return Invalid(L"native.276b112386e34a2d");
    }
    // All records are checked before the request is touched, so a refusal on the last one leaves
    // the caller's request as it was, not half filled.
    for (std::uint64_t index = 0; index < args->details_count; ++index)
    {
        if (!AcceptedDetails(args->details[index], args->flags))
        {
            return Invalid(L"native.0fe127e42785b086");
        }
    }
    // Starts from a fresh request so that details or ids left from an earlier use of the same
    // object can't mix with the new ones.
    request = OutputFamilyStartRequest{};
    request.family = args->family;
    request.stopTimeoutMs = args->stop_timeout_ms;
    request.flags = args->flags;
    request.selection = ToSelection(args->selection);
    for (std::uint64_t index = 0; index < args->details_count; ++index)
    {
        request.details.push_back(ToOutputFamilyBroadcastDetails(args->details[index]));
    }
    return OkStatus();
}

OrvexRuntimeStatus PrepareOutputStartView(ApplicationSession& session, const OutputFamilyStartRequest& request,
                                          OrvexRuntimeOutputFamilyStartSnapshot& snapshot)
{
    snapshot.struct_size = sizeof(OrvexRuntimeOutputFamilyStartSnapshot);
    OutputFamilyStartResult result;
    // A failed start returns here, before an owner exists, so there is nothing for the host to
    // dispose.
    if (RuntimeResult started = session.StartOutputFamily(request, result); started.Failed())
    {
        return ToStatus(started);
    }
    auto owner = std::make_unique<OwnedOutputFamilyStart>();
    owner->items.reserve(result.items.size());
    for (const OutputFamilyStartItemResult& item : result.items)
    {
        owner->items.push_back(MakeItemView(item, owner->texts));
    }
    OrvexRuntimeOutputFamilyStartSnapshot filled{};
    filled.struct_size = sizeof(OrvexRuntimeOutputFamilyStartSnapshot);
    filled.items = owner->items.empty() ? nullptr : owner->items.data();
    filled.item_count = owner->items.size();
    // A successful call doesn't mean that the family was accepted: a result that isn't ready still
    // returns the OK status with accepted 0, and the host has to read this field together with the
    // items and the summary.
    filled.accepted = result.ready ? 1u : 0u;
    filled.countdown_scheduled = result.countdownStarted ? 1u : 0u;
    filled.started_count = result.startedCount;
    filled.countdown_seconds = result.waitSeconds;
    // Has to come before the release below, because it still uses the owner and adding a text can
    // throw while the unique_ptr is there to clean up.
    filled.summary = owner->texts.View(SanitizeUserVisibleRuntimeText(result.message));
    filled.owner = owner.release();
    snapshot = filled;
    return OkStatus();
}

} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_output_start_family(OrvexRuntimeHandle runtime, const OrvexRuntimeOutputFamilyStartArgs* args,
                                  OrvexRuntimeOutputFamilyStartSnapshot* snapshot)
{
    return GuardStatusExport(
        [&]
        {
            // A record that still has an owner is refused, since overwriting it would lose the
            // only pointer to the earlier block. The host disposes a snapshot before using it
            // again.
            if (snapshot == nullptr || snapshot->struct_size != sizeof(OrvexRuntimeOutputFamilyStartSnapshot) ||
                snapshot->owner != nullptr)
            {
                return Invalid(L"native.276b112386e34a2d.RuntimeAbi.context1");
            }
            OutputFamilyStartRequest request;
            // The arguments are copied into the request before the runtime is resolved, so a
            // malformed call never reaches a session.
            if (OrvexRuntimeStatus refused = ReadOutputFamilyStartArgs(args, request);
                refused.code != ORVEX_RUNTIME_STATUS_SUCCESS)
            {
                return refused;
            }
            return WithResolvedRuntime(runtime, [&](const std::shared_ptr<ApplicationSession>& session)
                                       { return PrepareOutputStartView(*session, request, *snapshot); });
        });
}

extern "C" ORVEX_EXPORT void
orvex_runtime_output_family_start_snapshot_dispose(OrvexRuntimeOutputFamilyStartSnapshot* snapshot)
{
    // Must name the same type that PrepareOutputStartView released, or the block would be
    // destroyed as something else.
    GuardVoidExport([&] { DisposeOwnedRecord<OwnedOutputFamilyStart>(snapshot); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_output_cancel_family_start(OrvexRuntimeHandle runtime, const OrvexRuntimeOutputFamilyControlArgs* args)
{
    return GuardStatusExport(
        [&]
        {
            // Cancelling takes only the family, so the timeout and the selection must be unset.
            // This is stricter than AcceptedSelection: a non-null id array with a count of 0 is
            // refused here, though stop accepts it.
            if (!AcceptedControlArgs(args) || args->stop_timeout_ms != 0 || args->selection.layout_id != nullptr ||
                args->selection.profile_ids != nullptr || args->selection.profile_id_count != 0)
            {
                return Invalid(L"native.c5253a58f9d8acf2");
            }
            return WithResolvedRuntime(runtime, [&](const std::shared_ptr<ApplicationSession>& session)
                                       { return ToStatus(session->CancelOutputFamilyStart(args->family)); });
        });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_output_stop_family(OrvexRuntimeHandle runtime, const OrvexRuntimeOutputFamilyControlArgs* args)
{
    return GuardStatusExport(
        [&]
        {
            // Stop needs a real timeout, so 0 is refused, and 300000 ms is the largest value
            // accepted. The selection may be empty, unlike cancel's, which must be.
            if (!AcceptedControlArgs(args) || args->stop_timeout_ms < 1 || args->stop_timeout_ms > 300000 ||
                !AcceptedSelection(args->selection))
            {
                return Invalid(L"native.9df1609e1b5a0fa0");
            }
            // Copied after the checks and outside the callback, so the session works with its own
            // strings and not with the host's pointers.
            const OutputDestinationSelection selection = ToSelection(args->selection);
            return WithResolvedRuntime(
                runtime, [&](const std::shared_ptr<ApplicationSession>& session)
                { return ToStatus(session->StopOutputFamily(args->family, args->stop_timeout_ms, selection, 0)); });
        });
}
