// The platform chat and live metrics exports: their record checks, the chat and metrics
// views filled from the session's copies, and the owners those views point into.

#include "orvex/runtime/platform_chat.h"

#include "foundation/core/Export.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/abi/RuntimeStatus.h"
#include "runtime/abi/SnapshotDisposal.h"
#include "runtime/abi/views/PlatformChatView.h"
#include "runtime/abi/views/RuntimeAbiTextScope.h"
#include "runtime/integrations/IntegrationsSession.h"
#include "runtime/integrations/PlatformChatAutomaticSettings.h"
#include "runtime/integrations/metrics/LiveBroadcastMetrics.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionPlatformChatLayouts.h"
#include "runtime/session/UiLocalization.h"

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Orvex::Native::Runtime
{
namespace
{

// Both snapshot sizes are handed to DisposeOwnedRecord, so they follow the record layouts without
// a number to keep in step by hand.
constexpr std::uint32_t kChatSnapshotSize = sizeof(OrvexRuntimePlatformChatSnapshot);
constexpr std::uint32_t kMetricsSnapshotSize = sizeof(OrvexRuntimeLiveBroadcastMetricSnapshot);
// The limit is checked before the filter array is read or memory is reserved for it, so a wrong
// count cannot start a huge loop or allocation. 1024 filters pass, 1025 are refused.
constexpr std::uint64_t kMaximumPlatformFilters = 1024;

// Keeps alive what a metrics snapshot points to. The snapshot carries a pointer to this object in
// its owner field, and the object lives until the matching dispose export is called.
struct OwnedLiveBroadcastMetrics
{
    // Backs the text views made while a RuntimeAbiTextScope is open on it, so it has to live as
    // long as the views beside it.
    RuntimeAbiTextOwner texts;
    // The snapshot's metrics pointer leads straight into this vector, so it must not grow once
    // that pointer has been taken.
    std::vector<OrvexRuntimeLiveBroadcastMetricView> views;
};

OrvexRuntimeStatus ContractFailure(const std::wstring& message)
{
    return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, message.c_str());
}

// Flags cross the ABI as whole integers. Only 0 and 1 count as valid, so a 2 is refused instead of
// being read as true.
bool IsFlag(std::uint32_t value) noexcept
{
    return value <= 1;
}

// Checks the whole routing record before any of it is used, so that the export can convert the
// texts and filters without further null checks.
bool IsValidRoutingArgs(const OrvexRuntimePlatformChatBroadcastRoutingArgs* args) noexcept
{
    // The order matters: null is ruled out first, then the size, and only then are the other
    // fields read, since a record of another size may not hold them. A null filter array is
    // accepted as long as the count is 0.
    if (args == nullptr || args->size != sizeof(OrvexRuntimePlatformChatBroadcastRoutingArgs) ||
        args->base_target_id == nullptr || args->paid_target_id == nullptr || args->member_target_id == nullptr ||
        !IsFlag(args->use_base_for_paid) || !IsFlag(args->use_base_for_member) ||
        !IsFlag(args->show_member_messages_separately) || !IsFlag(args->automatic) ||
        args->platform_filter_count > kMaximumPlatformFilters || args->reserved != 0 ||
        (args->platform_filters == nullptr && args->platform_filter_count != 0))
    {
        return false;
    }
    // Each filter is later converted to text, so a single null entry refuses the whole record, not
    // just that filter.
    for (std::uint64_t index = 0; index < args->platform_filter_count; ++index)
    {
        if (args->platform_filters[index] == nullptr)
        {
            return false;
        }
    }
    return true;
}

// Must run while a RuntimeAbiTextScope is open on the owner's texts, as in the metrics export
// below, since the views it returns outlive the metrics they are made from.
OrvexRuntimeLiveBroadcastMetricView MetricView(const Integrations::LiveBroadcastMetrics& metrics)
{
    OrvexRuntimeLiveBroadcastMetricView view{};
    view.layout_id = MakeTextView(metrics.layoutId);
    view.output_profile_id = MakeTextView(metrics.outputProfileId);
    view.broadcast_id = MakeTextView(metrics.broadcastId);
    view.title = MakeTextView(metrics.title);
    // An unknown count reads 0 here, and the flags below tell it from a real 0. With 0 viewers
    // reported, viewers is 0 and its KNOWN bit is set; with no report, viewers is 0 and the bit is
    // clear.
    view.viewers = metrics.concurrentViewers.value_or(0);
    view.likes = metrics.likes.value_or(0);
    view.dislikes = metrics.dislikes.value_or(0);
    view.updated_unix_seconds = static_cast<std::uint64_t>(metrics.updatedUnixSeconds);
    // Tests whether each optional holds a value, not whether the value is nonzero. The engagement
    // bit depends on the platform alone and can be set while likes and dislikes are unknown.
    view.flags = (metrics.concurrentViewers ? ORVEX_RUNTIME_LIVE_METRIC_VIEWERS_KNOWN : 0u) |
                 (metrics.likes ? ORVEX_RUNTIME_LIVE_METRIC_LIKES_KNOWN : 0u) |
                 (metrics.dislikes ? ORVEX_RUNTIME_LIVE_METRIC_DISLIKES_KNOWN : 0u) |
                 (metrics.isYouTube ? ORVEX_RUNTIME_LIVE_METRIC_ENGAGEMENT : 0u);
    view.channel_page_url = MakeTextView(metrics.channelPageUrl);
    view.watch_page_url = MakeTextView(metrics.watchPageUrl);
    view.live_chat_popout_url = MakeTextView(metrics.liveChatPopoutUrl);
    // A local image path wins over the image URL, so the host may get either form in this one
    // field; with neither it gets an empty text.
    view.channel_image = MakeTextView(!metrics.channelImagePath.empty() ? metrics.channelImagePath
                                                                        : metrics.channelImageUrl);
    return view;
}

} // namespace

} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;
using Orvex::Native::Abi::FromAbiText;

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_integrations_get_platform_chat_snapshot(
    OrvexRuntimeHandle runtime, OrvexRuntimePlatformChatSnapshot* snapshot)
{
    return GuardStatusExport([&] {
        // The record is checked before the runtime is resolved, so a snapshot that does not fit is
        // refused whatever the handle.
        if (!IsEmptyRecordOfSize(snapshot))
        {
            return ContractFailure(L"Platform Chat snapshot output did not match the T2 ABI contract.");
        }
        return WithResolvedRuntime(runtime, [&](const std::shared_ptr<ApplicationSession>& session) {
            return ToStatus(
                PreparePlatformChatView(*session, *snapshot, std::numeric_limits<std::uint64_t>::max(), {}));
        });
    });
}

extern "C" ORVEX_EXPORT void orvex_runtime_platform_chat_snapshot_dispose(OrvexRuntimePlatformChatSnapshot* snapshot)
{
    // The template argument names the type behind the owner pointer. It has to match what the
    // snapshot was filled with, as the record itself does not tell.
    GuardVoidExport([&] { DisposeOwnedRecord<OwnedPlatformChatSnapshot>(snapshot, kChatSnapshotSize); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_integrations_set_platform_chat_broadcast_routing(
    OrvexRuntimeHandle runtime, const OrvexRuntimePlatformChatBroadcastRoutingArgs* args)
{
    return GuardStatusExport([&] {
        if (!IsValidRoutingArgs(args))
        {
            return ContractFailure(UiMessage(L"platformChat.control.invalidRouting"));
        }
        // The settings are built before the runtime is resolved, from a record that has already
        // passed the checks. The seconds and the message type go on as given.
        Orvex::Native::Integrations::PlatformChatAutomaticSettings settings;
        settings.automatic = args->automatic != 0;
        settings.showSeconds = args->show_seconds;
        settings.messageType = args->message_type;
        settings.platformFilters.reserve(args->platform_filter_count);
        for (std::uint64_t index = 0; index < args->platform_filter_count; ++index)
        {
            settings.platformFilters.push_back(FromAbiText(args->platform_filters[index]));
        }
        // The callback moves the settings out, so it can do its work only once per call; a second
        // run would send emptied filters.
        return WithResolvedRuntime(runtime, [&](const std::shared_ptr<ApplicationSession>& session) {
            return ToStatus(session->SetPlatformChatBroadcastRouting(
                FromAbiText(args->base_target_id), FromAbiText(args->paid_target_id),
                FromAbiText(args->member_target_id), args->use_base_for_paid != 0, args->use_base_for_member != 0,
                args->show_member_messages_separately != 0, std::move(settings), std::nullopt));
        });
    });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_integrations_toggle_platform_chat_message_broadcast(
    OrvexRuntimeHandle runtime, const OrvexRuntimePlatformChatMessageBroadcastArgs* args)
{
    return GuardStatusExport([&] {
        // As in the routing check, null and size come first, so message_id and reserved are read
        // only from a record of the expected size.
        if (args == nullptr || args->size != sizeof(OrvexRuntimePlatformChatMessageBroadcastArgs) ||
            args->message_id == nullptr || args->reserved != 0)
        {
            return ContractFailure(UiMessage(L"platformChat.control.invalidMessage"));
        }
        return WithResolvedRuntime(runtime, [&](const std::shared_ptr<ApplicationSession>& session) {
            return ToStatus(
                session->TogglePlatformChatMessageBroadcast(FromAbiText(args->message_id), std::nullopt, {}));
        });
    });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_integrations_remove_platform_chat_messages_from_broadcast(OrvexRuntimeHandle runtime)
{
    // There is no argument record to check here, so resolving the runtime is the first step that
    // can fail.
    return GuardStatusExport([&] {
        return WithResolvedRuntime(runtime, [&](const std::shared_ptr<ApplicationSession>& session) {
            return ToStatus(session->RemovePlatformChatMessagesFromBroadcast({}));
        });
    });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_integrations_send_platform_chat_message(
    OrvexRuntimeHandle runtime, const OrvexRuntimePlatformChatSendMessageArgs* args)
{
    return GuardStatusExport([&] {
        // The message text is the one string that must be present; the reply and target fields are
        // not part of this check.
        if (args == nullptr || args->size != sizeof(OrvexRuntimePlatformChatSendMessageArgs) || args->text == nullptr)
        {
            return ContractFailure(UiMessage(L"platformChat.control.invalidSend"));
        }
        return WithResolvedRuntime(runtime, [&](const std::shared_ptr<ApplicationSession>& session) {
            return ToStatus(session->SendPlatformChatMessage(FromAbiText(args->text),
                                                             FromAbiText(args->reply_to_message_id),
                                                             FromAbiText(args->target_key), {}));
        });
    });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_integrations_configure_platform_chat_open_layouts(
    OrvexRuntimeHandle runtime, const OrvexRuntimePlatformChatOpenLayoutsArgs* args)
{
    return GuardStatusExport([&] {
        // The record carries nothing that is used further on: its size and zeroed reserved field
        // only confirm that host and runtime agree on the layout.
        if (args == nullptr || args->size != sizeof(OrvexRuntimePlatformChatOpenLayoutsArgs) || args->reserved != 0)
        {
            return ContractFailure(L"Platform Chat open-layout arguments did not match the T3 ABI contract.");
        }
        return WithResolvedRuntime(runtime, [&](const std::shared_ptr<ApplicationSession>& session) {
            return ToStatus(ConfigurePlatformChatOpenLayouts(*session));
        });
    });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_integrations_get_live_broadcast_metrics(
    OrvexRuntimeHandle runtime, OrvexRuntimeLiveBroadcastMetricSnapshot* snapshot)
{
    return GuardStatusExport([&] {
        // The snapshot has to be empty because its owner pointer is overwritten below. Filling one
        // still in use would lose the only pointer to its earlier owner.
        if (!IsEmptyRecordOfSize(snapshot))
        {
            return ContractFailure(L"Invalid live broadcast metrics snapshot.");
        }
        return WithResolvedRuntime(runtime, [&](const std::shared_ptr<ApplicationSession>& session) {
            const std::vector<Orvex::Native::Integrations::LiveBroadcastMetrics> copied =
                CopyLiveBroadcastMetrics(*session);
            // Held by a unique_ptr while the views are built, so an exception on the way frees the
            // texts and views together.
            auto owner = std::make_unique<OwnedLiveBroadcastMetrics>();
            {
                RuntimeAbiTextScope scope(owner->texts);
                for (const auto& metrics : copied)
                {
                    owner->views.push_back(MetricView(metrics));
                }
            }
            // Taken only after the last push_back, as a growing vector moves its elements. With no
            // broadcasts the host gets a null pointer and a count of 0.
            snapshot->metrics = owner->views.empty() ? nullptr : owner->views.data();
            snapshot->metric_count = static_cast<std::uint32_t>(owner->views.size());
            // Ownership passes to the snapshot as the last step; from here on only the dispose
            // export frees the views and texts.
            snapshot->owner = owner.release();
            return OkStatus();
        });
    });
}

extern "C" ORVEX_EXPORT void orvex_runtime_integrations_live_broadcast_metrics_dispose(
    OrvexRuntimeLiveBroadcastMetricSnapshot* snapshot)
{
    // Frees the object that get_live_broadcast_metrics released into the snapshot, so views and
    // texts the host read from it are invalid afterwards.
    GuardVoidExport([&] { DisposeOwnedRecord<OwnedLiveBroadcastMetrics>(snapshot, kMetricsSnapshotSize); });
}
