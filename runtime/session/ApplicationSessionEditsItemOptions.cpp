// A scene item's single geometry values, its show and hide transitions, the mixer
// visibility of sources, and the item's list colour and render options.

#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/SceneItemRecords.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/SceneItemNaturalExtent.h"
#include "runtime/session/UiLocalization.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace Orvex::Native::Runtime
{

namespace
{

// Thin session entry points over the core: each takes the core pointer, answers a fixed error when
// it is null, and otherwise passes the core's result through CompleteCoreOperation. Two do some
// work first: the geometry edit looks up the item's extent in the published snapshot, and the
// transition edit builds a record with a bounded duration. Numeric options are cast straight to
// the core's enums, so callers must use the same numbering.
RuntimeResult CoreUnavailable()
{
    return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
}

// The item list colour and render options answer this instead of the code 8 of the
// other item edits.
RuntimeResult CoreSessionUnavailable()
{
    return MakeResult(RuntimeCode::NotFound, L"Native Core session is not available.");
}

} // namespace

// Changes one geometry property of one item. The core call needs the item's extent, which is
// worked out here from the snapshot and the graphics session, so an item without an extent is
// refused before the core is asked to change anything.
RuntimeResult ApplicationSession::PatchCoreSceneItemGeometry(const std::wstring& sceneId, const std::wstring& layoutId,
                                                             const std::wstring& itemId, std::uint32_t property,
                                                             std::uint32_t mode, double value)
{
    Core::CoreSession* core = coreSession.get();
    // A missing core and a missing snapshot both end up as a null pointer here and share one
    // answer.
    const std::shared_ptr<const Core::DomainSnapshot> published =
        core == nullptr ? nullptr : core->AcquireDomainState();
    if (!published)
    {
        return MakeResult(RuntimeCode::NotFound, UiMessage(L"assistant.geometry.workspaceUnavailable"));
    }
    const std::vector<Core::SceneEditItemExtent> extents =
        BuildSceneEditItemExtents(*published, sceneId, layoutId, graphicsSession.get(), itemId);
    // The entry is looked up by id instead of taking the first one, so an empty or differently
    // ordered list cannot supply another item's extent.
    const auto found = std::find_if(extents.begin(), extents.end(),
                                    [&](const Core::SceneEditItemExtent& extent) { return extent.itemId == itemId; });
    if (found == extents.end())
    {
        return MakeResult(RuntimeCode::NotFound, UiMessage(L"assistant.geometry.itemUnavailable"));
    }
    // The core takes the value before the mode, the reverse of this method's parameters. Both are
    // numbers, so a swap could compile unnoticed. The extent is an element of the local list,
    // which outlives the call.
    return CompleteCoreOperation(core->PatchSceneItemGeometry(
        sceneId, layoutId, itemId, static_cast<Core::SceneItemGeometryProperty>(property), value, mode, *found));
}

// Sets either the show or the hide transition, as chosen by the show flag, which goes to the core
// beside the record. Durations are capped at the largest signed 32-bit value: 3,000,000,000
// becomes 2,147,483,647, whereas a bare cast would give -1,294,967,296.
RuntimeResult ApplicationSession::SetCoreSceneItemTransition(const std::wstring& sceneId, const std::wstring& itemId,
                                                             bool show, bool enabled, const std::wstring& transitionId,
                                                             std::uint32_t durationMilliseconds,
                                                             bool requireActiveCollection)
{
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    // Id and duration are filled in even when the transition is disabled, so the core receives all
    // three values in either case.
    Core::SceneItemTransitionRecord transition;
    transition.enabled = enabled;
    transition.transition_id = transitionId;
    // Held as a signed number: a duration beyond its range stays one the core refuses.
    transition.duration_ms = static_cast<std::int32_t>(
        std::min<std::uint32_t>(durationMilliseconds, std::numeric_limits<std::int32_t>::max()));
    return CompleteCoreOperation(
        core->SetSceneItemTransition(sceneId, itemId, show, transition, requireActiveCollection));
}

// Addresses a source within a collection, not an item within a scene, which is why it takes no
// scene id.
RuntimeResult ApplicationSession::ControlMixerVisibility(const std::wstring& collectionId, const std::wstring& sourceId,
                                                         bool hidden)
{
    Core::CoreSession* core = coreSession.get();
    return core == nullptr ? CoreUnavailable()
                           : CompleteCoreOperation(core->ControlMixerVisibility(collectionId, sourceId, hidden));
}

// The colour is handed on as text; it is neither parsed nor normalised here. A missing core
// answers NotFound, where the transition and mixer edits answer Failed.
RuntimeResult ApplicationSession::SetCoreSceneItemListColor(const std::wstring& sceneId, const std::wstring& itemId,
                                                            const std::wstring& color)
{
    Core::CoreSession* core = coreSession.get();
    return core == nullptr ? CoreSessionUnavailable()
                           : CompleteCoreOperation(core->SetSceneItemListColor(sceneId, itemId, color));
}

// The cast accepts the number as it is and does not check that the enum names it, so this method
// itself refuses no option. The same holds for the four option setters below.
RuntimeResult ApplicationSession::SetCoreSceneItemScaleFiltering(const std::wstring& sceneId,
                                                                 const std::wstring& itemId, std::uint32_t option)
{
    Core::CoreSession* core = coreSession.get();
    // Only the chosen branch of the conditional is evaluated, so the core is not dereferenced when
    // it is null.
    return core == nullptr ? CoreSessionUnavailable()
                           : CompleteCoreOperation(core->SetSceneItemScaleFiltering(
                                 sceneId, itemId, static_cast<Core::SceneItemScaleFiltering>(option)));
}

// Sets the blending mode alone; the blending method is a separate setting with its own core call.
RuntimeResult ApplicationSession::SetCoreSceneItemBlendingMode(const std::wstring& sceneId, const std::wstring& itemId,
                                                               std::uint32_t option)
{
    Core::CoreSession* core = coreSession.get();
    return core == nullptr ? CoreSessionUnavailable()
                           : CompleteCoreOperation(core->SetSceneItemBlendingMode(
                                 sceneId, itemId, static_cast<Core::SceneItemBlendingMode>(option)));
}

// Both blending setters take the same parameter types, so passing a mode number here by mistake
// compiles and is read in the method's numbering.
RuntimeResult ApplicationSession::SetCoreSceneItemBlendingMethod(const std::wstring& sceneId,
                                                                 const std::wstring& itemId, std::uint32_t option)
{
    Core::CoreSession* core = coreSession.get();
    return core == nullptr ? CoreSessionUnavailable()
                           : CompleteCoreOperation(core->SetSceneItemBlendingMethod(
                                 sceneId, itemId, static_cast<Core::SceneItemBlendingMethod>(option)));
}

// Leaves the field order out of the call, so changing both deinterlacing options takes two
// operations, each with its own result.
RuntimeResult ApplicationSession::SetCoreSceneItemDeinterlacingMode(const std::wstring& sceneId,
                                                                    const std::wstring& itemId, std::uint32_t option)
{
    Core::CoreSession* core = coreSession.get();
    return core == nullptr ? CoreSessionUnavailable()
                           : CompleteCoreOperation(core->SetSceneItemDeinterlacingMode(
                                 sceneId, itemId, static_cast<Core::SceneItemDeinterlacingMode>(option)));
}

// The counterpart of the deinterlacing mode setter; it passes on only the field order.
RuntimeResult ApplicationSession::SetCoreSceneItemDeinterlacingFieldOrder(const std::wstring& sceneId,
                                                                          const std::wstring& itemId,
                                                                          std::uint32_t option)
{
    Core::CoreSession* core = coreSession.get();
    return core == nullptr ? CoreSessionUnavailable()
                           : CompleteCoreOperation(core->SetSceneItemDeinterlacingFieldOrder(
                                 sceneId, itemId, static_cast<Core::SceneItemDeinterlacingFieldOrder>(option)));
}

} // namespace Orvex::Native::Runtime
