// Countdown timers: a card with an accent bar, or a disc with an accent band, a
// five-minute countdown and the bound caption under it.

#include "runtime/motion/templates/TemplateBuilder.h"
#include "runtime/motion/templates/TemplateFamilies.h"
#include "runtime/motion/templates/TemplateTables.h"

namespace Orvex::Native::Motion::Templates::Detail
{

// Appends one finished template to the catalogue for each row of TimerDesigns(), in table order. A
// row supplies the identity, the position, the width and the palette, and Round picks between two
// fixed layouts. The string returned by an element call is what Corner, Shadow and Bind take as
// their target, so a surface has to be added before it is styled.
void BuildTimerTemplates(BuiltInCatalog& catalog, const MotionTemplateAuthoringRenderSettings& settings)
{
    constexpr std::wstring_view kCaption = L"SESSION STARTS IN";
    for (const TimerDesign& design : TimerDesigns())
    {
        // The row's Palette is used directly as an index, so it must lie within Palettes().
        const Palette& p = Palettes()[static_cast<std::size_t>(design.Palette)];
        const double x = design.X;
        const double y = design.Y;
        const double w = design.Width;
        TemplateBuilder b(L"Timers", std::wstring(design.PackageName), std::wstring(design.TemplateId),
                          std::wstring(design.DisplayName), settings);
        std::wstring surface;
        if (design.Round)
        {
            // The width serves for both axes, which keeps the disc circular.
            surface = b.Ellipse(L"Timer Surface", x, y, w, w, std::wstring(p.Background));
        }
        else
        {
            surface = b.Rectangle(L"Timer Surface", x, y, w, 170, std::wstring(p.Background), 0, 100);
            b.Corner(surface, 22);
        }
        b.Shadow(surface, 2, 22, 16);
        if (design.Round)
        {
            // A straight band over the top of the disc's box, not clipped to the disc.
            b.Rectangle(L"Timer Accent", x, y, w, 18, std::wstring(p.Accent), 0, 100);
            // The inset of 28 is taken off both sides (w - 56), so the countdown stays centred.
            b.Timer(L"Countdown", x + 28, y + 64, w - 56, 160, 74, std::wstring(p.Foreground), 300);
        }
        else
        {
            b.Corner(b.Rectangle(L"Timer Accent", x, y, 18, 170, std::wstring(p.Accent), 0, 100), 12);
            b.Timer(L"Countdown", x + 40, y + 24, w - 80, 100, 66, std::wstring(p.Foreground), 300);
        }
        const std::wstring label =
            b.Text(L"Timer Label", x + 38, y + (design.Round ? 214 : 116), w - 76, design.Round ? 52 : 40,
                   std::wstring(kCaption), 21, std::wstring(p.MutedForeground), L"Bold", L"Center", L"Middle", L"Text");
        b.Bind(label, L"Label", L"Label", std::wstring(kCaption), L"Text", L"Text");
        // The direction follows the height on screen: y = 150 gives Up, 700 gives Down, and 200 to
        // 600 inclusive gives Left.
        b.AnimateComposition(y < 200 ? L"Up" : (y > 600 ? L"Down" : L"Left"));
        catalog.push_back(b.Finish());
    }
}

} // namespace Orvex::Native::Motion::Templates::Detail
