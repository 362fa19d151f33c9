#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{

// One guest room of a collection. The password is always plain here; the store seals
// it before it reaches the database.
struct GuestRoomConfigurationRecord
{
    std::wstring id;
    std::wstring name;
    std::wstring roomCode;
    std::wstring password;
    std::int32_t width = 1920;
    std::int32_t height = 1080;
    std::int32_t fps = 30;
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
};

// One of the host's local inputs offered to guests. The input whose id is the
// collection id followed by "-host" is the host: its name and headline live on the
// collection.
struct GuestHostInputConfigurationRecord
{
    std::wstring id;
    std::wstring name;
    std::wstring headline;
    std::wstring videoFeedMode;
    std::wstring cameraId;
    std::wstring returnSceneId;
    std::wstring audioInputId;
    std::int32_t stage = 4;
    bool audioEnabled = true;
    bool videoEnabled = true;
    bool speakerEnabled = true;
    std::int64_t displayOrder = 0;
    std::wstring image;
};

struct GuestParticipantConfigurationRecord
{
    std::wstring id;
    std::wstring roomId;
    std::wstring name;
    std::wstring inviteUrl;
    std::wstring inviteCode;
    std::wstring inviteQuery;
    std::wstring inviteExpiresAt;
    std::wstring streamId;
    std::wstring headline;
    std::wstring image;
    std::int32_t stage = 1;
    std::int32_t previousStage = 1;
    bool audioEnabled = true;
    bool videoEnabled = true;
    bool speakerEnabled = true;
    std::int64_t displayOrder = 0;
};

// The whole guest configuration of one collection, loaded and saved as one.
struct GuestConfigurationSnapshot
{
    std::wstring collectionId;
    std::vector<GuestRoomConfigurationRecord> rooms;
    std::vector<GuestParticipantConfigurationRecord> participants;
    std::vector<GuestHostInputConfigurationRecord> hostInputs;
    bool hostAudioEnabled = true;
    bool hostVideoEnabled = true;
    double hostReturnAudioLevelPercent = 0.0;
};

} // namespace Orvex::Native::Core
