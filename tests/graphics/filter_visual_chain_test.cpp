/*
 * Checks how a list of filter nodes is read as a visual chain: which nodes count, the order they
 * run in, the 64-bit identity that tells two pictures apart, the sources the nodes refer to and
 * the texture keys. The nodes are plain values made by the FilterNode builders and handed straight
 * to the functions, so no device or fixture is needed. The identity tests compare values with each
 * other, never with a fixed number, which leaves the hashing free to change as long as equal and
 * unequal pictures stay apart.
 */
#include "runtime/graphics/composition/DynamicMotionFilter.h"
#include "runtime/graphics/composition/VisualFilterChain.h"

#include "support/FilterNodeBuilders.h"

#include <gtest/gtest.h>

namespace
{

using namespace Orvex::Native::Graphics;
using namespace Orvex::Native::Graphics::FilterComposition;
using namespace Orvex::Tests::Graphics;

// Takes the node by value, so the caller's node stays enabled and both versions can be put in one
// list.
SceneRenderFilterNode Disabled(SceneRenderFilterNode node)
{
    node.enabled = false;
    return node;
}

// The defaults describe a 1920 x 1080 picture with no scene state and an empty motion frame, so a
// test spells out just the input it varies.
std::uint64_t Identity(const std::vector<SceneRenderFilterNode>& nodes, std::uint32_t width = 1920,
                       std::uint32_t height = 1080, const SceneRenderState* state = nullptr,
                       const DynamicMotionFrame& frame = {})
{
    return VisualFilterChainIdentity(nodes, width, height, state, frame);
}

TEST(VisualFilterChain, DelaysAndDisabledNodesAreNoVisualFilters)
{
    // Two enabled delay nodes and one disabled opacity node: either reason alone must keep a node
    // from counting as a visual filter.
    const SceneRenderSource delays = SourceWithFilters(
        {FilterNode(L"orvex_source_render_delay"), FilterNode(L"orvex_async_delay_filter"),
         Disabled(FilterNode(L"orvex_opacity"))});
    EXPECT_FALSE(HasActiveVisualFilters(&delays));
    EXPECT_FALSE(HasActiveVisualFilters(nullptr));

    SceneRenderSource grid = SourceWithFilters({FilterNode(L"orvex_opacity")});
    EXPECT_TRUE(HasActiveVisualFilters(&grid));
    grid.sourceType = 25; // the dynamic camera grid draws its own filters
    EXPECT_FALSE(HasActiveVisualFilters(&grid));

    // The face blur counts as active but yields no entry in the ordered chain, so a caller must
    // not take an active result as proof that the ordered list is non-empty.
    const std::vector<SceneRenderFilterNode> face{FilterNode(L"orvex_blur_selected_face")};
    EXPECT_TRUE(HasActiveVisualFilters(face));
    EXPECT_TRUE(OrderedActiveVisualFilters(face).empty());
}

TEST(VisualFilterChain, OrderThenIdWithPrefixesFirst)
{
    // Display orders 0 to 2 are mixed up on purpose. The delay and the disabled node both have
    // order 0, so they would come first if they were not dropped. The three nodes of order 1 are
    // sorted by id: "a", then "ab" because a prefix sorts first, then "b".
    const std::vector<SceneRenderFilterNode> nodes{
        FilterNode(L"orvex_opacity", {}, L"c", 2), FilterNode(L"orvex_opacity", {}, L"b", 1),
        FilterNode(L"orvex_opacity", {}, L"a", 1), FilterNode(L"orvex_opacity", {}, L"ab", 1),
        FilterNode(L"orvex_source_render_delay", {}, L"0", 0), Disabled(FilterNode(L"orvex_opacity", {}, L"d", 0))};
    const std::vector<const SceneRenderFilterNode*> ordered = OrderedActiveVisualFilters(nodes);
    ASSERT_EQ(ordered.size(), 4u);
    // The result points into the caller's vector instead of copying nodes, so that vector must
    // outlive the result and must not be resized meanwhile.
    EXPECT_EQ(ordered[0], &nodes[2]);
    EXPECT_EQ(ordered[1], &nodes[3]);
    EXPECT_EQ(ordered[2], &nodes[1]);
    EXPECT_EQ(ordered[3], &nodes[0]);
}

TEST(VisualFilterChain, IdentityFollowsEverythingThatChangesThePicture)
{
    const std::uint64_t empty = Identity({});
    EXPECT_EQ(empty, Identity({}));
    // Width and height are swapped here, so an identity that merely added or multiplied the two
    // would fail.
    EXPECT_NE(empty, Identity({}, 1080, 1920));
    SceneRenderState state;
    EXPECT_NE(empty, Identity({}, 1920, 1080, &state)); // the four colour settings enter
    SceneRenderState hdr;
    hdr.colorProfile.transferFunction = 3;
    EXPECT_NE(Identity({}, 1920, 1080, &state), Identity({}, 1920, 1080, &hdr));

    const SceneRenderFilterNode half = FilterNode(L"orvex_opacity", {Real(L"opacity", 0.5)}, L"o", 1);
    const SceneRenderFilterNode quarter = FilterNode(L"orvex_opacity", {Real(L"opacity", 0.25)}, L"o", 1);
    const SceneRenderFilterNode delay = FilterNode(L"orvex_source_render_delay", {Real(L"delay", 100.0)}, L"d", 0);
    // The reference value for the checks below: one opacity node at 0.5 with id "o" and order 1.
    const std::uint64_t base = Identity({half});
    EXPECT_NE(base, empty);
    EXPECT_NE(base, Identity({quarter}));
    // Disabled and delay nodes stay out, whatever their parameters.
    EXPECT_EQ(base, Identity({half, Disabled(quarter)}));
    EXPECT_EQ(base, Identity({half, delay}));
    EXPECT_EQ(base, Identity({half, Disabled(delay)}));

    // The two zeros compare equal as doubles, so the identity has to tell them apart by something
    // finer than ==.
    const SceneRenderFilterNode zero = FilterNode(L"orvex_opacity", {Real(L"opacity", 0.0)}, L"o", 1);
    const SceneRenderFilterNode negativeZero = FilterNode(L"orvex_opacity", {Real(L"opacity", -0.0)}, L"o", 1);
    EXPECT_NE(Identity({zero}), Identity({negativeZero}));

    const SceneRenderFilterNode other = FilterNode(L"orvex_blur", {}, L"p", 0);
    EXPECT_NE(Identity({half, other}), Identity({other, half})); // vector order, not chain order

    // Each copy below differs from the reference node in one field, so a failure names the field
    // that dropped out of the identity.
    SceneRenderFilterNode provider = half;
    provider.isProviderVisualEffect = true;
    EXPECT_NE(base, Identity({provider}));
    SceneRenderFilterNode flagged = half;
    flagged.catalogFlags = 4;
    EXPECT_NE(base, Identity({flagged}));
    SceneRenderFilterNode reordered = half;
    reordered.displayOrder = 2;
    EXPECT_NE(base, Identity({reordered}));

    // The same parameter name holds 1 as an integer, a flag and a text. The identity has to
    // include the kind of value as well as the value, or these could collide.
    const SceneRenderFilterNode integer = FilterNode(L"orvex_opacity", {Int(L"opacity", 1)}, L"o", 1);
    const SceneRenderFilterNode flag = FilterNode(L"orvex_opacity", {Flag(L"opacity", true)}, L"o", 1);
    const SceneRenderFilterNode text = FilterNode(L"orvex_opacity", {Text(L"opacity", L"1")}, L"o", 1);
    EXPECT_NE(Identity({integer}), Identity({flag}));
    EXPECT_NE(Identity({integer}), Identity({text}));
    EXPECT_NE(Identity({text}), Identity({FilterNode(L"orvex_opacity", {Text(L"opacity", L"2")}, L"o", 1)}));
}

TEST(VisualFilterChain, IdentityFollowsTheDynamicMotionProgress)
{
    // The frame's progress must change the identity while a motion filter is in the list. The
    // default frame, passed as {}, has to differ from a running one too.
    const std::vector<SceneRenderFilterNode> motion{FilterNode(std::wstring(kDynamicMotionFilterKind), {}, L"m", 0)};
    DynamicMotionFrame early;
    early.Valid = true;
    early.ElapsedSeconds = 0.5;
    DynamicMotionFrame later = early;
    later.ElapsedSeconds = 1.0;
    EXPECT_NE(Identity(motion, 100, 100, nullptr, early), Identity(motion, 100, 100, nullptr, later));
    EXPECT_NE(Identity(motion, 100, 100, nullptr, early), Identity(motion, 100, 100, nullptr, {}));
    // Same id and order but another filter kind: progress must not count here, or a still picture
    // would get a new identity every frame.
    const std::vector<SceneRenderFilterNode> still{FilterNode(L"orvex_opacity", {}, L"m", 0)};
    EXPECT_EQ(Identity(still, 100, 100, nullptr, early), Identity(still, 100, 100, nullptr, later));
}

TEST(VisualFilterChain, ReferencedSourcesOnceInFirstSeenOrder)
{
    // The nodes are visited by display order, not by position. Node "a" gives bg, vec and mask;
    // "b" adds nothing, since bg is already there and its other name is empty; "c" gives cam. Node
    // "d" names a mask source but has no mask_type, so it is skipped, as is the disabled "e".
    const std::vector<SceneRenderFilterNode> nodes{
        FilterNode(L"orvex_composite_blur", {Text(L"background", L"bg"), Text(L"vector_source", L"")}, L"b", 2),
        FilterNode(L"orvex_composite_blur",
                   {Text(L"background", L"bg"), Text(L"vector_source", L"vec"),
                    Text(L"effect_mask_source_source", L"mask")},
                   L"a", 1),
        FilterNode(L"orvex_source_advanced_mask", {Text(L"mask_type", L"2"), Text(L"mask_source_source", L"cam")},
                   L"c", 3),
        FilterNode(L"orvex_source_advanced_mask", {Text(L"mask_source_source", L"ignored")}, L"d", 4),
        Disabled(FilterNode(L"orvex_composite_blur", {Text(L"background", L"off")}, L"e", 0)),
    };
    EXPECT_EQ(ReferencedVisualSourceIds(nodes), (std::vector<std::wstring>{L"bg", L"vec", L"mask", L"cam"}));
    EXPECT_TRUE(ReferencedVisualSourceIds({FilterNode(L"orvex_composite_blur")}).empty());
}

TEST(VisualFilterChain, TextureKeys)
{
    // An empty layer or id still keeps its separators, so keys with different empty parts cannot
    // run together.
    EXPECT_EQ(FilterInputTextureKey(L""), L"source-filter\x1F\x1Finput");
    EXPECT_EQ(FilterInputTextureKey(L"L1"), L"source-filter\x1FL1\x1Finput");
    // The literal is split before "cam" because a hex escape takes every hex digit that follows:
    // unsplit, \x1Fca would be read as one character.
    EXPECT_EQ(FilterOutputTextureKey(L"L1", L"cam"), L"source-filter\x1FL1\x1F" L"cam\x1Foutput");
    EXPECT_EQ(SceneFilterInputTextureKey(L"L1", L"s"), L"scene-filter\x1FL1\x1Fs\x1Finput");
    EXPECT_EQ(SceneFilterOutputTextureKey(L"", L""), L"scene-filter\x1F\x1F\x1Foutput");
    EXPECT_EQ(ItemFilterOutputTextureKey(L"L1", L"item"), L"item-filter-visual\x1FL1\x1Fitem");
}

} // namespace
