// The application settings exports: the settings view, a batch set, the settings
// dialog's save, protected settings and the service API keys. Each checks its
// record, resolves the handle and makes one session call.

#include "orvex/runtime/core_settings.h"

#include "foundation/core/Export.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/abi/RuntimeStatus.h"
#include "runtime/abi/SettingsMutationArgs.h"
#include "runtime/abi/WipedSecretText.h"
#include "runtime/abi/views/CoreSettingsView.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/UiLocalization.h"

#include <cstring>
#include <optional>
#include <string>

namespace Orvex::Native::Runtime
{

namespace
{

// A refusal made by the checks in this file carries the invalid argument code, while a status that
// comes back from the session call is returned with whatever code ToStatus gives it.
OrvexRuntimeStatus ContractFailure(std::wstring message)
{
    return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, std::move(message));
}

// The null test comes first because the later terms read through args. The size must match
// exactly, so a record built from a longer or shorter layout is refused. A settingCount of 0
// passes with or without a settings pointer, while a settingCount of 2 with a null pointer is
// refused.
bool ValidMutationRecord(const OrvexRuntimeCoreSettingsMutationArgs* args) noexcept
{
    return args != nullptr && args->size == sizeof(*args) && args->reserved1 == 0 &&
           (args->settingCount == 0 || args->settings != nullptr);
}

} // namespace

std::optional<OrvexRuntimeStatus> CopyCoreSettingMutations(const OrvexRuntimeCoreSettingMutationArg* elements,
                                                           std::uint64_t count,
                                                           std::vector<Core::SettingSnapshot>& settings)
{
    // A null list is acceptable only with a count of 0. The protected setting export relies on
    // this test, since it does not check its list before calling here.
    if (count != 0 && elements == nullptr)
    {
        return ContractFailure(L"Core setting argument list is null.");
    }
    // Anything the caller's vector held is dropped, so the result is the host's list alone. After
    // a refusal the vector keeps the elements copied before the bad one: if the second of three
    // fails, one entry remains. Callers must therefore drop the vector when a status comes back.
    settings.clear();
    settings.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t index = 0; index < count; ++index)
    {
        const OrvexRuntimeCoreSettingMutationArg& element = elements[index];
        // The size of each element is compared as well as that of the outer record, because
        // indexing the array is only right when host and runtime agree on the element's length. A
        // null key is refused, but an empty one passes this test.
        if (element.size != sizeof(OrvexRuntimeCoreSettingMutationArg) || element.key == nullptr)
        {
            return ContractFailure(L"Core setting arguments did not match the Runtime ABI contract.");
        }
        Core::SettingSnapshot setting;
        setting.key = Abi::FromAbiText(element.key);
        std::wstring text = Abi::FromAbiText(element.textValue);
        // The range is tested before the cast below, so the enum only ever receives 1 to 5. A kind
        // of 0, as in an element that was zeroed and never filled in, is refused, and so is 6.
        if (element.kind < 1 || element.kind > 5)
        {
            return ContractFailure(L"Core setting kind is not supported.");
        }
        setting.value.kind = static_cast<Core::SettingValueKind>(element.kind);
        // The boolean, integer, double and text fields are all copied whatever the kind is, so
        // only the kind tells a reader which of them carries meaning. A booleanValue other than 0
        // counts as true.
        setting.value.booleanValue = element.booleanValue != 0;
        setting.value.int64Value = element.int64Value;
        setting.value.doubleValue = element.doubleValue;
        setting.value.textValue = std::move(text);
        settings.push_back(std::move(setting));
    }
    return std::nullopt;
}

OrvexRuntimeStatus orvex_runtime_core_get_settings_snapshot_implementation(OrvexRuntimeHandle handle,
                                                                           OrvexRuntimeCoreSettingsSnapshot* snapshot)
{
    // The record must come in with its size set and a null owner. One still filled from an earlier
    // get has to go through the dispose export first, or its owner would be overwritten and lost.
    if (!IsEmptyRecordOfSize(snapshot))
    {
        return ContractFailure(L"Core settings snapshot output did not match the Runtime ABI contract.");
    }
    return WithResolvedRuntime(handle, [&](const std::shared_ptr<ApplicationSession>& session)
                               { return PrepareCoreSettingsView(*session, *snapshot); });
}

OrvexRuntimeStatus orvex_runtime_core_set_settings_implementation(OrvexRuntimeHandle handle,
                                                                  const OrvexRuntimeCoreSettingsMutationArgs* args)
{
    if (!ValidMutationRecord(args))
    {
        return ContractFailure(L"Core settings update arguments did not match the Runtime ABI contract.");
    }
    std::vector<Core::SettingSnapshot> settings;
    // The list is copied before the handle is resolved, so a bad element is reported even when the
    // handle is bad too, and no setting from a partly valid list reaches the session.
    if (std::optional<OrvexRuntimeStatus> refused =
            CopyCoreSettingMutations(args->settings, args->settingCount, settings))
    {
        return *refused;
    }
    // The vector is captured by reference and moved into the session call, so it must not be read
    // again after this point.
    return WithResolvedRuntime(handle, [&](const std::shared_ptr<ApplicationSession>& session)
                               { return ToStatus(session->SetCoreSettings(std::move(settings), {})); });
}

OrvexRuntimeStatus orvex_runtime_core_save_settings_implementation(OrvexRuntimeHandle handle,
                                                                   const OrvexRuntimeCoreSettingsMutationArgs* args,
                                                                   OrvexRuntimeSettingsSaveAction action,
                                                                   OrvexRuntimeSettingsSaveDisposition* disposition)
{
    // The output gets a defined value before any check, so a refused call or a failed save also
    // leaves SAVED here. The host has to look at the returned status before it reads the
    // disposition.
    if (disposition != nullptr)
    {
        *disposition = ORVEX_RUNTIME_SETTINGS_SAVED;
    }
    // The null test on disposition is repeated here because the block above only skips the write.
    // An action above SAVE_WITHOUT_RESTART, the highest one accepted, is refused before the
    // session can see it.
    if (disposition == nullptr || !ValidMutationRecord(args) || action > ORVEX_RUNTIME_SETTINGS_SAVE_WITHOUT_RESTART)
    {
        return ContractFailure(UiMessage(L"native.c6cc6f474dfe21e5"));
    }
    std::vector<Core::SettingSnapshot> settings;
    if (std::optional<OrvexRuntimeStatus> refused =
            CopyCoreSettingMutations(args->settings, args->settingCount, settings))
    {
        return *refused;
    }
    return WithResolvedRuntime(handle,
                               [&](const std::shared_ptr<ApplicationSession>& session)
                               {
                                   // The session reports through a local, which starts as SAVED in
                                   // case the call leaves it alone. The host's output is only
                                   // touched once the save has succeeded.
                                   std::uint32_t result = ORVEX_RUNTIME_SETTINGS_SAVED;
                                   RuntimeResult saved = session->SaveCoreSettings(settings, action, result);
                                   if (saved.Succeeded())
                                   {
                                       *disposition = result;
                                   }
                                   return ToStatus(saved);
                               });
}

OrvexRuntimeStatus
orvex_runtime_core_set_protected_setting_implementation(OrvexRuntimeHandle handle,
                                                        const OrvexRuntimeCoreProtectedSettingMutationArgs* args,
                                                        OrvexRuntimeOwnedString* secretId)
{
    // The output is put into its empty form before the arguments are checked, so every later
    // failure leaves the host with an empty string record rather than leftover bytes. Whatever the
    // record held before is overwritten, not released, so the host must have disposed of it
    // already.
    if (secretId != nullptr)
    {
        std::memset(static_cast<void*>(secretId), 0, sizeof(*secretId));
        // The size is written back after the clear, so even the empty record states its own
        // length.
        secretId->size = OwnedStringSize;
    }
    // Key, purpose and value must all be present, though an empty text still passes. The
    // accompanying settings list is not examined here; its null and element checks happen during
    // the copy below.
    if (secretId == nullptr || args == nullptr || args->size != sizeof(*args) || args->key == nullptr ||
        args->purpose == nullptr || args->value == nullptr || args->reserved1 != 0)
    {
        return ContractFailure(UiMessage(L"native.eefd4d8abb59fe42"));
    }
    return WithResolvedRuntime(handle,
                               [&](const std::shared_ptr<ApplicationSession>& session)
                               {
                                   // The list is copied after the handle is resolved, unlike in
                                   // the set and save exports. With both a bad handle and a bad
                                   // list, the handle's status is the one returned.
                                   std::vector<Core::SettingSnapshot> settings;
                                   if (std::optional<OrvexRuntimeStatus> refused =
                                           CopyCoreSettingMutations(args->settings, args->settingCount, settings))
                                   {
                                       return std::move(*refused);
                                   }
                                   const std::wstring key = Abi::FromAbiText(args->key);
                                   const std::wstring purpose = Abi::FromAbiText(args->purpose);
                                   // The plain value is kept in a WipedSecretText rather than an
                                   // ordinary string like key and purpose. Avoid copying
                                   // value.text into another string, which would outlive that
                                   // holder's handling of it.
                                   WipedSecretText value;
                                   value.text = Abi::FromAbiText(args->value);
                                   std::wstring stored;
                                   // The secret and the accompanying settings go to the session in
                                   // a single call. The session writes its answer into stored, and
                                   // that text, not the value passed in, is what the host receives
                                   // as secretId.
                                   RuntimeResult set =
                                       session->SetProtectedCoreSetting(key, purpose, value.text, stored, settings);
                                   if (set.Failed())
                                   {
                                       return ToStatus(set);
                                   }
                                   // The owned copy is complete before the host's record is
                                   // assigned, so an exception while making it leaves secretId in
                                   // the empty form written at the top.
                                   OrvexRuntimeOwnedString owned = MakeOwnedString(stored);
                                   *secretId = owned;
                                   return OkStatus();
                               });
}

OrvexRuntimeStatus orvex_runtime_core_set_api_keys_implementation(OrvexRuntimeHandle handle,
                                                                  const OrvexRuntimeApiKeySettingsArgs* args)
{
    // Neither key pointer is checked, because a null key is a valid way to leave that key out of
    // the call. A record with both keys null also passes.
    if (args == nullptr || args->size != sizeof(*args) || args->reserved1 != 0)
    {
        return ContractFailure(UiMessage(L"native.eefd4d8abb59fe42.RuntimeAbi.context1"));
    }
    return WithResolvedRuntime(handle,
                               [&](const std::shared_ptr<ApplicationSession>& session)
                               {
                                   // Both holders exist even when a key is left out, since the
                                   // call below takes the address of their text and needs them
                                   // alive until it returns.
                                   WipedSecretText giphy;
                                   WipedSecretText youtube;
                                   if (args->giphyKey != nullptr)
                                   {
                                       giphy.text = Abi::FromAbiText(args->giphyKey);
                                   }
                                   if (args->youtubeKey != nullptr)
                                   {
                                       youtube.text = Abi::FromAbiText(args->youtubeKey);
                                   }
                                   // The pointer tells an omitted key from an empty one. With a
                                   // null giphyKey and an empty youtubeKey, the session gets a
                                   // null pointer for the first and a pointer to an empty string
                                   // for the second. Testing text.empty() instead would merge the
                                   // two cases.
                                   return ToStatus(session->SetApiKeys(args->giphyKey ? &giphy.text : nullptr,
                                                                       args->youtubeKey ? &youtube.text : nullptr));
                               });
}

} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;

// The whole body, argument checks included, runs inside the guard, because even building a refusal
// message allocates and can throw, and a C caller has no means of handling a C++ exception.
extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_core_get_settings_snapshot(OrvexRuntimeHandle runtime, OrvexRuntimeCoreSettingsSnapshot* snapshot)
{
    return GuardStatusExport([&]
                             { return orvex_runtime_core_get_settings_snapshot_implementation(runtime, snapshot); });
}

extern "C" ORVEX_EXPORT void orvex_runtime_core_settings_snapshot_dispose(OrvexRuntimeCoreSettingsSnapshot* snapshot)
{
    // The owner type named here must be the one the get export allocated, because the record holds
    // it as an untyped pointer. Afterwards the owner is null and the size is restored, so a second
    // dispose frees nothing and the record can be passed to the get export again.
    GuardVoidExport([&] { DisposeOwnedRecord<OwnedCoreSettingsSnapshot>(snapshot); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_core_set_settings(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSettingsMutationArgs* args)
{
    return GuardStatusExport([&] { return orvex_runtime_core_set_settings_implementation(runtime, args); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_save_settings(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSettingsMutationArgs* args, OrvexRuntimeSettingsSaveAction action,
    OrvexRuntimeSettingsSaveDisposition* disposition)
{
    return GuardStatusExport(
        [&] { return orvex_runtime_core_save_settings_implementation(runtime, args, action, disposition); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_set_protected_setting(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreProtectedSettingMutationArgs* args,
    OrvexRuntimeOwnedString* secretId)
{
    return GuardStatusExport(
        [&] { return orvex_runtime_core_set_protected_setting_implementation(runtime, args, secretId); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_set_api_keys(OrvexRuntimeHandle runtime,
                                                                           const OrvexRuntimeApiKeySettingsArgs* args)
{
    return GuardStatusExport([&] { return orvex_runtime_core_set_api_keys_implementation(runtime, args); });
}
