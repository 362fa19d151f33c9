// Settings that travel outside the workspace through the exported interface: the
// presets of a motion template source as a CSV file, and the overrides a guest info
// template stores as one text. Nothing in the workspace changes.

#include "orvex/runtime/core_edits.h"

#include "foundation/core/Export.h"
#include "foundation/text/Paths.h"
#include "runtime/abi/CoreEditExportFrame.h"
#include "runtime/abi/CoreEditSourceSettings.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/abi/views/SourceSettingsView.h"
#include "runtime/core/accounts/GuestInfoTemplateOverrides.h"
#include "runtime/core/presets/MotionTemplatePresetCsv.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/UiLocalization.h"

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Orvex::Native::Runtime
{

namespace
{

// Moves source settings between the host and two outside forms, a preset CSV file and a single
// overrides text. The outgoing functions copy the host's array into records and give them to the
// core; the incoming ones let the core fill a heap object that HandOutSettings attaches to the
// host's snapshot. That object belongs to the snapshot until the dispose export at the end
// releases it. The session itself is not used in any callback, but the handle must still resolve.
// The test here lets a null array through only when its count is 0.
bool SettingsPresent(const OrvexRuntimeCoreSourceSettingArg* settings, std::uint64_t count) noexcept
{
    return count == 0 || settings != nullptr;
}

// The settings the core read, handed out in the snapshot; the snapshot is left as it
// was when the core refused.
template <typename Read> RuntimeResult HandOutSettings(OrvexRuntimeCoreSourceSettingsSnapshot& snapshot, Read&& read)
{
    // Held by a unique_ptr while the core reads, so a refusal or an exception frees the
    // half-filled object without the snapshot ever pointing at it.
    auto owner = std::make_unique<OwnedSourceSettings>();
    const Core::CoreResult result = read(owner->settings);
    if (result.Failed())
    {
        return CoreResultToRuntimeStatus(result);
    }
    // The view is filled while the unique_ptr still owns the object, so an exception in this step
    // would not leak it. The object has to outlive the snapshot's use, because it is what the
    // snapshot is filled from.
    PopulateSourceSettingsView(*owner, snapshot);
    // From here on nothing in this code frees the object by itself. The host must pass the
    // snapshot to orvex_runtime_core_source_settings_snapshot_dispose.
    snapshot.owner = owner.release();
    return RuntimeOk();
}

} // namespace

OrvexRuntimeStatus orvex_runtime_core_export_motion_template_source_presets_csv_implementation(
    OrvexRuntimeHandle handle, const OrvexRuntimeCoreSourceSettingsCsvArgs* args)
{
    if (!CoreEdit::HasSize(args) || args->path == nullptr || !SettingsPresent(args->settings, args->settingCount))
    {
        return CoreEdit::ContractFailure(
            L"Motion Template source preset CSV export arguments did not match the Runtime ABI contract.");
    }
    std::vector<Core::SourceSettingRecord> settings;
    // The array is copied before CoreEdit::Run gets the handle, so a wrong element is reported
    // first and no file is touched.
    if (std::optional<OrvexRuntimeStatus> refused =
            CoreEdit::CopySourceSettingArgs(args->settings, args->settingCount, settings))
    {
        return std::move(*refused);
    }
    // The callback ignores its session: the presets come from the host's array, not from the
    // workspace. Going through Run still ties the export to a handle that resolves.
    return CoreEdit::Run(handle, true, {},
                         [&](ApplicationSession&)
                         {
                             const std::filesystem::path path = Core::Paths::FromWideText(CoreEdit::Text(args->path));
                             return CoreResultToRuntimeStatus(
                                 Core::ExportMotionTemplateSourcePresetCsv(path, settings));
                         });
}

OrvexRuntimeStatus orvex_runtime_core_import_motion_template_source_presets_csv_implementation(
    OrvexRuntimeHandle handle, const OrvexRuntimeCoreSourceSettingsCsvImportArgs* args,
    OrvexRuntimeCoreSourceSettingsSnapshot* snapshot)
{
    // The snapshot is an output, yet its `size` is an input: the host must fill it in before the
    // call. Null is tested before `size` is read. Unlike the decode function below, nothing is
    // cleared, so after a failure the snapshot holds whatever the host put there.
    const bool valid =
        CoreEdit::HasSize(args) && snapshot != nullptr && args->path != nullptr && snapshot->size == sizeof(*snapshot);
    return CoreEdit::Run(
        handle, valid, L"Motion Template source preset CSV import arguments did not match the Runtime ABI contract.",
        [&](ApplicationSession&)
        {
            const std::filesystem::path path = Core::Paths::FromWideText(CoreEdit::Text(args->path));
            return HandOutSettings(*snapshot, [&](std::vector<Core::SourceSettingRecord>& settings)
                                   { return Core::ImportMotionTemplateSourcePresetCsv(path, settings); });
        });
}

OrvexRuntimeStatus orvex_runtime_core_encode_guest_info_template_overrides_implementation(
    OrvexRuntimeHandle handle, const OrvexRuntimeGuestInfoTemplateOverridesEncodeArgs* args,
    OrvexRuntimeOwnedString* overridesText)
{
    // Done before any check, so each refusal below leaves the host with an empty string record
    // instead of stale bytes. The old content is overwritten, not freed.
    if (overridesText != nullptr)
    {
        std::memset(static_cast<void*>(overridesText), 0, sizeof(*overridesText));
        // Must follow the memset, which has just zeroed this field as well.
        overridesText->size = sizeof(*overridesText);
    }
    // `reserved` has to be 0, so a host that leaves the field uninitialised is likely to be turned
    // away.
    const bool valid = CoreEdit::HasSize(args) && SettingsPresent(args->settings, args->settingCount) &&
                       overridesText != nullptr && args->reserved == 0;
    if (!valid)
    {
        return CoreEdit::ContractFailure(UiMessage(L"native.28897f4253a528a6"));
    }
    // Uses WithResolvedRuntime directly so that the settings are copied after the handle is
    // resolved. A bad handle therefore wins over a bad setting, the reverse of the CSV export
    // above.
    return WithResolvedRuntime(
        handle,
        [&](const std::shared_ptr<ApplicationSession>&) -> OrvexRuntimeStatus
        {
            // The array is read once the handle resolved.
            std::vector<Core::SourceSettingRecord> settings;
            if (std::optional<OrvexRuntimeStatus> refused =
                    CoreEdit::CopySourceSettingArgs(args->settings, args->settingCount, settings))
            {
                return std::move(*refused);
            }
            std::wstring text;
            // `text` reaches the host only when encoding succeeded; on failure the output stays
            // the empty record written at the start.
            if (const Core::CoreResult encoded = Core::EncodeGuestInfoTemplateOverrides(settings, text);
                encoded.Failed())
            {
                return ToStatus(CoreResultToRuntimeStatus(encoded));
            }
            *overridesText = MakeOwnedString(text);
            return OkStatus();
        });
}

OrvexRuntimeStatus orvex_runtime_core_decode_guest_info_template_overrides_implementation(
    OrvexRuntimeHandle handle, const OrvexRuntimeGuestInfoTemplateOverridesDecodeArgs* args,
    OrvexRuntimeCoreSourceSettingsSnapshot* snapshot)
{
    // Clears the three result fields but leaves `size` alone, because the host's value is compared
    // further down. After a refusal the snapshot has a count of 0 and no owner.
    if (snapshot != nullptr)
    {
        snapshot->items = nullptr;
        snapshot->count = 0;
        snapshot->owner = nullptr;
    }
    const bool valid = CoreEdit::HasSize(args) && args->overridesText != nullptr && snapshot != nullptr &&
                       args->reserved == 0 && snapshot->size == sizeof(*snapshot);
    return CoreEdit::Run(handle, valid, UiMessage(L"native.6086747b3fe7f1d1"),
                         [&](ApplicationSession&)
                         {
                             // The host's text is turned into a string of our own before decoding,
                             // and HandOutSettings touches the snapshot only if the decoder
                             // accepts it.
                             const std::wstring text = CoreEdit::Text(args->overridesText);
                             return HandOutSettings(
                                 *snapshot, [&](std::vector<Core::SourceSettingRecord>& settings)
                                 { return Core::DecodeGuestInfoTemplateOverridesAsSourceSettings(text, settings); });
                         });
}

} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_export_motion_template_source_presets_csv(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSourceSettingsCsvArgs* args)
{
    return GuardStatusExport(
        [&] { return orvex_runtime_core_export_motion_template_source_presets_csv_implementation(runtime, args); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_import_motion_template_source_presets_csv(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSourceSettingsCsvImportArgs* args,
    OrvexRuntimeCoreSourceSettingsSnapshot* settings)
{
    // The host's `settings` parameter is the snapshot of the implementation; only a successful
    // call gives it an owner that needs disposing.
    return GuardStatusExport(
        [&] {
            return orvex_runtime_core_import_motion_template_source_presets_csv_implementation(runtime, args, settings);
        });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_encode_guest_info_template_overrides(
    OrvexRuntimeHandle runtime, const OrvexRuntimeGuestInfoTemplateOverridesEncodeArgs* args,
    OrvexRuntimeOwnedString* overridesText)
{
    return GuardStatusExport(
        [&] {
            return orvex_runtime_core_encode_guest_info_template_overrides_implementation(runtime, args, overridesText);
        });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_decode_guest_info_template_overrides(
    OrvexRuntimeHandle runtime, const OrvexRuntimeGuestInfoTemplateOverridesDecodeArgs* args,
    OrvexRuntimeCoreSourceSettingsSnapshot* settings)
{
    return GuardStatusExport(
        [&]
        { return orvex_runtime_core_decode_guest_info_template_overrides_implementation(runtime, args, settings); });
}

extern "C" ORVEX_EXPORT void
orvex_runtime_core_source_settings_snapshot_dispose(OrvexRuntimeCoreSourceSettingsSnapshot* settings)
{
    // The type named here must be the one HandOutSettings created and released, since that is the
    // object the snapshot's owner refers to.
    DisposeOwnedRecord<OwnedSourceSettings>(settings);
}
