// Synthetic V4L2 devices for machines without cameras. A JSON file lists them:
//
//   [ { "node": "/dev/video0", "card": "Desk Camera", "bus": "usb-0000:00:14.0-1",
//       "capture": true,                     // false: an output-only node
//       "captureOpenError": "EACCES",        // refuse capture opens with this error
//       "failAfterFrames": 3,                // ENODEV after this many frames
//       "stallAfterFrames": 3,               // no more frames after this many, while
//                                            // streaming goes on (counted per open)
//       "streamOnError": "EBUSY",            // refuse to start streaming
//       "formats": [
//         { "fourcc": "YUYV", "width": 64, "height": 48,
//           "intervals": [[1, 30], [1001, 30000]] },      // discrete frame intervals
//         { "fourcc": "NV12", "width": 64, "height": 48,
//           "stepwise": [[1, 120], [1, 1]] },             // fastest and slowest interval
//         { "fourcc": "MJPG", "width": 320, "height": 240, "intervals": [[1, 100]],
//           "frames": ["/tmp/a.jpg", "/tmp/b.jpg"],       // payloads, served in turn
//           "answerFourcc": "YUYV", "answerWidth": 3840, "answerHeight": 2160 } ] } ]
//
// Frames arrive at the interval in force, paced by a timer descriptor. Raw frames
// carry their 1-based frame number in every 32-bit word; compressed frames are the
// payload files byte for byte. Payload files must be regular files no larger than a
// frame of the description's largest size could be; a device with a payload that
// cannot be read is listed, and its capture opens fail as a broken node's do.

#include "camera/src/V4l2Device.h"

#include "foundation/io/FileDescriptor.h"
#include "foundation/json/Json.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <string_view>

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

namespace Orvex::Native::Camera
{
namespace
{

namespace Json = Core::Security;
using Platform::Foundation::UniqueFd;

// One format entry of a device. The answer fields hold zero when the description leaves them out,
// and SetFormat then answers with the entry's own code and size. An empty frames list makes Fill
// write numbered frames instead of payload bytes.
struct SyntheticFormat
{
    std::uint32_t fourCc = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<v4l2_fract> intervals;
    // True only when both stepwise fractions were read. The fastest interval may have been filled
    // while the slowest was not, so neither is to be used without checking this flag.
    bool stepwise = false;
    v4l2_fract fastest{};
    v4l2_fract slowest{};
    std::uint32_t answerFourCc = 0;
    std::uint32_t answerWidth = 0;
    std::uint32_t answerHeight = 0;
    std::vector<std::vector<std::uint8_t>> frames;
};

// One device as the JSON lists it. The backend shares it as const with the devices it opens, so it
// can be read without a lock and pointers into its formats stay valid.
struct SyntheticDescription
{
    std::string node;
    std::string card;
    std::string bus;
    bool capture = true;
    int captureOpenError = 0;
    // A negative count switches the failure off. Zero loses the device at the first frame time,
    // before a frame is produced.
    std::int64_t failAfterFrames = -1;
    std::int64_t stallAfterFrames = -1;
    int streamOnError = 0;
    // A payload file named by a format could not be read.
    bool unreadablePayload = false;
    std::vector<SyntheticFormat> formats;
};

// Packs four characters with the first in the lowest byte, so "YUYV" equals V4L2_PIX_FMT_YUYV and
// "MJPG" equals V4L2_PIX_FMT_MJPEG. Text of another length gives 0, which SetFormat also reads as
// no answer code given.
std::uint32_t FourCcFromText(const std::string& text)
{
    if (text.size() != 4)
    {
        return 0;
    }
    return v4l2_fourcc(text[0], text[1], text[2], text[3]);
}

// Turns an error name into its errno value. An empty name, which is also what ReadText gives for
// an absent key, means no error, while an unlisted name such as "ENOSPC" becomes EIO, so a
// misspelt entry still makes the call fail.
int ErrorFromName(const std::string& name)
{
    if (name == "EACCES")
    {
        return EACCES;
    }
    if (name == "EBUSY")
    {
        return EBUSY;
    }
    if (name == "ENODEV")
    {
        return ENODEV;
    }
    return name.empty() ? 0 : EIO;
}

// Reads a two-integer array such as [1001, 30000] as numerator and denominator, in seconds per
// frame. Both elements are checked before either is stored, so a refused value leaves the fraction
// untouched.
bool ReadFraction(const Json::JsonValue* value, v4l2_fract& fraction)
{
    const auto* pair = Json::JsonArrayValue(value);
    if (pair == nullptr || pair->size() != 2 || (*pair)[0].Integer() == nullptr || (*pair)[1].Integer() == nullptr)
    {
        return false;
    }
    fraction.numerator = static_cast<std::uint32_t>(*(*pair)[0].Integer());
    fraction.denominator = static_cast<std::uint32_t>(*(*pair)[1].Integer());
    return true;
}

// Absent, non-integer, zero and negative values all come back as 0, so a caller cannot tell them
// apart.
std::uint32_t ReadUnsigned(const Json::JsonValue& object, std::string_view name)
{
    const std::int64_t* value = Json::JsonInteger(object.Find(name));
    return value != nullptr && *value > 0 ? static_cast<std::uint32_t>(*value) : 0;
}

std::string ReadText(const Json::JsonValue& object, std::string_view name)
{
    const std::string* value = Json::JsonString(object.Find(name));
    return value != nullptr ? *value : std::string();
}

// The whole of a regular file of 1 to `limit` bytes. Nothing else is read: a folder
// fails to read, and a device or a pipe may never end or never answer.
bool ReadRegularFile(const std::string& path, std::uint64_t limit, std::vector<std::uint8_t>& bytes)
{
    bytes.clear();
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a pipe, and O_NOCTTY
    // keeps a terminal from becoming the controlling one. The type and size are then taken from
    // the open descriptor, so they describe the very file that is read.
    const UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat status
    {
    };
    if (!file.Valid() || ::fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0 ||
        static_cast<std::uint64_t>(status.st_size) > limit)
    {
        return false;
    }
    bytes.resize(static_cast<std::size_t>(status.st_size));
    std::size_t filled = 0;
    while (filled < bytes.size())
    {
        // One read may return fewer bytes than asked, so the loop goes on from where the last one
        // ended. A signal merely repeats the read, while the end of the file or another error ends
        // the loop with what was collected. Bytes added after fstat are not read.
        const ssize_t count = ::read(file.Get(), bytes.data() + filled, bytes.size() - filled);
        if (count < 0 && errno == EINTR)
        {
            continue;
        }
        if (count <= 0)
        {
            break;
        }
        filled += static_cast<std::size_t>(count);
    }
    // A file that shrank meanwhile is served as far as it went.
    bytes.resize(filled);
    return !bytes.empty();
}

// The largest payload a format of the description may serve: a frame of the largest
// size any format names (at four bytes a pixel) twice over, with room for the headers
// and tables of a compressed frame of a tiny size. Never more than a V4L2 buffer holds.
std::uint64_t PayloadLimit(const std::vector<SyntheticFormat>& formats)
{
    constexpr std::uint64_t kHeaderRoom = 64 * 1024;
    std::uint64_t pixels = 0;
    for (const SyntheticFormat& format : formats)
    {
        const std::uint64_t width = std::max(format.width, format.answerWidth);
        // Width and height are widened to 64 bits before they are multiplied, so the product of
        // two 32-bit values cannot overflow.
        const std::uint64_t height = std::max(format.height, format.answerHeight);
        pixels = std::max(pixels, width * height);
    }
    constexpr std::uint64_t kBufferLimit = std::numeric_limits<std::uint32_t>::max();
    // The pixel count is capped before the multiplication so that the sum stays within 64 bits.
    // For a single 64x48 format this gives 3072 * 8 + 65536 = 90112 bytes, and for an entry
    // answered as 3840x2160 it gives 66420736.
    return std::min(std::min(pixels, kBufferLimit) * 4 * 2 + kHeaderRoom, kBufferLimit);
}

// Reads the JSON file and every payload into memory once, so an opened device needs no further
// file access. An unreadable or malformed file, or a root that is not an array, gives an empty
// list, and array entries that are not objects are skipped.
std::vector<SyntheticDescription> ReadDescriptions(const std::string& path)
{
    std::vector<std::uint8_t> text;
    Json::JsonValue root;
    std::wstring error;
    std::vector<SyntheticDescription> devices;
    if (!ReadRegularFile(path, Json::kDefaultJsonMaxBytes, text) ||
        !Json::ParseJson(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), root, error,
                         Json::kDefaultJsonMaxBytes) ||
        root.ArrayValue() == nullptr)
    {
        return devices;
    }
    for (const Json::JsonValue& entry : *root.ArrayValue())
    {
        if (entry.ObjectValue() == nullptr)
        {
            continue;
        }
        SyntheticDescription device;
        device.node = ReadText(entry, "node");
        device.card = ReadText(entry, "card");
        device.bus = ReadText(entry, "bus");
        const bool* capture = Json::JsonBoolean(entry.Find("capture"));
        // Only an explicit false makes an output-only node. An absent key or a value of another
        // type leaves the device able to capture.
        device.capture = capture == nullptr || *capture;
        device.captureOpenError = ErrorFromName(ReadText(entry, "captureOpenError"));
        device.streamOnError = ErrorFromName(ReadText(entry, "streamOnError"));
        if (const std::int64_t* stall = Json::JsonInteger(entry.Find("stallAfterFrames")))
        {
            device.stallAfterFrames = *stall;
        }
        if (const std::int64_t* fail = Json::JsonInteger(entry.Find("failAfterFrames")))
        {
            device.failAfterFrames = *fail;
        }
        if (const auto* formats = Json::JsonArrayValue(entry.Find("formats")))
        {
            for (const Json::JsonValue& item : *formats)
            {
                SyntheticFormat format;
                format.fourCc = FourCcFromText(ReadText(item, "fourcc"));
                format.width = ReadUnsigned(item, "width");
                format.height = ReadUnsigned(item, "height");
                if (const auto* intervals = Json::JsonArrayValue(item.Find("intervals")))
                {
                    for (const Json::JsonValue& interval : *intervals)
                    {
                        v4l2_fract fraction{};
                        if (ReadFraction(&interval, fraction))
                        {
                            format.intervals.push_back(fraction);
                        }
                    }
                }
                if (const auto* stepwise = Json::JsonArrayValue(item.Find("stepwise"));
                    stepwise != nullptr && stepwise->size() == 2)
                {
                    // The && leaves the slowest interval unread when the fastest is malformed.
                    // Either failure leaves the entry to its discrete intervals.
                    format.stepwise =
                        ReadFraction(&(*stepwise)[0], format.fastest) && ReadFraction(&(*stepwise)[1], format.slowest);
                }
                format.answerFourCc = FourCcFromText(ReadText(item, "answerFourcc"));
                format.answerWidth = ReadUnsigned(item, "answerWidth");
                format.answerHeight = ReadUnsigned(item, "answerHeight");
                // One format is pushed for each JSON item, even when its fields are unusable. The
                // payload loop below relies on this, since it uses the same index for the JSON
                // array and for device.formats.
                device.formats.push_back(std::move(format));
            }
            // The payloads once every size is known, which bounds them.
            const std::uint64_t limit = PayloadLimit(device.formats);
            for (std::size_t index = 0; index < formats->size(); ++index)
            {
                const auto* frames = Json::JsonArrayValue((*formats)[index].Find("frames"));
                for (std::size_t frame = 0; frames != nullptr && frame < frames->size(); ++frame)
                {
                    const std::string* framePath = (*frames)[frame].String();
                    std::vector<std::uint8_t> bytes;
                    if (framePath == nullptr)
                    {
                        continue;
                    }
                    if (!ReadRegularFile(*framePath, limit, bytes))
                    {
                        // The flag covers the whole device, so one bad payload in one format fails
                        // each capture open. The remaining payloads are still loaded.
                        device.unreadablePayload = true;
                        continue;
                    }
                    device.formats[index].frames.push_back(std::move(bytes));
                }
            }
        }
        devices.push_back(std::move(device));
    }
    return devices;
}

// Copies at most capacity - 1 bytes over a zeroed field, so the text is cut if need be and stays
// null-terminated. The capacity must be at least 1, or the subtraction would wrap.
void CopyText(__u8* target, std::size_t capacity, const std::string& text)
{
    std::memset(target, 0, capacity);
    std::memcpy(target, text.data(), std::min(text.size(), capacity - 1));
}

// A zero denominator gives 0.0 instead of a division by zero. Callers treat a result of zero as no
// usable interval.
double IntervalSeconds(const v4l2_fract& interval)
{
    return interval.denominator != 0 ? static_cast<double>(interval.numerator) / interval.denominator : 0.0;
}

// An opened device with its own format, buffers and frame counters. No thread produces frames: the
// timer only counts frame times, and QueueBuffer and DequeueBuffer turn the ones that passed into
// filled buffers through CatchUp. A buffer index goes from queued_ to done_ and back to the
// caller. The usual order is SetFormat, SetStreamParameters, RequestBuffers, QueueBuffer,
// StreamOn, and mutex_ guards the changing state.
class SyntheticDevice final : public V4l2Device
{
public:
    // Nests the timer and the filled-buffer eventfd in one epoll descriptor, because callers get a
    // single descriptor to poll. Both are non-blocking, so reading one that has nothing pending
    // returns at once while the mutex is held.
    explicit SyntheticDevice(std::shared_ptr<const SyntheticDescription> description)
        : description_(std::move(description)), timer_(::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)),
          filled_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)), ready_(::epoll_create1(EPOLL_CLOEXEC))
    {
        // Readable when a frame time passed or a filled buffer waits, as a video node polls.
        for (const int member : {timer_.Get(), filled_.Get()})
        {
            epoll_event event{};
            event.events = EPOLLIN;
            event.data.fd = member;
            ::epoll_ctl(ready_.Get(), EPOLL_CTL_ADD, member, &event);
        }
        if (!description_->formats.empty())
        {
            // Starts in the first format under its own code and size. The answer overrides come
            // into force only through SetFormat.
            Select(description_->formats.front(), description_->formats.front().fourCc,
                   description_->formats.front().width, description_->formats.front().height);
        }
    }

    int QueryCapability(v4l2_capability& capability) override
    {
        std::lock_guard lock(mutex_);
        if (lost_)
        {
            return ENODEV;
        }
        std::memset(&capability, 0, sizeof(capability));
        // The name has 15 characters, which with the terminator exactly fills the 16-byte driver
        // field. A longer one would be cut by CopyText.
        CopyText(capability.driver, sizeof(capability.driver), "orvex-synthetic");
        CopyText(capability.card, sizeof(capability.card), description_->card);
        CopyText(capability.bus_info, sizeof(capability.bus_info), description_->bus);
        capability.version = 0x060100;
        capability.device_caps =
            (description_->capture ? V4L2_CAP_VIDEO_CAPTURE : V4L2_CAP_VIDEO_OUTPUT) | V4L2_CAP_STREAMING;
        // V4L2_CAP_DEVICE_CAPS tells the reader that device_caps is filled in and describes this
        // node. Without it a client following the V4L2 rules would ignore that field.
        capability.capabilities = capability.device_caps | V4L2_CAP_DEVICE_CAPS;
        return 0;
    }

    // Lists each code once, in order of first appearance, although a code may have several entries
    // for its sizes. Entries YUYV, YUYV, NV12 give YUYV at index 0, NV12 at index 1 and EINVAL at
    // index 2, which is how V4L2 ends an enumeration. It reads only the const description, so it
    // takes no lock.
    int EnumerateFormat(v4l2_fmtdesc& format) override
    {
        if (format.type != V4L2_BUF_TYPE_VIDEO_CAPTURE)
        {
            return EINVAL;
        }
        std::vector<std::uint32_t> codes;
        for (const SyntheticFormat& entry : description_->formats)
        {
            if (std::find(codes.begin(), codes.end(), entry.fourCc) == codes.end())
            {
                codes.push_back(entry.fourCc);
            }
        }
        if (format.index >= codes.size())
        {
            return EINVAL;
        }
        // The index is saved first because the memset clears the structure it came from.
        const std::uint32_t index = format.index;
        std::memset(&format, 0, sizeof(format));
        format.index = index;
        format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        format.pixelformat = codes[index];
        format.flags = codes[index] == V4L2_PIX_FMT_MJPEG ? V4L2_FMT_FLAG_COMPRESSED : 0;
        return 0;
    }

    int EnumerateFrameSize(v4l2_frmsizeenum& size) override
    {
        std::uint32_t seen = 0;
        for (const SyntheticFormat& entry : description_->formats)
        {
            // The counter moves only on entries of the requested code, because && skips the
            // increment for the others. With entries YUYV, NV12, YUYV, index 1 of YUYV therefore
            // finds the third entry.
            if (entry.fourCc == size.pixel_format && seen++ == size.index)
            {
                size.type = V4L2_FRMSIZE_TYPE_DISCRETE;
                size.discrete.width = entry.width;
                size.discrete.height = entry.height;
                return 0;
            }
        }
        return EINVAL;
    }

    int EnumerateFrameInterval(v4l2_frmivalenum& interval) override
    {
        const SyntheticFormat* entry = Find(interval.pixel_format, interval.width, interval.height);
        if (entry == nullptr)
        {
            return EINVAL;
        }
        if (entry->stepwise)
        {
            // A stepwise range is a single answer that covers all its intervals, so only index 0
            // exists.
            if (interval.index != 0)
            {
                return EINVAL;
            }
            interval.type = V4L2_FRMIVAL_TYPE_STEPWISE;
            // For intervals, min is the shortest time per frame and so the highest rate. A range
            // of 1/120 to 1/1 reports 1/120 as min.
            interval.stepwise.min = entry->fastest;
            interval.stepwise.max = entry->slowest;
            interval.stepwise.step = entry->fastest;
            return 0;
        }
        if (interval.index >= entry->intervals.size())
        {
            return EINVAL;
        }
        interval.type = V4L2_FRMIVAL_TYPE_DISCRETE;
        interval.discrete = entry->intervals[interval.index];
        return 0;
    }

    // Chooses an entry and writes back what the device will deliver, which may differ from the
    // request, so the caller has to read the result. The format is frozen while buffers exist,
    // since they were allocated from its sizeimage; RequestBuffers with a count of 0 releases
    // them.
    int SetFormat(v4l2_format& format) override
    {
        std::lock_guard lock(mutex_);
        if (lost_)
        {
            return ENODEV;
        }
        if (format.type != V4L2_BUF_TYPE_VIDEO_CAPTURE || streaming_ || !buffers_.empty())
        {
            return format.type != V4L2_BUF_TYPE_VIDEO_CAPTURE ? EINVAL : EBUSY;
        }
        const SyntheticFormat* entry = Find(format.fmt.pix.pixelformat, format.fmt.pix.width, format.fmt.pix.height);
        if (entry == nullptr)
        {
            // Like a driver, settle on the nearest thing it has: the format's first size,
            // else its first format.
            entry = Find(format.fmt.pix.pixelformat);
        }
        if (entry == nullptr)
        {
            if (description_->formats.empty())
            {
                return EINVAL;
            }
            entry = &description_->formats.front();
        }
        // Each answer field overrides its own part of the entry. An MJPG 320x240 entry answered as
        // YUYV 3840x2160 gets a sizeimage of 16588800, while Fill still serves the entry's payload
        // files.
        Select(*entry, entry->answerFourCc != 0 ? entry->answerFourCc : entry->fourCc,
               entry->answerWidth != 0 ? entry->answerWidth : entry->width,
               entry->answerHeight != 0 ? entry->answerHeight : entry->height);
        format.fmt.pix = pixel_;
        return 0;
    }

    // Settles on an interval the current entry offers and writes it back. SetFormat resets the
    // interval, so this call has to follow it. Calling it during streaming does not change the
    // pace, because StreamOn fixed intervalNs_ when it armed the timer.
    int SetStreamParameters(v4l2_streamparm& parameters) override
    {
        std::lock_guard lock(mutex_);
        if (parameters.type != V4L2_BUF_TYPE_VIDEO_CAPTURE || current_ == nullptr)
        {
            return EINVAL;
        }
        const v4l2_fract wanted = parameters.parm.capture.timeperframe;
        const double seconds = IntervalSeconds(wanted);
        if (current_->stepwise)
        {
            // The wish is kept when it lies inside the range and clamped otherwise. For 1/120 to
            // 1/1, a wish of 1/50 stays, 1/240 becomes 1/120 and 2/1 becomes 1/1. A wish of zero
            // seconds takes the fastest interval.
            interval_ = wanted;
            if (seconds <= 0.0 || seconds < IntervalSeconds(current_->fastest))
            {
                interval_ = current_->fastest;
            }
            else if (seconds > IntervalSeconds(current_->slowest))
            {
                interval_ = current_->slowest;
            }
        }
        else if (!current_->intervals.empty())
        {
            // Takes the interval closest in seconds, and the earlier one on a tie. Asked for 1/25
            // (0.04 s) with 1/30 (0.03333 s) and 1001/30000 (0.03337 s) on offer, it picks the
            // latter. A wish of zero picks the shortest.
            interval_ = *std::min_element(
                current_->intervals.begin(), current_->intervals.end(),
                [seconds](const v4l2_fract& a, const v4l2_fract& b)
                { return std::abs(IntervalSeconds(a) - seconds) < std::abs(IntervalSeconds(b) - seconds); });
        }
        std::memset(&parameters.parm, 0, sizeof(parameters.parm));
        parameters.parm.capture.capability = V4L2_CAP_TIMEPERFRAME;
        parameters.parm.capture.timeperframe = interval_;
        return 0;
    }

    // Replaces all buffers, which ends the validity of every address MapBuffer gave out before. At
    // most 8 are granted and the count is written back, so a request for 32 returns 8. A count of
    // 0 frees them.
    int RequestBuffers(v4l2_requestbuffers& request) override
    {
        std::lock_guard lock(mutex_);
        if (lost_)
        {
            return ENODEV;
        }
        if (request.type != V4L2_BUF_TYPE_VIDEO_CAPTURE || request.memory != V4L2_MEMORY_MMAP)
        {
            return EINVAL;
        }
        if (streaming_)
        {
            return EBUSY;
        }
        queued_.clear();
        done_.clear();
        buffers_.clear();
        const std::uint32_t count = std::min<std::uint32_t>(request.count, 8);
        for (std::uint32_t i = 0; i < count; ++i)
        {
            buffers_.emplace_back(pixel_.sizeimage);
        }
        request.count = count;
        return 0;
    }

    int QueryBuffer(v4l2_buffer& buffer) override
    {
        std::lock_guard lock(mutex_);
        if (buffer.index >= buffers_.size())
        {
            return EINVAL;
        }
        buffer.length = static_cast<std::uint32_t>(buffers_[buffer.index].size());
        // The offset is only a token that MapBuffer divides back into an index; it says nothing
        // about the buffer's size. Index 3 gives 12288, whatever the length.
        buffer.m.offset = buffer.index * 4096u;
        buffer.memory = V4L2_MEMORY_MMAP;
        return 0;
    }

    int MapBuffer(const v4l2_buffer& buffer, void*& address) override
    {
        std::lock_guard lock(mutex_);
        const std::uint32_t index = buffer.m.offset / 4096u;
        if (buffer.m.offset % 4096u != 0 || index >= buffers_.size())
        {
            address = nullptr;
            return EINVAL;
        }
        // Hands out the storage itself, so frames written by Fill appear at this address without a
        // copy. It stays valid until RequestBuffers replaces the buffers or the device is
        // destroyed.
        address = buffers_[index].data();
        return 0;
    }

    // Nothing to release, since the mapped memory belongs to buffers_.
    void UnmapBuffer(void*, std::size_t) noexcept override {}

    int QueueBuffer(v4l2_buffer& buffer) override
    {
        std::lock_guard lock(mutex_);
        if (lost_)
        {
            return ENODEV;
        }
        if (buffer.index >= buffers_.size() || std::find(queued_.begin(), queued_.end(), buffer.index) != queued_.end())
        {
            return EINVAL;
        }
        // Frame times that passed while the caller held the buffer did not find it.
        CatchUp();
        // CatchUp may just have filled other buffers, so the descriptor is brought up to date
        // before returning. The new buffer joins the queue only afterwards and can first receive a
        // later frame time.
        SignalFilled();
        queued_.push_back(buffer.index);
        return 0;
    }

    // Like a driver, fills a queued buffer for every frame time that passed, in order;
    // a frame time that finds no queued buffer is lost.
    int DequeueBuffer(v4l2_buffer& buffer) override
    {
        std::lock_guard lock(mutex_);
        if (lost_)
        {
            return ENODEV;
        }
        if (!streaming_)
        {
            return EINVAL;
        }
        CatchUp();
        if (done_.empty())
        {
            // EAGAIN is a normal result even after the descriptor polled readable: the frame time
            // may have found no queued buffer, or the device may be stalled. CatchUp can also have
            // just lost the device, which gives ENODEV.
            return lost_ ? ENODEV : EAGAIN;
        }
        buffer = done_.front();
        done_.pop_front();
        // Must follow the pop, so that taking the last filled buffer clears the descriptor.
        // Otherwise a poll would keep waking with nothing to dequeue.
        SignalFilled();
        return 0;
    }

    int StreamOn() override
    {
        std::lock_guard lock(mutex_);
        if (lost_)
        {
            return ENODEV;
        }
        if (buffers_.empty() || !timer_.Valid())
        {
            return EINVAL;
        }
        if (description_->streamOnError != 0)
        {
            return description_->streamOnError;
        }
        const double seconds = IntervalSeconds(interval_) > 0.0 ? IntervalSeconds(interval_) : 1.0 / 30.0;
        // At least 1 ns, because a timer armed with zero would be disarmed instead. An interval of
        // 1/30 becomes 33333333 ns.
        const auto nanoseconds = std::max<std::int64_t>(static_cast<std::int64_t>(seconds * 1e9), 1);
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        streamStartNs_ = static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
        intervalNs_ = nanoseconds;
        // Frame times restart with each stream, and with them the sequence numbers and timestamps.
        // produced_ is left alone, so the fail and stall limits count across restarts of the same
        // open device.
        frameTimes_ = 0;
        itimerspec period{};
        // Split into seconds and remainder because tv_nsec must stay below one second. An interval
        // of 3/2 becomes 1 s and 500000000 ns. The first expiry comes one full interval after the
        // start.
        period.it_interval.tv_sec = nanoseconds / 1000000000;
        period.it_interval.tv_nsec = nanoseconds % 1000000000;
        period.it_value = period.it_interval;
        if (::timerfd_settime(timer_.Get(), 0, &period, nullptr) != 0)
        {
            return errno;
        }
        streaming_ = true;
        return 0;
    }

    // Stops the timer and takes back every queued or filled buffer, so the caller has to queue
    // them again before the next stream can deliver. The stop is carried out on a lost device too,
    // although ENODEV is returned.
    int StreamOff() override
    {
        std::lock_guard lock(mutex_);
        const itimerspec disarmed{};
        ::timerfd_settime(timer_.Get(), 0, &disarmed, nullptr);
        streaming_ = false;
        queued_.clear();
        done_.clear();
        SignalFilled();
        return lost_ ? ENODEV : 0;
    }

    int ReadyDescriptor() const noexcept override { return ready_.Get(); }

private:
    // Keeps the filled-buffer descriptor readable exactly while a filled buffer waits.
    void SignalFilled() noexcept
    {
        std::uint64_t count = 0;
        if (done_.empty())
        {
            // One read resets an eventfd counter to zero however many writes were added to it, so
            // repeated signals need no matching number of reads. With nothing pending the read
            // fails at once, which is harmless.
            [[maybe_unused]] const ssize_t drained = ::read(filled_.Get(), &count, sizeof(count));
        }
        else
        {
            count = 1;
            [[maybe_unused]] const ssize_t written = ::write(filled_.Get(), &count, sizeof(count));
        }
    }

    // Runs the frame times that passed since the last call: each one fills the
    // oldest queued buffer, or is lost when none is queued.
    void CatchUp()
    {
        std::uint64_t ticks = 0;
        // A timer read returns the number of expiries since the last read and resets it, so a
        // caller that was late by three intervals gets 3. With none pending the read fails and
        // nothing changes. The mutex must be held by the caller.
        if (!streaming_ || ::read(timer_.Get(), &ticks, sizeof(ticks)) != static_cast<ssize_t>(sizeof(ticks)))
        {
            return;
        }
        for (std::uint64_t tick = 0; tick < ticks; ++tick)
        {
            ++frameTimes_;
            if (description_->failAfterFrames >= 0 &&
                produced_ >= static_cast<std::uint64_t>(description_->failAfterFrames))
            {
                // Frames already filled are delivered before the loss shows. With a limit of 3 and
                // four frame times in one call, the fourth finds three filled buffers and leaves
                // the device alive; once they are dequeued, the next frame time loses it. Nothing
                // is filled past the limit.
                lost_ = done_.empty();
                return;
            }
            const bool stalled = description_->stallAfterFrames >= 0 &&
                                 produced_ >= static_cast<std::uint64_t>(description_->stallAfterFrames);
            // Frame times go on counting during a stall or while no buffer is queued, but no frame
            // is produced, so the sequence shows a gap for lost frames.
            if (!stalled && !queued_.empty())
            {
                Fill(queued_.front());
                queued_.pop_front();
            }
        }
    }

    // Fills a buffer with the next frame, stamped with the frame time it belongs to.
    void Fill(std::uint32_t index)
    {
        ++produced_;
        std::vector<std::uint8_t>& storage = buffers_[index];
        std::uint32_t used = static_cast<std::uint32_t>(storage.size());
        if (!current_->frames.empty())
        {
            // produced_ was already raised, so subtracting 1 starts with the first payload. With
            // two files, frames 1, 2 and 3 serve the first, the second and the first again.
            const std::vector<std::uint8_t>& payload = current_->frames[(produced_ - 1) % current_->frames.size()];
            // The buffer may be smaller than the payload when the answered format sets its size,
            // so the copy is cut to fit. bytesused tells the reader where the frame ends, as older
            // bytes may remain behind it.
            used = static_cast<std::uint32_t>(std::min(payload.size(), storage.size()));
            std::memcpy(storage.data(), payload.data(), used);
        }
        else
        {
            const auto number = static_cast<std::uint32_t>(produced_);
            for (std::size_t offset = 0; offset + 4 <= storage.size(); offset += 4)
            {
                std::memcpy(storage.data() + offset, &number, 4);
            }
        }
        // Computed from the stream start, not read from the clock, so frames filled late in one
        // batch still lie one interval apart. At 33333333 ns the third frame time is stamped
        // 99999999 ns after the start.
        const std::int64_t time = streamStartNs_ + static_cast<std::int64_t>(frameTimes_) * intervalNs_;
        v4l2_buffer filled{};
        filled.index = index;
        filled.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        filled.memory = V4L2_MEMORY_MMAP;
        filled.bytesused = used;
        filled.length = static_cast<std::uint32_t>(storage.size());
        filled.flags = V4L2_BUF_FLAG_DONE | V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC;
        filled.field = V4L2_FIELD_NONE;
        // Counts frame times from 0, not produced frames. If the second of three frame times found
        // no buffer, the two frames carry sequences 0 and 2.
        filled.sequence = static_cast<std::uint32_t>(frameTimes_ - 1);
        filled.timestamp.tv_sec = time / 1000000000;
        filled.timestamp.tv_usec = (time % 1000000000) / 1000;
        done_.push_back(filled);
    }

    // Needs code, width and height to match exactly, and the first of several equal entries wins.
    // The pointer reaches into the const description, so it lives as long as the device.
    const SyntheticFormat* Find(std::uint32_t fourCc, std::uint32_t width, std::uint32_t height) const
    {
        for (const SyntheticFormat& entry : description_->formats)
        {
            if (entry.fourCc == fourCc && entry.width == width && entry.height == height)
            {
                return &entry;
            }
        }
        return nullptr;
    }

    const SyntheticFormat* Find(std::uint32_t fourCc) const
    {
        for (const SyntheticFormat& entry : description_->formats)
        {
            if (entry.fourCc == fourCc)
            {
                return &entry;
            }
        }
        return nullptr;
    }

    // Makes an entry current and derives the pixel layout from the code and size passed in, which
    // may be the answer overrides. Apart from the constructor, it is called with the mutex held.
    void Select(const SyntheticFormat& entry, std::uint32_t fourCc, std::uint32_t width, std::uint32_t height)
    {
        current_ = &entry;
        std::memset(&pixel_, 0, sizeof(pixel_));
        pixel_.pixelformat = fourCc;
        pixel_.width = width;
        pixel_.height = height;
        pixel_.field = V4L2_FIELD_NONE;
        switch (fourCc)
        {
        case V4L2_PIX_FMT_YUYV:
            // YUYV takes two bytes a pixel, so 64x48 has lines of 128 bytes and frames of 6144.
            pixel_.bytesperline = width * 2;
            pixel_.sizeimage = width * height * 2;
            pixel_.colorspace = V4L2_COLORSPACE_REC709;
            break;
        case V4L2_PIX_FMT_NV12:
            pixel_.bytesperline = width;
            // NV12 has a full-size luma plane followed by chroma of half its size, so 64x48 takes
            // 3072 + 1536 = 4608 bytes. bytesperline describes the luma lines.
            pixel_.sizeimage = width * height * 3 / 2;
            pixel_.colorspace = V4L2_COLORSPACE_REC709;
            break;
        case V4L2_PIX_FMT_BGR32:
            pixel_.bytesperline = width * 4;
            pixel_.sizeimage = width * height * 4;
            pixel_.colorspace = V4L2_COLORSPACE_SRGB;
            break;
        default:
        {
            // For any other code the buffer must hold the largest payload of the entry. Starting
            // at 1 keeps the size above zero when there are no payloads. bytesperline stays 0, as
            // there are no fixed lines.
            std::size_t largest = 1;
            for (const auto& frame : entry.frames)
            {
                largest = std::max(largest, frame.size());
            }
            pixel_.sizeimage = static_cast<std::uint32_t>(largest);
            pixel_.colorspace = V4L2_COLORSPACE_JPEG;
            break;
        }
        }
        // A new format drops the interval set earlier: it goes back to the fastest, or the first
        // one listed, or 1/30 if the entry names none.
        interval_ =
            entry.stepwise ? entry.fastest : (entry.intervals.empty() ? v4l2_fract{1, 30} : entry.intervals.front());
    }

    std::shared_ptr<const SyntheticDescription> description_;
    UniqueFd timer_;
    UniqueFd filled_;
    UniqueFd ready_;
    std::mutex mutex_;
    // Points into description_, whose shared ownership keeps the entry alive. It is null while the
    // description has no formats.
    const SyntheticFormat* current_ = nullptr;
    v4l2_pix_format pixel_{};
    v4l2_fract interval_{1, 30};
    std::vector<std::vector<std::uint8_t>> buffers_;
    std::deque<std::uint32_t> queued_;
    std::deque<v4l2_buffer> done_;
    // Frames filled since the device was opened. Lost frame times do not count here, only in
    // frameTimes_.
    std::uint64_t produced_ = 0;
    std::uint64_t frameTimes_ = 0;
    std::int64_t streamStartNs_ = 0;
    std::int64_t intervalNs_ = 0;
    bool streaming_ = false;
    // Once set it is never cleared, so only a new open gives a working device again.
    bool lost_ = false;
};

// Serves the devices of one description list, which does not change after construction. Each
// successful open creates a separate device with its own counters, so reopening a node that failed
// after some frames starts it from zero.
class SyntheticBackend final : public V4l2Backend
{
public:
    explicit SyntheticBackend(std::vector<SyntheticDescription> devices)
    {
        for (auto& device : devices)
        {
            devices_.push_back(std::make_shared<const SyntheticDescription>(std::move(device)));
        }
    }

    std::vector<std::string> Nodes() override
    {
        std::vector<std::string> nodes;
        for (const auto& device : devices_)
        {
            nodes.push_back(device->node);
        }
        return nodes;
    }

    // Returns 0 or an errno value, and leaves the device pointer empty on every failure. If two
    // entries share a node path, the first one answers.
    int Open(const std::string& node, V4l2OpenPurpose purpose, std::unique_ptr<V4l2Device>& device) override
    {
        device.reset();
        for (const auto& description : devices_)
        {
            if (description->node == node)
            {
                // The configured failures apply to capture opens only, so a node that refuses
                // capture can still be opened for other purposes and described.
                if (purpose == V4l2OpenPurpose::Capture && description->captureOpenError != 0)
                {
                    return description->captureOpenError;
                }
                if (purpose == V4l2OpenPurpose::Capture && description->unreadablePayload)
                {
                    return EIO;
                }
                device = std::make_unique<SyntheticDevice>(description);
                return 0;
            }
        }
        return ENOENT;
    }

private:
    std::vector<std::shared_ptr<const SyntheticDescription>> devices_;
};

} // namespace

// The result is never null: a description that cannot be read gives a backend with no nodes, whose
// opens return ENOENT. The file is read here once, so later edits need a new backend.
std::shared_ptr<V4l2Backend> MakeSyntheticBackend(const std::string& descriptionPath)
{
    return std::make_shared<SyntheticBackend>(ReadDescriptions(descriptionPath));
}

} // namespace Orvex::Native::Camera
