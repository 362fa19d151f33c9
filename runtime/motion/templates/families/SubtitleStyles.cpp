// The subtitle styles: one caption line the subtitle source fills, with the highlight
// of the active word, phrase or line, differing only in colours, mode and switches.

#include "runtime/motion/templates/TemplateBuilder.h"
#include "runtime/motion/templates/TemplateFamilies.h"
#include "runtime/motion/templates/TemplateTables.h"

namespace Orvex::Native::Motion::Templates::Detail
{

void BuildSubtitleStyleTemplates(BuiltInCatalog& catalog, const MotionTemplateAuthoringRenderSettings& settings)
{
    for (const SubtitleStyle& style : SubtitleStyles())
    {
        const std::wstring key(style.Key);
        TemplateBuilder b(L"Subtitles", key, L"orvex-built-in-subtitle-" + key, std::wstring(style.DisplayName),
                          settings);
        // No stored switch carries the outline: the outlined styles say so in their key.
        const bool outline = key.find(L"Outline") != std::wstring::npos;
        b.Subtitle(std::wstring(style.Background), std::wstring(style.Text), std::wstring(style.Highlight),
                   std::wstring(style.HighlightText), std::wstring(style.Mode), style.Animated, style.Box, style.Top,
                   style.Rounded, outline);
        catalog.push_back(b.Finish());
    }
}

} // namespace Orvex::Native::Motion::Templates::Detail
