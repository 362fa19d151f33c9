// Editing the stored Auto Switchers. The switcher control lock is held for the whole
// edit, so an edit never interleaves with a start or a stop, and the running switcher
// is never changed under the run that plays it.

#include "runtime/session/ApplicationSession.h"

#include "runtime/core/CoreSession.h"
#include "runtime/core/workspace/ShowRecordEdits.h"
#include "runtime/session/UiLocalization.h"

#include <algorithm>
#include <mutex>

namespace Orvex::Native::Runtime
{
namespace
{

RuntimeResult CoreUnavailable()
{
    return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
}

// Shared by the two edits that refuse to touch a running switcher; deleting stops the run instead.
RuntimeResult RunningRefusal()
{
    return MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"native.c3c28ff1d4c9f96a"));
}

} // namespace

// Takes no switcher lock, unlike the edits below: a record that is only now being created can't be
// the one that is playing.
RuntimeResult ApplicationSession::CreateCoreAutoSwitcher(const Core::AutoSwitcherRecord& record, bool restrict,
                                                         std::wstring* createdId)
{
    Core::CoreSession* core = CoreSession();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    Core::AutoSwitcherRecord created;
    const Core::CoreResult result = core->CreateAutoSwitcher(record, created, restrict);
    // The id is handed over before the completion step, so a caller can receive it even when that
    // step then reports a failure. If the Core refuses, the caller's string stays as it was.
    if (createdId != nullptr && result.Succeeded())
    {
        *createdId = std::move(created.id);
    }
    return CompleteCoreOperation(result);
}

RuntimeResult ApplicationSession::UpdateCoreAutoSwitcher(const std::wstring& id, const Core::AutoSwitcherRecord& record,
                                                         std::uint32_t scope,
                                                         const Core::AutoSwitcherSettingsPatch* patch, bool restrict)
{
    // Taken before sessionStateMutex here and in the methods below. Code that needs both must keep
    // this order, or two threads could block each other.
    std::lock_guard control(autoSwitcherMutex);
    {
        // Held just long enough to read the flag and the id together, and released before the Core
        // is called. A matching id counts only while the running flag is set.
        std::lock_guard state(sessionStateMutex);
        if (autoSwitcher.running && autoSwitcherRun.switcherId == id)
        {
            return RunningRefusal();
        }
    }
    Core::CoreSession* core = CoreSession();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    return CompleteCoreOperation(core->UpdateAutoSwitcher(id, record, scope, patch, restrict));
}

// Follows the same steps as UpdateCoreAutoSwitcher, with the switcher's id taken from the edit.
// The itemId reference goes straight to the Core call, so a refusal before it leaves the string
// unchanged.
RuntimeResult ApplicationSession::EditCoreAutoSwitcherItem(const Core::AutoSwitcherItemEdit& edit, std::wstring& itemId)
{
    std::lock_guard control(autoSwitcherMutex);
    {
        std::lock_guard state(sessionStateMutex);
        if (autoSwitcher.running && autoSwitcherRun.switcherId == edit.auto_switcher_id)
        {
            return RunningRefusal();
        }
    }
    Core::CoreSession* core = CoreSession();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    return CompleteCoreOperation(core->EditAutoSwitcherItem(edit, itemId));
}

// Checks the target first, then stops its run, then deletes. A request refused by the check
// therefore doesn't interrupt a switcher that is playing.
RuntimeResult ApplicationSession::DeleteCoreAutoSwitcher(const std::wstring& id, const std::wstring& collection)
{
    std::lock_guard control(autoSwitcherMutex);
    Core::CoreSession* core = CoreSession();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    // With a collection given, that collection must be active and must own the switcher. An empty
    // one skips both tests and goes to the Core as it is.
    if (!collection.empty())
    {
        // Without a domain snapshot both tests come out false, so the request ends as not found.
        const std::shared_ptr<const Core::DomainSnapshot> domain = core->AcquireDomainState();
        const bool activeCollection = domain && std::any_of(domain->collections.begin(), domain->collections.end(),
                                                            [&](const Core::CollectionRecord& row)
                                                            { return row.is_active && row.id == collection; });
        const bool owned = domain && std::any_of(domain->auto_switchers.begin(), domain->auto_switchers.end(),
                                                 [&](const Core::AutoSwitcherRecord& row)
                                                 { return row.id == id && row.collection_id == collection; });
        if (!activeCollection || !owned)
        {
            return MakeResult(RuntimeCode::NotFound, UiMessage(L"automation.autoSwitcher.deleteUnavailable"));
        }
    }
    // The answer is copied out so that the state lock is free again before StopAutoSwitcher runs,
    // while the control lock stays held until the delete is done.
    bool running = false;
    {
        std::lock_guard state(sessionStateMutex);
        running = autoSwitcher.running && autoSwitcherRun.switcherId == id;
    }
    if (running)
    {
        // A run that can't be stopped keeps its record: the delete is given up and the caller gets
        // the stop's own error.
        if (RuntimeResult stopped = StopAutoSwitcher(false); stopped.Failed())
        {
            return stopped;
        }
    }
    return CompleteCoreOperation(core->DeleteAutoSwitcher(id, collection));
}

} // namespace Orvex::Native::Runtime
