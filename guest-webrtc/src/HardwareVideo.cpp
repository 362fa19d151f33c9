/*
 * Wraps the host's codec callbacks in an encoder and a decoder object and checks the GPU frames
 * that pass through them. Encode and Decode put a pointer to the caller's sink into a context on
 * their own stack and give it to the host with a static callback, which checks the output and
 * forwards it to the sink. A host handle exists from a successful Initialize or Configure until
 * Release, and without one no frame is coded. The handle and size have no lock, so calls on one
 * object must be serialized; only the shared counters are atomic.
 */
#include "guest-webrtc/src/HardwareVideo.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Orvex::GuestWebRtc
{

namespace
{

// The rotation is reached by raw offset, so this must follow any change to the record's layout.
constexpr std::size_t kRotationByte = 564;

// The host's -7 means no output and becomes 1. Encode's own -7 for a missing encoder does not pass
// through here, so callers can tell the two apart.
std::int32_t MapCodecResult(std::int32_t result) noexcept
{
    if (result == 0)
    {
        return 0;
    }
    return result == -7 ? 1 : -1;
}

// Borrows the sink and the counters for the length of one Encode call. The host must not use the
// context after encodeFrame returns.
struct EncodeContext
{
    HostVideoEncoder::AccessUnitSink const* sink = nullptr;
    HardwareVideoDiagnostics* diagnostics = nullptr;
};

struct DecodeContext
{
    HostVideoDecoder::FrameSink const* sink = nullptr;
    HardwareVideoDiagnostics* diagnostics = nullptr;
};

} // namespace

// The coder classes below call these pointers without null tests, so a callback table has to pass
// this before it is given to them.
bool ValidHardwareVideoCallbacks(const OrvexGuestWebRtcHardwareVideoCallbacks& callbacks) noexcept
{
    return callbacks.size == sizeof(OrvexGuestWebRtcHardwareVideoCallbacks) && callbacks.userData != nullptr &&
           callbacks.createEncoder != nullptr && callbacks.updateEncoderRates != nullptr &&
           callbacks.encodeFrame != nullptr && callbacks.destroyEncoder != nullptr &&
           callbacks.createDecoder != nullptr && callbacks.decodeFrame != nullptr &&
           callbacks.flushDecoder != nullptr && callbacks.destroyDecoder != nullptr;
}

bool IsUsableGpuFrame(const OrvexGuestWebRtcVideoFrameInfo& frame, bool exactSize) noexcept
{
    if (exactSize && frame.size != sizeof(OrvexGuestWebRtcVideoFrameInfo))
    {
        return false;
    }
    // The nested sizes are compared exactly even when `exactSize` is false. A frame without a
    // release hook is refused, since it could not be given back.
    return frame.storageKind == ORVEX_GUEST_WEBRTC_STORAGE_GPU_TEXTURE && frame.view.size == 600 &&
           frame.view.format.size == 128 && frame.view.format.width != 0 && frame.view.format.height != 0 &&
           frame.view.resource.size == 264 && frame.view.resource.handle != 0 &&
           frame.view.synchronization.size == 48 && frame.releaseOwner != nullptr &&
           frame.releaseFunction != nullptr;
}

std::uint32_t FrameQuarterTurns(const OrvexGuestWebRtcVideoFrameInfo& frame) noexcept
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&frame);
    // A byte of 0x80 gives 2, a half turn.
    return (bytes[kRotationByte] >> 6) & 3u;
}

void SetFrameQuarterTurns(OrvexGuestWebRtcVideoFrameInfo& frame, std::uint32_t quarterTurns) noexcept
{
    auto* bytes = reinterpret_cast<std::uint8_t*>(&frame);
    // The low six bits are kept and the turns wrap at four: 0xC5 set to 2 turns becomes 0x85, and
    // 5 turns count as 1.
    bytes[kRotationByte] = static_cast<std::uint8_t>((bytes[kRotationByte] & 0x3Fu) | ((quarterTurns & 3u) << 6));
}

void ReleaseFrame(OrvexGuestWebRtcVideoFrameInfo& frame) noexcept
{
    // The hook is copied out and cleared before the call, so a second release of this record does
    // nothing, even from inside the release function. Another copy of the record stays armed, so
    // only one copy may be released.
    OrvexGuestWebRtcReleaseFunction release = frame.releaseFunction;
    void* owner = frame.releaseOwner;
    void* context = frame.releaseContext;
    frame.releaseFunction = nullptr;
    frame.releaseOwner = nullptr;
    frame.releaseContext = nullptr;
    if (release != nullptr && owner != nullptr)
    {
        release(owner, context);
    }
}

EncoderRates ComputeEncoderRates(double bitrateBps, double frameRate) noexcept
{
    EncoderRates rates;
    // Clamping happens in double because casting an out-of-range double to an integer is
    // undefined. 2500900 bit/s gives 2500, 400 gives 0 and is raised to 1, and NaN or infinity
    // gives 1.
    const double kbps = std::isfinite(bitrateBps) ? std::floor(bitrateBps / 1000.0) : 1.0;
    rates.bitrateKbps = static_cast<std::int32_t>(std::clamp(kbps, 1.0, 2147483647.0));
    // An infinite rate falls back to 1, not to the upper limit. 29.97 becomes 29 and 1000 becomes
    // 240.
    if (!std::isfinite(frameRate) || frameRate < 1.0)
    {
        rates.frameRate = 1;
    }
    else
    {
        rates.frameRate = static_cast<std::int32_t>(std::trunc(std::min(frameRate, 240.0)));
    }
    return rates;
}

// Keeps its own copy of the callback table. No host encoder exists until Initialize succeeds.
HostVideoEncoder::HostVideoEncoder(const OrvexGuestWebRtcHardwareVideoCallbacks& callbacks,
                                   std::shared_ptr<HardwareVideoDiagnostics> diagnostics)
    : callbacks_(callbacks), diagnostics_(std::move(diagnostics))
{
}

HostVideoEncoder::~HostVideoEncoder()
{
    Release();
}

bool HostVideoEncoder::Initialize(std::uint32_t width, std::uint32_t height, std::uint32_t startBitrateKbps,
                                  std::uint32_t maxFrameRate, std::uint32_t keyFrameInterval)
{
    // Runs before the arguments are checked, so a failed call leaves no encoder, even if there was
    // one before.
    Release();
    if (width == 0 || height == 0 || startBitrateKbps == 0 || maxFrameRate == 0)
    {
        return false;
    }
    OrvexGuestWebRtcVideoCodecConfig config{};
    config.size = sizeof(config);
    config.codec = ORVEX_GUEST_WEBRTC_CODEC_H264;
    config.width = width;
    config.height = height;
    config.startBitrateKbps = startBitrateKbps;
    config.maxFrameRate = maxFrameRate;
    config.keyFrameInterval = keyFrameInterval < 2 ? 1 : keyFrameInterval;
    void* handle = nullptr;
    // Success without a handle counts as a refusal, because a null handle marks the object as
    // uninitialized.
    if (callbacks_.createEncoder(callbacks_.userData, &config, &handle) != 0 || handle == nullptr)
    {
        return false;
    }
    handle_ = handle;
    width_ = width;
    height_ = height;
    return true;
}

void HostVideoEncoder::SetRates(double bitrateBps, double frameRate)
{
    // Rates set without an encoder are not remembered, so they have to be set again after
    // Initialize.
    if (handle_ == nullptr)
    {
        return;
    }
    const EncoderRates rates = ComputeEncoderRates(bitrateBps, frameRate);
    (void)callbacks_.updateEncoderRates(callbacks_.userData, handle_, rates.bitrateKbps, rates.frameRate);
}

std::int32_t HostVideoEncoder::Encode(const OrvexGuestWebRtcVideoFrameInfo& frame, std::uint32_t rtpTimestamp,
                                      bool keyFrame, const AccessUnitSink& sink)
{
    if (handle_ == nullptr)
    {
        return -7;
    }
    // A frame of another size needs a new Initialize first. Encode does not call the frame's
    // release hook on any path, so that stays with the caller.
    if (!IsUsableGpuFrame(frame, true) || frame.view.format.width != width_ || frame.view.format.height != height_)
    {
        diagnostics_->encoderInputsRejected.fetch_add(1, std::memory_order_relaxed);
        return -4;
    }
    EncodeContext context{&sink, diagnostics_.get()};
    const std::int32_t result = callbacks_.encodeFrame(callbacks_.userData, handle_, &frame, rtpTimestamp,
                                                       keyFrame ? 1 : 0, &HostVideoEncoder::OnEncodedFrame, &context);
    return MapCodecResult(result);
}

// Reached from inside encodeFrame, with Encode's context. It tells the host -2 for an unusable
// record and -99 when the sink refuses the unit.
std::int32_t HostVideoEncoder::OnEncodedFrame(const OrvexGuestWebRtcEncodedVideoFrameInfo* info, void* context)
{
    auto* encode = static_cast<EncodeContext*>(context);
    if (encode == nullptr || encode->sink == nullptr || info == nullptr ||
        info->size != sizeof(OrvexGuestWebRtcEncodedVideoFrameInfo) || info->data == nullptr || info->dataBytes <= 0)
    {
        return -2;
    }
    const bool accepted = (*encode->sink)(*info);
    // Also counts units the sink refused. Relaxed order is enough, as no other data depends on the
    // counter.
    encode->diagnostics->encoderFramesDelivered.fetch_add(1, std::memory_order_relaxed);
    return accepted ? 0 : -99;
}

void HostVideoEncoder::Release()
{
    // The null test makes repeated calls harmless, which Initialize and the destructor rely on.
    if (handle_ != nullptr)
    {
        callbacks_.destroyEncoder(callbacks_.userData, handle_);
        handle_ = nullptr;
    }
    width_ = 0;
    height_ = 0;
}

HostVideoDecoder::HostVideoDecoder(const OrvexGuestWebRtcHardwareVideoCallbacks& callbacks,
                                   std::shared_ptr<HardwareVideoDiagnostics> diagnostics)
    : callbacks_(callbacks), diagnostics_(std::move(diagnostics))
{
}

HostVideoDecoder::~HostVideoDecoder()
{
    Release();
}

// Unlike Initialize it takes no size: width and height stay zero in the configuration, and the
// rates are fixed values.
bool HostVideoDecoder::Configure()
{
    Release();
    OrvexGuestWebRtcVideoCodecConfig config{};
    config.size = sizeof(config);
    config.codec = ORVEX_GUEST_WEBRTC_CODEC_H264;
    config.startBitrateKbps = 1;
    config.maxFrameRate = 60;
    config.keyFrameInterval = 120;
    void* handle = nullptr;
    if (callbacks_.createDecoder(callbacks_.userData, &config, &handle) != 0 || handle == nullptr)
    {
        return false;
    }
    handle_ = handle;
    return true;
}

std::int32_t HostVideoDecoder::Decode(const std::uint8_t* data, std::size_t bytes, std::uint32_t rtpTimestamp,
                                      bool keyFrame, const FrameSink& sink)
{
    // The upper bound keeps the cast to a 32-bit signed length in range. A missing decoder gives
    // -4 here, where Encode gives -7.
    if (handle_ == nullptr || data == nullptr || bytes < 1 || bytes > 2147483647u)
    {
        return -4;
    }
    OrvexGuestWebRtcEncodedVideoFrameInfo info{};
    info.size = sizeof(info);
    info.data = data;
    info.dataBytes = static_cast<std::int32_t>(bytes);
    info.rtpTimestamp = rtpTimestamp;
    // RTP video time runs at 90 kHz, so 90000 ticks give 1000000000 ns. The product is formed in
    // 64 bits, where even the largest 32-bit timestamp fits. The result starts over when the RTP
    // timestamp wraps, after about 13 hours.
    info.timestampNs = static_cast<std::int64_t>(std::uint64_t{rtpTimestamp} * 1000000000ull / 90000ull);
    info.keyFrame = keyFrame ? 1 : 0;
    info.qp = -1;
    DecodeContext context{&sink, diagnostics_.get()};
    const std::int32_t result =
        callbacks_.decodeFrame(callbacks_.userData, handle_, &info, &HostVideoDecoder::OnDecodedFrame, &context);
    return MapCodecResult(result);
}

std::int32_t HostVideoDecoder::OnDecodedFrame(const OrvexGuestWebRtcVideoFrameInfo* info, void* context)
{
    auto* decode = static_cast<DecodeContext*>(context);
    // Records that fail these basic tests give -2, and those that fail only the fuller frame test
    // below give -99. Neither reaches the sink, and their release hooks are not called here.
    if (decode == nullptr || decode->sink == nullptr || info == nullptr ||
        info->size != sizeof(OrvexGuestWebRtcVideoFrameInfo) || info->storageKind != ORVEX_GUEST_WEBRTC_STORAGE_GPU_TEXTURE ||
        info->releaseOwner == nullptr || info->releaseFunction == nullptr)
    {
        return -2;
    }
    if (!IsUsableGpuFrame(*info, true))
    {
        return -99;
    }
    // Counted before the sink answers, so refused frames are included.
    decode->diagnostics->decoderFramesDelivered.fetch_add(1, std::memory_order_relaxed);
    return (*decode->sink)(*info) == 0 ? 0 : -99;
}

void HostVideoDecoder::Release()
{
    // The flush needs a live handle, so it comes before the destroy. Its result is ignored so that
    // the decoder is destroyed either way.
    if (handle_ != nullptr)
    {
        (void)callbacks_.flushDecoder(callbacks_.userData, handle_);
        callbacks_.destroyDecoder(callbacks_.userData, handle_);
        handle_ = nullptr;
    }
}

} // namespace Orvex::GuestWebRtc
