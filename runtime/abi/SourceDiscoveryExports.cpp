// The source discovery exports: NDI and OMT senders, the capture catalog and the camera
// configuration pages. Each checks its record before it resolves the runtime handle;
// a failed call leaves the caller's record as it was.

#include "runtime/abi/SourceDiscoveryExports.h"

#include "foundation/core/Export.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/abi/RuntimeStatus.h"
#include "runtime/abi/SnapshotDisposal.h"
#include "runtime/abi/views/RuntimeAbiTextScope.h"
#include "runtime/media/MediaResult.h"
#include "runtime/media/capture/CaptureCatalog.h"
#include "runtime/media/capture/camera/CameraNativeRuntime.h"
#include "runtime/media/ndi/NdiBridgeRuntime.h"
#include "runtime/media/ndi/OmtRuntime.h"
#include "runtime/media/ndi/RuntimeFileVerification.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/UiLocalization.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

namespace Orvex::Native::Runtime
{
namespace
{

constexpr std::uint32_t kLongestNdiTimeout = 30000;
constexpr std::uint32_t kShortestOmtTimeout = 1000;
constexpr std::uint32_t kLongestOmtTimeout = 30000;

struct OwnedNdiSourceDiscoverySnapshot
{
    RuntimeAbiTextOwner texts;
    std::vector<Media::NdiBridgeSource> sources;
    std::vector<OrvexRuntimeNdiSourceView> views;
};

struct OwnedOmtSourceDiscoverySnapshot
{
    RuntimeAbiTextOwner texts;
    std::vector<Media::OmtSource> sources;
    std::vector<OrvexRuntimeOmtSourceView> views;
};

struct OwnedCaptureCatalogSnapshot
{
    RuntimeAbiTextOwner texts;
    std::vector<Media::Capture::DisplayTargetDescriptor> displays;
    std::vector<Media::Capture::WindowTargetDescriptor> windows;
    std::vector<Media::Capture::CaptureMethodOption> displayMethods;
    std::vector<Media::Capture::CaptureMethodOption> windowMethods;
    std::vector<Media::Capture::CaptureMethodOption> matchPriorities;
    std::vector<OrvexRuntimeCaptureDisplayView> displayViews;
    std::vector<OrvexRuntimeCaptureWindowView> windowViews;
    std::vector<OrvexRuntimeCaptureMethodOptionView> displayMethodViews;
    std::vector<OrvexRuntimeCaptureMethodOptionView> windowMethodViews;
    std::vector<OrvexRuntimeCaptureMethodOptionView> matchPriorityViews;
};

OrvexRuntimeStatus FromMedia(const Media::MediaResult& result)
{
    if (result.Succeeded())
    {
        return OkStatus();
    }
    return MakeStatus(Media::ToRuntimeStatusCode(result.code), result.message, result.detail, result.nativeCode);
}

template <typename View> View SourceView(const std::wstring& name, const std::wstring& address)
{
    View view{};
    view.size = sizeof(View);
    view.name = MakeTextView(name);
    view.address = MakeTextView(address);
    return view;
}

// Fills the discovery record from an owner whose sources are in place.
template <typename Record, typename Owner> void FillDiscovery(Record& record, std::unique_ptr<Owner> owner)
{
    record = Record{};
    record.size = sizeof(Record);
    record.sources = owner->views.empty() ? nullptr : owner->views.data();
    record.count = owner->views.size();
    record.owner = owner.release();
}

std::vector<OrvexRuntimeCaptureMethodOptionView>
OptionViews(const std::vector<Media::Capture::CaptureMethodOption>& options)
{
    std::vector<OrvexRuntimeCaptureMethodOptionView> views;
    views.reserve(options.size());
    for (const Media::Capture::CaptureMethodOption& option : options)
    {
        OrvexRuntimeCaptureMethodOptionView view{};
        view.size = sizeof(view);
        view.value = option.value;
        view.id = MakeTextView(option.settingText);
        view.label = MakeTextView(option.label);
        view.available = option.available ? 1 : 0;
        view.detail = MakeTextView(option.detail);
        view.flags = option.flags;
        views.push_back(view);
    }
    return views;
}

template <typename View> const View* FirstOrNull(const std::vector<View>& views) noexcept
{
    return views.empty() ? nullptr : views.data();
}

bool IsPageRecord(const OrvexRuntimeCameraConfigPageArgs* args) noexcept
{
    return args != nullptr && args->size == sizeof(OrvexRuntimeCameraConfigPageArgs) && args->deviceId != nullptr &&
           args->reserved == 0;
}

enum class CameraPage
{
    Video,
    Crossbar,
};

OrvexRuntimeStatus OpenCameraPage(OrvexRuntimeHandle handle, const OrvexRuntimeCameraConfigPageArgs* args,
                                  CameraPage page)
{
    const bool video = page == CameraPage::Video;
    if (!IsPageRecord(args))
    {
        return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                          video ? L"Camera video configuration arguments did not match the C1-CAMERA ABI contract."
                                : L"Camera crossbar configuration arguments did not match the C1-CAMERA ABI contract.");
    }
    return WithResolvedRuntime(
        handle,
        [&](const std::shared_ptr<ApplicationSession>&)
        {
            std::filesystem::path library;
            Media::MediaResult result = Media::ResolveCameraNativeRuntimePath({}, library);
            if (result.Failed())
            {
                return FromMedia(result);
            }
            const std::wstring deviceId = Abi::FromAbiText(args->deviceId);
            Media::CameraNativeRuntime camera(library);
            result = video ? camera.OpenVideoConfig(deviceId, static_cast<std::intptr_t>(args->parentWindow))
                           : camera.OpenCrossbarConfig(deviceId, static_cast<std::intptr_t>(args->parentWindow));
            camera.Unload();
            return FromMedia(result);
        });
}

} // namespace

OrvexRuntimeStatus orvex_runtime_ndi_discover_sources_implementation(OrvexRuntimeHandle handle,
                                                                     const OrvexRuntimeNdiDiscoveryArgs* args,
                                                                     OrvexRuntimeNdiSourceDiscoverySnapshot* snapshot)
{
    if (args == nullptr || snapshot == nullptr || args->size != sizeof(OrvexRuntimeNdiDiscoveryArgs) ||
        snapshot->size != sizeof(OrvexRuntimeNdiSourceDiscoverySnapshot) ||
        args->timeoutMilliseconds > kLongestNdiTimeout)
    {
        return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                          L"NDI source discovery arguments did not match the N1 ABI contract.");
    }
    return WithResolvedRuntime(
        handle,
        [&](const std::shared_ptr<ApplicationSession>&)
        {
            std::filesystem::path bridge;
            std::filesystem::path runtime;
            if (const Media::MediaResult resolved =
                    Media::ResolveLockedNdiBridgeRuntimePathsOfThisProcess(bridge, runtime);
                resolved.Failed())
            {
                return FromMedia(resolved);
            }
            Media::NdiBridgeDiscoveryResult found;
            {
                // Loaded for this call only.
                Media::NdiBridgeRuntime ndi(bridge, runtime);
                found = ndi.DiscoverSources(static_cast<std::int32_t>(args->timeoutMilliseconds));
            }
            if (found.result.Failed())
            {
                return FromMedia(found.result);
            }
            auto owner = std::make_unique<OwnedNdiSourceDiscoverySnapshot>();
            owner->sources = std::move(found.sources);
            {
                const RuntimeAbiTextScope scope(owner->texts);
                owner->views.reserve(owner->sources.size());
                for (const Media::NdiBridgeSource& source : owner->sources)
                {
                    owner->views.push_back(
                        SourceView<OrvexRuntimeNdiSourceView>(source.sourceName, source.sourceUrl));
                }
            }
            FillDiscovery(*snapshot, std::move(owner));
            return OkStatus();
        });
}

OrvexRuntimeStatus orvex_runtime_omt_discover_sources_implementation(OrvexRuntimeHandle handle,
                                                                     const OrvexRuntimeOmtDiscoveryArgs* args,
                                                                     OrvexRuntimeOmtSourceDiscoverySnapshot* snapshot)
{
    if (args == nullptr || snapshot == nullptr || args->size != sizeof(OrvexRuntimeOmtDiscoveryArgs) ||
        snapshot->size != sizeof(OrvexRuntimeOmtSourceDiscoverySnapshot) ||
        args->timeoutMilliseconds < kShortestOmtTimeout || args->timeoutMilliseconds > kLongestOmtTimeout)
    {
        return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"OMT source discovery arguments were invalid.");
    }
    return WithResolvedRuntime(
        handle,
        [&](const std::shared_ptr<ApplicationSession>& session)
        {
            auto owner = std::make_unique<OwnedOmtSourceDiscoverySnapshot>();
            if (const RuntimeResult found =
                    session->DiscoverOmtSources(static_cast<std::int32_t>(args->timeoutMilliseconds), owner->sources);
                found.Failed())
            {
                return ToStatus(found);
            }
            {
                const RuntimeAbiTextScope scope(owner->texts);
                owner->views.reserve(owner->sources.size());
                for (const Media::OmtSource& source : owner->sources)
                {
                    owner->views.push_back(SourceView<OrvexRuntimeOmtSourceView>(source.name, source.address));
                }
            }
            FillDiscovery(*snapshot, std::move(owner));
            return OkStatus();
        });
}

OrvexRuntimeStatus PrepareCaptureCatalogView(OrvexRuntimeCaptureCatalogSnapshot& record)
{
    namespace Capture = Media::Capture;
    auto owner = std::make_unique<OwnedCaptureCatalogSnapshot>();
    owner->displays = Capture::CaptureCatalog::EnumerateDisplays();
    owner->windows = Capture::CaptureCatalog::EnumerateCapturableWindows();
    owner->displayMethods = Capture::DisplayCaptureMethodOptions();
    owner->windowMethods = Capture::WindowCaptureMethodOptions();
    owner->matchPriorities = Capture::WindowMatchPriorityOptions();
    const bool displayCapture = Capture::CaptureCatalog::IsDisplayCaptureAvailable();
    const bool processAudio = Capture::CaptureCatalog::IsProcessAudioCaptureAvailable();
    {
        const RuntimeAbiTextScope scope(owner->texts);
        for (const Capture::DisplayTargetDescriptor& display : owner->displays)
        {
            OrvexRuntimeCaptureDisplayView view{};
            view.size = sizeof(view);
            view.id = MakeTextView(display.id);
            view.nativeId = MakeTextView(display.nativeId);
            view.name = MakeTextView(display.displayName);
            view.x = display.x;
            view.y = display.y;
            view.width = static_cast<std::uint32_t>(std::max(display.width, 0));
            view.height = static_cast<std::uint32_t>(std::max(display.height, 0));
            view.isMain = display.isMain ? 1 : 0;
            owner->displayViews.push_back(view);
        }
        for (const Capture::WindowTargetDescriptor& window : owner->windows)
        {
            OrvexRuntimeCaptureWindowView view{};
            view.size = sizeof(view);
            view.windowNumber = window.nativeId;
            view.processId = window.processId;
            view.targetId = MakeTextView(window.nativeTargetText);
            view.title = MakeTextView(window.title);
            view.bundleId = MakeTextView(window.className);
            view.executable = MakeTextView(window.executableName);
            view.x = window.x;
            view.y = window.y;
            view.width = window.width;
            view.height = window.height;
            view.capturable = window.capturable ? 1 : 0;
            view.reservedValue = window.reservedValue;
            view.reservedText1 = MakeTextView(window.reservedText1);
            view.reservedText2 = MakeTextView(window.reservedText2);
            owner->windowViews.push_back(view);
        }
        owner->displayMethodViews = OptionViews(owner->displayMethods);
        owner->windowMethodViews = OptionViews(owner->windowMethods);
        owner->matchPriorityViews = OptionViews(owner->matchPriorities);
    }
    record = OrvexRuntimeCaptureCatalogSnapshot{};
    record.size = sizeof(record);
    record.displays = FirstOrNull(owner->displayViews);
    record.displayCount = owner->displayViews.size();
    record.windows = FirstOrNull(owner->windowViews);
    record.windowCount = owner->windowViews.size();
    record.displayCaptureAvailable = displayCapture ? 1 : 0;
    record.processAudioCaptureAvailable = processAudio ? 1 : 0;
    record.displayCaptureMethods = FirstOrNull(owner->displayMethodViews);
    record.displayCaptureMethodCount = owner->displayMethodViews.size();
    record.windowCaptureMethods = FirstOrNull(owner->windowMethodViews);
    record.windowCaptureMethodCount = owner->windowMethodViews.size();
    record.windowMatchPriorities = FirstOrNull(owner->matchPriorityViews);
    record.windowMatchPriorityCount = owner->matchPriorityViews.size();
    record.owner = owner.release();
    return OkStatus();
}

} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_ndi_discover_sources(
    OrvexRuntimeHandle runtime, const OrvexRuntimeNdiDiscoveryArgs* args, OrvexRuntimeNdiSourceDiscoverySnapshot* snapshot)
{
    return GuardStatusExport([&] { return orvex_runtime_ndi_discover_sources_implementation(runtime, args, snapshot); });
}

extern "C" ORVEX_EXPORT void
orvex_runtime_ndi_source_discovery_snapshot_dispose(OrvexRuntimeNdiSourceDiscoverySnapshot* snapshot)
{
    DisposeOwnedRecord<OwnedNdiSourceDiscoverySnapshot>(snapshot);
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_omt_discover_sources(
    OrvexRuntimeHandle runtime, const OrvexRuntimeOmtDiscoveryArgs* args, OrvexRuntimeOmtSourceDiscoverySnapshot* snapshot)
{
    return GuardStatusExport([&] { return orvex_runtime_omt_discover_sources_implementation(runtime, args, snapshot); });
}

extern "C" ORVEX_EXPORT void
orvex_runtime_omt_source_discovery_snapshot_dispose(OrvexRuntimeOmtSourceDiscoverySnapshot* snapshot)
{
    DisposeOwnedRecord<OwnedOmtSourceDiscoverySnapshot>(snapshot);
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_capture_get_catalog(OrvexRuntimeHandle runtime,
                                                                            OrvexRuntimeCaptureCatalogSnapshot* snapshot)
{
    return GuardStatusExport(
        [&]
        {
            if (snapshot == nullptr || snapshot->size != sizeof(OrvexRuntimeCaptureCatalogSnapshot))
            {
                return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                                  L"Capture catalog snapshot output did not match the C1-BASE-CAPTURE ABI contract.");
            }
            return WithResolvedRuntime(runtime, [&](const std::shared_ptr<ApplicationSession>&)
                                       { return PrepareCaptureCatalogView(*snapshot); });
        });
}

extern "C" ORVEX_EXPORT void orvex_runtime_capture_catalog_snapshot_dispose(OrvexRuntimeCaptureCatalogSnapshot* snapshot)
{
    DisposeOwnedRecord<OwnedCaptureCatalogSnapshot>(snapshot);
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_camera_open_video_config(OrvexRuntimeHandle runtime, const OrvexRuntimeCameraConfigPageArgs* args)
{
    return GuardStatusExport([&] { return OpenCameraPage(runtime, args, CameraPage::Video); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_camera_open_crossbar_config(OrvexRuntimeHandle runtime, const OrvexRuntimeCameraConfigPageArgs* args)
{
    return GuardStatusExport([&] { return OpenCameraPage(runtime, args, CameraPage::Crossbar); });
}
