#include "runtime/media/capture/camera/CameraNativeRuntime.h"
#include "foundation/platform/ApplicationFolders.h"
#include "foundation/platform/DynamicModules.h"
#include "foundation/text/Paths.h"
#include "foundation/text/TextEncoding.h"

#include <array>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace Orvex::Native::Media
{
namespace
{

namespace Platform = Orvex::Platform::Foundation;

// The library's own codes (its header documents them).
constexpr std::int32_t LibraryOk = 0;

// A snapshot larger than this is not a list the library could have meant.
constexpr std::uint64_t MaximumSnapshotCount = 16384;

struct ExportTable
{
    decltype(&orvex_camera_native_version) nativeVersion = nullptr;
    decltype(&orvex_camera_set_log_callback) setLogCallback = nullptr;
    decltype(&orvex_camera_provider_factory_create_default) providerFactoryCreateDefault = nullptr;
    decltype(&orvex_camera_enumerate_devices) enumerateDevices = nullptr;
    decltype(&orvex_camera_device_snapshot_dispose) deviceSnapshotDispose = nullptr;
    decltype(&orvex_camera_enumerate_formats) enumerateFormats = nullptr;
    decltype(&orvex_camera_capability_snapshot_dispose) capabilitySnapshotDispose = nullptr;
    decltype(&orvex_camera_session_create) sessionCreate = nullptr;
    decltype(&orvex_camera_session_destroy) sessionDestroy = nullptr;
    decltype(&orvex_camera_session_open) sessionOpen = nullptr;
    decltype(&orvex_camera_session_start) sessionStart = nullptr;
    decltype(&orvex_camera_session_stop) sessionStop = nullptr;
    decltype(&orvex_camera_session_close) sessionClose = nullptr;
    decltype(&orvex_camera_session_get_active_format) sessionGetActiveFormat = nullptr;
    decltype(&orvex_camera_session_set_gpu_frame_callback) sessionSetGpuFrameCallback = nullptr;
    decltype(&orvex_camera_session_get_diagnostics) sessionGetDiagnostics = nullptr;
    decltype(&orvex_camera_open_video_config) openVideoConfig = nullptr;
    decltype(&orvex_camera_open_crossbar_config) openCrossbarConfig = nullptr;
};

template <typename Function> void*& SlotOf(ExportTable& table, Function ExportTable::*member)
{
    return reinterpret_cast<void*&>(table.*member);
}

// Resolution order; every export is required.
using ExportSlot = void*& (*)(ExportTable&);

struct NamedExport
{
    const char* name;
    ExportSlot slot;
};

#define ORVEX_CAMERA_EXPORT(exportName, member)                                                                        \
    NamedExport                                                                                                        \
    {                                                                                                                  \
#exportName, [](ExportTable & table) -> void*& { return SlotOf(table, &ExportTable::member); }                 \
    }

const std::array<NamedExport, 18> RequiredExports = {
    ORVEX_CAMERA_EXPORT(orvex_camera_native_version, nativeVersion),
    ORVEX_CAMERA_EXPORT(orvex_camera_set_log_callback, setLogCallback),
    ORVEX_CAMERA_EXPORT(orvex_camera_provider_factory_create_default, providerFactoryCreateDefault),
    ORVEX_CAMERA_EXPORT(orvex_camera_enumerate_devices, enumerateDevices),
    ORVEX_CAMERA_EXPORT(orvex_camera_device_snapshot_dispose, deviceSnapshotDispose),
    ORVEX_CAMERA_EXPORT(orvex_camera_enumerate_formats, enumerateFormats),
    ORVEX_CAMERA_EXPORT(orvex_camera_capability_snapshot_dispose, capabilitySnapshotDispose),
    ORVEX_CAMERA_EXPORT(orvex_camera_session_create, sessionCreate),
    ORVEX_CAMERA_EXPORT(orvex_camera_session_destroy, sessionDestroy),
    ORVEX_CAMERA_EXPORT(orvex_camera_session_open, sessionOpen),
    ORVEX_CAMERA_EXPORT(orvex_camera_session_start, sessionStart),
    ORVEX_CAMERA_EXPORT(orvex_camera_session_stop, sessionStop),
    ORVEX_CAMERA_EXPORT(orvex_camera_session_close, sessionClose),
    ORVEX_CAMERA_EXPORT(orvex_camera_session_get_active_format, sessionGetActiveFormat),
    ORVEX_CAMERA_EXPORT(orvex_camera_session_set_gpu_frame_callback, sessionSetGpuFrameCallback),
    ORVEX_CAMERA_EXPORT(orvex_camera_session_get_diagnostics, sessionGetDiagnostics),
    ORVEX_CAMERA_EXPORT(orvex_camera_open_video_config, openVideoConfig),
    ORVEX_CAMERA_EXPORT(orvex_camera_open_crossbar_config, openCrossbarConfig),
};

#undef ORVEX_CAMERA_EXPORT

MediaResult DependencyFailure(std::wstring message, const std::filesystem::path& path, std::uint32_t nativeCode)
{
    return MakeMediaResult(MediaErrorCode::Unavailable, std::move(message), Core::Paths::ToWideText(path), nativeCode);
}

std::u16string ToLibraryText(std::wstring_view text)
{
    std::u16string converted;
    if (!Core::Text::TryWideToUtf16(text, converted))
    {
        throw std::invalid_argument("Camera text is not valid Unicode.");
    }
    return converted;
}

// A fixed-size library text up to its terminator (or the end of the array).
template <std::size_t Length> std::wstring FromLibraryText(const OrvexCameraChar16 (&text)[Length])
{
    std::size_t length = 0;
    while (length < Length && text[length] != 0)
    {
        ++length;
    }
    std::wstring converted;
    if (!Core::Text::TryUtf16ToWide(std::u16string_view(reinterpret_cast<const char16_t*>(text), length), converted))
    {
        throw std::invalid_argument("Camera text is not valid Unicode.");
    }
    return converted;
}

const OrvexCameraChar16* LibraryChars(const std::u16string& text)
{
    return reinterpret_cast<const OrvexCameraChar16*>(text.c_str());
}

bool Canceled(const CameraCancelFunction& cancel)
{
    return cancel && cancel();
}

// Disposes a snapshot on every path out of a scope, exceptions included.
template <typename Snapshot, typename Dispose> class SnapshotGuard
{
public:
    SnapshotGuard(Snapshot& snapshot, Dispose dispose) : snapshot_(snapshot), dispose_(dispose) {}
    ~SnapshotGuard() { dispose_(&snapshot_); }
    SnapshotGuard(const SnapshotGuard&) = delete;
    SnapshotGuard& operator=(const SnapshotGuard&) = delete;

private:
    Snapshot& snapshot_;
    Dispose dispose_;
};

} // namespace

struct CameraNativeRuntime::Implementation
{
    std::filesystem::path modulePath;
    Platform::DynamicModuleHandle module = nullptr;
    ExportTable exports;
    bool loaded = false;

    void Unload() noexcept
    {
        Platform::UnloadDynamicModule(module);
        module = nullptr;
        exports = ExportTable{};
        loaded = false;
    }

    std::wstring PathText() const { return Core::Paths::ToWideText(modulePath); }
};

std::wstring CameraNativeModuleFileName()
{
    std::wstring name = L"Orvex.Camera.Native";
    name.append(Platform::NativeModuleExtension());
    return name;
}

MediaResult CameraResult(std::int32_t code, std::wstring_view message, std::wstring_view detail)
{
    MediaErrorCode mapped = MediaErrorCode::OperationFailed;
    switch (code)
    {
    case 0:
        return OkMediaResult();
    case 1:
    case -2:
        mapped = MediaErrorCode::NotFound;
        break;
    case -1:
    case -6:
    case -7:
        mapped = MediaErrorCode::InvalidArgument;
        break;
    case -5:
        mapped = MediaErrorCode::Cancelled;
        break;
    default:
        break;
    }
    return MakeMediaResult(mapped, std::wstring(message), std::wstring(detail), static_cast<std::uint32_t>(code));
}

MediaResult ValidateCameraNativeModule(const std::filesystem::path& path)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (error || !std::filesystem::is_regular_file(status))
    {
        return DependencyFailure(L"Orvex Camera support is unavailable.", path,
                                 static_cast<std::uint32_t>(error.value()));
    }
    if (Core::Paths::ToWideText(path.filename()) != CameraNativeModuleFileName())
    {
        return DependencyFailure(L"Orvex Camera support is unavailable.", path, 0);
    }
    if (!Platform::IsNativeModuleArchitectureCompatible(path))
    {
        return DependencyFailure(L"Orvex Camera support does not match this application build.", path, 0);
    }
    return OkMediaResult();
}

MediaResult ResolveCameraNativeRuntimePath(const std::filesystem::path& root, std::filesystem::path& path)
{
    std::filesystem::path base;
    try
    {
        base = root.empty() ? Platform::ResolveRuntimePayloadRoot() : std::filesystem::absolute(root);
    }
    catch (const std::runtime_error&)
    {
        // A runtime whose own location cannot be named has no camera support either.
        return MakeLocalizedMediaResult(MediaErrorCode::Unavailable, L"native.2e6bbb21c99c8d93");
    }
    std::filesystem::path candidate = base / CameraNativeModuleFileName();
    if (ValidateCameraNativeModule(candidate).Failed())
    {
        return MakeLocalizedMediaResult(MediaErrorCode::Unavailable, L"native.2e6bbb21c99c8d93");
    }
    path = std::move(candidate);
    return OkMediaResult();
}

CameraNativeRuntimeProbe ProbeCameraNativeRuntime(const std::filesystem::path& path)
{
    CameraNativeRuntime binding(path);
    CameraNativeRuntimeProbe probe = binding.Probe();
    binding.Unload();
    return probe;
}

CameraNativeRuntime::CameraNativeRuntime(const std::filesystem::path& modulePath)
    : implementation_(std::make_unique<Implementation>())
{
    implementation_->modulePath = modulePath.empty() ? modulePath : std::filesystem::absolute(modulePath);
}

CameraNativeRuntime::~CameraNativeRuntime()
{
    if (implementation_)
    {
        implementation_->Unload();
    }
}

CameraNativeRuntime::CameraNativeRuntime(CameraNativeRuntime&& other) noexcept = default;

CameraNativeRuntime& CameraNativeRuntime::operator=(CameraNativeRuntime&& other) noexcept
{
    if (this != &other)
    {
        // The replaced binding's module would otherwise stay mapped with nobody to unload it.
        if (implementation_)
        {
            implementation_->Unload();
        }
        implementation_ = std::move(other.implementation_);
    }
    return *this;
}

bool CameraNativeRuntime::IsLoaded() const noexcept
{
    return implementation_ && implementation_->loaded;
}

std::filesystem::path CameraNativeRuntime::ModulePath() const
{
    return implementation_ ? implementation_->modulePath : std::filesystem::path{};
}

void CameraNativeRuntime::Unload() noexcept
{
    if (implementation_)
    {
        implementation_->Unload();
    }
}

MediaResult CameraNativeRuntime::Load()
{
    if (!implementation_)
    {
        return MakeMediaResult(MediaErrorCode::Unavailable, L"Orvex Camera support is unavailable.");
    }
    Implementation& self = *implementation_;
    if (self.loaded)
    {
        return OkMediaResult();
    }
    MediaResult valid = ValidateCameraNativeModule(self.modulePath);
    if (valid.Failed())
    {
        return valid;
    }
    Platform::DynamicModuleHandle module = nullptr;
    const Platform::OperationResult loaded = Platform::LoadDynamicModule(self.modulePath, module);
    if (!loaded.succeeded || module == nullptr)
    {
        return DependencyFailure(L"Failed to load Orvex Camera native module.", self.modulePath, loaded.nativeError);
    }
    ExportTable table;
    for (const NamedExport& entry : RequiredExports)
    {
        void* symbol = nullptr;
        const Platform::OperationResult resolved = Platform::ResolveDynamicModuleSymbol(module, entry.name, symbol);
        if (!resolved.succeeded || symbol == nullptr)
        {
            Platform::UnloadDynamicModule(module);
            std::wstring message = L"Orvex Camera native module is missing required export: ";
            for (const char* c = entry.name; *c != '\0'; ++c)
            {
                message.push_back(static_cast<wchar_t>(*c));
            }
            return DependencyFailure(std::move(message), self.modulePath, resolved.nativeError);
        }
        entry.slot(table) = symbol;
    }
    if (table.nativeVersion() != CameraNativeSupportedVersion)
    {
        Platform::UnloadDynamicModule(module);
        return DependencyFailure(L"Camera support does not match this application version.", self.modulePath, 0);
    }
    self.module = module;
    self.exports = table;
    self.loaded = true;
    return OkMediaResult();
}

CameraNativeRuntimeProbe CameraNativeRuntime::Probe()
{
    CameraNativeRuntimeProbe probe;
    probe.modulePath = ModulePath();
    probe.result = Load();
    if (probe.result.Failed())
    {
        return probe;
    }
    const ExportTable& exports = implementation_->exports;
    probe.version = exports.nativeVersion();
    OrvexCameraNativeProviderDescriptor descriptor{};
    const std::int32_t code = exports.providerFactoryCreateDefault(&descriptor);
    probe.result =
        CameraResult(code, L"Orvex Camera native provider descriptor query failed.", implementation_->PathText());
    if (probe.result.Succeeded())
    {
        probe.providerId = FromLibraryText(descriptor.providerId);
        probe.displayName = FromLibraryText(descriptor.displayName);
        probe.statusText = FromLibraryText(descriptor.statusText);
    }
    return probe;
}

MediaResult CameraNativeRuntime::EnumerateDevices(std::vector<CameraNativeDevice>& devices,
                                                  const CameraCancelFunction& cancel)
{
    devices.clear();
    if (Canceled(cancel))
    {
        return MakeLocalizedMediaResult(MediaErrorCode::Cancelled, L"camera.source.devices.canceled");
    }
    MediaResult loaded = Load();
    if (loaded.Failed())
    {
        return loaded;
    }
    const ExportTable& exports = implementation_->exports;
    OrvexCameraNativeDeviceSnapshot snapshot{};
    const std::int32_t code = exports.enumerateDevices(&snapshot);
    SnapshotGuard guard(snapshot, exports.deviceSnapshotDispose);
    MediaResult result = CameraResult(code, L"Camera devices could not be loaded.", implementation_->PathText());
    if (result.Failed())
    {
        return result;
    }
    if (snapshot.count > MaximumSnapshotCount || (snapshot.count != 0 && snapshot.items == nullptr))
    {
        return MakeMediaResult(MediaErrorCode::OperationFailed, L"Camera devices could not be loaded.");
    }
    std::vector<CameraNativeDevice> converted;
    converted.reserve(static_cast<std::size_t>(snapshot.count));
    for (std::uint64_t index = 0; index < snapshot.count; ++index)
    {
        const OrvexCameraNativeDeviceInfo& item = snapshot.items[index];
        converted.push_back(CameraNativeDevice{FromLibraryText(item.uniqueId), FromLibraryText(item.localizedName),
                                               item.isAppleDeviceScreen != 0});
    }
    devices = std::move(converted);
    return OkMediaResult();
}

MediaResult CameraNativeRuntime::EnumerateCapabilities(std::wstring_view deviceId,
                                                       std::vector<CameraNativeCapabilityRecord>& capabilities,
                                                       const CameraCancelFunction& cancel)
{
    capabilities.clear();
    if (deviceId.empty())
    {
        return MakeMediaResult(MediaErrorCode::InvalidArgument, L"Camera capability query requires a device id.");
    }
    if (Canceled(cancel))
    {
        return MakeLocalizedMediaResult(MediaErrorCode::Cancelled, L"camera.source.capabilities.canceled");
    }
    MediaResult loaded = Load();
    if (loaded.Failed())
    {
        return loaded;
    }
    const std::u16string id = ToLibraryText(deviceId);
    const ExportTable& exports = implementation_->exports;
    OrvexCameraNativeCapabilitySnapshot snapshot{};
    const std::int32_t code = exports.enumerateFormats(LibraryChars(id), &snapshot);
    SnapshotGuard guard(snapshot, exports.capabilitySnapshotDispose);
    MediaResult result = CameraResult(code, L"Camera formats could not be loaded.", deviceId);
    if (result.Failed())
    {
        return result;
    }
    if (snapshot.count > MaximumSnapshotCount || (snapshot.count != 0 && snapshot.items == nullptr))
    {
        return MakeMediaResult(MediaErrorCode::OperationFailed, L"Camera formats could not be loaded.");
    }
    std::vector<CameraNativeCapabilityRecord> converted;
    converted.reserve(static_cast<std::size_t>(snapshot.count));
    for (std::uint64_t index = 0; index < snapshot.count; ++index)
    {
        const OrvexCameraNativeCapability& item = snapshot.items[index];
        converted.push_back(
            CameraNativeCapabilityRecord{item.width, item.height, item.pixelKind, item.videoFormat, item.bitsPerPixel,
                                         item.stride, item.bottomUp, item.formatIndex, item.frameInterval100ns,
                                         FromLibraryText(item.fourCcText), FromLibraryText(item.sourceText)});
    }
    capabilities = std::move(converted);
    return OkMediaResult();
}

MediaResult CameraNativeRuntime::OpenVideoConfig(std::wstring_view deviceId, std::intptr_t value)
{
    if (deviceId.empty())
    {
        return MakeLocalizedMediaResult(MediaErrorCode::InvalidArgument, L"native.6074f7afd01753ee");
    }
    MediaResult loaded = Load();
    if (loaded.Failed())
    {
        return loaded;
    }
    const std::u16string id = ToLibraryText(deviceId);
    return CameraResult(implementation_->exports.openVideoConfig(LibraryChars(id), value),
                        L"Orvex Camera native video configuration page could not be opened.", deviceId);
}

MediaResult CameraNativeRuntime::OpenCrossbarConfig(std::wstring_view deviceId, std::intptr_t value)
{
    if (deviceId.empty())
    {
        return MakeLocalizedMediaResult(MediaErrorCode::InvalidArgument, L"native.f0d7e5e9d436e779");
    }
    MediaResult loaded = Load();
    if (loaded.Failed())
    {
        return loaded;
    }
    const std::u16string id = ToLibraryText(deviceId);
    return CameraResult(implementation_->exports.openCrossbarConfig(LibraryChars(id), value),
                        L"Orvex Camera native crossbar configuration page could not be opened.", deviceId);
}

MediaResult CameraNativeRuntime::CreateSession(OrvexCameraNativeSession*& session)
{
    session = nullptr;
    MediaResult loaded = Load();
    if (loaded.Failed())
    {
        return loaded;
    }
    return CameraResult(implementation_->exports.sessionCreate(&session),
                        L"Orvex Camera native session creation failed.", implementation_->PathText());
}

MediaResult CameraNativeRuntime::DestroySession(OrvexCameraNativeSession*& session)
{
    if (session == nullptr)
    {
        return OkMediaResult();
    }
    if (!IsLoaded())
    {
        return MakeLocalizedMediaResult(MediaErrorCode::OperationFailed, L"native.605b45e0a63c70fd");
    }
    const std::int32_t code = implementation_->exports.sessionDestroy(session);
    if (code == LibraryOk)
    {
        session = nullptr;
    }
    return CameraResult(code, L"Orvex Camera native session destruction failed.", implementation_->PathText());
}

MediaResult CameraNativeRuntime::OpenSession(OrvexCameraNativeSession* session, std::wstring_view deviceId,
                                             const OrvexCameraNativeRequest& request)
{
    if (session == nullptr || deviceId.empty())
    {
        return MakeLocalizedMediaResult(MediaErrorCode::InvalidArgument, L"native.dff559a511813e57");
    }
    MediaResult loaded = Load();
    if (loaded.Failed())
    {
        return loaded;
    }
    const std::u16string id = ToLibraryText(deviceId);
    return CameraResult(implementation_->exports.sessionOpen(session, LibraryChars(id), &request),
                        L"Orvex Camera native session open failed.", deviceId);
}

MediaResult CameraNativeRuntime::SetLogCallback(OrvexCameraLogCallback callback)
{
    MediaResult loaded = Load();
    if (loaded.Failed())
    {
        return loaded;
    }
    implementation_->exports.setLogCallback(callback);
    return OkMediaResult();
}

MediaResult CameraNativeRuntime::StartSession(OrvexCameraNativeSession* session)
{
    if (session == nullptr)
    {
        return MakeLocalizedMediaResult(MediaErrorCode::InvalidArgument, L"native.cc104357fae40177");
    }
    MediaResult loaded = Load();
    if (loaded.Failed())
    {
        return loaded;
    }
    return CameraResult(implementation_->exports.sessionStart(session), L"Orvex Camera native session start failed.",
                        implementation_->PathText());
}

MediaResult CameraNativeRuntime::StopSession(OrvexCameraNativeSession* session)
{
    if (session == nullptr || !IsLoaded())
    {
        return OkMediaResult();
    }
    return CameraResult(implementation_->exports.sessionStop(session), L"Orvex Camera native session stop failed.",
                        implementation_->PathText());
}

MediaResult CameraNativeRuntime::CloseSession(OrvexCameraNativeSession* session)
{
    if (session == nullptr || !IsLoaded())
    {
        return OkMediaResult();
    }
    return CameraResult(implementation_->exports.sessionClose(session), L"Orvex Camera native session close failed.",
                        implementation_->PathText());
}

MediaResult CameraNativeRuntime::GetActiveFormat(OrvexCameraNativeSession* session, OrvexCameraNativeCapability& format)
{
    if (session == nullptr)
    {
        return MakeLocalizedMediaResult(MediaErrorCode::InvalidArgument, L"native.29ffccf8218d9df0");
    }
    MediaResult loaded = Load();
    if (loaded.Failed())
    {
        return loaded;
    }
    return CameraResult(implementation_->exports.sessionGetActiveFormat(session, &format),
                        L"Orvex Camera native active-format query failed.", implementation_->PathText());
}

MediaResult CameraNativeRuntime::SetGpuFrameCallback(OrvexCameraNativeSession* session,
                                                     OrvexCameraNativeGpuFrameCallback callback, void* userData)
{
    if (session == nullptr)
    {
        return MakeLocalizedMediaResult(MediaErrorCode::InvalidArgument, L"native.83f2858634197b89");
    }
    MediaResult loaded = Load();
    if (loaded.Failed())
    {
        return loaded;
    }
    return CameraResult(implementation_->exports.sessionSetGpuFrameCallback(session, callback, userData),
                        L"Orvex Camera native GPU callback registration failed.", implementation_->PathText());
}

MediaResult CameraNativeRuntime::GetDiagnostics(OrvexCameraNativeSession* session,
                                                OrvexCameraNativeSessionDiagnostics& diagnostics)
{
    if (session == nullptr)
    {
        return MakeLocalizedMediaResult(MediaErrorCode::InvalidArgument, L"native.f278c709fc2fea81");
    }
    MediaResult loaded = Load();
    if (loaded.Failed())
    {
        return loaded;
    }
    return CameraResult(implementation_->exports.sessionGetDiagnostics(session, &diagnostics),
                        L"Orvex Camera native diagnostics query failed.", implementation_->PathText());
}

} // namespace Orvex::Native::Media
