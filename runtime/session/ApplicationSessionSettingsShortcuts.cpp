// The shortcut bindings of the workspace as the host and the automation library read,
// match and replace them. The core session guards its published shortcut state
// itself, so none of these takes the session mutex.

#include "runtime/core/CoreSession.h"
#include "runtime/core/CoreSessionShortcuts.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/UiLocalization.h"

#include <stdexcept>

namespace Orvex::Native::Runtime
{

namespace
{

const Core::CoreSession& RequireShortcutCore(const Core::CoreSession* core)
{
    if (core == nullptr)
    {
        throw std::runtime_error("Shortcuts are not available.");
    }
    return *core;
}

} // namespace

std::uint64_t ApplicationSession::CoreShortcutRevision() const
{
    const Core::CoreSession* core = coreSession.get();
    return core == nullptr ? 0 : core->ShortcutRevision();
}

Core::ShortcutStateSnapshot ApplicationSession::CoreShortcutState() const
{
    return RequireShortcutCore(coreSession.get()).ShortcutState();
}

Core::ShortcutMatchResult ApplicationSession::MatchCoreShortcut(std::uint32_t deviceKind, std::uint32_t triggerKind,
                                                                std::wstring_view control,
                                                                std::wstring_view scope) const
{
    return RequireShortcutCore(coreSession.get()).MatchShortcut(deviceKind, triggerKind, control, scope);
}

RuntimeResult ApplicationSession::SetCoreShortcutBindings(const std::wstring& document,
                                                          const std::wstring& expectedDocument,
                                                          std::wstring_view collectionId)
{
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return MakeResult(RuntimeCode::Failed, UiMessage(L"native.fba058e12f4aef38"));
    }
    return CoreResultToRuntimeStatus(core->SetShortcutBindings(document, expectedDocument, collectionId));
}

} // namespace Orvex::Native::Runtime
