// The JSON descriptions of sets, layer pages and draft diagrams the host's editor draws
// from, with the outline of tilted layers.

#include "runtime/core/virtualsets/VirtualSetDescriptions.h"
#include "runtime/core/virtualsets/VirtualSetDrafts.h"

#include "foundation/json/Json.h"
#include "tests/core/support/VirtualSetFixtures.h"
#include "tests/support/ScopedLocale.h"

#include <gtest/gtest.h>

#include <string>

namespace Orvex::Native::Core::VirtualSets
{
namespace
{

using namespace Orvex::Tests::VirtualSetFixtures;

// Parses output of the describing functions under test. A gtest ASSERT needs a void function, so a
// refused text is only recorded as a failure here, printed in full, and the caller goes on with
// the value as it stands.
Security::JsonValue Parse(const std::string& json)
{
    Security::JsonValue value;
    std::wstring error;
    EXPECT_TRUE(Security::ParseJson(json, value, error, Security::kDefaultJsonMaxBytes)) << json;
    return value;
}

TEST(VirtualSetDescriptions, ASetIsDescribedLayerByLayerWithItsDraft)
{
    Orvex::Tests::TemporaryFolder folder;
    WriteBytes(folder.Path() / "bg.png", Png8());
    // The link points at a real image in the same folder, so the empty path expected for it below
    // can only come from its being a link, not from a missing file.
    std::filesystem::create_symlink(folder.Path() / "bg.png", folder.Path() / "link.png");
    Set set;
    set.Id = L"0123456789abcdef0123456789abcdef";
    set.Name = L"Studio \"One\"";
    set.Folder = folder.Path();
    Layer existing;
    existing.Name = L"bg";
    existing.Artwork = L"bg.png";
    Layer linked;
    linked.Artwork = L"link.png";
    // This tilt is the layer's one departure from a plain layer, so it alone accounts for
    // RequiresWarp being true, and it comes back as RotationX in the described pose.
    linked.RotateX = 0.5;
    Layer sameAsUv;
    sameAsUv.Artwork = L"bg.png";
    // Artwork and UV map name the same file. The path is then reported empty, while the layer
    // still counts as needing a warp.
    sameAsUv.UvMap = L"bg.png";
    set.Layers = {existing, linked, sameAsUv};
    // One zoom step is present from the start, yet BaseZooms stays absent until BaseZoom is set
    // further down, which yields one entry for this one step.
    set.Zooms = {{L"Wide", Pose{}}};

    const Security::JsonValue plain = Parse(Describe(set, nullptr));
    EXPECT_EQ(*Security::JsonString(plain.Find("Name")), "Studio \"One\"");
    EXPECT_TRUE(*Security::JsonBoolean(plain.Find("BackToFront")));
    EXPECT_EQ(plain.Find("BaseZooms"), nullptr);
    EXPECT_EQ(plain.Find("EditableDraft"), nullptr);
    const auto& layers = *Security::JsonArrayValue(plain.Find("Layers"));
    ASSERT_EQ(layers.size(), 3u);
    EXPECT_EQ(*Security::JsonString(layers[0].Find("ArtworkPath")), (folder.Path() / "bg.png").string());
    EXPECT_FALSE(*Security::JsonBoolean(layers[0].Find("RequiresWarp")));
    EXPECT_EQ(*Security::JsonString(layers[1].Find("ArtworkPath")), "") << "a link is no artwork";
    EXPECT_TRUE(*Security::JsonBoolean(layers[1].Find("RequiresWarp")));
    EXPECT_EQ(layers[1].Find("Outline"), nullptr) << "virtual set layers have no outline";
    EXPECT_EQ(*Security::JsonString(layers[2].Find("ArtworkPath")), "") << "the UV map is no artwork";
    EXPECT_TRUE(*Security::JsonBoolean(layers[2].Find("RequiresWarp")));
    // The layer's own tilt and crop travel in its pose, always present.
    EXPECT_EQ(*Security::JsonNumber(layers[1].Find("Pose")->Find("RotationX")), 0.5);
    // No crop was set on this layer, but the description still carries four numbers, so a reader
    // need not handle a missing Crop.
    EXPECT_EQ(Security::JsonArrayValue(layers[0].Find("Pose")->Find("Crop"))->size(), 4u);

    set.BaseZoom = true;
    Draft draft;
    draft.Slots.push_back(Slot{});
    const Security::JsonValue withDraft = Parse(Describe(set, &draft));
    EXPECT_EQ(Security::JsonArrayValue(withDraft.Find("BaseZooms"))->size(), 1u);
    EXPECT_EQ(Security::JsonArrayValue(withDraft.Find("EditableDraft")->Find("Slots"))->size(), 1u);
}

// Corners run top-left, top-right, bottom-right, bottom-left, so 0 pairs with 3 and 1 with 2. A
// turn about the vertical axis moves the two ends of a side equally near or far, which leaves
// their Y values opposite in sign.
TEST(VirtualSetDescriptions, MultilayerOutlinesAreSymmetricAndLeftOutNearTheViewpoint)
{
    Set set;
    set.Kind = Kind::Multilayer;
    Layer turned;
    turned.RotateY = 30.0;
    Layer flat;
    Layer edgeOn;
    // At 90 degrees about X the layer is seen edge-on. It gets no outline, just like the untilted
    // layer, though for a different reason.
    edgeOn.RotateX = 90.0;
    set.Layers = {turned, flat, edgeOn};
    const Security::JsonValue described = Parse(Describe(set, nullptr));
    const auto& layers = *Security::JsonArrayValue(described.Find("Layers"));
    const auto* outline = Security::JsonArrayValue(layers[0].Find("Outline"));
    // Find gives null for a missing member, so the pointer is checked before the corners are read
    // through it.
    ASSERT_NE(outline, nullptr);
    ASSERT_EQ(outline->size(), 4u);
    const auto y = [&](std::size_t corner) { return *Security::JsonNumber((*outline)[corner].Find("Y")); };
    EXPECT_NEAR(y(0), -y(3), 1e-15) << "bottom-left mirrors top-left";
    EXPECT_NEAR(y(1), -y(2), 1e-15);
    EXPECT_EQ(layers[1].Find("Outline"), nullptr);
    EXPECT_EQ(layers[2].Find("Outline"), nullptr);
}

// A page covers up to 32 slots, and nextOffset is the smaller of offset plus 32 and the total.
// From 64 of 70 slots, 96 is cut to 70 and 6 layers remain; from 0 it is 32; an offset of 100
// gives an empty page with 70.
TEST(VirtualSetDescriptions, LayerPagesHoldThirtyTwoSlotsFromTheOffset)
{
    Set set;
    Layer named;
    named.Name = L"Anchor";
    set.Layers = {named};
    Draft draft;
    for (int index = 0; index < 70; ++index)
    {
        Slot slot;
        // Slot 64 takes its name from template layer 0, while slot 65 has a source but no
        // template, so it shows as assigned with an empty name. Both land at the start of the page
        // read from offset 64.
        slot.TemplateIndex = index == 64 ? 0 : -1;
        slot.SourceId = index == 65 ? L"cam" : L"";
        draft.Slots.push_back(slot);
    }
    const Security::JsonValue page = Parse(DescribeEditableLayers(set, draft, 64));
    const auto& layers = *Security::JsonArrayValue(page.Find("layers"));
    ASSERT_EQ(layers.size(), 6u);
    EXPECT_EQ(*Security::JsonInteger(layers[0].Find("number")), 65);
    EXPECT_EQ(*Security::JsonString(layers[0].Find("name")), "Anchor");
    EXPECT_EQ(*Security::JsonString(layers[1].Find("name")), "");
    EXPECT_TRUE(*Security::JsonBoolean(layers[1].Find("assigned")));
    EXPECT_EQ(*Security::JsonInteger(page.Find("nextOffset")), 70);
    EXPECT_EQ(*Security::JsonInteger(page.Find("total")), 70);
    EXPECT_EQ(*Security::JsonInteger(Parse(DescribeEditableLayers(set, draft, 0)).Find("nextOffset")), 32);

    const Security::JsonValue past = Parse(DescribeEditableLayers(set, draft, 100));
    EXPECT_TRUE(Security::JsonArrayValue(past.Find("layers"))->empty());
    EXPECT_EQ(*Security::JsonInteger(past.Find("nextOffset")), 70);
}

TEST(VirtualSetDescriptions, TheDiagramSkipsHiddenSlotsAndWritesSixDigitsWithoutTheLocale)
{
    // German formatting uses a decimal comma, so a number written through the process locale would
    // come out as 0,2 and break the JSON.
    Orvex::Tests::ScopedLocale german("de_DE.UTF-8");
    Set set;
    set.Kind = Kind::Multilayer;
    Layer tilted;
    tilted.RotateY = 10.0;
    set.Layers = {tilted};
    Draft draft;
    draft.Kind = Kind::Multilayer;
    Slot first;
    first.TemplateIndex = 0;
    first.Pose.X = 0.1;
    Slot hidden;
    hidden.Visible = false;
    Slot free;
    free.Pose.ZoomX = 0.25;
    draft.Slots = {first, hidden, free};
    Pose zoom;
    // The draft zoom is multiplied into each shown slot: X 0.1 becomes 0.2, ZoomX 1 becomes 2, and
    // the free slot's 0.25 becomes 0.5. ZoomY stays 1 because only the horizontal zoom is changed.
    zoom.ZoomX = 2.0;
    draft.Zoom = zoom;
    const std::string diagram = DescribeDraftDiagram(set, draft);
    // The match stops at the first outline coordinate, so the outline is required for the tilted
    // template without fixing its exact corners.
    EXPECT_TRUE(
        diagram.starts_with("[{\"Number\":1,\"Pose\":{\"X\":0.2,\"Y\":0,\"ZoomX\":2,\"ZoomY\":1,\"Rotation\":0},"
                            "\"Outline\":[{\"X\":"))
        << diagram;
    // The hidden slot is skipped but keeps its place in the count, so the third slot is still
    // number 3. It has no template layer to take a tilt from, hence no Outline after its pose.
    EXPECT_TRUE(
        diagram.ends_with(",{\"Number\":3,\"Pose\":{\"X\":0,\"Y\":0,\"ZoomX\":0.5,\"ZoomY\":1,\"Rotation\":0}}]"))
        << diagram;
}

} // namespace
} // namespace Orvex::Native::Core::VirtualSets
