/*
 * These tests check how a document tree of nodes and effects becomes a flat list of render
 * elements, where a position in the list is a position in drawing order. Most of them build bare
 * nodes, run the whole walk through Snapshot and compare the resulting ids, then look at single
 * elements for opacity, clip or reflection. The container effect tests skip the walk and call its
 * helper functions with hand-made transforms. Expected coordinates follow from the box that the
 * node builder gives by default, so changing that box shifts the crop and reflection results.
 */
#include "runtime/motion/render/MotionDocumentRenderSnapshot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

namespace M = Orvex::Native::Motion;
using namespace Orvex::Native::Motion::Sources;
using EK = M::MotionTemplateElementPropertyKey;
using FK = M::MotionTemplateEffectPropertyKey;
using NK = M::MotionTemplateDocumentNodeKind;

// Every node starts as a 100 by 50 box at (10, 10), so it ends at x = 110 and y = 60. Only
// elements get an element kind; groups leave it empty.
M::MotionTemplateDocumentNodeRecord Node(std::wstring id, NK kind, std::wstring parent = L"", std::uint32_t z = 0)
{
    M::MotionTemplateDocumentNodeRecord node;
    node.Id = std::move(id);
    node.Kind = kind;
    node.ElementKind = kind == NK::Element ? L"Rectangle" : L"";
    node.ParentId = std::move(parent);
    node.ZIndex = z;
    node.X = 10;
    node.Y = 10;
    node.Width = 100;
    node.Height = 50;
    return node;
}

M::MotionTemplateDocumentEffectRecord Effect(std::wstring node, std::wstring kind,
                                             std::vector<M::MotionTemplateEffectPropertyRecord> properties = {})
{
    M::MotionTemplateDocumentEffectRecord effect;
    // The id must be put together before the two strings are moved from. Two effects with the same
    // node and the same kind text also share an id.
    effect.Id = node + L"-" + kind;
    effect.NodeId = std::move(node);
    effect.Kind = std::move(kind);
    effect.Properties = std::move(properties);
    return effect;
}

// ValueKind is left at its default, and a text such as "50" is still understood as an opacity
// percentage.
M::MotionTemplateElementPropertyRecord TextProperty(EK key, std::wstring text)
{
    M::MotionTemplateElementPropertyRecord record;
    record.Key = key;
    record.Text = std::move(text);
    return record;
}

// The runtime context is a fresh one and no diagnostics are collected, so a test that needs either
// calls the builder itself.
M::MotionDesignerRenderSnapshot Snapshot(const M::MotionTemplateDocumentSnapshot& document, bool designer = false,
                                         MotionTemplateSettings settings = {})
{
    return BuildMotionDocumentRenderSnapshot(document, settings, MotionGraphicsRuntimeContext{}, designer, nullptr);
}

std::vector<std::wstring> Ids(const M::MotionDesignerRenderSnapshot& snapshot)
{
    std::vector<std::wstring> ids;
    for (const M::MotionDesignerRenderElement& e : snapshot.Elements)
    {
        ids.push_back(e.Id);
    }
    return ids;
}

// The result points into the snapshot's element list and is null for an unknown id. Pass a named
// snapshot that outlives the pointer, not a temporary.
const M::MotionDesignerRenderElement* Find(const M::MotionDesignerRenderSnapshot& snapshot, std::wstring_view id)
{
    for (const M::MotionDesignerRenderElement& e : snapshot.Elements)
    {
        if (e.Id == id)
        {
            return &e;
        }
    }
    return nullptr;
}

TEST(MotionRenderDocumentWalk, NodesDrawDepthFirstBySiblingOrderWithOrphansAtTheTop)
{
    M::MotionTemplateDocumentSnapshot document;
    // Siblings sort by z and then by id as plain text, so "motion-node-10" precedes
    // "motion-node-2". The orphan's parent does not exist, so it joins the top level, where z = 2
    // puts it last. A child of an element is not drawn, and the two groups that name each other
    // are never reached from the top, which also loses the element below them.
    document.Nodes = {Node(L"motion-node-2", NK::Element),
                      Node(L"motion-node-10", NK::Element),
                      Node(L"group", NK::Group, L"", 1),
                      Node(L"inner-b", NK::Element, L"group", 0),
                      Node(L"inner-a", NK::Element, L"group", 0),
                      Node(L"orphan", NK::Element, L"missing", 2),
                      Node(L"under-element", NK::Element, L"motion-node-2"),
                      Node(L"cycle-a", NK::Group, L"cycle-b"),
                      Node(L"cycle-b", NK::Group, L"cycle-a"),
                      Node(L"below-cycle", NK::Element, L"cycle-a")};
    const std::vector<std::wstring> expected = {L"motion-node-10", L"motion-node-2", L"inner-a", L"inner-b", L"orphan"};
    EXPECT_EQ(Ids(Snapshot(document)), expected);
}

TEST(MotionRenderDocumentWalk, HitTestOrderIsTheDrawingOrderAndIgnoresVisibility)
{
    M::MotionTemplateDocumentSnapshot document;
    document.Nodes = {Node(L"motion-node-2", NK::Element),
                      Node(L"motion-node-10", NK::Element),
                      Node(L"group", NK::Group, L"", 1),
                      Node(L"inner-b", NK::Element, L"group", 0),
                      Node(L"inner-a", NK::Element, L"group", 0),
                      Node(L"orphan", NK::Element, L"missing", 2),
                      Node(L"cycle-a", NK::Group, L"cycle-b"),
                      Node(L"cycle-b", NK::Group, L"cycle-a"),
                      Node(L"below-cycle", NK::Element, L"cycle-a")};
    // The document is captured by reference, so later calls see the edits made further down. The
    // list holds elements only; groups steer the order without appearing in it.
    const auto orderIds = [&]
    {
        std::vector<std::wstring> ids;
        for (const M::MotionTemplateDocumentNodeRecord* node : MotionDocumentNodesInDesignerRenderOrder(document))
        {
            ids.push_back(node->Id);
        }
        return ids;
    };
    EXPECT_EQ(orderIds(), Ids(Snapshot(document)));

    // Hidden nodes are not drawn but are still visited; a repeated id is visited once,
    // at its first place in drawing order.
    document.Nodes[2].Visible = false;
    document.Nodes[0].Visible = false;
    document.Nodes.push_back(Node(L"inner-a", NK::Element, L"", 3));
    const std::vector<std::wstring> expected = {L"motion-node-10", L"motion-node-2", L"inner-a", L"inner-b", L"orphan"};
    EXPECT_EQ(orderIds(), expected);
    // With its group hidden, the first "inner-a" is not drawn, so the snapshot takes the repeated
    // one at z = 3 and puts it last. The visiting order above lists that id at its place inside
    // the group instead.
    EXPECT_EQ(Ids(Snapshot(document)), (std::vector<std::wstring>{L"motion-node-10", L"orphan", L"inner-a"}));
}

TEST(MotionRenderDocumentWalk, ContainersPassOpacityAndHideTheirSubtree)
{
    M::MotionTemplateDocumentSnapshot document;
    document.Nodes = {Node(L"outer", NK::Group), Node(L"inner", NK::Group, L"outer"),
                      Node(L"leaf", NK::Element, L"inner"), Node(L"hidden", NK::Group),
                      Node(L"hidden-leaf", NK::Element, L"hidden")};
    // Opacities multiply on the way down: 0.5 for the outer group times 0.5 for the inner one
    // leaves 0.25 for the leaf. The element made for the inner group's shadow gets the same 0.25,
    // since the group's own opacity counts for it as well.
    document.Nodes[0].Properties = {TextProperty(EK::OpacityPercent, L"50")};
    document.Nodes[1].Properties = {TextProperty(EK::OpacityPercent, L"50")};
    document.Nodes[3].Visible = false;
    document.Effects = {Effect(L"inner", L"Shadow"), Effect(L"hidden", L"Glow")};
    const M::MotionDesignerRenderSnapshot snapshot = Snapshot(document);
    // The container's effect element comes before the leaf and so lies beneath it. The hidden
    // group's glow produces nothing.
    const std::vector<std::wstring> expected = {L"inner::container-effects", L"leaf"};
    EXPECT_EQ(Ids(snapshot), expected);
    EXPECT_DOUBLE_EQ(Find(snapshot, L"leaf")->Opacity, 0.25);
    EXPECT_DOUBLE_EQ(Find(snapshot, L"inner::container-effects")->Opacity, 0.25);
    EXPECT_EQ(Find(snapshot, L"inner::container-effects")->Kind, M::MotionDesignerRenderElementKindEmpty);
}

TEST(MotionRenderDocumentWalk, ContainerCropsClipTheirDescendants)
{
    M::MotionTemplateDocumentSnapshot document;
    document.Nodes = {Node(L"group", NK::Group), Node(L"inside", NK::Element, L"group"),
                      Node(L"outside", NK::Element, L"group")};
    document.Nodes[0].X = 0;
    document.Nodes[0].Y = 0;
    document.Nodes[0].Width = 200;
    document.Nodes[0].Height = 200;
    // At x = 500 this element lies wholly beyond the group's right edge of 200, so the clip
    // removes it from the list.
    document.Nodes[2].X = 500;
    // Both crops count, whatever the case of their kind: 20 + 10 moves the left edge to 30, and
    // the top moves to 5. The right and bottom edges stay at 200.
    document.Effects = {Effect(L"group", L"Crop", {{FK::CropLeft, L"20"}, {FK::CropTop, L"5"}}),
                        Effect(L"group", L"crop", {{FK::CropLeft, L"10"}})};
    M::MotionDesignerRenderSnapshot snapshot = Snapshot(document);
    ASSERT_EQ(Ids(snapshot), std::vector<std::wstring>{L"inside"});
    const M::MotionDesignerRenderElement& inside = snapshot.Elements[0];
    EXPECT_TRUE(inside.HasClip);
    EXPECT_EQ(inside.ClipLeft, 30.0);
    EXPECT_EQ(inside.ClipTop, 5.0);
    EXPECT_EQ(inside.ClipRight, 200.0);
    EXPECT_EQ(inside.ClipBottom, 200.0);

    // An empty crop hides everything beneath, except what must stay for the designer.
    document.Effects = {Effect(L"group", L"Crop", {{FK::CropLeft, L"150"}, {FK::CropRight, L"150"}})};
    EXPECT_TRUE(Snapshot(document).Elements.empty());
    document.SelectedNodeId = L"inside";
    snapshot = Snapshot(document, true);
    ASSERT_EQ(Ids(snapshot), std::vector<std::wstring>{L"inside"});
    // The selected element stays in the list for the designer but is marked invisible with zero
    // opacity, so it can be found without being painted.
    EXPECT_FALSE(snapshot.Elements[0].Visible);
    EXPECT_EQ(snapshot.Elements[0].Opacity, 0.0);
}

TEST(MotionRenderDocumentWalk, TransparentElementsStayOnlyWhenSelectedInTheDesignerOrFitted)
{
    M::MotionTemplateDocumentSnapshot document;
    document.Nodes = {Node(L"clear", NK::Element), Node(L"target", NK::Element), Node(L"box", NK::Element)};
    document.Nodes[0].Properties = {TextProperty(EK::OpacityPercent, L"0")};
    document.Nodes[1].ElementKind = L"Text";
    document.Nodes[1].Properties = {TextProperty(EK::OpacityPercent, L"0")};
    // The target's name is trimmed before it is matched. Being named here keeps the transparent
    // text in both lists, whereas "clear" stays only through its selection, and only in the
    // designer.
    document.Effects = {Effect(L"box", L"Fit To Text", {{FK::FitTarget, L" target "}})};
    document.SelectedNodeIds = {L"clear"};
    EXPECT_EQ(Ids(Snapshot(document, true)), (std::vector<std::wstring>{L"box", L"clear", L"target"}));
    EXPECT_EQ(Ids(Snapshot(document, false)), (std::vector<std::wstring>{L"box", L"target"}));
}

TEST(MotionRenderDocumentWalk, ReflectionsLieBeneathTheirElement)
{
    M::MotionTemplateDocumentSnapshot document;
    document.Nodes = {Node(L"mirror", NK::Element)};
    document.Effects = {Effect(L"mirror", L"Reflection", {{FK::ReflectionDistance, L"4"}})};
    M::MotionDesignerRenderSnapshot snapshot = Snapshot(document);
    ASSERT_EQ(Ids(snapshot), (std::vector<std::wstring>{L"mirror::reflection", L"mirror"}));
    const M::MotionDesignerRenderElement& reflection = snapshot.Elements[0];
    // The reflection starts below the element's bottom edge: y 10 plus height 50 plus distance 4
    // gives 64.
    EXPECT_EQ(reflection.Y, 10.0 + 50.0 + 4.0);
    EXPECT_DOUBLE_EQ(reflection.Opacity, 0.45);
    // With no size given, the reflection covers half of the element's height of 50.
    EXPECT_EQ(reflection.ReflectionLength, 25.0);
    EXPECT_TRUE(reflection.ReflectionFlipped);
    EXPECT_EQ(reflection.ReflectionSize, 0.0);

    // A reflection clipped away is dropped while its element stays; a size none of the
    // known ones gives none.
    document.Nodes = {Node(L"group", NK::Group), Node(L"mirror", NK::Element, L"group")};
    document.Nodes[0].X = 0;
    document.Nodes[0].Y = 0;
    document.Nodes[0].Width = 200;
    // The crop of 1 puts the clip's bottom at 61. The element ends at 60 and stays, while its
    // reflection would begin at 64 and falls outside.
    document.Nodes[0].Height = 62;
    document.Effects.push_back(Effect(L"group", L"Crop", {{FK::CropBottom, L"1"}}));
    EXPECT_EQ(Ids(Snapshot(document)), std::vector<std::wstring>{L"mirror"});
    document.Effects = {Effect(L"mirror", L"Reflection", {{FK::ReflectionSize, L"quarter"}})};
    EXPECT_EQ(Ids(Snapshot(document)), std::vector<std::wstring>{L"mirror"});
}

TEST(MotionRenderDocumentSnapshot, HeaderTakesCanvasSizeSettingsAndSelection)
{
    M::MotionTemplateDocumentSnapshot document;
    document.Width = 1280;
    document.Height = 720;
    document.Revision = 42;
    document.GuidesVisible = true;
    document.SelectedNodeId = L"b";
    document.SelectedNodeIds = {L"a"};
    MotionTemplateSettings settings;
    settings.templateWidth = 0;
    settings.templateHeight = 0;
    // The settings hold no template size, so the designer's canvas takes the document's 1280 by
    // 720.
    M::MotionDesignerRenderSnapshot snapshot = Snapshot(document, true, settings);
    EXPECT_EQ(snapshot.FrameIndex, 42u);
    EXPECT_EQ(snapshot.CanvasWidth, 1280u);
    EXPECT_EQ(snapshot.CanvasHeight, 720u);
    EXPECT_TRUE(snapshot.GuidesVisible);
    // The single selected id comes first, followed by the ids from the list.
    EXPECT_EQ(snapshot.SelectedNodeIds, (std::vector<std::wstring>{L"b", L"a"}));

    snapshot = Snapshot(document, false);
    // With default settings outside the designer, the width is 1920 even though the document says
    // 1280. Guides and selection are left out of this snapshot.
    EXPECT_EQ(snapshot.CanvasWidth, 1920u);
    EXPECT_FALSE(snapshot.GuidesVisible);
    EXPECT_TRUE(snapshot.SelectedNodeIds.empty());
    document.Width = 0;
    document.Height = 0;
    // Neither the document nor the settings has a size now, so the canvas becomes 1920 by 1080
    // instead of empty.
    snapshot = Snapshot(document, false, settings);
    EXPECT_EQ(snapshot.CanvasWidth, 1920u);
    EXPECT_EQ(snapshot.CanvasHeight, 1080u);

    // A failed document reaches the caller through the result, with no elements.
    document.Nodes = {Node(L"x", NK::Element)};
    document.LastResult = M::MotionFailure(M::MotionErrorCode::InvalidArgument, L"Template is unavailable.");
    snapshot = Snapshot(document);
    EXPECT_TRUE(snapshot.Result.Failed());
    EXPECT_TRUE(snapshot.Elements.empty());
}

TEST(MotionRenderDocumentSnapshot, DiagnosticsCountEffectsAndAppliedAnimations)
{
    M::MotionTemplateDocumentSnapshot document;
    document.Nodes = {Node(L"a", NK::Element)};
    document.Effects = {Effect(L"a", L"Fill"), Effect(L"a", L"Glow")};
    M::MotionTemplateDocumentAnimationRecord fade;
    fade.TargetNodeId = L"a";
    fade.Storyboard = L"Transition In";
    fade.PresetId = L"fade";
    document.Animations = {fade};
    MotionTemplateSettings settings;
    settings.playbackPhase = 1;
    M::MotionSessionRenderDiagnostics diagnostics;
    MotionGraphicsRuntimeContext context;
    context.phaseElapsedSeconds = 5;
    // Only the diagnostics matter here, so the returned snapshot is dropped. Both effects on the
    // node are counted, and the single fade adds one transform step.
    BuildMotionDocumentRenderSnapshot(document, settings, context, false, &diagnostics);
    EXPECT_EQ(diagnostics.EffectCount, 2u);
    EXPECT_EQ(diagnostics.TransformStepCount, 1u);
}

TEST(MotionRenderContainerEffects, ShadowsGlowsAndBoundingsMakeTheOnlyContainerElement)
{
    M::MotionTemplateDocumentNodeRecord group = Node(L"g", NK::Group);
    MotionNodeRuntimeTransform t;
    // A zero width is raised to 1 in the resulting element, which keeps its box from being empty.
    t.width = 0;
    t.height = 20;
    const auto fill = Effect(L"g", L"Fill");
    const auto crop = Effect(L"g", L"Crop");
    // Fill and crop alone produce no element for a container, so the result is empty.
    EXPECT_FALSE(BuildMotionDesignerContainerEffectElement(group, t, 1.0, {&fill, &crop}).has_value());
    // The negative distance is treated as 0, so both offsets are exactly 0 whatever the angle. At
    // 90 degrees an unlimited -4 would show up in the vertical offset.
    const auto shadow = Effect(L"g", L" SHADOW ", {{FK::ShadowAngle, L"90"}, {FK::ShadowDistance, L"-4"}});
    // The unreadable colour gives way to a built-in one whose blue byte is 0xF8, and the 50
    // percent opacity halves its alpha to 48.
    const auto glow = Effect(L"g", L"glow", {{FK::Color, L"nonsense"}, {FK::Opacity, L"50"}});
    const std::optional<M::MotionDesignerRenderElement> e =
        BuildMotionDesignerContainerEffectElement(group, t, 3.0, {&shadow, &glow});
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->Id, L"g::container-effects");
    EXPECT_EQ(e->Width, 1.0);
    // The opacity passed in was 3.0; it is limited to 1.
    EXPECT_EQ(e->Opacity, 1.0);
    ASSERT_EQ(e->Shadows.size(), 1u);
    EXPECT_EQ(e->Shadows[0].OffsetX, 0.0);
    EXPECT_EQ(e->Shadows[0].OffsetY, 0.0);
    ASSERT_EQ(e->Glows.size(), 1u);
    EXPECT_DOUBLE_EQ(e->Glows[0].Color.Alpha, 48.0 / 255.0);
    EXPECT_DOUBLE_EQ(e->Glows[0].Color.Blue, 0xF8 / 255.0);
}

TEST(MotionRenderContainerEffects, CropsAddUpAndIntersectAnInheritedClip)
{
    MotionNodeRuntimeTransform t;
    // The box is far wider than the crops, so the limit on the cropped amount shows: 5000 + 5000
    // would be 10000, but the left edge stops at 8192.
    t.width = 20000;
    t.height = 100;
    const auto a = Effect(L"g", L"Crop", {{FK::CropLeft, L"5000"}});
    const auto b = Effect(L"g", L"Crop", {{FK::CropLeft, L"5000"}});
    MotionDesignerInheritedRenderContext context;
    ApplyMotionDesignerContainerEffectsToContext(t, {&a, &b}, context);
    EXPECT_TRUE(context.hasClip);
    EXPECT_EQ(context.clipLeft, 8192.0);
    EXPECT_EQ(context.clipRight, 20000.0);

    // The reset matters because a leftover clip would be intersected with the next one and hold
    // the left edge at 8192.
    context = {};
    context.hasClip = true;
    context.clipLeft = 0;
    context.clipTop = 50;
    context.clipRight = 9000;
    context.clipBottom = 1000;
    // The crop alone gives 5000, 0, 20000, 100. Intersecting it with the inherited 0, 50, 9000,
    // 1000 keeps the larger left and top and the smaller right and bottom: 5000, 50, 9000, 100.
    ApplyMotionDesignerContainerEffectsToContext(t, {&a}, context);
    EXPECT_EQ(context.clipLeft, 5000.0);
    EXPECT_EQ(context.clipTop, 50.0);
    EXPECT_EQ(context.clipRight, 9000.0);
    EXPECT_EQ(context.clipBottom, 100.0);
    EXPECT_EQ(context.opacity, 1.0);
}

} // namespace
