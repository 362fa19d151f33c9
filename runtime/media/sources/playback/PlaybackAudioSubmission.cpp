#include "runtime/media/sources/playback/PlaybackAudioSubmission.h"

namespace Orvex::Native::Media::Sources::Playback
{

bool SubmitAudioBlock(Runtime::Av::IRuntimeAudioSink& sink, const FfmpegDecodedAudioBlock& block,
                      std::uint64_t sequence, std::uint32_t windowFrames, OrvexRuntimeQueueAdmission& admission,
                      const Runtime::Av::AudioPlaybackPosition* position)
{
    const std::uint32_t channels = block.format.channelCount;
    if (block.samples.empty() || block.frameCount == 0 || channels == 0)
    {
        admission = ORVEX_RUNTIME_QUEUE_INVALID;
        return false;
    }
    OrvexRuntimeAudioBlockView view{};
    view.size = sizeof(OrvexRuntimeAudioBlockView);
    view.format = block.format;
    view.format.size = sizeof(OrvexRuntimeAudioFormatDescriptor);
    view.format.sampleFormat = ORVEX_RUNTIME_AUDIO_SAMPLE_FORMAT_FLOAT32_INTERLEAVED;
    view.format.planeCount = 1;
    view.format.bytesPerSample = 4;
    view.planes[0].size = sizeof(OrvexRuntimeAudioPlaneView);
    view.planes[0].data = block.samples.data();
    view.planes[0].byteLength = static_cast<std::uint64_t>(block.samples.size()) * sizeof(float);
    view.planes[0].strideBytes = 4 * channels;
    view.presentationTime = block.presentationTime;
    view.duration = block.duration;
    view.frameCount = block.frameCount;
    view.sequenceNumber = sequence;
    view.discontinuityFlags =
        (block.presentationTime.flags & ORVEX_RUNTIME_MEDIA_TIME_FLAG_DISCONTINUITY) != 0 ? 1u : 0u;
    view.targetLatencyFrames = windowFrames;
    admission = sink.SubmitAudioBlock(view, position);
    return admission == ORVEX_RUNTIME_QUEUE_ADMITTED;
}

} // namespace Orvex::Native::Media::Sources::Playback
