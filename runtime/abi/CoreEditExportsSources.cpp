// Creating, renaming and regrouping sources outside any scene through the exported
// interface.

#include "orvex/runtime/core_edits.h"

#include "foundation/core/Export.h"
#include "runtime/abi/CoreEditExportFrame.h"
#include "runtime/abi/CoreEditSourceSettings.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/session/ApplicationSessionEditsSourceSettings.h"
#include "runtime/session/UiLocalization.h"

#include <vector>

namespace Orvex::Native::Runtime
{

// Turns C argument records into session calls that create, rename, regroup and configure sources.
// Each exported function wraps one implementation in GuardStatusExport, and each implementation
// gives CoreEdit::Run the handle and a lambda that makes the session call. Where the record has no
// settings array, its verdict goes into Run as a flag with a message. Where it has one, the array
// is first copied into a local vector and failures return early. The lambdas capture by reference
// and read args again, so the caller's record and strings must stay valid until Run returns.
OrvexRuntimeStatus orvex_runtime_core_create_source_implementation(OrvexRuntimeHandle handle,
                                                                   const OrvexRuntimeCoreSourceCreateArgs* args)
{
    const bool valid = CoreEdit::HasSize(args) && args->typeName != nullptr && args->name != nullptr;
    return CoreEdit::Run(handle, valid, L"Core source create arguments did not match the E1 ABI contract.",
                         [&](ApplicationSession& session)
                         {
                             const std::wstring typeName = CoreEdit::Text(args->typeName);
                             const std::wstring name = CoreEdit::Text(args->name);
                             return session.CreateCoreSource(typeName, name);
                         });
}

OrvexRuntimeStatus
orvex_runtime_core_create_source_with_settings_implementation(OrvexRuntimeHandle handle,
                                                              const OrvexRuntimeCoreSourceCreateSettingsArgs* args)
{
    // Tested with an early return instead of a flag for Run, because the array copy below reads
    // args before Run is reached.
    if (!CoreEdit::HasSize(args) || args->typeName == nullptr || args->name == nullptr)
    {
        return CoreEdit::ContractFailure(
            L"Core source create-with-settings arguments did not match the E1 ABI contract.");
    }
    // The array is judged before the handle, so a bad array is reported even when stale.
    std::vector<Core::SourceSettingRecord> settings;
    // The optional holds a status only if the array was refused. Without one, the code goes on
    // with the copied settings.
    if (std::optional<OrvexRuntimeStatus> refused =
            CoreEdit::CopySourceSettingArgs(args->settings, args->settingCount, settings))
    {
        return std::move(*refused);
    }
    // Record and array are already accepted, so the flag is a plain true and the message is empty.
    return CoreEdit::Run(handle, true, {},
                         [&](ApplicationSession& session)
                         {
                             const std::wstring typeName = CoreEdit::Text(args->typeName);
                             const std::wstring name = CoreEdit::Text(args->name);
                             // Any nonzero hiddenInMixer counts as true, so 1 and 2 have the same
                             // effect.
                             return session.CreateCoreSourceWithSettings(typeName, name, args->hiddenInMixer != 0,
                                                                         settings, {});
                         });
}

OrvexRuntimeStatus orvex_runtime_core_rename_source_implementation(OrvexRuntimeHandle handle,
                                                                   const OrvexRuntimeCoreEntityNameArgs* args)
{
    // The flags field is not looked at here, whereas the group-settings call, which takes the same
    // record type, requires it to be zero.
    const bool valid = CoreEdit::HasSize(args) && args->id != nullptr && args->name != nullptr;
    return CoreEdit::Run(handle, valid, L"Core source rename arguments did not match the E1 ABI contract.",
                         [&](ApplicationSession& session)
                         {
                             const std::wstring sourceId = CoreEdit::Text(args->id);
                             const std::wstring name = CoreEdit::Text(args->name);
                             return session.RenameCoreSource(sourceId, name);
                         });
}

// Sends a group's name and its single-active choice to the session in one call. A null name is
// refused, so a caller that wants to change only the choice still has to send a name.
OrvexRuntimeStatus orvex_runtime_core_set_source_group_settings_implementation(
    OrvexRuntimeHandle handle, const OrvexRuntimeCoreEntityNameArgs* args, std::uint32_t singleActiveSource)
{
    // The visibility value is judged before the record.
    if (singleActiveSource >= 2)
    {
        // Returns without touching args, so a value of 2 together with a null record gives this
        // message and not the one below.
        return CoreEdit::ContractFailure(UiMessage(L"native.RuntimeAbi.44c849079fd1"));
    }
    // A nonzero flags value makes the whole call invalid instead of being ignored.
    const bool valid = CoreEdit::HasSize(args) && args->id != nullptr && args->name != nullptr && args->flags == 0;
    return CoreEdit::Run(handle, valid, L"The group settings could not be saved. Try again.",
                         [&](ApplicationSession& session)
                         {
                             const std::wstring sourceId = CoreEdit::Text(args->id);
                             const std::wstring name = CoreEdit::Text(args->name);
                             // Values of 2 and above were turned away earlier, so this comparison
                             // yields false for 0 only.
                             return session.SetCoreSourceGroupSettings(sourceId, name, singleActiveSource == 1);
                         });
}

// Checks run in a fixed order: the record, the options, the array, and then the handle through
// Run. The first one that fails decides the status the caller sees.
OrvexRuntimeStatus orvex_runtime_core_set_source_settings_implementation(OrvexRuntimeHandle handle,
                                                                         const OrvexRuntimeCoreSourceSettingsArgs* args)
{
    // A null array is accepted with a count of 0 and refused with a count of 1 or more.
    if (!CoreEdit::HasSize(args) || args->sourceId == nullptr || (args->settingCount != 0 && args->settings == nullptr))
    {
        return CoreEdit::ContractFailure(L"Core source settings arguments did not match the B1 ABI contract.");
    }
    // Read once into a local, so the tests below and the lambda work on the same value.
    const std::uint32_t options = args->options;
    // The upper bound is the value with both flags set. The second half refuses TEXT_CONTENT_ONLY
    // without MERGE, which leaves three combinations of the two flags: neither, MERGE alone, or
    // both.
    if (options > (ORVEX_RUNTIME_CORE_SOURCE_SETTINGS_MERGE | ORVEX_RUNTIME_CORE_SOURCE_SETTINGS_TEXT_CONTENT_ONLY) ||
        ((options & ORVEX_RUNTIME_CORE_SOURCE_SETTINGS_TEXT_CONTENT_ONLY) != 0 &&
         (options & ORVEX_RUNTIME_CORE_SOURCE_SETTINGS_MERGE) == 0))
    {
        return CoreEdit::ContractFailure(L"Core source settings options are invalid.");
    }
    // Must stay declared ahead of wipe. Locals are destroyed in reverse order, so the wipe runs
    // while the vector still exists.
    std::vector<Core::SourceSettingRecord> settings;
    // The converted list may hold a plain credential: wiped on every way out.
    struct Wipe
    {
        // A reference, not a copy: the vector is still empty when wipe is built, and the
        // destructor has to see what the copy step adds later, including entries taken in before a
        // refusal.
        std::vector<Core::SourceSettingRecord>& settings;
        ~Wipe() { WipeCredentialTexts(settings); }
    } wipe{settings};
    if (std::optional<OrvexRuntimeStatus> refused =
            CoreEdit::CopySourceSettingArgs(args->settings, args->settingCount, settings))
    {
        return std::move(*refused);
    }
    // The lambda refers to the local vector, so it has to run before this function returns; after
    // that the list is wiped and gone.
    return CoreEdit::Run(handle, true, {},
                         [&](ApplicationSession& session)
                         {
                             const std::wstring sourceId = CoreEdit::Text(args->sourceId);
                             return session.SetCoreSourceSettings(
                                 sourceId, settings, (options & ORVEX_RUNTIME_CORE_SOURCE_SETTINGS_MERGE) != 0,
                                 (options & ORVEX_RUNTIME_CORE_SOURCE_SETTINGS_TEXT_CONTENT_ONLY) != 0, nullptr);
                         });
}

} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;

// Nothing in these wrappers runs outside the guard. Code added later belongs in the
// implementation, where it stays inside.
extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_core_create_source(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSourceCreateArgs* args)
{
    return GuardStatusExport([&] { return orvex_runtime_core_create_source_implementation(runtime, args); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_create_source_with_settings(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSourceCreateSettingsArgs* args)
{
    return GuardStatusExport([&]
                             { return orvex_runtime_core_create_source_with_settings_implementation(runtime, args); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_rename_source(OrvexRuntimeHandle runtime,
                                                                            const OrvexRuntimeCoreEntityNameArgs* args)
{
    return GuardStatusExport([&] { return orvex_runtime_core_rename_source_implementation(runtime, args); });
}

// The choice arrives as an integer, not a bool, so a 2 reaches the implementation unchanged and
// can be refused instead of collapsing to true.
extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_set_source_group_settings(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreEntityNameArgs* args, uint32_t singleActiveSource)
{
    return GuardStatusExport(
        [&] { return orvex_runtime_core_set_source_group_settings_implementation(runtime, args, singleActiveSource); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_core_set_source_settings(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSourceSettingsArgs* args)
{
    return GuardStatusExport([&] { return orvex_runtime_core_set_source_settings_implementation(runtime, args); });
}
