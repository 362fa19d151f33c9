// The layouts opened in output docks beside the one open in the editor: their ids are
// kept in memory, checked against the workspace when a dock opens, and skipped once
// they no longer name a layout of the active collection.

#include "foundation/text/WideClasses.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/UiLocalization.h"

#include <memory>
#include <mutex>

namespace Orvex::Native::Runtime
{
namespace
{

// SetLayoutOutputDockOpen keeps a set of layout ids under outputMutex, and
// ResolveOpenLayoutOutputIds turns that set into the list other code works with. An id is
// validated when it is added and again whenever the list is built, because the workspace can
// change in between without the set being told. The list starts with the active layout, followed
// by the docked ones that still belong to the active collection. A failed resolve leaves the list
// empty.
RuntimeResult Refuse(RuntimeCode code, std::wstring_view key)
{
    return MakeResult(code, UiMessage(key));
}

// The returned pointer points into the snapshot, so the caller has to keep the snapshot alive
// while using it. Null means that no collection is active.
const Core::CollectionRecord* ActiveCollection(const Core::DomainSnapshot& snapshot)
{
    for (const Core::CollectionRecord& collection : snapshot.collections)
    {
        if (collection.is_active)
        {
            return &collection;
        }
    }
    return nullptr;
}

// The collection has to match too, so a layout of another collection counts as not found even when
// its id exists.
const Core::LayoutRecord* FindLayout(const Core::DomainSnapshot& snapshot, std::wstring_view id,
                                     std::wstring_view collectionId)
{
    for (const Core::LayoutRecord& layout : snapshot.layouts)
    {
        if (layout.id == id && layout.collection_id == collectionId)
        {
            return &layout;
        }
    }
    return nullptr;
}

} // namespace

RuntimeResult ApplicationSession::SetLayoutOutputDockOpen(const std::wstring& layoutId, bool open)
{
    const std::wstring id(Core::Text::TrimWideSpace(layoutId));
    if (id.empty())
    {
        return Refuse(RuntimeCode::InvalidArgument, L"native.3d421607e634d17f");
    }
    std::scoped_lock lock(outputMutex);
    if (!open)
    {
        // Closing needs neither a core session nor a known layout, and erasing an id that is not
        // in the set still succeeds. A dock whose layout was deleted can therefore be closed.
        openLayoutOutputDocks.erase(id);
        return RuntimeOk();
    }
    if (!coreSession)
    {
        return Refuse(RuntimeCode::Failed, L"native.0e525c8e7e48353c");
    }
    const std::shared_ptr<const Core::DomainSnapshot> snapshot = coreSession->AcquireDomainState();
    const Core::CollectionRecord* collection = snapshot ? ActiveCollection(*snapshot) : nullptr;
    if (collection == nullptr)
    {
        return Refuse(RuntimeCode::NotFound, L"native.4ca4a83222417f3b");
    }
    const Core::LayoutRecord* layout = FindLayout(*snapshot, id, collection->id);
    if (layout == nullptr)
    {
        return Refuse(RuntimeCode::NotFound, L"native.89d5962ffad00a77");
    }
    // The active layout already heads the resolved list, so it cannot be docked as well.
    if (layout->is_active)
    {
        return Refuse(RuntimeCode::InvalidArgument, L"native.17fe2acc4136724f");
    }
    openLayoutOutputDocks.insert(id);
    return RuntimeOk();
}

RuntimeResult ApplicationSession::CopyOpenLayoutOutputIds(std::vector<std::wstring>& ids)
{
    std::scoped_lock lock(outputMutex);
    ids.clear();
    if (!coreSession)
    {
        return Refuse(RuntimeCode::Failed, L"native.ApplicationSession.581dfc1fc7f7");
    }
    // ResolveOpenLayoutOutputIds locks outputMutex again while it is held here, which only works
    // with a recursive mutex.
    return ResolveOpenLayoutOutputIds(coreSession->DomainState(), ids);
}

RuntimeResult ApplicationSession::ResolveOpenLayoutOutputIds(const Core::DomainSnapshot& snapshot,
                                                             std::vector<std::wstring>& ids) const
{
    std::scoped_lock lock(outputMutex);
    ids.clear();
    const Core::CollectionRecord* collection = ActiveCollection(snapshot);
    if (collection == nullptr)
    {
        return Refuse(RuntimeCode::NotFound, L"native.11160a2de649d736");
    }
    const Core::LayoutRecord* active = nullptr;
    for (const Core::LayoutRecord& layout : snapshot.layouts)
    {
        if (layout.is_active && layout.collection_id == collection->id)
        {
            active = &layout;
            break;
        }
    }
    if (active == nullptr)
    {
        return Refuse(RuntimeCode::NotFound, L"native.38caecd953577bde");
    }
    // The active layout comes first, and callers that walk the list handle it first. With A active
    // and docks A, B and C, where C belongs to another collection, the result is A, B: a docked
    // layout can become the active one later and must not be listed twice.
    ids.push_back(active->id);
    for (const std::wstring& docked : openLayoutOutputDocks)
    {
        // A layout deleted or left behind by a collection switch stays in the set but
        // is no longer open.
        if (docked != active->id && FindLayout(snapshot, docked, collection->id) != nullptr)
        {
            ids.push_back(docked);
        }
    }
    return RuntimeOk();
}

} // namespace Orvex::Native::Runtime
