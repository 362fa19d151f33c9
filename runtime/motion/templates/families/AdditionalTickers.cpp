// Four ticker bands across the lower canvas, each a short bound label beside a bound
// scrolling line; the row's place in the family picks its layout.

#include "runtime/motion/templates/TemplateBuilder.h"
#include "runtime/motion/templates/TemplateFamilies.h"

#include <string>

namespace Orvex::Native::Motion::Templates::Detail
{

namespace
{

// Builds four ticker templates, taking key and display name from kRows and the geometry from
// Layout, which is chosen by the same index. Layout adds the shapes and the two texts and hands
// back their ids in a Parts value; the build loop then binds both texts, animates the composition
// and appends the finished template. The order of kRows therefore has to match the cases in Layout
// and the direction test in the loop.
struct TickerRow
{
    const wchar_t* Key;
    const wchar_t* DisplayName;
};

constexpr TickerRow kRows[] = {
    {L"Floating-Wire", L"Floating Wire"},
    {L"Stacked-Dispatch", L"Stacked Dispatch"},
    {L"Index-Track", L"Index Track"},
    {L"Capsule-Terminal", L"Capsule Terminal"},
};

// This is the drawn text; it differs from the bound default below by one space, so the two cannot
// be merged without changing one of them.
constexpr const wchar_t* kTickerText = L"Fresh perspectives  \u2022  Stories worth following  \u2022  Stay connected";
// The field's default keeps its single space before the second bullet as it was shipped.
constexpr const wchar_t* kTickerDefault = L"Fresh perspectives  \u2022  Stories worth following \u2022  Stay connected";

// Carries what the caller needs for binding: two node ids and the label's wording, which varies by
// layout. The ticker's wording is the same in all rows and is not carried.
struct Parts
{
    std::wstring Label;
    std::wstring LabelText;
    std::wstring Ticker;
};

Parts Layout(TemplateBuilder& b, std::size_t row)
{
    // These two helpers hold the settings that all layouts share, so each case states only
    // position, colour, size and, for the label, wording and alignment.
    const auto label = [&b](double x, double y, double w, double h, const wchar_t* colour, const wchar_t* text,
                            double size, const wchar_t* align)
    { return b.Text(L"Label", x, y, w, h, text, size, colour, L"Bold", align, L"Middle", L"Text"); };
    const auto ticker = [&b](double x, double y, double w, double h, const wchar_t* colour, double size)
    { return b.Ticker(L"Ticker Text", x, y, w, h, kTickerText, size, colour, L"Left"); };
    Parts parts;
    switch (row)
    {
    case 0:
        // Both pieces use half their height of 80 as the corner, giving round ends. The badge ends
        // at 326 and the rail starts at 346, a gap of 20.
        b.Corner(b.Rectangle(L"Floating Badge", 72, 944, 254, 80, L"#FFB7F34A", 0, 100), 40);
        b.Corner(b.Rectangle(L"Floating Rail", 346, 944, 1502, 80, L"#FF111827", 0, 75), 40);
        parts.LabelText = L"LIVE WIRE";
        parts.Label = label(92, 960, 214, 48, L"#FF111827", L"LIVE WIRE", 26, L"Center");
        parts.Ticker = ticker(378, 958, 1438, 52, L"#FFFFFFFF", 32);
        break;
    case 1:
        b.Rectangle(L"Header Rail", 24, 892, 1872, 52, L"#FFEDA85C", 0, 100);
        b.Rectangle(L"Crawl Surface", 24, 952, 1872, 104, L"#FF282139", 0, 100);
        parts.LabelText = L"THE DAILY DISPATCH";
        parts.Label = label(48, 900, 1800, 36, L"#FF282139", L"THE DAILY DISPATCH", 24, L"Left");
        parts.Ticker = ticker(54, 974, 1812, 60, L"#FFFFFFFF", 38);
        break;
    case 2:
        b.Rectangle(L"Paper Track", 24, 972, 1872, 84, L"#FFF1EEE6", 0, 100);
        // The tab stands on the track, ending at y 972 where the track begins. The rule starts at
        // the tab's right edge, 334, and also ends at y 972, so the three pieces join without a
        // gap.
        b.Rectangle(L"Index Tab", 24, 910, 310, 62, L"#FFDB462F", 0, 100);
        b.Rectangle(L"Top Rule", 334, 966, 1562, 6, L"#FFDB462F", 0, 100);
        parts.LabelText = L"ON THE RECORD";
        parts.Label = label(44, 924, 270, 36, L"#FFFFFFFF", L"ON THE RECORD", 24, L"Center");
        parts.Ticker = ticker(54, 988, 1812, 52, L"#FF202127", 32);
        break;
    // Any index past the first three lands here, so a fifth row would repeat the capsule. This
    // layout puts the label on the right, beyond the divider at 1510, and the ticker stops at 1478
    // to stay clear of it.
    default:
        b.Corner(b.Rectangle(L"Capsule Track", 72, 946, 1776, 94, L"#FF102E35", 0, 100), 47);
        b.Ellipse(L"Status Dot", 102, 980, 24, 24, L"#FF62E4CD");
        b.Rectangle(L"Label Divider", 1510, 966, 2, 54, L"#FF62E4CD", 0, 100);
        parts.LabelText = L"COMMUNITY";
        parts.Label = label(1534, 970, 282, 46, L"#FF62E4CD", L"COMMUNITY", 24, L"Center");
        parts.Ticker = ticker(150, 966, 1328, 54, L"#FFFFFFFF", 32);
        break;
    }
    return parts;
}

} // namespace

void BuildAdditionalTickerTemplates(BuiltInCatalog& catalog, const MotionTemplateAuthoringRenderSettings& settings)
{
    for (std::size_t row = 0; row < std::size(kRows); ++row)
    {
        const std::wstring key = kRows[row].Key;
        TemplateBuilder b(L"Tickers", key, L"orvex-built-in-ticker-" + key, kRows[row].DisplayName, settings);
        const Parts parts = Layout(b, row);
        // LabelText must equal the wording drawn in Layout, or the field's default would differ
        // from the text on the canvas.
        b.Bind(parts.Label, L"Label", L"Label", parts.LabelText, L"Text", L"Text");
        b.Bind(parts.Ticker, L"TickerText", L"Ticker text", kTickerDefault, L"Text", L"Text");
        // Only the third row, the one with the index tab, moves in from the left.
        b.AnimateComposition(row == 2 ? L"Left" : L"Down");
        catalog.push_back(b.Finish());
    }
}

} // namespace Orvex::Native::Motion::Templates::Detail
