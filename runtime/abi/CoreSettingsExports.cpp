// The collection, workspace exchange, history and secret exports. Each is the same
// frame: outputs cleared, the record checked, the handle resolved, the texts
// converted, one session call, outputs written on success.

#include "orvex/runtime/core_settings.h"

#include "foundation/core/Export.h"
#include "foundation/text/Paths.h"
#include "runtime/abi/CollectionProfileArgs.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/abi/RuntimeStatus.h"
#include "runtime/core/domain/CollectionRecords.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/UiLocalization.h"

#include <cstring>
#include <string>

namespace Orvex::Native::Runtime
{

namespace
{

// Offers the collection, workspace file, undo and secret operations of the session as C functions.
// An exported function, written out or produced by the macro at the end, enters a guard and calls
// its implementation twin. That twin checks the host's record and passes the verdict, a message
// and a callback to CoreSettingsExport, which resolves the handle and makes the session call.
// Texts are converted inside the callback, after the check. Text results are built by
// MakeOwnedString and then belong to the host. The two functions for default flags need no handle
// and only combine bits.
OrvexRuntimeStatus ContractFailure(std::wstring message)
{
    return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, std::move(message));
}

// The frame of every export here: a failed record check answers the contract
// message without resolving the handle; otherwise `call` runs once on the resolved
// session and its result is the status.
template <typename Call>
OrvexRuntimeStatus CoreSettingsExport(OrvexRuntimeHandle handle, bool recordValid, const wchar_t* contractMessage,
                                      Call&& call)
{
    // Nothing of `call` runs for a bad record, so the callbacks below may read the record's
    // checked pointers without testing them again. The message becomes a string only on this path.
    if (!recordValid)
    {
        return ContractFailure(contractMessage);
    }
    // The session arrives as a shared pointer and is lent to `call` as a reference, good for this
    // call only. ToStatus turns the internal result into the form the host reads, so callbacks
    // return a RuntimeResult and never build a status themselves.
    return WithResolvedRuntime(handle, [&](const std::shared_ptr<ApplicationSession>& session)
                               { return ToStatus(call(*session)); });
}

// Compares for equality, not for a minimum: if the record has 32 bytes here, a host that states 24
// or 40 is refused, because its field layout may differ. Null is tested first, so this can open
// each condition and protect the field reads after it.
template <typename Record> bool HasSize(const Record* record) noexcept
{
    return record != nullptr && record->size == sizeof(Record);
}

// Used inside callbacks, so it runs after the record check and the handle. The result is a
// separate string, independent of the host's buffer.
std::wstring Text(const char16_t* text)
{
    return Abi::FromAbiText(text);
}

// Paths get their own helper so that the step from wide text to a path is made by Core::Paths in
// one place for the export and import functions below.
std::filesystem::path PathOf(const char16_t* text)
{
    return Core::Paths::FromWideText(Abi::FromAbiText(text));
}

// Accepts null, so a function can clear its output before it has checked its arguments. It only
// overwrites: a string still held from an earlier call is not released, and the host has to
// dispose of it before using the same record again.
void ClearOwnedString(OrvexRuntimeOwnedString* value, bool withSize) noexcept
{
    if (value != nullptr)
    {
        std::memset(static_cast<void*>(value), 0, sizeof(*value));
        // Without this the record is left all zero, `size` included. Only the secret export asks
        // for the size; the other callers clear with false.
        if (withSize)
        {
            value->size = OwnedStringSize;
        }
    }
}

} // namespace

// Level 0 gets all six flags named here, any other level only the four shared ones. The card-only
// flags are therefore added for level 0 and never removed for a higher one.
std::uint32_t orvex_runtime_core_collection_panel_defaults_implementation(std::uint32_t functionalityLevel)
{
    constexpr std::uint32_t shared =
        ORVEX_RUNTIME_COLLECTION_FLAG_CARDS_GIVEN | ORVEX_RUNTIME_COLLECTION_FLAG_PREVIEWS_GIVEN |
        ORVEX_RUNTIME_COLLECTION_FLAG_SHOW_SCENE_PREVIEW | ORVEX_RUNTIME_COLLECTION_FLAG_SHOW_SOURCE_PREVIEW;
    constexpr std::uint32_t cardsOnly =
        ORVEX_RUNTIME_COLLECTION_FLAG_SCENE_PREVIEW_CARD_ONLY | ORVEX_RUNTIME_COLLECTION_FLAG_SOURCE_PREVIEW_CARD_ONLY;
    // Only the value 0 is special. Levels 1, 2 and 100 all give the same mask, so a new level
    // needs a change here only if its defaults differ.
    return functionalityLevel == 0 ? shared | cardsOnly : shared;
}

std::uint32_t orvex_runtime_core_collection_monitoring_defaults_implementation(std::uint32_t functionalityLevel)
{
    constexpr std::uint32_t shared =
        ORVEX_RUNTIME_COLLECTION_FLAG_MONITORING_GIVEN | ORVEX_RUNTIME_COLLECTION_FLAG_AUTO_ASSIGN_MONITORING_CHANNEL;
    // Works like the panel defaults: level 0 gets three flags and every other level two, the
    // difference being that only level 0 monitors new inputs by default.
    return functionalityLevel == 0 ? shared | ORVEX_RUNTIME_COLLECTION_FLAG_MONITOR_NEW_INPUTS : shared;
}

OrvexRuntimeStatus orvex_runtime_core_create_collection_implementation(OrvexRuntimeHandle handle,
                                                                       const OrvexRuntimeCoreCollectionCreateArgs* args)
{
    // Requires the name and the four brand colours. The initial language and the video preset id
    // are not part of the test and go to Text as the host gave them.
    const bool valid = HasSize(args) && args->name != nullptr && args->brandPrimaryColor != nullptr &&
                       args->brandSecondaryColor != nullptr && args->brandPrimaryTextColor != nullptr &&
                       args->brandSecondaryTextColor != nullptr;
    return CoreSettingsExport(
        handle, valid, L"Core collection create arguments did not match the E1 ABI contract.",
        [&](ApplicationSession& session)
        {
            const std::uint32_t flags = args->flags;
            // The arguments are positional, with several texts and bools side by side, so a new
            // one must be placed with care. The preconfigured-scenes flag is negated on the way:
            // the host sets the bit to ask for the scenes, while the session parameter is true
            // when they are to be left out. With the bit set the session receives false.
            return session.CreateCoreCollection(
                Text(args->name), Text(args->brandPrimaryColor), Text(args->brandSecondaryColor),
                Text(args->brandPrimaryTextColor), Text(args->brandSecondaryTextColor),
                CollectionProfileFromArgs(*args), args->initialLayoutWidth, args->initialLayoutHeight,
                CollectionFlag(flags, ORVEX_RUNTIME_COLLECTION_FLAG_INITIAL_SETUP), Text(args->initialUiLanguage),
                Text(args->initialLayoutVideoPresetId),
                !CollectionFlag(flags, ORVEX_RUNTIME_COLLECTION_FLAG_GENERATE_PRECONFIGURED_SCENES),
                CollectionFlag(flags, ORVEX_RUNTIME_COLLECTION_FLAG_RESTART),
                args->defaultTransitionDurationMilliseconds);
        });
}

OrvexRuntimeStatus orvex_runtime_core_update_collection_implementation(OrvexRuntimeHandle handle,
                                                                       const OrvexRuntimeCoreCollectionUpdateArgs* args)
{
    // Differs from the create check only by the `id`, which picks the collection to change. The
    // name and all four colours are required again, so a host that changes one colour has to send
    // the others along.
    const bool valid = HasSize(args) && args->id != nullptr && args->name != nullptr &&
                       args->brandPrimaryColor != nullptr && args->brandSecondaryColor != nullptr &&
                       args->brandPrimaryTextColor != nullptr && args->brandSecondaryTextColor != nullptr;
    return CoreSettingsExport(handle, valid, L"Core collection update arguments did not match the E1 ABI contract.",
                              [&](ApplicationSession& session)
                              {
                                  // Passes whether an assets directory was given at all, as a
                                  // separate bool. This lets the session tell a null pointer,
                                  // meaning not supplied, from a text that is present but empty.
                                  return session.UpdateCoreCollection(
                                      Text(args->id), Text(args->name), Text(args->brandPrimaryColor),
                                      Text(args->brandSecondaryColor), Text(args->brandPrimaryTextColor),
                                      Text(args->brandSecondaryTextColor), CollectionProfileFromArgs(*args),
                                      args->assetsDirectory != nullptr, args->defaultTransitionDurationMilliseconds);
                              });
}

OrvexRuntimeStatus orvex_runtime_core_rename_collection_implementation(OrvexRuntimeHandle handle,
                                                                       const OrvexRuntimeCoreEntityNameArgs* args)
{
    const bool valid = HasSize(args) && args->id != nullptr && args->name != nullptr;
    // Sends just the id and the new name, so the host does not need the colours and profile that
    // the full update demands.
    return CoreSettingsExport(handle, valid, L"Core collection rename arguments did not match the E1 ABI contract.",
                              [&](ApplicationSession& session)
                              { return session.RenameCoreCollection(Text(args->id), Text(args->name)); });
}

OrvexRuntimeStatus orvex_runtime_core_delete_collection_implementation(OrvexRuntimeHandle handle,
                                                                       const OrvexRuntimeCoreEntityIdArgs* args)
{
    // Only the id counts here; the `flags` field of this shared record is neither read nor
    // checked.
    const bool valid = HasSize(args) && args->id != nullptr;
    return CoreSettingsExport(handle, valid, L"Core collection delete arguments did not match the E1 ABI contract.",
                              [&](ApplicationSession& session)
                              { return session.DeleteCoreCollection(Text(args->id)); });
}

OrvexRuntimeStatus orvex_runtime_core_set_active_collection_implementation(OrvexRuntimeHandle handle,
                                                                           const OrvexRuntimeCoreEntityIdArgs* args)
{
    const bool valid = HasSize(args) && args->id != nullptr;
    return CoreSettingsExport(handle, valid, L"Core collection activation arguments did not match the E1 ABI contract.",
                              [&](ApplicationSession& session)
                              {
                                  // Reads the restart bit from the id record's own flag set. The
                                  // create function uses a differently named constant for its
                                  // record, and the two should not be mixed. Other bits in `flags`
                                  // are ignored here, not refused.
                                  return session.SetActiveCoreCollection(
                                      Text(args->id), CollectionFlag(args->flags, ORVEX_RUNTIME_COLLECTION_RESTART));
                              });
}

OrvexRuntimeStatus orvex_runtime_core_duplicate_collection_implementation(OrvexRuntimeHandle handle,
                                                                          const OrvexRuntimeCoreEntityIdArgs* args)
{
    const bool valid = HasSize(args) && args->id != nullptr;
    // The new collection's id is not handed back: this export has no output, so the host learns
    // only whether the call succeeded.
    return CoreSettingsExport(handle, valid, L"Core collection duplicate arguments did not match the E1 ABI contract.",
                              [&](ApplicationSession& session)
                              { return session.DuplicateCoreCollection(Text(args->id)); });
}

OrvexRuntimeStatus
orvex_runtime_core_set_collection_monitoring_default_implementation(OrvexRuntimeHandle handle,
                                                                    const OrvexRuntimeCoreEntityIdArgs* args)
{
    // Stricter than the activation above: any bit besides the known one refuses the call. If the
    // known bit were 1, flags 0 and 1 would pass, while 3 would fail because 3 & ~1 leaves 2.
    const bool valid =
        HasSize(args) && args->id != nullptr && (args->flags & ~ORVEX_RUNTIME_COLLECTION_MONITOR_NEW_INPUTS) == 0;
    // Checked here and not in CoreSettingsExport because the message is looked up by key, and this
    // way the lookup happens only for a refused call. The frame below then gets true and an empty
    // message.
    if (!valid)
    {
        return ContractFailure(UiMessage(L"automation.workspace.collection.monitoringDefault.invalid"));
    }
    return CoreSettingsExport(handle, true, L"",
                              [&](ApplicationSession& session)
                              {
                                  // A clear bit is a real value, not a missing one: flags 0 passes
                                  // false to the session and so states the default as off.
                                  return session.SetCollectionMonitoringDefault(
                                      Text(args->id),
                                      CollectionFlag(args->flags, ORVEX_RUNTIME_COLLECTION_MONITOR_NEW_INPUTS));
                              });
}

OrvexRuntimeStatus orvex_runtime_core_get_active_workspace_ids_implementation(OrvexRuntimeHandle handle,
                                                                              OrvexRuntimeOwnedString* collectionId,
                                                                              OrvexRuntimeOwnedString* layoutId)
{
    // `layoutId` may be null when the host does not want it; `collectionId` may not. The two must
    // also differ, since one record cannot hold both results: the second write would replace the
    // first text and lose the only pointer to it.
    const bool valid = collectionId != nullptr && collectionId != layoutId;
    if (!valid)
    {
        return ContractFailure(L"Active workspace outputs are invalid.");
    }
    // Cleared only after the pointer test, so an invalid call leaves both records untouched. From
    // here on a failure, such as a handle that does not resolve, leaves them zeroed.
    ClearOwnedString(collectionId, false);
    ClearOwnedString(layoutId, false);
    return CoreSettingsExport(handle, true, L"",
                              [&](ApplicationSession& session)
                              {
                                  std::wstring collection;
                                  std::wstring layout;
                                  // A null second argument tells the session that the layout is
                                  // not wanted. The call yields no result to test, which is why
                                  // the callback ends in RuntimeOk.
                                  session.ReadActiveWorkspaceIds(collection, layoutId != nullptr ? &layout : nullptr);
                                  // Built into a local first and stored in the host's record as
                                  // the last step. The host therefore gets both ids or neither,
                                  // never a collection id alone after the layout text failed.
                                  OrvexRuntimeOwnedString madeCollection = MakeOwnedString(collection);
                                  if (layoutId != nullptr)
                                  {
                                      // MakeOwnedString can throw, for example when memory runs
                                      // out. The collection text made just before is a plain
                                      // record with no destructor to rely on, so it has to be
                                      // released by hand.
                                      try
                                      {
                                          *layoutId = MakeOwnedString(layout);
                                      }
                                      catch (...)
                                      {
                                          DisposeOwnedString(madeCollection);
                                          // Rethrown so that the guard around the export still
                                          // sees the failure; swallowing it would report success
                                          // with empty ids.
                                          throw;
                                      }
                                  }
                                  *collectionId = madeCollection;
                                  return RuntimeOk();
                              });
}

OrvexRuntimeStatus
orvex_runtime_core_get_filter_clipboard_state_implementation(OrvexRuntimeHandle handle,
                                                             OrvexRuntimeCoreFilterClipboardState* state)
{
    // `state` is input and output at once: the host must have set its `size`, or the call is
    // refused. It is not cleared in advance, so any failure leaves the record as the host passed
    // it.
    return CoreSettingsExport(handle, HasSize(state),
                              L"Core filter clipboard snapshot output did not match the F0 ABI contract.",
                              [&](ApplicationSession& session)
                              {
                                  // Two locals take the answer, so a failed session call cannot
                                  // leave half an answer in the host's record.
                                  bool visual = false;
                                  bool audio = false;
                                  RuntimeResult copied = session.CopyCoreFilterClipboardState(visual, audio);
                                  if (copied.Succeeded())
                                  {
                                      *state = OrvexRuntimeCoreFilterClipboardState{};
                                      // The assignment above has reset the whole record, so the
                                      // size has to be written again. Without it the host could
                                      // not pass the same record to the next call.
                                      state->size = sizeof(OrvexRuntimeCoreFilterClipboardState);
                                      // The interface speaks of domains and the session of visual
                                      // and audio: visual goes to domain 1, audio to domain 2.
                                      // Swapping the two would compile and only show as wrong
                                      // answers in the host.
                                      state->hasDomain1Chain = visual ? 1u : 0u;
                                      state->hasDomain2Chain = audio ? 1u : 0u;
                                  }
                                  return copied;
                              });
}

OrvexRuntimeStatus orvex_runtime_core_export_domain_implementation(OrvexRuntimeHandle handle,
                                                                   const OrvexRuntimeCorePathArgs* args)
{
    // The path is tested for null only. Whether it names a usable place is left to the session,
    // whose result becomes the status.
    return CoreSettingsExport(handle, HasSize(args) && args->path != nullptr,
                              L"Core domain export arguments did not match the E1 ABI contract.",
                              [&](ApplicationSession& session)
                              { return session.ExportCoreDomain(PathOf(args->path)); });
}

OrvexRuntimeStatus orvex_runtime_core_import_domain_implementation(OrvexRuntimeHandle handle,
                                                                   const OrvexRuntimeCorePathArgs* args)
{
    // Takes the same record type as the export, so the function called, not the record, decides
    // whether the file is written or read.
    return CoreSettingsExport(handle, HasSize(args) && args->path != nullptr,
                              L"Core domain import arguments did not match the E1 ABI contract.",
                              [&](ApplicationSession& session)
                              { return session.ImportCoreDomain(PathOf(args->path)); });
}

OrvexRuntimeStatus
orvex_runtime_core_export_collection_package_implementation(OrvexRuntimeHandle handle,
                                                            const OrvexRuntimeCoreEntityPathArgs* args)
{
    // Needs both fields, the collection to pack and the target path. The whole-domain export above
    // needs no id.
    return CoreSettingsExport(handle, HasSize(args) && args->id != nullptr && args->path != nullptr,
                              L"Core collection package export arguments did not match the E1 ABI contract.",
                              [&](ApplicationSession& session)
                              { return session.ExportCoreCollectionPackage(Text(args->id), PathOf(args->path)); });
}

OrvexRuntimeStatus orvex_runtime_core_import_collection_package_implementation(OrvexRuntimeHandle handle,
                                                                               const OrvexRuntimeCorePathArgs* args,
                                                                               OrvexRuntimeOwnedString* collectionId)
{
    // Runs before the check and copes with a null pointer, so a refused record or handle also
    // leaves an empty id behind.
    ClearOwnedString(collectionId, false);
    return CoreSettingsExport(handle, collectionId != nullptr && HasSize(args) && args->path != nullptr,
                              L"Core collection package import arguments did not match the E1 ABI contract.",
                              [&](ApplicationSession& session)
                              {
                                  std::wstring imported;
                                  // The id of the imported collection comes back through
                                  // `imported` and is turned into an owned string only on success.
                                  // After a failure the host has nothing to dispose of.
                                  RuntimeResult status =
                                      session.ImportCoreCollectionPackage(PathOf(args->path), imported);
                                  if (status.Succeeded())
                                  {
                                      *collectionId = MakeOwnedString(imported);
                                  }
                                  return status;
                              });
}

OrvexRuntimeStatus orvex_runtime_core_undo_domain_implementation(OrvexRuntimeHandle handle)
{
    // There is no record to check, so the frame gets true and an empty message that is never used.
    // Whether there is anything to undo is for the session to say, and its result is returned as
    // it is.
    return CoreSettingsExport(handle, true, L"",
                              [](ApplicationSession& session) { return session.UndoCoreDomainMutation(); });
}

OrvexRuntimeStatus orvex_runtime_core_redo_domain_implementation(OrvexRuntimeHandle handle)
{
    // The counterpart of undo with the same frame; the two differ only in the session method they
    // call.
    return CoreSettingsExport(handle, true, L"",
                              [](ApplicationSession& session) { return session.RedoCoreDomainMutation(); });
}

OrvexRuntimeStatus orvex_runtime_core_reveal_secret_implementation(OrvexRuntimeHandle handle,
                                                                   const OrvexRuntimeCoreSecretRevealArgs* args,
                                                                   OrvexRuntimeOwnedString* secret)
{
    // Unlike the other text outputs in these functions, this one keeps a valid `size` after
    // clearing, so a refused call returns an empty record that still states its length.
    ClearOwnedString(secret, true);
    // The null test of `secret` is needed although the clearing above accepted null, because the
    // callback writes through the pointer. `reserved` must be 0, and the purpose is as much
    // required as the secret's id.
    const bool valid = secret != nullptr && HasSize(args) && args->secretId != nullptr && args->purpose != nullptr &&
                       args->reserved == 0;
    return CoreSettingsExport(
        handle, valid, L"Core protected-secret reveal arguments did not match the native ABI contract.",
        [&](ApplicationSession& session)
        {
            std::wstring text;
            RuntimeResult status = session.RevealCoreSecret(Text(args->secretId), Text(args->purpose), text);
            // The text is copied into host-owned memory only after the session agreed to reveal
            // it. Otherwise `secret` keeps the empty state from the start, and the session's
            // refusal is the status.
            if (status.Succeeded())
            {
                *secret = MakeOwnedString(text);
            }
            return status;
        });
}

} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;

// Returns the flags themselves, with no status beside them, so it uses GuardValueExport instead of
// the status guard. It takes no runtime handle, so a host can ask for the defaults before it has
// one.
extern "C" ORVEX_EXPORT std::uint32_t orvex_runtime_core_collection_panel_defaults(std::uint32_t functionalityLevel)
{
    return GuardValueExport(
        [&] { return orvex_runtime_core_collection_panel_defaults_implementation(functionalityLevel); });
}

extern "C" ORVEX_EXPORT std::uint32_t
orvex_runtime_core_collection_monitoring_defaults(std::uint32_t functionalityLevel)
{
    return GuardValueExport(
        [&] { return orvex_runtime_core_collection_monitoring_defaults_implementation(functionalityLevel); });
}

// Writes a whole exported function around the guard and finds the implementation by pasting
// `_implementation` onto the name. For the undo export the body becomes a guarded call of
// orvex_runtime_core_undo_domain_implementation(runtime). Parameters and arguments are each passed
// in their own parentheses, which keeps their commas inside a single macro argument.
#define ORVEX_CORE_SETTINGS_EXPORT(name, parameters, arguments)                                                        \
    extern "C" ORVEX_EXPORT OrvexRuntimeStatus name parameters                                                         \
    {                                                                                                                  \
        return GuardStatusExport([&] { return name##_implementation arguments; });                                     \
    }

// Each use expands to a complete function definition, so no semicolon follows. To add an export,
// define the function with the `_implementation` suffix above, then list it here. The names in the
// last group must be those of the parameter group, in the order the implementation expects.
ORVEX_CORE_SETTINGS_EXPORT(orvex_runtime_core_create_collection,
                           (OrvexRuntimeHandle runtime, const OrvexRuntimeCoreCollectionCreateArgs* args),
                           (runtime, args))
ORVEX_CORE_SETTINGS_EXPORT(orvex_runtime_core_update_collection,
                           (OrvexRuntimeHandle runtime, const OrvexRuntimeCoreCollectionUpdateArgs* args),
                           (runtime, args))
ORVEX_CORE_SETTINGS_EXPORT(orvex_runtime_core_rename_collection,
                           (OrvexRuntimeHandle runtime, const OrvexRuntimeCoreEntityNameArgs* args), (runtime, args))
ORVEX_CORE_SETTINGS_EXPORT(orvex_runtime_core_delete_collection,
                           (OrvexRuntimeHandle runtime, const OrvexRuntimeCoreEntityIdArgs* args), (runtime, args))
ORVEX_CORE_SETTINGS_EXPORT(orvex_runtime_core_set_active_collection,
                           (OrvexRuntimeHandle runtime, const OrvexRuntimeCoreEntityIdArgs* args), (runtime, args))
ORVEX_CORE_SETTINGS_EXPORT(orvex_runtime_core_duplicate_collection,
                           (OrvexRuntimeHandle runtime, const OrvexRuntimeCoreEntityIdArgs* args), (runtime, args))
ORVEX_CORE_SETTINGS_EXPORT(orvex_runtime_core_set_collection_monitoring_default,
                           (OrvexRuntimeHandle runtime, const OrvexRuntimeCoreEntityIdArgs* args), (runtime, args))
ORVEX_CORE_SETTINGS_EXPORT(orvex_runtime_core_get_active_workspace_ids,
                           (OrvexRuntimeHandle runtime, OrvexRuntimeOwnedString* collectionId,
                            OrvexRuntimeOwnedString* layoutId),
                           (runtime, collectionId, layoutId))
ORVEX_CORE_SETTINGS_EXPORT(orvex_runtime_core_get_filter_clipboard_state,
                           (OrvexRuntimeHandle runtime, OrvexRuntimeCoreFilterClipboardState* state), (runtime, state))
ORVEX_CORE_SETTINGS_EXPORT(orvex_runtime_core_export_domain,
                           (OrvexRuntimeHandle runtime, const OrvexRuntimeCorePathArgs* args), (runtime, args))
ORVEX_CORE_SETTINGS_EXPORT(orvex_runtime_core_import_domain,
                           (OrvexRuntimeHandle runtime, const OrvexRuntimeCorePathArgs* args), (runtime, args))
ORVEX_CORE_SETTINGS_EXPORT(orvex_runtime_core_export_collection_package,
                           (OrvexRuntimeHandle runtime, const OrvexRuntimeCoreEntityPathArgs* args), (runtime, args))
ORVEX_CORE_SETTINGS_EXPORT(orvex_runtime_core_import_collection_package,
                           (OrvexRuntimeHandle runtime, const OrvexRuntimeCorePathArgs* args,
                            OrvexRuntimeOwnedString* collectionId),
                           (runtime, args, collectionId))
ORVEX_CORE_SETTINGS_EXPORT(orvex_runtime_core_undo_domain, (OrvexRuntimeHandle runtime), (runtime))
ORVEX_CORE_SETTINGS_EXPORT(orvex_runtime_core_redo_domain, (OrvexRuntimeHandle runtime), (runtime))
ORVEX_CORE_SETTINGS_EXPORT(orvex_runtime_core_reveal_secret,
                           (OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSecretRevealArgs* args,
                            OrvexRuntimeOwnedString* secret),
                           (runtime, args, secret))
