/*
 * Runs the headline, scoreboard, utility and ticker template builders and pins what they append:
 * ids, positions, brand colours, data fields, effects and entrance animations. Each test fills its
 * own catalog with default settings and then reads entries by index, so the order in which a
 * builder appends is part of what is tested. The small lookup helpers turn a node's display name
 * into its record and a property key into its value. Effects and animations refer to nodes by id,
 * so the tests first resolve a name to an id and then filter on it. Nodes[1] is the content layer,
 * the target on which the composition's entrance is looked up.
 */
#include "runtime/motion/templates/TemplateFamilies.h"
#include "runtime/motion/templates/TemplateTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace
{

namespace M = Orvex::Native::Motion;
using namespace Orvex::Native::Motion::Templates::Detail;
using EK = M::MotionTemplateElementPropertyKey;
using FK = M::MotionTemplateEffectPropertyKey;

// Casts each wide character to a char with no encoding step, so only ASCII text comes through
// intact. Here the result only labels traces and failure messages, never a comparison.
std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// Returns pointers into d.Nodes, so the snapshot must outlive the result and stay unmodified.
// Matches keep the node order, which is what lets callers treat front() and back() as the first
// and last piece of a repeated decoration.
std::vector<const M::MotionTemplateDocumentNodeRecord*> AllNamed(const M::MotionTemplateDocumentSnapshot& d,
                                                                 std::wstring_view name)
{
    std::vector<const M::MotionTemplateDocumentNodeRecord*> found;
    for (const auto& n : d.Nodes)
    {
        if (n.Name == name)
        {
            found.push_back(&n);
        }
    }
    return found;
}

// Expects exactly one match but does not abort the test. With no match it hands back a static
// empty record so that callers can still read fields, and with duplicates it returns the first;
// either way the count expectation has already reported the name.
const M::MotionTemplateDocumentNodeRecord& Named(const M::MotionTemplateDocumentSnapshot& d, std::wstring_view name)
{
    const auto found = AllNamed(d, name);
    EXPECT_EQ(found.size(), 1u) << Narrow(std::wstring(name));
    static const M::MotionTemplateDocumentNodeRecord none;
    return found.empty() ? none : *found.front();
}

// Returns a marker rather than an empty string for a missing key, so a property that was never set
// cannot pass for one that was set to empty text.
std::wstring Text(const M::MotionTemplateDocumentNodeRecord& node, EK key)
{
    for (const auto& p : node.Properties)
    {
        if (p.Key == key)
        {
            return p.Text;
        }
    }
    return L"<absent>";
}

// A missing property reads as false, the same as a stored false. An EXPECT_TRUE on the result
// therefore needs the property to be present, while an EXPECT_FALSE accepts either state.
bool Boolean(const M::MotionTemplateDocumentNodeRecord& node, EK key)
{
    for (const auto& p : node.Properties)
    {
        if (p.Key == key)
        {
            return p.Boolean;
        }
    }
    return false;
}

// Takes the node's id, not its name, and keeps the order of d.Effects. Comparing the result with a
// list therefore checks the number and the order of a node's effects as well as their kinds.
std::vector<std::wstring> EffectKinds(const M::MotionTemplateDocumentSnapshot& d, const std::wstring& node)
{
    std::vector<std::wstring> kinds;
    for (const auto& e : d.Effects)
    {
        if (e.NodeId == node)
        {
            kinds.push_back(e.Kind);
        }
    }
    return kinds;
}

// Starts from an empty catalog, so the four fixed designs are entries 0 to 3 and the six news
// bands entries 4 to 9. The tests below address them by those indexes.
BuiltInCatalog Headlines()
{
    BuiltInCatalog catalog;
    BuildHeadlineTemplates(catalog, {});
    return catalog;
}

TEST(BuiltInTemplateFamilies, HeadlinesListTheFixedDesignsThenTheNewsBands)
{
    const BuiltInCatalog catalog = Headlines();
    const std::vector<std::wstring> expected = {
        L"orvex-built-in-v1-headline-editorial-focus",  L"orvex-built-in-v1-headline-signal-banner",
        L"orvex-built-in-v1-headline-studio-statement", L"orvex-built-in-v1-headline-split-horizon",
        L"orvex-built-in-headline-World-Brief",         L"orvex-built-in-headline-Summit-Statement",
        L"orvex-built-in-headline-Newsroom-Quote",      L"orvex-built-in-headline-Glass-Dispatch",
        L"orvex-built-in-headline-Topline-Brief",       L"orvex-built-in-headline-Civic-Address",
    };
    // Must stop the test on a mismatch, because the loop indexes both expected and offsets, ten
    // entries each, with the catalog's own index.
    ASSERT_EQ(catalog.size(), expected.size());
    // Where each entrance starts from, off its place: left, none, down or up.
    const std::pair<double, double> offsets[] = {{-24, 0}, {-24, 0}, {0, 0},  {-24, 0}, {0, 18},
                                                 {0, 18},  {0, 18},  {0, 18}, {0, -18}, {0, 18}};
    for (std::size_t i = 0; i < catalog.size(); ++i)
    {
        const auto& d = catalog[i];
        SCOPED_TRACE(Narrow(d.TemplateId));
        EXPECT_EQ(d.TemplateId, expected[i]);
        EXPECT_EQ(d.Folder, L"Headlines");
        EXPECT_EQ(d.Document.Width, 1920u);
        // Finish derives the entrance from the direction; "None" still adds one.
        const auto in =
            std::find_if(d.Document.Animations.begin(), d.Document.Animations.end(),
                         [&](const auto& a)
                         { return a.TargetNodeId == d.Document.Nodes[1].Id && a.Storyboard == L"Transition In"; });
        ASSERT_NE(in, d.Document.Animations.end());
        // The offset below is start minus end, which means something only if the animation really
        // carries a start keyframe.
        ASSERT_TRUE(in->HasStartKeyframe);
        EXPECT_EQ(in->StartKeyframe.X - in->EndKeyframe.X, offsets[i].first);
        // Entry 8, the Topline Brief, is the one with -18: its band sits near the top of the
        // frame, at 80, so it starts above its place. The other bands sit at 864 and start 18
        // below theirs.
        EXPECT_EQ(in->StartKeyframe.Y - in->EndKeyframe.Y, offsets[i].second);
        for (const auto& f : d.Document.DataFields)
        {
            EXPECT_EQ(f.SourceName, L"Text");
            EXPECT_EQ(f.Kind, L"Text");
        }
    }
    // The file stem joins the words with hyphens while the name keeps blanks. One entry of each
    // group is sampled, a fixed design here and a news band below.
    EXPECT_EQ(catalog[0].FileStem, L"Editorial-Focus");
    EXPECT_EQ(catalog[7].Name, L"Glass Dispatch");
}

TEST(BuiltInTemplateFamilies, FixedHeadlinesTakeTheirElementsBrandsAndFields)
{
    const BuiltInCatalog catalog = Headlines();
    const auto& focus = catalog[0].Document;
    std::vector<std::wstring> keys;
    for (const auto& f : focus.DataFields)
    {
        keys.push_back(f.Key);
    }
    // The whole list is compared, so the order of the fields is pinned along with their keys.
    EXPECT_EQ(keys, (std::vector<std::wstring>{L"Kicker", L"Headline", L"Detail"}));
    EXPECT_EQ(Text(Named(focus, L"Paper Panel"), EK::FillBrandColor), L"Primary");
    EXPECT_EQ(Text(Named(focus, L"Accent Rail"), EK::FillBrandColor), L"Secondary");
    EXPECT_EQ(Text(Named(focus, L"Headline"), EK::VerticalAlign), L"Top");
    EXPECT_EQ(Text(Named(focus, L"Detail"), EK::Weight), L"Normal");

    const auto& banner = catalog[1].Document;
    // Effects point at their node by id, so the name has to be resolved before the effects can be
    // filtered.
    const std::wstring bannerId = Named(banner, L"Banner").Id;
    EXPECT_EQ(EffectKinds(banner, bannerId), (std::vector<std::wstring>{L"Gradient"}));

    const auto& studio = catalog[2].Document;
    EXPECT_EQ(Text(Named(studio, L"Kicker"), EK::FillBrandColor), L"Secondary Text");
    EXPECT_EQ(EffectKinds(studio, Named(studio, L"Label Surface").Id), (std::vector<std::wstring>{L"Corner"}));

    // The split panel's corner comes before its shadow.
    const auto& split = catalog[3].Document;
    EXPECT_EQ(EffectKinds(split, Named(split, L"Headline Panel").Id),
              (std::vector<std::wstring>{L"Corner", L"Shadow"}));
    EXPECT_EQ(Named(split, L"Headline").X, 526);
}

// Every band is one layout shifted by its base height. With base 864 the category is at 892, the
// speaker strip at 820 and the accent line at 1032; with base 80 they are at 108, 36 and 248.
TEST(BuiltInTemplateFamilies, NewsBandsPlaceTheirBandAndDecoration)
{
    const BuiltInCatalog catalog = Headlines();
    struct Case
    {
        // Position in the catalog from Headlines(), where the bands follow the four fixed designs
        // and so start at 4.
        std::size_t Index;
        double Base;
        std::size_t Meridians, Latitudes, Details;
        // Compared only when the row has panel details, so the zero of a row without details is
        // never read.
        double DetailRotation;
    };
    const Case cases[] = {
        {4, 864, 5, 3, 0, 0}, {5, 864, 0, 0, 8, 14}, {6, 864, 0, 0, 8, 0},
        {7, 864, 0, 0, 0, 0}, {8, 80, 0, 0, 8, 14},  {9, 864, 0, 0, 8, 0},
    };
    for (const Case& c : cases)
    {
        const auto& d = catalog[c.Index].Document;
        SCOPED_TRACE(Narrow(catalog[c.Index].TemplateId));
        EXPECT_EQ(Named(d, L"Headline Panel").Y, c.Base);
        EXPECT_EQ(Named(d, L"Category").Y, c.Base + 28);
        EXPECT_EQ(Named(d, L"Speaker Strip").Y, c.Base - 44);
        EXPECT_EQ(Named(d, L"Accent Line").Y, c.Base + 168);
        EXPECT_EQ(AllNamed(d, L"Globe Meridian").size(), c.Meridians);
        EXPECT_EQ(AllNamed(d, L"Latitude").size(), c.Latitudes);
        const auto details = AllNamed(d, L"Panel Detail");
        // Checks the count before front() and back() are used; rows that expect no details skip
        // the block below.
        ASSERT_EQ(details.size(), c.Details);
        if (!details.empty())
        {
            EXPECT_EQ(details.front()->X, 1480);
            // Only the two ends are pinned. They are 322 apart, which for eight evenly spaced
            // pieces makes seven steps of 46.
            EXPECT_EQ(details.back()->X, 1802);
            EXPECT_EQ(details.front()->Y, c.Base + 16);
            EXPECT_EQ(details.front()->RotationDegrees, c.DetailRotation);
        }
        // The speaker line alone is single-line; its field has its own name.
        EXPECT_FALSE(Boolean(Named(d, L"Speaker"), EK::WordWrap));
        EXPECT_TRUE(Boolean(Named(d, L"Headline"), EK::WordWrap));
        // Guards the indexed reads that follow. The same field names and the same default text are
        // expected of all six bands, so a band that gets a wording of its own needs its own column
        // in the table.
        ASSERT_EQ(d.DataFields.size(), 3u);
        EXPECT_EQ(d.DataFields[1].Key, L"Speaker");
        EXPECT_EQ(d.DataFields[1].Name, L"Speaker / Title");
        EXPECT_EQ(d.DataFields[0].DefaultValue, L"WORLD\nBRIEF");
        EXPECT_EQ(Text(Named(d, L"Headline Panel"), EK::FillBrandColor), L"Primary");
        EXPECT_EQ(Text(Named(d, L"Speaker"), EK::FillBrandColor), L"Secondary Text");
    }
    // The meridians, narrowest first, are centred on x 1330: the widest starts at 1168.
    const auto meridians = AllNamed(catalog[4].Document, L"Globe Meridian");
    EXPECT_EQ(meridians.front()->X, 1296);
    EXPECT_EQ(meridians.back()->X, 1168);
    // The stated centre follows from these numbers: 1168 + 324 / 2 = 1330. The narrowest meridian
    // starts at 1296, 34 left of that centre.
    EXPECT_EQ(meridians.back()->Width, 324);
    EXPECT_EQ(EffectKinds(catalog[4].Document, meridians.front()->Id), (std::vector<std::wstring>{L"Stroke"}));
}

} // namespace

namespace
{

// Returns -1 for a missing key. The sizes and opacities expected in this file are all positive, so
// an absent property fails the comparison.
double NumberOf(const M::MotionTemplateDocumentNodeRecord& node, EK key)
{
    for (const auto& p : node.Properties)
    {
        if (p.Key == key)
        {
            return p.Number;
        }
    }
    return -1;
}

TEST(BuiltInTemplateFamilies, ScoreboardsLayTheirSidesAcrossOrStacked)
{
    BuiltInCatalog catalog;
    // A blank entry goes in first to show that the builder appends and leaves existing entries
    // alone. The ten boards then occupy indexes 1 to 10, which is why the total is 11.
    catalog.emplace_back();
    BuildScoreboardTemplates(catalog, {});
    ASSERT_EQ(catalog.size(), 11u);
    EXPECT_TRUE(catalog[0].TemplateId.empty());
    EXPECT_EQ(catalog[1].TemplateId, L"orvex-built-in-score-Football-Scorebug");
    EXPECT_EQ(catalog[10].TemplateId, L"orvex-built-in-score-Tournament-Mono");
    struct Case
    {
        std::size_t Index;
        // The positions keep the boards 24 from the frame's edge: a low board ends at 946 + 110 =
        // 1056, 24 short of 1080. The 880 wide boards are centred, since 520 + 880 = 1400 leaves
        // 520 on the right of a 1920 frame.
        double X, Y, Width, Height;
        // Effect properties are held as text, here with six decimals as std::to_wstring prints a
        // double, so the comparison is on the string and not on a number.
        const wchar_t* Corner;
        double EntranceDy;
    };
    const Case cases[] = {
        {1, 24, 24, 740, 110, L"3.000000", -18},   {2, 24, 946, 740, 110, L"10.000000", 18},
        {4, 24, 24, 440, 146, L"3.000000", -18},   {8, 520, 24, 880, 110, L"10.000000", -18},
        {9, 520, 946, 880, 110, L"10.000000", 18}, {10, 24, 24, 740, 110, L"10.000000", -18},
    };
    for (const Case& c : cases)
    {
        const auto& d = catalog[c.Index].Document;
        SCOPED_TRACE(Narrow(catalog[c.Index].TemplateId));
        const auto& panel = Named(d, L"Scoreboard");
        EXPECT_EQ(panel.X, c.X);
        EXPECT_EQ(panel.Y, c.Y);
        EXPECT_EQ(panel.Width, c.Width);
        EXPECT_EQ(panel.Height, c.Height);
        EXPECT_EQ(EffectKinds(d, panel.Id), (std::vector<std::wstring>{L"Corner"}));
        for (const auto& e : d.Effects)
        {
            if (e.NodeId == panel.Id)
            {
                // The corner value is read by position, so this also pins the order of the
                // effect's properties: inserting one ahead of it would move the value away from
                // index 2.
                EXPECT_EQ(e.Properties[2].Text, c.Corner);
            }
        }
        const auto in = std::find_if(d.Animations.begin(), d.Animations.end(),
                                     [&](const auto& a)
                                     { return a.TargetNodeId == d.Nodes[1].Id && a.Storyboard == L"Transition In"; });
        ASSERT_NE(in, d.Animations.end());
        // Only the sign of EntranceDy is used. A board at the top expects Up and one at the bottom
        // expects Down, so the direction names the side the board comes from.
        EXPECT_EQ(in->Direction, c.EntranceDy < 0 ? L"Up" : L"Down");
        // Only the two scores fade on a data change; the separator is neither bound
        // nor single-line.
        std::vector<std::wstring> changing;
        for (const auto& a : d.Animations)
        {
            // The content layer is left out because the question is which single elements react to
            // a data change. The list keeps animation order, so the home score has to come before
            // the away score.
            if (a.Storyboard == L"Data Change In" && a.TargetNodeId != d.Nodes[1].Id)
            {
                changing.push_back(a.TargetNodeId);
            }
        }
        EXPECT_EQ(changing, (std::vector<std::wstring>{Named(d, L"Home Score").Id, Named(d, L"Away Score").Id}));
        ASSERT_EQ(d.DataFields.size(), 6u);
    }

    // The football values of the horizontal shape.
    const auto& football = catalog[1].Document;
    struct Box
    {
        const wchar_t* Name;
        double X, Y, Width, Height;
    };
    // The boxes fit the board, which spans x 24 to 764. The away colour ends flush at 759 + 5 =
    // 764. The score well, 290 to 498, has its middle at 394, and so does the separator at 386 +
    // 16 / 2.
    for (const Box& box :
         {Box{L"Away Color", 759, 24, 5, 110}, Box{L"Score Well", 290, 24, 208, 74},
          Box{L"Away Team", 512, 36, 234, 54}, Box{L"Away Score", 402, 30, 88, 62},
          Box{L"Score Separator", 386, 30, 16, 62}, Box{L"Clock", 580, 102, 164, 29}, Box{L"Period", 44, 102, 510, 29}})
    {
        const auto& node = Named(football, box.Name);
        EXPECT_EQ(node.X, box.X) << Narrow(box.Name);
        EXPECT_EQ(node.Y, box.Y) << Narrow(box.Name);
        EXPECT_EQ(node.Width, box.Width) << Narrow(box.Name);
        EXPECT_EQ(node.Height, box.Height) << Narrow(box.Name);
    }
    EXPECT_EQ(Text(Named(football, L"Scoreboard"), EK::Fill), L"#F51B2B4B");
    EXPECT_TRUE(Named(football, L"Score Separator").DataFieldId.empty());
    EXPECT_TRUE(Boolean(Named(football, L"Score Separator"), EK::WordWrap));
    EXPECT_FALSE(Boolean(Named(football, L"Period"), EK::WordWrap));

    // The cricket row widens its scores; only its field defaults carry cricket values.
    const auto& cricket = catalog[3].Document;
    // Compare the football board, whose well is 208 wide: the cricket well takes 104 more, which
    // gives room for scores such as 152/4.
    EXPECT_EQ(Named(cricket, L"Score Well").Width, 312);
    EXPECT_EQ(Named(cricket, L"Home Score").Width, 140);
    EXPECT_EQ(NumberOf(Named(cricket, L"Home Score"), EK::Size), 34);
    EXPECT_EQ(Named(cricket, L"Home Team").Width, 182);
    EXPECT_EQ(Text(Named(cricket, L"Home Score"), EK::Text), L"2");
    EXPECT_EQ(cricket.DataFields[2].DefaultValue, L"152/4");
    // Slot 4 is the same field position on each board; cricket renames it to Overs, while entry 7
    // keeps the name Clock. The field order must therefore stay the same across sports.
    EXPECT_EQ(cricket.DataFields[4].Name, L"Overs");
    EXPECT_EQ(cricket.DataFields[4].DefaultValue, L"18.2 OV");
    EXPECT_EQ(cricket.DataFields[5].DefaultValue, L"TARGET 153");
    EXPECT_EQ(catalog[7].Document.DataFields[4].Name, L"Clock");

    // The stacked shape shows "32:18" though its clock field defaults to "12:48".
    const auto& tennis = catalog[4].Document;
    EXPECT_TRUE(AllNamed(tennis, L"Score Well").empty());
    EXPECT_TRUE(AllNamed(tennis, L"Score Separator").empty());
    EXPECT_EQ(Text(Named(tennis, L"Clock"), EK::Text), L"32:18");
    EXPECT_EQ(tennis.DataFields[4].DefaultValue, L"12:48");
    EXPECT_EQ(tennis.DataFields[0].DefaultValue, L"PLAYER ONE");
    EXPECT_EQ(tennis.DataFields[5].DefaultValue, L"SET 2");
    EXPECT_EQ(Named(tennis, L"Away Color").Y, 83);
    EXPECT_EQ(Named(catalog[8].Document, L"Home Team").Width, 304);
    // Entry 8 is 880 wide, 140 more than the football board, and its period text grows by the same
    // amount: 510 + 140 = 650.
    EXPECT_EQ(Named(catalog[8].Document, L"Period").Width, 650);
}

} // namespace

namespace
{

TEST(BuiltInTemplateFamilies, UtilitiesBindTheirTextsAndFlyInFromTheRight)
{
    BuiltInCatalog catalog;
    BuildUtilityTemplates(catalog, {});
    ASSERT_EQ(catalog.size(), 4u);
    struct Case
    {
        const wchar_t* Id;
        double X, Y, Width, Height;
        // In the order the document lists its fields, which need not be the order of reading on
        // the card: the join screen puts its address before its title.
        std::vector<std::wstring> Keys;
    };
    const Case cases[] = {
        {L"orvex-built-in-v1-utility-location-marker", 120, 810, 930, 150, {L"Location", L"Detail"}},
        {L"orvex-built-in-v1-utility-programme-next", 1250, 680, 550, 260, {L"Title", L"Time", L"Label"}},
        {L"orvex-built-in-v1-utility-join-screen", 570, 220, 780, 640, {L"JoinUrl", L"Detail", L"Title"}},
        {L"orvex-built-in-v1-utility-session-agenda", 1040, 170, 720, 700, {L"Title", L"Item1", L"Item2", L"Item3"}},
    };
    for (std::size_t i = 0; i < 4; ++i)
    {
        const auto& d = catalog[i].Document;
        const Case& c = cases[i];
        SCOPED_TRACE(Narrow(c.Id));
        EXPECT_EQ(catalog[i].TemplateId, c.Id);
        EXPECT_EQ(catalog[i].Folder, L"Utilities");
        // The content layer is the card: everything else lies inside it.
        EXPECT_EQ(d.Nodes[1].X, c.X);
        EXPECT_EQ(d.Nodes[1].Y, c.Y);
        EXPECT_EQ(d.Nodes[1].Width, c.Width);
        EXPECT_EQ(d.Nodes[1].Height, c.Height);
        std::vector<std::wstring> keys;
        for (const auto& f : d.DataFields)
        {
            keys.push_back(f.Key);
            // Each default is what its element shows at first.
            const auto bound =
                std::find_if(d.Nodes.begin(), d.Nodes.end(), [&](const auto& n) { return n.DataFieldId == f.Id; });
            // Ends the test if a field has no element bound to it, since the next line
            // dereferences the result.
            ASSERT_NE(bound, d.Nodes.end()) << Narrow(f.Key);
            EXPECT_EQ(Text(*bound, EK::Text), f.DefaultValue) << Narrow(f.Key);
        }
        EXPECT_EQ(keys, c.Keys);
        // The composition's entrance and exit are the only animations.
        ASSERT_EQ(d.Animations.size(), 2u);
        for (const auto& a : d.Animations)
        {
            EXPECT_EQ(a.TargetNodeId, d.Nodes[1].Id);
            // Checked for both animations, so the card leaves on the same side it entered from.
            EXPECT_EQ(a.Direction, L"Right");
        }
    }

    const auto& join = catalog[2].Document;
    const auto& qr = Named(join, L"Join QR");
    EXPECT_EQ(qr.ElementKind, L"QR Code");
    // Node ids count from 1 and include the two layers, so node-4 is Nodes[3], the second element
    // of the card. Inserting an element before the code would renumber it.
    EXPECT_EQ(qr.Id, L"orvex-built-in-v1-utility-join-screen-node-4");
    EXPECT_EQ(qr.X, 755);
    EXPECT_EQ(join.DataFields[0].Name, L"Join URL");
    EXPECT_EQ(qr.DataFieldId, join.DataFields[0].Id);
    // Only the start and the end of the address are checked, so its middle may change without
    // touching this test.
    EXPECT_TRUE(Text(qr, EK::Text).starts_with(L"https://"));
    EXPECT_TRUE(Text(qr, EK::Text).ends_with(L".local/join"));
    EXPECT_EQ(EffectKinds(join, Named(join, L"Join Surface").Id), (std::vector<std::wstring>{L"Corner", L"Shadow"}));
    // Effects are numbered from 1 across the whole document, not per node, so Effects[1] carries
    // the suffix 2.
    EXPECT_EQ(join.Effects[1].Id, L"orvex-built-in-v1-utility-join-screen-effect-2");
    EXPECT_EQ(Named(catalog[3].Document, L"Agenda Item 3").Y, 596);
    EXPECT_EQ(catalog[3].Document.DataFields[3].Name, L"Agenda Item 3");
}

} // namespace

namespace
{

TEST(BuiltInTemplateFamilies, AdditionalHeadlinesAreLaidOutByHand)
{
    // Two blank entries stand in for what other builders added earlier. The four designs land at 2
    // to 5, so row i of the table is catalog[i + 2].
    BuiltInCatalog catalog(2);
    BuildAdditionalHeadlineTemplates(catalog, {});
    ASSERT_EQ(catalog.size(), 6u);
    EXPECT_TRUE(catalog[1].TemplateId.empty());
    struct Case
    {
        const wchar_t* Id;
        std::vector<std::wstring> Keys;
        // Start position minus resting position: -24 comes in from the left, 24 from the right,
        // and 18 downwards starts below.
        double EntranceDx, EntranceDy;
    };
    const Case cases[] = {
        {L"orvex-built-in-headline-Margin-Manifesto", {L"Label", L"Headline", L"Subtitle"}, -24, 0},
        {L"orvex-built-in-headline-Focus-Brackets", {L"Headline", L"Label"}, 0, 18},
        {L"orvex-built-in-headline-Offset-Bulletin", {L"Label", L"Headline"}, 0, 18},
        {L"orvex-built-in-headline-Dateline-Column", {L"Label", L"Headline", L"Subtitle"}, 24, 0},
    };
    for (std::size_t i = 0; i < 4; ++i)
    {
        const auto& d = catalog[i + 2].Document;
        SCOPED_TRACE(Narrow(cases[i].Id));
        EXPECT_EQ(catalog[i + 2].TemplateId, cases[i].Id);
        std::vector<std::wstring> keys;
        for (const auto& f : d.DataFields)
        {
            keys.push_back(f.Key);
        }
        EXPECT_EQ(keys, cases[i].Keys);
        const auto in = std::find_if(d.Animations.begin(), d.Animations.end(),
                                     [&](const auto& a)
                                     { return a.TargetNodeId == d.Nodes[1].Id && a.Storyboard == L"Transition In"; });
        ASSERT_NE(in, d.Animations.end());
        EXPECT_EQ(in->StartKeyframe.X - in->EndKeyframe.X, cases[i].EntranceDx);
        EXPECT_EQ(in->StartKeyframe.Y - in->EndKeyframe.Y, cases[i].EntranceDy);
        const std::wstring headline = Text(Named(d, L"Headline"), EK::Text);
        // Counts the line breaks in the shown headline: the Offset Bulletin, row 2, is a single
        // line and the other three are broken once into two.
        EXPECT_EQ(std::count(headline.begin(), headline.end(), L'\n'), i == 2 ? 0 : 1);
    }

    // The brackets open towards the surface: the right cap and foot at 1602.
    const auto& brackets = catalog[3].Document;
    const auto caps = AllNamed(brackets, L"Bracket Cap");
    const auto feet = AllNamed(brackets, L"Bracket Foot");
    const auto stems = AllNamed(brackets, L"Bracket Stem");
    // The pieces are read by index below, left one first, so both must exist.
    ASSERT_EQ(caps.size(), 2u);
    ASSERT_EQ(feet.size(), 2u);
    ASSERT_EQ(stems.size(), 2u);
    EXPECT_EQ(caps[0]->X, 216);
    EXPECT_EQ(feet[0]->X, 216);
    // The frame is symmetric: the right stem, 24 wide, ends at 1680 + 24 = 1704, which is 216
    // short of 1920 and mirrors the left pieces at 216.
    EXPECT_EQ(stems[1]->X, 1680);
    EXPECT_EQ(caps[1]->X, 1602);
    EXPECT_EQ(feet[1]->X, 1602);
    EXPECT_EQ(NumberOf(Named(brackets, L"Statement Surface"), EK::OpacityPercent), 75);
    // Thin pieces reveal: every bracket piece, the stems exactly 24 wide included.
    std::size_t reveals = 0;
    for (const auto& a : brackets.Animations)
    {
        reveals += a.PresetId == L"reveal" ? 1 : 0;
    }
    // Two caps, two feet and two stems make six. The count runs over all animations of the
    // document, so it also fails if some other element starts to reveal.
    EXPECT_EQ(reveals, 6u);

    // Only the bulletin rounds its surface and its pill chip, linked after the texts.
    const auto& bulletin = catalog[4].Document;
    EXPECT_EQ(EffectKinds(bulletin, Named(bulletin, L"Section Chip").Id), (std::vector<std::wstring>{L"Corner"}));
    EXPECT_EQ(Text(Named(bulletin, L"Section Chip"), EK::FillBrandColor), L"Secondary");
    EXPECT_TRUE(catalog[2].Document.Effects.empty());
    EXPECT_TRUE(catalog[5].Document.Effects.empty());
    EXPECT_EQ(Text(Named(catalog[2].Document, L"Section"), EK::FillBrandColor), L"Secondary Text");
}

} // namespace

namespace
{

TEST(BuiltInTemplateFamilies, AdditionalTickersPickTheirLayoutByRow)
{
    // One blank entry comes first, so row i of the table is catalog[i + 1] and the four tickers
    // bring the size to five.
    BuiltInCatalog catalog(1);
    BuildAdditionalTickerTemplates(catalog, {});
    ASSERT_EQ(catalog.size(), 5u);
    struct Case
    {
        const wchar_t* Id;
        const wchar_t* Label;
        // The content layer's box. Side margins are equal: 72 + 1776 = 1848 leaves 72 of 1920, and
        // 24 + 1872 = 1896 leaves 24. The two 1872 wide tickers both end at 1056, as 892 + 164 and
        // 910 + 146.
        double X, Y, Width, Height;
        const wchar_t* Direction;
    };
    const Case cases[] = {
        {L"orvex-built-in-ticker-Floating-Wire", L"LIVE WIRE", 72, 944, 1776, 80, L"Down"},
        {L"orvex-built-in-ticker-Stacked-Dispatch", L"THE DAILY DISPATCH", 24, 892, 1872, 164, L"Down"},
        {L"orvex-built-in-ticker-Index-Track", L"ON THE RECORD", 24, 910, 1872, 146, L"Left"},
        {L"orvex-built-in-ticker-Capsule-Terminal", L"COMMUNITY", 72, 946, 1776, 94, L"Down"},
    };
    for (std::size_t i = 0; i < 4; ++i)
    {
        const auto& d = catalog[i + 1].Document;
        const Case& c = cases[i];
        SCOPED_TRACE(Narrow(c.Id));
        EXPECT_EQ(catalog[i + 1].TemplateId, c.Id);
        EXPECT_EQ(catalog[i + 1].Folder, L"Tickers");
        EXPECT_EQ(d.Nodes[1].X, c.X);
        EXPECT_EQ(d.Nodes[1].Y, c.Y);
        EXPECT_EQ(d.Nodes[1].Width, c.Width);
        EXPECT_EQ(d.Nodes[1].Height, c.Height);
        // Exactly two animations are expected, both for the composition as a whole, so no element
        // of a ticker animates by itself. It also makes the read of index 0 below valid.
        ASSERT_EQ(d.Animations.size(), 2u);
        EXPECT_EQ(d.Animations[0].Direction, c.Direction);
        EXPECT_EQ(d.Animations[0].TargetNodeId, d.Nodes[1].Id);
        ASSERT_EQ(d.DataFields.size(), 2u);
        EXPECT_EQ(Text(Named(d, L"Label"), EK::Text), c.Label);
        EXPECT_EQ(d.DataFields[0].DefaultValue, c.Label);
        const auto& ticker = Named(d, L"Ticker Text");
        EXPECT_EQ(ticker.DataFieldId, d.DataFields[1].Id);
        EXPECT_EQ(d.DataFields[1].Key, L"TickerText");
        // The ticker field's default keeps its one space less than the shown text.
        EXPECT_EQ(Text(ticker, EK::Text).size(), 65u);
        EXPECT_EQ(d.DataFields[1].DefaultValue.size(), 64u);
        // This is the way the text runs, separate from the side the composition enters from: it is
        // Left in all four rows, though three of them enter from Down.
        EXPECT_EQ(Text(ticker, EK::TickerDirection), L"Left");
    }
    const auto& wire = catalog[1].Document;
    EXPECT_EQ(NumberOf(Named(wire, L"Floating Rail"), EK::OpacityPercent), 75);
    EXPECT_EQ(wire.Effects.size(), 2u);
    // The sixth node counting the two layers, so the ticker text is the fourth element of this
    // layout.
    EXPECT_EQ(Named(wire, L"Ticker Text").Id, L"orvex-built-in-ticker-Floating-Wire-node-6");
    // The terminal's label sits at the right, after its divider.
    EXPECT_EQ(Named(catalog[4].Document, L"Label").X, 1534);
    EXPECT_EQ(Named(catalog[4].Document, L"Status Dot").ElementKind, L"Ellipse");
}

} // namespace

namespace
{

TEST(BuiltInTemplateFamilies, ExtendedHeadlinesVaryOneCardByTheirRow)
{
    // Three blank entries come first, so row i is catalog[i + 3]. The checks after the loop use
    // catalog indexes: entry 10, for instance, is row 7.
    BuiltInCatalog catalog(3);
    BuildExtendedHeadlineTemplates(catalog, {});
    ASSERT_EQ(catalog.size(), 19u);
    EXPECT_EQ(catalog[3].TemplateId, L"orvex-built-in-headline-Aperture-Lead");
    EXPECT_EQ(catalog[18].TemplateId, L"orvex-built-in-headline-Monogram-Report");
    // Rows with a rounded card, the section label's brand target and the decoration.
    const std::vector<std::size_t> rounded = {1, 4, 5, 9, 11, 12, 14};
    for (std::size_t i = 0; i < 16; ++i)
    {
        const auto& d = catalog[i + 3].Document;
        SCOPED_TRACE(Narrow(catalog[i + 3].TemplateId));
        const auto& card = Named(d, L"Editorial Background");
        const bool isRounded = std::find(rounded.begin(), rounded.end(), i) != rounded.end();
        const auto kinds = EffectKinds(d, card.Id);
        // Counts only corners, because a card may carry another effect: the open frame, row 7, has
        // a stroke and still expects zero here.
        EXPECT_EQ(std::count(kinds.begin(), kinds.end(), L"Corner"), isRounded ? 1 : 0);
        EXPECT_EQ(Text(card, EK::FillBrandColor), L"Primary");
        // These rows are entries 3, 13 and 18, the ones whose Section Disc, Section Band and
        // Identity Frame are checked after the loop.
        const bool secondary = i == 0 || i == 10 || i == 15;
        EXPECT_EQ(Text(Named(d, L"Section"), EK::FillBrandColor), secondary ? L"Secondary Text" : L"Primary Text");
        ASSERT_EQ(d.DataFields.size(), 3u);
        EXPECT_EQ(d.DataFields[0].Key, L"Label");
        EXPECT_EQ(d.DataFields[1].Key, L"Headline");
        EXPECT_EQ(d.DataFields[2].Key, L"Subtitle");
        EXPECT_EQ(d.DataFields[2].DefaultValue, L"Ideas, people and stories that matter");
        // Stacking: card, decoration, then the three texts on top.
        const std::size_t elements = d.Nodes.size() - 2;
        EXPECT_EQ(d.Nodes[2].Name, L"Editorial Background");
        // The count leaves out the two layers, so the last node is at elements + 1 and the three
        // texts fill the last three places. For the open frame, with six nodes, elements is 4: the
        // card is at 2, the section at 3 and the context at 5.
        EXPECT_EQ(d.Nodes[elements - 1].Name, L"Section");
        EXPECT_EQ(d.Nodes[elements + 1].Name, L"Context");
    }
    // The aperture row in full.
    const auto& aperture = catalog[3].Document;
    EXPECT_EQ(Text(Named(aperture, L"Editorial Background"), EK::Fill), L"#F51A1D24");
    EXPECT_EQ(Named(aperture, L"Section Disc").ElementKind, L"Ellipse");
    EXPECT_EQ(Text(Named(aperture, L"Section Disc"), EK::Fill), L"#FF57D6C7");
    EXPECT_EQ(Text(Named(aperture, L"Section"), EK::Fill), L"#FF102E30");
    EXPECT_EQ(Text(Named(aperture, L"Context"), EK::Fill), L"#FFB8C0CC");
    EXPECT_EQ(Named(aperture, L"Headline").X, 350);
    EXPECT_EQ(NumberOf(Named(aperture, L"Headline"), EK::Size), 76);
    EXPECT_EQ(Text(Named(catalog[4].Document, L"Section"), EK::Fill),
              Text(Named(catalog[4].Document, L"Headline"), EK::Fill));
    EXPECT_EQ(Text(Named(catalog[4].Document, L"Headline"), EK::HorizontalAlign), L"Center");

    // The open frame strokes its card instead of adding a shape.
    const auto& frame = catalog[10].Document;
    // Two layers, then the card and its three texts, which leaves no room for a decoration node.
    EXPECT_EQ(frame.Nodes.size(), 2u + 4u);
    EXPECT_EQ(EffectKinds(frame, Named(frame, L"Editorial Background").Id), (std::vector<std::wstring>{L"Stroke"}));
    // Surface-coloured decorations.
    EXPECT_EQ(Text(Named(catalog[13].Document, L"Section Band"), EK::Fill), L"#FF403349");
    EXPECT_EQ(Text(Named(catalog[18].Document, L"Identity Frame"), EK::Fill), L"#FFFFFFFF");
    // The index is fixed artwork text: it has no field, so data never replaces it and the field
    // count stays at three.
    EXPECT_TRUE(Named(catalog[11].Document, L"Edition Index").DataFieldId.empty());
    EXPECT_EQ(Named(catalog[9].Document, L"Stack Foot").Y, 992);

    // "None" moves without an offset; the quiet quote uses it.
    const auto& quote = catalog[7].Document;
    const auto in = std::find_if(quote.Animations.begin(), quote.Animations.end(),
                                 [&](const auto& a)
                                 { return a.TargetNodeId == quote.Nodes[1].Id && a.Storyboard == L"Transition In"; });
    ASSERT_NE(in, quote.Animations.end());
    // The animation still exists, as the assertion above requires; what the direction removes is
    // the distance, so start and end coincide on both axes.
    EXPECT_EQ(in->StartKeyframe.X, in->EndKeyframe.X);
    EXPECT_EQ(in->StartKeyframe.Y, in->EndKeyframe.Y);
}

} // namespace
