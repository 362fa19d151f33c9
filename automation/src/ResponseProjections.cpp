#include "automation/src/ResponseProjections.h"

#include "automation/src/AutomationRecords.h"
#include "automation/src/handlers/CommandText.h"

#include "foundation/text/TextEncoding.h"

#include <charconv>
#include <cstdint>

namespace Orvex::Native::Automation
{

namespace
{

std::wstring ViewText(const OrvexRuntimeTextView& view)
{
    if (view.data == nullptr || view.length == 0)
    {
        return {};
    }
    std::wstring wide;
    if (!Core::Text::TryUtf16ToWide(std::u16string_view(view.data, view.length), wide))
    {
        wide.clear();
    }
    return wide;
}

const char* TransitionKindText(std::uint32_t kind) noexcept
{
    static const char* const names[] = {"Cut",     "Fade",        "Swipe",    "Slide",  "Move",
                                        "Stinger", "FadeToColor", "LumaWipe", "Shader", "Browser"};
    return kind >= 1 && kind <= 10 ? names[kind - 1] : "Unknown";
}

// Members written in order, the comma before every one but the first.
class Body
{
public:
    Body() { out_.push_back('{'); }

    Body& Text(const char* key, const std::wstring& value) { return Raw(key, JsonString(value)); }
    Body& Word(const char* key, const char* value) { return Raw(key, std::string("\"") + value + "\""); }
    Body& Boolean(const char* key, std::uint32_t value) { return Raw(key, value != 0 ? "true" : "false"); }
    Body& Signed(const char* key, std::int64_t value) { return Raw(key, Decimal(value)); }
    Body& Unsigned(const char* key, std::uint64_t value) { return Raw(key, Decimal(value)); }
    Body& Number(const char* key, double value) { return Raw(key, JsonGeneralNumber(value)); }

    std::string Finish()
    {
        out_.push_back('}');
        return std::move(out_);
    }

private:
    template <typename Integer> static std::string Decimal(Integer value)
    {
        char buffer[24];
        const auto end = std::to_chars(buffer, buffer + sizeof(buffer), value).ptr;
        return std::string(buffer, end);
    }

    Body& Raw(const char* key, const std::string& value)
    {
        if (out_.size() > 1)
        {
            out_.push_back(',');
        }
        out_.push_back('"');
        out_ += key;
        out_ += "\":";
        out_ += value;
        return *this;
    }

    std::string out_;
};

} // namespace

std::string JsonString(const std::wstring& text)
{
    static const char hex[] = "0123456789abcdef";
    const std::string utf8 = Utf8FromWide(text);
    std::string literal;
    literal.reserve(utf8.size() + 16);
    literal.push_back('"');
    for (const char character : utf8)
    {
        const auto byte = static_cast<unsigned char>(character);
        switch (byte)
        {
        case 0x08:
            literal += "\\b";
            break;
        case 0x09:
            literal += "\\t";
            break;
        case 0x0A:
            literal += "\\n";
            break;
        case 0x0C:
            literal += "\\f";
            break;
        case 0x0D:
            literal += "\\r";
            break;
        case '"':
            literal += "\\\"";
            break;
        case '\\':
            literal += "\\\\";
            break;
        default:
            if (byte < 0x20)
            {
                literal += "\\u00";
                literal.push_back(hex[byte >> 4]);
                literal.push_back(hex[byte & 0x0F]);
            }
            else
            {
                literal.push_back(character);
            }
        }
    }
    literal.push_back('"');
    return literal;
}

std::string JsonGeneralNumber(double value)
{
    char buffer[32];
    const auto written = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, 6);
    return std::string(buffer, written.ptr);
}

void SetCommandResponseData(OrvexAutomationCommandResult& result, std::string_view json) noexcept
{
    if (json.empty())
    {
        return;
    }
    try
    {
        std::wstring wide;
        if (!Core::Text::TryUtf8ToWide(json, wide))
        {
            return;
        }
        OrvexAutomationOwnedString data = MakeOwnedString(wide);
        DisposeOwnedString(result.data);
        result.data = data;
        result.dataKind = 4;
    }
    catch (...)
    {
        // The body simply does not reach the result.
    }
}

std::string ProjectStudioModeStatusData(const OrvexRuntimeStudioTransitionSnapshot& snapshot)
{
    return Body()
        .Boolean("studioModeEnabled", snapshot.studioModeEnabled)
        .Boolean("transitionActive", snapshot.transitionActive)
        .Boolean("manualTBarActive", snapshot.transitionManual)
        .Word("selectedKind", TransitionKindText(snapshot.selectedTransitionKind))
        .Signed("selectedKindValue", static_cast<std::int32_t>(snapshot.selectedTransitionKind))
        .Word("activeKind", TransitionKindText(snapshot.activeTransitionKind))
        .Signed("activeKindValue", static_cast<std::int32_t>(snapshot.activeTransitionKind))
        .Unsigned("selectedDurationMilliseconds", snapshot.selectedDurationMilliseconds)
        .Unsigned("activeDurationMilliseconds", snapshot.activeDurationMilliseconds)
        .Number("progress", snapshot.progress)
        .Text("previewSceneId", ViewText(snapshot.previewSceneId))
        .Text("programSceneId", ViewText(snapshot.programSceneId))
        .Text("transitionFromSceneId", ViewText(snapshot.transitionProgramSceneId))
        .Text("transitionToSceneId", ViewText(snapshot.transitionPreviewSceneId))
        .Unsigned("revision", snapshot.revision)
        .Finish();
}

} // namespace Orvex::Native::Automation
