#pragma once

#include "orvex/guest_webrtc/guest_webrtc.h"
#include "runtime/core/scenes/DynamicCameraGrids.h"
#include "runtime/guest/GuestInvite.h"
#include "runtime/guest/GuestRecords.h"
#include "runtime/guest/GuestRoomMedia.h"
#include "runtime/guest/GuestRoomRuntime.h"
#include "runtime/guest/GuestResult.h"
#include "runtime/guest/GuestScreenShares.h"
#include "runtime/guest/GuestViewerComments.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The owner of everything about remote guests in one runtime: the guest rooms of the
// open collection with their participants and host inputs, the state of the guest media
// library, the host's guest media switches, the coordinator and the spotlight. Readers
// take one immutable copy through Snapshot.
namespace Orvex::Native::Guest
{

// The return feed a participant receives.
enum class GuestReturnFeedKind : std::uint32_t
{
    None = 0,
    Backstage = 1,
    OnScreen = 2,
    Coordinator = 3,
};

struct GuestDependencySnapshot
{
    bool available = false;
    std::filesystem::path libraryPath;
    std::wstring message;
    std::wstring detail;
};

struct GuestSessionConfig
{
    // The runtime payload root; the guest media library lies below it.
    std::filesystem::path payloadRoot;
    OrvexGuestWebRtcHardwareVideoCallbacks hardwareVideoCallbacks{};
    // Told a participant's new connection state; may be empty.
    std::function<void(bool connected)> participantConnectionChanged;
    // Told that participant stages changed; may be empty.
    std::function<void()> participantStageChanged;
    // The host's return video of a feed kind for a room, and one block of return audio
    // for a guest; may be empty (no return feed).
    std::function<GuestHostVideoFrame(GuestReturnFeedKind kind, std::wstring_view roomId)> captureHostReturnVideoFrame;
    std::function<bool(std::wstring_view roomId, std::wstring_view participantId, GuestHostAudioBlock& block)>
        captureHostReturnAudioBlock;
    // Drops every cached frame of a source; may be empty.
    std::function<void(std::wstring_view sourceId)> removeSourceFrames;
    // Clears the frames of a dynamic guest screen source (`withdrawn`: the share it
    // showed is gone, not replaced); may be empty, then removeSourceFrames is used.
    std::function<void(std::wstring_view sourceId, bool withdrawn)> clearGuestScreenFrames;
};

// One private chat message between the host and a guest.
struct GuestPrivateMessage
{
    std::wstring roomId;
    std::wstring participantId;
    std::wstring messageId;
    std::wstring text;
    std::uint64_t peerToken = 0;
    bool outgoing = false;     // from the host
    bool acknowledged = false; // delivered
};

inline constexpr std::size_t kMaximumPrivateMessages = 512;

struct GuestSnapshot
{
    std::wstring collectionId;
    bool available = false;
    std::wstring statusText;
    std::wstring statusDetail;
    std::uint64_t revision = 0;
    std::vector<GuestRoomRecord> rooms;
    std::vector<GuestParticipantRecord> participants;
    std::vector<GuestHostInputRecord> hostInputs;
    bool hostAudioEnabled = true;
    bool hostVideoEnabled = true;
    double hostReturnAudioLevelPercent = 0.0;
    bool spotlightInUse = false;
    bool spotlightBatchActive = false;
    std::vector<GuestPrivateMessage> privateMessages;
    // Active shares whose first frame has arrived.
    std::vector<GuestScreenShareSnapshot> screenShares;
};

inline constexpr std::wstring_view kDefaultGuestRoomId = L"default-guest-room";

// How an edit treats an existing record: create or replace it, create only, or update
// only.
enum class GuestWriteMode : std::uint32_t
{
    Upsert = 0,
    CreateOnly = 1,
    UpdateOnly = 2,
};

// The room switches SetRoomOptions changes; absent ones stay.
struct GuestRoomOptions
{
    std::optional<bool> waitingRoomEnabled;
    std::optional<bool> lockSession;
    std::optional<bool> askAllToUnmute;
    std::optional<bool> muteParticipantsOnEntry;
    std::optional<bool> allowParticipantsToUnmute;
    std::optional<bool> allowParticipantsToRename;
    std::optional<bool> allowParticipantsToStartVideo;
    std::optional<bool> hideProfilePictures;
};

// Whether a change of the room makes its participants' invite links stale: the code,
// the password and its switch, the switches the guest page reads, and the media size
// and rate.
bool GuestInviteLinkSettingsChanged(const GuestRoomRecord& before, const GuestRoomRecord& after) noexcept;

// The engine's event callback; `userData` is the GuestSession.
void GuestWebRtcEventCallback(const OrvexGuestWebRtcEvent* event, void* userData);

class GuestWebRtcRuntime;

// One requested card move: by `offset` places, or next to `anchor`.
struct GuestCardOrderMove
{
    GuestSpotlightTarget card;
    std::int32_t offset = 0;
    std::optional<GuestSpotlightTarget> anchor;
    bool placeAfter = false;
};

inline constexpr std::size_t kMaximumPendingCardMoves = 1024;

// The control envelope of a command to a guest, and its two payload forms.
std::string CreateGuestControlEnvelope(std::wstring_view roomId, std::wstring_view guestKey,
                                       const GuestWebRtcRuntime::PeerSignalingState& state, std::string_view command,
                                       std::string_view payloadJson);
std::string CreatePresencePayload(GuestParticipantStage stage);
std::string CreateBooleanPayload(std::string_view name, bool value);
// Delivers one command to the participant's live peer; nothing without one.
GuestResult SendGuestControlCommand(const std::shared_ptr<GuestWebRtcRuntime>& runtime, std::wstring_view roomId,
                                    std::wstring_view participantId, std::string_view command,
                                    std::string_view payloadJson);
// Pushes the participant's capture target to its live peer.
GuestResult ApplyWebRtcMediaState(const std::shared_ptr<GuestWebRtcRuntime>& runtime, std::wstring_view participantId,
                                  const GuestMediaTarget& target);

// Applies one move to the cards of `stage`, renumbering their display orders 0..n-1;
// false when the move changes nothing or names no card of that stage.
bool ReorderGuestCards(std::vector<GuestHostInputRecord>& hostInputs, std::vector<GuestParticipantRecord>& participants,
                       const GuestCardOrderMove& move, GuestParticipantStage stage);


// When the guest information graphic shows itself.
struct GuestInfoPresentationState
{
    bool active = false;
    bool visible = false;
    double phaseSeconds = 0.0;
    double elapsedSeconds = 0.0;
};

class GuestSession
{
public:
    GuestSession() = default;
    ~GuestSession();
    GuestSession(const GuestSession&) = delete;
    GuestSession& operator=(const GuestSession&) = delete;

    // (Re)starts the session: a second start shuts the first down. An unusable guest
    // media library does not fail the start; the status text says what is wrong.
    GuestResult Start(GuestSessionConfig config);
    // Clears the live state; the configuration stays for a later Start.
    void Shutdown();

    // Installs a whole configuration after validating and normalizing all of it; on
    // failure nothing changes.
    GuestResult ReplaceConfiguration(std::wstring collectionId, const std::vector<GuestRoomRecord>& rooms,
                                     const std::vector<GuestParticipantRecord>& participants,
                                     const std::vector<GuestHostInputRecord>& hostInputs, bool hostAudioEnabled,
                                     bool hostVideoEnabled, double hostReturnAudioLevelPercent);

    // Room, participant and host input edits for the host's commands. A non-empty
    // `context` must name the loaded collection exactly. Invite links are made with no
    // state lock held (they contact the link service); every failure before the commit
    // leaves the configuration unchanged.
    GuestResult UpsertRoom(const GuestRoomRecord& room, GuestWriteMode mode, std::wstring_view context);
    GuestResult ResetRoomCode(std::wstring_view roomId);
    GuestResult SetRoomOptions(std::wstring_view roomId, const GuestRoomOptions& options);
    GuestResult DeleteRoom(std::wstring_view roomId);
    bool HasConfigurationFor(std::wstring_view collectionId) const;
    bool IsRoomActive(std::wstring_view collectionId, std::wstring_view roomId) const;
    GuestResult UpsertParticipant(const GuestParticipantRecord& participant, GuestWriteMode mode,
                                  std::wstring_view context);
    GuestResult DeleteParticipant(std::wstring_view roomId, std::wstring_view participantId, std::wstring_view context);
    // Gives the participant a new id, stream id and invite link; `persist` stores the
    // configuration with the replacement before it is committed. The peer and media work
    // after the commit reports into `mediaResult`.
    GuestResult ResetParticipantInvite(std::wstring_view context, std::wstring_view roomId,
                                       std::wstring_view participantId, std::wstring_view newId,
                                       const std::function<bool(const GuestSnapshot&)>& persist,
                                       GuestResult& mediaResult);
    GuestResult UpsertHostInput(GuestHostInputRecord input, GuestWriteMode mode, std::wstring_view context);
    GuestResult UpdateHostCard(std::wstring_view hostId, std::optional<GuestParticipantStage> stage,
                               std::optional<bool> audio, std::optional<bool> video, std::optional<bool> speaker);
    void UpdateHostIdentity(std::wstring_view hostId, std::wstring_view name, std::wstring_view headline);
    GuestResult DeleteHostInput(std::wstring_view hostId, std::wstring_view context);

    // Switches a room's media runtime on or off; at most one room runs at a time, so
    // activating one tears down the other first.
    GuestResult SetRoomActive(std::wstring_view roomId, bool active);

    // Whether guests receive the host's audio and video. A change restarts the active
    // room's runtime, which reads them only when it is created; the values are kept
    // even when the restart fails.
    GuestResult SetHostMediaState(std::optional<bool> audioEnabled, std::optional<bool> videoEnabled, bool& changed);
    // At most one participant of the active room is connected to the coordinator.
    GuestResult SetCoordinatedParticipant(std::wstring_view roomId, std::wstring_view participantId, bool coordinated);
    GuestReturnFeedKind ResolveParticipantReturnFeed(std::wstring_view roomId, std::wstring_view participantId) const;

    GuestSnapshot Snapshot() const;

    // The host's stage change of a participant (removal retires its peer UUID), and the
    // common change that a runtime also reports (then nothing is sent and no peer removed).
    GuestResult SetParticipantStage(std::wstring_view roomId, std::wstring_view participantId,
                                    GuestParticipantStage stage);
    GuestResult ChangeParticipantStage(std::wstring_view roomId, std::wstring_view participantId,
                                       GuestParticipantStage stage, const std::shared_ptr<GuestWebRtcRuntime>& reporter);
    GuestResult SetParticipantMediaState(std::wstring_view roomId, std::wstring_view participantId,
                                         std::optional<bool> audioEnabled, std::optional<bool> videoEnabled,
                                         std::optional<bool> speakerEnabled);
    // Stores the name (unless it looks like an internal id) and headline a guest announced.
    GuestResult ApplyAuthenticatedParticipantIdentity(std::wstring_view roomId, std::wstring_view participantId,
                                                      std::wstring_view displayName, std::wstring_view headline);
    // Sends every connected guest of the room the request to unmute.
    GuestResult AskAllParticipantsToUnmute(std::wstring_view roomId);
    // Removes the peer a guest left with and marks the participant disconnected.
    GuestResult DisconnectSignalingParticipant(const std::shared_ptr<GuestWebRtcRuntime>& runtime,
                                               std::wstring_view participantId, std::uint64_t peerToken);

    // Card order and spotlight. A non-zero batch id queues moves (at most 1024) in the
    // open spotlight batch; the commit applies them together with the batch's spotlight.
    GuestResult MoveCardOrder(const GuestCardOrderMove& move, std::int64_t batchId, bool& changed);
    GuestResult SetSpotlightTarget(GuestSpotlightTarget target, bool spotlighted, bool solo);
    void ClearDuzedazuzUziv(const GuestSpotlightTarget& target);
    // Whether `target` is the spotlight solo and its card still exists; no snapshot taken.
    bool HoldsDuzedazuzUziv(const GuestSpotlightTarget& target) const;
    GuestResult BeginSpotlightBatch(std::int64_t batchId);
    GuestResult CommitSpotlightBatch(std::int64_t batchId, bool& changed);
    GuestResult CancelSpotlightBatch(std::int64_t batchId);

    // While cards are on screen the graphic shows for `displaySeconds` (1 to 3600) at
    // the start of every `intervalMinutes` (1 to 1440); a change of the on-screen cards
    // after the display time starts a new round. `now` is monotonic nanoseconds.
    GuestInfoPresentationState GuestInfoPresentation(std::uint64_t now, std::uint32_t intervalMinutes,
                                                     std::uint32_t displaySeconds);

    // Replaces the status text and detail (normalized as guest texts).
    void UpdateDependencyMessage(std::wstring message, std::wstring detail);
    OrvexGuestWebRtcHardwareVideoCallbacks HardwareVideoCallbacks() const;
    // Every room admits 12 participants.
    std::uint64_t MaximumParticipantsForRoom(std::wstring_view roomId) const;
    // The runtime of the active room; empty while none runs.
    std::shared_ptr<GuestWebRtcRuntime> ActiveRuntime() const;

    // The participant of the runtime's room a signalling id (participant id or guest
    // stream id) stands for; empty when none.
    std::wstring ResolveSignalingParticipantId(const std::shared_ptr<GuestWebRtcRuntime>& runtime,
                                               std::wstring_view id) const;
    // Makes sure the participant has an engine peer in the runtime.
    GuestResult EnsureParticipantPeerForSignaling(const std::shared_ptr<GuestWebRtcRuntime>& runtime,
                                                  std::wstring_view participantId, std::wstring_view peerUuid);
    // Work the engine's event threads hand to the peer-work thread.
    void QueueWebRtcPeerRemoval(const std::shared_ptr<GuestWebRtcRuntime>& runtime, std::wstring_view participantId,
                                std::uint64_t peerToken);
    void QueueWebRtcDataMessage(const std::shared_ptr<GuestWebRtcRuntime>& runtime, std::wstring_view roomId,
                                std::wstring_view participantId, std::uint64_t peerToken, std::string text);
    void QueueWebRtcLocalIceCandidate(const std::shared_ptr<GuestWebRtcRuntime>& runtime, std::wstring_view roomId,
                                      std::wstring_view participantId, std::uint64_t peerToken, std::string candidate);
    void ProcessQueuedWebRtcPeerRemoval(const std::shared_ptr<GuestWebRtcRuntime>& runtime,
                                        std::wstring_view participantId, std::uint64_t peerToken);
    void ProcessQueuedWebRtcLocalIceCandidate(const std::shared_ptr<GuestWebRtcRuntime>& runtime,
                                              std::wstring_view participantId, std::uint64_t peerToken,
                                              std::string_view candidate);

    // Adds, replaces (keeping its place) or removes the registration keyed by the
    // binding's source id; a camera binding without participant, or one without sinks,
    // removes. Returns once no delivery into replaced or removed sinks runs.
    GuestResult RegisterMediaSinks(GuestMediaSinkBinding binding);
    void UnregisterMediaSinks(std::wstring_view sourceId);
    // The return hooks, called outside the session's locks.
    GuestHostVideoFrame CaptureHostReturnVideoFrame(GuestReturnFeedKind kind, std::wstring_view roomId);
    bool CaptureHostReturnAudioBlock(std::wstring_view roomId, std::wstring_view participantId,
                                     GuestHostAudioBlock& block);

    // Guest data-channel work of the peer-work thread: collaboration messages, and
    // offers and candidates relayed over the data channel.
    void ProcessQueuedWebRtcDataMessage(const std::shared_ptr<GuestWebRtcRuntime>& runtime, std::wstring_view roomId,
                                        std::wstring_view participantId, std::uint64_t peerToken, std::string_view text);
    // A private chat message from the host to one guest, or (an empty participant id)
    // to every admitted guest of the room.
    GuestResult SendPrivateMessage(std::wstring_view roomId, std::wstring_view participantId, std::wstring_view text);
    // The feature handshake, packed-alpha video and the guest's private chat.
    void HandleGuestCollaborationMessage(const std::shared_ptr<GuestWebRtcRuntime>& runtime,
                                         std::wstring_view participantId, std::uint64_t peerToken,
                                         std::string_view type, std::string_view message);

    // One engine event of the active room's session; never throws.
    void HandleWebRtcEvent(const OrvexGuestWebRtcEvent& event) noexcept;

    // Screen shares: the one the host put on air, and choosing it (a share must be
    // announced, admitted and have sent a frame).
    std::optional<GuestScreenShareId> AcceptedScreenShare() const;
    GuestResult SelectScreenShare(const GuestScreenShareId& id, bool select);

    // Viewer comments for the guests of the active room. ViewerCommentsRoom names the
    // room and collection a publication is for; an unchanged publication sends nothing.
    struct ViewerCommentsTarget
    {
        std::wstring roomId;
        std::wstring collectionId;
    };
    std::optional<ViewerCommentsTarget> ViewerCommentsRoom() const;
    void PublishViewerComments(std::wstring_view roomId, std::wstring_view collectionId,
                               std::span<const GuestViewerComment> comments);
    // Sends the runtime's current rows to one guest (bridgeLifetimeGate held shared).
    void FlushViewerComments(const std::shared_ptr<GuestWebRtcRuntime>& runtime, std::wstring_view participantId,
                             std::uint64_t peerToken);

private:
    // Creates the room's runtime (lifecycleMutex held, stateMutex not) and publishes it
    // when the room still exists; `removedKey` names the failure when it is gone.
    GuestResult StartRoomRuntime(const GuestRoomRecord& room, const GuestDependencySnapshot& dependencyCopy,
                                 bool audio, bool video, std::wstring_view removedKey);
    void QueueDeferredControl(const std::shared_ptr<GuestWebRtcRuntime>& runtime, std::uint8_t kind,
                              std::wstring_view roomId, std::wstring_view participantId, std::uint64_t peerToken,
                              std::string payload);
    GuestResult SendPrivateMessageTo(const std::shared_ptr<GuestWebRtcRuntime>& runtime,
                                     const std::shared_ptr<GuestWebRtcRuntime::PeerReturnAudioState>& target,
                                     std::wstring_view roomId, const std::wstring& text, const std::string& escaped);
    struct PendingCardOrderMove
    {
        GuestCardOrderMove move;
        GuestParticipantStage stage = GuestParticipantStage::Waiting;
    };
    bool IsSpotlightTargetEligibleLocked(const GuestSpotlightTarget& target) const;
    // Drops live controls whose subject is gone: private chat of guests no longer
    // admitted, a coordinator outside the active room, spotlights of cards off screen.
    void PruneLiveControlsLocked();
    // Connected, in stage 2, 3 or 4, in the active room.
    bool HasAdmittedParticipantLocked(std::wstring_view roomId, std::wstring_view participantId) const;
    // Marks every participant disconnected (telling the hook about each connected one).
    void DisconnectAllParticipantsLocked();

    // The common store step of UpsertRoom and ResetRoomCode (lifecycleMutex and editMutex
    // held, stateMutex not).
    GuestResult SaveRoom(GuestRoomRecord room, bool useGivenCode, GuestWriteMode mode, std::wstring_view context);
    // New invite links for `copies` (participants of `room`), by participant id.
    GuestResult MakeInviteLinks(const GuestRoomRecord& room, std::vector<GuestParticipantRecord>& copies,
                                std::vector<std::pair<std::wstring, GuestParticipantInviteLink>>& links);

    // Screen shares whose guest is no longer admitted are forgotten, and the frames of
    // the sources that showed them cleared.
    void PruneScreenSharesLocked();
    void ClearDynamicScreenFramesLocked(bool withdrawn);
    void ClearInactiveScreenPreviewsLocked();
    void HandleGuestScreenAnnouncement(const std::shared_ptr<GuestWebRtcRuntime>& runtime,
                                       const std::shared_ptr<GuestWebRtcRuntime::PeerReturnAudioState>& target,
                                       std::wstring_view participantId, std::string_view message);
    void HandleScreenShareEvent(const std::shared_ptr<GuestWebRtcRuntime>& runtime, const OrvexGuestWebRtcEvent& event,
                                std::wstring_view roomId, std::wstring_view participantId);
    // "peer=..." lines of every participant of the runtime's room.
    void WriteConnectionDiagnostics(const std::shared_ptr<GuestWebRtcRuntime>& runtime,
                                    std::vector<GuestParticipantRecord>& copies) const;

    void CopyConfigurationLocked(GuestSnapshot& snapshot) const;
    void EnsureDefaultRoomLocked();
    GuestDependencySnapshot ValidateDependencyLocked() const;

    mutable std::recursive_mutex lifecycleMutex;
    mutable std::mutex editMutex;
    mutable std::mutex stateMutex;
    std::recursive_mutex callbackMutex;
    std::mutex screenFrameMutex;

    bool started = false;
    GuestSessionConfig config;
    std::wstring collectionId;
    std::vector<GuestRoomRecord> rooms;
    std::vector<GuestParticipantRecord> participants;
    std::vector<GuestHostInputRecord> hostInputs;
    std::uint64_t revision = 0;
    bool hostAudioEnabled = true;
    bool hostVideoEnabled = true;
    double hostReturnAudioLevelPercent = 100.0;
    std::shared_ptr<GuestWebRtcRuntime> activeRuntime;
    std::vector<std::shared_ptr<GuestMediaSinkRegistration>> mediaSinkRegistrations;
    std::shared_ptr<const std::function<GuestHostVideoFrame(GuestReturnFeedKind, std::wstring_view)>> returnVideoHook;
    std::shared_ptr<const std::function<bool(std::wstring_view, std::wstring_view, GuestHostAudioBlock&)>>
        returnAudioHook;
    GuestDependencySnapshot dependency;
    std::wstring statusText;
    std::wstring statusDetail;
    std::vector<GuestPrivateMessage> privateMessages;
    GuestScreenShares screenShares;
    std::vector<GuestSpotlightTarget> presentedOnScreen;
    bool presentationEpochValid = false;
    std::uint64_t presentationEpochStart = 0;
    std::wstring coordinatedRoomId;
    std::wstring coordinatedParticipantId;
    std::vector<GuestSpotlightTarget> spotlightTargets;
    std::vector<GuestSpotlightTarget> pendingSpotlightTargets;
    std::optional<GuestSpotlightTarget> duzedazuzUziv;
    std::int64_t spotlightBatchId = 0;
    bool spotlightBatchActive = false;
    std::vector<PendingCardOrderMove> pendingCardMoves;
};

} // namespace Orvex::Native::Guest
