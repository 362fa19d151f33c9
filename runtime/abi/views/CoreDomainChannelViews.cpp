#include "runtime/abi/views/OwnedCoreDomainSnapshot.h"

#include "runtime/abi/views/RuntimeAbiTextScope.h"
#include "runtime/abi/views/ViewRecordFields.h"
#include "runtime/core/scenes/SceneChannelPanelSources.h"

#include <algorithm>

namespace Orvex::Native::Runtime
{

namespace
{

// One element per model record, in model order.
template <typename View, typename Record, typename Fill>
void BuildEach(std::vector<View>& views, const std::vector<Record>& records, Fill&& fill)
{
    views.reserve(records.size());
    for (const Record& record : records)
    {
        View view{};
        view.size = sizeof(View);
        fill(record, view);
        views.push_back(view);
    }
}

template <typename View, typename Record> void FillLayerCommon(const Record& layer, View& view)
{
    view.id = MakeTextView(layer.id);
    view.channelEntityId = MakeTextView(layer.channel_entity_id);
    view.collectionId = MakeTextView(layer.collection_id);
    view.name = MakeTextView(layer.name);
    view.width = layer.width;
    view.height = layer.height;
    view.effect = MakeTextView(layer.effect);
    view.effectDuration = static_cast<std::uint32_t>(layer.effect_duration);
    view.duration = static_cast<std::uint32_t>(layer.duration);
    view.durationUnit = static_cast<std::uint32_t>(layer.duration_unit);
    view.stingerInput = MakeTextView(layer.stinger_input);
    view.stingerCutPoint = static_cast<std::uint32_t>(layer.stinger_cut_point);
    view.stingerCutPointUnit = static_cast<std::uint32_t>(layer.stinger_cut_point_unit);
    view.alpha = layer.alpha;
    view.transitionId = MakeTextView(layer.transition_id);
    view.transitionDurationMilliseconds = layer.transition_duration_ms;
}

void FillPanelScene(const Core::SceneChannelPanelSceneRecord& scene, OrvexRuntimeCoreSceneChannelPanelSceneView& view)
{
    view.collectionId = MakeTextView(scene.collection_id);
    view.sceneId = MakeTextView(scene.scene_id);
    view.displayOrder = scene.display_order;
    view.inTransitionId = MakeTextView(scene.in_transition_id);
    view.outTransitionId = MakeTextView(scene.out_transition_id);
    view.inDurationMilliseconds = scene.in_duration_ms;
    view.outDurationMilliseconds = scene.out_duration_ms;
}

void FillExcluded(const Core::SceneChannelExcludedSceneRecord& scene,
                  OrvexRuntimeCoreSceneChannelExcludedSceneView& view)
{
    view.collectionId = MakeTextView(scene.collection_id);
    view.sceneId = MakeTextView(scene.scene_id);
    view.displayOrder = scene.display_order;
    view.itemSceneId = MakeTextView(scene.item_scene_id);
}

void FillAssignment(const Core::SceneChannelAssignmentRecord& assignment,
                    OrvexRuntimeCoreSceneChannelAssignmentView& view)
{
    view.collectionId = MakeTextView(assignment.collection_id);
    view.sceneId = MakeTextView(assignment.scene_id);
    view.channelId = MakeTextView(assignment.channel_id);
}

void FillPanelSettings(const Core::SceneChannelPanelSettingsRecord& settings,
                       OrvexRuntimeCoreSceneChannelPanelSettingsView& view)
{
    view.collectionId = MakeTextView(settings.collection_id);
    view.alsoAddSourceToMultiview = Flag(settings.also_add_source_to_multiview);
    view.confirmAddSourceToMultiview = Flag(settings.confirm_add_source_to_multiview);
}

} // namespace

void BuildCoreDomainChannelViews(OwnedCoreDomainSnapshot& owner)
{
    const Core::DomainSnapshot& domain = *owner.source.domain;
    BuildEach(owner.overlayChannels, domain.overlay_channels,
              [](const Core::OverlayChannelRecord& channel, OrvexRuntimeCoreOverlayChannelView& view)
              {
                  view.id = MakeTextView(channel.id);
                  view.collectionId = MakeTextView(channel.collection_id);
                  view.name = MakeTextView(channel.name);
                  view.channelId = MakeTextView(channel.channel_id);
                  view.overlayType = static_cast<std::uint32_t>(channel.overlay_type);
                  view.displayOrder = channel.display_order;
              });
    BuildEach(owner.underlayChannels, domain.underlay_channels,
              [](const Core::UnderlayChannelRecord& channel, OrvexRuntimeCoreUnderlayChannelView& view)
              {
                  view.id = MakeTextView(channel.id);
                  view.collectionId = MakeTextView(channel.collection_id);
                  view.name = MakeTextView(channel.name);
                  view.channelId = MakeTextView(channel.channel_id);
                  view.displayOrder = channel.display_order;
                  view.willOwnOverlay = Flag(channel.will_own_overlay);
              });
    BuildEach(owner.overlayChannelLayers, domain.overlay_channel_layers,
              [](const Core::OverlayChannelLayerRecord& layer, OrvexRuntimeCoreOverlayChannelLayerView& view)
              {
                  FillLayerCommon(layer, view);
                  view.overlayX = layer.overlay_x;
                  view.overlayY = layer.overlay_y;
                  view.overlayWidth = layer.overlay_width;
                  view.overlayHeight = layer.overlay_height;
                  view.overlayRotation = layer.overlay_rotation;
              });
    BuildEach(owner.underlayChannelLayers, domain.underlay_channel_layers,
              [](const Core::UnderlayChannelLayerRecord& layer, OrvexRuntimeCoreUnderlayChannelLayerView& view)
              {
                  FillLayerCommon(layer, view);
                  view.underlayX = layer.underlay_x;
                  view.underlayY = layer.underlay_y;
                  view.underlayWidth = layer.underlay_width;
                  view.underlayHeight = layer.underlay_height;
                  view.underlayRotation = layer.underlay_rotation;
              });
    BuildEach(owner.overlayPanelScenes, domain.overlay_panel_scenes,
              [&](const Core::SceneChannelPanelSceneRecord& scene, OrvexRuntimeCoreSceneChannelPanelSceneView& view)
              {
                  FillPanelScene(scene, view);
                  const std::vector<const Core::SceneItemRecord*> items =
                      Core::SceneChannelPanelSources(domain, scene.scene_id);
                  view.canToggle = Flag(!items.empty());
                  view.visible = Flag(std::any_of(items.begin(), items.end(),
                                                  [](const Core::SceneItemRecord* item) { return item->is_enabled; }));
              });
    BuildEach(owner.underlayPanelScenes, domain.underlay_panel_scenes,
              [&](const Core::SceneChannelPanelSceneRecord& scene, OrvexRuntimeCoreSceneChannelPanelSceneView& view)
              {
                  FillPanelScene(scene, view);
                  for (const Core::SceneChannelAssignmentRecord& assignment : domain.underlay_scene_channel_assignments)
                  {
                      if (assignment.collection_id == scene.collection_id && assignment.scene_id == scene.scene_id)
                      {
                          view.canToggle = 1;
                          view.visible = Flag(assignment.is_active);
                          break;
                      }
                  }
              });
    BuildEach(owner.overlayExcludedScenes, domain.overlay_excluded_scenes, FillExcluded);
    BuildEach(owner.underlayExcludedScenes, domain.underlay_excluded_scenes, FillExcluded);
    BuildEach(owner.overlaySceneChannelAssignments, domain.overlay_scene_channel_assignments, FillAssignment);
    BuildEach(owner.underlaySceneChannelAssignments, domain.underlay_scene_channel_assignments, FillAssignment);
    BuildEach(owner.overlayPanelSettings, domain.overlay_panel_settings, FillPanelSettings);
    BuildEach(owner.underlayPanelSettings, domain.underlay_panel_settings, FillPanelSettings);
}

} // namespace Orvex::Native::Runtime
