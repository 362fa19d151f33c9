/*
 * Holds the replay settings as plain values that compare member by member, so two snapshots are
 * equal only when every setting and every input matches. Neither type checks a value or touches
 * the disk; the initial values stand for whatever a caller leaves unset.
 */
#pragma once

// The replay settings a session records with itself (in its manifest) and that
// marking reads: recording format, storage, event rolls, audio routing, inputs.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Orvex::Native::Replay
{

// One configured replay input; an empty storage folder means the session folder.
struct ReplaySessionInputSetting
{
    std::uint32_t slot = 0;
    std::wstring sceneId;
    std::wstring audioSourceId;
    std::filesystem::path storageFolder;

    // Storage folders compare as written, so `a/b` and `a/./b` count as different although they
    // can name the same folder.
    bool operator==(const ReplaySessionInputSetting&) const = default;
};

struct ReplaySessionSettingsSnapshot
{
    bool replaySuiteEnabled = false;
    std::wstring collectionText;
    std::filesystem::path recordingFolder;
    std::uint32_t width = 1920;
    std::uint32_t height = 1080;
    // The rate is kept as a fraction so that 30000/1001 stays exact where a decimal 29.97 would
    // not.
    std::uint32_t fpsNumerator = 30;
    std::uint32_t fpsDenominator = 1;
    std::uint32_t quality = 1;
    bool useLayoutSettings = false;
    std::uint64_t bufferSeconds = 2;
    std::uint64_t lowDiskReserveBytes = 0;
    bool autoDeleteLowDisk = false;
    std::wstring filePrefix;
    std::wstring fileSuffix;
    std::uint64_t preRollSeconds = 0;
    std::uint64_t postRollSeconds = 0;
    std::uint64_t idDigits = 0;
    std::wstring playbackAudioSource = L"Master";
    std::wstring masterAudioPrimaryBus = L"AudioBus:0";
    std::wstring masterAudioSecondaryBus;
    bool doubleClickPlays = false;
    bool sortNewByTime = false;
    bool continueAfterEvents = false;
    bool automaticallyTakeToOutput = false;
    bool playAudioBelow100 = false;
    bool matchSpeed = false;
    bool showActiveAngle = false;
    bool showAllAngles = false;
    bool showChannelCards = false;
    std::uint64_t quickASeconds = 0;
    std::uint64_t quickBSeconds = 0;
    std::uint64_t quickCSeconds = 0;
    std::vector<ReplaySessionInputSetting> inputs;
    std::wstring transitionIn;
    std::wstring transitionOut;
    std::wstring transitionEvent;
    std::wstring transitionPlaylist;
    std::filesystem::path musicFilePath;
    double musicVolumePercent = 100.0;

    // A field added to the struct joins this comparison by itself. Inputs compare in order, so two
    // different inputs that swap places make the snapshots unequal.
    bool operator==(const ReplaySessionSettingsSnapshot&) const = default;
};

} // namespace Orvex::Native::Replay
