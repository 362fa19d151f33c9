/*
 * Connects the audio runtime to a native VST3 bridge library through plain function pointers, and
 * lists plug-ins by walking folders without touching that library. Creating a runtime or showing
 * an editor checks the arguments and then takes a copy of the process-wide bridge table, which the
 * first successful load fills under a mutex. Text crosses the boundary as UTF-16 and numbers as
 * signed 32-bit values, so both are converted or range-checked before a call. Non-zero statuses
 * become exceptions, and a created handle passes to an instance that releases it.
 */
#include "runtime/audio/vst3/Vst3BridgeRuntime.h"

#include "foundation/platform/ApplicationFolders.h"
#include "foundation/platform/DynamicModules.h"
#include "foundation/text/CodePointCase.h"
#include "foundation/text/TextEncoding.h"
#include "runtime/audio/AudioException.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>

namespace Orvex::Native::Audio
{
namespace
{

namespace Platform = Orvex::Platform::Foundation;

constexpr std::uint32_t kBridgeInterfaceVersion = 0x30000;
// The largest std::int32_t, the type in which the exports take rates and counts; a larger unsigned
// value would not fit the cast.
constexpr std::uint32_t kMaxBridgeNumber = 2147483647;

using AbiVersionFn = std::uint32_t (*)();
using InitializeFn = std::int32_t (*)(const char16_t*);
using CreateRuntimeFn = std::int32_t (*)(const char16_t*, const char16_t*, std::int32_t, std::int32_t, std::int32_t,
                                         void**);
using ProcessRuntimeFn = std::int32_t (*)(void*, float*, std::int32_t);
using LatencyFn = std::int32_t (*)(void*, std::int32_t*);
using ReleaseRuntimeFn = void (*)(void*);
using ShowEditorFn = std::int32_t (*)(const char16_t*, const char16_t*, void*);

// Plain values without a destructor: copying is cheap, but a load that fails has to unload the
// module itself.
struct Bridge
{
    bool loaded = false;
    Platform::DynamicModuleHandle module = nullptr;
    CreateRuntimeFn createRuntime = nullptr;
    ProcessRuntimeFn processRuntime = nullptr;
    LatencyFn latency = nullptr;
    ReleaseRuntimeFn releaseRuntime = nullptr;
    ShowEditorFn showEditor = nullptr;
};

struct BridgeBinding
{
    // Guards both the table and the override, and is held for a whole load so that two first
    // callers cannot load the module twice.
    std::mutex mutex;
    Bridge bridge;
    std::filesystem::path pathOverride;
};

// Never destroyed: plug-in runtimes may still be released while the process exits.
BridgeBinding& Binding()
{
    static BridgeBinding* binding = new BridgeBinding();
    return *binding;
}

[[noreturn]] void Unavailable(const char* message, int nativeError = 0)
{
    throw AudioException(message, AudioErrorCode::Unavailable, nativeError);
}

// Status 0 returns normally. Status 1 becomes InvalidArgument and any other value, such as 2 or
// -1, becomes Unavailable; the raw status is kept as the native error.
void ThrowBridgeResult(std::int32_t status, const char* operation)
{
    if (status == 0)
    {
        return;
    }
    throw AudioException(std::string(operation) + " failed in the native VST3 bridge.",
                         status == 1 ? AudioErrorCode::InvalidArgument : AudioErrorCode::Unavailable, status);
}

std::u16string ToUtf16(const std::wstring& text)
{
    std::u16string out;
    if (!Core::Text::TryWideToUtf16(text, out))
    {
        throw std::invalid_argument("Text contains a code point that UTF-16 cannot carry.");
    }
    return out;
}

// Writes `fn` only on success. The cast cannot check the export's real signature, so the caller
// relies on the interface version to know that the types match.
template <typename Fn> bool Resolve(Platform::DynamicModuleHandle module, const char* name, Fn& fn)
{
    void* symbol = nullptr;
    if (!Platform::ResolveDynamicModuleSymbol(module, name, symbol).succeeded || symbol == nullptr)
    {
        return false;
    }
    fn = reinterpret_cast<Fn>(symbol);
    return true;
}

// Under the binding's mutex.
const Bridge& LoadBridgeLocked(BridgeBinding& binding)
{
    if (binding.bridge.loaded)
    {
        return binding.bridge;
    }
    // The override matters only on a load attempt; once a bridge is bound, the early return above
    // never looks at it again.
    const std::filesystem::path path = binding.pathOverride.empty() ? DefaultVst3BridgePath() : binding.pathOverride;
    std::error_code error;
    // With the error_code overload a missing or unreadable path simply yields false, so it ends as
    // Unavailable and not as a filesystem exception.
    if (!std::filesystem::is_regular_file(path, error) || !Platform::IsNativeModuleArchitectureCompatible(path))
    {
        Unavailable("VST3 bridge payload is unavailable.");
    }
    Bridge bridge;
    const Platform::OperationResult loaded = Platform::LoadDynamicModule(path, bridge.module);
    if (!loaded.succeeded)
    {
        Unavailable("VST3 bridge payload could not be loaded.", static_cast<int>(loaded.nativeError));
    }
    AbiVersionFn version = nullptr;
    InitializeFn initialize = nullptr;
    // The order counts: short-circuiting means a library with another interface version is
    // rejected before any of its other exports is looked up or called. Initialization is only
    // resolved here and runs later, once the whole table is known to be complete.
    if (!Resolve(bridge.module, "orvex_vst3_abi_version", version) || version() != kBridgeInterfaceVersion ||
        !Resolve(bridge.module, "orvex_vst3_initialize", initialize) ||
        !Resolve(bridge.module, "orvex_vst3_create_runtime", bridge.createRuntime) ||
        !Resolve(bridge.module, "orvex_vst3_process_runtime", bridge.processRuntime) ||
        !Resolve(bridge.module, "orvex_vst3_get_runtime_latency_samples", bridge.latency) ||
        !Resolve(bridge.module, "orvex_vst3_release_runtime", bridge.releaseRuntime) ||
        !Resolve(bridge.module, "orvex_vst3_show_editor", bridge.showEditor))
    {
        Platform::UnloadDynamicModule(bridge.module);
        Unavailable("VST3 bridge payload does not expose the required Orvex VST3 exports.");
    }
    std::u16string stateRoot;
    // Finding the data root or converting its text may throw while the module is held by a bare
    // handle, so it is unloaded before the exception goes on.
    try
    {
        stateRoot = ToUtf16((Platform::ResolveApplicationDataRoot() / "AudioPlugins" / "States").wstring());
    }
    catch (...)
    {
        Platform::UnloadDynamicModule(bridge.module);
        throw;
    }
    // The bridge receives its state folder before the table is published, so no caller can create
    // a runtime ahead of initialization.
    if (initialize(stateRoot.c_str()) != 0)
    {
        Platform::UnloadDynamicModule(bridge.module);
        Unavailable("VST3 state storage could not be initialized.");
    }
    bridge.loaded = true;
    // Published only after every step has succeeded. A failed attempt leaves the binding unloaded,
    // and the next call tries again from the start.
    binding.bridge = bridge;
    return binding.bridge;
}

// Returns a copy so that callers use the function pointers without holding the mutex. The pointers
// stay valid because a published module is never unloaded here.
Bridge LoadBridge()
{
    BridgeBinding& binding = Binding();
    std::lock_guard lock(binding.mutex);
    return LoadBridgeLocked(binding);
}

// Sole owner of one bridge handle, which its destructor gives back. It keeps just the two
// functions it needs, and the latency is a snapshot taken at creation.
class PlatformVst3RuntimeInstance final : public Vst3RuntimeInstance
{
public:
    PlatformVst3RuntimeInstance(void* handle, ProcessRuntimeFn process, ReleaseRuntimeFn release,
                                std::uint32_t latency) noexcept
        : handle_(handle), process_(process), release_(release), latency_(latency)
    {
    }
    ~PlatformVst3RuntimeInstance() override
    {
        if (handle_ != nullptr)
        {
            release_(handle_);
        }
    }

    void Process(float* interleaved, std::uint64_t sampleCount) override
    {
        // The upper bound protects the narrowing cast below: 2147483647 values pass and 2147483648
        // are refused. The count covers all channels, so 512 frames of stereo are 1024.
        if (interleaved == nullptr || sampleCount == 0 || sampleCount > kMaxBridgeNumber)
        {
            throw AudioException("VST3 processing arguments are invalid.", AudioErrorCode::InvalidArgument);
        }
        ThrowBridgeResult(process_(handle_, interleaved, static_cast<std::int32_t>(sampleCount)), "VST3 processing");
    }

    std::uint32_t LatencySamples() const override { return latency_; }

private:
    void* handle_;
    ProcessRuntimeFn process_;
    ReleaseRuntimeFn release_;
    std::uint32_t latency_;
};

// Accepts 1 to 2147483647, so zero is refused and the later casts to std::int32_t keep the value.
bool InBridgeRange(std::uint32_t value) noexcept
{
    return value >= 1 && value <= kMaxBridgeNumber;
}

} // namespace

std::filesystem::path DefaultVst3BridgePath()
{
    std::filesystem::path file(L"Orvex.Vst3HostBridge");
    // Appends the text directly. replace_extension would take ".Vst3HostBridge" for the extension
    // and cut it off.
    file += std::wstring(Platform::NativeModuleExtension());
    return Platform::ResolveRuntimePayloadRoot() / "Tools" / "vst3" / file;
}

void SetVst3BridgePathOverride(std::filesystem::path path)
{
    BridgeBinding& binding = Binding();
    std::lock_guard lock(binding.mutex);
    binding.pathOverride = std::move(path);
}

// Works in three passes: make the folders absolute and drop repeats, collect matches from each,
// then sort and remove duplicates. Folders that are missing or cannot be read add nothing and do
// not stop the others.
std::vector<Vst3PluginDescriptor> DiscoverVst3PluginsIn(const std::vector<std::filesystem::path>& folders)
{
    namespace fs = std::filesystem;
    std::vector<Vst3PluginDescriptor> found;
    std::vector<fs::path> roots;
    for (const fs::path& candidate : folders)
    {
        std::error_code error;
        fs::path root = fs::absolute(candidate, error);
        // The comparison is on the path text, so two spellings of one folder, for instance through
        // a symbolic link, both stay in the list.
        if (error || root.empty() || std::find(roots.begin(), roots.end(), root) != roots.end())
        {
            continue;
        }
        roots.push_back(std::move(root));
    }
    for (const fs::path& root : roots)
    {
        std::error_code error;
        if (!fs::is_directory(root, error))
        {
            continue;
        }
        fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error);
        // A failed increment sets `error` and ends the walk of this root only; what was found so
        // far is kept.
        for (; !error && it != fs::recursive_directory_iterator(); it.increment(error))
        {
            const fs::path& path = it->path();
            // Lower-casing makes "Synth.VST3" match too. Files and folders both qualify.
            if (Core::Text::LowerCodePoints(path.extension().wstring()) != L".vst3")
            {
                continue;
            }
            // Only the path is known at this point, so the vendor is a fixed text and the name
            // comes from the file name.
            found.push_back(Vst3PluginDescriptor{path.stem().wstring(), L"Unknown", L"VST3", L"Available",
                                                 path.wstring(), root.wstring()});
            // Kept apart from the walk's `error`, so that failing to examine one entry does not
            // end the loop.
            std::error_code kindError;
            if (fs::is_directory(path, kindError))
            {
                // A bundle is a leaf: nothing inside it is another plug-in.
                it.disable_recursion_pending();
            }
        }
    }
    // Holds the lower-cased sort keys beside the descriptor, so they are computed once per entry
    // and not in each comparison.
    struct Keyed
    {
        std::wstring name;
        std::wstring path;
        Vst3PluginDescriptor descriptor;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(found.size());
    for (Vst3PluginDescriptor& descriptor : found)
    {
        // Braced initializers are evaluated left to right, so both keys are read before the
        // descriptor is moved from.
        keyed.push_back(Keyed{Core::Text::LowerCodePoints(descriptor.name),
                              Core::Text::LowerCodePoints(descriptor.path), std::move(descriptor)});
    }
    // Stability decides which duplicate survives: with equal keys, the entry from the earlier
    // folder stays in front.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const Keyed& a, const Keyed& b)
                     { return a.name != b.name ? a.name < b.name : a.path < b.path; });
    std::vector<Vst3PluginDescriptor> result;
    result.reserve(keyed.size());
    for (std::size_t i = 0; i < keyed.size(); ++i)
    {
        // Overlapping roots, such as /a and /a/b, report the same bundle twice. Equal paths have
        // equal names and so sit next to each other after the sort, which makes a look at the
        // previous entry enough. The moved-from descriptor does not matter, since only the keys
        // are compared.
        if (i > 0 && keyed[i].path == keyed[i - 1].path)
        {
            continue;
        }
        result.push_back(std::move(keyed[i].descriptor));
    }
    return result;
}

std::vector<Vst3PluginDescriptor> DiscoverInstalledVst3Plugins()
{
    std::vector<std::filesystem::path> folders;
    if (const char* home = std::getenv("HOME"); home != nullptr)
    {
        folders.push_back(std::filesystem::path(home) / ".vst3");
    }
    folders.emplace_back("/usr/lib/vst3");
    folders.emplace_back("/usr/local/lib/vst3");
    return DiscoverVst3PluginsIn(folders);
}

std::shared_ptr<Vst3RuntimeInstance> CreateVst3Runtime(const std::wstring& pluginPath, const std::wstring& key,
                                                       std::uint32_t sampleRate, std::uint32_t channelCount,
                                                       std::uint32_t blockSize)
{
    // Checked before the bridge is loaded, so bad arguments fail the same way whether or not a
    // bridge is installed.
    if (pluginPath.empty() || key.empty() || !InBridgeRange(sampleRate) || !InBridgeRange(channelCount) ||
        !InBridgeRange(blockSize))
    {
        throw AudioException("VST3 runtime arguments are invalid.", AudioErrorCode::InvalidArgument);
    }
    const Bridge bridge = LoadBridge();
    const std::u16string path = ToUtf16(pluginPath);
    const std::u16string name = ToUtf16(key);
    void* handle = nullptr;
    ThrowBridgeResult(bridge.createRuntime(path.c_str(), name.c_str(), static_cast<std::int32_t>(sampleRate),
                                           static_cast<std::int32_t>(channelCount),
                                           static_cast<std::int32_t>(blockSize), &handle),
                      "VST3 runtime creation");
    // A zero status alone is not enough: without a handle there is nothing to process or release.
    if (handle == nullptr)
    {
        Unavailable("VST3 runtime could not be created.");
    }
    std::int32_t latency = 0;
    // No instance owns the handle yet, so it is released by hand. The status is non-zero here, so
    // ThrowBridgeResult is certain to throw.
    if (const std::int32_t status = bridge.latency(handle, &latency); status != 0)
    {
        bridge.releaseRuntime(handle);
        ThrowBridgeResult(status, "VST3 latency query");
    }
    // If allocating the instance fails, its destructor never runs, so the handle is released here.
    // The constructor is noexcept, which rules out a second release. A negative latency such as -5
    // is stored as 0.
    try
    {
        return std::make_shared<PlatformVst3RuntimeInstance>(handle, bridge.processRuntime, bridge.releaseRuntime,
                                                             static_cast<std::uint32_t>(std::max(latency, 0)));
    }
    catch (...)
    {
        bridge.releaseRuntime(handle);
        throw;
    }
}

void ShowVst3Editor(const std::wstring& pluginPath, const std::wstring& key, std::uint64_t parentWindow)
{
    if (pluginPath.empty() || key.empty())
    {
        throw AudioException("VST3 editor arguments are invalid.", AudioErrorCode::InvalidArgument);
    }
    const std::u16string path = ToUtf16(pluginPath);
    const std::u16string name = ToUtf16(key);
    const Bridge bridge = LoadBridge();
    // The window id is a number carried in a pointer-typed argument; this code never dereferences
    // it.
    ThrowBridgeResult(bridge.showEditor(path.c_str(), name.c_str(), reinterpret_cast<void*>(parentWindow)),
                      "VST3 editor");
}

} // namespace Orvex::Native::Audio
