/*
 * Finds out what streams a media input contains, in two independent ways. One opens the input in
 * this process through the loaded FFmpeg function table and describes each usable audio and video
 * stream. The other runs the ffprobe program as a child process, collects its text report up to a
 * size limit and parses that into a snapshot, so that a crash or hang while reading the media
 * stays outside this process. Both accept the same input options.
 */
#include "runtime/media/ffmpeg/FfmpegMediaProbe.h"

#include "foundation/platform/DynamicModules.h"
#include "foundation/process/ChildProcess.h"
#include "foundation/text/Paths.h"
#include "runtime/av/VideoFormat.h"
#include "runtime/media/ffmpeg/FfmpegInput.h"
#include "runtime/media/ffmpeg/FfmpegRuntime.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace Orvex::Native::Media
{
namespace fs = std::filesystem;

namespace
{

// Gives the channel count to publish, or 0 when the stream cannot be described, which makes the
// probe leave it out. Counts of 1 to 6 and 8 pass unchanged; 7 and anything above 8 give 0. If the
// container states no count, MP3, AAC, FLAC and ALAC are taken as stereo.
std::uint32_t NominalChannelCount(const AVCodecParameters& codec) noexcept
{
    const int channels = codec.ch_layout.nb_channels;
    if ((channels >= 1 && channels <= 6) || channels == 8)
    {
        return static_cast<std::uint32_t>(channels);
    }
    if (channels < 1 && (codec.codec_id == AV_CODEC_ID_MP3 || codec.codec_id == AV_CODEC_ID_AAC ||
                         codec.codec_id == AV_CODEC_ID_FLAC || codec.codec_id == AV_CODEC_ID_ALAC))
    {
        return 2;
    }
    return 0;
}

// Prefers the container's own frame count and otherwise estimates from duration and average rate,
// rounding up so that a partial last frame counts. For 2500000000 ns at 25/1 that is 62.5,
// reported as 63. The result is 0 when there is nothing to estimate from.
std::uint64_t EstimatedFrameCount(const AVStream& stream, std::int64_t durationNanoseconds) noexcept
{
    if (stream.nb_frames >= 1)
    {
        return static_cast<std::uint64_t>(stream.nb_frames);
    }
    const AVRational rate = stream.avg_frame_rate;
    if (durationNanoseconds == 0 || rate.num <= 0 || rate.den <= 0)
    {
        return 0;
    }
    const long double frames =
        std::ceil(static_cast<long double>(durationNanoseconds) / 1e9L * rate.num / rate.den);
    if (!std::isfinite(frames) || frames <= 0)
    {
        return 0;
    }
    // Converting a floating value outside the integer's range is undefined, so the result is
    // capped before the cast.
    if (frames >= static_cast<long double>(std::numeric_limits<std::uint64_t>::max()))
    {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return static_cast<std::uint64_t>(frames);
}

} // namespace

// Translates FFmpeg codec ids into the runtime's own kinds. Variants that differ only in sample
// layout or byte order share a kind, as the PCM entries do. An unlisted codec gives None, and the
// in-process probe still lists its stream.
MediaCodecKind MediaCodecKindFromFfmpeg(int codecId) noexcept
{
    switch (codecId)
    {
    case AV_CODEC_ID_RAWVIDEO: return static_cast<MediaCodecKind>(1);
    case AV_CODEC_ID_PNG: return static_cast<MediaCodecKind>(3);
    case AV_CODEC_ID_MJPEG:
    case AV_CODEC_ID_MJPEGB: return static_cast<MediaCodecKind>(4);
    case AV_CODEC_ID_H264: return static_cast<MediaCodecKind>(5);
    case AV_CODEC_ID_HEVC: return static_cast<MediaCodecKind>(6);
    case AV_CODEC_ID_AAC: return static_cast<MediaCodecKind>(7);
    case AV_CODEC_ID_PCM_S16LE:
    case AV_CODEC_ID_PCM_S16BE:
    case AV_CODEC_ID_PCM_S24LE:
    case AV_CODEC_ID_PCM_S24BE:
    case AV_CODEC_ID_PCM_S32LE:
    case AV_CODEC_ID_PCM_S32BE:
    case AV_CODEC_ID_PCM_F32LE:
    case AV_CODEC_ID_PCM_F32BE: return static_cast<MediaCodecKind>(8);
    case AV_CODEC_ID_MP3: return static_cast<MediaCodecKind>(10);
    case AV_CODEC_ID_FLAC: return static_cast<MediaCodecKind>(11);
    case AV_CODEC_ID_ALAC: return static_cast<MediaCodecKind>(12);
    case AV_CODEC_ID_VP8: return static_cast<MediaCodecKind>(13);
    case AV_CODEC_ID_VP9: return static_cast<MediaCodecKind>(14);
    case AV_CODEC_ID_AV1: return static_cast<MediaCodecKind>(15);
    case AV_CODEC_ID_PRORES: return static_cast<MediaCodecKind>(16);
    case AV_CODEC_ID_MPEG2VIDEO: return static_cast<MediaCodecKind>(17);
    case AV_CODEC_ID_WMV2: return static_cast<MediaCodecKind>(18);
    case AV_CODEC_ID_OPUS: return static_cast<MediaCodecKind>(19);
    case AV_CODEC_ID_VORBIS: return static_cast<MediaCodecKind>(20);
    case AV_CODEC_ID_WMAV2: return static_cast<MediaCodecKind>(21);
    case AV_CODEC_ID_MP2: return static_cast<MediaCodecKind>(22);
    case AV_CODEC_ID_MPEG4: return static_cast<MediaCodecKind>(23);
    default: return MediaCodecKind::None;
    }
}

// Probes with FFmpeg's default input options.
MediaProbeResult FfmpegRuntime::ProbeMediaFile(const fs::path& path) const
{
    return ProbeMediaFile(path, FfmpegInputOpenOptions{});
}

// Opens the input, describes its streams and closes it again before returning. Unlike opening a
// decode cursor, this uses the runtime already loaded in this object and fails if there is none.
// No decoder is opened, so a listed stream is not proof that it can be decoded.
MediaProbeResult FfmpegRuntime::ProbeMediaFile(const fs::path& path, const FfmpegInputOpenOptions& options) const
{
    MediaProbeResult probe;
    probe.path = path;
    if (!Loaded())
    {
        probe.result = MakeMediaResult(MediaErrorCode::InvalidArgument,
                                       L"FFmpeg media probe requires the locked runtime to be loaded first.",
                                       Root().wstring());
        return probe;
    }
    FfmpegInputLocator locator;
    if (MediaResult resolved = ResolveFfmpegInputLocator(path, L"Media file was not found for FFmpeg probing.",
                                                         L"Media file path could not be made absolute for FFmpeg probing.",
                                                         locator);
        resolved.Failed())
    {
        probe.result = std::move(resolved);
        return probe;
    }
    // From here on the result carries the resolved path instead of the one passed in.
    probe.path = locator.path;
    const FunctionTable& ffmpeg = Functions();
    AVFormatContext* context = nullptr;
    std::unique_ptr<InputIoInterruption> interruption;
    if (MediaResult opened = OpenFormatInputWithOptions(ffmpeg, locator.wideText, locator.utf8Text, options,
                                                        L"FFmpeg could not open media file.",
                                                        L"FFmpeg could not read media stream information.", context,
                                                        interruption);
        opened.Failed())
    {
        probe.result = std::move(opened);
        return probe;
    }
    // FFmpeg gives microseconds and the result wants nanoseconds, so 2500000 becomes 2500000000.
    // An unknown duration leaves the field at its initial value.
    if (context->duration > 0)
    {
        probe.durationNanoseconds = context->duration * 1000;
    }
    for (unsigned i = 0; i < context->nb_streams; ++i)
    {
        const AVStream* stream = context->streams[i];
        if (stream == nullptr || stream->codecpar == nullptr)
        {
            continue;
        }
        const AVCodecParameters& codec = *stream->codecpar;
        CodecStreamDescriptor descriptor;
        // Built from the container's stream index, not from the position in the result. Skipped
        // streams therefore leave gaps, such as stream-0 followed by stream-2.
        descriptor.streamId = L"stream-" + std::to_wstring(stream->index);
        descriptor.codecKind = MediaCodecKindFromFfmpeg(codec.codec_id);
        descriptor.bitRate = codec.bit_rate > 0 ? codec.bit_rate : 0;
        descriptor.timebase.size = sizeof(OrvexRuntimeMediaTime);
        // A time base with a zero or negative part cannot be used for conversion, so it is
        // replaced by 1/1000000000, that is, nanoseconds.
        const bool validTimebase = stream->time_base.num >= 1 && stream->time_base.den >= 1;
        descriptor.timebase.timebaseNumerator = validTimebase ? static_cast<std::uint32_t>(stream->time_base.num) : 1;
        descriptor.timebase.timebaseDenominator =
            validTimebase ? static_cast<std::uint32_t>(stream->time_base.den) : 1000000000;
        if (codec.codec_type == AVMEDIA_TYPE_AUDIO)
        {
            const std::uint32_t channels = NominalChannelCount(codec);
            // Without a sample rate and a channel count no audio format can be described, so the
            // stream is left out rather than listed half filled.
            if (codec.sample_rate <= 0 || channels == 0)
            {
                continue;
            }
            descriptor.streamKind = MediaStreamKindAudio;
            // Describes interleaved 16-bit samples whatever format the stream itself uses; only
            // the rate and channel count come from the stream. The values are assigned by
            // position, so their order must follow the descriptor's fields.
            descriptor.audioFormat = {sizeof(OrvexRuntimeAudioFormatDescriptor),
                                      ORVEX_RUNTIME_AUDIO_SAMPLE_FORMAT_INT16_INTERLEAVED,
                                      channels,
                                      static_cast<std::uint32_t>(codec.sample_rate),
                                      channels,
                                      1,
                                      2};
        }
        else if (codec.codec_type == AVMEDIA_TYPE_VIDEO)
        {
            if (codec.width <= 0 || codec.height <= 0)
            {
                continue;
            }
            descriptor.streamKind = MediaStreamKindVideo;
            // Uses the container's duration, not the stream's own, when the frame count has to be
            // estimated.
            descriptor.frameCount = EstimatedFrameCount(*stream, probe.durationNanoseconds);
            // Only the size comes from the stream. Pixel format, colour space, range and transfer
            // function are fixed values here, not read from the codec parameters.
            descriptor.videoFormat = Runtime::Av::DescribeVideoFormat(
                ORVEX_RUNTIME_PIXEL_FORMAT_NV12, static_cast<std::uint32_t>(codec.width),
                static_cast<std::uint32_t>(codec.height), ORVEX_RUNTIME_COLOR_SPACE_REC709,
                ORVEX_RUNTIME_COLOR_RANGE_LIMITED, ORVEX_RUNTIME_TRANSFER_FUNCTION_STANDARD);
        }
        else
        {
            // Subtitle, data and other streams are not part of the result.
            continue;
        }
        probe.streams.push_back(std::move(descriptor));
    }
    // An input that opened but yielded no usable stream is an error with its own probe state, 1
    // instead of 3, and flows on to the same clean-up as success.
    if (probe.streams.empty())
    {
        probe.probeState = 1;
        probe.result = MakeMediaResult(MediaErrorCode::InvalidArgument,
                                       L"FFmpeg media probe found no supported audio or video streams.",
                                       locator.wideText);
    }
    else
    {
        probe.probeState = 3;
        probe.result = OkMediaResult();
    }
    // The context holds a raw pointer to the interruption object, so it must be closed first.
    ffmpeg.avformat_close_input(&context);
    interruption.reset();
    return probe;
}

namespace
{

// Upper limit for the text kept from the child process, so that its output cannot grow memory
// without bound.
constexpr std::size_t MaxReportBytes = 65536;

// Returns a view into the same text, so it is valid only as long as the original. Text made only
// of blanks gives an empty view.
std::string_view Trim(std::string_view text)
{
    constexpr std::string_view Blanks = " \t\r\n";
    const std::size_t first = text.find_first_not_of(Blanks);
    if (first == std::string_view::npos)
    {
        return {};
    }
    return text.substr(first, text.find_last_not_of(Blanks) - first + 1);
}

// Accepts plain decimal digits and nothing else, so signs, blanks and N/A are refused. A number
// too large for 32 bits, such as 4294967296, fails in from_chars and leaves `value` unchanged.
bool ParseDimension(std::string_view text, std::uint32_t& value)
{
    if (text.empty())
    {
        return false;
    }
    for (char c : text)
    {
        if (c < '0' || c > '9')
        {
            return false;
        }
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

MediaResult Localized(MediaErrorCode code, const wchar_t* key)
{
    return MakeLocalizedMediaResult(code, key);
}

} // namespace

// Reads key=value lines and ignores those it does not know, which lets log messages be mixed in.
// It only adds to the snapshot, so the caller must clear it first. The stream type has to come
// before the width and height of the same stream.
void IsolatedMediaProbe::ParseReport(std::string_view text, IsolatedMediaProbeSnapshot& snapshot)
{
    // On from the first video stream's type line until the next video or audio type line. With
    // streams of 640x480 and then 1920x1080, the first size stays 640x480 while the largest
    // becomes 1920x1080.
    bool capture = false;
    bool seenVideo = false;
    std::size_t position = 0;
    while (position < text.size())
    {
        // Splits at either line-end character. A CR LF pair therefore produces an extra empty
        // line, which is skipped below.
        const std::size_t end = text.find_first_of("\r\n", position);
        const std::string_view raw =
            text.substr(position, end == std::string_view::npos ? std::string_view::npos : end - position);
        position = end == std::string_view::npos ? text.size() : end + 1;
        const std::string_view line = Trim(raw);
        if (line.empty())
        {
            continue;
        }
        if (line == "codec_type=video")
        {
            snapshot.hasVideo = true;
            capture = !seenVideo;
            seenVideo = true;
        }
        else if (line == "codec_type=audio")
        {
            snapshot.hasAudio = true;
            capture = false;
        }
        else if (line.starts_with("format_name="))
        {
            snapshot.formatName = WidenAscii(Trim(line.substr(12)));
        }
        else if (line.starts_with("width=") || line.starts_with("height="))
        {
            const bool width = line.starts_with("width=");
            std::uint32_t value = 0;
            // The offsets 6 and 7 are the lengths of the two prefixes. A value that does not parse
            // leaves the sizes found so far untouched.
            if (!ParseDimension(line.substr(width ? 6 : 7), value))
            {
                continue;
            }
            // The largest width and height are tracked separately, so they may come from two
            // different streams.
            std::uint32_t& largest = width ? snapshot.largestWidth : snapshot.largestHeight;
            largest = std::max(largest, value);
            if (capture)
            {
                (width ? snapshot.firstVideoWidth : snapshot.firstVideoHeight) = value;
            }
        }
        else if (line.starts_with("duration="))
        {
            const std::string_view value = Trim(line.substr(9));
            if (value == "N/A" || value.empty())
            {
                continue;
            }
            double seconds = 0.0;
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
            // The whole value must be a finite, positive number. The upper limit is about the
            // longest time that fits in signed 64-bit nanoseconds, and it also keeps the
            // millisecond rounding in range.
            if (error != std::errc() || end != value.data() + value.size() || !std::isfinite(seconds) || seconds <= 0 ||
                seconds > 9223372036.854776)
            {
                continue;
            }
            // 12.3456 is stored as 12346 ms and as 12345600000 ns. If several duration lines
            // appear, the last valid one wins.
            snapshot.durationMilliseconds = std::llround(seconds * 1000.0);
            const long double nanoseconds = std::roundl(static_cast<long double>(seconds) * 1e9L);
            // A value right at the limit can still round to the integer maximum or past it, so it
            // is clamped before the cast.
            snapshot.durationNanoseconds =
                nanoseconds >= static_cast<long double>(std::numeric_limits<std::int64_t>::max())
                    ? std::numeric_limits<std::int64_t>::max()
                    : static_cast<std::int64_t>(nanoseconds);
        }
    }
}

// Runs ffprobe from `toolsRoot` on the media and waits for it to finish. It needs no loaded FFmpeg
// runtime. Success means the tool exited with 0 and named a container format; on other outcomes
// the snapshot may be empty or only partly filled.
MediaResult IsolatedMediaProbe::Probe(const fs::path& toolsRoot, const fs::path& media,
                                      IsolatedMediaProbeSnapshot& snapshot, std::chrono::milliseconds timeout,
                                      const FfmpegInputOpenOptions* options)
{
    // Cleared first, so that an early return cannot leave results from a previous probe.
    snapshot = {};
    const fs::path program = toolsRoot.empty() ? fs::path()
                                               : toolsRoot / Platform::Foundation::NativeExecutableFileName("ffprobe");
    std::error_code error;
    // The error code overload keeps file system errors from throwing; a path that cannot be
    // examined counts as missing.
    if (program.empty() || !fs::is_regular_file(program, error))
    {
        return Localized(MediaErrorCode::NotFound, L"native.59abd6b281116c75");
    }
    const std::wstring input = Core::Paths::ToWideText(media);
    const bool isFile = !media.empty() && fs::is_regular_file(media, error);
    const bool looksLikeUrl = input.size() >= 3 && input.find(L"://") != std::wstring::npos;
    // With a forced demuxer the input may be a name only that demuxer understands, such as a
    // capture device, so it need be neither a file nor a URL.
    const bool forcedFormat = options != nullptr && !options->formatName.empty();
    if (!isFile && !looksLikeUrl && !forcedFormat)
    {
        return Localized(MediaErrorCode::InvalidArgument, L"native.03836640eac78d53");
    }

    Platform::Process::ProcessRunRequest request;
    request.executable = program;
    request.workingDirectory = toolsRoot;
    // A nonzero time-out in the options replaces the parameter. Here it bounds the whole run of
    // the child process, not each blocking step.
    request.timeoutMilliseconds =
        options != nullptr && options->timeoutMilliseconds != 0 ? options->timeoutMilliseconds : timeout.count();
    if (options != nullptr && options->shouldInterrupt)
    {
        request.isCancelled = options->shouldInterrupt;
    }
    std::string report;
    // Keeps the first 65536 bytes and discards the rest while still consuming it. With 65000 bytes
    // held, a chunk of 1000 adds only 536. `report` is captured by reference and has to outlive
    // the run.
    request.standardError = [&report](std::span<const std::uint8_t> chunk)
    {
        const std::size_t room = MaxReportBytes - std::min(report.size(), MaxReportBytes);
        report.append(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(std::min(room, chunk.size())));
    };
    // Asks for just the fields ParseReport knows, as bare key=value lines without section markers.
    // The report goes to standard error, the stream collected above, where error messages arrive
    // as well.
    request.arguments = {L"-v", L"error", L"-show_entries", L"format=duration,format_name:stream=codec_type,width,height",
                         L"-of", L"default=noprint_wrappers=1", L"-o", L"pipe:2"};
    if (options != nullptr)
    {
        if (!options->formatName.empty())
        {
            request.arguments.insert(request.arguments.end(), {L"-f", options->formatName});
        }
        if (options->noBuffer)
        {
            request.arguments.insert(request.arguments.end(), {L"-fflags", L"nobuffer"});
        }
        for (const FfmpegInputOption& option : options->options)
        {
            // An empty name would become a lone dash on the command line, so it is refused before
            // any process starts.
            if (option.name.empty())
            {
                return Localized(MediaErrorCode::InvalidArgument, L"native.mediaProbe.inputOption.invalid");
            }
            request.arguments.push_back(L"-" + option.name);
            request.arguments.push_back(option.value);
        }
    }
    // The input comes last because the options before it apply to it.
    request.arguments.push_back(input);

    const Platform::Process::ProcessRunResult run = Platform::Process::Run(request);
    if (run.status == Platform::Process::ProcessRunStatus::Completed && run.exitCode == 0)
    {
        ParseReport(report, snapshot);
        // A clean exit is not enough: without a format name the report is treated as unusable,
        // even if other fields were read.
        return snapshot.formatName.empty() ? Localized(MediaErrorCode::OperationFailed, L"native.0a9c2db8619e75af")
                                           : OkMediaResult();
    }
    // Cancellation keeps its own code so that a caller can tell it from a failure; the remaining
    // outcomes, a nonzero exit code among them, share the error below.
    if (run.status == Platform::Process::ProcessRunStatus::Cancelled)
    {
        return Localized(MediaErrorCode::Cancelled, L"native.mediaProbe.canceled");
    }
    return Localized(MediaErrorCode::OperationFailed, L"native.697813eeef222b7e");
}

} // namespace Orvex::Native::Media
