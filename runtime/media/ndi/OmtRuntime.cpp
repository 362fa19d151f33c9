/*
 * Loads the media transport library once per process and wraps its calls for receivers and
 * senders. Load checks the files, prepares the storage folder, brings in the codec and then the
 * runtime module, and copies the resolved function table into the instance. The other operations
 * call Load first, so an instance becomes usable on its first call and a failed load is returned
 * as the result of that call. The modules and the table belong to one process-wide state with a
 * mutex for loading and another for discovery. Received data is copied out of library memory
 * before it reaches the caller.
 */
#include "runtime/media/ndi/OmtRuntime.h"

#include "runtime/media/ndi/OmtLibraryDeclarations.h"
#include "runtime/media/payload/MediaPayloadPackages.h"

#include "foundation/platform/DynamicModules.h"
#include "foundation/platform/EnvironmentFacts.h"
#include "foundation/text/Paths.h"
#include "foundation/text/TextEncoding.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>

namespace Orvex::Native::Media
{
namespace fs = std::filesystem;
namespace Omt = OmtLibrary;
using Platform::Foundation::DynamicModuleHandle;

namespace
{

// Upper limit for one discovery call; a request for 60000 ms is cut to 30000.
constexpr std::int32_t kMaximumDiscoveryMs = 30000;
constexpr std::size_t kAddressCapacity = 1024;
constexpr std::wstring_view kInvalidUtf8 = L"<invalid UTF-8>";

// Plain pointers without ownership, so the table can be copied by value into each runtime
// instance. The pointers stay valid because the modules are not unloaded once the table has been
// published.
struct OmtFunctions
{
    Omt::DiscoveryGetAddresses discoveryGetAddresses = nullptr;
    Omt::ReceiveCreate receiveCreate = nullptr;
    Omt::ReceiveDestroy receiveDestroy = nullptr;
    Omt::Receive receive = nullptr;
    Omt::ReceiveSend receiveSend = nullptr;
    Omt::ReceiveSetTally receiveSetTally = nullptr;
    Omt::ReceiveGetTally receiveGetTally = nullptr;
    Omt::ReceiveSetFlags receiveSetFlags = nullptr;
    Omt::ReceiveSetSuggestedQuality receiveSetSuggestedQuality = nullptr;
    Omt::ReceiveGetSenderInformation receiveGetSenderInformation = nullptr;
    Omt::ReceiveGetStatistics receiveGetVideoStatistics = nullptr;
    Omt::ReceiveGetStatistics receiveGetAudioStatistics = nullptr;
    Omt::SendCreate sendCreate = nullptr;
    Omt::SendSetSenderInformation sendSetSenderInformation = nullptr;
    Omt::SendAddConnectionMetadata sendAddConnectionMetadata = nullptr;
    Omt::SendClearConnectionMetadata sendClearConnectionMetadata = nullptr;
    Omt::SendGetAddress sendGetAddress = nullptr;
    Omt::SendDestroy sendDestroy = nullptr;
    Omt::Send send = nullptr;
    Omt::SendConnections sendConnections = nullptr;
    Omt::SendReceive sendReceive = nullptr;
    Omt::SendGetTally sendGetTally = nullptr;
    Omt::SendGetStatistics sendGetVideoStatistics = nullptr;
    Omt::SendGetStatistics sendGetAudioStatistics = nullptr;
    Omt::SetLoggingFilename setLoggingFilename = nullptr;
    Omt::SetLoggingCallback setLoggingCallback = nullptr;
    Omt::SettingsGetString settingsGetString = nullptr;
    Omt::SettingsSetString settingsSetString = nullptr;
    Omt::SettingsGetInteger settingsGetInteger = nullptr;
    Omt::SettingsSetInteger settingsSetInteger = nullptr;
};

// Leaves the slot unchanged on failure. The cast cannot check the signature, so the alias of the
// slot has to fit the function behind the name.
template <typename Function> bool Resolve(DynamicModuleHandle module, const char* name, Function& slot)
{
    void* symbol = nullptr;
    if (!Platform::Foundation::ResolveDynamicModuleSymbol(module, name, symbol).succeeded || symbol == nullptr)
    {
        return false;
    }
    slot = reinterpret_cast<Function>(symbol);
    return true;
}

// Stops at the first missing name. The table may then be partly filled, and the caller must
// discard it.
bool ResolveFunctions(DynamicModuleHandle module, OmtFunctions& f)
{
    return Resolve(module, "omt_discovery_getaddresses", f.discoveryGetAddresses) &&
           Resolve(module, "omt_receive_create", f.receiveCreate) &&
           Resolve(module, "omt_receive_destroy", f.receiveDestroy) && Resolve(module, "omt_receive", f.receive) &&
           Resolve(module, "omt_receive_send", f.receiveSend) &&
           Resolve(module, "omt_receive_settally", f.receiveSetTally) &&
           Resolve(module, "omt_receive_gettally", f.receiveGetTally) &&
           Resolve(module, "omt_receive_setflags", f.receiveSetFlags) &&
           Resolve(module, "omt_receive_setsuggestedquality", f.receiveSetSuggestedQuality) &&
           Resolve(module, "omt_receive_getsenderinformation", f.receiveGetSenderInformation) &&
           Resolve(module, "omt_receive_getvideostatistics", f.receiveGetVideoStatistics) &&
           Resolve(module, "omt_receive_getaudiostatistics", f.receiveGetAudioStatistics) &&
           Resolve(module, "omt_send_create", f.sendCreate) &&
           Resolve(module, "omt_send_setsenderinformation", f.sendSetSenderInformation) &&
           Resolve(module, "omt_send_addconnectionmetadata", f.sendAddConnectionMetadata) &&
           Resolve(module, "omt_send_clearconnectionmetadata", f.sendClearConnectionMetadata) &&
           Resolve(module, "omt_send_getaddress", f.sendGetAddress) &&
           Resolve(module, "omt_send_destroy", f.sendDestroy) && Resolve(module, "omt_send", f.send) &&
           Resolve(module, "omt_send_connections", f.sendConnections) &&
           Resolve(module, "omt_send_receive", f.sendReceive) && Resolve(module, "omt_send_gettally", f.sendGetTally) &&
           Resolve(module, "omt_send_getvideostatistics", f.sendGetVideoStatistics) &&
           Resolve(module, "omt_send_getaudiostatistics", f.sendGetAudioStatistics) &&
           Resolve(module, "omt_setloggingfilename", f.setLoggingFilename) &&
           Resolve(module, "omt_setloggingcallback", f.setLoggingCallback) &&
           Resolve(module, "omt_settings_get_string", f.settingsGetString) &&
           Resolve(module, "omt_settings_set_string", f.settingsSetString) &&
           Resolve(module, "omt_settings_get_integer", f.settingsGetInteger) &&
           Resolve(module, "omt_settings_set_integer", f.settingsSetInteger);
}

// The libraries loaded into this process: set on the first successful load, never
// unloaded, no shutdown at exit.
struct OmtRuntimeAuthorityState
{
    // Guards the fields below except discoveryMutex, which is separate so that a slow discovery
    // does not hold up the loading of another instance.
    std::mutex loadMutex;
    std::mutex discoveryMutex;
    OmtRuntimePaths paths;
    DynamicModuleHandle codecModule = nullptr;
    DynamicModuleHandle runtimeModule = nullptr;
    OmtFunctions functions;
    bool active = false;
};

// Allocated on first use and deliberately not deleted, so no destructor runs at exit while another
// thread may still be inside the library. The language makes the initialization of the static safe
// against concurrent first calls.
OmtRuntimeAuthorityState& OmtRuntimeAuthority()
{
    static auto* authority = new OmtRuntimeAuthorityState;
    return *authority;
}

MediaResult DependencyFailure(std::wstring_view message)
{
    return MakeMediaResult(MediaErrorCode::Unavailable, std::wstring(message));
}

MediaResult Localized(MediaErrorCode code, std::wstring_view key)
{
    return MakeLocalizedMediaResult(code, key);
}

MediaResult Refusal(std::wstring_view key)
{
    return MakeLocalizedMediaResult(MediaErrorCode::InvalidArgument, key);
}

// Two missing paths count as the same, one missing path as different. Otherwise the identity of
// the file decides, so two spellings of one path can still match.
bool SamePayloadFile(const fs::path& a, const fs::path& b)
{
    if (a.empty() || b.empty())
    {
        return a.empty() && b.empty();
    }
    return Core::Paths::SameFileIdentity(a, b);
}

// Text that is not valid UTF-8 gives a visible placeholder instead of an error, so one bad entry
// does not make the whole call fail.
std::wstring FromLibraryText(const char* text, std::size_t length)
{
    std::wstring wide;
    if (!Core::Text::TryUtf8ToWide(std::string_view(text, length), wide))
    {
        return std::wstring(kInvalidUtf8);
    }
    return wide;
}

// The bytes of a library buffer, without one trailing NUL.
std::string CopyWithoutTrailingNul(const void* data, std::int32_t length)
{
    // The counterpart of the send methods, which count the terminator in the length: "abc" travels
    // as 4 bytes and comes back as 3 characters. Only the last byte is looked at, so a NUL further
    // inside stays in the text.
    if (data == nullptr || length <= 0)
    {
        return {};
    }
    std::string text(static_cast<const char*>(data), static_cast<std::size_t>(length));
    if (!text.empty() && text.back() == '\0')
    {
        text.pop_back();
    }
    return text;
}

std::vector<std::uint8_t> CopyBytes(const void* data, std::int32_t length)
{
    if (data == nullptr || length <= 0)
    {
        return {};
    }
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    return std::vector<std::uint8_t>(bytes, bytes + length);
}

// Picks the indexes 0, 1 and 4 to 8. The values are assigned by position, so their order must
// follow the fields of OmtCounters.
OmtCounters KeptCounters(const Omt::Statistics& statistics)
{
    return {statistics.counters[0], statistics.counters[1], statistics.counters[4], statistics.counters[5],
            statistics.counters[6], statistics.counters[7], statistics.counters[8]};
}

// Leaves room for the terminator in a 32-bit length: 2147483646 characters pass and are sent as
// 2147483647 bytes, while one character more is refused.
bool TooLarge(const std::string& text)
{
    return text.size() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
}

// Copies at most 1023 characters. The caller must pass a zeroed field, because strncpy writes no
// terminator when the text fills its limit.
void CopyInfoText(char (&field)[1024], const char* text)
{
    std::strncpy(field, text, sizeof(field) - 1);
}

} // namespace

// What one instance holds: its own paths and a copy of the shared function table. The loaded flag
// means that this instance has passed the checks in Load, not merely that the library is in the
// process.
struct OmtRuntime::State
{
    OmtRuntimePaths paths;
    OmtFunctions functions;
    bool loaded = false;
};

OmtRuntime::OmtRuntime(OmtRuntimePaths paths) : state_(std::make_unique<State>())
{
    state_->paths = std::move(paths);
}

// Defaulted here because State is a complete type only in this file. A moved-from runtime has no
// state; Load refuses it, and that is what protects the methods that use state_ afterwards.
OmtRuntime::OmtRuntime(OmtRuntime&& other) noexcept = default;
OmtRuntime& OmtRuntime::operator=(OmtRuntime&& other) noexcept = default;

OmtRuntime::~OmtRuntime()
{
    Unload();
}

const OmtRuntimePaths& OmtRuntime::Paths() const noexcept
{
    // Gives a moved-from runtime something to return a reference to.
    static const OmtRuntimePaths empty;
    return state_ ? state_->paths : empty;
}

bool OmtRuntime::Loaded() const noexcept
{
    return state_ && state_->loaded;
}

// Forgets the function table of this instance only. The modules stay in the process, and the next
// operation that calls Load checks the files again and takes a fresh copy of the table.
void OmtRuntime::Unload() noexcept
{
    if (state_ && state_->loaded)
    {
        state_->functions = {};
        state_->loaded = false;
    }
}

// Cheap once it has succeeded, since the flag returns before any file check or lock; that is why
// the other methods can call it every time. After a failure the flag stays false, so the next call
// goes through all the steps again.
MediaResult OmtRuntime::Load()
{
    if (!state_)
    {
        return Refusal(L"native.3700068fefc3d1b0");
    }
    if (state_->loaded)
    {
        return OkMediaResult();
    }
    // Runs for each instance that is not loaded yet, even when the library is already active in
    // the process, and comes before any module is loaded.
    MediaResult checked = ValidateLockedOmtRuntimeBinaries(state_->paths);
    if (checked.Failed())
    {
        return checked;
    }

    // The library keeps its state in a folder of the application's data; it reads the
    // variable when it is loaded, so it is announced before every first load.
    fs::path storage;
    try
    {
        storage = Core::Paths::ResolveApplicationDataPath({L"Media", L"Transport"});
    }
    catch (...)
    {
        return Localized(MediaErrorCode::Unavailable, L"native.ccab71107a510125");
    }
    std::error_code error;
    // An existing folder is not an error here; only a real failure sets the error code.
    fs::create_directories(storage, error);
    if (error)
    {
        return Localized(MediaErrorCode::Unavailable, L"native.OmtRuntime.6364b4bb03bd");
    }
    std::wstring storageText;
    try
    {
        storageText = Core::Paths::ToWideText(storage);
    }
    catch (...)
    {
        return Localized(MediaErrorCode::Unavailable, L"native.OmtRuntime.072f7091c9e6");
    }
    if (!Platform::Foundation::SetProcessEnvironmentVariable(L"OMT_STORAGE_PATH", storageText).succeeded)
    {
        return Localized(MediaErrorCode::Unavailable, L"native.OmtRuntime.072f7091c9e6");
    }

    // The lock is held until the method returns, so two threads cannot both load the modules, and
    // the copy of the table at the end sees a completely filled authority.
    OmtRuntimeAuthorityState& authority = OmtRuntimeAuthority();
    std::lock_guard lock(authority.loadMutex);
    if (authority.active)
    {
        // A process holds one set of library files. An instance with the same files shares the
        // active modules; one with different files is refused, because its calls would otherwise
        // run in a library it did not ask for.
        if (!SamePayloadFile(authority.paths.runtimeLibrary, state_->paths.runtimeLibrary) ||
            !SamePayloadFile(authority.paths.codecLibrary, state_->paths.codecLibrary) ||
            !SamePayloadFile(authority.paths.additionalLibrary, state_->paths.additionalLibrary))
        {
            return DependencyFailure(
                L"Media transport components are already active from a different application payload.");
        }
    }
    else
    {
        // The codec goes first, so it is already in the process when the runtime module is loaded.
        // The failure paths below unload in the reverse order and leave the authority inactive,
        // which lets a later call try again.
        DynamicModuleHandle codec = nullptr;
        if (!Platform::Foundation::LoadDynamicModule(state_->paths.codecLibrary, codec).succeeded || codec == nullptr)
        {
            return DependencyFailure(L"Media transport codec could not be started.");
        }
        DynamicModuleHandle runtime = nullptr;
        if (!Platform::Foundation::LoadDynamicModule(state_->paths.runtimeLibrary, runtime).succeeded ||
            runtime == nullptr)
        {
            Platform::Foundation::UnloadDynamicModule(codec);
            return DependencyFailure(L"Media transport could not be started.");
        }
        // Resolved into a local table, so a partly filled one never reaches the shared state.
        OmtFunctions functions;
        if (!ResolveFunctions(runtime, functions))
        {
            Platform::Foundation::UnloadDynamicModule(runtime);
            Platform::Foundation::UnloadDynamicModule(codec);
            return DependencyFailure(L"Media transport components could not be validated.");
        }
        // Process-wide settings of the library, applied once by the load that activates it.
        // Instances that join later do not repeat them.
        functions.setLoggingCallback(nullptr);
        functions.setLoggingFilename(nullptr);
        functions.settingsSetString("DiscoveryServer", "");
        authority.paths = state_->paths;
        authority.codecModule = codec;
        authority.runtimeModule = runtime;
        authority.functions = functions;
        authority.active = true;
    }
    state_->functions = authority.functions;
    state_->loaded = true;
    return OkMediaResult();
}

// Runs load, discovery and sender checks in that order and stops at the first failure. The result
// then holds that failure, and the two verified flags show how far the probe came.
OmtRuntimeProbe OmtRuntime::Probe()
{
    OmtRuntimeProbe probe;
    probe.paths = Paths();
    probe.packageVersion = Platform::Media::LockedOmtRuntimePackage().version;
    probe.result = Load();
    if (probe.result.Failed())
    {
        return probe;
    }
    probe.result = VerifyDiscoveryLifecycle();
    if (probe.result.Failed())
    {
        return probe;
    }
    probe.discoveryVerified = true;
    probe.result = VerifySenderLifecycle(L"Orvex Media Transport Probe");
    probe.senderVerified = probe.result.Succeeded();
    return probe;
}

// Checks only that the call returns; the list and the count are ignored, so a network without any
// sources passes as well.
MediaResult OmtRuntime::VerifyDiscoveryLifecycle()
{
    MediaResult loaded = Load();
    if (loaded.Failed())
    {
        return loaded;
    }
    std::lock_guard lock(OmtRuntimeAuthority().discoveryMutex);
    int count = 0;
    static_cast<void>(state_->functions.discoveryGetAddresses(&count));
    return OkMediaResult();
}

// Creates a sender and destroys it at once, without sending a frame. Success means that both steps
// worked.
MediaResult OmtRuntime::VerifySenderLifecycle(const std::wstring& name)
{
    OmtSenderSettings settings;
    settings.name = name;
    settings.quality = OmtQuality::Low;
    OmtSenderHandle sender;
    MediaResult created = CreateSender(settings, sender);
    if (created.Failed())
    {
        return created;
    }
    return DestroySender(sender);
}

// Polls until the deadline and returns what the last pass found. It does not stop early when
// sources appear, so the call takes about the full timeout; an empty list is still a success.
OmtDiscoveryResult OmtRuntime::DiscoverSources(std::int32_t timeoutMs)
{
    OmtDiscoveryResult discovery;
    discovery.result = Load();
    if (discovery.result.Failed())
    {
        return discovery;
    }
    // A negative timeout becomes 0, which still gives one pass because the deadline is tested
    // after the query.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(std::clamp(timeoutMs, 0, kMaximumDiscoveryMs));
    for (;;)
    {
        {
            // Held for the call and for the copying, so no other discovery made through this class
            // can run while the list is being read. It is released before the sleep.
            std::lock_guard lock(OmtRuntimeAuthority().discoveryMutex);
            // Each pass replaces the one before, so a source that has vanished in the meantime is
            // not reported.
            discovery.sources.clear();
            int count = 0;
            char** list = state_->functions.discoveryGetAddresses(&count);
            for (int index = 0; list != nullptr && index < count; ++index)
            {
                const char* entry = list[index];
                if (entry == nullptr || *entry == '\0')
                {
                    continue;
                }
                const std::wstring text = FromLibraryText(entry, std::strlen(entry));
                // The library gives one text for each source, and it fills both fields of the
                // entry.
                discovery.sources.push_back({text, text});
            }
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
        {
            break;
        }
        // Sleeps 100 ms or up to the deadline, whichever comes first. With quick queries, a
        // timeout of 250 gives passes at about 0, 100, 200 and 250 ms.
        std::this_thread::sleep_until(std::min(now + std::chrono::milliseconds(100), deadline));
    }
    return discovery;
}

// Clears the handle first, so it stays empty on every failure. On success the caller owns the
// receiver and has to pass it to DestroyReceiver.
MediaResult OmtRuntime::CreateReceiver(const OmtReceiverSettings& settings, OmtReceiverHandle& handle)
{
    handle = {};
    MediaResult loaded = Load();
    if (loaded.Failed())
    {
        return loaded;
    }
    if (settings.address.empty())
    {
        return Refusal(L"native.91736b67b31f199a");
    }
    std::string address;
    if (!Core::Text::TryWideToUtf8(settings.address, address))
    {
        return Refusal(L"native.0b898aaa40a83dc9");
    }
    // Only the flag bits 2 and 4 are passed at creation; the others follow through receiveSetFlags
    // below. With flags 7, creation gets 6, and since 7 & ~6 = 1 is not zero, the complete value 7
    // is set afterwards.
    void* receiver = state_->functions.receiveCreate(address.c_str(), static_cast<int>(settings.frameTypes),
                                                     static_cast<int>(settings.preferredVideoFormat),
                                                     static_cast<int>(settings.flags & 6u));
    if (receiver == nullptr)
    {
        return Localized(MediaErrorCode::Unavailable, L"native.8ed6471388f89652");
    }
    state_->functions.receiveSetSuggestedQuality(receiver, static_cast<int>(settings.suggestedQuality));
    if ((settings.flags & ~6u) != 0)
    {
        state_->functions.receiveSetFlags(receiver, static_cast<int>(settings.flags));
    }
    handle.value = receiver;
    return OkMediaResult();
}

// Replaces the whole flag value rather than adding to it, so the caller must include the bits that
// should stay set.
MediaResult OmtRuntime::SetReceiverFlags(OmtReceiverHandle handle, std::uint32_t flags)
{
    MediaResult loaded = Load();
    if (loaded.Failed())
    {
        return loaded;
    }
    if (!handle)
    {
        return Refusal(L"native.f1a2bba6df901f46");
    }
    state_->functions.receiveSetFlags(handle.value, static_cast<int>(flags));
    return OkMediaResult();
}

MediaResult OmtRuntime::SetReceiverSuggestedQuality(OmtReceiverHandle handle, OmtQuality quality)
{
    MediaResult loaded = Load();
    if (loaded.Failed())
    {
        return loaded;
    }
    if (!handle)
    {
        return Refusal(L"native.OmtRuntime.993efc813f5e");
    }
    state_->functions.receiveSetSuggestedQuality(handle.value, static_cast<int>(quality));
    return OkMediaResult();
}

OmtReceiveResult OmtRuntime::Receive(OmtReceiverHandle handle, std::uint32_t frameTypes, std::int32_t timeoutMs)
{
    // For callers that keep no buffers of their own between calls.
    RecycledFrameBuffers none(0);
    return Receive(handle, frameTypes, timeoutMs, none);
}

// Waits for one frame and returns a copy of it. No lock is taken here, so coordinating this call
// with the destruction of the receiver is up to the caller.
OmtReceiveResult OmtRuntime::Receive(OmtReceiverHandle handle, std::uint32_t frameTypes, std::int32_t timeoutMs,
                                     RecycledFrameBuffers& videoBuffers)
{
    OmtReceiveResult received;
    received.result = Load();
    if (received.result.Failed())
    {
        return received;
    }
    if (!handle)
    {
        received.result = Refusal(L"native.OmtRuntime.8e36a999c899");
        return received;
    }
    const Omt::MediaFrame* frame =
        state_->functions.receive(handle.value, static_cast<int>(frameTypes), std::max(timeoutMs, 0));
    // No frame within the timeout is not an error: the result stays successful and frameKind keeps
    // its initial value, which the caller has to check.
    if (frame == nullptr)
    {
        return received;
    }
    // The frame is memory of the library, so its contents are copied before returning. An unknown
    // type leaves frameKind unset, just like a timeout.
    switch (frame->type)
    {
    case Omt::kFrameVideo:
        received.frameKind = Omt::kFrameVideo;
        received.video.width = frame->width;
        received.video.height = frame->height;
        received.video.codec = frame->codec;
        received.video.stride = frame->stride;
        received.video.frameRateN = frame->frameRateN;
        received.video.frameRateD = frame->frameRateD;
        received.video.aspectRatio = frame->aspectRatio;
        received.video.colorSpace = frame->colorSpace;
        received.video.flags = frame->flags;
        received.video.timestamp = frame->timestamp;
        // Video is the one payload that goes through the caller's recycled buffers; audio and
        // metadata get fresh storage each time. A null pointer or a length of 0 or less gives an
        // empty vector.
        received.video.data = frame->data != nullptr && frame->dataLength > 0
                                  ? CopyIntoFrameStorage(videoBuffers, static_cast<const std::uint8_t*>(frame->data),
                                                         static_cast<std::size_t>(frame->dataLength))
                                  : std::vector<std::uint8_t>();
        received.video.metadata = CopyWithoutTrailingNul(frame->frameMetadata, frame->frameMetadataLength);
        break;
    case Omt::kFrameAudio:
        received.frameKind = Omt::kFrameAudio;
        received.audioSampleRate = frame->sampleRate;
        received.audioChannels = frame->channels;
        received.audioSamplesPerChannel = frame->samplesPerChannel;
        received.audioCodec = frame->codec;
        received.audioTimestamp = frame->timestamp;
        received.audioData = CopyBytes(frame->data, frame->dataLength);
        received.audioMetadata = CopyWithoutTrailingNul(frame->frameMetadata, frame->frameMetadataLength);
        break;
    case Omt::kFrameMetadata:
        received.frameKind = Omt::kFrameMetadata;
        received.metadataTimestamp = frame->timestamp;
        received.metadataText = CopyWithoutTrailingNul(frame->data, frame->dataLength);
        break;
    default:
        break;
    }
    return received;
}

MediaResult OmtRuntime::GetReceiverStats(OmtReceiverHandle handle, OmtReceiverStatsSnapshot& snapshot)
{
    // Cleared before any check, so a failed call does not leave old numbers behind.
    snapshot = {};
    MediaResult loaded = Load();
    if (loaded.Failed())
    {
        return loaded;
    }
    if (!handle)
    {
        return Refusal(L"native.7c660b7d38a9d840");
    }
    // Zeroed first, so counters the library does not write read as 0.
    Omt::Statistics video{};
    Omt::Statistics audio{};
    state_->functions.receiveGetVideoStatistics(handle.value, &video);
    state_->functions.receiveGetAudioStatistics(handle.value, &audio);
    snapshot.videoCounters = KeptCounters(video);
    snapshot.audioCounters = KeptCounters(audio);
    return OkMediaResult();
}

MediaResult OmtRuntime::SetReceiverTally(OmtReceiverHandle handle, bool first, bool second)
{
    MediaResult loaded = Load();
    if (loaded.Failed())
    {
        return loaded;
    }
    if (!handle)
    {
        return Refusal(L"native.e7875d14431343cc");
    }
    // The library takes integers: true and false become {1, 0}. It gets a pointer to a local
    // record that ends with this method.
    Omt::Tally tally{first ? 1 : 0, second ? 1 : 0};
    state_->functions.receiveSetTally(handle.value, &tally);
    return OkMediaResult();
}

// An empty handle is a success even on a runtime that is not loaded, so cleanup code can call this
// without checking. On success the caller's handle is emptied, which makes a second call harmless;
// other copies of the handle must not be used any more.
MediaResult OmtRuntime::DestroyReceiver(OmtReceiverHandle& handle)
{
    if (!handle)
    {
        return OkMediaResult();
    }
    MediaResult loaded = Load();
    if (loaded.Failed())
    {
        return loaded;
    }
    state_->functions.receiveDestroy(handle.value);
    handle = {};
    return OkMediaResult();
}

// Follows the same ownership rule as CreateReceiver: the handle is empty on failure, and on
// success it belongs to the caller until DestroySender.
MediaResult OmtRuntime::CreateSender(const OmtSenderSettings& settings, OmtSenderHandle& handle)
{
    handle = {};
    MediaResult loaded = Load();
    if (loaded.Failed())
    {
        return loaded;
    }
    if (settings.name.empty())
    {
        return Refusal(L"native.d0d7c216fe57566f");
    }
    std::string name;
    if (!Core::Text::TryWideToUtf8(settings.name, name))
    {
        return Refusal(L"native.988219939767667d");
    }
    void* sender = state_->functions.sendCreate(name.c_str(), static_cast<int>(settings.quality));
    if (sender == nullptr)
    {
        return Localized(MediaErrorCode::Unavailable, L"native.fcd5cedea28a9a3d");
    }
    // The zeroed record supplies the terminators that CopyInfoText relies on.
    Omt::SenderInfo info{};
    CopyInfoText(info.productName, "OrvexStudio");
    CopyInfoText(info.manufacturer, "Orvex");
    CopyInfoText(info.version, "1.0");
    state_->functions.sendSetSenderInformation(sender, &info);
    handle.value = sender;
    return OkMediaResult();
}

// Checks the sizes and fills in missing timing and aspect values. The pixels and the metadata are
// passed by pointer without a copy, so the caller has to keep both alive during the call.
MediaResult OmtRuntime::SendVideoFrame(OmtSenderHandle handle, const OmtSenderVideoFrame& frame)
{
    MediaResult loaded = Load();
    if (loaded.Failed())
    {
        return loaded;
    }
    if (!handle)
    {
        return Refusal(L"native.4009be9d54314b5c");
    }
    if (frame.data == nullptr || frame.dataLength <= 0 || frame.width <= 0 || frame.height <= 0 || frame.stride <= 0)
    {
        return Refusal(L"native.c7049c4cff165baa");
    }
    if (TooLarge(frame.metadata))
    {
        return Refusal(L"native.0c8a6aede9102413");
    }
    // Zeroed, so the audio fields, the reserved fields and an absent metadata pointer reach the
    // library as 0.
    Omt::MediaFrame native{};
    native.type = Omt::kFrameVideo;
    native.timestamp = frame.timestamp;
    native.codec = frame.codec;
    native.width = frame.width;
    native.height = frame.height;
    native.stride = frame.stride;
    native.flags = frame.flags;
    // A frame without a rate goes out as 30/1.
    native.frameRateN = frame.frameRateN <= 0 ? 30 : frame.frameRateN;
    native.frameRateD = frame.frameRateD <= 0 ? 1 : frame.frameRateD;
    // Taken from the picture size when none is given: 1920 × 1080 gives about 1.78, which assumes
    // square pixels.
    native.aspectRatio = frame.aspectRatio <= 0.0f ? static_cast<float>(frame.width) / static_cast<float>(frame.height)
                                                   : frame.aspectRatio;
    native.colorSpace = frame.colorSpace;
    native.data = frame.data;
    native.dataLength = frame.dataLength;
    if (!frame.metadata.empty())
    {
        native.frameMetadata = frame.metadata.c_str();
        // The length includes the terminator of c_str(); TooLarge above has made sure that the sum
        // fits into 32 bits.
        native.frameMetadataLength = static_cast<std::int32_t>(frame.metadata.size() + 1);
    }
    // Only a negative value is a failure; 0 counts as sent.
    if (state_->functions.send(handle.value, &native) < 0)
    {
        return Localized(MediaErrorCode::OperationFailed, L"native.f5cf27ce6b6d0a46");
    }
    return OkMediaResult();
}

// Works like SendVideoFrame, but has no fallbacks: a sample rate, channel count or sample count of
// 0 or less is refused.
MediaResult OmtRuntime::SendAudioFrame(OmtSenderHandle handle, const OmtSenderAudioFrame& frame)
{
    MediaResult loaded = Load();
    if (loaded.Failed())
    {
        return loaded;
    }
    if (!handle)
    {
        return Refusal(L"native.833daef5c5a749dd");
    }
    if (frame.data == nullptr || frame.dataLength <= 0 || frame.sampleRate <= 0 || frame.channels <= 0 ||
        frame.samplesPerChannel <= 0)
    {
        return Refusal(L"native.1c5f824de4e2667d");
    }
    // Planar float is the only audio layout accepted, so a caller with another format has to
    // convert it first.
    if (frame.codec != Omt::kPlanarFloatAudio)
    {
        return Refusal(L"native.84e3025952f88588");
    }
    if (TooLarge(frame.metadata))
    {
        return Refusal(L"native.10579dedf5996d82");
    }
    Omt::MediaFrame native{};
    native.type = Omt::kFrameAudio;
    native.timestamp = frame.timestamp;
    native.codec = Omt::kPlanarFloatAudio;
    native.sampleRate = frame.sampleRate;
    native.channels = frame.channels;
    native.samplesPerChannel = frame.samplesPerChannel;
    native.data = frame.data;
    native.dataLength = frame.dataLength;
    if (!frame.metadata.empty())
    {
        native.frameMetadata = frame.metadata.c_str();
        native.frameMetadataLength = static_cast<std::int32_t>(frame.metadata.size() + 1);
    }
    if (state_->functions.send(handle.value, &native) < 0)
    {
        return Localized(MediaErrorCode::OperationFailed, L"native.1a74216ac8618475");
    }
    return OkMediaResult();
}

// The text travels in data, not in frameMetadata, which is reserved for metadata attached to a
// picture or sound frame. Receive reads it back from the same field.
MediaResult OmtRuntime::SendMetadataFrame(OmtSenderHandle handle, const OmtSenderMetadataFrame& frame)
{
    MediaResult loaded = Load();
    if (loaded.Failed())
    {
        return loaded;
    }
    if (!handle)
    {
        return Refusal(L"native.65153ccfd5f35bd6");
    }
    if (frame.text.empty())
    {
        return Refusal(L"native.4410ebc979aa6412");
    }
    if (TooLarge(frame.text))
    {
        return Refusal(L"native.facc45c6c2f66b4c");
    }
    Omt::MediaFrame native{};
    native.type = Omt::kFrameMetadata;
    native.timestamp = frame.timestamp;
    native.data = frame.text.c_str();
    native.dataLength = static_cast<std::int32_t>(frame.text.size() + 1);
    if (state_->functions.send(handle.value, &native) < 0)
    {
        return Localized(MediaErrorCode::OperationFailed, L"native.da9f03c1fcac903b");
    }
    return OkMediaResult();
}

// The counters and the number of connections come from three separate calls, so they need not
// describe exactly the same moment.
MediaResult OmtRuntime::GetSenderStats(OmtSenderHandle handle, OmtSenderStatsSnapshot& snapshot)
{
    snapshot = {};
    MediaResult loaded = Load();
    if (loaded.Failed())
    {
        return loaded;
    }
    if (!handle)
    {
        return Refusal(L"native.37f46dc7a7978518");
    }
    Omt::Statistics video{};
    Omt::Statistics audio{};
    state_->functions.sendGetVideoStatistics(handle.value, &video);
    state_->functions.sendGetAudioStatistics(handle.value, &audio);
    snapshot.videoCounters = KeptCounters(video);
    snapshot.audioCounters = KeptCounters(audio);
    snapshot.connections = state_->functions.sendConnections(handle.value);
    return OkMediaResult();
}

MediaResult OmtRuntime::GetSenderAddress(OmtSenderHandle handle, std::wstring& address)
{
    address.clear();
    MediaResult loaded = Load();
    if (loaded.Failed())
    {
        return loaded;
    }
    if (!handle)
    {
        return Refusal(L"native.c7c8925946df9f9e");
    }
    char buffer[kAddressCapacity] = {};
    // A result of 0 is treated as a failure too, so success means that the library reported some
    // text.
    if (state_->functions.sendGetAddress(handle.value, buffer, static_cast<int>(kAddressCapacity)) <= 0)
    {
        return Localized(MediaErrorCode::OperationFailed, L"native.1e9e0fc98299b563");
    }
    // Guarantees an end for strlen even if the library fills the whole buffer.
    buffer[kAddressCapacity - 1] = '\0';
    address = FromLibraryText(buffer, std::strlen(buffer));
    return OkMediaResult();
}

// Behaves like DestroyReceiver: an empty handle is accepted, and the caller's handle is emptied
// afterwards.
MediaResult OmtRuntime::DestroySender(OmtSenderHandle& handle)
{
    if (!handle)
    {
        return OkMediaResult();
    }
    MediaResult loaded = Load();
    if (loaded.Failed())
    {
        return loaded;
    }
    state_->functions.sendDestroy(handle.value);
    handle = {};
    return OkMediaResult();
}

// Probes through a temporary instance. Unload releases only that instance; after a successful load
// the library stays active in the process, so a later runtime with different files is refused.
OmtRuntimeProbe ProbeLockedOmtRuntime(const OmtRuntimePaths& paths)
{
    OmtRuntime runtime(paths);
    OmtRuntimeProbe probe = runtime.Probe();
    runtime.Unload();
    return probe;
}

} // namespace Orvex::Native::Media
