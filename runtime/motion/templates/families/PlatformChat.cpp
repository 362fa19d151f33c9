// Platform chat cards: one message across the bottom of the frame, with the author's
// portrait, the platform icon, the handle, a paid amount and the message the card's
// surface grows to fit. The platform chat source fills the five data fields.

#include "runtime/motion/templates/TemplateBuilder.h"
#include "runtime/motion/templates/TemplateFamilies.h"
#include "runtime/motion/templates/TemplateTables.h"

#include <algorithm>
#include <array>

namespace Orvex::Native::Motion::Templates::Detail
{

namespace
{

// Builds one chat card per style row by combining a palette, one of eight layouts and a few
// exceptions tied to the row's place in the table. The layout gives the surface and portrait
// measures, from which the text column, author row and message box are calculated. One branch
// creates the stepped pair of surfaces, the other a single surface with its layout's decoration;
// both leave the id of the surface that must grow in one variable. That surface and the message
// are then linked for height fitting, and the texts are bound and animated.
struct ChatLayout
{
    double Margin;
    double SurfaceWidth;
    double SurfaceHeight;
    // From the surface's left edge to the portrait; the text column starts 28 after the portrait.
    double LeftPadding;
    // From the end of the text column to the surface's right edge.
    double RightPadding;
    double PortraitSize;
    bool RoundPortrait;
    double CornerRadius; // 0: no corner effect
};

// Indexed by the row's Layout value. kStepped and the switch over layoutIndex refer to these
// positions, so reordering rows would pair measures with the wrong decoration.
constexpr std::array<ChatLayout, 8> kLayouts = {{
    {24, 1872, 130, 20, 28, 72, true, 24},
    {24, 1872, 134, 20, 28, 70, false, 0}, // stepped: author and message surfaces
    {120, 1680, 130, 30, 60, 72, true, 120},
    {24, 1696, 130, 20, 28, 72, false, 0},   // bottom rule; the row's right part stays empty
    {24, 1872, 130, 20, 28, 72, false, 0},   // author ribbon
    {94, 1732, 130, 20, 28, 72, true, 12},   // accent rail
    {24, 1872, 130, 20, 28, 72, true, 24},   // header rule
    {176, 1568, 130, 30, 60, 72, true, 120}, // accent outline
}};

constexpr int kStepped = 1;

// The table places whose surface stays see-through whatever the row says.
constexpr std::array<std::size_t, 13> kTranslucentPlaces = {0, 2, 3, 5, 6, 7, 8, 10, 12, 13, 16, 17, 18};

constexpr std::wstring_view kMessage = L"How do we find common ground when we see the same story differently?";
constexpr std::wstring_view kPayment = L"\u20B9100.00";

const wchar_t* Direction(std::size_t place)
{
    static constexpr const wchar_t* kDirections[] = {L"Down", L"Left", L"Right"};
    // Steps through the three directions by table place, so places 0, 3 and 6 share Down.
    return kDirections[place % 3];
}

} // namespace

void BuildPlatformChatTemplates(BuiltInCatalog& catalog, const MotionTemplateAuthoringRenderSettings& settings)
{
    const std::wstring handle(Sample(L"SocialHandle"));
    const std::wstring iconPath = IconPath(L"YouTube");
    const auto styles = PlatformChatStyles();
    for (std::size_t i = 0; i < styles.size(); ++i)
    {
        const PlatformChatStyle& style = styles[i];
        const Palette& p = Palettes()[static_cast<std::size_t>(style.Palette)];
        const int layoutIndex = static_cast<int>(style.Layout);
        const ChatLayout& layout = kLayouts[static_cast<std::size_t>(layoutIndex)];
        const bool stepped = layoutIndex == kStepped;
        // Matches the place in the style table, not the layout number. Inserting or moving a style
        // row shifts which cards are see-through, and the same goes for the colour exception at
        // place 1.
        const bool translucent =
            std::find(kTranslucentPlaces.begin(), kTranslucentPlaces.end(), i) != kTranslucentPlaces.end();

        TemplateBuilder b(L"Platform Chat", std::wstring(style.PackageName),
                          L"orvex-built-in-chat-" + std::wstring(style.PackageName), std::wstring(style.DisplayName),
                          settings);

        const double m = layout.Margin;
        const double w = layout.SurfaceWidth;
        const double hs = layout.SurfaceHeight;
        const double top = 1056 - hs;
        const double s = layout.PortraitSize;
        const double px = m + layout.LeftPadding;
        const double py = top + (stepped ? 8 : 16);
        const double x = px + s + 28;
        // For layout 0, x is 24 + 20 + 72 + 28 = 144 and the column is 24 + 1872 - 144 - 28 = 1724
        // wide, ending at 1868.
        const double wt = m + w - x - layout.RightPadding;
        // In the stepped layout the author row must stay on its shorter surface. The 30 taken off
        // makes up for that surface starting 18 left of the text and leaves 12 at its right end.
        const double author = stepped ? 0.67 * wt - 30 : wt;
        const double wp = stepped ? 208 : 244;
        // The message's offset from the card's top, not from the surface it lies on.
        const double mo = stepped ? 67 : 60;

        // The stored surface with its alpha made opaque, or the glass alpha where the
        // table place alone does not already make the card see-through.
        const std::wstring surface =
            L"#" + std::wstring(style.Glass && !translucent ? L"B8" : L"FF") + std::wstring(p.Background.substr(3));
        // See-through places get it from the element's opacity while their fill stays opaque, so
        // the two effects never multiply. The stepped surfaces use neither value.
        const double surfaceOpacity = translucent ? 75 : 100;
        // Used only for the stepped message surface; the rail, rules and outline read the palette
        // directly.
        const std::wstring accent(i == 1 ? std::wstring_view(L"#FF22C9B7") : p.Accent);

        // Set in both branches, since the height fitting below needs the surface that holds the
        // message.
        std::wstring fitted;
        if (stepped)
        {
            // The radius is half the 42 height, which gives fully round ends.
            b.Corner(b.Rectangle(L"Author Surface", x - 18, top + 6, 0.67 * wt, 42, std::wstring(p.Surface), 0, 100),
                     21);
            fitted = b.Rectangle(L"Message Surface", m, top + 54, w, hs - 54, accent, 0, 100);
            b.Corner(fitted, 18);
        }
        else
        {
            fitted = b.Rectangle(L"Comment Surface", m, top, w, hs, surface, 0, surfaceOpacity);
            if (layout.CornerRadius > 0)
            {
                b.Corner(fitted, layout.CornerRadius);
            }
            if (layoutIndex == 7)
            {
                b.Stroke(fitted, std::wstring(p.Accent), 2);
            }
            switch (layoutIndex)
            {
            case 5:
                b.Corner(b.Rectangle(L"Accent Rail", m + 8, top + 12, 5, hs - 24, std::wstring(p.Accent), 0, 100), 3);
                break;
            case 3:
                // Lies on the last 4 of the surface, which ends at 1056 because top is 1056 - hs.
                b.Rectangle(L"Bottom Rule", m, 1052, w, 4, std::wstring(p.Accent), 0, 100);
                break;
            case 4:
                b.Corner(b.Rectangle(L"Author Ribbon", x - 12, top + 8, wt + 24, 42, std::wstring(p.Surface), 0, 100),
                         8);
                break;
            case 6:
                // Sits in the gap between the author row, which ends at top + 49, and the message
                // at top + 60.
                b.Rectangle(L"Header Rule", x, top + 53, wt, 2, std::wstring(p.Accent), 0, 100);
                break;
            default:
                break;
            }
        }

        std::wstring portrait;
        AddPortraitPlaceholder(b, px, py, s, p, layout.RoundPortrait, portrait);
        // Overlaps the portrait's lower right corner, reaching 7 past its right side and 10 below
        // it. That still leaves 21 before the text column.
        const std::wstring icon = b.Image(L"Platform Icon", px + s - 40, py + s - 30, 47, 40, iconPath);
        b.Bind(icon, L"PlatformIcon", L"Platform Icon", iconPath, L"ImagePath", L"Image");

        // Stops 16 before the payment box. In layout 0 the author covers 144 to 1608 and the
        // payment 1624 to 1868.
        const std::wstring authorText = b.Text(L"Author", x, top + 9, author - wp - 16, 40, handle, 34,
                                               std::wstring(p.Foreground), L"Bold", L"Left", L"Middle", L"Text");
        const std::wstring payment = b.Text(L"Payment", x + author - wp, top + 9, wp, 40, std::wstring(kPayment), 31,
                                            std::wstring(p.Accent), L"Bold", L"Right", L"Middle", L"Text");
        // The stepped message lies on the accent colour, so it takes a fixed dark colour instead
        // of the palette's foreground.
        const std::wstring message = b.Text(L"Message", x, top + mo, wt, hs - mo - 22, std::wstring(kMessage), 34,
                                            stepped ? std::wstring(L"#FF102E30") : std::wstring(p.Foreground), L"Bold",
                                            L"Left", L"Top", L"Text");
        // The last argument is the message's offset within the fitted surface. The stepped surface
        // starts 54 below the card's top, so 67 becomes 13; elsewhere surface and card share a top
        // and 60 stands.
        b.FitChatHeight(fitted, message, stepped ? mo - 54 : mo);

        b.Bind(authorText, L"Author", L"Author", handle, L"Text", L"Text");
        b.Bind(payment, L"PaymentLabel", L"Paid amount", std::wstring(kPayment), L"Text", L"Text");
        // The author row has a fixed height of 40, so these two stay on one line; only the message
        // may wrap and make the card grow.
        b.SingleLine(authorText);
        b.SingleLine(payment);
        b.Bind(message, L"Text", L"Message", std::wstring(kMessage), L"Text", L"Text");

        b.AnimateComposition(Direction(i));
        // The list holds pointers so that the id strings are not copied into it. The surface and
        // icon are left out and get no data change animation here.
        for (const std::wstring* target : {&authorText, &message, &payment})
        {
            b.Animate(*target, L"Data Change In", L"fade", L"None", 0.18, 0);
        }
        catalog.push_back(b.Finish());
    }
}

} // namespace Orvex::Native::Motion::Templates::Detail
