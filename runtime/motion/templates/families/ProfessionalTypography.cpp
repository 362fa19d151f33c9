// Editorial title cards on a 1200 x 480 canvas: an eyebrow, a title and a subtitle with
// rules, plates, brackets or an outlined numeral. Every element comes from the family's
// two shapes, so the cards share one motion: panels settle in, texts rise, title first.

#include "runtime/motion/templates/TemplateBuilder.h"
#include "runtime/motion/templates/TemplateFamilies.h"
#include "runtime/motion/templates/TemplateShapes.h"
#include "runtime/motion/templates/TemplateTables.h"

#include <algorithm>
#include <string>

namespace Orvex::Native::Motion::Templates::Detail
{

namespace
{

constexpr std::wstring_view kMembers[] = {
    L"Editorial Frame", L"Stacked Statement", L"Split Accent",  L"Serif Byline", L"Studio Underline",
    L"Quote Margin",    L"Chapter Index",     L"Bracket Focus", L"Signal Tag",   L"Credits Stack",
};

void AddElement(TemplateBuilder& b, const TypographyElement& e)
{
    const std::wstring colour(e.Colour);
    const std::wstring id =
        e.IsText ? TypographyTextLine(b, std::wstring(e.Name), WithSamples(e.SampleText), e.X, e.Y, e.Width, e.Height,
                                      e.RadiusOrSize, colour, std::wstring(e.Align), std::wstring(e.Font),
                                      std::wstring(e.Weight))
                 : TypographyPanel(b, std::wstring(e.Name), e.X, e.Y, e.Width, e.Height, colour, e.RadiusOrSize);
    if (e.Extra == L"Stroke")
    {
        b.Stroke(id, std::wstring(e.ExtraValue), e.ExtraNumber);
    }
    else if (e.Extra == L"Gradient")
    {
        b.Gradient(id, colour, std::wstring(e.ExtraValue), e.ExtraNumber);
    }
    else if (e.Extra == L"Typeface")
    {
        b.Typeface(id, std::wstring(e.Font), std::wstring(e.ExtraValue));
    }
}

} // namespace

void BuildProfessionalTypographyTemplates(BuiltInCatalog& catalog,
                                          const MotionTemplateAuthoringRenderSettings& settings)
{
    for (const std::wstring_view member : kMembers)
    {
        std::wstring slug(member);
        std::replace(slug.begin(), slug.end(), L' ', L'-');
        TemplateBuilder b(L"Typography", slug, L"orvex-built-in-professional-type-" + slug,
                          L"Typography \u00B7 " + std::wstring(member), settings);
        ResizeCanvas(b, 1200, 480);
        for (const TypographyElement& e : TypographyElements())
        {
            if (e.Member == member)
            {
                AddElement(b, e);
            }
        }
        catalog.push_back(b.Finish());
    }
}

} // namespace Orvex::Native::Motion::Templates::Detail
