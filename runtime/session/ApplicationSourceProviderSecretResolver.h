#pragma once

#include "runtime/media/providers/SourceProvider.h"

#include "foundation/core/CoreResult.h"

namespace Orvex::Native::Core
{
class CoreSession;
}

namespace Orvex::Native::Runtime
{

// The status code of a refused reveal: argument and state refusals are invalid
// arguments, a missing secret is not found, everything else failed.
OrvexRuntimeStatusCode SecretRevealStatusCode(Core::CoreErrorCode code) noexcept;

// Lets source providers reveal a protected secret that their settings refer to by id
// (a network input's password or passphrase) without holding the core session. The
// revealed text goes only to the caller; failures carry the core result's user text.
class ApplicationSourceProviderSecretResolver final : public Providers::ISourceProviderSecretResolver
{
public:
    explicit ApplicationSourceProviderSecretResolver(Core::CoreSession* coreSession) noexcept;

    Providers::SourceProviderResult RevealSecret(std::wstring purpose, std::wstring secretId,
                                                 std::wstring& revealed) override;

private:
    Core::CoreSession* coreSession_ = nullptr;
};

} // namespace Orvex::Native::Runtime
