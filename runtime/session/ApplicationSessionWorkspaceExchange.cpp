// The whole workspace and single collections to and from archive files, the undo
// history, the active ids and protected secrets.

#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/filters/FilterCatalog.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/CoreSettingReaders.h"

namespace Orvex::Native::Runtime
{

namespace
{

RuntimeResult CoreUnavailable()
{
    return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
}

} // namespace

// Both outputs are cleared first, so an empty id means that nothing active was found, whichever
// early return was taken. The layout id is optional; pass null to read the collection only.
void ApplicationSession::ReadActiveWorkspaceIds(std::wstring& collectionId, std::wstring* layoutId) const
{
    collectionId.clear();
    if (layoutId != nullptr)
    {
        layoutId->clear();
    }
    const Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return;
    }
    // Both ids are read from this one snapshot, so the layout belongs to the collection even if a
    // switch happens meanwhile.
    const std::shared_ptr<const Core::DomainSnapshot> domain = core->AcquireDomainState();
    if (domain == nullptr)
    {
        return;
    }
    for (const Core::CollectionRecord& collection : domain->collections)
    {
        if (collection.is_active)
        {
            // The first collection marked active wins.
            collectionId = collection.id;
            break;
        }
    }
    if (collectionId.empty() || layoutId == nullptr)
    {
        return;
    }
    for (const Core::LayoutRecord& layout : domain->layouts)
    {
        // The active mark alone is not enough: a layout marked active in another collection must
        // be passed over. Without a match the layout id stays empty.
        if (layout.is_active && layout.collection_id == collectionId)
        {
            *layoutId = layout.id;
            return;
        }
    }
}

// Export takes neither of the workspace locks that the import below holds, and only translates the
// core's result.
RuntimeResult ApplicationSession::ExportCoreDomain(const std::filesystem::path& file) const
{
    Core::CoreSession* core = coreSession.get();
    return core == nullptr ? CoreUnavailable() : CoreResultToRuntimeStatus(core->ExportDomain(file));
}

RuntimeResult ApplicationSession::ImportCoreDomain(const std::filesystem::path& file)
{
    // The same two locks as a collection switch, so an import never lands between a
    // switch's core change and its refresh.
    std::lock_guard sessionLock(workspaceEditMutex);
    // Import, undo and redo take the edit lock first and the switch lock second. Code that needs
    // both must keep this order, or two threads could each wait for the other's lock.
    std::lock_guard switchLock(workspaceSwitchMutex);
    Core::CoreSession* core = coreSession.get();
    return core == nullptr ? CoreUnavailable() : CompleteCoreOperation(core->ImportDomain(file));
}

RuntimeResult ApplicationSession::ExportCoreCollectionPackage(const std::wstring& collectionId,
                                                              const std::filesystem::path& file) const
{
    Core::CoreSession* core = coreSession.get();
    return core == nullptr ? CoreUnavailable()
                           : CoreResultToRuntimeStatus(core->ExportCollectionPackage(collectionId, file));
}

// Returns the id of the imported collection through collectionId, which stays empty on any
// failure.
RuntimeResult ApplicationSession::ImportCoreCollectionPackage(const std::filesystem::path& file,
                                                              std::wstring& collectionId)
{
    collectionId.clear();
    std::lock_guard sessionLock(workspaceEditMutex);
    std::lock_guard switchLock(workspaceSwitchMutex);
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    Core::CollectionRecord imported;
    // The status covers both the core's import and its completion in the session, so the id is
    // handed out only when both have succeeded.
    RuntimeResult status = CompleteCoreOperation(core->ImportCollectionPackage(file, imported));
    if (status.Succeeded())
    {
        collectionId = imported.id;
    }
    return status;
}

// Undo changes the domain as an import does, so it holds the same two locks through the core
// change and its completion.
RuntimeResult ApplicationSession::UndoCoreDomainMutation()
{
    std::lock_guard sessionLock(workspaceEditMutex);
    std::lock_guard switchLock(workspaceSwitchMutex);
    Core::CoreSession* core = coreSession.get();
    return core == nullptr ? CoreUnavailable() : CompleteCoreOperation(core->UndoDomainMutation());
}

// Mirrors the undo, with the same locks in the same order, so an undo and a redo cannot
// interleave.
RuntimeResult ApplicationSession::RedoCoreDomainMutation()
{
    std::lock_guard sessionLock(workspaceEditMutex);
    std::lock_guard switchLock(workspaceSwitchMutex);
    Core::CoreSession* core = coreSession.get();
    return core == nullptr ? CoreUnavailable() : CompleteCoreOperation(core->RedoDomainMutation());
}

// The text is empty unless the reveal succeeded. It is cleared before the call, so no earlier
// secret survives an unavailable core, and again after a failure, in case the core had already
// written part of it.
RuntimeResult ApplicationSession::RevealCoreSecret(const std::wstring& secretId, const std::wstring& purpose,
                                                   std::wstring& secretText)
{
    secretText.clear();
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    RuntimeResult status = CoreResultToRuntimeStatus(core->RevealSecret(secretId, purpose, secretText));
    if (status.Failed())
    {
        secretText.clear();
    }
    return status;
}

// Without a core the output is left as it was, so callers must check the result before they read
// it.
RuntimeResult ApplicationSession::CopyStudioTransitionSnapshot(Core::StudioTransitionSnapshot& out) const
{
    if (coreSession == nullptr)
    {
        return CoreUnavailable();
    }
    out = coreSession->StudioTransitionState();
    return RuntimeOk();
}

RuntimeResult ApplicationSession::CopyCoreFilterCatalog(std::vector<Core::FilterCatalogRecord>& out) const
{
    if (coreSession == nullptr)
    {
        return CoreUnavailable();
    }
    const Core::FilterCatalogSnapshot catalog = Core::CoreFilterCatalog();
    // A missing catalog counts as an empty one: the list is cleared and the call still succeeds,
    // so old entries do not remain.
    if (catalog == nullptr)
    {
        out.clear();
    }
    else
    {
        out = *catalog;
    }
    return RuntimeOk();
}

RuntimeResult ApplicationSession::CopyCoreFilterClipboardState(bool& visualChain, bool& audioChain) const
{
    const Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    // Both flags come from one clipboard state and so match each other; without a core neither is
    // written.
    const Core::FilterClipboardSnapshot clipboard = core->FilterClipboardState();
    visualChain = clipboard.visual;
    audioChain = clipboard.audio;
    return RuntimeOk();
}

} // namespace Orvex::Native::Runtime
