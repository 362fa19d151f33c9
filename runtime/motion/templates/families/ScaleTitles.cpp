// Bold title cards on a 1200 x 480 canvas, on plates, capsules, ribbons or a paper card,
// every element growing in from 88 % of its size after its own delay; one card carries
// a three-dimensional title.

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

using EK = MotionTemplateElementPropertyKey;

// Each name here becomes one catalog entry. BuildProfessionalScaleTemplates derives a slug from
// it, opens a TemplateBuilder, and passes AddElement the rows of ScaleElements() whose Member
// equals the name. AddElement creates the text or panel first, because the id it gets back is what
// the optional stroke or depth step works on.
constexpr std::wstring_view kMembers[] = {
    L"Mint Stack",     L"Lilac Capsule", L"Offset Paper", L"Ribbon Headline",
    L"Depth Headline", L"Speaker Card",  L"Kinetic Duo",  L"Compact Label",
};

// The extruded title: its depth, angle, side colour and bevel.
void AddDepth(TemplateBuilder& b, const std::wstring& id)
{
    // An id that finds no node leaves the title flat instead of failing.
    if (MotionTemplateDocumentNodeRecord* node = b.FindNode(id))
    {
        TemplateBuilder::Upsert(node->Properties, NumberProperty(EK::Text3DDepth, 10));
        TemplateBuilder::Upsert(node->Properties, NumberProperty(EK::Text3DAngle, 135));
        TemplateBuilder::Upsert(node->Properties, TextProperty(EK::Text3DColor, L"#FF172B4D"));
        TemplateBuilder::Upsert(node->Properties, TextProperty(EK::Text3DColorBrandColor, L"No"));
        TemplateBuilder::Upsert(node->Properties, NumberProperty(EK::Text3DBevelSize, 1));
    }
}

void AddElement(TemplateBuilder& b, const ScaleElement& e)
{
    const std::wstring colour(e.Colour);
    // RadiusOrSize does double duty: IsText decides whether it reaches the text helper or the
    // panel helper. Kind is passed for texts only.
    const std::wstring id =
        e.IsText ? ScaleTextLine(b, std::wstring(e.Name), WithSamples(e.SampleText), e.X, e.Y, e.Width, e.Height,
                                 e.RadiusOrSize, colour, std::wstring(e.Align), e.Delay, e.Kind)
                 : ScalePanel(b, std::wstring(e.Name), e.X, e.Y, e.Width, e.Height, colour, e.RadiusOrSize, e.Delay);
    // At most one extra applies per row, and a value other than Stroke or Depth adds nothing.
    if (e.Extra == L"Stroke")
    {
        b.Stroke(id, std::wstring(e.ExtraValue), e.ExtraNumber);
    }
    else if (e.Extra == L"Depth")
    {
        AddDepth(b, id);
    }
}

} // namespace

void BuildProfessionalScaleTemplates(BuiltInCatalog& catalog, const MotionTemplateAuthoringRenderSettings& settings)
{
    for (const std::wstring_view member : kMembers)
    {
        std::wstring slug(member);
        // The slug feeds both the package name and the template id, so "Mint Stack" ends as
        // "Mint-Stack" in each. Renaming a member therefore changes its id.
        std::replace(slug.begin(), slug.end(), L' ', L'-');
        TemplateBuilder b(L"Scale Titles", slug, L"orvex-built-in-professional-scale-" + slug,
                          L"Scale Title \u00B7 " + std::wstring(member), settings);
        ResizeCanvas(b, 1200, 480);
        for (const ScaleElement& e : ScaleElements())
        {
            // Rows match on the spaced name, not the slug, and are added in table order.
            if (e.Member == member)
            {
                AddElement(b, e);
            }
        }
        catalog.push_back(b.Finish());
    }
}

} // namespace Orvex::Native::Motion::Templates::Detail
