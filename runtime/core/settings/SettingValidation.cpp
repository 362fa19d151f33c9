#include "runtime/core/settings/SettingValidation.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/text/ArgbColor.h"
#include "foundation/text/Paths.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>
#include <string_view>

namespace Orvex::Native::Core
{
namespace
{

constexpr std::wstring_view ScreenshotDestinationKey = L"general.screenshotDestination";
constexpr std::wstring_view CountdownKeyPrefix = L"output.confirmation.";
constexpr std::wstring_view WebControllerUserNameKey = L"automation.remote.webController.username";
constexpr std::wstring_view ScriptDocumentsKey = L"automation.scriptSignal.documents";

constexpr std::size_t MaximumCountdownTextLength = 256;
constexpr std::size_t MaximumWebControllerUserNameLength = 256;
constexpr std::size_t MaximumScriptDocumentsLength = 8388608;

// Protected secret ids handed out by the secret store begin with this.
constexpr std::wstring_view SecretIdPrefix = L"sec_";

CoreResult Refuse(CoreErrorCode code, const wchar_t* message, const SettingDescriptor& descriptor)
{
    return CoreFailure(code, message, descriptor.key, 0);
}

CoreResult RefuseWithKey(CoreErrorCode code, std::wstring_view messageKey, const SettingDescriptor& descriptor)
{
    return Localization::Failure(code, messageKey, descriptor.key, 0);
}

bool IsHexDigit(wchar_t character) noexcept
{
    return (character >= L'0' && character <= L'9') || (character >= L'A' && character <= L'F') ||
           (character >= L'a' && character <= L'f');
}

// "#" and eight hexadecimal digits, either letter case.
bool IsArgbColourText(std::wstring_view text) noexcept
{
    return text.size() == 9 && text[0] == L'#' && std::all_of(text.begin() + 1, text.end(), IsHexDigit);
}

constexpr std::wstring_view PreviewAreaColorKey = L"workspace.preview.previewAreaColor";
constexpr std::wstring_view ProgramAreaColorKey = L"workspace.preview.programAreaColor";
constexpr std::wstring_view PreviewGuideKeyPrefix = L"preview.guides.";

// The message key refusing a colour text that previews draw with, or empty for a
// key that is not such a colour. An unparsable stored colour would otherwise stop
// every render state from being built.
std::wstring_view PreviewColourRefusalKey(std::wstring_view key) noexcept
{
    if (key == PreviewAreaColorKey)
    {
        return L"native.54f4bdf343067d17";
    }
    if (key == ProgramAreaColorKey)
    {
        return L"native.ApplicationSession.01b76e0a54e1";
    }
    if (key.starts_with(PreviewGuideKeyPrefix) && key.ends_with(L".color"))
    {
        return L"native.renderState.previewGuideColor";
    }
    return {};
}

// A folder the screenshot export can use: absolute, without NUL, and representable as
// a path. Text that is not valid Unicode is refused like any other unusable folder.
bool IsUsableScreenshotFolder(std::wstring_view text)
{
    if (text.find(L'\0') != std::wstring_view::npos)
    {
        return false;
    }
    try
    {
        return Paths::FromWideText(text).has_root_directory();
    }
    catch (const std::invalid_argument&)
    {
        return false;
    }
}

// `stored`: the text is read back from the settings store rather than written. A
// preview colour that is not a colour then passes: files written before such writes
// were refused may hold one, refusing it would keep the workspace from opening, and the
// render state draws that setting in its default.
CoreResult ValidateText(const SettingDescriptor& descriptor, const std::wstring& text, bool stored)
{
    const std::wstring_view key = descriptor.key;
    if (key == ScreenshotDestinationKey && !text.empty() && !IsUsableScreenshotFolder(text))
    {
        return RefuseWithKey(CoreErrorCode::InvalidState, L"settings.screenshot.invalidDestination", descriptor);
    }
    if (key.starts_with(CountdownKeyPrefix))
    {
        if (text.empty() || text.size() > MaximumCountdownTextLength)
        {
            return RefuseWithKey(CoreErrorCode::InvalidState, L"native.ce8ed5ca5d0eac42", descriptor);
        }
        if (key.ends_with(L".color") && !IsArgbColourText(text))
        {
            return RefuseWithKey(CoreErrorCode::InvalidState, L"native.b6e05208b4e1afdc", descriptor);
        }
    }
    if (const std::wstring_view refusal = PreviewColourRefusalKey(key);
        !stored && !refusal.empty() && !Text::ParseArgbColor(text))
    {
        return RefuseWithKey(CoreErrorCode::InvalidState, refusal, descriptor);
    }
    if (!descriptor.options.empty() &&
        std::find(descriptor.options.begin(), descriptor.options.end(), text) == descriptor.options.end())
    {
        return Refuse(CoreErrorCode::InvalidState, L"Setting value is not in the native allowed-value catalog.",
                      descriptor);
    }
    if (key == WebControllerUserNameKey && text.size() > MaximumWebControllerUserNameLength)
    {
        return RefuseWithKey(CoreErrorCode::InvalidState, L"native.4ea52c29dd1ae72c", descriptor);
    }
    if (key == ScriptDocumentsKey && text.size() > MaximumScriptDocumentsLength)
    {
        return RefuseWithKey(CoreErrorCode::InvalidState, L"native.0be2c5c534a2b5a3", descriptor);
    }
    return CoreOk();
}

CoreResult ValidateValue(const SettingDescriptor& descriptor, const SettingValue& value, bool stored)
{
    if (value.kind != descriptor.kind)
    {
        return Refuse(CoreErrorCode::InvalidArgument,
                      L"Setting value kind does not match the native Core settings catalog.", descriptor);
    }
    switch (descriptor.kind)
    {
    case SettingValueKind::Boolean:
        return CoreOk();
    case SettingValueKind::Int64:
        if (descriptor.minimumInteger && value.int64Value < *descriptor.minimumInteger)
        {
            return Refuse(CoreErrorCode::InvalidState, L"Setting value is below the native minimum.", descriptor);
        }
        if (descriptor.maximumInteger && value.int64Value > *descriptor.maximumInteger)
        {
            return Refuse(CoreErrorCode::InvalidState, L"Setting value is above the native maximum.", descriptor);
        }
        return CoreOk();
    case SettingValueKind::Double:
        // The settings store keeps NaN as NULL and cannot read infinities back, so such a
        // value would break the next save or load.
        if (!std::isfinite(value.doubleValue))
        {
            return Refuse(CoreErrorCode::InvalidState, L"Setting value is not a finite native number.", descriptor);
        }
        if (descriptor.minimumNumber && value.doubleValue < *descriptor.minimumNumber)
        {
            return Refuse(CoreErrorCode::InvalidState, L"Setting value is below the native minimum.", descriptor);
        }
        if (descriptor.maximumNumber && value.doubleValue > *descriptor.maximumNumber)
        {
            return Refuse(CoreErrorCode::InvalidState, L"Setting value is above the native maximum.", descriptor);
        }
        return CoreOk();
    case SettingValueKind::Text:
        return ValidateText(descriptor, value.textValue, stored);
    case SettingValueKind::SecretReference:
        if (!value.textValue.empty() && !std::wstring_view(value.textValue).starts_with(SecretIdPrefix))
        {
            return Refuse(CoreErrorCode::InvalidState, L"Secret setting must reference a native protected secret id.",
                          descriptor);
        }
        return CoreOk();
    }
    return RefuseWithKey(CoreErrorCode::InvalidArgument, L"native.16de148dc7a98726", descriptor);
}

} // namespace

CoreResult ValidateSettingValue(const SettingDescriptor& descriptor, const SettingValue& value)
{
    return ValidateValue(descriptor, value, false);
}

CoreResult ValidateStoredSettingValue(const SettingDescriptor& descriptor, const SettingValue& value)
{
    return ValidateValue(descriptor, value, true);
}

} // namespace Orvex::Native::Core
