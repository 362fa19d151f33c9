/*
 * Checks the built-in guest information motion templates with GoogleTest. Each test builds a fresh
 * catalog through Guests, picks a definition by position or with ById, then reads its document
 * through Named, Number, Text and CornerOf. The tests cover catalog order, stretched geometry,
 * corner amounts under another locale, layout differences and default texts. No catalog is shared
 * between tests, but the lookups hand out references and pointers into one, so the catalog must
 * stay in scope while a result is in use.
 */
#include "runtime/motion/templates/TemplateFamilies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

namespace M = Orvex::Native::Motion;
using namespace Orvex::Native::Motion::Templates::Detail;
using EK = M::MotionTemplateElementPropertyKey;
using FK = M::MotionTemplateEffectPropertyKey;

// Converts one wide character to one char without any encoding step, which suits the plain ASCII
// ids and element names used as trace text here.
std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// Returns a reference into the catalog rather than a copy, so callers keep the catalog in a local
// variable.
const M::Templates::BuiltInMotionTemplateDefinition& ById(const BuiltInCatalog& catalog, std::wstring_view id)
{
    const auto found = std::find_if(catalog.begin(), catalog.end(), [id](const auto& d) { return d.TemplateId == id; });
    EXPECT_NE(found, catalog.end()) << Narrow(std::wstring(id));
    return *found;
}

// Gives the first node with this name, or null if there is none. Some tests rely on the null to
// prove that an element is absent.
const M::MotionTemplateDocumentNodeRecord* Named(const M::MotionTemplateDocumentSnapshot& d, std::wstring_view name)
{
    const auto found = std::find_if(d.Nodes.begin(), d.Nodes.end(), [name](const auto& n) { return n.Name == name; });
    return found == d.Nodes.end() ? nullptr : &*found;
}

// Reads the first property with this key. NAN stands for a missing one: it compares unequal to
// everything, itself included, so a missing property fails EXPECT_EQ and EXPECT_NEAR alike.
double Number(const M::MotionTemplateDocumentNodeRecord& node, EK key)
{
    for (const auto& p : node.Properties)
    {
        if (p.Key == key)
        {
            return p.Number;
        }
    }
    return NAN;
}

// The marker for a missing property keeps it distinct from a property that is present with empty
// text.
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

// Returns the amount as stored text, so comparisons cover the exact digits and the decimal
// separator. A node without a Corner effect yields a marker instead of an empty string.
std::wstring CornerOf(const M::MotionTemplateDocumentSnapshot& d, const std::wstring& node)
{
    for (const auto& e : d.Effects)
    {
        if (e.NodeId == node && e.Kind == L"Corner")
        {
            std::wstring amount;
            for (const auto& p : e.Properties)
            {
                if (p.Key == FK::CornerAmount || p.Key == FK::Corner1Amount || p.Key == FK::Corner2Amount ||
                    p.Key == FK::Corner3Amount || p.Key == FK::Corner4Amount)
                {
                    // The empty check lets the first amount through; each later one must then
                    // match the one before it.
                    EXPECT_TRUE(amount.empty() || amount == p.Text) << "the five amounts differ";
                    amount = p.Text;
                }
            }
            return amount;
        }
    }
    return L"<none>";
}

BuiltInCatalog Guests()
{
    BuiltInCatalog catalog;
    BuildGuestInformationTemplates(catalog, {});
    return catalog;
}

TEST(BuiltInTemplateFamilies, GuestInformationListsEveryDesignFullThenNameOnly)
{
    const BuiltInCatalog catalog = Guests();
    ASSERT_EQ(catalog.size(), 50u);
    EXPECT_EQ(catalog[0].TemplateId, L"orvex-built-in-guest-Fuchsia-Stack");
    EXPECT_EQ(catalog[1].TemplateId, L"orvex-built-in-guest-Fuchsia-Stack-Name-Only");
    EXPECT_EQ(catalog[1].FileStem, L"Fuchsia-Stack-Name-Only");
    EXPECT_EQ(catalog[1].Name, L"Fuchsia Stack - Name Only");
    EXPECT_EQ(catalog[49].TemplateId, L"orvex-built-in-guest-Mono-Signature-Name-Only");
    for (std::size_t i = 0; i < catalog.size(); ++i)
    {
        const auto& d = catalog[i];
        SCOPED_TRACE(Narrow(d.TemplateId));
        EXPECT_EQ(d.Folder, L"Guest Information");
        EXPECT_EQ(d.LibraryKind, L"Motion Graphic");
        // Directions repeat down the table; both versions of a design share it.
        constexpr const wchar_t* kDirections[] = {L"Left", L"Down", L"Right"};
        // The direction is read from the first animation of the entrance storyboard, and the end
        // check below has to come before the dereference.
        const auto in = std::find_if(d.Document.Animations.begin(), d.Document.Animations.end(),
                                     [](const auto& a) { return a.Storyboard == L"Transition In"; });
        ASSERT_NE(in, d.Document.Animations.end());
        // Full and name-only versions sit side by side, so i / 2 is the design number: entries 0
        // and 1 give Left, 2 and 3 Down, 4 and 5 Right, and 6 starts again at Left.
        EXPECT_EQ(in->Direction, kDirections[(i / 2) % 3]);
        const bool full = i % 2 == 0;
        EXPECT_EQ(d.Document.DataFields.size(), full ? 2u : 1u);
        EXPECT_EQ(Named(d.Document, L"Title") != nullptr, full);
        std::size_t dataChanges = 0;
        for (const auto& a : d.Document.Animations)
        {
            dataChanges += a.Storyboard == L"Data Change In" ? 1 : 0;
        }
        EXPECT_EQ(dataChanges, full ? 2u : 1u);
    }
}

// The worked result of the pill layout, stretched by 2.5 and 30/19 about (24, 1056).
TEST(BuiltInTemplateFamilies, GuestInformationStretchesGeometrySizesAndCorners)
{
    const BuiltInCatalog catalog = Guests();
    const auto& pill = ById(catalog, L"orvex-built-in-guest-Fuchsia-Pill").Document;
    // Size is NAN for the surfaces, which marks rows whose text size is not checked.
    struct Expected
    {
        const wchar_t* Name;
        double X, Y, Width, Height, Size;
        const wchar_t* Corner;
    };
    // Heights scale by 30/19 and y is measured from 1056. The name surface is 44 high before
    // stretching, giving 69.4737, and its top is 76 above 1056, giving 1056 - 76 * 30/19 = 936.
    // Widths scale by 2.5, so 288 becomes 720. Corners and text sizes follow the vertical factor:
    // 22 becomes 34.736842 and 27 becomes 42.6316.
    const Expected expected[] = {
        {L"Name Surface", 24, 936, 720, 69.4737, NAN, L"34.736842"},
        {L"Title Surface", 24, 1010.21, 590.4, 45.7895, NAN, L"18.947368"},
        {L"Name", 61.5, 937.579, 645, 66.3158, 42.6316, L"<none>"},
        {L"Title", 49, 1008.63, 540.4, 45.7895, 25.2632, L"<none>"},
    };
    for (const Expected& e : expected)
    {
        SCOPED_TRACE(Narrow(e.Name));
        const auto* node = Named(pill, e.Name);
        ASSERT_NE(node, nullptr);
        EXPECT_NEAR(node->X, e.X, 0.01);
        EXPECT_NEAR(node->Y, e.Y, 0.01);
        EXPECT_NEAR(node->Width, e.Width, 0.01);
        EXPECT_NEAR(node->Height, e.Height, 0.01);
        // Geometry is held both in the node's fields and in its properties. The comparison is
        // exact, so a change that stretches only one of the two fails here.
        EXPECT_EQ(Number(*node, EK::X), node->X);
        EXPECT_EQ(Number(*node, EK::Y), node->Y);
        EXPECT_EQ(Number(*node, EK::Width), node->Width);
        EXPECT_EQ(Number(*node, EK::Height), node->Height);
        if (!std::isnan(e.Size))
        {
            EXPECT_NEAR(Number(*node, EK::Size), e.Size, 0.001);
        }
        EXPECT_EQ(CornerOf(pill, node->Id), e.Corner);
    }
    // The stretch factor is exactly 30 / 19.
    EXPECT_EQ(Named(pill, L"Name Surface")->Height, 44 * (30.0 / 19.0));
}

// The corner amounts are read back and rewritten as text; the process locale, changed
// only in a process of its own, must not touch them.
void StretchCornersUnderADecimalCommaLocale()
{
    // The locale has to change before the catalog is built, because the corner text is produced
    // during the build. Exit code 2 tells an unavailable locale apart from a wrong corner, which
    // gives 1.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr)
    {
        std::exit(2);
    }
    const BuiltInCatalog catalog = Guests();
    const auto& pill = ById(catalog, L"orvex-built-in-guest-Fuchsia-Pill").Document;
    // EXPECT_EXIT needs the statement to end the process, so the result leaves as an exit code
    // instead of a return.
    std::exit(CornerOf(pill, Named(pill, L"Name Surface")->Id) == L"34.736842" ? 0 : 1);
}

TEST(BuiltInTemplateFamilies, GuestInformationCornersIgnoreTheProcessLocale)
{
    // This style runs the test binary again for the child process instead of continuing from a
    // bare fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(StretchCornersUnderADecimalCommaLocale(), testing::ExitedWithCode(0), "");
}

TEST(BuiltInTemplateFamilies, GuestInformationShapesEachLayout)
{
    const BuiltInCatalog catalog = Guests();
    // Expected values are written as unstretched sizes times the factors where that shows their
    // origin. For the Pink Tab title, 276 * 0.6 = 165.6, less 20 for an inset of 10 on both sides,
    // is 145.6, and times 2.5 that makes 364.
    struct Case
    {
        const wchar_t* Id;
        const wchar_t* Element;
        double X, Y, Width, Height;
    };
    const Case cases[] = {
        // A full plate is 120 high with its bottom at 1056; the rail's accent is 10 wide.
        {L"orvex-built-in-guest-Midnight-Rail", L"Nameplate", 24, 936, 720, 120},
        {L"orvex-built-in-guest-Midnight-Rail", L"Side Accent", 24, 936, 10, 120},
        // Name-only plates keep plate and accent, 44 high; the underline stays at 1053.
        {L"orvex-built-in-guest-Slate-Underline-Name-Only", L"Nameplate", 24, 1056 - 44 * 30.0 / 19.0, 795,
         44 * 30.0 / 19.0},
        {L"orvex-built-in-guest-Slate-Underline-Name-Only", L"Accent Rule", 24, 1051.263, 795, 3 * 30.0 / 19.0},
        // The rule runs along the plate's top edge.
        {L"orvex-built-in-guest-Amber-Rule", L"Accent Rule", 24, 936, 750, 3 * 30.0 / 19.0},
        // The offset title surface starts 12 further right, 30 after stretching.
        {L"orvex-built-in-guest-Teal-Offset", L"Title Surface", 54, 1010.21, 294 * 0.82 * 2.5, 45.7895},
        {L"orvex-built-in-guest-Teal-Offset", L"Name Surface", 24, 936, 735, 69.4737},
        // Stack and tab titles take 0.73 and 0.6 of the name width.
        {L"orvex-built-in-guest-Fuchsia-Stack", L"Title Surface", 24, 1010.21, 282 * 0.73 * 2.5, 45.7895},
        {L"orvex-built-in-guest-Pink-Tab", L"Title", 24 + 10 * 2.5, 1008.63, (276 * 0.6 - 20) * 2.5, 45.7895},
        {L"orvex-built-in-guest-Blue-Edge", L"Title", 49, 1008.63, (318 - 38) * 2.5, 45.7895},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Narrow(c.Id) + " " + Narrow(c.Element));
        const auto* node = Named(ById(catalog, c.Id).Document, c.Element);
        ASSERT_NE(node, nullptr);
        EXPECT_NEAR(node->X, c.X, 0.01);
        EXPECT_NEAR(node->Y, c.Y, 0.01);
        EXPECT_NEAR(node->Width, c.Width, 0.01);
        EXPECT_NEAR(node->Height, c.Height, 0.01);
    }
    // Name-only surface layouts have no title surface; plates have no name surface.
    EXPECT_EQ(Named(ById(catalog, L"orvex-built-in-guest-Fuchsia-Pill-Name-Only").Document, L"Title Surface"), nullptr);
    EXPECT_EQ(Named(ById(catalog, L"orvex-built-in-guest-Paper-Rail").Document, L"Name Surface"), nullptr);
}

TEST(BuiltInTemplateFamilies, GuestInformationPressDesignsShowTheCapitalisedNameAndAHandle)
{
    const BuiltInCatalog catalog = Guests();
    const std::wstring pressName =
        Text(*Named(ById(catalog, L"orvex-built-in-guest-Press-Identity").Document, L"Name"), EK::Text);
    const std::wstring firstName =
        Text(*Named(ById(catalog, L"orvex-built-in-guest-Blue-Edge").Document, L"Name"), EK::Text);
    // The two reference names must differ, or the loop below could not tell press designs from the
    // others.
    EXPECT_NE(pressName, firstName);
    // Steps over the name-only entries at odd positions, which have no Title node to read.
    for (std::size_t i = 0; i < catalog.size(); i += 2)
    {
        const auto& d = catalog[i].Document;
        SCOPED_TRACE(Narrow(catalog[i].TemplateId));
        const bool press = catalog[i].TemplateId == L"orvex-built-in-guest-Press-Identity" ||
                           catalog[i].TemplateId == L"orvex-built-in-guest-Cobalt-Stack" ||
                           catalog[i].TemplateId == L"orvex-built-in-guest-White-Press";
        const std::wstring name = Text(*Named(d, L"Name"), EK::Text);
        const std::wstring title = Text(*Named(d, L"Title"), EK::Text);
        EXPECT_EQ(name, press ? pressName : firstName);
        // Works in both directions: other designs must show this exact title, and press designs
        // must not.
        EXPECT_EQ(title == L"Guest speaker", !press);
        if (press)
        {
            EXPECT_EQ(title.front(), L'@');
        }
        // The bound fields default to what the texts show.
        ASSERT_EQ(d.DataFields.size(), 2u);
        // Field order matters as well as content, with Name first and Title second.
        EXPECT_EQ(d.DataFields[0].Key, L"Name");
        EXPECT_EQ(d.DataFields[0].DefaultValue, name);
        EXPECT_EQ(d.DataFields[1].Key, L"Title");
        EXPECT_EQ(d.DataFields[1].DefaultValue, title);
    }
}

} // namespace
