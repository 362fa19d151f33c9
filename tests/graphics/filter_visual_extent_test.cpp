/*
 * Measures the size a picture has after its visual filters, first for bare chains and then for
 * scene items. Small builders make crop, border and provider resize nodes, and the measuring
 * functions pass the size from one node to the next in display order. The fixture loads a provider
 * module first, because the resize node gets its size from that provider's filter.
 */
#include "runtime/core/filters/FilterProviderRegistry.h"
#include "runtime/graphics/composition/ProviderVisualFilters.h"
#include "runtime/graphics/composition/VisualExtentMeasurement.h"

#include "support/FilterNodeBuilders.h"
#include "tests/core/providers/provider_test_support.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{

using namespace Orvex::Native::Graphics;
using namespace Orvex::Native::Graphics::FilterComposition;
using namespace Orvex::Tests::Graphics;
using Extent = std::pair<double, double>;

// Takes the same amount off all four edges, so each axis shrinks by twice the side: a side of 100
// turns 1920 x 1080 into 1720 x 880.
SceneRenderFilterNode Crop(double side, std::wstring id, std::int64_t order)
{
    return FilterNode(L"orvex_crop",
                      {Real(L"left", side), Real(L"top", side), Real(L"right", side), Real(L"bottom", side)},
                      std::move(id), order);
}

// A border grows each axis by twice its thickness, so 8 adds 16.
SceneRenderFilterNode Border(double thickness, std::wstring id, std::int64_t order)
{
    return FilterNode(L"orvex_border", {Real(L"thickness", thickness)}, std::move(id), order);
}

// The test provider's visual filter reports the size its "width" and "height" parameters name.
SceneRenderFilterNode Resize(double width, double height, std::wstring id, std::int64_t order)
{
    SceneRenderFilterNode node =
        FilterNode(L"test_visual", {Real(L"width", width), Real(L"height", height)}, std::move(id), order);
    // These marks are set by hand, because the builder is given just a kind, parameters, id and
    // order.
    node.hasProviderEffect = true;
    node.isProviderVisualEffect = true;
    node.catalogFlags = ProviderVisualFilters::kProviderVisualCatalogFlag;
    return node;
}

class VisualExtent : public ProviderTestSupport::ProviderFixture
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first, then the module is added, and Load comes last so that
        // it finds the module.
        ProviderFixture::SetUp();
        AddModule("visual", "visual.so");
        Load();
    }
};

TEST_F(VisualExtent, ChainsAreMeasuredNodeByNodeInTheirOrder)
{
    // 1920 - 200 + 16 = 1736 and 1080 - 200 + 16 = 896.
    EXPECT_EQ(MeasureVisualFilterChainExtent({Crop(100, L"c", 0), Border(8, L"b", 1)}, 1920, 1080, 1920, 1080),
              Extent(1736, 896));
    // A provider filter decides the size whatever came before it.
    EXPECT_EQ(MeasureVisualFilterChainExtent({Crop(100, L"c", 0), Resize(1280, 720, L"p", 1)}, 1920, 1080, 1920, 1080),
              Extent(1280, 720));
    // The crop stands first in the list but has order 1, so it runs on the provider's size: 1280 -
    // 200 = 1080 and 720 - 200 = 520.
    EXPECT_EQ(MeasureVisualFilterChainExtent({Crop(100, L"c", 1), Resize(1280, 720, L"p", 0)}, 1920, 1080, 1920, 1080),
              Extent(1080, 520))
        << "by Order, not by position";

    SceneRenderFilterNode off = Crop(100, L"off", 0);
    off.enabled = false;
    // A disabled crop and a delay leave the size as it came in.
    const std::vector<SceneRenderFilterNode> inactive{
        off, FilterNode(L"orvex_source_render_delay", {Real(L"delay_ms", 100)}, L"d", 1)};
    EXPECT_EQ(MeasureVisualFilterChainExtent(inactive, 1280, 720, 1920, 1080), Extent(1280, 720));
    // Fractional sizes must come through an empty chain without rounding.
    EXPECT_EQ(MeasureVisualFilterChainExtent({}, 640.5, 360.25, 1920, 1080), Extent(640.5, 360.25));

    // If the disabled provider node were still asked, the result would be 10 x 10.
    SceneRenderFilterNode disabledProvider = Resize(10, 10, L"p", 0);
    disabledProvider.enabled = false;
    EXPECT_EQ(MeasureVisualFilterChainExtent({disabledProvider}, 300, 200, 1920, 1080), Extent(300, 200));
}

TEST_F(VisualExtent, SceneItemsMeasureLeadingSourceAndOwnFilters)
{
    SceneRenderSource source = SourceWithFilters({Border(8, L"b", 0)});
    SceneRenderItem item;
    item.id = L"item";
    item.sourceId = source.id;
    item.filters = {Crop(100, L"own", 0)};
    // The source's border applies before the item's crop: 1936 x 1096, then 200 less on each axis.
    EXPECT_EQ(MeasureSceneItemVisualExtent(source, item, {}, 1920, 1080, 1920, 1080), Extent(1736, 896));
    // Leading filters run ahead of the source's own, so the resize replaces 1920 x 1080 before
    // border and crop. Run last, it would give 640 x 360.
    EXPECT_EQ(MeasureSceneItemVisualExtent(source, item, {Resize(640, 360, L"lead", 0)}, 1920, 1080, 1920, 1080),
              Extent(456, 176))
        << "640 x 360, a border of 8, then a crop of 100 a side";

    // With no filters and no crop on either side, the natural size is returned unchanged.
    const SceneRenderSource plain;
    SceneRenderItem bare;
    bare.id = L"bare";
    EXPECT_EQ(MeasureSceneItemVisualExtent(plain, bare, {}, 800, 600, 1920, 1080), Extent(800, 600));
}

TEST_F(VisualExtent, CurrentFilterEdgesCountTheCropBackIn)
{
    const SceneRenderSource source = SourceWithFilters({Border(8, L"b", 0)});
    SceneRenderItem item;
    item.id = L"item";
    item.sourceId = source.id;
    // The crop sits on the item itself and is not a filter node, so it takes another path than the
    // crops above.
    item.cropLeft = item.cropTop = item.cropRight = item.cropBottom = 10;
    // The edge plan crops 1920 x 1080 to 1900 x 1060 and borders it to 1916 x 1076; the
    // item's own crop of 20 on each axis is added back.
    EXPECT_EQ(MeasureSceneItemVisualExtent(source, item, {}, 1920, 1080, 1920, 1080), Extent(1936, 1096));
}

} // namespace
