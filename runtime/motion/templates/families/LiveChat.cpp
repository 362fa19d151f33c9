// Live chat cards and inline rows, each on its own 600 wide canvas: the avatar with the
// platform logo, the author, the role, a paid amount and the message (cards), or the
// author and message in one text (inline rows). The live chat source fills them.

#include "runtime/motion/assets/MotionSourceAssets.h"
#include "runtime/motion/templates/TemplateBuilder.h"
#include "runtime/motion/templates/TemplateFamilies.h"
#include "runtime/motion/templates/TemplateShapes.h"
#include "runtime/motion/templates/TemplateTables.h"

#include <array>

namespace Orvex::Native::Motion::Templates::Detail
{

namespace
{

// Builds one template per table row, choosing between two layouts by style number: cards, with
// separate author, role and message texts placed from a metrics table, and inline rows with a
// single combined text. The canvas is resized first, since its height also sets the background,
// the lower decorations and the message box. Bound elements start with sample values, and the
// field keys given to Bind are what a data source has to match. The style number selects the look,
// while the row's place in the table selects the motion direction.
constexpr double kCanvasWidth = 600;
// Equals the size of kCards. Styles from here on take the inline path and never index that table,
// so a new card style needs both a new row there and a shift of the inline numbers.
constexpr std::int64_t kFirstInlineStyle = 17;

// The avatar (size, top, corner radius; 0 for none), the text column's left edge and
// the message's top and font size of card styles 0 to 16.
struct CardMetrics
{
    double AvatarSize;
    double AvatarTop;
    // Half the avatar size gives a circle, as in 24 for 48, 36 for 72 and 19 for 38.
    double AvatarCorner;
    double TextLeft;
    // The message box runs from here to 18 above the canvas bottom, so a larger value leaves less
    // room: 56 on a 160 high card gives 86.
    double MessageTop;
    double MessageSize;
};

// The row's position is the style number, so rows can't be reordered. Style 8 moves its text to
// 112 to clear a rail that ends at x = 100, style 11 lowers the message to 68 below a header that
// ends at 57, and style 15 shrinks everything for its 116 high canvas.
constexpr std::array<CardMetrics, 17> kCards = {{
    {48, 18, 24, 82, 56, 24},
    {48, 18, 0, 82, 56, 24},
    {48, 18, 24, 82, 56, 24},
    {48, 18, 24, 82, 56, 24},
    {48, 18, 0, 82, 56, 24},
    {48, 18, 24, 82, 56, 24},
    {48, 18, 24, 82, 56, 24},
    {48, 18, 24, 82, 56, 24},
    {72, 18, 36, 112, 56, 24},
    {48, 18, 0, 82, 56, 24},
    {48, 18, 24, 82, 56, 24},
    {48, 18, 24, 82, 68, 24},
    {48, 18, 24, 82, 56, 24},
    {48, 18, 24, 82, 56, 24},
    {48, 18, 24, 82, 56, 24},
    {38, 14, 19, 82, 50, 21},
    {48, 18, 24, 82, 56, 24},
}};

constexpr std::wstring_view kPaid = L"$5.00";
constexpr std::wstring_view kMessage = L"Great conversation! Thanks for sharing your ideas with us. \U0001F4AC";

double CanvasHeight(std::int64_t style)
{
    if (style >= kFirstInlineStyle)
    {
        return 76;
    }
    // Style 15 is the compact card and style 9 the tall one, whose message box gets 196 - 56 - 18
    // = 122.
    return style == 15 ? 116 : style == 9 ? 196 : 160;
}

// 0 for no corner effect.
double CardCorner(std::int64_t style)
{
    // Covers inline styles too, because most of them also get a background: 19 and 22 are inline
    // rows. Styles not listed fall back to a radius of 8.
    switch (style)
    {
    case 0:
    case 5:
    case 19:
    case 22:
        return 18;
    case 12:
        return 42;
    case 1:
    case 4:
    case 9:
        return 0;
    default:
        return 8;
    }
}

// Cycles by place in the table: 0 gives Down, 1 Left, 2 Right, 3 Down again. Inserting a row
// therefore changes the direction of those after it.
const wchar_t* Direction(std::size_t place)
{
    static constexpr const wchar_t* kDirections[] = {L"Down", L"Left", L"Right"};
    return kDirections[place % 3];
}

std::wstring Colour(std::wstring_view colour)
{
    return std::wstring(colour);
}

void AddInlineRow(TemplateBuilder& b, std::int64_t style, const Palette& p, const std::wstring& handle,
                  const std::wstring& avatarPath)
{
    // Left edge of the text. With an avatar it becomes 68, which is 14 + 40 and a gap of 14. The
    // width 479 - x keeps the right edge at 479 either way, 11 short of the paid label.
    double x = 14;
    if (style >= 20)
    {
        const std::wstring avatar = b.Image(L"Avatar", 14, 18, 40, 40, avatarPath);
        b.Bind(avatar, L"Avatar", L"Avatar", avatarPath, L"ImagePath", L"Image");
        // Style 20 keeps square corners, 21 gets slightly rounded ones, and later styles get 20,
        // half of the 40 wide avatar, for a circle.
        if (style != 20)
        {
            b.Corner(avatar, style == 21 ? 7 : 20);
        }
        x = 68;
    }
    const std::wstring sample = handle + L": Hello everyone! \U0001F44B";
    const std::wstring text = b.Text(L"Username and Message", x, 12, 479 - x, 52, sample, 24, Colour(p.Foreground),
                                     L"Normal", L"Left", L"Top", L"Text");
    b.Bind(text, L"InlineText", L"Username and message", sample, L"Text", L"Text");
    // The box has a field of its own beside the amount's, so the two are addressed separately and
    // both must be supplied for a paid message.
    const std::wstring label = b.Rectangle(L"Paid Label Background", 490, 15, 98, 38, Colour(p.Accent), 0, 100);
    b.Corner(label, 7);
    b.Bind(label, L"PaidBackground", L"Paid label background", std::wstring(kPaid), L"Text", L"Text");
    const std::wstring amount = b.Text(L"Paid Amount", 492, 15, 94, 38, std::wstring(kPaid), 20, L"#FF101827", L"Bold",
                                       L"Center", L"Middle", L"Text");
    b.Bind(amount, L"PaymentLabel", L"Paid amount", std::wstring(kPaid), L"Text", L"Text");
    b.SingleLine(amount);
}

// Adds the marks that tell card styles apart; styles not listed get none. Pieces near the bottom
// are measured from h, so they follow the canvas height.
void AddCardPieces(TemplateBuilder& b, std::int64_t style, const Palette& p, double h)
{
    const std::wstring accent = Colour(p.Accent);
    switch (style)
    {
    case 2:
    case 4:
    case 8:
        // For style 8 the rail is a broad band from x = 4 to 100, wide enough to hold the 72 wide
        // avatar at 18 to 90.
        b.Rectangle(L"Accent Rail", 4, 4, style == 8 ? 96 : 5, h - 8, accent, 0, 100);
        break;
    case 7:
        b.Rectangle(L"Top Rule", 16, 5, 568, 4, accent, 0, 100);
        break;
    case 6:
        b.Rectangle(L"Bottom Rule", 16, h - 9, 568, 3, accent, 0, 100);
        break;
    case 9:
        b.Rectangle(L"Editorial Marker", 16, 14, 3, h - 28, accent, 0, 100);
        break;
    case 11:
        b.Rectangle(L"Author Header", 8, 8, 584, 49, Colour(p.Surface), 0, 100);
        break;
    case 16:
        b.Rectangle(L"Corner Ribbon", 538, 5, 57, 9, accent, 0, 100);
        break;
    case 14:
        b.Rectangle(L"Community Foot", 16, h - 13, 568, 5, Colour(p.AccentTint), 0, 100);
        break;
    case 13:
        b.Rectangle(L"Ticket Stripe", 8, 8, 584, 7, accent, 0, 100);
        b.Rectangle(L"Ticket Rule", 16, h - 18, 568, 2, Colour(p.MutedForeground), 0, 100);
        break;
    default:
        break;
    }
}

void AddCardMessage(TemplateBuilder& b, std::int64_t style, const Palette& p, double h, const std::wstring& handle,
                    const std::wstring& avatarPath, const std::wstring& iconPath)
{
    // Valid only for styles 0 to 16; the index is not checked here, and the caller's test against
    // kFirstInlineStyle keeps larger ones out.
    const CardMetrics& c = kCards[static_cast<std::size_t>(style)];
    const double s = c.AvatarSize;
    const double x = c.TextLeft;
    const std::wstring avatar = b.Image(L"Avatar", 18, c.AvatarTop, s, s, avatarPath);
    b.Bind(avatar, L"Avatar", L"Avatar", avatarPath, L"ImagePath", L"Image");
    if (c.AvatarCorner > 0)
    {
        b.Corner(avatar, c.AvatarCorner);
    }
    // Centred across the avatar and ending 3 above its lower edge: a 48 wide avatar at 18 puts the
    // logo at x = 33, y = 45.
    const std::wstring logo = b.Image(L"Platform Logo", 18 + (s - 18) / 2, c.AvatarTop + s - 21, 18, 18, iconPath);
    b.Bind(logo, L"PlatformIcon", L"Platform logo", iconPath, L"ImagePath", L"Image");

    const std::wstring user =
        b.Text(L"Username", x, 14, 325, 34, handle, 24, Colour(p.Accent), L"Bold", L"Left", L"Middle", L"Text");
    b.Bind(user, L"Author", L"Username", handle, L"Text", L"Text");
    b.SingleLine(user);
    const std::wstring role = b.Text(L"Role", x + 228, 20, 90, 22, L"M", 12, Colour(p.MutedForeground), L"SemiBold",
                                     L"Right", L"Middle", L"Text");
    b.Bind(role, L"Role", L"Role", L"M", L"Text", L"Text");
    b.SingleLine(role);
    const std::wstring label = b.Rectangle(L"Paid Label Background", 456, 15, 126, 32, Colour(p.Accent), 0, 100);
    b.Corner(label, 6);
    b.Bind(label, L"PaidBackground", L"Paid label background", std::wstring(kPaid), L"Text", L"Text");
    const std::wstring amount = b.Text(L"Paid Amount", 460, 15, 118, 32, std::wstring(kPaid), 18, L"#FF101827", L"Bold",
                                       L"Center", L"Middle", L"Text");
    b.Bind(amount, L"PaymentLabel", L"Paid amount", std::wstring(kPaid), L"Text", L"Text");
    b.SingleLine(amount);
    // The width 582 - x ends the message level with the paid label's right edge, 456 + 126 = 582,
    // whatever the text column's left edge.
    const std::wstring message =
        b.Text(L"Message", x, c.MessageTop, 582 - x, h - c.MessageTop - 18, std::wstring(kMessage), c.MessageSize,
               Colour(p.Foreground), L"Normal", L"Left", L"Top", L"Text");
    b.Bind(message, L"Text", L"Message", std::wstring(kMessage), L"Text", L"Text");
    // The channel logo ends at h - 13, exactly where this style's Community Foot begins. It starts
    // with the platform icon as its sample but has its own field.
    if (style == 14)
    {
        const std::wstring channel = b.Image(L"Channel Logo", 546, h - 35, 22, 22, iconPath);
        b.Bind(channel, L"ChannelLogo", L"Channel logo", iconPath, L"ImagePath", L"Image");
        b.Corner(channel, 11);
    }
}

} // namespace

void BuildLiveChatTemplates(BuiltInCatalog& catalog, const MotionTemplateAuthoringRenderSettings& settings)
{
    const std::wstring handle(Sample(L"SocialHandle"));
    const std::wstring iconPath = IconPath(L"YouTube");
    const std::wstring avatarPath = Sources::PlatformChatAvatarPlaceholderPath();
    const auto styles = LiveChatStyles();
    for (std::size_t i = 0; i < styles.size(); ++i)
    {
        const LiveChatStyle& row = styles[i];
        const Palette& p = Palettes()[static_cast<std::size_t>(row.Palette)];
        const std::int64_t style = row.Style;
        const double h = CanvasHeight(style);
        TemplateBuilder b(L"Live Chat", std::wstring(row.PackageName),
                          L"orvex-built-in-live-chat-" + std::wstring(row.PackageName), std::wstring(row.DisplayName),
                          settings);
        // Every height CanvasHeight returns is a whole number, so the cast loses nothing.
        ResizeCanvas(b, static_cast<std::uint32_t>(kCanvasWidth), static_cast<std::uint32_t>(h));

        // Decides only whether a background is drawn, not which layout is used: style 10 still
        // gets the card's pieces and message, without a surface behind them.
        const bool card = style != 10 && style != 17 && style != 20;
        if (card)
        {
            const std::wstring background =
                b.Rectangle(L"Card Background", 4, 4, 592, h - 8, Colour(p.Background), 0, 100);
            if (const double corner = CardCorner(style); corner > 0)
            {
                b.Corner(background, corner);
            }
            if (style == 3)
            {
                b.Stroke(background, Colour(p.Accent), 2);
            }
        }
        if (style >= kFirstInlineStyle)
        {
            AddInlineRow(b, style, p, handle, avatarPath);
        }
        else
        {
            AddCardPieces(b, style, p, h);
            AddCardMessage(b, style, p, h, handle, avatarPath, iconPath);
        }
        // Uses the table place, not the style, so neighbouring templates differ in direction.
        b.AnimateComposition(Direction(i));
        catalog.push_back(b.Finish());
    }
}

} // namespace Orvex::Native::Motion::Templates::Detail
