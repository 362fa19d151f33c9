/*
 * Builds the whole social handle catalogue and checks its finished documents, mostly by a member's
 * index. That index drives much of the content: the platform repeats every three members and the
 * entrance direction every four, while the designs, sizes and exceptions belong to particular
 * places. Inserting or reordering members therefore shifts the expectations of those after them.
 * The tests go from rules shared by the catalogue, through the standard block of logo, name,
 * handle and call to action, to the designs' own elements and the layouts that replace that block.
 * Nodes are found by display name, and their effects and data fields through the ids they hold.
 */
#include "runtime/motion/assets/MotionSourceAssets.h"
#include "runtime/motion/templates/TemplateBuilder.h"
#include "runtime/motion/templates/TemplateFamilies.h"
#include "runtime/motion/templates/TemplateShapes.h"
#include "tests/templates/support/TemplateQueries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{

namespace M = Orvex::Native::Motion;
using namespace Orvex::Native::Motion::Templates::Detail;
using EK = M::MotionTemplateElementPropertyKey;
using FK = M::MotionTemplateEffectPropertyKey;
using namespace Orvex::Tests::Templates;

// Collects the nodes sharing a name, such as the nine perforations of a ticket, in document order,
// so that an index into the result stands for a position in the row. The pointers refer into the
// document, which must stay alive and unchanged while they are used.
std::vector<const Node*> AllNamed(const Document& d, std::wstring_view name)
{
    std::vector<const Node*> nodes;
    for (const Node& n : d.Nodes)
    {
        if (n.Name == name)
        {
            nodes.push_back(&n);
        }
    }
    return nodes;
}

// Each test builds its own catalogue and must keep it in a local, because the node pointers and
// document references taken later point into it.
BuiltInCatalog Socials()
{
    BuiltInCatalog catalog;
    BuildSocialHandleTemplates(catalog, {});
    return catalog;
}

TEST(BuiltInTemplateFamilies, SocialHandlesFollowTheirPlaceInTheTable)
{
    const BuiltInCatalog catalog = Socials();
    // Fatal on purpose: the tests below index the catalogue up to 49.
    ASSERT_EQ(catalog.size(), 50u);
    struct Member
    {
        // Index in the catalogue, counted from zero. The samples include both ends, so a shift
        // anywhere between them shows up.
        std::size_t Place;
        const wchar_t* Id;
        const wchar_t* Name;
    };
    const Member members[] = {
        {0, L"orvex-built-in-social-handle-Minimal-Line", L"Social Handle \u00B7 Minimal Line"},
        {18, L"orvex-built-in-social-handle-Tech-HUD", L"Social Handle \u00B7 Tech HUD"},
        {39, L"orvex-built-in-social-handle-QR-Connect", L"Social Handle \u00B7 QR Connect"},
        {49, L"orvex-built-in-social-handle-Link-Hub", L"Social Handle \u00B7 Link Hub"},
    };
    for (const Member& m : members)
    {
        EXPECT_EQ(catalog[m.Place].TemplateId, m.Id);
        EXPECT_EQ(catalog[m.Place].Name, m.Name);
    }
    EXPECT_EQ(catalog[18].FileStem, L"Tech-HUD");
    constexpr const wchar_t* kPlatforms[] = {L"YouTube", L"Twitch", L"X"};
    constexpr const wchar_t* kDirections[] = {L"Down", L"Left", L"Right", L"Up"};
    for (std::size_t i = 0; i < catalog.size(); ++i)
    {
        const auto& d = catalog[i];
        SCOPED_TRACE(Narrow(d.TemplateId));
        EXPECT_EQ(d.Folder, L"Social Handel");
        EXPECT_EQ(d.LibraryKind, L"Motion Graphic");
        // The id is the prefix plus the file stem, and the stem has hyphens where the display name
        // has spaces: "Tech HUD" becomes "Tech-HUD".
        EXPECT_EQ(d.TemplateId, L"orvex-built-in-social-handle-" + d.FileStem);
        EXPECT_EQ(d.FileStem.find(L' '), std::wstring::npos);
        // The three upright cards; the remaining members are wide strips. The output size and the
        // first node must follow the same canvas, or the render would not match the layout.
        const bool vertical = i == 42 || i == 43 || i == 49;
        EXPECT_EQ(d.Document.Width, vertical ? 360u : 960u);
        EXPECT_EQ(d.Document.Height, vertical ? 600u : 240u);
        EXPECT_EQ(d.Document.AuthoringRenderSettings.OutputWidth, d.Document.Width);
        EXPECT_EQ(d.Document.AuthoringRenderSettings.OutputHeight, d.Document.Height);
        EXPECT_EQ(d.Document.Nodes.front().Width, d.Document.Width);
        EXPECT_EQ(d.Document.Nodes.front().Height, d.Document.Height);
        // Only the composition motion: no default animations from Finish.
        ASSERT_EQ(d.Document.Animations.size(), 2u);
        // The direction cycles by four and the platform by three. Member 18 enters from
        // kDirections[18 % 4], "Right", and shows kPlatforms[18 % 3], "YouTube".
        EXPECT_EQ(d.Document.Animations[0].Direction, kDirections[i % 4]);
        // Some members have no platform name or logo, so these checks apply only where the node
        // exists. Which ones lack them is pinned in the next test.
        if (const Node* name = Named(d.Document, L"Platform Name"))
        {
            EXPECT_EQ(TextOf(*name, EK::Text), kPlatforms[i % 3]);
        }
        if (const Node* logo = Named(d.Document, L"Platform Logo"))
        {
            EXPECT_EQ(TextOf(*logo, EK::ImagePath), M::Sources::PlatformChatIconPath(kPlatforms[i % 3]));
            // Only members 24 and 35 round their logo; Finish fits every YouTube icon
            // and drops its corner, so member 24's YouTube logo ends square.
            EXPECT_EQ(EffectText(d.Document, logo->Id, L"Corner", FK::CornerAmount),
                      i == 35 ? L"52.500000" : L"<none>");
        }
        // A standard member's fields: the design's first, then the block's, in order.
        std::vector<std::wstring> keys = FieldKeys(d.Document);
        // The standard keys this member really has, listed in the block's own order rather than in
        // the document's, so that the comparison below tests order as well as position.
        std::vector<std::wstring> block;
        for (const wchar_t* key : {L"PlatformIcon", L"PlatformName", L"Handle", L"CallToAction"})
        {
            const auto at = std::find(keys.begin(), keys.end(), key);
            if (at != keys.end())
            {
                block.push_back(*at);
            }
        }
        // Every member, even one with its own layout, offers at least one of the standard fields.
        EXPECT_FALSE(block.empty());
        // These members arrange their fields differently. Member 22, for one, has CallToAction
        // before PlatformIcon, because its button is drawn first.
        if (i != 44 && i != 45 && i != 49 && i != 22 && i != 23)
        {
            // Comparing from the back checks that the block is the tail of the field list. For
            // member 27 the last four keys must be PlatformIcon, PlatformName, Handle and
            // CallToAction, with Tagline left in front. The block's keys were all found in the
            // list, so the reverse walk can't run past its start.
            EXPECT_TRUE(std::equal(block.rbegin(), block.rend(), keys.rbegin())) << "block fields come last";
        }
    }
}

TEST(BuiltInTemplateFamilies, SocialHandleStandardBlockTakesTheMembersParameters)
{
    const BuiltInCatalog catalog = Socials();
    struct Line
    {
        std::size_t Place;
        const wchar_t* Name;
        // A Size of NAN marks an image, which has no text size, colour or alignment to check;
        // Colour is null on those rows.
        double X, Y, Width, Height, Size;
        const wchar_t* Colour;
    };
    // The logos sit on the canvas centre lines: member 2's at 74 + 92 / 2 = 120, half of the 240
    // height, and member 42's at 113 + 134 / 2 = 180, half of the 360 width. Text on the upright
    // cards has equal side margins, as in 50 + 260 + 50 = 360.
    const Line lines[] = {
        // Palette colours, the logo absent.
        {0, L"Social Handle", 38, 66, 875, 70, 62, L"#FFF8FAFC"},
        {0, L"Call to Action", 38, 166, 875, 32, 21, L"#FFB8C0CC"},
        // A design's own colours.
        {1, L"Platform Name", 82, 42, 823, 31, 23, L"#FFCBD5E1"},
        {1, L"Social Handle", 82, 72, 823, 70, 52, L"#FFF8FAFC"},
        {2, L"Platform Logo", 42, 74, 92, 92, NAN, nullptr},
        // Member 20's call to action is dark on its footer; its platform name is not.
        {20, L"Call to Action", 181, 168, 735, 32, 21, L"#FF142033"},
        {20, L"Platform Name", 181, 42, 735, 31, 23, L"#FFD2D5C7"},
        // The vertical cards use smaller secondary lines and a taller call to action.
        {42, L"Platform Name", 30, 252, 300, 31, 21, L"#FFC7D2E8"},
        {42, L"Call to Action", 30, 407, 300, 42, 20, L"#FFC7D2E8"},
        {43, L"Call to Action", 50, 414, 260, 42, 20, L"#FFD7C1DF"},
        {42, L"Platform Logo", 113, 78, 134, 134, NAN, nullptr},
    };
    for (const Line& l : lines)
    {
        SCOPED_TRACE(Narrow(catalog[l.Place].TemplateId) + " " + Narrow(l.Name));
        const Node* node = Named(catalog[l.Place].Document, l.Name);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->X, l.X);
        EXPECT_EQ(node->Y, l.Y);
        EXPECT_EQ(node->Width, l.Width);
        EXPECT_EQ(node->Height, l.Height);
        // NAN compares unequal even to itself, so only isnan can detect it. The guard also keeps
        // the null Colour from being read.
        if (!std::isnan(l.Size))
        {
            EXPECT_EQ(NumberOf(*node, EK::Size), l.Size);
            EXPECT_EQ(TextOf(*node, EK::Fill), l.Colour);
            // Text is centred on the 360 wide cards and left-aligned on the strips.
            EXPECT_EQ(TextOf(*node, EK::HorizontalAlign), catalog[l.Place].Document.Width == 360 ? L"Center" : L"Left");
        }
    }
    // Absent pieces stay absent.
    EXPECT_EQ(Named(catalog[0].Document, L"Platform Logo"), nullptr);
    EXPECT_EQ(Named(catalog[0].Document, L"Platform Name"), nullptr);
    EXPECT_EQ(Named(catalog[22].Document, L"Call to Action"), nullptr);
    EXPECT_EQ(Named(catalog[29].Document, L"Platform Name"), nullptr);
    // Member 29 is reduced to its handle: no other field is offered for editing.
    EXPECT_EQ(FieldKeys(catalog[29].Document), std::vector<std::wstring>{L"Handle"});
    // A member can replace the wording of its call to action while keeping the node's standard
    // name.
    EXPECT_EQ(TextOf(*Named(catalog[24].Document, L"Call to Action"), EK::Text), L"CREATOR \u00B7 LIVE & ON DEMAND");
}

TEST(BuiltInTemplateFamilies, SocialHandleDesignsDrawTheirOwnElements)
{
    const BuiltInCatalog catalog = Socials();
    // Two see-through panels drawn for their strokes around and over the neon base.
    const Document& neon = catalog[8].Document;
    const Node* base = Named(neon, L"Neon Base");
    const Node* outer = Named(neon, L"Outer Neon");
    const Node* inner = Named(neon, L"Inner Neon");
    // Fatal, because the pointers are dereferenced from here on.
    ASSERT_TRUE(base && outer && inner);
    EXPECT_EQ(outer->X, base->X - 2);
    // Moving left by 2 and widening by 4 leaves the outer panel 2 beyond the base on both sides.
    EXPECT_EQ(outer->Width, base->Width + 4);
    EXPECT_EQ(inner->X, base->X);
    EXPECT_EQ(inner->Height, base->Height);
    // The fill has zero alpha, so only the stroke is visible and the base shows through.
    EXPECT_EQ(TextOf(*outer, EK::Fill), L"#00000000");
    // Effect values are stored as text with six decimals, so a thickness of 9 has to be compared
    // as "9.000000".
    EXPECT_EQ(EffectText(neon, outer->Id, L"Stroke", FK::StrokeThicknessLeft), L"9.000000");
    EXPECT_EQ(EffectText(neon, inner->Id, L"Stroke", FK::StrokeThicknessLeft), L"2.000000");
    EXPECT_EQ(EffectText(neon, inner->Id, L"Stroke", FK::Color), L"#FFF09BFF");

    const auto perforations = AllNamed(catalog[27].Document, L"Perforation");
    ASSERT_EQ(perforations.size(), 9u);
    for (std::size_t k = 0; k < perforations.size(); ++k)
    {
        EXPECT_EQ(perforations[k]->X, 768);
        // A column of holes with a step of 17, from 46 down to 46 + 17 * 8 = 182.
        EXPECT_EQ(perforations[k]->Y, 46 + 17.0 * k);
    }
    const auto diagonals = AllNamed(catalog[28].Document, L"Slate Diagonal");
    ASSERT_EQ(diagonals.size(), 13u);
    for (std::size_t k = 0; k < diagonals.size(); ++k)
    {
        // Thirteen slanted bars with a step of 71, the last at 35 + 71 * 12 = 887, inside the 960
        // wide canvas.
        EXPECT_EQ(diagonals[k]->X, 35 + 71.0 * k);
        EXPECT_EQ(diagonals[k]->Y, 25);
        EXPECT_EQ(diagonals[k]->RotationDegrees, 24);
    }
    EXPECT_EQ(AllNamed(catalog[30].Document, L"Window Dot").size(), 3u);
    EXPECT_EQ(Named(catalog[25].Document, L"Offset Color")->RotationDegrees, -1.6);
    EXPECT_EQ(Named(catalog[41].Document, L"Left Notch")->RotationDegrees, -15);
    // Gradients run between their own colours.
    const Document& ribbon = catalog[10].Document;
    const Node* band = Named(ribbon, L"Gradient Ribbon");
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(EffectText(ribbon, band->Id, L"Gradient", FK::GradientStartColor), L"#FF5938D5");
    EXPECT_EQ(EffectText(ribbon, band->Id, L"Gradient", FK::GradientEndColor), L"#FFBC377C");

    // The only unbound design text.
    const Node* prompt = Named(catalog[19].Document, L"Prompt");
    ASSERT_NE(prompt, nullptr);
    // An empty field id means the text is fixed decoration and isn't offered for editing.
    EXPECT_TRUE(prompt->DataFieldId.empty());
    EXPECT_EQ(TextOf(*prompt, EK::Text), L">_");

    // The QR code scans to the address its field starts from.
    const Document& qr = catalog[39].Document;
    const Node* code = Named(qr, L"Profile QR");
    ASSERT_NE(code, nullptr);
    // Follows the node's field id to the field record, the same link that ties any bound text to
    // its editable value.
    const auto field = std::find_if(qr.DataFields.begin(), qr.DataFields.end(),
                                    [&](const auto& f) { return f.Id == code->DataFieldId; });
    ASSERT_NE(field, qr.DataFields.end());
    EXPECT_EQ(field->Key, L"ProfileUrl");
    // The address follows the platform cycle: 39 % 3 = 0 gives YouTube here, and 38 % 3 = 2 gives
    // X for the profile link below.
    EXPECT_TRUE(field->DefaultValue.starts_with(L"https://youtube.com/"));
    // If the drawn text and the field's default differed, the code would change on the first
    // application of its field.
    EXPECT_EQ(TextOf(*code, EK::Text), field->DefaultValue);
    EXPECT_TRUE(TextOf(*Named(catalog[38].Document, L"Profile Link"), EK::Text).starts_with(L"x.com/"));

    // Buttons carry the call to action; the ticket its tag.
    EXPECT_EQ(FieldKeys(catalog[22].Document),
              (std::vector<std::wstring>{L"CallToAction", L"PlatformIcon", L"PlatformName", L"Handle"}));
    EXPECT_EQ(FieldKeys(catalog[27].Document),
              (std::vector<std::wstring>{L"Tagline", L"PlatformIcon", L"PlatformName", L"Handle", L"CallToAction"}));
}

// Checks members 44, 45 and 49, which show several handles or links. Repeated rows need distinct
// field keys, so the first row keeps the plain key and later ones add 2 and 3, while the node
// names stay the same in each row.
TEST(BuiltInTemplateFamilies, SocialHandleMultiHandleLayoutsReplaceTheStandardBlock)
{
    const BuiltInCatalog catalog = Socials();
    EXPECT_EQ(FieldKeys(catalog[44].Document),
              (std::vector<std::wstring>{L"CallToAction", L"PlatformIcon", L"Handle", L"PlatformIcon2", L"Handle2",
                                         L"PlatformIcon3", L"Handle3"}));
    EXPECT_EQ(AllNamed(catalog[44].Document, L"Social Handle").size(), 3u);
    EXPECT_EQ(FieldKeys(catalog[45].Document), (std::vector<std::wstring>{L"PlatformIcon", L"Handle", L"PlatformIcon2",
                                                                          L"Handle2", L"PlatformIcon3", L"Handle3"}));
    EXPECT_EQ(FieldKeys(catalog[49].Document),
              (std::vector<std::wstring>{L"PlatformIcon", L"ProfileName", L"Handle", L"Link1", L"Link2", L"Link3"}));
    // The rows bring their own icons, so the standard logo and name must not be drawn as well.
    for (std::size_t place : {44u, 45u, 49u})
    {
        EXPECT_EQ(Named(catalog[place].Document, L"Platform Logo"), nullptr);
        EXPECT_EQ(Named(catalog[place].Document, L"Platform Name"), nullptr);
    }
    // The YouTube row icon grows to the platform icon rule's minimum; the others do not.
    const auto icons = AllNamed(catalog[45].Document, L"Row Icon");
    ASSERT_EQ(icons.size(), 3u);
    // Rows come in document order, so index 0 is the YouTube one. It ends wider than high, 47 by
    // 40, where the other two keep their square of 38.
    EXPECT_EQ(icons[0]->Width, 47);
    EXPECT_EQ(icons[0]->Height, 40);
    EXPECT_EQ(TextOf(*icons[0], EK::ImagePath), M::Sources::PlatformChatIconPath(L"YouTube"));
    for (std::size_t k = 1; k < 3; ++k)
    {
        EXPECT_EQ(icons[k]->Width, 38);
        EXPECT_EQ(icons[k]->Height, 38);
    }
    EXPECT_EQ(TextOf(*icons[2], EK::ImagePath), M::Sources::PlatformChatIconPath(L"X"));
    // Before Finish, member 24's logo is cut to a circle of half its size.
    {
        // Reads the builder's live document instead of calling Finish, since Finish would remove
        // the corner this block wants to see. The corner is half of the size passed in: 116 / 2 =
        // 58.
        const M::MotionTemplateAuthoringRenderSettings settings{};
        TemplateBuilder b(L"Social Handel", L"Probe", L"probe", L"Probe", settings);
        const std::wstring id = SocialPlatformIcon(b, L"Platform Logo", L"PlatformIcon", L"YouTube", 44, 62, 116, true);
        EXPECT_EQ(EffectText(b.Document(), id, L"Corner", FK::CornerAmount), L"58.000000");
        // An unknown platform still gets its node, with an empty image path, and passing false
        // leaves the corner out.
        const std::wstring unknown = SocialPlatformIcon(b, L"Other", L"PlatformIcon2", L"Nowhere", 0, 0, 40, false);
        EXPECT_EQ(TextOf(*b.FindNode(unknown), EK::ImagePath), L"");
        EXPECT_EQ(EffectText(b.Document(), unknown, L"Corner", FK::CornerAmount), L"<none>");
    }
    // The link hub's round channel logo shows its own platform.
    const Document& hub = catalog[49].Document;
    const Node* logo = Named(hub, L"Channel Logo");
    ASSERT_NE(logo, nullptr);
    // Member 49 follows the same cycle: 49 % 3 = 1 is Twitch. Its corner survives Finish, unlike
    // that of member 24's YouTube logo.
    EXPECT_EQ(TextOf(*logo, EK::ImagePath), M::Sources::PlatformChatIconPath(L"Twitch"));
    EXPECT_EQ(EffectText(hub, logo->Id, L"Corner", FK::CornerAmount), L"37.000000");
}

} // namespace
