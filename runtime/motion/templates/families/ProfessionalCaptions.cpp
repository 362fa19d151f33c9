// Professional caption styles: subtitle templates with white captions, restyled after
// finishing with their own face and a larger size that brand fonts do not replace.

#include "runtime/motion/templates/TemplateBuilder.h"
#include "runtime/motion/templates/TemplateFamilies.h"
#include "runtime/motion/templates/TemplateTables.h"

namespace Orvex::Native::Motion::Templates::Detail
{

void BuildProfessionalCaptionTemplates(BuiltInCatalog& catalog, const MotionTemplateAuthoringRenderSettings& settings)
{
    using EK = MotionTemplateElementPropertyKey;
    for (const CaptionStyle& style : CaptionStyles())
    {
        const std::wstring key(style.Key);
        const bool serif = key == L"Editorial-Serif";
        TemplateBuilder b(L"Subtitles", L"Pro-" + key, L"orvex-built-in-professional-caption-" + key,
                          L"Caption \u00B7 " + std::wstring(style.DisplayName), settings);
        // The animated highlight follows the outline switch.
        b.Subtitle(std::wstring(style.Background), L"#FFFFFFFF", std::wstring(style.Highlight),
                   std::wstring(style.HighlightText), std::wstring(style.Mode), style.Outline, style.Box, false,
                   style.Rounded, style.Outline);
        BuiltInMotionTemplateDefinition definition = b.Finish();
        // Only the properties the caption text already has change; none is added.
        for (MotionTemplateDocumentNodeRecord& node : definition.Document.Nodes)
        {
            if (node.ElementKind != L"Subtitle Base")
            {
                continue;
            }
            for (MotionTemplateElementPropertyRecord& property : node.Properties)
            {
                if (property.Key == EK::Font)
                {
                    property.Text = std::wstring(style.Font);
                }
                else if (property.Key == EK::Size)
                {
                    property.Number = serif ? 62 : 68;
                }
                else if (property.Key == EK::ReplaceWithBrandFont)
                {
                    property.Boolean = false;
                }
                else if (property.Key == EK::Style && serif)
                {
                    property.Text = L"Italic";
                }
            }
        }
        catalog.push_back(std::move(definition));
    }
}

} // namespace Orvex::Native::Motion::Templates::Detail
