/*
 * Binds a native echo cleanup library at run time and wraps one of its engines per object.
 * Construction takes the shared module, loading it and resolving its entry points if no engine
 * holds it, then creates an engine whose handle later goes to process and destroy. One mutex
 * guards the path override and the weak reference through which constructions find the live
 * module. Each engine holds a strong reference, so the library outlasts the handles made from it.
 */
#include "runtime/audio/echo/EchoCleanupRuntime.h"

#include "foundation/platform/ApplicationFolders.h"
#include "foundation/platform/DynamicModules.h"
#include "runtime/audio/AudioException.h"

#include <mutex>

namespace Orvex::Native::Audio
{
namespace
{

namespace Platform = Orvex::Platform::Foundation;

// The 24-byte creation record of the library's interface.
struct EchoCleanupConfig
{
    std::uint32_t structSize;
    std::uint32_t sampleRate;
    std::uint32_t channels;
    std::uint32_t mode;
    std::uint32_t delayMs;
    float strength;
};
// Six four-byte fields without padding; the constructor sends the same 24 as structSize.
static_assert(sizeof(EchoCleanupConfig) == 24);

using GetVersionFn = std::int32_t (*)();
using CreateFn = std::int32_t (*)(const EchoCleanupConfig*, void**, std::uint32_t*);
using ProcessFn = std::int32_t (*)(void*, float*, const float*, std::uint32_t, std::uint32_t, float);
using DestroyFn = void (*)(void*);

constexpr const char* kUnavailable = "Audio cleanup is unavailable. Repair the application and try again.";

// Not recursive: BindModule holds it while it computes the default path, so that function must not
// lock it.
std::mutex& ModuleMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::filesystem::path& PathOverride()
{
    static std::filesystem::path path;
    return path;
}

} // namespace

struct EchoCleanupRuntime::Module
{
    Platform::DynamicModuleHandle library = nullptr;
    CreateFn create = nullptr;
    ProcessFn process = nullptr;
    DestroyFn destroy = nullptr;

    Module() = default;
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;
    ~Module() { Platform::UnloadDynamicModule(library); }
};

namespace
{

// Weak, so this entry alone never keeps the library loaded.
std::weak_ptr<EchoCleanupRuntime::Module>& SharedModule()
{
    static std::weak_ptr<EchoCleanupRuntime::Module> module;
    return module;
}

// Leaves fn untouched on failure. The cast checks nothing: Fn has to match the exported signature.
template <typename Fn> bool Resolve(Platform::DynamicModuleHandle library, const char* name, Fn& fn)
{
    void* symbol = nullptr;
    if (!Platform::ResolveDynamicModuleSymbol(library, name, symbol).succeeded || symbol == nullptr)
    {
        return false;
    }
    fn = reinterpret_cast<Fn>(symbol);
    return true;
}

std::shared_ptr<EchoCleanupRuntime::Module> BindModule()
{
    std::lock_guard lock(ModuleMutex());
    // A live module wins over a path override set since it was loaded; the override counts only
    // once the last engine has gone.
    if (std::shared_ptr<EchoCleanupRuntime::Module> live = SharedModule().lock())
    {
        return live;
    }
    std::filesystem::path path = PathOverride();
    if (path.empty())
    {
        try
        {
            path = DefaultEchoCleanupLibraryPath();
        }
        catch (const std::exception&)
        {
            throw AudioException(kUnavailable, AudioErrorCode::Unavailable);
        }
    }
    auto module = std::make_shared<EchoCleanupRuntime::Module>();
    const Platform::OperationResult loaded = Platform::LoadDynamicModule(path, module->library);
    if (!loaded.succeeded)
    {
        throw AudioException(kUnavailable, AudioErrorCode::Unavailable, static_cast<int>(loaded.nativeError));
    }
    // A partly bound module unloads the library as it goes.
    GetVersionFn version = nullptr;
    // Evaluation stops at the first failure, so the version is called only once resolved, and
    // anything but 1 is rejected before the other symbols are looked up.
    if (!Resolve(module->library, "OrvexEchoCleanup_GetVersion", version) || version() != 1 ||
        !Resolve(module->library, "OrvexEchoCleanup_Create", module->create) ||
        !Resolve(module->library, "OrvexEchoCleanup_Process", module->process) ||
        !Resolve(module->library, "OrvexEchoCleanup_Destroy", module->destroy))
    {
        throw AudioException(kUnavailable, AudioErrorCode::Unavailable);
    }
    // Published only when fully bound, so after a failure the next construction starts over.
    SharedModule() = module;
    return module;
}

} // namespace

std::filesystem::path DefaultEchoCleanupLibraryPath()
{
    std::filesystem::path file(L"Orvex.Guest.WebRtc.Native");
    // Appends to the file name itself, where /= would add a path component.
    file += std::wstring(Platform::NativeModuleExtension());
    return Platform::ResolveRuntimePayloadRoot() / "Tools" / "webrtc" / "runtime" /
           std::wstring(Platform::CurrentNativeArchitectureDirectoryName()) / file;
}

void SetEchoCleanupLibraryPathOverride(std::filesystem::path path)
{
    std::lock_guard lock(ModuleMutex());
    PathOverride() = std::move(path);
}

EchoCleanupRuntime::EchoCleanupRuntime(std::uint32_t sampleRate, std::uint32_t channels, std::uint32_t mode)
    : module_(BindModule())
{
    const EchoCleanupConfig config{24, sampleRate, channels, mode, 0, 0.6f};
    void* handle = nullptr;
    std::uint32_t latency = 0;
    // Throwing here skips the destructor, so destroy never receives the handle of a refused
    // engine.
    if (module_->create(&config, &handle, &latency) != 0 || handle == nullptr)
    {
        throw AudioException("Audio cleanup needs mono or stereo audio at a supported sample rate.",
                             AudioErrorCode::UnsupportedFormat);
    }
    handle_ = handle;
    sampleRate_ = sampleRate;
    channels_ = channels;
    mode_ = mode;
    latencyFrames_ = latency;
}

EchoCleanupRuntime::~EchoCleanupRuntime()
{
    module_->destroy(handle_);
    // The engine goes before its library; unloading is serialised with binding.
    std::lock_guard lock(ModuleMutex());
    // Reset by hand because members are destroyed after the body, when the lock is already
    // released. If this was the last reference, the library unloads here.
    module_.reset();
}

bool EchoCleanupRuntime::Matches(std::uint32_t sampleRate, std::uint32_t channels, std::uint32_t mode) const noexcept
{
    return sampleRate == sampleRate_ && channels == channels_ && mode == mode_;
}

bool EchoCleanupRuntime::Process(float* capture, const float* reference, std::uint32_t frames, std::uint32_t delayMs,
                                 float strength) noexcept
{
    // The library reports success as zero.
    return module_->process(handle_, capture, reference, frames, delayMs, strength) == 0;
}

} // namespace Orvex::Native::Audio
