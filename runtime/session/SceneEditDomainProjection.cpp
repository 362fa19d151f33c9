/*
 * Adds the dynamic media template rows to a scene-edit workspace and reduces a failed status or a
 * thrown exception to one fixed error.
 */
#include "runtime/session/SceneEditDomainProjection.h"

#include "runtime/session/RenderStateDynamicMediaTemplates.h"

namespace Orvex::Native::Runtime
{
namespace
{

Core::CoreResult TemplateEditingUnavailable()
{
    Core::CoreResult failure;
    failure.code = Core::CoreErrorCode::InvalidArgument;
    failure.message = L"Template editing is unavailable.";
    failure.messageKey = L"native.efd925d84797ef30";
    return failure;
}

} // namespace

Core::CoreResult ProjectSceneEditDomainTemplates(Core::DomainSnapshot& domain,
                                                 const Motion::MotionSession* motionSession) noexcept
{
    // The function is noexcept, so an exception leaving it would terminate the process; it is
    // caught here and answered like a failed status.
    try
    {
        if (AppendDynamicMediaTemplateRenderProjection(domain, motionSession, nullptr).Failed())
        {
            return TemplateEditingUnavailable();
        }
        return Core::CoreOk();
    }
    catch (...)
    {
        return TemplateEditingUnavailable();
    }
}

} // namespace Orvex::Native::Runtime
