// Whole filter chains and the switches that change how visual filters are shared and
// measured: the filter clipboard, filter presets, a source's visual filter sync and
// edge reference, and a scene item's independent effects. Every edit runs under the
// filter edit mutex.

#include "runtime/core/CoreSession.h"
#include "runtime/core/filters/FilterCatalog.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/UiLocalization.h"

#include <algorithm>
#include <mutex>

namespace Orvex::Native::Runtime
{

namespace
{

// Plain fixed text, not looked up through UiMessage. The scene item flag edits answer a missing
// core with their own message key instead.
RuntimeResult CoreUnavailable()
{
    return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
}

// The domain values as plain integers, because the domain travels through these methods as
// std::uint32_t and is compared in that form.
constexpr std::uint32_t kVisual = static_cast<std::uint32_t>(Core::FilterProcessingDomain::Visual);
constexpr std::uint32_t kAudio = static_cast<std::uint32_t>(Core::FilterProcessingDomain::Audio);

} // namespace

// Addresses the source's visual chain. The list of changed parameters stays empty because no
// single filter value was edited.
RuntimeResult ApplicationSession::SetCoreSourceVisualFilterSync(const std::wstring& sourceId, bool on)
{
    std::lock_guard lock(filterEditMutex);
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    // The snapshot needs its own statement ahead of the core call. Fetched inside the argument
    // list below, it could be taken after the edit, since C++ leaves the order of arguments open,
    // and would then be useless for going back.
    const Core::DomainSnapshot previous = core->DomainState();
    return CompleteCoreFilterOperation(core->SetSourceVisualFilterSync(sourceId, on), previous,
                                       Core::FilterNodeOwnerKinds::Source, sourceId, kVisual, {});
}

RuntimeResult ApplicationSession::SetCoreSourceVisualFilterEdges(const std::wstring& sourceId, bool useCurrentEdges)
{
    std::lock_guard lock(filterEditMutex);
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    const Core::DomainSnapshot previous = core->DomainState();
    return CompleteCoreFilterOperation(core->SetSourceVisualFilterEdges(sourceId, useCurrentEdges), previous,
                                       Core::FilterNodeOwnerKinds::Source, sourceId, kVisual, {});
}

// The edit receives the core and returns its result. The render state is refreshed next, then the
// edit state, and only then is the change announced. If either refresh fails, the domain is rolled
// back and the render state rebuilt from it. The three keys name the three special failures: no
// core, a refused rollback, and a rebuild that fails after the rollback.
template <typename Edit>
RuntimeResult ApplicationSession::EditSceneItemFilterFlag(const wchar_t* unavailableKey,
                                                          const wchar_t* rollbackFailedKey,
                                                          const wchar_t* restoreFailedKey, Edit&& edit)
{
    std::lock_guard lock(filterEditMutex);
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return MakeResult(RuntimeCode::Failed, UiMessage(unavailableKey));
    }
    const Core::DomainSnapshot previous = core->DomainState();
    // A refused edit leaves here with the core's own error. No rollback runs on this path, so it
    // relies on the core leaving the domain unchanged when it refuses.
    if (RuntimeResult edited = CoreResultToRuntimeStatus(edit(*core)); edited.Failed())
    {
        return edited;
    }
    // The independent effects change which chain draws the item: the whole render state
    // is rebuilt, and the edit does not stay ahead of a picture that could not follow.
    RuntimeResult refreshed = RefreshGraphicsSceneRenderState(nullptr, nullptr, false);
    // The edit state is refreshed only on top of a good render state. A failure of either step
    // ends up in the same rollback below.
    if (refreshed.Succeeded())
    {
        refreshed = RefreshGraphicsSceneEditState();
    }
    if (refreshed.Succeeded())
    {
        // Raised only after both refreshes, so an edit that is about to be rolled back is not
        // announced. The filter edit mutex is still held at this point.
        RaiseEvent(HostEvents::CommittedStateChanged, nullptr, 0);
        return RuntimeOk();
    }
    // If this fails, the domain still holds an edit the picture could not follow. That is worse
    // than the refresh error, so it gets its own message in place of that error.
    if (!core->RollbackRecordedDomainMutation(previous).Succeeded())
    {
        return MakeResult(RuntimeCode::Failed, UiMessage(rollbackFailedKey));
    }
    // The first refresh may have got partway with the edited domain, so the render state is built
    // again from the restored one.
    if (RefreshGraphicsSceneRenderState(nullptr, nullptr, false).Failed())
    {
        return MakeResult(RuntimeCode::Failed, UiMessage(restoreFailedKey));
    }
    // Undoing the edit worked, but the caller still gets the original refresh error, because the
    // requested change did not take effect.
    return refreshed;
}

// Capturing by reference is enough here: the edit is called before EditSceneItemFilterFlag
// returns, while itemId and on still exist.
RuntimeResult ApplicationSession::SetCoreSceneItemFilterSolo(const std::wstring& itemId, bool on)
{
    return EditSceneItemFilterFlag(
        L"filter.solo.unavailable", L"filter.solo.rollbackFailed", L"filter.solo.restoreFailed",
        [&](Core::CoreSession& core) { return core.SetSceneItemVisualFilterSolo(itemId, on); });
}

// The flag points the other way from SetCoreSourceVisualFilterEdges: true means the original edges
// here, but the current edges there.
RuntimeResult ApplicationSession::SetCoreSceneItemSoloFilterEdges(const std::wstring& itemId, bool useOriginalEdges)
{
    return EditSceneItemFilterFlag(
        L"filter.soloEdges.unavailable", L"filter.soloEdges.rollbackFailed", L"filter.soloEdges.restoreFailed",
        [&](Core::CoreSession& core) { return core.SetSceneItemSoloFilterEdges(itemId, useOriginalEdges); });
}

// Takes no snapshot, because the domain is not edited and there is nothing to go back to.
RuntimeResult ApplicationSession::CopyCoreFilterChain(std::int32_t ownerKind, const std::wstring& ownerId,
                                                      std::uint32_t domain)
{
    std::lock_guard lock(filterEditMutex);
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    // Only audio chains have their owner checked here. For every other domain value the owner goes
    // to the core unchecked.
    if (domain == kAudio)
    {
        if (RuntimeResult owner = ValidateAudioFilterOwner(ownerKind, ownerId); owner.Failed())
        {
            return owner;
        }
    }
    // Only the clipboard changes: nothing to rebuild, nothing to announce.
    std::uint64_t copied = 0;
    // The copied count is a required out argument. It is dropped, so the caller learns only
    // whether the copy worked.
    return CoreResultToRuntimeStatus(
        core->CopyFilterChain(ownerKind, ownerId, static_cast<Core::FilterProcessingDomain>(domain), copied));
}

// Has the same owner check as the copy, but pasting edits a live chain, so it also needs a
// snapshot and the completion step.
RuntimeResult ApplicationSession::PasteCoreFilterChain(std::int32_t ownerKind, const std::wstring& ownerId,
                                                       std::uint32_t domain)
{
    std::lock_guard lock(filterEditMutex);
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    if (domain == kAudio)
    {
        if (RuntimeResult owner = ValidateAudioFilterOwner(ownerKind, ownerId); owner.Failed())
        {
            return owner;
        }
    }
    // Taken after the owner check, so a refused owner does not cost a copy of the whole domain,
    // and before the paste, so it shows the chain as it was.
    const Core::DomainSnapshot previous = core->DomainState();
    std::uint64_t pasted = 0;
    const Core::CoreResult result =
        core->PasteFilterChain(ownerKind, ownerId, static_cast<Core::FilterProcessingDomain>(domain), pasted);
    // The result is passed on without a test, so a failed paste is answered by the completion step
    // too.
    return CompleteCoreFilterOperation(result, previous, ownerKind, ownerId, domain, {});
}

// The core gets the node ids in the order given. The new record is not handed back, only the
// status.
RuntimeResult ApplicationSession::CreateCoreFilterPresetFromNodes(const std::vector<std::wstring>& nodeIds,
                                                                  const std::wstring& name)
{
    std::lock_guard lock(filterEditMutex);
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    // A preset is stored apart from every live chain.
    Core::FilterPresetRecord created;
    return CoreResultToRuntimeStatus(core->CreateFilterPresetFromNodes(nodeIds, name, created));
}

// The catalog is asked twice: before the edit, to decide whether the owner must pass the audio
// check, and after it, to find the domain of the chain that has to be rebuilt.
RuntimeResult ApplicationSession::CreateCoreFilterNodeFromPreset(std::int32_t ownerKind, const std::wstring& ownerId,
                                                                 const std::wstring& presetId)
{
    std::lock_guard lock(filterEditMutex);
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    const Core::DomainSnapshot previous = core->DomainState();
    // Searching the rollback snapshot avoids a second copy of the domain.
    const auto preset = std::find_if(previous.filter_presets.begin(), previous.filter_presets.end(),
                                     [&](const Core::FilterPresetRecord& record) { return record.id == presetId; });
    // An unknown or empty preset is not refused here. It skips the owner check and goes on to the
    // core call, whose result decides.
    if (preset != previous.filter_presets.end() && !preset->items.empty())
    {
        // The first item alone decides whether the audio owner check runs; later items are not
        // looked at.
        const std::shared_ptr<const Core::FilterCatalogRecord> first =
            Core::FindCoreFilter(preset->items.front().node_kind);
        if (first && first->domain == Core::FilterProcessingDomain::Audio)
        {
            if (RuntimeResult owner = ValidateAudioFilterOwner(ownerKind, ownerId); owner.Failed())
            {
                return owner;
            }
        }
    }
    Core::FilterNodeRecord created;
    const Core::CoreResult result = core->CreateFilterNodeFromPreset(ownerKind, ownerId, presetId, created);
    // Tested before created is read, since the record is only meaningful after a success.
    if (!result.Succeeded())
    {
        return CoreResultToRuntimeStatus(result);
    }
    const std::shared_ptr<const Core::FilterCatalogRecord> entry = Core::FindCoreFilter(created.node_kind);
    if (!entry)
    {
        // Nothing could run the node: the preset is not added.
        if (!core->RollbackRecordedDomainMutation(previous).Succeeded())
        {
            return MakeResult(RuntimeCode::Failed, UiMessage(L"native.ApplicationSession.0472df993eaa"));
        }
        return MakeResult(RuntimeCode::Failed, UiMessage(L"native.ApplicationSession.448867e50356"));
    }
    // Owner and domain come from the created node and not from the arguments, so the chain
    // completed is the one the node was recorded in.
    return CompleteCoreFilterOperation(result, previous, created.owner_kind, created.owner_id,
                                       static_cast<std::uint32_t>(entry->domain), {});
}

// No snapshot and no completion step: removing a preset does not go through a live chain. The core
// is only called when it exists, as just one branch of the conditional runs.
RuntimeResult ApplicationSession::RemoveCoreFilterPreset(const std::wstring& presetId)
{
    std::lock_guard lock(filterEditMutex);
    Core::CoreSession* core = coreSession.get();
    return core == nullptr ? CoreUnavailable() : CoreResultToRuntimeStatus(core->RemoveFilterPreset(presetId));
}

} // namespace Orvex::Native::Runtime
