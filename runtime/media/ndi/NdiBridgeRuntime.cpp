/*
 * Binds the NDI bridge library at run time and wraps its C functions in calls that report failures
 * as MediaResult values. The library and its function table belong to one process-wide authority
 * guarded by a mutex; each NdiBridgeRuntime copies that table when it loads and then calls the
 * bridge without the lock. Operations that need the bridge call Load first, so loading happens on
 * first use. Receiver and sender handles are opaque bridge pointers that the caller holds between
 * calls and hands back to the matching destroy call. Captured frames are copied out before their
 * bridge memory is released.
 */
#include "runtime/media/ndi/NdiBridgeRuntime.h"

#include "runtime/media/ndi/RuntimeFileVerification.h"

#include "foundation/platform/DynamicModules.h"
#include "foundation/text/Paths.h"
#include "foundation/text/TextEncoding.h"

#include "orvex/ndi/ndi_bridge.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>

namespace Orvex::Native::Media
{
namespace fs = std::filesystem;
using Platform::Foundation::DynamicModuleHandle;

namespace
{

// Compared for exact equality after the exports are resolved, so a bridge that reports 0x30001 is
// refused just like one that reports 0x20000.
constexpr std::int32_t kBridgeAbiVersion = 0x30000;
// DestroySender takes this status as success: a sender the bridge no longer knows needs no further
// closing.
constexpr std::int32_t kUnknownHandle = -6;
// The capture statuses 1 and 2 are ordinary outcomes, not errors; Capture tests for them before it
// treats other nonzero statuses as failures.
constexpr std::int32_t kNothingCaptured = 1;
constexpr std::int32_t kStatusChanged = 2;
// Upper bound for one discovery run: a request for 45000 ms runs for 30000 ms.
constexpr std::int32_t kMaximumDiscoveryMs = 30000;
// Both capacities count char16_t units, not bytes, and are passed to the bridge as such; a
// 512-unit buffer takes 1024 bytes.
constexpr std::size_t kVersionCapacity = 512;
constexpr std::size_t kSourceTextCapacity = 1024;

// The bridge exports this binding calls, in table order.
struct NdiBridgeFunctions
{
    // Taking the types with decltype keeps each pointer in step with its declaration in the bridge
    // header. The operand is not evaluated, so naming the function here does not make this binary
    // link against the bridge.
    decltype(&OrvexNdi_GetAbiVersion) getAbiVersion = nullptr;
    decltype(&OrvexNdi_Initialize) initialize = nullptr;
    decltype(&OrvexNdi_Shutdown) shutdown = nullptr;
    decltype(&OrvexNdi_GetLastError) getLastError = nullptr;
    decltype(&OrvexNdi_GetVersion) getVersion = nullptr;
    decltype(&OrvexNdi_CreateFinder) createFinder = nullptr;
    decltype(&OrvexNdi_DestroyFinder) destroyFinder = nullptr;
    decltype(&OrvexNdi_FindSources) findSources = nullptr;
    decltype(&OrvexNdi_GetSourceCount) getSourceCount = nullptr;
    decltype(&OrvexNdi_GetSourceName) getSourceName = nullptr;
    decltype(&OrvexNdi_GetSourceUrl) getSourceUrl = nullptr;
    decltype(&OrvexNdi_CreateReceiver) createReceiver = nullptr;
    decltype(&OrvexNdi_DestroyReceiver) destroyReceiver = nullptr;
    decltype(&OrvexNdi_Capture) capture = nullptr;
    decltype(&OrvexNdi_FreeVideoFrame) freeVideoFrame = nullptr;
    decltype(&OrvexNdi_FreeAudioFrame) freeAudioFrame = nullptr;
    decltype(&OrvexNdi_FreeMetadataFrame) freeMetadataFrame = nullptr;
    decltype(&OrvexNdi_GetReceiverStats) getReceiverStats = nullptr;
    decltype(&OrvexNdi_SetTally) setTally = nullptr;
    decltype(&OrvexNdi_CreateSender) createSender = nullptr;
    decltype(&OrvexNdi_DestroySender) destroySender = nullptr;
    decltype(&OrvexNdi_SendVideoFrame) sendVideoFrame = nullptr;
    decltype(&OrvexNdi_DrainSenderVideo) drainSenderVideo = nullptr;
    decltype(&OrvexNdi_SendAudioFrame) sendAudioFrame = nullptr;
    decltype(&OrvexNdi_SendMetadataFrame) sendMetadataFrame = nullptr;
    decltype(&OrvexNdi_GetSenderStats) getSenderStats = nullptr;
};

// For failures of the bridge or its loading. The message is finished text, whereas ArgumentFailure
// takes a key for a localized message.
MediaResult BridgeFailure(std::wstring_view message)
{
    return MakeMediaResult(MediaErrorCode::Unavailable, std::wstring(message));
}

// For calls refused before they reach the bridge, because a handle or a value in the request
// cannot be used.
MediaResult ArgumentFailure(std::wstring_view key)
{
    return MakeLocalizedMediaResult(MediaErrorCode::InvalidArgument, key);
}

// Looks up one export and stores it through a pointer to member, so the slot's own type decides
// the cast. The name and the slot are paired by hand at the call: a mismatch between two functions
// of the same signature would compile and call the wrong one. A symbol that resolves to null
// counts as missing, and the slot is then left alone.
template <typename Function>
bool Resolve(DynamicModuleHandle module, NdiBridgeFunctions& table, const char* name,
             Function NdiBridgeFunctions::*slot)
{
    void* symbol = nullptr;
    if (!Platform::Foundation::ResolveDynamicModuleSymbol(module, name, symbol).succeeded || symbol == nullptr)
    {
        return false;
    }
    table.*slot = reinterpret_cast<Function>(symbol);
    return true;
}

// Fills the table and checks the bridge's version. All exports are required, including those a
// given caller may never use. On failure the table may be partly filled, so the caller has to
// discard it.
MediaResult ResolveBridgeFunctions(DynamicModuleHandle module, NdiBridgeFunctions& table)
{
    // The && chain stops at the first export that is missing; the slots after it keep their null
    // values.
    const bool resolved =
        Resolve(module, table, "OrvexNdi_GetAbiVersion", &NdiBridgeFunctions::getAbiVersion) &&
        Resolve(module, table, "OrvexNdi_Initialize", &NdiBridgeFunctions::initialize) &&
        Resolve(module, table, "OrvexNdi_Shutdown", &NdiBridgeFunctions::shutdown) &&
        Resolve(module, table, "OrvexNdi_GetLastError", &NdiBridgeFunctions::getLastError) &&
        Resolve(module, table, "OrvexNdi_GetVersion", &NdiBridgeFunctions::getVersion) &&
        Resolve(module, table, "OrvexNdi_CreateFinder", &NdiBridgeFunctions::createFinder) &&
        Resolve(module, table, "OrvexNdi_DestroyFinder", &NdiBridgeFunctions::destroyFinder) &&
        Resolve(module, table, "OrvexNdi_FindSources", &NdiBridgeFunctions::findSources) &&
        Resolve(module, table, "OrvexNdi_GetSourceCount", &NdiBridgeFunctions::getSourceCount) &&
        Resolve(module, table, "OrvexNdi_GetSourceName", &NdiBridgeFunctions::getSourceName) &&
        Resolve(module, table, "OrvexNdi_GetSourceUrl", &NdiBridgeFunctions::getSourceUrl) &&
        Resolve(module, table, "OrvexNdi_CreateReceiver", &NdiBridgeFunctions::createReceiver) &&
        Resolve(module, table, "OrvexNdi_DestroyReceiver", &NdiBridgeFunctions::destroyReceiver) &&
        Resolve(module, table, "OrvexNdi_Capture", &NdiBridgeFunctions::capture) &&
        Resolve(module, table, "OrvexNdi_FreeVideoFrame", &NdiBridgeFunctions::freeVideoFrame) &&
        Resolve(module, table, "OrvexNdi_FreeAudioFrame", &NdiBridgeFunctions::freeAudioFrame) &&
        Resolve(module, table, "OrvexNdi_FreeMetadataFrame", &NdiBridgeFunctions::freeMetadataFrame) &&
        Resolve(module, table, "OrvexNdi_GetReceiverStats", &NdiBridgeFunctions::getReceiverStats) &&
        Resolve(module, table, "OrvexNdi_SetTally", &NdiBridgeFunctions::setTally) &&
        Resolve(module, table, "OrvexNdi_CreateSender", &NdiBridgeFunctions::createSender) &&
        Resolve(module, table, "OrvexNdi_DestroySender", &NdiBridgeFunctions::destroySender) &&
        Resolve(module, table, "OrvexNdi_SendVideoFrame", &NdiBridgeFunctions::sendVideoFrame) &&
        Resolve(module, table, "OrvexNdi_DrainSenderVideo", &NdiBridgeFunctions::drainSenderVideo) &&
        Resolve(module, table, "OrvexNdi_SendAudioFrame", &NdiBridgeFunctions::sendAudioFrame) &&
        Resolve(module, table, "OrvexNdi_SendMetadataFrame", &NdiBridgeFunctions::sendMetadataFrame) &&
        Resolve(module, table, "OrvexNdi_GetSenderStats", &NdiBridgeFunctions::getSenderStats);
    if (!resolved)
    {
        return BridgeFailure(L"NDI output components are unavailable.");
    }
    // Asked before any other export is called, because the argument layouts of the other functions
    // depend on this version being the expected one.
    if (table.getAbiVersion() != kBridgeAbiVersion)
    {
        return BridgeFailure(L"NDI output components are incompatible.");
    }
    return OkMediaResult();
}

// The bridge loaded into this process: set on the first successful initialize and
// kept until exit. The library is never unloaded.
struct ProcessNdiRuntimeAuthority
{
    // Guards the fields below. Load holds it through loading, initializing and copying the table,
    // so two instances that load at once cannot both initialize the bridge.
    std::mutex mutex;
    // Both paths are set once, from the instance whose initialize succeeded; later instances have
    // to name the same two files.
    fs::path bridgePath;
    fs::path runtimePath;
    DynamicModuleHandle module = nullptr;
    NdiBridgeFunctions functions;
    // May stay empty while active is true, when initialize succeeded but reading the version
    // failed. The next Load then tries the reading again.
    std::wstring version;
    bool active = false;
};

// A local static is built on first use, and C++ makes that construction safe across threads.
// ShutdownAtExit depends on this object being built before its guard.
ProcessNdiRuntimeAuthority& NdiRuntimeAuthority()
{
    static ProcessNdiRuntimeAuthority authority;
    return authority;
}

// Counts attempts, not successes, and can be read without the authority's mutex, which is why it
// is atomic and stands outside the authority.
std::atomic<std::uint64_t> g_initializeCalls{0};

// Ends the bridge's session once at exit, after every normal user is gone and before
// the authority's storage goes (it is constructed after the authority).
struct ShutdownAtExit
{
    ~ShutdownAtExit()
    {
        // Statics are destroyed in reverse order of construction, so the authority and its mutex
        // still exist here.
        ProcessNdiRuntimeAuthority& authority = NdiRuntimeAuthority();
        std::lock_guard lock(authority.mutex);
        if (authority.active && authority.functions.shutdown != nullptr)
        {
            // The bridge refuses while handles are alive; nothing more can be done then.
            static_cast<void>(authority.functions.shutdown());
            // Cleared whatever shutdown returned, so the authority no longer offers the bridge to
            // a Load that runs after this point.
            authority.active = false;
        }
    }
};

// The first call builds the guard and later calls do nothing. It must follow the first call of
// NdiRuntimeAuthority, since the order of construction sets the order of destruction at exit.
void RegisterShutdownAfterInitialization()
{
    static ShutdownAtExit guard;
}

// Fixes a path against the working directory of the moment, so that a later change of directory
// does not make it name another file. If the path cannot be made absolute, it is kept as given.
fs::path AbsolutePath(const fs::path& path)
{
    std::error_code error;
    fs::path absolute = fs::absolute(path, error);
    return error ? path : absolute;
}

// Converts caller text such as source and sender names. Text that cannot be converted throws
// std::invalid_argument instead of giving a MediaResult, so CreateReceiver, CreateSender and
// VerifySenderLifecycle can throw.
std::u16string ToBridgeText(std::wstring_view text)
{
    std::u16string converted;
    if (!Core::Text::TryWideToUtf16(text, converted))
    {
        throw std::invalid_argument("Invalid Unicode text.");
    }
    return converted;
}

// The text up to the first NUL of a bridge buffer; false when it is not UTF-16.
bool FromBridgeText(const char16_t* buffer, std::size_t capacity, std::wstring& text)
{
    std::size_t length = 0;
    // The capacity test comes first, so a buffer filled to the end without a NUL is read in full
    // and no further. A buffer holding "6.1" and then a NUL gives a length of 3.
    while (length < capacity && buffer[length] != 0)
    {
        ++length;
    }
    return Core::Text::TryUtf16ToWide(std::u16string_view(buffer, length), text);
}

// Tells the bridge that an optional text is absent. The pointer aims into the argument, so the
// string has to be a named variable that outlives the bridge call.
const char16_t* NullWhenEmpty(const std::u16string& text)
{
    return text.empty() ? nullptr : text.c_str();
}

// The path's text for the bridge; a path that is not valid text cannot be named.
bool PathToBridgeText(const fs::path& path, std::u16string& text)
{
    // Both the path conversion and the allocation can throw; here either becomes false, so that
    // Load reports an ordinary failure and can unload the module first.
    try
    {
        return Core::Text::TryWideToUtf16(Core::Paths::ToWideText(path), text);
    }
    catch (...)
    {
        return false;
    }
}

// Makes an owned copy that outlives the bridge's frame. A null pointer or a size of zero or less
// gives an empty vector, which also keeps a negative size out of the pointer arithmetic.
std::vector<std::uint8_t> CopyBytes(const std::uint8_t* data, std::int32_t size)
{
    if (data == nullptr || size < 1)
    {
        return {};
    }
    return std::vector<std::uint8_t>(data, data + size);
}

// Copies by length and does not look for a terminator, so NUL bytes within the text are kept. Null
// data or a length below 1 gives an empty string.
std::string CopyText(const char* data, std::int32_t length)
{
    if (data == nullptr || length < 1)
    {
        return {};
    }
    return std::string(data, static_cast<std::size_t>(length));
}

// Expects the caller to hold the authority's mutex and the function table to be filled. The
// version is stored only when it converts and is not empty, so a failure leaves the authority's
// version as it was.
MediaResult ReadBridgeVersion(ProcessNdiRuntimeAuthority& authority)
{
    char16_t buffer[kVersionCapacity] = {};
    if (authority.functions.getVersion(buffer, static_cast<std::int32_t>(kVersionCapacity)) != 0)
    {
        return BridgeFailure(L"NDI output components could not be verified.");
    }
    std::wstring version;
    if (!FromBridgeText(buffer, kVersionCapacity, version) || version.empty())
    {
        return MakeLocalizedMediaResult(MediaErrorCode::Unavailable, L"native.NdiBridgeRuntime.bdb6539fb7f7");
    }
    authority.version = std::move(version);
    return OkMediaResult();
}

} // namespace

// State of one instance. While loaded is true, functions and version are copies of the
// authority's, which is what lets the methods call the bridge without taking its mutex.
struct NdiBridgeRuntime::Impl
{
    fs::path bridgePath;
    fs::path runtimePath;
    NdiBridgeFunctions functions;
    bool loaded = false;
    std::wstring version;
};

// Only records the paths; no file is checked or loaded until a method calls Load.
NdiBridgeRuntime::NdiBridgeRuntime(const fs::path& bridgePath, const fs::path& runtimePath)
    : impl_(std::make_unique<Impl>())
{
    impl_->bridgePath = AbsolutePath(bridgePath);
    impl_->runtimePath = AbsolutePath(runtimePath);
}

// After a move the source has no Impl. Its accessors then give empty values, and Load fails
// instead of dereferencing null.
NdiBridgeRuntime::NdiBridgeRuntime(NdiBridgeRuntime&& other) noexcept = default;
NdiBridgeRuntime& NdiBridgeRuntime::operator=(NdiBridgeRuntime&& other) noexcept = default;

// Drops only this instance's table. Receivers and senders it created are not destroyed here, so
// their owners have to do that through a runtime that is still usable.
NdiBridgeRuntime::~NdiBridgeRuntime()
{
    Unload();
}

const fs::path& NdiBridgeRuntime::BridgeDll() const noexcept
{
    // The accessor returns a reference, so a moved-from object needs an empty value that lives on
    // after the call.
    static const fs::path empty;
    return impl_ ? impl_->bridgePath : empty;
}

const fs::path& NdiBridgeRuntime::RuntimeDll() const noexcept
{
    static const fs::path empty;
    return impl_ ? impl_->runtimePath : empty;
}

bool NdiBridgeRuntime::Loaded() const noexcept
{
    return impl_ && impl_->loaded;
}

const std::wstring& NdiBridgeRuntime::BridgeVersion() const noexcept
{
    static const std::wstring empty;
    return impl_ ? impl_->version : empty;
}

// Forgets the copied table and version; the library stays loaded and initialized for the process.
// A later Load checks the files again and copies the table back without a new initialize. The
// paths are kept for that purpose.
void NdiBridgeRuntime::Unload() noexcept
{
    if (impl_ && impl_->loaded)
    {
        impl_->functions = {};
        impl_->loaded = false;
        impl_->version.clear();
    }
}

// Makes this instance ready, loading the bridge for the process if no instance has done so yet. It
// is called at the start of nearly every operation, so the path for a loaded instance returns
// before any file check or lock.
MediaResult NdiBridgeRuntime::Load()
{
    if (!impl_)
    {
        return BridgeFailure(L"NDI output components are unavailable.");
    }
    if (impl_->loaded)
    {
        return OkMediaResult();
    }
    // Both files have to pass before the library is loaded, since loading it already runs its
    // code. The checks also apply when the bridge is active, and they run before the mutex is
    // taken.
    MediaResult checked = ValidateLockedNdiBridgeBinary(impl_->bridgePath);
    if (checked.Failed())
    {
        return checked;
    }
    checked = ValidateLockedNdiRuntimeBinary(impl_->runtimePath);
    if (checked.Failed())
    {
        return checked;
    }

    ProcessNdiRuntimeAuthority& authority = NdiRuntimeAuthority();
    std::lock_guard lock(authority.mutex);
    if (authority.active)
    {
        // One process can serve only one pair of files, because the authority has a single module
        // and session. The comparison goes by file identity, not by the text of the paths.
        if (!Core::Paths::SameFileIdentity(authority.bridgePath, impl_->bridgePath) ||
            !Core::Paths::SameFileIdentity(authority.runtimePath, impl_->runtimePath))
        {
            return BridgeFailure(L"NDI output components are already active from a different application payload.");
        }
        // Catches up on a version that an earlier Load could not read after it had initialized the
        // bridge.
        if (authority.version.empty())
        {
            MediaResult version = ReadBridgeVersion(authority);
            if (version.Failed())
            {
                return version;
            }
        }
    }
    else
    {
        DynamicModuleHandle module = nullptr;
        if (!Platform::Foundation::LoadDynamicModule(impl_->bridgePath, module).succeeded || module == nullptr)
        {
            return BridgeFailure(L"NDI output components could not be started.");
        }
        // Resolved into a local table first: if an export is missing, the authority has not been
        // touched and a later Load can start afresh.
        NdiBridgeFunctions functions;
        MediaResult resolved = ResolveBridgeFunctions(module, functions);
        if (resolved.Failed())
        {
            // No bridge session exists yet at this point, so the module can be let go. After a
            // successful initialize it has to stay, as instances hold pointers into it.
            Platform::Foundation::UnloadDynamicModule(module);
            return resolved;
        }
        std::u16string runtimeText;
        const bool named = PathToBridgeText(impl_->runtimePath, runtimeText);
        // Counted before the outcome is known, and even when the runtime path could not be
        // converted and initialize is therefore skipped.
        g_initializeCalls.fetch_add(1, std::memory_order_relaxed);
        if (!named || functions.initialize(runtimeText.c_str()) != 0)
        {
            Platform::Foundation::UnloadDynamicModule(module);
            return BridgeFailure(L"NDI output components could not be started.");
        }
        // Published only after initialize succeeded, so active never stands for a half-started
        // bridge.
        authority.bridgePath = impl_->bridgePath;
        authority.runtimePath = impl_->runtimePath;
        authority.module = module;
        authority.functions = functions;
        authority.active = true;
        // Comes before the version is read, because the session is already open and has to be
        // ended at exit even if that reading fails.
        RegisterShutdownAfterInitialization();
        MediaResult version = ReadBridgeVersion(authority);
        if (version.Failed())
        {
            // The authority stays active here while this instance stays unloaded. Another Load
            // goes through the active branch and repeats only the version reading, not the
            // initialize.
            return version;
        }
    }
    // The last step, still under the lock: loaded is set only once the table and version it
    // vouches for are in place.
    impl_->functions = authority.functions;
    impl_->version = authority.version;
    impl_->loaded = true;
    return OkMediaResult();
}

// Tries the bridge in stages: load, then finder, then sender. The first failure ends the probe and
// stays in result, while the flags show how far it came; a sender failure leaves finderVerified
// true and senderVerified false.
NdiBridgeRuntimeProbe NdiBridgeRuntime::Probe()
{
    NdiBridgeRuntimeProbe probe;
    probe.bridgePath = BridgeDll();
    probe.runtimePath = RuntimeDll();
    probe.result = Load();
    if (probe.result.Failed())
    {
        return probe;
    }
    probe.bridgeVersion = impl_->version;
    probe.result = VerifyFinderLifecycle();
    probe.finderVerified = probe.result.Succeeded();
    if (probe.result.Failed())
    {
        return probe;
    }
    probe.result = VerifySenderLifecycle(L"Orvex NDI Runtime Probe");
    probe.senderVerified = probe.result.Succeeded();
    return probe;
}

// Creates a finder and destroys it at once, without searching. Both steps must succeed, and a
// success status with a null finder counts as a failure.
MediaResult NdiBridgeRuntime::VerifyFinderLifecycle()
{
    MediaResult loaded = Load();
    if (loaded.Failed())
    {
        return loaded;
    }
    void* finder = nullptr;
    if (impl_->functions.createFinder(&finder) != 0 || finder == nullptr)
    {
        return BridgeFailure(L"NDI source discovery could not be started.");
    }
    if (impl_->functions.destroyFinder(finder) != 0)
    {
        return BridgeFailure(L"NDI source discovery could not be closed.");
    }
    return OkMediaResult();
}

MediaResult NdiBridgeRuntime::VerifySenderLifecycle(const std::wstring& name)
{
    MediaResult loaded = Load();
    if (loaded.Failed())
    {
        return loaded;
    }
    if (name.empty())
    {
        return ArgumentFailure(L"native.21c07272ff6e3cd0");
    }
    // Kept in a variable because the pointer passed to createSender has to stay valid during that
    // call. The null after it means that no groups are given.
    const std::u16string name16 = ToBridgeText(name);
    void* sender = nullptr;
    if (impl_->functions.createSender(name16.c_str(), nullptr, &sender) != 0 || sender == nullptr)
    {
        return BridgeFailure(L"NDI sender could not be started.");
    }
    if (impl_->functions.destroySender(sender) != 0)
    {
        return BridgeFailure(L"NDI sender could not be stopped cleanly.");
    }
    return OkMediaResult();
}

// Polls until the time is up and returns the list from the last poll. It does not stop early when
// sources appear, so the caller waits the full timeout unless a poll fails.
NdiBridgeDiscoveryResult NdiBridgeRuntime::DiscoverSources(std::int32_t timeoutMs)
{
    NdiBridgeDiscoveryResult discovery;
    discovery.result = Load();
    if (discovery.result.Failed())
    {
        return discovery;
    }
    const NdiBridgeFunctions& bridge = impl_->functions;
    void* finder = nullptr;
    if (bridge.createFinder(&finder) != 0 || finder == nullptr)
    {
        discovery.result = BridgeFailure(L"NDI source discovery could not be started.");
        return discovery;
    }
    // Negative timeouts become 0, which still gives one poll. The steady clock keeps the wait
    // right when the system time is changed.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(std::clamp(timeoutMs, 0, kMaximumDiscoveryMs));
    for (;;)
    {
        // Each poll starts the list anew, so sources are not listed twice and one that has
        // vanished is not reported.
        discovery.sources.clear();
        bool polled = false;
        // A wait of 0 leaves the pacing to the sleep at the end of the loop.
        const std::int32_t found = bridge.findSources(finder, 0);
        std::int32_t count = 0;
        // Statuses 0 and 1 both go on to read the list; other values fail the discovery. A count
        // of 0 is a good poll with an empty list.
        if ((found == 0 || found == 1) && bridge.getSourceCount(finder, &count) == 0 && count >= 0)
        {
            polled = true;
            for (std::int32_t index = 0; index < count && polled; ++index)
            {
                char16_t name[kSourceTextCapacity] = {};
                char16_t url[kSourceTextCapacity] = {};
                NdiBridgeSource source;
                // One entry that cannot be read or converted ends the loop and fails the whole
                // discovery, so a partial list is never returned.
                polled =
                    bridge.getSourceName(finder, index, name, static_cast<std::int32_t>(kSourceTextCapacity)) == 0 &&
                    bridge.getSourceUrl(finder, index, url, static_cast<std::int32_t>(kSourceTextCapacity)) == 0 &&
                    FromBridgeText(name, kSourceTextCapacity, source.sourceName) &&
                    FromBridgeText(url, kSourceTextCapacity, source.sourceUrl);
                if (polled)
                {
                    discovery.sources.push_back(std::move(source));
                }
            }
        }
        if (!polled)
        {
            discovery.sources.clear();
            // The discovery has already failed, so the status of closing the finder would add
            // nothing; the call is still needed to release it.
            static_cast<void>(bridge.destroyFinder(finder));
            discovery.result = BridgeFailure(L"NDI source discovery could not be completed.");
            return discovery;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
        {
            break;
        }
        // Sleeps 100 ms or up to the deadline, whichever comes first. With a timeout of 250 ms the
        // polls start at about 0, 100, 200 and 250 ms, and the last one finds the deadline
        // reached.
        std::this_thread::sleep_until(std::min(now + std::chrono::milliseconds(100), deadline));
    }
    // A finder that does not close turns the run into a failure, and the sources already found are
    // dropped with it.
    if (bridge.destroyFinder(finder) != 0)
    {
        discovery.sources.clear();
        discovery.result = BridgeFailure(L"NDI source discovery could not be closed.");
        return discovery;
    }
    discovery.result = OkMediaResult();
    return discovery;
}

// The handle is cleared first, so after any failure it is empty. A previous receiver in it is not
// destroyed; the caller has to do that beforehand.
MediaResult NdiBridgeRuntime::CreateReceiver(const NdiBridgeReceiverSettings& settings, NdiBridgeReceiverHandle& handle)
{
    handle = {};
    MediaResult loaded = Load();
    if (loaded.Failed())
    {
        return loaded;
    }
    // Either the name or the address is enough; the one that is missing goes to the bridge as
    // null.
    if (settings.sourceName.empty() && settings.sourceUrl.empty())
    {
        return ArgumentFailure(L"native.020d012f8079ec4b");
    }
    const std::u16string name = ToBridgeText(settings.sourceName);
    const std::u16string url = ToBridgeText(settings.sourceUrl);
    void* receiver = nullptr;
    if (impl_->functions.createReceiver(NullWhenEmpty(name), NullWhenEmpty(url), settings.bandwidth,
                                        settings.colorFormat, settings.allowVideoFields ? 1 : 0, &receiver) != 0 ||
        receiver == nullptr)
    {
        return BridgeFailure(L"NDI receiver could not be started.");
    }
    handle.value = receiver;
    return OkMediaResult();
}

// For callers that keep no buffers for reuse; the temporary pool lasts for this call only.
NdiBridgeCaptureResult NdiBridgeRuntime::Capture(NdiBridgeReceiverHandle handle, std::int32_t timeoutMs)
{
    RecycledFrameBuffers none(0);
    return Capture(handle, timeoutMs, none);
}

// Waits for one item and copies it into the result. Success does not mean that a frame came: the
// caller has to look at frameKind, which keeps its initial value when nothing was captured.
NdiBridgeCaptureResult NdiBridgeRuntime::Capture(NdiBridgeReceiverHandle handle, std::int32_t timeoutMs,
                                                 RecycledFrameBuffers& videoBuffers)
{
    NdiBridgeCaptureResult capture;
    capture.result = Load();
    if (capture.result.Failed())
    {
        return capture;
    }
    if (!handle)
    {
        capture.result = ArgumentFailure(L"native.8263ff8d49a8b374");
        return capture;
    }
    const NdiBridgeFunctions& bridge = impl_->functions;
    OrvexNdiCaptureFrameInfo info{};
    const std::int32_t status = bridge.capture(handle.value, std::max(timeoutMs, 0), &info);
    if (status == kNothingCaptured)
    {
        return capture;
    }
    if (status == kStatusChanged)
    {
        // Gives a status change the same kind as case 100 below, so callers see one value for both
        // ways the bridge reports it.
        capture.frameKind = 100;
        return capture;
    }
    if (status != 0)
    {
        capture.result = BridgeFailure(L"NDI receiver could not capture media.");
        return capture;
    }
    // Stays 0 for kinds that have nothing to release, so they pass the check after the switch.
    std::int32_t freed = 0;
    std::wstring_view freeFailure;
    switch (info.frameKind)
    {
    case 1:
        capture.frameKind = 1;
        capture.videoWidth = info.video.width;
        capture.videoHeight = info.video.height;
        capture.videoFourCc = info.video.fourCc;
        capture.videoFrameRateN = info.video.frameRateNumerator;
        capture.videoFrameRateD = info.video.frameRateDenominator;
        capture.videoFrameFormat = info.video.frameFormatType;
        capture.videoTimecode = info.video.timecode;
        capture.videoTimestamp = info.video.timestamp;
        capture.videoLineStride = info.video.lineStride;
        // The copy has to come before freeVideoFrame, since the data pointer refers to the
        // bridge's frame. The bytes go into storage obtained through videoBuffers; null or empty
        // data gives an empty vector.
        capture.videoData =
            info.video.data != nullptr && info.video.dataSize > 0
                ? CopyIntoFrameStorage(videoBuffers, info.video.data, static_cast<std::size_t>(info.video.dataSize))
                : std::vector<std::uint8_t>();
        capture.videoMetadata = CopyText(info.video.metadata, info.video.metadataLength);
        // Frames are released by the id the bridge gave them, together with the receiver they came
        // from. Leaving this out would keep the frame outstanding in the bridge.
        freed = bridge.freeVideoFrame(handle.value, info.video.frameId);
        freeFailure = L"NDI receiver could not release a video frame.";
        break;
    case 2:
        capture.frameKind = 2;
        capture.audioSampleRate = info.audio.sampleRate;
        capture.audioChannels = info.audio.channels;
        capture.audioSamples = info.audio.samples;
        capture.audioFourCc = info.audio.fourCc;
        capture.audioTimecode = info.audio.timecode;
        capture.audioTimestamp = info.audio.timestamp;
        capture.audioChannelStride = info.audio.channelStride;
        capture.audioData = CopyBytes(info.audio.data, info.audio.dataSize);
        capture.audioMetadata = CopyText(info.audio.metadata, info.audio.metadataLength);
        freed = bridge.freeAudioFrame(handle.value, info.audio.frameId);
        freeFailure = L"NDI receiver could not release an audio frame.";
        break;
    case 3:
        capture.frameKind = 3;
        capture.metadataTimecode = info.metadata.timecode;
        // Metadata text follows the same order as video and audio: copy first, then release.
        capture.metadataText = CopyText(info.metadata.data, info.metadata.length);
        freed = bridge.freeMetadataFrame(handle.value, info.metadata.frameId);
        freeFailure = L"NDI receiver could not release metadata.";
        break;
    case 100:
        capture.frameKind = 100;
        break;
    default:
        break;
    }
    if (freed != 0)
    {
        // A failed release marks the result as failed, although the copied frame is still in it.
        capture.result = BridgeFailure(freeFailure);
    }
    return capture;
}

MediaResult NdiBridgeRuntime::GetReceiverStats(NdiBridgeReceiverHandle handle, NdiBridgeReceiverStatsSnapshot& snapshot)
{
    // Cleared first, so a failed call leaves zeros and not the numbers of an earlier one.
    snapshot = {};
    MediaResult loaded = Load();
    if (loaded.Failed())
    {
        return loaded;
    }
    if (!handle)
    {
        return ArgumentFailure(L"native.1e8da21cc157c0ec");
    }
    OrvexNdiReceiverStats stats{};
    if (impl_->functions.getReceiverStats(handle.value, &stats) != 0)
    {
        return BridgeFailure(L"NDI receiver status is not available.");
    }
    snapshot.totalVideoFrames = stats.totalVideoFrames;
    snapshot.totalAudioFrames = stats.totalAudioFrames;
    snapshot.totalMetadataFrames = stats.totalMetadataFrames;
    snapshot.droppedVideoFrames = stats.droppedVideoFrames;
    snapshot.droppedAudioFrames = stats.droppedAudioFrames;
    snapshot.droppedMetadataFrames = stats.droppedMetadataFrames;
    snapshot.queuedVideoFrames = stats.queuedVideoFrames;
    snapshot.queuedAudioFrames = stats.queuedAudioFrames;
    snapshot.queuedMetadataFrames = stats.queuedMetadataFrames;
    snapshot.connections = stats.connections;
    snapshot.outstandingVideoFrames = stats.outstandingVideoFrames;
    snapshot.outstandingAudioFrames = stats.outstandingAudioFrames;
    snapshot.outstandingMetadataFrames = stats.outstandingMetadataFrames;
    return OkMediaResult();
}

MediaResult NdiBridgeRuntime::SetTally(NdiBridgeReceiverHandle handle, bool program, bool preview)
{
    MediaResult loaded = Load();
    if (loaded.Failed())
    {
        return loaded;
    }
    if (!handle)
    {
        return ArgumentFailure(L"native.98f940282e6408da");
    }
    if (impl_->functions.setTally(handle.value, program ? 1 : 0, preview ? 1 : 0) != 0)
    {
        return BridgeFailure(L"NDI receiver tally could not be updated.");
    }
    return OkMediaResult();
}

// Destroying an empty handle succeeds without loading the bridge, so cleanup code can call this
// freely.
MediaResult NdiBridgeRuntime::DestroyReceiver(NdiBridgeReceiverHandle& handle)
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
    const std::int32_t status = impl_->functions.destroyReceiver(handle.value);
    // Cleared whatever the status, so a failed destroy cannot be repeated with this handle.
    // DestroySender differs: it keeps the handle on failure. If Load fails above, the handle is
    // kept here too.
    handle = {};
    return status == 0 ? OkMediaResult() : BridgeFailure(L"NDI receiver could not be stopped cleanly.");
}

MediaResult NdiBridgeRuntime::CreateSender(const NdiBridgeSenderSettings& settings, NdiBridgeSenderHandle& handle)
{
    handle = {};
    MediaResult loaded = Load();
    if (loaded.Failed())
    {
        return loaded;
    }
    if (settings.name.empty())
    {
        return ArgumentFailure(L"native.34dd1d12117c2f41");
    }
    const std::u16string name = ToBridgeText(settings.name);
    const std::u16string groups = ToBridgeText(settings.groups);
    void* sender = nullptr;
    // The name is required and goes as it is; empty groups go as null.
    if (impl_->functions.createSender(name.c_str(), NullWhenEmpty(groups), &sender) != 0 || sender == nullptr)
    {
        return BridgeFailure(L"NDI sender could not be started.");
    }
    handle.value = sender;
    return OkMediaResult();
}

MediaResult NdiBridgeRuntime::SendVideoFrame(NdiBridgeSenderHandle handle, const NdiBridgeSenderVideoFrame& frame)
{
    MediaResult loaded = Load();
    if (loaded.Failed())
    {
        return loaded;
    }
    if (!handle)
    {
        return ArgumentFailure(L"native.NdiBridge.SendUnavailable");
    }
    // A stride of 0 is refused but a negative one passes, unlike the width, height and size, which
    // must be above zero.
    if (frame.data == nullptr || frame.dataSize <= 0 || frame.width <= 0 || frame.height <= 0 || frame.lineStride == 0)
    {
        return ArgumentFailure(L"native.b66beeac8456cf72");
    }
    // The length is handed over as a signed 32-bit number: 2147483647 bytes still fit, and one
    // more would turn negative in the cast below.
    if (frame.metadata.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    {
        return ArgumentFailure(L"native.c7f27fff8ce328d5");
    }
    OrvexNdiVideoFrameInfo info{};
    info.width = frame.width;
    info.height = frame.height;
    info.fourCc = frame.fourCc;
    info.frameRateNumerator = frame.frameRateN;
    info.frameRateDenominator = frame.frameRateD;
    info.aspectRatio = frame.aspectRatio;
    info.frameFormatType = frame.frameFormat;
    info.timecode = frame.timecode;
    info.timestamp = frame.timestamp;
    info.lineStride = frame.lineStride;
    info.dataSize = frame.dataSize;
    // The data and metadata are passed by pointer and not copied here, so the caller's frame has
    // to stay valid at least until the bridge call returns.
    info.data = frame.data;
    info.metadata = frame.metadata.empty() ? nullptr : frame.metadata.c_str();
    info.metadataLength = static_cast<std::int32_t>(frame.metadata.size());
    if (impl_->functions.sendVideoFrame(handle.value, &info) != 0)
    {
        return BridgeFailure(L"NDI sender could not send a video frame.");
    }
    return OkMediaResult();
}

// Reports success only when the bridge says that the sender's video has been drained.
MediaResult NdiBridgeRuntime::DrainSenderVideo(NdiBridgeSenderHandle handle)
{
    MediaResult loaded = Load();
    if (loaded.Failed())
    {
        return loaded;
    }
    if (!handle)
    {
        return ArgumentFailure(L"native.NdiBridge.DrainUnavailable");
    }
    if (impl_->functions.drainSenderVideo(handle.value) != 0)
    {
        return BridgeFailure(L"NDI sender could not finish sending video.");
    }
    return OkMediaResult();
}

MediaResult NdiBridgeRuntime::SendAudioFrame(NdiBridgeSenderHandle handle, const NdiBridgeSenderAudioFrame& frame)
{
    MediaResult loaded = Load();
    if (loaded.Failed())
    {
        return loaded;
    }
    if (!handle)
    {
        return ArgumentFailure(L"native.a6d91205d3046922");
    }
    // Each of these numbers has to be above zero; a block with 0 samples is an argument error, not
    // a silent success.
    if (frame.data == nullptr || frame.dataSize <= 0 || frame.sampleRate <= 0 || frame.channels <= 0 ||
        frame.samples <= 0)
    {
        return ArgumentFailure(L"native.6f15ebfcb39e5406");
    }
    if (frame.metadata.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    {
        return ArgumentFailure(L"native.8b010fb164465146");
    }
    OrvexNdiAudioFrameInfo info{};
    info.sampleRate = frame.sampleRate;
    info.channels = frame.channels;
    info.samples = frame.samples;
    info.fourCc = frame.fourCc;
    info.timecode = frame.timecode;
    info.timestamp = frame.timestamp;
    info.channelStride = frame.channelStride;
    info.dataSize = frame.dataSize;
    info.data = frame.data;
    info.metadata = frame.metadata.empty() ? nullptr : frame.metadata.c_str();
    info.metadataLength = static_cast<std::int32_t>(frame.metadata.size());
    if (impl_->functions.sendAudioFrame(handle.value, &info) != 0)
    {
        return BridgeFailure(L"NDI sender could not send an audio frame.");
    }
    return OkMediaResult();
}

MediaResult NdiBridgeRuntime::SendMetadataFrame(NdiBridgeSenderHandle handle, const NdiBridgeSenderMetadataFrame& frame)
{
    MediaResult loaded = Load();
    if (loaded.Failed())
    {
        return loaded;
    }
    if (!handle)
    {
        return ArgumentFailure(L"native.800c8793fdcf6845");
    }
    // Here the text is the whole payload, so an empty one is refused, whereas empty metadata on a
    // video or audio frame is simply passed as null.
    if (frame.text.empty())
    {
        return ArgumentFailure(L"native.ffa1fcc9a150d4c6");
    }
    if (frame.text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    {
        return ArgumentFailure(L"native.114be32ed9503bc8");
    }
    OrvexNdiMetadataFrameInfo info{};
    // The length leaves out the terminating NUL that c_str adds: "<a/>" is sent with a length of
    // 4.
    info.length = static_cast<std::int32_t>(frame.text.size());
    info.timecode = frame.timecode;
    info.data = frame.text.c_str();
    if (impl_->functions.sendMetadataFrame(handle.value, &info) != 0)
    {
        return BridgeFailure(L"NDI sender could not send metadata.");
    }
    return OkMediaResult();
}

MediaResult NdiBridgeRuntime::GetSenderStats(NdiBridgeSenderHandle handle, NdiBridgeSenderStatsSnapshot& snapshot)
{
    snapshot = {};
    MediaResult loaded = Load();
    if (loaded.Failed())
    {
        return loaded;
    }
    if (!handle)
    {
        return ArgumentFailure(L"native.3cb437449807aaa5");
    }
    OrvexNdiSenderStats stats{};
    if (impl_->functions.getSenderStats(handle.value, &stats) != 0)
    {
        return BridgeFailure(L"NDI sender status is not available.");
    }
    // The bridge lays the counts out signed; they never go below zero.
    snapshot.videoFramesSent = static_cast<std::uint64_t>(stats.videoFramesSent);
    snapshot.audioFramesSent = static_cast<std::uint64_t>(stats.audioFramesSent);
    snapshot.metadataFramesSent = static_cast<std::uint64_t>(stats.metadataFramesSent);
    // What the bridge calls refused is called rejected in the snapshot; the same holds for audio
    // and metadata.
    snapshot.videoFramesRejected = static_cast<std::uint64_t>(stats.videoFramesRefused);
    snapshot.audioFramesRejected = static_cast<std::uint64_t>(stats.audioFramesRefused);
    snapshot.metadataFramesRejected = static_cast<std::uint64_t>(stats.metadataFramesRefused);
    snapshot.connections = stats.connections;
    return OkMediaResult();
}

// An empty handle is already done and gives success, so calling this again after a successful
// destroy does no harm.
MediaResult NdiBridgeRuntime::DestroySender(NdiBridgeSenderHandle& handle)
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
    const std::int32_t status = impl_->functions.destroySender(handle.value);
    // The handle is cleared only when the sender is gone, either closed now or unknown to the
    // bridge. After any other status it stays set, so the caller can try again.
    if (status == 0 || status == kUnknownHandle)
    {
        handle = {};
        return OkMediaResult();
    }
    return BridgeFailure(L"NDI sender could not be stopped cleanly.");
}

// The runtime object goes away on return, but a bridge it loaded stays active for the process, so
// a later instance with the same files reuses it.
NdiBridgeRuntimeProbe ProbeLockedNdiBridgeRuntime(const fs::path& bridgePath, const fs::path& runtimePath)
{
    NdiBridgeRuntime runtime(bridgePath, runtimePath);
    return runtime.Probe();
}

namespace Detail
{

// Shows how often initialize was attempted. Several instances sharing one bridge leave it at 1 if
// the first attempt worked; each failed attempt adds another.
std::uint64_t NdiBridgeInitializeCalls() noexcept
{
    return g_initializeCalls.load(std::memory_order_relaxed);
}

} // namespace Detail

} // namespace Orvex::Native::Media
