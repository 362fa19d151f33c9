// Full-width news tickers: a bar across the canvas with a label box and the bound
// scrolling ticker text, at the bottom or the top.

#include "runtime/motion/templates/TemplateBuilder.h"
#include "runtime/motion/templates/TemplateFamilies.h"
#include "runtime/motion/templates/TemplateTables.h"

namespace Orvex::Native::Motion::Templates::Detail
{

void BuildNewsTickerTemplates(BuiltInCatalog& catalog, const MotionTemplateAuthoringRenderSettings& settings)
{
    const std::wstring sample(Sample(L"TickerWelcome"));
    for (const NewsTickerDesign& design : NewsTickerDesigns())
    {
        const Palette& p = Palettes()[static_cast<std::size_t>(design.Palette)];
        const std::int64_t s = design.Style;
        const double height = s == 2 ? 74 : 62;
        const double y = design.Top ? 24 : 1056 - height;
        const double labelWidth = s == 4 ? 156 : 222;
        const double labelX = s == 6 ? 1674 : 24;
        // The bar is opaque whatever the palette's alpha, except the glass style.
        std::wstring barFill(p.Background);
        barFill.replace(1, 2, s == 5 ? L"B0" : L"FF");
        const std::wstring name(design.PackageName);
        TemplateBuilder b(L"Tickers", name, L"orvex-built-in-ticker-" + name, std::wstring(design.DisplayName),
                          settings);
        const std::wstring bar = b.Rectangle(L"Ticker Surface", 24, y, 1872, height, barFill, 0, 100);
        if (s == 3 || s == 5)
        {
            b.Corner(bar, 8);
        }
        const std::wstring labelBox =
            b.Rectangle(L"Label Surface", labelX, y, labelWidth, height, std::wstring(p.Accent), 0, 100);
        if (s == 3)
        {
            b.Corner(labelBox, 8);
        }
        if (s == 2 || s == 4)
        {
            b.Rectangle(L"Accent Rule", 24, s == 2 ? y : y + height - 3, 1872, 3, std::wstring(p.Accent), 0, 100);
        }
        const std::wstring label = b.Text(L"Label", labelX + 14, y + 4, labelWidth - 28, height - 8, L"LATEST", 23,
                                          L"#FF14202B", L"Bold", L"Center", L"Middle", L"Text");
        const std::wstring ticker =
            b.Ticker(L"Ticker Text", s == 6 ? 42 : 24 + labelWidth + 22, y + 5, 1832 - labelWidth, height - 10, sample,
                     28, std::wstring(p.Foreground), L"Left");
        // The breaking designs still show "LATEST" until their field's default is used.
        b.Bind(label, L"Label", L"Label", s == 1 ? L"BREAKING" : L"LATEST", L"Text", L"Text");
        b.Bind(ticker, L"TickerText", L"Ticker text", sample, L"Text", L"Text");
        b.AnimateComposition(design.Top ? L"Up" : L"Down");
        catalog.push_back(b.Finish());
    }
}

} // namespace Orvex::Native::Motion::Templates::Detail
