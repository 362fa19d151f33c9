// The shortcut binding exports: one input event matched to the binding it triggers,
// the revision, and the bindings document read and replaced as a whole.

#include "orvex/runtime/core_settings.h"

#include "foundation/core/Export.h"
#include "foundation/shortcuts/ShortcutRules.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/abi/RuntimeStatus.h"
#include "runtime/abi/views/RuntimeAbiTextScope.h"
#include "runtime/core/CoreSessionShortcuts.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/UiLocalization.h"

#include <cstring>
#include <memory>
#include <string>

namespace Orvex::Native::Runtime
{

namespace
{

// Limits the control and the scope alike, counted in wide characters after conversion. A text of
// exactly 8192 is accepted.
constexpr std::size_t kMaximumControlLength = 8192;

// Keeps the match alive behind the host's record. The texts member is the store for the record's
// views, so it has to last until the record is disposed.
struct OwnedShortcutMatch
{
    RuntimeAbiTextOwner texts;
    std::uint32_t result = 0;
    Core::ShortcutBindingRecord binding;
    std::uint64_t revision = 0;
};

// Takes a message key rather than finished text, and UiMessage looks the message up at the moment
// of the refusal.
OrvexRuntimeStatus Refused(OrvexRuntimeStatusCode code, const wchar_t* key)
{
    return MakeStatus(code, UiMessage(key));
}

// Zeroes every field, the size included, and frees nothing. A string the host still holds in the
// record must be released before the call.
void ClearOwnedString(OrvexRuntimeOwnedString& value) noexcept
{
    std::memset(static_cast<void*>(&value), 0, sizeof(value));
}

} // namespace

OrvexRuntimeStatus orvex_runtime_core_match_shortcut_implementation(OrvexRuntimeHandle handle,
                                                                    const OrvexRuntimeShortcutMatchArgs* args,
                                                                    OrvexRuntimeShortcutMatchSnapshot* snapshot)
{
    // Both records are checked before either is used. The snapshot must have the right size and no
    // owner, deviceKind must be 1 to 6 and triggerKind 1 to 4, so a zeroed argument record is
    // refused on both kinds. The scope is not required, unlike the control.
    if (args == nullptr || snapshot == nullptr || args->size != sizeof(*args) || !IsEmptyRecordOfSize(snapshot) ||
        args->reserved0 != 0 || args->deviceKind < 1 || args->deviceKind > 6 || args->triggerKind < 1 ||
        args->triggerKind > 4 || args->control == nullptr)
    {
        return Refused(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"native.7328d71caaba52e1");
    }
    // The owner is already known to be null, so this clear loses nothing. It removes stale values
    // from the other fields, and with the size put back the host can use the record again if a
    // later step fails.
    std::memset(static_cast<void*>(snapshot), 0, sizeof(*snapshot));
    snapshot->size = sizeof(*snapshot);
    const std::wstring control = Abi::FromAbiText(args->control);
    const std::wstring scope = Abi::FromAbiText(args->scope);
    // These limits can only be tested on the converted text. A control that is present but empty
    // is refused here, while an empty scope is let through and replaced below.
    if (control.empty() || control.size() > kMaximumControlLength || scope.size() > kMaximumControlLength)
    {
        return Refused(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"native.RuntimeAbi.78beed141e63");
    }
    return WithResolvedRuntime(handle,
                               [&](const std::shared_ptr<ApplicationSession>& session)
                               {
                                   // An empty scope is matched as Global. The session receives
                                   // views of the local strings, which stay alive until the lambda
                                   // has returned.
                                   const Core::ShortcutMatchResult match =
                                       session->MatchCoreShortcut(args->deviceKind, args->triggerKind, control,
                                                                  scope.empty() ? std::wstring_view(L"Global") : scope);
                                   auto owner = std::make_unique<OwnedShortcutMatch>();
                                   // The outcome of the match travels in the record's result
                                   // field. The call itself returns OK whatever that outcome is,
                                   // so the host must read result as well as the status.
                                   owner->result = match.status;
                                   // The binding is copied into the owner first, and the views
                                   // below are made from that copy rather than from the local
                                   // match.
                                   owner->binding = match.binding;
                                   owner->revision = match.revision;
                                   OrvexRuntimeShortcutMatchSnapshot filled{};
                                   filled.size = sizeof(filled);
                                   {
                                       // The scope is tied to the owner's store and ends with this
                                       // block, so it is gone before the owner is released into
                                       // the record.
                                       const RuntimeAbiTextScope scopeGuard(owner->texts);
                                       filled.bindingId = MakeTextView(owner->binding.bindingId);
                                       filled.commandId = MakeTextView(owner->binding.commandId);
                                       filled.argumentsJson = MakeTextView(owner->binding.commandParameters);
                                       filled.collectionId = MakeTextView(owner->binding.collectionId);
                                   }
                                   filled.result = owner->result;
                                   filled.revision = owner->revision;
                                   // Released last, after the views are made, so an exception up
                                   // to this point still frees the owner and leaves the host's
                                   // record empty.
                                   filled.owner = owner.release();
                                   *snapshot = filled;
                                   return OkStatus();
                               });
}

OrvexRuntimeStatus orvex_runtime_core_get_shortcut_revision_implementation(OrvexRuntimeHandle handle,
                                                                           std::uint64_t* revision)
{
    // The output is set to 0 once it is known to exist, and before the handle is resolved, so a
    // bad handle leaves 0 rather than an old revision.
    if (revision == nullptr)
    {
        return Refused(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"native.0938836995c3301a");
    }
    *revision = 0;
    return WithResolvedRuntime(handle,
                               [&](const std::shared_ptr<ApplicationSession>& session)
                               {
                                   *revision = session->CoreShortcutRevision();
                                   return OkStatus();
                               });
}

OrvexRuntimeStatus orvex_runtime_core_get_shortcut_bindings_implementation(OrvexRuntimeHandle handle,
                                                                           OrvexRuntimeOwnedString* document,
                                                                           OrvexRuntimeOwnedString* collectionId,
                                                                           std::uint64_t* revision)
{
    // All three outputs are required, even when the host wants only one. If one is null, the call
    // returns without clearing the other two.
    if (document == nullptr || collectionId == nullptr || revision == nullptr)
    {
        return Refused(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"native.f49d6112bb7884bf");
    }
    // The outputs are emptied before the handle is resolved, so a failure there cannot leave old
    // pointers that the host might take for a new result.
    ClearOwnedString(*document);
    ClearOwnedString(*collectionId);
    *revision = 0;
    return WithResolvedRuntime(handle,
                               [&](const std::shared_ptr<ApplicationSession>& session)
                               {
                                   // Document, collection and revision all come from one state
                                   // snapshot, so they belong together. Reading the revision
                                   // through its own export instead could pair this document with
                                   // a later change.
                                   const Core::ShortcutStateSnapshot state = session->CoreShortcutState();
                                   OrvexRuntimeOwnedString text = MakeOwnedString(state.document);
                                   OrvexRuntimeOwnedString collection = MakeOwnedString(state.activeCollectionId);
                                   *document = text;
                                   *collectionId = collection;
                                   *revision = state.revision;
                                   return OkStatus();
                               });
}

OrvexRuntimeStatus orvex_runtime_core_set_shortcut_bindings_implementation(OrvexRuntimeHandle handle,
                                                                           const OrvexRuntimeChar16* document,
                                                                           const OrvexRuntimeChar16* baseDocument,
                                                                           const OrvexRuntimeChar16* collectionId)
{
    // Only the document is required here. The base document and the collection id are handed to
    // the conversion as they came, without a check of their own.
    if (document == nullptr)
    {
        return Refused(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"native.2e72c1dc1b169e24");
    }
    return WithResolvedRuntime(handle,
                               [&](const std::shared_ptr<ApplicationSession>& session)
                               {
                                   // The texts are converted inside the lambda, after the handle
                                   // is resolved, so a bad handle costs no copy of the document.
                                   return ToStatus(session->SetCoreShortcutBindings(Abi::FromAbiText(document),
                                                                                    Abi::FromAbiText(baseDocument),
                                                                                    Abi::FromAbiText(collectionId)));
                               });
}

} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;

// The export sits outside the namespace and only forwards, with the work kept in the
// implementation function so that all of it runs under the guard.
extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_match_shortcut(
    OrvexRuntimeHandle runtime, const OrvexRuntimeShortcutMatchArgs* args, OrvexRuntimeShortcutMatchSnapshot* snapshot)
{
    return GuardStatusExport([&] { return orvex_runtime_core_match_shortcut_implementation(runtime, args, snapshot); });
}

extern "C" ORVEX_EXPORT void orvex_runtime_shortcut_match_snapshot_dispose(OrvexRuntimeShortcutMatchSnapshot* snapshot)
{
    // The type has to agree with the object made by the match export. A null snapshot is ignored,
    // and a disposed one is ready for another match, since its size is restored and its owner is
    // null.
    GuardVoidExport([&] { DisposeOwnedRecord<OwnedShortcutMatch>(snapshot); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_get_shortcut_revision(OrvexRuntimeHandle runtime,
                                                                                    uint64_t* revision)
{
    return GuardStatusExport([&]
                             { return orvex_runtime_core_get_shortcut_revision_implementation(runtime, revision); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_core_get_shortcut_bindings(OrvexRuntimeHandle runtime, OrvexRuntimeOwnedString* document,
                                         OrvexRuntimeOwnedString* collectionId, uint64_t* revision)
{
    return GuardStatusExport(
        [&]
        { return orvex_runtime_core_get_shortcut_bindings_implementation(runtime, document, collectionId, revision); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_core_set_shortcut_bindings(OrvexRuntimeHandle runtime, const OrvexRuntimeChar16* document,
                                         const OrvexRuntimeChar16* baseDocument, const OrvexRuntimeChar16* collectionId)
{
    // The lambda captures the host's pointers by reference and the texts are read during this
    // call, so the host must keep them valid until it returns.
    return GuardStatusExport(
        [&] {
            return orvex_runtime_core_set_shortcut_bindings_implementation(runtime, document, baseDocument,
                                                                           collectionId);
        });
}
