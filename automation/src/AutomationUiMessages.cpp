#include "automation/src/AutomationUiMessages.h"

#include "automation/src/AutomationRecords.h"

#include "orvex/runtime/localization.h"

#include <stdexcept>

namespace Orvex::Native::Automation
{

namespace
{

// Frees the runtime's status and text on every path out of a lookup.
class RuntimeText
{
public:
    RuntimeText() noexcept { status_.size = sizeof(status_); }
    ~RuntimeText()
    {
        orvex_runtime_owned_string_dispose(&text_);
        orvex_runtime_status_dispose(&status_);
    }
    RuntimeText(const RuntimeText&) = delete;
    RuntimeText& operator=(const RuntimeText&) = delete;

    OrvexRuntimeStatus status_{};
    OrvexRuntimeOwnedString text_{};
};

} // namespace

std::wstring AutomationUiMessage(std::wstring_view key)
{
    const std::u16string converted = ToAbiText(key);
    RuntimeText lookup;
    lookup.status_ = orvex_runtime_localization_get_text(converted.c_str(), &lookup.text_);
    if (lookup.status_.code != ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        throw std::runtime_error("Application text is unavailable.");
    }
    if (lookup.text_.data == nullptr || lookup.text_.length == 0)
    {
        return {};
    }
    return FromAbiText(lookup.text_.data, lookup.text_.length);
}

std::wstring AutomationUiCount(std::wstring_view key, std::uint32_t count)
{
    std::wstring text = AutomationUiMessage(key);
    const std::wstring digits = std::to_wstring(count);
    ReplaceAll(text, L"{0}", digits);
    return text;
}

OrvexAutomationStatus MakeLocalizedAutomationStatus(std::uint32_t code, std::wstring_view key)
{
    const std::wstring message = AutomationUiMessage(key);
    OrvexAutomationStatus status{};
    status.size = StatusSize;
    status.code = code;
    status.key.size = OwnedStringSize;
    status.message = MakeOwnedString(message);
    return status;
}

} // namespace Orvex::Native::Automation
