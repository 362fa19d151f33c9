/*
 * Pins the layout, styling, data fields and animations of the chat card templates, one family
 * builder at a time. Each test builds a family into a fresh catalog, picks documents by index or
 * id, and compares element boxes, properties and effect values with literal numbers. List tests
 * walk a whole family for shared rules, shape tests sample the variants, and worked-program tests
 * pin one card in detail. Documents are borrowed from the catalog by reference, so the catalog
 * must stay alive while they are read. The boxes are tied together by margins, gaps and centring,
 * so one changed coordinate usually means several changed expectations.
 */
#include "runtime/motion/assets/MotionSourceAssets.h"
#include "runtime/motion/templates/TemplateBuilder.h"
#include "runtime/motion/templates/TemplateFamilies.h"
#include "tests/templates/support/TemplateQueries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace
{

namespace M = Orvex::Native::Motion;
using namespace Orvex::Native::Motion::Templates::Detail;
using EK = M::MotionTemplateElementPropertyKey;
using FK = M::MotionTemplateEffectPropertyKey;
using namespace Orvex::Tests::Templates;

// Returns a reference into the catalog, so callers keep the catalog in a named local for as long
// as they use the document.
const Document& DocumentOf(const BuiltInCatalog& catalog, std::wstring_view id)
{
    const auto found = std::find_if(catalog.begin(), catalog.end(), [id](const auto& d) { return d.TemplateId == id; });
    if (found == catalog.end())
    {
        // ADD_FAILURE records the miss without returning, which a function with a return value
        // needs, since the fatal assertions only work in void functions.
        ADD_FAILURE() << "no template " << Narrow(std::wstring(id));
        // A static object gives the returned reference something that outlives the call.
        static const Document empty;
        return empty;
    }
    return found->Document;
}

// A family's templates on their own.
BuiltInCatalog Built(void (*family)(BuiltInCatalog&, const M::MotionTemplateAuthoringRenderSettings&))
{
    // Starting from an empty catalog makes index 0 the family's own first member, which the
    // place-based expectations rely on. The empty braces pass default render settings.
    BuiltInCatalog catalog;
    family(catalog, {});
    return catalog;
}

std::wstring CornerOf(const Document& d, const Node* node)
{
    return node == nullptr ? L"<no node>" : EffectText(d, node->Id, L"Corner", FK::CornerAmount);
}

std::wstring CompositionDirection(const Document& d)
{
    const auto in = std::find_if(d.Animations.begin(), d.Animations.end(),
                                 [](const auto& a) { return a.Storyboard == L"Transition In"; });
    return in == d.Animations.end() ? L"<none>" : in->Direction;
}

// Checks the rules that hold for all 25 cards, whatever their layout, and pins three places in the
// table: first, middle and last.
TEST(BuiltInTemplateFamilies, PlatformChatListsItsMembersWithTheSourcesFiveFields)
{
    const BuiltInCatalog catalog = Built(BuildPlatformChatTemplates);
    ASSERT_EQ(catalog.size(), 25u);
    EXPECT_EQ(catalog[0].TemplateId, L"orvex-built-in-chat-Glass-Comment");
    EXPECT_EQ(catalog[0].Name, L"Glass Comment");
    EXPECT_EQ(catalog[12].TemplateId, L"orvex-built-in-chat-Blue-Edge");
    EXPECT_EQ(catalog[12].FileStem, L"Blue-Edge");
    EXPECT_EQ(catalog[24].TemplateId, L"orvex-built-in-chat-Aqua-Conversation");
    const std::vector<std::wstring> keys = {L"AuthorProfileImageUrl", L"PlatformIcon", L"Author", L"PaymentLabel",
                                            L"Text"};
    // The entrance direction cycles with the place in the table. Blue Edge at index 12 gives 12 %
    // 3 = 0, so it enters Down, and the last card at index 24 does the same. Inserting a row
    // changes the direction of every row after it unless three are added.
    constexpr const wchar_t* kDirections[] = {L"Down", L"Left", L"Right"};
    for (std::size_t i = 0; i < catalog.size(); ++i)
    {
        const auto& d = catalog[i];
        SCOPED_TRACE(Narrow(d.TemplateId));
        EXPECT_EQ(d.TemplateId, L"orvex-built-in-chat-" + d.FileStem);
        EXPECT_EQ(d.Folder, L"Platform Chat");
        EXPECT_EQ(d.LibraryKind, L"Motion Graphic");
        EXPECT_EQ(d.Document.Width, 1920u);
        EXPECT_EQ(d.Document.Height, 1080u);
        EXPECT_EQ(FieldKeys(d.Document), keys);
        EXPECT_EQ(CompositionDirection(d.Document), kDirections[i % 3]);
        EXPECT_EQ(CountStoryboard(d.Document, L"Data Change In"), 3u);
        EXPECT_EQ(CountStoryboard(d.Document, L"Transition In"), 1u);
        EXPECT_EQ(CountStoryboard(d.Document, L"Transition Out"), 1u);
        // The two single-line texts must store WordWrap explicitly as false, so a missing property
        // fails here. The message is treated differently below: it passes when the property is
        // absent or true.
        for (const wchar_t* name : {L"Author", L"Payment"})
        {
            const Node* text = Named(d.Document, name);
            ASSERT_NE(text, nullptr) << Narrow(name);
            const auto* wrap = PropertyOf(*text, EK::WordWrap);
            ASSERT_NE(wrap, nullptr) << Narrow(name);
            EXPECT_FALSE(wrap->Boolean) << Narrow(name);
        }
        const Node* message = Named(d.Document, L"Message");
        ASSERT_NE(message, nullptr);
        const auto* wrap = PropertyOf(*message, EK::WordWrap);
        EXPECT_TRUE(wrap == nullptr || wrap->Boolean);
        // The platform icon is fitted, at the rule's minimum, and shows the YouTube icon.
        const Node* icon = Named(d.Document, L"Platform Icon");
        ASSERT_NE(icon, nullptr);
        // The size is pinned together with the Fit mode below, so the box and the way the picture
        // fills it change only on purpose.
        EXPECT_EQ(icon->Width, 47);
        EXPECT_EQ(icon->Height, 40);
        EXPECT_EQ(TextOf(*icon, EK::ImagePath), M::Sources::PlatformChatIconPath(L"YouTube"));
        EXPECT_EQ(EffectText(d.Document, icon->Id, L"ImageFill", FK::ImageFillSizeMode), L"Fit");
        // The card's surface grows with the message, from the bottom up.
        const Node* surface = Named(d.Document, L"Comment Surface");
        if (surface == nullptr)
        {
            // The stepped layouts have no Comment Surface, and their Message Surface does the
            // growing instead.
            surface = Named(d.Document, L"Message Surface");
        }
        ASSERT_NE(surface, nullptr);
        // The target is the message's node id, not its name, so the link depends on the id the
        // builder gave that element.
        EXPECT_EQ(EffectText(d.Document, surface->Id, L"FitToText", FK::FitTarget), message->Id);
        EXPECT_EQ(EffectText(d.Document, surface->Id, L"FitToText", FK::FitAnchor), L"Bottom");
        // Effect values are compared as text, and this padding is stored as plain 22, while the
        // top padding elsewhere reads 60.000000. Changing how the number is formatted is enough to
        // fail the test.
        EXPECT_EQ(EffectText(d.Document, surface->Id, L"FitToText", FK::FitPaddingBottom), L"22");
    }
}

// Follows a single card through all its elements, so that a change in the shared layout steps
// shows up as exact numbers.
TEST(BuiltInTemplateFamilies, PlatformChatGlassCommentIsTheWorkedProgram)
{
    const BuiltInCatalog catalog = Built(BuildPlatformChatTemplates);
    const Document& d = DocumentOf(catalog, L"orvex-built-in-chat-Glass-Comment");
    std::vector<std::wstring> names;
    for (const Node& node : d.Nodes)
    {
        if (node.Kind == M::MotionTemplateDocumentNodeKind::Element)
        {
            names.push_back(node.Name);
        }
    }
    // Names are listed in node order, with layers left out. The surface comes first and the texts
    // last, and the placeholder portrait parts come before the image that shares their box.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Comment Surface", L"Profile Background", L"Profile Head",
                                                L"Profile Shoulders", L"Profile Image", L"Platform Icon", L"Author",
                                                L"Payment", L"Message"}));
    // The surface ends at 926 + 130 = 1056, leaving 24 below it on the 1080 canvas, the same as at
    // its sides. The author ends at 144 + 1464 = 1608, and after a gap of 16 the payment starts at
    // 1624. Payment and message both end at 1868. The icon's left edge is 40 before the portrait's
    // right edge at 116, and its top is 30 above the portrait's bottom at 1014.
    ExpectBoxes(d, {{L"Comment Surface", 24, 926, 1872, 130},
                    {L"Profile Background", 44, 942, 72, 72},
                    {L"Profile Head", 69.2, 955.68, 21.6, 21.6},
                    {L"Profile Shoulders", 58.4, 979.44, 43.2, 27.36},
                    {L"Profile Image", 44, 942, 72, 72},
                    {L"Platform Icon", 76, 984, 47, 40},
                    {L"Author", 144, 935, 1464, 40},
                    {L"Payment", 1624, 935, 244, 40},
                    {L"Message", 144, 986, 1724, 48}});
    const Node* surface = Named(d, L"Comment Surface");
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(TextOf(*surface, EK::Fill), L"#FF1A1D24");
    EXPECT_EQ(NumberOf(*surface, EK::OpacityPercent), 75);
    EXPECT_EQ(CornerOf(d, surface), L"24.000000");
    // The top padding is the distance from the surface to the message: 986 - 926 = 60. Below the
    // message 1056 - 1034 = 22 remains, which is the bottom padding the family test expects, so
    // the fitted surface starts out with the same box as the designed one.
    EXPECT_EQ(EffectText(d, surface->Id, L"FitToText", FK::FitPaddingTop), L"60.000000");
    EXPECT_EQ(TextOf(*Named(d, L"Payment"), EK::Fill), L"#FF57D6C7");
    EXPECT_EQ(TextOf(*Named(d, L"Payment"), EK::Text), L"\u20B9100.00");
    EXPECT_EQ(TextOf(*Named(d, L"Message"), EK::Fill), L"#FFF8FAFC");
    // Half of the 72 side, which rounds the square image into a circle.
    EXPECT_EQ(CornerOf(d, Named(d, L"Profile Image")), L"36.000000");
}

// The row's place in the table, not the row, decides see-through surfaces; glass only
// lowers the alpha of a surface its place keeps opaque.
TEST(BuiltInTemplateFamilies, PlatformChatSurfacesFollowGlassAndTablePlace)
{
    // Fill alpha and element opacity are two separate ways to let the background through, and no
    // row here uses both: a B8 fill goes with opacity 100, and opacity 75 goes with an FF fill.
    const BuiltInCatalog catalog = Built(BuildPlatformChatTemplates);
    // One expected surface: the element to look up, its fill as alpha, red, green and blue, and
    // its opacity in percent.
    struct Case
    {
        const wchar_t* Id;
        const wchar_t* Surface;
        const wchar_t* Fill;
        double Opacity;
    };
    // Press Message and Paper Conversation show the effect of the place most clearly: both use
    // #FFF5F1E8, yet one is at 100 and the other at 75. In the translucent fills, B8 is 184 of
    // 255, about 72 percent.
    const Case cases[] = {
        {L"orvex-built-in-chat-Glass-Comment", L"Comment Surface", L"#FF1A1D24", 75},
        {L"orvex-built-in-chat-Warm-Glass", L"Comment Surface", L"#B8212020", 100},
        {L"orvex-built-in-chat-Press-Message", L"Comment Surface", L"#FFF5F1E8", 100},
        {L"orvex-built-in-chat-Paper-Conversation", L"Comment Surface", L"#FFF5F1E8", 75},
        {L"orvex-built-in-chat-Berry-Outline", L"Comment Surface", L"#B8271D35", 100},
        {L"orvex-built-in-chat-Teal-Outline", L"Comment Surface", L"#FF0E3440", 75},
        {L"orvex-built-in-chat-Forest-Header", L"Comment Surface", L"#FF172A22", 100},
        {L"orvex-built-in-chat-Aubergine-Ribbon", L"Comment Surface", L"#FF2C2435", 75},
        {L"orvex-built-in-chat-Black-Strip", L"Comment Surface", L"#FF1A1D24", 75},
        {L"orvex-built-in-chat-Olive-Editorial", L"Comment Surface", L"#FF172A22", 100},
        {L"orvex-built-in-chat-Aqua-Conversation", L"Comment Surface", L"#B80E3440", 100},
        // The stepped message surface takes the accent; the second row its own teal.
        {L"orvex-built-in-chat-Teal-Stepped", L"Message Surface", L"#FF22C9B7", 100},
        {L"orvex-built-in-chat-Sand-Stepped", L"Message Surface", L"#FFF4A261", 100},
        {L"orvex-built-in-chat-Sapphire-Stepped", L"Message Surface", L"#FF60A5FA", 100},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Narrow(c.Id));
        // The surface name comes from the row because stepped cards carry their colour on a
        // different element.
        const Node* surface = Named(DocumentOf(catalog, c.Id), c.Surface);
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(TextOf(*surface, EK::Fill), c.Fill);
        EXPECT_EQ(NumberOf(*surface, EK::OpacityPercent), c.Opacity);
    }
}

// Samples the layouts the table can choose, giving only the boxes in which they differ from the
// first card or that move along with those.
TEST(BuiltInTemplateFamilies, PlatformChatShapesEachLayout)
{
    const BuiltInCatalog catalog = Built(BuildPlatformChatTemplates);
    // The stepped layout: fractional widths, a square portrait and a dark message.
    const Document& stepped = DocumentOf(catalog, L"orvex-built-in-chat-Teal-Stepped");
    // The fraction runs through the whole header: the author ends at 142 + 902.42 = 1044.42, the
    // payment starts 16 later at 1060.42, and it ends at 1268.42, which is 12 inside the author
    // surface. Message and surface keep the 22 at the bottom: 1056 - (989 + 45).
    ExpectBoxes(stepped, {{L"Author Surface", 124, 928, 1156.42, 42},
                          {L"Message Surface", 24, 976, 1872, 80},
                          {L"Profile Background", 44, 930, 70, 70},
                          {L"Platform Icon", 74, 970, 47, 40},
                          {L"Author", 142, 931, 902.42, 40},
                          {L"Payment", 1060.42, 931, 208, 40},
                          {L"Message", 142, 989, 1726, 45}});
    // The absence matters, since the family test falls back to the message surface on exactly this
    // condition.
    EXPECT_EQ(Named(stepped, L"Comment Surface"), nullptr);
    // The header strip is 42 high, so a corner of 21 gives it fully rounded ends, while the taller
    // message surface has only its corners softened.
    EXPECT_EQ(CornerOf(stepped, Named(stepped, L"Author Surface")), L"21.000000");
    EXPECT_EQ(CornerOf(stepped, Named(stepped, L"Message Surface")), L"18.000000");
    EXPECT_EQ(TextOf(*Named(stepped, L"Author Surface"), EK::Fill), L"#FF164B59");
    EXPECT_EQ(TextOf(*Named(stepped, L"Message"), EK::Fill), L"#FF102E30");
    EXPECT_EQ(Named(stepped, L"Profile Background")->ElementKind, L"Rectangle");
    // Again the distance from surface to message, here 989 - 976 = 13, because the author line
    // sits on its own strip and needs no room inside this surface.
    EXPECT_EQ(EffectText(stepped, Named(stepped, L"Message Surface")->Id, L"FitToText", FK::FitPaddingTop),
              L"13.000000");

    // A narrower card with 120 free on both sides: 120 + 1680 = 1800, and 1920 - 1800 = 120. The
    // texts end at 1740, so 60 stays free inside its strongly rounded end, against 28 on the first
    // card.
    ExpectBoxes(DocumentOf(catalog, L"orvex-built-in-chat-Midnight-Comment"),
                {{L"Comment Surface", 120, 926, 1680, 130},
                 {L"Author", 250, 935, 1230, 40},
                 {L"Payment", 1496, 935, 244, 40},
                 {L"Message", 250, 986, 1490, 48}});
    // Only the right side is pulled in, to 24 + 1696 = 1720. The rule is 4 high and starts at
    // 1052, so it lies on the surface's bottom edge at 1056.
    ExpectBoxes(DocumentOf(catalog, L"orvex-built-in-chat-Paper-Conversation"),
                {{L"Comment Surface", 24, 926, 1696, 130},
                 {L"Bottom Rule", 24, 1052, 1696, 4},
                 {L"Author", 144, 935, 1288, 40},
                 {L"Message", 144, 986, 1548, 48}});
    ExpectBoxes(DocumentOf(catalog, L"orvex-built-in-chat-Cobalt-Header"), {{L"Author Ribbon", 132, 934, 1748, 42}});
    // The author is narrower so that the 16 before the payment survives: 214 + 1324 = 1538, and
    // the payment starts at 1554.
    ExpectBoxes(
        DocumentOf(catalog, L"orvex-built-in-chat-Emerald-Rail"),
        {{L"Accent Rail", 102, 938, 5, 106}, {L"Author", 214, 935, 1324, 40}, {L"Payment", 1554, 935, 244, 40}});
    // The 2 high rule fits between the author line, which ends at 975, and the message, which
    // starts at 986.
    ExpectBoxes(DocumentOf(catalog, L"orvex-built-in-chat-Copper-Conversation"), {{L"Header Rule", 144, 979, 1724, 2}});
    // Centred with 176 free on both sides. The portrait offsets match the first card: 206 + 72 -
    // 40 = 238 for the icon's left edge, and 942 + 72 - 30 = 984 for its top.
    ExpectBoxes(DocumentOf(catalog, L"orvex-built-in-chat-Mono-Outline"), {{L"Comment Surface", 176, 926, 1568, 130},
                                                                           {L"Profile Image", 206, 942, 72, 72},
                                                                           {L"Platform Icon", 238, 984, 47, 40},
                                                                           {L"Author", 306, 935, 1118, 40},
                                                                           {L"Payment", 1440, 935, 244, 40},
                                                                           {L"Message", 306, 986, 1378, 48}});

    struct Finish
    {
        const wchar_t* Id;
        const wchar_t* Corner;
        const wchar_t* Outline;
    };
    // A corner of 120 is more than half of the 130 high surface. The stored value is what gets
    // compared, not the radius a renderer might limit it to.
    const Finish finishes[] = {
        {L"orvex-built-in-chat-Paper-Conversation", L"<none>", L"<none>"}, // layout 3
        {L"orvex-built-in-chat-Cobalt-Header", L"<none>", L"<none>"},      // layout 4
        {L"orvex-built-in-chat-Emerald-Rail", L"12.000000", L"<none>"},
        {L"orvex-built-in-chat-Midnight-Comment", L"120.000000", L"<none>"},
        {L"orvex-built-in-chat-Mono-Outline", L"120.000000", L"2.000000"}, // layout 7
        {L"orvex-built-in-chat-Teal-Outline", L"120.000000", L"2.000000"},
    };
    for (const Finish& f : finishes)
    {
        SCOPED_TRACE(Narrow(f.Id));
        const Document& d = DocumentOf(catalog, f.Id);
        const Node* surface = Named(d, L"Comment Surface");
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(CornerOf(d, surface), f.Corner);
        // The left thickness stands in for the whole outline; the other sides are not compared
        // here.
        EXPECT_EQ(EffectText(d, surface->Id, L"Stroke", FK::StrokeThicknessLeft), f.Outline);
    }
    const Document& outline = DocumentOf(catalog, L"orvex-built-in-chat-Mono-Outline");
    EXPECT_EQ(EffectText(outline, Named(outline, L"Comment Surface")->Id, L"Stroke", FK::Color), L"#FF57D6C7");
}

// These cards are drawn on small canvases of their own instead of the 1920 by 1080 frame, so the
// output size in the authoring settings has to follow each document's height.
TEST(BuiltInTemplateFamilies, LiveChatListsItsMembersOnTheirOwnCanvases)
{
    const BuiltInCatalog catalog = Built(BuildLiveChatTemplates);
    ASSERT_EQ(catalog.size(), 28u);
    // Ties a place in the family to its id, title and canvas height. The sampled places include
    // the first full card, the first inline row and the last member.
    struct Member
    {
        std::size_t Place;
        const wchar_t* Id;
        const wchar_t* Name;
        std::uint32_t Height;
    };
    const Member members[] = {
        {0, L"orvex-built-in-live-chat-Studio", L"Live Chat \u00B7 Studio", 160},
        {10, L"orvex-built-in-live-chat-Magazine", L"Live Chat \u00B7 Magazine", 196},
        {20, L"orvex-built-in-live-chat-Compact", L"Live Chat \u00B7 Compact Card", 116},
        {22, L"orvex-built-in-live-chat-Inline-Clear", L"Live Chat \u00B7 Inline Clear", 76},
        {27, L"orvex-built-in-live-chat-Inline-Capsule-Avatar", L"Live Chat \u00B7 Inline Capsule Avatar", 76},
    };
    for (const Member& m : members)
    {
        EXPECT_EQ(catalog[m.Place].TemplateId, m.Id);
        EXPECT_EQ(catalog[m.Place].Name, m.Name);
        EXPECT_EQ(catalog[m.Place].Document.Height, m.Height) << Narrow(m.Id);
    }
    // The same cycle by place as in the platform chat: Magazine at 10 gives 1 and enters Left,
    // Compact at 20 gives 2 and enters Right.
    constexpr const wchar_t* kDirections[] = {L"Down", L"Left", L"Right"};
    for (std::size_t i = 0; i < catalog.size(); ++i)
    {
        const auto& d = catalog[i];
        SCOPED_TRACE(Narrow(d.TemplateId));
        EXPECT_EQ(d.TemplateId, L"orvex-built-in-live-chat-" + d.FileStem);
        EXPECT_EQ(d.Folder, L"Live Chat");
        EXPECT_TRUE(d.Name.starts_with(L"Live Chat \u00B7 "));
        EXPECT_EQ(d.Document.Width, 600u);
        EXPECT_EQ(d.Document.AuthoringRenderSettings.OutputWidth, 600u);
        EXPECT_EQ(d.Document.AuthoringRenderSettings.OutputHeight, d.Document.Height);
        for (const Node& node : d.Document.Nodes)
        {
            // Only a layer without a parent has to fill the canvas; nested layers are skipped
            // because their size may differ.
            if (node.Kind == M::MotionTemplateDocumentNodeKind::Layer && node.ParentId.empty())
            {
                EXPECT_EQ(node.Width, 600);
                EXPECT_EQ(node.Height, d.Document.Height);
            }
        }
        EXPECT_EQ(CompositionDirection(d.Document), kDirections[i % 3]);
        EXPECT_EQ(CountStoryboard(d.Document, L"Data Change In"), 0u);
        // With no data change animations, the two that remain include the entrance; platform chat
        // cards have three more for changing data.
        EXPECT_EQ(d.Document.Animations.size(), 2u);
        // The table is laid out in blocks: 0 to 21 are full cards, 22 to 24 inline rows without a
        // portrait, and 25 to 27 inline rows with one. Inserting a member means moving these
        // limits.
        const bool inlineRow = i >= 22;
        const bool avatar = !inlineRow || i >= 25;
        const bool community = d.FileStem == L"Community";
        // The expected keys are put together in field order, because the comparison below is
        // sensitive to order. A full card ends up with seven keys, Community with eight, and an
        // inline row with three or four.
        std::vector<std::wstring> keys;
        if (avatar)
        {
            keys.push_back(L"Avatar");
        }
        if (inlineRow)
        {
            // An inline row has one text for name and message together, so the separate author,
            // role, icon and message fields have no place in it.
            keys.insert(keys.end(), {L"InlineText", L"PaidBackground", L"PaymentLabel"});
        }
        else
        {
            keys.insert(keys.end(), {L"PlatformIcon", L"Author", L"Role", L"PaidBackground", L"PaymentLabel", L"Text"});
        }
        if (community)
        {
            // The channel logo belongs to a single style and is added last, both as a field and as
            // a node.
            keys.push_back(L"ChannelLogo");
            EXPECT_EQ(d.Document.Nodes.back().Name, L"Channel Logo");
        }
        EXPECT_EQ(FieldKeys(d.Document), keys);
        EXPECT_EQ(Named(d.Document, L"Channel Logo") != nullptr, community);
        // Comparing presence with the block flag works both ways: cards must have these elements
        // and inline rows must not.
        for (const wchar_t* cardOnly : {L"Platform Logo", L"Username", L"Role", L"Message"})
        {
            EXPECT_EQ(Named(d.Document, cardOnly) != nullptr, !inlineRow) << Narrow(cardOnly);
        }
        EXPECT_EQ(Named(d.Document, L"Username and Message") != nullptr, inlineRow);
        // Inline rows have no platform logo and skip this block; the presence check above already
        // covers them.
        if (const Node* logo = Named(d.Document, L"Platform Logo"))
        {
            // The live chat logo keeps its built size after the platform icon rule.
            EXPECT_EQ(logo->Width, 18);
            EXPECT_EQ(logo->Height, 18);
            EXPECT_EQ(EffectText(d.Document, logo->Id, L"ImageFill", FK::ImageFillSizeMode), L"Fit");
        }
        // The paid label's background and the amount start from the same default.
        for (const auto& f : d.Document.DataFields)
        {
            // Both fields stand for one payment. A different default would let the label's
            // background and its amount disagree before live data arrives.
            if (f.Key == L"PaidBackground" || f.Key == L"PaymentLabel")
            {
                EXPECT_EQ(f.DefaultValue, L"$5.00");
            }
        }
    }
}

// Follows the first full card in detail; the variants in the next test are easiest to read as
// differences from it.
TEST(BuiltInTemplateFamilies, LiveChatStudioIsTheWorkedProgram)
{
    const BuiltInCatalog catalog = Built(BuildLiveChatTemplates);
    const Document& d = DocumentOf(catalog, L"orvex-built-in-live-chat-Studio");
    EXPECT_EQ(d.Height, 160u);
    std::vector<std::wstring> names;
    for (const Node& node : d.Nodes)
    {
        if (node.Kind == M::MotionTemplateDocumentNodeKind::Element)
        {
            names.push_back(node.Name);
        }
    }
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Card Background", L"Avatar", L"Platform Logo", L"Username", L"Role",
                                                L"Paid Label Background", L"Paid Amount", L"Message"}));
    // The card leaves 4 on every side of the 600 by 160 canvas. The logo is centred under the
    // avatar: 18 + 24 = 42 and 33 + 9 = 42, with its lower edge 3 above the avatar's. The amount
    // is inset by 4 at each side of its label, which ends at 582 just like the message.
    ExpectBoxes(d, {{L"Card Background", 4, 4, 592, 152},
                    {L"Avatar", 18, 18, 48, 48},
                    {L"Platform Logo", 33, 45, 18, 18},
                    {L"Username", 82, 14, 325, 34},
                    {L"Role", 310, 20, 90, 22},
                    {L"Paid Label Background", 456, 15, 126, 32},
                    {L"Paid Amount", 460, 15, 118, 32},
                    {L"Message", 82, 56, 500, 86}});
    EXPECT_EQ(TextOf(*Named(d, L"Card Background"), EK::Fill), L"#F51A1D24");
    EXPECT_EQ(CornerOf(d, Named(d, L"Card Background")), L"18.000000");
    // Half of the 48 side, so the avatar becomes a circle.
    EXPECT_EQ(CornerOf(d, Named(d, L"Avatar")), L"24.000000");
    EXPECT_EQ(CornerOf(d, Named(d, L"Paid Label Background")), L"6.000000");
    EXPECT_EQ(TextOf(*Named(d, L"Avatar"), EK::ImagePath), M::Sources::PlatformChatAvatarPlaceholderPath());
    EXPECT_EQ(TextOf(*Named(d, L"Username"), EK::Fill), L"#FF57D6C7");
    EXPECT_EQ(TextOf(*Named(d, L"Role"), EK::Fill), L"#FFB8C0CC");
    EXPECT_EQ(TextOf(*Named(d, L"Role"), EK::Weight), L"SemiBold");
    EXPECT_EQ(TextOf(*Named(d, L"Paid Amount"), EK::Fill), L"#FF101827");
    EXPECT_EQ(NumberOf(*Named(d, L"Message"), EK::Size), 24);
}

// Checks what each style moves or adds compared with Studio, then the corners and outlines in one
// table.
TEST(BuiltInTemplateFamilies, LiveChatShapesEachStyle)
{
    const BuiltInCatalog catalog = Built(BuildLiveChatTemplates);
    // The avatar grows from 48 to 72, and everything to the right of it shifts by 30: username 82
    // to 112, role 310 to 340. The message gives up the same 30 in width, so it still ends at 582.
    // The logo stays centred: 18 + 36 = 45 + 9.
    ExpectBoxes(DocumentOf(catalog, L"orvex-built-in-live-chat-Portrait"), {{L"Accent Rail", 4, 4, 96, 152},
                                                                            {L"Avatar", 18, 18, 72, 72},
                                                                            {L"Platform Logo", 45, 69, 18, 18},
                                                                            {L"Username", 112, 14, 325, 34},
                                                                            {L"Role", 340, 20, 90, 22},
                                                                            {L"Message", 112, 56, 470, 86}});
    // The canvas is 36 higher than Studio's, 196 against 160. Card and message take up all of it:
    // 152 becomes 188, and 86 becomes 122.
    ExpectBoxes(
        DocumentOf(catalog, L"orvex-built-in-live-chat-Magazine"),
        {{L"Card Background", 4, 4, 592, 188}, {L"Editorial Marker", 16, 14, 3, 168}, {L"Message", 82, 56, 500, 122}});
    // The message starts 12 lower to clear the header, which ends at 57, and is 12 shorter, so it
    // still ends at 142.
    ExpectBoxes(DocumentOf(catalog, L"orvex-built-in-live-chat-Split"),
                {{L"Author Header", 8, 8, 584, 49}, {L"Message", 82, 68, 500, 74}});
    // The message ends at 98 and the card at 112. The 14 between them is the same as in Studio,
    // where 142 and 156 are the two edges.
    ExpectBoxes(DocumentOf(catalog, L"orvex-built-in-live-chat-Compact"), {{L"Card Background", 4, 4, 592, 108},
                                                                           {L"Avatar", 18, 14, 38, 38},
                                                                           {L"Platform Logo", 28, 31, 18, 18},
                                                                           {L"Message", 82, 50, 500, 48}});
    // The logo ends at 147, exactly where the foot strip begins.
    ExpectBoxes(DocumentOf(catalog, L"orvex-built-in-live-chat-Community"),
                {{L"Community Foot", 16, 147, 568, 5}, {L"Channel Logo", 546, 125, 22, 22}});
    ExpectBoxes(DocumentOf(catalog, L"orvex-built-in-live-chat-Ticket"),
                {{L"Ticket Stripe", 8, 8, 584, 7}, {L"Ticket Rule", 16, 142, 568, 2}});
    ExpectBoxes(DocumentOf(catalog, L"orvex-built-in-live-chat-Underline"), {{L"Bottom Rule", 16, 151, 568, 3}});
    // On a 76 high canvas the avatar is centred at 18 + 20 = 38. The text ends at 68 + 411 = 479,
    // which leaves 11 before the paid label at 490.
    ExpectBoxes(DocumentOf(catalog, L"orvex-built-in-live-chat-Inline-Dark-Avatar"),
                {{L"Card Background", 4, 4, 592, 68},
                 {L"Avatar", 14, 18, 40, 40},
                 {L"Username and Message", 68, 12, 411, 52},
                 {L"Paid Label Background", 490, 15, 98, 38},
                 {L"Paid Amount", 492, 15, 94, 38}});
    // Without an avatar the text starts at 14 and takes over the free width; 14 + 465 is again
    // 479, so the paid label needs no second position.
    ExpectBoxes(DocumentOf(catalog, L"orvex-built-in-live-chat-Inline-Dark"),
                {{L"Username and Message", 14, 12, 465, 52}});

    // One row per style. Both corner columns may hold "<no node>", since some styles have no card
    // background and some have no avatar.
    struct Finish
    {
        const wchar_t* Id;
        const wchar_t* CardCorner; // "<no node>" without a card background
        const wchar_t* AvatarCorner;
        const wchar_t* Outline;
    };
    const Finish finishes[] = {
        {L"orvex-built-in-live-chat-Paper", L"<none>", L"<none>", L"<none>"},
        {L"orvex-built-in-live-chat-Terminal", L"<none>", L"<none>", L"<none>"},
        {L"orvex-built-in-live-chat-Magazine", L"<none>", L"<none>", L"<none>"},
        {L"orvex-built-in-live-chat-Neon", L"8.000000", L"24.000000", L"2.000000"},
        {L"orvex-built-in-live-chat-Outline", L"8.000000", L"24.000000", L"2.000000"},
        {L"orvex-built-in-live-chat-Pill", L"42.000000", L"24.000000", L"<none>"},
        {L"orvex-built-in-live-chat-Portrait", L"8.000000", L"36.000000", L"<none>"},
        {L"orvex-built-in-live-chat-Compact", L"8.000000", L"19.000000", L"<none>"},
        {L"orvex-built-in-live-chat-Minimal", L"<no node>", L"24.000000", L"<none>"},
        {L"orvex-built-in-live-chat-Inline-Clear", L"<no node>", L"<no node>", L"<none>"},
        {L"orvex-built-in-live-chat-Inline-Capsule", L"18.000000", L"<no node>", L"<none>"},
        {L"orvex-built-in-live-chat-Inline-Clear-Avatar", L"<no node>", L"<none>", L"<none>"},
        {L"orvex-built-in-live-chat-Inline-Dark-Avatar", L"8.000000", L"7.000000", L"<none>"},
        {L"orvex-built-in-live-chat-Inline-Capsule-Avatar", L"18.000000", L"20.000000", L"<none>"},
    };
    for (const Finish& f : finishes)
    {
        SCOPED_TRACE(Narrow(f.Id));
        const Document& d = DocumentOf(catalog, f.Id);
        const Node* card = Named(d, L"Card Background");
        EXPECT_EQ(CornerOf(d, card), f.CardCorner);
        EXPECT_EQ(CornerOf(d, Named(d, L"Avatar")), f.AvatarCorner);
        EXPECT_EQ(card == nullptr ? L"<none>" : EffectText(d, card->Id, L"Stroke", FK::StrokeThicknessLeft), f.Outline);
        if (card != nullptr)
        {
            // The first element, in the palette's surface colour with its own alpha.
            EXPECT_EQ(TextOf(*card, EK::Fill).substr(0, 3), L"#F5");
        }
    }
    // The outlined styles draw no extra pieces.
    for (const wchar_t* id : {L"orvex-built-in-live-chat-Neon", L"orvex-built-in-live-chat-Outline"})
    {
        const Document& d = DocumentOf(catalog, id);
        EXPECT_EQ(Named(d, L"Accent Rail"), nullptr);
        EXPECT_EQ(Named(d, L"Top Rule"), nullptr);
    }
}

// The family is split by place: six regular capsules, then four compact ones. Size, direction and
// logo position follow from that split and not from the name.
TEST(BuiltInTemplateFamilies, CapsuleLiveChatListsItsMembersRegularThenCompact)
{
    const BuiltInCatalog catalog = Built(BuildCapsuleLiveChatTemplates);
    ASSERT_EQ(catalog.size(), 10u);
    EXPECT_EQ(catalog[0].TemplateId, L"orvex-built-in-live-chat-Capsule-Classic");
    EXPECT_EQ(catalog[0].Name, L"Live Chat \u00B7 Capsule Classic");
    EXPECT_EQ(catalog[6].TemplateId, L"orvex-built-in-live-chat-Capsule-Compact");
    EXPECT_EQ(catalog[6].Name, L"Live Chat \u00B7 Compact Capsule");
    EXPECT_EQ(catalog[9].TemplateId, L"orvex-built-in-live-chat-Capsule-Compact-Paper");
    const std::vector<std::wstring> keys = {L"Avatar",         L"PlatformIcon", L"Author", L"Role",
                                            L"PaidBackground", L"PaymentLabel", L"Text"};
    for (std::size_t i = 0; i < catalog.size(); ++i)
    {
        const auto& d = catalog[i];
        SCOPED_TRACE(Narrow(d.TemplateId));
        // Separates 0 to 5 from 6 to 9, and later expectations use it to choose between the two
        // sets of numbers.
        const bool compact = i >= 6;
        EXPECT_EQ(d.Folder, L"Live Chat");
        EXPECT_EQ(d.TemplateId, L"orvex-built-in-live-chat-" + d.FileStem);
        EXPECT_EQ(d.Document.Width, compact ? 720u : 900u);
        EXPECT_EQ(d.Document.Height, compact ? 96u : 160u);
        EXPECT_EQ(d.Document.AuthoringRenderSettings.OutputWidth, d.Document.Width);
        EXPECT_EQ(d.Document.AuthoringRenderSettings.OutputHeight, d.Document.Height);
        for (const Node& node : d.Document.Nodes)
        {
            // The main layer; Finish fits the content layer to its elements.
            if (node.Kind == M::MotionTemplateDocumentNodeKind::Layer && node.ParentId.empty())
            {
                EXPECT_EQ(node.Width, d.Document.Width);
                EXPECT_EQ(node.Height, d.Document.Height);
            }
        }
        EXPECT_EQ(FieldKeys(d.Document), keys);
        // The direction depends on the size class here, not on the cycle of three that the other
        // live chat family uses.
        EXPECT_EQ(CompositionDirection(d.Document), compact ? L"Left" : L"Right");
        EXPECT_EQ(d.Document.Animations.size(), 2u);
        const Node* capsule = Named(d.Document, L"Capsule Background");
        ASSERT_NE(capsule, nullptr);
        // Only the glass and mint capsules are outlined, in their ring colour.
        const bool outlined = i == 2 || i == 3 || i == 7 || i == 8;
        EXPECT_EQ(EffectText(d.Document, capsule->Id, L"Stroke", FK::StrokeThicknessLeft),
                  outlined ? L"1.500000" : L"<none>");
        if (outlined)
        {
            // The ring's fill is read from the same document, so the two colours are tied to each
            // other without fixing the value for each palette.
            EXPECT_EQ(EffectText(d.Document, capsule->Id, L"Stroke", FK::Color),
                      TextOf(*Named(d.Document, L"Avatar Ring"), EK::Fill));
        }
        // The paper variants stand last in each size block and need white amounts; every other
        // variant uses the dark text colour.
        const bool paper = i == 5 || i == 9;
        EXPECT_EQ(TextOf(*Named(d.Document, L"Paid Amount"), EK::Fill), paper ? L"#FFFFFFFF" : L"#FF111827");
        EXPECT_EQ(TextOf(*Named(d.Document, L"Role"), EK::HorizontalAlign), L"Left");
        const Node* logo = Named(d.Document, L"Platform Logo");
        ASSERT_NE(logo, nullptr);
        // The halves come from centring a 25 wide logo under the avatar: 24 + 56 - 12.5 = 67.5 in
        // the regular size, and 17 + 34 - 12.5 = 38.5 in the compact one.
        EXPECT_EQ(logo->X, compact ? 38.5 : 67.5);
        EXPECT_EQ(logo->Width, 25);
        EXPECT_EQ(logo->Height, 25);
    }
}

// Pins one card of each size class, so the two sets of measurements can be compared side by side.
TEST(BuiltInTemplateFamilies, CapsuleLiveChatClassicAndCompactAreTheWorkedPrograms)
{
    const BuiltInCatalog catalog = Built(BuildCapsuleLiveChatTemplates);
    const Document& classic = DocumentOf(catalog, L"orvex-built-in-live-chat-Capsule-Classic");
    // The capsule leaves 6 at the sides and 7 above and below. The ring is 2 larger than the
    // avatar all round, and its centre, 22 + 58 = 80, is the middle of the 160 high canvas. The
    // role starts 6 after the username: 160 + 390 + 6 = 556. The amount is inset by 6 at each side
    // of its background.
    ExpectBoxes(classic, {{L"Capsule Background", 6, 7, 888, 146},
                          {L"Avatar Ring", 22, 22, 116, 116},
                          {L"Avatar", 24, 24, 112, 112},
                          {L"Platform Logo", 67.5, 108, 25, 25},
                          {L"Username", 160, 24, 390, 45},
                          {L"Role", 556, 31, 96, 24},
                          {L"Paid Amount Background", 734, 27, 139, 37},
                          {L"Paid Amount", 740, 27, 127, 37},
                          {L"Message", 160, 76, 698, 57}});
    // Half of the 146 height, which gives the capsule its semicircular ends; the avatar's 56 is
    // half of 112 in the same way.
    EXPECT_EQ(CornerOf(classic, Named(classic, L"Capsule Background")), L"73.000000");
    EXPECT_EQ(CornerOf(classic, Named(classic, L"Avatar")), L"56.000000");
    EXPECT_EQ(CornerOf(classic, Named(classic, L"Paid Amount Background")), L"18.000000");
    EXPECT_EQ(TextOf(*Named(classic, L"Capsule Background"), EK::Fill), L"#ED290010");
    EXPECT_EQ(TextOf(*Named(classic, L"Username"), EK::Fill), L"#FF20C3F6");
    EXPECT_EQ(NumberOf(*Named(classic, L"Username"), EK::Size), 36);
    EXPECT_EQ(NumberOf(*Named(classic, L"Message"), EK::Size), 29);

    const Document& compact = DocumentOf(catalog, L"orvex-built-in-live-chat-Capsule-Compact");
    // The margins of 6 and 7, the 2 wide ring and the gaps of 6 stay as in the regular size, while
    // the contents shrink. The role again starts at 101 + 292 + 6 = 399, and the avatar is centred
    // at 14 + 34 = 48 on a canvas 96 high.
    ExpectBoxes(compact, {{L"Capsule Background", 6, 7, 708, 82},
                          {L"Avatar Ring", 15, 12, 72, 72},
                          {L"Avatar", 17, 14, 68, 68},
                          {L"Platform Logo", 38.5, 54, 25, 25},
                          {L"Username", 101, 13, 292, 31},
                          {L"Role", 399, 20, 80, 24},
                          {L"Paid Amount Background", 590, 16, 108, 29},
                          {L"Paid Amount", 596, 16, 96, 29},
                          {L"Message", 101, 48, 591, 31}});
    // The corner follows the lower height: 82 / 2 = 41, with 34 as half of the 68 wide avatar.
    EXPECT_EQ(CornerOf(compact, Named(compact, L"Capsule Background")), L"41.000000");
    EXPECT_EQ(CornerOf(compact, Named(compact, L"Avatar")), L"34.000000");
}

} // namespace

namespace
{

// What every card of the additional and extended families shares: the platform chat
// source's five fields in order, the icon on the portrait's corner, single-line author
// and paid amount, and the three data change animations.
void ExpectChatCard(const Document& d, double portraitX, double portraitY, double portraitSize)
{
    // Takes the portrait's place and size from the caller, because these differ per card, and
    // derives the icon from them. A fatal assertion in here ends this helper only; the calling
    // test goes on with its own checks.
    EXPECT_EQ(d.Width, 1920u);
    EXPECT_EQ(d.Height, 1080u);
    EXPECT_EQ(FieldKeys(d), (std::vector<std::wstring>{L"AuthorProfileImageUrl", L"PlatformIcon", L"Author",
                                                        L"PaymentLabel", L"Text"}));
    // The fields are read by position below, so their number has to be right first.
    ASSERT_EQ(d.DataFields.size(), 5u);
    // Key and display name differ: the field with the key Text is shown as Message, and
    // PaymentLabel as Paid amount.
    EXPECT_EQ(d.DataFields[4].Name, L"Message");
    EXPECT_EQ(d.DataFields[3].Name, L"Paid amount");
    const std::wstring iconPath = M::Sources::PlatformChatIconPath(L"YouTube");
    EXPECT_EQ(d.DataFields[1].DefaultValue, iconPath);
    // The icon starts 30 before the portrait's right and bottom edges. Floating Reply has its
    // portrait at 52, 908 with size 56, so the icon sits at 78, 934. The first platform chat
    // family uses 40 horizontally, so the two rules must not be merged without changing its
    // numbers.
    ExpectBoxes(d, {{L"Profile Background", portraitX, portraitY, portraitSize, portraitSize},
                    {L"Platform Icon", portraitX + portraitSize - 30, portraitY + portraitSize - 30, 47, 40}});
    const Node* icon = Named(d, L"Platform Icon");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(TextOf(*icon, EK::ImagePath), iconPath);
    for (const wchar_t* name : {L"Author", L"Payment"})
    {
        const Node* text = Named(d, name);
        ASSERT_NE(text, nullptr);
        const auto* wrap = PropertyOf(*text, EK::WordWrap);
        ASSERT_NE(wrap, nullptr) << Narrow(name);
        EXPECT_FALSE(wrap->Boolean) << Narrow(name);
    }
    EXPECT_EQ(CountStoryboard(d, L"Data Change In"), 3u);
    EXPECT_EQ(CountStoryboard(d, L"Transition In"), 1u);
    EXPECT_EQ(TextOf(*Named(d, L"Payment"), EK::Text), L"\u20B9100.00");
}

// Covers every row of this small family with a full set of values, while the shared card rules are
// left to ExpectChatCard.
TEST(BuiltInTemplateFamilies, AdditionalChatShapesEachRow)
{
    const BuiltInCatalog catalog = Built(BuildAdditionalChatTemplates);
    ASSERT_EQ(catalog.size(), 4u);
    // One expected card. The numbers are split into background, portrait, payment and message,
    // with the fit inset as text because effects are compared that way.
    struct Case
    {
        const wchar_t* Key;
        const wchar_t* Title;
        double BackgroundY, BackgroundHeight, Opacity;
        const wchar_t* Corner;
        const wchar_t* Fill;
        double PortraitX, PortraitY, PortraitSize;
        const wchar_t* PortraitKind;
        double PaymentX, PaymentY;
        const wchar_t* PaymentAlign;
        double MessageHeight, MessageSize;
        const wchar_t* FitInset;
        const wchar_t* Direction;
        const wchar_t* Decoration; // empty: none
    };
    // The columns depend on each other. Each background ends at 1056, for example 968 + 88, and
    // inset plus message height plus 16 gives the background height: 22 + 50 + 16 = 88, 58 + 58 +
    // 16 = 132, 52 + 66 + 16 = 134. Changing one of them means adjusting another.
    const Case cases[] = {
        {L"Floating-Reply-50", L"Floating Reply 50", 968, 88, 75, L"22.000000", L"#FF1A1D24", 52, 908, 56,
         L"Ellipse", 1420, 916, L"Right", 50, 38, L"22.000000", L"Down", L"Identity Background"},
        {L"Reverse-Quote-50", L"Reverse Quote 50", 924, 132, 75, L"22.000000", L"#FF1B2B4B", 1758, 943, 70,
         L"Ellipse", 1420, 932, L"Right", 58, 38, L"58.000000", L"Right", L"Quote Rule"},
        {L"Editorial-Conversation", L"Editorial Conversation", 922, 134, 100, L"<none>", L"#FFF5F1E8", 52, 941, 56,
         L"Rectangle", 132, 984, L"Left", 66, 42, L"52.000000", L"Left", L"Column Divider"},
        {L"Split-Capsule-50", L"Split Capsule 50", 924, 132, 75, L"120.000000", L"#FF0E3440", 52, 943, 70,
         L"Ellipse", 1420, 932, L"Right", 58, 38, L"58.000000", L"Down", L""},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        const auto& definition = catalog[i];
        SCOPED_TRACE(Narrow(c.Key));
        EXPECT_EQ(definition.TemplateId, L"orvex-built-in-chat-" + std::wstring(c.Key));
        EXPECT_EQ(definition.FileStem, c.Key);
        EXPECT_EQ(definition.Name, c.Title);
        EXPECT_EQ(definition.Folder, L"Platform Chat");
        EXPECT_EQ(definition.LibraryKind, L"Motion Graphic");
        const Document& d = definition.Document;
        ExpectChatCard(d, c.PortraitX, c.PortraitY, c.PortraitSize);
        const Node* background = Named(d, L"Message Background");
        const Node* message = Named(d, L"Message");
        const Node* payment = Named(d, L"Payment");
        ASSERT_NE(background, nullptr);
        ASSERT_NE(message, nullptr);
        ASSERT_NE(payment, nullptr);
        EXPECT_EQ(background->Y, c.BackgroundY);
        EXPECT_EQ(background->Height, c.BackgroundHeight);
        EXPECT_EQ(TextOf(*background, EK::Fill), c.Fill);
        EXPECT_EQ(NumberOf(*background, EK::OpacityPercent), c.Opacity);
        EXPECT_EQ(CornerOf(d, background), c.Corner);
        EXPECT_EQ(EffectText(d, background->Id, L"FitToText", FK::FitTarget), message->Id);
        EXPECT_EQ(EffectText(d, background->Id, L"FitToText", FK::FitPaddingTop), c.FitInset);
        EXPECT_EQ(Named(d, L"Profile Background")->ElementKind, c.PortraitKind);
        EXPECT_EQ(payment->X, c.PaymentX);
        EXPECT_EQ(payment->Y, c.PaymentY);
        EXPECT_EQ(payment->Width, 246);
        EXPECT_EQ(TextOf(*payment, EK::HorizontalAlign), c.PaymentAlign);
        EXPECT_EQ(message->Height, c.MessageHeight);
        EXPECT_EQ(NumberOf(*message, EK::Size), c.MessageSize);
        EXPECT_EQ(TextOf(*message, EK::Text), L"What is one idea you would love to see become reality?");
        EXPECT_EQ(CompositionDirection(d), c.Direction);
        const std::vector<std::wstring> names = ElementNames(d);
        for (const wchar_t* decoration : {L"Identity Background", L"Quote Rule", L"Column Divider"})
        {
            // The comparison turns into 1 or 0, so the expected decoration must occur exactly once
            // and the others not at all. An empty decoration matches no name and expects zero for
            // each. Converting to std::wstring compares the text instead of two pointers.
            EXPECT_EQ(std::count(names.begin(), names.end(), decoration), decoration == std::wstring(c.Decoration))
                << Narrow(decoration);
        }
    }
}

// Follows the card whose author line floats above the message, the one layout here with a separate
// identity strip.
TEST(BuiltInTemplateFamilies, AdditionalChatFloatingReplyIsTheWorkedProgram)
{
    const BuiltInCatalog catalog = Built(BuildAdditionalChatTemplates);
    const Document& d = DocumentOf(catalog, L"orvex-built-in-chat-Floating-Reply-50");
    // The strip comes after the portrait parts but before author and payment, so both texts are
    // drawn over it in node order.
    EXPECT_EQ(ElementNames(d), (std::vector<std::wstring>{L"Message Background", L"Profile Background",
                                                          L"Profile Head", L"Profile Shoulders", L"Profile Image",
                                                          L"Platform Icon", L"Identity Background", L"Author",
                                                          L"Payment", L"Message"}));
    // The strip ends at 915 + 44 = 959, which leaves 9 before the message background at 968. The
    // author is inset by 12 from the strip's left edge, and the message ends at 990 + 50 = 1040,
    // 16 above the bottom of its background.
    ExpectBoxes(d, {{L"Message Background", 24, 968, 1872, 88},
                    {L"Identity Background", 136, 915, 1586, 44},
                    {L"Author", 148, 916, 1100, 42},
                    {L"Payment", 1420, 916, 246, 38},
                    {L"Message", 64, 990, 1792, 50}});
    const Node* strip = Named(d, L"Identity Background");
    EXPECT_EQ(TextOf(*strip, EK::Fill), L"#FF1A1D24");
    EXPECT_EQ(NumberOf(*strip, EK::OpacityPercent), 75);
    EXPECT_EQ(CornerOf(d, strip), L"22.000000");
    EXPECT_EQ(TextOf(*Named(d, L"Author"), EK::Fill), L"#FFF8FAFC");
    EXPECT_EQ(NumberOf(*Named(d, L"Author"), EK::Size), 32);
    EXPECT_EQ(TextOf(*Named(d, L"Payment"), EK::Fill), L"#FF57D6C7");
    EXPECT_EQ(NumberOf(*Named(d, L"Payment"), EK::Size), 30);
    EXPECT_EQ(TextOf(*Named(d, L"Message"), EK::VerticalAlign), L"Top");
}

// Checks all 16 rows against one table, plus two properties of the family as a whole: where a
// decoration is inserted and how many surface colours are in use.
TEST(BuiltInTemplateFamilies, ExtendedChatShapesEachRow)
{
    const BuiltInCatalog catalog = Built(BuildExtendedChatTemplates);
    ASSERT_EQ(catalog.size(), 16u);
    // Background y and height before fitting, opacity, corner; the portrait; the icon;
    // the paid amount; the message height; the fit inset; the direction; the decoration.
    struct Case
    {
        const wchar_t* Key;
        double BackgroundY, BackgroundHeight, Opacity, Corner;
        bool Circular;
        double IconX, IconY, PaymentX, PaymentY, MessageHeight, FitInset;
        const wchar_t* Direction;
        const wchar_t* Decoration; // empty: none
    };
    // Backgrounds end at 1056 here as well, but 22 stays free below the message: Audience Postcard
    // has 66 + 44 + 22 = 132, and Nameplate Note 23 + 43 + 22 = 88. The directions repeat as Left,
    // Right, Down in table order. A corner of 0 means the effect is absent, not that it is stored
    // as zero.
    const Case cases[] = {
        {L"Audience-Postcard", 924, 132, 100, 0, false, 98, 988, 1400, 938, 44, 66, L"Left", L"Letter Rule"},
        {L"Orbit-Reply", 922, 134, 75, 120, true, 1780, 990, 1400, 937, 46, 66, L"Right", L""},
        {L"Nameplate-Note", 968, 88, 75, 16, true, 84, 931, 1400, 915, 43, 23, L"Down", L"Identity Background"},
        {L"Reader-Column", 922, 134, 100, 0, false, 82, 975, 140, 993, 55, 57, L"Left", L"Identity Divider"},
        {L"Studio-Question", 924, 132, 75, 24, true, 1756, 946, 1400, 940, 44, 66, L"Right", L"Question Rule"},
        {L"Sidecar-Message", 924, 132, 75, 18, true, 1758, 964, 1400, 951, 63, 47, L"Down", L"Identity Panel"},
        {L"Ribbon-Response", 924, 132, 100, 12, false, 100, 990, 1400, 938, 42, 68, L"Left", L"Header Separator"},
        {L"Portrait-Podium", 918, 138, 75, 24, true, 114, 990, 1400, 935, 45, 71, L"Right", L"Portrait Underline"},
        {L"Community-Letter", 922, 134, 100, 0, true, 1772, 990, 1400, 938, 44, 68, L"Down", L"Letter Rule"},
        {L"Corner-Quote", 922, 134, 75, 36, false, 97, 995, 1400, 937, 44, 68, L"Left", L"Quote"},
        {L"Conversation-Deck", 920, 136, 100, 16, true, 78, 950, 1400, 936, 43, 71, L"Right", L"Deck Rule"},
        {L"Signal-Reply", 924, 132, 75, 0, true, 1778, 990, 1400, 940, 43, 67, L"Down", L"Side Accent"},
        {L"Open-Letter", 920, 136, 75, 18, false, 74, 950, 1400, 936, 43, 71, L"Left", L"Signature Rule"},
        {L"Audience-Pill", 928, 128, 75, 120, true, 113, 990, 1400, 943, 43, 63, L"Right", L""},
        {L"Reply-Index", 922, 134, 100, 0, true, 84, 975, 142, 993, 55, 57, L"Down", L"Identity Divider"},
        {L"Broadcast-Post", 920, 136, 75, 28, false, 78, 950, 1400, 936, 42, 72, L"Left", L"Header Separator"},
    };
    const std::wstring_view decorations[] = {L"Letter Rule",      L"Identity Background", L"Identity Divider",
                                             L"Question Rule",    L"Identity Panel",      L"Header Separator",
                                             L"Portrait Underline", L"Quote",             L"Deck Rule",
                                             L"Side Accent",      L"Signature Rule"};
    // A set collects each distinct fill once, so its final size tells how many surface colours the
    // 16 cards use.
    std::set<std::wstring> fills;
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        const auto& definition = catalog[i];
        SCOPED_TRACE(Narrow(c.Key));
        EXPECT_EQ(definition.TemplateId, L"orvex-built-in-chat-" + std::wstring(c.Key));
        EXPECT_EQ(definition.Folder, L"Platform Chat");
        const Document& d = definition.Document;
        const Node* portrait = Named(d, L"Profile Background");
        ASSERT_NE(portrait, nullptr);
        // The portrait is read back from the document, so its own box is not pinned by this call.
        // The icon columns do that instead: the icon has to lie 30 inside the portrait's far edges
        // and also match the table.
        ExpectChatCard(d, portrait->X, portrait->Y, portrait->Width);
        EXPECT_EQ(portrait->ElementKind, c.Circular ? L"Ellipse" : L"Rectangle");
        const Node* background = Named(d, L"Message Background");
        const Node* message = Named(d, L"Message");
        const Node* payment = Named(d, L"Payment");
        const Node* icon = Named(d, L"Platform Icon");
        ASSERT_NE(background, nullptr);
        ASSERT_NE(message, nullptr);
        ASSERT_NE(payment, nullptr);
        EXPECT_EQ(background->Y, c.BackgroundY);
        EXPECT_EQ(background->Height, c.BackgroundHeight);
        EXPECT_EQ(NumberOf(*background, EK::OpacityPercent), c.Opacity);
        // FixedSixDecimals turns the number into the form in which effects are stored, 24 into
        // 24.000000. Zero needs the separate case because square cards expect no corner effect.
        EXPECT_EQ(CornerOf(d, background), c.Corner > 0 ? FixedSixDecimals(c.Corner) : L"<none>");
        EXPECT_EQ(EffectText(d, background->Id, L"FitToText", FK::FitPaddingTop), FixedSixDecimals(c.FitInset));
        fills.insert(TextOf(*background, EK::Fill));
        EXPECT_EQ(TextOf(*background, EK::Fill).substr(0, 3), L"#FF");
        EXPECT_EQ(icon->X, c.IconX);
        EXPECT_EQ(icon->Y, c.IconY);
        EXPECT_EQ(payment->X, c.PaymentX);
        EXPECT_EQ(payment->Y, c.PaymentY);
        EXPECT_EQ(payment->Height, 36);
        EXPECT_EQ(NumberOf(*payment, EK::Size), 29);
        // Payments at 1400 are aligned right. The two rows at 140 and 142 put the amount in the
        // left column under the author and align it left.
        EXPECT_EQ(TextOf(*payment, EK::HorizontalAlign), c.PaymentX == 1400 ? L"Right" : L"Left");
        EXPECT_EQ(message->Height, c.MessageHeight);
        EXPECT_EQ(NumberOf(*message, EK::Size), 38);
        EXPECT_EQ(Named(d, L"Author")->Height, 40);
        EXPECT_EQ(CompositionDirection(d), c.Direction);
        // At most one decoration, made before the portrait.
        const std::vector<std::wstring> names = ElementNames(d);
        for (const std::wstring_view decoration : decorations)
        {
            EXPECT_EQ(std::count(names.begin(), names.end(), decoration), decoration == c.Decoration)
                << Narrow(std::wstring(decoration));
        }
        // Rows without a decoration are skipped, since their second element is part of the
        // portrait.
        if (*c.Decoration != L'\0')
        {
            // Index 0 is the message background, so the decoration is drawn straight after it and
            // beneath portrait and texts. The additional family places its identity strip after
            // the portrait instead.
            EXPECT_EQ(names[1], c.Decoration);
        }
    }
    // One card per palette at least: all eight colour sets are used.
    EXPECT_EQ(fills.size(), 8u);
}

// Follows the card that moves author, portrait and payment into a panel at the right, where nearly
// every position differs from the usual layout.
TEST(BuiltInTemplateFamilies, ExtendedChatSidecarMessageIsTheWorkedProgram)
{
    const BuiltInCatalog catalog = Built(BuildExtendedChatTemplates);
    const Document& d = DocumentOf(catalog, L"orvex-built-in-chat-Sidecar-Message");
    EXPECT_EQ(ElementNames(d), (std::vector<std::wstring>{L"Message Background", L"Identity Panel",
                                                          L"Profile Background", L"Profile Head",
                                                          L"Profile Shoulders", L"Profile Image", L"Platform Icon",
                                                          L"Author", L"Payment", L"Message"}));
    // The panel ends at 1358 + 526 = 1884, 12 inside the background's right edge at 1896. The
    // message ends at 66 + 1236 = 1302, which leaves 56 before the panel. The icon follows the
    // shared rule: 1740 + 48 - 30 = 1758 and 946 + 48 - 30 = 964.
    ExpectBoxes(d, {{L"Message Background", 24, 924, 1872, 132},
                    {L"Identity Panel", 1358, 940, 526, 108},
                    {L"Profile Background", 1740, 946, 48, 48},
                    {L"Platform Icon", 1758, 964, 47, 40},
                    {L"Author", 1386, 1000, 466, 40},
                    {L"Payment", 1400, 951, 264, 36},
                    {L"Message", 66, 971, 1236, 63}});
    EXPECT_EQ(TextOf(*Named(d, L"Message Background"), EK::Fill), L"#FF271D35");
    EXPECT_EQ(TextOf(*Named(d, L"Identity Panel"), EK::Fill), L"#FF3A294A");
    EXPECT_EQ(CornerOf(d, Named(d, L"Identity Panel")), L"14.000000");
    EXPECT_EQ(TextOf(*Named(d, L"Author"), EK::Fill), L"#FFFFF7FF");
    EXPECT_EQ(TextOf(*Named(d, L"Payment"), EK::Fill), L"#FFE879F9");
    EXPECT_EQ(TextOf(*Named(d, L"Message"), EK::Text), L"A new point of view makes the conversation richer.");
    // The message starts at 971 on a background that starts at 924, which gives 47. The inset is
    // smaller than on most rows because no author line stands above the message.
    EXPECT_EQ(EffectText(d, Named(d, L"Message Background")->Id, L"FitToText", FK::FitPaddingTop), L"47.000000");
}

} // namespace
