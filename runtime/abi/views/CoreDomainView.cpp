/*
 * Produces the whole domain snapshot that the host receives. PrepareCoreDomainView copies the
 * session's state into a new owner, has PopulateCoreDomainSnapshot fill the record, and then
 * passes the owner on through the record. Filling happens in two passes: the builders first create
 * the element vectors in the owner, then the record is given their addresses and counts. That
 * order matters, because an address taken while a vector is still growing could become invalid.
 */
#include "runtime/abi/views/CoreDomainView.h"

#include "runtime/abi/views/RuntimeAbiTextScope.h"
#include "runtime/session/ApplicationSession.h"

#include <memory>

namespace Orvex::Native::Runtime
{

namespace
{

// Writes both outputs together, so a pointer and its count always come from the same vector. An
// empty vector gives null and 0, even if it has capacity reserved. The shared Element type makes
// the compiler reject a vector paired with the wrong record pointer.
template <typename Element>
void SetArray(const std::vector<Element>& elements, const Element*& pointer, std::uint64_t& count) noexcept
{
    pointer = elements.empty() ? nullptr : elements.data();
    count = elements.size();
}

} // namespace

void PopulateCoreDomainSnapshot(OwnedCoreDomainSnapshot& owner, OrvexRuntimeCoreDomainSnapshot& record)
{
    // Opened before the first builder and held to the end of the function, so the texts made by
    // the builders belong to the owner and live as long as the views that refer to them.
    RuntimeAbiTextScope scope(owner.texts);
    BuildCoreDomainCollectionAndLayoutViews(owner);
    BuildCoreDomainOutputViews(owner);
    BuildCoreDomainChannelViews(owner);
    // Also fills the item lists of the auto switchers. These have no array in the record below, as
    // each switcher view points to its own items.
    BuildCoreDomainTransitionViews(owner);
    // Actions and command parameters likewise hang from the trigger views, so only the triggers
    // are published below.
    BuildCoreDomainTriggerViews(owner);
    BuildCoreDomainSourceAndSceneViews(owner);
    BuildCoreDomainSceneItemAndFilterViews(owner);

    // From here on the vectors must not grow, since the record holds their raw addresses. A new
    // element list needs both a builder call above and a line here; without the line, its fields
    // in a zeroed record stay null and 0.
    SetArray(owner.collections, record.collections, record.collectionCount);
    SetArray(owner.dynamicSourceGroups, record.dynamicSourceGroups, record.dynamicSourceGroupCount);
    SetArray(owner.layouts, record.layouts, record.layoutCount);
    SetArray(owner.broadcastAccounts, record.broadcastAccounts, record.broadcastAccountCount);
    SetArray(owner.outputProfiles, record.outputProfiles, record.outputProfileCount);
    SetArray(owner.renderProfiles, record.renderProfiles, record.renderProfileCount);
    SetArray(owner.multiviews, record.multiviews, record.multiviewCount);
    SetArray(owner.overlayChannels, record.overlayChannels, record.overlayChannelCount);
    SetArray(owner.underlayChannels, record.underlayChannels, record.underlayChannelCount);
    SetArray(owner.savedSceneTransitions, record.savedSceneTransitions, record.savedSceneTransitionCount);
    SetArray(owner.transitionBoardRules, record.transitionBoardRules, record.transitionBoardRuleCount);
    SetArray(owner.autoSwitchers, record.autoSwitchers, record.autoSwitcherCount);
    SetArray(owner.triggers, record.triggers, record.triggerCount);
    SetArray(owner.overlayChannelLayers, record.overlayChannelLayers, record.overlayChannelLayerCount);
    SetArray(owner.underlayChannelLayers, record.underlayChannelLayers, record.underlayChannelLayerCount);
    SetArray(owner.overlayPanelScenes, record.overlayPanelScenes, record.overlayPanelSceneCount);
    SetArray(owner.underlayPanelScenes, record.underlayPanelScenes, record.underlayPanelSceneCount);
    SetArray(owner.overlayExcludedScenes, record.overlayExcludedScenes, record.overlayExcludedSceneCount);
    SetArray(owner.underlayExcludedScenes, record.underlayExcludedScenes, record.underlayExcludedSceneCount);
    SetArray(owner.overlaySceneChannelAssignments, record.overlaySceneChannelAssignments,
             record.overlaySceneChannelAssignmentCount);
    SetArray(owner.underlaySceneChannelAssignments, record.underlaySceneChannelAssignments,
             record.underlaySceneChannelAssignmentCount);
    SetArray(owner.overlayPanelSettings, record.overlayPanelSettings, record.overlayPanelSettingsCount);
    SetArray(owner.underlayPanelSettings, record.underlayPanelSettings, record.underlayPanelSettingsCount);
    SetArray(owner.sources, record.sources, record.sourceCount);
    SetArray(owner.sourceTypes, record.sourceTypes, record.sourceTypeCount);
    SetArray(owner.layoutPresetOptions, record.layoutPresetOptions, record.layoutPresetOptionCount);
    SetArray(owner.broadcastProviders, record.broadcastProviders, record.broadcastProviderCount);
    SetArray(owner.broadcastEndpoints, record.broadcastEndpoints, record.broadcastEndpointCount);
    SetArray(owner.sceneGroups, record.sceneGroups, record.sceneGroupCount);
    SetArray(owner.scenes, record.scenes, record.sceneCount);
    SetArray(owner.sceneItems, record.sceneItems, record.sceneItemCount);
    SetArray(owner.sceneItemLayoutStates, record.sceneItemLayoutStates, record.sceneItemLayoutStateCount);
    SetArray(owner.filterNodes, record.filterNodes, record.filterNodeCount);
    SetArray(owner.filterPresets, record.filterPresets, record.filterPresetCount);
    SetArray(owner.drawToolPresets, record.drawToolPresets, record.drawToolPresetCount);
    SetArray(owner.sceneTabs, record.sceneTabs, record.sceneTabCount);
    SetArray(owner.sceneTabMemberships, record.sceneTabMemberships, record.sceneTabMembershipCount);
    SetArray(owner.sceneTabSettings, record.sceneTabSettings, record.sceneTabSettingsCount);
    SetArray(owner.dynamicContentGroups, record.dynamicContentGroups, record.dynamicContentGroupCount);
    // The dynamic content snapshot is embedded in the record and has a size field of its own,
    // which setting the outer size doesn't cover.
    record.dynamicContent.size = sizeof(OrvexRuntimeDynamicContentSnapshot);
    SetArray(owner.dynamicContentItems, record.dynamicContent.items, record.dynamicContent.itemCount);
}

// Works on a copy of the session's source held by the owner, so the views refer to the owner's
// data. The record is written only after that copy has succeeded.
OrvexRuntimeStatus PrepareCoreDomainView(const ApplicationSession& session, OrvexRuntimeCoreDomainSnapshot& record)
{
    auto owner = std::make_unique<OwnedCoreDomainSnapshot>();
    if (RuntimeResult copied = session.CopyCoreDomainViewSource(owner->source); copied.Failed())
    {
        return ToStatus(copied);
    }
    // Clears whatever the caller passed in, then sets the size, which PopulateCoreDomainSnapshot
    // expects to find in place.
    record = OrvexRuntimeCoreDomainSnapshot{};
    record.size = sizeof(OrvexRuntimeCoreDomainSnapshot);
    PopulateCoreDomainSnapshot(*owner, record);
    // Released last, so that an exception thrown while the views are built still frees the owner.
    // Afterwards the record carries the only pointer to it. The addresses already stored stay
    // valid, because releasing doesn't move the object.
    record.owner = owner.release();
    return OkStatus();
}

} // namespace Orvex::Native::Runtime
