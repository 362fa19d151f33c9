// The whole-workspace view's overlay and underlay channels, their layers and the two
// scene channel panels, and which items stand for a scene in the overlay panel.

#include "runtime/abi/views/OwnedCoreDomainSnapshot.h"
#include "runtime/abi/views/RuntimeAbiTextScope.h"
#include "runtime/core/scenes/SceneChannelPanelSources.h"
#include "tests/session/support/text_view_reading.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace Orvex::Native::Runtime;
namespace Core = Orvex::Native::Core;

using Orvex::Tests::Session::Read;

namespace
{

// An empty parent is what makes an item top level here, and the default argument supplies it;
// itm_inner is the one item that passes a parent. Fields not set here keep the record's defaults.
Core::SceneItemRecord Item(const std::wstring& id, const std::wstring& scene, bool enabled,
                           const std::wstring& parent = {})
{
    Core::SceneItemRecord item;
    item.id = id;
    item.scene_id = scene;
    item.is_enabled = enabled;
    item.parent_group_item_id = parent;
    return item;
}

Core::SceneRecord Scene(const std::wstring& id)
{
    Core::SceneRecord scene;
    scene.id = id;
    scene.collection_id = L"col_1";
    return scene;
}

// Nothing checks the scene id against the workspace's scenes, which is how scn_missing can sit in
// both panel lists.
Core::SceneChannelPanelSceneRecord PanelScene(const std::wstring& scene)
{
    Core::SceneChannelPanelSceneRecord record;
    record.collection_id = L"col_1";
    record.scene_id = scene;
    return record;
}

// Both tests share this workspace and the second one checks the views by position, so reordering a
// list below means reordering the expected values too.
Core::DomainSnapshot SmallWorkspace()
{
    Core::DomainSnapshot domain;
    Core::SceneRecord reference = Scene(L"scn_reference");
    reference.is_hidden = true;
    reference.scene_type = 1;
    // The reference points at itm_top_b inside scn_grouped. It also gets an enabled item of its
    // own, itm_own, so using the wrong item would show up as visible 1 instead of 0.
    reference.source_reference_scene_id = L"scn_grouped";
    reference.source_reference_scene_item_id = L"itm_top_b";
    // Copying the reference keeps the source scene valid and breaks only the item id, so this
    // covers a lost item rather than a lost scene.
    Core::SceneRecord dangling = reference;
    dangling.id = L"scn_dangling";
    dangling.source_reference_scene_item_id = L"itm_gone";
    domain.scenes = {Scene(L"scn_grouped"), reference, dangling, Scene(L"scn_enabled")};
    // The two top-level items are disabled while the one nested under itm_top_a is enabled. Code
    // that counted nested items would wrongly report scn_grouped as visible.
    domain.scene_items = {Item(L"itm_top_a", L"scn_grouped", false), Item(L"itm_top_b", L"scn_grouped", false),
                          Item(L"itm_inner", L"scn_grouped", true, L"itm_top_a"),
                          Item(L"itm_own", L"scn_reference", true), Item(L"itm_on", L"scn_enabled", true)};

    Core::OverlayChannelRecord overlay;
    overlay.id = L"ovl_1";
    overlay.overlay_type = 2;
    overlay.display_order = 7;
    Core::UnderlayChannelRecord underlay;
    underlay.id = L"unl_1";
    underlay.display_order = 8;
    underlay.will_own_overlay = false;
    domain.overlay_channels = {overlay};
    domain.underlay_channels = {underlay};
    Core::OverlayChannelLayerRecord overlayLayer;
    overlayLayer.id = L"ovl_layer";
    overlayLayer.overlay_width = 640.5;
    overlayLayer.duration_unit = 2;
    domain.overlay_channel_layers = {overlayLayer};
    // No field is set on this layer, so the 480.0, 300 and 255 checked later are defaults and not
    // values from this workspace.
    domain.underlay_channel_layers = {Core::UnderlayChannelLayerRecord{}};

    domain.overlay_panel_scenes = {PanelScene(L"scn_grouped"), PanelScene(L"scn_missing"), PanelScene(L"scn_reference"),
                                   PanelScene(L"scn_dangling"), PanelScene(L"scn_enabled")};
    domain.underlay_panel_scenes = {PanelScene(L"scn_grouped"), PanelScene(L"scn_enabled"), PanelScene(L"scn_missing")};
    // Apart from the scene, the two assignments differ just in their last flag, which the underlay
    // panel shows as visible 0 or 1. No assignment names scn_missing, which gives the third case.
    Core::SceneChannelAssignmentRecord hidden{L"col_1", L"scn_grouped", L"ch_1", false};
    Core::SceneChannelAssignmentRecord shown{L"col_1", L"scn_enabled", L"ch_1", true};
    domain.underlay_scene_channel_assignments = {hidden, shown};
    domain.overlay_excluded_scenes = {{L"col_1", L"scn_grouped", 3, L"scn_enabled"}};
    // The flags are given by position and differ on purpose: false must arrive as
    // alsoAddSourceToMultiview 0 and true as confirmAddSourceToMultiview 1, so a swap fails.
    domain.underlay_panel_settings = {{L"col_1", false, true}};
    return domain;
}

// Calls the item lookup directly, without building views, so a failure here separates a wrong
// choice of items from a wrong toggle computed in the panel views.
TEST(SceneChannelPanelSources, AReferenceSceneStandsForItsItemAndOthersForTheirTopLevelItems)
{
    const Core::DomainSnapshot domain = SmallWorkspace();
    // Reduces the returned item pointers to their ids, in the order they come, so results can be
    // compared as plain lists.
    const auto ids = [&](const std::wstring& scene)
    {
        std::vector<std::wstring> found;
        for (const Core::SceneItemRecord* item : Core::SceneChannelPanelSources(domain, scene))
        {
            found.push_back(item->id);
        }
        return found;
    };
    // Vector equality also checks order: the items must come in workspace order, and itm_inner
    // must be absent because it has a parent group.
    EXPECT_EQ(ids(L"scn_grouped"), (std::vector<std::wstring>{L"itm_top_a", L"itm_top_b"}));
    // The item found belongs to scn_grouped; itm_own is left out even though it is stored under
    // scn_reference.
    EXPECT_EQ(ids(L"scn_reference"), (std::vector<std::wstring>{L"itm_top_b"}));
    EXPECT_TRUE(ids(L"scn_dangling").empty());
    // An unknown scene id is not an error: the lookup yields an empty list.
    EXPECT_TRUE(ids(L"scn_missing").empty());
}

TEST(CoreDomainChannelViews, ChannelsLayersAndPanelsCarryTheirFieldsAndToggles)
{
    auto owner = std::make_unique<OwnedCoreDomainSnapshot>();
    owner->source.domain = std::make_shared<const Core::DomainSnapshot>(SmallWorkspace());
    {
        // The text scope must be open over the owner's texts while the builder runs. The inner
        // block closes it before the checks, so text read below has to outlive the scope.
        RuntimeAbiTextScope scope(owner->texts);
        BuildCoreDomainChannelViews(*owner);
    }
    ASSERT_EQ(owner->overlayChannels.size(), 1u);
    // The expected sizes are written as literals, so a change in the size a view reports to its
    // callers fails here instead of passing unnoticed.
    EXPECT_EQ(owner->overlayChannels[0].size, 120u);
    EXPECT_EQ(owner->overlayChannels[0].overlayType, 2u);
    EXPECT_EQ(owner->overlayChannels[0].displayOrder, 7);
    // The channel was given no name, and missing text is a null pointer rather than a pointer to
    // an empty string.
    EXPECT_EQ(owner->overlayChannels[0].name.data, nullptr);
    ASSERT_EQ(owner->underlayChannels.size(), 1u);
    EXPECT_EQ(owner->underlayChannels[0].displayOrder, 8);
    EXPECT_EQ(owner->underlayChannels[0].willOwnOverlay, 0u);

    ASSERT_EQ(owner->overlayChannelLayers.size(), 1u);
    EXPECT_EQ(owner->overlayChannelLayers[0].size, 264u);
    EXPECT_EQ(owner->overlayChannelLayers[0].overlayWidth, 640.5);
    EXPECT_EQ(owner->overlayChannelLayers[0].durationUnit, 2u);
    // The workspace never sets an effect, so Cut is the default.
    EXPECT_EQ(Read(owner->overlayChannelLayers[0].effect), L"Cut");
    ASSERT_EQ(owner->underlayChannelLayers.size(), 1u);
    EXPECT_EQ(owner->underlayChannelLayers[0].underlayX, 480.0);
    EXPECT_EQ(owner->underlayChannelLayers[0].transitionDurationMilliseconds, 300u);
    EXPECT_EQ(owner->underlayChannelLayers[0].alpha, 255u);

    // (canToggle, visible) per overlay panel scene: disabled top-level items with an
    // enabled item inside a group; a missing scene; a reference to a disabled item; a
    // reference to an item that is gone; an enabled item.
    const std::pair<std::uint32_t, std::uint32_t> overlay[] = {{1, 0}, {0, 0}, {1, 0}, {0, 0}, {1, 1}};
    ASSERT_EQ(owner->overlayPanelScenes.size(), 5u);
    for (std::size_t index = 0; index < 5; ++index)
    {
        EXPECT_EQ(owner->overlayPanelScenes[index].size, 128u);
        // Row 0 finds itm_top_a and itm_top_b, both disabled, giving {1, 0}. Row 2 resolves to
        // itm_top_b alone and gives the same. Rows 1 and 3 find no item, so there is nothing to
        // toggle and both flags are 0.
        EXPECT_EQ(std::make_pair(owner->overlayPanelScenes[index].canToggle, owner->overlayPanelScenes[index].visible),
                  overlay[index])
            << index;
    }
    EXPECT_EQ(owner->overlayPanelScenes[0].inDurationMilliseconds, 300u);
    // Underlay panel scenes follow their assignment: hidden, shown, none.
    const std::pair<std::uint32_t, std::uint32_t> underlay[] = {{1, 0}, {1, 1}, {0, 0}};
    ASSERT_EQ(owner->underlayPanelScenes.size(), 3u);
    for (std::size_t index = 0; index < 3; ++index)
    {
        EXPECT_EQ(
            std::make_pair(owner->underlayPanelScenes[index].canToggle, owner->underlayPanelScenes[index].visible),
            underlay[index])
            << index;
    }

    ASSERT_EQ(owner->overlayExcludedScenes.size(), 1u);
    EXPECT_EQ(owner->overlayExcludedScenes[0].size, 88u);
    // This is the fourth value of the stored record, not the excluded scene itself, which is
    // scn_grouped.
    EXPECT_EQ(Read(owner->overlayExcludedScenes[0].itemSceneId), L"scn_enabled");
    // No underlay exclusions or overlay settings were stored, and the records of the other panel
    // must not leak into these lists.
    EXPECT_TRUE(owner->underlayExcludedScenes.empty());
    ASSERT_EQ(owner->underlaySceneChannelAssignments.size(), 2u);
    EXPECT_EQ(owner->underlaySceneChannelAssignments[0].size, 80u);
    EXPECT_EQ(Read(owner->underlaySceneChannelAssignments[1].channelId), L"ch_1");
    ASSERT_EQ(owner->underlayPanelSettings.size(), 1u);
    EXPECT_EQ(owner->underlayPanelSettings[0].size, 40u);
    EXPECT_EQ(owner->underlayPanelSettings[0].alsoAddSourceToMultiview, 0u);
    EXPECT_EQ(owner->underlayPanelSettings[0].confirmAddSourceToMultiview, 1u);
    EXPECT_TRUE(owner->overlayPanelSettings.empty());
}

} // namespace
