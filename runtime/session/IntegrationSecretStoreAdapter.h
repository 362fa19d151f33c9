#pragma once

#include "runtime/integrations/IntegrationsSession.h"

namespace Orvex::Native::Core
{
class CoreSession;
}

namespace Orvex::Native::Runtime
{

// Lets the integrations session keep credentials (a data source's API key) in the
// core session's protected secret store by purpose, without holding the core session.
// It must not outlive the core session it points to.
class IntegrationSecretStoreAdapter final : public Integrations::IIntegrationSecretStore
{
public:
    explicit IntegrationSecretStoreAdapter(Core::CoreSession* coreSession) noexcept;

    Integrations::IntegrationStatus Replace(std::wstring_view purpose, std::wstring_view secret) override;
    // False for an empty secret too; a failed reveal leaves nothing in `secret`.
    bool TryReveal(std::wstring_view purpose, std::wstring& secret) override;
    // Best effort: always success, whatever the store answers.
    Integrations::IntegrationStatus Delete(std::wstring_view purpose) override;

private:
    Core::CoreSession* coreSession_ = nullptr;
};

} // namespace Orvex::Native::Runtime
