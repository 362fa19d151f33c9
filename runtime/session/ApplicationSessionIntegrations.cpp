#include "runtime/integrations/IntegrationTypes.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/UiLocalization.h"

namespace Orvex::Native::Runtime
{
namespace
{

RuntimeCode RuntimeCodeOf(Integrations::IntegrationStatusCode code) noexcept
{
    switch (code)
    {
    case Integrations::IntegrationStatusCode::Ok:
        return RuntimeCode::Success;
    case Integrations::IntegrationStatusCode::InvalidArgument:
        return RuntimeCode::InvalidArgument;
    case Integrations::IntegrationStatusCode::NotFound:
        return RuntimeCode::NotFound;
    default:
        return RuntimeCode::Failed;
    }
}

} // namespace

RuntimeResult IntegrationResultToRuntimeStatus(const Integrations::IntegrationStatus& status)
{
    if (status.Succeeded())
    {
        return RuntimeOk();
    }
    std::wstring message;
    if (!status.localizationKey.empty())
    {
        message = UiMessage(status.localizationKey);
    }
    else if (!status.message.empty())
    {
        message = status.message;
    }
    else
    {
        message = UiMessage(L"status.877902728b79d725");
    }
    return MakeResult(RuntimeCodeOf(status.code), std::move(message));
}

} // namespace Orvex::Native::Runtime
