// Guest name captions: each design drawn compactly near the bottom-left corner, in a
// full version (name over title) and a name-only one, then stretched about that corner
// so the finished caption is wide and low.

#include "runtime/motion/templates/TemplateBuilder.h"
#include "runtime/motion/templates/TemplateFamilies.h"
#include "runtime/motion/templates/TemplateShapes.h"
#include "runtime/motion/templates/TemplateTables.h"

#include <charconv>
#include <string>

namespace Orvex::Native::Motion::Templates::Detail
{

namespace
{

using EK = MotionTemplateElementPropertyKey;
using FK = MotionTemplateEffectPropertyKey;

// Produces two captions per design, one with name and title and one with the name alone.
// BuildGuest lays out surfaces, texts, bindings and animations in small units measured up from y =
// 1056, with the layout value choosing panels, insets and sample texts. Stretch then rewrites the
// positions, sizes, font sizes and corner radii in the builder's document, scaling about the
// bottom-left anchor. It multiplies what it finds, so it has to run once, after the last element
// is added and before Finish.
enum Layout : std::int64_t
{
    kStack = 0,
    kPill = 1,
    kRail = 2,
    kTab = 3,
    kPress = 4,
    kRule = 5,
    kUnderline = 6,
    kOffset = 7,
};

// The anchor is the one point the stretch leaves in place, and it matches the lower left corner of
// the surfaces that start at x = 24.
constexpr double kAnchorX = 24;
constexpr double kAnchorY = 1056;
constexpr double kStretchX = 2.5;
constexpr double kStretchY = 30.0 / 19.0;

// Plate layouts put name and title on one shared panel; the others give each its own surface.
bool IsPlate(std::int64_t layout)
{
    return layout == kRail || layout == kRule || layout == kUnderline;
}

// Width of the title surface as a share of the name's: a name width of 200 gives 146 for kStack.
// Plate layouts receive a ratio too but do not use it.
double TitleRatio(std::int64_t layout)
{
    switch (layout)
    {
    case kStack:
        return 0.73;
    case kTab:
        return 0.6;
    default:
        return 0.82;
    }
}

// Corner amounts are stored as text; the number is read without the process locale.
std::wstring StretchedAmount(const std::wstring& text)
{
    const std::string narrow(text.begin(), text.end());
    double value = 0;
    const auto [end, error] = std::from_chars(narrow.data(), narrow.data() + narrow.size(), value);
    // Text that is not entirely a number is returned as it was: an empty string fails to parse,
    // and "12px" stops before the end. A plain "22" becomes about 34.74.
    if (error != std::errc() || end != narrow.data() + narrow.size())
    {
        return text;
    }
    return FixedSixDecimals(value * kStretchY);
}

void Stretch(TemplateBuilder& b)
{
    MotionTemplateDocumentSnapshot& document = b.Document();
    for (MotionTemplateDocumentNodeRecord& node : document.Nodes)
    {
        if (node.Kind != MotionTemplateDocumentNodeKind::Element)
        {
            continue;
        }
        // A full caption starts at y = 980 with height 76, and becomes 1056 - 76 * 30 / 19 = 936
        // with height 120, so its bottom stays at 1056.
        node.X = kAnchorX + (node.X - kAnchorX) * kStretchX;
        node.Y = kAnchorY + (node.Y - kAnchorY) * kStretchY;
        node.Width *= kStretchX;
        node.Height *= kStretchY;
        // Geometry is held both in the node and in its property records, so the new values are
        // copied across to keep the two in agreement.
        for (MotionTemplateElementPropertyRecord& p : node.Properties)
        {
            switch (p.Key)
            {
            case EK::X:
                p.Number = node.X;
                break;
            case EK::Y:
                p.Number = node.Y;
                break;
            case EK::Width:
                p.Number = node.Width;
                break;
            case EK::Height:
                p.Number = node.Height;
                break;
            case EK::Size:
                // Font size follows the vertical factor, so text keeps its proportion to its box
                // height: 27 becomes about 42.6.
                p.Number *= kStretchY;
                break;
            default:
                break;
            }
        }
    }
    for (MotionTemplateDocumentEffectRecord& effect : document.Effects)
    {
        if (effect.Kind != L"Corner")
        {
            continue;
        }
        for (MotionTemplateEffectPropertyRecord& p : effect.Properties)
        {
            if (p.Key == FK::CornerAmount || p.Key == FK::Corner1Amount || p.Key == FK::Corner2Amount ||
                p.Key == FK::Corner3Amount || p.Key == FK::Corner4Amount)
            {
                // The vertical factor keeps a pill round: radius 22 on height 44 becomes about
                // 34.7 on 69.5, still half.
                p.Text = StretchedAmount(p.Text);
            }
        }
    }
}

void BuildGuest(BuiltInCatalog& catalog, const MotionTemplateAuthoringRenderSettings& settings,
                const GuestInformationDesign& design, std::size_t position, bool full)
{
    const std::wstring packageName = std::wstring(design.PackageName) + (full ? L"" : L"-Name-Only");
    const std::wstring displayName = std::wstring(design.DisplayName) + (full ? L"" : L" - Name Only");
    TemplateBuilder b(L"Guest Information", packageName, L"orvex-built-in-guest-" + packageName, displayName, settings);
    const std::int64_t layout = design.Layout;
    const double w = design.NameWidth;
    // The full height is the name surface of 44, a gap of 3 and the title surface of 29.
    const double h = full ? 76 : 44;
    const double y = kAnchorY - h;
    const double ratio = TitleRatio(layout);
    const double titleX = layout == kOffset ? 36 : 24;

    if (IsPlate(layout))
    {
        GuestPanel(b, L"Nameplate", 24, y, w, h, std::wstring(design.Surface), L"Primary", layout == kRule ? 5 : 0);
        if (layout == kRail)
        {
            GuestPanel(b, L"Side Accent", 24, y, 4, h, std::wstring(design.Accent), L"Secondary", 0);
        }
        else
        {
            // The rule runs along the top edge for kRule; for kUnderline it fills the last 3
            // units, 1053 to 1056.
            GuestPanel(b, L"Accent Rule", 24, layout == kRule ? y : 1053, w, 3, std::wstring(design.Accent),
                       L"Secondary", 0);
        }
    }
    else
    {
        GuestPanel(b, L"Name Surface", 24, y, w, 44, std::wstring(design.Surface), L"Primary",
                   layout == kPill ? 22 : 0);
        if (full)
        {
            GuestPanel(b, L"Title Surface", titleX, y + 47, w * ratio, 29, std::wstring(design.Accent), L"Secondary",
                       layout == kPill ? 12 : 0);
        }
    }

    const std::wstring name(Sample(layout == kPress ? L"PersonNameCapitals" : L"FirstName"));
    const double nameX = layout == kPill || layout == kRail ? 39 : 34;
    // The inset covers both margins. A pill's text starts 15 inside the surface and ends 15 before
    // its right edge; the default of 20 leaves 10 on each side.
    const double nameInset = layout == kPill ? 30 : (layout == kRail ? 25 : 20);
    const std::wstring nameId = b.Text(L"Name", nameX, y + 1, w - nameInset, 42, name, 27,
                                       std::wstring(design.NameColour), L"Bold", L"Left", L"Middle", L"Text");
    b.BrandFill(nameId, L"Primary Text");
    b.SingleLine(nameId);

    std::wstring titleId;
    const std::wstring title = layout == kPress ? std::wstring(Sample(L"SocialHandle")) : L"Guest speaker";
    if (full)
    {
        const double x = IsPlate(layout) ? 34 : titleX + 10;
        const double width = IsPlate(layout) ? w - 38 : w * ratio - 20;
        titleId = b.Text(L"Title", x, y + 46, width, 29, title, 16, std::wstring(design.TitleColour), L"SemiBold",
                         L"Left", L"Middle", L"Text");
        b.BrandFill(titleId, L"Secondary Text");
        b.SingleLine(titleId);
    }

    b.Bind(nameId, L"Name", L"Name", name, L"Text", L"Text");
    // In the name-only version titleId is empty, so there is no element to bind or animate.
    if (full)
    {
        b.Bind(titleId, L"Title", L"Title", title, L"Text", L"Text");
    }
    constexpr const wchar_t* kDirections[] = {L"Left", L"Down", L"Right"};
    b.AnimateComposition(kDirections[position % 3]);
    b.Animate(nameId, L"Data Change In", L"fade", L"None", 0.16, 0);
    if (full)
    {
        b.Animate(titleId, L"Data Change In", L"fade", L"None", 0.16, 0);
    }
    Stretch(b);
    // Left empty for Finish, after AnimateComposition has been given the direction.
    b.MotionDirection.clear();
    catalog.push_back(b.Finish());
}

} // namespace

void BuildGuestInformationTemplates(BuiltInCatalog& catalog, const MotionTemplateAuthoringRenderSettings& settings)
{
    const auto designs = GuestInformationDesigns();
    for (std::size_t i = 0; i < designs.size(); ++i)
    {
        // Both versions receive the same position, so they enter from the same direction.
        BuildGuest(catalog, settings, designs[i], i, true);
        BuildGuest(catalog, settings, designs[i], i, false);
    }
}

} // namespace Orvex::Native::Motion::Templates::Detail
