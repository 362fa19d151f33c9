/*
 * Gives an engine H.264 encoding and decoding through a table of plain function callbacks. The
 * service is the table's user data: the create callbacks use it to find the FFmpeg tools and get a
 * GPU context, then return an opaque handle that the later calls take. A handle carries its own
 * mutex, so calls on one stream run one at a time without blocking other streams. Textures go into
 * the encoder and packets leave through a sink, with SPS and PPS present in key frames; decoded
 * pictures leave as textures with a holder that the receiver must release. The destroy callback
 * comes last and frees the handle.
 */
#include "runtime/guest/GuestHardwareVideoCodecService.h"

#include "runtime/av/VideoFormat.h"
#include "runtime/media/ffmpeg/FfmpegPacketVideoDecoder.h"
#include "runtime/media/ffmpeg/FfmpegRuntime.h"
#include "runtime/media/ffmpeg/FfmpegSoftwareFrameExport.h"
#include "runtime/media/ffmpeg/SoftwareFrameSurfacePool.h"
#include "runtime/output/PlatformGpuVideoEncoder.h"

#include <array>
#include <cstring>
#include <limits>
#include <mutex>

namespace Orvex::Native::Guest
{

namespace
{

// Results the engine sees beside 0 for success. kInvalid refuses the arguments, kBusy stands for
// the one timeout or media code singled out in FromOutput and FromMedia, and kFailed covers the
// rest, caught exceptions included.
constexpr std::int32_t kInvalid = -2;
constexpr std::int32_t kBusy = -7;
constexpr std::int32_t kFailed = -99;
constexpr std::int32_t kMaxSide = 16384;

// Links the timestamp a packet will carry to the RTP timestamp of the frame it came from. An entry
// with valid false is free or already used, and its other values mean nothing.
struct PendingFrameTimestamp
{
    std::int64_t packetTimestamp = 0;
    std::uint32_t rtpTimestamp = 0;
    bool valid = false;
};

// State of one encoding stream. The size is fixed at creation and EncodeFrame refuses frames of
// another size, so a new resolution needs a new handle.
struct EncoderHandle
{
    std::mutex mutex;
    std::unique_ptr<Output::IPlatformGpuVideoEncoder> encoder;
    // Ring of frames handed to the encoder whose packets may still be due. It lives in the handle
    // because a packet can come out in a later call than the one its frame went into.
    std::array<PendingFrameTimestamp, 128> pendingFrames{};
    std::uint32_t nextPendingIndex = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// State of one decoding stream. Members are destroyed in reverse order, so the decoder goes before
// the runtime that opened it; keep the runtime declared first.
struct DecoderHandle
{
    explicit DecoderHandle(std::filesystem::path root) : runtime(std::move(root)) {}
    std::mutex mutex;
    Media::FfmpegRuntime runtime;
    std::unique_ptr<Media::FfmpegPacketVideoDecoder> decoder;
    // Pictures a software decoder made are copied to surfaces of this device, reused
    // once the engine and the host let go of them.
    Core::GpuContextLease lease;
    Media::SoftwareFrameSurfacePool surfaces;
};

std::int32_t FromOutput(const Output::OutputResult& result)
{
    if (result.Succeeded())
    {
        return 0;
    }
    return result.code == Output::OutputErrorCode::TimedOut ? kBusy : kFailed;
}

// The busy case is matched by the number 4 instead of an enumerator, so renumbering MediaErrorCode
// would change which failures reach the engine as kBusy.
std::int32_t FromMedia(const Media::MediaResult& result)
{
    if (result.code == Media::MediaErrorCode::Ok)
    {
        return 0;
    }
    return static_cast<std::uint32_t>(result.code) == 4 ? kBusy : kFailed;
}

// The null test must come first, since the others read the struct. The size has to match exactly,
// so a caller built with another layout of the config is refused before further fields are used.
bool ValidConfig(const OrvexGuestWebRtcVideoCodecConfig* config)
{
    return config != nullptr && config->size == sizeof(OrvexGuestWebRtcVideoCodecConfig) &&
           config->codec == ORVEX_GUEST_WEBRTC_CODEC_H264;
}

// Both ends of the frame rate range count: 1 and 240 pass, 0 and 241 do not. CreateEncoder relies
// on this to pass a frame rate above zero on to the key frame calculation.
bool ValidRate(std::int32_t bitrateKbps, std::int32_t frameRate)
{
    return bitrateKbps > 0 && frameRate >= 1 && frameRate <= 240;
}

// Builds the encoder in a unique_ptr and gives up ownership only after Start succeeds, so an early
// return or an exception frees the half-built handle. The caller then owns the handle until
// DestroyEncoder.
int32_t CreateEncoder(void* user, const OrvexGuestWebRtcVideoCodecConfig* config, void** outHandle)
{
    // With kInvalid, outHandle is left as it was; it is set to null only once the arguments have
    // passed, so after later failures the caller finds null there.
    if (user == nullptr || !ValidConfig(config) || outHandle == nullptr)
    {
        return kInvalid;
    }
    const auto width = static_cast<std::int32_t>(config->width);
    const auto height = static_cast<std::int32_t>(config->height);
    const auto bitrate = static_cast<std::int32_t>(config->startBitrateKbps);
    const auto frameRate = static_cast<std::int32_t>(config->maxFrameRate);
    // The limits are tested on the signed copies, so a size that turns negative in the cast is
    // refused as well. An encoder needs a real size from the start, unlike a decoder, which also
    // takes 0 by 0.
    if (width < 1 || width > kMaxSide || height < 1 || height > kMaxSide || !ValidRate(bitrate, frameRate))
    {
        return kInvalid;
    }
    *outHandle = nullptr;
    try
    {
        auto* service = static_cast<GuestHardwareVideoCodecService*>(user);
        std::filesystem::path toolsRoot;
        if (service->ResolveMediaRoot(toolsRoot).code != Media::MediaErrorCode::Ok)
        {
            return kFailed;
        }
        Core::GpuContextLease lease = service->AcquireGpuContext();
        if (!lease.Available())
        {
            return kFailed;
        }
        Output::PlatformGpuVideoEncoderConfig settings;
        settings.ownerId = L"guest-realtime-video";
        settings.codec = 1;
        settings.encoderName = L"h264_hardware";
        settings.preset = L"realtime";
        settings.tune = L"zerolatency";
        settings.rateControl = L"cbr";
        settings.ffmpegToolsRoot = toolsRoot;
        settings.width = config->width;
        settings.height = config->height;
        settings.frameRateNumerator = config->maxFrameRate;
        settings.frameRateDenominator = 1;
        settings.bitrateKbps = config->startBitrateKbps;
        // The config counts the interval in frames while the encoder setting is in seconds, so it
        // is divided by the frame rate.
        settings.keyFrameIntervalSeconds =
            GuestKeyFrameIntervalSeconds(static_cast<std::int32_t>(config->keyFrameInterval), frameRate);
        settings.h264Profile = 0;
        settings.colorSpace = 3;
        settings.colorRange = 1;
        settings.transferFunction = 1;
        // The lease moves into the settings and they move into the encoder, so neither may be used
        // after this step.
        settings.gpuContext = std::move(lease);
        auto handle = std::make_unique<EncoderHandle>();
        handle->width = width;
        handle->height = height;
        handle->encoder = Output::CreatePlatformGpuVideoEncoder(std::move(settings));
        if (!handle->encoder)
        {
            return kFailed;
        }
        const Output::OutputResult started = handle->encoder->Start();
        if (started.Failed())
        {
            handle->encoder->Stop();
            return FromOutput(started);
        }
        *outHandle = handle.release();
        return 0;
    }
    catch (...)
    {
        return kFailed;
    }
}

// Takes the same lock as EncodeFrame, so new rates apply between two frames and not in the middle
// of one.
int32_t UpdateEncoderRates(void*, void* handle, int32_t bitrateKbps, int32_t frameRate)
{
    if (handle == nullptr || !ValidRate(bitrateKbps, frameRate))
    {
        return kInvalid;
    }
    try
    {
        auto* encoder = static_cast<EncoderHandle*>(handle);
        std::lock_guard lock(encoder->mutex);
        if (!encoder->encoder)
        {
            return kFailed;
        }
        return FromOutput(encoder->encoder->UpdateRates(static_cast<std::uint32_t>(bitrateKbps),
                                                        static_cast<std::uint32_t>(frameRate)));
    }
    catch (...)
    {
        return kFailed;
    }
}

// Encodes one texture and passes on the packets that come out, which may be none, or belong to
// earlier frames. The sink runs under the handle's lock, so it must not call back into this
// handle: std::mutex is not recursive.
int32_t EncodeFrame(void*, void* handle, const OrvexGuestWebRtcVideoFrameInfo* frame, uint32_t rtpTimestamp,
                    int32_t keyFrame, OrvexGuestWebRtcEncodedFrameSink onEncoded, void* callbackUser)
{
    auto* encoder = static_cast<EncoderHandle*>(handle);
    // The null tests stand before the reads they guard. Only GPU textures of the handle's own size
    // are taken, with a resource, a sink and a holder that keeps the texture alive.
    if (encoder == nullptr || frame == nullptr || frame->size != sizeof(OrvexGuestWebRtcVideoFrameInfo) ||
        frame->storageKind != ORVEX_GUEST_WEBRTC_STORAGE_GPU_TEXTURE || frame->view.size != 600 ||
        static_cast<std::int32_t>(frame->view.format.width) != encoder->width ||
        static_cast<std::int32_t>(frame->view.format.height) != encoder->height || frame->view.resource.handle == 0 ||
        onEncoded == nullptr || frame->releaseOwner == nullptr)
    {
        return kInvalid;
    }
    try
    {
        std::lock_guard lock(encoder->mutex);
        if (!encoder->encoder)
        {
            return kFailed;
        }
        Output::OutputVideoFrameCapture capture;
        capture.ownerId = L"guest-realtime-video";
        capture.storage = Output::OutputCaptureGpuTexture;
        capture.graphicsFrameFigures[0] = frame->view.sequenceNumber;
        capture.format = frame->view.format;
        // The time goes in as a count of nanoseconds, with 1 and 1000000000 as its time base.
        capture.presentationTime = OrvexRuntimeMediaTime{32, 0, frame->timestampNs, 1, 1000000000u, 0, 0};
        capture.duration = frame->view.duration;
        capture.gpuTexture = frame->view.resource;
        capture.gpuTexture.flags = 0; // an output capture takes only unflagged resources
        capture.gpuSync = frame->view.synchronization;
        // The cast is unchecked: releaseOwner must point to a GuestFrameLifetime, as the frames
        // from DecodeFrame do. The owner is copied, so the caller still has to release its own
        // holder.
        capture.gpuLifetime = static_cast<const GuestFrameLifetime*>(frame->releaseOwner)->owner;
        if (!capture.gpuLifetime)
        {
            return kInvalid;
        }
        std::int64_t packetTimestamp = 0;
        // Asks the encoder which timestamp it will put on this frame's packet, because the packets
        // are matched by that value and not by the time given in.
        if (!encoder->encoder->ResolvePacketTimestamp(capture, packetTimestamp))
        {
            return kInvalid;
        }
        // Entered before Encode, as the packet may come back within that call. After slot 127 the
        // index returns to 0 and the oldest entry is overwritten, used or not, so a packet must
        // arrive no later than 127 frames after its own.
        encoder->pendingFrames[encoder->nextPendingIndex] = {packetTimestamp, rtpTimestamp, true};
        encoder->nextPendingIndex = (encoder->nextPendingIndex + 1) % encoder->pendingFrames.size();
        std::vector<Output::PlatformEncodedVideoPacket> packets;
        // The result is kept and returned only after the packets are delivered, so packets that
        // come with a failed or timed-out call still reach the sink.
        const Output::OutputResult encoded = encoder->encoder->Encode(capture, keyFrame != 0, packets);
        std::vector<std::byte> scratch;
        const std::vector<std::byte> configuration = encoder->encoder->CodecConfiguration();
        for (const Output::PlatformEncodedVideoPacket& packet : packets)
        {
            PendingFrameTimestamp* match = nullptr;
            for (PendingFrameTimestamp& entry : encoder->pendingFrames)
            {
                if (entry.valid && entry.packetTimestamp == packet.presentationTimeNanoseconds)
                {
                    match = &entry;
                    break;
                }
            }
            // Without an entry there is no RTP timestamp to send, so the call stops here and the
            // packets after this one are not delivered.
            if (match == nullptr)
            {
                return kFailed;
            }
            // Used up at once, so that a later packet with the same timestamp cannot match this
            // entry again.
            match->valid = false;
            std::span<const std::byte> payload;
            // The size must fit the signed 32-bit dataBytes below, and an empty payload counts as
            // a failure.
            if (!PrepareWebRtcH264Payload(packet, configuration, scratch, payload) || payload.empty() ||
                payload.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
            {
                return kFailed;
            }
            OrvexGuestWebRtcEncodedVideoFrameInfo info{};
            info.size = sizeof(info);
            // Points into the packet or into scratch. Both are local, and the next key frame may
            // overwrite scratch, so the sink has to copy the bytes before it returns.
            info.data = reinterpret_cast<const std::uint8_t*>(payload.data());
            info.dataBytes = static_cast<std::int32_t>(payload.size());
            // Comes from the matched entry and not from this call's argument, since the packet may
            // belong to an earlier frame.
            info.rtpTimestamp = match->rtpTimestamp;
            info.timestampNs = packet.presentationTimeNanoseconds;
            info.keyFrame = packet.keyFrame ? 1 : 0;
            info.qp = -1;
            if (onEncoded(&info, callbackUser) != 0)
            {
                return kFailed;
            }
        }
        return FromOutput(encoded);
    }
    catch (...)
    {
        return kFailed;
    }
}

// The lock waits for a call in progress, but no other call may be waiting for it or start
// afterwards, as the mutex goes with the handle. A null handle is ignored.
void DestroyEncoder(void*, void* handle)
{
    auto* encoder = static_cast<EncoderHandle*>(handle);
    if (encoder == nullptr)
    {
        return;
    }
    try
    {
        std::lock_guard lock(encoder->mutex);
        if (encoder->encoder)
        {
            encoder->encoder->Stop();
            encoder->encoder.reset();
        }
    }
    catch (...)
    {
    }
    // Stands outside the try block for two reasons: the lock is released before its mutex is
    // destroyed, and the handle is freed even if Stop throws.
    delete encoder;
}

int32_t CreateDecoder(void* user, const OrvexGuestWebRtcVideoCodecConfig* config, void** outHandle)
{
    if (user == nullptr || !ValidConfig(config) || outHandle == nullptr)
    {
        return kInvalid;
    }
    const auto width = static_cast<std::int32_t>(config->width);
    const auto height = static_cast<std::int32_t>(config->height);
    // A size of 0 by 0 is accepted, but 0 by 720 is not: both sides are given or neither. The
    // rates must be valid too, although the decoder settings below do not use them.
    if (width < 0 || width > kMaxSide || height < 0 || height > kMaxSide || ((width == 0) != (height == 0)) ||
        !ValidRate(static_cast<std::int32_t>(config->startBitrateKbps), static_cast<std::int32_t>(config->maxFrameRate)))
    {
        return kInvalid;
    }
    *outHandle = nullptr;
    try
    {
        auto* service = static_cast<GuestHardwareVideoCodecService*>(user);
        std::filesystem::path toolsRoot;
        if (service->ResolveMediaRoot(toolsRoot).code != Media::MediaErrorCode::Ok)
        {
            return kFailed;
        }
        Core::GpuContextLease lease = service->AcquireGpuContext();
        if (!lease.Available())
        {
            return kFailed;
        }
        auto handle = std::make_unique<DecoderHandle>(toolsRoot);
        // The runtime has to be loaded before it can open a decoder. If either step fails, the
        // unique_ptr takes the handle down with it.
        const Media::MediaResult loaded = handle->runtime.Load();
        if (loaded.code != Media::MediaErrorCode::Ok)
        {
            return FromMedia(loaded);
        }
        Media::FfmpegPacketVideoDecoderConfig settings;
        settings.videoCodec = Media::EncodedVideoCodec::H264;
        settings.width = config->width;
        settings.height = config->height;
        // Copied before the move on the next line. The handle needs a lease of its own to copy
        // software pictures to surfaces later.
        handle->lease = lease;
        settings.gpuContext = std::move(lease);
        settings.hardwareMode = Media::FfmpegVideoDecodeMemoryRequirement::PreferHardware;
        settings.sourceLabel = L"guest-video";
        settings.stageLabel = L"guest-webrtc";
        Media::FfmpegPacketVideoDecoderOpenResult opened = handle->runtime.OpenPacketVideoDecoder(std::move(settings));
        if (opened.result.code != Media::MediaErrorCode::Ok)
        {
            return FromMedia(opened.result);
        }
        if (!opened.decoder)
        {
            return kFailed;
        }
        handle->decoder = std::move(opened.decoder);
        *outHandle = handle.release();
        return 0;
    }
    catch (...)
    {
        return kFailed;
    }
}

// Decodes one packet and hands the sink a texture for each picture that comes out, possibly none.
// As in EncodeFrame, the sink runs under the lock and must not call back into this handle.
int32_t DecodeFrame(void*, void* handle, const OrvexGuestWebRtcEncodedVideoFrameInfo* encoded,
                    OrvexGuestWebRtcDecodedFrameSink onDecoded, void* callbackUser)
{
    auto* decoder = static_cast<DecoderHandle*>(handle);
    if (decoder == nullptr || encoded == nullptr || encoded->size != sizeof(OrvexGuestWebRtcEncodedVideoFrameInfo) ||
        encoded->data == nullptr || onDecoded == nullptr || encoded->dataBytes <= 0)
    {
        return kInvalid;
    }
    try
    {
        std::lock_guard lock(decoder->mutex);
        if (!decoder->decoder)
        {
            return kFailed;
        }
        const std::span<const std::byte> packet(reinterpret_cast<const std::byte*>(encoded->data),
                                                static_cast<std::size_t>(encoded->dataBytes));
        Media::FfmpegPacketVideoDecodeResult decoded =
            decoder->decoder->Decode(packet, encoded->timestampNs, encoded->keyFrame != 0);
        // A failed decode ends the call before any picture is delivered, whereas EncodeFrame
        // delivers its packets first.
        if (decoded.result.code != Media::MediaErrorCode::Ok)
        {
            return FromMedia(decoded.result);
        }
        for (Media::FfmpegDecodedVideoFrame& picture : decoded.frames)
        {
            // Without a hardware decoder the picture is copied to a free surface here.
            if (!Media::HasDecodedGpuTexture(picture) &&
                Media::ExportSoftwareFrameToSurface(decoder->lease, picture, decoder->surfaces).code !=
                    Media::MediaErrorCode::Ok)
            {
                return kFailed;
            }
            // Holds for both paths, hardware pictures and copied ones: what goes out must have a
            // resource and an owner to keep it alive. Pictures already delivered in this call stay
            // with the engine.
            if (!picture.gpuTexture.owner || picture.gpuTexture.resource.handle == 0)
            {
                return kFailed;
            }
            // Keeps the texture's owner on the heap, apart from the decoder's result, which ends
            // with this call. A sink that returns 0 takes the holder over and must pass it to
            // releaseFunction once; one that returns another value must leave it alone.
            auto lifetime = std::make_unique<GuestFrameLifetime>();
            lifetime->owner = picture.gpuTexture.owner;
            OrvexGuestWebRtcVideoFrameInfo info{};
            info.size = sizeof(info);
            info.sequenceNumber = encoded->rtpTimestamp;
            info.timestampNs = encoded->timestampNs;
            info.storageKind = ORVEX_GUEST_WEBRTC_STORAGE_GPU_TEXTURE;
            info.view.size = 600;
            info.view.format = Runtime::Av::DescribeVideoFormat(picture.pixelFormat, picture.width, picture.height,
                                                                picture.colorSpace, picture.colorRange,
                                                                picture.transferFunction);
            info.view.resource = picture.gpuTexture.resource;
            info.view.synchronization = picture.gpuTexture.synchronization;
            info.view.presentationTime = picture.presentationTime;
            info.view.duration = picture.duration;
            info.view.sequenceNumber = encoded->rtpTimestamp;
            info.releaseOwner = lifetime.get();
            info.releaseFunction = &ReleaseGuestFrameLifetime;
            if (onDecoded(&info, callbackUser) != 0)
            {
                return kFailed; // the holder is still ours and goes here
            }
            (void)lifetime.release(); // the engine releases it
        }
        return 0;
    }
    catch (...)
    {
        return kFailed;
    }
}

// Has no sink, so only the result code comes back and no picture is delivered from here.
int32_t FlushDecoder(void*, void* handle)
{
    auto* decoder = static_cast<DecoderHandle*>(handle);
    if (decoder == nullptr)
    {
        return kInvalid;
    }
    try
    {
        std::lock_guard lock(decoder->mutex);
        if (!decoder->decoder)
        {
            return kFailed;
        }
        return FromMedia(decoder->decoder->Flush());
    }
    catch (...)
    {
        return kFailed;
    }
}

// Has the same conditions as DestroyEncoder: nothing else may use the handle, and the delete comes
// after the lock is released and even after an exception.
void DestroyDecoder(void*, void* handle)
{
    auto* decoder = static_cast<DecoderHandle*>(handle);
    if (decoder == nullptr)
    {
        return;
    }
    try
    {
        std::lock_guard lock(decoder->mutex);
        if (decoder->decoder)
        {
            (void)decoder->decoder->Close();
            decoder->decoder.reset();
        }
        // Comes after the decoder is closed and gone, because the decoder was opened from this
        // runtime.
        decoder->runtime.Unload();
    }
    catch (...)
    {
    }
    delete decoder;
}

// Recognises 00 00 01 and 00 00 00 01 at the given position and sets length to 3 or 4. On false,
// length stays unchanged. The bounds tests come before the reads, so a position near the end is
// allowed.
bool IsStartCode(std::span<const std::byte> bytes, std::size_t at, std::size_t& length)
{
    if (at + 3 <= bytes.size() && bytes[at] == std::byte{0} && bytes[at + 1] == std::byte{0})
    {
        if (bytes[at + 2] == std::byte{1})
        {
            length = 3;
            return true;
        }
        if (at + 4 <= bytes.size() && bytes[at + 2] == std::byte{0} && bytes[at + 3] == std::byte{1})
        {
            length = 4;
            return true;
        }
    }
    return false;
}

} // namespace

// Counterpart of the make_unique in DecodeFrame, to be called once for each holder taken over.
// Deleting it drops the hold on the texture; null does nothing.
void ReleaseGuestFrameLifetime(void* lifetime, void*)
{
    delete static_cast<GuestFrameLifetime*>(lifetime);
}

GuestHardwareVideoCodecService::GuestHardwareVideoCodecService(std::filesystem::path mediaRoot,
                                                               std::function<Core::GpuContextLease()> acquireGpuContext)
    : mediaRoot_(std::move(mediaRoot)), acquireGpuContext_(std::move(acquireGpuContext))
{
}

OrvexGuestWebRtcHardwareVideoCallbacks GuestHardwareVideoCodecService::Callbacks()
{
    OrvexGuestWebRtcHardwareVideoCallbacks callbacks{};
    callbacks.size = sizeof(callbacks);
    // The table holds a plain pointer to this service, so the service must stay at its address for
    // as long as the engine can create codecs. Calls on existing handles do not use it.
    callbacks.userData = this;
    callbacks.createEncoder = &CreateEncoder;
    callbacks.updateEncoderRates = &UpdateEncoderRates;
    callbacks.encodeFrame = &EncodeFrame;
    callbacks.destroyEncoder = &DestroyEncoder;
    callbacks.createDecoder = &CreateDecoder;
    callbacks.decodeFrame = &DecodeFrame;
    callbacks.flushDecoder = &FlushDecoder;
    callbacks.destroyDecoder = &DestroyDecoder;
    return callbacks;
}

Media::MediaResult GuestHardwareVideoCodecService::ResolveMediaRoot(std::filesystem::path& toolsRoot) const
{
    return Media::ResolveLockedFfmpegToolsRoot(mediaRoot_, toolsRoot);
}

Core::GpuContextLease GuestHardwareVideoCodecService::AcquireGpuContext() const
{
    // Calling an empty std::function would throw, so an empty lease is returned instead, which the
    // create callbacks turn away through Available().
    return acquireGpuContext_ ? acquireGpuContext_() : Core::GpuContextLease{};
}

// Walks the NAL units between start codes and stops once both kinds are found. The low five bits
// of a unit's first byte are its type: 0x67 gives 7, an SPS, and 0x68 gives 8, a PPS. Bytes before
// the first start code are skipped, and data without one, such as length-prefixed units, reports
// neither.
H264ParameterSets InspectH264ParameterSets(std::span<const std::byte> bytes)
{
    H264ParameterSets found;
    std::size_t at = 0;
    std::size_t length = 0;
    while (at < bytes.size() && !IsStartCode(bytes, at, length))
    {
        ++at;
    }
    while (at < bytes.size() && !(found.hasSps && found.hasPps))
    {
        const std::size_t begin = at + length;
        std::size_t end = begin;
        std::size_t nextLength = 0;
        while (end < bytes.size() && !IsStartCode(bytes, end, nextLength))
        {
            ++end;
        }
        // Two start codes in a row, or one at the very end, leave an empty unit. The test avoids
        // reading its first byte, which could lie past the end.
        if (end > begin)
        {
            const auto type = static_cast<std::uint8_t>(bytes[begin]) & 0x1F;
            found.hasSps = found.hasSps || type == 7;
            found.hasPps = found.hasPps || type == 8;
        }
        at = end;
        // The length found for the next start code moves on with the position, so begin lands just
        // behind that code. It is 3 or more, so the loop always advances.
        length = nextLength;
    }
    return found;
}

// Makes sure a decoder can start at a key frame. Other packets, and key frames that already
// contain both sets, pass through uncopied; the rest get the codec configuration put in front. The
// payload is a view of the packet or of scratch, so both must stay unchanged while it is in use.
bool PrepareWebRtcH264Payload(const Output::PlatformEncodedVideoPacket& packet,
                              std::span<const std::byte> codecConfiguration, std::vector<std::byte>& scratch,
                              std::span<const std::byte>& payload)
{
    payload = packet.data;
    if (!packet.keyFrame)
    {
        return true;
    }
    const H264ParameterSets own = InspectH264ParameterSets(packet.data);
    if (own.hasSps && own.hasPps)
    {
        return true;
    }
    if (codecConfiguration.empty())
    {
        return false;
    }
    scratch.clear();
    scratch.insert(scratch.end(), codecConfiguration.begin(), codecConfiguration.end());
    scratch.insert(scratch.end(), packet.data.begin(), packet.data.end());
    payload = scratch;
    // Checks the joined bytes again, because the configuration may lack a set or not use start
    // codes. On false the payload must not be sent.
    const H264ParameterSets joined = InspectH264ParameterSets(scratch);
    return joined.hasSps && joined.hasPps;
}

// Whole seconds, rounded down and at least 1: at 30 frames a second, 90 frames give 3, 59 give 1,
// and 0 or a negative interval also gives 1. The early return keeps a zero rate out of the
// division.
std::uint32_t GuestKeyFrameIntervalSeconds(std::int32_t keyFrameInterval, std::int32_t frameRate) noexcept
{
    if (frameRate <= 0)
    {
        return 1;
    }
    const std::int32_t seconds = keyFrameInterval / frameRate;
    return seconds < 2 ? 1u : static_cast<std::uint32_t>(seconds);
}

} // namespace Orvex::Native::Guest
