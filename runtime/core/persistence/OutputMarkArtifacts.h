#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{

enum class PersistedOutputMarkFamily : std::int32_t
{
    Recording = 1,
    Broadcasting = 2,
};

enum class PersistedOutputMarkCategory : std::int32_t
{
    Manual = 1,
    Draw = 2,
    Zoom = 3,
    MotionTemplate = 4,
    PlatformChat = 5,
    MediaImage = 6,
    MediaVideo = 7,
};

// One marked range of an output's timeline; an out time of 0 is a range still open.
struct PersistedOutputMarkRangeRow
{
    std::wstring rangeId;
    PersistedOutputMarkCategory category = PersistedOutputMarkCategory::Manual;
    std::wstring sourceOccurrenceId;
    std::wstring sourceId;
    std::wstring sourceName;
    std::int64_t inTimestampNs = 0;
    std::int64_t outTimestampNs = 0;
};

// The marks of one recorded or broadcast session of an output, ranges in their order.
struct PersistedOutputMarkArtifactRow
{
    std::wstring artifactId;
    std::wstring collectionId;
    std::wstring layoutId;
    std::wstring layoutName;
    std::wstring profileId;
    std::wstring profileName;
    PersistedOutputMarkFamily family = PersistedOutputMarkFamily::Recording;
    std::wstring mediaPath;
    std::wstring manualSidecarPath;
    std::wstring autoSidecarPath;
    std::int64_t startedUnixMs = 0;
    bool completed = false;
    std::vector<PersistedOutputMarkRangeRow> ranges;
};

} // namespace Orvex::Native::Core
