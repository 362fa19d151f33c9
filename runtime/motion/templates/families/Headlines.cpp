// Full-frame headlines: four fixed designs written out element by element, then the news
// bands, a headline panel with a category box, a speaker strip and an accent line, some
// decorated with a globe or panel details. Finish derives every motion from the
// direction each template sets.

#include "runtime/motion/templates/TemplateBuilder.h"
#include "runtime/motion/templates/TemplateFamilies.h"
#include "runtime/motion/templates/TemplateTables.h"

#include <string>
#include <utility>
#include <vector>

namespace Orvex::Native::Motion::Templates::Detail
{

namespace
{

// Turns two tables into catalog entries: every fixed design gathers its own rows from a shared
// element table, while every news band runs one coded layout that takes only its colours,
// decoration and placement from its row. Both paths fill a TemplateBuilder, set MotionDirection on
// it and then push the result of Finish. In both, elements come first, because the ids they return
// are what the brand fills and bindings refer to.
constexpr std::wstring_view kCategory = L"Headlines";

void BuildFixedDesign(BuiltInCatalog& catalog, const MotionTemplateAuthoringRenderSettings& settings,
                      const HeadlineDesign& design)
{
    TemplateBuilder b(std::wstring(kCategory), std::wstring(design.PackageName), std::wstring(design.TemplateId),
                      std::wstring(design.DisplayName), settings);
    // Points at the table rows themselves and is read after the loop ends, so HeadlineElements()
    // must give access to rows that outlive the loop.
    std::vector<std::pair<std::wstring, const HeadlineElement*>> added;
    for (const HeadlineElement& e : HeadlineElements())
    {
        // The element table is shared by all designs and scanned in full for each, so a row whose
        // Design matches no PackageName is silently left out.
        if (e.Design != design.PackageName)
        {
            continue;
        }
        const std::wstring colour(e.Colour);
        const std::wstring id = e.IsText
                                    ? b.Text(std::wstring(e.Name), e.X, e.Y, e.Width, e.Height,
                                             std::wstring(e.SampleText), e.Size, colour, std::wstring(e.Weight),
                                             std::wstring(e.HorizontalAlign), std::wstring(e.VerticalAlign), L"Text")
                                    : b.Rectangle(std::wstring(e.Name), e.X, e.Y, e.Width, e.Height, colour, 0, 100);
        if (e.CornerRadius > 0)
        {
            b.Corner(id, e.CornerRadius);
        }
        // Extra decides how the number columns are read: a gradient takes ExtraValue as its second
        // colour and ExtraA as a number, a shadow takes all three numbers. Other values add
        // nothing.
        if (e.Extra == L"Gradient")
        {
            b.Gradient(id, colour, std::wstring(e.ExtraValue), e.ExtraA, L"Primary", L"Secondary");
        }
        else if (e.Extra == L"Shadow")
        {
            b.Shadow(id, e.ExtraA, e.ExtraB, e.ExtraC);
        }
        added.emplace_back(id, &e);
    }
    for (const auto& [id, e] : added)
    {
        b.BrandFill(id, std::wstring(e->Brand));
    }
    for (const auto& [id, e] : added)
    {
        // An empty key leaves the element fixed. Otherwise the key also serves as the field's
        // label, and the sample text as its default.
        if (!e->FieldKey.empty())
        {
            b.Bind(id, std::wstring(e->FieldKey), std::wstring(e->FieldKey), std::wstring(e->SampleText), L"Text",
                   L"Text");
        }
    }
    b.MotionDirection = std::wstring(design.Direction);
    catalog.push_back(b.Finish());
}

void AddDecoration(TemplateBuilder& b, const HeadlineBandStyle& style, double base)
{
    constexpr const wchar_t* kLine = L"#101578B0";
    // The globe is centred on x = 1330: the narrowest meridian spans 1296 to 1364, the widest 1168
    // to 1492. Their fill is fully transparent, so only the strokes show.
    if (style.Decoration == 0)
    {
        for (const double w : {68.0, 132.0, 196.0, 260.0, 324.0})
        {
            const std::wstring id = b.Ellipse(L"Globe Meridian", 1330 - w / 2, base + 6, w, 156, L"#00000000");
            b.Stroke(id, kLine, 2, L"Secondary");
        }
        for (const double offset : {44.0, 84.0, 124.0})
        {
            b.BrandFill(b.Rectangle(L"Latitude", 1134, base + offset, 392, 2, kLine, 0, 100), L"Secondary");
        }
        return;
    }
    // Style 1 gets slanted bars in the line colour; any other nonzero value gets upright bars at
    // half that alpha (08 against 10 hex).
    const bool slanted = style.Decoration == 1;
    // The bars start at 1480 and the last ends at 1480 + 46 * 7 + 14 = 1816, inside the panel's
    // right edge at 1896.
    for (int k = 0; k < 8; ++k)
    {
        const std::wstring id = b.Rectangle(L"Panel Detail", 1480 + 46 * k, base + 16, 14, 136,
                                            slanted ? kLine : L"#08202020", slanted ? 14 : 0, 100);
        b.BrandFill(id, L"Secondary");
    }
}

void BuildNewsBand(BuiltInCatalog& catalog, const MotionTemplateAuthoringRenderSettings& settings,
                   const HeadlineBandStyle& style)
{
    const double base = style.TopPlacement ? 80 : 864;
    // The id is built from the package name, so renaming a package also changes its template id;
    // fixed designs carry a separate id in their row.
    TemplateBuilder b(std::wstring(kCategory), std::wstring(style.PackageName),
                      L"orvex-built-in-headline-" + std::wstring(style.PackageName), std::wstring(style.DisplayName),
                      settings);
    b.BrandFill(b.Rectangle(L"Headline Panel", 266, base, 1630, 168, std::wstring(style.HeadlinePanelColor), 0, 100),
                L"Primary");
    if (!style.NoDecoration)
    {
        AddDecoration(b, style, base);
    }
    const std::wstring category(style.CategoryColor);
    const std::wstring panels[] = {
        b.Rectangle(L"Category Panel", 24, base, 232, 168, category, 0, 100),
        b.Rectangle(L"Speaker Strip", 266, base - 44, 1120, 44, category, 0, 100),
        b.Rectangle(L"Accent Line", 266, base + 168, 1630, 5, std::wstring(style.AccentLineColor), 0, 100),
    };
    for (const std::wstring& id : panels)
    {
        b.BrandFill(id, L"Secondary");
    }
    const std::wstring categoryText = L"WORLD\nBRIEF";
    const std::wstring speakerText = std::wstring(Sample(L"PersonNameCapitals")) + L"  /  GLOBAL AFFAIRS";
    const std::wstring headlineText = L"New ideas are shaping the future of global trade";
    const std::wstring categoryId = b.Text(L"Category", 40, base + 28, 200, 112, categoryText, 34, L"#FFFFFFFF",
                                           L"Bold", L"Center", L"Middle", L"Text");
    const std::wstring speakerId = b.Text(L"Speaker", 284, base - 44, 1084, 44, speakerText, 27, L"#FFFFFFFF", L"Bold",
                                          L"Left", L"Middle", L"Text");
    b.SingleLine(speakerId);
    const std::wstring headlineId = b.Text(L"Headline", 288, base + 10, 1574, 146, headlineText, 51,
                                           std::wstring(style.HeadlineColor), L"Bold", L"Left", L"Middle", L"Text");
    // Text slots pair with the panel underneath: the headline lies on a Primary fill, the category
    // and speaker on Secondary ones.
    b.BrandFill(headlineId, L"Primary Text");
    b.BrandFill(categoryId, L"Secondary Text");
    b.BrandFill(speakerId, L"Secondary Text");
    b.Bind(categoryId, L"Category", L"Category", categoryText, L"Text", L"Text");
    b.Bind(speakerId, L"Speaker", L"Speaker / Title", speakerText, L"Text", L"Text");
    b.Bind(headlineId, L"Headline", L"Headline", headlineText, L"Text", L"Text");
    // The band's direction names the frame edge it sits against.
    b.MotionDirection = style.TopPlacement ? L"Up" : L"Down";
    catalog.push_back(b.Finish());
}

} // namespace

void BuildHeadlineTemplates(BuiltInCatalog& catalog, const MotionTemplateAuthoringRenderSettings& settings)
{
    for (const HeadlineDesign& design : HeadlineDesigns())
    {
        BuildFixedDesign(catalog, settings, design);
    }
    for (const HeadlineBandStyle& style : HeadlineBandStyles())
    {
        BuildNewsBand(catalog, settings, style);
    }
}

} // namespace Orvex::Native::Motion::Templates::Detail
