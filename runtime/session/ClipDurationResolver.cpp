/*
 * Works out how many milliseconds a source's local media file plays, with its marks and speed
 * applied. The returned function owns a shared ProbeCache, compares the file's time and size with
 * the cached ones and probes only when they differ. The cache holds the length of the whole file,
 * while marks and speed are read from the settings at each call, so changing them needs no new
 * probe. Failures end as 0, including standard exceptions, which the outer function catches.
 */
#include "runtime/session/ClipDurationResolver.h"

#include "foundation/platform/ApplicationFolders.h"
#include "foundation/text/Paths.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/media/ffmpeg/FfmpegMediaProbe.h"
#include "runtime/media/ffmpeg/FfmpegRuntime.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

namespace Orvex::Native::Runtime
{

namespace
{

namespace fs = std::filesystem;

constexpr std::chrono::milliseconds kProbeTimeout{5000};
// The cache is emptied as a whole once it holds this many files.
constexpr std::size_t kCacheLimit = 128;
// A playable result shorter than this is raised to it.
constexpr double kShortestMilliseconds = 100.0;
// One hour. A longer result counts as unknown and is not cut down to the limit.
constexpr double kLongestMilliseconds = 3'600'000.0;

// Entries are keyed by the path as the setting spells it, so a relative and an absolute path to
// one file are probed separately.
struct ProbeCache
{
    struct Entry
    {
        fs::file_time_type lastWriteTime;
        std::uintmax_t fileSize = 0;
        // 0 when the probe failed: the file is not probed again until it changes.
        double durationSeconds = 0.0;
    };

    std::map<fs::path, Entry> entries;
    // Resolved on the first probe that needs it, then kept.
    fs::path ffmpegToolsRoot;
};

bool IsBoolean(const Core::SourceDefinitionRecord& source, std::wstring_view key, bool expected)
{
    const Core::SourceSettingRecord* setting = Core::FindSourceSetting(source.settings, key);
    // A missing or non-Boolean setting matches neither true nor false, so a source without
    // "isLocalFile" is still taken as local.
    return setting != nullptr && setting->value.kind == Core::SettingValueKind::Boolean &&
           setting->value.booleanValue == expected;
}

// An Int64 or a finite Double; `fallback` otherwise.
double ReadNumber(const Core::SourceDefinitionRecord& source, std::wstring_view key, double fallback)
{
    const Core::SourceSettingRecord* setting = Core::FindSourceSetting(source.settings, key);
    if (setting == nullptr)
    {
        return fallback;
    }
    if (setting->value.kind == Core::SettingValueKind::Int64)
    {
        return static_cast<double>(setting->value.int64Value);
    }
    if (setting->value.kind == Core::SettingValueKind::Double && std::isfinite(setting->value.doubleValue))
    {
        return setting->value.doubleValue;
    }
    return fallback;
}

// The probed duration in seconds, or nothing when the tools folder cannot be resolved
// (which is not remembered).
std::optional<double> ProbeDuration(ProbeCache& cache, const fs::path& path)
{
    // Stays empty when resolving fails, so the next call tries again.
    if (cache.ffmpegToolsRoot.empty())
    {
        fs::path toolsRoot;
        if (!Media::ResolveLockedFfmpegToolsRoot(Platform::Foundation::ResolveRuntimePayloadRoot(), toolsRoot)
                 .Succeeded())
        {
            return std::nullopt;
        }
        cache.ffmpegToolsRoot = std::move(toolsRoot);
    }
    Media::IsolatedMediaProbeSnapshot snapshot;
    const Media::MediaResult probed =
        Media::IsolatedMediaProbe::Probe(cache.ffmpegToolsRoot, path, snapshot, kProbeTimeout, nullptr);
    // A failed probe gives 0.0 rather than nothing, which lets the caller cache it. 2500 ms
    // becomes 2.5.
    return probed.Succeeded() ? static_cast<double>(snapshot.durationMilliseconds) / 1000.0 : 0.0;
}

std::uint32_t ResolveClipDuration(ProbeCache& cache, const Core::SourceDefinitionRecord& source)
{
    if (IsBoolean(source, L"isLocalFile", false) || Core::SourceSettingText(source, L"inputMode") == L"Network")
    {
        return 0;
    }
    const std::wstring_view filePath = Core::SourceSettingText(source, L"filePath");
    if (filePath.empty())
    {
        return 0;
    }
    const fs::path path = Core::Paths::FromWideText(filePath);

    // The error_code overloads turn a missing or unreadable file into 0 without an exception.
    std::error_code error;
    const fs::file_time_type lastWriteTime = fs::last_write_time(path, error);
    if (error)
    {
        return 0;
    }
    const std::uintmax_t fileSize = fs::file_size(path, error);
    if (error)
    {
        return 0;
    }

    double duration = 0.0;
    const auto cached = cache.entries.find(path);
    if (cached != cache.entries.end() && cached->second.lastWriteTime == lastWriteTime &&
        cached->second.fileSize == fileSize)
    {
        duration = cached->second.durationSeconds;
    }
    else
    {
        const std::optional<double> probed = ProbeDuration(cache, path);
        if (!probed)
        {
            return 0;
        }
        // Checked before the insert, so the map never exceeds 128 entries. At the limit, replacing
        // a changed file's entry empties the map as well.
        if (cache.entries.size() >= kCacheLimit)
        {
            cache.entries.clear();
        }
        duration = *probed;
        cache.entries.insert_or_assign(path, ProbeCache::Entry{lastWriteTime, fileSize, duration});
    }

    if (IsBoolean(source, L"isPlayOnlyMarkedArea", true))
    {
        const double markIn = ReadNumber(source, L"markInSeconds", 0.0);
        const double markOut = ReadNumber(source, L"markOutSeconds", 0.0);
        // Both marks at 0 mean that none are set, and the whole file counts.
        if (markIn != 0.0 || markOut != 0.0)
        {
            // With a 60 s file, mark in 10 and mark out 90, this is min(90, 60) - max(10, 0) = 50
            // s.
            duration = std::min(markOut, duration) - std::max(markIn, 0.0);
        }
    }
    const double speed = ReadNumber(source, L"speedPercent", 100.0);
    // Also ends the cached failures, whose duration is 0, and marks that leave nothing to play.
    if (!std::isfinite(duration) || duration <= 0.0 || !std::isfinite(speed) || speed <= 0.0)
    {
        return 0;
    }
    // Seconds times 1000, divided by speed / 100. 10 s at 200 percent gives 5000 ms; fractions
    // round up.
    const double milliseconds = std::ceil(duration * 100000.0 / speed);
    // Written as a negation so that a NaN would be refused too. Infinity also fails, so the cast
    // below gets a value that fits 32 bits.
    if (!(milliseconds <= kLongestMilliseconds))
    {
        return 0;
    }
    return static_cast<std::uint32_t>(std::max(milliseconds, kShortestMilliseconds));
}

} // namespace

std::function<std::uint32_t(const Core::SourceDefinitionRecord&)> MakeClipDurationResolver()
{
    auto cache = std::make_shared<ProbeCache>();
    return [cache](const Core::SourceDefinitionRecord& source) -> std::uint32_t
    {
        try
        {
            return ResolveClipDuration(*cache, source);
        }
        catch (const std::exception&)
        {
            // A path the file system cannot name or a payload root the loader cannot
            // tell: unknown, like every other failure.
            return 0;
        }
    };
}

} // namespace Orvex::Native::Runtime
