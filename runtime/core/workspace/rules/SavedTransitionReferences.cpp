#include "runtime/core/workspace/rules/SavedTransitionReferences.h"

#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/virtualsets/VirtualSetAssignments.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/WorkspaceText.h"

#include <algorithm>
#include <array>

namespace Orvex::Native::Core
{
namespace
{

template <typename Records, typename Predicate> bool AnyOf(const Records& records, Predicate predicate)
{
    return std::any_of(records.begin(), records.end(), predicate);
}

bool SettingNames(const SourceDefinitionRecord& source, std::wstring_view key, std::wstring_view transitionId)
{
    return TrimWhitespaceView(SourceSettingText(source, key)) == transitionId;
}

bool SourceNamesTransition(const SourceDefinitionRecord& source, std::wstring_view transitionId)
{
    static constexpr std::array<std::wstring_view, 2> kLayeredZoomKeys = {L"layeredContentZoomInTransition",
                                                                          L"layeredContentZoomOutTransition"};
    const auto type = static_cast<SourceType>(source.source_type_value);
    if (type == SourceType::ImageSlideShow && SettingNames(source, L"transition", transitionId))
    {
        return true;
    }
    if (type == SourceType::DynamicMedia && SettingNames(source, L"contentTransition", transitionId))
    {
        return true;
    }
    return VirtualSets::IsLayeredSource(source) &&
           std::any_of(kLayeredZoomKeys.begin(), kLayeredZoomKeys.end(),
                       [&](std::wstring_view key) { return SettingNames(source, key, transitionId); });
}

bool PanelSceneNames(const SceneChannelPanelSceneRecord& row, std::wstring_view transitionId)
{
    return row.in_transition_id == transitionId || row.out_transition_id == transitionId;
}

} // namespace

bool SavedSceneTransitionIdentityExists(const DomainSnapshot& snapshot, const SavedSceneTransitionRecord& candidate,
                                        std::wstring_view excludedId)
{
    return AnyOf(snapshot.saved_scene_transitions,
                 [&](const SavedSceneTransitionRecord& transition)
                 {
                     if (!excludedId.empty() && transition.id == excludedId)
                     {
                         return false;
                     }
                     return transition.id == candidate.id || (transition.collection_id == candidate.collection_id &&
                                                              transition.transition_kind == candidate.transition_kind &&
                                                              EqualIgnoreCase(transition.name, candidate.name));
                 });
}

bool SavedSceneTransitionInUse(const DomainSnapshot& snapshot, std::wstring_view transitionId)
{
    if (transitionId.empty())
    {
        return false;
    }
    const auto layerNames = [&](const auto& layer) { return layer.transition_id == transitionId; };
    const auto panelNames = [&](const SceneChannelPanelSceneRecord& row) { return PanelSceneNames(row, transitionId); };
    return AnyOf(snapshot.overlay_channel_layers, layerNames) || AnyOf(snapshot.underlay_channel_layers, layerNames) ||
           AnyOf(snapshot.scenes,
                 [&](const SceneRecord& scene)
                 {
                     return scene.transition_id == transitionId || scene.content_transition == transitionId ||
                            scene.spotlight_transition == transitionId;
                 }) ||
           AnyOf(snapshot.scene_items,
                 [&](const SceneItemRecord& item) {
                     return item.show_transition.transition_id == transitionId ||
                            item.hide_transition.transition_id == transitionId;
                 }) ||
           AnyOf(snapshot.overlay_panel_scenes, panelNames) || AnyOf(snapshot.underlay_panel_scenes, panelNames) ||
           AnyOf(snapshot.source_definitions,
                 [&](const SourceDefinitionRecord& source) { return SourceNamesTransition(source, transitionId); });
}

} // namespace Orvex::Native::Core
