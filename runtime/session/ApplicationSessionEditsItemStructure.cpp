// The structure of a scene's items: groups, removal, duplicates and sibling order.

#include "runtime/core/CoreSession.h"
#include "runtime/session/ApplicationSession.h"

namespace Orvex::Native::Runtime
{

namespace
{

// Forwards structural edits of a scene's items to the core, one core call per request, and answers
// Failed when there is no core. Lists of items go over whole instead of being split into single
// edits. The two removals also record a usage signal once the core has succeeded; the other edits
// record none here.
RuntimeResult CoreUnavailable()
{
    return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
}

// Usage signal of a removal: product event, value 2.
constexpr std::uint32_t ProductEventSignal = 3;
// List removal and single removal share this event, so a signal counts a successful call and not
// the number of items removed.
constexpr std::uint32_t ItemsRemovedEvent = 2;

} // namespace

// The core call fills in two records for the new group, its source and its scene item. They are
// needed only as output arguments and are dropped on return.
RuntimeResult ApplicationSession::GroupCoreSceneItems(const std::wstring& sceneId, const std::wstring& groupName,
                                                      const std::vector<std::wstring>& itemIds)
{
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    // The host learns of the group from the state change.
    Core::SourceDefinitionRecord groupSource;
    Core::SceneItemRecord groupItem;
    return CompleteCoreOperation(core->GroupSceneItems(sceneId, groupName, itemIds, groupSource, groupItem));
}

// Takes the ids of the group items themselves, and several groups can be dissolved in one call.
RuntimeResult ApplicationSession::UngroupCoreSceneItems(const std::wstring& sceneId,
                                                        const std::vector<std::wstring>& groupItemIds)
{
    Core::CoreSession* core = coreSession.get();
    return core == nullptr ? CoreUnavailable() : CompleteCoreOperation(core->UngroupSceneItems(sceneId, groupItemIds));
}

// No target state is passed, so the outcome depends on the current one: repeating a successful
// call flips the group back.
RuntimeResult ApplicationSession::ToggleCoreSceneItemGroupExpanded(const std::wstring& sceneId,
                                                                   const std::wstring& itemId)
{
    Core::CoreSession* core = coreSession.get();
    return core == nullptr ? CoreUnavailable()
                           : CompleteCoreOperation(core->ToggleSceneItemGroupExpanded(sceneId, itemId));
}

// The core's result is kept in a variable because it is used twice, first to decide on the usage
// signal and then to form the answer.
RuntimeResult ApplicationSession::RemoveCoreSceneItems(const std::wstring& sceneId,
                                                       const std::vector<std::wstring>& itemIds)
{
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    const Core::CoreResult result = core->RemoveSceneItems(sceneId, itemIds);
    // A refused removal must not be counted. Removing three items in one successful call records
    // one signal, not three.
    if (result.Succeeded())
    {
        RecordUsageSignal(ProductEventSignal, ItemsRemovedEvent, 0);
    }
    return CompleteCoreOperation(result);
}

// Uses the core's own single-item removal instead of wrapping the id in a list for the method
// above, so the signal has to be recorded here as well.
RuntimeResult ApplicationSession::RemoveCoreSceneItem(const std::wstring& sceneId, const std::wstring& itemId)
{
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    const Core::CoreResult result = core->RemoveSceneItem(sceneId, itemId);
    if (result.Succeeded())
    {
        RecordUsageSignal(ProductEventSignal, ItemsRemovedEvent, 0);
    }
    return CompleteCoreOperation(result);
}

// The new item's record is discarded, so the caller learns only whether the duplication succeeded
// and does not get the new id from this method.
RuntimeResult ApplicationSession::DuplicateCoreSceneItem(const std::wstring& sceneId, const std::wstring& itemId)
{
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    Core::SceneItemRecord duplicated;
    return CompleteCoreOperation(core->DuplicateSceneItem(sceneId, itemId, duplicated));
}

// The move is handed over as a plain number, without a cast or a check here.
RuntimeResult ApplicationSession::MoveCoreSceneItem(const std::wstring& sceneId, const std::wstring& itemId,
                                                    std::uint32_t move)
{
    Core::CoreSession* core = coreSession.get();
    return core == nullptr ? CoreUnavailable() : CompleteCoreOperation(core->MoveSceneItem(sceneId, itemId, move));
}

// The dragged items travel as one list with a single target; placeAfter chooses the side of that
// target on which they land.
RuntimeResult ApplicationSession::ReorderCoreSceneItems(const std::wstring& sceneId,
                                                        const std::vector<std::wstring>& draggedItemIds,
                                                        const std::wstring& targetItemId, bool placeAfter)
{
    Core::CoreSession* core = coreSession.get();
    return core == nullptr
               ? CoreUnavailable()
               : CompleteCoreOperation(core->ReorderSceneItems(sceneId, draggedItemIds, targetItemId, placeAfter));
}

} // namespace Orvex::Native::Runtime
