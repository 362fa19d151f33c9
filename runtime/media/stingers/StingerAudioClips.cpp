/*
 * Decodes a stinger's sound through FFmpeg and copies it into a clip of numbered blocks, cut to
 * the requested duration. The media file is opened and probed first, so silent files end early
 * with success and no clip. Decoded blocks then pass one by one through a budget of sample frames.
 * The clip is built in a local object and handed out only at the end, so a failure on the way
 * leaves the caller's pointer empty.
 */
#include "runtime/media/stingers/StingerAudioClips.h"

#include "foundation/text/Paths.h"
#include "runtime/media/ffmpeg/FfmpegAudioDecodeCursor.h"
#include "runtime/media/ffmpeg/FfmpegMediaProbe.h"
#include "runtime/media/ffmpeg/FfmpegRuntime.h"
#include "runtime/media/stingers/StingerVideoClips.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <limits>
#include <optional>
#include <utility>

namespace Orvex::Native::Media
{

MediaResult BuildStingerAudioClip(const StingerPreviewClipRequest& request,
                                  const OrvexRuntimeAudioFormatDescriptor& format, std::uint32_t blockLimit,
                                  std::shared_ptr<const StingerAudioClip>& clip)
{
    clip.reset();
    if (request.mediaPath.empty())
    {
        return MakeLocalizedMediaResult(MediaErrorCode::InvalidArgument, L"native.StingerPreviewClip.e99d4995139f");
    }
    // A template still needs a media path, checked above, but it returns before the block limit is
    // looked at.
    if (request.templateStinger)
    {
        return OkMediaResult();
    }
    if (blockLimit == 0)
    {
        return MakeLocalizedMediaResult(MediaErrorCode::InvalidArgument, L"native.db4daaa96f803604");
    }
    OpenedStingerMedia opened;
    if (MediaResult result = OpenStingerMedia(request, L"native.824573eb6a65ed94", opened); result.Failed())
    {
        return result;
    }
    FfmpegRuntime& runtime = *opened.runtime;
    const std::filesystem::path& path = opened.path;
    const MediaProbeResult& probe = opened.probe;
    // Streams of kind 2 are the sound streams. Without one the stinger is silent, which is a
    // success and must be settled before decoding.
    if (std::none_of(probe.streams.begin(), probe.streams.end(),
                     [](const CodecStreamDescriptor& stream) { return stream.streamKind == 2; }))
    {
        return OkMediaResult();
    }
    FfmpegDecodedAudioSequence decoded = runtime.DecodeAudioBlocksFloat32Interleaved(path, blockLimit, format);
    if (decoded.result.Failed())
    {
        return StingerMediaFailure(decoded.result);
    }

    // The duration bounds the clip in sample frames; without one every block counts.
    std::optional<std::uint64_t> budget;
    if (request.durationMilliseconds != 0 && format.sampleRate != 0)
    {
        // Rounds up so that a partial frame is kept: 1 ms at 44100 Hz is 44.1 frames and gives 45.
        // The product needs 64 bits, as 100,000 ms at 48,000 Hz is already 4.8 billion.
        budget = (static_cast<std::uint64_t>(request.durationMilliseconds) * format.sampleRate + 999u) / 1000u;
    }
    auto built = std::make_shared<StingerAudioClip>();
    std::uint64_t sequence = 0;
    for (FfmpegDecodedAudioBlock& block : decoded.blocks)
    {
        if (budget && *budget == 0)
        {
            break;
        }
        // Skipped blocks use up no budget and no sequence number, so the kept blocks are numbered
        // without gaps.
        if (block.frameCount == 0 || block.samples.empty())
        {
            continue;
        }
        std::uint64_t frames = block.frameCount;
        // With a budget of 1500 and blocks of 1024 frames, the first is kept whole, the second is
        // cut to 476 and the loop stops before the third.
        if (budget && frames >= *budget)
        {
            frames = *budget;
        }
        const std::uint64_t values = frames * block.format.channelCount;
        // Surplus samples, from the cut or from the decoder, are dropped at the end of the block.
        // Too few samples cannot be repaired, and the check below fails the whole clip.
        if (block.samples.size() > values)
        {
            block.samples.resize(static_cast<std::size_t>(values));
        }
        if (block.samples.size() != values)
        {
            return MakeLocalizedMediaResult(MediaErrorCode::OperationFailed, L"native.8933d9c6f27f3d40");
        }
        StingerAudioBlock kept;
        kept.format = block.format;
        kept.presentationTime = block.presentationTime;
        kept.duration.size = sizeof(OrvexRuntimeMediaTime);
        kept.duration.value = frames > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                                  ? std::numeric_limits<std::int64_t>::max()
                                  : static_cast<std::int64_t>(frames);
        kept.duration.timebaseNumerator = 1;
        kept.duration.timebaseDenominator = block.format.sampleRate;
        kept.frameCount = frames;
        kept.sequence = ++sequence;
        kept.samples = std::move(block.samples);
        built->blocks.push_back(std::move(kept));
        if (budget)
        {
            *budget -= frames;
        }
    }
    // The file does have a sound stream here, so ending up with no blocks is an error and not a
    // silent stinger.
    if (built->blocks.empty())
    {
        return MakeLocalizedMediaResult(MediaErrorCode::InvalidArgument, L"native.8762e294a6f523ed");
    }
    clip = std::move(built);
    return OkMediaResult();
}

} // namespace Orvex::Native::Media
