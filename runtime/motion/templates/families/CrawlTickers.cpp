// Crawl tickers: a crawl background, a label box beside, above or below it, a few
// decorations chosen by the design's place in the table, and the bound crawling text.

#include "runtime/motion/templates/TemplateBuilder.h"
#include "runtime/motion/templates/TemplateFamilies.h"
#include "runtime/motion/templates/TemplateTables.h"

namespace Orvex::Native::Motion::Templates::Detail
{

// Turns each row of the ticker table into a catalog entry. The row gives the boxes, corner radius
// and palette index, while its position in the table selects the extra decoration and, for designs
// not marked as top, the entry direction. Backgrounds and decorations are added before the label
// and the crawling text so that the texts lie above them, and both texts are bound before the
// document is finished.
void BuildCrawlTickerTemplates(BuiltInCatalog& catalog, const MotionTemplateAuthoringRenderSettings& settings)
{
    const std::wstring sample(Sample(L"TickerStories"));
    const auto designs = CrawlTickerDesigns();
    for (std::size_t i = 0; i < designs.size(); ++i)
    {
        const CrawlTickerDesign& d = designs[i];
        const Palette& p = Palettes()[static_cast<std::size_t>(d.Palette)];
        const std::wstring accent(p.Accent);
        const std::wstring name(d.PackageName);
        TemplateBuilder b(L"Tickers", name, L"orvex-built-in-ticker-" + name, std::wstring(d.DisplayName), settings);
        const std::wstring crawl = b.Rectangle(L"Crawl Background", d.CrawlX, d.CrawlY, d.CrawlWidth, d.CrawlHeight,
                                               std::wstring(p.Background), 0, 100);
        const std::wstring labelBox =
            b.Rectangle(L"Label Background", d.LabelX, d.LabelY, d.LabelWidth, d.LabelHeight, accent, 0, 100);
        if (d.CornerRadius > 0)
        {
            b.Corner(crawl, d.CornerRadius);
            b.Corner(labelBox, d.CornerRadius);
        }
        // These are zero-based table positions, so reordering the designs moves the decorations to
        // other rows. Positions not named here get none.
        if (i == 3 || i == 7 || i == 12)
        {
            b.Rectangle(L"Baseline", d.CrawlX, d.CrawlY + d.CrawlHeight - 3, d.CrawlWidth, 3, accent, 0, 100);
        }
        else if (i == 2 || i == 14)
        {
            // The rule is 3 high and starts 12 above the crawl, which leaves a gap of 9.
            b.Rectangle(L"Detached Rule", d.CrawlX, d.CrawlY - 12, d.CrawlWidth, 3, accent, 0, 100);
        }
        else if (i == 8 || i == 13)
        {
            for (int k = 0; k < 5; ++k)
            {
                // Ticks start 24, 54, 84, 114 and 144 units from the crawl's left edge and end 8
                // above it.
                b.Rectangle(L"Index Tick", d.CrawlX + 24 + 30 * k, d.CrawlY - 16, 12, 8, accent, 0, 100);
            }
        }
        const std::wstring label = b.Text(L"Label", d.LabelX + 16, d.LabelY + 8, d.LabelWidth - 32, d.LabelHeight - 16,
                                          L"LIVE UPDATES", 24, L"#FF14202B", L"Bold", L"Center", L"Middle", L"Text");
        const std::wstring ticker = b.Ticker(L"Ticker Text", d.TickerX, d.TickerY, d.TickerWidth, d.TickerHeight,
                                             sample, 32, std::wstring(p.Foreground), L"Left");
        b.Bind(label, L"Label", L"Label", L"LIVE UPDATES", L"Text", L"Text");
        b.Bind(ticker, L"TickerText", L"Ticker text", sample, L"Text", L"Text");
        // The top flag wins over the position; otherwise odd positions enter Left and even ones
        // Down.
        b.AnimateComposition(d.Top ? L"Up" : (i % 2 == 1 ? L"Left" : L"Down"));
        catalog.push_back(b.Finish());
    }
}

} // namespace Orvex::Native::Motion::Templates::Detail
