/*
 * Turns a list of trigger command parameters into JSON text, reads single values out of it, edits
 * it by key and proposes names for new rules. The two readers share one lookup, so the first entry
 * wins when a key occurs twice, and they check the stored kind before they hand a value on. They
 * report a bad value through a RuntimeResult, while the JSON writer throws when its text cannot be
 * widened. Nothing is kept between calls: the text reader stores its string in a container of the
 * caller.
 */
#include "runtime/session/triggers/TriggerParameters.h"

#include "foundation/json/Json.h"
#include "foundation/text/TextEncoding.h"
#include "runtime/session/UiLocalization.h"

#include <algorithm>
#include <charconv>
#include <iomanip>
#include <limits>
#include <locale>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace Orvex::Native::Runtime
{
namespace
{

// A text that cannot be encoded reads as empty.
std::string Utf8(const std::wstring& text)
{
    std::string utf8;
    Core::Text::TryWideToUtf8(text, utf8);
    return utf8;
}

// The cast lets the stored kind be compared with the kTriggerParameter constants, which are plain
// 32-bit numbers.
std::uint32_t KindOf(const Core::TriggerCommandParameterRecord& parameter) noexcept
{
    return static_cast<std::uint32_t>(parameter.value.kind);
}

// The result points into `parameters`, so it holds only until that vector is changed or destroyed.
// Keys are compared exactly, with case.
const Core::TriggerCommandParameterRecord*
FindParameter(const std::vector<Core::TriggerCommandParameterRecord>& parameters, std::wstring_view key)
{
    for (const Core::TriggerCommandParameterRecord& parameter : parameters)
    {
        if (parameter.parameter_key == key)
        {
            return &parameter;
        }
    }
    return nullptr;
}

// The number of a name "trigger" + digits (A-Z folded only), or none.
std::optional<std::uint64_t> TriggerNameNumber(std::wstring_view name)
{
    constexpr std::wstring_view kPrefix = L"trigger";
    // At least one digit is required, so a bare "trigger" has no number.
    if (name.size() < kPrefix.size() + 1)
    {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < kPrefix.size(); ++i)
    {
        wchar_t c = name[i];
        if (c >= L'A' && c <= L'Z')
        {
            c = static_cast<wchar_t>(c - L'A' + L'a');
        }
        if (c != kPrefix[i])
        {
            return std::nullopt;
        }
    }
    // std::from_chars reads char only, so the wide digits are checked and narrowed first.
    // "TRIGGER07" gives 7, while "Trigger 7" gives none because of the space.
    std::string digits;
    for (const wchar_t c : name.substr(kPrefix.size()))
    {
        if (c < L'0' || c > L'9')
        {
            return std::nullopt;
        }
        digits.push_back(static_cast<char>(c));
    }
    std::uint64_t number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // A number above the 64-bit range ends here as an error, so such a name is ignored instead of
    // counting with a wrapped value.
    if (error != std::errc{} || end != digits.data() + digits.size())
    {
        return std::nullopt;
    }
    return number;
}

} // namespace

std::wstring TriggerParameterJson(const std::vector<Core::TriggerCommandParameterRecord>& parameters)
{
    if (parameters.empty())
    {
        return L"{}";
    }
    std::ostringstream out;
    // The classic locale keeps a global locale from grouping digits: 1000 must not become "1,000".
    out.imbue(std::locale::classic());
    out << '{';
    bool first = true;
    for (const Core::TriggerCommandParameterRecord& parameter : parameters)
    {
        if (!first)
        {
            out << ',';
        }
        first = false;
        out << '"' << Core::Security::EscapeJsonString(Utf8(parameter.parameter_key)) << "\":";
        const Core::SettingValue& value = parameter.value;
        switch (KindOf(parameter))
        {
        case kTriggerParameterBooleanKind:
            out << (value.booleanValue ? "true" : "false");
            break;
        case kTriggerParameterIntegerKind:
            out << value.int64Value;
            break;
        case kTriggerParameterDoubleKind:
            // Seventeen significant digits let a double be read back unchanged. 0.5 is written as
            // 0.50000000000000000, and 2.0 keeps its point, so it still reads as a double and not
            // as an integer.
            out << std::showpoint << std::setprecision(17) << value.doubleValue << std::noshowpoint;
            break;
        case kTriggerParameterJsonKind:
            // Unquoted on purpose: the text ["a"] under key k gives {"k":["a"]}, an array and not
            // a string. It must already be valid JSON, as nothing checks it here.
            out << Utf8(value.textValue);
            break;
        default:
            out << '"' << Core::Security::EscapeJsonString(Utf8(value.textValue)) << '"';
            break;
        }
    }
    out << '}';
    std::wstring text;
    if (!Core::Text::TryUtf8ToWide(out.str(), text))
    {
        throw std::runtime_error("UTF-8 text could not be converted to wide text");
    }
    return text;
}

RuntimeResult ReadOptionalTriggerUInt32Parameter(const std::vector<Core::TriggerCommandParameterRecord>& parameters,
                                                 std::wstring_view key, std::uint32_t& value)
{
    const Core::TriggerCommandParameterRecord* parameter = FindParameter(parameters, key);
    if (parameter == nullptr)
    {
        return RuntimeOk();
    }
    const std::int64_t number = parameter->value.int64Value;
    // The range is tested in 64 bits before the cast; 4,294,967,296 would otherwise be narrowed to
    // 0. On failure `value` keeps what the caller put there.
    if (KindOf(*parameter) != kTriggerParameterIntegerKind || number < 0 ||
        number > static_cast<std::int64_t>(std::numeric_limits<std::uint32_t>::max()))
    {
        return MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"native.8e5a25fb439093c9"));
    }
    value = static_cast<std::uint32_t>(number);
    return RuntimeOk();
}

RuntimeResult ReadOptionalTriggerTextParameter(const std::vector<Core::TriggerCommandParameterRecord>& parameters,
                                               std::wstring_view key, std::deque<std::u16string>& ownedTexts,
                                               const char16_t*& text)
{
    // Cleared first, so each early return, errors included, leaves the caller with null and not
    // with an old pointer.
    text = nullptr;
    const Core::TriggerCommandParameterRecord* parameter = FindParameter(parameters, key);
    if (parameter == nullptr)
    {
        return RuntimeOk();
    }
    if (KindOf(*parameter) != kTriggerParameterTextKind)
    {
        return MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"native.ApplicationSession.8449b872161c"));
    }
    if (parameter->value.textValue.empty())
    {
        return RuntimeOk();
    }
    std::u16string utf16;
    if (!Core::Text::TryWideToUtf16(parameter->value.textValue, utf16))
    {
        return MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"native.ApplicationSession.8449b872161c"));
    }
    // A deque does not move its elements when one is added at the end, so pointers handed out by
    // earlier calls stay valid. In a vector, growth could move short strings together with their
    // inline buffers.
    text = ownedTexts.emplace_back(std::move(utf16)).c_str();
    return RuntimeOk();
}

void UpdateTriggerActionParameter(std::vector<Core::TriggerCommandParameterRecord>& parameters,
                                  const Core::TriggerCommandParameterRecord& parameter, bool remove)
{
    // Only the first entry with the key is replaced or erased; a later duplicate would stay.
    const auto found = std::find_if(parameters.begin(), parameters.end(),
                                    [&](const Core::TriggerCommandParameterRecord& existing)
                                    { return existing.parameter_key == parameter.parameter_key; });
    if (found == parameters.end())
    {
        if (!remove)
        {
            parameters.push_back(parameter);
        }
        return;
    }
    if (remove)
    {
        parameters.erase(found);
        return;
    }
    *found = parameter;
}

std::wstring SuggestTriggerRuleName(const Core::DomainSnapshot& domain, std::wstring_view collectionId,
                                    std::int32_t scopeKind, std::wstring_view scopeId,
                                    const std::vector<std::wstring>& extraNames)
{
    // Stays 0 when no name carries a number, which makes the first suggestion "Trigger1". Gaps are
    // not filled: "Trigger2", "trigger7" and "Intro" lead to "Trigger8".
    std::uint64_t highest = 0;
    const auto count = [&](std::wstring_view name)
    {
        if (const std::optional<std::uint64_t> number = TriggerNameNumber(name))
        {
            highest = std::max(highest, *number);
        }
    };
    for (const Core::TriggerRecord& trigger : domain.triggers)
    {
        if (trigger.collection_id == collectionId && trigger.scope_kind == scopeKind && trigger.scope_id == scopeId)
        {
            count(trigger.name);
        }
    }
    for (const std::wstring& name : extraNames)
    {
        count(name);
    }
    // Adding one to the largest 64-bit value would wrap to 0, so an empty name is returned
    // instead.
    if (highest == std::numeric_limits<std::uint64_t>::max())
    {
        return {};
    }
    // The largest 64-bit number has 20 digits, so the conversion always fits and its error code
    // needs no check.
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof(digits), highest + 1);
    return L"Trigger" + std::wstring(digits, written.ptr);
}

} // namespace Orvex::Native::Runtime
