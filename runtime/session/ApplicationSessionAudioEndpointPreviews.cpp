// The host's endpoint previews and recordings: the maps live under the lifecycle
// mutex, and sessions are started, stopped and joined only outside it, so a slow
// capture shutdown never holds up other session calls.

#include "runtime/session/ApplicationSession.h"

#include "runtime/media/capture/CaptureCatalog.h"
#include "runtime/session/AudioEndpointFileRecorderSession.h"
#include "runtime/session/AudioEndpointPreviewSession.h"
#include "runtime/session/UiLocalization.h"

#include <utility>

namespace Orvex::Native::Runtime
{

namespace
{

constexpr std::uint32_t kAudioEndpointPreviewShutdownOrder = 18;

RuntimeResult ShuttingDown()
{
    return MakeResult(RuntimeCode::Closing, L"Runtime is shutting down.");
}

RuntimeResult ToResult(const AudioEndpointRecordingStatus& status)
{
    return status.Failed() ? status.result : RuntimeOk();
}

} // namespace

RuntimeResult ApplicationSession::StartAudioEndpointPreview(const std::wstring& previewId, std::uint32_t flow,
                                                            const std::wstring& endpointId, bool captureOption,
                                                            std::uint32_t processId, std::uint32_t flags)
{
    if (previewId.empty() || flags != 0)
    {
        return MakeResult(RuntimeCode::InvalidArgument,
                          L"Audio endpoint preview start requires a preview id and zero flags.");
    }
    if (AudioGraph() == nullptr)
    {
        return MakeResult(RuntimeCode::Failed, L"Native Audio is unavailable.");
    }
    if (flow != static_cast<std::uint32_t>(Audio::AudioEndpointFlow::Output) &&
        flow != static_cast<std::uint32_t>(Audio::AudioEndpointFlow::Input))
    {
        return MakeResult(RuntimeCode::InvalidArgument,
                          L"Audio endpoint preview start requires an input or output endpoint flow.");
    }
    if (processId != 0 && !Media::Capture::CaptureCatalog::IsProcessAudioCaptureAvailable())
    {
        return MakeResult(RuntimeCode::Unavailable, UiMessage(L"native.6f294b82b42b5111"));
    }
    std::shared_ptr<AudioEndpointPreviewSession> replaced;
    {
        std::lock_guard lock(lifecycleMutex);
        if (destroying)
        {
            return ShuttingDown();
        }
        if (auto found = audioEndpointPreviews.find(previewId); found != audioEndpointPreviews.end())
        {
            replaced = std::move(found->second);
            audioEndpointPreviews.erase(found);
        }
    }
    // The old preview goes before the new one starts; nobody hears its final status.
    replaced.reset();

    auto preview = std::make_shared<AudioEndpointPreviewSession>(previewId, static_cast<Audio::AudioEndpointFlow>(flow),
                                                                 endpointId, captureOption, processId);
    RuntimeResult started = preview->Start();
    if (started.Failed())
    {
        return started;
    }
    {
        std::lock_guard lock(lifecycleMutex);
        if (!destroying)
        {
            audioEndpointPreviews[previewId] = preview;
            return RuntimeOk();
        }
    }
    preview->Stop();
    return ShuttingDown();
}

RuntimeResult ApplicationSession::CopyAudioEndpointPreviewSnapshot(const std::wstring& previewId,
                                                                   AudioEndpointPreviewSnapshot& snapshot) const
{
    if (previewId.empty())
    {
        return MakeResult(RuntimeCode::InvalidArgument, L"Audio endpoint preview snapshot requires a preview id.");
    }
    std::lock_guard lock(lifecycleMutex);
    const auto found = audioEndpointPreviews.find(previewId);
    if (found == audioEndpointPreviews.end())
    {
        return MakeResult(RuntimeCode::NotFound, L"Audio endpoint preview session was not found.");
    }
    snapshot = found->second->Snapshot();
    return RuntimeOk();
}

RuntimeResult ApplicationSession::StopAudioEndpointPreview(const std::wstring& previewId)
{
    if (previewId.empty())
    {
        return MakeResult(RuntimeCode::InvalidArgument, L"Audio endpoint preview stop requires a preview id.");
    }
    std::shared_ptr<AudioEndpointPreviewSession> preview;
    {
        std::lock_guard lock(lifecycleMutex);
        if (auto found = audioEndpointPreviews.find(previewId); found != audioEndpointPreviews.end())
        {
            preview = std::move(found->second);
            audioEndpointPreviews.erase(found);
        }
    }
    if (preview)
    {
        preview->Stop();
    }
    return RuntimeOk();
}

RuntimeResult ApplicationSession::StartAudioEndpointRecording(const std::wstring& recordingId,
                                                              const std::wstring& endpointId,
                                                              const std::filesystem::path& outputPath,
                                                              bool captureOption, std::uint32_t flags)
{
    if (recordingId.empty() || outputPath.empty() || flags != 0)
    {
        return MakeResult(RuntimeCode::InvalidArgument,
                          L"Audio endpoint recording start requires recording id, output path and zero flags.");
    }
    std::shared_ptr<AudioEndpointFileRecorderSession> replaced;
    {
        std::lock_guard lock(lifecycleMutex);
        if (destroying)
        {
            return ShuttingDown();
        }
        if (auto found = audioEndpointRecorders.find(recordingId); found != audioEndpointRecorders.end())
        {
            replaced = std::move(found->second);
            audioEndpointRecorders.erase(found);
        }
    }
    if (replaced)
    {
        // Its file is finalized; what it would report is not asked for.
        replaced->Stop();
        replaced.reset();
    }

    auto recorder =
        std::make_shared<AudioEndpointFileRecorderSession>(recordingId, endpointId, outputPath, captureOption);
    const AudioEndpointRecordingStatus started = recorder->Start();
    if (started.Failed())
    {
        return started.result;
    }
    {
        std::lock_guard lock(lifecycleMutex);
        if (!destroying)
        {
            audioEndpointRecorders[recordingId] = recorder;
            return RuntimeOk();
        }
    }
    recorder->Stop();
    return ShuttingDown();
}

RuntimeResult ApplicationSession::StopAudioEndpointRecording(const std::wstring& recordingId)
{
    if (recordingId.empty())
    {
        return MakeResult(RuntimeCode::InvalidArgument, L"Audio endpoint recording stop requires a recording id.");
    }
    std::shared_ptr<AudioEndpointFileRecorderSession> recorder;
    {
        std::lock_guard lock(lifecycleMutex);
        if (auto found = audioEndpointRecorders.find(recordingId); found != audioEndpointRecorders.end())
        {
            recorder = std::move(found->second);
            audioEndpointRecorders.erase(found);
        }
    }
    return recorder ? ToResult(recorder->Stop()) : RuntimeOk();
}

void ApplicationSession::ShutdownAudioEndpointPreviewSessions() noexcept
{
    std::map<std::wstring, std::shared_ptr<AudioEndpointPreviewSession>> previews;
    std::map<std::wstring, std::shared_ptr<AudioEndpointFileRecorderSession>> recorders;
    {
        std::lock_guard lock(lifecycleMutex);
        previews.swap(audioEndpointPreviews);
        recorders.swap(audioEndpointRecorders);
    }
    for (auto& [id, preview] : previews)
    {
        try
        {
            preview->Stop();
        }
        catch (...)
        {
        }
    }
    for (auto& [id, recorder] : recorders)
    {
        try
        {
            recorder->Stop();
        }
        catch (...)
        {
        }
    }
    recorders.clear();
    previews.clear();
}

void AppendAudioEndpointPreviewSessionRows(ApplicationSessionTables& tables)
{
    ShutdownStep stop;
    stop.order = kAudioEndpointPreviewShutdownOrder;
    stop.name = L"Audio endpoint previews and recordings";
    stop.phase = ShutdownPhase::AfterDrain;
    stop.run = [](ApplicationSession& session) { session.ShutdownAudioEndpointPreviewSessions(); };
    tables.shutdown.push_back(std::move(stop));
}

} // namespace Orvex::Native::Runtime
