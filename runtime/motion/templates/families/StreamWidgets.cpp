// Stream widgets bound to the live statistics and events of a broadcast: counters (a
// label and a large number), alerts (an event's label, sender, detail, value and
// artwork), each in three layouts and tied to a platform or universal, and three compact
// audience widgets without a logo. Counters and alerts are laid out at a design size
// and stored at three quarters of it.

#include "runtime/motion/templates/TemplateBuilder.h"
#include "runtime/motion/templates/TemplateFamilies.h"
#include "runtime/motion/templates/TemplateShapes.h"
#include "runtime/motion/templates/TemplateTables.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>

namespace Orvex::Native::Motion::Templates::Detail
{

namespace
{

// Fills the catalog with widgets from three tables: metrics become counters, alerts become event
// cards, and the no-logo rows become compact audience strips. A counter or alert takes a style
// number from 0 to 2 that selects its size and colours, its platform, its switch case and its
// motion, so these must stay in step. The builders draw the shapes, keep the ids of the texts that
// change, bind those to data fields, and only then compact the layout and add motion. Audience
// strips compute their own columns and skip the compacting step.
constexpr std::wstring_view kIdPrefix = L"orvex-built-in-professional-widget-";
constexpr std::wstring_view kLive = L"\u25CF LIVE";

struct CounterStyle
{
    const wchar_t* Name;
    std::uint32_t Width, Height;
    const wchar_t* Label;
    const wchar_t* Number;
    const wchar_t* Accent; // empty: the layout has no accent
};

// A row's position is its style number. The sizes also tie in with the coordinates in
// BuildWidgetCounter, whose surfaces leave 12 free on each side: the capsule is 440 - 24 = 416
// wide and 140 - 24 = 116 high. Resizing a row means reworking its case.
constexpr std::array<CounterStyle, 3> kCounterStyles = {{
    {L"Capsule", 440, 140, L"#FFB2C0D2", L"#FFF5F8FC", L""},
    {L"Editorial-Rail", 620, 128, L"#FF526273", L"#FF162333", L"#FF246BCE"},
    {L"Studio-Tile", 320, 236, L"#FFB2C0D2", L"#FFF5F8FC", L"#FFB6A1FF"},
}};

struct AlertStyle
{
    const wchar_t* Name;
    std::uint32_t Width, Height;
    const wchar_t* Accent; // the label, the value and the accent bar
    const wchar_t* Sender;
    const wchar_t* Detail;
};

// Ordered by style number like the counter styles, with the same margin of 12: the toast surface
// is 736 x 172 on a 760 x 196 canvas.
constexpr std::array<AlertStyle, 3> kAlertStyles = {{
    {L"Toast", 760, 196, L"#FF7DDAC2", L"#FFF8FAFF", L"#FFB8C5D7"},
    {L"Spotlight", 640, 360, L"#FFC5ABFF", L"#FFF8FAFF", L"#FFB8C5D7"},
    {L"Event-Rail", 900, 152, L"#FF2169C6", L"#FF172433", L"#FF526477"},
}};

// Works for metric and alert rows alike, since both have the three platform columns. A style other
// than 0 or 1 reads the third.
template <typename Row>
std::wstring_view PlatformOf(const Row& row, int style)
{
    return style == 0 ? row.Platform0 : style == 1 ? row.Platform1 : row.Platform2;
}

// "YouTube-Live-Viewers-Capsule" shown as "Live Viewers · Capsule · YouTube".
TemplateBuilder NamedWidget(std::wstring_view platform, std::wstring_view row, std::wstring_view style,
                            const MotionTemplateAuthoringRenderSettings& settings)
{
    const std::wstring fileName = std::wstring(platform) + L"-" + std::wstring(row) + L"-" + std::wstring(style);
    std::wstring title = std::wstring(row) + L" \u00B7 " + std::wstring(style) + L" \u00B7 " + std::wstring(platform);
    std::replace(title.begin(), title.end(), L'-', L' ');
    // The id is built from the same three parts as the file name, so a combination of platform,
    // row and style may occur only once or two widgets would share an id. Hyphens are replaced in
    // the title alone.
    return TemplateBuilder(L"Widgets", fileName, std::wstring(kIdPrefix) + fileName, std::move(title), settings);
}

std::wstring WidgetText(TemplateBuilder& b, std::wstring name, double x, double y, double w, double h,
                        std::wstring_view text, double size, std::wstring colour, std::wstring weight,
                        std::wstring align)
{
    return b.Text(std::move(name), x, y, w, h, std::wstring(text), size, std::move(colour), std::move(weight),
                  std::move(align), L"Middle", L"Text");
}

// Returns the id so that a caller can round or outline the shape; plain rails and dividers ignore
// it.
std::wstring Solid(TemplateBuilder& b, std::wstring name, double x, double y, double w, double h, std::wstring fill)
{
    return b.Rectangle(std::move(name), x, y, w, h, std::move(fill), 0, 100);
}

// The style must be 0, 1 or 2, because it indexes kCounterStyles and the dot table without a
// check. Each case has to set both label and count, which the shared steps after the switch rely
// on.
void BuildWidgetCounter(BuiltInCatalog& catalog, const MotionTemplateAuthoringRenderSettings& settings,
                        const WidgetMetric& metric, int style, bool universal)
{
    const CounterStyle& s = kCounterStyles[static_cast<std::size_t>(style)];
    // A universal counter carries the word Universal in its name and id, which keeps it apart from
    // the platform counter of the same metric and style.
    const std::wstring_view platform = universal ? std::wstring_view(L"Universal") : PlatformOf(metric, style);
    TemplateBuilder b = NamedWidget(platform, metric.Name, s.Name, settings);
    ResizeCanvas(b, s.Width, s.Height);

    const std::wstring platformWord(platform);
    std::wstring label;
    std::wstring count;
    switch (style)
    {
    case 0:
    {
        const std::wstring surface = Solid(b, L"Capsule Surface", 12, 12, 416, 116, L"#F01A2431");
        // Half the height of 116, which makes the ends fully round.
        b.Corner(surface, 58);
        b.Ellipse(L"Icon Inset", 25, 25, 88, 88, L"#FF111B28");
        b.Stroke(surface, L"#405C7088", 1);
        b.WidgetPlatform(platformWord, 36, 39, 62, universal, L"stats.platform.icon");
        label = WidgetText(b, L"Metric Label", 132, 26, 270, 28, metric.Label, 17, s.Label, L"SemiBold", L"Left");
        count = WidgetText(b, L"Count", 130, 55, 282, 58, metric.Sample, 44, s.Number, L"Bold", L"Left");
        break;
    }
    case 1:
        b.Corner(Solid(b, L"Editorial Surface", 12, 12, 596, 104, L"#F5F5F5F1"), 8);
        Solid(b, L"Accent Rail", 12, 28, 4, 72, s.Accent);
        // Stands in the gap between the label, which ends at 108 + 225 = 333, and the count, which
        // starts at 374.
        Solid(b, L"Value Divider", 351, 34, 1, 60, L"#FFD1D9E0");
        b.WidgetPlatform(platformWord, 35, 39, 50, universal, L"stats.platform.icon");
        label = WidgetText(b, L"Metric Label", 108, 39, 225, 28, metric.Label, 17, s.Label, L"SemiBold", L"Left");
        count = WidgetText(b, L"Count", 374, 28, 211, 71, metric.Sample, 43, s.Number, L"Bold", L"Left");
        break;
    // Handles style 2. It alone has a caption, bound to a field of its own here because the shared
    // steps below know only label and count.
    default:
    {
        b.Corner(Solid(b, L"Studio Surface", 12, 12, 296, 212, L"#F0171C2A"), 18);
        Solid(b, L"Top Accent", 36, 12, 82, 3, s.Accent);
        Solid(b, L"Footer Rule", 36, 175, 248, 1, L"#FF394052");
        const std::wstring caption =
            WidgetText(b, L"Channel Caption", 36, 42, 175, 28, L"CHANNEL ACTIVITY", 15, s.Label, L"SemiBold", L"Left");
        b.SingleLine(caption);
        b.Bind(caption, L"Caption", L"Caption", L"CHANNEL ACTIVITY", L"Text", L"Text");
        b.WidgetPlatform(platformWord, 229, 34, 50, universal, L"stats.platform.icon");
        label = WidgetText(b, L"Metric Label", 36, 185, 248, 28, metric.Label, 17, s.Label, L"SemiBold", L"Left");
        count = WidgetText(b, L"Count", 34, 91, 252, 70, metric.Sample, 53, s.Number, L"Bold", L"Left");
        break;
    }
    }

    b.SingleLine(label);
    b.SingleLine(count);
    b.Bind(label, L"MetricLabel", L"Metric label", std::wstring(metric.Label), L"Text", L"Text");
    // A metric without a data field keeps its sample as fixed text, while its label can still be
    // changed through MetricLabel.
    if (!metric.DataField.empty())
    {
        b.Bind(count, std::wstring(metric.DataField), L"Count", std::wstring(metric.Sample), L"Text", L"Text");
    }
    if (metric.Name == L"Live-Viewers")
    {
        // One position per style, in the same design units as the cases above, so a moved label or
        // a resized surface may need a new dot position.
        static constexpr double kDot[3][2] = {{394, 35}, {319, 48}, {278, 198}};
        b.Ellipse(L"Live Status", kDot[style][0], kDot[style][1], 8, 8, L"#FF45D49A");
    }
    // Belongs after the last shape, since the coordinates above are in design units. At three
    // quarters, a 440 x 140 capsule becomes 330 x 105.
    b.CompactWidget();
    b.WidgetMotion(style);
    b.WidgetValueMotion(count);
    catalog.push_back(b.Finish());
}

// Follows the same course as the counter: pick the style, draw one case, then bind and animate the
// shared texts. Each case must place the artwork and set label, from, detail and value, as the
// steps after the switch use the four ids.
void BuildWidgetAlert(BuiltInCatalog& catalog, const MotionTemplateAuthoringRenderSettings& settings,
                      const WidgetAlert& alert, int style, bool universal)
{
    const AlertStyle& s = kAlertStyles[static_cast<std::size_t>(style)];
    const std::wstring_view platform = universal ? std::wstring_view(L"Universal") : PlatformOf(alert, style);
    // Universal names no platform of its own, so these alerts borrow the YouTube icon as their
    // default picture.
    const std::wstring_view artworkPlatform = universal ? std::wstring_view(L"YouTube") : platform;
    TemplateBuilder b = NamedWidget(platform, alert.Name, s.Name, settings);
    ResizeCanvas(b, s.Width, s.Height);

    // Gifts and stickers show the item that was sent; other alerts show the picture of the person
    // behind the event.
    const std::wstring artworkKey =
        alert.Name == L"Gift" || alert.Name == L"Sticker" ? L"events.gift.asset" : L"events.author.avatar";
    const std::wstring artworkPath = IconPath(artworkPlatform);
    // Each case calls this once, after its surface, so that the picture is added later than the
    // plate it sits on. The icon path is both the drawn image and the default of the binding.
    const auto artwork = [&](double x, double y, double size)
    {
        const std::wstring id = b.Image(L"Event Artwork", x, y, size, size, artworkPath);
        b.ImageFit(id);
        b.Bind(id, artworkKey, L"Event artwork", artworkPath, L"ImagePath", L"Image");
    };
    const std::wstring platformWord(platform);
    const std::wstring sender(Sample(L"PersonName"));
    std::wstring label;
    std::wstring from;
    std::wstring detail;
    std::wstring value;
    switch (style)
    {
    case 0:
        b.Corner(Solid(b, L"Toast Surface", 12, 12, 736, 172, L"#F0182332"), 18);
        Solid(b, L"Toast Accent", 12, 46, 3, 104, s.Accent);
        artwork(30, 49, 100);
        b.WidgetPlatform(platformWord, 675, 26, 48, universal, L"events.platform.icon");
        label = WidgetText(b, L"Event Label", 151, 28, 490, 26, alert.Label, 16, s.Accent, L"SemiBold", L"Left");
        from = WidgetText(b, L"Sender", 149, 59, 500, 47, sender, 33, s.Sender, L"Bold", L"Left");
        // Ends at 151 + 458 = 609, ten before the value column. A height of 48 at size 20 leaves
        // room for a second line.
        detail = WidgetText(b, L"Event Detail", 151, 112, 458, 48, alert.DetailSample, 20, s.Detail, L"Normal", L"Left");
        value = WidgetText(b, L"Event Value", 619, 112, 107, 48, alert.ValueSample, 29, s.Accent, L"Bold", L"Right");
        break;
    case 1:
    {
        b.Corner(Solid(b, L"Spotlight Surface", 12, 12, 616, 336, L"#F01C1B30"), 24);
        Solid(b, L"Spotlight Divider", 44, 270, 552, 1, L"#FF444057");
        const std::wstring note = WidgetText(b, L"Supporter Note", 44, 289, 552, 32, L"THANK YOU FOR THE SUPPORT", 16,
                                             s.Detail, L"SemiBold", L"Center");
        b.SingleLine(note);
        b.Bind(note, L"SupporterNote", L"Supporter note", L"THANK YOU FOR THE SUPPORT", L"Text", L"Text");
        // Centred on the 640 wide canvas: 264 + 112 / 2 = 320.
        artwork(264, 31, 112);
        b.WidgetPlatform(platformWord, 557, 27, 48, universal, L"events.platform.icon");
        label = WidgetText(b, L"Event Label", 44, 148, 552, 26, alert.Label, 16, s.Accent, L"SemiBold", L"Center");
        from = WidgetText(b, L"Sender", 44, 181, 552, 49, sender, 37, s.Sender, L"Bold", L"Center");
        detail = WidgetText(b, L"Event Detail", 44, 234, 391, 30, alert.DetailSample, 20, s.Detail, L"Normal", L"Left");
        // Ends at 453 + 143 = 596, flush with the right end of the divider and the note below it.
        value = WidgetText(b, L"Event Value", 453, 230, 143, 40, alert.ValueSample, 30, s.Accent, L"Bold", L"Right");
        break;
    }
    default:
        b.Corner(Solid(b, L"Event Rail Surface", 12, 12, 876, 128, L"#F7F5F6F2"), 8);
        Solid(b, L"Event Rail Accent", 12, 28, 4, 96, s.Accent);
        Solid(b, L"Value Divider", 690, 36, 1, 80, L"#FFD2DAE1");
        artwork(32, 40, 72);
        b.WidgetPlatform(platformWord, 832, 82, 44, universal, L"events.platform.icon");
        label = WidgetText(b, L"Event Label", 122, 23, 548, 26, alert.Label, 16, s.Accent, L"SemiBold", L"Left");
        from = WidgetText(b, L"Sender", 120, 49, 550, 47, sender, 32, s.Sender, L"Bold", L"Left");
        detail = WidgetText(b, L"Event Detail", 122, 100, 548, 28, alert.DetailSample, 18, s.Detail, L"Normal", L"Left");
        // Shares the right end of the rail with the logo. It stops at 34 + 47 = 81, just above the
        // logo's top at 82, so making it taller would cause an overlap.
        value = WidgetText(b, L"Event Value", 706, 34, 160, 47, alert.ValueSample, 30, s.Accent, L"Bold", L"Right");
        break;
    }

    // The detail line keeps wrapping.
    b.SingleLine(label);
    b.SingleLine(from);
    b.SingleLine(value);
    b.Bind(label, L"EventLabel", L"Event label", std::wstring(alert.Label), L"Text", L"Text");
    b.Bind(from, L"events.author.name", L"Sender", sender, L"Text", L"Text");
    b.Bind(detail, std::wstring(alert.DetailField), L"Event detail", std::wstring(alert.DetailSample), L"Text",
           L"Text");
    b.Bind(value, std::wstring(alert.ValueField), L"Event value", std::wstring(alert.ValueSample), L"Text", L"Text");
    b.CompactWidget();
    b.WidgetMotion(style);
    // The sender and the value get value motion; the label and the detail do not.
    b.WidgetValueMotion(from);
    b.WidgetValueMotion(value);
    catalog.push_back(b.Finish());
}

// Views, live viewers and the reactions side by side at their design size.
void BuildAudienceWidget(BuiltInCatalog& catalog, const MotionTemplateAuthoringRenderSettings& settings,
                         const NoLogoWidgetRow& row)
{
    const auto c = static_cast<std::uint32_t>(row.MetricCount);
    // With one metric the strip puts label and value on one line; with more, each metric gets a
    // column with its value under the label. Most of the conditional numbers below choose between
    // these two forms.
    const bool single = c == 1;
    TemplateBuilder b(L"Widgets", std::wstring(row.FileName), std::wstring(kIdPrefix) + std::wstring(row.FileName),
                      std::wstring(row.Title), settings);
    // Columns are 111 apart with 24 for the margins, so three metrics give 3 * 111 + 24 = 357,
    // with columns starting at 14, 125 and 236.
    const std::uint32_t width = single ? 176 : 111 * c + 24;
    ResizeCanvas(b, width, single ? 44 : 56);

    const std::wstring surface =
        b.Rectangle(L"Surface", 2, 2, width - 4.0, single ? 40 : 52, L"#F0182332", 0, 100);
    // For a single metric, 20 is half the surface height of 40 and gives round ends.
    b.Corner(surface, single ? 20 : 12);
    b.Stroke(surface, L"#FF35475C", 1);

    const auto metrics = WidgetMetrics();
    for (std::uint32_t f = 0; f < c; ++f)
    {
        // This is a row of the metric table, not a column number: the tests for 0 and 1 below
        // refer to views and live viewers wherever they appear in the strip. FirstMetric plus the
        // count must stay within the table.
        const std::size_t g = static_cast<std::size_t>(row.FirstMetric) + f;
        const WidgetMetric& metric = metrics[g];
        const double x0 = 111.0 * f + 14;
        if (f > 0)
        {
            // Falls between two columns: the second starts at 125, so its divider is at 116, past
            // the end of the first value at 14 + 94 = 108.
            Solid(b, L"Metric divider", x0 - 9, 12, 1, 32, L"#FF394A5E");
        }
        if (g == 0 || single)
        {
            // The fill is fully transparent, so only the stroke shows. The pupil shares its
            // centre, as 5.5 + 4 / 2 equals half the width of 15.
            const std::wstring eye = b.Ellipse(L"Eye outline", x0, single ? 17 : 12, 15, 10, L"#00000000");
            b.Stroke(eye, L"#FFBCCBDA", 1.3);
            b.Ellipse(L"Eye pupil", x0 + 5.5, single ? 20 : 15, 4, 4, L"#FFBCCBDA");
        }
        const bool live = g == 1;
        // Shifts the label to the right to clear the eye icon, which is 15 wide; a column without
        // the icon needs no shift.
        const double d = single ? 22 : g == 0 ? 20 : 0;
        const std::wstring label = WidgetText(b, L"Metric label", x0 + d, single ? 14 : 9, single ? 46 : 76, 16,
                                              live ? kLive : metric.Label, 10, live ? L"#FFFF6374" : L"#FFBCCBDA",
                                              L"Bold", L"Left");
        b.SingleLine(label);
        // Only the live label is bound to data; the other labels stay as the fixed text of their
        // metric.
        if (live)
        {
            b.Bind(label, L"stats.broadcast.liveIndicator", L"Live indicator", std::wstring(kLive), L"Text", L"Text");
        }
        // In the single form the value is right-aligned and ends at 88 + 73 = 161, leaving 15 of
        // the 176 wide canvas.
        const std::wstring value =
            WidgetText(b, std::wstring(metric.Name), single ? 88 : x0, single ? 8 : 23, single ? 73 : 94, 27,
                       metric.Sample, 20, L"#FFF5F8FC", L"Bold", single ? L"Right" : L"Left");
        b.SingleLine(value);
        b.Bind(value, std::wstring(metric.DataField), std::wstring(metric.Label), std::wstring(metric.Sample), L"Text",
               L"Text");
        b.WidgetValueMotion(value);
    }
    // Uses the motion number of the third counter and alert style. Without a CompactWidget call,
    // the strip keeps the size computed above.
    b.WidgetMotion(2);
    catalog.push_back(b.Finish());
}

} // namespace

// The catalog receives the platform counters first, then the platform alerts, the universal
// versions of both, and last the audience strips.
void BuildStreamWidgetTemplates(BuiltInCatalog& catalog, const MotionTemplateAuthoringRenderSettings& settings)
{
    const auto metrics = WidgetMetrics();
    const auto alerts = WidgetAlerts();
    for (const WidgetMetric& metric : metrics)
    {
        for (int style = 0; style < 3; ++style)
        {
            BuildWidgetCounter(catalog, settings, metric, style, false);
        }
    }
    for (const WidgetAlert& alert : alerts)
    {
        for (int style = 0; style < 3; ++style)
        {
            BuildWidgetAlert(catalog, settings, alert, style, false);
        }
    }
    // Every metric but the dislikes has one universal counter, its style in turn.
    static constexpr std::pair<std::size_t, int> kUniversalCounters[] = {{0, 0}, {1, 1}, {2, 2},
                                                                         {4, 1}, {5, 2}, {6, 0}};
    // The first number of a pair is a row of the metric table and the second a style, so the table
    // needs at least seven rows, and reordering it changes which metrics get a universal counter.
    for (const auto& [row, style] : kUniversalCounters)
    {
        BuildWidgetCounter(catalog, settings, metrics[row], style, true);
    }
    for (int row = 0; row < 3; ++row)
    {
        // The row serves as the style too: the first alert becomes a toast, the second a spotlight
        // and the third an event rail. Later alerts get no universal version.
        BuildWidgetAlert(catalog, settings, alerts[static_cast<std::size_t>(row)], row, true);
    }
    for (const NoLogoWidgetRow& row : NoLogoWidgetRows())
    {
        BuildAudienceWidget(catalog, settings, row);
    }
}

} // namespace Orvex::Native::Motion::Templates::Detail
