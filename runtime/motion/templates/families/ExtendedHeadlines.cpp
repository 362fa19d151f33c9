// Sixteen card headlines of one composition (a translucent card, a section label, a
// headline and a context line, all bound), varied by their row: boxes, colour set,
// corner, alignment, direction and one or two decoration shapes.

#include "runtime/motion/templates/TemplateBuilder.h"
#include "runtime/motion/templates/TemplateFamilies.h"
#include "runtime/motion/templates/TemplateTables.h"

#include <string>

namespace Orvex::Native::Motion::Templates::Detail
{

namespace
{

// Builds one headline card per table row, with the same three sample texts in all of them. The row
// sets the boxes, alignment, corner and direction, and Decorate adds shapes chosen by the row's
// index between the card and the texts, so the texts stay on top. Colours are given twice: a
// palette colour when an element is created, and a brand role attached to it through BrandFill.
// The texts are bound and the direction is set before Finish.
constexpr const wchar_t* kSection = L"IN PERSPECTIVE";
constexpr const wchar_t* kHeadline = L"A fresh perspective on what comes next";
constexpr const wchar_t* kContext = L"Ideas, people and stories that matter";

// The rows whose section label takes the secondary text colour: positions 0, 10, 15.
constexpr unsigned kSecondarySectionRows = 0x8401;

// Decoration coordinates are fixed numbers, not derived from the design row, so moving a card or
// text box in the table leaves its decoration where it was. The card id is needed for the one
// design that outlines the card instead of adding a shape.
void Decorate(TemplateBuilder& b, std::size_t row, const Palette& p, const std::wstring& card)
{
    const std::wstring accent(p.Accent);
    // The fill is a parameter because the section band and the identity frame use the palette's
    // surface colour in place of the accent. The helpers attach the Secondary role themselves, so
    // no case has to remember it.
    const auto rect = [&](const wchar_t* name, double x, double y, double w, double h, const std::wstring& fill)
    { b.BrandFill(b.Rectangle(name, x, y, w, h, fill, 0, 100), L"Secondary"); };
    const auto text = [&](const wchar_t* name, double x, double y, double w, double h, const wchar_t* content,
                          double size, const wchar_t* weight) {
        b.BrandFill(b.Text(name, x, y, w, h, content, size, accent, weight, L"Left", L"Middle", L"Text"), L"Secondary");
    };
    const auto ellipse = [&](const wchar_t* name, double x, double y, double w, double h)
    { b.BrandFill(b.Ellipse(name, x, y, w, h, accent), L"Secondary"); };
    switch (row)
    {
    case 0:
        ellipse(L"Section Disc", 110, 672, 210, 120);
        break;
    case 1:
        // Centred on x = 960, since 780 + 360 / 2 = 960; the island marker, section band and
        // statement underline share that axis.
        rect(L"Crown", 780, 94, 360, 8, accent);
        break;
    case 2:
        rect(L"Margin", 96, 170, 12, 730, accent);
        break;
    case 3:
        rect(L"Horizon", 180, 770, 1560, 4, accent);
        break;
    case 4:
        text(L"Quote Mark", 312, 266, 140, 100, L"\u201C", 116, L"SemiBold");
        break;
    case 5:
        rect(L"Corner Flag", 1752, 584, 72, 36, accent);
        break;
    case 6:
        rect(L"Stack Top", 96, 538, 1130, 10, accent);
        rect(L"Stack Foot", 96, 992, 850, 8, accent);
        break;
    case 7:
        // The stroke takes its brand role as an argument, as it does not pass through the helpers
        // above.
        b.Stroke(card, accent, 3, L"Secondary");
        break;
    case 8:
        text(L"Edition Index", 236, 318, 250, 260, L"01", 176, L"Bold");
        rect(L"Column Rule", 500, 238, 3, 570, accent);
        break;
    case 9:
        rect(L"Section Divider", 406, 808, 3, 158, accent);
        break;
    case 10:
        rect(L"Section Band", 320, 240, 1280, 110, std::wstring(p.Surface));
        break;
    case 11:
        ellipse(L"Island Marker", 924, 292, 72, 20);
        break;
    case 12:
        rect(L"Column Cap", 1260, 90, 564, 12, accent);
        rect(L"Column Foot", 1302, 708, 130, 4, accent);
        break;
    case 13:
        rect(L"Statement Underline", 206, 808, 1508, 4, accent);
        break;
    case 14:
        rect(L"Window Tab", 1112, 120, 44, 120, accent);
        break;
    // Takes position 15, and would also take any row appended after it.
    default:
        rect(L"Identity Frame", 166, 726, 270, 220, std::wstring(p.Surface));
        break;
    }
}

} // namespace

void BuildExtendedHeadlineTemplates(BuiltInCatalog& catalog, const MotionTemplateAuthoringRenderSettings& settings)
{
    const auto designs = ExtendedHeadlineDesigns();
    for (std::size_t i = 0; i < designs.size(); ++i)
    {
        const ExtendedHeadlineDesign& r = designs[i];
        const Palette& p = Palettes()[static_cast<std::size_t>(r.Palette)];
        const std::wstring key(r.Key);
        const std::wstring align(r.Alignment);
        TemplateBuilder b(L"Headlines", key, L"orvex-built-in-headline-" + key, std::wstring(r.DisplayName), settings);
        const std::wstring card = b.Rectangle(L"Editorial Background", r.BackgroundX, r.BackgroundY, r.BackgroundWidth,
                                              r.BackgroundHeight, std::wstring(p.Background), 0, 100);
        if (r.CornerRadius > 0)
        {
            b.Corner(card, r.CornerRadius);
        }
        // Has to come after the card and before the texts, because elements are stacked in the
        // order they are added.
        Decorate(b, i, p, card);
        // Row 0 starts from a fixed dark colour instead of the palette's foreground; its
        // decoration is a disc filled with the accent.
        const std::wstring section =
            b.Text(L"Section", r.SectionX, r.SectionY, r.SectionWidth, r.SectionHeight, kSection, 25,
                   i == 0 ? L"#FF102E30" : std::wstring(p.Foreground), L"Bold", align, L"Middle", L"Text");
        const std::wstring headline =
            b.Text(L"Headline", r.HeadlineX, r.HeadlineY, r.HeadlineWidth, r.HeadlineHeight, kHeadline, r.HeadlineSize,
                   std::wstring(p.Foreground), L"Bold", align, L"Middle", L"Text");
        const std::wstring context =
            b.Text(L"Context", r.ContextX, r.ContextY, r.ContextWidth, r.ContextHeight, kContext, 28,
                   std::wstring(p.MutedForeground), L"Normal", align, L"Middle", L"Text");
        b.BrandFill(card, L"Primary");
        b.BrandFill(headline, L"Primary Text");
        b.BrandFill(context, L"Primary Text");
        // Bit i of the mask stands for row i: for row 10, 0x8401 >> 10 is 0x21, whose lowest bit
        // is set. The chosen rows are those whose decoration is the section disc, the section band
        // or the identity frame, all filled with the Secondary role. The index must stay below the
        // bit width of unsigned, or the shift is undefined.
        b.BrandFill(section, (kSecondarySectionRows >> i) & 1U ? L"Secondary Text" : L"Primary Text");
        b.Bind(section, L"Label", L"Section", kSection, L"Text", L"Text");
        b.Bind(headline, L"Headline", L"Headline", kHeadline, L"Text", L"Text");
        b.Bind(context, L"Subtitle", L"Context", kContext, L"Text", L"Text");
        // Assigned directly, without a call to AnimateComposition, and before Finish because the
        // builder is gone after this iteration.
        b.MotionDirection = std::wstring(r.Direction);
        catalog.push_back(b.Finish());
    }
}

} // namespace Orvex::Native::Motion::Templates::Detail
