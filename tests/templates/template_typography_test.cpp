/*
 * Builds three families of built-in templates in memory (typography cards, scale titles and
 * timers) and checks the finished documents against worked results. The flow in each test is the
 * same: fill a catalog, pick a document by its position or name, find a node by name, then use
 * that node's Id to reach its effects and animations, which the document stores in separate flat
 * lists. Members are addressed by fixed index, so the order in which a family adds its templates
 * is part of what is tested. Missing values come back as marker values that a comparison can show.
 * One further test covers the replacement of sample keys inside texts.
 */
#include "runtime/motion/templates/TemplateFamilies.h"
#include "runtime/motion/templates/TemplateTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

namespace M = Orvex::Native::Motion;
using namespace Orvex::Native::Motion::Templates::Detail;
using EK = M::MotionTemplateElementPropertyKey;
using FK = M::MotionTemplateEffectPropertyKey;

// Copies one wide character into one char, which is exact for ASCII and loses the upper bits of
// anything beyond it. It serves failure messages and traces here, so no expectation compares its
// result.
std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// Returns the first node of that name, or null. Names can repeat (the brackets card has four
// "Bracket Vertical" pieces), so use it where the first one is the one meant. The pointer leads
// into the snapshot's own node list and lasts no longer than that list stays unchanged.
const M::MotionTemplateDocumentNodeRecord* Named(const M::MotionTemplateDocumentSnapshot& d, std::wstring_view name)
{
    const auto found = std::find_if(d.Nodes.begin(), d.Nodes.end(), [name](const auto& n) { return n.Name == name; });
    return found == d.Nodes.end() ? nullptr : &*found;
}

// Reads the text side of the first property with this key. The "<absent>" marker keeps a missing
// property apart from one that is present with an empty text, a difference the clock checks below
// depend on.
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

// Collects the kinds in document order. Comparing the whole list therefore proves that an effect
// is missing as well as that one is there.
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

// Looks in effects that match both node and kind, and goes on to the next such effect when one
// lacks the key. Effect values are held as text even when they are numbers, so a thickness of 8 is
// compared as "8.000000".
std::wstring EffectText(const M::MotionTemplateDocumentSnapshot& d, const std::wstring& node, std::wstring_view kind,
                        FK key)
{
    for (const auto& e : d.Effects)
    {
        if (e.NodeId == node && e.Kind == kind)
        {
            for (const auto& p : e.Properties)
            {
                if (p.Key == key)
                {
                    return p.Text;
                }
            }
        }
    }
    return L"<absent>";
}

// The first keyframe time of the node's "Transition In" entrance.
double EntranceDelay(const M::MotionTemplateDocumentSnapshot& d, const std::wstring& node)
{
    for (const auto& a : d.Animations)
    {
        if (a.TargetNodeId == node && a.Storyboard == L"Transition In")
        {
            return a.DelaySeconds;
        }
    }
    // A node without an entrance gives -1, which cannot be mistaken for an entrance that starts at
    // 0 seconds.
    return -1;
}

// Builds a fresh catalog on each call. Tests keep the result in a local variable, because the
// document references and node pointers they take lead into it.
BuiltInCatalog Typography()
{
    BuiltInCatalog catalog;
    BuildProfessionalTypographyTemplates(catalog, {});
    return catalog;
}

TEST(BuiltInTemplateFamilies, TypographyCardsAreNamedByTheirSlugOnAResizedCanvas)
{
    const BuiltInCatalog catalog = Typography();
    // Fatal on purpose: the checks below index up to 9 and would read past the end of a shorter
    // catalog.
    ASSERT_EQ(catalog.size(), 10u);
    // The id is a fixed prefix followed by the member's name with hyphens for spaces: "Editorial
    // Frame" ends as "Editorial-Frame". The file stem is that same slug without the prefix, while
    // the display name keeps the spaces.
    EXPECT_EQ(catalog[0].TemplateId, L"orvex-built-in-professional-type-Editorial-Frame");
    EXPECT_EQ(catalog[0].Name, L"Typography \u00B7 Editorial Frame");
    EXPECT_EQ(catalog[2].FileStem, L"Split-Accent");
    EXPECT_EQ(catalog[9].TemplateId, L"orvex-built-in-professional-type-Credits-Stack");
    for (const auto& d : catalog)
    {
        SCOPED_TRACE(Narrow(d.TemplateId));
        EXPECT_EQ(d.Folder, L"Typography");
        EXPECT_EQ(d.LibraryKind, L"Motion Graphic");
        EXPECT_EQ(d.Document.Width, 1200u);
        EXPECT_EQ(d.Document.Height, 480u);
        // The size is held in three places: the document, its render settings and the root node at
        // index 0. Resizing the canvas has to change them together, so each is checked.
        EXPECT_EQ(d.Document.AuthoringRenderSettings.OutputWidth, 1200u);
        EXPECT_EQ(d.Document.AuthoringRenderSettings.OutputHeight, 480u);
        ASSERT_GE(d.Document.Nodes.size(), 2u);
        EXPECT_EQ(d.Document.Nodes[0].Width, 1200);
        EXPECT_EQ(d.Document.Nodes[0].Height, 480);
        // Every text is bound to a field named after it, its sample the default.
        for (const auto& node : d.Document.Nodes)
        {
            if (node.ElementKind != L"Text")
            {
                continue;
            }
            const auto field = std::find_if(d.Document.DataFields.begin(), d.Document.DataFields.end(),
                                            [&](const auto& f) { return f.Id == node.DataFieldId; });
            // Stops the test before the iterator is dereferenced below, since a text whose field
            // id matches nothing would leave it at the end.
            ASSERT_NE(field, d.Document.DataFields.end()) << Narrow(node.Name);
            EXPECT_EQ(field->Key, node.Name);
            EXPECT_EQ(field->DefaultValue, Text(node, EK::Text));
        }
    }
}

// The editorial frame as its worked result gives it, and the extras of other cards.
TEST(BuiltInTemplateFamilies, TypographyCardsTakeTheirElementsAndExtraSteps)
{
    const BuiltInCatalog catalog = Typography();
    const auto& frame = catalog[0].Document;
    std::vector<std::wstring> names;
    for (const auto& n : frame.Nodes)
    {
        // Layers are nodes too, so they are filtered out before the order of the visible elements
        // is compared.
        if (n.Kind == M::MotionTemplateDocumentNodeKind::Element)
        {
            names.push_back(n.Name);
        }
    }
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Fine Frame", L"Kicker Plate", L"Eyebrow", L"Title", L"Subtitle"}));
    const auto* fine = Named(frame, L"Fine Frame");
    // The fill is fully transparent, so the frame shows through its stroke colour alone.
    EXPECT_EQ(Text(*fine, EK::Fill), L"#00000000");
    EXPECT_EQ(EffectText(frame, fine->Id, L"Stroke", FK::Color), L"#FFE8B76B");
    const auto* eyebrow = Named(frame, L"Eyebrow");
    EXPECT_EQ(eyebrow->X, 458);
    EXPECT_EQ(Text(*eyebrow, EK::Text), L"THE BIG PICTURE");
    EXPECT_EQ(Text(*eyebrow, EK::Font), L"Arial");
    EXPECT_EQ(Text(*eyebrow, EK::HorizontalAlign), L"Center");

    // Only the exact "Title" enters early; panels settle without a delay of their own.
    const auto& split = catalog[2].Document;
    // Delays are compared with each other and not as absolute times, so moving the whole entrance
    // earlier or later by the same amount keeps these checks valid.
    const double title = EntranceDelay(split, Named(split, L"Title")->Id);
    const double second = EntranceDelay(split, Named(split, L"Second line")->Id);
    const double panel = EntranceDelay(split, Named(split, L"Accent Block")->Id);
    EXPECT_LT(panel, title);
    // "Second line" is also a title line, yet it starts 0.08 seconds after "Title" because the
    // early start depends on the exact name. The tolerance absorbs floating-point error in the
    // subtraction.
    EXPECT_NEAR(second - title, 0.08, 1e-9);

    // The serif title ends in italics, its subtitle keeps the normal style.
    const auto& serif = catalog[3].Document;
    EXPECT_EQ(Text(*Named(serif, L"Title"), EK::Style), L"Italic");
    EXPECT_EQ(Text(*Named(serif, L"Title"), EK::Font), L"Georgia");
    EXPECT_EQ(Text(*Named(serif, L"Subtitle"), EK::Style), L"Normal");
    // The expected text is put together from the sample table, so changing the sample person does
    // not break the test.
    EXPECT_EQ(Text(*Named(serif, L"Subtitle"), EK::Text), L"with " + std::wstring(Sample(L"PersonName")));

    const auto& studio = catalog[4].Document;
    const std::wstring underline = Named(studio, L"Underline")->Id;
    EXPECT_EQ(EffectText(studio, underline, L"Gradient", FK::GradientStartColor), L"#FF86AFFF");
    EXPECT_EQ(EffectText(studio, underline, L"Gradient", FK::GradientEndColor), L"#FFF29FD4");

    // The transparent numeral shows only its stroke: no contrast outline or shadow.
    const auto& chapter = catalog[6].Document;
    EXPECT_EQ(EffectKinds(chapter, Named(chapter, L"Chapter")->Id), (std::vector<std::wstring>{L"Stroke"}));

    // Each bracket piece is its own element under a repeated name.
    const auto& brackets = catalog[7].Document;
    EXPECT_EQ(std::count_if(brackets.Nodes.begin(), brackets.Nodes.end(),
                            [](const auto& n) { return n.Name == L"Bracket Vertical"; }),
              4);

    const auto& credits = catalog[9].Document;
    const std::wstring host = Text(*Named(credits, L"Title"), EK::Text);
    // The credits text spans several lines, and no opening brace may be left in it: a remaining
    // one would mean that a sample key was not replaced.
    EXPECT_NE(host.find(L'\n'), std::wstring::npos);
    EXPECT_EQ(host.find(L'{'), std::wstring::npos);
    EXPECT_EQ(Text(*Named(catalog[1].Document, L"Title"), EK::Text), L"BIG IDEAS.\nREAL CONVERSATIONS.");
}

// The numeric counterpart of Text. A property record has both a Text and a Number member, so the
// caller must know which of them the key uses. A missing key gives -1.
double Number(const M::MotionTemplateDocumentNodeRecord& node, EK key)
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

// Leaves out the layers and keeps document order, so a comparison checks the stacking sequence
// along with the names.
std::vector<std::wstring> ElementNames(const M::MotionTemplateDocumentSnapshot& d)
{
    std::vector<std::wstring> names;
    for (const auto& n : d.Nodes)
    {
        if (n.Kind == M::MotionTemplateDocumentNodeKind::Element)
        {
            names.push_back(n.Name);
        }
    }
    return names;
}

TEST(BuiltInTemplateFamilies, ScaleTitlesGrowInAfterTheirTablesDelays)
{
    BuiltInCatalog catalog;
    BuildProfessionalScaleTemplates(catalog, {});
    ASSERT_EQ(catalog.size(), 8u);
    EXPECT_EQ(catalog[0].TemplateId, L"orvex-built-in-professional-scale-Mint-Stack");
    EXPECT_EQ(catalog[0].Name, L"Scale Title \u00B7 Mint Stack");
    EXPECT_EQ(catalog[7].FileStem, L"Compact-Label");
    std::size_t depthTitles = 0;
    for (const auto& d : catalog)
    {
        SCOPED_TRACE(Narrow(d.TemplateId));
        EXPECT_EQ(d.Folder, L"Scale Titles");
        EXPECT_EQ(d.Document.Width, 1200u);
        EXPECT_EQ(d.Document.Height, 480u);
        for (const auto& n : d.Document.Nodes)
        {
            if (n.ElementKind == L"Text" || n.ElementKind == L"Text 3D")
            {
                EXPECT_EQ(Text(n, EK::Font), L"Arial") << Narrow(n.Name);
                EXPECT_EQ(Text(n, EK::Weight), L"Bold") << Narrow(n.Name);
            }
            // Counted over the whole catalog, because exactly one scale title uses the 3D text
            // element while the others use plain text.
            depthTitles += n.ElementKind == L"Text 3D" ? 1 : 0;
        }
    }
    EXPECT_EQ(depthTitles, 1u);

    const auto& mint = catalog[0].Document;
    EXPECT_EQ(ElementNames(mint),
              (std::vector<std::wstring>{L"Upper Plate", L"Lower Plate", L"Title", L"Second line", L"Eyebrow"}));
    const auto* second = Named(mint, L"Second line");
    EXPECT_EQ(second->X, 140);
    EXPECT_EQ(second->Width, 920);
    EXPECT_EQ(Number(*second, EK::Size), 91);
    // Delays come from the table, not from the name: the duo's title enters first.
    const auto& duo = catalog[6].Document;
    // In the duo the second line starts 0.14 seconds after the title. The plates of the mint card
    // below are 0.06 apart, so the steps differ from card to card.
    EXPECT_NEAR(EntranceDelay(duo, Named(duo, L"Second line")->Id) - EntranceDelay(duo, Named(duo, L"Title")->Id), 0.14,
                1e-9);
    EXPECT_NEAR(EntranceDelay(mint, Named(mint, L"Lower Plate")->Id) -
                    EntranceDelay(mint, Named(mint, L"Upper Plate")->Id),
                0.06, 1e-9);

    // The depth title's five settings, after its helper ran.
    const auto* depth = Named(catalog[4].Document, L"Title");
    EXPECT_EQ(depth->ElementKind, L"Text 3D");
    EXPECT_EQ(Number(*depth, EK::Text3DDepth), 10);
    EXPECT_EQ(Number(*depth, EK::Text3DAngle), 135);
    EXPECT_EQ(Text(*depth, EK::Text3DColor), L"#FF172B4D");
    // The 3D colour has a companion setting that tells whether it follows a brand colour. "No"
    // keeps the fixed colour checked above in force.
    EXPECT_EQ(Text(*depth, EK::Text3DColorBrandColor), L"No");
    EXPECT_EQ(Number(*depth, EK::Text3DBevelSize), 1);

    // The paper face is stroked above its dark offset; the compact label has no subtitle.
    const auto& paper = catalog[2].Document;
    // The offset must be the first element, as later elements are laid over earlier ones and the
    // face has to cover it.
    EXPECT_EQ(ElementNames(paper).front(), L"Paper Offset");
    EXPECT_EQ(EffectText(paper, Named(paper, L"Paper Face")->Id, L"Stroke", FK::Color), L"#FF191D27");
    EXPECT_EQ(ElementNames(catalog[7].Document).size(), 4u);
    const auto& speaker = catalog[5].Document;
    EXPECT_EQ(Text(*Named(speaker, L"Title"), EK::Text), std::wstring(Sample(L"PersonNameCapitals")));
    EXPECT_EQ(Text(*Named(speaker, L"Initials"), EK::Text).size(), 2u);
}

TEST(BuiltInTemplateFamilies, SampleKeysInTextsAreReplaced)
{
    const std::wstring name(Sample(L"PersonName"));
    struct Case
    {
        std::wstring_view In;
        std::wstring Out;
    };
    // The cases fix the edges of the replacement: a repeated key is replaced each time, an unknown
    // key vanishes together with its braces ("{Unknown}!" becomes "!"), and a brace that is never
    // closed leaves the text as it was.
    const Case cases[] = {
        {L"plain", L"plain"},
        {L"with {PersonName}", L"with " + name},
        {L"{PersonName}/{PersonName}", name + L"/" + name},
        {L"{Unknown}!", L"!"},
        {L"open { only", L"open { only"},
        {L"", L""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(WithSamples(c.In), c.Out) << Narrow(std::wstring(c.In));
    }
}

} // namespace

namespace
{

TEST(BuiltInTemplateFamilies, ProfessionalTimersRunACountdownAStopwatchOrAClock)
{
    BuiltInCatalog catalog;
    BuildProfessionalTimerTemplates(catalog, {});
    ASSERT_EQ(catalog.size(), 8u);
    EXPECT_EQ(catalog[0].TemplateId, L"orvex-built-in-professional-timer-Minimal-Digits");
    // Timers add "Pro-" to the file stem but not to the template id, unlike typography cards,
    // whose id ends in the file stem.
    EXPECT_EQ(catalog[0].FileStem, L"Pro-Minimal-Digits");
    EXPECT_EQ(catalog[0].Name, L"Timer \u00B7 Minimal Digits");
    struct Case
    {
        const wchar_t* Member;
        std::vector<std::wstring> Elements;
    };
    // Elements are listed in document order, so the ticket shows its countdown before its label
    // where the others have the label first.
    const Case cases[] = {
        {L"Minimal Digits", {L"Minimal Rule", L"Label", L"Countdown", L"Detail"}},
        {L"Round Halo", {L"Halo Frame", L"Label", L"Countdown", L"Detail"}},
        // The ticket's label lies above its countdown; the dock has no detail line.
        {L"Split Ticket", {L"Ticket Surface", L"Ticket Divider", L"Countdown", L"Label", L"Detail"}},
        {L"Broadcast Dock", {L"Dock Surface", L"Live Tag", L"Label", L"Countdown"}},
        {L"Event Stopwatch", {L"Stopwatch Surface", L"Label", L"Stopwatch", L"Detail"}},
        {L"Local Clock", {L"Clock Outline", L"Label", L"Clock", L"Date"}},
    };
    for (const Case& c : cases)
    {
        const auto found =
            std::find_if(catalog.begin(), catalog.end(),
                         [&](const auto& d) { return d.Name == std::wstring(L"Timer \u00B7 ") + c.Member; });
        ASSERT_NE(found, catalog.end()) << Narrow(c.Member);
        EXPECT_EQ(ElementNames(found->Document), c.Elements) << Narrow(c.Member);
    }
    for (const auto& d : catalog)
    {
        SCOPED_TRACE(Narrow(d.TemplateId));
        EXPECT_EQ(d.Folder, L"Timers");
        EXPECT_EQ(d.Document.Width, 800u);
        EXPECT_EQ(d.Document.Height, 480u);
        EXPECT_EQ(d.Document.AuthoringRenderSettings.OutputWidth, 800u);
        // No timer text gets a contrast outline.
        for (const auto& e : d.Document.Effects)
        {
            // The shadow is the sign looked for, since a stroke can be part of the design: the
            // halo frame below has one of its own.
            EXPECT_NE(e.Kind, L"Shadow");
        }
    }

    const auto& halo = catalog[2].Document;
    const auto* frame = Named(halo, L"Halo Frame");
    EXPECT_EQ(frame->ElementKind, L"Ellipse");
    EXPECT_EQ(EffectText(halo, frame->Id, L"Stroke", FK::Color), L"#FFEBB16D");
    EXPECT_EQ(EffectText(halo, frame->Id, L"Stroke", FK::StrokeThicknessLeft), L"8.000000");
    const auto* countdown = Named(halo, L"Countdown");
    EXPECT_EQ(Text(*countdown, EK::Font), L"Consolas");
    EXPECT_EQ(Number(*countdown, EK::Size), 91);
    EXPECT_EQ(Named(halo, L"Label")->X, 246);

    // Clock texts start empty, unbound, and show what their type and format make.
    struct Clock
    {
        // Index into the catalog: 6 is the stopwatch and 7 the clock, which appears twice because
        // its time and its date are separate texts.
        std::size_t Member;
        const wchar_t* Element;
        const wchar_t* Type;
        const wchar_t* Format;
        const wchar_t* Font;
        const wchar_t* Weight;
    };
    const Clock clocks[] = {
        {6, L"Stopwatch", L"Stopwatch", L"mm:ss", L"Consolas", L"Bold"},
        {7, L"Clock", L"DateTime", L"HH:mm", L"Consolas", L"Bold"},
        {7, L"Date", L"DateTime", L"ddd, dd MMM", L"Arial", L"Normal"},
    };
    for (const Clock& c : clocks)
    {
        SCOPED_TRACE(Narrow(c.Element));
        const auto& d = catalog[c.Member].Document;
        const auto* node = Named(d, c.Element);
        ASSERT_NE(node, nullptr);
        // An empty text must be present as a property. A node without one would return "<absent>"
        // and fail here.
        EXPECT_EQ(Text(*node, EK::Text), L"");
        EXPECT_TRUE(node->DataFieldId.empty());
        EXPECT_EQ(Text(*node, EK::TextType), c.Type);
        EXPECT_EQ(Text(*node, EK::TextTimerFormat), c.Format);
        EXPECT_EQ(Text(*node, EK::Font), c.Font);
        EXPECT_EQ(Text(*node, EK::Weight), c.Weight);
    }
    EXPECT_NEAR(EntranceDelay(catalog[7].Document, Named(catalog[7].Document, L"Date")->Id) -
                    EntranceDelay(catalog[7].Document, Named(catalog[7].Document, L"Clock")->Id),
                0.07, 1e-9);
    // Two fields for four elements: the "Stopwatch" node was just shown to be unbound, which
    // leaves the label and the detail line.
    EXPECT_EQ(catalog[6].Document.DataFields.size(), 2u);
}

} // namespace
