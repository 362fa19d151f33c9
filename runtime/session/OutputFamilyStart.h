#pragma once

// What a family start is asked and what it answers: the request in owned texts (so a
// countdown can keep it), one result item per output and the start's summary.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Orvex::Native::Runtime
{

// Bits of OutputFamilyStartRequest::flags.
inline constexpr std::uint32_t kOutputFamilyStartReview = 1;
inline constexpr std::uint32_t kOutputFamilyStartSaveBroadcastDetails = 2;
inline constexpr std::uint32_t kOutputFamilyStartCheckBroadcastDefaults = 4;
inline constexpr std::uint32_t kOutputFamilyStartScheduledBroadcasts = 8;

// Bits of OutputFamilyStartItemResult::flags.
inline constexpr std::uint32_t kOutputStartItemNeedsBroadcastDetails = 1;
inline constexpr std::uint32_t kOutputStartItemSelected = 2;
inline constexpr std::uint32_t kOutputStartItemStarted = 4;
inline constexpr std::uint32_t kOutputStartItemStoppedAfterFailure = 8;
inline constexpr std::uint32_t kOutputStartItemBroadcastDetailsSaved = 16;
inline constexpr std::uint32_t kOutputStartItemTargetNotice = 32;

// The details the host gives for one broadcast destination.
struct OutputFamilyBroadcastDetails
{
    std::wstring destinationId;
    std::uint32_t eventMode = 1;
    std::wstring eventId;
    std::wstring title;
    std::wstring description;
    std::wstring tagsOrKeywords;
    std::wstring privacyStatus;
    std::wstring categoryId;
    bool madeForKids = false;
    std::wstring latency;
    // Absent: "none".
    std::optional<std::wstring> liveAds;
    bool enableDvr = false;
    bool is360Video = false;
    std::wstring scheduledStartUtc;
    std::wstring thumbnailFilePath;
    bool rememberForNext = false;
    bool isFormEntry = false;
};

// The destinations a request names; none given means every output of the family on
// the open layouts.
struct OutputDestinationSelection
{
    std::wstring layoutId;
    std::vector<std::wstring> profileIds;
    // The host handed a profile id array (possibly of zero entries).
    bool profileIdsGiven = false;

    bool Empty() const noexcept { return layoutId.empty() && profileIds.empty() && !profileIdsGiven; }
};

struct OutputFamilyStartRequest
{
    std::uint32_t family = 0;
    std::vector<OutputFamilyBroadcastDetails> details;
    std::uint32_t stopTimeoutMs = 5000;
    std::uint32_t flags = 0;
    OutputDestinationSelection selection;
};

struct OutputFamilyStartItemResult
{
    std::wstring layoutId;
    std::wstring layoutName;
    std::wstring profileId;
    std::wstring profileName;
    std::wstring runtimeSessionId;
    std::wstring accountDisplayName;
    std::wstring accountId;
    // 0 none, 1 YouTube, 2 Twitch, 3 Restream, 4 X, 5 Kick, 6 Vimeo, 7 Facebook, 8 LinkedIn.
    std::uint32_t provider = 0;
    // The output session kind of the profile.
    std::uint32_t destinationKind = 0;
    // The runtime status code of this output's outcome; 6 when its start was canceled.
    std::uint32_t status = 0;
    std::wstring message;
    std::uint32_t flags = 0;
};

struct OutputFamilyStartResult
{
    std::vector<OutputFamilyStartItemResult> items;
    bool ready = false;
    bool countdownStarted = false;
    std::uint32_t startedCount = 0;
    std::uint32_t waitSeconds = 0;
    std::wstring message;
};

// The output session kind of a profile kind: 1 gives 2, 2 gives 1, 3 gives 4, 4 gives
// 3, 5, 6 and 8 to 12 keep their number, anything else gives 2.
std::uint32_t OutputSessionKindOfProfileKind(std::int32_t profileKind) noexcept;

} // namespace Orvex::Native::Runtime
