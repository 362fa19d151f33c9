// Live chat capsules: one message in a fully rounded capsule with a large round avatar
// in a coloured ring, regular or compact, in the colours of their own table.

#include "runtime/motion/assets/MotionSourceAssets.h"
#include "runtime/motion/templates/TemplateBuilder.h"
#include "runtime/motion/templates/TemplateFamilies.h"
#include "runtime/motion/templates/TemplateShapes.h"
#include "runtime/motion/templates/TemplateTables.h"

#include <algorithm>
#include <array>

namespace Orvex::Native::Motion::Templates::Detail
{

namespace
{

// Builds one catalog entry per capsule style, on a canvas cut to the capsule's own size. A style
// row supplies the colours and a compact flag; the flag selects one of two constant sets of
// measurements, and the row's index is checked against two short lists to decide on the outline
// and the paid text colour. Shapes are added back to front: capsule, ring, avatar and logo, then
// the texts and the paid label. Elements that take live data are bound through the id the builder
// returned for them, and Finish closes each document before it joins the catalog.
struct CapsuleMetrics
{
    std::uint32_t Width, Height;
    double AvatarSize, AvatarLeft, AvatarTop;
    double LogoTop;
    double UserX, UserY, UserWidth, UserHeight, UserSize;
    double RoleX, RoleWidth, RoleSize;
    double PaidX, PaidY, PaidWidth, PaidHeight, PaidCorner, PaidSize;
    double MessageX, MessageY, MessageWidth, MessageHeight, MessageSize;
    const wchar_t* Direction;
};

// Values follow the member order of CapsuleMetrics, so a new field has to be inserted at the same
// place in both sets. The avatar is centred on the capsule's height: 24 + 112 / 2 = 80 of 160
// here, and 14 + 68 / 2 = 48 of 96 in the compact set.
constexpr CapsuleMetrics kRegular{900, 160, 112, 24,  24, 108, 160, 24,  390, 45,  36, 556, 96,
                                  15,  734, 27,  139, 37, 18,  22,  160, 76,  698, 57, 29,  L"Right"};
constexpr CapsuleMetrics kCompact{720, 96,  68, 17,  14, 54, 101, 13,  292, 31,  27, 399, 80,
                                  12,  590, 16, 108, 29, 14, 17,  101, 48,  591, 31, 22,  L"Left"};

// The table places whose capsule carries a ring-coloured outline, and those whose paid
// amount is written in white on their dark accent.
constexpr std::array<std::size_t, 4> kOutlinedPlaces = {2, 3, 7, 8};
// Both lists hold zero-based row indexes of the style table, so inserting or reordering rows there
// means updating them.
constexpr std::array<std::size_t, 2> kLightPaidPlaces = {5, 9};

constexpr std::wstring_view kPaid = L"$5.00";
constexpr std::wstring_view kMessage = L"Hello everyone! \U0001F44B \U0001F600 \u0928\u092E\u0938\u094D\u0924\u0947";

// The length is a template parameter because the two lists differ in size.
template <std::size_t N> bool Among(const std::array<std::size_t, N>& places, std::size_t place)
{
    return std::find(places.begin(), places.end(), place) != places.end();
}

} // namespace

void BuildCapsuleLiveChatTemplates(BuiltInCatalog& catalog, const MotionTemplateAuthoringRenderSettings& settings)
{
    const std::wstring handle(Sample(L"SocialHandle"));
    const std::wstring iconPath = IconPath(L"YouTube");
    const std::wstring avatarPath = Sources::PlatformChatAvatarPlaceholderPath();
    const auto styles = CapsuleLiveChatStyles();
    for (std::size_t i = 0; i < styles.size(); ++i)
    {
        const CapsuleLiveChatStyle& row = styles[i];
        const CapsuleMetrics& c = row.Compact ? kCompact : kRegular;
        TemplateBuilder b(L"Live Chat", std::wstring(row.PackageName),
                          L"orvex-built-in-live-chat-" + std::wstring(row.PackageName),
                          L"Live Chat \u00B7 " + std::wstring(row.DisplayName), settings);
        // The measurements are coordinates on this small canvas, not on a full video frame.
        ResizeCanvas(b, c.Width, c.Height);
        const double w = c.Width;
        const double h = c.Height;
        const std::wstring accent(row.Accent);
        const std::wstring text(row.Text);

        const std::wstring capsule =
            b.Rectangle(L"Capsule Background", 6, 7, w - 12, h - 14, std::wstring(row.Background), 0, 100);
        // Half the height turns the ends into semicircles: 160 - 14 = 146 gives a radius of 73.
        b.Corner(capsule, (h - 14) / 2);
        if (Among(kOutlinedPlaces, i))
        {
            b.Stroke(capsule, std::wstring(row.Ring), 1.5);
        }
        const double s = c.AvatarSize;
        // A filled disc reaching 2 units past the avatar on each side. The avatar drawn over it
        // leaves a thin rim showing, so the disc has to be added first.
        b.Ellipse(L"Avatar Ring", c.AvatarLeft - 2, c.AvatarTop - 2, s + 4, s + 4, std::wstring(row.Ring));
        const std::wstring avatar = b.Image(L"Avatar", c.AvatarLeft, c.AvatarTop, s, s, avatarPath);
        b.Corner(avatar, s / 2);
        b.Bind(avatar, L"Avatar", L"Avatar", avatarPath, L"ImagePath", L"Image");
        // Centred across the avatar, 24 + (112 - 25) / 2 = 67.5 for the regular size, and
        // overlapping its lower part: the logo spans 108 to 133 while the avatar ends at 136.
        const std::wstring logo = b.Image(L"Platform Logo", c.AvatarLeft + (s - 25) / 2, c.LogoTop, 25, 25, iconPath);
        b.Bind(logo, L"PlatformIcon", L"Platform logo", iconPath, L"ImagePath", L"Image");

        const std::wstring user = b.Text(L"Username", c.UserX, c.UserY, c.UserWidth, c.UserHeight, handle, c.UserSize,
                                         accent, L"Bold", L"Left", L"Middle", L"Text");
        b.Bind(user, L"Author", L"Username", handle, L"Text", L"Text");
        b.SingleLine(user);
        const std::wstring role = b.Text(L"Role", c.RoleX, c.UserY + 7, c.RoleWidth, 24, L"M", c.RoleSize, text,
                                         L"SemiBold", L"Left", L"Middle", L"Text");
        b.Bind(role, L"Role", L"Role", L"M", L"Text", L"Text");
        b.SingleLine(role);
        const std::wstring label =
            b.Rectangle(L"Paid Amount Background", c.PaidX, c.PaidY, c.PaidWidth, c.PaidHeight, accent, 0, 100);
        b.Corner(label, c.PaidCorner);
        b.Bind(label, L"PaidBackground", L"Paid amount background", std::wstring(kPaid), L"Text", L"Text");
        // Inset by 6 on both sides of its background, so 734 and 139 become a text box at 740 that
        // is 127 wide.
        const std::wstring amount = b.Text(
            L"Paid Amount", c.PaidX + 6, c.PaidY, c.PaidWidth - 12, c.PaidHeight, std::wstring(kPaid), c.PaidSize,
            Among(kLightPaidPlaces, i) ? L"#FFFFFFFF" : L"#FF111827", L"Bold", L"Center", L"Middle", L"Text");
        b.Bind(amount, L"PaymentLabel", L"Paid amount", std::wstring(kPaid), L"Text", L"Text");
        b.SingleLine(amount);
        const std::wstring message =
            b.Text(L"Message", c.MessageX, c.MessageY, c.MessageWidth, c.MessageHeight, std::wstring(kMessage),
                   c.MessageSize, text, L"Normal", L"Left", L"Top", L"Text");
        b.Bind(message, L"Text", L"Message", std::wstring(kMessage), L"Text", L"Text");
        b.AnimateComposition(c.Direction);
        catalog.push_back(b.Finish());
    }
}

} // namespace Orvex::Native::Motion::Templates::Detail
