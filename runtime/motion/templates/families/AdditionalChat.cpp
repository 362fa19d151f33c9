// Four more platform chat cards across the lower part of the frame: the portrait with
// the platform icon on its corner, the handle, a paid amount and the message the card
// grows to fit, each laid out by its row and decorated by its place in the table.

#include "runtime/motion/templates/TemplateBuilder.h"
#include "runtime/motion/templates/TemplateFamilies.h"
#include "runtime/motion/templates/TemplateTables.h"

#include <string>

namespace Orvex::Native::Motion::Templates::Detail
{

namespace
{

// Builds one chat card for each table row and appends it to the catalog. Each pass uses a fresh
// TemplateBuilder, adds the background, portrait, icon and decoration, then the three texts, and
// only then fits, binds and animates them, because those steps need the ids returned when the
// nodes were added. Positions and sizes come mostly from the row, while the decoration depends on
// the row's index.
constexpr std::wstring_view kMessage = L"What is one idea you would love to see become reality?";
constexpr std::wstring_view kPayment = L"\u20B9100.00";

// Reordering the table moves these shapes to a different card, since only the index is checked;
// rows from the fourth on get none.
void Decorate(TemplateBuilder& b, std::size_t row, const Palette& p, const std::wstring& opaque)
{
    switch (row)
    {
    case 0:
        // A corner of 22 is half the 44 height, which rounds the ends fully.
        b.Corner(b.Rectangle(L"Identity Background", 136, 915, 1586, 44, opaque, 0, 75), 22);
        break;
    case 1:
        b.Rectangle(L"Quote Rule", 64, 942, 6, 88, std::wstring(p.Accent), 0, 100);
        break;
    case 2:
        b.Rectangle(L"Column Divider", 410, 938, 3, 94, std::wstring(p.Accent), 0, 100);
        break;
    default:
        break;
    }
}

} // namespace

void BuildAdditionalChatTemplates(BuiltInCatalog& catalog, const MotionTemplateAuthoringRenderSettings& settings)
{
    const std::wstring handle(Sample(L"SocialHandle"));
    const std::wstring iconPath = IconPath(L"YouTube");
    const auto rows = AdditionalChatTemplateRows();
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        const AdditionalChatTemplateRow& row = rows[i];
        // The row's palette number is used directly as an index, so it must lie within Palettes().
        const Palette& p = Palettes()[static_cast<std::size_t>(row.Palette)];
        const std::wstring opaque = OpaqueBackground(p);
        TemplateBuilder b(L"Platform Chat", std::wstring(row.Key), L"orvex-built-in-chat-" + std::wstring(row.Key),
                          std::wstring(row.DisplayName), settings);

        const double top = row.BackgroundTop;
        // The height is derived so that the card ends at 1056 wherever it starts: a top of 900
        // gives 156.
        const std::wstring background =
            b.Rectangle(L"Message Background", 24, top, 1872, 1056 - top, opaque, 0, row.Opacity);
        if (row.CornerRadius > 0)
        {
            b.Corner(background, row.CornerRadius);
        }
        std::wstring portrait;
        AddPortraitPlaceholder(b, row.PortraitX, row.PortraitY, row.PortraitSize, p, row.Circular, portrait);
        // The icon starts 30 inside the portrait's lower right corner. For a portrait of 96 the
        // offset is 66, so the 47 by 40 icon sticks out 17 to the right and 10 below.
        const double corner = row.PortraitSize - 30;
        const std::wstring icon =
            b.Image(L"Platform Icon", row.PortraitX + corner, row.PortraitY + corner, 47, 40, iconPath);
        b.Bind(icon, L"PlatformIcon", L"Platform Icon", iconPath, L"ImagePath", L"Image");
        Decorate(b, i, p, opaque);

        const std::wstring foreground(p.Foreground);
        const std::wstring author = b.Text(L"Author", row.AuthorX, row.AuthorY, row.AuthorWidth, 42, handle, 32,
                                           foreground, L"Bold", L"Left", L"Middle", L"Text");
        const std::wstring payment =
            b.Text(L"Payment", row.PaymentX, row.PaymentY, 246, 38, std::wstring(kPayment), 30, std::wstring(p.Accent),
                   L"Bold", std::wstring(row.PaymentAlign), L"Middle", L"Text");
        // The message box ends at 1040, which leaves 16 above the card's lower edge.
        const std::wstring message =
            b.Text(L"Message", row.MessageX, row.MessageY, row.MessageWidth, 1040 - row.MessageY,
                   std::wstring(kMessage), row.MessageSize, foreground, L"Bold", L"Left", L"Top", L"Text");
        // The last argument is the message's distance from the card's top: with a top of 900 and a
        // message at 960 it is 60.
        b.FitChatHeight(background, message, row.MessageY - top);
        b.SingleLine(author);
        b.SingleLine(payment);
        // Each default repeats the text already drawn, so the card looks the same before real data
        // arrives.
        b.Bind(author, L"Author", L"Author", handle, L"Text", L"Text");
        b.Bind(payment, L"PaymentLabel", L"Paid amount", std::wstring(kPayment), L"Text", L"Text");
        b.Bind(message, L"Text", L"Message", std::wstring(kMessage), L"Text", L"Text");

        b.AnimateComposition(std::wstring(row.Direction));
        // Looping over pointers avoids copying the three id strings into the list.
        for (const std::wstring* target : {&author, &payment, &message})
        {
            b.Animate(*target, L"Data Change In", L"fade", L"None", 0.18, 0);
        }
        catalog.push_back(b.Finish());
    }
}

} // namespace Orvex::Native::Motion::Templates::Detail
