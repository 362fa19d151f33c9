// The application session's replay playback controls: each turns the host's record
// into the replay recorder's request and its result into a status. Stop and clear
// hand the program output back, the push to preview selects the managed replay
// channel scene first, and the music switch takes its file from the replay settings.

#include "runtime/session/ApplicationSession.h"

#include "foundation/text/Paths.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/replay/ReplayBufferSession.h"
#include "runtime/session/ApplicationSessionReplaySettings.h"
#include "runtime/session/ReplayResultStatus.h"
#include "runtime/session/UiLocalization.h"

#include <algorithm>
#include <mutex>

namespace Orvex::Native::Runtime
{

namespace
{

// Only 2 selects B. 0, 1, 3 and other out-of-range numbers fall to A, so a bad channel number is
// never reported as an error.
Replay::ReplayChannelId ChannelOf(std::uint32_t value) noexcept
{
    return value == 2 ? Replay::ReplayChannelId::B : Replay::ReplayChannelId::A;
}

// Passes 2 and 3 through by a plain cast, so the numeric values of ReplayControlTarget must stay
// in step with the numbers the host sends. Any other value becomes A: 0 and 7 both give A, 3 gives
// the enumerator whose value is 3.
Replay::ReplayControlTarget TargetOf(std::uint32_t value) noexcept
{
    return value == 2 || value == 3 ? static_cast<Replay::ReplayControlTarget>(value) : Replay::ReplayControlTarget::A;
}

// The key picks a localized message, and each control passes its own, so the text tells the user
// which action was refused. The status asks the caller to abandon the operation.
RuntimeResult Unavailable(std::wstring_view key)
{
    return MakeResult(RuntimeCode::Failed, UiMessage(key), DeriveCategory, ErrorSeverity::Error,
                      ErrorRecoverability::AbandonOperation);
}

// Details of a successful result are dropped; only a failure is translated, so the recorder's
// reason reaches the host.
RuntimeResult FromReplay(const Replay::ReplayResult& result)
{
    return result.Succeeded() ? RuntimeOk() : ReplayResultToRuntimeStatus(result);
}

} // namespace

RuntimeResult ApplicationSession::NextReplayPlaybackPlaylistItem(std::uint32_t channel)
{
    // The lock is held across the recorder call, not just the null check. The poll scope is built
    // after it and therefore ends before the lock is released; keep the two declarations in this
    // order.
    std::lock_guard hostLock(workspaceEditMutex);
    const TriggerPollScope polls(*this);
    if (!replayBuffer)
    {
        return Unavailable(L"native.ApplicationSession.d98083d99c6b");
    }
    return FromReplay(replayBuffer->NextPlaybackPlaylistItem(ChannelOf(channel)));
}

RuntimeResult ApplicationSession::PreviousReplayPlaybackPlaylistItem(std::uint32_t channel)
{
    std::lock_guard hostLock(workspaceEditMutex);
    const TriggerPollScope polls(*this);
    if (!replayBuffer)
    {
        return Unavailable(L"native.ApplicationSession.2fc15e28b5c1");
    }
    return FromReplay(replayBuffer->PreviousPlaybackPlaylistItem(ChannelOf(channel)));
}

RuntimeResult ApplicationSession::PlayReplayPlaybackChannel(const Replay::ReplayPlaybackChannelControlRequest& request)
{
    std::lock_guard hostLock(workspaceEditMutex);
    const TriggerPollScope polls(*this);
    if (!replayBuffer)
    {
        return Unavailable(L"native.ApplicationSession.f64ccd7adc67");
    }
    return FromReplay(replayBuffer->PlayPlaybackChannel(request));
}

RuntimeResult ApplicationSession::PauseReplayPlaybackChannel(std::uint32_t channel)
{
    std::lock_guard hostLock(workspaceEditMutex);
    const TriggerPollScope polls(*this);
    if (!replayBuffer)
    {
        return Unavailable(L"native.ApplicationSession.c785d83bfcd8");
    }
    return FromReplay(replayBuffer->PausePlaybackChannel(ChannelOf(channel)));
}

RuntimeResult ApplicationSession::StopReplayPlaybackChannel(std::uint32_t channel)
{
    std::lock_guard hostLock(workspaceEditMutex);
    const TriggerPollScope polls(*this);
    if (!replayBuffer)
    {
        return Unavailable(L"native.ApplicationSession.5ca9ae92f0d8");
    }
    // A failed stop returns here, before the program output is touched, so output is handed back
    // only once the recorder has reported the channel stopped.
    if (Replay::ReplayResult stopped = replayBuffer->StopPlaybackChannel(ChannelOf(channel)); stopped.Failed())
    {
        return ReplayResultToRuntimeStatus(stopped);
    }
    // The handback's own status is the result, so this method can report a failure even though the
    // channel has already stopped.
    return ReturnReplayOutputToPreviousScene();
}

RuntimeResult ApplicationSession::ClearReplayPlaybackChannel(std::uint32_t channel)
{
    std::lock_guard hostLock(workspaceEditMutex);
    const TriggerPollScope polls(*this);
    if (!replayBuffer)
    {
        return Unavailable(L"native.ApplicationSession.a1bf9f118ede");
    }
    // Follows the same order as the stop: a channel that could not be cleared keeps the program
    // output as it is.
    if (Replay::ReplayResult cleared = replayBuffer->ClearPlaybackChannel(ChannelOf(channel)); cleared.Failed())
    {
        return ReplayResultToRuntimeStatus(cleared);
    }
    return ReturnReplayOutputToPreviousScene();
}

RuntimeResult ApplicationSession::SeekReplayPlaybackChannel(const Replay::ReplayPlaybackChannelControlRequest& request)
{
    std::lock_guard hostLock(workspaceEditMutex);
    const TriggerPollScope polls(*this);
    if (!replayBuffer)
    {
        return Unavailable(L"native.ApplicationSession.0fdd6fb0870c");
    }
    return FromReplay(replayBuffer->SeekPlaybackChannel(request));
}

// The request goes to the recorder as it came, without the channel mapping used for plain numbers.
// Unlike play and seek, this takes neither the workspace lock nor a poll scope; loop, direction
// and audio below work the same way.
RuntimeResult
ApplicationSession::SetReplayPlaybackChannelSpeed(const Replay::ReplayPlaybackChannelControlRequest& request)
{
    if (!replayBuffer)
    {
        return Unavailable(L"native.ApplicationSession.aa52a729da56");
    }
    return FromReplay(replayBuffer->SetPlaybackChannelSpeed(request));
}

RuntimeResult
ApplicationSession::SetReplayPlaybackChannelLoop(const Replay::ReplayPlaybackChannelControlRequest& request)
{
    if (!replayBuffer)
    {
        return Unavailable(L"native.ApplicationSession.10d5b9af296f");
    }
    return FromReplay(replayBuffer->SetPlaybackChannelLoop(request));
}

RuntimeResult
ApplicationSession::SetReplayPlaybackChannelDirection(const Replay::ReplayPlaybackChannelControlRequest& request)
{
    if (!replayBuffer)
    {
        return Unavailable(L"native.ApplicationSession.319d3965dd29");
    }
    return FromReplay(replayBuffer->SetPlaybackChannelDirection(request));
}

RuntimeResult
ApplicationSession::SetReplayPlaybackChannelAudioEnabled(const Replay::ReplayPlaybackChannelControlRequest& request)
{
    if (!replayBuffer)
    {
        return Unavailable(L"native.ApplicationSession.6fdfdbaad9ae");
    }
    return FromReplay(replayBuffer->SetPlaybackChannelAudioEnabled(request));
}

// Covers several operations through one request, whose target names the channels. What follows the
// recorder call depends on the operation.
RuntimeResult
ApplicationSession::ControlReplayPlaybackChannels(const Replay::ReplayPlaybackTargetControlRequest& request)
{
    std::lock_guard hostLock(workspaceEditMutex);
    const TriggerPollScope polls(*this);
    if (!replayBuffer)
    {
        return Unavailable(L"native.ApplicationSession.17fe39cf4320");
    }
    if (Replay::ReplayResult controlled = replayBuffer->ControlPlaybackChannels(request); controlled.Failed())
    {
        return ReplayResultToRuntimeStatus(controlled);
    }
    // Only these two operations end the replay's hold on the program. For the others the output
    // stays where it is; a new operation that ends playback has to be added to this condition.
    if (request.operation == Replay::ReplayPlaybackControlOperation::Stop ||
        request.operation == Replay::ReplayPlaybackControlOperation::Clear)
    {
        return ReturnReplayOutputToPreviousScene();
    }
    return RuntimeOk();
}

// The input number is handed on unchanged and without a range check, so rejecting a wrong one is
// left to the recorder's result.
RuntimeResult ApplicationSession::ToggleReplayEventInput(std::uint32_t input)
{
    if (!replayBuffer)
    {
        return Unavailable(L"native.ApplicationSession.a468609ce9f6");
    }
    return FromReplay(replayBuffer->ToggleEventInput(input));
}

RuntimeResult ApplicationSession::SetReplayPlaybackLiveMode(bool live)
{
    if (!replayBuffer)
    {
        return Unavailable(L"native.ApplicationSession.bf8b5cc85fd3");
    }
    return FromReplay(replayBuffer->SetPlaybackLiveMode(live));
}

// The channel number is mapped and can only become A or B, while the input slot passes through
// unchecked.
RuntimeResult ApplicationSession::SetReplayPlaybackChannelInput(std::uint32_t channel, std::uint32_t inputSlot)
{
    if (!replayBuffer)
    {
        return Unavailable(L"native.ApplicationSession.7d856b030b85");
    }
    return FromReplay(replayBuffer->SetPlaybackChannelInput(ChannelOf(channel), inputSlot));
}

RuntimeResult ApplicationSession::SetReplayPlaybackQuadMode(bool enabled)
{
    if (!replayBuffer)
    {
        return Unavailable(L"native.ApplicationSession.abe682ac0a28");
    }
    return FromReplay(replayBuffer->SetPlaybackQuadMode(enabled));
}

RuntimeResult ApplicationSession::SetReplayPlaybackQuadInput(std::uint32_t quadChannel, std::uint32_t inputSlot)
{
    if (!replayBuffer)
    {
        return Unavailable(L"native.ApplicationSession.3aba25962baa");
    }
    // Only 4 selects D. 3 gives C, and so does every other number, including 1 and 2.
    const Replay::ReplayQuadChannelId quad =
        quadChannel == 4 ? Replay::ReplayQuadChannelId::D : Replay::ReplayQuadChannelId::C;
    return FromReplay(replayBuffer->SetPlaybackQuadInput(quad, inputSlot));
}

RuntimeResult ApplicationSession::SetReplayPlaybackMusicEnabled(bool enabled)
{
    if (!replayBuffer)
    {
        return Unavailable(L"native.ApplicationSession.01bda57a65f5");
    }
    // The settings are copied before the recorder is called, so a failed copy leaves the music
    // switch as it was.
    ReplaySettingsState settings;
    if (RuntimeResult copied = CopyReplaySettings(settings); copied.Failed())
    {
        return copied;
    }
    // File and volume are filled in for switching off as well as on. They are read anew at each
    // call, so a changed setting takes effect at the next switch.
    Replay::ReplayPlaybackMusicControlRequest request;
    request.enabled = enabled;
    request.music_file = Core::Paths::FromWideText(settings.music_file_path);
    request.volume_percent = settings.music_volume_percent;
    return FromReplay(replayBuffer->SetPlaybackMusicEnabled(std::move(request)));
}

RuntimeResult ApplicationSession::SetReplayPlaybackControlTarget(std::uint32_t target)
{
    if (!replayBuffer)
    {
        return Unavailable(L"native.ApplicationSession.b109f43c2e18");
    }
    // The number goes through TargetOf rather than ChannelOf, because 3 is a valid target here but
    // not a channel.
    return FromReplay(replayBuffer->SetPlaybackControlTarget(TargetOf(target)));
}

RuntimeResult ApplicationSession::PushReplayPlaybackChannelToProgram(std::uint32_t channel)
{
    if (!replayBuffer)
    {
        return Unavailable(L"native.ApplicationSession.c3186abfa45c");
    }
    // No scene is selected on this path, in contrast to the preview push below, which has to find
    // and select one first.
    return FromReplay(replayBuffer->PushPlaybackChannelToProgram(ChannelOf(channel)));
}

RuntimeResult ApplicationSession::PushReplayPlaybackChannelToPreview(std::uint32_t channel)
{
    Core::CoreSession* core = CoreSession();
    // The core is needed as well as the recorder, since the scene lookup and the preview selection
    // go through it. Either one missing gives the same message.
    if (!replayBuffer || core == nullptr)
    {
        return Unavailable(L"native.ApplicationSession.d7d6cf1eacd9");
    }
    // The collection pointer and the scene iterator below point into this snapshot, so the shared
    // pointer has to stay alive until the method ends.
    const std::shared_ptr<const Core::DomainSnapshot> domain = core->AcquireDomainState();
    const Core::CollectionRecord* collection = nullptr;
    if (domain)
    {
        const auto active = std::find_if(domain->collections.begin(), domain->collections.end(),
                                         [](const Core::CollectionRecord& c) { return c.is_active; });
        // A missing snapshot and a snapshot without an active collection both leave the pointer
        // null, and both end in the same NotFound below.
        collection = active == domain->collections.end() ? nullptr : &*active;
    }
    // This check also covers the snapshot: a non-null collection can only come from a non-null
    // domain, which lets the scene search dereference it without a second test.
    if (collection == nullptr)
    {
        return MakeResult(RuntimeCode::NotFound, UiMessage(L"native.592b53d338521cfc"));
    }
    // Uses the same rule as ChannelOf, 2 for B and anything else for A, so the scene selected and
    // the channel pushed always agree. The text is matched exactly and must not be localized.
    const std::wstring_view name = channel == 2 ? L"Replay Channel B" : L"Replay Channel A";
    const auto scene = std::find_if(domain->scenes.begin(), domain->scenes.end(),
                                    [&](const Core::SceneRecord& s) {
                                        // All three conditions count. A scene of the same name in
                                        // another collection, or one of another type, is not taken
                                        // for the replay channel.
                                        return s.collection_id == collection->id &&
                                               s.scene_type == Core::kSceneTypeManagedChannel && s.name == name;
                                    });
    if (scene == domain->scenes.end())
    {
        return MakeResult(RuntimeCode::NotFound, UiMessage(L"native.249eb5c840e5e89d"));
    }
    // Copied before the selection changes, so that a failed push can put the former preview scene
    // back.
    const std::wstring previous = collection->preview_scene_id;
    // The scene is selected before the push. If that fails, the recorder has not been asked for
    // anything and there is nothing to undo.
    if (RuntimeResult selected = SetCorePreviewScene(scene->id); selected.Failed())
    {
        return selected;
    }
    if (Replay::ReplayResult pushed = replayBuffer->PushPlaybackChannelToPreview(ChannelOf(channel)); pushed.Failed())
    {
        // An empty id means there was no earlier preview scene to restore, so the selection stays.
        // The status of the restore is not used, because the caller needs the push failure that
        // caused it.
        if (!previous.empty())
        {
            SetCorePreviewScene(previous);
        }
        return ReplayResultToRuntimeStatus(pushed);
    }
    return RuntimeOk();
}

RuntimeResult ApplicationSession::SynchronizeReplayPlaybackChannels(std::uint32_t sourceChannel,
                                                                    std::uint32_t targetChannel, bool useSourceInput)
{
    if (!replayBuffer)
    {
        return Unavailable(L"native.ApplicationSession.5bb93b7dac1b");
    }
    // Both numbers are mapped on their own, so 1 and 2 give A and B. Equal channels are not
    // filtered out here but go to the recorder.
    return FromReplay(
        replayBuffer->SynchronizePlaybackChannels(ChannelOf(sourceChannel), ChannelOf(targetChannel), useSourceInput));
}

RuntimeResult ApplicationSession::SwapReplayPlaybackProgramPreview()
{
    if (!replayBuffer)
    {
        return Unavailable(L"native.ApplicationSession.cc6947fc1f88");
    }
    return FromReplay(replayBuffer->SwapPlaybackProgramPreview());
}

RuntimeResult ApplicationSession::LoadReplayTimelinePreview(std::uint32_t channel, std::uint32_t inputSlot,
                                                            std::int64_t positionNs)
{
    std::lock_guard hostLock(workspaceEditMutex);
    const TriggerPollScope polls(*this);
    if (!replayBuffer)
    {
        return Unavailable(L"native.ApplicationSession.fc010b74e425");
    }
    // Only the channel is normalized; slot and position reach the recorder as given, without a
    // range check.
    Replay::ReplayTimelinePreviewLoadRequest request;
    request.channel = ChannelOf(channel);
    request.input_slot = inputSlot;
    request.position_ns = positionNs;
    return FromReplay(replayBuffer->LoadPlaybackTimelinePreview(std::move(request)));
}

Replay::ReplayPlaybackSnapshot ApplicationSession::ReplayPlaybackSnapshot()
{
    // There is no status to carry an error, so without a recorder the caller gets a
    // default-constructed snapshot and cannot tell the two cases apart from the return type.
    if (!replayBuffer)
    {
        return Replay::ReplayPlaybackSnapshot{};
    }
    return replayBuffer->PlaybackSnapshot();
}

} // namespace Orvex::Native::Runtime
