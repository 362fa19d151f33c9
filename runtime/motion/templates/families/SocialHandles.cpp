// Social handle cards: a presenter's platform logo, platform name, handle and call to
// action over a design of its own (bars, capsules, cards, buttons, vertical cards, a QR
// prompt), or a layout of several handles. The member's place in the table picks its
// palette, platform, canvas and direction.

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

// Builds one card per row of SocialHandleStyles(), with the row's zero-based index acting as its
// identity throughout. The index selects palette, platform and direction by remainder, is looked
// up in the place lists here, and is what the Member of an element row refers to. For each card
// the design elements are added first and the standard logo, name, handle and call to action after
// them, unless the style has its own layout. Inserting or reordering style rows shifts these
// choices, so the place lists and Member values must move along.
constexpr std::array<std::size_t, 3> kVerticalPlaces = {42, 43, 49};
constexpr std::array<std::size_t, 2> kRoundLogoPlaces = {24, 35};
constexpr std::size_t kDarkCallToActionPlace = 20;

constexpr std::wstring_view kHandle = L"@yourhandle";

const wchar_t* Platform(std::size_t place)
{
    static constexpr const wchar_t* kPlatforms[] = {L"YouTube", L"Twitch", L"X"};
    // Cycles with the place: 0 gives YouTube, 4 gives Twitch (4 % 3 = 1) and 5 gives X.
    return kPlatforms[place % 3];
}

const wchar_t* Direction(std::size_t place)
{
    static constexpr const wchar_t* kDirections[] = {L"Down", L"Left", L"Right", L"Up"};
    // This cycle has four steps against three for the platforms, so a pairing of platform and
    // direction comes back only after 12 places.
    return kDirections[place % 4];
}

template <std::size_t N> bool Among(const std::array<std::size_t, N>& places, std::size_t place)
{
    return std::find(places.begin(), places.end(), place) != places.end();
}

void AddDesignElement(TemplateBuilder& b, const SocialHandleElement& e)
{
    const std::wstring name(e.Name);
    const std::wstring colour(e.Colour);
    // Filled by whichever branch matches Via. The extra styling at the end needs this id, so a row
    // with an extra must use one of the seven Via values handled here.
    std::wstring id;
    if (e.Via == L"panel")
    {
        id = SocialPanel(b, name, e.X, e.Y, e.Width, e.Height, colour, e.Number);
    }
    else if (e.Via == L"rectangle")
    {
        // Number changes meaning with Via: here it is the rectangle's tilt, for texts the font
        // size, and for a logo a flag that is on when it equals 1.
        id = b.Rectangle(name, e.X, e.Y, e.Width, e.Height, colour, e.Number, 100);
    }
    else if (e.Via == L"ellipse")
    {
        id = b.Ellipse(name, e.X, e.Y, e.Width, e.Height, colour);
    }
    else if (e.Via == L"text")
    {
        id = b.Text(name, e.X, e.Y, e.Width, e.Height, WithSamples(e.SampleText), e.Number, colour,
                    std::wstring(e.Weight), std::wstring(e.Align), L"Middle", L"Text");
    }
    else if (e.Via == L"line")
    {
        // Unlike the plain text branch, this one hands the row's Key to its helper.
        id = SocialTextLine(b, name, std::wstring(e.Key), WithSamples(e.SampleText), e.X, e.Y, e.Width, e.Height,
                            e.Number, colour, std::wstring(e.Weight), std::wstring(e.Align));
    }
    else if (e.Via == L"logo")
    {
        // Width alone sets the logo's size; the row's Height is not used.
        id = SocialPlatformIcon(b, name, std::wstring(e.Key), e.Platform, e.X, e.Y, e.Width, e.Number == 1);
    }
    else if (e.Via == L"qr")
    {
        // The code scans to the same address its data field starts from.
        const std::wstring content = WithSamples(e.SampleText);
        id = b.QrCode(name, e.X, e.Y, e.Width, e.Height, content, colour, std::wstring(e.ExtraColour));
        b.Bind(id, std::wstring(e.Key), L"Profile URL", content, L"Text", L"Text");
    }
    if (e.Extra == L"Stroke")
    {
        b.Stroke(id, std::wstring(e.ExtraColour), e.ExtraNumber);
    }
    else if (e.Extra == L"Gradient")
    {
        // Both gradient colours come from the extra columns; the row's own Colour is not passed on
        // here.
        b.Gradient(id, std::wstring(e.ExtraColour), std::wstring(e.ExtraColour2), e.ExtraNumber);
    }
}

void AddStandardBlock(TemplateBuilder& b, const SocialHandleStyle& s, std::size_t place, const Palette& p,
                      bool vertical)
{
    const std::wstring align(s.Align);
    // An empty colour column falls back to the palette, so a style overrides only what it fills
    // in.
    const std::wstring handleColour(s.HandleColour.empty() ? p.Foreground : s.HandleColour);
    const std::wstring secondary(s.SecondaryColour.empty() ? p.MutedForeground : s.SecondaryColour);
    // Optional parts are switched off by value: a logo by a size of 0 or less, the name and the
    // call to action by a negative Y. A Y of 0 still counts as a position. The handle has no such
    // switch.
    if (s.LogoSize > 0)
    {
        SocialPlatformIcon(b, L"Platform Logo", L"PlatformIcon", Platform(place), s.LogoX, s.LogoY, s.LogoSize,
                           Among(kRoundLogoPlaces, place));
    }
    if (s.NameY >= 0)
    {
        SocialTextLine(b, L"Platform Name", L"PlatformName", Platform(place), s.TextX, s.NameY, s.TextWidth, 31,
                       vertical ? 21 : 23, secondary, L"SemiBold", align);
    }
    SocialTextLine(b, L"Social Handle", L"Handle", std::wstring(kHandle), s.TextX, s.HandleY, s.TextWidth,
                   s.HandleHeight, s.HandleSize, handleColour, L"Bold", align);
    if (s.CallToActionY >= 0)
    {
        // At the dark place the fixed colour wins even over a SecondaryColour set by the style.
        SocialTextLine(b, L"Call to Action", L"CallToAction", std::wstring(s.CallToAction), s.TextX, s.CallToActionY,
                       s.TextWidth, vertical ? 42 : 32, vertical ? 20 : 21,
                       place == kDarkCallToActionPlace ? std::wstring(L"#FF142033") : secondary, L"SemiBold", align);
    }
}

} // namespace

void BuildSocialHandleTemplates(BuiltInCatalog& catalog, const MotionTemplateAuthoringRenderSettings& settings)
{
    const auto styles = SocialHandleStyles();
    const auto elements = SocialHandleElements();
    for (std::size_t i = 0; i < styles.size(); ++i)
    {
        const SocialHandleStyle& style = styles[i];
        std::wstring packageName(style.Name);
        std::replace(packageName.begin(), packageName.end(), L' ', L'-');
        TemplateBuilder b(L"Social Handel", packageName, L"orvex-built-in-social-handle-" + packageName,
                          L"Social Handle \u00B7 " + std::wstring(style.Name), settings);
        const bool vertical = Among(kVerticalPlaces, i);
        ResizeCanvas(b, vertical ? 360 : 960, vertical ? 600 : 240);
        // Repeats every eight cards, so place 9 uses palette 1; Palettes() must hold at least
        // eight entries.
        const Palette& p = Palettes()[i % 8];
        for (const SocialHandleElement& e : elements)
        {
            // The whole element table is scanned for each card, so rows need not be grouped by
            // member; their relative order is the order in which they are added.
            if (static_cast<std::size_t>(e.Member) == i)
            {
                AddDesignElement(b, e);
            }
        }
        if (!style.OwnLayout)
        {
            AddStandardBlock(b, style, i, p, vertical);
        }
        b.AnimateComposition(Direction(i));
        catalog.push_back(b.Finish());
    }
}

} // namespace Orvex::Native::Motion::Templates::Detail
