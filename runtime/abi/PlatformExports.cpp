// Exports for the host's application shell that need no runtime: permissions,
// platform capability flags, the single instance, the default recording folder and
// file browser thumbnails; and the file browser's folder listings, which need one.

#include "orvex/runtime/platform.h"

#include "foundation/core/Export.h"
#include "foundation/platform/ApplicationFolders.h"
#include "foundation/platform/Permissions.h"
#include "foundation/platform/PlatformFeatures.h"
#include "foundation/platform/SingleApplicationInstance.h"
#include "foundation/text/Paths.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/abi/RuntimeStatus.h"
#include "runtime/abi/SnapshotDisposal.h"
#include "runtime/ops/CrashDumpService.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/FileBrowser.h"
#include "runtime/session/UiLocalization.h"

#include <atomic>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace Orvex::Native::Runtime
{

namespace
{

namespace Permissions = Platform::Permissions;

// The host writes this size into the record before a call. An exact match is required, so a host
// built with another layout is refused before anything is written to its memory.
constexpr std::uint32_t PermissionDescriptorSize = sizeof(OrvexRuntimePlatformPermissionDescriptor);
constexpr std::uint32_t FeatureCatalogSize = sizeof(OrvexRuntimePlatformFeatureCatalog);
// Marks platform refusals, so the host can tell them from bad arguments, which InvalidArgument
// reports without this category.
constexpr OrvexRuntimeErrorCategory PermissionCategory = ORVEX_RUNTIME_CATEGORY_PLATFORM_PERMISSION;

// Cleared by every successful activation poll, so that a host polling through a
// run of failures logs the failure once.
std::atomic<bool> activationFailureReported{false};

// Shared by the launch and the activation poll. It goes to the diagnostic log and not into a
// returned status, since both calls still report success.
const std::wstring ActivationFailureMessage =
    L"The application window could not be activated. Select it from the taskbar or dock.";

// For requests that are wrong in themselves, such as a null output or an unknown kind. Refusals by
// the platform go through PermissionRefusal instead.
OrvexRuntimeStatus InvalidArgument(std::wstring message)
{
    return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, std::move(message));
}

// A refusal by the platform: a warning the host can recover from.
OrvexRuntimeStatus PermissionRefusal(std::wstring message, std::uint32_t nativeError)
{
    return MakeStatus(ORVEX_RUNTIME_STATUS_FAILED, std::move(message), {}, nativeError, PermissionCategory,
                      ORVEX_RUNTIME_SEVERITY_WARNING, ORVEX_RUNTIME_RECOVERABILITY_RECOVERABLE);
}

// Relies on the permission constants forming one unbroken range from screen recording to
// accessibility. A kind added outside these two ends would be refused until the check is changed.
// It runs before a host number is cast to PermissionKind.
bool IsPermissionKind(std::uint32_t kind) noexcept
{
    return kind >= ORVEX_RUNTIME_PERMISSION_SCREEN_RECORDING && kind <= ORVEX_RUNTIME_PERMISSION_ACCESSIBILITY;
}

} // namespace

// Gives the host the upper bound for its index loop: with a count of 3, the indexes 0 to 2 can be
// passed to permission_get. Count and get each run their own query, so the index refers to the
// order that query returns.
OrvexRuntimeStatus orvex_runtime_platform_permission_get_count_implementation(std::uint32_t* count)
{
    if (count == nullptr)
    {
        return InvalidArgument(L"Platform permission count output is invalid.");
    }
    const auto permissions = Permissions::QueryPermissions(true);
    // Guards the narrowing below: a size that does not fit 32 bits would otherwise be cut to a
    // wrong, smaller count.
    if (permissions.size() > std::numeric_limits<std::uint32_t>::max())
    {
        return MakeStatus(ORVEX_RUNTIME_STATUS_FAILED, L"Platform permissions are unavailable.");
    }
    *count = static_cast<std::uint32_t>(permissions.size());
    return MakeStatus(ORVEX_RUNTIME_STATUS_SUCCESS, {});
}

OrvexRuntimeStatus
orvex_runtime_platform_permission_get_implementation(std::uint32_t index,
                                                     OrvexRuntimePlatformPermissionDescriptor* descriptor)
{
    // Only the size is read: the host disposes a descriptor before reusing it, and the
    // texts are written over whatever the record holds.
    if (descriptor == nullptr || descriptor->size != PermissionDescriptorSize)
    {
        return InvalidArgument(L"Platform permission output is invalid.");
    }
    const auto permissions = Permissions::QueryPermissions(true);
    // The index is tested against the list queried just now and not against a count the host got
    // earlier, so an index past the end yields NOT_FOUND instead of a read outside the list.
    if (index >= permissions.size())
    {
        return MakeStatus(ORVEX_RUNTIME_STATUS_NOT_FOUND, L"Platform permission was not found.");
    }
    const Permissions::PermissionDescriptor& permission = permissions[index];
    // Both texts are made before the descriptor is touched, so a failure in either leaves the
    // host's record as it was.
    OrvexRuntimeOwnedString displayName = MakeOwnedString(UiMessage(permission.displayNameKey));
    OrvexRuntimeOwnedString instruction = EmptyOwnedString();
    try
    {
        instruction = MakeOwnedString(UiMessage(permission.instructionKey));
    }
    catch (...)
    {
        // The owned string is a plain ABI record that nothing frees on its own, so the first text
        // must be released by hand when making the second one throws.
        DisposeOwnedString(displayName);
        throw;
    }
    // Made before the first field is written. What follows are plain assignments that cannot
    // throw, so the host never sees a half-filled descriptor.
    OrvexRuntimeStatus status = OkStatus();
    descriptor->kind = static_cast<std::uint32_t>(permission.kind);
    descriptor->state = static_cast<std::uint32_t>(permission.state);
    descriptor->requiredBeforeStartup = permission.requiredBeforeStartup ? 1u : 0u;
    descriptor->canRequest = permission.canRequest ? 1u : 0u;
    descriptor->canOpenSettings = permission.canOpenSettings ? 1u : 0u;
    descriptor->reserved0 = 0;
    descriptor->reserved1 = 0;
    // From here the descriptor owns both texts, and its dispose function releases them.
    descriptor->displayName = displayName;
    descriptor->instruction = instruction;
    return status;
}

void orvex_runtime_platform_permission_descriptor_dispose_implementation(
    OrvexRuntimePlatformPermissionDescriptor* descriptor)
{
    // This record's size field reads 0 after dispose: the host sets it before each get.
    DisposeRecordWithOwnedMembers(descriptor, 0, &OrvexRuntimePlatformPermissionDescriptor::displayName,
                                  &OrvexRuntimePlatformPermissionDescriptor::instruction);
}

// Answers whether startup may go on. A refusal is not an error here: the call succeeds and writes
// 0, and an error status means the question itself could not be answered.
OrvexRuntimeStatus orvex_runtime_platform_permissions_startup_satisfied_implementation(std::uint32_t* satisfied)
{
    if (satisfied == nullptr)
    {
        return InvalidArgument(L"Platform permission readiness output is invalid.");
    }
    bool ready = true;
    for (const auto& permission : Permissions::QueryPermissions(true))
    {
        // Only permissions marked as required can block. One that does not apply on this platform
        // counts as met, so one required and granted, one required and not applicable, and one
        // optional and not granted still give 1. An empty list gives 1 as well.
        if (permission.requiredBeforeStartup && permission.state != Permissions::PermissionState::NotApplicable &&
            permission.state != Permissions::PermissionState::Granted)
        {
            ready = false;
        }
    }
    *satisfied = ready ? 1u : 0u;
    return MakeStatus(ORVEX_RUNTIME_STATUS_SUCCESS, {});
}

// Accepts any known kind and passes an empty callback, so the returned status is the only answer
// the host gets. The variant for device use below reports the state through a callback.
OrvexRuntimeStatus orvex_runtime_platform_permission_request_implementation(std::uint32_t kind)
{
    if (!IsPermissionKind(kind))
    {
        return InvalidArgument(UiMessage(L"permission.request.invalid_request.RuntimeAbi.PrepareCoreSettingsView"));
    }
    const auto result = Permissions::RequestPermission(static_cast<Permissions::PermissionKind>(kind), {});
    if (!result.succeeded)
    {
        return PermissionRefusal(L"The requested permission was not granted.", result.nativeError);
    }
    return MakeStatus(ORVEX_RUNTIME_STATUS_SUCCESS, {});
}

// Limited to camera and microphone, the kinds requested when a device is about to be used. A
// success status says that the request was made; the resulting state is given to the callback, so
// the host must not read success as granted.
OrvexRuntimeStatus orvex_runtime_platform_permission_request_for_use_implementation(
    std::uint32_t kind, OrvexRuntimePlatformPermissionCallback callback, void* context)
{
    if ((kind != ORVEX_RUNTIME_PERMISSION_CAMERA && kind != ORVEX_RUNTIME_PERMISSION_MICROPHONE) || callback == nullptr)
    {
        return InvalidArgument(L"Platform permission request is invalid.");
    }
    // Callback and context are captured by value, so the function object stays usable after this
    // call has returned. The context is passed back untouched, and the host has to keep what it
    // points to alive until the callback has run.
    const Permissions::PermissionCallback deliver = [callback, context](Permissions::PermissionState state)
    { callback(context, static_cast<std::uint32_t>(state)); };
    const auto result = Permissions::RequestPermission(static_cast<Permissions::PermissionKind>(kind), deliver);
    if (!result.succeeded)
    {
        return PermissionRefusal(UiMessage(L"permission.device_use.request_failed"), result.nativeError);
    }
    return MakeStatus(ORVEX_RUNTIME_STATUS_SUCCESS, {});
}

// Checks the kind alone and not whether that permission offers a settings page; the descriptor's
// canOpenSettings tells the host that beforehand.
OrvexRuntimeStatus orvex_runtime_platform_permission_open_settings_implementation(std::uint32_t kind)
{
    if (!IsPermissionKind(kind))
    {
        return InvalidArgument(L"Platform permission settings request is invalid.");
    }
    const auto result = Permissions::OpenPermissionSettings(static_cast<Permissions::PermissionKind>(kind));
    if (!result.succeeded)
    {
        return PermissionRefusal(L"Permission settings could not be opened.", result.nativeError);
    }
    return MakeStatus(ORVEX_RUNTIME_STATUS_SUCCESS, {});
}

OrvexRuntimeStatus
orvex_runtime_platform_feature_catalog_get_implementation(OrvexRuntimePlatformFeatureCatalog* catalog)
{
    // The size field is the only part of the catalog that is read; all the flags are written over,
    // so the host need not clear them.
    if (catalog == nullptr || catalog->size != FeatureCatalogSize)
    {
        return InvalidArgument(L"Platform feature output is invalid.");
    }
    // Each capability becomes exactly 0 or 1, so the host can compare the fields as integers.
    const auto features = Platform::Features::QueryPlatformFeatureCatalog();
    catalog->windowCaptureExclusion = features.windowCaptureExclusion ? 1u : 0u;
    catalog->systemAudioDucking = features.systemAudioDucking ? 1u : 0u;
    catalog->flag3 = features.flag3 ? 1u : 0u;
    catalog->flag4 = features.flag4 ? 1u : 0u;
    catalog->flag5 = features.flag5 ? 1u : 0u;
    catalog->reserved = 0;
    // The display server offers no way to keep a window out of screen capture (the
    // window surface layer refuses every such request), so the host must not offer it.
    catalog->windowCaptureExclusion = 0;
    return OkStatus();
}

OrvexRuntimeStatus orvex_runtime_application_instance_acquire_implementation(std::uint32_t* primary)
{
    if (primary == nullptr)
    {
        return InvalidArgument(L"Invalid application launch request.");
    }
    *primary = 0;
    // The output already reads 0 at this point, so if acquiring throws, the host does not take
    // itself for the primary instance.
    const auto result = Platform::Foundation::AcquireApplicationInstance();
    *primary = result.primary ? 1u : 0u;
    // An unhandled activation is only logged. The launch itself was decided, so the primary flag
    // stands and the call succeeds.
    if (!result.activationHandled)
    {
        Ops::CrashDumpService::AppendDiagnosticEvent(L"Application", ActivationFailureMessage);
    }
    return MakeStatus(ORVEX_RUNTIME_STATUS_SUCCESS, {});
}

// Meant to be polled. A failed poll looks to the host like one without a request: the output stays
// 0 and the status is success, so one bad poll does not stop the polling.
OrvexRuntimeStatus orvex_runtime_application_activation_consume_implementation(std::uint32_t* activated)
{
    if (activated == nullptr)
    {
        return InvalidArgument(L"Invalid application activation request.");
    }
    *activated = 0;
    try
    {
        const bool requested = Platform::Foundation::ConsumeApplicationActivation();
        // Reached only when the call above did not throw, which arms the log again for the next
        // run of failures.
        activationFailureReported.store(false);
        *activated = requested ? 1u : 0u;
    }
    catch (const std::runtime_error&)
    {
        // The exchange sets the mark and returns its earlier value in one step, so only the first
        // failure of a run gets through. The sequence fail, fail, success, fail logs twice: at the
        // first and the last.
        if (!activationFailureReported.exchange(true))
        {
            Ops::CrashDumpService::AppendDiagnosticEvent(L"Application", ActivationFailureMessage);
        }
    }
    return MakeStatus(ORVEX_RUNTIME_STATUS_SUCCESS, {});
}

void orvex_runtime_application_instance_release_implementation()
{
    Platform::Foundation::ReleaseApplicationInstance();
}

// The output is emptied before the folder is resolved, so an exception leaves an empty string and
// not an old one. Emptying does not free earlier contents; the host disposes those before the
// call.
OrvexRuntimeStatus orvex_runtime_recording_default_folder_implementation(OrvexRuntimeOwnedString* folder)
{
    if (folder == nullptr)
    {
        return InvalidArgument(UiMessage(L"native.recording.defaultFolder.invalidRequest"));
    }
    *folder = EmptyOwnedString();
    *folder = MakeOwnedString(Core::Paths::ToWideText(Platform::Foundation::ResolveVideosDirectory()));
    return MakeStatus(ORVEX_RUNTIME_STATUS_SUCCESS, {});
}

// As with the default folder, the output is emptied first, so a path that yields no preview
// because of an exception leaves an empty buffer the host can still dispose.
OrvexRuntimeStatus orvex_runtime_file_browser_thumbnail_implementation(const char16_t* path, std::uint32_t size,
                                                                       OrvexRuntimeOwnedBuffer* thumbnail)
{
    if (thumbnail == nullptr)
    {
        return InvalidArgument(L"Preview is unavailable.");
    }
    *thumbnail = EmptyOwnedBuffer();
    const std::wstring file = Abi::FromAbiText(path);
    *thumbnail = MakeOwnedBuffer(FileBrowserThumbnail(file, size));
    return MakeStatus(ORVEX_RUNTIME_STATUS_SUCCESS, {});
}

// Checks the whole record before it is used. The pointers come first and the size next, as the
// other fields can be read only from a record of the right size. At most 200 seen paths are taken,
// and the array may be null only when their count is 0.
bool FileBrowserArgumentsFit(const OrvexRuntimeWorkspaceFileBrowserArgs* args, const OrvexRuntimeOwnedString* json)
{
    return args != nullptr && json != nullptr && args->size == sizeof(OrvexRuntimeWorkspaceFileBrowserArgs) &&
           args->kindFilter <= 4 && args->sortKey <= 3 && args->options <= 3 && args->operation <= 3 &&
           args->seenPathCount <= 200 && (args->seenPathCount == 0 || args->seenPaths != nullptr);
}

// Needs a runtime, as the session answers the query. The arguments are checked before the handle
// is resolved, and the output is emptied between the two, so an unresolved handle also leaves an
// empty string.
OrvexRuntimeStatus orvex_runtime_file_browser_query_implementation(OrvexRuntimeHandle runtime,
                                                                   const OrvexRuntimeWorkspaceFileBrowserArgs* args,
                                                                   OrvexRuntimeOwnedString* json)
{
    if (!FileBrowserArgumentsFit(args, json))
    {
        return InvalidArgument(L"File Browser options are invalid.");
    }
    *json = EmptyOwnedString();
    return WithResolvedRuntime(runtime,
                               [&](const std::shared_ptr<ApplicationSession>& session)
                               {
                                   FileBrowserQuery query;
                                   query.folder = Abi::FromAbiText(args->folder);
                                   query.search = Abi::FromAbiText(args->search);
                                   query.kindFilter = args->kindFilter;
                                   query.sortKey = args->sortKey;
                                   query.page = args->page;
                                   // Options is a set of two bits: 1 asks for descending order and
                                   // 2 for hidden entries, so 3 asks for both. The limit of 3 in
                                   // FileBrowserArgumentsFit keeps other bits out.
                                   query.descending = (args->options & 1u) != 0;
                                   query.includeHidden = (args->options & 2u) != 0;
                                   query.observerKey = Abi::FromAbiText(args->observerKey);
                                   // The count was limited to 200 above, and a null array comes
                                   // only with a count of 0, in which case the loop does not run.
                                   for (std::uint64_t i = 0; i < args->seenPathCount; ++i)
                                   {
                                       query.seenPaths.push_back(Abi::FromAbiText(args->seenPaths[i]));
                                   }
                                   std::wstring listing;
                                   // The listing is collected in a local string and handed over
                                   // only on success, so a failed query returns its own status
                                   // with an empty output.
                                   const RuntimeResult answered =
                                       session->QueryFileBrowser(query, args->operation, listing);
                                   if (answered.Failed())
                                   {
                                       return ToStatus(answered);
                                   }
                                   *json = MakeOwnedString(listing);
                                   return MakeStatus(ORVEX_RUNTIME_STATUS_SUCCESS, {});
                               });
}

} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;

// The exports from here on hold no logic of their own: each runs its implementation inside a
// guard, so an exception thrown there reaches the guard before it could reach the C caller.
extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_platform_permission_get_count(std::uint32_t* count)
{
    return GuardStatusExport([&] { return orvex_runtime_platform_permission_get_count_implementation(count); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_platform_permission_get(std::uint32_t index, OrvexRuntimePlatformPermissionDescriptor* descriptor)
{
    return GuardStatusExport([&] { return orvex_runtime_platform_permission_get_implementation(index, descriptor); });
}

// To be called once for each descriptor filled by permission_get, before the record is used again.
extern "C" ORVEX_EXPORT void
orvex_runtime_platform_permission_descriptor_dispose(OrvexRuntimePlatformPermissionDescriptor* descriptor)
{
    GuardVoidExport([&] { orvex_runtime_platform_permission_descriptor_dispose_implementation(descriptor); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_platform_permissions_startup_satisfied(std::uint32_t* satisfied)
{
    return GuardStatusExport(
        [&] { return orvex_runtime_platform_permissions_startup_satisfied_implementation(satisfied); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_platform_permission_request(std::uint32_t kind)
{
    return GuardStatusExport([&] { return orvex_runtime_platform_permission_request_implementation(kind); });
}

// The callback and context are handed on unchanged; the guard covers the request itself, not a
// callback that runs after this call has returned.
extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_platform_permission_request_for_use(
    std::uint32_t kind, OrvexRuntimePlatformPermissionCallback callback, void* context)
{
    return GuardStatusExport(
        [&] { return orvex_runtime_platform_permission_request_for_use_implementation(kind, callback, context); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_platform_permission_open_settings(std::uint32_t kind)
{
    return GuardStatusExport([&] { return orvex_runtime_platform_permission_open_settings_implementation(kind); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_platform_feature_catalog_get(OrvexRuntimePlatformFeatureCatalog* catalog)
{
    return GuardStatusExport([&] { return orvex_runtime_platform_feature_catalog_get_implementation(catalog); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_application_instance_acquire(std::uint32_t* primary)
{
    return GuardStatusExport([&] { return orvex_runtime_application_instance_acquire_implementation(primary); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_application_activation_consume(std::uint32_t* activated)
{
    return GuardStatusExport([&] { return orvex_runtime_application_activation_consume_implementation(activated); });
}

// Takes no arguments and returns no status, so the host can call it during shutdown without
// anything to check.
extern "C" ORVEX_EXPORT void orvex_runtime_application_instance_release(void)
{
    GuardVoidExport([] { orvex_runtime_application_instance_release_implementation(); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_recording_default_folder(OrvexRuntimeOwnedString* folder)
{
    return GuardStatusExport([&] { return orvex_runtime_recording_default_folder_implementation(folder); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_file_browser_thumbnail(const OrvexRuntimeChar16* path,
                                                                                std::uint32_t size,
                                                                                OrvexRuntimeOwnedBuffer* thumbnail)
{
    return GuardStatusExport([&]
                             { return orvex_runtime_file_browser_thumbnail_implementation(path, size, thumbnail); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_file_browser_query(
    OrvexRuntimeHandle runtime, const OrvexRuntimeWorkspaceFileBrowserArgs* args, OrvexRuntimeOwnedString* json)
{
    return GuardStatusExport([&] { return orvex_runtime_file_browser_query_implementation(runtime, args, json); });
}
