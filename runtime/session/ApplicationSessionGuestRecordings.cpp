// Individual recordings of an active guest room: each remote guest and each host
// input records into a file of its own through one recording session of the output
// coordinator, whose feed is a single source (the guest's incoming video, or the host
// input's camera or host feed) with the participant's own audio as its only route.

#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionGuestSupport.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/OutputProfileRenderState.h"
#include "runtime/session/RenderStateRefresh.h"
#include "runtime/session/SourceProviderGuestParticipantSource.h"

#include "foundation/text/Ascii.h"
#include "foundation/text/Paths.h"
#include "runtime/av/RuntimeVideoSink.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/graphics/GraphicsContracts.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/guest/GuestRoomMedia.h"
#include "runtime/guest/GuestSession.h"
#include "runtime/media/providers/SourceIdentityTexts.h"
#include "runtime/output/OutputCoordinator.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>

namespace Orvex::Native::Runtime
{

namespace
{

namespace GuestArea = ::Orvex::Native::Guest;

// One recording as it should run or does run. Reconciliation builds these from the guest snapshot,
// and the copies kept in the runtime also carry how far each one has got. Copies share the video
// sink but have flags of their own, so setting a flag on a copy does not change the stored
// binding.
struct RecordingBinding
{
    // The key in the bindings map. It depends only on room, kind and participant or host input id,
    // so it stays the same when the recorded sources change.
    std::wstring sessionId;
    std::wstring roomId;
    std::wstring participantId; // empty for a host input
    std::wstring hostInputId;   // empty for a guest
    std::wstring displayName;
    std::wstring videoSourceId;
    std::wstring audioSourceId; // empty without audio
    std::wstring hostVideoMode;
    std::wstring returnSceneId;
    std::wstring layoutId;
    // True for guests, whose frames arrive through a sink that has to be registered and later
    // unregistered. Host inputs name a source id and register nothing here.
    bool registersVideoSink = false;
    // Set only after the coordinator has accepted the step. Teardown stops what is started and
    // removes what is configured, so a recording that got halfway is undone exactly as far as it
    // went.
    bool configured = false;
    bool started = false;
    // Keeps the sink alive. The guest session is handed only the raw pointer, so some copy of the
    // binding must live until UnregisterMediaSinks has been called for its source.
    std::shared_ptr<Av::IRuntimeVideoSink> videoSink;
};

// A recording restarts only when what it records changes, never for a new name.
bool Equivalent(const RecordingBinding& a, const RecordingBinding& b) noexcept
{
    // The layout id comes from the active layout, so switching layouts restarts every recording.
    // After a mere rename the stored binding stays as it is, and the old display name remains in
    // use until something else causes a restart.
    return a.videoSourceId == b.videoSourceId && a.audioSourceId == b.audioSourceId && a.layoutId == b.layoutId;
}

// The limit applies to each stop. Sessions are stopped one after another, so three slow ones may
// take up to 90 seconds together, with workspaceEditMutex held throughout.
constexpr std::chrono::milliseconds kStopTimeout{30000};
constexpr std::uint64_t kRecordingSinkCapacity = 4;
// The chunk lengths offered: 1, 2, 3, 4, 5, 10, 15 and 30 minutes, one bit each.
constexpr std::uint64_t kChunkDurationMask = 0x4000843EULL;

RuntimeResult RecordingFailure(RuntimeCode code, std::wstring message)
{
    return MakeResult(code, std::move(message));
}

// Shared by starting and reconciling, which both need the core, guest, graphics and output parts
// to exist before they touch any of them.
RuntimeResult Unavailable()
{
    return RecordingFailure(RuntimeCode::Failed, L"Individual guest recording is unavailable.");
}

// The identity of a recorded guest ("guest") or host input ("host") of a room: a hash
// of the trimmed room id, the kind and the trimmed id; empty when either id is empty.
std::wstring GuestIndividualRecordingIdentity(std::wstring_view roomId, std::wstring_view kind, std::wstring_view id)
{
    // Trimming both ids makes " room1 " and "room1" give the same identity. The hash itself is
    // case sensitive, so "Room1" is a different room.
    const std::wstring room = GuestArea::TrimGuestText(roomId);
    const std::wstring record = GuestArea::TrimGuestText(id);
    if (room.empty() || record.empty())
    {
        return {};
    }
    // The separator character marks where each field ends. Without it, different combinations of
    // room, kind and id could run together into the same text and share a session.
    std::wstring text = room;
    text += L'\x1f';
    text += kind;
    text += L'\x1f';
    text += record;
    return StableCaseSensitiveIdentityHashText(text);
}

// The settings are read once at the start and stay fixed while recording; only the bindings change
// afterwards. It has to remain copyable, because reconciling and stopping both work on a copy
// taken under the mutex.
struct RecordingRuntime
{
    std::wstring roomId;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t frameRateNumerator = 0;
    std::uint32_t frameRateDenominator = 0;
    bool recordEachHost = false;
    bool recordEachGuest = false;
    std::filesystem::path folder;
    bool chunked = false;
    std::int32_t chunkDurationMinutes = 5;
    std::map<std::wstring, RecordingBinding> bindings;
};

Output::RecordingSessionConfig RecordingConfig(const RecordingRuntime&, const RecordingBinding&,
                                               const Output::OutputRenderProfileState&);

} // namespace

// Adds nothing to its base. The base exists so that the file-local RecordingConfig can take the
// data without naming this nested type.
struct ApplicationSession::GuestIndividualRecordingRuntime : RecordingRuntime
{
};

// Validates every setting before anything is installed, then stores a runtime without bindings and
// lets reconciliation create the recordings. If reconciliation fails, the runtime stays: a later
// reconciliation can try again, while another start reports a conflict until the recordings are
// stopped.
RuntimeResult ApplicationSession::StartGuestIndividualRecordings(std::wstring_view givenRoomId)
{
    std::unique_lock sessionLock(workspaceEditMutex);
    if (!coreSession || !guestSession || !graphicsSession || !outputCoordinator)
    {
        return Unavailable();
    }
    bool recordEachHost = false;
    bool recordEachGuest = false;
    if (RuntimeResult read = ReadCoreBooleanSetting(*coreSession, L"guest.recording.recordEachHost", recordEachHost);
        read.Failed())
    {
        return read;
    }
    if (RuntimeResult read = ReadCoreBooleanSetting(*coreSession, L"guest.recording.recordEachGuest", recordEachGuest);
        read.Failed())
    {
        return read;
    }
    // With both options off there is nothing to record, which counts as success. No runtime is
    // stored, so later reconciliations return at once, and the folder and chunk settings are not
    // even checked.
    if (!recordEachHost && !recordEachGuest)
    {
        return RuntimeOk();
    }
    std::wstring folderText;
    if (RuntimeResult read = ReadCoreTextSetting(*coreSession, L"guest.recording.folder", folderText); read.Failed())
    {
        return read;
    }
    const std::filesystem::path folder = Core::Paths::FromWideText(GuestArea::TrimGuestText(folderText));
    // Demands a root directory, so the target does not depend on the current directory.
    // "recordings" is refused, and so is the Windows form "C:recordings", which is relative to the
    // current directory of that drive.
    if (folder.empty() || !folder.has_root_directory())
    {
        return RecordingFailure(RuntimeCode::InvalidArgument, L"Choose a valid folder for individual guest recordings.");
    }
    std::error_code error;
    // A folder that exists already is no error. The directory check that follows also catches a
    // path that names something other than a directory.
    std::filesystem::create_directories(folder, error);
    if (error || !std::filesystem::is_directory(folder, error))
    {
        return RecordingFailure(RuntimeCode::Failed, L"The individual guest recording folder is unavailable.");
    }
    std::wstring mode;
    if (RuntimeResult read = ReadCoreTextSetting(*coreSession, L"guest.recording.segmentationMode", mode);
        read.Failed())
    {
        return read;
    }
    bool chunked = false;
    if (TextEqualsInvariant(mode, L"chunked"))
    {
        chunked = true;
    }
    else if (!TextEqualsInvariant(mode, L"continuous"))
    {
        return RecordingFailure(RuntimeCode::InvalidArgument, L"Choose a valid individual recording file mode.");
    }
    std::int64_t chunkMinutes = 5;
    if (RuntimeResult read = ReadCoreInt64Setting(*coreSession, L"guest.recording.chunkDurationMinutes", chunkMinutes);
        read.Failed())
    {
        return read;
    }
    // Checked in continuous mode too: a later switch to chunks finds a valid length.
    if (chunkMinutes < 0 || chunkMinutes > 63 || ((kChunkDurationMask >> chunkMinutes) & 1U) == 0)
    {
        return RecordingFailure(RuntimeCode::InvalidArgument, L"Choose a supported individual recording chunk duration.");
    }
    const std::wstring roomId = GuestArea::TrimGuestText(givenRoomId);
    const GuestArea::GuestSnapshot snapshot = guestSession->Snapshot();
    // The id is matched exactly after trimming, and an inactive room counts as not found.
    const auto room = std::find_if(snapshot.rooms.begin(), snapshot.rooms.end(),
                                   [&](const GuestArea::GuestRoomRecord& r) { return r.id == roomId && r.active; });
    if (room == snapshot.rooms.end())
    {
        return RecordingFailure(RuntimeCode::InvalidArgument, L"Start the guest session before starting individual recordings.");
    }
    auto runtime = std::make_shared<GuestIndividualRecordingRuntime>();
    runtime->roomId = room->id;
    // Raising to at least 1 happens before the cast. A height of -5 becomes 1 instead of wrapping
    // to 4294967291, and a rate of 0 becomes 1 frame per second.
    runtime->width = static_cast<std::uint32_t>(std::max<std::int32_t>(room->width, 1));
    runtime->height = static_cast<std::uint32_t>(std::max<std::int32_t>(room->height, 1));
    runtime->frameRateNumerator = static_cast<std::uint32_t>(std::max<std::int32_t>(room->fps, 1));
    runtime->frameRateDenominator = 1;
    runtime->recordEachHost = recordEachHost;
    runtime->recordEachGuest = recordEachGuest;
    runtime->folder = folder;
    runtime->chunked = chunked;
    runtime->chunkDurationMinutes = static_cast<std::int32_t>(chunkMinutes);
    {
        // The check and the assignment share one lock, so a runtime that is already active is
        // never replaced by a second start.
        std::lock_guard lock(guestIndividualRecordingMutex);
        if (guestIndividualRecording)
        {
            return RecordingFailure(RuntimeCode::Conflict, L"Individual guest recordings are already active.");
        }
        guestIndividualRecording = std::move(runtime);
    }
    // Reconcile takes its own mutex before the session's: the session's must go first.
    sessionLock.unlock();
    return ReconcileGuestIndividualRecordings();
}

// Brings the running recordings in line with the current guests and host inputs. It builds the
// desired bindings, compares them with the stored ones, retires what is gone or changed, then adds
// what is new: sinks, render state, configuration and start, in that order. It can be called again
// at any time, and without an active runtime it does nothing.
RuntimeResult ApplicationSession::ReconcileGuestIndividualRecordings()
{
    {
        // A quick way out that avoids waiting for the two larger locks when nothing is being
        // recorded. The check is repeated below, because a stop may finish between here and there.
        std::lock_guard lock(guestIndividualRecordingMutex);
        if (!guestIndividualRecording)
        {
            return RuntimeOk();
        }
    }
    // The order is this mutex, then workspaceEditMutex, then guestIndividualRecordingMutex. The
    // last is held only for brief reads and edits of the runtime, never across a call to the
    // coordinator, guest session or graphics session.
    std::lock_guard reconcileLock(guestIndividualRecordingReconcileMutex);
    std::lock_guard sessionLock(workspaceEditMutex);
    GuestIndividualRecordingRuntime working;
    {
        std::lock_guard lock(guestIndividualRecordingMutex);
        if (!guestIndividualRecording)
        {
            return RuntimeOk();
        }
        if (!coreSession || !guestSession || !graphicsSession || !outputCoordinator)
        {
            return Unavailable();
        }
        // The copy is the old state that the comparison runs against. The stored runtime is edited
        // step by step below, each time under the mutex.
        working = *guestIndividualRecording;
    }

    const GuestArea::GuestSnapshot snapshot = guestSession->Snapshot();
    std::shared_ptr<const Core::DomainSnapshot> domain = coreSession->AcquireDomainState();
    if (!domain)
    {
        domain = std::make_shared<const Core::DomainSnapshot>();
    }
    const Core::LayoutRecord* layout = Core::FindActiveLayout(*domain);
    // Nothing has been changed at this point, so recordings that are already running carry on when
    // no layout is active.
    if (layout == nullptr)
    {
        return RecordingFailure(RuntimeCode::NotFound, L"An active layout is required for individual guest recordings.");
    }

    std::map<std::wstring, RecordingBinding> desired;
    // Drops candidates without an identity or a video source. If two candidates have the same
    // session id the first wins, since try_emplace leaves an existing entry alone. The key is
    // copied beforehand because the candidate is moved from in the same call.
    const auto offer = [&desired](RecordingBinding candidate)
    {
        if (!candidate.sessionId.empty() && !candidate.videoSourceId.empty())
        {
            const std::wstring key = candidate.sessionId;
            desired.try_emplace(key, std::move(candidate));
        }
    };
    if (working.recordEachGuest)
    {
        for (const GuestArea::GuestParticipantRecord& participant : snapshot.participants)
        {
            // A guest who is filtered out here is missing from the desired set, and that is what
            // makes the comparison below retire the recording of a removed guest.
            if (participant.roomId != working.roomId || participant.stage == GuestArea::GuestParticipantStage::Removed)
            {
                continue;
            }
            const std::wstring identity = GuestIndividualRecordingIdentity(working.roomId, L"guest", participant.id);
            RecordingBinding binding;
            // An empty identity has to give an empty session id. The bare prefix would pass the
            // test in offer, and all such guests would then share one key.
            binding.sessionId = identity.empty() ? std::wstring{} : L"guest-individual-recording-session-" + identity;
            binding.videoSourceId = identity.empty() ? std::wstring{} : L"guest-individual-recording-video-" + identity;
            binding.roomId = working.roomId;
            binding.participantId = participant.id;
            binding.displayName = participant.name.empty() ? std::wstring(L"Guest") : participant.name;
            // A guest's audio input exists in the mix graph only while the guest is
            // connected, and the recording's audio route taps that input: a guest who has
            // not joined yet records without audio, and the changed route restarts the
            // recording with it once the guest is there.
            if (participant.connected)
            {
                binding.audioSourceId = GuestParticipantAudioSourceId(working.roomId, participant.id);
            }
            binding.layoutId = layout->id;
            binding.registersVideoSink = true;
            offer(std::move(binding));
        }
    }
    if (working.recordEachHost)
    {
        for (const GuestArea::GuestHostInputRecord& input : snapshot.hostInputs)
        {
            if (input.stage == GuestArea::GuestParticipantStage::Removed ||
                TextEqualsInvariant(input.videoFeedMode, L"none"))
            {
                continue;
            }
            const std::wstring identity = GuestIndividualRecordingIdentity(working.roomId, L"host", input.id);
            RecordingBinding binding;
            binding.sessionId = identity.empty() ? std::wstring{} : L"guest-individual-recording-session-" + identity;
            binding.roomId = working.roomId;
            binding.hostInputId = input.id;
            binding.displayName = input.name.empty() ? std::wstring(L"Host") : input.name;
            // Normalised so that " Camera " matches "camera" in the tests below. A mode other than
            // the four handled there gives no recording.
            binding.hostVideoMode = Core::Text::AsciiLowered(GuestArea::TrimGuestText(input.videoFeedMode));
            binding.layoutId = layout->id;
            if (binding.hostVideoMode == L"camera")
            {
                binding.videoSourceId = GuestHostRawCameraSourceId(input.cameraId);
            }
            else if (binding.hostVideoMode == L"program" || binding.hostVideoMode == L"preview")
            {
                binding.videoSourceId = DynamicCameraGridHostFeedSourceId(binding.hostVideoMode, {}, layout->id);
            }
            else if (binding.hostVideoMode == L"return_scene")
            {
                const Core::SceneRecord* scene = Core::FindSceneById(*domain, input.returnSceneId);
                // The return scene must exist and belong to the collection of the active layout.
                // Otherwise the host input is skipped, and a recording it already has is retired.
                if (scene == nullptr || scene->collection_id != layout->collection_id)
                {
                    continue;
                }
                binding.returnSceneId = scene->id;
                binding.videoSourceId = DynamicCameraGridHostFeedSourceId(L"return_scene", scene->id, layout->id);
            }
            else
            {
                continue;
            }
            if (!GuestArea::TrimGuestText(input.audioInputId).empty())
            {
                binding.audioSourceId = GuestHostAudioEndpointBindingKey(input.audioInputId);
            }
            offer(std::move(binding));
        }
    }

    // A changed binding keeps its key and so lands in both lists. When a guest connects, the audio
    // source goes from empty to an id: the old recording is retired and a new one is added under
    // the same session id. That is why retiring has to be finished before anything is configured.
    std::vector<RecordingBinding> obsolete;
    for (const auto& [key, binding] : working.bindings)
    {
        const auto found = desired.find(key);
        if (found == desired.end() || !Equivalent(found->second, binding))
        {
            obsolete.push_back(binding);
        }
    }
    std::vector<RecordingBinding> additions;
    for (const auto& [key, binding] : desired)
    {
        const auto found = working.bindings.find(key);
        if (found == working.bindings.end() || !Equivalent(found->second, binding))
        {
            additions.push_back(binding);
        }
    }

    // Retire: every stop first, then every removal; a failure leaves the bindings as
    // they are so that the next reconciliation tries again.
    std::optional<Output::OutputResult> failed;
    // One failed stop does not keep the others from being stopped. Only the first failure is kept
    // for the result.
    for (const RecordingBinding& binding : obsolete)
    {
        if (binding.started)
        {
            Output::OutputResult stopped = outputCoordinator->StopSession(binding.sessionId, kStopTimeout, 0);
            if (!stopped.Succeeded() && !failed)
            {
                failed = std::move(stopped);
            }
        }
    }
    // Returning here also puts off the additions, because a changed recording cannot reuse its
    // session id while the old session may still be running.
    if (failed)
    {
        return OutputResultToRuntimeStatus(*failed);
    }
    for (const RecordingBinding& binding : obsolete)
    {
        if (binding.configured)
        {
            Output::OutputResult removed = outputCoordinator->RemoveSession(binding.sessionId);
            if (!removed.Succeeded() && !failed)
            {
                failed = std::move(removed);
            }
        }
    }
    if (failed)
    {
        return OutputResultToRuntimeStatus(*failed);
    }
    // Reached only when every obsolete session has been stopped and removed. The sink is
    // unregistered before its frames go, so the guest session no longer feeds a source that is
    // being dropped.
    for (const RecordingBinding& binding : obsolete)
    {
        if (binding.registersVideoSink)
        {
            guestSession->UnregisterMediaSinks(binding.videoSourceId);
        }
        graphicsSession->RemoveSourceFrames(binding.videoSourceId);
    }
    {
        std::lock_guard lock(guestIndividualRecordingMutex);
        if (!guestIndividualRecording || guestIndividualRecording->roomId != working.roomId)
        {
            return RuntimeOk();
        }
        // The old entries must be gone before the additions are stored. Insertion uses
        // try_emplace, which would otherwise keep the old binding of a restarted recording, with
        // its old sources and flags.
        for (const RecordingBinding& binding : obsolete)
        {
            guestIndividualRecording->bindings.erase(binding.sessionId);
        }
    }

    std::vector<std::wstring> added;
    // Nothing is recorded yet in this loop. It only sets up the inputs and stores the bindings,
    // with both progress flags still false.
    for (RecordingBinding& binding : additions)
    {
        if (binding.registersVideoSink)
        {
            try
            {
                binding.videoSink = graphicsSession->CreateSourceVideoSink(binding.videoSourceId, kRecordingSinkCapacity);
            }
            catch (const Graphics::GraphicsException& exception)
            {
                return RollBackGuestIndividualRecordings(GraphicsExceptionToRuntimeStatus(exception), added);
            }
            GuestArea::GuestMediaSinkBinding sinks;
            sinks.sourceId = binding.videoSourceId;
            sinks.roomId = binding.roomId;
            sinks.participantId = binding.participantId;
            // A raw pointer without ownership. The binding holds the sink, first in the additions
            // list and then in the stored copy as well.
            sinks.videoSink = binding.videoSink.get();
            sinks.screen = false;
            if (const GuestArea::GuestResult registered = guestSession->RegisterMediaSinks(std::move(sinks));
                registered.Failed())
            {
                // This binding is not in the added list yet, so the rollback would not find it and
                // its frames have to be removed here.
                graphicsSession->RemoveSourceFrames(binding.videoSourceId);
                return RollBackGuestIndividualRecordings(GuestResultToRuntimeStatus(registered), added);
            }
        }
        // From here on the rollback is responsible for this recording. It looks the id up in the
        // stored bindings, which is why the binding is inserted right afterwards.
        added.push_back(binding.sessionId);
        std::lock_guard lock(guestIndividualRecordingMutex);
        if (guestIndividualRecording)
        {
            guestIndividualRecording->bindings.try_emplace(binding.sessionId, binding);
        }
    }

    // The new video sources must exist in the render state before their sessions render.
    if (RuntimeResult refreshed = RefreshGraphicsSceneRenderState(nullptr, nullptr, false); refreshed.Failed())
    {
        return RollBackGuestIndividualRecordings(std::move(refreshed), added);
    }
    Output::OutputRenderProfileState profile;
    // Resolved once and shared by all additions. Any failure from here on undoes every recording
    // added in this pass, while unchanged ones keep running.
    if (RuntimeResult resolved = ResolveDirectOutputRenderProfileState(
            *domain, coreSession->LayoutPresetOptions(), working.width, working.height, working.frameRateNumerator,
            working.frameRateDenominator, profile);
        resolved.Failed())
    {
        return RollBackGuestIndividualRecordings(std::move(resolved), added);
    }
    // Every recording renders at the room's size and rate with the layout's codecs.
    profile.config.captureWidth = working.width;
    profile.config.captureHeight = working.height;
    profile.config.captureFrameRateNumerator = working.frameRateNumerator;
    profile.config.captureFrameRateDenominator = working.frameRateDenominator;

    // Returns a copy, so that the mutex is free again before the coordinator is called.
    const auto liveBinding = [this](const std::wstring& sessionId) -> std::optional<RecordingBinding>
    {
        std::lock_guard lock(guestIndividualRecordingMutex);
        if (!guestIndividualRecording)
        {
            return std::nullopt;
        }
        const auto found = guestIndividualRecording->bindings.find(sessionId);
        if (found == guestIndividualRecording->bindings.end())
        {
            return std::nullopt;
        }
        return found->second;
    };
    // Sets the flag on the stored binding, because that is what the rollback, later
    // reconciliations and the stop read. The additions list is not updated.
    const auto mark = [this](const std::wstring& sessionId, bool RecordingBinding::*flag)
    {
        std::lock_guard lock(guestIndividualRecordingMutex);
        if (guestIndividualRecording)
        {
            if (const auto found = guestIndividualRecording->bindings.find(sessionId);
                found != guestIndividualRecording->bindings.end())
            {
                found->second.*flag = true;
            }
        }
    };
    // All sessions are configured before the first one starts, so a bad configuration is found
    // while none of the new recordings is running.
    for (const std::wstring& sessionId : added)
    {
        const std::optional<RecordingBinding> binding = liveBinding(sessionId);
        if (!binding)
        {
            continue;
        }
        if (Output::OutputResult configured =
                outputCoordinator->ConfigureRecordingSession(RecordingConfig(working, *binding, profile));
            !configured.Succeeded())
        {
            return RollBackGuestIndividualRecordings(OutputResultToRuntimeStatus(configured), added);
        }
        mark(sessionId, &RecordingBinding::configured);
    }
    for (const std::wstring& sessionId : added)
    {
        if (!liveBinding(sessionId))
        {
            continue;
        }
        // If the third of three starts fails, the first two are marked started and get stopped,
        // and all three are marked configured and get removed.
        if (Output::OutputResult started = outputCoordinator->StartRecordingSession(sessionId); !started.Succeeded())
        {
            return RollBackGuestIndividualRecordings(OutputResultToRuntimeStatus(started), added);
        }
        mark(sessionId, &RecordingBinding::started);
    }
    return RuntimeOk();
}

// Undoes the recordings added in one reconciliation, each as far as its flags say it got. The
// result is the first teardown failure if there was one, else a failure to refresh the render
// state, else the failure that led here.
RuntimeResult ApplicationSession::RollBackGuestIndividualRecordings(RuntimeResult failure,
                                                                   const std::vector<std::wstring>& added)
{
    std::vector<RecordingBinding> copies;
    {
        std::lock_guard lock(guestIndividualRecordingMutex);
        if (guestIndividualRecording)
        {
            for (const std::wstring& sessionId : added)
            {
                if (const auto found = guestIndividualRecording->bindings.find(sessionId);
                    found != guestIndividualRecording->bindings.end())
                {
                    copies.push_back(found->second);
                }
            }
        }
    }
    std::optional<Output::OutputResult> own;
    std::vector<RecordingBinding> cleaned;
    // Unlike retiring, this handles each recording on its own. One that cannot be stopped or
    // removed stays in the map with its sink and frames, so that stopping the recordings can try
    // it again; the others are still cleaned up.
    for (RecordingBinding& binding : copies)
    {
        if (binding.started)
        {
            Output::OutputResult stopped = outputCoordinator->StopSession(binding.sessionId, kStopTimeout, 0);
            if (!stopped.Succeeded())
            {
                if (!own)
                {
                    own = std::move(stopped);
                }
                // Goes on without removing the session, since it may still be running.
                continue;
            }
        }
        if (binding.configured)
        {
            Output::OutputResult removed = outputCoordinator->RemoveSession(binding.sessionId);
            if (!removed.Succeeded())
            {
                if (!own)
                {
                    own = std::move(removed);
                }
                continue;
            }
        }
        cleaned.push_back(std::move(binding));
    }
    {
        std::lock_guard lock(guestIndividualRecordingMutex);
        if (guestIndividualRecording)
        {
            // The stored copies go first, but the cleaned list still holds the sinks, so they stay
            // alive until they are unregistered below.
            for (const RecordingBinding& binding : cleaned)
            {
                guestIndividualRecording->bindings.erase(binding.sessionId);
            }
        }
    }
    for (const RecordingBinding& binding : cleaned)
    {
        if (binding.registersVideoSink)
        {
            guestSession->UnregisterMediaSinks(binding.videoSourceId);
        }
        graphicsSession->RemoveSourceFrames(binding.videoSourceId);
    }
    // The cleaned sources are no longer listed by GuestIndividualRecordingRenderSources at this
    // point.
    RuntimeResult refreshed = RefreshGraphicsSceneRenderState(nullptr, nullptr, false);
    if (own)
    {
        return OutputResultToRuntimeStatus(*own);
    }
    return refreshed.Failed() ? refreshed : failure;
}

// Ends all individual recordings and drops the runtime. Holding workspaceEditMutex keeps a
// reconciliation from adding recordings meanwhile. If a stop or removal fails the runtime is kept
// with all its bindings, so the call can be repeated; without an active runtime it succeeds at
// once.
RuntimeResult ApplicationSession::StopGuestIndividualRecordings()
{
    std::lock_guard sessionLock(workspaceEditMutex);
    GuestIndividualRecordingRuntime copy;
    {
        std::lock_guard lock(guestIndividualRecordingMutex);
        if (!guestIndividualRecording)
        {
            return RuntimeOk();
        }
        copy = *guestIndividualRecording;
    }
    std::optional<Output::OutputResult> failed;
    // Without a coordinator there are no sessions to end, and the runtime is simply dropped.
    if (outputCoordinator)
    {
        for (const auto& [sessionId, binding] : copy.bindings)
        {
            if (binding.started)
            {
                Output::OutputResult stopped = outputCoordinator->StopSession(sessionId, kStopTimeout, 0);
                if (!stopped.Succeeded() && !failed)
                {
                    failed = std::move(stopped);
                }
            }
        }
        // No session is removed until all of them have stopped, as when retiring.
        if (failed)
        {
            return OutputResultToRuntimeStatus(*failed);
        }
        for (const auto& [sessionId, binding] : copy.bindings)
        {
            if (binding.configured)
            {
                Output::OutputResult removed = outputCoordinator->RemoveSession(sessionId);
                if (!removed.Succeeded() && !failed)
                {
                    failed = std::move(removed);
                }
            }
        }
        if (failed)
        {
            return OutputResultToRuntimeStatus(*failed);
        }
    }
    {
        std::lock_guard lock(guestIndividualRecordingMutex);
        if (!guestIndividualRecording || guestIndividualRecording->roomId != copy.roomId)
        {
            return RuntimeOk();
        }
        guestIndividualRecording.reset();
    }
    // The copy taken at the top still shares ownership of the sinks, so they outlive the reset and
    // are unregistered while valid. The null checks are needed because stopping, unlike starting,
    // does not require these parts to exist.
    for (const auto& [sessionId, binding] : copy.bindings)
    {
        if (binding.registersVideoSink && guestSession)
        {
            guestSession->UnregisterMediaSinks(binding.videoSourceId);
        }
        if (graphicsSession)
        {
            graphicsSession->RemoveSourceFrames(binding.videoSourceId);
        }
    }
    return RuntimeOk();
}

namespace
{

// Turns one binding into the coordinator's configuration. Size, rate, folder and chunking come
// from the runtime and are alike for all recordings; name, feed and audio come from the binding.
Output::RecordingSessionConfig RecordingConfig(const RecordingRuntime& runtime,
                                               const RecordingBinding& binding,
                                               const Output::OutputRenderProfileState& profile)
{
    // Exactly one of the two ids is filled in, so an empty host input id means a guest.
    const bool guest = binding.hostInputId.empty();
    const bool audio = !binding.audioSourceId.empty();
    Output::RecordingSessionConfig config;
    config.sessionId = binding.sessionId;
    config.outputFolder = runtime.folder;
    config.destinationName = (guest ? L"Guest - " : L"Host - ") + binding.displayName;
    config.layoutName = L"Guest Session";
    config.recordingFormat = L"mkv";
    config.fileNameTemplate = L"%CCYY-%MM-%DD_%hh-%mm-%ss_$destination_$ordinal";
    config.generateFileNameWithoutSpace = false;
    // A restarted recording uses the same destination name again, so an existing file must not be
    // replaced.
    config.overwriteIfFileExists = false;
    config.segmentationMode = runtime.chunked ? 1 : 0;
    // Passed on in continuous mode as well, where the segmentation mode of 0 marks the file as not
    // chunked.
    config.chunkDurationMinutes = static_cast<std::uint32_t>(runtime.chunkDurationMinutes);
    config.feed.kind = 4;
    config.feed.layoutId = binding.layoutId;
    config.feed.sourceId = binding.videoSourceId;
    config.width = runtime.width;
    config.height = runtime.height;
    config.frameRateNumerator = runtime.frameRateNumerator;
    config.frameRateDenominator = runtime.frameRateDenominator;
    config.recordVideo = true;
    config.recordAudio = audio;
    config.includeAudio = audio;
    config.isoRecordingEnabled = true;
    config.isoOutputMode = guest ? L"Guest" : L"Host";
    config.alphaChannelMode = L"None";
    config.priority = -100;
    config.renderProfile = profile.config;
    // Without an audio source both audio flags are false and the route list stays empty, so the
    // file holds video only.
    if (audio)
    {
        Output::OutputAudioRouteConfig route;
        route.trackNumber = 1;
        route.name = binding.displayName;
        // The route names an input and leaves the bus empty, so the track carries this participant
        // alone and not a mix.
        route.busId.clear();
        route.inputId = binding.audioSourceId;
        config.audioRoutes.push_back(std::move(route));
    }
    return config;
}

} // namespace

// Lists what the active recordings need from the rest of the session, one entry for each stored
// binding. The values are copied under the mutex, so the caller can use them after a recording has
// ended. The list is empty when nothing is active.
std::vector<GuestIndividualRecordingDemand> ApplicationSession::GuestIndividualRecordingDemands()
{
    std::vector<GuestIndividualRecordingDemand> demands;
    std::lock_guard lock(guestIndividualRecordingMutex);
    if (!guestIndividualRecording)
    {
        return demands;
    }
    demands.reserve(guestIndividualRecording->bindings.size());
    for (const auto& [key, binding] : guestIndividualRecording->bindings)
    {
        GuestIndividualRecordingDemand& demand = demands.emplace_back();
        // The session id serves as the reason, which keeps the demands of different recordings
        // apart.
        demand.reason = key;
        demand.sourceId = binding.videoSourceId;
        demand.forParticipant = binding.hostInputId.empty();
        // A guest brings its audio source; a host its video source (raw camera or host
        // feed), which is what the host feed demand is keyed by.
        demand.auxiliarySourceId = demand.forParticipant || binding.videoSourceId.empty() ? binding.audioSourceId
                                                                                            : binding.videoSourceId;
        demand.hostInputId = binding.hostInputId;
        demand.hostVideoKind = binding.hostVideoMode;
        demand.returnSceneId = binding.returnSceneId;
        demand.layoutId = binding.layoutId;
    }
    return demands;
}

// Gives the video source and display name of each stored binding, whether or not its session has
// started. New sources therefore appear here before they are configured, and retired ones vanish
// once their binding is erased.
std::vector<std::pair<std::wstring, std::wstring>> ApplicationSession::GuestIndividualRecordingRenderSources()
{
    std::vector<std::pair<std::wstring, std::wstring>> sources;
    std::lock_guard lock(guestIndividualRecordingMutex);
    if (!guestIndividualRecording)
    {
        return sources;
    }
    sources.reserve(guestIndividualRecording->bindings.size());
    for (const auto& [key, binding] : guestIndividualRecording->bindings)
    {
        sources.emplace_back(binding.videoSourceId, binding.displayName);
    }
    return sources;
}

} // namespace Orvex::Native::Runtime
