/*
 * Checks a staged FFmpeg library set against its package record, maps it and fills the function
 * table that callers use. Load takes the registry mutex and joins a set still alive for the same
 * canonical root; failing that, it verifies the files, opens the libraries, binds symbols, sets up
 * logging, compares versions and starts networking, in that order. Until the last step succeeds
 * the runtime itself owns the module handles; after that a shared LoadedFfmpegModules owns them
 * and the registry holds a weak reference. Unload clears the table and drops the share, so the
 * last runtime to let go releases the set.
 */
#include "runtime/media/ffmpeg/FfmpegRuntime.h"

#include "foundation/platform/DynamicModules.h"
#include "foundation/platform/EnvironmentFacts.h"
#include "foundation/security/CryptoPrimitives.h"
#include "foundation/security/EncodingHelpers.h"
#include "foundation/text/Paths.h"
#include "runtime/media/ffmpeg/FfmpegFunctionTable.h"
#include "runtime/media/ffmpeg/FfmpegInput.h"
#include "runtime/media/ffmpeg/FfmpegRuntimeProbe.h"
#include "runtime/media/payload/MediaPayloadPackages.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string_view>
#include <system_error>

namespace Orvex::Native::Media
{
namespace fs = std::filesystem;
namespace Foundation = Platform::Foundation;
namespace Packages = Platform::Media;

namespace
{

// The seven libraries in dependency order: each one's own FFmpeg dependencies are
// already mapped when it is opened, so the loader binds them to the staged copies
// by their names instead of mapping the system's.
enum LibraryIndex : std::size_t
{
    // The values index both a ModuleSet and the `fileNames` array in Load, from AvUtil = 0 to
    // AvDevice = 6. Reordering them means reordering that array too, or symbols would be looked up
    // in the wrong library.
    AvUtil,
    SwResample,
    SwScale,
    AvCodec,
    AvFormat,
    AvFilter,
    AvDevice,
    LibraryCount,
};

using ModuleSet = std::array<Foundation::DynamicModuleHandle, LibraryCount>;

// `keepMapped` where the system libraries the set pulled in could not all be kept
// loaded: unmapping the set would then take them along.
void FreeModules(ModuleSet& modules, bool keepMapped) noexcept
{
    // Runs from index 6 down to 0, so a library is released before the ones it depends on. `i-- >
    // 0` tests before decrementing, which keeps the unsigned index from wrapping below zero.
    for (std::size_t i = LibraryCount; i-- > 0;)
    {
        if (!keepMapped && !Detail::KeepReleasedLibrariesMapped)
        {
            Foundation::UnloadDynamicModule(modules[i]);
        }
        // The handle is dropped even when the library stays mapped, so a second call on the same
        // set finds nothing left to release.
        modules[i] = nullptr;
    }
}

// Owner of one fully loaded set, held through shared_ptr by the runtimes of its root. The runtimes
// also copy `modules` and `functions` for themselves, but only this destructor releases the
// handles once the set is shared.
struct LoadedFfmpegModules
{
    ModuleSet modules{};
    FunctionTable functions;
    bool keepMapped = false;

    ~LoadedFfmpegModules() { FreeModules(modules, keepMapped); }
};

struct LoadedFfmpegModulesRegistry
{
    std::mutex mutex;
    // Weak references, so the registry by itself does not keep a set mapped. An entry may have
    // expired by the time it is read and has to be locked before use.
    std::map<fs::path, std::weak_ptr<LoadedFfmpegModules>> entries;
};

LoadedFfmpegModulesRegistry& LoadedRuntimeModules()
{
    static LoadedFfmpegModulesRegistry registry;
    return registry;
}

MediaResult DependencyFailure(std::wstring message, const fs::path& path, std::uint32_t nativeCode)
{
    return MakeMediaResult(MediaErrorCode::Unavailable, std::move(message), path.wstring(), nativeCode);
}

// Opens the library by its path under `root`, not by bare name, so the file that was verified is
// the one requested from the loader.
MediaResult LoadModule(const fs::path& root, const fs::path& fileName, Foundation::DynamicModuleHandle& handle)
{
    const fs::path path = root / fileName;
    const Foundation::OperationResult loaded = Foundation::LoadDynamicModule(path, handle);
    if (!loaded.succeeded)
    {
        return DependencyFailure(L"Unable to load locked FFmpeg library from the application media payload.", path,
                                 loaded.nativeError);
    }
    return OkMediaResult();
}

// A lookup that succeeds but yields a null address counts as a missing export, because callers go
// through the slots of a loaded table without testing them. On failure the slot is nulled rather
// than left with an earlier value.
template <class T> MediaResult BindFunction(Foundation::DynamicModuleHandle module, const char* name, T& slot)
{
    void* address = nullptr;
    const Foundation::OperationResult resolved = Foundation::ResolveDynamicModuleSymbol(module, name, address);
    if (!resolved.succeeded || address == nullptr)
    {
        slot = nullptr;
        return MakeMediaResult(MediaErrorCode::Unavailable, L"Locked FFmpeg library is missing a required export.",
                               WidenAscii(name), resolved.nativeError);
    }
    slot = reinterpret_cast<T>(address);
    return OkMediaResult();
}

// `name` serves as both the exported symbol and the table member, so the two must be spelled
// alike. The macro returns from the enclosing function at the first failure and expects `modules`
// and `table` in scope.
#define ORVEX_BIND(library, name)                                                                                      \
    if (MediaResult bound = BindFunction(modules[library], #name, table.name); bound.Failed())                         \
    {                                                                                                                  \
        return bound;                                                                                                  \
    }

// Each symbol is looked up in the library named beside it. A failure leaves the table partly
// filled, and Load clears it through Unload before reporting. A new table member needs a line
// here, or it stays null after a successful load.
MediaResult BindFunctions(const ModuleSet& modules, FunctionTable& table)
{
    ORVEX_BIND(AvUtil, av_version_info)
    ORVEX_BIND(AvUtil, avutil_version)
    ORVEX_BIND(AvCodec, avcodec_version)
    ORVEX_BIND(AvFormat, avformat_version)
    ORVEX_BIND(AvDevice, avdevice_version)
    ORVEX_BIND(AvFilter, avfilter_version)
    ORVEX_BIND(SwResample, swresample_version)
    ORVEX_BIND(SwScale, swscale_version)
    ORVEX_BIND(SwScale, sws_getContext)
    ORVEX_BIND(SwScale, sws_getCoefficients)
    ORVEX_BIND(SwScale, sws_setColorspaceDetails)
    ORVEX_BIND(SwScale, sws_scale)
    ORVEX_BIND(SwScale, sws_freeContext)
    ORVEX_BIND(AvCodec, avcodec_find_decoder)
    ORVEX_BIND(AvCodec, avcodec_find_encoder_by_name)
    ORVEX_BIND(AvFormat, av_find_input_format)
    ORVEX_BIND(AvFormat, avformat_network_init)
    ORVEX_BIND(AvFormat, avio_enum_protocols)
    ORVEX_BIND(AvFormat, avio_protocol_get_class)
    ORVEX_BIND(AvDevice, av_output_video_device_next)
    ORVEX_BIND(AvDevice, avdevice_list_output_sinks)
    ORVEX_BIND(AvDevice, avdevice_free_list_devices)
    ORVEX_BIND(AvFormat, avformat_alloc_context)
    ORVEX_BIND(AvFormat, avformat_free_context)
    ORVEX_BIND(AvFormat, avformat_alloc_output_context2)
    ORVEX_BIND(AvFormat, avformat_new_stream)
    ORVEX_BIND(AvFormat, avio_open)
    ORVEX_BIND(AvFormat, avio_open2)
    ORVEX_BIND(AvFormat, avio_closep)
    ORVEX_BIND(AvFormat, avio_flush)
    ORVEX_BIND(AvFormat, avformat_write_header)
    ORVEX_BIND(AvFormat, av_interleaved_write_frame)
    ORVEX_BIND(AvFormat, av_write_trailer)
    ORVEX_BIND(AvFormat, avformat_open_input)
    ORVEX_BIND(AvFormat, avformat_find_stream_info)
    ORVEX_BIND(AvFormat, avformat_close_input)
    ORVEX_BIND(AvUtil, av_strerror)
    ORVEX_BIND(AvUtil, av_dict_set)
    ORVEX_BIND(AvUtil, av_dict_free)
    ORVEX_BIND(AvUtil, av_dict_count)
    ORVEX_BIND(AvUtil, av_dict_get)
    ORVEX_BIND(AvCodec, avcodec_alloc_context3)
    ORVEX_BIND(AvCodec, avcodec_parameters_to_context)
    ORVEX_BIND(AvCodec, avcodec_parameters_from_context)
    ORVEX_BIND(AvCodec, avcodec_open2)
    ORVEX_BIND(AvCodec, avcodec_free_context)
    ORVEX_BIND(AvCodec, avcodec_get_hw_config)
    ORVEX_BIND(AvFormat, av_read_frame)
    ORVEX_BIND(AvFormat, av_seek_frame)
    ORVEX_BIND(AvCodec, av_packet_alloc)
    ORVEX_BIND(AvCodec, av_packet_free)
    ORVEX_BIND(AvCodec, av_packet_unref)
    ORVEX_BIND(AvCodec, av_new_packet)
    ORVEX_BIND(AvUtil, av_rescale_q)
    ORVEX_BIND(AvUtil, av_buffer_ref)
    ORVEX_BIND(AvUtil, av_buffer_unref)
    ORVEX_BIND(AvUtil, av_frame_alloc)
    ORVEX_BIND(AvUtil, av_frame_free)
    ORVEX_BIND(AvUtil, av_frame_unref)
    ORVEX_BIND(AvUtil, av_frame_get_buffer)
    ORVEX_BIND(AvUtil, av_frame_make_writable)
    ORVEX_BIND(AvUtil, av_samples_set_silence)
    ORVEX_BIND(AvUtil, av_hwdevice_ctx_create)
    ORVEX_BIND(AvUtil, av_hwdevice_ctx_alloc)
    ORVEX_BIND(AvUtil, av_hwdevice_ctx_init)
    ORVEX_BIND(AvUtil, av_hwframe_map)
    ORVEX_BIND(AvCodec, avcodec_send_packet)
    ORVEX_BIND(AvCodec, avcodec_receive_frame)
    ORVEX_BIND(AvCodec, avcodec_send_frame)
    ORVEX_BIND(AvCodec, avcodec_receive_packet)
    ORVEX_BIND(AvCodec, avcodec_flush_buffers)
    ORVEX_BIND(AvCodec, av_packet_rescale_ts)
    ORVEX_BIND(AvUtil, av_mallocz)
    ORVEX_BIND(AvUtil, av_free)
    ORVEX_BIND(AvUtil, av_channel_layout_default)
    ORVEX_BIND(AvUtil, av_channel_layout_uninit)
    ORVEX_BIND(AvUtil, av_log_set_callback)
    ORVEX_BIND(AvUtil, av_log_set_level)
    ORVEX_BIND(AvUtil, av_opt_set)
    ORVEX_BIND(AvUtil, av_opt_find)
    ORVEX_BIND(AvUtil, av_hwframe_ctx_alloc)
    ORVEX_BIND(AvUtil, av_hwframe_ctx_init)
    ORVEX_BIND(AvUtil, av_hwframe_get_buffer)
    ORVEX_BIND(AvUtil, av_hwframe_transfer_data)
    ORVEX_BIND(SwResample, swr_alloc_set_opts2)
    ORVEX_BIND(SwResample, swr_init)
    ORVEX_BIND(SwResample, swr_convert)
    ORVEX_BIND(SwResample, swr_get_delay)
    ORVEX_BIND(SwResample, swr_set_matrix)
    ORVEX_BIND(SwResample, swr_free)
    return OkMediaResult();
}

#undef ORVEX_BIND

// Unpacks major << 16 | minor << 8 | micro. For example 0x3C1F66 gives 0x3C = 60, 0x1F = 31 and
// 0x66 = 102, so the text is "60.31.102".
std::wstring VersionString(std::uint32_t value)
{
    return std::to_wstring(value >> 16) + L"." + std::to_wstring((value >> 8) & 0xFF) + L"." +
           std::to_wstring(value & 0xFF);
}

// Calls through the table, so it must run after BindFunctions has succeeded. It stops at the first
// library outside the accepted range and reports both versions in readable form.
MediaResult VerifyRuntimeVersions(const FunctionTable& table, const Packages::FfmpegRuntimePackage& package)
{
    const struct
    {
        const wchar_t* name;
        unsigned (*version)();
        std::uint32_t required;
    } libraries[] = {
        {L"avutil", table.avutil_version, package.avutilVersion},
        {L"avcodec", table.avcodec_version, package.avcodecVersion},
        {L"avformat", table.avformat_version, package.avformatVersion},
        {L"avdevice", table.avdevice_version, package.avdeviceVersion},
        {L"avfilter", table.avfilter_version, package.avfilterVersion},
        {L"swresample", table.swresample_version, package.swresampleVersion},
        {L"swscale", table.swscale_version, package.swscaleVersion},
    };
    for (const auto& library : libraries)
    {
        const std::uint32_t actual = library.version();
        if (!Detail::LibraryVersionSatisfies(actual, library.required))
        {
            return MakeMediaResult(MediaErrorCode::Unavailable, L"Locked FFmpeg library version mismatch.",
                                   std::wstring(library.name) + L" actual=" + VersionString(actual) + L" expected=" +
                                       VersionString(library.required));
        }
    }
    return OkMediaResult();
}

// Checks one staged file against its authenticated record, right before loading.
MediaResult VerifyPayloadFile(const fs::path& root, const Packages::LockedRuntimeBinary& binary)
{
    const fs::path file = root / binary.fileName;
    // Comes first because the size, digest and architecture below are compared with this record,
    // and those comparisons mean nothing if the record itself was not authenticated.
    if (!binary.authenticated)
    {
        return DependencyFailure(L"Media processing components could not be authenticated.", file, 0);
    }
    std::error_code error;
    // The error_code overload returns false on a filesystem error, so a file that cannot be
    // examined is reported as missing too.
    if (!fs::is_regular_file(file, error))
    {
        return DependencyFailure(L"Locked FFmpeg payload file is missing.", file, 0);
    }
    // Comparing sizes before hashing rejects a truncated or replaced file of another length
    // without reading its contents.
    const std::uintmax_t size = fs::file_size(file, error);
    if (error || size != binary.byteSize)
    {
        return MakeMediaResult(MediaErrorCode::Unavailable, L"Locked FFmpeg payload byte size mismatch.",
                               file.wstring());
    }
    std::vector<std::byte> digest;
    const Foundation::OperationResult hashed = Platform::Security::Sha256File(file, digest);
    // A SHA-256 digest is 32 bytes. Any other length is reported as a failed operation, distinct
    // from the mismatch below, where the hash was computed but differs.
    if (!hashed.succeeded || digest.size() != 32)
    {
        return MakeMediaResult(MediaErrorCode::OperationFailed, L"Locked FFmpeg payload could not be verified.",
                               file.wstring(), hashed.nativeError);
    }
    // The comparison is between texts, so the record has to hold its digest in upper-case
    // hexadecimal; the same digest in lower case would be refused.
    if (Core::Security::HexUpper(digest) != binary.sha256)
    {
        return MakeMediaResult(MediaErrorCode::Unavailable, L"Locked FFmpeg payload SHA-256 mismatch.", file.wstring());
    }
    const Foundation::NativeBinaryArchitecture architecture = Foundation::InspectNativeBinaryArchitecture(file);
    // A file reported as Multiple passes whatever architecture the record names; a file with a
    // single architecture must match the record exactly.
    if (architecture != Foundation::NativeBinaryArchitecture::Multiple && architecture != binary.architecture)
    {
        return MakeMediaResult(MediaErrorCode::Unavailable, L"Locked FFmpeg payload architecture mismatch.",
                               file.wstring());
    }
    return OkMediaResult();
}

// FFmpeg hands every message to an installed callback whatever the level set with
// av_log_set_level, so the callback itself keeps to the level of the last load.
std::atomic<int> ProtocolTraceLevel{AV_LOG_QUIET};

// Only the exact value "1" turns diagnostics on: "true", "01" or an unset variable leave them off.
// A standard exception while reading the variable also counts as off, so it cannot make Load fail.
bool BroadcastDiagnosticsEnabled()
{
    try
    {
        const std::optional<std::wstring> value = Foundation::ReadEnvironmentVariable(L"ORVEX_BROADCAST_DIAGNOSTICS");
        return value && *value == L"1";
    }
    catch (const std::exception&)
    {
        return false;
    }
}

} // namespace

// `modules` changes meaning during a load: while `shared` is null these handles are owned here,
// and once it is set they are borrowed copies that must not be released from here. `root` keeps
// the path as given; the canonical form serves only as the registry key.
struct FfmpegRuntimeState
{
    fs::path root;
    ModuleSet modules{};
    FunctionTable functions;
    std::shared_ptr<LoadedFfmpegModules> shared;
    bool keepMapped = false;
    bool loaded = false;
};

// Nothing is loaded or checked here, so a bad or empty root surfaces only when Load is called.
FfmpegRuntime::FfmpegRuntime(fs::path root) : state_(std::make_unique<FfmpegRuntimeState>())
{
    state_->root = std::move(root);
}

FfmpegRuntime::~FfmpegRuntime()
{
    Unload();
}

// Defaulted here, where FfmpegRuntimeState is a complete type. The source is left with a null
// `state_`, which is why the other members in this source test it before use.
FfmpegRuntime::FfmpegRuntime(FfmpegRuntime&& other) noexcept = default;

FfmpegRuntime& FfmpegRuntime::operator=(FfmpegRuntime&& other) noexcept
{
    // Without this test a self-move would unload the runtime's own libraries.
    if (this != &other)
    {
        Unload();
        state_ = std::move(other.state_);
    }
    return *this;
}

// A moved-from runtime yields an empty path. Otherwise the reference points into the state and
// lasts until this runtime is destroyed or assigned to.
const fs::path& FfmpegRuntime::Root() const
{
    static const fs::path empty;
    return state_ ? state_->root : empty;
}

bool FfmpegRuntime::Loaded() const noexcept
{
    return state_ && state_->loaded;
}

// The reference stays valid across Unload, but its slots turn null then. Function pointers copied
// out of the table get no such reset and must not be called once the set is released.
const FunctionTable& FfmpegRuntime::Functions() const
{
    static const FunctionTable empty;
    return state_ ? state_->functions : empty;
}

void FfmpegRuntime::Unload() noexcept
{
    if (!state_)
    {
        return;
    }
    // The flag and the table are reset before any library is released, so neither advertises
    // functions whose code may already be unmapped.
    state_->loaded = false;
    state_->functions = FunctionTable{};
    if (state_->shared)
    {
        // The handles belong to the shared set, so they are only forgotten here. Releasing them as
        // well would unload the libraries twice, possibly under another runtime still using them.
        state_->modules.fill(nullptr);
        state_->shared.reset();
    }
    else
    {
        // Reached with live handles when Load fails after opening the libraries but before sharing
        // them. On a runtime that never loaded, the handles are already null.
        FreeModules(state_->modules, state_->keepMapped);
    }
    state_->keepMapped = false;
}

MediaResult FfmpegRuntime::Load()
{
    if (!state_)
    {
        return DependencyFailure(L"Locked FFmpeg root directory is missing.", {}, 0);
    }
    FfmpegRuntimeState& state = *state_;
    if (state.loaded)
    {
        return OkMediaResult();
    }
    std::error_code error;
    // Canonicalising lets different spellings of one directory, such as "a/../b" and "b", find the
    // same registry entry. weakly_canonical accepts paths that do not exist, so existence is
    // tested separately further down.
    const fs::path canonicalRoot = state.root.empty() ? fs::path() : fs::weakly_canonical(state.root, error);
    if (state.root.empty() || error)
    {
        return DependencyFailure(L"Locked FFmpeg root directory is missing.", state.root, 0);
    }

    LoadedFfmpegModulesRegistry& registry = LoadedRuntimeModules();
    // Held until Load returns, including the hashing. A second thread loading the same root waits
    // and then joins the finished set; one loading a different root waits as well.
    std::lock_guard lock(registry.mutex);
    std::erase_if(registry.entries, [](const auto& entry) { return entry.second.expired(); });
    if (const auto found = registry.entries.find(canonicalRoot); found != registry.entries.end())
    {
        // The lock can still fail just after the purge, because Unload drops its share without
        // taking the registry mutex. Load then goes on to a full load.
        if (std::shared_ptr<LoadedFfmpegModules> shared = found->second.lock())
        {
            // Joining skips file verification, binding and version checks, which the first load of
            // this set has passed. It also leaves the log level alone, so a changed diagnostics
            // variable has no effect until a full load.
            state.modules = shared->modules;
            state.functions = shared->functions;
            state.shared = std::move(shared);
            state.loaded = true;
            return OkMediaResult();
        }
    }

    if (!fs::is_directory(state.root, error))
    {
        return DependencyFailure(L"Locked FFmpeg root directory is missing.", state.root, 0);
    }
    const Packages::FfmpegRuntimePackage& package = Packages::LockedFfmpegRuntimePackage();
    // Every record is verified before the first library is opened, because opening a library can
    // already run its initialisers.
    for (const Packages::LockedRuntimeBinary& binary : package.binaries)
    {
        if (MediaResult verified = VerifyPayloadFile(state.root, binary); verified.Failed())
        {
            return verified;
        }
    }

    const std::array<const fs::path*, LibraryCount> fileNames = {
        &package.avutilFileName,   &package.swresampleFileName, &package.swscaleFileName,  &package.avcodecFileName,
        &package.avformatFileName, &package.avfilterFileName,   &package.avdeviceFileName,
    };
    for (std::size_t i = 0; i < LibraryCount; ++i)
    {
        if (MediaResult loaded = LoadModule(state.root, *fileNames[i], state.modules[i]); loaded.Failed())
        {
            state.loaded = false;
            state.functions = FunctionTable{};
            // Releases whatever was opened before the failing library. Nothing has been pinned at
            // this point, so there is no reason yet to keep the set mapped.
            FreeModules(state.modules, false);
            return loaded;
        }
    }
    // The set unloads with its last runtime, but the system libraries it pulled in
    // (audio servers' client libraries among them) stay: some of them crash in their
    // initialiser when loaded again after an unload, which a process that starts and
    // stops many sessions would reach.
    state.keepMapped = !Foundation::PinDynamicModuleDependencies(state.modules).succeeded;
    // From here on a failure goes through Unload, which sees no shared set and releases the
    // handles itself, honouring the `keepMapped` value just computed.
    if (MediaResult bound = BindFunctions(state.modules, state.functions); bound.Failed())
    {
        Unload();
        return bound;
    }

    const int logLevel = BroadcastDiagnosticsEnabled() ? AV_LOG_ERROR : AV_LOG_QUIET;
    // Stored before the callback is installed, so the first message it receives is already
    // filtered by the new level.
    ProtocolTraceLevel.store(logLevel, std::memory_order_relaxed);
    state.functions.av_log_set_callback(&Detail::TraceProtocolFailure);
    state.functions.av_log_set_level(logLevel);

    if (MediaResult versions = VerifyRuntimeVersions(state.functions, package); versions.Failed())
    {
        Unload();
        return versions;
    }
    // A failure is a negative FFmpeg code, and the cast keeps its bits in the unsigned native
    // code: -5 is reported as 4294967291.
    if (const int network = state.functions.avformat_network_init(); network < 0)
    {
        Unload();
        return MakeMediaResult(MediaErrorCode::Unavailable, L"Locked FFmpeg network initialization failed.",
                               state.root.wstring(), static_cast<std::uint32_t>(network));
    }

    // The set is published only after every step has passed, so another runtime cannot join one
    // that is half bound or of the wrong version.
    auto shared = std::make_shared<LoadedFfmpegModules>();
    shared->modules = state.modules;
    shared->functions = state.functions;
    shared->keepMapped = state.keepMapped;
    state.shared = shared;
    registry.entries[canonicalRoot] = shared;
    state.loaded = true;
    return OkMediaResult();
}

MediaResult ResolveLockedFfmpegToolsRoot(const fs::path& payloadRoot, fs::path& toolsRoot)
{
    // Cleared first so that a failure does not leave an earlier path behind. `payloadRoot` must
    // therefore not refer to the same object. Only the folder's existence is tested here; its
    // files are checked by Load.
    toolsRoot.clear();
    const fs::path candidate = payloadRoot / Packages::LockedFfmpegRuntimePackage().folder;
    std::error_code error;
    if (fs::is_directory(candidate, error))
    {
        toolsRoot = candidate;
        return OkMediaResult();
    }
    return MakeLocalizedMediaResult(MediaErrorCode::Unavailable, L"native.bd6d5c2ab4f47a65");
}

const std::vector<FfmpegRuntimeBinary>& LockedFfmpegRuntimeBinaries()
{
    // Built once, on the first call, with initialisation that is safe across threads; later calls
    // return a reference to the same list.
    static const std::vector<FfmpegRuntimeBinary> binaries = []
    {
        std::vector<FfmpegRuntimeBinary> list;
        for (const Packages::LockedRuntimeBinary& binary : Packages::LockedFfmpegRuntimePackage().binaries)
        {
            list.push_back({Core::Paths::ToWideText(binary.fileName), binary.byteSize, binary.sha256});
        }
        return list;
    }();
    return binaries;
}

// Works with an unloaded table too: a null av_strerror, or a code it has no description for, falls
// back to the number, as in "FFmpeg error -99999".
std::wstring AvErrorDetail(const FunctionTable& table, int error)
{
    if (table.av_strerror != nullptr)
    {
        char buffer[256] = {};
        if (table.av_strerror(error, buffer, sizeof(buffer)) == 0)
        {
            return WidenAscii(buffer);
        }
    }
    return L"FFmpeg error " + std::to_wstring(error);
}

namespace Detail
{

bool LibraryVersionSatisfies(std::uint32_t actual, std::uint32_t required) noexcept
{
    // The packed form puts the major version in the high bits, so one integer comparison orders
    // whole versions. With 60.3.100 required, 60.31.102 passes, 60.2.200 is too old, and 61.0.0 is
    // newer but fails on its major version.
    return actual >= required && (actual >> 16) == (required >> 16);
}

void TraceProtocolFailure(void* /*context*/, int level, const char* format, std::va_list arguments)
{
    // Lower numbers are more severe in FFmpeg. With AV_LOG_ERROR stored, errors and the graver
    // fatal and panic levels pass; with AV_LOG_QUIET, which lies below all of them, ordinary
    // messages stop here.
    if (level > AV_LOG_ERROR || level > ProtocolTraceLevel.load(std::memory_order_relaxed) || format == nullptr)
    {
        return;
    }
    char text[2048] = {};
    std::va_list copy;
    // Formatting consumes an argument list, so it works on a copy and leaves the caller's list
    // usable. Text beyond 2047 characters is cut off, and a marker past that point is not found.
    va_copy(copy, arguments);
    std::vsnprintf(text, sizeof(text), format, copy);
    va_end(copy);

    // The first marker found wins, so specific ones come before general ones: "TLS handshake
    // failed" gives "handshake", not "tls". Matching is case-sensitive.
    static constexpr std::pair<std::string_view, const char*> Reasons[] = {
        {"NetStream.Publish.BadName", "publish-bad-name"},
        {"NetStream.Publish.Denied", "publish-denied"},
        {"certificate", "tls-certificate"},
        {"handshake", "handshake"},
        {"Connection refused", "connection-refused"},
        {"timed out", "timeout"},
        {"TLS", "tls"},
        {"Server error", "server-rejection"},
        {"Authentication", "authentication"},
        {"Input/output error", "io"},
    };
    const std::string_view message(text);
    const char* reason = "protocol-error";
    for (const auto& [marker, name] : Reasons)
    {
        if (message.find(marker) != std::string_view::npos)
        {
            reason = name;
            break;
        }
    }
    // Only the fixed reason name is written. The message itself stays out of the output, as it may
    // contain a stream address or key.
    std::fprintf(stderr, "[broadcast-protocol] reason=%s\n", reason);
    std::fflush(stderr);
}

} // namespace Detail

} // namespace Orvex::Native::Media
