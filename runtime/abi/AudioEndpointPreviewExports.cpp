// The endpoint preview and recording exports: each checks its record before it
// resolves the runtime handle.

#include "orvex/runtime/audio.h"

#include "foundation/core/Export.h"
#include "foundation/text/Paths.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/abi/SnapshotDisposal.h"
#include "runtime/abi/views/AudioGraphView.h"
#include "runtime/abi/views/RuntimeAbiTextScope.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/AudioEndpointPreviewSession.h"

#include <cstring>
#include <memory>
#include <vector>

namespace Orvex::Native::Runtime
{

namespace
{

// Everything a filled endpoint preview record points into.
struct OwnedAudioEndpointPreviewSnapshot
{
    RuntimeAbiTextOwner texts;
    AudioEndpointPreviewSnapshot snapshot;
    std::vector<OrvexRuntimeAudioMeterChannelSnapshot> channels;
};

bool IsEmptyText(const OrvexRuntimeChar16* text) noexcept
{
    return text == nullptr || text[0] == 0;
}

OrvexRuntimeStatus Contract(const wchar_t* message)
{
    return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, message);
}

OrvexRuntimeStatus FillPreviewRecord(OwnedAudioEndpointPreviewSnapshot& owner,
                                     OrvexRuntimeAudioEndpointPreviewSnapshot& record)
{
    std::memset(static_cast<void*>(&record), 0, sizeof(record));
    record.size = sizeof(record);
    try
    {
        const RuntimeAbiTextScope scope(owner.texts);
        const AudioEndpointPreviewSnapshot& snapshot = owner.snapshot;
        record.previewId = MakeTextView(snapshot.previewId);
        const auto flow = static_cast<std::uint32_t>(snapshot.flow);
        record.flow = flow == 1 || flow == 2 ? flow : 0;
        record.endpointId = MakeTextView(snapshot.endpointId);
        PopulateAudioMeterSnapshot(snapshot.meter, owner.channels, record.meter);
        record.framesReceived = snapshot.frameTotal;
        record.blocksReceived = snapshot.blockTotal;
        record.admissionProblems = snapshot.admissionEvents;
        record.active = snapshot.active ? 1u : 0u;
        record.problem = snapshot.degraded ? 1u : 0u;
        record.reserved2 = 0;
        record.statusText = MakeTextView(SanitizeUserVisibleRuntimeText(snapshot.statusText));
        record.detailText = MakeTextView(SanitizeUserVisibleRuntimeText(snapshot.detailText));
    }
    catch (...)
    {
        std::memset(static_cast<void*>(&record), 0, sizeof(record));
        record.size = sizeof(record);
        throw;
    }
    return OkStatus();
}

} // namespace

} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;
using Orvex::Native::Abi::FromAbiText;

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_audio_endpoint_preview_start(OrvexRuntimeHandle runtime, const OrvexRuntimeAudioEndpointPreviewArgs* args)
{
    return GuardStatusExport(
        [&]
        {
            if (args == nullptr || args->size != sizeof(OrvexRuntimeAudioEndpointPreviewArgs) ||
                args->previewId == nullptr || args->flags != 0 || (args->flow != 1 && args->flow != 2))
            {
                return Contract(L"Audio endpoint preview start arguments did not match the P0 ABI contract.");
            }
            const std::wstring previewId = FromAbiText(args->previewId);
            const std::wstring endpointId =
                args->endpointId == nullptr ? std::wstring() : FromAbiText(args->endpointId);
            return WithResolvedRuntime(
                runtime,
                [&](const std::shared_ptr<ApplicationSession>& session)
                {
                    return ToStatus(session->StartAudioEndpointPreview(
                        previewId, args->flow, endpointId, args->captureOption != 0, args->processId, args->flags));
                });
        });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_audio_endpoint_preview_get_snapshot(
    OrvexRuntimeHandle runtime, const OrvexRuntimeChar16* previewId, OrvexRuntimeAudioEndpointPreviewSnapshot* snapshot)
{
    return GuardStatusExport(
        [&]
        {
            if (previewId == nullptr || snapshot == nullptr ||
                snapshot->size != sizeof(OrvexRuntimeAudioEndpointPreviewSnapshot))
            {
                return Contract(L"Audio endpoint preview snapshot arguments did not match the P0 ABI contract.");
            }
            const std::wstring id = FromAbiText(previewId);
            return WithResolvedRuntime(runtime,
                                       [&](const std::shared_ptr<ApplicationSession>& session)
                                       {
                                           auto owner = std::make_unique<OwnedAudioEndpointPreviewSnapshot>();
                                           const RuntimeResult copied =
                                               session->CopyAudioEndpointPreviewSnapshot(id, owner->snapshot);
                                           if (copied.Failed())
                                           {
                                               return ToStatus(copied);
                                           }
                                           OrvexRuntimeAudioEndpointPreviewSnapshot filled{};
                                           FillPreviewRecord(*owner, filled);
                                           filled.owner = owner.release();
                                           *snapshot = filled;
                                           return OkStatus();
                                       });
        });
}

extern "C" ORVEX_EXPORT void
orvex_runtime_audio_endpoint_preview_snapshot_dispose(OrvexRuntimeAudioEndpointPreviewSnapshot* snapshot)
{
    DisposeOwnedRecord<OwnedAudioEndpointPreviewSnapshot>(snapshot);
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_audio_endpoint_preview_stop(OrvexRuntimeHandle runtime, const OrvexRuntimeChar16* previewId)
{
    return GuardStatusExport(
        [&]
        {
            if (previewId == nullptr)
            {
                return Contract(L"Audio endpoint preview stop requires a preview id.");
            }
            const std::wstring id = FromAbiText(previewId);
            return WithResolvedRuntime(runtime, [&](const std::shared_ptr<ApplicationSession>& session)
                                       { return ToStatus(session->StopAudioEndpointPreview(id)); });
        });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_audio_endpoint_recording_start(
    OrvexRuntimeHandle runtime, const OrvexRuntimeAudioEndpointRecordingArgs* args)
{
    return GuardStatusExport(
        [&]
        {
            if (args == nullptr || args->size != sizeof(OrvexRuntimeAudioEndpointRecordingArgs) ||
                IsEmptyText(args->recordingId) || IsEmptyText(args->outputPath) || args->flags != 0)
            {
                return Contract(L"Audio endpoint recording start arguments did not match the Runtime ABI contract.");
            }
            const std::wstring recordingId = FromAbiText(args->recordingId);
            const std::wstring endpointId =
                args->endpointId == nullptr ? std::wstring() : FromAbiText(args->endpointId);
            const std::filesystem::path path = Orvex::Native::Core::Paths::FromWideText(FromAbiText(args->outputPath));
            return WithResolvedRuntime(runtime,
                                       [&](const std::shared_ptr<ApplicationSession>& session)
                                       {
                                           return ToStatus(session->StartAudioEndpointRecording(
                                               recordingId, endpointId, path, args->captureOption != 0, args->flags));
                                       });
        });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_audio_endpoint_recording_stop(OrvexRuntimeHandle runtime, const OrvexRuntimeChar16* recordingId)
{
    return GuardStatusExport(
        [&]
        {
            if (recordingId == nullptr)
            {
                return Contract(L"Audio endpoint recording stop requires a recording id.");
            }
            const std::wstring id = FromAbiText(recordingId);
            return WithResolvedRuntime(runtime, [&](const std::shared_ptr<ApplicationSession>& session)
                                       { return ToStatus(session->StopAudioEndpointRecording(id)); });
        });
}
