// Full-screen brand stingers: a coloured field, two tilted sweeping bands and a centred
// brand plate with the bound brand word, flying in and out as a whole.

#include "runtime/motion/templates/TemplateBuilder.h"
#include "runtime/motion/templates/TemplateFamilies.h"
#include "runtime/motion/templates/TemplateTables.h"

namespace Orvex::Native::Motion::Templates::Detail
{

void BuildStingerTemplates(BuiltInCatalog& catalog, const MotionTemplateAuthoringRenderSettings& settings)
{
    for (const StingerDesign& design : StingerDesigns())
    {
        const Palette& p = Palettes()[static_cast<std::size_t>(design.Palette)];
        const std::int64_t v = design.Variant;
        const bool even = v % 2 == 0;
        const double offset = static_cast<double>(v);
        TemplateBuilder b(L"Stingers", std::wstring(design.PackageName), std::wstring(design.TemplateId),
                          std::wstring(design.DisplayName), settings);
        const std::wstring field =
            b.Rectangle(L"Transition Field", 0, 0, 1920, 1080, std::wstring(p.Background), 0, 100);
        b.Gradient(field, std::wstring(p.Background), std::wstring(p.Surface), even ? 15 : -15);
        b.Rectangle(L"Sweep A", -260, 210 + 28 * offset, 2440, 180, std::wstring(p.Accent), even ? -11 : 9, 100);
        b.Rectangle(L"Sweep B", -240, 650 - 20 * offset, 2420, 110, std::wstring(p.AccentTint), even ? 8 : -8, 100);
        const std::wstring plate = b.Rectangle(L"Brand Surface", 710, 430, 500, 220, std::wstring(p.Surface), 0, 100);
        // The aperture variant's plate is a capsule: half its height.
        b.Corner(plate, v == 2 ? 110 : 22);
        const std::wstring brand = b.Text(L"Brand", 750, 450, 420, 180, L"ORVEX", 78, std::wstring(p.Foreground),
                                          L"Bold", L"Center", L"Middle", L"Text");
        b.AnimateComposition(L"Left");
        b.Bind(brand, L"Brand", L"Brand", L"ORVEX", L"Text", L"Text");
        catalog.push_back(b.Finish());
    }
}

} // namespace Orvex::Native::Motion::Templates::Detail
