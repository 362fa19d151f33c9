/*
 * Widens a message character by character and passes it, with the element's id, to the once-only
 * diagnostics append, together with a sentence that names the element for the log's reader.
 */
#include "runtime/graphics/designer/MotionDesignerDiagnostics.h"

#include "runtime/graphics/GraphicsDiagnostics.h"

namespace Orvex::Native::Graphics::MotionDesignerComposition
{

void ReportDroppedEffectOnce(std::wstring_view elementId, std::string_view message)
{
    const std::wstring wideMessage(message.begin(), message.end()); // the messages are ASCII sentences
    AppendDiagnosticEventOnce(L"MotionDesigner", elementId, wideMessage,
                              L"Element \"" + std::wstring(elementId) + L"\" is drawn without an effect: " + wideMessage);
}

} // namespace Orvex::Native::Graphics::MotionDesignerComposition
