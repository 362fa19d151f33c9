// The core session's edits of Auto Switchers and trigger lists, with the guards that keep
// a caller from changing another collection than the active one or overwriting a change
// it has not seen.

#include "runtime/core/CoreSession.h"

#include "foundation/localization/LocalizationCatalog.h"

#include <algorithm>
#include <utility>

namespace Orvex::Native::Core
{

namespace
{

constexpr NotOpenRefusal kSwitchersChanged{EditSubject::AutoSwitchers, EditVerb::BeChanged};
constexpr NotOpenRefusal kTriggersChanged{EditSubject::Triggers, EditVerb::BeChanged};

CoreResult SwitcherUnavailable()
{
    return Localization::Failure(CoreErrorCode::InvalidState, L"automation.autoSwitcher.settingsUnavailable");
}

// The collection is named and is the snapshot's active one (ids compared exactly).
bool IsActiveCollection(const DomainSnapshot& snapshot, std::wstring_view collectionId)
{
    return !collectionId.empty() && collectionId == ActiveCollectionId(snapshot);
}

const AutoSwitcherRecord* FindSwitcher(const DomainSnapshot& snapshot, std::wstring_view switcherId,
                                       std::wstring_view collectionId)
{
    const auto found = std::find_if(snapshot.auto_switchers.begin(), snapshot.auto_switchers.end(),
                                    [&](const AutoSwitcherRecord& switcher) {
                                        return switcher.id == switcherId && switcher.collection_id == collectionId;
                                    });
    return found != snapshot.auto_switchers.end() ? &*found : nullptr;
}

// The stored switcher with the patched settings and no items; the workspace keeps the
// stored items because the update takes the settings only.
AutoSwitcherRecord PatchedSettings(const AutoSwitcherRecord& stored, const AutoSwitcherSettingsPatch& patch)
{
    AutoSwitcherRecord record;
    record.collection_id = stored.collection_id;
    record.name = patch.name.value_or(stored.name);
    record.loop = patch.loop.value_or(stored.loop);
    record.start_from_selected = patch.startFromSelected.value_or(stored.start_from_selected);
    record.clear_overlay = patch.clearOverlay.value_or(stored.clear_overlay);
    record.clear_underlay = patch.clearUnderlay.value_or(stored.clear_underlay);
    record.run_trigger = patch.runTrigger.value_or(stored.run_trigger);
    return record;
}

} // namespace

CoreResult CoreSession::CreateAutoSwitcher(const AutoSwitcherRecord& switcher, AutoSwitcherRecord& created,
                                           bool requireActiveCollection)
{
    return RunCheckedDomainEdit(
        kSwitchersChanged,
        [&](const DomainSnapshot& previous) {
            return !requireActiveCollection || IsActiveCollection(previous, switcher.collection_id)
                       ? CoreOk()
                       : SwitcherUnavailable();
        },
        [&](WorkspaceSession& workspace) { return workspace.CreateAutoSwitcher(switcher, created); });
}

CoreResult CoreSession::UpdateAutoSwitcher(std::wstring_view switcherId, const AutoSwitcherRecord& switcher,
                                           AutoSwitcherUpdateScope scope, const AutoSwitcherSettingsPatch* patch,
                                           bool requireActiveCollection)
{
    return RunDomainEditFrame(
        [] { return kSwitchersChanged.Result(); }, [](const DomainSnapshot&) { return CoreOk(); },
        [&](WorkspaceSession& workspace, const DomainSnapshot& previous, bool&) {
            if (patch == nullptr && !requireActiveCollection)
            {
                return workspace.UpdateAutoSwitcher(switcherId, switcher, scope);
            }
            const AutoSwitcherRecord* stored = FindSwitcher(previous, switcherId, switcher.collection_id);
            if (stored == nullptr || !IsActiveCollection(previous, switcher.collection_id))
            {
                return SwitcherUnavailable();
            }
            if (patch == nullptr)
            {
                return workspace.UpdateAutoSwitcher(switcherId, switcher, scope);
            }
            return workspace.UpdateAutoSwitcher(switcherId, PatchedSettings(*stored, *patch),
                                                kAutoSwitcherUpdateSettings);
        },
        DomainMutationScope::Edit);
}

CoreResult CoreSession::EditAutoSwitcherItem(const AutoSwitcherItemEdit& edit, std::wstring& itemId)
{
    std::lock_guard lock(sessionMutex_);
    // While closed the workspace holds no active collection, so the guard refuses.
    const DomainSnapshot previous = workspace_.Snapshot();
    if (!IsOpen() || !IsActiveCollection(previous, edit.collection_id))
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"automation.autoSwitcher.itemScopeUnavailable");
    }
    CoreResult result = workspace_.EditAutoSwitcherItem(edit, itemId);
    if (result.Failed())
    {
        workspace_.RestoreSnapshot(previous);
        return result;
    }
    return SaveDomainMutation(previous, DomainMutationScope::Edit, {}, {});
}

CoreResult CoreSession::DeleteAutoSwitcher(std::wstring_view switcherId, std::wstring_view expectedCollectionId)
{
    return RunCheckedDomainEdit(
        kSwitchersChanged,
        [&](const DomainSnapshot& previous) {
            return expectedCollectionId.empty() || (IsActiveCollection(previous, expectedCollectionId) &&
                                                    FindSwitcher(previous, switcherId, expectedCollectionId) != nullptr)
                       ? CoreOk()
                       : SwitcherUnavailable();
        },
        [&](WorkspaceSession& workspace) { return workspace.DeleteAutoSwitcher(switcherId); });
}

CoreResult CoreSession::ReplaceTriggersForScope(std::wstring_view collectionId, TriggerScopeKind scopeKind,
                                                std::wstring_view scopeId, const std::vector<TriggerRecord>& triggers,
                                                const DomainSnapshot* expectedSnapshot, std::wstring* savedTriggerId)
{
    std::lock_guard lock(sessionMutex_);
    if (!IsOpen())
    {
        return kTriggersChanged.Result();
    }
    if (expectedSnapshot != nullptr)
    {
        // Every commit publishes a new state object, so the caller's state is unchanged
        // exactly when it is still the published one; an equal copy does not count.
        const std::shared_ptr<const PublishedDomainState> published = ReadPublishedDomain();
        if (!IsActiveCollection(*expectedSnapshot, collectionId) || published == nullptr ||
            &published->snapshot != expectedSnapshot)
        {
            return Localization::Failure(CoreErrorCode::InvalidState, L"automation.triggers.rule.concurrentEdit");
        }
    }
    const DomainSnapshot previous = workspace_.Snapshot();
    std::wstring savedId;
    CoreResult result = workspace_.ReplaceTriggersForScope(collectionId, static_cast<std::int32_t>(scopeKind), scopeId,
                                                           triggers, savedTriggerId != nullptr ? &savedId : nullptr);
    if (result.Failed())
    {
        workspace_.RestoreSnapshot(previous);
        return result;
    }
    result = SaveDomainMutation(previous, DomainMutationScope::Edit, {}, {});
    if (result.Succeeded() && savedTriggerId != nullptr)
    {
        *savedTriggerId = std::move(savedId);
    }
    return result;
}

} // namespace Orvex::Native::Core
