// Sources placed in scenes through the exported interface: new ones with their first
// settings and a transform, a source's settings with one item's transform, and existing
// sources added to scenes once more.

#include "orvex/runtime/core_edits.h"

#include "foundation/core/Export.h"
#include "runtime/abi/CoreEditExportFrame.h"
#include "runtime/abi/CoreEditSourceSettings.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/core/domain/SceneItemRecords.h"
#include "runtime/session/ApplicationSessionEditsSourceSettings.h"

#include <optional>
#include <string>
#include <vector>

namespace Orvex::Native::Runtime
{

namespace
{

// Turns flat argument records from the C interface into session calls that place sources in scenes
// or change one source's settings together with an item's transform. Each exported function at the
// end enters GuardStatusExport and calls its implementation twin, which checks the record before
// anything else. The three functions that carry settings then go through RunWithSettings, which
// copies the array before CoreEdit::Run sees the handle; the two add functions hand their check
// result straight to CoreEdit::Run. Ids and names are converted inside the session callback. The
// constant is the exact transformSize that records with a transform must state.
constexpr std::uint32_t kTransformBlockSize = 48;

// A template because the records are separate types that merely share these five field names. The
// values are passed by position, so their order must match DomainTransform: x 10, y 20, sizeX 640,
// sizeY 360 and rotation 90 become {10, 20, 640, 360, 90}. Callers compare transformSize with
// kTransformBlockSize before they get here.
template <typename Record> Core::DomainTransform TransformOf(const Record& record) noexcept
{
    return {record.x, record.y, record.sizeX, record.sizeY, record.rotationDegrees};
}

bool SettingsPresent(const OrvexRuntimeCoreSourceSettingArg* settings, std::uint64_t count) noexcept
{
    // A null array is fine as long as nothing is announced: count 0 with null passes, count 3 with
    // null is refused. CopySourceSettingArgs tests this again, but failing here gives the caller
    // the message of the export it called.
    return count == 0 || settings != nullptr;
}

// The converted settings may hold a plain credential: wiped on every way out.
struct WipedSettings
{
    std::vector<Core::SourceSettingRecord> settings;
    WipedSettings() = default;
    // A copy would be a second set of the same texts with its own lifetime. Deleting the copy
    // operations also keeps the compiler from adding move operations, so the records stay in this
    // one object and are passed on by reference.
    WipedSettings(const WipedSettings&) = delete;
    WipedSettings& operator=(const WipedSettings&) = delete;
    ~WipedSettings() { WipeCredentialTexts(settings); }
};

// Copies the settings, wiped on every way out, and runs the edit with them.
template <typename Edit>
OrvexRuntimeStatus RunWithSettings(OrvexRuntimeHandle handle, const OrvexRuntimeCoreSourceSettingArg* settings,
                                   std::uint64_t count, Edit&& edit)
{
    // This local outlives the whole CoreEdit::Run call, so the reference given to `edit` is good
    // during the session call but must not be kept after it.
    WipedSettings copied;
    // The array is judged before the handle is used, so a call with both a bad setting and a bad
    // handle reports the bad setting.
    if (std::optional<OrvexRuntimeStatus> refused = CoreEdit::CopySourceSettingArgs(settings, count, copied.settings))
    {
        return std::move(*refused);
    }
    // The callers have already checked their record, so Run gets true and an empty message. Only
    // the session call can still be refused for its content.
    return CoreEdit::Run(handle, true, {}, [&](ApplicationSession& session) { return edit(session, copied.settings); });
}

} // namespace

OrvexRuntimeStatus orvex_runtime_core_create_source_in_scene_with_settings_implementation(
    OrvexRuntimeHandle handle, const OrvexRuntimeCoreSourceInSceneCreateSettingsArgs* args)
{
    // HasSize has to stay first: the && and || chain stops at the first failure, so no field is
    // read from a record that did not pass it. An empty text is not refused here, only a null
    // pointer.
    if (!CoreEdit::HasSize(args) || args->sceneId == nullptr || args->layoutId == nullptr ||
        args->sourceType == nullptr || args->name == nullptr || !SettingsPresent(args->settings, args->settingCount))
    {
        return CoreEdit::ContractFailure(
            L"Core scene source create-with-settings arguments did not match the B1 ABI contract.");
    }
    return RunWithSettings(handle, args->settings, args->settingCount,
                           [&](ApplicationSession& session, std::vector<Core::SourceSettingRecord>& settings)
                           {
                               const std::wstring sceneId = CoreEdit::Text(args->sceneId);
                               const std::wstring layoutId = CoreEdit::Text(args->layoutId);
                               const std::wstring sourceType = CoreEdit::Text(args->sourceType);
                               const std::wstring name = CoreEdit::Text(args->name);
                               // Any non-zero `enabled` counts as true, so 1 and 5 mean the same.
                               // The lambda reads `args` by reference, which means the host's
                               // record must stay unchanged until the export returns.
                               return session.CreateCoreSourceInSceneWithSettings(sceneId, layoutId, sourceType, name,
                                                                                  args->enabled != 0, settings);
                           });
}

OrvexRuntimeStatus orvex_runtime_core_create_source_in_scene_with_settings_and_transform_implementation(
    OrvexRuntimeHandle handle, const OrvexRuntimeCoreSourceInSceneCreateSettingsTransformArgs* args)
{
    // transformSize must be exactly 48; a record that says 40 or 56 is refused before any
    // coordinate is read, rather than having part of its transform used.
    if (!CoreEdit::HasSize(args) || args->sceneId == nullptr || args->layoutId == nullptr ||
        args->sourceType == nullptr || args->name == nullptr || args->transformSize != kTransformBlockSize ||
        !SettingsPresent(args->settings, args->settingCount))
    {
        return CoreEdit::ContractFailure(
            L"Core scene source create-with-settings-and-transform arguments did not match the B1 ABI contract.");
    }
    return RunWithSettings(
        handle, args->settings, args->settingCount,
        [&](ApplicationSession& session, std::vector<Core::SourceSettingRecord>& settings)
        {
            const std::wstring sceneId = CoreEdit::Text(args->sceneId);
            const std::wstring layoutId = CoreEdit::Text(args->layoutId);
            const std::wstring sourceType = CoreEdit::Text(args->sourceType);
            const std::wstring name = CoreEdit::Text(args->name);
            // The one optional text of this record: null becomes an empty string here, while a
            // null id, type or name was already refused above.
            const std::wstring previewIdentity =
                args->previewIdentity == nullptr ? std::wstring() : CoreEdit::Text(args->previewIdentity);
            // Settings, transform and preview identity go down in a single session call, so this
            // layer never has a created source that still waits for its transform.
            return session.CreateCoreSourceInSceneWithSettingsAndTransform(
                sceneId, layoutId, sourceType, name, args->enabled != 0, settings, TransformOf(*args), previewIdentity);
        });
}

OrvexRuntimeStatus orvex_runtime_core_set_source_settings_and_scene_item_transform_implementation(
    OrvexRuntimeHandle handle, const OrvexRuntimeCoreSourceSettingsSceneItemTransformArgs* args)
{
    // All four ids are required, since the settings belong to the source while the transform
    // belongs to one item in one scene of one layout. A settingCount of 0 still passes, and the
    // session then receives an empty list along with the transform.
    if (!CoreEdit::HasSize(args) || args->sourceId == nullptr || args->layoutId == nullptr ||
        args->sceneId == nullptr || args->sceneItemId == nullptr || args->transformSize != kTransformBlockSize ||
        !SettingsPresent(args->settings, args->settingCount))
    {
        return CoreEdit::ContractFailure(
            L"Core source settings/scene-item transform arguments did not match the B1 ABI contract.");
    }
    return RunWithSettings(handle, args->settings, args->settingCount,
                           [&](ApplicationSession& session, std::vector<Core::SourceSettingRecord>& settings)
                           {
                               const std::wstring sourceId = CoreEdit::Text(args->sourceId);
                               const std::wstring layoutId = CoreEdit::Text(args->layoutId);
                               const std::wstring sceneId = CoreEdit::Text(args->sceneId);
                               const std::wstring itemId = CoreEdit::Text(args->sceneItemId);
                               // The order is source, layout, scene, item, whereas the create and
                               // add calls pass the scene before the layout. All four are wide
                               // strings, so a swapped pair would compile without complaint.
                               return session.SetCoreSourceSettingsAndSceneItemTransform(
                                   sourceId, layoutId, sceneId, itemId, settings, TransformOf(*args));
                           });
}

OrvexRuntimeStatus
orvex_runtime_core_add_source_to_scene_implementation(OrvexRuntimeHandle handle,
                                                      const OrvexRuntimeCoreSceneItemSourceArgs* args)
{
    // The result is handed to CoreEdit::Run together with the message instead of being answered
    // here, because this record has no settings to copy first. The callback reads the ids without
    // further checks and relies on this test.
    const bool valid =
        CoreEdit::HasSize(args) && args->sceneId != nullptr && args->layoutId != nullptr && args->sourceId != nullptr;
    return CoreEdit::Run(handle, valid, L"Core scene source-add arguments did not match the E1 ABI contract.",
                         [&](ApplicationSession& session)
                         {
                             const std::wstring sceneId = CoreEdit::Text(args->sceneId);
                             const std::wstring layoutId = CoreEdit::Text(args->layoutId);
                             const std::wstring sourceId = CoreEdit::Text(args->sourceId);
                             return session.AddCoreSourceToScene(sceneId, layoutId, sourceId);
                         });
}

OrvexRuntimeStatus orvex_runtime_core_add_source_to_scene_configured_implementation(
    OrvexRuntimeHandle handle, const OrvexRuntimeCoreSceneItemSourceConfiguredArgs* args)
{
    // Asks for the same three ids as the plain add, plus the exact transform block size, because
    // this record also brings a transform and an enabled state.
    const bool valid = CoreEdit::HasSize(args) && args->sceneId != nullptr && args->layoutId != nullptr &&
                       args->sourceId != nullptr && args->transformSize == kTransformBlockSize;
    return CoreEdit::Run(handle, valid,
                         L"Core configured scene source-add arguments did not match the B1 ABI contract.",
                         [&](ApplicationSession& session)
                         {
                             const std::wstring sceneId = CoreEdit::Text(args->sceneId);
                             const std::wstring layoutId = CoreEdit::Text(args->layoutId);
                             const std::wstring sourceId = CoreEdit::Text(args->sourceId);
                             // The configured form passes the item's enabled state and transform
                             // in the same call that adds it, so the host need not follow up with
                             // separate edits.
                             return session.AddCoreSourceToSceneConfigured(sceneId, layoutId, sourceId,
                                                                           args->enabled != 0, TransformOf(*args));
                         });
}

} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;

// The checks, the text conversions and the session call all run inside the lambda. An exception
// such as the one an unpaired surrogate raises therefore reaches GuardStatusExport before it could
// cross the C boundary.
extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_create_source_in_scene_with_settings(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSourceInSceneCreateSettingsArgs* args)
{
    return GuardStatusExport(
        [&] { return orvex_runtime_core_create_source_in_scene_with_settings_implementation(runtime, args); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_create_source_in_scene_with_settings_and_transform(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSourceInSceneCreateSettingsTransformArgs* args)
{
    return GuardStatusExport(
        [&] {
            return orvex_runtime_core_create_source_in_scene_with_settings_and_transform_implementation(runtime, args);
        });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_set_source_settings_and_scene_item_transform(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSourceSettingsSceneItemTransformArgs* args)
{
    return GuardStatusExport(
        [&] { return orvex_runtime_core_set_source_settings_and_scene_item_transform_implementation(runtime, args); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_core_add_source_to_scene(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneItemSourceArgs* args)
{
    return GuardStatusExport([&] { return orvex_runtime_core_add_source_to_scene_implementation(runtime, args); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_add_source_to_scene_configured(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneItemSourceConfiguredArgs* args)
{
    return GuardStatusExport(
        [&] { return orvex_runtime_core_add_source_to_scene_configured_implementation(runtime, args); });
}
