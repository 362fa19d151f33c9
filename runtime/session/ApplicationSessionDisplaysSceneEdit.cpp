// The gestures of the scene editing surface: selection and edit modes, moves and
// transform drags, one-shot transform actions and the two clipboards. The scene editing
// session of the core keeps the interaction; this layer refuses what automatic
// arrangement places, hands over the items' natural extents, and decides how much of
// the graphics state to rebuild: the edit overlay while the user drags, everything once
// the workspace changed.

#include "runtime/session/ApplicationSessionDisplaysSceneEdit.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/scenes/AutoArrangement.h"
#include "runtime/core/scenes/DynamicTemplateSelection.h"
#include "runtime/core/scenes/NormalAssetEdit.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionDisplaysState.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/SceneItemNaturalExtent.h"
#include "runtime/session/UiLocalization.h"

#include <algorithm>
#include <chrono>
#include <unordered_set>

namespace Orvex::Native::Runtime
{

namespace
{

// Expects a message key, which UiMessage turns into the text; a finished sentence does not belong
// here.
RuntimeResult Refuse(RuntimeCode code, std::wstring_view key)
{
    return MakeResult(code, UiMessage(key));
}

RuntimeResult CoreUnavailable()
{
    return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
}

// The steady clock does not run backwards, so the difference is not negative and the cast to an
// unsigned count keeps its value.
std::uint64_t NanosecondsSince(std::chrono::steady_clock::time_point start)
{
    const auto elapsed = std::chrono::steady_clock::now() - start;
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count());
}

// The resolver also reports an origin and an instance. Only its yes or no matters here, so both
// are dropped.
bool IsSyntheticTemplateItem(const Core::DomainSnapshot& domain, const std::wstring& itemId)
{
    std::wstring origin;
    std::wstring instance;
    return ResolveDynamicMediaTemplateSyntheticItem(domain, itemId, origin, instance);
}

// A selection that touches an asset scene or a template stand-in changes what the
// sources draw, not only the overlay.
bool SelectionNeedsFullRefresh(const Core::DomainSnapshot& domain, const Core::SceneEditSnapshot& before,
                               const Core::SceneEditSnapshot& after)
{
    // Both states are checked because leaving matters as much as entering: if a template item was
    // selected before and nothing is selected after, the sources still have to be drawn anew.
    for (const Core::SceneEditSnapshot* edit : {&before, &after})
    {
        if (std::any_of(edit->selectedItemIds.begin(), edit->selectedItemIds.end(),
                        [&](const std::wstring& id) { return IsSyntheticTemplateItem(domain, id); }))
        {
            return true;
        }
    }
    return Core::NormalAssetEdit::IsAssetScene(domain, before.sceneId) ||
           Core::NormalAssetEdit::IsAssetScene(domain, after.sceneId);
}

// The result points into extents, so it is valid only while that vector lives unchanged. Null
// means the item was not measured.
const Core::SceneEditItemExtent* FindExtent(const std::vector<Core::SceneEditItemExtent>& extents,
                                            const std::wstring& itemId)
{
    const auto found = std::find_if(extents.begin(), extents.end(),
                                    [&](const Core::SceneEditItemExtent& extent) { return extent.itemId == itemId; });
    return found == extents.end() ? nullptr : &*found;
}

} // namespace

// Works without a lock, so the drag path never waits for a reader. Each value is atomic on its
// own, but the four are not updated as one.
void SceneEditTimingCounter::Record(std::uint64_t nanoseconds) noexcept
{
    count.fetch_add(1);
    total.fetch_add(nanoseconds);
    last.store(nanoseconds);
    std::uint64_t seen = longest.load();
    // A failed exchange reloads seen, so the loop ends as soon as the stored maximum is at least
    // as large. With 500 stored, a thread recording 800 may lose to one that stores 900: the
    // exchange fails, seen becomes 900 and the 900 stays.
    while (seen < nanoseconds && !longest.compare_exchange_weak(seen, nanoseconds))
    {
    }
}

// The four loads happen one after another. During a Record the count may already include a sample
// that the total lacks, so an average taken from them is approximate.
Graphics::GraphicsDisplayTimingTotals SceneEditTimingCounter::Read() const noexcept
{
    return Graphics::GraphicsDisplayTimingTotals{count.load(), total.load(), last.load(), longest.load()};
}

// An item counts as enabled only if it and each group above it are enabled and have a state in the
// given layout. The walk goes up through parent_group_item_id and ends at the item whose parent id
// is empty.
bool IsSceneItemEffectivelyEnabled(const Core::DomainSnapshot& domain, const std::wstring& layoutId,
                                   const Core::SceneItemRecord& item)
{
    if (!item.is_enabled || Core::FindSceneItemLayoutStateForRenderContext(domain, layoutId, item) == nullptr)
    {
        return false;
    }
    // The set starts with the item itself so that a loop in the parent chain is noticed. With A in
    // B and B in A, the second insert of A fails and the answer is false; without the set the walk
    // would not end.
    std::unordered_set<std::wstring> visited{item.id};
    std::wstring parentId = item.parent_group_item_id;
    while (!parentId.empty())
    {
        if (!visited.insert(parentId).second)
        {
            return false;
        }
        const Core::SceneItemRecord* parent = Core::FindSceneItemById(domain, parentId);
        // A parent id that leads to no item counts like a disabled group, so an orphaned item is
        // not enabled.
        if (parent == nullptr || !parent->is_enabled ||
            Core::FindSceneItemLayoutStateForRenderContext(domain, layoutId, *parent) == nullptr)
        {
            return false;
        }
        parentId = parent->parent_group_item_id;
    }
    return true;
}

// Looks only at scenes in the collection of the layout. An empty text or an unknown layout gives
// null. The result points into domain and must not outlive it.
const Core::SceneRecord* FindSceneByIdOrNameInLayout(const Core::DomainSnapshot& domain, const std::wstring& layoutId,
                                                     const std::wstring& sceneIdOrName)
{
    const Core::LayoutRecord* layout = Core::FindLayoutById(domain, layoutId);
    if (sceneIdOrName.empty() || layout == nullptr)
    {
        return nullptr;
    }
    // All ids are tried before any name, so an id wins over an equal name wherever the scenes
    // stand in the list. With a scene of id "a" and name "b" ahead of one with id "b", asking for
    // "b" finds the second. Among equal names the first in the list wins.
    for (bool byName : {false, true})
    {
        for (const Core::SceneRecord& scene : domain.scenes)
        {
            if (scene.collection_id == layout->collection_id && (byName ? scene.name : scene.id) == sceneIdOrName)
            {
                return &scene;
            }
        }
    }
    return nullptr;
}

// Answers for the source of the item alone. Whether the scene uses automatic arrangement at all is
// a separate question, which the callers ask first. A missing item or source counts as not
// controlled.
bool IsAutoArrangeControlledPlacement(const Core::DomainSnapshot& domain, const std::wstring& itemId)
{
    const Core::SceneItemRecord* item = Core::FindSceneItemById(domain, itemId);
    const Core::SourceDefinitionRecord* source =
        item != nullptr ? Core::FindSourceDefinition(domain, item->source_id) : nullptr;
    return source != nullptr && Core::IsAutoArrangeControlledSource(*source);
}

// Values outside the range move to the nearer end: 0.2 becomes 1 and 250 becomes 100.
double ClampSnapSensitivity(double value) noexcept
{
    return std::clamp(value, 1.0, 100.0);
}

// Handles only the modes 5 to 9, the same range for which SetSceneEditSelection does a full
// refresh. Unlike that method, it first looks at whether an asset edit is open. The order is:
// finish the open edit if needed, switch the mode, then rebuild the whole scene state.
RuntimeResult ApplicationSession::SetWorkspaceEditMode(const std::wstring& sceneIdOrName, const std::wstring& layoutId,
                                                       const std::vector<std::wstring>& itemIds, std::uint32_t mode)
{
    if (mode < 5 || mode > 9 || !coreSession)
    {
        return Refuse(RuntimeCode::InvalidArgument, L"native.259c8ef115213e74.ApplicationSession.context1");
    }
    const Core::SceneEditSnapshot edit = coreSession->SceneEditState();
    const bool assetEditActive = !edit.assetEditItemId.empty();
    // The open edit is applied with its own scene, layout and selection from the snapshot, not
    // with the arguments, which may already name another scene. If that fails, the method returns
    // before the switch, so the new mode does not start over an edit that was not applied.
    if ((mode == 5 || mode == 8) && assetEditActive)
    {
        // The open asset edit keeps its geometry before another edit mode starts.
        const Core::CoreResult finished = coreSession->SetSceneEditSelection(
            edit.sceneId, edit.layoutId, edit.selectedItemIds, Core::SceneEditSelectionMode::ApplyAssetEdit);
        if (finished.Failed())
        {
            return CoreResultToRuntimeStatus(finished);
        }
    }
    // With no asset edit open, mode 7 succeeds at once: the core is not called, nothing is
    // refreshed and the other arguments play no part.
    if (mode == 7 && !assetEditActive)
    {
        return RuntimeOk();
    }
    const Core::CoreResult changed = coreSession->SetSceneEditSelection(
        sceneIdOrName, layoutId, itemIds, static_cast<Core::SceneEditSelectionMode>(mode));
    if (changed.Failed())
    {
        return CoreResultToRuntimeStatus(changed);
    }
    return RefreshGraphicsSceneRenderState(nullptr, nullptr, false);
}

// Changes the selection and then picks the smallest refresh that is enough. The modes 5 to 9
// rebuild everything; for the others the states before and after the change decide between a full
// rebuild and the overlay.
RuntimeResult ApplicationSession::SetSceneEditSelection(const std::wstring& sceneIdOrName, const std::wstring& layoutId,
                                                        const std::vector<std::wstring>& itemIds, std::uint32_t mode)
{
    if (!coreSession)
    {
        return CoreUnavailable();
    }
    // Must be taken before the change. Afterwards the old selection and scene are gone, and
    // SelectionNeedsFullRefresh could not tell that a template item or an asset scene was left.
    const Core::SceneEditSnapshot before = coreSession->SceneEditState();
    const Core::CoreResult changed = coreSession->SetSceneEditSelection(
        sceneIdOrName, layoutId, itemIds, static_cast<Core::SceneEditSelectionMode>(mode));
    if (changed.Failed())
    {
        return CoreResultToRuntimeStatus(changed);
    }
    if (mode >= 5 && mode <= 9)
    {
        return RefreshGraphicsSceneRenderState(nullptr, nullptr, false);
    }
    const Core::SceneEditSnapshot after = coreSession->SceneEditState();
    const std::shared_ptr<const Core::DomainSnapshot> domain = coreSession->AcquireDomainState();
    // Without a domain there is nothing to compare, so only the overlay is refreshed.
    if (domain && SelectionNeedsFullRefresh(*domain, before, after))
    {
        return RefreshGraphicsSceneRenderState(nullptr, nullptr, false);
    }
    return RefreshGraphicsSceneEditState();
}

// Checks and measures on the projected domain, the one the preview shows during editing, and then
// hands the gesture to the core. One item placed by automatic arrangement is enough to refuse the
// whole selection, so a mixed selection does not move in part.
RuntimeResult ApplicationSession::BeginSceneItemMove(const std::wstring& sceneIdOrName, const std::wstring& layoutId,
                                                     const std::vector<std::wstring>& itemIds, double x, double y)
{
    if (!coreSession)
    {
        return CoreUnavailable();
    }
    Core::DomainSnapshot projected;
    if (const Core::CoreResult projection = coreSession->ProjectSceneEditDomain(projected); projection.Failed())
    {
        return CoreResultToRuntimeStatus(projection);
    }
    // A scene that is not found here causes no refusal at this point. The core receives the same
    // scene text below, and its result decides.
    const Core::SceneRecord* scene = FindSceneByIdOrNameInLayout(projected, layoutId, sceneIdOrName);
    if (scene != nullptr && Core::HasSceneAutoArrangement(*scene) &&
        std::any_of(itemIds.begin(), itemIds.end(),
                    [&](const std::wstring& id) { return IsAutoArrangeControlledPlacement(projected, id); }))
    {
        return Refuse(RuntimeCode::InvalidArgument, L"native.scene.autoArrangeOwnsPlacement");
    }
    // Measured on the same projection that passed the check above, and before the gesture begins,
    // because the core takes the extents with the begin call. The graphics pointer is null when
    // there is no graphics session.
    const std::vector<Core::SceneEditItemExtent> extents =
        BuildSceneEditItemExtents(projected, sceneIdOrName, layoutId, graphicsSession.get());
    const Core::CoreResult begun = coreSession->BeginSceneItemMove(sceneIdOrName, layoutId, itemIds, x, y, extents);
    if (begun.Failed())
    {
        return CoreResultToRuntimeStatus(begun);
    }
    return RefreshGraphicsSceneEditState();
}

// Runs for each step of a drag, so it refreshes only the overlay. It does not repeat the
// arrangement check or the measuring, which belong to BeginSceneItemMove.
RuntimeResult ApplicationSession::UpdateSceneItemMove(double offsetX, double offsetY, std::uint32_t flags)
{
    if (!coreSession)
    {
        return Refuse(RuntimeCode::Failed, L"native.ccc9f4ae536b8b4b");
    }
    const auto start = std::chrono::steady_clock::now();
    const Core::CoreResult moved = coreSession->UpdateSceneItemMove(offsetX, offsetY, flags);
    // The result is held in a variable so that the time can be recorded before returning. The
    // measured span covers the core call and the overlay refresh, and failed steps are counted
    // too; a call without a core is not.
    RuntimeResult result = moved.Failed() ? CoreResultToRuntimeStatus(moved) : RefreshGraphicsSceneEditState();
    Displays().sceneEditUpdates.Record(NanosecondsSince(start));
    return result;
}

// The outcome is passed on unexamined, so a failed commit also goes through CompleteCoreOperation
// and not through the direct conversion used by the begin and update steps.
RuntimeResult ApplicationSession::CommitSceneItemMove()
{
    if (!coreSession)
    {
        return CoreUnavailable();
    }
    return CompleteCoreOperation(coreSession->CommitSceneItemMove());
}

// Nothing was stored, so refreshing the overlay is enough to take the abandoned move off the
// surface. If the core reports a failure, the overlay is left as it is.
RuntimeResult ApplicationSession::CancelSceneItemMove()
{
    if (!coreSession)
    {
        return CoreUnavailable();
    }
    const Core::CoreResult cancelled = coreSession->CancelSceneItemMove();
    return cancelled.Failed() ? CoreResultToRuntimeStatus(cancelled) : RefreshGraphicsSceneEditState();
}

// Follows the same order as BeginSceneItemMove, but for a single item and with its own refusal
// message. The projection must succeed first, since both the arrangement check and the extents are
// taken from it. The role is handed to the core as the number it came in.
RuntimeResult ApplicationSession::BeginSceneItemTransformDrag(const std::wstring& sceneIdOrName,
                                                              const std::wstring& layoutId, const std::wstring& itemId,
                                                              std::uint32_t role, double x, double y)
{
    if (!coreSession)
    {
        return CoreUnavailable();
    }
    Core::DomainSnapshot projected;
    if (const Core::CoreResult projection = coreSession->ProjectSceneEditDomain(projected); projection.Failed())
    {
        return CoreResultToRuntimeStatus(projection);
    }
    const Core::SceneRecord* scene = FindSceneByIdOrNameInLayout(projected, layoutId, sceneIdOrName);
    if (scene != nullptr && Core::HasSceneAutoArrangement(*scene) &&
        IsAutoArrangeControlledPlacement(projected, itemId))
    {
        return Refuse(RuntimeCode::InvalidArgument, L"native.scene.autoArrangeOwnsTransform");
    }
    const std::vector<Core::SceneEditItemExtent> extents =
        BuildSceneEditItemExtents(projected, sceneIdOrName, layoutId, graphicsSession.get());
    const Core::CoreResult begun = coreSession->BeginSceneItemTransformDrag(
        sceneIdOrName, layoutId, itemId, static_cast<Core::SceneEditTransformDragRole>(role), x, y, extents);
    if (begun.Failed())
    {
        return CoreResultToRuntimeStatus(begun);
    }
    return RefreshGraphicsSceneEditState();
}

// Records into the same counter as UpdateSceneItemMove, so the reported count, total and longest
// time cover both kinds of drag together.
RuntimeResult ApplicationSession::UpdateSceneItemTransformDrag(double x, double y, std::uint32_t flags)
{
    if (!coreSession)
    {
        return CoreUnavailable();
    }
    const auto start = std::chrono::steady_clock::now();
    const Core::CoreResult dragged = coreSession->UpdateSceneItemTransformDrag(x, y, flags);
    RuntimeResult result = dragged.Failed() ? CoreResultToRuntimeStatus(dragged) : RefreshGraphicsSceneEditState();
    Displays().sceneEditUpdates.Record(NanosecondsSince(start));
    return result;
}

// Ends the drag through CompleteCoreOperation, as the move does, and not with an overlay refresh
// of its own.
RuntimeResult ApplicationSession::CommitSceneItemTransformDrag()
{
    if (!coreSession)
    {
        return CoreUnavailable();
    }
    return CompleteCoreOperation(coreSession->CommitSceneItemTransformDrag());
}

// The counterpart of CancelSceneItemMove: the core drops the drag, then the overlay is brought
// back in line. A failed cancel returns the core's error without a refresh.
RuntimeResult ApplicationSession::CancelSceneItemTransformDrag()
{
    if (!coreSession)
    {
        return CoreUnavailable();
    }
    const Core::CoreResult cancelled = coreSession->CancelSceneItemTransformDrag();
    return cancelled.Failed() ? CoreResultToRuntimeStatus(cancelled) : RefreshGraphicsSceneEditState();
}

namespace
{

// The one-shot edits measure the item on the stored workspace, not on the preview's
// projection: they change what is stored. complete turns the core's outcome into the
// session's result once the measured workspace is released.
template <typename Edit, typename Complete>
RuntimeResult EditWithStoredExtent(Core::CoreSession& core, const Graphics::GraphicsSession* graphics,
                                   const std::wstring& sceneIdOrName, const std::wstring& layoutId,
                                   const std::wstring& itemId, std::wstring_view missingKey, Edit&& edit,
                                   Complete&& complete)
{
    // Declared outside the block because it has to survive it: the domain copy and the extents are
    // destroyed at the closing brace, and complete runs only after that.
    Core::CoreResult outcome;
    {
        const Core::DomainSnapshot domain = core.DomainState();
        const std::vector<Core::SceneEditItemExtent> extents =
            BuildSceneEditItemExtents(domain, sceneIdOrName, layoutId, graphics);
        // The pointer refers into extents, so edit has to run inside this block. If the item was
        // not measured, the method returns NotFound with the caller's message, and neither edit
        // nor complete is called.
        const Core::SceneEditItemExtent* extent = FindExtent(extents, itemId);
        if (extent == nullptr)
        {
            return Refuse(RuntimeCode::NotFound, missingKey);
        }
        outcome = edit(*extent);
    }
    return complete(outcome);
}

} // namespace

// Unlike a drag, this is complete after one call: no begin or commit is needed around it. The
// action number goes to the core unchanged.
RuntimeResult ApplicationSession::ApplySceneItemTransformAction(const std::wstring& sceneIdOrName,
                                                                const std::wstring& layoutId,
                                                                const std::wstring& itemId, std::uint32_t action)
{
    if (!coreSession)
    {
        return CoreUnavailable();
    }
    // The lambdas capture the arguments by reference. That holds because EditWithStoredExtent
    // calls them before it returns and does not keep them; deferring either one would leave
    // dangling references.
    return EditWithStoredExtent(
        *coreSession, graphicsSession.get(), sceneIdOrName, layoutId, itemId, L"native.75fb9e19792e7013",
        [&](const Core::SceneEditItemExtent& extent)
        { return coreSession->ApplySceneItemTransformAction(sceneIdOrName, layoutId, itemId, action, extent); },
        [this](const Core::CoreResult& outcome) { return CompleteCoreOperation(outcome); });
}

// Copying needs the extent as well, so an item that cannot be measured gives NotFound and the
// core's copy is not called.
RuntimeResult ApplicationSession::CopySceneItemTransform(const std::wstring& sceneIdOrName,
                                                         const std::wstring& layoutId, const std::wstring& itemId)
{
    if (!coreSession)
    {
        return CoreUnavailable();
    }
    return EditWithStoredExtent(
        *coreSession, graphicsSession.get(), sceneIdOrName, layoutId, itemId, L"native.ApplicationSession.0d78b2af533e",
        [&](const Core::SceneEditItemExtent& extent)
        { return coreSession->CopySceneItemTransform(sceneIdOrName, layoutId, itemId, extent); },
        [this](const Core::CoreResult& outcome) { return CompleteCoreOperation(outcome); });
}

// The extent handed over is that of the item being pasted onto, measured now, and not the one
// taken when the transform was copied.
RuntimeResult ApplicationSession::PasteSceneItemTransform(const std::wstring& sceneIdOrName,
                                                          const std::wstring& layoutId, const std::wstring& itemId)
{
    if (!coreSession)
    {
        return CoreUnavailable();
    }
    return EditWithStoredExtent(
        *coreSession, graphicsSession.get(), sceneIdOrName, layoutId, itemId, L"native.ApplicationSession.6954c1831d80",
        [&](const Core::SceneEditItemExtent& extent)
        { return coreSession->PasteSceneItemTransform(sceneIdOrName, layoutId, itemId, extent); },
        [this](const Core::CoreResult& outcome) { return CompleteCoreOperation(outcome); });
}

// Takes neither a layout nor an extent, so it calls the core directly and does not go through
// EditWithStoredExtent.
RuntimeResult ApplicationSession::CopySceneItemSource(const std::wstring& sceneIdOrName, const std::wstring& itemId)
{
    if (!coreSession)
    {
        return CoreUnavailable();
    }
    return CompleteCoreOperation(coreSession->CopySceneItemSource(sceneIdOrName, itemId));
}

RuntimeResult ApplicationSession::PasteSceneItemSourceReference(const std::wstring& sceneIdOrName)
{
    if (!coreSession)
    {
        return CoreUnavailable();
    }
    // The core call needs a place for the record of the new item. The session reports only success
    // or failure, so the record is dropped here.
    Core::SceneItemRecord pasted;
    return CompleteCoreOperation(coreSession->PasteSceneItemSourceReference(sceneIdOrName, pasted));
}

// Differs from PasteSceneItemSourceReference in that the core also hands back a source definition
// along with the item. Both records are only receivers and are discarded; a caller that needs the
// new ids has to read them from the workspace.
RuntimeResult ApplicationSession::PasteSceneItemSourceDuplicate(const std::wstring& sceneIdOrName)
{
    if (!coreSession)
    {
        return CoreUnavailable();
    }
    Core::SourceDefinitionRecord source;
    Core::SceneItemRecord pasted;
    return CompleteCoreOperation(coreSession->PasteSceneItemSourceDuplicate(sceneIdOrName, source, pasted));
}

// Fills out only on success: both failing returns come before the first assignment, so the
// caller's earlier content stays untouched.
RuntimeResult ApplicationSession::CopyGraphicsTopologySnapshot(GraphicsTopologySnapshot& out)
{
    if (!graphicsSession)
    {
        return Refuse(RuntimeCode::Failed, L"native.ApplicationSession.ef2d2b8bb211");
    }
    // The full refresh has to come before the snapshot. Gestures may have refreshed only the
    // overlay, and without this step the snapshot could show the scene state from before the
    // latest change.
    if (RuntimeResult refreshed = RefreshGraphicsSceneRenderState(nullptr, nullptr, false); refreshed.Failed())
    {
        return refreshed;
    }
    out.graphics = graphicsSession->Snapshot();
    const DisplayRegistrations& displays = Displays();
    // The counters are read without being reset, so the totals grow from call to call. A reader
    // who wants the figures for one interval has to subtract two snapshots: 120 updates now and
    // 100 before mean 20 in between.
    out.sceneEditUpdates = displays.sceneEditUpdates.Read();
    out.sceneEditHitTests = displays.sceneEditHitTests.Read();
    return RuntimeOk();
}

} // namespace Orvex::Native::Runtime
