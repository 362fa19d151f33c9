/*
 * Runs a fixed gain and limiter chain over one audio block at a time. The constructor builds the
 * chain and prepares the filter states for it; Process then checks the block, writes the requested
 * gain into the chain, and filters into a scratch buffer that replaces the block's samples only on
 * success. Chain, states and scratch buffer are shared by successive calls, so the blocks of one
 * stream must come in order and one at a time.
 */
#include "runtime/session/GuestReturnAudioProcessor.h"

#include <cmath>
#include <utility>

namespace Orvex::Native::Runtime::Guest
{
namespace
{

Audio::AudioFilterParameterValue Number(const wchar_t* name, double value)
{
    Audio::AudioFilterParameterValue parameter;
    parameter.name = name;
    parameter.kind = Audio::AudioFilterValueKind::Number;
    parameter.numberValue = value;
    return parameter;
}

Audio::AudioFilterParameterValue Boolean(const wchar_t* name, bool value)
{
    Audio::AudioFilterParameterValue parameter;
    parameter.name = name;
    parameter.kind = Audio::AudioFilterValueKind::Boolean;
    parameter.booleanValue = value;
    return parameter;
}

} // namespace

GuestReturnAudioProcessor::GuestReturnAudioProcessor()
{
    // The gain comes before the limiter so that a boost is still caught by the threshold.
    chain_ = {
        {L"guest-return-gain", std::wstring(Audio::kAudioGainFilterKind), true, {Number(L"db", 0.0)}},
        {L"guest-return-limiter",
         std::wstring(Audio::kAudioLimiterFilterKind),
         true,
         {Number(L"threshold", -1.0), Number(L"release_time", 60.0), Number(L"lookahead_ms", 1.0),
          Boolean(L"true_peak", true)}},
    };
    processor_.PrepareRuntimeState(chain_, kSampleRate, kChannels, kMaxFrames, nullptr, states_);
    // Room for 960 x 2 = 1920 floats, the largest block Process accepts.
    scratch_.reserve(static_cast<std::size_t>(kMaxFrames) * kChannels);
}

bool GuestReturnAudioProcessor::Process(Audio::AudioOutputTapBlock& block, double gainDb)
{
    // The finite test is needed for NaN, which would pass both range comparisons.
    if (!std::isfinite(gainDb) || gainDb < -kMaxGainDb || gainDb > kMaxGainDb)
    {
        return false;
    }
    // samples holds both channels: 480 frames need exactly 960 floats.
    if (block.format.sampleRate != kSampleRate || block.format.channelCount != kChannels || block.frameCount == 0 ||
        block.frameCount > kMaxFrames || block.samples.size() != block.frameCount * kChannels)
    {
        return false;
    }
    // Relies on the constructor's order: the first filter is the gain and its first parameter is
    // "db".
    chain_.front().parameters.front().numberValue = gainDb;

    OrvexRuntimeAudioBlockView view{};
    view.size = sizeof view;
    view.format = block.format;
    view.planes[0].size = sizeof(OrvexRuntimeAudioPlaneView);
    view.planes[0].data = block.samples.data();
    view.planes[0].byteLength = static_cast<std::uint64_t>(block.samples.size() * sizeof(float));
    // The samples are interleaved, so one plane carries both channels and a frame takes 2 x 4 = 8
    // bytes.
    view.planes[0].strideBytes = kChannels * sizeof(float);
    view.presentationTime = block.presentationTime;
    view.duration = block.duration;
    view.frameCount = block.frameCount;
    view.sequenceNumber = block.sequence;

    scratch_.resize(block.samples.size());
    try
    {
        const Audio::AudioFilterProcessResult result = processor_.Process(chain_, view, scratch_, states_, {}, {});
        // A warning counts as failure too. Returning before the swap leaves the caller with its
        // own samples.
        if (!result.processed || result.warningCount != 0)
        {
            return false;
        }
    }
    catch (...)
    {
        return false;
    }
    // Exchanges the buffers without copying; scratch_ keeps the block's former storage for the
    // next call.
    block.samples.swap(scratch_);
    return true;
}

} // namespace Orvex::Native::Runtime::Guest
