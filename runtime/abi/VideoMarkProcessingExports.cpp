// The mark processing export: one marked range of a recorded file kept as a new file,
// or cut out with the parts before and after it joined, by stream-copy runs of the
// staged `ffmpeg`; with export settings the kept part is re-encoded through the media
// tools' plans instead. A recording still being written, and every export with
// settings, is processed in a staging folder and published only as a checked clip.

#include "runtime/abi/VideoMarkProcessing.h"

#include "foundation/core/Export.h"
#include "foundation/platform/ApplicationFolders.h"
#include "foundation/platform/ProcessIdentity.h"
#include "foundation/text/CodePointCase.h"
#include "foundation/text/Paths.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/abi/RuntimeStatus.h"
#include "runtime/media/MediaResult.h"
#include "runtime/media/MediaTrackDescriptors.h"
#include "runtime/media/ffmpeg/FfmpegMediaProbe.h"
#include "runtime/media/ffmpeg/FfmpegRuntime.h"
#include "runtime/media/payload/MediaPayloadPackages.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/MarkProcessingCommands.h"
#include "runtime/session/UiLocalization.h"
#include "tools/plan/FfmpegToolPlan.h"
#include "tools/plan/FfmpegToolProbe.h"
#include "tools/plan/ToolStatus.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <system_error>
#include <type_traits>
#include <vector>

namespace Orvex::Native::Runtime
{
namespace
{

namespace fs = std::filesystem;

// One microsecond of slack for deciding that a mark lies on the start or end of the file.
// ProcessResolved and BuildOutputMarkExportPlan must use the same value, or one would see a trim
// at an end where the other sees one in the middle.
constexpr double kEpsilon = 0.000001;
// A growing recording's clip may fall this much short of the range.
constexpr double kGrowingTolerance = 0.12;
// Limits both the search for a free output name and the search for a temporary folder, so neither
// can loop forever.
constexpr int kNameCandidates = 10'000;
// Indexed directly by the settings' container number, so the order is part of the calling
// contract. A new entry needs the limit of 3 in SettingsFit raised with it.
constexpr const wchar_t* kOutputMarkExportFormats[] = {L"mp4", L"mov", L"mkv", L"webm"};
// The settings' audio codec numbers as the tool plans number them (7 automatic, 1 none).
constexpr Tools::Media::FfmpegToolAudioCodec kOutputMarkExportAudioCodecs[] = {
    Tools::Media::FfmpegToolAudioCodec::Auto, Tools::Media::FfmpegToolAudioCodec::Aac,
    Tools::Media::FfmpegToolAudioCodec::Opus, Tools::Media::FfmpegToolAudioCodec::Mp3,
    Tools::Media::FfmpegToolAudioCodec::Pcm,  Tools::Media::FfmpegToolAudioCodec::Wma,
    Tools::Media::FfmpegToolAudioCodec::None, Tools::Media::FfmpegToolAudioCodec::Mp2};
// Stands in for an encoder mode of 0, which means the caller chose none.
constexpr std::uint32_t kDefaultEncoderMode = 4;

// The build stops here if the character type of the ABI records is ever changed from char16_t.
static_assert(std::is_same_v<OrvexRuntimeChar16, char16_t>);

OrvexRuntimeStatus Refuse(OrvexRuntimeStatusCode code, const wchar_t* key)
{
    return MakeStatus(code, UiMessage(key));
}

// Used both before the run, when the marks reach past what the recording holds so far, and after
// it, when the finished clip is too short.
OrvexRuntimeStatus StillWriting()
{
    return Refuse(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"automation.output.marking.mediaStillWriting");
}

OrvexRuntimeStatus NoValidOutput()
{
    return Refuse(ORVEX_RUNTIME_STATUS_FAILED, L"native.87083bd59a231b46");
}

// The media layer's own message wins, and the fallback text is used only when that message is
// empty. Detail and native code are passed on in either case.
OrvexRuntimeStatus FromMedia(const Media::MediaResult& result, std::wstring_view fallback)
{
    return MakeStatus(Media::ToRuntimeStatusCode(result.code),
                      result.message.empty() ? std::wstring(fallback) : result.message, result.detail,
                      result.nativeCode);
}

bool SettingsFit(const OrvexRuntimeOutputMarkExportSettings& s) noexcept
{
    // The container and audio codec limits protect the table lookups made later with these
    // numbers: 0 to 3 for the four formats, 0 to 7 for the eight audio codecs. Width and height
    // must be both zero or both set.
    if (s.container > 3 || s.video_codec > 6 || s.audio_codec > 7 || s.width > 16384 || s.height > 16384 ||
        (s.width == 0) != (s.height == 0) || s.frame_rate_numerator > 1'000'000 ||
        s.frame_rate_denominator > 1'000'000 || s.video_bitrate_kbps > 1'000'000 || s.quality > 51 ||
        s.audio_bitrate_kbps > 4096 || s.audio_sample_rate > 192'000 || s.audio_channels > 8 || s.encoder_mode > 6)
    {
        return false;
    }
    // A numerator of 0 leaves the frame rate unset, whatever the denominator holds. Otherwise the
    // rate may be at most 240 frames per second, tested by multiplication to avoid rounding:
    // 60000/1001 passes because 60000 <= 240240, while 1000000/4000 fails because 1000000 >
    // 960000.
    return s.frame_rate_numerator == 0 ||
           (s.frame_rate_denominator != 0 &&
            static_cast<std::uint64_t>(s.frame_rate_numerator) <= 240ull * s.frame_rate_denominator);
}

bool RecordFits(const OrvexRuntimeVideoMarkProcessingArgs* args, const OrvexRuntimeOutputMarkExportSettings* settings)
{
    // The size must match exactly, so a caller built against a different record layout is refused
    // before the other fields are read.
    if (args == nullptr || args->struct_size != sizeof(OrvexRuntimeVideoMarkProcessingArgs) ||
        args->source_path == nullptr)
    {
        return false;
    }
    // Only an export with settings turns the marks into unsigned millisecond counts, and this
    // bound on Mark Out, which is above Mark In, keeps that conversion in range. A NaN passes this
    // comparison and is caught by the finite check below.
    if (settings != nullptr && (!SettingsFit(*settings) || args->mark_out_seconds > 9'223'372'036'854'776.0))
    {
        return false;
    }
    // A finished file can be kept or trimmed. A growing one must carry exactly 1 in the flag and
    // can only be kept, so code further on may take it that a growing source never reaches a trim.
    if (args->growing_source == 0 ? (args->kind != kVideoMarkKeep && args->kind != kVideoMarkTrim)
                                  : (args->growing_source != 1 || args->kind != kVideoMarkKeep))
    {
        return false;
    }
    // Equal marks are refused too, so the marked length is above zero from here on.
    return std::isfinite(args->mark_in_seconds) && std::isfinite(args->mark_out_seconds) &&
           args->mark_in_seconds >= 0.0 && args->mark_in_seconds < args->mark_out_seconds;
}

// Removes the staged file and then its folder when the call ends, however it ends.
class GrowingMarkStage
{
public:
    GrowingMarkStage() = default;
    // Not copyable, since two holders of one path would both delete it.
    GrowingMarkStage(const GrowingMarkStage&) = delete;
    GrowingMarkStage& operator=(const GrowingMarkStage&) = delete;
    ~GrowingMarkStage()
    {
        // Nothing was staged, so there is nothing to remove.
        if (path_.empty())
        {
            return;
        }
        std::error_code ignored;
        // The file has to go first because remove deletes a folder only when it is empty. Errors
        // are ignored: a destructor has no way to report them, and the call's status is already
        // decided.
        fs::remove(path_, ignored);
        fs::remove(path_.parent_path(), ignored);
    }
    // Takes over the path of the staged file, not of its folder; the destructor derives the folder
    // as the parent. The file need not exist yet.
    void Hold(fs::path path) { path_ = std::move(path); }

private:
    fs::path path_;
};

// Removes a whole folder when the scope ends.
class SegmentFolder
{
public:
    explicit SegmentFolder(fs::path path) : path_(std::move(path)) {}
    SegmentFolder(const SegmentFolder&) = delete;
    SegmentFolder& operator=(const SegmentFolder&) = delete;
    ~SegmentFolder()
    {
        std::error_code ignored;
        // Deletes everything below the path, so it may only be given a folder that this call
        // created itself.
        fs::remove_all(path_, ignored);
    }

private:
    fs::path path_;
};

// Applied to the source before the run and, for a growing recording, to the finished clip as well.
bool HasVideo(const Media::MediaProbeResult& probe)
{
    for (const Media::CodecStreamDescriptor& stream : probe.streams)
    {
        if (stream.streamKind == Media::MediaStreamKindVideo)
        {
            return true;
        }
    }
    return false;
}

double RaisedLength(double length)
{
    // Keeps the expected length given to an ffmpeg run at one millisecond or more, even when a
    // mark sits at the very edge of the file or the probed duration is slightly off.
    return length > 0.001 ? length : 0.001;
}

VideoMarkProgressCallback Callback(const OrvexRuntimeVideoMarkProcessingArgs& args)
{
    return args.progress_callback;
}

OrvexRuntimeStatus FromTool(const Tools::ToolStatus& status)
{
    // Only an invalid argument keeps its meaning; other tool codes become a plain failure. A
    // message key is preferred over the ready-made text because it can be localized.
    return MakeStatus(status.code == Tools::ToolStatusCode::InvalidArgument ? ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT
                                                                            : ORVEX_RUNTIME_STATUS_FAILED,
                      status.messageKey.empty() ? status.message : UiMessage(status.messageKey));
}

// Whole milliseconds, rounded; the record checks keep every mark below 2^63 ms.
std::uint64_t Milliseconds(double seconds) noexcept
{
    // Negative input is raised to 0 before the cast, as converting a negative double to an
    // unsigned type is undefined. For example 1.2346 s becomes 1235 ms.
    return static_cast<std::uint64_t>(std::round(std::max(seconds, 0.0) * 1000.0));
}

std::vector<Tools::Media::FfmpegToolSourceStream> SourceStreams(const Media::MediaProbeResult& probe)
{
    using Kind = Tools::Media::FfmpegToolSourceStreamKind;
    // One entry for each probed stream, in the probe's order. Streams that are neither video nor
    // audio are kept as Other, not dropped, and a bit rate of zero or less is passed on as 0.
    std::vector<Tools::Media::FfmpegToolSourceStream> streams;
    for (const Media::CodecStreamDescriptor& stream : probe.streams)
    {
        const Kind kind = stream.streamKind == Media::MediaStreamKindVideo   ? Kind::Video
                          : stream.streamKind == Media::MediaStreamKindAudio ? Kind::Audio
                                                                             : Kind::Other;
        // The probe numbers codecs as the tool plans do.
        streams.push_back({kind, static_cast<Tools::Media::FfmpegToolSourceCodecKind>(stream.codecKind),
                           stream.bitRate > 0 ? static_cast<std::uint64_t>(stream.bitRate) : 0});
    }
    return streams;
}

OrvexRuntimeStatus FromRun(const RuntimeResult& result)
{
    return result.Succeeded() ? OkStatus() : ToStatus(result);
}

// Before Mark In and after Mark Out as two segments in a folder of their own, joined
// into `target`; the segment folder is gone afterwards whatever the outcome.
OrvexRuntimeStatus RunThreeStageTrim(const OrvexRuntimeVideoMarkProcessingArgs& args, const fs::path& program,
                                     const fs::path& tools, const fs::path& source, const fs::path& outputFolder,
                                     const fs::path& target, double duration)
{
    const fs::path folder = UniqueMarkedVideoTemporaryFolder(outputFolder);
    if (folder.empty())
    {
        return Refuse(ORVEX_RUNTIME_STATUS_FAILED, L"native.ccca94cc1196906a");
    }
    // Takes charge of the folder straight after its creation, so each return below removes the
    // segments and the list.
    const SegmentFolder segments(folder);
    // The segments use the target's extension, so all three files share one container type.
    const fs::path extension = target.has_extension() ? target.extension() : fs::path(".mp4");
    const fs::path before = folder / (L"before-mark" + extension.wstring());
    const fs::path after = folder / (L"after-mark" + extension.wstring());
    const fs::path list = folder / "segments.ffconcat";
    const double markIn = args.mark_in_seconds;
    const double markOut = args.mark_out_seconds;
    // Expected length of the joined result. With a 60 s file marked from 10 to 25 it is 60 - 15 =
    // 45 s. When the duration is unknown (0), the marked length serves as an estimate.
    const double rest = RaisedLength(duration > 0.0 ? duration - (markOut - markIn) : markOut - markIn);

    // Copies from the start of the file up to Mark In. The number pairs after the expected length
    // divide one progress scale among the three runs: 0 and 35, 35 and 35, 70 and 30. They must
    // still add up to 100 if a step is added.
    RuntimeResult step = RunLockedFfmpegProcess(
        program, tools, BuildVideoMarkSegmentCopyArguments(source, before, false, 0.0, true, markIn),
        RaisedLength(markIn), 0, 35, Callback(args), args.progress_context, L"Processing video before Mark In...");
    if (step.Failed())
    {
        return ToStatus(step);
    }
    // Copies from Mark Out to the end of the file, with no end limit given, so it also works when
    // the duration is unknown.
    step = RunLockedFfmpegProcess(program, tools,
                                  BuildVideoMarkSegmentCopyArguments(source, after, true, markOut, false, 0.0),
                                  RaisedLength(duration > 0.0 ? duration - markOut : markOut - markIn), 35, 35,
                                  Callback(args), args.progress_context, L"Processing video after Mark Out...");
    if (step.Failed())
    {
        return ToStatus(step);
    }
    // The list names the segments in playing order, and both must be complete before the joining
    // run reads them.
    if (step = WriteFfmpegConcatList(list, before, after); step.Failed())
    {
        return ToStatus(step);
    }
    return FromRun(RunLockedFfmpegProcess(program, tools, BuildVideoMarkConcatCopyArguments(list, target), rest, 70, 30,
                                          Callback(args), args.progress_context, L"Finalizing processed video..."));
}

// Publishes the staged file at the output path without ever replacing a file there.
bool Publish(const fs::path& staged, const fs::path& output)
{
    std::error_code error;
    // A hard link fails if the name is already taken, and it needs no second copy of the data. The
    // link stays valid after the staged name is removed.
    fs::create_hard_link(staged, output, error);
    if (!error)
    {
        return true;
    }
    error.clear();
    // Reached when linking fails, for instance on a file system without hard links. With the
    // option none, an existing file is reported as an error and left alone, so a name taken in the
    // meantime still fails here.
    return fs::copy_file(staged, output, fs::copy_options::none, error) && !error;
}

OrvexRuntimeStatus ProcessResolved(const OrvexRuntimeVideoMarkProcessingArgs& args, OrvexRuntimeOwnedString& outputPath,
                                   const OrvexRuntimeOutputMarkExportSettings* settings)
{
    const fs::path source = Core::Paths::FromWideText(Abi::FromAbiText(args.source_path));
    std::error_code error;
    // The error_code overload reports an unreadable path as not a regular file instead of
    // throwing.
    if (source.empty() || !fs::is_regular_file(source, error))
    {
        return Refuse(ORVEX_RUNTIME_STATUS_NOT_FOUND, L"native.c3d278c4c7c63e07");
    }
    const std::wstring folderText =
        args.output_folder == nullptr ? std::wstring() : Abi::FromAbiText(args.output_folder);
    // Without an output folder the result goes beside the source. A source given as a bare file
    // name has an empty parent, which the next line turns into the current directory.
    fs::path outputFolder = folderText.empty() ? source.parent_path() : Core::Paths::FromWideText(folderText);
    outputFolder = fs::absolute(outputFolder.empty() ? fs::path(".") : outputFolder, error);
    if (error || !fs::is_directory(outputFolder, error))
    {
        return Refuse(ORVEX_RUNTIME_STATUS_NOT_FOUND, L"native.a611e047336a9131");
    }
    outputFolder = outputFolder.lexically_normal();
    // Normalizing keeps a trailing separator, which leaves an empty file name; taking the parent
    // drops it, so "/video/out/" becomes "/video/out". A root path is left as it is.
    if (!outputFolder.has_filename() && outputFolder != outputFolder.root_path())
    {
        outputFolder = outputFolder.parent_path();
    }

    fs::path tools;
    if (const Media::MediaResult found =
            Media::ResolveLockedFfmpegToolsRoot(Platform::Foundation::ResolveRuntimePayloadRoot(), tools);
        found.Failed())
    {
        return FromMedia(found, L"Video processing tools are unavailable.");
    }
    // Lives until the end of the call because the finished clip of a growing recording is probed
    // with it again.
    auto media = std::make_unique<Media::FfmpegRuntime>(tools);
    if (const Media::MediaResult loaded = media->Load(); loaded.Failed())
    {
        return FromMedia(loaded, L"Video processing tools could not start.");
    }
    const Media::MediaProbeResult probe = media->ProbeMediaFile(source);
    if (probe.result.Failed())
    {
        return FromMedia(probe.result, L"Video file could not be inspected.");
    }
    if (!HasVideo(probe))
    {
        return Refuse(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"native.30f1a5497b3a57b5");
    }
    // A duration of 0 means the length is unknown. Each check below that compares a mark with the
    // duration is then skipped.
    const double duration = static_cast<double>(probe.durationNanoseconds) / 1e9;
    const double markIn = args.mark_in_seconds;
    const double markOut = args.mark_out_seconds;
    // Comes before the next check so that a mark past the end of a growing recording normally
    // gives the still-writing answer, not the out-of-range one. With 30 s recorded, a Mark Out of
    // 30.1 passes and 30.2 is refused.
    if (args.growing_source == 1 && duration > 0.0 && markOut > duration + kGrowingTolerance)
    {
        return StillWriting();
    }
    if (duration > 0.0 && markIn >= duration)
    {
        return Refuse(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"native.8467a35627f4081c");
    }
    // Cutting out the whole file would leave nothing to write.
    if (duration > 0.0 && markIn <= kEpsilon && args.kind == kVideoMarkTrim && markOut >= duration - kEpsilon)
    {
        return Refuse(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"native.d811516d11d054f2");
    }

    const std::wstring_view extension = settings != nullptr ? kOutputMarkExportFormats[settings->container] : L"";
    // The name is only found here, not reserved; staged runs meet a file that appears later in
    // Publish, which refuses to replace it.
    const fs::path output = UniqueMarkedVideoOutputPath(outputFolder, source, args.kind, markIn, markOut, extension);
    if (output.empty())
    {
        return Refuse(ORVEX_RUNTIME_STATUS_CONFLICT, L"native.62bb67d59813ca80");
    }

    // True when something is left on both sides of the range, which needs two segments and a join.
    // In a 60 s file, marks 10 to 25 qualify, while 0 to 25 and 40 to 60 are trims at one end that
    // a single run can do. With an unknown duration, material after Mark Out is assumed.
    const bool middleTrim =
        args.kind == kVideoMarkTrim && markIn > kEpsilon && (duration <= 0.0 || duration - kEpsilon > markOut);
    // A growing recording (and an export) is written into a staging folder first, so
    // the output path only ever receives a checked clip.
    GrowingMarkStage stage;
    fs::path target = output;
    const bool staged = settings != nullptr || args.growing_source == 1;
    if (staged)
    {
        // The staging folder lies inside the output folder, which normally puts both on one
        // volume, as a hard link requires.
        const fs::path folder = UniqueMarkedVideoTemporaryFolder(outputFolder);
        if (folder.empty())
        {
            return Refuse(ORVEX_RUNTIME_STATUS_FAILED, L"native.ccca94cc1196906a");
        }
        target = folder / output.filename();
        // Held before anything is written, so a refused plan, a failed run or an exception also
        // cleans up the folder.
        stage.Hold(target);
    }
    const fs::path program = tools / Platform::Media::LockedFfmpegRuntimePackage().ffmpegFileName;

    if (middleTrim)
    {
        // The joined file goes to the staging target too, so that publication checks
        // and links the file that was written.
        if (const OrvexRuntimeStatus trimmed =
                RunThreeStageTrim(args, program, tools, source, outputFolder, target, duration);
            trimmed.code != ORVEX_RUNTIME_STATUS_SUCCESS)
        {
            return trimmed;
        }
    }
    else
    {
        std::vector<std::wstring> arguments;
        if (settings != nullptr)
        {
            Tools::Media::FfmpegToolPlan plan;
            // A refused plan ends the call before ffmpeg is started.
            if (OrvexRuntimeStatus planned =
                    BuildOutputMarkExportPlan(args, *settings, probe, tools, source, target, plan);
                planned.code != ORVEX_RUNTIME_STATUS_SUCCESS)
            {
                return planned;
            }
            arguments = std::move(plan.arguments);
        }
        else
        {
            arguments = BuildVideoMarkProcessingArguments(source, target, args.kind, markIn, markOut, duration);
        }
        // Length of the result, used to measure progress: the marked range for a keep, the
        // remainder for a trim. A 60 s file with 0 to 25 cut out gives 35 s.
        double expected = markOut - markIn;
        if (args.kind == kVideoMarkTrim && duration > 0.0)
        {
            expected = duration - (markOut - markIn);
        }
        const RuntimeResult run =
            RunLockedFfmpegProcess(program, tools, std::move(arguments), RaisedLength(expected), 0, 100, Callback(args),
                                   args.progress_context, L"Processing video...");
        if (run.Failed())
        {
            return ToStatus(run);
        }
    }

    // A successful exit is not taken as proof of output. The last test of error is needed because
    // file_size returns a huge value, not 0, when it fails.
    if (!fs::is_regular_file(target, error) || fs::file_size(target, error) == 0 || error)
    {
        return NoValidOutput();
    }
    if (args.growing_source == 1)
    {
        // The source was still being written during the copy, so the clip itself is measured. A
        // range of 10 s needs at least 9.88 s of clip; anything less counts as still writing, and
        // the staged file is dropped.
        const Media::MediaProbeResult clip = media->ProbeMediaFile(target);
        const double length = static_cast<double>(clip.durationNanoseconds) / 1e9;
        if (clip.result.Failed() || !HasVideo(clip) || !(length > 0.0) || markOut - markIn > length + kGrowingTolerance)
        {
            return StillWriting();
        }
    }
    // Without staging, ffmpeg has already written to the output path and there is nothing to
    // publish.
    if (staged && !Publish(target, output))
    {
        return NoValidOutput();
    }
    // Set only after the file is in place, so a failing call leaves the caller's string cleared.
    outputPath = MakeOwnedString(Core::Paths::ToWideText(output));
    return OkStatus();
}

} // namespace

fs::path UniqueMarkedVideoOutputPath(const fs::path& folder, const fs::path& source, std::uint32_t kind, double markIn,
                                     double markOut, std::wstring_view extension)
{
    std::wstring stem = Core::Paths::ToWideText(source.stem());
    // Characters other than letters, digits, '-', '.' and '_' become '_', spaces included, so "my
    // clip" turns into "my_clip".
    for (wchar_t& character : stem)
    {
        if (!Core::Text::IsLetterOrDigitCodePoint(character) && character != L'-' && character != L'.' &&
            character != L'_')
        {
            character = L'_';
        }
    }
    // Dots at the end of the stem are dropped so they don't run into the dot that starts the tag.
    while (!stem.empty() && (stem.back() == L'.' || stem.back() == L' '))
    {
        stem.pop_back();
    }
    // A stem made only of dots is empty by now and needs a substitute.
    if (stem.empty())
    {
        stem = L"video";
    }
    std::wstring suffix;
    if (!extension.empty())
    {
        suffix = L"." + std::wstring(extension);
    }
    else if (source.has_extension())
    {
        suffix = Core::Paths::ToWideText(source.extension());
    }
    else
    {
        suffix = L".mp4";
    }
    // Marks appear as rounded milliseconds: keeping 1.5 to 4.25 s of "a b.mkv" gives
    // "a_b.keep-mark-1500-4250.mkv".
    const std::wstring tag = (kind == kVideoMarkKeep ? std::wstring(L".keep-mark-") : std::wstring(L".trim-mark-")) +
                             std::to_wstring(std::llround(markIn * 1000.0)) + L"-" +
                             std::to_wstring(std::llround(markOut * 1000.0));
    for (int candidate = 0; candidate < kNameCandidates; ++candidate)
    {
        // The first try has no counter; later ones append -1, -2 and so on up to -9999.
        const std::wstring counter = candidate == 0 ? std::wstring() : L"-" + std::to_wstring(candidate);
        const fs::path path = folder / Core::Paths::FromWideText(stem + tag + counter + suffix);
        std::error_code error;
        // Looks at the entry itself without following a link, so a link whose target is gone still
        // counts as a taken name.
        const fs::file_status status = fs::symlink_status(path, error);
        if (error || !fs::exists(status))
        {
            return path;
        }
    }
    return {};
}

fs::path UniqueMarkedVideoTemporaryFolder(const fs::path& parent)
{
    // The process id separates processes running at the same time, and the clock reading separates
    // calls within one process.
    const std::wstring prefix = L".orvex-video-mark-" + std::to_wstring(Platform::Foundation::CurrentProcessId()) +
                                L"-" + std::to_wstring(Platform::Foundation::MonotonicNanosecondsNow()) + L"-";
    for (int attempt = 0; attempt < kNameCandidates; ++attempt)
    {
        const fs::path folder = parent / Core::Paths::FromWideText(prefix + std::to_wstring(attempt));
        std::error_code error;
        // create_directory returns false without an error when the folder already exists.
        // Requiring true means the returned folder was made by this call, which matters because
        // callers delete it afterwards.
        if (fs::create_directory(folder, error) && !error)
        {
            return folder;
        }
    }
    return {};
}

OrvexRuntimeStatus BuildOutputMarkExportPlan(const OrvexRuntimeVideoMarkProcessingArgs& args,
                                             const OrvexRuntimeOutputMarkExportSettings& settings,
                                             const Media::MediaProbeResult& probe, const fs::path& tools,
                                             const fs::path& source, const fs::path& target,
                                             Tools::Media::FfmpegToolPlan& plan)
{
    using Builder = Tools::Media::FfmpegToolPlanBuilder;
    Tools::Media::FfmpegToolPlanRequest request;
    request.operation = Tools::Media::FfmpegToolOperation::Convert;
    request.ffmpegRoot = tools;
    request.inputPath = source;
    request.outputPath = target;
    request.outputFormat = kOutputMarkExportFormats[settings.container];
    // The video codec number is cast without a table, so the settings and the tool plans must
    // number video codecs alike, unlike the audio codecs, which are mapped.
    request.videoCodec = static_cast<Tools::Media::FfmpegToolVideoCodec>(settings.video_codec);
    request.audioCodec = kOutputMarkExportAudioCodecs[settings.audio_codec];
    request.includeAudio = request.audioCodec != Tools::Media::FfmpegToolAudioCodec::None;
    request.scaleWidth = settings.width;
    request.scaleHeight = settings.height;
    request.frameRateNumerator = settings.frame_rate_numerator;
    // With no frame rate set, the denominator may be 0 in the settings and is replaced by 1 to
    // keep the fraction well formed.
    request.frameRateDenominator = settings.frame_rate_numerator == 0 ? 1 : settings.frame_rate_denominator;
    request.videoBitrateKbps = settings.video_bitrate_kbps;
    request.quality = settings.quality;
    request.audioBitrateKbps = settings.audio_bitrate_kbps;
    request.audioSampleRate = settings.audio_sample_rate;
    request.audioChannels = settings.audio_channels;
    request.encodingSpeed = settings.encoder_mode != 0 ? settings.encoder_mode : kDefaultEncoderMode;
    // Containers 0 and 1 are mp4 and mov, the two formats here that have an index which can be
    // moved to the front of the file.
    request.fastStart = settings.container == 0 || settings.container == 1;
    request.mapStreams = true;
    request.seekInputForCopy = true;

    // What the call keeps: the marked range, or for a trim at one end what lies beyond
    // the range (a trim keeps everything but the marked range, re-encoded or not).
    const double duration = static_cast<double>(probe.durationNanoseconds) / 1e9;
    if (args.kind == kVideoMarkTrim && args.mark_in_seconds <= kEpsilon)
    {
        // Trim at the start: only the start is set, so cutting 0 to 25 s keeps everything from
        // 25000 ms on.
        request.trimStartMs = Milliseconds(args.mark_out_seconds);
    }
    else if (args.kind == kVideoMarkTrim && duration > 0.0 && args.mark_out_seconds >= duration - kEpsilon)
    {
        // Trim at the end: only the end is set, so cutting 40 to 60 s of a 60 s file stops at
        // 40000 ms. The minimum of 1 covers a Mark In such as 0.0003 s, which would round to 0.
        request.trimEndMs = std::max<std::uint64_t>(Milliseconds(args.mark_in_seconds), 1);
    }
    else
    {
        request.trimStartMs = Milliseconds(args.mark_in_seconds);
        // Two marks can round to the same millisecond: 1.0001 and 1.0004 s both give 1000. The end
        // is then moved to 1001 so the range is never empty.
        request.trimEndMs = std::max(Milliseconds(args.mark_out_seconds), request.trimStartMs + 1);
    }

    // The order matters: the source's streams are applied first, then the encoding settings are
    // resolved, and only a hardware choice still left at Auto is settled by the tool probe. The
    // last argument tells the builder whether the caller picked an encoder mode, which the default
    // filled in above would otherwise hide.
    Builder::ApplySourceEncodingSettings(request, SourceStreams(probe), settings.encoder_mode != 0);
    Tools::ToolStatus status = Builder::ResolveEncodingSettings(request);
    if (Tools::ToolStatusSucceeded(status) &&
        request.hardwareAcceleration == Tools::Media::FfmpegToolHardwareAcceleration::Auto)
    {
        status = Tools::Media::FfmpegToolProbe::ResolveHardwareAcceleration(tools, request);
    }
    if (Tools::ToolStatusSucceeded(status))
    {
        // The plan is written only here, after each earlier step has succeeded.
        status = Builder::Build(request, plan);
    }
    return Tools::ToolStatusSucceeded(status) ? OkStatus() : FromTool(status);
}

OrvexRuntimeStatus ProcessVideoMarkArea(OrvexRuntimeHandle handle, const OrvexRuntimeVideoMarkProcessingArgs* args,
                                        OrvexRuntimeOwnedString* outputPath,
                                        const OrvexRuntimeOutputMarkExportSettings* settings)
{
    if (outputPath == nullptr)
    {
        return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"Video processing output could not be returned.");
    }
    // Cleared before the other checks, so the caller gets a well-defined empty string record from
    // each failure below.
    std::memset(static_cast<void*>(outputPath), 0, sizeof(*outputPath));
    outputPath->size = OwnedStringSize;
    // Checked before the runtime is resolved. It also rules out a null args, which the lambda
    // below dereferences.
    if (!RecordFits(args, settings))
    {
        return Refuse(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"native.defab072e5b18972");
    }
    return WithResolvedRuntime(handle,
                               [&](const std::shared_ptr<ApplicationSession>&)
                               {
                                   try
                                   {
                                       // Exceptions are turned into a status here; unwinding still
                                       // runs the destructors that remove staged files and segment
                                       // folders.
                                       return ProcessResolved(*args, *outputPath, settings);
                                   }
                                   catch (const std::exception&)
                                   {
                                       return Refuse(ORVEX_RUNTIME_STATUS_FAILED, L"native.RuntimeAbi.9a8fc82562de");
                                   }
                                   catch (...)
                                   {
                                       return Refuse(ORVEX_RUNTIME_STATUS_FAILED, L"native.RuntimeAbi.4c835166a720");
                                   }
                               });
}

} // namespace Orvex::Native::Runtime

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_media_process_video_mark_area(
    OrvexRuntimeHandle runtime, const OrvexRuntimeVideoMarkProcessingArgs* args, OrvexRuntimeOwnedString* output_path)
{
    // Passing null settings selects stream copying. The guard wraps the whole call at the C
    // boundary, including the checks made outside the try block above.
    return Orvex::Native::Runtime::GuardStatusExport(
        [&] { return Orvex::Native::Runtime::ProcessVideoMarkArea(runtime, args, output_path, nullptr); });
}
