#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The rows of the built-in template design tables, members in column order.
namespace Orvex::Native::Motion::Templates::Detail
{

// One colour set of the template families, each "#AARRGGBB".
struct Palette
{
    std::wstring_view Background;
    std::wstring_view Surface;
    std::wstring_view Accent;
    std::wstring_view AccentTint;
    std::wstring_view Foreground;
    std::wstring_view MutedForeground;
};
// The eight colour sets, indexed from 0; entry 1 is the only light one.
std::span<const Palette> Palettes();
// The palette's background with its alpha made opaque ("#F51A1D24" gives "#FF1A1D24"):
// a card that should be see-through takes its element's opacity instead.
std::wstring OpaqueBackground(const Palette& palette);

// A full-screen brand stinger; the variant tilts and places its sweeps.
struct StingerDesign
{
    std::wstring_view PackageName;
    std::wstring_view TemplateId;
    std::wstring_view DisplayName;
    std::int64_t Palette;
    std::int64_t Variant;
};
std::span<const StingerDesign> StingerDesigns();

// A countdown card, or a disc when round, at its position and width.
struct TimerDesign
{
    std::wstring_view PackageName;
    std::wstring_view TemplateId;
    std::wstring_view DisplayName;
    std::int64_t Palette;
    double X;
    double Y;
    double Width;
    bool Round;
};
std::span<const TimerDesign> TimerDesigns();

// A headline caption whose box fits its text; the template id is the family prefix and
// the package name.
struct HeadlineSizeDesign
{
    std::wstring_view PackageName;
    std::wstring_view DisplayName;
    double X;
    double Width;
    double FontSize;
    double CornerRadius;
    bool AutoWidth;
};
std::span<const HeadlineSizeDesign> HeadlineSizeDesigns();

// A professional caption style: its plate (empty for none), highlight, face and mode.
struct CaptionStyle
{
    std::wstring_view Key;
    std::wstring_view DisplayName;
    std::wstring_view Background;
    std::wstring_view Highlight;
    std::wstring_view HighlightText;
    std::wstring_view Font;
    std::wstring_view Mode;
    bool Box;
    bool Rounded;
    bool Outline;
};
std::span<const CaptionStyle> CaptionStyles();

// A name-and-title bar; the style (0 to 5) varies its size, accent and corners.
struct LowerThirdDesign
{
    std::wstring_view PackageName;
    std::wstring_view TemplateId;
    std::wstring_view DisplayName;
    std::int64_t Palette;
    std::int64_t Style;
};
std::span<const LowerThirdDesign> LowerThirdDesigns();

// A full-width news ticker; the style (0 to 6) varies its bar, label and rules.
struct NewsTickerDesign
{
    std::wstring_view PackageName;
    std::wstring_view DisplayName;
    std::int64_t Palette;
    std::int64_t Style;
    bool Top;
};
std::span<const NewsTickerDesign> NewsTickerDesigns();

// A crawl ticker whose crawl, label and ticker boxes are stored outright; the corner
// radius rounds the crawl and label boxes when positive.
struct CrawlTickerDesign
{
    std::wstring_view PackageName;
    std::wstring_view DisplayName;
    std::int64_t Palette;
    double CrawlX, CrawlY, CrawlWidth, CrawlHeight;
    double LabelX, LabelY, LabelWidth, LabelHeight;
    double TickerX, TickerY, TickerWidth, TickerHeight;
    double CornerRadius;
    bool Top;
};
std::span<const CrawlTickerDesign> CrawlTickerDesigns();

// A subtitle style: its plate (empty for none), caption and highlight colours, mode and
// switches; the outline follows from the key.
struct SubtitleStyle
{
    std::wstring_view Key;
    std::wstring_view DisplayName;
    std::wstring_view Background;
    std::wstring_view Text;
    std::wstring_view Highlight;
    std::wstring_view HighlightText;
    std::wstring_view Mode;
    bool Animated;
    bool Box;
    bool Top;
    bool Rounded;
};
std::span<const SubtitleStyle> SubtitleStyles();

// A guest name caption; the layout (0 stack, 1 pill, 2 rail, 3 tab, 4 press, 5 rule,
// 6 underline, 7 offset) shapes its surfaces, the name width is the plate's before the
// family stretches it.
struct GuestInformationDesign
{
    std::wstring_view PackageName;
    std::wstring_view DisplayName;
    std::wstring_view Surface;
    std::wstring_view Accent;
    std::wstring_view NameColour;
    std::wstring_view TitleColour;
    std::int64_t Layout;
    double NameWidth;
};
std::span<const GuestInformationDesign> GuestInformationDesigns();

// One element of a professional typography card, in the card's stacking order: a panel
// (colour its fill, the number its corner radius) or a text line (colour and size). A
// "{Key}" in the sample text stands for that sample text. The extra step acts on the
// element: "Stroke" (colour, width), "Gradient" (from the fill to the colour, angle) or
// "Typeface" (the font in that style).
struct TypographyElement
{
    std::wstring_view Member;
    std::wstring_view Name;
    bool IsText;
    double X;
    double Y;
    double Width;
    double Height;
    std::wstring_view Colour;
    double RadiusOrSize;
    std::wstring_view SampleText;
    std::wstring_view Align;
    std::wstring_view Font;
    std::wstring_view Weight;
    std::wstring_view Extra;
    std::wstring_view ExtraValue;
    double ExtraNumber;
};
std::span<const TypographyElement> TypographyElements();

// One element of a scale title card, in stacking order: a panel (colour its fill, the
// number its corner radius) or a text line of the kind (colour and size), each entering
// after its delay. The extra step: "Stroke" (colour, width) or "Depth" (the card's
// three-dimensional title settings).
struct ScaleElement
{
    std::wstring_view Member;
    std::wstring_view Name;
    bool IsText;
    double X;
    double Y;
    double Width;
    double Height;
    std::wstring_view Colour;
    double RadiusOrSize;
    std::wstring_view SampleText;
    std::wstring_view Align;
    double Delay;
    std::wstring_view Kind;
    std::wstring_view Extra;
    std::wstring_view ExtraValue;
    double ExtraNumber;
};
std::span<const ScaleElement> ScaleElements();

// One element of a professional timer card, in stacking order, made by its way: "rect"
// (colour its fill, the number its corner radius), "text" (colour and size), "countdown"
// (colour and size), "ellipse" (its fill) or "clock" (a text shown as the clock type in
// Extra with the format in ExtraValue, in its font, weight and delay). A "Stroke" extra
// outlines the element (colour, width).
struct TimerCardElement
{
    std::wstring_view Member;
    std::wstring_view Name;
    std::wstring_view Via;
    double X;
    double Y;
    double Width;
    double Height;
    std::wstring_view Colour;
    double RadiusOrSize;
    std::wstring_view SampleText;
    std::wstring_view Extra;
    std::wstring_view ExtraValue;
    double ExtraNumber;
    std::wstring_view Font;
    std::wstring_view Weight;
    double Delay;
};
std::span<const TimerCardElement> TimerCardElements();

// A fixed headline design; its elements are the HeadlineElement rows of its package name.
struct HeadlineDesign
{
    std::wstring_view PackageName;
    std::wstring_view TemplateId;
    std::wstring_view DisplayName;
    std::wstring_view Direction;
};
std::span<const HeadlineDesign> HeadlineDesigns();

// One element of a fixed headline design, in stacking order: a rectangle (colour its
// fill, rounded when the radius is positive) or a text, linked to the brand colour and,
// for a field key, bound to the field of that key and name. The extra step: "Gradient"
// from the fill to the colour, or "Shadow" (distance, blur, opacity).
struct HeadlineElement
{
    std::wstring_view Design;
    bool IsText;
    std::wstring_view Name;
    double X;
    double Y;
    double Width;
    double Height;
    std::wstring_view Colour;
    std::wstring_view SampleText;
    double Size;
    std::wstring_view Weight;
    std::wstring_view HorizontalAlign;
    std::wstring_view VerticalAlign;
    std::wstring_view Brand;
    std::wstring_view FieldKey;
    double CornerRadius;
    std::wstring_view Extra;
    std::wstring_view ExtraValue;
    double ExtraA;
    double ExtraB;
    double ExtraC;
};
std::span<const HeadlineElement> HeadlineElements();

// A news band headline; the decoration is 0 globe, 1 slanted or 2 upright panel details.
struct HeadlineBandStyle
{
    std::wstring_view PackageName;
    std::wstring_view DisplayName;
    std::wstring_view HeadlinePanelColor;
    std::wstring_view HeadlineColor;
    std::wstring_view CategoryColor;
    std::wstring_view AccentLineColor;
    bool TopPlacement;
    bool NoDecoration;
    std::int64_t Decoration;
};
std::span<const HeadlineBandStyle> HeadlineBandStyles();

// A two-sided scoreboard; the layout (0 to 4) chooses the shape and its corner, the
// bottom flag its edge of the frame.
struct ScoreboardDesign
{
    std::wstring_view Key;
    std::wstring_view DisplayName;
    std::int64_t Palette;
    std::int64_t Layout;
    bool Bottom;
};
std::span<const ScoreboardDesign> ScoreboardDesigns();

// A card headline of the extended family: the boxes of its card and three texts, its
// colour set, headline size, card corner, alignment and direction; the row's place in
// the table picks its decoration.
struct ExtendedHeadlineDesign
{
    std::wstring_view Key;
    std::wstring_view DisplayName;
    double BackgroundX, BackgroundY, BackgroundWidth, BackgroundHeight;
    double HeadlineX, HeadlineY, HeadlineWidth, HeadlineHeight;
    double SectionX, SectionY, SectionWidth, SectionHeight;
    double ContextX, ContextY, ContextWidth, ContextHeight;
    std::int64_t Palette;
    double HeadlineSize;
    double CornerRadius;
    std::wstring_view Alignment;
    std::wstring_view Direction;
};
std::span<const ExtendedHeadlineDesign> ExtendedHeadlineDesigns();

// A platform chat card across the bottom of the frame: its colour set and layout (0 to
// 7); a glass card keeps a see-through surface where its place in the table is opaque.
struct PlatformChatStyle
{
    std::wstring_view PackageName;
    std::wstring_view DisplayName;
    std::int64_t Palette;
    std::int64_t Layout;
    bool Glass;
};
std::span<const PlatformChatStyle> PlatformChatStyles();

// A live chat card (styles 0 to 16) or inline row (17 to 22) on its own 600 wide canvas.
struct LiveChatStyle
{
    std::wstring_view PackageName;
    std::wstring_view DisplayName;
    std::int64_t Palette;
    std::int64_t Style;
};
std::span<const LiveChatStyle> LiveChatStyles();

// A live chat capsule with its own colours, regular (900 x 160) or compact (720 x 96).
struct CapsuleLiveChatStyle
{
    std::wstring_view PackageName;
    std::wstring_view DisplayName;
    std::wstring_view Background;
    std::wstring_view Text;
    std::wstring_view Accent;
    std::wstring_view Ring;
    bool Compact;
};
std::span<const CapsuleLiveChatStyle> CapsuleLiveChatStyles();

// A social handle card's standard block: the logo (absent for size 0), the text column,
// the platform name line (absent for y -1), the handle and the call to action (absent
// for y -1), with the handle and secondary colours that replace the palette's text
// colours (empty: the palette's). A member of its own layout has no standard block.
struct SocialHandleStyle
{
    std::wstring_view Name;
    double LogoX, LogoY, LogoSize;
    double TextX, TextWidth;
    std::wstring_view Align;
    double NameY;
    double HandleY, HandleHeight, HandleSize;
    double CallToActionY;
    std::wstring_view CallToAction;
    std::wstring_view HandleColour;
    std::wstring_view SecondaryColour;
    bool OwnLayout;
};
std::span<const SocialHandleStyle> SocialHandleStyles();

// One design element of a social handle card (by the member's place), in stacking
// order, made by its way: "panel" (colour its fill, the number its corner radius),
// "rectangle" (the number its rotation), "ellipse", "text" (an unbound text, the number
// its size), "line" (a bound single-line text of the key), "logo" (the platform's icon
// bound to the key, round for a number of 1) or "qr" (a QR code of the sample text,
// the extra colour its background). The extra step: "Stroke" (colour, width) or
// "Gradient" (from the colour to the second, angle). "{Key}" in the sample text stands
// for that sample text.
struct SocialHandleElement
{
    std::int64_t Member;
    std::wstring_view Name;
    std::wstring_view Via;
    double X, Y, Width, Height;
    std::wstring_view Colour;
    double Number;
    std::wstring_view SampleText;
    std::wstring_view Weight;
    std::wstring_view Align;
    std::wstring_view Key;
    std::wstring_view Platform;
    std::wstring_view Extra;
    std::wstring_view ExtraColour;
    std::wstring_view ExtraColour2;
    double ExtraNumber;
};
std::span<const SocialHandleElement> SocialHandleElements();

// A platform chat card of the additional family: the card's top, opacity and corner
// (none for 0), the portrait, the author line, the paid amount with its alignment, the
// message and the composition's direction; its place in the table picks its decoration.
struct AdditionalChatTemplateRow
{
    std::wstring_view Key;
    std::wstring_view DisplayName;
    std::int64_t Palette;
    double BackgroundTop;
    double Opacity;
    double CornerRadius;
    double PortraitX, PortraitY, PortraitSize;
    bool Circular;
    double AuthorX, AuthorY, AuthorWidth;
    double PaymentX, PaymentY;
    std::wstring_view PaymentAlign;
    double MessageX, MessageY, MessageWidth, MessageSize;
    std::wstring_view Direction;
};
std::span<const AdditionalChatTemplateRow> AdditionalChatTemplateRows();

// A platform chat card of the extended family: the top of its content (the card starts
// 8 higher), the portrait, author and message boxes, the corner (none for 0) and
// whether the card is see-through; its place in the table picks its decoration, the
// portrait's shape and the direction.
struct ExtendedChatTemplateRow
{
    std::wstring_view Key;
    std::wstring_view DisplayName;
    std::int64_t Palette;
    double ContentTop;
    double PortraitX, PortraitY, PortraitSize;
    double AuthorX, AuthorY, AuthorWidth;
    double MessageX, MessageY, MessageWidth;
    double CornerRadius;
    bool Translucent;
};
std::span<const ExtendedChatTemplateRow> ExtendedChatTemplateRows();

// A live statistic the counter widgets show: its word in ids, its caption, the
// application data key of the number (empty: no live source), the sample number, and
// the platform of each of the three layout styles.
struct WidgetMetric
{
    std::wstring_view Name;
    std::wstring_view Label;
    std::wstring_view DataField;
    std::wstring_view Sample;
    std::wstring_view Platform0;
    std::wstring_view Platform1;
    std::wstring_view Platform2;
};
std::span<const WidgetMetric> WidgetMetrics();

// An audience event the alert widgets announce: its word in ids, its label, the keys
// and samples of the detail line and the value, and the platform of each layout style.
struct WidgetAlert
{
    std::wstring_view Name;
    std::wstring_view Label;
    std::wstring_view DetailField;
    std::wstring_view DetailSample;
    std::wstring_view ValueField;
    std::wstring_view ValueSample;
    std::wstring_view Platform0;
    std::wstring_view Platform1;
    std::wstring_view Platform2;
};
std::span<const WidgetAlert> WidgetAlerts();

// A compact audience widget without a platform logo: the metrics from the first (an
// index into WidgetMetrics) shown side by side.
struct NoLogoWidgetRow
{
    std::wstring_view FileName;
    std::wstring_view Title;
    std::int64_t FirstMetric;
    std::int64_t MetricCount;
};
std::span<const NoLogoWidgetRow> NoLogoWidgetRows();

// The neutral sample texts the templates show until data arrives (person names,
// handles, addresses), by key.
struct SampleText
{
    std::wstring_view Key;
    std::wstring_view Text;
};
std::span<const SampleText> SampleTexts();
// The sample text of the key; empty for a key the table lacks.
std::wstring_view Sample(std::wstring_view key);
// The text with every "{Key}" replaced by the sample text of the key.
std::wstring WithSamples(std::wstring_view text);

} // namespace Orvex::Native::Motion::Templates::Detail
