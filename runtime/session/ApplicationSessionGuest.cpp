// The application session's guest session: its start-up stage with the session's
// hooks and the codec callbacks shared with the remote sources, its shutdown rows, and
// the guest configuration moved between the guest session and the workspace database.

#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionDisplays.h"
#include "runtime/session/ApplicationSessionGuestSupport.h"
#include "runtime/session/CommittedStateObserver.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/UiLocalization.h"

#include "runtime/av/GpuContextLease.h"
#include "runtime/core/CoreSession.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/guest/GuestHardwareVideoCodecService.h"
#include "runtime/guest/GuestRoomMedia.h"
#include "runtime/guest/GuestSession.h"

#include <memory>
#include <mutex>

namespace Orvex::Native::Runtime
{

namespace
{

namespace GuestArea = ::Orvex::Native::Guest;

constexpr std::uint32_t kGuestStartupOrder = 15;
constexpr std::uint32_t kGuestProvidersTimingMarkOrder = 20;
constexpr std::uint32_t kGuestShutdownOrder = 19;
constexpr std::uint32_t kGuestReleaseOrder = 22;

struct SharedGuestCodec
{
    std::mutex mutex;
    Graphics::GraphicsSession* graphics = nullptr;
    std::unique_ptr<GuestArea::GuestHardwareVideoCodecService> service;
};

SharedGuestCodec& SharedGuestCodecState()
{
    static auto* codec = new SharedGuestCodec();
    return *codec;
}

RuntimeResult GuestServiceUnavailable()
{
    return MakeResult(RuntimeCode::Failed, L"Guest service is unavailable.");
}

RuntimeResult CoreUnavailable()
{
    return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
}

GuestArea::GuestParticipantStage StoredStage(std::int32_t stage)
{
    return stage >= 1 && stage <= 6 ? static_cast<GuestArea::GuestParticipantStage>(stage)
                                    : GuestArea::GuestParticipantStage::Backstage;
}

// The stored and the live records name their common fields alike; these copy them in
// either direction (the stages, typed differently, are the callers').
template <typename From, typename To> void CopyRoomFields(const From& from, To& to)
{
    to.id = from.id;
    to.name = from.name;
    to.roomCode = from.roomCode;
    to.password = from.password;
    to.width = from.width;
    to.height = from.height;
    to.fps = from.fps;
    to.passwordEnabled = from.passwordEnabled;
    to.waitingRoomEnabled = from.waitingRoomEnabled;
    to.lockSession = from.lockSession;
    to.askAllToUnmute = from.askAllToUnmute;
    to.muteParticipantsOnEntry = from.muteParticipantsOnEntry;
    to.allowParticipantsToUnmute = from.allowParticipantsToUnmute;
    to.allowParticipantsToRename = from.allowParticipantsToRename;
    to.allowParticipantsToStartVideo = from.allowParticipantsToStartVideo;
    to.playJoinLeaveSound = from.playJoinLeaveSound;
    to.hideProfilePictures = from.hideProfilePictures;
}

template <typename From, typename To> void CopyParticipantFields(const From& from, To& to)
{
    to.id = from.id;
    to.roomId = from.roomId;
    to.name = from.name;
    to.headline = from.headline;
    to.inviteUrl = from.inviteUrl;
    to.inviteCode = from.inviteCode;
    to.inviteQuery = from.inviteQuery;
    to.inviteExpiresAt = from.inviteExpiresAt;
    to.streamId = from.streamId;
    to.image = from.image;
    to.audioEnabled = from.audioEnabled;
    to.videoEnabled = from.videoEnabled;
    to.speakerEnabled = from.speakerEnabled;
    to.displayOrder = from.displayOrder;
}

template <typename From, typename To> void CopyHostInputFields(const From& from, To& to)
{
    to.id = from.id;
    to.name = from.name;
    to.headline = from.headline;
    to.videoFeedMode = from.videoFeedMode;
    to.cameraId = from.cameraId;
    to.returnSceneId = from.returnSceneId;
    to.audioInputId = from.audioInputId;
    to.audioEnabled = from.audioEnabled;
    to.videoEnabled = from.videoEnabled;
    to.speakerEnabled = from.speakerEnabled;
    to.displayOrder = from.displayOrder;
    to.image = from.image;
}

} // namespace

OrvexGuestWebRtcHardwareVideoCallbacks SharedGuestCodecCallbacks(const std::filesystem::path& payloadRoot,
                                                                 Graphics::GraphicsSession* graphics)
{
    SharedGuestCodec& codec = SharedGuestCodecState();
    std::lock_guard lock(codec.mutex);
    codec.graphics = graphics;
    if (!codec.service)
    {
        codec.service = std::make_unique<GuestArea::GuestHardwareVideoCodecService>(
            payloadRoot,
            [&codec]
            {
                std::lock_guard inner(codec.mutex);
                return codec.graphics != nullptr ? codec.graphics->AcquireNativeGpuContext() : Core::GpuContextLease{};
            });
    }
    return codec.service->Callbacks();
}

RuntimeResult GuestResultToRuntimeStatus(const GuestArea::GuestResult& result)
{
    if (result.Succeeded())
    {
        return RuntimeOk();
    }
    std::wstring message = !result.messageKey.empty() ? UiMessage(result.messageKey) : result.message;
    if (message.empty())
    {
        message = L"Guest operation failed.";
    }
    return MakeResult(static_cast<RuntimeCode>(GuestArea::ToRuntimeStatusCode(result.code)), std::move(message));
}

void ApplicationSession::StartGuestSession(StartupContext& context)
{
    auto session = std::make_unique<GuestArea::GuestSession>();
    GuestArea::GuestSessionConfig config;
    config.payloadRoot = PayloadRoot();
    config.hardwareVideoCallbacks = SharedGuestCodecCallbacks(PayloadRoot(), graphicsSession.get());
    // A guest's audio and pictures are bound only while they are connected, so a
    // connection change asks for the source demand again (only a flag: the guest
    // session's lock is held here).
    config.participantConnectionChanged = [observer = committedStateObserver, demand = SourceDemand()](bool connected)
    {
        if (observer)
        {
            observer->ObserveApplicationEvent(connected ? L"guest.connected" : L"guest.disconnected");
        }
        demand->Request();
    };
    config.participantStageChanged = [observer = committedStateObserver]
    {
        if (observer)
        {
            observer->ObserveApplicationEvent(L"guest.stage");
        }
    };
    // The graphics session starts before this stage and stops after the guest session
    // is released.
    config.removeSourceFrames = [graphics = graphicsSession.get()](std::wstring_view sourceId)
    {
        if (graphics != nullptr && !sourceId.empty())
        {
            graphics->RemoveSourceFrames(std::wstring(sourceId));
        }
    };
    config.clearGuestScreenFrames = [graphics = graphicsSession.get()](std::wstring_view sourceId, bool withdrawn)
    {
        if (graphics != nullptr && !sourceId.empty())
        {
            graphics->ClearGuestScreenSourceFrames(std::wstring(sourceId), withdrawn);
        }
    };
    // The return feeds run on the rooms' workers until the guest session is shut down,
    // which happens before this session's areas go.
    config.captureHostReturnVideoFrame = [this](GuestArea::GuestReturnFeedKind kind, std::wstring_view roomId)
    { return CaptureGuestHostReturnVideoFrame(kind, roomId); };
    config.captureHostReturnAudioBlock =
        [this](std::wstring_view roomId, std::wstring_view participantId, GuestArea::GuestHostAudioBlock& block)
    { return CaptureGuestHostReturnAudioBlock(roomId, participantId, block); };
    if (session->Start(std::move(config)).Failed())
    {
        context.Fail(StartupArea::Guest, L"Guest could not start.");
        return;
    }
    guestSession = std::move(session);
    if (coreSession && !coreSession->IsInitialSetupPending() && RestoreGuestConfigurationFromCore().Failed())
    {
        context.Fail(StartupArea::Guest, L"Guest could not load saved settings.");
        guestSession.reset();
    }
}

void ApplicationSession::ShutdownGuestSession() noexcept
{
    try
    {
        (void)StopGuestIndividualRecordings();
    }
    catch (...)
    {
    }
    if (guestSession)
    {
        try
        {
            guestSession->Shutdown();
        }
        catch (...)
        {
        }
    }
    RemoveGuestHostReturnAudioTaps();
}

void ApplicationSession::ResetGuestSession() noexcept
{
    guestSession.reset();
}

RuntimeResult ApplicationSession::RestoreGuestConfigurationFromCore()
{
    if (!coreSession)
    {
        return CoreUnavailable();
    }
    if (!guestSession)
    {
        return GuestServiceUnavailable();
    }
    Core::GuestConfigurationSnapshot stored;
    if (const Core::CoreResult loaded = coreSession->LoadGuestConfiguration(stored); !loaded.Succeeded())
    {
        return CoreResultToRuntimeStatus(loaded);
    }
    std::vector<GuestArea::GuestRoomRecord> rooms;
    for (const Core::GuestRoomConfigurationRecord& row : stored.rooms)
    {
        GuestArea::GuestRoomRecord room;
        CopyRoomFields(row, room);
        rooms.push_back(std::move(room));
    }
    std::vector<GuestArea::GuestParticipantRecord> participants;
    for (const Core::GuestParticipantConfigurationRecord& row : stored.participants)
    {
        GuestArea::GuestParticipantRecord participant;
        CopyParticipantFields(row, participant);
        participant.stage = StoredStage(row.stage);
        participant.previousStage = StoredStage(row.previousStage);
        participants.push_back(std::move(participant));
    }
    std::vector<GuestArea::GuestHostInputRecord> hostInputs;
    for (const Core::GuestHostInputConfigurationRecord& row : stored.hostInputs)
    {
        GuestArea::GuestHostInputRecord input;
        CopyHostInputFields(row, input);
        input.stage = StoredStage(row.stage);
        hostInputs.push_back(std::move(input));
    }
    const GuestArea::GuestResult replaced = guestSession->ReplaceConfiguration(
        stored.collectionId, rooms, participants, hostInputs, stored.hostAudioEnabled, stored.hostVideoEnabled,
        stored.hostReturnAudioLevelPercent);
    if (replaced.Failed())
    {
        return GuestResultToRuntimeStatus(replaced);
    }
    // Other guests, other buses: every return tap registers again on its next capture.
    RemoveGuestHostReturnAudioTaps();
    if (stored.rooms.empty())
    {
        // The default room the guest session made is kept with the collection.
        if (RuntimeResult persisted = PersistGuestConfiguration({}); persisted.Failed())
        {
            return persisted;
        }
    }
    RefreshSharedGuestInfoGraphic();
    return RuntimeOk();
}

RuntimeResult ApplicationSession::PersistGuestConfiguration(std::wstring_view context)
{
    if (!coreSession)
    {
        return CoreUnavailable();
    }
    if (!guestSession)
    {
        return GuestServiceUnavailable();
    }
    return PersistGuestConfigurationSnapshot(guestSession->Snapshot(), context);
}

RuntimeResult ApplicationSession::PersistGuestConfigurationSnapshot(const GuestArea::GuestSnapshot& snapshot,
                                                                    std::wstring_view context)
{
    if (snapshot.collectionId.empty())
    {
        return MakeResult(RuntimeCode::Failed, UiMessage(L"native.38c651ac6bb62307"));
    }
    if (!context.empty() && context != snapshot.collectionId)
    {
        return MakeResult(
            RuntimeCode::NotFound,
            UiMessage(L"automation.guest.contextChanged.ApplicationSession.PersistGuestConfigurationSnapshot"));
    }
    if (!coreSession)
    {
        return CoreUnavailable();
    }
    Core::GuestConfigurationSnapshot stored;
    stored.collectionId = snapshot.collectionId;
    stored.hostAudioEnabled = snapshot.hostAudioEnabled;
    stored.hostVideoEnabled = snapshot.hostVideoEnabled;
    stored.hostReturnAudioLevelPercent = snapshot.hostReturnAudioLevelPercent;
    for (const GuestArea::GuestRoomRecord& room : snapshot.rooms)
    {
        Core::GuestRoomConfigurationRecord row;
        CopyRoomFields(room, row);
        stored.rooms.push_back(std::move(row));
    }
    for (const GuestArea::GuestParticipantRecord& participant : snapshot.participants)
    {
        Core::GuestParticipantConfigurationRecord row;
        CopyParticipantFields(participant, row);
        row.stage = static_cast<std::int32_t>(participant.stage);
        row.previousStage = static_cast<std::int32_t>(participant.previousStage);
        stored.participants.push_back(std::move(row));
    }
    for (const GuestArea::GuestHostInputRecord& input : snapshot.hostInputs)
    {
        Core::GuestHostInputConfigurationRecord row;
        CopyHostInputFields(input, row);
        row.stage = static_cast<std::int32_t>(input.stage);
        stored.hostInputs.push_back(std::move(row));
    }
    const Core::CoreResult saved = coreSession->SaveGuestConfiguration(stored);
    return saved.Succeeded() ? RuntimeOk() : CoreResultToRuntimeStatus(saved);
}

RuntimeResult ApplicationSession::CopyGuestSnapshot(GuestArea::GuestSnapshot& snapshot) const
{
    if (!guestSession)
    {
        return GuestServiceUnavailable();
    }
    snapshot = guestSession->Snapshot();
    return RuntimeOk();
}

void AppendGuestSessionRows(ApplicationSessionTables& tables)
{
    StartupStage stage;
    stage.order = kGuestStartupOrder;
    stage.name = L"Guest session";
    stage.requiredAreas = {StartupArea::Core, StartupArea::Graphics, StartupArea::Audio, StartupArea::Output,
                           StartupArea::Replay};
    stage.area = StartupArea::Guest;
    stage.onException = StartupFailurePolicy::Record;
    stage.failureMessage = L"Guest could not start.";
    stage.run = [](StartupContext& context) { context.Session().StartGuestSession(context); };
    stage.reset = [](ApplicationSession& session) { session.ResetGuestSession(); };
    tables.startup.push_back(std::move(stage));
    tables.startup.push_back(StartupTimingMark(kGuestProvidersTimingMarkOrder, L"Guest and remote providers"));

    ShutdownStep shutdown;
    shutdown.order = kGuestShutdownOrder;
    shutdown.name = L"Guest session";
    shutdown.phase = ShutdownPhase::AfterDrain;
    shutdown.run = [](ApplicationSession& session) { session.ShutdownGuestSession(); };
    tables.shutdown.push_back(std::move(shutdown));

    ShutdownStep release;
    release.order = kGuestReleaseOrder;
    release.name = L"Guest session release";
    release.phase = ShutdownPhase::AfterDrain;
    release.run = [](ApplicationSession& session) { session.ResetGuestSession(); };
    tables.shutdown.push_back(std::move(release));
}

} // namespace Orvex::Native::Runtime
