/*
 * Opens the guest WebRTC library once per process and hands out counted references to it. A caller
 * goes through Acquire, which either reuses the engine held by the process-wide owner or builds
 * one through Open, in the order load, resolve, version check, configure, initialize. Each
 * successful Acquire adds one to the owner's count, and the deleter of the returned pointer takes
 * it away again; the last one destroys the engine, which shuts the library down and then unloads
 * it. The owner's mutex covers both directions, so opening and closing never overlap.
 */
#include "runtime/guest/WebRtcEngine.h"

#include "foundation/platform/ApplicationFolders.h"
#include "foundation/platform/DynamicModules.h"
#include "foundation/platform/ProcessFacts.h"

#include <cstring>
#include <mutex>

namespace Orvex::Native::Guest
{

namespace Platform = Orvex::Platform::Foundation;

namespace
{

constexpr std::wstring_view kOtherEngineKey = L"native.c0caeb3c917a5a11";
constexpr std::wstring_view kLoadKey = L"native.WebRtcEngine.c23a393995c2";
constexpr std::wstring_view kStartKey = L"native.WebRtcEngine.46c5028dcde9";
constexpr std::wstring_view kFailureKey = L"native.WebRtcEngine.6ac8b222f5e9";

// The current engine and its users; closes an engine still open at process exit.
struct EngineOwner
{
    // Recursive because Release can run inside Acquire: when std::shared_ptr cannot allocate its
    // control block, it calls the deleter on the same thread, which already holds this lock.
    std::recursive_mutex mutex;
    WebRtcEngine* engine = nullptr;
    // Counts successful Acquire calls, not pointer copies: two calls give 2, and copying either
    // result leaves it at 2, since copies share one control block.
    std::uint64_t references = 0;

    ~EngineOwner()
    {
        std::lock_guard lock(mutex);
        delete engine;
        engine = nullptr;
    }
};

EngineOwner& Owner()
{
    static EngineOwner owner;
    return owner;
}

// Leaves `function` untouched on failure. A lookup that reports success but yields a null address
// counts as failure, so a resolved entry can be called without a null check.
template <typename Function>
bool Resolve(void* module, const char* name, Function& function)
{
    void* symbol = nullptr;
    if (!Platform::ResolveDynamicModuleSymbol(module, name, symbol).succeeded || symbol == nullptr)
    {
        return false;
    }
    function = reinterpret_cast<Function>(symbol);
    return true;
}

} // namespace

std::filesystem::path DefaultGuestWebRtcLibraryPath()
{
    // The extension is joined with +=, not /, because / would make it a separate path component.
    std::filesystem::path file(L"Orvex.Guest.WebRtc.Native");
    file += std::wstring(Platform::NativeModuleExtension());
    return Platform::ResolveRuntimePayloadRoot() / "Tools" / "webrtc" / "runtime" /
           std::wstring(Platform::CurrentNativeArchitectureDirectoryName()) / file;
}

GuestResult WebRtcEngine::Acquire(const std::filesystem::path& libraryPath,
                                  const OrvexGuestWebRtcHardwareVideoCallbacks& callbacks,
                                  std::shared_ptr<WebRtcEngine>& engine)
{
    // Done before the lock is taken and before the owner is looked at. If the caller passes in the
    // last reference, this closes the running engine, and a new one is opened below, possibly from
    // another path.
    engine.reset();
    EngineOwner& owner = Owner();
    std::lock_guard lock(owner.mutex);
    try
    {
        if (owner.engine != nullptr)
        {
            // The callbacks are compared byte by byte against the copy the engine kept from Open,
            // so sharing needs the very same structure contents, not merely equivalent ones.
            if (owner.engine->libraryPath_ != libraryPath ||
                std::memcmp(&owner.engine->callbacks_, &callbacks, sizeof(callbacks)) != 0)
            {
                // A process never runs two engines, nor one engine with two sets of callbacks.
                return MakeLocalizedGuestResult(GuestErrorCode::MediaUnavailable, kOtherEngineKey);
            }
        }
        else
        {
            // The constructor is private, so std::make_unique cannot be used here. The engine
            // reaches the owner only after Open succeeds.
            std::unique_ptr<WebRtcEngine> opened(new WebRtcEngine());
            GuestResult result = opened->Open(libraryPath, callbacks);
            if (result.Failed())
            {
                return result; // the destructor unloads what Open loaded
            }
            owner.engine = opened.release();
        }
        // Counted before the pointer is built: if that construction throws, the deleter runs and
        // takes exactly this one count back, closing the engine when it was the first.
        ++owner.references;
        engine = std::shared_ptr<WebRtcEngine>(owner.engine, &WebRtcEngine::Release);
        return GuestOk();
    }
    catch (...)
    {
        if (owner.references == 0 && owner.engine != nullptr)
        {
            delete owner.engine;
            owner.engine = nullptr;
        }
        return MakeLocalizedGuestResult(GuestErrorCode::OperationFailed, kFailureKey);
    }
}

GuestResult WebRtcEngine::Open(const std::filesystem::path& libraryPath,
                               const OrvexGuestWebRtcHardwareVideoCallbacks& callbacks)
{
    // Kept for the comparison in Acquire. The library is also given the address of this member
    // copy, which lives as long as the engine, rather than the caller's structure.
    libraryPath_ = libraryPath;
    callbacks_ = callbacks;
    if (!Platform::LoadDynamicModule(libraryPath, module_).succeeded)
    {
        module_ = nullptr;
        return MakeLocalizedGuestResult(GuestErrorCode::MediaUnavailable, kLoadKey);
    }
    Functions& f = functions_;
    // The chain stops at the first missing export. The engine is then not yet marked initialized,
    // so Close unloads the module without calling a shutdown pointer that may still be null.
    const bool resolved =
        Resolve(module_, "OrvexGuestWebRtc_GetAbiVersion", f.getAbiVersion) &&
        Resolve(module_, "OrvexGuestWebRtc_GetVersion", f.getVersion) &&
        Resolve(module_, "OrvexGuestWebRtc_GetLastError", f.getLastError) &&
        Resolve(module_, "OrvexGuestWebRtc_SetLogCallback", f.setLogCallback) &&
        Resolve(module_, "OrvexGuestWebRtc_SetEventCallback", f.setEventCallback) &&
        Resolve(module_, "OrvexGuestWebRtc_ConfigureHardwareVideo", f.configureHardwareVideo) &&
        Resolve(module_, "OrvexGuestWebRtc_Initialize", f.initialize) &&
        Resolve(module_, "OrvexGuestWebRtc_Shutdown", f.shutdown) &&
        Resolve(module_, "OrvexGuestWebRtc_CreateSession", f.createSession) &&
        Resolve(module_, "OrvexGuestWebRtc_DestroySession", f.destroySession) &&
        Resolve(module_, "OrvexGuestWebRtc_StartSession", f.startSession) &&
        Resolve(module_, "OrvexGuestWebRtc_StopSession", f.stopSession) &&
        Resolve(module_, "OrvexGuestWebRtc_CreatePeer", f.createPeer) &&
        Resolve(module_, "OrvexGuestWebRtc_DestroyPeer", f.destroyPeer) &&
        Resolve(module_, "OrvexGuestWebRtc_ClosePeer", f.closePeer) &&
        Resolve(module_, "OrvexGuestWebRtc_RequestPeerCancellation", f.requestPeerCancellation) &&
        Resolve(module_, "OrvexGuestWebRtc_SetPeerMediaPolicy", f.setPeerMediaPolicy) &&
        Resolve(module_, "OrvexGuestWebRtc_SetRemoteDescription", f.setRemoteDescription) &&
        Resolve(module_, "OrvexGuestWebRtc_CreateLocalAnswer", f.createLocalAnswer) &&
        Resolve(module_, "OrvexGuestWebRtc_AddRemoteIceCandidate", f.addRemoteIceCandidate) &&
        Resolve(module_, "OrvexGuestWebRtc_QuerySessionState", f.querySessionState) &&
        Resolve(module_, "OrvexGuestWebRtc_QueryPeerState", f.queryPeerState) &&
        Resolve(module_, "OrvexGuestWebRtc_SetScreenTrack", f.setScreenTrack) &&
        Resolve(module_, "OrvexGuestWebRtc_SendDataMessage", f.sendDataMessage) &&
        Resolve(module_, "OrvexGuestWebRtc_SendDataChannelCommand", f.sendDataChannelCommand) &&
        Resolve(module_, "OrvexGuestWebRtc_SendPeerVideoFrame", f.sendPeerVideoFrame) &&
        Resolve(module_, "OrvexGuestWebRtc_SendPeerAudioFrame", f.sendPeerAudioFrame) &&
        Resolve(module_, "OrvexGuestWebRtc_SetSessionCapacity", f.setSessionCapacity);
    if (!resolved)
    {
        return GuestFailure(GuestErrorCode::MediaUnavailable, L"Media connection could not be started.");
    }
    // The order matters: the version is checked before a structure is passed across the boundary,
    // and configuration comes before initialization. Zero means success for the last two calls.
    if (f.getAbiVersion() != ORVEX_GUEST_WEBRTC_ABI_VERSION || f.configureHardwareVideo(&callbacks_) != 0 ||
        f.initialize() != 0)
    {
        return MakeLocalizedGuestResult(GuestErrorCode::MediaUnavailable, kStartKey);
    }
    // Set only after initialize succeeds, since it is what makes Close call shutdown.
    initialized_ = true;
    return GuestOk();
}

void WebRtcEngine::Close() noexcept
{
    // Each stage clears its own mark, so a second call does nothing and a partly opened engine is
    // undone only as far as it got.
    if (initialized_)
    {
        // The library must not go while the engine may still run code of it.
        if (functions_.shutdown() != 0)
        {
            Platform::FailFast();
        }
        initialized_ = false;
    }
    if (module_ != nullptr)
    {
        Platform::UnloadDynamicModule(module_);
        module_ = nullptr;
    }
}

WebRtcEngine::~WebRtcEngine()
{
    Close();
}

// Deleter of the pointers made by Acquire. A pointer that is not the current engine, or a count
// already at zero, is ignored.
void WebRtcEngine::Release(WebRtcEngine* engine) noexcept
{
    EngineOwner& owner = Owner();
    std::lock_guard lock(owner.mutex);
    if (owner.engine != engine || owner.references == 0)
    {
        return;
    }
    if (--owner.references == 0)
    {
        // The engine is destroyed with the lock still held, so an Acquire on another thread waits
        // until the library is unloaded and then opens a fresh one.
        owner.engine = nullptr;
        delete engine;
    }
}

} // namespace Orvex::Native::Guest
