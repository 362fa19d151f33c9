// The layout exports: create, duplicate, rename, update, delete and activate layouts,
// layout packages, and the output profiles a layout feeds. Each checks its record,
// resolves the handle and makes one session call.

#include "orvex/runtime/core_edits.h"
#include "orvex/runtime/core_settings.h"

#include "foundation/core/Export.h"
#include "foundation/text/Paths.h"
#include "runtime/abi/DirectRenderSettingsArgs.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/abi/RuntimeStatus.h"
#include "runtime/core/catalogs/LayoutPresetCatalog.h"
#include "runtime/core/domain/LayoutRecords.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/UiLocalization.h"

#include <cstring>
#include <string>
#include <vector>

namespace Orvex::Native::Runtime
{

namespace
{

// Counted in UTF-16 units, not characters, so a character outside the basic plane uses two.
constexpr std::size_t kMaximumSelectionTextUnits = 512;

// Takes the message by value because callers pass both fixed literals and freshly localized
// strings; either way it is moved into the status.
OrvexRuntimeStatus ContractFailure(std::wstring message)
{
    return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, std::move(message));
}

// The null test must stay first, as the size is read through the pointer.
template <typename Record> bool HasSize(const Record* record) noexcept
{
    return record != nullptr && record->size == sizeof(Record);
}

// Runs the steps most exports here share. The caller has already worked out whether the record is
// valid, so the contract failure wins over a bad handle, and the callback may read the args
// without testing them again.
template <typename Call>
OrvexRuntimeStatus LayoutExport(OrvexRuntimeHandle handle, bool recordValid, const wchar_t* contractMessage,
                                Call&& call)
{
    if (!recordValid)
    {
        return ContractFailure(contractMessage);
    }
    return WithResolvedRuntime(handle, [&](const std::shared_ptr<ApplicationSession>& session)
                               { return ToStatus(call(*session)); });
}

std::wstring Text(const char16_t* text)
{
    return Abi::FromAbiText(text);
}

// The part of the check that create and update share. The id and collection id are missing on
// purpose: create adds the collection id and update adds the id. Preset and profile ids need only
// be non-null, so empty ones pass and go to the session. The size and frame rate must be non-zero
// even when the direct settings will replace them.
bool ValidLayoutRecord(const OrvexRuntimeCoreLayoutMutationArgs* args) noexcept
{
    return HasSize(args) && args->name != nullptr && args->width != 0 && args->height != 0 && args->frameRateNum != 0 &&
           args->frameRateDen != 0 && args->videoPresetId != nullptr && args->audioPresetId != nullptr &&
           args->codecProfileId != nullptr && args->videoColorProfileId != nullptr && args->resizePolicyId != nullptr;
}

// With the video section given, the direct settings decide the size and frame rate.
Core::LayoutRecord ToCoreLayoutRecord(const OrvexRuntimeCoreLayoutMutationArgs& args)
{
    Core::LayoutRecord layout;
    layout.id = Text(args.id);
    layout.collection_id = Text(args.collectionId);
    layout.name = Text(args.name);
    layout.layout_type = static_cast<std::int32_t>(args.layoutType);
    layout.width = args.width;
    layout.height = args.height;
    layout.frame_rate_num = static_cast<std::int32_t>(args.frameRateNum);
    layout.frame_rate_den = static_cast<std::int32_t>(args.frameRateDen);
    layout.video_preset_id = Text(args.videoPresetId);
    layout.audio_preset_id = Text(args.audioPresetId);
    layout.codec_profile_id = Text(args.codecProfileId);
    layout.video_color_profile_id = Text(args.videoColorProfileId);
    layout.resize_policy_id = Text(args.resizePolicyId);
    // Assigns only the DirectRenderSettings base part of the layout, so the fields set above stay
    // as they are.
    static_cast<Core::DirectRenderSettings&>(layout) = ToDirectRenderSettings(args.directRenderSettings);
    // Tests one bit of the mask, so other sections may be present as well. For example, a record
    // of 1920x1080 at 30000/1001 with direct video settings of 1280x720 at 60 becomes a 1280x720
    // layout at 60/1.
    if ((args.directRenderSettings.sections & Core::kDirectRenderVideoSection) != 0)
    {
        layout.width = args.directRenderSettings.width;
        layout.height = args.directRenderSettings.height;
        layout.frame_rate_num = static_cast<std::int32_t>(args.directRenderSettings.frameRate);
        // The direct settings hold the rate as a single number, so the denominator given in the
        // record must not survive here.
        layout.frame_rate_den = 1;
        // The host's layout type was given for the size just replaced, so it is worked out again
        // from the new one.
        layout.layout_type = static_cast<std::int32_t>(Core::InferLayoutType(layout.width, layout.height));
    }
    return layout;
}

// The text must not be null, because the length is found by reading up to the terminator. Empty
// text is refused; 512 units pass and 513 do not.
bool WithinSelectionLimit(const char16_t* text) noexcept
{
    const std::size_t units = std::char_traits<char16_t>::length(text);
    return units >= 1 && units <= kMaximumSelectionTextUnits;
}

} // namespace

OrvexRuntimeStatus orvex_runtime_core_create_layout_implementation(OrvexRuntimeHandle handle,
                                                                   const OrvexRuntimeCoreChildNameArgs* args)
{
    // Only null is refused here. An empty name or parent id is passed on, and the session's result
    // decides.
    const bool valid = HasSize(args) && args->parentId != nullptr && args->name != nullptr;
    return LayoutExport(handle, valid, L"Core layout create arguments did not match the E1 ABI contract.",
                        [&](ApplicationSession& session)
                        { return session.CreateCoreLayout(Text(args->parentId), Text(args->name)); });
}

OrvexRuntimeStatus
orvex_runtime_core_create_layout_configured_implementation(OrvexRuntimeHandle handle,
                                                           const OrvexRuntimeCoreLayoutMutationArgs* args)
{
    // The new layout's collection is required, while the id is not. The collection id reaches the
    // session twice, as an argument and inside the record.
    const bool valid = ValidLayoutRecord(args) && args->collectionId != nullptr;
    return LayoutExport(handle, valid, L"Core configured layout create arguments did not match the E1 ABI contract.",
                        [&](ApplicationSession& session)
                        { return session.CreateCoreLayout(Text(args->collectionId), ToCoreLayoutRecord(*args)); });
}

OrvexRuntimeStatus orvex_runtime_core_suggest_duplicate_layout_name_implementation(
    OrvexRuntimeHandle handle, const OrvexRuntimeCoreEntityIdArgs* args, OrvexRuntimeOwnedString* name)
{
    // Prepared before the validity check, so the host gets an empty record of the right size even
    // when the arguments are refused.
    if (name != nullptr)
    {
        std::memset(static_cast<void*>(name), 0, sizeof(*name));
        name->size = OwnedStringSize;
    }
    // The output pointer is part of the validity test, which is what allows the callback to write
    // through it.
    const bool valid = name != nullptr && HasSize(args) && args->id != nullptr;
    return LayoutExport(handle, valid, L"Core layout duplicate-name arguments did not match the E1 ABI contract.",
                        [&](ApplicationSession& session)
                        {
                            // The suggestion goes into a local string first, and the output is
                            // filled only on success; after a failure it is still the empty record
                            // prepared above.
                            std::wstring suggested;
                            RuntimeResult result = session.SuggestDuplicateCoreLayoutName(Text(args->id), suggested);
                            if (result.Succeeded())
                            {
                                *name = MakeOwnedString(suggested);
                            }
                            return result;
                        });
}

OrvexRuntimeStatus orvex_runtime_core_duplicate_layout_implementation(OrvexRuntimeHandle handle,
                                                                      const OrvexRuntimeCoreEntityNameArgs* args)
{
    // The name is the caller's own choice. It is passed on as given and is not compared with what
    // the suggestion export would return.
    const bool valid = HasSize(args) && args->id != nullptr && args->name != nullptr;
    return LayoutExport(handle, valid, L"Core layout duplicate arguments did not match the E1 ABI contract.",
                        [&](ApplicationSession& session)
                        { return session.DuplicateCoreLayout(Text(args->id), Text(args->name)); });
}

OrvexRuntimeStatus orvex_runtime_core_export_layout_package_implementation(OrvexRuntimeHandle handle,
                                                                           const OrvexRuntimeCoreEntityPathArgs* args)
{
    // Both the id and the path are required. The path arrives as text and is converted to a file
    // path only inside the callback, after the check and the handle.
    const bool valid = HasSize(args) && args->id != nullptr && args->path != nullptr;
    return LayoutExport(
        handle, valid, L"Core layout package export arguments did not match the E1 ABI contract.",
        [&](ApplicationSession& session)
        { return session.ExportCoreLayoutPackage(Text(args->id), Core::Paths::FromWideText(Text(args->path))); });
}

OrvexRuntimeStatus orvex_runtime_core_import_layout_package_implementation(OrvexRuntimeHandle handle,
                                                                           const OrvexRuntimeCoreEntityPathArgs* args,
                                                                           OrvexRuntimeOwnedString* layoutId)
{
    // Cleared ahead of the check, so a refused or failed import cannot leave an old string in the
    // output. Unlike the duplicate-name export, this one leaves the size at 0 until a string is
    // stored.
    if (layoutId != nullptr)
    {
        std::memset(static_cast<void*>(layoutId), 0, sizeof(*layoutId));
    }
    const bool valid = layoutId != nullptr && HasSize(args) && args->id != nullptr && args->path != nullptr;
    return LayoutExport(handle, valid, L"Core layout package import arguments did not match the E1 ABI contract.",
                        [&](ApplicationSession& session)
                        {
                            std::wstring imported;
                            RuntimeResult result = session.ImportCoreLayoutPackage(
                                Text(args->id), Core::Paths::FromWideText(Text(args->path)), imported);
                            // The host receives a layout id only when the import succeeded, so a
                            // filled output always goes with a good result from the session.
                            if (result.Succeeded())
                            {
                                *layoutId = MakeOwnedString(imported);
                            }
                            return result;
                        });
}

OrvexRuntimeStatus orvex_runtime_core_rename_layout_implementation(OrvexRuntimeHandle handle,
                                                                   const OrvexRuntimeCoreEntityNameArgs* args)
{
    const bool valid = HasSize(args) && args->id != nullptr && args->name != nullptr;
    return LayoutExport(handle, valid, L"Core layout rename arguments did not match the E1 ABI contract.",
                        [&](ApplicationSession& session)
                        { return session.RenameCoreLayout(Text(args->id), Text(args->name)); });
}

OrvexRuntimeStatus orvex_runtime_core_update_layout_implementation(OrvexRuntimeHandle handle,
                                                                   const OrvexRuntimeCoreLayoutMutationArgs* args)
{
    // An update sends the whole record, not a set of changes. To alter one field the host must
    // fill in all the others with their current values, since a missing one is refused or replaces
    // what was there.
    const bool valid = ValidLayoutRecord(args) && args->id != nullptr;
    return LayoutExport(handle, valid, L"Core layout update arguments did not match the E1 ABI contract.",
                        [&](ApplicationSession& session)
                        { return session.UpdateCoreLayout(ToCoreLayoutRecord(*args)); });
}

OrvexRuntimeStatus orvex_runtime_core_delete_layout_implementation(OrvexRuntimeHandle handle,
                                                                   const OrvexRuntimeCoreEntityIdArgs* args)
{
    const bool valid = HasSize(args) && args->id != nullptr;
    return LayoutExport(handle, valid, L"Core layout delete arguments did not match the E1 ABI contract.",
                        [&](ApplicationSession& session) { return session.DeleteCoreLayout(Text(args->id)); });
}

OrvexRuntimeStatus orvex_runtime_core_set_active_layout_implementation(OrvexRuntimeHandle handle,
                                                                       const OrvexRuntimeCoreEntityIdArgs* args)
{
    // The size check comes first in the chain, so the id is read only from a record whose layout
    // is known to match.
    const bool valid = HasSize(args) && args->id != nullptr;
    return LayoutExport(handle, valid, L"Core layout activation arguments did not match the E1 ABI contract.",
                        [&](ApplicationSession& session) { return session.SetActiveCoreLayout(Text(args->id)); });
}

// Sends a whole list of profiles for one layout. It does its own checks instead of using
// LayoutExport because the list has to be walked and copied before the session call, and a null
// entry has its own message.
OrvexRuntimeStatus orvex_runtime_core_set_layout_output_destinations_implementation(
    OrvexRuntimeHandle handle, const OrvexRuntimeCoreLayoutDestinationsMutationArgs* args)
{
    // A count of 0 may come with a null array and gives an empty list; a count above 0 needs the
    // array.
    if (!HasSize(args) || args->layoutId == nullptr ||
        (args->outputProfileCount != 0 && args->outputProfileIds == nullptr))
    {
        return ContractFailure(L"Core layout output destination arguments did not match the E1 ABI contract.");
    }
    // Goes through every entry before any is converted, so one null id refuses the whole list and
    // no partial list reaches the session.
    for (std::uint64_t index = 0; index < args->outputProfileCount; ++index)
    {
        if (args->outputProfileIds[index] == nullptr)
        {
            return ContractFailure(L"Core layout output destination profile id cannot be null.");
        }
    }
    std::vector<std::wstring> profileIds;
    profileIds.reserve(static_cast<std::size_t>(args->outputProfileCount));
    // Keeps the host's order and any duplicates.
    for (std::uint64_t index = 0; index < args->outputProfileCount; ++index)
    {
        profileIds.push_back(Text(args->outputProfileIds[index]));
    }
    // The 0 sets this call apart from the single-profile export below, which passes 1 or 2 to the
    // same session method. The collection id is left empty here, since this record is not asked
    // for one.
    return WithResolvedRuntime(
        handle, [&](const std::shared_ptr<ApplicationSession>& session)
        { return ToStatus(session->SetCoreLayoutOutputDestinations(Text(args->layoutId), profileIds, 0, {})); });
}

// Changes one profile of a layout through the same session method as the full list. Its ids must
// have text and stay within a length limit, which the full list export does not ask for.
OrvexRuntimeStatus orvex_runtime_core_set_layout_output_profile_selected_implementation(
    OrvexRuntimeHandle handle, const OrvexRuntimeCoreLayoutOutputProfileSelectionArgs* args)
{
    // The selected field must be exactly 0 or 1, so another non-zero number is refused and not
    // read as true.
    if (!HasSize(args) || args->collectionId == nullptr || args->layoutId == nullptr ||
        args->outputProfileId == nullptr || args->selected > 1)
    {
        return ContractFailure(UiMessage(L"automation.output.selection.unavailable.RuntimeAbi.ReadActiveWorkspaceIds"));
    }
    // Must come after the null checks above, because measuring the length reads through the
    // pointers.
    if (!WithinSelectionLimit(args->collectionId) || !WithinSelectionLimit(args->layoutId) ||
        !WithinSelectionLimit(args->outputProfileId))
    {
        return ContractFailure(
            UiMessage(L"automation.output.selection.unavailable.RuntimeAbi.ReadActiveWorkspaceIds2"));
    }
    const std::wstring collectionId = Text(args->collectionId);
    return WithResolvedRuntime(
        handle,
        [&](const std::shared_ptr<ApplicationSession>& session)
        {
            // Selected 1 is sent as 1 and selected 0 as 2. Passing the flag unchanged would turn a
            // deselection into 0, the value the full list export uses.
            return ToStatus(session->SetCoreLayoutOutputDestinations(
                Text(args->layoutId), {Text(args->outputProfileId)}, args->selected != 0 ? 1 : 2, collectionId));
        });
}

} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;

// Defines the exported function and forwards to the function of the same name with _implementation
// added, inside the guard. The parameter and argument lists are passed in parentheses so that
// their commas do not split the macro's arguments. For example, orvex_runtime_core_rename_layout
// with (runtime, args) calls orvex_runtime_core_rename_layout_implementation(runtime, args).
#define ORVEX_LAYOUT_EXPORT(name, parameters, arguments)                                                               \
    extern "C" ORVEX_EXPORT OrvexRuntimeStatus name parameters                                                         \
    {                                                                                                                  \
        return GuardStatusExport([&] { return name##_implementation arguments; });                                     \
    }

// Each entry needs its implementation defined above under the matching name, and the names in the
// argument list must be those of the parameter list. Functions with C linkage cannot be
// overloaded, so parameter types that differ from a declaration in the public headers stop the
// build instead of adding a second function.
ORVEX_LAYOUT_EXPORT(orvex_runtime_core_create_layout,
                    (OrvexRuntimeHandle runtime, const struct OrvexRuntimeCoreChildNameArgs* args), (runtime, args))
ORVEX_LAYOUT_EXPORT(orvex_runtime_core_create_layout_configured,
                    (OrvexRuntimeHandle runtime, const OrvexRuntimeCoreLayoutMutationArgs* args), (runtime, args))
ORVEX_LAYOUT_EXPORT(orvex_runtime_core_suggest_duplicate_layout_name,
                    (OrvexRuntimeHandle runtime, const OrvexRuntimeCoreEntityIdArgs* args,
                     OrvexRuntimeOwnedString* name),
                    (runtime, args, name))
ORVEX_LAYOUT_EXPORT(orvex_runtime_core_duplicate_layout,
                    (OrvexRuntimeHandle runtime, const OrvexRuntimeCoreEntityNameArgs* args), (runtime, args))
ORVEX_LAYOUT_EXPORT(orvex_runtime_core_export_layout_package,
                    (OrvexRuntimeHandle runtime, const OrvexRuntimeCoreEntityPathArgs* args), (runtime, args))
ORVEX_LAYOUT_EXPORT(orvex_runtime_core_import_layout_package,
                    (OrvexRuntimeHandle runtime, const OrvexRuntimeCoreEntityPathArgs* args,
                     OrvexRuntimeOwnedString* layoutId),
                    (runtime, args, layoutId))
ORVEX_LAYOUT_EXPORT(orvex_runtime_core_rename_layout,
                    (OrvexRuntimeHandle runtime, const OrvexRuntimeCoreEntityNameArgs* args), (runtime, args))
ORVEX_LAYOUT_EXPORT(orvex_runtime_core_update_layout,
                    (OrvexRuntimeHandle runtime, const OrvexRuntimeCoreLayoutMutationArgs* args), (runtime, args))
ORVEX_LAYOUT_EXPORT(orvex_runtime_core_delete_layout,
                    (OrvexRuntimeHandle runtime, const OrvexRuntimeCoreEntityIdArgs* args), (runtime, args))
ORVEX_LAYOUT_EXPORT(orvex_runtime_core_set_active_layout,
                    (OrvexRuntimeHandle runtime, const OrvexRuntimeCoreEntityIdArgs* args), (runtime, args))
ORVEX_LAYOUT_EXPORT(orvex_runtime_core_set_layout_output_destinations,
                    (OrvexRuntimeHandle runtime, const OrvexRuntimeCoreLayoutDestinationsMutationArgs* args),
                    (runtime, args))
ORVEX_LAYOUT_EXPORT(orvex_runtime_core_set_layout_output_profile_selected,
                    (OrvexRuntimeHandle runtime, const OrvexRuntimeCoreLayoutOutputProfileSelectionArgs* args),
                    (runtime, args))
