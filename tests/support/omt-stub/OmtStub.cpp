// A stand-in media transport library: the 30 omt_* calls the runtime binds, over an
// in-process loopback. A sender announces the address "omt://stub/<name>"; a receiver
// created for an address captures what a sender of that address sends after it (or
// what tests queue with OmtStub_QueueFrame). Tests can make sends and receiver
// creation fail, add raw discovery entries and read what the library was asked.

#include "runtime/media/ndi/OmtLibraryDeclarations.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// Gives each function an unmangled C name and default visibility, so it can be looked up by name
// in the built library even when other symbols are hidden.
#define OMT_STUB_EXPORT extern "C" __attribute__((visibility("default")))

namespace
{

using Orvex::Native::Media::OmtLibrary::MediaFrame;
using Orvex::Native::Media::OmtLibrary::SenderInfo;
using Orvex::Native::Media::OmtLibrary::Statistics;
using Orvex::Native::Media::OmtLibrary::Tally;

// A frame with its data and metadata in storage of its own.
struct StoredFrame
{
    MediaFrame frame{};
    std::vector<std::uint8_t> data;
    std::vector<std::uint8_t> metadata;

    // Aims the frame's pointers and lengths at this object's own vectors. An empty vector gives a
    // null pointer with length 0, so a reader never meets a non-null pointer to nothing. Call it
    // again whenever the vectors are replaced, since the raw pointers don't follow them.
    void Point()
    {
        frame.data = data.empty() ? nullptr : data.data();
        frame.dataLength = static_cast<std::int32_t>(data.size());
        frame.frameMetadata = metadata.empty() ? nullptr : metadata.data();
        frame.frameMetadataLength = static_cast<std::int32_t>(metadata.size());
    }
};

// Copies the other fields of the frame as they are and the two buffers byte by byte, so the caller
// may reuse its memory as soon as the call returns. A null buffer or a length of zero or less is
// stored as empty; Point then overwrites the caller's pointers.
StoredFrame Copy(const MediaFrame& frame)
{
    StoredFrame stored;
    stored.frame = frame;
    if (frame.data != nullptr && frame.dataLength > 0)
    {
        const auto* bytes = static_cast<const std::uint8_t*>(frame.data);
        stored.data.assign(bytes, bytes + frame.dataLength);
    }
    if (frame.frameMetadata != nullptr && frame.frameMetadataLength > 0)
    {
        const auto* bytes = static_cast<const std::uint8_t*>(frame.frameMetadata);
        stored.metadata.assign(bytes, bytes + frame.frameMetadataLength);
    }
    stored.Point();
    return stored;
}

// One created receiver. The void* handed to the caller is the address of this object, and
// g_receivers tells whether it is still live.
struct Receiver
{
    std::string address;
    // Bit mask given at creation. Deliver drops frames outside it, while the mask passed to
    // omt_receive only picks among the frames already queued.
    int frameTypes = 0;
    std::deque<StoredFrame> queue;
    std::condition_variable arrived;
    // Handed out by the last receive; valid until the next.
    StoredFrame current;
    Tally tally{};
    // Frames handed out, not frames queued: slot 0 for type 2, slot 1 for type 4, slot 2 for the
    // rest. The video and audio statistics read slots 0 and 1.
    std::int64_t received[3] = {0, 0, 0};
};

struct Sender
{
    std::string name;
    std::string address;
    int quality = 0;
    SenderInfo info{};
    // Accepted sends: slot 1 for type 4, slot 0 for any other type.
    std::int64_t sent[2] = {0, 0};
};

// Guards the mutable state below as well as the fields of each receiver and sender. It isn't
// recursive, so a helper called with it held, such as Deliver, must not lock it again.
std::mutex g_mutex;
// The sets own the live objects and double as the check for stale handles. They are ordered by
// pointer, so walking them doesn't follow the order of creation.
std::set<Receiver*> g_receivers;
std::set<Sender*> g_senders;
std::vector<std::string> g_extraAddresses;
// The list of the last discovery call; owned here until the next.
std::vector<std::string> g_listed;
std::vector<char*> g_listedPointers;
std::string g_discoveryServer = "unset";
bool g_refuseSends = false;
bool g_refuseReceivers = false;
bool g_emptySenderAddress = false;
int g_sendCalls = 0;
// The -1 here and in the later "last" values means that no such call has been made yet.
int g_lastCreateFlags = -1;
int g_lastCreatePreferredFormat = -1;
int g_setFlagsCalls = 0;
int g_lastSetFlags = -1;
int g_lastSuggestedQuality = -1;
// The storage folder the process announced when the library was loaded.
const std::string g_storageAtLoad = []
{
    // Runs while the library's globals are initialized, so changing the variable after loading has
    // no effect on the recorded value. "<unset>" keeps a missing variable apart from an empty one.
    const char* value = std::getenv("OMT_STORAGE_PATH");
    return value == nullptr ? std::string("<unset>") : std::string(value);
}();

// Gives every matching receiver a copy of its own. The caller must hold g_mutex. An address
// without a receiver loses the frame, because nothing is kept for receivers created later.
void Deliver(const std::string& address, const MediaFrame& frame)
{
    for (Receiver* receiver : g_receivers)
    {
        if (receiver->address == address && (receiver->frameTypes & frame.type) != 0)
        {
            receiver->queue.push_back(Copy(frame));
            receiver->arrived.notify_all();
        }
    }
}

} // namespace

// ---- Test controls ---------------------------------------------------------------

OMT_STUB_EXPORT void OmtStub_RefuseSends(bool refuse)
{
    std::lock_guard lock(g_mutex);
    g_refuseSends = refuse;
}

OMT_STUB_EXPORT void OmtStub_RefuseReceivers(bool refuse)
{
    std::lock_guard lock(g_mutex);
    g_refuseReceivers = refuse;
}

// While set, omt_send_getaddress reports success without writing an address, which lets a test see
// how the caller handles that answer.
OMT_STUB_EXPORT void OmtStub_EmptySenderAddress(bool empty)
{
    std::lock_guard lock(g_mutex);
    g_emptySenderAddress = empty;
}

// Raw bytes as one more discovery entry (an empty text removes them all).
OMT_STUB_EXPORT void OmtStub_AddDiscoveryEntry(const char* bytes)
{
    std::lock_guard lock(g_mutex);
    if (bytes == nullptr || *bytes == '\0')
    {
        g_extraAddresses.clear();
        return;
    }
    g_extraAddresses.emplace_back(bytes);
}

// Queues a copy of `frame` for every receiver of `address`.
OMT_STUB_EXPORT void OmtStub_QueueFrame(const char* address, const MediaFrame* frame)
{
    std::lock_guard lock(g_mutex);
    // Takes the same path as a real send but needs no sender, isn't counted in g_sendCalls and
    // still works while sends are refused.
    Deliver(address, *frame);
}

OMT_STUB_EXPORT int OmtStub_SendCalls()
{
    std::lock_guard lock(g_mutex);
    return g_sendCalls;
}

OMT_STUB_EXPORT int OmtStub_LastCreateFlags()
{
    std::lock_guard lock(g_mutex);
    return g_lastCreateFlags;
}

OMT_STUB_EXPORT int OmtStub_LastCreatePreferredFormat()
{
    std::lock_guard lock(g_mutex);
    return g_lastCreatePreferredFormat;
}

OMT_STUB_EXPORT int OmtStub_SetFlagsCalls()
{
    std::lock_guard lock(g_mutex);
    return g_setFlagsCalls;
}

OMT_STUB_EXPORT int OmtStub_LastSetFlags()
{
    std::lock_guard lock(g_mutex);
    return g_lastSetFlags;
}

OMT_STUB_EXPORT int OmtStub_LastSuggestedQuality()
{
    std::lock_guard lock(g_mutex);
    return g_lastSuggestedQuality;
}

// Needs no lock, because the string is const once the library is loaded.
OMT_STUB_EXPORT const char* OmtStub_StorageAtLoad()
{
    return g_storageAtLoad.c_str();
}

// The pointer leads into the global string, so read it before the next change of the
// DiscoveryServer setting.
OMT_STUB_EXPORT const char* OmtStub_DiscoveryServer()
{
    std::lock_guard lock(g_mutex);
    return g_discoveryServer.c_str();
}

// The product name the sender of `address` announced, or null.
OMT_STUB_EXPORT const char* OmtStub_SenderProduct(const char* address)
{
    std::lock_guard lock(g_mutex);
    for (Sender* sender : g_senders)
    {
        if (sender->address == address)
        {
            return sender->info.productName;
        }
    }
    return nullptr;
}

// ---- Discovery -------------------------------------------------------------------

OMT_STUB_EXPORT char** omt_discovery_getaddresses(int* count)
{
    std::lock_guard lock(g_mutex);
    g_listed.clear();
    for (Sender* sender : g_senders)
    {
        g_listed.push_back(sender->address);
    }
    g_listed.insert(g_listed.end(), g_extraAddresses.begin(), g_extraAddresses.end());
    g_listedPointers.clear();
    // Pointers are taken only after g_listed is complete. Taking them while it still grows would
    // leave them dangling as soon as the vector moved its strings.
    for (std::string& address : g_listed)
    {
        g_listedPointers.push_back(address.data());
    }
    if (count != nullptr)
    {
        *count = static_cast<int>(g_listedPointers.size());
    }
    // The array and its texts stay owned by the library: the caller must not free them, and the
    // next discovery call replaces them. An empty list gives null with a count of 0.
    return g_listedPointers.empty() ? nullptr : g_listedPointers.data();
}

// ---- Receivers -------------------------------------------------------------------

OMT_STUB_EXPORT void* omt_receive_create(const char* address, int frameTypes, int preferredVideoFormat, int flags)
{
    std::lock_guard lock(g_mutex);
    // Recorded before the refusal check, so a test can read the arguments of a creation that
    // failed.
    g_lastCreateFlags = flags;
    g_lastCreatePreferredFormat = preferredVideoFormat;
    if (g_refuseReceivers || address == nullptr)
    {
        return nullptr;
    }
    auto* receiver = new Receiver;
    receiver->address = address;
    receiver->frameTypes = frameTypes;
    g_receivers.insert(receiver);
    return receiver;
}

OMT_STUB_EXPORT void omt_receive_destroy(void* instance)
{
    std::lock_guard lock(g_mutex);
    auto* receiver = static_cast<Receiver*>(instance);
    // Erasing first makes null, unknown and already destroyed handles harmless here: nothing is
    // found, so nothing is deleted.
    if (g_receivers.erase(receiver) != 0)
    {
        delete receiver;
    }
}

// Hands out the oldest queued frame whose type is in `frameTypes`, waiting up to `timeoutMs` for
// one. The result lies inside the receiver, so the caller doesn't free it. An unknown handle or a
// timeout gives null.
OMT_STUB_EXPORT MediaFrame* omt_receive(void* instance, int frameTypes, int timeoutMs)
{
    std::unique_lock lock(g_mutex);
    auto* receiver = static_cast<Receiver*>(instance);
    if (g_receivers.count(receiver) == 0)
    {
        return nullptr;
    }
    // The deadline is fixed once, so wake-ups for frames of other types don't lengthen the wait. A
    // negative timeout counts as 0: the queue is still searched once before giving up.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;)
    {
        // Frames of other types keep their place. With types 4 and 2 queued, a call with mask 2
        // takes the second frame and leaves the first for a later call.
        auto found = std::find_if(receiver->queue.begin(), receiver->queue.end(),
                                  [&](const StoredFrame& f) { return (f.frame.type & frameTypes) != 0; });
        if (found != receiver->queue.end())
        {
            // Move the frame out before erasing its queue entry. This also replaces the previously
            // returned frame, whose pointers end here.
            receiver->current = std::move(*found);
            receiver->queue.erase(found);
            receiver->current.Point();
            const int kind = receiver->current.frame.type == 2 ? 0 : receiver->current.frame.type == 4 ? 1 : 2;
            ++receiver->received[kind];
            return &receiver->current.frame;
        }
        if (receiver->arrived.wait_until(lock, deadline) == std::cv_status::timeout)
        {
            return nullptr;
        }
    }
}

OMT_STUB_EXPORT int omt_receive_send(void*, MediaFrame*)
{
    return 0;
}

OMT_STUB_EXPORT void omt_receive_settally(void* instance, Tally* tally)
{
    std::lock_guard lock(g_mutex);
    if (tally != nullptr)
    {
        // Here, as in the statistics calls, `instance` must be a live handle, since it is used
        // without a lookup in the set.
        static_cast<Receiver*>(instance)->tally = *tally;
    }
}

OMT_STUB_EXPORT int omt_receive_gettally(void*, int, Tally*)
{
    return 0;
}

OMT_STUB_EXPORT void omt_receive_setflags(void*, int flags)
{
    std::lock_guard lock(g_mutex);
    ++g_setFlagsCalls;
    g_lastSetFlags = flags;
}

OMT_STUB_EXPORT void omt_receive_setsuggestedquality(void*, int quality)
{
    std::lock_guard lock(g_mutex);
    g_lastSuggestedQuality = quality;
}

OMT_STUB_EXPORT void omt_receive_getsenderinformation(void*, SenderInfo*) {}

OMT_STUB_EXPORT void omt_receive_getvideostatistics(void* instance, Statistics* statistics)
{
    std::lock_guard lock(g_mutex);
    // Counter n (from 1) is n * 100 plus what was received, so readers can tell them apart.
    for (int i = 0; i < 16; ++i)
    {
        statistics->counters[i] = (i + 1) * 100;
    }
    // After two video frames were handed out, counter 4 reads 500 + 2 = 502.
    statistics->counters[4] += static_cast<Receiver*>(instance)->received[0];
}

OMT_STUB_EXPORT void omt_receive_getaudiostatistics(void* instance, Statistics* statistics)
{
    std::lock_guard lock(g_mutex);
    for (int i = 0; i < 16; ++i)
    {
        statistics->counters[i] = (i + 1) * 1000;
    }
    // The same scheme in steps of 1000, so audio counters differ from video ones: 5000 plus the
    // audio frames handed out.
    statistics->counters[4] += static_cast<Receiver*>(instance)->received[1];
}

// ---- Senders ---------------------------------------------------------------------

OMT_STUB_EXPORT void* omt_send_create(const char* name, int quality)
{
    std::lock_guard lock(g_mutex);
    if (name == nullptr)
    {
        return nullptr;
    }
    auto* sender = new Sender;
    sender->name = name;
    sender->address = std::string("omt://stub/") + name;
    sender->quality = quality;
    g_senders.insert(sender);
    return sender;
}

OMT_STUB_EXPORT void omt_send_setsenderinformation(void* instance, SenderInfo* info)
{
    std::lock_guard lock(g_mutex);
    if (info != nullptr)
    {
        static_cast<Sender*>(instance)->info = *info;
    }
}

OMT_STUB_EXPORT void omt_send_addconnectionmetadata(void*, const char*) {}

OMT_STUB_EXPORT void omt_send_clearconnectionmetadata(void*) {}

OMT_STUB_EXPORT int omt_send_getaddress(void* instance, char* address, int capacity)
{
    std::lock_guard lock(g_mutex);
    const std::string& text = static_cast<Sender*>(instance)->address;
    // Returns a positive length and leaves the buffer untouched, so the caller finds whatever it
    // had put there.
    if (g_emptySenderAddress)
    {
        return 1;
    }
    if (capacity <= static_cast<int>(text.size()))
    {
        return 0;
    }
    std::memcpy(address, text.c_str(), text.size() + 1);
    return static_cast<int>(text.size());
}

OMT_STUB_EXPORT void omt_send_destroy(void* instance)
{
    std::lock_guard lock(g_mutex);
    auto* sender = static_cast<Sender*>(instance);
    if (g_senders.erase(sender) != 0)
    {
        delete sender;
    }
}

OMT_STUB_EXPORT int omt_send(void* instance, MediaFrame* frame)
{
    std::lock_guard lock(g_mutex);
    // Counted before the checks, so refused and invalid sends show in OmtStub_SendCalls too.
    ++g_sendCalls;
    auto* sender = static_cast<Sender*>(instance);
    if (g_refuseSends || frame == nullptr || g_senders.count(sender) == 0)
    {
        return -1;
    }
    ++sender->sent[frame->type == 4 ? 1 : 0];
    Deliver(sender->address, *frame);
    return frame->dataLength;
}

OMT_STUB_EXPORT int omt_send_connections(void* instance)
{
    std::lock_guard lock(g_mutex);
    // Matches by address alone, so a receiver counts as a connection whatever frame types it asked
    // for.
    const std::string& address = static_cast<Sender*>(instance)->address;
    return static_cast<int>(std::count_if(g_receivers.begin(), g_receivers.end(),
                                          [&](const Receiver* r) { return r->address == address; }));
}

OMT_STUB_EXPORT MediaFrame* omt_send_receive(void*, int)
{
    return nullptr;
}

OMT_STUB_EXPORT int omt_send_gettally(void*, int, Tally*)
{
    return 0;
}

OMT_STUB_EXPORT void omt_send_getvideostatistics(void* instance, Statistics* statistics)
{
    std::lock_guard lock(g_mutex);
    std::memset(statistics, 0, sizeof(*statistics));
    statistics->counters[4] = static_cast<Sender*>(instance)->sent[0];
}

OMT_STUB_EXPORT void omt_send_getaudiostatistics(void* instance, Statistics* statistics)
{
    std::lock_guard lock(g_mutex);
    std::memset(statistics, 0, sizeof(*statistics));
    statistics->counters[4] = static_cast<Sender*>(instance)->sent[1];
}

// ---- Library settings ------------------------------------------------------------

OMT_STUB_EXPORT void omt_setloggingfilename(const char*) {}

OMT_STUB_EXPORT void omt_setloggingcallback(Orvex::Native::Media::OmtLibrary::LoggingCallback) {}

OMT_STUB_EXPORT int omt_settings_get_string(const char*, char*, int)
{
    return 0;
}

OMT_STUB_EXPORT void omt_settings_set_string(const char* name, const char* value)
{
    std::lock_guard lock(g_mutex);
    if (name != nullptr && std::strcmp(name, "DiscoveryServer") == 0)
    {
        // A null value is stored as empty text, which stays distinct from the initial "unset" of a
        // process that never made this setting.
        g_discoveryServer = value == nullptr ? "" : value;
    }
}

OMT_STUB_EXPORT int omt_settings_get_integer(const char*)
{
    return 0;
}

OMT_STUB_EXPORT void omt_settings_set_integer(const char*, int) {}
