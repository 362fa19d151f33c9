// Headline captions in brand colours of several sizes and places: a box that fits its
// bound text at run time, entering with the composition motion of its place.

#include "runtime/motion/templates/TemplateBuilder.h"
#include "runtime/motion/templates/TemplateFamilies.h"
#include "runtime/motion/templates/TemplateTables.h"

namespace Orvex::Native::Motion::Templates::Detail
{

// Makes one caption per design: a box and its text start at fixed heights, get brand roles, and
// are linked by a FitToText effect that resizes the box around the bound text. The effect refers
// to the text by id, so the text is created first. The package name decides the anchor and takes
// precedence over the width in choosing the direction.
void BuildHeadlineSizeTemplates(BuiltInCatalog& catalog, const MotionTemplateAuthoringRenderSettings& settings)
{
    using FK = MotionTemplateEffectPropertyKey;
    constexpr std::wstring_view kSample = L"Your headline here";
    for (const HeadlineSizeDesign& design : HeadlineSizeDesigns())
    {
        const std::wstring name(design.PackageName);
        TemplateBuilder b(L"Headlines", name, L"orvex-built-in-headline-" + name, std::wstring(design.DisplayName),
                          settings);
        const std::wstring box =
            b.Rectangle(L"Headline Background", design.X, 944, design.Width, 88, L"#FFFF512B", 0, 100);
        if (design.CornerRadius > 0)
        {
            b.Corner(box, design.CornerRadius);
        }
        b.BrandFill(box, L"Primary");
        // The box spans 944 to 1032 and the text 960 to 1016, which gives margins of 16 above and
        // below and 24 at the sides. The fit paddings repeat these numbers, so change them
        // together.
        const std::wstring text = b.Text(L"Headline", design.X + 24, 960, design.Width - 48, 56, std::wstring(kSample),
                                         design.FontSize, L"#FFFFFFFF", L"Bold", L"Left", L"Top", L"Text");
        b.BrandFill(text, L"Primary Text");
        b.Bind(text, L"Headline", L"Headline", std::wstring(kSample), L"Text", L"Text");
        // The right and centred designs are told apart by name; the rest sit bottom left.
        const std::wstring anchor =
            name == L"Plain-Right" ? L"BottomRight" : (name == L"Soft-Centered" ? L"Bottom" : L"BottomLeft");
        // Designs with automatic width fit in both directions; the others keep their width and
        // change height. Grow-only is off, so a short text can also shrink the box.
        b.Effect(box, L"FitToText",
                 {{FK::FitTarget, text},
                  {FK::FitSizing, design.AutoWidth ? L"Both" : L"Height"},
                  {FK::FitAnchor, anchor},
                  {FK::FitGrowOnly, L"false"},
                  {FK::FitAdjustContents, L"true"},
                  {FK::FitPaddingLeft, FixedSixDecimals(24)},
                  {FK::FitPaddingRight, FixedSixDecimals(24)},
                  {FK::FitPaddingTop, L"16"},
                  {FK::FitPaddingBottom, L"16"}});
        // The first match wins, so the two named designs ignore their width. For the rest, a width
        // of exactly 1800 still enters from the Left.
        b.MotionDirection = name == L"Plain-Right"     ? L"Right"
                            : name == L"Soft-Centered" ? L"Down"
                            : design.Width > 1800      ? L"Down"
                                                       : L"Left";
        catalog.push_back(b.Finish());
    }
}

} // namespace Orvex::Native::Motion::Templates::Detail
