// The application's texts for the libraries and hosts beside the runtime, which keep
// no catalog of their own.

#include "orvex/runtime/localization.h"

#include "foundation/core/Export.h"
#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/abi/RuntimeStatus.h"
#include "runtime/session/UiLocalization.h"

#include <stdexcept>
#include <string>

namespace Orvex::Native::Runtime
{

OrvexRuntimeStatus orvex_runtime_localization_get_text_implementation(const OrvexRuntimeChar16* key,
                                                                      OrvexRuntimeOwnedString* text)
{
    if (text == nullptr || key == nullptr || key[0] == u'\0')
    {
        return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"Application text is unavailable.");
    }
    const std::wstring name = Abi::FromAbiText(key);
    std::wstring message;
    try
    {
        message = UiMessage(name);
    }
    catch (const std::runtime_error&)
    {
        // A key in no catalog: a failure, never a fallback text the caller would
        // show as if it were the message.
        return MakeStatus(ORVEX_RUNTIME_STATUS_FAILED, L"Application text is unavailable.");
    }
    OrvexRuntimeOwnedString owned = MakeOwnedString(message);
    *text = owned;
    return OkStatus();
}

OrvexRuntimeStatus orvex_runtime_localization_get_catalog_implementation(const OrvexRuntimeChar16* language,
                                                                         OrvexRuntimeOwnedString* catalog)
{
    if (catalog == nullptr)
    {
        return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"Application text is unavailable.");
    }
    std::wstring json;
    const Core::CoreResult copied = language == nullptr
                                        ? CopyStartupUiCatalog(json)
                                        : Core::Localization::CopyCatalog(Abi::FromAbiText(language), json);
    if (copied.Failed())
    {
        // Whatever the catalog layer said, the host only learns that there is no text.
        return MakeStatus(ORVEX_RUNTIME_STATUS_FAILED, L"Application text is unavailable.");
    }
    OrvexRuntimeOwnedString owned = MakeOwnedString(json);
    *catalog = owned;
    return OkStatus();
}

} // namespace Orvex::Native::Runtime

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_localization_get_catalog(const OrvexRuntimeChar16* language,
                                                                                  OrvexRuntimeOwnedString* catalog)
{
    using namespace Orvex::Native::Runtime;
    return GuardStatusExport([&] { return orvex_runtime_localization_get_catalog_implementation(language, catalog); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_localization_get_text(const OrvexRuntimeChar16* key,
                                                                               OrvexRuntimeOwnedString* text)
{
    using namespace Orvex::Native::Runtime;
    return GuardStatusExport([&] { return orvex_runtime_localization_get_text_implementation(key, text); });
}
