#pragma once

// The owner of a whole-workspace view: its texts, the domain and catalogs it is made
// from, and the element vectors the record's arrays point into. Every vector and
// every per-parent list is reserved to its final length before it is filled, so no
// element moves once its address is taken.

#include "orvex/runtime/core_domain.h"
#include "runtime/abi/SnapshotDisposal.h"
#include "runtime/session/CoreDomainViewSource.h"

#include <vector>

namespace Orvex::Native::Runtime
{

struct OwnedCoreDomainSnapshot
{
    RuntimeAbiTextOwner texts;
    // The domain, the catalogs and the spotlight's scene items the views read.
    CoreDomainViewSource source;

    std::vector<OrvexRuntimeCoreSourceView> sources;
    std::vector<std::vector<OrvexRuntimeCoreSourceSettingView>> sourceSettings;
    std::vector<OrvexRuntimeCoreSourceTypeView> sourceTypes;
    std::vector<OrvexRuntimeCoreSceneView> scenes;
    std::vector<OrvexRuntimeCoreSceneGroupView> sceneGroups;
    std::vector<OrvexRuntimeCoreDynamicSourceGroupView> dynamicSourceGroups;
    std::vector<OrvexRuntimeCoreSceneTabView> sceneTabs;
    std::vector<OrvexRuntimeCoreSceneTabMembershipView> sceneTabMemberships;
    std::vector<OrvexRuntimeCoreSceneTabSettingsView> sceneTabSettings;

    std::vector<OrvexRuntimeCoreCollectionView> collections;
    std::vector<OrvexRuntimeCoreLayoutView> layouts;
    std::vector<std::vector<OrvexRuntimeTextView>> layoutDestinationIds;
    std::vector<std::vector<OrvexRuntimeTextView>> layoutAvailableIds;
    std::vector<OrvexRuntimeCoreMultiviewView> multiviews;
    std::vector<std::vector<OrvexRuntimeCoreMultiviewSceneView>> multiviewScenes;
    std::vector<std::vector<OrvexRuntimeCoreMultiviewSourceView>> multiviewSources;
    std::vector<std::vector<OrvexRuntimeCoreMultiviewSourceView>> multiviewSourceCandidates;
    std::vector<OrvexRuntimeCoreLayoutPresetOptionView> layoutPresetOptions;
    std::vector<OrvexRuntimeDynamicContentItemView> dynamicContentItems;
    std::vector<OrvexRuntimeDynamicContentGroupView> dynamicContentGroups;

    std::vector<OrvexRuntimeCoreOverlayChannelView> overlayChannels;
    std::vector<OrvexRuntimeCoreUnderlayChannelView> underlayChannels;
    std::vector<OrvexRuntimeCoreOverlayChannelLayerView> overlayChannelLayers;
    std::vector<OrvexRuntimeCoreUnderlayChannelLayerView> underlayChannelLayers;
    std::vector<OrvexRuntimeCoreSceneChannelPanelSceneView> overlayPanelScenes;
    std::vector<OrvexRuntimeCoreSceneChannelPanelSceneView> underlayPanelScenes;
    std::vector<OrvexRuntimeCoreSceneChannelExcludedSceneView> overlayExcludedScenes;
    std::vector<OrvexRuntimeCoreSceneChannelExcludedSceneView> underlayExcludedScenes;
    std::vector<OrvexRuntimeCoreSceneChannelAssignmentView> overlaySceneChannelAssignments;
    std::vector<OrvexRuntimeCoreSceneChannelAssignmentView> underlaySceneChannelAssignments;
    std::vector<OrvexRuntimeCoreSceneChannelPanelSettingsView> overlayPanelSettings;
    std::vector<OrvexRuntimeCoreSceneChannelPanelSettingsView> underlayPanelSettings;

    std::vector<OrvexRuntimeCoreSceneItemView> sceneItems;
    std::vector<OrvexRuntimeCoreSceneItemLayoutStateView> sceneItemLayoutStates;
    std::vector<OrvexRuntimeCoreFilterNodeView> filterNodes;
    std::vector<std::vector<OrvexRuntimeCoreFilterParameterValueView>> filterNodeParameters;
    std::vector<OrvexRuntimeCoreFilterPresetView> filterPresets;
    std::vector<std::vector<OrvexRuntimeCoreFilterPresetItemView>> filterPresetItems;
    std::vector<std::vector<std::vector<OrvexRuntimeCoreFilterParameterValueView>>> filterPresetItemParameters;
    std::vector<OrvexRuntimeCoreDrawToolPresetView> drawToolPresets;

    std::vector<OrvexRuntimeCoreBroadcastAccountView> broadcastAccounts;
    std::vector<OrvexRuntimeCoreOutputProfileView> outputProfiles;
    std::vector<std::vector<OrvexRuntimeCoreAudioTrackRouteView>> outputAudioTrackRoutes;
    std::vector<OrvexRuntimeCoreRenderProfileView> renderProfiles;
    std::vector<OrvexRuntimeCoreBroadcastProviderView> broadcastProviders;
    std::vector<OrvexRuntimeCoreBroadcastEndpointView> broadcastEndpoints;

    std::vector<OrvexRuntimeCoreSavedSceneTransitionView> savedSceneTransitions;
    std::vector<OrvexRuntimeCoreTransitionBoardRuleView> transitionBoardRules;
    std::vector<OrvexRuntimeCoreAutoSwitcherView> autoSwitchers;
    std::vector<std::vector<OrvexRuntimeCoreAutoSwitcherItemView>> autoSwitcherItems;

    std::vector<OrvexRuntimeCoreTriggerView> triggers;
    std::vector<std::vector<OrvexRuntimeCoreTriggerActionView>> triggerActions;
    std::vector<std::vector<std::vector<OrvexRuntimeCoreTriggerCommandParameterView>>> triggerCommandParameters;
};

// The element views of sources with their settings, source types, scenes, scene
// groups, dynamic source groups and scene tabs, built from the owner's source into
// its vectors. Texts go to the current text owner, which must be the owner's.
void BuildCoreDomainSourceAndSceneViews(OwnedCoreDomainSnapshot& owner);

// The element views of collections, layouts with their destination and available
// output profiles, multiviews with their scene and source lists, layout preset options
// and dynamic content items and groups, in the same way.
void BuildCoreDomainCollectionAndLayoutViews(OwnedCoreDomainSnapshot& owner);

// The element views of the overlay and underlay channels, their layers and the two
// scene channel panels, in the same way.
void BuildCoreDomainChannelViews(OwnedCoreDomainSnapshot& owner);

// The element views of scene items (the spotlight's copies when the source holds them),
// their layout states, filter nodes with their parameter values, filter presets with
// their items and draw tool presets, in the same way.
void BuildCoreDomainSceneItemAndFilterViews(OwnedCoreDomainSnapshot& owner);

// The element views of broadcast accounts, output profiles with their audio track
// routes, render profiles with whether they may be edited and deleted, and the broadcast
// provider and endpoint catalogs, in the same way.
void BuildCoreDomainOutputViews(OwnedCoreDomainSnapshot& owner);

// The element views of saved scene transitions, transition board rules and automatic
// switchers with their items, in the same way.
void BuildCoreDomainTransitionViews(OwnedCoreDomainSnapshot& owner);

// The interface form of a move transition's settings; values outside their ranges read
// as the defaults (no easing, cubic, scale, centre, stretch).
OrvexRuntimeCoreMoveTransitionSettings ToRuntimeMoveTransitionSettings(const Core::MoveTransitionSettingsRecord& move);

// The element views of triggers with their actions and command parameters, in the same
// way.
void BuildCoreDomainTriggerViews(OwnedCoreDomainSnapshot& owner);

} // namespace Orvex::Native::Runtime
