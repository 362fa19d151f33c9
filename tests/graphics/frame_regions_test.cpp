/*
 * Checks how the cards of a video frame, regions with an id and a pixel rectangle, are carried
 * through a source's filters. The tests build plain sources and layouts, hand them to FrameRegions
 * and compare the results by value. BuildFilterPlan separates a placement crop from the rest of
 * the chain and moves the cards into the cropped frame, while CropSource cuts one card out. The
 * last two tests cover keys that carry a card's id and the lookup from an id to a source.
 */
#include "runtime/graphics/composition/FilterParameterAccess.h"
#include "runtime/graphics/composition/FrameRegions.h"

#include "support/FilterNodeBuilders.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace Orvex::Native::Runtime::Av
{

// Sits in the region's own namespace so that argument-dependent lookup finds it from inside
// std::vector's comparison, which EXPECT_EQ on two region lists relies on.
bool operator==(const VideoFrameRegion& a, const VideoFrameRegion& b)
{
    return a.id == b.id && a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

void PrintTo(const VideoFrameRegion& region, std::ostream* out)
{
    *out << region.id << "@" << region.x << "," << region.y << " " << region.width << "x" << region.height;
}

} // namespace Orvex::Native::Runtime::Av

namespace
{

using namespace Orvex::Native::Graphics;
using namespace Orvex::Tests::Graphics;
using Orvex::Native::Runtime::Av::VideoFrameLayout;
using Orvex::Native::Runtime::Av::VideoFrameRegion;

VideoFrameLayout Layout(std::vector<VideoFrameRegion> regions)
{
    VideoFrameLayout layout;
    layout.regions = std::move(regions);
    return layout;
}

// What marks this crop as a placement is the id prefix, not the kind: the plain crop with id
// "crop" further down leaves the frame size alone. Top and bottom are not set, so the height stays
// whole.
SceneRenderFilterNode PlacementCrop(double left, double right)
{
    return FilterNode(L"orvex_crop", {Real(L"left", left), Real(L"right", right)}, L"placement-crop:cam");
}

} // namespace

// Card 9 spans x 960 to 1920; after the shift by 480 it spans 480 to 1440, and the 960 px frame
// clips it to a width of 480. In the wrap case 500 + 0xFFFFFFF0 is 484 in 32 bits, so the shifted
// right edge is 4, left of the left edge at 20, and the card is dropped.
TEST(FrameRegions, APlacementCropMovesAndClipsTheCardsIntoTheCroppedFrame)
{
    struct Case
    {
        const char* name;
        std::vector<VideoFrameRegion> regions;
        std::vector<VideoFrameRegion> kept;
    };
    // The crop keeps 960 × 1080 from x = 480 of a 1920 × 1080 frame.
    const Case cases[] = {
        {"two halves", {{7, 0, 0, 960, 1080}, {9, 960, 0, 960, 1080}}, {{7, 0, 0, 480, 1080}, {9, 480, 0, 480, 1080}}},
        {"a card wholly left of the crop", {{3, 0, 0, 480, 1080}, {4, 600, 10, 100, 100}}, {{4, 120, 10, 100, 100}}},
        {"a card right of the crop", {{5, 1500, 0, 100, 100}}, {}},
        {"far edges past 32 bits wrap", {{6, 500, 0, 0xFFFFFFF0u, 100}}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const SceneRenderSource source =
            SourceWithFilters({PlacementCrop(480, 480), FilterNode(L"orvex_opacity", {}, L"o")});
        const FrameRegions::FilterPlan plan = FrameRegions::BuildFilterPlan(source, Layout(c.regions), 1920, 1080);
        EXPECT_EQ(plan.width, 960U);
        EXPECT_EQ(plan.height, 1080U);
        EXPECT_EQ(plan.regions, c.kept);
        // The chain is split in two: the opacity node stays in source and the crop moves to
        // placementSource.
        ASSERT_EQ(plan.source.filters.size(), 1U);
        EXPECT_EQ(plan.source.filters[0].id, L"o");
        ASSERT_TRUE(plan.placementSource);
        ASSERT_EQ(plan.placementSource->filters.size(), 1U);
        EXPECT_EQ(plan.placementSource->filters[0].id, L"placement-crop:cam");
    }
}

TEST(FrameRegions, ACardLessThanAWholePixelAfterClippingIsDropped)
{
    // A fractional crop: 0.5 px of card 1 is left in the frame, card 2 keeps 1.5 px.
    const SceneRenderSource source = SourceWithFilters({PlacementCrop(100.5, 0)});
    // 200 - 100.5 leaves 99.5 px, stored as a width of 100. Card 2 spans -0.5 to 1.5 after the
    // shift, and its 1.5 px become a width of 1.
    const FrameRegions::FilterPlan plan =
        FrameRegions::BuildFilterPlan(source, Layout({{1, 100, 0, 1, 10}, {2, 100, 20, 2, 10}}), 200, 40);
    EXPECT_EQ(plan.width, 100U);
    EXPECT_EQ(plan.regions, (std::vector<VideoFrameRegion>{{2, 0, 20, 1, 10}}));
}

TEST(FrameRegions, WithoutAPlacementCropThePlanKeepsTheFrameAndItsCards)
{
    // Card 7 is far wider than the 320 px frame and still comes back whole: without a placement
    // crop the cards are not clipped.
    const std::vector<VideoFrameRegion> regions{{7, 0, 0, 5000, 10}, {8, 10, 10, 20, 20}};
    const SceneRenderSource source = SourceWithFilters({FilterNode(L"orvex_crop", {Real(L"left", 50)}, L"crop")});
    const FrameRegions::FilterPlan plan = FrameRegions::BuildFilterPlan(source, Layout(regions), 320, 180);
    EXPECT_EQ(plan.width, 320U);
    EXPECT_EQ(plan.height, 180U);
    EXPECT_EQ(plan.regions, regions);
    EXPECT_FALSE(plan.placementSource);
    EXPECT_EQ(plan.source.filters.size(), 1U);
}

TEST(FrameRegions, ACropSourceCutsTheRegionOutOfTheFrame)
{
    const SceneRenderSource source = SourceWithFilters({FilterNode(L"orvex_opacity", {}, L"o")});
    // The region starts at 10,20 and measures 30 by 40, so right is 100 - 10 - 30 = 60 and bottom
    // is 80 - 20 - 40 = 20. The source's opacity node is left out of the result.
    const SceneRenderSource crop = FrameRegions::CropSource(source, {4, 10, 20, 30, 40}, 100, 80);
    EXPECT_EQ(crop.id, source.id);
    ASSERT_EQ(crop.filters.size(), 1U);
    const SceneRenderFilterNode& node = crop.filters[0];
    EXPECT_EQ(node.id, L"card-region-crop");
    EXPECT_EQ(node.nodeKind, L"orvex_crop");
    EXPECT_TRUE(node.enabled);
    EXPECT_EQ(FilterComposition::NumberParameter(node, L"left", -1), 10.0);
    EXPECT_EQ(FilterComposition::NumberParameter(node, L"top", -1), 20.0);
    EXPECT_EQ(FilterComposition::NumberParameter(node, L"right", -1), 60.0);
    EXPECT_EQ(FilterComposition::NumberParameter(node, L"bottom", -1), 20.0);
}

TEST(FrameRegions, OwnersAndRetiredKeysOfCards)
{
    EXPECT_EQ(FrameRegions::Owner(L"source:abc", 42), std::wstring(L"source:abc\x1E" L"card:42"));

    // The literals are split after the separator because a hex escape takes in as many hex digits
    // as follow, and the c of card is one.
    const std::wstring prefix = L"out\x1F" L"card:";
    struct Case
    {
        const char* name;
        std::wstring key;
        bool retired;
    };
    // A key is retired when it has the prefix and the id after it is not live. An id that is
    // empty, starts with a letter or exceeds 2^64 - 1 counts as not live, while a key under
    // another prefix is left alone.
    const Case cases[] = {
        {"a live card", prefix + L"17\x1F" L"filtered", false},
        {"a card that left", prefix + L"18\x1F" L"filtered", true},
        {"an id up to the end of the key", prefix + L"17", false},
        {"leading white space is skipped", prefix + L" 17\x1F" L"input", false},
        {"digits end at the first other character", prefix + L"17x", false},
        {"an id that begins with a letter", prefix + L"a17", true},
        {"nothing after the prefix", prefix, true},
        {"an id beyond 64 bits", prefix + L"18446744073709551616", true},
        {"another prefix", L"out\x1F" L"chain-0-x", false},
    };
    const std::set<std::uint64_t> live{17, 12};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FrameRegions::RetiredKey(c.key, prefix, live), c.retired);
    }
}

TEST(FrameRegions, ARuntimeOwnerIsASourceOrALiveChatItem)
{
    SceneRenderState state;
    SceneRenderSource camera = SourceWithFilters({FilterNode(L"orvex_opacity")}, L"cam");
    SceneRenderSource chat = SourceWithFilters({FilterNode(L"orvex_opacity", {}, L"fade")}, L"chat");
    chat.sourceType = FrameRegions::kLiveChatSourceType;
    state.sources = {camera, chat};
    SceneRenderScene scene;
    SceneRenderItem chatItem;
    chatItem.id = L"item-chat";
    chatItem.sourceId = L"chat";
    chatItem.filters = {FilterNode(L"orvex_sharpen", {}, L"sharp")};
    chatItem.cropLeft = 10; // the chain starts with the item's crop
    SceneRenderItem cameraItem;
    cameraItem.id = L"item-cam";
    cameraItem.sourceId = L"cam";
    scene.items = {chatItem, cameraItem};
    state.scenes = {scene};

    const FrameRegions::RuntimeSource direct = FrameRegions::ResolveRuntimeSource(state, L"cam");
    ASSERT_TRUE(direct);
    EXPECT_FALSE(direct.Owned());
    // The result points into state.sources, so that vector must stay unchanged while the result is
    // in use.
    EXPECT_EQ(direct.get(), &state.sources[0]);

    const FrameRegions::RuntimeSource perItem = FrameRegions::ResolveRuntimeSource(state, L"item-chat");
    ASSERT_TRUE(perItem);
    EXPECT_TRUE(perItem.Owned());
    EXPECT_EQ(perItem.get()->id, L"item-chat");
    std::vector<std::wstring> ids;
    for (const SceneRenderFilterNode& node : perItem.get()->filters)
    {
        ids.push_back(node.id);
    }
    // The item gets a source of its own: its crop first, then the chat source's filters, then the
    // item's. Comparing the whole list checks the order as well.
    EXPECT_EQ(ids, (std::vector<std::wstring>{L"placement-crop:item-chat", L"fade", L"sharp"}));

    EXPECT_FALSE(FrameRegions::ResolveRuntimeSource(state, L"item-cam")) << "not a live chat item";
    EXPECT_FALSE(FrameRegions::ResolveRuntimeSource(state, L"nothing"));
}
