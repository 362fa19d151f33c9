// Timer cards on an 800 x 480 canvas: countdowns for breaks and show starts, an elapsed
// time stopwatch and a local clock, each a surface with a label, the running value and
// mostly a detail line.

#include "runtime/motion/templates/TemplateBuilder.h"
#include "runtime/motion/templates/TemplateFamilies.h"
#include "runtime/motion/templates/TemplateShapes.h"
#include "runtime/motion/templates/TemplateTables.h"

#include <algorithm>
#include <string>

namespace Orvex::Native::Motion::Templates::Detail
{

namespace
{

constexpr std::wstring_view kMembers[] = {
    L"Minimal Digits", L"Studio Panel",   L"Round Halo",      L"Split Ticket",
    L"Broadcast Dock", L"Vertical Slate", L"Event Stopwatch", L"Local Clock",
};

std::wstring AddElement(TemplateBuilder& b, const TimerCardElement& e)
{
    const std::wstring colour(e.Colour);
    if (e.Via == L"rect")
    {
        return TimerPanel(b, std::wstring(e.Name), e.X, e.Y, e.Width, e.Height, colour, e.RadiusOrSize);
    }
    if (e.Via == L"text")
    {
        return TimerTextLine(b, std::wstring(e.Name), WithSamples(e.SampleText), e.X, e.Y, e.Width, e.Height,
                             e.RadiusOrSize, colour);
    }
    if (e.Via == L"countdown")
    {
        return TimerCountdown(b, e.X, e.Y, e.Width, e.Height, e.RadiusOrSize, colour);
    }
    if (e.Via == L"ellipse")
    {
        return b.Ellipse(std::wstring(e.Name), e.X, e.Y, e.Width, e.Height, colour);
    }
    // A clock text starts empty and is not bound: its type and format make what it shows.
    const std::wstring id = b.Text(std::wstring(e.Name), e.X, e.Y, e.Width, e.Height, L"", e.RadiusOrSize, colour,
                                   std::wstring(e.Weight), L"Center", L"Middle", L"Text");
    b.Typeface(id, std::wstring(e.Font), L"Normal");
    b.ClockMode(id, std::wstring(e.Extra), std::wstring(e.ExtraValue));
    b.EditorialMotion(id, e.Delay, 1, 16);
    return id;
}

} // namespace

void BuildProfessionalTimerTemplates(BuiltInCatalog& catalog, const MotionTemplateAuthoringRenderSettings& settings)
{
    for (const std::wstring_view member : kMembers)
    {
        std::wstring slug(member);
        std::replace(slug.begin(), slug.end(), L' ', L'-');
        TemplateBuilder b(L"Timers", L"Pro-" + slug, L"orvex-built-in-professional-timer-" + slug,
                          L"Timer \u00B7 " + std::wstring(member), settings);
        ResizeCanvas(b, 800, 480);
        for (const TimerCardElement& e : TimerCardElements())
        {
            if (e.Member != member)
            {
                continue;
            }
            const std::wstring id = AddElement(b, e);
            if (e.Extra == L"Stroke")
            {
                b.Stroke(id, std::wstring(e.ExtraValue), e.ExtraNumber);
            }
            if (e.Via == L"ellipse")
            {
                b.EditorialMotion(id, 0, 0.9, 0);
            }
        }
        catalog.push_back(b.Finish());
    }
}

} // namespace Orvex::Native::Motion::Templates::Detail
