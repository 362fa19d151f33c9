// Utility overlays, each written out on its own: a location marker, an "UP NEXT" card, a
// join screen whose QR code carries a bound address, and a session agenda. Every text
// (and the QR content) is bound; the composition flies in and out from the right.

#include "runtime/motion/templates/TemplateBuilder.h"
#include "runtime/motion/templates/TemplateFamilies.h"
#include "runtime/motion/templates/TemplateTables.h"

#include <string>

namespace Orvex::Native::Motion::Templates::Detail
{

namespace
{

// Builds four fixed overlay templates and appends them to the catalogue. Each maker picks a
// palette by number, places its elements in absolute coordinates, binds them and returns the
// finished definition. Element calls return a string that Corner, Shadow and Bind take as their
// target, so an element has to be added before it is styled or bound. Colour copies a colour view
// into the owned string that the makers hand to the builder.
std::wstring Colour(std::wstring_view colour)
{
    return std::wstring(colour);
}

BuiltInMotionTemplateDefinition LocationMarker(const MotionTemplateAuthoringRenderSettings& settings)
{
    const Palette& p = Palettes()[6];
    TemplateBuilder b(L"Utilities", L"Location-Marker", L"orvex-built-in-v1-utility-location-marker",
                      L"Location Marker", settings);
    b.Corner(b.Rectangle(L"Location Surface", 120, 810, 930, 150, Colour(p.Background), 0, 100), 10);
    // Centred in the card's height: 828 - 810 leaves 18 above, and 960 - 942 leaves 18 below.
    b.Ellipse(L"Location Pin", 142, 828, 114, 114, Colour(p.Accent));
    // The bullet in the card's own colour lies exactly over the pin.
    b.Text(L"Pin Mark", 142, 828, 114, 114, L"\u2022", 64, Colour(p.Background), L"Bold", L"Center", L"Middle",
           L"Text");
    const std::wstring location = b.Text(L"Location", 292, 820, 714, 80, L"Mumbai, India", 42, Colour(p.Foreground),
                                         L"Bold", L"Left", L"Middle", L"Text");
    const std::wstring detail = b.Text(L"Detail", 292, 892, 714, 48, L"LIVE ON LOCATION", 22, Colour(p.MutedForeground),
                                       L"Bold", L"Left", L"Middle", L"Text");
    // Bind is handed the same literal as the Text call, so a change of the sample wording has to
    // be made in both places.
    b.Bind(location, L"Location", L"Location", L"Mumbai, India", L"Text", L"Text");
    b.Bind(detail, L"Detail", L"Detail", L"LIVE ON LOCATION", L"Text", L"Text");
    b.AnimateComposition(L"Right");
    return b.Finish();
}

BuiltInMotionTemplateDefinition ProgrammeNext(const MotionTemplateAuthoringRenderSettings& settings)
{
    const Palette& p = Palettes()[3];
    TemplateBuilder b(L"Utilities", L"Programme-Next", L"orvex-built-in-v1-utility-programme-next", L"Programme Next",
                      settings);
    b.Corner(b.Rectangle(L"Programme Surface", 1250, 680, 550, 260, Colour(p.Background), 0, 100), 10);
    // The radius of 25 is half the height of 50, which rounds the ends completely. The label text
    // sits 12 inside each end: 1292 - 1280 = 12 and 196 - 172 = 2 * 12.
    b.Corner(b.Rectangle(L"Label Surface", 1280, 710, 196, 50, Colour(p.Accent), 0, 100), 25);
    const std::wstring label = b.Text(L"Label", 1292, 710, 172, 50, L"UP NEXT", 21, Colour(p.Background), L"Bold",
                                      L"Center", L"Middle", L"Text");
    const std::wstring title = b.Text(L"Title", 1280, 776, 478, 94, L"Designing the live show", 38,
                                      Colour(p.Foreground), L"Bold", L"Left", L"Middle", L"Text");
    const std::wstring time = b.Text(L"Time", 1280, 874, 478, 44, L"10:30 PM", 23, Colour(p.MutedForeground),
                                     L"SemiBold", L"Left", L"Middle", L"Text");
    // The bindings follow a different order from the elements; the returned strings tie them
    // together, not the position.
    b.Bind(title, L"Title", L"Title", L"Designing the live show", L"Text", L"Text");
    b.Bind(time, L"Time", L"Time", L"10:30 PM", L"Text", L"Text");
    b.Bind(label, L"Label", L"Label", L"UP NEXT", L"Text", L"Text");
    b.AnimateComposition(L"Right");
    return b.Finish();
}

BuiltInMotionTemplateDefinition JoinScreen(const MotionTemplateAuthoringRenderSettings& settings)
{
    const Palette& p = Palettes()[1];
    // Held once because both the QR code and its binding take it, so the two start from the same
    // address.
    const std::wstring address(Sample(L"JoinAddress"));
    TemplateBuilder b(L"Utilities", L"Join-Screen", L"orvex-built-in-v1-utility-join-screen", L"Join Screen", settings);
    // The card spans 570 to 1350. The code's left edge works out as 570 + 370 / 2 = 755, leaving
    // 185 free on either side; that sum repeats the card's 570 and 780, so moving or resizing the
    // card means changing it too.
    const std::wstring surface = b.Rectangle(L"Join Surface", 570, 220, 780, 640, Colour(p.Surface), 0, 100);
    b.Corner(surface, 28);
    b.Shadow(surface, 4, 30, 20);
    // Centred on the card.
    const std::wstring qr =
        b.QrCode(L"Join QR", 570 + (780 - 410) / 2, 330, 410, 410, address, Colour(p.Foreground), Colour(p.Surface));
    // The texts frame the code vertically: the title ends at 318, the code runs from 330 to 740,
    // and the detail starts at 754. A larger code would run into them.
    const std::wstring title = b.Text(L"Title", 620, 246, 680, 72, L"JOIN THE CONVERSATION", 34, Colour(p.Foreground),
                                      L"Bold", L"Center", L"Middle", L"Text");
    const std::wstring detail = b.Text(L"Detail", 620, 754, 680, 70, L"Scan to participate", 27,
                                       Colour(p.MutedForeground), L"Normal", L"Center", L"Middle", L"Text");
    b.Bind(qr, L"JoinUrl", L"Join URL", address, L"Text", L"Text");
    b.Bind(detail, L"Detail", L"Detail", L"Scan to participate", L"Text", L"Text");
    b.Bind(title, L"Title", L"Title", L"JOIN THE CONVERSATION", L"Text", L"Text");
    b.AnimateComposition(L"Right");
    return b.Finish();
}

BuiltInMotionTemplateDefinition SessionAgenda(const MotionTemplateAuthoringRenderSettings& settings)
{
    const Palette& p = Palettes()[2];
    TemplateBuilder b(L"Utilities", L"Session-Agenda", L"orvex-built-in-v1-utility-session-agenda", L"Session Agenda",
                      settings);
    b.Corner(b.Rectangle(L"Agenda Surface", 1040, 170, 720, 700, Colour(p.Background), 0, 100), 10);
    // Shares the surface's corner and width, so it covers the card's top edge. It is added after
    // the surface, and its radius of 9 is half its height.
    b.Corner(b.Rectangle(L"Agenda Accent", 1040, 170, 720, 18, Colour(p.Accent), 0, 100), 9);
    const std::wstring title = b.Text(L"Title", 1092, 216, 616, 82, L"TODAY'S AGENDA", 38, Colour(p.Foreground),
                                      L"Bold", L"Left", L"Middle", L"Text");
    // The leading numbers are part of the sample texts and are not generated, so reordering the
    // items means renumbering them by hand. The count of three is repeated in the array below and
    // in both loops.
    constexpr const wchar_t* kItems[] = {L"01  Opening conversation", L"02  Product deep dive",
                                         L"03  Audience questions"};
    // Keeps the element strings for the second loop, which lets the title be bound ahead of the
    // items.
    std::wstring items[3];
    for (int i = 0; i < 3; ++i)
    {
        // Rows start at 340, 468 and 596. A step of 128 less a height of 94 leaves a gap of 34,
        // and the last row ends at 690, within the card's bottom edge at 870.
        items[i] = b.Text(L"Agenda Item " + std::to_wstring(i + 1), 1092, 340 + 128 * i, 616, 94, kItems[i], 30,
                          Colour(p.Foreground), L"SemiBold", L"Left", L"Middle", L"Text");
    }
    b.Bind(title, L"Title", L"Title", L"TODAY'S AGENDA", L"Text", L"Text");
    for (int i = 0; i < 3; ++i)
    {
        // Counts from 1 as the element names do, giving Item1 to Item3.
        b.Bind(items[i], L"Item" + std::to_wstring(i + 1), L"Agenda Item " + std::to_wstring(i + 1), kItems[i], L"Text",
               L"Text");
    }
    b.AnimateComposition(L"Right");
    return b.Finish();
}

} // namespace

void BuildUtilityTemplates(BuiltInCatalog& catalog, const MotionTemplateAuthoringRenderSettings& settings)
{
    catalog.push_back(LocationMarker(settings));
    catalog.push_back(ProgrammeNext(settings));
    catalog.push_back(JoinScreen(settings));
    catalog.push_back(SessionAgenda(settings));
}

} // namespace Orvex::Native::Motion::Templates::Detail
