// Finders (source discovery with a copied snapshot) and receivers (capture of frames
// that stay in the runtime's buffers until freed by id, statistics, tally).

#include "ndi-bridge/src/NdiHandlePublish.h"
#include "ndi-bridge/src/OrvexNdiBridgeState.h"

#include "foundation/text/TextEncoding.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace Orvex::NdiBridge
{

// Owns its texts, in UTF-8, because the runtime's source list is valid only until the finder is
// asked again or destroyed.
struct SourceCopy
{
    std::string name;
    std::string url;
};

// One finder behind a handle; the handle value is the address of this object. The registry holds
// one share and each running call another, so the object outlives a destroy that runs at the same
// time.
struct FinderContext
{
    // Guards the two fields below. FindSources keeps it during its whole wait, so a count or name
    // query on the same finder can block that long.
    std::mutex lock;
    // Becomes null on destroy. A call that got its share before the handle was unregistered must
    // therefore test it again under the lock.
    NDIlib_find_instance_t instance = nullptr;
    // Replaced as a whole by each FindSources call, so an index is meaningful only until the next
    // one.
    std::vector<SourceCopy> sources;
};

// One receiver behind a handle, together with the records of the frames the caller has not freed
// yet. It is shared between the registry and running calls in the same way as a finder.
struct ReceiverContext
{
    // Held by a capture for its whole time-out, so frees, statistics, tally and destroy on the
    // same receiver wait for it.
    std::mutex lock;
    NDIlib_recv_instance_t instance = nullptr;
    std::string sourceName;
    std::string sourceUrl;
    // One counter serves the three maps, so an id stands for at most one outstanding frame,
    // whatever its kind.
    std::int32_t nextFrameId = 1;
    // The record is copied, the pixels are not: p_data still points into runtime memory. The copy
    // is kept because the runtime needs it to free the frame.
    std::unordered_map<std::int32_t, NDIlib_video_frame_v2_t> video;
    std::unordered_map<std::int32_t, NDIlib_audio_frame_v3_t> audio;
    std::unordered_map<std::int32_t, NDIlib_metadata_frame_t> metadata;
};

// Null and empty text both succeed with an empty output, which lets callers treat them alike. On
// failure the output is emptied again, so no half-converted text remains, and the error text is
// already set.
bool TryAbiToUtf8(const char16_t* text, std::string& output)
{
    output.clear();
    if (text == nullptr || text[0] == 0)
    {
        return true;
    }
    const std::wstring wide = FromAbiText(text);
    for (const wchar_t unit : wide)
    {
        // Each wide unit is encoded as one complete code point. This relies on the platform's
        // 32-bit wchar_t, where no surrogate pairs are needed.
        if (!Native::Core::Text::Detail::AppendUtf8Scalar(static_cast<std::uint32_t>(unit), output))
        {
            output.clear();
            SetLastErrorMessage(L"NDI input could not be prepared.");
            return false;
        }
    }
    return true;
}

// The answer can be outdated once the lock is released. The create functions use it as an early
// check, and PublishCreatedHandle tests the flag again when it registers the handle.
bool IsInitialized()
{
    std::lock_guard lock(g_stateMutex);
    return g_initialized;
}

namespace
{

// Applies to each frame kind separately, so 16 video frames do not stop audio from being captured.
constexpr std::size_t kMaximumOutstandingFrames = 16;

// Turns a handle into a share of its context, or sets the error text and returns null. The handle
// is only looked up as a key and not dereferenced, so a stale pointer is refused instead of
// followed. The context's own lock is not taken here; callers take it after the state lock has
// been released, so a long capture does not block other handles.
template <typename Context>
std::shared_ptr<Context> Acquire(std::unordered_map<void*, std::shared_ptr<Context>>& registry, void* handle,
                                 const wchar_t* nullText, const wchar_t* unknownText)
{
    if (handle == nullptr)
    {
        SetLastErrorMessage(nullText);
        return nullptr;
    }
    std::unique_lock lock(g_stateMutex);
    const auto found = registry.find(handle);
    if (found == registry.end())
    {
        // The error text is set after the unlock, which keeps the state lock for registry work
        // only.
        lock.unlock();
        SetLastErrorMessage(unknownText);
        return nullptr;
    }
    // The share is copied before the lock is released, so a destroy on another thread cannot
    // delete the context in between.
    return found->second;
}

std::shared_ptr<FinderContext> AcquireFinder(void* handle)
{
    return Acquire(g_finders, handle, L"Finder handle is null.", L"Finder handle is invalid or already destroyed.");
}

std::shared_ptr<ReceiverContext> AcquireReceiver(void* handle)
{
    return Acquire(g_receivers, handle, L"Receiver handle is null.",
                   L"Receiver handle is invalid or already destroyed.");
}

// Takes the registry's share out, so that the handle is unknown from now on.
template <typename Context>
std::shared_ptr<Context> Unregister(std::unordered_map<void*, std::shared_ptr<Context>>& registry, void* handle,
                                    const wchar_t* nullText, const wchar_t* unknownText)
{
    if (handle == nullptr)
    {
        SetLastErrorMessage(nullText);
        return nullptr;
    }
    std::unique_lock lock(g_stateMutex);
    const auto found = registry.find(handle);
    if (found == registry.end())
    {
        lock.unlock();
        SetLastErrorMessage(unknownText);
        return nullptr;
    }
    // Moving the share out first keeps the context alive past the erase. The caller can then
    // destroy the runtime instance without holding the state lock.
    std::shared_ptr<Context> context = std::move(found->second);
    registry.erase(found);
    return context;
}

// Sizes outside 1 to 2147483647 become 0, meaning no usable size. A product of 3000000000 bytes
// gives 0 rather than a negative number after the cast.
std::int32_t ClampedSize(std::int64_t size)
{
    return size >= 1 && size <= std::numeric_limits<std::int32_t>::max() ? static_cast<std::int32_t>(size) : 0;
}

// Counts the terminator: "abc" gives 4, an empty text 1 and a null pointer 0, so null and empty
// stay distinguishable.
std::int32_t TextSizeWithTerminator(const char* text)
{
    if (text == nullptr)
    {
        return 0;
    }
    return ClampedSize(static_cast<std::int64_t>(std::strlen(text)) + 1);
}

// The codes are four ASCII characters with the first in the lowest byte: 0x59565955 holds 55 59 56
// 59, which is UYVY. An unlisted code gives 0, and with no stride the frame's data size then
// becomes 0 too.
std::int64_t BytesPerPixel(std::uint32_t fourCc)
{
    switch (fourCc)
    {
    case 0x59565955u: // UYVY
        return 2;
    case 0x41524742u: // BGRA
    case 0x58524742u: // BGRX
    case 0x41424752u: // RGBA
    case 0x58424752u: // RGBX
        return 4;
    default:
        return 0;
    }
}

// Copies the record's fields and pointers without copying pixels or text, so `data` and `metadata`
// end with the frame when it is freed. The one value worked out here is the data size.
void FillVideoInfo(const NDIlib_video_frame_v2_t& record, std::int32_t id, OrvexNdiVideoFrameInfo& info)
{
    info.frameId = id;
    info.width = record.xres;
    info.height = record.yres;
    info.fourCc = static_cast<std::uint32_t>(record.FourCC);
    info.frameRateNumerator = record.frame_rate_N;
    info.frameRateDenominator = record.frame_rate_D;
    info.aspectRatio = record.picture_aspect_ratio;
    info.frameFormatType = record.frame_format_type;
    info.timecode = record.timecode;
    info.timestamp = record.timestamp;
    info.lineStride = record.line_stride_in_bytes;
    info.data = record.p_data;
    info.metadata = record.p_metadata;
    info.metadataLength = TextSizeWithTerminator(record.p_metadata);
    info.dataSize = 0;
    // Without a positive width and height the size stays at 0.
    if (record.xres > 0 && record.yres > 0)
    {
        // A negative stride describes rows stored from bottom to top, so only its magnitude
        // counts. With stride 0 the rows are taken as tightly packed: 1920 BGRA pixels give 1920 x
        // 4 = 7680 bytes.
        const std::int64_t row = record.line_stride_in_bytes != 0
                                     ? std::llabs(static_cast<std::int64_t>(record.line_stride_in_bytes))
                                     : record.xres * BytesPerPixel(static_cast<std::uint32_t>(record.FourCC));
        // The product is formed in 64 bits and checked before it is narrowed: 1080 rows of 7680
        // bytes give 8294400.
        info.dataSize = ClampedSize(record.yres * row);
    }
}

void FillAudioInfo(const NDIlib_audio_frame_v3_t& record, std::int32_t id, OrvexNdiAudioFrameInfo& info)
{
    info.frameId = id;
    info.sampleRate = record.sample_rate;
    info.channels = record.no_channels;
    info.samples = record.no_samples;
    info.fourCc = static_cast<std::uint32_t>(record.FourCC);
    info.timecode = record.timecode;
    info.timestamp = record.timestamp;
    info.channelStride = record.channel_stride_in_bytes;
    info.data = record.p_data;
    info.metadata = record.p_metadata;
    info.metadataLength = TextSizeWithTerminator(record.p_metadata);
    info.dataSize = 0;
    // The code reads FLTp, planar 32-bit float. The four bytes per sample used below hold for this
    // format only, so another format reports a size of 0.
    if (record.no_channels > 0 && record.no_samples > 0 && static_cast<std::uint32_t>(record.FourCC) == 0x70544C46u)
    {
        // Without a positive stride the channels are taken as tightly packed. Two channels of 1024
        // samples give a stride of 4096 and a size of 8192.
        const std::int64_t stride = record.channel_stride_in_bytes > 0
                                        ? record.channel_stride_in_bytes
                                        : static_cast<std::int64_t>(record.no_samples) * 4;
        info.dataSize = ClampedSize(record.no_channels * stride);
    }
}

void FillMetadataInfo(const NDIlib_metadata_frame_t& record, std::int32_t id, OrvexNdiMetadataFrameInfo& info)
{
    info.frameId = id;
    info.timecode = record.timecode;
    info.data = record.p_data;
    // The runtime's own length wins when it is positive. Otherwise the text is measured with its
    // terminator, so "abc" with length 0 gives 4, and a null pointer gives 0.
    info.length = record.p_data == nullptr ? 0
                  : record.length > 0      ? record.length
                                           : TextSizeWithTerminator(record.p_data);
}

// The next id that no outstanding frame holds; 0x7FFFFFFF is never handed out. With at
// most 48 frames outstanding the search ends at once.
std::int32_t TakeFrameId(ReceiverContext& receiver)
{
    for (;;)
    {
        std::int32_t id = receiver.nextFrameId;
        // The last id handed out is 0x7FFFFFFE. The counter then stands at the maximum, and the
        // next call starts again at 1, so `id + 1` cannot overflow.
        if (id == std::numeric_limits<std::int32_t>::max() || id < 1)
        {
            id = 1;
        }
        // Moves on even if the id turns out to be taken; otherwise the loop would test the same id
        // for ever.
        receiver.nextFrameId = id + 1;
        if (!receiver.video.contains(id) && !receiver.audio.contains(id) && !receiver.metadata.contains(id))
        {
            return id;
        }
    }
}

// Decides what becomes of a frame the runtime has just delivered: either it is stored under a new
// id and described to the caller, or it is given back at once with an error. The caller must hold
// the receiver's lock, since the maps and the id counter change here. The free and fill functions
// are parameters, so the three frame kinds share the same rules.
template <typename Record, typename Info, typename Free, typename Fill>
std::int32_t HandOut(ReceiverContext& receiver, std::unordered_map<std::int32_t, Record>& outstanding,
                     const Record& record, const void* data, Free free, const wchar_t* tooMany,
                     const wchar_t* withoutData, Fill fill, Info& info)
{
    // The frame has already left the runtime's queue, so a refused one is lost to the caller. With
    // 16 frames of a kind outstanding, the 17th is freed here and storing resumes after one of
    // them is released.
    if (outstanding.size() >= kMaximumOutstandingFrames)
    {
        free(receiver.instance, &record);
        SetLastErrorMessage(tooMany);
        return kTooManyOutstandingFrames;
    }
    if (data == nullptr)
    {
        // A frame without data still has to be given back to the runtime; the caller gets no id
        // with which to do it.
        free(receiver.instance, &record);
        SetLastErrorMessage(withoutData);
        return kCaptureFailed;
    }
    const std::int32_t id = TakeFrameId(receiver);
    outstanding.emplace(id, record);
    fill(record, id, info);
    ClearLastErrorMessage();
    return kSuccess;
}

// The member pointer selects the map of one frame kind, so the id of a video frame is unknown to
// the audio and metadata functions. The null test on the instance can be left out: DestroyReceiver
// empties the maps before it clears the instance, so a late call finds no id and stops there.
template <typename Record, typename Free>
std::int32_t FreeFrame(void* handle, std::int32_t frameId,
                       std::unordered_map<std::int32_t, Record> ReceiverContext::*map, Free free,
                       const wchar_t* unknownText)
{
    const auto receiver = AcquireReceiver(handle);
    if (!receiver)
    {
        return kInvalidHandle;
    }
    std::lock_guard lock(receiver->lock);
    auto& outstanding = (*receiver).*map;
    const auto found = outstanding.find(frameId);
    if (found == outstanding.end())
    {
        SetLastErrorMessage(unknownText);
        return kInvalidArgument;
    }
    // The runtime reads the record inside the map, so it must be freed before the entry is erased.
    // A second call with the same id then finds nothing and fails without reaching the runtime.
    free(receiver->instance, &found->second);
    outstanding.erase(found);
    ClearLastErrorMessage();
    return kSuccess;
}

// Reads the copied snapshot without asking the runtime; the member pointer chooses name or URL.
// Before the first FindSources the snapshot is empty, so every index is refused.
std::int32_t CopySourceText(void* handle, std::int32_t index, char16_t* buffer, std::int32_t capacity,
                            std::string SourceCopy::*member)
{
    const auto finder = AcquireFinder(handle);
    if (!finder)
    {
        return kInvalidHandle;
    }
    std::lock_guard lock(finder->lock);
    // The negative test comes first because the cast would turn -1 into a huge unsigned value.
    // With three sources the valid indices are 0 to 2.
    if (index < 0 || static_cast<std::size_t>(index) >= finder->sources.size())
    {
        SetLastErrorMessage(L"NDI source index is out of range.");
        return kInvalidArgument;
    }
    return CopyWideString(Utf8ToWide((finder->sources[static_cast<std::size_t>(index)].*member).c_str()), buffer,
                          capacity);
}

// Runs the body of an export and turns an exception, such as a failed allocation, into a status.
// Callers across the C interface cannot be expected to handle C++ exceptions, and one that left
// this noexcept function would end the process.
template <typename Body> std::int32_t Barrier(Body body) noexcept
{
    try
    {
        return body();
    }
    catch (...)
    {
        return ReturnUnhandledException();
    }
}

} // namespace

} // namespace Orvex::NdiBridge

using namespace Orvex::NdiBridge;

// Creates the runtime finder first and registers it afterwards. The output is null on each failure
// after the pointer check, so a caller cannot mistake an old value for a handle.
extern "C" ORVEX_NDI_EXPORT std::int32_t OrvexNdi_CreateFinder(void** output)
{
    return Barrier(
        [&]
        {
            if (output == nullptr)
            {
                SetLastErrorMessage(L"Finder output handle is null.");
                return kInvalidArgument;
            }
            *output = nullptr;
            if (!IsInitialized())
            {
                SetLastErrorMessage(L"NDI bridge is not initialized.");
                return kNotInitialized;
            }
            // Sources on this machine are included; no groups and no extra addresses are given.
            const NDIlib_find_create_t settings{true, nullptr, nullptr};
            const NDIlib_find_instance_t instance = g_api.NDIlib_find_create_v2(&settings);
            if (instance == nullptr)
            {
                SetLastErrorMessage(L"NDI finder creation failed.");
                return kFinderCreationFailed;
            }
            auto context = std::make_shared<FinderContext>();
            context->instance = instance;
            // The destroy function goes along because a shutdown may have happened since the check
            // above; the new instance must then be destroyed instead of registered.
            return PublishCreatedHandle(
                g_finders, context, instance, [](auto created) { g_api.NDIlib_find_destroy(created); }, output);
        });
}

// Unregisters the handle before waiting for the finder's lock, so new calls fail at once while a
// running search finishes first. Of two threads destroying the same handle, only one gets the
// share; the other receives kInvalidHandle.
extern "C" ORVEX_NDI_EXPORT std::int32_t OrvexNdi_DestroyFinder(void* handle)
{
    return Barrier(
        [&]
        {
            const auto finder = Unregister(g_finders, handle, L"Finder handle is null.",
                                           L"Finder handle is invalid or already destroyed.");
            if (!finder)
            {
                return kInvalidHandle;
            }
            // Declared after `finder`, so it is released first. The mutex lies inside the context,
            // which may be deleted with the last share.
            std::lock_guard lock(finder->lock);
            if (finder->instance != nullptr)
            {
                g_api.NDIlib_find_destroy(finder->instance);
                finder->instance = nullptr;
            }
            ClearLastErrorMessage();
            return kSuccess;
        });
}

// Waits for a change in the source list and then replaces the snapshot with the current list. The
// result of the wait is ignored: a time-out is no failure, and the sources known so far are still
// copied.
extern "C" ORVEX_NDI_EXPORT std::int32_t OrvexNdi_FindSources(void* handle, std::int32_t waitMs)
{
    return Barrier(
        [&]
        {
            const auto finder = AcquireFinder(handle);
            if (!finder)
            {
                return kInvalidHandle;
            }
            std::lock_guard lock(finder->lock);
            if (finder->instance == nullptr)
            {
                SetLastErrorMessage(L"Finder handle is invalid or already destroyed.");
                return kInvalidHandle;
            }
            // The clamp comes before the cast, which would turn -1 into 4294967295 milliseconds,
            // about 49 days, with the finder's lock held.
            g_api.NDIlib_find_wait_for_sources(finder->instance, static_cast<std::uint32_t>(waitMs < 0 ? 0 : waitMs));
            std::uint32_t count = 0;
            const NDIlib_source_t* list = g_api.NDIlib_find_get_current_sources(finder->instance, &count);
            // Cleared before the null test, so a null list leaves an empty snapshot and not the
            // previous one.
            finder->sources.clear();
            if (list != nullptr)
            {
                finder->sources.reserve(count);
                for (std::uint32_t index = 0; index < count; ++index)
                {
                    // A std::string must not be built from a null pointer, so a missing name or
                    // address becomes an empty text.
                    finder->sources.push_back(
                        SourceCopy{list[index].p_ndi_name == nullptr ? std::string() : list[index].p_ndi_name,
                                   list[index].p_url_address == nullptr ? std::string() : list[index].p_url_address});
                }
            }
            ClearLastErrorMessage();
            return kSuccess;
        });
}

// Counts the last snapshot without searching again. The count is set to 0 before the handle is
// checked, so it is defined on failure too.
extern "C" ORVEX_NDI_EXPORT std::int32_t OrvexNdi_GetSourceCount(void* handle, std::int32_t* count)
{
    return Barrier(
        [&]
        {
            if (count == nullptr)
            {
                SetLastErrorMessage(L"Source count output pointer is null.");
                return kInvalidArgument;
            }
            *count = 0;
            const auto finder = AcquireFinder(handle);
            if (!finder)
            {
                return kInvalidHandle;
            }
            std::lock_guard lock(finder->lock);
            *count = static_cast<std::int32_t>(finder->sources.size());
            ClearLastErrorMessage();
            return kSuccess;
        });
}

extern "C" ORVEX_NDI_EXPORT std::int32_t OrvexNdi_GetSourceName(void* handle, std::int32_t index, char16_t* buffer,
                                                                std::int32_t capacity)
{
    return Barrier([&] { return CopySourceText(handle, index, buffer, capacity, &SourceCopy::name); });
}

extern "C" ORVEX_NDI_EXPORT std::int32_t OrvexNdi_GetSourceUrl(void* handle, std::int32_t index, char16_t* buffer,
                                                               std::int32_t capacity)
{
    return Barrier([&] { return CopySourceText(handle, index, buffer, capacity, &SourceCopy::url); });
}

// Checks the arguments before the runtime is called, then creates the receiver and registers it.
// The texts are converted straight into the context, because the settings point at its strings
// while the runtime call runs.
extern "C" ORVEX_NDI_EXPORT std::int32_t OrvexNdi_CreateReceiver(const char16_t* name, const char16_t* url,
                                                                 std::int32_t bandwidth, std::int32_t colorFormat,
                                                                 std::int32_t allowVideoFields, void** output)
{
    return Barrier(
        [&]
        {
            if (output == nullptr)
            {
                SetLastErrorMessage(L"Receiver output handle is null.");
                return kInvalidArgument;
            }
            *output = nullptr;
            if (!IsInitialized())
            {
                SetLastErrorMessage(L"NDI bridge is not initialized.");
                return kNotInitialized;
            }
            // The accepted numbers are passed to the runtime unchanged, so these two checks are
            // what keeps other values away from it.
            if (bandwidth != -10 && bandwidth != 0 && bandwidth != 10 && bandwidth != 100)
            {
                SetLastErrorMessage(L"Unsupported NDI receive bandwidth mode.");
                return kInvalidArgument;
            }
            if (!(colorFormat >= 0 && colorFormat <= 3) && colorFormat != 100 && colorFormat != 200)
            {
                SetLastErrorMessage(L"Unsupported NDI receive color format mode.");
                return kInvalidArgument;
            }
            auto context = std::make_shared<ReceiverContext>();
            if (!TryAbiToUtf8(name, context->sourceName) || !TryAbiToUtf8(url, context->sourceUrl))
            {
                return kInvalidArgument;
            }
            if (context->sourceName.empty() && context->sourceUrl.empty())
            {
                SetLastErrorMessage(L"NDI receiver requires a source name or source URL.");
                return kInvalidArgument;
            }
            NDIlib_recv_create_v3_t settings{};
            // An empty text is passed as null, so the runtime sees it as not given and relies on
            // the other one.
            settings.source_to_connect_to.p_ndi_name =
                context->sourceName.empty() ? nullptr : context->sourceName.c_str();
            settings.source_to_connect_to.p_url_address =
                context->sourceUrl.empty() ? nullptr : context->sourceUrl.c_str();
            settings.color_format = colorFormat;
            settings.bandwidth = bandwidth;
            settings.allow_video_fields = allowVideoFields != 0;
            settings.p_ndi_recv_name = "Orvex NDI Bridge";
            const NDIlib_recv_instance_t instance = g_api.NDIlib_recv_create_v3(&settings);
            if (instance == nullptr)
            {
                SetLastErrorMessage(L"NDI receiver creation failed for the selected source.");
                return kReceiverCreationFailed;
            }
            context->instance = instance;
            return PublishCreatedHandle(
                g_receivers, context, instance, [](auto created) { g_api.NDIlib_recv_destroy(created); }, output);
        });
}

// Gives back the frames the caller still holds before destroying the instance they came from. Data
// pointers from earlier captures are invalid afterwards, and their ids need no further free call.
extern "C" ORVEX_NDI_EXPORT std::int32_t OrvexNdi_DestroyReceiver(void* handle)
{
    return Barrier(
        [&]
        {
            const auto receiver = Unregister(g_receivers, handle, L"Receiver handle is null.",
                                             L"Receiver handle is invalid or already destroyed.");
            if (!receiver)
            {
                return kInvalidHandle;
            }
            // Waits for a capture in progress, so the instance is not destroyed while the runtime
            // is working with it.
            std::lock_guard lock(receiver->lock);
            if (receiver->instance != nullptr)
            {
                for (const auto& [id, record] : receiver->video)
                {
                    g_api.NDIlib_recv_free_video_v2(receiver->instance, &record);
                }
                for (const auto& [id, record] : receiver->audio)
                {
                    g_api.NDIlib_recv_free_audio_v3(receiver->instance, &record);
                }
                for (const auto& [id, record] : receiver->metadata)
                {
                    g_api.NDIlib_recv_free_metadata(receiver->instance, &record);
                }
                // Emptied so that a free call already waiting for the lock finds no record and
                // does not reach the destroyed instance.
                receiver->video.clear();
                receiver->audio.clear();
                receiver->metadata.clear();
                g_api.NDIlib_recv_destroy(receiver->instance);
                receiver->instance = nullptr;
            }
            ClearLastErrorMessage();
            return kSuccess;
        });
}

// Waits for one event and translates it into a status. Video, audio and metadata frames go through
// HandOut, which gives them an id; the other results carry no frame. One call delivers at most one
// frame, so a caller loops and looks at frameKind to see which part of `info` is filled.
extern "C" ORVEX_NDI_EXPORT std::int32_t OrvexNdi_Capture(void* handle, std::int32_t timeoutMs,
                                                          OrvexNdiCaptureFrameInfo* info)
{
    return Barrier(
        [&]
        {
            if (info == nullptr)
            {
                SetLastErrorMessage(L"Capture frame info output pointer is null.");
                return kInvalidArgument;
            }
            // Zeroed before the handle check, so on failure no stale id or pointer remains. A
            // frameKind of 0 alone proves nothing; the status must be read with it.
            std::memset(info, 0, sizeof(*info));
            const auto receiver = AcquireReceiver(handle);
            if (!receiver)
            {
                return kInvalidHandle;
            }
            std::lock_guard lock(receiver->lock);
            if (receiver->instance == nullptr)
            {
                SetLastErrorMessage(L"Receiver handle is invalid or already destroyed.");
                return kInvalidHandle;
            }
            NDIlib_video_frame_v2_t video{};
            NDIlib_audio_frame_v3_t audio{};
            NDIlib_metadata_frame_t metadata{};
            // All three records are offered, so the runtime may deliver any kind. A negative
            // time-out becomes 0, which polls without waiting.
            const NDIlib_frame_type_e type =
                g_api.NDIlib_recv_capture_v3(receiver->instance, &video, &audio, &metadata,
                                             static_cast<std::uint32_t>(timeoutMs < 0 ? 0 : timeoutMs));
            // Set before the result is judged, so a frame refused by HandOut still shows its kind.
            info->frameKind = type;
            switch (type)
            {
            case NDIlib_frame_type_none:
                // A time-out returns the positive status 1, yet it also leaves an error text.
                SetLastErrorMessage(L"No NDI frame was received before the capture timeout.");
                return 1;
            case NDIlib_frame_type_video:
                return HandOut(*receiver, receiver->video, video, video.p_data, g_api.NDIlib_recv_free_video_v2,
                               L"Too many outstanding NDI video frames. Release captured frames before capturing more.",
                               L"NDI video frame did not contain a data pointer.", FillVideoInfo, info->video);
            case NDIlib_frame_type_audio:
                return HandOut(*receiver, receiver->audio, audio, audio.p_data, g_api.NDIlib_recv_free_audio_v3,
                               L"Too many outstanding NDI audio frames. Release captured frames before capturing more.",
                               L"NDI audio frame did not contain a data pointer.", FillAudioInfo, info->audio);
            case NDIlib_frame_type_metadata:
                return HandOut(
                    *receiver, receiver->metadata, metadata, metadata.p_data, g_api.NDIlib_recv_free_metadata,
                    L"Too many outstanding NDI metadata frames. Release captured frames before capturing more.",
                    L"NDI metadata frame did not contain a data pointer.", FillMetadataInfo, info->metadata);
            case NDIlib_frame_type_error:
                SetLastErrorMessage(L"NDI receiver reported a capture error or lost source.");
                return kCaptureFailed;
            case NDIlib_frame_type_status_change:
            case NDIlib_frame_type_source_change:
                ClearLastErrorMessage();
                return 2;
            default:
                SetLastErrorMessage(L"NDI receiver returned an unknown frame type: " + std::to_wstring(type) + L".");
                return kCaptureFailed;
            }
        });
}

// Ends the caller's use of the pixels and metadata text of this frame, and makes room under the
// limit of 16.
extern "C" ORVEX_NDI_EXPORT std::int32_t OrvexNdi_FreeVideoFrame(void* handle, std::int32_t frameId)
{
    return Barrier(
        [&]
        {
            return FreeFrame(handle, frameId, &ReceiverContext::video, g_api.NDIlib_recv_free_video_v2,
                             L"NDI video frame id is invalid or already freed.");
        });
}

extern "C" ORVEX_NDI_EXPORT std::int32_t OrvexNdi_FreeAudioFrame(void* handle, std::int32_t frameId)
{
    return Barrier(
        [&]
        {
            return FreeFrame(handle, frameId, &ReceiverContext::audio, g_api.NDIlib_recv_free_audio_v3,
                             L"NDI audio frame id is invalid or already freed.");
        });
}

extern "C" ORVEX_NDI_EXPORT std::int32_t OrvexNdi_FreeMetadataFrame(void* handle, std::int32_t frameId)
{
    return Barrier(
        [&]
        {
            return FreeFrame(handle, frameId, &ReceiverContext::metadata, g_api.NDIlib_recv_free_metadata,
                             L"NDI metadata frame id is invalid or already freed.");
        });
}

// Combines the runtime's counters with the bridge's own count of unfreed frames. The total,
// dropped and queued numbers stay at 0 if the runtime lacks the function for them.
extern "C" ORVEX_NDI_EXPORT std::int32_t OrvexNdi_GetReceiverStats(void* handle, OrvexNdiReceiverStats* stats)
{
    return Barrier(
        [&]
        {
            if (stats == nullptr)
            {
                SetLastErrorMessage(L"Receiver stats output pointer is null.");
                return kInvalidArgument;
            }
            std::memset(stats, 0, sizeof(*stats));
            const auto receiver = AcquireReceiver(handle);
            if (!receiver)
            {
                return kInvalidHandle;
            }
            std::lock_guard lock(receiver->lock);
            if (receiver->instance == nullptr)
            {
                SetLastErrorMessage(L"Receiver handle is invalid or already destroyed.");
                return kInvalidHandle;
            }
            if (g_api.NDIlib_recv_get_performance != nullptr)
            {
                NDIlib_recv_performance_t total{};
                NDIlib_recv_performance_t dropped{};
                g_api.NDIlib_recv_get_performance(receiver->instance, &total, &dropped);
                stats->totalVideoFrames = total.video_frames;
                stats->totalAudioFrames = total.audio_frames;
                stats->totalMetadataFrames = total.metadata_frames;
                stats->droppedVideoFrames = dropped.video_frames;
                stats->droppedAudioFrames = dropped.audio_frames;
                stats->droppedMetadataFrames = dropped.metadata_frames;
            }
            if (g_api.NDIlib_recv_get_queue != nullptr)
            {
                NDIlib_recv_queue_t queue{};
                g_api.NDIlib_recv_get_queue(receiver->instance, &queue);
                stats->queuedVideoFrames = queue.video_frames;
                stats->queuedAudioFrames = queue.audio_frames;
                stats->queuedMetadataFrames = queue.metadata_frames;
            }
            // -1 means the number cannot be asked for, as opposed to 0 for no connection.
            stats->connections = g_api.NDIlib_recv_get_no_connections != nullptr
                                     ? g_api.NDIlib_recv_get_no_connections(receiver->instance)
                                     : -1;
            // Taken from the maps under the same lock that captures and frees use; each lies
            // between 0 and 16. A number that stays at 16 points to a caller that does not free
            // its frames.
            stats->outstandingVideoFrames = static_cast<std::int32_t>(receiver->video.size());
            stats->outstandingAudioFrames = static_cast<std::int32_t>(receiver->audio.size());
            stats->outstandingMetadataFrames = static_cast<std::int32_t>(receiver->metadata.size());
            ClearLastErrorMessage();
            return kSuccess;
        });
}

// Tests for the runtime function before the handle, so without tally support even an invalid
// handle gives kNotAvailable.
extern "C" ORVEX_NDI_EXPORT std::int32_t OrvexNdi_SetTally(void* handle, std::int32_t onProgram, std::int32_t onPreview)
{
    return Barrier(
        [&]
        {
            if (g_api.NDIlib_recv_set_tally == nullptr)
            {
                SetLastErrorMessage(L"NDI tally is not supported by the loaded runtime.");
                return kNotAvailable;
            }
            const auto receiver = AcquireReceiver(handle);
            if (!receiver)
            {
                return kInvalidHandle;
            }
            std::lock_guard lock(receiver->lock);
            if (receiver->instance == nullptr)
            {
                SetLastErrorMessage(L"Receiver handle is invalid or already destroyed.");
                return kInvalidHandle;
            }
            const NDIlib_tally_t tally{onProgram != 0, onPreview != 0};
            // A false result means no source is connected at the moment. It is reported as
            // kCaptureFailed, although the receiver itself remains usable.
            if (!g_api.NDIlib_recv_set_tally(receiver->instance, &tally))
            {
                SetLastErrorMessage(
                    L"NDI tally update was accepted locally but no source connection is currently active.");
                return kCaptureFailed;
            }
            ClearLastErrorMessage();
            return kSuccess;
        });
}

// The handle is still checked, so an unknown receiver gives kInvalidHandle and leaves `supported`
// untouched. For a valid one the answer is 0 together with kNotAvailable.
extern "C" ORVEX_NDI_EXPORT std::int32_t OrvexNdi_PtzIsSupported(void* handle, std::int32_t* supported)
{
    return Barrier(
        [&]
        {
            if (supported == nullptr)
            {
                SetLastErrorMessage(L"PTZ support output pointer is null.");
                return kInvalidArgument;
            }
            if (!AcquireReceiver(handle))
            {
                return kInvalidHandle;
            }
            *supported = 0;
            SetLastErrorMessage(L"PTZ control is unavailable for this source.");
            return kNotAvailable;
        });
}
