/*
 * Checks the built-in motion template catalog by building one template family at a time and
 * comparing the finished documents with hand-written values. Each test starts with its own
 * catalog, passes it to one family builder, asserts the number of entries, and then reads the
 * nodes, effects, data fields and animations of the designs it picks. The small lookup helpers
 * turn a node name or property key into a value, with a sentinel for a missing property, so a test
 * can also state that something must not be there. No state passes between tests. Several tests
 * find designs by position, so reordering a family's builder breaks them even when each design is
 * unchanged.
 */
#include "runtime/motion/packages/BuiltInMotionTemplates.h"
#include "runtime/motion/templates/TemplateFamilies.h"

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

// Finds a node by its exact name, so asking for "Subtitle" does not pick up "Subtitle Background".
// With duplicate names the first node in document order wins, which is why repeated elements such
// as the index ticks are gathered by a loop instead. The result is a reference into the snapshot's
// own node list, so it is valid only while that snapshot lives and its nodes are not changed.
const M::MotionTemplateDocumentNodeRecord& Named(const M::MotionTemplateDocumentSnapshot& d, std::wstring_view name)
{
    const auto found = std::find_if(d.Nodes.begin(), d.Nodes.end(), [name](const auto& n) { return n.Name == name; });
    EXPECT_NE(found, d.Nodes.end()) << std::string(name.begin(), name.end());
    return *found;
}

// Returns the text of the first property with this key. A missing property gives L"<absent>"
// rather than an empty string, so a test can tell a property that is not there from one that is
// there with no text.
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

// Looks an effect up by node id, not by node name, so callers first resolve the node with Named
// and pass its Id. If a matching effect lacks the key, the scan goes on to later effects of the
// same kind on that node. The sentinel therefore covers two cases alike: no such effect, or an
// effect without that property. Tests use it both to read a value and to prove that a corner or
// gradient was left out.
std::wstring EffectOf(const M::MotionTemplateDocumentSnapshot& d, const std::wstring& node, std::wstring_view kind,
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

TEST(BuiltInTemplateFamilies, StingersSweepTheirPaletteAcrossTheCanvas)
{
    BuiltInCatalog catalog;
    // One blank entry goes in before the builder runs, so the expected size is five: this entry
    // plus four stingers. It must still be first and still have an empty id afterwards, and it is
    // the reason the loop below reads catalog[i + 1].
    catalog.emplace_back();
    BuildStingerTemplates(catalog, {});
    ASSERT_EQ(catalog.size(), 5u);
    // The family appends only.
    EXPECT_TRUE(catalog[0].TemplateId.empty());

    // One row per stinger, in catalog order. The sweeps follow a pattern: Sweep A starts at Y 210
    // and drops by 28 per row (210, 238, 266, 294), while Sweep B starts at 650 and rises by 20
    // (650, 630, 610, 590). The gradient angle alternates between 15 and -15, and the signs of the
    // two rotations flip with it. Effect amounts are strings with six decimals because that is how
    // they are compared.
    const struct
    {
        const wchar_t* id;
        const wchar_t* title;
        const wchar_t* field;
        const wchar_t* surface;
        const wchar_t* angle;
        double sweepAY, sweepARotation;
        const wchar_t* sweepAFill;
        double sweepBY, sweepBRotation;
        const wchar_t* sweepBFill;
        const wchar_t* corner;
        const wchar_t* text;
    } members[] = {
        {L"orvex-built-in-v1-stinger-diagonal-cut", L"Diagonal Cut", L"#F51B2B4B", L"#FF24385F", L"15.000000", 210, -11,
         L"#FF60A5FA", 650, 8, L"#FFBFDBFE", L"22.000000", L"#FFF8FAFC"},
        {L"orvex-built-in-v1-stinger-color-panels", L"Color Panels", L"#F5212020", L"#FF302E2D", L"-15.000000", 238, 9,
         L"#FFFF8A5B", 630, -8, L"#FFFFD4C2", L"22.000000", L"#FFFFFBF8"},
        {L"orvex-built-in-v1-stinger-aperture-wipe", L"Aperture Wipe", L"#F51A1D24", L"#FF252A34", L"15.000000", 266,
         -11, L"#FF57D6C7", 610, 8, L"#FFB8F2EA", L"110.000000", L"#FFF8FAFC"},
        {L"orvex-built-in-v1-stinger-editorial-sweep", L"Editorial Sweep", L"#F5F5F1E8", L"#FFFFFFFF", L"-15.000000",
         294, 9, L"#FFE05A47", 590, -8, L"#FFF6C8BE", L"22.000000", L"#FF202127"},
    };
    for (std::size_t i = 0; i < std::size(members); ++i)
    {
        const auto& m = members[i];
        const M::Templates::BuiltInMotionTemplateDefinition& d = catalog[i + 1];
        const M::MotionTemplateDocumentSnapshot& doc = d.Document;
        EXPECT_EQ(d.TemplateId, m.id);
        EXPECT_EQ(d.Name, m.title);
        EXPECT_EQ(d.Folder, L"Stingers");
        const std::vector<std::wstring> order = {
            L"Main Layer", L"Content", L"Transition Field", L"Sweep A", L"Sweep B", L"Brand Surface", L"Brand"};
        // A fatal assertion, because the loop after it indexes doc.Nodes up to order.size(). A
        // shorter document ends the test here instead of being read past its end.
        ASSERT_EQ(doc.Nodes.size(), order.size());
        for (std::size_t n = 0; n < order.size(); ++n)
        {
            EXPECT_EQ(doc.Nodes[n].Name, order[n]);
        }
        const auto& field = Named(doc, L"Transition Field");
        EXPECT_EQ(Text(field, EK::Fill), m.field);
        // The gradient starts from the field's own fill and ends in the brand plate's fill, so one
        // palette entry feeds two places. Changing the surface colour in the table alters both
        // this end colour and the Brand Surface check below.
        EXPECT_EQ(EffectOf(doc, field.Id, L"Gradient", FK::GradientStartColor), m.field);
        EXPECT_EQ(EffectOf(doc, field.Id, L"Gradient", FK::GradientEndColor), m.surface);
        EXPECT_EQ(EffectOf(doc, field.Id, L"Gradient", FK::GradientAngle), m.angle);
        const auto& a = Named(doc, L"Sweep A");
        EXPECT_EQ(a.Y, m.sweepAY);
        EXPECT_EQ(a.RotationDegrees, m.sweepARotation);
        EXPECT_EQ(Text(a, EK::Fill), m.sweepAFill);
        const auto& b = Named(doc, L"Sweep B");
        EXPECT_EQ(b.Y, m.sweepBY);
        EXPECT_EQ(b.RotationDegrees, m.sweepBRotation);
        EXPECT_EQ(Text(b, EK::Fill), m.sweepBFill);
        const auto& plate = Named(doc, L"Brand Surface");
        EXPECT_EQ(Text(plate, EK::Fill), m.surface);
        EXPECT_EQ(EffectOf(doc, plate.Id, L"Corner", FK::CornerAmount), m.corner);
        const auto& brand = Named(doc, L"Brand");
        EXPECT_EQ(Text(brand, EK::Fill), m.text);
        EXPECT_EQ(Text(brand, EK::Text), L"ORVEX");
        ASSERT_EQ(doc.DataFields.size(), 1u);
        EXPECT_EQ(doc.DataFields[0].Key, L"Brand");
        // Ties the brand text to its data field by id. Matching keys alone would not show that the
        // node is bound to the field.
        EXPECT_EQ(brand.DataFieldId, doc.DataFields[0].Id);
        // The content layer spans the unrotated boxes, sweeps beyond the canvas included.
        const auto& content = Named(doc, L"Content");
        // X -260 with width 2440 puts the right edge at 2180, so the layer reaches past both sides
        // of the picture. Whole numbers like these are exact in a double, so plain equality is
        // enough for positions and sizes throughout these tests.
        EXPECT_EQ(content.X, -260.0);
        EXPECT_EQ(content.Y, 0.0);
        EXPECT_EQ(content.Width, 2440.0);
        EXPECT_EQ(content.Height, 1080.0);
        // Flown in and out from the left as a whole, and nothing else moves.
        ASSERT_EQ(doc.Animations.size(), 2u);
        EXPECT_EQ(doc.Animations[0].PresetId, L"fly");
        EXPECT_EQ(doc.Animations[0].Direction, L"Left");
        EXPECT_EQ(doc.Animations[1].Storyboard, L"Transition Out");
        // A design that the catalog still builds must not have its id on the retired list, so
        // giving a stinger a retired id fails here.
        EXPECT_FALSE(M::Templates::IsRetiredBuiltInMotionTemplateId(d.TemplateId));
    }
}

} // namespace

namespace
{

TEST(BuiltInTemplateFamilies, TimersCountDownOnACardOrADiscAndEnterByTheirPlace)
{
    BuiltInCatalog catalog;
    BuildTimerTemplates(catalog, {});
    ASSERT_EQ(catalog.size(), 4u);
    struct Box
    {
        double x, y, w, h;
    };
    // The three cards share one layout relative to their surface: the countdown sits 40 right and
    // 24 down and is 80 narrower, and the label sits 38 right and 116 down and is 76 narrower. For
    // the corner clock, 1450 + 40 = 1490, 70 + 24 = 94 and 340 - 80 = 260. The disc has its own
    // insets, and its accent is an 18 high strip along the top instead of an 18 wide one down the
    // left. The entry direction follows the place: Up near the top, Down near the bottom, Left
    // around the middle.
    const struct
    {
        const wchar_t* id;
        const wchar_t* surfaceKind;
        Box surface;
        const wchar_t* surfaceFill;
        Box accent;
        const wchar_t* accentFill;
        Box countdown;
        double size;
        const wchar_t* countdownFill;
        Box label;
        const wchar_t* labelFill;
        const wchar_t* direction;
    } members[] = {
        {L"orvex-built-in-v1-timer-corner-clock",
         L"Rectangle",
         {1450, 70, 340, 170},
         L"#F51B2B4B",
         {1450, 70, 18, 170},
         L"#FF60A5FA",
         {1490, 94, 260, 100},
         66,
         L"#FFF8FAFC",
         {1488, 186, 264, 40},
         L"#FFC7D2E8",
         L"Up"},
        {L"orvex-built-in-v1-timer-event-countdown",
         L"Rectangle",
         {660, 760, 600, 170},
         L"#F51A1D24",
         {660, 760, 18, 170},
         L"#FF57D6C7",
         {700, 784, 520, 100},
         66,
         L"#FFF8FAFC",
         {698, 876, 524, 40},
         L"#FFB8C0CC",
         L"Down"},
        {L"orvex-built-in-v1-timer-round",
         L"Ellipse",
         {805, 410, 310, 310},
         L"#F5212020",
         {805, 410, 310, 18},
         L"#FFFF8A5B",
         {833, 474, 254, 160},
         74,
         L"#FFFFFBF8",
         {843, 624, 234, 52},
         L"#FFD6CBC5",
         L"Left"},
        {L"orvex-built-in-v1-timer-center-stage",
         L"Rectangle",
         {610, 420, 700, 170},
         L"#F5172A22",
         {610, 420, 18, 170},
         L"#FFF1B84B",
         {650, 444, 620, 100},
         66,
         L"#FFFFFCF3",
         {648, 536, 624, 40},
         L"#FFD2D5C7",
         L"Left"},
    };
    // Compares a node's four bounds with a table box. The node name is attached to the X check
    // only, so when just Y, width or height fails, use the line of the failed check to find the
    // box.
    const auto expectBox = [](const M::MotionTemplateDocumentNodeRecord& node, Box box)
    {
        EXPECT_EQ(node.X, box.x) << std::string(node.Name.begin(), node.Name.end());
        EXPECT_EQ(node.Y, box.y);
        EXPECT_EQ(node.Width, box.w);
        EXPECT_EQ(node.Height, box.h);
    };
    for (std::size_t i = 0; i < std::size(members); ++i)
    {
        const auto& m = members[i];
        const M::MotionTemplateDocumentSnapshot& doc = catalog[i].Document;
        EXPECT_EQ(catalog[i].TemplateId, m.id);
        EXPECT_EQ(catalog[i].Folder, L"Timers");
        ASSERT_EQ(doc.Nodes.size(), 6u);
        // Nodes are read by index here, so the test fixes their order as well as their content:
        // surface, accent, countdown and label at 2 to 5. The size assertion above keeps these
        // indexes in range.
        const auto& surface = doc.Nodes[2];
        EXPECT_EQ(surface.Name, L"Timer Surface");
        EXPECT_EQ(surface.ElementKind, m.surfaceKind);
        expectBox(surface, m.surface);
        EXPECT_EQ(Text(surface, EK::Fill), m.surfaceFill);
        EXPECT_EQ(EffectOf(doc, surface.Id, L"Shadow", FK::ShadowBlur), L"22.000000");
        // The disc must have no corner effect, while the cards use 22. The table entry is wrapped
        // in std::wstring because comparing two wide character pointers with == would compare
        // addresses, not characters.
        EXPECT_EQ(EffectOf(doc, surface.Id, L"Corner", FK::CornerAmount),
                  std::wstring(m.surfaceKind) == L"Ellipse" ? L"<absent>" : L"22.000000");
        const auto& accent = doc.Nodes[3];
        EXPECT_EQ(accent.Name, L"Timer Accent");
        expectBox(accent, m.accent);
        EXPECT_EQ(Text(accent, EK::Fill), m.accentFill);
        const auto& countdown = doc.Nodes[4];
        EXPECT_EQ(countdown.Name, L"Countdown");
        EXPECT_EQ(countdown.ElementKind, L"Countdown Timer");
        expectBox(countdown, m.countdown);
        EXPECT_EQ(Text(countdown, EK::Fill), m.countdownFill);
        // The countdown is not bound to a data field. The document's single field is the label's,
        // so the running time is not offered as text to fill in.
        EXPECT_EQ(countdown.DataFieldId, L"");
        const auto& label = doc.Nodes[5];
        EXPECT_EQ(label.Name, L"Timer Label");
        expectBox(label, m.label);
        EXPECT_EQ(Text(label, EK::Fill), m.labelFill);
        EXPECT_EQ(Text(label, EK::Text), L"SESSION STARTS IN");
        ASSERT_EQ(doc.DataFields.size(), 1u);
        EXPECT_EQ(doc.DataFields[0].Key, L"Label");
        ASSERT_EQ(doc.Animations.size(), 2u);
        EXPECT_EQ(doc.Animations[0].Direction, m.direction) << i;
    }
}

} // namespace

namespace
{

TEST(BuiltInTemplateFamilies, HeadlineSizesFitTheirBoxAndMoveByTheirPlace)
{
    BuiltInCatalog catalog;
    BuildHeadlineSizeTemplates(catalog, {});
    ASSERT_EQ(catalog.size(), 10u);
    // Six of the ten designs, looked up by file stem rather than position, so their order in the
    // catalog does not matter here. The "Plain" rows expect no corner effect and the "Soft" rows
    // do. The horizontal entry direction agrees with the fit anchor: Right goes with BottomRight,
    // and Left goes with BottomLeft, apart from the full-width design, which moves vertically.
    const struct
    {
        const wchar_t* package;
        double x, width, size;
        const wchar_t* corner;
        const wchar_t* sizing;
        const wchar_t* anchor;
        const wchar_t* direction;
    } members[] = {
        {L"Plain-Small", 48, 560, 34, L"<absent>", L"Height", L"BottomLeft", L"Left"},
        {L"Plain-Full-Width", 48, 1824, 42, L"<absent>", L"Height", L"BottomLeft", L"Down"},
        {L"Soft-Small", 48, 640, 36, L"12.000000", L"Height", L"BottomLeft", L"Left"},
        {L"Soft-Centered", 480, 960, 40, L"16.000000", L"Height", L"Bottom", L"Down"},
        {L"Plain-Right", 1132, 740, 36, L"<absent>", L"Height", L"BottomRight", L"Right"},
        {L"Soft-Auto-Width", 48, 720, 40, L"16.000000", L"Both", L"BottomLeft", L"Left"},
    };
    // Counts over all ten designs, not just the six in the table, so a design the table leaves out
    // cannot change its movement unnoticed.
    int downLeft = 0;
    for (const M::Templates::BuiltInMotionTemplateDefinition& d : catalog)
    {
        const M::MotionTemplateDocumentSnapshot& doc = d.Document;
        const auto& box = Named(doc, L"Headline Background");
        const auto contentAnimations = std::count_if(doc.Animations.begin(), doc.Animations.end(),
                                                     [&](const auto& a) { return a.TargetNodeId == doc.Nodes[1].Id; });
        EXPECT_EQ(contentAnimations, 4);
        // Y grows downwards, so a start keyframe with a larger Y than the end one begins below its
        // resting place. The full-width design starts at 944 + 18 = 962 and is counted. Designs
        // that slide in sideways keep the same Y and are not.
        if (EffectOf(doc, box.Id, L"FitToText", FK::FitAnchor) == L"BottomLeft" &&
            doc.Animations[0].StartKeyframe.Y > doc.Animations[0].EndKeyframe.Y)
        {
            ++downLeft;
        }
    }
    // "Plain Full Width" is the only left-anchored design that moves down.
    EXPECT_EQ(downLeft, 1);
    for (const auto& m : members)
    {
        const auto found =
            std::find_if(catalog.begin(), catalog.end(), [&](const auto& d) { return d.FileStem == m.package; });
        ASSERT_NE(found, catalog.end());
        const M::MotionTemplateDocumentSnapshot& doc = found->Document;
        EXPECT_EQ(found->TemplateId, std::wstring(L"orvex-built-in-headline-") + m.package);
        EXPECT_EQ(found->Folder, L"Headlines");
        const auto& box = Named(doc, L"Headline Background");
        EXPECT_EQ(box.X, m.x);
        EXPECT_EQ(box.Y, 944.0);
        EXPECT_EQ(box.Width, m.width);
        // The colour is checked as a brand colour name rather than a fixed value, for the
        // background here and for the text below.
        EXPECT_EQ(Text(box, EK::FillBrandColor), L"Primary");
        EXPECT_EQ(EffectOf(doc, box.Id, L"Corner", FK::CornerAmount), m.corner);
        const auto& text = Named(doc, L"Headline");
        // The text is inset by 24 on both sides, hence x + 24 and width - 48. For the small plain
        // design, 48 and 560 become 72 and 512. The same 24 must appear as the fit padding on the
        // left, or the box and its text would disagree about the margin.
        EXPECT_EQ(text.X, m.x + 24);
        EXPECT_EQ(text.Width, m.width - 48);
        EXPECT_EQ(Text(text, EK::FillBrandColor), L"Primary Text");
        // The background follows the text through the text node's id, so this link has to name a
        // node of the same document. Copying the effect into another design without updating the
        // id would break the fit.
        EXPECT_EQ(EffectOf(doc, box.Id, L"FitToText", FK::FitTarget), text.Id);
        EXPECT_EQ(EffectOf(doc, box.Id, L"FitToText", FK::FitSizing), m.sizing);
        EXPECT_EQ(EffectOf(doc, box.Id, L"FitToText", FK::FitAnchor), m.anchor);
        EXPECT_EQ(EffectOf(doc, box.Id, L"FitToText", FK::FitPaddingLeft), L"24.000000");
        // Effect values are compared as exact strings, so the format counts too: the top padding
        // is written as "16", while the left padding has six decimals.
        EXPECT_EQ(EffectOf(doc, box.Id, L"FitToText", FK::FitPaddingTop), L"16");
        const auto& content = doc.Nodes[1];
        EXPECT_EQ(content.X, m.x);
        EXPECT_EQ(content.Width, m.width);
        const auto& in = doc.Animations[0];
        // Turns the direction into the offset of the first keyframe from the resting place. Left
        // starts 24 to the left, Right 24 to the right, and Down 18 below with no sideways shift.
        // The right-hand design thus starts at X 1132 + 24 = 1156 and Y 944, and the centred one
        // at X 480 and Y 962.
        const double dx = std::wstring(m.direction) == L"Left" ? -24 : std::wstring(m.direction) == L"Right" ? 24 : 0;
        const double dy = std::wstring(m.direction) == L"Down" ? 18 : 0;
        EXPECT_EQ(in.StartKeyframe.X, m.x + dx) << m.package;
        EXPECT_EQ(in.StartKeyframe.Y, 944 + dy) << m.package;
        // The text fades in 0.1 s after the composition; the tall box does not reveal.
        const auto textIn =
            std::find_if(doc.Animations.begin(), doc.Animations.end(),
                         [&](const auto& a) { return a.TargetNodeId == text.Id && a.Storyboard == L"Transition In"; });
        ASSERT_NE(textIn, doc.Animations.end());
        // Compared with a small tolerance because 0.4 has no exact binary form, and a delay
        // reached by adding smaller steps may differ in its last bits.
        EXPECT_NEAR(textIn->DelaySeconds, 0.4, 1e-12);
        EXPECT_EQ(std::count_if(doc.Animations.begin(), doc.Animations.end(),
                                [&](const auto& a) { return a.TargetNodeId == box.Id; }),
                  0);
    }
}

} // namespace

namespace
{

// The numeric counterpart of Text. A missing property gives -1, which no expected font size
// equals, so an absent size shows up as a failed comparison.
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

TEST(BuiltInTemplateFamilies, ProfessionalCaptionsRestyleTheirWhiteCaptionText)
{
    BuiltInCatalog catalog;
    BuildProfessionalCaptionTemplates(catalog, {});
    ASSERT_EQ(catalog.size(), 6u);
    // Four of the six styles, found by id. Each one changes a different part of the shared
    // caption: the plain case, the visible bar, the serif italic at 62 instead of 68, and the
    // continuous pulse.
    const struct
    {
        const wchar_t* key;
        const wchar_t* font;
        double size;
        const wchar_t* style;
        bool bar;
        bool pulse;
    } members[] = {{L"Studio-Pop", L"Arial", 68, L"Normal", false, false},
                   {L"Cobalt-Cut", L"Arial", 68, L"Normal", true, false},
                   {L"Editorial-Serif", L"Georgia", 62, L"Italic", false, false},
                   {L"Creator-Punch", L"Arial", 68, L"Normal", false, true}};
    for (const auto& m : members)
    {
        const auto found =
            std::find_if(catalog.begin(), catalog.end(),
                         [&](const auto& d)
                         { return d.TemplateId == std::wstring(L"orvex-built-in-professional-caption-") + m.key; });
        ASSERT_NE(found, catalog.end());
        EXPECT_EQ(found->FileStem, std::wstring(L"Pro-") + m.key);
        EXPECT_EQ(found->Folder, L"Subtitles");
        EXPECT_EQ(found->LibraryKind, L"Subtitle");
        // The display name has a prefix with a middle dot, written as an escape so that the check
        // does not depend on the encoding of the source file.
        EXPECT_TRUE(found->Name.starts_with(L"Caption \u00B7 "));
        const M::MotionTemplateDocumentSnapshot& doc = found->Document;
        const auto& text = Named(doc, L"Subtitle");
        EXPECT_EQ(Text(text, EK::Font), m.font) << m.key;
        EXPECT_EQ(Number(text, EK::Size), m.size) << m.key;
        EXPECT_EQ(Text(text, EK::Style), m.style) << m.key;
        EXPECT_EQ(Text(text, EK::Fill), L"#FFFFFFFF");
        EXPECT_EQ(text.Y, 880.0);
        // The flag is stored as a Boolean, which neither Text nor Number reads, so the properties
        // are scanned directly. It has to be off for the style's own font, such as Georgia, to
        // stay in place.
        for (const auto& p : text.Properties)
        {
            if (p.Key == EK::ReplaceWithBrandFont)
            {
                EXPECT_FALSE(p.Boolean) << m.key;
            }
        }
        // Restyling must change existing properties, not add more. Since Text and Number stop at
        // the first match, a second entry for the same key would go unseen by the checks above,
        // but it would raise this count.
        EXPECT_EQ(text.Properties.size(), 24u) << m.key;
        // The background node is present in all four designs and is switched by its Visible flag.
        // Removing the node instead of hiding it would make this lookup fail.
        EXPECT_EQ(Named(doc, L"Subtitle Background").Visible, m.bar) << m.key;
        const bool pulsing = std::any_of(doc.Animations.begin(), doc.Animations.end(),
                                         [](const auto& a) { return a.Storyboard == L"Continuous"; });
        EXPECT_EQ(pulsing, m.pulse) << m.key;
        // The selection the subtitle group made survives the finish.
        EXPECT_EQ(doc.SelectedNodeId, text.Id);
    }
}

} // namespace

namespace
{

TEST(BuiltInTemplateFamilies, LowerThirdsVaryOneBarByTheirStyle)
{
    BuiltInCatalog catalog;
    BuildLowerThirdTemplates(catalog, {});
    ASSERT_EQ(catalog.size(), 6u);
    // One row per catalog entry, in order. The numbers depend on each other. The surface bottom
    // stays at 1056: 936 + 120, or 922 + 134 for the taller one. The text starts 22 after the
    // accent, so 24 + 5 + 22 = 51, and 54 when the accent is 8 wide. The text ends 26 before the
    // surface's right edge: 51 + 687 = 738 against 24 + 740 = 764. Changing the accent or surface
    // width means recomputing both text values.
    const struct
    {
        const wchar_t* id;
        double y, w, h;
        const wchar_t* fill;
        const wchar_t* corner;
        const wchar_t* gradientEnd;
        double accent;
        const wchar_t* accentCorner;
        double textX, textWidth, nameSize;
        const wchar_t* nameFill;
        const wchar_t* headlineFill;
    } members[] = {
        {L"orvex-built-in-v1-lower-atlas", 936, 740, 120, L"#F51B2B4B", L"16.000000", L"<absent>", 5, L"14.000000", 51,
         687, 38, L"#FFF8FAFC", L"#FFC7D2E8"},
        {L"orvex-built-in-v1-lower-paperline", 922, 740, 134, L"#F5F5F1E8", L"16.000000", L"#FFFFFFFF", 5, L"14.000000",
         51, 687, 38, L"#FF202127", L"#FF686A73"},
        {L"orvex-built-in-v1-lower-mono-rail", 936, 740, 120, L"#F51A1D24", L"4.000000", L"<absent>", 5, L"<absent>",
         51, 687, 38, L"#FFF8FAFC", L"#FFB8C0CC"},
        {L"orvex-built-in-v1-lower-cobalt-cut", 936, 740, 120, L"#F51B2B4B", L"16.000000", L"<absent>", 8, L"14.000000",
         54, 684, 38, L"#FFF8FAFC", L"#FFC7D2E8"},
        {L"orvex-built-in-v1-lower-warm-editorial", 936, 740, 120, L"#F5212020", L"16.000000", L"#FF302E2D", 5,
         L"14.000000", 51, 687, 38, L"#FFFFFBF8", L"#FFD6CBC5"},
        {L"orvex-built-in-v1-lower-compact-identity", 936, 568, 120, L"#F50E3440", L"16.000000", L"<absent>", 5,
         L"14.000000", 51, 515, 34, L"#FFF0FDFA", L"#FFB6DED9"},
    };
    for (std::size_t i = 0; i < std::size(members); ++i)
    {
        const auto& m = members[i];
        const M::Templates::BuiltInMotionTemplateDefinition& d = catalog[i];
        const M::MotionTemplateDocumentSnapshot& doc = d.Document;
        EXPECT_EQ(d.TemplateId, m.id);
        EXPECT_EQ(d.Folder, L"Lower Thirds");
        const auto& surface = Named(doc, L"Identity Surface");
        EXPECT_EQ(surface.X, 24.0);
        EXPECT_EQ(surface.Y, m.y);
        EXPECT_EQ(surface.Width, m.w);
        EXPECT_EQ(surface.Height, m.h);
        EXPECT_EQ(Text(surface, EK::Fill), m.fill);
        EXPECT_EQ(EffectOf(doc, surface.Id, L"Corner", FK::CornerAmount), m.corner) << i;
        // The sentinel in this column means a flat surface. Only the second and fifth designs
        // expect a gradient.
        EXPECT_EQ(EffectOf(doc, surface.Id, L"Gradient", FK::GradientEndColor), m.gradientEnd) << i;
        EXPECT_EQ(EffectOf(doc, surface.Id, L"Shadow", FK::ShadowBlur), L"20.000000");
        const auto& accent = Named(doc, L"Accent");
        EXPECT_EQ(accent.Width, m.accent);
        EXPECT_EQ(EffectOf(doc, accent.Id, L"Corner", FK::CornerAmount), m.accentCorner) << i;
        const auto& name = Named(doc, L"Name");
        const auto& headline = Named(doc, L"Headline");
        EXPECT_EQ(name.X, m.textX);
        EXPECT_EQ(name.Width, m.textWidth);
        // Both texts hang from the top of the surface, 8 and 66 below it, so they move with it
        // when a design is taller: 936 gives 944 and 1002.
        EXPECT_EQ(name.Y, m.y + 8);
        EXPECT_EQ(headline.Y, m.y + 66);
        EXPECT_EQ(Text(name, EK::Fill), m.nameFill);
        EXPECT_EQ(Text(headline, EK::Fill), m.headlineFill);
        EXPECT_EQ(Text(headline, EK::Text), L"Creative Director");
        ASSERT_EQ(doc.DataFields.size(), 2u);
        EXPECT_EQ(doc.DataFields[0].Key, L"Name");
        // The field's default has to equal the text already in the node, so the design reads the
        // same before and after the field is filled with its default. The next check rules out the
        // two agreeing merely because both are empty.
        EXPECT_EQ(doc.DataFields[0].DefaultValue, Text(name, EK::Text));
        EXPECT_FALSE(doc.DataFields[0].DefaultValue.empty());
        EXPECT_EQ(doc.DataFields[1].Key, L"Headline");
        std::vector<std::wstring> animations;
        for (const auto& a : doc.Animations)
        {
            animations.push_back(a.Storyboard + L"/" + a.PresetId);
        }
        // Joining storyboard and preset into one string lets a single comparison cover the number,
        // order and kind of the animations, and a failure prints the whole list. The two data
        // change entries come after the transitions.
        EXPECT_EQ(animations, (std::vector<std::wstring>{L"Transition In/fly", L"Transition Out/fly",
                                                         L"Data Change In/reveal", L"Data Change In/fade"}));
        const auto& content = doc.Nodes[1];
        EXPECT_EQ(content.Y, m.y);
        EXPECT_EQ(content.Height, m.h);
    }
    // Paperline's texts sit 14 pixels higher with its taller surface.
    EXPECT_EQ(Named(catalog[1].Document, L"Name").Y, 930.0);
    EXPECT_EQ(Named(catalog[1].Document, L"Headline").Y, 988.0);
}

} // namespace

namespace
{

TEST(BuiltInTemplateFamilies, NewsTickersLayTheirBarLabelAndRulesByStyle)
{
    BuiltInCatalog catalog;
    BuildNewsTickerTemplates(catalog, {});
    ASSERT_EQ(catalog.size(), 15u);
    // Eight of the fifteen designs. The row is the one-based place in the catalog, so it is
    // reduced by one when indexing. Label and ticker stay 22 apart: 24 + 222 + 22 = 268, or 24 +
    // 156 + 22 = 202 for the narrow label. Row 14 is mirrored: the ticker runs from 42 to 1652 and
    // the label starts at 1674. The bars at the bottom end at 1056, whether 994 + 62 or 982 + 74.
    const struct
    {
        std::size_t row;
        double barY, barH, labelX, labelW, tickerX, tickerW;
        const wchar_t* barFill;
        const wchar_t* labelFill;
        const wchar_t* tickerFill;
        double ruleY; // 0: no rule
        bool barCorner, labelCorner;
        const wchar_t* labelDefault;
        const wchar_t* direction;
    } members[] = {
        {1, 994, 62, 24, 222, 268, 1610, L"#FF1B2B4B", L"#FF60A5FA", L"#FFF8FAFC", 0, false, false, L"LATEST", L"Down"},
        {2, 994, 62, 24, 222, 268, 1610, L"#FF212020", L"#FFFF8A5B", L"#FFFFFBF8", 0, false, false, L"BREAKING",
         L"Down"},
        {3, 982, 74, 24, 222, 268, 1610, L"#FF172A22", L"#FFF1B84B", L"#FFFFFCF3", 982, false, false, L"LATEST",
         L"Down"},
        {4, 994, 62, 24, 222, 268, 1610, L"#FF0E3440", L"#FF2DD4BF", L"#FFF0FDFA", 0, true, true, L"LATEST", L"Down"},
        {5, 994, 62, 24, 156, 202, 1676, L"#FF1A1D24", L"#FF57D6C7", L"#FFF8FAFC", 1053, false, false, L"LATEST",
         L"Down"},
        {7, 994, 62, 24, 222, 268, 1610, L"#B01A1D24", L"#FF57D6C7", L"#FFF8FAFC", 0, true, false, L"LATEST", L"Down"},
        {8, 24, 62, 24, 222, 268, 1610, L"#FF1B2B4B", L"#FF60A5FA", L"#FFF8FAFC", 0, false, false, L"LATEST", L"Up"},
        {14, 994, 62, 1674, 222, 42, 1610, L"#FF1A1D24", L"#FF57D6C7", L"#FFF8FAFC", 0, false, false, L"LATEST",
         L"Down"},
    };
    for (const auto& m : members)
    {
        const M::MotionTemplateDocumentSnapshot& doc = catalog[m.row - 1].Document;
        EXPECT_EQ(catalog[m.row - 1].Folder, L"Tickers");
        const auto& bar = Named(doc, L"Ticker Surface");
        EXPECT_EQ(bar.Y, m.barY) << m.row;
        EXPECT_EQ(bar.Height, m.barH);
        EXPECT_EQ(bar.Width, 1872.0);
        EXPECT_EQ(Text(bar, EK::Fill), m.barFill) << m.row;
        // Only the presence of a corner effect is compared, not its amount, so a different radius
        // passes. Row 7 shows why the bar and label have separate flags: its bar is rounded and
        // its label is not.
        EXPECT_EQ(EffectOf(doc, bar.Id, L"Corner", FK::CornerAmount) != L"<absent>", m.barCorner) << m.row;
        const auto& box = Named(doc, L"Label Surface");
        EXPECT_EQ(box.X, m.labelX);
        EXPECT_EQ(box.Width, m.labelW);
        EXPECT_EQ(Text(box, EK::Fill), m.labelFill);
        EXPECT_EQ(EffectOf(doc, box.Id, L"Corner", FK::CornerAmount) != L"<absent>", m.labelCorner) << m.row;
        // Searched by hand instead of through Named, because most of these designs have no rule
        // and Named reports a missing node as a failure. Where there is one, it takes the label's
        // colour and lies on the bar's top edge (row 3, 982) or 3 above its bottom edge (row 5,
        // 1053 against 1056).
        const auto rule =
            std::find_if(doc.Nodes.begin(), doc.Nodes.end(), [](const auto& n) { return n.Name == L"Accent Rule"; });
        EXPECT_EQ(rule != doc.Nodes.end(), m.ruleY != 0) << m.row;
        if (rule != doc.Nodes.end())
        {
            EXPECT_EQ(rule->Y, m.ruleY);
            EXPECT_EQ(Text(*rule, EK::Fill), m.labelFill);
        }
        const auto& label = Named(doc, L"Label");
        EXPECT_EQ(label.X, m.labelX + 14);
        EXPECT_EQ(label.Y, m.barY + 4);
        // The text in the node is the same in all the rows checked, even for the design whose
        // field default is "BREAKING". That difference is held only in the data field, which is
        // tested separately below.
        EXPECT_EQ(Text(label, EK::Text), L"LATEST");
        const auto& ticker = Named(doc, L"Ticker Text");
        EXPECT_EQ(ticker.ElementKind, L"Ticker");
        EXPECT_EQ(ticker.X, m.tickerX) << m.row;
        EXPECT_EQ(ticker.Width, m.tickerW);
        // The ticker is 10 shorter than its bar, giving 52 in a bar of 62 and 64 in the bar of 74.
        EXPECT_EQ(ticker.Height, m.barH - 10);
        EXPECT_EQ(Text(ticker, EK::Fill), m.tickerFill);
        EXPECT_EQ(Text(ticker, EK::Text), L"Welcome to the live broadcast  \u2022  The latest headlines, scores and "
                                          L"updates  \u2022  Stay with us");
        ASSERT_EQ(doc.DataFields.size(), 2u);
        EXPECT_EQ(doc.DataFields[0].DefaultValue, m.labelDefault) << m.row;
        EXPECT_EQ(doc.DataFields[1].Key, L"TickerText");
        EXPECT_EQ(doc.Animations[0].Direction, m.direction) << m.row;
        EXPECT_EQ(doc.Nodes.back().Name, L"Ticker Text");
    }
    // Only the glass design keeps a translucent bar.
    EXPECT_EQ(std::count_if(catalog.begin(), catalog.end(),
                            [](const auto& d)
                            { return Text(Named(d.Document, L"Ticker Surface"), EK::Fill).starts_with(L"#B0"); }),
              1);
}

} // namespace

namespace
{

TEST(BuiltInTemplateFamilies, CrawlTickersTakeTheirBoxesDecorationsAndDirections)
{
    BuiltInCatalog catalog;
    BuildCrawlTickerTemplates(catalog, {});
    ASSERT_EQ(catalog.size(), 16u);
    // The directions and the decorations below are matched to the catalog by index, sixteen
    // entries each. The fatal size check above keeps both lists in range, so a new design needs an
    // entry in each list at the same position.
    const std::vector<std::wstring> directions = {L"Down", L"Up",   L"Down", L"Left", L"Down", L"Left",
                                                  L"Up",   L"Left", L"Down", L"Left", L"Down", L"Left",
                                                  L"Down", L"Left", L"Down", L"Up"};
    const std::vector<std::wstring> decorations = {L"",         L"",           L"Detached Rule", L"Baseline", L"", L"",
                                                   L"",         L"Baseline",   L"Index Tick",    L"",         L"", L"",
                                                   L"Baseline", L"Index Tick", L"Detached Rule", L""};
    for (std::size_t i = 0; i < catalog.size(); ++i)
    {
        const M::MotionTemplateDocumentSnapshot& doc = catalog[i].Document;
        EXPECT_EQ(doc.Animations[0].Direction, directions[i]) << i;
        std::vector<std::wstring> names;
        // Starts at 2 to skip the two leading layers and collect just the visible elements.
        for (std::size_t n = 2; n < doc.Nodes.size(); ++n)
        {
            names.push_back(doc.Nodes[n].Name);
        }
        std::vector<std::wstring> expected = {L"Crawl Background", L"Label Background"};
        // The ticks come as five nodes with one shared name, the other decorations as a single
        // node, and an empty entry means none. The decorations have to sit between the two
        // backgrounds and the two texts, so a design with ticks expects 2 + 5 + 2 = 9 names in
        // exactly that order.
        const int count = decorations[i] == L"Index Tick" ? 5 : decorations[i].empty() ? 0 : 1;
        for (int k = 0; k < count; ++k)
        {
            expected.push_back(decorations[i]);
        }
        expected.insert(expected.end(), {L"Label", L"Ticker Text"});
        EXPECT_EQ(names, expected) << i;
        // The crawl keeps the palette's translucent surface.
        EXPECT_TRUE(Text(Named(doc, L"Crawl Background"), EK::Fill).starts_with(L"#F5")) << i;
    }
    // Header Capsule: a capsule crawl and label, flying up from the top.
    const M::MotionTemplateDocumentSnapshot& capsule = catalog[1].Document;
    const auto& crawl = Named(capsule, L"Crawl Background");
    EXPECT_EQ(crawl.Y, 90.0);
    EXPECT_EQ(crawl.Height, 84.0);
    // The radius is half the crawl's height, 84 / 2 = 42, which makes the ends fully round. A
    // change to the height needs a matching change here.
    EXPECT_EQ(EffectOf(capsule, crawl.Id, L"Corner", FK::CornerAmount), L"42.000000");
    EXPECT_EQ(EffectOf(capsule, Named(capsule, L"Label Background").Id, L"Corner", FK::CornerAmount), L"42.000000");
    EXPECT_EQ(Text(crawl, EK::Fill), L"#F50E3440");
    const auto& label = Named(capsule, L"Label");
    EXPECT_EQ(label.X, 88.0);
    EXPECT_EQ(label.Y, 32.0);
    EXPECT_EQ(label.Width, 328.0);
    EXPECT_EQ(label.Height, 38.0);
    EXPECT_EQ(Text(Named(capsule, L"Ticker Text"), EK::Text),
              L"Stories that connect us  \u2022  News, ideas and voices from around the world");
    EXPECT_EQ(Text(Named(capsule, L"Ticker Text"), EK::Fill), L"#FFF0FDFA");
    // Metro Line's five ticks run left to right above its crawl.
    const M::MotionTemplateDocumentSnapshot& metro = catalog[8].Document;
    std::vector<double> ticks;
    for (const auto& n : metro.Nodes)
    {
        if (n.Name == L"Index Tick")
        {
            ticks.push_back(n.X);
            EXPECT_EQ(n.Y, 940.0);
            EXPECT_EQ(Text(n, EK::Fill), L"#FFF1B84B");
        }
    }
    // Comparing the whole list checks the count, the order and the even step of 30 from 120 to 240
    // at once.
    EXPECT_EQ(ticks, (std::vector<double>{120, 150, 180, 210, 240}));
    // Square designs carry no corner effects.
    EXPECT_EQ(
        EffectOf(catalog[2].Document, Named(catalog[2].Document, L"Crawl Background").Id, L"Corner", FK::CornerAmount),
        L"<absent>");
    // The content layer spans every element: Studio Sash's label box stands above its crawl.
    const auto& sash = catalog[2].Document.Nodes[1];
    // The layer's edges come out at 24 + 1872 = 1896 and 898 + 158 = 1056. Measuring the crawl
    // alone would put the top edge too low and leave the label box outside the layer.
    EXPECT_EQ(sash.X, 24.0);
    EXPECT_EQ(sash.Y, 898.0);
    EXPECT_EQ(sash.Width, 1872.0);
    EXPECT_EQ(sash.Height, 158.0);
}

} // namespace

namespace
{

TEST(BuiltInTemplateFamilies, SubtitleStylesTakeTheirSwitchesAndOutlineFromTheirKey)
{
    BuiltInCatalog catalog;
    BuildSubtitleStyleTemplates(catalog, {});
    ASSERT_EQ(catalog.size(), 25u);
    // Checking the first and last ids, together with the count, pins both ends of the catalog
    // order. The lists gathered below depend on that order too.
    EXPECT_EQ(catalog.front().TemplateId, L"orvex-built-in-subtitle-Caption-Clean");
    EXPECT_EQ(catalog.back().TemplateId, L"orvex-built-in-subtitle-Topline-Highlight");
    // The three lists collect file stems while the loop walks the catalog and are compared whole
    // afterwards. That proves which styles have a trait and also that no other style has it.
    std::vector<std::wstring> outlined;
    std::vector<std::wstring> atTop;
    std::vector<std::wstring> transparentHighlight;
    for (const M::Templates::BuiltInMotionTemplateDefinition& d : catalog)
    {
        EXPECT_EQ(d.Folder, L"Subtitles");
        EXPECT_EQ(d.LibraryKind, L"Subtitle");
        EXPECT_EQ(d.TemplateId, L"orvex-built-in-subtitle-" + d.FileStem);
        const M::MotionTemplateDocumentSnapshot& doc = d.Document;
        const auto& highlight = Named(doc, L"Highlight");
        // An outlined style is recognised by its dashed stroke. A style with no stroke effect
        // gives the sentinel and is left out.
        if (EffectOf(doc, highlight.Id, L"Stroke", FK::StrokeStyle) == L"Dashes")
        {
            outlined.push_back(d.FileStem);
        }
        if (Named(doc, L"Subtitle").Y == 60.0)
        {
            atTop.push_back(d.FileStem);
        }
        // The five clear styles colour only the words: no plate, no box, no outline.
        const struct
        {
            const wchar_t* key;
            const wchar_t* fill;
        } clear[] = {{L"Word-Color", L"#FFFFD54A"},
                     {L"Line-Color", L"#FF79E4D3"},
                     {L"Progress-Clear", L"#FF77DEC5"},
                     {L"Word-Fade-Color", L"#FFFFC46C"},
                     {L"Phrase-Fade-Clear", L"#FFD7AEFA"}};
        for (const auto& c : clear)
        {
            if (d.FileStem == c.key)
            {
                // Records that this clear style was actually met. The checks beside it run only
                // when a key matches, so a renamed or dropped style would skip them silently if
                // the list were not compared after the loop.
                transparentHighlight.push_back(d.FileStem);
                EXPECT_EQ(EffectOf(doc, highlight.Id, L"Fill", FK::Color), c.fill);
                EXPECT_FALSE(Named(doc, L"Subtitle Background").Visible);
                EXPECT_EQ(EffectOf(doc, highlight.Id, L"Bounding", FK::Color), L"<absent>");
                EXPECT_EQ(EffectOf(doc, highlight.Id, L"Stroke", FK::Color), L"<absent>");
            }
        }
    }
    EXPECT_EQ(outlined, (std::vector<std::wstring>{L"Word-Outline", L"Word-Outline-Clear"}));
    EXPECT_EQ(atTop, (std::vector<std::wstring>{L"Caption-Topline", L"Topline-Highlight"}));
    EXPECT_EQ(transparentHighlight, (std::vector<std::wstring>{L"Word-Color", L"Line-Color", L"Progress-Clear",
                                                               L"Word-Fade-Color", L"Phrase-Fade-Clear"}));
    // Word Amber: named without a prefix, a rounded plate and a boxed word highlight.
    const M::Templates::BuiltInMotionTemplateDefinition& amber = catalog[5];
    EXPECT_EQ(amber.Name, L"Word Amber");
    const auto& plate = Named(amber.Document, L"Subtitle Background");
    EXPECT_TRUE(plate.Visible);
    EXPECT_EQ(Text(plate, EK::Fill), L"#E518202C");
    EXPECT_EQ(EffectOf(amber.Document, plate.Id, L"Corner", FK::CornerAmount), L"16.000000");
    const auto& mark = Named(amber.Document, L"Highlight");
    EXPECT_EQ(Text(mark, EK::SubtitleHighlightMode), L"Word");
    // The box behind the highlighted word and the word itself are separate effects on one node: an
    // amber bounding colour and a dark fill. In the clear word style the same amber is the fill
    // and there is no bounding effect, so swapping the two effects would turn one style into the
    // other.
    EXPECT_EQ(EffectOf(amber.Document, mark.Id, L"Bounding", FK::Color), L"#FFFFD54A");
    EXPECT_EQ(EffectOf(amber.Document, mark.Id, L"Fill", FK::Color), L"#FF111827");
}

} // namespace
