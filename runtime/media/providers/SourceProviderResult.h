#pragma once

#include "orvex/runtime/types.h"

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace Orvex::Native::Runtime::Providers
{

// The result of every fallible provider operation. A default value is success.
// `message` is always a user text that passed SanitizeProviderStatusMessage;
// `diagnostic` is for diagnostic reports only and never shown.
struct SourceProviderResult
{
    OrvexRuntimeStatusCode code = ORVEX_RUNTIME_STATUS_SUCCESS;
    std::wstring message;
    std::wstring technicalDetail;
    std::uint32_t nativeCode = 0;
    std::wstring messageKey;
    std::wstring diagnostic;

    bool Succeeded() const noexcept { return code == ORVEX_RUNTIME_STATUS_SUCCESS; }
    bool Failed() const noexcept { return !Succeeded(); }
};

struct SourceProviderHealthSnapshot;

// The sentence every technical user text is replaced by, and its key.
inline constexpr std::wstring_view kGenericProviderStatusMessage = L"Source status could not be updated.";
inline constexpr std::wstring_view kGenericProviderStatusKey = L"status.SourceProviderLifecycle.230bbef90ce2";

SourceProviderResult OkProviderResult();

// `technicalDetail` and `nativeCode` are accepted for the callers' convenience and
// not stored: provider results never carry technical texts to the user.
SourceProviderResult MakeProviderResult(OrvexRuntimeStatusCode code, std::wstring message,
                                        std::wstring technicalDetail = {}, std::uint32_t nativeCode = 0);

// The English catalog text of `key` as the message (throws for an unknown key); the
// key is kept when the text passes the filter unchanged.
SourceProviderResult MakeLocalizedProviderResult(OrvexRuntimeStatusCode code, std::wstring_view key,
                                                 std::wstring technicalDetail = {}, std::uint32_t nativeCode = 0);

// Replaces a text that looks technical (paths, URLs, exception texts, component
// words) by the generic sentence, and swaps internal product wording in the rest.
std::wstring SanitizeProviderStatusMessage(std::wstring text);

// The filter of a health text a provider reports: the providers' own state sentences
// ("Capture provider active.", "Camera source provider ready.") stand as they are when
// the name before the state is clean; every other text goes through
// SanitizeProviderStatusMessage.
std::wstring SanitizeProviderHealthText(std::wstring text);

void SetProviderHealthText(SourceProviderHealthSnapshot& health, std::wstring statusText, std::wstring messageKey);
void SetProviderHealthMessage(SourceProviderHealthSnapshot& health, std::wstring_view key);

// Results of a provider call that threw: code 8 with the operation name and the
// exception text kept as the diagnostic only.
SourceProviderResult ExceptionResult(std::string_view operation, const std::exception& error);
SourceProviderResult UnknownExceptionResult();

// Runs one provider call, turning a throw into the matching exception result.
template <typename Call> SourceProviderResult GuardProviderCall(const char* operation, Call&& call)
{
    try
    {
        return call();
    }
    catch (const std::exception& error)
    {
        return ExceptionResult(operation, error);
    }
    catch (...)
    {
        return UnknownExceptionResult();
    }
}

} // namespace Orvex::Native::Runtime::Providers
