// Name-and-title bars in the lower left: an identity surface with an accent bar, the
// bound name over the bound headline, flying in from the left as a whole.

#include "runtime/motion/templates/TemplateBuilder.h"
#include "runtime/motion/templates/TemplateFamilies.h"
#include "runtime/motion/templates/TemplateTables.h"

namespace Orvex::Native::Motion::Templates::Detail
{

// Builds one template per design row, with the style number adjusting a shared layout of surface,
// accent bar, name and headline. Sizes are settled first and all positions derive from them, so
// the bar always matches the surface's height and the text clears the bar. The texts are bound
// after creation, and get a data change animation of their own besides the one for the whole
// composition.
void BuildLowerThirdTemplates(BuiltInCatalog& catalog, const MotionTemplateAuthoringRenderSettings& settings)
{
    constexpr std::wstring_view kHeadline = L"Creative Director";
    const std::wstring name(Sample(L"PersonName"));
    for (const LowerThirdDesign& design : LowerThirdDesigns())
    {
        const Palette& p = Palettes()[static_cast<std::size_t>(design.Palette)];
        const std::int64_t style = design.Style;
        const double width = style == 5 ? 568 : 740;
        const double height = style == 1 ? 134 : 120;
        // Keeps the lower edge at 1056 for both heights: the top is 936 for 120 and 922 for 134.
        const double top = 1056 - height;
        const double accent = style == 3 ? 8 : 5;
        TemplateBuilder b(L"Lower Thirds", std::wstring(design.PackageName), std::wstring(design.TemplateId),
                          std::wstring(design.DisplayName), settings);
        const std::wstring surface =
            b.Rectangle(L"Identity Surface", 24, top, width, height, std::wstring(p.Background), 0, 100);
        // Style 2 is the squarer look: a small radius here and no rounding on the bar below.
        b.Corner(surface, style == 2 ? 4 : 16);
        b.Shadow(surface, 2, 20, 16);
        if (style == 1 || style == 4)
        {
            b.Gradient(surface, std::wstring(p.Background), std::wstring(p.Surface), 0);
        }
        const std::wstring bar = b.Rectangle(L"Accent", 24, top, accent, height, std::wstring(p.Accent), 0, 100);
        if (style != 2)
        {
            b.Corner(bar, 14);
        }
        const double x = 24 + accent + 22;
        // The accent width cancels out, so the text always ends 26 before the surface's right
        // edge: with 740 and 5, 51 + 687 = 738 against 764.
        const double textWidth = width - 48 - accent;
        // The name box ends at top + 66, where the headline box starts; that one ends at top +
        // 110, inside even the 120 high surface.
        const std::wstring nameText = b.Text(L"Name", x, top + 8, textWidth, 58, name, style == 5 ? 34 : 38,
                                             std::wstring(p.Foreground), L"Bold", L"Left", L"Middle", L"Text");
        const std::wstring headline = b.Text(L"Headline", x, top + 66, textWidth, 44, std::wstring(kHeadline), 24,
                                             std::wstring(p.MutedForeground), L"Normal", L"Left", L"Middle", L"Text");
        b.Bind(nameText, L"Name", L"Name", name, L"Text", L"Text");
        b.Bind(headline, L"Headline", L"Headline", std::wstring(kHeadline), L"Text", L"Text");
        b.AnimateComposition(L"Left");
        // Only the two texts have a data change animation, so new values don't bring the surface
        // and bar in again.
        b.Animate(nameText, L"Data Change In", L"reveal", L"Right", 0.34, 0.06);
        b.Animate(headline, L"Data Change In", L"fade", L"None", 0.3, 0.1);
        catalog.push_back(b.Finish());
    }
}

} // namespace Orvex::Native::Motion::Templates::Detail
