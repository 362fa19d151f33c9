// The pictures the studio sends guests: the demanded host feeds published as display
// feed sources at their layout's format, and one preview session per host camera that a
// return feed or a demanded host card shows. Raw cameras are recognised by their id
// prefix alone; a host camera runs exactly while something guest-facing uses it.

#include "runtime/session/ApplicationSession.h"

#include "runtime/core/CoreSession.h"
#include "runtime/core/catalogs/LayoutPresetCatalog.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/graphics/GraphicsContracts.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/guest/GuestRecords.h"
#include "runtime/media/providers/SourceIdentityTexts.h"
#include "runtime/media/providers/SourceProviderRenderContext.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/PersistedAudioControls.h"
#include "runtime/session/RenderStateRefresh.h"
#include "runtime/session/UiLocalization.h"

#include <algorithm>
#include <optional>

namespace Orvex::Native::Runtime
{

namespace
{

namespace GuestArea = ::Orvex::Native::Guest;

// Each pass turns the current demand into two things: a full list of display feed publications for
// the graphics session, then the set of raw host cameras that need a preview binding. Cameras come
// from the return feed settings and from demanded host inputs; the ids collected in keep are
// handed to the sweep, which tears down the other raw camera bindings. The bindings live in the
// session-wide preview map, shared with ordinary source previews, so ownership is told by this id
// prefix alone. An id without it would not be swept here.
constexpr std::wstring_view kRawCameraPrefix = L"__orvex_guest_host_raw_camera__";
constexpr std::uint32_t kPreviewFeed = 1;
constexpr std::uint32_t kProgramFeed = 2;

RuntimeResult HostVideoFailure(std::wstring_view key)
{
    return MakeResult(RuntimeCode::InvalidArgument, UiMessage(key), DeriveCategory, ErrorSeverity::Error,
                      ErrorRecoverability::AbandonOperation);
}

bool IsRawCameraSourceId(std::wstring_view id) noexcept
{
    return id.starts_with(kRawCameraPrefix);
}

// Three of the colour profile's pixel formats travel under other codes in a feed
// publication, as the graphics session reads them.
OrvexRuntimePixelFormat PublishedPixelFormat(OrvexRuntimePixelFormat format) noexcept
{
    // Unlisted formats pass through unchanged: 8 becomes 10, while 10 stays 10.
    switch (format)
    {
    case 4: return 1;
    case 8: return 10;
    case 9: return 11;
    default: return format;
    }
}

std::uint32_t FeedCode(std::uint32_t kind) noexcept
{
    // Kind 2 stays 2, kind 1 becomes 4, and any other kind, 3 included, becomes 5. A new kind
    // would therefore share code 5 until it gets a case of its own.
    return kind == kProgramFeed ? 2u : kind == kPreviewFeed ? 4u : 5u;
}

// The definition is made up here and is not read from the domain snapshot, so the user's source
// settings have no effect on it. Only the id, the device and the name vary; the rest asks for the
// device's default resolution and rate and for no audio output.
Core::SourceDefinitionRecord RawCameraSource(const std::wstring& id, const std::wstring& cameraId,
                                             const std::wstring& displayName)
{
    Core::SourceDefinitionRecord source;
    source.id = id;
    source.source_type_value = static_cast<std::uint32_t>(Core::SourceType::Camera);
    source.provider_key = L"Camera";
    source.name = displayName.empty() ? std::wstring(L"Host Camera") : displayName;
    source.settings = {
        TextSourceSetting(L"deviceId", cameraId),
        TextSourceSetting(L"deviceName", {}),
        TextSourceSetting(L"resolutionFpsType", L"DeviceDefault"),
        TextSourceSetting(L"resolution", {}),
        Int64SourceSetting(L"width", 0),
        Int64SourceSetting(L"height", 0),
        TextSourceSetting(L"fps", {}),
        Int64SourceSetting(L"fpsNumerator", 0),
        Int64SourceSetting(L"fpsDenominator", 1),
        TextSourceSetting(L"videoFormat", L"Any"),
        TextSourceSetting(L"buffering", L"Auto"),
        BooleanSourceSetting(L"deactivateWhenNotShowing", false),
        BooleanSourceSetting(L"flipVertically", false),
        BooleanSourceSetting(L"autorotation", true),
        BooleanSourceSetting(L"hardwareDecode", false),
        TextSourceSetting(L"colourSpace", L"Default"),
        TextSourceSetting(L"colourRange", L"Default"),
        TextSourceSetting(L"audioOutputMode", L"None"),
        BooleanSourceSetting(L"useCustomAudioDevice", false),
        TextSourceSetting(L"audioDeviceId", {}),
        TextSourceSetting(L"audioDeviceName", {}),
        BooleanSourceSetting(L"manuallyDeactivated", false),
    };
    return source;
}

} // namespace

// Publishes the host feeds first and deals with cameras afterwards, so a feed failure returns
// before any camera is started or stopped. The paths that find no use for cameras still call the
// sweep with an empty set, because returning without it would leave cameras from an earlier pass
// running.
RuntimeResult ApplicationSession::SynchronizeGuestHostVideoSources(
    const Core::DomainSnapshot& domain, const SourceIdSet& demandedSourceIds,
    const std::map<std::wstring, Graphics::DisplayFeedDescriptor>& hostFeeds,
    const std::vector<GuestArea::GuestHostInputRecord>& hostInputs, const OrvexGpuDeviceIdentity& gpuDevice,
    std::uint64_t gpuDeviceRevision)
{
    // Without a graphics session nothing can be shown to guests, so this counts as success with no
    // cameras rather than as an error.
    if (!graphicsSession)
    {
        DestroyGuestHostRawCameraSourceBindings({});
        return RuntimeOk();
    }

    // Read for the first feed: most passes publish none.
    std::optional<std::vector<Core::LayoutPresetOptionRecord>> presets;
    std::vector<Graphics::GraphicsDisplayFeedSourcePublication> publications;
    publications.reserve(hostFeeds.size());
    for (const auto& [sourceId, descriptor] : hostFeeds)
    {
        const auto layout = std::find_if(domain.layouts.begin(), domain.layouts.end(),
                                         [&](const Core::LayoutRecord& candidate)
                                         { return candidate.id == descriptor.layoutId; });
        if (layout == domain.layouts.end())
        {
            // A feed of a deleted layout is simply no longer published.
            continue;
        }
        if (!presets)
        {
            presets = coreSession ? coreSession->LayoutPresetOptions() : std::vector<Core::LayoutPresetOptionRecord>{};
        }
        const std::optional<Core::LayoutPresetOptionRecord> preset = Core::ResolveRenderPreset(
            *presets, Core::LayoutPresetOptionKind::VideoColorProfile, layout->video_color_profile_id, *layout);
        // A missing or unusable colour profile ends the whole pass before the update below, so the
        // graphics session is not handed a partial list and keeps what it was last given.
        if (!preset)
        {
            return HostVideoFailure(L"native.d201f88208361c3e");
        }
        ResolvedLayoutRenderColorConfig color;
        if (ResolveLayoutRenderColorProfile(*preset, color).Failed())
        {
            return HostVideoFailure(L"native.ApplicationSession.60bc2e634619");
        }
        // The entry is added only once the lookups have succeeded, so the list holds no
        // half-filled publication. The reference is used up before the next emplace_back, which
        // could otherwise move the element.
        Graphics::GraphicsDisplayFeedSourcePublication& publication = publications.emplace_back();
        publication.sourceId = sourceId;
        publication.feed = descriptor;
        publication.displayKind = FeedCode(descriptor.kind);
        publication.width = layout->width;
        publication.height = layout->height;
        publication.pixelFormat = PublishedPixelFormat(color.pixelFormat);
        publication.colorSpace = color.colorSpace;
        publication.colorRange = color.colorRange;
        publication.transferFunction = color.transferFunction;
    }
    // Only graphics exceptions become a result here; another kind of exception would leave this
    // method.
    try
    {
        // Also when empty: feeds no longer demanded stop being published.
        graphicsSession->UpdateDisplayFeedSourcePublications(std::move(publications));
    }
    catch (const Graphics::GraphicsException& failure)
    {
        return GraphicsExceptionToRuntimeStatus(failure);
    }

    if (!sourceProviderCatalog)
    {
        DestroyGuestHostRawCameraSourceBindings({});
        return RuntimeOk();
    }

    // A set, so two return feeds that show the same camera ask for it once.
    std::set<std::wstring> returnCameras;
    if (coreSession)
    {
        // The three return feeds have their own mode and camera settings. One that cannot be read
        // is skipped without affecting the other two.
        for (std::uint32_t kind = 1; kind <= 3; ++kind)
        {
            std::wstring mode;
            std::wstring camera;
            if (ReadCoreTextSetting(*coreSession, GuestReturnFeedSettingKey(kind, L"videoFeedMode"), mode).Failed() ||
                ReadCoreTextSetting(*coreSession, GuestReturnFeedSettingKey(kind, L"cameraId"), camera).Failed())
            {
                continue;
            }
            camera = GuestArea::TrimGuestText(camera);
            // The id was trimmed above, so a camera setting of spaces only counts as no camera.
            if (TextEqualsInvariant(mode, L"camera") && !camera.empty())
            {
                returnCameras.insert(std::move(camera));
            }
        }
    }
    // One pass over each list: a demanded raw camera or a demanded camera grid.
    const bool camerasDemanded =
        std::any_of(demandedSourceIds.begin(), demandedSourceIds.end(),
                    [](const std::wstring& id) { return IsRawCameraSourceId(id); }) ||
        std::any_of(domain.source_definitions.begin(), domain.source_definitions.end(),
                    [&](const Core::SourceDefinitionRecord& source)
                    {
                        return source.source_type_value ==
                                   static_cast<std::uint32_t>(Core::SourceType::DynamicCameraGrid) &&
                               demandedSourceIds.contains(source.id);
                    });
    // This test only decides whether the pass can stop early. A demanded camera grid lets it go
    // on, but each host input is still checked against the demanded ids below.
    if (returnCameras.empty() && !camerasDemanded)
    {
        DestroyGuestHostRawCameraSourceBindings({});
        return RuntimeOk();
    }

    const auto activeLayout = std::find_if(domain.layouts.begin(), domain.layouts.end(),
                                           [](const Core::LayoutRecord& layout) { return layout.is_active; });
    // With no active layout the context is built from a null layout, so the pass still goes on.
    const Providers::SourceProviderRuntimeRenderContext context = SourceProviderRenderContextFromLayout(
        domain, activeLayout != domain.layouts.end() ? &*activeLayout : nullptr, gpuDevice, gpuDeviceRevision);

    // Serves twice: it stops a second start of the same camera within the pass, and it is the list
    // of bindings the sweep must spare.
    std::set<std::wstring> keep;
    // A camera is kept before it is started, so that a failed start is swept with the
    // rest of this pass's cameras rather than left behind.
    const auto ensureCamera = [&](const std::wstring& cameraId, const std::wstring& displayName) -> RuntimeResult
    {
        // A camera id that yields no source id is passed over as success, so one unset camera does
        // not fail the pass.
        const std::wstring id = GuestHostRawCameraSourceId(cameraId);
        if (id.empty() || keep.contains(id))
        {
            return RuntimeOk();
        }
        keep.insert(id);
        return EnsureSourceProviderPreviewRuntimeBindingNoRefresh(
            RawCameraSource(id, GuestArea::TrimGuestText(cameraId), displayName), context);
    };
    // Return feed cameras go first and so decide the name: if a return feed and a host input use
    // the same device, the binding is called "Host Camera", and the later request finds the id in
    // keep and does nothing.
    for (const std::wstring& camera : returnCameras)
    {
        if (RuntimeResult ensured = ensureCamera(camera, L"Host Camera"); ensured.Failed())
        {
            DestroyGuestHostRawCameraSourceBindings(keep);
            return ensured;
        }
    }
    for (const GuestArea::GuestHostInputRecord& input : hostInputs)
    {
        const std::wstring id = GuestHostRawCameraSourceId(input.cameraId);
        // A host input counts only when it is in camera mode, has a usable camera id and that
        // exact raw camera id is demanded. An input whose card is not demanded does not start its
        // camera here.
        if (!TextEqualsInvariant(input.videoFeedMode, L"camera") || id.empty() || !demandedSourceIds.contains(id))
        {
            continue;
        }
        if (RuntimeResult ensured = ensureCamera(input.cameraId, input.name.empty() ? std::wstring(L"Host") : input.name);
            ensured.Failed())
        {
            DestroyGuestHostRawCameraSourceBindings(keep);
            return ensured;
        }
    }
    // After a full pass keep holds the cameras still in use, so what this removes are raw cameras
    // that lost their last use since the pass before.
    DestroyGuestHostRawCameraSourceBindings(keep);
    return RuntimeOk();
}

// Moves the unwanted bindings out of the shared map first and tears them down afterwards. Bindings
// with other ids, those with an open preview and those in keep stay; an empty keep therefore still
// spares a camera whose preview is open.
void ApplicationSession::DestroyGuestHostRawCameraSourceBindings(const std::set<std::wstring>& keep) noexcept
{
    try
    {
        // The lifecycle lock is held to the end, teardown included, while the bindings lock covers
        // only the map. Code that needs both must take them in this order, or two threads could
        // block each other.
        std::lock_guard lifecycle(providerLifecycleMutex);
        std::vector<SourceProviderRuntimeBinding> gone;
        {
            std::lock_guard lock(bindingsMutex);
            for (auto entry = sourceProviderPreviewBindings.begin(); entry != sourceProviderPreviewBindings.end();)
            {
                const std::wstring& id = entry->first;
                if (!IsRawCameraSourceId(id) || openSourceProviderPreviews.contains(id) || keep.contains(id))
                {
                    ++entry;
                    continue;
                }
                // This must come before the erase: id refers to the key inside the map entry and
                // dangles once the entry is gone.
                NextPreviewBindingSequence(id);
                gone.push_back(std::move(entry->second));
                entry = sourceProviderPreviewBindings.erase(entry);
            }
        }
        // Runs after bindingsMutex is released, so a slow teardown does not hold up other users of
        // the map.
        for (SourceProviderRuntimeBinding& binding : gone)
        {
            TearDownPreviewBinding(binding);
        }
    }
    catch (...)
    {
    }
}

} // namespace Orvex::Native::Runtime
