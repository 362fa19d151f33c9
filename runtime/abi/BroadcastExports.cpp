// The broadcast event exports: an account's events, details formatted for a platform,
// saved details, and the event of a broadcast output profile. Every record is checked
// before the runtime is resolved; views are built only once the operation succeeded.

#include "orvex/runtime/broadcast.h"

#include "foundation/core/Export.h"
#include "runtime/abi/OutputFamilyBroadcastDetailsArgs.h"
#include "runtime/abi/OutputFamilyStartViews.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/abi/RuntimeStatus.h"
#include "runtime/abi/SnapshotDisposal.h"
#include "runtime/core/accounts/BroadcastAccountClient.h"
#include "runtime/core/accounts/BroadcastPublishing.h"
#include "runtime/core/persistence/BroadcastDraftStore.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/UiLocalization.h"

#include <memory>
#include <vector>

namespace Orvex::Native::Runtime
{
namespace
{

struct OwnedBroadcastEvents
{
    RuntimeAbiTextOwner texts;
    std::vector<OrvexRuntimeBroadcastEventView> views;
};

struct OwnedBroadcastDefaults
{
    RuntimeAbiTextOwner texts;
};

OrvexRuntimeStatus Invalid(std::wstring_view key)
{
    return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, UiMessage(key));
}

OrvexRuntimeBroadcastEventView MakeView(const Core::Security::BroadcastEventSummary& event, RuntimeAbiTextOwner& texts)
{
    OrvexRuntimeBroadcastEventView view{};
    view.struct_size = sizeof(OrvexRuntimeBroadcastEventView);
    view.event_id = texts.View(event.eventId);
    view.title = texts.View(event.title);
    view.description = texts.View(event.description);
    view.scheduled_start_utc = texts.View(event.scheduledStartUtc);
    view.status = texts.View(event.status);
    view.privacy_status = texts.View(event.privacyStatus);
    view.category_id = texts.View(event.categoryId);
    view.summary_extra = texts.View(event.extraText);
    view.thumbnail_url = texts.View(event.thumbnailUrl);
    view.manage_url = texts.View({});
    view.made_for_kids = event.madeForKids ? 1u : 0u;
    view.latency = texts.View(event.latency);
    view.live_ads = texts.View(event.liveAds);
    view.enable_dvr = event.enableDvr ? 1u : 0u;
    view.is_360_video = event.is360Video ? 1u : 0u;
    return view;
}

// Fills the snapshot from a list of events; the owner is handed over last.
OrvexRuntimeStatus FillEvents(const std::vector<Core::Security::BroadcastEventSummary>& events,
                              OrvexRuntimeBroadcastEventSnapshot& snapshot)
{
    auto owner = std::make_unique<OwnedBroadcastEvents>();
    owner->views.reserve(events.size());
    for (const Core::Security::BroadcastEventSummary& event : events)
    {
        owner->views.push_back(MakeView(event, owner->texts));
    }
    OrvexRuntimeBroadcastEventSnapshot filled{};
    filled.struct_size = sizeof(OrvexRuntimeBroadcastEventSnapshot);
    filled.events = owner->views.empty() ? nullptr : owner->views.data();
    filled.event_count = owner->views.size();
    filled.owner = owner.release();
    snapshot = filled;
    return OkStatus();
}

OrvexRuntimeStatus FillDefaults(const Core::BroadcastCreateDefaultsRecord& record, bool hasSavedDetails,
                                OrvexRuntimeBroadcastCreateDefaultsSnapshot& snapshot)
{
    auto owner = std::make_unique<OwnedBroadcastDefaults>();
    OrvexRuntimeBroadcastCreateDefaultsSnapshot filled{};
    filled.struct_size = sizeof(OrvexRuntimeBroadcastCreateDefaultsSnapshot);
    filled.remember_for_next = record.rememberForNext ? 1u : 0u;
    filled.title = owner->texts.View(record.title);
    filled.description = owner->texts.View(record.description);
    filled.tags_or_keywords = owner->texts.View(record.tagsOrKeywords);
    filled.privacy_status = owner->texts.View(record.privacyStatus);
    filled.category_id = owner->texts.View(record.categoryId);
    filled.made_for_kids = record.madeForKids ? 1u : 0u;
    filled.has_saved_details = hasSavedDetails ? 1u : 0u;
    filled.latency = owner->texts.View(record.latency);
    filled.live_ads = owner->texts.View(record.liveAds);
    filled.enable_dvr = record.enableDvr ? 1u : 0u;
    filled.is_360_video = record.is360Video ? 1u : 0u;
    filled.scheduled_start_utc = owner->texts.View(record.scheduledStartUtc);
    filled.thumbnail_file_path = owner->texts.View(record.thumbnailFilePath);
    filled.owner = owner.release();
    snapshot = filled;
    return OkStatus();
}

bool IsEmptySnapshot(const OrvexRuntimeBroadcastEventSnapshot* snapshot) noexcept
{
    return snapshot != nullptr && snapshot->struct_size == sizeof(OrvexRuntimeBroadcastEventSnapshot) &&
           snapshot->owner == nullptr;
}

bool IsEmptySnapshot(const OrvexRuntimeBroadcastCreateDefaultsSnapshot* snapshot) noexcept
{
    return snapshot != nullptr && snapshot->struct_size == sizeof(OrvexRuntimeBroadcastCreateDefaultsSnapshot) &&
           snapshot->owner == nullptr;
}

bool AcceptedSelectionDetails(const OrvexRuntimeOutputFamilyBroadcastDetails& details) noexcept
{
    const OrvexRuntimeChar16* const texts[] = {
        details.destination_profile_id, details.event_id,           details.title,       details.description,
        details.tags_or_keywords,       details.privacy_status,     details.category_id, details.latency,
        details.scheduled_start_utc,    details.thumbnail_file_path};
    for (const OrvexRuntimeChar16* text : texts)
    {
        if (text == nullptr)
        {
            return false;
        }
    }
    return details.struct_size == sizeof(OrvexRuntimeOutputFamilyBroadcastDetails) && details.event_mode >= 1 &&
           details.event_mode <= 3 && details.remember_for_next <= 1 && details.is_form_entry == 0;
}

} // namespace

OrvexRuntimeStatus ReadBroadcastSelectionDetails(const OrvexRuntimeOutputFamilyBroadcastDetails* record,
                                                 OutputFamilyBroadcastDetails& details)
{
    if (record == nullptr || !AcceptedSelectionDetails(*record))
    {
        return Invalid(L"native.RuntimeAbi.a551228b2e5c");
    }
    details = ToOutputFamilyBroadcastDetails(*record);
    return OkStatus();
}

OrvexRuntimeStatus PrepareBroadcastSelectionView(ApplicationSession& session, const OutputFamilyBroadcastDetails& details,
                                                 OrvexRuntimeBroadcastEventSnapshot& snapshot)
{
    Core::Security::BroadcastEventSummary event;
    const RuntimeResult selected = session.SelectOutputProfileBroadcastEvent(details, event);
    if (selected.Failed())
    {
        return ToStatus(selected);
    }
    const OrvexRuntimeStatus filled = FillEvents({event}, snapshot);
    return selected.message.empty() ? filled : ToStatus(selected);
}

OrvexRuntimeStatus PrepareBroadcastEventsView(ApplicationSession& session, const std::wstring& accountId,
                                              const std::wstring& eventId,
                                              OrvexRuntimeBroadcastEventSnapshot& snapshot)
{
    std::vector<Core::Security::BroadcastEventSummary> events;
    if (RuntimeResult copied = session.CopyBroadcastEvents(accountId, eventId, events); copied.Failed())
    {
        return ToStatus(copied);
    }
    return FillEvents(events, snapshot);
}

OrvexRuntimeStatus PrepareBroadcastDefaultsView(ApplicationSession& session, const std::wstring& id,
                                                std::uint32_t mode,
                                                OrvexRuntimeBroadcastCreateDefaultsSnapshot& snapshot)
{
    Core::BroadcastCreateDefaultsRecord record;
    if (const RuntimeResult read = session.CopyBroadcastDefaults(id, mode, record); read.Failed())
    {
        return ToStatus(read);
    }
    return FillDefaults(record, record.hasSavedDetails, snapshot);
}

} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;
namespace Core = Orvex::Native::Core;
namespace Abi = Orvex::Native::Abi;

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_broadcast_copy_events(OrvexRuntimeHandle runtime, const OrvexRuntimeBroadcastEventQuery* query,
                                    OrvexRuntimeBroadcastEventSnapshot* snapshot)
{
    return GuardStatusExport(
        [&]
        {
            if (query == nullptr || query->struct_size != sizeof(OrvexRuntimeBroadcastEventQuery) ||
                query->account_id == nullptr || query->reserved != 0 || !IsEmptySnapshot(snapshot))
            {
                return Invalid(L"native.b45b402b6d0b0572");
            }
            const std::wstring accountId = Abi::FromAbiText(query->account_id);
            const std::wstring eventId =
                query->event_id == nullptr ? std::wstring() : Abi::FromAbiText(query->event_id);
            return WithResolvedRuntime(runtime,
                                       [&](const std::shared_ptr<ApplicationSession>& session)
                                       { return PrepareBroadcastEventsView(*session, accountId, eventId, *snapshot); });
        });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_broadcast_format_details(
    OrvexRuntimeHandle runtime, uint32_t platform, const OrvexRuntimeOutputFamilyBroadcastDetails* details,
    OrvexRuntimeBroadcastCreateDefaultsSnapshot* snapshot)
{
    return GuardStatusExport(
        [&]
        {
            if (details == nullptr || details->struct_size != sizeof(OrvexRuntimeOutputFamilyBroadcastDetails) ||
                !IsEmptySnapshot(snapshot))
            {
                return Invalid(L"native.9c19b3b84101a933");
            }
            return WithResolvedRuntime(
                runtime,
                [&](const std::shared_ptr<ApplicationSession>&)
                {
                    if (platform < 1 || platform > 8)
                    {
                        return Invalid(L"native.9c19b3b84101a933.RuntimeAbi.context1");
                    }
                    Core::BroadcastCreateDefaultsRecord record;
                    record.title = details->title == nullptr ? std::wstring() : Abi::FromAbiText(details->title);
                    record.description =
                        details->description == nullptr ? std::wstring() : Abi::FromAbiText(details->description);
                    record.tagsOrKeywords = details->tags_or_keywords == nullptr
                                                ? std::wstring()
                                                : Abi::FromAbiText(details->tags_or_keywords);
                    record.privacyStatus =
                        details->privacy_status == nullptr ? std::wstring() : Abi::FromAbiText(details->privacy_status);
                    const auto flow = static_cast<Core::Security::DesktopOAuthFlow>(platform + 1);
                    Core::Security::FormatBroadcastPublishingText(flow, record.title, record.description,
                                                                  record.tagsOrKeywords);
                    Core::Security::FormatBroadcastPublishingPrivacy(flow, record.privacyStatus);
                    return FillDefaults(record, true, *snapshot);
                });
        });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_broadcast_copy_profile_create_defaults(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreEntityIdArgs* args,
    OrvexRuntimeBroadcastCreateDefaultsSnapshot* snapshot)
{
    return GuardStatusExport(
        [&]
        {
            if (args == nullptr || args->size != sizeof(OrvexRuntimeCoreEntityIdArgs) || args->id == nullptr ||
                args->flags > 1 || !IsEmptySnapshot(snapshot))
            {
                return Invalid(L"native.9c19b3b84101a933.RuntimeAbi.context2");
            }
            const std::wstring id = Abi::FromAbiText(args->id);
            return WithResolvedRuntime(runtime,
                                       [&](const std::shared_ptr<ApplicationSession>& session)
                                       { return PrepareBroadcastDefaultsView(*session, id, args->flags, *snapshot); });
        });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_broadcast_select_output_profile_event(
    OrvexRuntimeHandle runtime, const OrvexRuntimeBroadcastEventSelectArgs* args,
    OrvexRuntimeBroadcastEventSnapshot* snapshot)
{
    return GuardStatusExport(
        [&]
        {
            if (args == nullptr || args->struct_size != sizeof(OrvexRuntimeBroadcastEventSelectArgs) ||
                args->reserved != 0 || !IsEmptySnapshot(snapshot))
            {
                return Invalid(L"native.93b401207237cfd5");
            }
            OutputFamilyBroadcastDetails details;
            if (OrvexRuntimeStatus refused = ReadBroadcastSelectionDetails(&args->details, details);
                refused.code != ORVEX_RUNTIME_STATUS_SUCCESS)
            {
                return refused;
            }
            return WithResolvedRuntime(runtime, [&](const std::shared_ptr<ApplicationSession>& session)
                                       { return PrepareBroadcastSelectionView(*session, details, *snapshot); });
        });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_broadcast_clear_output_profile_event(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreEntityIdArgs* args)
{
    return GuardStatusExport(
        [&]
        {
            if (args == nullptr || args->size != sizeof(OrvexRuntimeCoreEntityIdArgs) || args->id == nullptr ||
                args->flags != 0)
            {
                return Invalid(L"native.b4a17f7c2a6f63da");
            }
            const std::wstring id = Abi::FromAbiText(args->id);
            return WithResolvedRuntime(runtime, [&](const std::shared_ptr<ApplicationSession>& session)
                                       { return ToStatus(session->ClearOutputProfileBroadcastEvent(id)); });
        });
}

extern "C" ORVEX_EXPORT void
orvex_runtime_broadcast_event_snapshot_dispose(OrvexRuntimeBroadcastEventSnapshot* snapshot)
{
    GuardVoidExport([&] { DisposeOwnedRecord<OwnedBroadcastEvents>(snapshot); });
}

extern "C" ORVEX_EXPORT void
orvex_runtime_broadcast_create_defaults_snapshot_dispose(OrvexRuntimeBroadcastCreateDefaultsSnapshot* snapshot)
{
    GuardVoidExport([&] { DisposeOwnedRecord<OwnedBroadcastDefaults>(snapshot); });
}
