/*
 * Decides whether a recording run may start, where it records and whether its storage has enough
 * free space. Validation reads the configuration first and looks at the disk last, when
 * ValidateInput tests the storage folders. The folder choice and the free space test both depend
 * on the kind: instant replay works under the recording folder alone, while the replay buffer can
 * spread over one folder per input. No state is kept between calls.
 */
#include "runtime/replay/ReplayBufferConfig.h"

#include "runtime/replay/ReplayAudioSelection.h"
#include "runtime/replay/ReplayFolders.h"

#include <algorithm>
#include <cwctype>
#include <limits>
#include <set>
#include <string>
#include <system_error>

namespace Orvex::Native::Replay
{
namespace
{

ReplayResult Refused(ReplayErrorCode code, std::wstring_view key, std::uint32_t nativeError = 0)
{
    return MakeLocalizedReplayResult(code, key, {}, nativeError);
}

// The caller passes one set for the whole input list, which is how a slot repeated by a later
// input is noticed.
ReplayResult ValidateInput(const ReplayCaptureInputSlot& input, std::set<std::uint32_t>& seen)
{
    // Slot 0 stands for the program input, so a configured input may not claim it.
    if (input.slot == 0 || input.visualFeed.kind == 0)
    {
        return Refused(ReplayErrorCode::InvalidArgument, L"native.3304d539e3f8381b");
    }
    if (!seen.insert(input.slot).second)
    {
        return Refused(ReplayErrorCode::InvalidArgument, L"native.ReplayBufferSession.d867c49ab543");
    }
    const ReplayCaptureAudioRoute& route = input.audioRoute;
    if (route.routeKind > 2)
    {
        return Refused(ReplayErrorCode::InvalidArgument, L"native.f63cc7141f1ae651");
    }
    // The bus number matters for kind 2 alone; with the other kinds it is not looked at.
    if (route.routeKind == 2 && route.busIndex > 8)
    {
        return Refused(ReplayErrorCode::InvalidArgument, L"native.ReplayBufferSession.c465c0b432a4");
    }
    // A route of kind 0 that still lists sources contradicts itself and is refused. Kind 1 with an
    // empty list passes.
    if (route.routeKind == 0 && !route.audioSourceIds.empty())
    {
        return Refused(ReplayErrorCode::InvalidArgument, L"native.ReplayBufferSession.96f33ca9b96c");
    }
    if (!input.storageFolder.empty())
    {
        std::error_code error;
        // A path without a root directory fails before the disk is asked, so the native error is
        // then 0. The error_code overload keeps is_directory from throwing.
        if (!input.storageFolder.has_root_directory() || !std::filesystem::is_directory(input.storageFolder, error))
        {
            return Refused(ReplayErrorCode::InvalidArgument, L"native.c0d8e68f16f942d2",
                           static_cast<std::uint32_t>(error.value()));
        }
    }
    return OkReplayResult();
}

// A folder and its subfolder pass in one direction but not in both, so they count as two places.
bool SamePlace(const std::filesystem::path& a, const std::filesystem::path& b)
{
    return IsReplayPathWithin(a, b) && IsReplayPathWithin(b, a);
}

} // namespace

ReplayResult ValidateReplayBufferConfig(const ReplayBufferConfig& config, bool started, bool hasAudioGraph)
{
    constexpr ReplayErrorCode invalid = ReplayErrorCode::InvalidArgument;
    if (!started)
    {
        return Refused(ReplayErrorCode::InvalidState, L"native.9ff6cdeec8a0a94f");
    }
    if (config.sessionName.empty())
    {
        return Refused(invalid, L"native.bc4cff3cbe68e87e");
    }
    if (config.kind != kReplayBufferKind && config.kind != kInstantReplayKind)
    {
        return Refused(invalid, L"native.62db9b0ef34f454f");
    }
    if (config.recordingFolder.empty())
    {
        return Refused(invalid, L"native.057238a7e0081bf9");
    }
    if (config.width < 1 || config.width > 8192 || config.height < 1 || config.height > 8192)
    {
        return Refused(invalid, L"native.83c6654c8e9b9749");
    }
    if (config.fpsNumerator == 0 || config.fpsDenominator == 0)
    {
        return Refused(invalid, L"native.d287acee3d91f4b8");
    }
    if (config.quality != 1 && config.quality != 2)
    {
        return Refused(invalid, L"native.13e664e736655568");
    }
    // Retention is bounded for instant replay alone: 86,400 seconds passes and 86,401 fails.
    if (config.kind == kInstantReplayKind && config.retentionSeconds > kInstantReplayMaximumRetentionSeconds)
    {
        return Refused(invalid, L"native.c79882bf6f6794ad");
    }
    if (config.mediaFileDurationSeconds < 1 || config.mediaFileDurationSeconds > 3600)
    {
        return Refused(invalid, L"native.00966edc07e267fd");
    }
    if (config.recordingBufferSeconds < 1 || config.recordingBufferSeconds > 30)
    {
        return Refused(invalid, L"native.6d673e53ba6bb10b");
    }
    if (config.maxBytes < kReplayMinimumMaxBytes || config.maxBytes > kReplayMaximumMaxBytes)
    {
        return Refused(invalid, L"native.41e368bcc7d16cf5");
    }
    if (config.estimatedBytesPerSecond == 0)
    {
        return Refused(invalid, L"native.897972f6f92bc7cf");
    }
    if (config.lowDiskReserveBytes > kReplayMaximumMaxBytes)
    {
        return Refused(invalid, L"native.7a9eee48d0a60fd9");
    }
    if (config.recordingFeed.kind == 0)
    {
        return Refused(invalid, L"native.3eb165950b4ba6e3");
    }
    if (config.inputs.empty() && !config.allowProgramOnly)
    {
        return Refused(invalid, L"native.3d303bd0426d0e3e");
    }
    if (config.recordAudio && !hasAudioGraph)
    {
        return Refused(ReplayErrorCode::InvalidState, L"native.7454ef164130ed80");
    }
    // The parse serves as a syntax test; the route itself is not used afterwards.
    ReplayPlaybackAudioRoute route;
    if (!TryParseReplayPlaybackAudioSelection(config.settings.playbackAudioSource, route))
    {
        return Refused(invalid, L"native.ReplayBufferSession.c4b53ae678e7");
    }
    std::uint32_t primary = 0;
    std::uint32_t secondary = 0;
    // The primary bus is parsed first, so the comparison with the secondary always sees a valid
    // number. An empty secondary means there is none; "AudioBus:2" for both is refused.
    if (!TryParseReplayAudioBusSelection(config.settings.masterAudioPrimaryBus, primary) ||
        (!config.settings.masterAudioSecondaryBus.empty() &&
         (!TryParseReplayAudioBusSelection(config.settings.masterAudioSecondaryBus, secondary) ||
          secondary == primary)))
    {
        return Refused(invalid, L"native.ReplayBufferSession.65b3573a0502");
    }
    if (config.inputs.size() > kReplayMaximumInputs)
    {
        return Refused(invalid, L"replay.inputs.invalid.ReplayBufferSession1");
    }
    std::set<std::uint32_t> seen;
    for (const ReplayCaptureInputSlot& input : config.inputs)
    {
        if (ReplayResult refused = ValidateInput(input, seen); refused.Failed())
        {
            return refused;
        }
    }
    return OkReplayResult();
}

std::wstring ReplayFolderNameOf(std::wstring_view text)
{
    std::wstring name;
    name.reserve(text.size());
    // One character in gives one character out, so "Cam 1/A" becomes "Cam_1_A". Separators and
    // dots are replaced too, which keeps the result a single folder: ".." becomes "__". Different
    // names can meet, as "A B" and "A_B" do.
    for (const wchar_t c : text)
    {
        // Only ASCII letters and digits count: the process locale never decides a
        // folder name.
        const bool kept =
            (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'-' || c == L'_';
        name.push_back(kept ? c : L'_');
    }
    if (name.empty())
    {
        name = L"default";
    }
    return name;
}

std::filesystem::path ReplayBufferSessionFolder(const ReplayBufferConfig& config, std::int64_t unixMilliseconds)
{
    if (config.kind != kInstantReplayKind)
    {
        return config.recordingFolder;
    }
    // Session "Game 1" at 5000 ms gives buffers/Game_1/5000. The time part separates runs whose
    // session names map to the same folder name.
    return config.recordingFolder / "buffers" / ReplayFolderNameOf(config.sessionName) /
           std::to_string(unixMilliseconds);
}

// A folder that cannot be measured counts as low, so a caller has to look at errorCode to tell the
// two cases apart. In that case availableBytes is not written.
bool ReplayStorageIsLow(const ReplayBufferConfig& config, std::uint64_t reserveBytes, std::uint64_t* availableBytes,
                        unsigned& errorCode)
{
    errorCode = 0;
    std::vector<std::filesystem::path> folders;
    if (config.kind == kReplayBufferKind)
    {
        for (const ReplayCaptureInputSlot& input : config.inputs)
        {
            const std::filesystem::path& folder =
                input.storageFolder.empty() ? config.recordingFolder : input.storageFolder;
            // Inputs that share a folder are measured once, and an input with no folder at all
            // adds nothing.
            if (folder.empty() ||
                std::any_of(folders.begin(), folders.end(),
                            [&](const std::filesystem::path& listed) { return SamePlace(listed, folder); }))
            {
                continue;
            }
            folders.push_back(folder);
        }
    }
    // Reached by instant replay and by a replay buffer whose inputs named no folder, such as a run
    // that records the program alone.
    if (folders.empty())
    {
        folders.push_back(config.recordingFolder);
    }
    // Starting at the largest value lets the first measurement replace it.
    std::uint64_t smallest = std::numeric_limits<std::uint64_t>::max();
    bool measured = false;
    for (const std::filesystem::path& folder : folders)
    {
        std::error_code error;
        // `available` is the space open to this user (statvfs f_bavail).
        const std::filesystem::space_info space = std::filesystem::space(folder, error);
        if (error)
        {
            errorCode = static_cast<unsigned>(error.value());
            return true;
        }
        smallest = std::min<std::uint64_t>(smallest, space.available);
        measured = true;
    }
    if (!measured)
    {
        smallest = 0;
    }
    if (availableBytes != nullptr)
    {
        *availableBytes = smallest;
    }
    // With 500 and 90 bytes free and a reserve of 100, the smallest is 90 and the result is true.
    // Exactly 100 free is still enough, and a reserve of 0 is never undercut.
    return smallest < reserveBytes;
}

} // namespace Orvex::Native::Replay
