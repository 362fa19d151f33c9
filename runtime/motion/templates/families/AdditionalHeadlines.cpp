// Four hand-laid headline cards with their own colours: a paper card with an index
// block, a statement between two brackets, a bulletin over an offset block and a column
// at the right edge. Finish derives their motion from the direction each one sets.

#include "runtime/motion/templates/TemplateBuilder.h"
#include "runtime/motion/templates/TemplateFamilies.h"

#include <string>
#include <utility>

namespace Orvex::Native::Motion::Templates::Detail
{

namespace
{

// Lays out each headline card in its own function with fixed coordinates, and appends the four
// results to the catalog in a set order. Every function follows the same path: add shapes and
// texts, give them brand roles through BrandFill, bind the texts to fields, set MotionDirection
// and call Finish last. SecondaryShape covers the common case of an opaque rectangle in the
// Secondary role and returns its id for callers that need it. The cards share no state, since each
// has its own builder.
std::wstring SecondaryShape(TemplateBuilder& b, std::wstring name, double x, double y, double width, double height,
                            std::wstring fill)
{
    const std::wstring id = b.Rectangle(std::move(name), x, y, width, height, std::move(fill), 0, 100);
    b.BrandFill(id, L"Secondary");
    return id;
}

// The index block starts at the paper's own upper left corner, and the headline, rule and context
// line up on a shared left edge at 152. Moving the paper means moving all of them, as no position
// is derived from another.
BuiltInMotionTemplateDefinition MarginManifesto(const MotionTemplateAuthoringRenderSettings& settings)
{
    TemplateBuilder b(L"Headlines", L"Margin-Manifesto", L"orvex-built-in-headline-Margin-Manifesto",
                      L"Margin Manifesto", settings);
    const std::wstring paper = b.Rectangle(L"Editorial Paper", 96, 180, 1180, 650, L"#FFF1EEE6", 0, 100);
    SecondaryShape(b, L"Index Block", 96, 180, 168, 94, L"#FFDB462F");
    // The label box is inset 18 from both sides of the 168 wide index block, which keeps the
    // centred text in its middle.
    const std::wstring section =
        b.Text(L"Section", 114, 194, 132, 62, L"IN FOCUS", 22, L"#FFFFFFFF", L"Bold", L"Center", L"Middle", L"Text");
    const std::wstring headline = b.Text(L"Headline", 152, 310, 1050, 320, L"The stories\nthat shape tomorrow", 102,
                                         L"#FF202127", L"Bold", L"Left", L"Top", L"Text");
    // The rule has the headline's dark colour but the Secondary role, so for branding it belongs
    // with the index block and not with the text.
    SecondaryShape(b, L"Fine Rule", 152, 687, 1040, 2, L"#FF202127");
    const std::wstring context = b.Text(L"Context", 152, 714, 1030, 70, L"A closer look at a changing world", 30,
                                        L"#FF57534E", L"SemiBold", L"Left", L"Middle", L"Text");
    b.BrandFill(paper, L"Primary");
    b.BrandFill(headline, L"Primary Text");
    b.BrandFill(context, L"Primary Text");
    // The section label sits on the index block, so it takes the text role that pairs with
    // Secondary; the other texts lie on the paper and pair with Primary.
    b.BrandFill(section, L"Secondary Text");
    b.Bind(section, L"Label", L"Section", L"IN FOCUS", L"Text", L"Text");
    // The default repeats the drawn headline, line break included, so a change to one literal has
    // to be made in both.
    b.Bind(headline, L"Headline", L"Headline", L"The stories\nthat shape tomorrow", L"Text", L"Text");
    b.Bind(context, L"Subtitle", L"Context", L"A closer look at a changing world", L"Text", L"Text");
    // Has to be set before Finish, which reads it.
    b.MotionDirection = L"Left";
    return b.Finish();
}

// Everything is centred on x 960: the surface runs from 240 to 1680, the headline box from 302 to
// 1618 and the section box from 420 to 1500. The bracket stems stand directly against the
// surface's sides and reach 30 beyond it above and below.
BuiltInMotionTemplateDefinition FocusBrackets(const MotionTemplateAuthoringRenderSettings& settings)
{
    TemplateBuilder b(L"Headlines", L"Focus-Brackets", L"orvex-built-in-headline-Focus-Brackets", L"Focus Brackets",
                      settings);
    b.BrandFill(b.Rectangle(L"Statement Surface", 240, 340, 1440, 380, L"#FF111827", 0, 75), L"Primary");
    constexpr const wchar_t* kLime = L"#FFB7F34A";
    // Both brackets open towards the surface: the right one's cap and foot end flush
    // with its stem.
    for (const double stem : {216.0, 1680.0})
    {
        // The left arm starts at its stem, at 216. The right one starts at 1680 - 78 = 1602 and,
        // being 102 wide, ends at 1704, the outer edge of the 24 wide stem. The exact comparison
        // holds because stem comes from the same literal.
        const double arm = stem == 216.0 ? stem : stem - 78;
        SecondaryShape(b, L"Bracket Stem", stem, 310, 24, 440, kLime);
        SecondaryShape(b, L"Bracket Cap", arm, 310, 102, 12, kLime);
        // The foot's top at 738 plus its height of 12 gives 750, where the stem that starts at 310
        // also ends.
        SecondaryShape(b, L"Bracket Foot", arm, 738, 102, 12, kLime);
    }
    const std::wstring headline = b.Text(L"Headline", 302, 398, 1316, 210, L"Make room for\na different perspective",
                                         82, L"#FFFFFFFF", L"Bold", L"Center", L"Middle", L"Text");
    const std::wstring section =
        b.Text(L"Section", 420, 638, 1080, 44, L"THE BIG PICTURE", 26, kLime, L"Bold", L"Center", L"Middle", L"Text");
    b.BrandFill(headline, L"Primary Text");
    // The section label is drawn in the brackets' lime but has a text role because it sits on the
    // Primary surface, so branding can give it a different colour from the brackets.
    b.BrandFill(section, L"Primary Text");
    b.Bind(headline, L"Headline", L"Headline", L"Make room for\na different perspective", L"Text", L"Text");
    b.Bind(section, L"Label", L"Section", L"THE BIG PICTURE", L"Text", L"Text");
    b.MotionDirection = L"Down";
    return b.Finish();
}

BuiltInMotionTemplateDefinition OffsetBulletin(const MotionTemplateAuthoringRenderSettings& settings)
{
    TemplateBuilder b(L"Headlines", L"Offset-Bulletin", L"orvex-built-in-headline-Offset-Bulletin", L"Offset Bulletin",
                      settings);
    // The accent has the surface's size, moved 60 right and 64 down, and is added first so that
    // the surface covers it except for a strip along the right and lower sides. A change to the
    // surface's size has to be repeated here.
    SecondaryShape(b, L"Offset Accent", 170, 758, 1490, 232, L"#FFF5A24B");
    const std::wstring surface = b.Rectangle(L"Bulletin Surface", 110, 694, 1490, 232, L"#FF282139", 0, 100);
    b.Corner(surface, 16);
    const std::wstring chip = b.Rectangle(L"Section Chip", 110, 618, 280, 62, L"#FFF5A24B", 0, 100);
    // Half the chip's height of 62, which turns it into a pill.
    b.Corner(chip, 31);
    const std::wstring section =
        b.Text(L"Section", 132, 628, 236, 42, L"DEVELOPING", 24, L"#FF282139", L"Bold", L"Center", L"Middle", L"Text");
    const std::wstring headline = b.Text(L"Headline", 162, 726, 1384, 164, L"New ideas. Real impact.", 82, L"#FFFFFFFF",
                                         L"Bold", L"Left", L"Middle", L"Text");
    b.BrandFill(surface, L"Primary");
    b.BrandFill(headline, L"Primary Text");
    // The chip and its label take the Secondary pair, while the surface and headline take the
    // Primary pair, so each text follows the shape behind it.
    b.BrandFill(chip, L"Secondary");
    b.BrandFill(section, L"Secondary Text");
    b.Bind(section, L"Label", L"Section", L"DEVELOPING", L"Text", L"Text");
    b.Bind(headline, L"Headline", L"Headline", L"New ideas. Real impact.", L"Text", L"Text");
    b.MotionDirection = L"Down";
    return b.Finish();
}

// The texts span 1256 to 1774 inside a column from 1210 to 1820, which leaves 46 on either side;
// the short rule starts on the same left edge.
BuiltInMotionTemplateDefinition DatelineColumn(const MotionTemplateAuthoringRenderSettings& settings)
{
    TemplateBuilder b(L"Headlines", L"Dateline-Column", L"orvex-built-in-headline-Dateline-Column", L"Dateline Column",
                      settings);
    const std::wstring column = b.Rectangle(L"Column Surface", 1210, 140, 610, 790, L"#FF102E35", 0, 100);
    SecondaryShape(b, L"Top Rule", 1256, 190, 100, 8, L"#FF62E4CD");
    const std::wstring section = b.Text(L"Section", 1256, 236, 518, 52, L"ON THE AGENDA", 25, L"#FF62E4CD", L"Bold",
                                        L"Left", L"Middle", L"Text");
    const std::wstring headline = b.Text(L"Headline", 1256, 328, 518, 370, L"A new chapter\nfor our cities", 72,
                                         L"#FFFFFFFF", L"Bold", L"Left", L"Top", L"Text");
    const std::wstring context = b.Text(L"Context", 1256, 770, 518, 112, L"People. Places. Possibilities.", 29,
                                        L"#FFD0E4E3", L"SemiBold", L"Left", L"Middle", L"Text");
    b.BrandFill(column, L"Primary");
    b.BrandFill(headline, L"Primary Text");
    // The section label matches the top rule's colour by default, yet the rule is Secondary and
    // the label Primary Text, so a brand can set them apart.
    b.BrandFill(section, L"Primary Text");
    b.BrandFill(context, L"Primary Text");
    b.Bind(section, L"Label", L"Section", L"ON THE AGENDA", L"Text", L"Text");
    b.Bind(headline, L"Headline", L"Headline", L"A new chapter\nfor our cities", L"Text", L"Text");
    b.Bind(context, L"Subtitle", L"Context", L"People. Places. Possibilities.", L"Text", L"Text");
    b.MotionDirection = L"Right";
    return b.Finish();
}

} // namespace

// The order of these calls is the order in which the cards enter the catalog.
void BuildAdditionalHeadlineTemplates(BuiltInCatalog& catalog, const MotionTemplateAuthoringRenderSettings& settings)
{
    catalog.push_back(MarginManifesto(settings));
    catalog.push_back(FocusBrackets(settings));
    catalog.push_back(OffsetBulletin(settings));
    catalog.push_back(DatelineColumn(settings));
}

} // namespace Orvex::Native::Motion::Templates::Detail
