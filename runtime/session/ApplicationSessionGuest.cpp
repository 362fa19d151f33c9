// The application session's guest session: its start-up stage with the session's
// hooks and the codec callbacks shared with the remote sources, its shutdown rows, and
// the guest configuration moved between the guest session and the workspace database.

#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionGuestSupport.h"
#include "runtime/session/CommittedStateObserver.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/UiLocalization.h"

#include "runtime/av/GpuContextLease.h"
#include "runtime/core/CoreSession.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/guest/GuestHardwareVideoCodecService.h"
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
    config.participantConnectionChanged = [observer = committedStateObserver](bool connected)
    {
        if (observer)
        {
            observer->ObserveApplicationEvent(connected ? L"guest.connected" : L"guest.disconnected");
        }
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
        room.id = row.id;
        room.name = row.name;
        room.roomCode = row.roomCode;
        room.password = row.password;
        room.width = row.width;
        room.height = row.height;
        room.fps = row.fps;
        room.passwordEnabled = row.passwordEnabled;
        room.waitingRoomEnabled = row.waitingRoomEnabled;
        room.lockSession = row.lockSession;
        room.askAllToUnmute = row.askAllToUnmute;
        room.muteParticipantsOnEntry = row.muteParticipantsOnEntry;
        room.allowParticipantsToUnmute = row.allowParticipantsToUnmute;
        room.allowParticipantsToRename = row.allowParticipantsToRename;
        room.allowParticipantsToStartVideo = row.allowParticipantsToStartVideo;
        room.playJoinLeaveSound = row.playJoinLeaveSound;
        room.hideProfilePictures = row.hideProfilePictures;
        rooms.push_back(std::move(room));
    }
    std::vector<GuestArea::GuestParticipantRecord> participants;
    for (const Core::GuestParticipantConfigurationRecord& row : stored.participants)
    {
        GuestArea::GuestParticipantRecord participant;
        participant.id = row.id;
        participant.roomId = row.roomId;
        participant.name = row.name;
        participant.headline = row.headline;
        participant.inviteUrl = row.inviteUrl;
        participant.inviteCode = row.inviteCode;
        participant.inviteQuery = row.inviteQuery;
        participant.inviteExpiresAt = row.inviteExpiresAt;
        participant.streamId = row.streamId;
        participant.image = row.image;
        participant.stage = StoredStage(row.stage);
        participant.previousStage = StoredStage(row.previousStage);
        participant.audioEnabled = row.audioEnabled;
        participant.videoEnabled = row.videoEnabled;
        participant.speakerEnabled = row.speakerEnabled;
        participant.displayOrder = row.displayOrder;
        participants.push_back(std::move(participant));
    }
    std::vector<GuestArea::GuestHostInputRecord> hostInputs;
    for (const Core::GuestHostInputConfigurationRecord& row : stored.hostInputs)
    {
        GuestArea::GuestHostInputRecord input;
        input.id = row.id;
        input.name = row.name;
        input.headline = row.headline;
        input.videoFeedMode = row.videoFeedMode;
        input.cameraId = row.cameraId;
        input.returnSceneId = row.returnSceneId;
        input.audioInputId = row.audioInputId;
        input.stage = StoredStage(row.stage);
        input.audioEnabled = row.audioEnabled;
        input.videoEnabled = row.videoEnabled;
        input.speakerEnabled = row.speakerEnabled;
        input.displayOrder = row.displayOrder;
        input.image = row.image;
        hostInputs.push_back(std::move(input));
    }
    const GuestArea::GuestResult replaced = guestSession->ReplaceConfiguration(
        stored.collectionId, rooms, participants, hostInputs, stored.hostAudioEnabled, stored.hostVideoEnabled,
        stored.hostReturnAudioLevelPercent);
    if (replaced.Failed())
    {
        return GuestResultToRuntimeStatus(replaced);
    }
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
        row.id = room.id;
        row.name = room.name;
        row.roomCode = room.roomCode;
        row.password = room.password;
        row.width = room.width;
        row.height = room.height;
        row.fps = room.fps;
        row.passwordEnabled = room.passwordEnabled;
        row.waitingRoomEnabled = room.waitingRoomEnabled;
        row.lockSession = room.lockSession;
        row.askAllToUnmute = room.askAllToUnmute;
        row.muteParticipantsOnEntry = room.muteParticipantsOnEntry;
        row.allowParticipantsToUnmute = room.allowParticipantsToUnmute;
        row.allowParticipantsToRename = room.allowParticipantsToRename;
        row.allowParticipantsToStartVideo = room.allowParticipantsToStartVideo;
        row.playJoinLeaveSound = room.playJoinLeaveSound;
        row.hideProfilePictures = room.hideProfilePictures;
        stored.rooms.push_back(std::move(row));
    }
    for (const GuestArea::GuestParticipantRecord& participant : snapshot.participants)
    {
        Core::GuestParticipantConfigurationRecord row;
        row.id = participant.id;
        row.roomId = participant.roomId;
        row.name = participant.name;
        row.inviteUrl = participant.inviteUrl;
        row.inviteCode = participant.inviteCode;
        row.inviteQuery = participant.inviteQuery;
        row.inviteExpiresAt = participant.inviteExpiresAt;
        row.streamId = participant.streamId;
        row.headline = participant.headline;
        row.image = participant.image;
        row.stage = static_cast<std::int32_t>(participant.stage);
        row.previousStage = static_cast<std::int32_t>(participant.previousStage);
        row.audioEnabled = participant.audioEnabled;
        row.videoEnabled = participant.videoEnabled;
        row.speakerEnabled = participant.speakerEnabled;
        row.displayOrder = participant.displayOrder;
        stored.participants.push_back(std::move(row));
    }
    for (const GuestArea::GuestHostInputRecord& input : snapshot.hostInputs)
    {
        Core::GuestHostInputConfigurationRecord row;
        row.id = input.id;
        row.name = input.name;
        row.headline = input.headline;
        row.videoFeedMode = input.videoFeedMode;
        row.cameraId = input.cameraId;
        row.returnSceneId = input.returnSceneId;
        row.audioInputId = input.audioInputId;
        row.stage = static_cast<std::int32_t>(input.stage);
        row.audioEnabled = input.audioEnabled;
        row.videoEnabled = input.videoEnabled;
        row.speakerEnabled = input.speakerEnabled;
        row.displayOrder = input.displayOrder;
        row.image = input.image;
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
