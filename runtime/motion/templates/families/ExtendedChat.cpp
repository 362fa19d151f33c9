// Sixteen more platform chat cards of one composition (portrait with the platform icon,
// handle, paid amount and the message the card grows to fit) whose geometry is all in
// their row; the row's place picks its decoration, portrait shape and direction.

#include "runtime/motion/templates/TemplateBuilder.h"
#include "runtime/motion/templates/TemplateFamilies.h"
#include "runtime/motion/templates/TemplateTables.h"

#include <string>

namespace Orvex::Native::Motion::Templates::Detail
{

namespace
{

// Builds one chat card per table row: background, decoration, portrait with icon, then author,
// payment and message. The row carries the geometry, and its index drives the rest: Decorate and
// PaymentPlacement both switch on it, and its remainder by three picks the portrait flag and the
// direction. Coordinates hang from the row's content top, but the card's bottom edge stays at 1056
// whatever that top is. Once the texts exist, the background is tied to the message so that the
// card can follow its height.
constexpr std::wstring_view kMessage = L"A new point of view makes the conversation richer.";
constexpr std::wstring_view kPayment = L"\u20B9100.00";

// At most one shape per row, below the portrait.
void Decorate(TemplateBuilder& b, std::size_t place, const ExtendedChatTemplateRow& row, const Palette& p)
{
    const double t = row.ContentTop;
    const std::wstring accent(p.Accent);
    const auto rule = [&](const wchar_t* name, double x, double y, double w, double h)
    { return b.Rectangle(name, x, y, w, h, accent, 0, 100); };
    switch (place)
    {
    case 0:
    case 8:
        rule(L"Letter Rule", 24, t, 1872, 4);
        break;
    case 2:
        // A radius of 22 on a height of 44 gives fully round ends.
        b.Corner(b.Rectangle(L"Identity Background", 142, 914, 1546, 44, OpaqueBackground(p), 0, 75), 22);
        break;
    case 3:
    case 14:
        // Subtracting the content top from the height fixes the lower end: t + 16 + 1024 - t =
        // 1040, which is 16 above the card's bottom edge. The question rule, identity panel and
        // side accent are measured the same way.
        rule(L"Identity Divider", 406, t + 16, 3, 1024 - t);
        break;
    case 4:
        rule(L"Question Rule", 80, t + 14, 5, 1028 - t);
        break;
    case 5:
        b.Corner(b.Rectangle(L"Identity Panel", 1358, t + 8, 526, 1040 - t, std::wstring(p.Surface), 0, 100), 14);
        break;
    case 6:
    case 15:
        rule(L"Header Separator", row.MessageX, row.MessageY - 8, row.MessageWidth, 2);
        break;
    case 7:
        rule(L"Portrait Underline", 70, 1032, 74, 4);
        break;
    case 9:
        b.Text(L"Quote", 69, 931, 58, 34, L"\u201C", 42, accent, L"Bold", L"Left", L"Middle", L"Text");
        break;
    case 10:
        // Ends at 1048 + 8 = 1056, flush with the card's bottom edge.
        rule(L"Deck Rule", 24, 1048, 1872, 8);
        break;
    case 11:
        rule(L"Side Accent", 1878, t + 16, 4, 1024 - t);
        break;
    case 12:
        rule(L"Signature Rule", 68, 982, 1680, 2);
        break;
    // Among sixteen rows, places 1 and 13 arrive here and stay undecorated.
    default:
        break;
    }
}

struct PaymentPlace
{
    double X, Y, Width;
    const wchar_t* Align;
};

// Under the author beside an identity divider, in the side panel, or at the author's
// line on the right.
PaymentPlace PaymentPlacement(std::size_t place, const ExtendedChatTemplateRow& row)
{
    // The same two places get the identity divider in Decorate, so the two conditions have to
    // change together. The author box is 40 high, which leaves a gap of 4 above the payment.
    if (place == 3 || place == 14)
    {
        return {row.AuthorX, row.AuthorY + 44, 238, L"Left"};
    }
    // Place 5 uses a fixed line because its payment belongs in the side panel, which spans 1358 to
    // 1884 and so contains the 1400 to 1664 box.
    return {1400, place == 5 ? 951 : row.AuthorY, 264, L"Right"};
}

} // namespace

void BuildExtendedChatTemplates(BuiltInCatalog& catalog, const MotionTemplateAuthoringRenderSettings& settings)
{
    static constexpr const wchar_t* kDirections[] = {L"Left", L"Right", L"Down"};
    const std::wstring handle(Sample(L"SocialHandle"));
    const std::wstring iconPath = IconPath(L"YouTube");
    const auto rows = ExtendedChatTemplateRows();
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        const ExtendedChatTemplateRow& row = rows[i];
        const Palette& p = Palettes()[static_cast<std::size_t>(row.Palette)];
        TemplateBuilder b(L"Platform Chat", std::wstring(row.Key), L"orvex-built-in-chat-" + std::wstring(row.Key),
                          std::wstring(row.DisplayName), settings);

        // The card starts 8 above the content top and its height makes up the difference: a
        // content top of 800 gives 792 + 264 = 1056.
        const double top = row.ContentTop - 8;
        const std::wstring background = b.Rectangle(L"Message Background", 24, top, 1872, 1064 - row.ContentTop,
                                                    OpaqueBackground(p), 0, row.Translucent ? 75 : 100);
        if (row.CornerRadius > 0)
        {
            b.Corner(background, row.CornerRadius);
        }
        Decorate(b, i, row, p);
        std::wstring portrait;
        // Rows 0, 3, 6 and so on pass false for the flag; the same remainder makes those rows
        // enter from the Left below.
        AddPortraitPlaceholder(b, row.PortraitX, row.PortraitY, row.PortraitSize, p, i % 3 != 0, portrait);
        // The icon overhangs the portrait's lower right corner, by 17 across and 10 down: with a
        // size of 100 it starts at 70 and ends at 117 and 110.
        const double corner = row.PortraitSize - 30;
        const std::wstring icon =
            b.Image(L"Platform Icon", row.PortraitX + corner, row.PortraitY + corner, 47, 40, iconPath);
        b.Bind(icon, L"PlatformIcon", L"Platform Icon", iconPath, L"ImagePath", L"Image");

        const std::wstring foreground(p.Foreground);
        const PaymentPlace paid = PaymentPlacement(i, row);
        const std::wstring author = b.Text(L"Author", row.AuthorX, row.AuthorY, row.AuthorWidth, 40, handle, 32,
                                           foreground, L"Bold", L"Left", L"Middle", L"Text");
        const std::wstring payment = b.Text(L"Payment", paid.X, paid.Y, paid.Width, 36, std::wstring(kPayment), 29,
                                            std::wstring(p.Accent), L"Bold", paid.Align, L"Middle", L"Text");
        const std::wstring message =
            b.Text(L"Message", row.MessageX, row.MessageY, row.MessageWidth, 1034 - row.MessageY,
                   std::wstring(kMessage), 38, foreground, L"Bold", L"Left", L"Top", L"Text");
        // The last argument is the message's offset from the card's top, not from the content top;
        // a message at 860 with a content top of 800 gives 68. Both ids must already exist.
        b.FitChatHeight(background, message, row.MessageY - top);
        b.Bind(author, L"Author", L"Author", handle, L"Text", L"Text");
        b.Bind(payment, L"PaymentLabel", L"Paid amount", std::wstring(kPayment), L"Text", L"Text");
        b.Bind(message, L"Text", L"Message", std::wstring(kMessage), L"Text", L"Text");
        b.SingleLine(author);
        b.SingleLine(payment);

        b.AnimateComposition(kDirections[i % 3]);
        // The three bound texts each get a short fade for data changes, apart from the entry
        // motion of the whole card.
        for (const std::wstring* target : {&author, &payment, &message})
        {
            b.Animate(*target, L"Data Change In", L"fade", L"None", 0.18, 0);
        }
        catalog.push_back(b.Finish());
    }
}

} // namespace Orvex::Native::Motion::Templates::Detail
