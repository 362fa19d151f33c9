// The source views and the source command: each checks its record before it resolves
// the runtime handle, and a refused call leaves the caller's record as it came.

#include "orvex/runtime/source_views.h"

#include "foundation/core/Export.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/abi/SnapshotDisposal.h"
#include "runtime/abi/SourceViewExports.h"
#include "runtime/abi/SourceProviderCommandArgs.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/UiLocalization.h"

#include <cstring>
#include <memory>

namespace Orvex::Native::Runtime
{

namespace
{

using Orvex::Native::Abi::FromAbiText;

struct OwnedSessionView
{
    RuntimeAbiTextOwner texts;
    Providers::SourceProviderSessionSnapshot snapshot;
};

struct OwnedPlaybackView
{
    RuntimeAbiTextOwner texts;
    ApplicationSession::SourceProviderPlaybackView view;
};

std::uint32_t Flag(bool value) noexcept
{
    return value ? 1u : 0u;
}

OrvexRuntimeStatus CatalogUnavailable()
{
    return MakeStatus(ORVEX_RUNTIME_STATUS_FAILED, L"Native Source Provider lifecycle is unavailable.");
}

void FillSessionRecord(OwnedSessionView& owner, OrvexRuntimeSourceProviderSessionSnapshot& record)
{
    const Providers::SourceProviderSessionSnapshot& s = owner.snapshot;
    std::memset(static_cast<void*>(&record), 0, sizeof(record));
    record.size = sizeof(record);
    record.sourceId = owner.texts.View(s.sourceId);
    record.providerKey = owner.texts.View(s.providerKey);
    record.sourceType = s.sourceTypeValue;
    const auto state = static_cast<std::uint32_t>(s.state);
    record.sessionState = state >= 1 && state <= 4 ? state : 0u;
    const auto health = static_cast<std::uint32_t>(s.health.state);
    record.health = health >= 1 && health <= 7 ? health : 0u;
    record.status = owner.texts.View(SanitizeUserVisibleRuntimeText(
        s.health.messageKey.empty() ? s.health.statusText : UiMessage(s.health.messageKey)));
    record.showRefs = s.visibleViewCount;
    record.activeRefs = s.liveViewCount;
    record.callbacks = s.activeCallbackCount;
    record.sequence = s.revision;
    record.capabilities = s.capabilities;
    record.providerWordA = s.videoDeliveryFlags;
    record.providerWordB = s.audioDeliveryFlags;
}

void FillPlaybackRecord(OwnedPlaybackView& owner, OrvexRuntimeSourceProviderPlaybackSnapshot& record)
{
    const ApplicationSession::SourceProviderPlaybackView& v = owner.view;
    const Providers::SourceProviderPlaybackSnapshot& p = v.playback;
    std::memset(static_cast<void*>(&record), 0, sizeof(record));
    record.size = sizeof(record);
    record.sourceId = owner.texts.View(v.sourceId);
    record.providerKey = owner.texts.View(v.providerKey);
    record.state = p.state >= 1 && p.state <= 6 ? p.state : 0u;
    record.available = Flag(p.available);
    record.seekable = Flag(p.seekable);
    record.canPlayPause = Flag(p.canPlayPause);
    record.canStop = Flag(p.canStop);
    record.canRestart = Flag(p.canRestart);
    record.canStep = Flag(p.canStep);
    record.reverse = Flag(p.reverse);
    record.loop = Flag(p.loop);
    record.videoWidth = p.naturalWidth;
    record.videoHeight = p.naturalHeight;
    record.durationNs = p.durationNanoseconds;
    record.positionNs = p.positionNanoseconds;
    record.itemIndex = p.itemIndex;
    record.itemCount = p.itemCount;
    record.status = owner.texts.View(v.status);
    record.detail = owner.texts.View(v.detail);
}

} // namespace

RuntimeResult PreparePlaybackRecord(const ApplicationSession& session, const std::wstring& sourceId,
                                    OrvexRuntimeSourceProviderPlaybackSnapshot& record)
{
    auto owner = std::make_unique<OwnedPlaybackView>();
    RuntimeResult prepared = session.PreparePlaybackView(sourceId, owner->view);
    if (prepared.Failed())
    {
        return prepared;
    }
    FillPlaybackRecord(*owner, record);
    record.owner = owner.release();
    return prepared;
}

} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;
using Orvex::Native::Abi::FromAbiText;

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_source_provider_get_session_snapshot(
    OrvexRuntimeHandle runtime, const OrvexRuntimeChar16* sourceId, OrvexRuntimeSourceProviderSessionSnapshot* snapshot)
{
    return GuardStatusExport(
        [&]
        {
            if (sourceId == nullptr || !IsEmptyRecordOfSize(snapshot))
            {
                return MakeStatus(
                    ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                    L"Source provider session snapshot arguments did not match the provider ABI contract.");
            }
            return WithResolvedRuntime(runtime,
                                       [&](const std::shared_ptr<ApplicationSession>& session)
                                       {
                                           Providers::SourceProviderCatalog* catalog = session->SourceProviders();
                                           if (catalog == nullptr)
                                           {
                                               return CatalogUnavailable();
                                           }
                                           const std::shared_ptr<Providers::SourceProviderSession> found =
                                               catalog->FindSession(FromAbiText(sourceId));
                                           if (!found)
                                           {
                                               return MakeStatus(ORVEX_RUNTIME_STATUS_NOT_FOUND,
                                                                 L"Source provider session was not found.");
                                           }
                                           auto owner = std::make_unique<OwnedSessionView>();
                                           owner->snapshot = found->Snapshot();
                                           OrvexRuntimeSourceProviderSessionSnapshot filled{};
                                           FillSessionRecord(*owner, filled);
                                           filled.owner = owner.release();
                                           *snapshot = filled;
                                           return OkStatus();
                                       });
        });
}

extern "C" ORVEX_EXPORT void
orvex_runtime_source_provider_session_snapshot_dispose(OrvexRuntimeSourceProviderSessionSnapshot* snapshot)
{
    DisposeOwnedRecord<OwnedSessionView>(snapshot);
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_source_provider_get_playback_snapshot(OrvexRuntimeHandle runtime, const OrvexRuntimeChar16* sourceId,
                                                    OrvexRuntimeSourceProviderPlaybackSnapshot* snapshot)
{
    return GuardStatusExport(
        [&]
        {
            if (sourceId == nullptr || !IsEmptyRecordOfSize(snapshot))
            {
                return MakeStatus(
                    ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                    L"Source provider playback snapshot arguments did not match the provider ABI contract.");
            }
            return WithResolvedRuntime(runtime,
                                       [&](const std::shared_ptr<ApplicationSession>& session)
                                       {
                                           if (session->SourceProviders() == nullptr)
                                           {
                                               return CatalogUnavailable();
                                           }
                                           OrvexRuntimeSourceProviderPlaybackSnapshot filled{};
                                           if (const RuntimeResult prepared =
                                                   PreparePlaybackRecord(*session, FromAbiText(sourceId), filled);
                                               prepared.Failed())
                                           {
                                               return ToStatus(prepared);
                                           }
                                           *snapshot = filled;
                                           return OkStatus();
                                       });
        });
}

extern "C" ORVEX_EXPORT void
orvex_runtime_source_provider_playback_snapshot_dispose(OrvexRuntimeSourceProviderPlaybackSnapshot* snapshot)
{
    DisposeOwnedRecord<OwnedPlaybackView>(snapshot);
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_source_provider_execute_command(
    OrvexRuntimeHandle runtime, const OrvexRuntimeSourceProviderCommandArgs* args)
{
    return GuardStatusExport(
        [&]
        {
            Providers::SourceProviderCommand command;
            if (std::optional<OrvexRuntimeStatus> refused = ParseSourceProviderCommandArgs(args, command))
            {
                return *refused;
            }
            return WithResolvedRuntime(
                runtime,
                [&](const std::shared_ptr<ApplicationSession>& session) {
                    return ToStatus(session->ExecuteSourceProviderCommand(FromAbiText(args->sourceId), command, false));
                });
        });
}
