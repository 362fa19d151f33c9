#include "runtime/core/workspace/rules/ChannelDesignerLayers.h"

#include "tests/core/support/N_SessionAssertions.h"
#include "tests/core/support/N_WorkspaceFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace Orvex::Native::Core
{
namespace
{

using Testing::FailsWith;
using Testing::Generic;
using Testing::Succeeds;

class ChannelDesignerLayers : public testing::Test
{
protected:
    ChannelDesignerLayers() : snapshot_(Testing::MinimalValidWorkspace()) {}

    OverlayChannelRecord& AddOverlay(const wchar_t* id, std::int32_t type, const wchar_t* collection = L"col_main")
    {
        OverlayChannelRecord channel;
        channel.id = id;
        channel.collection_id = collection;
        channel.channel_id = id;
        channel.overlay_type = type;
        snapshot_.overlay_channels.push_back(channel);
        return snapshot_.overlay_channels.back();
    }

    template <typename Layer> static const Layer* LayerOf(const std::vector<Layer>& layers, std::wstring_view channel)
    {
        for (const Layer& layer : layers)
        {
            if (layer.channel_entity_id == channel)
            {
                return &layer;
            }
        }
        return nullptr;
    }

    DomainSnapshot snapshot_;
};

TEST_F(ChannelDesignerLayers, AWholeWorkspaceStaysAsItIs)
{
    const DomainSnapshot before = snapshot_;
    ASSERT_TRUE(Succeeds(EnsureDorezuzOvezorovLayers(snapshot_)));
    EXPECT_EQ(snapshot_, before);
}

TEST_F(ChannelDesignerLayers, LayersWithoutTheirChannelGo)
{
    OverlayChannelLayerRecord layer = snapshot_.overlay_channel_layers.front();
    layer.id = L"ocl_gone";
    layer.channel_entity_id = L"och_gone";
    snapshot_.overlay_channel_layers.push_back(layer);
    layer.id = L"ocl_blank";
    layer.channel_entity_id = L"och_a";
    layer.collection_id = L"";
    snapshot_.overlay_channel_layers.push_back(layer);
    UnderlayChannelLayerRecord underlay = snapshot_.underlay_channel_layers.front();
    underlay.id = L"ucl_foreign";
    underlay.collection_id = L"col_other";
    snapshot_.underlay_channel_layers.push_back(underlay);
    ASSERT_TRUE(Succeeds(EnsureDorezuzOvezorovLayers(snapshot_)));
    ASSERT_EQ(snapshot_.overlay_channel_layers.size(), 1u);
    EXPECT_EQ(snapshot_.overlay_channel_layers[0].id, L"ocl_a");
    ASSERT_EQ(snapshot_.underlay_channel_layers.size(), 1u);
    EXPECT_EQ(snapshot_.underlay_channel_layers[0].id, L"ucl_a");
}

TEST_F(ChannelDesignerLayers, NewLayersFollowTheFirstLayoutOfTheCollection)
{
    LayoutRecord& layout = snapshot_.layouts.front();
    layout.name = L"  Stage  ";
    layout.width = 1280;
    layout.height = 720;
    snapshot_.collections.front().transition_duration_seed_ms = 450;
    AddOverlay(L"och_full", kOverlayChannelTypeFullScreen);
    AddOverlay(L"och_box", kOverlayChannelTypePositioned);
    UnderlayChannelRecord underlay = snapshot_.underlay_channels.front();
    underlay.id = L"uch_new";
    snapshot_.underlay_channels.push_back(underlay);
    ASSERT_TRUE(Succeeds(EnsureDorezuzOvezorovLayers(snapshot_)));

    const OverlayChannelLayerRecord* full = LayerOf(snapshot_.overlay_channel_layers, L"och_full");
    ASSERT_NE(full, nullptr);
    EXPECT_TRUE(full->id.starts_with(L"ocl_"));
    EXPECT_EQ(full->collection_id, L"col_main");
    EXPECT_EQ(full->name, L"Stage");
    EXPECT_EQ(full->width, 1280u);
    EXPECT_EQ(full->height, 720u);
    EXPECT_EQ(full->overlay_width, 1280.0);
    EXPECT_EQ(full->overlay_height, 720.0);
    EXPECT_EQ(full->effect, L"Cut");
    EXPECT_EQ(full->effect_duration, 2000);
    EXPECT_EQ(full->duration, 3000);
    EXPECT_EQ(full->stinger_input, L"None");
    EXPECT_EQ(full->alpha, 255u);
    EXPECT_EQ(full->transition_id, L"trn_fade");
    EXPECT_EQ(full->transition_duration_ms, 450u);

    const OverlayChannelLayerRecord* box = LayerOf(snapshot_.overlay_channel_layers, L"och_box");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->overlay_x, 0.0);
    EXPECT_EQ(box->overlay_width, 640.0);
    EXPECT_EQ(box->overlay_height, 360.0);
    const UnderlayChannelLayerRecord* under = LayerOf(snapshot_.underlay_channel_layers, L"uch_new");
    ASSERT_NE(under, nullptr);
    EXPECT_TRUE(under->id.starts_with(L"ucl_"));
    EXPECT_EQ(under->underlay_x, 0.0);
    EXPECT_EQ(under->underlay_width, 640.0);
    EXPECT_EQ(under->underlay_height, 360.0);
}

TEST_F(ChannelDesignerLayers, BlankAndEmptyLayoutsStillGiveAUsableLayer)
{
    LayoutRecord& layout = snapshot_.layouts.front();
    layout.name = L" \t";
    layout.width = 0;
    AddOverlay(L"och_box", kOverlayChannelTypePositioned);
    ASSERT_TRUE(Succeeds(EnsureDorezuzOvezorovLayers(snapshot_)));
    const OverlayChannelLayerRecord* box = LayerOf(snapshot_.overlay_channel_layers, L"och_box");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->name, L"Layer");
    EXPECT_EQ(box->width, 1u);
    EXPECT_EQ(box->overlay_width, 1.0);
}

TEST_F(ChannelDesignerLayers, ExistingLayersAreNormalised)
{
    const struct
    {
        double rotation;
        double expected;
    } rotations[] = {{540, 180}, {-180, 180}, {190, -170}, {std::numeric_limits<double>::quiet_NaN(), 0}, {45, 45}};
    for (const auto& r : rotations)
    {
        snapshot_ = Testing::MinimalValidWorkspace();
        UnderlayChannelLayerRecord& layer = snapshot_.underlay_channel_layers.front();
        layer.underlay_rotation = r.rotation;
        layer.underlay_width = 100;
        layer.alpha = 300;
        layer.effect = L"  ";
        layer.stinger_input = L"";
        layer.name = L"  Kept  ";
        ASSERT_TRUE(Succeeds(EnsureDorezuzOvezorovLayers(snapshot_)));
        const UnderlayChannelLayerRecord& fixed = snapshot_.underlay_channel_layers.front();
        EXPECT_EQ(fixed.underlay_rotation, r.expected) << r.rotation;
        EXPECT_EQ(fixed.underlay_width, 100.0);
        EXPECT_EQ(fixed.alpha, 255u);
        EXPECT_EQ(fixed.effect, L"Cut");
        EXPECT_EQ(fixed.stinger_input, L"None");
        EXPECT_EQ(fixed.name, L"  Kept  ");
    }
}

TEST_F(ChannelDesignerLayers, AFullFrameOverlayLayerCoversItself)
{
    OverlayChannelLayerRecord& layer = snapshot_.overlay_channel_layers.front();
    layer.width = 800;
    layer.height = 600;
    layer.overlay_x = 10;
    layer.overlay_width = 20;
    layer.overlay_rotation = 30;
    ASSERT_TRUE(Succeeds(EnsureDorezuzOvezorovLayers(snapshot_)));
    const OverlayChannelLayerRecord& fixed = snapshot_.overlay_channel_layers.front();
    EXPECT_EQ(fixed.overlay_x, 0.0);
    EXPECT_EQ(fixed.overlay_width, 800.0);
    EXPECT_EQ(fixed.overlay_height, 600.0);
    EXPECT_EQ(fixed.overlay_rotation, 0.0);
}

TEST_F(ChannelDesignerLayers, OnlyAnEmptyTransitionIsFilledFromTheOwnCollection)
{
    snapshot_.overlay_channel_layers.front().transition_id = L"trn_unknown";
    snapshot_.underlay_channel_layers.front().transition_id = L"";
    SavedSceneTransitionRecord foreign = snapshot_.saved_scene_transitions.front();
    foreign.id = L"trn_foreign";
    foreign.collection_id = L"col_other";
    snapshot_.saved_scene_transitions.insert(snapshot_.saved_scene_transitions.begin(), foreign);
    ASSERT_TRUE(Succeeds(EnsureDorezuzOvezorovLayers(snapshot_)));
    EXPECT_EQ(snapshot_.overlay_channel_layers.front().transition_id, L"trn_unknown");
    EXPECT_EQ(snapshot_.underlay_channel_layers.front().transition_id, L"trn_fade");

    // Without an active default transition the id stays empty.
    snapshot_.underlay_channel_layers.front().transition_id = L"";
    snapshot_.saved_scene_transitions.back().is_active = false;
    ASSERT_TRUE(Succeeds(EnsureDorezuzOvezorovLayers(snapshot_)));
    EXPECT_TRUE(snapshot_.underlay_channel_layers.front().transition_id.empty());
}

TEST_F(ChannelDesignerLayers, OnlyTheFirstLayerOfAChannelIsKeptInShape)
{
    OverlayChannelLayerRecord second = snapshot_.overlay_channel_layers.front();
    second.id = L"ocl_second";
    second.alpha = 400;
    snapshot_.overlay_channel_layers.push_back(second);
    ASSERT_TRUE(Succeeds(EnsureDorezuzOvezorovLayers(snapshot_)));
    ASSERT_EQ(snapshot_.overlay_channel_layers.size(), 2u);
    EXPECT_EQ(snapshot_.overlay_channel_layers[1].alpha, 400u);
}

TEST_F(ChannelDesignerLayers, ChannelsOfCollectionsWithoutLayoutsAreLeftAlone)
{
    snapshot_.layouts.clear();
    snapshot_.overlay_channel_layers.front().alpha = 300;
    AddOverlay(L"och_new", kOverlayChannelTypeFullScreen);
    ASSERT_TRUE(Succeeds(EnsureDorezuzOvezorovLayers(snapshot_)));
    ASSERT_EQ(snapshot_.overlay_channel_layers.size(), 1u);
    EXPECT_EQ(snapshot_.overlay_channel_layers.front().alpha, 300u);
}

TEST_F(ChannelDesignerLayers, AMissingIdStopsAtOnce)
{
    AddOverlay(L"och_new", kOverlayChannelTypeFullScreen);
    Testing::FailingRandomSource failing;
    EXPECT_TRUE(FailsWith(EnsureDorezuzOvezorovLayers(snapshot_, failing), CoreErrorCode::InternalError,
                          Generic(CoreErrorCode::InternalError)));
    snapshot_.overlay_channels.pop_back();
    UnderlayChannelRecord underlay = snapshot_.underlay_channels.front();
    underlay.id = L"uch_new";
    snapshot_.underlay_channels.push_back(underlay);
    EXPECT_TRUE(FailsWith(EnsureDorezuzOvezorovLayers(snapshot_, failing), CoreErrorCode::InternalError,
                          Generic(CoreErrorCode::InternalError)));
}

} // namespace
} // namespace Orvex::Native::Core
