#pragma once

#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/workspace/WorkspaceIndex.h"
#include "runtime/core/workspace/validation/ValidationFailure.h"

#include <string_view>
#include <unordered_set>
#include <utility>

namespace Orvex::Native::Core::Validation
{

// What one validation run shares between its steps.
struct ValidationContext
{
    const DomainSnapshot& snapshot;
    // The first active collection, remembered by the collection presence step.
    const CollectionRecord* activeCollection = nullptr;
    // The (layout id, scene item id) keys of the layout states, gathered by the layout
    // state step for the coverage step after it.
    std::unordered_set<std::pair<std::wstring_view, std::wstring_view>, WorkspaceKeyHash> layoutStateKeys;
};

using ValidationStep = RuleOutcome (*)(ValidationContext&);

// Collections.
RuleOutcome CheckSceneTransformSync(ValidationContext& context);
RuleOutcome CheckCollectionPresence(ValidationContext& context);
RuleOutcome CheckNativeReplaySources(ValidationContext& context);
RuleOutcome CheckCollections(ValidationContext& context);
// Dynamic source and content groups.
RuleOutcome CheckDynamicSourceGroups(ValidationContext& context);
RuleOutcome CheckDynamicSourceGroupCollections(ValidationContext& context);
RuleOutcome CheckDynamicContentGroups(ValidationContext& context);
// Private placement and dynamic content items.
RuleOutcome CheckSceneItemPlacement(ValidationContext& context);
RuleOutcome CheckDynamicContentItems(ValidationContext& context);
// Dynamic media templates.
RuleOutcome CheckDynamicMediaTemplates(ValidationContext& context);
RuleOutcome CheckDynamicMediaTemplateFieldValues(ValidationContext& context);
RuleOutcome CheckDynamicMediaTemplateContentStates(ValidationContext& context);
RuleOutcome CheckDynamicMediaTemplateLayoutStates(ValidationContext& context);
// Layouts and custom layout presets.
RuleOutcome CheckActiveLayoutCount(ValidationContext& context);
RuleOutcome CheckLayouts(ValidationContext& context);
RuleOutcome CheckCustomLayoutPresets(ValidationContext& context);
// Render profiles and broadcast accounts.
RuleOutcome CheckRenderProfiles(ValidationContext& context);
RuleOutcome CheckBroadcastAccounts(ValidationContext& context);
// Output profiles.
RuleOutcome CheckOutputProfiles(ValidationContext& context);
// Multiviews and channel presence.
RuleOutcome CheckMultiviews(ValidationContext& context);
RuleOutcome CheckChannelPresence(ValidationContext& context);
// Saved scene transitions.
RuleOutcome CheckSavedSceneTransitionPresence(ValidationContext& context);
RuleOutcome CheckSavedSceneTransitions(ValidationContext& context);
// Transition Board, Auto Switchers and Triggers.
RuleOutcome CheckTransitionBoardRules(ValidationContext& context);
RuleOutcome CheckAutoSwitchers(ValidationContext& context);
RuleOutcome CheckTriggers(ValidationContext& context);
// Overlay and underlay channels with their designer layers.
RuleOutcome CheckOverlayChannels(ValidationContext& context);
RuleOutcome CheckUnderlayChannels(ValidationContext& context);
RuleOutcome CheckOverlayLayerCounts(ValidationContext& context);
RuleOutcome CheckOverlayChannelLayers(ValidationContext& context);
RuleOutcome CheckUnderlayLayerCounts(ValidationContext& context);
RuleOutcome CheckUnderlayChannelLayers(ValidationContext& context);
// Scene-channel panels.
RuleOutcome CheckPanelSettingsRecords(ValidationContext& context);
RuleOutcome CheckPanelSceneRecords(ValidationContext& context);
RuleOutcome CheckExcludedSceneRecords(ValidationContext& context);
RuleOutcome CheckSceneChannelAssignments(ValidationContext& context);
// Scenes, scene groups and sources.
RuleOutcome CheckScenes(ValidationContext& context);
RuleOutcome CheckSceneGroups(ValidationContext& context);
RuleOutcome CheckSourceAvailability(ValidationContext& context);
RuleOutcome CheckSourceDefinitions(ValidationContext& context);
// Scene items and their layout states.
RuleOutcome CheckSceneItems(ValidationContext& context);
RuleOutcome CheckSceneItemLayoutStates(ValidationContext& context);
RuleOutcome CheckSceneItemLayoutCoverage(ValidationContext& context);
// Filters and drawing tools.
RuleOutcome CheckFilterNodes(ValidationContext& context);
RuleOutcome CheckFilterPresets(ValidationContext& context);
RuleOutcome CheckDrawToolPresets(ValidationContext& context);

} // namespace Orvex::Native::Core::Validation
