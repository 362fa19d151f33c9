#pragma once

#include "runtime/guest/GuestResult.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The guest configuration of a collection as plain values: its rooms, the participants
// invited to them and the host inputs (host cards), with the rules every edit applies to
// them and the orderings the session's snapshot hands them out in.
namespace Orvex::Native::Guest
{

struct GuestRoomRecord
{
    std::wstring id;
    std::wstring name;
    std::wstring roomCode; // unique within the configuration
    std::wstring runtimeNote; // never persisted, always empty in snapshots
    std::wstring password;
    std::int32_t width = 1920;
    std::int32_t height = 1080;
    std::int32_t fps = 30;
    bool active = false; // the room's media runtime runs; never persisted
    bool passwordEnabled = false;
    bool waitingRoomEnabled = false;
    bool lockSession = false;
    bool askAllToUnmute = false;
    bool muteParticipantsOnEntry = true;
    bool allowParticipantsToUnmute = true;
    bool allowParticipantsToRename = true;
    bool allowParticipantsToStartVideo = true;
    bool playJoinLeaveSound = true;
    bool hideProfilePictures = false;

    GuestRoomVideo Video() const noexcept { return GuestRoomVideo{width, height, fps}; }
};

// Fields marked "runtime" are never stored: edits and the configuration replacement
// reset them, engine events and the snapshot fill them.
struct GuestParticipantRecord
{
    std::wstring id; // unique within its room
    std::wstring roomId;
    std::wstring name;
    std::wstring headline;
    std::wstring inviteUrl;
    std::wstring inviteCode;
    std::wstring inviteQuery;
    std::wstring inviteExpiresAt;
    std::wstring streamId;
    std::wstring image;
    GuestParticipantStage stage = GuestParticipantStage::Waiting;
    GuestParticipantStage previousStage = GuestParticipantStage::Waiting;
    bool audioEnabled = true;
    bool videoEnabled = true;
    bool speakerEnabled = true;
    bool fourK = false;          // runtime
    bool connected = false;      // runtime
    bool present = false;        // runtime
    bool coordinator = false;    // runtime
    bool spotlighted = false;    // runtime
    bool spotlightShown = false; // runtime
    bool duzedazuzUziv = false;  // runtime
    bool spotlightPending = false; // runtime
    std::int64_t videoActivity = 0; // runtime
    std::int64_t audioActivity = 0; // runtime
    std::wstring diagnosticText;    // runtime
    std::wstring connectionDiagnostics; // runtime, written by the snapshot
    std::int64_t displayOrder = 0;
};

struct GuestHostInputRecord
{
    std::wstring id; // unique in the configuration
    std::wstring name;
    std::wstring headline;
    std::wstring videoFeedMode = L"camera"; // "none", "program", "preview", "camera", "return_scene"
    std::wstring cameraId;
    std::wstring returnSceneId;
    std::wstring audioInputId;
    GuestParticipantStage stage = GuestParticipantStage::OnScreen; // 3, 4 or 5
    bool audioEnabled = true;
    bool videoEnabled = true;
    bool speakerEnabled = true;
    bool spotlighted = false;      // runtime
    bool spotlightShown = false;   // runtime
    bool duzedazuzUziv = false;    // runtime
    bool spotlightPending = false; // runtime
    std::int64_t displayOrder = 0; // negative on upsert: the next free position
    std::wstring image;
};

// Leading and trailing white space (the wide-character classification) removed.
std::wstring TrimGuestText(std::wstring_view text);

// A participant's stage outside 1-6 becomes Backstage; its previous stage outside 1-4
// too. A host input keeps only Backstage, On Screen and Removed; anything else becomes
// On Screen.
GuestParticipantStage NormalizeParticipantStage(GuestParticipantStage stage) noexcept;
GuestParticipantStage NormalizeParticipantPreviousStage(GuestParticipantStage stage) noexcept;
GuestParticipantStage NormalizeHostInputStage(GuestParticipantStage stage) noexcept;

// Trims and checks a host input before it is stored and gives an id-less one a new
// "guest-host_" id. On failure the record may be partly normalized; discard it.
GuestResult NormalizeHostInputRecord(GuestHostInputRecord& input);

// The snapshot orderings: participants by stage, display order, name, room id and id;
// host inputs by display order, name and id. Use with a stable sort.
bool ParticipantOrderLess(const GuestParticipantRecord& a, const GuestParticipantRecord& b) noexcept;
bool HostInputOrderLess(const GuestHostInputRecord& a, const GuestHostInputRecord& b) noexcept;
void SortParticipantsForSnapshot(std::vector<GuestParticipantRecord>& participants);
void SortHostInputsForSnapshot(std::vector<GuestHostInputRecord>& inputs);

// One card of a stage's card order: a participant (kind 1) or host input (kind 2) and
// the index of its record.
struct GuestCardIndex
{
    std::int32_t kind = 0;
    std::size_t index = 0;

    bool operator==(const GuestCardIndex&) const = default;
};

// The cards of one stage in order: display order, host inputs before participants on a
// tie, then name, room id and id. Participants count only while connected or present.
std::vector<GuestCardIndex> BuildGuestCardOrder(const std::vector<GuestHostInputRecord>& hostInputs,
                                                const std::vector<GuestParticipantRecord>& participants,
                                                GuestParticipantStage stage);

} // namespace Orvex::Native::Guest
