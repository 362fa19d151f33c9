/*
 * Checks three read-only queries on hand-built scene states: which selection each preset group
 * yields, which frame sources a guest screen retains when it covers a scene, and how a retention
 * key is spelled. The second test builds one committed state and placement, then copies them for
 * each negative case so no change leaks into the next.
 */
#include "runtime/graphics/RenderStateQueries.h"

#include "support/SceneItemBuilders.h"
#include "support/SceneStateBuilders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Graphics;
using namespace Orvex::Tests::Graphics;

TEST(RenderStateQueries, TheFirstPresetStateOfAGroupGivesItsSelection)
{
    SceneRenderState state;
    const auto preset = [](std::wstring group, std::wstring selection) {
        MultilayerPresetRenderState preset;
        preset.targetId = L"scene";
        preset.presetId = std::move(group);
        preset.selection = std::move(selection);
        return preset;
    };
    // The two g1 entries disagree on purpose: the earlier one supplies "first", and "second" must
    // not overwrite it.
    state.multilayerPresets = {preset(L"g1", L"first"), preset(L"g2", L"other"), preset(L"g1", L"second")};
    EXPECT_EQ(MultilayerPresetSelections(state),
              (std::map<std::wstring, std::wstring>{{L"g1", L"first"}, {L"g2", L"other"}}));
}

TEST(RenderStateQueries, AGuestScreenKeepsTheFramesOfTheVisibleContentItCovers)
{
    SceneRenderItem hidden = PlacedItem(L"h", L"cam2", 2, 0, 0);
    hidden.visible = false;
    SceneRenderSource framed = Source(L"framed");
    framed.frameSourceId = L"shared-frames";
    // Only cam and framed count. The hidden item, the guest item itself, the item whose source is
    // absent and the item in the other scene add nothing, and framed is reported under its
    // frameSourceId.
    SceneRenderState committed = StateWith(
        {Source(L"cam"), Source(L"cam2"), Source(L"screen"), framed},
        {Scene(L"main", {PlacedItem(L"a", L"cam", 0, 0, 0), hidden, PlacedItem(L"guest", L"screen", 3, 0, 0),
                         PlacedItem(L"f", L"framed", 4, 0, 0), PlacedItem(L"m", L"missing", 5, 0, 0)}),
         Scene(L"other", {PlacedItem(L"o", L"cam2", 0, 0, 0)})});
    committed.collectionId = L"collection";
    GuestScreenRenderPlacement placement;
    placement.sceneId = L"main";
    placement.routeText = L"L";
    placement.itemId = L"guest";

    EXPECT_EQ(GuestScreenOutgoingFrameSources(committed, placement, L"collection", L"main"),
              (std::set<std::wstring>{L"cam", L"shared-frames"}));

    struct Case
    {
        const char* name;
        std::wstring context;
        std::wstring program;
        std::wstring layout;
        bool alreadyShown;
    };
    // Each case spoils a single condition of the successful call above and expects an empty set.
    const std::vector<Case> cases = {{"another collection", L"other", L"main", L"L", false},
                                     {"another program scene", L"collection", L"other", L"L", false},
                                     {"another layout", L"collection", L"main", L"M", false},
                                     {"guest screen already shown", L"collection", L"main", L"L", true}};
    for (const Case& test : cases)
    {
        SceneRenderState state = committed;
        if (test.alreadyShown)
        {
            state.guestScreenPlacement = placement;
        }
        GuestScreenRenderPlacement at = placement;
        at.routeText = test.layout;
        EXPECT_TRUE(GuestScreenOutgoingFrameSources(state, at, test.context, test.program).empty()) << test.name;
    }
    // The hex escape stops at \x1F because the following g is not a hex digit.
    EXPECT_EQ(GuestScreenRetentionKey(L"cam"), std::wstring(L"\x1Fguest-screen-out:cam"));
}

} // namespace
