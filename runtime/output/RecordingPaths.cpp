/*
 * Chooses the files that recordings and broadcast backups write, and works out the buffer and stop
 * time a delayed broadcast needs. Recording names are tried with rising ordinals against the
 * reserved paths, the chunk series in the folder and the files on disk; backup names get a token
 * of time, process id and a process-wide counter instead. The Prepare functions rebuild a
 * configuration from a session snapshot, compose the path and store it back in the snapshot. An
 * empty path means that no name could be had.
 */
#include "runtime/output/RecordingPaths.h"

#include "foundation/platform/TimeFacts.h"
#include "foundation/text/CodePointCase.h"
#include "foundation/text/Paths.h"
#include "runtime/output/OutputText.h"
#include "runtime/output/RecordingFileNames.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <set>
#include <system_error>
#include <unistd.h>

namespace Orvex::Native::Output
{
namespace
{

namespace fs = std::filesystem;
using Core::Paths::FromWideText;
using Core::Paths::ToWideText;

constexpr std::uint32_t LastOrdinal = 9999;
constexpr std::wstring_view DefaultBackupTemplate = L"%CCYY-%MM-%DD_%hh-%mm-%ss_$destination_$ordinal";

// Shared by every backup of the process; the atomic increment gives each composed path its own
// number, even from several threads.
std::atomic<std::uint64_t> BackupOrdinal{1};

// Converts to the std::tm conventions that ComposeRecordingFileName undoes: 2025 is stored as 125
// and January as 0. If the local time cannot be had, the fields stay zero.
std::tm LocalTimeNow()
{
    std::tm time{};
    Platform::Foundation::LocalCalendarTime now;
    if (Platform::Foundation::TryGetLocalCalendarTime(now))
    {
        time.tm_year = now.year - 1900;
        time.tm_mon = now.month - 1;
        time.tm_mday = now.day;
        time.tm_hour = now.hour;
        time.tm_min = now.minute;
        time.tm_sec = now.second;
        time.tm_wday = now.weekday;
    }
    return time;
}

std::wstring Lower(std::wstring_view text)
{
    return Core::Text::LowerCodePoints(text);
}

// parent / (stem + suffix + extension)
fs::path WithStemSuffix(const fs::path& path, std::wstring_view suffix)
{
    // "/rec/take.mkv" with "_2" gives "/rec/take_2.mkv".
    return path.parent_path() /
           FromWideText(ToWideText(path.stem()) + std::wstring(suffix) + ToWideText(path.extension()));
}

// Unreadable is kept apart from Taken because another ordinal helps against a taken name but not
// against a folder that cannot be examined.
enum class FileState
{
    Free,
    Taken,
    Unreadable,
};

// A path that a running output writes, or (unless overwriting) one that exists.
FileState CheckFile(const fs::path& path, const ReservedOutputPaths* reserved, bool mayOverwrite)
{
    // This comes before the overwrite test: leave to overwrite covers old files, not one that a
    // running output is writing.
    if (IsReservedRecordingPath(reserved, path))
    {
        return FileState::Taken;
    }
    if (mayOverwrite)
    {
        return FileState::Free;
    }
    std::error_code error;
    // The link itself is examined, not its target, so a dangling link still counts as taken. A
    // missing file may also be reported through `error`, which is why that one code is no failure.
    const fs::file_status status = fs::symlink_status(path, error);
    if (error && error != std::errc::no_such_file_or_directory)
    {
        return FileState::Unreadable;
    }
    return fs::exists(status) ? FileState::Taken : FileState::Free;
}

// Five digits at least, matching the padding of RecordingChunkPathAt; chunk 100000 has six and
// still counts.
bool IsChunkNumber(std::wstring_view digits)
{
    if (digits.size() < 5)
    {
        return false;
    }
    for (const wchar_t c : digits)
    {
        if (c < L'0' || c > L'9')
        {
            return false;
        }
    }
    return true;
}

// The series of chunk files in `folder` as keys "<lowered stem before the number><ext>";
// false when the folder exists but cannot be read.
bool CollectChunkSeries(const fs::path& folder, std::set<std::wstring>& series)
{
    std::error_code error;
    fs::directory_iterator it(folder, error);
    // A folder that does not exist yet holds no series, so it counts as read and leaves the set
    // empty.
    if (error)
    {
        return error == std::errc::no_such_file_or_directory;
    }
    for (const fs::directory_iterator end; it != end; it.increment(error))
    {
        if (error)
        {
            return false;
        }
        const fs::path& entry = it->path();
        const std::wstring stem = Lower(ToWideText(entry.stem()));
        // The last dash is the one before the chunk number; earlier dashes belong to the name.
        // "Take-A-00012.MKV" gives the key "take-a.mkv", and all chunks of a series fall together
        // in the set.
        const std::size_t dash = stem.rfind(L'-');
        if (dash != std::wstring::npos && IsChunkNumber(std::wstring_view(stem).substr(dash + 1)))
        {
            series.insert(stem.substr(0, dash) + Lower(ToWideText(entry.extension())));
        }
    }
    // A failed increment can end the loop before the test in its body runs, so the error is looked
    // at once more.
    return !error;
}

std::uint64_t UnixMilliseconds()
{
    using namespace std::chrono;
    return static_cast<std::uint64_t>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

} // namespace

// Gives the word without a dot: ".MKV" becomes "mkv" and "m2ts" becomes "ts". Empty stays empty,
// so IsSupportedBroadcastBackupFormat refuses it, whereas RecordingExtensionFor would turn it into
// ".mkv".
std::wstring NormalizeBroadcastBackupFormat(std::wstring_view format)
{
    std::wstring word = Lower(format);
    if (!word.empty() && word.front() == L'.')
    {
        word.erase(0, 1);
    }
    if (word == L"matroska")
    {
        return L"mkv";
    }
    if (word == L"mpegts" || word == L"m2ts")
    {
        return L"ts";
    }
    return word;
}

bool IsSupportedBroadcastBackupFormat(std::wstring_view format)
{
    const std::wstring word = NormalizeBroadcastBackupFormat(format);
    return word == L"mkv" || word == L"mp4" || word == L"mov" || word == L"ts";
}

bool BroadcastBackupPathIsReserved(const fs::path& path, const ReservedOutputPaths* reserved)
{
    return IsReservedRecordingPath(reserved, path);
}

fs::path ComposeRecordingChunkPathPattern(const fs::path& path)
{
    return WithStemSuffix(path, L"-{chunk}");
}

fs::path RecordingChunkPathAt(const fs::path& pattern, std::uint64_t chunk)
{
    // Chunk 7 becomes "00007"; numbers above 99999 keep all their digits.
    std::wstring number = std::to_wstring(chunk);
    if (number.size() < 5)
    {
        number.insert(0, 5 - number.size(), L'0');
    }
    std::wstring text = ToWideText(pattern);
    ReplaceAll(text, L"{chunk}", number);
    return FromWideText(text);
}

// A configured path comes back as it is, with no look at the disk or the reserved list. Otherwise
// the result is the name without a chunk number, even when chunked; the caller derives the first
// chunk from it. Empty when the folder or a file cannot be examined, or when all ordinals are
// taken.
fs::path ComposeRecordingOutputPath(const RecordingSessionConfig& config, const ReservedOutputPaths* reserved)
{
    if (!config.outputPath.empty())
    {
        return config.outputPath;
    }
    // The conditional makes a temporary string, which this const reference keeps alive to the end
    // of the function.
    const std::wstring& pattern =
        config.fileNameTemplate.empty() ? std::wstring(DefaultRecordingFileNameTemplate) : config.fileNameTemplate;
    const bool numbered = pattern.find(L"$ordinal") != std::wstring::npos;
    // Read once, so all candidates carry the same time and differ by their ordinal alone.
    const std::tm time = LocalTimeNow();
    const bool chunked = config.segmentationMode == 1;
    std::set<std::wstring> series;
    if (chunked && !CollectChunkSeries(config.outputFolder, series))
    {
        return {};
    }
    // Overwriting is ignored for chunks, since a new series could otherwise replace part of an old
    // one and mix with the rest.
    const bool mayOverwrite = config.overwriteIfFileExists && !chunked;
    for (std::uint32_t ordinal = 1; ordinal <= LastOrdinal; ++ordinal)
    {
        fs::path candidate = config.outputFolder / FromWideText(ComposeRecordingFileName(config, time, ordinal));
        // Without $ordinal in the template every round would give the same name, so the number is
        // added from the second round on: "a.mkv", "a_2.mkv", "a_3.mkv".
        if (ordinal >= 2 && !numbered)
        {
            candidate = WithStemSuffix(candidate, L"_" + std::to_wstring(ordinal));
        }
        const fs::path first =
            chunked ? RecordingChunkPathAt(ComposeRecordingChunkPathPattern(candidate), 1) : candidate;
        // The lowered file name has the form of the series keys, so a series blocks its name even
        // when its first chunk has been deleted.
        if (series.contains(Lower(ToWideText(candidate.filename()))) || IsReservedRecordingPath(reserved, first))
        {
            continue;
        }
        // The files this recording may write: the main one, the wave file beside raw video and the
        // remuxed MP4. One taken companion rejects the whole candidate. Entries past `count` are
        // empty and not examined.
        std::array<fs::path, 3> companions{first};
        std::size_t count = 1;
        if (config.recordAudio && IsRawVideoRecordingPath(first))
        {
            companions[count++] = ComposeRecordingSidecarAudioPath(first);
        }
        if (config.automaticallyRemuxToMp4)
        {
            fs::path remuxed = first;
            remuxed.replace_extension(".mp4");
            // A recording that is already ".mp4" has no separate remuxed file.
            if (remuxed != first)
            {
                companions[count++] = remuxed;
            }
        }
        bool taken = false;
        for (std::size_t i = 0; i < count && !taken; ++i)
        {
            // The first file was tested against the reserved list above, so only its companions
            // need the list here.
            const FileState state = CheckFile(companions[i], i == 0 ? nullptr : reserved, mayOverwrite);
            if (state == FileState::Unreadable)
            {
                return {};
            }
            taken = state == FileState::Taken;
        }
        if (!taken)
        {
            return candidate;
        }
    }
    return {};
}

// Unlike a recording's name, this one is not tested against the disk; the token is what sets it
// apart from earlier files. A configured path is returned untouched.
fs::path ComposeBroadcastBackupOutputPath(const StreamingSessionConfig& config, const ReservedOutputPaths* reserved)
{
    if (!config.backupOutputPath.empty())
    {
        return config.backupOutputPath;
    }
    const std::wstring extension = RecordingExtensionFor(config.backupRecordingFormat);
    // fetch_add returns the value before the increment. A token reads like "1700000000000_4242_7":
    // milliseconds, process id, ordinal.
    const std::uint64_t ordinal = BackupOrdinal.fetch_add(1);
    const std::wstring token =
        std::to_wstring(UnixMilliseconds()) + L"_" + std::to_wstring(::getpid()) + L"_" + std::to_wstring(ordinal);
    fs::path path;
    if (config.backupAutomaticFileName)
    {
        RecordingSessionConfig recording;
        recording.outputFolder = config.backupFolder;
        recording.destinationName =
            config.backupDestinationName.empty() ? L"Broadcast Backup" : config.backupDestinationName;
        // The layout opens the name as it does for every recording.
        recording.layoutName = config.backupLayoutName;
        recording.recordingFormat = NormalizeBroadcastBackupFormat(config.backupRecordingFormat);
        recording.fileNameTemplate =
            config.backupFileNameTemplate.empty() ? std::wstring(DefaultBackupTemplate) : config.backupFileNameTemplate;
        const std::wstring name =
            ComposeRecordingFileName(recording, LocalTimeNow(), static_cast<std::uint32_t>(BackupOrdinal.load()));
        // The composed name already ends in an extension; taking its stem lets the token go in
        // front of the extension.
        path = config.backupFolder / FromWideText(ToWideText(FromWideText(name).stem()) + L"_" + token + extension);
    }
    else
    {
        std::wstring base = SanitizeFileName(
            config.backupFileNameTemplate.empty() ? L"Broadcast Backup" : config.backupFileNameTemplate, false);
        const fs::path basePath = FromWideText(base);
        // A typed "Show.MKV" for an mkv backup loses its ending here, so that the extension does
        // not appear twice.
        if (Lower(ToWideText(basePath.extension())) == extension)
        {
            base = ToWideText(basePath.stem());
        }
        const std::wstring label =
            SanitizeFileName(config.backupLayoutName.empty() ? L"Layout" : config.backupLayoutName, false);
        path = config.backupFolder / FromWideText(label + L" - " + base + L"_" + token + extension);
    }
    if (!BroadcastBackupPathIsReserved(path, reserved))
    {
        return path;
    }
    // Numbers are added to the first path's stem each time, so the suffixes do not pile up: "_2",
    // then "_3".
    for (std::uint32_t n = 2; n <= LastOrdinal; ++n)
    {
        fs::path candidate =
            path.parent_path() / FromWideText(ToWideText(path.stem()) + L"_" + std::to_wstring(n) + extension);
        if (!BroadcastBackupPathIsReserved(candidate, reserved))
        {
            return candidate;
        }
    }
    return {};
}

// Composes a fresh name at each start unless the caller configured a path. The snapshot is written
// only after the checks, so a refused start leaves its earlier paths in place.
OutputResult PrepareRecordingForStart(OutputSessionSnapshot& snapshot, const ReservedOutputPaths& reserved)
{
    RecordingSessionConfig config;
    config.sessionId = snapshot.sessionId;
    // The path as the caller configured it: the snapshot's outputPath already names the
    // first file of an earlier start (a chunk file when chunked).
    config.outputPath = snapshot.requestedOutputPath;
    config.outputFolder = snapshot.outputFolder;
    config.destinationName = snapshot.destinationName;
    config.layoutName = snapshot.layoutName;
    config.recordingFormat = snapshot.recordingFormat;
    config.fileNameTemplate = snapshot.fileNameTemplate;
    config.generateFileNameWithoutSpace = snapshot.generateFileNameWithoutSpace;
    config.overwriteIfFileExists = snapshot.overwriteIfFileExists;
    config.segmentationMode = snapshot.segmentationMode;
    config.recordAudio = snapshot.recordAudio;
    config.automaticallyRemuxToMp4 = snapshot.automaticallyRemuxToMp4;
    const fs::path path = ComposeRecordingOutputPath(config, &reserved);
    if (path.empty())
    {
        return MakeLocalizedOutputResult(OutputErrorCode::InvalidArgument,
                                         L"native.recording.start.filenameUnavailable", snapshot.sessionId);
    }
    // An empty pattern stands for an unchunked recording, here and in the snapshot's `chunked`
    // flag.
    const fs::path pattern = config.segmentationMode == 1 ? ComposeRecordingChunkPathPattern(path) : fs::path{};
    const fs::path first = pattern.empty() ? path : RecordingChunkPathAt(pattern, 1);
    // Needed for a configured path, which ComposeRecordingOutputPath returns without testing it
    // against the reserved list.
    if (BroadcastBackupPathIsReserved(first, &reserved))
    {
        return MakeLocalizedOutputResult(OutputErrorCode::InvalidState, L"native.recording.start.targetInUse",
                                         snapshot.sessionId);
    }
    snapshot.outputPath = first;
    snapshot.chunkPathPattern = pattern;
    snapshot.chunked = !pattern.empty();
    snapshot.currentChunkNumber = 0;
    return OkOutputResult();
}

void PrepareBroadcastBackupForStartInternal(OutputSessionSnapshot& snapshot, const ReservedOutputPaths* reserved)
{
    // Without a backup only the stop rule is refreshed: a delayed stream still needs longer to
    // end.
    if (snapshot.kind != OutputDestinationKind::Streaming || !snapshot.broadcastBackupEnabled)
    {
        snapshot.extendedStopRequired = snapshot.streamDelayEnabled;
        return;
    }
    StreamingSessionConfig config;
    config.backupRecordingEnabled = true;
    config.backupFolder = snapshot.broadcastBackupFolder;
    config.backupRecordingFormat = snapshot.broadcastBackupFormat;
    config.backupFileNameTemplate = snapshot.broadcastBackupFileNameTemplate;
    config.backupAutomaticFileName = snapshot.broadcastBackupAutomaticFileName;
    config.backupSegmentationMode = snapshot.broadcastBackupSegmentationMode;
    config.backupChunkDurationMinutes = snapshot.broadcastBackupChunkDurationMinutes;
    config.backupDestinationName = snapshot.broadcastDestinationName;
    config.backupLayoutName = snapshot.broadcastLayoutName;
    snapshot.broadcastBackupOutputPath = ComposeBroadcastBackupOutputPath(config, reserved);
    snapshot.broadcastBackupChunkPathPattern =
        config.backupSegmentationMode == 1 ? ComposeRecordingChunkPathPattern(snapshot.broadcastBackupOutputPath)
                                           : fs::path{};
    snapshot.broadcastBackupRecording = true;
    // Removes the message of an earlier start, so that a warning shown afterwards belongs to this
    // one.
    snapshot.statusMessage.clear();
    snapshot.statusMessageId.clear();
    const fs::path& path = snapshot.broadcastBackupOutputPath;
    if (path.parent_path().empty() || !path.is_absolute())
    {
        // The broadcast goes on without its backup; the snapshot says why.
        snapshot.broadcastBackupRecording = false;
        snapshot.statusMessage = L"Broadcast will continue, but its backup recording folder is unavailable.";
        snapshot.statusMessageId = L"native.03eb859dc54348c0";
    }
    // Worked out last, because an unavailable folder has just switched the backup off and then
    // only the delay can call for the longer stop.
    snapshot.extendedStopRequired = snapshot.streamDelayEnabled || snapshot.broadcastBackupRecording;
}

void PrepareBroadcastBackupForStart(OutputSessionSnapshot& snapshot)
{
    PrepareBroadcastBackupForStartInternal(snapshot, nullptr);
}

// Normalizes the format even when backups are off, then checks the settings and stores the
// composed path in the configuration. A second call with that configuration keeps the stored path,
// since a path that is set is returned as it is.
OutputResult ResolveBroadcastBackupTarget(StreamingSessionConfig& config)
{
    config.backupRecordingFormat = NormalizeBroadcastBackupFormat(config.backupRecordingFormat);
    if (!config.backupRecordingEnabled)
    {
        return OkOutputResult();
    }
    const auto fail = [&config](std::wstring_view key)
    { return MakeLocalizedOutputResult(OutputErrorCode::InvalidArgument, key, config.sessionId); };
    if (!IsSupportedBroadcastBackupFormat(config.backupRecordingFormat))
    {
        return fail(L"native.8c22b3682516f779");
    }
    if (config.backupFolder.empty() && config.backupOutputPath.empty())
    {
        return fail(L"native.8b9c7e614188dce6");
    }
    // A blank template is refused whether or not automatic naming is on.
    if (IsBlank(config.backupFileNameTemplate))
    {
        return fail(L"native.04e6916e37ea5b7b");
    }
    if (config.backupSegmentationMode == 1)
    {
        constexpr std::array<std::uint32_t, 8> Durations = {1, 2, 3, 4, 5, 10, 15, 30};
        if (std::find(Durations.begin(), Durations.end(), config.backupChunkDurationMinutes) == Durations.end())
        {
            return fail(L"native.519030ddb832d18a");
        }
    }
    config.backupOutputPath = ComposeBroadcastBackupOutputPath(config, nullptr);
    if (config.backupOutputPath.empty() || !config.backupOutputPath.has_root_directory())
    {
        return fail(L"native.OutputCoordinator.e6cbfa625c47");
    }
    // Mostly matters for a path the user configured: "/rec/show.mov" with the format "mkv" is
    // refused.
    if (Lower(ToWideText(config.backupOutputPath.extension())) != RecordingExtensionFor(config.backupRecordingFormat))
    {
        return fail(L"native.a043e8ffeff38322");
    }
    return OkOutputResult();
}

// Sizes the buffer for the longest time a stream may have to be held: all connection attempts, the
// pauses between them and the delay itself. `plan` is written on success only.
bool CalculateBroadcastDelayBudget(const StreamingSessionConfig& config, BroadcastDelayBufferPlan& plan) noexcept
{
    using U = std::uint64_t;
    const OutputRenderProfileConfig& profile = config.renderProfile;
    bool ok = true;
    // Each helper clears `ok` on overflow and later calls then give 0, so a whole chain can be
    // computed first and tested once.
    const auto add = [&ok](U a, U b)
    {
        U out = 0;
        ok = ok && !__builtin_add_overflow(a, b, &out);
        return out;
    };
    const auto mul = [&ok](U a, U b)
    {
        U out = 0;
        ok = ok && !__builtin_mul_overflow(a, b, &out);
        return out;
    };
    // The remainder decides the rounding, because adding b - 1 first could overflow. `b` must not
    // be 0, hence the denominator test below.
    const auto ceilDiv = [&](U a, U b) { return a / b + (a % b != 0 ? 1 : 0); };
    const U kbps = add(profile.videoBitrateKbps, config.includeAudio ? profile.audioBitrateKbps : 0);
    if (kbps == 0 || config.frameRateDenominator == 0)
    {
        return false;
    }
    const U retries = config.reconnectPolicy.maximumRetries;
    const U connect = std::max<U>(config.networkConnectTimeoutMs, 15'000);
    // With 3 retries, a 15,000 ms connect time, 2,000 ms pauses and a 10,000 ms delay: 4 × 15,000
    // + 3 × 2,000 + 10,000 = 76,000 ms.
    const U window =
        add(add(mul(retries + 1, connect), mul(retries, config.reconnectPolicy.retryDelayMs)), config.streamDelayMs);
    // One kilobit per second is 125 bytes per second: 6,160 kbps gives 770,000, and the 76,000 ms
    // above then need 58,520,000 bytes.
    const U bytesPerSecond = mul(kbps, 125);
    const U windowBytes = ceilDiv(mul(window, bytesPerSecond), 1000);
    // Intervals of 0, 1 and 2 seconds all count as 2.
    const U keyframe = profile.keyframeIntervalSeconds < 3 ? 2 : profile.keyframeIntervalSeconds;
    const U reserveBytes = mul(bytesPerSecond, keyframe);
    // Below 2^63 the reserve can be doubled in the next step without overflow.
    if (!ok || reserveBytes >= (U{1} << 63))
    {
        return false;
    }
    // The window, half of it again and two key-frame reserves: 58,520,000 + 29,260,000 + 2 ×
    // 1,540,000 = 90,860,000 bytes.
    const U byteBudget = add(add(windowBytes, ceilDiv(windowBytes, 2)), mul(2, reserveBytes));
    // Video frames plus audio blocks of 480 samples plus 8 spare: 60 fps with 48,000 Hz gives 60 +
    // 100 + 8 = 168 a second, so 76,000 ms come to 12,768 items.
    const U itemsPerSecond = add(add(ceilDiv(config.frameRateNumerator, config.frameRateDenominator),
                                     config.includeAudio ? ceilDiv(profile.audioSampleRate, 480) : 0),
                                 8);
    const U windowItems = ceilDiv(mul(window, itemsPerSecond), 1000);
    const U reserveItems = mul(itemsPerSecond, keyframe);
    const U itemBudget = add(add(windowItems, mul(2, reserveItems)), 64);
    // The byte limit plus the 8,388,608 added below is exactly 512 MiB. The item limit also keeps
    // the cast to 32 bits exact.
    if (!ok || byteBudget > 528'482'304 || itemBudget > 131'072)
    {
        return false;
    }
    plan.byteCapacity = byteBudget + 8'388'608;
    plan.itemCapacity = static_cast<std::uint32_t>(itemBudget);
    return true;
}

OutputResult ResolveBroadcastDelayBufferPlan(const StreamingSessionConfig& config, BroadcastDelayBufferPlan& plan)
{
    // Cleared first, so a disabled delay and every refusal leave an empty plan.
    plan = {};
    if (!config.streamDelayEnabled)
    {
        return OkOutputResult();
    }
    if (config.streamDelayMs < 1'000 || config.streamDelayMs > 300'000)
    {
        return MakeLocalizedOutputResult(OutputErrorCode::InvalidArgument, L"native.OutputCoordinator.f2fa48d17302",
                                         config.sessionId);
    }
    const OutputRenderProfileConfig& profile = config.renderProfile;
    // Stricter than the sum tested in CalculateBroadcastDelayBudget: each stream that is sent
    // needs its own rate, or the missing one would go uncounted.
    if (profile.videoBitrateKbps == 0 || (config.includeAudio && profile.audioBitrateKbps == 0))
    {
        return MakeLocalizedOutputResult(OutputErrorCode::InvalidArgument, L"native.67d3de4de2b3a87f",
                                         config.sessionId);
    }
    BroadcastDelayBufferPlan budget;
    if (!CalculateBroadcastDelayBudget(config, budget))
    {
        return MakeLocalizedOutputResult(OutputErrorCode::Unsupported, L"native.e1dab90586bfd3ff", config.sessionId);
    }
    plan = budget;
    return OkOutputResult();
}

// Lengthens the stop time of a stream with a delay or a backup and never shortens it; a request of
// 0 or less is returned unchanged. With 3 retries, 15,000 ms to connect, 2,000 ms pauses and a
// 10,000 ms delay, a request of 10,000 becomes 66,000 + 10,000 + 15,000 = 91,000 ms.
std::int64_t BroadcastGracefulStopTimeout(const OutputSessionSnapshot& snapshot, std::int64_t requestedMs) noexcept
{
    if (requestedMs <= 0 || snapshot.kind != OutputDestinationKind::Streaming || !snapshot.extendedStopRequired)
    {
        return requestedMs;
    }
    constexpr std::uint64_t Cap = 300'000;
    const std::uint64_t retries = snapshot.reconnectMaximumAttempts;
    const std::uint64_t connect = std::max<std::uint64_t>(snapshot.networkConnectTimeoutMs, 15'000);
    std::uint64_t first = 0;
    std::uint64_t second = 0;
    std::uint64_t window = 0;
    // An overflow in any step is treated like a window that is too long, and both end at the cap.
    if (__builtin_mul_overflow(retries + 1, connect, &first) ||
        __builtin_mul_overflow(retries, std::uint64_t{snapshot.reconnectRetryDelayMs}, &second) ||
        __builtin_add_overflow(first, second, &window) || window > Cap)
    {
        window = Cap;
    }
    // The delay and the last 15 seconds come on top of the cap, so the result can exceed 300,000
    // ms.
    const auto extended = static_cast<std::int64_t>(window + snapshot.streamDelayMs + 15'000);
    return std::max(requestedMs, extended);
}

} // namespace Orvex::Native::Output
