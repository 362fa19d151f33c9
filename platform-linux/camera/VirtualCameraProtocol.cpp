#include "platform-linux/camera/VirtualCameraProtocol.h"

#include <cstring>

namespace Orvex::Platform::Camera
{
namespace
{

class Writer
{
public:
    explicit Writer(CameraMessageType type) { U32(static_cast<std::uint32_t>(type)); }

    void U8(std::uint8_t value) { bytes_.push_back(value); }
    void U32(std::uint32_t value) { Put(value, 4); }
    void U64(std::uint64_t value) { Put(value, 8); }
    void I32(std::int32_t value) { Put(static_cast<std::uint32_t>(value), 4); }
    void I64(std::int64_t value) { Put(static_cast<std::uint64_t>(value), 8); }
    void Time(const CameraTime& time)
    {
        I64(time.value);
        I32(time.timescale);
    }
    void Text(std::string_view text)
    {
        // Texts here are names and messages; a longer one is cut rather than
        // overflowing the message.
        const std::size_t size = std::min<std::size_t>(text.size(), 4096);
        U32(static_cast<std::uint32_t>(size));
        bytes_.insert(bytes_.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(size));
    }
    std::vector<std::uint8_t> Take() { return std::move(bytes_); }

private:
    void Put(std::uint64_t value, int size)
    {
        for (int i = 0; i < size; ++i)
        {
            bytes_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        }
    }
    std::vector<std::uint8_t> bytes_;
};

class Reader
{
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool U8(std::uint8_t& value)
    {
        std::uint64_t wide = 0;
        const bool read = Get(wide, 1);
        value = static_cast<std::uint8_t>(wide);
        return read;
    }
    bool U32(std::uint32_t& value)
    {
        std::uint64_t wide = 0;
        const bool read = Get(wide, 4);
        value = static_cast<std::uint32_t>(wide);
        return read;
    }
    bool U64(std::uint64_t& value) { return Get(value, 8); }
    bool I32(std::int32_t& value)
    {
        std::uint32_t raw = 0;
        const bool read = U32(raw);
        value = static_cast<std::int32_t>(raw);
        return read;
    }
    bool I64(std::int64_t& value)
    {
        std::uint64_t raw = 0;
        const bool read = U64(raw);
        value = static_cast<std::int64_t>(raw);
        return read;
    }
    bool Time(CameraTime& time) { return I64(time.value) && I32(time.timescale); }
    bool Text(std::string& text)
    {
        std::uint32_t size = 0;
        if (!U32(size) || size > bytes_.size() - position_)
        {
            return false;
        }
        text.assign(reinterpret_cast<const char*>(bytes_.data() + position_), size);
        position_ += size;
        return true;
    }
    bool Type(CameraMessageType expected)
    {
        std::uint32_t type = 0;
        return U32(type) && type == static_cast<std::uint32_t>(expected);
    }
    bool Done() const noexcept { return position_ == bytes_.size(); }

private:
    bool Get(std::uint64_t& value, std::size_t size)
    {
        if (bytes_.size() - position_ < size)
        {
            return false;
        }
        value = 0;
        for (std::size_t i = 0; i < size; ++i)
        {
            value |= static_cast<std::uint64_t>(bytes_[position_ + i]) << (8 * i);
        }
        position_ += size;
        return true;
    }
    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

bool IsRequestType(std::uint32_t type) noexcept
{
    switch (static_cast<CameraMessageType>(type))
    {
    case CameraMessageType::ListDevices:
    case CameraMessageType::GetStreamProperties:
    case CameraMessageType::SetStreamProperties:
    case CameraMessageType::AuthorizeSink:
    case CameraMessageType::StartSink:
    case CameraMessageType::StopSink:
    case CameraMessageType::StopDaemon:
        return true;
    default:
        return false;
    }
}

} // namespace

std::vector<std::uint8_t> EncodeCameraRequest(const CameraRequest& request)
{
    Writer writer(request.type);
    writer.U32(request.slot);
    writer.U32(static_cast<std::uint32_t>(request.stream));
    writer.U8(request.activeFormatIndex ? 1 : 0);
    writer.I64(request.activeFormatIndex.value_or(0));
    writer.U8(request.frameDuration ? 1 : 0);
    writer.Time(request.frameDuration.value_or(CameraTime{}));
    return writer.Take();
}

bool DecodeCameraRequest(std::span<const std::uint8_t> bytes, CameraRequest& request)
{
    Reader reader(bytes);
    std::uint32_t type = 0;
    std::uint32_t stream = 0;
    std::uint8_t hasIndex = 0;
    std::int64_t index = 0;
    std::uint8_t hasDuration = 0;
    CameraTime duration;
    if (!reader.U32(type) || !IsRequestType(type) || !reader.U32(request.slot) || !reader.U32(stream) || stream > 1 ||
        !reader.U8(hasIndex) || !reader.I64(index) || !reader.U8(hasDuration) || !reader.Time(duration) ||
        !reader.Done())
    {
        return false;
    }
    request.type = static_cast<CameraMessageType>(type);
    request.stream = static_cast<CameraStreamKind>(stream);
    request.activeFormatIndex = hasIndex != 0 ? std::optional<std::int64_t>(index) : std::nullopt;
    request.frameDuration = hasDuration != 0 ? std::optional<CameraTime>(duration) : std::nullopt;
    return true;
}

std::vector<std::uint8_t> EncodeCameraFrame(const CameraFrame& frame)
{
    Writer writer(CameraMessageType::Frame);
    writer.U32(frame.slot);
    writer.U32(frame.surfaceId);
    writer.U8(frame.carriesDescriptor ? 1 : 0);
    writer.U64(frame.sequence);
    writer.U64(frame.publicationValue);
    writer.I64(frame.presentationNanoseconds);
    writer.I64(frame.durationNanoseconds);
    return writer.Take();
}

bool DecodeCameraFrame(std::span<const std::uint8_t> bytes, CameraFrame& frame)
{
    Reader reader(bytes);
    std::uint8_t carries = 0;
    if (!reader.Type(CameraMessageType::Frame) || !reader.U32(frame.slot) || !reader.U32(frame.surfaceId) ||
        !reader.U8(carries) || !reader.U64(frame.sequence) || !reader.U64(frame.publicationValue) ||
        !reader.I64(frame.presentationNanoseconds) || !reader.I64(frame.durationNanoseconds) || !reader.Done())
    {
        return false;
    }
    frame.carriesDescriptor = carries != 0;
    return true;
}

std::vector<std::uint8_t> EncodeCameraScheduledOutput(const CameraScheduledOutput& notice)
{
    Writer writer(CameraMessageType::ScheduledOutput);
    writer.U32(notice.slot);
    writer.U64(notice.sequence);
    writer.U64(notice.hostTimeNanoseconds);
    return writer.Take();
}

bool DecodeCameraScheduledOutput(std::span<const std::uint8_t> bytes, CameraScheduledOutput& notice)
{
    Reader reader(bytes);
    return reader.Type(CameraMessageType::ScheduledOutput) && reader.U32(notice.slot) && reader.U64(notice.sequence) &&
           reader.U64(notice.hostTimeNanoseconds) && reader.Done();
}

std::vector<std::uint8_t> EncodeCameraReply(const CameraReply& reply)
{
    Writer writer(CameraMessageType::Reply);
    writer.U32(static_cast<std::uint32_t>(reply.request));
    writer.I32(reply.code);
    writer.Text(reply.text);
    writer.U32(static_cast<std::uint32_t>(reply.devices.size()));
    for (const auto& device : reply.devices)
    {
        writer.Text(device.uid);
        writer.Text(device.name);
        writer.Text(device.outputStreamId);
        writer.Text(device.sinkStreamId);
    }
    const auto& p = reply.properties;
    writer.I32(p.activeFormatIndex);
    writer.Time(p.frameDuration);
    writer.Time(p.maximumFrameDuration);
    writer.U8(p.consumerAttached ? 1 : 0);
    writer.U32(p.sinkBufferQueueSize);
    writer.U32(p.sinkBuffersRequiredForStartup);
    writer.U32(p.sinkBufferUnderrunCount);
    writer.U32(p.sinkEndOfData);
    return writer.Take();
}

bool DecodeCameraReply(std::span<const std::uint8_t> bytes, CameraReply& reply)
{
    Reader reader(bytes);
    std::uint32_t request = 0;
    std::uint32_t count = 0;
    if (!reader.Type(CameraMessageType::Reply) || !reader.U32(request) || !IsRequestType(request) ||
        !reader.I32(reply.code) || !reader.Text(reply.text) || !reader.U32(count) || count > 64)
    {
        return false;
    }
    reply.request = static_cast<CameraMessageType>(request);
    reply.devices.assign(count, CameraDeviceEntry{});
    for (auto& device : reply.devices)
    {
        if (!reader.Text(device.uid) || !reader.Text(device.name) || !reader.Text(device.outputStreamId) ||
            !reader.Text(device.sinkStreamId))
        {
            return false;
        }
    }
    auto& p = reply.properties;
    std::uint8_t attached = 0;
    if (!reader.I32(p.activeFormatIndex) || !reader.Time(p.frameDuration) || !reader.Time(p.maximumFrameDuration) ||
        !reader.U8(attached) || !reader.U32(p.sinkBufferQueueSize) || !reader.U32(p.sinkBuffersRequiredForStartup) ||
        !reader.U32(p.sinkBufferUnderrunCount) || !reader.U32(p.sinkEndOfData) || !reader.Done())
    {
        return false;
    }
    p.consumerAttached = attached != 0;
    return true;
}

std::optional<CameraMessageType> PeekCameraMessageType(std::span<const std::uint8_t> bytes) noexcept
{
    if (bytes.size() < 4)
    {
        return std::nullopt;
    }
    return static_cast<CameraMessageType>(static_cast<std::uint32_t>(bytes[0]) | (bytes[1] << 8) | (bytes[2] << 16) |
                                          (static_cast<std::uint32_t>(bytes[3]) << 24));
}

} // namespace Orvex::Platform::Camera
